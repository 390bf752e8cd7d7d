#include "platform/Exceptions.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "support/EngineTestSupport.h"
#include "support/ServerDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <memory>

// Failures injected into the write paths of the engine: triggers that refuse
// a chosen row (made on a plain connection of their own, as another program
// could), a rollback of the caller's transaction, and a second session
// holding a row lock. After each, the file must be exactly
// as before (or exactly as after) and the datasets must say so.
namespace {

const char *const workerText
    = "CREATE TABLE IF NOT EXISTS \"clsWorker\"(\"ID\" INTEGER,\"Name\" VARCHAR(20),PRIMARY KEY (\"ID\") "
      "COMPRESS DUPBYTE DESCRIPTION \"社員区分\" LOCALE CODE 1041 USER MAJOR VERSION 4 USER MINOR VERSION 1 )";

class IntegrityEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("db"));
        m_session = std::make_unique<DbSession>(QStringLiteral("integrity"));
        m_session->setLockRetryCount(1);
        m_session->setLockWaitTime(10);
        m_db = std::make_unique<DbDatabase>(m_session.get(), QStringLiteral("zavurad"));
        ServerDb::setDirectory(*m_db, m_folder);
        m_db->open();
        runSql(*m_db, QString::fromUtf8(workerText));
        runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'a'),(2,'b'),(3,'c')"));
    }
    void TearDown() override
    {
        m_db.reset();
        m_session.reset();
    }

    QString file() const { return QDir(m_folder).filePath(QStringLiteral("zavurad.db")); }

    // Every row as "ID=Name", in ID order.
    QStringList rows()
    {
        DbQuery q(m_db.get());
        q.setSqlText(QStringLiteral("SELECT ID, Name FROM clsWorker ORDER BY ID"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(0)->asString() + QLatin1Char('=') + q.field(1)->asString();
        return out;
    }

    static void rename(DbTable &t, int id, const QString &name)
    {
        ASSERT_TRUE(t.locate(QStringLiteral("ID"), id));
        t.edit();
        t.fieldByName(QStringLiteral("Name"))->setAsString(name);
        t.post();
    }

    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<DbSession> m_session;
    std::unique_ptr<DbDatabase> m_db;
};

// Cached updates applied inside a transaction of the caller (a save that
// writes more than one table) belong to that transaction: when it is rolled
// back, the edits are pending again instead of being lost from both the
// cache and the file.
TEST_F(IntegrityEngineTest, CachedUpdatesAppliedInARolledBackTransactionArePendingAgain)
{
    DbTable t(m_db.get(), QStringLiteral("clsWorker"));
    t.open();
    t.setCachedUpdates(true);
    rename(t, 1, QStringLiteral("x"));
    t.append();
    t.fieldByName(QStringLiteral("ID"))->setAsInteger(4);
    t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("d"));
    t.post();
    ASSERT_TRUE(t.locate(QStringLiteral("ID"), 2));
    t.deleteRecord();

    m_db->startTransaction();
    t.applyCachedUpdates();
    EXPECT_FALSE(t.updatesPending());
    m_db->rollback();
    EXPECT_EQ(rows(), (QStringList {QStringLiteral("1=a"), QStringLiteral("2=b"), QStringLiteral("3=c")}));
    EXPECT_TRUE(t.updatesPending());
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_TRUE(t.locate(QStringLiteral("Name"), QStringLiteral("x")));
    EXPECT_TRUE(t.locate(QStringLiteral("Name"), QStringLiteral("d")));
    EXPECT_FALSE(t.locate(QStringLiteral("ID"), 2));

    // Applying again writes exactly the same edits.
    m_db->startTransaction();
    t.applyCachedUpdates();
    m_db->commit();
    EXPECT_FALSE(t.updatesPending());
    EXPECT_EQ(rows(), (QStringList {QStringLiteral("1=x"), QStringLiteral("3=c"), QStringLiteral("4=d")}));
    // Nothing is left to undo from that apply: a later rollback is harmless.
    m_db->startTransaction();
    m_db->rollback();
    EXPECT_FALSE(t.updatesPending());
    EXPECT_EQ(t.recordCount(), 3);
}

// An apply that fails on its last row inside the caller's transaction writes
// nothing: the rows it wrote before are undone at once, so the caller's other
// work may still be committed without half of the apply.
TEST_F(IntegrityEngineTest, FailedApplyInsideATransactionLeavesNoHalfOfItBehind)
{
    SKIP_ON_SERVER("a trigger put into the SQLite file past the engine");
    {
        RawConnection raw(file());
        ASSERT_TRUE(raw.exec("CREATE TRIGGER refuseThree BEFORE UPDATE ON clsWorker WHEN NEW.ID=3 "
                             "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    }
    DbTable t(m_db.get(), QStringLiteral("clsWorker"));
    t.open();
    t.setCachedUpdates(true);
    rename(t, 1, QStringLiteral("x"));
    rename(t, 3, QStringLiteral("z"));

    m_db->startTransaction();
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(9,'other work')"));
    EXPECT_NE(errorCodeOf([&] { t.applyCachedUpdates(); }), 0);
    EXPECT_TRUE(t.updatesPending());
    m_db->commit();
    EXPECT_EQ(rows(),
        (QStringList {
            QStringLiteral("1=a"), QStringLiteral("2=b"), QStringLiteral("3=c"), QStringLiteral("9=other work")}));
    EXPECT_TRUE(t.locate(QStringLiteral("Name"), QStringLiteral("x")));
    EXPECT_TRUE(t.locate(QStringLiteral("Name"), QStringLiteral("z")));
}

// A row another session is editing (its lock held) is not overwritten by an
// apply of cached updates: the apply fails with 10258 as an edit would, and
// the cache and the file stay as they were.
TEST_F(IntegrityEngineTest, CachedApplyRespectsARowLockOfAnotherSession)
{
    DbSession s2(QStringLiteral("otherpc"));
    DbDatabase d2(&s2, QStringLiteral("zavurad"));
    ServerDb::setDirectory(d2, m_folder);
    d2.open();
    DbTable theirs(&d2, QStringLiteral("clsWorker"));
    theirs.open();
    ASSERT_TRUE(theirs.locate(QStringLiteral("ID"), 2));
    theirs.edit();

    DbTable mine(m_db.get(), QStringLiteral("clsWorker"));
    mine.open();
    mine.setCachedUpdates(true);
    rename(mine, 1, QStringLiteral("x"));
    rename(mine, 2, QStringLiteral("y"));
    EXPECT_EQ(errorCodeOf([&] { mine.applyCachedUpdates(); }), EngineErrors::RecordLocked);
    EXPECT_TRUE(mine.updatesPending());
    EXPECT_EQ(rows(), (QStringList {QStringLiteral("1=a"), QStringLiteral("2=b"), QStringLiteral("3=c")}));

    // The other session saves its edit; then the apply sees the row changed.
    theirs.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("theirs"));
    theirs.post();
    EXPECT_EQ(errorCodeOf([&] { mine.applyCachedUpdates(); }), EngineErrors::RecordChanged);
    EXPECT_EQ(rows(), (QStringList {QStringLiteral("1=a"), QStringLiteral("2=theirs"), QStringLiteral("3=c")}));

    // A deleted row is guarded the same way, and no lock is left behind by
    // the refused apply.
    mine.cancelUpdates();
    mine.refresh();
    ASSERT_TRUE(theirs.locate(QStringLiteral("ID"), 3));
    theirs.edit();
    ASSERT_TRUE(mine.locate(QStringLiteral("ID"), 3));
    mine.deleteRecord();
    EXPECT_EQ(errorCodeOf([&] { mine.applyCachedUpdates(); }), EngineErrors::RecordLocked);
    theirs.cancel();
    mine.applyCachedUpdates();
    EXPECT_EQ(rows(), (QStringList {QStringLiteral("1=a"), QStringLiteral("2=theirs")}));
    ASSERT_TRUE(theirs.locate(QStringLiteral("ID"), 1));
    theirs.edit();
    theirs.cancel();
}

// Row locks do not live in the database file: cancelling an edit while
// another program keeps the file busy past the busy timeout succeeds at once
// and gives the lock back, so no row stays locked for the other PCs.
TEST_F(IntegrityEngineTest, CancelWhileTheFileIsBusyGivesTheLockBack)
{
    SKIP_ON_SERVER("a writer on the SQLite file past the engine");
    sqlite3_busy_timeout(m_db->connection()->handle(), 50);
    DbTable t(m_db.get(), QStringLiteral("clsWorker"));
    t.open();
    ASSERT_TRUE(t.locate(QStringLiteral("ID"), 1));
    t.edit();
    {
        RawConnection writer(file());
        ASSERT_TRUE(writer.exec("BEGIN IMMEDIATE"));
        EXPECT_EQ(errorCodeOf([&] { t.cancel(); }), 0);
        EXPECT_EQ(t.state(), DbState::Browse);
        writer.exec("ROLLBACK");
    }
    DbSession s2(QStringLiteral("otherpc"));
    s2.setLockRetryCount(0);
    DbDatabase d2(&s2, QStringLiteral("zavurad"));
    ServerDb::setDirectory(d2, m_folder);
    d2.open();
    DbTable theirs(&d2, QStringLiteral("clsWorker"));
    theirs.open();
    ASSERT_TRUE(theirs.locate(QStringLiteral("ID"), 1));
    EXPECT_EQ(errorCodeOf([&] { theirs.edit(); }), 0);
    theirs.cancel();
}

// A save posts an edit begun before it, then fails on a new row of the same
// dataset: after the rollback the edit begun before is pending again with its
// lock, the save's own unfinished row is gone, and cancelling leaves no row
// locked for the other PCs.
TEST_F(IntegrityEngineTest, RollbackAfterAFailedRowResumesTheEditBegunBefore)
{
    SKIP_ON_SERVER("a trigger put into the SQLite file past the engine");
    {
        RawConnection raw(file());
        ASSERT_TRUE(raw.exec("CREATE TRIGGER refuseNine BEFORE INSERT ON clsWorker WHEN NEW.ID=9 "
                             "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    }
    DbTable t(m_db.get(), QStringLiteral("clsWorker"));
    t.open();
    ASSERT_TRUE(t.locate(QStringLiteral("ID"), 1));
    t.edit();
    t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("x"));
    m_db->startTransaction();
    t.post();
    t.append();
    t.fieldByName(QStringLiteral("ID"))->setAsInteger(9);
    EXPECT_NE(errorCodeOf([&] { t.post(); }), 0);
    m_db->rollback();
    EXPECT_EQ(t.state(), DbState::Edit);
    EXPECT_EQ(t.fieldByName(QStringLiteral("ID"))->asInteger(), 1);
    EXPECT_EQ(t.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("x"));
    EXPECT_EQ(rows(), (QStringList {QStringLiteral("1=a"), QStringLiteral("2=b"), QStringLiteral("3=c")}));

    DbSession s2(QStringLiteral("otherpc"));
    s2.setLockRetryCount(0);
    DbDatabase d2(&s2, QStringLiteral("zavurad"));
    ServerDb::setDirectory(d2, m_folder);
    d2.open();
    DbTable theirs(&d2, QStringLiteral("clsWorker"));
    theirs.open();
    ASSERT_TRUE(theirs.locate(QStringLiteral("ID"), 1));
    EXPECT_EQ(errorCodeOf([&] { theirs.edit(); }), EngineErrors::RecordLocked);
    t.cancel();
    EXPECT_EQ(errorCodeOf([&] { theirs.edit(); }), 0);
    theirs.cancel();
}

} // namespace
