/*
 * Checks how old comma-separated time bar lists become 120-slot byte bars, and how start, end and
 * slot count are worked out from such a bar. OldBarItemCode is compared item by item with a table,
 * DecodeOldTimeBar runs on whole lists in half-hour and quarter-hour steps, and CalcPatternTimes
 * gets finished bars. The expected bars come from bar(), which writes runs of equal codes. The
 * tests share no state, so they can run in any order.
 */
#include "maintenance/OldTimeBars.h"
#include "platform/Exceptions.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using C = TOldBarColumn;

// Each item kind's code per column, with 7 as the previous code, so that
// "prev" shows as 7.
struct ItemCase
{
    const char *item;
    // The rows below are filled by position, so the field order has to match the column headings
    // of the table.
    int basic, pattern2, pattern3, hope3, wish2, plan2, paste2, sch3;
};

const ItemCase itemCases[] = {
    // item   Basic P2  P3  Hope W2  Pl2 Pa2 S3
    {"", 0, 0, 0, 0, 0, 0, 7, 0},
    {"1", 1, 90, 1, 1, 90, 1, 1, 1},
    {"3", 3, 92, 3, 3, 92, 3, 3, 3},
    {"4", 4, 93, 4, 4, 93, 4, 4, 4},
    {"5", 7, 0, 5, 5, 0, 5, 5, 5},
    {"8", 7, 0, 8, 8, 0, 8, 8, 8},
    {"*", 7, 90, 90, 90, 0, 0, 0, 90},
    {"Z", 7, 0, 0, 7, 0, 90, 90, 90},
    {"0", 7, 0, 80, 80, 0, 80, 80, 80},
    {"A", 7, 0, 91, 91, 0, 0, 0, 91},
    {"C", 7, 0, 93, 93, 0, 0, 0, 93},
    {"9", 7, 0, 0, 7, 0, 0, 0, 7},
    {"x", 7, 0, 0, 7, 0, 0, 0, 7},
};

TEST(UpgradeTimeBarTest, EveryItemKindGivesItsColumnsCode)
{
    for (const ItemCase &c : itemCases) {
        const QString item = QString::fromUtf8(c.item);
        SCOPED_TRACE(c.item);
        EXPECT_EQ(OldBarItemCode(item, C::BasicInfAlloTime, 7), c.basic);
        EXPECT_EQ(OldBarItemCode(item, C::PatternV2, 7), c.pattern2);
        EXPECT_EQ(OldBarItemCode(item, C::PatternV3, 7), c.pattern3);
        EXPECT_EQ(OldBarItemCode(item, C::HopeOrTemplateV3, 7), c.hope3);
        EXPECT_EQ(OldBarItemCode(item, C::ShiftSchV2Wish, 7), c.wish2);
        EXPECT_EQ(OldBarItemCode(item, C::ShiftSchV2Plan, 7), c.plan2);
        EXPECT_EQ(OldBarItemCode(item, C::ShiftSchV2Paste, 7), c.paste2);
        EXPECT_EQ(OldBarItemCode(item, C::ShiftSchV3, 7), c.sch3);
    }
}

// Lays the code and count pairs end to end from slot 0. Slots past the last run stay 0, so
// bar({{90, 2}}) is two 90s and 118 zeros. The counts may add up to 120 at most.
QByteArray bar(std::initializer_list<std::pair<int, int>> runs)
{
    QByteArray b(120, '\0');
    int at = 0;
    for (const auto &[code, count] : runs)
        for (int i = 0; i < count; ++i)
            b[at++] = char(code);
    return b;
}

TEST(UpgradeTimeBarTest, HalfAndQuarterHourWalks)
{
    // Half hours: each item fills two slots.
    EXPECT_EQ(DecodeOldTimeBar(QStringLiteral("1,1,0,*"), C::ShiftSchV3, false), bar({{1, 4}, {80, 2}, {90, 2}}));
    EXPECT_EQ(DecodeOldTimeBar(QStringLiteral("1,2"), C::PatternV2, false), bar({{90, 2}, {91, 2}}));
    // Version 2 patterns stay half hours even with quarter-hour items set.
    EXPECT_EQ(DecodeOldTimeBar(QStringLiteral("1,2"), C::PatternV2, true), bar({{90, 2}, {91, 2}}));
    // Quarter hours: one slot each.
    EXPECT_EQ(DecodeOldTimeBar(QStringLiteral("1,1,0,*"), C::ShiftSchV3, true), bar({{1, 2}, {80, 1}, {90, 1}}));
    // "prev" follows the decoded code, and an empty item of a registered
    // version 2 day repeats it too.
    EXPECT_EQ(DecodeOldTimeBar(QStringLiteral("2,x,,3"), C::ShiftSchV3, true), bar({{2, 2}, {0, 1}, {3, 1}}));
    // Both empty items repeat the 2, so three items of two slots each give six slots of 2.
    EXPECT_EQ(DecodeOldTimeBar(QStringLiteral("2,,,3"), C::ShiftSchV2Paste, false), bar({{2, 6}, {3, 2}}));
    EXPECT_EQ(DecodeOldTimeBar(QString(), C::ShiftSchV3, false), bar({}));
}

TEST(UpgradeTimeBarTest, PreviousCodeCarriesAcrossRowsWhereTheTableDoesSo)
{
    int previous = 0;
    // The decoded bar is dropped here; what counts is the last code, 4, which the next call needs
    // for its leading Z.
    DecodeOldTimeBar(QStringLiteral("1,1,4"), C::HopeOrTemplateV3, true, previous);
    EXPECT_EQ(previous, 4);
    EXPECT_EQ(DecodeOldTimeBar(QStringLiteral("Z,Z"), C::HopeOrTemplateV3, true, previous), bar({{4, 2}}));
}

TEST(UpgradeTimeBarTest, TooLongListsStopOrFail)
{
    const QString sixtyOne = QStringList(61, QStringLiteral("1")).join(QLatin1Char(','));
    // Half-hour bars stop after the sixtieth item...
    EXPECT_EQ(DecodeOldTimeBar(sixtyOne, C::PatternV3, false), bar({{1, 120}}));
    // ...except version 2 schedules, which fail.
    EXPECT_THROW(DecodeOldTimeBar(sixtyOne, C::ShiftSchV2Plan, false), Exception);
    const QString sixty = QStringList(60, QStringLiteral("1")).join(QLatin1Char(','));
    EXPECT_EQ(DecodeOldTimeBar(sixty, C::ShiftSchV2Plan, false), bar({{1, 120}}));
    // Quarter hours fail past the 120th.
    const QString long121 = QStringList(121, QStringLiteral("1")).join(QLatin1Char(','));
    EXPECT_THROW(DecodeOldTimeBar(long121, C::ShiftSchV3, true), Exception);
    const QString full = QStringList(120, QStringLiteral("2")).join(QLatin1Char(','));
    EXPECT_EQ(DecodeOldTimeBar(full, C::ShiftSchV3, true), bar({{2, 120}}));
}

TEST(UpgradeTimeBarTest, PatternTimes)
{
    struct Case
    {
        QByteArray bar;
        int start;
        bool breaksNotWork;
        double stime, etime;
        int atime;
    };
    // Slots are quarter hours from the start hour 8: four empty ones put the first work at 9, and
    // the last break ends after slot 20, at 13. When breaks are not work, the end falls back to 18
    // slots, at 12.5. The two 91 marks move neither time but count in Atime: 8 + 2 + 4 + 2 + 2 =
    // 18.
    QByteArray withBreak = bar({{0, 4}, {1, 8}, {80, 2}, {1, 4}, {80, 2}, {91, 2}});
    // In the last case 119 empty slots are 29.75 hours after 6, so work runs from 35.75 to 36:
    // hours go on past 24, and code 90 counts as work while 91 does not.
    const Case cases[] = {
        {bar({}), 8, false, 0, 0, 0},
        {bar({{0, 2}, {91, 4}}), 8, false, 0, 0, 4}, // marks only: no work slot
        {withBreak, 8, false, 9, 13, 18},
        {withBreak, 8, true, 9, 12.5, 18},
        {bar({{0, 119}, {90, 1}}), 6, false, 35.75, 36, 1},
    };
    for (const Case &c : cases) {
        const TPatternTimes t = CalcPatternTimes(c.bar, c.start, c.breaksNotWork);
        EXPECT_DOUBLE_EQ(t.Stime, c.stime);
        EXPECT_DOUBLE_EQ(t.Etime, c.etime);
        EXPECT_EQ(t.Atime, c.atime);
    }
}

} // namespace
