#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantList>

// Number and date formatting with the exact rules of the original program,
// independent of the system locale: decimal point ".", thousands ",",
// day names 日 月 火 水 木 金 土, Japanese era names.
namespace Delphi {

// FormatFloat: sections separated by ";" (positive;negative;zero), "0" and
// "#" digit places, "," thousands, "." decimal point, "E+00" exponents,
// quoted literals; halves round away from zero. "#0.00;; " formats zero as
// a blank, "#,###" formats zero as "".
QString formatFloat(const QString &pattern, long double value);

// FloatToStr: the shortest text with at most 15 significant digits
// ("0.1", "1.5", "100", "1E20" for large values, "-0.25").
QString floatToStr(long double value);

// FormatDateTime patterns: "yyyy", "yy", "m", "mm", "mmm", "mmmm", "d",
// "dd", "ddd" (日-土), "dddd" (日曜日-土曜日), "h", "hh", "n", "nn", "s",
// "ss", "gg" / "g" (era name "令和" / "令"), "e" / "ee" (era year, "1" in
// an era's first year), "aaa" / "aaaa" (as "ddd" / "dddd"), "c" (date and,
// when not midnight, time), "am/pm" (午前/午後), quoted literals and every
// other character as itself. "m" after "h" means minutes.
QString formatDateTime(const QString &pattern, const QDateTime &moment);
QString formatDateTime(const QString &pattern, const QDate &date);

// Short Japanese day name of a date: 日 月 火 水 木 金 土.
QString dayName(const QDate &date);

// Format: "%s", "%d", "%f", "%.nf", "%n.mf", "%x", "%%", with "-" for left
// alignment and widths ("%-6s", "%12s", "%-12.12s") counted in CP932 bytes.
// A precision cuts "%s" text at a character boundary, never inside a
// double-byte character; the width then pads the column to its full size.
// "%f" has two decimals by default, halves round away from zero. Throws
// Exception for a bad pattern (a width or precision above 4096 included) or
// arguments that do not match it.
QString format(const QString &pattern, const QVariantList &args);

// StrToFloat / StrToInt with defaults; a text that is not a number (or is
// empty) gives the default. Accepts leading and trailing blanks.
bool tryStrToFloat(QStringView text, long double &value);
long double strToFloatDef(const QString &text, long double defaultValue);
int strToIntDef(const QString &text, int defaultValue);

} // namespace Delphi
