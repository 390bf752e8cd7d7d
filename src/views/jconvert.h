#pragma once

#include <QByteArray>

// Shift-JIS (code page 932) text to the 7-bit forms mail needs: ISO-2022-JP
// for subjects and bodies, MIME encoded words for display names. Half-width
// katakana are widened to their full-width forms, joined with a following
// sound mark where one applies. Pure functions on byte strings.
//
// Every output byte is 7-bit and nothing is read past the end of the input:
// a byte that is no Shift-JIS character (0x80, 0xA0, 0xFD-0xFF, a lead byte
// without a valid trail byte) and the user-defined codes become the geta
// mark 〓; the IBM extension codes (0xFA40-0xFC4B) are written as the same
// character's NEC code, which the arithmetic turns into 7-bit JIS.

// One double-byte Shift-JIS character as its two JIS X 0208 bytes, by the
// plain Shift-JIS arithmetic (82 A0 gives 24 22).
QByteArray SjisToJisPair(unsigned char s1, unsigned char s2);

// The half-width katakana at pos (0xA1-0xDF) as its two full-width JIS
// bytes, a following voiced or semi-voiced sound mark joined where the
// letter takes it; pos moves past everything consumed.
QByteArray HankanaToJis(const QByteArray &text, int &pos);

// Shift-JIS text to ISO-2022-JP: ESC $ B before each double-byte run,
// ESC ( J after it; a run is closed before every CR and LF and at the end.
QByteArray SjisToIso2022Jp(const QByteArray &text);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
QByteArray Base64Encode(const QByteArray &bytes);

// Each run of 8-bit characters (double-byte characters and half-width
// katakana) replaced by one "=?ISO-2022-JP?B?...?=" encoded word; 7-bit
// characters stay as they are, except blanks between two runs, which join
// the one word (a reader would drop them between two words).
QByteArray EncodeHeaderWords(const QByteArray &text);

// EncodeHeaderWords, with "?=" appended when an encoded word was opened but
// never closed.
QByteArray EncodeMailHeader(const QByteArray &text);
