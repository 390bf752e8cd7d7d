#pragma once

#include <QDate>
#include <QString>

// Japanese national holidays by the Holiday Act as it stands today: the rule
// table by month and year range, the two equinox days and the substitute
// holiday. Pure functions of the date.

// The holiday name of the date, the substitute holiday included; empty when
// the date is none.
QString GetHolidayName(const QDate &aDate);
// The name from the rule table alone.
QString GetFixedHolidayName(const QDate &aDate);
// Day of March / September of the equinox; 99 outside 1948-2150.
int VernalEquinoxDay(int year);
int AutumnalEquinoxDay(int year);
