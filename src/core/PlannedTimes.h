#pragma once

#include "core/BasicInfRecord.h"
#include "core/CalcTypes.h"
#include "core/SlotList.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// Planned times of a day of 120 slot codes, and the per-slot form of an
// actual start and end time. A code counts as planned work from 1 to 89
// (work posts 1-16, unspecified work 70, break 80, forced time classes
// 81-84); 90 and above are display lines. With `BTimeFlg` on, breaks (80) are
// no work.

// Start, end, breaks, excluded hours, total and the four class hours of a
// planned day. The time grid is that of the open settings source (no classes
// without one); the day start hour and the flags come from settings. True when
// the total is above 0.
bool CalcPlannedDayTimes(const TSlotCodes &codes, const TBasicInf &settings, TPlannedDayTimes &result);

// The same walk over the cells of one row of a slot grid (columns 0-119):
// a working code is 1 to 90 (80 not with `BTimeFlg`); FilledCells counts every
// cell whose code is above 0. Returns that count. Missing cells are empty.
int CalcGridRowTimes(const QStringList &rowCells, const TBasicInf &settings, TGridRowTimes &result);

// Spans of the two work posts of the two-shift mode, whose slot codes are the
// `TagNo` of the first two work-post rows (0 when there is no such row). The
// day start hour is that of the open settings source.
TPostTimeRanges GetPostTimeRanges(const TSlotCodes &codes, int firstPostTagNo, int secondPostTagNo);

// The part of each slot (0 to 0.25 hours) that start..end covers, as a slot
// list of number texts; empty and False when start = end. A range beyond the
// 120th slot is cut there.
bool TimeRangeToSlotHours(int baseHour, QString &slotHours, long double start, long double end);
// The same as numbers, as they read back from that text.
bool TimeRangeToSlotHourValues(int baseHour, long double start, long double end, TSlotHours &hours);
// The same in a compact form for callers that walk the covered slots only.
// start..end covers slots First..Last (none when First > Last): each is
// whole (0.25) but the first and the last, which may be cut.
struct TCoveredSlotHours
{
    int First = 0;
    int Last = -1;
    long double FirstHours = 0;
    long double LastHours = 0;

    long double at(int slot) const { return slot == First ? FirstHours : (slot == Last ? LastHours : 0.25L); }
};
bool TimeRangeToCoveredSlotHours(int baseHour, long double start, long double end, TCoveredSlotHours &covered);
// Actual-time marks of start..end: "0" not covered, "1" whole, "3" the first
// slot covered only in its right part, "5" the last covered only in its left
// part. The list is cleared; False when start = end.
bool TimeRangeToSlotCodes(int baseHour, QStringList &marks, long double start, long double end);
// The marks of a per-slot hours list as a slot list (uncovered codes give an
// empty item).
QString SlotHoursToCodes(QStringView slotHours);
