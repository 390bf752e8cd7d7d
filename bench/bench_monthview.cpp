// The month view "月間シフト" for 300 employees on a database holding a year of
// planned rows (109,800): the screen's BuildMonthView of May 2024, with the
// pattern counts ("勤務集計") off and on, next to plain SQLite reading the
// same rows (the active employees with their classifications, the period's
// planned rows with their pattern colours and, with the counts, the two
// groupings of the period's rows by pattern).

#include "BenchServerShop.h"
#include "BenchShop.h"
#include "BenchTarget.h"
#include "GridHash.h"

#include "controls/PeriodPicker.h"
#include "controls/StrGridEx.h"
#include "views/uStMonth.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// 2024 is a leap year, so 300 employees x 366 days gives the 109,800 rows. The view shows only
// May, 9,300 of them, so the reads have to pick the period out of a table about twelve times its
// size.
constexpr int Employees = 300;
const QDate YearFirst(2024, 1, 1);
const QDate YearLast(2024, 12, 31);
// The period shown, both ends included. readAll repeats these dates as text and has to be kept in
// step.
const QDate First(2024, 5, 1);
const QDate Last(2024, 5, 31);

// Stores the sections and patterns that the later rows refer to by name, then each employee with a
// full year of planned rows, all in one transaction.
void fill(DbDatabase &db)
{
    DbTransaction transaction(db);
    DbQuery emp(&db), spec(&db), pattern(&db), section(&db);
    section.setSqlText(QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, '本店'), (2, '支店')"));
    section.execSql();
    pattern.setSqlText(QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2) VALUES (?, ?, ?, ?)"));
    const QString names[]
        = {QStringLiteral("早番"), QStringLiteral("遅番"), QStringLiteral("中番"), QStringLiteral("休み")};
    for (int p = 0; p < 4; ++p) {
        pattern.params(0).setValue(p + 1);
        pattern.params(1).setValue(names[p]);
        pattern.params(2).setValue(p * 100);
        pattern.params(3).setValue(16777215 - p * 1000);
        pattern.execSql();
    }
    emp.setSqlText(QStringLiteral(
        "INSERT INTO Employee1 (Code, Name, SecName, Employ, Sex, RetiCls) VALUES (?, ?, ?, 'パート', '女', '在職')"));
    spec.setSqlText(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, worksch) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    const QByteArray slots120 = benchPlannedSlots();
    for (int e = 0; e < Employees; ++e) {
        const QString code = QStringLiteral("E%1").arg(e, 4, 10, QLatin1Char('0'));
        emp.params(0).setValue(code);
        emp.params(1).setValue(QStringLiteral("社員%1").arg(e));
        // Every third employee, starting with 0, goes to 支店 and the others to 本店: 100 and 200
        // people. Both names exist in clsSection, so the join on SecName finds an ID for everyone.
        emp.params(2).setValue(e % 3 ? QStringLiteral("本店") : QStringLiteral("支店"));
        emp.execSql();
        for (QDate d = YearFirst; d <= YearLast; d = d.addDays(1)) {
            // The day of the month drives the pattern, so the sequence jumps where a month ends:
            // employee 0 has index 3 on 31 January (31 % 4) and index 1 on 1 February.
            const int p = (e + d.day()) % 4;
            spec.params(0).setValue(d);
            spec.params(1).setValue(code);
            spec.params(2).setValue(names[p]);
            // A day off stores 0.0 for its times and total, and only the slots are null. Pattern 1
            // runs from 10.0 to 19.0 with a total of 8.0.
            spec.params(3).setValue(p == 3 ? 0.0 : 9.0 + p);
            spec.params(4).setValue(p == 3 ? 0.0 : 18.0 + p);
            spec.params(5).setValue(p == 3 ? 0.0 : 8.0);
            spec.params(6).setValue(p == 3 ? QVariant() : QVariant(slots120));
            spec.execSql();
        }
    }
    transaction.commit();
}

// Steps a statement to its end reading every column, with the month bound as
// ?1 and ?2 when period is set; returns the row count.
int readAll(sqlite3 *db, const char *sql, bool period)
{
    // The employee query has no parameters, so it gets an empty list; the others need both dates.
    return period ? readAllRows(db, sql, "2024-05-01", "2024-05-31") : readAllRows(db, sql, {});
}

double plainSqlite(const QString &file, bool counts, int &rows)
{
    // Only the reads are timed, since the connection is opened before the timer starts and closed
    // after it is read.
    sqlite3 *db = openPlain(file);
    QElapsedTimer timer;
    timer.start();
    // The outer joins keep every active employee, including those whose affiliation, workplace or
    // class has no matching row. fill leaves AffName and WorkName unset, so those columns come
    // back null.
    rows = readAll(db,
        "SELECT A.Code, A.Name, A.Employ, A.AffName, A.SecName, A.WorkName, A.Sex, B.ID, B.Color1, B.Color2, "
        "C.ID, C.Color1, C.Color2, D.ID, D.Color1, D.Color2, E.ID FROM Employee1 A "
        "LEFT OUTER JOIN clsSection B ON (A.SecName=B.Name) LEFT OUTER JOIN clsBelong C ON (A.AffName=C.Name) "
        "LEFT OUTER JOIN clsWorkplace D ON (A.WorkName=D.Name AND D.Name IS NOT NULL) "
        "LEFT OUTER JOIN clsWorker E ON (A.Employ=E.Name) WHERE A.RetiCls='在職' ORDER BY C.ID, D.ID, E.ID, A.Code",
        false);
    rows += readAll(db,
        "SELECT S.Date, S.Code, S.Shift, S.StartTime, S.EndTime, S.TotalTime, S.StTime1, S.EdTime1, S.StTime2, "
        "S.EdTime2, P.Color1, P.Color2 FROM scheSpec S LEFT OUTER JOIN clsPattern P ON (S.Shift=P.Name) "
        "WHERE S.Date BETWEEN ?1 AND ?2",
        true);
    // Every employee meets all four patterns in May, and so does every date, so the groupings give
    // 300 x 4 = 1,200 and 31 x 4 = 124 rows. The total goes from 9,600 rows to 10,924.
    if (counts) {
        rows += readAll(db,
            "SELECT Code, Shift, COUNT(Shift) FROM scheSpec WHERE Date BETWEEN ?1 AND ?2 AND Shift IS NOT NULL "
            "GROUP BY Code, Shift",
            true);
        rows += readAll(db,
            "SELECT Date, Shift, COUNT(Shift) FROM scheSpec WHERE Date BETWEEN ?1 AND ?2 AND Shift IS NOT NULL "
            "GROUP BY Date, Shift",
            true);
    }
    const double seconds = secondsOf(timer);
    sqlite3_close(db);
    return seconds;
}

// The month grid's texts and every day cell's contents.
void addMonth(ResultHash &hash, const TfmStMonth &screen)
{
    addGrid(hash, *screen.StrGridEx1);
    addGrid(hash, *screen.StrGridEx2);
    addGrid(hash, *screen.StrGridEx3);
    for (int r = 0; r < screen.StrGridEx1->RowCount(); ++r)
        for (int c = 0; c < screen.StrGridEx1->ColCount(); ++c) {
            const TObjMonth *cell = screen.cell(c, r);
            // Whether a cell exists is hashed before its contents, so a missing cell still holds
            // its place and a shifted one changes the result.
            hash.add(uint64_t(cell != nullptr));
            if (!cell)
                continue;
            for (const QString *text : {&cell->Shift, &cell->StartTime, &cell->EndTime, &cell->StTime1, &cell->EdTime1,
                     &cell->StTime2, &cell->EdTime2})
                addText(hash, *text);
            hash.add(cell->TotalTime);
            hash.add(uint64_t(cell->Color1));
            hash.add(uint64_t(cell->Color2));
            hash.add(uint64_t(cell->HasShift));
        }
}

// The best of five builds of the month.
double buildRuns(TfmStMonth &screen, int &cells)
{
    // A failed build ends the program from inside the lambda, so a time is never reported for a
    // build that did not finish.
    const double best = bestOf(5, [&] {
        if (!screen.BuildMonthView()) {
            benchEndCannotRun("the build failed");
        }
    });
    // Reset because main passes the same variable twice. The count is made after the timing and
    // describes the last build, leaving out the rows and columns ahead of the first employee and
    // the first day.
    cells = 0;
    for (int r = TfmStMonth::FirstStaffRow; r < screen.StrGridEx1->RowCount(); ++r)
        for (int c = TfmStMonth::FirstDayCol; c < screen.StrGridEx1->ColCount(); ++c)
            if (screen.cell(c, r) && screen.cell(c, r)->HasShift)
                ++cells;
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // With "--server" the shop is a database on a server of its own, and
    // the builds are compared with the same reads through plain libpq.
    const bool onServer = BenchServer::serverWanted(argc, argv);
    // Constructed before bench, so bench is destroyed first and the server object outlasts it.
    BenchServer::ServerShop server("bench_monthview");
    BenchShop bench;
    // Has to come before bench.open, which then opens the shop on the server.
    if (onServer && !server.prepare(bench, QStringLiteral("monthview")))
        return BenchExit::CannotRun;
    if (!bench.open())
        return BenchExit::CannotRun;
    fill(*dm1->dbDatabase1);
    const QString copy
        = onServer ? server.openTables(dm1->sharedTables()) : copyBenchShop(bench.home, dm1->sharedTables());
    // Starts as true because the two comparisons are combined with a logical and.
    bool serverMet = true;
    // The returned lambda keeps a reference to the screen, so it may only be used while that
    // screen exists. It ignores the result of the build, which buildRuns has checked just before.
    const auto build = [](TfmStMonth &screen) { return [&screen] { screen.BuildMonthView(); }; };

    double plainBest = 0;
    double countsBest = 0;
    int cells = 0;
    ResultHash hash;
    {
        TfmStMonth screen;
        screen.resize(1200, 800);
        if (!screen.PrepareView()) {
            return benchCannotRun("the view's set-up failed");
        }
        screen.DspWeekMonth->setDate(First);
        plainBest = buildRuns(screen, cells);
        if (onServer)
            serverMet = server.compare("BuildMonthView", plainBest, build(screen));
        // The hash takes in the month twice, without the counts and then with them, so it covers
        // both states and their order.
        addMonth(hash, screen);
        // Switched between the two series, so the cost of changing the box itself is not timed.
        screen.CheckBox1->setChecked(true);
        countsBest = buildRuns(screen, cells);
        // The comparison stands to the left of &&, so it runs even when the first one missed its
        // target; the other way round it would be skipped.
        if (onServer)
            serverMet = server.compare("BuildMonthView with 勤務集計", countsBest, build(screen)) && serverMet;
        addMonth(hash, screen);
        // An empty first heading in the counts grid would mean that the second series had timed a
        // build without the counts.
        if (screen.StrGridEx2->Cells(TfmStMonth::FirstDayCol, 0).isEmpty()) {
            return benchCannotRun("the pattern counts stayed empty");
        }
    }
    // buildRuns overwrote cells, so this checks the builds with the counts: 300 x 31 = 9,300 cells
    // with a shift.
    if (cells != Employees * int(First.daysTo(Last) + 1)) {
        return benchCannotRun("the month showed %d cells with shifts", cells);
    }
    if (onServer) {
        std::printf("results hash %016llx\n", static_cast<unsigned long long>(hash.value));
        BenchTargets targets;
        targets.check(serverMet, "within 2x of plain libpq on the server");
        return targets.exitCode();
    }
    // The quickest of five passes, as the screen's.
    int rows = 0, countedRows = 0;
    double plain = 1e9, counted = 1e9;
    // Each pass runs both forms of the read, one after the other, and each keeps its own quickest
    // time.
    for (int pass = 0; pass < 5; ++pass) {
        plain = std::min(plain, plainSqlite(copy, false, rows));
        counted = std::min(counted, plainSqlite(copy, true, countedRows));
    }
    std::printf("BuildMonthView: %d cells in %.3f s; plain SQLite %d rows in %.3f s (ratio %.2fx), best of 5 each\n",
        cells, plainBest, rows, plain, benchRatio(plainBest, plain, "the month view's reads"));
    std::printf("BuildMonthView with 勤務集計: %.3f s (best of 5); plain SQLite %d rows in %.3f s\n", countsBest,
        countedRows, counted);
    std::printf("results hash %016llx\n", static_cast<unsigned long long>(hash.value));
    // The seconds and the ratio printed from here on belong to the build with the counts.
    std::printf("seconds %.3f\n", countsBest);
    const double ratio = benchRatio(countsBest, counted, "the month view's reads with the counts");
    std::printf("ratio %.2fx\n", ratio);
    BenchTargets targets;
    // Both limits form one target, and only the build with the counts is held to it; the ratio of
    // the build without them is just printed.
    targets.check(countsBest < 0.3 && ratio <= 3, "under 0.3 s and within 3x");
    return targets.exitCode();
}
