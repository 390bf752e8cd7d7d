// The day arithmetic works on numbers where values used to travel through
// number texts. Each number path must give, bit for bit, what the text route
// gives: these tests hold each against its text route over edge cases and
// many drawn values.

#include "core/ActualTimes.h"
#include "core/PlannedTimes.h"
#include "core/Rounding.h"
#include "core/SlotList.h"
#include "core/TimeCalc.h"
#include "platform/DelphiFormat.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

namespace {

// Same value and same sign (so +0 and -0 differ); NaN equals NaN.
bool sameBits(long double a, long double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

std::string show(long double x)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.25Lg", x);
    return buffer;
}

// Values at every magnitude, both signs.
long double drawnValue(std::mt19937_64 &random, int smallestPower, int largestPower)
{
    std::uniform_int_distribution<int> power(smallestPower, largestPower);
    std::uniform_real_distribution<long double> mantissa(1.0L, 10.0L);
    const long double x = mantissa(random) * std::pow(10.0L, static_cast<long double>(power(random)));
    return random() % 2 ? x : -x;
}

TEST(NumberPaths, WholeNumbersAsTheLibraryGivesThem)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double ulpBelowHalf = std::nextafter(0.5L, 0.0L);
    const long double edges[] = {0.0L, -0.0L, 0.25L, -0.25L, 0.5L, -0.5L, ulpBelowHalf, -ulpBelowHalf, 1.0L, -1.0L,
        1.5L, -1.5L, 2.5L, -2.5L, 2.4999999999999999999L, 9.0000000000000001L, 1e-4000L, -1e-4000L, 0x1p62L - 0.5L,
        0x1p62L, -0x1p62L, 0x1p62L + 1, 0x1p63L, 0x1p63L + 2, 0x1p64L, 1e30L, -1e30L, inf, -inf,
        std::numeric_limits<long double>::quiet_NaN(), std::numeric_limits<long double>::denorm_min(),
        std::numeric_limits<long double>::max(), 4611686018427387903.5L, -4611686018427387903.5L};
    for (long double x : edges) {
        EXPECT_TRUE(sameBits(truncateToWhole(x), std::trunc(x))) << show(x);
        EXPECT_TRUE(sameBits(roundToWhole(x), std::round(x))) << show(x);
        // The integer form: the same whole number, as far as 2^62.
        long double truncated = 0;
        long long whole = 7;
        const bool inRange = std::fabs(x) < 0x1p62L;
        EXPECT_EQ(truncateToInteger(x, truncated, whole), inRange) << show(x);
        EXPECT_TRUE(sameBits(truncated, std::trunc(x))) << show(x);
        if (inRange) {
            EXPECT_EQ(static_cast<long double>(whole), std::trunc(x)) << show(x);
        }
    }
    std::mt19937_64 random(20260101);
    for (int n = 0; n < 200000; ++n) {
        long double x = drawnValue(random, -20, 22);
        // Halves and values a hair off them, where the two roundings part.
        if (n % 4 == 1)
            x = truncateToWhole(x) + 0.5L;
        else if (n % 4 == 2)
            x = std::nextafter(truncateToWhole(x) + 0.5L, n % 8 < 4 ? inf : -inf);
        ASSERT_TRUE(sameBits(truncateToWhole(x), std::trunc(x))) << show(x);
        ASSERT_TRUE(sameBits(roundToWhole(x), std::round(x))) << show(x);
    }
}

// The text route of a value read back: FloatToStr and StrToFloat.
long double textRoute(long double value)
{
    return textToExtendedDef(extendedToText(value), 0);
}

TEST(NumberPaths, ValuesThroughTextAsTheTextRouteGivesThem)
{
    // Cut slot hours of every typed minute and hundredth of an hour, as the
    // actual times produce them.
    for (int startHour : {0, 8, 23}) {
        for (int hundredths = 0; hundredths < 3000; ++hundredths) {
            const long double byHundredths = startHour + hundredths / 100.0L;
            const long double byMinutes = startHour + (hundredths % 60) / 60.0L + hundredths / 60;
            for (long double t : {byHundredths, byMinutes}) {
                const long double q = (t - startHour) / 0.25L;
                const long double fraction = q - truncateToWhole(q);
                for (long double cut : {0.25L - 0.25L * fraction, 0.25L * fraction}) {
                    ASSERT_TRUE(sameBits(throughText(cut), textRoute(cut))) << show(cut);
                }
            }
        }
    }
    // Ties of the fifteenth digit (halves to even), their neighbours, the
    // edges of the number path and values it leaves to the text.
    const long double edges[]
        = {0.0L, -0.0L, 0.1L, 0.25L, 1e-5L, 9.99999999999999e-6L, 1e15L, 999999999999999.5L, 999999999999999.4L,
            123456789012345.5L, 123456789012346.5L, -123456789012345.5L, 12345678901234.25L, 12345678901234.75L,
            1234567890123.125L, 1234567890123.375L, 1234567890123.625L, 1234567890123.875L, 0.999999999999999949L,
            9.999999999999995L, 99999999999999.95L, 1e300L, -1e-300L, std::numeric_limits<long double>::infinity(),
            std::numeric_limits<long double>::quiet_NaN(), std::numeric_limits<long double>::denorm_min()};
    for (long double x : edges) {
        EXPECT_TRUE(sameBits(throughText(x), textRoute(x))) << show(x);
        const long double above = std::nextafter(x, std::numeric_limits<long double>::infinity());
        const long double below = std::nextafter(x, -std::numeric_limits<long double>::infinity());
        EXPECT_TRUE(sameBits(throughText(above), textRoute(above))) << show(above);
        EXPECT_TRUE(sameBits(throughText(below), textRoute(below))) << show(below);
    }
    std::mt19937_64 random(7);
    for (int n = 0; n < 100000; ++n) {
        const long double x = drawnValue(random, -8, 17);
        ASSERT_TRUE(sameBits(throughText(x), textRoute(x))) << show(x);
    }
}

// What printf writes with `places` decimals, read back by strtold.
long double printedAndRead(long double value, int places)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.*Lf", places, value);
    return std::strtold(buffer, nullptr);
}

TEST(NumberPaths, DecimalPlacesAsPrintfWritesThem)
{
    std::mt19937_64 random(11);
    for (int n = 0; n < 100000; ++n) {
        const int places = static_cast<int>(random() % 20);
        const long double x = drawnValue(random, -6, 17 - places);
        long double value = 0;
        if (!RoundHalfEvenToDecimalPlaces(x, places, value))
            continue; // the whole part reached 2^63
        ASSERT_TRUE(sameBits(value, printedAndRead(x, places))) << show(x) << " / " << places;
    }
    // Halves of the last place go to the even digit.
    long double value = 0;
    ASSERT_TRUE(RoundHalfEvenToDecimalPlaces(2.5L, 0, value));
    EXPECT_EQ(value, 2.0L);
    ASSERT_TRUE(RoundHalfEvenToDecimalPlaces(-0.375L, 2, value));
    EXPECT_EQ(value, -0.38L);
    EXPECT_FALSE(RoundHalfEvenToDecimalPlaces(1, 20, value));
    EXPECT_FALSE(RoundHalfEvenToDecimalPlaces(1e19L, 0, value));
    EXPECT_FALSE(RoundHalfEvenToDecimalPlaces(std::numeric_limits<long double>::infinity(), 2, value));
}

// The four-punch mode sorts its punch times through their fixed 17-decimal
// texts; for times from 1 to 99 it reads them back without writing the texts.
TEST(NumberPaths, SeventeenDecimalTextsOfPunchTimes)
{
    const QString pattern = QStringLiteral("00.00000000000000000");
    auto viaText = [&](long double t) { return textToExtendedDef(Delphi::formatFloat(pattern, t), 0); };
    auto viaNumbers = [](long double t) {
        long double value = 0;
        EXPECT_TRUE(RoundHalfEvenToDecimalPlaces(t, t < 10 ? 17 : 16, value));
        return value;
    };
    for (int minutes = 60; minutes < 99 * 60; ++minutes) {
        const long double t = minutes / 60.0L;
        ASSERT_TRUE(sameBits(viaNumbers(t), viaText(t))) << show(t);
        // A break's back time is its out time plus a rounded length.
        const long double back = t + (minutes % 97) / 100.0L;
        if (back < 99) {
            ASSERT_TRUE(sameBits(viaNumbers(back), viaText(back))) << show(back);
        }
    }
    std::mt19937_64 random(3);
    std::uniform_real_distribution<long double> time(1.0L, 99.0L);
    for (int n = 0; n < 100000; ++n) {
        const long double t = time(random);
        ASSERT_TRUE(sameBits(viaNumbers(t), viaText(t))) << show(t);
    }
    for (long double t : {1.0L, std::nextafter(10.0L, 0.0L), 10.0L, std::nextafter(10.0L, 11.0L), 98.99999L})
        EXPECT_TRUE(sameBits(viaNumbers(t), viaText(t))) << show(t);
}

// Slot lists of digits and commas only are read in one pass; they must give
// the codes the comma-text reader and the integer reader give.
TEST(NumberPaths, PlainSlotListsAsTheCommaTextReaderReadsThem)
{
    auto viaItems = [](const QString &list) {
        TSlotCodes codes {};
        const QStringList items = readSlotList(list);
        for (int i = 0; i < items.size(); ++i)
            codes[i] = textToInt(items.at(i), 0);
        return codes;
    };
    const QString edges[] = {QString(), QStringLiteral(","), QStringLiteral(",,"), QStringLiteral("1"),
        QStringLiteral("1,2"), QStringLiteral("1,2,"), QStringLiteral(",5"), QStringLiteral("2147483647,"),
        QStringLiteral("2147483648,7,"), QStringLiteral("99999999999999999999999,3"), QStringLiteral("0082,81,"),
        QStringLiteral("1 ,2"), QStringLiteral("-3,4"), QStringLiteral("\"8\",1")};
    for (const QString &list : edges)
        EXPECT_EQ(readSlotCodes(list), viaItems(list)) << list.toStdString();
    std::mt19937_64 random(5);
    const char *const pieces[] = {"0", "1", "2", "80", "81", "84", "16", "", "007", "2147483648", "4294967297"};
    for (int n = 0; n < 20000; ++n) {
        const int count = static_cast<int>(random() % 130);
        QString list;
        for (int i = 0; i < count; ++i) {
            list += QLatin1String(random() % 4 ? pieces[random() % 3] : pieces[random() % std::size(pieces)]);
            if (i + 1 < count || random() % 2)
                list += u',';
        }
        ASSERT_EQ(readSlotCodes(list), viaItems(list)) << list.toStdString();
    }
}

// Typed minutes come to minutes / 60 of an hour, as the division gives them,
// the carried and signed ones included.
TEST(NumberPaths, TypedMinutesAsTheirDivision)
{
    for (int hour : {0, 9, 23, 99}) {
        for (int minute = 0; minute < 100; ++minute) {
            const QString text = QStringLiteral("%1:%2").arg(hour).arg(minute, 2, 10, QLatin1Char('0'));
            const int carried = hour + minute / 60;
            const long double expected = static_cast<long double>(carried) + static_cast<long double>(minute % 60) / 60;
            ASSERT_TRUE(sameBits(TimeTextToHours(text), expected)) << text.toStdString();
        }
    }
    EXPECT_TRUE(sameBits(TimeTextToHours(QStringLiteral("9-5")), 9 + static_cast<long double>(-5) / 60));
}

// The covered form of a time range holds the very hours of the full slot array.
TEST(NumberPaths, CoveredSlotHoursAsTheFullArray)
{
    std::mt19937_64 random(9);
    std::uniform_int_distribution<int> minute(-120, 32 * 60);
    for (int n = 0; n < 20000; ++n) {
        const int baseHour = static_cast<int>(random() % 24);
        const long double start = baseHour + minute(random) / 60.0L;
        const long double end = start + (random() % 900) / 100.0L;
        TSlotHours hours;
        TCoveredSlotHours covered;
        const bool full = TimeRangeToSlotHourValues(baseHour, start, end, hours);
        ASSERT_EQ(TimeRangeToCoveredSlotHours(baseHour, start, end, covered), full);
        for (int i = 0; i < SlotCount; ++i) {
            const long double h = (i >= covered.First && i <= covered.Last) ? covered.at(i) : 0;
            ASSERT_TRUE(sameBits(h, hours[i])) << show(start) << ".." << show(end) << " slot " << i;
        }
    }
}

// Clock-form punches are read and rounded on their hours and minutes; they
// must give what reading the text and rounding its value give.
TEST(NumberPaths, ClockPunchesAsTheirValuesRound)
{
    TBasicInf settings;
    settings.worksch.clear();
    settings.Hayade = 1;
    for (int startHour : {0, 8, 23}) {
        settings.Starttime = startHour;
        for (int hour = 0; hour < 34; ++hour) {
            for (int minute = 0; minute < 100; ++minute) {
                for (const char *mark : {"", "*"}) {
                    if (*mark && hour > 9)
                        continue;
                    const QString text = QString::fromLatin1(mark) + QString::number(hour) + u':'
                        + QString::number(minute).rightJustified(2, u'0');
                    // The general reader, as a text of another form reaches it.
                    const long double typed = ToDayHour(startHour, TimeTextToHours(text));
                    ASSERT_TRUE(sameBits(TimeTextToDayHours(text, startHour), typed)) << text.toStdString();
                    for (int unit : {1, 5, 6, 10, 15, 30, 60, 7}) {
                        for (int type : {0, 1, 2, 3}) {
                            settings.InTime = unit;
                            settings.KRound1 = type;
                            TPunches punches;
                            punches.InPunch = text;
                            TActualTimes r;
                            ASSERT_TRUE(CalcActualWorkTimes(settings, QString(), 0, 0, punches, r));
                            ASSERT_TRUE(sameBits(r.Start, RoundWorkTime(type, unit, typed)))
                                << text.toStdString() << " unit " << unit << " type " << type << " day start "
                                << startHour;
                        }
                    }
                }
            }
        }
    }
}

// The class hours of a plain day are summed class by class in slot order,
// as a walk over the full slot array adds them; the plan handed in as text or
// as codes, and each plan worked under two time grids in turn, so that what
// is kept of a plan never outlives its grid.
TEST(NumberPaths, ClassHoursAsTheSlotWalkAddsThem)
{
    std::mt19937_64 random(11);
    TBasicInf settings;
    settings.Starttime = 8;
    settings.InTime = 1;
    settings.OutTime = 1;
    settings.KRound1 = 2;
    settings.KRound2 = 2;
    // Runs of one class, as time grids have them.
    auto drawGrid = [&] {
        TSlotCodes grid {};
        int k = static_cast<int>(random() % 5);
        for (int i = 0; i < SlotCount; ++i) {
            if (random() % 12 == 0)
                k = static_cast<int>(random() % 6);
            grid[i] = k;
        }
        return grid;
    };
    for (int n = 0; n < 3000; ++n) {
        const TSlotCodes grids[2] = {drawGrid(), drawGrid()};
        // Work with forced classes now and then.
        TSlotCodes plan {};
        for (int i = 0; i < SlotCount; ++i)
            plan[i] = random() % 10 == 0 ? 81 + static_cast<int>(random() % 4) : 1;
        const int in = 8 * 60 + static_cast<int>(random() % (16 * 60));
        const int out = in + 1 + static_cast<int>(random() % (12 * 60));
        auto clock = [](int minutes) {
            return QString::number(minutes / 60) + u':' + QString::number(minutes % 60).rightJustified(2, u'0');
        };
        TPunches punches;
        punches.InPunch = clock(in);
        punches.OutPunch = clock(out);
        for (int round = 0; round < 4; ++round) {
            const TSlotCodes &grid = grids[round % 2];
            settings.worksch = slotCodesToSlotList(grid);
            TActualTimes r;
            ASSERT_TRUE(CalcActualWorkTimes(settings, slotCodesToSlotList(plan), 0, 0, punches, r));
            TActualTimes byCodes;
            ASSERT_TRUE(CalcActualWorkTimes(settings, plan, true, 0, 0, punches, byCodes));
            TSlotHours hours;
            long double classes[5] = {0, 0, 0, 0, 0};
            if (TimeRangeToSlotHourValues(settings.Starttime, r.Start, r.End, hours)) {
                for (int i = 0; i < SlotCount; ++i) {
                    const int c = plan[i] >= 81 ? plan[i] - 80 : (grid[i] >= 1 && grid[i] <= 4 ? grid[i] : 0);
                    if (hours[i] != 0)
                        classes[c] += hours[i];
                }
            }
            const long double got[] = {0, r.Class1, r.Class2, r.Class3, r.Class4};
            const long double gotByCodes[] = {0, byCodes.Class1, byCodes.Class2, byCodes.Class3, byCodes.Class4};
            for (int c = 1; c <= 4; ++c) {
                ASSERT_TRUE(sameBits(got[c], classes[c]))
                    << punches.InPunch.toStdString() << "-" << punches.OutPunch.toStdString() << " class " << c << " "
                    << show(got[c]) << " " << show(classes[c]);
                ASSERT_TRUE(sameBits(gotByCodes[c], classes[c])) << "class " << c << " from codes";
            }
        }
    }
}

} // namespace
