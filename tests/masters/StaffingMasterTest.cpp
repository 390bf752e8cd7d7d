/*
 * Drives the staffing target screen through its own combos and grids and compares the result with
 * the rows of clsNumArnge. Each test starts from seven seeded Monday rows, fills the section and
 * affiliation lists with shop(), and only then opens the screen, which starts out with those
 * lists. Typing into a grid takes the table lock, and a save, a cancel or a refused edit leaves it
 * free again. Dialogs are answered through m_responder, whose answer must be set before the action
 * that opens the dialog.
 */
#include "MasterFixture.h"
#include "masters/uMtNumArnge.h"
#include "support/InjectedFailure.h"
#include "support/UserInput.h"

#include <QComboBox>

#include <memory>

namespace {

// Grid columns of StrGridEx2 count from 0 for n0, while row 0 of both grids is the heading, so
// data starts at row 1.
class StaffingMasterTest : public MasterFixture
{
protected:
    void SetUp() override
    {
        MasterFixture::SetUp();
        // One Monday row per pair; n0 tells which rows a view read.
        const struct
        {
            const char *section;
            const char *belong;
            // Each row has its own power of two, so a sum names the rows behind it: 40 can only be
            // 8 + 32, the X and Y rows stored under <全部門>.
            int n0;
        } rows[] = {{"A", "X", 1}, {"A", "Y", 2}, {"B", "X", 4}, {"<全部門>", "X", 8}, {"A", "<全所属>", 16},
            {"<全部門>", "Y", 32}, {"<全部門>", "<全所属>", 64}};
        // people gets the same value as n0, so the stored daily total agrees with the one filled
        // hour from the start.
        for (const auto &r : rows)
            execWith(QStringLiteral("INSERT INTO clsNumArnge (SecName, BelongName, WeekID, Budget, people, n0)"
                                    " VALUES (?, ?, 1, 100, ?, ?)"),
                {QString::fromUtf8(r.section), QString::fromUtf8(r.belong), r.n0, r.n0});
    }

    // This only inserts, with fixed IDs, so a test that calls it more than once must empty both
    // tables in between. With both flags false the lists stay empty, which is a configuration of
    // its own.
    void shop(bool sections, bool belongs)
    {
        if (sections)
            exec(QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, 'A'), (2, 'B')"));
        if (belongs)
            exec(QStringLiteral(
                "INSERT INTO clsBelong (ID, Name, Color1, Color2) VALUES (1, 'X', 0, 255), (2, 'Y', 0, 65280)"));
    }

    // The caller owns the screen, and it is destroyed with the returned pointer.
    std::unique_ptr<TfmMtNumArnge> openScreen()
    {
        auto s = std::make_unique<TfmMtNumArnge>();
        s->resize(1200, 500);
        s->show();
        // Qt gives keyboard focus only inside the active window, so tests that type or move the
        // focus depend on this.
        QApplication::setActiveWindow(s.get());
        return s;
    }

    // The condition goes into the SQL as it is, so it must be complete; "1 = 1" takes the whole
    // table. Columns are joined by "|" and one without a value reads "-". The fixed order lets
    // tests index the result: for a single pair, rows[5] is WeekID 6.
    QStringList storedRows(const QString &where)
    {
        return rowsOf(QStringLiteral("SELECT SecName, BelongName, WorkName, WeekID, Budget, people, n0, n1"
                                     " FROM clsNumArnge WHERE ")
            + where + QStringLiteral(" ORDER BY SecName, BelongName, WeekID"));
    }
};

// Every configuration of both modes: which rows are read, summed or edited.
TEST_F(StaffingMasterTest, EachConfigurationReadsItsRowsWithTheRightEditability)
{
    // A summing view adds up the listed names and leaves out rows stored under the catch-all
    // names. With both lists filled, A with <全所属> gives 1 + 2 = 3 without the stored 16, and <全部門>
    // with X gives 1 + 4 = 5. When a list is empty, its catch-all name is the real key: without
    // sections, <全部門> with X reads the stored 8 and can be edited.
    const struct
    {
        bool sections, belongs;
        // belong is null in 所属別 mode, where the affiliations are the grid rows and the combo is
        // disabled.
        const char *mode, *section, *belong;
        bool editable;
        QStringList shown; // 曜日別: Monday's n0; 所属別: label=n0 per row from row 1
    } cases[] = {
        {true, true, "曜日別", "A", "X", true, {"1"}},
        {true, true, "曜日別", "A", "<全所属>", false, {"3"}},
        {true, true, "曜日別", "<全部門>", "X", false, {"5"}},
        {true, true, "曜日別", "<全部門>", "<全所属>", false, {"7"}},
        {true, true, "所属別", "A", nullptr, true, {"合計=3", "X=1", "Y=2"}},
        {true, true, "所属別", "<全部門>", nullptr, false, {"合計=7", "X=5", "Y=2"}},
        {false, true, "曜日別", "<全部門>", "X", true, {"8"}},
        {false, true, "曜日別", "<全部門>", "<全所属>", false, {"40"}},
        {false, true, "所属別", "<全部門>", nullptr, true, {"合計=40", "X=8", "Y=32"}},
        {true, false, "曜日別", "A", "<全所属>", true, {"16"}},
        {true, false, "曜日別", "<全部門>", "<全所属>", false, {"16"}},
        {true, false, "所属別", "A", nullptr, true, {"<全所属>=16"}},
        {false, false, "曜日別", "<全部門>", "<全所属>", true, {"64"}},
        {false, false, "所属別", "<全部門>", nullptr, true, {"<全所属>=64"}},
    };
    for (const auto &c : cases) {
        // The database lasts through the loop, so the lists of the previous case must go first.
        // The seeded staffing rows can stay, because no case edits or saves.
        exec(QStringLiteral("DELETE FROM clsSection"));
        exec(QStringLiteral("DELETE FROM clsBelong"));
        shop(c.sections, c.belongs);
        // A new screen for each case, opened after the lists have changed; the previous one was
        // destroyed at the end of its iteration.
        auto s = openScreen();
        chooseItem(s->cbEditHowto, QString::fromUtf8(c.mode));
        chooseItem(s->SectionItem, QString::fromUtf8(c.section));
        if (c.belong)
            chooseItem(s->BelongItem, QString::fromUtf8(c.belong));
        const std::string what = std::string(c.mode) + " " + c.section + " " + (c.belong ? c.belong : "") + " sections "
            + std::to_string(c.sections) + " belongs " + std::to_string(c.belongs);
        EXPECT_EQ(s->gridEditable(), c.editable) << what;
        // The grid option is what really stops the typing, so it has to agree with what the screen
        // reports.
        EXPECT_EQ(bool(s->StrGridEx2->Options() & goEditing), c.editable) << what;
        QStringList shown;
        if (QString::fromUtf8(c.mode) == QStringLiteral("曜日別")) {
            // Nine day rows follow the heading and 特別日 is the last. In this mode the row number is
            // also the WeekID that gets saved.
            EXPECT_EQ(s->StrGridEx1->Cells(0, 9), QStringLiteral("特別日"));
            shown << s->StrGridEx2->Cells(0, 1);
        } else {
            EXPECT_FALSE(s->BelongItem->isEnabled());
            // Labels and hours sit in two grids that share row numbers. Collecting all rows also
            // checks their number: 合計 leads when affiliations exist, and without them <全所属> is the
            // sole row.
            for (int r = 1; r < s->StrGridEx1->RowCount(); ++r)
                shown << s->StrGridEx1->Cells(0, r) + QLatin1Char('=') + s->StrGridEx2->Cells(0, r);
        }
        EXPECT_EQ(shown, c.shown) << what;
    }
}

TEST_F(StaffingMasterTest, HourCellsRoundToQuarterHoursAndTotalsFollow)
{
    shop(true, true);
    auto s = openScreen();
    chooseItem(s->SectionItem, QStringLiteral("A"));
    chooseItem(s->BelongItem, QStringLiteral("X"));
    // Hours go to the nearest quarter, with halves rounded up: 1.13 is 4.52 quarters, so 5 of them
    // or 1.25, and 0.125 is half a quarter, so 0.25. Negative or non-numeric input becomes 0.
    const struct
    {
        const char *typed;
        const char *stored;
    } cases[] = {{"1.1", "1"}, {"1.13", "1.25"}, {"0.125", "0.25"}, {"-2", "0"}, {"abc", "0"}, {"2.5", "2.5"}};
    // Each value overwrites the same cell, so the last one, 2.5, is still there for the total
    // checked below.
    for (const auto &c : cases) {
        typeIntoCell(s->StrGridEx2, 1, 2, QString::fromLatin1(c.typed));
        EXPECT_EQ(s->StrGridEx2->Cells(1, 2), QString::fromLatin1(c.stored)) << c.typed;
    }
    // A value not above 0 shows blank.
    typeIntoCell(s->StrGridEx2, 2, 2, QStringLiteral("-1"));
    // Cells returns the raw text, which can be "0", so the column's display mask has to be applied
    // to see what the user sees.
    EXPECT_EQ(
        TStrGridEx::FormatCellText(s->StrGridEx2->Cells(2, 2), s->StrGridEx2->GridColumns()->GetItem(2)->DisplayMask())
            .trimmed(),
        QString());
    typeIntoCell(s->StrGridEx2, 3, 2, QStringLiteral("0.75"));
    // 2.5 from the loop, nothing for the negative entry, and 0.75.
    EXPECT_EQ(s->StrGridEx1->Cells(1, 2), QStringLiteral("3.25")); // 配置人数計 of Tuesday
    // Typing alone took the lock; nothing has been saved yet.
    EXPECT_TRUE(lockHeld());
}

TEST_F(StaffingMasterTest, WeekdayModeSavesNineRowsOfItsPairOnly)
{
    shop(true, true);
    auto s = openScreen();
    chooseItem(s->SectionItem, QStringLiteral("A"));
    chooseItem(s->BelongItem, QStringLiteral("X"));
    // Row 6 is Saturday, which has no stored row for this pair, so both of its cells start out
    // empty.
    typeIntoCell(s->StrGridEx2, 1, 6, QStringLiteral("3"));
    typeIntoCell(s->StrGridEx1, 2, 6, QStringLiteral("1,500")); // refused as typed, not stored as 0
    EXPECT_EQ(s->StrGridEx1->Cells(2, 6), QString());
    typeIntoCell(s->StrGridEx1, 2, 6, QStringLiteral("1500"));
    ASSERT_TRUE(s->SaveStaffingTargets());
    EXPECT_FALSE(lockHeld());
    const QStringList rows = storedRows(QStringLiteral("SecName = 'A' AND BelongName = 'X'"));
    // Stops here on a wrong count, since the indexes below would run past the end of the list.
    ASSERT_EQ(rows.size(), 9);
    // Monday was not touched, yet it is written again with its budget and hour intact.
    EXPECT_EQ(rows[0], QStringLiteral("A|X|-|1|100|1|1|-"));
    // A day without entries still gets a row: budget and total are 0, while its hours stay without
    // a value.
    EXPECT_EQ(rows[1], QStringLiteral("A|X|-|2|0|0|-|-"));
    EXPECT_EQ(rows[5], QStringLiteral("A|X|-|6|1500|3|-|3"));
    // Other pairs are untouched.
    EXPECT_EQ(storedRows(QStringLiteral("NOT (SecName = 'A' AND BelongName = 'X')")).size(), 6);
}

TEST_F(StaffingMasterTest, AFailedSaveWritesNothingAndKeepsTheGridAndTheLock)
{
    shop(true, true);
    auto s = openScreen();
    chooseItem(s->SectionItem, QStringLiteral("A"));
    chooseItem(s->BelongItem, QStringLiteral("X"));
    typeIntoCell(s->StrGridEx1, 2, 6, QStringLiteral("1500"));
    // Taken after the typing and before the save, so the comparison shows any row the save changed
    // before its insert failed.
    const QStringList before = storedRows(QStringLiteral("1 = 1"));
    const InjectedFailure failure = injectedFailure(QStringLiteral("refuse"), QStringLiteral("INSERT"),
        QStringLiteral("clsNumArnge"), QString(), QStringLiteral("full"));
    // Installed only now, because it refuses every insert into the table and would have stopped
    // the seeding too.
    rawSql(failure.create);
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(s->SaveStaffingTargets());
    EXPECT_EQ(m_responder->shown().size(), 1);
    EXPECT_EQ(storedRows(QStringLiteral("1 = 1")), before);
    EXPECT_TRUE(lockHeld());
    // Looks at the lock from the other side: a second PC must still be kept out while the edit is
    // pending.
    EXPECT_FALSE(otherCanLock(QStringLiteral("clsNumArnge")));
    EXPECT_EQ(s->StrGridEx1->Cells(2, 6), QStringLiteral("1500"));
    rawSql(failure.drop);
    // Nothing is typed again before this second attempt, so it succeeds only if the first left the
    // edits pending.
    ASSERT_TRUE(s->SaveStaffingTargets());
    EXPECT_FALSE(lockHeld());
    // value(0) gives an empty string when no row is found, so a missing row fails the comparison
    // instead of breaking the index.
    EXPECT_EQ(storedRows(QStringLiteral("SecName = 'A' AND BelongName = 'X' AND WeekID = 6")).value(0),
        QStringLiteral("A|X|-|6|1500|0|-|-"));
}

TEST_F(StaffingMasterTest, BelongModeSavesOneRowPerAffiliationForItsDayType)
{
    shop(true, true);
    auto s = openScreen();
    chooseItem(s->cbEditHowto, QStringLiteral("所属別"));
    chooseItem(s->cbWeekDays, QStringLiteral("土曜日"));
    chooseItem(s->SectionItem, QStringLiteral("A"));
    // Row 1 is 合計, so X is row 2 and Y row 3; the cells typed into below rely on that.
    ASSERT_EQ(s->StrGridEx1->Cells(0, 2), QStringLiteral("X"));
    typeIntoCell(s->StrGridEx2, 0, 2, QStringLiteral("2"));
    typeIntoCell(s->StrGridEx2, 0, 3, QStringLiteral("1.5"));
    typeIntoCell(s->StrGridEx1, 2, 3, QStringLiteral("700"));
    // The total row follows at once: 2 + 1.5.
    EXPECT_EQ(s->StrGridEx2->Cells(0, 1), QStringLiteral("3.5")); // 合計
    EXPECT_EQ(s->StrGridEx1->Cells(2, 1), QStringLiteral("700"));
    ASSERT_TRUE(s->SaveStaffingTargets());
    // The 合計 row is a display sum and is not stored. X had no budget typed and gets 0.
    EXPECT_EQ(storedRows(QStringLiteral("WeekID = 6")),
        (QStringList {QStringLiteral("A|X|-|6|0|2|2|-"), QStringLiteral("A|Y|-|6|700|1.5|1.5|-")}));
    // The seeded Monday rows must survive a save made for Saturday.
    EXPECT_EQ(storedRows(QStringLiteral("WeekID = 1")).size(), 7);
}

TEST_F(StaffingMasterTest, UndoRestoresHoursNotBudgetAndRowsCopyAndPaste)
{
    shop(true, true);
    auto s = openScreen();
    chooseItem(s->SectionItem, QStringLiteral("A"));
    chooseItem(s->BelongItem, QStringLiteral("X"));
    typeIntoCell(s->StrGridEx2, 0, 1, QStringLiteral("5"));
    typeIntoCell(s->StrGridEx1, 2, 1, QStringLiteral("999"));
    // Row commands work on the focused row, so the focus is set explicitly before each group of
    // them.
    ASSERT_TRUE(s->StrGridEx2->FocusCell(0, 1));
    s->eRowUndoClick();
    // The hour returns to the value read from the table, the typed budget stays, and the daily
    // total is worked out again from the restored hours.
    EXPECT_EQ(s->StrGridEx2->Cells(0, 1), QStringLiteral("1"));
    EXPECT_EQ(s->StrGridEx1->Cells(2, 1), QStringLiteral("999"));
    EXPECT_EQ(s->StrGridEx1->Cells(1, 1), QStringLiteral("1"));

    // The focus is still on row 1, so that row is copied, with 1 in its first hour.
    s->eRowCopyClick();
    ASSERT_TRUE(s->StrGridEx2->FocusCell(0, 4));
    s->eRowPasteClick();
    EXPECT_EQ(s->StrGridEx2->Cells(0, 4), QStringLiteral("1"));
    EXPECT_EQ(s->StrGridEx2->Cells(1, 4), QString()); // zero pastes blank
    s->eRowCutClick();
    EXPECT_EQ(s->StrGridEx2->Cells(0, 4), QString());
    // The cut empties the hours but the total shows a plain 0, not a blank.
    EXPECT_EQ(s->StrGridEx1->Cells(1, 4), QStringLiteral("0"));

    // Summing views take no row commands.
    s->CancelEdits();
    // The edits had to be cancelled first; with any pending, this change would open the save
    // question.
    chooseItem(s->BelongItem, QStringLiteral("<全所属>"));
    ASSERT_TRUE(s->StrGridEx2->FocusCell(0, 1));
    s->eRowCutClick();
    // Still 1 + 2, the sum over X and Y, so the cut did nothing.
    EXPECT_EQ(s->StrGridEx2->Cells(0, 1), QStringLiteral("3"));
    EXPECT_FALSE(lockHeld());
}

TEST_F(StaffingMasterTest, AShopWithSectionsButNoAffiliationsStoresAndReloadsItsStaffing)
{
    shop(true, false);
    auto s = openScreen();
    chooseItem(s->SectionItem, QStringLiteral("B"));
    ASSERT_TRUE(s->gridEditable());
    typeIntoCell(s->StrGridEx2, 1, 2, QStringLiteral("2"));
    ASSERT_TRUE(s->SaveStaffingTargets());
    // Without affiliations the catch-all name is stored as the key. B had no such row, so all nine
    // are new.
    EXPECT_EQ(storedRows(QStringLiteral("SecName = 'B' AND BelongName = '<全所属>'")).size(), 9);

    chooseItem(s->cbEditHowto, QStringLiteral("所属別"));
    chooseItem(s->cbWeekDays, QStringLiteral("火曜日"));
    EXPECT_EQ(s->StrGridEx1->Cells(0, 1), QStringLiteral("<全所属>"));
    // Tuesday's single row shows the 2 saved in 曜日別 mode, so both modes work on the same stored
    // row.
    EXPECT_EQ(s->StrGridEx2->Cells(1, 1), QStringLiteral("2"));
    typeIntoCell(s->StrGridEx2, 1, 1, QStringLiteral("4"));
    ASSERT_TRUE(s->SaveStaffingTargets());
    EXPECT_EQ(storedRows(QStringLiteral("SecName = 'B' AND WeekID = 2")),
        QStringList {QStringLiteral("B|<全所属>|-|2|0|4|-|4")});
    // Still nine: the save from 所属別 mode replaced the Tuesday row and did not add a second one.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsNumArnge WHERE SecName = 'B' AND BelongName = '<全所属>'"))
                  .toInt(),
        9);
}

TEST_F(StaffingMasterTest, AComboChangeSettlesPendingEditsOrGoesBack)
{
    shop(true, true);
    auto s = openScreen();
    chooseItem(s->SectionItem, QStringLiteral("A"));
    chooseItem(s->BelongItem, QStringLiteral("X"));
    typeIntoCell(s->StrGridEx2, 0, 2, QStringLiteral("6"));
    // Cancel: the selection goes back and the edit stays.
    m_responder->answer(Dialogs::mrCancel);
    // The question opens inside this call, while the combo is already moving to Y.
    chooseItem(s->BelongItem, QStringLiteral("Y"));
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("編集中のデータを登録しますか？"));
    EXPECT_EQ(s->BelongItem->currentText(), QStringLiteral("X"));
    EXPECT_EQ(s->StrGridEx2->Cells(0, 2), QStringLiteral("6"));
    EXPECT_TRUE(lockHeld());
    // Yes: saved under the pair it was typed for, then the new pair shows.
    m_responder->answer(Dialogs::mrYes);
    chooseItem(s->BelongItem, QStringLiteral("Y"));
    EXPECT_FALSE(lockHeld());
    EXPECT_EQ(storedRows(QStringLiteral("SecName = 'A' AND BelongName = 'X' AND WeekID = 2")),
        QStringList {QStringLiteral("A|X|-|2|0|6|6|-")});
    // Y's own seeded Monday value, so the grid was read again after the save.
    EXPECT_EQ(s->StrGridEx2->Cells(0, 1), QStringLiteral("2"));
}

TEST_F(StaffingMasterTest, AnotherPcsLockRestoresTheHourAndBudgetCells)
{
    shop(true, true);
    auto s = openScreen();
    chooseItem(s->SectionItem, QStringLiteral("A"));
    chooseItem(s->BelongItem, QStringLiteral("X"));
    // Taken after the screen has opened, so the conflict first shows when a cell is edited.
    otherTakesLock(QStringLiteral("clsNumArnge"));
    m_responder->answer(Dialogs::mrOk);
    typeIntoCell(s->StrGridEx2, 0, 1, QStringLiteral("9"));
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("他のユーザーが編集中です。"));
    EXPECT_EQ(s->StrGridEx2->Cells(0, 1), QStringLiteral("1"));
    // Each refused edit shows its own message and so needs its own answer.
    m_responder->answer(Dialogs::mrOk);
    typeIntoCell(s->StrGridEx1, 2, 1, QStringLiteral("5"));
    EXPECT_EQ(s->StrGridEx1->Cells(2, 1), QStringLiteral("100"));
    EXPECT_FALSE(lockHeld());
}

TEST_F(StaffingMasterTest, AfterAnotherPcSavedTheUserChoosesToSeeItsDataOrKeepsTheGrid)
{
    shop(true, true);
    auto s = openScreen();
    chooseItem(s->SectionItem, QStringLiteral("A"));
    chooseItem(s->BelongItem, QStringLiteral("X"));
    // The row changes behind the open screen, and otherSaves then makes it count as a save from
    // another PC. The screen notices at its next edit.
    exec(QStringLiteral("UPDATE clsNumArnge SET n0 = 7 WHERE SecName = 'A' AND BelongName = 'X'"));
    otherSaves(QStringLiteral("clsNumArnge"));
    const QString changed
        = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");
    // No: the grid shows what was read before, the typed value is gone.
    m_responder->answer(Dialogs::mrNo);
    typeIntoCell(s->StrGridEx2, 1, 1, QStringLiteral("4"));
    EXPECT_EQ(m_responder->lastText(), changed);
    // Monday's second hour had no stored value, so dropping the typed 4 leaves it empty.
    EXPECT_EQ(s->StrGridEx2->Cells(1, 1), QString());
    EXPECT_EQ(s->StrGridEx2->Cells(0, 1), QStringLiteral("1"));
    EXPECT_FALSE(lockHeld());
    // Yes: the other PC's data shows, under the filters the user chose.
    m_responder->answer(Dialogs::mrYes);
    // The question comes again, because the No above left the old data in the grid.
    typeIntoCell(s->StrGridEx2, 1, 1, QStringLiteral("4"));
    EXPECT_EQ(s->SectionItem->currentText(), QStringLiteral("A"));
    EXPECT_EQ(s->BelongItem->currentText(), QStringLiteral("X"));
    EXPECT_EQ(s->StrGridEx2->Cells(0, 1), QStringLiteral("7"));
    EXPECT_FALSE(lockHeld());
}

// Hours are typed one after the other as on a sheet: Tab goes on to the next
// hour of the row and keeps the focus, and the typing with it, in the grid.
TEST_F(StaffingMasterTest, TabTypesTheNextHourAndEnterKeepsTheTypingInTheGrid)
{
    shop(true, true);
    auto s = openScreen();
    chooseItem(s->SectionItem, QStringLiteral("A"));
    chooseItem(s->BelongItem, QStringLiteral("X"));
    TStrGridEx *g = s->StrGridEx2;
    // A real click puts the focus in the grid. It goes to the viewport, where the cell's rectangle
    // has its coordinates.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(1, 2).center());
    // The keys go to whichever widget has the focus, so if Tab left the grid the next digit would
    // miss its cell.
    keysToFocus(QStringLiteral("5"));
    keyToFocus(Qt::Key_Tab);
    keysToFocus(QStringLiteral("6"));
    keyToFocus(Qt::Key_Tab);
    keysToFocus(QStringLiteral("7"));
    keyToFocus(Qt::Key_Return);
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("5"));
    EXPECT_EQ(g->Cells(2, 2), QStringLiteral("6"));
    EXPECT_EQ(g->Cells(3, 2), QStringLiteral("7"));
    // An open cell editor is a child of the grid and holds the focus itself, so either state
    // counts.
    EXPECT_TRUE(g->hasFocus() || g->isAncestorOf(QApplication::focusWidget()));
    // Shift+Tab goes back along the row.
    keyToFocus(Qt::Key_Backtab);
    // Enter left the cursor on column 3, so Shift+Tab reached column 2 and this replaces its 6.
    keysToFocus(QStringLiteral("2"));
    keyToFocus(Qt::Key_Return);
    EXPECT_EQ(g->Cells(2, 2), QStringLiteral("2"));
    EXPECT_EQ(s->StrGridEx1->Cells(1, 2), QStringLiteral("14")); // 5 + 2 + 7
}

} // namespace
