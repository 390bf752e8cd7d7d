#include "shell/ShellFixture.h"

#include "shell/uDbLogin.h"
#include "shell/uOption.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// The options dialog's hidden remote page against the database server.
class RemoteOptionsTest : public ShellFixture
{
public:
    void SetUp() override
    {
        ShellFixture::SetUp();
        RemoteLoginGiven = false;
    }

    void TearDown() override
    {
        RemoteLoginGiven = false;
        RemoteLoginUser.clear();
        RemoteLoginPassword.clear();
        ShellFixture::TearDown();
    }

    // Types port, user and password into the hidden page of "環境オプション"
    // and presses OK.
    void setRemoteOptions(int port, const QString &user, const QString &password)
    {
        bool seen = false;
        m_modal = [&](QDialog *d) {
            auto *options = qobject_cast<TfmOption *>(d);
            if (!options)
                return int(QDialog::Rejected);
            seen = true;
            options->FormShow();
            options->PortEdit->setText(QString::number(port));
            options->RemoteUserIDEdit->setText(user);
            options->RemotePasswordEdit->setText(password);
            options->Button1Click();
            return options->result();
        };
        action("eOption")->trigger();
        m_modal = nullptr;
        EXPECT_TRUE(seen);
    }
};

TEST_F(RemoteOptionsTest, HiddenPageValuesReachTheNextConnection)
{
    if (!ServerDb::active())
        GTEST_SKIP() << "needs the test database server";
    start();
    ASSERT_TRUE(moveToServer(QStringLiteral("remote")));
    ASSERT_TRUE(DatabaseVerified);
    const ServerDb::ConnInfo server = ServerDb::connInfo();
    const QString database = fmAMain->SessionInfo.RemoteDatabase;
    m_responder->clear();

    // A port nobody listens on: the next connection cannot reach the server.
    setRemoteOptions(1, server.user, server.password);
    EXPECT_EQ(fmAMain->SessionInfo.RemotePort, 1);
    EXPECT_FALSE(fmAMain->ConnectDatabase());
    ASSERT_EQ(m_responder->shownTexts().size(), 1);
    EXPECT_TRUE(m_responder->lastText().startsWith(
        QStringLiteral("データベースサーバーとの接続を確立できません。(db server '%1')").arg(server.host)))
        << m_responder->lastText().toStdString();

    // The right port and a wrong password: the server refuses, the login is
    // asked with the user of the page; cancelled, the login failed.
    setRemoteOptions(server.port, server.user, QStringLiteral("wrong"));
    QString offered;
    m_responder->answerDialog([&](QDialog *d) {
        if (auto *login = qobject_cast<TfmDbLogin *>(d)) {
            offered = login->UserName->text();
            login->CancelButton->click();
            return login->result();
        }
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(fmAMain->ConnectDatabase());
    EXPECT_EQ(offered, server.user);
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("提供されたログイン情報は無効です。"));

    // The page's password right: connected to the same database again.
    m_responder->clear();
    setRemoteOptions(server.port, server.user, server.password);
    EXPECT_TRUE(fmAMain->ConnectDatabase());
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->lastText().toStdString();
    EXPECT_EQ(dm1->dbSession1->remoteSettings().password, server.password);
    EXPECT_EQ(dm1->dbDatabase1->remoteDatabase(), database);
    EXPECT_EQ(m_responder->pendingDialogAnswers(), 0);
}

} // namespace
