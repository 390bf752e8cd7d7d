// The monthly view's clipboard: undo, clear, copy and paste of the selected
// rectangle of month cells. The clipboard is a memory table of this PC that
// keeps its rows until the next copy, so cells can be carried to another
// month or other employees, placed by offset.
#include "shiftplan/uStSpec.h"

#include "controls/StrGridEx.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/SlotList.h"
#include "platform/Codec.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "shell/uAMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QProgressBar>

namespace {

// Column of MonthGrid whose text identifies the row's employee. Undo looks stored rows up by it
// together with the day, and paste tests employment with it.
constexpr int CodeColumn = 41;

// Hourglass and gauge panel around one body; errors are reported here.
class ClipboardFrame
{
public:
    // The maximum is kept at 1 or more because a QProgressBar whose range is 0 to 0 shows a busy
    // indicator; pasting from an empty clipboard would give 0.
    explicit ClipboardFrame(int maximum)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (fmAMain) {
            fmAMain->Gauge1->setMaximum(qMax(1, maximum));
            fmAMain->Gauge1->setValue(0);
            fmAMain->GaugePanel->show();
        }
    }
    // Qt stacks override cursors, so this pops exactly the one the constructor pushed. As a
    // destructor it also runs when an exception or an early return leaves the scope.
    ~ClipboardFrame()
    {
        QApplication::restoreOverrideCursor();
        if (fmAMain)
            fmAMain->GaugePanel->hide();
    }
    void step()
    {
        if (fmAMain)
            fmAMain->Gauge1->setValue(++m_done);
    }
    // A copy would run the destructor a second time and pop an override cursor it never pushed.
    ClipboardFrame(const ClipboardFrame &) = delete;
    ClipboardFrame &operator=(const ClipboardFrame &) = delete;

private:
    int m_done = 0;
};

// Both edges of the rectangle belong to it, hence the + 1: columns 3 to 5 and rows 2 to 3 give 3 *
// 2 = 6 cells.
int cellCount(const TGridRect &s)
{
    return (s.Right - s.Left + 1) * (s.Bottom - s.Top + 1);
}

// Walks the selected employee cells of the month grid under the hourglass
// and gauge, hands each to change(column, row, cell), then brings the totals
// and the grid up to date. An error ends the walk in the error box.
template<typename Change> void changeSelectedMonthCells(TfmStSpec &screen, Change change)
{
    const TGridRect s = screen.MonthGrid->Selection();
    {
        // The inner block ends the hourglass and hides the gauge before the totals are calculated
        // and the grid is repainted.
        ClipboardFrame frame(cellCount(s));
        try {
            for (int r = s.Top; r <= s.Bottom; ++r)
                for (int c = s.Left; c <= s.Right; ++c) {
                    TObjSpecMonth *cell = screen.monthCell(c, r);
                    // Row 1 holds the holiday cells and column 0 is no day cell, so neither
                    // reaches change. They still count as a step, because cellCount included them
                    // in the maximum.
                    if (cell && r >= 2 && c >= 1)
                        change(c, r, cell);
                    frame.step();
                }
        } catch (const std::exception &e) {
            // Cells changed before the error keep their new values, which is why the totals and
            // the repaint below run in this case too.
            ShowDatabaseError(e);
        }
    }
    if (screen.WorktotalCheck->isChecked())
        screen.CalcMonthWorkTotals();
    screen.MonthGrid->viewport()->update();
}

} // namespace

void TfmStSpec::CreateMonthClipboardTable()
{
    try {
        // The open table is closed before its underlying table is dropped, and opened again on the
        // new one further down. Whatever had been copied is lost here.
        if (tbMemCopy)
            tbMemCopy->close();
        DbQuery create(DbDatabase::memoryDatabase());
        create.add(QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\mmCachedCopy\";"));
        create.add(QStringLiteral("CREATE TABLE \"\\MEMORY\\mmCachedCopy\" (\"Date\" DATE, \"Code\" VARCHAR(12), "
                                  "\"Shift\" VARCHAR(6), \"ACol\" INTEGER, \"ARow\" INTEGER, \"Color1\" INTEGER, "
                                  "\"Color2\" INTEGER, \"StTime\" FLOAT, \"EdTime\" FLOAT, \"ToTime\" FLOAT, "
                                  "\"worksch\" BYTES(120));"));
        create.execSql();
        if (tbMemCopy) {
            tbMemCopy->setDatabase(DbDatabase::memoryDatabase());
            tbMemCopy->setSqlText(QStringLiteral("select * from \"\\MEMORY\\mmCachedCopy\""));
            tbMemCopy->open();
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

// Takes each selected cell back to its row in tbSpecMonth, found by day and employee code. A cell
// without such a row becomes empty.
void TfmStSpec::UndoMonthCells()
{
    // Lets only view mode 2 through, with an edit state of 3 or of 5 and above. Clear, copy and
    // paste start with the same test.
    if (m_viewMode != 2 || m_editState <= 2 || m_editState == 4)
        return;
    changeSelectedMonthCells(*this, [this](int c, int r, TObjSpecMonth *cell) {
        if (locateStored(*tbSpecMonth, m_storedIndex, MonthColumnDate(c), MonthGrid->Cells(CodeColumn, r))) {
            const QString shift = tbSpecMonth->fieldByName(QStringLiteral("Shift"))->asString();
            GetPatternAbbreviation(shift, cell->Abbrev);
            // The painted name is cut to 6, the width of the clipboard's Shift column, while the
            // Shift slot below keeps the full stored text.
            cell->PatternName = Codec::cutCp932(shift, 6);
            cell->Color1 = tbSpecMonth->fieldByName(QStringLiteral("vColor1"))->asInteger();
            cell->Color2 = tbSpecMonth->fieldByName(QStringLiteral("vColor2"))->asInteger();
            (*cell)[TObjSpecMonth::Shift] = shift;
            (*cell)[TObjSpecMonth::TotalTime] = tbSpecMonth->fieldByName(QStringLiteral("TotalTime"))->asString();
            // A stored row without slots leaves none: the old ones would
            // count again at the next save.
            const DbField *slotField = tbSpecMonth->fieldByName(QStringLiteral("worksch"));
            const TSlotCodes codes = slotField->isNull() ? TSlotCodes {} : slotCodesFromBytes(slotField->asBytes());
            for (int i = 0; i < SlotCount; ++i)
                cell->worksch[size_t(i)] = quint8(codes[size_t(i)]);
            cell->Stored = true;
            // The cell now equals its stored row, so it no longer counts as changed.
            cell->Changed = false;
        } else {
            cell->emptyPattern();
            cell->Stored = false;
            cell->Changed = false;
            (*cell)[TObjSpecMonth::RecogFlg].clear();
        }
        // Runs after either branch, once the cell has its final values, and before the totals that
        // follow the walk.
        UpdateMonthCalcCache(c, r);
    });
}

void TfmStSpec::ClearMonthCells()
{
    if (m_viewMode != 2 || m_editState <= 2 || m_editState == 4)
        return;
    changeSelectedMonthCells(*this, [this](int c, int r, TObjSpecMonth *cell) {
        // Leaves only the lambda: a locked cell stays as it is and the walk goes on with the next
        // one.
        if (cell->locked())
            return;
        cell->emptyPattern();
        cell->Stored = false;
        // Marks the emptied cell as differing from the table. Undo can still bring the pattern
        // back, since it searches tbSpecMonth and does not look at these flags.
        cell->Changed = true;
        UpdateMonthCalcCache(c, r);
    });
}

void TfmStSpec::CopyMonthCells()
{
    if (m_viewMode != 2 || m_editState <= 2 || m_editState == 4)
        return;
    const TGridRect s = MonthGrid->Selection();
    ClipboardFrame frame(cellCount(s));
    try {
        DbDatabase *memory = DbDatabase::memoryDatabase();
        DbQuery empty(memory);
        // Each copy replaces the previous one. The delete runs before the transaction begins, so
        // the old rows are already gone if an insert fails later.
        empty.setSqlText(QStringLiteral("DELETE FROM \"\\MEMORY\\mmCachedCopy\""));
        empty.execSql();
        DbQuery insert(memory);
        insert.setSqlText(QStringLiteral("INSERT INTO \"\\MEMORY\\mmCachedCopy\" (Date, Code, Shift, Color1, Color2, "
                                         "ACol, ARow, ToTime, worksch) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        insert.prepare();
        DbTransaction transaction(*memory);
        // k and j are offsets from the top left corner of the selection. They advance for skipped
        // cells too, so gaps keep their place: with a selection starting in row 1, row 2 is stored
        // with ARow 1.
        for (int r = s.Top, k = 0; r <= s.Bottom; ++r, ++k)
            for (int c = s.Left, j = 0; c <= s.Right; ++c, ++j) {
                const TObjSpecMonth *cell = r >= 2 && c >= 1 ? monthCell(c, r) : nullptr;
                if (!cell)
                    continue;
                insert.params(0).setAsDate(MonthColumnDate(c));
                insert.params(1).setAsString(MonthGrid->Cells(CodeColumn, r));
                insert.params(2).setAsString(cell->PatternName);
                insert.params(3).setAsInteger(cell->Color1);
                insert.params(4).setAsInteger(cell->Color2);
                insert.params(5).setAsInteger(j);
                insert.params(6).setAsInteger(k);
                insert.params(7).setAsFloat(double(cell->hours()));
                if (cell->hours() > 0) {
                    QByteArray bytes(SlotCount, '\0');
                    for (int i = 0; i < SlotCount; ++i)
                        bytes[i] = char(cell->worksch[size_t(i)]);
                    insert.params(8).setAsBytes(bytes);
                } else {
                    // The parameters are reused for every row, so the slots must be cleared
                    // explicitly or the previous cell's bytes would be inserted again.
                    insert.params(8).clear();
                }
                insert.execSql();
            }
        // Reached only when every insert succeeded; an exception skips the commit.
        transaction.commit(false);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

void TfmStSpec::PasteMonthCells()
{
    if (m_viewMode != 2 || m_editState <= 2 || m_editState == 4)
        return;
    if (!TakeEditLock())
        return;
    // Only the top left corner is used. The size of the pasted block comes from the copied rows,
    // not from the selection.
    const TGridRect s = MonthGrid->Selection();
    {
        try {
            DbQuery rows(DbDatabase::memoryDatabase());
            rows.setSqlText(QStringLiteral("SELECT * FROM \"\\MEMORY\\mmCachedCopy\""));
            rows.open();
            // Declared inside the try block, so an exception restores the cursor and hides the
            // gauge before the error box appears.
            ClipboardFrame frame(rows.recordCount());
            const int lastCol = MonthGrid->ColCount() - 1;
            const int lastRow = MonthGrid->RowCount() - 1;
            for (rows.first(); !rows.eof(); rows.next()) {
                // A cell copied from column 7, row 5 of a selection starting at column 5, row 4
                // has the offsets 2 and 1. Pasted with column 10, row 8 selected, it lands in
                // column 12, row 9.
                const int c = s.Left + rows.fieldByName(QStringLiteral("ACol"))->asInteger();
                const int r = s.Top + rows.fieldByName(QStringLiteral("ARow"))->asInteger();
                // Parts of the block that reach past the last column or row, or into the heading
                // area, are dropped without an error.
                TObjSpecMonth *cell = c <= lastCol && r <= lastRow && r >= 2 && c >= 1 ? monthCell(c, r) : nullptr;
                // The employment test stands last, so it is asked only about cells that exist, are
                // unlocked and belong to a named row.
                if (cell && !cell->locked() && monthRowHasName(r)
                    && m_monthEmployed.admit(MonthGrid->Cells(CodeColumn, r), MonthColumnDate(c))) {
                    const QString shift = rows.fieldByName(QStringLiteral("Shift"))->asString();
                    GetPatternAbbreviation(shift, cell->Abbrev);
                    cell->PatternName = Codec::cutCp932(shift, 6);
                    (*cell)[TObjSpecMonth::Shift] = cell->PatternName;
                    cell->Color1 = rows.fieldByName(QStringLiteral("Color1"))->asInteger();
                    cell->Color2 = rows.fieldByName(QStringLiteral("Color2"))->asInteger();
                    (*cell)[TObjSpecMonth::TotalTime]
                        = extendedToText(rows.fieldByName(QStringLiteral("ToTime"))->asFloat());
                    // A copied cell without hours carries no slots: the
                    // target then has none either.
                    const DbField *slotField = rows.fieldByName(QStringLiteral("worksch"));
                    const TSlotCodes codes
                        = slotField->isNull() ? TSlotCodes {} : slotCodesFromBytes(slotField->asBytes());
                    // Every slot is overwritten, so none of the target's former codes survive
                    // under the new pattern.
                    for (int i = 0; i < SlotCount; ++i)
                        cell->worksch[size_t(i)] = quint8(codes[size_t(i)]);
                    UpdateMonthCalcCache(c, r);
                    cell->Changed = true;
                }
                frame.step();
            }
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
    }
    if (WorktotalCheck->isChecked())
        CalcMonthWorkTotals();
    MonthGrid->viewport()->update();
    // Called once after the whole block, and also after an error, rather than for each refused
    // cell.
    m_monthEmployed.tellLeftOut();
}
