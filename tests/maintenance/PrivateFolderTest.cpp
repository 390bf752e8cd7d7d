// The engine's private folder, where backups keep their scratch copies of
// the shop's data: each user's own, closed to everybody else, never one that
// another user made, and emptied when the program ends. Two users need root
// (the tests run as root in CI): the second runs this program once more.
#include "shell/ShellFixture.h"

#include "core/DatabaseChecks.h"
#include "maintenance/udbBackup.h"
#include "support/TempFolderSwitch.h"
#include "support/TestChild.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PrivateFolderTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        // The temporary folder every user shares (sticky, open to all), one
        // of the test's own; a child started by the test gets it too.
        const QString shared = TestChild::isChild() ? TestChild::value("TMP") : m_tmp.path();
        if (!TestChild::isChild())
            ::chmod(QFile::encodeName(shared).constData(), 01777);
        m_tmpSwitch.to(shared);
        ShellFixture::SetUp();
        registerMaintenanceScreens();
    }

    // The program started on a shop of its own.
    void startOnShop()
    {
        buildDatabase(folder(QStringLiteral("shop")));
        writeSettings([this](TMemIniFile &ini) {
            ini.writeString(
                QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), folder(QStringLiteral("shop")));
        });
        start();
        ASSERT_TRUE(DatabaseVerified);
    }

    // 保守 → バックアップ into a file of the shop's folder; the messages the
    // user saw.
    QStringList backUp()
    {
        m_responder->clear();
        m_responder->answer(Dialogs::mrOk);
        m_responder->answer(Dialogs::mrOk);
        m_modal = [this](QDialog *d) {
            auto *dialog = qobject_cast<TfmdbBackup *>(d);
            EXPECT_TRUE(dialog);
            if (!dialog)
                return int(QDialog::Rejected);
            dialog->FormShow();
            dialog->ComboBox1->setCurrentIndex(3);
            dialog->ComboBox1Select();
            dialog->BackupFileName->setText(folder(QStringLiteral("shop/copy.bkp")));
            dialog->ExeButtonClick();
            return dialog->result();
        };
        fmAMain->edbBackupExecute();
        return m_responder->shownTexts();
    }

    // "" when path is a folder (no link) of user uid's, closed to others.
    static std::string closedFolderOf(const QString &path, uid_t uid)
    {
        struct stat st = {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return "missing: " + path.toStdString();
        if (!S_ISDIR(st.st_mode))
            return "no folder: " + path.toStdString();
        if (st.st_uid != uid)
            return "owned by " + std::to_string(st.st_uid) + ": " + path.toStdString();
        if ((st.st_mode & 0777) != 0700)
            return "mode " + std::to_string(st.st_mode & 0777) + ": " + path.toStdString();
        return "";
    }

    static const passwd *nobody() { return ::getpwnam("nobody"); }

    QTemporaryDir m_tmp;
    TempFolderSwitch m_tmpSwitch;
};

// The second user's side: its own shop in its own home, backed up through
// the screen; says its private folder, then ends as the program does.
TEST_F(PrivateFolderTest, SecondUserSide)
{
    if (!TestChild::isChild())
        GTEST_SKIP() << "the child's side of the other tests";
    startOnShop();
    const QStringList shown = backUp();
    EXPECT_EQ(shown, QStringList {QStringLiteral("バックアップに成功しました。")});
    const QString mine = GetPrivateDirectory();
    EXPECT_NE(mine, TestChild::value("FIRST"));
    EXPECT_EQ(closedFolderOf(mine, ::geteuid()), "");
    TestChild::say(QByteArray("folder ").append(QFile::encodeName(mine)).constData());
}

TEST_F(PrivateFolderTest, TwoUsersBackUpEachThroughAFolderOfTheirOwnGoneWhenTheProgramEnds)
{
    const passwd *other = nobody();
    if (::geteuid() != 0 || !other)
        GTEST_SKIP() << "a second user needs root and the user nobody";
    startOnShop();
    EXPECT_EQ(backUp(), QStringList {QStringLiteral("バックアップに成功しました。")});
    const QString first = GetPrivateDirectory();
    EXPECT_EQ(closedFolderOf(first, 0), "");
    EXPECT_TRUE(first.startsWith(m_tmp.path()));

    // The second user, with a home of its own, while the first one's folder
    // stays.
    const QString home = m_tmp.filePath(QStringLiteral("second-home"));
    QDir().mkpath(home);
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), other->pw_uid, other->pw_gid), 0);
    // The program's test binary must be reachable by that user.
    TestChild second(QStringLiteral("PrivateFolderTest.SecondUserSide"),
        {{QStringLiteral("MODE"), QStringLiteral("second")}, {QStringLiteral("TMP"), m_tmp.path()},
            {QStringLiteral("FIRST"), first}},
        int(other->pw_uid), int(other->pw_gid), home);
    ASSERT_TRUE(second.waitFor("folder ", 60000)) << second.output();
    EXPECT_TRUE(second.finished(60000)) << second.output();
    const std::string out = second.output();
    const auto at = out.find("folder ");
    ASSERT_NE(at, std::string::npos) << out;
    const QString itsFolder = QString::fromStdString(out.substr(at + 7, out.find('\n', at) - at - 7));
    // Its scratch folder went with its end; this user's stays untouched.
    EXPECT_NE(itsFolder, first);
    EXPECT_FALSE(QFileInfo::exists(itsFolder)) << itsFolder.toStdString();
    EXPECT_EQ(closedFolderOf(first, 0), "");

    // And this program's end takes its own away.
    destroyStartupForms();
    EXPECT_FALSE(QFileInfo::exists(first));
}

TEST_F(PrivateFolderTest, AFolderOfItsNameThatAnotherUserMadeOrCanReachIsNeverUsed)
{
    const passwd *other = nobody();
    if (::geteuid() != 0 || !other)
        GTEST_SKIP() << "planting another user's folder needs root and the user nobody";
    const QString named = GetPrivateDirectory();
    const QString elsewhere = m_tmp.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    const QByteArray path = QFile::encodeName(named);
    struct Case
    {
        const char *planted;
        std::function<void()> plant;
    } cases[] = {
        {"another user's folder",
            [&] {
                ::mkdir(path.constData(), 0777);
                ::chmod(path.constData(), 0777);
                ASSERT_EQ(::chown(path.constData(), other->pw_uid, other->pw_gid), 0);
            }},
        {"another user's closed folder",
            [&] {
                ::mkdir(path.constData(), 0700);
                ASSERT_EQ(::chown(path.constData(), other->pw_uid, other->pw_gid), 0);
            }},
        {"a link to a folder",
            [&] { ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), path.constData()), 0); }},
        {"a link to another of this user's closed folders",
            [&] {
                ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
                ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), path.constData()), 0);
            }},
        {"this user's folder open to all",
            [&] {
                ::mkdir(path.constData(), 0777);
                ::chmod(path.constData(), 0777);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.planted);
        ::unlink(path.constData());
        QDir(named).removeRecursively();
        c.plant();
        startOnShop();
        const QString used = GetPrivateDirectory();
        EXPECT_NE(used, named);
        EXPECT_EQ(closedFolderOf(used, 0), "");
        EXPECT_EQ(backUp(), QStringList {QStringLiteral("バックアップに成功しました。")});
        EXPECT_EQ(dm1->dbSession1->privateDir(), used);
        destroyStartupForms();
        // Nothing of the shop went through the planted one.
        EXPECT_EQ(QDir(named).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        EXPECT_FALSE(QFileInfo::exists(used));
    }

    // A session told to use such a folder refuses the backup and says why.
    startOnShop();
    fmAMain->SessionInfo.PrivateDir = named;
    ConfigureSession(fmAMain->SessionInfo);
    dm1->dbSession1->open();
    DatabaseVerified = fmAMain->ConnectDatabase();
    ASSERT_TRUE(DatabaseVerified);
    const QStringList shown = backUp();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.at(0).startsWith(QStringLiteral("バックアップに失敗しました。\n"))) << shown.at(0).toStdString();
    EXPECT_TRUE(shown.at(0).contains(QStringLiteral("作業用の一時フォルダーを使えません。")))
        << shown.at(0).toStdString();
    EXPECT_TRUE(shown.at(0).contains(named)) << shown.at(0).toStdString();
    EXPECT_EQ(QDir(named).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// The manual page names the folder where the program puts it: this user's
// own, under the temporary folder, by the user's number.
TEST_F(PrivateFolderTest, TheManualPageNamesThisUsersFolder)
{
    if (TestChild::isChild())
        GTEST_SKIP() << "the first user's side only";
    EXPECT_EQ(GetPrivateDirectory(), m_tmp.path() + QStringLiteral("/Velotrim-%1").arg(::geteuid()));
    QFile page(QStringLiteral(TEST_BINARY_DIR "/../../data/berotrim4.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly | QIODevice::Text)) << page.fileName().toStdString();
    const QStringList lines = QString::fromUtf8(page.readAll()).split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral(".IR $TMPDIR /Velotrim\\- uid /")));
    EXPECT_TRUE(lines.filter(QStringLiteral("Velotrim/")).isEmpty())
        << lines.filter(QStringLiteral("Velotrim/")).join(u'\n').toStdString();
}

} // namespace
