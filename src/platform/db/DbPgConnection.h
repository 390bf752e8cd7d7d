#pragma once

#include "platform/db/DbDialect.h"
#include "platform/db/DbSession.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QDate>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DbTextCells;
struct DbPgPingTarget;
struct pg_conn;
struct pg_result;

namespace EngineErrors {
// Further codes of a database server.
constexpr int EncryptionRefused = 11281; // the server refused an encrypted connection
constexpr int DatabaseNotFound = 12037; // the server has no database of that name
} // namespace EngineErrors

// The server form of one SQL text of the engine (DbPgDialect::translate).
using DbPgSql = DbSqlText;

// Engine-internal: one connection to a PostgreSQL server on libpq, and the
// mapping of the server's failures (SQLSTATE) onto the engine's error codes.
// Only src/platform/db/ uses it.
class DbPgConnection
{
public:
    ~DbPgConnection();
    DbPgConnection(const DbPgConnection &) = delete;
    DbPgConnection &operator=(const DbPgConnection &) = delete;

    // The program's application name on the server; a connection gives it
    // followed by a space and its PC's name.
    static inline const QString applicationName = QStringLiteral("berotrim4");

    // The login a connection was made with.
    struct Login
    {
        QString user;
        QString password;
    };

    // Connects to a database of the server the settings name. The login is
    // asked from the handler only when no user is given or the server
    // refused the one given; a cancelled or refused login fails with 11287,
    // an unreachable server with 11280 (naming it), one that refuses the
    // encryption asked for with EncryptionRefused, a database it does not
    // have with DatabaseNotFound, one the user may not connect to with
    // 12036 (never as a wrong login). login: in, the user and
    // password to try; out, the ones that worked.
    static std::unique_ptr<DbPgConnection> connect(const DbRemoteSettings &settings, const QString &database,
        Login &login, const DbSession::RemoteLoginHandler &askLogin);

    // The server's name as the errors show it: the host, else the address.
    static QString serverName(const DbRemoteSettings &settings);

    pg_conn *handle() const { return m_conn; }

    // A connection lost (the server restarted, the network dropped, the
    // server stopped answering) is made anew before the next statement, by
    // its owner: it connects with the settings in force, hands the fresh
    // connection to takeOver() and sets it up as at opening. A connection
    // lost inside a transaction is not: that transaction is gone on the
    // server, and its statements fail (11280) until the caller rolls it
    // back. A connection lost again while the owner sets the fresh one up
    // fails that statement (11280) instead of connecting once more.
    std::function<void(DbPgConnection &lost)> reconnect;
    void takeOver(DbPgConnection &fresh);
    // A decision that rests on what the server holds for this connection
    // (a row lock) is valid on that connection only. While a generation is
    // pinned, a statement that finds the connection lost fails (11280)
    // after the connection is made anew, instead of running on the fresh
    // one; the caller decides again.
    std::optional<quint64> pinnedGeneration;
    // Not empty: every statement that may write (anything but a read,
    // BEGIN and ROLLBACK) fails with this text instead of running.
    QString writesRefused;
    // Counts the connections made: a statement prepared on an earlier one
    // is prepared again.
    quint64 generation() const { return m_generation; }
    // Before a statement, or before a decision that rests on what the
    // server keeps for this connection (its locks): a connection the server
    // closed is found without a round trip and made anew (see reconnect).
    void ensureLive();
    // Throws the error of a connection lost (11280, naming the server).
    [[noreturn]] void failLost() const;
    // The server's name as the errors of a lost connection give it.
    const QString &shownServerName() const { return m_serverName; }
    // Whether the server answers at all, asked on a connection attempt of
    // its own with the short time-out of the watch over a reply: safe on
    // any thread, for it shares nothing with this connection. Empty before
    // the first connection was made.
    std::function<bool()> serverProbe() const;
    // How the GUI thread waits for any server while a screen keeps its waits
    // short (see DbServerWait): a reply this many seconds before the server
    // is asked whether it answers at all (0: the settings' time), a
    // connection no longer than that, and meanwhile done as it waits.
    struct ShortWait
    {
        int patience = 0;
        std::function<void()> meanwhile;
        bool serverSilent = false; // found so while the screen waited
    };
    static ShortWait &shortWait();
    // Runs the set-up statements setUp (";"-separated, none of them a
    // read) and learns in the same round trip which session of the server
    // this connection is, so that a later connection can end it should it
    // be left behind.
    void noteServerSession(const QString &setUp = QString());
    // Ends on the server the session a lost connection left there. A link
    // that dropped without the server noticing (a cable, a sleeping PC)
    // leaves it for hours holding its locks and perhaps its transaction;
    // the session is known by its process and start, never another one.
    void endSessionLeftBy(const DbPgConnection &lost);

    // The one rule for a statement that finds the connection lost on its
    // way: it runs once more, on a fresh connection, only when it never
    // reached the server or when running it twice cannot change anything:
    // a read (SELECT, VALUES, SHOW, a WITH that writes nothing) or BEGIN. A
    // write, CREATE, ALTER, DROP or any other statement is reported
    // (11280) instead.
    static bool mayRunAgain(const QByteArray &serverSql);
    // Runs attempt on a live connection under that rule. attempt(reached)
    // runs the statement, sets reached once it has gone to the server, and
    // throws the engine error of a failure. A ROLLBACK on a connection lost
    // inside its transaction succeeds at once: the server rolled it back.
    template<typename Attempt> pg_result *underRetryRule(const QByteArray &serverSql, Attempt &&attempt);

    // Runs one statement (texts only as parameters, $1...); throws the
    // engine error for a failure.
    void exec(const QString &sql, const QStringList &params = {});
    // The rows of a query as texts (NULL as a null QString).
    QList<QStringList> rows(const QString &sql, const QStringList &params = {});

    // The engine's own objects in the database (schema "engine", its
    // catalogue, functions and collation), made when missing.
    void installEngineObjects();

    // Runs a statement of the engine (already in the server's form) under a
    // savepoint when a transaction is open; the result, which the caller
    // frees. Throws the engine error for a failure.
    pg_result *runGuarded(const QByteArray &name, const DbPgSql &sql, int count, const char *const *values,
        const int *lengths, const int *formats);
    bool inTransaction() const;
    int lastChanges() const { return m_lastChanges; }
    qint64 lastInsertedId() const { return m_lastInsertedId; }
    void setLastWrite(int changes, qint64 id)
    {
        m_lastChanges = changes;
        m_lastInsertedId = id;
    }
    QByteArray nextStatementName() { return "e" + QByteArray::number(++m_statements); }
    // A statement prepared on the given generation is no longer needed:
    // it is released on the server together with others, a few at a time,
    // rather than with a round trip of its own.
    void releaseStatement(const QByteArray &name, quint64 generation);

    // While set, asked every tenth of a second while a statement runs;
    // false cancels it (EEngineError OperationAborted).
    std::function<bool()> progress;

    // Told of every write a statement made: the change bookkeeping of the
    // database that owns the connection (see DbDatabase::tableChanges).
    std::function<void(DbPgSql::Write, const QByteArray &table, int rows)> onWrite;

    // The declared names and types of the program's columns, by the
    // server's table and column numbers. A column of no table (an
    // expression) is named by any declaration of its name in lower case.
    QString declaredName(unsigned tableOid, int column, const QString &lowerName);
    void noteDeclaredName(const QString &name) { m_extraNames.insert(name.toLower(), name); }
    QString declaredType(unsigned tableOid, int column);
    void forgetDeclarations()
    {
        m_declarationsRead = false;
        ++m_tablesEpoch;
    }
    // Counts the changes of tables this connection made or was told of (and
    // its reconnections): a statement kept prepared is used again only
    // while it stays the same, its result taking the shape it had.
    quint64 tablesEpoch() const { return m_tablesEpoch + m_generation; }

    // A save whose COMMIT lost its reply and whose fate is not known yet
    // (asked at the next BEGIN).
    bool saveUnresolved() const { return !m_unresolvedTransaction.isEmpty(); }
    // Counts such saves found kept by the server at a later BEGIN, which
    // refuses to begin then: the edits of that save are stored already.
    quint64 unresolvedSavesKept() const { return m_unresolvedSavesKept; }

    // Throws the engine error for a failed result (which it frees).
    [[noreturn]] void fail(pg_result *result, const QString &context = QString()) const;
    // The engine error code for a SQLSTATE.
    static int errorCodeOf(const QByteArray &sqlState);
    // The state a check of the database (DbDatabase::ensureRowCheck) refuses a row with.
    static constexpr const char *rowRefusedState = "ZR001";

private:
    explicit DbPgConnection(pg_conn *conn) : m_conn(conn) { }
    pg_result *run(const QString &sql, const QStringList &params);
    pg_result *runLive(const QString &sql, const QStringList &params);
    void readDeclarations();
    pg_result *runPipelined(const QByteArray &name, const DbPgSql &sql, int count, const char *const *values,
        const int *lengths, const int *formats);
    pg_result *runWatched(
        const QByteArray &name, int count, const char *const *values, const int *lengths, const int *formats);
    void sendClock(bool now);
    void begin(const QString &sql);
    void commit();
    QString transactionOutcome(const QString &transactionId);
    bool connectionUp();
    void noteTransactionState();
    bool lostOutsideTransaction() const;
    pg_conn *m_conn = nullptr;
    QString m_serverName; // for the errors of a lost connection
    // What the watch over a reply asks when the server stays silent.
    std::shared_ptr<const DbPgPingTarget> m_pingTarget;
    friend class WaitForReply;
    bool m_reconnecting = false;
    // The wait for a reply was ended because the server answered nothing.
    bool m_silent = false;
    // The server's id of the open transaction, taken at its BEGIN: what
    // became of it is asked when the reply to its COMMIT is lost.
    QString m_transactionId;
    // A transaction whose COMMIT's fate could not be learned (the server
    // stayed away): asked again before the next one begins.
    QString m_unresolvedTransaction;
    quint64 m_unresolvedSavesKept = 0;
    // The server's process of this connection and when it began (seconds).
    QString m_serverPid;
    QString m_serverSessionStart;
    quint64 m_generation = 0;
    quint64 m_tablesEpoch = 0;
    bool m_transactionOpen = false; // as the last statement began
    int m_lastChanges = 0;
    qint64 m_lastInsertedId = 0;
    quint64 m_statements = 0;
    QList<QByteArray> m_unneededStatements; // prepared on this generation
    bool m_declarationsRead = false;
    QHash<QString, QString> m_declaredNames;
    QHash<QString, QString> m_extraNames; // of memory tables copied in
    QHash<quint64, QString> m_declaredTypes;
    QHash<quint64, QString> m_declaredColumnNames;
    QDate m_sentToday;
};

// Pins a connection's generation (see DbPgConnection::pinnedGeneration) until
// it goes; none for a database that is not on a server (null).
class DbPgConnectionPin
{
public:
    explicit DbPgConnectionPin(DbPgConnection *server) : m_server(server)
    {
        if (!m_server)
            return;
        m_before = m_server->pinnedGeneration;
        m_pinned = m_server->generation();
        m_server->pinnedGeneration = m_pinned;
    }
    ~DbPgConnectionPin()
    {
        if (m_server)
            m_server->pinnedGeneration = m_before;
    }
    DbPgConnectionPin(const DbPgConnectionPin &) = delete;
    DbPgConnectionPin &operator=(const DbPgConnectionPin &) = delete;
    // The connection was made anew meanwhile.
    bool moved() const { return m_server && m_server->generation() != m_pinned; }

private:
    DbPgConnection *m_server;
    quint64 m_pinned = 0;
    std::optional<quint64> m_before;
};

// Engine-internal: one prepared statement on the server. It runs at its
// first step(); the rows come back whole and step() walks them. Values are
// given and read back in the engine's stored forms (DbConnection.h): numbers
// as qint64 or double, Booleans 0/1, dates and timestamps as text, bytes as
// QByteArray. Inside a transaction each run has a savepoint of its own, so a
// failing statement leaves the transaction usable.
class DbPgStatement
{
public:
    DbPgStatement(DbPgConnection &connection, const QString &sql);
    ~DbPgStatement();
    DbPgStatement(const DbPgStatement &) = delete;
    DbPgStatement &operator=(const DbPgStatement &) = delete;

    const DbPgSql &sql() const { return m_sql; }
    void bind(int index, const QVariant &value); // 1-based
    bool step();
    // Runs it now, unless it ran: its columns are then told by its result,
    // without asking the server for them first.
    void execute()
    {
        if (!m_ran)
            run();
    }
    void reset(bool keepBindings);
    int columnCount();
    // texts: repeated texts and bytes of a column shared (see DbTextCells).
    QVariant column(int index, DbTextCells *texts = nullptr) const;
    // The same into a value at hand (written in place where it holds a
    // number or nothing): every column of every row read comes here.
    void storeColumn(int index, QVariant &out, DbTextCells *texts) const;
    QString columnName(int index);
    QString columnDeclType(int index);
    // The declared type of a column of a table made from the result.
    QString columnStoreType(int index);
    unsigned columnTable(int index); // 0: not a column of a table
    int changes() const { return m_changes; }
    qint64 insertedId() const { return m_insertedId; }

private:
    void prepare();
    void prepareNow();
    void run();
    void describe();
    DbPgConnection &m_connection;
    DbPgSql m_sql;
    QByteArray m_name;
    bool m_prepared = false;
    quint64 m_generation = 0; // of the connection it was prepared on
    std::vector<QByteArray> m_values;
    std::vector<char> m_isNull;
    std::vector<int> m_formats;
    pg_result *m_result = nullptr;
    pg_result *m_description = nullptr;
    int m_row = -1;
    int m_rows = 0;
    bool m_ran = false;
    int m_changes = 0;
    qint64 m_insertedId = 0;
};
