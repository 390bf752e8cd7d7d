#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "support/EngineTestSupport.h"
#include "support/ServerDb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// What the screens ask of the engine beyond the component library's basics:
// keyed look-ups in large results, statements that tolerate a missing
// table, an empty result that still describes its columns, and closing
// everything of a database at once.
namespace {

class EngineConvenienceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_session = std::make_unique<DbSession>(QStringLiteral("convenience"));
        m_session->setLockRetryCount(1);
        m_session->setLockWaitTime(10);
        m_db = std::make_unique<DbDatabase>(m_session.get(), QStringLiteral("zavurad"));
        ServerDb::setDirectory(*m_db, m_dir.filePath(QStringLiteral("db")));
        m_db->open();
        runSql(*m_db,
            QStringLiteral("CREATE TABLE IF NOT EXISTS \"scheCard\"(\"Date\" DATE,\"Code\" VARCHAR(12),"
                           "\"Shift\" VARCHAR(8),\"Total\" FLOAT,PRIMARY KEY (\"Date\",\"Code\") "
                           "COMPRESS NONE)"));
        // 10,000 rows: 40 days of 250 employees.
        runSql(*m_db,
            ServerDb::active()
                ? QStringLiteral("INSERT INTO scheCard(Date,Code,Shift,Total) SELECT DATE '2024-04-01' + i/250, "
                                 "lpad((i%250)::text, 5, '0'), 'S'||(i%7), i*0.5 FROM generate_series(0, 9999) AS i")
                : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<9999) "
                                 "INSERT INTO scheCard(Date,Code,Shift,Total) SELECT date('2024-04-01', "
                                 "'+'||(i/250)||' days'), printf('%05d', i%250), 'S'||(i%7), i*0.5 FROM n"));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DbSession> m_session;
    std::unique_ptr<DbDatabase> m_db;
};

// A screen loading a month looks up every day of every employee in one
// query result: each key is found at its row, missing keys are not, and the
// look-up follows edits of the result.
TEST_F(EngineConvenienceTest, KeyedLocateInALargeQueryResult)
{
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT Date, Code, Shift, Total FROM scheCard ORDER BY Code, Date"));
    q.setRequestLive(true);
    q.open();
    ASSERT_EQ(q.recordCount(), 10000);
    DbField *total = q.fieldByName(QStringLiteral("Total"));
    int found = 0;
    for (int i = 0; i < 10000; ++i) {
        const QDate day = QDate(2024, 4, 1).addDays(i / 250);
        const QString code = QStringLiteral("%1").arg(i % 250, 5, 10, QLatin1Char('0'));
        if (q.locate(QStringLiteral("Date;Code"), QVariantList {day, code}) && total->asFloat() == i * 0.5)
            ++found;
    }
    EXPECT_EQ(found, 10000);
    EXPECT_FALSE(q.locate(QStringLiteral("Date;Code"), QVariantList {QDate(2024, 4, 1), QStringLiteral("99999")}));
    // The first row of a key that repeats; a number given as text; no case.
    ASSERT_TRUE(q.locate(QStringLiteral("Shift"), QStringLiteral("S3")));
    EXPECT_EQ(q.recNo(), 3); // employee 00000's third day

    ASSERT_TRUE(q.locate(QStringLiteral("Total"), QStringLiteral("4999.5")));
    EXPECT_EQ(q.fieldByName(QStringLiteral("Code"))->asString(), QStringLiteral("00249"));
    ASSERT_TRUE(q.locate(QStringLiteral("Shift"), QStringLiteral("s6"), {true, false}));
    EXPECT_EQ(q.recNo(), 5);
    EXPECT_EQ(q.lookup(QStringLiteral("Date;Code"), QVariantList {QDate(2024, 4, 2), QStringLiteral("00001")},
                  QStringLiteral("Total")),
        QVariant(125.5));
    // An edited key is found under its new value only.
    ASSERT_TRUE(q.locate(QStringLiteral("Date;Code"), QVariantList {QDate(2024, 4, 1), QStringLiteral("00000")}));
    q.edit();
    q.fieldByName(QStringLiteral("Code"))->setAsString(QStringLiteral("A0000"));
    q.post();
    EXPECT_FALSE(q.locate(QStringLiteral("Date;Code"), QVariantList {QDate(2024, 4, 1), QStringLiteral("00000")}));
    ASSERT_TRUE(q.locate(QStringLiteral("Date;Code"), QVariantList {QDate(2024, 4, 1), QStringLiteral("A0000")}));
    EXPECT_EQ(total->asFloat(), 0.0);
}

// Look-ups asked again and again with the same field lists answer from the
// columns of the current opening: reopened with its columns in another
// order, a result with the same names gives the same fields, and an unknown
// name is refused every time.
TEST_F(EngineConvenienceTest, RepeatedLookUpsFollowTheColumnsOfEachOpening)
{
    DbTable table(m_db.get(), QStringLiteral("scheCard"));
    table.open();
    const QVariantList key {QDate(2024, 4, 2), QStringLiteral("00001")};
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(table.lookup(QStringLiteral("Date;Code"), key, QStringLiteral("Total")), QVariant(125.5));
        EXPECT_EQ(table.lookup(QStringLiteral("Date;Code"), key, QStringLiteral("Shift;Total")),
            QVariant(QVariantList {QStringLiteral("S6"), 125.5}));
        EXPECT_THROW(table.lookup(QStringLiteral("Date;Code"), key, QStringLiteral("Nothing")), EDatabaseError);
        EXPECT_EQ(table.lookup(QStringLiteral("Shift"), {QStringLiteral("S3")}, QStringLiteral("Code")),
            QVariant(QStringLiteral("00003")));
    }
    DbQuery q(m_db.get());
    for (const char *sql : {"SELECT Code, Total FROM scheCard ORDER BY Date, Code",
             "SELECT Total, Shift, Code FROM scheCard ORDER BY Date, Code",
             "SELECT Total, Shift, Code FROM scheCard ORDER BY Date, Code"}) {
        q.close();
        q.setSqlText(QString::fromLatin1(sql));
        q.open();
        EXPECT_EQ(q.lookup(QStringLiteral("Code"), {QStringLiteral("00002")}, QStringLiteral("Total")), QVariant(1.0))
            << sql;
    }
    EXPECT_EQ(q.lookup(QStringLiteral("Code"), {QStringLiteral("00002")}, QStringLiteral("Shift")),
        QVariant(QStringLiteral("S2")));
}

TEST_F(EngineConvenienceTest, EmptyTableIfExists)
{
    runSql(*m_db, QStringLiteral("EMPTY TABLE IF EXISTS \"\\MEMORY\\NoSuchTable\""));
    runSql(*m_db, QStringLiteral("EMPTY TABLE IF EXISTS NoSuchTable"));
    EXPECT_EQ(
        errorCodeOf([&] { runSql(*m_db, QStringLiteral("EMPTY TABLE NoSuchTable")); }), EngineErrors::TableNotFound);
    runSql(*m_db, QStringLiteral("EMPTY TABLE IF EXISTS scheCard"));
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT COUNT(*) AS C FROM scheCard"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("C"))->asInteger(), 0);
}

// A maximum row count of 0 gives the result's columns and no rows (a header
// written from an empty result); -1, the default, gives every row.
TEST_F(EngineConvenienceTest, MaximumRowCountZeroGivesColumnsOnly)
{
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT Code, Date, Total FROM scheCard WHERE Total>=:Min"));
    q.paramByName(QStringLiteral("Min")).setAsFloat(0);
    EXPECT_EQ(q.maxRowCount(), -1);
    struct Case
    {
        int max;
        int rows;
    } cases[] = {{0, 0}, {3, 3}, {-1, 10000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.max);
        q.close();
        q.setMaxRowCount(c.max);
        q.open();
        EXPECT_EQ(q.fieldNames(), (QStringList {"Code", "Date", "Total"}));
        EXPECT_EQ(q.fieldByName(QStringLiteral("Date"))->dataType(), DbFieldType::Date);
        EXPECT_EQ(q.recordCount(), c.rows);
        EXPECT_EQ(q.isEmpty(), c.rows == 0);
    }
}

// A forward-only result gives every row once, in order, as a buffered one
// does (reopened with new parameters, run through execSql(), cut by the
// maximum row count, started again by first()); going back is refused.
TEST_F(EngineConvenienceTest, ForwardOnlyResultWalksEveryRowOnce)
{
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT Code, Date, Total FROM scheCard WHERE Total>=:Min ORDER BY Total"));
    q.setForwardOnly(true);
    auto walk = [&] {
        QList<double> totals;
        for (; !q.eof(); q.next())
            totals << q.fieldByName(QStringLiteral("Total"))->asFloat();
        return totals;
    };
    auto totalsFrom = [](double min, int count) {
        QList<double> totals;
        for (int i = 0; i < count; ++i)
            totals << min + i * 0.5;
        return totals;
    };
    struct Case
    {
        const char *what;
        double min;
        int max;
        bool viaExecSql;
        QList<double> expected;
    } cases[] = {
        {"the last rows", 4990, -1, false, totalsFrom(4990, 20)},
        {"reopened with another parameter", 4995, -1, false, totalsFrom(4995, 10)},
        {"run by execSql", 4998, -1, true, totalsFrom(4998, 4)},
        {"cut by the maximum row count", 4990, 3, false, totalsFrom(4990, 3)},
        {"no row", 6000, -1, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        q.close();
        q.setMaxRowCount(c.max);
        q.paramByName(QStringLiteral("Min")).setAsFloat(c.min);
        c.viaExecSql ? q.execSql() : q.open();
        EXPECT_EQ(q.isEmpty(), c.expected.isEmpty());
        EXPECT_EQ(walk(), c.expected);
        EXPECT_TRUE(q.eof());
    }
    q.close();
    q.setMaxRowCount(-1);
    q.paramByName(QStringLiteral("Min")).setAsFloat(4997);
    q.open();
    q.next();
    EXPECT_EQ(q.fieldByName(QStringLiteral("Total"))->asFloat(), 4997.5);
    q.first();
    EXPECT_EQ(walk(), totalsFrom(4997, 6));
    if (!ServerDb::active()) { // (a server's result is read whole)
        q.first();
        q.next();
        EXPECT_THROW(q.prior(), EDatabaseError);
        EXPECT_THROW(q.recordCount(), EDatabaseError);
        EXPECT_THROW(q.locate(QStringLiteral("Code"), QStringLiteral("00001")), EDatabaseError);
        EXPECT_EQ(q.fieldByName(QStringLiteral("Total"))->asFloat(), 4997.5); // still where it was
    }
    // Writing while a result is half read leaves the rest readable.
    q.first();
    runSql(*m_db, QStringLiteral("UPDATE scheCard SET Shift='x' WHERE Total<1"));
    EXPECT_EQ(walk(), totalsFrom(4997, 6));
}

// Closing every dataset of a database: pending edits are cancelled and
// their row locks given back.
TEST_F(EngineConvenienceTest, CloseDataSetsClosesEveryOpenDatasetOfTheDatabase)
{
    DbTable a(m_db.get(), QStringLiteral("scheCard"));
    DbTable b(m_db.get(), QStringLiteral("scheCard"));
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT * FROM scheCard"));
    a.open();
    b.open();
    q.open();
    a.edit();
    a.fieldByName(QStringLiteral("Shift"))->setAsString(QStringLiteral("never"));
    m_db->closeDataSets();
    EXPECT_FALSE(a.isActive());
    EXPECT_FALSE(b.isActive());
    EXPECT_FALSE(q.isActive());
    EXPECT_TRUE(m_db->isConnected());

    DbSession s2(QStringLiteral("otherpc"));
    s2.setLockRetryCount(0);
    DbDatabase d2(&s2, QStringLiteral("zavurad"));
    ServerDb::setDirectory(d2, m_db->directory());
    d2.open();
    DbTable theirs(&d2, QStringLiteral("scheCard"));
    theirs.open();
    EXPECT_EQ(errorCodeOf([&] { theirs.edit(); }), 0);
    EXPECT_EQ(theirs.fieldByName(QStringLiteral("Shift"))->asString(), QStringLiteral("S0"));
    theirs.cancel();
}

// A screen prepares its queries once and keeps them while the database is
// closed and opened again (a maintenance task reconnects) or while it moves
// to another database: each opening runs on the connection of its time.
TEST_F(EngineConvenienceTest, PreparedQueriesRunOnTheConnectionOfTheirOpening)
{
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT COUNT(*), SUM(Total) FROM scheCard WHERE Date=:Day AND Code<:Code"));
    q.prepare();
    auto read = [&q](const QDate &day) {
        q.close();
        q.paramByName(QStringLiteral("Day")).setAsDate(day);
        q.paramByName(QStringLiteral("Code")).setAsString(QStringLiteral("00002"));
        q.open();
        return q.field(0)->asString() + QLatin1Char('|') + q.field(1)->asString();
    };
    EXPECT_EQ(read(QDate(2024, 4, 1)), QStringLiteral("2|0.5"));
    m_db->close();
    m_db->open();
    EXPECT_EQ(read(QDate(2024, 4, 2)), QStringLiteral("2|250.5"));
    q.close();

    // A query opened again reads the rows as they are at each opening, and
    // a table made anew in between in its new shape.
    DbQuery all(m_db.get());
    all.setSqlText(QStringLiteral("SELECT * FROM scheCard WHERE Date=:Day AND Code<'00001'"));
    all.paramByName(QStringLiteral("Day")).setAsDate(QDate(2024, 4, 1));
    all.open();
    EXPECT_EQ(all.fieldCount(), 4);
    all.close();
    runSql(*m_db, QStringLiteral("UPDATE scheCard SET Shift='X' WHERE Date='2024-04-01' AND Code='00000'"));
    all.open();
    EXPECT_EQ(all.fieldByName(QStringLiteral("Shift"))->asString(), QStringLiteral("X"));
    all.close();
    // On a server the statement kept prepared there is prepared anew when
    // its table is made anew.
    if (ServerDb::active()) {
        runSql(*m_db,
            QStringLiteral("DROP TABLE scheCard;"
                           "CREATE TABLE \"scheCard\"(\"Date\" DATE,\"Code\" VARCHAR(12),\"Shift\" VARCHAR(8),"
                           "\"Total\" FLOAT,\"Note\" VARCHAR(20));"
                           "INSERT INTO scheCard(Date,Code,Note) VALUES ('2024-04-01','00000','new')"));
        all.open();
        EXPECT_EQ(all.fieldCount(), 5);
        EXPECT_EQ(all.fieldByName(QStringLiteral("Note"))->asString(), QStringLiteral("new"));
        all.close();
    }

    QTemporaryDir otherDir;
    DbDatabase other(m_session.get(), QStringLiteral("other"));
    ServerDb::setDirectory(other, otherDir.filePath(QStringLiteral("db")));
    other.open();
    runSql(other, QStringLiteral("CREATE TABLE \"scheCard\"(\"Date\" DATE,\"Code\" VARCHAR(12),\"Total\" FLOAT)"));
    runSql(other, QStringLiteral("INSERT INTO scheCard(Date,Code,Total) VALUES ('2024-04-02', '00000', 7)"));
    q.setDatabase(&other);
    EXPECT_EQ(read(QDate(2024, 4, 2)), QStringLiteral("1|7"));
}

// The record id is SQLite's own rowid, which VACUUM (the optimisation of
// the maintenance screens) keeps: an open dataset still writes its own rows.
TEST_F(EngineConvenienceTest, VacuumKeepsRecordIds)
{
    SKIP_ON_SERVER("compacting the SQLite file");
    runSql(*m_db, QStringLiteral("DELETE FROM scheCard WHERE Total<2500"));
    DbTable t(m_db.get(), QStringLiteral("scheCard"));
    t.open();
    ASSERT_TRUE(t.locate(QStringLiteral("Date;Code"), QVariantList {QDate(2024, 4, 21), QStringLiteral("00100")}));
    runSql(*m_db, QStringLiteral("VACUUM"));
    t.edit();
    t.fieldByName(QStringLiteral("Shift"))->setAsString(QStringLiteral("moved?"));
    t.post();
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT Date, Code FROM scheCard WHERE Shift='moved?'"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("Date"))->asDate(), QDate(2024, 4, 21));
    EXPECT_EQ(q.fieldByName(QStringLiteral("Code"))->asString(), QStringLiteral("00100"));
}

} // namespace
