/*
 * These tests drive the repair dialog by setting its check boxes, calling Button1Click and reading
 * back its list rows, counters and coloured result labels. The fixture seeds a shop database, and
 * its helpers damage that SQLite file directly so that the dialog has something to find. Message
 * boxes are answered by replies queued on m_responder before the click. The fixture's second
 * session stands for another PC and has to be released before a repair or an optimisation can go
 * through.
 */
#include "MaintenanceTestSupport.h"
#include "support/ShopFixture.h"

#include "maintenance/udbRepair.h"
#include "platform/xwinapi.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>

namespace {

// The helpers that assert return void, because the ASSERT macros leave the function with a plain
// return. The static ones need nothing but the dialog or label passed to them.
class RepairDialogTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first: it sets up the database that the inserts below write to.
        ShopFixture::SetUp();
        // This is the row staleCalendarIndex() moves to 2024-06-01; its memo text is how the
        // repair test recognises it afterwards.
        execWith(QStringLiteral("INSERT INTO Calendar (Date, Memo1) VALUES (?, ?)"),
            {QDate(2024, 5, 3), QStringLiteral("憲法記念日")});
        execWith(QStringLiteral("INSERT INTO Calendar (Date, Memo1) VALUES (?, ?)"),
            {QDate(2024, 5, 4), QStringLiteral("みどりの日")});
        // Twenty wishes, 1 to 20 May, give scheHope content to be damaged in one test and partly
        // deleted in another.
        for (int day = 1; day <= 20; ++day)
            execWith(QStringLiteral("INSERT INTO scheHope (Code, Date, Shift) VALUES (?, ?, ?)"),
                {QStringLiteral("001"), QDate(2024, 5, day), QStringLiteral("A")});
    }

    QString dbFile() const { return folder(QStringLiteral("shop/zavurad.db")); }

    // Flattens the first three columns of each list row into "a|b|c". A heading row fills just the
    // first column, so it reads as "◆修復◆||".
    static QStringList rows(const TfmdbRepair &dialog)
    {
        QStringList out;
        for (int i = 0; i < dialog.ListView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = dialog.ListView1->topLevelItem(i);
            out << QStringLiteral("%1|%2|%3").arg(item->text(0), item->text(1), item->text(2));
        }
        return out;
    }
    // Finds the first row whose second column is the table name and returns everything from the
    // third column on. A heading row has an empty second column, so it matches no table name.
    static QString info(const TfmdbRepair &dialog, const QString &table)
    {
        for (const QString &row : rows(dialog))
            if (row.section(QLatin1Char('|'), 1, 1) == table)
                return row.section(QLatin1Char('|'), 2);
        // A marker distinct from an empty status, so a test can tell a table that was not listed
        // from one listed without a result.
        return QStringLiteral("<no row>");
    }
    // The fixture's other session runs on this same machine, so the PC named as the user is the
    // local one.
    static QString inUseByTheOtherPc()
    {
        return QStringLiteral("データベースは他のユーザーが使用中です。\n使用中のPC：") + GetLocalComputerName();
    }
    // Reads the colour from the palette role a label draws its text with.
    static QColor colour(const QLabel *panel) { return panel->palette().color(QPalette::WindowText); }

    // The calendar's key index no longer matches its rows (an index page
    // written without the table's).
    void staleCalendarIndex()
    {
        // Removing the index's row from sqlite_master leaves its pages in the file but hides it
        // from SQLite. Creating and dropping a table changes the schema version, which makes
        // connections reload the schema without the index.
        ASSERT_EQ(RunFileSql(dbFile(),
                      QStringLiteral("PRAGMA writable_schema=ON;"
                                     "CREATE TABLE saved_index AS SELECT * FROM sqlite_master "
                                     "WHERE name='Calendar__engine_key';"
                                     "DELETE FROM sqlite_master WHERE name='Calendar__engine_key';"
                                     "CREATE TABLE bump(x); DROP TABLE bump;")),
            QString());
        // With the index hidden, this update changes the table alone: the row now says 2024-06-01
        // while the index still holds 2024-05-03.
        ASSERT_EQ(RunFileSql(dbFile(), QStringLiteral("UPDATE Calendar SET Date='2024-06-01' WHERE Date='2024-05-03'")),
            QString());
        // Puts the saved entry back with its old root page, so the outdated index is in force
        // again. Dropping saved_index also changes the schema version.
        ASSERT_EQ(RunFileSql(dbFile(),
                      QStringLiteral("PRAGMA writable_schema=ON;"
                                     "INSERT INTO sqlite_master SELECT * FROM saved_index;"
                                     "DROP TABLE saved_index;")),
            QString());
    }

    // The root page of the wish table overwritten with rubbish.
    void damagedHopePage()
    {
        QString root, pageSize;
        ASSERT_EQ(
            RunFileSql(dbFile(), QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='scheHope'"), &root),
            QString());
        ASSERT_EQ(RunFileSql(dbFile(), QStringLiteral("PRAGMA page_size"), &pageSize), QString());
        // SQLite numbers pages from 1, so page n starts at (n - 1) * page size: root page 5 with
        // 4096-byte pages starts at 16384. The 64 bytes cover the page's header, whose first byte
        // must be a known page type, and 0xff is none.
        ASSERT_TRUE(PatchFile(dbFile(), (root.toLongLong() - 1) * pageSize.toLongLong(), QByteArray(64, '\xff')));
    }
};

TEST_F(RepairDialogTest, ADamagedIndexIsRepairedAndADamagedTablePageIsNot)
{
    SKIP_ON_SERVER("damage put into the SQLite file");
    staleCalendarIndex();
    TfmdbRepair dialog;
    // Nothing checked: the connection is closed all the same, nothing listed.
    dialog.Button1Click();
    EXPECT_FALSE(db().isConnected());
    EXPECT_EQ(dialog.ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(dialog.Panel3->text(), QString());

    // A damaged table is made anew only while no other PC uses the
    // database: with one there it is told as in use, and stays as it is.
    dialog.CheckBox1->setChecked(true);
    // One reply is queued for the one box expected. The later clicks in this test queue none, as
    // they should show no box.
    m_responder->answer(Dialogs::mrOk);
    dialog.Button1Click();
    EXPECT_EQ(info(dialog, QStringLiteral("Calendar")), QStringLiteral("使用中"));
    EXPECT_EQ(m_responder->shownTexts(), QStringList {inUseByTheOtherPc()});
    EXPECT_EQ(dialog.RepairTableNum->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.Panel3->text(), QStringLiteral("異常"));
    // Ends the other session, the condition for the repair in the next run.
    m_otherLocks.reset();
    m_otherDb.reset();

    dialog.Button1Click();
    EXPECT_EQ(rows(dialog).value(0), QStringLiteral("◆修復◆||"));
    EXPECT_EQ(info(dialog, QStringLiteral("Calendar")), QStringLiteral("修復"));
    EXPECT_EQ(info(dialog, QStringLiteral("BasicInf")), QStringLiteral("正常"));
    // One heading plus 19 tables. The refused run had filled the list too, so 20 also shows that
    // each run starts with an empty list.
    EXPECT_EQ(rows(dialog).size(), 20);
    EXPECT_EQ(dialog.Chk_TableNum->text(), QStringLiteral("19"));
    EXPECT_EQ(dialog.VerifyTableNum->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.RepairTableNum->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.Panel3->text(), QStringLiteral("正常"));
    EXPECT_EQ(colour(dialog.Panel3), QColor(Qt::blue));
    // The index holds the rows again.
    QString memo;
    // INDEXED BY makes SQLite use this index or fail. An index still holding 2024-05-03 would find
    // no row for the new date, so getting the memo proves it was rebuilt.
    EXPECT_EQ(RunFileSql(dbFile(),
                  QStringLiteral("SELECT Memo1 FROM Calendar INDEXED BY Calendar__engine_key "
                                 "WHERE Date='2024-06-01'"),
                  &memo),
        QString());
    EXPECT_EQ(memo, QStringLiteral("憲法記念日"));

    // A table whose own page is damaged cannot be made sound: no row is
    // given up for it, and the result says so.
    db().open(); // as the main window reconnects after the dialog
    damagedHopePage();
    dialog.Button1Click();
    EXPECT_EQ(info(dialog, QStringLiteral("scheHope")), QStringLiteral("破損"));
    EXPECT_EQ(info(dialog, QStringLiteral("Calendar")), QStringLiteral("正常"));
    // The counters belong to a single run: one table found damaged and none repaired, although the
    // run before had repaired one.
    EXPECT_EQ(dialog.VerifyTableNum->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.RepairTableNum->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.Panel3->text(), QStringLiteral("異常"));
    EXPECT_EQ(colour(dialog.Panel3), QColor(Qt::red));
}

TEST_F(RepairDialogTest, TablesInUseAndMissingTablesAreNotReportedSound)
{
    SKIP_ON_SERVER("another program holding the SQLite file");
    // The dialog works from a fixed list of tables, so dropping one leaves a name with no table
    // behind it.
    db().dropTable(QStringLiteral("schePaste"));
    TfmdbRepair dialog;
    dialog.Button1Click(); // the program's connection closed
    // Another program holds the file in an exclusive transaction.
    sqlite3 *holder = nullptr;
    // Without SQLITE_OPEN_CREATE a wrong path fails here instead of quietly making a new, empty
    // database.
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(dbFile()).constData(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // An exclusive transaction keeps other connections from reading as well as writing in the
    // rollback-journal mode, so even a plain check cannot get at the tables.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    dialog.CheckBox1->setChecked(true);
    m_responder->answer(Dialogs::mrOk);
    dialog.Button1Click();
    EXPECT_EQ(info(dialog, QStringLiteral("BasicInf")), QStringLiteral("使用中"));
    // All 19 names count as in use, the dropped schePaste among them: with the file locked its
    // absence cannot be seen.
    EXPECT_EQ(dialog.UnderUse->text(), QStringLiteral("19"));
    // One box says so, after the run.
    ASSERT_EQ(m_responder->shownTexts().size(), 1);
    EXPECT_TRUE(m_responder->lastText().startsWith(QStringLiteral("データベースは他のユーザーが使用中です")));
    EXPECT_EQ(dialog.Panel3->text(), QStringLiteral("異常"));
    EXPECT_EQ(colour(dialog.Panel3), QColor(Qt::red));

    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // The fixture's other session has not been released in this test, yet sound tables are
    // reported as such: checking needs no sole use, unlike repairing.
    dialog.Button1Click();
    EXPECT_EQ(info(dialog, QStringLiteral("BasicInf")), QStringLiteral("正常"));
    EXPECT_EQ(info(dialog, QStringLiteral("schePaste")), QStringLiteral("<no row>"));
    // 19 listed names less the dropped one.
    EXPECT_EQ(dialog.Chk_TableNum->text(), QStringLiteral("18"));
    // Every table read sound, but one of the list is missing.
    EXPECT_EQ(dialog.Panel3->text(), QStringLiteral("異常"));
}

TEST_F(RepairDialogTest, OptimiseRunsOnlyWithNoOtherSessionAndKeepsRecordIds)
{
    // ISO dates compare correctly as text, so this deletes 1 to 9 May and leaves 11 of the 20
    // rows, giving the optimisation some freed space.
    exec(QStringLiteral("DELETE FROM scheHope WHERE Date < '2024-05-10'"));
    // Taken after the delete, so the comparison at the end shows what the optimisation alone
    // changed.
    const QStringList before = DumpFolderDatabase(folder(QStringLiteral("shop")));
    TfmdbRepair dialog;
    dialog.CheckBox2->setChecked(true);
    m_responder->answer(Dialogs::mrOk);
    dialog.Button1Click();
    EXPECT_EQ(rows(dialog).value(0), QStringLiteral("◆最適化◆||"));
    // Nothing is damaged or locked exclusively here; another open session is enough to hold back
    // the optimisation of every table.
    EXPECT_EQ(info(dialog, QStringLiteral("scheHope")), QStringLiteral("使用中"));
    // The box names the PC that uses the database, as a refused restore does.
    EXPECT_EQ(m_responder->shownTexts(), QStringList {inUseByTheOtherPc()});
    EXPECT_EQ(dialog.UnderUse2->text(), QStringLiteral("19"));
    EXPECT_EQ(dialog.Panel5->text(), QStringLiteral("未完了"));
    EXPECT_EQ(colour(dialog.Panel5), QColor(Qt::red));

    m_otherLocks.reset();
    m_otherDb.reset();
    const qint64 sizeBefore = QFileInfo(dbFile()).size();
    dialog.Button1Click();
    EXPECT_EQ(rows(dialog).size(), 20);
    EXPECT_EQ(info(dialog, QStringLiteral("scheHope")), QStringLiteral("完了"));
    EXPECT_EQ(dialog.Chk_OptiTableNum->text(), QStringLiteral("19"));
    EXPECT_EQ(dialog.Panel5->text(), QStringLiteral("完了"));
    EXPECT_EQ(colour(dialog.Panel5), QColor(Qt::blue));
    // Equal size is accepted because a SQLite file shrinks by whole pages, and nine short rows
    // need not free one.
    EXPECT_LE(QFileInfo(dbFile()).size(), sizeBefore);
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), before), "");
    // No copy of the old file is left behind.
    EXPECT_FALSE(QFileInfo::exists(dbFile() + QStringLiteral("-journal")));
}

} // namespace
