/*
 * Checks what the wished-shift screen shows after loading: the days, times and totals of an
 * employee's closing period, and how these change with the period, the employee, the settings or
 * the slots. A test prepares the shop through buildShop, brings up the screen and reads its grids
 * and labels. Some tests drive the controls as a user would, others call RecalcRow, CalcTotals or
 * ChangeCellWidth directly. The three edit grids share their row numbers: a row is one day, with
 * date and pattern in EditGrid1, the 120 slots in EditGrid2 and the times in EditGrid3.
 */
#include "StHopeFixture.h"

#include "controls/DisPanel.h"
#include "core/CellWidth.h"
#include "core/ColorUtils.h"
#include "core/DatabaseChecks.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"
#include "shell/uBasicInf.h"
#include "shell/uSearch.h"
#include "support/RawSql.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QTreeWidget>

namespace {

class StHopeLoadTest : public StHopeFixture
{
protected:
    // Start, end, hours and the slot count of a day.
    static QStringList times(TfmStHope *s, int row)
    {
        QStringList out;
        for (int c = 0; c < 4; ++c)
            out << s->EditGrid3->Cells(c, row);
        return out;
    }
};

TEST_F(StHopeLoadTest, ShowsTheFirstEmployeesClosingMonthFromTheStoredWishes)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(fmAMain->CurrentForm(), s);
    EXPECT_TRUE(fmAMain->windowTitle().startsWith(QStringLiteral("ベロトリム 【希望シフト】 - ")))
        << fmAMain->windowTitle().toStdString();
    EXPECT_TRUE(s->isEnabled());
    ASSERT_EQ(s->EmpItem->count(), 3); // the retired one is not listed
    EXPECT_EQ(s->Label1->text(), QStringLiteral("青木 一郎"));
    EXPECT_EQ(s->shownCode(), QStringLiteral("E001"));
    EXPECT_EQ(s->DspHopeMonth->date(), s->DspHopeMonth->todayDate());
    for (TStrGridEx *g : {s->EditGrid1, s->EditGrid2, s->EditGrid3})
        EXPECT_EQ(g->RowCount(), 31);
    // The status panel and the shared PeriodTexts entry have to carry the same period text.
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/05/01～2024/05/31"));
    EXPECT_EQ(PeriodTexts[PeriodIndex::HopeShift], QStringLiteral("2024/05/01～2024/05/31"));
    EXPECT_EQ(fmAMain->panelText(0),
        QStringLiteral("E001：青木 一郎　［区分］正社員　［部門］本店　［所属］ホール　［作業］レジ　［性別］男"));
    EXPECT_TRUE(ViewFresh[ViewIndex::HopeShift]);

    EXPECT_EQ(s->EditGrid1->Cells(0, 0), QStringLiteral("2024/05/01"));
    EXPECT_EQ(s->EditGrid1->Cells(0, 30), QStringLiteral("2024/05/31"));
    EXPECT_EQ(s->EditGrid1->Cells(1, dayRow(QDate(2024, 5, 3))), QStringLiteral("休"));
    EXPECT_EQ(s->EditGrid1->Cells(1, dayRow(QDate(2024, 5, 4))), QString());

    // A stored day: pattern, its colours through the look-ups, slots, times.
    const int d20 = dayRow(QDate(2024, 5, 20));
    EXPECT_EQ(s->EditGrid1->Cells(2, d20), QStringLiteral("早番"));
    // Columns 5 and 6 hold the pattern's font and brush colours, found in clsPattern by the name
    // stored with the day.
    EXPECT_EQ(s->EditGrid1->Cells(5, d20), QStringLiteral("255"));
    EXPECT_EQ(s->EditGrid1->Cells(6, d20), QStringLiteral("65535"));
    // Slot 3 is the quarter before 9:00. In a day with a readable slot row an unfilled slot reads
    // 0, while a day without a row has blank cells.
    EXPECT_EQ(s->EditGrid2->Cells(3, d20), QStringLiteral("0"));
    EXPECT_EQ(s->EditGrid2->Cells(4, d20), QStringLiteral("3"));
    EXPECT_EQ(s->EditGrid2->Cells(35, d20), QStringLiteral("3"));
    EXPECT_EQ(times(s, d20),
        (QStringList {QStringLiteral("9"), QStringLiteral("17"), QStringLiteral("8"), QStringLiteral("32")}));
    // Wish codes only: no hours, the slot count kept.
    const int d2 = dayRow(QDate(2024, 5, 2));
    EXPECT_EQ(s->EditGrid1->Cells(2, d2), QString());
    // The stored TotalTime of 0 shows as a blank cell.
    EXPECT_EQ(s->EditGrid3->Cells(2, d2), QString());
    EXPECT_EQ(s->EditGrid3->Cells(3, d2), QStringLiteral("8"));
    // A day without a row is empty; the other month's row is not shown.
    EXPECT_EQ(slotText(s, 0), QString(QStringLiteral(". ")).repeated(120).trimmed());
    EXPECT_EQ(s->EditGrid1->Cells(2, 0), QString());

    // A short slot row leaves the day's slots empty; an unknown pattern keeps
    // the default colours.
    const int d25 = dayRow(QDate(2024, 5, 25));
    EXPECT_EQ(s->EditGrid1->Cells(2, d25), QStringLiteral("不明"));
    EXPECT_EQ(s->EditGrid1->Cells(5, d25), QString());
    EXPECT_EQ(s->EditGrid2->Cells(4, d25), QString());

    // Totals: 9-17 is hours 1..8 of a day starting at 8.
    EXPECT_EQ(s->totalGrid2->Cells(0, 0), QString());
    // Column n of the hourly totals stands for the hour from 8 + n, so 9:00 is column 1 and 16:00
    // is column 8. E002 wishes 17 to 22 on the same date, yet column 9 stays empty, since the
    // totals cover the shown employee.
    EXPECT_EQ(s->totalGrid2->Cells(1, 0), QStringLiteral("1"));
    EXPECT_EQ(s->totalGrid2->Cells(8, 0), QStringLiteral("1"));
    EXPECT_EQ(s->totalGrid2->Cells(9, 0), QString());
    EXPECT_EQ(s->totalGrid3->Rows(0).mid(0, 3),
        (QStringList {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("8")}));

    // The wish buttons with their codes and colours.
    EXPECT_EQ(s->WorkBtnGrid->Cols(2),
        (QStringList {QStringLiteral("90"), QStringLiteral("91"), QStringLiteral("92"), QStringLiteral("93")}));
    EXPECT_EQ(s->WorkBtnGrid->Cells(1, 1), QStringLiteral("○　出勤可能"));
    EXPECT_EQ(s->WorkBtnGrid->Cells(4, 1), QStringLiteral("65280"));
    // Code 3 takes its colour from Color2 of clsWorkplace and code 91 from Color2 of clsEtcColor.
    // Code 70, which the fixture gives no colour, yields 0.
    EXPECT_EQ(s->SlotColor(3), TColor(255));
    EXPECT_EQ(s->SlotColor(91), TColor(65280));
    EXPECT_EQ(s->SlotColor(70), TColor(0));

    // The other employee.
    s->EmpItem->setCurrentRow(1);
    // Changing the list row reloads at once. The 2nd had a slot count for E001 and must be blank
    // now, so the former employee's cells have to be cleared and not just overwritten.
    EXPECT_EQ(s->shownCode(), QStringLiteral("E002"));
    EXPECT_EQ(s->EditGrid1->Cells(2, d20), QStringLiteral("遅番"));
    EXPECT_EQ(s->EditGrid1->Cells(5, d20), QStringLiteral("16711680"));
    EXPECT_EQ(s->EditGrid1->Cells(2, d2), QString());
    EXPECT_EQ(s->EditGrid3->Cells(3, d2), QString());
    EXPECT_EQ(s->totalGrid3->Cells(2, 0), QStringLiteral("5"));
}

TEST_F(StHopeLoadTest, AClosingDayGivesOneRowPerDayOfItsPeriod)
{
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET SimeMode=1, SimeDate=20")); });
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    const TPeriod &p = s->shownPeriod();
    ASSERT_TRUE(p.Start.isValid());
    // Both ends belong to the period: 21 April to 20 May, for instance, is daysTo 29 and therefore
    // 30 rows.
    EXPECT_EQ(s->EditGrid1->RowCount(), p.Start.daysTo(p.End) + 1);
    EXPECT_EQ(s->EditGrid1->Cells(0, 0), p.Start.toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(s->EditGrid1->Cells(0, s->EditGrid1->RowCount() - 1), p.End.toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(fmAMain->panelText(1),
        p.Start.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("～")
            + p.End.toString(QStringLiteral("yyyy/MM/dd")));
}

TEST_F(StHopeLoadTest, DaysAreRecalculatedFromTheirSlots)
{
    struct Case
    {
        const char *name;
        bool breaksNoWork;
        std::vector<std::tuple<int, int, int>> runs; // first, last, code
        const char *start, *end, *hours, *count;
    };
    // Work in slots 4 to 11 starts at 8 + 4 / 4 = 9, ends at 8 + 12 / 4 = 11 and gives 2 hours and
    // 8 slots. With the break left out, slots 4 to 19 still run from 9 to 13 and count 16, but the
    // 4 break slots bring the hours from 4 down to 3. Codes 91 and 93 give a count without times,
    // while 90 gives times and hours as work does.
    const Case cases[] = {
        {"work", false, {{4, 11, 3}}, "9", "11", "2", "8"},
        {"break counted", false, {{4, 11, 3}, {12, 15, 80}}, "9", "12", "3", "12"},
        {"break not counted", true, {{4, 11, 3}, {12, 15, 80}, {16, 19, 3}}, "9", "13", "3", "16"},
        {"wishes only", false, {{0, 5, 91}, {6, 7, 93}}, "", "", "", "8"},
        {"wish line", false, {{8, 15, 90}}, "10", "12", "2", "8"},
        {"nothing", false, {}, "", "", "", ""},
    };
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    for (const Case &c : cases) {
        // When set, break slots do not count as work hours. The calculation reads this global
        // directly, so the cases need no reload between them.
        CurrentBasicInf.BTimeFlg = c.breaksNoWork;
        const int row = 5;
        // The cases share one row, a day without a stored wish, so what the former case left has
        // to be wiped first.
        for (int i = 0; i < 120; ++i)
            s->EditGrid2->setCells(i, row, QString());
        for (const auto &[first, last, code] : c.runs)
            for (int i = first; i <= last; ++i)
                s->EditGrid2->setCells(i, row, QString::number(code));
        // Slot 100 lies far behind the runs, so if it counted, the slot count would be one too
        // high.
        s->EditGrid2->setCells(100, row, QStringLiteral("x")); // not a number: empty
        // Besides the day's times this renews the period totals, which are read below without a
        // call of CalcTotals.
        s->RecalcRow(row);
        EXPECT_EQ(times(s, row),
            (QStringList {QString::fromUtf8(c.start), QString::fromUtf8(c.end), QString::fromUtf8(c.hours),
                QString::fromUtf8(c.count)}))
            << c.name;
        // The 20th keeps its 8 hours; the period total adds this day.
        EXPECT_EQ(s->totalGrid3->Cells(2, 0), Delphi::floatToStr(8 + Delphi::strToFloatDef(c.hours, 0))) << c.name;
    }
    // Breaks out of the work hours leave the hourly totals too.
    for (int i = 4; i <= 11; ++i)
        s->EditGrid2->setCells(i, 5, i < 8 ? QStringLiteral("80") : QStringLiteral("3"));
    // Slots 4 to 7 are hour column 1 and now a break; slots 8 to 11 are column 2 and work. Column
    // 1 falls back to the 20th alone when breaks are left out, while column 2 stays at 2.
    // RecalcRow was not called for the new cells, so CalcTotals has to work from the slots
    // themselves.
    for (const bool breaksNoWork : {false, true}) {
        CurrentBasicInf.BTimeFlg = breaksNoWork;
        s->CalcTotals();
        EXPECT_EQ(s->totalGrid2->Cells(1, 0),
            breaksNoWork ? QStringLiteral("1") : QStringLiteral("2")); // the 20th, the break
        EXPECT_EQ(s->totalGrid2->Cells(2, 0), QStringLiteral("2"));
    }
}

TEST_F(StHopeLoadTest, ThePickerAndTheEmployeeListReloadTheMonth)
{
    buildShop([](DbDatabase &db) {
        run(db,
            QStringLiteral("INSERT INTO scheHope (Code, Date, Shift, worksch) VALUES ('E001', '2024-06-10', '早番', "
                           "NULL), ('E001', '2023-11-10', '休み', NULL), ('E001', '2024-11-02', '遅番', NULL)"));
    });
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    auto shown = [s](int day) { return s->EditGrid1->Cells(2, day - 1); };
    // The first argument is the direction; with the second one set, a step is six months instead
    // of one: from May 2024 back to November 2023, then twice forward to November 2024.
    EXPECT_TRUE(s->DspHopeMonth->stepForward(true));
    EXPECT_EQ(s->EditGrid1->Cells(0, 0), QStringLiteral("2024/06/01"));
    EXPECT_EQ(s->EditGrid1->RowCount(), 30);
    EXPECT_EQ(shown(10), QStringLiteral("早番"));
    EXPECT_TRUE(s->DspHopeMonth->stepForward(false));
    EXPECT_EQ(s->EditGrid1->Cells(0, 0), QStringLiteral("2024/05/01"));
    EXPECT_TRUE(s->DspHopeMonth->stepForward(false, true));
    EXPECT_EQ(s->EditGrid1->Cells(0, 0), QStringLiteral("2023/11/01"));
    EXPECT_EQ(shown(10), QStringLiteral("休み"));
    EXPECT_TRUE(s->DspHopeMonth->stepForward(true, true));
    EXPECT_TRUE(s->DspHopeMonth->stepForward(true, true));
    EXPECT_EQ(s->EditGrid1->Cells(0, 0), QStringLiteral("2024/11/01"));
    EXPECT_EQ(shown(2), QStringLiteral("遅番"));
    EXPECT_TRUE(s->DspHopeMonth->goToday());
    EXPECT_EQ(s->EditGrid1->Cells(0, 0), QStringLiteral("2024/05/01"));
    EXPECT_EQ(shown(20), QStringLiteral("早番"));
    // A typed month.
    s->DspHopeMonth->dateEdit()->setDate(QDate(2024, 6, 30));
    // setDate does not emit editingFinished, so the test sends the signal that leaving the field
    // would. The date is the 30th, yet June is shown from its first day.
    emit s->DspHopeMonth->dateEdit()->editingFinished();
    EXPECT_EQ(s->EditGrid1->Cells(0, 0), QStringLiteral("2024/06/01"));
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/06/01～2024/06/30"));
}

// The list follows the shown period, as the other boxes do: one who left on
// 5/15 is listed for May, not for June; the employee shown stays chosen
// while he is listed.
TEST_F(StHopeLoadTest, TheEmployeeListFollowsThePeriod)
{
    // E004 keeps his retired mark; it is the leaving day within May that brings him into that
    // month's list.
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE Employee1 SET LeavingDay='2024-05-15' WHERE Code='E004'"));
        run(db, QStringLiteral("INSERT INTO scheHope (Code, Date, Shift) VALUES ('E004', '2024-05-14', '早番')"));
    });
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    const auto listed = [s] {
        QStringList out;
        for (int i = 0; i < s->EmpItem->count(); ++i)
            out << listObject(s->EmpItem, i)->Code;
        return out;
    };
    const QStringList all {
        QStringLiteral("E001"), QStringLiteral("E002"), QStringLiteral("E003"), QStringLiteral("E004")};
    EXPECT_EQ(listed(), all);
    moveListToRow(s->EmpItem, 3, false);
    EXPECT_EQ(s->shownCode(), QStringLiteral("E004"));
    EXPECT_EQ(s->EditGrid1->Cells(2, dayRow(QDate(2024, 5, 14))), QStringLiteral("早番"));
    // E004 drops out of the list while he is the one shown, and the choice falls back to the first
    // row.
    EXPECT_TRUE(s->DspHopeMonth->stepForward(true));
    EXPECT_EQ(listed(), all.mid(0, 3));
    EXPECT_EQ(s->shownCode(), QStringLiteral("E001"));
    // Going back to May rebuilds the list with E004 in it again; E002 must stay chosen through
    // that instead of giving way to the first row.
    moveListToRow(s->EmpItem, 1, false);
    EXPECT_TRUE(s->DspHopeMonth->stepForward(false));
    EXPECT_EQ(listed(), all);
    EXPECT_EQ(s->shownCode(), QStringLiteral("E002"));
    EXPECT_EQ(s->EmpItem->currentRow(), 1);
}

TEST_F(StHopeLoadTest, TheDateColumnTellsTheHolidayName)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    // The viewport receives the help events of a scrolling view, so the event goes there, with its
    // point in viewport coordinates.
    auto hint = [s](int col, const QDate &day) {
        const QPoint p = s->EditGrid1->CellRect(col, dayRow(day)).center();
        QHelpEvent help(QEvent::ToolTip, p, s->EditGrid1->viewport()->mapToGlobal(p));
        QApplication::sendEvent(s->EditGrid1->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The day with a tip comes last: the helper reads the one global tool tip, and a tip still on
    // show would be taken for the next call's answer.
    EXPECT_EQ(hint(0, QDate(2024, 5, 7)), QString());
    EXPECT_EQ(hint(2, QDate(2024, 5, 3)), QString());
    EXPECT_EQ(hint(0, QDate(2024, 5, 3)), QStringLiteral("憲法記念日"));
}

TEST_F(StHopeLoadTest, TwoPatternsOfOneNameColourADayAsTheFirstByNumber)
{
    // Number 9 repeats the name of number 1, and number 0 that of number 3. The lowest ID wins
    // both times, so a rule of first or last inserted could not give both expected results.
    buildShop([](DbDatabase &db) {
        run(db,
            QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2) VALUES (9, '早番', 7, 8), "
                           "(0, '遅番', 5, 6)"));
    });
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    const int d20 = dayRow(QDate(2024, 5, 20));
    // The shift and its font and brush colours.
    auto shown = [s, d20] {
        return QStringList {s->EditGrid1->Cells(2, d20), s->EditGrid1->Cells(5, d20), s->EditGrid1->Cells(6, d20)};
    };
    EXPECT_EQ(shown(), (QStringList {QStringLiteral("早番"), QStringLiteral("255"), QStringLiteral("65535")}));
    s->EmpItem->setCurrentRow(1);
    EXPECT_EQ(shown(), (QStringList {QStringLiteral("遅番"), QStringLiteral("5"), QStringLiteral("6")}));
}

TEST_F(StHopeLoadTest, AnEmployeeWithoutWishesLeavesTheStoredWishesCounted)
{
    // The patterns hold slots too; with them gone, they cannot be what makes the answer below
    // true.
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("DELETE FROM clsPattern")); });
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    s->EmpItem->setCurrentRow(2); // E003: no wishes at all
    ASSERT_EQ(s->shownCode(), QStringLiteral("E003"));
    // The day start may not move under stored wishes.
    TfmBasicInf dialog;
    // The check must not depend on the employee on show: E003 has no wishes, but those of E001 and
    // E002 still count.
    EXPECT_TRUE(dialog.HasScheduleData());
}

TEST_F(StHopeLoadTest, TheSearchChoosesNamesakesByCode)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    // Both have the same name, so the code alone tells them apart. E003 goes first because a
    // choice by name could stop at E002, who stands before her in the list.
    for (const char *code : {"E003", "E002"}) {
        // The answer is set up before the click, since the dialog runs and closes within
        // sendEvent. An unexpected dialog or an empty result list is rejected, so the test fails
        // at the check of shownCode instead of using a missing item.
        m_responder->answerDialog([code](QDialog *dialog) {
            auto *search = qobject_cast<TfmSearch *>(dialog);
            if (!search)
                return int(QDialog::Rejected);
            search->LabeledEdit1->setText(QString::fromLatin1(code));
            search->Button1->click();
            if (search->DBLookupListBox1->topLevelItemCount() == 0)
                return int(QDialog::Rejected);
            search->DBLookupListBox1->setCurrentItem(search->DBLookupListBox1->topLevelItem(0));
            search->OK_Btn->click();
            return search->result();
        });
        // The release by itself opens the search; no press is sent before it.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), s->Dispanel2->mapToGlobal(QPointF(5, 5)),
            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(s->Dispanel2, &release);
        EXPECT_EQ(s->shownCode(), QString::fromLatin1(code));
        EXPECT_EQ(s->Label1->text(), QStringLiteral("山田 花子"));
    }
    EXPECT_EQ(s->EditGrid1->Cells(2, dayRow(QDate(2024, 5, 20))), QStringLiteral("遅番"));
}

TEST_F(StHopeLoadTest, IsTheBeginScreenAndRebuildsOnlyWhenItsFlagIsCleared)
{
    m_display = {{QStringLiteral("BeginForm"), QStringLiteral("2")}};
    buildShop();
    writeSettings(
        [](TMemIniFile &ini) { ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 2); });
    // No action is triggered here: the BeginForm setting has to bring the screen up during the
    // start.
    start();
    QApplication::processEvents();
    TfmStHope *s = screen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(fmAMain->CurrentForm(), s);
    EXPECT_EQ(s->shownCode(), QStringLiteral("E001"));
    // Shown again with its flag set, the screen keeps what it shows.
    s->EditGrid1->setCells(2, 0, QStringLiteral("手"));
    s->hide();
    s->show();
    EXPECT_EQ(s->EditGrid1->Cells(2, 0), QStringLiteral("手"));
    // The flag takes effect when the screen is shown, hence the second hide and show.
    ViewFresh[ViewIndex::HopeShift] = false;
    s->hide();
    s->show();
    EXPECT_EQ(s->EditGrid1->Cells(2, 0), QString());
}

TEST_F(StHopeLoadTest, AFailedSetUpLeavesTheScreenDisabled)
{
    buildShop();
    // open() does not fit here, because the table has to vanish between the start and the opening
    // of the screen; the dialog runner is therefore set by hand.
    start();
    fmAMain->setModalRunner([this](QDialog *d) { return m_responder->modal(d); });
    // The colour codes' table goes missing under the running program.
    RunRawSql(m_shop + QStringLiteral("/zavurad.db"), QStringLiteral("ALTER TABLE clsEtcColor RENAME TO gone"));
    action("eShiftHope")->trigger();
    QApplication::processEvents();
    TfmStHope *s = screen();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isEnabled());
    EXPECT_FALSE(m_responder->shownTexts().isEmpty());
    EXPECT_TRUE(s->shownCode().isEmpty());
    // The flag is set in spite of the failure, so it does not tell whether the load succeeded; the
    // disabled screen does.
    EXPECT_TRUE(ViewFresh[ViewIndex::HopeShift]);
}

// The footers under the three column blocks, the caption over the wish codes
// and the nine separator lines are there, in the border colour's shades.
TEST_F(StHopeLoadTest, FootersCaptionAndSeparatorsFollowTheBorderColour)
{
    const TColor b = 0x336699;
    m_display = {{QStringLiteral("BorderColor"), QString::number(b)}};
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    const auto fill = [](QWidget *w) { return w->palette().color(QPalette::Window); };
    // The height of a scroll bar depends on the widget style, so it is asked for and not written
    // as a number.
    const int footer = 20 + s->totalGrid2->horizontalScrollBar()->sizeHint().height();
    for (const char *name : {"Panel7", "Panel8", "BPanel"}) {
        auto *panel = s->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(panel, nullptr) << name;
        EXPECT_TRUE(panel->isVisible()) << name;
        EXPECT_EQ(panel->height(), footer) << name;
        if (QByteArray(name) != "BPanel") {
            EXPECT_EQ(fill(panel), toQColor(BlendColor(100, clWhite, b))) << name;
        }
    }
    auto *caption = s->findChild<TDispanel *>(QStringLiteral("Dispanel1"));
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->Color(), b);
    EXPECT_EQ(caption->GradColor(), BlendColor(80, clWhite, b));
    for (int i = 1; i <= 9; ++i) {
        auto *line = s->findChild<QWidget *>(QStringLiteral("Shape%1").arg(i));
        ASSERT_NE(line, nullptr) << i;
        EXPECT_TRUE(line->isVisible()) << i;
        // The smaller side is the thickness, whether a line runs across or down.
        EXPECT_EQ(std::min(line->width(), line->height()), 1) << i;
        EXPECT_EQ(fill(line), toQColor(BlendColor(100, b, clBlack))) << i;
    }
}

// The time bars fill the room the editor gives them on a wide window, and
// keep the stored width on a narrower one; the stored width stays.
TEST_F(StHopeLoadTest, TimeBarsFillTheRoomTheyAreGiven)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    fmAMain->show();
    // Wide first, then narrow, so the second round also shows that the bars shrink back.
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 900)}) {
        SCOPED_TRACE(size.width());
        fmAMain->resize(size);
        QApplication::processEvents();
        const int w = s->EditGrid2->DefaultColWidth();
        if (size.width() == 1280) {
            EXPECT_EQ(w, 6);
        } else {
            EXPECT_GT(w, 6);
            // The 120 slots are 30 hours, each 4 * w + 3 pixels wide plus one line. Cells one
            // pixel wider must no longer fit: w = 8 passes only if the viewport is narrower than
            // 30 * (39 + 1) = 1200.
            EXPECT_GT(30 * (CellWidth::hourColumnWidth(w + 1) + 1), s->EditGrid2->viewport()->width());
        }
        EXPECT_EQ(s->TimebarGrid2->DefaultColWidth(), w);
        EXPECT_EQ(s->totalGrid2->DefaultColWidth(), CellWidth::hourColumnWidth(w));
        EXPECT_EQ(s->TitleGrid2->DefaultColWidth(), CellWidth::hourColumnWidth(w));
        EXPECT_EQ(CellWidth::read(), 6);
    }
}

TEST_F(StHopeLoadTest, CellWidthStaysWithinFourToEighteen)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->EditGrid2->DefaultColWidth(), 6);
    EXPECT_EQ(s->totalGrid2->DefaultColWidth(), 27);
    for (int w : {4, 18}) {
        CellWidth::write(w);
        // 1 makes the cells a pixel narrower and 2 a pixel wider, starting from the stored width.
        // At 4 the step down is refused and at 18 the step up; the opposite steps give 5 and 17.
        s->ChangeCellWidth(w == 4 ? 1 : 2); // past the end: nothing changes
        EXPECT_EQ(CellWidth::read(), w);
        s->ChangeCellWidth(w == 4 ? 2 : 1);
        const int moved = w == 4 ? 5 : 17;
        EXPECT_EQ(CellWidth::read(), moved);
        EXPECT_EQ(s->EditGrid2->DefaultColWidth(), moved);
        EXPECT_EQ(s->TimebarGrid2->DefaultColWidth(), moved);
        // An hour spans four slot columns and the three lines between them: 4 * 5 + 3 = 23 and 4 *
        // 17 + 3 = 71.
        EXPECT_EQ(s->TitleGrid2->DefaultColWidth(), 4 * moved + 3);
        EXPECT_EQ(s->totalGrid2->DefaultColWidth(), 4 * moved + 3);
    }
    // A stored value out of range counts as 6.
    IniSettings->writeInteger(QStringLiteral("Display"), QStringLiteral("Cellwidth"), 30);
    // The 30 went into the settings without CellWidth::write, so the range has to be checked on
    // reading. The argument 0 takes no step and applies the stored width.
    s->ChangeCellWidth(0);
    EXPECT_EQ(s->EditGrid2->DefaultColWidth(), 6);
}

} // namespace
