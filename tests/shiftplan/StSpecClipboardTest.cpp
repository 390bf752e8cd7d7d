/*
 * Runs the row commands of the planned-shift screen: copy, paste, clear, undo and choosing a
 * pattern. Copies go into the table schePaste, which other PCs share; ShiftType 3 holds ticked
 * rows and 4 a single row, and the focused column decides which of them a command uses. A row
 * lives twice, as text in three grids and as row data, so the checks read both. EditGrid1 has the
 * pattern name and colours, EditGrid2 the slot codes, EditGrid3 the times and the note. Paste and
 * clear take the edit lock, while undo works under a lock already held.
 */
#include "StSpecCommandFixture.h"

#include "core/Globals.h"
#include "platform/IniFile.h"
#include "shiftplan/uSelectptn.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>

namespace {

class StSpecClipboardTest : public SpecCommandFixture
{
protected:
    // The shop with six more employees of the main section, so that rows
    // lie below and between the planned ones.
    void buildRows(const std::function<void(DbDatabase &)> &more = {})
    {
        // The employees are inserted before more runs, so a test can build on them. No shifts are
        // inserted for them, which makes them rows without a stored plan.
        buildShop([&](DbDatabase &db) {
            for (int e = 6; e <= 11; ++e)
                run(db,
                    QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, WorkName, Employ, RetiCls) "
                                   "VALUES (?, ?, '本店', 'ホール', 'レジ', 'パート', '在職')"),
                    {QStringLiteral("E%1").arg(e, 3, 10, QLatin1Char('0')), QStringLiteral("社員 %1").arg(e)});
            if (more)
                more(db);
        });
    }

    // Reads the plan as the grid shows it, one byte for each of the 120 slots; an empty cell
    // converts to 0. The tests use planOf for the row data, so a grid and its data that have
    // drifted apart can be told from each other.
    static QByteArray cells(TfmStSpec *s, int row)
    {
        QByteArray bytes(120, '\0');
        for (int i = 0; i < 120; ++i)
            bytes[i] = char(s->EditGrid2->Cells(i, row).toInt());
        return bytes;
    }

    // What the clipboard table holds for a kind, read by the other PC.
    static QStringList clipboard(OtherPc &other, int kind)
    {
        DbQuery q(other.db.get());
        // hex() turns the code bytes into text that can be compared, zeros included, in the upper
        // case that hexOf also writes. Code is the position of a row within the copy, so sorting
        // by it gives the copied order.
        q.setSqlText(QStringLiteral("SELECT Code, Shift, hex(worksch) FROM schePaste WHERE ShiftType=? ORDER BY Code"));
        q.params(0).setValue(kind);
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << q.field(0)->asString() + QLatin1Char('|') + q.field(1)->asString() + QLatin1Char('|')
                    + q.field(2)->asString();
        return rows;
    }

    static QString hexOf(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }
};

// The chooser opens over the time bar as a narrow list running down beside
// the rows: its pattern columns fit, and it is as tall as the row grid.
TEST_F(StSpecClipboardTest, PatternChooserOpensAsATallNarrowList)
{
    buildRows();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    s->resize(1280, 800);
    s->show();
    // Pending layout work is done first, because the height of the chooser is compared with that
    // of the row grid.
    QApplication::processEvents();
    QRect shown;
    int columns = 0;
    s->EditGrid1->FocusCell(2, rowOf(s, QStringLiteral("E001")));
    // The answer runs while the chooser is open, which is when its geometry and column widths can
    // be read. It then rejects the dialog, so no pattern is applied.
    m_responder->answerDialog([&](QDialog *dialog) {
        shown = dialog->geometry();
        if (auto *chooser = dynamic_cast<TfmSelectptn *>(dialog))
            columns = chooser->StrGridEx1->ColWidths(0) + chooser->StrGridEx1->ColWidths(1);
        return int(QDialog::Rejected);
    });
    s->ChoosePatternForRow();
    ASSERT_EQ(m_responder->pendingDialogAnswers(), 0);
    // The sum stays 0 unless the dialog that opened was a TfmSelectptn.
    ASSERT_GT(columns, 0);
    EXPECT_GE(shown.width(), columns);
    EXPECT_LT(shown.width(), 2 * columns);
    EXPECT_EQ(shown.height(), s->EditGrid2->height());
    EXPECT_GT(shown.height(), shown.width());
}

} // namespace

TEST_F(StSpecClipboardTest, TickedRowsTravelThroughTheSharedClipboard)
{
    buildRows();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    // Six of these rows come from buildRows. There is no heading row, so row 0 is an employee and
    // the last one is RowCount() - 1.
    ASSERT_EQ(s->EditGrid1->RowCount(), 10);
    const int e1 = rowOf(s, QStringLiteral("E001"));
    const int e5 = rowOf(s, QStringLiteral("E005"));
    const int e6 = rowOf(s, QStringLiteral("E006"));
    paint(s, e6, 8, 15, 7);
    // Three rows ticked, not adjacent; copied from the class-mark column.
    for (int r : {e1, e5, e6})
        s->EditGrid1->setCells(6, r, QStringLiteral("1"));
    QList<int> ticked = {e1, e5, e6};
    // The clipboard follows the order of the grid, which need not be the order of the employee
    // codes.
    std::sort(ticked.begin(), ticked.end());
    // The focus matters here for its column alone; the ticks decide which rows are copied.
    s->EditGrid1->FocusCell(1, 0);
    s->CopySelection();
    OtherPc other(m_shop);
    // Copied rows are numbered 0, 1, 2 in turn, so gaps between the ticked rows are not kept. A
    // paste reads the same number as the distance from the current row, which the second half
    // shows with 0 and 2.
    QStringList expected;
    for (int i = 0; i < 3; ++i)
        expected
            << QStringLiteral("%1|%2|%3").arg(i).arg(s->EditGrid1->Cells(2, ticked[i])).arg(hexOf(cells(s, ticked[i])));
    EXPECT_EQ(clipboard(other, 3), expected);
    // A copy from the name column copies nothing and keeps the clipboard.
    s->EditGrid1->FocusCell(0, e1);
    s->CopySelection();
    EXPECT_EQ(clipboard(other, 3), expected);

    // The other PC copies two rows with a gap; this PC pastes them below
    // its current row: offsets 0 and 2, the row between untouched.
    run(*other.db, QStringLiteral("DELETE FROM schePaste WHERE ShiftType=3"));
    run(*other.db,
        QStringLiteral("INSERT INTO schePaste (ShiftType, Code, Shift, worksch) VALUES (3, '0', '遅番', ?), "
                       "(3, '2', '幻', ?)"),
        {slotBytes(36, 71, 12), slotBytes(0, 3, 80)});
    // Row 4 leaves room for the offsets 1 and 2 in a grid of ten rows.
    const int target = 4;
    const QString between = s->EditGrid1->Cells(2, target + 1);
    const QByteArray betweenPlan = cells(s, target + 1);
    s->EditGrid1->FocusCell(1, target);
    s->PasteSelection();
    EXPECT_TRUE(lockHeld());
    EXPECT_EQ(s->EditGrid1->Cells(2, target), QStringLiteral("遅番"));
    EXPECT_EQ((*s->rowData(target))[TMyData::Shift], QStringLiteral("遅番"));
    // A clipboard row carries a name and codes but no colours, so these are looked up by the
    // pattern name. The codes do come from the clipboard, as the 12 in the next check shows.
    EXPECT_EQ(s->EditGrid1->Cells(9, target), QStringLiteral("16711680"));
    EXPECT_EQ(planOf(*s->rowData(target)), slotBytes(36, 71, 12));
    // Slot 36 lies 36 / 4 = 9 hours after 8:00, so the start time is 17.
    EXPECT_EQ(s->EditGrid3->Cells(0, target), QStringLiteral("17"));
    EXPECT_TRUE(marked(s, target));
    EXPECT_EQ(s->EditGrid1->Cells(2, target + 1), between);
    EXPECT_EQ(cells(s, target + 1), betweenPlan);
    // An unknown pattern name: no colours.
    EXPECT_EQ(s->EditGrid1->Cells(2, target + 2), QStringLiteral("幻"));
    EXPECT_EQ(s->EditGrid1->Cells(9, target + 2), QString());
    EXPECT_EQ(planOf(*s->rowData(target + 2)), slotBytes(0, 3, 80));
    EXPECT_TRUE(marked(s, target + 2));
}

TEST_F(StSpecClipboardTest, PastesSkipRowsPastTheEndAndLockedRows)
{
    buildRows();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    const int last = s->EditGrid1->RowCount() - 1;
    {
        // The other PC fills the clipboard and goes out of scope at the end of the block, before
        // this screen pastes.
        OtherPc other(m_shop);
        run(*other.db,
            QStringLiteral("INSERT INTO schePaste (ShiftType, Code, Shift, worksch) VALUES (3, '0', '早番', ?), "
                           "(3, '1', '早番', ?), (3, '2', '早番', ?)"),
            {slotBytes(4, 5, 3), slotBytes(4, 5, 3), slotBytes(4, 5, 3)});
    }
    // Pasted onto the second-last row: the third clipboard row falls past
    // the end; the last row is locked.
    (*s->rowData(last))[TMyData::RecogFlg] = QStringLiteral("True");
    const QByteArray lastPlan = cells(s, last);
    s->EditGrid1->FocusCell(1, last - 1);
    s->PasteSelection();
    // From the second-last row, offset 0 is written, offset 1 meets the locked row and offset 2
    // has no row at all. The two that are skipped do not undo the first.
    EXPECT_EQ(planOf(*s->rowData(last - 1)), slotBytes(4, 5, 3));
    EXPECT_EQ(cells(s, last), lastPlan);
    EXPECT_FALSE(marked(s, last));
    // A locked current row takes no paste at all.
    const int e1 = rowOf(s, QStringLiteral("E001"));
    (*s->rowData(e1))[TMyData::RecogFlg] = QStringLiteral("1");
    // The lock is read from RecogFlg in the row data, and "1" counts as locked just as "True" did
    // above.
    const QByteArray e1Plan = planOf(*s->rowData(e1));
    s->EditGrid1->FocusCell(1, e1);
    s->PasteSelection();
    EXPECT_EQ(planOf(*s->rowData(e1)), e1Plan);
    // While another command runs (a second Ctrl+V), nothing happens.
    (*s->rowData(e1))[TMyData::RecogFlg] = QStringLiteral("False");
    // BusyFlag is global and is reset straight after the call, or later commands would be held
    // back too. The row has just been unlocked, which leaves the flag as the one reason for the
    // paste to do nothing.
    BusyFlag = true;
    s->PasteSelection();
    BusyFlag = false;
    EXPECT_EQ(planOf(*s->rowData(e1)), e1Plan);
    EXPECT_FALSE(marked(s, e1));
}

TEST_F(StSpecClipboardTest, OneRowCopiedFromThePatternColumn)
{
    buildRows();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    const int e1 = rowOf(s, QStringLiteral("E001"));
    const int e5 = rowOf(s, QStringLiteral("E005"));
    const int e6 = rowOf(s, QStringLiteral("E006"));
    // An empty single-row clipboard empties only the name.
    paint(s, e6, 4, 9, 7);
    s->EditGrid1->setCells(2, e6, QStringLiteral("早番"));
    (*s->rowData(e6))[TMyData::Shift] = QStringLiteral("早番");
    s->EditGrid1->setCells(9, e6, QStringLiteral("255"));
    s->EditGrid1->FocusCell(2, e6);
    s->PasteSelection();
    EXPECT_EQ(s->EditGrid1->Cells(2, e6), QString());
    EXPECT_EQ((*s->rowData(e6))[TMyData::Shift], QString());
    EXPECT_EQ(s->EditGrid1->Cells(9, e6), QStringLiteral("255"));
    EXPECT_EQ(planOf(*s->rowData(e6)), slotBytes(4, 9, 7));

    s->EditGrid1->FocusCell(2, e1);
    s->CopySelection();
    {
        OtherPc other(m_shop);
        // A copy from the pattern column is stored under kind 4 with position 0. Slots 4 to 39 are
        // 36 quarter hours, so the row it is pasted onto shows 9 hours.
        EXPECT_EQ(clipboard(other, 4), QStringList {QStringLiteral("0|早番|") + hexOf(slotBytes(4, 39, 3))});
    }
    s->EditGrid1->FocusCell(2, e5);
    s->PasteSelection();
    EXPECT_EQ(s->EditGrid1->Cells(2, e5), QStringLiteral("早番"));
    EXPECT_EQ(s->EditGrid1->Cells(10, e5), QStringLiteral("65535"));
    EXPECT_EQ(planOf(*s->rowData(e5)), slotBytes(4, 39, 3));
    EXPECT_EQ(s->EditGrid3->Cells(3, e5), QStringLiteral("9"));
    EXPECT_TRUE(marked(s, e5));
}

// The row menu opened by a right-click on a name acts on that row, not on
// the row that was current before.
TEST_F(StSpecClipboardTest, TheRowMenuActsOnTheRowRightClicked)
{
    buildRows();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    // The grid receives its mouse events through the viewport, and the cell rectangles are used as
    // positions within it.
    QWidget *names = s->EditGrid1->viewport();
    const int e1 = rowOf(s, QStringLiteral("E001"));
    const int e6 = rowOf(s, QStringLiteral("E006"));
    paint(s, e6, 4, 9, 7);
    const QByteArray e6Plan = planOf(*s->rowData(e6));
    QTest::mouseClick(names, Qt::LeftButton, Qt::NoModifier, s->EditGrid1->CellRect(1, e6).center());
    // The test proves something only if E006 really is the current row before the right-click on
    // E001.
    ASSERT_EQ(s->EditGrid1->Row(), e6);
    rightClick(names, s->EditGrid1->CellRect(0, e1).center());
    ASSERT_TRUE(s->PopupMenu1->isVisible());
    QAction *clear = nullptr;
    for (QAction *a : s->PopupMenu1->actions())
        if (a->text() == QStringLiteral("行クリア"))
            clear = a;
    ASSERT_NE(clear, nullptr);
    // Clicks the place of the entry in the open menu, so the command starts the way a user starts
    // it. Events are processed afterwards so that queued work is done before the checks.
    QTest::mouseClick(s->PopupMenu1, Qt::LeftButton, Qt::NoModifier, s->PopupMenu1->actionGeometry(clear).center());
    QApplication::processEvents();
    EXPECT_EQ(planOf(*s->rowData(e1)), QByteArray(120, '\0'));
    EXPECT_EQ(s->EditGrid1->Cells(2, e1), QString());
    EXPECT_EQ(planOf(*s->rowData(e6)), e6Plan);
}

TEST_F(StSpecClipboardTest, UndoAndClearOfARow)
{
    buildRows();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    const int e1 = rowOf(s, QStringLiteral("E001"));
    const int e6 = rowOf(s, QStringLiteral("E006"));
    // Undo needs a lock already held.
    s->EditGrid1->FocusCell(1, e1);
    s->UndoSelection();
    EXPECT_FALSE(lockHeld());
    // The undo before this took no lock. Clear takes one itself, and the undo further down depends
    // on it.
    s->ClearSelection();
    EXPECT_TRUE(lockHeld());
    EXPECT_EQ(s->EditGrid1->Cells(2, e1), QString());
    EXPECT_EQ(s->EditGrid1->Cells(9, e1), QString());
    EXPECT_EQ(planOf(*s->rowData(e1)), QByteArray(120, '\0'));
    // A cleared slot shows as an empty cell, not as 0, although the row data holds 0.
    EXPECT_EQ(s->EditGrid2->Cells(10, e1), QString());
    EXPECT_EQ(s->EditGrid3->Cells(3, e1), QString());
    EXPECT_TRUE(marked(s, e1));
    // Undo brings back the stored pattern, its colours and codes; the note
    // and the mark stay.
    s->EditGrid3->setCells(10, e1, QStringLiteral("変更"));
    s->UndoSelection();
    EXPECT_EQ(s->EditGrid1->Cells(2, e1), QStringLiteral("早番"));
    EXPECT_EQ((*s->rowData(e1))[TMyData::Shift], QStringLiteral("早番"));
    EXPECT_EQ(s->EditGrid1->Cells(9, e1), QStringLiteral("255"));
    EXPECT_EQ(s->EditGrid1->Cells(10, e1), QStringLiteral("65535"));
    EXPECT_EQ(planOf(*s->rowData(e1)), slotBytes(4, 39, 3));
    EXPECT_EQ(s->EditGrid2->Cells(10, e1), QStringLiteral("3"));
    EXPECT_EQ(s->EditGrid3->Cells(3, e1), QStringLiteral("9"));
    EXPECT_EQ(s->EditGrid3->Cells(10, e1), QStringLiteral("変更"));
    EXPECT_TRUE(marked(s, e1));
    // A row without a stored row is emptied by undo.
    paint(s, e6, 4, 9, 7);
    s->EditGrid1->FocusCell(1, e6);
    s->UndoSelection();
    EXPECT_EQ(planOf(*s->rowData(e6)), QByteArray(120, '\0'));
    EXPECT_EQ(s->EditGrid2->Cells(5, e6), QString());
    // Another PC holding the lock: clear does nothing.
    ASSERT_TRUE(s->SaveShifts());
    OtherPc other(m_shop);
    ASSERT_TRUE(TakeEditLock(*other.locks, QStringLiteral("scheSpec")));
    // The reply is queued in advance, because ClearSelection shows its message while it runs.
    m_responder->answer(Dialogs::mrOk);
    s->EditGrid1->FocusCell(1, e1);
    s->ClearSelection();
    EXPECT_EQ(m_responder->lastText(), HeldText);
    EXPECT_EQ(planOf(*s->rowData(e1)), slotBytes(4, 39, 3));
}

TEST_F(StSpecClipboardTest, APatternForARow)
{
    m_display = {{QStringLiteral("NoteCopy"), QStringLiteral("1")}};
    buildRows([](DbDatabase &db) {
        // The pattern mixes codes that are carried over differently: 90 becomes the default work
        // of the employee, or 70 if there is none, 81 and 95 become 0, and 5 is kept as it is.
        QByteArray codes(120, '\0');
        for (int i = 4; i < 8; ++i)
            codes[i] = 90; // each employee's own work
        codes[8] = 81;
        codes[9] = 95;
        codes[10] = 5;
        run(db,
            QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2, Note, worksch) VALUES "
                           "(4, '本人', 11, 22, '持参物あり', ?)"),
            {codes});
    });
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    const int e1 = rowOf(s, QStringLiteral("E001")); // default work 3
    const int e5 = rowOf(s, QStringLiteral("E005")); // none: 70
    // Focuses the row and queues the answer before ChoosePatternForRow opens the dialog, since
    // that call does not return until the dialog is answered. The chosen name is handed over in
    // the global SelectedPatternName.
    auto pick = [this, s](int row, const QString &name) {
        s->EditGrid1->FocusCell(2, row);
        m_responder->answerDialog([name](QDialog *) {
            SelectedPatternName = name;
            return int(QDialog::Accepted);
        });
        s->ChoosePatternForRow();
    };
    // An employee with a default work and one without go through the same checks; just the code
    // that replaces 90 differs.
    for (const auto &[row, work] : {std::pair {e1, 3}, std::pair {e5, 70}}) {
        pick(row, QStringLiteral("本人"));
        const TMyData &d = *s->rowData(row);
        EXPECT_EQ(s->EditGrid1->Cells(2, row), QStringLiteral("本人"));
        EXPECT_EQ(s->EditGrid1->Cells(9, row), QStringLiteral("11"));
        EXPECT_EQ(s->EditGrid1->Cells(10, row), QStringLiteral("22"));
        EXPECT_EQ(d.PlanSlots[4], work);
        EXPECT_EQ(d.PlanSlots[7], work);
        EXPECT_EQ(d.PlanSlots[8], 0);
        EXPECT_EQ(d.PlanSlots[9], 0);
        EXPECT_EQ(d.PlanSlots[10], 5);
        EXPECT_EQ(d.PlanSlots[40], 0);
        EXPECT_EQ(s->EditGrid2->Cells(4, row), QString::number(work));
        EXPECT_EQ(s->EditGrid3->Cells(10, row), QStringLiteral("持参物あり"));
        EXPECT_EQ(d[TMyData::Note], QStringLiteral("持参物あり"));
        EXPECT_TRUE(marked(s, row));
    }
    // Slots 4 to 7 and slot 10 are worked, which is 5 × 0.25 = 1.25 hours. The slots that held 81
    // and 95 add nothing.
    EXPECT_EQ(s->EditGrid3->Cells(3, e1), QStringLiteral("1.25"));

    // A pattern deleted meanwhile is refused, naming it; the row stays empty.
    const int e6 = rowOf(s, QStringLiteral("E006"));
    // The pattern is deleted in the database after the screen was opened, so the screen has to
    // find out at the moment of choosing that it is gone.
    run(*dm1->dbDatabase1, QStringLiteral("DELETE FROM clsPattern WHERE Name='遅番'"));
    pick(e6, QStringLiteral("遅番"));
    EXPECT_TRUE(m_responder->lastText().startsWith(QStringLiteral("勤務パターン「遅番」は登録されていません")))
        << m_responder->lastText().toStdString();
    EXPECT_EQ(s->EditGrid1->Cells(2, e6), QString());
    EXPECT_EQ(s->EditGrid1->Cells(9, e6), QString());
    EXPECT_EQ(planOf(*s->rowData(e6)), QByteArray(120, '\0'));
    EXPECT_FALSE(marked(s, e6));
    // Cancelled, or on a locked row, nothing changes.
    s->EditGrid1->FocusCell(2, e6);
    // The rejection is used up by the first call. The second call gets no answer queued, because
    // the locked row has to stop it before a dialog opens.
    m_responder->answerDialog(QDialog::Rejected);
    s->ChoosePatternForRow();
    (*s->rowData(e6))[TMyData::RecogFlg] = QStringLiteral("True");
    s->ChoosePatternForRow(); // no dialog shown
    EXPECT_EQ(m_responder->pendingDialogAnswers(), 0);
    EXPECT_EQ(s->EditGrid1->Cells(2, e6), QString());
}
