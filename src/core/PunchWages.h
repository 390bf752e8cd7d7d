#pragma once

#include <QDate>
#include <QString>

class DbDataSet;
class DbTable;

// Turning punches into actual times and wages ("丸め・賃金計算").
//
// The time clock, the time-card screen and the time-card import write punches
// into scheCard with `flgSpec` set: the row still waits for its actual times.
// ApplyPendingPunches computes, for every such row, the actual times by the
// rounding rules of CurrentBasicInf and the wage by the pay rates valid on
// the day, writes them into the actual fields (K..., G1-G4) of the scheSpec
// row of that day and employee, and clears the mark (a row left with no
// leave, punch or reason is removed instead); all in one transaction
// under the scheSpec edit lock, so it cannot run while another PC edits the
// planned shifts.

// True when the run was committed (also when nothing was pending). False when
// the scheSpec lock was not obtained (another PC edits the planned shifts;
// no message, nothing changed) or when an error rolled the whole run back
// (reported; every row stays marked; the lock is released). A row whose
// times cannot be computed stays marked and is left out of a committed run.
// A lock already held on this PC (a screen with pending edits) is never
// taken over: the result is False and nothing changes.
bool ApplyPendingPunches();
// The same on the given session's components: its Tablelist, scheSpec and
// scheCard tables (all of one database).
bool ApplyPendingPunches(DbTable &tablelist, DbTable &scheduleTable, DbTable &timeCardTable);

// The first and last day of the time cards waiting for their actual times;
// false (the dates untouched) when none waits. Errors are thrown.
bool PendingPunchDays(QDate &first, QDate &last);

// The script that reads one day's planned rows with their punches, the day's
// holiday flag and the pay rates valid on that day. Its one parameter `Days`
// is the date. It rebuilds the in-memory table MPaytemp on every run.
void GetDayWageSql(QString &text);
