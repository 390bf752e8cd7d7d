/*
 * Checks Delphi-style formatting of numbers, dates and texts, and the readers that turn text back
 * into numbers. Table-driven tests walk an array of rows, hand each row to a Delphi function and
 * name the failing row in the message; others make a few direct calls. Patterns and expected texts
 * are UTF-8 literals converted with fromUtf8, so the source has to stay in UTF-8. The tests share
 * no state beyond the FloatCase row type and can run in any order. The last one works from
 * generated numbers and takes the C library as its measure.
 */
#include "platform/DelphiFormat.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// A row for the two float tables. The value is a long double so that literals with the L suffix
// reach the function without first being rounded to double.
struct FloatCase
{
    const char *pattern;
    long double value;
    const char *expected;
};

// Sections are split by semicolons: positive, negative, zero. An empty negative section falls back
// to the first one with a minus in front, so -1234 under "#,##0.00;;Zero" gives "-1,234.00"; a
// filled one brings its own marks, as in "(1,234.00)".
TEST(DelphiFormatFloat, SectionsPlacesAndRounding)
{
    // A 0 forces a digit where # leaves it out: 0.5 is ".5" under "#.##" but "0.50" under
    // "#,##0.00", and zero under "#.##" leaves no text at all. Rounding comes before grouping and
    // may add a digit, so 999.5 becomes 1000 and then "1,000", and 9.96 under "0.0" becomes
    // "10.0".
    const FloatCase cases[] = {
        // the classic table: 1234, -1234, 0.5, 0
        {"", 1234, "1234"}, {"", -1234, "-1234"}, {"", 0.5L, "0.5"}, {"0", 0.5L, "1"}, {"0", -0.5L, "-1"},
        {"0", 1.5L, "2"}, {"0", 2.5L, "3"}, {"0.00", 1234, "1234.00"}, {"0.00", 0, "0.00"}, {"#.##", 1234, "1234"},
        {"#.##", -1234, "-1234"}, {"#.##", 0.5L, ".5"}, {"#.##", 0, ""}, {"#,##0.00", 1234, "1,234.00"},
        {"#,##0.00", -1234, "-1,234.00"}, {"#,##0.00", 0.5L, "0.50"}, {"#,##0.00;(#,##0.00)", -1234, "(1,234.00)"},
        {"#,##0.00;;Zero", 0, "Zero"}, {"#,##0.00;;Zero", -1234, "-1,234.00"}, {"0.000E+00", 1234, "1.234E+03"},
        {"0.000E+00", 0.5L, "5.000E-01"}, {"0.000E+00", 0, "0.000E+00"}, {"#.###E-0", 1234, "1.234E3"},
        {"#.###E-0", 0.5L, "5E-1"}, {"#.###E-0", 0, "0E0"},
        // the program's own patterns
        {"#0.00;; ", 0, " "}, {"#0.00;; ", 7.5L, "7.50"}, {"#0.00;; ", -7.5L, "-7.50"},
        {"#0.00;; ", 0.004L, " "}, // rounds to zero: the zero section
        {"#0.00;; ", 0.005L, "0.01"}, // a half rounds away from zero
        {"#0.00;; ", -0.005L, "-0.01"}, {"##0.00h;; ", 0, " "}, {"##0.00h;; ", 12.25L, "12.25h"},
        {"#,##0;; ", 1234567, "1,234,567"}, {"#,##0;; ", 999.5L, "1,000"}, {"#,##0;; ", 0, " "}, {"#,###", 0, ""},
        {"#,###", 1000, "1,000"}, {"#,###", 999, "999"}, {"#0.00h", 8, "8.00h"}, {"#0.00h", 0, "0.00h"},
        {"###.##", 12.345L, "12.35"}, {"###.##", 12.3L, "12.3"}, {"###.##", 0, ""}, {"##0.00", 0.125L, "0.13"},
        {"##0", 2.5L, "3"}, {"0.0", 9.96L, "10.0"}, {"00", 7, "07"}, {"'\"'0", 5, "\"5"},
        {"\"合計\"#,##0\"円\"", 12000, "合計12,000円"}, {"0.00", -0.001L, "0.00"}, // no "-0.00"
    };
    // The cast to double serves the failure message alone; formatFloat gets the full long double.
    for (const FloatCase &c : cases) {
        EXPECT_EQ(Delphi::formatFloat(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.expected))
            << "pattern " << c.pattern << " value " << double(c.value);
    }
}

// Halves decide on the decimal digits the number shows, computed in extended
// precision: a sum that lands exactly on .xx5 rounds up.
TEST(DelphiFormatFloat, HalvesOfComputedHours)
{
    // 0.125 is a power of two, so three additions give exactly 0.375, a true half at the third
    // decimal.
    long double sum = 0;
    for (int i = 0; i < 3; ++i)
        sum += 0.125L; // 0.375
    EXPECT_EQ(Delphi::formatFloat(QStringLiteral("#0.00"), sum), QStringLiteral("0.38"));
    // Neither 1.005 nor 2.675 has an exact binary form, so the stored value lies slightly off the
    // half. Rounding that binary value could go either way, while the expected 1.01 and 2.68 hold
    // on both sides.
    EXPECT_EQ(Delphi::formatFloat(QStringLiteral("#0.00"), 1.005L), QStringLiteral("1.01"));
    EXPECT_EQ(Delphi::formatFloat(QStringLiteral("#0.00"), 2.675L), QStringLiteral("2.68"));
    // Under a pattern a large number keeps its plain digits, at a size where floatToStr has long
    // switched to an exponent.
    EXPECT_EQ(Delphi::formatFloat(QStringLiteral("#0"), 1e18L), QStringLiteral("1000000000000000000"));
}

// Plain digits give way to an exponent at both ends: 123456789012345 is written out but 1e15 is
// "1E15", and 0.0001 is written out but 0.00001 is "1E-5". The exponent has no plus sign and no
// padding, and a negative zero loses its sign.
TEST(DelphiFloatToStr, FifteenSignificantDigits)
{
    // The pattern stays empty because floatToStr takes none.
    const FloatCase cases[] = {
        {"", 0, "0"},
        {"", 0.1L, "0.1"},
        {"", 1.5L, "1.5"},
        {"", 100, "100"},
        {"", -0.25L, "-0.25"},
        {"", 0.1 + 0.2, "0.3"}, // double noise beyond 15 digits is dropped
        {"", 1.0L / 3, "0.333333333333333"},
        {"", 2.0L / 3, "0.666666666666667"},
        {"", 123456789012345.0L, "123456789012345"},
        {"", 1e15L, "1E15"},
        {"", 1e20L, "1E20"},
        {"", 1.5e20L, "1.5E20"},
        {"", 0.0001L, "0.0001"},
        {"", 0.00001L, "1E-5"},
        {"", -1.25e-10L, "-1.25E-10"},
        {"", 0.75f + 0.5f, "1.25"},
        {"", -0.0L, "0"},
        {"", -4764.25L, "-4764.25"},
        {"", 999999999.984375L, "999999999.984375"},
        {"", 0.015625L, "0.015625"},
        {"", 0.0078125L, "0.0078125"},
        {"", 1e9L + 0.5L, "1000000000.5"},
        {"", 123456789.0625L, "123456789.0625"},
    };
    for (const FloatCase &c : cases)
        EXPECT_EQ(Delphi::floatToStr(c.value), QString::fromUtf8(c.expected)) << double(c.value);
}

// An m means the month unless it follows an h, quoted text is copied as it stands, and doubled
// letters pad to two digits. One g gives the short era name and gg the full one, while e is the
// year within the era.
TEST(DelphiFormatDateTime, PatternsDayAndEraNames)
{
    struct Case
    {
        const char *pattern;
        QDateTime moment;
        const char *expected;
    };
    // A Monday whose month, day, hour, minute and second are all single digits, so padded and
    // unpadded patterns give different texts.
    const QDateTime mon(QDate(2024, 5, 6), QTime(9, 5, 7));
    // The day of a change already belongs to the new era: 30 April 2019 is year 31 of the old one,
    // 1 May 2019 is year 1 of the next. A null QTime makes the moment midnight, and "c" then
    // leaves the time out.
    const Case cases[] = {
        {"yyyy/m/d", mon, "2024/5/6"},
        {"yyyy/mm/dd", mon, "2024/05/06"},
        {"yyyy年m月d日(ddd)", mon, "2024年5月6日(月)"},
        {"yyyy年m月d日(aaaa)", mon, "2024年5月6日(月曜日)"},
        {"mm", mon, "05"},
        {"dd", mon, "06"},
        {"ddd", QDateTime(QDate(2024, 5, 5), QTime()), "日"},
        {"ddd", QDateTime(QDate(2024, 5, 7), QTime()), "火"},
        {"ddd", QDateTime(QDate(2024, 5, 8), QTime()), "水"},
        {"ddd", QDateTime(QDate(2024, 5, 9), QTime()), "木"},
        {"ddd", QDateTime(QDate(2024, 5, 10), QTime()), "金"},
        {"ddd", QDateTime(QDate(2024, 5, 11), QTime()), "土"},
        {"dddd", mon, "月曜日"},
        {"yy", mon, "24"},
        {"yyyy.m", mon, "2024.5"},
        {"m/d", mon, "5/6"},
        {"hh:nn:ss", mon, "09:05:07"},
        {"h:mm", mon, "9:05"}, // m after h is minutes
        {"hh:mm", QDateTime(QDate(2024, 5, 6), QTime(23, 59)), "23:59"},
        {"'m'd", mon, "m6"},
        {"\"yyyy\"yyyy", mon, "yyyy2024"},
        {"gge年m月", mon, "令和6年5月"},
        {"ggee", mon, "令和06"},
        {"ge", mon, "令6"},
        {"gge", QDateTime(QDate(2019, 4, 30), QTime()), "平成31"},
        {"gge", QDateTime(QDate(2019, 5, 1), QTime()), "令和1"},
        {"gge", QDateTime(QDate(1989, 1, 7), QTime()), "昭和64"},
        {"gge", QDateTime(QDate(1989, 1, 8), QTime()), "平成1"},
        {"gge", QDateTime(QDate(1926, 12, 25), QTime()), "昭和1"},
        {"gge", QDateTime(QDate(1912, 7, 30), QTime()), "大正1"},
        {"gge", QDateTime(QDate(1900, 1, 1), QTime()), "明治33"},
        {"c", QDateTime(QDate(2024, 5, 6), QTime()), "2024/05/06"},
        {"c", mon, "2024/05/06 9:05:07"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Delphi::formatDateTime(QString::fromUtf8(c.pattern), c.moment), QString::fromUtf8(c.expected))
            << c.pattern;
    }
    EXPECT_EQ(Delphi::formatDateTime(QStringLiteral("yyyy/mm/dd(ddd)"), QDate(2024, 12, 31)),
        QStringLiteral("2024/12/31(火)"));
    // An invalid date has no weekday, so the name must come back empty.
    EXPECT_EQ(Delphi::dayName(QDate()), QString());
}

// A full-width character takes two bytes in CP932 and a half-width kana one. So "山田" counts as 4
// and gets two blanks under %6s, while "ｱｲｳ" counts as 3 and gets three. A width only pads and
// leaves "longer" whole under %2s; a precision cuts.
TEST(DelphiFormat, WidthsCountCp932Bytes)
{
    struct Case
    {
        const char *pattern;
        // The type inside each variant matters: %d accepts 42 but throws on 1.5, as
        // BadPatternsThrow checks.
        QVariantList args;
        const char *expected;
    };
    // Halves go away from zero here too, so -2.5 under %.0f is "-3". A number with a colon picks
    // the argument, which turns a and b into "ba" under "%1:s%0:s". A star takes the width from
    // the list ahead of the value: {4, 5} prints 5 in four places.
    const Case cases[] = {
        {"%-6s|", {QStringLiteral("山田")}, "山田  |"},
        {"%6s|", {QStringLiteral("山田")}, "  山田|"},
        {"%6s|", {QStringLiteral("ｱｲｳ")}, "   ｱｲｳ|"},
        {"%12s", {QStringLiteral("12.50h")}, "      12.50h"},
        {"%-12.12s|", {QStringLiteral("１２３４５６７")}, "１２３４５６|"},
        // a cut that would split a character leaves one blank instead
        {"%-5.5s|", {QStringLiteral("あいう")}, "あい |"},
        {"%5.5s|", {QStringLiteral("あいう")}, " あい|"},
        {"%3.3s", {QStringLiteral("12")}, " 12"},
        {"%2s", {QStringLiteral("longer")}, "longer"},
        {"%d件", {42}, "42件"},
        {"%5d", {-42}, "  -42"},
        {"%-5d|", {7}, "7    |"},
        {"%.3d", {7}, "007"},
        {"%f", {1.5}, "1.50"},
        {"%.1f", {0.25}, "0.3"},
        {"%.0f", {-2.5}, "-3"},
        {"%8.2f", {3.14159}, "    3.14"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%x", {255}, "FF"},
        {"%g", {0.1}, "0.1"},
        {"100%%", {}, "100%"},
        {"%s-%s", {QStringLiteral("a"), 3}, "a-3"},
        {"%1:s%0:s", {QStringLiteral("a"), QStringLiteral("b")}, "ba"},
        {"%*d", {4, 5}, "   5"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Delphi::format(QString::fromUtf8(c.pattern), c.args), QString::fromUtf8(c.expected)) << c.pattern;
    }
}

// Four ways to fail: no argument left, an argument of the wrong type, an unknown letter, and a
// percent sign with nothing after it. A literal percent sign has to be doubled, as in "100%%".
TEST(DelphiFormat, BadPatternsThrow)
{
    EXPECT_THROW(Delphi::format(QStringLiteral("%d"), {}), Exception);
    EXPECT_THROW(Delphi::format(QStringLiteral("%d"), {1.5}), Exception);
    EXPECT_THROW(Delphi::format(QStringLiteral("%q"), {1}), Exception);
    EXPECT_THROW(Delphi::format(QStringLiteral("50%"), {}), Exception);
}

TEST(DelphiStrToNumber, DefaultsAndBlanks)
{
    struct Case
    {
        const char *text;
        bool ok;
        // Compared only when ok is true; the zeros in refused rows are fillers.
        long double value;
    };
    // Blanks around a number are accepted, but grouping commas, hexadecimal, full-width digits and
    // the words nan and inf are not. "1e99999" is too large for a long double and is refused
    // instead of becoming infinity.
    const Case floats[] = {
        {"1.5", true, 1.5L},
        {" 2.25 ", true, 2.25L},
        {"-0.5", true, -0.5L},
        {"1e3", true, 1000},
        {".5", true, 0.5L},
        {"", false, 0},
        {"abc", false, 0},
        {"1,000", false, 0},
        {"1.5.2", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"0x10", false, 0},
        {"１２", false, 0},
        {"1e99999", false, 0},
        {"+-1", false, 0},
        {"0.00000000000000000000000000000000000000000000000000000000000000000000000025", true, 2.5e-73L},
    };
    for (const Case &c : floats) {
        // No row expects -99, so a call that reports success without storing a value is caught.
        long double v = -99;
        EXPECT_EQ(Delphi::tryStrToFloat(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        // Both readers must agree on what counts as a number. No accepted row has the value -1, so
        // the default cannot be mistaken for a result.
        EXPECT_EQ(Delphi::strToFloatDef(QString::fromUtf8(c.text), -1), c.ok ? c.value : -1) << c.text;
    }
    // Unlike the float reader, this one takes hexadecimal, as "$FF" or "0x10". 2147483647 is the
    // largest 32-bit int; one more gives the default and does not wrap to a negative number.
    const struct
    {
        const char *text;
        int expected;
    } ints[] = {
        {"12", 12},
        {" -7 ", -7},
        {"+3", 3},
        {"$FF", 255},
        {"0x10", 16},
        {"", -1},
        {"1.5", -1},
        {"12a", -1},
        {"2147483647", 2147483647},
        {"2147483648", -1},
        {"-", -1},
        {"１２", -1},
    };
    for (const auto &c : ints)
        EXPECT_EQ(Delphi::strToIntDef(QString::fromUtf8(c.text), -1), c.expected) << c.text;
}

// Number texts are read to the same long double as the C library reads
// them, to the last bit and the sign of a zero: short decimals, long ones,
// and every digit count around the 18 a whole number holds exactly.
TEST(DelphiStrToNumber, DecimalsReadAsTheCLibraryReadsThem)
{
    std::vector<std::string> texts = {"0.1", "0.2", "0.3", "8.333333333333333", "-7.25", "5.", "-.5", "+0.75", "-0",
        "-0.0", "0.000000000000000001", "999999999999999999", "99999999999999999.9", "0.999999999999999999",
        "9999999999999999999", "1234567890.12345678", "12345678901234567.89", "00000000000000000000.5"};
    // The fixed seed and plain remainders, in place of a library distribution, give the same texts
    // on each run, so a failure can be repeated.
    std::mt19937_64 random(20240520);
    for (int digits = 1; digits <= 20; ++digits)
        for (int n = 0; n < 200; ++n) {
            std::string text = random() % 2 ? "-" : "";
            // The point may stand before, between or after the digits. The loop below runs digits
            // + 1 times and writes the point at one of those places: three digits with point 1
            // give a text such as "4.07".
            const int point = int(random() % uint64_t(digits + 1));
            for (int d = 0; d <= digits; ++d)
                text += d == point ? '.' : char('0' + random() % 10);
            texts.push_back(text);
        }
    // strtold follows the process locale, where the decimal point may be a comma; a C locale of
    // its own keeps the expected value independent of that.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    for (const std::string &text : texts) {
        long double read = -99;
        ASSERT_TRUE(Delphi::tryStrToFloat(QString::fromStdString(text), read)) << text;
        const long double expected = strtold_l(text.c_str(), nullptr, c);
        // The == operator takes 0 and -0 as equal, so the sign is compared separately.
        EXPECT_TRUE(read == expected && std::signbit(read) == std::signbit(expected)) << text;
    }
}

} // namespace
