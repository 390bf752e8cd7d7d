#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "support/EngineTestSupport.h"
#include "support/ServerDb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// What the screens and summaries do with the process's memory tables beside
// the shop's own tables, and the parts of the SQL whose meaning the program
// takes from the local engine (the case of LIKE, where NULLs sort). The same
// tests run on a local folder and, under the server switch, on a server
// database, where the memory tables stay in this process.
namespace {

class MemoryTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_session = std::make_unique<DbSession>(QStringLiteral("memorytables"));
        m_db = std::make_unique<DbDatabase>(m_session.get(), QStringLiteral("zavurad"));
        ServerDb::setDirectory(*m_db, m_dir.filePath(QStringLiteral("db")));
        m_db->open();
        runSql(*m_db,
            QStringLiteral("CREATE TABLE IF NOT EXISTS \"clsPattern\"(\"ID\" INTEGER,\"Name\" VARCHAR(8),"
                           "\"Stime\" FLOAT,PRIMARY KEY (\"ID\") COMPRESS NONE);"
                           "CREATE TABLE IF NOT EXISTS \"scheSpec\"(\"Date\" DATE,\"Code\" VARCHAR(12),"
                           "\"Shift\" VARCHAR(8),\"Total\" FLOAT,\"Recog\" BOOLEAN,PRIMARY KEY (\"Date\",\"Code\") "
                           "COMPRESS NONE)"));
        runSql(*m_db,
            QStringLiteral("INSERT INTO clsPattern (ID, Name, Stime) VALUES (1, '早番', 9), (2, '遅番', 17), "
                           "(3, 'Late', NULL)"));
        runSql(*m_db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, Total, Recog) VALUES "
                           "('2024-05-20', 'A1', '早番', 8, TRUE), ('2024-05-20', 'B2', '遅番', 6.5, FALSE), "
                           "('2024-05-21', 'A1', '遅番', 7, FALSE), ('2024-05-21', 'C3', NULL, NULL, NULL)"));
    }

    void TearDown() override
    {
        // The memory database belongs to the process: what a test left
        // there would meet the next one.
        if (m_db)
            for (const char *name : {"Counts", "Copy", "clsPattern", "Days", "Rates"})
                m_db->dropTable(QStringLiteral("\\MEMORY\\") + QString::fromLatin1(name), true);
    }

    // The rows of a query, each as its values joined by '|' (NULL as "-").
    QStringList rows(const QString &sql) { return queryRows(*m_db, sql, QStringLiteral("-")); }

    QTemporaryDir m_dir;
    std::unique_ptr<DbSession> m_session;
    std::unique_ptr<DbDatabase> m_db;
};

// A summary fills a memory table from the shop's tables, counts it against
// them, and a screen edits it through a table component.
TEST_F(MemoryTablesTest, FilledFromTheShopJoinedWithItAndEditedAsATable)
{
    runSql(*m_db,
        QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\Counts\";"
                       "CREATE TABLE \"\\MEMORY\\Counts\"(\"Shift\" VARCHAR(8),\"ACount\" INTEGER,\"Hours\" FLOAT);"
                       "INSERT INTO \"\\MEMORY\\Counts\" (Shift, ACount, Hours) "
                       "SELECT Shift, COUNT(*), SUM(Total) FROM scheSpec WHERE Shift IS NOT NULL GROUP BY Shift"));
    EXPECT_TRUE(m_db->tableExists(QStringLiteral("\\MEMORY\\Counts")));
    EXPECT_FALSE(m_db->tableExists(QStringLiteral("Counts")));
    EXPECT_EQ(rows(QStringLiteral("SELECT P.ID, C.Shift, C.ACount, C.Hours FROM \"\\MEMORY\\Counts\" C "
                                  "JOIN clsPattern P ON P.Name = C.Shift ORDER BY P.ID")),
        (QStringList {"1|早番|1|8", "2|遅番|2|13.5"}));

    // Changed by a statement that reads the shop's tables, then row by row.
    runSql(*m_db,
        QStringLiteral("UPDATE \"\\MEMORY\\Counts\" SET ACount = ACount + 10 WHERE Shift IN "
                       "(SELECT Name FROM clsPattern WHERE Stime >= 12)"));
    DbTable counts(m_db.get(), QStringLiteral("\\MEMORY\\Counts"));
    counts.open();
    ASSERT_TRUE(counts.locate(QStringLiteral("Shift"), QStringLiteral("遅番")));
    EXPECT_EQ(counts.fieldByName(QStringLiteral("ACount"))->asInteger(), 12);
    counts.edit();
    counts.fieldByName(QStringLiteral("Hours"))->setValue(1.25);
    counts.post();
    counts.append();
    counts.fieldByName(QStringLiteral("Shift"))->setValue(QStringLiteral("休み"));
    counts.fieldByName(QStringLiteral("ACount"))->setValue(0);
    counts.post();
    EXPECT_EQ(rows(QStringLiteral("SELECT Shift, ACount, Hours FROM \"\\MEMORY\\Counts\" ORDER BY ACount")),
        (QStringList {"休み|0|-", "早番|1|8", "遅番|12|1.25"}));
    // The shop's tables are untouched.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM scheSpec")), QStringList {"4"});

    runSql(*m_db, QStringLiteral("DELETE FROM \"\\MEMORY\\Counts\" WHERE ACount = 0"));
    counts.refresh();
    EXPECT_EQ(counts.recordCount(), 2);
    counts.close();
}

// A memory table of more rows than go to a server in one statement is
// joined with the shop's tables whole, its NULLs kept, and emptied whole.
TEST_F(MemoryTablesTest, ManyRowsJoinTheShopsTablesWhole)
{
    runSql(*m_db,
        QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\Rates\";"
                       "CREATE TABLE \"\\MEMORY\\Rates\"(\"N\" INTEGER,\"P\" INTEGER,\"T\" VARCHAR(8),\"X\" FLOAT)"));
    DbTable rates(m_db.get(), QStringLiteral("\\MEMORY\\Rates"));
    rates.open();
    for (int i = 0; i < 1203; ++i) {
        rates.append();
        rates.fieldByName(QStringLiteral("N"))->setValue(i);
        rates.fieldByName(QStringLiteral("P"))->setValue(i % 3 + 1);
        if (i % 7 != 0)
            rates.fieldByName(QStringLiteral("T"))->setValue(QStringLiteral("t%1").arg(i));
        rates.fieldByName(QStringLiteral("X"))->setValue(i * 0.5);
        rates.post();
    }
    rates.close();
    const QString joined = QStringLiteral("FROM \"\\MEMORY\\Rates\" M JOIN clsPattern P ON P.ID = M.P");
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*), SUM(M.N), COUNT(M.T), SUM(M.X) ") + joined),
        QStringList {"1203|723003|1031|361501.5"});
    EXPECT_EQ(rows(QStringLiteral("SELECT M.N, M.T, P.Name ") + joined
                  + QStringLiteral(" WHERE M.N IN (0, 499, 500, 1000, 1202) ORDER BY M.N")),
        (QStringList {"0|-|早番", "499|t499|遅番", "500|t500|Late", "1000|t1000|遅番", "1202|t1202|Late"}));

    // Emptied whole, as a screen does before filling it again.
    DbQuery empty(m_db.get());
    empty.setSqlText(QStringLiteral("DELETE FROM \"\\MEMORY\\Rates\""));
    empty.execSql();
    EXPECT_EQ(empty.rowsAffected(), 1203);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) ") + joined), QStringList {"0"});
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM scheSpec")), QStringList {"4"});
}

// A summary's script: the shop's rows counted into a memory table, a totals
// row made from the memory table alone, the memory table read in order; its
// parameters named and positional across the statements. Texts keep the
// column's size; a statement that fails leaves the table as it was.
TEST_F(MemoryTablesTest, AScriptCountsTheShopIntoAMemoryTableAndTotalsIt)
{
    DbQuery summary(m_db.get());
    summary.setSqlText(QStringLiteral(
        "DROP TABLE IF EXISTS \"\\MEMORY\\Counts\";"
        "CREATE TABLE \"\\MEMORY\\Counts\"(\"Shift\" VARCHAR(4),\"ACount\" INTEGER,\"Hours\" FLOAT);"
        "INSERT INTO \"\\MEMORY\\Counts\" (Shift, ACount, Hours) SELECT Shift || 'です', COUNT(*), AVG(Total) "
        "FROM scheSpec WHERE Date BETWEEN :From AND ? AND Shift IS NOT NULL GROUP BY Shift;"
        "INSERT INTO \"\\MEMORY\\Counts\" (Shift, ACount, Hours) SELECT :Name, COUNT(*), NULL FROM scheSpec "
        "WHERE Date = :From;"
        "INSERT INTO \"\\MEMORY\\Counts\" SELECT '計', SUM(ACount), SUM(Hours) FROM \"\\MEMORY\\Counts\" "
        "WHERE ACount >= ?;"
        "SELECT Shift, ACount, Hours FROM \"\\MEMORY\\Counts\" ORDER BY ACount, Shift"));
    summary.paramByName(QStringLiteral("From")).setValue(QDate(2024, 5, 20));
    summary.paramByName(QStringLiteral("Name")).setValue(QStringLiteral("20日"));
    summary.params(1).setValue(QDate(2024, 5, 21));
    summary.params(3).setValue(1);
    summary.open();
    QStringList got;
    for (summary.first(); !summary.eof(); summary.next())
        got << QStringLiteral("%1|%2|%3")
                   .arg(summary.field(0)->asString(), summary.field(1)->asString(), summary.field(2)->asString());
    EXPECT_EQ(got, (QStringList {"早番|1|8", "20日|2|", "遅番|2|6.75", "計|5|14.75"}));
    summary.close();

    const QString before = rows(QStringLiteral("SELECT * FROM \"\\MEMORY\\Counts\" ORDER BY Shift")).join(u',');
    EXPECT_NE(errorCodeOf([&] {
        runSql(*m_db,
            QStringLiteral("INSERT INTO \"\\MEMORY\\Counts\" (Shift, ACount) SELECT Shift, NoSuchColumn FROM "
                           "scheSpec"));
    }),
        0);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM \"\\MEMORY\\Counts\" ORDER BY Shift")).join(u','), before);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM scheSpec")), QStringList {"4"});
}

// CREATE TABLE ... AS SELECT and SELECT ... INTO make memory tables from the
// shop's rows, and a memory table of a shop table's name stands beside it.
TEST_F(MemoryTablesTest, MadeFromAQueryAndNamedLikeAShopTable)
{
    runSql(*m_db,
        QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\Rates\";"
                       "CREATE TABLE \"\\MEMORY\\Rates\" AS SELECT Code, MAX(Date) AS Last FROM scheSpec "
                       "WHERE Date <= :Day GROUP BY Code;"));
    EXPECT_FALSE(m_db->tableExists(QStringLiteral("Rates")));
    DbQuery joined(m_db.get());
    joined.setSqlText(QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\Days\";"
                                     "CREATE TABLE \"\\MEMORY\\Days\" AS SELECT Code, MAX(Date) AS Last FROM scheSpec "
                                     "WHERE Date <= :Day GROUP BY Code;"
                                     "SELECT S.Code, S.Shift FROM scheSpec S JOIN \"\\MEMORY\\Days\" D "
                                     "ON D.Code = S.Code AND D.Last = S.Date ORDER BY S.Code"));
    joined.paramByName(QStringLiteral("Day")).setValue(QDate(2024, 5, 20));
    joined.open();
    QStringList got;
    for (joined.first(); !joined.eof(); joined.next())
        got << joined.fieldByName(QStringLiteral("Code"))->asString() + u'|'
                + joined.fieldByName(QStringLiteral("Shift"))->asString();
    EXPECT_EQ(got, (QStringList {"A1|早番", "B2|遅番"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT Code FROM \"\\MEMORY\\Days\" ORDER BY Code")), (QStringList {"A1", "B2"}));
    // Made again for another day.
    joined.close();
    joined.paramByName(QStringLiteral("Day")).setValue(QDate(2024, 5, 21));
    joined.open();
    EXPECT_EQ(joined.recordCount(), 3);
    joined.close();

    // A memory copy of a shop table under the same name: empty first, then
    // filled from the shop's table (not from itself).
    runSql(*m_db,
        QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\clsPattern\";"
                       "CREATE TABLE \"\\MEMORY\\clsPattern\" AS SELECT * FROM clsPattern WHERE 0=1;"
                       "INSERT INTO \"\\MEMORY\\clsPattern\" SELECT * FROM clsPattern;"));
    runSql(*m_db, QStringLiteral("DELETE FROM \"\\MEMORY\\clsPattern\" WHERE ID = 1"));
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, Name FROM \"\\MEMORY\\clsPattern\" ORDER BY ID")),
        (QStringList {"2|遅番", "3|Late"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM clsPattern")), QStringList {"3"});

    runSql(*m_db, QStringLiteral("SELECT Code, Total INTO \"\\MEMORY\\Copy\" FROM scheSpec WHERE Recog"));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM \"\\MEMORY\\Copy\"")), QStringList {"A1|8"});
    EXPECT_EQ(errorCodeOf([&] {
        runSql(*m_db, QStringLiteral("CREATE TABLE \"\\MEMORY\\Copy\" AS SELECT Code FROM scheSpec"));
    }),
        EngineErrors::SqlParse);
}

// LIKE ignores the case of ASCII letters only; NULLs come first in an
// ascending order and last in a descending one.
TEST_F(MemoryTablesTest, LikeCaseAndNullOrderAreTheLocalEngines)
{
    runSql(*m_db,
        QStringLiteral("INSERT INTO clsPattern (ID, Name, Stime) VALUES (4, 'ＬＡＴＥ', 1), (5, 'ｌａｔｅ', 2), "
                       "(6, 'la_e', 3)"));
    EXPECT_EQ(rows(QStringLiteral("SELECT ID FROM clsPattern WHERE Name LIKE 'LAT%' ORDER BY ID")),
        QStringList {"3"});
    EXPECT_EQ(rows(QStringLiteral("SELECT ID FROM clsPattern WHERE Name LIKE '%ａｔ%' ORDER BY ID")),
        QStringList {"5"});
    EXPECT_EQ(rows(QStringLiteral("SELECT ID FROM clsPattern WHERE Name NOT LIKE 'l%' ORDER BY ID")),
        (QStringList {"1", "2", "4", "5"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT ID FROM clsPattern WHERE Name LIKE 'LA\\_E' ESCAPE '\\' ORDER BY ID")),
        QStringList {"6"});
    DbQuery param(m_db.get());
    param.setSqlText(QStringLiteral("SELECT COUNT(*) FROM clsPattern WHERE Name || '' LIKE :Name"));
    param.paramByName(QStringLiteral("Name")).setValue(QStringLiteral("%aTE"));
    param.open();
    EXPECT_EQ(param.field(0)->asInteger(), 1);

    EXPECT_EQ(rows(QStringLiteral("SELECT Code FROM scheSpec ORDER BY Total, Code")),
        (QStringList {"C3", "B2", "A1", "A1"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT Code FROM scheSpec ORDER BY Total DESC, Code")),
        (QStringList {"A1", "A1", "B2", "C3"}));
}

} // namespace
