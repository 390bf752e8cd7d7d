// Backups, restores, verification and repair of a database (DbDatabase).
//
// The backup container, all numbers little-endian:
//
//   8 bytes   magic "BRT4BKP\x1a"
//   u32       header length H
//   H bytes   header:
//               u16  format version (1)
//               u8   zlib level (0-9)
//               i64  time, milliseconds since the epoch (UTC)
//               text description (u32 byte count, UTF-8)
//               u32  table count, then each name as a text
//               u64  image length (bytes of the SQLite file)
//               u32  image CRC-32
//               u64  payload length (bytes of the zlib stream)
//   u32       CRC-32 of the H header bytes
//   payload   the zlib stream of the image
//
// The image is the whole database file as SQLite's online backup copies it;
// a restore takes the listed tables out of it. A backup of a database on a
// server holds a local database made of the listed tables (the same layout,
// record ids and catalogue entries), so that either kind of backup restores
// into either kind of database.

#include "platform/db/DbDatabase.h"

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/FileLock.h"
#include "platform/FolderSync.h"
#include "platform/OwnFolder.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbPgConnection.h"
#include "platform/db/DbSession.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <zlib.h>

namespace {

constexpr char backupMagic[8] = {'B', 'R', 'T', '4', 'B', 'K', 'P', '\x1a'};
constexpr quint16 backupFormatVersion = 1;
constexpr quint32 maxHeaderLength = 16 * 1024 * 1024;
constexpr int chunkSize = 256 * 1024;

// `what` holds %1 for the file; the reporter adds the cause from error.
[[noreturn]] void failIo(int error, const QString &what, const QString &path, EInOutError::Access access)
{
    throw EInOutError(error, what.arg(path), access);
}

[[noreturn]] void failDamaged(const QString &path, const QString &what)
{
    throw EEngineError(EngineErrors::DecompressFailed,
        QStringLiteral("圧縮データの解凍に失敗しました。\nバックアップファイル %1 が壊れています (%2)")
            .arg(path, what));
}

// An open file descriptor, closed on every way out.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) { }
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now, reporting a failure (a write the file system refused late).
    int close()
    {
        const int rc = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

void writeAll(int fd, const char *data, qint64 size, const QString &path)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failIo(
                errno, QStringLiteral("バックアップファイル %1 に書き込めません。"), path, EInOutError::Access::Write);
        }
        data += n;
        size -= n;
    }
}

// Up to size bytes; fewer only at the end of the file.
qint64 readSome(int fd, char *data, qint64 size, const QString &path)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failIo(errno, QStringLiteral("ファイル %1 を読めません。"), path, EInOutError::Access::Read);
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

class HeaderWriter
{
public:
    void u8(quint8 v) { m_bytes.append(char(v)); }
    void u16(quint16 v) { little(v, 2); }
    void u32(quint32 v) { little(v, 4); }
    void u64(quint64 v) { little(v, 8); }
    void text(const QString &s)
    {
        const QByteArray utf8 = s.toUtf8();
        u32(quint32(utf8.size()));
        m_bytes.append(utf8);
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    void little(quint64 v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_bytes.append(char((v >> (8 * i)) & 0xff));
    }
    QByteArray m_bytes;
};

class HeaderReader
{
public:
    HeaderReader(const QByteArray &bytes, const QString &path) : m_bytes(bytes), m_path(path) { }
    quint8 u8() { return quint8(take(1)); }
    quint16 u16() { return quint16(take(2)); }
    quint32 u32() { return quint32(take(4)); }
    quint64 u64() { return take(8); }
    QString text()
    {
        const quint32 n = u32();
        need(n);
        const QString s = QString::fromUtf8(m_bytes.constData() + m_at, int(n));
        m_at += n;
        return s;
    }
    bool atEnd() const { return m_at == quint64(m_bytes.size()); }

private:
    void need(quint64 n)
    {
        if (m_at + n > quint64(m_bytes.size()))
            failDamaged(m_path, QStringLiteral("ヘッダーが不完全です"));
    }
    quint64 take(int n)
    {
        need(quint64(n));
        quint64 v = 0;
        for (int i = 0; i < n; ++i)
            v |= quint64(quint8(m_bytes.at(qsizetype(m_at) + i))) << (8 * i);
        m_at += quint64(n);
        return v;
    }
    const QByteArray &m_bytes;
    QString m_path;
    quint64 m_at = 0;
};

struct ContainerHeader
{
    DbBackupInfo info;
    quint64 imageLength = 0;
    quint32 imageCrc = 0;
    quint64 payloadLength = 0;
};

QByteArray headerBytes(const ContainerHeader &h)
{
    HeaderWriter w;
    w.u16(backupFormatVersion);
    w.u8(quint8(h.info.level));
    w.u64(quint64(h.info.time.toMSecsSinceEpoch()));
    w.text(h.info.description);
    w.u32(quint32(h.info.tables.size()));
    for (const QString &t : h.info.tables)
        w.text(t);
    w.u64(h.imageLength);
    w.u32(h.imageCrc);
    w.u64(h.payloadLength);
    return w.bytes();
}

QByteArray containerPrefix(const ContainerHeader &h)
{
    const QByteArray body = headerBytes(h);
    HeaderWriter w;
    w.u32(quint32(body.size()));
    QByteArray out(backupMagic, sizeof backupMagic);
    out += w.bytes();
    out += body;
    HeaderWriter crc;
    crc.u32(quint32(::crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
    out += crc.bytes();
    return out;
}

// Reads the header from an open file; the file is left at the payload.
ContainerHeader readHeader(int fd, const QString &path)
{
    char start[12];
    const qint64 got = readSome(fd, start, sizeof start, path);
    if (got < qint64(sizeof backupMagic) || std::memcmp(start, backupMagic, sizeof backupMagic) != 0) {
        if (got > 0 && std::memcmp(start, backupMagic, size_t(got)) == 0)
            failDamaged(path, QStringLiteral("ヘッダーが不完全です"));
        throw EEngineError(EngineErrors::InvalidFile,
            QStringLiteral("%1 はこのプログラムのバックアップファイルではありません。").arg(path));
    }
    if (got < qint64(sizeof start))
        failDamaged(path, QStringLiteral("ヘッダーが不完全です"));
    quint32 length = 0;
    for (int i = 0; i < 4; ++i)
        length |= quint32(quint8(start[8 + i])) << (8 * i);
    if (length > maxHeaderLength)
        failDamaged(path, QStringLiteral("ヘッダーの長さが不正です"));
    QByteArray body(qsizetype(length) + 4, Qt::Uninitialized);
    if (readSome(fd, body.data(), body.size(), path) != body.size())
        failDamaged(path, QStringLiteral("ヘッダーが不完全です"));
    quint32 storedCrc = 0;
    for (int i = 0; i < 4; ++i)
        storedCrc |= quint32(quint8(body.at(qsizetype(length) + i))) << (8 * i);
    body.truncate(qsizetype(length));
    if (quint32(::crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))) != storedCrc)
        failDamaged(path, QStringLiteral("ヘッダーの CRC が一致しません"));
    HeaderReader r(body, path);
    ContainerHeader h;
    if (r.u16() != backupFormatVersion)
        failDamaged(path, QStringLiteral("形式の版が違います"));
    h.info.level = r.u8();
    h.info.time = QDateTime::fromMSecsSinceEpoch(qint64(r.u64()));
    h.info.description = r.text();
    const quint32 count = r.u32();
    if (count > length)
        failDamaged(path, QStringLiteral("テーブル一覧が不正です"));
    for (quint32 i = 0; i < count; ++i)
        h.info.tables << r.text();
    h.imageLength = r.u64();
    h.imageCrc = r.u32();
    h.payloadLength = r.u64();
    if (!r.atEnd() || h.info.level > 9)
        failDamaged(path, QStringLiteral("ヘッダーが不正です"));
    h.info.imageSize = qint64(h.imageLength);
    return h;
}

// A temporary file of a backup or a restore. Its first byte is locked while
// it is in use, through an open file description of its own, which the
// system gives back when the process dies (to another PC sharing the folder
// too): a file of its pattern that nobody holds is what a run that died
// left behind, and the next backup or restore removes it. SQLite never locks
// that byte of a file it opens.
class HeldTemporary
{
public:
    // A new file (0600) in folder named prefix + six characters + suffix.
    // In the scratch folder (scratch true), which another run of this user
    // removes once it is empty when that run ends, the folder is claimed
    // again when it went between its claim and the file's making. A
    // temporary that becomes the file the user named (standsFor) is
    // reported under that name: its own is one the user never saw.
    HeldTemporary(const QString &folder, const QString &prefix, const QString &suffix, bool scratch = false,
        const QString &standsFor = QString())
    {
        const auto fail = [&standsFor](int error, const QByteArray &path) {
            if (standsFor.isEmpty())
                failIo(error, QStringLiteral("一時ファイル %1 を作成できません。"), QFile::decodeName(path),
                    EInOutError::Access::Write);
            failIo(error, QStringLiteral("ファイル %1 を作成できません。"), standsFor, EInOutError::Access::Write);
        };
        for (int attempt = 0; m_path.isEmpty(); ++attempt) {
            QByteArray path = QFile::encodeName(QDir(folder).filePath(prefix + QStringLiteral("XXXXXX") + suffix));
            const int fd = ::mkostemps(path.data(), int(QFile::encodeName(suffix).size()), O_CLOEXEC);
            if (fd < 0 && errno == ENOENT && scratch && attempt < 10 && ClaimOwnFolder(folder).isEmpty())
                continue;
            if (fd < 0)
                fail(errno, path);
            m_fd.reset(fd);
            // A run clearing left-overs may have taken it for a dead run's
            // between its making and the lock: another one is made then. (A
            // folder whose file system has no locks keeps its files unheld;
            // no run can take them for a dead one's there either.)
            struct stat st = {};
            const bool held = FileLock::tryLock(fd, F_WRLCK, 0) || (errno != EAGAIN && errno != EACCES);
            if (held && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
                m_path = path;
            else if (attempt == 10)
                fail(EBUSY, path);
        }
    }
    ~HeldTemporary()
    {
        if (!m_kept)
            ::unlink(m_path.constData());
    }
    HeldTemporary(const HeldTemporary &) = delete;
    HeldTemporary &operator=(const HeldTemporary &) = delete;
    int fd() const { return m_fd.get(); }
    QString path() const { return QFile::decodeName(m_path); }
    const QByteArray &nativePath() const { return m_path; }
    // It has its final name now: nothing to remove. (The lock goes with it.)
    void keep() { m_kept = true; }

private:
    Fd m_fd;
    QByteArray m_path;
    bool m_kept = false;
};

// Removes the files of a folder that match the wildcard pattern and that no
// living run holds; `ours`, when given, says from the open file whether it
// really is one of them; `before`, when given, removes what goes with a file
// while the file is still held.
void removeDeadTemporaries(const QString &folder, const QString &pattern, bool (*ours)(int fd) = nullptr,
    void (*before)(const QString &path) = nullptr)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        // Still under that name (not renamed to its target meanwhile).
        Fd fd(FileLock::claimDeadRunsFile(path, 0, 1));
        if (fd.get() >= 0 && (!ours || ours(fd.get()))) {
            if (before)
                before(path);
            ::unlink(QFile::encodeName(path).constData());
        }
    }
}

// A backup container being written: it begins with the magic, or is still
// empty.
bool isContainerBeingWritten(int fd)
{
    char start[sizeof backupMagic];
    const ssize_t n = ::pread(fd, start, sizeof start, 0);
    return n == 0 || (n == ssize_t(sizeof start) && std::memcmp(start, backupMagic, sizeof start) == 0);
}

// What dead backups and restores left in the engine's scratch folder and
// beside the backup files of a folder.
void removeDeadRunsLeftOvers(const QString &scratchFolder, const QString &backupFolder)
{
    removeDeadScratchFiles(scratchFolder);
    removeDeadTemporaries(backupFolder, QStringLiteral(".*.bkp.??????"), isContainerBeingWritten);
}

// Calls the caller's progress only when the percentage moves.
class ProgressFeed
{
public:
    explicit ProgressFeed(const DbProgress &progress) : m_progress(progress) { }
    void report(int percent)
    {
        percent = std::clamp(percent, 0, 100);
        if (!m_progress || percent == m_last)
            return;
        m_last = percent;
        m_progress(percent);
    }

private:
    const DbProgress &m_progress;
    int m_last = -1;
};

// A short busy wait on a connection for the maintenance walk, given back after.
class ShortWait
{
public:
    explicit ShortWait(DbConnection &c) : m_c(c)
    {
        sqlite3_busy_timeout(m_c.handle(), DbConnection::maintenanceWaitMs);
    }
    ~ShortWait() { sqlite3_busy_timeout(m_c.handle(), DbConnection::busyTimeoutMs); }
    ShortWait(const ShortWait &) = delete;
    ShortWait &operator=(const ShortWait &) = delete;

private:
    DbConnection &m_c;
};

void rollbackQuietly(DbConnection &c)
{
    if (!c.inTransaction())
        return;
    try {
        c.exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
}

QString quoted(const QString &name)
{
    return DbDialect::quoteIdentifier(name);
}

// The real name of a table in a schema (case as stored), empty when none.
QString storedTableName(DbConnection &c, const QString &schema, const QString &name)
{
    DbStatement st(c,
        QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' AND name=? COLLATE NOCASE").arg(schema));
    st.bind(1, name);
    return st.step() ? st.column(0).toString() : QString();
}

QStringList columnsOf(DbConnection &c, const QString &schema, const QString &table)
{
    DbStatement st(c, QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, quoted(table)));
    QStringList names;
    while (st.step())
        names << st.column(1).toString();
    return names;
}

// The creation texts of a table's own indexes and triggers (or of one of
// the two kinds), the text rules' legacy triggers left out (the engine keeps
// those rules without them).
QStringList companionSqlOf(DbConnection &c, const QString &schema, const QString &table, const char *kind = nullptr)
{
    DbStatement st(c,
        QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type IN ('index','trigger') AND tbl_name=? "
                       "COLLATE NOCASE AND sql IS NOT NULL AND NOT (type='trigger' AND (name LIKE "
                       "'%\\_\\_text\\_ins' ESCAPE '\\' OR name LIKE '%\\_\\_text\\_upd' ESCAPE '\\')) "
                       "AND (?2 IS NULL OR type=?2) ORDER BY type, name")
            .arg(schema));
    st.bind(1, table);
    st.bind(2, kind ? QVariant(QString::fromLatin1(kind)) : QVariant());
    QStringList sql;
    while (st.step())
        sql << st.column(0).toString();
    return sql;
}

// Count, sum, least and greatest record id of a table: the same in two
// tables when their rows kept their ids.
QVariantList recordIdsOf(DbConnection &c, const QString &table, const QString &rid)
{
    DbStatement st(c, QStringLiteral("SELECT count(*), total(%1), min(%1), max(%1) FROM %2").arg(rid, table));
    st.step();
    return {st.column(0), st.column(1), st.column(2), st.column(3)};
}

QString tableSqlOf(DbConnection &c, const QString &schema, const QString &table)
{
    DbStatement st(
        c, QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type='table' AND name=? COLLATE NOCASE").arg(schema));
    st.bind(1, table);
    return st.step() ? st.column(0).toString() : QString();
}

// Rows copied from one table to another with their record ids.
QString copyRowsSql(const QString &target, const QString &source, const QStringList &columns, const QString &sourceRid)
{
    QStringList cols;
    for (const QString &col : columns)
        cols << quoted(col);
    const QString rid = DbDialect::recordIdName(columns);
    return QStringLiteral("INSERT INTO %1(%2,%3) SELECT %4,%3 FROM %5")
        .arg(target, rid, cols.join(QLatin1Char(',')), sourceRid, source);
}

// PRAGMA integrity_check of one table: true when it says "ok".
bool tableIsSound(DbConnection &c, const QString &table)
{
    try {
        DbStatement st(c, QStringLiteral("PRAGMA main.integrity_check(%1)").arg(quoted(table)));
        QStringList lines;
        while (st.step())
            lines << st.column(0).toString();
        return lines == QStringList {QStringLiteral("ok")};
    } catch (const EEngineError &e) {
        if (e.errorCode() == EngineErrors::InvalidFile)
            return false; // too damaged to be walked at all
        throw;
    }
}

// The image's own check, and the listed tables in it: any fault makes the
// backup file a damaged one.
void checkImage(DbConnection &c, const QString &schema, const QStringList &tables, const QString &fileName)
{
    try {
        DbStatement check(c, QStringLiteral("PRAGMA %1.integrity_check").arg(schema));
        QStringList lines;
        while (check.step())
            lines << check.column(0).toString();
        if (lines != QStringList {QStringLiteral("ok")})
            failDamaged(fileName, lines.value(0));
        for (const QString &table : tables)
            if (storedTableName(c, schema, table).isEmpty())
                failDamaged(fileName, QStringLiteral("テーブル %1 がありません").arg(table));
    } catch (const EEngineError &e) {
        if (e.errorCode() == EngineErrors::DecompressFailed)
            throw;
        failDamaged(fileName, e.message());
    }
}

// A private local database in a folder of its own, gone with it: the image
// a backup of a server database is written into, and the image a restore
// onto a server reads from. The folder "image-XXXXXX" is held through the
// temporary "image-XXXXXX.lock" beside it, made before the folder and
// removed after it: a folder whose lock nobody holds, or that has none, is
// what a run that died left behind.
class ScratchDatabase
{
public:
    explicit ScratchDatabase(const QString &parent)
        : m_session(QStringLiteral("engine_image_%1").arg(QRandomGenerator::global()->generate64(), 0, 16))
    {
        // A dead run's folder of that name, not yet cleared, gives way to
        // another name.
        for (int attempt = 0; m_dir.isEmpty(); ++attempt) {
            m_lock.emplace(parent, imagePrefix, lockSuffix, true);
            const QString dir = m_lock->path().chopped(lockSuffix.size());
            if (::mkdir(QFile::encodeName(dir).constData(), 0700) == 0)
                m_dir = dir;
            else if (errno != EEXIST || attempt == 10)
                failIo(errno, QStringLiteral("一時フォルダー %1 を作成できません。"), dir, EInOutError::Access::Write);
        }
        m_db = std::make_unique<DbDatabase>(&m_session, QStringLiteral("image"));
        m_db->setDirectory(m_dir);
    }
    ~ScratchDatabase()
    {
        m_db.reset();
        QDir(m_dir).removeRecursively();
    }
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;
    DbDatabase &db() { return *m_db; }
    // The database file the engine keeps in the folder.
    QString imagePath() const { return QDir(m_dir).filePath(QStringLiteral("zavurad.db")); }

    static inline const QString imagePrefix = QStringLiteral("image-");
    static inline const QString lockSuffix = QStringLiteral(".lock");

    // Removes the folders of dead runs in the scratch folder.
    static void removeDead(const QString &scratchFolder)
    {
        const QDir dir(scratchFolder);
        const QString pattern = imagePrefix + QStringLiteral("??????");
        for (const QString &name : dir.entryList({pattern}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            if (!QFileInfo::exists(dir.filePath(name + lockSuffix)))
                QDir(dir.filePath(name)).removeRecursively();
        removeDeadTemporaries(scratchFolder, pattern + lockSuffix, nullptr,
            [](const QString &lock) { QDir(lock.chopped(lockSuffix.size())).removeRecursively(); });
    }

private:
    std::optional<HeldTemporary> m_lock;
    QString m_dir;
    DbSession m_session;
    std::unique_ptr<DbDatabase> m_db;
};

// An object SQLite keeps for a table: its kind ("table", "index",
// "trigger"), name and creation text.
struct StoredObject
{
    QString type;
    QString name;
    QString sql;
};

// The objects of a table in a schema with a creation text of their own (not
// SQLite's indexes of a table's constraints, which its text covers), the
// table first; the text rules' legacy triggers are left out (the engine
// keeps those rules without them, and a restore never makes them), and so
// are the checks (ensureRowCheck), which the program makes again after a
// restore.
QList<StoredObject> storedObjectsOf(DbConnection &c, const QString &schema, const QString &table)
{
    DbStatement st(c,
        QStringLiteral("SELECT type, name, sql FROM %1.sqlite_master WHERE tbl_name=? COLLATE NOCASE AND sql IS NOT "
                       "NULL AND NOT (type='trigger' AND (name LIKE '%\\_\\_text\\_ins' ESCAPE '\\' OR name LIKE "
                       "'%\\_\\_text\\_upd' ESCAPE '\\' OR name LIKE '%\\_\\_check\\_%' ESCAPE '\\')) "
                       "ORDER BY type<>'table', type, name")
            .arg(schema));
    st.bind(1, table);
    QList<StoredObject> objects;
    while (st.step())
        objects.append({st.column(0).toString(), st.column(1).toString(), st.column(2).toString()});
    return objects;
}

// The creation texts a restore makes a table with, in their order.
struct OwnObjects
{
    QString table;
    QStringList indexes;
    QStringList triggers;
};

// Only what the engine itself makes comes back from a backup, and a file's
// creation texts are never run. Each listed table is made by the engine, in
// a scratch database of its own, from its definition: the one read from the
// file (columns, key, indexes), or the one layout gives for it. The texts the
// file carries for the table and for every index and trigger on it must be
// exactly those the engine wrote there; anything else (a second statement
// after a text, a unique index under a name of the table's own, a trigger
// that deletes rows, a layout refused) refuses the whole file before
// anything changes. Gives the engine's texts for each table.
QList<OwnObjects> ownObjectsOf(DbConnection &c, const QString &schema, const QStringList &tables,
    const QString &fileName, const QString &scratchFolder, const DbRestoreLayout &layout)
{
    ScratchDatabase made(scratchFolder);
    made.db().open();
    DbConnection &m = *made.db().connection();
    m.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    QList<OwnObjects> own;
    for (const QString &wanted : tables) {
        const QString table = storedTableName(c, schema, wanted);
        const auto refuse = [&](const QString &kind) {
            throw EEngineError(EngineErrors::InvalidFile,
                QStringLiteral("バックアップファイル %1 には、このプログラムが作らない%2がテーブル %3 にあるため、"
                               "復元できません。データは変更されていません。")
                    .arg(fileName, kind, table));
        };
        const QString tableKind = QStringLiteral("テーブル定義");
        std::optional<DbTableDef> def;
        try {
            def = storedTableDef(c, schema, table);
        } catch (const EEngineError &) {
            refuse(tableKind);
        }
        if (layout)
            def = layout(*def);
        if (!def)
            refuse(tableKind);
        def->name = table;
        def->recordId.clear();
        def->inMemory = false;
        const QList<DbIndexDef> indexes = std::exchange(def->indexes, {});
        try {
            made.db().createTable(*def, false);
        } catch (const EEngineError &) {
            refuse(tableKind); // no table the engine can make
        }
        for (const DbIndexDef &index : indexes) {
            try {
                made.db().createIndex(table, index, false);
            } catch (const EEngineError &) {
                refuse(QStringLiteral("インデックス"));
            }
        }
        const QList<StoredObject> ours = storedObjectsOf(m, QStringLiteral("main"), table);
        for (const StoredObject &theirs : storedObjectsOf(c, schema, table)) {
            const bool same = std::any_of(ours.cbegin(), ours.cend(), [&theirs](const StoredObject &o) {
                return o.type == theirs.type && o.name.compare(theirs.name, Qt::CaseInsensitive) == 0
                    && o.sql == theirs.sql;
            });
            if (!same)
                refuse(theirs.type == QLatin1String("table")    ? tableKind
                        : theirs.type == QLatin1String("index") ? QStringLiteral("インデックス")
                                                                : QStringLiteral("トリガー"));
        }
        OwnObjects texts;
        for (const StoredObject &o : ours) {
            if (o.type == QLatin1String("table"))
                texts.table = o.sql;
            else if (o.type == QLatin1String("index"))
                texts.indexes << o.sql;
            else
                texts.triggers << o.sql;
        }
        own << texts;
    }
    return own;
}

// Runs a creation text of the engine's as the one statement it is; a text
// that holds more is refused unrun.
void runOneStatement(DbConnection &c, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *handle = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(c.handle(), text.constData(), int(text.size()), &handle, &tail);
    if (rc != SQLITE_OK)
        c.fail(rc, sql);
    DbStatement statement(c, handle);
    if (!handle || !QByteArray(tail).trimmed().isEmpty())
        throw EEngineError(EngineErrors::SqlParse, QStringLiteral("一つの文ではありません: %1").arg(sql));
    statement.step();
}

} // namespace

// The scratch folder is the session's private folder, or the temporary
// folder when it names none.
void removeDeadScratchFiles(const QString &privateFolder)
{
    // A private folder that is refused is left alone: its use says why.
    const QString scratchFolder = privateFolder.isEmpty() ? QDir::tempPath() : privateFolder;
    if (!privateFolder.isEmpty() && !ClaimOwnFolder(privateFolder).isEmpty())
        return;
    removeDeadTemporaries(scratchFolder, QStringLiteral("backup-??????.img"));
    removeDeadTemporaries(scratchFolder, QStringLiteral("restore-??????.img"));
    ScratchDatabase::removeDead(scratchFolder);
}

QString DbDatabase::scratchFolder() const
{
    const QString dir = m_session ? m_session->privateDir() : QString();
    if (dir.isEmpty())
        return QDir::tempPath();
    if (const QString refused = ClaimOwnFolder(dir); !refused.isEmpty())
        throw EDatabaseError(QStringLiteral("作業用の一時フォルダーを使えません。\n%1").arg(refused));
    return dir;
}

void DbDatabase::backup(const QString &fileName, const QString &description, const QStringList &tables, int level,
    const DbProgress &progress)
{
    requireConnected();
    if (isMemory())
        throw EDatabaseError(QStringLiteral("メモリ上のデータベースはバックアップできません"));
    if (m_connection->inTransaction())
        throw EDatabaseError(QStringLiteral("トランザクション中はバックアップできません"));
    if (level < 0 || level > 9)
        throw EDatabaseError(QStringLiteral("圧縮レベル %1 は使えません").arg(level));
    if (fileName.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("バックアップファイル名がありません"));
    ContainerHeader header;
    for (const QString &table : tables) {
        const QString stored = !m_remote ? storedTableName(*m_connection, QStringLiteral("main"), table)
            : remoteTableExists(table)   ? remoteTableDef(table).name
                                         : QString();
        if (stored.isEmpty())
            throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("テーブル %1 が存在しません").arg(table));
        header.info.tables << stored;
    }
    header.info.description = description;
    header.info.time = Clock::now();
    header.info.level = level;
    ProgressFeed feed(progress);
    feed.report(0);

    const QFileInfo target(fileName);
    const QString folder = target.absolutePath();
    removeDeadRunsLeftOvers(scratchFolder(), folder);

    // 1. The image, copied inside one read transaction.
    std::optional<HeldTemporary> image;
    std::unique_ptr<ScratchDatabase> serverImage;
    QString imagePath;
    if (m_remote) {
        // From a server: the tables copied into a local database of their
        // own, which is the image (and restores into either kind).
        serverImage = std::make_unique<ScratchDatabase>(scratchFolder());
        serverImage->db().open();
        remoteBackupInto(serverImage->db(), header.info.tables, [&feed](int percent) { feed.report(percent / 2); });
        imagePath = serverImage->imagePath();
    } else {
        image.emplace(scratchFolder(), QStringLiteral("backup-"), QStringLiteral(".img"), true);
        imagePath = image->path();
        sqlite3 *dest = nullptr;
        auto closeDest = qScopeGuard([&dest] { sqlite3_close_v2(dest); });
        const QByteArray localPath = QFile::encodeName(imagePath);
        int rc = sqlite3_open_v2(localPath.constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            DbConnection::failWith(dest, rc, QString());
        sqlite3_exec(dest, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        DbEngine::enterStatement();
        auto leave = qScopeGuard([] { DbEngine::leaveStatement(); });
        m_connection->exec(QStringLiteral("BEGIN"));
        auto endRead = qScopeGuard([this] { rollbackQuietly(*m_connection); });
        m_connection->exec(QStringLiteral("SELECT count(*) FROM main.sqlite_master"));
        sqlite3_backup *copy = sqlite3_backup_init(dest, "main", m_connection->handle(), "main");
        if (!copy)
            DbConnection::failWith(dest, sqlite3_errcode(dest), QString());
        auto finish = qScopeGuard([&copy] {
            if (copy)
                sqlite3_backup_finish(copy);
        });
        int pagesPerStep = 64;
        for (;;) {
            rc = sqlite3_backup_step(copy, pagesPerStep);
            if (rc != SQLITE_OK && rc != SQLITE_DONE)
                break;
            const int total = sqlite3_backup_pagecount(copy);
            const int remaining = sqlite3_backup_remaining(copy);
            if (total > 0)
                feed.report(int(qint64(total - remaining) * 50 / total));
            if (rc == SQLITE_DONE)
                break;
            pagesPerStep = std::max(64, total / 50);
        }
        const int finishRc = sqlite3_backup_finish(copy);
        copy = nullptr;
        if (rc != SQLITE_DONE)
            DbConnection::failWith(dest, rc, QString());
        if (finishRc != SQLITE_OK)
            DbConnection::failWith(dest, finishRc, QString());
    }
    // The read transaction is over here: the other sessions write again.

    // 2. The container, beside the target, renamed when complete. It is
    // written through a descriptor of its own, closed (and so checked)
    // before the rename, while the temporary's lock stays held.
    HeldTemporary container(folder, QStringLiteral(".%1.").arg(target.fileName()), QString(), false, fileName);
    Fd out(::fcntl(container.fd(), F_DUPFD_CLOEXEC, 0));
    if (out.get() < 0)
        failIo(
            errno, QStringLiteral("バックアップファイル %1 を作成できません。"), fileName, EInOutError::Access::Write);
    Fd in(::open(QFile::encodeName(imagePath).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        failIo(errno, QStringLiteral("一時ファイル %1 を読めません。"), imagePath, EInOutError::Access::Read);
    struct stat imageStat = {};
    ::fstat(in.get(), &imageStat);
    header.imageLength = quint64(imageStat.st_size);
    const QByteArray placeholder = containerPrefix(header);
    writeAll(out.get(), placeholder.constData(), placeholder.size(), fileName);

    z_stream z = {};
    if (deflateInit(&z, level) != Z_OK)
        throw EEngineError(EngineErrors::CompressFailed, QStringLiteral("圧縮を開始できません"));
    auto endDeflate = qScopeGuard([&z] { deflateEnd(&z); });
    QByteArray inBuf(chunkSize, Qt::Uninitialized);
    QByteArray outBuf(chunkSize + chunkSize / 8 + 64, Qt::Uninitialized);
    uLong crc = ::crc32(0, nullptr, 0);
    quint64 read = 0, written = 0;
    for (bool last = false; !last;) {
        const qint64 n = readSome(in.get(), inBuf.data(), inBuf.size(), imagePath);
        last = n < inBuf.size();
        crc = ::crc32(crc, reinterpret_cast<const Bytef *>(inBuf.constData()), uInt(n));
        read += quint64(n);
        z.next_in = reinterpret_cast<Bytef *>(inBuf.data());
        z.avail_in = uInt(n);
        do {
            z.next_out = reinterpret_cast<Bytef *>(outBuf.data());
            z.avail_out = uInt(outBuf.size());
            const int zrc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (zrc == Z_STREAM_ERROR)
                throw EEngineError(EngineErrors::CompressFailed, QStringLiteral("圧縮に失敗しました"));
            const qint64 produced = outBuf.size() - qint64(z.avail_out);
            writeAll(out.get(), outBuf.constData(), produced, fileName);
            written += quint64(produced);
        } while (z.avail_out == 0);
        if (header.imageLength > 0)
            feed.report(50 + int(read * 49 / header.imageLength));
    }
    if (read != header.imageLength)
        failIo(EIO, QStringLiteral("一時ファイル %1 の長さが変わりました。"), imagePath, EInOutError::Access::Other);
    header.imageCrc = quint32(crc);
    header.payloadLength = written;
    const QByteArray prefix = containerPrefix(header);
    if (prefix.size() != placeholder.size()
        || ::pwrite(out.get(), prefix.constData(), size_t(prefix.size()), 0) != prefix.size())
        failIo(errno ? errno : EIO, QStringLiteral("バックアップファイル %1 に書き込めません。"), fileName,
            EInOutError::Access::Write);
    if (::fsync(out.get()) != 0 || out.close() != 0)
        failIo(
            errno, QStringLiteral("バックアップファイル %1 を書き出せません。"), fileName, EInOutError::Access::Write);
    if (::rename(container.nativePath().constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        failIo(errno, QStringLiteral("バックアップファイル %1 を置き換えられません。"), fileName,
            EInOutError::Access::Write);
    container.keep();
    if (!syncFolder(folder))
        failIo(errno, QStringLiteral("フォルダー %1 を書き出せません。"), folder, EInOutError::Access::Write);
    feed.report(100);
}

DbBackupInfo DbDatabase::backupInfo(const QString &fileName)
{
    Fd in(::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        failIo(errno, QStringLiteral("バックアップファイル %1 を開けません。"), fileName, EInOutError::Access::Read);
    return readHeader(in.get(), fileName).info;
}

void DbDatabase::restore(
    const QString &fileName, const QStringList &tables, const DbProgress &progress, const DbRestoreLayout &layout)
{
    requireConnected();
    if (isMemory())
        throw EDatabaseError(QStringLiteral("メモリ上のデータベースには復元できません"));
    if (m_connection->inTransaction())
        throw EDatabaseError(QStringLiteral("トランザクション中は復元できません"));
    ProgressFeed feed(progress);
    feed.report(0);

    // 1. The whole file is checked before anything changes.
    Fd in(::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        failIo(errno, QStringLiteral("バックアップファイル %1 を開けません。"), fileName, EInOutError::Access::Read);
    const ContainerHeader header = readHeader(in.get(), fileName);
    QStringList wanted;
    for (const QString &table : tables) {
        const auto it = std::find_if(header.info.tables.cbegin(), header.info.tables.cend(),
            [&table](const QString &t) { return t.compare(table, Qt::CaseInsensitive) == 0; });
        if (it == header.info.tables.cend())
            throw EEngineError(EngineErrors::TableNotFound,
                QStringLiteral("テーブル %1 はバックアップファイルにありません").arg(table));
        if (!wanted.contains(*it, Qt::CaseInsensitive))
            wanted << *it;
    }
    struct stat fileStat = {};
    ::fstat(in.get(), &fileStat);
    const off_t payloadStart = ::lseek(in.get(), 0, SEEK_CUR);
    if (quint64(fileStat.st_size - payloadStart) != header.payloadLength)
        failDamaged(fileName, QStringLiteral("ファイルの長さが違います"));

    removeDeadRunsLeftOvers(scratchFolder(), QFileInfo(fileName).absolutePath());
    // Onto a server the image is opened as a local database of its own.
    std::optional<HeldTemporary> localImage;
    std::unique_ptr<ScratchDatabase> serverImage;
    QFile image;
    QString imagePath;
    if (m_remote) {
        serverImage = std::make_unique<ScratchDatabase>(scratchFolder());
        imagePath = serverImage->imagePath();
        image.setFileName(imagePath);
        if (!image.open(QIODevice::WriteOnly))
            failIo(EACCES, QStringLiteral("一時ファイル %1 を作成できません。"), imagePath, EInOutError::Access::Write);
    } else {
        localImage.emplace(scratchFolder(), QStringLiteral("restore-"), QStringLiteral(".img"), true);
        imagePath = localImage->path();
        if (!image.open(localImage->fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            failIo(EACCES, QStringLiteral("一時ファイル %1 を作成できません。"), imagePath, EInOutError::Access::Write);
    }
    {
        z_stream z = {};
        if (inflateInit(&z) != Z_OK)
            failDamaged(fileName, QStringLiteral("展開を開始できません"));
        auto endInflate = qScopeGuard([&z] { inflateEnd(&z); });
        QByteArray inBuf(chunkSize, Qt::Uninitialized);
        QByteArray outBuf(chunkSize, Qt::Uninitialized);
        uLong crc = ::crc32(0, nullptr, 0);
        quint64 produced = 0, consumed = 0;
        int zrc = Z_OK;
        while (zrc != Z_STREAM_END) {
            const qint64 n = readSome(in.get(), inBuf.data(), inBuf.size(), fileName);
            if (n == 0)
                failDamaged(fileName, QStringLiteral("データが途中で切れています"));
            consumed += quint64(n);
            z.next_in = reinterpret_cast<Bytef *>(inBuf.data());
            z.avail_in = uInt(n);
            while (z.avail_in > 0 && zrc != Z_STREAM_END) {
                z.next_out = reinterpret_cast<Bytef *>(outBuf.data());
                z.avail_out = uInt(outBuf.size());
                zrc = inflate(&z, Z_NO_FLUSH);
                if (zrc != Z_OK && zrc != Z_STREAM_END && zrc != Z_BUF_ERROR)
                    failDamaged(fileName, QStringLiteral("展開できません"));
                const qint64 got = outBuf.size() - qint64(z.avail_out);
                crc = ::crc32(crc, reinterpret_cast<const Bytef *>(outBuf.constData()), uInt(got));
                produced += quint64(got);
                if (produced > header.imageLength)
                    failDamaged(fileName, QStringLiteral("データの長さが違います"));
                if (image.write(outBuf.constData(), got) != got)
                    failIo(ENOSPC, QStringLiteral("一時ファイル %1 に書き込めません。"), imagePath,
                        EInOutError::Access::Write);
                if (zrc == Z_BUF_ERROR && z.avail_in > 0 && z.avail_out > 0)
                    failDamaged(fileName, QStringLiteral("展開できません"));
            }
            if (header.payloadLength > 0)
                feed.report(int(consumed * 30 / header.payloadLength));
        }
        if (z.avail_in > 0 || consumed != header.payloadLength || produced != header.imageLength
            || quint32(crc) != header.imageCrc)
            failDamaged(fileName, QStringLiteral("CRC または長さが一致しません"));
        if (!image.flush())
            failIo(ENOSPC, QStringLiteral("一時ファイル %1 に書き込めません。"), imagePath, EInOutError::Access::Write);
        image.close();
    }

    if (m_remote) {
        DbDatabase &source = serverImage->db();
        try {
            source.open();
        } catch (const EEngineError &e) {
            failDamaged(fileName, e.message());
        }
        checkImage(*source.connection(), QStringLiteral("main"), wanted, fileName);
        ownObjectsOf(*source.connection(), QStringLiteral("main"), wanted, fileName, scratchFolder(), layout);
        feed.report(40);
        remoteRestoreFrom(source, wanted, [&feed](int percent) { feed.report(40 + percent * 59 / 100); });
        feed.report(100);
        return;
    }

    DbConnection &c = *m_connection;
    const QString schema = QStringLiteral("engine_restore");
    {
        DbStatement attach(c, QStringLiteral("ATTACH DATABASE ? AS engine_restore"));
        attach.bind(1, imagePath);
        try {
            attach.step();
        } catch (const EEngineError &) {
            failDamaged(fileName, QStringLiteral("データベースの形ではありません"));
        }
    }
    auto detach = qScopeGuard([&c] {
        rollbackQuietly(c);
        try {
            c.exec(QStringLiteral("DETACH DATABASE engine_restore"));
        } catch (...) {
        }
    });
    // The check walks every index against its table: with the image in the
    // cache it reads each page once.
    c.exec(QStringLiteral("PRAGMA engine_restore.cache_size=%1")
               .arg(-std::max<qint64>(2000, qint64(header.imageLength / 1024) + 1024)));
    checkImage(c, schema, wanted, fileName);
    const QList<OwnObjects> own = ownObjectsOf(c, schema, wanted, fileName, scratchFolder(), layout);
    feed.report(40);

    // 2. The tables, all in one transaction. Which rows changed is not
    // followed row by row: every table counts as changed afterwards.
    // Work the progress handler's events want to do waits until the end.
    DbEngine::enterStatement();
    auto leave = qScopeGuard([] { DbEngine::leaveStatement(); });
    sqlite3_update_hook(c.handle(), nullptr, nullptr);
    auto followAgain = qScopeGuard([this] { installUpdateHook(); });
    // Room for the whole image in the page cache: the pages are written
    // once, at the commit, rather than spilled to the file on the way.
    int cacheSize = -2000;
    {
        DbStatement size(c, QStringLiteral("PRAGMA main.cache_size"));
        if (size.step())
            cacheSize = size.column(0).toInt();
    }
    c.exec(QStringLiteral("PRAGMA main.cache_size=%1")
               .arg(-std::max<qint64>(2000, qint64(header.imageLength / 1024) + 1024)));
    auto cacheBack = qScopeGuard([&c, cacheSize] {
        try {
            c.exec(QStringLiteral("PRAGMA main.cache_size=%1").arg(cacheSize));
        } catch (...) {
        }
    });
    c.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (int i = 0; i < wanted.size(); ++i) {
            const QString table = storedTableName(c, schema, wanted.at(i));
            const QString current = storedTableName(c, QStringLiteral("main"), table);
            // The checks of the table (ensureRowCheck) stay as they are, made
            // again once its rows are back.
            QStringList checks;
            if (!current.isEmpty()) {
                DbStatement st(c,
                    QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type='trigger' AND tbl_name=? AND name "
                                   "LIKE '%\\_\\_check\\_%' ESCAPE '\\' ORDER BY name"));
                st.bind(1, current);
                while (st.step())
                    checks << st.column(0).toString();
                c.exec(QStringLiteral("DROP TABLE main.%1").arg(quoted(current)));
            }
            runOneStatement(c, own.at(i).table);
            for (const QString &sql : own.at(i).indexes)
                runOneStatement(c, sql);
            // Into the empty new table with the same indexes, SQLite copies
            // the rows and index entries as they are stored, record ids
            // included; should it have copied row by row instead, the rows
            // are copied again naming their record ids.
            const QStringList columns = columnsOf(c, schema, table);
            const QString rid = DbDialect::recordIdName(columns);
            const QString target = QStringLiteral("main.") + quoted(table);
            const QString source = schema + QLatin1Char('.') + quoted(table);
            c.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(target, source));
            if (recordIdsOf(c, target, rid) != recordIdsOf(c, source, rid)) {
                c.exec(QStringLiteral("DELETE FROM %1").arg(target));
                c.exec(copyRowsSql(target, source, columns, rid));
            }
            for (const QString &sql : own.at(i).triggers + checks)
                runOneStatement(c, sql);
            DbStatement uncatalogue(c, QStringLiteral("DELETE FROM main.engine_catalog WHERE tbl=?"));
            uncatalogue.bind(1, table);
            uncatalogue.step();
            DbStatement catalogue(c,
                QStringLiteral("INSERT INTO main.engine_catalog(tbl,major,minor,description,password) SELECT "
                               "tbl,major,minor,description,password FROM engine_restore.engine_catalog WHERE tbl=?"));
            catalogue.bind(1, table);
            catalogue.step();
            feed.report(40 + (i + 1) * 59 / int(wanted.size()));
        }
        moveGeneration();
        c.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        rollbackQuietly(c);
        throw;
    }
    m_generation = storedGeneration();
    feed.report(100);
}

QStringList DbDatabase::maintenanceTableNames()
{
    if (remoteUpkeep())
        return remoteTableNames();
    DbConnection &c = maintenanceConnection();
    ShortWait wait(c);
    DbStatement st(c,
        QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE 'engine\\_%' "
                       "ESCAPE '\\' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    QStringList names;
    while (st.step())
        names << st.column(0).toString();
    return names;
}

bool DbDatabase::verifyTable(const QString &tableName)
{
    if (remoteUpkeep())
        return remoteVerifyTable(tableName, false);
    DbConnection &c = maintenanceConnection();
    ShortWait wait(c);
    const QString table = storedTableName(c, QStringLiteral("main"), tableName);
    if (table.isEmpty())
        throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("テーブル %1 が存在しません").arg(tableName));
    return tableIsSound(c, table);
}

bool DbDatabase::repairTable(const QString &tableName)
{
    if (remoteUpkeep())
        return remoteVerifyTable(tableName, true);
    DbConnection &c = maintenanceConnection();
    if (c.inTransaction())
        throw EDatabaseError(QStringLiteral("トランザクション中は修復できません"));
    ShortWait wait(c);
    const QString table = storedTableName(c, QStringLiteral("main"), tableName);
    if (table.isEmpty())
        throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("テーブル %1 が存在しません").arg(tableName));
    auto noteChanges = qScopeGuard([&] {
        if (&c == m_connection.get())
            noteUnknownChanges();
    });
    try {
        c.exec(QStringLiteral("REINDEX main.%1").arg(quoted(table)));
    } catch (const EEngineError &e) {
        if (e.errorCode() != EngineErrors::InvalidFile)
            throw;
    }
    if (tableIsSound(c, table))
        return true;
    // Made anew from its rows, only when every one of them reads; nothing
    // of it stays unless the new table is sound.
    c.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        const QString tableSql = tableSqlOf(c, QStringLiteral("main"), table);
        const QStringList companions = companionSqlOf(c, QStringLiteral("main"), table);
        const QStringList columns = columnsOf(c, QStringLiteral("main"), table);
        const QString rid = DbDialect::recordIdName(columns);
        QStringList cols;
        for (const QString &col : columns)
            cols << quoted(col);
        c.exec(QStringLiteral("DROP TABLE IF EXISTS temp.engine_rebuild"));
        c.exec(QStringLiteral("CREATE TEMP TABLE engine_rebuild AS SELECT %1 AS engine_rid,%2 FROM main.%3 NOT INDEXED")
                   .arg(rid, cols.join(QLatin1Char(',')), quoted(table)));
        c.exec(QStringLiteral("DROP TABLE main.%1").arg(quoted(table)));
        c.exec(tableSql);
        c.exec(copyRowsSql(QStringLiteral("main.") + quoted(table), QStringLiteral("temp.engine_rebuild"), columns,
            QStringLiteral("engine_rid")));
        for (const QString &sql : companions)
            c.exec(sql);
        c.exec(QStringLiteral("DROP TABLE temp.engine_rebuild"));
        if (!tableIsSound(c, table)) {
            rollbackQuietly(c);
            return false;
        }
        c.exec(QStringLiteral("COMMIT"));
        return true;
    } catch (const EEngineError &e) {
        rollbackQuietly(c);
        if (e.errorCode() == EngineErrors::TableInUse)
            throw;
        return false;
    }
}

void DbDatabase::remoteBackupInto(DbDatabase &image, const QStringList &tables, const DbProgress &progress)
{
    // One snapshot of the server for every table: commits of other users
    // are in the copy wholly or not at all, and nobody waits for it.
    DbConnection &c = *m_connection;
    c.server()->exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    auto endRead = qScopeGuard([&c] { rollbackQuietly(c); });
    DbEngine::enterStatement();
    auto leave = qScopeGuard([] { DbEngine::leaveStatement(); });
    qint64 total = 0;
    for (const QString &table : tables) {
        DbStatement count(c, QStringLiteral("SELECT count(*) FROM main.%1").arg(quoted(table)));
        count.step();
        total += count.column(0).toLongLong();
    }
    DbConnection &out = *image.connection();
    out.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    out.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        qint64 done = 0;
        for (const QString &table : tables) {
            DbTableDef def = remoteTableDef(table);
            def.recordId.clear();
            image.createTable(def, false);
            const QString rid = image.tableDef(def.name).recordId;
            QStringList columns, marks;
            for (const DbFieldDef &f : std::as_const(def.fields)) {
                columns << quoted(f.name);
                marks << QStringLiteral("?");
            }
            DbStatement read(c, QStringLiteral("SELECT engine_id,%1 FROM main.%2 ORDER BY engine_id")
                                    .arg(columns.join(QLatin1Char(',')), quoted(def.name)));
            DbStatement write(out, QStringLiteral("INSERT INTO main.%1(%2,%3) VALUES(?,%4)")
                                       .arg(quoted(def.name), rid, columns.join(QLatin1Char(',')),
                                           marks.join(QLatin1Char(','))));
            const int width = int(columns.size()) + 1;
            while (read.step()) {
                write.reset();
                for (int i = 0; i < width; ++i)
                    write.bind(i + 1, read.column(i));
                write.step();
                if (++done % 256 == 0 && progress)
                    progress(int(done * 100 / std::max<qint64>(1, total)));
            }
        }
        out.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        rollbackQuietly(out);
        throw;
    }
    if (progress)
        progress(100);
}

void DbDatabase::remoteRestoreFrom(DbDatabase &image, const QStringList &tables, const DbProgress &progress)
{
    DbConnection &in = *image.connection();
    qint64 total = 0;
    for (const QString &table : tables) {
        DbStatement count(in, QStringLiteral("SELECT count(*) FROM main.%1").arg(quoted(table)));
        count.step();
        total += count.column(0).toLongLong();
    }
    DbConnection &c = *m_connection;
    DbEngine::enterStatement();
    auto leave = qScopeGuard([] { DbEngine::leaveStatement(); });
    // Every table, or none: a failure or a cancel leaves the server's
    // tables as they were.
    c.exec(QStringLiteral("BEGIN"));
    try {
        qint64 done = 0;
        for (const QString &table : tables) {
            // The image's own definition (of whichever layout it has) and
            // catalogue entry, the rows under their record ids.
            DbTableDef def = image.tableDef(table);
            const QString rid = def.recordId;
            def.recordId.clear();
            def.inMemory = false;
            // The checks of the table (ensureRowCheck) stay as they are,
            // made again once its rows are back.
            QStringList checks;
            if (remoteTableExists(def.name)) {
                for (const QStringList &check : c.server()->rows(
                         QStringLiteral("SELECT pg_get_triggerdef(t.oid) FROM pg_trigger t JOIN pg_class r ON r.oid = "
                                        "t.tgrelid JOIN pg_namespace n ON n.oid = r.relnamespace WHERE n.nspname = "
                                        "'engine' AND r.relname = $1 AND t.tgname LIKE '%\\_\\_check\\_%'"),
                         {def.name.toLower()}))
                    checks << check.value(0);
                remoteDropTable(def.name);
            }
            remoteCreateTable(def, false);
            QStringList columns, marks;
            for (const DbFieldDef &f : std::as_const(def.fields)) {
                columns << quoted(f.name);
                marks << QStringLiteral("?");
            }
            const int width = int(columns.size()) + 1;
            const QString row = QStringLiteral("(?,%1)").arg(marks.join(QLatin1Char(',')));
            // Many rows a statement: one round trip to the server each.
            const int perStatement = std::clamp(20000 / width, 1, 200);
            const QString insert = QStringLiteral("INSERT INTO main.%1(engine_id,%2) VALUES ")
                                       .arg(quoted(def.name), columns.join(QLatin1Char(',')));
            std::unique_ptr<DbStatement> full;
            DbStatement read(in, QStringLiteral("SELECT %1,%2 FROM main.%3 ORDER BY 1")
                                     .arg(rid, columns.join(QLatin1Char(',')), quoted(def.name)));
            QVariantList batch;
            auto flush = [&](int rows) {
                if (rows == 0)
                    return;
                std::unique_ptr<DbStatement> once;
                DbStatement *write = nullptr;
                if (rows == perStatement) {
                    if (!full)
                        full = std::make_unique<DbStatement>(c, insert + QStringList(rows, row).join(QLatin1Char(',')));
                    write = full.get();
                } else {
                    once = std::make_unique<DbStatement>(c, insert + QStringList(rows, row).join(QLatin1Char(',')));
                    write = once.get();
                }
                write->reset();
                write->bindAll(batch);
                write->step();
                batch.clear();
                done += rows;
                if (progress)
                    progress(int(done * 100 / std::max<qint64>(1, total)));
            };
            int rows = 0;
            while (read.step()) {
                for (int i = 0; i < width; ++i)
                    batch << read.column(i);
                if (++rows == perStatement) {
                    flush(rows);
                    rows = 0;
                }
            }
            flush(rows);
            for (const QString &check : std::as_const(checks))
                c.server()->exec(check);
            // New rows are numbered after the ones put back.
            c.server()->exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('engine.\"%1\"', 'engine_id'), "
                                            "coalesce(max(engine_id), 0) + 1, false) FROM engine.\"%1\"")
                                 .arg(def.name.toLower().replace(QLatin1Char('"'), QStringLiteral("\"\""))));
        }
        // The PCs away meanwhile find it moved when they connect again.
        moveGeneration();
        c.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        rollbackQuietly(c);
        c.server()->forgetDeclarations();
        noteUnknownChanges();
        throw;
    }
    c.server()->forgetDeclarations();
    noteUnknownChanges();
    m_generation = storedGeneration();
}
