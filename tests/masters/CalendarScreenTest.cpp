/*
 * Drives the calendar screen and checks which date stands in which cell, the captions, the month
 * buttons and the selection. showMonth() puts the screen into a known state; the tests then read
 * the grid or click the buttons. Row 0 of the grid holds the weekday headers and rows 1 to 6 hold
 * 42 dates, so the date i days after the first cell is at column i % 7, row i / 7 + 1.
 */
#include "CalendarFixture.h"

#include "controls/LabelBtn.h"
#include "controls/StrGridEx.h"

#include <QLabel>
#include <QTest>

namespace {

class CalendarScreenTest : public CalendarFixture
{
protected:
    void showMonth(int startWeek, const QDate &date)
    {
        // The setting and the date go in before the month is built, since the first cell depends
        // on both; selection and loading then work on the finished grid.
        IniSettings->writeInteger(QStringLiteral("Display"), QStringLiteral("StartWeek"), startWeek);
        cal().ShownDate = date;
        cal().BuildCalendarMonth();
        cal().SelectShownDate();
        cal().LoadCalendarMonth();
    }
};

TEST_F(CalendarScreenTest, WeekStartDatesAndSelectedCell)
{
    const struct
    {
        // 0 stands for Monday, 2 for Wednesday and 6 for Sunday.
        int startWeek;
        QDate shown;
        const char *firstHeader;
        const char *lastHeader;
        QDate firstCell;
        // Day of the month counted back past the 1st: for May, 30 April is 0 and 29 April is -1.
        int firstCellDay;
        // 20 May is 21 days after 29 April: column 21 % 7 = 0, row 21 / 7 + 1 = 4.
        int selCol, selRow;
    } cases[] = {
        // May 2024 begins on a Wednesday.
        {0, QDate(2024, 5, 20), "MON", "SUN", QDate(2024, 4, 29), -1, 0, 4},
        {6, QDate(2024, 5, 20), "SUN", "SAT", QDate(2024, 4, 28), -2, 1, 4},
        {2, QDate(2024, 5, 20), "WED", "TUE", QDate(2024, 5, 1), 1, 5, 3},
        // Months that begin on the week's first day: the six rows run on to
        // the 11th after a 31-day month and the 14th after a 28-day February.
        {0, QDate(2024, 7, 15), "MON", "SUN", QDate(2024, 7, 1), 1, 0, 3},
        {6, QDate(2026, 2, 10), "SUN", "SAT", QDate(2026, 2, 1), 1, 2, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.startWeek << " " << c.shown.toString(Qt::ISODate).toStdString());
        showMonth(c.startWeek, c.shown);
        TStrGridEx *grid = cal().CalendarGrid;
        EXPECT_EQ(grid->Cells(0, 0), QString::fromLatin1(c.firstHeader));
        EXPECT_EQ(grid->Cells(6, 0), QString::fromLatin1(c.lastHeader));
        EXPECT_EQ(cal().FirstCellDay, c.firstCellDay);
        EXPECT_EQ(grid->Cells(0, 1), c.firstCell.toString(QStringLiteral("yyyy/MM/dd")));
        // 42 consecutive dates, each column on its header's weekday.
        for (int i = 0; i < 42; ++i) {
            const QDate expected = c.firstCell.addDays(i);
            EXPECT_EQ(grid->Cells(i % 7, i / 7 + 1), expected.toString(QStringLiteral("yyyy/MM/dd")));
            // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves the
            // other days alone.
            EXPECT_EQ(cal().weekdayOfColumn(i % 7), expected.dayOfWeek() % 7);
        }
        EXPECT_EQ(grid->Col(), c.selCol);
        EXPECT_EQ(grid->Row(), c.selRow);
        EXPECT_EQ(cal().cellDate(grid->Col(), grid->Row()), c.shown);
    }
    showMonth(0, QDate(2024, 7, 15));
    // The last cell is 41 days after the first: 1 July + 41 days is 11 August.
    EXPECT_EQ(cal().CalendarGrid->Cells(6, 6), QStringLiteral("2024/08/11"));
    showMonth(6, QDate(2026, 2, 10));
    EXPECT_EQ(cal().CalendarGrid->Cells(6, 6), QStringLiteral("2026/03/14"));
}

TEST_F(CalendarScreenTest, CaptionsNameTheMonthItsEraAndToday)
{
    // 30 April and 1 May 2019 lie on either side of the change of era, so the era must come from
    // the full date, not from the year.
    const struct
    {
        QDate shown;
        const char *month;
        const char *era;
    } cases[] = {
        {QDate(2024, 5, 20), "2024.5", "(令和6年5月 皐月)"},
        {QDate(2019, 4, 30), "2019.4", "(平成31年4月 卯月)"},
        {QDate(2019, 5, 1), "2019.5", "(令和1年5月 皐月)"},
        {QDate(2023, 12, 1), "2023.12", "(令和5年12月 師走)"},
        {QDate(2024, 1, 1), "2024.1", "(令和6年1月 睦月)"},
        {QDate(2024, 10, 1), "2024.10", "(令和6年10月 神無月)"},
    };
    for (const auto &c : cases) {
        showMonth(0, c.shown);
        EXPECT_EQ(cal().CalendarLabel->text(), QString::fromUtf8(c.month));
        EXPECT_EQ(cal().CalendarLabel2->text(), QString::fromUtf8(c.era));
    }
    // October was shown last, so this label follows the clock and not the shown month.
    EXPECT_EQ(cal().TodaysLabel->text(), QStringLiteral("2024年5月20日(月曜日)"));
}

TEST_F(CalendarScreenTest, MonthStepsClampTheDayAndTodayReturns)
{
    showMonth(0, QDate(2024, 1, 31));
    // 31 January is column 2, row 5. The selection stays there even where that is not ShownDate:
    // in February 2024 this cell is the 28th while ShownDate is the 29th.
    const int col = cal().CalendarGrid->Col();
    const int row = cal().CalendarGrid->Row();
    // The steps build on one another and must keep their order. A day once cut short stays short:
    // 31 January becomes 29 February, then 28 February 2025, and the way back gives 28 February
    // 2024 and 28 January.
    const struct
    {
        TLabelBtn *button;
        QDate expected;
    } steps[] = {
        {cal().LabelBtn3, QDate(2024, 2, 29)}, // 次月 >
        {cal().LabelBtn4, QDate(2025, 2, 28)}, // >>
        {cal().LabelBtn1, QDate(2024, 2, 28)}, // <<
        {cal().LabelBtn2, QDate(2024, 1, 28)}, // < 前月
        {cal().LabelBtn2, QDate(2023, 12, 28)},
    };
    for (const auto &s : steps) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        EXPECT_EQ(cal().ShownDate, s.expected) << s.button->Caption().toStdString();
        EXPECT_EQ(cal().CalendarLabel->text(), QStringLiteral("%1.%2").arg(s.expected.year()).arg(s.expected.month()));
        // The selected cell keeps its place.
        EXPECT_EQ(cal().CalendarGrid->Col(), col);
        EXPECT_EQ(cal().CalendarGrid->Row(), row);
    }
    QTest::mouseClick(cal().LabelBtn5, Qt::LeftButton); // 本日
    EXPECT_EQ(cal().ShownDate, QDate(2024, 5, 20));
    EXPECT_EQ(cal().cellDate(cal().CalendarGrid->Col(), cal().CalendarGrid->Row()), QDate(2024, 5, 20));
}

} // namespace

TEST_F(CalendarScreenTest, RestoringTheMinimizedWindowKeepsTheChosenDay)
{
    showMonth(0, QDate(2024, 5, 20));
    cal().ShiftMonth(1);
    TStrGridEx *grid = cal().CalendarGrid;
    // Column 3, row 2 is 6 June. Selecting 20 June again on restoring would move to row 4 and fail
    // the row check.
    grid->FocusCell(3, 2, true);
    cal().showMinimized();
    // Lets the window handle being minimized before it is restored.
    QCoreApplication::processEvents();
    cal().showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(cal().CalendarLabel->text(), QStringLiteral("2024.6"));
    EXPECT_EQ(grid->Col(), 3);
    EXPECT_EQ(grid->Row(), 2);
}
