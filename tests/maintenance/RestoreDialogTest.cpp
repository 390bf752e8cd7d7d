#include "MaintenanceTestSupport.h"
#include "support/ShopFixture.h"

#include "core/DbSchema.h"
#include "core/Lookups.h"
#include "core/SessionSettings.h"
#include "maintenance/udbBackup.h"
#include "maintenance/udbRestore.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/xwinapi.h"
#include "shell/uProgBar.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// A backup whose image was changed past the engine, as a crafted file would
// be: the file's name, the SQL run on its image, and what the refusal names
// (the kind of object the program does not make, and its table).
struct ChangedImage
{
    const char *name;
    const char *sql;
    const char *kind;
    const char *table;
};

// Answers the question a restore asks before it starts (Yes unless told
// otherwise) and keeps it apart from the boxes that tell how it went.
class RestoreQuestionResponder : public ScriptedResponder
{
public:
    int message(const Dialogs::Message &message) override
    {
        if (!message.text.endsWith(QStringLiteral("リストアしますか？")))
            return ScriptedResponder::message(message);
        EXPECT_EQ(message.buttons, Dialogs::mbYes | Dialogs::mbNo);
        questions << message.text;
        return answer;
    }
    int answer = Dialogs::mrYes;
    QStringList questions;
};

class RestoreDialogTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        m_responder.reset();
        m_questions = new RestoreQuestionResponder;
        m_responder.reset(m_questions);
        addEmployee(QStringLiteral("001"), QStringLiteral("山田 太郎"), QStringLiteral("本社"), QString(), QString());
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime) VALUES (?, ?, ?, ?)"),
            {QDate(2024, 5, 1), QStringLiteral("001"), QStringLiteral("A"), 9.0});
        execWith(QStringLiteral("INSERT INTO Calendar (Date, Memo1) VALUES (?, ?)"),
            {QDate(2024, 5, 3), QStringLiteral("憲法記念日")});
        // A restore runs only while no other PC uses the database: the other
        // PC of the fixture comes in where a test asks for it.
        m_otherDb->close();
    }

    RestoreQuestionResponder *m_questions = nullptr;

    QString shop() const { return folder(QStringLiteral("shop")); }
    QString dbFile() const { return folder(QStringLiteral("shop/zavurad.db")); }

    QString backUp(const QString &name, const QStringList &tables = {}, int level = 9)
    {
        const QString file = shop() + QLatin1Char('/') + name;
        db().backup(file, TfmdbBackup::Description, tables.isEmpty() ? db().tableNames() : tables, level);
        return file;
    }

    // Changes every table a restore might bring back.
    void changeEverything()
    {
        exec(QStringLiteral("UPDATE scheSpec SET Shift='B', StartTime=10"));
        exec(QStringLiteral("UPDATE Calendar SET Memo1='休み'"));
        exec(QStringLiteral("UPDATE Employee1 SET Name='変更後'"));
        db().setUserVersion(QStringLiteral("scheSpec"), 4, 9);
    }

    // Runs the dialog's "実行" on a file; returns what it said last.
    QString runRestore(const QString &file, int boxes)
    {
        for (int i = 0; i < boxes; ++i)
            m_responder->answer(Dialogs::mrOk);
        TfmdbRestore dialog;
        dialog.BackupFilesName->setText(file);
        dialog.ExeButtonClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return m_responder->lastText();
    }

    // Backs the shop up into a changed file, changes every table, and runs
    // the restore of the file: it fails, says why by name, and every table
    // stays as it was.
    void expectRefused(const ChangedImage &c)
    {
        const QString file = backUp(QString::fromLatin1(c.name));
        ASSERT_EQ(RewriteBackupImage(file, QString::fromUtf8(c.sql)), "");
        expectFileRefused(file, c.kind, c.table);
    }

    // The restore of the file fails, says why by name, and every table
    // stays as it was.
    void expectFileRefused(const QString &file, const char *kind, const char *table)
    {
        changeEverything();
        db().closeDataSets();
        const QStringList before = DumpFolderDatabase(shop());
        ASSERT_TRUE(before.join(QLatin1Char('\n')).contains(QStringLiteral("table scheCard\n")));

        m_responder->clear();
        runRestore(file, 1);
        EXPECT_EQ(m_responder->shownTexts(),
            QStringList {
                QStringLiteral("バックアップファイル %1 には、このプログラムが作らない%2がテーブル %3 にあるため、"
                               "復元できません。データは変更されていません。")
                    .arg(file, QString::fromUtf8(kind), QString::fromLatin1(table))})
            << m_responder->shownTexts().value(0).toStdString();
        EXPECT_EQ(DumpDifference(DumpFolderDatabase(shop()), before), "");
    }
};

TEST_F(RestoreDialogTest, ShowsTheLastBackupAndRunsOnlyForAnExistingFile)
{
    TfmdbRestore dialog;
    dialog.PrepareRestore();
    EXPECT_EQ(dialog.BackupFilesName->text(), QString());
    EXPECT_FALSE(dialog.ExeButton->isEnabled());
    EXPECT_EQ(dialog.BackupDates->text(), QStringLiteral("1899/12/30"));
    EXPECT_EQ(dialog.VersionInfo->text(), QString());
    // The database restored into, named as the backup dialog names it: on
    // a server by the server and the database, not by a folder of this PC.
    EXPECT_EQ(dialog.dbDirectory->text(),
        db().isRemote() ? QStringLiteral("\\\\%1\\%2").arg(ServerDb::connInfo().host, db().remoteDatabase()) : shop());
    TfmdbBackup backupDialog;
    backupDialog.FormShow();
    EXPECT_EQ(dialog.dbDirectory->text(), backupDialog.dbDirectory->text());

    // Before any backup, the open dialog starts where the backup dialog
    // proposes to put one; while that folder is not made, in the one it
    // would be made in.
    backupDialog.ComboBox1->setCurrentIndex(0);
    backupDialog.ComboBox1Select();
    const QString proposed = QFileInfo(backupDialog.BackupFileName->text()).path();
    const QString base = db().isRemote() ? GetProgramDataFolder() : shop();
    ASSERT_EQ(proposed, base + QStringLiteral("/backup"));
    ASSERT_FALSE(QFileInfo::exists(proposed));
    for (const QString &expected : {base, proposed}) {
        m_responder->fileRequests.clear();
        m_responder->answerFile(QString());
        dialog.FileOpenButtonClick();
        ASSERT_EQ(m_responder->fileRequests.size(), 1);
        EXPECT_EQ(m_responder->fileRequests.at(0).directory, expected);
        EXPECT_EQ(dialog.BackupFilesName->text(), QString());
        QDir().mkpath(proposed);
    }
    QDir(proposed).removeRecursively();
    m_responder->fileRequests.clear();

    const QString file = backUp(QStringLiteral("last.bkp"));
    m_ini->writeString(QStringLiteral("Backup"), QStringLiteral("BackupName"), file);
    dialog.PrepareRestore();
    EXPECT_EQ(dialog.BackupFilesName->text(), file);
    EXPECT_TRUE(dialog.ExeButton->isEnabled());
    EXPECT_EQ(dialog.BackupDates->text(), QStringLiteral("2024/05/20 10:30:00"));
    EXPECT_EQ(dialog.VersionInfo->text(), QStringLiteral("Zavurad400-fullbackup"));
    dialog.BackupFilesName->setText(shop() + QStringLiteral("/none.bkp"));
    EXPECT_FALSE(dialog.ExeButton->isEnabled());

    // The open dialog starts in the last backup's folder.
    Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    const QString other = backUp(QStringLiteral("other.bkp"));
    m_responder->answerFile(other);
    dialog.FileOpenButtonClick();
    ASSERT_EQ(m_responder->fileRequests.size(), 1);
    EXPECT_EQ(m_responder->fileRequests.at(0).caption, QStringLiteral("リストアファイル"));
    EXPECT_EQ(m_responder->fileRequests.at(0).directory, shop());
    EXPECT_EQ(dialog.BackupFilesName->text(), other);
    EXPECT_TRUE(dialog.ExeButton->isEnabled());
    EXPECT_EQ(dialog.BackupDates->text(), QStringLiteral("2024/06/01"));

    // The header reader says no to what is not a whole backup header.
    QString description;
    QDateTime date;
    QStringList tables;
    EXPECT_TRUE(ReadBackupInfo(file, description, date, tables));
    EXPECT_EQ(tables, db().tableNames());
    QFile cut(shop() + QStringLiteral("/cut.bkp"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    QFile whole(file);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    cut.write(whole.read(40));
    cut.close();
    QFile foreign(shop() + QStringLiteral("/foreign.bkp"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a backup at all, just some text\n");
    foreign.close();
    for (const QString &name : {QString(), shop() + QStringLiteral("/cut.bkp"), shop() + QStringLiteral("/foreign.bkp"),
             shop() + QStringLiteral("/none.bkp")}) {
        QString d = QStringLiteral("unchanged");
        EXPECT_FALSE(ReadBackupInfo(name, d, date, tables)) << name.toStdString();
        EXPECT_EQ(d, QStringLiteral("unchanged"));
    }
}

// Before anything is touched the restore asks, naming the backup by its
// date and description and the database it replaces; No changes nothing and
// leaves the dialog open.
TEST_F(RestoreDialogTest, AsksNamingTheBackupAndTheDatabaseAndNoChangesNothing)
{
    const QString file = backUp(QStringLiteral("asked.bkp"));
    changeEverything();
    db().closeDataSets();
    const QStringList before = DumpFolderDatabase(shop());

    TfmdbRestore dialog;
    dialog.PrepareRestore();
    dialog.BackupFilesName->setText(file);
    dialog.show();
    m_questions->answer = Dialogs::mrNo;
    dialog.ExeButton->click();
    ASSERT_EQ(m_questions->questions.size(), 1);
    const QString question = m_questions->questions.first();
    for (const QString &named :
        {QStringLiteral("2024/05/20 10:30:00"), QStringLiteral("Zavurad400-fullbackup"), dialog.dbDirectory->text()})
        EXPECT_TRUE(question.contains(named)) << question.toStdString() << " / " << named.toStdString();
    EXPECT_FALSE(dialog.dbDirectory->text().isEmpty());
    EXPECT_TRUE(m_responder->shownTexts().isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(shop()), before), "");

    // Yes restores.
    m_questions->answer = Dialogs::mrYes;
    dialog.ExeButton->click();
    EXPECT_EQ(m_questions->questions.size(), 2);
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("リストアに成功しました。"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(Shift) FROM scheSpec")).toString(), QStringLiteral("A"));
}

TEST_F(RestoreDialogTest, ReplacesExactlyTheListedTables)
{
    const QStringList listed = {QStringLiteral("Calendar"), QStringLiteral("scheSpec")};
    const QString file = backUp(QStringLiteral("two.bkp"), listed);
    const QStringList before = DumpFolderDatabase(folder(QStringLiteral("shop")), listed);
    changeEverything();
    const QStringList employees = DumpFolderDatabase(folder(QStringLiteral("shop")), {QStringLiteral("Employee1")});
    execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift) VALUES (?, ?, ?)"),
        {QDate(2024, 5, 2), QStringLiteral("001"), QStringLiteral("X")});

    db().closeDataSets();
    EXPECT_EQ(runRestore(file, 1), QStringLiteral("リストアに成功しました。"));
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop")), listed), before), "");
    EXPECT_EQ(
        DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop")), {QStringLiteral("Employee1")}), employees),
        "");
    EXPECT_EQ(db().userMajorVersion(QStringLiteral("scheSpec")), 4);
    EXPECT_EQ(db().userMinorVersion(QStringLiteral("scheSpec")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(Shift) FROM scheSpec")).toString(), QStringLiteral("A"));
}

// While another PC uses the database (here it edits a row written after
// the backup), the restore is refused, naming that PC, and changes nothing:
// the other PC's save lands where its screen shows it. When it has gone,
// the restore runs.
TEST_F(RestoreDialogTest, IsRefusedWhileAnotherPcUsesTheDatabase)
{
    const QString file = backUp(QStringLiteral("all.bkp"));
    changeEverything();
    execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift) VALUES (?, ?, ?)"),
        {QDate(2024, 5, 2), QStringLiteral("001"), QStringLiteral("X")});
    const QStringList changed = DumpFolderDatabase(shop(), {});
    m_otherDb->open();
    DbTable pending(m_otherDb.get(), QStringLiteral("scheSpec"));
    pending.open();
    ASSERT_TRUE(pending.locate(QStringLiteral("Shift"), QStringLiteral("X")));
    pending.edit();
    pending.fieldByName(QStringLiteral("Shift"))->setAsString(QStringLiteral("C"));

    db().closeDataSets();
    // One box, the one that says why.
    m_responder->clear();
    runRestore(file, 1);
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {
            QStringLiteral("データベースは他のユーザーが使用中です。\n使用中のPC：") + GetLocalComputerName()});
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(shop(), {}), changed), "");
    pending.post();
    EXPECT_EQ(scalarWith(QStringLiteral("SELECT Shift FROM scheSpec WHERE Date = ?"), {QDate(2024, 5, 2)}).toString(),
        QStringLiteral("C"));

    m_otherDb->close();
    m_responder->clear();
    EXPECT_EQ(runRestore(file, 1), QStringLiteral("リストアに成功しました。"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(Shift) FROM scheSpec")).toString(), QStringLiteral("A"));
}

TEST_F(RestoreDialogTest, ADamagedOrForeignFileOrAFailureMidCopyChangesNothing)
{
    const QString file = backUp(QStringLiteral("good.bkp"));
    changeEverything();
    db().closeDataSets();
    const QStringList before = DumpFolderDatabase(folder(QStringLiteral("shop")));
    QFile good(file);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    good.close();
    auto write = [&](const QString &name, const QByteArray &content) {
        QFile f(shop() + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    };
    QByteArray flipped = bytes;
    flipped[flipped.size() - 200] = char(flipped.at(flipped.size() - 200) ^ 0x5a);
    QByteArray badHeader = bytes;
    badHeader[20] = char(badHeader.at(20) ^ 1);
    const struct
    {
        QString file;
        int code; // 0: a file error
    } cases[] = {
        {write(QStringLiteral("truncated.bkp"), bytes.left(bytes.size() - 100)), EngineErrors::DecompressFailed},
        {write(QStringLiteral("flipped.bkp"), flipped), EngineErrors::DecompressFailed},
        {write(QStringLiteral("header.bkp"), badHeader), EngineErrors::DecompressFailed},
        {write(QStringLiteral("foreign.bkp"), QByteArray("PK\3\4 some archive").repeated(50)),
            EngineErrors::InvalidFile},
        {shop() + QStringLiteral("/missing.bkp"), 0},
    };
    for (const auto &c : cases) {
        try {
            db().restore(c.file, {QStringLiteral("scheSpec")});
            ADD_FAILURE() << "restored from " << c.file.toStdString();
        } catch (const EEngineError &e) {
            EXPECT_EQ(e.errorCode(), c.code) << c.file.toStdString();
        } catch (const EInOutError &) {
            EXPECT_EQ(c.code, 0) << c.file.toStdString();
        }
        m_responder->clear();
        EXPECT_NE(runRestore(c.file, 1), QStringLiteral("リストアに成功しました。")) << c.file.toStdString();
        EXPECT_EQ(m_responder->shownTexts().size(), 1) << c.file.toStdString();
        // The box names the file.
        EXPECT_TRUE(m_responder->lastText().contains(c.file)) << m_responder->lastText().toStdString();
        EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), before), "")
            << c.file.toStdString();
    }

    // A failure after some tables were already copied undoes them all.
    try {
        db().restore(file, db().tableNames(), [](int percent) {
            if (percent > 70)
                throw EDatabaseError(QStringLiteral("途中で失敗"));
        });
        ADD_FAILURE() << "no failure";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("途中で失敗"));
    }
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), before), "");
    EXPECT_FALSE(db().inTransaction());
    // And the good file still restores.
    EXPECT_EQ(runRestore(file, 1), QStringLiteral("リストアに成功しました。"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Shift FROM scheSpec")).toString(), QStringLiteral("A"));
}

TEST_F(RestoreDialogTest, AFileCarryingObjectsTheProgramDoesNotMakeIsRefusedAndChangesNothing)
{
    // Files made as a backup would be, each with one object more.
    const ChangedImage cases[] = {
        {"trigger.bkp", "CREATE TRIGGER wipe AFTER INSERT ON scheSpec BEGIN DELETE FROM Calendar; END", "トリガー",
            "scheSpec"},
        {"autoinc.bkp",
            "DROP TRIGGER Employee1__autoinc; CREATE TRIGGER Employee1__autoinc AFTER INSERT ON Employee1 BEGIN "
            "DELETE FROM Calendar; END",
            "トリガー", "Employee1"},
        {"index.bkp", "CREATE INDEX stray ON scheSpec(Note)", "インデックス", "scheSpec"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(expectRefused(c));
        // A new row leaves the other tables as they are.
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift) VALUES (?, ?, ?)"),
            {QDate(2024, 5, 2), QStringLiteral("001"), QStringLiteral("C")});
        addEmployee(QStringLiteral("002"), QStringLiteral("鈴木 花子"), QStringLiteral("本社"), QString(), QString());
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Calendar")).toInt(), 1);
        exec(QStringLiteral("DELETE FROM scheSpec WHERE Shift='C'"));
        exec(QStringLiteral("DELETE FROM Employee1 WHERE Code='002'"));
        db().closeDataSets();
    }
}

// Files made the engine's own way whose tables are not laid out as the
// program makes them: each table is checked against the program's layout,
// and the file is refused by name, every table left as it was.
TEST_F(RestoreDialogTest, AFileWhoseTablesAreNotLaidOutAsTheProgramMakesThemIsRefused)
{
    const DbTableDef calendar = SchemaTableDefinition(*schemaTableByName(QStringLiteral("Calendar")));
    const auto remade = [this](const DbTableDef &def) {
        db().closeDataSets();
        db().dropTable(def.name);
        db().createTable(def);
    };
    DbTableDef stray = calendar;
    stray.name = QStringLiteral("Stray");
    DbTableDef widened = calendar;
    widened.fields << DbFieldDef {QStringLiteral("Extra"), DbFieldType::VarChar, 10, {}, false};
    // Another major version's columns, catalogued as the current version.
    DbTableDef older = calendar;
    older.fields.removeLast();
    // A later major version's columns: none the program makes.
    DbTableDef later = widened;
    later.userMajorVersion = CurrentSchemaMajorVersion + 1;
    const struct
    {
        const char *name;
        std::function<void()> change, undo;
        const char *kind;
        const char *table;
    } cases[] = {
        {"stray.bkp", [&] { db().createTable(stray); }, [&] { db().dropTable(stray.name); }, "テーブル定義", "Stray"},
        {"column.bkp", [&] { remade(widened); }, [&] { remade(calendar); }, "テーブル定義", "Calendar"},
        {"index.bkp",
            [&] {
                db().createIndex(calendar.name, DbIndexDef {QStringLiteral("Extra"), {QStringLiteral("Memo1")}});
            },
            [&] { db().dropIndex(calendar.name, QStringLiteral("Extra")); }, "インデックス", "Calendar"},
        {"older.bkp", [&] { remade(older); }, [&] { remade(calendar); }, "テーブル定義", "Calendar"},
        {"later.bkp", [&] { remade(later); }, [&] { remade(calendar); }, "テーブル定義", "Calendar"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const QString file = backUp(QString::fromLatin1(c.name));
        c.undo();
        ASSERT_NO_FATAL_FAILURE(expectFileRefused(file, c.kind, c.table));
    }
}

// A backup file is data, never a program: texts it carries are never run,
// and only the program's own tables and indexes come back. Each file is a
// backup whose image was changed past the engine; the restore through the
// dialog refuses it by name and every table stays as it was (on a folder
// and on the server alike).
TEST_F(RestoreDialogTest, AFileWhoseTextsAreNotTheProgramsIsRefusedAndChangesNothing)
{
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime) VALUES (?, ?, '9:00', '17:00')"),
        {QDate(2024, 5, 1), QStringLiteral("001")});
    const ChangedImage cases[] = {
        {"table.bkp",
            "UPDATE sqlite_master SET sql = sql || '; DELETE FROM scheCard' WHERE type='table' AND name='scheSpec'",
            "テーブル定義", "scheSpec"},
        {"index.bkp",
            "UPDATE sqlite_master SET sql = sql || '; DELETE FROM scheCard' WHERE name='scheSpec__engine_key'",
            "インデックス", "scheSpec"},
        {"unique.bkp", "CREATE UNIQUE INDEX \"Calendar__evil\" ON \"Calendar\"(\"Memo1\")", "インデックス", "Calendar"},
        {"column.bkp", "ALTER TABLE \"Calendar\" ADD COLUMN \"Extra\" TEXT", "テーブル定義", "Calendar"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(expectRefused(c));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard")).toInt(), 1);
    }

    // The same backup as it was written restores, time cards and all.
    const QString good = backUp(QStringLiteral("good.bkp"));
    const QStringList saved = DumpFolderDatabase(shop());
    changeEverything();
    exec(QStringLiteral("DELETE FROM scheCard"));
    db().closeDataSets();
    EXPECT_EQ(runRestore(good, 1), QStringLiteral("リストアに成功しました。"));
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(shop()), saved), "");
}

// The file the dialog names is the one restored: a file that is no backup
// of this program is said to be so, even beside a backup of the same name.
TEST_F(RestoreDialogTest, AFileThatIsNoBackupIsSaidToBeNoneOfTheProgramsBackups)
{
    backUp(QStringLiteral("memo.bkp"));
    changeEverything();
    db().closeDataSets();
    const QStringList before = DumpFolderDatabase(shop());
    QFile memo(shop() + QStringLiteral("/memo.csv"));
    ASSERT_TRUE(memo.open(QIODevice::WriteOnly));
    memo.write("001,2024/05/01,9:00,17:00\r\n");
    memo.close();

    TfmdbRestore dialog;
    dialog.BackupFilesName->setText(memo.fileName());
    EXPECT_TRUE(dialog.ExeButton->isEnabled());
    m_responder->answer(Dialogs::mrOk);
    dialog.ExeButton->click();
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList(
            {QStringLiteral("%1 はこのプログラムのバックアップファイルではありません。").arg(memo.fileName())}));
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(shop()), before), "");
}

TEST_F(RestoreDialogTest, ATypedNameShowsItsOwnFilesDateAndDescription)
{
    const QString first = backUp(QStringLiteral("first.bkp"));
    Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(11, 45)));
    const QString second = backUp(QStringLiteral("second.bkp"));
    QFile foreign(shop() + QStringLiteral("/foreign.bkp"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a backup at all, just some text\n");
    foreign.close();

    m_ini->writeString(QStringLiteral("Backup"), QStringLiteral("BackupName"), first);
    TfmdbRestore dialog;
    dialog.PrepareRestore();
    ASSERT_EQ(dialog.BackupDates->text(), QStringLiteral("2024/05/20 10:30:00"));
    const struct
    {
        QString typed;
        QString date;
        QString description;
    } cases[] = {
        {second, QStringLiteral("2024/06/01 11:45:00"), QStringLiteral("Zavurad400-fullbackup")},
        {foreign.fileName(), QStringLiteral("1899/12/30"), QString()},
        {first, QStringLiteral("2024/05/20 10:30:00"), QStringLiteral("Zavurad400-fullbackup")},
        {shop() + QStringLiteral("/none.bkp"), QStringLiteral("1899/12/30"), QString()},
    };
    for (const auto &c : cases) {
        dialog.BackupFilesName->selectAll();
        QTest::keyClick(dialog.BackupFilesName, Qt::Key_Delete);
        QTest::keyClicks(dialog.BackupFilesName, c.typed);
        EXPECT_EQ(dialog.BackupDates->text(), c.date) << c.typed.toStdString();
        EXPECT_EQ(dialog.VersionInfo->text(), c.description) << c.typed.toStdString();
    }
}

TEST_F(RestoreDialogTest, AFilesRefusalShowsAfterTheProgressWindowHasGone)
{
    ProgressWatch watch(m_responder);

    QFile foreign(shop() + QStringLiteral("/foreign.bkp"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write(QByteArray("PK\3\4 some archive").repeated(50));
    foreign.close();
    EXPECT_NE(runRestore(foreign.fileName(), 1), QStringLiteral("リストアに成功しました。"));
    ASSERT_EQ(m_responder->shownTexts().size(), 1);
    EXPECT_EQ(watch.progressShown(), QList<bool>({false}));
}

TEST_F(RestoreDialogTest, AFileThatIsNotThereIsNamedWithItsCause)
{
    const QStringList before = DumpFolderDatabase(shop(), {});
    const QString missing = shop() + QStringLiteral("/gone.bkp");
    m_responder->answer(Dialogs::mrOk);
    TfmdbRestore dialog;
    EXPECT_FALSE(dialog.RunRestore(missing));
    ASSERT_EQ(m_responder->shownTexts().size(), 1);
    const QStringList lines = m_responder->lastText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.mid(0, 2),
        QStringList({QStringLiteral("バックアップファイル %1 を開けません。").arg(missing),
            QStringLiteral("ファイルがありません。")}));
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(shop(), {}), before), "");
}

} // namespace
