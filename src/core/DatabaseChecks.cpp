/*
 * Reads the settings row and version of the connected database, checks its tables and session, and
 * hands out the private folder of the engine. ReadDatabaseHeader has to run before IsOldDatabase,
 * which only compares the shared DatabaseHeader. The loaders, the header read and the session
 * check turn exceptions into a report and false, while readBasicInfRow and the two table checks
 * let them reach the caller. The private folders given out are remembered for the run, until
 * RemovePrivateDirectories clears them away.
 */
#include "core/DatabaseChecks.h"
#include "core/PrivateFolders.h"

#include "core/DbSchema.h"
#include "core/ErrorReporter.h"
#include "core/SlotList.h"
#include "core/udm1.h"
#include "platform/Exceptions.h"
#include "platform/OwnFolder.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "platform/xwinapi.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <cstdlib>
#include <unistd.h>

TDatabaseHeader DatabaseHeader;

namespace {

// Throws instead of returning null, so callers can use the reference at once. ReadDatabaseHeader
// catches and reports this; AllTablesExist and AllTablesCurrent pass it on.
DbDatabase &connectedDatabase()
{
    if (!dm1 || !dm1->dbDatabase1)
        throw EDatabaseError(QStringLiteral("データモジュールがありません。"));
    return *dm1->dbDatabase1;
}

} // namespace

void readBasicInfRow(const DbDataSet &t, TBasicInf &record)
{
    {
        // A closed table and a table without a row get separate messages. The active check comes
        // first because emptiness means something only for an open dataset.
        if (!t.isActive())
            throw EDatabaseError(QStringLiteral("テーブル BasicInf が開かれていません。"));
        if (t.isEmpty())
            throw EDatabaseError(QStringLiteral("テーブル BasicInf に設定の行がありません。"));
        auto i = [&t](const char *name) { return t.fieldByName(QString::fromLatin1(name))->asInteger(); };
        auto b = [&t](const char *name) { return t.fieldByName(QString::fromLatin1(name))->asBoolean(); };
        auto f = [&t](const char *name) { return t.fieldByName(QString::fromLatin1(name))->asFloat(); };
        auto s = [&t](const char *name) { return t.fieldByName(QString::fromLatin1(name))->asString(); };

        // A fresh record: fields of the row, never left-overs of another
        // database.
        TBasicInf r;
        r.dbName = s("dbName");
        r.Version = s("Version");
        r.StoreNo = s("StoreNo");
        r.StoreName = s("StoreName");
        r.UserName = s("UserName");
        r.ComputerName = s("ComputerName");
        r.UpDate = t.fieldByName(QStringLiteral("UpDate"))->asDate();
        r.Starttime = i("Starttime");
        r.Later = b("Later");
        r.SimeMonth = i("SimeMonth");
        r.SimeMode = i("SimeMode");
        r.SimeDate = i("SimeDate");
        r.Printarea = i("Printarea");
        r.StaffSort = i("StaffSort");
        r.Fixwage = b("Fixwage");
        r.Allo1 = s("Allo1");
        r.Allo2 = s("Allo2");
        r.Allo3 = s("Allo3");
        r.Allo4 = s("Allo4");
        r.SubAllo1 = s("SubAllo1");
        r.SubAllo2 = s("SubAllo2");
        r.SubAllo3 = s("SubAllo3");
        r.SubAllo4 = s("SubAllo4");
        r.SubAllo5 = s("SubAllo5");
        r.EmplTime = i("EmplTime");
        // The slot grid is a byte column, converted to the slot list text. NULL is tested first,
        // so it becomes an empty text without going through the conversion.
        const DbField *grid = t.fieldByName(QStringLiteral("worksch"));
        r.worksch = grid->isNull() ? QString() : slotListFromBytes(grid->asBytes());
        r.Hayade = i("Hayade");
        r.InTime = i("InTime");
        r.KRound1 = i("KRound1");
        r.OutTime = i("OutTime");
        r.KRound2 = i("KRound2");
        r.JituTimeFlg = b("JituTimeFlg");
        r.yondakoku = b("yondakoku");
        r.Kyukei = i("Kyukei");
        r.KRound3 = i("KRound3");
        r.AutoBTime = b("AutoBTime");
        r.hours0 = i("hours0");
        r.hours1 = i("hours1");
        r.hours2 = i("hours2");
        r.hours3 = i("hours3");
        r.ZRate = f("ZRate");
        r.SRate = f("SRate");
        r.HoliPrem = b("HoliPrem");
        r.WarimasiRate = f("WarimasiRate");
        r.HoliWariFlg = b("HoliWariFlg");
        r.BeamEnd = i("BeamEnd");
        r.UsuaTime = f("UsuaTime");
        r.BTimeRate = f("BTimeRate");
        r.Password = s("Password");
        r.Lock_01 = b("Lock_01");
        r.Lock_02 = b("Lock_02");
        r.Lock_03 = b("Lock_03");
        r.Lock_04 = b("Lock_04");
        r.Lock_05 = b("Lock_05");
        r.Lock_06 = b("Lock_06");
        r.Lock_07 = b("Lock_07");
        r.Lock_08 = b("Lock_08");
        r.Lock_09 = b("Lock_09");
        r.Lock_10 = b("Lock_10");
        r.Rate1 = f("Rate1");
        r.Rate2 = f("Rate2");
        r.Rate3 = f("Rate3");
        r.Rate4 = f("Rate4");
        r.Rate5 = f("Rate5");
        r.YosokuKikan = i("YosokuKikan");
        r.ShFontColor = i("ShFontColor");
        r.ShBackColor = i("ShBackColor");
        r.ShiftNoName = s("ShiftNoName");
        r.ShNoFontColor = i("ShNoFontColor");
        r.ShNoBackColor = i("ShNoBackColor");
        r.NikinFlg = b("NikinFlg");
        r.BTimeFlg = b("BTimeFlg");
        r.FreeChar0 = s("FreeChar0");
        r.FreeChar1 = s("FreeChar1");
        r.FreeFloat0 = f("FreeFloat0");
        r.FreeFloat1 = f("FreeFloat1");
        r.FreeInt0 = i("FreeInt0");
        r.FreeInt1 = i("FreeInt1");
        r.FreeBool0 = b("FreeBool0");
        r.FreeBool1 = b("FreeBool1");
        // Assigned last: if any field above throws, the caller still holds its old record in full.
        record = r;
    }
}

bool LoadBasicInfFrom(DbDataSet &table, TBasicInf &record)
{
    // Wraps the throwing reader for callers that only want success or failure; the user sees the
    // error through the reporter.
    try {
        readBasicInfRow(table, record);
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

bool LoadBasicInf(TBasicInf &record)
{
    // The table is dereferenced below, so a missing data module is reported here in the same way
    // as a failed read.
    if (!dm1 || !dm1->tbBasicInf) {
        ShowDatabaseError(EDatabaseError(QStringLiteral("データモジュールがありません。")));
        return false;
    }
    return LoadBasicInfFrom(*dm1->tbBasicInf, record);
}

bool ReadDatabaseHeader()
{
    try {
        DbDatabase &db = connectedDatabase();
        DbTable t(&db, QStringLiteral("BasicInf"));
        // A missing table is an ordinary answer and is not reported, unlike an exception on the
        // way.
        if (!t.exists())
            return false;
        t.open();
        TDatabaseHeader h;
        // The version numbers belong to the table and not to its row, so an empty BasicInf still
        // yields them and only the four texts stay empty.
        h.MajorVersion = int16_t(t.userMajorVersion());
        h.MinorVersion = int16_t(t.userMinorVersion());
        if (!t.isEmpty()) {
            h.dbName = t.fieldByName(QStringLiteral("dbName"))->asString();
            h.Version = t.fieldByName(QStringLiteral("Version"))->asString();
            h.UserName = t.fieldByName(QStringLiteral("UserName"))->asString();
            h.ComputerName = t.fieldByName(QStringLiteral("ComputerName"))->asString();
        }
        t.close();
        // The shared header changes only after everything was read. After a failure it still
        // describes the database read before, so callers must look at the return value.
        DatabaseHeader = h;
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

bool IsOldDatabase()
{
    // Before the first successful ReadDatabaseHeader the major version is 0, which counts as old.
    return DatabaseHeader.MajorVersion < CurrentSchemaMajorVersion;
}

namespace {

// Walks the table list and stops at the first table that fails. With requireCurrent each table
// must also have exactly the current major version, so a newer one fails as well. Nothing is
// caught here.
bool walkTableList(bool requireCurrent)
{
    QStringList list;
    ListTables(list);
    DbDatabase &db = connectedDatabase();
    // The database's tables, read once (their names compare without case,
    // as the database compares them).
    QSet<QString> present;
    for (const QString &name : db.tableNames())
        present.insert(name.toLower());
    for (const QString &line : list) {
        const TableListEntry e = splitTableListLine(line);
        // Only plain names are looked up in the set read above; a name with a backslash is put to
        // the database itself.
        const bool plainName = !e.tableName.contains(QLatin1Char('\\'));
        if (plainName ? !present.contains(e.tableName.toLower()) : !db.tableExists(e.tableName))
            return false;
        // Asked only after the table is known to exist. Without requireCurrent the version is not
        // read at all.
        if (requireCurrent && db.userMajorVersion(e.tableName) != CurrentSchemaMajorVersion)
            return false;
    }
    return true;
}

} // namespace

bool AllTablesExist()
{
    return walkTableList(false);
}

bool AllTablesCurrent()
{
    return walkTableList(true);
}

bool CheckSession()
{
    try {
        if (!dm1 || !dm1->dbSession1 || !dm1->dbSession1->isActive())
            return false;
        // Asking for the time makes the session answer; an active session that returns no valid
        // time counts as failed.
        return dm1->dbSession1->currentDateTime().isValid();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

void GetPrivateDirectory(QString &folder)
{
    folder = GetPrivateDirectory();
}

namespace {

// Each private folder this run gave out, the one in its name or the fresh one
// that stands in for it.
QHash<QString, QString> &privateFolders()
{
    static QHash<QString, QString> folders;
    return folders;
}

} // namespace

QString GetPrivateDirectory()
{
    // The effective user id is part of the name, so users sharing one temporary folder get
    // different names.
    const QString named = GetTempFolder() + QStringLiteral("Velotrim-%1").arg(::geteuid());
    // A reference into the hash: a first call inserts an empty entry, and the assignments below
    // store the choice for later calls. The key is the full path, so another temporary folder gets
    // its own entry. Nothing may insert into the hash while the reference is in use.
    QString &folder = privateFolders()[named];
    // An empty text from ClaimOwnFolder means success. The remembered folder is claimed again on
    // each call; if that fails, the named folder is tried before a fresh one is made.
    if (folder.isEmpty() || !ClaimOwnFolder(folder).isEmpty()) {
        folder = named;
        if (!ClaimOwnFolder(named).isEmpty()) {
            // mkdtemp makes a new folder (0700) that nobody else can have made.
            QByteArray fresh = QFile::encodeName(named + QStringLiteral("-XXXXXX"));
            // Without one the named folder stays, and its use refuses it with
            // the reason.
            if (::mkdtemp(fresh.data()))
                folder = QFile::decodeName(fresh);
        }
    }
    return folder;
}

void RemovePrivateDirectories()
{
    for (const QString &folder : std::as_const(privateFolders())) {
        // A folder that can no longer be claimed as this user's own is left untouched.
        if (!ClaimOwnFolder(folder).isEmpty())
            continue;
        // Has to come before rmdir, which removes only an empty directory. A folder that still
        // holds files therefore stays.
        removeDeadScratchFiles(folder);
        ::rmdir(QFile::encodeName(folder).constData());
    }
    // Forgets the choices, so a later GetPrivateDirectory starts again from the named folder.
    privateFolders().clear();
}
