// Two PCs on a database server that restarts under them: the settings
// dialog of one holds typed values, the other holds the same row read; each
// saves afterwards as if nothing had happened, and a server still away is
// reported by name with nothing saved.
#include "shell/uBasicInf.h"

#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"
#include "core/Globals.h"
#include "core/SessionSettings.h"
#include "core/udm1.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "support/PrivateServer.h"
#include "support/ScriptedResponder.h"
#include "support/ServerSession.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ServerRestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = ServerDb::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << "runs against a database server only: " << why.toStdString();
        m_server = std::make_unique<PrivateServer>();
        ASSERT_TRUE(m_server->started());
        m_ini = std::make_unique<TMemIniFile>(m_home.filePath(QStringLiteral("berotrim4.ini")));
        IniSettings = m_ini.get();
        dm1 = new Tdm1;
        m_responder = std::make_unique<ScriptedResponder>();
        CurrentBasicInf = TBasicInf();
        const QString shop = m_home.filePath(QStringLiteral("shop"));
        TSessionInfo info;
        LoadSessionInfo(info);
        info.LockRetryCount = 1;
        info.LockWaitTime = 10;
        ServerDb::pointAt(info, shop);
        ConfigureSession(info);
        dm1->dbSession1->open();
        ASSERT_TRUE(EstablishConnection(info));
        ASSERT_TRUE(CreateMissingTables());
        for (DbTable *t : dm1->sharedTables())
            t->open();
        m_database = ServerDb::databaseFor(shop);

        // The other PC: a session of its own with the row read.
        m_otherSession = std::make_unique<DbSession>(QStringLiteral("otherpc"));
        m_otherSession->setLockRetryCount(1);
        m_otherSession->setLockWaitTime(10);
        m_otherSession->addPassword(QString::fromLatin1(TablePassword1));
        m_otherSession->addPassword(QString::fromLatin1(TablePassword2));
        ServerDb::useFor(*m_otherSession, shop);
        m_otherDb = std::make_unique<DbDatabase>(m_otherSession.get(), QStringLiteral("zavurad"));
        m_otherDb->open();
        m_otherBasic = std::make_unique<DbTable>(m_otherDb.get(), QStringLiteral("BasicInf"));
        m_otherBasic->open();

        m_dialog = std::make_unique<TfmBasicInf>();
        m_dialog->show();
        if (m_dialog->OkButton->isEnabled()) { // a fresh row's defaults settled first
            QTest::mouseClick(m_dialog->OkButton, Qt::LeftButton);
            m_dialog->show();
        }
        ASSERT_FALSE(m_dialog->OkButton->isEnabled());
    }

    void TearDown() override
    {
        m_dialog.reset();
        m_otherBasic.reset();
        m_otherDb.reset();
        m_otherSession.reset();
        m_responder.reset();
        delete dm1;
        dm1 = nullptr;
        CurrentBasicInf = TBasicInf();
        IniSettings = nullptr;
        m_ini.reset();
        m_server.reset();
    }

    // The shop name as stored, read past the program.
    QString storedName()
    {
        return ServerDb::detail::adminValue(QStringLiteral("SELECT storename FROM basicinf"), m_database);
    }

    void typeStoreName(const QString &text)
    {
        QLineEdit *edit = m_dialog->StoreName;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
    }

    QTemporaryDir m_home;
    std::unique_ptr<PrivateServer> m_server;
    std::unique_ptr<TMemIniFile> m_ini;
    std::unique_ptr<ScriptedResponder> m_responder;
    QString m_database;
    std::unique_ptr<DbSession> m_otherSession;
    std::unique_ptr<DbDatabase> m_otherDb;
    std::unique_ptr<DbTable> m_otherBasic;
    std::unique_ptr<TfmBasicInf> m_dialog;
};

TEST_F(ServerRestartTest, BothPcsSaveAfterTheServerRestarted)
{
    typeStoreName(QStringLiteral("支店"));
    ASSERT_TRUE(m_dialog->OkButton->isEnabled());
    ASSERT_TRUE(m_server->restart());

    // This PC's typed values are saved, its lock held throughout.
    QTest::mouseClick(m_dialog->OkButton, Qt::LeftButton);
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->lastText().toStdString();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(storedName(), QStringLiteral("支店"));
    EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Browse);

    // The PC that was idle meanwhile reads, edits and saves too.
    m_otherBasic->refresh();
    EXPECT_EQ(m_otherBasic->fieldByName(QStringLiteral("StoreName"))->asString(), QStringLiteral("支店"));
    m_otherBasic->edit();
    m_otherBasic->fieldByName(QStringLiteral("StoreName"))->setAsString(QStringLiteral("本店"));
    EXPECT_NO_THROW(m_otherBasic->post());
    EXPECT_EQ(storedName(), QStringLiteral("本店"));
}

TEST_F(ServerRestartTest, AServerStillAwayIsNamedAndTheTypedValuesWaitForIt)
{
    typeStoreName(QStringLiteral("支店"));
    m_otherBasic->refresh();
    ASSERT_TRUE(m_server->down());

    m_responder->answer(Dialogs::mrOk);
    QTest::mouseClick(m_dialog->OkButton, Qt::LeftButton);
    ASSERT_EQ(m_responder->shownTexts().size(), 1);
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("データベースサーバーとの接続を確立できません。(db server '%1')")
            .arg(ServerDb::connInfo().host));
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Edit);
    EXPECT_EQ(m_dialog->StoreName->text(), QStringLiteral("支店"));

    // Back again: the other PC was first to take the row, so this one is
    // told so and keeps its values until the other lets go.
    ASSERT_TRUE(m_server->up());
    m_otherBasic->refresh();
    m_otherBasic->edit();
    m_responder->answer(Dialogs::mrOk);
    QTest::mouseClick(m_dialog->OkButton, Qt::LeftButton);
    ASSERT_EQ(m_responder->shownTexts().size(), 2);
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("ロック"))) << m_responder->lastText().toStdString();
    EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Edit);
    EXPECT_EQ(storedName(), QString());
    m_otherBasic->cancel();
    QTest::mouseClick(m_dialog->OkButton, Qt::LeftButton);
    EXPECT_EQ(m_responder->shownTexts().size(), 2);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(storedName(), QStringLiteral("支店"));
    // Its lock went with the save.
    m_otherBasic->refresh();
    EXPECT_NO_THROW(m_otherBasic->edit());
    m_otherBasic->cancel();
}

} // namespace
