#include "platform/Codec.h"

#include <iconv.h>

#include <cerrno>

namespace {

// Runs one whole-buffer conversion. On a character the target cannot hold,
// writes `replacement` and skips one input unit (inUnit bytes).
QByteArray convert(const char *to, const char *from, const QByteArray &in, const QByteArray &replacement,
                   int inUnit)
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

// CP932 byte count of one character (given as UTF-16 code units).
int charLength(const QString &ch)
{
    if (ch.size() == 1 && ch.at(0).unicode() < 0x80)
        return 1;
    QByteArray b = Codec::toCp932(ch);
    return b.isEmpty() ? 1 : int(b.size());
}

} // namespace

namespace Codec {

QByteArray toCp932(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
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
    for (int i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            ++n;
            ++i;
            continue;
        }
        const int units = (c.isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        n += charLength(text.mid(i, units));
        i += units;
    }
    return n;
}

QString cutCp932(const QString &text, int maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    int n = 0;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const int units = (c.isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const int len = c.unicode() < 0x80 ? 1 : charLength(text.mid(i, units));
        if (n + len > maxBytes)
            break;
        n += len;
        i += units;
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

} // namespace Codec
