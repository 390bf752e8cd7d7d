/*
 * Checks how the shift plan screen turns slot codes into times, wages, hour totals, staffing rows
 * and man-hour figures. A test first changes the shop's tables inside buildShop, then opens the
 * screen, so the settings are in place when it loads. Codes painted into EditGrid2 pass through
 * RecalcRow into EditGrid3 and the row's TMyData; the totals are built from those grids, and the
 * man-hour figures from the totals. That order matters: a step called early works on the old
 * values of the one before it. MarkerLines is global, so the test that sets it also empties it.
 */
#include "StSpecFixture.h"

#include "core/DayWage.h"
#include "core/EditLocks.h"
#include "core/Globals.h"
#include "core/MarkerLines.h"
#include "core/PlannedTimes.h"
#include "core/SlotList.h"
#include "core/udm1.h"
#include "platform/DelphiFormat.h"
#include "platform/db/DbTable.h"
#include "shiftplan/StSpecDaysPicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QRadioButton>
#include <QTabBar>

namespace {

// Slots are quarter hours counted from 8:00, four to each hour column, so slot 4 starts at 9:00
// and the 120 slots fill 30 columns. The expected times and hours in the tests below all rest on
// this.
class StSpecTotalsTest : public SpecFixture
{
protected:
    // Fills the slots first to last, both ends included, with one code; 0 clears them. It computes
    // nothing by itself: RecalcRow or RecalcTotals has to follow.
    static void paint(TfmStSpec *s, int row, int first, int last, int code)
    {
        for (int c = first; c <= last; ++c)
            s->EditGrid2->setCells(c, row, QString::number(code));
        // Copies the whole row back from the grid, not just the painted part, so that PlanSlots
        // and the cells agree before RecalcRow runs.
        for (int i = 0; i < SlotCount; ++i)
            s->rowData(row)->PlanSlots[size_t(i)] = quint8(textToInt(s->EditGrid2->Cells(i, row)));
    }

    // Sets the date and loads the view explicitly. Row numbers found before belong to the old day,
    // so callers look them up again with rowOf.
    static void showDay(TfmStSpec *s, const QDate &day)
    {
        s->SpecDaysPicker->setDate(day);
        s->LoadCurrentView();
    }

    // Joins the two heading columns of each row below the heading with a slash. The belong rows
    // read "ホール/予定", while the work post rows have an empty second column and end in the slash.
    static QStringList column0(TStrGridEx *g)
    {
        QStringList out;
        for (int r = 1; r < g->RowCount(); ++r)
            out << g->Cells(0, r) + QLatin1Char('/') + g->Cells(1, r);
        return out;
    }

    // The man-hour settings with the gross margin rate, and the Mondays the
    // forecast of 5/20 averages: sales 12000 and 11000 in hours 0 and 1,
    // visitors 10 and 9.
    static void forecastMondays(DbDatabase &db, double grossMargin)
    {
        run(db, QStringLiteral("UPDATE BasicInf SET YosokuKikan=0, FreeInt1=0, FreeInt0=5000, Rate1=?"), {grossMargin});
        const QString row
            = QStringLiteral("INSERT INTO scheNinji (Dates, Section, AType, A01, A02) VALUES (?, ?, ?, ?, ?)");
        // Both Mondays hold the same figures, so their average is the figure itself: (12000 +
        // 12000) / 2 = 12000.
        for (const QDate &d : {QDate(2024, 5, 13), QDate(2024, 5, 6)}) {
            run(db, row, {d, QStringLiteral("<全部門>"), 2, 12000, 11000});
            run(db, row, {d, QStringLiteral("<全部門>"), 4, 10, 9});
        }
    }

    // Sets only the three rates that the tests vary; the other members stay as TPayRates starts
    // them.
    static TPayRates rates(double h1, double g1, double transport)
    {
        TPayRates r;
        r.H1 = h1;
        r.G1 = g1;
        r.T = transport;
        return r;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Row computation

TEST_F(StSpecTotalsTest, PlannedSideAgreesWithTheTimeAndWageRoutinesByDayKind)
{
    buildShop([](DbDatabase &db) {
        // Gives every employee the same 1500, which is why each expected row below passes 1500 as
        // its second rate, whatever the day.
        run(db, QStringLiteral("UPDATE Employee2 SET Hourpay11=1500, Dailywag=0"));
        run(db, QStringLiteral("UPDATE BasicInf SET HoliPrem=TRUE, worksch=?"), {QByteArray(120, '\1')});
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // Reads the row's codes back from the grid and puts them through the time and wage routines
    // again, so the check is that the screen feeds those routines the right day kind and rates and
    // files each result in its column. A failed ASSERT in here leaves only the lambda; the test
    // itself goes on.
    auto expectRow = [&](int row, bool holiday, double h1, double g1, double transport) {
        TSlotCodes codes {};
        for (int i = 0; i < SlotCount; ++i)
            codes[size_t(i)] = textToInt(s->EditGrid2->Cells(i, row));
        TPlannedDayTimes t;
        ASSERT_TRUE(CalcPlannedDayTimes(codes, CurrentBasicInf, t));
        TDayWage w;
        CalcDayWage(CurrentBasicInf, holiday, t.Class1, t.Class2, t.Class3, t.Class4, rates(h1, g1, transport), w);
        EXPECT_EQ(s->EditGrid3->Cells(0, row), extendedToText(t.Start));
        EXPECT_EQ(s->EditGrid3->Cells(1, row), extendedToText(t.End));
        EXPECT_EQ(s->EditGrid3->Cells(2, row), extendedToText(t.Excluded));
        EXPECT_EQ(s->EditGrid3->Cells(3, row), extendedToText(t.Total));
        EXPECT_EQ(s->EditGrid3->Cells(4, row), extendedToText(w.Wages));
        EXPECT_EQ((*s->rowData(row))[TMyData::Allo1Time], extendedToText(t.Class1));
        EXPECT_EQ((*s->rowData(row))[TMyData::HasPlan], QStringLiteral("1"));
    };
    // The calendar holiday 5/3 in the daily view: every row is paid as a
    // holiday.
    showDay(s, QDate(2024, 5, 3));
    int a = rowOf(s, QStringLiteral("E001"));
    // Slots 4 to 15 run from 9:00 to 12:00, and clearing 8 and 9 takes out 10:00 to 10:30. The row
    // therefore still starts at 9 and ends at 12.
    paint(s, a, 4, 15, 3);
    paint(s, a, 8, 9, 0); // a gap: excluded hours
    s->RecalcRow(a);
    expectRow(a, true, 1000, 1500, 300);
    const QString holidayWage = s->EditGrid3->Cells(4, a);
    // A weekday pays otherwise.
    showDay(s, QDate(2024, 5, 21));
    a = rowOf(s, QStringLiteral("E001"));
    // Clears all 120 slots first, so that nothing already planned on this day mixes with the
    // painted hours.
    paint(s, a, 0, 119, 0);
    paint(s, a, 4, 15, 3);
    paint(s, a, 8, 9, 0);
    s->RecalcRow(a);
    // E001 has a newer rate row from 5/16, so 5/21 is paid by 1100 and 400 where 5/3 still used
    // 1000 and 300.
    expectRow(a, false, 1100, 1500, 400);
    EXPECT_NE(s->EditGrid3->Cells(4, a), holidayWage);

    // An emptied row empties its planned side.
    paint(s, a, 0, 119, 0);
    s->RecalcRow(a);
    // The cells must be empty text and not "0", since an empty row means no plan at all.
    for (int c = 0; c <= 4; ++c)
        EXPECT_EQ(s->EditGrid3->Cells(c, a), QString()) << c;
    EXPECT_EQ((*s->rowData(a))[TMyData::HasPlan], QString());
    EXPECT_EQ((*s->rowData(a))[TMyData::Wages], QString());
    // Recalculating a changed row takes the edit lock. It is given back here so that the other
    // view opens without an edit under way.
    CancelEditLock();

    // Per person: "休" in the day's row decides.
    s->RadioButton2->click();
    chooseItem(s->EmpItem, QString::fromUtf8(QuotedName));
    int holidayRow = -1;
    int weekdayRow = -1;
    // In this view each row is a date of one person, so the rows are found by RowDate and not by
    // employee code.
    for (int r = 0; r < s->EditGrid1->RowCount(); ++r) {
        if (s->RowDate(r) == QDate(2024, 5, 3))
            holidayRow = r;
        if (s->RowDate(r) == QDate(2024, 5, 7))
            weekdayRow = r;
    }
    ASSERT_GE(holidayRow, 0);
    ASSERT_EQ(s->EditGrid1->Cells(1, holidayRow), QStringLiteral("休"));
    for (int r : {holidayRow, weekdayRow}) {
        paint(s, r, 4, 15, 3);
        s->RecalcRow(r);
    }
    // This employee has the same rates on both dates and the same slots are painted, so the
    // holiday flag is the only thing that differs between the two expectations.
    expectRow(holidayRow, true, 1000, 1500, 300);
    expectRow(weekdayRow, false, 1000, 1500, 300);
}

TEST_F(StSpecTotalsTest, TwoShiftPostTimesVacationAndTheStoredRowComparison)
{
    // NikinFlg switches on the two-shift mode, in which a row keeps a start and an end for each of
    // the first two posts.
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET NikinFlg=TRUE")); });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // Palette rows 2 and 3 are レジ (3) and 品出し (7).
    ASSERT_EQ(s->WorkBtnPanel->Cells(2, 2), QStringLiteral("3"));
    const int e = rowOf(s, QStringLiteral("E005"));
    // Post 3 covers slots 0 to 31, which is 8:00 to 16:00. Post 7 covers 40 to 43: 8 + 40 / 4 =
    // 18, so 18:00 to 19:00.
    paint(s, e, 0, 31, 3);
    paint(s, e, 40, 43, 7);
    s->RecalcRow(e);
    // A reference into the row's own data, so the check after the second RecalcRow reads the new
    // values through it without fetching the row again.
    const TMyData &d = *s->rowData(e);
    EXPECT_EQ(d[TMyData::StTime1], QStringLiteral("8"));
    EXPECT_EQ(d[TMyData::EdTime1], QStringLiteral("16"));
    EXPECT_EQ(d[TMyData::StTime2], QStringLiteral("18"));
    EXPECT_EQ(d[TMyData::EdTime2], QStringLiteral("19"));
    // The star in column 4 marks the row as changed, and the same RecalcRow has taken the edit
    // lock.
    EXPECT_EQ(s->EditGrid1->Cells(4, e), QStringLiteral("*"));
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    paint(s, e, 40, 43, 0);
    s->RecalcRow(e);
    EXPECT_EQ(d[TMyData::StTime2], QString());

    // A vacation word empties the actual side, the punches included.
    const int b = rowOf(s, QStringLiteral("E002"));
    TMyData &v = *s->rowData(b);
    // Punches, a start time, a mark and a grid cell are planted first, so that finding them empty
    // afterwards can only be the work of RecalcRow.
    v[TMyData::KSTime] = QStringLiteral("9:00");
    v[TMyData::KETime] = QStringLiteral("17:00");
    v[TMyData::KStartTime] = QStringLiteral("9");
    v.ActualMarks[10] = 1;
    s->EditGrid3->setCells(6, b, QStringLiteral("9"));
    s->RecalcRow(b);
    EXPECT_EQ(v[TMyData::KSTime], QString());
    EXPECT_EQ(v[TMyData::KStartTime], QString());
    EXPECT_EQ(v.ActualMarks[10], 0);
    EXPECT_EQ(s->EditGrid3->Cells(6, b), QString());

    // The stored row holding what the row computes is no change; a NULL
    // post time against an empty one is.
    const int a = rowOf(s, QStringLiteral("E001"));
    paint(s, a, 0, 119, 0);
    paint(s, a, 4, 39, 3);
    s->RecalcRow(a);
    const TMyData &row = *s->rowData(a);
    // Writes what the screen computed for E001 into the stored row of 5/20, leaving only the
    // second post's start time to the caller. The values are bound by position, so their order
    // must follow the question marks in the statement.
    auto store = [&](const QVariant &stTime2) {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(QStringLiteral(
            "UPDATE scheSpec SET Shift=?, Wages=?, Note=?, Allo1Time=?, Allo2Time=?, Allo3Time=?, Allo4Time=?, "
            "StTime1=?, EdTime1=?, StTime2=?, EdTime2=0, Vacation=?, KStartTime=0, KEndTime=0, KBreakTime=0, "
            "KTotalTime=0, KWages=0, worksch=? WHERE Code='E001' AND Date=?"));
        const QVariantList values
            = {row[TMyData::Shift], double(textToExtendedDef(row[TMyData::Wages])), row[TMyData::Note],
                row.PlanTexts[TMyData::Allo1Time].toDouble(), row.PlanTexts[TMyData::Allo1Time + 1].toDouble(),
                row.PlanTexts[TMyData::Allo1Time + 2].toDouble(), row.PlanTexts[TMyData::Allo1Time + 3].toDouble(),
                row[TMyData::StTime1].toDouble(), row[TMyData::EdTime1].toDouble(), stTime2,
                row[TMyData::VacationClass].isEmpty() ? QVariant() : QVariant(row[TMyData::VacationClass].toInt()),
                slotBytes(4, 39, 3), QDate(2024, 5, 20)};
        for (int i = 0; i < values.size(); ++i)
            q.params(i).setValue(values.at(i));
        q.execSql();
        // The query writes past the open table, which has to read its rows again before the screen
        // compares against them.
        dm1->tbSftSpec->refresh();
    };
    // Only one post is painted, so the row's second start time is empty. A stored 0 counts as
    // equal to that, while the NULL stored further down does not.
    store(0);
    // The star left by the earlier recalculation is wiped by hand, so the next RecalcRow would
    // have to set it anew if it still saw a difference.
    s->EditGrid1->setCells(4, a, QString());
    s->RecalcRow(a);
    EXPECT_EQ(s->EditGrid1->Cells(4, a), QString());
    EXPECT_FALSE(s->IsRowChanged(a));
    store(QVariant());
    EXPECT_TRUE(s->IsRowChanged(a));
    // Another slot is a change too.
    paint(s, a, 50, 50, 7);
    // Slot 50 is 20:30. The row is not recalculated after the painting, so the difference is found
    // from the slots and not from times or wages.
    EXPECT_TRUE(s->IsRowSlotsChanged(a));
}

// ---------------------------------------------------------------------------
// Totals

TEST_F(StSpecTotalsTest, HourlyTotalsSplitAtLineA)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int a = rowOf(s, QStringLiteral("E001")); // 4-39 with code 3: 9:00-17:00
    const int e = rowOf(s, QStringLiteral("E005"));
    paint(s, e, 4, 5, 3); // 9:00-9:30
    paint(s, e, 6, 7, 80); // a break counts nothing
    // Slot 6 lies in hour 1, so the break code leaves E001 three of that hour's four slots. With
    // the other rows this makes 3 + 4 + 2 = 9 quarters, or 2.25 hours.
    s->EditGrid2->setCells(6, a, QStringLiteral("80"));
    // Column 0 is 8:00, so a line at 17:00 falls after nine columns: hours 0 to 8 go to part 1 and
    // the others to part 2.
    MarkerLines[0] = {17, 255, 1, 36};
    s->RecalcTotals();
    // Hour 1 (9:00): E001 3 slots, E003 4 slots (code 70), E005 2 slots.
    EXPECT_EQ(s->totalGrid2->Cells(0, 0), QString());
    EXPECT_EQ(s->totalGrid2->Cells(1, 0), QStringLiteral("2.25"));
    EXPECT_EQ(s->totalGrid2->Cells(2, 0), QStringLiteral("1"));
    // Line A at 17:00: 9 hours in part 1, the rest in part 2.
    long double part1 = 0;
    long double part2 = 0;
    for (int h = 0; h < 30; ++h)
        (h < 9 ? part1 : part2) += textToExtendedDef(s->totalGrid2->Cells(h, 0));
    EXPECT_EQ(s->totalGrid3->Cells(0, 0), extendedToText(part1));
    // A part with no hours is shown as an empty cell, not as 0.
    EXPECT_EQ(s->totalGrid3->Cells(1, 0), part2 > 0 ? extendedToText(part2) : QString());
    // This column adds up the rows' own totals in EditGrid3. No RecalcRow ran after the painting,
    // so E005's new slots do not count here although the hour line has them.
    EXPECT_EQ(s->totalGrid3->Cells(3, 0), QStringLiteral("9")); // 8 + 1 stored
    // A pen width of 0 switches the line off. Without a line there is no split, so both parts are
    // empty.
    MarkerLines[0].PenWidth = 0;
    s->RecalcTotals();
    EXPECT_EQ(s->totalGrid3->Cells(0, 0), QString());
    EXPECT_EQ(s->totalGrid3->Cells(1, 0), QString());
    // The lines are global and would otherwise still be set when the next test opens its screen.
    MarkerLines = {};
}

TEST_F(StSpecTotalsTest, BelongAndWorkRowsWithTheirStandardStaffing)
{
    m_display = {{QStringLiteral("ExcessChk"), QStringLiteral("1")}};
    // WeekID 9 is the day type of 5/20, the day the screen shows. The figures n1 and n2 belong to
    // hour columns 1 and 2.
    buildShop([](DbDatabase &db) {
        const QString staffing
            = QStringLiteral("INSERT INTO clsNumArnge (SecName, BelongName, WorkName, WeekID, Budget, people, n1, n2) "
                             "VALUES (?, ?, '', 9, ?, ?, ?, ?)");
        run(db, staffing, {QStringLiteral("本店"), QStringLiteral("ホール"), 10000, 3, 2, 1});
        run(db, staffing, {QStringLiteral("支店"), QStringLiteral("ホール"), 5000, 1, 1, 0});
        run(db, staffing, {QStringLiteral("本店"), QStringLiteral("キッチン"), 7000, 2, 0, 2});
        run(db, staffing, {QStringLiteral("<全部門>"), QStringLiteral("<全所属>"), 1, 1, 9, 9});
        // Another day type's row of the same section and belong is not read.
        run(db,
            QStringLiteral("INSERT INTO clsNumArnge (SecName, BelongName, WorkName, WeekID, Budget, people, n1, n2) "
                           "VALUES (?, ?, '', 1, ?, ?, ?, ?)"),
            {QStringLiteral("本店"), QStringLiteral("ホール"), 99999, 9, 9, 9});
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    s->PositionNum->click();
    s->TabSet1->setCurrentIndex(0);
    s->TabSet1MouseUp();
    // Pairs per belong, then the employees without one.
    EXPECT_EQ(column0(s->workGrid1),
        QStringList({QStringLiteral("ホール/予定"), QStringLiteral("ホール/必要"), QStringLiteral("キッチン/予定"),
            QStringLiteral("キッチン/必要"), QStringLiteral("倉庫/予定"), QStringLiteral("倉庫/必要"),
            QStringLiteral("<無所属>/予定")}));
    // ホール: E001 in hours 1-8; its standard staffing of both sections.
    EXPECT_EQ(s->workGrid2->Cells(1, 1), QStringLiteral("1"));
    // With all sections shown, the rows of 本店 and 支店 are added: 2 + 1 = 3 people in hour 1, 3 + 1
    // = 4 for the day and a budget of 10000 + 5000 = 15000.
    EXPECT_EQ(s->workGrid2->Cells(1, 2), QStringLiteral("3"));
    EXPECT_EQ(s->workGrid3->Cells(3, 1), QStringLiteral("9")); // 4-39: 9 hours
    EXPECT_EQ(s->workGrid3->Cells(3, 2), QStringLiteral("4"));
    EXPECT_EQ(s->workGrid3->Cells(4, 2), QStringLiteral("15000"));
    EXPECT_EQ(s->workGrid2->Cells(2, 4), QStringLiteral("2")); // キッチン 必要
    // E003 without belong: code 70 in hour 1.
    EXPECT_EQ(s->workGrid2->Cells(1, 7), QStringLiteral("1"));
    // The day's line sums every section except the "<全部門>" rows.
    EXPECT_EQ(s->totalGrid2->Cells(1, 1), QStringLiteral("3"));
    // 3 + 1 + 2 = 6 over the three section rows. The "<全部門>" row would have raised hour 1 by 9, so
    // its absence shows in both cells.
    EXPECT_EQ(s->totalGrid3->Cells(3, 1), QStringLiteral("6"));
    // One section chosen.
    chooseItem(s->SectionItem, QStringLiteral("支店"));
    EXPECT_EQ(s->totalGrid2->Cells(1, 1), QStringLiteral("1"));
    chooseItem(s->SectionItem, QStringLiteral("<全部門>"));

    // By work post: the named posts, then the employees without one.
    s->TabSet1->setCurrentIndex(1);
    s->TabSet1MouseUp();
    EXPECT_EQ(column0(s->workGrid1),
        QStringList({QStringLiteral("レジ/"), QStringLiteral("品出し/"), QStringLiteral("清掃/"),
            QStringLiteral("<無作業>/")}));
    EXPECT_EQ(s->workGrid2->Cells(1, 1), QStringLiteral("1"));
    EXPECT_EQ(s->workGrid3->Cells(3, 1), QStringLiteral("9"));
    EXPECT_EQ(s->workGrid2->Cells(1, 4), QStringLiteral("1")); // 70 of E003
    // Code 70 is none of the named posts, so its four slots, one hour, land in the unspecified
    // row.
    EXPECT_EQ(s->workGrid3->Cells(3, 4), QStringLiteral("1"));
    // The Monday 5/20 has type 9, which is why the staffing rows with WeekID 9 are read and the
    // one with 1 is not. The ordinary Tuesday gives 2 and the calendar holiday 5/3 gives 8.
    EXPECT_EQ(s->GetStaffingDayType(QDate(2024, 5, 20)), 9);
    EXPECT_EQ(s->GetStaffingDayType(QDate(2024, 5, 21)), 2);
    EXPECT_EQ(s->GetStaffingDayType(QDate(2024, 5, 3)), 8);
}

TEST_F(StSpecTotalsTest, OnlySectionAndQuotedBelongNamesAndLargeShopsStayInTheGrids)
{
    m_display = {{QStringLiteral("ExcessChk"), QStringLiteral("1")}};
    buildShop([](DbDatabase &db) {
        // No sections: the list holds "<全部門>" alone. A belong with an
        // apostrophe, and more belongs than the grids count.
        run(db, QStringLiteral("DELETE FROM clsSection"));
        run(db, QStringLiteral("UPDATE clsBelong SET Name='O''Hara' WHERE ID=1"));
        // The employees refer to their belong by name, so the name has to change here as well or
        // they would no longer match it.
        run(db, QStringLiteral("UPDATE Employee1 SET AffName='O''Hara' WHERE AffName='ホール'"));
        // Adds 35 belongs to the three of the shop, 38 in all, which is more than the 30 pairs the
        // grids take.
        for (int id = 100; id < 135; ++id)
            run(db, QStringLiteral("INSERT INTO clsBelong (ID, Name, Color2) VALUES (?, ?, ?)"),
                {id, QStringLiteral("B%1").arg(id), id});
        const QString staffing
            = QStringLiteral("INSERT INTO clsNumArnge (SecName, BelongName, WorkName, WeekID, Budget, people, n1) "
                             "VALUES (?, ?, '', 9, 0, ?, ?)");
        run(db, staffing, {QStringLiteral("<全部門>"), QStringLiteral("O'Hara"), 1, 4});
        run(db, staffing, {QStringLiteral("本店"), QStringLiteral("O'Hara"), 1, 7});
        run(db, QStringLiteral("UPDATE BasicInf SET NikinFlg=TRUE"));
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(comboItems(s->SectionItem), QStringList({QStringLiteral("<全部門>")}));
    s->PositionNum->click();
    s->TabSet1->setCurrentIndex(0);
    s->TabSet1MouseUp();
    // 30 belongs in pairs, then "<無所属>": nothing past the grids.
    EXPECT_EQ(s->workGrid1->RowCount(), 1 + 2 * 30 + 1);
    // Row numbers start at 0, so RowCount is the first row past the end. Empty cells there show
    // that the surplus belongs were not written outside the grid.
    for (TStrGridEx *g : {s->workGrid1, s->workGrid2, s->workGrid3})
        for (int c = 0; c < g->ColCount(); ++c)
            EXPECT_EQ(g->Cells(c, g->RowCount()), QString()) << g->objectName().toStdString();
    // Only the rows under "<全部門>" count when the list holds nothing else;
    // the quoted name is bound.
    chooseItem(s->BelongItem, QStringLiteral("O'Hara"));
    s->PositionNumClick();
    // The 4 comes from the "<全部門>" row alone; the 7 stored for 本店 must not be added or taken
    // instead.
    EXPECT_EQ(s->totalGrid2->Cells(1, 1), QStringLiteral("4"));

    // Two-shift mode: two posts and the unspecified row.
    s->TabSet1->setCurrentIndex(1);
    s->TabSet1MouseUp();
    EXPECT_EQ(column0(s->workGrid1),
        QStringList({QStringLiteral("レジ/"), QStringLiteral("品出し/"), QStringLiteral("<無作業>/")}));
    for (TStrGridEx *g : {s->workGrid2, s->workGrid3})
        for (int c = 0; c < g->ColCount(); ++c)
            EXPECT_EQ(g->Cells(c, g->RowCount()), QString());
    // Colour tables: 16 posts and 10 other colours; 95 found, more not.
    EXPECT_EQ(s->GetWorkColor(95), 255);
    EXPECT_EQ(s->GetWorkColor(70), 0);
    // 38 belongs, then two of the other colours fill the 40 entries.
    EXPECT_EQ(s->GetBelongColor(134), 134);
    EXPECT_EQ(s->GetBelongColor(91), 39680);
    // 38 + 2 = 40 entries, so 91 is the last of the other colours to find a place. A code that is
    // not in the table gives 0.
    EXPECT_EQ(s->GetBelongColor(92), 0);
}

TEST_F(StSpecTotalsTest, ForecastRequiredStaffAndManHourFigures)
{
    buildShop([](DbDatabase &db) {
        forecastMondays(db, 30);
        const QString row
            = QStringLiteral("INSERT INTO scheNinji (Dates, Section, AType, A01, A02, A03) VALUES (?, ?, ?, ?, ?, ?)");
        // Another weekday, another section and a day outside the month.
        run(db, row, {QDate(2024, 5, 14), QStringLiteral("<全部門>"), 2, 99999, 99999, 99999});
        // The 99999 in these rows is far above the Monday figures, so a row wrongly taken into the
        // average would show at once.
        run(db, row, {QDate(2024, 5, 13), QStringLiteral("本店"), 2, 99999, 99999, 99999});
        run(db, row, {QDate(2024, 4, 15), QStringLiteral("<全部門>"), 2, 99999, 99999, 99999});
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->NinjiGrid2->Cells(0, 1), QStringLiteral("12000"));
    EXPECT_EQ(s->NinjiGrid2->Cells(1, 1), QStringLiteral("11000"));
    EXPECT_EQ(s->NinjiGrid2->Cells(2, 1), QString());
    EXPECT_EQ(s->NinjiGrid2->Cells(0, 3), QStringLiteral("10"));
    EXPECT_EQ(s->NinjiGrid2->Cells(0, 6), QStringLiteral("2.5"));
    EXPECT_EQ(s->NinjiGrid2->Cells(1, 6), QStringLiteral("2.25"));
    // The stored actual sales of the day stay.
    EXPECT_EQ(s->NinjiGrid2->Cells(0, 2), QStringLiteral("120"));

    s->Visitor->click();
    // The totals must be computed first, because the figures divide by the planned hours in
    // totalGrid3.
    s->CalcHourlyPlannedTotals();
    s->CalcManHourFigures();
    // The day's forecast is the sum of its hours: 12000 + 11000 = 23000 in sales and 10 + 9 = 19
    // visitors.
    EXPECT_EQ(s->NinjiGrid0->Cells(2, 1), QStringLiteral("23000"));
    EXPECT_EQ(s->NinjiGrid0->Cells(3, 1), QStringLiteral("19"));
    const long double hours = textToExtendedDef(s->totalGrid3->Cells(3, 0));
    ASSERT_GT(hours, 0);
    EXPECT_EQ(s->NinjiGrid0->Cells(6, 1), extendedToText(23000 / hours));
    // Sales per hour times the gross margin rate of 30 percent set above.
    EXPECT_EQ(s->NinjiGrid0->Cells(8, 1), extendedToText(23000 / hours * 30 / 100));
    // No actual visitors: the per-visitor figure stays empty.
    EXPECT_EQ(s->NinjiGrid0->Cells(3, 2), QStringLiteral("0"));
    // A quotient over 0 visitors is left empty, while the count itself is shown as 0.
    EXPECT_EQ(s->NinjiGrid0->Cells(4, 2), QString());
    // Planned staff comes from the hour totals.
    EXPECT_EQ(s->NinjiGrid2->Cells(1, 5), s->totalGrid2->Cells(1, 0));

    // The figures and the day parts are headed by their captions.
    const QStringList figures
        = {QStringLiteral("売上高"), QStringLiteral("来客数"), QStringLiteral("客単価"), QStringLiteral("労働時間"),
            QStringLiteral("人時売上高"), QStringLiteral("人時接客数"), QStringLiteral("人時生産性"),
            QStringLiteral("人時時給"), QStringLiteral("人件費率"), QStringLiteral("労働分配率")};
    ASSERT_EQ(s->NinjiGrid0->FixedRows(), 1);
    for (int c = 2; c <= 11; ++c)
        EXPECT_EQ(s->NinjiGrid0->GridColumns()->GetItem(c)->Caption(), figures.at(c - 2)) << c;
    ASSERT_EQ(s->NinjiGrid3->FixedRows(), 1);
    EXPECT_EQ(s->NinjiGrid3->GridColumns()->GetItem(0)->Caption(), QStringLiteral("昼"));
    EXPECT_EQ(s->NinjiGrid3->GridColumns()->GetItem(1)->Caption(), QStringLiteral("夜"));
    // The hours over the man-hour rows, as over the time bar.
    ASSERT_EQ(s->NinjiGrid2->FixedRows(), 1);
    for (int h = 0; h < 30; ++h)
        EXPECT_EQ(
            s->NinjiGrid2->GridColumns()->GetItem(h)->Caption(), s->CaptionGrid2->GridColumns()->GetItem(h)->Caption())
            << h;
    // Two blank captions would also be equal, so one hour is checked to carry a text.
    EXPECT_FALSE(s->NinjiGrid2->GridColumns()->GetItem(1)->Caption().trimmed().isEmpty());
}

TEST_F(StSpecTotalsTest, ManHourFiguresAreTheHandComputedQuotientsInThePanelsFormat)
{
    buildShop([](DbDatabase &db) {
        // Forecast: sales 23000, visitors 19.
        forecastMondays(db, 30.5);
        // The day's own visitors beside its sales of 120.
        run(db, QStringLiteral("INSERT INTO scheNinji (Dates, Section, AType, A01) VALUES (?, ?, ?, ?)"),
            {QDate(2024, 5, 20), QStringLiteral("<全部門>"), 4, 3});
        // Sets the actual wages only; the actual hours of 7.5 are the ones the shop already has
        // stored.
        run(db, QStringLiteral("UPDATE scheSpec SET KWages=7500 WHERE Code='E001' AND Date=?"), {QDate(2024, 5, 20)});
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    s->Visitor->click();
    // Planned: 8 + 1 hours with 8800 yen of wages; actual: 7.5 hours, 7500 yen.
    ASSERT_EQ(s->totalGrid3->Cells(3, 0), QStringLiteral("9"));
    ASSERT_EQ(s->totalGrid3->Cells(4, 0), QStringLiteral("8800"));
    ASSERT_EQ(s->totalGrid3->Cells(9, 0), QStringLiteral("7.5"));
    const long double rate = 30.5L;
    struct Figures
    {
        long double sales, visitors, hours, wages;
    };
    // The inputs are typed in and not read from the screen, so an error in the totals cannot
    // cancel itself out in the quotients.
    const Figures rows[] = {{23000, 19, 9, 8800}, {120, 3, 7.5L, 7500}};
    for (int r = 1; r <= 2; ++r) {
        SCOPED_TRACE(r);
        const Figures &f = rows[r - 1];
        const long double perHour = f.sales / f.hours;
        const long double productivity = perHour * rate / 100;
        const long double hourlyWage = f.wages / f.hours;
        // In the order of columns 2 to 11. For the plan, 23000 / 9 = 2555.56 per hour, 30.5
        // percent of that is 779.44, and the wage is 8800 / 9 = 977.78 per hour. The last two
        // figures are then 38.26 and 125.45 percent.
        const long double expected[]
            = {f.sales, f.visitors, f.sales / f.visitors, f.hours, perHour, f.visitors / f.hours, productivity,
                hourlyWage, hourlyWage / perHour * 100, hourlyWage / productivity * 100};
        for (int c = 2; c <= 11; ++c) {
            const TGridColumn *column = s->NinjiGrid0->GridColumns()->GetItem(c);
            // The cell is compared as it is drawn, through the column's own mask, so 2555.555...
            // has to appear as 2,555.56.
            const QString shown = TStrGridEx::FormatCellText(s->NinjiGrid0->Cells(c, r), column->DisplayMask());
            EXPECT_EQ(shown, Delphi::formatFloat(QStringLiteral("#,##0.##"), expected[c - 2])) << c;
            // The figure fits its cell and is read whole.
            EXPECT_LE(QFontMetrics(column->Font().font).horizontalAdvance(shown), s->NinjiGrid0->ColWidths(c) - 4) << c;
        }
    }
    // The plan's wage per man-hour as a manager reads it.
    EXPECT_EQ(
        TStrGridEx::FormatCellText(s->NinjiGrid0->Cells(9, 1), s->NinjiGrid0->GridColumns()->GetItem(9)->DisplayMask()),
        QStringLiteral("977.78"));

    // Without planned hours every quotient over them is empty.
    for (int r = 0; r < s->EditGrid3->RowCount(); ++r)
        s->EditGrid3->setCells(3, r, QString());
    s->CalcHourlyPlannedTotals();
    s->CalcManHourFigures();
    // Column 5 is the hours themselves and 6 to 11 depend on them directly or through another
    // figure. Sales do not, so column 2 keeps its value.
    for (int c = 5; c <= 11; ++c)
        EXPECT_EQ(s->NinjiGrid0->Cells(c, 1), QString()) << c;
    EXPECT_EQ(s->NinjiGrid0->Cells(2, 1), QStringLiteral("23000"));
}

TEST_F(StSpecTotalsTest, ANegativeStoredRateIsShownAndMarksTheWageTotal)
{
    buildShop([](DbDatabase &db) {
        // The rate row of 5/16 is the one in force on 5/20, the day shown, so only E001 gets the
        // negative rate there.
        run(db, QStringLiteral("UPDATE Employee2 SET Hourpay1=-1 WHERE Code='E001' AND Payday=?"),
            {QDate(2024, 5, 16)});
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    s->resize(1200, 800);
    // The colours are read from drawn pixels, so the window must have a size and be shown, and its
    // events processed, before anything is grabbed.
    s->show();
    const int bad = rowOf(s, QStringLiteral("E001"));
    const int good = rowOf(s, QStringLiteral("E003"));
    ASSERT_GE(bad, 0);
    ASSERT_GE(good, 0);
    s->CalcRowTimesAndWage(bad);
    s->RecalcTotals();
    EXPECT_TRUE(s->RowHasBadRate(bad));
    EXPECT_FALSE(s->RowHasBadRate(good));
    // No wage can be computed for the row...
    EXPECT_EQ(textToExtendedDef(s->EditGrid3->Cells(4, bad)), 0);
    QApplication::processEvents();
    // ...and the screen says so in red, in the row's wage cell and on the
    // day's total that leaves it out.
    auto redInk = [](TStrGridEx *g, int col, int row) {
        const QImage image = g->viewport()->grab().toImage();
        // Cutting the cell to the image keeps every pixel read below inside it, even if the cell
        // is partly scrolled out of view.
        const QRect r = g->CellRect(col, row).intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                // Black text fails the first condition and a white ground the second, so only a
                // clearly red pixel counts. One is enough, because thin glyphs leave few pixels in
                // full colour.
                if (p.red() > 150 && std::max(p.green(), p.blue()) < 110)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(redInk(s->EditGrid3, 4, bad));
    EXPECT_FALSE(redInk(s->EditGrid3, 4, good));
    EXPECT_TRUE(redInk(s->totalGrid3, 4, 0));

    // With the rate mended the total is plain again.
    run(*dm1->dbDatabase1, QStringLiteral("UPDATE Employee2 SET Hourpay1=1100 WHERE Code='E001'"));
    // The rate is changed in the table only, so the view is loaded again to fetch it before the
    // totals and colours are checked.
    s->LoadCurrentView();
    s->RecalcTotals();
    QApplication::processEvents();
    EXPECT_FALSE(redInk(s->totalGrid3, 4, 0));
    EXPECT_FALSE(redInk(s->EditGrid3, 4, rowOf(s, QStringLiteral("E001"))));
}
