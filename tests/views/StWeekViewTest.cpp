#include "ScheduleViewFixture.h"

#include "controls/LabelBtn.h"
#include "core/Globals.h"
#include "core/TimeCalc.h"

namespace {

class StWeekViewTest : public ScheduleViewFixture
{
};

TEST_F(StWeekViewTest, BuildsTheWeekOfTodayWithCellsTotalsAndEvents)
{
    buildShop();
    TfmStWeek *s = openWeek();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isEnabled());
    TStrGridEx *g = s->StrGridEx1;
    // "StartWeek" 0: Monday first; 20 May 2024 is a Monday.
    EXPECT_EQ(s->weekStart(), QDate(2024, 5, 20));
    EXPECT_EQ(s->weekEnd(), QDate(2024, 5, 26));
    EXPECT_EQ(g->Cells(2, 0), QStringLiteral("2024/05/20"));
    EXPECT_EQ(PeriodTexts[PeriodIndex::WeekView], QStringLiteral("2024/05/20～2024/05/26"));
    EXPECT_EQ(g->RowCount(), 9);
    const int e1 = rowOf(g, TfmStWeek::HidCode, QStringLiteral("E001"));
    ASSERT_GE(e1, 6);
    EXPECT_EQ(g->Cells(1, e1), QStringLiteral("16"));
    TWeekCell cell;
    ASSERT_TRUE(TfmStWeek::ParseWeekCell(g->Cells(2, e1), false, cell));
    EXPECT_EQ(cell.shift, QStringLiteral("早番"));
    EXPECT_EQ(cell.start, QStringLiteral(" 9:00"));
    EXPECT_EQ(cell.end, QStringLiteral("18:00"));
    EXPECT_EQ(cell.fontColor, 255);
    EXPECT_EQ(cell.backColor, 65535);
    EXPECT_EQ(g->Cells(2, 4), QStringLiteral("2"));
    EXPECT_EQ(g->Cells(2, 5), QStringLiteral("16"));
    EXPECT_EQ(GetCommaItem(g->Cells(2, 3), 2), QStringLiteral("棚卸し"));
    EXPECT_TRUE(g->Cells(8, e1).isEmpty());
    EXPECT_EQ(g->Cells(TfmStWeek::HidBID, e1), QStringLiteral("1"));
}

} // namespace
