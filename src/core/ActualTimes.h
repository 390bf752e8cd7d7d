#pragma once

#include "core/BasicInfRecord.h"
#include "core/CalcTypes.h"

#include <QString>

// Actual times of a punched day: punches rounded and snapped to the plan,
// breaks, worked hours, the four time classes and the deviations from the
// plan, by the rules of the settings record.

// Rounds the fraction of an hour value by a unit of minutes (1, 5, 6, 10, 15,
// 30, 60) and a type (0 down, 1 up, 2 half up). Only the fraction is rounded,
// so rounding up never passes the next whole hour, except that a unit of 60
// rounds to the whole hour. Other units or types keep the whole hours only;
// hours <= 0 give 0.
long double RoundWorkTime(int type, int unitMinutes, long double hours);
// A punch within windowMinutes before the planned start (mode 0) or after the
// planned end (mode 1) becomes the planned time. A window of 1 is none.
long double SnapToPlanned(int windowMinutes, int mode, long double planned, long double punch);
bool CalcLateAndEarlyLeave(long double plannedStart, long double plannedEnd, long double start, long double end,
    long double &late, long double &earlyLeave);
void CalcEarlyArrivalAndOvertime(long double plannedStart, long double plannedEnd, long double start, long double end,
    long double &earlyArrival, long double &overtime);

// The fixed-wage split by the 8-hour rule: classes 1 + 2 are day hours,
// 3 + 4 night hours; the first 8 hours are normal and late-night work, the
// rest normal and late-night overtime.
TClassHours FixedWageSplit(const TClassHours &summed);

// The actual times of one day. plannedSlots is the day's planned slot list
// (an empty or short list reads as empty slots); plannedStart and
// plannedEnd its planned span (0 when there is no plan). Times are worked
// out only when both punches are there, 0 < start < end; otherwise only Start
// and End are set. Every output not set is 0. Returns False only when the
// computation itself fails.
bool CalcActualWorkTimes(const TBasicInf &settings, const QString &plannedSlots, long double plannedStart,
    long double plannedEnd, const TPunches &punches, TActualTimes &result);
// The same with the planned slots as codes, as a slot column holds them;
// hasPlannedSlots is false for a day without a slot row (a NULL column, an
// empty list), whose codes are then all 0.
bool CalcActualWorkTimes(const TBasicInf &settings, const TSlotCodes &plannedCodes, bool hasPlannedSlots,
    long double plannedStart, long double plannedEnd, const TPunches &punches, TActualTimes &result);
// The form the attendance screens call, with the day kind and the leave word
// of the time card; neither changes the times (they matter to the wage).
bool CalcActualWorkTimes(const TBasicInf &settings, bool holiday, const QString &plannedSlots, long double plannedStart,
    long double plannedEnd, const TPunches &punches, const QString &vacation, TActualTimes &result);
