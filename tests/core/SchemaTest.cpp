/*
 * Checks the table list, the creation texts and the tables that CreateMissingTables makes from
 * them. The fixture connects each test to a shop folder that has no tables yet, so a test that
 * needs tables calls CreateMissingTables first. Two tests compare against values written out by
 * hand, while another compares the engine's tables with the schema declarations. The later tests
 * damage or block the database, run CreateMissingTables again and compare text snapshots taken
 * before and after. Sessions and passwords matter at the end, where encrypted tables must refuse
 * to open.
 */
#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/db/DbTable.h"
#include "platform/db/DbTypes.h"
#include "support/DataFixture.h"

#include "platform/xwinapi.h"
#include <QCryptographicHash>
#include <QFile>

namespace {

// Fixture for the schema tests. It adds a connected shop folder to DataFixture, plus two helpers
// that follow ListTables, so a table that is not on that list, such as scheMast, appears in
// neither helper's result.
class SchemaTest : public DataFixture
{
protected:
    // The base set-up has to run first because connectTo and folder come from it. A failed
    // assertion here is fatal, and googletest then skips the test body, so no test runs without a
    // connection.
    void SetUp() override
    {
        DataFixture::SetUp();
        ASSERT_TRUE(connectTo(folder(QStringLiteral("shop"))));
    }

    // Names come back in list order, taken from lines such as 1,"BasicInf","基本情報" by the same
    // splitter the schema code provides. Callers that compare with the engine's own order must
    // sort both sides.
    QStringList listedNames()
    {
        QStringList lines, names;
        ListTables(lines);
        for (const QString &line : lines)
            names << splitTableListLine(line).tableName;
        return names;
    }

    // Every row of every listed table, in key order, as text: what "changes
    // nothing" is compared on.
    QString snapshot()
    {
        QString all;
        for (const QString &name : listedNames()) {
            // A missing table adds nothing to the text, not even its name, so a snapshot taken
            // while a table is dropped differs from one taken before.
            if (!db().tableExists(name))
                continue;
            DbQuery q(&db());
            // ORDER BY 1 sorts on the first declared column, which keeps the text from depending
            // on the order in which rows were written, for example after a lock row is deleted and
            // inserted again.
            q.setSqlText(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(name));
            q.open();
            all += name + u'\n';
            for (; !q.eof(); q.next()) {
                for (int i = 0; i < q.fieldCount(); ++i)
                    all += q.field(i)->value().toString() + u'|';
                all += u'\n';
            }
            // The version numbers are part of the text, so a table recreated with the same rows
            // but another version still counts as changed.
            all += QStringLiteral("v%1.%2\n").arg(db().userMajorVersion(name)).arg(db().userMinorVersion(name));
        }
        return all;
    }
};

TEST_F(SchemaTest, ListsHoldTheCurrentAndTheOldTables)
{
    QStringList lines;
    ASSERT_TRUE(ListTables(lines));
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines.first(), QStringLiteral("1,\"BasicInf\",\"基本情報\""));
    // Positions and IDs drift apart because ID 16 is left out: position 9 holds ID 10, but
    // position 15 already holds ID 17, and the 19 lines end at ID 20.
    EXPECT_EQ(lines.at(9), QStringLiteral("10,\"clsZipDic\",\"郵便番号辞書\""));
    EXPECT_EQ(lines.at(15), QStringLiteral("17,\"scheSpec\",\"予定シフト\""));
    EXPECT_EQ(lines.last(), QStringLiteral("20,\"Tablelist\",\"Tables\""));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("scheMast")));

    QStringList old;
    ASSERT_TRUE(ListOldTableNames(old));
    // The old list has its own format, without quotes, and its numbers do not follow the position:
    // position 13 carries 141. Code that reads it cannot derive the number from the index.
    ASSERT_EQ(old.size(), 22);
    EXPECT_EQ(old.at(13), QStringLiteral("141,PaySalary,従業員台帳２"));
    EXPECT_EQ(old.last(), QStringLiteral("22,scheMast,予定マスタ"));

    QString text = QStringLiteral("unchanged");
    // An ID without a table returns true and leaves the text as it was. A true result alone
    // therefore does not mean that a creation text was written, and a caller has to know what the
    // string held before.
    EXPECT_TRUE(GetCreateTableSql(21, text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    ASSERT_TRUE(GetCreateTableSql(2, text));
    // One text in full, spelled out without the notation of the next test, so the two checks do
    // not share a way of building the expected string.
    EXPECT_EQ(text,
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"clsWorker\"(\"ID\" INTEGER,\"Name\" VARCHAR(20),"
                       "\"Color1\" INTEGER DEFAULT 0,\"Color2\" INTEGER DEFAULT 16777215,"
                       "PRIMARY KEY (\"ID\") COMPRESS DUPBYTE DESCRIPTION \"社員区分\" LOCALE CODE 1041 "
                       "USER MAJOR VERSION 4 USER MINOR VERSION 1 )"));
}

// Every creation text as the shop's tables were declared, written out here
// independently of the schema code: columns with type, size and default,
// key with its compression, description, encryption and secondary indexes.
TEST_F(SchemaTest, CreationTextsDeclareEveryTableAsDesigned)
{
    // One table in a compact notation that the loop below expands into SQL. Columns are separated
    // by a bar, a default follows the equals sign, and a # stands for the two colour columns. An
    // empty key selects the form without a key clause, and an empty keyCompress drops the COMPRESS
    // part. The signs are plain separators, so a name or default must not contain a bar or a #.
    struct Declared
    {
        int id;
        const char *name;
        const char *description;
        const char *columns; // "Name TYPE[=default]|..."
        const char *key; // "" for the engine's record id
        const char *keyCompress;
        bool encrypted;
        const char *indexes; // "Name(col,col) COMPRESS X;..."
    };
    // The usual pair of colour columns, put in place of each #. clsEtcColor spells its own pair
    // out because its two defaults are the other way round.
    const QString colours = QStringLiteral("Color1 INTEGER=0|Color2 INTEGER=16777215");
    // Row 16, scheMast, is included although ListTables skips it: its creation text can still be
    // fetched by ID, even though CreateMissingTables does not create the table. When a column is
    // added to the schema, it must be added here by hand as well, in the same position.
    static const Declared tables[] = {
        {1, "BasicInf", "基本情報",
            "dbName VARCHAR(20)='Zavurad'|Version VARCHAR(20)='400'|StoreNo VARCHAR(16)|StoreName VARCHAR(40)|"
            "UserName VARCHAR(16)|ComputerName VARCHAR(16)|UpDate DATE=CURRENT_DATE|Starttime SMALLINT=8|"
            "Later BOOLEAN=FALSE|SimeMonth SMALLINT=1|SimeMode SMALLINT=0|SimeDate SMALLINT=5|Printarea SMALLINT=1|"
            "StaffSort SMALLINT=1|Fixwage BOOLEAN=FALSE|Allo1 VARCHAR(10)='時間１'|Allo2 VARCHAR(10)='時間２'|"
            "Allo3 VARCHAR(10)='時間３'|Allo4 VARCHAR(10)='時間４'|SubAllo1 VARCHAR(14)|SubAllo2 VARCHAR(14)|"
            "SubAllo3 VARCHAR(14)|SubAllo4 VARCHAR(14)|SubAllo5 VARCHAR(14)|EmplTime SMALLINT|worksch BYTES(120)|"
            "Hayade SMALLINT=1|InTime SMALLINT=1|KRound1 SMALLINT=1|OutTime SMALLINT=1|KRound2 SMALLINT=1|"
            "JituTimeFlg BOOLEAN=FALSE|yondakoku BOOLEAN=FALSE|Kyukei SMALLINT=1|KRound3 SMALLINT=1|"
            "AutoBTime BOOLEAN=FALSE|hours0 INTEGER=0|hours1 INTEGER=0|hours2 INTEGER=45|hours3 INTEGER=60|"
            "ZRate FLOAT=1.25|SRate FLOAT=0.25|HoliPrem BOOLEAN=FALSE|WarimasiRate FLOAT=1.35|"
            "HoliWariFlg BOOLEAN=FALSE|BeamEnd SMALLINT=0|UsuaTime FLOAT=8.0|BTimeRate FLOAT=1|Password VARCHAR(16)|"
            "Lock_01 BOOLEAN=FALSE|Lock_02 BOOLEAN=FALSE|Lock_03 BOOLEAN=FALSE|Lock_04 BOOLEAN=FALSE|"
            "Lock_05 BOOLEAN=FALSE|Lock_06 BOOLEAN=FALSE|Lock_07 BOOLEAN=FALSE|Lock_08 BOOLEAN=FALSE|"
            "Lock_09 BOOLEAN=FALSE|Lock_10 BOOLEAN=FALSE|Rate1 FLOAT=0|Rate2 FLOAT=0|Rate3 FLOAT=0|Rate4 FLOAT=0|"
            "Rate5 FLOAT=0|YosokuKikan INTEGER=0|ShFontColor INTEGER=0|ShBackColor INTEGER=16777215|"
            "ShiftNoName VARCHAR(10)='-'|ShNoFontColor INTEGER=0|ShNoBackColor INTEGER=16777215|"
            "NikinFlg BOOLEAN=FALSE|BTimeFlg BOOLEAN=FALSE|FreeChar0 VARCHAR(20)='*'|FreeChar1 VARCHAR(20)|"
            "FreeFloat0 FLOAT|FreeFloat1 FLOAT|FreeInt0 INTEGER|FreeInt1 INTEGER|FreeBool0 BOOLEAN|FreeBool1 BOOLEAN",
            "", "", true, ""},
        {2, "clsWorker", "社員区分", "ID INTEGER|Name VARCHAR(20)|#", "ID", "DUPBYTE", false, ""},
        {3, "clsSection", "部門", "ID INTEGER|Name VARCHAR(20)|#", "ID", "DUPBYTE", false,
            "Name(Name) COMPRESS TRAILBYTE"},
        {4, "clsBelong", "所属", "ID INTEGER|Name VARCHAR(20)|#", "ID", "DUPBYTE", false,
            "Name(Name) COMPRESS TRAILBYTE"},
        {5, "clsWorkplace", "作業", "ID INTEGER|Name VARCHAR(20)|#|TagNo SMALLINT", "ID", "DUPBYTE", false,
            "TagNo(TagNo)"},
        {6, "clsNotes", "備考", "ID INTEGER|Name VARCHAR(80)|#|cType INTEGER=1", "ID", "DUPBYTE", false, ""},
        {7, "clsPattern", "勤務パターン",
            "ID INTEGER|Name VARCHAR(8)|worksch BYTES(120)|#|Stime FLOAT|Etime FLOAT|Atime FLOAT|Note VARCHAR(80)",
            "ID", "DUPBYTE", false, "Name(Name) COMPRESS TRAILBYTE"},
        {8, "clsNumArnge", "標準人員配置",
            "SecName VARCHAR(20)|BelongName VARCHAR(20)|WorkName VARCHAR(20)|WeekID WORD|Budget FLOAT|people FLOAT|"
            "n0 FLOAT|n1 FLOAT|n2 FLOAT|n3 FLOAT|n4 FLOAT|n5 FLOAT|n6 FLOAT|n7 FLOAT|n8 FLOAT|n9 FLOAT|n10 FLOAT|"
            "n11 FLOAT|n12 FLOAT|n13 FLOAT|n14 FLOAT|n15 FLOAT|n16 FLOAT|n17 FLOAT|n18 FLOAT|n19 FLOAT|n20 FLOAT|"
            "n21 FLOAT|n22 FLOAT|n23 FLOAT|n24 FLOAT|n25 FLOAT|n26 FLOAT|n27 FLOAT|n28 FLOAT|n29 FLOAT|"
            "BColor INTEGER|FreeChar VARCHAR(20)|FreeFloat FLOAT|FreeInt INTEGER|FreeBool BOOLEAN",
            "SecName,BelongName,WorkName,WeekID", "NONE", false, "WeekID(WeekID)"},
        {9, "clsEtcColor", "その他色指定",
            "ID INTEGER|Name VARCHAR(20)|Color1 INTEGER=16777215|Color2 INTEGER=0|TagNo SMALLINT", "ID", "DUPBYTE",
            false, ""},
        {10, "clsZipDic", "郵便番号",
            "ZipCode VARCHAR(7)|Address0 VARCHAR(8)|Address1 VARCHAR(20)|Address2 VARCHAR(64)", "ZipCode", "NONE",
            false, ""},
        {11, "Employee1", "従業員台帳１",
            "ID AUTOINC|Code VARCHAR(12)|Name VARCHAR(14)|Furigana VARCHAR(14)|Birthday DATE|Sex VARCHAR(2)|"
            "SecName VARCHAR(20)|AffName VARCHAR(20)|WorkName VARCHAR(20)|Employ VARCHAR(20)|CardType VARCHAR(16)|"
            "CardUID VARCHAR(16)|UsrPassword VARCHAR(16)|EntranceDay DATE|LeavingDay DATE|Image GRAPHIC|"
            "RetiCls VARCHAR(4)|Bloodtype VARCHAR(10)|ZipCode VARCHAR(8)|Address0 VARCHAR(8)|Address1 VARCHAR(64)|"
            "Address2 VARCHAR(64)|Tel VARCHAR(16)|Fax VARCHAR(16)|Portable VARCHAR(16)|eMail VARCHAR(64)|"
            "eMailchk BOOLEAN=TRUE|ClsTraffic VARCHAR(8)|Commtime VARCHAR(10)|CommSection VARCHAR(100)|Note MEMO|"
            "LastTime TIMESTAMP|FreeChar VARCHAR(20)|FreeFloat FLOAT|FreeInt INTEGER|FreeBool BOOLEAN",
            "Code", "TRAILBYTE", true,
            "Birthday(Birthday,Furigana,Code) COMPRESS NONE;Furigana(Furigana) COMPRESS TRAILBYTE;"
            "CardUID(CardType,CardUID) COMPRESS TRAILBYTE;SecName(SecName) COMPRESS TRAILBYTE;"
            "AffName(AffName) COMPRESS TRAILBYTE;ID(ID) COMPRESS DUPBYTE"},
        {12, "Employee2", "従業員台帳２",
            "ID INTEGER|RowID INTEGER|Code VARCHAR(12)|Payday DATE|Hourpay1 FLOAT|Hourpay2 FLOAT|Hourpay3 FLOAT|"
            "Hourpay4 FLOAT|Dailywag FLOAT|ComExp FLOAT|Adjustme FLOAT|Hourpay11 FLOAT|Hourpay22 FLOAT|"
            "Hourpay33 FLOAT|Hourpay44 FLOAT|Dailywag2 FLOAT|ComExp2 FLOAT|Adjustme2 FLOAT|HolidFlg BOOLEAN|"
            "Salary FLOAT|Numday WORD|ExpPass FLOAT|Numday1 WORD|Memo VARCHAR(64)|FreeChar0 VARCHAR(20)|"
            "FreeChar1 VARCHAR(20)|FreeFloat0 FLOAT|FreeFloat1 FLOAT|FreeInt0 INTEGER|FreeInt1 INTEGER|"
            "FreeBool0 BOOLEAN|FreeBool1 BOOLEAN",
            "Code,Payday", "NONE", true, "ID(ID) COMPRESS DUPBYTE"},
        {13, "Calendar", "カレンダー",
            "Date DATE|Holiday BOOLEAN|Specialday BOOLEAN|SDate1 DATE|EDate1 DATE|Memo1 VARCHAR(80)|"
            "Memo1Color1 INTEGER=0|Memo1Color2 INTEGER=16777215|SDate2 DATE|EDate2 DATE|Memo2 VARCHAR(80)|"
            "Memo2Color1 INTEGER=0|Memo2Color2 INTEGER=16777215|Note1 VARCHAR(80)|Note1Color INTEGER=0|"
            "tenki SMALLINT|kionH SMALLINT|kionL SMALLINT|kousui SMALLINT|kakotenki SMALLINT|kakokionH SMALLINT|"
            "kakokionL SMALLINT",
            "Date", "NONE", false, ""},
        {14, "scheCard", "タイムカード",
            "Date DATE|Code VARCHAR(12)|Vacation VARCHAR(8)|KSTime VARCHAR(6)|KETime VARCHAR(6)|KTime0 VARCHAR(6)|"
            "KTime1 VARCHAR(6)|KTime2 VARCHAR(6)|KTime3 VARCHAR(6)|KTime4 VARCHAR(6)|KTime5 VARCHAR(6)|"
            "flgSpec BOOLEAN|ClockType VARCHAR(6)|LastTime TIMESTAMP|Reason VARCHAR(64)|ReasonRGB INTEGER=0",
            "Date,Code", "NONE", false,
            "flgSpec(flgSpec) COMPRESS NONE;Date(Date) COMPRESS NONE;Code(Code) COMPRESS TRAILBYTE"},
        {15, "scheHope", "希望シフト",
            "Code VARCHAR(12)|Date DATE|Shift VARCHAR(8)|StartTime FLOAT|EndTime FLOAT|BreakTime FLOAT|"
            "TotalTime FLOAT|worksch BYTES(120)",
            "Code,Date", "NONE", false, ""},
        {16, "scheMast", "予定mast", "Dates DATE|ID AUTOINC|Lastdate TIMESTAMP|LockPage BOOLEAN", "Dates", "", false,
            ""},
        {17, "scheSpec", "予定シフト",
            "Date DATE|Code VARCHAR(12)|Shift VARCHAR(8)|StartTime FLOAT|EndTime FLOAT|BreakTime FLOAT|"
            "TotalTime FLOAT|Allo1Time FLOAT|Allo2Time FLOAT|Allo3Time FLOAT|Allo4Time FLOAT|StTime1 FLOAT|"
            "EdTime1 FLOAT|StTime2 FLOAT|EdTime2 FLOAT|Nikyu FLOAT|Jikyu FLOAT|Pay FLOAT|ComExp FLOAT|Adjust FLOAT|"
            "Wages MONEY|Note VARCHAR(80)|NoteRGB INTEGER=0|KStartTime FLOAT|KEndTime FLOAT|KBreakTime FLOAT|"
            "KTotalTime FLOAT|KAllo1Time FLOAT|KAllo2Time FLOAT|KAllo3Time FLOAT|KAllo4Time FLOAT|KNikyu FLOAT|"
            "KJikyu FLOAT|KPay FLOAT|KComExp FLOAT|KAdjust FLOAT|KWages MONEY|Vacation WORD|KBreak1 FLOAT|"
            "KBreak2 FLOAT|KBreak3 FLOAT|KABTime FLOAT|RecogFlg BOOLEAN=FALSE|G1 FLOAT|G2 FLOAT|G3 FLOAT|G4 FLOAT|"
            "worksch BYTES(120)|FreeChar0 VARCHAR(20)|FreeChar1 VARCHAR(20)|FreeFloat0 FLOAT|FreeFloat1 FLOAT|"
            "FreeInt0 INTEGER|FreeInt1 INTEGER|FreeBool0 BOOLEAN|FreeBool1 BOOLEAN|LastTime TIMESTAMP",
            "Date,Code", "NONE", false,
            "Date(Date) COMPRESS NONE;Shift(Shift) COMPRESS TRAILBYTE;Code(Code) COMPRESS TRAILBYTE"},
        {18, "scheNinji", "人時",
            "Dates DATE|Section VARCHAR(20)|AType WORD|A01 FLOAT|A02 FLOAT|A03 FLOAT|A04 FLOAT|A05 FLOAT|A06 FLOAT|"
            "A07 FLOAT|A08 FLOAT|A09 FLOAT|A10 FLOAT|A11 FLOAT|A12 FLOAT|A13 FLOAT|A14 FLOAT|A15 FLOAT|A16 FLOAT|"
            "A17 FLOAT|A18 FLOAT|A19 FLOAT|A20 FLOAT|A21 FLOAT|A22 FLOAT|A23 FLOAT|A24 FLOAT|A25 FLOAT|A26 FLOAT|"
            "A27 FLOAT|A28 FLOAT|A29 FLOAT|A30 FLOAT|T01 FLOAT|T02 FLOAT|T03 FLOAT",
            "Dates,Section,AType", "NONE", false, ""},
        {19, "schePaste", "登録シフト",
            "ShiftType SMALLINT|Code VARCHAR(12)|Date DATE|Shift VARCHAR(8)|StartTime FLOAT|EndTime FLOAT|"
            "BreakTime FLOAT|TotalTime FLOAT|worksch BYTES(120)",
            "ShiftType,Code", "NONE", false, ""},
        {20, "Tablelist", "Tables",
            "ID INTEGER|TableName VARCHAR(16)|Description VARCHAR(16)|LockTime TIMESTAMP|LockUser VARCHAR(16)|"
            "LockInt INTEGER|LockFlg BOOLEAN",
            "ID", "DUPBYTE", false, ""},
    };
    // Quotes each name on its own: Code,Payday becomes "Code","Payday". Both the key clause and
    // the index column lists use it.
    auto quotedNames = [](const QString &names) {
        QStringList q;
        for (const QString &n : names.split(u','))
            q << u'"' + n + u'"';
        return q.join(u',');
    };
    for (const Declared &d : tables) {
        SCOPED_TRACE(d.name);
        const QString name = QString::fromUtf8(d.name);
        QStringList columns;
        // The # is replaced before the split, so the bar inside the colour pair separates its two
        // columns like any other.
        for (QString column : QString::fromUtf8(d.columns).replace(u'#', colours).split(u'|')) {
            // Only the first equals sign divides declaration and default. Version
            // VARCHAR(20)='400' gives the declaration Version VARCHAR(20) and the default '400',
            // quotes included, and ends up as "Version" VARCHAR(20) DEFAULT '400'.
            const int eq = column.indexOf(u'=');
            const QString decl = eq < 0 ? column : column.left(eq);
            const int blank = decl.indexOf(u' ');
            // Cutting at the first blank and keeping that blank in the second half puts quotes
            // around the name alone and leaves the type as written.
            QString c = u'"' + decl.left(blank) + u'"' + decl.mid(blank);
            if (eq >= 0)
                c += QStringLiteral(" DEFAULT ") + column.mid(eq + 1);
            columns << c;
        }
        QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\"(").arg(name) + columns.join(u',');
        // Options shared by both forms of the statement. The encryption clause comes last and is
        // present just for the tables flagged as encrypted.
        const QString options = QStringLiteral(" DESCRIPTION \"%1\" LOCALE CODE 1041 USER MAJOR VERSION 4 USER MINOR "
                                               "VERSION 1")
                                    .arg(QString::fromUtf8(d.description))
            + (d.encrypted ? QStringLiteral(" ENCRYPTED WITH \"yhwoka3rlu\"") : QString());
        // The closing bracket moves with the key. Without a key it closes the column list before
        // the options; with one, the key clause and the options stand inside the brackets and the
        // bracket comes at the very end.
        if (*d.key == 0) // keyed by the engine's record id: no key clause
            create += u')' + options;
        else
            create += QStringLiteral(",PRIMARY KEY (%1)").arg(quotedNames(QString::fromUtf8(d.key)))
                + (*d.keyCompress ? QStringLiteral(" COMPRESS ") + QString::fromUtf8(d.keyCompress) : QString())
                + options + QStringLiteral(" )");
        // The table statement comes first and the indexes follow in declared order, because the
        // comparison below goes by position.
        QStringList expected {create};
        // Splitting an empty string gives one empty part, which would turn into a bogus index
        // statement for tables without indexes. Skipping empty parts avoids that.
        for (const QString &index : QString::fromUtf8(d.indexes).split(u';', Qt::SkipEmptyParts)) {
            // For Name(Name) COMPRESS TRAILBYTE the brackets are at 4 and 9, so the index name is
            // the first 4 characters, the columns are the 4 characters from position 5, and the
            // rest keeps its leading blank. TagNo(TagNo) leaves an empty rest and so no
            // compression clause.
            const int open = index.indexOf(u'(');
            const int close = index.indexOf(u')');
            expected << QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1\" ON \"%2\"(%3)%4")
                            .arg(index.left(open), name, quotedNames(index.mid(open + 1, close - open - 1)),
                                index.mid(close + 1));
        }
        QString text;
        ASSERT_TRUE(GetCreateTableSql(d.id, text));
        // Statements are divided by semicolons with none after the last one; a trailing semicolon
        // would add an empty part and fail the size check.
        const QStringList made = text.split(u';');
        // Has to be fatal, since the loop below indexes both lists by the same number.
        ASSERT_EQ(made.size(), expected.size());
        // Blanks around a statement are ignored, but those within it must match exactly. The
        // conversion to std::string lets googletest print both texts readably on failure.
        for (qsizetype i = 0; i < made.size(); ++i)
            EXPECT_EQ(made.at(i).trimmed().toStdString(), expected.at(i).toStdString());
    }
}

TEST_F(SchemaTest, NewFolderGetsAllTablesWithExactlyTheDefaultRows)
{
    ASSERT_TRUE(CreateMissingTables());
    QStringList names = db().tableNames();
    // The engine's order of names is not assumed to be the list's order, so both sides are sorted
    // by the same rule before comparing.
    names.sort(Qt::CaseInsensitive);
    QStringList expected = listedNames();
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(db().tableExists(QStringLiteral("scheMast")));

    for (const QString &name : listedNames()) {
        EXPECT_EQ(db().userMajorVersion(name), 4) << name.toStdString();
        EXPECT_EQ(db().userMinorVersion(name), 1) << name.toStdString();
        // The same three tables that the creation texts flag as encrypted; the comparison also
        // fails if any other listed table is encrypted.
        const bool encrypted = name == QLatin1String("BasicInf") || name == QLatin1String("Employee1")
            || name == QLatin1String("Employee2");
        EXPECT_EQ(db().isTableEncrypted(name), encrypted) << name.toStdString();
        // Four tables receive default rows. The others must be empty, so a newly added seed has to
        // be entered here too.
        const bool seeded = name == QLatin1String("BasicInf") || name == QLatin1String("clsWorkplace")
            || name == QLatin1String("clsEtcColor") || name == QLatin1String("Tablelist");
        if (!seeded) {
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)).toInt(), 0) << name.toStdString();
        }
    }
    // The table's own description differs from the caption in the list, which reads 郵便番号辞書. The
    // two texts are kept apart on purpose by these tests, so changing one must not change the
    // other.
    EXPECT_EQ(db().tableDescription(QStringLiteral("clsZipDic")), QStringLiteral("郵便番号"));

    // BasicInf: one row of defaults, created today.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BasicInf")).toInt(), 1);
    DbTable basic(&db(), QStringLiteral("BasicInf"));
    basic.open();
    EXPECT_EQ(basic.fieldByName(QStringLiteral("Starttime"))->asInteger(), 8);
    EXPECT_EQ(basic.fieldByName(QStringLiteral("SimeDate"))->asInteger(), 5);
    EXPECT_EQ(basic.fieldByName(QStringLiteral("Version"))->asString(), QStringLiteral("400"));
    EXPECT_EQ(basic.fieldByName(QStringLiteral("dbName"))->asString(), QStringLiteral("Zavurad"));
    EXPECT_EQ(basic.fieldByName(QStringLiteral("UpDate"))->asDate(), Clock::today());
    EXPECT_EQ(basic.fieldByName(QStringLiteral("Allo4"))->asString(), QStringLiteral("時間４"));
    EXPECT_EQ(basic.fieldByName(QStringLiteral("hours2"))->asInteger(), 45);
    EXPECT_DOUBLE_EQ(basic.fieldByName(QStringLiteral("WarimasiRate"))->asFloat(), 1.35);
    EXPECT_EQ(basic.fieldByName(QStringLiteral("FreeChar0"))->asString(), QStringLiteral("*"));
    // These columns are declared without a default, so the new row must leave them null and not
    // fill them with zero or empty text.
    for (const char *nullColumn : {"worksch", "StoreNo", "StoreName", "Password", "EmplTime", "FreeBool0"})
        EXPECT_TRUE(basic.fieldByName(QString::fromLatin1(nullColumn))->isNull()) << nullColumn;
    basic.close();

    // clsWorkplace: 16 unnamed posts, TagNo = ID, black from 11 on.
    const int backgrounds[16]
        = {12615680, 16512, 29153, 34952, 3502640, 11158594, 6762277, 5777217, 4155034, 5275680, 0, 0, 0, 0, 0, 0};
    DbQuery posts(&db());
    posts.setSqlText(QStringLiteral("SELECT ID, TagNo, Name, Color1, Color2 FROM clsWorkplace ORDER BY ID"));
    posts.open();
    int n = 0;
    // The counter serves as expected ID and as index into backgrounds, which works because the
    // query sorts by ID. After the loop it holds the number of rows read.
    for (; !posts.eof(); posts.next(), ++n) {
        EXPECT_EQ(posts.field(0)->asInteger(), n + 1);
        EXPECT_EQ(posts.field(1)->asInteger(), n + 1);
        EXPECT_TRUE(posts.field(2)->isNull());
        EXPECT_EQ(posts.field(3)->asInteger(), 16777215);
        EXPECT_EQ(posts.field(4)->asInteger(), backgrounds[n]);
    }
    EXPECT_EQ(n, 16);

    // clsEtcColor: the ten fixed codes.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsEtcColor")).toInt(), 10);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM clsEtcColor WHERE TagNo = 92")).toString(),
        QStringLiteral("△　出勤微妙"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Color2 FROM clsEtcColor WHERE ID = 5")).toInt(), 8421504);
    // Counting the exceptions covers the whole table in one query: zero means no row has a
    // different Color1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsEtcColor WHERE Color1 <> 16777215")).toInt(), 0);

    // Tablelist: one lock row per listed table, ids 1-15 and 17-20.
    DbQuery locks(&db());
    locks.setSqlText(
        QStringLiteral("SELECT ID, TableName, Description, LockTime, LockUser FROM Tablelist ORDER BY ID"));
    locks.open();
    QList<int> ids;
    for (; !locks.eof(); locks.next()) {
        ids << locks.field(0)->asInteger();
        EXPECT_TRUE(locks.field(3)->isNull());
        EXPECT_TRUE(locks.field(4)->isNull());
    }
    QList<int> expectedIds;
    for (int i = 1; i <= 20; ++i)
        if (i != 16)
            expectedIds << i;
    EXPECT_EQ(ids, expectedIds);
    // Lock rows carry the caption from the list, 人時管理, and not the table's own description, which
    // is 人時.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Description FROM Tablelist WHERE TableName = 'scheNinji'")).toString(),
        QStringLiteral("人時管理"));
}

// The seeded rows of clsEtcColor and Tablelist, every value of every row,
// and the BasicInf row's user and computer.
TEST_F(SchemaTest, DefaultRowsHoldTheirValuesExactly)
{
    ASSERT_TRUE(CreateMissingTables());

    struct Etc
    {
        int id;
        const char *name;
        int background;
        int tag;
    };
    // The marks of rows 2-4 are followed by an ideographic space.
    static const Etc etc[] = {
        {1, "希望ライン", 16711680, 90},
        {2, "○\u3000出勤可能", 39680, 91},
        {3, "△\u3000出勤微妙", 2265501, 92},
        {4, "×\u3000出勤不可", 255, 93},
        {5, "<休憩>", 8421504, 80},
        {6, "実績ライン", 255, 95},
        {7, "<時間１>", 0, 81},
        {8, "<時間２>", 0, 82},
        {9, "<時間３>", 0, 83},
        {10, "<時間４>", 0, 84},
    };
    DbQuery colours(&db());
    colours.setSqlText(QStringLiteral("SELECT ID, Name, Color1, Color2, TagNo FROM clsEtcColor ORDER BY ID"));
    colours.open();
    // Expected rows and query move forward together. The fatal check stops the test before a
    // missing row is read, and the check after the loop catches a surplus one.
    for (const Etc &row : etc) {
        SCOPED_TRACE(row.id);
        ASSERT_FALSE(colours.eof());
        EXPECT_EQ(colours.field(0)->asInteger(), row.id);
        EXPECT_EQ(colours.field(1)->asString().toStdString(), std::string(row.name));
        EXPECT_EQ(colours.field(2)->asInteger(), 16777215);
        EXPECT_EQ(colours.field(3)->asInteger(), row.background);
        EXPECT_EQ(colours.field(4)->asInteger(), row.tag);
        colours.next();
    }
    EXPECT_TRUE(colours.eof());

    // Captions in list order, each used twice below: once inside the ListTables line and once in
    // the lock row's Description. Inserting an entry shifts the IDs computed from the position.
    static const std::pair<const char *, const char *> listed[] = {
        {"BasicInf", "基本情報"},
        {"clsWorker", "社員区分"},
        {"clsSection", "部門"},
        {"clsBelong", "所属"},
        {"clsWorkplace", "作業"},
        {"clsNotes", "備考"},
        {"clsPattern", "勤務パターン"},
        {"clsNumArnge", "標準人員配置"},
        {"clsEtcColor", "その他色指定"},
        {"clsZipDic", "郵便番号辞書"},
        {"Employee1", "従業員台帳１"},
        {"Employee2", "従業員台帳２"},
        {"Calendar", "カレンダー"},
        {"scheCard", "タイムカード"},
        {"scheHope", "希望シフト"},
        {"scheSpec", "予定シフト"},
        {"scheNinji", "人時管理"},
        {"schePaste", "登録シフト"},
        {"Tablelist", "Tables"},
    };
    QStringList lines;
    ListTables(lines);
    // Keeps lines.at(i) within range in the loop below, which runs once per entry of listed.
    ASSERT_EQ(lines.size(), qsizetype(std::size(listed)));
    DbQuery locks(&db());
    locks.setSqlText(QStringLiteral(
        "SELECT ID, TableName, Description, LockTime, LockUser, LockInt, LockFlg FROM Tablelist ORDER BY ID"));
    locks.open();
    int i = 0;
    for (const auto &[table, caption] : listed) {
        SCOPED_TRACE(table);
        // Position 14 gives ID 15 and position 15 gives ID 17, stepping over the gap.
        const int id = i < 15 ? i + 1 : i + 2; // 16 is not listed
        EXPECT_EQ(lines.at(i),
            QStringLiteral("%1,\"%2\",\"%3\"").arg(id).arg(QString::fromUtf8(table), QString::fromUtf8(caption)));
        ASSERT_FALSE(locks.eof());
        EXPECT_EQ(locks.field(0)->asInteger(), id);
        EXPECT_EQ(locks.field(1)->asString(), QString::fromUtf8(table));
        EXPECT_EQ(locks.field(2)->asString().toStdString(), std::string(caption));
        // Columns 3 to 6 are LockTime, LockUser, LockInt and LockFlg. A freshly written row must
        // hold null in each, flag included, and not zero or false.
        for (int lockColumn = 3; lockColumn <= 6; ++lockColumn)
            EXPECT_TRUE(locks.field(lockColumn)->isNull()) << lockColumn;
        locks.next();
        ++i;
    }
    EXPECT_TRUE(locks.eof());

    // Both values depend on the machine running the test, so they are compared with what the same
    // lookups return now and not with fixed text.
    EXPECT_EQ(scalar(QStringLiteral("SELECT UserName FROM BasicInf")).toString(), GetLoginUserName());
    EXPECT_EQ(scalar(QStringLiteral("SELECT ComputerName FROM BasicInf")).toString(), GetLocalComputerName());
}

// What the engine made of each creation text: every declared column with
// its type, size and default, the key and the secondary indexes.
TEST_F(SchemaTest, CreatedTablesHoldTheirDeclaredColumnsKeysAndIndexes)
{
    ASSERT_TRUE(CreateMissingTables());
    for (const QString &name : listedNames()) {
        SCOPED_TRACE(name.toStdString());
        // The schema's own declaration is the yardstick here, so this part shows that the engine
        // kept what was declared, not that the declaration itself is right.
        const SchemaTable *declared = schemaTableByName(name);
        ASSERT_NE(declared, nullptr);
        const DbTableDef made = db().tableDef(name);
        ASSERT_EQ(made.fields.size(), qsizetype(declared->fields.size()));
        for (qsizetype i = 0; i < made.fields.size(); ++i) {
            const SchemaField &f = declared->fields.at(size_t(i));
            const DbFieldDef &m = made.fields.at(i);
            EXPECT_EQ(m.name, f.name);
            // The size is read out of the type text: VARCHAR(20) leaves 20) after the bracket, and
            // dropping the last character gives 20. A type without brackets, such as INTEGER, must
            // report size 0.
            const int open = f.engineType.indexOf(u'(');
            const int size = open < 0 ? 0 : f.engineType.mid(open + 1).chopped(1).toInt();
            EXPECT_EQ(m.size, size) << f.name.toStdString();
            // Compares whether a default exists, not what it is. A current-date default is
            // reported through its own flag, so either sign counts.
            EXPECT_EQ(m.defaultValue.isValid() || m.defaultCurrentDate, !f.defaultValue.isEmpty())
                << f.name.toStdString();
        }
        // A declared key of just RecordID stands for the engine's record id. The engine reports no
        // key columns for such a table, so the expected key becomes an empty list.
        const QStringList key
            = declared->primaryKey == QStringList {QStringLiteral("RecordID")} ? QStringList() : declared->primaryKey;
        EXPECT_EQ(made.primaryKey, key);
        ASSERT_EQ(made.indexes.size(), qsizetype(declared->indexes.size()));
        for (qsizetype i = 0; i < made.indexes.size(); ++i) {
            EXPECT_EQ(made.indexes.at(i).name, declared->indexes.at(size_t(i)).name);
            EXPECT_EQ(made.indexes.at(i).fields, declared->indexes.at(size_t(i)).columns);
        }
        EXPECT_EQ(db().tableDescription(name), declared->description);
    }

    // A few columns as the shop's data needs them, independent of the list.
    const DbTableDef spec = db().tableDef(QStringLiteral("scheSpec"));
    // Fixed numbers catch a column dropped from the declaration, which the loop above would miss
    // because declaration and table would still agree.
    EXPECT_EQ(spec.fields.size(), 57);
    EXPECT_EQ(spec.field(QStringLiteral("KWages"))->type, DbFieldType::Money);
    EXPECT_EQ(spec.field(QStringLiteral("Vacation"))->type, DbFieldType::Word);
    EXPECT_EQ(spec.field(QStringLiteral("worksch"))->size, 120);
    EXPECT_EQ(db().tableDef(QStringLiteral("BasicInf")).fields.size(), 80);
    EXPECT_EQ(db().tableDef(QStringLiteral("Employee1")).field(QStringLiteral("ID"))->type, DbFieldType::AutoInc);
    EXPECT_EQ(db().tableDef(QStringLiteral("Employee1")).field(QStringLiteral("Name"))->size, 14);
    EXPECT_EQ(db().tableDef(QStringLiteral("clsNumArnge")).fields.size(), 41);
    EXPECT_EQ(db().tableDef(QStringLiteral("scheNinji")).fields.size(), 36);
    EXPECT_EQ(
        db().tableDef(QStringLiteral("Calendar")).field(QStringLiteral("Memo2Color2"))->defaultValue.toInt(), 16777215);
}

TEST_F(SchemaTest, RunningAgainChangesNothing)
{
    ASSERT_TRUE(CreateMissingTables());
    // A row entered by a user, which the second run must leave alone. The snapshot is taken after
    // both changes, so they are part of what has to survive.
    exec(QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, '販売部')"));
    exec(QStringLiteral("DELETE FROM clsEtcColor")); // an existing table is never reseeded
    const QString before = snapshot();
    ASSERT_TRUE(CreateMissingTables());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(SchemaTest, DroppedTableComesBackWithItsSeedsAlone)
{
    ASSERT_TRUE(CreateMissingTables());
    exec(QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, '販売部')"));
    // Three tables with default rows and one without. Tablelist is the harshest case, because its
    // rows describe the other tables and have to be rebuilt while those still exist.
    for (const char *name : {"Tablelist", "BasicInf", "clsEtcColor", "scheSpec"}) {
        SCOPED_TRACE(name);
        const QString table = QString::fromLatin1(name);
        // Taken anew in each round, with the previous table already restored, so a difference
        // points to the table just dropped.
        const QString before = snapshot();
        db().dropTable(table);
        ASSERT_FALSE(db().tableExists(table));
        EXPECT_FALSE(AllTablesExist());
        ASSERT_TRUE(CreateMissingTables());
        EXPECT_TRUE(AllTablesCurrent());
        // Equality covers both halves: the dropped table has its default rows again, and the
        // others, including the added clsSection row, are unchanged.
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(SchemaTest, MissingLockRowIsWrittenAgain)
{
    ASSERT_TRUE(CreateMissingTables());
    const QString before = snapshot();
    // The two tables themselves stay; just their lock rows go. Tablelist is thus completed row by
    // row, unlike clsEtcColor, which stays empty once emptied. The equal snapshot also rules out
    // duplicates and changed IDs.
    exec(QStringLiteral("DELETE FROM Tablelist WHERE TableName IN ('scheSpec', 'Calendar')"));
    ASSERT_TRUE(CreateMissingTables());
    EXPECT_EQ(snapshot(), before);
}

// A table and its default rows come together: when the database is busy
// with another user's write, nothing is created, and the next run creates
// the table with all its rows.
TEST_F(SchemaTest, FailedCreationLeavesNothingHalfDone)
{
    SKIP_ON_SERVER("another connection's open transaction blocks writers of the SQLite file only");
    DbSession other(QStringLiteral("otheruser"));
    other.addPassword(QString::fromLatin1(TablePassword2));
    DbDatabase otherDb(&other, QStringLiteral("zavurad"));
    // Pointing the second connection at the same directory makes it a rival for the same database.
    otherDb.setDirectory(db().directory());
    otherDb.open();
    // The transaction stays open during the first run, which is what makes the creation fail.
    otherDb.startTransaction();
    // The failure is reported in a dialog, so its answer must be waiting before the call. The
    // count below expects one message for the whole run, not one per table.
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(CreateMissingTables());
    EXPECT_EQ(m_responder->shown().size(), 1);
    // The block must be lifted before the second run, or that would fail in the same way.
    otherDb.rollback();
    // BasicInf is the first table in the list, so its absence shows that the failed run did not
    // leave even its first table behind.
    EXPECT_FALSE(db().tableExists(QStringLiteral("BasicInf")));

    ASSERT_TRUE(CreateMissingTables());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BasicInf")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tablelist")).toInt(), 19);
    // The database was built on this session, so it is closed first.
    otherDb.close();
    other.close();
}

TEST_F(SchemaTest, EncryptedTablesNeedTheSecondPassword)
{
    ASSERT_TRUE(CreateMissingTables());
    // Passwords belong to the session, not to the tables: removing them leaves the data encrypted
    // and takes away the means to open it.
    dm1->dbSession1->removeAllPasswords();
    for (const char *name : {"BasicInf", "Employee1", "Employee2"}) {
        DbTable t(&db(), QString::fromLatin1(name));
        EXPECT_THROW(t.open(), EEngineError) << name;
    }
    // The counterpart: an unencrypted table still opens in the same session, so the errors above
    // come from the missing password and not from a lost connection.
    DbTable open(&db(), QStringLiteral("clsSection"));
    EXPECT_NO_THROW(open.open());
}

} // namespace
