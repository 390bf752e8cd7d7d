/*
 * Drives the six list dialogs against a database and checks what they show, lock, refuse and
 * store. The usual path is rows put in by SQL, a dialog opened on them, an edit made under the
 * table's lock, a save, and the tables read back by SQL. Message boxes are answered by a scripted
 * responder, so an answer has to be queued before the call that raises the box. A second
 * connection plays another PC, whose lock or save gets in the way of the edit. Settings changed by
 * SQL need a refresh of dm1's table before the dialog opens.
 */
#include "MasterFixture.h"
#include "masters/MasterScreens.h"
#include "masters/uMtList.h"
#include "platform/db/DbQuery.h"
#include "reports/SmTableQueries.h"
#include "support/InjectedFailure.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include <memory>

namespace {

// The two refusals a first edit can meet. HeldText is a plain notice that another PC holds the
// lock; ChangedText is a question, put when another PC has saved in the meantime, and Yes reloads
// the grid.
const QString HeldText = QStringLiteral("他のユーザーが編集中です。");
const QString ChangedText
    = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");

// Dialogs are held by unique_ptr, so the end of a block or of a loop pass destroys one before the
// next is opened on the same tables.
class ListMasterTest : public MasterFixture
{
protected:
    std::unique_ptr<TfmMtList> open(ListMasterKind kind)
    {
        // Shown with show() and not run with exec(), which would block until the dialog closes.
        // The test keeps control and can drive the grid and buttons itself.
        auto dialog = std::make_unique<TfmMtList>(kind);
        dialog->show();
        return dialog;
    }
    // Puts a value into a cell under the lock, as the dialog's edits do.
    static void setUnderLock(TfmMtList &d, int col, int row, const QString &text)
    {
        // setCells() goes past the cell editor, so the lock has to be taken by hand first. A
        // failed ASSERT leaves only this helper: the cell stays as it was and the calling test
        // runs on, already marked as failed.
        ASSERT_TRUE(d.LockMasterTable());
        d.grid()->setCells(col, row, text);
    }
};

TEST_F(ListMasterTest, RegisteredFactoriesMakeEachDialogWithItsNamesAndStatusBar)
{
    // masterScreens() gives access to shared factories that registerMasterScreens() overwrites, so
    // they are copied first and put back at the end for the tests that follow.
    const MasterScreenFactories saved = masterScreens();
    registerMasterScreens();
    const struct
    {
        ListMasterKind kind;
        const char *form;
        const char *grid;
        const char *caption;
    } cases[] = {{ListMasterKind::Section, "fmMtSection", "SecGrid", "部門"},
        {ListMasterKind::Belong, "fmMtBelong", "BelongGrid", "所属"},
        {ListMasterKind::WorkPost, "fmMtWorkPost", "WorkGrid", "作業"},
        {ListMasterKind::EmpCls, "fmMtEmpCls", "SyainGrid", "社員区分"},
        {ListMasterKind::Note, "fmMtNote", "NoteGrid", "備考"},
        {ListMasterKind::EtcColor, "fmMtEtcColor", "StrGridEx1", "その他色設定"}};
    for (const auto &c : cases) {
        // No parent is passed, so nothing else deletes the dialog and the unique_ptr can own it.
        std::unique_ptr<QDialog> d(masterScreens().createListMaster(c.kind, nullptr));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), QString::fromLatin1(c.form));
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_NE(d->findChild<TStrGridEx *>(QString::fromLatin1(c.grid)), nullptr) << c.form;
        QStatusBar *bar = masterScreens().listMasterStatusBar(d.get());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->objectName(), QStringLiteral("StatusBar1"));
    }
    // These two are only checked for being registered; neither is called here.
    EXPECT_NE(masterScreens().createPattern, nullptr);
    EXPECT_NE(masterScreens().createNumArnge, nullptr);
    masterScreens() = saved;
}

TEST_F(ListMasterTest, LoadsRowsIntoTheirIdAndStoresNamedRowsWithDefaults)
{
    // The IDs have gaps on purpose: a row's number is its ID, so ID 5 has to load into row 5 and
    // not into row 3. The NULL colours of ID 5 load as empty cells, which differ from a stored 0.
    exec(QStringLiteral("INSERT INTO clsSection (ID, Name, Color1, Color2) VALUES (1, '本店', 255, 65280),"
                        " (5, '倉庫', NULL, NULL), (30, '末尾', 0, 16777215)"));
    auto d = open(ListMasterKind::Section);
    TStrGridEx *g = d->grid();
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("本店"));
    EXPECT_EQ(g->Cells(2, 1), QStringLiteral("255"));
    EXPECT_EQ(g->Cells(3, 1), QStringLiteral("65280"));
    EXPECT_EQ(g->Cells(1, 5), QStringLiteral("倉庫"));
    EXPECT_EQ(g->Cells(2, 5), QString());
    EXPECT_EQ(g->Cells(1, 30), QStringLiteral("末尾"));
    EXPECT_TRUE(g->Cells(1, 2).isEmpty());
    // Unlocked: 登録 and ｷｬﾝｾﾙ are off.
    EXPECT_FALSE(d->BitBtn1()->isEnabled());

    setUnderLock(*d, 1, 2, QStringLiteral("二号店"));
    EXPECT_TRUE(d->BitBtn1()->isEnabled());
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("Panel2"))->text(), QStringLiteral("変更"));
    g->setCells(2, 7, QStringLiteral("123")); // colours of an unnamed row are dropped
    ASSERT_TRUE(d->ePostExecute());
    EXPECT_FALSE(lockHeld());
    // A save writes the untouched rows too: ID 5 came with NULL colours and now has the defaults 0
    // and 16777215, the same as the new row 2. Row 7 had a colour but no name, so it is missing.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT ID, Name, Color1, Color2 FROM clsSection ORDER BY ID")),
        (QStringList {QStringLiteral("1|本店|255|65280"), QStringLiteral("2|二号店|0|16777215"),
            QStringLiteral("5|倉庫|0|16777215"), QStringLiteral("30|末尾|0|16777215")}));
}

// The members table: which rows each dialog stores and the colours an empty
// cell stands for.
TEST_F(ListMasterTest, EachDialogStoresItsRowsAndDefaults)
{
    // Only row 2 gets a name and no cell gets a colour, so a single row in the result shows that
    // unnamed rows are not stored. The colours are the defaults: Belong has 16777215 and 0, the
    // reverse of Section, Note has one colour, and EmpCls has none.
    const struct
    {
        ListMasterKind kind;
        const char *query;
        QStringList expected;
    } cases[] = {
        {ListMasterKind::Belong, "SELECT ID, Name, Color1, Color2 FROM clsBelong ORDER BY ID",
            {QStringLiteral("2|B|16777215|0")}},
        {ListMasterKind::EmpCls, "SELECT ID, Name FROM clsWorker ORDER BY ID", {QStringLiteral("2|B")}},
        {ListMasterKind::Note, "SELECT ID, Name, Color1 FROM clsNotes ORDER BY ID", {QStringLiteral("2|B|0")}},
    };
    for (const auto &c : cases) {
        auto d = open(c.kind);
        setUnderLock(*d, 1, 2, QStringLiteral("B"));
        ASSERT_TRUE(d->ePostExecute());
        EXPECT_EQ(rowsOf(QString::fromLatin1(c.query)), c.expected) << d->objectName().toStdString();
    }
}

// Items stored beyond the rows a dialog shows (an upgrade from an older
// version may bring more) are neither shown nor lost by a save, and the
// staffing that names them stays.
TEST_F(ListMasterTest, ItemsBeyondTheRowsShownStayThroughASave)
{
    // This staffing names the item that no dialog will show. If a save took the item for a removed
    // one, this row would be dropped with it.
    exec(QStringLiteral("INSERT INTO clsNumArnge (SecName, BelongName, WeekID, n0) VALUES ('別館', '別館', 1, 1)"));
    for (const ListMasterKind kind : {ListMasterKind::Section, ListMasterKind::Belong, ListMasterKind::WorkPost,
             ListMasterKind::EmpCls, ListMasterKind::Note}) {
        auto d = open(kind);
        const QString table = QString::fromLatin1(d->traits().tableName);
        // The first ID without a row in the grid. The section list ends at row 30, so there it is
        // 31.
        const int beyond = d->traits().dataRows + 1;
        execWith(QStringLiteral("INSERT INTO %1 (ID, Name) VALUES (?, '別館')").arg(table), {beyond});
        setUnderLock(*d, 1, 1, QStringLiteral("本店"));
        ASSERT_TRUE(d->ePostExecute()) << table.toStdString();
        // Work posts are stored even without a name, with Name NULL, so the condition leaves the
        // unnamed ones out and one expected list fits all five tables.
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT ID, Name FROM %1 WHERE Name IS NOT NULL ORDER BY ID").arg(table)),
            (QStringList {QStringLiteral("1|本店"), QStringLiteral("%1|別館").arg(beyond)}))
            << table.toStdString();
    }
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT SecName || '/' || BelongName FROM clsNumArnge")),
        QStringList {QStringLiteral("別館/別館")});
}

TEST_F(ListMasterTest, WorkPostsSaveAllSixteenRowsKeepingTagNoWithDraggedRows)
{
    auto d = open(ListMasterKind::WorkPost);
    TStrGridEx *g = d->grid();
    // The seeded posts: tags 1-16 in rows 1-16.
    EXPECT_EQ(g->Cells(4, 3), QStringLiteral("3"));
    setUnderLock(*d, 1, 1, QStringLiteral("レジ"));
    g->setCells(3, 1, QStringLiteral("16777215")); // a white background is stored as 0
    g->setCells(1, 3, QStringLiteral("品出し"));
    // The move takes whole rows: old row 3 goes to 1, old row 1 to 2 and old row 2 to 3. The ID
    // follows the new place while TagNo stays with the post, which gives tags 3, 1, 2 for IDs 1,
    // 2, 3.
    g->MoveRow(3, 1); // dragged: row 3 becomes row 1, with its tag
    ASSERT_TRUE(d->ePostExecute());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsWorkplace")).toInt(), 16);
    // A NULL column is written as "-" by rowsOf(), so ID 3 is a stored post without a name.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT ID, Name, TagNo FROM clsWorkplace WHERE ID <= 3 ORDER BY ID")),
        (QStringList {QStringLiteral("1|品出し|3"), QStringLiteral("2|レジ|1"), QStringLiteral("3|-|2")}));
    // The white background was set in row 1 before the move, so it is looked for under ID 2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Color2 FROM clsWorkplace WHERE ID = 2")).toInt(), 0);
}

TEST_F(ListMasterTest, TwoShiftModeHidesPostsBeyondTheSecondAndStillSavesThemAsStored)
{
    // The dialog reads the two-shift setting through dm1, so the flag has to be set and tbBasicInf
    // refreshed before the dialog is opened.
    exec(QStringLiteral("UPDATE BasicInf SET NikinFlg = TRUE"));
    exec(QStringLiteral("UPDATE clsWorkplace SET Name = '夜勤' WHERE ID = 9"));
    dm1->tbBasicInf->refresh();
    auto d = open(ListMasterKind::WorkPost);
    TStrGridEx *g = d->grid();
    // A height of -1 marks a hidden row. The row is still in the grid, so the save can write post
    // 9 back with its name and tag, but FocusCell() must refuse it so that nobody edits what they
    // cannot see.
    EXPECT_EQ(g->RowHeights(9), -1);
    EXPECT_GT(g->RowHeights(2), 0);
    EXPECT_FALSE(g->FocusCell(1, 9));
    setUnderLock(*d, 1, 1, QStringLiteral("早番"));
    ASSERT_TRUE(d->ePostExecute());
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT Name, TagNo FROM clsWorkplace WHERE ID IN (1, 9) ORDER BY ID")),
        (QStringList {QStringLiteral("早番|1"), QStringLiteral("夜勤|9")}));
}

TEST_F(ListMasterTest, DuplicateNamesAreRefusedExceptInNotes)
{
    for (ListMasterKind kind : {ListMasterKind::Section, ListMasterKind::Belong, ListMasterKind::WorkPost,
             ListMasterKind::EmpCls, ListMasterKind::Note}) {
        auto d = open(kind);
        // The same name goes into rows 1 and 4, which do not touch, so a check that compared only
        // neighbouring rows would miss it.
        setUnderLock(*d, 1, 1, QStringLiteral("同じ"));
        d->grid()->setCells(1, 4, QStringLiteral("同じ"));
        // Forgets the box of the kind before, so that lastText() below can only report one raised
        // in this pass.
        m_responder->clear();
        if (kind == ListMasterKind::Note) {
            EXPECT_TRUE(d->ePostExecute());
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsNotes WHERE Name = '同じ'")).toInt(), 2);
            continue;
        }
        m_responder->answer(Dialogs::mrOk);
        EXPECT_FALSE(d->ePostExecute());
        EXPECT_EQ(m_responder->lastText(), QStringLiteral("項目名が重複しています。"));
        EXPECT_TRUE(lockHeld()); // the lock stays for a correction
        d->eCancelExecute();
        EXPECT_FALSE(lockHeld());
    }
}

TEST_F(ListMasterTest, RowCommandsInsertDeleteAndClear)
{
    // The rows are traced through the three commands. Inserting at row 2 moves b to 3 and c to 4
    // and pushes z out of row 30. Deleting row 1 moves b back to 2 and c to 3. Clearing row 3
    // empties c in place and moves nothing.
    exec(QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, 'a'), (2, 'b'), (3, 'c'), (30, 'z')"));
    auto d = open(ListMasterKind::Section);
    TStrGridEx *g = d->grid();
    ASSERT_TRUE(g->FocusCell(1, 2));
    // The last row holds a name: a question first; No changes nothing.
    m_responder->answer(Dialogs::mrNo);
    d->N1Click();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("最終行にあるデータが削除されます。\r\nよろしいですか。"));
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("b"));
    m_responder->answer(Dialogs::mrYes);
    d->N1Click();
    EXPECT_EQ(g->Cells(1, 2), QString());
    EXPECT_EQ(g->Cells(1, 3), QStringLiteral("b"));
    EXPECT_EQ(g->Cells(1, 4), QStringLiteral("c"));
    EXPECT_EQ(g->Cells(1, 30), QString()); // the former last row is gone

    ASSERT_TRUE(g->FocusCell(1, 1));
    d->N2Click();
    EXPECT_EQ(g->Cells(1, 1), QString());
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("b"));
    EXPECT_EQ(g->Cells(1, 30), QString());
    ASSERT_TRUE(g->FocusCell(1, 3));
    d->N3Click();
    EXPECT_EQ(g->Cells(1, 3), QString());
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("b"));
    // Only b is left, and it is stored under ID 2 because that is the row it stands in.
    ASSERT_TRUE(d->ePostExecute());
    EXPECT_EQ(
        rowsOf(QStringLiteral("SELECT ID, Name FROM clsSection ORDER BY ID")), QStringList {QStringLiteral("2|b")});
}

TEST_F(ListMasterTest, ColourPickingNeedsANamedRowAndStoresTheChosenColour)
{
    auto d = open(ListMasterKind::Section);
    TStrGridEx *g = d->grid();
    d->pickColor(2, 1); // unnamed: nothing happens, no lock
    EXPECT_FALSE(lockHeld());
    EXPECT_EQ(m_responder->shown().size(), 0);
    setUnderLock(*d, 1, 1, QStringLiteral("本店"));
    // The stored number has red in its lowest byte and blue in its highest, so red 0x10, green
    // 0x20, blue 0x30 becomes 0x302010. Taking the number from Qt's own RGB order would swap red
    // and blue.
    m_responder->answerColor(QColor(0x10, 0x20, 0x30));
    d->pickColor(3, 1);
    EXPECT_EQ(g->Cells(3, 1), QString::number(0x302010));
    m_responder->answerColor(QColor()); // cancelled
    d->pickColor(2, 1);
    // A cancelled choice leaves the cell empty; an invalid colour must not be written as a number.
    EXPECT_EQ(g->Cells(2, 1), QString());
}

TEST_F(ListMasterTest, RenamingCarriesTheStaffingAlongAndRemovingDropsIt)
{
    exec(QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, 'A'), (2, 'B')"));
    exec(QStringLiteral("INSERT INTO clsBelong (ID, Name) VALUES (1, 'X'), (2, 'Y')"));
    // The pairs mix real names with <全部門> and <全所属>, which are no items of either list. Rows with
    // these two have to outlive both a rename and a removal, although no section or belonging of
    // that name exists.
    const char *staffing[][2]
        = {{"A", "X"}, {"B", "X"}, {"A", "Y"}, {"<全部門>", "X"}, {"A", "<全所属>"}, {"<全部門>", "<全所属>"}};
    for (const auto &s : staffing)
        execWith(QStringLiteral("INSERT INTO clsNumArnge (SecName, BelongName, WeekID, n0) VALUES (?, ?, 1, 1)"),
            {QString::fromUtf8(s[0]), QString::fromUtf8(s[1])});
    const QString pairs = QStringLiteral("SELECT SecName || '/' || BelongName FROM clsNumArnge ORDER BY 1");

    auto sections = open(ListMasterKind::Section);
    // A new name in a row that already held one counts as a rename, so B/X becomes C/X and the
    // rows of A stay as they are.
    setUnderLock(*sections, 1, 2, QStringLiteral("C")); // B renamed
    ASSERT_TRUE(sections->ePostExecute());
    EXPECT_EQ(rowsOf(pairs),
        (QStringList {QStringLiteral("<全部門>/<全所属>"), QStringLiteral("<全部門>/X"), QStringLiteral("A/<全所属>"),
            QStringLiteral("A/X"), QStringLiteral("A/Y"), QStringLiteral("C/X")}));
    // B removed: its staffing goes with it.
    ASSERT_TRUE(sections->grid()->FocusCell(1, 2));
    // Row 2 holds C by now. An emptied name counts as a removal, so C/X goes and no other pair
    // does.
    sections->N3Click();
    ASSERT_TRUE(sections->ePostExecute());

    auto belongs = open(ListMasterKind::Belong);
    ASSERT_TRUE(belongs->grid()->FocusCell(1, 2));
    belongs->N3Click(); // Y removed
    // Only A/Y names Y, so five pairs become four.
    ASSERT_TRUE(belongs->ePostExecute());
    EXPECT_EQ(rowsOf(pairs),
        (QStringList {QStringLiteral("<全部門>/<全所属>"), QStringLiteral("<全部門>/X"), QStringLiteral("A/<全所属>"),
            QStringLiteral("A/X")}));

    // An unchanged save keeps the staffing of a shop without sections.
    auto again = open(ListMasterKind::Section);
    // The lock is taken but no cell is changed, so this save compares equal lists and must neither
    // rename nor drop a row.
    ASSERT_TRUE(again->LockMasterTable());
    ASSERT_TRUE(again->ePostExecute());
    EXPECT_EQ(rowsOf(pairs).size(), 4);
}

TEST_F(ListMasterTest, TheNoteSaysWhatARenameAndARemovalDoToTheHeldData)
{
    // The first sentence is common to the four kinds, with %1 replaced by the data the rename
    // reaches. Sections add 人時 because man-hour rows hold the section's name too. The second
    // sentence differs by whether a removal also drops staffing, which is so for sections and
    // belongings only.
    const QString carried = QStringLiteral("名称を変更した場合は%1のデータも新しい名称に変更されます。\n");
    const struct
    {
        ListMasterKind kind;
        QString text;
    } cases[] = {
        {ListMasterKind::Section,
            carried.arg(QStringLiteral("社員・標準人員配置・人時"))
                + QStringLiteral(
                    "項目を削除した場合はその部門の標準人員配置が削除されます（社員の部門はそのまま残ります）。")},
        {ListMasterKind::Belong,
            carried.arg(QStringLiteral("社員・標準人員配置"))
                + QStringLiteral(
                    "項目を削除した場合はその所属の標準人員配置が削除されます（社員の所属はそのまま残ります）。")},
        {ListMasterKind::WorkPost,
            carried.arg(QStringLiteral("社員・標準人員配置"))
                + QStringLiteral("項目を削除しても関連するデータは削除されません（社員の作業はそのまま残ります）。")},
        {ListMasterKind::EmpCls,
            carried.arg(QStringLiteral("社員"))
                + QStringLiteral(
                    "項目を削除しても関連するデータは削除されません（社員の社員区分はそのまま残ります）。")},
    };
    for (const auto &c : cases) {
        auto dialog = open(c.kind);
        const QLabel *note = dialog->findChild<QLabel *>(QStringLiteral("Label1"));
        ASSERT_NE(note, nullptr) << dialog->objectName().toStdString();
        EXPECT_EQ(note->text(), c.text);
        // isVisible() is true only while the dialog itself is shown, which open() has seen to.
        EXPECT_TRUE(note->isVisible());
    }
    for (ListMasterKind kind : {ListMasterKind::Note, ListMasterKind::EtcColor})
        EXPECT_EQ(open(kind)->findChild<QLabel *>(QStringLiteral("Label1")), nullptr);
}

TEST_F(ListMasterTest, ColourCodesShowTheAllowanceNamesAndStoreThemWithTheNextSave)
{
    // The settings' names differ from the stored ones (a new shop's "<時間１>"
    // and a renamed class): the dialog still opens unlocked, and Escape
    // closes it without a question.
    exec(QStringLiteral("UPDATE BasicInf SET Allo1 = '深夜'"));
    dm1->tbBasicInf->refresh();
    {
        auto d = open(ListMasterKind::EtcColor);
        // Column 0 is the fixed heading of the row, and column 1 the name taken from the settings:
        // Allo1 was changed above and appears in row 7, Allo2 was not and row 8 keeps 時間２.
        EXPECT_EQ(d->grid()->Cells(0, 7), QStringLiteral("時間１"));
        EXPECT_EQ(d->grid()->Cells(1, 7), QStringLiteral("深夜"));
        EXPECT_EQ(d->grid()->Cells(1, 8), QStringLiteral("時間２"));
        EXPECT_FALSE(lockHeld());
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("Panel2"))->text(), QString());
        EXPECT_FALSE(d->BitBtn1()->isEnabled());
        QTest::keyClick(d.get(), Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(m_responder->shown().isEmpty());
    }
    // Showing the names stores nothing: the table keeps <時間１> until a save writes the grid.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Name FROM clsEtcColor WHERE ID = 7")).toString(), QStringLiteral("<時間１>"));

    // A colour picked takes the lock; 登録 stores the ten rows, names too,
    // and closes.
    auto d = open(ListMasterKind::EtcColor);
    m_responder->answerColor(QColor(0x10, 0x20, 0x30));
    // The lock is taken by the pick itself; no cell was edited before it.
    d->pickColor(3, 1);
    EXPECT_TRUE(lockHeld());
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("Panel2"))->text(), QStringLiteral("変更"));
    QTest::mouseClick(d->BitBtn1(), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(lockHeld());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsEtcColor")).toInt(), 10);
    // Column 3 is Color2, so the picked colour is in the fourth field of row 1. Rows 7 and 8 were
    // not touched by hand, yet they now carry the names from the settings.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT ID, Name, Color1, Color2, TagNo FROM clsEtcColor WHERE ID IN (1, 7, 8)"
                                    " ORDER BY ID")),
        (QStringList {QStringLiteral("1|希望ライン|16777215|%1|90").arg(0x302010),
            QStringLiteral("7|深夜|16777215|0|81"), QStringLiteral("8|時間２|16777215|0|82")}));
}

TEST_F(ListMasterTest, ColourCodesStayOpenWhenTheSaveFails)
{
    exec(QStringLiteral("UPDATE BasicInf SET Allo2 = '早朝'"));
    dm1->tbBasicInf->refresh();
    // From here on an INSERT into clsEtcColor fails, so the save breaks off while it is writing
    // its rows.
    rawSql(injectedFailure(QStringLiteral("refuse"), QStringLiteral("INSERT"), QStringLiteral("clsEtcColor")).create);
    auto d = open(ListMasterKind::EtcColor);
    m_responder->answerColor(QColor(0x10, 0x20, 0x30));
    d->pickColor(3, 1);
    ASSERT_TRUE(lockHeld());
    // Answers the box that reports the failed save, so it has to be queued before the click.
    m_responder->answer(Dialogs::mrOk);
    QTest::mouseClick(d->BitBtn1(), Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(lockHeld());
    EXPECT_EQ(d->grid()->Cells(1, 8), QStringLiteral("早朝"));
    // The ten old rows are still there, so whatever the save did before the failing insert has
    // been taken back.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsEtcColor")).toInt(), 10);
}

TEST_F(ListMasterTest, AnotherPcsLockOrSaveRefusesTheEditAndRestoresTheCell)
{
    exec(QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, '本店')"));
    auto d = open(ListMasterKind::Section);
    TStrGridEx *g = d->grid();

    otherTakesLock(QStringLiteral("clsSection"));
    m_responder->answer(Dialogs::mrOk);
    // Types through the cell editor, unlike setUnderLock(), so the dialog has to ask for the lock
    // by itself and put the old name back when it is refused.
    typeIntoCell(g, 1, 1, QStringLiteral("支店"));
    EXPECT_EQ(m_responder->lastText(), HeldText);
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("本店"));
    EXPECT_FALSE(lockHeld());

    // The other PC renames and saves; our next change asks to show its data.
    exec(QStringLiteral("UPDATE clsSection SET Name = '本社' WHERE ID = 1"));
    // The new LockTime marks a save by the other PC, and post() ends its hold on the lock row. The
    // next lock attempt here therefore finds the row free but newer than the data on show.
    m_otherLocks->fieldByName(QStringLiteral("LockTime"))->setAsDateTime(QDateTime(QDate(2024, 5, 20), QTime(11, 0)));
    m_otherLocks->post();
    m_responder->answer(Dialogs::mrYes);
    typeIntoCell(g, 1, 2, QStringLiteral("二号店"));
    EXPECT_EQ(m_responder->lastText(), ChangedText);
    // Yes replaces the whole grid with the stored rows, so the name just typed into row 2 is lost
    // and the lock is not kept. The user has to type it again.
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("本社"));
    EXPECT_EQ(g->Cells(1, 2), QString());
    EXPECT_FALSE(lockHeld());

    // Now the change goes through.
    typeIntoCell(g, 1, 2, QStringLiteral("二号店"));
    EXPECT_TRUE(lockHeld());
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("二号店"));
}

TEST_F(ListMasterTest, AMissingLockRowIsWrittenAgainSoEditsCanBeSaved)
{
    exec(QStringLiteral("DELETE FROM Tablelist WHERE TableName = 'clsNotes'"));
    // The row was deleted by plain SQL, so dm1's open table has to be refreshed to miss it.
    dm1->tbTables->refresh();
    auto d = open(ListMasterKind::Note);
    typeIntoCell(d->grid(), 1, 1, QStringLiteral("研修"));
    EXPECT_TRUE(lockHeld());
    EXPECT_TRUE(d->BitBtn1()->isEnabled());
    ASSERT_TRUE(d->ePostExecute());
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT Name FROM clsNotes")), QStringList {QStringLiteral("研修")});
    // Exactly one row: it was written again, and not once for each lock or save.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tablelist WHERE TableName = 'clsNotes'")).toInt(), 1);
}

TEST_F(ListMasterTest, NoLockStaysAfterRegisterCancelOrClosing)
{
    auto d = open(ListMasterKind::EmpCls);
    // 登録
    typeIntoCell(d->grid(), 1, 1, QStringLiteral("正社員"));
    ASSERT_TRUE(lockHeld());
    QTest::mouseClick(d->BitBtn1(), Qt::LeftButton);
    EXPECT_FALSE(lockHeld());
    // ｷｬﾝｾﾙ reloads the stored rows.
    typeIntoCell(d->grid(), 1, 2, QStringLiteral("パート"));
    ASSERT_TRUE(lockHeld());
    QTest::mouseClick(d->BitBtn2(), Qt::LeftButton);
    EXPECT_FALSE(lockHeld());
    // The second name was never registered, so the reload leaves row 2 empty, while row 1 was
    // stored by the click before.
    EXPECT_EQ(d->grid()->Cells(1, 2), QString());

    // Closing asks; Cancel stays open and locked, No drops, Yes registers.
    typeIntoCell(d->grid(), 1, 2, QStringLiteral("パート"));
    m_responder->answer(Dialogs::mrCancel);
    // With Cancel, close() is refused, so the same dialog and its edit can be used for the Yes
    // case below.
    d->close();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("編集中のデータを登録しますか？"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(lockHeld());
    m_responder->answer(Dialogs::mrYes);
    d->close();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(lockHeld());
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT Name FROM clsWorker ORDER BY ID")),
        (QStringList {QStringLiteral("正社員"), QStringLiteral("パート")}));

    auto e = open(ListMasterKind::EmpCls);
    typeIntoCell(e->grid(), 1, 3, QStringLiteral("臨時"));
    m_responder->answer(Dialogs::mrNo);
    e->close();
    EXPECT_FALSE(e->isVisible());
    EXPECT_FALSE(lockHeld());
    // Still the two names from before: No closes the dialog without storing 臨時.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsWorker")).toInt(), 2);
}

// A key held with Alt (the menus' keys) never types into a name, and Escape
// in a cell gives back the name it held before the typing began: nothing is
// changed, so nothing is locked and 登録 stays off.
TEST_F(ListMasterTest, MenuKeysNeverTypeAndEscapeGivesTheNameBack)
{
    const struct
    {
        ListMasterKind kind;
        const char *table;
    } cases[] = {{ListMasterKind::WorkPost, "clsWorkplace"}, {ListMasterKind::EmpCls, "clsWorker"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        // The work posts come with a row of ID 1 already, so it is removed before the insert; for
        // a table without one the DELETE does nothing.
        exec(QStringLiteral("DELETE FROM %1 WHERE ID = 1").arg(QString::fromLatin1(c.table)));
        exec(QStringLiteral("INSERT INTO %1 (ID, Name) VALUES (1, 'ホール')").arg(QString::fromLatin1(c.table)));
        auto d = open(c.kind);
        TStrGridEx *g = d->grid();
        // Without an active window QApplication::focusWidget() gives null, and the key presses
        // below would have no target.
        QApplication::setActiveWindow(d.get());
        g->setFocus();
        ASSERT_TRUE(g->FocusCell(1, 1));
        // Looks up the focus at each press, because the keys go to the grid at first and to its
        // editor once typing has opened it.
        const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, key, modifiers);
        };
        // The state that must hold after a key that changes nothing. Both the Alt key and the
        // Escape have to end here.
        const auto untouched = [&] {
            EXPECT_EQ(g->Cells(1, 1), QStringLiteral("ホール"));
            EXPECT_FALSE(g->EditorMode());
            EXPECT_FALSE(lockHeld());
            EXPECT_FALSE(d->BitBtn1()->isEnabled());
        };

        press(Qt::Key_X, Qt::AltModifier);
        untouched();

        // Typed into the cell, then Escape: the name comes back.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zzz"));
        ASSERT_TRUE(g->EditorMode());
        // The typed text is in the cell while the editor is still open, so Escape has to put back
        // the earlier name and not just close the editor.
        EXPECT_EQ(g->Cells(1, 1), QStringLiteral("zzz"));
        press(Qt::Key_X, Qt::AltModifier); // nor into the open editor
        EXPECT_EQ(g->Cells(1, 1), QStringLiteral("zzz"));
        press(Qt::Key_Escape);
        untouched();
        EXPECT_TRUE(d->isVisible());
        // Nothing is locked any more, so closing must not ask whether to register the data.
        d->close();
        EXPECT_TRUE(m_responder->shown().isEmpty());
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT Name FROM %1 WHERE ID = 1").arg(QString::fromLatin1(c.table))).toString(),
            QStringLiteral("ホール"));
    }
}

} // namespace

// A renamed 部門, 所属, 作業 or 社員区分 reaches the employees that held the
// old name in the same save, so 部門集計 and 所属集計 count the same days.
TEST_F(ListMasterTest, ARenameReachesTheEmployeesAndBothSummariesAgree)
{
    exec(QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, '管理部'), (2, '販売部')"));
    exec(QStringLiteral("INSERT INTO clsBelong (ID, Name) VALUES (1, '事務'), (2, '売場')"));
    exec(QStringLiteral("INSERT INTO clsWorker (ID, Name) VALUES (1, 'パート')"));
    exec(QStringLiteral("UPDATE clsWorkplace SET Name = 'レジ' WHERE ID = 1"));
    // E1 holds the first name of all four lists and is reached by each rename. E2 holds other
    // names or NULL and has to come through unchanged, NULLs included.
    exec(QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, WorkName, Employ, RetiCls) VALUES "
                        "('E1', '一', '管理部', '事務', 'レジ', 'パート', '在職'),"
                        " ('E2', '二', '販売部', '売場', NULL, NULL, '在職')"));
    exec(QStringLiteral("INSERT INTO clsNumArnge (SecName, BelongName, WorkName, WeekID, n0) VALUES "
                        "('管理部', '事務', 'レジ', 1, 1)"));
    // E1 works 8 + 8 hours and E2 works 4, so both summaries must come to 20.
    exec(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime, Wages) VALUES "
                        "('2024-05-01', 'E1', 'A', 8, 8000), ('2024-05-02', 'E1', 'A', 8, 8000),"
                        " ('2024-05-01', 'E2', 'A', 4, 4000)"));

    struct Rename
    {
        ListMasterKind kind;
        int row;
        const char *name;
    };
    for (const Rename &r : {Rename {ListMasterKind::Section, 1, "Admin"}, Rename {ListMasterKind::Belong, 1, "Office"},
             Rename {ListMasterKind::WorkPost, 1, "Till"}, Rename {ListMasterKind::EmpCls, 1, "PT"}}) {
        auto dialog = open(r.kind);
        setUnderLock(*dialog, 1, r.row, QString::fromUtf8(r.name));
        ASSERT_TRUE(dialog->ePostExecute()) << r.name;
    }
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT Code, SecName, AffName, WorkName, Employ FROM Employee1 ORDER BY Code")),
        (QStringList {QStringLiteral("E1|Admin|Office|Till|PT"), QStringLiteral("E2|販売部|売場|-|-")}));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT SecName, BelongName, WorkName FROM clsNumArnge")),
        (QStringList {QStringLiteral("Admin|Office|Till")}));

    // Two sections swapping their names swap their employees too.
    {
        auto sections = open(ListMasterKind::Section);
        // Both names change in one save. Renaming one after the other on the stored rows would
        // first put E1 and E2 into the same section and then move both.
        setUnderLock(*sections, 1, 1, QStringLiteral("販売部"));
        sections->grid()->setCells(1, 2, QStringLiteral("Admin"));
        ASSERT_TRUE(sections->ePostExecute());
    }
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT SecName FROM Employee1 ORDER BY Code")),
        (QStringList {QStringLiteral("販売部"), QStringLiteral("Admin")}));

    // Starts with first(), so the sum does not depend on where opening the summary left the query.
    const auto total = [](DbQuery &q) {
        double hours = 0;
        for (q.first(); !q.eof(); q.next())
            hours += q.fieldByName(QStringLiteral("TotalTime"))->asFloat();
        return hours;
    };
    DbQuery bySection(&db()), byBelong(&db());
    ASSERT_EQ(OpenSectionSummary(QDate(2024, 5, 1), QDate(2024, 5, 31), bySection), 2);
    // <全部門> takes in the belongings of all sections, which makes this total comparable with the
    // one by section.
    ASSERT_EQ(OpenBelongSummary(QStringLiteral("<全部門>"), QDate(2024, 5, 1), QDate(2024, 5, 31), byBelong), 2);
    EXPECT_EQ(total(bySection), 20);
    EXPECT_EQ(total(byBelong), 20);
}

// Staffing and man-hour rows are keyed by the section's name: two sections
// swapping their names, or one taking the name another gives up in the same
// save, take their rows along without meeting each other's keys.
TEST_F(ListMasterTest, SwappedOrChainedSectionNamesTakeTheirStaffingAndManHourRows)
{
    // first and second are the new names of rows 1 and 2, and the number in each expected row
    // tells where it came from: 1 was A's, 2 was B's. In the chain A takes the name B while B
    // becomes C, so B must end with 1 and C with 2.
    const struct
    {
        const char *label;
        const char *first;
        const char *second;
        QStringList rows;
    } cases[] = {{"swap", "B", "A", {QStringLiteral("A|2"), QStringLiteral("B|1")}},
        {"chain", "B", "C", {QStringLiteral("B|1"), QStringLiteral("C|2")}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Both cases start from A and B with the same keys, so what the case before left would
        // clash with the inserts.
        for (const char *table : {"clsSection", "clsNumArnge", "scheNinji"})
            exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        exec(QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, 'A'), (2, 'B')"));
        exec(QStringLiteral("INSERT INTO clsNumArnge (SecName, BelongName, WorkName, WeekID, n0) VALUES "
                            "('A', '事務', 'レジ', 1, 1), ('B', '事務', 'レジ', 1, 2)"));
        exec(QStringLiteral("INSERT INTO scheNinji (Dates, Section, AType, T01) VALUES "
                            "('2024-05-01', 'A', 1, 1), ('2024-05-01', 'B', 1, 2)"));
        {
            auto sections = open(ListMasterKind::Section);
            setUnderLock(*sections, 1, 1, QString::fromLatin1(c.first));
            sections->grid()->setCells(1, 2, QString::fromLatin1(c.second));
            ASSERT_TRUE(sections->ePostExecute());
        }
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT SecName, n0 FROM clsNumArnge ORDER BY SecName")), c.rows);
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT Section, T01 FROM scheNinji ORDER BY Section")), c.rows);
    }
}

// A rename rewrites the staffing, man-hour and employee rows that hold the
// old name. While another PC edits one of those tables (or the employee) it
// is refused in one box that names what is in use, and nothing is stored;
// once that PC is done, the same save goes through.
TEST_F(ListMasterTest, ARenameIsRefusedWhileAnotherPcEditsATableItRewrites)
{
    // Puts one row into each of the five tables, all built on the same section and class names, so
    // that each case starts alike although the one before ended in a finished rename.
    const auto fillShop = [this] {
        for (const char *table : {"clsSection", "clsWorker", "clsNumArnge", "scheNinji", "Employee1"})
            exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        exec(QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, '販売部')"));
        exec(QStringLiteral("INSERT INTO clsWorker (ID, Name) VALUES (1, 'パート')"));
        exec(QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, Employ, RetiCls) VALUES "
                            "('E1', '一', '販売部', 'パート', '在職')"));
        exec(QStringLiteral("INSERT INTO clsNumArnge (SecName, BelongName, WeekID, n0) VALUES "
                            "('販売部', '<全所属>', 1, 1)"));
        exec(
            QStringLiteral("INSERT INTO scheNinji (Dates, Section, AType, T01) VALUES ('2026-12-14', '販売部', 1, 3)"));
    };
    // Packs the names from the five tables into one row, so a single comparison shows whether a
    // refused save changed any of them.
    const auto stored = [this] {
        return rowsOf(QStringLiteral("SELECT (SELECT group_concat(Name) FROM clsSection),"
                                     " (SELECT group_concat(Name) FROM clsWorker),"
                                     " (SELECT SecName || ':' || Employ FROM Employee1),"
                                     " (SELECT group_concat(SecName) FROM clsNumArnge),"
                                     " (SELECT group_concat(Section) FROM scheNinji)"));
    };
    const struct
    {
        ListMasterKind kind;
        const char *lock; // the lock row the other PC holds, or none: the employee's row
        const char *inUse;
        const char *after;
    } cases[] = {
        {ListMasterKind::Section, "scheSpec", "予定シフト", "新販売部|パート|新販売部:パート|新販売部|新販売部"},
        {ListMasterKind::Section, "clsNumArnge", "標準人員配置", "新販売部|パート|新販売部:パート|新販売部|新販売部"},
        {ListMasterKind::Section, nullptr, "従業員台帳１", "新販売部|パート|新販売部:パート|新販売部|新販売部"},
        {ListMasterKind::EmpCls, nullptr, "従業員台帳１", "販売部|新パート|販売部:新パート|販売部|販売部"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inUse);
        fillShop();
        const QStringList before = stored();
        // Declared outside the branch so that the other PC's edit stays open until it is cancelled
        // at the end of the pass. It is opened only when the case has no lock row.
        DbTable employees(m_otherDb.get(), QStringLiteral("Employee1"));
        if (c.lock) {
            otherTakesLock(QString::fromLatin1(c.lock));
        } else {
            employees.open();
            employees.edit();
        }
        auto dialog = open(c.kind);
        const QString renamed = QStringLiteral("新") + dialog->grid()->Cells(1, 1);
        // The dialog's own table is free, so this lock succeeds. The refusal comes only at the
        // save, when the rename needs the tables the other PC is using.
        setUnderLock(*dialog, 1, 1, renamed);
        m_responder->clear();
        m_responder->answer(Dialogs::mrOk);
        EXPECT_FALSE(dialog->ePostExecute());
        // Compares the whole list of boxes, so a second box would fail the test as well as a wrong
        // text.
        EXPECT_EQ(m_responder->shownTexts(),
            QStringList {QStringLiteral("他のユーザーが編集中です。\n使用中：") + QString::fromUtf8(c.inUse)});
        EXPECT_EQ(stored(), before);

        // The other PC cancels and does not post, so it leaves no save behind that would make the
        // data here out of date.
        if (c.lock)
            m_otherLocks->cancel();
        else
            employees.cancel();
        // The same dialog tries again without a new edit, so the refused save must have kept both
        // the typed name and the lock.
        ASSERT_TRUE(dialog->ePostExecute());
        EXPECT_EQ(stored(), QStringList {QString::fromUtf8(c.after)});
        EXPECT_FALSE(lockHeld());
    }
}

// The rename stamps the locks of the tables it rewrote: another PC that
// read them before meets the change at its next lock of either.
TEST_F(ListMasterTest, ARenameIsMetByAnotherPcAtItsNextLockOfTheTablesItRewrote)
{
    exec(QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, '販売部')"));
    // No staffing row is put in, yet the lock of clsNumArnge is expected to carry the stamp as
    // well as that of scheSpec.
    exec(QStringLiteral("INSERT INTO scheNinji (Dates, Section, AType, T01) VALUES ('2026-12-14', '販売部', 1, 3)"));
    // Has to come before the save: the other PC needs the earlier lock times to notice that they
    // have changed.
    NoteEveryLockBaseline(*m_otherLocks);
    auto sections = open(ListMasterKind::Section);
    setUnderLock(*sections, 1, 1, QStringLiteral("営業部"));
    ASSERT_TRUE(sections->ePostExecute());
    for (const QString &lock : {QStringLiteral("scheSpec"), QStringLiteral("clsNumArnge")})
        EXPECT_TRUE(otherMeetsASave(lock)) << lock.toStdString();
}
