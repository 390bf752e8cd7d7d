// The hour summaries for 300 employees with a year of planned and actual days
// (109,500 rows): each of the seven tabs loaded through the screen (query and
// grid fill, best of five), next to plain SQLite computing the same totals on
// a copy of the database and reading every column of the result.

#include "BenchServerShop.h"
#include "BenchShop.h"
#include "BenchTarget.h"
#include "GridHash.h"

#include "controls/PeriodPicker.h"
#include "controls/StrGridEx.h"
#include "platform/db/DbQuery.h"
#include "reports/uSmTable.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Together with First and Last, both included, this gives 300 times 365 rows in scheSpec.
constexpr int Employees = 300;
const QDate First(2024, 4, 1);
const QDate Last(2025, 3, 31);

// Writes the master rows, the calendar and one scheSpec row per employee and day. The values
// follow from the loop counters alone, so each run stores the same data and the results hash can
// be compared between runs.
void fill(DbDatabase &db)
{
    // One transaction spans all the inserts; without it every row would be committed on its own,
    // which makes a fill of this size very slow.
    DbTransaction transaction(db);
    const QString sections[] = {QStringLiteral("本店"), QStringLiteral("支店"), QStringLiteral("倉庫")};
    const QString belongs[] = {QStringLiteral("ホール"), QStringLiteral("キッチン"), QStringLiteral("レジ")};
    const QString shifts[]
        = {QStringLiteral("早番"), QStringLiteral("遅番"), QStringLiteral("中番"), QStringLiteral("臨時")};
    DbQuery q(&db);
    // Three rounds for four shift names: 臨時 gets no clsPattern row although scheSpec uses it, so
    // the pattern tab also has a shift without a master row to deal with.
    for (int i = 0; i < 3; ++i) {
        q.setSqlText(QStringLiteral("INSERT INTO clsSection (ID, Name, Color1, Color2) VALUES (?, ?, 0, 16777215)"));
        q.params(0).setValue(i + 1);
        q.params(1).setValue(sections[i]);
        q.execSql();
        q.setSqlText(QStringLiteral("INSERT INTO clsBelong (ID, Name, Color1, Color2) VALUES (?, ?, 0, 16777215)"));
        q.params(0).setValue(i + 1);
        q.params(1).setValue(belongs[i]);
        q.execSql();
        q.setSqlText(QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2) VALUES (?, ?, 255, 65535)"));
        q.params(0).setValue(i + 1);
        q.params(1).setValue(shifts[i]);
        q.execSql();
    }
    DbQuery emp(&db), spec(&db), cal(&db);
    cal.setSqlText(QStringLiteral("INSERT INTO Calendar (Date, Holiday) VALUES (?, ?)"));
    for (QDate d = First; d <= Last; d = d.addDays(1)) {
        cal.params(0).setValue(d);
        // Qt counts Monday as 1, so 7 marks the Sundays as holidays, which the third count in
        // Counts looks for.
        cal.params(1).setValue(d.dayOfWeek() == 7);
        cal.execSql();
    }
    emp.setSqlText(QStringLiteral("INSERT INTO Employee1 (Code, Name, Furigana, SecName, AffName, RetiCls) "
                                  "VALUES (?, ?, ?, ?, ?, '在職')"));
    // The fixed figures agree with each other: planned 7 + 1 = 8 hours and 8000 + 300 + 0.1 =
    // 8300.1; actual 9.25 to 18 less a break of 1 is 7.75 hours, and 7750 + 300 = 8050. The five
    // open places are Date, Code, Shift, Vacation and G1, bound in that order below.
    spec.setSqlText(QStringLiteral(
        "INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, Allo1Time, Allo2Time, Pay, ComExp, "
        "Adjust, Wages, KStartTime, KEndTime, KBreakTime, KTotalTime, KAllo1Time, KAllo2Time, KPay, KComExp, KAdjust, "
        "KWages, Vacation, G1, G2, G3, G4) VALUES (?, ?, ?, 9, 18, 8, 7, 1, 8000, 300, 0.1, 8300.1, 9.25, 18, 1, "
        "7.75, 6.75, 1, 7750, 300, 0, 8050, ?, ?, 0, 0, 0)"));
    for (int e = 0; e < Employees; ++e) {
        // Padded to four digits, 7 becomes E0007, so the codes sort as text in number order.
        // main() asks for E0000 by name.
        const QString code = QStringLiteral("E%1").arg(e, 4, 10, QLatin1Char('0'));
        emp.params(0).setValue(code);
        emp.params(1).setValue(QStringLiteral("社員%1").arg(e));
        emp.params(2).setValue(QStringLiteral("シャイン%1").arg(e));
        emp.params(3).setValue(sections[e % 3]);
        // Dividing by 3 first makes the affiliation change only after all three sections have had
        // a turn, so any nine employees in a row cover all nine pairs; e = 4 gives 支店 with キッチン.
        emp.params(4).setValue(belongs[(e / 3) % 3]);
        emp.execSql();
        for (QDate d = First; d <= Last; d = d.addDays(1)) {
            spec.params(0).setValue(d);
            spec.params(1).setValue(code);
            spec.params(2).setValue(shifts[(e + d.day()) % 4]);
            // Employee 0 gets a 1 on the 29th, employee 1 on the 28th. The values 2 and 3 are not
            // stored, so their counts in Counts come out as zero.
            spec.params(3).setValue((e + d.day()) % 29 == 0 ? 1 : 0);
            spec.params(4).setValue(d.day() % 7 == 0 ? 0.25 : 0.0);
            spec.execSql();
        }
    }
    transaction.commit();
}

// Steps a statement to its end reading every column; returns the row count.
int readAll(sqlite3 *db, const QString &sql, const QList<QByteArray> &values)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    checkSqlite(sqlite3_prepare_v2(db, text.constData(), -1, &stmt, nullptr), db);
    // Positional "?1".. or the screen's own names.
    const char *const names[] = {":SDate", ":EDate", ":Code"};
    for (int i = 0; i < values.size(); ++i) {
        // The lookup gives 0 for a name the statement lacks, and the value then goes to place i +
        // 1. So :EDate is found wherever the screen's statement has it, while plainSql's ?2 takes
        // the second value. The values must come in the order of names, at most three of them.
        const int named = sqlite3_bind_parameter_index(stmt, names[i]);
        sqlite3_bind_text(stmt, named > 0 ? named : i + 1, values.at(i).constData(), -1, SQLITE_TRANSIENT);
    }
    const int rows = stepAllRows(db, stmt);
    // A statement left open would make the sqlite3_close at the end of main() fail.
    sqlite3_finalize(stmt);
    return rows;
}

// Nine sums joined by commas: an empty prefix gives the planned columns, "K" the actual ones, as
// in SUM(A.KPay).
QString sums(const char *prefix)
{
    QStringList out;
    for (const char *n :
        {"Allo1Time", "Allo2Time", "Allo3Time", "Allo4Time", "TotalTime", "Pay", "ComExp", "Adjust", "Wages"})
        out << QStringLiteral("SUM(A.%1%2)").arg(QLatin1String(prefix), QLatin1String(n));
    return out.join(u',');
}

// A comparison is 1 or 0 in SQLite, so each SUM counts the rows where it holds. These are eight
// columns.
const QString Counts = QStringLiteral(
    "SUM(A.TotalTime>0),SUM(A.KTotalTime>0),SUM(A.Date IN (SELECT Date FROM Calendar WHERE Holiday=1) AND "
    "A.KTotalTime>0),SUM(A.Vacation=1),SUM(A.Vacation=2),SUM(A.Vacation=3),SUM(A.G1>0),SUM(A.G2>0)");

// The same totals in plain SQLite: per group and a total row.
QString plainSql(int tab)
{
    // Eighteen columns, nine planned and nine actual.
    const QString both = sums("") + u',' + sums("K");
    QStringList totals;
    // 26 is the eight counts plus the eighteen sums. A column added to Counts or sums() must be
    // added to both loops, since SQLite refuses a WITH column list whose length differs from its
    // SELECT.
    for (int i = 1; i <= 26; ++i)
        totals << QStringLiteral("SUM(c%1)").arg(i);
    QStringList named;
    for (int i = 1; i <= 26; ++i)
        named << QStringLiteral("c%1").arg(i);
    switch (tab) {
    case 1:
    case 3:
        // Summed per code first, the employees joined to the sums; a whole
        // year scanned rather than read through the date index.
        return QStringLiteral("WITH R(Code, Name, %3) AS MATERIALIZED (SELECT S.*, B.Name FROM (SELECT A.Code, %1, %2 "
                              "FROM scheSpec A WHERE A.Date%5 BETWEEN ?1 AND ?2 GROUP BY A.Code) S "
                              "JOIN Employee1 B ON S.Code=B.Code) "
                              "SELECT 1, * FROM R UNION ALL SELECT 0, '', '', %4 FROM R ORDER BY 1, 2")
            .arg(Counts, both, named.join(u','), totals.join(u','), tab == 3 ? QStringLiteral(" || ''") : QString());
    // One employee and one span of days per run, so at most one row; main() runs it once for each
    // month and once for the whole period.
    case 2:
        return QStringLiteral("SELECT A.Code, %1, %2 FROM scheSpec A "
                              "WHERE A.Date BETWEEN ?1 AND ?2 AND A.Code=?3 GROUP BY A.Code")
            .arg(Counts, both);
    // The LEFT JOIN keeps 臨時, which has no clsPattern row; its ID is NULL, and SQLite sorts NULL
    // first. Rows with an empty shift are left out.
    case 4:
        return QStringLiteral("SELECT S.*, P.ID, P.Note, P.Color1, P.Color2 FROM (SELECT A.Shift, "
                              "SUM(A.TotalTime>0), SUM(A.KTotalTime>0), %1 FROM scheSpec A "
                              "JOIN Employee1 B ON A.Code=B.Code WHERE A.Date BETWEEN ?1 AND ?2 AND A.Shift<>'' "
                              "GROUP BY A.Shift) S LEFT JOIN clsPattern P ON S.Shift=P.Name ORDER BY P.ID")
            .arg(both);
    case 5:
        return QStringLiteral("SELECT S.ID, MIN(B.SecName), SUM(A.TotalTime>0), SUM(A.KTotalTime>0), %1, "
                              "MIN(S.Color1), MIN(S.Color2) FROM scheSpec A JOIN Employee1 B ON A.Code=B.Code "
                              "JOIN clsSection S ON B.SecName=S.Name WHERE A.Date BETWEEN ?1 AND ?2 "
                              "GROUP BY S.ID ORDER BY S.ID")
            .arg(both);
    default:
        return QStringLiteral("SELECT S.ID, MIN(B.AffName), SUM(A.TotalTime>0), SUM(A.KTotalTime>0), %1, "
                              "MIN(S.Color1), MIN(S.Color2) FROM scheSpec A JOIN Employee1 B ON A.Code=B.Code "
                              "JOIN clsBelong S ON B.AffName=S.Name WHERE A.Date BETWEEN ?1 AND ?2 "
                              "GROUP BY S.ID ORDER BY S.ID")
            .arg(both);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // With "--server" the shop is a database on a server of its own, and
    // each tab's load is compared with the same reads through plain libpq.
    const bool onServer = BenchServer::serverWanted(argc, argv);
    BenchServer::ServerShop server("bench_summaries");
    BenchShop bench;
    if (onServer && !server.prepare(bench, QStringLiteral("summaries")))
        return BenchExit::CannotRun;
    if (!bench.open())
        return BenchExit::CannotRun;
    {
        DbQuery basic(dm1->dbDatabase1);
        basic.setSqlText(QStringLiteral("UPDATE BasicInf SET SimeMonth = 4, SimeMode = 0, SimeDate = 5"));
        basic.execSql();
    }
    fill(*dm1->dbDatabase1);
    // Taken after fill(), so the comparison side holds the same rows as the screen's database.
    const QString copy
        = onServer ? server.openTables(dm1->sharedTables()) : copyBenchShop(bench.home, dm1->sharedTables());
    for (DbTable *t : dm1->sharedTables())
        t->refresh();

    TfmSmtable screen;
    screen.resize(1200, 800);
    if (!screen.SetUpAllTabs()) {
        return benchCannotRun("the screen's set-up failed");
    }
    screen.ComboBox4->setCurrentIndex(0);
    screen.ComboBox5->setCurrentIndex(0);
    for (int tab = 0; tab < TfmSmtable::TabCount; ++tab)
        screen.picker(tab)->setDate(tab == 2 || tab == 3 ? First : QDate(2024, 5, 1));

    sqlite3 *plain = onServer ? nullptr : openPlain(copy);

    static const char *const captions[]
        = {"日次集計表", "月集計表", "月次集計表", "年集計表", "パターン集計", "部門集計", "所属集計"};
    bool met = true;
    ResultHash hash;
    for (int tab = 0; tab < TfmSmtable::TabCount; ++tab) {
        // The tab is brought to the front before the clock starts, so bestOf times only LoadTab.
        screen.PageControl1->setCurrentIndex(tab);
        const auto load = [&] { screen.LoadTab(tab); };
        const double best = bestOf(5, load);
        const int gridRows = screen.grid(tab)->RowCount();
        // The grid is hashed after the timing, so hashing costs the screen nothing, and the hash
        // covers what all seven tabs show.
        addGrid(hash, *screen.grid(tab));
        if (onServer) {
            // The call stands before met, because && would otherwise skip the comparison of the
            // remaining tabs once one had failed.
            met = server.compare(captions[tab], best, load) && met;
            continue;
        }
        // The period is read back from the picker, so the plain statement covers the days the
        // screen loaded.
        const TPeriod p = screen.picker(tab)->period();
        const QList<QByteArray> values
            = {p.Start.toString(Qt::ISODate).toUtf8(), p.End.toString(Qt::ISODate).toUtf8(), QByteArray("E0000")};
        // The daily, section and affiliation totals are one statement: the
        // screen's own, on the copy.
        const DbQuery *own = tab == 0 ? screen.tbSumNitiji
            : tab == 5                ? screen.tbSumBumon
            : tab == 6                ? screen.tbSumBelong
                                      : nullptr;
        const QString sql = own ? own->sqlText() : plainSql(tab);
        // Only as many values are passed as the statement has places: the pattern statement has no
        // ?3 and gets just the two dates.
        const int bound = sql.contains(QLatin1String("?3")) || sql.contains(QLatin1String(":Code")) ? 3 : 2;
        int rows = 0;
        const double plainBest = bestOf(5, [&] {
            if (tab == 2) {
                // Twelve months and the year, as the screen totals them.
                rows = 0;
                for (int m = 0; m < 13; ++m) {
                    // Rounds 0 to 11 take one month each and round 12 the whole period. With a
                    // start of 1 April, m = 1 runs from 1 May to 1 June less a day, 31 May.
                    const QDate from = m < 12 ? p.Start.addMonths(m) : p.Start;
                    const QDate to = m < 12 ? p.Start.addMonths(m + 1).addDays(-1) : p.End;
                    rows += readAll(plain, sql,
                        {from.toString(Qt::ISODate).toUtf8(), to.toString(Qt::ISODate).toUtf8(), values.at(2)});
                }
            } else {
                rows = readAll(plain, sql, values.mid(0, bound));
            }
        });
        const double ratio = benchRatio(best, plainBest, captions[tab]);
        // One failing tab keeps met false to the end. Both limits apply: a ratio of 2.5 still
        // fails if the screen needs 0.35 s. The row check keeps a nearly empty grid from passing
        // as a fast one.
        met = met && ratio <= 3.0 && best < 0.3 && gridRows > 3;
        std::printf("%s: screen %.3f s, sqlite %.3f s, ratio %.2fx (%d grid rows, %d result rows)\n", captions[tab],
            best, plainBest, ratio, gridRows, rows);
    }
    std::printf("results hash %016llx\n", static_cast<unsigned long long>(hash.value));
    BenchTargets targets;
    if (onServer) {
        targets.check(met, "within 2x of plain libpq on the server on every tab");
        return targets.exitCode();
    }
    targets.check(met, "ratio at most 3.00 and the screen under 0.3 s on every tab");
    // Reached only without the server, where plain was opened; the server run has returned above.
    sqlite3_close(plain);
    return targets.exitCode();
}
