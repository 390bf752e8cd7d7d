// Upkeep of a database on a server: backups that move between the server and
// local folders (the same file either way), restores that leave the server's
// tables as they were when they fail, and the engine's own objects of an
// older database made again when it is opened.
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/xwinapi.h"
#include "support/EngineTestSupport.h"
#include "support/RawSql.h"
#include "support/ServerDb.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const char *const staffText =
    "CREATE TABLE \"Staff\"(\"Seq\" AUTOINC,\"Code\" VARCHAR(6),\"Name\" VARCHAR(8),\"Born\" DATE,"
    "\"Active\" BOOLEAN DEFAULT False,\"Hours\" FLOAT,\"Stamp\" TIMESTAMP,\"Picture\" BLOB,\"Memo\" MEMO,"
    "PRIMARY KEY (\"Code\") COMPRESS NONE DESCRIPTION \"職員\" LOCALE CODE 1041 "
    "USER MAJOR VERSION 4 USER MINOR VERSION 2 );"
    "CREATE INDEX \"Name\" ON \"Staff\"(\"Name\") COMPRESS NONE";

const char *const shiftText =
    "CREATE TABLE \"Shift\"(\"Date\" DATE,\"Code\" VARCHAR(6),\"Mark\" VARCHAR(4),"
    "PRIMARY KEY (\"Date\",\"Code\") COMPRESS NONE LOCALE CODE 1041 USER MAJOR VERSION 1 USER MINOR VERSION 0 )";

// Rows with gaps in their record ids (a deleted one) and every kind of value.
const char *const rowsText =
    "INSERT INTO Staff (Code, Name, Born, Active, Hours, Stamp, Picture, Memo) VALUES "
    "('001', '山田太郎', '1990-04-01', TRUE, 7.5, '2024-04-01 09:15:30', NULL, '長い\nメモ');"
    "INSERT INTO Staff (Code, Name, Active) VALUES ('002', 'B', FALSE);"
    "INSERT INTO Staff (Code, Name) VALUES ('003', 'C');"
    "DELETE FROM Staff WHERE Code = '002';"
    "INSERT INTO Shift VALUES ('2024-04-01', '001', '早'), ('2024-04-02', '001', NULL)";

class RemoteUpkeepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = ServerDb::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << "runs against a database server only: " << why.toStdString();
        ASSERT_TRUE(m_dir.isValid());
        m_database = ServerDb::createDatabase();
        m_db = ServerDb::openRemote(m_server, ServerDb::settingsFor(ServerDb::connInfo(), m_database));
        m_local = std::make_unique<DbDatabase>(&m_localSession, QStringLiteral("zavurad"));
        m_local->setDirectory(m_dir.filePath(QStringLiteral("local")));
        m_local->open();
    }

    // Every row of a table with its record id, in record id order, and what
    // the catalogue says of the table.
    static QStringList dump(DbDatabase &db, const QString &table)
    {
        const DbTableDef def = db.tableDef(table);
        QStringList columns;
        for (const DbFieldDef &f : def.fields)
            columns << QLatin1Char('"') + f.name + QLatin1Char('"');
        DbQuery q(&db);
        q.setSqlText(QStringLiteral("SELECT %1 AS rid, %2 FROM main.\"%3\" ORDER BY 1")
                         .arg(db.isRemote() ? QStringLiteral("engine_id") : def.recordId,
                             columns.join(QLatin1Char(',')), table));
        q.open();
        QStringList out {QStringLiteral("%1 key %2 v%3.%4 %5")
                             .arg(def.name, def.primaryKey.join(QLatin1Char(';')))
                             .arg(def.userMajorVersion)
                             .arg(def.userMinorVersion)
                             .arg(def.description)};
        for (const DbIndexDef &index : def.indexes)
            out << QStringLiteral("index %1(%2)").arg(index.name, index.fields.join(QLatin1Char(';')));
        for (; !q.eof(); q.next()) {
            QStringList cells;
            for (int c = 0; c < q.fieldCount(); ++c)
                cells << (q.field(c)->isNull() ? QStringLiteral("<null>") : q.field(c)->asString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    QString file(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_database;
    DbSession m_server {QStringLiteral("upkeep_server")};
    DbSession m_localSession {QStringLiteral("upkeep_local")};
    std::unique_ptr<DbDatabase> m_db;
    std::unique_ptr<DbDatabase> m_local;
};

TEST_F(RemoteUpkeepTest, AServerBackupRestoresIntoTheServerPerTableAndIntoALocalFolder)
{
    runSql(*m_db, QString::fromUtf8(staffText));
    runSql(*m_db, QString::fromUtf8(shiftText));
    runSql(*m_db, QString::fromUtf8(rowsText));
    {
        DbQuery q(m_db.get());
        q.setSqlText(QStringLiteral("UPDATE Staff SET Picture = :p WHERE Code = '003'"));
        q.paramByName(QStringLiteral("p")).setAsBytes(QByteArray("\x00\xff\x01png", 6));
        q.execSql();
    }
    const QStringList staff = dump(*m_db, QStringLiteral("Staff"));
    const QStringList shift = dump(*m_db, QStringLiteral("Shift"));
    ASSERT_EQ(staff.size(), 4);
    QList<int> progress;
    m_db->backup(file(QStringLiteral("server.bkp")), QStringLiteral("説明"),
        {QStringLiteral("staff"), QStringLiteral("Shift")}, 6, [&](int p) { progress << p; });
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 100);
    EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
    const DbBackupInfo info = DbDatabase::backupInfo(file(QStringLiteral("server.bkp")));
    EXPECT_EQ(info.tables, (QStringList {QStringLiteral("Staff"), QStringLiteral("Shift")}));
    EXPECT_EQ(info.description, QStringLiteral("説明"));

    // Into the server: the listed table as it was, record ids and all; the
    // other one as it is now.
    runSql(*m_db, QStringLiteral("DELETE FROM Staff WHERE Code = '001'; UPDATE Staff SET Name = 'X';"
                                 "INSERT INTO Staff (Code) VALUES ('009'); DELETE FROM Shift WHERE Mark IS NULL"));
    const QStringList shiftNow = dump(*m_db, QStringLiteral("Shift"));
    m_db->restore(file(QStringLiteral("server.bkp")), {QStringLiteral("STAFF")});
    EXPECT_EQ(dump(*m_db, QStringLiteral("Staff")), staff);
    EXPECT_EQ(dump(*m_db, QStringLiteral("Shift")), shiftNow);
    // New rows are numbered after the restored ones; the key and the text
    // rules hold.
    runSql(*m_db, QStringLiteral("INSERT INTO Staff (Code, Name) VALUES ('004', '')"));
    const QStringList more = dump(*m_db, QStringLiteral("Staff"));
    ASSERT_EQ(more.size(), 5);
    EXPECT_EQ(more.last(), QStringLiteral("4|4|004|<null>|<null>|False|<null>|<null>|<null>|<null>"));
    EXPECT_EQ(errorCodeOf([&] { runSql(*m_db, QStringLiteral("INSERT INTO Staff (Code) VALUES ('001')")); }),
        EngineErrors::KeyViol);

    // Into a local folder: the same rows, record ids and catalogue entries.
    m_local->restore(file(QStringLiteral("server.bkp")), {QStringLiteral("Staff"), QStringLiteral("Shift")});
    EXPECT_EQ(dump(*m_local, QStringLiteral("Staff")), staff);
    EXPECT_EQ(dump(*m_local, QStringLiteral("Shift")), shift);
    runSql(*m_local, QStringLiteral("INSERT INTO Staff (Code) VALUES ('004')"));
    EXPECT_EQ(dump(*m_local, QStringLiteral("Staff")).last().left(6), QStringLiteral("4|4|00"));
}

TEST_F(RemoteUpkeepTest, ALocalBackupRestoresIntoTheServer)
{
    runSql(*m_local, QString::fromUtf8(staffText));
    runSql(*m_local, QString::fromUtf8(shiftText));
    runSql(*m_local, QString::fromUtf8(rowsText));
    const QStringList staff = dump(*m_local, QStringLiteral("Staff"));
    const QStringList shift = dump(*m_local, QStringLiteral("Shift"));
    m_local->backup(file(QStringLiteral("local.bkp")), QString(), {QStringLiteral("Staff"), QStringLiteral("Shift")}, 1);

    // Over an existing table of another shape, and where there is none.
    runSql(*m_db, QStringLiteral("CREATE TABLE \"Staff\"(\"Code\" INTEGER)"));
    m_db->restore(file(QStringLiteral("local.bkp")), {QStringLiteral("Staff"), QStringLiteral("Shift")});
    EXPECT_EQ(dump(*m_db, QStringLiteral("Staff")), staff);
    EXPECT_EQ(dump(*m_db, QStringLiteral("Shift")), shift);
    EXPECT_EQ(m_db->tableNames(), (QStringList {QStringLiteral("Shift"), QStringLiteral("Staff")}));
}

TEST_F(RemoteUpkeepTest, AFailedOrCancelledRestoreOrBackupChangesNothing)
{
    runSql(*m_db, QString::fromUtf8(staffText));
    runSql(*m_db, QString::fromUtf8(shiftText));
    runSql(*m_db, QString::fromUtf8(rowsText));
    m_db->backup(file(QStringLiteral("a.bkp")), QString(), {QStringLiteral("Staff"), QStringLiteral("Shift")}, 0);
    runSql(*m_db, QStringLiteral("DELETE FROM Shift; UPDATE Staff SET Name = 'Z'"));
    const QStringList staff = dump(*m_db, QStringLiteral("Staff"));
    const QStringList shift = dump(*m_db, QStringLiteral("Shift"));
    auto unchanged = [&] {
        EXPECT_EQ(dump(*m_db, QStringLiteral("Staff")), staff);
        EXPECT_EQ(dump(*m_db, QStringLiteral("Shift")), shift);
    };

    // Cancelled part way: the first table restored already is put back too.
    auto cancelAt = [](int percent) {
        return [percent](int p) {
            if (p >= percent)
                throw EEngineError(EngineErrors::OperationAborted, QStringLiteral("中止"));
        };
    };
    EXPECT_EQ(errorCodeOf([&] {
        m_db->restore(file(QStringLiteral("a.bkp")), {QStringLiteral("Staff"), QStringLiteral("Shift")}, cancelAt(90));
    }),
        EngineErrors::OperationAborted);
    unchanged();

    // A damaged file is refused before anything changes.
    QFile f(file(QStringLiteral("a.bkp")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray bytes = f.readAll();
    QFile damaged(file(QStringLiteral("b.bkp")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    QByteArray cut = bytes;
    cut[cut.size() - 5] = char(cut.at(cut.size() - 5) ^ 0x55);
    damaged.write(cut);
    damaged.close();
    EXPECT_EQ(errorCodeOf([&] { m_db->restore(file(QStringLiteral("b.bkp")), {QStringLiteral("Staff")}); }),
        EngineErrors::DecompressFailed);
    unchanged();

    // A cancelled backup leaves the earlier file of that name.
    runSql(*m_db, QStringLiteral("INSERT INTO Shift SELECT '2024-05-01', Code, 'x' FROM Staff"));
    EXPECT_NE(errorCodeOf([&] {
        m_db->backup(file(QStringLiteral("a.bkp")), QString(), {QStringLiteral("Shift")}, 0, cancelAt(1));
    }),
        0);
    f.seek(0);
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_EQ(errorCodeOf([&] {
        m_db->backup(file(QStringLiteral("c.bkp")), QString(), {QStringLiteral("None")}, 0);
    }),
        EngineErrors::TableNotFound);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("c.bkp"))));
}

TEST_F(RemoteUpkeepTest, AFileCarryingAnObjectTheProgramDoesNotMakeIsRefusedByTheServerToo)
{
    runSql(*m_local, QString::fromUtf8(staffText));
    runSql(*m_local, QString::fromUtf8(shiftText));
    runSql(*m_local, QString::fromUtf8(rowsText));
    // A trigger of the file's own that would wipe a table at the next insert.
    RunRawSql(m_dir.filePath(QStringLiteral("local/zavurad.db")),
        QStringLiteral("CREATE TRIGGER wipe AFTER INSERT ON Staff BEGIN DELETE FROM Shift; END"));
    m_local->backup(
        file(QStringLiteral("foreign.bkp")), QString(), {QStringLiteral("Staff"), QStringLiteral("Shift")}, 1);

    runSql(*m_db, QString::fromUtf8(staffText));
    runSql(*m_db, QString::fromUtf8(shiftText));
    runSql(*m_db, QString::fromUtf8(rowsText));
    const QStringList staff = dump(*m_db, QStringLiteral("Staff"));
    const QStringList shift = dump(*m_db, QStringLiteral("Shift"));
    try {
        m_db->restore(file(QStringLiteral("foreign.bkp")), {QStringLiteral("Staff"), QStringLiteral("Shift")});
        ADD_FAILURE() << "restored";
    } catch (const EEngineError &e) {
        EXPECT_EQ(e.errorCode(), EngineErrors::InvalidFile);
        EXPECT_TRUE(e.message().contains(QStringLiteral("トリガー"))) << e.message().toStdString();
    }
    EXPECT_EQ(dump(*m_db, QStringLiteral("Staff")), staff);
    EXPECT_EQ(dump(*m_db, QStringLiteral("Shift")), shift);
    // No trigger came along: an insert leaves the other table as it is.
    runSql(*m_db, QStringLiteral("INSERT INTO Staff (Code, Name) VALUES ('009', 'D')"));
    EXPECT_EQ(dump(*m_db, QStringLiteral("Shift")), shift);
}

TEST_F(RemoteUpkeepTest, EngineObjectsOfAnOlderDatabaseAreMadeAgainWhenItIsOpened)
{
    runSql(*m_db, QString::fromUtf8(staffText));
    m_db->close();
    // As a program before the objects had a version left them, with one of
    // them since changed, and its tables without the index on their record
    // ids (each read of a block of rows was a scan of the table).
    ServerDb::detail::adminValue(QStringLiteral("DROP TABLE engine.version;"
                                                "CREATE OR REPLACE FUNCTION public.cp932len(t text) RETURNS integer "
                                                "LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT 0 $$;"
                                                "DROP INDEX engine.staff__engine_id"),
        m_database);
    const auto recordIdIndexes = [this](const QString &table) {
        return ServerDb::detail::adminValue(
            QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = 'engine' AND tablename = '%1' "
                           "AND indexdef LIKE '%%UNIQUE%%(engine_id)'")
                .arg(table),
            m_database);
    };
    EXPECT_EQ(recordIdIndexes(QStringLiteral("staff")), QStringLiteral("0"));
    m_db->open();
    EXPECT_EQ(recordIdIndexes(QStringLiteral("staff")), QStringLiteral("1"));
    DbQuery q(m_db.get());
    q.setSqlText(QStringLiteral("SELECT cp932len('あa') AS n, (SELECT max(objects) FROM engine.version) AS v"));
    q.open();
    EXPECT_EQ(q.field(0)->asInteger(), 3);
    EXPECT_GE(q.field(1)->asInteger(), 1);
    q.close();
    // The tables and their rules are untouched.
    runSql(*m_db, QStringLiteral("INSERT INTO Staff (Code, Name) VALUES ('001', 'あいうえおかきく')"));
    q.setSqlText(QStringLiteral("SELECT Name FROM Staff"));
    q.open();
    EXPECT_EQ(q.field(0)->asString(), QStringLiteral("あいうえ"));
    q.close();

    // A renamed table takes its record-id index along, so a new table of the
    // old name gets its own.
    m_db->renameTable(QStringLiteral("Staff"), QStringLiteral("Crew"));
    runSql(*m_db, QString::fromUtf8(staffText));
    EXPECT_EQ(recordIdIndexes(QStringLiteral("crew")), QStringLiteral("1"));
    EXPECT_EQ(recordIdIndexes(QStringLiteral("staff")), QStringLiteral("1"));
}

} // namespace

// The PCs that use a database are those of that database only: a PC that
// uses another database of the same server is never named, nor does it keep
// a run that needs the database alone from running.
TEST_F(RemoteUpkeepTest, OnlyThePcsUsingThisDatabaseAreNamedAsItsUsers)
{
    const QString elsewhere = ServerDb::createDatabase();
    DbSession elsewhereSession(QStringLiteral("upkeep_elsewhere"));
    const auto away = ServerDb::openRemote(elsewhereSession, ServerDb::settingsFor(ServerDb::connInfo(), elsewhere));
    EXPECT_EQ(m_db->otherUsers(), QStringList());
    bool ran = false;
    m_db->runAlone([&] { ran = true; });
    EXPECT_TRUE(ran);

    // One PC on this database is named, once.
    DbSession hereSession(QStringLiteral("upkeep_here"));
    const auto here = ServerDb::openRemote(hereSession, ServerDb::settingsFor(ServerDb::connInfo(), m_database));
    EXPECT_EQ(m_db->otherUsers(), QStringList {GetLocalComputerName()});
    EXPECT_EQ(errorCodeOf([&] { m_db->runAlone([] {}); }), EngineErrors::TableInUse);
}
