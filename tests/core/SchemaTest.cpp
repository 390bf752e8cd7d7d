#include "support/DataFixture.h"
#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/db/DbTable.h"
#include "platform/db/DbTypes.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

class SchemaTest : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        ASSERT_TRUE(connectTo(folder(QStringLiteral("shop"))));
    }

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
            if (!db().tableExists(name))
                continue;
            DbQuery q(&db());
            q.setSqlText(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(name));
            q.open();
            all += name + u'\n';
            for (; !q.eof(); q.next()) {
                for (int i = 0; i < q.fieldCount(); ++i)
                    all += q.field(i)->value().toString() + u'|';
                all += u'\n';
            }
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
    EXPECT_EQ(lines.at(9), QStringLiteral("10,\"clsZipDic\",\"郵便番号辞書\""));
    EXPECT_EQ(lines.at(15), QStringLiteral("17,\"scheSpec\",\"予定シフト\""));
    EXPECT_EQ(lines.last(), QStringLiteral("20,\"Tablelist\",\"Tables\""));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("scheMast")));

    QStringList old;
    ASSERT_TRUE(ListOldTableNames(old));
    ASSERT_EQ(old.size(), 22);
    EXPECT_EQ(old.at(13), QStringLiteral("141,PaySalary,従業員台帳２"));
    EXPECT_EQ(old.last(), QStringLiteral("22,scheMast,予定マスタ"));

    QString text = QStringLiteral("unchanged");
    EXPECT_TRUE(GetCreateTableSql(21, text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    ASSERT_TRUE(GetCreateTableSql(2, text));
    EXPECT_EQ(text, QStringLiteral("CREATE TABLE IF NOT EXISTS \"clsWorker\"(\"ID\" INTEGER,\"Name\" VARCHAR(20),"
                                   "\"Color1\" INTEGER DEFAULT 0,\"Color2\" INTEGER DEFAULT 16777215,"
                                   "PRIMARY KEY (\"ID\") COMPRESS DUPBYTE DESCRIPTION \"社員区分\" LOCALE CODE 1041 "
                                   "USER MAJOR VERSION 4 USER MINOR VERSION 1 )"));
}

TEST_F(SchemaTest, NewFolderGetsAllTablesWithExactlyTheDefaultRows)
{
    ASSERT_TRUE(CreateMissingTables());
    QStringList names = db().tableNames();
    names.sort(Qt::CaseInsensitive);
    QStringList expected = listedNames();
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(db().tableExists(QStringLiteral("scheMast")));

    for (const QString &name : listedNames()) {
        EXPECT_EQ(db().userMajorVersion(name), 4) << name.toStdString();
        EXPECT_EQ(db().userMinorVersion(name), 1) << name.toStdString();
        const bool encrypted = name == QLatin1String("BasicInf") || name == QLatin1String("Employee1")
                               || name == QLatin1String("Employee2");
        EXPECT_EQ(db().isTableEncrypted(name), encrypted) << name.toStdString();
        const bool seeded = name == QLatin1String("BasicInf") || name == QLatin1String("clsWorkplace")
                            || name == QLatin1String("clsEtcColor") || name == QLatin1String("Tablelist");
        if (!seeded) {
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)).toInt(), 0) << name.toStdString();
        }
    }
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
    for (const char *nullColumn : {"worksch", "StoreNo", "StoreName", "Password", "EmplTime", "FreeBool0"})
        EXPECT_TRUE(basic.fieldByName(QString::fromLatin1(nullColumn))->isNull()) << nullColumn;
    basic.close();

    // clsWorkplace: 16 unnamed posts, TagNo = ID, black from 11 on.
    const int backgrounds[16] = {12615680, 16512,   29153,   34952,   3502640, 11158594, 6762277, 5777217,
                                 4155034,  5275680, 0,       0,       0,       0,        0,       0};
    DbQuery posts(&db());
    posts.setSqlText(QStringLiteral("SELECT ID, TagNo, Name, Color1, Color2 FROM clsWorkplace ORDER BY ID"));
    posts.open();
    int n = 0;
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
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsEtcColor WHERE Color1 <> 16777215")).toInt(), 0);

    // Tablelist: one lock row per listed table, ids 1-15 and 17-20.
    DbQuery locks(&db());
    locks.setSqlText(QStringLiteral("SELECT ID, TableName, Description, LockTime, LockUser FROM Tablelist ORDER BY ID"));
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
    EXPECT_EQ(scalar(QStringLiteral("SELECT Description FROM Tablelist WHERE TableName = 'scheNinji'")).toString(),
              QStringLiteral("人時管理"));
}

// What the engine made of each creation text: every declared column with
// its type, size and default, the key and the secondary indexes.
TEST_F(SchemaTest, CreatedTablesHoldTheirDeclaredColumnsKeysAndIndexes)
{
    ASSERT_TRUE(CreateMissingTables());
    for (const QString &name : listedNames()) {
        SCOPED_TRACE(name.toStdString());
        const SchemaTable *declared = schemaTableByName(name);
        ASSERT_NE(declared, nullptr);
        const DbTableDef made = db().tableDef(name);
        ASSERT_EQ(made.fields.size(), qsizetype(declared->fields.size()));
        for (qsizetype i = 0; i < made.fields.size(); ++i) {
            const SchemaField &f = declared->fields.at(size_t(i));
            const DbFieldDef &m = made.fields.at(i);
            EXPECT_EQ(m.name, f.name);
            const int open = f.engineType.indexOf(u'(');
            const int size = open < 0 ? 0 : f.engineType.mid(open + 1).chopped(1).toInt();
            EXPECT_EQ(m.size, size) << f.name.toStdString();
            EXPECT_EQ(m.defaultValue.isValid() || m.defaultCurrentDate, !f.defaultValue.isEmpty())
                << f.name.toStdString();
        }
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
    for (const char *name : {"Tablelist", "BasicInf", "clsEtcColor", "scheSpec"}) {
        SCOPED_TRACE(name);
        const QString table = QString::fromLatin1(name);
        const QString before = snapshot();
        db().dropTable(table);
        ASSERT_FALSE(db().tableExists(table));
        EXPECT_FALSE(AllTablesExist());
        ASSERT_TRUE(CreateMissingTables());
        EXPECT_TRUE(AllTablesCurrent());
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(SchemaTest, MissingLockRowIsWrittenAgain)
{
    ASSERT_TRUE(CreateMissingTables());
    const QString before = snapshot();
    exec(QStringLiteral("DELETE FROM Tablelist WHERE TableName IN ('scheSpec', 'Calendar')"));
    ASSERT_TRUE(CreateMissingTables());
    EXPECT_EQ(snapshot(), before);
}

// A table and its default rows come together: when the database is busy
// with another user's write, nothing is created, and the next run creates
// the table with all its rows.
TEST_F(SchemaTest, FailedCreationLeavesNothingHalfDone)
{
    DbSession other(QStringLiteral("otheruser"));
    other.addPassword(QString::fromLatin1(TablePassword2));
    DbDatabase otherDb(&other, QStringLiteral("zavurad"));
    otherDb.setDirectory(db().directory());
    otherDb.open();
    otherDb.startTransaction();
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(CreateMissingTables());
    EXPECT_EQ(m_responder->shown().size(), 1);
    otherDb.rollback();
    EXPECT_FALSE(db().tableExists(QStringLiteral("BasicInf")));

    ASSERT_TRUE(CreateMissingTables());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BasicInf")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tablelist")).toInt(), 19);
    otherDb.close();
    other.close();
}

TEST_F(SchemaTest, EncryptedTablesNeedTheSecondPassword)
{
    ASSERT_TRUE(CreateMissingTables());
    dm1->dbSession1->removeAllPasswords();
    for (const char *name : {"BasicInf", "Employee1", "Employee2"}) {
        DbTable t(&db(), QString::fromLatin1(name));
        EXPECT_THROW(t.open(), EEngineError) << name;
    }
    DbTable open(&db(), QStringLiteral("clsSection"));
    EXPECT_NO_THROW(open.open());
}

} // namespace
