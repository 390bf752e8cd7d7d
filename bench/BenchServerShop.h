#pragma once

// A screen benchmark's shop on a database server: the option that asks for
// it, the session settings that open it, and the comparison of a screen's
// load with the same reads through plain libpq.

#include "BenchServer.h"
#include "BenchShop.h"

#include "core/SessionSettings.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace BenchServer {

// Whether the program was started with "--server".
inline bool serverWanted(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--server") == 0)
            return true;
    return false;
}

// A memory database of plain SQLite, for the work a plain program does on
// its PC beside the reads (see LocalWork): made with the given table, its
// statements finalized with it.
class PlainMemory
{
public:
    explicit PlainMemory(const char *createTable) : m_db(openPlain(QStringLiteral(":memory:"))) { exec(createTable); }
    ~PlainMemory()
    {
        for (sqlite3_stmt *stmt : m_statements)
            sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }
    PlainMemory(const PlainMemory &) = delete;
    PlainMemory &operator=(const PlainMemory &) = delete;

    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        checkSqlite(sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr), m_db);
        m_statements.push_back(stmt);
        return stmt;
    }
    void exec(const char *sql) { checkSqlite(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), m_db); }
    // Steps a statement that returns no rows and resets it.
    void step(sqlite3_stmt *stmt)
    {
        checkSqlite(sqlite3_step(stmt), m_db);
        sqlite3_reset(stmt);
    }
    sqlite3 *db() const { return m_db; }

    LocalWork work;

private:
    sqlite3 *m_db;
    std::vector<sqlite3_stmt *> m_statements;
};

// A shop on a database of the server instead of a folder: a new database,
// which the shop's session settings name.
class ServerShop
{
public:
    explicit ServerShop(const char *program) : m_instance(program) { }

    // Starts the server and gives the shop's settings its new database;
    // false, after saying so, when there is no server.
    bool prepare(BenchShop &shop, const QString &prefix)
    {
        if (!m_instance.start(true))
            return false;
        m_database = m_instance.createDatabase(prefix);
        const Server s = m_instance.server();
        const QString database = m_database;
        shop.session = [s, database](TSessionInfo &info) { ServerDb::pointAt(info, s, database); };
        return true;
    }

    // Opens the given tables, as copyBenchShop leaves them for a local shop;
    // no copy is taken (the reads are compared through libpq): an empty
    // name.
    QString openTables(const QList<DbTable *> &tables)
    {
        for (DbTable *t : tables)
            t->open();
        return QString();
    }

    // Runs a screen's load once more with the server logging what the
    // program sends, reads the same rows through plain libpq (the quickest
    // of five) and prints the comparison with the screen's time; whether it
    // is within 2x. Ends the benchmark as not measured when the capture
    // holds none of the program's reads. local: the work a plain program
    // does beside the reads where the screen keeps rows in a memory table,
    // timed with them.
    bool compare(
        const char *caption, double screen, const std::function<void()> &load, const LocalWork *local = nullptr)
    {
        const QList<SentStatement> sent = m_instance.capture(m_database, load);
        int reads = 0;
        // BEROTRIM_BENCH_STATEMENTS=1 lists them.
        const bool list = qEnvironmentVariableIntValue("BEROTRIM_BENCH_STATEMENTS") != 0;
        for (const SentStatement &s : sent) {
            reads += readsShopData(s);
            if (list)
                std::printf("  %s %s\n", readsShopData(s) ? "read" : "    ", s.sql.left(160).constData());
        }
        // A capture that kept none of the program's reads measured nothing:
        // no ratio is made from it.
        benchRequireMeasured(reads > 0,
            "%s on the server: the capture holds %lld statements of the program's and "
            "none that reads the shop's data",
            caption, static_cast<long long>(sent.size()));
        if (!m_plain)
            m_plain.reset(connectTo(m_instance.server(), m_database));
        qint64 rows = 0;
        const double plain = replayReads(m_plain.get(), sent, 5, rows, local);
        const double ratio = benchRatio(screen, plain, caption);
        const bool met = ratio <= 2.0;
        std::printf("%s on the server: screen %.3f s; libpq %.3f s for its %d reads (%lld rows) of the %lld "
                    "statements it sent%s; ratio %.2fx -> %s\n",
            caption, screen, plain, reads, static_cast<long long>(rows), static_cast<long long>(sent.size()),
            local ? ", with plain SQLite's memory table" : "", ratio, met ? "within 2x" : "NOT within 2x");
        if (local) {
            // The reads alone, as before the memory table was counted.
            qint64 bare = 0;
            const double alone = replayReads(m_plain.get(), sent, 5, bare);
            std::printf("(%s against libpq's reads alone: %.3f s, ratio %.2fx)\n", caption, alone,
                benchRatio(screen, alone, "the reads alone"));
        }
        std::fflush(stdout);
        return met;
    }

private:
    struct Finish
    {
        void operator()(PGconn *conn) const { PQfinish(conn); }
    };
    Instance m_instance;
    QString m_database;
    std::unique_ptr<PGconn, Finish> m_plain;
};

} // namespace BenchServer
