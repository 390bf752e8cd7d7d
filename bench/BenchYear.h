#pragma once

// The year of planned-shift-sized rows the engine benchmarks write and read
// (300 employees x 365 days, a 120-byte slot row and 40 numeric columns
// each), and the engine's side of the work on a connected database.

#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"

#include <QDate>
#include <QElapsedTimer>

#include <cstdio>

namespace BenchYear {

inline int employees = 300; // first argument of a benchmark, when given

// Takes the number of employees from the first argument; false (with the
// usage printed) when it is no positive number.
inline bool readEmployees(int argc, char **argv, const char *program)
{
    if (argc <= 1)
        return true;
    bool ok = false;
    employees = QString::fromLocal8Bit(argv[1]).toInt(&ok);
    if (ok && employees > 0)
        return true;
    std::fprintf(stderr, "usage: %s [employees]\n", program);
    return false;
}
constexpr int days = 365;
constexpr int numbers = 40;

inline QString creationText()
{
    QString text = QStringLiteral("CREATE TABLE IF NOT EXISTS \"scheSpec\"(\"Date\" DATE,\"Code\" VARCHAR(12),"
                                  "\"Shift\" VARCHAR(8),\"worksch\" BYTES(120)");
    for (int i = 0; i < numbers; ++i)
        text += QStringLiteral(",\"N%1\" FLOAT").arg(i);
    text += QStringLiteral(",PRIMARY KEY (\"Date\",\"Code\") COMPRESS NONE DESCRIPTION \"予定シフト\" "
                           "USER MAJOR VERSION 4 USER MINOR VERSION 1)");
    return text;
}

inline QByteArray slotsOf(int e, int d)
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

// Writes the year into a new table of a connected database, reads it back
// and looks a month up, through the engine's datasets.
inline Timing throughEngine(DbDatabase &db)
{
    Timing t;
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

} // namespace BenchYear
