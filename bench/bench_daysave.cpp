// Saving one day of 300 employees on the planned-shift screen with every row
// marked (TfmStSpec::SaveShifts: a delete and an insert per row, the day's
// three man-hour rows and the lock stamp in one transaction), next to the
// same statements in plain SQLite (synchronous=FULL) on a copy of the same
// database taken before the runs. Each side saves five times, two plans in
// turn; the target is 50 ms per save.

#include "BenchShop.h"
#include "BenchTarget.h"
#include "ResultHash.h"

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
    transaction.commit();
}

const char *const floatColumns[]
    = {"StartTime", "EndTime", "BreakTime", "TotalTime", "Allo1Time", "Allo2Time", "Allo3Time", "Allo4Time", "StTime1",
        "EdTime1", "StTime2", "EdTime2", "Wages", "Nikyu", "Jikyu", "Pay", "ComExp", "Adjust", "KStartTime", "KEndTime",
        "KBreakTime", "KTotalTime", "KAllo1Time", "KAllo2Time", "KAllo3Time", "KAllo4Time", "KWages", "KNikyu",
        "KJikyu", "KPay", "KComExp", "KAdjust", "KBreak1", "KBreak2", "KBreak3", "G1", "G2", "G3", "G4"};

// The same save in plain SQLite: per row a DELETE and an INSERT of every
// column the screen writes, the three man-hour rows replaced, the lock row
// stamped, one transaction.
std::vector<double> plainSqlite(const QString &file)
{
    sqlite3 *db = openPlainCopy(file);

    std::string columns = "Date, Code, Shift, Note, NoteRGB, worksch, Vacation, RecogFlg, LastTime";
    std::string marks = "?, ?, ?, ?, ?, ?, ?, ?, ?";
    for (const char *c : floatColumns) {
        columns += std::string(", ") + c;
        marks += ", ?";
    }
    const std::string insertSql = "INSERT INTO scheSpec (" + columns + ") VALUES (" + marks + ")";
    std::string ninjiColumns = "Dates, Section, AType, T01";
    std::string ninjiMarks = "?, ?, ?, ?";
    for (int h = 1; h <= 30; ++h) {
        char name[8];
        std::snprintf(name, sizeof name, "A%02d", h);
        ninjiColumns += std::string(", ") + name;
        ninjiMarks += ", ?";
    }
    const std::string ninjiInsertSql = "INSERT INTO scheNinji (" + ninjiColumns + ") VALUES (" + ninjiMarks + ")";

    sqlite3_stmt *del, *ins, *ninjiDel, *ninjiIns, *stamp;
    auto prepare = [&](const std::string &sql, sqlite3_stmt **s) {
        checkSqlite(sqlite3_prepare_v2(db, sql.c_str(), -1, s, nullptr), db);
    };
    std::vector<double> times;
    const std::string date = Day.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    for (int round = 0; round < Rounds; ++round) {
        const QByteArray plan = planBytes(round % 2 == 0 ? 3 : 7);
        QElapsedTimer timer;
        timer.start();
        checkSqlite(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        prepare("DELETE FROM scheSpec WHERE Date=?1 AND Code=?2", &del);
        prepare(insertSql, &ins);
        prepare("DELETE FROM scheNinji WHERE Dates=?1 AND Section=?2 AND AType=?3", &ninjiDel);
        prepare(ninjiInsertSql, &ninjiIns);
        prepare("UPDATE Tablelist SET LockTime=?1 WHERE TableName='scheSpec'", &stamp);
        for (int e = 0; e < Employees; ++e) {
            char code[16];
            std::snprintf(code, sizeof code, "E%04d", e);
            sqlite3_bind_text(del, 1, date.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(del, 2, code, -1, SQLITE_TRANSIENT);
            checkSqlite(sqlite3_step(del), db);
            sqlite3_reset(del);
            sqlite3_bind_text(ins, 1, date.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 2, code, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, "早番", -1, SQLITE_STATIC);
            sqlite3_bind_null(ins, 4);
            sqlite3_bind_int(ins, 5, 0);
            sqlite3_bind_blob(ins, 6, plan.constData(), int(plan.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 7, 0);
            sqlite3_bind_int(ins, 8, 0);
            sqlite3_bind_text(ins, 9, "2024-05-20 10:30:00.000", -1, SQLITE_STATIC);
            for (int i = 0; i < int(std::size(floatColumns)); ++i)
                sqlite3_bind_double(ins, 10 + i, 8.0 + i);
            checkSqlite(sqlite3_step(ins), db);
            sqlite3_reset(ins);
        }
        for (int type : {2, 4, 6}) {
            sqlite3_bind_text(ninjiDel, 1, date.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ninjiDel, 2, "<全部門>", -1, SQLITE_STATIC);
            sqlite3_bind_int(ninjiDel, 3, type);
            checkSqlite(sqlite3_step(ninjiDel), db);
            sqlite3_reset(ninjiDel);
            sqlite3_bind_text(ninjiIns, 1, date.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ninjiIns, 2, "<全部門>", -1, SQLITE_STATIC);
            sqlite3_bind_int(ninjiIns, 3, type);
            sqlite3_bind_double(ninjiIns, 4, 10);
            for (int h = 0; h < 30; ++h)
                sqlite3_bind_double(ninjiIns, 5 + h, h == 0 ? 10 : 0);
            checkSqlite(sqlite3_step(ninjiIns), db);
            sqlite3_reset(ninjiIns);
        }
        sqlite3_bind_text(stamp, 1, "2024-05-20 10:30:00.000", -1, SQLITE_STATIC);
        checkSqlite(sqlite3_step(stamp), db);
        for (sqlite3_stmt *s : {del, ins, ninjiDel, ninjiIns, stamp})
            sqlite3_finalize(s);
        checkSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    sqlite3_close(db);
    return times;
}

// Every column of the rows the save left for the day (planned rows in code
// order, man-hour rows, the lock stamp), read back from the file: integers,
// reals by their bits, texts and blobs by their bytes.
uint64_t savedRowsHash(const QString &file)
{
    sqlite3 *db = openPlain(file, true);
    ResultHash hash;
    const std::string date = Day.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    for (const char *sql : {"SELECT * FROM scheSpec WHERE Date=?1 ORDER BY Code",
             "SELECT * FROM scheNinji WHERE Dates=?1 ORDER BY Section, AType",
             "SELECT LockTime FROM Tablelist WHERE TableName='scheSpec' AND ?1 IS NOT NULL"}) {
        sqlite3_stmt *stmt = nullptr;
        checkSqlite(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db);
        sqlite3_bind_text(stmt, 1, date.c_str(), -1, SQLITE_STATIC);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const int type = sqlite3_column_type(stmt, c);
                hash.add(uint64_t(type));
                if (type == SQLITE_INTEGER)
                    hash.add(uint64_t(sqlite3_column_int64(stmt, c)));
                else if (type == SQLITE_FLOAT)
                    hash.add(sqlite3_column_double(stmt, c));
                else if (type != SQLITE_NULL)
                    hash.add(sqlite3_column_blob(stmt, c), sqlite3_column_bytes(stmt, c));
            }
        checkSqlite(rc, db);
        sqlite3_finalize(stmt);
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
        return 1;
    fill(*dm1->dbDatabase1);

    // The baseline works on a copy taken before the runs.
    const QString copy = copyBenchShop(bench.home, dm1->sharedTables());

    auto screen = std::make_unique<TfmStSpec>();
    screen->setShownDate(Day);
    if (!screen->PrepareScreen()) {
        std::fprintf(stderr, "cannot prepare the screen\n");
        return 1;
    }
    screen->SpecDaysPicker->setDate(Day);
    if (!screen->LoadCurrentView() || screen->EditGrid1->RowCount() != Employees) {
        std::fprintf(stderr, "cannot load the day (%d rows)\n", screen->EditGrid1->RowCount());
        return 1;
    }

    std::vector<double> times;
    for (int round = 0; round < Rounds; ++round) {
        const QByteArray plan = planBytes(round % 2 == 0 ? 3 : 7);
        if (!screen->TakeEditLock()) {
            std::fprintf(stderr, "cannot lock the planned shifts\n");
            return 1;
        }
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
        if (!ok) {
            std::fprintf(stderr, "SaveShifts failed\n");
            return 1;
        }
    }
    DbQuery count(dm1->dbDatabase1);
    count.setSqlText(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Date=? AND TotalTime>0"));
    count.params(0).setValue(Day);
    count.open();
    const int rows = count.field(0)->asInteger();
    count.close();
    if (rows != Employees) {
        std::fprintf(stderr, "SaveShifts wrote %d rows\n", rows);
        return 1;
    }

    const uint64_t checksum = savedRowsHash(bench.home.filePath(QStringLiteral("shop/zavurad.db")));
    const std::vector<double> plain = plainSqlite(copy);
    std::printf("TfmStSpec::SaveShifts, %d marked rows + man-hours + lock stamp: median %.1f ms, best %.1f ms\n",
        Employees, median(times), best(times));
    std::printf("plain SQLite, same deletes, inserts, man-hour rows and stamp: median %.1f ms, best %.1f ms\n",
        median(plain), best(plain));
    std::printf("checksum of the rows written (read back): %016llx\n", (unsigned long long)checksum);
    std::printf("ratio %.1fx (medians)\n", median(times) / median(plain));
    BenchTargets targets;
    targets.check(
        median(times) <= TargetMs && median(times) <= 2 * median(plain), "%.0f ms per save and within 2x", TargetMs);
    screen.reset();
    return targets.exitCode();
}
