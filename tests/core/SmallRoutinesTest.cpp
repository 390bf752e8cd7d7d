/*
 * Checks small helpers for text, postal codes and dates, and the marker lines computed from the
 * settings. The code under test reads global state such as the clock, IniSettings and
 * CurrentBasicInf, so the tests set these before the calls and put them back afterwards. Marker
 * lines are measured from the start hour in the basic settings.
 */
#include "core/BasicInfSource.h"
#include "core/Globals.h"
#include "core/MarkerLines.h"
#include "core/SmallRoutines.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SmallRoutines, TextAndDateChecks)
{
    struct Case {
        const char *text;
        bool single, alnum;
    };
    const Case cases[] = {
        {"", true, true},          {"A12b", true, true},     {"A-12", true, false},
        {"Ａ12", false, false},    {"１２", false, false},   {"ｱｲ", true, false}, // half-width kana: one byte
        {"abc def", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsSingleByteText(QString::fromUtf8(c.text)), c.single);
        EXPECT_EQ(IsAlphaNumeric(QString::fromUtf8(c.text)), c.alnum);
    }
    EXPECT_EQ(NormalizeZipCode(QStringLiteral("100-0001")), QStringLiteral("1000001"));
    EXPECT_EQ(NormalizeZipCode(QStringLiteral("123")), QStringLiteral("1230000"));
    // The hyphen is dropped and zeros fill the right side up to seven digits: 123-45 becomes
    // 12345, then 1234500.
    EXPECT_EQ(NormalizeZipCode(QStringLiteral("123-45")), QStringLiteral("1234500"));

    // A date without a year takes the current one, so the clock has to stand in a leap year for
    // 2/29 to be valid.
    Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
    EXPECT_TRUE(IsDateText(QStringLiteral("2024/02/29")));
    EXPECT_TRUE(IsDateText(QStringLiteral("2024/2/9")));
    EXPECT_TRUE(IsDateText(QStringLiteral("2/29")));
    EXPECT_FALSE(IsDateText(QStringLiteral("2023/02/29")));
    EXPECT_FALSE(IsDateText(QStringLiteral("2024-02-01")));
    EXPECT_FALSE(IsDateText(QString()));
    Clock::reset();

    EXPECT_EQ(GetEnglishDayName(QDate(2024, 5, 20)), QStringLiteral("Monday"));
    EXPECT_EQ(GetEnglishDayName(QDate(2024, 5, 26)), QStringLiteral("Sunday"));
    EXPECT_EQ(FindPrinterIndex(QStringLiteral("no such printer")), -1);

    ViewFresh.fill(true);
    InvalidateViews();
    for (int i = 0; i < ViewFreshCount; ++i)
        EXPECT_EQ(ViewFresh[size_t(i)], i == 1) << i;
}

TEST(MarkerLinesTest, HoursAndOffsetsFromTheSettings)
{
    QTemporaryDir dir;
    auto ini = std::make_unique<TMemIniFile>(dir.filePath(QStringLiteral("m.ini")));
    IniSettings = ini.get();
    ini->writeString(QStringLiteral("Line"), QStringLiteral("LineTime3"), QStringLiteral("1:00"));
    ini->writeString(QStringLiteral("Line"), QStringLiteral("LineTimeA"), QStringLiteral("22:30"));
    ini->writeInteger(QStringLiteral("Line"), QStringLiteral("LineColorA"), 255);
    ini->writeInteger(QStringLiteral("Line"), QStringLiteral("LinePWidth3"), 2);
    TBasicInf settings;
    settings.Starttime = 8;
    BasicInfSource::open(settings);
    CurrentBasicInf = settings;

    CalcMarkerLineSlots();
    EXPECT_EQ(MarkerLines[3].Hour, 25);
    // With a start at 8, 1:00 counts as hour 25, and (25 - 8) * 4 gives 68. A line without a
    // setting keeps hour 0 and is not moved to the next day: (0 - 8) * 4 = -32.
    EXPECT_EQ(MarkerLines[3].SlotOffset, 68);
    EXPECT_EQ(MarkerLines[3].PenWidth, 2);
    EXPECT_EQ(MarkerLines[0].Hour, 22);
    EXPECT_EQ(MarkerLines[0].Color, 255);
    EXPECT_EQ(MarkerLines[5].Hour, 0);
    EXPECT_EQ(MarkerLines[5].SlotOffset, -32);

    int l[10], a = 0;
    GetMarkerLineOffsets(l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9], a);
    EXPECT_EQ(l[2], 17);
    EXPECT_EQ(l[0], -8);
    EXPECT_EQ(a, 14);

    BasicInfSource::close();
    CurrentBasicInf = TBasicInf();
    // The unique_ptr destroys the INI object at the end of this test, so the global pointer must
    // not keep its address.
    IniSettings = nullptr;
}

} // namespace
