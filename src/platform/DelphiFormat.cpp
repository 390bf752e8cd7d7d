/*
 * Turns numbers and moments into text by pattern, and reads numbers back from text. Unless
 * floatToStr() can write a number directly, it goes through toDecimal(), which yields decimal
 * digits and an exponent; the rounding helpers work on those digits, and integerDigits() and
 * fractionDigits() lay them out. formatFloat() parses a pattern section to steer this, while
 * format() fills Section values by hand. Dates take a separate path through formatMoment(), which
 * calls itself for composite codes. Nothing is kept between calls except a C locale made once for
 * strtold_l().
 */
#include "platform/DelphiFormat.h"

#include "platform/Codec.h"
#include "platform/Exceptions.h"

#include <QVarLengthArray>
#include <QVariant>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace {

// A non-negative number as decimal digits: value = 0.digits * 10^exponent.
// An empty digit string is zero.
struct Decimal
{
    // Kept without trailing zeros, so that an empty string is the one form of zero; 1250 is "125"
    // with exponent 4.
    QByteArray digits;
    int exponent = 0;
};

// The magnitude of value with 18 significant digits, as the original's
// extended-precision conversion gives it; later rounding works on these
// decimal digits, so a half is decided on what the number shows.
Decimal toDecimal(long double value, int significant = 18)
{
    // Infinity and NaN also come back as empty digits, which read as zero; formatFloat() and
    // floatToStr() answer them before they get here.
    Decimal d;
    value = std::fabs(value);
    if (value == 0 || !std::isfinite(value))
        return d;
    char buffer[64];
    // One digit before the point and significant - 1 after it. The loop below picks out digits
    // only, so it does not matter which decimal mark the locale prints.
    std::snprintf(buffer, sizeof buffer, "%.*Le", significant - 1, value);
    // "d.ddddde+XX"
    const char *p = buffer;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            d.digits.append(*p);
    }
    // printf puts the point after the first digit and this form puts it before, hence the + 1:
    // 12.5 prints as 1.25e+01 and becomes "125" with exponent 2.
    d.exponent = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
    return d;
}

// Keeps `count` significant digits, rounding the rest half away from zero.
void roundToDigits(Decimal &d, int count)
{
    // Nothing to drop. This also guarantees that the digit at index count, read below, exists.
    if (count >= d.digits.size())
        return;
    if (count < 0) {
        d.digits.clear();
        return;
    }
    // The first dropped digit alone decides, which is enough for rounding a half away from zero;
    // the sign is handled by the callers.
    const bool up = d.digits.at(count) >= '5';
    d.digits.truncate(count);
    if (up) {
        int i = count - 1;
        while (i >= 0 && d.digits.at(i) == '9') {
            d.digits[i] = '0';
            --i;
        }
        // The carry ran off the front. 9.96 to two digits: "99" turns into "00", then "100", is
        // cut to "10", and the exponent goes from 1 to 2, which reads 10.
        if (i < 0) {
            d.digits.prepend('1');
            d.digits.truncate(count > 0 ? count : 1);
            ++d.exponent;
        } else {
            d.digits[i] = char(d.digits.at(i) + 1);
        }
    }
    // Both the cut and the carry can leave zeros at the end. They must go, because callers take
    // empty digits, and nothing else, for zero.
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
}

// Rounds to a number of places after the decimal point.
void roundToDecimals(Decimal &d, int decimals)
{
    if (d.digits.isEmpty())
        return;
    // Digits to keep are the places before the point plus those after it: "12345" with exponent 2
    // is 12.345, so two decimals keep four digits and give 12.35.
    const int keep = d.exponent + decimals;
    // The value is below a tenth of the last place kept, so no rounding can bring it up: 0.004 to
    // one decimal has exponent -2, keep is -1, and the result is zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    if (keep == 0) {
        // Only the first digit decides: 0.5 -> 1.
        if (d.digits.at(0) >= '5') {
            // The new digit stands one place higher than the old first one: 0.07 to one decimal
            // goes from "7" with exponent -1 to "1" with exponent 0, which reads 0.1.
            d.digits = "1";
            ++d.exponent;
        } else {
            d.digits.clear();
        }
        return;
    }
    roundToDigits(d, keep);
}

// Returns an empty text for a value below 1, so that the caller decides whether a 0 is shown
// before the point.
QString integerDigits(const Decimal &d)
{
    if (d.digits.isEmpty() || d.exponent <= 0)
        return QString();
    QByteArray s = d.digits.left(d.exponent);
    // Puts back the zeros that were stripped from the digits: "5" with exponent 3 is 500.
    while (s.size() < d.exponent)
        s.append('0');
    return QString::fromLatin1(s);
}

// Exactly `decimals` fraction digits.
QString fractionDigits(const Decimal &d, int decimals)
{
    QString s;
    for (int i = 0; i < decimals; ++i) {
        // Negative while the leading zeros of a small fraction last: 0.05 is "5" with exponent -1,
        // so the first place has index -1 and gives 0, and the second has index 0 and gives 5.
        const int index = d.exponent + i;
        s.append(index >= 0 && index < d.digits.size() ? QLatin1Char(d.digits.at(index)) : QLatin1Char('0'));
    }
    return s;
}

QString groupThousands(const QString &digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes in wherever a multiple of three digits is still to come: 1234567 gets one
        // before the 2 and one before the 5.
        if (i > 0 && (n - i) % 3 == 0)
            out.append(QLatin1Char(','));
        out.append(digits.at(i));
    }
    return out;
}

// Cuts the pattern at semicolons outside quotes. The quotes stay in the pieces because
// parseSection() needs them again, and even an empty pattern gives one (empty) section.
QStringList splitSections(const QString &pattern)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            // Only the character that opened the quote closes it, so an apostrophe inside double
            // quotes is plain text.
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    sections.append(current);
    return sections;
}

// A parsed FormatFloat section.
struct Section
{
    QString prefix; // literals before the number
    QString suffix; // literals after it
    int intPlaces = 0; // digit places before the decimal point
    int intRequired = 0; // of which forced ("0" and every place after one)
    int fracPlaces = 0; // digit places after the decimal point
    int fracRequired = 0; // up to the last "0" after the point
    bool thousands = false;
    bool hasPoint = false;
    bool scientific = false;
    bool expAlwaysSign = false; // "E+" rather than "E-"
    // The pattern's own letter, so that "e" or "E" is shown as it was written.
    QChar expChar;
    int expDigits = 0;
    // False for a section of literals alone, for which formatFloat() leaves the number out.
    bool hasDigits() const { return intPlaces + fracPlaces > 0; }
};

// Reads a section in one pass. Whatever is not a code is a literal and joins the prefix until the
// first digit place or point, the suffix from then on: "0-0" has two places and the suffix "-", so
// 12 comes out as "12-".
Section parseSection(const QString &text)
{
    Section s;
    bool started = false; // a digit place or point has been seen
    bool afterPoint = false;
    bool seenZero = false;
    QString pendingLiterals; // literals between places go after the number
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = int(text.indexOf(c, i + 1));
            const QString literal = text.mid(i + 1, end < 0 ? -1 : end - i - 1);
            (started ? pendingLiterals : s.prefix).append(literal);
            // Moves to the closing quote, which the loop's own step then passes. A quote that is
            // never closed takes the rest of the section, and the loop ends.
            i = end < 0 ? int(text.size()) : end;
            continue;
        }
        if (!s.scientific && (c == QLatin1Char('0') || c == QLatin1Char('#'))) {
            started = true;
            if (afterPoint) {
                ++s.fracPlaces;
                // The last "0" forces every place up to it: "0.0#0#" has four places and three
                // forced ones, so only the fourth can disappear.
                if (c == QLatin1Char('0'))
                    s.fracRequired = s.fracPlaces;
            } else {
                ++s.intPlaces;
                if (c == QLatin1Char('0'))
                    seenZero = true;
                // Also counts each "#" that follows a "0": "#0##" forces three places, "#,##0"
                // one.
                if (seenZero)
                    ++s.intRequired;
            }
            continue;
        }
        if (!s.scientific && c == QLatin1Char('.') && !afterPoint) {
            started = true;
            afterPoint = true;
            s.hasPoint = true;
            continue;
        }
        // Where the comma stands before the point does not matter: it switches grouping on and is
        // not shown itself. After the point it is dropped.
        if (!s.scientific && c == QLatin1Char(',')) {
            if (!afterPoint)
                s.thousands = true;
            continue;
        }
        // An exponent needs a digit place or point before it and a sign right after the letter;
        // otherwise the letter is a literal. Once it has been read, further places, points and
        // commas are literals too.
        if (!s.scientific && started && (c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < text.size()
            && (text.at(i + 1) == QLatin1Char('+') || text.at(i + 1) == QLatin1Char('-'))) {
            s.scientific = true;
            s.expChar = c;
            s.expAlwaysSign = text.at(i + 1) == QLatin1Char('+');
            ++i;
            // The zeros give the least number of exponent digits; a longer exponent is shown in
            // full.
            while (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('0')) {
                ++s.expDigits;
                ++i;
            }
            continue;
        }
        (started ? pendingLiterals : s.prefix).append(c);
    }
    s.suffix = pendingLiterals;
    return s;
}

// The mantissa gets as many whole digits as the pattern has places before the point, at least one,
// and the exponent makes up for them: "00.0E+0" shows 1234.5 as "12.3E+2".
QString formatScientific(const Section &s, long double value, bool &isZero)
{
    const int intPlaces = qMax(1, s.intPlaces);
    Decimal d = toDecimal(value);
    // Rounded before the exponent is read, since a carry can raise it: 9.99 with "0.0E+0" becomes
    // 10 and is shown as "1.0E+1".
    roundToDigits(d, intPlaces + s.fracPlaces);
    isZero = d.digits.isEmpty();
    int exponent = 0;
    QString mantissa;
    if (isZero) {
        mantissa = QStringLiteral("0");
    } else {
        exponent = d.exponent - intPlaces;
        Decimal m = d;
        // The same digits with the point moved, so that the helpers for plain numbers can write
        // the mantissa.
        m.exponent = intPlaces;
        mantissa = integerDigits(m);
        QString frac = fractionDigits(m, s.fracPlaces);
        while (frac.size() > s.fracRequired && frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        if (!frac.isEmpty())
            mantissa += QLatin1Char('.') + frac;
    }
    if (isZero && s.fracRequired > 0)
        mantissa += QLatin1Char('.') + QString(s.fracRequired, QLatin1Char('0'));
    QString exp = QString::number(std::abs(exponent)).rightJustified(s.expDigits, QLatin1Char('0'));
    QString sign = exponent < 0 ? QStringLiteral("-") : s.expAlwaysSign ? QStringLiteral("+") : QString();
    return mantissa + s.expChar + sign + exp;
}

// The number part of a section (without sign and literals). isZero tells
// whether the value rounded to the section's places is zero.
QString formatNumber(const Section &s, long double value, bool &isZero)
{
    if (s.scientific)
        return formatScientific(s, value, isZero);
    Decimal d = toDecimal(value);
    roundToDecimals(d, s.fracPlaces);
    isZero = d.digits.isEmpty();
    QString intPart = integerDigits(d);
    // The whole part is empty below 1, so the forced places alone bring the 0: "0.##" shows 0.5 as
    // "0.5", "#.##" as ".5".
    if (intPart.size() < s.intRequired)
        intPart = intPart.rightJustified(s.intRequired, QLatin1Char('0'));
    // Grouped after the padding, so that forced zeros get their commas as well: "0,000" shows 5 as
    // "0,005".
    if (s.thousands)
        intPart = groupThousands(intPart);
    QString frac = fractionDigits(d, s.fracPlaces);
    // Trailing zeros go only as far back as the last forced place: "0.00##" shows 1.5 as "1.50".
    while (frac.size() > s.fracRequired && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    return frac.isEmpty() ? intPart : intPart + QLatin1Char('.') + frac;
}

// Era names with the first day of each era.
struct Era
{
    int year, month, day;
    const char16_t *name;
};
// Must run from the newest era to the oldest: eraOf() takes the first entry that does not start
// after the date, so with another order a recent date would get an old era.
const Era eras[] = {
    {2019, 5, 1, u"令和"},
    {1989, 1, 8, u"平成"},
    {1926, 12, 25, u"昭和"},
    {1912, 7, 30, u"大正"},
    {1868, 1, 1, u"明治"},
};

const Era *eraOf(const QDate &date)
{
    for (const Era &e : eras) {
        if (date >= QDate(e.year, e.month, e.day))
            return &e;
    }
    // Dates before the oldest entry have no era, so callers must be ready for null.
    return nullptr;
}

// Starts on Monday because QDate::dayOfWeek() counts from Monday as 1.
const char16_t *const shortDayNames[] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};

QString longDayName(const QDate &date)
{
    return Delphi::dayName(date) + QStringLiteral("曜日");
}

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

// Length of the run of c (case-insensitive) at position i.
int runLength(const QString &p, int i, QChar c)
{
    // c must come in lower case, since only the pattern's characters are lowered for the
    // comparison.
    int n = 0;
    while (i + n < p.size() && p.at(i + n).toLower() == c)
        ++n;
    return n;
}

bool startsWithCI(const QString &p, int i, const char *word)
{
    return p.mid(i, int(qstrlen(word))).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

QString formatMoment(const QString &pattern, const QDate &date, const QTime &time, bool withTime);

// Walks the pattern once. A run of the same letter is one code, whose length picks the form;
// quoted text and characters that start no code are copied. withTime matters to the code c alone,
// which adds the time only when it is set. The composite codes call back with fixed patterns made
// of simple codes, so the nesting always ends.
QString formatMoment(const QString &pattern, const QDate &date, const QTime &time, bool withTime)
{
    QString out;
    // Lets m mean minutes after an hour, as in "hh:mm". Set by h and cleared by y, m, d, n and s;
    // a colon or another literal in between leaves it as it is.
    bool lastWasHour = false;
    // Searched for in advance, because the mark usually stands after the hours it changes. A
    // nested call looks at its own fixed pattern, so the times written by t and c stay in 24
    // hours.
    const bool twelveHour = pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
        || pattern.contains(QLatin1String("a/p"), Qt::CaseInsensitive)
        || pattern.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = int(pattern.indexOf(c, i + 1));
            out += pattern.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? int(pattern.size()) : end + 1;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            const int n = runLength(pattern, i, lc);
            // Up to two letters give the last two digits of the year, 19 for 2019; three or more
            // give at least four digits.
            out += n <= 2 ? twoDigits(date.year() % 100)
                          : QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('m') && !startsWithCI(pattern, i, "am/pm")) {
            const int n = runLength(pattern, i, lc);
            // A run of three or more is a month even right after an hour.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            } else if (n == 1) {
                out += QString::number(date.month());
            } else if (n == 2) {
                out += twoDigits(date.month());
            } else if (n == 3) {
                out += QString::number(date.month());
            } else {
                out += QString::number(date.month()) + QStringLiteral("月");
            }
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            const int n = runLength(pattern, i, lc);
            switch (n) {
            case 1:
                out += QString::number(date.day());
                break;
            case 2:
                out += twoDigits(date.day());
                break;
            case 3:
                out += Delphi::dayName(date);
                break;
            case 4:
                out += longDayName(date);
                break;
            case 5:
                out += formatMoment(QStringLiteral("yyyy/mm/dd"), date, time, false);
                break;
            default:
                out += formatMoment(QStringLiteral("yyyy'年'm'月'd'日'"), date, time, false);
                break;
            }
            i += n;
            lastWasHour = false;
            continue;
        }
        // Shorter runs fall through to the am/pm marks further down; an "a" that starts none of
        // those is copied.
        if (lc == QLatin1Char('a') && (startsWithCI(pattern, i, "aaa"))) {
            const int n = runLength(pattern, i, lc);
            out += n >= 4 ? longDayName(date) : Delphi::dayName(date);
            i += n;
            continue;
        }
        if (lc == QLatin1Char('g')) {
            const int n = runLength(pattern, i, lc);
            if (const Era *e = eraOf(date)) {
                const QString name = QString::fromUtf16(e->name);
                // A single letter gives the first character of the name, 令 for 令和. For a date
                // without an era nothing is written, but the letters are still consumed.
                out += n == 1 ? name.left(1) : name;
            }
            i += n;
            continue;
        }
        if (lc == QLatin1Char('e')) {
            const int n = runLength(pattern, i, lc);
            const Era *e = eraOf(date);
            // The year in which an era begins is its year 1: 2019-05-01 gives 2019 - 2019 + 1 = 1,
            // while the day before still counts from 1989 and gives 31. Without an era the
            // calendar year is used.
            const int year = e ? date.year() - e->year + 1 : date.year();
            out += n == 1 ? QString::number(year) : twoDigits(year);
            i += n;
            continue;
        }
        if (lc == QLatin1Char('h')) {
            const int n = runLength(pattern, i, lc);
            int hour = time.hour();
            if (twelveHour) {
                // Midnight and noon both leave 0 here and are shown as 12; 13 becomes 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += n == 1 ? QString::number(hour) : twoDigits(hour);
            i += n;
            lastWasHour = true;
            continue;
        }
        if (lc == QLatin1Char('n')) {
            const int n = runLength(pattern, i, lc);
            // Always the minute, whatever code came before, unlike m.
            out += n == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('s')) {
            const int n = runLength(pattern, i, lc);
            out += n == 1 ? QString::number(time.second()) : twoDigits(time.second());
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('z')) {
            const int n = runLength(pattern, i, lc);
            // 7 milliseconds are "007" from three letters on, and "7" with fewer.
            out += n >= 3 ? QString::number(time.msec()).rightJustified(3, QLatin1Char('0'))
                          : QString::number(time.msec());
            i += n;
            continue;
        }
        if (lc == QLatin1Char('t')) {
            const int n = runLength(pattern, i, lc);
            out += n == 1 ? formatMoment(QStringLiteral("h:nn"), date, time, true)
                          : formatMoment(QStringLiteral("h:nn:ss"), date, time, true);
            i += n;
            continue;
        }
        if (lc == QLatin1Char('c') && runLength(pattern, i, lc) == 1) {
            out += formatMoment(QStringLiteral("yyyy/mm/dd"), date, time, false);
            // At midnight exactly the date stands alone, even for a moment that has a time.
            if (withTime && time != QTime(0, 0))
                out += QLatin1Char(' ') + formatMoment(QStringLiteral("h:nn:ss"), date, time, true);
            ++i;
            continue;
        }
        if (startsWithCI(pattern, i, "am/pm")) {
            out += time.hour() < 12 ? QStringLiteral("午前") : QStringLiteral("午後");
            i += 5;
            continue;
        }
        if (startsWithCI(pattern, i, "ampm")) {
            out += time.hour() < 12 ? QStringLiteral("午前") : QStringLiteral("午後");
            i += 4;
            continue;
        }
        if (startsWithCI(pattern, i, "a/p")) {
            const bool am = time.hour() < 12;
            // The case of the pattern's first letter carries over: at 15:00 "A/P" gives P and
            // "a/p" gives p.
            const bool upper = pattern.at(i) == QLatin1Char('A');
            out += QLatin1Char(am ? (upper ? 'A' : 'a') : (upper ? 'P' : 'p'));
            i += 3;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

[[noreturn]] void badFormat(const QString &pattern)
{
    throw Exception(QStringLiteral("書式 '%1' が無効か、引数と一致しません。").arg(pattern));
}

long double argToFloat(const QVariant &v, const QString &pattern)
{
    bool ok = false;
    // Accepts whatever QVariant can turn into a double, including a text that reads as a number.
    const double d = v.toDouble(&ok);
    if (!ok)
        badFormat(pattern);
    return d;
}

qlonglong argToInt(const QVariant &v, const QString &pattern)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    // toLongLong() would quietly round a floating-point value, so the type is checked as well:
    // even 3.0 is refused for an integer code.
    if (!ok || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        badFormat(pattern);
    return n;
}

QString fixedText(long double value, int decimals, bool thousands)
{
    Section s;
    s.intPlaces = 1;
    s.intRequired = 1;
    s.fracPlaces = decimals;
    s.fracRequired = decimals;
    s.hasPoint = decimals > 0;
    s.thousands = thousands;
    bool isZero = false;
    const QString number = formatNumber(s, value, isZero);
    return (value < 0 && !isZero) ? QLatin1Char('-') + number : number;
}

// precision counts all significant digits, one of them before the point: 1234.5 with 3 gives
// "1.23E+003".
QString scientificText(long double value, int precision)
{
    Section s;
    s.intPlaces = 1;
    s.fracPlaces = qMax(0, precision - 1);
    s.fracRequired = s.fracPlaces;
    s.scientific = true;
    s.expChar = QLatin1Char('E');
    s.expAlwaysSign = true;
    s.expDigits = 3;
    bool isZero = false;
    const QString number = formatScientific(s, value, isZero);
    return (value < 0 && !isZero) ? QLatin1Char('-') + number : number;
}

// Blank-pads text to width CP932 bytes; a longer text is left as it is.
QString padToWidth(const QString &text, int width, bool left)
{
    const int missing = width - Codec::cp932Length(text);
    // Also covers a width of -1, which means that none was given.
    if (missing <= 0)
        return text;
    return left ? text + QString(missing, QLatin1Char(' ')) : QString(missing, QLatin1Char(' ')) + text;
}

} // namespace

namespace Delphi {

// The sections serve positive, negative and zero values, and an absent or empty one falls back to
// the first. The choice follows the raw sign and is made again when rounding leaves zero: with
// "0;(0)", -0.4 starts in the second section, rounds to zero and ends as "0", not "(0)".
QString formatFloat(const QString &pattern, long double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (pattern.isEmpty())
        return floatToStr(value);
    const QStringList sections = splitSections(pattern);
    int index = 0;
    bool showMinus = value < 0;
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        index = 1;
        // A negative section shows the sign by its own literals, such as brackets; an automatic
        // minus would be a second one.
        showMinus = false;
    }
    Section s = parseSection(sections.at(index));
    bool isZero = false;
    QString number = formatNumber(s, value, isZero);
    if (isZero) {
        showMinus = false;
        if (sections.size() >= 3 && !sections.at(2).isEmpty()) {
            index = 2;
        } else if (index != 0) {
            index = 0;
        }
        s = parseSection(sections.at(index));
        // Formats 0 rather than value: the newly chosen section may have more places and would
        // bring back digits that the first one rounded away.
        number = formatNumber(s, 0, isZero);
    }
    // Lets a section replace the number by text: "0;;'-'" shows zero as "-".
    if (!s.hasDigits())
        return s.prefix + s.suffix;
    return (showMinus ? QStringLiteral("-") : QString()) + s.prefix + number + s.suffix;
}

QString floatToStr(long double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Most figures are whole or end in a few binary places (hours in
    // quarters, money in yen): below 1e9 with at most six such places their
    // exact decimal has no more than 15 digits, which is what the general
    // conversion would give, so it is written directly without a printf.
    const long double magnitude = std::fabs(value);
    if (magnitude < 1e9L) {
        // 64 is two to the sixth, so the product is whole exactly when the value has no more than
        // six binary places. Scaling by a power of two does not round, which keeps the test exact.
        const long double scaled = magnitude * 64;
        if (scaled == std::floor(scaled)) {
            const qint64 sixtyFourths = qint64(scaled);
            if (sixtyFourths == 0)
                return QStringLiteral("0");
            QString text = value < 0 ? QStringLiteral("-") : QString();
            text += QString::number(sixtyFourths / 64);
            // A sixty-fourth is 15625 millionths: 7.25 is 464 sixty-fourths, which gives 7 whole
            // and 16 * 15625 = 250000, and the loop shortens that to 25 in two places.
            int fraction = int(sixtyFourths % 64) * 15625; // millionths
            if (fraction) {
                int places = 6;
                while (fraction % 10 == 0) {
                    fraction /= 10;
                    --places;
                }
                // places restores leading zeros that the integer cannot hold: 0.0625 ends as 625
                // in four places and is written "0625".
                text += QLatin1Char('.') + QStringLiteral("%1").arg(fraction, places, 10, QLatin1Char('0'));
            }
            return text;
        }
    }
    // Fifteen digits hide the binary tail of a value that came from a double, so that 0.1 reads
    // "0.1".
    Decimal d = toDecimal(value, 15);
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    // Plain notation runs from 0.0001, whose exponent is -3, up to but not including 1E15. 0.00001
    // has exponent -4 and is written "1E-5"; the - 1 below is for the digit that moves in front of
    // the point.
    if (d.exponent > 15 || d.exponent < -3) {
        QString mantissa = QString::fromLatin1(d.digits.left(1));
        if (d.digits.size() > 1)
            mantissa += QLatin1Char('.') + QString::fromLatin1(d.digits.mid(1));
        return sign + mantissa + QLatin1Char('E') + QString::number(d.exponent - 1);
    }
    QString intPart = integerDigits(d);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    // Just as many places as the digits reach: 0.001 is "1" with exponent -2, so 1 + 2 = 3 places.
    const int decimals = qMax(0, int(d.digits.size()) - d.exponent);
    const QString frac = fractionDigits(d, decimals);
    return sign + (frac.isEmpty() ? intPart : intPart + QLatin1Char('.') + frac);
}

QString formatDateTime(const QString &pattern, const QDateTime &moment)
{
    return formatMoment(pattern, moment.date(), moment.time(), true);
}

QString formatDateTime(const QString &pattern, const QDate &date)
{
    // Time codes in the pattern still work here and show midnight.
    return formatMoment(pattern, date, QTime(0, 0), false);
}

QString dayName(const QDate &date)
{
    // dayOfWeek() is 0 for an invalid date and would index in front of the table.
    if (!date.isValid())
        return QString();
    return QString::fromUtf16(shortDayNames[date.dayOfWeek() - 1]);
}

// Copies plain text and replaces each % code. `next` is the index of the coming argument and moves
// on with each one taken, whether for a value or for a "*". A pattern that does not fit its
// arguments throws instead of returning part of a text; arguments left over are ignored.
QString format(const QString &pattern, const QVariantList &args)
{
    // A width or precision beyond any column is a mistyped pattern, not a
    // request for gigabytes of blanks or zeros.
    constexpr int largestWidth = 4096;
    auto isAsciiDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    QString out;
    int next = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        ++i;
        if (i >= pattern.size())
            badFormat(pattern);
        if (pattern.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // Reads a width or precision at i and moves i past it. If there is neither a digit nor a
        // "*", value keeps the default its caller has set.
        auto readNumber = [&](int &value) -> bool {
            if (i < pattern.size() && pattern.at(i) == QLatin1Char('*')) {
                if (next >= args.size())
                    badFormat(pattern);
                const qlonglong n = argToInt(args.at(next++), pattern);
                if (n > largestWidth)
                    badFormat(pattern);
                // A negative argument counts as "not given", which is -1 for width and precision
                // alike. With the upper limit checked above, the result fits an int.
                value = int(qMax<qlonglong>(n, -1));
                ++i;
                return true;
            }
            const int start = i;
            while (i < pattern.size() && isAsciiDigit(pattern.at(i)))
                ++i;
            if (i == start)
                return false;
            bool ok = false;
            value = pattern.mid(start, i - start).toInt(&ok);
            if (!ok || value > largestWidth)
                badFormat(pattern);
            return true;
        };
        // [index ":"] ["-"] [width] ["." prec] type
        {
            // Digits are an index only when a colon follows; otherwise i stays where it is and
            // they are read as the width. Indexes count from 0 and move `next`: after "%1:s" has
            // taken the second argument, a code without an index takes the third.
            int end = i;
            while (end < pattern.size() && isAsciiDigit(pattern.at(end)))
                ++end;
            if (end > i && end < pattern.size() && pattern.at(end) == QLatin1Char(':')) {
                bool ok = false;
                next = pattern.mid(i, end - i).toInt(&ok);
                if (!ok)
                    badFormat(pattern);
                i = end + 1;
            }
        }
        bool left = false;
        if (i < pattern.size() && pattern.at(i) == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = -1;
        readNumber(width);
        int precision = -1;
        if (i < pattern.size() && pattern.at(i) == QLatin1Char('.')) {
            ++i;
            // A point without a number means 0, not the default: "%.f" shows no decimals.
            precision = 0;
            readNumber(precision);
        }
        // Comes after the width and precision, since a "*" there may have used up the last
        // argument.
        if (i >= pattern.size() || next >= args.size())
            badFormat(pattern);
        const QVariant &arg = args.at(next++);
        QString text;
        switch (pattern.at(i).toLower().unicode()) {
        case 'd':
        case 'u': {
            const qlonglong n = argToInt(arg, pattern);
            // The magnitude as unsigned: the smallest integer has no positive twin.
            text = QString::number(n < 0 ? 0 - qulonglong(n) : qulonglong(n));
            // Precision is the least number of digits. The zeros are added before the minus, so -5
            // with "%.3d" is "-005".
            if (precision > 0)
                text = text.rightJustified(precision, QLatin1Char('0'));
            if (n < 0)
                text.prepend(QLatin1Char('-'));
            break;
        }
        case 'x':
            text = QString::number(argToInt(arg, pattern), 16).toUpper();
            if (precision > 0)
                text = text.rightJustified(precision, QLatin1Char('0'));
            break;
        case 'f':
            text = fixedText(argToFloat(arg, pattern), precision < 0 ? 2 : qMin(precision, 18), false);
            break;
        case 'n':
        case 'm':
            // Both codes differ from f only in the thousands commas; m adds no currency sign.
            text = fixedText(argToFloat(arg, pattern), precision < 0 ? 2 : qMin(precision, 18), true);
            break;
        case 'e':
            // Precision is a count of significant digits here, so 0 is raised to 1.
            text = scientificText(argToFloat(arg, pattern), precision < 0 ? 15 : qBound(1, precision, 18));
            break;
        case 'g':
            text = floatToStr(argToFloat(arg, pattern));
            break;
        case 's':
            text = arg.toString();
            // For a text, precision is the most CP932 bytes it may take, and a character that does
            // not fit is dropped whole: "%.3s" keeps one of two kanji.
            if (precision >= 0)
                text = Codec::cutCp932(text, precision);
            break;
        default:
            badFormat(pattern);
        }
        out += padToWidth(text, width, left);
    }
    return out;
}

// Reads short plain numbers by hand and passes other texts, such as those with an exponent, to
// strtold_l(). value is written only on success, so a caller's earlier content survives a failure.
bool tryStrToFloat(QStringView text, long double &value)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Numbers of up to 18 digits ("8", "-3", "7.25", ".5") are read without
    // the C library, which a save calls for some thirty fields of every row:
    // their digits and the power of ten of their decimals are both exact in
    // a long double, so the one division rounds as strtold does.
    {
        static constexpr long double powersOfTen[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L, 1e9L, 1e10L,
            1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
        const bool negative = t.front() == u'-';
        qsizetype i = negative || t.front() == u'+' ? 1 : 0;
        qint64 digits = 0;
        int count = 0;
        int decimals = -1; // digits after the point; -1: no point
        for (; i < t.size() && count <= 18; ++i) {
            const char16_t u = t[i].unicode();
            if (u >= u'0' && u <= u'9') {
                digits = digits * 10 + (u - u'0');
                ++count;
                if (decimals >= 0)
                    ++decimals;
            } else if (u == u'.' && decimals < 0) {
                decimals = 0;
            } else {
                break;
            }
        }
        // A text that was not read to its end, or that holds no digit, is left to the general path
        // below: "1e3" is accepted there, "1,5" refused.
        if (i == t.size() && count > 0 && count <= 18) {
            // "7.25" arrives as digits 725 with decimals 2 and gives 725 / 100.
            const long double v = decimals > 0 ? static_cast<long double>(digits) / powersOfTen[decimals]
                                               : static_cast<long double>(digits);
            value = negative ? -v : v;
            return true;
        }
    }
    // Number texts are short: this runs for every slot of a day without
    // allocating.
    QVarLengthArray<char, 64> bytes;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        // strtold() would also accept hexadecimal numbers, "inf" and "nan"; this filter keeps them
        // out. It also leaves only ASCII for the narrowing to char.
        if (!((u >= '0' && u <= '9') || u == '.' || u == '+' || u == '-' || u == 'e' || u == 'E'))
            return false;
        bytes.append(static_cast<char>(u));
    }
    bytes.append('\0');
    char *end = nullptr;
    // "." whatever the C library's current locale says.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    const long double v = strtold_l(bytes.constData(), &end, cLocale);
    // Too large a number is no number; too small a one is a tiny number or 0
    // (strtold reports both as ERANGE).
    if (end != bytes.constData() + bytes.size() - 1 || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

long double strToFloatDef(const QString &text, long double defaultValue)
{
    long double v = 0;
    return tryStrToFloat(text, v) ? v : defaultValue;
}

// Reads a decimal number, or a hexadecimal one after "$" or "0x", with an optional sign in front
// of the prefix: "-$1F" is -31. Any other text, and a number outside the range of int, gives the
// default.
int strToIntDef(const QString &text, int defaultValue)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.at(0) == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return defaultValue;
    for (const QChar c : t) {
        // toLongLong() would let blanks or a second sign through, so each character is checked.
        // The ASCII test comes first because isDigit() also accepts other scripts' digits and
        // isxdigit() is not defined for large values.
        if (c.unicode() >= 0x80 || (base == 10 ? !c.isDigit() : !isxdigit(c.unicode())))
            return defaultValue;
    }
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok, base);
    if (!ok)
        return defaultValue;
    // No sign passes the check above, so n is not negative and -n cannot overflow.
    const qlonglong v = negative ? -n : n;
    // Compared in 64 bits and after the sign is applied, so that -2147483648 is accepted while
    // 2147483648 gives the default.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return defaultValue;
    return int(v);
}

} // namespace Delphi
