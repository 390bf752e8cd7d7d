/*
 * Checks how session settings stored in the INI file become a TSessionInfo, and how that record
 * then drives a local connection or the remote server settings. A test writes keys through
 * IniSettings, calls LoadSessionInfo, passes the record to ConfigureSession, opens the session and
 * calls EstablishConnection, in that order. Dialogs go to m_responder, so the answer is queued
 * before the call that asks, and the messages are counted afterwards. Other tests cover the
 * write-back of paths, the database history and the names of upgrade backups.
 */
#include "support/DataFixture.h"
#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

using SessionSettingsTest = DataFixture;

TEST_F(SessionSettingsTest, WithoutSettingsEverythingTakesItsDefault)
{
    TSessionInfo info;
    // Type and port start at values other than the defaults, so the checks below prove that
    // loading overwrites both: type 1 becomes 0 and port 1 becomes 12005.
    info.SessionType = 1;
    info.RemotePort = 1;
    LoadSessionInfo(info);
    const QString sample = GetSampleDatabaseDir();
    EXPECT_TRUE(sample.startsWith(m_home.path()));
    EXPECT_TRUE(sample.endsWith(QStringLiteral("/Morvandelle/stSample4")));
    // The program's folder is made even before any database exists.
    EXPECT_TRUE(QFileInfo(GetProgramDataFolder()).isDir());
    // QDir::filePath joins without cleaning, so both sides keep their trailing /.. and the
    // comparison shows that stSample4 lies directly inside the program's folder.
    EXPECT_EQ(QDir(sample).filePath(QStringLiteral("..")), GetProgramDataFolder() + QStringLiteral("/stSample4/.."));
    EXPECT_EQ(info.LocalDatabase, sample);
    EXPECT_EQ(info.FileDirectory, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(info.SessionType, 0);
    EXPECT_EQ(info.LockProtocol, 0);
    EXPECT_EQ(info.LockRetryCount, 5);
    EXPECT_EQ(info.LockWaitTime, 100);
    EXPECT_EQ(info.RemoteAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(info.RemotePort, 12005);
    EXPECT_EQ(info.RemotePingInterval, 60);
    EXPECT_EQ(info.RemoteTimeout, 300);
    EXPECT_EQ(info.RemoteEncryptionPassword, QStringLiteral("quintabrake"));
    EXPECT_EQ(info.ProgressSteps, 20);
    EXPECT_EQ(info.PrivateDir, GetPrivateDirectory());
    EXPECT_TRUE(m_responder->shown().isEmpty());
}

TEST_F(SessionSettingsTest, ValuesAreReadAndOutOfRangeOnesReportedOnce)
{
    const QString s = QStringLiteral("Session Info");
    IniSettings->writeString(s, QStringLiteral("RemoteHost"), QStringLiteral("server1"));
    IniSettings->writeString(s, QStringLiteral("LockWaitTime"), QStringLiteral("250"));
    IniSettings->writeString(s, QStringLiteral("RemoteTracing"), QStringLiteral("1"));
    // Text too long for its field is cut, not reported: these 80 characters come back as 64.
    IniSettings->writeString(s, QStringLiteral("RemoteUser"), QStringLiteral("u").repeated(80));
    struct Bad {
        const char *key;
        const char *value;
    };
    // Each value is out of range and leaves its field at the usual value, so port 70000 gives
    // 12005. For compression, 256 cut to one byte would also give 0, so there it is the key's name
    // in the message that shows the refusal.
    const Bad bad[] = {{"RemotePort", "70000"}, {"LockRetryCount", "-1"}, {"RemoteCompression", "256"}};
    for (const Bad &b : bad)
        IniSettings->writeString(s, QString::fromLatin1(b.key), QString::fromLatin1(b.value));

    m_responder->answer(Dialogs::mrOk);
    TSessionInfo info;
    LoadSessionInfo(info);
    EXPECT_EQ(info.RemoteHost, QStringLiteral("server1"));
    EXPECT_EQ(info.LockWaitTime, 250);
    EXPECT_TRUE(info.RemoteTrace);
    EXPECT_EQ(info.RemoteUser.size(), 64);
    EXPECT_EQ(info.RemotePort, 12005);
    EXPECT_EQ(info.LockRetryCount, 5);
    EXPECT_EQ(info.RemoteCompression, 0);
    // Three refused values share one dialog. The assertion stops the test if nothing was shown,
    // since the loop reads the text of the last message.
    ASSERT_EQ(m_responder->shown().size(), 1);
    for (const Bad &b : bad)
        EXPECT_TRUE(m_responder->lastText().contains(QString::fromLatin1(b.key))) << b.key;

    // The refused values still let the program connect.
    EXPECT_TRUE(connectTo(folder(QStringLiteral("shop"))));
}

TEST_F(SessionSettingsTest, SampleMarkerAndEmptyTextMeanTheSampleFolder)
{
    const QString sample = GetSampleDatabaseDir();
    for (const QString &text : {SampleDatabaseMarker, QString()})
        EXPECT_EQ(resolveLocalDatabase(text), sample);
    EXPECT_EQ(resolveLocalDatabase(QStringLiteral("/data/shop")), QStringLiteral("/data/shop"));

    IniSettings->writeString(QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), SampleDatabaseMarker);
    EXPECT_EQ(GetLocalDatabaseDir(), sample);
    TSessionInfo info;
    LoadSessionInfo(info);
    // Loading keeps the marker as written, whereas GetLocalDatabaseDir resolves it. The record can
    // therefore hold text that is not a path, and it is resolved on the way to the connection.
    EXPECT_EQ(info.LocalDatabase, SampleDatabaseMarker);
    ConfigureSession(info);
    dm1->dbSession1->open();
    ASSERT_TRUE(EstablishConnection(info));
    EXPECT_EQ(QDir(dm1->dbDatabase1->directory()).canonicalPath(), QDir(sample).canonicalPath());
}

TEST_F(SessionSettingsTest, OverlongFolderIsRefusedNotCut)
{
    // 200 two-byte characters: 400 CP932 bytes.
    const QString longName = folder(QStringLiteral("店").repeated(200));
    IniSettings->writeString(QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), longName);
    TSessionInfo info;
    LoadSessionInfo(info);
    // The load keeps the whole name, unlike the user name that is cut to 64 characters: a
    // shortened path would point to another folder. The refusal comes when connecting.
    EXPECT_EQ(info.LocalDatabase, longName);
    ConfigureSession(info);
    dm1->dbSession1->open();
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(EstablishConnection(info));
    EXPECT_EQ(m_responder->shown().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(longName));
    EXPECT_FALSE(dm1->dbDatabase1->isConnected());
}

TEST_F(SessionSettingsTest, OnlyThePathsAreWrittenBack)
{
    TSessionInfo info;
    LoadSessionInfo(info);
    info.LocalDatabase = QStringLiteral("/srv/shop");
    info.FileDirectory = QStringLiteral("/home/x/Documents");
    info.RemotePort = 9999;
    info.LockRetryCount = 2;
    SaveSessionPaths(info);
    EXPECT_EQ(IniSettings->readSection(QStringLiteral("Session Info")),
              (QStringList{QStringLiteral("FileDirectory"), QStringLiteral("LocalDatabase")}));
    EXPECT_EQ(IniSettings->readString(QStringLiteral("session info"), QStringLiteral("LOCALDATABASE"), QString()),
              QStringLiteral("/srv/shop"));
}

TEST_F(SessionSettingsTest, DatabaseHistory)
{
    // The old entry shows that loading replaces the caller's list even when there is nothing to
    // read.
    QStringList list{QStringLiteral("stale")};
    LoadDatabaseHistory(list); // no file on disk yet
    EXPECT_TRUE(list.isEmpty());

    SaveDatabaseHistory({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")});
    // Keys count from 0, so History1 holds /b. Blanking it leaves a gap that the load skips, going
    // on to History2 instead of stopping.
    IniSettings->writeString(QStringLiteral("DBHistory"), QStringLiteral("History1"), QString());
    IniSettings->updateFile();
    LoadDatabaseHistory(list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("/a"), QStringLiteral("/c")}));

    // A shorter list leaves later keys as they were.
    SaveDatabaseHistory({QStringLiteral("/z")});
    // The save changed History0 alone. History1 is still blank and History2 still holds /c, so the
    // old third entry now follows /z.
    LoadDatabaseHistory(list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("/z"), QStringLiteral("/c")}));
}

TEST_F(SessionSettingsTest, UpgradeBackupNames)
{
    struct Case {
        const char *version;
        const char *file;
        const char *description;
    };
    // Apart from 2.00, each version is listed with and without its dot, and both spellings give
    // the same names: 3.20 and 320 lead to shift320.bkp and Zavurad320. The description for 2.00
    // keeps its dot, so one common rule cannot produce them all.
    const Case cases[] = {
        {"2.00", "shift200.bkp", "Zavurad2.00"}, {"3.00", "shift300.bkp", "Zavurad300"},
        {"300", "shift300.bkp", "Zavurad300"},   {"3.20", "shift320.bkp", "Zavurad320"},
        {"320", "shift320.bkp", "Zavurad320"},   {"4.00", "shift400.bkp", "Zavurad400"},
        {"400", "shift400.bkp", "Zavurad400"},
    };
    for (const Case &c : cases) {
        TBackupPaths p;
        ASSERT_TRUE(GetUpgradeBackupPaths(QStringLiteral("/m/"), QString::fromLatin1(c.version), p)) << c.version;
        EXPECT_EQ(p.FileName, QString::fromLatin1(c.file));
        EXPECT_EQ(p.Description, QString::fromLatin1(c.description));
        EXPECT_EQ(p.FullPath, QStringLiteral("/m/") + QString::fromLatin1(c.file));
    }
    for (const char *unknown : {"4.10", "410", "", "1.00"}) {
        TBackupPaths p;
        // The preset name makes it visible that an unknown version leaves the caller's file name
        // untouched.
        p.FileName = QStringLiteral("kept");
        EXPECT_FALSE(GetUpgradeBackupPaths(QStringLiteral("/m/"), QString::fromLatin1(unknown), p)) << unknown;
        EXPECT_EQ(p.FileName, QStringLiteral("kept"));
    }
}

TEST_F(SessionSettingsTest, ServerKeysReachTheSessionOnlyForARemoteSession)
{
    const QString s = QStringLiteral("Session Info");
    struct Key {
        const char *key;
        const char *value;
    };
    const Key keys[] = {{"RemoteHost", "db.shop.example"}, {"RemoteAddress", "192.0.2.7"}, {"RemotePort", "5433"},
        {"RemoteDatabase", "shop1"}, {"RemoteUser", "tanaka"}, {"RemoteUserPassword", "secret"},
        {"RemoteEncrypt", "1"}, {"RemoteTimeout", "15"}, {"RemotePinging", "1"}, {"RemotePingInterval", "30"},
        {"RemoteCompression", "6"}, {"RemoteService", "svc"}};
    for (const Key &k : keys)
        IniSettings->writeString(s, QString::fromLatin1(k.key), QString::fromLatin1(k.value));

    // Every start is local, whatever the file says.
    TSessionInfo info;
    LoadSessionInfo(info);
    EXPECT_EQ(info.SessionType, 0);
    ConfigureSession(info);
    EXPECT_EQ(dm1->dbSession1->sessionType(), DbSession::SessionType::Local);
    EXPECT_TRUE(connectTo(folder(QStringLiteral("shop"))));

    info.SessionType = 1;
    // The session takes up the new type when it is configured again. The server values loaded
    // earlier were waiting in the record, so no second load is needed.
    ConfigureSession(info);
    const DbSession &session = *dm1->dbSession1;
    EXPECT_EQ(session.sessionType(), DbSession::SessionType::Remote);
    const DbRemoteSettings &r = session.remoteSettings();
    EXPECT_EQ(r.host, QStringLiteral("db.shop.example"));
    EXPECT_EQ(r.address, QStringLiteral("192.0.2.7"));
    EXPECT_EQ(r.port, 5433);
    EXPECT_EQ(r.database, QStringLiteral("shop1"));
    EXPECT_EQ(r.user, QStringLiteral("tanaka"));
    EXPECT_EQ(r.password, QStringLiteral("secret"));
    EXPECT_TRUE(r.encryption);
    EXPECT_EQ(r.timeout, 15);
    EXPECT_TRUE(r.ping);
    EXPECT_EQ(r.pingInterval, 30);
    EXPECT_TRUE(m_responder->shown().isEmpty());
}

TEST_F(SessionSettingsTest, UnknownSessionTypeConnectsNothing)
{
    TSessionInfo info;
    // Type 0 is local and type 1 is remote; 2 is neither, and it fails with a plain false and no
    // dialog.
    info.SessionType = 2;
    EXPECT_FALSE(EstablishConnection(info));
    EXPECT_TRUE(m_responder->shown().isEmpty());
}

} // namespace
