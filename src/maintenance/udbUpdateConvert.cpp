// The converters of the upgrade: each reads one table of an earlier data
// version, writes its content into the current tables and drops it.

#include "maintenance/udbUpdate.h"

#include "maintenance/MaintenanceSupport.h"
#include "maintenance/OldTimeBars.h"

#include "core/ClosingPeriods.h"
#include "core/DayWage.h"
#include "core/DbSchema.h"
#include "core/ErrorReporter.h"
#include "platform/Exceptions.h"
#include "platform/xwinapi.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uProgBar.h"

#include <QProgressBar>

#include <functional>

namespace {

// Runs a converter's work; an error is shown and makes it false.
bool guarded(const std::function<void()> &work)
{
    // The converters in this file do their work through here, so an error leaves them as a false
    // result rather than an exception. Nothing is undone at this point: statements that ran before
    // the failing one stay in the open transaction, and the false tells the caller to give it up.
    // An exception that does not derive from std::exception passes straight through.
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

void put(DbDataSet &to, const QString &toName, const DbDataSet &from, const QString &fromName)
{
    // The value travels untyped, so the two columns may differ in name. Columns that need a
    // conversion are set by the converters with a typed setter instead.
    to.fieldByName(toName)->setValue(from.fieldByName(fromName)->value());
}

void putSame(DbDataSet &to, const DbDataSet &from, std::initializer_list<const char *> names)
{
    // For columns that kept their name. The names are plain ASCII, hence fromLatin1; a column
    // renamed between the versions goes through put with both names.
    for (const char *name : names)
        put(to, QString::fromLatin1(name), from, QString::fromLatin1(name));
}

// Work posts 9 to 16 of a converted database: no name, these backgrounds.
void AddPaletteWorkPosts(DbDatabase &db)
{
    // Indexed by post - 9, so post 9 takes 9605833 and post 16 takes 42662. The array length and
    // the loop bounds must change together.
    static const int palette[8] = {9605833, 3395271, 32768, 16733695, 10921555, 12632256, 8421504, 42662};
    DbQuery add(&db);
    add.add(QStringLiteral("INSERT INTO clsWorkplace (ID,Color1,Color2,TagNo)"));
    add.add(QStringLiteral("VALUES (:ID,:Color1,:Color2,:TagNo)"));
    // One prepared statement serves the eight rows, with its parameters set again each time. IDs 9
    // to 16 must still be free: both callers empty clsWorkplace and then fill IDs below 9 only.
    // TagNo repeats the ID, and Name is not in the column list.
    for (int post = 9; post <= 16; ++post) {
        add.paramByName(QStringLiteral("ID")).setValue(post);
        add.paramByName(QStringLiteral("Color1")).setValue(0);
        add.paramByName(QStringLiteral("Color2")).setValue(palette[post - 9]);
        add.paramByName(QStringLiteral("TagNo")).setValue(post);
        add.execSql();
    }
}

// The second gauge of the progress window over the rows of one pass.
class RowGauge
{
public:
    // Needs the row count up front, as the gauge runs from 0 to that number. Without a progress
    // window the class does nothing.
    explicit RowGauge(int rows) : m_rows(rows)
    {
        if (fmProgBar) {
            // At least 1, because a QProgressBar with minimum and maximum both 0 shows a busy
            // animation instead of an empty bar.
            fmProgBar->Gauge2->setMaximum(qMax(rows, 1));
            fmProgBar->Gauge2->setValue(0);
            fmProgBar->Gauge2->show();
        }
    }
    // Hides the gauge when the pass goes out of scope, so it disappears also when an exception
    // ends the pass early.
    ~RowGauge()
    {
        if (fmProgBar)
            fmProgBar->Gauge2->hide();
    }
    // Takes the number of rows done, counted from 1. The bar is moved on each 50th row and on the
    // last: with 120 rows it is set at 50, 100 and 120, which spares a repaint per row and still
    // ends full.
    void step(int position)
    {
        if (fmProgBar && (position % 50 == 0 || position == m_rows))
            fmProgBar->Gauge2->setValue(position);
    }

private:
    // The count as given, not raised to 1 as the gauge maximum is; step compares against it to
    // recognise the last row.
    int m_rows;
};

} // namespace

// Loads the day start and the break flag that CalcPatternTimes needs, from BasicInf in its current
// form. ConvertBasicInf therefore has to come before the converters that call this; otherwise they
// work with the defaults 8 and false.
void TfmdbUpdate::ReadNewSettings()
{
    DbDatabase &db = *tbUpdateTable->database();
    // Reset first, so that values of an earlier call cannot survive one of the early exits below
    // or an empty table.
    NewStartTime = 8;
    NewBTimeFlg = false;
    // The version is asked for only once the table is known to exist. A BasicInf that is not yet
    // version 4 is left unread.
    if (!db.tableExists(QStringLiteral("BasicInf")) || db.userMajorVersion(QStringLiteral("BasicInf")) != 4)
        return;
    DbQuery q(&db);
    q.setSqlText(QStringLiteral("SELECT Starttime, BTimeFlg FROM BasicInf"));
    q.open();
    // Only the first row counts. The fields are read by position, so the order in the SELECT
    // matters: 0 is Starttime, 1 is BTimeFlg.
    if (!q.isEmpty()) {
        NewStartTime = q.field(0)->asInteger();
        NewBTimeFlg = q.field(1)->asBoolean();
    }
}

// Removes three tables whose content is not carried over. IF EXISTS lets the same script serve
// databases that hold only some of them, or none.
bool TfmdbUpdate::DropZipTables()
{
    return guarded([this] {
        RunScript({QStringLiteral("DROP TABLE IF EXISTS Post;"), QStringLiteral("DROP TABLE IF EXISTS ZipPost;"),
            QStringLiteral("DROP TABLE IF EXISTS ZipDic")});
    });
}

// Dropped for whatever old version is running, with no content taken over.
bool TfmdbUpdate::DropTimeNumb()
{
    return guarded([this] { RunScript({QStringLiteral("DROP TABLE IF EXISTS TimeNumb")}); });
}

// Also dropped without a version check and without taking anything over.
bool TfmdbUpdate::DropTablelst()
{
    return guarded([this] { RunScript({QStringLiteral("DROP TABLE IF EXISTS Tablelst")}); });
}

// Acts on version 3 alone; for another version it reports success, so the walk goes on.
bool TfmdbUpdate::DropTimeCard()
{
    if (OldMajorVersion != 3)
        return true;
    return guarded([this] { RunScript({QStringLiteral("DROP TABLE IF EXISTS TimeCard")}); });
}

// The one converter here that acts on version 4: scheMast is dropped without its content being
// taken over.
bool TfmdbUpdate::DropScheMast()
{
    if (OldMajorVersion != 4)
        return true;
    return guarded([this] { RunScript({QStringLiteral("DROP TABLE IF EXISTS scheMast")}); });
}

// Despite its name, OldBasicInf has the current layout: it is built from the current definition of
// BasicInf under a temporary name, because the old BasicInf still occupies the real one.
// ConvertBasicInf fills it and then renames it.
bool TfmdbUpdate::CreateOldBasicInf()
{
    return guarded([this] {
        const SchemaTable *basic = schemaTableByName(QStringLiteral("BasicInf"));
        QString text;
        GetCreateTableSql(basic->id, text);
        // The generated text can hold more than one statement; section keeps what stands before
        // the first ";\n", which is the CREATE TABLE the parser expects.
        DbTableDef def = DbDdl::parseCreateTable(text.section(QStringLiteral(";\n"), 0, 0));
        def.name = QStringLiteral("OldBasicInf");
        // The changed default reaches the converted row as well, since ConvertBasicInf starts each
        // column at the default of this definition. FreeChar0 is thus "-" after the conversion.
        for (DbFieldDef &f : def.fields)
            if (f.name == QLatin1String("FreeChar0"))
                f.defaultValue = QStringLiteral("-");
        DbDatabase &db = *tbUpdateTable->database();
        // Frees the temporary name first, so that the creation does not collide with a table
        // already called that.
        db.dropTable(def.name, true);
        db.createTable(def, false);
    });
}

// Builds the single settings row in OldBasicInf, then swaps that table in for BasicInf. Three old
// layouts are known, 2.x, 3.0 and 3.2; another version leaves the table alone and returns true.
// tbUpdateTable must stand at the old BasicInf when this is called.
bool TfmdbUpdate::ConvertBasicInf()
{
    const bool v2 = OldMajorVersion == 2;
    const bool v30 = OldMajorVersion == 3 && OldMinorVersion == 0;
    const bool v32 = OldMajorVersion == 3 && OldMinorVersion == 2;
    if (!v2 && !v30 && !v32)
        return true;
    // The helper has its own guard and has already shown its error, so the false is just passed
    // on.
    if (!CreateOldBasicInf())
        return false;
    return guarded([&] {
        DbDatabase &db = *tbUpdateTable->database();
        DbQuery to(&db);
        to.setSqlText(QStringLiteral("SELECT * FROM OldBasicInf"));
        to.setRequestLive(true);
        to.open();
        tbUpdateTable->open();
        // The row stays pending until post below. Defaults go in first and old values over them,
        // so a column that a version does not supply keeps its default.
        to.append();
        // Every column starts at the default of its definition.
        for (const DbFieldDef &f : db.tableDef(QStringLiteral("OldBasicInf")).fields)
            if (f.defaultValue.isValid())
                to.fieldByName(f.name)->setValue(f.defaultValue);
        DbTable &from = *tbUpdateTable;
        putSame(to, from, {"StoreNo", "StoreName"});
        // These two come from the session running the upgrade, not from the old row.
        to.fieldByName(QStringLiteral("UserName"))->setAsString(GetLoginUserName());
        to.fieldByName(QStringLiteral("ComputerName"))->setAsString(GetLocalComputerName());
        putSame(to, from, {"Starttime", "Later", "StaffSort", "Allo1", "Allo2", "Allo3", "Allo4"});
        // The closing month, mode and day change their names: KMonth, KRound4 and KSimebi become
        // SimeMonth, SimeMode and SimeDate.
        put(to, QStringLiteral("SimeMonth"), from, QStringLiteral("KMonth"));
        put(to, QStringLiteral("SimeMode"), from, QStringLiteral("KRound4"));
        put(to, QStringLiteral("SimeDate"), from, QStringLiteral("KSimebi"));
        // Version 2 does not supply these columns, here and in the later blocks with the same
        // test, so its row keeps the defaults set above.
        if (!v2) {
            put(to, QStringLiteral("Printarea"), from, QStringLiteral("TimeMode"));
            put(to, QStringLiteral("Fixwage"), from, QStringLiteral("RateFlg"));
        }
        // The old bar is text and the new one bytes. Slots15 tells the decoder which slot width
        // the text was written in, and the column kind tells it which table's form to expect.
        to.fieldByName(QStringLiteral("worksch"))
            ->setAsBytes(DecodeOldTimeBar(from.fieldByName(QStringLiteral("AlloTime"))->asString(),
                TOldBarColumn::BasicInfAlloTime, Slots15 != 0));
        putSame(to, from, {"Hayade", "KRound1", "KRound2"});
        put(to, QStringLiteral("InTime"), from, QStringLiteral("Tikoku"));
        put(to, QStringLiteral("OutTime"), from, QStringLiteral("Soutai"));
        if (!v2)
            put(to, QStringLiteral("yondakoku"), from, QStringLiteral("CalcBTime"));
        // Only 3.2 supplies Kyukei and KRound3. Versions 2.x and 3.0 get a fixed 1 in both,
        // whatever the definition's default is.
        if (v32) {
            putSame(to, from, {"Kyukei", "KRound3"});
        } else {
            to.fieldByName(QStringLiteral("Kyukei"))->setAsInteger(1);
            to.fieldByName(QStringLiteral("KRound3"))->setAsInteger(1);
        }
        if (!v2)
            putSame(to, from, {"ZRate", "SRate", "HoliPrem"});
        // The rate is a number, fraction and all.
        to.fieldByName(QStringLiteral("WarimasiRate"))
            ->setAsFloat(from.fieldByName(QStringLiteral("WarimasiRate"))->asFloat());
        putSame(to, from, {"BeamEnd", "Password"});
        if (!v2) {
            // Written explicitly for version 3, like Lock_10 below: neither is read from the old
            // table. Version 2 keeps the defaults for the whole block.
            to.fieldByName(QStringLiteral("HoliWariFlg"))->setAsBoolean(false);
            putSame(to, from,
                {"Lock_01", "Lock_02", "Lock_03", "Lock_04", "Lock_05", "Lock_06", "Lock_07", "Lock_08", "Lock_09"});
            to.fieldByName(QStringLiteral("Lock_10"))->setAsBoolean(false);
            put(to, QStringLiteral("NikinFlg"), from, QStringLiteral("KinFlg"));
        }
        // Converted databases start with this flag off. ReadNewSettings later reads it back as
        // NewBTimeFlg, so it also affects the pattern hours worked out after this step.
        to.fieldByName(QStringLiteral("BTimeFlg"))->setAsBoolean(false);
        to.post();
        // The order matters from here on. The row is posted and both cursors are closed before the
        // tables they read are dropped or renamed, and the old BasicInf must be gone before its
        // name can be given to the new table.
        to.close();
        tbUpdateTable->close();
        db.dropTable(QStringLiteral("BasicInf"), true);
        db.renameTable(QStringLiteral("OldBasicInf"), QStringLiteral("BasicInf"));
    });
}

// Splits the one lookup table of version 2 by number range: 101 to 110 become worker classes 1 to
// 10, and 201 to 208 become work posts 1 to 8. Number 203, for instance, gives work post 203 - 200
// = 3.
bool TfmdbUpdate::ConvertOnespost()
{
    if (OldMajorVersion != 2)
        return true;
    return guarded([this] {
        // A statement is spread over several list entries and ends at its ";", so the semicolons
        // decide where one stops. Worker classes without a name are left out, while work posts are
        // taken with or without one.
        RunScript({QStringLiteral("DELETE FROM clsWorker;"), QStringLiteral("INSERT INTO clsWorker (ID, Name)"),
            QStringLiteral("SELECT No-100, Post FROM Onespost"),
            QStringLiteral("WHERE No BETWEEN 101 AND 110 AND Post IS NOT NULL;"),
            QStringLiteral("DELETE FROM clsWorkplace;"), QStringLiteral("INSERT INTO clsWorkplace (ID, Name, Color2, TagNo)"),
            QStringLiteral("SELECT No-200, Post, Color, CAST(ColorNo AS INT) FROM Onespost"),
            QStringLiteral("WHERE No BETWEEN 201 AND 208")});
        // Comes after the script, which has just emptied clsWorkplace and used IDs 1 to 8; running
        // it earlier would have its rows deleted again.
        AddPaletteWorkPosts(*tbUpdateTable->database());
        RunScript({QStringLiteral("DROP TABLE IF EXISTS Onespost")});
    });
}

// Copies version 3 classes with their IDs unchanged. Rows already in clsWorker are deleted first
// so that they cannot clash with the copied IDs.
bool TfmdbUpdate::ConvertEmpClass()
{
    if (OldMajorVersion != 3)
        return true;
    return guarded([this] {
        RunScript({QStringLiteral("DELETE FROM clsWorker;"), QStringLiteral("INSERT INTO clsWorker (ID, Name)"),
            QStringLiteral("SELECT ID, Name FROM EmpClass;"), QStringLiteral("DROP TABLE IF EXISTS EmpClass")});
    });
}

// Fills clsSection from version 3 with one script, keeping the IDs, and from version 2 row by row,
// giving new ones. Both ways leave out the section named "共通".
bool TfmdbUpdate::ConvertSection()
{
    if (OldMajorVersion == 3)
        return guarded([this] {
            RunScript({QStringLiteral("DELETE FROM clsSection;"), QStringLiteral("INSERT INTO clsSection (ID,Name,Color1)"),
                QStringLiteral("SELECT ID, Name, Color FROM Section"), QStringLiteral("WHERE (Name<>'共通');"),
                QStringLiteral("DROP TABLE IF EXISTS Section")});
        });
    if (OldMajorVersion != 2)
        return true;
    // The version 2 path takes only the name from the old table and numbers the sections in
    // reading order.
    return guarded([this] {
        RunScript({QStringLiteral("DELETE FROM clsSection")});
        DbTable &from = *tbUpdateTable;
        from.open();
        DbQuery add(from.database());
        add.setSqlText(QStringLiteral("INSERT INTO clsSection (ID,Name) VALUES (:ID,:Name)"));
        int id = 0;
        for (from.first(); !from.eof(); from.next()) {
            const QString name = from.fieldByName(QStringLiteral("Name"))->asString();
            if (name == QStringLiteral("共通"))
                continue;
            // The number is raised only for a row that is kept, so the IDs have no gap: the rows
            // "共通", "A", "B" give A the ID 1 and B the ID 2.
            add.paramByName(QStringLiteral("ID")).setValue(++id);
            add.paramByName(QStringLiteral("Name")).setValue(name);
            add.execSql();
        }
        // The cursor is closed before its table is dropped.
        from.close();
        RunScript({QStringLiteral("DROP TABLE IF EXISTS Section")});
    });
}

// Version 3 only, with the IDs kept. The old Color goes to Color2 here, whereas ConvertSection
// puts it in Color1.
bool TfmdbUpdate::ConvertAffiliat()
{
    if (OldMajorVersion != 3)
        return true;
    return guarded([this] {
        RunScript({QStringLiteral("DELETE FROM clsBelong;"), QStringLiteral("INSERT INTO clsBelong (ID,Name,Color2)"),
            QStringLiteral("SELECT ID, Name, Color FROM Affiliat;"), QStringLiteral("DROP TABLE IF EXISTS Affiliat")});
    });
}

// Version 3 only. The old colour becomes Color2, and ColorNo is cast to an integer to serve as
// TagNo.
bool TfmdbUpdate::ConvertWorkPost()
{
    if (OldMajorVersion != 3)
        return true;
    return guarded([this] {
        // Only IDs below 9 are copied: AddPaletteWorkPosts inserts 9 to 16 right after, and an old
        // row with one of those IDs would clash with it.
        RunScript({QStringLiteral("DELETE FROM clsWorkplace;"), QStringLiteral("INSERT INTO clsWorkplace (ID,Name,Color2,TagNo)"),
            QStringLiteral("SELECT ID, Name, Color, CAST(ColorNo AS INT) FROM WorkPost"),
            QStringLiteral("WHERE ID < 9;"), QStringLiteral("DROP TABLE IF EXISTS WorkPost")});
        AddPaletteWorkPosts(*tbUpdateTable->database());
    });
}

// Version 3 notes are copied in one script with their IDs and colours. Version 2 notes go row by
// row and are numbered from 1, with the ID and the text alone written.
bool TfmdbUpdate::ConvertNote()
{
    if (OldMajorVersion == 3)
        return guarded([this] {
            RunScript({QStringLiteral("DELETE FROM clsNotes;"), QStringLiteral("INSERT INTO clsNotes (ID,Name,Color1)"),
                QStringLiteral("SELECT ID, Note, Color FROM Note;"), QStringLiteral("DROP TABLE IF EXISTS Note")});
        });
    if (OldMajorVersion != 2)
        return true;
    return guarded([this] {
        RunScript({QStringLiteral("DELETE FROM clsNotes;")});
        DbTable &from = *tbUpdateTable;
        from.open();
        DbQuery add(from.database());
        add.add(QStringLiteral("INSERT INTO clsNotes (ID,Name)"));
        add.add(QStringLiteral("VALUES (:ID,:Name)"));
        int id = 0;
        for (from.first(); !from.eof(); from.next()) {
            // No row is skipped here, so the ID is simply the position of the row in the walk.
            add.paramByName(QStringLiteral("ID")).setValue(++id);
            add.paramByName(QStringLiteral("Name")).setValue(from.fieldByName(QStringLiteral("Note"))->value());
            add.execSql();
        }
        from.close();
        RunScript({QStringLiteral("DROP TABLE IF EXISTS Note")});
    });
}

// Rebuilds clsPattern from the old patterns. The hours are not copied but worked out again from
// the decoded bar, under the converted settings.
bool TfmdbUpdate::ConvertPattern()
{
    if (OldMajorVersion != 2 && OldMajorVersion != 3)
        return true;
    return guarded([this] {
        // Must precede the loop, as CalcPatternTimes takes the day start and the break flag from
        // the fields this sets.
        ReadNewSettings();
        RunScript({QStringLiteral("DELETE FROM clsPattern;")});
        DbQuery to(tbUpdateTable->database());
        to.setSqlText(QStringLiteral("Select * From clsPattern"));
        to.setRequestLive(true);
        to.open();
        DbTable &from = *tbUpdateTable;
        from.open();
        const bool v2 = OldMajorVersion == 2;
        for (from.first(); !from.eof(); from.next()) {
            // Versions 2 and 3 store the bar in different forms, so the decoder is told which. The
            // decoded bytes serve twice, for the hours and for the worksch column, which keeps the
            // two in step.
            const QByteArray bar = DecodeOldTimeBar(from.fieldByName(QStringLiteral("ShiftStr"))->asString(),
                v2 ? TOldBarColumn::PatternV2 : TOldBarColumn::PatternV3, Slots15 != 0);
            const TPatternTimes times = CalcPatternTimes(bar, NewStartTime, NewBTimeFlg);
            to.append();
            putSame(to, from, {"ID", "Name", "Note"});
            to.fieldByName(QStringLiteral("worksch"))->setAsBytes(bar);
            to.fieldByName(QStringLiteral("Stime"))->setAsFloat(times.Stime);
            to.fieldByName(QStringLiteral("Etime"))->setAsFloat(times.Etime);
            to.fieldByName(QStringLiteral("Atime"))->setAsFloat(times.Atime);
            // Old patterns hold at most one colour of their own and the new table wants two. With
            // version 3, an old Color1 of 255 becomes Color2 = 255 with Color1 = 0 when
            // OldReversal is set; otherwise it stays Color1 = 255 and Color2 takes OldBackColor.
            // Version 2 gets two fixed values.
            if (v2) {
                to.fieldByName(QStringLiteral("Color1"))->setAsInteger(0);
                to.fieldByName(QStringLiteral("Color2"))->setAsInteger(16777215);
            } else if (OldReversal) {
                to.fieldByName(QStringLiteral("Color1"))->setAsInteger(0);
                put(to, QStringLiteral("Color2"), from, QStringLiteral("Color1"));
            } else {
                put(to, QStringLiteral("Color1"), from, QStringLiteral("Color1"));
                to.fieldByName(QStringLiteral("Color2"))->setAsInteger(OldBackColor);
            }
            to.post();
        }
        from.close();
        to.close();
        RunScript({QStringLiteral("DROP TABLE IF EXISTS Pattern")});
    });
}

// Moves the employees into Employee1 with a single INSERT ... SELECT whose two column lists are
// put together per version. ConvertPaySalary looks up IDs in Employee1, so the employees have to
// be converted before the wages.
bool TfmdbUpdate::ConvertEmployee()
{
    return guarded([this] {
        RunScript({QStringLiteral("DELETE FROM Employee1")});
        const bool v2 = OldMajorVersion == 2;
        const bool v30 = OldMajorVersion == 3 && OldMinorVersion == 0;
        const bool v32 = OldMajorVersion == 3 && OldMinorVersion == 2;
        if (!v2 && !v30 && !v32)
            return;
        const QString same = QStringLiteral("Code, Name, Furigana, Birthday, Sex, Bloodtype, EntranceDay, LeavingDay, "
                                            "RetiCls, Address0, Address1, Address2, Tel, Fax, Portable, eMail, "
                                            "ClsTraffic, Commtime, CommSection, Note");
        // The two lists are matched by position, so whatever is added to one must be added to the
        // other at the same place. For version 2 the tail pairs Type with Employ, Class with
        // SecName, Post with WorkName, Bmp with Image, PostNo with ZipCode, and TRUE with
        // eMailchk.
        QString into = same + QStringLiteral(", Employ, SecName, WorkName, Image, ZipCode, eMailchk");
        QString select = same;
        if (v2) {
            select += QStringLiteral(", Type, Class, Post, Bmp, PostNo, TRUE");
        } else if (v30) {
            into += QStringLiteral(", AffName");
            select += QStringLiteral(", Type, SecName, Post, Bmp, PostNo, TRUE, AffName");
        } else {
            into += QStringLiteral(", AffName");
            select += QStringLiteral(", Employ, SecName, WorkName, Bmp, ZipCode, TRUE, AffName");
        }
        RunScript({QStringLiteral("INSERT INTO Employee1 (%1)").arg(into),
            QStringLiteral("SELECT %1 FROM Employee;").arg(select), QStringLiteral("DROP TABLE IF EXISTS Employee")});
    });
}

// Fills Employee2, one row per wage period. 3.2 is copied column for column; 2.x and 3.0 go row by
// row, because their rows hold a year from which the start date of the period has to be worked
// out.
bool TfmdbUpdate::ConvertPaySalary()
{
    // The old table is PaySalar in 3.2 and PaySalary before that. The name is taken from the table
    // the walk stands at, for the DROP at the end.
    const QString table = tbUpdateTable->tableName();
    const bool v2 = OldMajorVersion == 2;
    const bool v30 = OldMajorVersion == 3 && OldMinorVersion == 0;
    const bool v32 = OldMajorVersion == 3 && OldMinorVersion == 2;
    if (!v2 && !v30 && !v32)
        return true;
    return guarded([&] {
        DbDatabase &db = *tbUpdateTable->database();
        RunScript({QStringLiteral("DELETE FROM Employee2;")});
        if (v32) {
            // The names are the same on both sides, so one list serves the INSERT and the SELECT
            // and the order cannot drift apart.
            const QString columns = QStringLiteral(
                "Code, Payday, Hourpay1, Hourpay2, Hourpay3, Hourpay4, Dailywag, ComExp, Adjustme, Hourpay11, "
                "Hourpay22, Hourpay33, Hourpay44, Dailywag2, ComExp2, Adjustme2, HolidFlg, Salary, Numday, ExpPass, "
                "Numday1, Memo");
            RunScript({QStringLiteral("INSERT INTO Employee2 (%1)").arg(columns),
                QStringLiteral("SELECT %1 FROM PaySalar").arg(columns)});
        } else {
            DbQuery to(&db);
            to.setSqlText(QStringLiteral("SELECT * FROM Employee2"));
            to.setRequestLive(true);
            to.open();
            DbQuery from(&db);
            if (v2) {
                from.setSqlText(QStringLiteral("SELECT * FROM PaySalary"));
            } else {
                // Version 3.0 spreads a year's wages over two rows, one with HTingin False and one
                // with True. The join puts them side by side: P supplies the first set of columns,
                // and A the second under names such as Hourlypay11. Being an outer join, it keeps
                // a P row that has no partner, with nulls for the second set. Rows of a PayGroup
                // other than 13 are not taken.
                from.add(QStringLiteral("SELECT P.Code, P.Nendo, P.Month, P.PayGroup, P.HTingin,"));
                from.add(QStringLiteral("P.Salary, P.Numday, P.ExpPass, P.Numday1, P.HolidayFlg,"));
                from.add(QStringLiteral("P.Hourlypay1, P.Hourlypay2, P.Hourlypay3, P.Hourlypay4,"));
                from.add(QStringLiteral("P.Dailywages, P.Adjustment, P.ComExp,"));
                from.add(QStringLiteral("A.Hourlypay1 AS Hourlypay11, A.Hourlypay2 AS Hourlypay22,"));
                from.add(QStringLiteral("A.Hourlypay3 AS Hourlypay33, A.Hourlypay4 AS Hourlypay44,"));
                from.add(QStringLiteral("A.Dailywages AS Dailywages2, A.ComExp AS ComExp2,"));
                from.add(QStringLiteral("A.Adjustment AS Adjustment2 "));
                from.add(QStringLiteral("FROM PaySalary P"));
                from.add(QStringLiteral("LEFT OUTER JOIN PaySalary A"));
                from.add(QStringLiteral(" ON (A.Code=P.Code"));
                from.add(QStringLiteral(" AND A.Nendo=P.Nendo"));
                from.add(QStringLiteral(" AND A.PayGroup=13"));
                from.add(QStringLiteral(" AND A.HTingin=True)"));
                from.add(QStringLiteral("WHERE P.PayGroup=13 AND P.HTingin=False"));
            }
            from.open();
            // Day zero of the Delphi and OLE date count. It is declared outside the loop on
            // purpose of the fallback below: a version 2 row without a usable period keeps the
            // payday of the row before it, or this date if there was none.
            QDate payday(1899, 12, 30);
            for (; !from.eof(); from.next()) {
                const DbField *yearField = from.fieldByName(v2 ? QStringLiteral("SDate") : QStringLiteral("Nendo"));
                // A null year counts as year 1, which still makes a valid QDate, so such a row
                // goes through the same calculation as the others.
                const int year = yearField->isNull() ? 1 : yearField->asInteger();
                // With year 2003 and OldClosingMonth 4 this is 2003-04-01, and the payday is the
                // start of the closing period found for it. A month outside 1 to 12 makes the date
                // invalid, and then CalcClosingPeriod is not called at all. Version 3.0 treats a
                // missing period as an error that ends the conversion.
                const QDate month(year, OldClosingMonth, 1);
                TPeriod period;
                if (month.isValid() && CalcClosingPeriod(OldClosingDay, OldClosingMode, period, month))
                    payday = period.Start;
                else if (!v2)
                    throw EDatabaseError(
                        QStringLiteral("%1年の締め日から給与期間を求められません。").arg(year));
                to.append();
                to.fieldByName(QStringLiteral("Code"))->setValue(from.fieldByName(QStringLiteral("Code"))->value());
                to.fieldByName(QStringLiteral("Payday"))->setAsDate(payday);
                for (int i = 1; i <= 4; ++i)
                    put(to, QStringLiteral("Hourpay%1").arg(i), from, QStringLiteral("Hourlypay%1").arg(i));
                put(to, QStringLiteral("Dailywag"), from, QStringLiteral("Dailywages"));
                putSame(to, from, {"ComExp", "Salary", "Numday"});
                put(to, QStringLiteral("Adjustme"), from, QStringLiteral("Adjustment"));
                // The second wage set comes from the joined row, which only the 3.0 query has; the
                // version 2 query offers no such columns.
                if (v30) {
                    // arg replaces both %1 markers with the same number, so i = 2 copies
                    // Hourlypay22 to Hourpay22.
                    for (int i = 1; i <= 4; ++i)
                        put(to, QStringLiteral("Hourpay%1%1").arg(i), from, QStringLiteral("Hourlypay%1%1").arg(i));
                    put(to, QStringLiteral("Dailywag2"), from, QStringLiteral("Dailywages2"));
                    putSame(to, from, {"ComExp2", "ExpPass", "Numday1"});
                    put(to, QStringLiteral("Adjustme2"), from, QStringLiteral("Adjustment2"));
                }
                to.post();
            }
            // Both queries are closed before the script below updates Employee2 and drops the
            // table being read.
            from.close();
            to.close();
        }
        // Each wage row takes its employee's ID.
        RunScript({QStringLiteral("UPDATE Employee2"),
            QStringLiteral(" SET ID=(SELECT B.ID FROM Employee1 B WHERE B.Code=Employee2.Code);"),
            QStringLiteral("DROP TABLE IF EXISTS %1").arg(table)});
    });
}

// Serves the versions up to 3. The old table has one memo per day, the new one a memo with a start
// and an end, so Date is written three times: a memo of 3 May gets Sdate1 and Edate1 both on 3
// May.
bool TfmdbUpdate::ConvertCalenSch()
{
    if (OldMajorVersion > 3)
        return true;
    return guarded([this] {
        RunScript({QStringLiteral("DELETE FROM Calendar;"), QStringLiteral("INSERT INTO Calendar (Date,Holiday,Sdate1,Edate1,Memo1)"),
            QStringLiteral("SELECT Date,Holiday,Date,Date,Memo "), QStringLiteral("FROM CalenSch;"),
            QStringLiteral("DROP TABLE IF EXISTS CalenSch")});
    });
}

// Moves the version 3 wishes into scheHope. The hours are copied as stored, and only the bar is
// decoded anew.
bool TfmdbUpdate::ConvertShiftHop()
{
    if (OldMajorVersion != 3)
        return true;
    return guarded([this] {
        RunScript({QStringLiteral("DELETE FROM scheHope;")});
        DbQuery to(tbUpdateTable->database());
        // A live query over the emptied table serves as the way in: rows are appended and posted
        // through it, not inserted by statement.
        to.setSqlText(QStringLiteral("SELECT * FROM scheHope"));
        to.setRequestLive(true);
        to.open();
        DbTable &from = *tbUpdateTable;
        from.open();
        RowGauge gauge(from.recordCount());
        // Handed to the decoder with each row. Declared inside the loop it would start at 0 every
        // time and the carry-over would be lost. It also makes the reading order of the rows part
        // of the result.
        int previous = 0; // carried from row to row
        int position = 0;
        for (from.first(); !from.eof(); from.next()) {
            to.append();
            putSame(to, from, {"Code", "Date", "Shift", "StartTime", "EndTime", "BreakTime", "TotalTime"});
            to.fieldByName(QStringLiteral("worksch"))
                ->setAsBytes(DecodeOldTimeBar(from.fieldByName(QStringLiteral("ShiftStr"))->asString(),
                    TOldBarColumn::HopeOrTemplateV3, Slots15 != 0, previous));
            to.post();
            gauge.step(++position);
        }
        from.close();
        to.close();
        RunScript({QStringLiteral("DROP TABLE IF EXISTS ShiftHop")});
    });
}

// Takes over the version 3 rows of ShiftType 3 as schePaste rows of ShiftType 5. Rows of other
// types go away with the old table.
bool TfmdbUpdate::ConvertShiftTmp()
{
    if (OldMajorVersion != 3)
        return true;
    return guarded([this] {
        RunScript({QStringLiteral("DELETE FROM schePaste;")});
        DbQuery to(tbUpdateTable->database());
        to.setSqlText(QStringLiteral("SELECT * FROM schePaste"));
        to.setRequestLive(true);
        to.open();
        DbTable &from = *tbUpdateTable;
        // Set before the table is opened, so the walk meets only the rows wanted.
        from.setFilter(QStringLiteral("ShiftType=3"));
        from.setFiltered(true);
        from.open();
        int previous = 0; // carried from row to row
        for (from.first(); !from.eof(); from.next()) {
            to.append();
            to.fieldByName(QStringLiteral("ShiftType"))->setAsInteger(5);
            putSame(to, from, {"Code", "Date", "Shift"});
            to.fieldByName(QStringLiteral("worksch"))
                ->setAsBytes(DecodeOldTimeBar(from.fieldByName(QStringLiteral("ShiftStr"))->asString(),
                    TOldBarColumn::HopeOrTemplateV3, Slots15 != 0, previous));
            to.post();
        }
        from.close();
        // tbUpdateTable is shared with the other converters, so the filter has to come off again;
        // left on, it would be applied to whatever table is opened next.
        from.setFiltered(false);
        from.setFilter(QString());
        to.close();
        RunScript({QStringLiteral("DROP TABLE IF EXISTS ShiftTmp")});
    });
}

// Converts the schedule, the one old table that feeds several new ones. Version 2 mixes wishes,
// plans and paste rows in it and is read in three passes; version 3 is read once into scheSpec. In
// both cases the time card columns then go to scheCard by script, and ShiftSch is dropped last,
// since each step reads it.
bool TfmdbUpdate::ConvertShiftSch()
{
    if (OldMajorVersion != 2 && OldMajorVersion != 3)
        return true;
    return guarded([this] {
        // The settings are needed for the version 2 wish rows, whose hours are worked out with
        // CalcPatternTimes. BasicInf has to be converted by then.
        ReadNewSettings();
        DbDatabase &db = *tbUpdateTable->database();
        if (OldMajorVersion == 2) {
            // One pass: the old ShiftType to select, the table that receives it, the form of its
            // bar, and the columns that keep their names.
            struct Pass {
                int type;
                const char *target;
                TOldBarColumn column;
                std::initializer_list<const char *> same;
            };
            const Pass passes[] = {
                {1, "scheHope", TOldBarColumn::ShiftSchV2Wish, {"Code", "Date", "Shift"}},
                {2, "scheSpec", TOldBarColumn::ShiftSchV2Plan,
                    {"Code", "Date", "Shift", "StartTime", "EndTime", "BreakTime", "TotalTime", "Allo1Time",
                        "Allo2Time", "Allo3Time", "Allo4Time", "Wages", "Note", "KStartTime", "KEndTime",
                        "KBreakTime", "KTotalTime", "KAllo1Time", "KAllo2Time", "KAllo3Time", "KAllo4Time", "KWages"}},
                {3, "schePaste", TOldBarColumn::ShiftSchV2Paste,
                    {"Code", "Date", "Shift", "StartTime", "EndTime", "BreakTime", "TotalTime"}},
            };
            // Each pass empties its own target and opens its own pair of queries, closed again
            // before the next pass.
            for (const Pass &pass : passes) {
                const QString target = QString::fromLatin1(pass.target);
                RunScript({QStringLiteral("DELETE FROM %1;").arg(target)});
                DbQuery to(&db);
                to.setSqlText(QStringLiteral("SELECT * FROM %1").arg(target));
                to.setRequestLive(true);
                to.open();
                DbQuery from(&db);
                from.setSqlText(QStringLiteral("SELECT * FROM ShiftSch WHERE ShiftType=%1").arg(pass.type));
                from.open();
                RowGauge gauge(from.recordCount());
                int position = 0;
                for (; !from.eof(); from.next()) {
                    // A null bar is an empty one; each row starts afresh.
                    const QByteArray bar = DecodeOldTimeBar(
                        from.fieldByName(QStringLiteral("ShiftStr"))->asString(), pass.column, false);
                    to.append();
                    // Old type 3 becomes 5 in schePaste, the same value ConvertShiftTmp writes for
                    // version 3. The other two targets get no ShiftType.
                    if (pass.type == 3)
                        to.fieldByName(QStringLiteral("ShiftType"))->setAsInteger(5);
                    putSame(to, from, pass.same);
                    to.fieldByName(QStringLiteral("worksch"))->setAsBytes(bar);
                    if (pass.type == 1) {
                        // The wish line's hours, as the pattern master works them out.
                        const TPatternTimes times = CalcPatternTimes(bar, NewStartTime, NewBTimeFlg);
                        to.fieldByName(QStringLiteral("StartTime"))->setAsFloat(times.Stime);
                        to.fieldByName(QStringLiteral("EndTime"))->setAsFloat(times.Etime);
                    } else if (pass.type == 2) {
                        put(to, QStringLiteral("StTime1"), from, QStringLiteral("StartTime1"));
                        put(to, QStringLiteral("EdTime1"), from, QStringLiteral("EndTime1"));
                        put(to, QStringLiteral("StTime2"), from, QStringLiteral("StartTime2"));
                        put(to, QStringLiteral("EdTime2"), from, QStringLiteral("EndTime2"));
                    }
                    to.post();
                    gauge.step(++position);
                }
                from.close();
                to.close();
            }
            // Time card data sits on the plan rows, hence ShiftType=2. A row gets a card only if
            // at least one of the three columns is filled, so days without any card data leave no
            // empty rows.
            RunScript({QStringLiteral("DELETE FROM scheCard;"), QStringLiteral("INSERT INTO scheCard"),
                QStringLiteral("(Date, Code, Vacation, KSTime, KETime)"),
                QStringLiteral("SELECT Date, Code, Vacation, KSTime, KETime"), QStringLiteral("FROM ShiftSch"),
                QStringLiteral("WHERE ShiftType=2 AND (Vacation IS NOT NULL OR KSTime IS NOT NULL OR KETime IS NOT "
                               "NULL);"),
                QStringLiteral("DROP TABLE IF EXISTS ShiftSch")});
            return;
        }

        // Minor version 2 has extra columns: KBreak1 to KBreak3, G3 and G4 for scheSpec, and
        // KTime0 to KTime5 for scheCard. Any other minor version must not have them read.
        const bool minor2 = OldMinorVersion == 2;
        RunScript({QStringLiteral("DELETE FROM scheSpec;")});
        DbQuery to(&db);
        to.setSqlText(QStringLiteral("SELECT * FROM scheSpec"));
        to.setRequestLive(true);
        to.open();
        DbQuery from(&db);
        from.setSqlText(QStringLiteral("SELECT * FROM ShiftSch"));
        from.setRequestLive(true);
        from.open();
        RowGauge gauge(from.recordCount());
        int position = 0;
        for (; !from.eof(); from.next()) {
            // The guard is per row: one bad row is noted and left out instead of ending the whole
            // conversion, unlike in the other converters.
            try {
                to.append();
                putSame(to, from, {"Date", "Code"});
                if (!from.fieldByName(QStringLiteral("Shift"))->isNull())
                    putSame(to, from, {"Shift"});
                // Planned hours and pay are taken only from a row with a planned total above 0.
                // Otherwise those columns stay unset, while the date, code, note, bar and vacation
                // are still written.
                if (from.fieldByName(QStringLiteral("TotalTime"))->asFloat() > 0) {
                    putSame(to, from,
                        {"StartTime", "EndTime", "BreakTime", "TotalTime", "Allo1Time", "Allo2Time", "Allo3Time",
                            "Allo4Time", "Nikyu", "Jikyu", "Pay", "ComExp", "Adjust", "Wages"});
                    put(to, QStringLiteral("StTime1"), from, QStringLiteral("StartTime1"));
                    put(to, QStringLiteral("EdTime1"), from, QStringLiteral("EndTime1"));
                    put(to, QStringLiteral("StTime2"), from, QStringLiteral("StartTime2"));
                    put(to, QStringLiteral("EdTime2"), from, QStringLiteral("EndTime2"));
                }
                putSame(to, from, {"Note"});
                // The same test for the K columns, made on their own total, so a row can bring
                // either group, both or neither.
                if (from.fieldByName(QStringLiteral("KTotalTime"))->asFloat() > 0)
                    putSame(to, from,
                        {"KStartTime", "KEndTime", "KBreakTime", "KTotalTime", "KAllo1Time", "KAllo2Time",
                            "KAllo3Time", "KAllo4Time", "KNikyu", "KJikyu", "KPay", "KComExp", "KAdjust", "KWages",
                            "G1", "G2"});
                to.fieldByName(QStringLiteral("worksch"))
                    ->setAsBytes(DecodeOldTimeBar(from.fieldByName(QStringLiteral("ShiftStr"))->asString(),
                        TOldBarColumn::ShiftSchV3, Slots15 != 0));
                // The old column holds text and scheSpec a number, so VacationCode translates it.
                // The scheCard script further down copies the old column as it is.
                to.fieldByName(QStringLiteral("Vacation"))
                    ->setAsInteger(VacationCode(from.fieldByName(QStringLiteral("Vacation"))->asString()));
                if (minor2)
                    putSame(to, from, {"KBreak1", "KBreak2", "KBreak3", "G3", "G4"});
                to.post();
            } catch (const std::exception &) {
                // The conversion's transaction is gone: nothing more may be written.
                if (!db.inTransaction())
                    throw;
                // The row stays out; the operator is told which after the run.
                if (to.state() == DbState::Insert)
                    to.cancel();
                SkippedScheduleRows << QStringLiteral("%1 %2").arg(
                    from.fieldByName(QStringLiteral("Date"))->asString(),
                    from.fieldByName(QStringLiteral("Code"))->asString());
            }
            // Outside the try block, so skipped rows count too and the gauge still reaches its
            // end.
            gauge.step(++position);
        }
        from.close();
        to.close();
        // This script reads ShiftSch directly, not the rows just written, so a row left out of
        // scheSpec can still get its card.
        QStringList card{QStringLiteral("DELETE FROM scheCard;"), QStringLiteral("INSERT INTO scheCard")};
        if (minor2) {
            const QString columns = QStringLiteral(
                "(Date, Code, Vacation, KSTime, KETime, KTime0, KTime1, KTime2, KTime3, KTime4, KTime5)");
            // mid(1, size - 2) strips the outer brackets, turning "(Date, ..., KTime5)" into
            // "Date, ..., KTime5". The INSERT and the SELECT thus share one list and stay in the
            // same order.
            card << columns << QStringLiteral("SELECT ") + columns.mid(1, columns.size() - 2)
                 << QStringLiteral("FROM ShiftSch")
                 << QStringLiteral("WHERE Vacation IS NOT NULL OR KSTime IS NOT NULL OR KETime IS NOT NULL OR"
                                   " KTime0 IS NOT NULL OR KTime1 IS NOT NULL OR KTime2 IS NOT NULL OR KTime3 IS NOT "
                                   "NULL OR KTime4 IS NOT NULL OR KTime5 IS NOT NULL;");
        } else {
            card << QStringLiteral("(Date, Code, Vacation, KSTime, KETime)")
                 << QStringLiteral("SELECT Date, Code, Vacation, KSTime, KETime") << QStringLiteral("FROM ShiftSch")
                 << QStringLiteral("WHERE Vacation IS NOT NULL OR KSTime IS NOT NULL OR KETime IS NOT NULL;");
        }
        // Last, after the card rows have been read. From then on a skipped row is known in the run
        // only through SkippedScheduleRows.
        card << QStringLiteral("DROP TABLE IF EXISTS ShiftSch");
        RunScript(card);
    });
}
