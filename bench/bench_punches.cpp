// ApplyPendingPunches over a month of punches for 300 employees (9,300
// pending time-card rows, half of them on planned days) in a real database
// folder, next to the time plain SQLite needs to read and write the same
// rows (the same reads, the same UPDATE/INSERT per row, one transaction) on
// a copy of the same database taken before the run. Prints a checksum and a
// hash of every value of the time-card and planned-shift tables as the run
// left them, read back from the database, so a faster build can be shown to
// write exactly what the slower one did.

#include "BenchShop.h"
#include "ResultHash.h"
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
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Employees = 300;
const QDate First(2024, 5, 1);
const QDate Last(2024, 5, 31);

void fill(DbDatabase &db)
{
    DbQuery spec(&db);
    spec.setSqlText(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, worksch) "
                                   "VALUES (?, ?, '早番', 9, 18, 8, ?)"));
    const QByteArray plannedSlots = benchPlannedSlots();
    // Every other day of each employee is planned.
    fillPunchedStaff(db, Employees, First, Last, true, [&](const QString &code, const QDate &d, int e) {
        if ((e + d.day()) % 2 != 0)
            return;
        spec.params(0).setValue(d);
        spec.params(1).setValue(code);
        spec.params(2).setValue(plannedSlots);
        spec.execSql();
    });
}

// The columns the run writes, in the order bound below (Date and Code first).
const char *const writtenColumns = "Vacation, KStartTime, KEndTime, KBreakTime, KTotalTime, KBreak1, KBreak2, "
                                   "KBreak3, G1, G2, G3, G4, KAllo1Time, KAllo2Time, KAllo3Time, KAllo4Time, "
                                   "KJikyu, KNikyu, KPay, KComExp, KAdjust, KWages, LastTime";
constexpr int writtenCount = 23;

// What the run wrote into each row, in the order in which `pendingSql` lists
// the rows of the copy: the values plain SQLite writes, so that both end with
// the same tables.
std::vector<std::vector<sqlite3_value *>> writtenValues(const QString &runFile, sqlite3 *copy, const char *pendingSql)
{
    std::map<std::pair<std::string, std::string>, std::vector<sqlite3_value *>> byKey;
    sqlite3 *db = openPlain(runFile, true);
    sqlite3_stmt *s = nullptr;
    checkSqlite(sqlite3_prepare_v2(db, ("SELECT Date, Code, " + std::string(writtenColumns) + " FROM scheSpec").c_str(),
                    -1, &s, nullptr),
        db);
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::vector<sqlite3_value *> &row = byKey[{reinterpret_cast<const char *>(sqlite3_column_text(s, 0)),
            reinterpret_cast<const char *>(sqlite3_column_text(s, 1))}];
        for (int c = 0; c < writtenCount; ++c)
            row.push_back(sqlite3_value_dup(sqlite3_column_value(s, 2 + c)));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);

    std::vector<std::vector<sqlite3_value *>> ordered;
    checkSqlite(sqlite3_prepare_v2(copy, pendingSql, -1, &s, nullptr), copy);
    while (sqlite3_step(s) == SQLITE_ROW) {
        auto row = byKey.find({reinterpret_cast<const char *>(sqlite3_column_text(s, 0)),
            reinterpret_cast<const char *>(sqlite3_column_text(s, 1))});
        if (row == byKey.end()) {
            benchEndCannotRun("the run wrote no row for %s %s", sqlite3_column_text(s, 0), sqlite3_column_text(s, 1));
        }
        ordered.push_back(std::move(row->second));
        byKey.erase(row);
    }
    sqlite3_finalize(s);
    for (const auto &[key, row] : byKey)
        for (sqlite3_value *v : row)
            sqlite3_value_free(v);
    return ordered;
}

// The same reads and writes in plain SQLite: read every pending row with the
// same columns, its day's plan and the pay rates valid on its day, then per
// row write the same columns of scheSpec with the values the run wrote, and
// clear the marks with one statement. With perRowReads, the plan and the pay
// rates are read by a query each per row and each mark is cleared on its
// own, as the run used to do it (the baseline of earlier figures).
double plainSqlite(const QString &file, const QString &runFile, int &rows, bool perRowReads)
{
    sqlite3 *db = openPlainCopy(file);
    auto prepare = [&](const std::string &sql) {
        sqlite3_stmt *s = nullptr;
        checkSqlite(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), db);
        return s;
    };
    std::string sets, params;
    for (int c = 0; c < writtenCount; ++c) {
        params += ", ?" + std::to_string(c + 3);
    }
    {
        std::string columns = writtenColumns;
        int c = 0;
        for (size_t from = 0; from <= columns.size(); ++c) {
            size_t to = columns.find(", ", from);
            if (to == std::string::npos)
                to = columns.size();
            sets += (c ? ", " : "") + columns.substr(from, to - from) + "=?" + std::to_string(c + 3);
            from = to + 2;
        }
    }
    const char *const pendingSql = perRowReads
        ? "SELECT A.*, B.Holiday FROM scheCard A LEFT JOIN Calendar B ON(A.Date=B.Date) WHERE flgSpec=true"
        : "SELECT A.Date, A.Code, A.Vacation, A.KSTime, A.KETime, A.KTime0, A.KTime1, A.KTime2, A.KTime3, A.KTime4, "
          "A.KTime5, A.Reason, B.Holiday, S.Code AS PlanCode, S.StartTime AS PlanStart, S.EndTime AS PlanEnd, "
          "S.worksch AS PlanSlots, S.Shift AS PlanShift, S.TotalTime AS PlanTotal, S.Note AS PlanNote, "
          "E.Code AS PayCode, E.Adjustme, E.ComExp, E.Adjustme2, E.Hourpay1, E.Hourpay2, E.Hourpay3, E.Hourpay4, "
          "E.Dailywag, E.Hourpay11, E.Hourpay22, E.Hourpay33, E.Hourpay44, E.Dailywag2 "
          "FROM scheCard A LEFT JOIN Calendar B ON(A.Date=B.Date) "
          "LEFT JOIN scheSpec S ON(S.Date=A.Date AND S.Code=A.Code) "
          "LEFT JOIN Employee2 E ON(E.Code=A.Code AND E.Payday IN ("
          "SELECT MAX(F.Payday) FROM Employee2 F WHERE F.Payday<=A.Date AND F.Code=A.Code)) "
          "WHERE A.flgSpec=true";
    // The columns of the joined form after the time-card row and the holiday.
    constexpr int planColumns = 7, payColumns = 14;
    const auto written = writtenValues(runFile, db, pendingSql);
    QElapsedTimer timer;
    timer.start();
    checkSqlite(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *pending = prepare(pendingSql);
    sqlite3_stmt *plan = !perRowReads
        ? nullptr
        : prepare("SELECT StartTime, EndTime, worksch, Shift, TotalTime, Note FROM scheSpec WHERE Date=?1 AND Code=?2");
    sqlite3_stmt *pay = !perRowReads
        ? nullptr
        : prepare("SELECT Adjustme, ComExp, Adjustme2, Hourpay1, Hourpay2, Hourpay3, Hourpay4, Dailywag, "
                  "Hourpay11, Hourpay22, Hourpay33, Hourpay44, Dailywag2 FROM Employee2 WHERE Code=?1 "
                  "AND Payday IN (SELECT MAX(Payday) FROM Employee2 WHERE Payday<=?2 AND Code=?1)");
    sqlite3_stmt *update = prepare("UPDATE scheSpec SET " + sets + " WHERE Date=?1 AND Code=?2");
    sqlite3_stmt *insert = prepare(
        "INSERT INTO scheSpec (Date, Code, " + std::string(writtenColumns) + ") VALUES (?1, ?2" + params + ")");
    sqlite3_stmt *unmark = prepare(perRowReads ? "UPDATE scheCard SET flgSpec=0 WHERE Date=?1 AND Code=?2"
                                               : "UPDATE scheCard SET flgSpec=0 WHERE flgSpec=1");
    // The columns the run reads of each pending row.
    struct Row
    {
        std::string date, code, vacation, punches[8];
        bool holiday;
        bool planned = false;
    };
    std::vector<Row> all;
    const int columns = sqlite3_column_count(pending);
    const int holidayColumn = perRowReads ? columns - 1 : columns - 1 - planColumns - payColumns;
    std::vector<int> punchColumns;
    int vacationColumn = -1;
    for (int c = 0; c < holidayColumn; ++c) {
        const std::string name = sqlite3_column_name(pending, c);
        if (name == "Vacation")
            vacationColumn = c;
        else if (name == "KSTime" || name == "KETime" || name.rfind("KTime", 0) == 0)
            punchColumns.push_back(c);
    }
    auto text = [](sqlite3_stmt *s, int c) {
        const unsigned char *t = sqlite3_column_text(s, c);
        return t ? std::string(reinterpret_cast<const char *>(t)) : std::string();
    };
    while (sqlite3_step(pending) == SQLITE_ROW) {
        Row r {text(pending, 0), text(pending, 1), text(pending, vacationColumn), {},
            sqlite3_column_int(pending, holidayColumn) != 0};
        for (size_t i = 0; i < punchColumns.size() && i < 8; ++i)
            r.punches[i] = text(pending, punchColumns[i]);
        if (!perRowReads) {
            const int plan = holidayColumn + 1, pay = plan + planColumns;
            r.planned = sqlite3_column_type(pending, plan) != SQLITE_NULL;
            static_cast<void>(sqlite3_column_double(pending, plan + 1));
            static_cast<void>(sqlite3_column_double(pending, plan + 2));
            static_cast<void>(sqlite3_column_blob(pending, plan + 3));
            static_cast<void>(sqlite3_column_text(pending, plan + 4));
            static_cast<void>(sqlite3_column_double(pending, plan + 5));
            static_cast<void>(sqlite3_column_text(pending, plan + 6));
            if (sqlite3_column_type(pending, pay) != SQLITE_NULL)
                for (int c = 1; c < payColumns; ++c)
                    static_cast<void>(sqlite3_column_double(pending, pay + c));
        }
        all.push_back(std::move(r));
    }
    sqlite3_finalize(pending);
    if (all.size() != written.size()) {
        benchEndCannotRun("the run wrote %zu rows, plain SQLite has %zu", written.size(), all.size());
    }
    for (size_t i = 0; i < all.size(); ++i) {
        const Row &r = all[i];
        auto bindKey = [&](sqlite3_stmt *s) {
            sqlite3_bind_text(s, 1, r.date.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, r.code.c_str(), -1, SQLITE_TRANSIENT);
        };
        bool exists = r.planned;
        if (perRowReads) {
            bindKey(plan);
            exists = sqlite3_step(plan) == SQLITE_ROW;
            if (exists) {
                static_cast<void>(sqlite3_column_double(plan, 0));
                static_cast<void>(sqlite3_column_double(plan, 1));
                static_cast<void>(sqlite3_column_blob(plan, 2));
                static_cast<void>(sqlite3_column_text(plan, 3));
                static_cast<void>(sqlite3_column_double(plan, 4));
                static_cast<void>(sqlite3_column_text(plan, 5));
            }
            sqlite3_reset(plan);
            bindKey(pay);
            if (sqlite3_step(pay) == SQLITE_ROW)
                for (int c = 0; c < 13; ++c)
                    static_cast<void>(sqlite3_column_double(pay, c));
            sqlite3_reset(pay);
        }
        sqlite3_stmt *w = exists ? update : insert;
        bindKey(w);
        for (int c = 0; c < writtenCount; ++c)
            sqlite3_bind_value(w, 3 + c, written[i][size_t(c)]);
        checkSqlite(sqlite3_step(w), db);
        sqlite3_reset(w);
        if (perRowReads) {
            bindKey(unmark);
            checkSqlite(sqlite3_step(unmark), db);
            sqlite3_reset(unmark);
        }
    }
    if (!perRowReads)
        checkSqlite(sqlite3_step(unmark), db);
    checkSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const double seconds = secondsOf(timer);
    for (sqlite3_stmt *s : {plan, pay, update, insert, unmark})
        sqlite3_finalize(s);
    sqlite3_close(db);
    for (const auto &row : written)
        for (sqlite3_value *v : row)
            sqlite3_value_free(v);
    rows = int(all.size());
    return seconds;
}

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
    sqlite3 *db = openPlain(file, true);
    Results results;
    ResultHash hash;
    for (const char *sql :
        {"SELECT * FROM scheSpec ORDER BY Date, Code", "SELECT * FROM scheCard ORDER BY Date, Code"}) {
        sqlite3_stmt *s = nullptr;
        checkSqlite(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db);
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
                    hash.add(sqlite3_column_double(s, c));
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
    BenchShop bench;
    if (!bench.open())
        return BenchExit::CannotRun;
    const QString folder = bench.home.filePath(QStringLiteral("shop"));
    // The run stamps its rows with the time: a fixed one keeps the results
    // comparable from run to run.
    Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    fill(*dm1->dbDatabase1);
    TSlotCodes grid;
    grid.fill(1);
    CurrentBasicInf.worksch = slotCodesToSlotList(grid);

    // The baseline works on a copy taken before the runs.
    const QString copy = copyBenchShop(bench.home, {dm1->tbTables, dm1->tbSftSpec, dm1->tbTimeCard});
    const QString earlierCopy = bench.home.filePath(QStringLiteral("plain-per-row.db"));
    QFile::copy(copy, earlierCopy);

    DbQuery count(dm1->dbDatabase1);
    count.setSqlText(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE flgSpec=1"));
    count.open();
    const int rows = count.field(0)->asInteger();
    count.close();

    QElapsedTimer timer;
    timer.start();
    const bool ok = ApplyPendingPunches();
    const double seconds = secondsOf(timer);
    count.open();
    const int left = count.field(0)->asInteger();
    count.close();
    if (!ok || left != 0) {
        return benchCannotRun("ApplyPendingPunches failed (%d rows left)", left);
    }

    const Results results = readResults(folder + QStringLiteral("/zavurad.db"));

    int plainRows = 0;
    const double plain = plainSqlite(copy, folder + QStringLiteral("/zavurad.db"), plainRows, false);
    const Results plainResults = readResults(copy);
    int earlierRows = 0;
    const double earlier = plainSqlite(earlierCopy, folder + QStringLiteral("/zavurad.db"), earlierRows, true);
    const Results earlierResults = readResults(earlierCopy);
    std::printf("ApplyPendingPunches: %d rows in %.3f s = %.0f rows/s\n", rows, seconds, rows / seconds);
    std::printf("plain SQLite, same reads and writes: %d rows in %.3f s = %.0f rows/s (ratio %.1fx)\n", plainRows,
        plain, plainRows / plain, benchRatio(seconds, plain, "the punches"));
    std::printf("plain SQLite with a plan and a pay query per row, as the run read them before: %d rows in %.3f s "
                "(ratio %.1fx)\n",
        earlierRows, earlier, benchRatio(seconds, earlier, "the punches as read before"));
    std::printf("results: %d rows (checksum %.2f, results hash %016llx)\n", results.rows,
        static_cast<double>(results.checksum), static_cast<unsigned long long>(results.hash));
    if (plainResults.hash != results.hash || earlierResults.hash != results.hash) {
        return benchCannotRun("plain SQLite left other tables (results hash %016llx)",
            static_cast<unsigned long long>(plainResults.hash));
    }
    return 0;
}
