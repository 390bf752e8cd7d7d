#include "platform/db/DbPgConnection.h"

#include "platform/Exceptions.h"

#include <libpq-fe.h>

#include <vector>

namespace {

// The connection parameters libpq takes, kept alive for its calls.
class ConnParams
{
public:
    void add(const char *key, const QString &value)
    {
        m_keys.push_back(key);
        m_values.push_back(value.toUtf8());
    }
    // Null-terminated arrays for PQconnectdbParams/PQpingParams.
    const char *const *keys()
    {
        m_keyPtrs.assign(m_keys.begin(), m_keys.end());
        m_keyPtrs.push_back(nullptr);
        return m_keyPtrs.data();
    }
    const char *const *values()
    {
        m_valuePtrs.clear();
        for (const QByteArray &v : m_values)
            m_valuePtrs.push_back(v.constData());
        m_valuePtrs.push_back(nullptr);
        return m_valuePtrs.data();
    }

private:
    std::vector<const char *> m_keys;
    std::vector<QByteArray> m_values;
    std::vector<const char *> m_keyPtrs;
    std::vector<const char *> m_valuePtrs;
};

ConnParams paramsFor(const DbRemoteSettings &s, const QString &database, const DbPgConnection::Login &login)
{
    ConnParams p;
    p.add("host", DbPgConnection::serverName(s));
    p.add("port", QString::number(s.port));
    p.add("dbname", database.isEmpty() ? QStringLiteral("postgres") : database);
    if (!login.user.isEmpty())
        p.add("user", login.user);
    p.add("password", login.password);
    // Never the user's own ~/.pgpass or service file: the program's
    // settings alone say where it connects.
    p.add("passfile", QStringLiteral("/dev/null"));
    if (s.timeout > 0)
        p.add("connect_timeout", QString::number(qMax(2, s.timeout)));
    if (s.encryption)
        p.add("sslmode", QStringLiteral("require"));
    if (s.ping) {
        p.add("keepalives", QStringLiteral("1"));
        p.add("keepalives_idle", QString::number(qMax(1, s.pingInterval)));
        p.add("keepalives_interval", QString::number(qMax(1, s.pingInterval)));
    }
    p.add("client_encoding", QStringLiteral("UTF8"));
    p.add("application_name", QStringLiteral("berotrim4"));
    return p;
}

PGconn *tryConnect(const DbRemoteSettings &s, const QString &database, const DbPgConnection::Login &login)
{
    ConnParams p = paramsFor(s, database, login);
    return PQconnectdbParams(p.keys(), p.values(), 0);
}

enum class Refusal { Unreachable, Login, Database };

// Why a connection failed. libpq reports a failed start-up as a text in the
// client's language only, so the cause is asked from the server instead:
// whether it answers at all, then whether the same login gets into its
// maintenance database.
Refusal refusalOf(PGconn *failed, const DbRemoteSettings &s, const QString &database,
    const DbPgConnection::Login &login)
{
    ConnParams p = paramsFor(s, database, login);
    const PGPing ping = PQpingParams(p.keys(), p.values(), 0);
    if (ping == PQPING_NO_RESPONSE || ping == PQPING_NO_ATTEMPT || ping == PQPING_REJECT)
        return Refusal::Unreachable;
    if (PQconnectionNeedsPassword(failed))
        return Refusal::Login;
    for (const QString &other : {QStringLiteral("postgres"), QStringLiteral("template1")}) {
        if (other == database)
            continue;
        PGconn *probe = tryConnect(s, other, login);
        const bool in = PQstatus(probe) == CONNECTION_OK;
        PQfinish(probe);
        if (in)
            return Refusal::Database;
    }
    return Refusal::Login;
}

} // namespace

DbPgConnection::~DbPgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

QString DbPgConnection::serverName(const DbRemoteSettings &settings)
{
    return settings.host.isEmpty() ? settings.address : settings.host;
}

std::unique_ptr<DbPgConnection> DbPgConnection::connect(const DbRemoteSettings &settings, const QString &database,
    Login &login, const DbSession::RemoteLoginHandler &askLogin)
{
    auto refused = [] {
        return EEngineError(EngineErrors::LoginFailed, QStringLiteral("提供されたログイン情報は無効です。"));
    };
    auto ask = [&] {
        if (!askLogin || !askLogin(login.user, login.password))
            throw refused();
    };
    if (login.user.isEmpty() && askLogin)
        ask();
    // A refused login is asked again a few times, then given up.
    for (int attempt = 0;; ++attempt) {
        PGconn *conn = tryConnect(settings, database, login);
        if (PQstatus(conn) == CONNECTION_OK) {
            PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
            // The server's notices are for its administrator, not the user.
            PQsetNoticeProcessor(conn, [](void *, const char *) { }, nullptr);
            return std::unique_ptr<DbPgConnection>(new DbPgConnection(conn));
        }
        const Refusal why = refusalOf(conn, settings, database, login);
        const QString detail = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        const QString server = serverName(settings);
        switch (why) {
        case Refusal::Unreachable:
            throw EEngineError(EngineErrors::ConnectFailed,
                QStringLiteral("データベースサーバーとの接続を確立できません。(db server '%1')\n%2").arg(server, detail),
                server);
        case Refusal::Database:
            throw EEngineError(
                EngineErrors::AuthFailed, QStringLiteral("DB認証できませんでした。(%1)").arg(database), server);
        case Refusal::Login:
            if (attempt >= 2 || !askLogin)
                throw refused();
            ask();
            break;
        }
    }
}

int DbPgConnection::errorCodeOf(const QByteArray &sqlState)
{
    if (sqlState == "23505")
        return EngineErrors::KeyViol;
    if (sqlState == "55P03" || sqlState == "40P01" || sqlState == "40001")
        return EngineErrors::TableInUse;
    if (sqlState == "57014")
        return EngineErrors::OperationAborted;
    if (sqlState == "28P01" || sqlState == "28000")
        return EngineErrors::LoginFailed;
    if (sqlState == "3D000")
        return EngineErrors::AuthFailed;
    if (sqlState == "42P01")
        return EngineErrors::TableNotFound;
    if (sqlState.startsWith("42"))
        return EngineErrors::SqlParse;
    if (sqlState.startsWith("22") || sqlState == "23502" || sqlState == "23514")
        return EngineErrors::RequiredValue;
    if (sqlState.startsWith("08"))
        return EngineErrors::ConnectFailed;
    return EngineErrors::EngineFailure;
}

void DbPgConnection::fail(PGresult *result, const QString &context) const
{
    const QByteArray state = result ? QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QByteArray();
    QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn)).trimmed();
    if (result)
        PQclear(result);
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    if (!context.isEmpty())
        message = context + QLatin1Char('\n') + message;
    // A connection that broke is the server gone.
    const int code = PQstatus(m_conn) == CONNECTION_BAD ? EngineErrors::ConnectFailed : errorCodeOf(state);
    throw EEngineError(code, message);
}

PGresult *DbPgConnection::run(const QString &sql, const QStringList &params)
{
    const QByteArray text = sql.toUtf8();
    if (params.isEmpty())
        return PQexec(m_conn, text.constData());
    std::vector<QByteArray> values;
    std::vector<const char *> pointers;
    values.reserve(params.size());
    for (const QString &p : params) {
        values.push_back(p.toUtf8());
        pointers.push_back(p.isNull() ? nullptr : values.back().constData());
    }
    return PQexecParams(m_conn, text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
}

void DbPgConnection::exec(const QString &sql, const QStringList &params)
{
    PGresult *res = run(sql, params);
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(res, sql);
    PQclear(res);
}

QList<QStringList> DbPgConnection::rows(const QString &sql, const QStringList &params)
{
    PGresult *res = run(sql, params);
    if (PQresultStatus(res) != PGRES_TUPLES_OK)
        fail(res, sql);
    QList<QStringList> out;
    const int n = PQntuples(res);
    const int columns = PQnfields(res);
    out.reserve(n);
    for (int r = 0; r < n; ++r) {
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(PQgetisnull(res, r, c) ? QString() : QString::fromUtf8(PQgetvalue(res, r, c)));
        out.append(row);
    }
    PQclear(res);
    return out;
}
