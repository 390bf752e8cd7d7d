/*
 * Checks the helpers that turn Windows-style sub-paths into folders below the XDG data folder, and
 * those that give file names, version texts and user and computer names. The environment is shared
 * by the whole process, so tests that create data folders run in a fixture that redirects
 * XDG_DATA_HOME and restores it afterwards.
 */
#include "platform/xwinapi.h"

#include "platform/Exceptions.h"
#include "platform/Version.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Points the XDG data folder at a temporary one for the test's lifetime.
class XwinapiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = qgetenv("XDG_DATA_HOME");
        // qgetenv gives an empty array both for an unset and for an empty variable, so this flag
        // tells TearDown whether to restore or to unset.
        m_hadValue = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        // "data" does not exist yet, so the helper has to create the parent folder too.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    }
    void TearDown() override
    {
        if (m_hadValue)
            qputenv("XDG_DATA_HOME", m_saved);
        else
            qunsetenv("XDG_DATA_HOME");
    }

    // Destroyed with the fixture, after TearDown, so the variable no longer points here when the
    // folder is removed.
    QTemporaryDir m_dir;
    QByteArray m_saved;
    bool m_hadValue = false;
};

TEST_F(XwinapiTest, LocalAppDataFolderIsCreatedAndKeepsTheTrailingSeparator)
{
    const QString data = m_dir.filePath(QStringLiteral("data"));
    const struct
    {
        const char *subPath;
        const char *expected; // below the data folder
    } cases[] = {
        {"\\Morvandelle", "/Morvandelle"},
        {"\\Morvandelle\\", "/Morvandelle/"},
        {"/Morvandelle", "/Morvandelle"},
        {"/Morvandelle/", "/Morvandelle/"},
        {"\\Morvandelle\\stSample4", "/Morvandelle/stSample4"},
        {"Morvandelle", "/Morvandelle"},
    };
    // Backslashes become slashes, a missing leading separator is added, and a trailing one
    // survives only if it was given.
    for (const auto &c : cases) {
        const QString path = GetLocalAppDataFolder(QString::fromUtf8(c.subPath));
        EXPECT_EQ(path, data + QString::fromUtf8(c.expected)) << c.subPath;
        EXPECT_TRUE(QFileInfo(path).isDir()) << c.subPath;
    }
    // the settings file's place as start-up builds it
    EXPECT_EQ(GetLocalAppDataFolder(QStringLiteral("/Morvandelle")) + QLatin1Char('/') + GetIniFileName(),
        data + QStringLiteral("/Morvandelle/berotrim4.ini"));
}

TEST_F(XwinapiTest, CreationFailureStillGivesThePath)
{
    const QString blocker = m_dir.filePath(QStringLiteral("file"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // An ordinary file stands where the data folder should be, so no folder can be created below
    // it. TearDown still restores the value saved in SetUp.
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    EXPECT_EQ(GetLocalAppDataFolder(QStringLiteral("\\Morvandelle")), blocker + QStringLiteral("/Morvandelle"));
}

TEST(Xwinapi, NamesVersionsAndFolders)
{
    EXPECT_EQ(GetIniFileName(), QStringLiteral("berotrim4.ini"));
    EXPECT_TRUE(GetTempFolder().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(GetTempFolder()).isDir());
    EXPECT_EQ(QString::fromLatin1(VersionInfoKeys[10]), QStringLiteral("ProductVersion"));
    EXPECT_EQ(GetVersionInfoString(10), QStringLiteral(BEROTRIM_VERSION));
    EXPECT_EQ(GetVersionInfoString(9), QStringLiteral("ベロトリム"));
    // Index 0 gives an empty text without an error, while the indexes tested next throw.
    EXPECT_EQ(GetVersionInfoString(0), QString());
    EXPECT_THROW(GetVersionInfoString(12), Exception);
    EXPECT_THROW(GetVersionInfoString(-1), Exception);
    EXPECT_EQ(GetSpecialFolder(5), GetMyDocumentsFolder());
    EXPECT_FALSE(GetMyDocumentsFolder().isEmpty());
    EXPECT_EQ(GetSpecialFolder(9999), QString());

    const QString user = GetLoginUserName();
    EXPECT_LE(user.size(), 15);
    const QString computer = GetLocalComputerName();
    EXPECT_LE(computer.size(), 15);
    // A dot would mean that a domain came along with the host name.
    EXPECT_FALSE(computer.contains(QLatin1Char('.')));
}

} // namespace
