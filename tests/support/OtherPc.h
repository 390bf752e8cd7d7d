#pragma once

#include "core/DbSchema.h"
#include "core/EditLocks.h"
#include "core/RowsAfterLeaving.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "support/ServerDb.h"

#include <memory>

// A PC without screens reads everything now: its lock table's rows, and the
// baseline of every lock, as its screens note theirs when they read.
inline void NoteEveryLockBaseline(DbTable &locks)
{
    if (locks.isActive() && locks.state() == DbState::Browse)
        locks.refresh();
    QStringList names;
    DbQuery q(locks.database());
    q.setSqlText(QStringLiteral("SELECT TableName FROM Tablelist"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        names << q.field(0)->asString();
    q.close();
    for (const QString &name : std::as_const(names))
        NoteLockBaseline(locks, name);
}

// Another PC's save of an employee's 退職日 (in 在籍区分 退職) that removes
// nothing: her row alone changes, and no lock moves.
inline void SetLeavingDayOn(DbDatabase &db, const QString &code, const QDate &day)
{
    DbQuery leave(&db);
    leave.setSqlText(QStringLiteral("UPDATE Employee1 SET RetiCls='退職', LeavingDay=? WHERE Code=?"));
    leave.params(0).setValue(day);
    leave.params(1).setValue(code);
    leave.execSql();
}

// Another PC: a session of its own on a shop folder, with its lock table
// open and every baseline noted (it has just read). An edit lock it still holds is given back when it goes. It tries a
// lock held elsewhere once more after 10 ms, unless told otherwise.
struct OtherPc
{
    DbSession session {QStringLiteral("otherpc")};
    std::unique_ptr<DbDatabase> db;
    std::unique_ptr<DbTable> locks;
    explicit OtherPc(const QString &folder, int lockRetryCount = 1, int lockWaitTime = 10)
    {
        session.setLockRetryCount(lockRetryCount);
        session.setLockWaitTime(lockWaitTime);
        session.addPassword(QString::fromLatin1(TablePassword1));
        session.addPassword(QString::fromLatin1(TablePassword2));
        db = std::make_unique<DbDatabase>(&session, QStringLiteral("zavurad"));
        ServerDb::setDirectory(*db, folder);
        db->open();
        locks = std::make_unique<DbTable>(db.get(), QStringLiteral("Tablelist"));
        locks->open();
        NoteEveryLockBaseline(*locks);
    }
    ~OtherPc()
    {
        if (locks && HoldsEditLock(*locks))
            CancelEditLock(*locks);
    }
};

// Another PC's ledger save of an employee's 退職日 (in 在籍区分 退職) whose
// wishes, plans and time cards after it go with it, as when its user answers
// Yes to removing them: the rows go and the edit locks of their tables move,
// so that every other PC meets the change at its next edit.
inline void RetireWithRowsAfterOn(const QString &folder, const QString &code, const QDate &day)
{
    OtherPc other(folder);
    DbTransaction transaction(*other.db);
    const std::unique_ptr<DbTable> stamped = StampWrittenTables(*other.locks, RowsAfterLeavingTables);
    for (const QString &table : RowsAfterLeavingTables) {
        DbQuery remove(other.db.get());
        remove.setSqlText(QStringLiteral("DELETE FROM %1 WHERE Code=? AND Date>?").arg(table));
        remove.params(0).setValue(code);
        remove.params(1).setValue(day);
        remove.execSql();
    }
    SetLeavingDayOn(*other.db, code, day);
    transaction.commit();
}
