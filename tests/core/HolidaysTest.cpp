/*
 * Checks the Japanese holiday lookup against known dates. GetHolidayName is tested with rows on
 * both sides of changes in the law, then around the start of the substitute holiday, where
 * GetFixedHolidayName is compared with it. The equinox functions are tested by year, and their
 * results tie in with the names: 2024 gives 20 and 22, the days named 春分の日 and 秋分の日 in the first
 * table.
 */
#include "core/Holidays.h"

#include <gtest/gtest.h>

namespace {

TEST(Holidays, NamesOfTheLaw)
{
    struct Case
    {
        int y, m, d;
        // Empty means that the day is no holiday. QString compares null and empty as equal, so
        // either result passes.
        const char *name;
    };
    // Some rows depend on their neighbours. 3 May 1998 was a Sunday, which makes Monday the 4th a
    // 振替休日; in 1999 the 4th is a 国民の休日 because it lies between two holidays. In 2008 the 4th was
    // the Sunday, and as the 5th is a holiday too, the substitute moves on to Tuesday the 6th. In
    // 2009, 22 September falls between 敬老の日 on the 21st and the equinox on the 23rd.
    const Case cases[] = {
        {1948, 7, 19, ""},
        {1949, 1, 1, "元日"},
        {1999, 1, 15, "成人の日"},
        {2001, 1, 15, ""},
        {2001, 1, 8, "成人の日"},
        {1966, 2, 11, ""},
        {1967, 2, 11, "建国記念の日"},
        {1989, 2, 24, "昭和天皇の大喪の礼"},
        {2024, 3, 20, "春分の日"},
        {2024, 9, 22, "秋分の日"},
        {2024, 9, 23, "振替休日"},
        {1988, 4, 29, "天皇誕生日"},
        {1989, 4, 29, "みどりの日"},
        {2007, 4, 29, "昭和の日"},
        {1959, 4, 10, "皇太子明仁親王の結婚の儀"},
        {1998, 5, 4, "振替休日"},
        {1999, 5, 4, "国民の休日"},
        {2008, 5, 6, "振替休日"},
        {2013, 5, 6, "振替休日"},
        {2009, 9, 21, "敬老の日"},
        {2009, 9, 22, "国民の休日"},
        {1993, 6, 9, "皇太子徳仁親王の結婚の儀"},
        {1996, 7, 20, "海の日"},
        {2003, 7, 21, "海の日"},
        {2015, 8, 11, ""},
        {2016, 8, 11, "山の日"},
        {1999, 10, 10, "体育の日"},
        {2019, 10, 14, "体育の日"},
        {2000, 11, 3, "文化の日"},
        {2000, 11, 23, "勤労感謝の日"},
        {1990, 11, 12, "即位礼正殿の儀"},
        {1988, 12, 23, ""},
        {2018, 12, 23, "天皇誕生日"}, // a Sunday, so the Monday after is free
        {2018, 12, 24, "振替休日"},
        {2017, 12, 23, "天皇誕生日"},
        // The law of today: the Emperor's Birthday moved in 2020 (none in 2019).
        {2019, 12, 23, ""},
        {2030, 12, 23, ""},
        {2019, 2, 23, ""},
        {2020, 2, 23, "天皇誕生日"},
        {2020, 2, 24, "振替休日"},
        {2024, 2, 23, "天皇誕生日"},
        // The enthronement of 2019 and the days it closed in.
        {2019, 4, 30, "国民の休日"},
        {2019, 5, 1, "天皇の即位の日"},
        {2019, 5, 2, "国民の休日"},
        {2019, 5, 6, "振替休日"},
        {2019, 10, 22, "即位礼正殿の儀"},
        // Sports Day from 2020, and the Olympic moves of 2020 and 2021.
        {2020, 7, 20, ""},
        {2020, 7, 23, "海の日"},
        {2020, 7, 24, "スポーツの日"},
        {2020, 8, 10, "山の日"},
        {2020, 8, 11, ""},
        {2020, 10, 12, ""},
        {2021, 7, 19, ""},
        {2021, 7, 22, "海の日"},
        {2021, 7, 23, "スポーツの日"},
        {2021, 8, 8, "山の日"},
        {2021, 8, 9, "振替休日"},
        {2021, 8, 11, ""},
        {2021, 10, 11, ""},
        {2022, 7, 18, "海の日"},
        {2022, 8, 11, "山の日"},
        {2022, 10, 10, "スポーツの日"},
        {2024, 10, 14, "スポーツの日"},
        {2024, 10, 15, ""},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports all wrong dates.
    for (const Case &c : cases)
        EXPECT_EQ(GetHolidayName(QDate(c.y, c.m, c.d)), QString::fromUtf8(c.name)) << c.y << "-" << c.m << "-" << c.d;
}

TEST(Holidays, SubstituteOnlyFromApril1973)
{
    // 11 February 1973 was a Sunday: no substitute yet. 29 April 1973 was one
    // too, after the rule began.
    EXPECT_EQ(GetHolidayName(QDate(1973, 2, 12)), QString());
    EXPECT_EQ(GetHolidayName(QDate(1973, 4, 30)), QStringLiteral("振替休日"));
    // The same Monday has no name here: the substitute is found by GetHolidayName, not by the
    // fixed-holiday lookup.
    EXPECT_EQ(GetFixedHolidayName(QDate(1973, 4, 30)), QString());
    // A default QDate is invalid and must give an empty name.
    EXPECT_EQ(GetHolidayName(QDate()), QString());
}

TEST(Holidays, EquinoxDays)
{
    struct Case
    {
        int year, vernal, autumnal;
    };
    // 99 is no day of a month, so it cannot match a date; it is expected just outside the range,
    // for 1947 and 2151, while 1948 and 2150 still give real days. Neighbouring years catch a
    // shift of one day: 1979 has 21 and 24, 1980 has 20 and 23.
    const Case cases[] = {
        {1947, 99, 99},
        {1948, 21, 23},
        {1979, 21, 24},
        {1980, 20, 23},
        {2012, 20, 22},
        {2016, 20, 22},
        {2023, 21, 23},
        {2024, 20, 22},
        {2025, 20, 23},
        {2026, 20, 23},
        {2099, 20, 23},
        {2100, 20, 23},
        {2150, 21, 23},
        {2151, 99, 99},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VernalEquinoxDay(c.year), c.vernal) << c.year;
        EXPECT_EQ(AutumnalEquinoxDay(c.year), c.autumnal) << c.year;
    }
}

} // namespace
