// The README's guide to a database on a server, run as written on a
// throw-away server (tests/support/readme_server_setup.sh), and the program
// then used as its last steps say: with the settings it gives, "新規作成"
// makes the shop's tables and "接続先" opens the database, encrypted too.
#include "shell/ShellFixture.h"

#include "maintenance/udbNew.h"
#include "maintenance/udbOpen.h"
#include "support/PrivateServer.h"
#include "support/UserInput.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include <iostream>

namespace {

class ReadmeServerSetupTest : public ShellFixture
{
public:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (const QString why = ServerDb::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << "runs against a database server only: " << why.toStdString();
        registerConnectionDialogs();
    }

    // The README's server section run on the server, on a machine whose
    // service manager starts the server after apt-get, or (unstarted) on
    // one where nothing does; the script's output.
    QByteArray runReadme(const PrivateServer &server, const QString &machine = QString())
    {
        const QString support = QDir::cleanPath(QStringLiteral(TEST_DATA_DIR "/../../support"));
        QDir().mkpath(QFileInfo(settingsPath()).path());
        QProcess setup;
        setup.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments
            = {QDir::cleanPath(support + QStringLiteral("/../../README.md")), server.dir(), settingsPath()};
        if (!machine.isEmpty())
            arguments << machine;
        setup.start(support + QStringLiteral("/readme_server_setup.sh"), arguments);
        EXPECT_TRUE(setup.waitForFinished(120000));
        const QByteArray output = setup.readAll();
        EXPECT_EQ(setup.exitCode(), 0) << output.toStdString();
        return output;
    }
};

TEST_F(ReadmeServerSetupTest, TheGuideAsWrittenLetsThePcsMakeAndOpenTheShopsDatabase)
{
    PrivateServer server;
    ASSERT_TRUE(server.started());
    const QByteArray output = runReadme(server);
    ASSERT_FALSE(HasFailure());

    // Every start opens the local database first.
    start();
    EXPECT_EQ(fmAMain->panelText(0), GetSampleDatabaseDir());

    // Once: "新規作成" on the remote choice lists the shop's database alone
    // and makes the program's tables in it.
    m_modal = [&](QDialog *d) {
        auto *dialog = static_cast<TfmdbNew *>(d);
        dialog->RemoteRadioButton->click();
        EXPECT_EQ(comboItems(dialog->AvailableDatabasesComboBox), QStringList {QStringLiteral("shop1")});
        dialog->Btn_New->click();
        return dialog->result();
    };
    m_responder->answer(Dialogs::mrOk);
    fmAMain->edbNewExecute();
    EXPECT_EQ(m_responder->shownTexts(), QStringList {QStringLiteral("データベースの作成が完了しました。")});
    EXPECT_EQ(fmAMain->panelText(0), QStringLiteral("\\\\Remote\\shop1"));

    // Then "接続先" opens it, over TLS when the settings ask for it (a
    // server without it refuses: RemoteConnectionTest).
    fmAMain->SessionInfo.RemoteEncryption = true;
    auto *open = static_cast<TfmdbOpen *>(fmdbOpen->dialog());
    m_modal = [&](QDialog *) {
        open->LocalRadioButton->click();
        open->RemoteRadioButton->click();
        EXPECT_EQ(open->AvailableDatabasesComboBox->currentText(), QStringLiteral("shop1"));
        open->btn_Connect->click();
        return open->result();
    };
    fmAMain->edbOpenExecute();
    EXPECT_TRUE(DatabaseVerified);
    EXPECT_EQ(fmAMain->panelText(0), QStringLiteral("\\\\Remote\\shop1"));
    EXPECT_TRUE(action("eShiftSpec")->isEnabled());
    EXPECT_EQ(m_responder->shownTexts().size(), 1) << m_responder->lastText().toStdString();
    if (HasFailure())
        std::cerr << output.toStdString();
}

// Where no service manager starts the server after the package is
// installed, the section starts it by hand before its first psql.
TEST_F(ReadmeServerSetupTest, TheGuideStartsTheServerWhereNothingElseDoes)
{
    PrivateServer server;
    ASSERT_TRUE(server.started());
    const QByteArray output = runReadme(server, QStringLiteral("unstarted"));
    EXPECT_TRUE(output.contains("ran ")) << output.toStdString();
}

} // namespace
