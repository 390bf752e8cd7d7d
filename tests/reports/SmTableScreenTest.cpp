/*
 * Drives the hour-summary screen inside the running program and compares what its grids, captions,
 * status panels and message boxes show. A test first builds the shop, some changing settings
 * through a callback, then opens a tab, picks an employee, section, order, side or period, and
 * reads the grid. Row 1 of a grid holds the totals and the data starts at row 2, so a result of n
 * lines gives n + 2 grid rows. The busy flag, the freshness flags and the period texts are globals
 * shared with the screen, which is why the tests set and read them directly.
 */
#include "SmTableFixture.h"

#include "reports/SmTableGrids.h"

#include "controls/LabelBtn.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "shell/uSearch.h"
#include "support/RawSql.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Both periods belong to a today in May 2024: the month itself, and the business year from April
// that contains it.
const QString May = QStringLiteral("2024/05/01～2024/05/31");
const QString BusinessYear = QStringLiteral("2024/04/01～2025/03/31");

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    // The literals hold Japanese text, so they are read as UTF-8; Latin-1 would turn each byte
    // into a character of its own.
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

// The hour-summary screen in the running program, opened through the main
// window's actions.
class SmTableScreenTest : public SmTableFixture
{
protected:
    // The shop is not built here, because several tests hand buildShop() their own settings
    // change, which has to be in the database before the screen reads it.
    void SetUp() override { SmTableFixture::SetUp(); }

    static void clickToday(TPeriodPicker *picker) { QTest::mouseClick(picker->todayButton(), Qt::LeftButton); }

    // Cut to the first cols cells, so that a comparison can stop before the values kept beside the
    // row, such as codes and colours.
    static QStringList row(const TStrGridEx *g, int r, int cols) { return g->Rows(r).mid(0, cols); }

    // Adds a planned day while the program runs.
    void addLateDay()
    {
        // Raises E001's May count from 4 to 5 wherever the data is queried again. A test can thus
        // tell a new query from a mere refill out of rows already loaded.
        run(*dm1->dbDatabase1,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime, KTotalTime, Vacation) "
                           "VALUES ('2024-05-10', 'E001', '早番', 3, 3, 0)"));
    }
};

TEST_F(SmTableScreenTest, EachActionOpensItsTabWithItsPeriod)
{
    buildShop();
    for (int tab = 0; tab < TfmSmtable::TabCount; ++tab) {
        SCOPED_TRACE(tab);
        TfmSmtable *s = openTab(tab);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(fmAMain->CurrentForm(), s);
        EXPECT_EQ(s->activePage(), tab);
        EXPECT_TRUE(s->isEnabled());
        EXPECT_TRUE(fmAMain->windowTitle().startsWith(QStringLiteral("ベロトリム 【時間集計表】 - ")))
            << fmAMain->windowTitle().toStdString();
        // Tabs 2 and 3 cover a business year, the others a month.
        EXPECT_EQ(fmAMain->panelText(1), tab == 2 || tab == 3 ? BusinessYear : May);
        EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("参照"));
        EXPECT_EQ(fmAMain->statusIconShown(), 2);
        EXPECT_TRUE(fmAMain->ePrint->isEnabled());
        // A finished load leaves the tab's own freshness flag set, the busy flag down and the
        // gauge hidden.
        EXPECT_TRUE(ViewFresh[ViewIndex::SummaryFirstTab + tab]);
        EXPECT_FALSE(BusyFlag);
        EXPECT_FALSE(fmAMain->GaugePanel->isVisible());
    }
    EXPECT_TRUE(m_responder->shownTexts().isEmpty());
}

TEST_F(SmTableScreenTest, DailyTabShowsTheDaysOfBothSides)
{
    buildShop();
    TfmSmtable *s = openTab(0);
    chooseItem(s->ComboBox4, QStringLiteral("青木"));
    TStrGridEx *g = s->NitijiGrid;
    // Five days plus the two fixed rows.
    ASSERT_EQ(g->RowCount(), 7);
    // The last amount is 32500 + 0.3 = 32500.3. The 1500 before it, 300 for each of the five days,
    // is not part of it. The leave day counts in the column showing 5 but not in the one showing
    // 4.
    EXPECT_EQ(row(g, 1, 22),
        texts({"", "", "", "", "", "4", "", "", "", "5", "1", "1", "32.5", "", "", "", "32.5", "32500", "1500", "0.3",
            "32500.3", ""}));
    EXPECT_EQ(row(g, 2, 22),
        texts({"2024/05/01", "", "早番", "9:00", "18:00", "1", "", "9:00", "18:00", "1", "", "", "8", "", "", "", "8",
            "8000", "300", "0.1", "8000.1", ""}));
    EXPECT_EQ(
        row(g, 3, 12), texts({"2024/05/02", "", "早番", "9:00", "18:00", "1", "", "9:30", "18:00", "1", "遅", ""}));
    // A shop holiday and a day past midnight.
    EXPECT_EQ(row(g, 4, 9), texts({"2024/05/03", "休", "遅番", "17:00", "26:30", "1", "", "17:00", "26:30"}));
    EXPECT_EQ(row(g, 5, 22),
        texts({"2024/05/04", "", "", "", "", "", "有休", "", "", "1", "", "", "", "", "", "", "", "0", "300", "0", "0",
            "有休メモ, \"特\""}));
    EXPECT_EQ(
        row(g, 6, 12), texts({"2024/05/06", "", "早番", "9:00", "18:00", "1", "", "9:00", "17:00", "1", "", "早"}));

    // The other side is filled from the rows loaded: a day added since does
    // not appear.
    addLateDay();
    chooseActual(s, 0, true);
    ASSERT_EQ(g->RowCount(), 7);
    EXPECT_EQ(row(g, 3, 22).mid(12), texts({"7.5", "", "", "", "7.5", "7500", "300", "0", "7500", ""}));
    // 31 hours are the planned 32.5 less 1.5: on 05/02 he came half an hour late, and on 05/06 he
    // left an hour early.
    EXPECT_EQ(row(g, 1, 22).mid(12), texts({"31", "", "", "", "31", "31000", "1500", "0", "31000", ""}));

    // Actual times without a plan.
    chooseItem(s->ComboBox4, QStringLiteral("山田"));
    // Three days plus the two fixed rows.
    ASSERT_EQ(g->RowCount(), 5);
    EXPECT_EQ(row(g, 4, 9), texts({"2024/05/07", "", "", "", "", "", "", "13:00", "17:00"}));
    EXPECT_EQ(row(g, 3, 7).at(6), QStringLiteral("欠勤"));
}

TEST_F(SmTableScreenTest, NextDayHoursShowAsClockHoursWhenLaterIsSet)
{
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET Later = TRUE")); });
    TfmSmtable *s = openTab(0);
    chooseItem(s->ComboBox4, QStringLiteral("青木"));
    // 26:30 on the clock of the day it started is 26:30 - 24:00 = 2:30 on the next day. Only the
    // display changes with the setting; the test above shows the same day as 26:30.
    EXPECT_EQ(row(s->NitijiGrid, 4, 9), texts({"2024/05/03", "休", "遅番", "17:00", "2:30", "1", "", "17:00", "2:30"}));
}

TEST_F(SmTableScreenTest, MonthAndYearTabsListEmployeesWithTotalsFirst)
{
    buildShop();
    TfmSmtable *s = openTab(1);
    TStrGridEx *g = s->TukiGrid;
    // Five employees plus the two fixed rows.
    ASSERT_EQ(g->RowCount(), 7);
    EXPECT_EQ(row(g, 1, 18),
        texts({"", "8", "", "", "1", "1", "1", "", "", "58.5", "", "", "", "58.5", "59500", "3300", "0.3", "59500.3"}));
    EXPECT_EQ(row(g, 2, 18),
        texts(
            {"青木", "4", "", "", "1", "", "", "", "", "32.5", "", "", "", "32.5", "32500", "1500", "0.3", "32500.3"}));
    // The month report reads the code kept beside the row.
    EXPECT_EQ(g->Cells(MonthCodeCol, 2), QStringLiteral("E001"));
    // The planned side has no actual counts, so those columns show a dash as caption. Their real
    // captions appear when the side changes, as checked below.
    EXPECT_EQ(g->GridColumns()->GetItem(2)->Caption(), QStringLiteral("-"));
    addLateDay();
    chooseActual(s, 1, true);
    EXPECT_EQ(g->RowCount(), 7);
    // Still 4 days although one was just added: like the daily tab, this tab fills the other side
    // from the rows it has loaded.
    EXPECT_EQ(row(g, 2, 18),
        texts({"青木", "4", "4", "1", "1", "", "", "1", "1", "31", "", "", "", "31", "31000", "1500", "", "31000"}));
    EXPECT_EQ(g->GridColumns()->GetItem(2)->Caption(), QStringLiteral("出勤"));
    EXPECT_EQ(g->GridColumns()->GetItem(8)->Caption(), QStringLiteral("早退"));

    // Order and section reload; a quote in the section name is a name.
    chooseItem(s->ComboBox1, QStringLiteral("フリガナ"));
    // mid(2) skips the heading and the totals row.
    EXPECT_EQ(g->Cols(0).mid(2), texts({"青木", "井上", "大野", "未登録", "山田"}));
    chooseItem(s->SectionMonth, QStringLiteral("A'店"));
    // One employee plus the two fixed rows. A grid without data has three rows as well, so the row
    // content has to be checked too.
    ASSERT_EQ(g->RowCount(), 3);
    EXPECT_EQ(row(g, 2, 2), texts({"大野", "1"}));

    s = openTab(3);
    g = s->YearGrid;
    ASSERT_EQ(g->RowCount(), 7);
    EXPECT_EQ(row(g, 2, 2), texts({"青木", "7"})); // the day added above counts
    EXPECT_EQ(fmAMain->panelText(1), BusinessYear);
}

TEST_F(SmTableScreenTest, MonthlyTabShowsThirteenLinesAndReloadsPerSide)
{
    buildShop();
    TfmSmtable *s = openTab(2);
    chooseItem(s->ComboBox5, QStringLiteral("青木"));
    TStrGridEx *g = s->GetujiGrid;
    // Twelve months plus the two fixed rows. BuildEmployeeMonthlyRows puts the year line last,
    // whereas the grid shows it as the totals in row 1, so April is row 2 and May is row 3.
    ASSERT_EQ(g->RowCount(), 14);
    EXPECT_EQ(g->Cols(0).mid(2), texts({"4", "5", "6", "7", "8", "9", "10", "11", "12", "1", "2", "3"}));
    EXPECT_EQ(row(g, 1, 3), texts({"", "6", ""}));
    EXPECT_EQ(row(g, 3, 18),
        texts({"5", "4", "", "", "1", "", "", "", "", "32.5", "", "", "", "32.5", "32500", "1500", "0.3", "32500.3"}));
    EXPECT_EQ(g->GridColumns()->GetItem(0)->Caption(), QStringLiteral("月度"));
    // The side is computed by the query: a day added since counts.
    addLateDay();
    chooseActual(s, 2, true);
    EXPECT_EQ(row(g, 3, 9), texts({"5", "5", "5", "1", "1", "", "", "1", "1"}));

    // An empty year still has its thirteen lines.
    s->DateTimePicker7->stepForward(true);
    // Unlike the other tabs, this one keeps its month lines when the year holds nothing: the
    // labels stay and the counts are blank.
    ASSERT_EQ(g->RowCount(), 14);
    EXPECT_EQ(g->Cells(0, 2), QStringLiteral("4"));
    EXPECT_EQ(g->Cells(1, 3), QString());
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2025/04/01～2026/03/31"));
}

TEST_F(SmTableScreenTest, MonthlyLabelsNameTheClosingMonth)
{
    // Closing on the 25th, periods named by the month they end in.
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET SimeMode = 1, SimeDate = 4")); });
    TfmSmtable *s = openTab(2);
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/03/26～2025/03/25"));
    chooseItem(s->ComboBox5, QStringLiteral("青木"));
    // The first period, 3/26 to 4/25, ends in April and is therefore labelled 4, although it
    // begins in March.
    EXPECT_EQ(s->GetujiGrid->Cols(0).mid(2), texts({"4", "5", "6", "7", "8", "9", "10", "11", "12", "1", "2", "3"}));
    // 4/30 and the May days up to the 25th lie in the period ending in May.
    EXPECT_EQ(s->GetujiGrid->Cells(1, 3), QStringLiteral("5"));
    s = openTab(1);
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/04/26～2024/05/25"));
}

TEST_F(SmTableScreenTest, PatternSectionAndAffiliationTabs)
{
    buildShop();
    TfmSmtable *s = openTab(4);
    TStrGridEx *g = s->PatternGrid;
    ASSERT_EQ(g->RowCount(), 5);
    EXPECT_EQ(row(g, 1, 13), texts({"", "8", "7", "58.5", "", "", "", "58.5", "59500", "2400", "0.3", "59500.3", ""}));
    EXPECT_EQ(row(g, 2, 13), texts({"臨時", "1", "1", "5", "", "", "", "5", "5000", "300", "", "5000", ""}));
    EXPECT_EQ(
        row(g, 4, 13), texts({"早番", "5", "4", "40", "", "", "", "40", "40000", "1500", "0.3", "40000.3", "朝"}));
    // The colours kept beside the rows; none for a shift without a pattern.
    EXPECT_EQ(g->Cells(PatternColor1Col, 2) + g->Cells(PatternColor1Col + 1, 2), QString());
    EXPECT_EQ(g->Cells(PatternColor1Col, 4), QStringLiteral("255"));
    EXPECT_EQ(g->Cells(PatternColor1Col + 1, 4), QStringLiteral("65535"));
    // The other side keeps the loaded order.
    chooseActual(s, 4, true);
    EXPECT_EQ(g->Cols(0).mid(2), texts({"臨時", "遅番", "早番"}));
    EXPECT_EQ(row(g, 4, 8), texts({"早番", "5", "4", "30.5", "", "", "", "30.5"}));

    s = openTab(5);
    g = s->StrGridEx1;
    ASSERT_EQ(g->RowCount(), 5);
    // OpenSectionSummary returns no total row, yet the grid shows one: 1 + 5 + 1 = 7 days. The
    // pattern tab has 8 days and 58.5 hours, because it includes E005's day of 8 hours, which
    // belongs to no section with a master row: 58.5 - 8 = 50.5.
    EXPECT_EQ(row(g, 1, 12), texts({"", "7", "7", "50.5", "", "", "", "50.5", "52500", "3000", "0.3", "52500.3"}));
    EXPECT_EQ(row(g, 2, 12), texts({"支店", "1", "", "8", "", "", "", "8", "9000", "300", "", "9000"}));
    EXPECT_EQ(g->Cells(GroupColor1Col, 2), QStringLiteral("16711680"));
    EXPECT_EQ(g->Cells(GroupColor1Col + 1, 2), QStringLiteral("16777215"));
    EXPECT_EQ(g->Cols(0).mid(2), texts({"支店", "本店", "A'店"}));
    // The totals row follows the side.
    chooseActual(s, 5, true);
    EXPECT_EQ(row(g, 1, 12), texts({"", "7", "7", "45", "", "", "", "45", "46000", "3000", "", "46000"}));

    s = openTab(6);
    g = s->StrGridEx2;
    ASSERT_EQ(g->RowCount(), 4);
    EXPECT_EQ(row(g, 2, 12), texts({"キッチン", "2", "3", "10", "", "", "", "10", "11000", "1200", "", "11000"}));
    EXPECT_EQ(
        row(g, 3, 12), texts({"ホール", "5", "4", "40.5", "", "", "", "40.5", "41500", "1800", "0.3", "41500.3"}));
    chooseItem(s->SectionBelong, QStringLiteral("本店"));
    // Only the employees of 本店 are left: 1 day in キッチン and 4 in ホール, and the totals row follows
    // with 5.
    EXPECT_EQ(g->Cols(1).mid(1), texts({"5", "1", "4"}));
}

TEST_F(SmTableScreenTest, AllowanceCaptionsFollowTheSettings)
{
    struct Case
    {
        bool fixwage;
        QStringList month, others;
    };
    // Names are cut by width, a full-width character counting as two. The month tab has room for
    // 6, so three kana or six letters; the others have room for 8, so four kana or eight letters.
    // With Fixwage set, the names from the settings are ignored and the fixed captions appear
    // uncut, even on the month tab.
    const Case cases[] = {
        {false, texts({"あいう", "ABCDEF", "時間３", "時間４"}), texts({"あいうえ", "ABCDEFGH", "時間３", "時間４"})},
        {true, texts({"普通勤務", "普通残業", "深夜勤務", "深夜残業"}),
            texts({"普通勤務", "普通残業", "深夜勤務", "深夜残業"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixwage);
        buildShop([&](DbDatabase &db) {
            run(db, QStringLiteral("UPDATE BasicInf SET Allo1 = 'あいうえお', Allo2 = 'ABCDEFGHIJ', Fixwage = ?"),
                {c.fixwage});
        });
        TfmSmtable *s = openTab(0);
        // first is the position of the first of the four allowance columns, which differs between
        // the grids.
        const auto captions = [](TStrGridEx *g, int first) {
            QStringList out;
            for (int i = 0; i < 4; ++i)
                out << g->GridColumns()->GetItem(first + i)->Caption();
            return out;
        };
        EXPECT_EQ(captions(s->TukiGrid, 9), c.month);
        EXPECT_EQ(captions(s->NitijiGrid, 12), c.others);
        EXPECT_EQ(captions(s->GetujiGrid, 9), c.others);
        EXPECT_EQ(captions(s->YearGrid, 9), c.others);
        EXPECT_EQ(captions(s->PatternGrid, 3), c.others);
        EXPECT_EQ(captions(s->StrGridEx2, 3), c.others);
        // The next round builds another shop with other settings, so the forms that have read the
        // present ones must go first.
        destroyStartupForms();
    }
}

TEST_F(SmTableScreenTest, EmptyPeriodsShowTheNoDataState)
{
    buildShop();
    // Tab 2 is left out, as it keeps its month lines in an empty year.
    for (int tab : {0, 1, 3, 4, 5, 6}) {
        SCOPED_TRACE(tab);
        TfmSmtable *s = openTab(tab);
        if (tab == 0)
            chooseItem(s->ComboBox4, QStringLiteral("青木"));
        TStrGridEx *g = s->grid(tab);
        // More than three rows before stepping, so that the three afterwards prove the grid was
        // cleared.
        ASSERT_GT(g->RowCount(), 3);
        // Two months on: July has no rows.
        s->picker(tab)->stepForward(true);
        s->picker(tab)->stepForward(true);
        EXPECT_EQ(g->RowCount(), 3);
        EXPECT_EQ(g->FixedRows(), 2);
        for (int r = 1; r < 3; ++r)
            for (int c = 0; c < g->ColCount() + 2; ++c)
                EXPECT_EQ(g->Cells(c, r), QString()) << c << "," << r;
        // Clearing the data must not take the column captions with it.
        EXPECT_FALSE(g->GridColumns()->GetItem(1)->Caption().isEmpty());
        EXPECT_EQ(fmAMain->panelText(1),
            tab == 3 ? QStringLiteral("2026/04/01～2027/03/31") : QStringLiteral("2024/07/01～2024/07/31"));
    }
}

TEST_F(SmTableScreenTest, PickersStepAndGoToTodayUnlessBusy)
{
    // A business year from December.
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET SimeMonth = 12")); });
    TfmSmtable *s = openTab(3);
    // With December as first month, a day in May 2024 belongs to the year that began in December
    // 2023.
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2023/12/01～2024/11/30"));
    s->DateTimePicker9->stepForward(false);
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2022/12/01～2023/11/30"));
    clickToday(s->DateTimePicker9);
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2023/12/01～2024/11/30"));
    s = openTab(5);
    s->BumonTimePicker->forwardButton()->click();
    // The global keeps the direction of the last button pressed, forward here and back below.
    EXPECT_TRUE(UpDownForward);
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/06/01～2024/06/30"));
    s->BumonTimePicker->backButton()->click();
    s->BumonTimePicker->backButton()->click();
    EXPECT_FALSE(UpDownForward);
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/04/01～2024/04/30"));
    // The period is also stored per tab in PeriodTexts, at the first summary index plus the tab
    // number.
    EXPECT_EQ(PeriodTexts[PeriodIndex::SummaryFirstTab + 5], QStringLiteral("2024/04/01～2024/04/30"));

    // While busy nothing moves, and the tab stays.
    BusyFlag = true;
    clickToday(s->BumonTimePicker);
    s->BumonTimePicker->forwardButton()->click();
    s->PageControl1->setCurrentIndex(1);
    // The flag is lowered before the checks, and the same click on today then works. This shows
    // that the flag alone had held it back.
    BusyFlag = false;
    EXPECT_EQ(s->activePage(), 5);
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/04/01～2024/04/30"));
    clickToday(s->BumonTimePicker);
    EXPECT_EQ(fmAMain->panelText(1), May);

    // The tab shows its own period when chosen.
    s->PageControl1->setCurrentIndex(3);
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2023/12/01～2024/11/30"));
}

TEST_F(SmTableScreenTest, ClearedSetUpFlagPutsPickersBackToToday)
{
    buildShop();
    TfmSmtable *s = openTab(1);
    s->DateTimePicker6->stepForward(true);
    // This picker belongs to tab 3, which is never opened here. It is moved to show that the reset
    // below reaches the pickers of other tabs too.
    s->DateTimePicker9->setDate(QDate(2020, 4, 1));
    action("eCalendar")->trigger();
    // Kept while fresh.
    s = openTab(1);
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/06/01～2024/06/30"));
    action("eCalendar")->trigger();
    // Clears the flags of all views, so the next opening sets the screen up anew instead of
    // keeping its periods.
    ViewFresh.fill(false);
    s = openTab(1);
    EXPECT_EQ(fmAMain->panelText(1), May);
    EXPECT_EQ(s->DateTimePicker9->periodText(), BusinessYear);
}

TEST_F(SmTableScreenTest, SearchChoosesTheEmployeeByCode)
{
    // Adds a second 青木 with another code, so choosing by name could land on E001. His one day
    // makes the two easy to tell apart.
    buildShop([](DbDatabase &db) {
        run(db,
            QStringLiteral("INSERT INTO Employee1 (Code, Name, Furigana, SecName, RetiCls) "
                           "VALUES ('E006', '青木', 'アオキ', '本店', '在職')"));
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime, Vacation) "
                           "VALUES ('2024-05-15', 'E006', '早番', 2, 0)"));
    });
    TfmSmtable *s = openTab(0);
    // Set before the click, because the search dialog runs modally inside it. The handler plays
    // the user and its return value becomes the dialog's result; 0 is the same as Rejected.
    m_modal = [](QDialog *d) {
        auto *search = qobject_cast<TfmSearch *>(d);
        EXPECT_NE(search, nullptr);
        if (!search)
            return 0;
        search->LabeledEdit1->setText(QStringLiteral("E006"));
        search->Button1Click();
        return int(QDialog::Accepted);
    };
    s->SearchBtn3->click();
    const TMyObj *chosen = comboObject(s->ComboBox4, s->ComboBox4->currentIndex());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Code, QStringLiteral("E006"));
    // One day plus the two fixed rows. A grid without data also has three rows, so the date below
    // is what proves that E006's day was loaded.
    EXPECT_EQ(s->NitijiGrid->RowCount(), 3);
    EXPECT_EQ(s->NitijiGrid->Cells(0, 2), QStringLiteral("2024/05/15"));
}

TEST_F(SmTableScreenTest, EngineErrorsShowTheNoDataState)
{
    buildShop();
    TfmSmtable *s = openTab(1);
    // The daily and monthly tabs show rows only for a chosen employee, so both boxes are set
    // before the row counts are checked.
    chooseItem(s->ComboBox4, QStringLiteral("青木"));
    chooseItem(s->ComboBox5, QStringLiteral("青木"));
    for (int tab = 0; tab < TfmSmtable::TabCount; ++tab) {
        s->setActivePage(tab);
        ASSERT_GT(s->grid(tab)->RowCount(), 3) << tab;
    }
    // Done on the database file, behind the running program's back, so that its next query on the
    // table fails.
    RunRawSql(m_shop + QStringLiteral("/zavurad.db"), QStringLiteral("ALTER TABLE scheSpec RENAME TO scheSpecGone"));
    for (int tab = 0; tab < TfmSmtable::TabCount; ++tab) {
        SCOPED_TRACE(tab);
        m_responder->clear();
        // The answer is queued before the step, since the error message appears while the step is
        // still running.
        m_responder->answer(Dialogs::mrOk);
        s->setActivePage(tab);
        s->picker(tab)->stepForward(true);
        // Exactly one message for the tab: changing the page and moving the period must not report
        // the same failure twice.
        ASSERT_EQ(m_responder->shownTexts().size(), 1);
        EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("scheSpec")))
            << m_responder->lastText().toStdString();
        // After an error even the monthly tab falls to three rows, whereas an empty year leaves it
        // at 14.
        EXPECT_EQ(s->grid(tab)->RowCount(), 3);
        EXPECT_EQ(s->grid(tab)->Cells(0, 2), QString());
        // With the flag down, the failed tab does not pass for loaded.
        EXPECT_FALSE(ViewFresh[ViewIndex::SummaryFirstTab + tab]);
        EXPECT_FALSE(BusyFlag);
        EXPECT_TRUE(s->FormPanel->isEnabled());
    }
}

TEST_F(SmTableScreenTest, AbortStopsTheLoadQuietly)
{
    buildShop();
    TfmSmtable *s = openTab(5);
    ASSERT_EQ(s->StrGridEx1->RowCount(), 5);
    for (int tab : {5, 1}) {
        s->setActivePage(tab);
        // The close request arrives while the query runs.
        QTimer::singleShot(0, [] { AbortRequested = true; });
        s->picker(tab)->stepForward(false);
        // Back and forward again ends on May, which has rows. Three rows afterwards therefore come
        // from the stopped load and not from an empty period.
        s->picker(tab)->stepForward(true);
        EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("中断"));
        EXPECT_EQ(s->grid(tab)->RowCount(), 3);
        EXPECT_FALSE(BusyFlag);
        EXPECT_FALSE(ViewFresh[ViewIndex::SummaryFirstTab + tab]);
    }
    EXPECT_TRUE(m_responder->shownTexts().isEmpty());
}

} // namespace

// An employee counts up to and including his 退職日 in every summary: 青木
// retired on 5/3 keeps 5/1-5/3 and loses 5/4 and 5/6 in the month tab, the
// pattern, section and affiliation tabs, and the totals agree.
TEST_F(SmTableScreenTest, TheEmployeeBoxesListWhoeverWorksOnADayOfThePeriodShown)
{
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE Employee1 SET RetiCls = '退職', LeavingDay = '2024-05-03' WHERE Code = 'E001'"));
    });
    // His last month, day by day, up to the 退職日.
    TfmSmtable *s = openTab(0);
    chooseItem(s->ComboBox4, QStringLiteral("青木"));
    EXPECT_EQ(comboObject(s->ComboBox4, s->ComboBox4->currentIndex())->Code, QStringLiteral("E001"));
    EXPECT_EQ(s->NitijiGrid->Cells(0, 2), QStringLiteral("2024/05/01"));
    // In June he no longer works, so the box keeps just the four other employees.
    s->DateTimePicker5->forwardButton()->click();
    EXPECT_EQ(s->ComboBox4->findText(QStringLiteral("青木")), -1);
    EXPECT_EQ(s->ComboBox4->count(), 4);
    // The business year holding it lists him; the next one does not.
    s = openTab(2);
    EXPECT_NE(s->ComboBox5->findText(QStringLiteral("青木")), -1);
    s->DateTimePicker7->forwardButton()->click();
    EXPECT_EQ(s->ComboBox5->findText(QStringLiteral("青木")), -1);
}

TEST_F(SmTableScreenTest, ARetiredEmployeeCountsUpToHisRetirementDay)
{
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE Employee1 SET RetiCls = '退職', LeavingDay = '2024-05-03' WHERE Code = 'E001'"));
    });
    TfmSmtable *s = openTab(1);
    TStrGridEx *g = s->TukiGrid;
    ASSERT_EQ(g->RowCount(), 7);
    // 8 + 8 + 8.5 = 24.5 hours for 05/01 to 05/03, and 3 x 300 = 900. The leave on 05/04 falls
    // after his last day, so its count is blank too.
    EXPECT_EQ(row(g, 2, 18),
        texts({"青木", "3", "", "", "", "", "", "", "", "24.5", "", "", "", "24.5", "24500", "900", "0.3", "24500.3"}));
    // 58.5 h before, less the 8 h of 5/6.
    EXPECT_EQ(g->Cells(9, 1), QStringLiteral("50.5"));

    s = openTab(4);
    // One day less than with him working on, in both counts: 8 becomes 7, and 7 becomes 6.
    EXPECT_EQ(row(s->PatternGrid, 1, 4), texts({"", "7", "6", "50.5"}));
    s = openTab(5);
    // Here the total without the retirement is 50.5, as E005's 8 hours are not in it, and 50.5 - 8
    // = 42.5. The affiliation tab below comes to the same figure.
    EXPECT_EQ(row(s->StrGridEx1, 1, 4), texts({"", "6", "6", "42.5"}));
    s = openTab(6);
    EXPECT_EQ(row(s->StrGridEx2, 1, 4), texts({"", "6", "6", "42.5"}));
}
