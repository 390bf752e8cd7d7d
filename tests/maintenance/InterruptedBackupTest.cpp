// Backups and restores of a child process killed part way, and the
// temporary files such runs leave: the next backup or restore (and, for the
// engine's scratch folder, the next opening) removes what dead runs left,
// and nothing a living run still uses. On a server the image is a scratch
// folder of its own.
#include "MaintenanceTestSupport.h"
#include "support/ShopFixture.h"
#include "support/TempFolderSwitch.h"
#include "support/TestChild.h"

#include "core/DatabaseChecks.h"
#include "maintenance/udbBackup.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

namespace {

class InterruptedBackupTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        // The engine's scratch folder lies in the temporary folder: one of
        // the test's own, which its children share.
        m_tmpSwitch.to(m_tmp.path());
        ShopFixture::SetUp();
        QDir().mkpath(backups());
        if (TestChild::isChild())
            return;
        // Rows enough for a backup or a restore to take a moment (on a server
        // the shop's tables alone are).
        if (!ServerDb::active()) {
            ASSERT_EQ(
                RunFileSql(folder(QStringLiteral("shop/zavurad.db")),
                    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20000) "
                                   "INSERT INTO scheSpec (Date, Code, Shift, Note) SELECT date('2020-01-01', '+' || "
                                   "(i/60) || ' days'), printf('%04d', i%60), 'A', hex(randomblob(15)) FROM n")),
                "");
        }
        m_file = backups() + QStringLiteral("/cur.bkp");
        db().closeDataSets();
        db().backup(m_file, TfmdbBackup::Description, db().tableNames(), 1);
    }
    QString backups() const { return folder(QStringLiteral("backups")); }
    // This user's private folder there.
    static QString scratch() { return GetPrivateDirectory(); }

    // The scratch files and folders of backups and restores there are now.
    QStringList scratchFiles() const
    {
        return QDir(scratch()).entryList({QStringLiteral("*.img"), QStringLiteral("image-*")},
            QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Those and the temporary files beside the backups.
    QStringList temporaries() const
    {
        return scratchFiles() + QDir(backups()).entryList({QStringLiteral(".*.bkp.*")}, QDir::Files | QDir::Hidden);
    }

    std::unique_ptr<TestChild> startChild(const QString &mode)
    {
        return std::make_unique<TestChild>(QStringLiteral("InterruptedBackupTest.ChildSide"),
            QHash<QString, QString> {{QStringLiteral("MODE"), mode},
                {QStringLiteral("FOLDER"), folder(QStringLiteral("shop"))}, {QStringLiteral("FILE"), m_file},
                {QStringLiteral("TMP"), m_tmp.path()}});
    }

    QTemporaryDir m_tmp;
    TempFolderSwitch m_tmpSwitch;
    QString m_file;
};

// The child's side, on the parent's shop, file and temporary folder:
// "backup" and "restore" run one after the other until killed; "both" runs
// five of each and says "ok", or what failed.
TEST_F(InterruptedBackupTest, ChildSide)
{
    if (!TestChild::isChild())
        GTEST_SKIP() << "the child's side of the other tests";
    qputenv("TMPDIR", TestChild::value("TMP").toUtf8());
    ASSERT_TRUE(connectTo(TestChild::value("FOLDER")));
    const QString file = TestChild::value("FILE");
    const QString mode = TestChild::value("MODE");
    db().closeDataSets();
    const QStringList tables = db().tableNames();
    auto backUp = [&] { db().backup(file, TfmdbBackup::Description, tables, 1); };
    auto restore = [&] { db().restore(file, tables); };
    if (mode != QLatin1String("both")) {
        TestChild::say("ready");
        for (;;)
            mode == QLatin1String("backup") ? backUp() : restore();
    }
    try {
        for (int i = 0; i < 5; ++i) {
            backUp();
            restore();
        }
        TestChild::say("ok");
    } catch (const std::exception &e) {
        TestChild::say(QByteArray("failed: ").append(e.what()).constData());
    }
}

TEST_F(InterruptedBackupTest, TheNextRunRemovesWhatKilledRunsLeftAndOnlyThat)
{
    // Killed at varied moments: each may leave its temporary file, or on a
    // server its image folder (a run there takes longer: fewer rounds).
    const int rounds = ServerDb::active() ? 4 : 10;
    for (int round = 0; round < rounds; ++round) {
        auto child = startChild(round % 2 ? QStringLiteral("restore") : QStringLiteral("backup"));
        ASSERT_TRUE(child->ready()) << child->output();
        QThread::msleep(20 + round * 23 % 90);
        child->kill();
    }
    const QStringList left = temporaries();
    if (ServerDb::active()) {
        EXPECT_FALSE(left.filter(QStringLiteral("image-")).isEmpty()) << "no run was killed with its image";
    }
    // Opening the database again clears the scratch folder already.
    ASSERT_TRUE(connectTo(folder(QStringLiteral("shop"))));
    EXPECT_EQ(scratchFiles(), QStringList());
    db().closeDataSets();

    // A run beside a living one leaves that one's files alone.
    auto living = startChild(QStringLiteral("both"));
    for (int i = 0; i < 4; ++i) {
        db().backup(backups() + QStringLiteral("/other.bkp"), TfmdbBackup::Description, db().tableNames(), 1);
        db().restore(m_file, {QStringLiteral("Calendar")});
    }
    EXPECT_TRUE(living->waitFor("ok\n", 60000)) << living->output();
    EXPECT_TRUE(living->finished()) << living->output();

    // What the dead runs left is gone; the backup file is whole.
    for (const QString &name : left)
        EXPECT_FALSE(temporaries().contains(name)) << name.toStdString();
    EXPECT_EQ(temporaries(), QStringList());
    EXPECT_EQ(DbDatabase::backupInfo(m_file).description, TfmdbBackup::Description);
    db().restore(m_file, db().tableNames());
}

} // namespace
