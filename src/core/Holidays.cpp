/*
 * Names the Japanese public holiday on a date, from yearly rules and a few single dates.
 * GetHolidayName asks GetFixedHolidayName first and, for a Monday without a holiday of its own,
 * asks it again about the Sunday before. An empty string means an ordinary day or an invalid date.
 */
#include "core/Holidays.h"

#include <cmath>

namespace {

// n-th Monday: a Monday whose day d has (d - 1) div 7 + 1 = n.
bool isNthMonday(const QDate &date, int n)
{
    return date.dayOfWeek() == Qt::Monday && (date.day() - 1) / 7 + 1 == n;
}

// A base day plus 0.242194 per year since 1980, less the leap days passed, cut to a whole day.
// March 2024: 20.8431 + 0.242194 * 44 - 11 is about 20.4996, so the 20th. Years outside 1948 to
// 2150 give 99, which matches no date.
int equinoxDay(int year, long double before1980, long double from1980, long double from2100)
{
    const long double t = static_cast<long double>(year) - 1980;
    long double day;
    if (year >= 1948 && year <= 1979)
        day = before1980 + 0.242194L * t - std::trunc((year - 1983) / 4.0L);
    else if (year >= 1980 && year <= 2099)
        day = from1980 + 0.242194L * t - std::trunc(t / 4);
    else if (year >= 2100 && year <= 2150)
        day = from2100 + 0.242194L * t - std::trunc(t / 4);
    else
        return 99;
    return static_cast<int>(std::trunc(day));
}

QString name(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

int VernalEquinoxDay(int year)
{
    return equinoxDay(year, 20.8357L, 20.8431L, 21.851L);
}

int AutumnalEquinoxDay(int year)
{
    return equinoxDay(year, 23.2588L, 23.2488L, 24.2488L);
}

QString GetFixedHolidayName(const QDate &aDate)
{
    if (!aDate.isValid() || aDate < QDate(1948, 7, 20))
        return QString();
    const int y = aDate.year();
    const int d = aDate.day();
    const int weekday = aDate.dayOfWeek();
    switch (aDate.month()) {
    case 1:
        if (d == 1)
            return name(u"元日");
        if (y < 2000 ? d == 15 : isNthMonday(aDate, 2))
            return name(u"成人の日");
        break;
    case 2:
        if (d == 11 && y >= 1967)
            return name(u"建国記念の日");
        if (aDate == QDate(1989, 2, 24))
            return name(u"昭和天皇の大喪の礼");
        // 2019 has no such day: the December rule ends with 2018.
        if (d == 23 && y >= 2020)
            return name(u"天皇誕生日");
        break;
    case 3:
        if (d == VernalEquinoxDay(y))
            return name(u"春分の日");
        break;
    case 4:
        if (d == 29) {
            if (y < 1989)
                return name(u"天皇誕生日");
            if (y <= 2006)
                return name(u"みどりの日");
            return name(u"昭和の日");
        }
        if (aDate == QDate(1959, 4, 10))
            return name(u"皇太子明仁親王の結婚の儀");
        // The day between the end of one reign and the enthronement.
        if (aDate == QDate(2019, 4, 30))
            return name(u"国民の休日");
        break;
    case 5:
        if (aDate == QDate(2019, 5, 1))
            return name(u"天皇の即位の日");
        if (aDate == QDate(2019, 5, 2))
            return name(u"国民の休日");
        if (d == 3)
            return name(u"憲法記念日");
        // A Sunday gets no name here; a Monday is left to GetHolidayName, which finds the holiday
        // on Sunday the 3rd.
        if (d == 4 && y >= 1986 && y <= 2006 && weekday != Qt::Sunday && weekday != Qt::Monday)
            return name(u"国民の休日");
        if (d == 4 && y >= 2007)
            return name(u"みどりの日");
        if (d == 5)
            return name(u"こどもの日");
        // On a Tuesday the 4th was a Sunday, on a Wednesday the 3rd was, and holidays filled the
        // days between. When the 6th is a Monday, GetHolidayName's own rule covers it.
        if (d == 6 && y >= 2007 && (weekday == Qt::Tuesday || weekday == Qt::Wednesday))
            return name(u"振替休日");
        break;
    case 6:
        if (aDate == QDate(1993, 6, 9))
            return name(u"皇太子徳仁親王の結婚の儀");
        break;
    case 7:
        // The Olympic years 2020 and 2021 moved 海の日 and スポーツの日 next to
        // the opening ceremony.
        if (y == 2020)
            return d == 23 ? name(u"海の日") : d == 24 ? name(u"スポーツの日") : QString();
        if (y == 2021)
            return d == 22 ? name(u"海の日") : d == 23 ? name(u"スポーツの日") : QString();
        if ((y >= 1996 && y <= 2002 && d == 20) || (y >= 2003 && isNthMonday(aDate, 3)))
            return name(u"海の日");
        break;
    case 8:
        if (y == 2020)
            return d == 10 ? name(u"山の日") : QString();
        if (y == 2021)
            return d == 8 ? name(u"山の日") : QString();
        if (d == 11 && y >= 2016)
            return name(u"山の日");
        break;
    case 9:
        if (d == AutumnalEquinoxDay(y))
            return name(u"秋分の日");
        if ((y >= 1966 && y <= 2002 && d == 15) || (y >= 2003 && isNthMonday(aDate, 3)))
            return name(u"敬老の日");
        // A Tuesday between the third Monday and an equinox on Wednesday: in 2015 the 21st and
        // 23rd were holidays, so the 22nd became one.
        if (y >= 2003 && weekday == Qt::Tuesday && d == AutumnalEquinoxDay(y) - 1)
            return name(u"国民の休日");
        break;
    case 10:
        if (aDate == QDate(2019, 10, 22))
            return name(u"即位礼正殿の儀");
        if (y >= 1966 && y <= 1999 && d == 10)
            return name(u"体育の日");
        if (y >= 2000 && y <= 2019 && isNthMonday(aDate, 2))
            return name(u"体育の日");
        // 2020 and 2021 match no October rule, as July already gave this holiday.
        if (y >= 2022 && isNthMonday(aDate, 2))
            return name(u"スポーツの日");
        break;
    case 11:
        if (d == 3)
            return name(u"文化の日");
        if (d == 23)
            return name(u"勤労感謝の日");
        if (aDate == QDate(1990, 11, 12))
            return name(u"即位礼正殿の儀");
        break;
    case 12:
        if (d == 23 && y >= 1989 && y <= 2018)
            return name(u"天皇誕生日");
        break;
    }
    return QString();
}

QString GetHolidayName(const QDate &aDate)
{
    const QString fixed = GetFixedHolidayName(aDate);
    if (!fixed.isEmpty())
        return fixed;
    // Asking GetFixedHolidayName keeps a substitute day from causing another. The first Monday
    // this names is 30 April 1973, after the holiday on Sunday the 29th.
    if (aDate.isValid() && aDate.dayOfWeek() == Qt::Monday && aDate >= QDate(1973, 4, 12)
        && !GetFixedHolidayName(aDate.addDays(-1)).isEmpty())
        return name(u"振替休日");
    return QString();
}
