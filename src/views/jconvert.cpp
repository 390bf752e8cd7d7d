#include "views/jconvert.h"

namespace {

const char EscKanji[] = "\x1b$B";
const char EscAscii[] = "\x1b(B";
const char WordOpen[] = "=?ISO-2022-JP?B?";
const char WordClose[] = "?=";

// The geta mark 〓, written for every byte that is no character.
const unsigned char GetaJ1 = 0x22, GetaJ2 = 0x2E;

// Second JIS byte of the full-width form of each half-width byte 0xA0 + i.
// clang-format off
const unsigned char HankanaTable[64] = {
    0x00, 0x23, 0x56, 0x57, 0x22, 0x26, 0x72, 0x21, 0x23, 0x25, 0x27, 0x29, 0x63, 0x65, 0x67, 0x43,
    0x3C, 0x22, 0x24, 0x26, 0x28, 0x2A, 0x2B, 0x2D, 0x2F, 0x31, 0x33, 0x35, 0x37, 0x39, 0x3B, 0x3D,
    0x3F, 0x41, 0x44, 0x46, 0x48, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x52, 0x55, 0x58, 0x5B, 0x5E,
    0x5F, 0x60, 0x61, 0x62, 0x64, 0x66, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6F, 0x73, 0x2B, 0x2C,
};
// clang-format on

const unsigned char VoicedMark = 0xDE;
const unsigned char SemiVoicedMark = 0xDF;

bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool isTrailByte(unsigned char b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

bool isHankana(unsigned char b)
{
    return b >= 0xA1 && b <= 0xDF;
}

unsigned char byteAt(const QByteArray &text, int pos)
{
    return static_cast<unsigned char>(text.at(pos));
}

// Position of a double-byte code among the codes of its lead bytes, counted
// from lead byte `firstLead` (188 trail bytes per lead byte, 0x7F skipped).
int codeIndex(unsigned char lead, unsigned char trail, unsigned char firstLead)
{
    return (lead - firstLead) * 188 + (trail < 0x7F ? trail - 0x40 : trail - 0x41);
}

int codeAt(unsigned char firstLead, int index)
{
    const int t = index % 188;
    return ((firstLead + index / 188) << 8) | (t < 0x3F ? t + 0x40 : t + 0x41);
}

// The NEC code of an IBM extension character (0xFA40-0xFC4B), which has a
// JIS position the arithmetic reaches; 0 for any other code. The kanji run
// in the same order in both blocks.
int ibmToNec(int code)
{
    if (code < 0xFA40 || code > 0xFC4B)
        return 0;
    switch (code) {
    case 0xFA54:
        return 0x81CA; // ￢
    case 0xFA58:
        return 0x878A; // ㈱
    case 0xFA59:
        return 0x8782; // №
    case 0xFA5A:
        return 0x8784; // ℡
    case 0xFA5B:
        return 0x81E6; // ∵
    default:
        break;
    }
    if (code <= 0xFA49)
        return 0xEEEF + (code - 0xFA40); // small Roman numerals
    if (code <= 0xFA53)
        return 0x8754 + (code - 0xFA4A); // Roman numerals
    if (code <= 0xFA57)
        return 0xEEFA + (code - 0xFA55); // ￤ ＇ ＂
    const int k = codeIndex(code >> 8, code & 0xFF, 0xFA) - codeIndex(0xFA, 0x5C, 0xFA);
    return codeAt(0xED, k);
}

// JIS bytes of the double-byte character at pos, or the geta mark; pos
// moves past the bytes used (one for a lead byte without a valid trail).
QByteArray doubleByteToJis(const QByteArray &text, int &pos)
{
    const unsigned char lead = byteAt(text, pos);
    if (pos + 1 >= text.size() || !isTrailByte(byteAt(text, pos + 1))) {
        ++pos;
        return QByteArray() + char(GetaJ1) + char(GetaJ2);
    }
    const unsigned char trail = byteAt(text, pos + 1);
    pos += 2;
    int code = (lead << 8) | trail;
    if (const int nec = ibmToNec(code))
        code = nec;
    if (code >= 0xF040) // user-defined area and unassigned codes
        return QByteArray() + char(GetaJ1) + char(GetaJ2);
    return SjisToJisPair(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF));
}

// One character of the text, converted: the JIS X 0208 pair of a
// double-byte character, a widened half-width katakana or a byte that is no
// character, or else the ASCII byte itself.
struct JisChar
{
    QByteArray bytes;
    bool twoByte = false;
    bool isLineEnd() const { return !twoByte && (bytes.at(0) == '\r' || bytes.at(0) == '\n'); }
};

// The character at pos; pos moves past the bytes it took.
JisChar nextJisChar(const QByteArray &text, int &pos)
{
    const unsigned char b = byteAt(text, pos);
    if (b < 0x80) {
        ++pos;
        return {QByteArray(1, char(b)), false};
    }
    if (isHankana(b))
        return {HankanaToJis(text, pos), true};
    if (isLeadByte(b))
        return {doubleByteToJis(text, pos), true};
    ++pos;
    return {QByteArray() + char(GetaJ1) + char(GetaJ2), true};
}

// ISO-2022-JP output that switches between ASCII and two-byte mode as the
// characters put into it need.
class JisWriter
{
public:
    // The output's size once c is put and two-byte mode is left again.
    qsizetype sizeWith(const JisChar &c) const
    {
        if (c.twoByte)
            return m_out.size() + (m_kanji ? 0 : 3) + c.bytes.size() + 3;
        return m_out.size() + (m_kanji ? 3 : 0) + c.bytes.size();
    }

    void put(const JisChar &c)
    {
        if (c.twoByte != m_kanji) {
            m_out += c.twoByte ? EscKanji : EscAscii;
            m_kanji = c.twoByte;
        }
        m_out += c.bytes;
    }

    // Ends in ASCII.
    void close()
    {
        if (m_kanji) {
            m_out += EscAscii;
            m_kanji = false;
        }
    }

    // A new line (ending in ASCII first).
    void breakLine()
    {
        close();
        m_out += "\r\n";
    }

    qsizetype size() const { return m_out.size(); }
    bool isEmpty() const { return m_out.isEmpty(); }

    // The output ending in ASCII; the writer starts afresh.
    QByteArray take()
    {
        close();
        QByteArray out;
        out.swap(m_out);
        return out;
    }

private:
    QByteArray m_out;
    bool m_kanji = false;
};

// Characters of an encoded word whose text is that many bytes long.
qsizetype encodedWordLength(qsizetype bytes)
{
    return qsizetype(sizeof(WordOpen) - 1 + sizeof(WordClose) - 1) + (bytes + 2) / 3 * 4;
}

} // namespace

QByteArray SjisToJisPair(unsigned char s1, unsigned char s2)
{
    unsigned char j1
        = s1 >= 0xA0 ? static_cast<unsigned char>(2 * (s1 - 0xB0)) : static_cast<unsigned char>(2 * (s1 - 0x70));
    unsigned char j2;
    if (s2 > 0x9E) {
        j2 = static_cast<unsigned char>(s2 - 0x7E);
    } else {
        j1 = static_cast<unsigned char>(j1 - 1);
        j2 = static_cast<unsigned char>(s2 >= 0x80 ? s2 - 0x20 : s2 - 0x1F);
    }
    return QByteArray() + char(j1) + char(j2);
}

QByteArray HankanaToJis(const QByteArray &text, int &pos)
{
    const unsigned char b = byteAt(text, pos);
    ++pos;
    if (!isHankana(b))
        return QByteArray() + char(GetaJ1) + char(GetaJ2);
    const unsigned char k = b & 0x7F;
    unsigned char t = HankanaTable[b - 0xA0];
    const int n = pos < text.size() ? byteAt(text, pos) : -1;
    if (k == 0x33 && n == VoicedMark) {
        ++pos;
        t = 0x74;
    } else if (k >= 0x36 && k <= 0x44 && n == VoicedMark) {
        ++pos;
        t = static_cast<unsigned char>(t + 1);
    } else if (k >= 0x4A && k <= 0x4E && (n == VoicedMark || n == SemiVoicedMark)) {
        ++pos;
        t = static_cast<unsigned char>(t + (n == VoicedMark ? 1 : 2));
    }
    const bool row1 = (b >= 0xA1 && b <= 0xA5) || b == 0xB0 || b == VoicedMark || b == SemiVoicedMark;
    return QByteArray() + char(row1 ? 0x21 : 0x25) + char(t);
}

QByteArray SjisToIso2022Jp(const QByteArray &text, int lineLimit)
{
    JisWriter out;
    qsizetype lineStart = 0;
    int pos = 0;
    while (pos < text.size()) {
        const JisChar c = nextJisChar(text, pos);
        // A line end never needs a break; any other character that would
        // take its line past the limit starts a new one.
        if (lineLimit > 0 && !c.isLineEnd() && out.size() > lineStart && out.sizeWith(c) - lineStart > lineLimit) {
            out.breakLine();
            lineStart = out.size();
        }
        out.put(c);
        if (c.bytes.at(0) == '\n' && !c.twoByte)
            lineStart = out.size();
    }
    return out.take();
}

QByteArray Base64Encode(const QByteArray &bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    int i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (byteAt(bytes, i) << 16) | (byteAt(bytes, i + 1) << 8) | byteAt(bytes, i + 2);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const int rest = int(bytes.size()) - i;
    if (rest == 1) {
        const unsigned v = byteAt(bytes, i) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const unsigned v = (byteAt(bytes, i) << 16) | (byteAt(bytes, i + 1) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

QList<QByteArray> EncodeHeaderWords(const QByteArray &text, int firstLimit)
{
    QList<QByteArray> words;
    JisWriter word;
    qsizetype limit = firstLimit;
    auto endWord = [&] {
        words.append(WordOpen + Base64Encode(word.take()) + WordClose);
        limit = EncodedWordLimit;
    };
    int pos = 0;
    while (pos < text.size()) {
        const JisChar c = nextJisChar(text, pos);
        if (!word.isEmpty() && encodedWordLength(word.sizeWith(c)) > limit)
            endWord();
        word.put(c);
    }
    if (!word.isEmpty())
        endWord();
    return words;
}
