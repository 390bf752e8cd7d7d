// Building the shift mails of 300 recipients over 31 planned days (9,300
// planned rows): "送信メール作成" on the mail screen, next to plain SQLite
// reading the same rows (the recipients and the range's planned rows, every
// column read).
//
// Prints "seconds S.SSS" (best of 5) and "ratio R.RRx". Targets: under 0.3 s
// and within 3x.

#include "BenchShop.h"
#include "BenchTarget.h"
#include "GridHash.h"

#include "core/Globals.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "views/uStMail.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Main requires the screen to report this many mails, so each employee that fill adds has to
// qualify for one.
constexpr int Recipients = 300;
// Both ends are inclusive: daysTo gives 30 from the 1st to the 31st, and the code adds 1 to get 31
// days. The plain reads take the same range as text literals in readAll, so a change here has to
// be made there too, or the two sides read different rows.
const QDate First(2024, 5, 1);
const QDate Last(2024, 5, 31);

void fill(DbDatabase &db)
{
    DbTransaction transaction(db);
    DbQuery emp(&db), spec(&db);
    // Every employee is stored as '在職' with eMailchk 1, which is what the WHERE clause of the
    // plain read selects; a different value would take the employee out of that read.
    emp.setSqlText(
        QStringLiteral("INSERT INTO Employee1 (Code, Name, RetiCls, eMail, eMailchk) VALUES (?, ?, '在職', ?, 1)"));
    spec.setSqlText(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, "
                                   "StTime1, EdTime1, StTime2, EdTime2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QString names[]
        = {QStringLiteral("早番"), QStringLiteral("遅番"), QStringLiteral("中番"), QStringLiteral("休み")};
    for (int e = 0; e < Recipients; ++e) {
        // The number is padded to four digits, 7 giving E0007, so ordering by the Code text is
        // also ordering by number.
        const QString code = QStringLiteral("E%1").arg(e, 4, 10, QLatin1Char('0'));
        emp.params(0).setValue(code);
        emp.params(1).setValue(QStringLiteral("社員%1").arg(e));
        emp.params(2).setValue(QStringLiteral("e%1@example.com").arg(e));
        emp.execSql();
        for (QDate d = First; d <= Last; d = d.addDays(1)) {
            // The pattern moves on by one each day and is offset by employee: employee 0 has index
            // 1 (遅番) on 1 May, and employee 2 has index 3 (休み) that day. Four days in a row give
            // an employee all four patterns.
            const int kind = (e + d.day()) % 4;
            const bool off = kind == 3;
            spec.params(0).setValue(d);
            spec.params(1).setValue(code);
            spec.params(2).setValue(names[kind]);
            // Hours are decimal numbers that agree with each other. Kind 1 runs from 10.0 to 18.5,
            // split into 10.0-14.0 and 15.0-18.5, which is 4 + 3.5 = the 7.5 stored as TotalTime.
            // A day off stores nulls for the times but 0.0 for the total.
            spec.params(3).setValue(off ? QVariant() : QVariant(9.0 + kind));
            spec.params(4).setValue(off ? QVariant() : QVariant(17.5 + kind));
            spec.params(5).setValue(off ? 0.0 : 7.5);
            spec.params(6).setValue(off ? QVariant() : QVariant(9.0 + kind));
            spec.params(7).setValue(off ? QVariant() : QVariant(13.0 + kind));
            spec.params(8).setValue(off ? QVariant() : QVariant(14.0 + kind));
            spec.params(9).setValue(off ? QVariant() : QVariant(17.5 + kind));
            spec.execSql();
        }
    }
    // Main copies the shop straight after fill returns, and the copy has to hold these rows, so
    // they are committed here.
    transaction.commit();
}

int readAll(sqlite3 *db, const char *sql)
{
    // Dates are compared as text in year-month-day form. The employee query has no date condition
    // of its own; it mentions ?1 and ?2 in tests that hold for any non-null value, so both queries
    // can go through this one helper.
    return readAllRows(db, sql, "2024-05-01", "2024-05-31");
}

double plainSqlite(const QString &file, int &rows)
{
    // The connection is opened before the timer starts and closed after it is read, so only the
    // two queries are timed.
    sqlite3 *db = openPlain(file);
    QElapsedTimer timer;
    timer.start();
    // This assignment discards the count of an earlier pass and the next statement adds to it, so
    // rows ends as one pass's total: 300 employees + 9,300 planned rows = 9,600.
    rows = readAll(db,
        "SELECT Code, Name, eMail, eMailchk FROM Employee1 WHERE eMailchk=1 "
        "AND (RetiCls <> '退職' OR RetiCls IS NULL) AND ?1 IS NOT NULL AND ?2 IS NOT NULL ORDER BY Code");
    rows += readAll(db,
        "SELECT Code, Date, Shift, StartTime, EndTime, TotalTime, StTime1, EdTime1, StTime2, EdTime2 "
        "FROM scheSpec WHERE Date BETWEEN ?1 AND ?2 ORDER BY Code, Date");
    const double seconds = secondsOf(timer);
    sqlite3_close(db);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchShop bench;
    if (!bench.open())
        return BenchExit::CannotRun;
    fill(*dm1->dbDatabase1);
    // Taken after the fill and before the screen runs, so the plain reads see the filled rows and
    // none of the screen's later writes.
    const QString copy = copyBenchShop(bench.home, dm1->sharedTables());

    double best = 1e9;
    int created = 0;
    ResultHash hash;
    {
        TfmStMail screen;
        screen.tpSDate->setDate(First);
        screen.tpEDate->setDate(Last);
        best = bestOf(5, [&] { screen.eMailmaking->trigger(); });
        // Read after five passes and later compared with 300, so it has to be the count of one
        // pass and not a running sum.
        created = screen.CreatedCount;
        // Every stored mail, each column as text.
        DbQuery &bodies = *screen.tbbody;
        for (bodies.first(); !bodies.eof(); bodies.next())
            for (const char *name : {"id", "ck", "code", "name", "Mail", "body", "Result"}) {
                const DbField *field = bodies.fieldByName(QString::fromLatin1(name));
                // The null flag goes in ahead of the text, so a null column and an empty text give
                // different hashes.
                hash.add(uint64_t(field->isNull()));
                addText(hash, field->asString());
            }
    }
    // A wrong number of mails means the time measured some other work, so the run ends as one that
    // could not be measured, before any figure is printed.
    if (created != Recipients) {
        return benchCannotRun("the screen built %d mails", created);
    }
    // The quickest of five passes, as the screen's.
    int rows = 0;
    double plain = 1e9;
    for (int pass = 0; pass < 5; ++pass)
        plain = std::min(plain, plainSqlite(copy, rows));
    std::printf("送信メール作成: %d mails from %d planned rows (best of 5)\n", created,
        Recipients * int(First.daysTo(Last) + 1));
    std::printf("plain SQLite reading the same rows: %d rows in %.3f s (best of 5)\n", rows, plain);
    // Printed for comparing runs by eye or script; it plays no part in the exit code.
    std::printf("results hash %016llx\n", static_cast<unsigned long long>(hash.value));
    std::printf("seconds %.3f\n", best);
    const double ratio = benchRatio(best, plain, "the mail bodies");
    std::printf("ratio %.2fx\n", ratio);
    BenchTargets targets;
    targets.check(best < 0.3, "under 0.3 s");
    targets.check(ratio <= 3, "within 3x");
    return targets.exitCode();
}
