// The monthly view of the planned shifts for 300 employees over a month with
// patterns and punches (9,300 planned rows and as many time cards): the
// screen's LoadMonthGrid and CalcMonthWorkTotals, next to plain SQLite
// reading the same rows (the active employees, the period's planned rows with
// their pattern colours and the period's time cards, every column read) and
// filling the same memory table of the month's counts.

#include "BenchServerShop.h"
#include "BenchShop.h"
#include "BenchTarget.h"
#include "GridHash.h"
#include "controls/StrGridEx.h"

#include "core/DbSchema.h"
#include "core/Globals.h"
#include "core/SessionSettings.h"
#include "core/SlotList.h"
#include "core/udm1.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "shiftplan/StSpecDaysPicker.h"
#include "shiftplan/uStSpec.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// With the 31 days below this gives the 9,300 stored cells that main insists on before it reports
// a time.
constexpr int Employees = 300;
// The range includes both ends. The same two dates stand as text in readAll and in
// plainSqliteWithCounts, and all of them have to change together.
const QDate First(2024, 5, 1);
const QDate Last(2024, 5, 31);

// Fills four tables in one transaction: the patterns first, then for each employee one row in
// Employee1 and, for each day, one time card and one planned row. Each query keeps its SQL text
// and only its parameters change from row to row.
void fill(DbDatabase &db)
{
    DbTransaction transaction(db);
    DbQuery emp(&db), card(&db), spec(&db), pattern(&db);
    pattern.setSqlText(
        QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2, worksch) VALUES (?, ?, ?, ?, ?)"));
    // All 120 bytes start at zero and the loop sets indexes 4 to 39: 20 to 23 get 80 and the other
    // 32 get 1. The same array goes into every pattern and every planned row.
    QByteArray slots120(120, '\0');
    for (int i = 4; i < 40; ++i)
        slots120[i] = i >= 20 && i < 24 ? 80 : 1;
    const QString names[]
        = {QStringLiteral("早番"), QStringLiteral("遅番"), QStringLiteral("中番"), QStringLiteral("休み")};
    // The names stored here are the ones the planned rows carry in Shift, which is what the join
    // on S.Shift=P.Name needs to find the colours. Color1 runs 0, 100, 200, 300 and Color2 goes
    // down from 16777215 in steps of 1000, so each pattern has its own pair and a mixed-up colour
    // changes the screen's hash.
    for (int p = 0; p < 4; ++p) {
        pattern.params(0).setValue(p + 1);
        pattern.params(1).setValue(names[p]);
        pattern.params(2).setValue(p * 100);
        pattern.params(3).setValue(16777215 - p * 1000);
        pattern.params(4).setValue(slots120);
        pattern.execSql();
    }
    // '在職' is the value the plain employee read filters on. Employ is the class that ends up in
    // each row of the counts table.
    emp.setSqlText(
        QStringLiteral("INSERT INTO Employee1 (Code, Name, Employ, RetiCls) VALUES (?, ?, 'パート', '在職')"));
    card.setSqlText(
        QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime, flgSpec) VALUES (?, ?, ?, ?, FALSE)"));
    // The hours are constants in the statement, 8 and 7.5, so only date, code, pattern and slots
    // are bound, as parameters 0 to 3.
    spec.setSqlText(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime, KTotalTime, worksch) "
                                   "VALUES (?, ?, ?, 8, 7.5, ?)"));
    for (int e = 0; e < Employees; ++e) {
        const QString code = QStringLiteral("E%1").arg(e, 4, 10, QLatin1Char('0'));
        emp.params(0).setValue(code);
        emp.params(1).setValue(QStringLiteral("社員%1").arg(e));
        emp.execSql();
        for (QDate d = First; d <= Last; d = d.addDays(1)) {
            card.params(0).setValue(d);
            card.params(1).setValue(code);
            card.params(2).setValue(QStringLiteral("8:55"));
            card.params(3).setValue(QStringLiteral("18:00"));
            card.execSql();
            spec.params(0).setValue(d);
            spec.params(1).setValue(code);
            // Employee 1 on 2 May gets (1 + 2) % 4 = 3, which is 休み. Unlike the times of a real
            // day off, the hours and slots are the same for this pattern as for the others.
            spec.params(2).setValue(names[(e + d.day()) % 4]);
            spec.params(3).setValue(slots120);
            spec.execSql();
        }
    }
    // The baseline's tables are taken after fill returns, so the rows have to be committed by
    // then.
    transaction.commit();
}

int readAll(sqlite3 *db, const char *sql)
{
    // The dates are text in the form the Date column is compared with. A query passed here has to
    // use both ?1 and ?2, which is why the employee query tests them for null although it has no
    // period.
    return readAllRows(db, sql, "2024-05-01", "2024-05-31");
}

// Every text the load left on the month grid and its summary grids (the
// month grid's employee columns lie beyond its shown columns), and every
// cell object's pattern, colours, slots and values.
uint64_t screenHash(const TfmStSpec &screen)
{
    ResultHash hash;
    for (const TStrGridEx *g : {screen.MonthGrid, screen.StrGridEx2, screen.StrGridEx3, screen.StrGridEx4,
             screen.StrGridEx5, screen.StrGridEx6}) {
        // The size goes in before the texts, so the same texts laid out in a grid of another shape
        // give another hash.
        hash.add(uint64_t(g->RowCount()));
        hash.add(uint64_t(g->ColCount()));
        // At least 60 columns are read from every grid, whatever its ColCount, to reach the texts
        // kept past the shown columns. A text stored at column 60 or later of a narrower grid
        // would not be hashed.
        for (int r = 0; r < g->RowCount(); ++r)
            for (int c = 0; c < std::max(g->ColCount(), 60); ++c)
                addText(hash, g->Cells(c, r));
    }
    // Starts at row 1, while main counts stored cells from row 2, so cell objects in row 1 are
    // hashed but not counted. The 32 columns are column 0 and up to 31 days.
    for (int r = 1; r < screen.MonthGrid->RowCount(); ++r)
        for (int c = 0; c < 32; ++c) {
            const TObjSpecMonth *cell = screen.monthCell(c, r);
            if (!cell) {
                // A position without a cell object still adds a value, so a cell that moves to a
                // neighbouring position changes the hash.
                hash.add(uint64_t(0));
                continue;
            }
            addText(hash, cell->Abbrev);
            addText(hash, cell->PatternName);
            hash.add(uint64_t(cell->Color1));
            hash.add(uint64_t(cell->Color2));
            hash.add(cell->worksch.data(), int(cell->worksch.size()));
            for (const QString &v : cell->Values)
                addText(hash, v);
            // The three flags share one number, a bit each: Stored is 1, Changed 2 and LockChanged
            // 4, so a cell that is stored and lock-changed adds 5.
            hash.add(uint64_t(cell->Stored) | uint64_t(cell->Changed) << 1 | uint64_t(cell->LockChanged) << 2);
        }
    return hash.value;
}

double plainSqlite(const QString &file, int &rows)
{
    // Opening and closing stay outside the timing; preparing the three statements falls inside it,
    // because readAll is handed SQL text.
    sqlite3 *db = openPlain(file);
    QElapsedTimer timer;
    timer.start();
    // Assigned here and added to below, so a repeated call does not pile up: 300 employees + 9,300
    // planned rows + 9,300 cards = 18,900.
    rows = readAll(db,
        "SELECT Code, Name, Employ, AffName, SecName, WorkName, Sex FROM Employee1 "
        "WHERE RetiCls='在職' AND ?1 IS NOT NULL AND ?2 IS NOT NULL ORDER BY Code");
    // The outer join keeps a planned row whose Shift matches no pattern, with null colours. S.*
    // also brings in the slot bytes, so they are part of what is read.
    rows += readAll(db,
        "SELECT S.*, P.Color1, P.Color2 FROM scheSpec S LEFT OUTER JOIN clsPattern P "
        "ON (S.Shift=P.Name) WHERE S.Date BETWEEN ?1 AND ?2");
    rows += readAll(db, "SELECT * FROM scheCard WHERE Date BETWEEN ?1 AND ?2");
    const double seconds = secondsOf(timer);
    sqlite3_close(db);
    return seconds;
}

// The same reads, and the writes the screen makes on every load: its month
// counts are kept in a memory table with a row per stored cell (date, code,
// pattern, the employee's class and planned hours), emptied and filled again
// by the load. Plain SQLite fills the same table on its own memory database
// with a prepared statement in one transaction while it reads the planned
// rows.
double plainSqliteWithCounts(const QString &file, int &rows)
{
    // Two separate connections: the shop's copy is only read, and the counts go into an in-memory
    // database that vanishes when its connection closes. The table, the five prepared statements
    // and the bound dates are all ready before the timer starts.
    sqlite3 *db = openPlain(file);
    sqlite3 *memory = openPlain(QStringLiteral(":memory:"));
    // The primary key allows one row per date and employee, so a second planned row for the same
    // day and code would fail at the insert.
    checkSqlite(sqlite3_exec(memory,
                    "CREATE TABLE mCachedCalc (Date DATE, Code VARCHAR(12), Shift VARCHAR(6), Employ VARCHAR(20), "
                    "Totime FLOAT, PRIMARY KEY (Date, Code))",
                    nullptr, nullptr, nullptr),
        memory);
    sqlite3_stmt *employees = nullptr, *planned = nullptr, *cards = nullptr, *insert = nullptr, *empty = nullptr;
    checkSqlite(sqlite3_prepare_v2(db,
                    "SELECT Code, Name, Employ, AffName, SecName, WorkName, Sex FROM Employee1 "
                    "WHERE RetiCls='在職' AND ?1 IS NOT NULL AND ?2 IS NOT NULL ORDER BY Code",
                    -1, &employees, nullptr),
        db);
    checkSqlite(sqlite3_prepare_v2(db,
                    "SELECT S.*, P.Color1, P.Color2 FROM scheSpec S LEFT OUTER JOIN clsPattern P "
                    "ON (S.Shift=P.Name) WHERE S.Date BETWEEN ?1 AND ?2",
                    -1, &planned, nullptr),
        db);
    checkSqlite(
        sqlite3_prepare_v2(db, "SELECT * FROM scheCard WHERE Date BETWEEN ?1 AND ?2", -1, &cards, nullptr), db);
    checkSqlite(sqlite3_prepare_v2(memory,
                    "INSERT INTO mCachedCalc (Date, Code, Shift, Employ, Totime) VALUES (?1, ?2, ?3, ?4, ?5)", -1,
                    &insert, nullptr),
        memory);
    checkSqlite(sqlite3_prepare_v2(memory, "DELETE FROM mCachedCalc", -1, &empty, nullptr), memory);
    // SQLITE_STATIC tells SQLite not to copy the text, which suits literals because they outlive
    // the statements.
    for (sqlite3_stmt *stmt : {employees, planned, cards}) {
        sqlite3_bind_text(stmt, 1, "2024-05-01", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, "2024-05-31", -1, SQLITE_STATIC);
    }
    // S.* returns the columns in the table's own order, so the four that are needed are found by
    // name. The match is exact, including case. The joined pattern adds only Color1 and Color2, so
    // none of these names can occur twice through the join.
    int date = -1, code = -1, shift = -1, hours = -1;
    for (int c = 0; c < sqlite3_column_count(planned); ++c) {
        const std::string name = sqlite3_column_name(planned, c);
        date = name == "Date" ? c : date;
        code = name == "Code" ? c : code;
        shift = name == "Shift" ? c : shift;
        hours = name == "TotalTime" ? c : hours;
    }
    QElapsedTimer timer;
    timer.start();
    // The employees, every column read, each one's class kept by code.
    std::unordered_map<std::string, std::string> classOf;
    // Collects something from each value read and is tested after the timing, so the reads have a
    // result that is used.
    double sink = 0;
    int rc;
    rows = 0;
    while ((rc = sqlite3_step(employees)) == SQLITE_ROW) {
        // sqlite3_column_text returns a null pointer for a NULL column, which is skipped. The byte
        // count is asked for after the text, so it is the length of the UTF-8 form.
        for (int c = 0; c < sqlite3_column_count(employees); ++c)
            if (const unsigned char *text = sqlite3_column_text(employees, c))
                sink += text[0] + sqlite3_column_bytes(employees, c);
        // A NULL class is kept as an empty string, and the insert below turns an empty class back
        // into NULL. The code in column 0 gets no such check, so it must not be NULL; fill gives
        // every employee one.
        const char *employ = reinterpret_cast<const char *>(sqlite3_column_text(employees, 2));
        classOf[reinterpret_cast<const char *>(sqlite3_column_text(employees, 0))] = employ ? employ : "";
        ++rows;
    }
    // The loop stops on anything but a row, the end of the data and an error alike, so the last
    // result is checked to tell them apart.
    checkSqlite(rc, db);
    // One transaction spans the delete and all the inserts; without it each of the 9,300 inserts
    // would be a transaction of its own.
    checkSqlite(sqlite3_exec(memory, "BEGIN", nullptr, nullptr, nullptr), memory);
    checkSqlite(sqlite3_step(empty), memory);
    sqlite3_reset(empty);
    // The planned rows, every column read; each one's row of the counts.
    const int columns = sqlite3_column_count(planned);
    while ((rc = sqlite3_step(planned)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // The type is asked before the value is fetched, because SQLite leaves it undefined
            // after a conversion. Each value is then read in its stored type, so slot bytes are
            // not converted to text. An empty text is still readable at [0], where its terminator
            // stands, and a NULL adds nothing.
            switch (sqlite3_column_type(planned, c)) {
            case SQLITE_INTEGER:
                sink += double(sqlite3_column_int64(planned, c));
                break;
            case SQLITE_FLOAT:
                sink += sqlite3_column_double(planned, c);
                break;
            case SQLITE_TEXT:
                sink += sqlite3_column_text(planned, c)[0] + sqlite3_column_bytes(planned, c);
                break;
            case SQLITE_BLOB:
                sink += (sqlite3_column_blob(planned, c) != nullptr) + sqlite3_column_bytes(planned, c);
                break;
            default:
                break;
            }
        }
        // The pointer belongs to the current row of planned and holds until the next sqlite3_step
        // on it, long enough for the insert and the class look-up below.
        const auto *codeText = reinterpret_cast<const char *>(sqlite3_column_text(planned, code));
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the bound text does not depend on
        // the buffers of the statement being read.
        sqlite3_bind_text(insert, 1, reinterpret_cast<const char *>(sqlite3_column_text(planned, date)), -1,
            SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, codeText, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, reinterpret_cast<const char *>(sqlite3_column_text(planned, shift)), -1,
            SQLITE_TRANSIENT);
        // The class comes from the employees read above, so that loop has to finish first. A code
        // not found there, or one with an empty class, stores NULL. The class text is bound
        // without a copy: it lives in classOf, which does not change during this loop.
        const auto found = classOf.find(codeText);
        if (found == classOf.end() || found->second.empty())
            sqlite3_bind_null(insert, 4);
        else
            sqlite3_bind_text(insert, 4, found->second.c_str(), -1, SQLITE_STATIC);
        // SQLite gives 0.0 for a NULL here, so a planned row without hours would count as zero
        // hours.
        sqlite3_bind_double(insert, 5, sqlite3_column_double(planned, hours));
        checkSqlite(sqlite3_step(insert), memory);
        // A statement that has been stepped must be reset before it can be bound again. Reset
        // keeps the old bindings, which does no harm because all five are set for every row.
        sqlite3_reset(insert);
        ++rows;
    }
    checkSqlite(rc, db);
    checkSqlite(sqlite3_exec(memory, "COMMIT", nullptr, nullptr, nullptr), memory);
    // The cards are read last and feed nothing into the counts; they only bring the row total to
    // the same 18,900 as the reads alone.
    rows += stepAllRows(db, cards);
    const double seconds = secondsOf(timer);
    // The values fill stores add up to a positive sum, so rows keeps its sign; the test is there
    // to use sink.
    if (sink < 0)
        rows = -rows;
    // Every statement is finalized before its connection closes, since sqlite3_close refuses a
    // connection that still has statements.
    for (sqlite3_stmt *stmt : {employees, planned, cards})
        sqlite3_finalize(stmt);
    sqlite3_finalize(insert);
    sqlite3_finalize(empty);
    sqlite3_close(memory);
    sqlite3_close(db);
    return seconds;
}

// On a server the screen keeps its month counts in the same memory table
// on this PC: plain SQLite fills it as above, with the rows libpq read (the
// planned rows with their pattern colours, each with the class the
// employees' read gave its employee).
class PlainCountsOnServer : public BenchServer::PlainMemory
{
public:
    // The base class creates the table first, because the insert and the delete can only be
    // prepared once it exists. The work is then handed over as three callbacks: start opens the
    // transaction, rows receives results, finish commits. They capture this, so the object has to
    // stay in place for as long as its work is in use.
    PlainCountsOnServer()
        : PlainMemory("CREATE TABLE mCachedCalc (Date DATE, Code VARCHAR(12), Shift VARCHAR(6), Employ VARCHAR(20), "
                      "Totime FLOAT, PRIMARY KEY (Date, Code))")
    {
        sqlite3_stmt *insert
            = prepare("INSERT INTO mCachedCalc (Date, Code, Shift, Employ, Totime) VALUES (?1, ?2, ?3, ?4, ?5)");
        sqlite3_stmt *empty = prepare("DELETE FROM mCachedCalc");
        // Clears what a previous pass left. Without the delete, a second pass would insert the
        // same dates and codes again and break the primary key.
        work.start = [this, empty] {
            m_classOf.clear();
            exec("BEGIN");
            step(empty);
        };
        work.rows = [this, insert](const QByteArray &query, const PGresult *res) {
            // PQfnumber returns -1 for a column the result does not have, and the test below
            // relies on that. An unquoted name is matched in lower case.
            const int code = PQfnumber(res, "code"), employ = PQfnumber(res, "employ");
            // A result with a code and a class but no date is taken for the employees' read. It
            // has to arrive before the planned rows, otherwise their classes are not found and are
            // stored as NULL. PQgetvalue returns an empty string for a NULL, so a missing class is
            // kept as empty.
            if (code >= 0 && employ >= 0 && PQfnumber(res, "date") < 0) {
                for (int r = 0; r < PQntuples(res); ++r)
                    m_classOf[PQgetvalue(res, r, code)] = PQgetvalue(res, r, employ);
                return;
            }
            // The planned rows are recognised by the text vColor1 in their query; any other
            // result, such as the time cards, adds nothing to the table. If the screen's query
            // stops using that name, the counts stay empty and the comparison leaves out their
            // cost.
            if (!query.contains("vColor1"))
                return;
            const int date = PQfnumber(res, "date"), shift = PQfnumber(res, "shift"),
                      hours = PQfnumber(res, "totaltime");
            for (int r = 0; r < PQntuples(res); ++r) {
                const char *codeText = PQgetvalue(res, r, code);
                // Bound without a copy: the text belongs to the result, which stays alive during
                // this call, and the insert runs before the next row is bound.
                sqlite3_bind_text(insert, 1, PQgetvalue(res, r, date), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 2, codeText, -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 3, PQgetvalue(res, r, shift), -1, SQLITE_STATIC);
                const auto found = m_classOf.find(codeText);
                if (found == m_classOf.end() || found->second.empty())
                    sqlite3_bind_null(insert, 4);
                else
                    sqlite3_bind_text(insert, 4, found->second.c_str(), -1, SQLITE_STATIC);
                // libpq hands over the hours as text here, so they are parsed. A NULL arrives as
                // an empty string and becomes 0.
                sqlite3_bind_double(insert, 5, std::strtod(PQgetvalue(res, r, hours), nullptr));
                step(insert);
            }
        };
        work.finish = [this] { exec("COMMIT"); };
    }

private:
    // Class by employee code, filled from the employees' result and emptied at the start of a
    // pass. The insert binds these strings without copying, so an entry must not change between
    // binding and stepping.
    std::unordered_map<std::string, std::string> m_classOf;
};

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which is when Qt chooses its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // With "--server" the shop is a database on a server of its own, and
    // the load is compared with the same reads through plain libpq.
    const bool onServer = BenchServer::serverWanted(argc, argv);
    // Declared before bench, so it is destroyed after it: the shop goes first while the server
    // object still exists.
    BenchServer::ServerShop server("bench_monthload");
    BenchShop bench;
    // The shop is pointed at the server before it is opened; after bench.open the choice would
    // come too late.
    if (onServer && !server.prepare(bench, QStringLiteral("monthload")))
        return BenchExit::CannotRun;
    // The setting is written through the function given to open, so it is in place before the
    // screen is created.
    if (!bench.open([](TMemIniFile &settings) {
            settings.writeBool(QStringLiteral("Display"), QStringLiteral("Spec Worktotal"), true);
        }))
        return BenchExit::CannotRun;
    fill(*dm1->dbDatabase1);
    // The baseline works on a copy taken before the runs.
    const QString copy
        = onServer ? server.openTables(dm1->sharedTables()) : copyBenchShop(bench.home, dm1->sharedTables());
    // Stays false unless the comparison on the server sets it, so the target cannot be met without
    // one.
    bool serverMet = false;

    double best = 1e9;
    int cells = 0;
    uint64_t checksum = 0;
    {
        TfmStSpec screen;
        screen.resize(1200, 800);
        // The look-ups, the choice of view and the date are all settled before the timing, so the
        // runs measure only the two calls in load.
        if (!screen.PrepareScreen()) {
            return benchCannotRun("the screen's look-ups failed");
        }
        screen.RadioButton3->click();
        screen.SpecDaysPicker->setDate(First);
        // One lambda serves both the local timing and the server comparison, so both measure the
        // same two calls in the same order.
        const auto load = [&] {
            screen.LoadMonthGrid();
            screen.CalcMonthWorkTotals();
        };
        best = bestOf(5, load);
        if (onServer) {
            // Lives through the comparison, which is given a pointer to its work.
            PlainCountsOnServer counts;
            serverMet = server.compare("LoadMonthGrid + CalcMonthWorkTotals", best, load, &counts.work);
        }
        // Counts the cells left by the last load, skipping the two top rows and the first column.
        // Every employee has a planned row for every day, so the sum must be 300 x 31 = 9,300;
        // fewer would mean that the timing covered an incomplete load.
        for (int r = 2; r < screen.MonthGrid->RowCount(); ++r)
            for (int c = 1; c < screen.MonthGrid->ColCount(); ++c)
                if (screen.monthCell(c, r) && screen.monthCell(c, r)->Stored)
                    ++cells;
        // Taken inside the block because the grids and cells go away with the screen.
        checksum = screenHash(screen);
    }
    if (cells != Employees * int(First.daysTo(Last) + 1)) {
        return benchCannotRun("the month showed %d stored cells", cells);
    }
    // On a server the comparison has already been made, and copy came from openTables, so the
    // SQLite baselines below are not run.
    if (onServer) {
        std::printf("checksum of the grid texts, cells and totals: %016llx\n", (unsigned long long)checksum);
        BenchTargets targets;
        targets.check(serverMet, "within 2x of plain libpq on the server");
        return targets.exitCode();
    }
    int rows = 0, countedRows = 0;
    // Each baseline the quickest of five, as the screen's.
    double readsAlone = 1e9;
    // bestOf serves only to repeat the call here and its own result is ignored. The time kept is
    // the one plainSqlite returns, which leaves out opening and closing the database.
    bestOf(5, [&] { readsAlone = std::min(readsAlone, plainSqlite(copy, rows)); });
    double plain = 1e9;
    bestOf(5, [&] { plain = std::min(plain, plainSqliteWithCounts(copy, countedRows)); });
    std::printf("LoadMonthGrid + CalcMonthWorkTotals: %d cells in %.3f s (best of 5)\n", cells, best);
    std::printf("plain SQLite reading the same rows: %d rows in %.3f s, best of 5 (ratio %.2fx)\n", rows, readsAlone,
        benchRatio(best, readsAlone, "the reads alone"));
    std::printf("plain SQLite reading them and filling the counts' memory table: %d rows in %.3f s, best of 5 "
                "(ratio %.2fx)\n",
        countedRows, plain, benchRatio(best, plain, "the reads with the counts"));
    std::printf("checksum of the grid texts, cells and totals: %016llx\n", (unsigned long long)checksum);
    // The screen is held to the baseline that does its work: the same reads
    // and the same counts' table. The reads alone are printed beside it.
    BenchTargets targets;
    // Both limits have to hold. With a baseline of 0.04 s, a load of 0.10 s is under 0.15 s but
    // over 2 x 0.04 = 0.08 s, so it misses the target.
    targets.check(
        best < 0.15 && best <= 2 * plain, "under 0.15 s and within 2x of plain SQLite doing the same reads and writes");
    return targets.exitCode();
}
