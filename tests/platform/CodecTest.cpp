/*
 * Checks the conversion between QString and CP932 bytes, and the helpers that measure, cut and pad
 * text by its CP932 byte count instead of its character count. The tests run tables of samples,
 * mostly Japanese, through them. cp932Length is first compared with the real conversion and then
 * serves to check the cut and padded results.
 */
#include "platform/Codec.h"

#include <gtest/gtest.h>

namespace {

TEST(Codec, RoundTripsCp932)
{
    // Backslash and tilde are included because JIS variants read those two bytes as a yen sign and
    // an overline; here they must come back unchanged.
    const QString text = QStringLiteral("ｱｲｳ予定シフト①～髙﨑Ａ\\~");
    EXPECT_EQ(Codec::fromCp932(Codec::toCp932(text)), text);
    EXPECT_EQ(Codec::toCp932(QStringLiteral("ｱ")), QByteArray("\xB1"));
    EXPECT_EQ(Codec::toCp932(QStringLiteral("あ")), QByteArray("\x82\xA0"));
    EXPECT_EQ(Codec::toCp932(QStringLiteral("①")), QByteArray("\x87\x40")); // NEC special row
    EXPECT_EQ(Codec::toCp932(QStringLiteral("～")), QByteArray("\x81\x60")); // code page 932, not JIS
}

TEST(Codec, UnmappableAndInvalid)
{
    // characters outside CP932, including a surrogate pair, become one "?"
    EXPECT_EQ(Codec::toCp932(QStringLiteral("a😀b한c")), QByteArray("a?b?c"));
    // A lead byte with no second byte after it becomes one replacement character.
    EXPECT_EQ(Codec::fromCp932(QByteArray("a\x81")), QStringLiteral("a\uFFFD"));
    // What the stray byte itself turns into is left open; it must not swallow the letter after it.
    EXPECT_EQ(Codec::fromCp932(QByteArray("\xA0z")).right(1), QStringLiteral("z"));
    EXPECT_TRUE(Codec::toCp932(QString()).isEmpty());
    EXPECT_TRUE(Codec::fromCp932(QByteArray()).isEmpty());
}

TEST(Codec, ByteWidths)
{
    // For example the last text: 早番 takes 4 bytes, the brackets 2, the kana with its separate mark
    // 5, the blank 1 and 9:00 takes 4, together 16.
    const struct
    {
        const char *text;
        int bytes;
    } cases[] = {
        {"", 0},
        {"abc 123", 7},
        {"山田太郎", 8},
        {"ｱｲｳｴｵ", 5}, // half-width katakana are single bytes
        {"ﾃﾞｰﾀ", 4}, // so is the separate voiced mark
        {"ABCｱｲｳ山", 8},
        {"Ａ１　", 6}, // full-width letters, digits and blank
        {"①～髙", 6}, // NEC and IBM extensions
        {"😀", 1}, // outside CP932: written as "?"
        {"한", 1},
        {"早番(ﾊﾔﾊﾞﾝ) 9:00", 16},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(Codec::cp932Length(text), c.bytes) << c.text;
        // the count is always what the conversion really writes
        EXPECT_EQ(Codec::toCp932(text).size(), c.bytes) << c.text;
    }
}

TEST(Codec, CutsNeverSplitACharacter)
{
    // The result is the longest run of whole characters that fits: with 3 bytes, 山 takes 2 and 田
    // would need 4, so only 山 stays. The emoji is two QChars but one byte, so it is kept or
    // dropped as a pair. The cut returns the original character, not the "?".
    const struct
    {
        const char *text;
        int maxBytes;
        const char *expected;
    } cases[] = {
        {"山田太郎", 3, "山"},
        {"山田太郎", 4, "山田"},
        {"山田太郎", 100, "山田太郎"},
        {"a山", 2, "a"},
        {"ｱ山", 2, "ｱ"},
        {"ｱ山", 3, "ｱ山"},
        {"山", 1, ""},
        {"abc", 0, ""},
        {"abc", -1, ""},
        {"😀a", 1, "😀"},
        {"a😀", 1, "a"},
        {"ﾊﾞﾝ", 2, "ﾊﾞ"},
    };
    for (const auto &c : cases) {
        const QString cut = Codec::cutCp932(QString::fromUtf8(c.text), c.maxBytes);
        EXPECT_EQ(cut, QString::fromUtf8(c.expected)) << c.text << " to " << c.maxBytes;
        // A negative limit counts as 0, since a length cannot go below that.
        EXPECT_LE(Codec::cp932Length(cut), qMax(0, c.maxBytes));
    }
}

TEST(Codec, PaddingToExactWidths)
{
    // The width is both minimum and maximum, so longer text is cut first: 山田太 has 6 bytes, and at
    // width 5 it keeps 山田 with 4 and gains one blank.
    const struct
    {
        const char *text;
        int width;
        // Named after the side that gets the blanks, so the text itself stands at the left.
        const char *right; // "%-ns"
        const char *left; // "%ns"
    } cases[] = {
        {"山田", 6, "山田  ", "  山田"},
        {"ｱｲ", 4, "ｱｲ  ", "  ｱｲ"},
        {"山田太", 5, "山田 ", " 山田"}, // the cut stops before half a character, a blank fills
        {"abc", 3, "abc", "abc"},
        {"", 2, "  ", "  "},
        {"abc", 0, "", ""},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString right = Codec::padRightCp932(text, c.width);
        const QString left = Codec::padLeftCp932(text, c.width);
        EXPECT_EQ(right, QString::fromUtf8(c.right)) << c.text;
        EXPECT_EQ(left, QString::fromUtf8(c.left)) << c.text;
        EXPECT_EQ(Codec::cp932Length(right), c.width);
        EXPECT_EQ(Codec::cp932Length(left), c.width);
    }
}

} // namespace
