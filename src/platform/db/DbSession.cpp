#include "platform/db/DbSession.h"

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"

#include <QRandomGenerator>

namespace {
QList<DbSession *> &sessions()
{
    static QList<DbSession *> list;
    return list;
}
} // namespace

DbSession::DbSession(const QString &sessionName, QObject *parent) : QObject(parent), m_sessionName(sessionName)
{
    const quint64 a = QRandomGenerator::system()->generate64();
    m_ownerId = QString::number(a, 16).rightJustified(16, QLatin1Char('0'));
    sessions().append(this);
}

DbSession::~DbSession()
{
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
    if (sessionName.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
        return defaultSession();
    for (DbSession *s : sessions())
        if (s->m_sessionName.compare(sessionName, Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

DbSession *DbSession::defaultSession()
{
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
}

void DbSession::open()
{
    if (m_active)
        return;
    if (m_type == SessionType::Remote) {
        QString user = m_remote.user;
        QString password = m_remote.password;
        if (m_remoteLogin && !m_remoteLogin(user, password))
            throw EEngineError(EngineErrors::LoginFailed, QStringLiteral("ログインが取り消されました"));
        const QString server = m_remote.host.isEmpty() ? m_remote.address : m_remote.host;
        throw EEngineError(EngineErrors::ConnectFailed,
            QStringLiteral("データベースサーバーに接続できません (%1)").arg(server), server);
    }
    m_active = true;
}

void DbSession::close()
{
    if (!m_active)
        return;
    for (DbDatabase *db : m_databases)
        db->close();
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
