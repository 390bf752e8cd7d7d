#include "platform/db/DbDatabase.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbSession.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int applicationId = 0x6C626867; // "lbhg"
const char *const engineSignature = "lbhg_dnj";
const char *const databaseFileName = "zavurad.db";
const char *const lockFileName = "zavurad.lck";

const char *const catalogueDdl =
    "CREATE TABLE IF NOT EXISTS %1.engine_catalog(tbl TEXT PRIMARY KEY COLLATE NOCASE, major INTEGER, "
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

bool ofdLock(int fd, short type, bool test, bool *held = nullptr)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    if (test) {
        if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
            return false;
        if (held)
            *held = fl.l_type != F_UNLCK;
        return true;
    }
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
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
    if (!m_session)
        throw EDatabaseError(QStringLiteral("セッションがありません"));
    m_session->open();
    memoryKeeper();
    if (isMemory()) {
        m_connection = std::make_unique<DbConnection>(QString());
        emit connectedChanged(true);
        return;
    }
    if (m_session->sessionType() == DbSession::SessionType::Remote) {
        const QString server = m_session->remoteSettings().host.isEmpty() ? m_session->remoteSettings().address
                                                                          : m_session->remoteSettings().host;
        throw EEngineError(EngineErrors::ConnectFailed,
                           QStringLiteral("データベースサーバーに接続できません (%1)").arg(server), server);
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
            throw EEngineError(EngineErrors::EngineFailure,
                               QStringLiteral("フォルダー %1 を作成できません").arg(m_directory));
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
    emit connectedChanged(true);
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
                            kind == FileKind::Corrupt
                                ? QStringLiteral("データベースファイルが不正か壊れています (%1)").arg(path)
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
            if (::truncate(nativePath.constData(), 0) != 0) {
            }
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
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 1;
    fl.l_len = 1;
    fcntl(lockFd, F_OFD_SETLKW, &fl);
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
            throw EEngineError(EngineErrors::EngineFailure,
                               QStringLiteral("データベースファイル %1 を作成できません").arg(path));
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
        connection->exec(QStringLiteral("CREATE TABLE engine_locks(tbl TEXT COLLATE NOCASE, rid INTEGER, owner TEXT, "
                                        "PRIMARY KEY(tbl, rid)) WITHOUT ROWID"));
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
    // The session's liveness file: held while connected, so that others can
    // tell its row locks from stale ones.
    const QByteArray ownerPath = QFile::encodeName(ownerFilePath(m_session->ownerId()));
    const int ownerFd = ::open(ownerPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (ownerFd < 0 || !ofdLock(ownerFd, F_WRLCK, false)) {
        if (ownerFd >= 0)
            ::close(ownerFd);
        throw EEngineError(EngineErrors::EngineFailure,
                           QStringLiteral("セッションファイルを作成できません (%1)").arg(m_directory));
    }
    undo.dismiss();
    m_madeFile = madeFile || emptyFile;
    m_ownerFd = ownerFd;
    m_connection = std::move(connection);
}

QString DbDatabase::ownerFilePath(const QString &ownerId) const
{
    return QDir(m_directory).filePath(QStringLiteral("zavurad-%1.ses").arg(ownerId));
}

bool DbDatabase::ownerAlive(const QString &ownerId) const
{
    if (m_session && ownerId == m_session->ownerId())
        return true;
    const QByteArray path = QFile::encodeName(ownerFilePath(ownerId));
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool held = false;
    const bool ok = ofdLock(fd, F_WRLCK, true, &held);
    if (ok && !held)
        ::unlink(path.constData()); // its owner is gone: tidy up
    ::close(fd);
    return !ok || held;
}

void DbDatabase::close()
{
    if (!m_connection)
        return;
    for (DbDataSet *ds : m_dataSets)
        if (ds->isActive())
            ds->close();
    if (m_connection->inTransaction()) {
        try {
            m_connection->exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
    if (!isMemory()) {
        try {
            DbStatement drop(*m_connection, QStringLiteral("DELETE FROM engine_locks WHERE owner=?"));
            drop.bind(1, m_session->ownerId());
            drop.step();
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
    m_connection.reset();
    if (m_ownerFd >= 0) {
        ::unlink(QFile::encodeName(ownerFilePath(m_session->ownerId())).constData());
        ::close(m_ownerFd);
        m_ownerFd = -1;
    }
    if (unused)
        removeIfUnused();
    m_madeFile = false;
    m_madeFolder.clear();
    m_postedInTransaction.clear();
    emit connectedChanged(false);
}

void DbDatabase::removeIfUnused()
{
    // Only while no other session uses the folder: its liveness file is held.
    const QDir dir(m_directory);
    const QStringList sessions = dir.entryList({QStringLiteral("zavurad-*.ses")}, QDir::Files);
    for (const QString &name : sessions) {
        const QString id = name.mid(8, name.size() - 12);
        if (ownerAlive(id))
            return;
    }
    const QByteArray lockPath = QFile::encodeName(dir.filePath(QString::fromLatin1(lockFileName)));
    const int lockFd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
    if (lockFd < 0)
        return;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 1;
    fl.l_len = 1;
    // Someone connecting right now holds the creation lock: leave it all.
    if (fcntl(lockFd, F_OFD_SETLK, &fl) != 0) {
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
    if (m_connection->inTransaction())
        throw EDatabaseError(QStringLiteral("トランザクションは既に開始されています"));
    m_connection->exec(QStringLiteral("BEGIN IMMEDIATE"));
    m_postedInTransaction.clear();
}

void DbDatabase::commit(bool)
{
    requireConnected();
    if (!m_connection->inTransaction())
        throw EDatabaseError(QStringLiteral("トランザクションが開始されていません"));
    // synchronous=FULL: every commit is flushed to the disk.
    m_connection->exec(QStringLiteral("COMMIT"));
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
}

void DbDatabase::afterTransactionEnd(bool committed)
{
    const QList<DbDataSet *> posted = m_postedInTransaction;
    m_postedInTransaction.clear();
    if (committed) {
        for (DbDataSet *ds : posted)
            ds->m_posted.clear();
        return;
    }
    for (DbDataSet *ds : posted)
        ds->restoreAfterRollback();
    // Locks taken inside the transaction went with it; datasets still editing
    // take theirs again.
    for (DbDataSet *ds : m_dataSets) {
        if (ds->state() != DbState::Edit)
            continue;
        for (qint64 rowid : ds->m_heldLocks) {
            try {
                acquireRowLock(ds->baseTable(), rowid);
            } catch (...) {
            }
        }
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
    QString bare;
    const QString schema = schemaOf(tableName, &bare);
    DbStatement st(*m_connection,
                   QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type='table' AND name=? COLLATE NOCASE").arg(schema));
    st.bind(1, bare);
    return st.step();
}

QStringList DbDatabase::tableNames() const
{
    requireConnected();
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
    QString bare;
    const QString schema = schemaOf(tableName, &bare);
    DbTableDef def;
    def.name = bare;
    def.inMemory = schema == DbDialect::memorySchema();
    DbStatement st(*m_connection, QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, DbDialect::quoteIdentifier(bare)));
    QMap<int, QString> key;
    while (st.step()) {
        DbFieldDef f = DbDialect::fieldFromDeclaredType(st.column(1).toString(), st.column(2).toString());
        const QString dflt = st.column(4).toString();
        if (dflt.contains(QLatin1String("engine_today")))
            f.defaultCurrentDate = true;
        else if (dflt.startsWith(QLatin1Char('\'')))
            f.defaultValue = dflt.mid(1, dflt.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        else if (!dflt.isEmpty())
            f.defaultValue = dflt.contains(QLatin1Char('.')) ? QVariant(dflt.toDouble()) : QVariant(dflt.toLongLong());
        def.fields << f;
        if (st.column(5).toInt() > 0)
            key.insert(st.column(5).toInt(), f.name);
    }
    if (def.fields.isEmpty())
        throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("テーブル %1 が存在しません").arg(bare));
    def.primaryKey = key.values();
    DbStatement cat(*m_connection, QStringLiteral("SELECT major, minor, description, password FROM %1.engine_catalog "
                                                  "WHERE tbl=?").arg(schema));
    cat.bind(1, bare);
    if (cat.step()) {
        def.userMajorVersion = cat.column(0).toInt();
        def.userMinorVersion = cat.column(1).toInt();
        def.description = cat.column(2).toString();
        def.password = cat.column(3).toString();
    }
    DbStatement idx(*m_connection, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='index' AND "
                                                  "tbl_name=? COLLATE NOCASE AND sql IS NOT NULL").arg(schema));
    idx.bind(1, bare);
    const QString prefix = bare + QStringLiteral("__");
    while (idx.step()) {
        const QString full = idx.column(0).toString();
        DbIndexDef index;
        index.name = full.startsWith(prefix, Qt::CaseInsensitive) ? full.mid(prefix.size()) : full;
        DbStatement cols(*m_connection, QStringLiteral("PRAGMA %1.index_info(%2)").arg(schema, DbDialect::quoteIdentifier(full)));
        while (cols.step())
            index.fields << cols.column(2).toString();
        def.indexes << index;
    }
    return def;
}

void DbDatabase::createTable(const DbTableDef &def, bool ifNotExists)
{
    requireConnected();
    QString bare;
    const QString schema = def.inMemory ? DbDialect::memorySchema() : schemaOf(def.name, &bare);
    bare = DbDialect::stripMemoryPrefix(def.name);
    const QString table = schema + QLatin1Char('.') + DbDialect::quoteIdentifier(bare);
    if (tableExists(schema == DbDialect::memorySchema() && !isMemory() ? QStringLiteral("\\MEMORY\\") + bare : bare)) {
        if (ifNotExists)
            return;
        throw EEngineError(EngineErrors::KeyViol, QStringLiteral("テーブル %1 は既に存在します").arg(bare));
    }
    QStringList columns;
    QStringList textChecks, textFixes, textColumns;
    QString autoInc;
    for (const DbFieldDef &f : def.fields) {
        columns << DbDialect::quoteIdentifier(f.name) + QLatin1Char(' ') + DbDialect::columnType(f)
                       + DbDialect::defaultClause(f);
        if (f.type == DbFieldType::VarChar || f.type == DbFieldType::Memo) {
            const QString col = DbDialect::quoteIdentifier(f.name);
            const int size = f.type == DbFieldType::VarChar ? f.size : 0;
            textChecks << QStringLiteral("engine_text_bad(NEW.%1,%2)").arg(col).arg(size);
            textFixes << QStringLiteral("%1=engine_text_fix(%1,%2)").arg(col).arg(size);
            textColumns << col;
        }
        if (f.type == DbFieldType::AutoInc)
            autoInc = f.name;
    }
    if (!def.primaryKey.isEmpty()) {
        QStringList key;
        for (const QString &k : def.primaryKey)
            key << DbDialect::quoteIdentifier(k);
        columns << QStringLiteral("PRIMARY KEY (%1)").arg(key.join(QLatin1Char(',')));
    }
    const bool ownTransaction = !m_connection->inTransaction();
    if (ownTransaction)
        m_connection->exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        m_connection->exec(QStringLiteral("CREATE TABLE %1(%2)").arg(table, columns.join(QLatin1Char(','))));
        const QString quotedBare = DbDialect::quoteIdentifier(bare);
        // The storage rules hold for every writer: empty texts become NULL and
        // texts are cut to their CP932 size.
        if (!textChecks.isEmpty()) {
            m_connection->exec(QStringLiteral("CREATE TRIGGER %1.%2 AFTER INSERT ON %3 WHEN %4 BEGIN UPDATE %3 SET %5 "
                                              "WHERE rowid=NEW.rowid; END")
                                   .arg(schema, DbDialect::quoteIdentifier(bare + QStringLiteral("__text_ins")),
                                        quotedBare, textChecks.join(QStringLiteral(" OR ")),
                                        textFixes.join(QLatin1Char(','))));
            // Only updates that assign a text column can break the rules; the
            // others skip the trigger altogether.
            m_connection->exec(QStringLiteral("CREATE TRIGGER %1.%2 AFTER UPDATE OF %6 ON %3 WHEN %4 BEGIN UPDATE %3 SET "
                                              "%5 WHERE rowid=NEW.rowid; END")
                                   .arg(schema, DbDialect::quoteIdentifier(bare + QStringLiteral("__text_upd")),
                                        quotedBare, textChecks.join(QStringLiteral(" OR ")),
                                        textFixes.join(QLatin1Char(',')), textColumns.join(QLatin1Char(','))));
        }
        if (!autoInc.isEmpty()) {
            const QString col = DbDialect::quoteIdentifier(autoInc);
            m_connection->exec(QStringLiteral("CREATE TRIGGER %1.%2 AFTER INSERT ON %3 WHEN NEW.%4 IS NULL BEGIN "
                                              "UPDATE %3 SET %4=(SELECT IFNULL(MAX(%4),0)+1 FROM %3) WHERE "
                                              "rowid=NEW.rowid; END")
                                   .arg(schema, DbDialect::quoteIdentifier(bare + QStringLiteral("__autoinc")),
                                        quotedBare, col));
        }
        DbStatement cat(*m_connection, QStringLiteral("INSERT OR REPLACE INTO %1.engine_catalog VALUES(?,?,?,?,?)").arg(schema));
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

void DbDatabase::createIndex(const QString &tableName, const DbIndexDef &index, bool ifNotExists)
{
    requireConnected();
    QString bare;
    const QString schema = schemaOf(tableName, &bare);
    if (!tableExists(tableName))
        throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("テーブル %1 が存在しません").arg(bare));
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
    QString bare;
    const QString schema = schemaOf(tableName, &bare);
    if (!tableExists(tableName)) {
        if (ifExists)
            return;
        throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("テーブル %1 が存在しません").arg(bare));
    }
    m_connection->exec(QStringLiteral("DROP TABLE %1.%2").arg(schema, DbDialect::quoteIdentifier(bare)));
    DbStatement cat(*m_connection, QStringLiteral("DELETE FROM %1.engine_catalog WHERE tbl=?").arg(schema));
    cat.bind(1, bare);
    cat.step();
}

void DbDatabase::emptyTable(const QString &tableName)
{
    requireConnected();
    QString bare;
    const QString schema = schemaOf(tableName, &bare);
    if (!tableExists(tableName))
        throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("テーブル %1 が存在しません").arg(bare));
    m_connection->exec(QStringLiteral("DELETE FROM %1.%2").arg(schema, DbDialect::quoteIdentifier(bare)));
}

int DbDatabase::userMajorVersion(const QString &tableName) const
{
    return tableDef(tableName).userMajorVersion;
}

int DbDatabase::userMinorVersion(const QString &tableName) const
{
    return tableDef(tableName).userMinorVersion;
}

void DbDatabase::setUserVersion(const QString &tableName, int major, int minor)
{
    DbTableDef def = tableDef(tableName);
    const QString schema = schemaOf(tableName);
    DbStatement cat(*m_connection, QStringLiteral("INSERT OR REPLACE INTO %1.engine_catalog VALUES(?,?,?,?,?)").arg(schema));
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

void DbDatabase::checkTableAccess(const QString &tableName) const
{
    const DbTableDef def = tableDef(tableName);
    if (!def.password.isEmpty() && !(m_session && m_session->hasPassword(def.password)))
        throw EEngineError(EngineErrors::PasswordRequired,
                           QStringLiteral("テーブル %1 を開くにはパスワードが必要です").arg(def.name));
}

void DbDatabase::acquireRowLock(const QString &tableName, qint64 rowid)
{
    if (isMemory() || DbDialect::stripMemoryPrefix(tableName) != tableName)
        return;
    requireConnected();
    const QString owner = m_session->ownerId();
    int retries = m_session->lockRetryCount();
    for (;;) {
        // Look first: reading works even while another process writes.
        DbStatement who(*m_connection, QStringLiteral("SELECT owner FROM engine_locks WHERE tbl=? AND rid=?"));
        who.bindAll({tableName, rowid});
        if (who.step()) {
            const QString holder = who.column(0).toString();
            if (holder == owner)
                return;
            if (ownerAlive(holder)) {
                if (retries-- <= 0)
                    throw EEngineError(EngineErrors::RecordLocked,
                                       QStringLiteral("レコードは他のユーザーによってロックされています (テーブル %1)")
                                           .arg(tableName));
                QThread::msleep(m_session->lockWaitTime());
                continue;
            }
            // Its owner is gone (process ended, PC crashed): break the lock.
            DbStatement breakLock(*m_connection,
                                  QStringLiteral("DELETE FROM engine_locks WHERE tbl=? AND rid=? AND owner=?"));
            breakLock.bindAll({tableName, rowid, holder});
            breakLock.step();
            continue;
        }
        DbStatement take(*m_connection, QStringLiteral("INSERT OR IGNORE INTO engine_locks VALUES(?,?,?)"));
        take.bindAll({tableName, rowid, owner});
        take.step();
        if (m_connection->changes() == 1)
            return;
    }
}

void DbDatabase::releaseRowLock(const QString &tableName, qint64 rowid)
{
    if (isMemory() || !m_connection || DbDialect::stripMemoryPrefix(tableName) != tableName)
        return;
    DbStatement drop(*m_connection, QStringLiteral("DELETE FROM engine_locks WHERE tbl=? AND rid=? AND owner=?"));
    drop.bindAll({tableName, rowid, m_session->ownerId()});
    drop.step();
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
