/*
 * Keeps a process-wide list of live sessions, searched by name, and for each session its settings,
 * passwords and attached databases. Settings change only while the session is inactive; open()
 * then connects a remote session to its server, and close() takes the databases down before that
 * connection. connectRemote serves the session's own connection, its renewal and the listing of
 * databases, and remembers the accepted login between them.
 */
#include "platform/db/DbSession.h"

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbPgConnection.h"

#include <QRandomGenerator>

namespace {
QList<DbSession *> &sessions()
{
    // Built on first use, so a session made during static initialisation of another source file
    // still finds a constructed list.
    static QList<DbSession *> list;
    return list;
}
} // namespace

DbSession::DbSession(const QString &sessionName, QObject *parent) : QObject(parent), m_sessionName(sessionName)
{
    // 64 random bits as 16 hex digits, padded on the left so that the length never varies: 0x2f
    // becomes 000000000000002f.
    const quint64 a = QRandomGenerator::system()->generate64();
    m_ownerId = QString::number(a, 16).rightJustified(16, QLatin1Char('0'));
    sessions().append(this);
}

DbSession::~DbSession()
{
    // An exception must not leave a destructor. The steps below run even when closing failed, so
    // that no database keeps a pointer to this session and find() no longer meets it.
    try {
        close();
    } catch (...) {
    }
    for (DbDatabase *db : m_databases)
        db->m_session = nullptr;
    sessions().removeAll(this);
}

DbSession *DbSession::find(const QString &sessionName)
{
    // This name goes to defaultSession(), which creates the session when there is none; an unknown
    // other name gives nullptr.
    if (sessionName.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
        return defaultSession();
    for (DbSession *s : sessions())
        if (s->m_sessionName.compare(sessionName, Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

DbSession *DbSession::defaultSession()
{
    // A listed session that already bears the name is preferred, so a second one is not created
    // beside it.
    for (DbSession *s : sessions())
        if (s->m_sessionName.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
            return s;
    // Lives for the process, like the component library's default session.
    static DbSession *session = new DbSession(QStringLiteral("Default"));
    return session;
}

void DbSession::requireInactive() const
{
    if (m_active)
        throw EDatabaseError(QStringLiteral("セッション %1 がアクティブな間は設定を変更できません").arg(m_sessionName));
}

void DbSession::setSessionName(const QString &name)
{
    requireInactive();
    m_sessionName = name;
}

void DbSession::setSessionType(SessionType type)
{
    requireInactive();
    m_type = type;
}

void DbSession::setPrivateDir(const QString &dir)
{
    requireInactive();
    m_privateDir = dir;
}

void DbSession::setLockProtocol(LockProtocol protocol)
{
    requireInactive();
    m_lockProtocol = protocol;
}

void DbSession::setLockRetryCount(int count)
{
    requireInactive();
    // A negative count becomes 0, which means no retry.
    m_lockRetryCount = qMax(0, count);
}

void DbSession::setLockWaitTime(int milliseconds)
{
    requireInactive();
    m_lockWaitTime = qMax(0, milliseconds);
}

void DbSession::setForceBufferFlush(bool on)
{
    requireInactive();
    m_forceBufferFlush = on;
}

void DbSession::setStrictChangeDetection(bool on)
{
    requireInactive();
    m_strictChangeDetection = on;
}

void DbSession::setProgressSteps(int steps)
{
    requireInactive();
    m_progressSteps = steps;
}

void DbSession::setRemoteSettings(const DbRemoteSettings &settings)
{
    requireInactive();
    m_remote = settings;
    // The remembered login belonged to the old settings. Without this the next connection would go
    // on using it instead of the new user and password.
    m_loginKnown = false;
}

void DbSession::open()
{
    if (m_active)
        return;
    if (m_type == SessionType::Remote) {
        // A failed connection throws from here, before m_active is set, so the session stays
        // inactive and open() can be called again.
        m_server = connectRemote(m_remote.database);
        // The lost object takes over the fresh connection instead of being replaced, so m_server
        // and references to it stay valid.
        m_server->reconnect = [this](DbPgConnection &lost) {
            std::unique_ptr<DbPgConnection> fresh = connectRemote(m_remote.database);
            lost.takeOver(*fresh);
        };
    }
    m_active = true;
}

std::unique_ptr<DbPgConnection> DbSession::connectRemote(const QString &database)
{
    DbPgConnection::Login login;
    login.user = m_loginKnown ? m_loginUser : m_remote.user;
    login.password = m_loginKnown ? m_loginPassword : m_remote.password;
    // Set before connecting, because the login handler may ask loginDatabase() while the
    // connection is being made.
    m_loginDatabase = database;
    auto conn = DbPgConnection::connect(m_remote, database, login, m_remoteLogin);
    // Reached only when connect returned. The login is read back because the handler may have
    // changed it; a refused attempt throws and leaves the remembered one as it was.
    m_loginUser = login.user;
    m_loginPassword = login.password;
    m_loginKnown = true;
    return conn;
}

QStringList DbSession::remoteDatabaseNames()
{
    if (m_type != SessionType::Remote)
        return {};
    // Through the database the settings name when it admits the login (a
    // server's access rules may admit the shop's databases only), else
    // through the maintenance databases every server has; the list comes
    // from the catalogue either way.
    QStringList through {m_remote.database, QStringLiteral("postgres"), QStringLiteral("template1")};
    // An empty name is no candidate, and a repeated one would only be refused twice: with
    // "postgres" in the settings the list is postgres, template1.
    through.removeAll(QString());
    through.removeDuplicates();
    std::unique_ptr<DbPgConnection> conn;
    // The index needs no bound here: the loop ends with a connection, or the handler below
    // rethrows at the last name.
    for (int i = 0; !conn; ++i) {
        try {
            conn = connectRemote(through.at(i));
        } catch (const EEngineError &e) {
            const bool refusedDatabase
                = e.errorCode() == EngineErrors::AuthFailed || e.errorCode() == EngineErrors::DatabaseNotFound;
            // Only a refusal that another database may not share leads to the next name. Other
            // errors, such as a silent server, are passed on at once instead of being waited for
            // again.
            if (!refusedDatabase || i + 1 == through.size())
                throw;
        }
    }
    QStringList names;
    // This connection is local and closes on return; m_server is not touched, so the session may
    // be inactive.
    const auto rows = conn->rows(QStringLiteral(
        "SELECT datname FROM pg_database WHERE NOT datistemplate AND datallowconn AND datname <> 'postgres'"
        // By its oid: a database dropped by another client while this one
        // reads the list answers NULL and is left out, where its name would
        // fail the whole statement.
        " AND has_database_privilege(oid, 'CONNECT') ORDER BY datname"));
    for (const QStringList &row : rows)
        names.append(row.value(0));
    return names;
}

void DbSession::close()
{
    if (!m_active)
        return;
    // The databases close while the session still counts as active and its server connection
    // exists. The flag falls last, so an exception here leaves the session active.
    for (DbDatabase *db : m_databases)
        db->close();
    m_server.reset();
    m_active = false;
}

void DbSession::addPassword(const QString &password)
{
    if (!m_passwords.contains(password))
        m_passwords.append(password);
}

void DbSession::removePassword(const QString &password)
{
    m_passwords.removeAll(password);
}

void DbSession::removeAllPasswords()
{
    m_passwords.clear();
}

bool DbSession::hasPassword(const QString &password) const
{
    return m_passwords.contains(password);
}

QDateTime DbSession::currentDateTime() const
{
    if (!m_active)
        throw EDatabaseError(QStringLiteral("セッション %1 はアクティブではありません").arg(m_sessionName));
    // clock_timestamp() moves on within a transaction, where now() would stay at its start.
    // Scaling before floor keeps the milliseconds: 12.3456 s gives 12345.
    if (m_server) {
        // The server's clock, shown in this PC's time zone.
        const auto rows = m_server->rows(QStringLiteral("SELECT floor(extract(epoch FROM clock_timestamp()) * 1000)::bigint"));
        return QDateTime::fromMSecsSinceEpoch(rows.value(0).value(0).toLongLong());
    }
    return Clock::now();
}

void DbSession::attachDatabase(DbDatabase *db)
{
    m_databases.append(db);
}

void DbSession::detachDatabase(DbDatabase *db)
{
    m_databases.removeAll(db);
}
