// ApplyPendingPunches over a month of punches for 300 employees (9,300
// pending time-card rows, half of them on planned days) in a real database
// folder, next to the time plain SQLite needs to read and write the same
// rows (the same reads, the same UPDATE/INSERT per row, one transaction) on
// a copy of the same database taken before the run. Prints a checksum and a
// hash of every value of the time-card and planned-shift tables as the run
// left them, read back from the database, so a faster build can be shown to
// write exactly what the slower one did.

#include "BenchShop.h"
#include "core/DbSchema.h"
#include "core/Globals.h"
#include "core/PunchWages.h"
#include "core/SessionSettings.h"
#include "core/SlotList.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Employees = 300;
const QDate First(2024, 5, 1);
const QDate Last(2024, 5, 31);

void fill(DbDatabase &db)
{
    DbTransaction transaction(db);
    DbQuery emp(&db), wage(&db), card(&db), spec(&db);
    emp.setSqlText(QStringLiteral("INSERT INTO Employee1 (Code, Name, RetiCls) VALUES (?, ?, '在職')"));
    wage.setSqlText(QStringLiteral("INSERT INTO Employee2 (Code, Payday, Hourpay1, ComExp) VALUES (?, ?, ?, 300)"));
    card.setSqlText(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime, KTime0, KTime1, flgSpec) "
                                   "VALUES (?, ?, ?, ?, ?, ?, 1)"));
    spec.setSqlText(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, worksch) "
                                   "VALUES (?, ?, '早番', 9, 18, 8, ?)"));
    QByteArray plannedSlots(120, '\0');
    for (int i = 4; i < 40; ++i)
        plannedSlots[i] = i >= 20 && i < 24 ? 80 : 1;
    for (int e = 0; e < Employees; ++e) {
        const QString code = QStringLiteral("E%1").arg(e, 4, 10, QLatin1Char('0'));
        emp.params(0).setValue(code);
        emp.params(1).setValue(QStringLiteral("社員%1").arg(e));
        emp.execSql();
        for (const auto &[payday, rate] :
            {std::pair {QDate(2024, 1, 1), 1000.0}, std::pair {QDate(2024, 5, 16), 1100.0}}) {
            wage.params(0).setValue(code);
            wage.params(1).setValue(payday);
            wage.params(2).setValue(rate + e);
            wage.execSql();
        }
        for (QDate d = First; d <= Last; d = d.addDays(1)) {
            card.params(0).setValue(d);
            card.params(1).setValue(code);
            card.params(2).setValue(QStringLiteral("8:5%1").arg(e % 10));
            card.params(3).setValue(QStringLiteral("18:0%1").arg(d.day() % 10));
            card.params(4).setValue(QStringLiteral("13:00"));
            card.params(5).setValue(QStringLiteral("14:00"));
            card.execSql();
            if ((e + d.day()) % 2 == 0) {
                spec.params(0).setValue(d);
                spec.params(1).setValue(code);
                spec.params(2).setValue(plannedSlots);
                spec.execSql();
            }
        }
    }
    transaction.commit();
}

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The same reads and writes in plain SQLite: read every pending row, then
// per row read the plan and the rate, write scheSpec and clear the mark.
double plainSqlite(const QString &file, int &rows)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(QFile::encodeName(file).constData(), &db), db);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // Plain SQLite has none of the engine's storage-rule triggers (they call
    // the engine's own functions): drop them from the copy.
    std::vector<std::string> triggers;
    sqlite3_exec(
        db, "SELECT name FROM sqlite_master WHERE type='trigger'",
        [](void *list, int, char **values, char **) {
            static_cast<std::vector<std::string> *>(list)->push_back(values[0]);
            return 0;
        },
        &triggers, nullptr);
    for (const std::string &t : triggers)
        sqlite3_exec(db, ("DROP TRIGGER \"" + t + "\"").c_str(), nullptr, nullptr, nullptr);
    QElapsedTimer timer;
    timer.start();
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *pending, *plan, *pay, *update, *insert, *unmark;
    auto sqlite3_prepare_v2 = [&](sqlite3 *h, const char *sql, int n, sqlite3_stmt **s, const char **tail) {
        check(::sqlite3_prepare_v2(h, sql, n, s, tail), h);
    };
    sqlite3_prepare_v2(db,
        "SELECT A.Date, A.Code, A.KSTime, A.KETime, B.Holiday FROM scheCard A "
        "LEFT JOIN Calendar B ON (A.Date=B.Date) WHERE A.flgSpec=1",
        -1, &pending, nullptr);
    sqlite3_prepare_v2(
        db, "SELECT StartTime, EndTime, worksch FROM scheSpec WHERE Date=?1 AND Code=?2", -1, &plan, nullptr);
    sqlite3_prepare_v2(db,
        "SELECT Hourpay1, ComExp FROM Employee2 WHERE Code=?1 AND Payday IN "
        "(SELECT MAX(Payday) FROM Employee2 WHERE Payday<=?2 AND Code=?1)",
        -1, &pay, nullptr);
    sqlite3_prepare_v2(db,
        "UPDATE scheSpec SET Vacation=0, KStartTime=?3, KEndTime=?4, KTotalTime=?5, KWages=?6, "
        "LastTime=?7 WHERE Date=?1 AND Code=?2",
        -1, &update, nullptr);
    sqlite3_prepare_v2(db,
        "INSERT INTO scheSpec (Date, Code, Vacation, KStartTime, KEndTime, KTotalTime, KWages, "
        "LastTime) VALUES (?1, ?2, 0, ?3, ?4, ?5, ?6, ?7)",
        -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "UPDATE scheCard SET flgSpec=0 WHERE Date=?1 AND Code=?2", -1, &unmark, nullptr);
    struct Row
    {
        std::string date, code;
    };
    std::vector<Row> all;
    while (sqlite3_step(pending) == SQLITE_ROW)
        all.push_back({reinterpret_cast<const char *>(sqlite3_column_text(pending, 0)),
            reinterpret_cast<const char *>(sqlite3_column_text(pending, 1))});
    sqlite3_finalize(pending);
    for (const Row &r : all) {
        auto bindKey = [&](sqlite3_stmt *s) {
            sqlite3_bind_text(s, 1, r.date.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, r.code.c_str(), -1, SQLITE_TRANSIENT);
        };
        bindKey(plan);
        const bool exists = sqlite3_step(plan) == SQLITE_ROW;
        sqlite3_reset(plan);
        bindKey(pay);
        double rate = sqlite3_step(pay) == SQLITE_ROW ? sqlite3_column_double(pay, 0) : 0;
        sqlite3_reset(pay);
        sqlite3_stmt *w = exists ? update : insert;
        bindKey(w);
        sqlite3_bind_double(w, 3, 9);
        sqlite3_bind_double(w, 4, 18);
        sqlite3_bind_double(w, 5, 8);
        sqlite3_bind_double(w, 6, 8 * rate);
        sqlite3_bind_text(w, 7, "2024-06-01 09:00:00.000", -1, SQLITE_STATIC);
        check(sqlite3_step(w), db);
        sqlite3_reset(w);
        bindKey(unmark);
        check(sqlite3_step(unmark), db);
        sqlite3_reset(unmark);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (sqlite3_stmt *s : {plan, pay, update, insert, unmark})
        sqlite3_finalize(s);
    sqlite3_close(db);
    rows = int(all.size());
    return seconds;
}

// Folds values into one 64-bit value.
struct ResultHash
{
    uint64_t value = 0x6A09E667F3BCC908ULL;
    void add(uint64_t bits)
    {
        value ^= bits + 0x9E3779B97F4A7C15ULL + (value << 6) + (value >> 2);
        value *= 0xFF51AFD7ED558CCDULL;
        value ^= value >> 33;
    }
    void add(const void *data, int size)
    {
        add(static_cast<uint64_t>(size));
        const auto *bytes = static_cast<const unsigned char *>(data);
        for (int i = 0; i < size; i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, bytes + i, size_t(std::min(8, size - i)));
            add(word);
        }
    }
};

// Every stored value of the rows the run writes (scheSpec) and marks
// (scheCard), read with plain SQLite: each column's storage class and its
// exact value (the bits of a real, the bytes of a text or blob). The sums of
// the worked hours and the day wages make the checksum a reader can compare
// at a glance.
struct Results
{
    int rows = 0;
    long double checksum = 0;
    uint64_t hash = 0;
};

Results readResults(const QString &file)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    Results results;
    ResultHash hash;
    for (const char *sql :
        {"SELECT * FROM scheSpec ORDER BY Date, Code", "SELECT * FROM scheCard ORDER BY Date, Code"}) {
        sqlite3_stmt *s = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db);
        const int columns = sqlite3_column_count(s);
        int totalColumn = -1, wagesColumn = -1;
        for (int c = 0; c < columns; ++c) {
            if (std::strcmp(sqlite3_column_name(s, c), "KTotalTime") == 0)
                totalColumn = c;
            else if (std::strcmp(sqlite3_column_name(s, c), "KWages") == 0)
                wagesColumn = c;
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++results.rows;
            for (int c = 0; c < columns; ++c) {
                const int type = sqlite3_column_type(s, c);
                hash.add(static_cast<uint64_t>(type));
                if (type == SQLITE_INTEGER) {
                    hash.add(static_cast<uint64_t>(sqlite3_column_int64(s, c)));
                } else if (type == SQLITE_FLOAT) {
                    const double x = sqlite3_column_double(s, c);
                    uint64_t bits = 0;
                    std::memcpy(&bits, &x, sizeof x);
                    hash.add(bits);
                } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
                    const void *data = type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_column_text(s, c))
                                                           : sqlite3_column_blob(s, c);
                    hash.add(data, sqlite3_column_bytes(s, c));
                }
                if (c == totalColumn || c == wagesColumn)
                    results.checksum += sqlite3_column_double(s, c);
            }
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    results.hash = hash.value;
    return results;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    std::unique_ptr<TMemIniFile> ini;
    std::unique_ptr<Tdm1> module;
    if (!openBenchShop(home, ini, module))
        return 1;
    const QString folder = home.filePath(QStringLiteral("shop"));
    // The run stamps its rows with the time: a fixed one keeps the results
    // comparable from run to run.
    Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    fill(*dm1->dbDatabase1);
    TSlotCodes grid;
    grid.fill(1);
    CurrentBasicInf.worksch = slotCodesToSlotList(grid);

    // The baseline works on a copy taken before the run.
    const QString copy = home.filePath(QStringLiteral("plain.db"));
    dm1->dbDatabase1->close();
    QFile::copy(folder + QStringLiteral("/zavurad.db"), copy);
    dm1->dbDatabase1->open();
    for (DbTable *t : {dm1->tbTables, dm1->tbSftSpec, dm1->tbTimeCard})
        t->open();

    DbQuery count(dm1->dbDatabase1);
    count.setSqlText(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE flgSpec=1"));
    count.open();
    const int rows = count.field(0)->asInteger();
    count.close();

    QElapsedTimer timer;
    timer.start();
    const bool ok = ApplyPendingPunches();
    const double seconds = timer.nsecsElapsed() / 1e9;
    count.open();
    const int left = count.field(0)->asInteger();
    count.close();
    if (!ok || left != 0) {
        std::fprintf(stderr, "ApplyPendingPunches failed (%d rows left)\n", left);
        return 1;
    }

    const Results results = readResults(folder + QStringLiteral("/zavurad.db"));

    int plainRows = 0;
    const double plain = plainSqlite(copy, plainRows);
    std::printf("ApplyPendingPunches: %d rows in %.3f s = %.0f rows/s\n", rows, seconds, rows / seconds);
    std::printf("plain SQLite, same reads and writes: %d rows in %.3f s = %.0f rows/s (ratio %.1fx)\n", plainRows,
        plain, plainRows / plain, seconds / plain);
    std::printf("results: %d rows (checksum %.2f, results hash %016llx)\n", results.rows,
        static_cast<double>(results.checksum), static_cast<unsigned long long>(results.hash));
    for (DbTable *t : dm1->sharedTables())
        t->close();
    module.reset();
    dm1 = nullptr;
    IniSettings = nullptr;
    return 0;
}
