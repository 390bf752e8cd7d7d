#pragma once

#include "platform/db/DbSession.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

struct pg_conn;
struct pg_result;

// Engine-internal: one connection to a PostgreSQL server on libpq, and the
// mapping of the server's failures (SQLSTATE) onto the engine's error codes.
// Only src/platform/db/ uses it.
class DbPgConnection
{
public:
    ~DbPgConnection();
    DbPgConnection(const DbPgConnection &) = delete;
    DbPgConnection &operator=(const DbPgConnection &) = delete;

    // The login a connection was made with.
    struct Login
    {
        QString user;
        QString password;
    };

    // Connects to a database of the server the settings name. The login is
    // asked from the handler only when no user is given or the server
    // refused the one given; a cancelled or refused login fails with 11287,
    // an unreachable server with 11280 (naming it), an unknown database or
    // one the user may not connect to with 12036. login: in, the user and
    // password to try; out, the ones that worked.
    static std::unique_ptr<DbPgConnection> connect(const DbRemoteSettings &settings, const QString &database,
        Login &login, const DbSession::RemoteLoginHandler &askLogin);

    // The server's name as the errors show it: the host, else the address.
    static QString serverName(const DbRemoteSettings &settings);

    pg_conn *handle() const { return m_conn; }

    // Runs one statement (texts only as parameters, $1...); throws the
    // engine error for a failure.
    void exec(const QString &sql, const QStringList &params = {});
    // The rows of a query as texts (NULL as a null QString).
    QList<QStringList> rows(const QString &sql, const QStringList &params = {});

    // Throws the engine error for a failed result (which it frees).
    [[noreturn]] void fail(pg_result *result, const QString &context = QString()) const;
    // The engine error code for a SQLSTATE.
    static int errorCodeOf(const QByteArray &sqlState);

private:
    explicit DbPgConnection(pg_conn *conn) : m_conn(conn) { }
    pg_result *run(const QString &sql, const QStringList &params);
    pg_conn *m_conn = nullptr;
};
