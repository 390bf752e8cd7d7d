#pragma once

#include "BenchTarget.h"

// A throw-away database server for the benchmarks that measure the program
// on a server: started with tests/support/pg_test_server.sh (unless
// BEROTRIM_TEST_SERVER names the folder of one that runs), its databases,
// plain libpq connections to them, and the capture of the statements the
// program sends, to be read again through plain libpq.

#include "platform/db/DbPgConnection.h"
#include "support/ServerConnInfo.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

namespace BenchServer {

using Server = ServerDb::ConnInfo;
using ServerDb::readConnInfo;

inline PGconn *connectTo(const Server &s, const QString &database)
{
    const QByteArray info
        = QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5 sslmode=disable application_name=bench")
              .arg(s.host)
              .arg(s.port)
              .arg(s.user, s.password, database)
              .toUtf8();
    PGconn *conn = PQconnectdb(info.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        benchEndCannotRun("bench: %s", PQerrorMessage(conn));
    }
    PQsetNoticeProcessor(
        conn, [](void *, const char *) {}, nullptr);
    return conn;
}

// Runs a statement; ends the benchmark when it fails.
inline void run(PGconn *conn, const char *sql)
{
    PGresult *res = PQexec(conn, sql);
    if (PQresultStatus(res) != PGRES_COMMAND_OK && PQresultStatus(res) != PGRES_TUPLES_OK) {
        benchEndCannotRun("bench: %s", PQerrorMessage(conn));
    }
    PQclear(res);
}

// One statement the program sent: its text as the server ran it ($1...)
// and its parameters as text (none for NULL).
struct SentStatement
{
    QByteArray sql;
    std::vector<std::optional<QByteArray>> params;
};

// The parameters of a statement as the server logs them:
// "parameters: $1 = '2024-05-01', $2 = NULL".
inline std::vector<std::optional<QByteArray>> parseLoggedParameters(const QByteArray &detail)
{
    std::vector<std::optional<QByteArray>> params;
    const QByteArray lead = "parameters: ";
    if (!detail.startsWith(lead))
        return params;
    qsizetype i = lead.size();
    while (i < detail.size()) {
        const qsizetype eq = detail.indexOf(" = ", i);
        if (eq < 0)
            break;
        i = eq + 3;
        if (detail.mid(i, 4) == "NULL") {
            params.emplace_back();
            i += 4;
        } else {
            QByteArray value;
            ++i; // the opening quote
            while (i < detail.size()) {
                if (detail[i] == '\'') {
                    if (i + 1 < detail.size() && detail[i + 1] == '\'') {
                        value += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += detail[i++];
            }
            params.emplace_back(value);
        }
        i += 2; // ", "
    }
    return params;
}

inline QString serverScript()
{
    return QStringLiteral(BEROTRIM_SOURCE_DIR "/tests/support/pg_test_server.sh");
}

// The servers of the benchmark's own that still run: stopped at its end
// also when it ends early (std::exit).
inline QStringList &runningServers()
{
    static struct Running
    {
        QStringList folders;
        ~Running()
        {
            for (const QString &folder : std::as_const(folders))
                QProcess::execute(serverScript(), {QStringLiteral("stop"), folder});
        }
    } running;
    return running.folders;
}

// A server of the benchmark's own (or the one BEROTRIM_TEST_SERVER names),
// stopped when it goes if it is its own.
class Instance
{
public:
    explicit Instance(const char *program) : m_program(program) { }
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;
    ~Instance()
    {
        for (const QString &name : std::as_const(m_databases)) {
            PGconn *admin = connectTo(m_server, QStringLiteral("postgres"));
            run(admin, QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name).toUtf8().constData());
            PQfinish(admin);
        }
        if (m_own) {
            QProcess::execute(serverScript(), {QStringLiteral("stop"), m_folder});
            runningServers().removeAll(m_folder);
        }
    }

    // Starts the server (a server of its own when logStatements is set:
    // its statement log is switched on and off by capture()); false, after
    // saying so, when there is none.
    bool start(bool logStatements = false)
    {
        m_folder = logStatements ? QString() : qEnvironmentVariable("BEROTRIM_TEST_SERVER");
        m_own = m_folder.isEmpty();
        if (m_own) {
            m_folder = m_dir.filePath(QStringLiteral("server"));
            if (QProcess::execute(serverScript(), {QStringLiteral("start"), m_folder}) != 0
                || QFile::exists(m_folder + QStringLiteral("/unavailable"))) {
                std::fprintf(stderr, "%s: the database server did not start\n", m_program);
                return false;
            }
            runningServers() << m_folder;
        }
        m_server = readConnInfo(m_folder);
        if (m_server.port == 0) {
            std::fprintf(stderr, "%s: no server in %s\n", m_program, qPrintable(m_folder));
            return false;
        }
        if (logStatements) {
            // A log of one record a line (JSON) in a file of a fixed name.
            PGconn *admin = connectTo(m_server, QStringLiteral("postgres"));
            for (const char *sql :
                {"ALTER SYSTEM SET logging_collector = on", "ALTER SYSTEM SET log_destination = 'jsonlog'",
                    "ALTER SYSTEM SET log_directory = 'log'", "ALTER SYSTEM SET log_filename = 'statements'",
                    "ALTER SYSTEM SET log_rotation_size = 0", "ALTER SYSTEM SET log_rotation_age = 0"})
                run(admin, sql);
            PQfinish(admin);
            QProcess::execute(serverScript(), {QStringLiteral("restart"), m_folder});
            QFile datadir(m_folder + QStringLiteral("/datadir"));
            const QString data = datadir.open(QIODevice::ReadOnly) ? QString::fromUtf8(datadir.readAll().trimmed())
                                                                   : m_folder + QStringLiteral("/data");
            m_log = data + QStringLiteral("/log/statements.json");
        }
        return true;
    }

    const Server &server() const { return m_server; }

    // A new database on the server, dropped when the server goes.
    QString createDatabase(const QString &prefix)
    {
        const QString name = QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
        PGconn *admin = connectTo(m_server, QStringLiteral("postgres"));
        run(admin, QStringLiteral("CREATE DATABASE %1").arg(name).toUtf8().constData());
        PQfinish(admin);
        m_databases << name;
        return name;
    }

    // Whether a connection of the given application name is the program's:
    // it names itself "berotrim4" with the PC's name beside it.
    static bool isProgram(const QString &applicationName)
    {
        const QString &program = DbPgConnection::applicationName;
        return applicationName.startsWith(program)
            && (applicationName.size() == program.size() || applicationName.at(program.size()) == QLatin1Char(' '));
    }

    // The statements the program sent to the database while step ran, in
    // their order.
    QList<SentStatement> capture(const QString &database, const std::function<void()> &step)
    {
        PGconn *admin = connectTo(m_server, QStringLiteral("postgres"));
        const qint64 from = QFile(m_log).size();
        setLogging(admin, true);
        step();
        setLogging(admin, false);
        PQfinish(admin);
        QList<SentStatement> sent;
        QFile log(m_log);
        if (!log.open(QIODevice::ReadOnly) || !log.seek(from)) {
            benchEndCannotRun("%s: cannot read the server's log %s", m_program, qPrintable(m_log));
        }
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QJsonObject record = QJsonDocument::fromJson(line).object();
            if (!isProgram(record.value(QLatin1String("application_name")).toString())
                || record.value(QLatin1String("dbname")).toString() != database)
                continue;
            const QByteArray message = record.value(QLatin1String("message")).toString().toUtf8();
            SentStatement s;
            if (message.startsWith("execute ")) {
                s.sql = message.mid(message.indexOf(": ") + 2);
                s.params = parseLoggedParameters(record.value(QLatin1String("detail")).toString().toUtf8());
            } else if (message.startsWith("statement: ")) {
                s.sql = message.mid(11);
            } else {
                continue;
            }
            sent << s;
        }
        return sent;
    }

private:
    // Every backend reads the configuration again before its next
    // statement; a moment's wait lets the signal reach them.
    static void setLogging(PGconn *admin, bool on)
    {
        run(admin, on ? "ALTER SYSTEM SET log_statement = 'all'" : "ALTER SYSTEM RESET log_statement");
        run(admin, "SELECT pg_reload_conf()");
        QThread::msleep(300);
    }

    const char *m_program;
    QTemporaryDir m_dir;
    QString m_folder;
    bool m_own = false;
    Server m_server;
    QString m_log;
    QStringList m_databases;
};

// The query of a statement the program sent that reads the shop's data, ""
// for none: a query (SELECT, WITH, VALUES) that is not the engine's own
// bookkeeping (its clock, its locks, the server's catalogues, the temporary
// tables that carry the program's memory tables to and from the server),
// and the query of an INSERT ... SELECT into such a temporary table (the rows
// the program asked for).
inline QByteArray shopQuery(const SentStatement &s)
{
    QByteArray sql = s.sql.trimmed();
    const bool intoCopy = sql.startsWith("INSERT INTO pg_temp.");
    if (intoCopy) {
        const qsizetype columns = sql.indexOf(')');
        sql = columns < 0 ? QByteArray() : sql.mid(columns + 1).trimmed();
    }
    const QByteArray head = sql.left(8).toUpper();
    if (!head.startsWith("SELECT") && !head.startsWith("WITH") && (intoCopy || !head.startsWith("VALUES")))
        return QByteArray();
    for (const char *own : {"set_config(", "pg_advisory", "pg_try_advisory", "pg_catalog.", "pg_attribute", "pg_class",
             "pg_namespace", "engine.catalogue", "information_schema.", "pg_temp."})
        if (sql.contains(own))
            return QByteArray();
    return sql;
}

inline bool readsShopData(const SentStatement &s)
{
    return !shopQuery(s).isEmpty();
}

// What a plain program does on this PC beside the reads, where a screen
// keeps rows in a memory table of its own (never on the server): each
// timed run calls start, then rows with every read's query and rows, then
// finish. Empty functions do nothing.
struct LocalWork
{
    std::function<void()> start;
    std::function<void(const QByteArray &query, const PGresult *rows)> rows;
    std::function<void()> finish;
};

// The reads among the statements, each prepared once, run in their order
// through plain libpq, every value of every row read as text (with the
// local work, if any, in the same timed runs); the quickest of the given
// number of runs, in seconds. rows: the rows read in a run.
inline double replayReads(
    PGconn *conn, const QList<SentStatement> &sent, int runs, qint64 &rows, const LocalWork *local = nullptr)
{
    run(conn, "DEALLOCATE ALL"); // a run before prepared its own
    QHash<QByteArray, QByteArray> prepared;
    std::vector<std::tuple<QByteArray, const SentStatement *, QByteArray>> steps;
    for (const SentStatement &s : sent) {
        const QByteArray sql = shopQuery(s);
        if (sql.isEmpty())
            continue;
        auto it = prepared.find(sql);
        if (it == prepared.end()) {
            const QByteArray name = "r" + QByteArray::number(prepared.size());
            PGresult *res = PQprepare(conn, name.constData(), sql.constData(), 0, nullptr);
            if (PQresultStatus(res) != PGRES_COMMAND_OK) {
                benchEndCannotRun("bench: %s in %s", PQerrorMessage(conn), sql.left(300).constData());
            }
            PQclear(res);
            it = prepared.insert(sql, name);
        }
        steps.emplace_back(*it, &s, sql);
    }
    double best = 1e9;
    double sink = 0;
    for (int pass = 0; pass < runs; ++pass) {
        QElapsedTimer timer;
        timer.start();
        rows = 0;
        if (local && local->start)
            local->start();
        for (const auto &[name, s, query] : steps) {
            std::vector<const char *> values;
            for (const std::optional<QByteArray> &p : s->params)
                values.push_back(p ? p->constData() : nullptr);
            PGresult *res
                = PQexecPrepared(conn, name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0);
            if (PQresultStatus(res) != PGRES_TUPLES_OK) {
                benchEndCannotRun("bench: %s in %s", PQerrorMessage(conn), s->sql.left(300).constData());
            }
            const int columns = PQnfields(res);
            for (int r = 0; r < PQntuples(res); ++r)
                for (int c = 0; c < columns; ++c)
                    if (!PQgetisnull(res, r, c))
                        sink += QByteArray::fromRawData(PQgetvalue(res, r, c), PQgetlength(res, r, c)).size()
                            + PQgetvalue(res, r, c)[0];
            rows += PQntuples(res);
            if (local && local->rows)
                local->rows(query, res);
            PQclear(res);
        }
        if (local && local->finish)
            local->finish();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    if (sink < 0)
        rows = -rows;
    return best;
}

} // namespace BenchServer
