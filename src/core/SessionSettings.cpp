/*
 * Turns the settings file's entries into a session record and uses that record to set up the data
 * module's session and database. LoadSessionInfo fills the record, ConfigureSession copies it into
 * the session, and EstablishConnection opens the local folder or remote database it names, going
 * back through ConfigureSession when a remote session's settings no longer match. The functions
 * share IniSettings and dm1, which may both be null: without settings the defaults apply and
 * nothing is saved, without the data module connecting reports an error. Folder history and
 * upgrade backup names are handled here too.
 */
#include "core/SessionSettings.h"

#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/SampleDatabase.h"
#include "core/udm1.h"
#include "platform/Codec.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbSession.h"
#include "platform/xwinapi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {

const QString SessionSection = QStringLiteral("Session Info");
const QString HistorySection = QStringLiteral("DBHistory");

// Reads the numeric keys of the session section, remembering the ones whose
// value does not fit the field, so that they can be named in one message.
class RangedReader
{
public:
    // T sets the accepted range. "LockRetryCount=300" read as uint8_t exceeds 255, so the default
    // 5 is returned and the pair is kept for the warning; -1 is refused the same way.
    template <typename T>
    T read(const QString &key, T defaultValue)
    {
        if (!IniSettings)
            return defaultValue;
        const QString raw = IniSettings->readString(SessionSection, key, QString()).trimmed();
        if (raw.isEmpty())
            return defaultValue;
        bool ok = false;
        // Parsing into 64 bits first lets an oversized number be seen instead of wrapping into the
        // field. Text too long even for qint64 fails here and gives the default without being
        // listed as refused.
        const qint64 value = raw.toLongLong(&ok);
        if (!ok) // not a whole number: the settings object gives the default too
            return defaultValue;
        if (value < qint64(std::numeric_limits<T>::min()) || value > qint64(std::numeric_limits<T>::max())) {
            m_refused << key + u'=' + raw;
            return defaultValue;
        }
        return T(value);
    }

    bool readBool(const QString &key, bool defaultValue)
    {
        return IniSettings ? IniSettings->readBool(SessionSection, key, defaultValue) : defaultValue;
    }

    const QStringList &refused() const { return m_refused; }

private:
    QStringList m_refused;
};

// The capacity counts CP932 bytes, not characters: 40 kanji take 80 bytes and exceed a limit of
// 64. A capacity of 0 turns cutting off.
QString readText(const QString &key, const QString &defaultValue, int capacity)
{
    const QString value = IniSettings ? IniSettings->readString(SessionSection, key, defaultValue) : defaultValue;
    return capacity > 0 ? Codec::cutCp932(value, capacity) : value;
}

} // namespace

QString GetProgramDataFolder()
{
    // Made when missing; the path is returned even when that fails.
    return QDir::cleanPath(GetLocalAppDataFolder(QStringLiteral("\\Morvandelle\\")));
}

QString GetSampleDatabaseDir()
{
    return QDir(GetProgramDataFolder()).filePath(SampleDatabaseFolderName);
}

QString resolveLocalDatabase(const QString &localDatabase)
{
    // Trimming serves only the comparison. Any other folder name goes back exactly as given,
    // including blanks around it.
    const QString trimmed = localDatabase.trimmed();
    if (trimmed.isEmpty() || trimmed == SampleDatabaseMarker)
        return GetSampleDatabaseDir();
    return localDatabase;
}

QString GetLocalDatabaseDir()
{
    // The sample folder is the fallback both when the key is absent and when there is no settings
    // object at all.
    const QString sample = GetSampleDatabaseDir();
    const QString value =
        IniSettings ? IniSettings->readString(SessionSection, QStringLiteral("LocalDatabase"), sample) : sample;
    return resolveLocalDatabase(value);
}

void LoadSessionInfo(TSessionInfo &info)
{
    RangedReader r;
    // Starting from a new record means the fields not read below, such as ForceBufferFlush and
    // ProgressSteps, get their declared defaults, whatever the caller's record held before.
    TSessionInfo fresh;
    fresh.FileDirectory = readText(QStringLiteral("FileDirectory"), GetMyDocumentsFolder(), TSessionInfo::PathCapacity);
    // A folder name is never cut: a cut name would be another folder. The
    // connection refuses one that is too long.
    fresh.LocalDatabase = readText(QStringLiteral("LocalDatabase"), GetLocalDatabaseDir(), 0);
    fresh.RemoteDatabase = readText(QStringLiteral("RemoteDatabase"), QString(), TSessionInfo::PathCapacity);
    fresh.PrivateDir = GetPrivateDirectory();
    fresh.LockProtocol = r.read<uint8_t>(QStringLiteral("LockProtocol"), 0);
    fresh.LockRetryCount = r.read<uint8_t>(QStringLiteral("LockRetryCount"), 5);
    fresh.LockWaitTime = r.read<uint16_t>(QStringLiteral("LockWaitTime"), 100);
    fresh.RemoteHost = readText(QStringLiteral("RemoteHost"), QString(), TSessionInfo::PathCapacity);
    fresh.RemoteAddress =
        readText(QStringLiteral("RemoteAddress"), QStringLiteral("127.0.0.1"), TSessionInfo::PathCapacity);
    fresh.RemotePort = r.read<uint16_t>(QStringLiteral("RemotePort"), 12005);
    fresh.RemoteService = readText(QStringLiteral("RemoteService"), QString(), TSessionInfo::PathCapacity);
    fresh.RemoteCompression = r.read<uint8_t>(QStringLiteral("RemoteCompression"), 0);
    fresh.RemoteEncryption = r.readBool(QStringLiteral("RemoteEncrypt"), false);
    fresh.RemoteEncryptionPassword =
        readText(QStringLiteral("RemoteEncryptPwd"), QStringLiteral("quintabrake"), TSessionInfo::ShortCapacity);
    fresh.RemoteUser = readText(QStringLiteral("RemoteUser"), QString(), TSessionInfo::ShortCapacity);
    fresh.RemoteUserPassword = readText(QStringLiteral("RemoteUserPassword"), QString(), TSessionInfo::ShortCapacity);
    fresh.RemoteTrace = r.readBool(QStringLiteral("RemoteTracing"), false);
    fresh.RemotePing = r.readBool(QStringLiteral("RemotePinging"), false);
    fresh.RemotePingInterval = r.read<uint16_t>(QStringLiteral("RemotePingInterval"), 60);
    fresh.RemoteTimeout = r.read<uint16_t>(QStringLiteral("RemoteTimeout"), 300);
    fresh.SessionType = 0;
    // The caller's record is replaced in one step and before the warning appears, so it is already
    // complete while the message is shown.
    info = fresh;

    if (!r.refused().isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("設定ファイルの値が範囲外のため、既定値を使用します。\n[%1] %2")
                                .arg(SessionSection, r.refused().join(QStringLiteral(", "))),
                            Dialogs::MsgType::Warning, Dialogs::mbOK);
    }
}

void SaveSessionPaths(const TSessionInfo &info)
{
    if (!IniSettings)
        return;
    // The folder is written as the record holds it, so the sample marker stays a marker in the
    // file and is resolved again at each use.
    IniSettings->writeString(SessionSection, QStringLiteral("FileDirectory"), info.FileDirectory);
    IniSettings->writeString(SessionSection, QStringLiteral("LocalDatabase"), info.LocalDatabase);
}

void LoadDatabaseHistory(QStringList &list)
{
    // Cleared before the early return, so that a missing settings file yields an empty list and
    // not the caller's old entries.
    list.clear();
    if (!IniSettings || !QFileInfo::exists(IniSettings->fileName()))
        return;
    for (int i = 0; i < DatabaseHistoryLength; ++i) {
        // Empty slots are skipped, so positions in the list need not match the key numbers: with
        // only History0 and History2 filled, the latter becomes entry 1.
        const QString value = IniSettings->readString(HistorySection, QStringLiteral("History%1").arg(i), QString());
        if (!value.isEmpty())
            list << value;
    }
}

void SaveDatabaseHistory(const QStringList &list)
{
    if (!IniSettings)
        return;
    for (int i = 0; i < list.size(); ++i)
        IniSettings->writeString(HistorySection, QStringLiteral("History%1").arg(i), list.at(i));
}

bool GetUpgradeBackupPaths(const QString &folder, const QString &formatVersion, TBackupPaths &paths)
{
    struct Known {
        // Up to two spellings of one version; an unused second slot is null. The search must skip
        // null, because it would compare equal to an empty version string and pick the first row.
        const char *versions[2];
        const char *fileName;
        const char *description;
    };
    static const Known known[] = {
        {{"2.00", nullptr}, "shift200.bkp", "Zavurad2.00"},
        {{"3.00", "300"}, "shift300.bkp", "Zavurad300"},
        {{"3.20", "320"}, "shift320.bkp", "Zavurad320"},
        {{"4.00", "400"}, "shift400.bkp", "Zavurad400"},
    };
    // The match is exact apart from surrounding blanks: " 300 " finds shift300.bkp, while "3.0"
    // finds nothing. The file name is then appended directly to the folder, hence the separator
    // the caller must supply.
    const QString v = formatVersion.trimmed();
    for (const Known &k : known) {
        for (const char *spelling : k.versions) {
            if (spelling && v == QLatin1String(spelling)) {
                paths.FileName = QString::fromLatin1(k.fileName);
                paths.Description = QString::fromLatin1(k.description);
                paths.FullPath = folder + paths.FileName;
                return true;
            }
        }
    }
    return false;
}

void SetupDatabaseEngine()
{
    if (!dm1)
        return;
    // Our engine has one fixed file layout; the settings are kept so that what
    // the program asked for can still be read back.
    TDbEngineSettings &e = dm1->dbEngine1;
    // The engine is switched off while its settings change and on again once all are in place;
    // keep new settings between the two assignments.
    e.active = false;
    e.clientEngine = true;
    e.signature = QStringLiteral("lbhg_dnj");
    e.filterRecordCounts = false;
    e.lockFileName = QStringLiteral("zavurad.lck");
    e.tempTableDataExtension = QStringLiteral(".daa");
    e.active = true;
}

namespace {

// What a server session is configured with: the record's remote fields, the
// login typed into the login dialog in place of its user and password.
DbRemoteSettings remoteSettingsOf(const TSessionInfo &info)
{
    DbRemoteSettings r;
    r.host = info.RemoteHost;
    r.address = info.RemoteAddress;
    r.port = info.RemotePort;
    r.service = info.RemoteService;
    r.compression = info.RemoteCompression;
    r.trace = info.RemoteTrace;
    r.ping = info.RemotePing;
    r.pingInterval = info.RemotePingInterval;
    r.timeout = info.RemoteTimeout;
    r.encryption = info.RemoteEncryption;
    r.encryptionPassword = info.RemoteEncryptionPassword;
    // A typed login replaces user and password together, so a typed name is never paired with the
    // stored password. As the result is also compared in EstablishConnection, a new login alone
    // causes a reconfiguration.
    r.user = RemoteLoginGiven ? RemoteLoginUser : info.RemoteUser;
    r.password = RemoteLoginGiven ? RemoteLoginPassword : info.RemoteUserPassword;
    r.database = info.RemoteDatabase;
    return r;
}

} // namespace

void ConfigureSession(const TSessionInfo &info)
{
    try {
        if (!dm1)
            throw EDatabaseError(QStringLiteral("データモジュールがありません。"));
        // The database is closed before the session it runs on. Both stay closed when the session
        // type is unknown, and that case returns without a message.
        dm1->dbDatabase1->close();
        dm1->dbSession1->close();
        if (info.SessionType > 1)
            return;
        DbSession &s = *dm1->dbSession1;
        s.setSessionType(info.SessionType == 0 ? DbSession::SessionType::Local : DbSession::SessionType::Remote);
        s.setSessionName(QString::fromLatin1(Tdm1::SessionName));
        s.setPrivateDir(info.PrivateDir);
        s.setForceBufferFlush(info.ForceBufferFlush);
        s.setStrictChangeDetection(info.StrictChangeDetection);
        s.setLockProtocol(info.LockProtocol == 0 ? DbSession::LockProtocol::Pessimistic
                                                 : DbSession::LockProtocol::Optimistic);
        s.setLockRetryCount(info.LockRetryCount);
        s.setLockWaitTime(info.LockWaitTime);
        s.setProgressSteps(info.ProgressSteps);
        // Server settings are passed on only for a remote session; a local one ignores the
        // record's remote fields.
        if (info.SessionType == 1)
            s.setRemoteSettings(remoteSettingsOf(info));
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

bool EstablishConnection(const TSessionInfo &info)
{
    if (info.SessionType > 1)
        return false;
    try {
        if (!dm1)
            throw EDatabaseError(QStringLiteral("データモジュールがありません。"));
        // Checked before anything is closed, so a refused name leaves the current connection as it
        // was. The limit is inclusive: 255 bytes pass, 256 do not. Remote connections skip the
        // test because they don't use this folder.
        if (info.SessionType == 0 && Codec::cp932Length(info.LocalDatabase) > TSessionInfo::PathCapacity) {
            // Cutting the name would point at another folder.
            Dialogs::messageDlg(QStringLiteral("データベースのフォルダ名が長すぎます（%1バイトまで）。\n%2")
                                    .arg(TSessionInfo::PathCapacity)
                                    .arg(info.LocalDatabase),
                                Dialogs::MsgType::Warning, Dialogs::mbOK);
            return false;
        }
        DbDatabase &db = *dm1->dbDatabase1;
        db.close();
        if (info.SessionType == 0) {
            // Both paths are cleaned before comparing, so a trailing separator or doubled slash
            // still identifies the sample folder. An existing sample is left alone by the builder,
            // which makes the call harmless on later connections; on failure it has already
            // reported the error.
            const QString folder = resolveLocalDatabase(info.LocalDatabase);
            // The program ships without a database: the sample is built the
            // first time it is asked for.
            if (QDir::cleanPath(folder) == QDir::cleanPath(GetSampleDatabaseDir()) && !CreateSampleDatabase(folder))
                return false;
            // Must follow the sample build, which works through this same database object and
            // leaves it disconnected.
            db.setDirectory(folder);
        }
        else {
            DbSession &session = *db.session();
            // A server session works on one database with the settings it
            // was configured with: another database, or server fields
            // changed since (the options' remote page), take a new
            // configuration.
            if (session.sessionType() != DbSession::SessionType::Remote
                || !(session.remoteSettings() == remoteSettingsOf(info))) {
                ConfigureSession(info);
                // ConfigureSession reports its own errors and returns nothing, so the session type
                // is looked at again to notice a set-up that stopped before making the session
                // remote.
                if (session.sessionType() != DbSession::SessionType::Remote)
                    return false;
            }
            db.setRemoteDatabase(info.RemoteDatabase);
        }
        DbSession &s = *db.session();
        // The passwords go in after any reconfiguration and before the open, so they are
        // registered on the session that the open will use.
        s.addPassword(QString::fromLatin1(TablePassword1));
        s.addPassword(QString::fromLatin1(TablePassword2));
        // A refused folder is left exactly as it was: the engine takes away
        // whatever its attempt made.
        db.open();
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}
