/*
 * Checks how a closing day cuts the calendar into monthly periods and business years. The first
 * tests pass the closing index and mode directly. The later ones put them in a settings record,
 * which OpenBasicInf opens as shared state for as long as it lives, so its scope decides which
 * rule the Get functions see. Reference periods and the month arithmetic are checked without any
 * settings.
 */
#include "core/ClosingPeriods.h"

#include "CalcSupport.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

// Only the three closing fields are set. The month matters for the business year alone, so the
// other tests leave it at 1.
TBasicInf closing(int simeDate, int simeMode, int simeMonth = 1)
{
    TBasicInf b;
    b.SimeDate = simeDate;
    b.SimeMode = simeMode;
    b.SimeMonth = simeMonth;
    return b;
}

TEST(ClosingPeriods, PeriodNamedByAMonth)
{
    struct Case
    {
        int index, mode;
        QDate date, start, end;
    };
    // Only the month of the date counts: 1 May and 31 May give the same period. Indexes 0 to 4
    // close on the 5th, 10th, 15th, 20th and 25th, while -1, 5 and 9 close at the month end. Mode
    // 0 takes the period that starts in the named month and mode 1 the one that ends in it. For
    // index 3 and May that is 21 May to 20 June, or 21 April to 20 May.
    const Case cases[] = {
        {0, 0, d(2024, 5, 17), d(2024, 5, 6), d(2024, 6, 5)},
        {1, 0, d(2024, 5, 1), d(2024, 5, 11), d(2024, 6, 10)},
        {2, 1, d(2024, 5, 31), d(2024, 4, 16), d(2024, 5, 15)},
        {3, 0, d(2024, 5, 1), d(2024, 5, 21), d(2024, 6, 20)},
        {3, 0, d(2024, 5, 31), d(2024, 5, 21), d(2024, 6, 20)},
        {3, 1, d(2024, 5, 9), d(2024, 4, 21), d(2024, 5, 20)},
        {4, 0, d(2024, 12, 3), d(2024, 12, 26), d(2025, 1, 25)},
        {4, 1, d(2025, 1, 3), d(2024, 12, 26), d(2025, 1, 25)},
        {5, 0, d(2024, 2, 10), d(2024, 2, 1), d(2024, 2, 29)},
        {5, 1, d(2024, 2, 10), d(2024, 2, 1), d(2024, 2, 29)},
        {9, 1, d(2023, 2, 10), d(2023, 2, 1), d(2023, 2, 28)},
        {-1, 0, d(2024, 12, 31), d(2024, 12, 1), d(2024, 12, 31)},
    };
    for (const Case &c : cases) {
        TPeriod p;
        ASSERT_TRUE(CalcClosingPeriod(c.index, c.mode, p, c.date));
        EXPECT_EQ(p.Start, c.start) << c.index << "/" << c.mode << " " << c.date.toString().toStdString();
        EXPECT_EQ(p.End, c.end) << c.index << "/" << c.mode << " " << c.date.toString().toStdString();
    }
    TPeriod p;
    EXPECT_FALSE(CalcClosingPeriod(3, 0, p, QDate()));
}

TEST(ClosingPeriods, PeriodContainingADate)
{
    struct Case
    {
        int index, mode;
        QDate date, start, end, label;
    };
    // Here the day decides. With index 3, 20 May is the last day of one period and 21 May the
    // first of the next. The mode does not move the dates, it only picks the label: the start in
    // mode 0, the end in mode 1.
    const Case cases[] = {
        {3, 0, d(2024, 5, 20), d(2024, 4, 21), d(2024, 5, 20), d(2024, 4, 21)},
        {3, 0, d(2024, 5, 21), d(2024, 5, 21), d(2024, 6, 20), d(2024, 5, 21)},
        {3, 1, d(2024, 5, 20), d(2024, 4, 21), d(2024, 5, 20), d(2024, 5, 20)},
        {3, 1, d(2024, 5, 21), d(2024, 5, 21), d(2024, 6, 20), d(2024, 6, 20)},
        {0, 0, d(2024, 1, 3), d(2023, 12, 6), d(2024, 1, 5), d(2023, 12, 6)},
        {4, 1, d(2024, 12, 26), d(2024, 12, 26), d(2025, 1, 25), d(2025, 1, 25)},
        {5, 1, d(2024, 2, 29), d(2024, 2, 1), d(2024, 2, 29), d(2024, 2, 29)},
        {5, 0, d(2024, 2, 29), d(2024, 2, 1), d(2024, 2, 29), d(2024, 2, 1)},
    };
    for (const Case &c : cases) {
        TPeriod p;
        ASSERT_TRUE(CalcPeriodContaining(c.index, c.mode, p, c.date));
        EXPECT_EQ(p.Start, c.start) << c.date.toString().toStdString();
        EXPECT_EQ(p.End, c.end) << c.date.toString().toStdString();
        EXPECT_EQ(p.Label, c.label) << c.date.toString().toStdString();
        // Every date of a period lies in it.
        EXPECT_TRUE(p.Start <= c.date && c.date <= p.End);
    }
}

TEST(ClosingPeriods, RuleOfTheOpenTable)
{
    TPeriod p;
    {
        // The record is open for this block only, so the checks after it run with the source
        // closed.
        OpenBasicInf open(closing(3, 1));
        ASSERT_TRUE(GetClosingPeriod(p, d(2024, 5, 9)));
        EXPECT_EQ(p.Start, d(2024, 4, 21));
        EXPECT_EQ(p.End, d(2024, 5, 20));
        p = GetMonthPeriod(d(2024, 5, 9));
        EXPECT_EQ(p.Start, d(2024, 4, 21));
        ASSERT_TRUE(GetPeriodContaining(p, d(2024, 5, 21)));
        EXPECT_EQ(p.Start, d(2024, 5, 21));
        EXPECT_EQ(p.Label, d(2024, 6, 20));
    }
    // With the table closed: month-end closing for the date given, not today.
    Clock::setFixed(QDateTime(d(2030, 1, 15), QTime(12, 0)));
    ASSERT_TRUE(GetClosingPeriod(p, d(2024, 5, 9)));
    EXPECT_EQ(p.Start, d(2024, 5, 1));
    EXPECT_EQ(p.End, d(2024, 5, 31));
    ASSERT_TRUE(GetPeriodContaining(p, d(2024, 5, 9)));
    EXPECT_EQ(p.Start, d(2024, 5, 1));
    EXPECT_EQ(p.Label, d(2024, 5, 1));
    p = GetMonthPeriod(d(2024, 2, 9));
    EXPECT_EQ(p.End, d(2024, 2, 29));
    p = GetYearPeriod(d(2024, 5, 9));
    EXPECT_EQ(p.Start, d(2024, 1, 1));
    EXPECT_EQ(p.End, d(2024, 12, 31));
    Clock::reset();
}

TEST(ClosingPeriods, BusinessYearContainsItsDate)
{
    struct Case
    {
        int simeDate, simeMode, simeMonth;
        QDate date, start, end;
    };
    // The year starts with the period of simeMonth and is the one holding the date, so 15 February
    // 2025 with April belongs to the year begun on 1 April 2024. In the last row the January
    // period ends on 25 January and so starts on 26 December, which puts 28 December 2024 in the
    // new year.
    const Case cases[] = {
        {5, 0, 4, d(2025, 2, 15), d(2024, 4, 1), d(2025, 3, 31)},
        {5, 0, 4, d(2025, 4, 1), d(2025, 4, 1), d(2026, 3, 31)},
        {5, 0, 1, d(2025, 12, 31), d(2025, 1, 1), d(2025, 12, 31)},
        // Named by its end: the April period starts on 21 March.
        {3, 1, 4, d(2025, 3, 25), d(2025, 3, 21), d(2026, 3, 20)},
        {3, 1, 4, d(2025, 3, 20), d(2024, 3, 21), d(2025, 3, 20)},
        // Named by its start: the April period starts on 21 April.
        {3, 0, 4, d(2025, 4, 10), d(2024, 4, 21), d(2025, 4, 20)},
        {3, 0, 4, d(2025, 4, 21), d(2025, 4, 21), d(2026, 4, 20)},
        {4, 1, 1, d(2024, 12, 28), d(2024, 12, 26), d(2025, 12, 25)},
    };
    for (const Case &c : cases) {
        OpenBasicInf open(closing(c.simeDate, c.simeMode, c.simeMonth));
        const TPeriod p = GetYearPeriod(c.date);
        EXPECT_EQ(p.Start, c.start) << c.date.toString().toStdString();
        EXPECT_EQ(p.End, c.end) << c.date.toString().toStdString();
        // Unlike a monthly period, a business year is labelled by its start in mode 1 too.
        EXPECT_EQ(p.Label, p.Start);
    }
}

TEST(ClosingPeriods, ReferencePeriods)
{
    struct Case
    {
        int mode;
        QDate date, start, end;
        int weekday;
    };
    // Mode 0 runs from a month back to the day before, mode 2 covers the seven days before. In
    // mode 1, thirteen months before 31 March 2024 is 28 February 2023, the day being lowered. The
    // period starts the day after and ends on 28 March, not 31 March. An unknown mode gives
    // invalid dates and weekday 0.
    const Case cases[] = {
        {0, d(2024, 3, 31), d(2024, 2, 29), d(2024, 3, 30), 7},
        {1, d(2024, 3, 31), d(2023, 3, 1), d(2023, 3, 28), 7},
        {1, d(2024, 5, 10), d(2023, 4, 11), d(2023, 5, 10), 5},
        {2, d(2024, 5, 10), d(2024, 5, 3), d(2024, 5, 9), 5},
        {3, d(2024, 5, 10), QDate(), QDate(), 0},
    };
    for (const Case &c : cases) {
        const TReferencePeriod r = GetReferencePeriod(c.mode, c.date);
        EXPECT_EQ(r.Start, c.start) << c.mode;
        EXPECT_EQ(r.End, c.end) << c.mode;
        EXPECT_EQ(r.Weekday, c.weekday) << c.mode;
    }
}

TEST(ClosingPeriods, AddMonthsLowersTheDay)
{
    // The day is kept where the target month has it and otherwise becomes that month's last day.
    EXPECT_EQ(AddMonths(1, d(2023, 1, 31)), d(2023, 2, 28));
    EXPECT_EQ(AddMonths(-12, d(2024, 2, 29)), d(2023, 2, 28));
    EXPECT_EQ(AddMonths(12, d(2024, 4, 21)), d(2025, 4, 21));
    EXPECT_EQ(AddMonths(-1, d(2024, 1, 15)), d(2023, 12, 15));
}

} // namespace
