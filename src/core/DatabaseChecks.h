#pragma once

#include "core/BasicInfRecord.h"

#include <QString>

#include <cstdint>

class DbDataSet;

// The identity and version of the connected database.
struct TDatabaseHeader {
    int16_t MajorVersion = 0; // user major version of table BasicInf
    int16_t MinorVersion = 0;
    QString dbName;
    QString Version;
    QString UserName;
    QString ComputerName;
};
extern TDatabaseHeader DatabaseHeader;

// Copies the current row of the data module's table BasicInf into a fresh
// record and replaces the given one only when the whole row was read; a NULL
// column reads as 0, False or an empty text (a NULL worksch as an empty slot
// list). Errors go to the error reporter; returns false then.
bool LoadBasicInf(TBasicInf &record);
// The same from any dataset positioned on a BasicInf row.
bool LoadBasicInfFrom(DbDataSet &table, TBasicInf &record);
// Reads the current BasicInf row of a dataset into record (replaced only when
// the whole row was read); throws on failure.
void readBasicInfRow(const DbDataSet &table, TBasicInf &record);

// False when table BasicInf does not exist (or cannot be read: reported);
// otherwise fills DatabaseHeader.
bool ReadDatabaseHeader();
// True when the BasicInf read by ReadDatabaseHeader is of a format older than
// the current major version 4.
bool IsOldDatabase();
// Every table of the table list exists.
bool AllTablesExist();
// Every listed table exists at user major version 4.
bool AllTablesCurrent();
// The session is active and answers; errors reported, inactive gives false
// silently.
bool CheckSession();
// The engine's private folder: this user's own folder "Velotrim-<uid>" in the
// temporary folder, made 0700 when missing, or a fresh one of this user's
// beside it when another user took that name (see core/PrivateFolders.h).
void GetPrivateDirectory(QString &folder);
QString GetPrivateDirectory();
