#pragma once

#include "platform/db/DbDialect.h"
#include "platform/db/DbTypes.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class DbSession;
class DbConnection;
class DbPgConnection;

// What a backup file (".bkp") says about itself in its header.
struct DbBackupInfo
{
    QString description;
    QDateTime time; // local date and time the backup was taken
    int level = 0; // the zlib level it was compressed at (0-9)
    QStringList tables; // the tables it holds, as they were named when it was taken
    qint64 imageSize = 0; // bytes of the database image inside
};

// Progress of a long engine operation, 0-100. It may throw to stop the
// operation, which then ends as it would on any other failure.
using DbProgress = std::function<void(int percentDone)>;
// The definition a restore makes a table of a backup file from, given the
// definition read from the file (columns, key, indexes, catalogue entry);
// nothing: the table is not one the caller makes, and the file is refused.
using DbRestoreLayout = std::function<std::optional<DbTableDef>(const DbTableDef &fromFile)>;
class DbStatement;
struct DbTextRule;
struct DbWriteTargets;
struct sqlite3;

// One database of a session: for a local session a folder holding the SQLite
// file "zavurad.db" and the lock file "zavurad.lck"; the database named
// "MEMORY" is the process's shared in-memory database, which every session
// sees, which survives reconnects and which SQL of any database reaches as
// "\MEMORY\name".
//
// A folder that holds a file not written by this engine (wrong signature,
// corrupt) is refused with EEngineError(InvalidFile) and never overwritten.
// New folders and files are owner-only (0700/0600).
//
// Transactions are short write transactions (BEGIN IMMEDIATE); several
// processes may use one folder at once. Row locks taken by datasets inside a
// transaction are released only when it commits; after a rollback every
// dataset that posted in it is back in its edit or insert state, its lock
// still held, and no lock stays that no dataset holds. A commit that fails
// rolls back, as rollback() does, and throws.
//
// Record identity: every stored row is addressed by SQLite's own rowid, which
// no column may alias (a table's key is a unique index beside it, never an
// INTEGER PRIMARY KEY) and which is reached through a name no column shadows
// (DbTableDef::recordId). A key change does not move it, VACUUM keeps it.
// Keys treat NULL parts as one value: a second row with the same key, NULL
// parts and all, is a key violation (9729).
//
// Row locks are OS byte-range locks (open-file-description locks) on the
// folder's lock file at an offset made of the table name and the record id,
// held through this database's own open lock file: visible to every other
// session and process at once, independent of any transaction, and freed by
// the OS when their owner dies. Inside the session a lock belongs to the
// datasets that took it; the OS lock goes when the last of them gives it back.
//
// Backups, restores, verification, repair and optimisation: see the members
// of that name below and the container format in DbBackup.cpp.
//
// GUI thread only.
class DbDatabase : public QObject
{
    Q_OBJECT

public:
    DbDatabase(DbSession *session, const QString &databaseName, QObject *parent = nullptr);
    ~DbDatabase() override;

    // The database of that name on the named session, or nullptr.
    static DbDatabase *find(const QString &sessionName, const QString &databaseName);
    // The connected "MEMORY" database of the session (default session when
    // null), created on first use.
    static DbDatabase *memoryDatabase(DbSession *session = nullptr);

    DbSession *session() const { return m_session; }
    QString databaseName() const { return m_databaseName; }
    bool isMemory() const;

    // Local folder; set while disconnected.
    QString directory() const { return m_directory; }
    void setDirectory(const QString &folder);
    // Remote database name; set while disconnected.
    QString remoteDatabase() const { return m_remoteDatabase; }
    void setRemoteDatabase(const QString &name);

    // Connecting activates the session when needed, creates the folder and
    // an empty engine file when there is none, and checks the signature. A
    // failed attempt leaves the disk as it was; so does closing a database
    // this connection created when no table was made in it.
    void open();
    void close();
    bool isConnected() const;
    void setConnected(bool on) { on ? open() : close(); }

    // Transactions.
    void startTransaction();
    void commit(bool forceFlush = true);
    void rollback();
    bool inTransaction() const;
    // Holds a name for the rest of the caller's transaction, so that
    // writers that read the same stored facts and a writer that changes them
    // never overlap: shared holds go together; one held alone waits for the
    // shared ones under way, and they for it, until its commit or rollback
    // (a wait past the server's lock time-out fails: TableInUse). A local database needs
    // none: its one writer at a time (BEGIN IMMEDIATE) keeps them apart.
    // Outside a transaction nothing is held.
    void holdUntilCommit(const QString &name, bool alone);

    // Closes every open dataset of this database (pending edits are
    // cancelled, as close() of each does).
    void closeDataSets();

    // Tables. Names are case-insensitive; "\MEMORY\name" names a memory table.
    bool tableExists(const QString &tableName) const;
    QStringList tableNames() const; // the program's tables, not the engine's own
    DbTableDef tableDef(const QString &tableName) const; // throws TableNotFound

    // Table creation from a definition (DbDdl parses the creation texts).
    // Keeps the catalogue row and builds the index names per table. The
    // storage rules for its texts hold for every write path: datasets store
    // normalised values, and SQL runs under DbTextRuleGuard.
    // A check the database makes at every write of a table's rows, whoever
    // writes them: a row an INSERT stores, or an UPDATE changes in a column
    // other than those of `unchecked`, is refused when the query
    // "SELECT <refusal> FROM <source>" (SQL both engines read, over the
    // row's NEW values) gives a row; the statement fails with RowRefused and
    // the refusal's text as its message, and the caller's transaction
    // decides about the rest. The rows of "SELECT 1 FROM <held>" (the rows
    // the check reads, when given) are held against change until the
    // writer's transaction ends, and read as committed once a change under
    // way has ended: a writer that changes them waits for the write, or the
    // write for it, so the check never passes on a row another transaction
    // is changing. (A local database's one writer at a time does this
    // already.) Made (as triggers named after the table and
    // `name`) when missing or different, in a transaction of its own; the
    // rows already stored are not looked at. Backups leave the checks out,
    // so that a restore takes a file of any age: after one, this is run
    // again.
    void ensureRowCheck(const QString &tableName, const QString &name, const QString &refusal, const QString &source,
        const QStringList &unchecked, const QString &held = QString());
    void createTable(const DbTableDef &def, bool ifNotExists = true);
    void createIndex(const QString &tableName, const DbIndexDef &index, bool ifNotExists = true);
    void dropTable(const QString &tableName, bool ifExists = true);
    void emptyTable(const QString &tableName, bool ifExists = false);
    // Gives a table another name, with its indexes, AutoInc trigger and
    // catalogue entry; the target name must be free (a change of case
    // alone is allowed). Throws TableNotFound / KeyViol.
    void renameTable(const QString &from, const QString &to);
    // Drops an index the program made on a table (its name as the program
    // uses it, e.g. "Name"); never the key.
    void dropIndex(const QString &tableName, const QString &indexName, bool ifExists = true);
    // Brings a stored table to a definition: its key, indexes, encryption,
    // description and user versions. The stored columns stay as they are.
    // A table whose key differs, or one of the engine's earlier layout (the
    // key as SQLite's own primary key), is made anew with its rows under
    // their record ids. All or nothing; throws as the steps do (a key the
    // rows break: KeyViol).
    void alterTable(const DbTableDef &definition);

    // Catalogue: per-table user versions, description, encryption flag.
    int userMajorVersion(const QString &tableName) const;
    int userMinorVersion(const QString &tableName) const;
    void setUserVersion(const QString &tableName, int major, int minor);
    QString tableDescription(const QString &tableName) const;
    bool isTableEncrypted(const QString &tableName) const;
    // Throws EEngineError(PasswordRequired) unless the session knows the
    // password of the table def describes (as tableDef read it).
    void checkTableAccess(const DbTableDef &def) const;

    // Backups. A backup file is one container: a header (magic, format
    // version, description, time, zlib level, table list, image length and
    // CRC-32, its own CRC-32) and then the zlib-compressed image of the whole
    // database file. The image is copied page by page inside one read
    // transaction (writers of other sessions wait meanwhile, commits are
    // seen wholly or not at all) and compressed after the lock is given
    // back. The container is written to a temporary file beside the target,
    // flushed with its folder, and renamed over the target only when
    // complete: a backup that fails, or the process that dies, leaves any
    // earlier file of that name as it was. Files are 0600.
    //
    // backup(): needs the connection, outside a transaction; every listed
    // table must exist (11010). level: zlib 0-9. Throws on any failure.
    void backup(const QString &fileName, const QString &description, const QStringList &tables, int level,
        const DbProgress &progress = {});
    // The header of a backup file, without reading the image. A missing or
    // unreadable file throws EInOutError, a file that is no backup 8961, a
    // cut or damaged header 15002.
    static DbBackupInfo backupInfo(const QString &fileName);
    // Puts the listed tables (each one listed in the file, 11010 otherwise)
    // back as the file holds them, all or nothing. The whole file is checked
    // first (header, length, CRC, decompression into the session's private
    // folder, integrity check of the image; 15002 for each fault). Then, in
    // one transaction, each table is made again from the image's own
    // definition (the layout it had when backed up, an older one included),
    // or from the one layout gives for it, with its indexes and triggers, its
    // rows under their record ids and its catalogue entry (user versions,
    // description, password). Tables not listed stay as they are. Needs the
    // connection, outside a transaction, with the datasets that read those
    // tables closed.
    //
    // A file is data, never a program: the tables, indexes and triggers are
    // made by the engine from their definitions, never from the creation
    // texts the file carries. Those texts must be exactly what the engine
    // writes for that definition, and the file may carry no other index or
    // trigger on a listed table; a file that does (a second statement after
    // a creation text, a unique index under a name of the table's own, a
    // trigger that deletes rows), or whose table layout refuses, is refused
    // whole before anything changes (8961, naming the table).
    void restore(const QString &fileName, const QStringList &tables, const DbProgress &progress = {},
        const DbRestoreLayout &layout = {});

    // Verification and repair of one table, connected or not (without the
    // connection a maintenance connection of the engine's own is used).
    // Another session holding the file so that the table cannot be read or
    // written gives 11013 after a short wait; a missing table 11010.
    // verifyTable(): true when the table and its indexes are sound.
    bool verifyTable(const QString &tableName);
    // Rebuilds the table's indexes; when the table is still unsound, makes
    // it anew from its rows, but only when every row reads (no row is ever
    // given up). True when the table is sound afterwards.
    bool repairTable(const QString &tableName);
    // The program's tables in the folder's file, connected or not.
    QStringList maintenanceTableNames();
    // Compacts the whole database file at once (VACUUM; record ids stay).
    // Only while no other session has the folder open: 11013 otherwise.
    void optimize();
    // Runs work while no other session uses the database, keeping newcomers
    // out until it ends (an optimisation, a restore): on a folder a write
    // lock on its presence byte, on a server the exclusive form of its
    // in-use lock. Another session using it: 11013 naming the PCs of
    // otherUsers(), and work does not run.
    void runAlone(const std::function<void()> &work);
    // What a write is refused with once another PC restored the database
    // under this one (see restoredElsewhere()).
    static QString restoredElsewhereText();
    // The PCs (computer names) of the other sessions that use the database
    // now; one that gave no name stands as an empty text.
    QStringList otherUsers();

    // Engine-internal.
    DbConnection *connection() const;
    // Connected to a database server (a remote session) rather than a folder.
    bool isRemote() const { return m_remote; }
    // The SQL and storage forms of the engine it is connected to.
    const DbDialect &dialect() const { return DbDialect::forRemote(m_remote); }

    // Engine-internal: what this connection changed, so that open tables
    // follow rows rewritten by SQL of the same session. Every write moves
    // the stamp; per table, inserts and deletes move "structural", updates
    // move "updates"; changes of unknown extent (a rollback, a table emptied
    // or made anew) move the epoch, which stands for a structural change of
    // every table.
    struct TableChanges
    {
        quint64 structural = 0;
        quint64 updates = 0;
    };
    quint64 changeStamp() const { return m_changeStamp; }
    quint64 changeEpoch() const { return m_changeEpoch; }
    // Moved with the epoch, except by a new connection to the same server
    // database: the rows the session read are then as good as before (writes
    // of other PCs are never followed), bar those of tables written in a
    // transaction that went with the old connection.
    quint64 rowsEpoch() const { return m_rowsEpoch; }
    void noteReconnected();
    // Stable for the life of this object; key: schemaOf() + "." + bare name.
    const TableChanges *tableChanges(const QString &tableName);
    void noteUnknownChanges();
    // The tables written since the transaction began lost those rows again.
    void noteRolledBackWrites();
    quint64 rowWrites() const { return m_rowWrites; }
    // Schema ("main" or "memory") and bare name of a table name.
    QString schemaOf(const QString &tableName, QString *bareName = nullptr) const;

signals:
    void connectedChanged(bool connected);
    // Another PC restored the database while this one's connection was
    // away (found when it was made anew): what this PC shows was read
    // before the restore and is refused at every write. Queued after the
    // statement that found it.
    void restoredElsewhere();

private:
    friend class DbSession;
    friend class DbDataSet;
    friend class DbTransaction;
    friend class DbTextRuleGuard;
    friend class DbQuery;
    void registerPostedDataSet(class DbDataSet *dataSet);
    void registerDataSet(class DbDataSet *dataSet);
    void unregisterDataSet(class DbDataSet *dataSet);
    void afterTransactionEnd(bool committed);
    void requireConnected() const;
    // Whether a table to change is there: false when it is not and ifExists
    // lets that pass, the engine's error when it does not.
    bool tableToChange(const QString &tableName, const QString &bare, bool ifExists) const;
    // Row locks (see DbDataSet::edit()). acquire: 10258 when another session
    // or process holds the row after the session's retries.
    void acquireRowLock(const QString &tableName, qint64 rowid, DbDataSet *holder);
    void releaseRowLock(const QString &tableName, qint64 rowid, DbDataSet *holder);
    // Given back now, or inside a transaction at its commit.
    void releaseRowLockAfterCommit(const QString &tableName, qint64 rowid, DbDataSet *holder);
    // Another dataset of this session held the row while this one did.
    bool rowLockShared(const QString &tableName, qint64 rowid) const;
    static QString rowLockKey(const QString &tableName, qint64 rowid);
    void dropLocksOf(DbDataSet *dataSet);
    void removeDeadOwnerFiles();
    void createKeyIndexes(const QString &schema, const QString &bare, const QStringList &primaryKey);
    void createAutoIncTrigger(const QString &schema, const QString &bare, const QString &column, const QString &recordId);
    void initializeFile();
    void removeIfUnused();
    void dropLegacyTextTriggers();
    // The same on a database server (DbPgDatabase.cpp).
    void openRemote();
    bool remoteTableExists(const QString &bare) const;
    QStringList remoteTableNames() const;
    DbTableDef remoteTableDef(const QString &bare) const;
    void remoteCreateTable(const DbTableDef &def, bool ifNotExists);
    void remoteCreateIndex(const QString &bare, const DbIndexDef &index, bool ifNotExists);
    void remoteDropTable(const QString &bare);
    bool remoteDropIndex(const QString &bare, const QString &indexName); // false: no such index
    void remoteRenameTable(const QString &from, const QString &to);
    void remoteEnsureRowCheck(const QString &bare, const QString &name, const QString &refusal, const QString &source,
        const QStringList &checked, const QString &held);
    // Brings a stored table to a definition (see alterTable()); keyChanges:
    // the target's key differs from the stored one.
    void remoteAlterTable(const DbTableDef &stored, const DbTableDef &target, bool keyChanges);
    // Backups on the server: the listed tables copied, in one snapshot, into
    // a local database (the backup's image) with their record ids; and put
    // back from one, all or nothing.
    void remoteBackupInto(DbDatabase &image, const QStringList &tables, const DbProgress &progress);
    void remoteRestoreFrom(DbDatabase &image, const QStringList &tables, const DbProgress &progress);
    // SELECT ... INTO on the server: the target made anew from the rows of
    // the prepared SELECT (bound with values), or left as it was when that fails.
    void remoteSelectInto(
        const QString &target, DbStatement &select, const QString &selectText, const QVariantList &values);
    // The program's table a prepared SELECT reads every column from, as
    // declared; empty when it reads more than one or none.
    QString remoteLiveTable(DbStatement &select) const;
    // Memory tables ("\MEMORY\name") stay the process's own: a statement
    // on the server that names them runs on temporary copies made on its
    // connection, and the tables it writes are copied back.
    DbDatabase *memoryFor(const QString &tableName) const; // null: not a memory table of a server database
    // Writes rows into a table of this (the process's memory) database:
    // values one row after another, as many to a row as columns names
    // (quoted), many rows to a statement, inside a transaction of their own
    // unless one is open.
    void writeMemoryRows(const QString &bare, const QStringList &columns, const QVariantList &values);
    void remoteCopyMemoryIn(const QString &bare);
    void remoteCopyMemoryOut(const QString &bare);
    void remoteDropMemoryCopy(const QString &bare);
    // Upkeep on the server: true when this database is one of a remote
    // session (connected on the way when it was not).
    bool remoteUpkeep();
    bool remoteVerifyTable(const QString &tableName, bool repair);
    void remoteRunAlone(const std::function<void()> &work);
    // 11013: the database is used by the sessions of those PCs.
    [[noreturn]] static void refuseInUse(const QStringList &pcs);
    QStringList remoteOtherUsers();
    void remoteSetCatalogue(const DbTableDef &def);
    // Row locks: the OS lock locally, an advisory lock on the server.
    bool takeRowLock(qint64 key);
    void giveRowLock(qint64 key);
    // A server connection made anew: set up as at opening, its hold on the
    // database and its row locks taken back.
    void resumeOnServer(DbPgConnection &lost, const QString &database);
    // Before a decision that rests on the locks this session holds: a lost
    // server connection is made anew first, so that what the locks say is
    // what the server holds.
    void bringConnectionUp();
    // The database's restore generation: a restore moves it. Read at
    // opening; a connection made anew that finds it moved (another PC
    // restored while this one was away) refuses every write from then on,
    // until the database is opened again: nothing read before the restore
    // is written into the restored database.
    QString storedGeneration(DbPgConnection *server = nullptr) const;
    void moveGeneration();
    // Throws the restored error once the generation was found moved.
    void requireSameGeneration() const;
    QString m_generation;
    bool m_restoredElsewhere = false;
    // The optimisation run holds the database alone: a reconnection takes
    // that hold back, or the run fails.
    bool m_holdsAlone = false;
    bool m_remote = false;
    // The connection, or while disconnected a maintenance connection of
    // the folder's file (refused when the file is not ours).
    DbConnection &maintenanceConnection();
    QString scratchFolder() const;
    std::unique_ptr<DbConnection> m_maintenance;

    // The storage rules for the texts of one of the program's tables, kept
    // until the tables change (the epoch moves).
    // nullptr: no rule (no text column, or not a table of the program).
    std::shared_ptr<DbTextRule> textRuleOf(const QByteArray &schema, const QByteArray &table);
    QHash<QString, std::shared_ptr<DbTextRule>> m_textRules;
    // SAVEPOINT, RELEASE and ROLLBACK TO of the guard's savepoint.
    std::unique_ptr<DbStatement> m_ruleSavepoint[3];

    DbSession *m_session;
    QString m_databaseName;
    QString m_directory;
    QString m_remoteDatabase;
    std::unique_ptr<DbConnection> m_connection;
    QList<class DbDataSet *> m_postedInTransaction;
    // The names holdUntilCommit holds in the open transaction (true: alone).
    QHash<QString, bool> m_heldUntilCommit;
    // The datasets that wrote in a save whose COMMIT lost its reply, its
    // fate not known yet: once the server is found to have kept it, their
    // pending edits are what is stored, and they read it instead of writing
    // it again.
    QList<class DbDataSet *> m_unresolvedWriters;
    void readBackKeptSave();
    QList<class DbDataSet *> m_dataSets;
    static void updateHook(void *context, int operation, const char *schema, const char *table, qint64 rowid);
    void installUpdateHook();
    quint64 m_changeStamp = 0;
    quint64 m_changeEpoch = 0;
    quint64 m_rowsEpoch = 0;
    quint64 m_rowWrites = 0; // rows written through this connection, by the hook
    std::unordered_map<std::string, TableChanges> m_tableChanges;
    const char *m_lastHookSchema = nullptr;
    const char *m_lastHookTable = nullptr;
    TableChanges *m_lastHookChanges = nullptr;
    QList<TableChanges *> m_writtenInTransaction; // tables written since it began (or since the last commit)
    int m_lockFd = -1; // this database's own open lock file: its row locks
    struct RowLock
    {
        qint64 offset = 0;
        QList<DbDataSet *> holders; // one entry per hold; nullptr: a dataset gone meanwhile
        bool shared = false;
        // Taken again after a lost server connection had given it back:
        // another PC may have written the row in between, so it is not
        // trusted as if held throughout (the row is compared at posting).
        bool resumed = false;
    };
    QHash<QString, RowLock> m_rowLocks;
    struct PendingRelease
    {
        QString table;
        qint64 rowid;
        DbDataSet *holder;
    };
    QList<PendingRelease> m_releaseAtCommit;
    // What this connection made on the disk: a database never used (no
    // table of the program in it) goes again at close.
    bool m_madeFile = false;
    QString m_madeFolder;
};

// Rolls back on unwinding unless committed. For the engine's own work and for
// screens that want the guard; the screens' own Start/Commit/Rollback calls
// go to DbDatabase directly.
class DbTransaction
{
public:
    explicit DbTransaction(DbDatabase &database);
    ~DbTransaction();
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;
    void commit(bool forceFlush = true);

private:
    DbDatabase &m_database;
    bool m_done = false;
};

// Engine-internal: runs one SQL statement that may write texts of the
// program's tables so that the storage rules hold for what it writes (see
// DbTypes.h), as a trigger on every row would, but without costing the
// datasets anything (their values are already in their stored form). The
// statement runs under a savepoint; SQLite shows each row as it writes it,
// and the rows that break a rule are noted; finish() puts them right. When
// that fails (a text cut to its size makes a key twice), or the statement
// fails, the statement is undone as a whole. Targets that write no text
// column of a table of the program leave the guard idle.
class DbTextRuleGuard
{
public:
    DbTextRuleGuard(DbDatabase &database, const DbWriteTargets &targets);
    ~DbTextRuleGuard();
    DbTextRuleGuard(const DbTextRuleGuard &) = delete;
    DbTextRuleGuard &operator=(const DbTextRuleGuard &) = delete;
    // After the statement's last step (and its reset): puts the noted rows
    // right and keeps the statement. Throws as the statement would.
    void finish();

private:
    struct Watched
    {
        std::shared_ptr<DbTextRule> rule;
        QList<qint64> rows; // rows that break a rule, or that could not be looked at
    };
    static void rowWritten(
        void *context, sqlite3 *db, int operation, const char *schema, const char *table, qint64 oldKey, qint64 newKey);
    void stopWatching();
    DbDatabase &m_database;
    std::vector<Watched> m_watched;
    bool m_active = false;
    bool m_outermost = false; // the savepoint began the transaction
    bool m_watching = false;
};

// Work the GUI wants to do while a statement runs (from inside a progress
// callback) is queued and runs once the statement has ended: no SQL may run
// inside the callback.
namespace DbEngine {
bool insideStatement();
void runWhenIdle(std::function<void()> work);
} // namespace DbEngine
