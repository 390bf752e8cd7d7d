#pragma once

#include "BenchTarget.h"

#include "core/DbSchema.h"
#include "core/Globals.h"
#include "core/SessionSettings.h"
#include "core/udm1.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A benchmark runs unattended: a message box the program shows ends it,
// saying what the box said.
class BenchResponder : public Dialogs::Responder
{
public:
    int message(const Dialogs::Message &message) override
    {
        benchEndCannotRun("the program showed: %s", qPrintable(message.text));
    }
    bool color(QColor &) override { return false; }
    QString file(const Dialogs::FileRequest &) override { return QString(); }
};

// A new shop database in the folder "shop" of a temporary home, opened by the
// data module with its own settings file, as the program opens its database.
// settings, when given, writes to the settings file before the data module
// reads it; session, when given, changes the connection settings (to open a
// database on a server instead). False (after saying so) when it cannot be
// created.
inline bool openBenchShop(const QTemporaryDir &home, std::unique_ptr<TMemIniFile> &ini, std::unique_ptr<Tdm1> &module,
    const std::function<void(TMemIniFile &)> &settings = {}, const std::function<void(TSessionInfo &)> &session = {})
{
    static BenchResponder responder;
    Dialogs::setResponder(&responder);
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("share")).toUtf8());
    ini = std::make_unique<TMemIniFile>(home.filePath(QStringLiteral("bench.ini")));
    IniSettings = ini.get();
    if (settings)
        settings(*ini);
    module = std::make_unique<Tdm1>();
    dm1 = module.get();

    TSessionInfo info;
    LoadSessionInfo(info);
    info.LocalDatabase = home.filePath(QStringLiteral("shop"));
    if (session)
        session(info);
    ConfigureSession(info);
    dm1->dbSession1->open();
    if (!EstablishConnection(info) || !CreateMissingTables()) {
        benchCannotRun("the shop's database cannot be created");
        return false;
    }
    return true;
}

// Closes the shop opened by openBenchShop, as the program does at its end.
inline void closeBenchShop(std::unique_ptr<Tdm1> &module)
{
    for (DbTable *t : dm1->sharedTables())
        t->close();
    module.reset();
    dm1 = nullptr;
    IniSettings = nullptr;
}

// A benchmark's shop: its temporary home, settings file and data module,
// opened by open() and closed when it goes. session, when set before open(),
// changes the connection settings as openBenchShop's does.
struct BenchShop
{
    QTemporaryDir home;
    std::unique_ptr<TMemIniFile> ini;
    std::unique_ptr<Tdm1> module;
    std::function<void(TSessionInfo &)> session;

    BenchShop() = default;
    BenchShop(const BenchShop &) = delete;
    BenchShop &operator=(const BenchShop &) = delete;
    ~BenchShop()
    {
        if (module)
            closeBenchShop(module);
    }
    bool open(const std::function<void(TMemIniFile &)> &settings = {})
    {
        return openBenchShop(home, ini, module, settings, session);
    }
};

// A copy of the shop's database file, taken with the database closed, for the
// plain-SQLite side of a comparison; the given tables are open again after.
inline QString copyBenchShop(const QTemporaryDir &home, const QList<DbTable *> &reopen)
{
    const QString copy = home.filePath(QStringLiteral("plain.db"));
    dm1->dbDatabase1->close();
    QFile::copy(home.filePath(QStringLiteral("shop/zavurad.db")), copy);
    dm1->dbDatabase1->open();
    for (DbTable *t : reopen)
        t->open();
    return copy;
}

// Ends the benchmark on a SQLite error.
inline void checkSqlite(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        benchEndCannotRun("sqlite: %s", sqlite3_errmsg(db));
    }
}

// Steps a prepared statement to its end, reading every column as a caller
// would: a number as a number, a text or blob with its length (asking a
// number for its length would turn it into text, which no caller needs);
// returns the row count. The statement is left for the caller to reset or
// finalize.
inline int stepAllRows(sqlite3 *db, sqlite3_stmt *stmt)
{
    int rows = 0;
    double sink = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                sink += double(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                sink += sqlite3_column_double(stmt, c);
                break;
            case SQLITE_TEXT:
                sink += sqlite3_column_text(stmt, c)[0] + sqlite3_column_bytes(stmt, c);
                break;
            case SQLITE_BLOB:
                sink += (sqlite3_column_blob(stmt, c) != nullptr) + sqlite3_column_bytes(stmt, c);
                break;
            default:
                break;
            }
        }
        ++rows;
    }
    checkSqlite(rc, db);
    return sink < 0 ? -rows : rows;
}

// Steps a statement with the values bound as ?1, ?2... to its end, reading
// every column; returns the row count.
inline int readAllRows(sqlite3 *db, const char *sql, std::initializer_list<const char *> values)
{
    sqlite3_stmt *stmt = nullptr;
    checkSqlite(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db);
    int index = 0;
    for (const char *value : values)
        sqlite3_bind_text(stmt, ++index, value, -1, SQLITE_TRANSIENT);
    const int rows = stepAllRows(db, stmt);
    sqlite3_finalize(stmt);
    return rows;
}

// The same with the period bound as ?1 and ?2 ('yyyy-MM-dd' text).
inline int readAllRows(sqlite3 *db, const char *sql, const char *from, const char *to)
{
    return readAllRows(db, sql, {from, to});
}

// Opens a database file for plain SQLite; ends the benchmark when it cannot.
inline sqlite3 *openPlain(const QString &file, bool readOnly = false)
{
    sqlite3 *db = nullptr;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    checkSqlite(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr), db);
    return db;
}

// Seconds since the timer started.
inline double secondsOf(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// Runs the step the given number of times; the quickest run, in seconds.
inline double bestOf(int runs, const std::function<void()> &step)
{
    // BEROTRIM_BENCH_RUNS asks for more runs (for a profiler).
    runs = std::max(runs, qEnvironmentVariableIntValue("BEROTRIM_BENCH_RUNS"));
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        seconds.push_back(secondsOf(timer));
    }
    return *std::min_element(seconds.begin(), seconds.end());
}

// Opens a copy for plain SQLite to write as the engine does (full sync,
// rollback journal). Plain SQLite has none of the engine's storage-rule
// triggers (they call the engine's own functions): they go from the copy.
inline sqlite3 *openPlainCopy(const QString &file)
{
    sqlite3 *db = openPlain(file);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    std::vector<std::string> triggers;
    sqlite3_exec(
        db, "SELECT name FROM sqlite_master WHERE type='trigger'",
        [](void *list, int, char **values, char **) {
            static_cast<std::vector<std::string> *>(list)->push_back(values[0]);
            return 0;
        },
        &triggers, nullptr);
    for (const std::string &t : triggers)
        sqlite3_exec(db, ("DROP TRIGGER \"" + t + "\"").c_str(), nullptr, nullptr, nullptr);
    return db;
}

// Planned slots 4-39 worked with 20-23 a break: 9:00-18:00 with an hour's
// break from 13:00 on a day that starts at 8:00.
inline QByteArray benchPlannedSlots()
{
    QByteArray planned(120, '\0');
    for (int i = 4; i < 40; ++i)
        planned[i] = i >= 20 && i < 24 ? 80 : 1;
    return planned;
}

// Employees E0000 onwards, each with two pay rates (1,000 + e yen from
// 2024-01-01, 1,100 + e from 2024-05-16) and a punched time card for every
// day from first to last, marked pending or not; day(code, date, e) then
// adds what else that day holds. One transaction.
inline void fillPunchedStaff(DbDatabase &db, int employees, const QDate &first, const QDate &last, bool pending,
    const std::function<void(const QString &, const QDate &, int)> &day)
{
    DbTransaction transaction(db);
    DbQuery emp(&db), wage(&db), card(&db);
    emp.setSqlText(QStringLiteral("INSERT INTO Employee1 (Code, Name, RetiCls) VALUES (?, ?, '在職')"));
    wage.setSqlText(QStringLiteral("INSERT INTO Employee2 (Code, Payday, Hourpay1, ComExp) VALUES (?, ?, ?, 300)"));
    card.setSqlText(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime, KTime0, KTime1, flgSpec) "
                                   "VALUES (?, ?, ?, ?, ?, ?, %1)")
                        .arg(pending ? 1 : 0));
    for (int e = 0; e < employees; ++e) {
        const QString code = QStringLiteral("E%1").arg(e, 4, 10, QLatin1Char('0'));
        emp.params(0).setValue(code);
        emp.params(1).setValue(QStringLiteral("社員%1").arg(e));
        emp.execSql();
        for (const auto &[payday, rate] :
            {std::pair {QDate(2024, 1, 1), 1000.0}, std::pair {QDate(2024, 5, 16), 1100.0}}) {
            wage.params(0).setValue(code);
            wage.params(1).setValue(payday);
            wage.params(2).setValue(rate + e);
            wage.execSql();
        }
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            card.params(0).setValue(d);
            card.params(1).setValue(code);
            card.params(2).setValue(QStringLiteral("8:5%1").arg(e % 10));
            card.params(3).setValue(QStringLiteral("18:0%1").arg(d.day() % 10));
            card.params(4).setValue(QStringLiteral("13:00"));
            card.params(5).setValue(QStringLiteral("14:00"));
            card.execSql();
            day(code, d, e);
        }
    }
    transaction.commit();
}
