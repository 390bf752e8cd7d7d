#pragma once

#include <QByteArray>
#include <QString>

// Conversions between the program's UTF-8 text and code page 932, and the
// byte arithmetic that fixed-width fields and report columns need. Every
// length here counts CP932 bytes, and nothing ever cuts a double-byte
// character in half.
namespace Codec {

// UTF-8 text to CP932 bytes. Characters CP932 cannot hold become "?".
QByteArray toCp932(const QString &text);
// CP932 bytes to text. Invalid bytes become U+FFFD.
QString fromCp932(const QByteArray &bytes);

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
