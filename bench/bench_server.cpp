// The engine benchmark's year of rows on a database server: written and read
// back through the engine's datasets on a remote session and, side by side,
// through plain libpq prepared statements. Prints both times and their ratio.
//
// Usage: bench_server [employees]   (default 300)
// It starts a PostgreSQL server of its own (tests/support/pg_test_server.sh)
// unless BEROTRIM_TEST_SERVER names the folder of one that runs.

#include "BenchServer.h"
#include "BenchTarget.h"
#include "BenchYear.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbSession.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>

#include <libpq-fe.h>

#include <cstdio>
#include <vector>

namespace {

using namespace BenchYear;

using namespace BenchServer;

// Creates a table named plain, then times a year of inserts in one transaction and a full read
// back in key order. The checksum it builds is later compared with the engine's.
Timing throughLibpq(const Server &s, const QString &database)
{
    Timing t;
    PGconn *conn = connectTo(s, database);
    QString create = QStringLiteral("CREATE TABLE plain(date date, code text, shift text, worksch bytea");
    QString insert = QStringLiteral("INSERT INTO plain VALUES($1,$2,$3,$4");
    // The four fixed columns use $1 to $4, so number column i binds to $(5 + i): n0 is $5 and n1
    // is $6.
    for (int i = 0; i < numbers; ++i) {
        create += QStringLiteral(", n%1 double precision").arg(i);
        insert += QStringLiteral(",$%1").arg(5 + i);
    }
    create += QStringLiteral(", PRIMARY KEY(date, code))");
    insert += QStringLiteral(")");
    run(conn, create.toUtf8().constData());

    // Creating the table is not timed, while preparing the INSERT is. With no parameter types
    // given, the server infers them from the columns.
    QElapsedTimer timer;
    timer.start();
    PQclear(PQprepare(conn, "ins", insert.toUtf8().constData(), 0, nullptr));
    run(conn, "BEGIN");
    const QDate start(2024, 1, 1);
    const int count = 4 + numbers;
    const size_t columns = static_cast<size_t>(count);
    // values owns the bytes and pointers merely refers to them, so the pointers are set again for
    // each row after the values have been replaced.
    std::vector<QByteArray> values(columns);
    std::vector<const char *> pointers(columns, nullptr);
    std::vector<int> lengths(columns, 0);
    std::vector<int> formats(columns, 0);
    // The slot list goes in binary with its length, so zero bytes survive without escaping. The
    // other parameters are text, for which libpq ignores the length.
    formats[3] = 1;
    for (int d = 0; d < days; ++d) {
        values[0] = start.addDays(d).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        for (int e = 0; e < employees; ++e) {
            values[1] = QByteArray::number(100000 + e);
            values[2] = QStringLiteral("早番").toUtf8();
            values[3] = slotsOf(e, d);
            // Seventeen significant digits bring a double back unchanged from text. Employee 3,
            // column 2 gives 3 * 0.25 + 2 = 2.75.
            for (int i = 0; i < numbers; ++i)
                values[size_t(4 + i)] = QByteArray::number(e * 0.25 + i, 'g', 17);
            for (int i = 0; i < count; ++i) {
                pointers[size_t(i)] = values[size_t(i)].constData();
                lengths[size_t(i)] = int(values[size_t(i)].size());
            }
            PGresult *res = PQexecPrepared(conn, "ins", count, pointers.data(), lengths.data(), formats.data(), 0);
            if (PQresultStatus(res) != PGRES_COMMAND_OK) {
                benchEndCannotRun("bench_server: %s", PQerrorMessage(conn));
            }
            PQclear(res);
        }
    }
    run(conn, "COMMIT");
    // restart returns the write time, COMMIT included, and starts the read time in the same call.
    t.write = timer.restart();
    PGresult *res = PQexecParams(conn, "SELECT * FROM plain ORDER BY date, code", 0, nullptr, nullptr, nullptr, nullptr, 0);
    for (int r = 0; r < PQntuples(res); ++r) {
        size_t size = 0;
        // The result was asked for in text format, so the bytea arrives escaped. libpq allocates
        // the decoded buffer, which has to go back through PQfreemem.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(PQgetvalue(res, r, 3)), &size);
        // The cast fixes the sign whatever the platform's char is: a byte of 255 adds -1. The slot
        // list must be longer than 50 bytes.
        t.checksum += static_cast<signed char>(bytes[50]);
        PQfreemem(bytes);
        t.checksum += QString::fromUtf8(PQgetvalue(res, r, 1)).size();
        t.checksum
            += QDate::fromString(QString::fromLatin1(PQgetvalue(res, r, 0)), QStringLiteral("yyyy-MM-dd")).day();
        // Converting each number makes the read time cover decoding as well as transfer. The
        // values are multiples of 0.25, so at these sizes their sum is exact and does not depend
        // on the order of adding.
        for (int i = 0; i < numbers; ++i)
            t.checksum += QByteArray(PQgetvalue(res, r, 4 + i)).toDouble();
    }
    PQclear(res);
    t.read = timer.elapsed();
    PQfinish(conn);
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!BenchYear::readEmployees(argc, argv, "bench_server"))
        return BenchExit::CannotRun;
    // Declared outside the try block so that it outlives the session and database opened there,
    // which are destroyed first.
    Instance instance("bench_server");
    if (!instance.start())
        return BenchExit::CannotRun;
    const Server server = instance.server();
    const QString database = instance.createDatabase(QStringLiteral("bench"));

    const Timing plain = throughLibpq(server, database);
    Timing engine;
    try {
        DbSession session(QStringLiteral("bench"));
        // The session type and the remote settings have to be in place before the database on that
        // session is opened.
        session.setSessionType(DbSession::SessionType::Remote);
        DbRemoteSettings r;
        r.host = server.host;
        r.port = server.port;
        r.user = server.user;
        r.password = server.password;
        r.database = database;
        r.timeout = 10;
        session.setRemoteSettings(r);
        DbDatabase db(&session, QStringLiteral("zavurad"));
        db.open();
        engine = BenchYear::throughEngine(db);
    } catch (const std::exception &e) {
        return benchCannotRun("bench_server: %s", e.what());
    }

    // The engine's time goes first and libpq's second, so a value above 1 means the engine is
    // slower.
    auto ratio = [](qint64 a, qint64 b) { return benchRatio(double(a), double(b), "the engine on the server"); };
    std::printf("rows: %d (%d employees x %d days, 120-byte slots, %d numeric columns)\n", employees * days, employees,
        days, numbers);
    std::printf("write: engine %lld ms, libpq %lld ms, ratio %.2fx\n", static_cast<long long>(engine.write),
        static_cast<long long>(plain.write), ratio(engine.write, plain.write));
    std::printf("read:  engine %lld ms, libpq %lld ms, ratio %.2fx\n", static_cast<long long>(engine.read),
        static_cast<long long>(plain.read), ratio(engine.read, plain.read));
    std::printf("total: engine %lld ms, libpq %lld ms, ratio %.2fx\n",
        static_cast<long long>(engine.write + engine.read), static_cast<long long>(plain.write + plain.read),
        ratio(engine.write + engine.read, plain.write + plain.read));
    // These look-ups have no libpq counterpart, so they are printed but enter neither the total
    // nor a target.
    std::printf("locate: %d keyed look-ups, query result %lld ms, table %lld ms\n", engine.lookups,
        static_cast<long long>(engine.locateQuery), static_cast<long long>(engine.locateTable));
    std::printf("checksums: engine %.0f, libpq %.0f\n", engine.checksum, plain.checksum);
    // Exact comparison is intended: both sides must have read the same data, and a difference
    // fails both targets however fast the engine was.
    const bool same = engine.checksum == plain.checksum;
    BenchTargets targets;
    // Reading may take up to twice libpq's time, but the total is held tighter. Engine times of
    // 900 ms write and 500 ms read against 700 and 300 give 1.67 for the read and 1.40 for the
    // total, so both pass.
    targets.check(same && ratio(engine.read, plain.read) <= 2.0, "read within 2x of libpq with the same checksum");
    targets.check(same && ratio(engine.write + engine.read, plain.write + plain.read) <= 1.5,
        "total within 1.5x of libpq with the same checksum");
    return targets.exitCode();
}
