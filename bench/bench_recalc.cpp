// The bulk recalculation (RecalculatePeriod) over a month for 300 employees
// (9,300 planned rows, each with punches) in a real database folder, next to
// the time plain SQLite needs for the same day query and the same UPDATE per
// row, one transaction per day, on a copy of the same database taken before
// the run.

#include "BenchShop.h"
#include "attendance/uReCalcSalary.h"
#include "core/DbSchema.h"
#include "core/EditLocks.h"
#include "core/Globals.h"
#include "core/SessionSettings.h"
#include "core/SlotList.h"
#include "core/udm1.h"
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

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both ends of the period are inclusive, so 300 employees times 31 days gives the 9,300 rows that
// main later demands back from the recalculation.
constexpr int Employees = 300;
const QDate First(2024, 5, 1);
const QDate Last(2024, 5, 31);

// Plans the same slot list for each row. fillPunchedStaff drives the loop and hands code and day
// to the callback, which rebinds one INSERT. KTotalTime stays out of that INSERT, and main's row
// count relies on this.
void fill(DbDatabase &db)
{
    DbQuery spec(&db);
    spec.setSqlText(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, worksch) VALUES (?, ?, '早番', ?)"));
    const QByteArray plannedSlots = benchPlannedSlots();
    fillPunchedStaff(db, Employees, First, Last, false, [&](const QString &code, const QDate &d, int) {
        spec.params(0).setValue(d);
        spec.params(1).setValue(code);
        spec.params(2).setValue(plannedSlots);
        spec.execSql();
    });
}

// The order matters: a name's index plus one is its parameter number in the UPDATE. Index 17 is
// Wages, which the binding loop treats apart, so a name inserted before it would send the pay
// amount to another column.
const char *const writtenFields[]
    = {"StartTime", "EndTime", "BreakTime", "TotalTime", "Allo1Time", "Allo2Time", "Allo3Time", "Allo4Time", "StTime1",
        "EdTime1", "StTime2", "EdTime2", "Jikyu", "Nikyu", "Pay", "ComExp", "Adjust", "Wages", "KStartTime", "KEndTime",
        "KBreakTime", "KTotalTime", "KBreak1", "KBreak2", "KBreak3", "G1", "G2", "G3", "G4", "KAllo1Time", "KAllo2Time",
        "KAllo3Time", "KAllo4Time", "KABTime", "KJikyu", "KNikyu", "KPay", "KComExp", "KAdjust", "KWages"};

// The same per day in plain SQLite: the day query (the rates' table rebuilt
// first), every column read, one UPDATE per row, one transaction per day.
double plainSqlite(const QString &file, int &rows)
{
    sqlite3 *db = openPlainCopy(file);

    // The 40 names take parameters 1 to 40, LastTime takes 41, and the WHERE clause takes 42 for
    // Date and 43 for Code.
    std::string sets;
    for (const char *f : writtenFields)
        sets += std::string(f) + "=?, ";
    sets += "LastTime=?";
    const std::string updateSql = "UPDATE scheSpec SET " + sets + " WHERE Date=? AND Code=?";
    const int fieldCount = int(std::size(writtenFields));

    // Opening the copy and building the SQL text stay outside the measured time; preparing the
    // statements counts.
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *drop, *rates, *day, *update;
    auto prepare
        = [&](const char *sql, sqlite3_stmt **s) { checkSqlite(sqlite3_prepare_v2(db, sql, -1, s, nullptr), db); };
    rows = 0;
    for (QDate d = First; d <= Last; d = d.addDays(1)) {
        const std::string date = d.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        // IMMEDIATE takes the write lock at the start of the day instead of at the first UPDATE.
        checkSqlite(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        prepare("DROP TABLE IF EXISTS temp.MPaytemp", &drop);
        checkSqlite(sqlite3_step(drop), db);
        sqlite3_finalize(drop);
        // Keeps for each employee the latest Payday not after the day, which selects the rate in
        // force. With rates from 1 April and 15 May, 10 May joins the April one and 15 May the new
        // one.
        prepare("CREATE TEMP TABLE MPaytemp AS SELECT Code, MAX(Payday) AS Payday FROM Employee2 "
                "WHERE Payday<=?1 GROUP BY Code",
            &rates);
        sqlite3_bind_text(rates, 1, date.c_str(), -1, SQLITE_TRANSIENT);
        checkSqlite(sqlite3_step(rates), db);
        sqlite3_finalize(rates);
        // Prepared on the first day and reused for the whole period, whereas the other statements
        // are prepared and finalized daily.
        if (d == First)
            prepare(updateSql.c_str(), &update);
        // The outer joins keep a planned row that has no card, calendar entry or rate; its missing
        // columns come back as NULL. Counting from 0, Code is column 1 and Hourpay1 column 13, the
        // two that are kept below.
        prepare("SELECT A.Date, A.Code, A.worksch, B.Vacation, B.KSTime, B.KETime, B.KTime0, B.KTime1, B.KTime2, "
                "B.KTime3, B.KTime4, B.KTime5, C.Holiday, E.Hourpay1, E.Hourpay2, E.Hourpay3, E.Hourpay4, "
                "E.Dailywag, E.Adjustme, E.ComExp, E.Hourpay11, E.Hourpay22, E.Hourpay33, E.Hourpay44, "
                "E.Dailywag2, E.Adjustme2 FROM scheSpec A "
                " LEFT OUTER JOIN scheCard B ON (A.Date=B.Date AND A.Code=B.Code) "
                " LEFT OUTER JOIN Calendar C ON (A.Date=C.Date) "
                " LEFT OUTER JOIN temp.MPaytemp D ON (A.Code=D.Code) "
                " LEFT OUTER JOIN Employee2 E ON (A.Code=E.Code AND D.Payday=E.Payday) "
                "WHERE A.Date=?1 ORDER BY A.Code",
            &day);
        sqlite3_bind_text(day, 1, date.c_str(), -1, SQLITE_TRANSIENT);
        struct Row
        {
            std::string code;
            double rate;
        };
        // The day is collected first so that the SELECT is finalized before the UPDATEs change the
        // table it reads, and before the next day's DROP, which SQLite refuses while a statement
        // is still reading.
        std::vector<Row> dayRows;
        while (sqlite3_step(day) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(day); ++c)
                (void)sqlite3_column_value(day, c);
            dayRows.push_back(
                {reinterpret_cast<const char *>(sqlite3_column_text(day, 1)), sqlite3_column_double(day, 13)});
        }
        sqlite3_finalize(day);
        for (const Row &r : dayRows) {
            // Stands in for the pay calculation with constants: each field gets 8, and Wages gets
            // 8 hours times the rate, so 1000 gives 8000. A NULL rate was read as 0 and gives 0.
            for (int i = 0; i < fieldCount; ++i)
                sqlite3_bind_double(update, i + 1, i == 17 ? 8 * r.rate : 8);
            sqlite3_bind_text(update, fieldCount + 1, "2024-06-01 09:00:00.000", -1, SQLITE_STATIC);
            sqlite3_bind_text(update, fieldCount + 2, date.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(update, fieldCount + 3, r.code.c_str(), -1, SQLITE_TRANSIENT);
            checkSqlite(sqlite3_step(update), db);
            // A stepped statement must be reset before it can take new bindings for the next row.
            sqlite3_reset(update);
            ++rows;
        }
        checkSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
    const double seconds = secondsOf(timer);
    sqlite3_finalize(update);
    sqlite3_close(db);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin; with offscreen
    // no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchShop bench;
    if (!bench.open())
        return BenchExit::CannotRun;
    fill(*dm1->dbDatabase1);
    TSlotCodes grid;
    grid.fill(1);
    CurrentBasicInf.worksch = slotCodesToSlotList(grid);
    CurrentBasicInf.Starttime = 8;

    // The baseline works on a copy taken before the runs.
    const QString copy = copyBenchShop(bench.home, dm1->sharedTables());

    // The text is set here, but the query is opened after the run. A positive KTotalTime is taken
    // as the sign that a row was recalculated.
    DbQuery count(dm1->dbDatabase1);
    count.setSqlText(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE KTotalTime>0"));

    if (!LockScheduleTable()) {
        return benchCannotRun("cannot lock the planned shifts");
    }
    QElapsedTimer timer;
    timer.start();
    QDate done;
    bool ok = false;
    // An exception leaves ok false and falls through, so the edit lock is still released before
    // the failure is reported.
    try {
        ok = RecalculatePeriod(*dm1->dbDatabase1, First, Last, nullptr, done);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "RecalculatePeriod: %s\n", e.what());
    }
    const double seconds = secondsOf(timer);
    CancelEditLock();
    count.open();
    const int rows = count.field(0)->asInteger();
    count.close();
    // A partial run must not yield a speed: done has to reach the last day, and the rows have to
    // match 300 * (30 + 1), since daysTo leaves out the first day.
    if (!ok || done != Last || rows != Employees * int(First.daysTo(Last) + 1)) {
        return benchCannotRun("RecalculatePeriod failed (%d rows recalculated)", rows);
    }

    int plainRows = 0;
    const double plain = plainSqlite(copy, plainRows);
    std::printf("RecalculatePeriod: %d rows in %.3f s = %.0f rows/s\n", rows, seconds, rows / seconds);
    std::printf("plain SQLite, same day query and UPDATE per row: %d rows in %.3f s = %.0f rows/s (ratio %.1fx)\n",
        plainRows, plain, plainRows / plain, benchRatio(seconds, plain, "the recalculation"));
    return 0;
}
