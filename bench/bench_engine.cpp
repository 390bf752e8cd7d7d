// One year of planned-shift-sized rows (300 employees x 365 days, a 120-byte
// slot row and 40 numeric columns each), written and read back through the
// engine's datasets and, side by side, through plain sqlite3 prepared
// statements. Prints both times and their ratio.
//
// Usage: bench_engine [employees]   (default 300)

#include "BenchTarget.h"
#include "BenchYear.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

using namespace BenchYear;

// Opens a database in its own folder and leaves the timing to the BenchYear function of the same
// name. The call is qualified because an unqualified one would find only this function, which
// takes a folder.
Timing throughEngine(const QString &folder)
{
    DbSession session(QStringLiteral("bench"));
    DbDatabase db(&session, QStringLiteral("zavurad"));
    db.setDirectory(folder);
    db.open();
    return BenchYear::throughEngine(db);
}

Timing throughSqlite(const QString &folder)
{
    Timing t;
    sqlite3 *db = nullptr;
    sqlite3_open(QString(folder + QStringLiteral("/plain.db")).toUtf8().constData(), &db);
    // With a rollback journal and full syncs the commit waits for the disk, and that wait counts
    // in the write time.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    QString create = QStringLiteral("CREATE TABLE scheSpec(Date TEXT, Code TEXT, Shift TEXT, worksch BLOB");
    QString insert = QStringLiteral("INSERT INTO scheSpec VALUES(?,?,?,?");
    // Columns and placeholders grow together: four fixed ones, then N0, N1 and so on. With 40
    // numbers the insert takes 44 parameters.
    for (int i = 0; i < numbers; ++i) {
        create += QStringLiteral(", N%1 REAL").arg(i);
        insert += QStringLiteral(",?");
    }
    create += QStringLiteral(", PRIMARY KEY(Date, Code))");
    insert += QStringLiteral(")");
    sqlite3_exec(db, create.toUtf8().constData(), nullptr, nullptr, nullptr);

    // Starts after the table is created, so the write time covers preparing, inserting and
    // committing.
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, insert.toUtf8().constData(), -1, &st, nullptr);
    // One transaction holds all the rows; without it each insert would commit and sync by itself.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const QDate start(2024, 1, 1);
    for (int d = 0; d < days; ++d) {
        const QByteArray date = start.addDays(d).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        for (int e = 0; e < employees; ++e) {
            // Starting at 100000 keeps the codes six digits long, so their text order is also
            // their numeric order.
            const QByteArray code = QByteArray::number(100000 + e);
            const QByteArray bytes = slotsOf(e, d);
            sqlite3_bind_text(st, 1, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, "早番", -1, SQLITE_STATIC);
            sqlite3_bind_blob(st, 4, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            // Parameters count from 1, so the numbers start at 5. Employee 3 gets 2.75 in N2 (3 *
            // 0.25 + 2); quarters are exact in a double, so summing them loses nothing.
            for (int i = 0; i < numbers; ++i)
                sqlite3_bind_double(st, 5 + i, e * 0.25 + i);
            sqlite3_step(st);
            // The statement must be reset before the next row can be bound to it.
            sqlite3_reset(st);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    // restart() returns the write time and begins the read time in one step.
    t.write = timer.restart();
    sqlite3_prepare_v2(db, "SELECT * FROM scheSpec ORDER BY Date, Code", -1, &st, nullptr);
    // Result columns count from 0: date, code, shift, slots, then the numbers from 4. Text and
    // dates are turned into Qt values, so that conversion is part of the read time.
    while (sqlite3_step(st) == SQLITE_ROW) {
        t.checksum += static_cast<const char *>(sqlite3_column_blob(st, 3))[50];
        t.checksum += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))).size();
        t.checksum += QDate::fromString(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), QStringLiteral("yyyy-MM-dd"))
                          .day();
        for (int i = 0; i < numbers; ++i)
            t.checksum += sqlite3_column_double(st, 4 + i);
    }
    sqlite3_finalize(st);
    t.read = timer.elapsed();
    sqlite3_close(db);
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!BenchYear::readEmployees(argc, argv, "bench_engine"))
        return BenchExit::CannotRun;
    QTemporaryDir dir;
    // The plain file lies directly in the temporary folder and the engine's in a subfolder, so the
    // two never share a file.
    const Timing plain = throughSqlite(dir.path());
    const Timing engine = throughEngine(dir.filePath(QStringLiteral("engine")));
    auto ratio = [](qint64 a, qint64 b) { return benchRatio(double(a), double(b), "the engine"); };
    std::printf("rows: %d (%d employees x %d days, 120-byte slots, %d numeric columns)\n", employees * days, employees,
        days, numbers);
    std::printf("write: engine %lld ms, sqlite3 %lld ms, ratio %.2f\n", static_cast<long long>(engine.write),
        static_cast<long long>(plain.write), ratio(engine.write, plain.write));
    std::printf("read:  engine %lld ms, sqlite3 %lld ms, ratio %.2f\n", static_cast<long long>(engine.read),
        static_cast<long long>(plain.read), ratio(engine.read, plain.read));
    std::printf("total: engine %lld ms, sqlite3 %lld ms, ratio %.2f\n",
        static_cast<long long>(engine.write + engine.read), static_cast<long long>(plain.write + plain.read),
        ratio(engine.write + engine.read, plain.write + plain.read));
    std::printf("locate: %d keyed look-ups, query result %lld ms, table %lld ms\n", engine.lookups,
        static_cast<long long>(engine.locateQuery), static_cast<long long>(engine.locateTable));
    std::printf("checksums: engine %.0f, sqlite3 %.0f\n", engine.checksum, plain.checksum);
    // Only the checksums decide the exit code, compared exactly; the ratios are just printed.
    return engine.checksum == plain.checksum ? 0 : 1;
}
