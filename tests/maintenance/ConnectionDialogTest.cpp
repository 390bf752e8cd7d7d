/*
 * Checks the folder history and the dialogs that open or create a database, driven through the
 * main window's edbOpenExecute and edbNewExecute. The dialog tests put a handler in m_modal, and
 * an answer in m_responder where a message is due, before they call the action, because the dialog
 * and the box are over by the time it returns. Results are read from shared globals: SessionInfo,
 * DBHistory, the panel text, dm1's database and DatabaseVerified. Refusals are also compared with
 * a dump taken beforehand, so that an unwanted write shows up.
 */
#include "shell/ShellFixture.h"

#include "MaintenanceTestSupport.h"

#include "maintenance/udbNew.h"
#include "maintenance/udbOpen.h"
#include "platform/db/DbField.h"
#include "platform/db/DbTable.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

class ConnectionDialogTest : public ShellFixture
{
public:
    void SetUp() override
    {
        // The base fixture is set up first; the connection dialogs are registered on top of it,
        // before a test body calls start().
        ShellFixture::SetUp();
        registerConnectionDialogs();
    }

    // Answers the next modal dialog by typing text into its database list
    // and pressing OK (empty text: cancel).
    void answerDialog(const QString &text, QString *seen = nullptr)
    {
        // The handler runs later, inside the action, so text is captured by value. seen is a bare
        // pointer: its target must outlive the action.
        m_modal = [text, seen](QDialog *d) {
            if (seen)
                *seen = d->objectName();
            // Lookup by object name lets one handler serve both the open and the new dialog.
            auto *combo = d->findChild<QComboBox *>(QStringLiteral("AvailableDatabasesComboBox"));
            if (text.isEmpty() || !combo) {
                d->done(QDialog::Rejected);
                return int(QDialog::Rejected);
            }
            // done() ends the dialog directly, so the enabled state of its button plays no part
            // here; the tests that care about the button look at it themselves.
            combo->setEditText(text);
            d->done(QDialog::Accepted);
            return int(QDialog::Accepted);
        };
    }
};

TEST_F(ConnectionDialogTest, HistoryKeepsSixteenFoldersMostRecentFirst)
{
    // PushComboHistory is static and works on the text typed in the combo it is given, so neither
    // a dialog nor a session is needed.
    QComboBox combo;
    combo.setEditable(true);
    for (int i = 0; i < 16; ++i) {
        combo.setEditText(QStringLiteral("/d/%1").arg(i));
        TdbConnectDialog::PushComboHistory(&combo);
    }
    EXPECT_EQ(combo.count(), 16);
    // The pushes run from /d/0 to /d/15, so the last one is on top and /d/0 is at the bottom.
    EXPECT_EQ(combo.itemText(0), QStringLiteral("/d/15"));
    // A folder already listed moves to the top without a duplicate.
    combo.setEditText(QStringLiteral("/d/3"));
    TdbConnectDialog::PushComboHistory(&combo);
    EXPECT_EQ(combo.count(), 16);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("/d/3"));
    EXPECT_EQ(combo.findText(QStringLiteral("/d/3")), 0);
    // A seventeenth distinct folder drops the oldest.
    combo.setEditText(QStringLiteral("/d/new"));
    // The list is now /d/3, then /d/15 down to /d/4, then /d/2, /d/1 and /d/0. Moving /d/3 up left
    // /d/0 the oldest, so it is the one that goes.
    TdbConnectDialog::PushComboHistory(&combo);
    EXPECT_EQ(combo.count(), 16);
    EXPECT_EQ(combo.findText(QStringLiteral("/d/0")), -1);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("/d/new"));
}

TEST_F(ConnectionDialogTest, OpenDialogConnectsToTheChosenFolderAndCancelGoesBack)
{
    buildDatabase(folder(QStringLiteral("shop")), [](DbDatabase &db) {
        DbQuery q(&db);
        q.setSqlText(QStringLiteral("UPDATE BasicInf SET Lock_10=0"));
        q.execSql();
    });
    start();
    // The form is dereferenced from here on, so a missing one must end the test.
    ASSERT_TRUE(fmdbOpen);
    auto *open = static_cast<TfmdbOpen *>(fmdbOpen->dialog());
    // Nothing in the history: the sample stands in the list. The remote
    // choice is never offered.
    fmAMain->SessionInfo.SessionType = 1;
    // The session type was set to 1 so that the reset has something to undo; 0 goes with the local
    // radio button.
    fmdbOpen->ResetConnectionChoice();
    EXPECT_EQ(fmAMain->SessionInfo.SessionType, 0);
    EXPECT_TRUE(open->LocalRadioButton->isChecked());
    EXPECT_EQ(open->AvailableDatabasesComboBox->currentText(), SampleDatabaseMarker);
    EXPECT_TRUE(open->btn_Connect->isEnabled());
    // This folder was never built. The button must follow the typed text by itself, with no
    // further call.
    open->AvailableDatabasesComboBox->setEditText(folder(QStringLiteral("nowhere")));
    EXPECT_FALSE(open->btn_Connect->isEnabled());

    answerDialog(folder(QStringLiteral("shop")));
    fmAMain->edbOpenExecute();
    EXPECT_TRUE(DatabaseVerified);
    EXPECT_EQ(fmAMain->SessionInfo.LocalDatabase, folder(QStringLiteral("shop")));
    EXPECT_EQ(fmAMain->panelText(0), folder(QStringLiteral("shop")));
    EXPECT_EQ(fmAMain->DBHistory.value(0), folder(QStringLiteral("shop")));
    EXPECT_EQ(fmAMain->windowTitle(), QStringLiteral("ベロトリム 【カレンダー】 - ") + folder(QStringLiteral("shop")));

    // Cancel after the dialog re-configured the session: the folder in force
    // before it is connected again.
    answerDialog(QString());
    // inner is copied from m_modal before the assignment replaces it. Reading m_modal from within
    // the handler instead would make it call itself without end.
    m_modal = [inner = m_modal](QDialog *d) {
        // The dialog may point the session elsewhere before it is cancelled.
        fmAMain->SessionInfo.LocalDatabase = QStringLiteral("/elsewhere");
        return inner(d);
    };
    fmAMain->edbOpenExecute();
    EXPECT_EQ(fmAMain->SessionInfo.LocalDatabase, folder(QStringLiteral("shop")));
    EXPECT_EQ(dm1->dbDatabase1->directory(), folder(QStringLiteral("shop")));
    EXPECT_TRUE(DatabaseVerified);

    // A folder without a database: refused; nothing is left in it, and the
    // database open before stays open, with every action.
    QDir().mkpath(folder(QStringLiteral("blank")));
    // Taken before the refused attempt, to show below that the attempt changed no stored data.
    const QStringList shopBefore = DumpFolderDatabase(folder(QStringLiteral("shop")));
    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    answerDialog(folder(QStringLiteral("blank")));
    fmAMain->edbOpenExecute();
    EXPECT_EQ(m_responder->shownTexts(), QStringList {QStringLiteral("接続先にデータがありません。")});
    // Hidden entries are listed too, so a leftover file of that kind would also be found.
    EXPECT_EQ(QDir(folder(QStringLiteral("blank"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
    EXPECT_TRUE(DatabaseVerified);
    EXPECT_EQ(fmAMain->SessionInfo.LocalDatabase, folder(QStringLiteral("shop")));
    EXPECT_EQ(dm1->dbDatabase1->directory(), folder(QStringLiteral("shop")));
    EXPECT_EQ(fmAMain->panelText(0), folder(QStringLiteral("shop")));
    EXPECT_TRUE(action("eShiftSpec")->isEnabled());
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), shopBefore), "");
    // The history records the folder chosen, not the outcome: the refused one stands on top
    // although shop stays connected. The cancelled dialog added nothing.
    EXPECT_EQ(fmAMain->DBHistory,
              QStringList({folder(QStringLiteral("blank")), folder(QStringLiteral("shop"))}));
}

TEST_F(ConnectionDialogTest, NewDatabaseIsCreatedAndConnected)
{
    start();
    ASSERT_TRUE(DatabaseVerified);
    QString seen;

    // Only names with a folder part can be created.
    m_modal = [&](QDialog *d) {
        auto *dialog = static_cast<TfmdbNew *>(d);
        // A bare name keeps the button off; a full path turns it on although the test has created
        // nothing there.
        dialog->AvailableDatabasesComboBox->setEditText(QStringLiteral("shop"));
        EXPECT_FALSE(dialog->Btn_New->isEnabled());
        dialog->AvailableDatabasesComboBox->setEditText(folder(QStringLiteral("x")));
        EXPECT_TRUE(dialog->Btn_New->isEnabled());
        d->done(QDialog::Rejected);
        return int(QDialog::Rejected);
    };
    fmAMain->edbNewExecute();
    // Cancelling leaves the session on the sample database.
    EXPECT_EQ(fmAMain->SessionInfo.LocalDatabase, GetSampleDatabaseDir());
    EXPECT_TRUE(DatabaseVerified);

    m_responder->answer(Dialogs::mrOk);
    // The test makes none of these nested folders itself, so creation has to provide the whole
    // path.
    answerDialog(folder(QStringLiteral("new/deeper/shop")), &seen);
    fmAMain->edbNewExecute();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("データベースの作成が完了しました。"));
    EXPECT_TRUE(DatabaseVerified);
    EXPECT_EQ(fmAMain->panelText(0), folder(QStringLiteral("new/deeper/shop")));
    EXPECT_TRUE(action("eShiftSpec")->isEnabled());
    EXPECT_EQ(fmAMain->DBHistory.value(0), folder(QStringLiteral("new/deeper/shop")));
    EXPECT_EQ(seen, QStringLiteral("fmdbNew"));
}

// "新規作成" where a database of the program is already there (the one open,
// another shop's, or one of an older version) makes nothing, says so and
// stays on the database open before.
TEST_F(ConnectionDialogTest, NewDatabaseWhereOneIsThereSaysSoAndDoesNothing)
{
    buildDatabase(folder(QStringLiteral("shop")));
    buildDatabase(folder(QStringLiteral("other")), [](DbDatabase &db) {
        DbQuery q(&db);
        q.setSqlText(QStringLiteral("UPDATE BasicInf SET Password='other'"));
        q.execSql();
    });
    // The version stored for BasicInf is changed here, which is what makes this database the older
    // one.
    buildDatabase(
        folder(QStringLiteral("old")), [](DbDatabase &db) { db.setUserVersion(QStringLiteral("BasicInf"), 3, 0); });
    start();
    m_responder->answer(Dialogs::mrOk);
    answerDialog(folder(QStringLiteral("shop")));
    fmAMain->edbOpenExecute();
    ASSERT_TRUE(DatabaseVerified);
    for (const char *name : {"shop", "other", "old"}) {
        SCOPED_TRACE(name);
        const QString chosen = folder(QString::fromLatin1(name));
        const QStringList before = DumpFolderDatabase(chosen);
        // Empties the record of boxes, so that shownTexts holds just this round's message. The
        // answer for the round is queued only afterwards.
        m_responder->clear();
        m_responder->answer(Dialogs::mrOk);
        answerDialog(chosen);
        fmAMain->edbNewExecute();
        EXPECT_EQ(m_responder->shownTexts(),
            QStringList {QStringLiteral("指定した接続先にはデータベースが既にあります。何も作成していません。")});
        EXPECT_EQ(DumpDifference(DumpFolderDatabase(chosen), before), "");
        EXPECT_TRUE(DatabaseVerified);
        // Whichever folder was chosen, the connection stays on shop; in the first round the two
        // are the same folder.
        EXPECT_EQ(dm1->dbDatabase1->directory(), folder(QStringLiteral("shop")));
        EXPECT_EQ(fmAMain->panelText(0), folder(QStringLiteral("shop")));
        EXPECT_TRUE(action("eShiftSpec")->isEnabled());
    }
}

TEST_F(ConnectionDialogTest, NewDatabaseOverAnIncompleteOneKeepsItsData)
{
    buildDatabase(folder(QStringLiteral("half")), [](DbDatabase &db) {
        DbQuery q(&db);
        q.setSqlText(QStringLiteral("UPDATE BasicInf SET Password='kept'"));
        q.execSql();
        // One missing table makes the database incomplete, so the new action completes it instead
        // of refusing as in the test above.
        db.dropTable(QStringLiteral("scheHope"));
    });
    start();
    m_responder->answer(Dialogs::mrOk);
    answerDialog(folder(QStringLiteral("half")));
    fmAMain->edbNewExecute();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("データベースの作成が完了しました。"));
    EXPECT_TRUE(dm1->dbDatabase1->tableExists(QStringLiteral("scheHope")));
    // The password written before the table was dropped is in force after connecting, so the
    // existing row was kept and not replaced by a fresh one.
    EXPECT_EQ(CurrentBasicInf.Password, QStringLiteral("kept"));
}

} // namespace
