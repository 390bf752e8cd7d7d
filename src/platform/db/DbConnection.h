#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

class DbStatement;
class DbPgConnection;
class DbPgStatement;

// The storage rules for the texts of one of the program's tables: the text
// columns (their places in a row), their sizes and names, and the statement
// that puts a row right.
struct DbTextRule
{
    QByteArray schema;
    QByteArray table;
    int columnCount = 0;
    QVector<int> columns;
    QVector<int> sizes;
    QList<QByteArray> names;
    QString fixSql;
    std::shared_ptr<DbStatement> fix;
    quint64 epoch = 0; // of the tables it was read from
    // Whether statements that bind their texts may have them put right
    // before they run (see DbQuery): read on first need. Plain: no trigger
    // but the engine's numbering, no hidden column, the columns counted.
    enum Shape { ShapeUnread, Plain, Other } shape = ShapeUnread;
    int schemaVersion = -1; // of the schema the shape was read in
    QList<QByteArray> textDefaults; // text columns with a default other than NULL
};

// The tables a statement may write, as SQLite reports them while compiling
// it (the engine's own tables and SQLite's left out): rows inserted into a
// table, columns of a table updated.
struct DbWriteTargets
{
    struct Target
    {
        QByteArray schema; // "main", "memory"
        QByteArray table; // as the schema spells it
        bool inserts = false;
        QList<QByteArray> updatedColumns;
        // What DbTextRuleGuard made of it, kept while the tables stay as
        // they are (a prepared statement runs again and again): the rule of
        // the texts it writes, nullptr when it writes none.
        mutable const void *resolvedBy = nullptr;
        mutable quint64 resolvedAt = 0;
        mutable std::shared_ptr<DbTextRule> rule;

        // Whether it writes texts the rule governs: any insert, or an
        // update assigning one of them (one that assigns none cannot break
        // the rules).
        bool writesTextsOf(const DbTextRule *textRule) const;
    };
    QList<Target> targets;
};

// Engine-internal: one SQLite connection with the engine's functions,
// collation and settings, and the mapping of SQLite failures onto the
// engine's error codes; or, for a database of a remote session, one
// connection to its server (server() is set, handle() is null). Only
// src/platform/db/ uses it.
class DbConnection
{
public:
    // path: the database file; empty: a connection for the "MEMORY" database;
    // ":keeper:" the process's own hold on the shared in-memory database.
    // busyTimeout: how long it waits for another connection's lock, from
    // the settings it runs at opening on.
    explicit DbConnection(const QString &path, int busyTimeout = busyTimeoutMs);
    explicit DbConnection(std::unique_ptr<DbPgConnection> server);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // How long a statement waits for another connection's lock.
    static constexpr int busyTimeoutMs = 5000;
    // The shorter wait of the maintenance walk (verify, repair): a table
    // another session holds is reported in use rather than waited for.
    static constexpr int maintenanceWaitMs = 100;

    sqlite3 *handle() const { return m_db; }
    DbPgConnection *server() const { return m_server.get(); }
    void exec(const QString &sql);
    qint64 lastInsertRowid() const;
    int changes() const;
    bool inTransaction() const;
    // Runs work in a transaction of its own, begun with `begin` ("BEGIN",
    // "BEGIN IMMEDIATE"), unless one is open already; a transaction of its
    // own is rolled back when the work fails.
    template<typename Work> void inOwnTransaction(const QString &begin, Work &&work);

    // Throws the engine error for a SQLite result code.
    [[noreturn]] void fail(int rc, const QString &context = QString()) const;
    [[noreturn]] static void failWith(sqlite3 *db, int rc, const QString &context);

    // The name of the process's shared in-memory database file.
    static QByteArray memoryUri();

    // While a collector is set, the statements compiled on this connection
    // add what they may write to it.
    class WriteCollector
    {
    public:
        WriteCollector(DbConnection &connection, DbWriteTargets &targets);
        ~WriteCollector();
        WriteCollector(const WriteCollector &) = delete;
        WriteCollector &operator=(const WriteCollector &) = delete;

    private:
        DbConnection &m_connection;
        DbWriteTargets *m_previous;
    };

private:
    static int authorize(void *context, int action, const char *a, const char *b, const char *schema, const char *);
    sqlite3 *m_db = nullptr;
    DbWriteTargets *m_writeTargets = nullptr;
    std::unique_ptr<DbPgConnection> m_server;
};

template<typename Work> void DbConnection::inOwnTransaction(const QString &begin, Work &&work)
{
    const bool own = !inTransaction();
    if (own)
        exec(begin);
    try {
        work();
        if (own)
            exec(QStringLiteral("COMMIT"));
    } catch (...) {
        if (own && inTransaction()) {
            try {
                exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
        }
        throw;
    }
}

// The storage rules for texts (DbTypes.h): true when a text of that many
// UTF-8 bytes breaks them in a column of that size (0: no size), being
// empty or longer than the size in CP932 bytes.
bool dbTextBreaksRule(const char *utf8, int bytes, int size);
// The SQL functions the engine gives every connection it opens (the checks
// of ensureRowCheck call one), for a connection of the caller's own on a
// database file.
void dbRegisterFunctions(sqlite3 *db);

// The texts of a result, decoded once per value: down a column the same
// codes, dates and names come back row after row, and each cell holding one
// shares the text already made instead of decoding and allocating its own.
// Keyed by the bytes alone, so a text is always what its bytes say; a
// column whose texts hardly repeat is left to decode cell by cell.
class DbTextCells
{
public:
    QString text(int column, const char *utf8, int bytes);
    // The same for the bytes of a blob (slot codes, small images): shared
    // while they repeat down the column.
    QByteArray bytes(int column, const char *data, int size);

private:
    static constexpr int tableSize = 64; // per column, chosen by the bytes' hash
    static constexpr int longestShared = 48; // bytes; longer texts are seldom repeated
    static constexpr int longestSharedBlob = 256; // a day's slot codes fit
    struct Slot
    {
        QByteArray bytes;
        QString text;
    };
    struct Column
    {
        std::unique_ptr<Slot[]> table;
        int lookups = 0;
        int hits = 0;
        bool off = false;
    };
    std::vector<Column> m_columns;
    // The slot of those bytes in the column's table, and whether it holds
    // them already; nullptr when the column shares nothing (any more).
    Slot *slotOf(int column, const char *data, int size, bool &found);
};

// A prepared statement; finalized on destruction.
class DbStatement
{
public:
    DbStatement(DbConnection &connection, const QString &sql);
    DbStatement(DbConnection &connection, sqlite3_stmt *stmt) : m_connection(&connection), m_stmt(stmt) { }
    ~DbStatement();
    DbStatement(const DbStatement &) = delete;
    DbStatement &operator=(const DbStatement &) = delete;

    sqlite3_stmt *handle() const { return m_stmt; }
    DbPgStatement *server() const { return m_server; }
    // Gives up a borrowed statement without finalizing it.
    void release() { m_stmt = nullptr; }
    void bind(int index, const QVariant &value); // 1-based, storage rules applied
    void bindAll(const QVariantList &values);
    // Binds values to parameters 1..n (a row written column after column).
    void bindRow(const QVector<QVariant> &values);
    bool step(); // true: a row is ready
    void reset();
    // For a statement whose every parameter is bound again before each run.
    void resetKeepingBindings();
    int columnCount() const;
    QVariant column(int index) const; // stored form: NULL, qint64, double, QString, QByteArray
    // The same, texts shared through texts (see DbTextCells).
    QVariant column(int index, DbTextCells &texts) const;
    // Columns first to first + count - 1 into out[0] to out[count - 1],
    // each replacing what it held (built in place when that was NULL or a
    // number: rows read into recycled buffers); texts shared through texts
    // when given.
    void readColumns(int first, int count, QVariant *out, DbTextCells *texts = nullptr) const;
    QString columnName(int index) const;
    QString columnDeclType(int index) const;
    QString columnTable(int index) const;

private:
    void bindConverted(int index, const QVariant &value);
    static QVariant storedValue(sqlite3_value *value, int index, DbTextCells *texts);
    static void storeValue(sqlite3_value *value, int index, QVariant &out, DbTextCells *texts);
    DbConnection *m_connection;
    sqlite3_stmt *m_stmt = nullptr;
    DbPgStatement *m_server = nullptr; // owned; on a server connection instead of m_stmt
};

// Stored form of a bound value.
QVariant dbStorageOf(const QVariant &value);

// The creation text of a table's AutoInc trigger, the only trigger the
// engine makes; triggerName as written (qualified or not: SQLite keeps the
// text without the schema).
QString engineAutoIncTriggerSql(
    const QString &triggerName, const QString &bare, const QString &column, const QString &recordId);

// A stored table as the engine reads its definition (columns, key, indexes,
// catalogue entry) from a schema of a connection ("main", or an attached
// database). Throws TableNotFound.
struct DbTableDef;
DbTableDef storedTableDef(DbConnection &connection, const QString &schema, const QString &bare);
// A number of a stored default (as the engine wrote it, on either kind of
// database) as the value it was written from, so that the definition
// writes the same text again: "8.0" of a float column came from a whole
// number, its "8" from a double.
enum class DbFieldType;
QVariant storedDefaultNumber(DbFieldType type, const QString &text);

// Removes the temporary files and folders that backups and restores which
// died part way left in the engine's scratch folder (DbBackup.cpp); those of
// living runs stay.
void removeDeadScratchFiles(const QString &scratchFolder);

// Engine-internal bracketing of running statements (see DbEngine in
// DbDatabase.h) and the guard against SQL run from a progress callback.
namespace DbEngine {
void enterStatement();
void leaveStatement();
bool insideProgressCallback();
void setInsideProgressCallback(bool inside);
} // namespace DbEngine
