/*
 * Opens the month view on a small shop database and checks its table, its painting, its reloads
 * and the tables and views tied to it. The table has three leading columns before the days and six
 * heading rows before the staff, so in a calendar month day d stands in column d + 2. A build
 * reads the period from the picker and the staff of the chosen section, fills the cell objects and
 * totals, and updates the main window's status panels. Two globals steer this: BusyFlag blocks a
 * build, and a cleared ViewFresh entry makes the next show load again.
 */
#include "ScheduleViewFixture.h"

#include "controls/PeriodPicker.h"
#include "core/ColorUtils.h"
#include "core/Globals.h"
#include "core/StaffQueries.h"
#include "core/TimeCalc.h"
#include "platform/Codec.h"
#include "shiftplan/uStSpec.h"

#include <QCheckBox>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolButton>
#include <QToolTip>

namespace {

class StMonthViewTest : public ScheduleViewFixture
{
protected:
    // Employee codes from top to bottom, starting below the six heading rows. A section without
    // staff keeps one blank row, which would give one empty string here.
    static QStringList codes(const TStrGridEx *g)
    {
        QStringList out;
        for (int r = 6; r < g->RowCount(); ++r)
            out << g->Cells(TfmStMonth::HidCode, r);
        return out;
    }
};

TEST_F(StMonthViewTest, BuildsTheMonthOfTodayWithHeaderRowsStaffAndTotals)
{
    buildShop([](DbDatabase &db) {
        // A pattern name of 8 bytes is kept with its first 6 only.
        run(db, QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2) VALUES (4, '長い名前', 0, 255)"));
        // This row puts three more hours on 23 May, column 25. It lifts E001 from 2 days and 16
        // hours to the 3 and 19 expected below.
        plan(db, QDate(2024, 5, 23), "E001", QStringLiteral("長い名前"), 9, 12, 3);
    });
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isEnabled());
    TStrGridEx *g = s->StrGridEx1;
    EXPECT_EQ(s->PeriodStart, QDate(2024, 5, 1));
    EXPECT_EQ(s->PeriodEnd, QDate(2024, 5, 31));
    // 3 leading columns plus 31 days.
    EXPECT_EQ(g->ColCount(), 34);
    EXPECT_EQ(g->Cells(3, 0), QStringLiteral("2024/05/01"));
    EXPECT_EQ(g->Cells(33, 0), QStringLiteral("2024/05/31"));
    const QStringList captions = {QStringLiteral("社員＼月日"), QStringLiteral("曜日"), QStringLiteral("定休日"),
        QStringLiteral("行事・予定"), QStringLiteral("人数"), QStringLiteral("時間")};
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(g->Cells(0, r), captions.at(r));
    EXPECT_EQ(g->Cells(1, 0), QStringLiteral("日数"));
    // Column 22 is 20 May; column 17 in the check below is the closed day, 15 May.
    EXPECT_EQ(g->Cells(22, 3), QStringLiteral("棚卸し"));
    EXPECT_EQ(g->Cells(17, 2), QStringLiteral("休"));
    EXPECT_TRUE(g->Cells(18, 2).isEmpty());
    // Retired staff never appear, even with planned rows.
    EXPECT_EQ(codes(g).size(), 3);
    EXPECT_FALSE(codes(g).contains(QStringLiteral("E004")));
    const int e1 = rowOf(g, TfmStMonth::HidCode, QStringLiteral("E001"));
    // Stops the test if the employee was not found, before the row number is used as an index.
    ASSERT_GE(e1, 6);
    EXPECT_EQ(g->Cells(0, e1), QStringLiteral("青木 一郎"));
    EXPECT_EQ(g->Cells(TfmStMonth::HidSecName, e1), QStringLiteral("本店"));
    EXPECT_EQ(g->Cells(TfmStMonth::HidAffName, e1), QStringLiteral("ホール"));
    EXPECT_EQ(g->Cells(TfmStMonth::HidWorkName, e1), QStringLiteral("レジ"));
    EXPECT_EQ(g->Cells(TfmStMonth::HidSex, e1), QStringLiteral("男"));
    EXPECT_EQ(g->Cells(TfmStMonth::HidCColor2, e1), QStringLiteral("255"));
    EXPECT_EQ(g->Cells(1, e1), QStringLiteral("3"));
    EXPECT_EQ(g->Cells(2, e1), QStringLiteral("19"));
    const TObjMonth *c = s->cell(22, e1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Shift, QStringLiteral("早番"));
    // Times are padded to five characters, hence the space before 9:00.
    EXPECT_EQ(c->StartTime, QStringLiteral(" 9:00"));
    EXPECT_EQ(c->EndTime, QStringLiteral("18:00"));
    // Color1 is the text colour and Color2 the background, both taken from the pattern's master
    // row.
    EXPECT_EQ(c->Color1, 255);
    EXPECT_EQ(c->Color2, 65535);
    EXPECT_TRUE(c->HasShift);
    EXPECT_EQ(s->cell(25, e1)->Shift, QStringLiteral("長い名"));
    // 20 May: E001 and E003 with hours; E002 has a pattern without hours.
    EXPECT_EQ(g->Cells(22, 4), QStringLiteral("2"));
    EXPECT_EQ(g->Cells(22, 5), QStringLiteral("16"));
    // On 22 May only E002 works, from 10:00 to 14:30, so half hours show as a decimal.
    EXPECT_EQ(g->Cells(24, 5), QStringLiteral("4.5"));
    EXPECT_EQ(g->Cells(3, 4), QStringLiteral("0"));
    const int e2 = rowOf(g, TfmStMonth::HidCode, QStringLiteral("E002"));
    const TObjMonth *rest = s->cell(22, e2);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->Shift, QStringLiteral("休み"));
    EXPECT_TRUE(rest->StartTime.isEmpty());
    EXPECT_TRUE(rest->EndTime.isEmpty());
    EXPECT_EQ(rest->Color2, clWhite); // a pattern background of 0 is white
    EXPECT_TRUE(rest->HasShift);
    // Planned hours without a pattern name: the cell still counts as a shift and takes its colours
    // from the basic settings, as there is no pattern to supply them.
    const TObjMonth *bare = s->cell(24, e2);
    EXPECT_TRUE(bare->Shift.isEmpty());
    EXPECT_EQ(bare->StartTime, QStringLiteral("10:00"));
    EXPECT_EQ(bare->EndTime, QStringLiteral("14:30"));
    EXPECT_EQ(bare->Color1, CurrentBasicInf.ShFontColor);
    EXPECT_EQ(bare->Color2, CurrentBasicInf.ShBackColor);
    EXPECT_TRUE(bare->HasShift);
    // The day with 休み is a shift but has no hours, so it does not count as a day worked; 22 May
    // alone does.
    EXPECT_EQ(g->Cells(1, e2), QStringLiteral("1"));
    EXPECT_EQ(g->Cells(2, e2), QStringLiteral("4.5"));
    // A day without a plan still has a cell object for an employee; HasShift tells the two kinds
    // apart.
    EXPECT_FALSE(s->cell(3, e2)->HasShift);
    EXPECT_EQ(s->cell(3, e2)->Color2, clWhite);

    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/05/01～2024/05/31"));
    EXPECT_EQ(fmAMain->panelText(2), QStringLiteral("3"));
    EXPECT_TRUE(fmAMain->ePrint->isEnabled());
    const QPointF inside = g->CellRect(22, e1).center();
    // The event goes straight to the viewport, so the panel text follows from this position and
    // not from the real mouse pointer.
    QMouseEvent move(
        QEvent::MouseMove, inside, g->viewport()->mapToGlobal(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &move);
    // The label 区分 stays in the text even though nothing follows it for this employee.
    EXPECT_EQ(fmAMain->panelText(0),
        QStringLiteral("E001：青木 一郎　［区分］　［部門］本店　［所属］ホール　［作業］レジ　［性別］男"));
}

TEST_F(StMonthViewTest, ClosingDayPeriodsGiveTheirOwnDayColumns)
{
    // Closing setting, date shown in the picker and the period expected. Setting 9 gives calendar
    // months, with February once in a common year and once in a leap year. Setting 2 runs from the
    // 16th to the 15th of the next month.
    const struct
    {
        int simeDate;
        QDate shown;
        QDate start;
        QDate end;
    } cases[] = {
        {9, QDate(2023, 2, 1), QDate(2023, 2, 1), QDate(2023, 2, 28)},
        {9, QDate(2024, 2, 1), QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {2, QDate(2024, 5, 1), QDate(2024, 5, 16), QDate(2024, 6, 15)},
        {2, QDate(2024, 4, 1), QDate(2024, 4, 16), QDate(2024, 5, 15)},
    };
    for (const auto &k : cases) {
        buildShop([&](DbDatabase &db) {
            run(db, QStringLiteral("UPDATE BasicInf SET SimeDate=?, SimeMode=0"), {k.simeDate});
        });
        TfmStMonth *s = openMonth();
        ASSERT_NE(s, nullptr);
        // Setting the date does not build by itself, so the build is called explicitly.
        s->DspWeekMonth->setDate(k.shown);
        ASSERT_TRUE(s->BuildMonthView());
        EXPECT_EQ(s->PeriodStart, k.start);
        EXPECT_EQ(s->PeriodEnd, k.end);
        // daysTo leaves out the first day, so 4 is 3 leading columns plus that day. February 2023
        // gives 27 + 4 = 31.
        EXPECT_EQ(s->StrGridEx1->ColCount(), int(k.start.daysTo(k.end)) + 4);
        EXPECT_EQ(s->StrGridEx1->Cells(s->StrGridEx1->ColCount() - 1, 0), k.end.toString(QStringLiteral("yyyy/MM/dd")));
        // The next pass creates a new shop, so the forms that belong to this one have to go first.
        destroyStartupForms();
    }
}

TEST_F(StMonthViewTest, StaffFollowTheStoredOrderAndTheChosenSection)
{
    // Runs through the stored sort settings 0 to 4, with a new shop and a new view for each.
    for (int sort : {0, 1, 2, 3, 4}) {
        buildShop([&](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET StaffSort=?"), {sort}); });
        TfmStMonth *s = openMonth();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->StaffSort, sort);
        DbQuery expected(dm1->dbDatabase1);
        // The reference order comes from the staff query itself, opened with the same sort number
        // and without a section limit.
        OpenActiveEmployees(sort, AllSections, expected);
        QStringList want;
        for (expected.first(); !expected.eof(); expected.next())
            want << expected.fieldByName(QStringLiteral("Code"))->asString();
        EXPECT_EQ(codes(s->StrGridEx1), want) << "sort " << sort;
        destroyStartupForms();
    }
}

TEST_F(StMonthViewTest, ASectionChangeRebuildsAndAnEmptySectionKeepsNothingOfTheLastBuild)
{
    // A section that no employee belongs to.
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (3, '空き')")); });
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    TStrGridEx *g = s->StrGridEx1;
    chooseItem(s->SectionItem, QStringLiteral("支店"));
    EXPECT_EQ(codes(g), QStringList {QStringLiteral("E003")});
    // Of the two who work on 20 May only E003 belongs to this section.
    EXPECT_EQ(g->Cells(22, 4), QStringLiteral("1"));
    // Planned rows of other sections are not fetched.
    EXPECT_EQ(g->Cells(23, 4), QStringLiteral("0"));
    chooseItem(s->SectionItem, QStringLiteral("空き"));
    // Without staff one blank row remains below the six heading rows. It must not show an employee
    // of the build before.
    EXPECT_EQ(g->RowCount(), 7);
    EXPECT_TRUE(g->Cells(0, 6).isEmpty());
    EXPECT_TRUE(g->Cells(TfmStMonth::HidCode, 6).isEmpty());
    EXPECT_TRUE(g->Cells(TfmStMonth::HidSex, 6).isEmpty());
    // The totals are blank here, not "0" as on a day when the section's staff do not work.
    EXPECT_TRUE(g->Cells(22, 4).isEmpty());
    EXPECT_TRUE(g->Cells(22, 5).isEmpty());
    // The blank row has no cell objects at all, so code that reads cells has to check for null.
    EXPECT_EQ(s->cell(22, 6), nullptr);
    EXPECT_EQ(fmAMain->panelText(2), QStringLiteral("0"));
    // An empty result is still a finished build, so the view counts as loaded.
    EXPECT_TRUE(ViewFresh[ViewIndex::MonthView]);
}

TEST_F(StMonthViewTest, TwoShiftModeUsesTallRowsWideDaysAndNoPatternCounts)
{
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE BasicInf SET NikinFlg=TRUE"));
        // The second post starts and ends at 14 and so has no length.
        run(db, QStringLiteral("UPDATE scheSpec SET StTime1=9, EdTime1=13, StTime2=14, EdTime2=14 WHERE Code='E001'"));
    });
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    TStrGridEx *g = s->StrGridEx1;
    // isVisibleTo tells whether the control itself is hidden, whatever the state of the window
    // around the view.
    EXPECT_FALSE(s->CheckBox1->isVisibleTo(s));
    EXPECT_FALSE(s->Panel87->isVisibleTo(s));
    // The default height serves the staff rows; the heading rows have their own, with the event
    // row the tallest of those checked.
    EXPECT_EQ(g->DefaultRowHeight(), 44);
    EXPECT_EQ(g->RowHeights(0), 18);
    EXPECT_EQ(g->RowHeights(3), 76);
    EXPECT_EQ(g->ColWidths(3), 70);
    const int e1 = rowOf(g, TfmStMonth::HidCode, QStringLiteral("E001"));
    const TObjMonth *c = s->cell(22, e1);
    EXPECT_EQ(c->StTime1, QStringLiteral(" 9:00"));
    EXPECT_EQ(c->EdTime1, QStringLiteral("13:00"));
    // A post whose start and end are equal is emptied.
    EXPECT_TRUE(c->StTime2.isEmpty());
    EXPECT_TRUE(c->EdTime2.isEmpty());
}

TEST_F(StMonthViewTest, ThePaintedTableShowsTodayNamesShiftsAndNoShiftMarks)
{
    buildShop();
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    // Makes room for the columns up to 20 May. The events have to be processed before the grab, so
    // that the new layout is in the picture.
    fmAMain->resize(1400, 800);
    QApplication::processEvents();
    TStrGridEx *g = s->StrGridEx1;
    const QImage shot = g->viewport()->grab().toImage();
    // Colour at an offset from a cell's top left corner. Small offsets keep the sample in the
    // background, away from the text.
    const auto at = [&](int col, int row, int dx, int dy) {
        const QRect r = g->CellRect(col, row);
        return shot.pixelColor(r.left() + dx, r.top() + dy);
    };
    // Today's header (a Monday: black) is a dark gradient; other days light.
    EXPECT_LT(at(22, 0, 2, g->RowHeights(0) - 3).lightness(), 80);
    EXPECT_GT(at(21, 0, 2, g->RowHeights(0) - 3).lightness(), 120);
    const int e1 = rowOf(g, TfmStMonth::HidCode, QStringLiteral("E001"));
    // Name on the belong's background (sort by belong: ホール, red).
    EXPECT_EQ(at(0, e1, 3, 3), toQColor(255));
    // A shift on its pattern background (yellow), a day without one white.
    EXPECT_EQ(at(22, e1, 3, 3), toQColor(65535));
    // Column 4 is 2 May, on which E001 has no shift.
    EXPECT_EQ(at(4, e1, 3, 3), toQColor(CurrentBasicInf.ShNoBackColor));
    // Weekday row: light border colour.
    EXPECT_EQ(at(4, 1, 1, 1), toQColor(BlendColor(150, clWhite, g->FixBorderColor())));

    // A national holiday's header tells its name, cell by cell.
    const auto hint = [&](int col) {
        const QPoint pos = g->CellRect(col, 0).center();
        QHelpEvent help(QEvent::ToolTip, pos, g->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(g->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // 3 and 4 May are both holidays and lie side by side, so the second check fails if the tooltip
    // keeps the first name.
    EXPECT_EQ(hint(5), QStringLiteral("憲法記念日"));
    EXPECT_EQ(hint(6), QStringLiteral("みどりの日"));
}

TEST_F(StMonthViewTest, StepperTodayAndFreshnessDriveTheBuilds)
{
    buildShop();
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    TPeriodPicker *picker = s->DspWeekMonth;
    ASSERT_TRUE(picker->stepForward(true));
    EXPECT_EQ(s->PeriodStart, QDate(2024, 6, 1));
    // June has 30 days: 3 + 30 columns.
    EXPECT_EQ(s->StrGridEx1->ColCount(), 33);
    // The second argument selects the large step: from June 2024 it goes back six months to
    // December 2023.
    ASSERT_TRUE(picker->stepForward(false, true));
    EXPECT_EQ(s->PeriodStart, QDate(2023, 12, 1));
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2023/12/01～2023/12/31"));
    ASSERT_TRUE(picker->goToday());
    EXPECT_EQ(s->PeriodStart, QDate(2024, 5, 1));

    // A build while the program is busy is skipped.
    picker->setDate(QDate(2024, 7, 1));
    // The picker already stands on July, but the skipped build must leave the period shown at May.
    // The flag is global, so it is reset before the next check.
    BusyFlag = true;
    EXPECT_FALSE(s->BuildMonthView());
    BusyFlag = false;
    EXPECT_EQ(s->PeriodStart, QDate(2024, 5, 1));

    // A cleared freshness flag reloads on the next show (today's period again).
    action("eCalendar")->trigger();
    // Writes to the database behind the open view. The plan for 3 May belongs in column 5, and the
    // view can learn of it only by loading again.
    alterShopLive([](DbDatabase &db) { plan(db, QDate(2024, 5, 3), "E002", QStringLiteral("早番"), 9, 18, 8); });
    ViewFresh[ViewIndex::MonthView] = false;
    action("eStMonth")->trigger();
    const int e2 = rowOf(s->StrGridEx1, TfmStMonth::HidCode, QStringLiteral("E002"));
    EXPECT_TRUE(s->cell(5, e2)->HasShift);
    // A fresh view is kept as it is.
    alterShopLive([](DbDatabase &db) { plan(db, QDate(2024, 5, 4), "E002", QStringLiteral("早番"), 9, 18, 8); });
    action("eCalendar")->trigger();
    action("eStMonth")->trigger();
    // The plan for 4 May is in the database but not in the table, because the flag was still set
    // and the show did not load.
    EXPECT_FALSE(s->cell(6, e2)->HasShift);
}

TEST_F(StMonthViewTest, AFailingFirstLoadIsReportedAndLeavesTheViewDisabled)
{
    buildShop();
    // Starts the program without opening the month view, so the table can be dropped before the
    // first load.
    start();
    run(*dm1->dbDatabase1, QStringLiteral("DROP TABLE BasicInf"));
    m_responder->answer(Dialogs::mrOk);
    action("eStMonth")->trigger();
    auto *s = dynamic_cast<TfmStMonth *>(fmStMonth);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isEnabled());
    EXPECT_FALSE(m_responder->shown().isEmpty());
    // The flag is set even though the load failed.
    EXPECT_TRUE(ViewFresh[ViewIndex::MonthView]);
}

TEST_F(StMonthViewTest, TheJumpOpensThePlannedShiftsAtTheCellsEmployeeAndDay)
{
    buildShop();
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    TStrGridEx *g = s->StrGridEx1;
    const int e2 = rowOf(g, TfmStMonth::HidCode, QStringLiteral("E002"));
    // Not from a column without a date, nor while busy or locked.
    g->FocusCell(24, e2);
    // Blanks the heading to make a column without a date; it is put back before the next checks,
    // which would otherwise pass for the wrong reason.
    g->setCells(24, 0, QString());
    s->Button1Click();
    EXPECT_EQ(fmAMain->CurrentForm(), s);
    g->setCells(24, 0, QStringLiteral("2024/05/22"));
    BusyFlag = true;
    s->Button1Click();
    BusyFlag = false;
    EXPECT_EQ(fmAMain->CurrentForm(), s);
    fmAMain->eLock->setChecked(true);
    s->Button1Click();
    EXPECT_EQ(fmAMain->CurrentForm(), s);
    fmAMain->eLock->setChecked(false);

    // Stores view 1 for the planned shifts. The jump must still open them in mode 0, as checked
    // below.
    IniSettings->writeInteger(QStringLiteral("Display"), QStringLiteral("Spec View"), 1);
    s->Button1Click();
    ASSERT_NE(fmStSpec, nullptr);
    EXPECT_EQ(fmAMain->CurrentForm(), fmStSpec->form());
    EXPECT_EQ(fmStSpec->ShownDate(), QDate(2024, 5, 22));
    EXPECT_EQ(fmStSpec->ViewMode(), 0);
    auto *spec = dynamic_cast<TfmStSpec *>(fmStSpec);
    ASSERT_NE(spec, nullptr);
    // The row selected after the jump has to be that of the employee it started from.
    const TMyData *d = spec->rowData(spec->EditGrid1->Row());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ((*d)[TMyData::Code], QStringLiteral("E002"));
}

TEST_F(StMonthViewTest, PatternCountsPerDayAndPerEmployee)
{
    buildShop([](DbDatabase &db) {
        // A pattern missing from the master is not listed.
        plan(db, QDate(2024, 5, 24), "E001", QStringLiteral("謎"), 9, 10, 1);
    });
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->Panel87->isVisibleTo(s));
    // click() runs the same handler as the user's click, which shows and fills both tables.
    s->CheckBox1->click();
    EXPECT_TRUE(s->Panel87->isVisibleTo(s));
    EXPECT_TRUE(s->Panel88->isVisibleTo(s));
    // While the pattern tables are shown, the month table gives up its own scroll bars and gets
    // both back when they are hidden.
    EXPECT_EQ(s->StrGridEx1->ScrollBars(), ssNone);
    TStrGridEx *perDay = s->StrGridEx2;
    TStrGridEx *perEmployee = s->StrGridEx3;
    // The three patterns are the rows of one table and the columns of the other, both in the order
    // 早番, 休み, 遅番.
    ASSERT_EQ(perDay->RowCount(), 3);
    ASSERT_EQ(perEmployee->ColCount(), 3);
    // A pattern heading is a comma list in one cell; item 0 is the name and item 2 the background
    // colour.
    EXPECT_EQ(GetCommaItem(perDay->Cells(2, 0), 0), QStringLiteral("早番"));
    EXPECT_EQ(GetCommaItem(perDay->Cells(2, 0), 2), QStringLiteral("65535"));
    EXPECT_EQ(GetCommaItem(perEmployee->Cells(2, 5), 0), QStringLiteral("遅番"));
    // Per day: 早番 on 05-20 is E001's and E003's; the retired E004 has no
    // leaving day and so counts on no day.
    EXPECT_EQ(perDay->Cells(22, 0), QStringLiteral("2"));
    // Row 1 is 休み: E002's day without hours counts as a pattern, although it adds nothing to the
    // month table's totals.
    EXPECT_EQ(perDay->Cells(22, 1), QStringLiteral("1"));
    EXPECT_EQ(perDay->Cells(23, 2), QStringLiteral("1"));
    EXPECT_TRUE(perDay->Cells(21, 0).isEmpty());
    // Per employee, by the month table's rows.
    const int e1 = rowOf(s->StrGridEx1, TfmStMonth::HidCode, QStringLiteral("E001"));
    const int e2 = rowOf(s->StrGridEx1, TfmStMonth::HidCode, QStringLiteral("E002"));
    EXPECT_EQ(perEmployee->Cells(0, e1), QStringLiteral("1"));
    EXPECT_EQ(perEmployee->Cells(2, e1), QStringLiteral("1"));
    EXPECT_TRUE(perEmployee->Cells(1, e1).isEmpty());
    EXPECT_EQ(perEmployee->Cells(1, e2), QStringLiteral("1"));
    // Its rows line up with the month table's.
    EXPECT_EQ(perEmployee->RowHeights(3), s->StrGridEx1->RowHeights(3));
    EXPECT_EQ(perEmployee->RowHeights(e1), s->StrGridEx1->RowHeights(e1));

    // A rebuild keeps them filled while ticked; unticking hides them.
    ASSERT_TRUE(s->DspWeekMonth->stepForward(true));
    EXPECT_TRUE(perDay->Cells(22, 0).isEmpty());
    ASSERT_TRUE(s->DspWeekMonth->stepForward(false));
    EXPECT_EQ(perDay->Cells(22, 0), QStringLiteral("2"));
    s->CheckBox1->click();
    EXPECT_FALSE(s->Panel87->isVisibleTo(s));
    EXPECT_EQ(s->StrGridEx1->ScrollBars(), ssBoth);
}

TEST_F(StMonthViewTest, PatternTablesScrollWithTheMonthTableAndCopyItsWidths)
{
    buildShop([](DbDatabase &db) {
        // Fifty more employees make the table higher than the window, so there is something to
        // scroll.
        for (int i = 10; i < 60; ++i)
            run(db,
                QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, RetiCls) VALUES (?, ?, '本店', '在職')"),
                {QStringLiteral("X%1").arg(i), QStringLiteral("社員%1").arg(i)});
    });
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    fmAMain->resize(900, 600);
    s->CheckBox1->click();
    QApplication::processEvents();
    // Rows are tied to the table per employee and columns to the table per day. Both directions
    // are tested, first from the pattern tables and then from the month table.
    s->StrGridEx3->setTopRow(20);
    EXPECT_EQ(s->StrGridEx1->TopRow(), 20);
    s->StrGridEx2->setLeftCol(10);
    EXPECT_EQ(s->StrGridEx1->LeftCol(), 10);
    s->StrGridEx1->setTopRow(12);
    s->StrGridEx1->setLeftCol(8);
    EXPECT_EQ(s->StrGridEx3->TopRow(), 12);
    EXPECT_EQ(s->StrGridEx2->LeftCol(), 8);

    // A width set by code is not passed on at once; the per-day table takes it over with the mouse
    // click below.
    s->StrGridEx1->setColWidths(9, 77);
    EXPECT_NE(s->StrGridEx2->ColWidths(9), 77);
    // Row 12 and column 9 are in sight after the scrolling above, so the centre of this cell is a
    // point that can be clicked.
    const QRect cell = s->StrGridEx1->CellRect(9, 12);
    QTest::mouseClick(s->StrGridEx1->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(s->StrGridEx2->ColWidths(9), 77);
}

} // namespace
