// The plan-versus-actual screen on 300 employees with a year of planned and
// actual figures (109,800 planned rows): each tab loaded through the screen
// (one employee's days, every section's and belong's days with the charts
// shown, the staff matrix of every section), best of five, next to plain
// SQLite reading the same rows of the same period on a copy (for the matrix
// through the same memory copy of the period's figures).

#include "BenchServerShop.h"
#include "BenchShop.h"
#include "BenchTarget.h"
#include "GridHash.h"

#include "controls/PeriodPicker.h"
#include "controls/StrGridEx.h"
#include "core/Globals.h"
#include "core/udm1.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "reports/uSmYojitu.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Employees = 300;
const QDate YearStart(2024, 1, 1);
const QDate YearEnd(2024, 12, 31);
const QDate Month(2024, 5, 1);

void fill(DbDatabase &db)
{
    DbTransaction transaction(db);
    DbQuery emp(&db), spec(&db), calendar(&db);
    emp.setSqlText(QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, RetiCls) "
                                  "VALUES (?, ?, ?, ?, '在職')"));
    spec.setSqlText(QStringLiteral("INSERT INTO scheSpec (Date, Code, TotalTime, Wages, KTotalTime, KWages) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"));
    calendar.setSqlText(QStringLiteral("INSERT INTO Calendar (Date, Holiday) VALUES (?, TRUE)"));
    for (QDate d = YearStart; d <= YearEnd; d = d.addDays(7)) {
        calendar.params(0).setValue(d);
        calendar.execSql();
    }
    for (int e = 0; e < Employees; ++e) {
        const QString code = QStringLiteral("E%1").arg(e, 4, 10, QLatin1Char('0'));
        emp.params(0).setValue(code);
        emp.params(1).setValue(QStringLiteral("社員%1").arg(e));
        emp.params(2).setValue(e % 2 ? QStringLiteral("本店") : QStringLiteral("支店"));
        emp.params(3).setValue(e % 3 ? QStringLiteral("ホール") : QStringLiteral("キッチン"));
        emp.execSql();
        for (QDate d = YearStart; d <= YearEnd; d = d.addDays(1)) {
            const double planned = 4 + (e + d.day()) % 5;
            const double actual = planned + ((e + d.dayOfYear()) % 3 - 1) * 0.25;
            spec.params(0).setValue(d);
            spec.params(1).setValue(code);
            spec.params(2).setValue(planned);
            spec.params(3).setValue(planned * (1000 + e));
            spec.params(4).setValue(actual);
            spec.params(5).setValue(actual * (1000 + e));
            spec.execSql();
        }
    }
    transaction.commit();
}

// Steps a statement to its end reading every column, with the month bound as
// ?1 and ?2 and the employee, when given, as ?3; returns the row count.
int readAll(sqlite3 *db, const char *sql, const char *code = nullptr)
{
    return code ? readAllRows(db, sql, {"2024-05-01", "2024-05-31", code})
                : readAllRows(db, sql, "2024-05-01", "2024-05-31");
}

struct Result
{
    const char *caption;
    double screen;
    double plain;
    int screenRows;
    int plainRows;
};

// The matrix keeps the period's figures, with their differences, in a
// memory table on this PC and reads them from there, on a server as on a
// folder: plain SQLite does the same with the rows libpq read (the read
// that selects the differences), on a memory database of its own with
// prepared statements in one transaction.
class PlainMatrixCopy : public BenchServer::PlainMemory
{
public:
    PlainMatrixCopy()
        : PlainMemory("CREATE TABLE mYojisai (Date DATE, Code VARCHAR(12), TotalTime FLOAT, KTotalTime FLOAT, "
                      "TSai FLOAT, Wages FLOAT, KWages FLOAT, WSai FLOAT, PRIMARY KEY (Date, Code))")
    {
        sqlite3_stmt *empty = prepare("DELETE FROM mYojisai");
        sqlite3_stmt *insert = prepare("INSERT INTO mYojisai (Date, Code, TotalTime, KTotalTime, TSai, Wages, KWages, "
                                       "WSai) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        sqlite3_stmt *read = prepare("SELECT * FROM mYojisai");
        work.start = [this, empty] {
            exec("BEGIN");
            step(empty);
        };
        work.rows = [this, insert](const QByteArray &query, const PGresult *res) {
            if (!query.contains("AS TSai") || PQnfields(res) != 8)
                return;
            for (int r = 0; r < PQntuples(res); ++r) {
                for (int c = 0; c < 8; ++c) {
                    if (PQgetisnull(res, r, c))
                        sqlite3_bind_null(insert, c + 1);
                    else if (c < 2)
                        sqlite3_bind_text(insert, c + 1, PQgetvalue(res, r, c), PQgetlength(res, r, c), SQLITE_STATIC);
                    else
                        sqlite3_bind_double(insert, c + 1, std::strtod(PQgetvalue(res, r, c), nullptr));
                }
                step(insert);
            }
        };
        work.finish = [this, read] {
            exec("COMMIT");
            stepAllRows(db(), read);
            sqlite3_reset(read);
        };
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // With "--server" the shop is a database on a server of its own, and
    // each tab's load is compared with the same reads through plain libpq.
    const bool onServer = BenchServer::serverWanted(argc, argv);
    BenchServer::ServerShop server("bench_planactual");
    BenchShop bench;
    if (onServer && !server.prepare(bench, QStringLiteral("planactual")))
        return BenchExit::CannotRun;
    if (!bench.open())
        return BenchExit::CannotRun;
    fill(*dm1->dbDatabase1);
    const QString copy
        = onServer ? server.openTables(dm1->sharedTables()) : copyBenchShop(bench.home, dm1->sharedTables());
    bool serverMet = true;
    // The best of five loads, compared on the server with plain libpq.
    const auto timed
        = [&](const char *caption, const std::function<void()> &load, const BenchServer::LocalWork *local = nullptr) {
              const double best = bestOf(5, load);
              if (onServer)
                  serverMet = server.compare(caption, best, load, local) && serverMet;
              return best;
          };
    PlainMatrixCopy matrixCopy;

    std::vector<Result> results;
    ResultHash hash;
    {
        TfmSmYojitu screen;
        screen.resize(1600, 900);
        if (!screen.BuildScreen()) {
            return benchCannotRun("the screen's set-up failed");
        }
        screen.show();
        QApplication::processEvents();
        for (TPeriodPicker *picker : {screen.DateTimePicker1, screen.DateTimePicker2, screen.DateTimePicker3})
            picker->setDate(Month);
        screen.CheckBox1->click();
        screen.CheckBox2->click();
        QApplication::processEvents();

        screen.ComboBox1->setCurrentIndex(0);
        results.push_back({"社員別日次表", timed("社員別日次表", [&] { screen.LoadEmployeeDays(); }), 0,
            screen.StrGridEx1->RowCount() - 2, 0});
        screen.ComboBox2->setCurrentIndex(screen.ComboBox2->findText(QStringLiteral("<全部門>")));
        screen.ComboBox3->setCurrentIndex(screen.ComboBox3->findText(QStringLiteral("<全所属>")));
        results.push_back({"グループ別日次表", timed("グループ別日次表", [&] { screen.LoadGroupDays(); }), 0,
            screen.StrGridEx2->RowCount() - 2, 0});
        screen.ComboBox4->setCurrentIndex(screen.ComboBox4->findText(QStringLiteral("<全部門>")));
        results.push_back({"時間賃金月間表",
            timed(
                "時間賃金月間表", [&] { screen.LoadStaffMatrix(); }, &matrixCopy.work),
            0, (screen.StrGridEx3->RowCount() - 5) * (screen.StrGridEx3->ColCount() - 3), 0});
        int filled = 0;
        for (int r = 5; r < screen.StrGridEx3->RowCount(); ++r)
            for (int c = 3; c < screen.StrGridEx3->ColCount(); ++c)
                if (screen.matrixCell(c, r) && screen.matrixCell(c, r)->TotalTime > 0)
                    ++filled;
        for (const TStrGridEx *g : {screen.StrGridEx1, screen.StrGridEx2, screen.StrGridEx3})
            addGrid(hash, *g);
        for (int r = 0; r < screen.StrGridEx3->RowCount(); ++r)
            for (int c = 0; c < screen.StrGridEx3->ColCount(); ++c)
                if (const TObjYojitu *cell = screen.matrixCell(c, r))
                    for (double x :
                        {cell->TotalTime, cell->KTotalTime, cell->TSai, cell->Wages, cell->KWages, cell->WSai})
                        hash.add(x);
        if (results[0].screenRows != 31 || results[1].screenRows != 31 || filled != Employees * 31) {
            return benchCannotRun(
                "the screen showed %d, %d days and %d cells", results[0].screenRows, results[1].screenRows, filled);
        }
    }

    if (onServer) {
        std::printf("results hash %016llx\n", static_cast<unsigned long long>(hash.value));
        BenchTargets targets;
        targets.check(serverMet, "within 2x of plain libpq on the server");
        return targets.exitCode();
    }
    sqlite3 *db = openPlain(copy);
    // One employee's table shows the daily differences and running sums, so
    // plain SQLite computes them too; the bare read is kept for comparison.
    results[0].plain = bestOf(5, [&] {
        results[0].plainRows = readAll(db,
            "SELECT A.Date, B.Holiday, A.TotalTime, A.KTotalTime, "
            "COALESCE(A.KTotalTime,0) - COALESCE(A.TotalTime,0), "
            "SUM(A.TotalTime) OVER (ORDER BY A.Date), SUM(A.KTotalTime) OVER (ORDER BY A.Date), "
            "A.Wages, A.KWages, COALESCE(A.KWages,0) - COALESCE(A.Wages,0), "
            "SUM(A.Wages) OVER (ORDER BY A.Date), SUM(A.KWages) OVER (ORDER BY A.Date) "
            "FROM scheSpec A LEFT JOIN Calendar B ON (A.Date=B.Date) "
            "WHERE A.Date BETWEEN ?1 AND ?2 AND A.Code=?3 ORDER BY A.Date",
            "E0000");
    });
    const double bareEmployeeRead = bestOf(5, [&] {
        readAll(db,
            "SELECT A.Date, B.Holiday, A.TotalTime, A.KTotalTime, A.Wages, A.KWages "
            "FROM scheSpec A LEFT JOIN Calendar B ON (A.Date=B.Date) "
            "WHERE A.Date BETWEEN ?1 AND ?2 AND A.Code=?3 ORDER BY A.Date",
            "E0000");
    });
    results[1].plain = bestOf(5, [&] {
        results[1].plainRows = readAll(db,
            "SELECT A.Date, B.Holiday, A.TotalTime, A.KTotalTime, A.Wages, A.KWages "
            "FROM scheSpec A LEFT JOIN Calendar B ON (A.Date=B.Date) JOIN Employee1 C ON (A.Code=C.Code) "
            "WHERE A.Date BETWEEN ?1 AND ?2 ORDER BY A.Date");
    });
    // The matrix shows each employee with the colours of his classes and the
    // month's holidays: the same reads here, then the figures.
    const char *const staffSql
        = "SELECT A.Code, A.Name, A.Employ, A.AffName, A.SecName, A.WorkName, A.Sex, B.ID, B.Color1, B.Color2, "
          "C.ID, C.Color1, C.Color2, D.ID, D.Color1, D.Color2, E.ID FROM Employee1 A "
          "LEFT OUTER JOIN clsSection B ON (A.SecName=B.Name) LEFT OUTER JOIN clsBelong C ON (A.AffName=C.Name) "
          "LEFT OUTER JOIN clsWorkplace D ON (A.WorkName=D.Name AND D.Name IS NOT NULL) "
          "LEFT OUTER JOIN clsWorker E ON (A.Employ=E.Name) WHERE A.RetiCls='在職' AND ?1 IS NOT NULL "
          "AND ?2 IS NOT NULL ORDER BY C.ID, D.ID, E.ID, A.Code";
    const double matrixReads = bestOf(5, [&] {
        readAll(db, "SELECT Date, Holiday FROM Calendar WHERE Date BETWEEN ?1 AND ?2");
        readAll(db, staffSql);
        readAll(
            db, "SELECT Date, Code, TotalTime, KTotalTime, Wages, KWages FROM scheSpec WHERE Date BETWEEN ?1 AND ?2");
    });
    // The matrix copies the period's figures, with their differences, to a
    // memory table first and reads them from there: plain SQLite does the
    // same on a memory database of its connection, with prepared statements.
    checkSqlite(sqlite3_exec(db,
                    "ATTACH DATABASE ':memory:' AS mem; "
                    "CREATE TABLE mem.mYojisai (Date DATE, Code VARCHAR(12), TotalTime FLOAT, KTotalTime FLOAT, "
                    "TSai FLOAT, Wages FLOAT, KWages FLOAT, WSai FLOAT, PRIMARY KEY (Date, Code))",
                    nullptr, nullptr, nullptr),
        db);
    sqlite3_stmt *emptyCopy = nullptr, *fillCopy = nullptr, *readCopy = nullptr;
    checkSqlite(sqlite3_prepare_v2(db, "DELETE FROM mem.mYojisai", -1, &emptyCopy, nullptr), db);
    checkSqlite(sqlite3_prepare_v2(db,
                    "INSERT INTO mem.mYojisai (Date, Code, TotalTime, KTotalTime, TSai, Wages, KWages, WSai) "
                    "SELECT Date, Code, TotalTime, KTotalTime, COALESCE(KTotalTime,0) - COALESCE(TotalTime,0), "
                    "Wages, KWages, COALESCE(KWages,0) - COALESCE(Wages,0) FROM scheSpec WHERE Date BETWEEN ?1 AND ?2",
                    -1, &fillCopy, nullptr),
        db);
    checkSqlite(sqlite3_prepare_v2(db, "SELECT * FROM mem.mYojisai", -1, &readCopy, nullptr), db);
    results[2].plain = bestOf(5, [&] {
        readAll(db, "SELECT Date, Holiday FROM Calendar WHERE Date BETWEEN ?1 AND ?2");
        results[2].plainRows = readAll(db, staffSql);
        checkSqlite(sqlite3_step(emptyCopy), db);
        sqlite3_reset(emptyCopy);
        sqlite3_bind_text(fillCopy, 1, "2024-05-01", -1, SQLITE_STATIC);
        sqlite3_bind_text(fillCopy, 2, "2024-05-31", -1, SQLITE_STATIC);
        checkSqlite(sqlite3_step(fillCopy), db);
        sqlite3_reset(fillCopy);
        results[2].plainRows += stepAllRows(db, readCopy);
        sqlite3_reset(readCopy);
    });
    for (sqlite3_stmt *stmt : {emptyCopy, fillCopy, readCopy})
        sqlite3_finalize(stmt);
    // The figures with the names alone, as this comparison was first made.
    const double bareMatrixRead = bestOf(5, [&] {
        readAll(db, "SELECT Code, Name, Sex FROM Employee1 WHERE RetiCls='在職' AND ?1 IS NOT NULL AND ?2 IS NOT NULL");
        readAll(
            db, "SELECT Date, Code, TotalTime, KTotalTime, Wages, KWages FROM scheSpec WHERE Date BETWEEN ?1 AND ?2");
    });
    sqlite3_close(db);

    bool met = true;
    for (const Result &r : results) {
        const double ratio = benchRatio(r.screen, r.plain, r.caption);
        std::printf("%s: screen %.4f s, sqlite %.4f s, ratio %.2fx\n", r.caption, r.screen, r.plain, ratio);
        met = met && ratio <= 2.0 && r.screen < 0.3;
    }
    std::printf("(社員別日次表 against the bare read without sums: sqlite %.4f s, ratio %.2fx)\n", bareEmployeeRead,
        benchRatio(results[0].screen, bareEmployeeRead, "the bare read"));
    std::printf("(時間賃金月間表 against the figures and names alone: sqlite %.4f s, ratio %.2fx)\n", bareMatrixRead,
        benchRatio(results[2].screen, bareMatrixRead, "the figures and names alone"));
    std::printf("(時間賃金月間表 against the same reads without the memory copy: sqlite %.4f s, ratio %.2fx)\n",
        matrixReads, benchRatio(results[2].screen, matrixReads, "the reads without the memory copy"));
    std::printf("results hash %016llx\n", static_cast<unsigned long long>(hash.value));
    BenchTargets targets;
    targets.check(met, "ratio at most 2.00 and screen under 0.3 s");
    return targets.exitCode();
}
