// The connection and new-database dialogs with a database server named in
// the settings, against the throw-away server of the tests: the remote
// choice lists the server's databases, the login is asked when the server
// needs one, and the connection errors reach the user as their messages.
#include "shell/ShellFixture.h"

#include "core/DatabaseChecks.h"
#include "maintenance/udbNew.h"
#include "maintenance/udbOpen.h"
#include "shell/uDbLogin.h"
#include "support/PrivateServer.h"
#include "support/ServerDb.h"
#include "support/UserInput.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace {

class RemoteConnectionTest : public ShellFixture
{
public:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (const QString why = ServerDb::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << "runs against a database server only: " << why.toStdString();
        m_server = ServerDb::connInfo();
        registerConnectionDialogs();
    }

    // [Session Info] naming the test server; `user` empty leaves the login
    // to the dialog.
    void writeServerSettings(const QString &user, const QString &password, int port = 0,
        const QString &host = QString(), const QString &database = QString())
    {
        writeSettings([&](TMemIniFile &ini) {
            const QString s = QStringLiteral("Session Info");
            if (!database.isEmpty())
                ini.writeString(s, QStringLiteral("RemoteDatabase"), database);
            ini.writeString(s, QStringLiteral("RemoteHost"), host.isEmpty() ? m_server.host : host);
            ini.writeInteger(s, QStringLiteral("RemotePort"), port ? port : m_server.port);
            ini.writeInteger(s, QStringLiteral("RemoteTimeout"), 10);
            if (!user.isEmpty()) {
                ini.writeString(s, QStringLiteral("RemoteUser"), user);
                ini.writeString(s, QStringLiteral("RemoteUserPassword"), password);
            }
        });
    }

    // Answers the next login dialog with a user and password (cancel when
    // the user is null).
    void answerLogin(const QString &user, const QString &password)
    {
        m_responder->answerDialog([=](QDialog *d) {
            auto *login = qobject_cast<TfmDbLogin *>(d);
            EXPECT_TRUE(login) << d->objectName().toStdString();
            if (!login || user.isNull())
                return int(QDialog::Rejected);
            login->UserName->setText(user);
            login->Password->setText(password);
            return int(QDialog::Accepted);
        });
    }

    // Answers the next 新規作成 by choosing the server database `name` and
    // pressing 実行.
    void answerNewOnServer(const QString &name)
    {
        m_modal = [name](QDialog *d) {
            auto *dialog = static_cast<TfmdbNew *>(d);
            dialog->RemoteRadioButton->click();
            dialog->AvailableDatabasesComboBox->setCurrentIndex(dialog->AvailableDatabasesComboBox->findText(name));
            dialog->Btn_New->click();
            return dialog->result();
        };
    }

    ServerDb::ConnInfo m_server;
};

TEST_F(RemoteConnectionTest, RemoteChoiceListsTheServersDatabasesAndCancelGoesBack)
{
    const QString first = ServerDb::createDatabase(QStringLiteral("shop"));
    const QString second = ServerDb::createDatabase(QStringLiteral("shop"));
    writeServerSettings(m_server.user, m_server.password);
    start();
    ASSERT_TRUE(DatabaseVerified);
    const QStringList history = fmAMain->DBHistory;
    auto *open = static_cast<TfmdbOpen *>(fmdbOpen->dialog());

    QStringList listed;
    m_modal = [&](QDialog *) {
        EXPECT_TRUE(open->SessionPanel->isVisibleTo(open));
        EXPECT_TRUE(open->LocalRadioButton->isChecked());
        open->RemoteRadioButton->click();
        listed = comboItems(open->AvailableDatabasesComboBox);
        EXPECT_FALSE(open->AvailableDatabasesComboBox->isEditable());
        EXPECT_FALSE(open->SelectButton->isVisibleTo(open));
        EXPECT_EQ(open->Label1->text(), QStringLiteral("リモートデータベース"));
        EXPECT_EQ(fmAMain->SessionInfo.SessionType, 1);
        EXPECT_TRUE(open->btn_Connect->isEnabled());
        // Going back to the local choice lists the folders again.
        open->LocalRadioButton->click();
        EXPECT_TRUE(open->AvailableDatabasesComboBox->isEditable());
        EXPECT_EQ(fmAMain->SessionInfo.SessionType, 0);
        open->RemoteRadioButton->click();
        open->Button1->click();
        return int(QDialog::Rejected);
    };
    fmAMain->edbOpenExecute();
    EXPECT_TRUE(listed.contains(first));
    EXPECT_TRUE(listed.contains(second));
    // The server's own databases are no shops.
    EXPECT_FALSE(listed.contains(QStringLiteral("template0")));
    EXPECT_FALSE(listed.contains(QStringLiteral("template1")));
    EXPECT_FALSE(listed.contains(QStringLiteral("postgres")));

    // Cancelled: the local database in force before is connected again.
    EXPECT_EQ(fmAMain->SessionInfo.SessionType, 0);
    EXPECT_EQ(dm1->dbSession1->sessionType(), DbSession::SessionType::Local);
    EXPECT_TRUE(DatabaseVerified);
    EXPECT_EQ(fmAMain->panelText(0), GetSampleDatabaseDir());
    EXPECT_EQ(fmAMain->DBHistory, history);
    EXPECT_TRUE(m_responder->shown().isEmpty()) << m_responder->lastText().toStdString();
}

TEST_F(RemoteConnectionTest, AServerDatabaseWithoutTheProgramsIsRefusedAndTheOneOpenBeforeStays)
{
    const QString empty = ServerDb::createDatabase(QStringLiteral("empty"));
    writeServerSettings(m_server.user, m_server.password);
    start();
    const QStringList history = fmAMain->DBHistory;
    auto *open = static_cast<TfmdbOpen *>(fmdbOpen->dialog());
    m_modal = [&](QDialog *) {
        open->RemoteRadioButton->click();
        open->AvailableDatabasesComboBox->setCurrentIndex(open->AvailableDatabasesComboBox->findText(empty));
        EXPECT_TRUE(open->btn_Connect->isEnabled());
        open->btn_Connect->click();
        return int(QDialog::Accepted);
    };
    // A database the administrator made but nobody filled: nothing to work
    // on there, and the local database open before stays.
    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    fmAMain->edbOpenExecute();
    EXPECT_EQ(m_responder->shownTexts(), QStringList {QStringLiteral("接続先にデータがありません。")});
    EXPECT_EQ(fmAMain->SessionInfo.SessionType, 0);
    EXPECT_EQ(dm1->dbSession1->sessionType(), DbSession::SessionType::Local);
    EXPECT_EQ(fmAMain->DBHistory, history);
    EXPECT_TRUE(DatabaseVerified);
    EXPECT_EQ(fmAMain->panelText(0), GetSampleDatabaseDir());
    EXPECT_TRUE(action("eShiftSpec")->isEnabled());
}

TEST_F(RemoteConnectionTest, NewDatabaseOnTheServerGetsTheProgramsTablesAndConnects)
{
    const QString made = ServerDb::createDatabase(QStringLiteral("made"));
    writeServerSettings(m_server.user, m_server.password);
    start();
    const QStringList history = fmAMain->DBHistory;
    m_modal = [&](QDialog *d) {
        auto *dialog = static_cast<TfmdbNew *>(d);
        EXPECT_TRUE(dialog->SessionPanel->isVisibleTo(dialog));
        dialog->RemoteRadioButton->click();
        dialog->AvailableDatabasesComboBox->setCurrentIndex(dialog->AvailableDatabasesComboBox->findText(made));
        EXPECT_TRUE(dialog->Btn_New->isEnabled());
        dialog->Btn_New->click();
        return dialog->result();
    };
    m_responder->answer(Dialogs::mrOk);
    fmAMain->edbNewExecute();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("データベースの作成が完了しました。"));
    EXPECT_TRUE(DatabaseVerified);
    EXPECT_EQ(fmAMain->panelText(0), QStringLiteral("\\\\Remote\\") + made);
    EXPECT_EQ(fmAMain->windowTitle(), QStringLiteral("ベロトリム 【カレンダー】 - \\\\Remote\\") + made);
    EXPECT_TRUE(action("eShiftSpec")->isEnabled());
    EXPECT_EQ(fmAMain->DBHistory, history);
    EXPECT_TRUE(CheckSession());

    // Connecting to it again later finds a database of the program.
    auto *open = static_cast<TfmdbOpen *>(fmdbOpen->dialog());
    m_modal = [&](QDialog *) {
        open->RemoteRadioButton->click();
        EXPECT_EQ(open->AvailableDatabasesComboBox->currentText(), made);
        open->btn_Connect->click();
        return open->result();
    };
    fmAMain->edbOpenExecute();
    EXPECT_TRUE(DatabaseVerified);
    EXPECT_EQ(dm1->dbDatabase1->remoteDatabase(), made);

    // "新規作成" on it again makes nothing and says so.
    answerNewOnServer(made);
    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    fmAMain->edbNewExecute();
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {QStringLiteral("指定した接続先にはデータベースが既にあります。何も作成していません。")});
    EXPECT_TRUE(DatabaseVerified);
    EXPECT_EQ(dm1->dbDatabase1->remoteDatabase(), made);
}

TEST_F(RemoteConnectionTest, GoingBackFromAServerOffersTheLocalFolderOpenLastAndConnectsToIt)
{
    // The shop's folder on this PC, as the settings name it (never chosen
    // in the connection dialog): the program starts on it.
    ShellSeams::setStartSessionHook(nullptr);
    const QString shop = folder(QStringLiteral("shop"));
    {
        const QByteArray server = qgetenv("BEROTRIM_TEST_SERVER");
        qunsetenv("BEROTRIM_TEST_SERVER");
        buildDatabase(shop);
        qputenv("BEROTRIM_TEST_SERVER", server);
    }
    const QString made = ServerDb::createDatabase(QStringLiteral("made"));
    writeServerSettings(m_server.user, m_server.password);
    writeSettings([&](TMemIniFile &ini) {
        ini.writeString(QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), shop);
    });
    start();
    ASSERT_EQ(fmAMain->panelText(0), shop);
    auto *open = static_cast<TfmdbOpen *>(fmdbOpen->dialog());
    // Over to a server: a new database there, then the same one through
    // 接続先; back each time, right away or after looking at the remote
    // choice in the dialog.
    for (const bool lookAtRemoteFirst : {false, true}) {
        SCOPED_TRACE(lookAtRemoteFirst);
        if (!lookAtRemoteFirst) {
            answerNewOnServer(made);
            m_responder->answer(Dialogs::mrOk);
            fmAMain->edbNewExecute();
        } else {
            m_modal = [&](QDialog *) {
                open->RemoteRadioButton->click();
                open->AvailableDatabasesComboBox->setCurrentIndex(open->AvailableDatabasesComboBox->findText(made));
                open->btn_Connect->click();
                return open->result();
            };
            fmAMain->edbOpenExecute();
        }
        ASSERT_EQ(fmAMain->panelText(0), QStringLiteral("\\\\Remote\\") + made);

        QString offered;
        m_modal = [&](QDialog *) {
            EXPECT_TRUE(open->LocalRadioButton->isChecked());
            if (lookAtRemoteFirst) {
                open->RemoteRadioButton->click();
                open->LocalRadioButton->click();
            }
            offered = open->AvailableDatabasesComboBox->currentText();
            EXPECT_TRUE(open->btn_Connect->isEnabled());
            open->btn_Connect->click();
            return open->result();
        };
        fmAMain->edbOpenExecute();
        EXPECT_EQ(offered, shop);
        EXPECT_EQ(dm1->dbSession1->sessionType(), DbSession::SessionType::Local);
        EXPECT_TRUE(DatabaseVerified);
        EXPECT_EQ(fmAMain->panelText(0), shop);
    }
}

TEST_F(RemoteConnectionTest, MissingOrRefusedLoginAsksAndCancelIs11287)
{
    ServerDb::createDatabase(QStringLiteral("shop"));
    writeServerSettings(QString(), QString());
    start();
    auto *open = static_cast<TfmdbOpen *>(fmdbOpen->dialog());
    fmdbOpen->ResetConnectionChoice();

    // No user in the settings: asked; a wrong password is refused by the
    // server and asked again; cancel stops with the login message.
    answerLogin(m_server.user, QStringLiteral("wrong"));
    answerLogin(QString(), QString());
    m_responder->answer(Dialogs::mrOk);
    open->RemoteRadioButton->click();
    EXPECT_EQ(m_responder->shownDialogs(), QStringList({QStringLiteral("fmDbLogin"), QStringLiteral("fmDbLogin")}));
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("提供されたログイン情報は無効です。"));
    EXPECT_FALSE(RemoteLoginGiven);
    EXPECT_EQ(open->AvailableDatabasesComboBox->count(), 0);
    EXPECT_FALSE(open->btn_Connect->isEnabled());

    // The next try asks again; the right login lists the databases and is
    // kept for the run.
    answerLogin(m_server.user, m_server.password);
    open->LocalRadioButton->click();
    open->RemoteRadioButton->click();
    EXPECT_EQ(m_responder->shownDialogs().size(), 3);
    EXPECT_GT(open->AvailableDatabasesComboBox->count(), 0);
    EXPECT_TRUE(RemoteLoginGiven);
    EXPECT_EQ(RemoteLoginUser, m_server.user);
    EXPECT_EQ(m_responder->pendingDialogAnswers(), 0);
    open->LocalRadioButton->click();
}

// Each way the server refuses is told as itself, naming the server or the
// database, and nothing is chosen in the refused database's stead.
TEST_F(RemoteConnectionTest, EachRefusalIsToldAsItselfAndNothingTakesItsPlace)
{
    const QString shop = ServerDb::createDatabase(QStringLiteral("shop"));
    writeServerSettings(m_server.user, m_server.password);
    start();
    auto *open = static_cast<TfmdbOpen *>(fmdbOpen->dialog());
    QComboBox *list = open->AvailableDatabasesComboBox;
    const TSessionInfo settings = fmAMain->SessionInfo;
    const struct
    {
        const char *what;
        std::function<void(TSessionInfo &)> change;
        QString text;
        bool listed;
    } cases[] = {
        {"nothing listens on port 1",
            [](TSessionInfo &i) {
                i.RemoteHost = QStringLiteral("localhost");
                i.RemotePort = 1;
            },
            QStringLiteral("データベースサーバーとの接続を確立できません。(db server 'localhost')"), false},
        {"a database the server lacks", [](TSessionInfo &i) { i.RemoteDatabase = QStringLiteral("no_such_shop"); },
            QStringLiteral("データベース 'no_such_shop' はデータベースサーバー '%1' にありません。").arg(m_server.host),
            true},
        {"encryption the server lacks", [](TSessionInfo &i) { i.RemoteEncryption = true; },
            QStringLiteral("データベースサーバー '%1' が暗号化された接続を拒否しました。").arg(m_server.host), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fmAMain->SessionInfo = settings;
        c.change(fmAMain->SessionInfo);
        fmdbOpen->ResetConnectionChoice();
        m_responder->answer(Dialogs::mrOk);
        open->RemoteRadioButton->click();
        EXPECT_EQ(m_responder->lastText(), c.text);
        EXPECT_EQ(comboItems(list).contains(shop), c.listed);
        EXPECT_EQ(list->currentIndex(), -1);
        EXPECT_FALSE(open->btn_Connect->isEnabled());
        open->LocalRadioButton->click();
    }
    EXPECT_EQ(m_responder->shownTexts().size(), 3);

    // Connecting to a database the server lacks: said so by name, and the
    // status bar no longer names the folder that was open before.
    TSessionInfo &info = fmAMain->SessionInfo;
    info = settings;
    info.RemoteDatabase = QStringLiteral("no_such_database");
    info.SessionType = 1;
    ConfigureSession(info);
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(fmAMain->ConnectDatabase());
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("データベース 'no_such_database' はデータベースサーバー '%1' にありません。")
            .arg(m_server.host));
    EXPECT_FALSE(action("eShiftSpec")->isEnabled());
    EXPECT_EQ(fmAMain->panelText(0), QStringLiteral("（未接続）"));
}

TEST_F(RemoteConnectionTest, LoginDialogNamesTheDatabaseItLogsInto)
{
    const QString shop = ServerDb::createDatabase(QStringLiteral("shop"));
    writeServerSettings(QString(), QString(), 0, QString(), shop);
    start();
    auto *open = static_cast<TfmdbOpen *>(fmdbOpen->dialog());
    fmdbOpen->ResetConnectionChoice();
    QString shown;
    m_responder->answerDialog([&](QDialog *d) {
        auto *login = qobject_cast<TfmDbLogin *>(d);
        EXPECT_TRUE(login);
        if (!login)
            return int(QDialog::Rejected);
        shown = login->DatabaseName->text();
        login->UserName->setText(m_server.user);
        login->Password->setText(m_server.password);
        return int(QDialog::Accepted);
    });
    open->RemoteRadioButton->click();
    EXPECT_EQ(shown, shop);
    EXPECT_EQ(open->AvailableDatabasesComboBox->currentText(), shop);
    EXPECT_TRUE(m_responder->shown().isEmpty()) << m_responder->lastText().toStdString();
    open->LocalRadioButton->click();
}

// The server's access rules admit the shop's database only, as the
// administrator's guide sets them up: the databases are listed through it,
// with the settings' login, and the server's own database stays out.
TEST_F(RemoteConnectionTest, AServerAdmittingOnlyTheShopsDatabaseStillListsIt)
{
    PrivateServer server;
    ASSERT_TRUE(server.started());
    m_server = ServerDb::connInfo();
    const QString shop = ServerDb::createDatabase(QStringLiteral("shop"));
    ASSERT_TRUE(server.allowOnly({QStringLiteral("local all all trust"),
        QStringLiteral("host %1 %2 127.0.0.1/32 scram-sha-256").arg(shop, m_server.user)}));
    writeServerSettings(m_server.user, m_server.password, 0, QString(), shop);
    start();

    for (const char *dialogName : {"接続先", "新規作成"}) {
        SCOPED_TRACE(dialogName);
        std::unique_ptr<TConnectionDialogService> owned;
        TConnectionDialogService *service = fmdbOpen;
        if (QLatin1String(dialogName) == QLatin1String("新規作成")) {
            owned.reset(maintenanceScreens().createNewDialog(fmAMain, &fmAMain->SessionInfo, &fmAMain->DBHistory));
            service = owned.get();
        }
        auto *dialog = static_cast<TdbConnectDialog *>(service->dialog());
        service->ResetConnectionChoice();
        dialog->RemoteRadioButton->click();
        EXPECT_TRUE(m_responder->shown().isEmpty()) << m_responder->lastText().toStdString();
        EXPECT_EQ(comboItems(dialog->AvailableDatabasesComboBox), QStringList {shop});
        EXPECT_EQ(dialog->AvailableDatabasesComboBox->currentText(), shop);
        dialog->LocalRadioButton->click();
    }

    // A database the rules do not admit is refused as such, never as a
    // wrong login: the message names the database and the server and both
    // causes the program cannot tell apart through such rules, whether the
    // database is there (the server's own), missing, or named in Japanese.
    TSessionInfo &info = fmAMain->SessionInfo;
    for (const QString &database :
        {QStringLiteral("postgres"), QStringLiteral("no_such_database"), QStringLiteral("本店２")}) {
        SCOPED_TRACE(database.toStdString());
        m_responder->clear();
        info.RemoteDatabase = database;
        info.SessionType = 1;
        ConfigureSession(info);
        m_responder->answer(Dialogs::mrOk);
        EXPECT_FALSE(fmAMain->ConnectDatabase());
        EXPECT_EQ(m_responder->shownTexts(),
            QStringList {QStringLiteral("DB認証できませんでした。(データベースサーバー '%1' はデータベース '%2' "
                                        "への接続を受け付けません。データベースがないか、サーバーの pg_hba.conf "
                                        "がこのPCからの接続を許可していません。)")
                             .arg(m_server.host, database)});
        EXPECT_EQ(fmAMain->panelText(0), QStringLiteral("（未接続）"));
    }
}

} // namespace
