/*
 * Drives the master screens through the main window's actions and checks what reaches the edit
 * lock and the database. A test calls start() and then triggers an action: pattern and staffing
 * screens are then found in their global pointers and as the main window's current form, while the
 * list masters arrive as dialogs in the m_modal hook. Leaving or cancelling goes through the main
 * window, and the released lock shows that the screen followed.
 */
#include "masters/MasterScreens.h"
#include "masters/uMtList.h"
#include "masters/uMtNumArnge.h"
#include "masters/uMtPattern.h"
#include "shell/ShellFixture.h"

#include "platform/db/DbTable.h"

#include <QStatusBar>

namespace {

// The masters in the running program: hosted and modal through the main
// window's actions, registered and cancelled through its protocol.
class MasterScreensTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        registerMasterScreens();
    }
    bool lockHeld() const { return dm1->tbTables->state() == DbState::Edit; }
    // Gives the first column of the first row, or an invalid QVariant without rows. toInt() turns
    // that into 0, so an expected 0 could not be told from a missing row.
    QVariant scalar(const QString &sql)
    {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0)->value();
    }
};

TEST_F(MasterScreensTest, PatternEditsAreRegisteredWhenTheUserLeavesTheScreen)
{
    start();
    action("eMtPattern")->trigger();
    auto *screen = dynamic_cast<TfmMtPattern *>(fmMtPattern);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(fmAMain->CurrentForm(), screen);
    EXPECT_FALSE(fmAMain->ePrint->isEnabled());
    ASSERT_TRUE(screen->LockMasterTable());
    EXPECT_TRUE(fmAMain->ePost->isEnabled());
    // The row index becomes the ID: row 20 is stored as ID 20.
    screen->EditGrid1->setCells(1, 20, QStringLiteral("新規"));
    // Leaving asks; Yes registers through the screen.
    m_responder->answer(Dialogs::mrYes);
    action("eCalendar")->trigger();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("編集中のデータを登録しますか？"));
    EXPECT_FALSE(lockHeld());
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID FROM clsPattern WHERE Name = '新規'")).toInt(), 20);
}

TEST_F(MasterScreensTest, StaffingCancelThroughTheMainWindowDropsTheEdit)
{
    start();
    action("eMtNumArnge")->trigger();
    auto *screen = dynamic_cast<TfmMtNumArnge *>(fmMtNumArnge);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(fmAMain->CurrentForm(), screen);
    ASSERT_TRUE(screen->LockMasterTable());
    action("eCancel")->trigger();
    EXPECT_FALSE(lockHeld());
}

TEST_F(MasterScreensTest, ListMastersRunModallyFromTheirActions)
{
    start();
    QStringList seen;
    // Must return an int, so it uses EXPECT_NE and an if: ASSERT_NE works only in void functions.
    m_modal = [&](QDialog *d) {
        auto *list = qobject_cast<TfmMtList *>(d);
        EXPECT_NE(list, nullptr);
        if (list) {
            seen << list->objectName();
            EXPECT_TRUE(list->StatusBar1()->currentMessage().isEmpty()); // writable: not "参照"
        }
        return int(QDialog::Rejected);
    };
    for (const char *a : {"eMtSection", "eMtBelong", "eMtWorkPost", "eMtSyainkubun", "eMtNote", "eMtEtcColor"})
        action(a)->trigger();
    // Comparing the whole list checks the order too, and that no action opened a second dialog.
    EXPECT_EQ(seen,
        (QStringList {QStringLiteral("fmMtSection"), QStringLiteral("fmMtBelong"), QStringLiteral("fmMtWorkPost"),
            QStringLiteral("fmMtEmpCls"), QStringLiteral("fmMtNote"), QStringLiteral("fmMtEtcColor")}));
}

} // namespace
