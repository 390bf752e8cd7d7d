#include "shell/ShellFixture.h"

#include "shell/uDbLogin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The program's side of a session on a database server: the login dialog
// the session asks through, and what the settings hand to the session.
class RemoteSessionTest : public ShellFixture
{
public:
    // Answers the next login dialog: checks what it offers, then types the
    // user and password and presses OK (cancel when user is null).
    void answerLogin(const QString &user, const QString &password, QString *offeredUser = nullptr)
    {
        m_responder->answerDialog([=](QDialog *d) {
            auto *login = qobject_cast<TfmDbLogin *>(d);
            EXPECT_TRUE(login);
            if (!login)
                return int(QDialog::Rejected);
            EXPECT_EQ(login->windowTitle(), QStringLiteral("データベースへのログイン"));
            EXPECT_EQ(login->Password->echoMode(), QLineEdit::Password);
            if (offeredUser)
                *offeredUser = login->UserName->text();
            if (user.isNull()) {
                login->CancelButton->click();
                return login->result();
            }
            login->UserName->setText(user);
            login->Password->setText(password);
            login->OKButton->click();
            return login->result();
        });
    }
};

TEST_F(RemoteSessionTest, LoginDialogKeepsWhatWasTypedAndCancelAsksAgainNextTime)
{
    start();
    ASSERT_TRUE(dm1);
    QString offered;

    // Cancel: the login stops and nothing is kept.
    answerLogin(QString(), QString(), &offered);
    QString user = QStringLiteral("settings_user"), password = QStringLiteral("pw");
    EXPECT_FALSE(dm1->dbSession1RemoteLogin(dm1->dbSession1, user, password));
    EXPECT_EQ(offered, QStringLiteral("settings_user"));
    EXPECT_FALSE(RemoteLoginGiven);
    EXPECT_EQ(m_responder->shownDialogs(), QStringList({QStringLiteral("fmDbLogin")}));

    // The next attempt asks again; what is typed (64 characters at most) is
    // kept for the session's later configurations.
    answerLogin(QStringLiteral("tanaka"), QStringLiteral("p").repeated(80));
    EXPECT_TRUE(dm1->dbSession1RemoteLogin(dm1->dbSession1, user, password));
    EXPECT_EQ(m_responder->shownDialogs().size(), 2);
    EXPECT_TRUE(RemoteLoginGiven);
    EXPECT_EQ(user, QStringLiteral("tanaka"));
    EXPECT_EQ(password.size(), 64);
    EXPECT_EQ(RemoteLoginUser, QStringLiteral("tanaka"));

    TSessionInfo info = fmAMain->SessionInfo;
    info.SessionType = 1;
    info.RemoteUser = QStringLiteral("settings_user");
    ConfigureSession(info);
    EXPECT_EQ(dm1->dbSession1->remoteSettings().user, QStringLiteral("tanaka"));
    EXPECT_EQ(dm1->dbSession1->remoteSettings().password, QStringLiteral("p").repeated(64));

    // A cancel later on drops the kept login: the settings' user is offered
    // again.
    answerLogin(QString(), QString());
    EXPECT_FALSE(dm1->dbSession1RemoteLogin(dm1->dbSession1, user, password));
    EXPECT_FALSE(RemoteLoginGiven);
    ConfigureSession(info);
    EXPECT_EQ(dm1->dbSession1->remoteSettings().user, QStringLiteral("settings_user"));
    EXPECT_EQ(m_responder->pendingDialogAnswers(), 0);
}

} // namespace
