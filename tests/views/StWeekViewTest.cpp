/*
 * Drives the week view on a seeded shop and checks its grid, small calendar, event bands, search
 * and employee list. A test seeds the database, opens the view, acts through mouse clicks or the
 * view's own handlers, and then reads cells, status panels or the pixels of a screenshot. The
 * expected weeks rest on today being Monday, 20 May 2024. In the grid, rows 0 to 5 are headings
 * and employees begin at row 6; column 1 holds the week's hours and columns 2 to 8 the days.
 */
#include "ScheduleViewFixture.h"

#include "controls/LabelBtn.h"
#include "core/ColorUtils.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/TimeCalc.h"
#include "shell/uSearch.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace {

// Adds nothing to the base and only gives these tests a suite name of their own. The last test
// stands outside the unnamed namespace but can still use the class, being in the same source file.
class StWeekViewTest : public ScheduleViewFixture
{
};

TEST_F(StWeekViewTest, BuildsTheWeekOfTodayWithCellsTotalsAndEvents)
{
    buildShop();
    TfmStWeek *s = openWeek();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isEnabled());
    TStrGridEx *g = s->StrGridEx1;
    // "StartWeek" 0: Monday first; 20 May 2024 is a Monday.
    EXPECT_EQ(s->weekStart(), QDate(2024, 5, 20));
    EXPECT_EQ(s->weekEnd(), QDate(2024, 5, 26));
    EXPECT_EQ(g->Cells(2, 0), QStringLiteral("2024/05/20"));
    EXPECT_EQ(g->Cells(0, 3), QStringLiteral("行事・予定"));
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/05/20～2024/05/26"));
    EXPECT_EQ(fmAMain->panelText(2), QStringLiteral("3"));
    // Six heading rows and three employees; the retired E004 is not among them.
    EXPECT_EQ(g->RowCount(), 9);
    const int e1 = rowOf(g, TfmStWeek::HidCode, QStringLiteral("E001"));
    ASSERT_GE(e1, 6);
    EXPECT_EQ(g->Cells(1, e1), QStringLiteral("16"));
    // A day cell packs its shift into ten quoted fields: name, start, end, four that are empty
    // here, hours, font colour and back colour. Times are kept as plain hours; ParseWeekCell turns
    // them into clock times.
    EXPECT_EQ(g->Cells(2, e1), QStringLiteral("\"早番\",\"9\",\"18\",\"\",\"\",\"\",\"\",\"8\",\"255\",\"65535\""));
    EXPECT_TRUE(g->Cells(8, e1).isEmpty());
    // Rows 4 and 5 total a day over the listed employees, first heads and then hours. A day
    // without plans shows 0 in the head count, whereas an employee's own cell stays empty.
    EXPECT_EQ(g->Cells(2, 4), QStringLiteral("2"));
    EXPECT_EQ(g->Cells(2, 5), QStringLiteral("16"));
    EXPECT_EQ(g->Cells(8, 4), QStringLiteral("0"));
    EXPECT_EQ(GetCommaItem(g->Cells(2, 3), 2), QStringLiteral("棚卸し"));
    EXPECT_EQ(g->Cells(TfmStWeek::HidBID, e1), QStringLiteral("1"));
    EXPECT_EQ(g->Cells(TfmStWeek::HidCID, e1), QStringLiteral("1"));
    EXPECT_EQ(g->Cells(TfmStWeek::HidDID, e1), QStringLiteral("3"));
    EXPECT_EQ(s->ComboBox1->count(), 3);
    // On a database server the cells above came from a copy of the week's
    // rows in this PC's memory database.
    EXPECT_EQ(s->mtbWeeks->isActive(), dm1->dbDatabase1->isRemote());
    // The copy is active only with a remote database, so these checks are skipped for a local one.
    // The count above zero rules out that two empty sets merely agree.
    if (s->mtbWeeks->isActive()) {
        EXPECT_TRUE(s->mtbWeeks->database()->isMemory());
        EXPECT_EQ(s->mtbWeeks->recordCount(), s->tbWeeks->recordCount());
        EXPECT_GT(s->mtbWeeks->recordCount(), 0);
    }

    chooseItem(s->SectionItem, QStringLiteral("支店"));
    // Filtering by section takes rows out instead of blanking them: six headings and one employee
    // remain.
    EXPECT_EQ(g->RowCount(), 7);
    EXPECT_EQ(g->Cells(TfmStWeek::HidCode, 6), QStringLiteral("E003"));
}

// Times come out five characters wide, so 9 becomes " 9:00" with a leading space. With later set,
// 26.5 becomes " 2:30" (26.5 - 24 = 2.5). Start and end both 0 give empty texts, a missing font
// colour gives 0, and a back colour that is no number gives white.
TEST_F(StWeekViewTest, ParsesDayCells)
{
    const struct
    {
        const char *text;
        bool later;
        bool result;
        const char *shift;
        const char *start;
        const char *end;
        double hours;
        TColor font;
        TColor back;
    } cases[] = {
        {"", false, false, "", "", "", 0, 0, clWhite},
        {"\"早番\",\"9\",\"18\",\"\",\"\",\"\",\"\",\"8\",\"255\",\"65535\"", false, true, "早番", " 9:00", "18:00", 8,
            255, 65535},
        {"\"遅番\",\"17\",\"26.5\",\"\",\"\",\"\",\"\",\"8.5\",\"1\",\"2\"", true, true, "遅番", "17:00", " 2:30", 8.5,
            1, 2},
        {"\"休み\",\"0\",\"0\",\"\",\"\",\"\",\"\",\"0\",\"\",\"x\"", false, true, "休み", "", "", 0, 0, clWhite},
        {"\"\",\"10\",\"14.5\",\"\",\"\",\"\",\"\",\"4.5\",\"\",\"\"", false, true, "", "10:00", "14:30", 4.5, 0,
            clWhite},
        {"\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\"", false, false, "", "", "", 0, 0, clWhite},
    };
    for (const auto &k : cases) {
        // A fresh cell for each case, so that no value can remain from the case before. The result
        // is false where there is neither a shift name nor a time; a name alone, as with 休み, or
        // times alone count as a plan.
        TWeekCell c;
        EXPECT_EQ(TfmStWeek::ParseWeekCell(QString::fromUtf8(k.text), k.later, c), k.result) << k.text;
        EXPECT_EQ(c.shift, QString::fromUtf8(k.shift)) << k.text;
        EXPECT_EQ(c.start, QString::fromUtf8(k.start)) << k.text;
        EXPECT_EQ(c.end, QString::fromUtf8(k.end)) << k.text;
        EXPECT_DOUBLE_EQ(c.hours, k.hours) << k.text;
        EXPECT_EQ(c.fontColor, k.font) << k.text;
        EXPECT_EQ(c.backColor, k.back) << k.text;
    }
}

// Row 0 of the calendar holds the weekday names and row 1 starts with the week that contains the
// 1st. For May 2024 that is 29 April with Monday first and 28 April with Sunday first.
TEST_F(StWeekViewTest, TheCalendarFollowsTheWeekStartAndTheMonthSteps)
{
    for (int startWeek : {0, 6}) {
        // Set before the shop is built and the view opened, so that the view starts out with this
        // first weekday.
        m_display = {{QStringLiteral("StartWeek"), QString::number(startWeek)}};
        buildShop();
        TfmStWeek *s = openWeek();
        ASSERT_NE(s, nullptr);
        TStrGridEx *cal = s->CalendarGrid;
        EXPECT_EQ(cal->Cells(0, 0), startWeek == 0 ? QStringLiteral("月") : QStringLiteral("日"));
        EXPECT_EQ(cal->Cells(6, 0), startWeek == 0 ? QStringLiteral("日") : QStringLiteral("土"));
        // May 2024 begins on a Wednesday.
        EXPECT_EQ(cal->Cells(0, 1), startWeek == 0 ? QStringLiteral("2024/04/29") : QStringLiteral("2024/04/28"));
        EXPECT_EQ(s->weekStart(), startWeek == 0 ? QDate(2024, 5, 20) : QDate(2024, 5, 19));
        EXPECT_EQ(s->LabelBtn3->Caption(), QStringLiteral("2024年5月"));
        // The forms of this round go before the next one builds its shop, so the view is created
        // anew with the other setting.
        destroyStartupForms();
    }

    m_display = {{QStringLiteral("StartWeek"), QStringLiteral("0")}};
    buildShop();
    TfmStWeek *s = openWeek();
    ASSERT_NE(s, nullptr);
    // A click picks the week of its row and keeps the chosen date.
    const QRect cell = s->CalendarGrid->CellRect(3, 2);
    // Row 2 begins a week after 29 April, on 6 May, so the clicked column 3 is Thursday the 9th;
    // weekStart still has to be the Monday.
    QTest::mouseClick(s->CalendarGrid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(s->weekStart(), QDate(2024, 5, 6));
    EXPECT_EQ(s->StrGridEx1->Cells(2, 0), QStringLiteral("2024/05/06"));
    EXPECT_EQ(s->ChosenDate, QDate(2024, 5, 20));
    // Month steps keep the day, clamped to the month's end.
    s->ChosenDate = QDate(2024, 1, 31);
    s->StepMonth(1);
    // 2024 is a leap year, so the 31st is cut to 29 February, a Thursday whose week begins on
    // Monday the 26th.
    EXPECT_EQ(s->ChosenDate, QDate(2024, 2, 29));
    EXPECT_EQ(s->weekStart(), QDate(2024, 2, 26));
    EXPECT_EQ(s->LabelBtn3->Caption(), QStringLiteral("2024年2月"));
    // Stepping back starts from the cut day, not from the original 31st, and so ends on 29
    // January.
    s->StepMonth(-1);
    EXPECT_EQ(s->ChosenDate, QDate(2024, 1, 29));
    // "今週" returns to today's week.
    s->TodayClick();
    EXPECT_EQ(s->ChosenDate, QDate(2024, 5, 20));
    EXPECT_EQ(s->weekStart(), QDate(2024, 5, 20));
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/05/20～2024/05/26"));
    EXPECT_FALSE(BusyFlag);
}

TEST_F(StWeekViewTest, EventsSpanningDaysAreOneBandClippedAtTheWeeksEdges)
{
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("DELETE FROM Calendar WHERE Date='2024-05-20'"));
        const QString event
            = QStringLiteral("INSERT INTO Calendar (Date, Memo1, SDate1, EDate1) VALUES (?, '改装工事', ?, ?)");
        // 16-22 May: begins before the shown week.
        for (int d = 16; d <= 22; ++d)
            run(db, event, {QDate(2024, 5, d), QDate(2024, 5, 16), QDate(2024, 5, 22)});
        // Reversed dates: drawn in its own day.
        run(db, QStringLiteral("INSERT INTO Calendar (Date, Memo1, SDate1, EDate1) VALUES (?, '逆', ?, ?)"),
            {QDate(2024, 5, 25), QDate(2024, 5, 26), QDate(2024, 5, 24)});
    });
    TfmStWeek *s = openWeek();
    ASSERT_NE(s, nullptr);
    // The window gets a fixed size and pending events are run first, so that the picture and the
    // cell rectangles read after it belong to the same layout.
    fmAMain->resize(1280, 800);
    QApplication::processEvents();
    TStrGridEx *g = s->StrGridEx1;
    const QImage shot = g->viewport()->grab().toImage();
    // The band is the light border colour over columns 2-4 with no cell line
    // between them; the 23rd's cell keeps its own lines.
    const QColor light = toQColor(BlendColor(150, clWhite, g->FixBorderColor()));
    const QRect c2 = g->CellRect(2, 3);
    const QRect c3 = g->CellRect(3, 3);
    const QRect c5 = g->CellRect(5, 3);
    // Close to the bottom edge of the event row, away from the text at its top, whose pixels would
    // disturb the colour samples.
    const int y = c2.bottom() - 3;
    // These two pixels lie just outside column 3, where cell lines would be drawn; finding the
    // band's colour there shows that it runs through. QRect::right() is the last pixel inside the
    // cell, hence the + 1.
    EXPECT_EQ(shot.pixelColor(c3.left() - 1, y), light);
    EXPECT_EQ(shot.pixelColor(c3.right() + 1, y), light);
    EXPECT_NE(shot.pixelColor(c5.left() - 1, y), light);
    // Its text starts in the first column of the week.
    int ink = -1;
    // Goes through the pixels column by column from the left and stops at the first dark one, so
    // ink is the left edge of the text. If there is none, ink stays -1 and fails the first check
    // below.
    for (int x = c2.left(); x < c3.right() && ink < 0; ++x)
        for (int yy = c2.top() + 2; yy < c2.top() + 20 && ink < 0; ++yy)
            if (shot.pixelColor(x, yy).lightness() < 80)
                ink = x;
    EXPECT_GE(ink, c2.left());
    EXPECT_LT(ink, c2.left() + 20);
}

// E007 has the same name as E001, so a choice made by name could land on the wrong entry; only the
// code tells the two apart.
TEST_F(StWeekViewTest, TheSearchSelectsTheFoundEmployeeByCode)
{
    buildShop([](DbDatabase &db) {
        run(db,
            QStringLiteral(
                "INSERT INTO Employee1 (Code, Name, SecName, RetiCls) VALUES ('E007', '青木 一郎', '本店', '在職')"));
    });
    TfmStWeek *s = openWeek();
    ASSERT_NE(s, nullptr);
    s->ComboBox1->setCurrentIndex(0);
    // Plays the user in the modal dialog: enters the code, runs the search and accepts. The search
    // has to run before Accepted is returned, as that ends the dialog. A dialog of another type is
    // rejected.
    m_modal = [](QDialog *d) {
        auto *search = qobject_cast<TfmSearch *>(d);
        if (!search)
            return int(QDialog::Rejected);
        search->LabeledEdit1->setText(QStringLiteral("E007"));
        search->Button1Click();
        return int(QDialog::Accepted);
    };
    s->SearchBtn3Click();
    const TMyObj *chosen = comboObject(s->ComboBox1, s->ComboBox1->currentIndex());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Code, QStringLiteral("E007"));
    // Cancel leaves the choice.
    m_modal = nullptr;
    s->SearchBtn3Click();
    EXPECT_EQ(comboObject(s->ComboBox1, s->ComboBox1->currentIndex())->Code, QStringLiteral("E007"));
}

} // namespace

// A retired employee stays listed as long as a plan of his falls on or before his leaving day. In
// the month grid day d stands in column d + 2, so the 20th is column 22, and column 2 holds his 8
// hours for the month.
TEST_F(StWeekViewTest, ARetiredEmployeesPlanUpToTheLeavingDayKeepsHimInTheMonthAndWeekViews)
{
    // E004 left on the day of his saved plan, 5/20.
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE Employee1 SET LeavingDay=? WHERE Code='E004'"), {QDate(2024, 5, 20)});
    });
    TfmStMonth *month = openMonth();
    ASSERT_NE(month, nullptr);
    const int m = rowOf(month->StrGridEx1, TfmStMonth::HidCode, QStringLiteral("E004"));
    ASSERT_GE(m, 6);
    EXPECT_EQ(month->StrGridEx1->Cells(2, m), QStringLiteral("8"));
    EXPECT_EQ(month->cell(22, m)->Shift, QStringLiteral("早番"));
    // The three active employees and E004.
    EXPECT_EQ(fmAMain->panelText(2), QStringLiteral("4"));

    // Changes to the week view without building the shop again, so both views work on the same
    // data.
    action("eStWeek")->trigger();
    auto *week = dynamic_cast<TfmStWeek *>(fmStWeek);
    ASSERT_NE(week, nullptr);
    EXPECT_GE(rowOf(week->StrGridEx1, TfmStWeek::HidCode, QStringLiteral("E004")), 6);
    EXPECT_EQ(fmAMain->panelText(2), QStringLiteral("4"));
    // His week can be printed for him; the next week lists him no more.
    const auto listed = [week] {
        // The list is read anew on each call, which lets the checks compare it before and after
        // the change of week.
        QStringList codes;
        for (int i = 0; i < week->ComboBox1->count(); ++i)
            codes << comboObject(week->ComboBox1, i)->Code;
        return codes;
    };
    EXPECT_TRUE(listed().contains(QStringLiteral("E004")));
    // Row 5 starts four weeks after row 1: 29 April plus 28 days is 27 May, a week wholly after
    // the leaving day.
    const QRect next = week->CalendarGrid->CellRect(0, 5);
    QTest::mouseClick(week->CalendarGrid->viewport(), Qt::LeftButton, {}, next.center());
    ASSERT_EQ(week->weekStart(), QDate(2024, 5, 27));
    EXPECT_FALSE(listed().contains(QStringLiteral("E004")));
    EXPECT_EQ(listed().size(), 3);
}
