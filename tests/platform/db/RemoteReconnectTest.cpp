// A server connection that is lost and made anew: which statements run again
// on the fresh one, what it is set up with, the locks taken back (and not
// trusted as if held throughout), a COMMIT whose reply is lost, and a server
// that stops answering without closing the connection.
#include "platform/Exceptions.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbPgConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "support/CuttingProxy.h"
#include "support/EngineTestSupport.h"
#include "support/PrivateServer.h"
#include "support/ServerDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

const char *const staffText
    = "CREATE TABLE \"Staff\"(\"Code\" VARCHAR(6),\"Name\" VARCHAR(8),PRIMARY KEY (\"Code\") COMPRESS NONE "
      "LOCALE CODE 1041 USER MAJOR VERSION 1 USER MINOR VERSION 0 );"
      "INSERT INTO Staff (Code, Name) VALUES ('001', '山田');"
      "INSERT INTO Staff (Code, Name) VALUES ('002', '鈴木');"
      "INSERT INTO Staff (Code, Name) VALUES ('003', '佐藤')";

// The shared "database in use" key every connected PC holds.
constexpr qint64 inUseKey = 7451820911;

} // namespace

TEST(StatementRetryRule, OnlyReadsAndBeginRunAgainOnAFreshConnection)
{
    const struct
    {
        const char *sql;
        bool again;
    } cases[] = {
        {"SELECT code FROM staff", true},
        {"  -- a note\n select 1", true},
        {"WITH r AS (SELECT 1) SELECT * FROM r", true},
        {"VALUES (1)", true},
        {"SHOW lock_timeout", true},
        {"BEGIN; SELECT txid_current()", true},
        {"SELECT pg_try_advisory_lock(5)", true},
        {"INSERT INTO staff VALUES ('1')", false},
        {"UPDATE staff SET name = 'x'", false},
        {"DELETE FROM staff", false},
        {"WITH gone AS (DELETE FROM staff RETURNING *) SELECT count(*) FROM gone", false},
        {"SELECT * INTO copy FROM staff", false},
        {"CREATE TABLE t(x int)", false},
        {"ALTER TABLE staff ADD x int", false},
        {"DROP TABLE staff", false},
        {"TRUNCATE staff", false},
        {"SET lock_timeout = '5s'", false},
        {"COMMIT", false},
        {"SELECT 1; DELETE FROM staff", false},
        {"VACUUM ANALYZE", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DbPgConnection::mayRunAgain(QByteArray(c.sql)), c.again) << c.sql;
}

// This PC reaches the test server through a relay that cuts its connection
// when told; the other PC reaches it directly.
class RemoteReconnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = ServerDb::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << "runs against a database server only: " << why.toStdString();
        const ServerDb::ConnInfo info = ServerDb::connInfo();
        m_proxy = std::make_unique<CuttingProxy>(info.host, info.port);
        ASSERT_NE(m_proxy->port(), 0);
        m_database = ServerDb::createDatabase();
        DbRemoteSettings mine = ServerDb::settingsFor(info, m_database);
        mine.port = m_proxy->port();
        mine.host = mine.address = QStringLiteral("127.0.0.1");
        m_db = open(m_session, mine, 1);
        runSql(*m_db, QString::fromUtf8(staffText));
    }

    // The other PC waits for a lock a while: the server frees this PC's
    // locks only once it has seen the connection go.
    DbDatabase &other()
    {
        if (!m_other)
            m_other = open(m_otherSession, ServerDb::settingsFor(ServerDb::connInfo(), m_database), 200);
        return *m_other;
    }

    static std::unique_ptr<DbDatabase> open(DbSession &session, const DbRemoteSettings &settings, int retries)
    {
        session.setLockRetryCount(retries);
        session.setLockWaitTime(10);
        return ServerDb::openRemote(session, settings);
    }

    // The name stored for a code, read past the program.
    QString storedName(const QString &code)
    {
        return ServerDb::detail::adminValue(
            QStringLiteral("SELECT name FROM engine.staff WHERE code = '%1'").arg(code), m_database);
    }

    int rowsOf(const QString &code)
    {
        return ServerDb::detail::adminValue(
            QStringLiteral("SELECT count(*) FROM engine.staff WHERE code = '%1'").arg(code), m_database)
            .toInt();
    }

    // A table of the given database on the row of code, in edit state with
    // the name typed.
    static std::unique_ptr<DbTable> editName(DbDatabase &db, const QString &code, const QString &name)
    {
        auto t = std::make_unique<DbTable>(&db, QStringLiteral("Staff"));
        t->open();
        EXPECT_TRUE(t->locate(QStringLiteral("Code"), code));
        t->edit();
        t->fieldByName(QStringLiteral("Name"))->setAsString(name);
        return t;
    }

    std::unique_ptr<CuttingProxy> m_proxy;
    QString m_database;
    // This PC, through the relay.
    DbSession m_session {QStringLiteral("reconnect_mine")};
    std::unique_ptr<DbDatabase> m_db;
    // The other PC, straight to the server, opened when first wanted.
    DbSession m_otherSession {QStringLiteral("reconnect_other")};
    std::unique_ptr<DbDatabase> m_other;
};

TEST_F(RemoteReconnectTest, ALockTakenAgainMeetsTheOtherPcsWriteAndALockHeldElsewhereRefusesThePost)
{
    // The connection goes while this PC edits; the other PC takes the row,
    // writes it and lets go; this PC's lock comes back with the connection,
    // but the row is compared: the other PC's write is met, not overwritten.
    auto mine = editName(*m_db, QStringLiteral("001"), QStringLiteral("こちら"));
    m_proxy->cutAll();
    auto theirs = editName(other(), QStringLiteral("001"), QStringLiteral("あちら"));
    theirs->post();
    EXPECT_EQ(errorCodeOf([&] { mine->post(); }), EngineErrors::RecordChanged);
    // Nor the next time.
    EXPECT_EQ(errorCodeOf([&] { mine->post(); }), EngineErrors::RecordChanged);
    EXPECT_EQ(storedName(QStringLiteral("001")), QStringLiteral("あちら"));
    EXPECT_EQ(mine->state(), DbState::Edit);
    mine->cancel();

    // The other PC holds the row when this PC posts as its first statement
    // after the loss: the post learns that first and is refused, its typed
    // value kept; once the other PC lets go without writing, it saves.
    mine = editName(*m_db, QStringLiteral("003"), QStringLiteral("こちら"));
    m_proxy->cutAll();
    theirs = editName(other(), QStringLiteral("003"), QStringLiteral("あちら"));
    EXPECT_EQ(errorCodeOf([&] { mine->post(); }), EngineErrors::RecordLocked);
    EXPECT_EQ(storedName(QStringLiteral("003")), QStringLiteral("佐藤"));
    EXPECT_EQ(mine->state(), DbState::Edit);
    EXPECT_EQ(mine->fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("こちら"));
    theirs->cancel();
    mine->post();
    EXPECT_EQ(storedName(QStringLiteral("003")), QStringLiteral("こちら"));
}

// The connection goes as a deletion reads the row whose lock this PC holds,
// and another PC that waited for the lock has it before this PC is back:
// the deletion rested on a lock of the lost connection and is refused, the
// row stays.
TEST_F(RemoteReconnectTest, ADeletionWhoseConnectionIsLostAfterItsLockIsRefused)
{
    const auto admin = [this](const QString &sql) { return ServerDb::detail::adminValue(sql, m_database); };
    // The server's lock list holds the locks of every database on it: other
    // tests run beside this one.
    const QString thisDatabase = QStringLiteral("(SELECT oid FROM pg_database WHERE datname = current_database())");
    const QString rowLocks = QStringLiteral(
        "SELECT coalesce(string_agg(((classid::bigint << 32) | objid::bigint)::text, ','), '') FROM pg_locks "
        "WHERE locktype = 'advisory' AND mode = 'ExclusiveLock' AND granted AND database = ")
        + thisDatabase;
    const QStringList before = admin(rowLocks).split(u',', Qt::SkipEmptyParts);
    auto editing = editName(*m_db, QStringLiteral("001"), QStringLiteral("こちら"));
    QStringList keys = admin(rowLocks).split(u',', Qt::SkipEmptyParts);
    for (const QString &key : before)
        keys.removeAll(key);
    ASSERT_EQ(keys.size(), 1);
    std::thread waiter([&] { admin(QStringLiteral("SELECT pg_advisory_lock(%1), pg_sleep(3)").arg(keys.first())); });
    const QString waiting
        = QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted AND database = ")
        + thisDatabase;
    // (The bounds of these waits only tell a hang: a loaded machine may take
    // many times as long as a quiet one.)
    for (int i = 0; i < 6000 && admin(waiting) != QStringLiteral("1"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(admin(waiting), QStringLiteral("1"));

    DbTable deleted(m_db.get(), QStringLiteral("Staff"));
    deleted.open();
    ASSERT_TRUE(deleted.locate(QStringLiteral("Code"), QStringLiteral("001")));
    m_proxy->cutOn("engine_id=$1", false);
    EXPECT_EQ(errorCodeOf([&] { deleted.deleteRecord(); }), EngineErrors::ConnectFailed);
    EXPECT_TRUE(m_proxy->hasCut());
    waiter.join();
    EXPECT_EQ(rowsOf(QStringLiteral("001")), 1);
    editing->cancel();
}

// This PC edits a row when the server ends its connection, and another PC
// restores the database meanwhile. The cancel of the edit is the first word
// back: its lock is given up on a fresh connection, which finds the
// restore. The program goes on, tells the restore once, and the row is free.
TEST_F(RemoteReconnectTest, ACancelThatIsTheFirstWordBackAfterARestoreElsewhereGivesItsLockUp)
{
    auto mine = editName(*m_db, QStringLiteral("001"), QStringLiteral("こちら"));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("shop.bkp"));
    other().backup(file, QStringLiteral("before"), {QStringLiteral("Staff")}, 1);
    int restoredSignals = 0;
    QObject::connect(m_db.get(), &DbDatabase::restoredElsewhere, [&] { ++restoredSignals; });
    const QString backend = queryRows(*m_db, QStringLiteral("SELECT pg_backend_pid()"), QString()).value(0);
    ServerDb::detail::adminExec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(backend));
    other().runAlone([&] { other().restore(file, {QStringLiteral("Staff")}); });

    mine->cancel();
    EXPECT_EQ(mine->state(), DbState::Browse);
    QCoreApplication::processEvents();
    EXPECT_EQ(restoredSignals, 1);
    auto theirs = editName(other(), QStringLiteral("001"), QStringLiteral("あちら"));
    theirs->post();
    EXPECT_EQ(storedName(QStringLiteral("001")), QStringLiteral("あちら"));
}

TEST_F(RemoteReconnectTest, TheSessionASilentDropLeftOnTheServerIsEndedWithItsLocks)
{
    // The network fails without a word while this PC edits: the server
    // keeps the old session, holding this PC's lock on the row and the
    // database in use. Connecting again ends it, so this PC's own lock is
    // not taken for another user's, and the post saves.
    auto mine = editName(*m_db, QStringLiteral("001"), QStringLiteral("こちら"));
    const QString sessions = QStringLiteral(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()");
    const QString before = ServerDb::detail::adminValue(sessions, m_database);
    m_proxy->dropSilently();
    mine->post();
    EXPECT_EQ(storedName(QStringLiteral("001")), QStringLiteral("こちら"));
    EXPECT_EQ(ServerDb::detail::adminValue(sessions, m_database), before);
}

TEST_F(RemoteReconnectTest, AConnectionLostAgainWhileLocksAreTakenBackLosesThemAllAndTheWalkEnds)
{
    auto first = editName(*m_db, QStringLiteral("001"), QStringLiteral("一"));
    auto second = editName(*m_db, QStringLiteral("002"), QStringLiteral("二"));
    auto third = editName(*m_db, QStringLiteral("003"), QStringLiteral("三"));
    m_proxy->cutAll();
    // The fresh connection goes too as the second lock is taken back.
    m_proxy->cutOn("pg_try_advisory_lock", false, 2);
    EXPECT_EQ(errorCodeOf([&] { runSql(*m_db, QStringLiteral("SELECT 1")); }), EngineErrors::ConnectFailed);
    ASSERT_TRUE(m_proxy->hasCut());

    // None of the three is held now: another PC takes one and writes it.
    auto theirs = editName(other(), QStringLiteral("002"), QStringLiteral("あちら"));
    EXPECT_EQ(errorCodeOf([&] { second->post(); }), EngineErrors::RecordLocked);
    theirs->post();
    EXPECT_EQ(errorCodeOf([&] { second->post(); }), EngineErrors::RecordChanged);
    EXPECT_EQ(errorCodeOf([&] { second->post(); }), EngineErrors::RecordChanged);
    EXPECT_EQ(storedName(QStringLiteral("002")), QStringLiteral("あちら"));
    // The ones nobody touched are asked for again and saved.
    first->post();
    third->post();
    EXPECT_EQ(storedName(QStringLiteral("001")), QStringLiteral("一"));
    EXPECT_EQ(storedName(QStringLiteral("003")), QStringLiteral("三"));
}

TEST_F(RemoteReconnectTest, AFreshConnectionIsSetUpAndHoldsTheDatabaseInUseAgain)
{
    // While another PC holds the database alone (a restore), the fresh
    // connection cannot hold it in use: it is dropped, not kept working
    // without that lock under the other PC's feet.
    m_proxy->cutAll();
    bool ranAlone = false;
    for (int tries = 0; tries < 600 && !ranAlone; ++tries) {
        try {
            other().runAlone([&] {
                ranAlone = true;
                const QString count = QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                     "WHERE datname = current_database() AND pid <> pg_backend_pid()");
                const QString before = ServerDb::detail::adminValue(count, m_database);
                EXPECT_NE(errorCodeOf([&] { m_db->connection()->server()->rows(QStringLiteral("SELECT 1")); }), 0);
                QString after;
                for (int wait = 0; wait < 1200 && after != before; ++wait) {
                    after = ServerDb::detail::adminValue(count, m_database);
                    if (after != before)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                EXPECT_EQ(after, before);
            });
        } catch (const EEngineError &) {
            // The server has not yet seen this PC's old connection go.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(ranAlone);
    m_other.reset();

    // Once the other PC lets go, the next statement connects afresh, set up
    // and holding the database in use.
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT current_setting('lock_timeout') AS l, current_setting('search_path') AS p, "
                                "pg_backend_pid() AS b"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("l"))->asString(), QStringLiteral("5s"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("p"))->asString(), QStringLiteral("public, pg_temp"));
    const QString holders = ServerDb::detail::adminValue(
        QStringLiteral("SELECT string_agg(pid::text, ',') FROM pg_locks WHERE locktype = 'advisory' "
                       "AND mode = 'ShareLock' AND granted AND classid = %1 AND objid = %2 "
                       "AND database = (SELECT oid FROM pg_database WHERE datname = '%3')")
            .arg(inUseKey >> 32)
            .arg(inUseKey & 0xFFFFFFFF)
            .arg(m_database));
    // The other PC's session may still be on its way out.
    EXPECT_TRUE(holders.split(QLatin1Char(',')).contains(q.fieldByName(QStringLiteral("b"))->asString()))
        << holders.toStdString();
}

TEST_F(RemoteReconnectTest, AStatementWhoseConnectionIsLostRunsAgainOnlyWhenItReads)
{
    DbConnection &c = *m_db->connection();
    // A write that reached the server is reported, never run twice.
    m_proxy->cutOn("INSERT INTO", true);
    EXPECT_EQ(errorCodeOf([&] { c.exec(QStringLiteral("INSERT INTO Staff (Code, Name) VALUES ('009', '新人')")); }),
        EngineErrors::ConnectFailed);
    EXPECT_EQ(rowsOf(QStringLiteral("009")), 1);
    // Nor a table made.
    m_proxy->cutOn("CREATE TABLE", true);
    EXPECT_EQ(
        errorCodeOf([&] { c.exec(QStringLiteral("CREATE TABLE probe(x integer)")); }), EngineErrors::ConnectFailed);
    EXPECT_EQ(ServerDb::detail::adminValue(
                  QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = 'probe'"), m_database),
        QStringLiteral("1"));
    // A read runs again and answers.
    m_proxy->cutOn("4711", true);
    const QList<QStringList> read = c.server()->rows(QStringLiteral("SELECT count(*), 4711 FROM engine.staff"));
    EXPECT_TRUE(m_proxy->hasCut());
    EXPECT_EQ(read.value(0).value(0), QStringLiteral("4"));
}

TEST_F(RemoteReconnectTest, ACommitWhoseReplyIsLostIsToldAsTheServerDecidedAndNothingIsWrittenTwice)
{
    const struct
    {
        const char *name;
        bool reachesServer; // the COMMIT itself
        bool serverBack; // for the question what became of it
        int error; // of the commit
        int rows; // stored after it
        bool ownTransaction = false; // the apply's own, not the caller's
    } cases[] = {
        {"committed", true, true, 0, 1},
        {"never committed", false, true, EngineErrors::ConnectFailed, 0},
        {"committed, not learned", true, false, EngineErrors::EngineFailure, 1},
        {"committed, not learned, in the apply's own transaction", true, false, EngineErrors::EngineFailure, 1, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = QStringLiteral("1%1").arg(++n);
        DbTable t(m_db.get(), QStringLiteral("Staff"));
        t.setCachedUpdates(true);
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("Code"))->setAsString(code);
        t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("新人"));
        t.post();
        auto save = [&] {
            if (c.ownTransaction)
                return t.applyCachedUpdates();
            DbTransaction transaction(*m_db);
            t.applyCachedUpdates();
            transaction.commit(true);
        };
        m_proxy->cutOn("COMMIT", c.reachesServer);
        m_proxy->refuse(!c.serverBack);
        EXPECT_EQ(errorCodeOf(save), c.error);
        m_proxy->refuse(false);
        EXPECT_EQ(rowsOf(code), c.rows);
        EXPECT_EQ(t.updatesPending(), c.error != 0);
        if (!t.updatesPending())
            continue;
        // Saved twice more: written once; or, when the first save had been
        // stored after all, refused once, the stored row read back in place
        // of the pending edits, and nothing written again.
        EXPECT_EQ(errorCodeOf(save), c.rows == 0 ? 0 : EngineErrors::EngineFailure);
        EXPECT_FALSE(t.updatesPending());
        EXPECT_EQ(errorCodeOf(save), 0);
        EXPECT_EQ(rowsOf(code), 1);
        EXPECT_TRUE(t.locate(QStringLiteral("Code"), code));
        EXPECT_EQ(t.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("新人"));
    }
}

// The server restarts while this PC edits; another PC restores the database
// before this one is back. Nothing this PC read before the restore is written
// into the restored database: its post of an edit, its insert and its
// transaction are refused in words that say so, and nothing of it is stored,
// until it opens the database again.
TEST(RemoteRestoreWhileAwayTest, APcBackAfterAnotherPcRestoredWritesNothingItReadBefore)
{
    std::unique_ptr<PrivateServer> server;
    START_PRIVATE_SERVER(server);
    const QString database = ServerDb::createDatabase();
    const DbRemoteSettings settings = ServerDb::settingsFor(ServerDb::connInfo(), database);
    DbSession mySession(QStringLiteral("restore_mine"));
    mySession.setLockRetryCount(1);
    mySession.setLockWaitTime(10);
    std::unique_ptr<DbDatabase> mine = ServerDb::openRemote(mySession, settings);
    runSql(*mine, QString::fromUtf8(staffText));
    DbSession otherSession(QStringLiteral("restore_other"));
    std::unique_ptr<DbDatabase> other = ServerDb::openRemote(otherSession, settings);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("shop.bkp"));
    other->backup(file, QStringLiteral("before"), {QStringLiteral("Staff")}, 1);

    DbTable edited(mine.get(), QStringLiteral("Staff"));
    edited.open();
    ASSERT_TRUE(edited.locate(QStringLiteral("Code"), QStringLiteral("001")));
    edited.edit();
    edited.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("こちら"));
    DbTable added(mine.get(), QStringLiteral("Staff"));
    added.open();
    added.append();
    added.fieldByName(QStringLiteral("Code"))->setAsString(QStringLiteral("009"));
    int restoredSignals = 0;
    QObject::connect(mine.get(), &DbDatabase::restoredElsewhere, [&] { ++restoredSignals; });

    ASSERT_TRUE(server->restart());
    other->runAlone([&] { other->restore(file, {QStringLiteral("Staff")}); });

    const QString restoredText = DbDatabase::restoredElsewhereText();
    auto refusal = [](const std::function<void()> &work) {
        try {
            work();
        } catch (const EEngineError &e) {
            return e.message();
        }
        return QString();
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(refusal([&] { edited.post(); }), restoredText) << attempt;
        EXPECT_EQ(edited.state(), DbState::Edit);
    }
    EXPECT_EQ(refusal([&] { added.post(); }), restoredText);
    EXPECT_EQ(refusal([&] { runSql(*mine, QStringLiteral("DELETE FROM Staff")); }), restoredText);
    EXPECT_EQ(refusal([&] { mine->startTransaction(); }), restoredText);
    const auto stored = [&](const QString &sql) { return ServerDb::detail::adminValue(sql, database); };
    EXPECT_EQ(stored(QStringLiteral("SELECT string_agg(code || name, ',' ORDER BY code) FROM engine.staff")),
        QStringLiteral("001山田,002鈴木,003佐藤"));
    // Told once, after the statement that found it.
    QCoreApplication::processEvents();
    EXPECT_EQ(restoredSignals, 1);

    // Opened again, this PC reads the restored database and writes.
    edited.cancel();
    added.cancel();
    mine->close();
    mine->open();
    edited.open();
    ASSERT_TRUE(edited.locate(QStringLiteral("Code"), QStringLiteral("001")));
    edited.edit();
    edited.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("こちら"));
    edited.post();
    EXPECT_EQ(stored(QStringLiteral("SELECT name FROM engine.staff WHERE code = '001'")), QStringLiteral("こちら"));
}

// A server whose processes stop without closing anything: the wait for its
// reply ends, the connection counts as lost, and the program carries on once
// the server answers again.
TEST(RemoteSilentServerTest, AServerThatStopsAnsweringEndsTheWaitAsALostConnection)
{
    if (const QString why = ServerDb::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << "runs against a database server only: " << why.toStdString();
    PrivateServer server;
    ASSERT_TRUE(server.started());
    const QString database = ServerDb::createDatabase();
    DbRemoteSettings settings = ServerDb::settingsFor(ServerDb::connInfo(), database);
    settings.timeout = 2;
    DbSession session(QStringLiteral("silent"));
    session.setSessionType(DbSession::SessionType::Remote);
    session.setRemoteSettings(settings);
    DbDatabase db(&session, QStringLiteral("zavurad"));
    db.open();
    auto count = [&] {
        DbQuery q(&db);
        q.setSqlText(QStringLiteral("SELECT count(*) FROM pg_class"));
        q.open();
        return q.field(0)->asInteger();
    };
    ASSERT_GT(count(), 0);

    // Stopped for as long as the wait takes, but never past a minute: a
    // program that waits for ever fails here instead of hanging the suite.
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    bool resumedByGuard = false;
    ASSERT_TRUE(server.pause());
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(60), [&] { return answered; })) {
            resumedByGuard = true;
            server.resume();
        }
    });
    int error = 0;
    try {
        count();
    } catch (const EEngineError &e) {
        error = e.errorCode();
    }
    {
        std::lock_guard lock(mutex);
        answered = true;
    }
    done.notify_all();
    guard.join();
    server.resume();
    EXPECT_FALSE(resumedByGuard) << "the wait did not end while the server was stopped";
    EXPECT_EQ(error, EngineErrors::ConnectFailed);
    // Back again: the next statement connects anew.
    EXPECT_GT(count(), 0);
}
