#pragma once

#include <QString>

class DbDatabase;

// The record of an upgrade while it runs: a file beside its safety backup
// ("shift400.bkp.running") naming the database, the backup and every table
// with its user version as it was before the run. The running program holds
// a lock on it, which the system gives back when the program dies: a record
// that nobody holds is what a run left that did not end. The conversion is
// one transaction, so such a database normally is either as it was or
// wholly converted; RecoverInterruptedUpgrade finds out which, puts back
// from the safety backup one that is neither, and tells the operator.
class UpgradeJournal
{
public:
    UpgradeJournal() = default;
    ~UpgradeJournal(); // gives the lock back, the record stays
    UpgradeJournal(const UpgradeJournal &) = delete;
    UpgradeJournal &operator=(const UpgradeJournal &) = delete;

    // Written and flushed to the disk after the safety backup was made and
    // before anything changes. Throws when it cannot be written, or when
    // another living run holds the record of that backup.
    void begin(const QString &backupPath, DbDatabase &db);
    // The run ended and the database is whole: the record goes.
    void finish();

private:
    QString m_path;
    int m_fd = -1;
};

// Looks for the records of upgrades of the connected database that did not
// end, and for each: says that the interrupted run changed nothing (its
// safety backup is removed), or that it had finished (the backup stays, as
// after any run), or puts the tables back from the safety backup. Records of
// living runs and of other databases are left alone. Messages to the
// operator; errors go to the error reporter and keep the record for a later
// attempt.
void RecoverInterruptedUpgrade();
