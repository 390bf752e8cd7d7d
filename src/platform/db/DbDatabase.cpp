#include "platform/db/DbDatabase.h"

#include "platform/Exceptions.h"
#include "platform/FileLock.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbPgConnection.h"
#include "platform/db/DbSession.h"
#include "platform/xwinapi.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
// The pre-update hook (Debian's SQLite has it) shows the rows SQL writes.
#define SQLITE_ENABLE_PREUPDATE_HOOK
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int applicationId = 0x6C626867; // "lbhg"
const char *const engineSignature = "lbhg_dnj";
const char *const databaseFileName = "zavurad.db";
const char *const lockFileName = "zavurad.lck";

// The unique index that carries a table's key.
const char *const keyIndexName = "engine_key";
// Its companion over the rows with NULL key parts, and the value that
// stands for NULL in it (a BLOB: key columns hold numbers and texts).
const char *const nullKeyIndexName = "engine_keynull";
const char *const nullKeyPart = "x'00ff'";

const char *const catalogueDdl
    = "CREATE TABLE IF NOT EXISTS %1.engine_catalog(tbl TEXT PRIMARY KEY COLLATE NOCASE, major INTEGER, "
      "minor INTEGER, description TEXT, password TEXT)";

// Keeps the shared in-memory database alive for the whole process.
DbConnection &memoryKeeper()
{
    static DbConnection *keeper = [] {
        auto *c = new DbConnection(QStringLiteral(":keeper:"));
        c->exec(QString::fromLatin1(catalogueDdl).arg(QStringLiteral("main")));
        return c;
    }();
    return *keeper;
}

int statementDepth = 0;
QList<std::function<void()>> &idleQueue()
{
    static QList<std::function<void()>> queue;
    return queue;
}

// Bytes of the lock file: 1 serialises the creation of a new database file;
// every connected database holds a read lock on 2 (the folder is in use);
// row locks live from rowLockBase on.
constexpr qint64 creationByte = 1;
constexpr qint64 presenceByte = 2;
constexpr qint64 rowLockBase = qint64(1) << 20;
// Every connected database also write-locks one of the slot bytes and
// writes its PC's name into the file at that slot's record, so that a task
// that needs the folder alone can say who else uses it. A slot whose lock
// is gone is free again, whatever its record still says.
constexpr qint64 slotBase = 4096;
constexpr int slotCount = 256;
constexpr qint64 slotRecordBase = 65536;
constexpr int slotRecordSize = 128;

void claimNameSlot(int fd)
{
    for (int i = 0; i < slotCount; ++i) {
        if (!FileLock::tryLock(fd, F_WRLCK, slotBase + i))
            continue;
        QByteArray record = GetLocalComputerName().left(40).toUtf8();
        record.resize(slotRecordSize, '\0');
        if (::pwrite(fd, record.constData(), slotRecordSize, slotRecordBase + qint64(i) * slotRecordSize) < 0) {
            // Used all the same; only its name stays unknown.
        }
        return;
    }
}

// The byte of a row lock: the same for every process, from the table's name
// (case-insensitive) and the record id.
qint64 rowLockOffset(const QString &tableName, qint64 rowid)
{
    quint64 hash = 14695981039346656037ull; // FNV-1a
    for (const char c : tableName.toLower().toUtf8()) {
        hash ^= quint8(c);
        hash *= 1099511628211ull;
    }
    return rowLockBase + qint64((hash & 0xFFFFF) << 40) + (rowid & ((qint64(1) << 40) - 1));
}

} // namespace

namespace DbEngine {
bool insideStatement()
{
    return statementDepth > 0;
}
void runWhenIdle(std::function<void()> work)
{
    if (statementDepth == 0) {
        work();
        return;
    }
    idleQueue().append(std::move(work));
}
// Engine-internal: brackets a running statement.
void enterStatement()
{
    ++statementDepth;
}
void leaveStatement()
{
    if (--statementDepth > 0)
        return;
    while (!idleQueue().isEmpty()) {
        auto work = idleQueue().takeFirst();
        work();
    }
}
} // namespace DbEngine

DbDatabase::DbDatabase(DbSession *session, const QString &databaseName, QObject *parent)
    : QObject(parent), m_session(session), m_databaseName(databaseName)
{
    if (m_session)
        m_session->attachDatabase(this);
}

DbDatabase::~DbDatabase()
{
    try {
        close();
    } catch (...) {
    }
    for (DbDataSet *ds : m_dataSets)
        ds->m_database = nullptr;
    if (m_session)
        m_session->detachDatabase(this);
}

DbDatabase *DbDatabase::find(const QString &sessionName, const QString &databaseName)
{
    DbSession *s = DbSession::find(sessionName);
    if (!s)
        return nullptr;
    for (DbDatabase *db : s->databases())
        if (db->databaseName().compare(databaseName, Qt::CaseInsensitive) == 0)
            return db;
    if (databaseName.compare(QLatin1String("MEMORY"), Qt::CaseInsensitive) == 0)
        return memoryDatabase(s);
    return nullptr;
}

DbDatabase *DbDatabase::memoryDatabase(DbSession *session)
{
    if (!session)
        session = DbSession::defaultSession();
    for (DbDatabase *db : session->databases())
        if (db->isMemory()) {
            db->open();
            return db;
        }
    auto *db = new DbDatabase(session, QStringLiteral("MEMORY"), session);
    db->open();
    return db;
}

bool DbDatabase::isMemory() const
{
    return m_databaseName.compare(QLatin1String("MEMORY"), Qt::CaseInsensitive) == 0;
}

void DbDatabase::setDirectory(const QString &folder)
{
    if (isConnected())
        throw EDatabaseError(QStringLiteral("接続中はフォルダーを変更できません"));
    m_directory = folder;
}

void DbDatabase::setRemoteDatabase(const QString &name)
{
    if (isConnected())
        throw EDatabaseError(QStringLiteral("接続中はデータベース名を変更できません"));
    m_remoteDatabase = name;
}

bool DbDatabase::isConnected() const
{
    return m_connection != nullptr;
}

DbConnection *DbDatabase::connection() const
{
    requireConnected();
    return m_connection.get();
}

void DbDatabase::requireConnected() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("データベース %1 は接続されていません").arg(m_databaseName));
}

void DbDatabase::open()
{
    if (m_connection)
        return;
    m_maintenance.reset();
    if (!m_session)
        throw EDatabaseError(QStringLiteral("セッションがありません"));
    m_session->open();
    memoryKeeper();
    if (isMemory()) {
        m_connection = std::make_unique<DbConnection>(QString());
        installUpdateHook();
        emit connectedChanged(true);
        return;
    }
    m_restoredElsewhere = false;
    if (m_session->sessionType() == DbSession::SessionType::Remote) {
        openRemote();
        m_generation = storedGeneration();
        // Server backups and restores keep their images on this PC too.
        removeDeadScratchFiles(m_session ? m_session->privateDir() : QString());
        emit connectedChanged(true);
        return;
    }
    if (m_directory.isEmpty())
        throw EEngineError(EngineErrors::EngineFailure, QStringLiteral("データベースのフォルダーが指定されていません"));
    // A refused connection leaves the disk as it found it: folders made
    // here go again.
    QString createdRoot;
    if (!QFileInfo(m_directory).isDir()) {
        QString missing = QDir::cleanPath(QDir(m_directory).absolutePath());
        for (QString parent = QFileInfo(missing).path(); parent != missing && !QFileInfo::exists(parent);
             parent = QFileInfo(missing).path())
            missing = parent;
        if (!QDir().mkpath(m_directory)) {
            if (QFileInfo(missing).isDir())
                QDir(missing).removeRecursively();
            throw EEngineError(
                EngineErrors::EngineFailure, QStringLiteral("フォルダー %1 を作成できません").arg(m_directory));
        }
        createdRoot = missing;
        ::chmod(QFile::encodeName(m_directory).constData(), 0700);
    }
    try {
        initializeFile();
    } catch (...) {
        if (!createdRoot.isEmpty())
            QDir(createdRoot).removeRecursively();
        throw;
    }
    m_madeFolder = createdRoot;
    m_generation = storedGeneration();
    emit connectedChanged(true);
}

QString DbDatabase::storedGeneration(DbPgConnection *server) const
{
    // None before the first restore.
    if (server || m_remote) {
        DbPgConnection &s = server ? *server : *m_connection->server();
        if (s.rows(QStringLiteral("SELECT to_regclass('engine.generation') IS NOT NULL")).value(0).value(0)
            != QLatin1String("t"))
            return QStringLiteral("0");
        return s.rows(QStringLiteral("SELECT max(value) FROM engine.generation")).value(0).value(0);
    }
    DbStatement made(*m_connection,
        QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type='table' AND name='engine_generation'"));
    if (!made.step())
        return QStringLiteral("0");
    DbStatement value(*m_connection, QStringLiteral("SELECT max(value) FROM main.engine_generation"));
    value.step();
    return value.column(0).toString();
}

void DbDatabase::moveGeneration()
{
    // Inside the restore's transaction.
    const QString table = m_remote ? QStringLiteral("engine.generation") : QStringLiteral("main.engine_generation");
    const QStringList steps {QStringLiteral("CREATE TABLE IF NOT EXISTS %1(value bigint NOT NULL)"),
        QStringLiteral("INSERT INTO %1(value) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM %1)"),
        QStringLiteral("UPDATE %1 SET value = value + 1")};
    for (const QString &step : steps) {
        if (m_remote)
            m_connection->server()->exec(step.arg(table));
        else
            m_connection->exec(step.arg(table));
    }
}

QString DbDatabase::restoredElsewhereText()
{
    return QStringLiteral("データベースは他のPCでリストアされました。リストアより前に読み込んだデータは登録できません。"
                          "入力中の内容は取り消し、リストア後のデータを読み込み直します。");
}

void DbDatabase::requireSameGeneration() const
{
    if (m_restoredElsewhere)
        throw EEngineError(EngineErrors::EngineFailure, restoredElsewhereText());
}

namespace {

enum class FileKind { Ours, Foreign, Corrupt };

// What an existing file is, from its header alone, so that a foreign or
// damaged file is refused before anything (journal mode, lock file) touches
// the folder.
FileKind fileKindOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileKind::Corrupt;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return FileKind::Corrupt;
    const auto *b = reinterpret_cast<const unsigned char *>(header.constData());
    const quint32 id = (quint32(b[68]) << 24) | (quint32(b[69]) << 16) | (quint32(b[70]) << 8) | quint32(b[71]);
    if (id != quint32(applicationId))
        return FileKind::Foreign;
    return b[18] == 1 && b[19] == 1 ? FileKind::Ours : FileKind::Corrupt; // rollback journal, never WAL
}

} // namespace

void DbDatabase::initializeFile()
{
    const QString path = QDir(m_directory).filePath(QString::fromLatin1(databaseFileName));
    const QByteArray lockPath = QFile::encodeName(QDir(m_directory).filePath(QString::fromLatin1(lockFileName)));
    const QByteArray nativePath = QFile::encodeName(path);
    auto refuse = [&path](FileKind kind = FileKind::Foreign) {
        return EEngineError(EngineErrors::InvalidFile,
            kind == FileKind::Corrupt ? QStringLiteral("データベースファイルが不正か壊れています (%1)").arg(path)
                                      : QStringLiteral("%1 はこのプログラムのデータベースではありません").arg(path));
    };
    if (QFileInfo(path).size() > 0) {
        const FileKind kind = fileKindOf(path);
        if (kind != FileKind::Ours)
            throw refuse(kind);
    }
    // Whatever this attempt creates goes again when it fails.
    const bool lockExisted = QFileInfo::exists(QFile::decodeName(lockPath));
    bool madeFile = false, emptyFile = false;
    std::unique_ptr<DbConnection> connection;
    auto undo = qScopeGuard([&] {
        connection.reset();
        if (madeFile) {
            ::unlink(nativePath.constData());
            ::unlink((nativePath + "-journal").constData());
        } else if (emptyFile) {
            if (::truncate(nativePath.constData(), 0) != 0) { }
            ::unlink((nativePath + "-journal").constData());
        }
        if (!lockExisted)
            ::unlink(lockPath.constData());
    });
    // The lock file serialises the creation of a new file between processes.
    const int lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        throw EEngineError(EngineErrors::EngineFailure,
            QStringLiteral("ロックファイル %1 を作成できません").arg(QFile::decodeName(lockPath)));
    FileLock::waitLock(lockFd, F_WRLCK, creationByte);
    auto unlock = qScopeGuard([lockFd] { ::close(lockFd); });

    const bool fresh = !QFileInfo::exists(path) || QFileInfo(path).size() == 0;
    if (fresh) {
        // Another process may have made it while this one waited.
        const int fd = ::open(nativePath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            madeFile = true;
            ::close(fd);
        } else if (errno == EEXIST) {
            emptyFile = true;
        } else {
            throw EEngineError(
                EngineErrors::EngineFailure, QStringLiteral("データベースファイル %1 を作成できません").arg(path));
        }
    }
    if (!fresh || (emptyFile && QFileInfo(path).size() > 0)) {
        // Made by another process meanwhile, or there from the start.
        emptyFile = false;
        const FileKind kind = fileKindOf(path);
        if (kind != FileKind::Ours)
            throw refuse(kind);
    }
    const bool create = madeFile || emptyFile;
    connection = std::make_unique<DbConnection>(path);
    if (create) {
        connection->exec(QStringLiteral("PRAGMA application_id=%1").arg(applicationId));
        connection->exec(QStringLiteral("BEGIN IMMEDIATE"));
        connection->exec(QStringLiteral("CREATE TABLE engine_header(signature TEXT NOT NULL)"));
        connection->exec(QStringLiteral("INSERT INTO engine_header VALUES('%1')").arg(QLatin1String(engineSignature)));
        connection->exec(QString::fromLatin1(catalogueDdl).arg(QStringLiteral("main")));
        connection->exec(QStringLiteral("COMMIT"));
    } else {
        DbStatement id(*connection, QStringLiteral("PRAGMA application_id"));
        const bool ours = id.step() && id.column(0).toLongLong() == applicationId;
        QString signature;
        if (ours) {
            DbStatement header(*connection, QStringLiteral("SELECT signature FROM engine_header"));
            if (header.step())
                signature = header.column(0).toString();
        }
        if (signature != QLatin1String(engineSignature))
            throw refuse();
    }
    // This database's own open lock file: its row locks are held through it,
    // and its read lock on the presence byte tells others the folder is used.
    const int rowLockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (rowLockFd < 0 || !FileLock::tryLock(rowLockFd, F_RDLCK, presenceByte)) {
        if (rowLockFd >= 0)
            ::close(rowLockFd);
        throw EEngineError(EngineErrors::EngineFailure,
            QStringLiteral("ロックファイル %1 を開けません").arg(QFile::decodeName(lockPath)));
    }
    claimNameSlot(rowLockFd);
    undo.dismiss();
    m_madeFile = madeFile || emptyFile;
    m_lockFd = rowLockFd;
    m_connection = std::move(connection);
    installUpdateHook();
    removeDeadOwnerFiles();
    // What backups and restores that died left: gone at the next opening.
    removeDeadScratchFiles(m_session ? m_session->privateDir() : QString());
    if (!create)
        dropLegacyTextTriggers();
}

DbConnection &DbDatabase::maintenanceConnection()
{
    if (m_connection)
        return *m_connection;
    if (m_maintenance)
        return *m_maintenance;
    if (isMemory() || m_directory.isEmpty())
        throw EEngineError(EngineErrors::EngineFailure, QStringLiteral("データベースのフォルダーが指定されていません"));
    const QString path = QDir(m_directory).filePath(QString::fromLatin1(databaseFileName));
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        throw EEngineError(
            EngineErrors::EngineFailure, QStringLiteral("データベースファイル %1 がありません").arg(path));
    if (fileKindOf(path) != FileKind::Ours)
        throw EEngineError(
            EngineErrors::InvalidFile, QStringLiteral("データベースファイルが不正か壊れています (%1)").arg(path));
    m_maintenance = std::make_unique<DbConnection>(path, DbConnection::maintenanceWaitMs);
    return *m_maintenance;
}

void DbDatabase::optimize()
{
    if (remoteUpkeep()) {
        DbConnection &c = *m_connection;
        if (c.inTransaction())
            throw EDatabaseError(QStringLiteral("トランザクション中は最適化できません"));
        return remoteRunAlone([&] {
            c.server()->exec(QStringLiteral("VACUUM ANALYZE"));
            noteUnknownChanges();
        });
    }
    DbConnection &connection = maintenanceConnection();
    if (connection.inTransaction())
        throw EDatabaseError(QStringLiteral("トランザクション中は最適化できません"));
    runAlone([&] { connection.exec(QStringLiteral("VACUUM main")); });
    if (&connection == m_connection.get())
        noteUnknownChanges();
}

void DbDatabase::refuseInUse(const QStringList &pcs)
{
    QStringList names;
    for (const QString &pc : pcs)
        names << (pc.isEmpty() ? QStringLiteral("（名前不明）") : pc);
    throw EEngineError(EngineErrors::TableInUse,
        QStringLiteral("データベースは他のユーザーが使用中です。")
            + (names.isEmpty() ? QString() : QStringLiteral("\n使用中のPC：") + names.join(QStringLiteral("、"))));
}

QStringList DbDatabase::otherUsers()
{
    if (remoteUpkeep())
        return remoteOtherUsers();
    // Asked through this database's own open lock file, its own slot shows
    // as free; through another one every held slot shows.
    int fd = m_lockFd;
    if (fd < 0) {
        const QByteArray lockPath = QFile::encodeName(QDir(m_directory).filePath(QString::fromLatin1(lockFileName)));
        fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
    }
    auto closeOwn = qScopeGuard([&] {
        if (fd != m_lockFd)
            ::close(fd);
    });
    QStringList pcs;
    for (int i = 0; i < slotCount; ++i) {
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = off_t(slotBase + i);
        fl.l_len = 1;
        if (fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK)
            continue;
        char record[slotRecordSize] = {};
        if (::pread(fd, record, slotRecordSize - 1, slotRecordBase + qint64(i) * slotRecordSize) < 0)
            record[0] = '\0';
        pcs << QString::fromUtf8(record);
    }
    return pcs;
}

void DbDatabase::runAlone(const std::function<void()> &work)
{
    if (remoteUpkeep())
        return remoteRunAlone(work);
    // Nobody else may have the folder open: a write lock on the presence
    // byte, held while the work runs, also keeps newcomers out. A connected
    // database turns its own read lock into the write lock and back on the
    // same open file, so that the folder is never without its sign of use
    // and nobody can slip in between.
    if (m_lockFd >= 0) {
        if (!FileLock::tryLock(m_lockFd, F_WRLCK, presenceByte))
            refuseInUse(otherUsers());
        // From the write lock back to the read lock of this open file: nobody
        // else holds any lock on the byte meanwhile, so this can only fail
        // for want of the system's resources. The write lock then stays and
        // keeps the other PCs out until this one closes the database: said,
        // never passed over.
        const auto restorePresenceLock = [this] { return FileLock::tryLock(m_lockFd, F_RDLCK, presenceByte); };
        const QString stillAlone = QStringLiteral(
            "データベースを単独使用から戻せませんでした。他のPCが使えるように、プログラムを終了してください。");
        try {
            work();
        } catch (const std::exception &e) {
            if (!restorePresenceLock())
                throw EEngineError(EngineErrors::EngineFailure, QString::fromUtf8(e.what()) + u'\n' + stillAlone);
            throw;
        }
        if (!restorePresenceLock())
            throw EEngineError(EngineErrors::EngineFailure, stillAlone);
        return;
    }
    const QByteArray lockPath = QFile::encodeName(QDir(m_directory).filePath(QString::fromLatin1(lockFileName)));
    const int lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        throw EEngineError(EngineErrors::EngineFailure,
            QStringLiteral("ロックファイル %1 を開けません").arg(QFile::decodeName(lockPath)));
    auto giveBack = qScopeGuard([&] { ::close(lockFd); });
    if (!FileLock::tryLock(lockFd, F_WRLCK, presenceByte))
        refuseInUse(otherUsers());
    work();
}

void DbDatabase::dropLegacyTextTriggers()
{
    // Files made by earlier versions kept the storage rules for texts with a
    // trigger on every table, which cost every row a dataset wrote. The
    // rules hold without them (see DbTextRuleGuard): they go, once, when
    // nobody else is writing; otherwise at a later opening.
    QStringList names;
    {
        DbStatement st(*m_connection,
            QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='trigger' AND (name LIKE "
                           "'%\\_\\_text\\_ins' ESCAPE '\\' OR name LIKE '%\\_\\_text\\_upd' ESCAPE '\\')"));
        while (st.step())
            names << st.column(0).toString();
    }
    if (names.isEmpty())
        return;
    // Without waiting: an opening is not held up by another PC's save.
    sqlite3_busy_timeout(m_connection->handle(), 0);
    auto wait = qScopeGuard([this] { sqlite3_busy_timeout(m_connection->handle(), DbConnection::busyTimeoutMs); });
    try {
        m_connection->exec(QStringLiteral("BEGIN IMMEDIATE"));
        for (const QString &name : std::as_const(names))
            m_connection->exec(QStringLiteral("DROP TRIGGER IF EXISTS main.%1").arg(DbDialect::quoteIdentifier(name)));
        m_connection->exec(QStringLiteral("COMMIT"));
    } catch (const EEngineError &) {
        if (m_connection->inTransaction()) {
            try {
                m_connection->exec(QStringLiteral("ROLLBACK"));
            } catch (const EEngineError &) {
            }
        }
    }
    noteUnknownChanges();
}

void DbDatabase::removeDeadOwnerFiles()
{
    // Session files of earlier versions: each was write-locked by its living
    // session; one nobody holds belongs to a session that is gone.
    const QDir dir(m_directory);
    const QStringList files = dir.entryList({QStringLiteral("zavurad-*.ses")}, QDir::Files | QDir::Hidden);
    for (const QString &name : files) {
        const int fd = FileLock::claimDeadRunsFile(dir.filePath(name), 0, 1);
        if (fd < 0)
            continue;
        ::unlink(QFile::encodeName(dir.filePath(name)).constData());
        ::close(fd);
    }
}

void DbDatabase::close()
{
    if (!m_connection)
        return;
    // Closing needs no server: a connection lost stays lost.
    if (m_remote)
        m_connection->server()->reconnect = nullptr;
    for (DbDataSet *ds : m_dataSets)
        if (ds->isActive())
            ds->close();
    // Prepared queries keep their statements while closed; none may outlive
    // the connection (the next opening makes a new one).
    for (DbDataSet *ds : m_dataSets)
        ds->releaseStatements();
    if (m_connection->inTransaction()) {
        try {
            m_connection->exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
    bool unused = false;
    if (m_madeFile) {
        try {
            unused = tableNames().isEmpty();
        } catch (...) {
        }
    }
    m_textRules.clear();
    for (auto &st : m_ruleSavepoint)
        st.reset();
    if (m_remote) {
        // The server frees them when the connection has gone, which is
        // a moment after it is closed: given back now.
        try {
            m_connection->exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
        } catch (...) {
        }
    }
    m_connection.reset();
    // Every row lock of this database goes with its open lock file.
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    m_rowLocks.clear();
    m_releaseAtCommit.clear();
    m_remote = false;
    if (unused)
        removeIfUnused();
    m_madeFile = false;
    m_madeFolder.clear();
    m_postedInTransaction.clear();
    emit connectedChanged(false);
}

void DbDatabase::removeIfUnused()
{
    // Only while no other session uses the folder (it holds a read lock on
    // the presence byte) and nobody is connecting (the creation byte).
    const QDir dir(m_directory);
    const QByteArray lockPath = QFile::encodeName(dir.filePath(QString::fromLatin1(lockFileName)));
    const int lockFd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
    if (lockFd < 0)
        return;
    if (!FileLock::tryLock(lockFd, F_WRLCK, creationByte) || !FileLock::tryLock(lockFd, F_WRLCK, presenceByte)) {
        ::close(lockFd);
        return;
    }
    const QByteArray path = QFile::encodeName(dir.filePath(QString::fromLatin1(databaseFileName)));
    ::unlink(path.constData());
    ::unlink((path + "-journal").constData());
    ::unlink(lockPath.constData());
    ::close(lockFd);
    if (!m_madeFolder.isEmpty()) {
        // Folders made for it go only when nothing else was put in them.
        for (QString folder = QDir::cleanPath(dir.absolutePath());; folder = QFileInfo(folder).path()) {
            if (!QDir().rmdir(folder) || folder == QDir::cleanPath(m_madeFolder))
                break;
        }
    }
}

void DbDatabase::startTransaction()
{
    requireConnected();
    requireSameGeneration();
    if (m_connection->inTransaction())
        throw EDatabaseError(QStringLiteral("トランザクションは既に開始されています"));
    DbPgConnection *server = m_remote ? m_connection->server() : nullptr;
    const quint64 keptBefore = server ? server->unresolvedSavesKept() : 0;
    try {
        m_connection->exec(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        if (server && server->unresolvedSavesKept() != keptBefore)
            readBackKeptSave();
        throw;
    }
    m_unresolvedWriters.clear();
    m_postedInTransaction.clear();
    m_writtenInTransaction.clear();
    m_heldUntilCommit.clear();
    m_lastHookTable = nullptr;
}

void DbDatabase::commit(bool)
{
    requireConnected();
    if (!m_connection->inTransaction())
        throw EDatabaseError(QStringLiteral("トランザクションが開始されていません"));
    // synchronous=FULL: every commit is flushed to the disk. A commit that
    // fails (disk full, file busy) leaves nothing half done: the transaction
    // is rolled back and the datasets show their pending edits again.
    try {
        m_connection->exec(QStringLiteral("COMMIT"));
    } catch (...) {
        if (m_connection->inTransaction()) {
            try {
                m_connection->exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
        }
        if (m_remote && m_connection->server()->saveUnresolved())
            m_unresolvedWriters = m_postedInTransaction;
        afterTransactionEnd(false);
        throw;
    }
    afterTransactionEnd(true);
}

void DbDatabase::rollback()
{
    requireConnected();
    if (m_connection->inTransaction())
        m_connection->exec(QStringLiteral("ROLLBACK"));
    afterTransactionEnd(false);
}

bool DbDatabase::inTransaction() const
{
    return m_connection && m_connection->inTransaction();
}

void DbDatabase::holdUntilCommit(const QString &name, bool alone)
{
    requireConnected();
    if (!m_remote || !inTransaction())
        return;
    // Held already in this transaction, as strongly: no second request
    // (a save of many rows asks once a row).
    const auto held = m_heldUntilCommit.constFind(name);
    if (held != m_heldUntilCommit.cend() && (*held || !alone))
        return;
    // A pair of numbers: a key apart from the single ones of the row locks
    // and of the database's in-use lock.
    QString literal = name;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    m_connection->server()->exec(QStringLiteral("SELECT pg_advisory_xact_lock%1(hashtext('engine'), hashtext('%2'))")
                                     .arg(alone ? QString() : QStringLiteral("_shared"), literal));
    m_heldUntilCommit.insert(name, alone);
}

void DbDatabase::readBackKeptSave()
{
    const QList<DbDataSet *> writers = m_unresolvedWriters;
    m_unresolvedWriters.clear();
    for (DbDataSet *ds : writers) {
        if (!m_dataSets.contains(ds) || !ds->isActive())
            continue;
        try {
            if (ds->state() == DbState::Edit || ds->state() == DbState::Insert)
                ds->cancel();
            ds->cancelUpdates();
            ds->refresh();
        } catch (const std::exception &) {
            // Read again at the next refresh; nothing of it is written.
        }
    }
}

void DbDatabase::registerPostedDataSet(DbDataSet *dataSet)
{
    if (!m_postedInTransaction.contains(dataSet))
        m_postedInTransaction.append(dataSet);
}

void DbDatabase::registerDataSet(DbDataSet *dataSet)
{
    if (!m_dataSets.contains(dataSet))
        m_dataSets.append(dataSet);
}

void DbDatabase::unregisterDataSet(DbDataSet *dataSet)
{
    m_dataSets.removeAll(dataSet);
    m_postedInTransaction.removeAll(dataSet);
    m_unresolvedWriters.removeAll(dataSet);
    dropLocksOf(dataSet);
}

void DbDatabase::closeDataSets()
{
    const QList<DbDataSet *> sets = m_dataSets;
    for (DbDataSet *ds : sets)
        if (m_dataSets.contains(ds) && ds->isActive())
            ds->close();
}

void DbDatabase::installUpdateHook()
{
    m_lastHookSchema = m_lastHookTable = nullptr;
    m_lastHookChanges = nullptr;
    noteUnknownChanges(); // a new connection: whatever was read before is old
    if (m_remote)
        return; // the server's statements report their writes themselves
    sqlite3_update_hook(m_connection->handle(), &DbDatabase::updateHook, this);
}

void DbDatabase::updateHook(void *context, int operation, const char *schema, const char *table, qint64)
{
    auto *self = static_cast<DbDatabase *>(context);
    ++self->m_changeStamp;
    ++self->m_rowWrites;
    // Rows of one table in a row are the common case: no look-up for them.
    if (table != self->m_lastHookTable || schema != self->m_lastHookSchema) {
        // Names of plain ASCII (all of the program's) are lowered in place;
        // others as texts.
        std::string key;
        bool ascii = true;
        for (const char *part : {schema, table}) {
            if (!key.empty())
                key += '.';
            for (const char *c = part; ascii && *c; ++c)
                ascii = uchar(*c) < 0x80;
            for (const char *c = part; ascii && *c; ++c)
                key += char(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
        }
        if (!ascii) {
            key = QString::fromUtf8(schema).toLower().toStdString();
            key += '.';
            key += QString::fromUtf8(table).toLower().toStdString();
        }
        self->m_lastHookChanges = &self->m_tableChanges[key];
        self->m_lastHookSchema = schema;
        self->m_lastHookTable = table;
        if (!self->m_writtenInTransaction.contains(self->m_lastHookChanges))
            self->m_writtenInTransaction.append(self->m_lastHookChanges);
    }
    if (operation == SQLITE_UPDATE)
        ++self->m_lastHookChanges->updates;
    else
        ++self->m_lastHookChanges->structural;
}

const DbDatabase::TableChanges *DbDatabase::tableChanges(const QString &tableName)
{
    QString bare;
    const QString schema = schemaOf(tableName, &bare);
    return &m_tableChanges[(schema + QLatin1Char('.') + bare).toLower().toStdString()];
}

void DbDatabase::noteRolledBackWrites()
{
    ++m_changeStamp;
    for (TableChanges *changes : std::as_const(m_writtenInTransaction))
        ++changes->structural;
    // A part undone inside a transaction (a savepoint, a failed statement):
    // the tables stay noted for a rollback of the whole.
    if (!inTransaction()) {
        m_writtenInTransaction.clear();
        m_lastHookTable = nullptr;
    }
}

void DbDatabase::noteUnknownChanges()
{
    ++m_changeStamp;
    ++m_changeEpoch;
    ++m_rowsEpoch;
}

void DbDatabase::noteReconnected()
{
    // Were the rows read again, a row another PC changed after this session
    // read it would pass as read after the change, and an edit of it would
    // take no note of the other PC's work.
    ++m_changeStamp;
    ++m_changeEpoch;
    noteRolledBackWrites();
}

void DbDatabase::afterTransactionEnd(bool committed)
{
    // Tables that showed rows written in the transaction list theirs again
    // after a rollback; the others stay as they are.
    if (committed) {
        m_writtenInTransaction.clear();
        m_lastHookTable = nullptr;
    } else {
        noteRolledBackWrites();
    }
    const QList<DbDataSet *> posted = m_postedInTransaction;
    m_postedInTransaction.clear();
    const QList<PendingRelease> pending = m_releaseAtCommit;
    m_releaseAtCommit.clear();
    if (committed) {
        for (DbDataSet *ds : posted)
            ds->m_posted.clear();
        for (const PendingRelease &p : pending)
            releaseRowLock(p.table, p.rowid, p.holder);
        return;
    }
    for (DbDataSet *ds : posted)
        ds->restoreAfterRollback();
    // A lock whose post was undone stays with the dataset that is editing
    // the row again; every other one is given back.
    for (const PendingRelease &p : pending) {
        if (p.holder && m_dataSets.contains(p.holder) && p.holder->m_heldLocks.contains(p.rowid)
            && p.holder->m_state == DbState::Edit)
            continue;
        releaseRowLock(p.table, p.rowid, p.holder);
    }
}

QString DbDatabase::schemaOf(const QString &tableName, QString *bareName) const
{
    bool inMemory = false;
    const QString bare = DbDialect::stripMemoryPrefix(tableName, &inMemory);
    if (bareName)
        *bareName = bare;
    return inMemory || isMemory() ? DbDialect::memorySchema() : QStringLiteral("main");
}

bool DbDatabase::tableExists(const QString &tableName) const
{
    requireConnected();
    if (DbDatabase *memory = memoryFor(tableName))
        return memory->tableExists(tableName);
    QString bare;
    const QString schema = schemaOf(tableName, &bare);
    if (m_remote)
        return remoteTableExists(bare);
    DbStatement st(*m_connection,
        QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type='table' AND name=? COLLATE NOCASE").arg(schema));
    st.bind(1, bare);
    return st.step();
}

QStringList DbDatabase::tableNames() const
{
    requireConnected();
    if (m_remote)
        return remoteTableNames();
    const QString schema = isMemory() ? DbDialect::memorySchema() : QStringLiteral("main");
    DbStatement st(*m_connection,
        QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' AND name NOT LIKE 'engine\\_%' "
                       "ESCAPE '\\' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
            .arg(schema));
    QStringList names;
    while (st.step())
        names << st.column(0).toString();
    return names;
}

DbTableDef DbDatabase::tableDef(const QString &tableName) const
{
    requireConnected();
    if (DbDatabase *memory = memoryFor(tableName))
        return memory->tableDef(tableName);
    QString bare;
    const QString schema = schemaOf(tableName, &bare);
    if (m_remote)
        return remoteTableDef(bare);
    DbTableDef def = storedTableDef(*m_connection, schema, bare);
    def.inMemory = schema == DbDialect::memorySchema();
    return def;
}

QVariant storedDefaultNumber(DbFieldType type, const QString &text)
{
    const bool floating = type == DbFieldType::Float || type == DbFieldType::Money;
    const bool pointZero = text.endsWith(QLatin1String(".0"));
    bool whole = false;
    const qint64 n = (floating && pointZero ? text.chopped(2) : text).toLongLong(&whole);
    if (whole && floating == pointZero)
        return QVariant(n);
    return QVariant(text.toDouble());
}

DbTableDef storedTableDef(DbConnection &connection, const QString &schema, const QString &bare)
{
    DbTableDef def;
    def.name = bare;
    DbStatement st(
        connection, QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, DbDialect::quoteIdentifier(bare)));
    QMap<int, QString> key;
    while (st.step()) {
        DbFieldDef f = DbDialect::fieldFromDeclaredType(st.column(1).toString(), st.column(2).toString());
        const QString dflt = st.column(4).toString();
        if (dflt.contains(QLatin1String("engine_today")))
            f.defaultCurrentDate = true;
        else if (dflt.startsWith(QLatin1Char('\'')))
            f.defaultValue = dflt.mid(1, dflt.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        else if (!dflt.isEmpty())
            f.defaultValue = storedDefaultNumber(f.type, dflt);
        def.fields << f;
        if (st.column(5).toInt() > 0)
            key.insert(st.column(5).toInt(), f.name);
    }
    if (def.fields.isEmpty())
        throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("テーブル %1 が存在しません").arg(bare));
    // The key: the engine's key index; in tables made before it, SQLite's
    // own primary key.
    def.primaryKey = key.values();
    QStringList columnNames;
    for (const DbFieldDef &f : def.fields)
        columnNames << f.name;
    def.recordId = DbDialect::recordIdName(columnNames);
    DbStatement cat(connection,
        QStringLiteral("SELECT major, minor, description, password FROM %1.engine_catalog "
                       "WHERE tbl=?")
            .arg(schema));
    cat.bind(1, bare);
    if (cat.step()) {
        def.userMajorVersion = cat.column(0).toInt();
        def.userMinorVersion = cat.column(1).toInt();
        def.description = cat.column(2).toString();
        def.password = cat.column(3).toString();
    }
    DbStatement idx(connection,
        QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='index' AND "
                       "tbl_name=? COLLATE NOCASE AND sql IS NOT NULL")
            .arg(schema));
    idx.bind(1, bare);
    const QString prefix = bare + QStringLiteral("__");
    while (idx.step()) {
        const QString full = idx.column(0).toString();
        DbIndexDef index;
        index.name = full.startsWith(prefix, Qt::CaseInsensitive) ? full.mid(prefix.size()) : full;
        DbStatement cols(
            connection, QStringLiteral("PRAGMA %1.index_info(%2)").arg(schema, DbDialect::quoteIdentifier(full)));
        while (cols.step())
            index.fields << cols.column(2).toString();
        if (index.name == QLatin1String(keyIndexName))
            def.primaryKey = index.fields;
        else if (index.name != QLatin1String(nullKeyIndexName))
            def.indexes << index;
    }
    return def;
}

void DbDatabase::createKeyIndexes(const QString &schema, const QString &bare, const QStringList &primaryKey)
{
    if (primaryKey.isEmpty())
        return;
    const QString quotedBare = DbDialect::quoteIdentifier(bare);
    QStringList key, isNull, folded;
    for (const QString &k : primaryKey) {
        const QString col = DbDialect::quoteIdentifier(k);
        key << col;
        isNull << QStringLiteral("%1 IS NULL").arg(col);
        folded << QStringLiteral("ifnull(%1,%2)").arg(col, QLatin1String(nullKeyPart));
    }
    m_connection->exec(
        QStringLiteral("CREATE UNIQUE INDEX %1.%2 ON %3(%4)")
            .arg(schema, DbDialect::quoteIdentifier(bare + QStringLiteral("__") + QLatin1String(keyIndexName)),
                quotedBare, key.join(QLatin1Char(','))));
    // A unique index lets NULLs repeat; a key compares NULL parts as
    // one value (the look-ups find one row per key). The rows with a
    // NULL part are kept unique once more with NULL read as a value
    // no key column holds; the others cost nothing.
    m_connection->exec(
        QStringLiteral("CREATE UNIQUE INDEX %1.%2 ON %3(%4) WHERE %5")
            .arg(schema, DbDialect::quoteIdentifier(bare + QStringLiteral("__") + QLatin1String(nullKeyIndexName)),
                quotedBare, folded.join(QLatin1Char(',')), isNull.join(QStringLiteral(" OR "))));
}

QString engineAutoIncTriggerSql(
    const QString &triggerName, const QString &bare, const QString &column, const QString &recordId)
{
    return QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN NEW.%3 IS NULL BEGIN "
                          "UPDATE %2 SET %3=(SELECT IFNULL(MAX(%3),0)+1 FROM %2) WHERE "
                          "%4=NEW.%4; END")
        .arg(triggerName, DbDialect::quoteIdentifier(bare), DbDialect::quoteIdentifier(column), recordId);
}

void DbDatabase::createAutoIncTrigger(
    const QString &schema, const QString &bare, const QString &column, const QString &recordId)
{
    m_connection->exec(engineAutoIncTriggerSql(
        schema + QLatin1Char('.') + DbDialect::quoteIdentifier(bare + QStringLiteral("__autoinc")), bare, column,
        recordId));
}

void DbDatabase::ensureRowCheck(const QString &tableName, const QString &name, const QString &refusal,
    const QString &source, const QStringList &unchecked, const QString &held)
{
    requireConnected();
    QString bare;
    schemaOf(tableName, &bare);
    QStringList checked;
    for (const DbFieldDef &f : tableDef(tableName).fields)
        if (!unchecked.contains(f.name, Qt::CaseInsensitive))
            checked << f.name;
    if (m_remote)
        return remoteEnsureRowCheck(bare, name, refusal, source, checked, held);
    QStringList changed;
    for (const QString &column : std::as_const(checked))
        changed << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(DbDialect::quoteIdentifier(column));
    const QString base = bare + QStringLiteral("__check_") + name;
    const QString body = QStringLiteral(" FOR EACH ROW%1 BEGIN SELECT engine_refuse(%2) FROM %3; END");
    const QList<std::pair<QString, QString>> triggers = {
        {base + QStringLiteral("_ins"),
            QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2")
                    .arg(DbDialect::quoteIdentifier(base + QStringLiteral("_ins")), DbDialect::quoteIdentifier(bare))
                + body.arg(QString(), refusal, source)},
        {base + QStringLiteral("_upd"),
            QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON %2")
                    .arg(DbDialect::quoteIdentifier(base + QStringLiteral("_upd")), DbDialect::quoteIdentifier(bare))
                + body.arg(QStringLiteral(" WHEN ") + changed.join(QStringLiteral(" OR ")), refusal, source)}};
    const auto current = [this, &triggers] {
        for (const auto &[trigger, sql] : triggers) {
            DbStatement stored(
                *m_connection, QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type='trigger' AND name=?"));
            stored.bind(1, trigger);
            if (!stored.step() || stored.column(0).toString() != sql)
                return false;
        }
        return true;
    };
    if (current())
        return;
    // Looked at again under the write lock: another PC may be making them.
    const bool own = !inTransaction();
    if (own)
        startTransaction();
    try {
        if (!current())
            for (const auto &[trigger, sql] : triggers) {
                m_connection->exec(
                    QStringLiteral("DROP TRIGGER IF EXISTS main.%1").arg(DbDialect::quoteIdentifier(trigger)));
                m_connection->exec(sql);
            }
        if (own)
            commit();
    } catch (...) {
        if (own)
            rollback();
        throw;
    }
}

void DbDatabase::createTable(const DbTableDef &def, bool ifNotExists)
{
    requireConnected();
    if (DbDatabase *memory = def.inMemory ? memoryFor(QStringLiteral("\\MEMORY\\") + def.name) : memoryFor(def.name))
        return memory->createTable(def, ifNotExists);
    if (m_remote)
        return remoteCreateTable(def, ifNotExists);
    QString bare;
    const QString schema = def.inMemory ? DbDialect::memorySchema() : schemaOf(def.name, &bare);
    bare = DbDialect::stripMemoryPrefix(def.name);
    const QString table = schema + QLatin1Char('.') + DbDialect::quoteIdentifier(bare);
    const QString existing
        = schema == DbDialect::memorySchema() && !isMemory() ? QStringLiteral("\\MEMORY\\") + bare : bare;
    const auto refuseExisting = [&] {
        if (ifNotExists)
            return true;
        throw EEngineError(EngineErrors::KeyViol, QStringLiteral("テーブル %1 は既に存在します").arg(bare));
    };
    if (tableExists(existing) && refuseExisting())
        return;
    QStringList columns;
    QString autoInc;
    QStringList columnNames;
    for (const DbFieldDef &f : def.fields)
        columnNames << f.name;
    // The hidden record id is reached through a name no column shadows.
    const QString rid = DbDialect::recordIdName(columnNames);
    if (rid.isEmpty())
        throw EEngineError(EngineErrors::SqlParse,
            QStringLiteral("テーブル %1 の列名 rowid, oid, _rowid_ はすべては使えません").arg(bare));
    for (const DbFieldDef &f : def.fields) {
        columns << DbDialect::sqlite().columnDefinition(f);
        if (f.type == DbFieldType::AutoInc)
            autoInc = f.name;
    }
    // No PRIMARY KEY for SQLite: a single INTEGER key would become the
    // rowid itself (moving with key changes, NULL turned into max+1). The key
    // is a unique index beside the record id.
    const bool ownTransaction = !m_connection->inTransaction();
    if (ownTransaction)
        m_connection->exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // Another process may have made it since the look above: looked at
        // again under the write lock, so that of two processes making one
        // table at once one makes it and the other finds it there.
        if (ownTransaction && tableExists(existing) && refuseExisting()) {
            m_connection->exec(QStringLiteral("COMMIT"));
            return;
        }
        m_connection->exec(QStringLiteral("CREATE TABLE %1(%2)").arg(table, columns.join(QLatin1Char(','))));
        createKeyIndexes(schema, bare, def.primaryKey);
        if (!autoInc.isEmpty())
            createAutoIncTrigger(schema, bare, autoInc, rid);
        DbStatement cat(
            *m_connection, QStringLiteral("INSERT OR REPLACE INTO %1.engine_catalog VALUES(?,?,?,?,?)").arg(schema));
        cat.bindAll({bare, def.userMajorVersion, def.userMinorVersion, def.description, def.password});
        cat.step();
        for (const DbIndexDef &index : def.indexes)
            createIndex(schema == DbDialect::memorySchema() && !isMemory() ? QStringLiteral("\\MEMORY\\") + bare : bare,
                index, true);
        if (ownTransaction)
            m_connection->exec(QStringLiteral("COMMIT"));
    } catch (...) {
        if (ownTransaction && m_connection->inTransaction())
            m_connection->exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

bool DbDatabase::tableToChange(const QString &tableName, const QString &bare, bool ifExists) const
{
    if (tableExists(tableName))
        return true;
    if (ifExists)
        return false;
    throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("テーブル %1 が存在しません").arg(bare));
}

void DbDatabase::createIndex(const QString &tableName, const DbIndexDef &index, bool ifNotExists)
{
    requireConnected();
    if (DbDatabase *memory = memoryFor(tableName))
        return memory->createIndex(tableName, index, ifNotExists);
    QString bare;
    const QString schema = schemaOf(tableName, &bare);
    tableToChange(tableName, bare, false);
    if (m_remote)
        return remoteCreateIndex(bare, index, ifNotExists);
    QStringList fields;
    for (const QString &f : index.fields)
        fields << DbDialect::quoteIdentifier(f);
    // SQLite's index names are global to a schema: each carries its table's name.
    m_connection->exec(QStringLiteral("CREATE INDEX %1%2.%3 ON %4(%5)")
                           .arg(ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(), schema,
                               DbDialect::quoteIdentifier(bare + QStringLiteral("__") + index.name),
                               DbDialect::quoteIdentifier(bare), fields.join(QLatin1Char(','))));
}

void DbDatabase::dropTable(const QString &tableName, bool ifExists)
{
    requireConnected();
    if (DbDatabase *memory = memoryFor(tableName))
        return memory->dropTable(tableName, ifExists);
    QString bare;
    const QString schema = schemaOf(tableName, &bare);
    if (!tableToChange(tableName, bare, ifExists))
        return;
    if (m_remote) {
        remoteDropTable(bare);
        noteUnknownChanges();
        return;
    }
    m_connection->exec(QStringLiteral("DROP TABLE %1.%2").arg(schema, DbDialect::quoteIdentifier(bare)));
    noteUnknownChanges();
    DbStatement cat(*m_connection, QStringLiteral("DELETE FROM %1.engine_catalog WHERE tbl=?").arg(schema));
    cat.bind(1, bare);
    cat.step();
}

void DbDatabase::emptyTable(const QString &tableName, bool ifExists)
{
    requireConnected();
    if (DbDatabase *memory = memoryFor(tableName))
        return memory->emptyTable(tableName, ifExists);
    QString bare;
    const QString schema = schemaOf(tableName, &bare);
    if (!tableToChange(tableName, bare, ifExists))
        return;
    m_connection->exec(QStringLiteral("DELETE FROM %1.%2").arg(schema, DbDialect::quoteIdentifier(bare)));
    noteUnknownChanges(); // SQLite empties a table without telling each row
}

void DbDatabase::renameTable(const QString &from, const QString &to)
{
    requireConnected();
    QString fromBare, toBare;
    const QString schema = schemaOf(from, &fromBare);
    if (schemaOf(to, &toBare) != schema || toBare.trimmed().isEmpty())
        throw EEngineError(EngineErrors::SqlParse, QStringLiteral("テーブル名 %1 は使えません").arg(to));
    if (!tableExists(from))
        throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("テーブル %1 が存在しません").arg(fromBare));
    if (fromBare.compare(toBare, Qt::CaseInsensitive) != 0 && tableExists(to))
        throw EEngineError(EngineErrors::KeyViol, QStringLiteral("テーブル %1 は既に存在します").arg(toBare));
    if (m_remote) {
        remoteRenameTable(fromBare, toBare);
        noteUnknownChanges();
        return;
    }
    const DbTableDef def = tableDef(from);
    // The names SQLite does not move with the table: the per-table indexes
    // and the AutoInc trigger carry the table's name in their own.
    const QString prefix = fromBare + QStringLiteral("__");
    QStringList indexes, triggers;
    {
        DbStatement st(*m_connection,
            QStringLiteral("SELECT type, name FROM %1.sqlite_master WHERE type IN ('index','trigger') AND "
                           "tbl_name=? COLLATE NOCASE AND sql IS NOT NULL")
                .arg(schema));
        st.bind(1, fromBare);
        while (st.step()) {
            const QString name = st.column(1).toString();
            if (!name.startsWith(prefix, Qt::CaseInsensitive))
                continue;
            (st.column(0).toString() == QLatin1String("index") ? indexes : triggers) << name;
        }
    }
    const bool engineKey = indexes.contains(prefix + QLatin1String(keyIndexName), Qt::CaseInsensitive);
    QString autoInc;
    for (const DbFieldDef &f : def.fields)
        if (f.type == DbFieldType::AutoInc)
            autoInc = f.name;
    const bool hadAutoInc = triggers.contains(prefix + QStringLiteral("autoinc"), Qt::CaseInsensitive);
    m_connection->inOwnTransaction(QStringLiteral("BEGIN IMMEDIATE"), [&] {
        for (const QString &name : std::as_const(indexes))
            m_connection->exec(QStringLiteral("DROP INDEX %1.%2").arg(schema, DbDialect::quoteIdentifier(name)));
        for (const QString &name : std::as_const(triggers))
            m_connection->exec(QStringLiteral("DROP TRIGGER %1.%2").arg(schema, DbDialect::quoteIdentifier(name)));
        // Through a name of its own, so that a change of case alone renames too.
        const QString between = toBare + QStringLiteral("__engine_renaming");
        m_connection->exec(QStringLiteral("ALTER TABLE %1.%2 RENAME TO %3")
                               .arg(schema, DbDialect::quoteIdentifier(fromBare), DbDialect::quoteIdentifier(between)));
        m_connection->exec(QStringLiteral("ALTER TABLE %1.%2 RENAME TO %3")
                               .arg(schema, DbDialect::quoteIdentifier(between), DbDialect::quoteIdentifier(toBare)));
        if (engineKey)
            createKeyIndexes(schema, toBare, def.primaryKey);
        if (hadAutoInc && !autoInc.isEmpty())
            createAutoIncTrigger(schema, toBare, autoInc, def.recordId);
        for (const DbIndexDef &index : def.indexes) {
            if (!indexes.contains(prefix + index.name, Qt::CaseInsensitive))
                continue;
            QStringList fields;
            for (const QString &f : index.fields)
                fields << DbDialect::quoteIdentifier(f);
            m_connection->exec(QStringLiteral("CREATE INDEX %1.%2 ON %3(%4)")
                                   .arg(schema, DbDialect::quoteIdentifier(toBare + QStringLiteral("__") + index.name),
                                       DbDialect::quoteIdentifier(toBare), fields.join(QLatin1Char(','))));
        }
        DbStatement cat(*m_connection, QStringLiteral("UPDATE %1.engine_catalog SET tbl=? WHERE tbl=?").arg(schema));
        cat.bindAll({toBare, fromBare});
        cat.step();
    });
    noteUnknownChanges();
}

void DbDatabase::dropIndex(const QString &tableName, const QString &indexName, bool ifExists)
{
    requireConnected();
    QString bare;
    const QString schema = schemaOf(tableName, &bare);
    if (indexName.compare(QLatin1String(keyIndexName), Qt::CaseInsensitive) == 0
        || indexName.compare(QLatin1String(nullKeyIndexName), Qt::CaseInsensitive) == 0)
        throw EEngineError(EngineErrors::SqlParse, QStringLiteral("キーのインデックスは削除できません"));
    const QString full = bare + QStringLiteral("__") + indexName;
    bool found = false;
    if (m_remote) {
        if (!remoteDropIndex(bare, indexName) && !ifExists)
            throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("インデックス %1 が存在しません").arg(full));
        return;
    }
    {
        DbStatement st(*m_connection,
            QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type='index' AND name=? COLLATE NOCASE").arg(schema));
        st.bind(1, full);
        found = st.step();
    }
    if (!found) {
        if (ifExists)
            return;
        throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("インデックス %1 が存在しません").arg(full));
    }
    m_connection->exec(QStringLiteral("DROP INDEX %1.%2").arg(schema, DbDialect::quoteIdentifier(full)));
}

void DbDatabase::alterTable(const DbTableDef &target)
{
    requireConnected();
    QString bare;
    const QString schema = schemaOf(target.name, &bare);
    const QString tableName = target.inMemory && !isMemory() ? QStringLiteral("\\MEMORY\\") + bare : bare;
    const DbTableDef stored = tableDef(tableName);
    for (const QString &k : target.primaryKey)
        if (!stored.field(k))
            throw EEngineError(EngineErrors::SqlParse, QStringLiteral("テーブル %1 に列 %2 がありません").arg(bare, k));
    for (const DbIndexDef &index : target.indexes)
        for (const QString &f : index.fields)
            if (!stored.field(f))
                throw EEngineError(
                    EngineErrors::SqlParse, QStringLiteral("テーブル %1 に列 %2 がありません").arg(bare, f));
    auto sameNames = [](const QStringList &a, const QStringList &b) {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a.at(i).compare(b.at(i), Qt::CaseInsensitive) != 0)
                return false;
        return true;
    };
    if (m_remote) {
        remoteAlterTable(stored, target, !sameNames(stored.primaryKey, target.primaryKey));
        noteUnknownChanges();
        return;
    }
    // Tables of the engine's earlier layout have the key as SQLite's own
    // primary key (its columns show in table_info).
    bool sqliteKey = false;
    {
        DbStatement st(
            *m_connection, QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, DbDialect::quoteIdentifier(bare)));
        while (st.step())
            sqliteKey = sqliteKey || st.column(5).toInt() > 0;
    }
    const bool rebuild = sqliteKey || !sameNames(stored.primaryKey, target.primaryKey);
    m_connection->inOwnTransaction(QStringLiteral("BEGIN IMMEDIATE"), [&] {
        if (rebuild) {
            // Made anew under another name with the stored columns, the rows
            // copied under their record ids, then put in the old one's place.
            DbTableDef made = target;
            made.name = bare + QStringLiteral("__engine_rebuild");
            made.fields = stored.fields;
            made.indexes.clear();
            made.inMemory = schema == DbDialect::memorySchema();
            const QString madeName
                = made.inMemory && !isMemory() ? QStringLiteral("\\MEMORY\\") + made.name : made.name;
            dropTable(madeName, true);
            createTable(made, false);
            QStringList names, columns;
            for (const DbFieldDef &f : stored.fields) {
                names << f.name;
                columns << DbDialect::quoteIdentifier(f.name);
            }
            const QString rid = DbDialect::recordIdName(names);
            m_connection->exec(
                QStringLiteral("INSERT INTO %1.%2(%3,%4) SELECT %5,%4 FROM %1.%6")
                    .arg(schema, DbDialect::quoteIdentifier(made.name), rid, columns.join(QLatin1Char(',')),
                        stored.recordId, DbDialect::quoteIdentifier(bare)));
            dropTable(tableName, false);
            renameTable(madeName, tableName);
        }
        // Indexes: those the definition does not hold as they are go, the
        // missing ones are made.
        const DbTableDef now = rebuild ? tableDef(tableName) : stored;
        for (const DbIndexDef &have : now.indexes) {
            bool keep = false;
            for (const DbIndexDef &want : target.indexes)
                keep = keep
                    || (have.name.compare(want.name, Qt::CaseInsensitive) == 0 && sameNames(have.fields, want.fields));
            if (!keep) {
                const QString full = have.name.startsWith(bare + QStringLiteral("__"), Qt::CaseInsensitive)
                    ? have.name
                    : bare + QStringLiteral("__") + have.name;
                m_connection->exec(
                    QStringLiteral("DROP INDEX IF EXISTS %1.%2").arg(schema, DbDialect::quoteIdentifier(full)));
            }
        }
        for (const DbIndexDef &want : target.indexes)
            createIndex(tableName, want, true);
        DbStatement cat(
            *m_connection, QStringLiteral("INSERT OR REPLACE INTO %1.engine_catalog VALUES(?,?,?,?,?)").arg(schema));
        cat.bindAll({bare, target.userMajorVersion, target.userMinorVersion,
            target.description.isEmpty() ? stored.description : target.description, target.password});
        cat.step();
    });
    noteUnknownChanges();
}

int DbDatabase::userMajorVersion(const QString &tableName) const
{
    requireConnected();
    if (DbDatabase *memory = memoryFor(tableName))
        return memory->userMajorVersion(tableName);
    if (m_remote)
        return tableDef(tableName).userMajorVersion;
    // As tableDef reads it, without the columns and indexes: the start
    // checks the version of every table.
    QString bare;
    const QString schema = schemaOf(tableName, &bare);
    {
        DbStatement columns(
            *m_connection, QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, DbDialect::quoteIdentifier(bare)));
        if (!columns.step())
            throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("テーブル %1 が存在しません").arg(bare));
    }
    DbStatement cat(*m_connection, QStringLiteral("SELECT major FROM %1.engine_catalog WHERE tbl=?").arg(schema));
    cat.bind(1, bare);
    return cat.step() ? cat.column(0).toInt() : DbTableDef().userMajorVersion;
}

int DbDatabase::userMinorVersion(const QString &tableName) const
{
    return tableDef(tableName).userMinorVersion;
}

void DbDatabase::setUserVersion(const QString &tableName, int major, int minor)
{
    DbTableDef def = tableDef(tableName);
    if (m_remote) {
        def.userMajorVersion = major;
        def.userMinorVersion = minor;
        return remoteSetCatalogue(def);
    }
    const QString schema = schemaOf(tableName);
    DbStatement cat(
        *m_connection, QStringLiteral("INSERT OR REPLACE INTO %1.engine_catalog VALUES(?,?,?,?,?)").arg(schema));
    cat.bindAll({def.name, major, minor, def.description, def.password});
    cat.step();
}

QString DbDatabase::tableDescription(const QString &tableName) const
{
    return tableDef(tableName).description;
}

bool DbDatabase::isTableEncrypted(const QString &tableName) const
{
    return !tableDef(tableName).password.isEmpty();
}

void DbDatabase::checkTableAccess(const DbTableDef &def) const
{
    if (!def.password.isEmpty() && !(m_session && m_session->hasPassword(def.password)))
        throw EEngineError(
            EngineErrors::PasswordRequired, QStringLiteral("テーブル %1 を開くにはパスワードが必要です").arg(def.name));
}

QString DbDatabase::rowLockKey(const QString &tableName, qint64 rowid)
{
    return tableName.toLower() + QLatin1Char('\x1f') + QString::number(rowid);
}

void DbDatabase::acquireRowLock(const QString &tableName, qint64 rowid, DbDataSet *holder)
{
    if (isMemory() || DbDialect::stripMemoryPrefix(tableName) != tableName)
        return;
    requireConnected();
    requireSameGeneration();
    const QString key = rowLockKey(tableName, rowid);
    auto it = m_rowLocks.find(key);
    if (it != m_rowLocks.end()) {
        // This session holds it already: the dataset shares it.
        if (!it->holders.contains(holder))
            it->shared = true;
        it->holders.append(holder);
        return;
    }
    const qint64 offset = rowLockOffset(tableName, rowid);
    for (int retries = m_session->lockRetryCount();; --retries) {
        if (takeRowLock(offset))
            break;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            throw EEngineError(
                EngineErrors::EngineFailure, QStringLiteral("レコードをロックできません (テーブル %1)").arg(tableName));
        if (retries <= 0)
            throw EEngineError(EngineErrors::RecordLocked,
                QStringLiteral("レコードは他のユーザーによってロックされています (テーブル %1)").arg(tableName));
        QThread::msleep(m_session->lockWaitTime());
    }
    RowLock lock;
    lock.offset = offset;
    lock.holders.append(holder);
    m_rowLocks.insert(key, lock);
}

void DbDatabase::releaseRowLock(const QString &tableName, qint64 rowid, DbDataSet *holder)
{
    const auto it = m_rowLocks.find(rowLockKey(tableName, rowid));
    if (it == m_rowLocks.end())
        return;
    const int at = it->holders.indexOf(holder);
    if (!it->holders.isEmpty())
        it->holders.removeAt(at >= 0 ? at : 0);
    if (!it->holders.isEmpty())
        return;
    // Gone from the list before it is given back: on the server the unlock
    // may make the connection anew, and taking the locks back (or dropping
    // them all after a restore elsewhere) rewrites the list.
    const qint64 offset = it->offset;
    m_rowLocks.erase(it);
    giveRowLock(offset);
}

void DbDatabase::releaseRowLockAfterCommit(const QString &tableName, qint64 rowid, DbDataSet *holder)
{
    if (inTransaction() && m_rowLocks.contains(rowLockKey(tableName, rowid)))
        m_releaseAtCommit.append({tableName, rowid, holder});
    else
        releaseRowLock(tableName, rowid, holder);
}

bool DbDatabase::takeRowLock(qint64 key)
{
    if (m_remote) {
        const auto rows = m_connection->server()->rows(QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(key));
        if (rows.value(0).value(0) == QLatin1String("t"))
            return true;
        errno = EAGAIN;
        return false;
    }
    return FileLock::tryLock(m_lockFd, F_WRLCK, key);
}

void DbDatabase::giveRowLock(qint64 key)
{
    if (m_remote) {
        try {
            m_connection->server()->exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(key));
        } catch (...) { // a connection gone has given every lock back
        }
        return;
    }
    if (m_lockFd >= 0)
        FileLock::tryLock(m_lockFd, F_UNLCK, key);
}

bool DbDatabase::rowLockShared(const QString &tableName, qint64 rowid) const
{
    const auto it = m_rowLocks.constFind(rowLockKey(tableName, rowid));
    return it != m_rowLocks.constEnd() && it->shared;
}

void DbDatabase::dropLocksOf(DbDataSet *dataSet)
{
    // Releases waiting for a commit stay, without their dataset.
    for (PendingRelease &p : m_releaseAtCommit)
        if (p.holder == dataSet) {
            const auto it = m_rowLocks.find(rowLockKey(p.table, p.rowid));
            if (it != m_rowLocks.end())
                for (DbDataSet *&h : it->holders)
                    if (h == dataSet) {
                        h = nullptr;
                        break;
                    }
            p.holder = nullptr;
        }
    // Any other hold of the dataset goes now.
    QList<QString> keys;
    for (auto it = m_rowLocks.begin(); it != m_rowLocks.end(); ++it)
        if (it->holders.contains(dataSet))
            keys << it.key();
    for (const QString &key : keys) {
        auto it = m_rowLocks.find(key);
        while (it != m_rowLocks.end() && it->holders.removeOne(dataSet)) { }
        if (it != m_rowLocks.end() && it->holders.isEmpty()) {
            const qint64 offset = it->offset;
            m_rowLocks.erase(it);
            giveRowLock(offset);
        }
    }
}

std::shared_ptr<DbTextRule> DbDatabase::textRuleOf(const QByteArray &schema, const QByteArray &table)
{
    const QString key = QString::fromUtf8(schema + '.' + table).toLower();
    auto it = m_textRules.find(key);
    if (it == m_textRules.end() || (*it)->epoch != m_changeEpoch) {
        auto rule = std::make_shared<DbTextRule>();
        rule->schema = schema;
        rule->table = table;
        rule->epoch = m_changeEpoch;
        const QString schemaName = QString::fromUtf8(schema);
        const QString bare = QString::fromUtf8(table);
        try {
            // The program's tables are those in the catalogue.
            bool ours = schemaName == QLatin1String("main") || schemaName == DbDialect::memorySchema();
            if (ours) {
                DbStatement cat(
                    *m_connection, QStringLiteral("SELECT 1 FROM %1.engine_catalog WHERE tbl=?").arg(schemaName));
                cat.bind(1, bare);
                ours = cat.step();
            }
            if (ours) {
                const bool viaMemory = schemaName == DbDialect::memorySchema() && !isMemory();
                const DbTableDef def = tableDef(viaMemory ? QStringLiteral("\\MEMORY\\") + bare : bare);
                QStringList sets, checks;
                rule->columnCount = int(def.fields.size());
                for (int c = 0; c < def.fields.size(); ++c) {
                    const DbFieldDef &f = def.fields.at(c);
                    if (f.type != DbFieldType::VarChar && f.type != DbFieldType::Memo)
                        continue;
                    const int size = f.type == DbFieldType::VarChar ? f.size : 0;
                    const QString column = DbDialect::quoteIdentifier(f.name);
                    rule->columns << c;
                    rule->sizes << size;
                    rule->names << f.name.toUtf8();
                    sets << QStringLiteral("%1=engine_text_fix(%1,%2)").arg(column).arg(size);
                    checks << QStringLiteral("engine_text_bad(%1,%2)").arg(column).arg(size);
                }
                if (def.recordId.isEmpty())
                    rule->columns.clear();
                rule->fixSql = QStringLiteral("UPDATE %1.%2 SET %3 WHERE %4=?1 AND (%5)")
                                   .arg(schemaName, DbDialect::quoteIdentifier(bare), sets.join(QLatin1Char(',')),
                                       def.recordId, checks.join(QStringLiteral(" OR ")));
            }
        } catch (const EEngineError &) {
            rule->columns.clear(); // not a table of the program
        }
        it = m_textRules.insert(key, rule);
    }
    return (*it)->columns.isEmpty() ? nullptr : *it;
}

namespace {
const char *const ruleSavepointSql[3] = {"SAVEPOINT engine_text", "RELEASE engine_text", "ROLLBACK TO engine_text"};
enum RuleSavepointStep { BeginRuleSavepoint, ReleaseRuleSavepoint, RollBackToRuleSavepoint };
} // namespace

DbTextRuleGuard::DbTextRuleGuard(DbDatabase &database, const DbWriteTargets &targets) : m_database(database)
{
    for (const DbWriteTargets::Target &t : targets.targets) {
        if (t.resolvedBy != &database || t.resolvedAt != database.m_changeEpoch) {
            std::shared_ptr<DbTextRule> rule = database.textRuleOf(t.schema, t.table);
            t.rule = t.writesTextsOf(rule.get()) ? rule : nullptr;
            t.resolvedBy = &database;
            t.resolvedAt = database.m_changeEpoch;
        }
        if (t.rule)
            m_watched.push_back({t.rule, {}});
    }
    if (m_watched.empty())
        return;
    DbConnection &connection = *database.m_connection;
    for (int i = 0; i < 3; ++i)
        if (!database.m_ruleSavepoint[i])
            database.m_ruleSavepoint[i]
                = std::make_unique<DbStatement>(connection, QString::fromLatin1(ruleSavepointSql[i]));
    m_outermost = !connection.inTransaction();
    DbStatement &begin = *database.m_ruleSavepoint[BeginRuleSavepoint];
    begin.step();
    begin.reset();
    m_active = true;
    sqlite3_preupdate_hook(connection.handle(), &DbTextRuleGuard::rowWritten, this);
    m_watching = true;
}

DbTextRuleGuard::~DbTextRuleGuard()
{
    stopWatching();
    if (!m_active)
        return;
    // The statement failed, or putting its rows right did: none of it stays.
    try {
        DbConnection &connection = *m_database.m_connection;
        if (connection.inTransaction()) { // (SQLite may have ended the whole transaction)
            for (const RuleSavepointStep step : {RollBackToRuleSavepoint, ReleaseRuleSavepoint}) {
                DbStatement &st = *m_database.m_ruleSavepoint[step];
                st.step();
                st.reset();
            }
        }
    } catch (...) {
        try {
            if (m_outermost && m_database.m_connection->inTransaction())
                m_database.m_connection->exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
    m_database.noteRolledBackWrites();
}

void DbTextRuleGuard::stopWatching()
{
    if (!m_watching)
        return;
    sqlite3_preupdate_hook(m_database.m_connection->handle(), nullptr, nullptr);
    m_watching = false;
}

void DbTextRuleGuard::rowWritten(
    void *context, sqlite3 *db, int operation, const char *schema, const char *table, qint64, qint64 newKey)
{
    if (operation != SQLITE_INSERT && operation != SQLITE_UPDATE)
        return;
    auto *self = static_cast<DbTextRuleGuard *>(context);
    try {
        for (Watched &w : self->m_watched) {
            const DbTextRule &rule = *w.rule;
            if (qstrcmp(rule.table.constData(), table) != 0 || qstrcmp(rule.schema.constData(), schema) != 0)
                continue;
            // A row that cannot be looked at here (the table changed
            // meanwhile) is looked at again by SQL.
            bool breaks = sqlite3_preupdate_count(db) != rule.columnCount;
            for (int k = 0; !breaks && k < rule.columns.size(); ++k) {
                sqlite3_value *value = nullptr;
                if (sqlite3_preupdate_new(db, rule.columns.at(k), &value) != SQLITE_OK || !value) {
                    breaks = true;
                } else if (sqlite3_value_type(value) == SQLITE_TEXT) {
                    // Most texts are told apart by their length: the text
                    // itself (which SQLite may first copy to end it) only
                    // when its characters decide.
                    const int bytes = sqlite3_value_bytes(value);
                    const int size = rule.sizes.at(k);
                    if (bytes == 0 || (size > 0 && bytes > size)) {
                        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
                        breaks = dbTextBreaksRule(text, sqlite3_value_bytes(value), size);
                    }
                }
            }
            if (breaks)
                w.rows.append(newKey);
            return;
        }
    } catch (...) { // (nothing may leave a callback of SQLite)
    }
}

void DbTextRuleGuard::finish()
{
    if (!m_active)
        return;
    stopWatching();
    for (Watched &w : m_watched) {
        if (w.rows.isEmpty())
            continue;
        std::sort(w.rows.begin(), w.rows.end());
        w.rows.erase(std::unique(w.rows.begin(), w.rows.end()), w.rows.end());
        if (!w.rule->fix)
            w.rule->fix = std::make_shared<DbStatement>(*m_database.m_connection, w.rule->fixSql);
        DbStatement &fix = *w.rule->fix;
        for (const qint64 row : std::as_const(w.rows)) {
            fix.reset();
            fix.bind(1, row);
            fix.step();
        }
        fix.reset();
    }
    DbStatement &release = *m_database.m_ruleSavepoint[ReleaseRuleSavepoint];
    try {
        release.step();
        release.reset();
    } catch (...) {
        release.reset();
        if (!m_outermost)
            throw; // undone by the destructor
        // The savepoint was the transaction: its commit failed, as the
        // statement's own would have, and nothing of it stays.
        m_active = false;
        try {
            if (m_database.m_connection->inTransaction())
                m_database.m_connection->exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        m_database.noteRolledBackWrites();
        throw;
    }
    m_active = false;
}

DbTransaction::DbTransaction(DbDatabase &database) : m_database(database)
{
    m_database.startTransaction();
}

DbTransaction::~DbTransaction()
{
    if (!m_done) {
        try {
            m_database.rollback();
        } catch (...) {
        }
    }
}

void DbTransaction::commit(bool forceFlush)
{
    m_database.commit(forceFlush);
    m_done = true;
}
