#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DbDatabase;

class DbPgConnection;

// Settings of a remote (client/server) session on a PostgreSQL server: the
// server (host name, else address), its port, the database, the login
// (asked through the session's login handler when no user is given or the
// server refuses it), encryption (TLS required), the connect timeout in
// seconds and keepalives (ping, every pingInterval seconds). service,
// compression, trace and encryptionPassword are kept but not used.
struct DbRemoteSettings
{
    QString host;
    QString address = QStringLiteral("127.0.0.1");
    int port = 12005;
    QString service;
    int compression = 0;
    bool trace = false;
    bool ping = false;
    int pingInterval = 60;
    int timeout = 300;
    bool encryption = false;
    QString encryptionPassword;
    QString user;
    QString password;
    QString database;

    bool operator==(const DbRemoteSettings &) const = default;
};

// A user of the database: the owner of row locks. Two sessions in one process
// are two users. Each database a local session connects opens the folder's
// lock file "zavurad.lck" through its own open file description and keeps a
// read lock on one byte of it while connected (the folder is in use). A row
// lock is a write lock on a byte of that file derived from the table and the
// record id, held through the same description: every other session sees it
// at once, and it goes with the description when the database closes or its
// process ends, so no lock outlives its owner and none has to be broken.
// Session files of earlier versions ("zavurad-*.ses") that nobody holds are
// removed on connecting.
//
// GUI thread only. Sessions are found by name ("sdbsession", "Default").
class DbSession : public QObject
{
    Q_OBJECT

public:
    enum class SessionType { Local, Remote };
    enum class LockProtocol { Pessimistic, Optimistic };

    explicit DbSession(const QString &sessionName, QObject *parent = nullptr);
    ~DbSession() override;

    // The session of that name (case-insensitive), or nullptr. "Default" is
    // created on first use and lives for the process.
    static DbSession *find(const QString &sessionName);
    static DbSession *defaultSession();

    QString sessionName() const { return m_sessionName; }
    void setSessionName(const QString &name); // only while inactive

    // Settings; change them only while the session is inactive.
    SessionType sessionType() const { return m_type; }
    void setSessionType(SessionType type);
    QString privateDir() const { return m_privateDir; }
    void setPrivateDir(const QString &dir);
    LockProtocol lockProtocol() const { return m_lockProtocol; }
    void setLockProtocol(LockProtocol protocol);
    // A busy row lock is retried lockRetryCount times, lockWaitTime ms apart,
    // before Edit fails with 10258.
    int lockRetryCount() const { return m_lockRetryCount; }
    void setLockRetryCount(int count);
    int lockWaitTime() const { return m_lockWaitTime; }
    void setLockWaitTime(int milliseconds);
    bool forceBufferFlush() const { return m_forceBufferFlush; }
    void setForceBufferFlush(bool on);
    bool strictChangeDetection() const { return m_strictChangeDetection; }
    void setStrictChangeDetection(bool on);
    int progressSteps() const { return m_progressSteps; }
    void setProgressSteps(int steps);
    const DbRemoteSettings &remoteSettings() const { return m_remote; }
    void setRemoteSettings(const DbRemoteSettings &settings);

    // Asked when a remote session logs in; return false to stop the login.
    using RemoteLoginHandler = std::function<bool(QString &user, QString &password)>;
    void setRemoteLoginHandler(RemoteLoginHandler handler) { m_remoteLogin = std::move(handler); }
    // The server database a login is being asked for (while the handler
    // runs: the one the session is connecting to).
    QString loginDatabase() const { return m_loginDatabase; }

    // Activation. A remote session connects to its server's database here:
    // EEngineError 11280 when the server does not answer, 11287 when the
    // login is refused or cancelled, 12036 when the database does not exist
    // or the user may not connect to it.
    void open();
    void close(); // closes every database of the session first
    bool isActive() const { return m_active; }
    void setActive(bool active) { active ? open() : close(); }

    // Table passwords: encrypted tables open only when their password is known.
    void addPassword(const QString &password);
    void removePassword(const QString &password);
    void removeAllPasswords();
    bool hasPassword(const QString &password) const;

    // The session's own date and time (for a remote session the server's);
    // proves that the session answers. Throws when inactive.
    QDateTime currentDateTime() const;

    // The databases of the remote session's server that its user may
    // connect to (not the server's own: no templates, no "postgres"),
    // sorted. Connects as open() does and fails
    // the same way; the session need not be active.
    QStringList remoteDatabaseNames();

    // Unique identity of this session as a lock owner.
    QString ownerId() const { return m_ownerId; }

    QList<DbDatabase *> databases() const { return m_databases; }

private:
    friend class DbDatabase;
    void attachDatabase(DbDatabase *db);
    void detachDatabase(DbDatabase *db);
    void requireInactive() const;
    std::unique_ptr<DbPgConnection> connectRemote(const QString &database);

    QString m_sessionName;
    QString m_ownerId;
    SessionType m_type = SessionType::Local;
    QString m_privateDir;
    LockProtocol m_lockProtocol = LockProtocol::Pessimistic;
    int m_lockRetryCount = 5;
    int m_lockWaitTime = 100;
    bool m_forceBufferFlush = false;
    bool m_strictChangeDetection = false;
    int m_progressSteps = 20;
    DbRemoteSettings m_remote;
    RemoteLoginHandler m_remoteLogin;
    QString m_loginDatabase;
    // The user and password the server accepted last (for the connections
    // of the session's databases), and the session's own connection.
    QString m_loginUser;
    QString m_loginPassword;
    bool m_loginKnown = false;
    std::unique_ptr<DbPgConnection> m_server;
    QStringList m_passwords;
    bool m_active = false;
    QList<DbDatabase *> m_databases;
};
