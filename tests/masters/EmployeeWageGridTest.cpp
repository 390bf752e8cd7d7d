// The wage grid of the employee ledger: which rows count as filled, the pay
// date checks, the two rate views and the daily-wage conversion.
#include "controls/StrGridEx.h"
#include "masters/uMtEmployeeWage.h"

#include <gtest/gtest.h>

namespace {

TStrGridEx *wageGrid(int rows)
{
    auto *g = new TStrGridEx;
    g->setColCount(WageGridCell::Shown);
    g->setFixedRows(1);
    g->setRowCount(rows + 1);
    return g;
}

} // namespace

TEST(EmployeeWageGrid, FilledRowsAndPaydayChecks)
{
    std::unique_ptr<TStrGridEx> g(wageGrid(3));
    // Transport and the conversion inputs alone do not make a row filled.
    g->setCells(WageGridCell::Transport, 1, QStringLiteral("500"));
    g->setCells(WageGridCell::Salary, 1, QStringLiteral("200000"));
    EXPECT_FALSE(WageRowFilled(*g, 1));
    EXPECT_FALSE(MissingPayday(*g));
    // "0" in a rate is a value.
    g->setCells(WageGridCell::WeekdayRate, 2, QStringLiteral("0"));
    EXPECT_TRUE(WageRowFilled(*g, 2));
    EXPECT_TRUE(MissingPayday(*g));
    g->setCells(WageGridCell::Payday, 2, QStringLiteral("2024/04/01"));
    EXPECT_FALSE(MissingPayday(*g));
    // The same date in another writing is a duplicate.
    g->setCells(WageGridCell::HolidayAdjust, 3, QStringLiteral("100"));
    g->setCells(WageGridCell::Payday, 3, QStringLiteral("2024/4/1"));
    EXPECT_TRUE(DuplicatePayday(*g));
    g->setCells(WageGridCell::Payday, 3, QStringLiteral("2024/4/2"));
    EXPECT_FALSE(DuplicatePayday(*g));
    // A date that is none counts as missing.
    g->setCells(WageGridCell::Payday, 3, QStringLiteral("2024/13/1"));
    EXPECT_TRUE(MissingPayday(*g));
    QDate d;
    EXPECT_TRUE(WageRowHasPayday(*g, 2, &d));
    EXPECT_EQ(d, QDate(2024, 4, 1));
}

TEST(EmployeeWageGrid, ViewsKeepEachOthersRates)
{
    std::unique_ptr<TStrGridEx> g(wageGrid(1));
    for (int c : {1, 2, 3, 4, 5, 7})
        g->setCells(c, 1, QString::number(1000 + c));
    SwitchWageGridView(*g, true); // weekday values go to their hidden cells
    for (int c : {1, 2, 3, 4, 5, 7})
        EXPECT_TRUE(g->Cells(c, 1).isEmpty()) << c;
    g->setCells(1, 1, QStringLiteral("1500"));
    SwitchWageGridView(*g, false);
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("1001"));
    EXPECT_EQ(g->Cells(7, 1), QStringLiteral("1007"));
    EXPECT_EQ(g->Cells(WageGridCell::HolidayRate, 1), QStringLiteral("1500"));
    g->setCells(5, 1, QStringLiteral("9000"));
    StoreShownWageGridView(*g, false);
    EXPECT_EQ(g->Cells(WageGridCell::WeekdayRate + 4, 1), QStringLiteral("9000"));
    EXPECT_TRUE(WageRowFilled(*g, 1));
    ClearWageGridRow(*g, 1);
    EXPECT_FALSE(WageRowFilled(*g, 1));
}

TEST(EmployeeWageGrid, ConversionRoundsHalfAwayAndStopsAtAFailedDivision)
{
    struct Case
    {
        const char *salary, *days, *pass, *passDays, *daily, *transport;
    } cases[] = {
        {"200000", "22", "15000", "20", "9091", "750"},
        {"5", "2", "3", "2", "3", "2"}, // 2.5 and 1.5 round away from zero
        {"200000", "0", "15000", "20", "", ""}, // row 0 failing leaves row 1 empty
        {"200000", "", "15000", "20", "", ""},
        {"200000", "20", "15000", "", "10000", ""},
        {"", "20", "", "20", "0", "0"},
    };
    TStrGridEx g;
    g.setColCount(6);
    g.setRowCount(2);
    g.setFixedRows(0);
    g.setFixedCols(0);
    for (const Case &c : cases) {
        g.setCells(1, 0, QString::fromLatin1(c.salary));
        g.setCells(3, 0, QString::fromLatin1(c.days));
        g.setCells(1, 1, QString::fromLatin1(c.pass));
        g.setCells(3, 1, QString::fromLatin1(c.passDays));
        g.setCells(5, 0, QStringLiteral("x"));
        g.setCells(5, 1, QStringLiteral("x"));
        CalcPayConversionCells(g);
        EXPECT_EQ(g.Cells(5, 0), QString::fromLatin1(c.daily)) << c.salary << "/" << c.days;
        EXPECT_EQ(g.Cells(5, 1), QString::fromLatin1(c.transport)) << c.pass << "/" << c.passDays;
    }
}

TEST(EmployeeWageGrid, CellNumbers)
{
    EXPECT_FALSE(wageCellNumber(QString()).isValid());
    EXPECT_FALSE(wageCellNumber(QStringLiteral("abc")).isValid());
    EXPECT_DOUBLE_EQ(wageCellNumber(QStringLiteral("1,200")).toDouble(), 1200);
    EXPECT_DOUBLE_EQ(wageCellNumber(QStringLiteral("0")).toDouble(), 0);
}
