/*
 * Tests the two daily grids of the plan-versus-actual screen, one for a single employee and one
 * for a section and belong, and the employee box that feeds the first. Each test opens the screen
 * on the fixture's shop, or on one given extra data beforehand, and works the combo boxes, month
 * stepper or search button. It then compares whole rows as text: dataRows reads them from the grid
 * and row builds the expected ones. A row has twelve cells: date, holiday mark, five figures for
 * hours and five for wages.
 */
#include "SmYojituFixture.h"

#include "core/Globals.h"
#include "core/Lookups.h"
#include "shell/uSearch.h"

#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

using Rows = QList<QStringList>;

// The data rows of a daily grid (from row 2), every column.
Rows dataRows(TStrGridEx *grid)
{
    Rows rows;
    // A grid without data keeps its blank row 2, so the result is then one row of empty texts and
    // not an empty list.
    for (int r = 2; r < grid->RowCount(); ++r)
        rows << grid->Rows(r);
    return rows;
}

// Converts from UTF-8, as the expected texts include Japanese. Rows are compared in full, so an
// empty cell has to be given as "".
QStringList row(std::initializer_list<const char *> cells)
{
    QStringList out;
    for (const char *c : cells)
        out << QString::fromUtf8(c);
    return out;
}

class SmYojituDaysTest : public SmYojituFixture
{
};

TEST_F(SmYojituDaysTest, EmployeeTableShowsPlanActualDifferencesAndRunningSums)
{
    TfmSmYojitu *s = openScreen(0);
    ASSERT_TRUE(s);
    EXPECT_EQ(fmAMain->CurrentForm(), s);
    EXPECT_EQ(s->activePage(), 0);
    EXPECT_TRUE(s->isEnabled());
    // Showing loads the tab, then empties panel 1; printing is off.
    EXPECT_EQ(fmAMain->panelText(1), QString());
    EXPECT_FALSE(fmAMain->ePrint->isEnabled());
    EXPECT_EQ(PeriodTexts[PeriodIndex::PlanActualFirstTab], QStringLiteral("2024/05/01～2024/05/31"));
    EXPECT_TRUE(ViewFresh[ViewIndex::PlanActualFirstTab]);
    EXPECT_FALSE(BusyFlag);

    TStrGridEx *g = s->StrGridEx1;
    EXPECT_EQ(s->ComboBox1->currentText(), QStringLiteral("青木"));
    // The titles are spread over both header rows: the first two columns have theirs in row 0, the
    // figures in row 1, hours first and then the same five for wages.
    EXPECT_EQ(g->Rows(0).mid(0, 2), row({"月日", "定休"}));
    EXPECT_EQ(g->Rows(1).mid(2),
        row({"予定", "実績", "差異", "予定累計", "実績累計", "予定", "実績", "差異", "予定累計", "実績累計"}));
    // A date without a row is absent; a NULL counts as 0 in a difference.
    EXPECT_EQ(dataRows(g),
        (Rows {row({"2024/05/02", "", "8", "7.5", "-0.5", "8", "7.5", "8000", "7500", "-500", "8000", "7500"}),
            row({"2024/05/03", "休", "4", "", "-4", "12", "7.5", "4000", "", "-4000", "12000", "7500"}),
            row({"2024/05/05", "", "", "6", "6", "12", "13.5", "", "6000", "6000", "12000", "13500"})}));
    // The masks belong to the columns only: the cells themselves hold plain texts such as 7.5 and
    // 7500, without padding or separators.
    EXPECT_EQ(g->GridColumns()->GetItem(3)->DisplayMask(), QStringLiteral("##0.00"));
    EXPECT_EQ(g->GridColumns()->GetItem(8)->DisplayMask(), QStringLiteral("#,###"));
    EXPECT_EQ(g->GridColumns()->GetItem(1)->Color(), TColor(14674431));
    EXPECT_EQ(g->ColWidths(11), 64);

    // The employee with quotes in the name; a reload shows its period text.
    chooseItem(s->ComboBox1, QString::fromUtf8(QuotedName));
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/05/01～2024/05/31"));
    EXPECT_EQ(
        dataRows(g), (Rows {row({"2024/05/02", "", "5", "5", "0", "5", "5", "5000", "5000", "0", "5000", "5000"})}));

    // Without data: three rows, row 2 empty.
    chooseItem(s->ComboBox1, QStringLiteral("新人"));
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(g->Rows(2), QStringList(12, QString()));

    // Another month through the stepper.
    chooseItem(s->ComboBox1, QStringLiteral("青木"));
    // Running sums start afresh with each period: April's 9 is not part of May's first sum of 8.
    s->DateTimePicker1->backButton()->click();
    EXPECT_FALSE(UpDownForward);
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/04/01～2024/04/30"));
    EXPECT_EQ(
        dataRows(g), (Rows {row({"2024/04/30", "", "9", "9", "0", "9", "9", "9000", "9000", "0", "9000", "9000"})}));
    // Today is 2024-05-20 in these tests, so this leads back to May: 2 header rows and 3 dates.
    s->DateTimePicker1->goToday();
    EXPECT_EQ(g->RowCount(), 5);
}

TEST_F(SmYojituDaysTest, GroupTableSumsTheChosenSectionAndBelong)
{
    TfmSmYojitu *s = openScreen(1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->activePage(), 1);
    TStrGridEx *g = s->StrGridEx2;
    // "<全部門>" and "<全所属>" add no filter. The retired employee has no
    // leaving day, so he counts on no day: 05-04, only his, has no row.
    EXPECT_EQ(s->ComboBox2->currentText(), QStringLiteral("<全部門>"));
    EXPECT_EQ(s->ComboBox3->currentText(), QStringLiteral("<全所属>"));
    // On 05-03 the plan is 4 + 3 = 7, but only E003 has actual hours, 4, so the difference is -3.
    // Wages follow the same way: 4200 - 7000 = -2800.
    EXPECT_EQ(dataRows(g),
        (Rows {row({"2024/05/02", "", "13", "12.5", "-0.5", "13", "12.5", "13000", "12500", "-500", "13000", "12500"}),
            row({"2024/05/03", "休", "7", "4", "-3", "20", "16.5", "7000", "4200", "-2800", "20000", "16700"}),
            row({"2024/05/05", "", "", "6", "6", "20", "22.5", "", "6000", "6000", "20000", "22700"})}));

    // The last running sum shows who was counted. 本店 alone gives 8 + 5 + 4 = 17, and ホール's over
    // all sections gives 8 + 4 from E001 plus 3 from E003 = 15.
    const struct
    {
        const char *section;
        const char *belong;
        QStringList dates;
        const char *plannedSum; // the last planned running sum
    } cases[] = {
        {"本店", "<全所属>", {"2024/05/02", "2024/05/03", "2024/05/05"}, "17"},
        {"本店", "キッチン", {"2024/05/02"}, "5"},
        {"<全部門>", QuotedBelong, {"2024/05/02", "2024/05/03", "2024/05/05"}, "15"},
        {"支店", QuotedBelong, {"2024/05/03"}, "3"},
        {"倉庫", "<全所属>", {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.belong);
        // The section is set first, so that the load started by choosing the belong sees both
        // filters.
        s->ComboBox2->setCurrentIndex(s->ComboBox2->findText(QString::fromUtf8(c.section)));
        chooseItem(s->ComboBox3, QString::fromUtf8(c.belong));
        EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/05/01～2024/05/31"));
        // No dates means the blank-row state, where the rule of two headers plus one row per date
        // does not hold.
        if (c.dates.isEmpty()) {
            EXPECT_EQ(g->RowCount(), 3);
            EXPECT_EQ(g->Rows(2), QStringList(12, QString()));
            continue;
        }
        ASSERT_EQ(g->RowCount(), c.dates.size() + 2);
        QStringList dates;
        for (int r = 2; r < g->RowCount(); ++r)
            dates << g->Cells(0, r);
        EXPECT_EQ(dates, c.dates);
        EXPECT_EQ(g->Cells(5, g->RowCount() - 1), QString::fromUtf8(c.plannedSum));
    }
}

TEST_F(SmYojituDaysTest, SearchChoosesTheEmployeeFoundByCode)
{
    // Has to come before openScreen, which builds the plain shop only if none exists yet.
    buildShop([](DbDatabase &db) {
        // A second 青木, with figures of its own.
        run(db,
            QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, RetiCls) VALUES ('E006', '青木', '支店', "
                           "'在職')"));
        addFigures(db, QDate(2024, 5, 9), "E006", 1, 1000, 1, 1000);
    });
    TfmSmYojitu *s = openScreen(0);
    ASSERT_TRUE(s);
    // Queued before the click, because the dialog runs inside it. The handler plays the user: it
    // enters the code, runs the search and accepts. The cast is unchecked, so the next dialog
    // shown must be the search.
    m_responder->answerDialog([](QDialog *d) {
        auto *search = static_cast<TfmSearch *>(d);
        search->LabeledEdit1->setText(QStringLiteral("E006"));
        search->Button1Click();
        return int(QDialog::Accepted);
    });
    s->SpeedButton9->click();
    // Both entries read 青木, so the text cannot tell them apart. The code on the item's object can,
    // and so can the 05-09 row, which only E006 has.
    const TMyObj *chosen = comboObject(s->ComboBox1, s->ComboBox1->currentIndex());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Code, QStringLiteral("E006"));
    EXPECT_EQ(dataRows(s->StrGridEx1),
        (Rows {row({"2024/05/09", "", "1", "1", "0", "1", "1", "1000", "1000", "0", "1000", "1000"})}));

    // Cancelled: nothing changes.
    m_responder->answerDialog(QDialog::Rejected);
    s->SpeedButton9->click();
    EXPECT_EQ(comboObject(s->ComboBox1, s->ComboBox1->currentIndex())->Code, QStringLiteral("E006"));
    // Shows that both clicks really opened a dialog; a second click that did nothing would pass
    // the check above as well.
    EXPECT_EQ(m_responder->pendingDialogAnswers(), 0);
}

TEST_F(SmYojituDaysTest, TheEmployeeBoxListsWhoeverWorksOnADayOfTheMonthShown)
{
    // 退職 太郎 left on 05-10; the screen opens on May.
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE Employee1 SET LeavingDay='2024-05-10' WHERE Code='E004'"));
    });
    TfmSmYojitu *s = openScreen(0);
    ASSERT_TRUE(s);
    // Collects codes in list order, so a wrong order fails as much as a missing entry.
    const auto listed = [s] {
        QStringList codes;
        for (int i = 0; i < s->ComboBox1->count(); ++i)
            codes << comboObject(s->ComboBox1, i)->Code;
        return codes;
    };
    const QStringList all {QStringLiteral("E001"), QStringLiteral("E002"), QStringLiteral("E003"),
        QStringLiteral("E004"), QStringLiteral("E005")};
    // E004 is marked 退職, yet he is listed: his leaving day, the 10th, falls within May.
    EXPECT_EQ(listed(), all);
    s->ComboBox1->setCurrentIndex(3);
    // In Qt, setCurrentIndex does not emit activated, so the signal is sent by hand to act as a
    // user's choice.
    s->ComboBox1->activated(3);
    EXPECT_EQ(dataRows(s->StrGridEx1),
        (Rows {row({"2024/05/04", "", "2", "2", "0", "2", "2", "2000", "2000", "0", "2000", "2000"})}));

    // June: he is gone, and the first employee is shown.
    s->DateTimePicker1->forwardButton()->click();
    // The list without index 3, which is E004. As the chosen entry is gone, the selection falls
    // back to the first.
    EXPECT_EQ(listed(), all.mid(0, 3) + all.mid(4));
    EXPECT_EQ(comboObject(s->ComboBox1, s->ComboBox1->currentIndex())->Code, QStringLiteral("E001"));
    // Back in May he is there again; the one chosen stays chosen.
    s->ComboBox1->setCurrentIndex(1);
    s->ComboBox1->activated(1);
    // The list changes with the month, so the selection has to be kept by employee while E004
    // comes back in.
    s->DateTimePicker1->backButton()->click();
    EXPECT_EQ(listed(), all);
    EXPECT_EQ(comboObject(s->ComboBox1, s->ComboBox1->currentIndex())->Code, QStringLiteral("E002"));
}

} // namespace
