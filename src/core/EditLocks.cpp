#include "core/EditLocks.h"

#include "core/DbSchema.h"
#include "core/ErrorReporter.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

namespace {

const QString TableNameField = QStringLiteral("TableName");
const QString ChangedQuestion
    = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");

DbTable &dataModuleTable(DbTable *Tdm1::*member)
{
    if (!dm1)
        throw EDatabaseError(QStringLiteral("データモジュールがありません。"));
    return *(dm1->*member);
}

bool editing(const DbDataSet &ds)
{
    return ds.state() == DbState::Edit || ds.state() == DbState::Insert;
}

// A lock row that has gone missing is written again (with its table id and
// caption where the schema knows the table), so that its table is never
// edited without a lock. Another PC writing it at the same moment is fine:
// the insert only happens while no row of that name exists.
void restoreLockRow(DbTable &tablelist, const QString &tableName)
{
    int id = 0;
    QString caption;
    if (const SchemaTable *t = schemaTableByName(tableName)) {
        id = t->id;
        caption = t->caption;
    }
    DbQuery insert(tablelist.database());
    insert.add(QStringLiteral("INSERT INTO Tablelist (ID, TableName, Description)"));
    insert.add(QStringLiteral("SELECT CASE WHEN :ID > 0 AND NOT EXISTS (SELECT 1 FROM Tablelist WHERE ID = :ID)"));
    insert.add(QStringLiteral("  THEN :ID ELSE (SELECT COALESCE(MAX(ID), 0) + 1 FROM Tablelist) END,"));
    insert.add(QStringLiteral(" :TableName, :Description"));
    insert.add(QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM Tablelist WHERE TableName = :TableName)"));
    insert.paramByName(QStringLiteral("ID")).setValue(id);
    insert.paramByName(QStringLiteral("TableName")).setValue(tableName);
    insert.paramByName(QStringLiteral("Description")).setValue(caption);
    insert.execSql();
    tablelist.refresh();
}

// Moves the lock table to the lock row of tableName and reads that row alone
// as stored now, writing the row again when it is missing. Throws when it
// cannot be found even then. Whether another PC saved since a screen read
// its data is its baseline's question alone: the lock table's other rows, and
// what it read of this one before, decide nothing.
void moveToLockRow(DbTable &tablelist, const QString &tableName)
{
    tablelist.setKeepRowValues(true);
    if (!tablelist.isActive())
        tablelist.open();
    const bool there = (!tablelist.isEmpty() && CurrentLockTableName(tablelist) == tableName)
        || tablelist.locate(TableNameField, tableName);
    if (there && tablelist.refreshRecord())
        return;
    restoreLockRow(tablelist, tableName);
    if (!tablelist.locate(TableNameField, tableName))
        throw EDatabaseError(QStringLiteral("テーブル %1 の編集ロック行がありません。").arg(tableName));
}

// A lock row's stamp: its time and count of saves (a row that is not there,
// or one written again, has neither). One that could not be read is not
// known and matches nothing.
struct LockStamp
{
    QDateTime time;
    qint64 saves = 0;
    bool known = true;
    bool matches(const LockStamp &other) const
    {
        return known && other.known && time == other.time && saves == other.saves;
    }
};

LockStamp rowStamp(const DbDataSet &row)
{
    return {row.fieldByName(QStringLiteral("LockTime"))->asDateTime(),
        row.fieldByName(QStringLiteral("LockInt"))->asInteger()};
}

// The screens' baselines of one lock table (one session), by table name. It
// belongs to the lock table (a child object) and goes with it: the lock and
// the save through that table read and move it.
class Baselines : public QObject
{
public:
    explicit Baselines(DbTable &tablelist) : QObject(&tablelist) { }
    QHash<QString, LockStamp> stamps;
    // The table whose held lock was taken against its baseline: a save
    // under it moves that baseline on to the stamp it posts.
    QString heldAgainstBaseline;
    // The read of one lock row's stamp, prepared once: a screen notes its
    // baseline at every load. Made again when the lock table is moved to
    // another database; its database releases the compiled statement when
    // it closes, and a server connection made anew prepares it again, so it
    // never outlives its connection.
    DbQuery &stampRead(DbDatabase *database)
    {
        if (m_stampRead && m_stampRead->database() != database) {
            delete m_stampRead;
            m_stampRead = nullptr;
        }
        if (!m_stampRead) {
            m_stampRead = new DbQuery(database, this);
            m_stampRead->setSqlText(
                QStringLiteral("SELECT LockTime, LockInt FROM Tablelist WHERE TableName = :TableName"));
        }
        return *m_stampRead;
    }

private:
    DbQuery *m_stampRead = nullptr;
};

Baselines &baselinesOf(DbTable &tablelist)
{
    for (QObject *child : tablelist.children())
        if (auto *baselines = dynamic_cast<Baselines *>(child))
            return *baselines;
    return *new Baselines(tablelist);
}

// A table as the user knows it: its caption (カレンダー, タイムカード), never
// the name the database gives it.
QString tableCaption(const QString &tableName)
{
    const SchemaTable *table = schemaTableByName(tableName);
    return table && !table->caption.isEmpty() ? table->caption : tableName;
}

void refreshQuietly(DbDataSet *ds)
{
    if (!ds || !ds->isActive())
        return;
    try {
        ds->refresh();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

} // namespace

QString CurrentLockTableName(const DbTable &tablelist)
{
    if (!tablelist.isActive() || tablelist.isEmpty())
        return QString();
    return tablelist.fieldByName(TableNameField)->asString();
}

bool HoldsEditLock(const DbTable &tablelist)
{
    return editing(tablelist);
}

void SetLockUser(DbTable &tablelist, const QString &code)
{
    try {
        tablelist.fieldByName(QStringLiteral("LockUser"))->setAsString(code);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

bool IsDatabaseReadOnly(const DbDatabase &database)
{
    // Our engine opens a table read-only only when its database cannot be
    // written at all; a remote database is always writable for the program.
    if (!database.isConnected() || !database.session()
        || database.session()->sessionType() != DbSession::SessionType::Local)
        return false;
    const QFileInfo folder(database.directory());
    return folder.exists() && !folder.isWritable();
}

bool IsTableReadOnly(const QString &)
{
    return dm1 && dm1->dbDatabase1 && IsDatabaseReadOnly(*dm1->dbDatabase1);
}

bool AskRefreshChangedLock(DbDataSet *screenTable)
{
    const int answer = Dialogs::messageDlg(ChangedQuestion, Dialogs::MsgType::Warning, Dialogs::mbYes | Dialogs::mbNo);
    if (answer != Dialogs::mrYes)
        return false;
    refreshQuietly(screenTable);
    return true;
}

void ShowLockHeldWarning()
{
    Dialogs::messageDlg(QStringLiteral("他のユーザーが編集中です。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
}

QString WriteRefusalText(const std::exception &e)
{
    const auto *engineError = dynamic_cast<const EEngineError *>(&e);
    switch (engineError ? engineError->errorCode() : 0) {
    case EngineErrors::RecordLocked:
        return QStringLiteral("他のユーザーが編集中です。");
    case EngineErrors::RecordChanged:
        return QStringLiteral("他のユーザーによって修正あるいは削除されました。");
    default:
        return QString();
    }
}

bool ShowSaveRefusedByLock(const std::exception &e, bool typedValuesKept)
{
    const auto *engineError = dynamic_cast<const EEngineError *>(&e);
    const int code = engineError ? engineError->errorCode() : 0;
    QString text;
    if (code == EngineErrors::ConnectFailed) {
        // The server went before the COMMIT went through (one whose reply
        // was lost has an error of its own): nothing of the save reached
        // the database, and the user must not have to wonder.
        text
            = DatabaseErrorText(e) + QStringLiteral("\n登録できませんでした。データベースには何も保存されていません。");
    } else {
        text = WriteRefusalText(e);
        if (text.isEmpty())
            return false;
        text += QStringLiteral("登録できませんでした。");
    }
    if (typedValuesKept) {
        switch (code) {
        case EngineErrors::RecordLocked:
            text += QStringLiteral("\n入力した内容はそのまま残っています。他のユーザーの編集が終わってから、"
                                   "もう一度登録してください。");
            break;
        case EngineErrors::RecordChanged:
            text += QStringLiteral("\n入力した内容は他のユーザーの修正の前のデータに基づくため、登録できません。"
                                   "取消して表示データを更新してください。");
            break;
        default:
            text
                += QStringLiteral("\n入力した内容はそのまま残っています。接続が戻ってから、もう一度登録してください。");
            break;
        }
    }
    Dialogs::messageDlg(text, Dialogs::MsgType::Warning, Dialogs::mbOK);
    return true;
}

bool TakeEditLock(DbTable &tablelist, const QString &tableName, const TEditLockReactions &reactions)
{
    try {
        if (editing(tablelist)) {
            // Already ours; a pending edit of another table is never posted
            // behind the user's back.
            if (CurrentLockTableName(tablelist) == tableName && tablelist.state() == DbState::Edit)
                return true;
            throw EDatabaseError(QStringLiteral("%1 の編集が終わっていません。登録または取消してください。")
                                     .arg(tableCaption(CurrentLockTableName(tablelist))));
        }
        // A lock table that cannot be written refuses without a word: the
        // screen is for reference only and says so in its status.
        if (tablelist.database() && IsDatabaseReadOnly(*tablelist.database()))
            return false;
        Baselines &baselines = baselinesOf(tablelist);
        baselines.heldAgainstBaseline.clear();
        // A screen that did not note what it read would write its rows over
        // whatever was saved since: refused, and said so.
        const auto baseline = baselines.stamps.constFind(tableName);
        if (baseline == baselines.stamps.constEnd())
            throw EDatabaseError(
                QStringLiteral("%1 の表示データをいつ読み込んだかが分からないため、編集を始められません。"
                               "画面を開き直してください。")
                    .arg(tableCaption(tableName)));
        moveToLockRow(tablelist, tableName);
        // Locked first, then compared: a save by the lock's previous holder
        // is still met.
        tablelist.edit();
        if (tablelist.state() != DbState::Edit)
            return false;
        if (!rowStamp(tablelist).matches(*baseline)) {
            tablelist.cancel();
            throw EEngineError(EngineErrors::RecordChanged,
                QStringLiteral("テーブル %1 は画面の読込み後に他のユーザーによって変更されました").arg(tableName));
        }
        baselines.heldAgainstBaseline = tableName;
        return true;
    } catch (const EEngineError &e) {
        try {
            if (e.errorCode() == EngineErrors::RecordChanged) {
                if (reactions.onChanged) {
                    reactions.onChanged();
                } else if (Dialogs::messageDlg(
                               ChangedQuestion, Dialogs::MsgType::Warning, Dialogs::mbYes | Dialogs::mbNo)
                    == Dialogs::mrYes) {
                    // Yes reads the screen's data again: noted first, so
                    // that a save made meanwhile is met rather than missed.
                    NoteLockBaseline(tablelist, tableName);
                    refreshQuietly(reactions.screenTable);
                    if (reactions.reloadScreen)
                        reactions.reloadScreen();
                }
            } else if (e.errorCode() == EngineErrors::RecordLocked) {
                if (reactions.onHeld)
                    reactions.onHeld();
                else
                    ShowLockHeldWarning();
            } else {
                ShowDatabaseError(e);
            }
        } catch (const std::exception &reactionError) {
            ShowDatabaseError(reactionError);
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    return false;
}

bool TakeEditLock(const QString &tableName, const TEditLockReactions &reactions)
{
    try {
        return TakeEditLock(dataModuleTable(&Tdm1::tbTables), tableName, reactions);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

bool TakeEditLock(
    DbTable &tablelist, const QString &tableName, DbDataSet *screenTable, const std::function<void()> &reloadScreen)
{
    TEditLockReactions reactions;
    reactions.screenTable = screenTable;
    reactions.reloadScreen = reloadScreen;
    return TakeEditLock(tablelist, tableName, reactions);
}

bool TakeEditLock(const QString &tableName, DbDataSet *screenTable, const std::function<void()> &reloadScreen)
{
    TEditLockReactions reactions;
    reactions.screenTable = screenTable;
    reactions.reloadScreen = reloadScreen;
    return TakeEditLock(tableName, reactions);
}

bool LockTableQuietly(DbTable &tablelist, const QString &tableName, DbDataSet *dataTable,
    const std::function<void()> &onHeld, const std::function<bool(const std::exception &)> &onError)
{
    // True when the caller told the error itself: nothing more is tried.
    const auto toldByCaller = [&](const std::exception &e) {
        if (onError && onError(e))
            return true;
        ShowDatabaseError(e);
        return false;
    };
    if (editing(tablelist))
        return CurrentLockTableName(tablelist) == tableName && tablelist.state() == DbState::Edit;
    if (tablelist.database() && IsDatabaseReadOnly(*tablelist.database()))
        return false;
    // Work without a screen behind it moves no screen's baseline on.
    baselinesOf(tablelist).heldAgainstBaseline.clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            moveToLockRow(tablelist, tableName);
            tablelist.edit();
            if (tablelist.state() == DbState::Edit)
                return true;
        } catch (const EEngineError &e) {
            if (e.errorCode() == EngineErrors::RecordLocked) {
                if (!onHeld)
                    return false;
                onHeld();
            } else if (e.errorCode() == EngineErrors::RecordChanged) {
                // Saved by another PC between the read of the lock row and
                // its lock: the next try reads that row again.
                try {
                    if (dataTable && dataTable != &tablelist && dataTable->isActive())
                        dataTable->refresh();
                } catch (const std::exception &refreshError) {
                    if (toldByCaller(refreshError))
                        return false;
                }
            } else if (toldByCaller(e)) {
                return false;
            }
        } catch (const std::exception &e) {
            if (toldByCaller(e))
                return false;
        }
    }
    return false;
}

bool LockTableQuietly(const QString &tableName, DbDataSet *dataTable)
{
    try {
        return LockTableQuietly(dataModuleTable(&Tdm1::tbTables), tableName, dataTable);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

bool LockScheduleTable(DbTable &tablelist, DbDataSet *scheduleTable)
{
    return LockTableQuietly(tablelist, QStringLiteral("scheSpec"), scheduleTable);
}

bool LockScheduleTable()
{
    try {
        return LockScheduleTable(dataModuleTable(&Tdm1::tbTables), dm1->tbSftSpec);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

bool ScheduleRowHasContent(DbDataSet &scheduleTable, const QString &code, const QDate &date)
{
    if (!scheduleTable.isActive())
        scheduleTable.open();
    if (!scheduleTable.locate(QStringLiteral("Date;Code"), QVariantList {date, code}))
        return false;
    return !scheduleTable.fieldByName(QStringLiteral("Shift"))->asString().isEmpty()
        || scheduleTable.fieldByName(QStringLiteral("TotalTime"))->asFloat() > 0
        || !scheduleTable.fieldByName(QStringLiteral("Note"))->asString().isEmpty();
}

bool ScheduleRowHasContent(const QString &code, const QDate &date)
{
    return ScheduleRowHasContent(dataModuleTable(&Tdm1::tbSftSpec), code, date);
}

bool SaveUnderEditLock(DbTable &tablelist, const std::function<void()> &writeData, const TSaveUnderLockOptions &options)
{
    try {
        if (tablelist.state() != DbState::Edit)
            throw EDatabaseError(QStringLiteral("編集ロックを取得していないため保存できません。"));
        // Leaving this block by an error rolls back, which gives back the lock
        // row's edit state (the lock stays ours) and the cached updates as
        // they were before the save.
        DbTransaction transaction(*tablelist.database());
        if (writeData)
            writeData();
        StampLockRow(tablelist);
        const LockStamp posted = rowStamp(tablelist);
        const QString lockedTable = CurrentLockTableName(tablelist);
        tablelist.post();
        for (DbDataSet *ds : options.cachedTables)
            if (ds && ds->cachedUpdates())
                ds->applyCachedUpdates();
        transaction.commit(true);
        // The screen now shows what it stored: its own stamp is its baseline.
        Baselines &baselines = baselinesOf(tablelist);
        if (baselines.heldAgainstBaseline == lockedTable)
            baselines.stamps.insert(lockedTable, posted);
        baselines.heldAgainstBaseline.clear();
        return true;
    } catch (const std::exception &e) {
        if (options.onFailure == TLockOnFailure::Release)
            CancelEditLock(tablelist);
        const auto *engineError = dynamic_cast<const EEngineError *>(&e);
        if (options.onChanged && engineError && engineError->errorCode() == EngineErrors::RecordChanged) {
            try {
                options.onChanged();
            } catch (const std::exception &reactionError) {
                ShowDatabaseError(reactionError);
            }
        } else if (options.onError && options.onError(e)) {
            // Told by the caller.
        } else if (!dynamic_cast<const ESaveReported *>(&e)
            && !ShowSaveRefusedByLock(e, options.onFailure == TLockOnFailure::Keep)) {
            ShowDatabaseError(e);
        }
    }
    return false;
}

bool SaveUnderEditLock(const std::function<void()> &writeData, const TSaveUnderLockOptions &options)
{
    try {
        return SaveUnderEditLock(dataModuleTable(&Tdm1::tbTables), writeData, options);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

bool SaveUnderEditLock(DbTable &tablelist, const std::function<void()> &writeData,
    const QList<DbDataSet *> &cachedTables, TLockOnFailure onFailure)
{
    return SaveUnderEditLock(tablelist, writeData, TSaveUnderLockOptions {cachedTables, onFailure, {}, {}});
}

bool SaveUnderEditLock(
    const std::function<void()> &writeData, const QList<DbDataSet *> &cachedTables, TLockOnFailure onFailure)
{
    return SaveUnderEditLock(writeData, TSaveUnderLockOptions {cachedTables, onFailure, {}, {}});
}

void StampLockRow(DbTable &tablelist)
{
    tablelist.fieldByName(QStringLiteral("LockTime"))->setAsDateTime(Clock::now());
    // A count of saves changes the row even when two PCs' clocks give the
    // same time.
    DbField *saves = tablelist.fieldByName(QStringLiteral("LockInt"));
    saves->setAsInteger(saves->asInteger() % 1000000000 + 1);
}

void StampLockRows(DbTable &tablelist, const QStringList &tableNames)
{
    if (editing(tablelist))
        throw EDatabaseError(QStringLiteral("%1 の編集が終わっていません。登録または取消してください。")
                                 .arg(CurrentLockTableName(tablelist)));
    for (const QString &tableName : tableNames) {
        moveToLockRow(tablelist, tableName);
        try {
            tablelist.edit();
        } catch (const EEngineError &e) {
            if (e.errorCode() == EngineErrors::RecordLocked)
                throw TableInUseError(tableName);
            throw;
        }
        StampLockRow(tablelist);
        tablelist.post();
    }
}

std::unique_ptr<DbTable> StampWrittenTables(const DbTable &heldLocks, const QStringList &tableNames)
{
    QStringList lockNames;
    for (const QString &table : tableNames) {
        const QString lock = EditLockOfTable(table);
        if (!lock.isEmpty() && !lockNames.contains(lock, Qt::CaseInsensitive))
            lockNames << lock;
    }
    // This PC's own pending edit shares the row lock with any other table of
    // its session: it would not refuse, and its later save would write
    // what it read before this work.
    if (editing(heldLocks) && lockNames.contains(CurrentLockTableName(heldLocks), Qt::CaseInsensitive))
        throw EDatabaseError(QStringLiteral("%1 の編集が終わっていません。登録または取消してください。")
                                 .arg(CurrentLockTableName(heldLocks)));
    auto locks = std::make_unique<DbTable>(heldLocks.database(), QStringLiteral("Tablelist"));
    locks->open();
    StampLockRows(*locks, lockNames);
    return locks;
}

QString EditLockOfTable(const QString &tableName)
{
    if (tableName.compare(QLatin1String("scheNinji"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("scheSpec");
    for (const char *rowLocked : {"Employee1", "Employee2", "BasicInf"})
        if (tableName.compare(QLatin1String(rowLocked), Qt::CaseInsensitive) == 0)
            return QString();
    return tableName;
}

EEngineError TableInUseError(const QString &tableName)
{
    return EEngineError(EngineErrors::RecordLocked,
        QStringLiteral("他のユーザーが編集中です。\n使用中：%1").arg(tableCaption(tableName)));
}

void NoteLockBaseline(DbTable &tablelist, const QString &tableName)
{
    LockStamp stamp;
    Baselines &baselines = baselinesOf(tablelist);
    try {
        DbQuery &q = baselines.stampRead(tablelist.database());
        q.paramByName(QStringLiteral("TableName")).setValue(tableName);
        // Closed again at once, also after a failed read: an open read
        // would be left as it was at the next load.
        const auto close = qScopeGuard([&q] { q.close(); });
        q.open();
        if (!q.isEmpty())
            stamp = rowStamp(q);
    } catch (const std::exception &) {
        // The screen's own read fails the same way and says so.
        stamp.known = false;
    }
    baselines.stamps.insert(tableName, stamp);
}

void NoteLockBaseline(const QString &tableName)
{
    if (dm1 && dm1->tbTables)
        NoteLockBaseline(*dm1->tbTables, tableName);
}

bool CancelEditLock(DbTable &tablelist)
{
    if (!editing(tablelist))
        return false;
    baselinesOf(tablelist).heldAgainstBaseline.clear();
    try {
        tablelist.cancel();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    return !editing(tablelist);
}

bool CancelEditLock()
{
    return dm1 && dm1->tbTables && CancelEditLock(*dm1->tbTables);
}
