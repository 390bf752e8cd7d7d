// The actual times and the wage of awkward days, pinned to the bit: punches
// on and beside rounding steps and half steps, the night boundary, days that
// run into the next calendar day up to the end of the 30-hour day, the
// 8-hour split of the fixed wage, the required break, and amounts on a
// half yen. Every value is compared in its exact hexadecimal form, so any
// change in how the arithmetic rounds shows here.

#include "core/ActualTimes.h"
#include "core/DayWage.h"
#include "core/SlotList.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Each option is a separate bit, so a row can combine several with | and worked() can pick them
// apart with &.
enum Flag {
    FixedWage = 1,
    FourPunch = 2,
    AutoBreak = 4,
    BreakIsNoWork = 8,
    HolidayPremium = 16,
    FactorMode = 32,
    HolidayDailyFactor = 64,
};

// One row holds the settings, the plan, the punches and the complete expected result of a day.
// Trailing punches a row does not name are null pointers and count as not punched.
struct Case
{
    const char *name;
    // Units are minutes, except that 1 stands for hundredths of an hour. The rounding code is 0
    // for down, 1 for up and 2 for half up. Up by hundredths turns 9:20 into 9.34, half up by 6
    // minutes turns 9:03 into 9:06, and down by hundredths turns 17:59 into 17.98. For breaks the
    // length is rounded, not the two punches: 10:00 to 10:15 by 10 minutes half up is 20 minutes.
    int unitIn, roundIn, unitOut, roundOut, unitBreak, roundBreak;
    int flags;
    // How the pay is brought to whole yen: 0 nearest, 1 down, 2 up. Half an hour at 1001 is 500.5,
    // which gives 501, 500 and 501.
    int beamEnd;
    // Minutes by which a punch may lie outside the plan and still count as the planned time. With
    // 30, the punches 8:40 and 18:20 become 9:00 and 18:00. With 1, a start at 8:30 stays and
    // counts as half an hour of early arrival.
    int hayade;
    int plan; // 0 none, 1 9:00-18:00 with a lunch break, 2 13:00-24:00 with forced night
    // A star marks the next calendar day, so *2:15 is 26:15. A time before the 8:00 day start
    // belongs to the end of the day even without a star: 5:00 is 29:00.
    const char *punches[8]; // in, out, then break out and back three times
    bool holiday;
    bool daily;
    // The exact text worked() builds: sixteen times in hours, the word paid or unpaid, then six
    // amounts. A change in the order or number of values printed there makes all rows fail.
    const char *expected;
};

// Day work up to 22:00, night work after; the day starts at 8:00.
QString timeGrid()
{
    TSlotCodes grid {};
    // Slots are quarter hours from 8:00, so slot 56 starts at 8 + 56 / 4 = 22:00.
    for (int i = 0; i < SlotCount; ++i)
        grid[i] = i < 56 ? 1 : 3;
    return slotCodesToSlotList(grid);
}

// Builds the planned slots for the numbers used in Case::plan; any other number gives an empty
// plan. The hours here have to agree with the spans in worked().
TSlotCodes plannedCodes(int plan)
{
    TSlotCodes codes {};
    if (plan == 1) {
        // Slots 4 to 39 are 9:00 to 18:00, and slots 16 to 19, with code 80, are the lunch break
        // from 12:00 to 13:00.
        for (int i = 4; i < 40; ++i)
            codes[i] = (i >= 16 && i < 20) ? 80 : 1;
    } else if (plan == 2) {
        // Slots 20 to 63 are 13:00 to 24:00. Code 84 in the last four forces the night class from
        // 23:00, so the plan's row expects one hour of class 3 and one of class 4.
        for (int i = 20; i < 64; ++i)
            codes[i] = i >= 60 ? 84 : 2;
    }
    return codes;
}

// Hexadecimal floating point shows every bit, with no rounding to decimal digits. The expected
// times have the form of an 80-bit long double, with a leading digit from 8 to f. On a platform
// with another long double the same value prints differently and the table does not match.
std::string hex(long double x)
{
    char text[64];
    std::snprintf(text, sizeof text, "%La", x);
    return text;
}

// The amounts are doubles and start with 0x1 unless they are zero. The type of the loop variable
// in worked() chooses between the two overloads, so changing it there changes the text.
std::string hex(double x)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}

// Runs one row through both calculations: settings and punches give the actual times, and the four
// class totals of those times give the wage. Everything is written into one line, so a single
// comparison covers the whole day. Settings not assigned here keep the defaults of TBasicInf.
std::string worked(const Case &c)
{
    TBasicInf b;
    b.worksch = timeGrid();
    b.InTime = c.unitIn;
    b.KRound1 = c.roundIn;
    b.OutTime = c.unitOut;
    b.KRound2 = c.roundOut;
    b.Kyukei = c.unitBreak;
    b.KRound3 = c.roundBreak;
    b.Fixwage = c.flags & FixedWage;
    b.yondakoku = c.flags & FourPunch;
    // The required break is topped up, not added on top of punched breaks. Exactly 6 hours of
    // presence takes 0.5 hours off, 6 hours and a minute takes 0.75. With 9.5 hours and half an
    // hour punched, only the other half hour is added, which makes 1 hour in total.
    b.AutoBTime = c.flags & AutoBreak;
    // With this flag the planned lunch hour is taken off: 8:30 to 19:00 gives 9.5 hours of work.
    // Without it the planned day from 9:00 to 18:00 counts as 9 hours.
    b.BTimeFlg = c.flags & BreakIsNoWork;
    b.HoliPrem = c.flags & HolidayPremium;
    // In this mode the night hours are paid from the class 1 rate with a factor, not from their
    // own rate. For 18:00 to *1:05 that is 4 * 1001 + 3.0833 * 1001 * 1.35 = 8170.7, rounded to
    // 8171.
    b.FreeBool0 = c.flags & FactorMode;
    b.HoliWariFlg = c.flags & HolidayDailyFactor;
    b.Rate3 = 1.1;
    b.Rate4 = 1.35;
    b.Rate5 = 1.6;
    b.hours0 = 10;
    b.hours1 = 30;
    b.BeamEnd = c.beamEnd;
    b.Hayade = c.hayade;

    TPunches p;
    // The order of the pointers has to follow Case::punches, which lists in and out first and then
    // the pairs of each break.
    QString *fields[8] = {
        &p.InPunch, &p.OutPunch, &p.Break1Out, &p.Break1Back, &p.Break2Out, &p.Break2Back, &p.Break3Out, &p.Break3Back};
    for (int i = 0; i < 8; ++i)
        *fields[i] = QString::fromLatin1(c.punches[i] ? c.punches[i] : "");
    // Indexed by the plan number, in hours counted past midnight, so 24 is the end of the calendar
    // day. The first pair goes with no plan, which the call is told separately.
    const long double spans[3][2] = {{0, 0}, {9, 18}, {13, 24}};
    TActualTimes t;
    std::string out;
    // A failure is noted in front and the rest is still written out, so the differing text also
    // shows what the times held.
    if (!CalcActualWorkTimes(b, plannedCodes(c.plan), c.plan != 0, spans[c.plan][0], spans[c.plan][1], p, t))
        out += "failed ";
    for (long double x : {t.Start, t.End, t.Break1, t.Break2, t.Break3, t.BreakTotal, t.WorkTotal, t.Late, t.EarlyLeave,
             t.EarlyArrival, t.Overtime, t.Class1, t.Class2, t.Class3, t.Class4, t.AutoBreak})
        out += hex(x) + ' ';

    TPayRates rates;
    // The rates are all different, so a mix-up of two classes changes the pay. The plan that
    // forces the night class has 9, 1 and 1 hours in classes 1, 3 and 4, which makes 9009 + 1333 +
    // 1555 = 11897. With the fixed wage the extra hours follow the class 1 rate instead: 5 hours
    // of class 2 bring 5 * 1001 * 1.25.
    rates.H1 = 1001;
    rates.H2 = 1201.5L;
    rates.H3 = 1333;
    rates.H4 = 1555;
    // These rates apply to a holiday with the premium flag, together with A2 in place of A. Six
    // hours of class 1 and 2.3333 of class 3 give 8418 + 3735.7, rounded to 12154, and with 480
    // and 200 the total is 12834.
    rates.G1 = 1403;
    rates.G2 = 1502;
    rates.G3 = 1601;
    rates.G4 = 1777;
    rates.T = 480;
    // Only the pay is rounded to whole yen. The half yen of this amount stays in the total, as in
    // 8926 + 480 + 100.5 = 9506.5 in the first row.
    rates.A = 100.5L;
    rates.A2 = 200;
    // A daily rate replaces the hourly pay, which is then 0. On a holiday the premium flag takes
    // D2, while the daily factor flag multiplies D: 9000 * 1.35 = 12150.
    if (c.daily) {
        rates.D = 9000;
        rates.D2 = 12345;
    }
    TDayWage w;
    // A day without a clock-out has no hours and comes back unpaid, with all six amounts at zero,
    // the fixed additions included.
    out += CalcDayWage(b, c.holiday, t.Class1, t.Class2, t.Class3, t.Class4, rates, w) ? "paid" : "unpaid";
    for (double x : {w.Jikyu, w.Nikyu, w.Pay, w.ComExp, w.Adjust, w.Wages})
        out += ' ' + hex(x);
    return out;
}

TEST(DayArithmeticTable, AwkwardDaysToTheBit)
{
    // To read a number, take the hexadecimal digits times the power of two after p: 0x9p+1 is 18
    // and 0x8p-4 is 0.5. Long tails are meant to be there. In the first row the work total and the
    // class 1 hours are both 8.9167 but differ in their last digits, because they are reached by
    // different sums. Hours past the end of the grid have no class: 20:00 to *14:30 is 18.5 hours
    // of work, of which the classes hold 18.
    const Case cases[] = {
        {"on a 5-minute step, down", 5, 0, 5, 0, 1, 1, 0, 0, 1, 0, {"9:05", "18:00"}, false, false,
            "0x9.155555555555555p+0 0x9p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8.eaaaaaaaaaaaad1p+0 0x0p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0x8.eaaaaaaaaaaac2bp+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 paid 0x1.16fp+13 0x0p+0 "
            "0x1.16fp+13 0x1.ep+8 0x1.92p+6 0x1.2914p+13"},
        {"on a 6-minute half step, half up", 6, 2, 6, 2, 1, 1, 0, 0, 1, 0, {"9:03", "17:57"}, false, false,
            "0x9.19999999999999ap+0 0x9p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8.e66666666666666p+0 0x0p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0x8.e66666666666666p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 paid 0x1.1668p+13 0x0p+0 "
            "0x1.1668p+13 0x1.ep+8 0x1.92p+6 0x1.288cp+13"},
        {"thirds of an hour by hundredths, up", 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, {"9:20", "17:40"}, false, false,
            "0x9.570a3d70a3d70a4p+0 0x8.d5c28f5c28f5c29p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8.547ae147ae147aep+0 "
            "0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8.547ae147ae147aep+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 paid 0x1.049p+13 "
            "0x0p+0 0x1.049p+13 0x1.ep+8 0x1.92p+6 0x1.16b4p+13"},
        {"a minute either side of the night, up", 15, 1, 15, 1, 1, 1, 0, 2, 1, 0, {"8:59", "22:01"}, false, false,
            "0x9p+0 0xb.2p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0xd.4p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0xdp+0 0x0p+0 "
            "0x8p-5 0x0p+0 0x0p+0 paid 0x1.a118p+13 0x0p+0 0x1.a118p+13 0x1.ep+8 0x1.92p+6 0x1.b33cp+13"},
        {"into the next day, half up", 30, 2, 30, 2, 1, 1, 0, 0, 1, 0, {"21:45", "*2:15"}, false, false,
            "0xbp+1 0xd.4p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x9p-1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 "
            "0x9p-1 0x0p+0 0x0p+0 paid 0x1.76fp+12 0x0p+0 0x1.76fp+12 0x1.ep+8 0x1.92p+6 0x1.9b38p+12"},
        {"before the day start hour", 60, 0, 60, 0, 1, 1, 0, 0, 1, 0, {"5:00", "*7:30"}, false, false,
            "0xe.8p+1 0xf.8p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8p-2 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 "
            "0x8p-2 0x0p+0 0x0p+0 paid 0x1.4d4p+11 0x0p+0 0x1.4d4p+11 0x1.ep+8 0x1.92p+6 0x1.95dp+11"},
        {"to the last minute of the 30-hour day", 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, {"20:00", "*13:59"}, false, false,
            "0xap+1 0x9.7eb851eb851eb85p+2 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8.fd70a3d70a3d70ap+1 0x0p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0x8p-2 0x0p+0 0xf.fae147ae147ae14p+0 0x0p+0 0x0p+0 paid 0x1.6c1cp+14 0x0p+0 "
            "0x1.6c1cp+14 0x1.ep+8 0x1.92p+6 0x1.752ep+14"},
        {"past the end of the 30-hour day", 10, 2, 10, 2, 1, 1, 0, 0, 1, 0, {"20:00", "*14:30"}, false, false,
            "0xap+1 0x9.ap+2 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x9.4p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8p-2 0x0p+0 "
            "0x8p+1 0x0p+0 0x0p+0 paid 0x1.6c88p+14 0x0p+0 0x1.6c88p+14 0x1.ep+8 0x1.92p+6 0x1.759ap+14"},
        {"fixed wage, exactly 8 hours", 1, 1, 1, 1, 1, 1, FixedWage, 0, 1, 0, {"9:00", "17:00"}, false, false,
            "0x9p+0 0x8.8p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0x0p+0 paid 0x1.f48p+12 0x0p+0 0x1.f48p+12 0x1.ep+8 0x1.92p+6 0x1.0c64p+13"},
        {"fixed wage, 8 hours and a minute", 1, 1, 1, 1, 1, 1, FixedWage, 0, 1, 0, {"9:00", "17:01"}, false, false,
            "0x9p+0 0x8.828f5c28f5c28f6p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8.051eb851eb851ecp+0 0x0p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0x8p+0 0xa.3d70a3d70a3d8p-9 0x0p+0 0x0p+0 0x0p+0 paid 0x1.f61p+12 0x0p+0 "
            "0x1.f61p+12 0x1.ep+8 0x1.92p+6 0x1.0d2cp+13"},
        {"fixed wage, over 8 hours into the night", 5, 2, 5, 2, 1, 1, FixedWage, 2, 1, 0, {"15:00", "*0:30"}, false,
            false,
            "0xfp+0 0xc.4p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x9.8p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0xep-1 0x0p+0 "
            "0x8p-3 0xcp-3 0x0p+0 paid 0x1.4878p+13 0x0p+0 0x1.4878p+13 0x1.ep+8 0x1.92p+6 0x1.5a9cp+13"},
        {"fixed wage, day hours above 8", 1, 1, 1, 1, 1, 1, FixedWage, 1, 1, 0, {"9:00", "23:10"}, false, false,
            "0x9p+0 0xb.95c28f5c28f5c29p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0xe.2b851eb851eb852p+0 0x0p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0x8p+0 0xap-1 0x0p+0 0x9.5c28f5c28f5c28fp-3 0x0p+0 paid 0x1.f4a8p+13 0x0p+0 "
            "0x1.f4a8p+13 0x1.ep+8 0x1.92p+6 0x1.0366p+14"},
        {"required break at exactly 6 hours", 1, 1, 1, 1, 1, 1, FixedWage | FourPunch | AutoBreak, 0, 1, 0,
            {"9:00", "15:00"}, false, false,
            "0x9p+0 0xfp+0 0x0p+0 0x0p+0 0x0p+0 0x8p-4 0xbp-1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0xbp-1 0x0p+0 "
            "0x0p+0 0x0p+0 0x8p-4 paid 0x1.582p+12 0x0p+0 0x1.582p+12 0x1.ep+8 0x1.92p+6 0x1.7c68p+12"},
        {"required break, a minute over 6 hours", 1, 1, 1, 1, 1, 1, FixedWage | FourPunch | AutoBreak, 0, 1, 0,
            {"9:00", "15:01"}, false, false,
            "0x9p+0 0xf.051eb851eb851ecp+0 0x0p+0 0x0p+0 0x0p+0 0xcp-4 0xa.8a3d70a3d70a3d8p-1 0x0p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0xa.8a3d70a3d70a3d7p-1 0x0p+0 0x0p+0 0x0p+0 0xcp-4 paid 0x1.49bp+12 0x0p+0 "
            "0x1.49bp+12 0x1.ep+8 0x1.92p+6 0x1.6df8p+12"},
        {"required break partly punched", 5, 1, 5, 0, 5, 1, FixedWage | FourPunch | AutoBreak, 0, 1, 0,
            {"9:00", "18:30", "12:00", "12:30"}, false, false,
            "0x9p+0 0x9.4p+1 0x8p-4 0x0p+0 0x0p+0 0x8p-3 0x8.8p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8p+0 0x8p-4 "
            "0x0p+0 0x0p+0 0x8p-4 paid 0x1.0ddp+13 0x0p+0 0x1.0ddp+13 0x1.ep+8 0x1.92p+6 0x1.1ff4p+13"},
        {"a break across the night boundary", 15, 2, 15, 2, 10, 2, FourPunch, 0, 1, 0,
            {"17:00", "*1:00", "21:50", "22:20"}, false, false,
            "0x8.8p+1 0xc.8p+1 0x8p-4 0x0p+0 0x0p+0 0x8p-4 0xfp-1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 "
            "0x9.aaaaaaaaaaaaa5ep-1 0x0p+0 0xa.aaaaaaaaaaab0acp-2 0x0p+0 0x0p+0 paid 0x1.0648p+13 0x0p+0 "
            "0x1.0648p+13 0x1.ep+8 0x1.92p+6 0x1.186cp+13"},
        {"three breaks on half steps", 1, 2, 1, 2, 10, 2, FourPunch, 2, 1, 0,
            {"8:07", "19:53", "10:00", "10:15", "12:05", "12:50", "16:00", "16:05"}, false, false,
            "0x8.1eb851eb851eb85p+0 0x9.f0a3d70a3d70a3dp+1 0xa.aaaaaaaaaaaaaabp-5 0xd.555555555555556p-4 "
            "0xa.aaaaaaaaaaaaaabp-6 0xa.aaaaaaaaaaaaaabp-3 0xa.6d3a06d3a06d3ap+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 "
            "0xa.6d3a06d3a06d4aep+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 paid 0x1.463p+13 0x0p+0 0x1.463p+13 0x1.ep+8 "
            "0x1.92p+6 0x1.5854p+13"},
        {"four punches, breaks out of order", 6, 0, 6, 1, 6, 0, FourPunch | FixedWage, 1, 1, 1,
            {"9:00", "*0:10", "19:00", "19:25", "11:00", "11:31"}, false, false,
            "0x9p+0 0xc.19999999999999ap+1 0xc.ccccccccccccccdp-5 0x8p-4 0x0p+0 0xe.666666666666666p-4 "
            "0xe.4cccccccccccccep+0 0x0p+0 0x0p+0 0x0p+0 0xc.666666666666668p-1 0x8p+0 0x8.333333333333334p-1 "
            "0x0p+0 0x8.ccccccccccccccdp-2 0x0p+0 paid 0x1.00e4p+14 0x0p+0 0x1.00e4p+14 0x1.ep+8 0x1.92p+6 "
            "0x1.09f6p+14"},
        {"snapped to the plan, late and early", 1, 0, 1, 0, 1, 1, 0, 0, 30, 1, {"8:40", "18:20"}, false, false,
            "0x9p+0 0x9p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x9p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x9p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0x0p+0 paid 0x1.1988p+13 0x0p+0 0x1.1988p+13 0x1.ep+8 0x1.92p+6 0x1.2bacp+13"},
        {"late, early leave, lunch break", 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, {"9:01", "17:59"}, false, false,
            "0x9.028f5c28f5c28f6p+0 0x8.fd70a3d70a3d70ap+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8.f851eb851eb851fp+0 "
            "0xa.3d70a3d70a3d8p-10 0xa.3d70a3d70a3d8p-9 0x0p+0 0x0p+0 0x8.f851eb851eb851ep+0 0x0p+0 0x0p+0 "
            "0x0p+0 0x0p+0 paid 0x1.1898p+13 0x0p+0 0x1.1898p+13 0x1.ep+8 0x1.92p+6 0x1.2abcp+13"},
        {"planned breaks are no work", 15, 1, 15, 0, 1, 1, BreakIsNoWork, 0, 1, 1, {"8:30", "19:00"}, false, false,
            "0x8.8p+0 0x9.8p+1 0x0p+0 0x0p+0 0x0p+0 0x8p-3 0x9.8p+0 0x0p+0 0x0p+0 0x8p-4 0x8p-3 0x9.8p+0 "
            "0x0p+0 0x0p+0 0x0p+0 0x0p+0 paid 0x1.293p+13 0x0p+0 0x1.293p+13 0x1.ep+8 0x1.92p+6 0x1.3b54p+13"},
        {"forced night class of the plan", 1, 2, 1, 2, 1, 1, 0, 0, 10, 2, {"12:55", "*0:07"}, false, false,
            "0xdp+0 0xcp+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0xbp+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x9p+0 0x0p+0 "
            "0x8p-3 0x8p-3 0x0p+0 paid 0x1.73c8p+13 0x0p+0 0x1.73c8p+13 0x1.ep+8 0x1.92p+6 0x1.85ecp+13"},
        {"no clock-out", 5, 0, 5, 0, 1, 1, 0, 0, 1, 1, {"9:00", ""}, false, false,
            "0x9p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0x0p+0 unpaid 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0"},
        {"half a yen, nearest", 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, {"9:00", "9:30"}, false, false,
            "0x9p+0 0x9.8p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8p-4 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8p-4 0x0p+0 "
            "0x0p+0 0x0p+0 0x0p+0 paid 0x1.f5p+8 0x0p+0 0x1.f5p+8 0x1.ep+8 0x1.92p+6 0x1.0e6p+10"},
        {"half a yen, down", 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, {"9:00", "9:30"}, false, false,
            "0x9p+0 0x9.8p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8p-4 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8p-4 0x0p+0 "
            "0x0p+0 0x0p+0 0x0p+0 paid 0x1.f4p+8 0x0p+0 0x1.f4p+8 0x1.ep+8 0x1.92p+6 0x1.0e2p+10"},
        {"half a yen, up", 1, 0, 1, 0, 1, 1, 0, 2, 1, 0, {"9:00", "9:30"}, false, false,
            "0x9p+0 0x9.8p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8p-4 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8p-4 0x0p+0 "
            "0x0p+0 0x0p+0 0x0p+0 paid 0x1.f5p+8 0x0p+0 0x1.f5p+8 0x1.ep+8 0x1.92p+6 0x1.0e6p+10"},
        {"holiday factor rounded up", 1, 0, 1, 0, 1, 1, 0, 2, 1, 0, {"9:00", "15:40"}, true, false,
            "0x9p+0 0xf.a8f5c28f5c28f5cp+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0xd.51eb851eb851eb8p-1 0x0p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0xd.51eb851eb851eb8p-1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 paid 0x1.194p+13 0x0p+0 "
            "0x1.194p+13 0x1.ep+8 0x1.92p+6 0x1.2b64p+13"},
        {"holiday premium rates", 10, 1, 10, 1, 1, 1, HolidayPremium, 0, 1, 0, {"16:00", "*0:20"}, true, false,
            "0x8p+1 0xc.2aaaaaaaaaaaaabp+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x8.55555555555552fp+0 0x0p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0xcp-1 0x0p+0 0x9.5555555555554bcp-2 0x0p+0 0x0p+0 paid 0x1.7bdp+13 0x0p+0 "
            "0x1.7bdp+13 0x1.ep+8 0x1.9p+7 0x1.911p+13"},
        {"holiday premium, fixed wage", 10, 1, 10, 1, 1, 1, HolidayPremium | FixedWage, 0, 1, 0, {"13:00", "*0:20"},
            true, false,
            "0xdp+0 0xc.2aaaaaaaaaaaaabp+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0xb.55555555555552fp+0 0x0p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0x8p+0 0x8p-3 0x0p+0 0x9.5555555555554bcp-2 0x0p+0 paid 0x1.053cp+14 0x0p+0 "
            "0x1.053cp+14 0x1.ep+8 0x1.9p+7 0x1.0fdcp+14"},
        {"factor mode", 5, 2, 5, 2, 1, 1, FactorMode, 0, 1, 0, {"18:00", "*1:05"}, false, false,
            "0x9p+1 0xc.8aaaaaaaaaaaaabp+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0xe.2aaaaaaaaaaaa5ep-1 0x0p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0x8p-1 0x0p+0 0xc.5555555555554bcp-2 0x0p+0 0x0p+0 paid 0x1.febp+12 0x0p+0 "
            "0x1.febp+12 0x1.ep+8 0x1.92p+6 0x1.117cp+13"},
        {"holiday factor mode", 5, 2, 5, 2, 1, 1, FactorMode, 1, 1, 0, {"18:00", "*1:05"}, true, false,
            "0x9p+1 0xc.8aaaaaaaaaaaaabp+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0xe.2aaaaaaaaaaaa5ep-1 0x0p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0x8p-1 0x0p+0 0xc.5555555555554bcp-2 0x0p+0 0x0p+0 paid 0x1.58bp+13 0x0p+0 "
            "0x1.58bp+13 0x1.ep+8 0x1.92p+6 0x1.6ad4p+13"},
        {"daily wage", 5, 2, 5, 2, 1, 1, 0, 0, 1, 0, {"9:00", "18:00"}, false, true,
            "0x9p+0 0x9p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x9p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x9p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0x0p+0 paid 0x0p+0 0x1.194p+13 0x1.194p+13 0x1.ep+8 0x1.92p+6 0x1.2b64p+13"},
        {"daily wage on a holiday with its factor", 5, 2, 5, 2, 1, 1, HolidayDailyFactor, 2, 1, 0, {"9:00", "18:00"},
            true, true,
            "0x9p+0 0x9p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x9p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x9p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0x0p+0 paid 0x0p+0 0x1.7bbp+13 0x1.7bbp+13 0x1.ep+8 0x1.92p+6 0x1.8dd4p+13"},
        {"holiday daily premium", 5, 2, 5, 2, 1, 1, HolidayPremium, 0, 1, 0, {"9:00", "18:00"}, true, true,
            "0x9p+0 0x9p+1 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x9p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x9p+0 0x0p+0 "
            "0x0p+0 0x0p+0 0x0p+0 paid 0x0p+0 0x1.81c8p+13 0x1.81c8p+13 0x1.ep+8 0x1.9p+7 0x1.9708p+13"},
    };
    // The whole text is compared at once, and the row's name tells which day went wrong. The
    // checks do not stop at the first difference, so one run shows how far a change in rounding
    // reaches.
    for (const Case &c : cases)
        EXPECT_EQ(worked(c), c.expected) << c.name;
}

} // namespace
