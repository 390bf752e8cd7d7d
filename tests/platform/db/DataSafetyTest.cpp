#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "support/EngineTestSupport.h"
#include "support/ServerDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Datasets used the way the screens use them, on data a new shop could
// have (keys 0 or negative, NULL key parts, a column named RowID, keys
// changed by an edit), with a second session as the other PC. Each case
// here once lost, misplaced or duplicated rows while reporting success.
namespace {

const char *const workerText
    = "CREATE TABLE IF NOT EXISTS \"clsWorker\"(\"ID\" INTEGER,\"Name\" VARCHAR(20),\"Color1\" INTEGER DEFAULT 0,"
      "PRIMARY KEY (\"ID\") COMPRESS DUPBYTE DESCRIPTION \"社員区分\" LOCALE CODE 1041 "
      "USER MAJOR VERSION 4 USER MINOR VERSION 1 )";

// The wage table's layout in short: a column RowID of its own beside the key.
const char *const wageText
    = "CREATE TABLE IF NOT EXISTS \"Employee2\"(\"ID\" INTEGER,\"RowID\" INTEGER,\"Code\" VARCHAR(12),"
      "\"Payday\" DATE,\"Hourpay1\" FLOAT,PRIMARY KEY (\"Code\",\"Payday\") COMPRESS NONE "
      "DESCRIPTION \"従業員台帳２\" LOCALE CODE 1041 USER MAJOR VERSION 4 USER MINOR VERSION 1 )";

const char *const arrangeText
    = "CREATE TABLE IF NOT EXISTS \"clsNumArnge\"(\"SecName\" VARCHAR(20),\"BelongName\" VARCHAR(20),"
      "\"WorkName\" VARCHAR(20),\"WeekID\" WORD,\"people\" FLOAT,PRIMARY KEY (\"SecName\",\"BelongName\","
      "\"WorkName\",\"WeekID\") COMPRESS NONE DESCRIPTION \"標準人員配置\" LOCALE CODE 1041 "
      "USER MAJOR VERSION 4 USER MINOR VERSION 1 );"
      "CREATE INDEX IF NOT EXISTS \"WeekID\" ON \"clsNumArnge\"(\"WeekID\") COMPRESS NONE";

const char *const patternText
    = "CREATE TABLE IF NOT EXISTS \"clsPattern\"(\"Name\" VARCHAR(8),\"Note\" VARCHAR(20),PRIMARY KEY (\"Name\") "
      "COMPRESS NONE DESCRIPTION \"パターン\" LOCALE CODE 1041 USER MAJOR VERSION 4 USER MINOR VERSION 1 )";

class DataSafetyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("db"));
        m_session = std::make_unique<DbSession>(QStringLiteral("safety"));
        m_session->setLockRetryCount(2);
        m_session->setLockWaitTime(10);
        m_db = std::make_unique<DbDatabase>(m_session.get(), QStringLiteral("zavurad"));
        ServerDb::setDirectory(*m_db, m_folder);
        m_db->open();
        for (const char *text : {workerText, wageText, arrangeText, patternText})
            runSql(*m_db, QString::fromUtf8(text));
    }
    void TearDown() override
    {
        m_db.reset();
        m_session.reset();
    }

    // A second user (another PC) on the same folder.
    struct Other
    {
        std::unique_ptr<DbSession> session;
        std::unique_ptr<DbDatabase> db;
    };
    Other otherUser()
    {
        Other o;
        o.session = std::make_unique<DbSession>(QStringLiteral("otherpc"));
        o.session->setLockRetryCount(2);
        o.session->setLockWaitTime(10);
        o.db = std::make_unique<DbDatabase>(o.session.get(), QStringLiteral("zavurad"));
        ServerDb::setDirectory(*o.db, m_folder);
        o.db->open();
        return o;
    }

    // The rows of a query as "a|b|c" texts.
    QStringList rows(const QString &sql, DbDatabase *db = nullptr)
    {
        return queryRows(db ? *db : *m_db, sql, QStringLiteral("null"));
    }

    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<DbSession> m_session;
    std::unique_ptr<DbDatabase> m_db;
};

// A single-column integer key is an ordinary value: 0, negative and large
// keys are found, locked, written and deleted like any other.
TEST_F(DataSafetyTest, IntegerKeysOfAnyValueAreFoundLockedWrittenAndDeleted)
{
    const qint64 keys[] = {0, -7, 1, 2147483647};
    Other other = otherUser();
    for (const qint64 key : keys) {
        SCOPED_TRACE(key);
        runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(%1,'before')").arg(key));
        DbTable mine(m_db.get(), QStringLiteral("clsWorker"));
        DbTable theirs(other.db.get(), QStringLiteral("clsWorker"));
        mine.open();
        theirs.open();
        ASSERT_TRUE(mine.locate(QStringLiteral("ID"), key));
        EXPECT_EQ(mine.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("before"));
        ASSERT_TRUE(theirs.locate(QStringLiteral("ID"), key));
        mine.edit();
        EXPECT_EQ(errorCodeOf([&] { theirs.edit(); }), EngineErrors::RecordLocked);
        mine.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("after"));
        mine.post();
        EXPECT_EQ(rows(QStringLiteral("SELECT Name FROM clsWorker WHERE ID=%1").arg(key)), QStringList {"after"});
        ASSERT_TRUE(mine.locate(QStringLiteral("ID"), key));
        mine.deleteRecord();
        EXPECT_TRUE(rows(QStringLiteral("SELECT Name FROM clsWorker WHERE ID=%1").arg(key)).isEmpty());
    }
}

// A key changed by Edit/Post leaves the dataset on the same row: what
// another session inserts later under the old key is neither shown, nor
// edited, nor deleted through it.
TEST_F(DataSafetyTest, ChangedKeyKeepsTheDatasetOnItsOwnRow)
{
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'mine')"));
    DbTable t(m_db.get(), QStringLiteral("clsWorker"));
    t.open();
    ASSERT_TRUE(t.locate(QStringLiteral("ID"), 1));
    t.edit();
    t.fieldByName(QStringLiteral("ID"))->setAsInteger(5);
    t.post();
    Other other = otherUser();
    runSql(*other.db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'theirs')"));
    ASSERT_TRUE(t.locate(QStringLiteral("ID"), 5));
    EXPECT_EQ(t.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("mine"));
    t.edit();
    t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("mine2"));
    t.post();
    t.deleteRecord();
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, Name FROM clsWorker ORDER BY ID")), QStringList {"1|theirs"});
}

// A column named RowID is the table's own data: the rows read as stored,
// an edit writes only its row (RowID values repeat), and deleting row after
// row empties the table.
TEST_F(DataSafetyTest, ColumnNamedRowIdIsOrdinaryData)
{
    runSql(*m_db,
        QStringLiteral("INSERT INTO Employee2(ID,RowID,Code,Payday,Hourpay1) VALUES"
                       "(1,7,'A','2024-01-01',900),(2,7,'B','2024-01-01',1000),(3,1,'C','2024-01-01',1100)"));
    DbTable t(m_db.get(), QStringLiteral("Employee2"));
    t.open();
    ASSERT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.fieldByName(QStringLiteral("Code"))->asString(), QStringLiteral("A"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("RowID"))->asInteger(), 7);
    t.edit();
    t.fieldByName(QStringLiteral("Hourpay1"))->setAsFloat(950);
    t.post();
    EXPECT_EQ(rows(QStringLiteral("SELECT Code, Hourpay1 FROM Employee2 ORDER BY Code")),
        (QStringList {"A|950", "B|1000", "C|1100"}));
    int guard = 0;
    while (!t.isEmpty() && ++guard < 10)
        t.deleteRecord();
    EXPECT_LT(guard, 10);
    EXPECT_TRUE(rows(QStringLiteral("SELECT Code FROM Employee2")).isEmpty());
}

// A key treats NULL parts as one value: a second such row is a key
// violation whether it comes through a dataset or SQL, and a NULL written
// into an integer key stays NULL.
TEST_F(DataSafetyTest, KeysCompareNullPartsAsOneValue)
{
    struct Case
    {
        const char *what;
        QString first;
        QString second;
    } cases[] = {
        {"empty text key twice", QStringLiteral("INSERT INTO clsPattern(Name,Note) VALUES('','a')"),
            QStringLiteral("INSERT INTO clsPattern(Name,Note) VALUES(NULL,'b')")},
        {"NULL parts of a compound key",
            QStringLiteral("INSERT INTO clsNumArnge(SecName,BelongName,WorkName,WeekID) VALUES('S',NULL,NULL,1)"),
            QStringLiteral("INSERT INTO clsNumArnge(SecName,BelongName,WorkName,WeekID) VALUES('S','',NULL,1)")},
        {"NULL integer key", QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(NULL,'a')"),
            QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(NULL,'b')")},
        {"key changed into a NULL one", QStringLiteral("INSERT INTO clsPattern(Name,Note) VALUES(NULL,'a')"),
            QStringLiteral("INSERT INTO clsPattern(Name,Note) VALUES('X','b'); UPDATE clsPattern SET Name='' "
                           "WHERE Name='X'")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        runSql(*m_db, QStringLiteral("DELETE FROM clsPattern; DELETE FROM clsNumArnge; DELETE FROM clsWorker"));
        runSql(*m_db, c.first);
        EXPECT_EQ(errorCodeOf([&] { runSql(*m_db, c.second); }), EngineErrors::KeyViol);
    }
    runSql(*m_db, QStringLiteral("DELETE FROM clsWorker; INSERT INTO clsWorker(ID,Name) VALUES(NULL,'a')"));
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, Name FROM clsWorker")), QStringList {"null|a"});

    // Through a dataset, and Locate finds the one row.
    runSql(*m_db, QStringLiteral("DELETE FROM clsNumArnge"));
    DbTable t(m_db.get(), QStringLiteral("clsNumArnge"));
    t.open();
    for (int i = 0; i < 2; ++i) {
        t.append();
        t.fieldByName(QStringLiteral("SecName"))->setAsString(QStringLiteral("S"));
        t.fieldByName(QStringLiteral("WeekID"))->setAsInteger(2);
        t.fieldByName(QStringLiteral("people"))->setAsFloat(i + 1);
        if (i == 0)
            t.post();
        else
            EXPECT_EQ(errorCodeOf([&] { t.post(); }), EngineErrors::KeyViol);
    }
    t.cancel();
    ASSERT_TRUE(t.locate(QStringLiteral("SecName;BelongName;WorkName;WeekID"),
        QVariantList {QStringLiteral("S"), QVariant(), QVariant(), 2}));
    EXPECT_EQ(t.fieldByName(QStringLiteral("people"))->asFloat(), 1.0);
    EXPECT_EQ(t.recordCount(), 1);
}

// An update or delete that reaches no row (another session deleted it since
// it was read) is 8708, never a success that wrote nothing.
TEST_F(DataSafetyTest, WritingARowDeletedMeanwhileIs8708)
{
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'a'),(2,'b')"));
    DbTable t(m_db.get(), QStringLiteral("clsWorker"));
    t.open();
    Other other = otherUser();
    ASSERT_TRUE(t.locate(QStringLiteral("ID"), 1));
    t.edit();
    runSql(*other.db, QStringLiteral("DELETE FROM clsWorker WHERE ID=1"));
    t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("x"));
    EXPECT_EQ(errorCodeOf([&] { t.post(); }), EngineErrors::RecordChanged);
    t.cancel();
    ASSERT_TRUE(t.locate(QStringLiteral("ID"), 2));
    t.edit();
    runSql(*other.db, QStringLiteral("DELETE FROM clsWorker WHERE ID=2"));
    EXPECT_EQ(errorCodeOf([&] { t.post(); }), EngineErrors::RecordChanged); // nothing changed, row gone
    t.cancel();
    EXPECT_TRUE(rows(QStringLiteral("SELECT ID FROM clsWorker")).isEmpty());
}

// Scripts: each statement runs once, comments of both kinds (with quotes in
// them) are skipped, and what SQLite cannot read is an error.
TEST_F(DataSafetyTest, ScriptsRunEachStatementOnceAndDropNothing)
{
    runSql(*m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS \"Counter\"(\"N\" INTEGER)"));
    struct Case
    {
        const char *what;
        QString script;
        int error; // expected engine error, 0 for none
        QStringList workers; // clsWorker afterwards, "ID|Name"
        QString counter; // Counter.N afterwards
    } cases[] = {
        {"update then select", QStringLiteral("UPDATE Counter SET N=N+1;\nSELECT N FROM Counter"), 0, {}, "1"},
        {"two inserts then select",
            QStringLiteral(
                "INSERT INTO clsWorker(ID,Name) VALUES(1,'a');\nINSERT INTO clsWorker(ID,Name) VALUES(2,'b');\n"
                "SELECT * FROM clsWorker"),
            0, {"1|a", "2|b"}, "0"},
        {"line comment with an apostrophe",
            QStringLiteral("-- the shop's first rows\nINSERT INTO clsWorker(ID,Name) VALUES(1,'a');\n"
                           "-- don't stop here\nINSERT INTO clsWorker(ID,Name) VALUES(2,'b;c')"),
            0, {"1|a", "2|b;c"}, "0"},
        {"block comments with quotes and semicolons",
            QStringLiteral("/* it's; \"x */ INSERT INTO clsWorker(ID,Name) VALUES(1,'a'); /* ; */\n"
                           "INSERT INTO clsWorker(ID,Name) VALUES(2, /* ' */ 'b') -- done'"),
            0, {"1|a", "2|b"}, "0"},
        {"comment holding a parameter name", QStringLiteral("-- :Missing\nUPDATE Counter SET N=N+5"), 0, {}, "5"},
        {"unreadable tail", QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'a'); SELEC garbage"),
            EngineErrors::SqlParse, {"1|a"}, "0"},
        {"unterminated literal after a statement", QStringLiteral("UPDATE Counter SET N=N+1; UPDATE Counter SET N='2"),
            EngineErrors::SqlParse, {}, "1"},
        {"two statements without a separator", QStringLiteral("UPDATE Counter SET N=N+1 UPDATE Counter SET N=9"),
            EngineErrors::SqlParse, {}, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        runSql(*m_db, QStringLiteral("DELETE FROM clsWorker; DELETE FROM Counter; INSERT INTO Counter VALUES(0)"));
        DbQuery q(m_db.get());
        q.setSqlText(c.script);
        EXPECT_EQ(errorCodeOf([&] {
            EXPECT_EQ(q.paramCount(), 0);
            q.execSql();
        }),
            c.error);
        EXPECT_EQ(rows(QStringLiteral("SELECT ID, Name FROM clsWorker ORDER BY ID")), c.workers);
        EXPECT_EQ(rows(QStringLiteral("SELECT N FROM Counter")), QStringList {c.counter});
    }
    // The rows of the last SELECT are the ones the single run produced.
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("UPDATE Counter SET N=N+1; SELECT N FROM Counter"));
    q.execSql();
    ASSERT_TRUE(q.isActive());
    EXPECT_EQ(q.fieldByName(QStringLiteral("N"))->asInteger(), 1);
}

// SELECT ... INTO replaces its table only when the SELECT succeeds.
TEST_F(DataSafetyTest, FailingSelectIntoKeepsTheOldTable)
{
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'a'),(2,'b')"));
    runSql(*m_db, QStringLiteral("SELECT ID, Name INTO \"\\MEMORY\\Keep\" FROM clsWorker"));
    EXPECT_NE(errorCodeOf([&] {
        runSql(*m_db, QStringLiteral("SELECT ID, NoSuchColumn INTO \"\\MEMORY\\Keep\" FROM clsWorker"));
    }),
        0);
    EXPECT_EQ(
        rows(QStringLiteral("SELECT ID, Name FROM \"\\MEMORY\\Keep\" ORDER BY ID")), (QStringList {"1|a", "2|b"}));
    runSql(*m_db, QStringLiteral("SELECT ID INTO \"\\MEMORY\\Keep\" FROM clsWorker WHERE ID=2"));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM \"\\MEMORY\\Keep\"")), QStringList {"2"});
    runSql(*m_db, QStringLiteral("DROP TABLE \"\\MEMORY\\Keep\""));
}

// Row locks belong to the datasets that hold them and are visible to other
// sessions at once, whatever transactions run.
TEST_F(DataSafetyTest, RowLocksFollowTheirDatasetsNotTransactions)
{
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'a')"));
    Other other = otherUser();
    DbTable theirs(other.db.get(), QStringLiteral("clsWorker"));
    theirs.open();
    auto theirEdit = [&] {
        return errorCodeOf([&] {
            theirs.refresh();
            theirs.edit();
            theirs.cancel();
        });
    };

    // Cancel, or close, inside a transaction that is then rolled back: no
    // lock comes back that no dataset holds.
    for (const bool closeIt : {false, true}) {
        SCOPED_TRACE(closeIt ? "close" : "cancel");
        DbTable mine(m_db.get(), QStringLiteral("clsWorker"));
        mine.open();
        mine.edit();
        m_db->startTransaction();
        runSql(*m_db, QStringLiteral("UPDATE clsWorker SET Color1=Color1+1"));
        if (closeIt)
            mine.close();
        else
            mine.cancel();
        m_db->rollback();
        EXPECT_EQ(theirEdit(), 0);
    }

    // Two datasets of one session on one row: the first post does not free
    // the row for the other PC, and the second dataset's post sees the first
    // one's change (8708) instead of writing over it.
    {
        DbTable a(m_db.get(), QStringLiteral("clsWorker"));
        DbTable b(m_db.get(), QStringLiteral("clsWorker"));
        a.open();
        b.open();
        a.edit();
        b.edit();
        a.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("from a"));
        a.post();
        EXPECT_EQ(theirEdit(), EngineErrors::RecordLocked);
        b.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("from b"));
        EXPECT_EQ(errorCodeOf([&] { b.post(); }), EngineErrors::RecordChanged);
        b.cancel();
        EXPECT_EQ(theirEdit(), 0);
        EXPECT_EQ(rows(QStringLiteral("SELECT Name FROM clsWorker")), QStringList {"from a"});
    }

    // While the other PC has a write transaction open, an edit takes its
    // lock without waiting for that transaction (which stays open
    // throughout: a wait for it would end in a busy-file error); a row the
    // other PC holds is 10258 after the retries, never a busy-file error.
    other.db->startTransaction();
    runSql(*other.db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(2,'b')"));
    {
        DbTable mine(m_db.get(), QStringLiteral("clsWorker"));
        mine.open();
        EXPECT_EQ(errorCodeOf([&] { mine.edit(); }), 0);
        EXPECT_EQ(mine.state(), DbState::Edit);
        mine.cancel();
        theirs.edit();
        EXPECT_EQ(errorCodeOf([&] { mine.edit(); }), EngineErrors::RecordLocked);
        theirs.cancel();
    }
    other.db->rollback();
}

// Cached updates are applied in the order they were made: a key deleted
// and inserted again in a table ordered by another index is no violation.
TEST_F(DataSafetyTest, CachedUpdatesApplyInTheOrderOfTheEdits)
{
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'z'),(2,'y')"));
    DbTable t(m_db.get(), QStringLiteral("clsWorker"));
    t.setIndexFieldNames(QStringLiteral("Name"));
    t.open();
    t.setCachedUpdates(true);
    ASSERT_TRUE(t.locate(QStringLiteral("ID"), 1));
    t.deleteRecord();
    t.append();
    t.fieldByName(QStringLiteral("ID"))->setAsInteger(1);
    t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("a"));
    t.post();
    ASSERT_TRUE(t.locate(QStringLiteral("ID"), 2));
    t.edit();
    t.fieldByName(QStringLiteral("ID"))->setAsInteger(3);
    t.post();
    t.append();
    t.fieldByName(QStringLiteral("ID"))->setAsInteger(2);
    t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("b"));
    t.post();
    t.applyCachedUpdates();
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, Name FROM clsWorker ORDER BY ID")), (QStringList {"1|a", "2|b", "3|y"}));
}

// Locate without case folds full-width letters in tables as in queries.
TEST_F(DataSafetyTest, LocateWithoutCaseFoldsTheSameInTablesAndQueries)
{
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'ＡＢＣ'),(2,'Abc')"));
    DbTable t(m_db.get(), QStringLiteral("clsWorker"));
    t.open();
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT ID, Name FROM clsWorker ORDER BY ID"));
    q.open();
    for (DbDataSet *ds : {static_cast<DbDataSet *>(&t), static_cast<DbDataSet *>(&q)}) {
        for (const bool partial : {false, true}) {
            ASSERT_TRUE(ds->locate(
                QStringLiteral("Name"), partial ? QStringLiteral("ａｂ") : QStringLiteral("ａｂｃ"), {true, partial}));
            EXPECT_EQ(ds->fieldByName(QStringLiteral("ID"))->asInteger(), 1);
            ASSERT_TRUE(ds->locate(QStringLiteral("Name"), QStringLiteral("aBC"), {true, partial}));
            EXPECT_EQ(ds->fieldByName(QStringLiteral("ID"))->asInteger(), 2);
        }
    }
}

// A commit that fails rolls back: the transaction is over and the datasets
// show their edits pending again, not rows that were never written.
TEST_F(DataSafetyTest, FailedCommitRollsBackAndLeavesTheEditsPending)
{
    SKIP_ON_SERVER("a deferred foreign key put into the SQLite file past the engine");
    {
        // A deferred constraint, as another program could declare one: the
        // commit itself fails.
        RawConnection raw(QDir(m_folder).filePath(QStringLiteral("zavurad.db")));
        ASSERT_TRUE(raw.exec("CREATE TABLE Parent(ID INTEGER PRIMARY KEY); CREATE TABLE Child(ID INTEGER, "
                             "PID INTEGER REFERENCES Parent(ID) DEFERRABLE INITIALLY DEFERRED)"));
    }
    runSql(*m_db, QStringLiteral("PRAGMA foreign_keys=ON"));
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'a')"));
    DbTable worker(m_db.get(), QStringLiteral("clsWorker"));
    worker.open();
    worker.edit();
    m_db->startTransaction();
    worker.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("unsaved"));
    worker.post();
    runSql(*m_db, QStringLiteral("INSERT INTO Child(ID,PID) VALUES(1,99)"));
    EXPECT_NE(errorCodeOf([&] { m_db->commit(); }), 0);
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(worker.state(), DbState::Edit);
    EXPECT_EQ(worker.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("unsaved"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Name FROM clsWorker")), QStringList {"a"});
    EXPECT_TRUE(rows(QStringLiteral("SELECT ID FROM Child")).isEmpty());
    // The edit is still locked for the other PC, and can be saved now.
    Other other = otherUser();
    DbTable theirs(other.db.get(), QStringLiteral("clsWorker"));
    theirs.open();
    EXPECT_EQ(errorCodeOf([&] { theirs.edit(); }), EngineErrors::RecordLocked);
    worker.post();
    EXPECT_EQ(rows(QStringLiteral("SELECT Name FROM clsWorker")), QStringList {"unsaved"});
}

// Session files of sessions that are gone are removed when a session
// connects; a folder does not collect one per crash.
TEST_F(DataSafetyTest, FilesOfDeadSessionsAreRemoved)
{
    SKIP_ON_SERVER("session files of the database folder");
    const QString dead = QDir(m_folder).filePath(QStringLiteral("zavurad-00000000deadbeef.ses"));
    QFile f(dead);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Other other = otherUser();
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QDir(m_folder).entryList({QStringLiteral("*.ses")}, QDir::Files).isEmpty());
}

// The locks this process holds on the presence byte (2) of the folder's lock
// file, as "fd:READ" or "fd:WRITE" texts, read from the system's account of
// each open file (its lock lines name only the locks of that open file).
QStringList presenceLocks(const QString &folder)
{
    const QString lockFile = QFileInfo(QDir(folder).filePath(QStringLiteral("zavurad.lck"))).canonicalFilePath();
    QStringList held;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() != lockFile)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : info.readAll().split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            // lock: 1: OFDLCK ADVISORY WRITE -1 dev:inode start end
            if (words.size() >= 9 && words.at(0) == "lock:" && words.at(7) == "2" && words.at(8) == "2")
                held << fd + u':' + QString::fromLatin1(words.at(4));
        }
    }
    return held;
}

// Holding the folder alone turns this database's own read lock on the
// presence byte into the write lock and back on the same open file: the
// folder is never without it, nobody can take it in between, and a refusal
// leaves the read lock as it was.
TEST_F(DataSafetyTest, HoldingTheFolderAloneChangesItsOwnLockInPlace)
{
    SKIP_ON_SERVER("the lock file of the database folder");
    const QStringList before = presenceLocks(m_folder);
    ASSERT_EQ(before.size(), 1);
    ASSERT_TRUE(before.first().endsWith(QStringLiteral(":READ")));
    const QString fd = before.first().section(u':', 0, 0);
    QStringList during;
    m_db->runAlone([&] { during = presenceLocks(m_folder); });
    EXPECT_EQ(during, QStringList {fd + QStringLiteral(":WRITE")});
    EXPECT_EQ(presenceLocks(m_folder), before);
    // Work that fails gives the folder back too.
    EXPECT_EQ(errorCodeOf(
                  [&] { m_db->runAlone([] { throw EEngineError(EngineErrors::KeyViol, QStringLiteral("failed")); }); }),
        EngineErrors::KeyViol);
    EXPECT_EQ(presenceLocks(m_folder), before);

    Other other = otherUser();
    bool ran = false;
    EXPECT_EQ(errorCodeOf([&] { m_db->runAlone([&] { ran = true; }); }), EngineErrors::TableInUse);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(presenceLocks(m_folder).contains(fd + QStringLiteral(":READ")));
    other.db.reset();
    EXPECT_EQ(presenceLocks(m_folder), before);

    // A closed database (an upgrade, a repair before connecting) holds the
    // folder through a lock file of its own: failed work gives it back too.
    m_db->close();
    ASSERT_EQ(presenceLocks(m_folder), QStringList());
    EXPECT_EQ(errorCodeOf(
                  [&] { m_db->runAlone([] { throw EEngineError(EngineErrors::KeyViol, QStringLiteral("failed")); }); }),
        EngineErrors::KeyViol);
    EXPECT_EQ(presenceLocks(m_folder), QStringList());
}

// Parameters compared with or written to DATE columns are bound in the
// stored form, whatever form the caller gave them in.
TEST_F(DataSafetyTest, DateParametersMatchDateColumnsInEveryForm)
{
    runSql(*m_db,
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"scheCard\"(\"Date\" DATE,\"Code\" VARCHAR(12),"
                       "\"Note\" VARCHAR(20),PRIMARY KEY (\"Date\",\"Code\") COMPRESS NONE)"));
    runSql(*m_db,
        QStringLiteral("INSERT INTO scheCard(Date,Code) VALUES('2024-04-01','1'),('2024-04-02','1'),"
                       "('2024-04-03','1')"));
    struct Form
    {
        const char *what;
        QVariant first; // 2024-04-01
        QVariant second; // 2024-04-02
    } forms[] = {
        {"date", QDate(2024, 4, 1), QDate(2024, 4, 2)},
        {"date-time at midnight", QDateTime(QDate(2024, 4, 1), QTime(0, 0)), QDateTime(QDate(2024, 4, 2), QTime(0, 0))},
        {"date-time in the day", QDateTime(QDate(2024, 4, 1), QTime(9, 30)),
            QDateTime(QDate(2024, 4, 2), QTime(23, 59))},
        {"yyyy/mm/dd text", QStringLiteral("2024/04/01"), QStringLiteral("2024/04/02")},
    };
    struct Query
    {
        QString sql;
        QStringList codes; // the dates found
    } queries[] = {
        {QStringLiteral("SELECT Date FROM scheCard WHERE Date BETWEEN :A AND :B ORDER BY Date"),
            {"2024/04/01", "2024/04/02"}},
        {QStringLiteral("SELECT Date FROM scheCard WHERE Date=:A"), {"2024/04/01"}},
        {QStringLiteral("SELECT C.Date FROM scheCard C WHERE :B = C.Date"), {"2024/04/02"}},
        {QStringLiteral("SELECT Date FROM scheCard WHERE Date>:A AND Date NOT IN (:B) ORDER BY Date"), {"2024/04/03"}},
        {QStringLiteral("SELECT Date FROM scheCard WHERE Date IN (:A, :B) ORDER BY Date"),
            {"2024/04/01", "2024/04/02"}},
        {QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\D\"; SELECT Date INTO \"\\MEMORY\\D\" FROM scheCard "
                        "WHERE Date>=:A; SELECT Date FROM scheCard WHERE Date<=?"),
            {"2024/04/01"}},
    };
    for (const Form &f : forms) {
        SCOPED_TRACE(f.what);
        for (const Query &query : queries) {
            SCOPED_TRACE(query.sql.toStdString());
            DbQuery q(m_db.get());
            q.setSqlText(query.sql);
            for (int i = 0; i < q.paramCount(); ++i)
                q.params(i).setValue(
                    q.params(i).name().compare(QLatin1String("B"), Qt::CaseInsensitive) == 0 ? f.second : f.first);
            q.open();
            QStringList found;
            for (q.first(); !q.eof(); q.next())
                found << q.field(0)->asString();
            EXPECT_EQ(found.join(QLatin1Char(',')).toStdString(), query.codes.join(QLatin1Char(',')).toStdString());
        }
        // Written through parameters: stored as dates.
        runSql(*m_db, QStringLiteral("DELETE FROM scheCard WHERE Code='9'"));
        DbQuery ins(m_db.get());
        ins.setSqlText(QStringLiteral("INSERT INTO scheCard(Code, Date) VALUES('9', :A)"));
        ins.paramByName(QStringLiteral("A")).setValue(f.second);
        ins.execSql();
        DbQuery upd(m_db.get());
        upd.setSqlText(QStringLiteral("UPDATE scheCard SET Note='x' WHERE Code='9' AND Date=:A"));
        upd.paramByName(QStringLiteral("A")).setValue(f.second);
        upd.execSql();
        if (ServerDb::active()) // the server keeps dates as dates
            EXPECT_EQ(
                rows(QStringLiteral("SELECT Date, Note FROM scheCard WHERE Code='9'")), QStringList {"2024/04/02|x"});
        else
            EXPECT_EQ(rows(QStringLiteral("SELECT Date, Note, typeof(Date) FROM scheCard WHERE Code='9'")),
                QStringList {"2024/04/02|x|text"});
        runSql(*m_db, QStringLiteral("DELETE FROM scheCard WHERE Code='9'"));
    }
}

// A table open in a session follows rows the same session rewrote by SQL
// or through another dataset (a day's rows deleted and inserted again):
// values, Locate and the row count are those of the rows now stored.
TEST_F(DataSafetyTest, OpenTableFollowsRowsRewrittenBySql)
{
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'a'),(2,'b'),(3,'c')"));
    DbTable t(m_db.get(), QStringLiteral("clsWorker"));
    t.open();
    DbField *name = t.fieldByName(QStringLiteral("Name"));
    ASSERT_TRUE(t.locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(name->asString(), QStringLiteral("b"));

    // Deleted and inserted again by SQL.
    runSql(*m_db,
        QStringLiteral("DELETE FROM clsWorker WHERE ID>=2; INSERT INTO clsWorker(ID,Name) VALUES(2,'B'),(4,'D')"));
    EXPECT_EQ(t.recordCount(), 3);
    ASSERT_TRUE(t.locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(name->asString(), QStringLiteral("B")); // the same field object, the new row
    EXPECT_TRUE(t.locate(QStringLiteral("ID"), 4));
    EXPECT_FALSE(t.locate(QStringLiteral("ID"), 3));

    // Changed in place, the current row and the rows read ahead.
    t.first();
    runSql(*m_db, QStringLiteral("UPDATE clsWorker SET Name=Name||'!'"));
    QStringList names;
    for (t.first(); !t.eof(); t.next())
        names << name->asString();
    EXPECT_EQ(names, (QStringList {"a!", "B!", "D!"}));

    // Edited after such a change: no false 8708.
    t.first();
    runSql(*m_db, QStringLiteral("UPDATE clsWorker SET Color1=5 WHERE ID=1"));
    t.edit();
    name->setAsString(QStringLiteral("x"));
    t.post();
    EXPECT_EQ(rows(QStringLiteral("SELECT Name, Color1 FROM clsWorker WHERE ID=1")), QStringList {"x|5"});

    // Written through another dataset of the session, and emptied by SQL.
    DbTable other(m_db.get(), QStringLiteral("clsWorker"));
    other.open();
    other.append();
    other.fieldByName(QStringLiteral("ID"))->setAsInteger(9);
    other.post();
    EXPECT_TRUE(t.locate(QStringLiteral("ID"), 9));
    EXPECT_EQ(t.recordCount(), 4);
    runSql(*m_db, QStringLiteral("DELETE FROM clsWorker"));
    EXPECT_TRUE(t.isEmpty());

    // Rows written by SQL in a transaction that is rolled back go again.
    m_db->startTransaction();
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(7,'gone')"));
    EXPECT_TRUE(t.locate(QStringLiteral("ID"), 7));
    m_db->rollback();
    EXPECT_FALSE(t.locate(QStringLiteral("ID"), 7));
    EXPECT_TRUE(t.isEmpty());

    // Edits pending in the cache are not touched by it.
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'a')"));
    t.setCachedUpdates(true);
    t.first();
    t.edit();
    name->setAsString(QStringLiteral("cached"));
    t.post();
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(2,'b')"));
    t.first();
    EXPECT_EQ(name->asString(), QStringLiteral("cached"));
    t.applyCachedUpdates();
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, Name FROM clsWorker ORDER BY ID")), (QStringList {"1|cached", "2|b"}));
}

} // namespace
