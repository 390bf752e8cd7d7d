/*
 * Drives the database engine through its sessions, databases, tables and queries, on a SQLite file
 * or, when ServerDb is active, on a server. Fixture tests start from a new folder with three
 * tables made by creation texts, and mostly read results back through a separate query, so that a
 * dataset's own buffers cannot hide a wrong write. A second user is either another session in this
 * process or this same program started again as a child, which learns its folder and its part from
 * environment variables. Tests that depend on the SQLite file, its triggers or its folder are
 * skipped or end early on a server.
 */
#include "platform/db/DbConnection.h"
#include "support/EngineTestSupport.h"
#include "support/ServerDb.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// The first test reads the version 4.1, the description and the default 16777215 back from this
// text, so a change here has to be made there too. ID is a plain integer key, which is why the
// tests give it a value for each row.
const char *const workerText =
    "CREATE TABLE IF NOT EXISTS \"clsWorker\"(\"ID\" INTEGER,\"Name\" VARCHAR(20),\"Color1\" INTEGER DEFAULT 0,"
    "\"Color2\" INTEGER DEFAULT 16777215,PRIMARY KEY (\"ID\") COMPRESS DUPBYTE DESCRIPTION \"社員区分\" "
    "LOCALE CODE 1041 USER MAJOR VERSION 4 USER MINOR VERSION 1 )";

// Two statements in one text: the table has to come before the index that refers to it. The
// storage tests count on the sizes 12 for Code and 8 for Shift and Note.
const char *const specText =
    "CREATE TABLE IF NOT EXISTS \"scheSpec\"(\"Date\" DATE,\"Code\" VARCHAR(12),\"Shift\" VARCHAR(8),"
    "\"TotalTime\" FLOAT,\"Note\" VARCHAR(8),\"NoteRGB\" INTEGER DEFAULT 0,\"RecogFlg\" BOOLEAN DEFAULT False,"
    "\"worksch\" BYTES(120),\"LastTime\" TIMESTAMP,PRIMARY KEY (\"Date\",\"Code\") COMPRESS NONE "
    "DESCRIPTION \"予定シフト\" LOCALE CODE 1041 USER MAJOR VERSION 4 USER MINOR VERSION 1 );"
    "CREATE INDEX IF NOT EXISTS \"Code\" ON \"scheSpec\"(\"Code\") COMPRESS TRAILBYTE";

// SetUp() does not create this table; the tests that need it run the text themselves. Its index is
// called "Code" but lies on Furigana, and the password has to match the one
// EncryptedTableNeedsPassword gives to the session.
const char *const employeeText =
    "CREATE TABLE IF NOT EXISTS \"Employee1\"(\"ID\" AUTOINC,\"Code\" VARCHAR(12),\"Name\" VARCHAR(14),"
    "\"Furigana\" VARCHAR(14),\"RetiCls\" VARCHAR(4),PRIMARY KEY (\"Code\") COMPRESS TRAILBYTE "
    "DESCRIPTION \"従業員台帳１\" LOCALE CODE 1041 USER MAJOR VERSION 4 USER MINOR VERSION 1 "
    "ENCRYPTED WITH \"yhwoka3rlu\");"
    "CREATE INDEX IF NOT EXISTS \"Code\" ON \"Employee1\"(\"Furigana\") COMPRESS TRAILBYTE";

// Serves the lock tests. LockTime, LockUser and the like are ordinary columns to the engine; the
// row lock under test comes from edit(), not from their contents.
const char *const tablelistText =
    "CREATE TABLE IF NOT EXISTS \"Tablelist\"(\"ID\" INTEGER,\"TableName\" VARCHAR(16),\"Description\" VARCHAR(16),"
    "\"LockTime\" TIMESTAMP,\"LockUser\" VARCHAR(16),\"LockInt\" INTEGER,\"LockFlg\" BOOLEAN,"
    "PRIMARY KEY (\"ID\") COMPRESS DUPBYTE DESCRIPTION \"Tables\" LOCALE CODE 1041 "
    "USER MAJOR VERSION 4 USER MINOR VERSION 1 )";

// Holds the first user's session and open database on a folder of its own, so no test sees the
// stored rows of another. Memory tables are the exception to watch: they outlive a closed
// database, which is why scripts here drop them before creating them.
class EngineTest : public ::testing::Test
{
protected:
    // The folder "db" does not exist yet; opening the database makes it. A failed ASSERT in here
    // ends the set-up, and the test body is then not run.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("db"));
        m_session = std::make_unique<DbSession>(QStringLiteral("sdbsession"));
        // Few retries and a short wait let a refused lock come back soon, so tests that expect
        // RecordLocked do not stall.
        m_session->setLockRetryCount(2);
        m_session->setLockWaitTime(10);
        m_db = std::make_unique<DbDatabase>(m_session.get(), QStringLiteral("zavurad"));
        ServerDb::setDirectory(*m_db, m_folder);
        m_db->open();
        runSql(*m_db, QString::fromUtf8(workerText));
        runSql(*m_db, QString::fromUtf8(specText));
        runSql(*m_db, QString::fromUtf8(tablelistText));
    }
    void TearDown() override
    {
        // The database was given a plain pointer to the session, so it has to go first. Both are
        // gone before the temporary folder is removed with the fixture.
        m_db.reset();
        m_session.reset();
    }

    // A second user on the same folder.
    std::pair<std::unique_ptr<DbSession>, std::unique_ptr<DbDatabase>> secondUser()
    {
        // The session name differs from the fixture's, while database name and folder are the
        // same, so both users meet on the same stored tables.
        auto s = std::make_unique<DbSession>(QStringLiteral("other"));
        s->setLockRetryCount(2);
        s->setLockWaitTime(10);
        auto d = std::make_unique<DbDatabase>(s.get(), QStringLiteral("zavurad"));
        ServerDb::setDirectory(*d, m_folder);
        d->open();
        // Moving the pointers leaves the objects where they are, so the database's pointer to its
        // session stays valid. A pair destroys its second member first, which closes the database
        // before its session goes.
        return {std::move(s), std::move(d)};
    }

    // Declared first and so destroyed last, after the objects that keep files open in it.
    QTemporaryDir m_dir;
    // The path of the database folder, also used to reach zavurad.db directly and to tell a child
    // process where to work.
    QString m_folder;
    std::unique_ptr<DbSession> m_session;
    std::unique_ptr<DbDatabase> m_db;
};

// Follows a creation text from the catalogue to a stored row: version, description and encryption
// are asked of the database, while the column defaults show only once a row is posted.
TEST_F(EngineTest, CreationTextGivesTableCatalogueAndDefaults)
{
    EXPECT_TRUE(m_db->tableExists(QStringLiteral("clsWorker")));
    EXPECT_EQ(m_db->userMajorVersion(QStringLiteral("clsWorker")), 4);
    EXPECT_EQ(m_db->userMinorVersion(QStringLiteral("clsWorker")), 1);
    EXPECT_EQ(m_db->tableDescription(QStringLiteral("clsWorker")), QStringLiteral("社員区分"));
    EXPECT_FALSE(m_db->isTableEncrypted(QStringLiteral("clsWorker")));
    // Index names are per table: both tables get their index "Code".
    runSql(*m_db, QString::fromUtf8(employeeText));
    // No password has been given to the session at this point; the encryption mark and the
    // definition can be read without one.
    EXPECT_TRUE(m_db->isTableEncrypted(QStringLiteral("Employee1")));
    // The primary key is not counted among the indexes, so one CREATE INDEX gives one entry.
    EXPECT_EQ(m_db->tableDef(QStringLiteral("scheSpec")).indexes.size(), 1);
    EXPECT_EQ(m_db->tableDef(QStringLiteral("Employee1")).indexes.size(), 1);

    DbTable t(m_db.get(), QStringLiteral("clsWorker"));
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("ID"))->setAsInteger(1);
    t.post();
    // Color2 was not set before post(), so the value read here is the default from the creation
    // text, while Name, which has no default, stays NULL.
    EXPECT_EQ(t.fieldByName(QStringLiteral("Color2"))->asInteger(), 16777215);
    EXPECT_TRUE(t.fieldByName(QStringLiteral("Name"))->isNull());
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.state(), DbState::Browse);
    // QVERIFY-like: the stored file is ours and owner-only.
    if (!ServerDb::active()) {
        // In Qt's permission bits the two lowest hex digits stand for group and others, so the
        // mask 0x0077 picks their read, write and execute rights, and the result must be 0.
        EXPECT_EQ(QFile::permissions(m_folder + QStringLiteral("/zavurad.db")) & 0x0077, 0);
    }
}

// Tables that spell one column name differently: each query names its
// columns as their own table declares them, however the query writes them.
TEST_F(EngineTest, ColumnsAreNamedAsTheirOwnTableDeclaresThem)
{
    // The two tables differ in the capital T of StartTime and Starttime. An engine that kept one
    // spelling per name for the whole database would give one of them the other's.
    runSql(*m_db,
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Wish\"(\"Code\" VARCHAR(6),\"StartTime\" FLOAT,"
                       "PRIMARY KEY (\"Code\") COMPRESS NONE LOCALE CODE 1041 USER MAJOR VERSION 1 USER MINOR VERSION "
                       "0 );"
                       "CREATE TABLE IF NOT EXISTS \"Basic\"(\"ID\" INTEGER,\"Starttime\" SMALLINT,"
                       "PRIMARY KEY (\"ID\") COMPRESS NONE LOCALE CODE 1041 USER MAJOR VERSION 1 USER MINOR VERSION "
                       "0 );"
                       "INSERT INTO Wish (Code, StartTime) VALUES ('E001', 10);"
                       "INSERT INTO Basic (ID, Starttime) VALUES (1, 8)"));
    // The second and fourth statements write the column in yet another case, so a name merely
    // copied from the query text would fail.
    const struct
    {
        const char *sql;
        const char *name;
    } cases[] = {
        {"SELECT * FROM Wish", "StartTime"},
        {"SELECT Code, starttime FROM Wish", "StartTime"},
        {"SELECT * FROM Basic", "Starttime"},
        {"SELECT ID, STARTTIME FROM Basic", "Starttime"},
    };
    for (const auto &c : cases) {
        DbQuery q(m_db.get());
        q.setSqlText(QString::fromLatin1(c.sql));
        q.open();
        // A fatal check, because the next line reads the second field and needs it to exist.
        ASSERT_EQ(q.fieldCount(), 2) << c.sql;
        EXPECT_EQ(q.field(1)->fieldName(), QLatin1String(c.name)) << c.sql;
    }
}

// The same DbTable object is refused and then opened, so a failed open() must leave it fit for
// another try once the session knows the password.
TEST_F(EngineTest, EncryptedTableNeedsPassword)
{
    runSql(*m_db, QString::fromUtf8(employeeText));
    DbTable t(m_db.get(), QStringLiteral("Employee1"));
    EXPECT_EQ(errorCodeOf([&] { t.open(); }), EngineErrors::PasswordRequired);
    m_session->addPassword(QStringLiteral("yhwoka3rlu"));
    t.open();
    // The auto-increment column is not the key.
    for (const char *code : {"B", "A"}) {
        t.append();
        t.fieldByName(QStringLiteral("Code"))->setAsString(QString::fromLatin1(code));
        t.post();
    }
    ASSERT_TRUE(t.locate(QStringLiteral("Code"), QStringLiteral("A")));
    // B was appended first and took the number 1, so A has 2. Reading A after first() then shows
    // that the table is walked by its key Code and not by ID.
    EXPECT_EQ(t.fieldByName(QStringLiteral("ID"))->asInteger(), 2);
    t.first();
    EXPECT_EQ(t.fieldByName(QStringLiteral("Code"))->asString(), QStringLiteral("A")); // key order
}

TEST_F(EngineTest, StorageRulesHoldForDatasetsAndSql)
{
    // Through SQL with parameters: empty text is NULL, long text cut at a
    // character boundary in CP932 bytes, NULL slots kept apart from zero slots.
    DbQuery ins(m_db.get());
    // The query is prepared once and run for two rows, so a value left over from the first row
    // would be seen in the second.
    ins.setSqlText(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, Note, worksch) VALUES (:D, :C, :S, :N, :W)"));
    struct Case
    {
        const char *code;
        QString shift;
        QString note;
        QVariant bytes;
    } cases[] = {
        {"1", QString(), QStringLiteral("あいうえおか"), QVariant()},
        {"2", QStringLiteral("ABCDEFGHIJ"), QStringLiteral("abcdefgあ"), QVariant(QByteArray(120, '\0'))},
    };
    for (const Case &c : cases) {
        ins.paramByName(QStringLiteral("D")).setAsDate(QDate(2024, 4, 1));
        ins.paramByName(QStringLiteral("C")).setAsString(QString::fromLatin1(c.code));
        ins.paramByName(QStringLiteral("S")).setAsString(c.shift);
        ins.paramByName(QStringLiteral("N")).setAsString(c.note);
        // An empty QVariant binds NULL, while 120 zero bytes are a value; the two rows check that
        // these stay different.
        ins.paramByName(QStringLiteral("W")).setValue(c.bytes);
        ins.execSql();
    }
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT * FROM scheSpec WHERE Date=:D ORDER BY Code"));
    q.paramByName(QStringLiteral("D")).setAsDate(QDate(2024, 4, 1));
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_TRUE(q.fieldByName(QStringLiteral("Shift"))->isNull());
    // Each kana takes two bytes in CP932, so the six given make 12 bytes and the size 8 keeps four
    // of them.
    EXPECT_EQ(q.fieldByName(QStringLiteral("Note"))->asString(), QStringLiteral("あいうえ"));
    EXPECT_TRUE(q.fieldByName(QStringLiteral("worksch"))->isNull());
    EXPECT_EQ(q.fieldByName(QStringLiteral("Date"))->asDate(), QDate(2024, 4, 1));
    q.next();
    EXPECT_EQ(q.fieldByName(QStringLiteral("Shift"))->asString(), QStringLiteral("ABCDEFGH"));
    // Seven letters and one kana make 9 bytes. A cut at 8 would split the kana, so it is dropped
    // whole and 7 bytes remain.
    EXPECT_EQ(q.fieldByName(QStringLiteral("Note"))->asString(), QStringLiteral("abcdefg")); // no half character
    EXPECT_FALSE(q.fieldByName(QStringLiteral("worksch"))->isNull());
    EXPECT_EQ(q.fieldByName(QStringLiteral("worksch"))->asBytes(), QByteArray(120, '\0'));
    // Dates are text, so "= NULL" tests written as IS NULL agree with empty texts.
    if (ServerDb::active())
        return; // the server keeps dates as dates
    DbQuery n(m_db.get());
    // typeof() is a SQLite function. Of the two rows, the first alone has no Shift, its empty text
    // having been stored as NULL, so the count is 1.
    n.setSqlText(QStringLiteral("SELECT COUNT(*) AS C FROM scheSpec WHERE Shift IS NULL AND typeof(Date)='text'"));
    n.open();
    EXPECT_EQ(n.fieldByName(QStringLiteral("C"))->asInteger(), 1);
}

// The first column of the first row of a query, "NULL" for NULL.
QString firstValue(DbDatabase &db, const QString &sql)
{
    DbQuery q(&db);
    q.setSqlText(sql);
    q.open();
    // Told apart from "NULL", so a condition that matches nothing cannot pass for a NULL that was
    // expected.
    if (q.isEmpty())
        return QStringLiteral("no row");
    // NULL is asked for first, since a NULL read as text compares equal to an empty text and the
    // storage rules are about that very difference.
    return q.field(0)->isNull() ? QStringLiteral("NULL") : q.field(0)->asString();
}

// Every kind of SQL write keeps the storage rules: assignments, texts grown
// by an expression, copies, later statements of a script, memory tables.
TEST_F(EngineTest, StorageRulesHoldForEverySqlWrite)
{
    // The one row that the cases below work on and, from the fourth case on, copy.
    runSql(*m_db, QStringLiteral("INSERT INTO scheSpec(Date,Code,Shift,Note) VALUES('2024-04-01','1','早番','a')"));
    runSql(*m_db, QStringLiteral("CREATE TABLE \"\\MEMORY\\Tags\"(\"Name\" VARCHAR(4),\"Num\" INTEGER)"));
    // Each case is a write followed by a read of one value. For the grown text, 'a' and five kana
    // make 11 bytes: one letter and three kana are 7 bytes, a fourth kana would make 9, so "aあいう"
    // is kept.
    struct Case
    {
        const char *what;
        QString write;
        QString read;
        QString expected;
    } cases[] = {
        {"an empty text assigned", QStringLiteral("UPDATE scheSpec SET Shift='' WHERE Code='1'"),
            QStringLiteral("SELECT Shift FROM scheSpec WHERE Code='1'"), QStringLiteral("NULL")},
        {"a long text assigned", QStringLiteral("UPDATE scheSpec SET Shift='ABCDEFGHIJK' WHERE Code='1'"),
            QStringLiteral("SELECT Shift FROM scheSpec WHERE Code='1'"), QStringLiteral("ABCDEFGH")},
        {"a text grown by an expression", QStringLiteral("UPDATE scheSpec SET Note=Note||'あいうえお'"),
            QStringLiteral("SELECT Note FROM scheSpec WHERE Code='1'"), QStringLiteral("aあいう")},
        {"a copy grown",
            QStringLiteral("INSERT INTO scheSpec(Date,Code,Shift) SELECT '2024-04-02',Code,Shift||'Z' "
                           "FROM scheSpec"),
            QStringLiteral("SELECT Shift FROM scheSpec WHERE Date='2024-04-02'"), QStringLiteral("ABCDEFGH")},
        {"the second statement of a script",
            QStringLiteral("UPDATE scheSpec SET TotalTime=8; UPDATE scheSpec SET Note='' WHERE Date='2024-04-02'"),
            QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Note IS NULL AND TotalTime=8"), QStringLiteral("1")},
        {"a memory table", QStringLiteral("INSERT INTO \"\\MEMORY\\Tags\" VALUES('ABCDEFG',1),('',2)"),
            QStringLiteral("SELECT group_concat(ifnull(Name,'NULL'),'/') FROM \"\\MEMORY\\Tags\""),
            QStringLiteral("ABCD/NULL")},
        {"a column that is no text", QStringLiteral("UPDATE scheSpec SET NoteRGB=255"),
            QStringLiteral("SELECT Shift FROM scheSpec WHERE Code='1'"), QStringLiteral("ABCDEFGH")},
    };
    // The cases run in order on the same rows and build on each other: the copy reads the Shift
    // "ABCDEFGH" stored by the second case, and the last case checks that this text is still
    // there. Moving a case changes what the later ones find.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        runSql(*m_db, c.write);
        EXPECT_EQ(firstValue(*m_db, c.read), c.expected);
    }
}

// A statement whose texts, once cut to their size, would give a key twice
// is refused as a whole (9729), alone or inside a transaction, which goes on.
TEST_F(EngineTest, SqlWhoseCutTextsRepeatAKeyLeavesNothing)
{
    // Twelve letters fill the size of Code exactly, so longer codes with the same beginning are
    // cut back to this key.
    runSql(*m_db, QStringLiteral("INSERT INTO scheSpec(Date,Code) VALUES('2024-04-01','ABCDEFGHIJKL')"));
    const QString count = QStringLiteral("SELECT COUNT(*) FROM scheSpec");
    // Uncut, the 14 letters would be a new key. The collision exists only after the cut to 12, so
    // a key check made on the text as given would miss it.
    EXPECT_EQ(errorCodeOf([&] {
        runSql(*m_db, QStringLiteral("INSERT INTO scheSpec(Date,Code) VALUES('2024-04-01','ABCDEFGHIJKLMN')"));
    }),
        EngineErrors::KeyViol);
    EXPECT_EQ(firstValue(*m_db, count), QStringLiteral("1"));
    // A statement run alone must not leave a transaction of the engine's own open after its
    // refusal.
    EXPECT_FALSE(m_db->inTransaction());

    m_db->startTransaction();
    runSql(*m_db, QStringLiteral("INSERT INTO scheSpec(Date,Code) VALUES('2024-04-05','kept')"));
    // The first row of the statement is good and the second is cut to an existing key. X1 must
    // vanish with it, which the count of 0 below confirms.
    EXPECT_EQ(errorCodeOf([&] {
        runSql(*m_db,
            QStringLiteral("INSERT INTO scheSpec(Date,Code,Shift) VALUES('2024-04-03','X1','a'),"
                           "('2024-04-01','ABCDEFGHIJKLMNOP','b')"));
    }),
        EngineErrors::KeyViol);
    EXPECT_EQ(errorCodeOf([&] {
        runSql(*m_db, QStringLiteral("UPDATE scheSpec SET Shift='x', Code=Code||'MN' WHERE Code='ABCDEFGHIJKL'; "));
    }),
        0); // its own row: cut back to the same key
    // The refusal undid its own statement and not the caller's transaction, so the row 'kept' can
    // still be committed.
    EXPECT_TRUE(m_db->inTransaction());
    m_db->commit();
    // The first row and 'kept' make 2.
    EXPECT_EQ(firstValue(*m_db, count), QStringLiteral("2"));
    EXPECT_EQ(firstValue(*m_db, QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Code='X1'")), QStringLiteral("0"));
    // The added 'MN' was cut off again, so the code is unchanged, while the x shows that the rest
    // of the UPDATE was carried out.
    EXPECT_EQ(firstValue(*m_db, QStringLiteral("SELECT Code||Shift FROM scheSpec WHERE Date='2024-04-01'")),
        QStringLiteral("ABCDEFGHIJKLx"));
}

// Statements whose values are all bound keep the rules as every other
// write does: texts of parameters are put right whatever their kind of
// parameter, table or neighbours in the statement, and a text that, once
// cut, would give a key twice refuses the statement alone.
TEST_F(EngineTest, StorageRulesHoldForBoundTexts)
{
    // Dropped first because a memory table lives on after the database that made it is closed.
    runSql(*m_db, QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\BoundTags\"; "
                                 "CREATE TABLE \"\\MEMORY\\BoundTags\"(\"Name\" VARCHAR(4),\"Num\" INTEGER)"));
    // The values are listed in the order of params(): named parameters by their first appearance,
    // numbered ones by their number, so that ?1 comes first although the text writes ?2 before it.
    // A name used twice is one parameter and takes one value.
    struct Case
    {
        const char *what;
        QString write;
        QVariantList values;
        QString read;
        QString expected;
    } cases[] = {
        {"texts inserted", QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime) VALUES (?, ?, ?, ?+1)"),
            {QDate(2024, 4, 1), QStringLiteral("1"), QStringLiteral("ABCDEFGHIJ"), 7},
            QStringLiteral("SELECT Shift||'/'||ifnull(Note,'NULL')||'/'||CAST(TotalTime AS INTEGER) FROM scheSpec "
                           "WHERE Code='1'"),
            QStringLiteral("ABCDEFGH/NULL/8")},
        {"an empty text and a cut one by name",
            QStringLiteral("UPDATE scheSpec SET Shift=:S, TotalTime=TotalTime*2, Note=:N WHERE Code=:C"),
            {QString(), QStringLiteral("あいうえおか"), QStringLiteral("1")},
            QStringLiteral("SELECT ifnull(Shift,'NULL')||'/'||Note||'/'||CAST(TotalTime AS INTEGER) FROM scheSpec "
                           "WHERE Code='1'"),
            QStringLiteral("NULL/あいうえ/16")},
        {"numbered parameters", QStringLiteral("UPDATE scheSpec SET Note=?2 WHERE Code=?1"),
            {QStringLiteral("1"), QStringLiteral("abcdefgあ")},
            QStringLiteral("SELECT Note FROM scheSpec WHERE Code='1'"), QStringLiteral("abcdefg")},
        {"a number for a text", QStringLiteral("UPDATE scheSpec SET Shift=? WHERE Code=?"),
            {qint64(1234567890), QStringLiteral("1")}, QStringLiteral("SELECT Shift FROM scheSpec WHERE Code='1'"),
            QStringLiteral("12345678")},
        {"a parameter also compared",
            QStringLiteral("UPDATE scheSpec SET Note=:N WHERE Code='1' AND Note<>:N"), {QStringLiteral("abcdefghij")},
            QStringLiteral("SELECT Note FROM scheSpec WHERE Code='1'"), QStringLiteral("abcdefgh")},
        {"a memory table", QStringLiteral("INSERT INTO \"\\MEMORY\\BoundTags\" (Num, Name) VALUES (?, ?)"),
            {1, QStringLiteral("ABCDEFG")},
            QStringLiteral("SELECT Name FROM \"\\MEMORY\\BoundTags\" WHERE Num=1"), QStringLiteral("ABCD")},
    };
    // The cases share the row with Code '1' and depend on their order. TotalTime is bound as 7 and
    // stored as 8 by the "+1", and the second case doubles it to 16.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DbQuery q(m_db.get());
        q.setSqlText(c.write);
        for (int i = 0; i < c.values.size(); ++i)
            q.params(i).setValue(c.values.at(i));
        q.execSql();
        // Reading through a new query shows the stored text, not the value that was bound.
        EXPECT_EQ(firstValue(*m_db, c.read), c.expected);
    }

    // The same statement again and again, a key cut twice among the rows.
    const QString count = QStringLiteral("SELECT COUNT(*) FROM scheSpec");
    // One query object serves all the inserts below, so a refused run must leave it ready for the
    // next.
    DbQuery ins(m_db.get());
    ins.setSqlText(QStringLiteral("INSERT INTO scheSpec (Date, Code, Note) VALUES (?, ?, ?)"));
    // Gives 0 for a stored row and the engine's error code for a refused one. The empty note is
    // bound on purpose and has to end up as NULL.
    auto insert = [&](const QString &code) {
        return errorCodeOf([&] {
            ins.params(0).setAsDate(QDate(2024, 4, 2));
            ins.params(1).setAsString(code);
            ins.params(2).setAsString(QString());
            ins.execSql();
        });
    };
    EXPECT_EQ(insert(QStringLiteral("ABCDEFGHIJKL")), 0);
    EXPECT_EQ(insert(QStringLiteral("ABCDEFGHIJKLMN")), EngineErrors::KeyViol);
    // One row comes from the cases above and one from the accepted insert.
    EXPECT_EQ(firstValue(*m_db, count), QStringLiteral("2"));
    EXPECT_FALSE(m_db->inTransaction());
    m_db->startTransaction();
    EXPECT_EQ(insert(QStringLiteral("kept")), 0);
    EXPECT_EQ(insert(QStringLiteral("ABCDEFGHIJKLMNOP")), EngineErrors::KeyViol);
    EXPECT_TRUE(m_db->inTransaction());
    m_db->commit();
    EXPECT_EQ(firstValue(*m_db, count), QStringLiteral("3"));
    // The two rows accepted through insert() have a NULL note; the row of the cases holds
    // "abcdefgh".
    EXPECT_EQ(firstValue(*m_db, QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Note IS NULL")),
        QStringLiteral("2"));
    if (ServerDb::active())
        return; // (triggers of the SQLite file)

    // A trigger that writes texts of the table is looked after too.
    {
        // The trigger is made over a connection of its own, and the block closes that connection
        // before the engine writes again.
        RawConnection raw(m_folder + QStringLiteral("/zavurad.db"));
        ASSERT_TRUE(raw.exec("CREATE TRIGGER \"scheSpec_note\" AFTER INSERT ON \"scheSpec\" BEGIN UPDATE "
                             "\"scheSpec\" SET \"Note\"='' WHERE _rowid_=NEW._rowid_; END"));
    }
    DbQuery afterTrigger(m_db.get());
    // The bound text "note" needs no correction itself. The trigger then replaces it by an empty
    // text, so the NULL read below shows that the rules also cover what a statement writes
    // indirectly.
    afterTrigger.setSqlText(QStringLiteral("INSERT INTO scheSpec (Date, Code, Note) VALUES (?, ?, ?)"));
    afterTrigger.params(0).setAsDate(QDate(2024, 4, 3));
    afterTrigger.params(1).setAsString(QStringLiteral("T"));
    afterTrigger.params(2).setAsString(QStringLiteral("note"));
    afterTrigger.execSql();
    EXPECT_EQ(firstValue(*m_db, QStringLiteral("SELECT ifnull(Note,'NULL') FROM scheSpec WHERE Code='T'")),
        QStringLiteral("NULL"));
}

// Files of earlier versions kept the rules with a trigger on every table,
// which cost every row a dataset wrote: those go at the next opening (other
// triggers stay), and the rules still hold.
TEST_F(EngineTest, RuleTriggersOfEarlierFilesGoAtOpening)
{
    // Such triggers exist in SQLite files alone, so there is nothing to check on a server.
    SKIP_ON_SERVER("triggers of earlier SQLite files");
    {
        // Sets up three triggers beside the engine: two whose names carry a double underscore and
        // "text", and one under an ordinary name that has to survive.
        RawConnection raw(m_folder + QStringLiteral("/zavurad.db"));
        ASSERT_TRUE(raw.exec("CREATE TRIGGER \"scheSpec__text_ins\" AFTER INSERT ON \"scheSpec\" WHEN "
                             "engine_text_bad(NEW.\"Shift\",8) BEGIN UPDATE \"scheSpec\" SET "
                             "\"Shift\"=engine_text_fix(\"Shift\",8) WHERE _rowid_=NEW._rowid_; END"));
        ASSERT_TRUE(raw.exec("CREATE TRIGGER \"clsWorker__text_upd\" AFTER UPDATE OF \"Name\" ON \"clsWorker\" "
                             "BEGIN SELECT 1; END"));
        ASSERT_TRUE(raw.exec("CREATE TRIGGER \"scheSpec_audit\" AFTER DELETE ON \"scheSpec\" BEGIN SELECT 1; END"));
    }
    m_db->close();
    // The triggers were added while the database was open, so it takes a new opening to clear
    // them.
    m_db->open();
    // group_concat joins the names of all triggers, so the single name proves both that two went
    // and that one stayed.
    EXPECT_EQ(firstValue(*m_db, QStringLiteral("SELECT group_concat(name) FROM sqlite_master WHERE type='trigger'")),
        QStringLiteral("scheSpec_audit"));
    // Without its trigger, the empty Shift still has to be stored as NULL.
    runSql(*m_db, QStringLiteral("INSERT INTO scheSpec(Date,Code,Shift) VALUES('2024-04-01','1','')"));
    EXPECT_EQ(firstValue(*m_db, QStringLiteral("SELECT Shift FROM scheSpec")), QStringLiteral("NULL"));
}

TEST_F(EngineTest, ScriptCarriesParametersAndKeepsLastSelectOpen)
{
    // With the value 2, the memory table receives the rows 2 and 3, and the last SELECT leaves out
    // 2, so one row with ID 3 remains. With the value 1 it receives three rows and shows two.
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'a'),(2,'b'),(3,'c')"));
    DbQuery q(m_db.get());
    // The script starts by dropping its own table, which lets the same query be opened a second
    // time.
    q.add(QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\Tmp\";"));
    q.add(QStringLiteral("SELECT ID, Name INTO \"\\MEMORY\\Tmp\" FROM clsWorker WHERE ID>=:Min;"));
    q.add(QStringLiteral("SELECT T.ID, W.Color2 FROM \"\\MEMORY\\Tmp\" T JOIN clsWorker W ON W.ID=T.ID"));
    q.add(QStringLiteral(" WHERE T.ID<>:Min ORDER BY T.ID"));
    q.paramByName(QStringLiteral("Min")).setAsInteger(2);
    // The name :Min stands in two statements of the script but counts as one parameter, so one
    // assignment serves both.
    EXPECT_EQ(q.paramCount(), 1);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID"))->asInteger(), 3);
    // Reopen with a new value.
    q.close();
    q.params(0).setAsInteger(1);
    q.open();
    EXPECT_EQ(q.recordCount(), 2);

    // The memory table survives a reconnect and is seen by another session.
    m_db->close();
    // The database was closed and opened in between; Tmp must still hold what the second run of
    // the script put into it.
    m_db->open();
    auto [s2, d2] = secondUser();
    DbQuery m(d2.get());
    m.setSqlText(QStringLiteral("SELECT COUNT(*) AS C FROM \"\\MEMORY\\Tmp\""));
    m.open();
    // Three rows are those of the run with the value 1; the first run had left two.
    EXPECT_EQ(m.fieldByName(QStringLiteral("C"))->asInteger(), 3);
    EXPECT_EQ(errorCodeOf([&] {
                  DbQuery bad(m_db.get());
                  bad.setSqlText(QStringLiteral("SELEC 1"));
                  bad.open();
              }),
              EngineErrors::SqlParse);
}

TEST_F(EngineTest, MemoryDatabaseTakesCreationTextsAndLiveResults)
{
    DbQuery q(DbDatabase::memoryDatabase());
    q.add(QStringLiteral("DROP TABLE IF EXISTS MonthTateNum;"));
    q.add(QStringLiteral("CREATE TABLE IF NOT EXISTS MonthTateNum (Date DATE, Shift VARCHAR(8), ACount INTEGER,"));
    // The creation text is spread over several add() calls, so the pieces must be joined before
    // they are split into statements.
    q.add(QStringLiteral("PRIMARY KEY (\"Date\",\"Shift\") );"));
    q.execSql();
    // Empties the script so that the same query object can go on to the SELECT; otherwise the
    // table would be dropped and made again on opening.
    q.clearSql();
    q.add(QStringLiteral("SELECT * FROM MonthTateNum"));
    // Asks for a result that can be edited, so that append() and post() write to the table itself.
    q.setRequestLive(true);
    q.open();
    q.append();
    q.fieldByName(QStringLiteral("Date"))->setAsDate(QDate(2024, 5, 1));
    q.fieldByName(QStringLiteral("Shift"))->setAsString(QStringLiteral("早番"));
    q.fieldByName(QStringLiteral("ACount"))->setAsInteger(3);
    q.post();
    DbQuery r(m_db.get());
    r.setSqlText(QStringLiteral("SELECT ACount FROM \"\\MEMORY\\MonthTateNum\""));
    r.open();
    EXPECT_EQ(r.fieldByName(QStringLiteral("ACount"))->asInteger(), 3);
}

// Follows one row through the life of a lock: taken by edit(), kept over a rollback, given up at
// commit, and then met by a second user whose copy of the row is out of date.
TEST_F(EngineTest, RowLocksBetweenSessions)
{
    runSql(*m_db, QStringLiteral("INSERT INTO Tablelist(ID,TableName) VALUES(17,'scheSpec')"));
    auto [s2, d2] = secondUser();
    DbTable mine(m_db.get(), QStringLiteral("Tablelist"));
    DbTable theirs(d2.get(), QStringLiteral("Tablelist"));
    mine.open();
    theirs.open();
    ASSERT_TRUE(mine.locate(QStringLiteral("TableName"), QStringLiteral("scheSpec")));
    ASSERT_TRUE(theirs.locate(QStringLiteral("TableName"), QStringLiteral("scheSpec")));
    int changes = 0;
    // Connected after open() and locate(), so the count covers edit() alone, which has to report a
    // single change of state.
    QObject::connect(&mine, &DbDataSet::stateChanged, [&](DbState) { ++changes; });
    mine.edit();
    EXPECT_EQ(mine.state(), DbState::Edit);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(errorCodeOf([&] { theirs.edit(); }), EngineErrors::RecordLocked);
    // A refused edit leaves the dataset browsing, so it can try again later.
    EXPECT_EQ(theirs.state(), DbState::Browse);

    // Saving stamps and posts inside a transaction; the lock goes at commit.
    m_db->startTransaction();
    mine.fieldByName(QStringLiteral("LockTime"))->setAsDateTime(QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    mine.post();
    m_db->rollback();
    // post() had already ended the edit inside the transaction; the rollback has to bring the
    // dataset back to it, with the values still in its buffer.
    EXPECT_EQ(mine.state(), DbState::Edit); // after a rollback the lock is still held
    EXPECT_EQ(errorCodeOf([&] { theirs.edit(); }), EngineErrors::RecordLocked);
    m_db->startTransaction();
    // LockTime is not set again here. The time that the other user reads below comes from the
    // buffer kept over the rollback.
    mine.post();
    m_db->commit();
    EXPECT_EQ(mine.state(), DbState::Browse);

    // The other user read the row before the save: 8708 once, then fine.
    EXPECT_EQ(errorCodeOf([&] { theirs.edit(); }), EngineErrors::RecordChanged);
    // Reads the row again; the edit that follows then starts from the values that are really
    // stored.
    theirs.refresh();
    theirs.edit();
    EXPECT_EQ(theirs.fieldByName(QStringLiteral("LockTime"))->asDateTime(), QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    theirs.cancel();
    // Works only if cancel() by the other user has given the lock back, since a refused edit would
    // throw and fail the test.
    mine.edit();
    mine.cancel();
}

// Run as a child process by the tests below, as another user of the folder:
// "hold" takes the lock row and opens a write transaction, "write" writes more
// than the page cache holds inside a transaction (so the file itself is
// changed), both then wait to be killed; "post" changes the row and ends.
TEST(EngineChild, ActAsAnotherProcess)
{
    // In an ordinary run the variable is not set and the test is skipped. startChild() sets it
    // together with the mode.
    const QString folder = qEnvironmentVariable("ENGINE_CHILD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "only run as a child process";
    const QString mode = qEnvironmentVariable("ENGINE_CHILD_MODE");
    DbSession s(QStringLiteral("child"));
    DbDatabase d(&s, QStringLiteral("zavurad"));
    ServerDb::setDirectory(d, folder);
    d.open();
    DbTable t(&d, QStringLiteral("Tablelist"));
    t.open();
    if (mode == QLatin1String("post")) {
        // Edits the row that open() stands on; the tests that start a child put a single row into
        // Tablelist beforehand.
        t.edit();
        t.fieldByName(QStringLiteral("LockUser"))->setAsString(QStringLiteral("child"));
        t.post();
        // Leaving normally closes table, database and session in order, unlike the other modes,
        // whose process is killed with everything open.
        return;
    }
    // The row lock is taken before the transaction starts, so the parent finds both the lock and
    // an unfinished transaction.
    if (mode == QLatin1String("hold"))
        t.edit();
    // With room for ten pages, SQLite has to write changed pages to the file before the commit,
    // which is the state the test wants to interrupt.
    if (mode == QLatin1String("write"))
        runSql(d, QStringLiteral("PRAGMA cache_size=10"));
    d.startTransaction();
    DbQuery q(&d);
    // In "hold" mode a single row with ID 99 serves as a trace to look for. In "write" mode 4000
    // rows with the IDs 101 to 4100 are inserted.
    q.setSqlText(mode == QLatin1String("hold")
                     ? QStringLiteral("INSERT INTO clsWorker(ID) VALUES(99)")
                     : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<4000) "
                                      "INSERT INTO clsWorker(ID, Name) SELECT i+100, 'x' FROM n"));
    q.execSql();
    if (mode == QLatin1String("write"))
        runSql(d, QStringLiteral("UPDATE scheSpec SET worksch=zeroblob(120), Note='書きかけ'"));
    // Printed after the lock and the writes are in place, so the parent cannot go on too early.
    // The flush is needed because output to a pipe is buffered and the process does not end by
    // itself.
    fprintf(stdout, "ready\n");
    fflush(stdout);
    // pause() returns when a handled signal arrives, so the loop keeps the process, its lock and
    // its transaction alive until it is killed.
    for (;;)
        pause();
}

// Starts this test program as another process in one of the modes above;
// returns once it is ready (or, for "post", has ended).
bool startChild(QProcess &child, const QString &folder, const QString &mode)
{
    // Starts from a copy of this process's environment, so the child keeps its other settings and
    // gains just the two variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ENGINE_CHILD_FOLDER"), folder);
    env.insert(QStringLiteral("ENGINE_CHILD_MODE"), mode);
    child.setProcessEnvironment(env);
    // The filter limits the child to the one test above; without it the child would run the whole
    // program and start children of its own.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EngineChild.*")});
    if (!child.waitForStarted())
        return false;
    // This mode ends by itself, so success means an end within 20 seconds with exit code 0.
    if (mode == QLatin1String("post"))
        return child.waitForFinished(20000) && child.exitCode() == 0;
    QByteArray out;
    // The output comes in pieces and includes the test framework's own lines, so it is collected
    // until "ready" turns up. A timeout or an ended child stops the loop, and the last line then
    // gives false.
    while (!out.contains("ready") && child.waitForReadyRead(20000))
        out += child.readAllStandardOutput();
    return out.contains("ready");
}

TEST_F(EngineTest, StaleLockOfKilledProcessIsBroken)
{
    runSql(*m_db, QStringLiteral("INSERT INTO Tablelist(ID,TableName) VALUES(17,'scheSpec')"));
    // QProcess kills a child that still runs when it is destroyed, so an assertion that fails
    // early leaves no waiting process behind.
    QProcess child;
    ASSERT_TRUE(startChild(child, m_folder, QStringLiteral("hold")));
    DbTable t(m_db.get(), QStringLiteral("Tablelist"));
    t.open();
    // While the other process lives, its lock holds.
    EXPECT_EQ(errorCodeOf([&] { t.edit(); }), EngineErrors::RecordLocked);
    child.kill();
    // Waits until the process has really ended; before that its lock would still count as held by
    // a living owner.
    child.waitForFinished();
    t.edit(); // the dead owner's lock is broken
    EXPECT_EQ(t.state(), DbState::Edit);
    t.cancel();
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT COUNT(*) AS C FROM clsWorker WHERE ID=99"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("C"))->asInteger(), 0); // the killed transaction left nothing
}

TEST_F(EngineTest, RowChangedByAnotherProcessGives8708)
{
    runSql(*m_db, QStringLiteral("INSERT INTO Tablelist(ID,TableName) VALUES(17,'scheSpec')"));
    DbTable t(m_db.get(), QStringLiteral("Tablelist"));
    t.open();
    // The row is read before the child starts, so this dataset holds the old values when the child
    // has posted its change.
    ASSERT_TRUE(t.locate(QStringLiteral("ID"), 17));
    QProcess child;
    ASSERT_TRUE(startChild(child, m_folder, QStringLiteral("post")));
    // The child has given its lock back by now. What refuses the edit is the comparison of the row
    // as read with the row as stored.
    EXPECT_EQ(errorCodeOf([&] { t.edit(); }), EngineErrors::RecordChanged);
    EXPECT_EQ(t.state(), DbState::Browse);
    // The refused edit left no lock behind: another user edits the row.
    auto [s2, d2] = secondUser();
    DbTable theirs(d2.get(), QStringLiteral("Tablelist"));
    theirs.open();
    // This table was opened after the change and has the present row, so its edit is accepted; a
    // lock left over from the refused edit would make it fail.
    theirs.edit();
    EXPECT_EQ(theirs.fieldByName(QStringLiteral("LockUser"))->asString(), QStringLiteral("child"));
    theirs.cancel();
}

TEST_F(EngineTest, ProcessKilledInWriteTransactionLeavesFileAsBefore)
{
    SKIP_ON_SERVER("the SQLite file and its journal");
    runSql(*m_db, QStringLiteral("INSERT INTO Tablelist(ID,TableName) VALUES(17,'scheSpec')"));
    runSql(*m_db, QStringLiteral("INSERT INTO scheSpec(Date,Code,Note) VALUES('2024-04-01','1','元')"));
    const QString file = QDir(m_folder).filePath(QStringLiteral("zavurad.db"));
    // Reads the whole file past the engine. A file that cannot be opened gives an empty array,
    // which is why the copy taken first is checked not to be empty.
    auto contents = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    ASSERT_FALSE(before.isEmpty());
    QProcess child;
    ASSERT_TRUE(startChild(child, m_folder, QStringLiteral("write")));
    // The transaction outgrew the page cache: the file itself was written.
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("-journal")));
    // The file now contains pages of a transaction that was not committed; the journal holds what
    // is needed to undo them.
    EXPECT_NE(contents(), before);
    child.kill();
    child.waitForFinished();
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT COUNT(*) AS C FROM clsWorker"));
    // The first read after the kill makes SQLite find the left-over journal and put the old pages
    // back, so the count is 0.
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("C"))->asInteger(), 0);
    q.close();
    // Compared after that read, since it is what restores the file. Byte for byte, nothing of the
    // 4000 rows may remain.
    EXPECT_EQ(contents(), before);
    q.setSqlText(QStringLiteral("PRAGMA integrity_check"));
    q.open();
    EXPECT_EQ(q.field(0)->asString(), QStringLiteral("ok"));
    // A write that succeeds shows that no file lock of the dead process stands in the way.
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'a')"));
}

TEST_F(EngineTest, CachedUpdatesApplyInOneTransactionOrNotAtAll)
{
    // The stored rows 1 and 2 are the state that a failed apply has to leave untouched.
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'a'),(2,'b')"));
    DbTable t(m_db.get(), QStringLiteral("clsWorker"));
    t.open();
    // From here on post() changes the dataset's cache, and the table itself waits for
    // applyCachedUpdates().
    t.setCachedUpdates(true);
    t.append();
    t.fieldByName(QStringLiteral("ID"))->setAsInteger(3);
    t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("c"));
    t.post();
    ASSERT_TRUE(t.locate(QStringLiteral("Name"), QStringLiteral("c"))); // visible before applying
    ASSERT_TRUE(t.locate(QStringLiteral("ID"), 1));
    t.edit();
    t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("x"));
    t.post();
    EXPECT_TRUE(t.locate(QStringLiteral("Name"), QStringLiteral("x")));
    EXPECT_FALSE(t.locate(QStringLiteral("Name"), QStringLiteral("a")));
    // A duplicate key fails the apply: nothing is written, the cache stays.
    t.append();
    // The ID 2 already exists in the table. The cache accepts it, and the clash comes out when the
    // changes are applied.
    t.fieldByName(QStringLiteral("ID"))->setAsInteger(2);
    t.post();
    EXPECT_EQ(errorCodeOf([&] { t.applyCachedUpdates(); }), EngineErrors::KeyViol);
    EXPECT_TRUE(t.updatesPending());
    // Two stored rows, the new row 3 and the duplicate 2 make 4 in the cache.
    EXPECT_EQ(t.recordCount(), 4);
    DbQuery count(m_db.get());
    count.setSqlText(QStringLiteral("SELECT COUNT(*) AS C, MAX(Name) AS M FROM clsWorker"));
    count.open();
    EXPECT_EQ(count.fieldByName(QStringLiteral("C"))->asInteger(), 2);
    // Of the pending names, "c" and "x" both sort after "b", so a maximum of "b" shows that
    // neither was written although they came before the bad row.
    EXPECT_EQ(count.fieldByName(QStringLiteral("M"))->asString(), QStringLiteral("b"));
    // Drop the bad row and apply.
    ASSERT_TRUE(t.locate(QStringLiteral("ID;Name"), QVariantList{2, QVariant()}));
    // Two rows in the cache have the ID 2. The search for an empty Name picks the appended one, so
    // the stored row 'b' is not the one deleted.
    t.deleteRecord();
    t.applyCachedUpdates();
    EXPECT_FALSE(t.updatesPending());
    count.close();
    count.open();
    // Left are 1 as "x", 2 as "b" and 3 as "c": three rows, with "x" the greatest name.
    EXPECT_EQ(count.fieldByName(QStringLiteral("C"))->asInteger(), 3);
    EXPECT_EQ(count.fieldByName(QStringLiteral("M"))->asString(), QStringLiteral("x"));
    // Cancel drops pending edits.
    t.edit();
    t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("z"));
    t.post();
    // Nothing was applied since the edit, so the change to "z" existed in the cache alone and is
    // gone.
    t.cancelUpdates();
    EXPECT_FALSE(t.locate(QStringLiteral("Name"), QStringLiteral("z")));
}

TEST_F(EngineTest, FilterLocateAndIndexOrder)
{
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name) VALUES(1,'c'),(2,NULL),(3,'a'),(4,'b')"));
    DbTable t(m_db.get(), QStringLiteral("clsWorker"));
    // Setting the filter does not switch it on: the table still shows 4 rows after opening, and 3
    // once setFiltered(true) is called.
    t.setFilter(QStringLiteral("Name<>null"));
    t.open();
    EXPECT_EQ(t.recordCount(), 4);
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 3);
    // The row 2 has no name and is filtered out, and locate() must not find rows that the filter
    // hides.
    EXPECT_FALSE(t.locate(QStringLiteral("ID"), 2));
    // A new filter takes effect at once. Row 1 passes by its ID and row 4 by its name, row 3 is
    // 'a', and the NULL name of row 2 fails the comparison, which leaves 2.
    t.setFilter(QStringLiteral("Name <> 'a' AND (ID < 4 OR Name = 'b')"));
    EXPECT_EQ(t.recordCount(), 2);
    t.setFiltered(false);
    t.setIndexFieldNames(QStringLiteral("Name"));
    QStringList order;
    for (t.first(); !t.eof(); t.next())
        order << t.fieldByName(QStringLiteral("Name"))->asString();
    // The row without a name comes first: NULL sorts before the texts and reads as an empty one.
    EXPECT_EQ(order, (QStringList{QString(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // The first flag makes the search ignore case, so "B" finds the row 'b' with ID 4.
    EXPECT_TRUE(t.locate(QStringLiteral("Name"), QStringLiteral("B"), {true, false}));
    EXPECT_EQ(t.fieldByName(QStringLiteral("ID"))->asInteger(), 4);
}

// Rows walked and rows appended one after the other share their buffers
// and texts: every row keeps its own values, and a new row starts with only
// its defaults whatever the rows before it held.
TEST_F(EngineTest, TableRowsWrittenAndWalkedKeepTheirOwnValues)
{
    constexpr int rows = 150; // more than a block of rows read ahead
    // Every third row has no Shift and the others repeat five texts, so a text left in a shared
    // buffer would show up in an empty row. Each text is 5 bytes in CP932 and is stored uncut.
    auto shiftOf = [](int i) { return i % 3 == 0 ? QString() : QStringLiteral("早番%1").arg(i % 5); };
    {
        // The writing table lives in a block of its own, so the rows checked below come from a
        // fresh opening.
        DbTable t(m_db.get(), QStringLiteral("scheSpec"));
        t.open();
        m_db->startTransaction();
        for (int i = 0; i < rows; ++i) {
            t.append();
            t.fieldByName(QStringLiteral("Date"))->setAsDate(QDate(2024, 1, 1).addDays(i / 50));
            // The codes 1000 to 1149 have the same length and the date advances every 50 rows, so
            // key order is the order of writing and the loop counter tells what each row must
            // hold.
            t.fieldByName(QStringLiteral("Code"))->setAsString(QString::number(1000 + i));
            t.fieldByName(QStringLiteral("Shift"))->setAsString(shiftOf(i));
            t.fieldByName(QStringLiteral("TotalTime"))->setAsFloat(i * 0.5);
            t.fieldByName(QStringLiteral("NoteRGB"))->setAsInteger(i);
            t.fieldByName(QStringLiteral("worksch"))->setAsBytes(QByteArray(120, char(i % 7)));
            t.post();
        }
        m_db->commit();
    }
    DbTable t(m_db.get(), QStringLiteral("scheSpec"));
    t.open();
    // The second pass walks back from the end to the first row and must give the same values over
    // buffers already used.
    for (int pass = 0; pass < 2; ++pass) {
        int i = 0;
        for (t.first(); !t.eof(); t.next(), ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(t.fieldByName(QStringLiteral("Date"))->asDate(), QDate(2024, 1, 1).addDays(i / 50));
            EXPECT_EQ(t.fieldByName(QStringLiteral("Code"))->asString(), QString::number(1000 + i));
            EXPECT_EQ(t.fieldByName(QStringLiteral("Shift"))->isNull(), shiftOf(i).isEmpty());
            EXPECT_EQ(t.fieldByName(QStringLiteral("Shift"))->asString(), shiftOf(i));
            EXPECT_EQ(t.fieldByName(QStringLiteral("TotalTime"))->asFloat(), i * 0.5);
            EXPECT_EQ(t.fieldByName(QStringLiteral("NoteRGB"))->asInteger(), i);
            EXPECT_EQ(t.fieldByName(QStringLiteral("worksch"))->asBytes(), QByteArray(120, char(i % 7)));
        }
        // Without this check a walk that ended early would pass, since the comparisons inside the
        // loop would simply not run.
        EXPECT_EQ(i, rows);
    }
    // The same rows through a query, twice (the second run over the first's
    // statement and shared texts and blobs).
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT Code, Shift, worksch FROM scheSpec ORDER BY Code"));
    for (int pass = 0; pass < 2; ++pass) {
        // Closing before the first opening has no effect; in the second pass it makes open() run
        // the same text again.
        q.close();
        q.open();
        int i = 0;
        for (q.first(); !q.eof(); q.next(), ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(q.fieldByName(QStringLiteral("Code"))->asString(), QString::number(1000 + i));
            EXPECT_EQ(q.fieldByName(QStringLiteral("Shift"))->asString(), shiftOf(i));
            EXPECT_EQ(q.fieldByName(QStringLiteral("worksch"))->asBytes(), QByteArray(120, char(i % 7)));
        }
        EXPECT_EQ(i, rows);
    }
    // After the walk, a row set only in its key: the rest NULL or its default.
    t.append();
    t.fieldByName(QStringLiteral("Date"))->setAsDate(QDate(2024, 2, 1));
    t.fieldByName(QStringLiteral("Code"))->setAsString(QStringLiteral("9999"));
    t.fieldByName(QStringLiteral("Shift"))->setAsString(QStringLiteral("ABCDEFGHIJ")); // cut to 8 bytes
    t.post();
    // The walk ended on a row with a time, a colour and 120 bytes. None of them may reach the new
    // row, whose NoteRGB is 0 by its default.
    EXPECT_EQ(queryRows(*m_db,
                  QStringLiteral("SELECT Shift, TotalTime, Note, NoteRGB, worksch FROM scheSpec WHERE Code='9999'"),
                  QStringLiteral("NULL")),
        QStringList {QStringLiteral("ABCDEFGH|NULL|NULL|0|NULL")});
}

TEST_F(EngineTest, LookupFieldFollowsLookedUpRows)
{
    // One Shift has a counterpart among the names of clsWorker and the other has none, to cover
    // both outcomes of the look-up.
    runSql(*m_db, QStringLiteral("INSERT INTO clsWorker(ID,Name,Color1) VALUES(1,'早番',255)"));
    runSql(*m_db, QStringLiteral("INSERT INTO scheSpec(Date,Code,Shift) VALUES('2024-01-01','1','早番'),('2024-01-01','2','遅番')"));
    DbTable patterns(m_db.get(), QStringLiteral("clsWorker"));
    patterns.open();
    DbTable spec(m_db.get(), QStringLiteral("scheSpec"));
    // Added before open(), so the field is there from the first row. It takes the Shift of the
    // current row, finds it under Name in the other table and gives that row's Color1. The other
    // table is declared first and so outlives the pointer kept to it.
    spec.addLookupField(QStringLiteral("vColor1"), DbFieldType::Integer, QStringLiteral("Shift"), &patterns,
                        QStringLiteral("Name"), QStringLiteral("Color1"));
    spec.open();
    EXPECT_EQ(spec.fieldByName(QStringLiteral("vColor1"))->asInteger(), 255);
    spec.next();
    // Moving to the next row has to clear the colour: '遅番' is not found, so the field is NULL and
    // not the 255 of the row before.
    EXPECT_TRUE(spec.fieldByName(QStringLiteral("vColor1"))->isNull());
}

TEST_F(EngineTest, ProgressHandlerAbortsLongQuery)
{
    DbQuery q(m_db.get());
    // Counting to 50 million takes long enough for the handler to be called several times, and
    // needs no stored rows.
    q.setSqlText(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n WHERE x<50000000) "
                                "SELECT SUM(x) FROM n"));
    int calls = 0;
    bool sqlRefused = false;
    // Returning true lets the query go on. The calls 1 to 4 do so, and the fifth compares 5 < 5,
    // gives false and stops it.
    q.setProgressHandler([&](int) {
        // The handler runs in the middle of a statement on this database, where another one must
        // be refused. The exception is caught here so that it does not leave the handler and end
        // the query for the wrong reason.
        try {
            DbQuery inner(m_db.get());
            inner.setSqlText(QStringLiteral("SELECT 1"));
            inner.open();
        } catch (const EEngineError &) {
            sqlRefused = true;
        }
        return ++calls < 5;
    });
    EXPECT_EQ(errorCodeOf([&] { q.open(); }), EngineErrors::OperationAborted);
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(sqlRefused);
    // After the abort, the query counts as closed, not as open with half a result.
    EXPECT_FALSE(q.isActive());
}

TEST_F(EngineTest, JapaneseCollationOrdersReadings)
{
    runSql(*m_db, QString::fromUtf8(employeeText));
    runSql(*m_db, QStringLiteral("INSERT INTO Employee1(Code,Furigana) VALUES('1','タナカ'),('2','あおき'),('3','イトウ'),"
                              "('4','かとう')"));
    DbQuery q(m_db.get());
    // In plain character order the hiragana come before all the katakana, which would put かとう
    // before イトウ. The collation compares by reading and mixes the two scripts.
    q.setSqlText(QStringLiteral("SELECT Furigana FROM Employee1 ORDER BY Furigana COLLATE ja"));
    q.open();
    QStringList names;
    for (; !q.eof(); q.next())
        names << q.fieldByName(QStringLiteral("Furigana"))->asString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("あおき"), QStringLiteral("イトウ"), QStringLiteral("かとう"),
                                  QStringLiteral("タナカ")}));
}

TEST_F(EngineTest, RefusedOrUnusedFolderIsLeftAsFound)
{
    SKIP_ON_SERVER("database folders and foreign files in them");
    // A folder holding a foreign file (not SQLite, or another program's
    // SQLite file) is refused with nothing written or added.
    QTemporaryDir other;
    // Uses the file name the engine itself looks for, so opening the folder meets the foreign
    // file.
    const QString file = other.filePath(QStringLiteral("zavurad.db"));
    {
        // The block closes this connection before the file is read, so its bytes are complete.
        DbConnection foreign(QDir(m_dir.path()).filePath(QStringLiteral("foreign.db")));
        foreign.exec(QStringLiteral("CREATE TABLE t(a); INSERT INTO t VALUES(1)"));
    }
    QFile sqliteFile(QDir(m_dir.path()).filePath(QStringLiteral("foreign.db")));
    ASSERT_TRUE(sqliteFile.open(QIODevice::ReadOnly));
    const QByteArray sqliteBytes = sqliteFile.readAll();
    // The first content is no SQLite file at all, while the second is a valid one with a foreign
    // table, so looking at the file's format alone is not enough to refuse it.
    for (const QByteArray &bytes : {QByteArray("not a database of ours, keep me"), sqliteBytes}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        DbDatabase d(m_session.get(), QStringLiteral("foreign"));
        ServerDb::setDirectory(d, other.path());
        EXPECT_EQ(errorCodeOf([&] { d.open(); }), EngineErrors::InvalidFile);
        // Hidden entries are listed as well, so a journal or helper file left by the refused
        // opening would be noticed.
        EXPECT_EQ(QDir(other.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("zavurad.db")});
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
    }

    // A missing folder that was connected to but never given a table is gone
    // again after closing, with the parents made for it; one with a table stays.
    const QString parent = m_dir.filePath(QStringLiteral("new"));
    // Two levels are missing, "new" and "shop" in it, to show that made parents are removed as
    // well.
    const QString folder = parent + QStringLiteral("/shop");
    DbDatabase d(m_session.get(), QStringLiteral("fresh"));
    ServerDb::setDirectory(d, folder);
    d.open();
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/zavurad.db")).isFile());
    d.close();
    EXPECT_FALSE(QFileInfo::exists(parent));
    // The same object opens again and has to make the folders anew. This time it gets a table, so
    // closing leaves them in place.
    d.open();
    runSql(d, QString::fromUtf8(workerText));
    d.close();
    d.open();
    EXPECT_TRUE(d.tableExists(QStringLiteral("clsWorker")));
}

TEST_F(EngineTest, KeyOnBuiltInRecordIdIsTheRecordOrder)
{
    // The key names RecordID, which is not among the declared columns. The text has to be accepted
    // and not refused for an unknown column.
    runSql(*m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS \"BasicInf\"(\"CompanyName\" VARCHAR(40),\"Closing\" INTEGER,"
                              "PRIMARY KEY (\"RecordID\") COMPRESS NONE DESCRIPTION \"基本情報\" LOCALE CODE 1041 "
                              "USER MAJOR VERSION 4 USER MINOR VERSION 1 )"));
    const DbTableDef def = m_db->tableDef(QStringLiteral("BasicInf"));
    // The built-in id is not reported as a key or a field: the key list is empty, and the two
    // fields are the declared ones.
    EXPECT_TRUE(def.primaryKey.isEmpty());
    EXPECT_EQ(def.fields.size(), 2);
    EXPECT_EQ(m_db->userMajorVersion(QStringLiteral("BasicInf")), 4);
    DbTable t(m_db.get(), QStringLiteral("BasicInf"));
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("Closing"))->setAsInteger(20);
    t.post();
    // The row was posted without any key value being set, as the record id is given by the engine.
    EXPECT_EQ(t.recordCount(), 1);
}

TEST_F(EngineTest, RemoteSessionReportsConnectionError)
{
    DbSession remote(QStringLiteral("remote"));
    remote.setSessionType(DbSession::SessionType::Remote);
    DbRemoteSettings settings;
    settings.host = QStringLiteral("server1");
    // Only the host is filled in; the other settings keep their defaults.
    remote.setRemoteSettings(settings);
    try {
        remote.open();
        // Reached if open() returns without an error, which would otherwise let the test pass
        // unchecked.
        FAIL();
    } catch (const EEngineError &e) {
        EXPECT_EQ(e.errorCode(), EngineErrors::ConnectFailed);
        // The error has to name the configured host, so that a message can say which server could
        // not be reached.
        EXPECT_EQ(e.serverName(), QStringLiteral("server1"));
    }
}

} // namespace
