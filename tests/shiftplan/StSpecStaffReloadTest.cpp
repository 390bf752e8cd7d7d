#include "StSpecCommandFixture.h"

#include <QComboBox>

namespace {

// The staff list after a reload of the planned shifts: what another PC
// stored of the employees meanwhile is what the rows show.
class StSpecStaffReloadTest : public SpecCommandFixture
{
protected:
    // The rows listed, as the status bar counts them, match the grid.
    static void expectCountShown(TfmStSpec *s)
    {
        EXPECT_EQ(fmAMain->panelText(2), QString::number(s->EditGrid1->RowCount()));
    }
};

struct ViewCase
{
    const char *name;
    const char *view;
    // Whether the view lists the employee.
    bool (*lists)(TfmStSpec *s, const QString &code);
};

class StaffChangedElsewhereTest : public StSpecStaffReloadTest, public ::testing::WithParamInterface<ViewCase>
{
};

const ViewCase ViewCases[] = {
    {"Daily", "0", [](TfmStSpec *s, const QString &code) { return SpecFixture::rowOf(s, code) >= 0; }},
    {"Month", "2",
        [](TfmStSpec *s, const QString &code) {
            for (int r = 2; r < s->MonthGrid->RowCount(); ++r)
                if (s->MonthGrid->Cells(41, r) == code)
                    return true;
            return false;
        }},
};

} // namespace

// 倉庫 次郎 is shown on the day with a plan; this PC paints another row and
// saves. Another PC then sets his 退職日 to the day before and removes his
// rows after it. This PC's next change meets the question; Yes reads the day
// again without him (his row could be painted, and its save refused), and
// so does a cancel of the change that follows.
TEST_F(StSpecStaffReloadTest, AnEmployeeRetiredElsewhereLeavesTheDayAtTheReload)
{
    buildShop([](DbDatabase &db) {
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime, worksch) VALUES (?, 'E005', '早番', 2, "
                           "?)"),
            {Day, slotBytes(4, 11, 3)});
    });
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GE(rowOf(s, QStringLiteral("E005")), 0);
    paint(s, rowOf(s, QStringLiteral("E002")), 4, 7, 3);
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    ASSERT_FALSE(lockHeld());

    RetireWithRowsAfterOn(m_shop, QStringLiteral("E005"), Day.addDays(-1));
    m_responder->clear();
    m_responder->answer(Dialogs::mrYes);
    EXPECT_FALSE(s->TakeEditLock());
    EXPECT_EQ(m_responder->shownTexts(), QStringList {ChangedText});
    EXPECT_FALSE(planStored(QStringLiteral("E005")));
    EXPECT_EQ(rowOf(s, QStringLiteral("E005")), -1);
    expectCountShown(s);

    // A change after it, cancelled: the day is read as stored, without him.
    m_responder->clear();
    paint(s, rowOf(s, QStringLiteral("E001")), 4, 7, 3);
    s->CancelEdits();
    EXPECT_FALSE(lockHeld());
    EXPECT_EQ(rowOf(s, QStringLiteral("E005")), -1);
    expectCountShown(s);
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->shownTexts().join(u'|').toStdString();
}

// While this PC edits the day or the month, another PC adds an employee and
// moves one to the other section (the ledger needs no lock of the plans for
// that). The cancel reads the view as stored: the new employee is listed,
// and the moved one shows his new section (or leaves a view of his old one).
TEST_P(StaffChangedElsewhereTest, ACancelShowsTheStaffAsStored)
{
    const ViewCase &c = GetParam();
    m_display.push_back({QStringLiteral("Spec View"), QString::fromLatin1(c.view)});
    m_display.push_back({QStringLiteral("Spec SectionItem"), QStringLiteral("本店")});
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->SectionItem->currentText(), QStringLiteral("本店"));
    ASSERT_TRUE(c.lists(s, QStringLiteral("E002")));
    ASSERT_FALSE(c.lists(s, QStringLiteral("E009")));
    ASSERT_TRUE(s->TakeEditLock());
    {
        OtherPc other(m_shop);
        run(*other.db,
            QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, Employ, RetiCls) VALUES "
                           "('E009', '新人 九郎', '本店', 'ホール', 'パート', '在職')"));
        run(*other.db, QStringLiteral("UPDATE Employee1 SET SecName='支店' WHERE Code='E002'"));
    }
    s->CancelEdits();
    EXPECT_FALSE(lockHeld());
    EXPECT_TRUE(c.lists(s, QStringLiteral("E009")));
    EXPECT_FALSE(c.lists(s, QStringLiteral("E002")));
    EXPECT_TRUE(c.lists(s, QStringLiteral("E001")));
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->shownTexts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Views, StaffChangedElsewhereTest, ::testing::ValuesIn(ViewCases),
    [](const ::testing::TestParamInfo<ViewCase> &info) { return std::string(info.param.name); });
