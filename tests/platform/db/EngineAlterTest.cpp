/*
 * Puts one small table through a rename, an index drop and a change of definition, and compares
 * what can be read before and after. SetUp() builds the table Staff with two rows, and rows()
 * turns a table into text lines that begin with the record id, so one list comparison covers ids,
 * AutoInc values and contents together. The tests read the catalogue back through tableDef() and
 * provoke refusals through errorCodeOf(), which gives 0 when nothing was thrown. After a refusal
 * they check that the table is still whole.
 */
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "support/EngineTestSupport.h"
#include "support/ServerDb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Renaming a table, dropping one of its indexes and bringing it to another
// definition: what the upgrade of older databases asks of the engine.
namespace {

class EngineAlterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_session = std::make_unique<DbSession>(QStringLiteral("alter"));
        m_db = std::make_unique<DbDatabase>(m_session.get(), QStringLiteral("zavurad"));
        ServerDb::setDirectory(*m_db, m_dir.filePath(QStringLiteral("db")));
        m_db->open();
        // The key is Code while ID is the AutoInc column, so key order and order of entry can
        // differ.
        runSql(*m_db,
            QStringLiteral("CREATE TABLE \"Staff\"(\"ID\" AUTOINC,\"Code\" VARCHAR(12),\"Name\" VARCHAR(20),"
                           "PRIMARY KEY (\"Code\") COMPRESS NONE DESCRIPTION \"人\" USER MAJOR VERSION 4 "
                           "USER MINOR VERSION 0);CREATE INDEX \"Name\" ON \"Staff\"(\"Name\")"));
        // '002' goes in before '001', which gives 002 the record id 1 and 001 the record id 2. A
        // rebuild that copied rows in key order would swap the ids and show up in rows().
        runSql(*m_db, QStringLiteral("INSERT INTO Staff (Code, Name) VALUES ('002', 'B'), ('001', 'A')"));
    }

    QStringList rows(const QString &table)
    {
        DbQuery q(m_db.get());
        // The record id: SQLite's rowid locally, the base table's own column
        // on a server.
        q.setSqlText(QStringLiteral("SELECT %2, ID, Code, Name FROM main.%1 ORDER BY 1")
                         .arg(table, ServerDb::active() ? QStringLiteral("engine_id") : QStringLiteral("_rowid_")));
        // Sorting by the first column means by record id. The first line after SetUp() is
        // "1|1|002|B".
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(q.field(0)->asString(), q.field(1)->asString(), q.field(2)->asString(),
                           q.field(3)->asString());
        return out;
    }

    // Members are destroyed in reverse order: the database, then the session it points to, then
    // the folder.
    QTemporaryDir m_dir;
    std::unique_ptr<DbSession> m_session;
    std::unique_ptr<DbDatabase> m_db;
};

TEST_F(EngineAlterTest, ARenamedTableKeepsItsRowsKeyIndexesAutoIncAndCatalogue)
{
    const QStringList before = rows(QStringLiteral("Staff"));
    m_db->renameTable(QStringLiteral("Staff"), QStringLiteral("Crew"));
    EXPECT_FALSE(m_db->tableExists(QStringLiteral("Staff")));
    EXPECT_EQ(rows(QStringLiteral("Crew")), before);
    const DbTableDef def = m_db->tableDef(QStringLiteral("Crew"));
    EXPECT_EQ(def.primaryKey, QStringList{QStringLiteral("Code")});
    ASSERT_EQ(def.indexes.size(), 1);
    EXPECT_EQ(def.indexes.at(0).name, QStringLiteral("Name"));
    EXPECT_EQ(def.description, QStringLiteral("人"));
    EXPECT_EQ(def.userMinorVersion, 0);
    // The AutoInc column and the key work under the new name.
    runSql(*m_db, QStringLiteral("INSERT INTO Crew (Code, Name) VALUES ('003', 'C')"));
    // The two rows carried over hold 1 and 2, so the new row takes 3 as record id and as ID.
    // value(2) gives an empty text if the row is missing, which fails the comparison without an
    // index error.
    EXPECT_EQ(rows(QStringLiteral("Crew")).value(2), QStringLiteral("3|3|003|C"));
    EXPECT_EQ(errorCodeOf([&] { runSql(*m_db, QStringLiteral("INSERT INTO Crew (Code) VALUES ('001')")); }),
        EngineErrors::KeyViol);
    // A change of case alone; a taken or missing name is refused.
    m_db->renameTable(QStringLiteral("Crew"), QStringLiteral("CREW"));
    // The comparison is case-sensitive, so it proves both the new spelling and that no second
    // entry remains.
    EXPECT_EQ(m_db->tableNames(), QStringList{QStringLiteral("CREW")});
    runSql(*m_db, QStringLiteral("CREATE TABLE \"Other\"(\"A\" INTEGER)"));
    EXPECT_EQ(errorCodeOf([&] { m_db->renameTable(QStringLiteral("CREW"), QStringLiteral("Other")); }),
        EngineErrors::KeyViol);
    EXPECT_EQ(errorCodeOf([&] { m_db->renameTable(QStringLiteral("None"), QStringLiteral("X")); }),
        EngineErrors::TableNotFound);
}

TEST_F(EngineAlterTest, DroppingAnIndexNeverTheKey)
{
    m_db->dropIndex(QStringLiteral("Staff"), QStringLiteral("Name"));
    EXPECT_TRUE(m_db->tableDef(QStringLiteral("Staff")).indexes.isEmpty());
    // The third argument true lets a missing index pass. With false, the same call reports
    // TableNotFound.
    m_db->dropIndex(QStringLiteral("Staff"), QStringLiteral("Name"), true);
    EXPECT_EQ(errorCodeOf([&] { m_db->dropIndex(QStringLiteral("Staff"), QStringLiteral("Name"), false); }),
        EngineErrors::TableNotFound);
    EXPECT_NE(errorCodeOf([&] { m_db->dropIndex(QStringLiteral("Staff"), QStringLiteral("engine_key")); }), 0);
    EXPECT_EQ(m_db->tableDef(QStringLiteral("Staff")).primaryKey, QStringList{QStringLiteral("Code")});
}

TEST_F(EngineAlterTest, AlteringATableKeepsItsRecordIdsOrChangesNothing)
{
    const QStringList before = rows(QStringLiteral("Staff"));
    // Starting from the present definition keeps the columns as they are; the assignments below
    // are the whole change.
    DbTableDef target = m_db->tableDef(QStringLiteral("Staff"));
    target.primaryKey = {QStringLiteral("Name"), QStringLiteral("Code")};
    target.indexes = {DbIndexDef{QStringLiteral("ID"), {QStringLiteral("ID")}}};
    target.userMinorVersion = 1;
    target.password = QStringLiteral("secret");
    m_db->alterTable(target);
    // rows() includes the record id, so equality shows that the new key did not renumber the rows.
    EXPECT_EQ(rows(QStringLiteral("Staff")), before);
    const DbTableDef after = m_db->tableDef(QStringLiteral("Staff"));
    EXPECT_EQ(after.primaryKey, target.primaryKey);
    ASSERT_EQ(after.indexes.size(), 1);
    EXPECT_EQ(after.indexes.at(0).name, QStringLiteral("ID"));
    EXPECT_EQ(after.userMinorVersion, 1);
    EXPECT_TRUE(m_db->isTableEncrypted(QStringLiteral("Staff")));

    // A key the rows break leaves the table as it was.
    runSql(*m_db, QStringLiteral("INSERT INTO Staff (Code, Name) VALUES ('003', 'A')"));
    // The new row repeats the name 'A' under another code. That is allowed by the key (Name, Code)
    // but not by Name alone, which the next definition asks for.
    const QStringList three = rows(QStringLiteral("Staff"));
    DbTableDef byName = target;
    byName.primaryKey = {QStringLiteral("Name")};
    // The version 7 is a marker: if the catalogue were changed before the rows are checked, it
    // would be read back below in place of 1.
    byName.userMinorVersion = 7;
    EXPECT_EQ(errorCodeOf([&] { m_db->alterTable(byName); }), EngineErrors::KeyViol);
    EXPECT_EQ(rows(QStringLiteral("Staff")), three);
    EXPECT_EQ(m_db->tableDef(QStringLiteral("Staff")).primaryKey, target.primaryKey);
    EXPECT_EQ(m_db->userMinorVersion(QStringLiteral("Staff")), 1);
    // A single name also shows that the refused change left no working table behind.
    EXPECT_EQ(m_db->tableNames(), QStringList{QStringLiteral("Staff")});
}

} // namespace
