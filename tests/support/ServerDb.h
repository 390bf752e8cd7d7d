#pragma once

#include "platform/db/DbSession.h"
#include "support/ServerConnInfo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QString>

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <stdexcept>

// The tests' way to a database server. Tests registered with the "Server."
// prefix run with BEROTRIM_TEST_SERVER naming the folder of the throw-away
// server that tests/support/pg_test_server.sh started; the fixtures that open
// a database folder then open a fresh server database instead, one per
// folder, so the same test bodies run on both engines.
namespace ServerDb {

// The server folder, empty when the tests run on local folders.
inline QString serverDir()
{
    return qEnvironmentVariable("BEROTRIM_TEST_SERVER");
}

// Whether the tests run against the server.
inline bool active()
{
    return !serverDir().isEmpty();
}

// Why the server cannot be used ("" when it can): its binaries were missing
// when the suite started, or it is not running.
inline QString unavailableReason()
{
    const QString dir = serverDir();
    if (dir.isEmpty())
        return QStringLiteral("no test server configured (BEROTRIM_TEST_SERVER is not set)");
    QFile why(dir + QStringLiteral("/unavailable"));
    if (why.open(QIODevice::ReadOnly))
        return QString::fromUtf8(why.readAll()).trimmed();
    if (!QFile::exists(dir + QStringLiteral("/conninfo")))
        return QStringLiteral("the test server in %1 is not running").arg(dir);
    return QString();
}

inline ConnInfo connInfo()
{
    const ConnInfo info = readConnInfo(serverDir());
    if (info.port == 0)
        throw std::runtime_error("no test server conninfo");
    return info;
}

// Remote settings for a database of the server, logged in as its superuser.
inline DbRemoteSettings settingsFor(const ConnInfo &info, const QString &database)
{
    DbRemoteSettings r;
    r.host = info.host;
    r.address = info.host;
    r.port = info.port;
    r.user = info.user;
    r.password = info.password;
    r.timeout = 10;
    r.database = database;
    return r;
}

namespace detail {

// A connection string value, quoted as libpq wants it.
inline QByteArray quoted(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QStringLiteral("'%1'").arg(v).toUtf8();
}

// A connection to a database of the server as its superuser, past the engine.
inline PGconn *adminConnect(const QString &database)
{
    const ConnInfo info = connInfo();
    const QByteArray conninfo = "host=" + quoted(info.host) + " port=" + QByteArray::number(info.port) + " user="
        + quoted(info.user) + " password=" + quoted(info.password) + " dbname=" + quoted(database)
        + " connect_timeout=10 sslmode=disable";
    PGconn *conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("test server: " + message);
    }
    PQsetNoticeProcessor(conn, [](void *, const char *) { }, nullptr);
    return conn;
}

// One connection to a database of the server past the engine, for several
// queries (a login costs the server a moment).
class AdminConnection
{
public:
    explicit AdminConnection(const QString &database) : m_conn(adminConnect(database)) { }
    ~AdminConnection() { PQfinish(m_conn); }
    AdminConnection(const AdminConnection &) = delete;
    AdminConnection &operator=(const AdminConnection &) = delete;

    // The rows of SQL's result, each value as the server writes it
    // ("<null>" for NULL).
    QList<QStringList> rows(const QString &sql)
    {
        PGresult *res = PQexec(m_conn, sql.toUtf8().constData());
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
        const std::string message = PQerrorMessage(m_conn);
        QList<QStringList> out;
        for (int r = 0; ok && r < PQntuples(res); ++r) {
            QStringList row;
            for (int c = 0; c < PQnfields(res); ++c)
                row << (PQgetisnull(res, r, c) ? QStringLiteral("<null>") : QString::fromUtf8(PQgetvalue(res, r, c)));
            out << row;
        }
        PQclear(res);
        if (!ok)
            throw std::runtime_error("test server: " + message);
        return out;
    }

private:
    PGconn *m_conn;
};

// Runs SQL on a database of the server (its maintenance database when none
// is named); the rows of its result.
inline QList<QStringList> adminRows(const QString &sql, const QString &database = QStringLiteral("postgres"))
{
    return AdminConnection(database).rows(sql);
}

// The first value of its result ("" for none or NULL).
inline QString adminValue(const QString &sql, const QString &database = QStringLiteral("postgres"))
{
    const QString value = adminRows(sql, database).value(0).value(0);
    return value == QLatin1String("<null>") ? QString() : value;
}

inline void adminExec(const QString &sql)
{
    adminValue(sql);
}

// The databases this process made, dropped after its last test (ctest runs
// every test in a process of its own), while libpq can still connect.
struct Made
{
    QHash<QString, QString> byFolder;
    QStringList names;
};

inline Made &made()
{
    static Made m;
    return m;
}

class DropMade : public ::testing::Environment
{
public:
    void TearDown() override
    {
        for (const QString &name : std::as_const(made().names)) {
            try {
                adminExec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
            } catch (...) {
            }
        }
        made().names.clear();
    }
};

inline const bool dropRegistered = (::testing::AddGlobalTestEnvironment(new DropMade), true);

} // namespace detail

// A new, empty database on the server; its name.
inline QString createDatabase(const QString &prefix = QStringLiteral("t"))
{
    const QString name = QStringLiteral("%1_%2_%3")
                             .arg(prefix)
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate64() % 1000000000000ULL);
    detail::adminExec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8' STRATEGY FILE_COPY").arg(name));
    detail::made().names.append(name);
    return name;
}

// The server database that stands for a database folder: made on first use,
// the same one for every session and every process (a child process of a
// test opens the same folder) that opens that folder.
inline QString databaseFor(const QString &folder)
{
    auto &byFolder = detail::made().byFolder;
    auto it = byFolder.find(folder);
    if (it != byFolder.end())
        return it.value();
    const QString name = QStringLiteral("f_")
        + QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(24));
    auto exists = [&] {
        return detail::adminValue(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(name))
            != QLatin1String("0");
    };
    if (!exists()) {
        try {
            detail::adminExec(
                QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8' STRATEGY FILE_COPY").arg(name));
            detail::made().names.append(name); // the process that made it drops it
        } catch (const std::exception &) {
            if (!exists()) // made by another process meanwhile, or a real failure
                throw;
        }
    }
    byFolder.insert(folder, name);
    return name;
}

// Points a session at the server database standing for a folder (the session
// must be inactive).
inline void useFor(DbSession &session, const QString &folder)
{
    session.setSessionType(DbSession::SessionType::Remote);
    session.setRemoteSettings(settingsFor(connInfo(), databaseFor(folder)));
}

} // namespace ServerDb

#include "platform/db/DbDatabase.h"

#include <memory>

namespace ServerDb {

// Where the engine suites point a database at a folder: the folder itself
// locally, the server database standing for it under the server switch
// (its session, still inactive, becomes a remote session of the server).
inline void setDirectory(DbDatabase &db, const QString &folder)
{
    db.setDirectory(folder);
    if (!active())
        return;
    const QString database = databaseFor(folder);
    DbSession *session = db.session();
    if (session->sessionType() != DbSession::SessionType::Remote)
        useFor(*session, folder);
    db.setRemoteDatabase(database);
}

// The program's database opened on a session pointed at the server with the
// given settings (the session must be inactive).
inline std::unique_ptr<DbDatabase> openRemote(DbSession &session, const DbRemoteSettings &settings)
{
    session.setSessionType(DbSession::SessionType::Remote);
    session.setRemoteSettings(settings);
    auto db = std::make_unique<DbDatabase>(&session, QStringLiteral("zavurad"));
    db->open();
    return db;
}

// Runs SQL past the engine on the server database standing for a folder
// (what tests do to the SQLite file of a folder locally).
inline void runRawSql(const QString &folder, const QString &sql)
{
    detail::adminValue(sql, databaseFor(folder));
}

} // namespace ServerDb

// For a test of what only the local engine has (the SQLite file itself, its
// SQL, processes sharing a folder): skipped, saying why, under the server
// switch.
#define SKIP_ON_SERVER(why)                                                                                          \
    do {                                                                                                             \
        if (ServerDb::active())                                                                                      \
            GTEST_SKIP() << "local engine only: " << (why);                                                          \
    } while (0)
