/*
 * Tests how the three tabs of the plan-versus-actual screen behave around a load: input while
 * BusyFlag is set, an SQL error, and an abort request raised in mid-query. The tests work the
 * screen's own controls, then look at grids, charts and global flags. Where a load fails or is
 * stopped, reloadTab starts it tab by tab, and expectNoData and expectRestored check what it
 * leaves behind. A successful load then follows, to show that nothing stayed stuck.
 */
#include "SmYojituFixture.h"

#include "core/Globals.h"
#include "core/SmallRoutines.h"
#include "platform/DialogService.h"
#include "support/RawSql.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLineSeries>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

class SmYojituBusyTest : public SmYojituFixture
{
protected:
    // The program's state after a load, whatever its end.
    void expectRestored()
    {
        // A load has to undo all three of these on each way out. A BusyFlag left set would make
        // the screen refuse input from then on, as the first test shows.
        EXPECT_FALSE(BusyFlag);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(fmAMain->GaugePanel->isVisible());
    }

    // Tab 0 has DBChart1 and DBChart2; any other value picks the other pair, so pass only 0 or 1.
    // A chart without series counts as empty.
    static bool chartsEmpty(TfmSmYojitu *s, int tab)
    {
        for (QChartView *view :
            tab == 0 ? QList<QChartView *> {s->DBChart1, s->DBChart2} : QList<QChartView *> {s->DBChart3, s->DBChart4})
            for (QAbstractSeries *series : view->chart()->series()) {
                // A series may keep its bar sets as long as they hold no values, so the values are
                // counted and not the sets.
                if (auto *bars = qobject_cast<QBarSeries *>(series)) {
                    for (QBarSet *set : bars->barSets())
                        if (set->count() > 0)
                            return false;
                } else if (auto *line = qobject_cast<QLineSeries *>(series)) {
                    if (line->count() > 0)
                        return false;
                }
            }
        return true;
    }

    // Reloads a tab from its own controls.
    static void reloadTab(TfmSmYojitu *s, int tab)
    {
        // The text chosen is the one already shown: the selection stays the same and only the load
        // runs again.
        if (tab == 0)
            chooseItem(s->ComboBox1, s->ComboBox1->currentText());
        else if (tab == 1)
            chooseItem(s->ComboBox3, s->ComboBox3->currentText());
        else
            chooseItem(s->ComboBox4, s->ComboBox4->currentText());
    }

    // The no-data state of each tab.
    static void expectNoData(TfmSmYojitu *s, int tab)
    {
        // Both daily grids keep one blank row under their two header rows, hence 3 rows and not 2.
        if (tab < 2) {
            TStrGridEx *g = tab == 0 ? s->StrGridEx1 : s->StrGridEx2;
            EXPECT_EQ(g->RowCount(), 3);
            EXPECT_EQ(g->Rows(2), QStringList(12, QString()));
            EXPECT_TRUE(chartsEmpty(s, tab));
            return;
        }
        // Five header rows plus one blank row. A null matrixCell means no figures at all, which
        // differs from an object full of zeros, as an employee without rows gets.
        EXPECT_EQ(s->StrGridEx3->RowCount(), 6);
        EXPECT_EQ(s->StrGridEx3->FixedRows(), 5);
        for (int r = 3; r < 6; ++r)
            for (int c = 0; c < 36; ++c)
                EXPECT_FALSE(s->matrixCell(c, r));
    }
};

TEST_F(SmYojituBusyTest, WhileBusyNoControlLoadsAndTabsStay)
{
    TfmSmYojitu *s = openScreen(0);
    ASSERT_TRUE(s);
    // Row 2 holds 青木's figures for 05-02. 新人 has none, so a load that slipped through would blank
    // this row.
    const QStringList shown = s->StrGridEx1->Rows(2);
    BusyFlag = true;
    chooseItem(s->ComboBox1, QStringLiteral("新人"));
    EXPECT_EQ(s->StrGridEx1->Rows(2), shown);
    s->SpeedButton9->click(); // no search: no dialog is answered
    EXPECT_TRUE(m_responder->shownDialogs().isEmpty());
    // The refused click must leave both the box and Panel108 as they were, so that the two stay in
    // step.
    s->CheckBox1->click();
    EXPECT_FALSE(s->CheckBox1->isChecked());
    EXPECT_TRUE(s->Panel108->isHidden());
    const QDate month = s->DateTimePicker1->date();
    s->DateTimePicker1->forwardButton()->click();
    s->DateTimePicker1->goToday();
    EXPECT_EQ(s->DateTimePicker1->date(), month);
    // The tab has to go back to 0, and its view must not be marked fresh, or the real change
    // further down would skip its load.
    s->PageControl1->setCurrentIndex(2);
    EXPECT_EQ(s->activePage(), 0);
    EXPECT_FALSE(ViewFresh[ViewIndex::PlanActualFirstTab + 2]);
    // This switch runs no query, yet it is refused too, and the box must return to the text that
    // matches the matrix.
    chooseItem(s->ComboBox5, QStringLiteral("賃金"));
    EXPECT_FALSE(s->matrixShowsWages());
    EXPECT_EQ(s->ComboBox5->currentText(), QStringLiteral("時間"));
    BusyFlag = false;

    // Not busy: the tab changes and loads once; a fresh tab is not loaded
    // again until the views are invalidated.
    s->PageControl1->setCurrentIndex(2);
    EXPECT_EQ(s->activePage(), 2);
    EXPECT_TRUE(ViewFresh[ViewIndex::PlanActualFirstTab + 2]);
    EXPECT_EQ(s->StrGridEx3->RowCount(), 9);
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/05/01～2024/05/31"));
    // Emptying the table makes skipped loads visible: tab 0 is still fresh and keeps its old rows,
    // while tab 1, loaded after InvalidateViews, finds nothing.
    programSql(QStringLiteral("DELETE FROM scheSpec"));
    s->PageControl1->setCurrentIndex(0);
    EXPECT_EQ(s->StrGridEx1->Rows(2), shown);
    InvalidateViews();
    s->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(s->StrGridEx2->RowCount(), 3);
    // The main window's action for the matrix, with the screen current.
    InvalidateViews();
    action("eYojiMonth")->trigger();
    EXPECT_EQ(s->activePage(), 2);
    EXPECT_EQ(fmAMain->CurrentForm(), s);
    // Row 3 counts people per day. The staff are still listed, so the cells exist, and their zeros
    // prove that the action loaded the tab again: 05-02 would otherwise still count 2.
    for (int c = 3; c < 34; ++c)
        EXPECT_EQ(s->matrixCell(c, 3)->TotalTime, 0);
    expectRestored();
}

TEST_F(SmYojituBusyTest, AnEngineErrorIsShownAndLeavesTheNoDataState)
{
    TfmSmYojitu *s = openScreen(0);
    ASSERT_TRUE(s);
    // Gives each tab old rows that the failed load must clear; a tab never filled would pass
    // expectNoData without proving anything.
    for (int tab : {1, 2})
        s->PageControl1->setCurrentIndex(tab); // each tab loaded once
    s->PageControl1->setCurrentIndex(0);
    // Another program takes the calendar away while the screen is open.
    RunRawSql(m_shop + QStringLiteral("/zavurad.db"), QStringLiteral("ALTER TABLE Calendar RENAME TO CalendarGone"));
    for (int tab = 0; tab < 3; ++tab) {
        SCOPED_TRACE(tab);
        {
            // With signals blocked, changing the tab cannot start a load, so the one dialog
            // counted below belongs to reloadTab.
            const QSignalBlocker quiet(s->PageControl1);
            s->setActivePage(tab);
        }
        m_responder->clear();
        // The answer is queued first because the dialog opens and closes inside reloadTab.
        m_responder->answer(Dialogs::mrOk);
        reloadTab(s, tab);
        ASSERT_EQ(m_responder->shown().size(), 1);
        EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("Calendar")))
            << m_responder->lastText().toStdString();
        EXPECT_EQ(m_responder->shown().first().type, Dialogs::MsgType::Warning);
        expectNoData(s, tab);
        expectRestored();
    }
    RunRawSql(m_shop + QStringLiteral("/zavurad.db"), QStringLiteral("ALTER TABLE CalendarGone RENAME TO Calendar"));
    // With the table back, a plain reload must work again: 5 header rows and 4 employees make 9.
    reloadTab(s, 2);
    EXPECT_EQ(s->StrGridEx3->RowCount(), 9);
}

TEST_F(SmYojituBusyTest, ClosingTheMainWindowStopsTheQuery)
{
    // Enough rows that every query reports its progress.
    buildShop([](DbDatabase &db) {
        // One transaction covers the 40 × 31 = 1240 figure rows, instead of a commit for each
        // insert.
        db.startTransaction();
        for (int e = 0; e < 40; ++e) {
            const QString code = QStringLiteral("X%1").arg(e, 3, 10, QLatin1Char('0'));
            run(db,
                QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, RetiCls) VALUES (?, ?, '支店', '在職')"),
                {code, code});
            for (int d = 1; d <= 31; ++d)
                addFigures(db, QDate(2024, 5, d), code.toLatin1().constData(), 1, 1000, 1, 1000);
        }
        // The fixture already gives E001 rows on the 2nd, 3rd and 5th, so starting at the 6th
        // repeats no date. Tab 0 then has 2 + 3 + 26 = 31 rows after a full load.
        for (int d = 6; d <= 31; ++d)
            addFigures(db, QDate(2024, 5, d), "E001", 1, 1000, 1, 1000);
        db.commit();
    });
    TfmSmYojitu *s = openScreen(0);
    ASSERT_TRUE(s);
    // The request arrives while a load's query runs, as a close of the
    // main window sets it.
    QTimer closing;
    // An interval of 0 fires whenever events are processed, so the request gets in as soon as the
    // running load lets events through.
    closing.setInterval(0);
    QObject::connect(&closing, &QTimer::timeout, [] {
        if (BusyFlag)
            AbortRequested = true;
    });
    for (int tab = 0; tab < 3; ++tab) {
        SCOPED_TRACE(tab);
        s->PageControl1->setCurrentIndex(tab);
        // Emptied so that the text found below comes from this round and not from the tab before.
        fmAMain->setPanelText(5, QString());
        // The timer runs only around this one load; the tab change before it and the reload after
        // it must not be stopped.
        closing.start();
        reloadTab(s, tab);
        closing.stop();
        EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("中断"));
        // A requested stop is not an error and shows no dialog.
        EXPECT_TRUE(m_responder->shown().isEmpty());
        expectNoData(s, tab);
        expectRestored();
        // The next load runs to its end.
        reloadTab(s, tab);
        // Six is the largest row count of the no-data states (3, 3 and 6), so more than that means
        // real rows, and that the abort request did not carry over.
        EXPECT_GT((tab == 0 ? s->StrGridEx1 : tab == 1 ? s->StrGridEx2 : s->StrGridEx3)->RowCount(), 6);
    }
}

} // namespace
