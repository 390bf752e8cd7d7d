#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Conversions between the program's UTF-8 text and code page 932, and the
// byte arithmetic that fixed-width fields and report columns need. Every
// length here counts CP932 bytes, and nothing ever cuts a double-byte
// character in half.
namespace Codec {

// UTF-8 text to CP932 bytes. Characters CP932 cannot hold become "?".
QByteArray toCp932(const QString &text);
// CP932 bytes to text. Invalid bytes become U+FFFD.
QString fromCp932(const QByteArray &bytes);

// Decodes bytes of CP932 or UTF-8 text that arrive in pieces through one
// open converter; a character split between two pieces is decoded whole.
// Invalid bytes become U+FFFD.
class StreamDecoder
{
public:
    enum class Encoding { Cp932, Utf8 };

    explicit StreamDecoder(Encoding encoding = Encoding::Cp932);
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder &) = delete;
    StreamDecoder &operator=(const StreamDecoder &) = delete;

    // Appends the text of the next piece to out. last: no piece follows, so
    // the start of a character left at the end is invalid. Returns the
    // offset, counted from the first byte of the first piece, of the first
    // invalid byte this piece completed; -1 when there was none.
    qint64 decode(const char *data, qsizetype size, bool last, QString &out);

private:
    void *m_cd;
    bool m_wideChars; // characters beyond the BMP can come (UTF-8)
    QByteArray m_carry; // the start of a character the piece cut
    std::vector<wchar_t> m_wide; // the piece's characters
    qint64 m_offset = 0; // bytes decoded or carried so far
};

// Length of the text in CP932 bytes (a character CP932 cannot hold counts 1).
int cp932Length(const QString &text);
// The longest head of the text that fits in maxBytes CP932 bytes.
QString cutCp932(const QString &text, int maxBytes);
// The text cut to width bytes, then padded with blanks on the right
// (left-aligned, "%-ns") or on the left (right-aligned, "%ns") to exactly
// width bytes.
QString padRightCp932(const QString &text, int width);
QString padLeftCp932(const QString &text, int width);

} // namespace Codec
