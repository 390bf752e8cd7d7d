/*
 * Keeps the database's tables as data and derives from it the creation SQL, the layout checks and
 * the default rows. buildSchema fills one list on first use, and the lookups by id or name, the
 * table listings and GetCreateTableSql read it from there. SchemaTableDefinition parses the
 * generated SQL back into a definition, which ProgramTableLayout holds against a table found in a
 * file. CreateMissingTables walks the listing, runs the SQL of each absent table, inserts its seed
 * rows in the same transaction and finally restores lost rows of Tablelist. Table ids are more
 * than labels: 10, 16 and 18 are treated specially in several places.
 */
#include "core/DbSchema.h"

#include "core/ErrorReporter.h"
#include "core/ShellHooks.h"
#include "core/StaffQueries.h"
#include "core/udm1.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "platform/xwinapi.h"

#include <QHash>

#include <array>
#include <optional>

const char *const TablePassword1 = "kmpr@jiXoz";
const char *const TablePassword2 = "yhwoka3rlu";

namespace {

// Columns written as "Name TYPE[=default]" separated by "|", so that each
// table reads like its declaration.
std::vector<SchemaField> parseFields(const QString &text)
{
    // Each item is cut at its first equals sign and its declaration at the first blank: "Color2
    // INTEGER=16777215" gives the name Color2, the type INTEGER and the default 16777215. Every
    // item therefore needs a blank between name and type, and no default may contain a bar.
    std::vector<SchemaField> fields;
    // Empty parts are skipped, so a doubled or trailing bar left by joining pieces adds no
    // nameless column.
    const QStringList items = text.split(u'|', Qt::SkipEmptyParts);
    for (const QString &raw : items) {
        const QString item = raw.trimmed();
        SchemaField f;
        const int eq = item.indexOf(u'=');
        const QString decl = eq < 0 ? item : item.left(eq);
        // The default stays SQL text and goes unchanged behind DEFAULT, so string defaults carry
        // their own single quotes, as in 'Zavurad', while CURRENT_DATE and FALSE stand bare.
        if (eq >= 0)
            f.defaultValue = item.mid(eq + 1);
        const int blank = decl.indexOf(u' ');
        f.name = decl.left(blank);
        f.engineType = decl.mid(blank + 1).trimmed();
        fields.push_back(f);
    }
    return fields;
}

// "Prefix" + first..last, for the numbered column families.
QString numbered(const QString &prefix, int first, int last, const QString &typeAndDefault)
{
    // The result has no bar at either end, so the caller puts one between this family and its
    // neighbours. SubAllo from 1 to 5 gives "SubAllo1 VARCHAR(14)|" and so on up to SubAllo5.
    QStringList out;
    for (int i = first; i <= last; ++i)
        out << prefix + QString::number(i) + u' ' + typeAndDefault;
    return out.join(u'|');
}

// Like numbered, but with the number padded to two digits: Lock_ from 1 to 10 gives Lock_01 to
// Lock_10. The two are not interchangeable, since the padding is part of the column name.
QString numbered2(const QString &prefix, int first, int last, const QString &typeAndDefault)
{
    QStringList out;
    for (int i = first; i <= last; ++i)
        out << prefix + QString::number(i).rightJustified(2, u'0') + u' ' + typeAndDefault;
    return out.join(u'|');
}

// The two colour columns shared by the list masters. clsEtcColor does not use them in the end: it
// spells out its own pair with the two defaults swapped.
const QString colourPair = QStringLiteral("Color1 INTEGER=0|Color2 INTEGER=16777215");

// Builds the tables in order of id, which is also the order in which they are listed and created.
// Column order matters as well: ProgramTableLayout compares columns position by position, and
// takes a table of the current version without comparing them, so a changed column list needs a
// new schema version.
std::vector<SchemaTable> buildSchema()
{
    std::vector<SchemaTable> t;

    SchemaTable basic;
    basic.id = 1;
    basic.name = QStringLiteral("BasicInf");
    basic.description = QStringLiteral("基本情報");
    // RecordID is not among the columns below. GetCreateTableSql recognises this exact key and
    // writes no PRIMARY KEY clause for the table.
    basic.primaryKey = {QStringLiteral("RecordID")};
    basic.encrypted = true;
    // The seed of this table sets only UserName and ComputerName, so the single row of a new
    // database gets its other settings from the defaults written here; a column without a default
    // starts as null.
    basic.fields = parseFields(
        QStringLiteral("dbName VARCHAR(20)='Zavurad'|Version VARCHAR(20)='400'|StoreNo VARCHAR(16)|"
                       "StoreName VARCHAR(40)|UserName VARCHAR(16)|ComputerName VARCHAR(16)|"
                       "UpDate DATE=CURRENT_DATE|Starttime SMALLINT=8|Later BOOLEAN=FALSE|"
                       "SimeMonth SMALLINT=1|SimeMode SMALLINT=0|SimeDate SMALLINT=5|Printarea SMALLINT=1|"
                       "StaffSort SMALLINT=1|Fixwage BOOLEAN=FALSE|"
                       "Allo1 VARCHAR(10)='時間１'|Allo2 VARCHAR(10)='時間２'|Allo3 VARCHAR(10)='時間３'|"
                       "Allo4 VARCHAR(10)='時間４'|")
        + numbered(QStringLiteral("SubAllo"), 1, 5, QStringLiteral("VARCHAR(14)"))
        + QStringLiteral("|EmplTime SMALLINT|worksch BYTES(120)|Hayade SMALLINT=1|InTime SMALLINT=1|"
                         "KRound1 SMALLINT=1|OutTime SMALLINT=1|KRound2 SMALLINT=1|JituTimeFlg BOOLEAN=FALSE|"
                         "yondakoku BOOLEAN=FALSE|Kyukei SMALLINT=1|KRound3 SMALLINT=1|AutoBTime BOOLEAN=FALSE|"
                         "hours0 INTEGER=0|hours1 INTEGER=0|hours2 INTEGER=45|hours3 INTEGER=60|"
                         "ZRate FLOAT=1.25|SRate FLOAT=0.25|HoliPrem BOOLEAN=FALSE|WarimasiRate FLOAT=1.35|"
                         "HoliWariFlg BOOLEAN=FALSE|BeamEnd SMALLINT=0|UsuaTime FLOAT=8.0|BTimeRate FLOAT=1|"
                         "Password VARCHAR(16)|")
        + numbered2(QStringLiteral("Lock_"), 1, 10, QStringLiteral("BOOLEAN=FALSE")) + u'|'
        + numbered(QStringLiteral("Rate"), 1, 5, QStringLiteral("FLOAT=0"))
        + QStringLiteral("|YosokuKikan INTEGER=0|ShFontColor INTEGER=0|ShBackColor INTEGER=16777215|"
                         "ShiftNoName VARCHAR(10)='-'|ShNoFontColor INTEGER=0|ShNoBackColor INTEGER=16777215|"
                         "NikinFlg BOOLEAN=FALSE|BTimeFlg BOOLEAN=FALSE|FreeChar0 VARCHAR(20)='*'|"
                         "FreeChar1 VARCHAR(20)|FreeFloat0 FLOAT|FreeFloat1 FLOAT|FreeInt0 INTEGER|"
                         "FreeInt1 INTEGER|FreeBool0 BOOLEAN|FreeBool1 BOOLEAN"));
    t.push_back(basic);

    // Makes the common shape of a small master: ID as the key, a name, the colour pair and, on
    // request, an index on Name. A master with other columns replaces the whole field list
    // afterwards but keeps the key and indexes, so its new list must still contain ID and, where
    // indexed, Name.
    auto listMaster = [&](int id, const char *name, const char *caption, bool nameIndex) {
        SchemaTable m;
        m.id = id;
        m.name = QString::fromUtf8(name);
        m.description = QString::fromUtf8(caption);
        m.primaryKey = {QStringLiteral("ID")};
        m.fields = parseFields(QStringLiteral("ID INTEGER|Name VARCHAR(20)|") + colourPair);
        if (nameIndex)
            m.indexes.push_back({QStringLiteral("Name"), {QStringLiteral("Name")}});
        return m;
    };
    t.push_back(listMaster(2, "clsWorker", "社員区分", false));
    t.push_back(listMaster(3, "clsSection", "部門", true));
    t.push_back(listMaster(4, "clsBelong", "所属", true));

    SchemaTable work = listMaster(5, "clsWorkplace", "作業", false);
    // The assignment replaces the list made by listMaster rather than adding to it, which is why
    // ID, Name and the colours are written again.
    work.fields = parseFields(QStringLiteral("ID INTEGER|Name VARCHAR(20)|") + colourPair
                              + QStringLiteral("|TagNo SMALLINT"));
    work.indexes.push_back({QStringLiteral("TagNo"), {QStringLiteral("TagNo")}});
    t.push_back(work);

    SchemaTable notes = listMaster(6, "clsNotes", "備考", false);
    notes.fields = parseFields(QStringLiteral("ID INTEGER|Name VARCHAR(80)|") + colourPair
                               + QStringLiteral("|cType INTEGER=1"));
    t.push_back(notes);

    SchemaTable pattern = listMaster(7, "clsPattern", "勤務パターン", true);
    // Name is 8 characters wide here, the same width as the Shift column of scheHope, scheSpec and
    // schePaste, and worksch has the same 120 bytes as in those tables. A change of either width
    // has to be made in all of them.
    pattern.fields = parseFields(QStringLiteral("ID INTEGER|Name VARCHAR(8)|worksch BYTES(120)|") + colourPair
                                 + QStringLiteral("|Stime FLOAT|Etime FLOAT|Atime FLOAT|Note VARCHAR(80)"));
    t.push_back(pattern);

    SchemaTable arrange;
    arrange.id = 8;
    arrange.name = QStringLiteral("clsNumArnge");
    arrange.description = QStringLiteral("標準人員配置");
    // One row stands for a combination of section, belonging, work and weekday id. The four names
    // together are the key, and their order is part of the layout that ProgramTableLayout
    // compares.
    arrange.primaryKey = {QStringLiteral("SecName"), QStringLiteral("BelongName"), QStringLiteral("WorkName"),
                          QStringLiteral("WeekID")};
    arrange.fields = parseFields(QStringLiteral("SecName VARCHAR(20)|BelongName VARCHAR(20)|WorkName VARCHAR(20)|"
                                                "WeekID WORD|Budget FLOAT|people FLOAT|")
                                 + numbered(QStringLiteral("n"), 0, 29, QStringLiteral("FLOAT"))
                                 + QStringLiteral("|BColor INTEGER|FreeChar VARCHAR(20)|FreeFloat FLOAT|"
                                                  "FreeInt INTEGER|FreeBool BOOLEAN"));
    arrange.indexes.push_back({QStringLiteral("WeekID"), {QStringLiteral("WeekID")}});
    t.push_back(arrange);

    SchemaTable etc = listMaster(9, "clsEtcColor", "その他色指定", false);
    etc.fields = parseFields(QStringLiteral("ID INTEGER|Name VARCHAR(20)|Color1 INTEGER=16777215|"
                                            "Color2 INTEGER=0|TagNo SMALLINT"));
    t.push_back(etc);

    SchemaTable zip;
    zip.id = 10;
    zip.name = QStringLiteral("clsZipDic");
    zip.description = QStringLiteral("郵便番号");
    zip.primaryKey = {QStringLiteral("ZipCode")};
    zip.fields = parseFields(QStringLiteral("ZipCode VARCHAR(7)|Address0 VARCHAR(8)|Address1 VARCHAR(20)|"
                                            "Address2 VARCHAR(64)"));
    t.push_back(zip);

    SchemaTable emp1;
    emp1.id = 11;
    emp1.name = QStringLiteral("Employee1");
    emp1.description = QStringLiteral("従業員台帳１");
    // Code is the key, although ID is the column the engine counts up. ID has only an ordinary
    // index, declared below.
    emp1.primaryKey = {QStringLiteral("Code")};
    emp1.encrypted = true;
    emp1.fields = parseFields(QStringLiteral(
        "ID AUTOINC|Code VARCHAR(12)|Name VARCHAR(14)|Furigana VARCHAR(14)|Birthday DATE|Sex VARCHAR(2)|"
        "SecName VARCHAR(20)|AffName VARCHAR(20)|WorkName VARCHAR(20)|Employ VARCHAR(20)|CardType VARCHAR(16)|"
        "CardUID VARCHAR(16)|UsrPassword VARCHAR(16)|EntranceDay DATE|LeavingDay DATE|Image GRAPHIC|"
        "RetiCls VARCHAR(4)|Bloodtype VARCHAR(10)|ZipCode VARCHAR(8)|Address0 VARCHAR(8)|Address1 VARCHAR(64)|"
        "Address2 VARCHAR(64)|Tel VARCHAR(16)|Fax VARCHAR(16)|Portable VARCHAR(16)|eMail VARCHAR(64)|"
        "eMailchk BOOLEAN=TRUE|ClsTraffic VARCHAR(8)|Commtime VARCHAR(10)|CommSection VARCHAR(100)|Note MEMO|"
        "LastTime TIMESTAMP|FreeChar VARCHAR(20)|FreeFloat FLOAT|FreeInt INTEGER|FreeBool BOOLEAN"));
    emp1.indexes = {
        {QStringLiteral("Birthday"), {QStringLiteral("Birthday"), QStringLiteral("Furigana"), QStringLiteral("Code")}},
        {QStringLiteral("Furigana"), {QStringLiteral("Furigana")}},
        {QStringLiteral("CardUID"), {QStringLiteral("CardType"), QStringLiteral("CardUID")}},
        {QStringLiteral("SecName"), {QStringLiteral("SecName")}},
        {QStringLiteral("AffName"), {QStringLiteral("AffName")}},
        {QStringLiteral("ID"), {QStringLiteral("ID")}},
    };
    t.push_back(emp1);

    SchemaTable emp2;
    emp2.id = 12;
    emp2.name = QStringLiteral("Employee2");
    emp2.description = QStringLiteral("従業員台帳２");
    // The key lets one employee have several rows, one for each Payday. ID is a plain integer
    // here, not counted up by the engine as in Employee1.
    emp2.primaryKey = {QStringLiteral("Code"), QStringLiteral("Payday")};
    emp2.encrypted = true;
    emp2.fields = parseFields(QStringLiteral(
        "ID INTEGER|RowID INTEGER|Code VARCHAR(12)|Payday DATE|Hourpay1 FLOAT|Hourpay2 FLOAT|Hourpay3 FLOAT|"
        "Hourpay4 FLOAT|Dailywag FLOAT|ComExp FLOAT|Adjustme FLOAT|Hourpay11 FLOAT|Hourpay22 FLOAT|"
        "Hourpay33 FLOAT|Hourpay44 FLOAT|Dailywag2 FLOAT|ComExp2 FLOAT|Adjustme2 FLOAT|HolidFlg BOOLEAN|"
        "Salary FLOAT|Numday WORD|ExpPass FLOAT|Numday1 WORD|Memo VARCHAR(64)|FreeChar0 VARCHAR(20)|"
        "FreeChar1 VARCHAR(20)|FreeFloat0 FLOAT|FreeFloat1 FLOAT|FreeInt0 INTEGER|FreeInt1 INTEGER|"
        "FreeBool0 BOOLEAN|FreeBool1 BOOLEAN"));
    emp2.indexes = {{QStringLiteral("ID"), {QStringLiteral("ID")}}};
    t.push_back(emp2);

    SchemaTable cal;
    cal.id = 13;
    cal.name = QStringLiteral("Calendar");
    cal.description = QStringLiteral("カレンダー");
    cal.primaryKey = {QStringLiteral("Date")};
    cal.fields = parseFields(QStringLiteral(
        "Date DATE|Holiday BOOLEAN|Specialday BOOLEAN|SDate1 DATE|EDate1 DATE|Memo1 VARCHAR(80)|"
        "Memo1Color1 INTEGER=0|Memo1Color2 INTEGER=16777215|SDate2 DATE|EDate2 DATE|Memo2 VARCHAR(80)|"
        "Memo2Color1 INTEGER=0|Memo2Color2 INTEGER=16777215|Note1 VARCHAR(80)|Note1Color INTEGER=0|"
        "tenki SMALLINT|kionH SMALLINT|kionL SMALLINT|kousui SMALLINT|kakotenki SMALLINT|kakokionH SMALLINT|"
        "kakokionL SMALLINT"));
    t.push_back(cal);

    SchemaTable card;
    card.id = 14;
    card.name = QStringLiteral("scheCard");
    card.description = QStringLiteral("タイムカード");
    // The key starts with Date, as in scheSpec, so the rows of one day lie together in key order.
    // scheHope has the same two columns the other way round, which groups its rows by employee.
    card.primaryKey = {QStringLiteral("Date"), QStringLiteral("Code")};
    card.fields = parseFields(QStringLiteral("Date DATE|Code VARCHAR(12)|Vacation VARCHAR(8)|KSTime VARCHAR(6)|"
                                             "KETime VARCHAR(6)|")
                              + numbered(QStringLiteral("KTime"), 0, 5, QStringLiteral("VARCHAR(6)"))
                              + QStringLiteral("|flgSpec BOOLEAN|ClockType VARCHAR(6)|LastTime TIMESTAMP|"
                                               "Reason VARCHAR(64)|ReasonRGB INTEGER=0"));
    card.indexes = {{QStringLiteral("flgSpec"), {QStringLiteral("flgSpec")}},
                    {QStringLiteral("Date"), {QStringLiteral("Date")}},
                    {QStringLiteral("Code"), {QStringLiteral("Code")}}};
    t.push_back(card);

    // Shared by scheHope and schePaste so that both hold a shift in the same six columns.
    const QString shiftRow = QStringLiteral("Shift VARCHAR(8)|StartTime FLOAT|EndTime FLOAT|BreakTime FLOAT|"
                                            "TotalTime FLOAT|worksch BYTES(120)");
    SchemaTable hope;
    hope.id = 15;
    hope.name = QStringLiteral("scheHope");
    hope.description = QStringLiteral("希望シフト");
    hope.primaryKey = {QStringLiteral("Code"), QStringLiteral("Date")};
    hope.fields = parseFields(QStringLiteral("Code VARCHAR(12)|Date DATE|") + shiftRow);
    t.push_back(hope);

    SchemaTable mast;
    mast.id = 16;
    mast.name = QStringLiteral("scheMast");
    mast.description = QStringLiteral("予定mast");
    mast.primaryKey = {QStringLiteral("Dates")};
    mast.fields = parseFields(QStringLiteral("Dates DATE|ID AUTOINC|Lastdate TIMESTAMP|LockPage BOOLEAN"));
    t.push_back(mast);

    SchemaTable spec;
    spec.id = 17;
    spec.name = QStringLiteral("scheSpec");
    spec.description = QStringLiteral("予定シフト");
    spec.primaryKey = {QStringLiteral("Date"), QStringLiteral("Code")};
    // Most time and wage columns come twice, once plain and once with a leading K. Nikyu, Jikyu,
    // Pay, ComExp, Adjust and Wages bear the names of the results that CalcDayWage fills in. The
    // totals Wages and KWages are MONEY while their parts are FLOAT.
    spec.fields = parseFields(QStringLiteral(
        "Date DATE|Code VARCHAR(12)|Shift VARCHAR(8)|StartTime FLOAT|EndTime FLOAT|BreakTime FLOAT|"
        "TotalTime FLOAT|Allo1Time FLOAT|Allo2Time FLOAT|Allo3Time FLOAT|Allo4Time FLOAT|StTime1 FLOAT|"
        "EdTime1 FLOAT|StTime2 FLOAT|EdTime2 FLOAT|Nikyu FLOAT|Jikyu FLOAT|Pay FLOAT|ComExp FLOAT|Adjust FLOAT|"
        "Wages MONEY|Note VARCHAR(80)|NoteRGB INTEGER=0|KStartTime FLOAT|KEndTime FLOAT|KBreakTime FLOAT|"
        "KTotalTime FLOAT|KAllo1Time FLOAT|KAllo2Time FLOAT|KAllo3Time FLOAT|KAllo4Time FLOAT|KNikyu FLOAT|"
        "KJikyu FLOAT|KPay FLOAT|KComExp FLOAT|KAdjust FLOAT|KWages MONEY|Vacation WORD|KBreak1 FLOAT|"
        "KBreak2 FLOAT|KBreak3 FLOAT|KABTime FLOAT|RecogFlg BOOLEAN=FALSE|G1 FLOAT|G2 FLOAT|G3 FLOAT|G4 FLOAT|"
        "worksch BYTES(120)|FreeChar0 VARCHAR(20)|FreeChar1 VARCHAR(20)|FreeFloat0 FLOAT|FreeFloat1 FLOAT|"
        "FreeInt0 INTEGER|FreeInt1 INTEGER|FreeBool0 BOOLEAN|FreeBool1 BOOLEAN|LastTime TIMESTAMP"));
    spec.indexes = {{QStringLiteral("Date"), {QStringLiteral("Date")}},
                    {QStringLiteral("Shift"), {QStringLiteral("Shift")}},
                    {QStringLiteral("Code"), {QStringLiteral("Code")}}};
    t.push_back(spec);

    SchemaTable ninji;
    ninji.id = 18;
    ninji.name = QStringLiteral("scheNinji");
    ninji.description = QStringLiteral("人時");
    ninji.primaryKey = {QStringLiteral("Dates"), QStringLiteral("Section"), QStringLiteral("AType")};
    ninji.fields = parseFields(QStringLiteral("Dates DATE|Section VARCHAR(20)|AType WORD|")
                               + numbered2(QStringLiteral("A"), 1, 30, QStringLiteral("FLOAT"))
                               + QStringLiteral("|T01 FLOAT|T02 FLOAT|T03 FLOAT"));
    t.push_back(ninji);

    SchemaTable paste;
    paste.id = 19;
    paste.name = QStringLiteral("schePaste");
    paste.description = QStringLiteral("登録シフト");
    // Date is an ordinary column here: the key allows one row for each pair of ShiftType and Code,
    // whatever the date.
    paste.primaryKey = {QStringLiteral("ShiftType"), QStringLiteral("Code")};
    paste.fields = parseFields(QStringLiteral("ShiftType SMALLINT|Code VARCHAR(12)|Date DATE|") + shiftRow);
    t.push_back(paste);

    SchemaTable list;
    list.id = 20;
    list.name = QStringLiteral("Tablelist");
    list.description = QStringLiteral("Tables");
    list.primaryKey = {QStringLiteral("ID")};
    // The seed fills only ID, TableName and Description, so the four Lock columns of a new row
    // start as null. TableName and Description hold 16 characters, which limits the names and
    // captions a new table may have.
    list.fields = parseFields(QStringLiteral("ID INTEGER|TableName VARCHAR(16)|Description VARCHAR(16)|"
                                             "LockTime TIMESTAMP|LockUser VARCHAR(16)|LockInt INTEGER|"
                                             "LockFlg BOOLEAN"));
    t.push_back(list);

    // Key and index compression, as each table was declared.
    const QHash<QString, QString> keyCompress = {
        {QStringLiteral("BasicInf"), QStringLiteral("NONE")},     {QStringLiteral("clsWorker"), QStringLiteral("DUPBYTE")},
        {QStringLiteral("clsSection"), QStringLiteral("DUPBYTE")}, {QStringLiteral("clsBelong"), QStringLiteral("DUPBYTE")},
        {QStringLiteral("clsWorkplace"), QStringLiteral("DUPBYTE")}, {QStringLiteral("clsNotes"), QStringLiteral("DUPBYTE")},
        {QStringLiteral("clsPattern"), QStringLiteral("DUPBYTE")}, {QStringLiteral("clsEtcColor"), QStringLiteral("DUPBYTE")},
        {QStringLiteral("Tablelist"), QStringLiteral("DUPBYTE")},  {QStringLiteral("Employee1"), QStringLiteral("TRAILBYTE")},
    };
    // Looked up by "Table.Index". An index without an entry, such as clsWorkplace.TagNo or
    // clsNumArnge.WeekID, gets an empty string, and GetCreateTableSql then writes no COMPRESS
    // clause for it.
    const QHash<QString, QString> indexCompress = {
        {QStringLiteral("clsSection.Name"), QStringLiteral("TRAILBYTE")},
        {QStringLiteral("clsBelong.Name"), QStringLiteral("TRAILBYTE")},
        {QStringLiteral("clsPattern.Name"), QStringLiteral("TRAILBYTE")},
        {QStringLiteral("Employee1.Birthday"), QStringLiteral("NONE")},
        {QStringLiteral("Employee1.Furigana"), QStringLiteral("TRAILBYTE")},
        {QStringLiteral("Employee1.CardUID"), QStringLiteral("TRAILBYTE")},
        {QStringLiteral("Employee1.SecName"), QStringLiteral("TRAILBYTE")},
        {QStringLiteral("Employee1.AffName"), QStringLiteral("TRAILBYTE")},
        {QStringLiteral("Employee1.ID"), QStringLiteral("DUPBYTE")},
        {QStringLiteral("Employee2.ID"), QStringLiteral("DUPBYTE")},
        {QStringLiteral("scheCard.flgSpec"), QStringLiteral("NONE")},
        {QStringLiteral("scheCard.Date"), QStringLiteral("NONE")},
        {QStringLiteral("scheCard.Code"), QStringLiteral("TRAILBYTE")},
        {QStringLiteral("scheSpec.Date"), QStringLiteral("NONE")},
        {QStringLiteral("scheSpec.Shift"), QStringLiteral("TRAILBYTE")},
        {QStringLiteral("scheSpec.Code"), QStringLiteral("TRAILBYTE")},
    };
    // Runs after all tables are in the list and changes them in place, so a table pushed later
    // would miss its compression and its caption.
    for (SchemaTable &table : t) {
        // scheMast alone was declared without a clause; the rest default to NONE.
        table.keyCompress = table.id == 16 ? QString() : keyCompress.value(table.name, QStringLiteral("NONE"));
        for (SchemaIndex &index : table.indexes)
            index.compress = indexCompress.value(table.name + u'.' + index.name);
    }

    // The captions of the table list equal the descriptions except for two.
    for (SchemaTable &table : t) {
        // The caption goes to ListTables and from there into the Description column of Tablelist,
        // while the description goes into the DESCRIPTION clause of the creation SQL. For ids 10
        // and 18 the two texts must therefore be kept apart.
        if (table.id == 10)
            table.caption = QStringLiteral("郵便番号辞書");
        else if (table.id == 18)
            table.caption = QStringLiteral("人時管理");
        else
            table.caption = table.description;
    }
    return t;
}

// Built on the first call and never changed afterwards, so the pointers that schemaTable and
// schemaTableByName hand out stay valid while the program runs. The language lets only one thread
// do the building while others wait.
const std::vector<SchemaTable> &schema()
{
    static const std::vector<SchemaTable> tables = buildSchema();
    return tables;
}

} // namespace

// Also finds scheMast (16), which ListTables leaves out. An unknown id gives null; the result
// points into the shared list and is not the caller's to delete.
const SchemaTable *schemaTable(int id)
{
    for (const SchemaTable &t : schema())
        if (t.id == id)
            return &t;
    return nullptr;
}

// Upper and lower case are taken as equal, so a name read from a file is found however it is
// spelled there. Null means that the program has no such table.
const SchemaTable *schemaTableByName(const QString &name)
{
    for (const SchemaTable &t : schema())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Appends to the list without clearing it, one line for each table in the form
// 10,"clsZipDic","郵便番号辞書", which splitTableListLine takes apart again. On an exception it returns
// false, and the lines added until then stay in the list.
bool ListTables(QStringList &list)
{
    try {
        for (const SchemaTable &t : schema()) {
            if (t.id == 16) // scheMast is obsolete: never created, tested or locked
                continue;
            // Name and caption are filled in by one call, so a percent sign followed by a digit
            // inside the name would not be taken for a placeholder.
            list << QStringLiteral("%1,\"%2\",\"%3\"").arg(t.id).arg(t.name, t.caption);
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Appends lines in the form of ListTables but without quotes, which splitTableListLine reads
// equally well. The numbers are a series of their own: 13 is Employee here but Calendar in the
// schema, so they must not be passed to schemaTable.
bool ListOldTableNames(QStringList &list)
{
    // The array size has to match the number of lines. A larger one would leave null pointers at
    // the end, which come out as empty lines in the list.
    static const std::array<const char *, 22> lines = {
        "1,Post,郵便番号辞書",   "2,ZipPost,郵便番号辞書", "3,ZipDic,郵便番号辞書",  "4,Onespost,役職と部署",
        "5,BasicInf,基本情報",   "6,EmpClass,社員区分",    "7,Section,部門",          "8,Affiliat,所属",
        "9,WorkPost,作業",       "10,Note,備考",           "11,Pattern,勤務パターン", "12,TimeNumb,必要人員",
        "13,Employee,従業員台帳１", "141,PaySalary,従業員台帳２", "15,PaySalar,従業員台帳２",
        "16,CalenSch,カレンダー", "17,TimeCard,タイムカード", "18,ShiftHop,希望シフト", "19,ShiftTmp,登録シフト",
        "20,Tablelst,Tables",    "21,ShiftSch,予定シフト", "22,scheMast,予定マスタ",
    };
    try {
        for (const char *line : lines)
            list << QString::fromUtf8(line);
        return true;
    } catch (...) {
        return false;
    }
}

// Reads the lines of both listings: 18,"scheNinji","人時管理" gives the id 18 and the two texts
// without their quotes. Missing fields come out empty, and an id that is not a number becomes 0.
TableListEntry splitTableListLine(const QString &line)
{
    // Comma text: fields may be double-quoted; no field holds a comma.
    TableListEntry e;
    const QStringList parts = line.split(u',');
    auto unquote = [](QString s) {
        s = s.trimmed();
        // One pair of quotes is removed, and only when both are there; the length test keeps a
        // lone quote character from counting as its own partner.
        if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
            s = s.mid(1, s.size() - 2);
        return s;
    };
    if (!parts.isEmpty())
        e.id = unquote(parts.value(0)).toInt();
    e.tableName = unquote(parts.value(1));
    e.caption = unquote(parts.value(2));
    return e;
}

namespace {

// Quoting is needed because columns such as Date and UpDate would otherwise read as SQL keywords.
// A double quote inside the name is not doubled, so the names in the schema must contain none.
QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

QString quotedList(const QStringList &names)
{
    QStringList q;
    for (const QString &n : names)
        q << quoted(n);
    return q.join(u',');
}

} // namespace

// Puts the CREATE TABLE statement first and one CREATE INDEX after it for each index, separated by
// a semicolon and a line break. An unknown id returns true and leaves the text as it was, so true
// alone does not mean that there is SQL to run. The text is assigned only at the end; an exception
// returns false and leaves it untouched too.
bool GetCreateTableSql(int id, QString &text)
{
    try {
        const SchemaTable *t = schemaTable(id);
        if (!t)
            return true;
        QStringList columns;
        // Columns are written in the order of the schema, and a field with an empty default gets
        // no DEFAULT clause.
        for (const SchemaField &f : t->fields) {
            QString c = quoted(f.name) + u' ' + f.engineType;
            if (!f.defaultValue.isEmpty())
                c += QStringLiteral(" DEFAULT ") + f.defaultValue;
            columns << c;
        }
        // A table keyed by the engine's own record identifier declares no key
        // column: the engine keys every table by its record id, and its
        // creation texts name only declared columns in a key. The table
        // options then follow the column list.
        const bool recordIdKey = t->primaryKey == QStringList{QStringLiteral("RecordID")};
        // The opening parenthesis is closed in one of two places. With a declared key it stays
        // open, so that the key and the table options stand inside it and the last step closes it;
        // with the record id as key it closes right after the columns.
        QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(t->name) + u'(' + columns.join(u',');
        if (recordIdKey) {
            create += u')';
        } else {
            create += QStringLiteral(",PRIMARY KEY (") + quotedList(t->primaryKey) + u')';
            // Only scheMast has an empty value here; the other tables name their compression even
            // when it is NONE.
            if (!t->keyCompress.isEmpty())
                create += QStringLiteral(" COMPRESS ") + t->keyCompress;
        }
        // The version numbers written into the table are what ProgramTableLayout later reads to
        // tell a current table from an older or a later one.
        create += QStringLiteral(" DESCRIPTION ") + quoted(t->description)
                  + QStringLiteral(" LOCALE CODE 1041 USER MAJOR VERSION %1 USER MINOR VERSION %2")
                        .arg(CurrentSchemaMajorVersion)
                        .arg(CurrentSchemaMinorVersion);
        if (t->encrypted)
            create += QStringLiteral(" ENCRYPTED WITH ") + quoted(QString::fromLatin1(TablePassword2));
        // Closes the parenthesis that a table with a declared key still has open; for the record
        // id key it was closed before the options.
        if (!recordIdKey)
            create += QStringLiteral(" )");

        QStringList statements{create};
        for (const SchemaIndex &index : t->indexes) {
            QString s = QStringLiteral("CREATE INDEX IF NOT EXISTS ") + quoted(index.name) + QStringLiteral(" ON ")
                        + quoted(t->name) + u'(' + quotedList(index.columns) + u')';
            if (!index.compress.isEmpty())
                s += QStringLiteral(" COMPRESS ") + index.compress;
            statements << s;
        }
        text = statements.join(QStringLiteral(";\n"));
        return true;
    } catch (...) {
        return false;
    }
}

// Goes through the SQL text instead of copying the schema fields, so types, sizes and options come
// from the same parser as any other creation text and can be compared with a definition read from
// a file.
DbTableDef SchemaTableDefinition(const SchemaTable &table)
{
    QString text;
    GetCreateTableSql(table.id, text);
    // Relies on the separator GetCreateTableSql joins with. No default or description may contain
    // a semicolon followed by a line break, or the text would be cut in the wrong place.
    const QStringList statements = text.split(QStringLiteral(";\n"));
    DbTableDef def = DbDdl::parseCreateTable(statements.value(0));
    // The first statement is the table itself, so the indexes start at 1. The table name the
    // parser returns is not needed, since all of them belong to this table.
    for (int i = 1; i < statements.size(); ++i) {
        QString tableName;
        DbIndexDef index;
        DbDdl::parseCreateIndex(statements.at(i), tableName, index);
        def.indexes << index;
    }
    return def;
}

// Decides by which layout a table found in a file is to be used. The current version gives the
// program's own definition; an older major version, or another minor version with matching columns
// and key, gives the definition from the file. Nothing is returned for a name the program does not
// know, for a later major version, or for a minor version whose columns or key differ.
std::optional<DbTableDef> ProgramTableLayout(const DbTableDef &fromFile)
{
    const SchemaTable *table = schemaTableByName(fromFile.name);
    if (!table)
        return std::nullopt;
    DbTableDef def = SchemaTableDefinition(*table);
    // The lookup ignores case, so the spelling in the file is kept and the definition still names
    // the table as it is there.
    def.name = fromFile.name;
    if (fromFile.userMajorVersion == CurrentSchemaMajorVersion
        && fromFile.userMinorVersion == CurrentSchemaMinorVersion)
        return def;
    // A later format is none the program knows: its columns could be
    // anything, and no upgrade brings it back.
    if (fromFile.userMajorVersion > CurrentSchemaMajorVersion)
        return std::nullopt;
    // Later major versions have already been turned away above, so a difference here can only mean
    // an older one.
    if (fromFile.userMajorVersion != CurrentSchemaMajorVersion)
        return fromFile; // an older format, which the upgrade converts
    // Another minor version of the current format is used as it is until
    // the upgrade brings its indexes up to date: its columns and its key,
    // which decides what rows it takes, must be the program's.
    bool same = fromFile.fields.size() == def.fields.size()
        && fromFile.primaryKey.join(u'\n').compare(def.primaryKey.join(u'\n'), Qt::CaseInsensitive) == 0;
    // The loop runs only while everything matched so far. As that includes equal column counts,
    // the index is valid in both lists. Names are compared without regard to case, types and sizes
    // exactly, and defaults not at all.
    for (qsizetype i = 0; same && i < def.fields.size(); ++i) {
        const DbFieldDef &a = fromFile.fields.at(i), &b = def.fields.at(i);
        same = a.name.compare(b.name, Qt::CaseInsensitive) == 0 && a.type == b.type && a.size == b.size;
    }
    // Returns the layout of the file, not the program's, because its indexes may still be the
    // former ones.
    return same ? std::optional<DbTableDef>(fromFile) : std::nullopt;
}

namespace {

// The seeding statements, written as three lines each.
struct Seed {
    // The lines together form one INSERT, prepared once and run for each row. The values of a row
    // must stand in the order of the parameters in VALUES, as they are set by position.
    QStringList sql;
    QList<QVariantList> rows; // parameter values by position
};

// A table without a branch here gets an empty seed, which CreateMissingTables takes as nothing to
// insert. The names are compared exactly, including case.
Seed seedFor(const QString &tableName)
{
    Seed s;
    if (tableName == QLatin1String("BasicInf")) {
        s.sql = {QStringLiteral("INSERT INTO BasicInf"), QStringLiteral("(UserName, ComputerName)"),
                 QStringLiteral("VALUES (:UserName, :ComputerName)")};
        s.rows.append(QVariantList{GetLoginUserName(), GetLocalComputerName()});
    } else if (tableName == QLatin1String("clsWorkplace")) {
        s.sql = {QStringLiteral("INSERT INTO clsWorkplace"), QStringLiteral("(ID,TagNo,Color1,Color2)"),
                 QStringLiteral("VALUES (:ID,:TagNo,:Color1,:Color2)")};
        static const int backgrounds[10] = {12615680, 16512,   29153,   34952,   3502640,
                                            11158594, 6762277, 5777217, 4155034, 5275680};
        // ID and TagNo are the same number from 1 to 16. The first ten take their colour from the
        // array, so tag 3 gets backgrounds[2], which is 29153; tags 11 to 16 get 0, and the test
        // keeps them from reading past its end.
        for (int tag = 1; tag <= 16; ++tag)
            s.rows.append(QVariantList{tag, tag, 16777215, tag <= 10 ? backgrounds[tag - 1] : 0});
    } else if (tableName == QLatin1String("clsEtcColor")) {
        s.sql = {QStringLiteral("INSERT INTO clsEtcColor"), QStringLiteral("(ID,Name,Color1,Color2,TagNo)"),
                 QStringLiteral("VALUES (:ID,:Name,:Color1,:Color2,:TagNo)")};
        struct Row {
            const char *name;
            int background;
            int tag;
        };
        // The ID comes from the position and the tag from the row itself: the first row gets ID 1
        // with tag 90. A row put in the middle would shift the IDs after it but not their tags.
        // The array size and the loop bound below must change together.
        static const Row rows[10] = {
            {"希望ライン", 16711680, 90}, {"○　出勤可能", 39680, 91}, {"△　出勤微妙", 2265501, 92},
            {"×　出勤不可", 255, 93},     {"<休憩>", 8421504, 80},    {"実績ライン", 255, 95},
            {"<時間１>", 0, 81},          {"<時間２>", 0, 82},        {"<時間３>", 0, 83},
            {"<時間４>", 0, 84},
        };
        for (int i = 0; i < 10; ++i)
            s.rows.append(QVariantList{i + 1, QString::fromUtf8(rows[i].name), 16777215, rows[i].background,
                                       rows[i].tag});
    } else if (tableName == QLatin1String("Tablelist")) {
        s.sql = {QStringLiteral("INSERT INTO Tablelist"), QStringLiteral("(ID,TableName,Description)"),
                 QStringLiteral("VALUES (:ID,:TableName,:Description)")};
        // Taken from ListTables, so each listed table gets a row with its schema id, Tablelist
        // itself included as 20, and scheMast gets none.
        QStringList list;
        ListTables(list);
        for (const QString &line : list) {
            const TableListEntry e = splitTableListLine(line);
            s.rows.append(QVariantList{e.id, e.tableName, e.caption});
        }
    }
    return s;
}

// A lock row that has gone missing would let two PCs edit its table at
// once; it is written again, like the rows of a new Tablelist.
void restoreMissingLockRows(DbDatabase &db)
{
    const Seed seed = seedFor(QStringLiteral("Tablelist"));
    // Collects the seed rows whose table name, the second value of a row, is not in Tablelist,
    // ignoring case. It is a function because it runs twice, before and under the write lock.
    const auto missingRows = [&db, &seed] {
        DbQuery present(&db);
        present.setSqlText(QStringLiteral("SELECT TableName FROM Tablelist"));
        present.open();
        QStringList have;
        for (; !present.eof(); present.next())
            have << present.field(0)->asString().toLower();
        present.close();
        QList<QVariantList> missing;
        for (const QVariantList &row : seed.rows)
            if (!have.contains(row.at(1).toString().toLower()))
                missing << row;
        return missing;
    };
    // In the usual case no row is missing, and the function ends here without starting a
    // transaction.
    if (missingRows().isEmpty())
        return;
    // Looked at again under the write lock: another process may have
    // written them meanwhile.
    std::optional<DbTransaction> transaction;
    // When the caller already has a transaction open, the rows become part of it and the caller
    // decides on the commit; otherwise one is opened here and committed below.
    if (!db.inTransaction())
        transaction.emplace(db);
    // The first result is not reused: rows that another process has written since would be
    // inserted a second time.
    const QList<QVariantList> missing = missingRows();
    DbQuery insert(&db);
    insert.sql() = seed.sql;
    insert.prepare();
    for (const QVariantList &row : missing) {
        for (int p = 0; p < row.size(); ++p)
            insert.params(p).setValue(row.at(p));
        insert.execSql();
    }
    insert.unprepare();
    if (transaction)
        transaction->commit();
}

// Calling an empty std::function throws, hence the test. It covers only the step passed in; the
// steps themselves test whether the hook of the progress window is set.
void showProgress(const std::function<void()> &step)
{
    if (step)
        step();
}

} // namespace

// Creates each listed table that does not exist yet. Without a transaction of the caller every
// table has its own, so tables made before a failure remain and the next run passes over them. A
// standard exception is reported through ShowDatabaseError and gives false. Tables that exist are
// not checked against the schema here.
bool CreateMissingTables()
{
    auto &pw = ShellHooks::progressWindow;
    try {
        if (!dm1 || !dm1->dbDatabase1)
            throw EDatabaseError(QStringLiteral("データモジュールがありません。"));
        DbDatabase &db = *dm1->dbDatabase1;
        // The upgrade's transaction converts the rows of the old tables
        // into these first: the checks of a day's employee come when the
        // database is opened.
        const bool callersTransaction = db.inTransaction();
        // One table and one query object serve the whole loop. Both are declared outside it and so
        // outlive the transaction of each table.
        DbTable table(&db);
        DbQuery query(&db);
        QStringList list;
        ListTables(list);

        showProgress([&] { if (pw.setMaximum) pw.setMaximum(int(list.size()) - 1); });
        showProgress([&] { if (pw.setLabel1) pw.setLabel1(QStringLiteral("新規テーブルの作成中")); });
        showProgress([&] { if (pw.showLabel2) pw.showLabel2(true); });

        for (int i = 0; i < list.size(); ++i) {
            const TableListEntry e = splitTableListLine(list.at(i));
            table.setTableName(e.tableName);
            if (!table.exists()) {
                showProgress([&] { if (pw.setLabel2) pw.setLabel2(e.tableName); });
                // The table and its default rows come together or not at all,
                // so that a failed seed is retried on the next run instead of
                // leaving BasicInf without its row or Tablelist without locks.
                // (Inside a caller's transaction, as the upgrade's, that one
                // decides.)
                std::optional<DbTransaction> transaction;
                // Asked anew for each table: inside a caller's transaction none is opened here,
                // and the commit below is then skipped.
                if (!db.inTransaction())
                    transaction.emplace(db);
                // Another process opening the new folder at the same moment
                // may have made it meanwhile: it is looked at again under the
                // write lock, and its rows are not seeded twice.
                if (!table.exists()) {
                    // The script can hold several statements, the table and its indexes, and runs
                    // as one text. The query is closed and unprepared first, because it may still
                    // hold the statement of the table before.
                    QString script;
                    GetCreateTableSql(e.id, script);
                    query.close();
                    query.unprepare();
                    query.setSqlText(script);
                    query.execSql();
                    query.close();
                    // Opened once before the commit, so that a table that was created but cannot
                    // be opened fails while its creation can still be undone.
                    table.open();
                    table.close();

                    // The seed is looked up only after the second test for existence, so a table
                    // that another process has just made receives no rows from here.
                    const Seed seed = seedFor(e.tableName);
                    if (!seed.rows.isEmpty()) {
                        query.unprepare();
                        query.sql() = seed.sql;
                        query.prepare();
                        try {
                            for (const QVariantList &row : seed.rows) {
                                for (int p = 0; p < row.size(); ++p)
                                    query.params(p).setValue(row.at(p));
                                query.execSql();
                            }
                        } catch (...) {
                            // Unprepares the statement before the exception leaves this block, and
                            // so before the transaction object is destroyed; the query itself
                            // lives on outside the loop.
                            query.unprepare();
                            throw;
                        }
                        query.unprepare();
                    }
                }
                if (transaction)
                    transaction->commit();
            }
            showProgress([&] { if (pw.setPosition) pw.setPosition(i + 1); });
        }
        // Comes after the loop because it reads Tablelist, which must exist by then. A Tablelist
        // created just now already has its rows, so this matters for one that was there before.
        restoreMissingLockRows(db);
        // Uses the state noted at the start, before any transaction of this function. By now those
        // are finished, so without a caller's transaction the checks run outside any.
        if (!callersTransaction)
            EnsureEmployedDayChecks(db);
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}
