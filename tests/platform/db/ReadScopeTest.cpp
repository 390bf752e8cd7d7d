#include "platform/db/DbDatabase.h"
#include "platform/db/DbReadScope.h"
#include "platform/db/DbSession.h"
#include "support/EngineTestSupport.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>

// Reads grouped into one read transaction of a database folder: another
// PC's write waits until the group ends, and never longer than it reads.
namespace {

class ReadScopeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_session = std::make_unique<DbSession>(QStringLiteral("readscope"));
        m_db = std::make_unique<DbDatabase>(m_session.get(), QStringLiteral("zavurad"));
        m_db->setDirectory(m_dir.filePath(QStringLiteral("db")));
        m_db->open();
        runSql(*m_db, QStringLiteral("CREATE TABLE Notes(Code VARCHAR(8), PRIMARY KEY (Code))"));
        runSql(*m_db, QStringLiteral("INSERT INTO Notes(Code) VALUES('A')"));
    }

    // Another process's writer, which does not wait: true when it could
    // take the file for a write at once.
    bool otherCanWrite() const
    {
        sqlite3 *other = nullptr;
        const QByteArray path = m_dir.filePath(QStringLiteral("db/zavurad.db")).toUtf8();
        if (sqlite3_open_v2(path.constData(), &other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(other);
            return false;
        }
        const bool ok = sqlite3_exec(other, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(other);
        return ok;
    }

    QStringList codes() { return queryRows(*m_db, QStringLiteral("SELECT Code FROM Notes ORDER BY Code"), {}); }

    QTemporaryDir m_dir;
    std::unique_ptr<DbSession> m_session;
    std::unique_ptr<DbDatabase> m_db;
};

TEST_F(ReadScopeTest, WritersWaitUntilTheReadsEnd)
{
    ASSERT_TRUE(otherCanWrite());
    {
        DbReadScope reads(m_db.get());
        EXPECT_EQ(codes(), QStringList {QStringLiteral("A")});
        EXPECT_FALSE(otherCanWrite());
        EXPECT_FALSE(m_db->inTransaction());
        EXPECT_EQ(codes(), QStringList {QStringLiteral("A")});
    }
    EXPECT_TRUE(otherCanWrite());
    // The session's own writes after it are seen as ever.
    runSql(*m_db, QStringLiteral("INSERT INTO Notes(Code) VALUES('B')"));
    EXPECT_EQ(codes(), (QStringList {QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(ReadScopeTest, WaitingForEventsClosingOrATransactionGiveTheLockBack)
{
    {
        // A message box waits for the user: the lock goes before it.
        DbReadScope reads(m_db.get());
        ASSERT_FALSE(otherCanWrite());
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_TRUE(otherCanWrite());
        EXPECT_EQ(codes(), QStringList {QStringLiteral("A")});
    }
    {
        DbReadScope reads(m_db.get());
        m_db->close();
        EXPECT_TRUE(otherCanWrite());
    }
    m_db->open();
    m_db->startTransaction();
    {
        // Inside a transaction it adds nothing.
        DbReadScope reads(m_db.get());
        runSql(*m_db, QStringLiteral("INSERT INTO Notes(Code) VALUES('C')"));
    }
    m_db->commit();
    EXPECT_TRUE(otherCanWrite());
    EXPECT_EQ(codes(), (QStringList {QStringLiteral("A"), QStringLiteral("C")}));
}

} // namespace
