// One year of planned-shift-sized rows (300 employees x 365 days, a 120-byte
// slot row and 40 numeric columns each), written and read back through the
// engine's datasets and, side by side, through plain sqlite3 prepared
// statements. Prints both times and their ratio.
//
// Usage: bench_engine [employees]   (default 300)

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

int employees = 300; // first argument, when given
constexpr int days = 365;
constexpr int numbers = 40;

QString creationText()
{
    QString text = QStringLiteral("CREATE TABLE IF NOT EXISTS \"scheSpec\"(\"Date\" DATE,\"Code\" VARCHAR(12),"
                                  "\"Shift\" VARCHAR(8),\"worksch\" BYTES(120)");
    for (int i = 0; i < numbers; ++i)
        text += QStringLiteral(",\"N%1\" FLOAT").arg(i);
    text += QStringLiteral(",PRIMARY KEY (\"Date\",\"Code\") COMPRESS NONE DESCRIPTION \"予定シフト\" "
                           "USER MAJOR VERSION 4 USER MINOR VERSION 1)");
    return text;
}

QByteArray slotsOf(int e, int d)
{
    QByteArray s(120, '\0');
    for (int i = (e + d) % 40; i < (e + d) % 40 + 32; ++i)
        s[i] = char(1 + e % 16);
    return s;
}

struct Timing
{
    qint64 write = 0;
    qint64 read = 0;
    double checksum = 0;
    // Keyed look-ups of one month's rows (every day of every employee), in a
    // query result and in the table.
    int lookups = 0;
    qint64 locateQuery = 0;
    qint64 locateTable = 0;
};

Timing throughEngine(const QString &folder)
{
    Timing t;
    DbSession session(QStringLiteral("bench"));
    DbDatabase db(&session, QStringLiteral("zavurad"));
    db.setDirectory(folder);
    db.open();
    DbQuery create(&db);
    create.setSqlText(creationText());
    create.execSql();

    QStringList names;
    for (int i = 0; i < numbers; ++i)
        names << QStringLiteral("N%1").arg(i);
    QElapsedTimer timer;
    timer.start();
    {
        DbTable table(&db, QStringLiteral("scheSpec"));
        table.open();
        QList<DbField *> fields;
        db.startTransaction();
        const QDate start(2024, 1, 1);
        for (int d = 0; d < days; ++d) {
            for (int e = 0; e < employees; ++e) {
                table.append();
                table.fieldByName(QStringLiteral("Date"))->setAsDate(start.addDays(d));
                table.fieldByName(QStringLiteral("Code"))->setAsString(QString::number(100000 + e));
                table.fieldByName(QStringLiteral("Shift"))->setAsString(QStringLiteral("早番"));
                table.fieldByName(QStringLiteral("worksch"))->setAsBytes(slotsOf(e, d));
                for (int i = 0; i < numbers; ++i)
                    table.fieldByName(names.at(i))->setAsFloat(e * 0.25 + i);
                table.post();
            }
        }
        db.commit();
    }
    t.write = timer.restart();
    {
        DbTable table(&db, QStringLiteral("scheSpec"));
        table.open();
        for (table.first(); !table.eof(); table.next()) {
            t.checksum += table.fieldByName(QStringLiteral("worksch"))->asBytes().at(50);
            t.checksum += table.fieldByName(QStringLiteral("Code"))->asString().size();
            t.checksum += table.fieldByName(QStringLiteral("Date"))->asDate().day();
            for (int i = 0; i < numbers; ++i)
                t.checksum += table.fieldByName(names.at(i))->asFloat();
        }
    }
    t.read = timer.elapsed();
    {
        DbQuery month(&db);
        month.setSqlText(QStringLiteral("SELECT * FROM scheSpec WHERE Date<:End ORDER BY Code, Date"));
        month.paramByName(QStringLiteral("End")).setAsDate(QDate(2024, 2, 1));
        month.open();
        DbTable table(&db, QStringLiteral("scheSpec"));
        table.open();
        for (DbDataSet *ds : {static_cast<DbDataSet *>(&month), static_cast<DbDataSet *>(&table)}) {
            timer.restart();
            int found = 0;
            for (int d = 0; d < 31; ++d)
                for (int e = 0; e < employees; ++e)
                    found += ds->locate(QStringLiteral("Date;Code"),
                                 QVariantList {QDate(2024, 1, 1).addDays(d), QString::number(100000 + e)})
                        ? 1
                        : 0;
            (ds == &month ? t.locateQuery : t.locateTable) = timer.elapsed();
            t.lookups = found;
        }
    }
    return t;
}

Timing throughSqlite(const QString &folder)
{
    Timing t;
    sqlite3 *db = nullptr;
    sqlite3_open(QString(folder + QStringLiteral("/plain.db")).toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    QString create = QStringLiteral("CREATE TABLE scheSpec(Date TEXT, Code TEXT, Shift TEXT, worksch BLOB");
    QString insert = QStringLiteral("INSERT INTO scheSpec VALUES(?,?,?,?");
    for (int i = 0; i < numbers; ++i) {
        create += QStringLiteral(", N%1 REAL").arg(i);
        insert += QStringLiteral(",?");
    }
    create += QStringLiteral(", PRIMARY KEY(Date, Code))");
    insert += QStringLiteral(")");
    sqlite3_exec(db, create.toUtf8().constData(), nullptr, nullptr, nullptr);

    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, insert.toUtf8().constData(), -1, &st, nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const QDate start(2024, 1, 1);
    for (int d = 0; d < days; ++d) {
        const QByteArray date = start.addDays(d).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        for (int e = 0; e < employees; ++e) {
            const QByteArray code = QByteArray::number(100000 + e);
            const QByteArray bytes = slotsOf(e, d);
            sqlite3_bind_text(st, 1, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, "早番", -1, SQLITE_STATIC);
            sqlite3_bind_blob(st, 4, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            for (int i = 0; i < numbers; ++i)
                sqlite3_bind_double(st, 5 + i, e * 0.25 + i);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    t.write = timer.restart();
    sqlite3_prepare_v2(db, "SELECT * FROM scheSpec ORDER BY Date, Code", -1, &st, nullptr);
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
    if (argc > 1) {
        bool ok = false;
        employees = QString::fromLocal8Bit(argv[1]).toInt(&ok);
        if (!ok || employees <= 0) {
            std::fprintf(stderr, "usage: bench_engine [employees]\n");
            return 2;
        }
    }
    QTemporaryDir dir;
    const Timing plain = throughSqlite(dir.path());
    const Timing engine = throughEngine(dir.filePath(QStringLiteral("engine")));
    auto ratio = [](qint64 a, qint64 b) { return b > 0 ? double(a) / double(b) : 0.0; };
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
    return engine.checksum == plain.checksum ? 0 : 1;
}
