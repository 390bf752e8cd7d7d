#include "platform/Codec.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace {

// Runs one whole-buffer conversion. On a character the target cannot hold,
// writes `replacement` and skips one input unit (inUnit bytes).
QByteArray convert(const char *to, const char *from, const QByteArray &in, const QByteArray &replacement, int inUnit)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QByteArray();
    QByteArray out;
    out.reserve(in.size() * 2 + 16);
    char buffer[4096];
    char *inPtr = const_cast<char *>(in.constData());
    size_t inLeft = size_t(in.size());
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, int(outPtr - buffer));
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: replace one unit and go on.
            out.append(replacement);
            size_t skip = qMin(size_t(inUnit), inLeft);
            if (inUnit == 4) {
                // UTF-8 input: skip one whole encoded character.
                unsigned char c = static_cast<unsigned char>(*inPtr);
                skip = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                skip = qMin(skip, inLeft);
            }
            inPtr += skip;
            inLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, int(outPtr - buffer));
    iconv_close(cd);
    return out;
}

// CP932 byte widths of every BMP character, built once with one converter
// handle. A character CP932 cannot hold is written as "?" and so counts 1;
// so does every character outside the BMP.
class WidthTable
{
public:
    WidthTable()
    {
        m_width.fill(1);
        iconv_t cd = iconv_open("CP932", "UTF-16LE");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return;
        for (char32_t u = 0x80; u <= 0xFFFF; ++u) {
            if (u >= 0xD800 && u <= 0xDFFF)
                continue;
            char in[2] = {char(u & 0xFF), char(u >> 8)};
            char out[8];
            char *inPtr = in;
            char *outPtr = out;
            size_t inLeft = 2;
            size_t outLeft = sizeof out;
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && outPtr > out)
                m_width[u] = quint8(outPtr - out);
            else
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        iconv_close(cd);
    }

    int width(char16_t u) const { return m_width[u]; }

private:
    std::array<quint8, 0x10000> m_width;
};

const WidthTable &widths()
{
    static const WidthTable table;
    return table;
}

// Width of the character starting at text[i] and the number of UTF-16 units
// it takes (a surrogate pair is one character).
inline int charAt(const QString &text, qsizetype i, int &units)
{
    const char16_t u = text.at(i).unicode();
    if (u < 0x80) {
        units = 1;
        return 1;
    }
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
        units = 2;
        return 1;
    }
    units = 1;
    return widths().width(u);
}

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

namespace Codec {

QByteArray toCp932(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    if (isAscii(text))
        return text.toLatin1();
    return convert("CP932", "UTF-8", text.toUtf8(), QByteArrayLiteral("?"), 4);
}

QString fromCp932(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    return QString::fromUtf8(convert("UTF-8", "CP932", bytes, QByteArrayLiteral("\xEF\xBF\xBD"), 1));
}

int cp932Length(const QString &text)
{
    int n = 0;
    int units = 1;
    for (qsizetype i = 0; i < text.size(); i += units)
        n += charAt(text, i, units);
    return n;
}

QString cutCp932(const QString &text, int maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    int n = 0;
    int units = 1;
    qsizetype i = 0;
    for (; i < text.size(); i += units) {
        const int len = charAt(text, i, units);
        if (n + len > maxBytes)
            break;
        n += len;
    }
    return text.left(i);
}

QString padRightCp932(const QString &text, int width)
{
    const QString cut = cutCp932(text, width);
    return cut + QString(qMax(0, width - cp932Length(cut)), QLatin1Char(' '));
}

QString padLeftCp932(const QString &text, int width)
{
    const QString cut = cutCp932(text, width);
    return QString(qMax(0, width - cp932Length(cut)), QLatin1Char(' ')) + cut;
}

// Decoded into the C library's wide characters, which glibc converts in one
// step (UTF-16 would take two); every CP932 character lies in the BMP, so
// each one then narrows to one UTF-16 unit. UTF-8 may hold characters beyond
// it, which take two.
StreamDecoder::StreamDecoder(Encoding encoding)
    : m_cd(iconv_open("WCHAR_T", encoding == Encoding::Utf8 ? "UTF-8" : "CP932")),
      m_wideChars(encoding == Encoding::Utf8)
{
}

StreamDecoder::~StreamDecoder()
{
    if (m_cd != reinterpret_cast<void *>(-1))
        iconv_close(static_cast<iconv_t>(m_cd));
}

qint64 StreamDecoder::decode(const char *data, qsizetype size, bool last, QString &out)
{
    QByteArray joined;
    if (!m_carry.isEmpty()) {
        joined = m_carry + QByteArray::fromRawData(data, size);
        data = joined.constData();
        size = joined.size();
    }
    // The offset of data[0] in the whole stream.
    const qint64 base = m_offset - m_carry.size();
    m_carry.clear();
    qint64 firstBad = -1;
    // Every byte gives at most one character, an invalid one U+FFFD.
    m_wide.resize(size_t(size));
    char *outPtr = reinterpret_cast<char *>(m_wide.data());
    char *inPtr = const_cast<char *>(data);
    size_t inLeft = size_t(size);
    size_t outLeft = size_t(size) * sizeof(wchar_t);
    const bool open = m_cd != reinterpret_cast<void *>(-1);
    while (inLeft > 0) {
        if (open && iconv(static_cast<iconv_t>(m_cd), &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        if (open && errno == EINVAL && !last) {
            m_carry = QByteArray(inPtr, qsizetype(inLeft));
            inLeft = 0;
            break;
        }
        if (firstBad < 0)
            firstBad = base + (inPtr - data);
        const wchar_t replacement = 0xFFFD;
        std::memcpy(outPtr, &replacement, sizeof replacement);
        outPtr += sizeof replacement;
        outLeft -= sizeof replacement;
        ++inPtr;
        --inLeft;
        if (open)
            iconv(static_cast<iconv_t>(m_cd), nullptr, nullptr, nullptr, nullptr);
    }
    const size_t count = size_t(outPtr - reinterpret_cast<char *>(m_wide.data())) / sizeof(wchar_t);
    const qsizetype start = out.size();
    if (m_wideChars) {
        out.reserve(start + qsizetype(count));
        for (size_t i = 0; i < count; ++i) {
            const char32_t c = char32_t(m_wide[i]);
            if (QChar::requiresSurrogates(c))
                out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::requiresSurrogates(c) ? QChar::lowSurrogate(c) : char16_t(c)));
        }
    } else {
        out.resize(start + qsizetype(count));
        char16_t *to = reinterpret_cast<char16_t *>(out.data() + start);
        for (size_t i = 0; i < count; ++i)
            to[i] = char16_t(m_wide[i]);
    }
    m_offset = base + size;
    return firstBad;
}

} // namespace Codec
