#pragma once

#include <QByteArray>
#include <QList>

// Shift-JIS (code page 932) text to the 7-bit forms mail needs: ISO-2022-JP
// for bodies, MIME encoded words for header texts. Half-width katakana are
// widened to their full-width forms, joined with a following sound mark
// where one applies. Pure functions on byte strings.
//
// Every output byte is 7-bit and nothing is read past the end of the input:
// a byte that is no Shift-JIS character (0x80, 0xA0, 0xFD-0xFF, a lead byte
// without a valid trail byte) and the user-defined codes become the geta
// mark 〓; the IBM extension codes (0xFA40-0xFC4B) are written as the same
// character's NEC code, which the arithmetic turns into 7-bit JIS.

// The longest line a mail may hold, in octets without its CR LF.
constexpr int MailLineLimit = 998;
// The longest encoded word, in characters.
constexpr int EncodedWordLimit = 75;

// One double-byte Shift-JIS character as its two JIS X 0208 bytes, by the
// plain Shift-JIS arithmetic (82 A0 gives 24 22).
QByteArray SjisToJisPair(unsigned char s1, unsigned char s2);

// The half-width katakana at pos (0xA1-0xDF) as its two full-width JIS
// bytes, a following voiced or semi-voiced sound mark joined where the
// letter takes it; pos moves past everything consumed.
QByteArray HankanaToJis(const QByteArray &text, int &pos);

// Shift-JIS text to ISO-2022-JP: ESC $ B before each double-byte run and
// ESC ( B (ASCII) after it, so that a backslash or a tilde that follows
// reads as itself; a run is closed before every CR and LF and at the end.
// With a line limit, a line whose ISO-2022-JP form would pass that many
// octets is broken with CR LF before the character that would pass it:
// nothing of the text is lost and no character is split.
QByteArray SjisToIso2022Jp(const QByteArray &text, int lineLimit = 0);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
QByteArray Base64Encode(const QByteArray &bytes);

// The whole text as "=?ISO-2022-JP?B?...?=" encoded words, none empty: the
// first at most firstLimit characters long, the others EncodedWordLimit.
// Each word's ISO-2022-JP text is complete by itself (it ends switched back
// to ASCII) and no character is split between two words. Blanks travel
// inside the words, since readers drop the blanks between two words. An
// empty text gives no word.
QList<QByteArray> EncodeHeaderWords(const QByteArray &text, int firstLimit = EncodedWordLimit);
