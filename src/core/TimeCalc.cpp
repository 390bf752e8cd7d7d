/*
 * Converts between three forms of a work-day time: typed text, decimal hours and quarter-hour
 * slots. Text goes in through splitTime, which gives hours and minutes, and timeTextHours, which
 * joins them into one number. Numbers come back out through HoursToText, with wrapHours applied
 * first where clock hours are wanted. On top of these sit the punch routines, which move a time
 * before the day start hour 24 hours on so that a day's punches compare in order. Nothing is
 * stored between calls; the day start hour comes from the caller or is read from BasicInfSource
 * each time.
 */
#include "core/TimeCalc.h"

#include "core/BasicInfSource.h"
#include "core/Rounding.h"
#include "core/SlotList.h"
#include "platform/DelphiFormat.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Hours far beyond any work day (a mistyped or corrupt number) are no longer
// whole numbers a 64-bit integer holds; they are written by the formatter.
constexpr long double LargestPlainHours = 1e15L;

// Format "#0" of a whole number.
QString wholeText(long double value)
{
    const long double rounded = RoundDigits(0, value);
    // Written as a negated less-than so that a NaN, for which the comparison is false, also goes
    // to the formatter and never reaches the integer cast.
    if (!(std::fabs(rounded) < LargestPlainHours))
        return Delphi::formatFloat(QStringLiteral("#0"), rounded);
    return QString::number(static_cast<long long>(rounded));
}

// Format "00": at least two digits, halves away from zero.
QString twoDigitText(long double value)
{
    const long double rounded = RoundDigits(0, value);
    if (!(std::fabs(rounded) < LargestPlainHours))
        return Delphi::formatFloat(QStringLiteral("00"), rounded);
    const long long n = static_cast<long long>(rounded);
    // The digits are padded without their sign, which goes on afterwards: -5 gives "-05", where
    // padding "-5" to two characters would add nothing.
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(2, u'0');
    return n < 0 ? QStringLiteral("-") + digits : digits;
}

// Hours of 24 and above as clock hours. A day that starts late (19 or later)
// reaches 48 and above, which are two days on. The remainder is exact, and
// a huge number cannot keep a loop of subtractions going.
long double wrapHours(long double hours)
{
    // 49.5 gives 1.5, while 23.75 and negative hours stay as they are.
    return hours >= 24 ? std::fmod(hours, 24.0L) : hours;
}

// A typed time taken apart. Minutes are below 60 after the carry, but can be negative when the
// text holds a sign; digitsOnly speaks only of the four characters that were read.
struct SplitTime
{
    int hours = 0; // 24 added for the next-day mark
    int minutes = 0;
    bool nextDay = false;
    bool digitsOnly = true;
};

bool isDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// "*1:05" keeps "105", is padded to "0105" and gives 25 hours (1 and 24 for the mark) and 5
// minutes. An empty text reads as "0000", thus as midnight, so callers for whom empty means no
// time must test for it first.
SplitTime splitTime(QStringView text)
{
    // The marks "*", ":" and "." are dropped and what is left, padded with
    // leading zeros to four characters, gives two hour and two minute
    // characters; anything after them does not count. Only those four are
    // kept, so no text is built.
    SplitTime result;
    char16_t kept[4];
    qsizetype count = 0;
    for (QChar c : text) {
        if (c == u'*') {
            result.nextDay = true;
        } else if (c != u':' && c != u'.') {
            if (count < 4)
                kept[count] = c.unicode();
            // Counts on past four so that the padding below is skipped for long texts; the store
            // above is what keeps within the array.
            ++count;
        }
    }
    if (count < 4) {
        const qsizetype pad = 4 - count;
        // Shifts from the right end because source and target overlap. For "905" the pad is 1: 5,
        // 0 and 9 move one place up and a zero fills the front, giving "0905".
        for (qsizetype i = count - 1; i >= 0; --i)
            kept[i + pad] = kept[i];
        for (qsizetype i = 0; i < pad; ++i)
            kept[i] = u'0';
    }
    const QStringView hourPart(kept, 2);
    const QStringView minutePart(kept + 2, 2);
    result.digitsOnly = isDigits(hourPart) && isDigits(minutePart);
    if (result.digitsOnly) {
        result.hours = (kept[0] - u'0') * 10 + (kept[1] - u'0');
        result.minutes = (kept[2] - u'0') * 10 + (kept[3] - u'0');
    } else {
        // Blanks and signs as the integer reader takes them.
        result.hours = textToInt(hourPart, 0);
        result.minutes = textToInt(minutePart, 0);
    }
    // "0890" becomes 9 hours 30 minutes. NormalizeTimeText relies on this carry to write minutes
    // of two digits.
    if (result.minutes >= 60) {
        result.hours += result.minutes / 60;
        result.minutes %= 60;
    }
    if (result.nextDay)
        result.hours += 24;
    return result;
}

long double timeTextHours(QStringView text)
{
    const SplitTime t = splitTime(text);
    // The table is the one the inline reader in the header uses, so both paths give the identical
    // number for the same time. Only negative minutes get to the division, and they must not index
    // the table.
    const long double minutes
        = (t.minutes >= 0 && t.minutes < 60) ? TimeCalcDetail::minuteHours[t.minutes]
                                             : static_cast<long double>(t.minutes) / 60;
    return static_cast<long double>(t.hours) + minutes;
}

bool isBlankText(QStringView text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

} // namespace

QString SlotRangeToText(int firstSlot, int lastSlot, int baseHour, bool wrap)
{
    if (firstSlot < 0 || lastSlot < 0)
        return QString();
    const long double start = baseHour + firstSlot / 4.0L;
    // The last slot is included, so the end is a quarter hour after its start: slots 0 to 3 from
    // base hour 8 give 8:00 to 9:00.
    const long double end = baseHour + lastSlot / 4.0L + 0.25L;
    return HoursToTimeText(wrap, start) + QStringLiteral("～") + HoursToTimeText(wrap, end);
}

TClassRanges SlotClassesToRanges(QStringView slotList, int baseHour, bool wrap)
{
    const TSlotCodes classes = readSlotCodes(slotList);
    // Indexed by class number, with element 0 unused. A class that does not occur keeps -1, which
    // SlotRangeToText turns into an empty text.
    int first[5] = {-1, -1, -1, -1, -1};
    int last[5] = {-1, -1, -1, -1, -1};
    for (int i = 0; i < SlotCount; ++i) {
        const int k = classes[i];
        if (k < 1 || k > 4)
            continue;
        if (first[k] < 0)
            first[k] = i;
        // Overwritten at each hit, so a range runs from the first to the last slot of its class,
        // gaps included: slots 0-3 and 8-11 from base hour 8 give one range, 8:00 to 11:00.
        last[k] = i;
    }
    TClassRanges ranges;
    ranges.Class1 = SlotRangeToText(first[1], last[1], baseHour, wrap);
    ranges.Class2 = SlotRangeToText(first[2], last[2], baseHour, wrap);
    ranges.Class3 = SlotRangeToText(first[3], last[3], baseHour, wrap);
    ranges.Class4 = SlotRangeToText(first[4], last[4], baseHour, wrap);
    return ranges;
}

void ListDayHours(QStringList &list)
{
    const int start = BasicInfSource::Starttime();
    const bool later = BasicInfSource::Later();
    list.clear();
    // The empty item shifts the captions by one: item i + 1 stands for the start hour plus i.
    list.append(QString());
    // In 64 bits: a corrupt start hour near the int range must not overflow.
    for (long long n = start; n < start + 30LL; ++n) {
        if (later && n >= 24) {
            // A clock hour the day has already shown once gets the next-day mark.
            const QString mark = n - 24 >= start ? QStringLiteral("*") : QString();
            list.append(mark + QString::number(n % 24) + QStringLiteral(":00"));
        } else {
            list.append(QString::number(n) + QStringLiteral(":00"));
        }
    }
}

QString HoursToText(long double hours)
{
    // 8.75 splits into 8 and 0.75 * 60 = 45, giving "8:45".
    const long double whole = truncateToWhole(hours);
    const long double minutes = RoundDigits(2, (hours - whole) * 60);
    return wholeText(whole) + u':' + twoDigitText(minutes);
}

QString HoursToTimeText(bool wrap, long double hours)
{
    return HoursToText(wrap ? wrapHours(hours) : hours);
}

QString HoursTextToTime(const QString &hoursText, bool wrap)
{
    return HoursToTimeText(wrap, textToExtendedDef(hoursText, 0));
}

QString HoursTextToMarkedTime(const QString &hoursText, bool wrap)
{
    const long double hours = textToExtendedDef(hoursText, 0);
    // The mark goes on any time of 24 hours or more (25.25 gives "*1:15"), whereas PunchToWorkTime
    // marks only from the start hour plus 24.
    if (wrap && hours >= 24)
        return QStringLiteral("*") + HoursToText(wrapHours(hours));
    return HoursToText(hours);
}

QString HoursTextToPaddedTime(const QString &hoursText, bool wrap)
{
    long double hours = textToExtendedDef(hoursText, 0);
    if (wrap)
        hours = wrapHours(hours);
    const long double whole = truncateToWhole(hours);
    const long double minutes = RoundDigits(1, (hours - whole) * 60);
    // Hours are padded with a blank, not a zero, so that 9.5 gives " 9:30" and lines up with
    // two-digit hours.
    return wholeText(whole).rightJustified(2, u' ') + u':' + twoDigitText(minutes).rightJustified(2, u' ');
}

bool SplitTimeText(const QString &text, QString &hourText, QString &minuteText)
{
    // The result is true for any text, so it does not tell whether the text was a valid time. The
    // minutes are not padded: "*1:05" gives "25" and "5".
    const SplitTime t = splitTime(text);
    hourText = QString::number(t.hours);
    minuteText = QString::number(t.minutes);
    return true;
}

long double TimeTextToHours(const QString &text)
{
    return timeTextHours(text);
}

long double TimeTextToDayHours(const QString &text)
{
    return TimeTextToDayHours(text, BasicInfSource::Starttime());
}

// Reached from the inline reader for forms such as "905" or "9.05". With start hour 8, "130" is
// 1.5, lies before the start and becomes 25.5; "*130" is 25.5 already and gets no second 24.
long double TimeCalcDetail::otherTimeTextToDayHours(const QString &text, int startHour)
{
    // A blank punch is no punch, not midnight of the next day.
    if (text.isEmpty() || isBlankText(text))
        return 0;
    const long double hours = timeTextHours(text);
    return hours < startHour ? hours + 24 : hours;
}

QString NormalizeTimeText(const QString &text)
{
    if (text.isEmpty())
        return QString();
    const SplitTime t = splitTime(text);
    if (!t.digitsOnly)
        return QString();
    // Takes off the 24 that splitTime added for the mark, because the mark itself is written back
    // in front: "*130" gives "*1:30", while "2460" gives "25:00".
    const int hours = t.nextDay ? t.hours - 24 : t.hours;
    // Minutes carried into hour 99 ("9960") give three hour digits, which
    // the two-digit reader would take as another time: no such typed form.
    if (hours > 99)
        return QString();
    const QString normal = QString::number(hours) + u':' + QString::number(t.minutes).rightJustified(2, u'0');
    return t.nextDay ? QStringLiteral("*") + normal : normal;
}

QString TimeCardPunchText(const QString &typed)
{
    bool digits = false;
    for (QChar c : typed)
        digits = digits || c.isDigit();
    // Without this test a lone "*" or ":" would be padded with zeros and kept as a punch at
    // midnight.
    if (!digits)
        return QString();
    const QString text = NormalizeTimeText(typed.trimmed());
    if (text.isEmpty() || text.size() > 6)
        return QString();
    const QString bare = text.startsWith(u'*') ? text.mid(1) : text;
    const int colon = bare.indexOf(u':');
    if (colon <= 0)
        return QString();
    bool ok = false;
    // The hour is checked as written, without the 24 hours that a mark stands for.
    const int hour = bare.left(colon).toInt(&ok);
    if (!ok || hour < 0 || hour > 47)
        return QString();
    return text;
}

long double ToDayHour(int startHour, long double hours)
{
    return hours < startHour ? hours + 24 : hours;
}

QString PunchToDayClock(const QString &punch)
{
    const SplitTime t = splitTime(punch);
    // With start hour 8, "1:30" gives "25:30" and "9:05" gives "09:05". The whole hour is enough
    // for the comparison, as the start hour is whole too.
    const long double hours = ToDayHour(BasicInfSource::Starttime(), t.hours);
    return twoDigitText(hours) + u':' + twoDigitText(t.minutes);
}

bool PunchToWorkTime(
    int startHour, bool markNextDay, bool forcePrevious, const QDateTime &moment, TPunchWorkTime &result)
{
    if (!moment.isValid())
        return false;
    const QTime clock = moment.time();
    long double c = static_cast<long double>(clock.hour()) + static_cast<long double>(clock.minute()) / 60;
    // With start hour 8, a punch at 1:15 falls on the previous work day as 25.25. With markNextDay
    // it shows as "1:15", because 25.25 is below 32; a punch at 9:30 forced to the previous day is
    // 33.5 and shows as "*9:30".
    if (c >= startHour && !forcePrevious) {
        result.WorkDate = moment;
    } else {
        result.WorkDate = moment.addDays(-1);
        c += 24;
    }
    result.HoursText = extendedToText(c);
    result.DisplayText = HoursToText(c);
    if (markNextDay && c >= 24) {
        result.DisplayText = HoursToText(c - 24);
        if (c >= static_cast<long double>(startHour) + 24)
            result.DisplayText.prepend(u'*');
    }
    return true;
}

int GetLatestPunch(const TPunches &punches, QString &latest)
{
    const QString *ordered[8] = {&punches.InPunch, &punches.Break1Out, &punches.Break1Back, &punches.Break2Out,
        &punches.Break2Back, &punches.Break3Out, &punches.Break3Back, &punches.OutPunch};
    QString best;
    int bestNumber = 0;
    QString bestClock;
    for (int i = 0; i < 8; ++i) {
        // Blank punches must be left out here, since PunchToDayClock would read one as midnight
        // and could make it the latest.
        if (ordered[i]->trimmed().isEmpty())
            continue;
        const QString clock = PunchToDayClock(*ordered[i]);
        // The clock text comes first in the key and the sequence number second, so of two punches
        // at the same minute the later in sequence wins: an out punch (8) beats a break return
        // (7).
        const QString key = clock + u',' + QString::number(i + 1) + u',' + *ordered[i];
        if (bestNumber == 0 || key > best) {
            best = key;
            bestNumber = i + 1;
            bestClock = clock;
        }
    }
    if (bestNumber > 0)
        latest = bestClock;
    return bestNumber;
}

QString GetCommaItem(const QString &text, int index)
{
    if (text.isEmpty() || index < 0)
        return QString();
    const QStringList items = commaTextItems(text);
    return index < items.size() ? items.at(index) : QString();
}

QString TextUnlessZero(const QString &text, const QString &defaultText)
{
    // Compares the text, not its value, so "0.0" or "00" is kept.
    return text == QStringLiteral("0") ? defaultText : text;
}

QString FloatTextUnlessZero(long double value, const QString &defaultText)
{
    return value == 0 ? defaultText : extendedToText(value);
}

QString FloatTextUnlessZero(const QVariant &value, const QString &defaultText)
{
    if (value.isNull() || !value.isValid())
        return defaultText;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Values that do not convert to a number, and NaN or infinity, count as missing and give the
    // default, just like null and zero.
    if (!ok || !std::isfinite(number))
        return defaultText;
    return FloatTextUnlessZero(static_cast<long double>(number), defaultText);
}

QString HolidayMark(int flag)
{
    return flag == 1 ? QStringLiteral("休") : QString();
}
