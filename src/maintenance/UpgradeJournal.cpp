#include "maintenance/UpgradeJournal.h"

#include "core/DbSchema.h"
#include "core/ErrorReporter.h"
#include "core/SessionSettings.h"
#include "core/udm1.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/FileLock.h"
#include "platform/FolderSync.h"
#include "platform/db/DbDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char *const recordSuffix = ".running";

// The database a record speaks of: its folder, or its name on the server.
QString databaseIdentity(const DbDatabase &db)
{
    return db.isRemote() ? QStringLiteral("\\\\Remote\\") + db.remoteDatabase()
                         : QDir::cleanPath(QDir(db.directory()).absolutePath());
}

// Every table with its user version, "name major.minor".
QJsonObject tableVersions(DbDatabase &db)
{
    QJsonObject tables;
    for (const QString &t : db.tableNames())
        tables.insert(t, QJsonArray {db.userMajorVersion(t), db.userMinorVersion(t)});
    return tables;
}

// Every table the listed one-liners name exists at 4.1, and no other table
// of the recorded ones is left: the conversion went through.
bool upgradeFinished(DbDatabase &db, const QJsonObject &before)
{
    QStringList list;
    ListTables(list);
    QStringList current;
    for (const QString &line : std::as_const(list)) {
        const QString t = splitTableListLine(line).tableName;
        current << t.toLower();
        if (!db.tableExists(t) || db.userMajorVersion(t) != 4 || db.userMinorVersion(t) != 1)
            return false;
    }
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!current.contains(it.key().toLower()) && db.tableExists(it.key()))
            return false;
    return true;
}

enum class Found { Unchanged, Finished, Mixed };

Found stateAfterRun(DbDatabase &db, const QJsonObject &before)
{
    if (tableVersions(db) == before)
        return Found::Unchanged;
    return upgradeFinished(db, before) ? Found::Finished : Found::Mixed;
}

// Puts the recorded tables back from the safety backup and drops the ones
// the run made.
void putBack(DbDatabase &db, const QString &backup, const QJsonObject &before)
{
    db.closeDataSets();
    db.restore(backup, before.keys());
    for (const QString &t : db.tableNames())
        if (!before.contains(t))
            db.dropTable(t);
}

// One record: true when it was dealt with and may go.
bool recover(DbDatabase &db, const QJsonObject &record)
{
    const QString backup = record.value(QStringLiteral("backup")).toString();
    const QJsonObject before = record.value(QStringLiteral("tables")).toObject();
    try {
        switch (stateAfterRun(db, before)) {
        case Found::Unchanged:
            QFile::remove(backup);
            Dialogs::messageDlg(QStringLiteral("前回の更新処理は途中で中断されたため、取り消されました。\n"
                                               "データは更新前のままです。"),
                Dialogs::MsgType::Information, Dialogs::mbOK);
            return true;
        case Found::Finished:
            Dialogs::messageDlg(QStringLiteral("前回の更新処理は中断されましたが、データの更新は完了しています。"),
                Dialogs::MsgType::Information, Dialogs::mbOK);
            return true;
        case Found::Mixed:
            putBack(db, backup, before);
            Dialogs::messageDlg(QStringLiteral("前回の更新処理は途中で中断されたため、"
                                               "更新前のバックアップからデータを元に戻しました。"),
                Dialogs::MsgType::Information, Dialogs::mbOK);
            return true;
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    Dialogs::messageDlg(QStringLiteral("前回中断された更新処理のデータを元に戻せませんでした。\n"
                                       "バックアップファイル: %1")
                            .arg(QDir::toNativeSeparators(backup)),
        Dialogs::MsgType::Warning, Dialogs::mbOK);
    return false;
}

} // namespace

UpgradeJournal::~UpgradeJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void UpgradeJournal::begin(const QString &backupPath, DbDatabase &db)
{
    QJsonObject record;
    record.insert(QStringLiteral("database"), databaseIdentity(db));
    record.insert(QStringLiteral("backup"), backupPath);
    record.insert(QStringLiteral("tables"), tableVersions(db));
    const QByteArray text = QJsonDocument(record).toJson();

    m_path = backupPath + QLatin1String(recordSuffix);
    // Not truncated before the lock is ours: the record may be a living run's.
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        throw EInOutError(errno, QStringLiteral("更新処理の記録 %1 を作成できません").arg(m_path));
    // The whole record, taken without waiting.
    if (!FileLock::tryLock(m_fd, F_WRLCK, 0, FileLock::ToEnd)) {
        ::close(m_fd);
        m_fd = -1;
        throw EDatabaseError(QStringLiteral("他の更新処理が実行中です。"));
    }
    if (::ftruncate(m_fd, 0) != 0 || ::write(m_fd, text.constData(), size_t(text.size())) != text.size()
        || ::fsync(m_fd) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(m_path).constData());
        ::close(m_fd);
        m_fd = -1;
        throw EInOutError(error, QStringLiteral("更新処理の記録 %1 を書き込めません").arg(m_path));
    }
    syncFolder(QFileInfo(m_path).path());
}

void UpgradeJournal::finish()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that nobody takes it for a dead run's.
    ::unlink(QFile::encodeName(m_path).constData());
    syncFolder(QFileInfo(m_path).path());
    ::close(m_fd);
    m_fd = -1;
}

void RecoverInterruptedUpgrade()
{
    if (!dm1 || !dm1->dbDatabase1 || !dm1->dbDatabase1->isConnected())
        return;
    DbDatabase &db = *dm1->dbDatabase1;
    const QDir folder(GetProgramDataFolder());
    const QStringList records
        = folder.entryList({QStringLiteral("*.bkp") + QLatin1String(recordSuffix)}, QDir::Files | QDir::Hidden);
    for (const QString &name : records) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        // A living run holds it; one that has just ended has removed it.
        const int fd = FileLock::claimDeadRunsFile(folder.filePath(name), 0, FileLock::ToEnd);
        if (fd < 0)
            continue;
        QFile file;
        QJsonObject record;
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            record = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        // A record cut short by the crash stands for a run that had not
        // begun to change anything: it is written before the first change.
        const bool ours = record.value(QStringLiteral("database")).toString() == databaseIdentity(db);
        if (record.isEmpty() || (ours && recover(db, record)))
            ::unlink(path.constData());
        ::close(fd);
    }
}
