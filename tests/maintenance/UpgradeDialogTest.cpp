#include "MaintenanceTestSupport.h"
#include "OldDatabaseBuilder.h"
#include "support/ShopFixture.h"

#include "core/DatabaseChecks.h"
#include "core/Lookups.h"
#include "maintenance/udbUpdate.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/xwinapi.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// A "400" database: the current tables at 4.0 with a few rows, the obsolete
// scheMast and two old tables that every upgrade drops.
class UpgradeDialogTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        addEmployee(QStringLiteral("001"), QStringLiteral("山田 太郎"), QStringLiteral("本社"), QString(), QString());
        addWage(QStringLiteral("001"), QDate(2024, 4, 1), 1000);
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime) VALUES (?, ?, ?, ?)"),
            {QDate(2024, 5, 1), QStringLiteral("001"), QStringLiteral("A"), 9.0});
        execWith(QStringLiteral("INSERT INTO Calendar (Date, Memo1) VALUES (?, ?)"),
            {QDate(2024, 5, 3), QStringLiteral("憲法記念日")});
        QStringList list;
        ListTables(list);
        for (const QString &line : list)
            db().setUserVersion(splitTableListLine(line).tableName, 4, 0);
        OldDatabaseBuilder old(db());
        old.current(QStringLiteral("scheMast"), 4, 0);
        old.row(QStringLiteral("scheMast"), {{QStringLiteral("Dates"), QDate(2024, 5, 1)}});
        old.table(QStringLiteral("Post"), 2, 0, QStringLiteral("PostNo VARCHAR(8), Address VARCHAR(40)"));
        old.row(QStringLiteral("Post"), {{QStringLiteral("PostNo"), QStringLiteral("1000001")}});
        old.table(QStringLiteral("TimeNumb"), 3, 0, QStringLiteral("ID INTEGER, Num INTEGER"));
        db().closeDataSets();
        // An upgrade runs only while no other PC uses the database: the
        // other PC comes in where a test says so.
        m_otherLocks->close();
        m_otherDb->close();
    }

    QString dbFile() const { return folder(QStringLiteral("shop/zavurad.db")); }
    QString backupFile() const { return GetProgramDataFolder() + QStringLiteral("/shift400.bkp"); }

    // "実行" with the boxes answered; returns every text shown.
    QStringList runUpgrade(int boxes)
    {
        m_responder->clear();
        for (int i = 0; i < boxes; ++i)
            m_responder->answer(Dialogs::mrOk);
        TfmdbUpdate dialog;
        dialog.OKBtnClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(m_responder->pendingAnswers(), 0);
        return m_responder->shownTexts();
    }

    QStringList tablesAtVersion(int major, int minor)
    {
        QStringList out;
        for (const QString &t : db().tableNames())
            if (db().userMajorVersion(t) == major && db().userMinorVersion(t) == minor)
                out << t;
        return out;
    }
};

TEST_F(UpgradeDialogTest, AFourHundredDatabaseUpgradesTwiceKeepingItsRows)
{
    const QStringList kept = {QStringLiteral("Employee1"), QStringLiteral("Employee2"), QStringLiteral("scheSpec"),
        QStringLiteral("Calendar"), QStringLiteral("clsEtcColor")};
    QStringList before;
    for (const QString &t : kept)
        before << QString::number(scalar(QStringLiteral("SELECT count(*) FROM ") + t).toInt());
    const QString memoBefore = scalar(QStringLiteral("SELECT Memo1 FROM Calendar")).toString();
    Clock::setFixed(QDateTime(QDate(2024, 6, 2), QTime(9, 0)));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(runUpgrade(1).join(u'/'), QStringLiteral("バージョン４のデータに更新完了しました。"));
        EXPECT_EQ(db().tableNames().join(u','), CurrentTableNames.join(u','));
        EXPECT_EQ(tablesAtVersion(4, 1).join(u','), CurrentTableNames.join(u','));
        EXPECT_TRUE(AllTablesCurrent());
        QStringList after;
        for (const QString &t : kept)
            after << QString::number(scalar(QStringLiteral("SELECT count(*) FROM ") + t).toInt());
        EXPECT_EQ(after, before);
        EXPECT_EQ(scalar(QStringLiteral("SELECT Memo1 FROM Calendar")).toString(), memoBefore);
        EXPECT_EQ(scalar(QStringLiteral("SELECT Version FROM BasicInf")).toString(), QStringLiteral("400"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT \"UpDate\" FROM BasicInf")).toDate(), QDate(2024, 6, 2));
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM BasicInf")).toInt(), 1);
    }

    // The safety backup of the second run holds the tables as they were
    // before it, under the source's name and description.
    QString description;
    QDateTime date;
    QStringList tables;
    ASSERT_TRUE(ReadBackupInfo(backupFile(), description, date, tables));
    EXPECT_EQ(description, QStringLiteral("Zavurad400"));
    EXPECT_EQ(tables, CurrentTableNames);
    EXPECT_EQ(date, QDateTime(QDate(2024, 6, 2), QTime(9, 0)));
}

TEST_F(UpgradeDialogTest, AForeignHeaderOrTheSampleIsRefusedWithoutAnyChange)
{
    // Another program's data and a version this program never wrote.
    const struct
    {
        const char *column;
        const char *value;
    } headers[] = {{"dbName", "Shopper"}, {"Version", "500"}, {"Version", "3.10"}};
    for (const auto &h : headers) {
        SCOPED_TRACE(h.value);
        const QString old = scalar(QStringLiteral("SELECT %1 FROM BasicInf").arg(QLatin1String(h.column))).toString();
        execWith(QStringLiteral("UPDATE BasicInf SET %1=?").arg(QLatin1String(h.column)), {QString::fromUtf8(h.value)});
        db().closeDataSets();
        const QStringList before = DumpFolderDatabase(folder(QStringLiteral("shop")));
        EXPECT_EQ(runUpgrade(1).join(u'/'), QStringLiteral("認識できないデータです。"));
        EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), before), "");
        EXPECT_FALSE(QFileInfo::exists(backupFile()));
        execWith(QStringLiteral("UPDATE BasicInf SET %1=?").arg(QLatin1String(h.column)), {old});
    }

    // The sample is known by its folder: a local one only.
    if (ServerDb::active())
        return;
    db().close();
    ASSERT_TRUE(connectTo(GetSampleDatabaseDir()));
    ASSERT_TRUE(CreateMissingTables());
    db().closeDataSets();
    const QString sampleFile = GetSampleDatabaseDir() + QStringLiteral("/zavurad.db");
    const QStringList before = DumpDatabaseFile(sampleFile);
    EXPECT_EQ(runUpgrade(1).join(u'/'), QStringLiteral("サンプルデータは更新対象外です。"));
    EXPECT_EQ(DumpDifference(DumpDatabaseFile(sampleFile), before), "");
    EXPECT_FALSE(QFileInfo::exists(backupFile()));
}

// Every table is rewritten: while another PC uses the database the upgrade
// is refused in one box naming it, and nothing changes, no safety backup
// either.
TEST_F(UpgradeDialogTest, AnotherPcUsingTheDatabaseRefusesTheUpgradeWithoutAnyChange)
{
    m_otherDb->open();
    const QStringList before = DumpFolderDatabase(folder(QStringLiteral("shop")));
    EXPECT_EQ(runUpgrade(1),
        QStringList {
            QStringLiteral("データベースは他のユーザーが使用中です。\n使用中のPC：") + GetLocalComputerName()});
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), before), "");
    EXPECT_FALSE(QFileInfo::exists(backupFile()));
    EXPECT_EQ(db().userMinorVersion(QStringLiteral("BasicInf")), 0);

    m_otherDb->close();
    EXPECT_EQ(runUpgrade(1).join(u'/'), QStringLiteral("バージョン４のデータに更新完了しました。"));
}

TEST_F(UpgradeDialogTest, AFailurePartWayPutsBackEveryTableThatExisted)
{
    // clsWorker holds two rows of one key, which the current key refuses;
    // it comes after tables that have already been changed.
    db().dropTable(QStringLiteral("clsWorker"));
    OldDatabaseBuilder old(db());
    old.table(QStringLiteral("clsWorker"), 4, 0,
        QStringLiteral("ID INTEGER, Name VARCHAR(20), Color1 INTEGER, Color2 INTEGER"));
    old.row(QStringLiteral("clsWorker"), {{QStringLiteral("ID"), 1}, {QStringLiteral("Name"), QStringLiteral("社員")}});
    old.row(
        QStringLiteral("clsWorker"), {{QStringLiteral("ID"), 1}, {QStringLiteral("Name"), QStringLiteral("パート")}});
    db().closeDataSets();
    const QStringList before = DumpFolderDatabase(folder(QStringLiteral("shop")));

    const QStringList shown = runUpgrade(2);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(1), QStringLiteral("更新処理に失敗しました。"));
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), before), "");
    EXPECT_EQ(db().userMinorVersion(QStringLiteral("BasicInf")), 0);
    EXPECT_TRUE(db().tableExists(QStringLiteral("scheMast")));
    EXPECT_TRUE(db().tableExists(QStringLiteral("Post")));
}

TEST_F(UpgradeDialogTest, ASafetyBackupThatCannotBeWrittenChangesNothing)
{
    // A folder stands where the file would go.
    ASSERT_TRUE(QDir().mkpath(backupFile()));
    const QStringList before = DumpFolderDatabase(folder(QStringLiteral("shop")));
    const QStringList shown = runUpgrade(2);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(1), QStringLiteral("更新処理に失敗しました。"));
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), before), "");
    EXPECT_TRUE(QFileInfo(backupFile()).isDir());
}

TEST_F(UpgradeDialogTest, TablesOfTheEarlierKeyLayoutComeOutCurrentWithTheSameRows)
{
    SKIP_ON_SERVER("the SQLite file's earlier key layout");
    // The engine once made the key SQLite's own primary key.
    const struct
    {
        const char *table;
        const char *key;
    } legacy[] = {{"clsWorker", "\"ID\""}, {"Employee2", "\"Code\",\"Payday\""}, {"Calendar", "\"Date\""},
        {"Employee1", "\"Code\""}};
    execWith(QStringLiteral("INSERT INTO clsWorker (ID, Name) VALUES (?, ?)"), {3, QStringLiteral("アルバイト")});
    execWith(QStringLiteral("INSERT INTO clsWorker (ID, Name) VALUES (?, ?)"), {2, QStringLiteral("パート")});
    db().closeDataSets();
    QStringList tables;
    for (const auto &l : legacy) {
        const QString t = QString::fromLatin1(l.table);
        tables << t;
        QString sql;
        ASSERT_EQ(
            RunFileSql(dbFile(), QStringLiteral("SELECT sql FROM sqlite_master WHERE name='%1'").arg(t), &sql), "");
        sql = sql.left(sql.lastIndexOf(QLatin1Char(')')))
            + QStringLiteral(",PRIMARY KEY(%1))").arg(QLatin1String(l.key));
        sql.replace(QStringLiteral("\"%1\"").arg(t), QStringLiteral("\"legacy\""));
        // (An earlier layout had no checks of other tables that name it.)
        ASSERT_EQ(RunFileSql(dbFile(),
                      QStringLiteral("PRAGMA legacy_alter_table=ON;") + sql
                          + QStringLiteral(";INSERT INTO legacy SELECT * FROM \"%1\" ORDER BY _rowid_;"
                                           "DROP TABLE \"%1\";ALTER TABLE legacy RENAME TO \"%1\"")
                                .arg(t)),
            "");
        db().setUserVersion(t, 4, 1);
    }
    auto rows = [&](const QString &t) { return QueryRows(db(), QStringLiteral("SELECT * FROM ") + t); };
    QMap<QString, QStringList> before;
    for (const QString &t : tables) {
        before[t] = rows(t);
        EXPECT_FALSE(DumpDatabaseFile(dbFile(), {t}).join(QLatin1Char('\n')).contains(QLatin1String("engine_key")));
    }
    db().closeDataSets();

    EXPECT_EQ(runUpgrade(1).join(u'/'), QStringLiteral("バージョン４のデータに更新完了しました。"));
    for (const QString &t : tables) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(rows(t), before[t]);
        const QString dump = DumpDatabaseFile(dbFile(), {t}).join(QLatin1Char('\n'));
        EXPECT_TRUE(dump.contains(t + QStringLiteral("__engine_key")));
        EXPECT_FALSE(dump.contains(QLatin1String("PRIMARY KEY")));
        EXPECT_EQ(db().tableDef(t).primaryKey, schemaTableByName(t)->primaryKey);
    }
    // The key holds again.
    try {
        execWith(QStringLiteral("INSERT INTO clsWorker (ID, Name) VALUES (?, ?)"), {3, QStringLiteral("重複")});
        ADD_FAILURE() << "a second row of key 3 was taken";
    } catch (const EEngineError &e) {
        EXPECT_EQ(e.errorCode(), EngineErrors::KeyViol);
    }
    EXPECT_EQ(db().tableDef(QStringLiteral("Employee1")).indexes.size(), 6);
}

} // namespace
