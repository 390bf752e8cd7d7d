/*
 * Pins the process-wide conventions that the platform layer sets: number punctuation, date format,
 * Japanese day names and the replacement of Windows font names by installed fonts. The tests read
 * them back through ordinary Qt objects, so the conventions must already be installed when a test
 * starts. Only the last test calls installLocaleConventions itself, to show that a repeated call
 * leaves the font table as it was.
 */
#include "platform/Locale.h"

#include <QDate>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

TEST(Locale, NumbersDatesAndDayNamesArePinned)
{
    // A default-constructed QLocale takes the process default, so these checks see what other code
    // gets without naming a locale.
    const QLocale locale;
    EXPECT_EQ(locale.decimalPoint(), QStringLiteral("."));
    EXPECT_EQ(locale.groupSeparator(), QStringLiteral(","));
    EXPECT_EQ(locale.toString(1234.5, 'f', 2), QStringLiteral("1,234.50"));
    EXPECT_EQ(locale.toDouble(QStringLiteral("2.5")), 2.5);
    EXPECT_EQ(shortDateFormat(), QStringLiteral("yyyy/MM/dd"));
    EXPECT_EQ(QDate(2024, 5, 6).toString(shortDateFormat()), QStringLiteral("2024/05/06"));
    const char *const names[] = {"月", "火", "水", "木", "金", "土", "日"};
    // Qt counts days from 1 for Monday to 7 for Sunday, so day 7 reads names[6], "日".
    for (int day = 1; day <= 7; ++day)
        EXPECT_EQ(locale.dayName(day, QLocale::NarrowFormat), QString::fromUtf8(names[day - 1])) << day;
    EXPECT_EQ(locale.dayName(7, QLocale::LongFormat), QStringLiteral("日曜日"));
    // the C library parses with "." too, whatever the environment said
    EXPECT_EQ(std::strtod("0.5", nullptr), 0.5);
}

TEST(Locale, WindowsFontsResolveToInstalledFontsOfTheSamePitch)
{
    const struct
    {
        const char *windowsName;
        const char *installed;
        bool fixedPitch;
    } cases[] = {
        {"ＭＳ ゴシック", "IPAGothic", true},
        {"MS Gothic", "IPAGothic", true},
        {"@ＭＳ ゴシック", "IPAGothic", true},
        {"ＭＳ Ｐゴシック", "IPAPGothic", false},
        {"MS PGothic", "IPAPGothic", false},
        {"ＭＳ 明朝", "IPAMincho", true},
        {"MS Mincho", "IPAMincho", true},
        {"ＭＳ Ｐ明朝", "IPAPMincho", false},
        {"Meiryo UI", "IPAPGothic", false},
        {"HG創英角ﾎﾟｯﾌﾟ体", "IPAPGothic", false},
        {"Tahoma", "DejaVu Sans", false},
        {"Arial Black", "DejaVu Sans", false},
    };
    for (const auto &c : cases) {
        const QString family = QString::fromUtf8(c.windowsName);
        EXPECT_EQ(substituteFontFamily(family), QString::fromUtf8(c.installed)) << c.windowsName;
        const QFont font(family, 20);
        // QFontInfo reports the font that was really matched, while QFont::family would only
        // repeat the requested name.
        EXPECT_EQ(QFontInfo(font).family(), QString::fromUtf8(c.installed)) << c.windowsName;
        // Fixed pitch as the MS faces have it: every half-width character
        // equally wide and a full-width one exactly two of them, so columns
        // counted in CP932 bytes line up.
        const QFontMetricsF m(font);
        const qreal narrow = m.horizontalAdvance(QStringLiteral("i"));
        const bool fixed = qFuzzyCompare(narrow, m.horizontalAdvance(QStringLiteral("W")))
            && qFuzzyCompare(2 * narrow, m.horizontalAdvance(QStringLiteral("あ")));
        EXPECT_EQ(fixed, c.fixedPitch) << c.windowsName;
    }
    // A family without a substitute comes back unchanged.
    EXPECT_EQ(substituteFontFamily(QStringLiteral("Courier New")), QStringLiteral("Courier New"));
}

TEST(Locale, InstallingTwiceChangesNothing)
{
    // Taken before the repeated call; the size check below keeps two empty lists from passing as
    // equal.
    const QStringList before = QFont::substitutes(QStringLiteral("ＭＳ ゴシック"));
    installLocaleConventions();
    EXPECT_EQ(QFont::substitutes(QStringLiteral("ＭＳ ゴシック")), before);
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before.first().compare(QStringLiteral("IPAGothic"), Qt::CaseInsensitive), 0);
}

} // namespace
