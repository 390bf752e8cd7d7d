// The master screens that fill their boxes from the lists of other masters,
// when another PC saves such a list while the screen is open: 標準人員配置
// reads its boxes again with its rows, keeping what the user chose, and the
// ledger offers the names stored now when an edit begins.
#include "EmployeeFixture.h"
#include "MasterFixture.h"
#include "masters/uMtNumArnge.h"
#include "support/UserInput.h"

#include <QComboBox>

#include <memory>

namespace {

const QString ChangedText
    = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");

// ---------------------------------------------------------------------------
// 標準人員配置

struct StaffingCase
{
    const char *name;
    // The other PC renames section A to 本社, taking its staffing along;
    // else it saves A's staffing only.
    bool renamed;
    // This PC reads the save through Yes to the question at its next edit;
    // else through a reload of its rows (the affiliation chosen again).
    bool answersYes;
};

class StaffingListsTest : public MasterFixture, public ::testing::WithParamInterface<StaffingCase>
{
};

// The user shows section A, affiliation X; another PC saves. However this
// PC then reads the save, the boxes keep the choice (a renamed section under
// its new name), the grid shows the stored rows and can be edited, and a
// figure typed is stored under the names stored now.
TEST_P(StaffingListsTest, TheChoiceStaysAndTheRowsReadCanBeEdited)
{
    const StaffingCase &c = GetParam();
    exec(QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, 'A'), (2, 'B')"));
    exec(QStringLiteral("INSERT INTO clsBelong (ID, Name, Color1, Color2) VALUES (1, 'X', 0, 255), (2, 'Y', 0, 0)"));
    exec(QStringLiteral("INSERT INTO clsNumArnge (SecName, BelongName, WeekID, Budget, people, n0)"
                        " VALUES ('A', 'X', 1, 100, 1, 1)"));
    auto s = std::make_unique<TfmMtNumArnge>();
    s->resize(1200, 500);
    s->show();
    QApplication::setActiveWindow(s.get());
    chooseItem(s->SectionItem, QStringLiteral("A"));
    chooseItem(s->BelongItem, QStringLiteral("X"));
    ASSERT_EQ(s->StrGridEx2->Cells(0, 1), QStringLiteral("1"));

    const QString section = c.renamed ? QStringLiteral("本社") : QStringLiteral("A");
    if (c.renamed) {
        exec(QStringLiteral("UPDATE clsSection SET Name = '本社' WHERE ID = 1"));
        otherSaves(QStringLiteral("clsSection"));
    }
    exec(QStringLiteral("UPDATE clsNumArnge SET SecName = '%1', n0 = 3").arg(section));
    otherSaves(QStringLiteral("clsNumArnge"));

    if (c.answersYes) {
        m_responder->answer(Dialogs::mrYes);
        typeIntoCell(s->StrGridEx2, 1, 1, QStringLiteral("4"));
        EXPECT_EQ(m_responder->lastText(), ChangedText);
    } else {
        chooseItem(s->BelongItem, QStringLiteral("X"));
    }
    EXPECT_EQ(s->SectionItem->currentText(), section);
    EXPECT_EQ(s->SectionItem->findText(QStringLiteral("A")), c.renamed ? -1 : 1);
    EXPECT_EQ(s->BelongItem->currentText(), QStringLiteral("X"));
    EXPECT_EQ(s->StrGridEx2->Cells(0, 1), QStringLiteral("3"));
    EXPECT_TRUE(s->gridEditable());

    const int shown = int(m_responder->shown().size());
    typeIntoCell(s->StrGridEx2, 1, 1, QStringLiteral("4"));
    EXPECT_EQ(int(m_responder->shown().size()), shown) << m_responder->lastText().toStdString();
    ASSERT_TRUE(s->SaveStaffingTargets());
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT SecName, BelongName, n0, n1 FROM clsNumArnge WHERE WeekID = 1")),
        QStringList {section + QStringLiteral("|X|3|4")});
}

const StaffingCase StaffingCases[] = {
    {"SavedThenYes", false, true},
    {"RenamedThenYes", true, true},
    {"SavedThenAReload", false, false},
    {"RenamedThenAReload", true, false},
};

INSTANTIATE_TEST_SUITE_P(OtherPcSaves, StaffingListsTest, ::testing::ValuesIn(StaffingCases),
    [](const ::testing::TestParamInfo<StaffingCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// 従業員台帳

class LedgerListsTest : public EmployeeFixture, public ::testing::WithParamInterface<bool>
{
};

// The ledger is open with パート among the employment classes; another PC
// renames it Baito. A new employee (or the first change of the one shown)
// is offered Baito, and パート no more.
TEST_P(LedgerListsTest, AnEditOffersTheEmploymentClassesStoredNow)
{
    const bool newEmployee = GetParam();
    exec(QStringLiteral("INSERT INTO clsWorker (ID, Name) VALUES (1, '正社員'), (2, 'パート')"));
    addEmployee(QStringLiteral("001"), QStringLiteral("田中"), QString(), QString(), QString());
    show();
    ASSERT_TRUE(comboItems(screen->DBComboBox8).contains(QStringLiteral("パート")));

    ASSERT_TRUE(TakeEditLock(*m_otherLocks, QStringLiteral("clsWorker")));
    ASSERT_TRUE(SaveUnderEditLock(*m_otherLocks,
        [this] { runSql(*m_otherDb, QStringLiteral("UPDATE clsWorker SET Name = 'Baito' WHERE ID = 2")); }));
    if (newEmployee)
        screen->eInsertExecute();
    else
        setField("Name", QStringLiteral("田中 一郎"));
    EXPECT_EQ(comboItems(screen->DBComboBox8), (QStringList {QStringLiteral("正社員"), QStringLiteral("Baito")}));
    screen->CancelEdits();
}

INSTANTIATE_TEST_SUITE_P(
    NewOrShown, LedgerListsTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &info) {
        return std::string(info.param ? "ANewEmployee" : "TheEmployeeShown");
    });

} // namespace
