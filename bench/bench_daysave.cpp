// Saving one day of 300 employees on the planned-shift screen with every row
// marked (TfmStSpec::SaveShifts: a delete and an insert per row, the day's
// man-hour rows and the lock stamp in one transaction), next to plain SQLite
// (synchronous=FULL) writing the same rows on a copy of the same database
// taken before the runs. The shop is a working one: its 就業時間帯 band is
// painted, so every row is computed with its wages. Each side saves five
// times, two plans in turn; the baseline writes the values the screen wrote
// for each plan, the lock row's time and count of saves too, and the rows
// both leave are compared by a checksum. The target is 50 ms per save.
// Exit codes as BenchTarget.h says: 2 when the case cannot be run.

#include "BenchShop.h"
#include "BenchTarget.h"
#include "ResultHash.h"

#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"
#include "core/EditLocks.h"
#include "core/Globals.h"
#include "core/SessionSettings.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "shiftplan/StSpecDaysPicker.h"
#include "shiftplan/uStSpec.h"

#include "controls/StrGridEx.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Employees = 300;
constexpr int Rounds = 5;
constexpr double TargetMs = 50;
const QDate Day(2024, 5, 20);

QByteArray planBytes(int code)
{
    QByteArray bytes(120, '\0');
    for (int i = 4; i < 40; ++i)
        bytes[i] = char(i >= 20 && i < 24 ? 80 : code);
    return bytes;
}

void fill(DbDatabase &db)
{
    DbTransaction transaction(db);
    DbQuery emp(&db), wage(&db), spec(&db), card(&db), ninji(&db);
    emp.setSqlText(QStringLiteral(
        "INSERT INTO Employee1 (Code, Name, SecName, WorkName, RetiCls) VALUES (?, ?, '本店', '', '在職')"));
    wage.setSqlText(QStringLiteral("INSERT INTO Employee2 (Code, Payday, Hourpay1, ComExp) VALUES (?, ?, ?, 300)"));
    spec.setSqlText(
        QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime, worksch) VALUES (?, ?, '早番', 8, ?)"));
    card.setSqlText(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime) VALUES (?, ?, '8:55', '18:05')"));
    for (int e = 0; e < Employees; ++e) {
        const QString code = QStringLiteral("E%1").arg(e, 4, 10, QLatin1Char('0'));
        emp.params(0).setValue(code);
        emp.params(1).setValue(QStringLiteral("社員%1").arg(e));
        emp.execSql();
        wage.params(0).setValue(code);
        wage.params(1).setValue(QDate(2024, 1, 1));
        wage.params(2).setValue(1000.0 + e);
        wage.execSql();
        spec.params(0).setValue(Day);
        spec.params(1).setValue(code);
        spec.params(2).setValue(planBytes(1));
        spec.execSql();
        if (e % 2 == 0) {
            card.params(0).setValue(Day);
            card.params(1).setValue(code);
            card.execSql();
        }
    }
    ninji.setSqlText(
        QStringLiteral("INSERT INTO scheNinji (Dates, Section, AType, A01, T01) VALUES (?, '<全部門>', ?, 10, 10)"));
    for (int type : {2, 4, 6}) {
        ninji.params(0).setValue(Day);
        ninji.params(1).setValue(type);
        ninji.execSql();
    }
    // The 就業時間帯 band as a shop paints it in 基本情報: ordinary work
    // from 8:00, night work from 22:00 to 5:00, ordinary again after.
    QByteArray band(120, '\1');
    for (int i = 56; i < 84; ++i)
        band[i] = '\3';
    DbQuery basic(&db);
    basic.setSqlText(QStringLiteral("UPDATE BasicInf SET worksch=?, Starttime=8"));
    basic.params(0).setValue(band);
    basic.execSql();
    transaction.commit();
}

// One row as SQLite holds it: each column's type and value.
struct PlainValue
{
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    QByteArray bytes;
};
using PlainRow = std::vector<PlainValue>;

// What one save of a plan left: the day's planned rows in code order, its
// man-hour rows and the lock row's time, read back from the file.
struct SavedDay
{
    std::vector<std::string> specColumns, ninjiColumns;
    std::vector<PlainRow> spec, ninji;
    PlainValue lockTime;
};

std::vector<PlainRow> readRows(sqlite3 *db, const char *sql, std::vector<std::string> *columns)
{
    sqlite3_stmt *stmt = nullptr;
    checkSqlite(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db);
    const std::string date = Day.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    sqlite3_bind_text(stmt, 1, date.c_str(), -1, SQLITE_TRANSIENT);
    if (columns)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            columns->push_back(sqlite3_column_name(stmt, c));
    std::vector<PlainRow> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        PlainRow row(size_t(sqlite3_column_count(stmt)));
        for (int c = 0; c < int(row.size()); ++c) {
            PlainValue &v = row[size_t(c)];
            v.type = sqlite3_column_type(stmt, c);
            if (v.type == SQLITE_INTEGER)
                v.integer = sqlite3_column_int64(stmt, c);
            else if (v.type == SQLITE_FLOAT)
                v.real = sqlite3_column_double(stmt, c);
            else if (v.type != SQLITE_NULL)
                v.bytes = QByteArray(
                    static_cast<const char *>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c));
        }
        rows.push_back(std::move(row));
    }
    checkSqlite(rc, db);
    sqlite3_finalize(stmt);
    return rows;
}

const char *const SpecRowsSql = "SELECT * FROM scheSpec WHERE Date=?1 ORDER BY Code";
const char *const NinjiRowsSql = "SELECT * FROM scheNinji WHERE Dates=?1 ORDER BY Section, AType";
const char *const LockRowSql = "SELECT LockTime, LockInt FROM Tablelist WHERE TableName='scheSpec' AND ?1 IS NOT NULL";

SavedDay readSavedDay(const QString &file)
{
    sqlite3 *db = openPlain(file, true);
    SavedDay day;
    day.spec = readRows(db, SpecRowsSql, &day.specColumns);
    day.ninji = readRows(db, NinjiRowsSql, &day.ninjiColumns);
    const std::vector<PlainRow> lock = readRows(db, LockRowSql, nullptr);
    if (lock.size() != 1)
        benchEndCannotRun("the lock row of scheSpec is missing");
    day.lockTime = lock.front().front();
    sqlite3_close(db);
    return day;
}

void bindValue(sqlite3_stmt *stmt, int index, const PlainValue &v)
{
    switch (v.type) {
    case SQLITE_INTEGER:
        sqlite3_bind_int64(stmt, index, v.integer);
        break;
    case SQLITE_FLOAT:
        sqlite3_bind_double(stmt, index, v.real);
        break;
    case SQLITE_TEXT:
        sqlite3_bind_text(stmt, index, v.bytes.constData(), int(v.bytes.size()), SQLITE_STATIC);
        break;
    case SQLITE_BLOB:
        sqlite3_bind_blob(stmt, index, v.bytes.constData(), int(v.bytes.size()), SQLITE_STATIC);
        break;
    default:
        sqlite3_bind_null(stmt, index);
    }
}

std::string insertSql(const char *table, const std::vector<std::string> &columns)
{
    std::string names, marks;
    for (size_t i = 0; i < columns.size(); ++i) {
        names += (i ? ", " : "") + columns[i];
        marks += i ? ", ?" : "?";
    }
    return std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + marks + ")";
}

// The same saves in plain SQLite: per row a DELETE and an INSERT of the
// values the screen wrote for that plan, the man-hour rows replaced, the
// lock row stamped with its time and one more save, one transaction.
std::vector<double> plainSqlite(const QString &file, const SavedDay plans[2])
{
    sqlite3 *db = openPlainCopy(file);
    sqlite3_stmt *del, *ins, *ninjiDel, *ninjiIns, *stamp;
    auto prepare = [&](const std::string &sql, sqlite3_stmt **s) {
        checkSqlite(sqlite3_prepare_v2(db, sql.c_str(), -1, s, nullptr), db);
    };
    auto run = [&](sqlite3_stmt *s) {
        checkSqlite(sqlite3_step(s), db);
        sqlite3_reset(s);
    };
    std::vector<double> times;
    const std::string date = Day.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    for (int round = 0; round < Rounds; ++round) {
        const SavedDay &plan = plans[round % 2];
        QElapsedTimer timer;
        timer.start();
        checkSqlite(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        prepare("DELETE FROM scheSpec WHERE Date=?1 AND Code=?2", &del);
        prepare(insertSql("scheSpec", plan.specColumns), &ins);
        prepare("DELETE FROM scheNinji WHERE Dates=?1 AND Section=?2 AND AType=?3", &ninjiDel);
        prepare(insertSql("scheNinji", plan.ninjiColumns), &ninjiIns);
        prepare("UPDATE Tablelist SET LockTime=?1, LockInt=COALESCE(LockInt, 0) % 1000000000 + 1 "
                "WHERE TableName='scheSpec'",
            &stamp);
        const int code
            = int(std::find(plan.specColumns.begin(), plan.specColumns.end(), "Code") - plan.specColumns.begin());
        for (const PlainRow &row : plan.spec) {
            sqlite3_bind_text(del, 1, date.c_str(), -1, SQLITE_STATIC);
            bindValue(del, 2, row[size_t(code)]);
            run(del);
            for (size_t c = 0; c < row.size(); ++c)
                bindValue(ins, int(c) + 1, row[c]);
            run(ins);
        }
        // The day's three man-hour rows go; those the plan has come back.
        for (int type : {2, 4, 6}) {
            sqlite3_bind_text(ninjiDel, 1, date.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ninjiDel, 2, "<全部門>", -1, SQLITE_STATIC);
            sqlite3_bind_int(ninjiDel, 3, type);
            run(ninjiDel);
        }
        for (const PlainRow &row : plan.ninji) {
            for (size_t c = 0; c < row.size(); ++c)
                bindValue(ninjiIns, int(c) + 1, row[c]);
            run(ninjiIns);
        }
        bindValue(stamp, 1, plan.lockTime);
        run(stamp);
        for (sqlite3_stmt *s : {del, ins, ninjiDel, ninjiIns, stamp})
            sqlite3_finalize(s);
        checkSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    sqlite3_close(db);
    return times;
}

// Every column of the rows the saves left for the day (planned rows in code
// order, man-hour rows, the lock row's time and count of saves), read back
// from the file: integers, reals by their bits, texts and blobs by their
// bytes.
uint64_t savedRowsHash(const QString &file)
{
    sqlite3 *db = openPlain(file, true);
    ResultHash hash;
    for (const char *sql : {SpecRowsSql, NinjiRowsSql, LockRowSql})
        for (const PlainRow &row : readRows(db, sql, nullptr))
            for (const PlainValue &v : row) {
                hash.add(uint64_t(v.type));
                if (v.type == SQLITE_INTEGER)
                    hash.add(uint64_t(v.integer));
                else if (v.type == SQLITE_FLOAT)
                    hash.add(v.real);
                else if (v.type != SQLITE_NULL)
                    hash.add(v.bytes.constData(), int(v.bytes.size()));
            }
    sqlite3_close(db);
    return hash.value;
}

double best(const std::vector<double> &times)
{
    return *std::min_element(times.begin(), times.end());
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Clock::setFixed(QDateTime(Day, QTime(10, 30)));
    BenchShop bench;
    if (!bench.open())
        return benchCannotRun("the shop cannot be created");
    fill(*dm1->dbDatabase1);

    // The baseline works on a copy taken before the runs.
    const QString shopFile = bench.home.filePath(QStringLiteral("shop/zavurad.db"));
    const QString copy = copyBenchShop(bench.home, dm1->sharedTables());
    dm1->tbBasicInf->refresh();
    if (!LoadBasicInf(CurrentBasicInf))
        return benchCannotRun("the shop's 基本情報 cannot be read");

    auto screen = std::make_unique<TfmStSpec>();
    screen->setShownDate(Day);
    if (!screen->PrepareScreen())
        return benchCannotRun("the planned-shift screen cannot be prepared");
    screen->SpecDaysPicker->setDate(Day);
    if (!screen->LoadCurrentView() || screen->EditGrid1->RowCount() != Employees)
        return benchCannotRun("the day does not load (%d rows)", screen->EditGrid1->RowCount());

    std::vector<double> times;
    SavedDay plans[2];
    for (int round = 0; round < Rounds; ++round) {
        const QByteArray plan = planBytes(round % 2 == 0 ? 3 : 7);
        if (!screen->TakeEditLock())
            return benchCannotRun("the planned shifts cannot be locked");
        for (int r = 0; r < Employees; ++r) {
            TMyData *d = screen->rowData(r);
            for (int i = 0; i < 120; ++i) {
                d->PlanSlots[size_t(i)] = quint8(plan[i]);
                screen->EditGrid2->setCells(i, r, QString::number(int(plan[i])));
            }
            screen->RecalcRow(r);
            screen->EditGrid1->setCells(4, r, QStringLiteral("*"));
        }
        QElapsedTimer timer;
        timer.start();
        const bool ok = screen->SaveShifts();
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (!ok)
            return benchCannotRun("SaveShifts refused the save");
        // What the screen wrote for each plan is what the baseline writes.
        if (round < 2)
            plans[round] = readSavedDay(shopFile);
    }
    // Every row was written, with its wages: the band pays.
    DbQuery count(dm1->dbDatabase1);
    count.setSqlText(QStringLiteral("SELECT COUNT(*), SUM(Wages>0) FROM scheSpec WHERE Date=? AND TotalTime>0"));
    count.params(0).setValue(Day);
    count.open();
    const int rows = count.field(0)->asInteger();
    const int paid = count.field(1)->asInteger();
    count.close();
    if (rows != Employees || paid != Employees)
        return benchCannotRun("SaveShifts wrote %d rows, %d of them with wages", rows, paid);

    const uint64_t checksum = savedRowsHash(shopFile);
    const std::vector<double> plain = plainSqlite(copy, plans);
    const uint64_t plainChecksum = savedRowsHash(copy);
    std::printf("TfmStSpec::SaveShifts, %d marked rows + man-hours + lock stamp: median %.1f ms, best %.1f ms\n",
        Employees, median(times), best(times));
    std::printf("plain SQLite writing the same rows, man-hour rows and stamp: median %.1f ms, best %.1f ms\n",
        median(plain), best(plain));
    std::printf("checksum of the rows written (read back): screen %016llx, plain SQLite %016llx\n",
        (unsigned long long)checksum, (unsigned long long)plainChecksum);
    std::printf("ratio %.1fx (medians)\n", benchRatio(median(times), median(plain), "the day save"));
    BenchTargets targets;
    targets.check(checksum == plainChecksum, "plain SQLite leaves the same rows (checksum)");
    targets.check(
        median(times) <= TargetMs && median(times) <= 2 * median(plain), "%.0f ms per save and within 2x", TargetMs);
    screen.reset();
    return targets.exitCode();
}
