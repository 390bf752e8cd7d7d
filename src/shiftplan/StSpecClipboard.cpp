// Whole-row work in the daily and per-person views: undo of a row's unsaved
// plan, clearing a row, copying rows to the shared clipboard table
// schePaste (kinds 3 and 4) and pasting them, also on another day or PC, and
// giving a row a shift pattern from the chooser. The monthly view's cells
// have bodies of their own behind the same four commands.
#include "shiftplan/uStSpec.h"

#include "controls/StrGridEx.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/PasteRows.h"
#include "core/SlotList.h"
#include "core/udm1.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shiftplan/StSpecRowOps.h"
#include "shiftplan/uSelectptn.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>

namespace StSpecRows {

bool isLocked(const TMyData *data)
{
    if (!data)
        return false;
    const QString flag = (*data)[TMyData::RecogFlg];
    return flag.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || textToInt(flag) != 0;
}

QByteArray planBytes(const TMyData &data)
{
    QByteArray bytes(SlotCount, '\0');
    for (int i = 0; i < SlotCount; ++i)
        bytes[i] = char(data.PlanSlots[size_t(i)]);
    return bytes;
}

void setPlan(TfmStSpec &screen, int row, const QByteArray &codes)
{
    TMyData *d = screen.rowData(row);
    if (!d)
        return;
    const TSlotCodes stored = slotCodesFromBytes(codes);
    for (int i = 0; i < SlotCount; ++i) {
        d->PlanSlots[size_t(i)] = quint8(stored[size_t(i)]);
        screen.EditGrid2->setCells(i, row, QString::number(stored[size_t(i)]));
    }
}

void clearPlan(TfmStSpec &screen, int row)
{
    TMyData *d = screen.rowData(row);
    if (!d)
        return;
    for (int c : {2, 9, 10})
        screen.EditGrid1->setCells(c, row, QString());
    (*d)[TMyData::Shift].clear();
    for (int i = 0; i < SlotCount; ++i) {
        d->PlanSlots[size_t(i)] = 0;
        screen.EditGrid2->setCells(i, row, QString());
    }
}

Pattern findPattern(const QString &name)
{
    Pattern p;
    if (name.isEmpty() || !dm1 || !dm1->dbDatabase1)
        return p;
    // Read now, not from a copy: a pattern deleted meanwhile is gone.
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(QStringLiteral("SELECT Color1, Color2, Note, worksch FROM clsPattern WHERE Name=:Name"));
    q.paramByName(QStringLiteral("Name")).setAsString(name);
    q.open();
    if (q.isEmpty())
        return p;
    p.found = true;
    p.color1 = q.fieldByName(QStringLiteral("Color1"))->asString();
    p.color2 = q.fieldByName(QStringLiteral("Color2"))->asString();
    p.note = q.fieldByName(QStringLiteral("Note"))->asString();
    const DbField *field = q.fieldByName(QStringLiteral("worksch"));
    p.hasSlots = !field->isNull();
    if (p.hasSlots)
        p.slotBytes = field->asBytes();
    return p;
}

void showPatternColors(TfmStSpec &screen, int row, const Pattern &pattern)
{
    screen.EditGrid1->setCells(9, row, pattern.found ? pattern.color1 : QString());
    screen.EditGrid1->setCells(10, row, pattern.found ? pattern.color2 : QString());
}

void repaintRows(TfmStSpec &screen)
{
    for (TStrGridEx *g : {screen.EditGrid1, screen.EditGrid2, screen.EditGrid3})
        g->viewport()->update();
    if (!screen.PaintPanel1->isHidden())
        screen.StrGridEx1->viewport()->update();
}

} // namespace StSpecRows

namespace {

using namespace StSpecRows;

enum class Selection { Undo, Clear, Copy, Paste };

// The 120 time-bar cells of a row as stored codes: 0 for an empty text, a
// text that is no number or a number that is no code.
QByteArray cellBytes(const TfmStSpec &s, int row)
{
    QByteArray bytes(SlotCount, '\0');
    for (int i = 0; i < SlotCount; ++i) {
        const int code = textToInt(s.EditGrid2->Cells(i, row));
        bytes[i] = char(code >= 0 && code <= 255 ? code : 0);
    }
    return bytes;
}

// Puts a pasted pattern name and plan into a row. Colours of an unknown
// pattern are emptied, or kept when asked (the single-row paste).
void pasteIntoRow(
    TfmStSpec &s, int row, const QString &shift, bool hasSlots, const QByteArray &slotBytes, bool keepColorsOfUnknown)
{
    TMyData *d = s.rowData(row);
    if (!d)
        return;
    // The row object's name moves with the shown one, so that a paste that
    // changes only the name is seen as a change and saved.
    s.EditGrid1->setCells(2, row, shift);
    (*d)[TMyData::Shift] = shift;
    const Pattern pattern = findPattern(shift);
    if (pattern.found || !keepColorsOfUnknown)
        showPatternColors(s, row, pattern);
    if (hasSlots)
        setPlan(s, row, slotBytes);
    s.RecalcRow(row);
}

void runSelection(TfmStSpec &s, Selection command)
{
    if (s.EditState() != 3 || BusyFlag)
        return;
    if (command == Selection::Undo && !(dm1 && dm1->tbTables && HoldsEditLock(*dm1->tbTables)))
        return;
    BusyGuard busy;
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    if ((command == Selection::Clear || command == Selection::Paste) && !s.TakeEditLock())
        return;
    try {
        const bool month = s.ViewMode() == 2;
        switch (command) {
        case Selection::Undo:
            month ? s.UndoMonthCells() : s.UndoRow();
            break;
        case Selection::Clear:
            month ? s.ClearMonthCells() : s.ClearRow();
            break;
        case Selection::Copy:
            month ? s.CopyMonthCells() : s.CopyRows();
            break;
        case Selection::Paste:
            month ? s.PasteMonthCells() : s.PasteRows();
            break;
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    if (fmAMain)
        fmAMain->setPanelText(2, Delphi::floatToStr(static_cast<long double>(timer.elapsed()) / 1000));
}

} // namespace

// ---------------------------------------------------------------------------
// The four commands

void TfmStSpec::UndoSelection()
{
    runSelection(*this, Selection::Undo);
}

void TfmStSpec::ClearSelection()
{
    runSelection(*this, Selection::Clear);
}

void TfmStSpec::CopySelection()
{
    runSelection(*this, Selection::Copy);
}

void TfmStSpec::PasteSelection()
{
    runSelection(*this, Selection::Paste);
}

// ---------------------------------------------------------------------------
// Row bodies

void TfmStSpec::UndoRow()
{
    const int r = EditGrid1->Row();
    TMyData *d = rowData(r);
    if (!d || isLocked(d))
        return;
    // The stored row the change mark is measured against.
    DbTable *plans = dm1->tbSftSpec;
    const QDate date = RowDate(r);
    if (plans && plans->isActive() && date.isValid()
        && plans->locate(QStringLiteral("Date;Code"), QVariantList {date, (*d)[TMyData::Code]})) {
        const QString shift = plans->fieldByName(QStringLiteral("Shift"))->asString();
        const DbField *field = plans->fieldByName(QStringLiteral("worksch"));
        const QByteArray stored = field->isNull() ? QByteArray() : field->asBytes();
        const bool hasSlots = !field->isNull();
        EditGrid1->setCells(2, r, shift);
        (*d)[TMyData::Shift] = shift;
        showPatternColors(*this, r, findPattern(shift));
        if (hasSlots) {
            setPlan(*this, r, stored);
        } else {
            for (int i = 0; i < SlotCount; ++i) {
                d->PlanSlots[size_t(i)] = 0;
                EditGrid2->setCells(i, r, QString());
            }
        }
    } else {
        clearPlan(*this, r);
    }
    RecalcRow(r);
    RecalcTotals();
    repaintRows(*this);
}

void TfmStSpec::ClearRow()
{
    const int r = EditGrid1->Row();
    TMyData *d = rowData(r);
    if (!d || isLocked(d))
        return;
    clearPlan(*this, r);
    RecalcRow(r);
    RecalcTotals();
    repaintRows(*this);
}

void TfmStSpec::CopyRows()
{
    const int col = EditGrid1->Col();
    QList<TPasteRow> rows;
    int kind = 0;
    if (col == 1) {
        // The ticked rows, top to bottom, as one block of offsets: rows
        // between them are not part of it.
        kind = 3;
        for (int r = 0; r < EditGrid1->RowCount(); ++r) {
            if (EditGrid1->Cells(6, r) != QStringLiteral("1"))
                continue;
            rows.append({QString::number(rows.size()), EditGrid1->Cells(2, r), true, cellBytes(*this, r)});
        }
    } else if (col == 2) {
        kind = 4;
        const int r = EditGrid1->Row();
        rows.append({QStringLiteral("0"), EditGrid1->Cells(2, r), true, cellBytes(*this, r)});
    } else {
        return;
    }
    try {
        WritePasteRows(kind, rows);
    } catch (const std::exception &e) {
        // Rolled back: the clipboard keeps what it held, and the user knows
        // that this copy is not in it.
        ShowDatabaseError(e);
    }
}

void TfmStSpec::PasteRows()
{
    const int current = EditGrid1->Row();
    TMyData *d = rowData(current);
    if (!d || isLocked(d))
        return;
    const int col = EditGrid1->Col();
    if (col == 1) {
        for (const TPasteRow &row : ReadPasteRows(3)) {
            const int target = current + textToInt(row.code, -1);
            if (target < current || target >= EditGrid1->RowCount())
                continue;
            TMyData *t = rowData(target);
            if (!t || isLocked(t))
                continue;
            pasteIntoRow(*this, target, row.shift, row.hasSlots, row.slotBytes, false);
        }
    } else if (col == 2) {
        const QList<TPasteRow> rows = ReadPasteRows(4);
        const TPasteRow row = rows.isEmpty() ? TPasteRow {} : rows.first();
        pasteIntoRow(*this, current, row.shift, row.hasSlots, row.slotBytes, true);
    } else {
        return;
    }
    RecalcTotals();
    repaintRows(*this);
}

// ---------------------------------------------------------------------------
// Pattern for a row

void TfmStSpec::ChoosePatternForRow()
{
    if (m_viewMode == 2 || m_editState != 3)
        return;
    const TMyData *d = rowData(EditGrid1->Row());
    if (!d || isLocked(d))
        return;
    RunPatternChooser();
}

void TfmStSpec::RunPatternChooser()
{
    SelectedPatternName.clear();
    // The chooser offers the patterns stored now.
    if (!ReadListsBeforeAChange())
        return;
    TfmSelectptnService *chooser = ensureSelectptn(this);
    QDialog *dialog = chooser ? chooser->dialog() : nullptr;
    if (!dialog)
        return;
    // Over the time bar, level with its first row: a narrow list as tall as
    // the row grid.
    const QPoint origin = CPanel->mapToGlobal(QPoint(0, 0));
    dialog->setGeometry(origin.x() + 1, origin.y() + CaptionGrid2->height(), 160, EditGrid2->height());
    const int result = RunScreenModal(dialog);
    if (result != QDialog::Accepted || SelectedPatternName.isEmpty())
        return;
    if (!TakeEditLock())
        return;
    try {
        ApplyPatternToRow(2, EditGrid1->Row(), SelectedPatternName);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

void TfmStSpec::ApplyPatternToRow(int, int row, const QString &name)
{
    TMyData *d = rowData(row);
    if (!d)
        return;
    const Pattern pattern = findPattern(name);
    // Renamed or deleted elsewhere since it was picked: the row stays as it is.
    if (!pattern.found) {
        ShowPatternNotStored(name);
        return;
    }
    EditGrid1->setCells(2, row, name);
    (*d)[TMyData::Shift] = name;
    showPatternColors(*this, row, pattern);
    if (pattern.hasSlots) {
        const TSlotCodes codes = slotCodesFromBytes(pattern.slotBytes);
        // The wish line of a pattern stands for each employee's own work.
        const int ownWork = textToInt((*d)[TMyData::DefaultWork], 70);
        for (int i = 0; i < SlotCount; ++i) {
            const int p = codes[size_t(i)];
            const int code = p >= 1 && p <= 80 ? p : p == 90 ? ownWork : 0;
            d->PlanSlots[size_t(i)] = quint8(qBound(0, code, 255));
            EditGrid2->setCells(i, row, QString::number(code));
        }
    }
    if (IniSettings && IniSettings->readBool(QStringLiteral("Display"), QStringLiteral("NoteCopy"), false)) {
        EditGrid3->setCells(10, row, pattern.note);
        (*d)[TMyData::Note] = pattern.note;
    }
    EditGrid1->setCells(4, row, QStringLiteral("*"));
    RecalcRow(EditGrid1->Row());
    RecalcTotals();
    repaintRows(*this);
}
