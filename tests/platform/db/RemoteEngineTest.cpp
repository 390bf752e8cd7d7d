// The engine on a database server: tables made from the creation texts,
// queries and tables reading and writing them in the engine's stored forms,
// the storage rules, keys, transactions and row locks between two users.
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbPgConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "support/EngineTestSupport.h"
#include "support/ServerDb.h"

#include <gtest/gtest.h>

namespace {

// The sizes and defaults here are what the tests measure against. Name holds 8 bytes in CP932,
// Active defaults to False, and Color has a numeric default. The primary key is Code, not the
// self-numbering Seq, so rows are expected in Code order, whatever order they were inserted in.
// The text holds two statements, so the index is made in the same run as the table.
const char *const staffText =
    "CREATE TABLE IF NOT EXISTS \"Staff\"(\"Seq\" AUTOINC,\"Code\" VARCHAR(6),\"Name\" VARCHAR(8),"
    "\"Born\" DATE,\"Active\" BOOLEAN DEFAULT False,\"Hours\" FLOAT,\"Color\" INTEGER DEFAULT 16777215,"
    "\"Stamp\" TIMESTAMP,\"Picture\" BLOB,\"Memo\" MEMO,"
    "PRIMARY KEY (\"Code\") COMPRESS NONE DESCRIPTION \"職員\" LOCALE CODE 1041 "
    "USER MAJOR VERSION 4 USER MINOR VERSION 2 );"
    "CREATE INDEX IF NOT EXISTS \"Name\" ON \"Staff\"(\"Name\") COMPRESS NONE";

// A key of two parts, so that a row can leave one part, Date, NULL and still be compared with
// another row on the whole key.
const char *const shiftText =
    "CREATE TABLE IF NOT EXISTS \"Shift\"(\"Date\" DATE,\"Code\" VARCHAR(6),\"Mark\" VARCHAR(4),"
    "PRIMARY KEY (\"Date\",\"Code\") COMPRESS NONE LOCALE CODE 1041 USER MAJOR VERSION 1 USER MINOR VERSION 0 )";

} // namespace

// Each test works in a database created for it in SetUp, so counts and automatic numbers start
// afresh. The name of that database is kept, which lets a test call connect() again with a second
// session and act as another user on the same tables.
class RemoteEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is not run, so m_db may stay null here.
        // An empty reason means that a server can be used.
        if (const QString why = ServerDb::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << "runs against a database server only: " << why.toStdString();
        m_database = ServerDb::createDatabase();
        m_db = connect(m_session);
        runSql(*m_db, QString::fromUtf8(staffText));
        runSql(*m_db, QString::fromUtf8(shiftText));
    }

    // One retry and a short wait let a refused lock come back quickly instead of slowing the
    // tests. The session belongs to the caller and must outlive the returned database, so declare
    // it first.
    std::unique_ptr<DbDatabase> connect(DbSession &session)
    {
        session.setLockRetryCount(1);
        session.setLockWaitTime(10);
        return ServerDb::openRemote(session, ServerDb::settingsFor(ServerDb::connInfo(), m_database));
    }

    // Gives the first column of the first row, with the values bound by position from 0. No row
    // gives an invalid QVariant, for which isNull() is true and toInt() is 0, just as for a NULL
    // value.
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        DbQuery q(m_db.get());
        q.setSqlText(sql);
        for (int i = 0; i < values.size(); ++i)
            q.params(i).setValue(values.at(i));
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0)->value();
    }

    QString m_database;
    // Declared before m_db because members are destroyed in reverse order: the database goes
    // first, while its session still exists.
    DbSession m_session {QStringLiteral("sdbsession")};
    std::unique_ptr<DbDatabase> m_db;
};

TEST_F(RemoteEngineTest, CreationTextGivesTableCatalogueAndFieldsAsDeclared)
{
    // Shift is expected first although Staff was created first.
    EXPECT_EQ(m_db->tableNames(), (QStringList {QStringLiteral("Shift"), QStringLiteral("Staff")}));
    // The lookup ignores case, while the definition read below keeps the name as it was declared.
    EXPECT_TRUE(m_db->tableExists(QStringLiteral("staff")));
    const DbTableDef def = m_db->tableDef(QStringLiteral("Staff"));
    EXPECT_EQ(def.name, QStringLiteral("Staff"));
    EXPECT_EQ(def.description, QStringLiteral("職員"));
    EXPECT_EQ(def.userMajorVersion, 4);
    EXPECT_EQ(def.userMinorVersion, 2);
    EXPECT_EQ(def.primaryKey, QStringList {QStringLiteral("Code")});
    // The primary key is not counted as an index. The ASSERT stops the test before at(0) could
    // reach into an empty list.
    ASSERT_EQ(def.indexes.size(), 1);
    EXPECT_EQ(def.indexes.at(0).name, QStringLiteral("Name"));
    ASSERT_EQ(def.fields.size(), 10);
    EXPECT_EQ(def.fields.at(0).type, DbFieldType::AutoInc);
    EXPECT_EQ(def.fields.at(1).type, DbFieldType::VarChar);
    EXPECT_EQ(def.fields.at(1).size, 6);
    EXPECT_EQ(def.fields.at(4).type, DbFieldType::Boolean);
    EXPECT_EQ(def.fields.at(6).defaultValue.toLongLong(), 16777215);
    // The creation text declared 4.2, so reading 3 back shows that the stored version was
    // replaced.
    m_db->setUserVersion(QStringLiteral("Staff"), 4, 3);
    EXPECT_EQ(m_db->userMinorVersion(QStringLiteral("Staff")), 3);

    // Another client sees the same tables.
    DbSession other(QStringLiteral("other"));
    auto db2 = connect(other);
    EXPECT_EQ(db2->tableNames(), m_db->tableNames());
}

TEST_F(RemoteEngineTest, QueriesBindAndReadTheStoredForms)
{
    // Seq, Color and Memo are left out on purpose: the checks below expect a number, the declared
    // default and NULL in them.
    DbQuery ins(m_db.get());
    ins.setSqlText(QStringLiteral("INSERT INTO Staff (Code, Name, Born, Active, Hours, Stamp, Picture) "
                                  "VALUES (:Code, :Name, :Born, :Active, :Hours, :Stamp, :Picture)"));
    ins.paramByName(QStringLiteral("Code")).setValue(QStringLiteral("A01"));
    ins.paramByName(QStringLiteral("Name")).setValue(QStringLiteral("山田"));
    ins.paramByName(QStringLiteral("Born")).setValue(QDate(1990, 4, 1));
    ins.paramByName(QStringLiteral("Active")).setValue(true);
    ins.paramByName(QStringLiteral("Hours")).setValue(7.5);
    ins.paramByName(QStringLiteral("Stamp")).setValue(QDateTime(QDate(2024, 5, 20), QTime(10, 30, 15, 250)));
    // The length is given because the first byte is zero; without it QByteArray would stop there
    // and be empty.
    ins.paramByName(QStringLiteral("Picture")).setValue(QByteArray("\x00\x01\xff", 3));
    ins.execSql();
    EXPECT_EQ(ins.rowsAffected(), 1);

    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT * FROM Staff WHERE Born = :d AND Active"));
    q.paramByName(QStringLiteral("d")).setValue(QDate(1990, 4, 1));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("Seq"))->asInteger(), 1); // AutoInc numbered
    EXPECT_EQ(q.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("山田"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("Born"))->asDate(), QDate(1990, 4, 1));
    EXPECT_TRUE(q.fieldByName(QStringLiteral("Active"))->asBoolean());
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("Hours"))->asFloat(), 7.5);
    EXPECT_EQ(q.fieldByName(QStringLiteral("Stamp"))->asDateTime(),
        QDateTime(QDate(2024, 5, 20), QTime(10, 30, 15, 250)));
    EXPECT_EQ(q.fieldByName(QStringLiteral("Picture"))->value().toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(q.fieldByName(QStringLiteral("Color"))->asInteger(), 16777215); // the base default
    EXPECT_TRUE(q.fieldByName(QStringLiteral("Memo"))->isNull());
    EXPECT_EQ(q.field(1)->fieldName(), QStringLiteral("Code")); // as declared

    // Positional parameters, the engine's functions and the Japanese order.
    runSql(*m_db, QStringLiteral("INSERT INTO Staff (Code, Name) VALUES ('B02', 'いとう'); "
                                 "INSERT INTO Staff (Code, Name) VALUES ('C03', 'あべ')"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Staff WHERE Code > ?"), {QStringLiteral("A01")}).toInt(), 2);
    // B02 was inserted without Active, so the default False picks 'n'.
    EXPECT_EQ(scalar(QStringLiteral("SELECT IF(Active, 'y', 'n') FROM Staff WHERE Code = 'B02'")).toString(),
        QStringLiteral("n"));
    // いとう was inserted before あべ, so getting あべ first comes from the collation and not from the
    // insertion order.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Staff WHERE Code <> 'A01' ORDER BY Name COLLATE ja")).toString(),
        QStringLiteral("あべ"));
    // Two characters of two bytes each in CP932 give 4.
    EXPECT_EQ(scalar(QStringLiteral("SELECT cp932len(Name) FROM Staff WHERE Code = 'A01'")).toInt(), 4);
    // The date must come from the program's clock, not from the server's own.
    Clock::setFixed(QDateTime(QDate(2023, 3, 4), QTime(9, 0)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT engine_today()")).toString(), QStringLiteral("2023-03-04"));
    // A failed EXPECT still carries on to this line; an ASSERT above would return and leave the
    // clock fixed for later tests.
    Clock::reset();
}

TEST_F(RemoteEngineTest, StorageRulesKeysAndFailingStatementsInATransaction)
{
    // Empty texts are NULL, texts longer than their size in CP932 bytes are cut.
    runSql(*m_db, QStringLiteral("INSERT INTO Staff (Code, Name) VALUES ('A01', '')"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Name FROM Staff")).isNull());
    // Six characters of two bytes make 12 bytes; the column takes 8, so the first four characters
    // remain.
    runSql(*m_db, QStringLiteral("UPDATE Staff SET Name = 'あいうえおか' WHERE Code = 'A01'"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Staff")).toString(), QStringLiteral("あいうえ"));

    // A key compares NULL parts as one value.
    runSql(*m_db, QStringLiteral("INSERT INTO Shift (Code, Mark) VALUES ('A01', 'x')"));
    // Both rows have a NULL Date and the Code A01. A plain SQL unique constraint would treat the
    // NULLs as different and accept the second row.
    EXPECT_EQ(errorCodeOf([&] { runSql(*m_db, QStringLiteral("INSERT INTO Shift (Code) VALUES ('A01')")); }),
        EngineErrors::KeyViol);

    // A failing statement leaves the transaction usable.
    m_db->startTransaction();
    runSql(*m_db, QStringLiteral("INSERT INTO Staff (Code) VALUES ('B02')"));
    EXPECT_EQ(errorCodeOf([&] { runSql(*m_db, QStringLiteral("INSERT INTO Staff (Code) VALUES ('B02')")); }),
        EngineErrors::KeyViol);
    EXPECT_EQ(errorCodeOf([&] { runSql(*m_db, QStringLiteral("SELECT * FROM NoSuchTable")); }),
        EngineErrors::TableNotFound);
    // PostgreSQL refuses further statements in a transaction after an error, so this insert works
    // only if each failed statement was undone on its own.
    runSql(*m_db, QStringLiteral("INSERT INTO Staff (Code) VALUES ('C03')"));
    m_db->commit();
    // A01 from the start, plus B02 and C03; the refused second B02 adds nothing.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Staff")).toInt(), 3);
    m_db->startTransaction();
    runSql(*m_db, QStringLiteral("DELETE FROM Staff"));
    m_db->rollback();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Staff")).toInt(), 3);

    // A statement sent past that rule fails the whole transaction on the
    // server: its commit is a failure, never a save that did not happen.
    m_db->startTransaction();
    runSql(*m_db, QStringLiteral("INSERT INTO Staff (Code) VALUES ('D04')"));
    // Goes straight to the server connection, without the engine's handling of a failed statement.
    EXPECT_NE(errorCodeOf([&] { m_db->connection()->server()->exec(QStringLiteral("SELECT * FROM NoSuchTable")); }), 0);
    // PostgreSQL answers the commit of a failed transaction by rolling it back without reporting
    // an error, so the engine has to turn that into a failure itself.
    EXPECT_EQ(errorCodeOf([&] { m_db->commit(); }), EngineErrors::EngineFailure);
    // The failed commit also ends the transaction, so no rollback follows, and D04 is not among
    // the three rows counted next.
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Staff")).toInt(), 3);
}

TEST_F(RemoteEngineTest, TablesEditAndLockRowsAgainstAnotherUser)
{
    DbTable t(m_db.get(), QStringLiteral("Staff"));
    t.open();
    // Appended out of key order, so that the A01 found by first() shows the sorting.
    for (const char *code : {"B02", "A01", "C03"}) {
        t.append();
        t.fieldByName(QStringLiteral("Code"))->setAsString(QString::fromLatin1(code));
        t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("名前"));
        t.post();
    }
    EXPECT_EQ(t.recordCount(), 3);
    // The cursor stays on the row just posted, C03, which was the third to be numbered.
    EXPECT_EQ(t.fieldByName(QStringLiteral("Seq"))->asInteger(), 3);
    t.first();
    EXPECT_EQ(t.fieldByName(QStringLiteral("Code"))->asString(), QStringLiteral("A01")); // key order
    EXPECT_FALSE(t.fieldByName(QStringLiteral("Active"))->asBoolean());

    DbSession other(QStringLiteral("other"));
    auto db2 = connect(other);
    DbTable t2(db2.get(), QStringLiteral("Staff"));
    t2.open();
    // Both tables now stand on A01, so the edits below compete for one row lock.
    ASSERT_TRUE(t2.locate(QStringLiteral("Code"), QStringLiteral("A01")));

    t.edit();
    t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("変更"));
    EXPECT_EQ(errorCodeOf([&] { t2.edit(); }), EngineErrors::RecordLocked);
    t.post();
    // t2 read the row before the change, so it reloads and finds the row again before comparing.
    t2.refresh();
    ASSERT_TRUE(t2.locate(QStringLiteral("Code"), QStringLiteral("A01")));
    EXPECT_EQ(t2.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("変更"));
    t2.edit(); // free again
    t2.cancel();

    // A client that goes frees its locks.
    t2.edit();
    // The edit is neither posted nor cancelled: closing the table and dropping the connection must
    // release the lock. The table is closed first because it works on db2.
    t2.close();
    db2.reset();
    t.edit();
    t.fieldByName(QStringLiteral("Active"))->setAsBoolean(true);
    t.post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Staff WHERE Active")).toInt(), 1);
    // The cursor is still on A01 after the post, so that row goes and two of the three remain.
    t.deleteRecord();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Staff")).toInt(), 2);
}

TEST_F(RemoteEngineTest, UpkeepVerifiesRepairsAndOptimises)
{
    runSql(*m_db, QStringLiteral("INSERT INTO Staff (Code, Name) VALUES ('A01', 'a'), ('B02', 'b')"));
    EXPECT_EQ(m_db->maintenanceTableNames(), m_db->tableNames());
    EXPECT_TRUE(m_db->verifyTable(QStringLiteral("Staff")));
    EXPECT_TRUE(m_db->repairTable(QStringLiteral("Staff")));
    // An unknown table raises an error rather than returning false.
    EXPECT_EQ(errorCodeOf([&] { m_db->verifyTable(QStringLiteral("Nothing")); }), EngineErrors::TableNotFound);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Staff")).toInt(), 2);

    // Optimising needs the database to itself.
    {
        DbSession other(QStringLiteral("other"));
        auto db2 = connect(other);
        // The second client only has to be connected; it opens no table. It leaves at the end of
        // this block, which lets the next optimize() succeed.
        EXPECT_EQ(errorCodeOf([&] { m_db->optimize(); }), EngineErrors::TableInUse);
    }
    m_db->optimize();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Staff")).toInt(), 2);

    // Not connected: upkeep connects on its way.
    m_db->close();
    EXPECT_TRUE(m_db->verifyTable(QStringLiteral("Shift")));
}
