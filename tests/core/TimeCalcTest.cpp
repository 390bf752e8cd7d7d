/*
 * Checks how a work day that runs past midnight is cut into slots, shown as text and read back
 * from typed text. A day has 120 quarter-hour slots, so it covers 30 hours from its start hour,
 * and times after midnight keep counting: 1:10 at night is 25:10. Displays either keep that count
 * or wrap it to the clock, in some routines with a "*" for the next day. Some routines take the
 * start hour as an argument; others read it from the settings that an OpenBasicInf object holds
 * open for its scope, so where that object is declared decides what a check means.
 */
#include "core/TimeCalc.h"

#include "CalcSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Settings with just the two values these tests depend on: the day's start hour, and whether hours
// after midnight are shown as next-day clock times instead of 24:00 and up.
TBasicInf startingAt(int hour, bool later = false)
{
    TBasicInf b;
    b.Starttime = hour;
    b.Later = later;
    return b;
}

TEST(TimeCalc, SlotRangesOnTheWorkDay)
{
    struct Case
    {
        int first, last, base;
        bool wrap;
        const char *expected;
    };
    // A range ends where its last slot ends, so the end is base + (last + 1) / 4. Slots 64 to 71
    // from 8 give 8 + 16 = 24:00 to 8 + 18 = 26:00, or 0:00 to 2:00 wrapped. A negative slot at
    // either end gives an empty text.
    const Case cases[] = {
        {0, 0, 8, false, "8:00～8:15"},
        {64, 64, 8, false, "24:00～24:15"},
        {119, 119, 8, false, "37:45～38:00"},
        {0, 3, 8, false, "8:00～9:00"},
        {64, 71, 8, true, "0:00～2:00"},
        {64, 71, 8, false, "24:00～26:00"},
        // A day starting at 20 reaches two days on: 48:00 is 0:00 again.
        {112, 119, 20, true, "0:00～2:00"},
        {-1, 3, 8, false, ""},
        {0, -1, 8, false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SlotRangeToText(c.first, c.last, c.base, c.wrap), QString::fromUtf8(c.expected))
            << c.first << "-" << c.last;
}

TEST(TimeCalc, ClassRangesIgnoreTheItemAfterTheLastSlot)
{
    // Slots 4 to 35 are 9:00 to 17:00 on a day starting at 8, and 56 to 63 are 22:00 to 24:00.
    // Class 2 is left unused, so an extra item of that class would show up in Class2.
    TSlotCodes classes = slotCodes(4, 35, 1);
    setSlots(classes, 56, 63, 3);
    // A 121st item must not count as a slot.
    const QString list = slotCodesToSlotList(classes) + QStringLiteral("2,");
    const TClassRanges r = SlotClassesToRanges(list, 8, false);
    EXPECT_EQ(r.Class1, QStringLiteral("9:00～17:00"));
    EXPECT_EQ(r.Class2, QString());
    EXPECT_EQ(r.Class3, QStringLiteral("22:00～24:00"));
    EXPECT_EQ(r.Class4, QString());
    EXPECT_EQ(SlotClassesToRanges(list, 8, true).Class3, QStringLiteral("22:00～0:00"));
    EXPECT_EQ(SlotClassesToRanges(QString(), 8, false).Class1, QString());
}

TEST(TimeCalc, DayHourCaptions)
{
    // The list starts with an old entry and is reused for the later calls, so ListDayHours has to
    // replace the contents, not append to them.
    QStringList list {QStringLiteral("old")};
    {
        OpenBasicInf open(startingAt(8, true));
        ListDayHours(list);
    }
    // One blank entry and 30 hours. Entry i stands for start + i - 1, so with a start of 8 entry
    // 17 is hour 24.
    ASSERT_EQ(list.size(), 31);
    EXPECT_EQ(list.at(0), QString());
    EXPECT_EQ(list.at(1), QStringLiteral("8:00"));
    EXPECT_EQ(list.at(16), QStringLiteral("23:00"));
    EXPECT_EQ(list.at(17), QStringLiteral("0:00"));
    EXPECT_EQ(list.at(24), QStringLiteral("7:00"));
    // The star begins 24 hours after the day's start, not at midnight: entry 24 is hour 31 and
    // still a plain 7:00, while entry 25 is hour 32, where 8:00 comes round a second time.
    EXPECT_EQ(list.at(25), QStringLiteral("*8:00"));
    EXPECT_EQ(list.at(30), QStringLiteral("*13:00"));
    {
        OpenBasicInf open(startingAt(8, false));
        ListDayHours(list);
    }
    EXPECT_EQ(list.at(17), QStringLiteral("24:00"));
    EXPECT_EQ(list.at(30), QStringLiteral("37:00"));
    {
        // From 20 the day passes midnight twice; the second midnight is a
        // next-day hour the day has already shown.
        OpenBasicInf open(startingAt(20, true));
        ListDayHours(list);
    }
    EXPECT_EQ(list.at(5), QStringLiteral("0:00"));
    EXPECT_EQ(list.at(25), QStringLiteral("*20:00"));
    EXPECT_EQ(list.at(29), QStringLiteral("*0:00"));
    EXPECT_EQ(list.at(30), QStringLiteral("*1:00"));
    // A closed table stands for day start 0 without the next-day display.
    ListDayHours(list);
    EXPECT_EQ(list.at(1), QStringLiteral("0:00"));
    EXPECT_EQ(list.at(30), QStringLiteral("29:00"));
}

TEST(TimeCalc, HoursToDisplayTexts)
{
    struct Case
    {
        long double hours;
        bool wrap;
        const char *expected;
    };
    const Case cases[] = {
        {9.5L, false, "9:30"},
        {9.0833L, false, "9:05"},
        {9.0L, false, "9:00"},
        // Minutes are never carried.
        {8.99999L, false, "8:60"},
        {25.5L, false, "25:30"},
        {25.5L, true, "1:30"},
        {23.75L, true, "23:45"},
        {24.0L, true, "0:00"},
        {49.25L, true, "1:15"},
        {48.0L, true, "0:00"},
        {50.0L, false, "50:00"},
        {0.0L, false, "0:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HoursToTimeText(c.wrap, c.hours), QString::fromLatin1(c.expected)) << double(c.hours);
    EXPECT_EQ(HoursToText(25.5L), QStringLiteral("25:30"));
}

TEST(TimeCalc, HourTextsToDisplayTexts)
{
    EXPECT_EQ(HoursTextToTime(QStringLiteral("9.5"), false), QStringLiteral("9:30"));
    EXPECT_EQ(HoursTextToTime(QStringLiteral("25.5"), true), QStringLiteral("1:30"));
    // Text that is not a number counts as 0 hours, the same as empty text.
    EXPECT_EQ(HoursTextToTime(QStringLiteral("abc"), false), QStringLiteral("0:00"));
    EXPECT_EQ(HoursTextToTime(QString(), true), QStringLiteral("0:00"));
    EXPECT_EQ(HoursTextToMarkedTime(QStringLiteral("25.5"), true), QStringLiteral("*1:30"));
    // Two days on still gets a single star, so 25.5 and 49.5 give the same text and the hours
    // cannot be recovered from it.
    EXPECT_EQ(HoursTextToMarkedTime(QStringLiteral("49.5"), true), QStringLiteral("*1:30"));
    EXPECT_EQ(HoursTextToMarkedTime(QStringLiteral("25.5"), false), QStringLiteral("25:30"));
    EXPECT_EQ(HoursTextToMarkedTime(QStringLiteral("9.5"), true), QStringLiteral("9:30"));
    EXPECT_EQ(HoursTextToPaddedTime(QStringLiteral("9.5"), false), QStringLiteral(" 9:30"));
    EXPECT_EQ(HoursTextToPaddedTime(QStringLiteral("13.0833"), false), QStringLiteral("13:05"));
    // Padding follows the wrapping: 25.25 becomes 1:15 first and is then filled with a blank to
    // five characters.
    EXPECT_EQ(HoursTextToPaddedTime(QStringLiteral("25.25"), true), QStringLiteral(" 1:15"));
    EXPECT_EQ(HoursTextToPaddedTime(QStringLiteral("x"), false), QStringLiteral(" 0:00"));
    // A mistyped huge number is shown, wrapped or not, and never hangs.
    EXPECT_EQ(HoursTextToTime(QStringLiteral("1e20"), false), QStringLiteral("100000000000000000000:00"));
    EXPECT_EQ(HoursTextToTime(QStringLiteral("24e18"), true), QStringLiteral("0:00"));
    // Only the shape is checked for 1e30. It needs 70 significant bits, more than a double or an
    // 80-bit long double holds, so the hour left after wrapping depends on rounding.
    const QRegularExpression clock(QStringLiteral("^\\*?[ 12]?\\d:[0-5]\\d$"));
    EXPECT_TRUE(clock.match(HoursTextToMarkedTime(QStringLiteral("1e30"), true)).hasMatch());
    EXPECT_TRUE(clock.match(HoursTextToPaddedTime(QStringLiteral("1e30"), true)).hasMatch());
}

TEST(TimeCalc, TypedTimeTexts)
{
    struct Case
    {
        const char *text;
        const char *hours;
        const char *minutes;
        const char *normal;
    };
    // Without a separator the last two digits are the minutes, and 60 or more carry into the hour:
    // 1275 is 12 hours 75 minutes, so 13:15. A star adds 24 hours to the split value, while the
    // normalized text keeps the star and leaves those 24 out: *2575 splits into 50 and 15 but
    // reads *26:15. A dot separates like a colon and is no decimal point, and a fifth digit is
    // dropped.
    const Case cases[] = {
        {"9:30", "9", "30", "9:30"},
        {"905", "9", "5", "9:05"},
        {"1275", "13", "15", "13:15"},
        {"2460", "25", "0", "25:00"},
        {"*930", "33", "30", "*9:30"},
        {"*1:05", "25", "5", "*1:05"},
        {"*2575", "50", "15", "*26:15"},
        {"9.45", "9", "45", "9:45"},
        {"12345", "12", "34", "12:34"},
        {"ab:cd", "0", "0", ""},
        {"", "0", "0", ""},
    };
    for (const Case &c : cases) {
        QString hours;
        QString minutes;
        // The result is true even for unreadable text, which comes back as 0 and 0, so it cannot
        // be used to tell bad input from midnight.
        EXPECT_TRUE(SplitTimeText(QString::fromLatin1(c.text), hours, minutes));
        EXPECT_EQ(hours, QString::fromLatin1(c.hours)) << c.text;
        EXPECT_EQ(minutes, QString::fromLatin1(c.minutes)) << c.text;
        EXPECT_EQ(NormalizeTimeText(QString::fromLatin1(c.text)), QString::fromLatin1(c.normal)) << c.text;
    }
}

TEST(TimeCalc, TypedTimesOnTheWorkDay)
{
    OpenBasicInf open(startingAt(8));
    EXPECT_DOUBLE_EQ(stored(TimeTextToHours(QStringLiteral("*1:05"))), 25 + 5 / 60.0);
    EXPECT_DOUBLE_EQ(stored(TimeTextToDayHours(QStringLiteral("*1:05"))), 25 + 5 / 60.0);
    // 7:30 lies before the start at 8, so it belongs to the end of the day: 7.5 + 24 = 31.5.
    EXPECT_EQ(stored(TimeTextToDayHours(QStringLiteral("7:30"))), 31.5);
    EXPECT_EQ(stored(TimeTextToDayHours(QStringLiteral("8:00"))), 8.0);
    // Empty or blank text stays 0 and is not moved to 24, although 0 is before the day's start.
    EXPECT_EQ(stored(TimeTextToDayHours(QString())), 0.0);
    EXPECT_EQ(stored(TimeTextToDayHours(QStringLiteral("  "))), 0.0);
    EXPECT_EQ(stored(TimeTextToDayHours(QStringLiteral("*2575"))), 50.25);
    EXPECT_EQ(stored(TimeTextToDayHours(QStringLiteral("2460"))), 25.0);
    // A start hour passed in takes the place of the open one: from 6, 7:30 is already within the
    // day.
    EXPECT_EQ(stored(TimeTextToDayHours(QStringLiteral("7:30"), 6)), 7.5);
    EXPECT_EQ(stored(ToDayHour(8, 7.99L)), 31.99);
    // The start hour itself opens the day; only earlier times move by 24.
    EXPECT_EQ(stored(ToDayHour(8, 8)), 8.0);
}

TEST(TimeCalc, PunchesOnTheWorkDayClock)
{
    {
        OpenBasicInf open(startingAt(8));
        EXPECT_EQ(PunchToDayClock(QStringLiteral("1:10")), QStringLiteral("25:10"));
        // The star has already added 24 hours, and 32:05 is past the start, so nothing more is
        // added.
        EXPECT_EQ(PunchToDayClock(QStringLiteral("*8:05")), QStringLiteral("32:05"));
        EXPECT_EQ(PunchToDayClock(QStringLiteral("905")), QStringLiteral("09:05"));
    }
    // Closed: day start 0.
    EXPECT_EQ(PunchToDayClock(QStringLiteral("1:10")), QStringLiteral("01:10"));
}

TEST(TimeCalc, PunchMomentsOnTheWorkDay)
{
    const QDate day(2024, 5, 10);
    struct Case
    {
        QTime clock;
        bool markNextDay;
        bool forcePrevious;
        QDate workDate;
        const char *hoursText;
        const char *display;
    };
    // A moment before the start belongs to the previous work day: 6:40 is 24 + 6.67 = 30.67 hours
    // of it. The star depends on the start here too: 30.67 is below 8 + 24 = 32 and stays 6:40,
    // while a 9:00 forced onto the previous day is hour 33 and shows *9:00. Seconds are dropped,
    // not rounded.
    const Case cases[] = {
        {QTime(6, 40), false, false, day.addDays(-1), "30.6666666666667", "30:40"},
        {QTime(6, 40), true, false, day.addDays(-1), "30.6666666666667", "6:40"},
        {QTime(9, 0, 59), true, false, day, "9", "9:00"},
        {QTime(8, 0), false, false, day, "8", "8:00"},
        {QTime(9, 0), true, true, day.addDays(-1), "33", "*9:00"},
        {QTime(9, 0), false, true, day.addDays(-1), "33", "33:00"},
    };
    for (const Case &c : cases) {
        TPunchWorkTime r;
        ASSERT_TRUE(PunchToWorkTime(8, c.markNextDay, c.forcePrevious, QDateTime(day, c.clock), r));
        EXPECT_EQ(r.WorkDate.date(), c.workDate) << c.clock.toString().toStdString();
        EXPECT_EQ(r.HoursText, QString::fromLatin1(c.hoursText));
        EXPECT_EQ(r.DisplayText, QString::fromLatin1(c.display));
    }
    TPunchWorkTime r;
    // An invalid date and time is refused.
    EXPECT_FALSE(PunchToWorkTime(8, false, false, QDateTime(), r));
}

TEST(TimeCalc, LatestPunchOfADay)
{
    OpenBasicInf open(startingAt(8));
    QString latest = QStringLiteral("unchanged");
    TPunches p;
    // With no punch the result is 0 and the caller's text is left untouched.
    EXPECT_EQ(GetLatestPunch(p, latest), 0);
    EXPECT_EQ(latest, QStringLiteral("unchanged"));

    p.InPunch = QStringLiteral("9:00");
    p.Break1Out = QStringLiteral("12:00");
    EXPECT_EQ(GetLatestPunch(p, latest), 2);
    EXPECT_EQ(latest, QStringLiteral("12:00"));

    TPunches night;
    night.InPunch = QStringLiteral("22:00");
    night.OutPunch = QStringLiteral("1:10");
    // Punches are compared on the day's clock: 1:10 counts as 25:10 and so comes after 22:00. The
    // result is the punch's position in the day's order, 8 for OutPunch.
    EXPECT_EQ(GetLatestPunch(night, latest), 8);
    EXPECT_EQ(latest, QStringLiteral("25:10"));

    // Equal times: the later punch in the day's order wins.
    TPunches same;
    same.Break2Out = QStringLiteral("13:00");
    same.Break1Back = QStringLiteral("13:00");
    EXPECT_EQ(GetLatestPunch(same, latest), 4);
}

TEST(TimeCalc, SmallTextRoutines)
{
    EXPECT_EQ(GetCommaItem(QStringLiteral("a,b,c"), 1), QStringLiteral("b"));
    // The index counts from 0, and a trailing comma leaves one more, empty item; an index past the
    // end also gives empty text.
    EXPECT_EQ(GetCommaItem(QStringLiteral("a,b,"), 2), QString());
    EXPECT_EQ(GetCommaItem(QStringLiteral("\"x,y\",z"), 0), QStringLiteral("x,y"));
    EXPECT_EQ(GetCommaItem(QString(), 0), QString());
    EXPECT_EQ(GetCommaItem(QStringLiteral("a"), 5), QString());

    EXPECT_EQ(TextUnlessZero(QStringLiteral("0"), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(TextUnlessZero(QStringLiteral("0.5"), QStringLiteral("-")), QStringLiteral("0.5"));
    EXPECT_EQ(FloatTextUnlessZero(7.25L, QString()), QStringLiteral("7.25"));
    EXPECT_EQ(FloatTextUnlessZero(0.0L, QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(FloatTextUnlessZero(QVariant(8.5), QString()), QStringLiteral("8.5"));
    // A null value and text that is not a number both count as zero, so the replacement text is
    // shown.
    EXPECT_EQ(FloatTextUnlessZero(QVariant(), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(FloatTextUnlessZero(QVariant(QStringLiteral("abc")), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(HolidayMark(1), QStringLiteral("休"));
    EXPECT_EQ(HolidayMark(0), QString());
    EXPECT_EQ(HolidayMark(2), QString());
}

TEST(SlotList, ReadersTakeOnly120Slots)
{
    // Short and empty lists read as empty slots; anything past slot 120 is
    // ignored.
    TSlotCodes codes = readSlotCodes(QStringLiteral("1,2,3,"));
    EXPECT_EQ(codes[0], 1);
    EXPECT_EQ(codes[2], 3);
    EXPECT_EQ(codes[3], 0);
    EXPECT_EQ(readSlotCodes(QString())[0], 0);
    // 120 slots of 5 and two items too many; slot 119 is the last one that may be read.
    const QString full = QStringLiteral("5,").repeated(120) + QStringLiteral("9,9,");
    codes = readSlotCodes(full);
    EXPECT_EQ(codes[119], 5);
    EXPECT_EQ(readSlotList(full).size(), 120);
    EXPECT_EQ(readSlotList(QStringLiteral("0,").repeated(120)).size(), 120);
    // The plain splitter counts the empty item after the trailing comma, 3 for "0,1,", whereas
    // readSlotList stays at 120 for a full list ending the same way.
    EXPECT_EQ(commaTextItems(QStringLiteral("0,1,")).size(), 3);
    // An unreadable item becomes 0 but keeps its place, so the items after it do not shift;
    // negative codes are kept.
    EXPECT_EQ(readSlotCodes(QStringLiteral("x,-1,"))[0], 0);
    EXPECT_EQ(readSlotCodes(QStringLiteral("x,-1,"))[1], -1);

    TSlotHours hours;
    readSlotHours(QStringLiteral("0.25,0.0833333333333333,abc,"), hours);
    EXPECT_EQ(stored(hours[0]), 0.25);
    EXPECT_NEAR(stored(hours[1]), 1 / 12.0, 1e-15);
    EXPECT_EQ(stored(hours[2]), 0.0);

    // No bytes give an empty list, not 120 zeros.
    EXPECT_EQ(slotListFromBytes(QByteArray()), QString());
    EXPECT_EQ(slotListFromBytes(QByteArray(120, '\0')), QStringLiteral("0,").repeated(120));
    // Bytes must be read as unsigned: where char is signed, char(200) would otherwise come out as
    // -56.
    EXPECT_EQ(slotCodesFromBytes(QByteArray(1, char(200)))[0], 200);
}

} // namespace
