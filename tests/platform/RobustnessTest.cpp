/*
 * Feeds random input to the routines that format and read numbers, dates, CP932 text and settings
 * files, and checks properties that must hold whatever the input is: length limits, reading back,
 * agreement between related functions, untouched output on failure. The piece lists and
 * anyArgument supply the raw material, RandomInput draws from it, and a HangWatch is told the
 * current input before the routine under test runs. Fixed cases beside the random loops pin limits
 * that chance might miss. The tests share no changing state, and each ends by comparing its
 * elapsed time with the common budget.
 */
#include "platform/Codec.h"
#include "platform/DelphiFormat.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"

#include "support/RandomInput.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

// Thousands of random inputs per text routine: none may crash, hang, trip
// a sanitizer or give a result of the wrong kind.
namespace {

// Complete tokens are mixed with halves such as a single quote or a bare "E", so the patterns
// built from them are often unbalanced or cut short.
const QStringList floatPatternPieces = {
    "0", "#", "0", "#", ",", ".", ";", "E+", "E-", "e+", "e-", "00", "'", "\"", "'h'", "\"円\"", "h", " ", "-",
    "0.00", "#,##0", "##0.00", ";; ", "%", "時間", "\\", "E", "0000000000000000000000000000000"};

const QStringList datePatternPieces = {"y", "yy", "yyyy", "m", "mm", "mmm", "mmmm", "d", "dd", "ddd", "dddd",
    "ddddd", "dddddd", "h", "hh", "n", "nn", "s", "ss", "z", "zzz", "t", "tt", "c", "g", "gg", "e", "ee", "aaa",
    "aaaa", "am/pm", "a/p", "ampm", "AM/PM", "A/P", "'", "\"", "'年'", "/", ":", " ", "年", "-", "M", "D", "Y"};

// Some widths and indexes exceed an int (99999999999 against 2147483647), some sit exactly on its
// maximum, and the full-width digits look like numbers without being ASCII.
const QStringList formatPatternPieces = {"%", "%s", "%d", "%f", "%x", "%%", "%-", "%.", "%*", "%*.*", "%1:",
    "%0:", "%99999999999:", "%99999999999s", "%2147483647.2147483647d", "%-12.12s", "%6s", "%.3f", "%.100f",
    "%12.4n", "%m", "%e", "%.0e", "%g", "%u", "%.9d", "%-6s", "%１d", "%.２f", "s", "d", "-", ".", "*", "1", "12",
    "abc", "時間", " "};

// Draws one argument for Delphi::format without looking at the pattern, so specifiers and argument
// types often disagree. Draws 7 to 9 all land in the default branch, which gives small integers a
// larger share than the special kinds.
QVariant anyArgument(RandomInput &r)
{
    switch (r.intIn(0, 9)) {
    case 0:
        return QVariant();
    case 1:
        return QVariant(r.anyInt());
    case 2:
        // INT_MAX is widened before 1 is added, because the sum would overflow an int. The result,
        // 2147483648, is the smallest positive value that needs 64 bits.
        return QVariant(qlonglong(r.pick<qlonglong>({LLONG_MIN, LLONG_MAX, 0, -1, qlonglong(INT_MAX) + 1})));
    case 3:
        return QVariant(double(r.anyNumber()));
    case 4:
        return QVariant(r.chance(50));
    case 5:
        return QVariant(r.anyText(4));
    case 6:
        return QVariant(QDate(2024, 1, 2));
    default:
        return QVariant(r.intIn(-1000, 1000));
    }
}

// A decimal number text as the formatters write it.
bool isPlainNumberText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]*(\\.[0-9]+)?(E[-+]?[0-9]+)?$"));
    // Each part of the pattern is optional, so it would also match an empty text and a lone "-";
    // both are ruled out here.
    return number.match(text).hasMatch() && !text.isEmpty() && text != QLatin1String("-");
}

// The first loop tries arbitrary patterns and can check only the NaN text and the length. The
// second keeps to "0.00", where the result can be read back and compared with the value.
TEST(Robustness, FormatFloatPatternsAndValues)
{
    RandomInput r(20240601);
    HangWatch watch("formatFloat");
    for (int n = 0; n < 4000; ++n) {
        const QString pattern = r.textOf(floatPatternPieces, 10);
        const long double value = r.anyNumber();
        // The value is narrowed to double for this label only; formatFloat gets the full long
        // double, so a huge value may show as "inf" here and still be finite.
        watch.start(pattern + QStringLiteral(" / ") + QString::number(double(value), 'g', 21));
        const QString text = Delphi::formatFloat(pattern, value);
        if (std::isnan(value)) {
            EXPECT_EQ(text, QStringLiteral("NAN"));
        }
        // Every place is a digit, a sign, a separator or a literal of the
        // pattern: the text cannot grow beyond the number's own digits (4933
        // for the largest long double) and their separators.
        if (std::isfinite(value)) {
            // 4933 digits need 1644 group separators, 6577 characters together, so 7000 leaves
            // room for the number itself and the pattern term covers literals. A pattern of 10
            // characters may give up to 7030.
            EXPECT_LE(text.size(), 3 * pattern.size() + 7000) << pattern.toStdString();
        }
    }
    // Plain patterns read back as the value they show.
    for (int n = 0; n < 3000; ++n) {
        const long double value = r.anyNumber();
        // The isfinite test is needed for NaN: every ordering comparison with NaN is false, so the
        // magnitude test alone would let it through.
        if (!std::isfinite(value) || std::fabs(value) > 1e18L)
            continue;
        watch.start(QString::number(double(value), 'g', 21));
        const QString text = Delphi::formatFloat(QStringLiteral("0.00"), value);
        long double back = 0;
        ASSERT_TRUE(Delphi::tryStrToFloat(text, back)) << text.toStdString();
        // Two decimals can be off by half of the last place, 0.005: 2.344 shown as 2.34 differs by
        // 0.004. The relative term allows for binary rounding in large values; at 1e15 it adds 1.
        EXPECT_LE(std::fabs(back - value), 0.005L + std::fabs(value) * 1e-15L) << text.toStdString();
    }
    EXPECT_LT(watch.elapsedMs(), RobustnessRunBudgetMs);
}

TEST(Robustness, FloatToStrReadsBack)
{
    RandomInput r(7);
    HangWatch watch("floatToStr");
    for (int n = 0; n < 5000; ++n) {
        const long double value = r.anyNumber();
        watch.start(QString::number(double(value), 'g', 21));
        const QString text = Delphi::floatToStr(value);
        // NaN and the infinities are settled first because their words do not fit the number
        // pattern checked below.
        if (std::isnan(value)) {
            EXPECT_EQ(text, QStringLiteral("NAN"));
            continue;
        }
        if (std::isinf(value)) {
            EXPECT_EQ(text, value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));
            continue;
        }
        ASSERT_TRUE(isPlainNumberText(text)) << text.toStdString();
        // 15 significant digits; the largest values may round past the
        // largest long double.
        if (std::fabs(value) > 1e4900L)
            continue;
        long double back = 0;
        ASSERT_TRUE(Delphi::tryStrToFloat(text, back)) << text.toStdString();
        // Numbers below the smallest normal long double lose significant bits, so no relative
        // tolerance holds there. The factor 1e20 keeps the comparison well away from that range;
        // smaller values and zero only have to be readable.
        if (value != 0 && std::fabs(value) > std::numeric_limits<long double>::min() * 1e20L) {
            // Rounding to 15 significant digits is worst just above a power of ten: near 1 the
            // last place is 1e-14 and half of it 5e-15. The tolerance is twice that.
            EXPECT_LE(std::fabs(back - value), std::fabs(value) * 1e-14L) << text.toStdString();
        }
    }
    EXPECT_LT(watch.elapsedMs(), RobustnessRunBudgetMs);
}

TEST(Robustness, FormatDateTimePatterns)
{
    RandomInput r(1234);
    HangWatch watch("formatDateTime");
    for (int n = 0; n < 4000; ++n) {
        const QString pattern = r.textOf(datePatternPieces, 12);
        const QDate date = r.anyDate();
        // A default QTime is invalid. QDateTime replaces it by midnight when the date is valid,
        // and stays invalid when the date is not.
        const QTime time = r.chance(10) ? QTime() : QTime(r.intIn(0, 23), r.intIn(0, 59), r.intIn(0, 59), r.intIn(0, 999));
        watch.start(pattern + QStringLiteral(" / ") + date.toString(Qt::ISODate));
        const QString a = Delphi::formatDateTime(pattern, QDateTime(date, time));
        const QString b = Delphi::formatDateTime(pattern, date);
        // Each pattern character gives a few characters at most.
        EXPECT_LE(a.size(), 40 * pattern.size() + 40) << pattern.toStdString();
        // The added 40 lets even an empty pattern produce some text; a pattern of 5 characters may
        // give up to 240.
        EXPECT_LE(b.size(), 40 * pattern.size() + 40) << pattern.toStdString();
        if (!date.isValid()) {
            EXPECT_TRUE(Delphi::dayName(date).isEmpty());
        }
    }
    EXPECT_LT(watch.elapsedMs(), RobustnessRunBudgetMs);
}

TEST(Robustness, FormatPatternsAndArguments)
{
    RandomInput r(99);
    HangWatch watch("format");
    for (int n = 0; n < 5000; ++n) {
        const QString pattern = r.textOf(formatPatternPieces, 8);
        QVariantList args;
        const int count = r.intIn(0, 4);
        for (int i = 0; i < count; ++i)
            args.append(anyArgument(r));
        watch.start(pattern);
        // Both outcomes are acceptable: a text of bounded length, or an Exception with a message.
        // An exception of another type is not caught here and fails the test.
        try {
            const QString text = Delphi::format(pattern, args);
            // Widths and precisions are bounded: a column, not a memory hog.
            EXPECT_LE(text.size(), 20 * pattern.size() + 100000) << pattern.toStdString();
        } catch (const Exception &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
    // The extremes of the integer range print as themselves.
    EXPECT_EQ(Delphi::format(QStringLiteral("%d"), {QVariant(qlonglong(LLONG_MIN))}),
              QStringLiteral("-9223372036854775808"));
    // A precision on %d is a minimum count of digits. The number has 19, so two zeros go between
    // the sign and the digits. Its magnitude does not fit a qlonglong, so simply negating it would
    // overflow.
    EXPECT_EQ(Delphi::format(QStringLiteral("%.21d"), {QVariant(qlonglong(LLONG_MIN))}),
              QStringLiteral("-009223372036854775808"));
    EXPECT_EQ(Delphi::format(QStringLiteral("%d"), {QVariant(qlonglong(LLONG_MAX))}),
              QStringLiteral("9223372036854775807"));
    // A width nobody can print is a bad pattern, not an exhausted memory.
    EXPECT_THROW(Delphi::format(QStringLiteral("%2000000000s"), {QVariant(QStringLiteral("x"))}), Exception);
    // "*" takes the width from the argument list, so the limit must hold for that value as well as
    // for digits in the pattern.
    EXPECT_THROW(Delphi::format(QStringLiteral("%*s"), {QVariant(2000000000), QVariant(QStringLiteral("x"))}),
                 Exception);
    // The precision is limited like the width, since it would ask for as many zeros.
    EXPECT_THROW(Delphi::format(QStringLiteral("%.2000000000d"), {QVariant(5)}), Exception);
    // Only ASCII digits make a width.
    EXPECT_THROW(Delphi::format(QStringLiteral("%１d"), {QVariant(5)}), Exception);
    EXPECT_LT(watch.elapsedMs(), RobustnessRunBudgetMs);
}

TEST(Robustness, NumberTextReaders)
{
    RandomInput r(4242);
    HangWatch watch("tryStrToFloat/strToIntDef");
    // strToIntDef reports failure only by returning the default, so an unlikely number stands for
    // it. A text that really reads as 123456789 merely skips the check.
    const int sentinel = 123456789;
    for (int n = 0; n < 6000; ++n) {
        const QString text = r.anyText(6);
        watch.start(text);
        // A recognizable start value shows whether a failed read left its output parameter alone.
        long double value = -77;
        if (Delphi::tryStrToFloat(text, value)) {
            EXPECT_TRUE(std::isfinite(value)) << text.toStdString();
        } else {
            EXPECT_EQ(value, -77) << "value changed on failure: " << text.toStdString();
        }
        const int i = Delphi::strToIntDef(text, sentinel);
        if (i != sentinel) {
            // Only ASCII signs, digits and hex marks make a number.
            static const QRegularExpression integer(QStringLiteral("^[-+]?(\\$|0[xX])?[0-9A-Fa-f]+$"));
            // This checks the characters and their order, not the value: hex digits pass even
            // without a hex mark. Blanks around the number are allowed, hence the trimming.
            EXPECT_TRUE(integer.match(text.trimmed()).hasMatch()) << text.toStdString();
        }
    }
    // Every int reads back, blanks and a plus sign allowed.
    for (int n = 0; n < 3000; ++n) {
        const int v = r.anyInt();
        // The plus sign is added only to values from 0 up, because QString::number already writes
        // the minus and "+-5" is not a number.
        const QString text = (r.chance(50) ? QStringLiteral("  ") : QString())
            + (v >= 0 && r.chance(30) ? QStringLiteral("+") : QString()) + QString::number(v);
        // The default always differs from the expected value, 1 for 0 and 0 for anything else, so
        // a failed read cannot pass as a correct one.
        EXPECT_EQ(Delphi::strToIntDef(text, v == 0 ? 1 : 0), v) << text.toStdString();
    }
    // One step beyond either end of the int range must give the default and not wrap around;
    // 2147483648 wrapped would be -2147483648.
    EXPECT_EQ(Delphi::strToIntDef(QStringLiteral("2147483648"), 5), 5);
    EXPECT_EQ(Delphi::strToIntDef(QStringLiteral("-2147483649"), 5), 5);
    EXPECT_EQ(Delphi::strToIntDef(QStringLiteral("１２"), 5), 5);
    long double v = 0;
    // The exponent is beyond the largest long double, so the reader must report failure and not
    // infinity.
    EXPECT_FALSE(Delphi::tryStrToFloat(QStringLiteral("1e5000"), v));
    EXPECT_FALSE(Delphi::tryStrToFloat(QStringLiteral("nan"), v));
    EXPECT_FALSE(Delphi::tryStrToFloat(QStringLiteral("１"), v));
    EXPECT_LT(watch.elapsedMs(), RobustnessRunBudgetMs);
}

TEST(Robustness, Cp932BytesAndCuts)
{
    RandomInput r(932);
    HangWatch watch("Codec");
    for (int n = 0; n < 3000; ++n) {
        const QByteArray bytes = r.anyBytes();
        // The label is in hex because arbitrary bytes need not form readable text.
        watch.start(QString::fromLatin1(bytes.toHex()));
        const QString text = Codec::fromCp932(bytes);
        if (!bytes.isEmpty()) {
            EXPECT_FALSE(text.isEmpty());
        }
        // Whatever came in, the text converts back with one byte per "?".
        EXPECT_EQ(Codec::toCp932(text).size(), Codec::cp932Length(text));
    }
    for (int n = 0; n < 4000; ++n) {
        const QString text = r.anyText(10);
        // The usual range covers widths below zero, shorter than the text and longer than it. The
        // picked values add INT_MIN, where careless subtraction overflows, and 1, which is too
        // narrow for a two-byte character.
        const int width = r.chance(10) ? r.pick({INT_MIN, -1, 0, 1, 2}) : r.intIn(-50, 300);
        watch.start(text + QStringLiteral(" / ") + QString::number(width));
        const int length = Codec::cp932Length(text);
        EXPECT_EQ(Codec::toCp932(text).size(), length) << text.toStdString();
        // The cut must be a prefix of at most width bytes. For "あい", two bytes a character, width
        // 3 can keep no more than "あ", and the padding below must then fill the third byte. A
        // negative width counts as 0 and leaves nothing.
        const QString cut = Codec::cutCp932(text, width);
        EXPECT_TRUE(text.startsWith(cut));
        EXPECT_LE(Codec::cp932Length(cut), qMax(0, width));
        // Never half a surrogate pair.
        if (!cut.isEmpty() && cut.size() < text.size()) {
            // Only a pair split by the cut is an error; a high surrogate that already stood alone
            // in the text may end the cut.
            EXPECT_FALSE(cut.back().isHighSurrogate() && text.at(cut.size()).isLowSurrogate());
        }
        if (length <= width) {
            EXPECT_EQ(cut, text);
        }
        const QString right = Codec::padRightCp932(text, width);
        const QString left = Codec::padLeftCp932(text, width);
        EXPECT_EQ(Codec::cp932Length(right), qMax(0, width)) << text.toStdString() << " " << width;
        EXPECT_EQ(Codec::cp932Length(left), qMax(0, width)) << text.toStdString() << " " << width;
        EXPECT_TRUE(right.startsWith(cut));
        // Padding on the left still shortens at the end: the result finishes with the same cut,
        // which is the beginning of the text and not its tail.
        EXPECT_TRUE(left.endsWith(cut));
    }
    EXPECT_LT(watch.elapsedMs(), RobustnessRunBudgetMs);
}

// The pieces mix all three line endings, section names that differ only in case, lines lacking a
// key or a value, and number texts that are out of range for some readers.
const QStringList iniPieces = {"[", "]", "=", ";", "\n", "\r\n", "\r", " ", "\t", "Section", "Key", "Value", "[A]",
    "[a]", "\nk=v\n", "k=", "=v", "1", "-5", "0x10", "1e30", "nan", "設定", "ｶﾅ", "\xEF\xBB\xBF", "\n[A]\n"};

// Each round writes a random file, reads all that the parser found in it, then adds three values,
// saves, and reads them through a second object. Damaged content must therefore neither stop the
// reading nor spoil later writes.
TEST(Robustness, SettingsFileContents)
{
    RandomInput r(1041);
    HangWatch watch("TMemIniFile");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    for (int n = 0; n < 1500; ++n) {
        QByteArray bytes;
        // Raw bytes test the parser on content in no particular encoding; the other two branches
        // give structured text in UTF-8 and in CP932, so both encodings are read.
        switch (r.intIn(0, 2)) {
        case 0:
            bytes = r.anyBytes(300);
            break;
        case 1:
            bytes = r.textOf(iniPieces, 40).toUtf8();
            break;
        default:
            bytes = Codec::toCp932(r.textOf(iniPieces, 40));
        }
        watch.start(QString::fromLatin1(bytes.left(150).toHex()));
        {
            // The file object lives in its own block so that its destructor flushes and closes the
            // file before TMemIniFile opens it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        TMemIniFile ini(path);
        const QStringList sections = ini.readSections();
        for (const QString &section : sections) {
            EXPECT_TRUE(ini.sectionExists(section));
            const QStringList keys = ini.readSection(section);
            // The listings must agree with each other and with the lookups: a listed section or
            // key is found under its listed name, and a section has as many values as keys.
            EXPECT_EQ(ini.readSectionValues(section).size(), keys.size());
            for (const QString &key : keys) {
                EXPECT_TRUE(ini.valueExists(section, key));
                // The integer and boolean results are dropped because any value will do; the calls
                // only have to return. The float must also be finite, although "nan" is among the
                // pieces.
                ini.readInteger(section, key, 0);
                ini.readBool(section, key, false);
                const double f = ini.readFloat(section, key, 0.5);
                EXPECT_TRUE(std::isfinite(f));
            }
        }
        // What is written reads back after the file is written and read.
        const QString value = r.anyText(6);
        ini.writeString(QStringLiteral("Robust"), QStringLiteral("Text"), value);
        const int number = r.anyInt();
        ini.writeInteger(QStringLiteral("Robust"), QStringLiteral("Number"), number);
        // Narrowing to double can turn a large finite long double into infinity, so the checks
        // below look at this value and not at the number drawn.
        const double real = double(r.anyNumber());
        ini.writeFloat(QStringLiteral("Robust"), QStringLiteral("Real"), real);
        ASSERT_NO_THROW(ini.updateFile());
        // A new object has to load the file from disk, so values held only in the first object's
        // memory cannot satisfy the checks.
        TMemIniFile again(path);
        // A line break would end the entry in the file, so each one is expected back as a single
        // space: "a\r\nb" returns with two spaces between the letters.
        QString expected = value;
        expected.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Lone surrogates cannot be written as UTF-8.
        if (QString::fromUtf8(expected.toUtf8()) == expected) {
            EXPECT_EQ(again.readString(QStringLiteral("Robust"), QStringLiteral("Text"), QString()), expected);
        }
        EXPECT_EQ(again.readInteger(QStringLiteral("Robust"), QStringLiteral("Number"), 0), number);
        // The default -1 reveals an unreadable number. Finite values outside 1e-300 to 1e300, zero
        // included, are written but not compared.
        const double realBack = again.readFloat(QStringLiteral("Robust"), QStringLiteral("Real"), -1);
        if (std::isfinite(real) && std::fabs(real) > 1e-300 && std::fabs(real) < 1e300) {
            EXPECT_NEAR(realBack, real, std::fabs(real) * 1e-14) << real;
        } else if (!std::isfinite(real)) {
            EXPECT_EQ(realBack, -1); // "NAN" and "INF" are no numbers: the default
        EXPECT_EQ(again.readSections().size(), ini.readSections().size());
        }
    }
    EXPECT_LT(watch.elapsedMs(), RobustnessRunBudgetMs);
}

} // namespace
