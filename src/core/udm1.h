#pragma once

#include "platform/db/DbTypes.h"

#include <QList>
#include <QObject>
#include <QString>

class DbDatabase;
class DbDataSet;
class DbSession;
class DbTable;

// Settings of the database engine. Our engine keeps one fixed file layout
// (one SQLite file and the lock file in the database folder), so these are
// recorded for what they name rather than applied.
struct TDbEngineSettings {
    bool active = false;
    bool clientEngine = true;
    QString signature = QStringLiteral("lbhg_dnj");
    bool filterRecordCounts = false;
    QString lockFileName = QStringLiteral("zavurad.lck");
    QString tempTableDataExtension = QStringLiteral(".daa");
};

// The data module: the one engine, session "sdbsession" and database
// "zavurad" through which every screen reaches the data, the table
// components that several screens share, and the edit-lock table whose
// state drives the main window's register, cancel and print actions.
// Created first and freed last; GUI thread only.
class Tdm1 : public QObject
{
    Q_OBJECT

public:
    explicit Tdm1(QObject *parent = nullptr);
    ~Tdm1() override;

    static constexpr const char *SessionName = "sdbsession";
    static constexpr const char *DatabaseName = "zavurad";

    TDbEngineSettings dbEngine1;
    DbSession *dbSession1 = nullptr;
    DbDatabase *dbDatabase1 = nullptr;

    // The shared table components, closed until the main window opens them.
    DbTable *tbTables = nullptr;    // Tablelist: the edit-lock rows
    DbTable *tbBasicInf = nullptr;  // BasicInf
    DbTable *tbEmpClass = nullptr;  // clsWorker
    DbTable *tbSection = nullptr;   // clsSection
    DbTable *tbBelong = nullptr;    // clsBelong
    DbTable *tbWorkPost = nullptr;  // clsWorkplace, filter "Name<>null"
    DbTable *tbNote = nullptr;      // clsNotes
    DbTable *tbPattern = nullptr;   // clsPattern
    DbTable *tbNumArnge = nullptr;  // clsNumArnge
    DbTable *tbEtcColor = nullptr;  // clsEtcColor
    DbTable *tbEmployee = nullptr;  // Employee1, filter "RetiCls <> '退職'"
    DbTable *tbCalendar = nullptr;  // Calendar
    DbTable *tbSftHope = nullptr;   // scheHope, look-ups vColor1, vColor2
    DbTable *tbSftSpec = nullptr;   // scheSpec by "Date;Code", look-ups vColor1, vColor2, vVacation
    DbTable *tbSftTmp = nullptr;    // schePaste
    DbTable *tbTimeCard = nullptr;  // scheCard
    DbTable *tbSpecNinji = nullptr; // scheNinji by "Dates;Section;AType"

    // Every shared table component, in the order the main window opens them
    // (the look-up sources before the tables that use them).
    QList<DbTable *> sharedTables() const;

    // The edit-state refresher: from the state of tbTables, status panel 5
    // and the register, cancel and print actions (through the shell's hook).
    void dsTablesStateChange(QObject *sender = nullptr);
    // Progress of a backup or restore: the progress window's gauge, then a
    // short pause so it is seen.
    void dbDatabase1BackupProgress(QObject *sender, int percentDone);
    void dbDatabase1RestoreProgress(QObject *sender, int percentDone);
    // Login of a remote session: the login dialog with the offered user and
    // password; false (stop the login) on cancel.
    bool dbSession1RemoteLogin(QObject *sender, QString &userName, QString &password);

private:
    void syncBasicInfSource(DbState state);
    DbTable *makeTable(const QString &objectName, const QString &tableName);
};

extern Tdm1 *dm1;
