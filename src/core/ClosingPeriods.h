#pragma once

#include "core/CalcTypes.h"

#include <QDate>

// Pay periods, business years and reference periods. A pay period runs from
// the day after one closing day to the next closing day, both inclusive.
// Closing-day index 0-4 is the 5th, 10th, 15th, 20th or 25th; any other index
// closes at the month's end (the period is the calendar month). Mode 0 names a
// period by the month it starts in, any other mode by the month it ends in.
//
// The Get* forms take the closing rule from the open settings source; while
// it is closed they use month-end closing named by the start, for the date
// they are given.

// The period named by the month of aDate (its day plays no part). False for
// an invalid date.
bool CalcClosingPeriod(int index, int mode, TPeriod &period, const QDate &aDate);
bool GetClosingPeriod(TPeriod &period, const QDate &aDate);
TPeriod GetMonthPeriod(const QDate &aDate);
// The period that contains aDate, with its label (start in mode 0, else end).
bool CalcPeriodContaining(int index, int mode, TPeriod &period, const QDate &aDate);
bool GetPeriodContaining(TPeriod &period, const QDate &aDate);
// The business year that contains aDate: twelve pay periods from the one
// named by the first month of the business year (`SimeMonth`). Label = Start.
TPeriod GetYearPeriod(const QDate &aDate);
// The reference period of the man-hour forecast before aDate: mode 0 the
// month before, mode 1 the same month a year before, mode 2 the week before.
TReferencePeriod GetReferencePeriod(int mode, const QDate &aDate);
// aDate plus n months, the day lowered to the end of a shorter month.
QDate AddMonths(int n, const QDate &aDate);
