#include "platform/db/DbPgConnection.h"

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbPgDialect.h"
#include "platform/xwinapi.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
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
    // Replaces the value of a key added before.
    void set(const char *key, const QString &value)
    {
        for (size_t i = 0; i < m_keys.size(); ++i)
            if (qstrcmp(m_keys[i], key) == 0)
                m_values[i] = value.toUtf8();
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
    // A server that takes the connection but never answers (its processes
    // paused) holds the program no longer than a reply would be waited for:
    // the user's timeout, at most 15 s, then the connection counts as lost;
    // a screen that keeps its waits short shortens it (see DbServerWait).
    const int patience = DbPgConnection::shortWait().patience;
    const int timeout = s.timeout > 0 ? qBound(2, s.timeout, 15) : 15;
    p.add("connect_timeout", QString::number(patience > 0 ? qMin(timeout, qMax(2, patience)) : timeout));
    p.add("sslmode", s.encryption ? QStringLiteral("require") : QStringLiteral("disable"));
    // Keepalives always: a network that drops without a word ends the
    // connection here instead of leaving it open for hours (the session it
    // leaves on the server, with its locks, is ended when the program
    // connects again). The PC's own ping setting chooses how often they
    // go; unanswered data counts as a lost connection too.
    p.add("keepalives", QStringLiteral("1"));
    p.add("keepalives_idle", QString::number(s.ping ? qMax(1, s.pingInterval) : 30));
    p.add("keepalives_interval", QString::number(s.ping ? qMax(1, s.pingInterval) : 10));
    p.add("keepalives_count", QStringLiteral("3"));
    p.add("tcp_user_timeout", QStringLiteral("30000"));
    p.add("client_encoding", QStringLiteral("UTF8"));
    p.add("application_name", DbPgConnection::applicationName + QLatin1Char(' ') + GetLocalComputerName());
    return p;
}

PGconn *tryConnect(const DbRemoteSettings &s, const QString &database, const DbPgConnection::Login &login)
{
    ConnParams p = paramsFor(s, database, login);
    return PQconnectdbParams(p.keys(), p.values(), 0);
}

enum class Refusal { Unreachable, Unencrypted, Login, NotAdmitted, Missing };

bool answers(const DbRemoteSettings &s, const QString &database, const DbPgConnection::Login &login)
{
    ConnParams p = paramsFor(s, database, login);
    const PGPing ping = PQpingParams(p.keys(), p.values(), 0);
    return ping == PQPING_OK;
}

// Why a connection failed. libpq reports a failed start-up as a text in the
// server's language only, so the cause is asked from the server instead:
// whether it answers at all (and without encryption when it was asked for),
// then whether the same login gets into another database, which tells a
// wrong login from a database that is missing or not open to it.
Refusal refusalOf(PGconn *failed, const DbRemoteSettings &s, const QString &database,
    const DbPgConnection::Login &login)
{
    if (!answers(s, database, login)) {
        DbRemoteSettings plain = s;
        plain.encryption = false;
        return s.encryption && answers(plain, database, login) ? Refusal::Unencrypted : Refusal::Unreachable;
    }
    if (PQconnectionNeedsPassword(failed))
        return Refusal::Login;
    QStringList others {s.database, QStringLiteral("postgres"), QStringLiteral("template1")};
    others.removeAll(QString());
    others.removeAll(database);
    others.removeDuplicates();
    for (const QString &other : std::as_const(others)) {
        PGconn *probe = tryConnect(s, other, login);
        if (PQstatus(probe) != CONNECTION_OK) {
            PQfinish(probe);
            continue;
        }
        const QByteArray name = database.toUtf8();
        const char *values[] = {name.constData()};
        PGresult *res = PQexecParams(
            probe, "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr, values, nullptr, nullptr, 0);
        const bool exists = PQresultStatus(res) != PGRES_TUPLES_OK || PQntuples(res) > 0;
        PQclear(res);
        PQfinish(probe);
        return exists ? Refusal::NotAdmitted : Refusal::Missing;
    }
    // Refused before any password was asked: the server's access rules do
    // not admit this database (for this user), whatever the password.
    if (!PQconnectionUsedPassword(failed))
        return Refusal::NotAdmitted;
    return Refusal::Login;
}

} // namespace

// Where the watch over a reply asks whether the server answers at all: the
// connection's server, with a short connect timeout of its own.
struct DbPgPingTarget
{
    ConnParams params;
    int patience = 10; // seconds
};

namespace {

// Whether the target's server answers at all: any reply to the start of a
// connection counts, only silence does not.
bool targetAnswers(const DbPgPingTarget &target)
{
    // A copy of its own: the parameters fill their arrays when asked.
    ConnParams params = target.params;
    return PQpingParams(params.keys(), params.values(), 0) != PQPING_NO_RESPONSE;
}

// How long a reply is waited for before the watch asks whether the server
// answers at all, and how long that question may take: the settings' time
// to wait for the server, at most 10 and 5 seconds. A server busy with long
// work answers it, and the wait goes on; one that answers nothing (its
// processes stopped, its host hung) ends the wait: the connection is lost.
// Keepalives alone never see such a server, for its host's kernel answers
// them.
int replyPatience(const DbRemoteSettings &s)
{
    return qBound(2, s.timeout > 0 ? s.timeout : 10, 10);
}

int silentServerTimeout(const DbRemoteSettings &s)
{
    return qBound(2, s.timeout > 0 ? s.timeout : 5, 5);
}

// The watch: one thread of the process beside the GUI thread, which does all
// database work and waits for one reply at a time.
class ReplyWatch
{
public:
    static ReplyWatch &instance()
    {
        static ReplyWatch watch;
        return watch;
    }
    ~ReplyWatch()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void arm(int socket, std::shared_ptr<const DbPgPingTarget> target)
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { watch(); });
        m_socket = socket;
        m_target = std::move(target);
        m_since = std::chrono::steady_clock::now();
        m_armed = true;
        m_cut = false;
        ++m_round;
        // A watch that sleeps until an earlier moment than this wait's end
        // looks again then (statement after statement, it is not woken for
        // each); one that waits for nothing, or too long, is woken now.
        if (!m_sleepsUntil || *m_sleepsUntil > m_since + std::chrono::seconds(m_target->patience)) {
            m_rearmed = true;
            m_wake.notify_all();
        }
    }
    // Whether the wait was cut short because the server answered nothing.
    bool disarm()
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
        m_target.reset();
        return m_cut;
    }

private:
    ReplyWatch() = default;

    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (!m_armed || m_cut) {
                m_sleepsUntil.reset();
                m_wake.wait(lock);
                continue;
            }
            const quint64 round = m_round;
            const auto deadline = m_since + std::chrono::seconds(m_target->patience);
            m_sleepsUntil = deadline;
            m_rearmed = false;
            m_wake.wait_until(lock, deadline, [&] { return m_stop || m_rearmed; });
            m_sleepsUntil.reset();
            // Armed again meanwhile: that wait has an end of its own.
            if (m_stop || !m_armed || m_round != round || std::chrono::steady_clock::now() < deadline)
                continue;
            std::shared_ptr<const DbPgPingTarget> target = m_target;
            lock.unlock();
            const bool answers = targetAnswers(*target);
            lock.lock();
            if (!m_armed || m_round != round)
                continue;
            if (answers) {
                m_since = std::chrono::steady_clock::now(); // at work: waited for again
                continue;
            }
            // The waiting call wakes to a closed connection and reports it lost.
            ::shutdown(m_socket, SHUT_RDWR);
            m_cut = true;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stop = false;
    bool m_armed = false;
    bool m_cut = false;
    quint64 m_round = 0;
    // While the watch sleeps until a wait's end: that moment.
    std::optional<std::chrono::steady_clock::time_point> m_sleepsUntil;
    bool m_rearmed = false; // woken for an earlier end
    int m_socket = -1;
    std::chrono::steady_clock::time_point m_since;
    std::shared_ptr<const DbPgPingTarget> m_target;
};

} // namespace

DbPgConnection::ShortWait &DbPgConnection::shortWait()
{
    static ShortWait wait;
    return wait;
}

// Watches one wait for the server's reply (the outermost of nested ones).
class WaitForReply
{
public:
    explicit WaitForReply(DbPgConnection &connection) : m_connection(connection)
    {
        if (depth()++ > 0 || !connection.m_pingTarget || PQstatus(connection.m_conn) != CONNECTION_OK)
            return;
        std::shared_ptr<const DbPgPingTarget> target = connection.m_pingTarget;
        if (const int patience = DbPgConnection::shortWait().patience; patience > 0) {
            // A silent server is found within the screen's few seconds: the
            // question whether it answers waits its shortest, 2 s.
            auto shorter = std::make_shared<DbPgPingTarget>(*target);
            shorter->patience = patience;
            shorter->params.set("connect_timeout", QStringLiteral("2"));
            target = std::move(shorter);
        }
        ReplyWatch::instance().arm(PQsocket(connection.m_conn), std::move(target));
        m_armed = true;
    }
    ~WaitForReply()
    {
        --depth();
        if (m_armed && ReplyWatch::instance().disarm()) {
            m_connection.m_silent = true;
            DbPgConnection::shortWait().serverSilent = true;
        }
    }
    WaitForReply(const WaitForReply &) = delete;
    WaitForReply &operator=(const WaitForReply &) = delete;

private:
    static int &depth()
    {
        static int d = 0;
        return d;
    }
    DbPgConnection &m_connection;
    bool m_armed = false;
};

namespace {

// The screen's work while the GUI thread waits (see DbServerWait), inside the
// engine's guard: no SQL runs from it.
void whileWaiting()
{
    const std::function<void()> meanwhile = DbPgConnection::shortWait().meanwhile;
    const bool inside = DbEngine::insideProgressCallback();
    DbEngine::setInsideProgressCallback(true);
    try {
        meanwhile();
    } catch (...) {
    }
    DbEngine::setInsideProgressCallback(inside);
}

// Waits until the reply can be read without blocking, the screen's work done
// meanwhile; without a screen that keeps its waits short, PQgetResult waits
// by itself. A connection that breaks ends the wait too.
void awaitReply(PGconn *conn)
{
    if (!DbPgConnection::shortWait().meanwhile)
        return;
    while (PQisBusy(conn)) {
        pollfd fd {PQsocket(conn), POLLIN, 0};
        const int ready = ::poll(&fd, 1, 50);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0 && !PQconsumeInput(conn))
            return;
        if (ready == 0)
            whileWaiting();
    }
}

// The reply to what was sent (sent: the PQsend... call's answer) as PQexec
// gives it: the last result, or a failed one.
PGresult *replyTo(PGconn *conn, int sent)
{
    PGresult *last = nullptr;
    while (sent) {
        awaitReply(conn);
        PGresult *next = PQgetResult(conn);
        if (!next)
            break;
        PQclear(last);
        last = next;
        const ExecStatusType status = PQresultStatus(next);
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH
            || PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    return last ? last : PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR);
}

// The libpq calls that wait for the server, each sent and then waited for
// as above.
PGresult *execText(PGconn *conn, const char *sql)
{
    return replyTo(conn, PQsendQuery(conn, sql));
}

PGresult *execParams(PGconn *conn, const char *sql, int count, const char *const *values)
{
    return replyTo(conn, PQsendQueryParams(conn, sql, count, nullptr, values, nullptr, nullptr, 0));
}

PGresult *execPrepared(
    PGconn *conn, const char *name, int count, const char *const *values, const int *lengths, const int *formats)
{
    return replyTo(conn, PQsendQueryPrepared(conn, name, count, values, lengths, formats, 0));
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
            std::unique_ptr<DbPgConnection> made(new DbPgConnection(conn));
            made->m_serverName = serverName(settings);
            DbRemoteSettings ping = settings;
            ping.timeout = silentServerTimeout(settings);
            auto target = std::make_shared<DbPgPingTarget>();
            target->params = paramsFor(ping, database, login);
            // Its own time-out, whatever wait made the connection.
            target->params.set("connect_timeout", QString::number(ping.timeout));
            target->patience = replyPatience(settings);
            made->m_pingTarget = std::move(target);
            return made;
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
        case Refusal::Unencrypted:
            throw EEngineError(EngineErrors::EncryptionRefused,
                QStringLiteral("データベースサーバー '%1' が暗号化された接続を拒否しました。").arg(server), server);
        case Refusal::Missing:
            throw EEngineError(EngineErrors::DatabaseNotFound,
                QStringLiteral("データベース '%1' はデータベースサーバー '%2' にありません。").arg(database, server),
                server);
        case Refusal::NotAdmitted:
            // Whether the database exists cannot be asked when the server's
            // rules admit this PC to no other: both causes are named.
            throw EEngineError(EngineErrors::AuthFailed,
                QStringLiteral("DB認証できませんでした。(データベースサーバー '%2' はデータベース '%1' "
                               "への接続を受け付けません。データベースがないか、サーバーの pg_hba.conf "
                               "がこのPCからの接続を許可していません。)")
                    .arg(database, server),
                server);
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
    if (sqlState == rowRefusedState)
        return EngineErrors::RowRefused;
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
    // A check's refusal is the program's own text, without the server's
    // framing.
    const bool ownWords = result && state == rowRefusedState;
    if (ownWords)
        message = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    // A wait for another PC's transaction that ran out (or was broken off
    // to end a deadlock) says so in the program's words, as the local
    // engine's busy file does, without the statement.
    const bool waitedOut = result && errorCodeOf(state) == EngineErrors::TableInUse;
    if (waitedOut)
        message = QStringLiteral("データベースは他のユーザーが使用中です (%1)")
                      .arg(QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)));
    if (result)
        PQclear(result);
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    if (!context.isEmpty() && !ownWords && !waitedOut)
        message = context + QLatin1Char('\n') + message;
    // A connection that broke is the server gone.
    const int code = PQstatus(m_conn) == CONNECTION_BAD ? EngineErrors::ConnectFailed : errorCodeOf(state);
    throw EEngineError(code, message, code == EngineErrors::ConnectFailed ? m_serverName : QString());
}

void DbPgConnection::takeOver(DbPgConnection &fresh)
{
    m_unneededStatements.clear();
    std::swap(m_conn, fresh.m_conn);
    std::swap(m_serverPid, fresh.m_serverPid);
    std::swap(m_serverSessionStart, fresh.m_serverSessionStart);
    m_serverName = fresh.m_serverName;
    m_pingTarget = fresh.m_pingTarget;
    m_silent = false;
    ++m_generation;
    m_transactionOpen = false;
    m_transactionId.clear();
    // What the old connection knew of the server's side went with it.
    m_declarationsRead = false;
    m_sentToday = QDate();
}

void DbPgConnection::noteServerSession(const QString &setUp)
{
    const QStringList self = rows(setUp
        + QStringLiteral("SELECT pid::text, extract(epoch FROM backend_start)::text "
                         "FROM pg_stat_activity WHERE pid = pg_backend_pid()"))
                                 .value(0);
    m_serverPid = self.value(0);
    m_serverSessionStart = self.value(1);
}

void DbPgConnection::endSessionLeftBy(const DbPgConnection &lost)
{
    if (lost.m_serverPid.isEmpty() || lost.m_serverPid == m_serverPid)
        return;
    try {
        rows(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                            "WHERE pid = $1::integer AND extract(epoch FROM backend_start) = $2::numeric"),
            {lost.m_serverPid, lost.m_serverSessionStart});
    } catch (const EEngineError &) {
        // A login without the right leaves it to the server to notice.
    }
}

std::function<bool()> DbPgConnection::serverProbe() const
{
    if (!m_pingTarget)
        return {};
    return [target = m_pingTarget] { return targetAnswers(*target); };
}

void DbPgConnection::failLost() const
{
    throw EEngineError(EngineErrors::ConnectFailed,
        QStringLiteral("データベースサーバーとの接続が切れました。(db server '%1')").arg(m_serverName), m_serverName);
}

void DbPgConnection::noteTransactionState()
{
    // Kept after each statement as well as before it: a call outside the
    // retry rule (a statement's description, its release) may be the first
    // to find the connection gone, and must find the transaction as the
    // last statement left it. A transaction that ended takes its id along.
    if (PQstatus(m_conn) != CONNECTION_OK)
        return;
    m_transactionOpen = PQtransactionStatus(m_conn) != PQTRANS_IDLE;
    if (!m_transactionOpen)
        m_transactionId.clear();
}

bool DbPgConnection::connectionUp()
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        return false;
    noteTransactionState();
    // Between statements nothing is due from the server: something to read
    // is its goodbye (it restarted, or ended this connection), read here so
    // that the connection shows as lost before anything is sent on it.
    pollfd fd {PQsocket(m_conn), POLLIN, 0};
    if (!PQisBusy(m_conn) && ::poll(&fd, 1, 0) > 0) {
        PQconsumeInput(m_conn);
        while (PGnotify *notice = PQnotifies(m_conn))
            PQfreemem(notice);
    }
    return PQstatus(m_conn) == CONNECTION_OK;
}

void DbPgConnection::ensureLive()
{
    if (connectionUp())
        return;
    // A screen that keeps its waits short is not held up again by a server
    // just found silent: its next action connects anew.
    if (m_transactionOpen || !reconnect || m_reconnecting || (shortWait().patience > 0 && shortWait().serverSilent))
        failLost();
    m_reconnecting = true;
    auto done = qScopeGuard([this] { m_reconnecting = false; });
    reconnect(*this);
    m_transactionOpen = false;
}

bool DbPgConnection::lostOutsideTransaction() const
{
    return PQstatus(m_conn) != CONNECTION_OK && !m_transactionOpen;
}

namespace {

bool succeeded(PGresult *res)
{
    const ExecStatusType status = PQresultStatus(res);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

bool isRollback(const QByteArray &sql)
{
    return sql.trimmed().compare("ROLLBACK", Qt::CaseInsensitive) == 0;
}

} // namespace

bool DbPgConnection::mayRunAgain(const QByteArray &serverSql)
{
    static const QRegularExpression comment(
        QStringLiteral("--[^\n]*|/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression firstWord(QStringLiteral("^\\s*([A-Za-z]+)"));
    // Words that make a SELECT or WITH do more than read (SELECT ... INTO
    // makes a table). A quoted name or a text that holds one of them is
    // taken as a write too: never run twice by mistake.
    static const QRegularExpression doesMore(
        QStringLiteral("\\b(INSERT|UPDATE|DELETE|MERGE|INTO|CREATE|ALTER|DROP|TRUNCATE|GRANT|REVOKE|COPY|CALL|DO)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(serverSql).remove(comment);
    bool any = false;
    for (const QString &statement : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (statement.trimmed().isEmpty())
            continue;
        any = true;
        const QString word = firstWord.match(statement).captured(1).toUpper();
        if (word == QLatin1String("BEGIN") || word == QLatin1String("SHOW"))
            continue;
        if ((word == QLatin1String("SELECT") || word == QLatin1String("WITH") || word == QLatin1String("VALUES"))
            && !doesMore.match(statement).hasMatch())
            continue;
        return false;
    }
    return any;
}

template<typename Attempt> PGresult *DbPgConnection::underRetryRule(const QByteArray &serverSql, Attempt &&attempt)
{
    for (bool again = false;; again = true) {
        if (!connectionUp()) {
            if (m_transactionOpen && isRollback(serverSql)) {
                // The server rolled the transaction back when the connection
                // went.
                m_transactionOpen = false;
                return PQmakeEmptyPGresult(m_conn, PGRES_COMMAND_OK);
            }
            ensureLive();
            if (pinnedGeneration && *pinnedGeneration != m_generation)
                failLost();
        }
        if (!writesRefused.isEmpty() && !isRollback(serverSql) && !mayRunAgain(serverSql))
            throw EEngineError(EngineErrors::EngineFailure, writesRefused);
        bool reached = false;
        try {
            WaitForReply wait(*this);
            PGresult *res = attempt(reached);
            noteTransactionState();
            return res;
        } catch (const EEngineError &) {
            noteTransactionState();
            // A server that stopped answering is not waited for a second
            // time within one statement: the next action connects anew.
            if (again || m_silent || !lostOutsideTransaction() || (reached && !mayRunAgain(serverSql)))
                throw;
        }
    }
}

PGresult *DbPgConnection::runLive(const QString &sql, const QStringList &params)
{
    return underRetryRule(sql.toUtf8(), [&](bool &reached) {
        reached = true;
        PGresult *res = run(sql, params);
        if (!succeeded(res))
            fail(res, sql);
        return res;
    });
}

PGresult *DbPgConnection::run(const QString &sql, const QStringList &params)
{
    const QByteArray text = sql.toUtf8();
    if (params.isEmpty())
        return execText(m_conn, text.constData());
    std::vector<QByteArray> values;
    std::vector<const char *> pointers;
    values.reserve(params.size());
    for (const QString &p : params) {
        values.push_back(p.toUtf8());
        pointers.push_back(p.isNull() ? nullptr : values.back().constData());
    }
    return execParams(m_conn, text.constData(), int(pointers.size()), pointers.data());
}

void DbPgConnection::exec(const QString &sql, const QStringList &params)
{
    const QString verb = sql.trimmed();
    if (params.isEmpty() && verb.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0)
        return begin(verb);
    if (params.isEmpty() && verb.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0)
        return commit();
    PQclear(runLive(sql, params));
}

void DbPgConnection::begin(const QString &sql)
{
    if (!m_unresolvedTransaction.isEmpty()) {
        // The last save's COMMIT lost its reply and its fate was not
        // learned then: a save of the same edits must not write them twice.
        ensureLive();
        const QString outcome = transactionOutcome(m_unresolvedTransaction);
        if (outcome == QLatin1String("committed")) {
            m_unresolvedTransaction.clear();
            ++m_unresolvedSavesKept;
            throw EEngineError(EngineErrors::EngineFailure,
                QStringLiteral("接続が切れる前の登録は、データベースに保存されていました。"
                               "同じ内容を二重に登録しないよう、保存された内容を読み直しました。"));
        }
        if (outcome != QLatin1String("aborted"))
            throw EEngineError(EngineErrors::EngineFailure,
                QStringLiteral("接続が切れる前の登録が済んだかどうか、まだ確かめられません。"));
        m_unresolvedTransaction.clear();
    }
    m_transactionId = rows(sql + QStringLiteral("; SELECT txid_current()")).value(0).value(0);
}

void DbPgConnection::commit()
{
    try {
        PGresult *res = runLive(QStringLiteral("COMMIT"), {});
        // The server answers the COMMIT of a transaction a failed statement
        // ended with a ROLLBACK: nothing of it was saved.
        const bool rolledBack = qstrcmp(PQcmdStatus(res), "ROLLBACK") == 0;
        PQclear(res);
        m_transactionId.clear();
        if (rolledBack)
            throw EEngineError(EngineErrors::EngineFailure,
                QStringLiteral("トランザクションの途中でエラーが起きていたため、登録されませんでした。"));
        return;
    } catch (const EEngineError &) {
        // A COMMIT the server refused, or one that never went (the
        // connection was found lost before it): nothing was saved.
        if (PQstatus(m_conn) == CONNECTION_OK || m_transactionId.isEmpty() || !m_transactionOpen) {
            m_transactionId.clear();
            throw;
        }
        // The reply is lost: the transaction committed or not, and the
        // server knows which. It is asked on a fresh connection.
        const QString id = m_transactionId;
        m_transactionId.clear();
        m_transactionOpen = false;
        QString outcome;
        try {
            // (Not while the server answers nothing: asked at the next BEGIN.)
            if (!m_silent) {
                ensureLive();
                outcome = transactionOutcome(id);
            }
        } catch (const EEngineError &) {
        }
        if (outcome == QLatin1String("committed"))
            return;
        if (outcome == QLatin1String("aborted"))
            throw;
        m_unresolvedTransaction = id;
        throw EEngineError(EngineErrors::EngineFailure,
            QStringLiteral("データベースサーバーとの接続が切れ、登録が済んだかどうか確かめられませんでした。"
                           "接続が戻ってから、表示データを更新して確かめてください。"));
    }
}

QString DbPgConnection::transactionOutcome(const QString &transactionId)
{
    // The server process of the lost connection may still be finishing it.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const QString status = rows(QStringLiteral("SELECT txid_status($1)"), {transactionId}).value(0).value(0);
        if (status != QLatin1String("in progress"))
            return status;
        QThread::msleep(100);
    }
    return QString();
}

QList<QStringList> DbPgConnection::rows(const QString &sql, const QStringList &params)
{
    PGresult *res = runLive(sql, params);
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

// ---------------------------------------------------------------------------
// The engine's objects on the server.

namespace {

// Every statement that makes them runs under one transaction-level advisory
// lock, so that two clients connecting to a new database at once do not
// both make them.
constexpr const char *installLockKey = "7451820913";

// The version of the functions, aggregates and collation that
// DbPgDialect::engineObjectsSql() makes. A program that changes them counts
// it up: opening a database whose objects are of an earlier version makes
// them again (each statement replaces its object).
constexpr int engineObjectsVersion = 2;

// The version of the objects a database has (databases made before it was
// kept have no row: version 0).
const char *const engineVersionSql = R"SQL(
CREATE TABLE IF NOT EXISTS engine.version(objects integer NOT NULL);
)SQL";

} // namespace

void DbPgConnection::installEngineObjects()
{
    // The version the database's objects have: -1 without the schema.
    const auto versionNow = [this] {
        const QStringList found = rows(QStringLiteral("SELECT to_regclass('engine.catalog') IS NOT NULL, "
                                                      "to_regclass('engine.version') IS NOT NULL"))
                                      .value(0);
        if (found.value(0) != QLatin1String("t"))
            return -1;
        if (found.value(1) != QLatin1String("t"))
            return 0;
        return rows(QStringLiteral("SELECT max(objects) FROM engine.version")).value(0).value(0).toInt();
    };
    const int found = versionNow();
    if (found >= engineObjectsVersion)
        return; // current, or made by a later program: left as they are
    exec(QStringLiteral("BEGIN"));
    try {
        exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(QLatin1String(installLockKey)));
        const int version = versionNow();
        if (version < engineObjectsVersion) {
            if (version < 0)
                exec(QString::fromUtf8(DbPgDialect::engineSchemaSql()));
            exec(QString::fromUtf8(engineVersionSql));
            exec(QString::fromUtf8(DbPgDialect::engineObjectsSql()));
            exec(QStringLiteral("DELETE FROM engine.version"));
            exec(QStringLiteral("INSERT INTO engine.version VALUES(%1)").arg(engineObjectsVersion));
        }
        exec(QStringLiteral("COMMIT"));
    } catch (const EEngineError &) {
        PQclear(PQexec(m_conn, "ROLLBACK"));
        // Objects of an earlier version still serve as they did when this
        // login may not replace them (they belong to another one); a
        // database without them cannot be used.
        if (found < 0)
            throw;
    } catch (...) {
        PQclear(PQexec(m_conn, "ROLLBACK"));
        throw;
    }
}

bool DbPgConnection::inTransaction() const
{
    // A transaction whose connection was lost stays open until it is
    // rolled back (see exec()).
    if (PQstatus(m_conn) != CONNECTION_OK)
        return m_transactionOpen;
    return PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

void DbPgConnection::readDeclarations()
{
    m_declaredNames.clear();
    m_declaredTypes.clear();
    m_declaredColumnNames.clear();
    const auto list = rows(QStringLiteral(
        "SELECT c.oid, a.attnum, f.name, f.decl FROM engine.fields f "
        "JOIN pg_class c ON c.relname = f.tbl "
        "JOIN pg_namespace n ON n.oid = c.relnamespace AND n.nspname IN ('engine', 'public') "
        "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attname = lower(f.name)"));
    for (const QStringList &r : list) {
        const quint64 column = (r.at(0).toULongLong() << 16) | r.at(1).toULongLong();
        m_declaredNames.insert(r.at(2).toLower(), r.at(2));
        m_declaredColumnNames.insert(column, r.at(2));
        m_declaredTypes.insert(column, r.at(3));
    }
    m_declarationsRead = true;
}

QString DbPgConnection::declaredName(unsigned tableOid, int column, const QString &lowerName)
{
    // Tables spell one name differently ("StartTime" of a wish, "Starttime"
    // of the basic settings): a table's column keeps its own spelling
    // whichever declaration was read last.
    if (tableOid != 0) {
        if (!m_declarationsRead)
            readDeclarations();
        const auto own = m_declaredColumnNames.constFind((quint64(tableOid) << 16) | quint64(column));
        if (own != m_declaredColumnNames.constEnd())
            return *own;
    }
    const auto it = m_declaredNames.constFind(lowerName);
    if (it != m_declaredNames.constEnd())
        return *it;
    return m_extraNames.value(lowerName, lowerName);
}

QString DbPgConnection::declaredType(unsigned tableOid, int column)
{
    if (!m_declarationsRead)
        readDeclarations();
    return m_declaredTypes.value((quint64(tableOid) << 16) | quint64(column));
}

void DbPgConnection::sendClock(bool now)
{
    // Tests and the time clock's own checks move the program's clock: the
    // server's defaults and engine_today()/engine_now() follow it.
    const QDateTime moment = Clock::now();
    auto set = [this](const char *name, const QString &value) {
        const QByteArray text = value.toUtf8();
        const char *values[] = {name, text.constData()};
        PQclear(execParams(m_conn, "SELECT set_config($1, $2, false)", 2, values));
    };
    if (moment.date() != m_sentToday) {
        set("engine.today", DbDialect::dateText(moment.date()));
        m_sentToday = moment.date();
    }
    if (now)
        set("engine.now", DbDialect::timestampText(moment));
}

PGresult *DbPgConnection::runWatched(
    const QByteArray &name, int count, const char *const *values, const int *lengths, const int *formats)
{
    if (!PQsendQueryPrepared(m_conn, name.constData(), count, values, lengths, formats, 0))
        return PQmakeEmptyPGresult(m_conn, PGRES_FATAL_ERROR);
    bool cancelled = false;
    for (;;) {
        if (!PQconsumeInput(m_conn))
            break;
        if (!PQisBusy(m_conn))
            break;
        pollfd fd {PQsocket(m_conn), POLLIN, 0};
        if (::poll(&fd, 1, 100) == 0 && !cancelled) {
            bool go = true;
            DbEngine::setInsideProgressCallback(true);
            try {
                go = progress();
            } catch (...) {
                go = false;
            }
            DbEngine::setInsideProgressCallback(false);
            if (!go) {
                cancelled = true;
                if (PGcancel *cancel = PQgetCancel(m_conn)) {
                    char error[256];
                    PQcancel(cancel, error, sizeof error);
                    PQfreeCancel(cancel);
                }
            }
        }
    }
    // The last result is the statement's; the ones before it are freed.
    PGresult *last = nullptr;
    while (PGresult *next = PQgetResult(m_conn)) {
        if (last)
            PQclear(last);
        last = next;
    }
    return last ? last : PQmakeEmptyPGresult(m_conn, PGRES_FATAL_ERROR);
}

PGresult *DbPgConnection::runPipelined(const QByteArray &name, const DbPgSql &sql, int count,
    const char *const *values, const int *lengths, const int *formats)
{
    // The savepoint, the statement and the release go to the server
    // together: one round trip instead of three, row after row.
    if (!PQenterPipelineMode(m_conn))
        fail(nullptr, QString::fromUtf8(sql.text).left(300));
    PQsendQueryParams(m_conn, "SAVEPOINT engine_statement", 0, nullptr, nullptr, nullptr, nullptr, 0);
    PQsendQueryPrepared(m_conn, name.constData(), count, values, lengths, formats, 0);
    PQsendQueryParams(m_conn, "RELEASE SAVEPOINT engine_statement", 0, nullptr, nullptr, nullptr, nullptr, 0);
    PQpipelineSync(m_conn);
    PGresult *results[3] = {nullptr, nullptr, nullptr};
    for (PGresult *&result : results) {
        awaitReply(m_conn);
        result = PQgetResult(m_conn);
        if (!result)
            break; // the connection broke
        while (PGresult *more = PQgetResult(m_conn))
            PQclear(more);
    }
    for (int guard = 0; guard < 4; ++guard) {
        awaitReply(m_conn);
        PGresult *r = PQgetResult(m_conn);
        const bool sync = r && PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync || !r)
            break;
    }
    PQexitPipelineMode(m_conn);
    PQclear(results[0]);
    PQclear(results[2]);
    PGresult *res = results[1];
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PQclear(execText(m_conn, "ROLLBACK TO SAVEPOINT engine_statement; RELEASE SAVEPOINT engine_statement"));
        fail(res, QString::fromUtf8(sql.text).left(300));
    }
    return res;
}

PGresult *DbPgConnection::runGuarded(const QByteArray &name, const DbPgSql &sql, int count,
    const char *const *values, const int *lengths, const int *formats)
{
    sendClock(sql.usesNow);
    const bool guarded = inTransaction();
    if (guarded && !progress)
        return runPipelined(name, sql, count, values, lengths, formats);
    if (guarded)
        PQclear(execText(m_conn, "SAVEPOINT engine_statement"));
    PGresult *res = progress ? runWatched(name, count, values, lengths, formats)
                             : execPrepared(m_conn, name.constData(), count, values, lengths, formats);
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        if (guarded)
            PQclear(execText(m_conn, "ROLLBACK TO SAVEPOINT engine_statement; RELEASE SAVEPOINT engine_statement"));
        fail(res, QString::fromUtf8(sql.text).left(300));
    }
    if (guarded)
        PQclear(execText(m_conn, "RELEASE SAVEPOINT engine_statement"));
    return res;
}

void DbPgConnection::releaseStatement(const QByteArray &name, quint64 generation)
{
    // (A fresh connection never had the statements of the one before.)
    if (generation != m_generation || PQstatus(m_conn) != CONNECTION_OK)
        return;
    if (m_unneededStatements.size() < 15 || PQtransactionStatus(m_conn) == PQTRANS_INERROR) {
        m_unneededStatements << name;
        return;
    }
    QByteArray sql = "DEALLOCATE " + name;
    for (const QByteArray &other : std::as_const(m_unneededStatements))
        sql += "; DEALLOCATE " + other;
    m_unneededStatements.clear();
    WaitForReply wait(*this);
    PQclear(execText(m_conn, sql.constData()));
}

// ---------------------------------------------------------------------------
// Statements.

using Types = DbPgDialect;

DbPgStatement::DbPgStatement(DbPgConnection &connection, const QString &sql)
    : m_connection(connection), m_sql(DbPgDialect::instance().translate(sql))
{
    m_values.resize(size_t(m_sql.parameterCount));
    m_isNull.assign(size_t(m_sql.parameterCount), 1);
    m_formats.assign(size_t(m_sql.parameterCount), 0);
    m_name = connection.nextStatementName();
    prepare();
}

void DbPgStatement::prepare()
{
    m_connection.underRetryRule(m_sql.text, [this](bool &) {
        prepareNow();
        return nullptr;
    });
}

void DbPgStatement::prepareNow()
{
    m_prepared = false;
    if (m_description) {
        PQclear(m_description);
        m_description = nullptr;
    }
    pg_conn *conn = m_connection.handle();
    // A text the server refuses leaves an open transaction usable too.
    const bool guarded = m_connection.inTransaction();
    if (guarded)
        PQclear(execText(conn, "SAVEPOINT engine_statement"));
    PGresult *res = replyTo(conn, PQsendPrepare(conn, m_name.constData(), m_sql.text.constData(), 0, nullptr));
    if (PQresultStatus(res) != PGRES_COMMAND_OK) {
        if (guarded && PQstatus(conn) == CONNECTION_OK)
            PQclear(execText(conn, "ROLLBACK TO SAVEPOINT engine_statement; RELEASE SAVEPOINT engine_statement"));
        m_connection.fail(res, QString::fromUtf8(m_sql.text).left(300));
    }
    PQclear(res);
    if (guarded)
        PQclear(execText(conn, "RELEASE SAVEPOINT engine_statement"));
    m_generation = m_connection.generation();
    m_prepared = true;
}

DbPgStatement::~DbPgStatement()
{
    if (m_result)
        PQclear(m_result);
    if (m_description)
        PQclear(m_description);
    if (m_prepared)
        m_connection.releaseStatement(m_name, m_generation);
}

void DbPgStatement::bind(int index, const QVariant &raw)
{
    if (index < 1 || index > m_sql.parameterCount)
        throw EEngineError(EngineErrors::RequiredValue, QStringLiteral("パラメータ番号 %1 は範囲外です").arg(index));
    const size_t i = size_t(index - 1);
    const QVariant value = dbStorageOf(raw);
    m_formats[i] = 0;
    if (!value.isValid()) {
        m_isNull[i] = 1;
        m_values[i].clear();
        return;
    }
    m_isNull[i] = 0;
    switch (value.typeId()) {
    case QMetaType::LongLong:
        m_values[i] = QByteArray::number(value.toLongLong());
        break;
    case QMetaType::Double: {
        // The shortest text the server reads back as the same number
        // (seventeen digits cost far more to write, row after row).
        char text[32];
        const auto written = std::to_chars(text, text + sizeof text, value.toDouble());
        m_values[i] = written.ec == std::errc() ? QByteArray(text, written.ptr - text)
                                                : QByteArray::number(value.toDouble(), 'g', 17);
        break;
    }
    case QMetaType::QByteArray:
        m_values[i] = value.toByteArray();
        m_formats[i] = 1;
        break;
    default:
        m_values[i] = value.toString().toUtf8();
        break;
    }
}

void DbPgStatement::run()
{
    std::vector<const char *> values(m_values.size());
    std::vector<int> lengths(m_values.size());
    for (size_t i = 0; i < m_values.size(); ++i) {
        values[i] = m_isNull[i] ? nullptr : m_values[i].constData();
        lengths[i] = int(m_values[i].size());
    }
    if (m_result)
        PQclear(m_result);
    m_result = nullptr;
    m_result = m_connection.underRetryRule(m_sql.text, [&](bool &reached) {
        if (!m_prepared || m_generation != m_connection.generation())
            prepareNow();
        reached = true;
        return m_connection.runGuarded(
            m_name, m_sql, int(values.size()), values.data(), lengths.data(), m_formats.data());
    });
    m_ran = true;
    m_row = -1;
    m_rows = PQntuples(m_result);
    m_changes = 0;
    m_insertedId = 0;
    if (m_sql.write != DbPgSql::Write::None) {
        m_changes = QByteArray(PQcmdTuples(m_result)).toInt();
        if (m_sql.write == DbPgSql::Write::Insert && m_sql.baseTarget && m_rows > 0)
            m_insertedId = QByteArray(PQgetvalue(m_result, m_rows - 1, 0)).toLongLong();
        m_connection.setLastWrite(m_changes, m_insertedId);
        if (m_connection.onWrite && m_changes > 0)
            m_connection.onWrite(m_sql.write, m_sql.target, m_changes);
        if (m_sql.baseTarget && m_sql.write == DbPgSql::Write::Insert)
            m_rows = 0; // the record ids are the engine's own business
    }
}

bool DbPgStatement::step()
{
    if (!m_ran)
        run();
    if (m_row + 1 >= m_rows)
        return false;
    ++m_row;
    return true;
}

void DbPgStatement::reset(bool keepBindings)
{
    m_ran = false;
    m_row = -1;
    m_rows = 0;
    if (m_result) {
        PQclear(m_result);
        m_result = nullptr;
    }
    if (!keepBindings) {
        std::fill(m_isNull.begin(), m_isNull.end(), char(1));
        std::fill(m_formats.begin(), m_formats.end(), 0);
    }
}

void DbPgStatement::describe()
{
    if (m_description && m_generation == m_connection.generation())
        return;
    if (!m_prepared || m_generation != m_connection.generation())
        prepare();
    WaitForReply wait(m_connection);
    m_description = replyTo(m_connection.handle(), PQsendDescribePrepared(m_connection.handle(), m_name.constData()));
    if (PQresultStatus(m_description) != PGRES_COMMAND_OK) {
        PGresult *res = m_description;
        m_description = nullptr;
        m_connection.fail(res);
    }
}

int DbPgStatement::columnCount()
{
    if (m_sql.baseTarget && m_sql.write == DbPgSql::Write::Insert)
        return 0;
    if (m_result)
        return PQnfields(m_result);
    describe();
    return PQnfields(m_description);
}

namespace {

// A number as the server writes it, read without Qt's copy and checks of
// the text: every number of every row read passes here. (Anything the
// quick reading does not take whole goes the long way.)
std::optional<qint64> wholeNumberOf(const char *text, int length)
{
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text, text + length, value);
    if (error == std::errc() && end == text + length)
        return value;
    bool ok = false;
    value = QByteArray::fromRawData(text, length).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

double numberOf(const char *text, int length)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text, text + length, value);
    if (error == std::errc() && end == text + length)
        return value;
    return QByteArray::fromRawData(text, length).toDouble();
}

} // namespace

QVariant DbPgStatement::column(int index, DbTextCells *texts) const
{
    QVariant value;
    storeColumn(index, value, texts);
    return value;
}

namespace {

// The value of each hexadecimal digit, by its character.
constexpr std::array<unsigned char, 256> hexDigits = [] {
    std::array<unsigned char, 256> digits {};
    for (int c = 0; c < 10; ++c)
        digits[size_t('0' + c)] = static_cast<unsigned char>(c);
    for (int c = 0; c < 6; ++c) {
        digits[size_t('a' + c)] = static_cast<unsigned char>(10 + c);
        digits[size_t('A' + c)] = static_cast<unsigned char>(10 + c);
    }
    return digits;
}();

} // namespace

void DbPgStatement::storeColumn(int index, QVariant &out, DbTextCells *texts) const
{
    if (!m_result || m_row < 0 || m_row >= m_rows) {
        DbVariant::clear(out);
        return;
    }
    const int length = PQgetlength(m_result, m_row, index);
    // (Only an empty value may be NULL.)
    if (length == 0 && PQgetisnull(m_result, m_row, index)) {
        DbVariant::clear(out);
        return;
    }
    const char *text = PQgetvalue(m_result, m_row, index);
    switch (PQftype(m_result, index)) {
    case Types::oidBool:
        DbVariant::setInt64(out, text[0] == 't' ? 1 : 0);
        return;
    case Types::oidInt2:
    case Types::oidInt4:
    case Types::oidInt8:
    case Types::oidOid:
        DbVariant::setInt64(out, wholeNumberOf(text, length).value_or(0));
        return;
    case Types::oidFloat4:
    case Types::oidFloat8:
        DbVariant::setDouble(out, numberOf(text, length));
        return;
    case Types::oidNumeric: {
        const std::optional<qint64> whole = wholeNumberOf(text, length);
        if (whole)
            DbVariant::setInt64(out, *whole);
        else
            DbVariant::setDouble(out, numberOf(text, length));
        return;
    }
    case Types::oidDate:
        DbVariant::setShared(out, texts ? texts->text(index, text, length) : QString::fromLatin1(text, length));
        return;
    case Types::oidTimestamp:
    case Types::oidTimestampTz: {
        // 'yyyy-MM-dd HH:mm:ss[.ffffff]' as the engine's 'yyyy-MM-dd HH:mm:ss.zzz'.
        QString t = QString::fromLatin1(text, qMin(length, 26));
        if (t.size() == 19)
            t += QLatin1String(".000");
        else if (t.size() > 19)
            t = (t + QLatin1String("000")).left(23);
        DbVariant::setShared(out, std::move(t));
        return;
    }
    case Types::oidBytea: {
        if (length >= 2 && text[0] == '\\' && text[1] == 'x') {
            // The server's hex form ("\\x0a1f..."), read here rather than
            // through a copy of libpq's making.
            const int size = (length - 2) / 2;
            auto decode = [&](char *bytes) {
                const auto *hex = reinterpret_cast<const unsigned char *>(text + 2);
                for (int i = 0; i < size; ++i)
                    bytes[i] = char(hexDigits[hex[2 * i]] << 4 | hexDigits[hex[2 * i + 1]]);
            };
            if (size == 0) {
                DbVariant::setShared(out, QByteArray(""));
            } else if (texts && size <= 256) {
                char buffer[256];
                decode(buffer);
                DbVariant::setShared(out, texts->bytes(index, buffer, size));
            } else {
                QByteArray bytes(size, Qt::Uninitialized);
                decode(bytes.data());
                DbVariant::setShared(out, std::move(bytes));
            }
            return;
        }
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        QByteArray copy(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        DbVariant::setShared(out, copy.isNull() ? QByteArray("") : std::move(copy));
        return;
    }
    default:
        DbVariant::setShared(out, texts ? texts->text(index, text, length) : QString::fromUtf8(text, length));
        return;
    }
}

QString DbPgStatement::columnName(int index)
{
    const PGresult *res = m_result ? m_result : (describe(), m_description);
    const QString name = QString::fromUtf8(PQfname(res, index));
    const auto alias = m_sql.aliases.constFind(name);
    return alias != m_sql.aliases.constEnd()
        ? *alias
        : m_connection.declaredName(PQftable(res, index), PQftablecol(res, index), name);
}

QString DbPgStatement::columnDeclType(int index)
{
    const PGresult *res = m_result ? m_result : (describe(), m_description);
    const unsigned table = PQftable(res, index);
    if (table != 0) {
        const QString declared = m_connection.declaredType(table, PQftablecol(res, index));
        if (!declared.isEmpty())
            return declared;
    }
    return DbPgDialect::declaredTypeOf(PQftype(res, index));
}

QString DbPgStatement::columnStoreType(int index)
{
    const QString declared = columnDeclType(index);
    if (!declared.isEmpty())
        return declared;
    const PGresult *res = m_result ? m_result : (describe(), m_description);
    return DbPgDialect::storeTypeOf(PQftype(res, index));
}

unsigned DbPgStatement::columnTable(int index)
{
    const PGresult *res = m_result ? m_result : (describe(), m_description);
    return PQftable(res, index);
}
