/*
 * Opens the planned-shift screen on a small test shop and checks what a load puts into its grids
 * and into the row records behind them. Each test sets the display settings it needs, builds the
 * shop, with further statements where the case calls for them, and only then opens the screen, as
 * the first load already depends on both. The daily, per-person and month views are read back cell
 * by cell, after a change of filter, date or view and after another session has written. Rows are
 * mostly looked up by employee code, so the tests do not rest on the sort order.
 */
#include "StSpecFixture.h"

#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/udm1.h"
#include "platform/IniFile.h"
#include "platform/db/DbTable.h"
#include "shiftplan/StSpecDaysPicker.h"
#include "shiftplan/StSpecMonthCell.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabBar>

namespace {

// Adds nothing to SpecFixture; it gives the tests below a suite name of their own.
class StSpecLoadTest : public SpecFixture
{
};

} // namespace

TEST_F(StSpecLoadTest, DailyRowsCarryEveryColumnOfTheDay)
{
    // Turns on the analysis columns 11 to 14 of EditGrid3. The next test leaves the setting out
    // and expects the same columns empty.
    m_display = {{QStringLiteral("Analysis"), QStringLiteral("1")}};
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // The four active employees; the retired one is not shown.
    ASSERT_EQ(s->EditGrid1->RowCount(), 4);
    EXPECT_EQ(rowOf(s, QStringLiteral("E004")), -1);
    EXPECT_EQ(fmAMain->panelText(2), QStringLiteral("4"));
    EXPECT_EQ(s->ShiftMemo->text(), QStringLiteral("棚卸し"));
    EXPECT_EQ(s->CaptionGrid1->GridColumns()->GetItem(0)->Color(), clGreen); // a special day

    const int a = rowOf(s, QStringLiteral("E001"));
    ASSERT_GE(a, 0);
    const TMyData &d = *s->rowData(a);
    EXPECT_EQ(s->EditGrid1->Cells(0, a), QString::fromUtf8(QuotedName));
    EXPECT_EQ(s->EditGrid1->Cells(1, a), QStringLiteral("正"));
    EXPECT_EQ(s->EditGrid1->Cells(2, a), QStringLiteral("早番"));
    // Column 7 holds the row's own index padded to four digits, so row 2 gives "0002". The
    // expected value is built from a and holds wherever E001 is sorted.
    EXPECT_EQ(s->EditGrid1->Cells(7, a), QStringLiteral("%1").arg(a, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(s->EditGrid1->Cells(9, a), QStringLiteral("255"));
    EXPECT_EQ(s->EditGrid1->Cells(10, a), QStringLiteral("65535"));
    // A slot is a quarter of an hour counted from 8:00. The plan 9:00-18:00 starts at (9 - 8) * 4
    // = 4 and ends before (18 - 8) * 4 = 40, so slots 4 to 39 carry the work code 3, while 3 and
    // 40 hold 0.
    EXPECT_EQ(s->EditGrid2->Cells(3, a), QStringLiteral("0"));
    EXPECT_EQ(s->EditGrid2->Cells(4, a), QStringLiteral("3"));
    EXPECT_EQ(s->EditGrid2->Cells(39, a), QStringLiteral("3"));
    EXPECT_EQ(d.PlanSlots[4], 3);
    EXPECT_EQ(d.PlanSlots[40], 0);
    EXPECT_EQ(d.WishSlots[27], 90);
    // Actual 9:00-17:30 on a day from 8:00: slots 4 to 37.
    EXPECT_EQ(d.ActualMarks[3], 0);
    EXPECT_EQ(d.ActualMarks[4], 1);
    EXPECT_EQ(d.ActualMarks[37], 1);
    EXPECT_EQ(d.ActualMarks[38], 0);
    // Columns 0 to 10 in order. The planned hours are 18 - 9 - 1 = 8, and 8800 agrees with 8 hours
    // at the hourly pay of 1100 checked below. The actual hours are 17.5 - 9 - 1 = 7.5. The empty
    // entry is the vacation, which E001 has none of.
    const QStringList figures = {QStringLiteral("9"), QStringLiteral("18"), QStringLiteral("1"), QStringLiteral("8"),
        QStringLiteral("8800"), QString(), QStringLiteral("9"), QStringLiteral("17.5"), QStringLiteral("1"),
        QStringLiteral("7.5"), QStringLiteral("メモ")};
    for (int c = 0; c < figures.size(); ++c)
        EXPECT_EQ(s->EditGrid3->Cells(c, a), figures.at(c)) << c;
    EXPECT_EQ(d[TMyData::HasPlan], QStringLiteral("1"));
    EXPECT_EQ(d[TMyData::ComExp], QStringLiteral("400"));
    // The wage row valid on the day (changed on 5/16).
    EXPECT_EQ(d[TMyData::Hourpay1], QStringLiteral("1100"));
    EXPECT_EQ(d[TMyData::RateComExp], QStringLiteral("400"));
    EXPECT_EQ(d[TMyData::BelongName], QStringLiteral("ホール"));
    EXPECT_EQ(d[TMyData::BelongID], QStringLiteral("1"));
    EXPECT_EQ(d[TMyData::DefaultWork], QStringLiteral("3"));
    EXPECT_EQ(d[TMyData::GTotalTime], QStringLiteral("6"));
    // Analysis: 5/21 planned (4 h) besides the shown day, wishes 6 + 5 h.
    EXPECT_EQ(s->EditGrid3->Cells(11, a), QStringLiteral("2"));
    EXPECT_EQ(s->EditGrid3->Cells(12, a), QStringLiteral("12"));
    EXPECT_EQ(s->EditGrid3->Cells(13, a), QStringLiteral("11"));
    // Planned hours against wished ones: (8 + 4) * 100 / (6 + 5) = 109.09, held as the whole
    // number 109.
    EXPECT_EQ(s->EditGrid3->Cells(14, a), QStringLiteral("109"));
    // As the grid shows them.
    auto shown = [s](int c, int r) {
        // Cells returns the raw value, and the column's display mask adds decimals and the percent
        // sign. Both are checked because a wrong mask would leave the raw values above intact.
        return TStrGridEx::FormatCellText(
            s->EditGrid3->Cells(c, r), s->EditGrid3->GridColumns()->GetItem(c)->DisplayMask());
    };
    EXPECT_EQ(shown(11, a), QStringLiteral("2"));
    EXPECT_EQ(shown(12, a), QStringLiteral("12.00"));
    EXPECT_EQ(shown(13, a), QStringLiteral("11.00"));
    EXPECT_EQ(shown(14, a), QStringLiteral("109 %"));

    const int b = rowOf(s, QStringLiteral("E002"));
    ASSERT_GE(b, 0);
    EXPECT_EQ(s->EditGrid1->Cells(1, b), QStringLiteral("パ"));
    EXPECT_EQ(s->EditGrid3->Cells(5, b), QStringLiteral("有給"));
    EXPECT_EQ(s->EditGrid3->Cells(3, b), QString()); // 0 hours show empty
    // HasPlan takes three values in this test: "1" for E001, "0" for E002, whose planned hours are
    // 0, and empty for E005, who has no plan and whose slot cells are empty too.
    EXPECT_EQ((*s->rowData(b))[TMyData::HasPlan], QStringLiteral("0"));
    EXPECT_EQ((*s->rowData(b))[TMyData::VacationClass], QStringLiteral("1"));
    EXPECT_EQ(s->EditGrid3->Cells(11, b), QStringLiteral("0"));

    const int e = rowOf(s, QStringLiteral("E005"));
    ASSERT_GE(e, 0);
    EXPECT_EQ((*s->rowData(e))[TMyData::DefaultWork], QStringLiteral("70")); // no work post
    EXPECT_EQ((*s->rowData(e))[TMyData::HasPlan], QString());
    EXPECT_EQ(s->EditGrid2->Cells(4, e), QString());
    EXPECT_EQ(s->NinjiGrid2->Cells(0, 2), QStringLiteral("120"));
    // The look-ups of the rebuild: the pattern palette and the commands' copy.
    EXPECT_EQ(s->tbPatternGrid->Cells(1, 0), QStringLiteral("早番"));
    EXPECT_EQ(s->tbPatternGrid->Cells(4, 0), QStringLiteral("9:00～18:00"));
    EXPECT_EQ(s->tbPatternGrid->Cells(4, 1), QString());
    EXPECT_EQ(s->LocaltbPattern->recordCount(), 3);
    EXPECT_EQ(s->NinjiGrid2->Cells(1, 2), QString());
}

TEST_F(StSpecLoadTest, SexInfoFiltersAndAnalysisOff)
{
    // With this setting column 1 shows the sex, 男, where the test above finds the employment mark
    // 正 for the same employee.
    m_display = {{QStringLiteral("SexInfo"), QStringLiteral("1")}};
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int a = rowOf(s, QStringLiteral("E001"));
    EXPECT_EQ(s->EditGrid1->Cells(1, a), QStringLiteral("男"));
    for (int c = 11; c <= 14; ++c)
        EXPECT_EQ(s->EditGrid3->Cells(c, a), QString()) << c;

    chooseItem(s->SectionItem, QStringLiteral("支店"));
    ASSERT_EQ(s->EditGrid1->RowCount(), 1);
    // The code is compared because the name cannot tell the employee: E002 and E003 are both
    // called 山田 花子.
    EXPECT_EQ((*s->rowData(0))[TMyData::Code], QStringLiteral("E003"));
    EXPECT_EQ(s->EditGrid2->Cells(5, 0), QStringLiteral("70"));
    EXPECT_EQ(s->EditGrid1->Cells(0, 0), QStringLiteral("山田 花子"));
    chooseItem(s->SectionItem, QStringLiteral("本店"));
    chooseItem(s->BelongItem, QStringLiteral("キッチン"));
    ASSERT_EQ(s->EditGrid1->RowCount(), 1);
    EXPECT_EQ((*s->rowData(0))[TMyData::Code], QStringLiteral("E002"));
    EXPECT_TRUE(s->EditGrid1->isEnabled());

    // A belong without staff: one empty, disabled row.
    chooseItem(s->SectionItem, QStringLiteral("支店"));
    // An empty result still leaves one row in the grid, so RowCount cannot tell it from a single
    // employee; the null rowData does. E003, the one employee listed for 支店, has no belong and
    // drops out under the キッチン filter still chosen.
    EXPECT_EQ(s->EditGrid1->RowCount(), 1);
    EXPECT_EQ(s->rowData(0), nullptr);
    EXPECT_EQ(s->EditGrid1->Cells(0, 0), QString());
    EXPECT_EQ(s->EditGrid3->Cells(0, 0), QString());
    EXPECT_FALSE(s->EditGrid1->isEnabled());
    EXPECT_FALSE(s->EditGrid3->isEnabled());
    // State 1 goes with a view that cannot be edited, as in the test without employees, where the
    // status panel reads 参照. The per-person view with an employee chosen gives 3.
    EXPECT_EQ(s->EditState(), 1);
}

TEST_F(StSpecLoadTest, PerPersonViewCoversThePeriodAcrossTheMonthEnd)
{
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("1")}};
    // Moves the closing day so that the period runs from the 16th to the 15th; the other
    // per-person tests keep the calendar month, which would not cross a month end.
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET SimeDate=2")); });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // The first employee by code is E001; May's period runs 5/16-6/15.
    chooseItem(s->EmpItem, QString::fromUtf8(QuotedName));
    // The 16 days from 5/16 to 5/31 fill rows 0 to 15 and the 15 days of June rows 16 to 30. So
    // 5/20 is row 4 and 6/3 is row 18.
    ASSERT_EQ(s->EditGrid1->RowCount(), 31);
    EXPECT_EQ(s->EditGrid1->Cells(0, 0), QStringLiteral("2024/05/16"));
    EXPECT_EQ(s->EditGrid1->Cells(0, 30), QStringLiteral("2024/06/15"));
    EXPECT_EQ(s->EditGrid1->Cells(1, 18), QStringLiteral("休")); // 6/3
    EXPECT_EQ(s->EditGrid1->Cells(1, 17), QString());
    EXPECT_EQ(s->CaptionGrid1->GridColumns()->GetItem(0)->Caption(), QStringLiteral("月日"));
    EXPECT_EQ(fmAMain->panelText(0),
        QStringLiteral("E001：%1　［役職］正社員　［部門］本店　［所属］ホール　［作業］レジ")
            .arg(QString::fromUtf8(QuotedName)));
    const int day20 = 4;
    EXPECT_EQ(s->EditGrid1->Cells(2, day20), QStringLiteral("早番"));
    EXPECT_EQ(s->EditGrid2->Cells(4, day20), QStringLiteral("3"));
    EXPECT_EQ(s->EditGrid3->Cells(3, day20), QStringLiteral("8"));
    const TMyData &d = *s->rowData(day20);
    EXPECT_EQ(d[TMyData::ComExp], QStringLiteral("400")); // the plan's part
    EXPECT_EQ(d[TMyData::Hourpay1], QStringLiteral("1100")); // wage row of the day
    EXPECT_EQ(d[TMyData::HasPlan], QStringLiteral("1"));
    EXPECT_EQ(d.ActualMarks[4], 1);
    // Per person: planned 8 h, placed on wishes 6 h, wished 6 h, 100 %.
    EXPECT_EQ(s->EditGrid3->Cells(11, day20), QStringLiteral("8"));
    EXPECT_EQ(s->EditGrid3->Cells(12, day20), QStringLiteral("6"));
    EXPECT_EQ(s->EditGrid3->Cells(13, day20), QStringLiteral("6"));
    EXPECT_EQ(s->EditGrid3->Cells(14, day20), QStringLiteral("100"));
    // The wage row before 5/16 on no day of this period; a day without plan.
    EXPECT_EQ((*s->rowData(0))[TMyData::Hourpay1], QStringLiteral("1100"));
    EXPECT_EQ((*s->rowData(0))[TMyData::HasPlan], QString());
    EXPECT_EQ(s->EditState(), 3);
}

TEST_F(StSpecLoadTest, PerPersonWithoutEmployeesIsReadOnly)
{
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("1")}};
    // Has no WHERE clause, so the whole staff is retired and the employee box has nobody to offer.
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE Employee1 SET RetiCls='退職'")); });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->EmpItem->count(), 0);
    EXPECT_EQ(s->EditGrid1->RowCount(), 31); // the dates still show
    EXPECT_EQ(s->EditState(), 1);
    EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("参照"));
    EXPECT_FALSE(s->eHopeCopy->isEnabled());
}

TEST_F(StSpecLoadTest, PerPersonListsWhoeverWorksInThePeriodAndHisDaysUpToTheLeavingDay)
{
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("1")}};
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE Employee1 SET LeavingDay='2024-05-22' WHERE Code='E004'"));
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // May: he left on the 22nd, and only his days up to it are offered.
    chooseItem(s->EmpItem, QStringLiteral("退職 太郎"));
    // The box shows names, which can be shared; the object behind the item carries the code that
    // identifies the employee.
    ASSERT_EQ(comboObject(s->EmpItem, s->EmpItem->currentIndex())->Code, QStringLiteral("E004"));
    ASSERT_EQ(s->EditGrid1->RowCount(), 22);
    EXPECT_EQ(s->EditGrid1->Cells(0, 21), QStringLiteral("2024/05/22"));
    // June lists him no more; the first employee is shown instead.
    s->SpecDaysPicker->setDate(QDate(2024, 6, 10));
    ASSERT_TRUE(s->LoadCurrentView());
    EXPECT_EQ(s->EmpItem->findText(QStringLiteral("退職 太郎")), -1);
    EXPECT_EQ(comboObject(s->EmpItem, s->EmpItem->currentIndex())->Code, QStringLiteral("E001"));
    // E001 has no leaving day inside June, so all 30 days are listed, unlike the list cut off at
    // the 22nd above.
    EXPECT_EQ(s->EditGrid1->RowCount(), 30);
}

TEST_F(StSpecLoadTest, JumpFindsTheEmployeeByCode)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    s->JumpToEmployeeDay(QStringLiteral("E002"), QDate(2024, 5, 20));
    EXPECT_EQ(s->EditGrid1->Row(), rowOf(s, QStringLiteral("E002")));
    EXPECT_EQ(s->EditGrid1->Col(), 1);

    // Per person: E003 shares E002's name.
    s->RadioButton2->click();
    IniSettings->writeInteger(QStringLiteral("Display"), QStringLiteral("Spec View"), 1);
    s->JumpToEmployeeDay(QStringLiteral("E003"), QDate(2024, 5, 20));
    EXPECT_EQ((*s->rowData(0))[TMyData::Code], QStringLiteral("E003"));
    // The period is calendar May here, so row 0 is 5/1 and 5/20 is row 20 - 1 = 19.
    EXPECT_EQ(s->EditGrid1->Row(), 19);
    EXPECT_EQ(s->EditGrid1->Cells(2, 19), QStringLiteral("早番"));
    // A date outside the period reloads nothing.
    s->JumpToEmployeeDay(QStringLiteral("E002"), QDate(2024, 7, 1));
    EXPECT_EQ((*s->rowData(0))[TMyData::Code], QStringLiteral("E003"));
}

TEST_F(StSpecLoadTest, RefreshReadsWhatAnotherPcSaved)
{
    m_display = {{QStringLiteral("Analysis"), QStringLiteral("1")}};
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int a = rowOf(s, QStringLiteral("E001"));
    // A mark put into the grid only and never stored. The refresh must wipe it, which shows that
    // it rewrites the whole row and not just the cells that differ in the database.
    s->EditGrid1->setCells(4, a, QStringLiteral("*"));
    // Another PC changes the plan and punches a card.
    DbSession other(QStringLiteral("otherpc"));
    other.addPassword(QString::fromLatin1(TablePassword1));
    other.addPassword(QString::fromLatin1(TablePassword2));
    DbDatabase otherDb(&other, QStringLiteral("zavurad"));
    ServerDb::setDirectory(otherDb, m_shop);
    otherDb.open();
    // Slots 36 to 71 run from 8 + 36 / 4 = 17:00 to 26:00, two in the morning of the next day. The
    // new bar does not overlap the old one in slots 4 to 39 except at its end, so slot 4 must fall
    // back to 0 after the refresh.
    run(otherDb, QStringLiteral("UPDATE scheSpec SET Shift='遅番', RecogFlg=TRUE, worksch=? WHERE Code='E001' AND Date=?"),
        {slotBytes(36, 71, 7), QDate(2024, 5, 20)});
    run(otherDb, QStringLiteral("INSERT INTO scheCard (Date, Code, Vacation) VALUES (?, 'E001', '欠勤')"),
        {QDate(2024, 5, 20)});
    // And a plan and a wish on other days of the period, which the analysis
    // counts.
    EXPECT_EQ(s->EditGrid3->Cells(11, a), QStringLiteral("2"));
    EXPECT_EQ(s->EditGrid3->Cells(13, a), QStringLiteral("11"));
    run(otherDb, QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime) VALUES (?, 'E001', '早番', 3)"),
        {QDate(2024, 5, 22)});
    run(otherDb, QStringLiteral("INSERT INTO scheHope (Code, Date, Shift, TotalTime) VALUES ('E001', ?, '早番', 2)"),
        {QDate(2024, 5, 23)});
    // Has to read the whole period again and not only the day shown: the plan added on 5/22 makes
    // 2 + 1 = 3 days, and the wish on 5/23 makes 11 + 2 = 13 hours.
    s->RefreshDailyRows();
    EXPECT_EQ(s->EditGrid3->Cells(11, a), QStringLiteral("3"));
    EXPECT_EQ(s->EditGrid3->Cells(13, a), QStringLiteral("13"));
    EXPECT_EQ(s->EditGrid1->Cells(2, a), QStringLiteral("遅番"));
    EXPECT_EQ(s->EditGrid1->Cells(4, a), QString());
    EXPECT_EQ(s->EditGrid2->Cells(4, a), QStringLiteral("0"));
    EXPECT_EQ(s->EditGrid2->Cells(36, a), QStringLiteral("7"));
    EXPECT_EQ((*s->rowData(a))[TMyData::RecogFlg], QStringLiteral("True"));
    EXPECT_EQ(s->EditGrid3->Cells(5, a), QStringLiteral("欠勤"));
    EXPECT_EQ((*s->rowData(a))[TMyData::VacationClass], QStringLiteral("3"));
}

TEST_F(StSpecLoadTest, StaffChartStacksFromTheBottom)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    s->GraphChk->click();
    ASSERT_TRUE(s->PaintPanel2->isVisible());
    // Tab 0 by belong: E001 (belong 1), E002 (2), E003 (none), E005 (45).
    s->TabSet1->setCurrentIndex(0);
    // Puts a value into slot 10 of every row, so that all the staff stack up in one chart column,
    // those without a plan included. Only the grid is written, hence the explicit rebuild of the
    // chart after it.
    for (int r = 0; r < s->EditGrid2->RowCount(); ++r)
        s->EditGrid2->setCells(10, r, QStringLiteral("81"));
    s->BuildStaffChart();
    EXPECT_EQ(s->StrGridEx1->RowCount(), 12);
    EXPECT_EQ(s->PaintPanel2->height(), 60);
    const int rows = s->EditGrid2->RowCount();
    QStringList expected;
    // The last grid row lies at the bottom of the chart, so the expected list is built from the
    // end and compared with chart rows 11, 10, 9 and so on upwards.
    for (int r = rows - 1; r >= 0; --r) {
        const QString belong = (*s->rowData(r))[TMyData::BelongID];
        const int id = belong.toInt();
        // No belong is charted as 31 and one above 30 as 0. E003 therefore gives 31 and E005, with
        // belong 45, gives 0, while E001 and E002 keep 1 and 2.
        expected << (id == 0 ? QStringLiteral("31") : id > 30 ? QStringLiteral("0") : belong);
    }
    QStringList stacked;
    for (int i = 0; i < rows; ++i)
        stacked << s->StrGridEx1->Cells(10, 11 - i);
    EXPECT_EQ(stacked, expected);
    // The expected list is computed from the rows, so these two checks make sure that both special
    // cases really occur in it.
    EXPECT_TRUE(expected.contains(QStringLiteral("31")));
    EXPECT_TRUE(expected.contains(QStringLiteral("0")));
    EXPECT_EQ(s->Label1->text(), s->BelongItem->currentText());

    // Tab 1 with one work: only its code, and the chart's size follows it.
    s->TabSet1->setCurrentIndex(1);
    chooseItem(s->WorkItem, QStringLiteral("レジ"));
    EXPECT_EQ(s->Label1->text(), QStringLiteral("レジ"));
    // Slot 4 is 9:00, when one person is on レジ, code 3. The bottom row alone is filled and the one
    // above it stays empty.
    EXPECT_EQ(s->StrGridEx1->Cells(4, 11), QStringLiteral("3"));
    EXPECT_EQ(s->StrGridEx1->Cells(4, 10), QString());
    EXPECT_EQ(s->StrGridEx1->Cells(10, 11), QString()); // the time class is no work of レジ

    struct Size
    {
        int people;
        int rows;
        int height;
    };
    // The values sit on both sides of each step: up to 10 people get 12 rows, up to 20 get 22, up
    // to 31 get 32. The height is 5 per row, so 12 rows make 60. With 32 people the chart gives
    // way to a message of height 20, marked here by 0 rows.
    const Size sizes[] = {{10, 12, 60}, {11, 22, 110}, {20, 22, 110}, {21, 32, 160}, {31, 32, 160}, {32, 0, 20}};
    chooseItem(s->WorkItem, QStringLiteral("<全作業>"));
    for (const Size &size : sizes) {
        SCOPED_TRACE(size.people);
        // The shop has only four people to show, so the grid is stretched by hand to the head
        // count wanted.
        s->EditGrid2->setRowCount(size.people);
        for (int r = 0; r < size.people; ++r)
            s->EditGrid2->setCells(50, r, QStringLiteral("82"));
        s->BuildStaffChart();
        EXPECT_EQ(s->PaintPanel2->height(), size.height);
        if (size.rows) {
            EXPECT_TRUE(s->StrGridEx1->isVisible());
            EXPECT_EQ(s->StrGridEx1->RowCount(), size.rows);
            // The topmost person of the stack. The bottom row is rows - 1, so person n lies in
            // rows - n: 10 people in 12 rows reach up to row 2, and 31 in 32 rows up to row 1.
            EXPECT_EQ(s->StrGridEx1->Cells(50, size.rows - size.people), QStringLiteral("82"));
        } else {
            EXPECT_FALSE(s->StrGridEx1->isVisible());
            EXPECT_EQ(s->ChartMessage->text(), QStringLiteral("人員チャートは時間当たり31人までの表示です"));
        }
    }
}

TEST_F(StSpecLoadTest, ARetiredEmployeesSavedDaysUpToTheLeavingDayStayShownAndCounted)
{
    // E004 left on 5/20; a plan on that day (2 h, 2000) and one after it.
    // Both were made while he worked, and kept when his 退職日 was saved.
    buildShop([](DbDatabase &db) {
        // Run twice: first to put E004 back to work with a NULL leaving day, then, after the plans
        // are in, to retire him as of 5/20.
        const QString status = QStringLiteral("UPDATE Employee1 SET RetiCls=?, LeavingDay=? WHERE Code='E004'");
        run(db, status, {QStringLiteral("在職"), QVariant()});
        const QString plan
            = QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, BreakTime, "
                             "TotalTime, Wages, worksch) VALUES (?, 'E004', '早番', 9, 11, 0, 2, 2000, ?)");
        // Slots 4 to 11 are 9:00 to 11:00, as (11 - 8) * 4 = 12 is the first slot after the bar;
        // this matches the 2 hours stored with it.
        run(db, plan, {QDate(2024, 5, 20), slotBytes(4, 11, 3)});
        run(db, plan, {QDate(2024, 5, 22), slotBytes(4, 11, 3)});
        run(db, status, {QStringLiteral("退職"), QDate(2024, 5, 20)});
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // On the leaving day the row and its hours count (8 + 1 of the others);
    // the next day has nothing saved, the day after lies past the leaving day.
    const std::tuple<QDate, bool, const char *> days[] = {{QDate(2024, 5, 20), true, "11"},
        {QDate(2024, 5, 21), false, "4"}, {QDate(2024, 5, 22), false, ""}};
    for (const auto &[day, shown, hours] : days) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        s->SpecDaysPicker->setDate(day);
        s->SpecDaysPickerCloseUp();
        const int r = rowOf(s, QStringLiteral("E004"));
        EXPECT_EQ(r >= 0, shown);
        EXPECT_EQ(fmAMain->panelText(2), QString::number(shown ? 5 : 4));
        // The 4 hours on 5/21 are E001's plan. On 5/22 the 2 hours stored for E004 must not reach
        // the total, which stays empty.
        EXPECT_EQ(s->totalGrid3->Cells(3, 0), QString::fromLatin1(hours));
        if (r >= 0) {
            EXPECT_EQ(s->EditGrid1->Cells(0, r), QStringLiteral("退職 太郎"));
            EXPECT_EQ(s->EditGrid3->Cells(3, r), QStringLiteral("2"));
            EXPECT_EQ(s->EditGrid3->Cells(4, r), QStringLiteral("2000"));
        }
    }
    // The month view lists the employee for the period holding the day, and
    // shows and counts his plan as the day view does: up to and including the
    // leaving day, not after it.
    s->RadioButton3->click();
    // The day chosen last is 5/22, after he left, yet he is counted, because this view goes by the
    // period and not by the day.
    EXPECT_EQ(fmAMain->panelText(2), QStringLiteral("5"));
    int row = -1;
    // Staff rows start at row 2, and column 41 holds the employee code.
    for (int r = 2; r < s->MonthGrid->RowCount(); ++r)
        if (s->MonthGrid->Cells(41, r) == QStringLiteral("E004"))
            row = r;
    ASSERT_GE(row, 0);
    const auto shiftOn = [&](const QDate &day) {
        for (int c = 1; c < s->MonthGrid->ColCount(); ++c)
            if (s->MonthColumnDate(c) == day) {
                const TObjSpecMonth *cell = s->monthCell(c, row);
                return cell ? (*cell)[TObjSpecMonth::Shift] : QString();
            }
        // A day without a column gets a text of its own, so it cannot pass for the empty shift
        // expected on 5/22.
        return QStringLiteral("no column");
    };
    EXPECT_EQ(shiftOn(QDate(2024, 5, 20)), QStringLiteral("早番"));
    EXPECT_EQ(shiftOn(QDate(2024, 5, 22)), QString());
}
