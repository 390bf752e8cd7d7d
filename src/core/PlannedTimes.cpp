#include "core/PlannedTimes.h"

#include "core/ActualTimes.h"
#include "core/BasicInfSource.h"
#include "core/Rounding.h"

#include <algorithm>
#include <cmath>

namespace {

bool isPlannedWork(int code, bool breakIsNoWork)
{
    if (code < 1 || code > 89)
        return false;
    return !(breakIsNoWork && code == 80);
}

// The first (1-based) slot a time falls in, and the fraction of that slot
// lying before it.
struct SlotPosition
{
    long long slot;
    long double fraction;
};

// Forced inline, as is the walk below: the actual times call them for every
// worked segment, and a long double argument otherwise travels through memory.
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

// Raw per-slot values before they are written as text. Only the first and
// the last covered slot can be cut; every slot between them is whole.
Q_ALWAYS_INLINE bool rawCoveredSlotHours(int baseHour, long double start, long double end, TCoveredSlotHours &covered)
{
    covered = TCoveredSlotHours();
    if (start == end || !std::isfinite(start) || !std::isfinite(end))
        return false;
    const SlotPosition s = slotPosition(baseHour, start);
    const SlotPosition e = slotPosition(baseHour, end);
    const long long firstSlot = s.slot + 1;
    const long long lastSlot = e.slot + 1;
    // Slots outside firstSlot..lastSlot (1-based) stay 0.
    const long long from = std::max<long long>(1, firstSlot);
    const long long to = std::min<long long>(SlotCount, lastSlot);
    if (from > to)
        return true;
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
    covered.FirstHours = hoursOf(from);
    covered.LastHours = hoursOf(to);
    return true;
}

bool rawSlotHours(int baseHour, long double start, long double end, TSlotHours &hours)
{
    hours.fill(0);
    TCoveredSlotHours covered;
    if (!rawCoveredSlotHours(baseHour, start, end, covered))
        return false;
    for (int i = covered.First; i <= covered.Last; ++i)
        hours[i] = covered.at(i);
    return true;
}

QString markOf(long double h, const char *partMark)
{
    if (h == 0)
        return QStringLiteral("0");
    if (h == 0.25L)
        return QStringLiteral("1");
    return QString::fromLatin1(partMark);
}

} // namespace

bool CalcPlannedDayTimes(const TSlotCodes &codes, const TBasicInf &settings, TPlannedDayTimes &result)
{
    result = TPlannedDayTimes();
    const TSlotCodes *grid = BasicInfSource::workschCodes();
    int working = 0;
    int breaks = 0;
    int first = -1;
    int last = -1;
    int classCount[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < SlotCount; ++i) {
        const int c = codes[i];
        if (!isPlannedWork(c, settings.BTimeFlg))
            continue;
        ++working;
        if (first < 0)
            first = i;
        last = i;
        if (!settings.BTimeFlg && c == 80)
            ++breaks;
        if (!grid)
            continue;
        if (c >= 81 && c <= 84) {
            ++classCount[c - 80];
        } else {
            const int k = (*grid)[i];
            if (k >= 1 && k <= 4)
                ++classCount[k];
        }
    }
    if (working == 0)
        return false;
    const long double s = settings.Starttime;
    const long double start = s + first / 4.0L;
    const long double end = s + (last + 1) / 4.0L;
    const long double total = working / 4.0L;
    result.Start = static_cast<double>(start);
    result.End = static_cast<double>(end);
    result.Total = static_cast<double>(total);
    result.Break = static_cast<double>(breaks / 4.0L);
    result.Excluded = static_cast<double>(end - start - total);
    TClassHours classes;
    classes.Class1 = classCount[1] / 4.0L;
    classes.Class2 = classCount[2] / 4.0L;
    classes.Class3 = classCount[3] / 4.0L;
    classes.Class4 = classCount[4] / 4.0L;
    if (settings.Fixwage)
        classes = FixedWageSplit(classes);
    result.Class1 = static_cast<double>(classes.Class1);
    result.Class2 = static_cast<double>(classes.Class2);
    result.Class3 = static_cast<double>(classes.Class3);
    result.Class4 = static_cast<double>(classes.Class4);
    return total > 0;
}

int CalcGridRowTimes(const QStringList &rowCells, const TBasicInf &settings, TGridRowTimes &result)
{
    result = TGridRowTimes();
    int filled = 0;
    int working = 0;
    int first = -1;
    int last = -1;
    for (int i = 0; i < SlotCount; ++i) {
        const int c = i < rowCells.size() ? textToInt(rowCells.at(i), 0) : 0;
        if (c > 0)
            ++filled;
        if (c < 1 || c > 90 || (settings.BTimeFlg && c == 80))
            continue;
        ++working;
        if (first < 0)
            first = i;
        last = i;
    }
    result.FilledCells = filled;
    if (working > 0) {
        const long double s = settings.Starttime;
        result.Start = static_cast<double>(s + first / 4.0L);
        result.End = static_cast<double>(s + (last + 1) / 4.0L);
        result.WorkHours = static_cast<double>(working / 4.0L);
    }
    return filled;
}

TPostTimeRanges GetPostTimeRanges(const TSlotCodes &codes, int firstPostTagNo, int secondPostTagNo)
{
    TPostTimeRanges ranges;
    const long double s = BasicInfSource::Starttime();
    auto span = [&](int tag, double &startTime, double &endTime) {
        if (tag <= 0)
            return;
        int first = -1;
        int last = -1;
        for (int i = 0; i < SlotCount; ++i) {
            if (codes[i] != tag)
                continue;
            if (first < 0)
                first = i;
            last = i;
        }
        if (first < 0)
            return;
        startTime = static_cast<double>(s + first / 4.0L);
        endTime = static_cast<double>(s + last / 4.0L + 0.25L);
    };
    span(firstPostTagNo, ranges.StTime1, ranges.EdTime1);
    span(secondPostTagNo, ranges.StTime2, ranges.EdTime2);
    return ranges;
}

bool TimeRangeToSlotHours(int baseHour, QString &slotHours, long double start, long double end)
{
    slotHours.clear();
    TSlotHours hours;
    if (!rawSlotHours(baseHour, start, end, hours))
        return false;
    slotHours.reserve(SlotCount * 5);
    for (long double v : hours) {
        if (v == 0)
            slotHours.append(u'0');
        else if (v == 0.25L)
            slotHours.append(QStringLiteral("0.25"));
        else
            slotHours.append(extendedToText(v));
        slotHours.append(u',');
    }
    return true;
}

bool TimeRangeToSlotHourValues(int baseHour, long double start, long double end, TSlotHours &hours)
{
    hours.fill(0);
    TCoveredSlotHours covered;
    if (!TimeRangeToCoveredSlotHours(baseHour, start, end, covered))
        return false;
    for (int i = covered.First; i <= covered.Last; ++i)
        hours[i] = covered.at(i);
    return true;
}

bool TimeRangeToCoveredSlotHours(int baseHour, long double start, long double end, TCoveredSlotHours &covered)
{
    if (!rawCoveredSlotHours(baseHour, start, end, covered))
        return false;
    // Whole and empty codes read back unchanged; only the cut ones lose
    // digits in the 15-digit text, as they do on their way through it.
    for (long double *v : {&covered.FirstHours, &covered.LastHours}) {
        if (*v != 0 && *v != 0.25L)
            *v = throughText(*v);
    }
    return true;
}

bool TimeRangeToSlotCodes(int baseHour, QStringList &marks, long double start, long double end)
{
    marks.clear();
    if (start == end || !std::isfinite(start) || !std::isfinite(end))
        return false;
    const SlotPosition s = slotPosition(baseHour, start);
    const SlotPosition e = slotPosition(baseHour, end);
    for (long long i = 0; i < SlotCount; ++i) {
        if (i < s.slot || i > e.slot) {
            marks.append(QStringLiteral("0"));
        } else if (i == s.slot) {
            const long double h = s.fraction > 0 ? 0.25L - 0.25L * s.fraction : 0.25L;
            marks.append(markOf(h, "3"));
        } else if (i == e.slot) {
            marks.append(markOf(0.25L * e.fraction, "5"));
        } else {
            marks.append(QStringLiteral("1"));
        }
    }
    return true;
}

QString SlotHoursToCodes(QStringView slotHours)
{
    const QStringList items = readSlotList(slotHours);
    int first = -1;
    int last = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i) == QStringLiteral("0"))
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    QString marks;
    marks.reserve(SlotCount * 2);
    for (int i = 0; i < SlotCount; ++i) {
        const QString item = i < items.size() ? items.at(i) : QStringLiteral("0");
        if (item == QStringLiteral("0")) {
            marks.append(u',');
            continue;
        }
        const long double h = textToExtendedDef(item, 0);
        if (i == first && i == last)
            marks.append(QStringLiteral("1,"));
        else if (i == first)
            marks.append(h == 0.25L ? QStringLiteral("1,") : QStringLiteral("3,"));
        else if (i == last)
            marks.append(h == 0.25L ? QStringLiteral("1,") : QStringLiteral("5,"));
        else
            marks.append(QStringLiteral("1,"));
    }
    return marks;
}
