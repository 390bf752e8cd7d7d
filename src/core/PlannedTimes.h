#pragma once

#include "core/BasicInfRecord.h"
#include "core/CalcTypes.h"
#include "core/Rounding.h"
#include "core/SlotList.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cmath>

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
// Inline, as is the walk below: the actual times of a day call them for
// every worked segment, and long double arguments otherwise travel through
// memory.
namespace PlannedTimesDetail {

// The first (1-based) slot a time falls in, and the fraction of that slot
// lying before it.
struct SlotPosition
{
    long long slot;
    long double fraction;
};

Q_ALWAYS_INLINE SlotPosition slotPosition(int baseHour, long double time)
{
    // Far outside the day every slot is equally uncovered; the clamp keeps
    // the slot number an integer.
    const long double q = std::clamp((time - baseHour) / 0.25L, -1e6L, 1e6L);
    // The callers pass finite times only, so q is a number within +-1e6.
    long double whole = 0;
    long long slot = 0;
    truncateToInteger(q, whole, slot);
    return {slot, q - whole};
}

// Raw per-slot values before they are written as text, each of the two
// cut ones handed to finish before it is stored. Only the first and the last
// covered slot can be cut; every slot between them is whole.
template<typename Finish>
Q_ALWAYS_INLINE bool coveredSlotHours(
    int baseHour, long double start, long double end, TCoveredSlotHours &covered, Finish &&finish)
{
    // Every field is set on every way out, rather than the record cleared
    // first: a long double is stored once.
    auto none = [&covered] {
        covered.First = 0;
        covered.Last = -1;
        covered.FirstHours = 0;
        covered.LastHours = 0;
    };
    if (start == end || !std::isfinite(start) || !std::isfinite(end)) {
        none();
        return false;
    }
    const SlotPosition s = slotPosition(baseHour, start);
    const SlotPosition e = slotPosition(baseHour, end);
    const long long firstSlot = s.slot + 1;
    const long long lastSlot = e.slot + 1;
    // Slots outside firstSlot..lastSlot (1-based) stay 0.
    const long long from = std::max<long long>(1, firstSlot);
    const long long to = std::min<long long>(SlotCount, lastSlot);
    if (from > to) {
        none();
        return true;
    }
    auto hoursOf = [&](long long n) {
        long double v;
        if (n == firstSlot) {
            v = s.fraction > 0 ? 0.25L - 0.25L * s.fraction : 0.25L;
            if (n == lastSlot)
                v = v - (0.25L - 0.25L * e.fraction);
        } else if (n == lastSlot) {
            v = 0.25L * e.fraction;
        } else {
            v = 0.25L;
        }
        return v;
    };
    covered.First = static_cast<int>(from - 1);
    covered.Last = static_cast<int>(to - 1);
    covered.FirstHours = finish(hoursOf(from));
    covered.LastHours = finish(hoursOf(to));
    return true;
}

Q_ALWAYS_INLINE bool rawCoveredSlotHours(int baseHour, long double start, long double end, TCoveredSlotHours &covered)
{
    return coveredSlotHours(baseHour, start, end, covered, [](long double v) { return v; });
}

} // namespace PlannedTimesDetail

Q_ALWAYS_INLINE bool TimeRangeToCoveredSlotHours(
    int baseHour, long double start, long double end, TCoveredSlotHours &covered)
{
    // Whole and empty codes read back unchanged; only the cut ones lose
    // digits in the 15-digit text, as they do on their way through it.
    return PlannedTimesDetail::coveredSlotHours(
        baseHour, start, end, covered, [](long double v) { return (v != 0 && v != 0.25L) ? throughText(v) : v; });
}
// Actual-time marks of start..end: "0" not covered, "1" whole, "3" the first
// slot covered only in its right part, "5" the last covered only in its left
// part. The list is cleared; False when start = end.
bool TimeRangeToSlotCodes(int baseHour, QStringList &marks, long double start, long double end);
// The marks of a per-slot hours list as a slot list (uncovered codes give an
// empty item).
QString SlotHoursToCodes(QStringView slotHours);
