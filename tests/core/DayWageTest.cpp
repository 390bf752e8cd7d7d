/*
 * Checks CalcDayWage against hand-worked yen amounts and VacationCode against a short word list.
 * Each wage test takes pay rates, mostly from rates(), and settings from wageSettings(), passes
 * four hour counts and compares the fields of the filled TDayWage. The earlier tests use tables of
 * fixed cases covering pay mode, holiday treatment and rounding setting; the last compares
 * thousands of generated amounts with the routines from core/Rounding.h. The helpers' constants
 * feed the expected numbers, so changing one means reworking the tables.
 */
#include "core/DayWage.h"

#include "CalcSupport.h"
#include "core/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Hourly sets neither flag in wageSettings(): it is the case where both Fixwage and FreeBool0 are
// false.
enum Mode { Hourly, Fixed, Factors };

// Rate3 to Rate5 multiply the second to fourth hour counts in Factors mode only: hours 8, 1, 1, 1
// at 1000 yen give 1000 * (8 + 1.5 + 1.2 + 2.0) = 12700. They are filled in for the other modes
// too, so a case that wrongly used them would show a different sum.
TBasicInf wageSettings(Mode mode, bool holiPrem = false, int beamEnd = 0, bool holiWari = false)
{
    TBasicInf b;
    b.Fixwage = mode == Fixed;
    b.FreeBool0 = mode == Factors;
    b.Rate3 = 1.5;
    b.Rate4 = 1.2;
    b.Rate5 = 2.0;
    b.HoliPrem = holiPrem;
    b.BeamEnd = beamEnd;
    b.HoliWariFlg = holiWari;
    return b;
}

// With D and D2 at zero a case is paid by the hour; a non-zero D makes it daily, or D2 on a
// holiday with HoliPrem. The fixed amounts differ from one another, so a total shows which were
// used: hours 8, 1, 1, 1 give 8000 + 1100 + 1200 + 1300 = 11600 in Hourly mode.
TPayRates rates(long double h1, long double daily = 0)
{
    TPayRates r;
    r.H1 = h1;
    r.H2 = 1100;
    r.H3 = 1200;
    r.H4 = 1300;
    r.D = daily;
    r.T = 500;
    r.A = 300;
    r.G1 = 2000;
    r.G2 = 2100;
    r.G3 = 2200;
    r.G4 = 2300;
    r.D2 = 0;
    r.A2 = 700;
    return r;
}

TEST(DayWage, EveryDayKindAndPayCase)
{
    TPayRates holidayDaily = rates(1000);
    holidayDaily.D2 = 15000;
    // With both flags on, Fixwage must win: hours 8, 1, 0, 0.5 give 10000, where the factors would
    // give 1000 * (8 + 1.5 + 1.0) = 10500.
    TBasicInf bothModes = wageSettings(Fixed);
    bothModes.FreeBool0 = true;
    struct Case
    {
        const char *what;
        TBasicInf settings;
        bool holiday;
        long double c1, c2, c3, c4;
        TPayRates rates;
        // In each row one of jikyu and nikyu is zero and the other equals pay, since a day is paid
        // either by the hour or by the day.
        double jikyu, nikyu, pay, adjust;
    };
    // Weekday Fixed pay is 1000 * (8 + 1.25 + 0.5 * 1.5) = 10000. On a premium holiday the same
    // hours give 1000 * (8 * 1.35 + 1.35 + 0.5 * 1.6) = 12950: the last 0.25 is added to 1.35, not
    // multiplied by it. Factors do multiply: 12700 * 1.35 = 17145. Adjust is A2 (700) on holidays
    // with HoliPrem, otherwise A (300).
    const Case cases[] = {
        // Weekdays.
        {"weekday fixed wage", wageSettings(Fixed), false, 8, 1, 0, 0.5L, rates(1000), 10000, 0, 10000, 300},
        {"weekday fixed wage at night", wageSettings(Fixed), false, 0, 0, 2, 0, rates(1000), 2500, 0, 2500, 300},
        {"fixed wage before factors", bothModes, false, 8, 1, 0, 0.5L, rates(1000), 10000, 0, 10000, 300},
        {"weekday factors", wageSettings(Factors), false, 8, 1, 1, 1, rates(1000), 12700, 0, 12700, 300},
        {"weekday hourly", wageSettings(Hourly), false, 8, 1, 1, 1, rates(1000), 11600, 0, 11600, 300},
        {"weekday daily", wageSettings(Fixed), false, 8, 1, 0, 0, rates(1000, 9000), 0, 9000, 9000, 300},
        // Holidays paid with the employee's holiday amounts.
        {"holiday rates fixed", wageSettings(Fixed, true), true, 8, 1, 1, 1, rates(1000), 22500, 0, 22500, 700},
        {"holiday rates factors", wageSettings(Factors, true), true, 8, 1, 1, 1, rates(1000), 25400, 0, 25400, 700},
        {"holiday rates hourly", wageSettings(Hourly, true), true, 8, 1, 1, 1, rates(1000), 22600, 0, 22600, 700},
        {"holiday daily", wageSettings(Hourly, true), true, 8, 0, 0, 0, holidayDaily, 0, 15000, 15000, 700},
        // Holidays paid with the premium factor.
        {"holiday premium fixed", wageSettings(Fixed), true, 8, 1, 0, 0.5L, rates(1000), 12950, 0, 12950, 300},
        {"holiday premium factors", wageSettings(Factors), true, 8, 1, 1, 1, rates(1000), 17145, 0, 17145, 300},
        {"holiday premium hourly", wageSettings(Hourly), true, 8, 1, 1, 1, rates(1000), 15660, 0, 15660, 300},
        {"holiday daily unpremiumed", wageSettings(Fixed), true, 8, 1, 0, 0.5L, rates(1000, 9000), 0, 9000, 9000, 300},
        {"holiday daily premiumed", wageSettings(Fixed, false, 0, true), true, 3, 0, 0, 0, rates(1000, 9000), 0, 12150,
            12150, 300},
        // The premium factor 1.35 is inexact in binary: rounding up or down
        // must still give the exact yen amounts.
        {"holiday premium rounded up", wageSettings(Fixed, false, 2), true, 8, 1, 0, 0.5L, rates(1000), 12950, 0, 12950,
            300},
        {"holiday premium rounded down", wageSettings(Fixed, false, 1), true, 8, 1, 0, 0.5L, rates(1000), 12950, 0,
            12950, 300},
        {"holiday daily premiumed rounded up", wageSettings(Fixed, false, 2, true), true, 3, 0, 0, 0, rates(1000, 9000),
            0, 12150, 12150, 300},
    };
    for (const Case &c : cases) {
        TDayWage w;
        EXPECT_TRUE(CalcDayWage(c.settings, c.holiday, c.c1, c.c2, c.c3, c.c4, c.rates, w)) << c.what;
        EXPECT_EQ(w.Jikyu, c.jikyu) << c.what;
        EXPECT_EQ(w.Nikyu, c.nikyu) << c.what;
        EXPECT_EQ(w.Pay, c.pay) << c.what;
        EXPECT_EQ(w.ComExp, 500.0) << c.what;
        EXPECT_EQ(w.Adjust, c.adjust) << c.what;
        EXPECT_EQ(w.Wages, 500 + c.pay + c.adjust) << c.what;
    }
}

TEST(DayWage, YenRounding)
{
    struct Case
    {
        // 0 rounds to the nearest yen with halves up, 1 rounds down, 2 rounds up, and 3 leaves the
        // fraction in place.
        int beamEnd;
        long double rate;
        double pay;
    };
    // The row with 1234.00000000000005 must stay at 1234 even when rounding up, so a tiny binary
    // remainder never costs a whole yen.
    const Case cases[] = {
        {1, 1234.56L, 1234},
        {2, 1234.56L, 1235},
        {0, 1234.56L, 1235},
        {0, 1234.5L, 1235},
        {0, 1234.49L, 1234},
        {1, 1234.99L, 1234},
        {2, 1234.0L, 1234},
        {2, 1234.00000000000005L, 1234},
        {3, 1234.56L, 1234.56},
    };
    for (const Case &c : cases) {
        TDayWage w;
        // One hour at the given rate makes the unrounded pay equal to the rate itself.
        ASSERT_TRUE(CalcDayWage(wageSettings(Hourly, false, c.beamEnd), false, 1, 0, 0, 0, rates(c.rate), w));
        EXPECT_EQ(w.Pay, c.pay) << c.beamEnd << " " << double(c.rate);
        EXPECT_EQ(w.Jikyu, c.pay) << c.beamEnd << " " << double(c.rate);
    }
    // Daily wages are rounded the same way.
    TDayWage w;
    // The daily amount is due although all four hour counts are zero.
    ASSERT_TRUE(CalcDayWage(wageSettings(Hourly, false, 1), false, 0, 0, 0, 0, rates(1000, 8000.7L), w));
    EXPECT_EQ(w.Nikyu, 8000.0);
    EXPECT_EQ(w.Pay, 8000.0);
}

// Every day kind and pay case, with amounts that leave a fraction of a yen:
// each `BeamEnd` rounds the daily or hourly amount and the pay the same way,
// and the total adds the rounded pay.
TEST(DayWage, EveryPayCaseWithEveryYenRounding)
{
    TPayRates hourly = rates(1000.37L);
    hourly.G1 = 2000.41L;
    TPayRates daily = rates(1000, 9000.6L);
    // D stays zero in this copy, so a daily payment can only have come from D2.
    TPayRates holidayDaily = hourly;
    holidayDaily.D2 = 15000.3L;
    struct Case
    {
        const char *what;
        Mode mode;
        bool holiPrem, holiWari, holiday;
        TPayRates rates;
        bool isDaily;
        long double unrounded;
    };
    const long double h1 = 1000.37L;
    const long double g1 = 2000.41L;
    const long double w = 1.35L;
    // The third hour count is zero in this test, so its term drops out of the formulas. For the
    // premium fixed row, 1000.37 * 12.95 = 12954.7915, which must become 12955, 12954 and 12955
    // for BeamEnd 0, 1 and 2.
    const Case cases[] = {
        {"weekday daily", Hourly, false, false, false, daily, true, 9000.6L},
        {"weekday fixed", Fixed, false, false, false, hourly, false, h1 * (8 + 1.25L + 0.5L * 1.5L)},
        {"weekday factors", Factors, false, false, false, hourly, false, h1 * (8 + 1.5L + 1.2L * 0 + 2.0L * 0.5L)},
        {"weekday hourly", Hourly, false, false, false, hourly, false, h1 * 8 + 1100 + 1300 * 0.5L},
        {"holiday rates daily", Hourly, true, false, true, holidayDaily, true, 15000.3L},
        {"holiday rates fixed", Fixed, true, false, true, hourly, false, g1 * (8 + 1 + 0.5L * 1.25L)},
        {"holiday rates factors", Factors, true, false, true, hourly, false, g1 * (8 + 1.5L + 2.0L * 0.5L)},
        {"holiday rates hourly", Hourly, true, false, true, hourly, false, g1 * 8 + 2100 + 2300 * 0.5L},
        {"holiday daily", Hourly, false, false, true, daily, true, 9000.6L},
        {"holiday daily premiumed", Hourly, false, true, true, daily, true, 9000.6L * w},
        {"holiday premium fixed", Fixed, false, false, true, hourly, false, h1 * (8 * w + w + 0.5L * (w + 0.25L))},
        {"holiday premium factors", Factors, false, false, true, hourly, false,
            h1 * (8 * w + w * 1.5L + 0.5L * w * 2.0L)},
        {"holiday premium hourly", Hourly, false, false, true, hourly, false, (h1 * 8 + 1100 + 1300 * 0.5L) * w},
    };
    for (const Case &c : cases) {
        // The order matters: the array is indexed by BeamEnd.
        const double expected[3]
            = {std::round(double(c.unrounded)), std::floor(double(c.unrounded)), std::ceil(double(c.unrounded))};
        // A whole amount would round the same way in all three settings and prove nothing, so each
        // case must carry a fraction.
        ASSERT_NE(expected[1], expected[2]) << c.what;
        for (int beamEnd = 0; beamEnd <= 2; ++beamEnd) {
            TDayWage wage;
            ASSERT_TRUE(CalcDayWage(
                wageSettings(c.mode, c.holiPrem, beamEnd, c.holiWari), c.holiday, 8, 1, 0, 0.5L, c.rates, wage))
                << c.what;
            const double pay = expected[beamEnd];
            EXPECT_EQ(wage.Pay, pay) << c.what << " BeamEnd " << beamEnd;
            EXPECT_EQ(c.isDaily ? wage.Nikyu : wage.Jikyu, pay) << c.what << " BeamEnd " << beamEnd;
            EXPECT_EQ(c.isDaily ? wage.Jikyu : wage.Nikyu, 0.0) << c.what << " BeamEnd " << beamEnd;
            const double adjust = c.holiday && c.holiPrem ? 700 : 300;
            EXPECT_EQ(wage.Wages, 500 + pay + adjust) << c.what << " BeamEnd " << beamEnd;
        }
    }
}

TEST(DayWage, NoPayNoMoney)
{
    TDayWage w;
    // Without pay the 500 and 300 from rates() are withheld as well, not just the wage.
    EXPECT_FALSE(CalcDayWage(wageSettings(Fixed), false, 0, 0, 0, 0, rates(1000), w));
    EXPECT_EQ(w.Pay, 0.0);
    EXPECT_EQ(w.ComExp, 0.0);
    EXPECT_EQ(w.Adjust, 0.0);
    EXPECT_EQ(w.Wages, 0.0);
    // A negative pay stays in the hourly amount, unrounded, and pays nothing.
    EXPECT_FALSE(CalcDayWage(wageSettings(Hourly), false, 1, 0, 0, 0, rates(-10.5L), w));
    EXPECT_EQ(w.Jikyu, -10.5);
    EXPECT_EQ(w.Wages, 0.0);
}

TEST(DayWage, VacationCodes)
{
    // The match is exact: a trailing space is enough to turn a known word into code 0.
    const std::pair<const char *, int> cases[] = {
        {"有給", 1},
        {"有休", 1},
        {"特別", 2},
        {"特休", 2},
        {"欠勤", 3},
        {"", 0},
        {"休日", 0},
        {"有給 ", 0},
    };
    for (const auto &[word, code] : cases)
        EXPECT_EQ(VacationCode(QString::fromUtf8(word)), code) << word;
}

// Whole yen are worked out from the amount settled to nine decimals; they
// must be what the decimal rounding routines give, halves and amounts a
// hair off them included.
TEST(DayWage, YenRoundingAsTheDecimalRoute)
{
    // Settling comes first: 1000.0000000004 becomes 1000 and stays there when rounded up, while
    // 1000.0000000006 becomes 1000.000000001 and goes up to 1001. The default branch serves
    // BeamEnd 2, as the loop below passes only 0, 1 and 2.
    auto decimalRoute = [](int beamEnd, long double amount) {
        const long double settled = RoundDigits(9, amount);
        switch (beamEnd) {
        case 0:
            return RoundDigits(0, settled);
        case 1:
            return RoundDownDigits(0, settled);
        default:
            return RoundUpDigits(0, settled);
        }
    };
    // Plain equality treats 0.0 and -0.0 as the same, so the sign is compared separately.
    auto sameBits = [](long double a, long double b) { return a == b && std::signbit(a) == std::signbit(b); };
    // The fixed seed lets the same build draw the same amounts again, so a failure can be
    // reproduced.
    std::mt19937_64 random(17);
    std::uniform_real_distribution<long double> hours(0.0L, 12.0L);
    std::vector<long double> amounts = {1e-12L, 4e-10L, 6e-10L, 0.4999999999L, 0.5L, 1000.5L, 1000.4999999995L,
        1000.4999999994L, 1000.0000000004L, 1000.0000000006L, 12150.000000000001L, 999999999.5L, 1e9L, 3e12L};
    for (int n = 0; n < 20000; ++n) {
        const long double h = RoundDigits(2, hours(random));
        // Rates are whole yen up to 3999 or hundredths up to 39.99. With two-decimal hours and the
        // optional 1.35, a product has at most six true decimals, so settling to nine removes only
        // binary error.
        const long double rate = (random() % 4000) / (random() % 2 ? 1.0L : 100.0L);
        amounts.push_back(h * rate * (random() % 2 ? 1.35L : 1.0L));
    }
    for (long double amount : amounts) {
        for (int beamEnd : {0, 1, 2}) {
            TBasicInf b = wageSettings(Hourly, false, beamEnd);
            TPayRates r;
            r.H1 = amount;
            TDayWage w;
            // Hours or rates can come out as zero; such a day pays nothing and leaves no rounding
            // to compare.
            if (!CalcDayWage(b, false, 1, 0, 0, 0, r, w))
                continue;
            // Jikyu is expected to be rounded from the amount already narrowed to double, but Pay
            // from the full long double. Keep the two inputs apart, since near a half they can
            // round differently.
            const long double kept = static_cast<double>(amount);
            ASSERT_TRUE(sameBits(w.Jikyu, static_cast<double>(decimalRoute(beamEnd, kept))))
                << static_cast<double>(amount) << " beam end " << beamEnd;
            ASSERT_TRUE(sameBits(w.Pay, static_cast<double>(decimalRoute(beamEnd, amount))))
                << static_cast<double>(amount) << " beam end " << beamEnd;
        }
    }
}

} // namespace
