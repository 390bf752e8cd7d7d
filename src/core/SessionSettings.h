#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// How the program reaches its database: the per-PC session settings kept in
// section "Session Info" of the settings file, the engine and session
// set-up, the connection of database "zavurad", the sample database folder,
// the list of recently used database folders and the names of the safety
// backups taken before an older database is upgraded.

// The session settings record. The main window holds the one in force and a
// copy taken before a connection dialog.
struct TSessionInfo {
    // Capacities of the text fields, in CP932 bytes.
    static constexpr int PathCapacity = 255;
    static constexpr int ShortCapacity = 64;

    QString FileDirectory;
    QString LocalDatabase; // a folder, or "<サンプルデータ>"; never cut (see EstablishConnection)
    QString RemoteDatabase;
    QString PrivateDir;
    uint8_t LockProtocol = 0; // 0 pessimistic, other optimistic
    uint8_t LockRetryCount = 5;
    uint16_t LockWaitTime = 100; // milliseconds
    bool ForceBufferFlush = false;
    bool StrictChangeDetection = false;
    uint16_t ProgressSteps = 20;
    uint8_t SessionType = 0; // 0 local, 1 remote
    QString RemoteHost;
    QString RemoteAddress = QStringLiteral("127.0.0.1");
    uint16_t RemotePort = 12005;
    QString RemoteService;
    uint8_t RemoteCompression = 0;
    bool RemoteTrace = false;
    bool RemotePing = false;
    uint16_t RemotePingInterval = 60; // seconds
    uint16_t RemoteTimeout = 300;     // seconds
    bool RemoteEncryption = false;
    QString RemoteEncryptionPassword = QStringLiteral("quintabrake");
    QString RemoteUser;
    QString RemoteUserPassword;

    bool operator==(const TSessionInfo &) const = default;
};

struct TBackupPaths {
    QString FullPath;    // folder + file name
    QString FileName;
    QString Description; // the description stored inside the backup
};

// The text that stands for the sample database in the settings and the
// connection dialog.
inline const QString SampleDatabaseMarker = QStringLiteral("<サンプルデータ>");
// The sample database's folder name.
inline const QString SampleDatabaseFolderName = QStringLiteral("stSample4");
// The most folders the database history keeps.
constexpr int DatabaseHistoryLength = 16;

// The program's folder "Morvandelle" under the local application-data
// folder, created when missing; without a trailing separator.
QString GetProgramDataFolder();
// The sample database folder "stSample4" inside it (not created here).
QString GetSampleDatabaseDir();

// Configures the engine (signature, lock file, temporary files).
void SetupDatabaseEngine();
// Fills a record from section "Session Info" of IniSettings. A number that
// does not fit its field takes the field's default; all such keys are named
// in one warning. The session type is never read: every load is local.
void LoadSessionInfo(TSessionInfo &info);
// Writes "FileDirectory" and "LocalDatabase"; nothing else is ever written.
void SaveSessionPaths(const TSessionInfo &info);
// The local database folder the settings name; empty or the marker give the
// sample folder.
QString GetLocalDatabaseDir();
// The folder a record's LocalDatabase stands for.
QString resolveLocalDatabase(const QString &localDatabase);

void LoadDatabaseHistory(QStringList &list);
void SaveDatabaseHistory(const QStringList &list);

// Sets up the data module's session from the record (closing the database and
// deactivating the session first). Errors go to the error reporter. The
// caller activates the session afterwards.
void ConfigureSession(const TSessionInfo &info);
// Connects the data module's database "zavurad" to the folder (or remote
// database) of the record and registers the two table passwords. Errors go to
// the error reporter; returns false then or for an unknown session type.
bool EstablishConnection(const TSessionInfo &info);

// The safety backup of a database about to be upgraded from formatVersion
// ("2.00", "3.00"/"300", "3.20"/"320", "4.00"/"400"); folder ends with a
// separator. False and paths untouched for any other version.
bool GetUpgradeBackupPaths(const QString &folder, const QString &formatVersion, TBackupPaths &paths);
