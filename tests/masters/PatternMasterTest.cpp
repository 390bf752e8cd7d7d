/*
 * Tests the pattern master, where one row index runs through three grids: EditGrid1 has the name,
 * EditGrid2 the codes of the quarter-hour slots and EditGrid3 the times, colours and note. Tests
 * paint slots with the mouse or write cells directly, let the screen derive the times, save under
 * the edit lock on clsPattern and read the stored rows back. Stored data and settings are put in
 * place before the screen is opened, and answers to message boxes are queued before the step that
 * raises them. Layout tests check that the hour headings and slots keep matching widths and scroll
 * positions.
 */
#include "MasterFixture.h"
#include "support/InjectedFailure.h"
#include "support/QuickDrag.h"
#include "core/CellWidth.h"
#include "core/EditLocks.h"
#include "core/Lookups.h"
#include "masters/uMtPattern.h"
#include "platform/IniFile.h"

#include <memory>

namespace {

class PatternMasterTest : public MasterFixture
{
protected:
    // With the day starting at 8, slot c begins at 8 + c / 4 hours: slot 4 is 9:00 and slot 16 is
    // 12:00. The named posts have the IDs 1, 2 and 5, a gap that shows whether the palette goes by
    // row or by ID.
    void SetUp() override
    {
        MasterFixture::SetUp();
        exec(QStringLiteral("UPDATE BasicInf SET Starttime = 8"));
        exec(QStringLiteral("UPDATE clsWorkplace SET Name = 'レジ' WHERE ID = 1"));
        exec(QStringLiteral("UPDATE clsWorkplace SET Name = '品出し' WHERE ID = 2"));
        exec(QStringLiteral("UPDATE clsWorkplace SET Name = '清掃' WHERE ID = 5"));
        // The SQL above goes past the table component, which has to read its row again to show the
        // new start time.
        dm1->tbBasicInf->refresh();
    }

    // The caller owns the screen, and it closes with the pointer. It is shown and made active
    // because focus and mouse steps need a live window.
    std::unique_ptr<TfmMtPattern> openScreen()
    {
        auto screen = std::make_unique<TfmMtPattern>();
        screen->resize(1200, 700);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        return screen;
    }

    // Chooses the palette row of a code.
    static void choose(TfmMtPattern &s, int code)
    {
        // Column 2 holds the code and row 0 is the heading, so the search starts at 1. A failed
        // check leaves only this helper; the calling test goes on.
        for (int r = 1; r < s.WorkBtnGrid->RowCount(); ++r)
            if (s.WorkBtnGrid->Cells(2, r) == QString::number(code)) {
                ASSERT_TRUE(s.WorkBtnGrid->FocusCell(1, r));
                return;
            }
        FAIL() << "no palette row for " << code;
    }

    // A drag with the mouse over the slot grid from one cell to another.
    static void drag(TfmMtPattern &s, Qt::MouseButton button, int fromCol, int fromRow, int toCol, int toRow)
    {
        TStrGridEx *g = s.EditGrid2;
        QWidget *vp = g->viewport();
        QTest::mousePress(vp, button, Qt::NoModifier, g->CellRect(fromCol, fromRow).center());
        // The bound lies one past toCol in the direction of travel, so toCol itself gets a move
        // whichever way the drag runs. The moves are all on toRow: from (4, 2) to (9, 5) the press
        // is in row 2 and the moves visit (4, 5) to (9, 5).
        for (int c = fromCol; c != toCol + (toCol >= fromCol ? 1 : -1); c += toCol >= fromCol ? 1 : -1) {
            // A move has no button of its own, hence NoButton, but the held button must be among
            // the buttons for the grid to see a drag.
            QMouseEvent move(QEvent::MouseMove, QPointF(g->CellRect(c, toRow).center()),
                vp->mapToGlobal(QPointF(g->CellRect(c, toRow).center())), Qt::NoButton, button, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
        }
        QTest::mouseRelease(vp, button, Qt::NoModifier, g->CellRect(toCol, toRow).center());
    }

    // Writes the code into the slots first to last, both included, without the mouse. Nothing here
    // derives the times, so tests that check them call RecalcPatternTimes() afterwards.
    static void paint(TfmMtPattern &s, int row, int first, int last, int code)
    {
        for (int c = first; c <= last; ++c)
            s.EditGrid2->setCells(c, row, QString::number(code));
    }
};

// Row 8 holding code 5 proves that the gap in the IDs leaves no empty palette row: the posts
// follow the five fixed codes in rows 6, 7 and 8.
TEST_F(PatternMasterTest, PaletteListsNamedPostsInConsecutiveRows)
{
    auto s = openScreen();
    TStrGridEx *p = s->WorkBtnGrid;
    ASSERT_EQ(p->RowCount(), 9); // header, five fixed codes, three named posts
    EXPECT_EQ(p->Cells(1, 5), QStringLiteral("<休憩>"));
    EXPECT_EQ(p->Cells(2, 5), QStringLiteral("80"));
    EXPECT_EQ(p->Cells(1, 6), QStringLiteral("レジ"));
    EXPECT_EQ(p->Cells(1, 8), QStringLiteral("清掃"));
    EXPECT_EQ(p->Cells(2, 8), QStringLiteral("5"));
    EXPECT_EQ(p->Row(), 1);

    // With NikinFlg set the palette is one row shorter and 品出し in row 7 is its last, so 清掃 is no
    // longer offered. The open screen takes up the setting through PrepareScreen().
    exec(QStringLiteral("UPDATE BasicInf SET NikinFlg = TRUE"));
    dm1->tbBasicInf->refresh();
    s->PrepareScreen();
    EXPECT_EQ(p->RowCount(), 8);
    EXPECT_EQ(p->Cells(1, 7), QStringLiteral("品出し"));
}

// The row is settled by the press. Where the pointer wanders later changes only the column, so a
// slanting drag cannot spill into other patterns.
TEST_F(PatternMasterTest, DragsPaintOnlyTheRowWhereTheyBegan)
{
    auto s = openScreen();
    choose(*s, 1);
    drag(*s, Qt::LeftButton, 4, 2, 9, 5); // ends over another row
    for (int c = 4; c <= 9; ++c)
        EXPECT_EQ(s->EditGrid2->Cells(c, 2), QStringLiteral("1")) << c;
    for (int r : {3, 4, 5})
        for (int c = 4; c <= 9; ++c)
            EXPECT_TRUE(s->EditGrid2->Cells(c, r).isEmpty());
    EXPECT_TRUE(lockHeld());
    // The times follow on release: 9:00 to 10:30 with the day starting at 8.
    EXPECT_EQ(s->EditGrid3->Cells(TfmMtPattern::StartCol, 2), QStringLiteral("9"));
    EXPECT_EQ(s->EditGrid3->Cells(TfmMtPattern::EndCol, 2), QStringLiteral("10.5"));

    // The right button clears, again only in the row of the press. Cleared slots hold "0", while
    // slots never touched stay empty. Slots 4, 5, 8 and 9 remain, four quarters, which makes 1
    // hour.
    drag(*s, Qt::RightButton, 6, 2, 7, 0);
    EXPECT_EQ(s->EditGrid2->Cells(5, 2), QStringLiteral("1"));
    EXPECT_EQ(s->EditGrid2->Cells(6, 2), QStringLiteral("0"));
    EXPECT_EQ(s->EditGrid2->Cells(7, 2), QStringLiteral("0"));
    EXPECT_EQ(s->EditGrid2->Cells(8, 2), QStringLiteral("1"));
    EXPECT_TRUE(s->EditGrid2->Cells(6, 0).isEmpty());
    EXPECT_EQ(s->EditGrid3->Cells(TfmMtPattern::HoursCol, 2), QStringLiteral("1"));
}

// A quick drag, its moves further apart than a slot is wide, paints every
// slot it passes, either way and with either button.
TEST_F(PatternMasterTest, AQuickDragPaintsEverySlotItPasses)
{
    auto s = openScreen();
    choose(*s, 1);
    TStrGridEx *g = s->EditGrid2;
    // Two pixels more than a slot is wide: with slots of 6 the moves are 8 apart, so the pointer
    // can jump over a slot without an event in it.
    const int step = g->ColWidths(8) + 2;
    // 10:00 to 15:00 with the day starting at 8.
    QuickDragAlongRow(g, 1, 8, 27, step);
    for (int c = 8; c <= 27; ++c)
        EXPECT_EQ(g->Cells(c, 1), QStringLiteral("1")) << c;
    // Slots 8 to 27 are 20 quarters, 5 hours.
    EXPECT_EQ(s->EditGrid3->Cells(TfmMtPattern::HoursCol, 1), QStringLiteral("5"));

    // 12:00 to 13:00 cleared from right to left.
    QuickDragAlongRow(g, 1, 19, 16, step, Qt::RightButton);
    // Slots 15 and 20 lie just outside the cleared range 16 to 19 and must keep their code. The 16
    // slots left make 4 hours.
    for (int c = 15; c <= 20; ++c)
        EXPECT_EQ(g->Cells(c, 1), c == 15 || c == 20 ? QStringLiteral("1") : QStringLiteral("0")) << c;
    EXPECT_EQ(s->EditGrid3->Cells(TfmMtPattern::HoursCol, 1), QStringLiteral("4"));
}

// Each case paints spans in row 0, later ones over earlier ones. Start is that of the first work
// slot and end that of the slot after the last: slots 60 to 71 give 8 + 60 / 4 = 23 and 8 + 72 / 4
// = 26, so hours run on past 24. Wish marks count as filled but give no times.
TEST_F(PatternMasterTest, TimesOfWorkBreaksWishMarksAndPastMidnight)
{
    const struct
    {
        const char *what;
        bool breakIsNoWork;
        std::vector<std::tuple<int, int, int>> spans; // first, last, code
        QString start, end, hours, filled;
    } cases[] = {
        {"9:00-17:00", false, {{4, 35, 1}}, "9", "17", "8", "32"},
        {"an hour of break", false, {{4, 35, 1}, {16, 19, 80}}, "9", "17", "8", "32"},
        {"break is no work", true, {{4, 35, 1}, {16, 19, 80}}, "9", "17", "7", "32"},
        {"wish marks only", false, {{4, 7, 91}, {8, 9, 93}}, "", "", "", "6"},
        {"past midnight", false, {{60, 71, 2}}, "23", "26", "3", "12"},
        {"nothing", false, {}, "", "", "", ""},
    };
    for (const auto &c : cases) {
        // The flag is set both in the global record and in the stored row, so the two agree when
        // the screen opens. With it set, the four break slots come off the hours, 32 - 4 = 28
        // quarters or 7, but stay in the filled count of 32.
        CurrentBasicInf.BTimeFlg = c.breakIsNoWork;
        exec(QStringLiteral("UPDATE BasicInf SET BTimeFlg = %1").arg(c.breakIsNoWork ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
        dm1->tbBasicInf->refresh();
        auto s = openScreen();
        for (const auto &[first, last, code] : c.spans)
            paint(*s, 0, first, last, code);
        s->RecalcPatternTimes();
        TStrGridEx *d = s->EditGrid3;
        EXPECT_EQ(d->Cells(TfmMtPattern::StartCol, 0), c.start) << c.what;
        EXPECT_EQ(d->Cells(TfmMtPattern::EndCol, 0), c.end) << c.what;
        EXPECT_EQ(d->Cells(TfmMtPattern::HoursCol, 0), c.hours) << c.what;
        EXPECT_EQ(d->Cells(TfmMtPattern::FilledCol, 0), c.filled) << c.what;
    }
}

TEST_F(PatternMasterTest, SavesNamedRowsFromIdZeroAndReloadsThem)
{
    auto s = openScreen();
    // Writing cells from code does not take the lock as typing does, and SavePatterns() refuses
    // without the lock on clsPattern.
    ASSERT_TRUE(s->LockMasterTable());
    s->EditGrid1->setCells(1, 0, QStringLiteral("日勤"));
    paint(*s, 0, 4, 35, 1);
    s->EditGrid3->setCells(TfmMtPattern::FontCol, 0, QStringLiteral("255"));
    s->EditGrid3->setCells(TfmMtPattern::NoteCol, 0, QStringLiteral("基本"));
    s->EditGrid1->setCells(1, 3, QStringLiteral("希望"));
    paint(*s, 3, 0, 3, 92);
    s->RecalcPatternTimes();
    ASSERT_TRUE(s->SavePatterns());
    EXPECT_FALSE(lockHeld());
    // The row index is the ID, so the unnamed rows 1 and 2 leave a gap. Atime holds the count of
    // filled slots, 32, not the 8 hours. The wish row has 4 filled slots but times of 0. Colours
    // left blank are stored as 0 and 16777215, a blank note as NULL. The 120 bytes are one per
    // slot, 30 hours of four.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT ID, Name, Color1, Color2, Stime, Etime, Atime, Note, LENGTH(worksch)"
                                    " FROM clsPattern ORDER BY ID")),
        (QStringList {
            QStringLiteral("0|日勤|255|16777215|9|17|32|基本|120"), QStringLiteral("3|希望|0|16777215|0|0|4|-|120")}));
    // The byte index is the slot, so both edges of the painted span 4 to 35 are checked along with
    // their neighbours.
    const QByteArray codes = scalar(QStringLiteral("SELECT worksch FROM clsPattern WHERE ID = 0")).toByteArray();
    EXPECT_EQ(codes.at(3), 0);
    EXPECT_EQ(codes.at(4), 1);
    EXPECT_EQ(codes.at(35), 1);
    EXPECT_EQ(codes.at(36), 0);

    auto again = openScreen();
    EXPECT_EQ(again->EditGrid1->Cells(1, 0), QStringLiteral("日勤"));
    EXPECT_EQ(again->EditGrid2->Cells(4, 0), QStringLiteral("1"));
    // A reloaded row shows its unpainted slots as "0", since a stored byte cannot tell empty from
    // 0.
    EXPECT_EQ(again->EditGrid2->Cells(0, 0), QStringLiteral("0"));
    EXPECT_EQ(again->EditGrid3->Cells(TfmMtPattern::HoursCol, 0), QStringLiteral("8"));
    EXPECT_EQ(again->EditGrid1->Cells(1, 3), QStringLiteral("希望"));
}

// A row whose single INTEGER key is 0 is located through a table component
// like any other.
TEST_F(PatternMasterTest, OtherScreensSeeTheSavedPatternsAtOnceTheOneOfIdZeroToo)
{
    auto s = openScreen();
    ASSERT_TRUE(s->LockMasterTable());
    s->EditGrid1->setCells(1, 0, QStringLiteral("日勤"));
    s->EditGrid3->setCells(TfmMtPattern::FontCol, 0, QStringLiteral("255"));
    s->EditGrid1->setCells(1, 1, QStringLiteral("遅番"));
    ASSERT_TRUE(s->SavePatterns());
    for (const QString &name : {QStringLiteral("日勤"), QStringLiteral("遅番")}) {
        // Starting from -1, which is neither expected colour, shows that the lookup really filled
        // both values.
        int font = -1, brush = -1;
        GetPatternColors(name, font, brush);
        EXPECT_EQ(font, name == QStringLiteral("日勤") ? 255 : 0);
        EXPECT_EQ(brush, 16777215);
    }
    ASSERT_TRUE(dm1->tbPattern->locate(QStringLiteral("Name"), QStringLiteral("日勤")));
    EXPECT_EQ(dm1->tbPattern->fieldByName(QStringLiteral("ID"))->asInteger(), 0);
}

// The limit counts bytes, not characters: each kanji takes two, so 早番遅番 is 8 bytes and is cut
// after the third character, while ABCDEFGH loses its last two letters.
TEST_F(PatternMasterTest, NamesAreCutToSixBytesAndBadRowsRefuseTheSave)
{
    auto s = openScreen();
    typeIntoCell(s->EditGrid1, 1, 0, QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(s->EditGrid1->Cells(1, 0), QStringLiteral("ABCDEF"));
    typeIntoCell(s->EditGrid1, 1, 1, QStringLiteral("早番遅番"));
    EXPECT_EQ(s->EditGrid1->Cells(1, 1), QStringLiteral("早番遅"));
    ASSERT_TRUE(lockHeld());

    // Row 2 now repeats the name in row 0. The check comes at the save, not when the cell is
    // filled.
    s->EditGrid1->setCells(1, 2, QStringLiteral("ABCDEF"));
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(s->SavePatterns());
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("勤務区分が重複しています。"));
    // Without a name an empty row is simply passed over, but a note makes it a pattern in use, and
    // the save is refused rather than dropping the note.
    s->EditGrid1->setCells(1, 2, QString());
    s->EditGrid3->setCells(TfmMtPattern::NoteCol, 2, QStringLiteral("名前なし"));
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(s->SavePatterns());
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("勤務区分がないパターンがあります。"));
    // After both refusals the user can correct the grid and save again: the lock stays and nothing
    // has been written.
    EXPECT_TRUE(lockHeld());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsPattern")).toInt(), 0);
}

// A save that fails in the database must change neither side: the table still has its old row and
// the grids still have the new input, until CancelEdits() drops the input, releases the lock and
// shows the stored row.
TEST_F(PatternMasterTest, AFailedSaveKeepsTheGridsAndTheLock)
{
    // Stored before the failure is set up, which would refuse this INSERT as well.
    exec(QStringLiteral("INSERT INTO clsPattern (ID, Name) VALUES (0, '旧')"));
    rawSql(injectedFailure(QStringLiteral("refuse"), QStringLiteral("INSERT"), QStringLiteral("clsPattern")).create);
    auto s = openScreen();
    ASSERT_TRUE(s->LockMasterTable());
    s->EditGrid1->setCells(1, 0, QStringLiteral("新"));
    paint(*s, 0, 0, 3, 1);
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(s->SavePatterns());
    EXPECT_TRUE(lockHeld());
    EXPECT_EQ(s->EditGrid1->Cells(1, 0), QStringLiteral("新"));
    EXPECT_EQ(s->EditGrid2->Cells(0, 0), QStringLiteral("1"));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT Name FROM clsPattern")), QStringList {QStringLiteral("旧")});
    s->CancelEdits();
    EXPECT_FALSE(lockHeld());
    EXPECT_EQ(s->EditGrid1->Cells(1, 0), QStringLiteral("旧"));
}

// The data module holds its lock through one table component, so its Edit state alone does not say
// which table is locked. SavePatterns() has to compare the name as well, or it would write
// clsPattern under the lock of clsSection.
TEST_F(PatternMasterTest, ALockHeldForAnotherTableIsNeverUsedToSave)
{
    auto s = openScreen();
    NoteLockBaseline(QStringLiteral("clsSection"));
    ASSERT_TRUE(TakeEditLock(QStringLiteral("clsSection")));
    s->EditGrid1->setCells(1, 0, QStringLiteral("日勤"));
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(s->SavePatterns());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsPattern")).toInt(), 0);
    // The refused save must leave the other lock as it was, still held and still for clsSection.
    EXPECT_EQ(CurrentLockTableName(*dm1->tbTables), QStringLiteral("clsSection"));
    EXPECT_TRUE(lockHeld());
}

// A row is spread over three grids, so a command that moved only one of them would give a name the
// slots or note of another pattern.
TEST_F(PatternMasterTest, RowCommandsMoveNamesSlotsAndDetailsTogether)
{
    auto s = openScreen();
    ASSERT_TRUE(s->LockMasterTable());
    s->EditGrid1->setCells(1, 0, QStringLiteral("A"));
    paint(*s, 0, 0, 3, 1);
    s->EditGrid3->setCells(TfmMtPattern::NoteCol, 0, QStringLiteral("a"));
    s->RecalcPatternTimes();
    ASSERT_TRUE(s->EditGrid1->FocusCell(1, 0));
    // Works on the row focused in EditGrid1: an empty row goes in at 0 and A moves down to 1. The
    // filled count of 4 moves with it.
    s->N1Click();
    EXPECT_TRUE(s->EditGrid1->Cells(1, 0).isEmpty());
    EXPECT_TRUE(s->EditGrid2->Cells(0, 0).isEmpty());
    EXPECT_EQ(s->EditGrid1->Cells(1, 1), QStringLiteral("A"));
    EXPECT_EQ(s->EditGrid2->Cells(3, 1), QStringLiteral("1"));
    EXPECT_EQ(s->EditGrid3->Cells(TfmMtPattern::NoteCol, 1), QStringLiteral("a"));
    EXPECT_EQ(s->EditGrid3->Cells(TfmMtPattern::FilledCol, 1), QStringLiteral("4"));
    s->N2Click(); // row 0 removed: A back at the top
    EXPECT_EQ(s->EditGrid1->Cells(1, 0), QStringLiteral("A"));
    // Empties the row: its name and its derived filled count both go.
    s->N3Click();
    EXPECT_TRUE(s->EditGrid1->Cells(1, 0).isEmpty());
    EXPECT_TRUE(s->EditGrid3->Cells(TfmMtPattern::FilledCol, 0).isEmpty());
}

// Each attempt to edit asks for the lock anew and shows the message again, so an answer is queued
// before each one. Refused text is not kept: the cell returns to its stored value, and painting
// leaves the slots as they were.
TEST_F(PatternMasterTest, AnotherPcsLockRefusesPaintingAndNotes)
{
    exec(QStringLiteral("INSERT INTO clsPattern (ID, Name, Note) VALUES (0, '日勤', '元')"));
    auto s = openScreen();
    otherTakesLock(QStringLiteral("clsPattern"));
    m_responder->answer(Dialogs::mrOk);
    drag(*s, Qt::LeftButton, 0, 0, 3, 0);
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("他のユーザーが編集中です。"));
    EXPECT_TRUE(s->EditGrid2->Cells(1, 0).isEmpty());
    m_responder->answer(Dialogs::mrOk);
    typeIntoCell(s->EditGrid3, TfmMtPattern::NoteCol, 0, QStringLiteral("変更"));
    EXPECT_EQ(s->EditGrid3->Cells(TfmMtPattern::NoteCol, 0), QStringLiteral("元"));
    m_responder->answer(Dialogs::mrOk);
    typeIntoCell(s->EditGrid1, 1, 0, QStringLiteral("夜勤"));
    EXPECT_EQ(s->EditGrid1->Cells(1, 0), QStringLiteral("日勤"));
    EXPECT_FALSE(lockHeld());
}

// Reads colours from a grabbed image of the slot grid. The line settings and the post's colour are
// stored first, so that the screen opens with them.
TEST_F(PatternMasterTest, SlotsShowTheirPostsColoursHourLinesAndMarkerLines)
{
    IniSettings->writeString(QStringLiteral("Line"), QStringLiteral("LineTimeA"), QStringLiteral("12:00"));
    IniSettings->writeInteger(QStringLiteral("Line"), QStringLiteral("LineColorA"), 255);
    IniSettings->writeInteger(QStringLiteral("Line"), QStringLiteral("LinePWidthA"), 2);
    exec(QStringLiteral("UPDATE clsWorkplace SET Color2 = 65280 WHERE ID = 1"));
    auto s = openScreen();
    paint(*s, 0, 0, 1, 1);
    TStrGridEx *g = s->EditGrid2;
    const QImage image = g->viewport()->grab().toImage();
    auto colour = [&](QPoint at) { return fromQColor(QColor(image.pixel(at))); };
    const QRect painted = g->CellRect(0, 0);
    EXPECT_EQ(colour(painted.center()), 65280); // the post's background
    EXPECT_EQ(colour(QPoint(painted.center().x(), painted.top())), colour(g->CellRect(0, 1).center())); // bar inset
    // Slot 7 is the last quarter of the hour from 9:00, slots 4 to 7, and the hour line runs along
    // its right edge.
    const QRect hourEnd = g->CellRect(7, 0);
    EXPECT_EQ(colour(QPoint(hourEnd.right(), hourEnd.center().y())), 0x808080);
    // Line A at 12:00, the start of slot 16 with the day starting at 8.
    const QRect beforeLine = g->CellRect(15, 2);
    EXPECT_EQ(colour(QPoint(beforeLine.right(), beforeLine.center().y())), 255);
}

// The note column takes the rest of the detail grid up to its scroll bar,
// and its heading reaches the grid's right edge: no blank strip is left
// beside the notes nor a bare corner beside the heading.
TEST_F(PatternMasterTest, NoteColumnFillsTheDetailGridUnderItsHeading)
{
    auto s = openScreen();
    // The note column is sized from the viewport, whose width is final only once the window is
    // exposed and pending layout events have run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.get()));
    QApplication::processEvents();
    TStrGridEx *d = s->EditGrid3;
    TStrGridEx *t = s->TitleGrid3;
    auto extent = [](TStrGridEx *g) {
        int w = 0;
        for (int c = 0; c <= TfmMtPattern::NoteCol; ++c)
            w += g->ColWidths(c) + g->GridLineWidth();
        return w;
    };
    EXPECT_EQ(extent(d), d->viewport()->width());
    EXPECT_EQ(extent(t), t->viewport()->width());
    // The note column is left out: the detail grid has a scroll bar beside it and the heading does
    // not, so these two widths may differ.
    for (int c = 0; c < TfmMtPattern::NoteCol; ++c)
        EXPECT_EQ(t->ColWidths(c), d->ColWidths(c)) << c;
}

// An hour column spans four slots and the three lines between them: 4 * 6 + 3 = 27 at the start
// and 4 * 4 + 3 = 19 at the narrowest.
TEST_F(PatternMasterTest, CellWidthStopsAtFourAndEighteenAndIsShared)
{
    IniSettings->writeInteger(QStringLiteral("Display"), QStringLiteral("Cellwidth"), 25);
    auto s = openScreen();
    EXPECT_EQ(s->EditGrid2->DefaultColWidth(), 6); // out of range counts as 6
    EXPECT_EQ(s->TitleGrid2->DefaultColWidth(), 27);
    // Argument 2 widens and 1 narrows. Twenty calls run past the limit, so the later ones must
    // leave the width where it is.
    for (int i = 0; i < 20; ++i)
        s->ChangeCellWidth(2);
    EXPECT_EQ(s->EditGrid2->DefaultColWidth(), 18);
    EXPECT_EQ(IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("Cellwidth"), 0), 18);
    for (int i = 0; i < 20; ++i)
        s->ChangeCellWidth(1);
    EXPECT_EQ(s->EditGrid2->DefaultColWidth(), 4);
    EXPECT_EQ(s->ScrollGrid->DefaultColWidth(), 19);
    EXPECT_EQ(CellWidth::read(), 4);
}

// The time bars fill the room the screen gives them, leaving no band beside
// the last hour, and narrow again with the window; the stored width stays.
TEST_F(PatternMasterTest, TimeBarsFillTheRoomTheyAreGiven)
{
    auto s = openScreen();
    // Going wide, narrow and wide again shows that the width follows the window both ways and does
    // not stick at an earlier value.
    for (int width : {1900, 1200, 1900}) {
        SCOPED_TRACE(width);
        s->resize(width, 900);
        QApplication::processEvents();
        const int w = s->EditGrid2->DefaultColWidth();
        const int room = s->EditGrid2->viewport()->width();
        if (width == 1200) {
            EXPECT_EQ(w, 6);
        } else {
            EXPECT_GT(w, 6);
            // The width is the largest that fits: one pixel more per slot would overflow the 30
            // hours. For slots of 7 they would need 30 * (31 + 1) = 960 pixels.
            EXPECT_GT(30 * (CellWidth::hourColumnWidth(w + 1) + 1), room);
        }
        // Bars never shrink below the stored width of 6, where 30 hours take 30 * (27 + 1) = 840
        // pixels. In a smaller room they may therefore be wider than it.
        EXPECT_LE(30 * (CellWidth::hourColumnWidth(w) + 1), std::max(room, 30 * 28));
        EXPECT_EQ(s->TitleGrid2->DefaultColWidth(), CellWidth::hourColumnWidth(w));
        EXPECT_EQ(s->ScrollGrid->DefaultColWidth(), CellWidth::hourColumnWidth(w));
        EXPECT_EQ(CellWidth::read(), 6);
    }
}

// The hour bar counts hours and the slot grid quarters, so hour column 3 puts slot 3 * 4 = 12,
// 11:00, at the left edge of the grid.
TEST_F(PatternMasterTest, ScrollingTheHourBarMovesTheSlotsByFourColumns)
{
    auto s = openScreen();
    // At 700 pixels the 30 hours, at least 840 wide, cannot fit, so there is something to scroll.
    s->resize(700, 500);
    QApplication::processEvents();
    s->ScrollGrid->setLeftCol(3);
    EXPECT_EQ(s->TitleGrid2->LeftCol(), 3);
    EXPECT_EQ(s->EditGrid2->LeftCol(), 12);
}

} // namespace
