#pragma once

#include "core/CalcTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <array>

// Times of the 30-hour work day and the texts that users type, see and print.
// A work day starts at the day start hour S and lasts 30 hours; a time on it
// is a number of hours S <= h < S + 30, hours of 24 and above falling on the
// next calendar day. Slot i (0-119) is the quarter hour from S + i/4.
//
// Typed time texts are three or four digits or hours and minutes separated by
// ":" or ".", a "*" marking the next calendar day ("*1:05", "2460", "905").
// Display texts are "H:MM"; "wrap" shows hours of 24 and above as clock hours.
// None of these routines raises.

// "start～end" of slots first..last on a day that starts at baseHour; empty
// when either slot is negative.
QString SlotRangeToText(int firstSlot, int lastSlot, int baseHour, bool wrap);
// The range of each time class 1-4 in a slot list of class numbers.
TClassRanges SlotClassesToRanges(QStringView slotList, int baseHour, bool wrap);
// An empty item, then the 30 hour captions of the work day from the day start
// hour, in the next-day display of the open settings.
void ListDayHours(QStringList &list);

QString HoursToText(long double hours);
QString HoursToTimeText(bool wrap, long double hours);
QString HoursTextToTime(const QString &hoursText, bool wrap);
QString HoursTextToMarkedTime(const QString &hoursText, bool wrap);
QString HoursTextToPaddedTime(const QString &hoursText, bool wrap);

// The hours (24 more with the next-day mark) and minutes of a typed time text
// as decimal texts, minutes of 60 or more carried into the hours.
bool SplitTimeText(const QString &text, QString &hourText, QString &minuteText);
long double TimeTextToHours(const QString &text);
// The typed time on the work day: 0 for an empty text, 24 more when it lies
// before the day start hour (of the open settings, or the one given).
long double TimeTextToDayHours(const QString &text);
inline long double TimeTextToDayHours(const QString &text, int startHour);
// The same, with the whole hours and the minutes (0..59) the value is made
// of when the text is a plain clock form ("9:05", "12:30", "*1:15");
// minutes is -1 for any other text.
inline long double TimeTextToDayHours(const QString &text, int startHour, int &wholeHours, int &minutes);
// The canonical typed form "H:MM" (with "*" when marked); empty for an empty
// text, one whose hour or minute characters are not digits, and one whose
// hours come to 100 or more (the form could not be read back).
QString NormalizeTimeText(const QString &text);
// A punch text as the time card keeps it: typed digits normalised into
// "[*]h:mm" with the hour 0-47; anything else gives the empty text.
QString TimeCardPunchText(const QString &typed);
long double ToDayHour(int startHour, long double hours);
// "HH:MM" on the work-day scale: such texts sort in time order.
QString PunchToDayClock(const QString &punch);

// Places a clock moment on the work day: a punch before the start hour (or
// any punch when forcePrevious) belongs to the previous work day as hours + 24.
bool PunchToWorkTime(
    int startHour, bool markNextDay, bool forcePrevious, const QDateTime &moment, TPunchWorkTime &result);
// The sequence number (1 in, 2-7 break out/back, 8 out) of the latest punch of
// a day and, in latest, its work-day clock text; 0 and latest unchanged when
// there is no punch.
int GetLatestPunch(const TPunches &punches, QString &latest);

QString GetCommaItem(const QString &text, int index);
QString TextUnlessZero(const QString &text, const QString &defaultText);
QString FloatTextUnlessZero(long double value, const QString &defaultText);
QString FloatTextUnlessZero(const QVariant &value, const QString &defaultText);
QString HolidayMark(int flag);

namespace TimeCalcDetail {

// minutes / 60 of the minutes of an hour, each worked out when compiling to
// the same nearest long double the division gives.
inline constexpr auto minuteHours = [] {
    std::array<long double, 60> hours {};
    for (int m = 0; m < 60; ++m)
        hours[m] = m / 60.0L;
    return hours;
}();

// TimeTextToDayHours of a text other than a plain clock form.
long double otherTimeTextToDayHours(const QString &text, int startHour);

} // namespace TimeCalcDetail

// Inline: the day's times read every punch of a day through here.
inline long double TimeTextToDayHours(const QString &text, int startHour, int &wholeHours, int &minutes)
{
    minutes = -1;
    // A punch as the clock writes it, "9:05", "12:30" or "*1:15", is read
    // here directly: the same hours and minutes the general reader finds in
    // it, added up the same way.
    const qsizetype n = text.size();
    if (n == 0)
        return 0;
    const char16_t *c = reinterpret_cast<const char16_t *>(text.constData());
    auto digit = [](char16_t ch) { return ch >= u'0' && ch <= u'9'; };
    const bool nextDay = c[0] == u'*';
    const qsizetype h = nextDay ? 1 : 0;
    const qsizetype hourDigits = n - h - 3;
    if ((hourDigits == 1 || hourDigits == 2) && c[n - 3] == u':' && digit(c[h]) && digit(c[n - 4]) && digit(c[n - 2])
        && digit(c[n - 1])) {
        // One or two hour digits, picked without a branch: both kinds of
        // hours come mixed. With one digit, c[h + 1] is the colon, not read
        // into the hours.
        const int first = c[h] - u'0';
        const int second = c[h + 1] - u'0';
        int hours = hourDigits == 2 ? first * 10 + second : first;
        int m = (c[n - 2] - u'0') * 10 + (c[n - 1] - u'0');
        if (m >= 60) {
            hours += m / 60;
            m %= 60;
        }
        if (nextDay)
            hours += 24;
        const long double value = static_cast<long double>(hours) + TimeCalcDetail::minuteHours[m];
        minutes = m;
        if (value < startHour) {
            wholeHours = hours + 24;
            return value + 24;
        }
        wholeHours = hours;
        return value;
    }
    return TimeCalcDetail::otherTimeTextToDayHours(text, startHour);
}

inline long double TimeTextToDayHours(const QString &text, int startHour)
{
    int wholeHours = 0;
    int minutes = 0;
    return TimeTextToDayHours(text, startHour, wholeHours, minutes);
}
