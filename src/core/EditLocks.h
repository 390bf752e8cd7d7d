#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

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

// The interactive lock, taken before the first change a user makes on a
// screen. True only when the lock row of tableName is now in edit state for
// this session (a missing lock row is written again first, so a table is
// never edited unlocked). Otherwise False after telling the user why:
// - the row changed since it was read (another PC saved): asks
//   "他のユーザーによって修正あるいは削除されました。表示データを更新しますか？";
//   on Yes refreshes the lock table and screenTable and calls reloadScreen;
// - another PC holds the lock: "他のユーザーが編集中です。";
// - any other error goes to the error reporter.
// A pending edit of another table on this PC is never posted on the way: it
// is reported and the result is False.
bool TakeEditLock(DbTable &tablelist, const QString &tableName, DbDataSet *screenTable = nullptr,
                  const std::function<void()> &reloadScreen = {});
bool TakeEditLock(const QString &tableName, DbDataSet *screenTable = nullptr,
                  const std::function<void()> &reloadScreen = {});

// Takes the lock of scheSpec without any dialog, for bulk work: a changed
// row is refreshed and tried once more, another PC's lock gives False at
// once, other errors are reported and tried once more. When the lock table
// already holds a pending edit of some other table on this PC, that lock is
// left alone and the result is False.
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

// Saves through the held lock: starts a transaction, runs writeData, stamps
// `LockTime` with now and posts the lock row, applies the cached updates of
// cachedTables, and commits, so the lock goes only with the committed data.
// On any failure the transaction is rolled back (the lock row and the cached
// updates are as before the save), the error goes to the error reporter, the
// lock is kept or released as asked, and the result is False. Saving without
// holding a lock is refused the same way.
bool SaveUnderEditLock(DbTable &tablelist, const std::function<void()> &writeData,
                       const QList<DbDataSet *> &cachedTables = {},
                       TLockOnFailure onFailure = TLockOnFailure::Keep);
bool SaveUnderEditLock(const std::function<void()> &writeData, const QList<DbDataSet *> &cachedTables = {},
                       TLockOnFailure onFailure = TLockOnFailure::Keep);

// Drops a held lock without a stamp; True when one was held. The screen
// reloads its data afterwards.
bool CancelEditLock(DbTable &tablelist);
bool CancelEditLock();

// True when the lock table is in edit or insert state (a lock is held).
bool HoldsEditLock(const DbTable &tablelist);

// The table name of the lock row at the lock table's current row.
QString CurrentLockTableName(const DbTable &tablelist);
