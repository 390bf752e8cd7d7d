#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// What a 退職日 does to the days already stored for an employee, the same
// for every place that stores one (the employee ledger, the staff import).
// Worked time is never hidden: a punch after the 退職日 refuses it. The
// other rows after it (wishes, plans, time cards without a punch) would be
// neither shown nor counted anywhere, so they are removed with it, under the
// edit locks of their tables. Every routine works on the data module's
// database and throws its errors.

// The tables of an employee's days, in the order the counts below give them:
// wishes (scheHope), plans (scheSpec), time cards (scheCard).
extern const QStringList RowsAfterLeavingTables;

// The last day with a punch of the employee, after the day when it is valid;
// an invalid date when there is none.
QDate LastPunchedDay(const QString &code, const QDate &after = {});

// "退職日 yyyy/MM/dd より後の yyyy/MM/dd に打刻があります": why a 退職日 is
// refused.
QString PunchAfterLeavingText(const QDate &leaving, const QDate &punched);

// The rows of each of RowsAfterLeavingTables after the 退職日.
QList<int> CountRowsAfterLeaving(const QString &code, const QDate &leaving);

// Deletes them, inside the caller's transaction, which holds the locks of
// RowsAfterLeavingTables (StampWrittenTables); the rows deleted per table.
QList<int> RemoveRowsAfterLeaving(const QString &code, const QDate &leaving);
