#include "ScheduleViewFixture.h"

#include "controls/PeriodPicker.h"
#include "core/Globals.h"
#include "core/TimeCalc.h"

#include <QCheckBox>
#include <QToolButton>

namespace {

class StMonthViewTest : public ScheduleViewFixture
{
};

TEST_F(StMonthViewTest, BuildsTheMonthOfTodayWithHeaderRowsStaffAndTotals)
{
    buildShop();
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isEnabled());
    TStrGridEx *g = s->StrGridEx1;
    EXPECT_EQ(s->PeriodStart, QDate(2024, 5, 1));
    EXPECT_EQ(s->PeriodEnd, QDate(2024, 5, 31));
    EXPECT_EQ(g->ColCount(), 34);
    EXPECT_EQ(g->Cells(3, 0), QStringLiteral("2024/05/01"));
    EXPECT_EQ(g->Cells(33, 0), QStringLiteral("2024/05/31"));
    EXPECT_EQ(g->Cells(0, 0), QStringLiteral("社員＼月日"));
    EXPECT_EQ(g->Cells(0, 3), QStringLiteral("行事・予定"));
    EXPECT_EQ(g->Cells(2 + 20, 3), QStringLiteral("棚卸し"));
    EXPECT_EQ(g->Cells(2 + 15, 2), QStringLiteral("休"));
    // Retired and other-section staff are listed only under all sections.
    EXPECT_EQ(g->RowCount(), 6 + 3);
    const int e1 = rowOf(g, TfmStMonth::HidCode, QStringLiteral("E001"));
    ASSERT_GE(e1, 6);
    EXPECT_EQ(rowOf(g, TfmStMonth::HidCode, QStringLiteral("E004")), -1);
    EXPECT_EQ(g->Cells(1, e1), QStringLiteral("2"));
    EXPECT_EQ(g->Cells(2, e1), QStringLiteral("16"));
    const TObjMonth *c = s->cell(22, e1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Shift, QStringLiteral("早番"));
    EXPECT_EQ(c->StartTime, QStringLiteral(" 9:00"));
    EXPECT_EQ(c->EndTime, QStringLiteral("18:00"));
    EXPECT_EQ(c->Color1, 255);
    EXPECT_EQ(c->Color2, 65535);
    EXPECT_TRUE(c->HasShift);
    // 20 May: E001 and E003 with hours; E002 has a pattern without hours.
    EXPECT_EQ(g->Cells(22, 4), QStringLiteral("2"));
    EXPECT_EQ(g->Cells(22, 5), QStringLiteral("16"));
    const int e2 = rowOf(g, TfmStMonth::HidCode, QStringLiteral("E002"));
    const TObjMonth *rest = s->cell(22, e2);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->Shift, QStringLiteral("休み"));
    EXPECT_TRUE(rest->StartTime.isEmpty());
    EXPECT_EQ(rest->Color2, clWhite);
    EXPECT_TRUE(rest->HasShift);
    const TObjMonth *bare = s->cell(24, e2);
    EXPECT_TRUE(bare->Shift.isEmpty());
    EXPECT_EQ(bare->StartTime, QStringLiteral("10:00"));
    EXPECT_EQ(bare->EndTime, QStringLiteral("14:30"));
    EXPECT_EQ(bare->Color1, CurrentBasicInf.ShFontColor);
    EXPECT_EQ(bare->Color2, CurrentBasicInf.ShBackColor);
    EXPECT_EQ(g->Cells(1, e2), QStringLiteral("1"));
    EXPECT_FALSE(s->cell(3, e2)->HasShift);
}

} // namespace
