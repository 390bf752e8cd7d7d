#pragma once

#include "platform/Exceptions.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DbDataSet;
class DbDatabase;
class DbTable;

// The edit locks between the PCs that share one database. Each editing
// screen locks the whole table it edits by putting that table's row of
// `Tablelist` into edit state (the engine then holds a row lock on it for
// this session). Saving stamps `LockTime` and posts the row inside the save's
// transaction, which releases the lock when the transaction commits;
// cancelling the row drops the lock without a stamp. Because the data
// module's one `tbTables` component carries the lock, a PC holds at most one
// lock at a time, and the component's edit state is the main window's sign of
// pending edits.
//
// Every routine has a form on the data module's components and a form on
// components given by the caller (another session, in tests and tools).
// GUI thread only.

// How a screen answers the refusals of its interactive lock. Every member is
// optional; an empty reaction means the standard one.
struct TEditLockReactions
{
    // The screen's own table, refreshed by the standard answer to a changed
    // lock row.
    DbDataSet *screenTable = nullptr;
    // Run after the standard question about a changed lock row was answered
    // Yes (and screenTable was refreshed): the screen reads its data again
    // with its baseline.
    std::function<void()> reloadScreen;
    // The lock row changed since the screen read its data (another PC saved,
    // 8708). Set, it replaces the standard question: the screen shows its
    // own message or question and reads its data again (AskRefreshChangedLock
    // does the standard part).
    std::function<void()> onChanged;
    // Another PC holds the lock (10258). Set, it replaces the standard
    // warning (ShowLockHeldWarning shows it).
    std::function<void()> onHeld;
};

// A screen's baseline of a lock: the stamp (time and count of saves) of the
// lock row of tableName, read together with the data the screen shows.
// Every screen that edits under a lock notes it in the routine that reads
// the data it shows, each time it loads or reloads them (just before reading
// them, so that a save made meanwhile is met rather than missed); the
// screen's own saves move it on. Nothing else replaces it: no read of the
// lock row, no bulk work of this PC (LockTableQuietly, StampWrittenTables),
// no reconnection. A stamp that cannot be read is noted as unknown, which no
// locked row matches. It is kept with the lock table and goes with it.
// Errors are never thrown.
void NoteLockBaseline(DbTable &tablelist, const QString &tableName);
void NoteLockBaseline(const QString &tableName);

// The interactive lock, taken before the first change a user makes on a
// screen. True only when the lock row of tableName is now in edit state for
// this session (a missing lock row is written again first, so a table is
// never edited unlocked) and its stamp is the screen's baseline: the lock
// row alone is read as stored now and compared with that stamp, nothing
// else. Otherwise False:
// - the lock table cannot be written (IsDatabaseReadOnly): silently;
// - no baseline of tableName was noted: an error (the screen would write
//   what it never read against);
// - the row changed since the screen's baseline (another PC saved): the
//   reaction's onChanged, or by default the question
//   "他のユーザーによって修正あるいは削除されました。表示データを更新しますか？",
//   which on Yes refreshes screenTable and runs reloadScreen;
// - another PC holds the lock: onHeld, or by default "他のユーザーが編集中です。";
// - any other error goes to the error reporter.
// A pending edit of another table on this PC is never posted on the way: it
// is reported and the result is False. Exceptions thrown by the reactions go
// to the error reporter.
bool TakeEditLock(DbTable &tablelist, const QString &tableName, const TEditLockReactions &reactions);
bool TakeEditLock(const QString &tableName, const TEditLockReactions &reactions);
// The same with the standard reactions.
bool TakeEditLock(DbTable &tablelist, const QString &tableName, DbDataSet *screenTable = nullptr,
    const std::function<void()> &reloadScreen = {});
bool TakeEditLock(
    const QString &tableName, DbDataSet *screenTable = nullptr, const std::function<void()> &reloadScreen = {});

// The standard part of the reactions, for screens that compose their own.
// Asks the changed-row question (warning, Yes/No); on Yes refreshes
// screenTable (errors reported) and returns True: the screen then reads its
// data again and notes its baseline.
bool AskRefreshChangedLock(DbDataSet *screenTable = nullptr);
// "他のユーザーが編集中です。" (warning, OK).
void ShowLockHeldWarning();
// Why a write was refused by the locks, in the program's words (never the
// engine's text, which names internal tables): another PC holds the row
// (10258: a lock lost with the server connection and taken meanwhile), or
// wrote it since it was read (8708). Empty for any other error.
QString WriteRefusalText(const std::exception &e);
// A save refused that way, or cut off by a lost server connection (11280:
// the save was rolled back; a COMMIT whose fate is unknown has an error of
// its own): shows the warning, saying that nothing was saved and whether the
// typed values stay on screen; True when e was such an error.
bool ShowSaveRefusedByLock(const std::exception &e, bool typedValuesKept);

// True when the lock table (any table) of this database cannot be written:
// the folder of a local database is not writable. Locks are then refused
// silently and screens show their data for reference only.
bool IsDatabaseReadOnly(const DbDatabase &database);
// The rule for a table of the data module's database; False while none is
// connected. tableName is kept for the screens' calls: all tables of one
// database share the rule.
bool IsTableReadOnly(const QString &tableName);

// Takes the lock of tableName without any dialog, for bulk work, which reads
// what it writes under the lock and so needs no baseline: the lock row is
// read as stored now; a save of another PC met between that read and the
// lock refreshes dataTable and is tried once more, another PC's lock
// gives False at once, other errors are reported and tried once more; a
// read-only lock table gives False. When the lock table already holds a
// pending edit on this PC, True only when it is this table's lock. With
// onHeld, another PC's lock is told through it and tried once more instead.
// An error onError tells in its own way (it returns true) gives False at
// once, without the error box.
bool LockTableQuietly(DbTable &tablelist, const QString &tableName, DbDataSet *dataTable = nullptr,
    const std::function<void()> &onHeld = {}, const std::function<bool(const std::exception &)> &onError = {});
bool LockTableQuietly(const QString &tableName, DbDataSet *dataTable = nullptr);
// The same for scheSpec (with the data module's scheSpec component).
bool LockScheduleTable(DbTable &tablelist, DbDataSet *scheduleTable);
bool LockScheduleTable();

// Locates the scheSpec row of date and code in the given component (moving
// its current row) and tells whether it holds a shift name, planned hours
// above 0 or a note.
bool ScheduleRowHasContent(DbDataSet &scheduleTable, const QString &code, const QDate &date);
bool ScheduleRowHasContent(const QString &code, const QDate &date);

// What a failed save does with the lock.
enum class TLockOnFailure {
    // Keep it: the screen still shows its edits and may save again or
    // cancel (which releases the lock).
    Keep,
    // Release it: work without a screen behind it (bulk runs) must not
    // leave the table locked for the other PCs.
    Release,
};

// Saves through the held lock. The order screens rely on, all inside one
// transaction:
//   1. writeData runs (deletes and inserts, edits of located rows; it may
//      also change the cached tables, whose changes then go with step 3);
//   2. the lock row's `LockTime` is stamped with now and the row is posted
//      (the lock then goes with the commit);
//   3. the cached updates of cachedTables are applied, in list order;
//   4. commit.
// On any failure the transaction is rolled back (the lock row and the cached
// updates are as before the save: still pending), the lock is kept or
// released as asked, and the result is False. The error goes to the error
// reporter, except a row changed by another user (8708) when onChanged is
// set: then onChanged runs instead, after the lock was kept or released.
// Saving without holding a lock is refused the same way.
// Thrown by a writeData that has shown its error already: the save fails as
// for any error, without a second message.
class ESaveReported : public Exception
{
public:
    using Exception::Exception;
};

struct TSaveUnderLockOptions
{
    QList<DbDataSet *> cachedTables;
    TLockOnFailure onFailure = TLockOnFailure::Keep;
    std::function<void()> onChanged;
    // A failure the caller tells in its own way, instead of the error box:
    // true when it did (the time clock shows a lost server on its screen).
    std::function<bool(const std::exception &)> onError;
};
bool SaveUnderEditLock(
    DbTable &tablelist, const std::function<void()> &writeData, const TSaveUnderLockOptions &options);
bool SaveUnderEditLock(const std::function<void()> &writeData, const TSaveUnderLockOptions &options);
bool SaveUnderEditLock(DbTable &tablelist, const std::function<void()> &writeData,
    const QList<DbDataSet *> &cachedTables = {}, TLockOnFailure onFailure = TLockOnFailure::Keep);
bool SaveUnderEditLock(const std::function<void()> &writeData, const QList<DbDataSet *> &cachedTables = {},
    TLockOnFailure onFailure = TLockOnFailure::Keep);

// Marks a save on the held lock row (its time and count of saves), to be
// posted by the caller; every other PC meets the changed row at its next lock.
void StampLockRow(DbTable &tablelist);

// For work that writes rows of several tables without a screen behind it
// (deleting an employee with her rows): inside the caller's open
// transaction, takes the lock row of each of tableNames through tablelist
// (the lock table holding no lock of this PC), stamps it and posts it; the
// locks go with the commit. Every other PC then meets
// the change at its next lock of those tables. Throws EEngineError 10258
// when another PC holds one of them (the caller rolls back); its text is
// TableInUseError's.
void StampLockRows(DbTable &tablelist, const QStringList &tableNames);

// The same for work that rewrites tables of other screens while this PC may
// hold another lock (a rename in a master list), or without a screen at all
// (a deletion of past data): tableNames are the tables the work writes, and
// the lock of each (EditLockOfTable, each taken once) is taken through a
// lock table of its own, read now, so that only another PC's edit in
// progress refuses the work, never a save it finished before. The returned
// table holds the locks until the caller's commit and must live that long.
// Throws EDatabaseError when heldLocks (this PC's lock table) holds a pending
// edit of one of those locks.
std::unique_ptr<DbTable> StampWrittenTables(const DbTable &heldLocks, const QStringList &tableNames);

// The lock under which the rows of tableName are edited: the man-hour rows
// (scheNinji) go with the planned shifts (scheSpec); the employees' rows
// (Employee1, Employee2) and the basic information (BasicInf) have none, the
// engine's row locks keep them; every other table has its own lock row.
// Empty for none.
QString EditLockOfTable(const QString &tableName);

// The refusal of work on tableName while another PC edits it (10258):
// "他のユーザーが編集中です。" and the table's caption.
EEngineError TableInUseError(const QString &tableName);

// Drops a held lock without a stamp; True when one was held. The screen
// reloads its data afterwards.
bool CancelEditLock(DbTable &tablelist);
bool CancelEditLock();

// True when the lock table is in edit or insert state (a lock is held).
bool HoldsEditLock(const DbTable &tablelist);

// The table name of the lock row at the lock table's current row.
QString CurrentLockTableName(const DbTable &tablelist);

// Notes on the held lock row the employee whose rows the screen's save will
// store ("LockUser"); errors are reported.
void SetLockUser(DbTable &tablelist, const QString &code);
