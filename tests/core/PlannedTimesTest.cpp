/*
 * Checks how a day of 120 quarter-hour slots becomes start, end, break and class hours, and how a
 * clock range becomes slots again. With a day start of 8, slot n begins at 8 + n/4, so slot 4 is
 * 9:00 and slot 35 ends at 17:00. Time classes are read from the settings opened through
 * OpenBasicInf, not from the settings argument, so tests that expect class hours keep that object
 * alive around the call. The range tests pass the start hour themselves and open nothing.
 */
#include "core/PlannedTimes.h"

#include "CalcSupport.h"

#include <gtest/gtest.h>

namespace {

// With breaksNoWork set, planned breaks (code 80) leave the work hours and are counted as excluded
// time instead.
TBasicInf settingsAt8(bool breaksNoWork = false, bool fixwage = false)
{
    TBasicInf b;
    b.Starttime = 8;
    b.BTimeFlg = breaksNoWork;
    b.Fixwage = fixwage;
    b.worksch = dayNightGrid();
    return b;
}

TEST(PlannedTimes, PlannedDays)
{
    // 9:00-17:00 with 12:00-13:00 empty or a planned break.
    TSlotCodes gap = slotCodes(4, 35, 1);
    setSlots(gap, 16, 19, 0);
    TSlotCodes withBreak = slotCodes(4, 35, 1);
    setSlots(withBreak, 16, 19, 80);
    TSlotCodes forced = slotCodes(4, 35, 1);
    // Slots 32 to 35 are 16:00-17:00. Code 84 overrides the grid's class there, so the 8 hours
    // split into 7 of class 1 and 1 of class 4.
    setSlots(forced, 32, 35, 84);
    TSlotCodes displayLines = slotCodes(4, 35, 1);
    // These lines run from 18:00 to 23:15, after the work, and must not move the end of 17:00.
    setSlots(displayLines, 40, 60, 90);
    struct Case
    {
        const char *what;
        TSlotCodes codes;
        TBasicInf settings;
        TPlannedDayTimes expected;
        bool result;
    };
    // Expected values stand in the order Start, End, Break, Excluded, Total, Class1 to Class4. In
    // the night case slots 20 to 63 are 13:00-24:00: of the 9 day hours 8 stay in class 1 and 1
    // goes to class 2, and the 2 night hours are class 4.
    const Case cases[] = {
        {"gap", gap, settingsAt8(), {9, 17, 0, 1, 7, 7, 0, 0, 0}, true},
        {"break is work", withBreak, settingsAt8(), {9, 17, 1, 0, 8, 8, 0, 0, 0}, true},
        {"break is no work", withBreak, settingsAt8(true), {9, 17, 0, 1, 7, 7, 0, 0, 0}, true},
        {"only slot 0", slotCodes(0, 0, 3), settingsAt8(), {8, 8.25, 0, 0, 0.25, 0.25, 0, 0, 0}, true},
        {"9 day and 2 night hours", slotCodes(20, 63, 1), settingsAt8(false, true), {13, 24, 0, 0, 11, 8, 1, 0, 2},
            true},
        {"forced class", forced, settingsAt8(), {9, 17, 0, 0, 8, 7, 0, 0, 1}, true},
        {"display lines are no work", displayLines, settingsAt8(), {9, 17, 0, 0, 8, 8, 0, 0, 0}, true},
        {"empty day", slotCodes(0, 0, 0), settingsAt8(), {0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"only display lines", slotCodes(0, 119, 95), settingsAt8(), {0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case &c : cases) {
        OpenBasicInf open(c.settings);
        TPlannedDayTimes r;
        EXPECT_EQ(CalcPlannedDayTimes(c.codes, c.settings, r), c.result) << c.what;
        // Exact comparison works because quarter hours are exact binary fractions and add up
        // without rounding.
        EXPECT_EQ(r.Start, c.expected.Start) << c.what;
        EXPECT_EQ(r.End, c.expected.End) << c.what;
        EXPECT_EQ(r.Break, c.expected.Break) << c.what;
        EXPECT_EQ(r.Excluded, c.expected.Excluded) << c.what;
        EXPECT_EQ(r.Total, c.expected.Total) << c.what;
        EXPECT_EQ(r.Class1, c.expected.Class1) << c.what;
        EXPECT_EQ(r.Class2, c.expected.Class2) << c.what;
        EXPECT_EQ(r.Class3, c.expected.Class3) << c.what;
        EXPECT_EQ(r.Class4, c.expected.Class4) << c.what;
    }
}

TEST(PlannedTimes, ClassesComeFromTheOpenTable)
{
    // Without a time grid in the open table (NULL column or a closed table),
    // no hour has a class.
    TBasicInf noGrid = settingsAt8();
    noGrid.worksch.clear();
    TPlannedDayTimes r;
    {
        OpenBasicInf open(noGrid);
        // The argument still carries a full grid, so a zero Class1 beside a Total of 8 shows that
        // the class is looked up in the open table.
        EXPECT_TRUE(CalcPlannedDayTimes(slotCodes(4, 35, 1), settingsAt8(), r));
        EXPECT_EQ(r.Total, 8.0);
        EXPECT_EQ(r.Class1, 0.0);
    }
    EXPECT_TRUE(CalcPlannedDayTimes(slotCodes(4, 35, 1), settingsAt8(), r));
    EXPECT_EQ(r.Class1, 0.0);
}

TEST(PlannedTimes, GridRows)
{
    QStringList cells(120, QStringLiteral("0"));
    for (int i = 4; i < 36; ++i)
        cells[i] = QStringLiteral("1");
    for (int i = 16; i < 20; ++i)
        cells[i] = QStringLiteral("80");
    cells[50] = QStringLiteral("95"); // a wish line: filled, no work
    cells[60] = QStringLiteral("x");
    TGridRowTimes r;
    EXPECT_EQ(CalcGridRowTimes(cells, settingsAt8(), r), 33);
    // Cells 4 to 35 give 32 and the wish line makes 33; the "x" does not count.
    EXPECT_EQ(r.FilledCells, 33.0);
    EXPECT_EQ(r.Start, 9.0);
    EXPECT_EQ(r.End, 17.0);
    EXPECT_EQ(r.WorkHours, 8.0);
    EXPECT_EQ(CalcGridRowTimes(cells, settingsAt8(true), r), 33);
    EXPECT_EQ(r.WorkHours, 7.0);
    cells[40] = QStringLiteral("90");
    CalcGridRowTimes(cells, settingsAt8(), r);
    // Code 90 in cell 40 does move the end here, to 8 + 41/4, while the 95 in cell 50 did not.
    EXPECT_EQ(r.End, 18.25);
    // The row still holds the values of the last call, so the zeros below show that an empty list
    // resets it.
    EXPECT_EQ(CalcGridRowTimes(QStringList(), settingsAt8(), r), 0);
    EXPECT_EQ(r.Start, 0.0);
    EXPECT_EQ(r.WorkHours, 0.0);
}

TEST(PlannedTimes, WorkPostRanges)
{
    TSlotCodes codes = slotCodes(0, 15, 3);
    setSlots(codes, 40, 47, 5);
    // GetPostTimeRanges is given no start hour, so the settings have to be open before the call.
    OpenBasicInf open(settingsAt8());
    TPostTimeRanges r = GetPostTimeRanges(codes, 3, 5);
    EXPECT_EQ(r.StTime1, 8.0);
    EXPECT_EQ(r.EdTime1, 12.0);
    EXPECT_EQ(r.StTime2, 18.0);
    EXPECT_EQ(r.EdTime2, 20.0);
    r = GetPostTimeRanges(codes, 3, 7);
    EXPECT_EQ(r.StTime2, 0.0);
    EXPECT_EQ(r.EdTime2, 0.0);
    // Code 0 fills the unused slots from 12:00 on, yet it is not taken for a post and yields no
    // range.
    r = GetPostTimeRanges(codes, 0, 0);
    EXPECT_EQ(r.StTime1, 0.0);
}

TEST(PlannedTimes, SlotHoursOfATimeRange)
{
    QString text;
    ASSERT_TRUE(TimeRangeToSlotHours(8, text, 9.1L, 9.2L));
    QStringList items = commaTextItems(text);
    ASSERT_EQ(items.size(), 121);
    EXPECT_EQ(items.at(4), QStringLiteral("0.1"));
    // One covered slot, 119 zeros and the empty item after the last comma make up the 121 items.
    EXPECT_EQ(items.count(QStringLiteral("0")), 119);
    EXPECT_EQ(items.at(120), QString());

    ASSERT_TRUE(TimeRangeToSlotHours(8, text, 9.0L, 10.0L));
    items = commaTextItems(text);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(items.at(i), QStringLiteral("0.25"));
    EXPECT_EQ(items.at(8), QStringLiteral("0"));
    EXPECT_EQ(items.at(3), QStringLiteral("0"));

    // Cut slots are written with 15 significant digits.
    ASSERT_TRUE(TimeRangeToSlotHours(8, text, 9.0L + 5 / 60.0L, 9.5L));
    // 9:05 to 9:15 covers 10 minutes of slot 4, which is 0.1666... hours.
    EXPECT_EQ(commaTextItems(text).at(4), QStringLiteral("0.166666666666667"));
    TSlotHours values;
    ASSERT_TRUE(TimeRangeToSlotHourValues(8, 9.0L + 5 / 60.0L, 9.5L, values));
    // The direct route must give the same rounded number as writing the text and reading it back,
    // not the unrounded sixth.
    EXPECT_EQ(values[4], textToExtendedDef(QStringLiteral("0.166666666666667")));
    EXPECT_EQ(stored(values[5]), 0.25);

    // A range past the end of the day is cut at the 120th slot.
    ASSERT_TRUE(TimeRangeToSlotHours(8, text, 37.5L, 40.0L));
    // The 120 slots end at 8 + 30 = 38, so 37.5 to 38 fills slots 118 and 119 and the rest is
    // dropped.
    items = commaTextItems(text);
    EXPECT_EQ(items.size(), 121);
    EXPECT_EQ(items.at(118), QStringLiteral("0.25"));
    EXPECT_EQ(items.at(119), QStringLiteral("0.25"));

    EXPECT_FALSE(TimeRangeToSlotHours(8, text, 9, 9));
    EXPECT_TRUE(text.isEmpty());
}

TEST(PlannedTimes, ActualMarks)
{
    QStringList marks {QStringLiteral("old")};
    ASSERT_TRUE(TimeRangeToSlotCodes(8, marks, 9.1L, 10.1L));
    ASSERT_EQ(marks.size(), 120);
    EXPECT_EQ(marks.at(3), QStringLiteral("0"));
    // Mark 3 is a slot entered part-way, 5 one left part-way and 1 a full one: 9.1 falls inside
    // slot 4 and 10.1 inside slot 8.
    EXPECT_EQ(marks.at(4), QStringLiteral("3"));
    EXPECT_EQ(marks.at(5), QStringLiteral("1"));
    EXPECT_EQ(marks.at(7), QStringLiteral("1"));
    EXPECT_EQ(marks.at(8), QStringLiteral("5"));
    EXPECT_EQ(marks.at(9), QStringLiteral("0"));

    // The same marks from the per-slot hours; uncovered slots are empty items.
    QString hours;
    ASSERT_TRUE(TimeRangeToSlotHours(8, hours, 9.1L, 10.1L));
    const QStringList fromHours = commaTextItems(SlotHoursToCodes(hours));
    ASSERT_EQ(fromHours.size(), 121);
    // The items are compared as numbers, because an uncovered slot is empty text in one list and
    // "0" in the other.
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(textToInt(fromHours.at(i)), textToInt(marks.at(i))) << i;

    // Whole quarter hours are whole marks.
    ASSERT_TRUE(TimeRangeToSlotCodes(8, marks, 9.0L, 10.0L));
    EXPECT_EQ(marks.at(4), QStringLiteral("1"));
    EXPECT_EQ(marks.at(7), QStringLiteral("1"));
    EXPECT_EQ(marks.at(8), QStringLiteral("0"));

    // A range inside one slot.
    ASSERT_TRUE(TimeRangeToSlotHours(8, hours, 9.1L, 9.2L));
    // The two routes differ here: the per-slot hours lead to a whole mark 1, the direct conversion
    // below to 3.
    EXPECT_EQ(commaTextItems(SlotHoursToCodes(hours)).at(4), QStringLiteral("1"));
    ASSERT_TRUE(TimeRangeToSlotCodes(8, marks, 9.1L, 9.2L));
    EXPECT_EQ(marks.at(4), QStringLiteral("3"));

    // A 121st item never becomes a mark.
    const QString list = QStringLiteral("0,").repeated(120) + QStringLiteral("0.25,");
    EXPECT_EQ(SlotHoursToCodes(list), QStringLiteral(",").repeated(120));

    EXPECT_FALSE(TimeRangeToSlotCodes(8, marks, 9, 9));
    EXPECT_TRUE(marks.isEmpty());
}

} // namespace
