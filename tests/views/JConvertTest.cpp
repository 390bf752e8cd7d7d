#include "views/jconvert.h"
#include "platform/Codec.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

QByteArray sjis(const char *utf8)
{
    return Codec::toCp932(QString::fromUtf8(utf8));
}

const QByteArray In = QByteArray("\x1b$B");
const QByteArray Out = QByteArray("\x1b(B");

// ESC $ B + JIS bytes (hex) + ESC ( B.
QByteArray kanjiRun(const char *jisHex)
{
    return In + hex(jisHex) + Out;
}

bool sevenBit(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Two-byte mode is entered and left in pairs and never holds CR or LF.
bool modesBalanced(const QByteArray &bytes)
{
    bool kanji = false;
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes.mid(i, 3) == In) {
            if (kanji)
                return false;
            kanji = true;
            i += 2;
        } else if (bytes.mid(i, 3) == Out) {
            if (!kanji)
                return false;
            kanji = false;
            i += 2;
        } else if (kanji && (bytes.at(i) == '\r' || bytes.at(i) == '\n')) {
            return false;
        }
    }
    return !kanji;
}

} // namespace

TEST(JConvertTest, DoubleByteCharactersGiveTheirJisPair)
{
    struct Case
    {
        const char *sjis, *jis;
    } cases[] = {{"82A0", "2422"}, {"8ABF", "3441"}, {"8E9A", "3B7A"}, {"889F", "3021"}, {"9FFC", "5E7E"},
        {"E040", "5F21"}, {"EAA4", "7426"}, {"8140", "2121"}, {"8754", "2D35"}};
    for (const Case &c : cases) {
        const QByteArray s = hex(c.sjis);
        EXPECT_EQ(SjisToJisPair(static_cast<unsigned char>(s[0]), static_cast<unsigned char>(s[1])), hex(c.jis))
            << c.sjis;
    }
}

TEST(JConvertTest, ConversionTable)
{
    struct Case
    {
        const char *what;
        QByteArray input, expected;
    } cases[] = {
        {"empty", QByteArray(), QByteArray()},
        {"ASCII", QByteArray("Shift 9:30-18:00\r\n"), QByteArray("Shift 9:30-18:00\r\n")},
        {"kanji", sjis("漢字"), kanjiRun("34413B7A")},
        {"closed at the end after ASCII", sjis("a漢b"), "a" + kanjiRun("3441") + "b"},
        {"closed before CR LF and reopened", sjis("あ\r\nい"), kanjiRun("2422") + "\r\n" + kanjiRun("2424")},
        {"closed before a lone LF", sjis("あ\nい"), kanjiRun("2422") + "\n" + kanjiRun("2424")},
        // Half-width katakana become full-width, sound marks joined.
        {"ｶﾞ", hex("B6DE"), kanjiRun("252C")},
        {"ﾊﾟ", hex("CADF"), kanjiRun("2551")},
        {"ﾊﾞ", hex("CADE"), kanjiRun("2550")},
        {"ﾎﾟ", hex("CEDF"), kanjiRun("255D")},
        {"ｳﾞ", hex("B3DE"), kanjiRun("2574")},
        {"ﾄﾞ", hex("C4DE"), kanjiRun("2549")},
        {"ﾞ alone", hex("DE"), kanjiRun("212B")},
        {"ﾟ alone", hex("DF"), kanjiRun("212C")},
        {"ｱﾞ takes no mark", hex("B1DE"), kanjiRun("2522212B")},
        {"ｶﾟ takes no semi-voiced mark", hex("B6DF"), kanjiRun("252B212C")},
        {"ﾅﾞ takes no mark", hex("C5DE"), kanjiRun("254A212B")},
        {"ｳﾟ", hex("B3DF"), kanjiRun("2526212C")},
        {"row-1 signs ｡｢｣､･ｰ", hex("A1A2A3A4A5B0"), kanjiRun("21232156215721222126213C")},
        {"ｦ ﾝ", hex("A6DD"), kanjiRun("25722573")},
        {"half-width mixed with kanji", hex("B6DE") + sjis("店"), kanjiRun("252C4539")},
        // Mended inputs: every byte that is no character becomes 〓.
        {"0x80", hex("80"), kanjiRun("222E")},
        {"0xA0", hex("A0"), kanjiRun("222E")},
        {"FD FE FF", hex("FDFEFF"), kanjiRun("222E222E222E")},
        {"lead byte at the end", QByteArray("a") + hex("82"), "a" + kanjiRun("222E")},
        {"lead byte before CR", hex("820D0A"), kanjiRun("222E") + "\r\n"},
        {"lead byte before 0x7F", hex("827F"), kanjiRun("222E") + "\x7f"},
        {"user-defined code", hex("F040F9FC"), kanjiRun("222E222E")},
        {"unassigned code", hex("FCFC"), kanjiRun("222E")},
        // IBM codes take the same character's NEC code.
        {"髙 (IBM)", hex("FBFC"), kanjiRun("7C62")},
        {"髙 (NEC)", hex("EEE0"), kanjiRun("7C62")},
        {"Ⅰ (IBM)", hex("FA4A"), kanjiRun("2D35")},
        {"㈱ (IBM)", hex("FA58"), SjisToIso2022Jp(hex("878A"))},
        {"∵ (IBM)", hex("FA5B"), kanjiRun("2268")},
    };
    for (const Case &c : cases) {
        const QByteArray out = SjisToIso2022Jp(c.input);
        EXPECT_EQ(out.toHex(' '), c.expected.toHex(' ')) << c.what;
        EXPECT_TRUE(sevenBit(out)) << c.what;
        EXPECT_TRUE(modesBalanced(out)) << c.what;
    }
}

TEST(JConvertTest, IbmExtensionsKeepTheirCharacter)
{
    // Every IBM code becomes a NEC or JIS code of the same character.
    for (int lead = 0xFA; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F || (lead == 0xFC && trail > 0x4B))
                continue;
            const QByteArray ibm = QByteArray() + char(lead) + char(trail);
            const QByteArray out = SjisToIso2022Jp(ibm);
            ASSERT_TRUE(sevenBit(out)) << ibm.toHex().constData();
            ASSERT_EQ(out.size(), 8);
            // Back from JIS to Shift-JIS by the inverse arithmetic.
            const int j1 = out.at(3), j2 = out.at(4);
            const int s1 = (j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0);
            const int s2 = j2 + (j1 % 2 ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
            const QByteArray back = QByteArray() + char(s1) + char(s2);
            EXPECT_EQ(Codec::fromCp932(back), Codec::fromCp932(ibm)) << ibm.toHex().constData();
            EXPECT_NE(Codec::fromCp932(back), QStringLiteral("\uFFFD"));
        }
    }
}

// The ISO-2022-JP text of an encoded word.
QByteArray wordText(const QByteArray &word)
{
    if (!word.startsWith("=?ISO-2022-JP?B?") || !word.endsWith("?="))
        return "not a word: " + word;
    return QByteArray::fromBase64(word.mid(16, word.size() - 18), QByteArray::AbortOnBase64DecodingErrors);
}

// Checks what every header text must meet: each word at most its limit and
// complete by itself, and the words together the text's own conversion (a
// switch back to ASCII directly followed by a switch to two-byte mode is
// only where one word ends and the next begins).
void expectWholeWords(const QByteArray &input, int firstLimit)
{
    const QList<QByteArray> words = EncodeHeaderWords(input, firstLimit);
    EXPECT_EQ(words.isEmpty(), input.isEmpty());
    QByteArray joined;
    for (int i = 0; i < words.size(); ++i) {
        EXPECT_LE(words[i].size(), i == 0 ? firstLimit : 75) << input.toHex().constData();
        const QByteArray text = wordText(words[i]);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_TRUE(sevenBit(text) && modesBalanced(text)) << input.toHex().constData();
        joined += text;
    }
    EXPECT_EQ(joined.replace(Out + In, ""), SjisToIso2022Jp(input)) << input.toHex().constData();
}

// A body conversion with a line limit: no line longer, and without the
// breaks it made the conversion without a limit (inputs without CR or LF).
void expectBrokenLines(const QByteArray &input, int limit)
{
    const QByteArray out = SjisToIso2022Jp(input, limit);
    for (const QByteArray &line : out.split('\n'))
        EXPECT_LE(line.size() - (line.endsWith('\r') ? 1 : 0), limit) << input.toHex().constData();
    EXPECT_TRUE(modesBalanced(out));
    QByteArray joined = out;
    joined.replace(Out + "\r\n" + In, "").replace("\r\n", "");
    EXPECT_EQ(joined, SjisToIso2022Jp(input)) << input.toHex().constData();
}

TEST(JConvertTest, RandomBytesGiveSevenBitTextWithBalancedModes)
{
    std::mt19937 engine(20240520);
    for (int round = 0; round < 2000; ++round) {
        QByteArray input;
        const int length = std::uniform_int_distribution<int>(0, 120)(engine);
        for (int i = 0; i < length; ++i) {
            // Sound marks often, so that some fall where a word ends.
            const int pick = std::uniform_int_distribution<int>(0, 9)(engine);
            input += pick == 0 ? char(0xDE) : char(std::uniform_int_distribution<int>(0, 255)(engine));
        }
        const QByteArray body = SjisToIso2022Jp(input);
        ASSERT_TRUE(sevenBit(body)) << input.toHex().constData();
        ASSERT_TRUE(modesBalanced(body)) << input.toHex().constData();
        expectWholeWords(input, std::uniform_int_distribution<int>(30, 75)(engine));
        if (!input.contains('\r') && !input.contains('\n'))
            expectBrokenLines(input, std::uniform_int_distribution<int>(8, 40)(engine));
    }
}

TEST(JConvertTest, LongTextsKeepWithinTheirLimits)
{
    // 600 kanji, 499 kanji, and a mix of ASCII, kanji and half-width kana.
    const QByteArray kanji600 = sjis("来").repeated(600);
    const QByteArray kanji499 = sjis("勤").repeated(499);
    const QByteArray mixed = (sjis("シフト C:\\temp ~user ") + hex("B6DECADF") + "abc").repeated(60);
    for (const QByteArray &input : {kanji600, kanji499, mixed}) {
        expectWholeWords(input, 67);
        expectBrokenLines(input, MailLineLimit);
    }
    // Eighteen kanji fill a word: 3 + 36 + 3 bytes of text, 56 characters
    // of Base64.
    EXPECT_EQ(EncodeHeaderWords(kanji600).size(), 34);
    EXPECT_EQ(EncodeHeaderWords(kanji600).first(),
        "=?ISO-2022-JP?B?" + Base64Encode(In + hex("4D68").repeated(18) + Out) + "?=");
    // 499 kanji need 1,004 octets: the line is broken after 496.
    EXPECT_EQ(SjisToIso2022Jp(kanji499, MailLineLimit),
        In + hex("3650").repeated(496) + Out + "\r\n" + In + hex("3650").repeated(3) + Out);
}

TEST(JConvertTest, Base64)
{
    struct Case
    {
        const char *in, *out;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}};
    for (const Case &c : cases)
        EXPECT_EQ(Base64Encode(QByteArray(c.in)), QByteArray(c.out)) << c.in;
    EXPECT_EQ(Base64Encode(hex("FFFEFD00")), QByteArray("//79AA=="));
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(Base64Encode(QByteArray(n, 'x')).size(), 4 * ((n + 2) / 3)) << n;
}

TEST(JConvertTest, HeaderWords)
{
    auto word = [](const QByteArray &jis) { return "=?ISO-2022-JP?B?" + Base64Encode(jis) + "?="; };
    struct Case
    {
        const char *what;
        QByteArray input;
        QList<QByteArray> expected;
    } cases[] = {
        {"empty", QByteArray(), {}},
        {"ASCII", QByteArray("Taro <x>"), {word("Taro <x>")}},
        // The whole text is one word, ending switched back to ASCII.
        {"ab漢字cd", hex("61628ABF8E9A6364"), {word("ab" + kanjiRun("34413B7A") + "cd")}},
        {"ends in kanji", sjis("a漢字"), {word("a" + kanjiRun("34413B7A"))}},
        {"blanks stay inside", sjis("漢  字"), {word(kanjiRun("3441") + "  " + kanjiRun("3B7A"))}},
        {"trailing blank", sjis("漢 "), {word(kanjiRun("3441") + " ")}},
        {"specials of an address", sjis("山田, 太郎 (店長)"),
            {word(kanjiRun("3B334544") + ", " + kanjiRun("42404F3A") + " (" + kanjiRun("45394439") + ")")}},
        // Half-width katakana are widened.
        {"ﾔﾏﾀﾞ 太郎", hex("D4CFC0DE") + " " + sjis("太郎"),
            {word(kanjiRun("2564255E2540") + " " + kanjiRun("42404F3A"))}},
        {"lone 8-bit byte", QByteArray("a") + hex("80") + "b", {word("a" + kanjiRun("222E") + "b")}},
        // Nineteen kanji fill one word of 75 characters and start the next.
        {"nineteen kanji", sjis("来").repeated(19),
            {word(kanjiRun(QByteArray("4D68").repeated(18).constData())), word(kanjiRun("4D68"))}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EncodeHeaderWords(c.input), c.expected) << c.what;
}
