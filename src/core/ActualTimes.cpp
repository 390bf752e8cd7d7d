#include "core/ActualTimes.h"

#include "core/PlannedTimes.h"
#include "core/Rounding.h"
#include "core/SlotList.h"
#include "core/TimeCalc.h"
#include "core/ValueMemo.h"
#include "platform/DelphiFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Clears an object of plain values to all bits 0 (+0 for its numbers) with
// 16-byte stores: storing each long double's zero is a slow 80-bit store, and
// a string instruction costs more to start than these few stores.
#if defined(__SSE2__)
template<size_t... I> Q_ALWAYS_INLINE void storeZeros(__m128i *p, std::index_sequence<I...>)
{
    const __m128i zero = _mm_setzero_si128();
    (_mm_store_si128(p + I, zero), ...);
}
#endif

template<typename T> Q_ALWAYS_INLINE void clearBits(T &x)
{
    static_assert(std::is_trivially_copyable_v<T>);
#if defined(__SSE2__)
    if constexpr (sizeof(T) % 16 == 0 && alignof(T) >= 16) {
        storeZeros(reinterpret_cast<__m128i *>(&x), std::make_index_sequence<sizeof(T) / 16>());
        return;
    }
#endif
    std::memset(static_cast<void *>(&x), 0, sizeof x);
}

// The rounding helpers below are forced inline: the day's computation calls
// them with long double values, which an outlined call passes through memory.
Q_ALWAYS_INLINE long double roundByType(int type, int digits, long double x)
{
    switch (type) {
    case 0:
        return RoundDownDigits(digits, x);
    case 1:
        return RoundUpDigits(digits, x);
    default:
        return RoundDigits(digits, x);
    }
}

// A punch typed in whole minutes is a binary fraction of an hour, so a
// punch exactly on a rounding step (9:05 by 5 minutes, 9:03 by 6 minutes) can
// come out a hair below the step or below the half step. Rounding down would
// then lose a whole step and rounding to the nearest would miss the half; a
// count of steps within 1e-13 of a whole or half step is taken as that step,
// the same tolerance rounding up has.
Q_ALWAYS_INLINE long double onStepBoundary(long double steps)
{
    const long double halves = roundToWhole(steps * 2) / 2;
    return std::fabs(steps - halves) <= 1e-13L ? halves : steps;
}

// The routines below are the public ones of the same names; the day's
// computation calls them here, where they can be inlined.
// A rounding unit of minutes in hours, unitMinutes / 60 worked out when
// compiling (to the same nearest long double) rather than for every punch.
long double unitHours(int unitMinutes)
{
    switch (unitMinutes) {
    case 5:
        return 5 / 60.0L;
    case 6:
        return 6 / 60.0L;
    case 10:
        return 10 / 60.0L;
    case 15:
        return 15 / 60.0L;
    case 30:
        return 30 / 60.0L;
    case 60:
        return 60 / 60.0L;
    default:
        return unitMinutes / 60.0L;
    }
}

Q_ALWAYS_INLINE long double roundWorkTime(int type, int unitMinutes, long double hours)
{
    if (hours <= 0)
        return 0;
    const long double whole = truncateToWhole(hours);
    const long double fraction = hours - whole;
    if (type < 0 || type > 2)
        return whole;
    long double g = 0;
    switch (unitMinutes) {
    case 1:
        g = roundByType(type, 0, onStepBoundary(fraction * 100)) / 100;
        break;
    case 5:
    case 6:
    case 10:
    case 15:
    case 30:
    case 60: {
        const long double step = unitHours(unitMinutes);
        g = roundByType(type, 0, onStepBoundary(fraction / step)) * step;
        break;
    }
    default:
        g = 0;
    }
    return whole + g;
}

// roundWorkTime of a punch read as whole hours and minutes (0..59), worked
// out on the minutes. Such a punch's fraction of an hour lies within 1e-15 of
// minutes / 60, so its count of steps (of the unit, or of hundredths of an
// hour for a unit of 1) lies that close to the exact ratio: on a whole or half
// step it is snapped to it, and anywhere else it is at least 1/120 of a step
// away from one. Rounding it down, up or half up therefore gives the integer
// quotient of the minutes rounded the same way, and the step count times the
// step (or over 100) is the very product rounding computes. Other punches,
// and times of 0 or less, are rounded from their value.
//
// The type and the unit are picked from tables rather than by branches: days
// of differing settings follow one another where the rounding rules of
// several shops are worked, and every wrong guess of a branch costs more
// than the arithmetic.
Q_ALWAYS_INLINE long double roundClockPunch(int type, int unitMinutes, long double hours, int wholeHours, int minutes)
{
    if (minutes < 0 || minutes > 59 || hours <= 0)
        return roundWorkTime(type, unitMinutes, hours);
    const long double whole = wholeHours;
    if (type < 0 || type > 2)
        return whole;
    // a / b rounded down, up or half up (a >= 0, b > 0): the quotient, one
    // more with any remainder, one more with a remainder of half b or more.
    auto steps = [type](int a, int b) {
        const int q = a / b;
        const int r = a % b;
        const int rounded[3] = {q, q + (r != 0), q + (2 * r >= b)};
        return rounded[type];
    };
    if (unitMinutes == 1)
        return whole + static_cast<long double>(steps(5 * minutes, 3)) / 100;
    // The units that round on steps, with their steps in hours.
    static constexpr long double stepOfUnit[61] = {0, 0, 0, 0, 0, 5 / 60.0L, 6 / 60.0L, 0, 0, 0, 10 / 60.0L, 0, 0, 0,
        0, 15 / 60.0L, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30 / 60.0L, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 60 / 60.0L};
    const long double step = unitMinutes > 1 && unitMinutes <= 60 ? stepOfUnit[unitMinutes] : 0;
    if (step == 0)
        return whole;
    return whole + static_cast<long double>(steps(minutes, unitMinutes)) * step;
}

long double snapToPlanned(int windowMinutes, int mode, long double planned, long double punch)
{
    const int window = windowMinutes == 1 ? 0 : windowMinutes;
    if (!(planned > 0 && punch > 0))
        return punch;
    // A window within the hour is read from the table of minutes / 60
    // (the same quotients) rather than divided for every punch.
    const long double w = window >= 0 && window < 60 ? TimeCalcDetail::minuteHours[size_t(window)] : window / 60.0L;
    switch (mode) {
    case 0:
        return (planned - w < punch && punch < planned) ? planned : punch;
    case 1:
        return (planned < punch && punch < planned + w) ? planned : punch;
    default:
        return 0;
    }
}

bool lateAndEarlyLeave(long double plannedStart, long double plannedEnd, long double start, long double end,
    long double &late, long double &earlyLeave)
{
    late = 0;
    earlyLeave = 0;
    if (plannedStart == plannedEnd || start == end)
        return false;
    late = start > plannedStart ? start - plannedStart : 0;
    earlyLeave = end < plannedEnd ? plannedEnd - end : 0;
    return true;
}

void earlyArrivalAndOvertime(long double plannedStart, long double plannedEnd, long double start, long double end,
    long double &earlyArrival, long double &overtime)
{
    earlyArrival = 0;
    overtime = 0;
    if (plannedStart == plannedEnd || start == end)
        return;
    if (start < plannedStart)
        earlyArrival = plannedStart - start;
    if (end > plannedEnd)
        overtime = end - plannedEnd;
}

// The 8-hour split of the fixed wage into a record with the four class
// fields, each +0 still: only the classes that get hours are written.
template<typename Classes>
Q_ALWAYS_INLINE void splitByEightHours(long double c1, long double c2, long double c3, long double c4, Classes &split)
{
    const long double day = c1 + c2;
    const long double night = c3 + c4;
    const long double total = day + night;
    if (total <= 8) {
        split.Class1 = day;
        split.Class3 = night;
    } else if (day > 8) {
        split.Class1 = 8;
        split.Class2 = day - 8;
        split.Class4 = night;
    } else {
        split.Class1 = day;
        split.Class3 = 8 - day;
        split.Class4 = total - 8;
    }
}

TClassHours fixedWageSplit(const TClassHours &summed)
{
    TClassHours split;
    splitByEightHours(summed.Class1, summed.Class2, summed.Class3, summed.Class4, split);
    return split;
}

// The time grid of a settings record, parsed once per distinct text: the
// record is copied for every day, the grid hardly ever changes.
// Each parse gets a new stamp, so that what was worked out from an earlier
// grid is known to be stale.
struct ParsedGrid
{
    QString text;
    TSlotCodes codes {};
    bool present = false;
    uint64_t stamp = 0;
};

const ParsedGrid &timeGrid(const TBasicInf &settings)
{
    static thread_local ParsedGrid cache;
    static thread_local uint64_t parses = 0;
    // The same shared text is mostly handed in again: its data is compared
    // before its characters.
    const bool same = cache.stamp != 0 && cache.text.size() == settings.worksch.size()
        && (cache.text.constData() == settings.worksch.constData() || cache.text == settings.worksch);
    if (!same) {
        cache.text = settings.worksch;
        cache.present = !settings.worksch.isEmpty();
        readSlotCodes(settings.worksch, cache.codes);
        cache.stamp = ++parses;
    }
    return cache;
}

bool isBreakGap(int code, bool breakIsNoWork)
{
    return code == 0 || (breakIsNoWork && code == 80);
}

// The first and last slot of the planned work: the first and last slot that
// is neither empty nor (with `BTimeFlg`) a break. first > last when there is
// none.
// A plan kept for many days also lists the gap slots (empty, or breaks
// with `BTimeFlg`) between them, in slot order; gapCount is -1 when they are
// not listed and are looked for slot by slot.
struct WorkSpan
{
    int first = 0;
    int last = -1;
    int gapCount = -1;
    uint8_t gaps[SlotCount];
    bool any() const { return first <= last; }
};

// Calls gapFound(i) for each gap slot i of the plan from `from` to `to`
// (within the span), in slot order.
template<typename F>
void forEachGap(bool breakIsNoWork, const TSlotCodes &planned, const WorkSpan &span, int from, int to, F &&gapFound)
{
    if (span.gapCount >= 0) {
        for (int j = 0; j < span.gapCount; ++j) {
            const int i = span.gaps[j];
            if (i > to)
                break;
            if (i >= from)
                gapFound(i);
        }
        return;
    }
    for (int i = from; i <= to; ++i) {
        if (isBreakGap(planned[i], breakIsNoWork))
            gapFound(i);
    }
}

WorkSpan slotWorkSpan(bool breakIsNoWork, const TSlotCodes &planned, bool listGaps = false)
{
    auto isWork = [breakIsNoWork](int c) { return !(c == 0 || (breakIsNoWork && c == 80)); };
    WorkSpan span;
    int first = 0;
    while (first < SlotCount && !isWork(planned[first]))
        ++first;
    if (first == SlotCount)
        return span;
    int last = SlotCount - 1;
    while (!isWork(planned[last]))
        --last;
    span.first = first;
    span.last = last;
    if (listGaps) {
        span.gapCount = 0;
        for (int i = first; i <= last; ++i) {
            if (isBreakGap(planned[i], breakIsNoWork))
                span.gaps[span.gapCount++] = static_cast<uint8_t>(i);
        }
    }
    return span;
}

// The walks below keep to the covered slots of a time range: adding or taking
// away the hours of an empty slot changes no sum, so they give the very sums
// a walk over all slots would.
long double slotBreakHours(
    const TBasicInf &settings, const TSlotCodes &planned, const WorkSpan &span, const TCoveredSlotHours &covered)
{
    long double sum = 0;
    const int from = std::max(span.first, covered.First);
    const int to = std::min(span.last, covered.Last);
    forEachGap(settings.BTimeFlg, planned, span, from, to, [&](int i) { sum += covered.at(i); });
    return sum;
}

// The class a slot's actual hours go to: a forced class of the plan, else the
// slot's class in the time grid; 0 for none.
int slotClass(const int *gridCodes, int plannedCode, int slot)
{
    if (plannedCode >= 81 && plannedCode <= 84)
        return plannedCode - 80;
    const int k = gridCodes[slot];
    return (k >= 1 && k <= 4) ? k : 0;
}

// v + 0.25 + 0.25 + ... with n quarters, each sum rounded as it is made;
// v >= 0. From a whole number of quarters every sum is exact, so they come
// to one addition; otherwise they are added one by one.
long double addQuarters(long double v, int n)
{
    if (n <= 0)
        return v;
    const long double quarters = v * 4;
    if (quarters < 0x1p60L && truncateToWhole(quarters) == quarters)
        return v + n * 0.25L;
    for (int i = 0; i < n; ++i)
        v += 0.25L;
    return v;
}

// The class of every slot of a plan under a time grid, and how many slots
// of each class lie before each slot: the whole slots of a covered range are
// then counted by class with two look-ups instead of a walk. Worked out once
// per plan and grid.
struct ClassMap
{
    uint64_t gridStamp = 0; // the grid's stamp; 0 before the first build
    uint8_t classOf[SlotCount];
    uint8_t before[SlotCount + 1][4]; // slots of class k + 1 among slots 0 .. i - 1
};

void buildClassMap(const ParsedGrid &grid, const TSlotCodes &planned, ClassMap &map)
{
    uint8_t counts[4] = {0, 0, 0, 0};
    for (int i = 0; i < SlotCount; ++i) {
        std::memcpy(map.before[i], counts, sizeof counts);
        const int k = slotClass(grid.codes.data(), planned[i], i);
        map.classOf[i] = static_cast<uint8_t>(k);
        if (k > 0)
            ++counts[k - 1];
    }
    std::memcpy(map.before[SlotCount], counts, sizeof counts);
    map.gridStamp = grid.stamp;
}

void sumSlotClasses(
    const ParsedGrid &grid, const ClassMap &map, const TCoveredSlotHours &covered, long double classes[5])
{
    if (!grid.present || covered.First > covered.Last)
        return;
    const int first = covered.First;
    const int last = covered.Last;
    // Each class gets the first slot's hours, then its whole slots, then the
    // last slot's hours, as a walk in slot order adds them; the whole slots
    // between are counted first and added as quarters. Hours of class 0 (no
    // class) land in classes[0], which counts nowhere.
    if (covered.FirstHours != 0)
        classes[map.classOf[first]] += covered.FirstHours;
    if (last > first + 1) {
        const uint8_t *from = map.before[first + 1];
        const uint8_t *to = map.before[last];
        for (int k = 1; k <= 4; ++k) {
            const int whole = to[k - 1] - from[k - 1];
            if (whole > 0)
                classes[k] = addQuarters(classes[k], whole);
        }
    }
    if (last > first && covered.LastHours != 0)
        classes[map.classOf[last]] += covered.LastHours;
}

// The hours of classes 1-4 into the day's result, whose classes are +0 still:
// as they are, or split by the 8-hour rule with the fixed wage, without
// copies of the classes on the way.
void storeClassHours(bool fixedWage, const long double classes[5], TActualTimes &result)
{
    if (!fixedWage) {
        result.Class1 = classes[1];
        result.Class2 = classes[2];
        result.Class3 = classes[3];
        result.Class4 = classes[4];
        return;
    }
    splitByEightHours(classes[1], classes[2], classes[3], classes[4], result);
}

// Class split of the plain mode: the actual hours of each slot by class,
// less the hours worked in gaps of the plan, which the work total leaves out
// as well (so with `BTimeFlg` the planned breaks too).
void slotClassHours(const TBasicInf &settings, const ParsedGrid &grid, const TSlotCodes &planned, const ClassMap &map,
    const WorkSpan &span, const TCoveredSlotHours &covered, TActualTimes &result)
{
    long double classes[5];
    clearBits(classes);
    sumSlotClasses(grid, map, covered, classes);
    if (grid.present && span.any()) {
        const int from = std::max(span.first, covered.First);
        const int to = std::min(span.last, covered.Last);
        forEachGap(settings.BTimeFlg, planned, span, from, to, [&](int i) {
            const long double h = covered.at(i);
            if (h > 0)
                classes[map.classOf[i]] -= h;
        });
    }
    storeClassHours(settings.Fixwage, classes, result);
}

// The punch times of the four-punch mode, at most start, end and three
// breaks' out and back.
struct PunchTimes
{
    long double times[8];
    int count = 0;
};

// A time as it reads back from its fixed 17-decimal text "00.00000000000000000",
// worked out without the text. For 1 <= t < 99 that text holds the 18
// significant digits of t, rounded half to even (17 decimals below 10, 16
// from 10 on), and nothing more; smaller and larger times, whose texts round
// twice or grow a third whole digit, go through the text. False for those.
bool seventeenDecimalValue(const long double &t, long double &value)
{
    if (!(t >= 1 && t < 99))
        return false;
    // The times of the days worked come again and again. A NaN stands for a
    // time the number path leaves to the text.
    static thread_local LongDoubleMemo<long double, 11> memo;
    const long double r = memo.get(t, [](long double x) {
        long double read = 0;
        return RoundHalfEvenToDecimalPlaces(x, x < 10 ? 17 : 16, read) ? read
                                                                       : std::numeric_limits<long double>::quiet_NaN();
    });
    if (std::isnan(r))
        return false;
    value = r;
    return true;
}

// The worked segments between the punches: start, end and each break's out
// time and its out time plus its rounded length, sorted through their fixed
// 17-decimal texts and read back in pairs. The texts of times from 1 to 99
// have two whole digits, so their text order is the order of the values they
// read back as; such times are sorted as numbers without writing the texts.
PunchTimes buildPunchSegments(
    long double start, long double end, const long double breakOut[3], const long double breakLength[3])
{
    PunchTimes punch;
    if (end - start <= 0)
        return punch;
    long double *times = punch.times;
    int &count = punch.count;
    times[count++] = start;
    times[count++] = end;
    for (int k = 0; k < 3; ++k) {
        if (breakLength[k] > 0) {
            times[count++] = breakOut[k];
            times[count++] = breakOut[k] + breakLength[k];
        }
    }
    bool plain = true;
    long double read[8];
    for (int i = 0; i < count && plain; ++i)
        plain = seventeenDecimalValue(times[i], read[i]);
    if (plain) {
        // At most eight: an insertion sort.
        for (int i = 0; i < count; ++i) {
            const long double t = read[i];
            int j = i;
            for (; j > 0 && times[j - 1] > t; --j)
                times[j] = times[j - 1];
            times[j] = t;
        }
        return punch;
    }
    QStringList texts;
    texts.reserve(count);
    for (int i = 0; i < count; ++i)
        texts.append(Delphi::formatFloat(QStringLiteral("00.00000000000000000"), times[i]));
    texts.sort();
    for (int i = 0; i < count; ++i)
        times[i] = textToExtendedDef(texts.at(i), 0);
    return punch;
}

// Class split of the four-punch mode, into the day's result: its classes
// and, with the fixed wage, the required break still missing.
void splitActualSegments(const TBasicInf &settings, const ParsedGrid &grid, const ClassMap &map,
    const long double breakOut[3], const long double breakLength[3], TActualTimes &result)
{
    long double classes[5];
    clearBits(classes);
    // Without a time grid no hours go to any class.
    if (grid.present) {
        const PunchTimes punch = buildPunchSegments(result.Start, result.End, breakOut, breakLength);
        const long double *times = punch.times;
        for (int i = 0; i + 1 < punch.count; i += 2) {
            if (times[i] == times[i + 1])
                continue;
            TCoveredSlotHours covered;
            TimeRangeToCoveredSlotHours(settings.Starttime, times[i], times[i + 1], covered);
            sumSlotClasses(grid, map, covered, classes);
        }
    }
    if (settings.Fixwage && settings.AutoBTime) {
        const long double h = classes[1];
        int minutes = 0;
        if (h > 8)
            minutes = settings.hours3;
        else if (h > 6)
            minutes = settings.hours2;
        else if (h > 4)
            minutes = settings.hours1;
        else if (h > 2)
            minutes = settings.hours0;
        // The required break is met by the breaks already punched; only what
        // is still missing is deducted.
        const long double punched = breakLength[0] + breakLength[1] + breakLength[2];
        const long double missing = std::max<long double>(0, minutes / 60.0L - punched);
        classes[1] -= missing;
        result.AutoBreak = missing;
    }
    storeClassHours(settings.Fixwage, classes, result);
}

// A plan's codes with what the day's computation works out from them alone:
// the planned work span without and with `BTimeFlg`, and the class map under
// the time grid it was last used with.
struct ParsedPlan
{
    bool used = false;
    bool byText = false; // read from text, rather than handed in as codes
    QString text;
    TSlotCodes codes {};
    WorkSpan spans[2];
    ClassMap map;
};

// Days are worked one employee or one shift after another, so the same few
// plans come again and again: each is read once and kept while it keeps
// coming. The text or the codes themselves are the key, so no change to a
// plan can leave stale results behind.
struct PlanCache
{
    static constexpr int kept = 4;
    ParsedPlan plans[kept];
    int nextToReplace = 0;

    ParsedPlan &replace()
    {
        ParsedPlan &p = plans[nextToReplace];
        nextToReplace = (nextToReplace + 1) % kept;
        p.used = true;
        p.map.gridStamp = 0;
        return p;
    }
    static void workOut(ParsedPlan &p)
    {
        p.spans[0] = slotWorkSpan(false, p.codes, true);
        p.spans[1] = slotWorkSpan(true, p.codes, true);
    }
    ParsedPlan &of(const QString &text)
    {
        for (ParsedPlan &p : plans) {
            if (p.byText && p.text.size() == text.size() && (p.text.constData() == text.constData() || p.text == text))
                return p;
        }
        ParsedPlan &p = replace();
        p.byText = true;
        p.text = text;
        readSlotCodes(text, p.codes);
        workOut(p);
        return p;
    }
    ParsedPlan &of(const TSlotCodes &codes)
    {
        for (ParsedPlan &p : plans) {
            if (p.used && std::memcmp(p.codes.data(), codes.data(), sizeof codes) == 0)
                return p;
        }
        ParsedPlan &p = replace();
        p.byText = false;
        p.text = QString();
        p.codes = codes;
        workOut(p);
        return p;
    }
};

PlanCache &planCache()
{
    static thread_local PlanCache cache;
    return cache;
}

// The day's computation on a kept plan.
// The planned times come by reference: a long double by value is copied
// through memory once more.
bool calcActualWorkTimes(const TBasicInf &settings, ParsedPlan &plan, bool hasPlannedSlots,
    const long double &plannedStart, const long double &plannedEnd, const TPunches &punches, TActualTimes &result)
{
    // Every field +0 (all bits clear); assigning a fresh record chains each
    // field's store and load through memory instead.
    clearBits(result);
    // The punches go on the work day of the same settings as the slots, so one
    // computation never mixes two day start hours.
    const int s = settings.Starttime;
    int inHours = 0, inMinutes = -1, outHours = 0, outMinutes = -1;
    const long double in = TimeTextToDayHours(punches.InPunch, s, inHours, inMinutes);
    const long double out = TimeTextToDayHours(punches.OutPunch, s, outHours, outMinutes);
    result.Start = snapToPlanned(
        settings.Hayade, 0, plannedStart, roundClockPunch(settings.KRound1, settings.InTime, in, inHours, inMinutes));
    result.End = snapToPlanned(
        settings.Hayade, 1, plannedEnd, roundClockPunch(settings.KRound2, settings.OutTime, out, outHours, outMinutes));
    if (!std::isfinite(result.Start) || !std::isfinite(result.End))
        return false;
    // A missing clock-in or clock-out is no worked time at all, not time
    // counted from hour 0.
    if (!(0 < result.Start && result.Start < result.End))
        return true;

    const ParsedGrid &grid = timeGrid(settings);
    if (grid.present && plan.map.gridStamp != grid.stamp)
        buildClassMap(grid, plan.codes, plan.map);
    const ClassMap &map = plan.map;
    const TSlotCodes &planned = plan.codes;

    if (settings.yondakoku) {
        const QString *outs[3] = {&punches.Break1Out, &punches.Break2Out, &punches.Break3Out};
        const QString *backs[3] = {&punches.Break1Back, &punches.Break2Back, &punches.Break3Back};
        long double breakOut[3]; // each set below
        long double breakLength[3];
        clearBits(breakLength);
        for (int k = 0; k < 3; ++k) {
            // Most days have a break or none: an empty punch is 0 without a call.
            breakOut[k] = outs[k]->isEmpty() ? 0 : TimeTextToDayHours(*outs[k], s);
            const long double back = backs[k]->isEmpty() ? 0 : TimeTextToDayHours(*backs[k], s);
            if (breakOut[k] > 0 && back > 0)
                breakLength[k] = roundWorkTime(settings.KRound3, settings.Kyukei, back - breakOut[k]);
        }
        result.Break1 = breakLength[0];
        result.Break2 = breakLength[1];
        result.Break3 = breakLength[2];
        splitActualSegments(settings, grid, map, breakOut, breakLength, result);
        result.BreakTotal = breakLength[0] + breakLength[1] + breakLength[2] + result.AutoBreak;
        // The worked time is the span less the breaks, whether or not a time
        // grid splits it into classes.
        result.WorkTotal = result.End - result.Start - result.BreakTotal;
    } else {
        TCoveredSlotHours covered;
        TimeRangeToCoveredSlotHours(s, result.Start, result.End, covered);
        // A day without a plan has no planned work to look for.
        static const WorkSpan noSpan {};
        const WorkSpan &span = hasPlannedSlots ? plan.spans[settings.BTimeFlg ? 1 : 0] : noSpan;
        result.BreakTotal = slotBreakHours(settings, planned, span, covered);
        result.WorkTotal = RoundDigits(16, result.End - result.Start - result.BreakTotal);
        slotClassHours(settings, grid, planned, map, span, covered, result);
    }

    // The deviations from the plan, as lateAndEarlyLeave and
    // earlyArrivalAndOvertime give them; each one not set stays +0.
    const long double start = result.Start;
    const long double end = result.End;
    if (!(plannedStart == plannedEnd || start == end)) {
        if (start > plannedStart)
            result.Late = start - plannedStart;
        else if (start < plannedStart)
            result.EarlyArrival = plannedStart - start;
        if (end < plannedEnd)
            result.EarlyLeave = plannedEnd - end;
        else if (end > plannedEnd)
            result.Overtime = end - plannedEnd;
    }
    return true;
}

} // namespace

bool CalcActualWorkTimes(const TBasicInf &settings, const TSlotCodes &planned, bool hasPlannedSlots,
    long double plannedStart, long double plannedEnd, const TPunches &punches, TActualTimes &result)
{
    return calcActualWorkTimes(
        settings, planCache().of(planned), hasPlannedSlots, plannedStart, plannedEnd, punches, result);
}

bool CalcActualWorkTimes(const TBasicInf &settings, const QString &plannedSlots, long double plannedStart,
    long double plannedEnd, const TPunches &punches, TActualTimes &result)
{
    return calcActualWorkTimes(
        settings, planCache().of(plannedSlots), !plannedSlots.isEmpty(), plannedStart, plannedEnd, punches, result);
}

bool CalcActualWorkTimes(const TBasicInf &settings, bool holiday, const QString &plannedSlots, long double plannedStart,
    long double plannedEnd, const TPunches &punches, const QString &vacation, TActualTimes &result)
{
    Q_UNUSED(holiday);
    Q_UNUSED(vacation);
    return CalcActualWorkTimes(settings, plannedSlots, plannedStart, plannedEnd, punches, result);
}

long double RoundWorkTime(int type, int unitMinutes, long double hours)
{
    return roundWorkTime(type, unitMinutes, hours);
}

long double SnapToPlanned(int windowMinutes, int mode, long double planned, long double punch)
{
    return snapToPlanned(windowMinutes, mode, planned, punch);
}

bool CalcLateAndEarlyLeave(long double plannedStart, long double plannedEnd, long double start, long double end,
    long double &late, long double &earlyLeave)
{
    return lateAndEarlyLeave(plannedStart, plannedEnd, start, end, late, earlyLeave);
}

void CalcEarlyArrivalAndOvertime(long double plannedStart, long double plannedEnd, long double start, long double end,
    long double &earlyArrival, long double &overtime)
{
    earlyArrivalAndOvertime(plannedStart, plannedEnd, start, end, earlyArrival, overtime);
}

TClassHours FixedWageSplit(const TClassHours &summed)
{
    return fixedWageSplit(summed);
}
