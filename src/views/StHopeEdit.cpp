// The wished-shift editor's drawing and editing: the day grids painted, wish
// codes painted into the slots with the mouse, days marked, patterns applied,
// the row commands with their clipboard rows in schePaste, and the save and
// cancel of the month.

#include "views/uStHope.h"

#include "controls/GridUtils.h"
#include "controls/StrGridEx.h"
#include "core/ColorUtils.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/PasteRows.h"
#include "core/TimeCalc.h"
#include "core/services/ShiftPlanServices.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/DialogService.h"
#include "platform/Locale.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

#include <algorithm>

namespace {

// Also the fill of a shift cell whose brush column is blank, and of time bar codes outside the
// class table.
constexpr TColor White = 16777215;
// In pixels; ChoosePatternForRow never lets a row near the screen's foot squeeze the chooser below
// this.
constexpr int MinChooserHeight = 160;

// Colours sit in the grid's hidden columns as decimal text: "255" gives TColor(255), while a blank
// or any other text that is no whole number gives the caller's fallback.
TColor colorCell(const QString &text, TColor empty)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? TColor(value) : empty;
}

// Reads the date back from the cell's text, so the column has to be filled with the same
// shortDateFormat(); text in any other form gives an invalid date, which callers must expect.
QDate rowDate(const TStrGridEx *grid, int row)
{
    return QDate::fromString(grid->Cells(TfmStHope::DateCol, row), shortDateFormat());
}

// A pattern of clsPattern by name.
struct PatternRow
{
    // Kept apart from hasSlots: a pattern can exist without slot data, and callers then take its
    // colours but leave the day's slots alone.
    bool found = false;
    QVariant font, brush;
    bool hasSlots = false;
    QByteArray slotData;
};

// Looks a pattern up by its exact name. Only the first row is read, so of several patterns with
// one name the lowest ID wins. No data module, an empty name or no match all come back as found =
// false; a database error is thrown to the caller.
PatternRow findPattern(const QString &name)
{
    PatternRow p;
    if (!dm1 || name.isEmpty())
        return p;
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(QStringLiteral("SELECT Color1, Color2, worksch FROM clsPattern WHERE Name=:Name ORDER BY ID"));
    q.paramByName(QStringLiteral("Name")).setAsString(name);
    q.open();
    if (q.eof())
        return p;
    p.found = true;
    p.font = q.field(0)->value();
    p.brush = q.field(1)->value();
    p.hasSlots = !q.field(2)->isNull();
    if (p.hasSlots)
        p.slotData = q.field(2)->asBytes();
    return p;
}

} // namespace

// ---------------------------------------------------------------------------
// Painting

void TfmStHope::drawDay(QPainter &p, int col, int row, const QRect &rect)
{
    // Saved here and restored at the end, so the font and pen set for this cell do not carry over
    // to whatever is painted next with the same painter.
    p.save();
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    p.setFont(font);
    const QString text = EditGrid1->Cells(col, row);
    if (col == DateCol) {
        const TColor back = BlendColor(150, clWhite, EditGrid1->FixBorderColor());
        const QDate day = rowDate(EditGrid1, row);
        // An invalid date gets the background alone. The check also protects the names lookup
        // below: dayOfWeek() is 0 for an invalid date, which would index names[-1].
        if (!day.isValid()) {
            p.fillRect(rect, toQColor(back));
        } else {
            const TColor dayColor = GetDayColor(day);
            const bool today = day == Clock::today();
            // Today is shown inverted, white text on the day's colour; other days have the day's
            // colour as text on the pale background.
            p.fillRect(rect, toQColor(today ? dayColor : back));
            p.setPen(toQColor(today ? clWhite : dayColor));
            static const char *const names[] = {"月", "火", "水", "木", "金", "土", "日"};
            // The month is not padded but the day is: a Friday the 4th of July reads "7 / 04 (金)".
            // Qt counts Monday as 1, hence the minus one.
            p.drawText(rect, Qt::AlignCenter,
                QStringLiteral("%1 / %2 (%3)")
                    .arg(day.month())
                    .arg(day.day(), 2, 10, QLatin1Char('0'))
                    .arg(QString::fromUtf8(names[day.dayOfWeek() - 1])));
        }
    } else if (col == HolidayCol) {
        // The mark lives in the hidden MarkCol and only changes the background here, so the
        // holiday text stays readable. Whoever changes a mark has to have this column repainted.
        const bool marked = EditGrid1->Cells(MarkCol, row) == QStringLiteral("1");
        p.fillRect(rect, toQColor(marked ? TColor(0x55AAFF) : EditGrid1->GridColumns()->GetItem(1)->Color()));
        p.setPen(toQColor(clRed));
        p.drawText(rect, Qt::AlignCenter, text);
    } else if (col == ShiftCol) {
        p.fillRect(rect, toQColor(colorCell(EditGrid1->Cells(BrushCol, row), White)));
        p.setPen(toQColor(colorCell(EditGrid1->Cells(FontCol, row), 0)));
        p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    p.restore();
}

// Paints in layers: the fixed colour for days not offered, then the bar of the code, then the cell
// lines on top. A day after the 退職日 still shows its bar, so a wish stored there stays visible.
void TfmStHope::drawSlot(QPainter &p, int col, int row, const QRect &rect)
{
    // After the 退職日: drawn as a fixed cell, no day to wish for.
    if (!offersRow(row))
        p.fillRect(rect, toQColor(EditGrid2->FixedColor()));
    const int code = Delphi::strToIntDef(EditGrid2->Cells(col, row), 0);
    // Two bar shapes, both ending 2 pixels above the cell's foot. In a cell 20 high, codes 1 to 70
    // and 90 fill 2 to 18, while 80 and 91 to 93 start lower and fill 5 to 18. Any other code, and
    // blank text read as 0, draws no bar. PrintHopeTable uses the same low codes, so change both
    // together.
    if ((code >= 1 && code <= 70) || code == 90)
        p.fillRect(QRect(rect.left(), rect.top() + 2, rect.width(), rect.height() - 4), toQColor(SlotColor(code)));
    else if (code == 80 || (code >= 91 && code <= 93))
        p.fillRect(QRect(rect.left(), rect.top() + 5, rect.width(), rect.height() - 7), toQColor(SlotColor(code)));
    DrawSlotCellLines(p, col, rect);
}

void TfmStHope::drawTimes(QPainter &p, int col, int row, const QRect &rect)
{
    if (col != StartCol && col != EndCol)
        return;
    p.fillRect(rect, toQColor(EditGrid3->GridColumns()->GetItem(col)->Color()));
    // Without worked hours the start and end cells stay blank, whatever numbers they hold.
    if (Delphi::strToFloatDef(EditGrid3->Cells(HoursCol, row), 0) <= 0)
        return;
    p.save();
    p.setPen(Qt::black);
    // The cells hold decimal hours; they become clock text only for display, so calculations and
    // saving can go on reading plain numbers.
    const long double hours = Delphi::strToFloatDef(EditGrid3->Cells(col, row), 0);
    p.drawText(
        rect.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, HoursToTimeText(CurrentBasicInf.Later, hours));
    p.restore();
}

void TfmStHope::drawTotal(QPainter &p, int col, int row, const QRect &rect)
{
    if (col != 2 || row != 0)
        return;
    p.fillRect(rect, toQColor(totalGrid3->FixBorderColor()));
    p.save();
    p.setPen(Qt::black);
    // The third section of the format is for zero, so an empty total shows as a blank, while 7.5
    // shows as "7.50".
    p.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
        Delphi::formatFloat(QStringLiteral("#.00;; "), Delphi::strToFloatDef(totalGrid3->Cells(2, 0), 0)));
    p.restore();
}

void TfmStHope::drawTimeBar(QPainter &p, int col, int row, const QRect &rect)
{
    static const TColor classColors[] = {White, 14664224, 45232, 33023, 11756644};
    const int code = Delphi::strToIntDef(TimebarGrid2->Cells(col, row), 0);
    // The range check guards the table index: a code outside 0 to 4 is painted white like code 0.
    p.fillRect(rect, toQColor(code >= 0 && code <= 4 ? classColors[code] : White));
}

void TfmStHope::drawWishButton(QPainter &p, int col, int row, const QRect &rect)
{
    // The last argument shrinks as the resolution grows: 9 at 96 dpi, 6 at 144 dpi. The max keeps
    // a reported resolution of 0 from dividing by zero.
    DrawPaletteCell(p, WorkBtnGrid, col, row, rect, BlendColor(80, clWhite, WorkBtnGrid->FixBorderColor()),
        int(std::lround(864.0 / std::max(1, logicalDpiY()))));
}

// ---------------------------------------------------------------------------
// Mouse editing

bool TfmStHope::warnWithoutEmployee()
{
    // True means "stop": the mouse handlers return at once when the warning was shown. An empty
    // m_code is the sign that no employee is chosen.
    if (!m_code.isEmpty())
        return false;
    Dialogs::messageDlg(QStringLiteral("社員を選択して下さい。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
    return true;
}

// Row r stands for the period's first day plus r days, so row 0 is the start itself. Silent, which
// makes it fit for painting and loops; refusedRow is the variant that tells the user.
bool TfmStHope::offersRow(int row) const
{
    return m_employed.offers(m_period.Start.addDays(row));
}

// True when the day cannot be edited, after the message naming that day has been shown. Call it
// only for something the user just did, since each call on a refused row opens a dialog.
bool TfmStHope::refusedRow(int row)
{
    if (offersRow(row))
        return false;
    Dialogs::messageDlg(m_employed.refusal(m_period.Start.addDays(row), QStringLiteral("希望シフト")),
        Dialogs::MsgType::Warning, Dialogs::mbOK);
    return true;
}

// Column 2 of the palette's current row holds the code as text, in the form the slot cells store.
QString TfmStHope::wishCode() const
{
    return WorkBtnGrid->Cells(2, WorkBtnGrid->Row());
}

// Starts a drag: the pressed cell is written at once, slotMouseMove goes on from it and
// slotMouseUp does the recalculation.
void TfmStHope::slotMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    if (warnWithoutEmployee())
        return;
    int c = -1, r = -1;
    EditGrid2->MouseToCell(x, y, c, r);
    if (c < 0 || c >= SlotCols || r < 0 || r >= EditGrid2->RowCount())
        return;
    // The lock comes last, so a click outside the slots or on a refused day does not take it. The
    // order of the two tests matters for the same reason.
    if (refusedRow(r) || !LockHopeTable())
        return;
    // Set only once every check has passed. The move and release handlers rely on it and test
    // neither the employee nor the lock again.
    Dragging = true;
    DragRow = r;
    DragCol = c;
    if (button == Qt::LeftButton) {
        EditGrid2->setCells(c, r, wishCode());
    } else {
        // The right button erases. The press leaves an empty cell and the drag writes "0"; both
        // are read as code 0 and draw no bar.
        EditGrid2->setCells(c, r, QString());
        EditGrid2->FocusCell(c, r);
    }
    EditGrid2->InvalidateCell(c, r);
}

void TfmStHope::slotMouseMove(Qt::MouseButtons buttons, int x, int y)
{
    if (!Dragging)
        return;
    int c = -1, r = -1;
    EditGrid2->MouseToCell(x, y, c, r);
    // Outside the slots nothing is painted, but the drag stays alive and goes on when the pointer
    // comes back.
    if (c < 0 || c >= SlotCols || r < 0 || r >= EditGrid2->RowCount())
        return;
    // The row where the drag began is painted, wherever the mouse goes, and
    // only in the columns in view.
    const int first = EditGrid2->LeftCol();
    // With column 20 leftmost and 30 columns visible, c is held to 20 to 49. The inner max keeps
    // the upper bound from falling below the lower one when no column counts as visible, as
    // std::clamp is undefined for such a range.
    c = std::clamp(c, first, std::max(first, first + EditGrid2->VisibleColCount() - 1));
    QString code;
    if (buttons & Qt::LeftButton)
        code = wishCode();
    else if (buttons & Qt::RightButton)
        code = QStringLiteral("0");
    else
        return;
    // The helper gets the drag's column and the pointer's and hands columns to the lambda, which
    // writes them all in DragRow; the row under the pointer is not used.
    PaintDraggedSlots(DragCol, c, [&](int col) {
        EditGrid2->setCells(col, DragRow, code);
        EditGrid2->InvalidateCell(col, DragRow);
    });
    EditGrid2->FocusCell(c, DragRow);
}

void TfmStHope::slotMouseUp()
{
    // A release whose press was refused has nothing to finish.
    if (!Dragging)
        return;
    Dragging = false;
    // Hours and totals are worked out once when the button is released, not for each slot painted,
    // so they lag behind the bars during a drag.
    RecalcRow(DragRow);
}

void TfmStHope::dayMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y)
{
    if (button != Qt::LeftButton)
        return;
    int col = -1, row = -1;
    EditGrid1->MouseToCell(x, y, col, row);
    if (row < 0 || row >= EditGrid1->RowCount())
        return;
    if (warnWithoutEmployee())
        return;
    // Marks only choose the days CopyRows takes. They are no wishes and are not saved, so no lock
    // is needed to change them.
    if (col == HolidayCol) {
        auto toggle = [this](int r) {
            const bool marked = EditGrid1->Cells(MarkCol, r) == QStringLiteral("1");
            EditGrid1->setCells(MarkCol, r, marked ? QString() : QStringLiteral("1"));
        };
        if (mods & Qt::ControlModifier) {
            toggle(row);
        } else if (mods & Qt::ShiftModifier) {
            // The clicked row is toggled before the search for the first mark, so it can be that
            // first mark itself. With row 3 marked, a click on row 7 marks 3 to 7; with nothing
            // marked, only the clicked row ends up marked.
            toggle(row);
            int first = 0;
            for (int r = 0; r < EditGrid1->RowCount(); ++r)
                if (EditGrid1->Cells(MarkCol, r) == QStringLiteral("1")) {
                    first = r;
                    break;
                }
            for (int r = first; r <= row; ++r)
                EditGrid1->setCells(MarkCol, r, QStringLiteral("1"));
        } else {
            // A plain click clears every mark and sets none; marking takes Ctrl or Shift.
            for (int r = 0; r < EditGrid1->RowCount(); ++r)
                EditGrid1->setCells(MarkCol, r, QString());
        }
        // The marks were written to MarkCol but are drawn in HolidayCol, so the whole view is
        // repainted.
        EditGrid1->viewport()->update();
    } else if (col == ShiftCol && (mods & Qt::ControlModifier)) {
        // The chooser works on the grid's current row, not on the row found from the mouse
        // position above.
        ChoosePatternForRow();
    }
}

// ---------------------------------------------------------------------------
// Patterns

void TfmStHope::ChoosePatternForRow()
{
    // No lock is taken here. ApplyPatternToRow takes it once a pattern is chosen, so closing the
    // chooser without a choice does not lock the month.
    if (m_code.isEmpty() || EditGrid1->Row() < 0 || EditGrid1->Row() >= EditGrid1->RowCount()
        || refusedRow(EditGrid1->Row()))
        return;
    try {
        // Emptied first, so a name left from an earlier choice cannot be applied when the dialog
        // closes without setting one.
        SelectedPatternName.clear();
        TfmSelectptnService *chooser = ensureSelectptn(this);
        QDialog *dialog = chooser ? chooser->dialog() : nullptr;
        if (!dialog)
            return;
        // Beside the row, right of its date, holiday and shift cells, so the
        // day being chosen for stays in sight; kept on the screen.
        const int row = EditGrid1->Row();
        const QRect cell = EditGrid1->CellRect(ShiftCol, row);
        const QPoint rowTop = EditGrid1->viewport()->mapToGlobal(QPoint(0, cell.top()));
        const int left = EditGrid1->mapToGlobal(QPoint(EditGrid1->width(), 0)).x() + 1;
        QRect bounds(left, rowTop.y(), std::max(160, dialog->minimumWidth()), EditGrid2->height());
        if (const QScreen *screen = EditGrid1->screen()) {
            // Level with the row down to the screen's foot; a row near the
            // foot gets a chooser of at least a few patterns, moved up.
            const QRect area = screen->availableGeometry();
            // Lowering the bottom edge keeps the top level with the row. Example: a row at 950 on
            // a screen ending at 1039 leaves a height of 90; that is below 160, so the height
            // becomes 160 and moveBottom shifts the whole chooser up to start at 880.
            bounds.setBottom(std::min(bounds.bottom(), area.bottom()));
            if (bounds.height() < MinChooserHeight) {
                bounds.setHeight(MinChooserHeight);
                bounds.moveBottom(area.bottom());
            }
        }
        dialog->setGeometry(bounds);
        if (RunScreenModal(dialog) != QDialog::Accepted || SelectedPatternName.isEmpty())
            return;
        ApplyPatternToRow(EditGrid1->Row(), SelectedPatternName);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

// Puts a pattern's name, colours and slots into one day and recalculates it. The grids alone
// change; the database is written by SaveHopeMonth.
void TfmStHope::ApplyPatternToRow(int row, const QString &patternName)
{
    // Waiting events run first, so the row, the 退職日 and the lock are checked against the state
    // they leave behind.
    QApplication::processEvents();
    if (row < 0 || row >= EditGrid1->RowCount() || refusedRow(row) || !LockHopeTable())
        return;
    // The name is written even when no such pattern exists; the day then keeps the colours and
    // slots it had.
    EditGrid1->setCells(ShiftCol, row, patternName);
    const PatternRow pattern = findPattern(patternName);
    if (pattern.found) {
        setPatternColors(row, pattern.font, pattern.brush);
        if (pattern.hasSlots)
            writeSlots(row, pattern.slotData);
    }
    RecalcRow(row);
}

// ---------------------------------------------------------------------------
// Row commands

void TfmStHope::UndoRow()
{
    // There is no refusedRow check, so a day after the 退職日 can be put back too.
    const int row = EditGrid1->Row();
    if (m_code.isEmpty() || row < 0 || row >= EditGrid1->RowCount() || !LockHopeTable())
        return;
    try {
        // The rows as stored: under the lock they are what the screen read.
        DbTable &hope = *dm1->tbSftHope;
        hope.refresh();
        filterStoredRows();
        // The search is by date alone, so filterStoredRows has to run after the refresh and before
        // it, or another employee's row for the same day could match.
        if (hope.locate(QStringLiteral("Date"), rowDate(EditGrid1, row))) {
            EditGrid1->setCells(ShiftCol, row, hope.fieldByName(QStringLiteral("Shift"))->asString());
            setPatternColors(row, hope.fieldByName(QStringLiteral("vColor1"))->value(),
                hope.fieldByName(QStringLiteral("vColor2"))->value());
            const DbField *slotData = hope.fieldByName(QStringLiteral("worksch"));
            if (!slotData->isNull())
                writeSlots(row, slotData->asBytes());
        } else {
            // No stored row means the day had no wish when last saved, so undoing empties it.
            for (int c : {ShiftCol, FontCol, BrushCol})
                EditGrid1->setCells(c, row, QString());
            for (int c = 0; c < SlotCols; ++c)
                EditGrid2->setCells(c, row, QString());
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    // Outside the try, so the hours and totals match the grids even when the read failed halfway.
    RecalcRow(row);
}

// Empties one day in the grids. Days after the 退職日 are let through on purpose of the save:
// writeHopeRows keeps a wish there until it is emptied, and this is how it is emptied.
void TfmStHope::ClearRow()
{
    const int row = EditGrid1->Row();
    if (m_code.isEmpty() || row < 0 || row >= EditGrid1->RowCount() || !LockHopeTable())
        return;
    // The two colour columns go with the name, or the blank cell would keep the old pattern's
    // colours.
    for (int c : {ShiftCol, FontCol, BrushCol})
        EditGrid1->setCells(c, row, QString());
    for (int c = 0; c < SlotCols; ++c)
        EditGrid2->setCells(c, row, QString());
    RecalcRow(row);
}

// The current column decides what is copied: the holiday column takes all marked days, the shift
// column the current day, any other column nothing. The rows come from the grids, so unsaved
// wishes are copied as they stand.
void TfmStHope::CopyRows()
{
    const int row = EditGrid1->Row();
    const int col = EditGrid1->Col();
    if (m_code.isEmpty() || row < 0 || row >= EditGrid1->RowCount() || !LockHopeTable())
        return;
    QList<TPasteRow> rows;
    int kind = 0;
    if (col == HolidayCol) {
        // Kind 1 is a set of marked days, kind 2 a single day. PasteRows asks for the kind by its
        // own column, so a set is pasted from the holiday column and a single day from the shift
        // column.
        kind = 1;
        // Each row's code is its place in the copied set, not its date, so gaps close up: marks on
        // rows 3, 5 and 8 get codes 0, 1 and 2, and pasted at row 10 they fill 10, 11 and 12.
        for (int r = 0; r < EditGrid1->RowCount(); ++r)
            if (EditGrid1->Cells(MarkCol, r) == QStringLiteral("1"))
                rows.append({QString::number(rows.size()), EditGrid1->Cells(ShiftCol, r), true, slotBytes(r)});
    } else if (col == ShiftCol) {
        kind = 2;
        rows.append({QStringLiteral("0"), EditGrid1->Cells(ShiftCol, row), true, slotBytes(row)});
    } else {
        return;
    }
    try {
        WritePasteRows(kind, rows);
    } catch (const std::exception &e) {
        // The clipboard keeps what it held.
        ShowDatabaseError(e);
    }
}

// Pastes from the current row downwards. A refused start row stops everything with a message;
// later refused days are skipped and reported once at the end.
void TfmStHope::PasteRows()
{
    const int row = EditGrid1->Row();
    const int col = EditGrid1->Col();
    if (m_code.isEmpty() || row < 0 || row >= EditGrid1->RowCount() || (col != HolidayCol && col != ShiftCol))
        return;
    if (refusedRow(row) || !LockHopeTable())
        return;
    int leftOut = -1;
    try {
        const QList<TPasteRow> rows = ReadPasteRows(col == HolidayCol ? 1 : 2);
        for (const TPasteRow &clip : rows) {
            // A code that is no number becomes -1, which puts the target above the row and drops
            // it in the test below. In a month of 31 rows, five days pasted at row 28 fill 28, 29
            // and 30; the last two are left out.
            const int target = col == HolidayCol ? row + Delphi::strToIntDef(clip.code, -1) : row;
            // Days past the month's end are left out, and those after the
            // 退職日, which are named.
            if (target < row || target >= EditGrid1->RowCount())
                continue;
            if (!offersRow(target)) {
                // Only the first skipped day is remembered, so the user gets one message and not
                // one per day.
                leftOut = leftOut < 0 ? target : leftOut;
                continue;
            }
            EditGrid1->setCells(ShiftCol, target, clip.shift);
            const PatternRow pattern = findPattern(clip.shift);
            // A name without a pattern clears the colours here, as the target may still carry
            // those of its former shift. ApplyPatternToRow leaves them instead.
            setPatternColors(
                target, pattern.found ? pattern.font : QVariant(), pattern.found ? pattern.brush : QVariant());
            if (clip.hasSlots)
                writeSlots(target, clip.slotBytes);
            RecalcHopeDay(target);
            if (col == ShiftCol)
                break; // one day
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    // The totals and the repaint come once after all days, and after an error too, since days
    // pasted before it stay in the grids.
    CalcTotals();
    repaintDays();
    // Called for its message alone, after the screen shows the result.
    if (leftOut >= 0)
        refusedRow(leftOut);
}

// ---------------------------------------------------------------------------
// Saving and cancelling

void TfmStHope::writeHopeRows()
{
    DbTable &hope = *dm1->tbSftHope;
    // The employee comes from the lock record and is compared with the one on screen. The
    // exception leaves before any row is touched, and SaveHopeMonth shows it.
    const QString code = dm1->tbTables->fieldByName(QStringLiteral("LockUser"))->asString();
    // The rows replaced are those of the shown employee and period, and only
    // when the lock was taken for that employee.
    if (code.isEmpty() || code != m_code || !m_period.Start.isValid())
        throw EDatabaseError(QStringLiteral("保存する社員が決まっていません。"));
    // Every row stored now is replaced: the table may have been read before
    // another PC's save that the screen showed.
    hope.refresh();
    filterStoredRows();
    // From here the deletions and additions are held back as pending changes. SaveHopeMonth names
    // this table in cachedTables and turns the mode off afterwards, whatever the outcome.
    hope.setCachedUpdates(true);
    auto number = [](const QString &text) { return double(Delphi::strToFloatDef(text, 0)); };
    // A day counts as wished with a shift name or with filled slots, so slots painted by hand
    // without a pattern are saved as well.
    const auto wished
        = [&](int r) { return !EditGrid1->Cells(ShiftCol, r).isEmpty() || number(EditGrid3->Cells(FilledCol, r)) > 0; };
    // A wish kept on a day after the 退職日 stays as stored (the database
    // refuses it written again); emptied, it goes.
    for (hope.first(); !hope.eof();) {
        // Turns the stored date into its grid row: in a period starting on the 1st, the 11th is
        // row 10.
        const int r = int(m_period.Start.daysTo(hope.fieldByName(QStringLiteral("Date"))->asDate()));
        // Only a kept row calls next(): deleting already brings up the following record, as Delphi
        // datasets do, so a next() after it would skip one.
        if (r >= 0 && r < EditGrid1->RowCount() && !offersRow(r) && wished(r))
            hope.next();
        else
            hope.deleteRecord();
    }
    for (int r = 0; r < EditGrid1->RowCount(); ++r) {
        const QString shift = EditGrid1->Cells(ShiftCol, r);
        // Days not offered are passed over because the loop above kept their stored rows; adding
        // them here would store the day twice. The gauge moves for skipped days too, so it still
        // reaches its end.
        if (!wished(r) || !offersRow(r)) {
            if (fmAMain)
                fmAMain->Gauge1->setValue(r);
            continue;
        }
        hope.append();
        hope.fieldByName(QStringLiteral("Code"))->setAsString(code);
        // The date written comes from the cell's text, while the loop above counts from the
        // period's start. Both must name the same day for a row, or old rows would be matched to
        // the wrong days.
        hope.fieldByName(QStringLiteral("Date"))->setAsDate(rowDate(EditGrid1, r));
        hope.fieldByName(QStringLiteral("Shift"))->setAsString(shift);
        hope.fieldByName(QStringLiteral("StartTime"))->setValue(number(EditGrid3->Cells(StartCol, r)));
        hope.fieldByName(QStringLiteral("EndTime"))->setValue(number(EditGrid3->Cells(EndCol, r)));
        hope.fieldByName(QStringLiteral("TotalTime"))->setValue(number(EditGrid3->Cells(HoursCol, r)));
        // BreakTime takes the FilledCol figure, the same one that decides whether a day counts as
        // wished; the hours go to TotalTime.
        hope.fieldByName(QStringLiteral("BreakTime"))->setValue(number(EditGrid3->Cells(FilledCol, r)));
        hope.fieldByName(QStringLiteral("worksch"))->setAsBytes(slotBytes(r));
        hope.post();
        if (fmAMain)
            fmAMain->Gauge1->setValue(r);
    }
}

// Saves the month on screen and tells whether it was stored. Errors are shown here and not passed
// on, so callers have only the result to go by.
bool TfmStHope::SaveHopeMonth()
{
    if (!dm1 || !dm1->tbSftHope || !dm1->tbTables)
        return false;
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    // Override cursors stack up, so this needs its restore at the end. Between the two there is no
    // return, and exceptions from the save and the refresh are caught.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (fmAMain) {
        // Ends at the last row's index, as writeHopeRows reports row numbers: 0 to 30 for 31 days.
        fmAMain->Gauge1->setRange(0, std::max(0, EditGrid1->RowCount() - 1));
        fmAMain->Gauge1->setValue(0);
        fmAMain->GaugePanel->show();
    }
    DbTable &hope = *dm1->tbSftHope;
    TSaveUnderLockOptions options;
    options.cachedTables = {&hope};
    options.onFailure = TLockOnFailure::Keep;
    bool saved = false;
    try {
        // A false result and an exception are treated alike below: saved stays false and the view
        // is not marked as outdated.
        saved = SaveUnderEditLock([this] { writeHopeRows(); }, options);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    // The table shows what is stored again: the saved rows, or after a
    // failure the rows before it (undo reads them), the edits staying in the
    // grids.
    try {
        // Pending changes are dropped before the mode is turned off, so leftovers of a failed save
        // cannot reach the database. A separate try keeps an error here from changing the result
        // of the save.
        if (hope.cachedUpdates()) {
            hope.cancelUpdates();
            hope.setCachedUpdates(false);
        }
        if (saved)
            hope.refresh();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    if (saved) {
        // The planned-shift view has to be read again, as the wishes stored beneath it changed.
        ViewFresh[ViewIndex::PlannedShift] = false;
        if (ShowElapsedTime && fmAMain)
            fmAMain->setPanelText(2, Delphi::floatToStr((QDateTime::currentMSecsSinceEpoch() - started) / 1000.0L));
    }
    if (fmAMain)
        fmAMain->GaugePanel->hide();
    QApplication::restoreOverrideCursor();
    return saved;
}

void TfmStHope::CancelEdits()
{
    // Painting, patterns and the row commands all take the lock before they change a wish, so
    // without it there is nothing to take back.
    if (!dm1 || !dm1->tbTables || !HoldsEditLock(*dm1->tbTables))
        return;
    // Ends a drag still under way, or the next mouse move would paint into the month just read
    // again.
    Dragging = false;
    try {
        CancelEditLock();
        dm1->tbSftHope->refresh();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    // Runs after an error as well, so the grids do not go on showing edits that were given up.
    ReadMonthAgain();
}
