// The wished-shift editor on 300 employees with a year of wishes each
// (109,800 scheHope rows): the first showing of the screen, then every
// employee's month loaded in turn through the employee list, next to plain
// SQLite making the same reads (the employee's rows of the month with their
// pattern colours, the month's calendar and the employee's attributes, every
// column read). Targets: every showing under 0.3 s and the months within 2x
// of plain SQLite (the quickest of three passes each).

#include "BenchShop.h"
#include "BenchTarget.h"
#include "GridHash.h"

#include "controls/PeriodPicker.h"
#include "controls/StrGridEx.h"
#include "core/Globals.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "views/uStHope.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int Employees = 300;
// 2024 is a leap year, so both ends included make 366 days, and 300 employees make 109,800 rows.
const QDate First(2024, 1, 1);
const QDate Last(2024, 12, 31);

// Pads to four digits, so 7 becomes E0007 and text order follows the number. The checks in main
// expect list row e to show this code.
QString codeOf(int e)
{
    return QStringLiteral("E%1").arg(e, 4, 10, QLatin1Char('0'));
}

// Writes four patterns, the employees and a wish for every employee and day, all in one
// transaction.
void fill(DbDatabase &db)
{
    DbTransaction transaction(db);
    DbQuery emp(&db), hope(&db), pattern(&db);
    const QString names[]
        = {QStringLiteral("早番"), QStringLiteral("遅番"), QStringLiteral("中番"), QStringLiteral("休み")};
    pattern.setSqlText(QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2) VALUES (?, ?, ?, ?)"));
    // Each pattern name is inserted once. The plain query joins on the name, so a duplicate would
    // return a day twice and upset the row count checked in main.
    for (int p = 0; p < 4; ++p) {
        pattern.params(0).setValue(p + 1);
        pattern.params(1).setValue(names[p]);
        pattern.params(2).setValue(p * 100);
        pattern.params(3).setValue(16777215 - p * 1000);
        pattern.execSql();
    }
    emp.setSqlText(
        QStringLiteral("INSERT INTO Employee1 (Code, Name, Employ, RetiCls) VALUES (?, ?, 'パート', '在職')"));
    hope.setSqlText(QStringLiteral("INSERT INTO scheHope (Code, Date, Shift, StartTime, EndTime, TotalTime, "
                                   "BreakTime, worksch) VALUES (?, ?, ?, 9, 17, 8, 32, ?)"));
    // Prepared once, ahead of the loops that run it for every employee and day.
    hope.prepare();
    for (int e = 0; e < Employees; ++e) {
        const QString code = codeOf(e);
        emp.params(0).setValue(code);
        emp.params(1).setValue(QStringLiteral("社員%1").arg(e));
        emp.execSql();
        for (QDate d = First; d <= Last; d = d.addDays(1)) {
            // Slots start as zero and are filled from a start that shifts with employee and day up
            // to slot 35. Employee 0 on the 1st fills 5 to 35, with 91 at 7, 14, 21, 28 and 35 and
            // 90 elsewhere.
            QByteArray codes(120, '\0');
            for (int i = 4 + (e + d.day()) % 8; i < 36; ++i)
                codes[i] = char(i % 7 == 0 ? 91 : 90);
            hope.params(0).setValue(code);
            hope.params(1).setValue(d);
            hope.params(2).setValue(names[(e + d.day()) % 4]);
            hope.params(3).setValue(codes);
            hope.execSql();
        }
    }
    transaction.commit();
}

// The reads of one employee's month: the rows with their pattern colours,
// the calendar of the month (its holidays) and the employee's attributes
// (the status line), every column.
struct MonthReads
{
    // The statements are prepared and finalized by plainSqlite and reused for every employee.
    sqlite3_stmt *rows = nullptr;
    sqlite3_stmt *calendar = nullptr;
    sqlite3_stmt *employee = nullptr;
};

// Runs the three reads for one employee but returns only the number of shift rows, the figure main
// compares with the screen.
int readMonth(sqlite3 *db, const MonthReads &reads, const QByteArray &code)
{
    // A statement that has been stepped must be reset before it takes new bindings.
    sqlite3_reset(reads.calendar);
    sqlite3_bind_text(reads.calendar, 1, "2024-05-01", -1, SQLITE_STATIC);
    sqlite3_bind_text(reads.calendar, 2, "2024-05-31", -1, SQLITE_STATIC);
    stepAllRows(db, reads.calendar);
    sqlite3_reset(reads.rows);
    sqlite3_bind_text(reads.rows, 1, code.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(reads.rows, 2, "2024-05-01", -1, SQLITE_STATIC);
    sqlite3_bind_text(reads.rows, 3, "2024-05-31", -1, SQLITE_STATIC);
    const int rows = stepAllRows(db, reads.rows);
    sqlite3_reset(reads.employee);
    sqlite3_bind_text(reads.employee, 1, code.constData(), -1, SQLITE_TRANSIENT);
    stepAllRows(db, reads.employee);
    return rows;
}

// The months of every employee; the rows alone when withTheRest is false (the
// first comparison this benchmark made).
double plainSqlite(const QString &file, bool withTheRest, int &rows)
{
    // Opening and preparing happen before the timer starts, so only binding and stepping are
    // measured.
    sqlite3 *db = openPlain(file);
    MonthReads reads;
    // The outer join keeps a day whose shift matches no pattern, with null colours.
    checkSqlite(sqlite3_prepare_v2(db,
                    "SELECT H.*, P.Color1, P.Color2 FROM scheHope H LEFT OUTER JOIN clsPattern P ON (H.Shift=P.Name) "
                    "WHERE H.Code=?1 AND H.Date>=?2 AND H.Date<=?3",
                    -1, &reads.rows, nullptr),
        db);
    checkSqlite(sqlite3_prepare_v2(
                    db, "SELECT Date, Holiday FROM Calendar WHERE Date>=?1 AND Date<=?2", -1, &reads.calendar, nullptr),
        db);
    checkSqlite(sqlite3_prepare_v2(db,
                    "SELECT Employ, SecName, AffName, WorkName, Sex FROM Employee1 WHERE Code=?1 "
                    "AND RetiCls <> '退職'",
                    -1, &reads.employee, nullptr),
        db);
    QElapsedTimer timer;
    timer.start();
    // Cleared on each call, so the caller gets the count of one pass and not a running sum.
    rows = 0;
    for (int e = 0; e < Employees; ++e) {
        const QByteArray code = codeOf(e).toUtf8();
        if (withTheRest) {
            rows += readMonth(db, reads, code);
        } else {
            sqlite3_reset(reads.rows);
            sqlite3_bind_text(reads.rows, 1, code.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(reads.rows, 2, "2024-05-01", -1, SQLITE_STATIC);
            sqlite3_bind_text(reads.rows, 3, "2024-05-31", -1, SQLITE_STATIC);
            rows += stepAllRows(db, reads.rows);
        }
    }
    const double seconds = secondsOf(timer);
    // Finalized before closing, because sqlite3_close refuses a connection that still has
    // statements.
    for (sqlite3_stmt *stmt : {reads.rows, reads.calendar, reads.employee})
        sqlite3_finalize(stmt);
    sqlite3_close(db);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchShop bench;
    if (!bench.open())
        return BenchExit::CannotRun;
    // The copy is taken after filling, so plain SQLite reads the same rows as the screen.
    fill(*dm1->dbDatabase1);
    const QString copy = copyBenchShop(bench.home, dm1->sharedTables());

    double firstShow = 0, slowest = 0, total = 0;
    int shownRows = 0;
    ResultHash hash;
    {
        TfmStHope screen;
        screen.resize(1200, 800);
        ViewFresh[ViewIndex::HopeShift] = false;
        QElapsedTimer timer;
        // Constructing and resizing the screen stay outside the first showing's time.
        timer.start();
        screen.show();
        firstShow = secondsOf(timer);
        // A screen that lists too few employees or starts on another one would give a meaningless
        // time, so the run ends here.
        if (screen.EmpItem->count() != Employees || screen.shownCode() != codeOf(0)) {
            return benchCannotRun("the first showing listed %d employees", screen.EmpItem->count());
        }
        screen.DspHopeMonth->setDate(QDate(2024, 5, 1));
        // Three passes through the list, the quickest counting; the first
        // pass's months are checked and hashed.
        for (int pass = 0; pass < 3; ++pass) {
            double passTotal = 0;
            for (int e = 0; e < Employees; ++e) {
                // The month first, then each employee by a click in the list.
                timer.restart();
                // The first employee is already shown, and selecting a current row again signals
                // no change, so the month is reloaded directly. In later passes the list stands on
                // the last employee and row 0 is a real change.
                if (pass == 0 && e == 0)
                    screen.ReloadMonth();
                else
                    screen.EmpItem->setCurrentRow(e);
                // Read before the checks and hashing below, which therefore cost the screen
                // nothing.
                const double seconds = secondsOf(timer);
                passTotal += seconds;
                // Kept over all three passes, unlike the total, so one slow month in any pass
                // counts against the 0.3 s target.
                slowest = std::max(slowest, seconds);
                if (screen.shownCode() != codeOf(e)) {
                    return benchCannotRun("employee %d was not loaded", e);
                }
                // Later passes are only timed and checked for the right employee; counting them
                // too would triple shownRows.
                if (pass > 0)
                    continue;
                // A day counts as shown when its shift cell has text. Every day has a wish, so May
                // should give 31 per employee.
                for (int r = 0; r < screen.EditGrid1->RowCount(); ++r)
                    if (!screen.EditGrid1->Cells(TfmStHope::ShiftCol, r).isEmpty())
                        ++shownRows;
                for (const TStrGridEx *g :
                    {screen.EditGrid1, screen.EditGrid2, screen.EditGrid3, screen.totalGrid2, screen.totalGrid3})
                    addGrid(hash, *g);
                addText(hash, screen.EmployeeStatusText);
            }
            // The first pass sets the total, since a minimum against the initial 0 would stay 0.
            total = pass == 0 ? passTotal : std::min(total, passTotal);
        }
    }
    int rows = 0, rowsAlone = 0;
    // The quickest of three passes each.
    double plain = 1e9, plainRowsAlone = 1e9;
    // Both variants run in each pass, and each keeps its own quickest time.
    for (int pass = 0; pass < 3; ++pass) {
        plain = std::min(plain, plainSqlite(copy, true, rows));
        plainRowsAlone = std::min(plainRowsAlone, plainSqlite(copy, false, rowsAlone));
    }
    // The times compare only if both sides read the same days: 300 employees times 31 days of May,
    // 9,300 rows.
    if (shownRows != rows || rows != Employees * 31 || rowsAlone != rows) {
        return benchCannotRun("the screen showed %d days, plain SQLite read %d", shownRows, rows);
    }
    std::printf("first showing: %.3f s\n", firstShow);
    std::printf("%d months loaded through the screen in %.3f s; plain SQLite %.3f s (best of 3 each)\n", Employees,
        total, plain);
    // The reported figure is the worst single wait, whether the first showing or a month.
    std::printf("seconds %.3f\n", std::max(slowest, firstShow));
    std::printf("results hash %016llx\n", static_cast<unsigned long long>(hash.value));
    std::printf("(against the rows alone, without the calendar and the employee: plain SQLite %.3f s, ratio %.2fx)\n",
        plainRowsAlone, benchRatio(total, plainRowsAlone, "the rows alone"));
    const double ratio = benchRatio(total, plain, "the hope load");
    std::printf("ratio %.2fx\n", ratio);
    BenchTargets targets;
    // Both targets are checked before the exit code is taken. The second uses the ratio to the
    // full reads; the one to the rows alone is only printed.
    targets.check(std::max(slowest, firstShow) < 0.3, "under 0.3 s");
    targets.check(ratio <= 2, "the months within 2x of plain SQLite");
    return targets.exitCode();
}
