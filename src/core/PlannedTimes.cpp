/*
 * Converts in both directions between quarter-hour slots and clock hours: slot i begins at the day
 * start hour plus i/4. From codes, one walk remembers the first and last matching slot and counts
 * the hours between them. From a start and end time, the slot arithmetic in the header finds the
 * covered slots, and the routines here spread them into 120 values, texts or marks. Sums are kept
 * in long double and narrowed only when stored in a result.
 */
#include "core/PlannedTimes.h"

#include "core/ActualTimes.h"
#include "core/BasicInfSource.h"
#include "core/Rounding.h"

#include <algorithm>
#include <cmath>

namespace {

// CalcGridRowTimes does not use this test; its own also admits 90, so a change here does not reach
// it.
bool isPlannedWork(int code, bool breakIsNoWork)
{
    if (code < 1 || code > 89)
        return false;
    return !(breakIsNoWork && code == 80);
}

// Leaves the cut slots at full precision, since the caller turns them into text itself.
bool rawSlotHours(int baseHour, long double start, long double end, TSlotHours &hours)
{
    hours.fill(0);
    TCoveredSlotHours covered;
    if (!PlannedTimesDetail::rawCoveredSlotHours(baseHour, start, end, covered))
        return false;
    // A range wholly outside the day gives First > Last: the loop does not run, and the result is
    // all zeros with True.
    for (int i = covered.First; i <= covered.Last; ++i)
        hours[i] = covered.at(i);
    return true;
}

QString markOf(long double h, const char *partMark)
{
    if (h == 0)
        return QStringLiteral("0");
    // Exact comparison works because 0.25 has an exact binary form; any smaller part gets
    // partMark.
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
        // The slot was already counted in `working`, so Total includes Break. With BTimeFlg on,
        // code 80 never gets here: Break stays 0 and breaks between working slots end up in
        // Excluded.
        if (!settings.BTimeFlg && c == 80)
            ++breaks;
        if (!grid)
            continue;
        // A forced class overrides the grid: 82 adds to classCount[2]. Element 0 is unused.
        if (c >= 81 && c <= 84) {
            ++classCount[c - 80];
        } else {
            const int k = (*grid)[i];
            // A slot whose grid value is outside 1 to 4 joins no class, so the classes can sum to
            // less than Total.
            if (k >= 1 && k <= 4)
                ++classCount[k];
        }
    }
    if (working == 0)
        return false;
    const long double s = settings.Starttime;
    const long double start = s + first / 4.0L;
    // The day ends where its last working slot ends, hence last + 1. With Starttime 6, first 12
    // and last 43 the day runs from 9 to 17; if 28 of those 32 slots are work, Total is 7 and
    // Excluded 1.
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
    // The split replaces only the class hours; Total, Break and Excluded are already stored.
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
        // Counted before the work test, so breaks and display codes are included and the return
        // value can be above 0 while WorkHours is 0.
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
    // Writes its outputs only when the tag occurs, so an absent post keeps the defaults of
    // TPostTimeRanges. Gaps between the first and last match are part of the span.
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
        // The extra 0.25 reaches the end of the last slot: with a start hour of 6, a tag first at
        // slot 8 and last at slot 19 gives 8 to 11.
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
        // The two common values are written as literals, and only cut slots need a number
        // conversion. Each item, the last included, is followed by a comma.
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
    // Unlike rawSlotHours, this passes cut values through their text form, so they match what a
    // reader of the slot list gets.
    if (!TimeRangeToCoveredSlotHours(baseHour, start, end, covered))
        return false;
    for (int i = covered.First; i <= covered.Last; ++i)
        hours[i] = covered.at(i);
    return true;
}

bool TimeRangeToSlotCodes(int baseHour, QStringList &marks, long double start, long double end)
{
    marks.clear();
    if (start == end || !std::isfinite(start) || !std::isfinite(end))
        return false;
    using PlannedTimesDetail::slotPosition;
    const PlannedTimesDetail::SlotPosition s = slotPosition(baseHour, start);
    const PlannedTimesDetail::SlotPosition e = slotPosition(baseHour, end);
    // Slots count from 0 here. With baseHour 6, 9.1 to 17.1 lies at positions 12.4 and 44.4: slot
    // 12 keeps 0.15 hours and gets "3", slots 13 to 43 get "1", and slot 44 has 0.1 hours and gets
    // "5". An end of exactly 17 has fraction 0, so slot 44 gets "0".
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
    // The outermost covered items must be known before any mark is written, as only they can
    // become "3" or "5". Coverage is judged by the text: whatever is not exactly "0" counts.
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i) == QStringLiteral("0"))
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    QString marks;
    marks.reserve(SlotCount * 2);
    // The output has 120 items whatever the input length. Items 0, 0.15, 0.25, 0.1 followed by
    // zeros become ",3,1,5," and then only commas.
    for (int i = 0; i < SlotCount; ++i) {
        const QString item = i < items.size() ? items.at(i) : QStringLiteral("0");
        if (item == QStringLiteral("0")) {
            marks.append(u',');
            continue;
        }
        const long double h = textToExtendedDef(item, 0);
        // A single covered slot is both first and last and is marked whole whatever its hours.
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
