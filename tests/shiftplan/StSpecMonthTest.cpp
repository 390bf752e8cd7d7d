/*
 * Drives the monthly shift-plan screen through a real window and a real database. A test fills the
 * shop with rows, opens the screen, acts by mouse clicks and screen methods on grid cells found by
 * employee code and date, and then checks both the cell objects and the scheSpec rows read back by
 * SQL. Display settings and shop rows have to be in place before the screen opens, and answers to
 * message boxes are queued before the action that raises them. The edit lock and the fixed clock
 * are shared state: a paint takes the lock, a successful save frees it, and other PCs are played
 * by a second connection to the same shop.
 */
#include "StSpecFixture.h"

#include "support/EngineTestSupport.h"
#include "support/OtherPc.h"

#include "core/ClosingPeriods.h"
#include "core/EditLocks.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/OperatorPassword.h"
#include "core/WorkBandNotice.h"
#include "core/udm1.h"
#include "platform/IniFile.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shell/uSearch.h"
#include "shiftplan/StSpecDaysPicker.h"
#include "shiftplan/uSpecSitei.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <iostream>

namespace {

// Both texts are compared in full, so a changed wording in the program fails the tests here. The
// first is met while another PC holds the lock. The second is a question asked when another PC has
// saved since this view was read: Yes reloads the view, No leaves the lock untaken.
const QString HeldText = QStringLiteral("他のユーザーが編集中です。");
const QString ChangedText
    = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");

// The monthly view of the shop: the period containing 2024-05-20 (closing at
// the month's end: May 2024), four employees in service.
class StSpecMonthTest : public SpecFixture
{
protected:
    // The base set-up runs first, then the month view is added to the settings the screen reads
    // when it opens. Tests that start from another view replace the whole of m_display instead of
    // adding to it, so that this entry is gone before openScreen.
    void SetUp() override
    {
        SpecFixture::SetUp();
        m_display.push_back({QStringLiteral("Spec View"), QStringLiteral("2")});
    }

    // Patterns with slots: 早番 9:00-18:00 on post 3 with a break, 特殊 with
    // the wish line, time classes and display lines.
    static void patterns(DbDatabase &db)
    {
        // One byte is a quarter of an hour and slot 0 begins at 8:00, so slot i begins at 8 + i/4.
        // Slots 4 to 39 are therefore 9:00 to 18:00: 36 slots, 9 hours.
        QByteArray early(120, '\0');
        for (int i = 4; i < 40; ++i)
            early[i] = 3;
        // Slot 20 is 13:00 to 13:15, the pattern's break. It still counts as work, which is why a
        // painted 早番 is saved with a TotalTime of 9 and not 8.75.
        early[20] = 80;
        // Slots 0 to 12 are filled, 13 quarters from 8:00, which matches the Etime of 11.25 stored
        // below. The mix shows what painting keeps and what it replaces: the 90s become a number
        // that depends on the employee, 81, 84, 95 and 91 become 0, and 3 and 80 are copied as
        // they are.
        QByteArray special(120, '\0');
        for (int i = 0; i < 4; ++i)
            special[i] = char(90);
        special[4] = char(81);
        special[5] = char(84);
        special[6] = char(95);
        for (int i = 7; i <= 10; ++i)
            special[i] = 3;
        special[11] = char(80);
        special[12] = char(91);
        // The update needs a 早番 row already in clsPattern, so this has to run on a shop whose
        // basic rows exist. 特殊 is added as a fourth pattern beside them.
        run(db, QStringLiteral("UPDATE clsPattern SET worksch=? WHERE Name='早番'"), {early});
        run(db,
            QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2, Stime, Etime, worksch) "
                           "VALUES (4, '特殊', 0, 16777215, 8, 11.25, ?)"),
            {special});
    }

    // Builds the shop, opens the screen and returns it, or null when it did not open, so callers
    // assert on the result before using it. The extra rows of a test are written after the
    // patterns and before the screen opens; they are therefore part of the first load and can
    // refer to or change the patterns.
    TfmStSpec *openMonth(const std::function<void(DbDatabase &)> &more = {})
    {
        buildShop([&](DbDatabase &db) {
            patterns(db);
            if (more)
                more(db);
        });
        TfmStSpec *s = openScreen();
        if (s) {
            EXPECT_EQ(s->ViewMode(), 2);
        }
        return s;
    }

    // Employees begin at row 2, below the date row and the row of holiday marks. Column 41 holds
    // the employee code and lies past the day columns, of which a 31-day period uses 1 to 31. The
    // result is -1 when the code is not in the month.
    static int rowOfCode(TfmStSpec *s, const QString &code)
    {
        for (int r = 2; r < s->MonthGrid->RowCount(); ++r)
            if (s->MonthGrid->Cells(41, r) == code)
                return r;
        return -1;
    }

    // Column 0 holds the names, so the search starts at 1. It asks the screen for each column's
    // date instead of computing an offset, and so it holds for any closing day; -1 means that the
    // date is outside the period shown.
    static int colOf(TfmStSpec *s, const QDate &d)
    {
        for (int c = 1; c < s->MonthGrid->ColCount(); ++c)
            if (s->MonthColumnDate(c) == d)
                return c;
        return -1;
    }

    // A code or date that is not shown is passed on as -1. A test that cannot be sure of the row
    // therefore checks rowOfCode first.
    static TObjSpecMonth *cellOf(TfmStSpec *s, const QString &code, const QDate &d)
    {
        return s->monthCell(colOf(s, d), rowOfCode(s, code));
    }

    // The month grid scrolled to the top and, where need be, sideways, so
    // that the cell shows.
    static void showCell(TStrGridEx *g, int c, int r)
    {
        // Row 2 is the first employee row. An empty CellRect means that the column is scrolled out
        // of sight, and a mouse event needs a position inside the cell. The left column then
        // becomes c - 2, for example 28 for column 30, but never less than 1, since column 0 is
        // the fixed name column.
        g->setTopRow(2);
        if (g->CellRect(c, r).isEmpty())
            g->setLeftCol(qMax(1, c - 2));
    }

    // The button that caused the event and the buttons held down are separate, as in Qt's own
    // mouse events: the move in the middle of a drag has no causing button but the left one held,
    // while a plain hover has neither.
    static void mouse(TStrGridEx *g, QEvent::Type type, int c, int r, Qt::MouseButton button, Qt::MouseButtons held,
        Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        showCell(g, c, r);
        mouseOnCell(g, type, c, r, button, held, mods);
    }

    // Scrolls first, as mouse() does. Because showCell puts the top row back to 2, a test that
    // checks scroll positions must not click between scrolling and checking.
    static void click(
        TStrGridEx *g, int c, int r, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        showCell(g, c, r);
        clickCell(g, c, r, b, mods);
    }

    // Focusing the row in the pattern list makes the pattern the one that following clicks paint.
    // When the name is missing, FAIL ends this helper and not the test, so the test goes on with
    // the pattern chosen before and reports further failures.
    static void choosePattern(TfmStSpec *s, const QString &name)
    {
        for (int r = 0; r < s->tbPatternGrid->RowCount(); ++r)
            if (s->tbPatternGrid->Cells(1, r) == name) {
                s->tbPatternGrid->FocusCell(1, r);
                return;
            }
        FAIL() << "no pattern " << name.toStdString();
    }

    // click() toggles the box, so it is called when the state differs, and asking twice for the
    // same mode changes nothing. A simulated click also sends the clicked signal, which setChecked
    // would not.
    static void setEditMode(TfmStSpec *s, bool on)
    {
        if (s->MonthEditCheck->isChecked() != on)
            s->MonthEditCheck->click();
    }

    // Saves the month as the screen's register does: the cells inside the
    // lock's transaction, then the marks cleared.
    static bool save(TfmStSpec *s)
    {
        // The marks are cleared after the transaction has succeeded, and not inside it. When the
        // save is refused the cells stay Changed, so that the same edits can be tried again or
        // cancelled; clearing them early would lose track of what is still unsaved.
        const bool ok = SaveUnderEditLock([s] { s->SaveMonthCells(); });
        if (ok)
            s->MonthCellsSaved();
        return ok;
    }

    // Reads one stored day past the screen, as values in the order of the named columns. An empty
    // list means that there is no row, which differs from a row whose Shift is null, and several
    // tests depend on that difference. Taking value(0) of an empty list gives an invalid variant,
    // which reads as an empty string. The column names are put into the text because SQL
    // parameters can stand for values but not for names.
    QVariantList row(const QString &columns, const QString &code, const QDate &d)
    {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(QStringLiteral("SELECT %1 FROM scheSpec WHERE Code=? AND Date=?").arg(columns));
        q.params(0).setValue(code);
        q.params(1).setValue(d);
        q.open();
        QVariantList out;
        if (q.isEmpty())
            return out;
        for (int i = 0; i < q.fieldCount(); ++i)
            out << q.field(i)->value();
        return out;
    }

    // With the fixture's rows E001 has plans on the 20th and the 21st and none on the 10th and the
    // 22nd, and E005 has none on any of these days. Tests pick among them to get a stored or an
    // empty cell.
    const QDate may10 {2024, 5, 10};
    const QDate may20 {2024, 5, 20};
    const QDate may21 {2024, 5, 21};

    // The month shown with 遅番 painted over E001's and E005's 5/21.
    struct PaintedMonth
    {
        // The screen stays null and the rows stay -1 when the screen did not open. Tests unpack
        // this by structured binding, so the order of the members matters.
        TfmStSpec *s = nullptr;
        int e1 = -1, e5 = -1;
    };
    // The shop has to be built before this is called, since it opens the screen but writes no
    // rows. The two cells differ on purpose: E001's day has a stored 早番 that the paint replaces,
    // and E005's day has no row, so a save has one row to change and one to add.
    PaintedMonth paintLateOnMay21()
    {
        PaintedMonth p;
        p.s = openScreen();
        if (!p.s)
            return p;
        setEditMode(p.s, true);
        choosePattern(p.s, QStringLiteral("遅番"));
        p.e1 = rowOfCode(p.s, QStringLiteral("E001"));
        p.e5 = rowOfCode(p.s, QStringLiteral("E005"));
        click(p.s->MonthGrid, colOf(p.s, may21), p.e1);
        click(p.s->MonthGrid, colOf(p.s, may21), p.e5);
        return p;
    }
    const QDate may22 {2024, 5, 22};
};

} // namespace

// ---------------------------------------------------------------------------
// Loading and painting

TEST_F(StSpecMonthTest, LoadsThePeriodWithItsStoredCellsHolidaysAndLocks)
{
    // Each row sets up one special case of loading: a time card with no plan, a lock with neither
    // pattern nor hours, hours with no pattern, and a pattern name missing from clsPattern. The
    // two colours set last are the backgrounds for a day with hours but no pattern (255) and for a
    // day with neither (65280).
    TfmStSpec *s = openMonth([](DbDatabase &db) {
        run(db,
            QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime) VALUES ('2024-05-21', 'E005', "
                           "'9:00', '17:00')"));
        run(db, QStringLiteral("INSERT INTO scheSpec (Date, Code, RecogFlg) VALUES ('2024-05-22', 'E005', TRUE)"));
        run(db, QStringLiteral("INSERT INTO scheSpec (Date, Code, TotalTime) VALUES ('2024-05-23', 'E005', 4)"));
        run(db, QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift) VALUES ('2024-05-24', 'E005', '消えた')"));
        run(db, QStringLiteral("UPDATE BasicInf SET ShBackColor=255, ShNoBackColor=65280"));
    });
    ASSERT_NE(s, nullptr);
    TPeriod period;
    GetClosingPeriod(period, s->SpecDaysPicker->date());
    EXPECT_EQ(period.Start, QDate(2024, 5, 1));
    // The days between start and end are one less than the days of the period, and the name column
    // is one more: for May 30 + 2 = 32 columns.
    EXPECT_EQ(s->MonthGrid->ColCount(), int(period.Start.daysTo(period.End)) + 2);
    EXPECT_EQ(s->MonthGrid->Cells(1, 0), QStringLiteral("2024/05/01"));
    EXPECT_EQ(s->PeriodText(), QStringLiteral("2024/05/01～2024/05/31"));
    EXPECT_EQ(s->MonthGrid->RowCount(), 4 + 2);
    EXPECT_EQ(s->EditState(), 3);

    const TObjSpecMonth *early = cellOf(s, QStringLiteral("E001"), may20);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->PatternName, QStringLiteral("早番"));
    EXPECT_EQ(early->Abbrev, QStringLiteral("早"));
    EXPECT_EQ(early->Color1, 255);
    EXPECT_EQ(early->Color2, 65535);
    EXPECT_TRUE(early->Stored);
    EXPECT_EQ((*early)[TObjSpecMonth::Note], QStringLiteral("メモ"));
    EXPECT_EQ(early->hours(), 8);
    EXPECT_EQ(early->worksch[4], 3);
    const TObjSpecMonth *leave = cellOf(s, QStringLiteral("E002"), may20);
    EXPECT_EQ((*leave)[TObjSpecMonth::VacationCode], QStringLiteral("1"));
    // A time card without a planned row leaves the cell without punches.
    EXPECT_TRUE((*cellOf(s, QStringLiteral("E005"), may21))[TObjSpecMonth::KSTime].isEmpty());
    EXPECT_TRUE(cellOf(s, QStringLiteral("E005"), may22)->locked());
    // A pattern that no longer exists: its name's first bytes on 0 and 0.
    const TObjSpecMonth *gone = cellOf(s, QStringLiteral("E005"), QDate(2024, 5, 24));
    EXPECT_EQ(gone->Abbrev, QStringLiteral("消"));
    EXPECT_EQ(gone->Color1, 0);
    EXPECT_EQ(gone->Color2, 0);
    // Cell objects stand also in the columns past the period.
    EXPECT_NE(s->monthCell(31, 2), nullptr);
    // 2024-05-03 is a calendar holiday.
    EXPECT_EQ(s->monthCell(colOf(s, QDate(2024, 5, 3)), 1)->Abbrev, QStringLiteral("休"));
    EXPECT_TRUE(s->monthCell(colOf(s, QDate(2024, 5, 4)), 1)->Abbrev.isEmpty());

    // What is drawn.
    s->MonthGrid->setLeftCol(colOf(s, may20) - 1);
    const QImage image = s->MonthGrid->viewport()->grab().toImage();
    // Reads one pixel at an offset from the cell's top left corner. The lock mark is looked for at
    // (1, 1) in that corner, and the background at points further down, which the mark does not
    // cover.
    auto at = [&](const QString &code, const QDate &d, int dx, int dy) {
        const QRect r = s->MonthGrid->CellRect(colOf(s, d), rowOfCode(s, code));
        return image.pixelColor(r.left() + dx, r.top() + dy);
    };
    EXPECT_EQ(at(QStringLiteral("E001"), may20, 1, 16), toQColor(65535));
    EXPECT_EQ(at(QStringLiteral("E005"), may22, 1, 1), toQColor(128)); // the lock mark
    EXPECT_EQ(at(QStringLiteral("E005"), may22, 15, 16), toQColor(65280)); // neither pattern nor hours
    EXPECT_EQ(at(QStringLiteral("E005"), QDate(2024, 5, 23), 15, 16), toQColor(255)); // hours, no pattern

    // Search positions on the employee's row.
    {
        TfmSearch search;
        // The global pointer is set to a local form, because the screen takes the employee to look
        // for from the search form's table. It must be null again before the block ends and the
        // form is destroyed, or it would point at a dead object.
        fmSearch = &search;
        search.tbSearch->close();
        search.tbSearch->setDatabase(dm1->dbDatabase1);
        // A query without a table gives exactly one row holding the code, which stands for the
        // employee found by a search.
        search.tbSearch->setSqlText(QStringLiteral("SELECT 'E005' AS Code"));
        search.tbSearch->open();
        s->SelectSearchedMonthRow();
        fmSearch = nullptr;
    }
    EXPECT_EQ(s->MonthGrid->Row(), rowOfCode(s, QStringLiteral("E005")));
}

// After a load the grid is painted again with the loaded cells: the last
// paint of the table shows the pattern, not the empty cell of the moment
// the names came in.
TEST_F(StSpecMonthTest, TheGridIsRepaintedWithTheLoadedCells)
{
    TfmStSpec *s = openMonth();
    ASSERT_NE(s, nullptr);
    const int c = colOf(s, may20);
    const int r = rowOfCode(s, QStringLiteral("E001"));
    ASSERT_GT(c, 0);
    ASSERT_GE(r, 2);
    // Notes the short name held by the cell at the time of each paint, so it shows with which data
    // a paint was made and not merely that there was one. Returning false lets the paint go on as
    // usual.
    struct Watch : QObject
    {
        TfmStSpec *screen;
        int col, row;
        QStringList seen;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint) {
                const TObjSpecMonth *cell = screen->monthCell(col, row);
                seen << (cell ? cell->Abbrev : QStringLiteral("?"));
            }
            return false;
        }
    } watch;
    watch.screen = s;
    watch.col = c;
    watch.row = r;
    // Paints still waiting from the opening are worked off before the filter goes in; otherwise
    // they would be counted as paints of the reload.
    QApplication::processEvents();
    s->MonthGrid->viewport()->installEventFilter(&watch);
    s->LoadCurrentView();
    // Handling one event can post another, such as a later repaint, so the queue is run several
    // times. Earlier paints may show an empty cell; the last one decides what the user is left
    // with.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    s->MonthGrid->viewport()->removeEventFilter(&watch);
    ASSERT_FALSE(watch.seen.isEmpty());
    EXPECT_EQ(watch.seen.last(), QStringLiteral("早")) << watch.seen.join(u',').toStdString();
}

// Both tabs of the narrow right-hand summary panel stay in view.
TEST_F(StSpecMonthTest, RightSummaryTabsStayInView)
{
    const QFont desktop = QApplication::font();
    // The font belongs to the whole application, and an ASSERT leaves the test early. The guard
    // puts the old font back on each way out, so that later tests keep their measurements.
    const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
    // The font and the setting that shows the totals are fixed before the screen opens, because
    // the widths of the tabs follow from the font in force.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    m_display.push_back({QStringLiteral("Spec Worktotal"), QStringLiteral("1")});
    TfmStSpec *s = openMonth();
    ASSERT_NE(s, nullptr);
    QApplication::processEvents();
    ASSERT_EQ(s->TabSet2->count(), 2);
    ASSERT_GT(s->TabSet2->width(), 0);
    // QRect::right() is the last pixel column inside the rectangle, so a bar 127 pixels wide may
    // have a tab ending at 126 at most. Were the second tab wider, the bar would have to scroll it
    // out of sight.
    EXPECT_LE(s->TabSet2->tabRect(1).right(), s->TabSet2->width() - 1);
}

// Changes the closing day so that a period runs from the 21st to the 20th and its length follows
// the calendar, and then looks at a section in which nobody works.
TEST_F(StSpecMonthTest, PeriodLengthsFollowTheClosingDayAndAnEmptySectionIsReadOnly)
{
    TfmStSpec *s = openMonth([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE BasicInf SET SimeDate=3")); // the 20th
        run(db, QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (3, '空き')"));
    });
    ASSERT_NE(s, nullptr);
    struct Case
    {
        QDate named;
        int days;
    };
    // Each date leads to the period that begins on the 21st of its own month. 2023-02-01 gives 21
    // February to 20 March, 28 days; the same month of 2024 has a leap day and gives 29;
    // 2023-01-01 gives 21 January to 20 February, 31 days.
    for (const Case &c : {Case {QDate(2023, 1, 1), 31}, Case {QDate(2023, 2, 1), 28}, Case {QDate(2024, 2, 1), 29}}) {
        TPeriod period;
        GetClosingPeriod(period, c.named);
        ASSERT_EQ(period.Start.day(), 21);
        s->SpecDaysPicker->setDate(c.named);
        ASSERT_TRUE(s->LoadCurrentView());
        // One column for each day plus the name column. The column with the number of days is
        // therefore the last one and has to carry the end of the period.
        EXPECT_EQ(s->MonthGrid->ColCount(), c.days + 1) << c.named.toString().toStdString();
        EXPECT_EQ(s->MonthColumnDate(c.days), period.End);
    }
    chooseItem(s->SectionItem, QStringLiteral("空き"));
    // A section without employees still keeps one blank row below the two header rows, so the grid
    // has 3 rows and not 2. The code that handles clicks must expect a row that belongs to nobody.
    EXPECT_EQ(s->MonthGrid->RowCount(), 3);
    EXPECT_TRUE(s->MonthGrid->Cells(0, 2).isEmpty());
    EXPECT_EQ(s->EditState(), 1);
    EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("参照"));
    // Clicks with the cell lock on lock nothing.
    ShellSeams::setPasswordPrompt([](const QString &, bool) { return true; });
    s->CellLock->click();
    // With the cell lock on, the corner and the name column normally lock many cells at once. Here
    // they must neither mark the blank row's cells nor take the edit lock, since a lock taken for
    // nothing would keep other PCs out.
    click(s->MonthGrid, 0, 0);
    click(s->MonthGrid, 0, 2);
    EXPECT_FALSE(s->monthCell(1, 2)->locked());
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
}

// Choosing a section or a place loads the month again with fewer rows, so the stored cells have to
// find their employee by code and not by an earlier row number.
TEST_F(StSpecMonthTest, ASectionOrPlaceShowsItsEmployeesWithTheirStoredCells)
{
    TfmStSpec *s = openMonth();
    ASSERT_NE(s, nullptr);
    chooseItem(s->SectionItem, QStringLiteral("支店"));
    ASSERT_EQ(s->MonthGrid->RowCount(), 3);
    EXPECT_EQ(s->MonthGrid->Cells(41, 2), QStringLiteral("E003"));
    const TObjSpecMonth *branch = cellOf(s, QStringLiteral("E003"), may20);
    ASSERT_NE(branch, nullptr);
    EXPECT_TRUE(branch->Stored);
    EXPECT_EQ(branch->PatternName, QStringLiteral("早番"));
    // E001 has the same pattern on the same day but 8 hours. The 1 hour shows that this cell was
    // filled from E003's own row.
    EXPECT_EQ(branch->hours(), 1);

    chooseItem(s->SectionItem, QStringLiteral("本店"));
    // The place narrows the section chosen just before it, which leaves E002 as the one employee.
    chooseItem(s->BelongItem, QStringLiteral("キッチン"));
    ASSERT_EQ(s->MonthGrid->RowCount(), 3);
    EXPECT_EQ(s->MonthGrid->Cells(41, 2), QStringLiteral("E002"));
    const TObjSpecMonth *kitchen = cellOf(s, QStringLiteral("E002"), may20);
    ASSERT_NE(kitchen, nullptr);
    EXPECT_TRUE(kitchen->Stored);
    EXPECT_EQ(kitchen->PatternName, QStringLiteral("休み"));
    EXPECT_EQ((*kitchen)[TObjSpecMonth::VacationCode], QStringLiteral("1"));
    // E002 has a row on the 20th but none on the 21st, so a row put into the wrong day's column
    // would show here.
    EXPECT_FALSE(cellOf(s, QStringLiteral("E002"), may21)->Stored);
}

// ---------------------------------------------------------------------------
// Mouse editing

TEST_F(StSpecMonthTest, EditModePaintsEmptiesAndPicksPatterns)
{
    // Goes through what the mouse does in edit mode in one sitting: left paints, right empties,
    // Ctrl with left picks a pattern, and moving shows a hint. The checks build on each other, so
    // the order of the clicks matters.
    TfmStSpec *s = openMonth();
    ASSERT_NE(s, nullptr);
    setEditMode(s, true);
    // Selecting ranges is off while painting, because a drag would otherwise mark cells; browse
    // mode turns it on again.
    EXPECT_FALSE(s->MonthGrid->Options().testFlag(goRangeSelect));
    choosePattern(s, QStringLiteral("特殊"));
    const int e1 = rowOfCode(s, QStringLiteral("E001"));
    const int e5 = rowOfCode(s, QStringLiteral("E005"));
    const int c10 = colOf(s, may10);
    click(s->MonthGrid, c10, e1);
    click(s->MonthGrid, c10, e5);
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    // The number for the post レジ is looked up and not written down, since it depends on the shop's
    // rows. The check for more than 0 makes sure that the comparison below is not made with a
    // value meaning that nothing was found.
    const int post = GetWorkPostTagNo(QStringLiteral("レジ"));
    ASSERT_GT(post, 0);
    // The same pattern is painted for two employees. The first four slots become the number of レジ
    // for E001 and 70 for E005, while the other slots come out alike, so just those four depend on
    // the person.
    for (const auto &[row, work] : {std::pair {e1, post}, std::pair {e5, 70}}) {
        const TObjSpecMonth *cell = s->monthCell(c10, row);
        EXPECT_EQ(cell->PatternName, QStringLiteral("特殊"));
        EXPECT_TRUE(cell->Changed);
        const int expected[] = {work, work, work, work, 0, 0, 0, 3, 3, 3, 3, 80, 0};
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(cell->worksch[size_t(i)], expected[i]) << "slot " << i;
        // Nine slots are counted: four at the front, four on post 3 and the break, 9 x 0.25 =
        // 2.25. The slots that became 0 add nothing.
        EXPECT_EQ(cell->hours(), 2.25); // the break counts as work
    }
    // Right click empties a stored cell.
    const int c20 = colOf(s, may20);
    // Emptying leaves a cell object with no pattern, a white background and cleared slots. It is
    // marked Changed, because the stored row still has to be altered by the next save.
    click(s->MonthGrid, c20, e1, Qt::RightButton);
    const TObjSpecMonth *emptied = s->monthCell(c20, e1);
    EXPECT_TRUE(emptied->PatternName.isEmpty());
    EXPECT_EQ(emptied->Color2, clWhite);
    EXPECT_EQ(emptied->worksch[4], 0);
    EXPECT_TRUE(emptied->Changed);
    EXPECT_EQ(s->MonthGrid->Col(), c20);
    // Ctrl picks the cell's pattern; on a cell without one nothing changes.
    click(s->MonthGrid, colOf(s, may21), e1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(s->tbPatternGrid->Cells(1, s->tbPatternGrid->Row()), QStringLiteral("早番"));
    EXPECT_FALSE(s->monthCell(colOf(s, may21), e1)->Changed);
    click(s->MonthGrid, colOf(s, may22), e1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(s->tbPatternGrid->Cells(1, s->tbPatternGrid->Row()), QStringLiteral("早番"));
    // Hints.
    mouse(s->MonthGrid, QEvent::MouseMove, c10, e1, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(fmAMain->panelText(0), QStringLiteral("特殊　"));
    mouse(s->MonthGrid, QEvent::MouseMove, colOf(s, may21), e1, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(fmAMain->panelText(0), QStringLiteral("早番　9:00～13:00"));
    mouse(s->MonthGrid, QEvent::MouseMove, 0, e5, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(fmAMain->panelText(0).startsWith(QStringLiteral("E005：倉庫 次郎　［区分］パート")));
    // The shop's read-only flag: clicks change nothing.
    CurrentBasicInf.Lock_04 = true;
    click(s->MonthGrid, colOf(s, may22), e5);
    EXPECT_TRUE(s->monthCell(colOf(s, may22), e5)->PatternName.isEmpty());
}

TEST_F(StSpecMonthTest, DaysAfterTheLeavingDayAreNotOfferedForPaintingOrPasting)
{
    // E004 left on the 22nd; his plan of the 20th keeps him in the month.
    TfmStSpec *s = openMonth([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE Employee1 SET LeavingDay='2024-05-22' WHERE Code='E004'"));
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime) VALUES ('2024-05-20', 'E004', "
                           "'早番', 8)"));
    });
    ASSERT_NE(s, nullptr);
    const int e4 = rowOfCode(s, QStringLiteral("E004"));
    ASSERT_GE(e4, 2);
    const QDate may23 {2024, 5, 23};
    setEditMode(s, true);
    choosePattern(s, QStringLiteral("早番"));
    // The leaving day itself can still be planned and the day after it cannot: the 22nd takes the
    // pattern, while the 23rd stays empty and unmarked.
    click(s->MonthGrid, colOf(s, may22), e4);
    click(s->MonthGrid, colOf(s, may23), e4);
    EXPECT_EQ(cellOf(s, QStringLiteral("E004"), may22)->PatternName, QStringLiteral("早番"));
    EXPECT_TRUE(cellOf(s, QStringLiteral("E004"), may23)->PatternName.isEmpty());
    EXPECT_FALSE(cellOf(s, QStringLiteral("E004"), may23)->Changed);
    // Drawn as the fixed cells are, without the "no shift" text.
    s->MonthGrid->FocusCell(colOf(s, may20), e4);
    showCell(s->MonthGrid, colOf(s, may23), e4);
    const QImage shot = s->MonthGrid->viewport()->grab().toImage();
    const QRect gone = s->MonthGrid->CellRect(colOf(s, may23), e4);
    EXPECT_EQ(QColor(shot.pixel(gone.center())), toQColor(s->MonthGrid->FixedColor()));

    // Pasted over the 21st to the 23rd: the 23rd is left out, and he is named.
    const int e1 = rowOfCode(s, QStringLiteral("E001"));
    // Three days are copied and pasted one column further right, so the 20th goes to the 21st, the
    // 21st to the 22nd and the 22nd to the 23rd. The target needs just its top left cell selected;
    // the size comes from what was copied.
    s->MonthGrid->setSelection({colOf(s, may20), e1, colOf(s, may22), e1});
    s->CopyMonthCells();
    s->MonthGrid->setSelection({colOf(s, may21), e4, colOf(s, may21), e4});
    // The notice appears while the paste is running, so its answer is queued before the call.
    m_responder->answer(Dialogs::mrOk);
    s->PasteMonthCells();
    EXPECT_EQ(cellOf(s, QStringLiteral("E004"), may21)->PatternName, QStringLiteral("早番"));
    EXPECT_FALSE(cellOf(s, QStringLiteral("E004"), may23)->Changed);
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("退職日より後の日の予定は登録しませんでした。\n退職 太郎（退職日 2024/05/22）"));
    ASSERT_TRUE(save(s));
    EXPECT_TRUE(row(QStringLiteral("Shift"), QStringLiteral("E004"), may23).isEmpty());
    EXPECT_EQ(row(QStringLiteral("Shift"), QStringLiteral("E004"), may22).value(0).toString(), QStringLiteral("早番"));
}

// Ticks the cell lock behind a real password dialog and then locks and unlocks single cells, a
// row, a column and the whole month. A locked cell must not be changed by painting or emptying.
TEST_F(StSpecMonthTest, CellLocksBehindThePasswordForCellsRowsColumnsAndAll)
{
    TfmStSpec *s
        = openMonth([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET Password='pw', Lock_08=TRUE")); });
    ASSERT_NE(s, nullptr);
    // Queues what the user would do in the password dialog: type the text and press OK. It returns
    // the dialog's own result, so a wrong password is judged by the program and not by the test. A
    // dialog of another kind is rejected.
    auto answerPrompt = [this](const QString &typed) {
        m_responder->answerDialog([typed](QDialog *d) {
            auto *dialog = qobject_cast<TfmPwdDlg *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            QTest::keyClicks(dialog->PwdText, typed);
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
            return dialog->result();
        });
    };
    // While another command runs, the box does not tick: nothing asks.
    {
        // The guard counts as a running command until the block ends. No answer is queued at this
        // point, so the click must not open the password dialog.
        BusyGuard busy;
        s->CellLock->click();
    }
    EXPECT_FALSE(s->CellLock->isChecked());
    // Two answers are needed for a wrong password: the typed text for the dialog and OK for the
    // message that follows. The box has to fall back to unticked.
    m_responder->answer(Dialogs::mrOk);
    answerPrompt(QStringLiteral("wrong"));
    s->CellLock->click();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("パスワードが一致しません。"));
    EXPECT_FALSE(s->CellLock->isChecked());
    answerPrompt(QStringLiteral("pw"));
    s->CellLock->click();
    ASSERT_TRUE(s->CellLock->isChecked());

    const int e1 = rowOfCode(s, QStringLiteral("E001"));
    const int e2 = rowOfCode(s, QStringLiteral("E002"));
    const int c = colOf(s, may10);
    // Browse mode: a left click toggles both ways.
    click(s->MonthGrid, c, e1);
    EXPECT_TRUE(s->monthCell(c, e1)->locked());
    // The lock is kept in the cell as text, -1 for locked. LockChanged marks it apart from
    // Changed, so a save can tell a toggled lock from a changed plan.
    EXPECT_EQ((*s->monthCell(c, e1))[TObjSpecMonth::RecogFlg], QStringLiteral("-1"));
    EXPECT_TRUE(s->monthCell(c, e1)->LockChanged);
    click(s->MonthGrid, c, e1);
    EXPECT_FALSE(s->monthCell(c, e1)->locked());
    // Edit mode: an unlocked cell is painted and locked; a locked one keeps
    // both, whichever button.
    setEditMode(s, true);
    choosePattern(s, QStringLiteral("早番"));
    // In edit mode one click both paints and locks. The next two clicks, a left one with another
    // pattern and a right one, find the cell locked and must leave it alone; taking the lock off
    // needs browse mode.
    click(s->MonthGrid, c, e1);
    EXPECT_EQ(s->monthCell(c, e1)->PatternName, QStringLiteral("早番"));
    EXPECT_TRUE(s->monthCell(c, e1)->locked());
    choosePattern(s, QStringLiteral("遅番"));
    click(s->MonthGrid, c, e1);
    click(s->MonthGrid, c, e1, Qt::RightButton);
    EXPECT_EQ(s->monthCell(c, e1)->PatternName, QStringLiteral("早番"));
    EXPECT_TRUE(s->monthCell(c, e1)->locked());
    setEditMode(s, false);

    const int last = s->MonthGrid->ColCount() - 1;
    click(s->MonthGrid, 0, e2); // the name: the row
    for (int col = 1; col <= last; ++col)
        ASSERT_TRUE(s->monthCell(col, e2)->locked()) << col;
    // On a name or a header, left locks and right unlocks. Unlike a single cell in browse mode it
    // does not toggle, so a row with mixed cells ends up uniform.
    click(s->MonthGrid, 0, e2, Qt::RightButton);
    EXPECT_FALSE(s->monthCell(last, e2)->locked());
    click(s->MonthGrid, c, 0); // the date header: the column
    for (int r = 2; r < s->MonthGrid->RowCount(); ++r)
        EXPECT_TRUE(s->monthCell(c, r)->locked());
    // E2's row was unlocked just before, so a locked neighbour here would mean that the date
    // header reached further than its own column.
    EXPECT_FALSE(s->monthCell(c + 1, e2)->locked());
    click(s->MonthGrid, 0, 1, Qt::RightButton); // the corner: everything
    for (int r = 2; r < s->MonthGrid->RowCount(); ++r)
        for (int col = 1; col <= last; ++col)
            ASSERT_FALSE(s->monthCell(col, r)->locked());

    // Without the cell lock the headers select.
    s->CellLock->click();
    EXPECT_FALSE(s->CellLock->isChecked());
    click(s->MonthGrid, 0, e2);
    // With the cell lock off, the same click on the name selects the employee's days instead. The
    // selection begins at column 1 and leaves out the name column.
    EXPECT_EQ(s->MonthGrid->Selection(), (TGridRect {1, e2, last, e2}));
}

// ---------------------------------------------------------------------------
// Saving

TEST_F(StSpecMonthTest, SavingWritesChangedCellsWithWagesOfTheDayAndKeepsActualsWithPunches)
{
    // One save covers each kind of changed cell: newly painted, repainted on a punched day,
    // emptied with a note, emptied without one, and merely locked. The stored rows are then
    // compared with what was there before.
    TfmStSpec *s = openMonth([](DbDatabase &db) {
        run(db,
            QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime) VALUES ('2024-05-22', 'E005', "
                           "'9:00', '17:00')"));
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime, KStartTime, KEndTime, "
                           "KTotalTime, KABTime) VALUES ('2024-05-22', 'E005', '遅番', 9, 9, 17, 7, 0.5)"));
        // A rate with six decimals makes missing rounding visible. Putting the whole day in one
        // time class keeps the hourly wage free of differences between hours, so two days can be
        // compared by their rate.
        run(db, QStringLiteral("UPDATE Employee2 SET Hourpay1=1000.123456 WHERE Code='E001' AND Payday='2024-04-01'"));
        // Every slot of the day in time class 1.
        run(db, QStringLiteral("UPDATE BasicInf SET worksch=?"), {QByteArray(120, '\1')});
    });
    ASSERT_NE(s, nullptr);
    setEditMode(s, true);
    choosePattern(s, QStringLiteral("早番"));
    const int e1 = rowOfCode(s, QStringLiteral("E001"));
    const int e2 = rowOfCode(s, QStringLiteral("E002"));
    const int e5 = rowOfCode(s, QStringLiteral("E005"));
    click(s->MonthGrid, colOf(s, may10), e1); // rate 1000.12 in force
    click(s->MonthGrid, colOf(s, QDate(2024, 5, 30)), e1); // rate 1100
    click(s->MonthGrid, colOf(s, may22), e5); // punched day
    click(s->MonthGrid, colOf(s, may20), e1, Qt::RightButton); // emptied, keeps its note
    click(s->MonthGrid, colOf(s, may21), e1, Qt::RightButton); // emptied: deleted
    setEditMode(s, false);
    ShellSeams::setPasswordPrompt([](const QString &, bool) { return true; });
    s->CellLock->click();
    click(s->MonthGrid, colOf(s, may21), e2); // a lock on an empty day
    // The clock is fixed before the save because the save writes this time into LastTime. The
    // later recalculation uses another hour, which tells its rows from these.
    Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(11, 0)));
    ASSERT_TRUE(save(s));

    const QVariantList a = row(QStringLiteral("Shift, TotalTime, Pay, Wages, StartTime, EndTime, LastTime, KABTime"),
        QStringLiteral("E001"), may10);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(a[0].toString(), QStringLiteral("早番"));
    EXPECT_DOUBLE_EQ(a[1].toDouble(), 9);
    EXPECT_DOUBLE_EQ(a[4].toDouble(), 9);
    EXPECT_DOUBLE_EQ(a[5].toDouble(), 18);
    EXPECT_EQ(a[6].toDateTime(), QDateTime(QDate(2024, 5, 20), QTime(11, 0)));
    // Nobody punched on the 10th, so the actual value has to be null and not 0.
    EXPECT_TRUE(a[7].isNull());
    // Money at four decimals.
    EXPECT_DOUBLE_EQ(a[3].toDouble() * 10000, std::round(a[3].toDouble() * 10000));
    const QVariantList b = row(QStringLiteral("Jikyu"), QStringLiteral("E001"), QDate(2024, 5, 30));
    const QVariantList j = row(QStringLiteral("Jikyu"), QStringLiteral("E001"), may10);
    ASSERT_FALSE(b.isEmpty());
    ASSERT_GT(j[0].toDouble(), 0);
    // The ratio of the two days is compared and not the amounts, so that factors common to both
    // cancel out. It has to be 1100 / 1000.123456, about 1.0999, which shows that each day took
    // the rate in force on its own date.
    EXPECT_NEAR(b[0].toDouble() / j[0].toDouble(), 1100 / 1000.123456, 0.001);
    // The punched day keeps its actual values.
    const QVariantList p = row(QStringLiteral("Shift, KTotalTime, KStartTime"), QStringLiteral("E005"), may22);
    EXPECT_EQ(p[0].toString(), QStringLiteral("早番"));
    // The plan changed from 遅番 to 早番, but the 7 hours really worked belong to the time card of
    // that day and must not be overwritten with planned values.
    EXPECT_DOUBLE_EQ(p[1].toDouble(), 7);
    // The emptied day with a note stays as a note; the other is gone.
    const QVariantList n = row(QStringLiteral("Shift, Note, TotalTime, KTotalTime"), QStringLiteral("E001"), may20);
    ASSERT_FALSE(n.isEmpty());
    // An emptied pattern is stored as null and not as an empty string. The row itself survives
    // because of the note, which a deletion would have lost.
    EXPECT_TRUE(n[0].isNull());
    EXPECT_EQ(n[1].toString(), QStringLiteral("メモ"));
    EXPECT_DOUBLE_EQ(n[2].toDouble(), 0);
    // No punches that day: the actual values went with the plan.
    EXPECT_DOUBLE_EQ(n[3].toDouble(), 0);
    EXPECT_TRUE(row(QStringLiteral("Shift"), QStringLiteral("E001"), may21).isEmpty());
    // A lock on a day without a plan has to create a row of its own, or it would be gone after the
    // next load.
    const QVariantList l = row(QStringLiteral("Shift, RecogFlg"), QStringLiteral("E002"), may21);
    ASSERT_FALSE(l.isEmpty());
    EXPECT_TRUE(l[0].isNull());
    EXPECT_TRUE(l[1].toBool());
    // Marks cleared, lock stamped and free.
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_FALSE(s->monthCell(colOf(s, may10), e1)->Changed);
    EXPECT_TRUE(s->monthCell(colOf(s, may10), e1)->Stored);
    EXPECT_FALSE(s->monthCell(colOf(s, may21), e1)->Stored);

    // Undo after the save shows what is stored now, not the load's rows.
    s->MonthGrid->setSelection({colOf(s, may10), e1, colOf(s, may21), e1});
    s->UndoMonthCells();
    EXPECT_EQ(s->monthCell(colOf(s, may10), e1)->PatternName, QStringLiteral("早番"));
    EXPECT_TRUE(s->monthCell(colOf(s, may20), e1)->PatternName.isEmpty());
    EXPECT_TRUE(s->monthCell(colOf(s, may21), e1)->PatternName.isEmpty());

    // "賃金再計算": every stored cell is written again.
    Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(12, 0)));
    // The save before freed the edit lock and no click takes it here, so it is taken by hand
    // before the cells are marked.
    ASSERT_TRUE(s->TakeEditLock());
    s->MarkAllMonthCellsChanged();
    ASSERT_TRUE(save(s));
    DbQuery stale(dm1->dbDatabase1);
    // Counts the stored rows whose LastTime is not the hour of the second save. A row left out of
    // the recalculation would still carry 11:00 or its older time, so 0 means that none of the
    // counted rows was missed.
    stale.setSqlText(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Date BETWEEN '2024-05-06' AND '2024-06-05' "
                                    "AND Code<>'E003' AND LastTime<>?"));
    stale.params(0).setValue(QDateTime(QDate(2024, 5, 20), QTime(12, 0)));
    stale.open();
    EXPECT_EQ(stale.field(0)->asInteger(), 0);
}

// A save of many employees' cells over several days names one whose first
// wage row starts within those days, for the days before it, however many
// others are saved with him.
TEST_F(StSpecMonthTest, ASaveOfManyEmployeesOverSeveralDaysNamesTheDaysBeforeSomeonesFirstWageRow)
{
    // Twenty employees with two planned days each are saved at once. E105's wage row starts on the
    // 15th, so his plan on the 10th has no wage in force while the one on the 25th has. The others
    // have rows from April and serve as the comparison.
    TfmStSpec *s = openMonth([this](DbDatabase &db) {
        addStaff(db, 101, 120);
        for (int e = 101; e <= 120; ++e) {
            const QString code = QStringLiteral("E%1").arg(e);
            run(db, QStringLiteral("INSERT INTO Employee2 (Code, Payday, Hourpay1) VALUES (?, ?, 1000)"),
                {code, e == 105 ? QDate(2024, 5, 15) : QDate(2024, 4, 1)});
            for (const QDate &day : {may10, QDate(2024, 5, 25)})
                run(db,
                    QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, worksch) "
                                   "VALUES (?, ?, '早番', 9, 18, 8, ?)"),
                    {day, code, slotBytes(4, 39, 3)});
        }
    });
    ASSERT_NE(s, nullptr);
    ASSERT_GE(rowOfCode(s, QStringLiteral("E120")), 0);
    ASSERT_TRUE(s->TakeEditLock());
    s->MarkAllMonthCellsChanged();
    // Goes through the main form's register and not through save(), because the notice about
    // uncovered wage days is expected as part of what the user sees when registering.
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    const QStringList shown = m_responder->shownTexts();
    // Looks through each box shown, since other messages may come before or after. Matching the
    // opening words as well keeps a name in some other message from counting.
    const auto named = [&](const QString &line) {
        return std::any_of(shown.cbegin(), shown.cend(),
            [&](const QString &text) { return text.startsWith(UncoveredWageDaysText()) && text.contains(line); });
    };
    // The line break in front makes sure that the name begins a line of the list. E106 was saved
    // in the same way but has a wage row for both days, so naming him would mean that days are
    // charged to the wrong person.
    EXPECT_TRUE(named(QStringLiteral("\n社員105（最初の適用開始日 2024/05/15）"))) << shown.join(u'|').toStdString();
    EXPECT_FALSE(named(QStringLiteral("社員106"))) << shown.join(u'|').toStdString();
}

// A month shown before another PC set an employee's 退職日 (removing
// nothing, so that no lock moved) still offers his later days: the save is
// refused as a whole, naming him and the day, and the painted cells and the
// lock stay for the user to correct.
TEST_F(StSpecMonthTest, ASaveMeetsALeavingDaySetOnAnotherPcSinceTheMonthWasShown)
{
    // The stored patterns are needed, but the screen is opened by the helper, so the shop is built
    // directly here and not through openMonth.
    buildShop([](DbDatabase &db) { patterns(db); });
    const auto [s, e1, e5] = paintLateOnMay21();
    ASSERT_NE(s, nullptr);
    // The other PC exists for this one statement and is gone afterwards. It sets the leaving day
    // to the 20th, one day before the painted cell.
    SetLeavingDayOn(*OtherPc(m_shop).db, QStringLiteral("E005"), may21.addDays(-1));
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(save(s));
    ASSERT_EQ(m_responder->shown().size(), 1);
    EXPECT_TRUE(m_responder->lastText().contains(
        QStringLiteral("倉庫 次郎さんは2024/05/20に退職しているため、2024/05/21の予定シフトは登録できません。")))
        << m_responder->lastText().toStdString();
    // E001's cell would have been acceptable on its own. That its stored pattern is still the old
    // one shows that a refusal undoes the whole save and not just the refused day.
    EXPECT_EQ(row(QStringLiteral("Shift"), QStringLiteral("E001"), may21).value(0).toString(), QStringLiteral("早番"));
    EXPECT_TRUE(row(QStringLiteral("Shift"), QStringLiteral("E005"), may21).isEmpty());
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(s->monthCell(colOf(s, may21), e5)->Changed);
}

// Another PC sets 倉庫 次郎's 退職日 to 5/20 and removes his plans after it;
// his plan of 5/10 keeps him in the month. This PC's next click meets the
// question; after Yes his days after the 20th are drawn as fixed cells and
// take no pattern (their save would be refused), his earlier days and the
// others' do.
TEST_F(StSpecMonthTest, DaysAfterALeavingDaySetElsewhereAreNotOfferedAfterTheReload)
{
    // Two plans are stored for E005: the one on the 10th survives the other PC's removal and keeps
    // his row in the month, and the one on the 21st is removed and has to disappear with the
    // reload.
    TfmStSpec *s = openMonth([](DbDatabase &db) {
        for (const QDate &day : {QDate(2024, 5, 10), QDate(2024, 5, 21)})
            run(db, QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime) VALUES (?, 'E005', '早番', 8)"),
                {day});
    });
    ASSERT_NE(s, nullptr);
    setEditMode(s, true);
    choosePattern(s, QStringLiteral("遅番"));
    RetireWithRowsAfterOn(m_shop, QStringLiteral("E005"), may20);
    const int e5 = rowOfCode(s, QStringLiteral("E005"));
    ASSERT_GE(e5, 2);
    // The question comes up inside the click, so Yes is queued first. That click is used for the
    // reload and paints nothing, which is why the later clicks are made anew.
    m_responder->answer(Dialogs::mrYes);
    click(s->MonthGrid, colOf(s, may22), e5);
    ASSERT_EQ(m_responder->shownTexts(), QStringList {ChangedText});
    // The row number found before the reload is used again below, so it has to be unchanged.
    ASSERT_EQ(rowOfCode(s, QStringLiteral("E005")), e5);
    EXPECT_TRUE(cellOf(s, QStringLiteral("E005"), may21)->PatternName.isEmpty());
    for (const QDate &day : {may21, may22}) {
        click(s->MonthGrid, colOf(s, day), e5);
        EXPECT_TRUE(cellOf(s, QStringLiteral("E005"), day)->PatternName.isEmpty()) << day.day();
        EXPECT_FALSE(cellOf(s, QStringLiteral("E005"), day)->Changed) << day.day();
    }
    s->MonthGrid->FocusCell(colOf(s, may20), e5);
    showCell(s->MonthGrid, colOf(s, may22), e5);
    const QImage shot = s->MonthGrid->viewport()->grab().toImage();
    EXPECT_EQ(
        QColor(shot.pixel(s->MonthGrid->CellRect(colOf(s, may22), e5).center())), toQColor(s->MonthGrid->FixedColor()));
    // The 20th is his last day and still takes a pattern; the days after it were refused just
    // above.
    click(s->MonthGrid, colOf(s, may20), e5);
    EXPECT_EQ(cellOf(s, QStringLiteral("E005"), may20)->PatternName, QStringLiteral("遅番"));
    // Forgets the question answered earlier, so that the empty list checked after the save speaks
    // for the save alone.
    m_responder->clear();
    ASSERT_TRUE(save(s));
    EXPECT_EQ(row(QStringLiteral("Shift"), QStringLiteral("E005"), may20).value(0).toString(), QStringLiteral("遅番"));
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->shownTexts().join(u'|').toStdString();
}

TEST_F(StSpecMonthTest, AFailedSaveKeepsEverythingAndCancelRestoresTheCells)
{
    buildShop([](DbDatabase &db) { patterns(db); });
    // Makes the database itself refuse a new scheSpec row for E005 and leaves E001's row alone.
    // The failure then comes in the middle of a save of two cells, which shows whether the part
    // already written is taken back.
    const InjectedFailure failure = injectedFailure(QStringLiteral("refuse"), QStringLiteral("INSERT"),
        QStringLiteral("scheSpec"), QStringLiteral("NEW.Code='E005'"), QStringLiteral("refused"));
    rawSql(failure.create);
    const auto [s, e1, e5] = paintLateOnMay21();
    ASSERT_NE(s, nullptr);
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(save(s));
    EXPECT_EQ(m_responder->shown().size(), 1);
    // E001's change was not refused, yet his old pattern is still stored, so both cells were
    // written in one transaction and rolled back together.
    EXPECT_EQ(row(QStringLiteral("Shift"), QStringLiteral("E001"), may21).value(0).toString(), QStringLiteral("早番"));
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(s->monthCell(colOf(s, may21), e1)->Changed);
    EXPECT_TRUE(s->monthCell(colOf(s, may21), e5)->Changed);
    {
        // The lock outlives the failed save, because the user still has unsaved edits. Another PC
        // asking for it is turned away with a message, for which OK is queued.
        OtherPc other(m_shop);
        m_responder->answer(Dialogs::mrOk);
        EXPECT_FALSE(TakeEditLock(*other.locks, QStringLiteral("scheSpec")));
    }
    // Cancel: the changed cells come back as stored, the lock goes.
    ASSERT_TRUE(CancelEditLock());
    s->RefreshFromDatabase();
    EXPECT_EQ(s->monthCell(colOf(s, may21), e1)->PatternName, QStringLiteral("早番"));
    EXPECT_TRUE(s->monthCell(colOf(s, may21), e5)->PatternName.isEmpty());
    EXPECT_FALSE(s->monthCell(colOf(s, may21), e1)->Changed);

    // Once the cause is gone the same edits save.
    rawSql(failure.drop);
    click(s->MonthGrid, colOf(s, may21), e1);
    click(s->MonthGrid, colOf(s, may21), e5);
    ASSERT_TRUE(save(s));
    EXPECT_EQ(row(QStringLiteral("Shift"), QStringLiteral("E005"), may21).value(0).toString(), QStringLiteral("遅番"));
    EXPECT_EQ(row(QStringLiteral("Shift"), QStringLiteral("E001"), may21).value(0).toString(), QStringLiteral("遅番"));
}

// Two ways in which another PC stops a paint: by holding the lock, and by having saved since this
// month was read. The first cannot be overridden, and the second is settled by a reload.
TEST_F(StSpecMonthTest, AnotherPcsLockOrSaveStopsThePaint)
{
    TfmStSpec *s = openMonth();
    ASSERT_NE(s, nullptr);
    setEditMode(s, true);
    choosePattern(s, QStringLiteral("遅番"));
    const int e5 = rowOfCode(s, QStringLiteral("E005"));
    const int c = colOf(s, may22);
    {
        // The other PC takes the lock first and keeps it until its own save in this block, so the
        // click in between has to be refused and leave the cell empty.
        OtherPc other(m_shop);
        ASSERT_TRUE(TakeEditLock(*other.locks, QStringLiteral("scheSpec")));
        m_responder->answer(Dialogs::mrOk);
        click(s->MonthGrid, c, e5);
        EXPECT_EQ(m_responder->lastText(), HeldText);
        EXPECT_TRUE(s->monthCell(c, e5)->PatternName.isEmpty());
        // The clock goes on by a minute, so that the other PC's save falls after the time at which
        // this screen was loaded.
        Clock::setFixed(Clock::now().addSecs(60));
        ASSERT_TRUE(SaveUnderEditLock(*other.locks, [&] {
            run(*other.db, QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift) VALUES (?, 'E005', '早番')"),
                {may22});
        }));
    }
    m_responder->answer(Dialogs::mrYes);
    // After Yes the cell shows the other PC's 早番 and not the chosen 遅番: the click was aimed at an
    // outdated cell and is dropped. The user sees the new state first, and the second click
    // paints.
    click(s->MonthGrid, c, e5);
    EXPECT_EQ(m_responder->lastText(), ChangedText);
    EXPECT_EQ(s->monthCell(c, e5)->PatternName, QStringLiteral("早番"));
    EXPECT_FALSE(s->ReloadNeeded);
    click(s->MonthGrid, c, e5);
    EXPECT_EQ(s->monthCell(c, e5)->PatternName, QStringLiteral("遅番"));
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
}

// ---------------------------------------------------------------------------
// Clipboard and counts

TEST_F(StSpecMonthTest, ClipboardPastesByOffsetSkippingLockedAndOutsideCells)
{
    // The locked plan on the 30th lies under the first paste and has to survive it. The plan on
    // the 22nd has a pattern but no hours and is copied later to see whether old slots are
    // cleared.
    TfmStSpec *s = openMonth([](DbDatabase &db) {
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, RecogFlg, Shift) VALUES ('2024-05-30', 'E002', TRUE, "
                           "'休み')"));
        run(db, QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift) VALUES ('2024-05-22', 'E002', '休み')"));
    });
    ASSERT_NE(s, nullptr);
    const int e1 = rowOfCode(s, QStringLiteral("E001"));
    const int e2 = rowOfCode(s, QStringLiteral("E002"));
    const int last = s->MonthGrid->ColCount() - 1;
    // Copy E001's 20th-22nd (早番, 早番, empty) and paste with the left edge on
    // the second-to-last day of E002: two columns land, one falls outside; the
    // locked 05-30 stays.
    s->MonthGrid->setSelection({colOf(s, may20), e1, colOf(s, may22), e1});
    s->CopyMonthCells();
    // The second-to-last column is the 30th. The three copied days would fall on columns 30, 31
    // and 32; the first is locked and the last does not exist, so just the 31st changes.
    s->MonthGrid->setSelection({last - 1, e2, last - 1, e2});
    s->PasteMonthCells();
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_EQ(s->monthCell(last - 1, e2)->PatternName, QStringLiteral("休み")); // 05-30, locked
    EXPECT_FALSE(s->monthCell(last - 1, e2)->Changed);
    EXPECT_EQ(s->monthCell(last, e2)->PatternName, QStringLiteral("早番"));
    EXPECT_EQ(s->monthCell(last, e2)->worksch[4], 3);
    EXPECT_TRUE(s->monthCell(last, e2)->Changed);
    // A copied cell without hours carries no slots: the target has none.
    s->MonthGrid->setSelection({colOf(s, may22), e2, colOf(s, may22), e2});
    s->CopyMonthCells();
    s->MonthGrid->setSelection({last, e2, last, e2});
    s->PasteMonthCells();
    EXPECT_EQ(s->monthCell(last, e2)->PatternName, QStringLiteral("休み"));
    EXPECT_EQ(s->monthCell(last, e2)->worksch[4], 0);

    // Clear skips locked cells; undo brings back the stored rows.
    s->MonthGrid->setSelection({last - 1, e2, last, e2});
    // The selection covers a locked and an unlocked cell, so one call shows both: the first keeps
    // its pattern and the second is emptied without any message being queued.
    s->ClearMonthCells();
    EXPECT_EQ(s->monthCell(last - 1, e2)->PatternName, QStringLiteral("休み"));
    EXPECT_TRUE(s->monthCell(last, e2)->PatternName.isEmpty());
    s->MonthGrid->setSelection({colOf(s, may20), e1, colOf(s, may20), e1});
    s->ClearMonthCells();
    EXPECT_TRUE(s->monthCell(colOf(s, may20), e1)->Changed);
    // Undo brings back the slots as well as the name and takes off the Changed mark, so the next
    // save would not write this day.
    s->UndoMonthCells();
    EXPECT_EQ(s->monthCell(colOf(s, may20), e1)->PatternName, QStringLiteral("早番"));
    EXPECT_FALSE(s->monthCell(colOf(s, may20), e1)->Changed);
    EXPECT_EQ(s->monthCell(colOf(s, may20), e1)->worksch[4], 3);

    // The clipboard outlives a load of another month.
    s->MonthGrid->setSelection({colOf(s, may20), e1, colOf(s, may20), e1});
    s->CopyMonthCells();
    s->SpecDaysPicker->setDate(QDate(2024, 7, 1));
    ASSERT_TRUE(s->LoadCurrentView());
    s->MonthGrid->setSelection({3, e2, 3, e2});
    s->PasteMonthCells();
    EXPECT_EQ(s->monthCell(3, e2)->PatternName, QStringLiteral("早番"));
    // The next save writes exactly the changed cells.
    ASSERT_TRUE(save(s));
    // Looks at the days from 6 June on, where the shop had no rows. Exactly one row, for the
    // pasted employee and the date of column 3, shows that the save did not write untouched cells
    // of the new month.
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(QStringLiteral("SELECT Code, Date FROM scheSpec WHERE Date>='2024-06-06'"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(0)->asString(), QStringLiteral("E002"));
    EXPECT_EQ(q.field(1)->asDate(), s->MonthColumnDate(3));
}

// The totals are adjusted after each changed cell instead of being counted anew. This makes many
// different changes and then lets the screen recount everything; any difference means that an
// adjustment was missed or made twice.
TEST_F(StSpecMonthTest, CountsKeptCellByCellEqualAWholeRecount)
{
    m_display.push_back({QStringLiteral("Spec Worktotal"), QStringLiteral("1")});
    m_display.push_back({QStringLiteral("SpecMonthBPanel"), QStringLiteral("100")});
    TfmStSpec *s = openMonth([](DbDatabase &db) {
        run(db, QStringLiteral("INSERT INTO scheSpec (Date, Code, TotalTime) VALUES ('2024-05-03', 'E005', 4)"));
    });
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->WorktotalCheck->isChecked());
    // The saved height of 100 is below the least height of the panel, so it opens with at least
    // 143.
    EXPECT_GE(s->Panel15->height(), 143);
    // Takes the text of the rows of four summary grids as one list, so that two states can be
    // compared at once, headers included.
    auto snapshot = [s] {
        QStringList out;
        for (TStrGridEx *g : {s->StrGridEx2, s->StrGridEx3, s->StrGridEx4, s->StrGridEx5})
            for (int r = 0; r < g->RowCount(); ++r)
                out << g->Rows(r).join(QLatin1Char('|'));
        return out;
    };
    // A day with hours on a holiday column and no pattern: hours and work
    // days, a holiday work day, no pattern count.
    const int e5 = rowOfCode(s, QStringLiteral("E005"));
    // The four numbers are hours, work days, work days on a holiday and days without work. In May
    // the last is 32 columns less the name column and the one worked day, that is 30.
    EXPECT_EQ(s->StrGridEx5->Cells(0, e5), QStringLiteral("4"));
    EXPECT_EQ(s->StrGridEx5->Cells(1, e5), QStringLiteral("1"));
    EXPECT_EQ(s->StrGridEx5->Cells(2, e5), QStringLiteral("1"));
    EXPECT_EQ(s->StrGridEx5->Cells(3, e5), QString::number(s->MonthGrid->ColCount() - 2));
    const int e2 = rowOfCode(s, QStringLiteral("E002"));
    // An employee without hours gets an empty field and not a 0.
    EXPECT_TRUE(s->StrGridEx5->Cells(0, e2).isEmpty());

    setEditMode(s, true);
    choosePattern(s, QStringLiteral("早番"));
    const int e1 = rowOfCode(s, QStringLiteral("E001"));
    // Columns 2 to 6 are 2 to 6 May, and column 3 is the holiday, so the holiday totals change
    // too. After these clicks come another pattern for E002, an emptied cell, a paste of two days
    // and a clear, each reaching the totals by its own way.
    for (int c = 2; c <= 6; ++c)
        click(s->MonthGrid, c, e1);
    choosePattern(s, QStringLiteral("遅番"));
    click(s->MonthGrid, 3, e2);
    click(s->MonthGrid, 4, e1, Qt::RightButton);
    s->MonthGrid->setSelection({2, e1, 3, e1});
    s->CopyMonthCells();
    s->MonthGrid->setSelection({5, e2, 5, e2});
    s->PasteMonthCells();
    s->MonthGrid->setSelection({2, e1, 2, e1});
    s->ClearMonthCells();
    // The adjusted totals have to be captured before the recount, which overwrites them in the
    // same grids.
    const QStringList incremental = snapshot();
    s->CalcMonthWorkTotals();
    EXPECT_EQ(incremental, snapshot());
    // The pattern count of the employee: 早番 on the 3rd, 5th and 6th and the
    // two stored days.
    int early = -1;
    // The column of the pattern is found by its caption in row 1, where the name stands in quotes,
    // so the check does not depend on the order of the patterns.
    for (int c = 0; c < s->StrGridEx3->ColCount(); ++c)
        if (s->StrGridEx3->Cells(c, 1).startsWith(QStringLiteral("\"早番\"")))
            early = c;
    ASSERT_GE(early, 0);
    // Of the painted days 2 to 6, the 4th was emptied and the 2nd cleared. That leaves the 3rd,
    // 5th and 6th, and with the stored 20th and 21st the count is 5.
    EXPECT_EQ(s->StrGridEx3->Cells(early, e1), QStringLiteral("5"));
}

// ---------------------------------------------------------------------------
// The paste of the regular schedule to a period

TEST_F(StSpecMonthTest, RegularSchedulePastedOnTickedWeekdaysEitherWayRound)
{
    // Replaces the settings of the set-up, so the screen opens in another view and not in the
    // month. The paste to a period does not depend on the month being shown.
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("0")}};
    buildShop([](DbDatabase &db) {
        patterns(db);
        // Slots 4 to 11 are eight quarters, 9:00 to 11:00. The regular schedule is thus shorter
        // than the 早番 pattern it names, which shows later that the hours come from these slots.
        QByteArray slotsE1(120, '\0');
        for (int i = 4; i < 12; ++i)
            slotsE1[i] = 3;
        run(db, QStringLiteral("INSERT INTO schePaste (ShiftType, Code, Shift, worksch) VALUES (5, 'E001', '早番', ?)"),
            {slotsE1});
        run(db, QStringLiteral("INSERT INTO schePaste (ShiftType, Code, Shift) VALUES (5, 'E003', '休み')"));
        // Monday 2024-06-03 (a holiday) and Monday 2024-06-10; E001 is
        // locked on the 10th; E003 has a note on the 3rd.
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, RecogFlg, TotalTime) VALUES "
                           "('2024-06-10', 'E001', '遅番', TRUE, 0)"));
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, Note, worksch) VALUES "
                           "('2024-06-03', 'E003', '遅番', 'そのまま', ?)"),
            {slotBytes(40, 50, 3)});
    });
    {
        // The recomputation of 2024-06-10 fails: that day stays as it was.
        rawSql(injectedFailure(QStringLiteral("refuse"), QStringLiteral("UPDATE"), QStringLiteral("scheSpec"),
            QStringLiteral("NEW.Date='2024-06-10' AND NEW.LastTime IS NOT NULL"), QStringLiteral("refused"))
                .create);
    }
    // The failure is in place before the screen opens. It strikes updates of the 10th that set
    // LastTime, which the recalculation does, so the paste of that day goes through its first step
    // and has to be taken back afterwards.
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(fmSpecSitei.data(), nullptr);
    // The other PC has read the lock row before the paste.
    OtherPc other(m_shop);
    int shown = 0;
    // Stands for the user in the dialog and returns 0, a cancel, for any other dialog. The dates
    // are set the wrong way round to show that the order does not matter, and box 0 ticks Monday.
    m_modal = [&](QDialog *d) {
        auto *dialog = qobject_cast<TfmSpecSitei *>(d);
        if (!dialog)
            return 0;
        ++shown;
        EXPECT_EQ(dialog->DateTimePicker1->date(), Clock::today());
        // Backwards: the 14th down to the 1st.
        dialog->DateTimePicker1->setDate(QDate(2024, 6, 14));
        dialog->DateTimePicker2->setDate(QDate(2024, 6, 1));
        dialog->CheckBox[0]->setChecked(true);
        return int(QDialog::Accepted);
    };
    // Two boxes will come, the error for the failed day and the final report, and each needs an
    // answer of its own.
    m_responder->answer(Dialogs::mrOk);
    m_responder->answer(Dialogs::mrOk);
    s->PasteRegularScheduleToPeriod();
    EXPECT_EQ(shown, 1);
    // The failed day's error, then what was pasted: the 3rd alone.
    EXPECT_EQ(m_responder->shown().size(), 2);
    // The report gives the dates in rising order although they were entered the other way. It
    // counts one day, because the failed 10th is left out, and two people, E001 and E003, on the
    // 3rd.
    EXPECT_EQ(
        m_responder->lastText(), QStringLiteral("2024/06/01～2024/06/14 に定時の勤務を貼り付けました（1日、2人）。"));
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(QStringLiteral("SELECT Date, Code, Shift, TotalTime, Note, Wages, RecogFlg FROM scheSpec "
                                "WHERE Date BETWEEN '2024-06-01' AND '2024-06-30' ORDER BY Date, Code"));
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(q.field(0)->asDate().toString(Qt::ISODate), q.field(1)->asString(), q.field(2)->asString(),
                        q.field(3)->asString(), q.field(4)->asString());
    // Monday the 3rd pasted and recomputed (the locked 10th untouched by the
    // paste and, as its recomputation failed, not at all).
    EXPECT_EQ(rows,
        QStringList({QStringLiteral("2024-06-03 E001 早番 2 "), QStringLiteral("2024-06-03 E003 休み 0 そのまま"),
            QStringLiteral("2024-06-10 E001 遅番 0 ")}));
    const QVariantList pasted
        = row(QStringLiteral("StartTime, EndTime, LastTime"), QStringLiteral("E001"), QDate(2024, 6, 3));
    // Start and end follow the slots of the regular schedule, 9 to 11, and not the 9 to 18 of the
    // pattern. LastTime is set because the day was recalculated.
    EXPECT_DOUBLE_EQ(pasted[0].toDouble(), 9);
    EXPECT_DOUBLE_EQ(pasted[1].toDouble(), 11);
    EXPECT_FALSE(pasted[2].isNull());
    // The stamp frees the lock and tells the other PC its view is stale.
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    // Answering No keeps the other PC's outdated view, so it does not get the lock.
    m_responder->answer(Dialogs::mrNo);
    EXPECT_FALSE(TakeEditLock(*other.locks, QStringLiteral("scheSpec")));
    EXPECT_EQ(m_responder->lastText(), ChangedText);
    // The weekday boxes keep their choice; the dates start at today again.
    m_modal = [&](QDialog *d) {
        auto *dialog = qobject_cast<TfmSpecSitei *>(d);
        EXPECT_TRUE(dialog && dialog->CheckBox[0]->isChecked());
        EXPECT_EQ(dialog->DateTimePicker2->date(), Clock::today());
        return 0;
    };
    s->PasteRegularScheduleToPeriod();
    // Closed without running: the lock taken for the dialog goes back (the
    // screen holds no pending edit) and the other PC may edit.
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    // Tries the lock row itself over the other connection: editing it throws while somebody holds
    // it. The edit is then cancelled, so that the row is left as it was.
    DbTable otherLocks(other.db.get(), QStringLiteral("Tablelist"));
    otherLocks.open();
    ASSERT_TRUE(otherLocks.locate(QStringLiteral("TableName"), QStringLiteral("scheSpec")));
    EXPECT_NO_THROW(otherLocks.edit());
    otherLocks.cancel();
}

// A leaving day that falls between two pasted Mondays: the one before it is written and the one
// after it is not, while a colleague gets both.
TEST_F(StSpecMonthTest, APeriodPasteWritesNoPlanAfterAnEmployeesLeavingDayAndNamesHim)
{
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("0")}};
    buildShop([](DbDatabase &db) {
        patterns(db);
        run(db, QStringLiteral("UPDATE Employee1 SET LeavingDay='2024-06-05' WHERE Code='E004'"));
        // The helper fills the slots from the first to the last number inclusive, so 4 to 11 is
        // again 9:00 to 11:00. E004 has a regular schedule although he is leaving, which is what
        // the paste has to filter by date.
        run(db,
            QStringLiteral("INSERT INTO schePaste (ShiftType, Code, Shift, worksch) VALUES (5, 'E001', '早番', ?), "
                           "(5, 'E004', '早番', ?)"),
            {slotBytes(4, 11, 3), slotBytes(4, 11, 3)});
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    m_modal = [&](QDialog *d) {
        auto *dialog = qobject_cast<TfmSpecSitei *>(d);
        if (!dialog)
            return 0;
        // Mondays 06-03 and 06-10; he left on the 5th.
        dialog->DateTimePicker1->setDate(QDate(2024, 6, 1));
        dialog->DateTimePicker2->setDate(QDate(2024, 6, 14));
        dialog->CheckBox[0]->setChecked(true);
        return int(QDialog::Accepted);
    };
    s->PasteRegularScheduleToPeriod();
    const QDate june3(2024, 6, 3), june10(2024, 6, 10);
    EXPECT_FALSE(row(QStringLiteral("Shift"), QStringLiteral("E004"), june3).isEmpty());
    EXPECT_TRUE(row(QStringLiteral("Shift"), QStringLiteral("E004"), june10).isEmpty());
    // E001's row on the 10th shows that the day itself was pasted, so E004's missing row comes
    // from his leaving day and not from a skipped day.
    EXPECT_EQ(row(QStringLiteral("Shift"), QStringLiteral("E001"), june10).value(0).toString(), QStringLiteral("早番"));
    EXPECT_TRUE(m_responder->shownTexts().contains(
        QStringLiteral("退職日より後の日の予定は登録しませんでした。\n退職 太郎（退職日 2024/06/05）")))
        << m_responder->shownTexts().join(u'|').toStdString();
    // His pasted day earns nothing without a wage row, and the paste says so.
    EXPECT_TRUE(
        m_responder->shownTexts().contains(UncoveredWageDaysText() + QStringLiteral("\n退職 太郎（賃金の登録なし）")))
        << m_responder->shownTexts().join(u'|').toStdString();
}

// The paste reloads the view at its end, so unsaved edits are settled before the dialog opens. Yes
// registers them and goes on; Cancel leaves them and stops.
TEST_F(StSpecMonthTest, PeriodPasteSettlesTheViewsUnsavedEditsFirst)
{
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("0")}};
    buildShop([](DbDatabase &db) { patterns(db); });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // An unsaved change of the shown day: the paste reloads the view, so
    // it is registered first when the user says so ...
    const auto editShown = [s] {
        ASSERT_TRUE(s->TakeEditLock());
        const int r = rowOf(s, QStringLiteral("E001"));
        ASSERT_GE(r, 0);
        s->EditGrid1->setCells(2, r, QStringLiteral("遅番"));
        s->EditGrid1->setCells(4, r, QStringLiteral("*"));
    };
    // Reads the database and not the grid, since the grid shows the new pattern whether it was
    // registered or not.
    const auto storedShift = [this] {
        return row(QStringLiteral("Shift"), QStringLiteral("E001"), QDate(2024, 5, 20)).value(0).toString();
    };
    int shown = 0;
    // Counts how often the paste dialog opens and cancels it each time. The count tells whether
    // the question beforehand let the paste go on.
    m_modal = [&](QDialog *d) {
        if (!qobject_cast<TfmSpecSitei *>(d))
            return 0;
        ++shown;
        return 0; // the dialog itself is cancelled: only what came before counts
    };
    editShown();
    m_responder->answer(Dialogs::mrYes);
    s->PasteRegularScheduleToPeriod();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("編集中のデータを登録しますか？"));
    EXPECT_EQ(storedShift(), QStringLiteral("遅番"));
    EXPECT_EQ(shown, 1);
    // ... and Cancel keeps the edit and does not start the paste.
    editShown();
    m_responder->answer(Dialogs::mrCancel);
    s->PasteRegularScheduleToPeriod();
    // Still 1, so after Cancel the dialog did not open a second time. The mark and the lock are
    // still there, and the user can go on editing.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(s->EditGrid1->Cells(4, rowOf(s, QStringLiteral("E001"))), QStringLiteral("*"));
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
}

// A paste that writes nothing says why: no regular schedule registered, or
// no ticked weekday in the period.
TEST_F(StSpecMonthTest, PeriodPasteThatWritesNothingSaysSo)
{
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("0")}};
    buildShop([](DbDatabase &db) { patterns(db); });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // Counts the plans of the whole of June, wider than the pasted dates, so that a row written to
    // a wrong day would also be noticed.
    const auto count = [] {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Date BETWEEN '2024-06-01' AND '2024-06-30'"));
        q.open();
        return q.field(0)->asInteger();
    };
    m_modal = [](QDialog *d) {
        auto *dialog = qobject_cast<TfmSpecSitei *>(d);
        if (!dialog)
            return 0;
        // Tuesday the 4th to Thursday the 6th, Mondays ticked.
        dialog->DateTimePicker1->setDate(QDate(2024, 6, 4));
        dialog->DateTimePicker2->setDate(QDate(2024, 6, 6));
        // Sets all seven boxes, because the dialog keeps its ticks from one opening to the next.
        // With Monday alone ticked, the period from Tuesday to Thursday holds no matching day.
        for (int i = 0; i < 7; ++i)
            dialog->CheckBox[i]->setChecked(i == 0);
        return int(QDialog::Accepted);
    };
    m_responder->answer(Dialogs::mrOk);
    s->PasteRegularScheduleToPeriod();
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("定時登録された勤務がないため、貼り付けませんでした。"
                       "日別の表示で一日のシフトを作り、定時登録してから指定日貼付してください。"));
    // The same dates and ticks are used again, now with a regular schedule registered. The message
    // has to change, which shows that the two reasons are told apart and that the missing schedule
    // is reported first.
    rawSql(QStringLiteral("INSERT INTO schePaste (ShiftType, Code, Shift) VALUES (5, 'E001', '早番')"));
    m_responder->answer(Dialogs::mrOk);
    s->PasteRegularScheduleToPeriod();
    EXPECT_EQ(
        m_responder->lastText(), QStringLiteral("2024/06/04～2024/06/06 の選んだ曜日に貼り付けた勤務はありません。"));
    EXPECT_EQ(count(), 0);
}

// In the two-shift mode a plan also stores start and end times for each of two posts. They are
// derived from the slots, so they have to follow when a day is painted or emptied.
TEST_F(StSpecMonthTest, TwoShiftPostTimesFollowTheSlotsAlsoOfAnEmptiedDay)
{
    TfmStSpec *s = openMonth([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE BasicInf SET NikinFlg=TRUE"));
        // Slots 36 to 71 run from 8 + 36/4 = 17 to 8 + 72/4 = 26, the same as the stored times, so
        // the row is consistent before the test changes it. Hours past midnight count on beyond
        // 24.
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, Note, StTime1, EdTime1, worksch) VALUES "
                           "('2024-05-22', 'E001', '遅番', '残す', 17, 26, ?)"),
            {slotBytes(36, 71, 3)});
    });
    ASSERT_NE(s, nullptr);
    // The first of the two posts has to be number 3, the one used in the slots of 早番. Otherwise
    // the times checked below would belong in the second pair.
    ASSERT_EQ(GetTwoShiftPostTagNos().first, 3);
    setEditMode(s, true);
    choosePattern(s, QStringLiteral("早番"));
    const int e1 = rowOfCode(s, QStringLiteral("E001"));
    click(s->MonthGrid, colOf(s, may10), e1);
    click(s->MonthGrid, colOf(s, may22), e1, Qt::RightButton);
    ASSERT_TRUE(save(s));
    const QVariantList painted
        = row(QStringLiteral("StTime1, EdTime1, StTime2, EdTime2"), QStringLiteral("E001"), may10);
    ASSERT_EQ(painted.size(), 4);
    // Slots 4 to 39 on post 3 give 9 to 18 for the first post. No slot belongs to the second post,
    // whose times are 0.
    EXPECT_DOUBLE_EQ(painted[0].toDouble(), 9);
    EXPECT_DOUBLE_EQ(painted[1].toDouble(), 18);
    EXPECT_DOUBLE_EQ(painted[2].toDouble(), 0);
    // The emptied day keeps its note but no longer its old post times.
    const QVariantList emptied = row(QStringLiteral("Shift, Note, StTime1, EdTime1"), QStringLiteral("E001"), may22);
    ASSERT_EQ(emptied.size(), 4);
    EXPECT_TRUE(emptied[0].isNull());
    EXPECT_EQ(emptied[1].toString(), QStringLiteral("残す"));
    // The note keeps the row alive, so the old 17 to 26 would stay behind if the times were
    // written just for days with a pattern.
    EXPECT_DOUBLE_EQ(emptied[2].toDouble(), 0);
    EXPECT_DOUBLE_EQ(emptied[3].toDouble(), 0);
}

// Undo and Cancel differ in how they treat locks: undo restores the plan but leaves a lock toggled
// on a stored day, while Cancel also puts the lock back to what is stored.
TEST_F(StSpecMonthTest, UndoAndCancelRestoreStoredPatternsSlotsAndLocks)
{
    TfmStSpec *s = openMonth();
    ASSERT_NE(s, nullptr);
    ShellSeams::setPasswordPrompt([](const QString &, bool) { return true; });
    const int e1 = rowOfCode(s, QStringLiteral("E001"));
    const int e2 = rowOfCode(s, QStringLiteral("E002"));
    const int c20 = colOf(s, may20);
    const int c10 = colOf(s, may10);
    setEditMode(s, true);
    choosePattern(s, QStringLiteral("早番"));
    // E002's stored day has no slots ("休み", punches elsewhere); E001's
    // 10th has no stored row.
    click(s->MonthGrid, c20, e2);
    click(s->MonthGrid, c10, e1);
    EXPECT_EQ(s->monthCell(c20, e2)->worksch[4], 3);
    setEditMode(s, false);
    s->CellLock->click();
    click(s->MonthGrid, c10, e1); // locks the painted day
    click(s->MonthGrid, c20, e1); // locks a stored day
    // The rectangle reaches from the 10th to the 20th and from E001 to E002, so one undo covers
    // the three cells touched above as well as untouched ones between them.
    s->MonthGrid->setSelection({c10, e1, c20, e2});
    s->UndoMonthCells();
    const TObjSpecMonth *rest = s->monthCell(c20, e2);
    EXPECT_EQ(rest->PatternName, QStringLiteral("休み"));
    EXPECT_EQ(rest->worksch[4], 0); // a stored day without slots has none
    EXPECT_FALSE(rest->Changed);
    const TObjSpecMonth *painted = s->monthCell(c10, e1);
    // This day has no stored row to go back to, so it becomes wholly empty, and the lock set on
    // the painted plan goes with it.
    EXPECT_TRUE(painted->PatternName.isEmpty());
    EXPECT_FALSE(painted->locked());
    const TObjSpecMonth *stored = s->monthCell(c20, e1);
    EXPECT_EQ(stored->PatternName, QStringLiteral("早番"));
    EXPECT_TRUE(stored->locked()); // the toggled lock stays
    EXPECT_TRUE(stored->LockChanged);

    // Cancel: the toggled lock goes back to the stored one.
    ASSERT_TRUE(CancelEditLock());
    // The refresh follows the release of the lock. A stored day whose sole change was its lock has
    // to be restored as well, so the refresh must look at LockChanged and not just at Changed.
    s->RefreshFromDatabase();
    EXPECT_FALSE(s->monthCell(c20, e1)->locked());
    EXPECT_FALSE(s->monthCell(c20, e1)->LockChanged);
}

// Covers the mouse in browse mode, where headers select days or the whole month and the right
// button opens a menu instead of emptying the cell.
TEST_F(StSpecMonthTest, BrowseModeSelectsHeadersByDragAndOffersTheMenu)
{
    m_display.push_back({QStringLiteral("Spec Worktotal"), QStringLiteral("1")});
    m_display.push_back({QStringLiteral("SpecMonthRPanel"), QStringLiteral("100")});
    TfmStSpec *s = openMonth();
    ASSERT_NE(s, nullptr);
    EXPECT_GE(s->Panel9->width(), 127);
    // While the totals are shown the month grid has no scroll bars of its own; it gets both when
    // they are hidden, as checked at the end.
    EXPECT_EQ(s->MonthGrid->ScrollBars(), ssNone);
    setEditMode(s, false);
    EXPECT_TRUE(s->MonthGrid->Options().testFlag(goRangeSelect));
    const int last = s->MonthGrid->RowCount() - 1;
    // Press, move and release are sent one by one, because a click would not cover the drag. From
    // column 3 to column 5 of the date row the selection takes those three days for the employees
    // from row 2 to the last.
    mouse(s->MonthGrid, QEvent::MouseButtonPress, 3, 0, Qt::LeftButton, Qt::LeftButton);
    mouse(s->MonthGrid, QEvent::MouseMove, 5, 0, Qt::NoButton, Qt::LeftButton);
    mouse(s->MonthGrid, QEvent::MouseButtonRelease, 5, 0, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(s->MonthGrid->Selection(), (TGridRect {3, 2, 5, last}));
    click(s->MonthGrid, 0, 0);
    EXPECT_EQ(s->MonthGrid->Selection(), (TGridRect {1, 2, s->MonthGrid->ColCount() - 1, last}));
    click(s->MonthGrid, 4, 3, Qt::RightButton);
    EXPECT_TRUE(s->PopupMenu2->isVisible());
    QStringList captions;
    for (QAction *a : s->PopupMenu2->actions())
        captions << a->text();
    // The order of the entries counts too. The empty text in the middle is the separator, which is
    // an action without a caption.
    EXPECT_EQ(captions,
        QStringList(
            {QStringLiteral("元に戻す"), QStringLiteral("クリア"), QStringLiteral("コピー"), QStringLiteral("貼り付け"),
                QString(), QStringLiteral("日別へジャンプ"), QStringLiteral("個人別へジャンプ")}));
    s->PopupMenu2->hide();
    // Unticked, the totals take no room and the grid scrolls itself.
    s->WorktotalCheck->click();
    EXPECT_TRUE(s->Panel9->isHidden());
    EXPECT_EQ(s->MonthGrid->ScrollBars(), ssBoth);
}

// The panels beside and below the month remember their sizes but have a least height of 143 and a
// least width of 127, so that a size saved too small does not hide the totals.
TEST_F(StSpecMonthTest, SummaryPanelsTakeTheirSavedSizesAboveTheirMinimums)
{
    m_display.push_back({QStringLiteral("Spec Worktotal"), QStringLiteral("1")});
    m_display.push_back({QStringLiteral("SpecMonthBPanel"), QStringLiteral("200")});
    m_display.push_back({QStringLiteral("SpecMonthRPanel"), QStringLiteral("300")});
    TfmStSpec *s = openMonth();
    ASSERT_NE(s, nullptr);
    // Sized before the screen had its first layout, the panels keep the
    // saved sizes once it has one.
    EXPECT_EQ(s->Panel15->height(), 200);
    EXPECT_EQ(s->Panel9->width(), 300);
    struct Case
    {
        int bottom, right, height, width;
    };
    // The first case lies below both limits and is raised to them, the second lies one pixel above
    // them and is kept, and the third is well above. A limit that was off by one would change the
    // second case.
    for (const Case &c : {Case {100, 100, 143, 127}, Case {144, 128, 144, 128}, Case {250, 200, 250, 200}}) {
        IniSettings->writeInteger(QStringLiteral("Display"), QStringLiteral("SpecMonthBPanel"), c.bottom);
        IniSettings->writeInteger(QStringLiteral("Display"), QStringLiteral("SpecMonthRPanel"), c.right);
        // The sizes are taken from the settings when the totals are shown, so the box is unticked
        // and ticked again after writing them. Two asserts make sure that each click really
        // changed the state.
        s->WorktotalCheck->click();
        ASSERT_FALSE(s->WorktotalCheck->isChecked());
        s->WorktotalCheck->click();
        ASSERT_TRUE(s->WorktotalCheck->isChecked());
        EXPECT_EQ(s->Panel15->height(), c.height) << c.bottom;
        EXPECT_EQ(s->Panel9->width(), c.width) << c.right;
    }
}

// The grids with the totals have to stay in line with the month when either side is scrolled: the
// lower ones by column, the right-hand ones by row.
TEST_F(StSpecMonthTest, SummaryGridsScrollInStepDayUnderDayAndEmployeeBesideEmployee)
{
    m_display.push_back({QStringLiteral("Spec Worktotal"), QStringLiteral("1")});
    TfmStSpec *s = openMonth([](DbDatabase &db) {
        // Twenty more employees make the month tall enough to scroll to row 10. Their codes are
        // padded to three digits, X000 to X019.
        for (int i = 0; i < 20; ++i)
            run(db,
                QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, RetiCls) "
                               "VALUES (?, ?, '本店', 'キッチン', '在職')"),
                {QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("社員%1").arg(i)});
    });
    ASSERT_NE(s, nullptr);
    QApplication::processEvents();
    // Gives the corner of a cell in the coordinates of the window. The grids lie in different
    // panels, so positions inside each grid could not be compared with one another.
    auto at = [](TStrGridEx *g, int c, int r) { return g->mapTo(g->window(), g->CellRect(c, r).topLeft()); };
    // Scrolled by the month grid and by a summary grid, both ways.
    s->MonthGrid->setLeftCol(10);
    ASSERT_EQ(s->StrGridEx2->LeftCol(), 10);
    for (int page = 0; page < 3; ++page) {
        // The tab brings another page to the front, and the pending events have to run before its
        // grid has its final place. Column 12 is compared because it is in sight with column 10 at
        // the left.
        s->TabSet3->setCurrentIndex(page);
        QApplication::processEvents();
        auto *g = static_cast<TStrGridEx *>(s->Notebook1->currentWidget());
        EXPECT_EQ(at(g, 12, 0).x(), at(s->MonthGrid, 12, 0).x()) << g->objectName().toStdString();
    }
    // Now a summary grid is scrolled and the month has to follow, and through it the other grids,
    // such as StrGridEx6, which was not touched itself.
    s->StrGridEx4->setLeftCol(5);
    ASSERT_EQ(s->MonthGrid->LeftCol(), 5);
    EXPECT_EQ(at(s->StrGridEx6, 7, 0).x(), at(s->MonthGrid, 7, 0).x());
    s->StrGridEx5->setTopRow(10);
    ASSERT_EQ(s->MonthGrid->TopRow(), 10);
    // The same check for the right-hand pages, by height: row 12 has to lie level with row 12 of
    // the month after both were scrolled to row 10.
    for (int page = 0; page < 2; ++page) {
        s->TabSet2->setCurrentIndex(page);
        QApplication::processEvents();
        auto *g = static_cast<TStrGridEx *>(s->Notebook2->currentWidget());
        EXPECT_EQ(at(g, 0, 12).y(), at(s->MonthGrid, 0, 12).y()) << g->objectName().toStdString();
    }
    // The pattern names and captions stay in sight.
    EXPECT_FALSE(s->StrGridEx2->CellRect(0, 0).isEmpty());
    EXPECT_FALSE(s->StrGridEx3->CellRect(0, 1).isEmpty());
    EXPECT_FALSE(s->StrGridEx5->CellRect(0, 0).isEmpty());
}
