/*
 * Checks how clock punches become rounded times, breaks, worked hours and pay classes. Times are
 * decimal hours, so 9:15 is 9.25, and hours after midnight continue past 24. The first tests check
 * the rounding, snapping, deviation and wage-split steps alone. The later ones take settings from
 * shop(), a plan as a slot list and punches as text, and run them through CalcActualWorkTimes.
 * Results are long double and go through stored() or sameHours() before they are compared.
 */
#include "core/ActualTimes.h"

#include "CalcSupport.h"
#include "core/Rounding.h"
#include "core/TimeCalc.h"

#include <gtest/gtest.h>

namespace {

TEST(Rounding, Primitives)
{
    // An excess as small as 5e-14 counts as calculation noise and does not push the 2 up to 3,
    // while 2.001 does go up.
    EXPECT_EQ(stored(RoundUpDigits(0, 2 + 5e-14L)), 2.0);
    EXPECT_EQ(stored(RoundUpDigits(0, 2.001L)), 3.0);
    // Rounding up goes towards the larger number for negatives too, so -2.5 becomes -2.
    EXPECT_EQ(stored(RoundUpDigits(0, -2.5L)), -2.0);
    EXPECT_EQ(stored(RoundUpDigits(2, 1.231L)), 1.24);
    // Halves go away from zero, on the negative side as well.
    EXPECT_EQ(stored(RoundDigits(0, -2.5L)), -3.0);
    EXPECT_EQ(stored(RoundDigits(0, 2.5L)), 3.0);
    EXPECT_EQ(stored(RoundDigits(0, 2.4999L)), 2.0);
    EXPECT_EQ(stored(RoundDigits(2, 1.005L)), 1.01);
    // Rounding down cuts towards zero: -2.57 becomes -2.5 and not -2.6.
    EXPECT_EQ(stored(RoundDownDigits(1, -2.57L)), -2.5);
    EXPECT_EQ(stored(RoundDownDigits(0, 1234.99L)), 1234.0);
    // 1.125 lies midway between 1 and 1.25 and goes up; zero and negative hours give 0.
    EXPECT_EQ(stored(RoundToQuarterHour(1.125L)), 1.25);
    EXPECT_EQ(stored(RoundToQuarterHour(1.12L)), 1.0);
    EXPECT_EQ(stored(RoundToQuarterHour(0)), 0.0);
    EXPECT_EQ(stored(RoundToQuarterHour(-1)), 0.0);
}

TEST(ActualTimes, RoundWorkTimeExamples)
{
    struct Case
    {
        // Type 0 rounds down, 1 up and 2 to the nearest step; the unit is in minutes.
        int type, unit;
        long double hours;
        double expected;
    };
    // Unit 1 works in hundredths of an hour rather than minutes: 9.1166 becomes 9.11 or 9.12. A
    // unit of 20 or a type of 3 drops the fraction, so 9.9 gives 9. Hours of zero or less give 0,
    // and rounding up may reach 24.
    const Case cases[] = {
        {1, 15, 9.01L, 9.25},
        {0, 15, 9.24L, 9.0},
        {2, 30, 9.25L, 9.5},
        {0, 1, 9.1166L, 9.11},
        {1, 1, 9.1166L, 9.12},
        {2, 1, 9.125L, 9.13},
        {1, 20, 9.9L, 9.0},
        {3, 15, 9.9L, 9.0},
        {1, 15, 0, 0.0},
        {1, 15, -1.5L, 0.0},
        {1, 15, 9.9L, 10.0},
        {1, 30, 23.75L, 24.0},
        {1, 60, 8.1L, 9.0},
        {0, 60, 17.9L, 17.0},
        {2, 60, 17.5L, 18.0},
        {2, 60, 17.49L, 17.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(stored(RoundWorkTime(c.type, c.unit, c.hours)), c.expected)
            << c.type << "/" << c.unit << "/" << double(c.hours);
}

// Every typed minute of an hour, rounded by every unit and direction, lands
// on the minute that whole-minute arithmetic gives: a punch on a unit boundary
// stays there, one minute past it goes down, up or to the nearest step.
TEST(ActualTimes, RoundWorkTimeAtEveryUnitBoundary)
{
    const int units[] = {5, 6, 10, 15, 30, 60};
    for (int unit : units) {
        for (int type = 0; type <= 2; ++type) {
            // Hour 31 covers punches after midnight, which count on past 24.
            for (int hour : {0, 9, 23, 31}) {
                for (int minute = 0; minute < 60; ++minute) {
                    const QString text = QStringLiteral("%1:%2").arg(hour).arg(minute, 2, 10, QLatin1Char('0'));
                    // The punch goes through the text parser, so fractions that have no exact
                    // binary form, such as 9:05, enter the rounding as they do for a typed time.
                    const long double punch = TimeTextToHours(text);
                    // For minute 23 and unit 15 this gives 15 down, (23+14)/15*15 = 30 up and
                    // (46+15)/30*15 = 30 to the nearest. The result can be 60, which the
                    // comparison below turns into the next full hour.
                    int expected;
                    if (type == 0)
                        expected = minute / unit * unit;
                    else if (type == 1)
                        expected = (minute + unit - 1) / unit * unit;
                    else
                        expected = (2 * minute + unit) / (2 * unit) * unit;
                    const long double rounded = RoundWorkTime(type, unit, punch);
                    if (hour == 0 && minute == 0) {
                        EXPECT_EQ(stored(rounded), 0.0);
                        continue;
                    }
                    // The tolerance only absorbs floating-point error; a whole minute is about
                    // 0.0167 hours.
                    EXPECT_NEAR(stored(rounded), hour + expected / 60.0, 1e-12)
                        << text.toStdString() << " unit " << unit << " type " << type;
                }
            }
        }
    }
}

TEST(ActualTimes, SnapToPlanned)
{
    struct Case
    {
        // The window is in minutes. Mode 0 moves an early punch forward to the planned time, mode
        // 1 moves a late one back to it.
        int window, mode;
        long double planned, punch;
        double expected;
    };
    // With a window of 30, 8.75 snaps to 9 but 8.5, exactly 30 minutes early, stays. A punch on
    // the other side of the plan stays too, as 9.1 does in mode 0. Without a planned time the
    // punch is returned as it is, a missing punch stays 0, and mode 2 gives 0.
    const Case cases[] = {
        {30, 0, 9.0L, 8.75L, 9.0},
        {30, 0, 9.0L, 8.5L, 8.5},
        {30, 0, 9.0L, 9.1L, 9.1},
        {1, 0, 9.0L, 8.99L, 8.99},
        {30, 1, 18.0L, 18.25L, 18.0},
        {30, 1, 18.0L, 18.5L, 18.5},
        {30, 1, 18.0L, 17.9L, 17.9},
        {30, 0, 0, 8.75L, 8.75},
        {30, 0, 9.0L, 0, 0},
        {30, 2, 9.0L, 8.75L, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stored(SnapToPlanned(c.window, c.mode, c.planned, c.punch)), c.expected)
            << c.window << "/" << c.mode << "/" << double(c.punch);
}

TEST(ActualTimes, DeviationsFromThePlan)
{
    long double late, early, arrival, overtime;
    EXPECT_TRUE(CalcLateAndEarlyLeave(9, 18, 9.5L, 17.5L, late, early));
    EXPECT_EQ(stored(late), 0.5);
    EXPECT_EQ(stored(early), 0.5);
    CalcEarlyArrivalAndOvertime(9, 18, 8.5L, 19, arrival, overtime);
    EXPECT_EQ(stored(arrival), 0.5);
    EXPECT_EQ(stored(overtime), 1.0);
    // A plan of no length returns false. late still held 0.5 from the first call, so the 0 below
    // shows that the results are cleared in that case too.
    EXPECT_FALSE(CalcLateAndEarlyLeave(9, 9, 10, 12, late, early));
    EXPECT_EQ(stored(late), 0.0);
    EXPECT_FALSE(CalcLateAndEarlyLeave(9, 18, 10, 10, late, early));
    // Equal start and end punches are no worked span, so the earlier 0.5 and 1.0 have to give way
    // to zeros.
    CalcEarlyArrivalAndOvertime(9, 18, 10, 10, arrival, overtime);
    EXPECT_EQ(stored(arrival), 0.0);
    EXPECT_EQ(stored(overtime), 0.0);
}

TEST(ActualTimes, FixedWageSplit)
{
    struct Case
    {
        long double day, night;
        double c1, c2, c3, c4;
    };
    // Day hours come in as class 1 and night hours as class 3, and the first 8 hours are normal
    // time, filled from the day first. With 7 + 3, one night hour completes the 8 and stays in
    // class 3, and the other two go to class 4. With 10 + 1, two day hours go to class 2 and the
    // night hour to class 4.
    const Case cases[] = {
        {7, 3, 7, 0, 1, 2},
        {10, 1, 8, 2, 0, 1},
        {5, 2, 5, 0, 2, 0},
        {8, 0, 8, 0, 0, 0},
        {9, 2, 8, 1, 0, 2},
    };
    for (const Case &c : cases) {
        TClassHours in;
        in.Class1 = c.day;
        in.Class3 = c.night;
        const TClassHours out = FixedWageSplit(in);
        EXPECT_EQ(stored(out.Class1), c.c1);
        EXPECT_EQ(stored(out.Class2), c.c2);
        EXPECT_EQ(stored(out.Class3), c.c3);
        EXPECT_EQ(stored(out.Class4), c.c4);
    }
}

// The shop of the worked examples: day start 8, punches rounded by 15
// minutes, clock-in up and clock-out down, a time grid of day work up to
// 22:00 and night work after it.
TBasicInf shop()
{
    TBasicInf b;
    b.Starttime = 8;
    b.InTime = 15;
    b.KRound1 = 1;
    b.OutTime = 15;
    b.KRound2 = 0;
    // Breaks are rounded up to 15 minutes, so 12:00 to 12:50 counts as a full hour.
    b.Kyukei = 15;
    b.KRound3 = 1;
    b.worksch = dayNightGrid();
    return b;
}

// Plan 9:00-18:00 with 12:00-13:00 empty.
QString lunchGapPlan(int gapCode = 0)
{
    // Slot ranges include their last slot, so the slot of the end time less 1 is the last one
    // before it.
    TSlotCodes plan = slotCodes(slotAt8(9), slotAt8(18) - 1, 1);
    // Has to follow the line above, because it overwrites part of the filled span. A code of 0
    // leaves the slots empty; the tests pass 80 for a planned break.
    setSlots(plan, slotAt8(12), slotAt8(13) - 1, gapCode);
    return slotCodesToSlotList(plan);
}

// An empty text means that the punch is missing; the two break punches are missing unless given.
TPunches punches(const char *in, const char *out, const char *b1Out = "", const char *b1Back = "")
{
    TPunches p;
    p.InPunch = QString::fromLatin1(in);
    p.OutPunch = QString::fromLatin1(out);
    p.Break1Out = QString::fromLatin1(b1Out);
    p.Break1Back = QString::fromLatin1(b1Back);
    return p;
}

// The cases fill this by position: start, end, break, work, then the four classes.
struct Expected
{
    double start, end, breakTotal, workTotal, c1, c2, c3, c4;
};

// Checks all eight values even when one differs, so a failing case shows its whole result; what
// names the case.
void expectTimes(const TActualTimes &r, const Expected &e, const char *what)
{
    EXPECT_TRUE(sameHours(r.Start, e.start)) << what << " start " << stored(r.Start);
    EXPECT_TRUE(sameHours(r.End, e.end)) << what << " end " << stored(r.End);
    EXPECT_TRUE(sameHours(r.BreakTotal, e.breakTotal)) << what << " break " << stored(r.BreakTotal);
    EXPECT_TRUE(sameHours(r.WorkTotal, e.workTotal)) << what << " work " << stored(r.WorkTotal);
    EXPECT_TRUE(sameHours(r.Class1, e.c1)) << what << " class 1 " << stored(r.Class1);
    EXPECT_TRUE(sameHours(r.Class2, e.c2)) << what << " class 2 " << stored(r.Class2);
    EXPECT_TRUE(sameHours(r.Class3, e.c3)) << what << " class 3 " << stored(r.Class3);
    EXPECT_TRUE(sameHours(r.Class4, e.c4)) << what << " class 4 " << stored(r.Class4);
}

TEST(ActualTimes, PlainDays)
{
    struct Case
    {
        const char *what;
        TBasicInf settings;
        QString plan;
        double plannedStart, plannedEnd;
        TPunches punches;
        Expected expected;
    };
    TBasicInf fixwage = shop();
    fixwage.Fixwage = true;
    TBasicInf noGrid = shop();
    noGrid.worksch.clear();
    TBasicInf hourUnits = shop();
    // Clock-in goes up and clock-out down to full hours: 8:10 to 17:50 becomes 9 to 17, less the
    // gap of 1, which leaves 7.
    hourUnits.InTime = 60;
    hourUnits.OutTime = 60;
    TBasicInf snapping = shop();
    snapping.Hayade = 30;
    // A unit of 1 would leave 8:45 at 8.75, so the expected start of 9 can only come from
    // snapping.
    snapping.InTime = 1;
    TBasicInf breaksNoWork = shop();
    // Without this flag a planned break of code 80 counts as work and the day has 9 hours; with it
    // the break comes off and leaves 8.
    breaksNoWork.BTimeFlg = true;
    const QString lateShift = slotCodesToSlotList(slotCodes(slotAt8(13), slotAt8(24) - 1, 1));
    const QString withBreak = lunchGapPlan(80);

    // For "into the night", *0:10 is on the next day, hour 24.17, and is rounded down to 24; the
    // grid splits 13 to 24 into 9 day and 2 night hours. In "fixed wage 7 + 3" the clock-out of
    // 1:00 lies before the day start of 8 and so counts as hour 25. Without a time grid the work
    // total stays but the classes are zero.
    const Case cases[] = {
        {"lunch gap", shop(), lunchGapPlan(), 9, 18, punches("8:55", "18:10"), {9, 18, 1, 8, 8, 0, 0, 0}},
        {"worked through the gap", shop(), lunchGapPlan(), 9, 18, punches("9:00", "18:00"), {9, 18, 1, 8, 8, 0, 0, 0}},
        {"late and early", shop(), lunchGapPlan(), 9, 18, punches("9:20", "17:40"), {9.5, 17.5, 1, 7, 7, 0, 0, 0}},
        {"into the night", shop(), lateShift, 13, 24, punches("13:00", "*0:10"), {13, 24, 0, 11, 9, 0, 2, 0}},
        {"fixed wage 9 + 2", fixwage, lateShift, 13, 24, punches("13:00", "*0:00"), {13, 24, 0, 11, 8, 1, 0, 2}},
        {"fixed wage 7 + 3", fixwage, QString(), 0, 0, punches("15:00", "1:00"), {15, 25, 0, 10, 7, 0, 1, 2}},
        {"no time grid", noGrid, lunchGapPlan(), 9, 18, punches("9:00", "18:00"), {9, 18, 1, 8, 0, 0, 0, 0}},
        {"hour units", hourUnits, lunchGapPlan(), 9, 18, punches("8:10", "17:50"), {9, 17, 1, 7, 7, 0, 0, 0}},
        {"snapped to the plan", snapping, lunchGapPlan(), 9, 18, punches("8:45", "18:00"), {9, 18, 1, 8, 8, 0, 0, 0}},
        {"planned break is work", shop(), withBreak, 9, 18, punches("9:00", "18:00"), {9, 18, 0, 9, 9, 0, 0, 0}},
        // Planned breaks that are no work leave the classes as they leave
        // the work total.
        {"planned break no work", breaksNoWork, withBreak, 9, 18, punches("9:00", "18:00"), {9, 18, 1, 8, 8, 0, 0, 0}},
        // A worked day without a planned row keeps its hours.
        {"no planned row", shop(), QString(), 0, 0, punches("9:00", "17:00"), {9, 17, 0, 8, 8, 0, 0, 0}},
        {"short planned row", shop(), QStringLiteral("1,1,1,"), 0, 0, punches("9:00", "17:00"),
            {9, 17, 0, 8, 8, 0, 0, 0}},
        // A 121st item of the plan is not a slot.
        {"trailing item", shop(), QStringLiteral("0,").repeated(120) + QStringLiteral("80,"), 0, 0,
            punches("9:00", "17:00"), {9, 17, 0, 8, 8, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        TActualTimes r;
        ASSERT_TRUE(CalcActualWorkTimes(c.settings, c.plan, c.plannedStart, c.plannedEnd, c.punches, r)) << c.what;
        expectTimes(r, c.expected, c.what);
        // Breaks taken from the plan appear in BreakTotal only; the fields for punched and
        // automatic breaks stay empty.
        EXPECT_EQ(stored(r.Break1 + r.Break2 + r.Break3 + r.AutoBreak), 0.0) << c.what;
    }
}

TEST(ActualTimes, DeviationsOfAPunchedDay)
{
    TActualTimes r;
    ASSERT_TRUE(CalcActualWorkTimes(shop(), lunchGapPlan(), 9, 18, punches("9:20", "17:40"), r));
    // Measured from the rounded punch: 9:20 becomes 9:30, so the day is half an hour late and not
    // 20 minutes.
    EXPECT_EQ(stored(r.Late), 0.5);
    EXPECT_EQ(stored(r.EarlyLeave), 0.5);
    EXPECT_EQ(stored(r.EarlyArrival), 0.0);
    // r is used again, so the Late of 0 below shows that the 0.5 of the first day is not carried
    // over.
    ASSERT_TRUE(CalcActualWorkTimes(shop(), lunchGapPlan(), 9, 18, punches("8:30", "19:05"), r));
    EXPECT_EQ(stored(r.EarlyArrival), 0.5);
    EXPECT_EQ(stored(r.Overtime), 1.0);
    EXPECT_EQ(stored(r.Late), 0.0);
}

TEST(ActualTimes, FourPunchDays)
{
    TBasicInf four = shop();
    four.yondakoku = true;
    TBasicInf fourNoGrid = four;
    fourNoGrid.worksch.clear();
    TBasicInf auto4 = four;
    auto4.Fixwage = true;
    auto4.AutoBTime = true;
    struct Case
    {
        const char *what;
        TBasicInf settings;
        TPunches punches;
        double break1;
        double autoBreak;
        Expected expected;
    };
    // The automatic break makes up what is missing: 0.75 hours for the spans of 6.5 and 8 hours, 1
    // hour for those of 11. With 0.5 punched in an 8-hour span it adds 0.25, leaving 7.25 hours of
    // work. "fixed wage at night" has 11 hours less 1 of breaks, split into 8 normal and 2 night
    // hours.
    const Case cases[] = {
        {"break rounded up", four, punches("9:00", "18:00", "12:00", "12:50"), 1, 0, {9, 18, 1, 8, 8, 0, 0, 0}},
        {"break out without back", four, punches("9:00", "18:00", "12:00", ""), 0, 0, {9, 18, 0, 9, 9, 0, 0, 0}},
        // Without a time grid the classes are empty, but the day was worked.
        {"no time grid", fourNoGrid, punches("9:00", "18:00", "12:00", "13:00"), 1, 0, {9, 18, 1, 8, 0, 0, 0, 0}},
        {"automatic break", auto4, punches("9:00", "15:30"), 0, 0.75, {9, 15.5, 0.75, 5.75, 5.75, 0, 0, 0}},
        // The automatic break only adds what the punched breaks lack.
        {"short punched break", auto4, punches("9:00", "17:00", "12:00", "12:30"), 0.5, 0.25,
            {9, 17, 0.75, 7.25, 7.25, 0, 0, 0}},
        {"enough punched break", auto4, punches("9:00", "17:00", "12:00", "13:00"), 1, 0, {9, 17, 1, 7, 7, 0, 0, 0}},
        {"fixed wage at night", auto4, punches("13:00", "*0:00", "17:00", "17:30"), 0.5, 0.5,
            {13, 24, 1, 10, 8, 0, 0, 2}},
        {"fixed wage overtime", auto4, punches("9:00", "20:00", "12:00", "12:30"), 0.5, 0.5,
            {9, 20, 1, 10, 8, 2, 0, 0}},
    };
    for (const Case &c : cases) {
        TActualTimes r;
        // The plan has a lunch gap, but with four punches it is not counted as a break: the case
        // without a return punch has no break and 9 hours of work.
        ASSERT_TRUE(CalcActualWorkTimes(c.settings, lunchGapPlan(), 9, 18, c.punches, r)) << c.what;
        expectTimes(r, c.expected, c.what);
        EXPECT_TRUE(sameHours(r.Break1, c.break1)) << c.what << " break 1 " << stored(r.Break1);
        EXPECT_TRUE(sameHours(r.AutoBreak, c.autoBreak)) << c.what << " auto " << stored(r.AutoBreak);
    }
}

TEST(ActualTimes, BreaksOutsideTheSpanAreReadAsTheyFall)
{
    TBasicInf four = shop();
    four.yondakoku = true;
    TPunches p = punches("9:00", "13:00", "14:00", "15:00");
    TActualTimes r;
    ASSERT_TRUE(CalcActualWorkTimes(four, QString(), 0, 0, p, r));
    // Sorted 9, 13, 14, 15: the segments are 9-13 and 14-15.
    EXPECT_EQ(stored(r.Class1), 5.0);
    // The break keeps its own length of one hour even though it starts after the clock-out.
    EXPECT_EQ(stored(r.Break1), 1.0);
}

TEST(ActualTimes, MissingPunchesCountNoTime)
{
    TBasicInf four = shop();
    four.yondakoku = true;
    struct Case
    {
        const char *what;
        TBasicInf settings;
        TPunches punches;
        double start, end;
    };
    // A missing punch reads as 0, and the calculation still returns true. For "out before in",
    // 9:00 is not before the day start of 8, so it stays on the same day and the reversed span
    // counts nothing.
    const Case cases[] = {
        {"no clock-in", shop(), punches("", "18:00"), 0, 18},
        {"no clock-out", shop(), punches("9:00", ""), 9, 0},
        {"no punches", shop(), punches("", ""), 0, 0},
        {"out before in", shop(), punches("18:00", "9:00"), 18, 9},
        {"four-punch, no clock-in", four, punches("", "18:00", "12:00", "13:00"), 0, 18},
    };
    for (const Case &c : cases) {
        TActualTimes r;
        ASSERT_TRUE(CalcActualWorkTimes(c.settings, lunchGapPlan(), 9, 18, c.punches, r)) << c.what;
        EXPECT_EQ(stored(r.Start), c.start) << c.what;
        EXPECT_EQ(stored(r.End), c.end) << c.what;
        // Adds up the remaining result fields, so a single comparison shows that a day without a
        // usable span leaves them empty.
        const long double everythingElse = r.Break1 + r.Break2 + r.Break3 + r.BreakTotal + r.WorkTotal + r.Late
            + r.EarlyLeave + r.EarlyArrival + r.Overtime + r.Class1 + r.Class2 + r.Class3 + r.Class4 + r.AutoBreak;
        EXPECT_EQ(stored(everythingElse), 0.0) << c.what;
    }
}

TEST(ActualTimes, HolidayAndLeaveDoNotChangeTheTimes)
{
    TActualTimes plain;
    TActualTimes withDayKind;
    ASSERT_TRUE(CalcActualWorkTimes(shop(), lunchGapPlan(), 9, 18, punches("8:55", "18:10"), plain));
    // This overload also takes a flag and a day-kind text; the other arguments match the call
    // above, so both results have to agree.
    ASSERT_TRUE(CalcActualWorkTimes(
        shop(), true, lunchGapPlan(), 9, 18, punches("8:55", "18:10"), QStringLiteral("有休"), withDayKind));
    EXPECT_EQ(stored(plain.WorkTotal), stored(withDayKind.WorkTotal));
    EXPECT_EQ(stored(plain.Class1), stored(withDayKind.Class1));
}

TEST(ActualTimes, LateDayStart)
{
    // A day from 20:00: the punch of 1:30 two calendar days on is hour 49.5.
    TBasicInf b = shop();
    b.Starttime = 20;
    b.worksch.clear();
    TActualTimes r;
    // The text has no colon: 2530 is 25.5 hours and the star adds 24, giving 49.5. Less the start
    // at 20, that is 29.5 hours of work.
    ASSERT_TRUE(CalcActualWorkTimes(b, QString(), 0, 0, punches("20:00", "*2530"), r));
    EXPECT_EQ(stored(r.End), 49.5);
    EXPECT_EQ(stored(r.WorkTotal), 29.5);
    // Whole days are dropped for display: 49.5 less 48 is 1.5, shown as 1:30.
    EXPECT_EQ(HoursToTimeText(true, r.End), QStringLiteral("1:30"));
}

} // namespace
