// Editing of the daily and per-person views: painting work codes onto the
// time bar with the mouse, the palettes, the copy ticks, row moves, note and
// man-hour entry, the grids scrolled in step and the tab sets and splitters.
// The handlers are hung on the grids by installGridHandlers.
#include "shiftplan/uStSpec.h"

#include "controls/GridUtils.h"
#include "controls/StrGridEx.h"
#include "controls/StrGridExEditor.h"
#include "core/ColorUtils.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Holidays.h"
#include "core/SlotList.h"
#include "core/udm1.h"
#include "platform/IniFile.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Gives a refused cell its text back, in its editor too: closing the editor
// hands the editor's text to the grid, and the typed one would be refused
// (and asked about) once more.
void revertCell(TStrGridEx *grid, int c, int r, const QString &text)
{
    grid->setCells(c, r, text);
    if (TInplaceEdit3D *editor = grid->InplaceEditor()) {
        if (grid->EditorMode())
            editor->setEditText(text);
        grid->HideEditor();
    }
}

// A row counts as locked when its flag reads exactly "True" or converts to a non-zero number, so
// both spellings of a set flag work. A row without a data object counts as unlocked, and callers
// that need the object must check for it themselves.
bool rowLocked(const TMyData *d)
{
    if (!d)
        return false;
    const QString flag = (*d)[TMyData::RecogFlg];
    return flag == QStringLiteral("True") || textToInt(flag) != 0;
}

// The man-hour rows the user types: the actual sales and visitors, and the
// required staff when it is entered by hand.
bool typedManHourRow(int r)
{
    // Cell selection, key handling and the Tab walk of NinjiGrid2 all ask this one test, so they
    // agree on which rows take typing. Row 6 changes sides with FreeInt1, so the answer must not
    // be cached across a change of the basic settings.
    return r == 2 || r == 4 || (r == 6 && CurrentBasicInf.FreeInt1 == 2);
}

// Why a computed man-hour row takes no typing.
QString computedManHourRowTip(int r)
{
    // Row 6 gets here only while FreeInt1 is not 2, as it is a typed row otherwise. Rows not
    // listed give an empty text.
    switch (r) {
    case 1:
    case 3:
        return QStringLiteral("予定は過去の実績の平均です。実績の行に入力してください。");
    case 5:
        return QStringLiteral("予定人員は予定シフトから計算されます。");
    case 6:
        return QStringLiteral("必要人員は基本情報の人時管理の設定から計算されます。");
    default:
        return QString();
    }
}

// Tab through the man-hour figures: along the hours on view of the row it
// is in, then on to the next row that is typed (never into a computed row,
// whose digits would be lost), round to the first again.
void stepThroughTypedFigures(TStrGridEx *g, bool back)
{
    const int first = g->LeftCol();
    // The last column on view, never past the grid's end and never before the first. With LeftCol
    // 8 and 10 visible columns it is 17; a grid too narrow to show a whole column still counts as
    // showing one.
    const int last = std::min(g->ColCount() - 1, first + std::max(1, g->VisibleColCount()) - 1);
    int c = g->Col();
    int r = g->Row();
    // Inside the visible span the step stays in the row. At its edge, or when the current column
    // has been scrolled out of view, the walk changes rows instead, so Tab by itself does not
    // scroll the hours.
    if (c >= first && c <= last && (back ? c > first : c < last)) {
        c += back ? -1 : 1;
    } else {
        const int rows = g->RowCount();
        for (int n = 0; n < rows; ++n) {
            // Adding rows - 1 steps back by one without going negative: with 7 rows, going back
            // from row 0 gives (0 + 6) % 7 = 6. The loop makes at most one full round, so it ends
            // even when just one row is typed, and then lands on that row again.
            r = (r + (back ? rows - 1 : 1)) % rows;
            if (typedManHourRow(r))
                break;
        }
        // A new row is entered at the end from which the walk goes on: the left edge going
        // forward, the right edge going back.
        c = back ? last : first;
    }
    g->FocusCell(c, r);
}

} // namespace

// Meant to run once, after the grids, tabs and panels exist. A second call would merely replace
// the grid callbacks, but it would connect the tab, check box and splitter signals twice and build
// a second menu and set of labels.
void TfmStSpec::installGridHandlers()
{
    using namespace std::placeholders;
    // Wraps a member function in the callback signature of the grids and turns the state flags
    // into a plain unsigned. The sender is passed on, which lets several grids share one drawing
    // method, as the total, work and NinjiGrid groups below do.
    auto draw = [this](void (TfmStSpec::*handler)(TStrGridEx *, QPainter &, int, int, const QRect &, unsigned)) {
        return [this, handler](TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect,
                   TGridDrawState state) { (this->*handler)(sender, canvas, c, r, rect, unsigned(state.toInt())); };
    };
    EditGrid1->OnDrawCell = draw(&TfmStSpec::EditGrid1DrawCell);
    EditGrid2->OnDrawCell = draw(&TfmStSpec::EditGrid2DrawCell);
    EditGrid3->OnDrawCell = draw(&TfmStSpec::EditGrid3DrawCell);
    CaptionGrid1->OnDrawCell = draw(&TfmStSpec::CaptionGrid1DrawCell);
    TimebarGrid2->OnDrawCell = draw(&TfmStSpec::TimebarGrid2DrawCell);
    StrGridEx1->OnDrawCell = draw(&TfmStSpec::StrGridEx1DrawCell);
    WorkBtnPanel->OnDrawCell = draw(&TfmStSpec::WorkBtnPanelDrawCell);
    tbPatternGrid->OnDrawCell = draw(&TfmStSpec::tbPatternGridDrawCell);
    for (TStrGridEx *g : {totalGrid1, totalGrid2, totalGrid3})
        g->OnDrawCell = draw(&TfmStSpec::totalGridDrawCell);
    for (TStrGridEx *g : {workGrid1, workGrid2, workGrid3})
        g->OnDrawCell = draw(&TfmStSpec::workGridDrawCell);
    for (TStrGridEx *g : {NinjiGrid0, NinjiGrid1, NinjiGrid2, NinjiGrid3})
        g->OnDrawCell = draw(&TfmStSpec::NinjiGridDrawCell);

    // The time bar.
    EditGrid2->OnMouseDown = [this](TStrGridEx *, Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        EditGrid2MouseDown(b, s, x, y);
    };
    EditGrid2->OnMouseMove = [this](TStrGridEx *, Qt::MouseButtons b, Qt::KeyboardModifiers s, int x, int y) {
        EditGrid2MouseMove(b, s, x, y);
    };
    EditGrid2->OnMouseUp = [this](TStrGridEx *, Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        EditGrid2MouseUp(b, s, x, y);
    };
    // Only the shown columns can be selected, so a drag past the edge does
    // not scroll the time bar.
    EditGrid2->OnSelectCell = [this](TStrGridEx *g, int c, int, bool &can) {
        can = c >= g->LeftCol() && c < g->LeftCol() + g->VisibleColCount();
    };

    // The name grid.
    EditGrid1->OnMouseDown = [this](TStrGridEx *, Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        EditGrid1MouseDown(b, s, x, y);
    };
    EditGrid1->OnMouseMove
        = [this](TStrGridEx *, Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) { EditGrid1MouseMove(x, y); };
    EditGrid1->OnMouseUp
        = [this](TStrGridEx *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { EditGrid1MouseUp(); };
    EditGrid1->OnDblClick = [this](TStrGridEx *) { EditGrid1DblClick(); };
    EditGrid1->OnRowMoved = [this](TStrGridEx *, int from, int to) { EditGrid1RowMoved(from, to); };
    // Columns after 2 hold row state rather than something to select: the change mark "*" in 4,
    // the tick in 6 and the sort keys in 7 and 8, among others.
    EditGrid1->OnSelectCell = [this](TStrGridEx *, int c, int, bool &can) { can = c <= 2; };
    EditGrid1->OnGetEditText = [this](TStrGridEx *, int, int, QString &value) { OldCellText = value; };

    // The figures and the note.
    EditGrid3->OnSelectCell = [this](TStrGridEx *g, int c, int, bool &can) {
        // The columns of EditGrid3 fall into four groups, and the button that is down decides
        // which one can be entered. With none of the three down it is columns 0 to 4.
        int first = 0;
        int last = 4;
        if (Btn_Kin->isChecked()) {
            first = 5;
            last = 9;
        } else if (Btn_Memo->isChecked()) {
            first = last = 10;
        } else if (Btn_Bun->isChecked()) {
            first = 11;
            last = 14;
        }
        can = c >= first && c <= last;
        // Editing is an option of the whole grid, so it is switched anew with each selection: on
        // for the note column while the edit state is above 1, off for everything else. Without
        // the switching off, figures selected after a note could be typed over.
        const bool edit = can && c == 10 && m_editState > 1;
        g->setOptions(edit ? (g->Options() | goEditing) : (g->Options() & ~TGridOptions(goEditing)));
    };
    // Keeps the text from before the edit. EditGrid3SetEditText and EditGrid3ListBoxClick compare
    // against it to tell a real change from an unchanged text, and put it back when the edit lock
    // is refused.
    EditGrid3->OnGetEditText = [this](TStrGridEx *, int, int, QString &value) { OldCellText = value; };
    EditGrid3->OnSetEditText
        = [this](TStrGridEx *, int c, int r, const QString &value) { EditGrid3SetEditText(c, r, value); };
    EditGrid3->OnListBoxClick
        = [this](TStrGridEx *, int c, int r, QString &text) { EditGrid3ListBoxClick(c, r, text); };
    EditGrid3->OnMouseUp
        = [this](TStrGridEx *, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) { EditGrid3MouseUp(b); };

    // Man-hour entry.
    NinjiGrid2->OnSelectCell = [this](TStrGridEx *g, int c, int r, bool &can) {
        can = c >= g->LeftCol() && c < g->LeftCol() + g->VisibleColCount();
        // Computed rows can still be selected, but without goEditing no editor opens on them. The
        // key handler below then explains why typing has no effect.
        const bool edit = can && typedManHourRow(r);
        g->setOptions(edit ? (g->Options() | goEditing) : (g->Options() & ~TGridOptions(goEditing)));
    };
    NinjiGrid2->OnKeyDown = [](TStrGridEx *g, int &key, Qt::KeyboardModifiers shift) {
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // Qt reports Shift+Tab as Key_Backtab, and a Tab that carries the Shift modifier is
            // treated the same. The key is set to 0, as Delphi key handlers do with a key they
            // have used up.
            stepThroughTypedFigures(g, key == Qt::Key_Backtab || (shift & Qt::ShiftModifier));
            key = 0;
            return;
        }
        // A character typed into a computed row is refused with a word.
        const bool typing
            = key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde && !(shift & (Qt::ControlModifier | Qt::AltModifier));
        // Only printable ASCII keys without Ctrl or Alt count as typing, so shortcuts and cursor
        // keys pass through even on a computed row. Row 0 is left out because it has no
        // explanation to give.
        if (typing && g->Row() >= 1 && !typedManHourRow(g->Row())) {
            g->RefuseTyping(computedManHourRowTip(g->Row()));
            key = 0;
        }
    };
    // The same scheme as OldCellText, with a variable of its own so that a note edit and a
    // man-hour edit do not overwrite each other's starting text.
    NinjiGrid2->OnGetEditText = [this](TStrGridEx *, int, int, QString &value) { OldManHourText = value; };
    NinjiGrid2->OnSetEditText
        = [this](TStrGridEx *, int c, int r, const QString &value) { NinjiGrid2SetEditText(c, r, value); };
    NinjiGrid3->OnSelectCell = [](TStrGridEx *, int c, int, bool &can) { can = c <= 3; };

    // Scrolling in step.
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        g->OnTopLeftChanged = [this](TStrGridEx *source) { SyncRowGrids(source); };
    for (TStrGridEx *g : {workGrid1, workGrid3})
        g->OnTopLeftChanged = [this](TStrGridEx *source) { SyncWorkGrids(source); };
    // Of the three work grids this one also scrolls sideways along the hours, so besides its top
    // row its left column has to be carried to the other hour grids.
    workGrid2->OnTopLeftChanged = [this](TStrGridEx *source) {
        SyncWorkGrids(source);
        workGrid2TopLeftChanged();
    };
    totalGrid2->OnTopLeftChanged = [this](TStrGridEx *) { totalGrid2TopLeftChanged(); };

    // tabBarClicked also fires for a click on the tab already current, which currentChanged would
    // not report, and it passes -1 when no tab was hit. The clicked tab is made current here first
    // because TabSet1MouseUp reads currentIndex.
    connect(TabSet1, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            TabSet1->setCurrentIndex(index);
        TabSet1MouseUp();
    });
    connect(TabSet2, &QTabBar::currentChanged, this, [this] { TabSet2Click(); });
    connect(TabSet3, &QTabBar::currentChanged, this, [this] { TabSet3Click(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
    // The monthly view's panels keep a least size; a moved splitter arranges
    // the panels again.
    Panel15->setMinimumHeight(127);
    Panel9->setMinimumWidth(143);
    for (QSplitter *s : {Splitter1, Splitter2}) {
        // Splitter children are collapsible by default and could then be dragged to nothing in
        // spite of their minimum sizes.
        s->setChildrenCollapsible(false);
        connect(s, &QSplitter::splitterMoved, this, [this] { ArrangePanels(); });
    }

    // The row commands of the name grid's context menu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(QStringLiteral("元に戻す"), this, [this] { UndoSelection(); });
    PopupMenu1->addAction(QStringLiteral("行クリア"), this, [this] { ClearSelection(); });
    PopupMenu1->addAction(QStringLiteral("行コピー"), this, [this] { CopySelection(); });
    PopupMenu1->addAction(QStringLiteral("貼り付け"), this, [this] { PasteSelection(); });
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("勤務パターン"), this, [this] { ChoosePatternForRow(); });

    // A person is five pixels of the chart: its rows have no lines between.
    StrGridEx1->setOptions(StrGridEx1->Options() & ~TGridOptions(goHorzLine | goFixedHorzLine));
    // The chart's scale labels beside it.
    QLabel **labels[] = {&LineCaption5, &LineCaption10, &LineCaption15, &LineCaption20, &LineCaption25, &LineCaption30};
    for (int i = 0; i < 6; ++i) {
        // The table must stay in the order of the scale: i = 0 makes label "5" for LineCaption5, i
        // = 5 makes "30" for LineCaption30. PaintPanel1 owns the labels, and they start hidden.
        auto *label = new QLabel(QString::number(5 * (i + 1)), PaintPanel1);
        label->setObjectName(QStringLiteral("LineCaption%1").arg(5 * (i + 1)));
        QFont f = label->font();
        f.setPointSize(7);
        label->setFont(f);
        label->hide();
        *labels[i] = label;
    }
}

// ---------------------------------------------------------------------------
// The work palette

bool TfmStSpec::SelectWorkButton(const QString &code)
{
    // Column 2 of the palette holds the work code, and the first row that matches wins. When none
    // matches, the palette keeps its current row, and the false tells EditGrid2MouseDown to go on
    // with that one.
    for (int r = 0; r < WorkBtnPanel->RowCount(); ++r) {
        if (WorkBtnPanel->Cells(2, r) == code) {
            WorkBtnPanel->FocusCell(1, r);
            WorkBtnPanel->viewport()->update();
            return true;
        }
    }
    return false;
}

// Finds the kind of day by precedence: a day marked special in the calendar table is 9, a holiday
// is 8, and otherwise it is Qt's weekday from 1 for Monday to 7 for Sunday. A holiday on a
// Wednesday therefore gives 8, not 3. With the calendar table closed, just the holiday and weekday
// tests decide.
qint16 TfmStSpec::GetStaffingDayType(const QDate &date) const
{
    DbTable *calendar = dm1 ? dm1->tbCalendar : nullptr;
    if (calendar && calendar->isActive() && calendar->locate(QStringLiteral("Date"), date)
        && calendar->fieldByName(QStringLiteral("Specialday"))->asBoolean())
        return 9;
    if (!GetHolidayName(date).isEmpty())
        return 8;
    return qint16(date.dayOfWeek());
}

// ---------------------------------------------------------------------------
// The time bar

void TfmStSpec::paintSlot(int c, int r)
{
    if (EditGrid1->Cells(0, r).isEmpty())
        return;
    QString code;
    // Palette row 0 stands for the default work of the row being painted, so the same palette
    // choice can give different codes on different rows. The other palette rows give one fixed
    // code and are skipped when their column 1 is empty.
    if (PaintPaletteRow == 0) {
        const TMyData *d = rowData(r);
        code = d ? (*d)[TMyData::DefaultWork] : QStringLiteral("70");
    } else if (PaintPaletteRow > 0 && PaintPaletteRow < WorkBtnPanel->RowCount()
        && !WorkBtnPanel->Cells(1, PaintPaletteRow).isEmpty()) {
        code = WorkBtnPanel->Cells(2, PaintPaletteRow);
    } else {
        return;
    }
    // Only the cell text changes while the mouse is down. EditGrid2MouseUp carries the row into
    // PlanSlots and recomputes once, instead of for every slot the drag passes.
    EditGrid2->setCells(c, r, code);
    EditGrid2->InvalidateCell(c, r);
}

void TfmStSpec::EditGrid2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    int c = -1;
    int r = -1;
    EditGrid2->MouseToCell(x, y, c, r);
    if (c < 0 || r < 0 || c >= SlotCount || r >= EditGrid2->RowCount())
        return;
    // A view shown read-only ("参照") takes no paint and no lock either.
    if (CurrentBasicInf.Lock_04 || m_editState != 3 || rowLocked(rowData(r)))
        return;
    // The lock is asked for after the tests that can refuse the click and before any painting
    // state is set. When it is refused, Painting is not switched on, so the move and release that
    // follow change nothing.
    if (!TakeEditLock())
        return;
    PaintPaletteRow = WorkBtnPanel->Row();
    Painting = true;
    PaintRow = r;
    PaintCol = c;
    if (button == Qt::LeftButton) {
        const QString cell = EditGrid2->Cells(c, r);
        // Ctrl picks up the clicked cell's code: if the cell shows "12" and palette row 3 holds
        // 12, row 3 becomes the current one and the drag goes on painting 12. A code not in the
        // palette leaves the choice as it was.
        if (shift.testFlag(Qt::ControlModifier) && !cell.isEmpty() && SelectWorkButton(cell))
            PaintPaletteRow = WorkBtnPanel->Row();
        paintSlot(c, r);
    } else if (button == Qt::RightButton) {
        EditGrid2->setCells(c, r, QString());
        EditGrid2->FocusCell(c, r);
        EditGrid2->InvalidateCell(c, r);
    }
}

void TfmStSpec::EditGrid2MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y)
{
    if (!Painting || CurrentBasicInf.Lock_04)
        return;
    int c = -1;
    int r = -1;
    EditGrid2->MouseToCell(x, y, c, r);
    if (c < 0 || c >= SlotCount || r < 0 || PaintRow < 0 || PaintRow >= EditGrid2->RowCount())
        return;
    // The drag stays on the row on which it began.
    if (buttons & Qt::LeftButton) {
        // Move events can skip slots when the mouse is fast, so the column kept in PaintCol is
        // handed over together with the present one rather than painting just the slot under the
        // pointer.
        PaintDraggedSlots(PaintCol, c, [this](int col) { paintSlot(col, PaintRow); });
        EditGrid2->FocusCell(c, PaintRow);
    } else if (buttons & Qt::RightButton) {
        PaintDraggedSlots(PaintCol, c, [this](int col) {
            EditGrid2->setCells(col, PaintRow, QStringLiteral("0"));
            EditGrid2->InvalidateCell(col, PaintRow);
        });
        EditGrid2->FocusCell(c, PaintRow);
    } else if (EditGrid2->Row() != PaintRow) {
        // With neither button down nothing is painted; the current row is merely brought back to
        // the row of the drag.
        EditGrid2->FocusCell(EditGrid2->Col(), PaintRow);
    }
}

// Completes a painting that EditGrid2MouseDown began. The whole row is read back from the cells,
// not just the dragged slots, so PlanSlots and the shown texts agree before RecalcRow and then
// RecalcTotals run.
void TfmStSpec::EditGrid2MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    if (!Painting || CurrentBasicInf.Lock_04)
        return;
    // Clears the flag however the method is left, also when a recalculation throws; otherwise
    // later mouse moves would go on painting.
    const auto done = qScopeGuard([this] { Painting = false; });
    TMyData *d = rowData(PaintRow);
    if (d) {
        // A slot is stored in one byte, so the number is held to 0 to 255 before the cast: 300
        // becomes 255 and not 44, and -1 becomes 0 and not 255.
        for (int i = 0; i < SlotCount; ++i)
            d->PlanSlots[size_t(i)] = quint8(qBound(0, textToInt(EditGrid2->Cells(i, PaintRow)), 255));
        RecalcRow(PaintRow);
    }
    RecalcTotals();
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        g->viewport()->update();
}

// ---------------------------------------------------------------------------
// The name grid

void TfmStSpec::EditGrid1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (CurrentBasicInf.Lock_04)
        return;
    int c = -1;
    int r = -1;
    EditGrid1->MouseToCell(x, y, c, r);
    if (button == Qt::LeftButton && c == 1 && r >= 0) {
        // The copy tick is the text "1" in hidden column 6, an empty text meaning not ticked. It
        // lives in the grid, so it moves with its row.
        auto ticked = [this](int row) { return EditGrid1->Cells(6, row) == QStringLiteral("1"); };
        auto toggle = [&](int row) { EditGrid1->setCells(6, row, ticked(row) ? QString() : QStringLiteral("1")); };
        if (shift.testFlag(Qt::ControlModifier)) {
            toggle(r);
        } else if (shift.testFlag(Qt::ShiftModifier)) {
            // The clicked row is ticked first, then the range from the topmost ticked row down to
            // it is filled. With row 2 ticked, a Shift click on row 6 ticks rows 2 to 6; ticks
            // further down stay as they are.
            toggle(r);
            int first = 0;
            for (int i = 0; i < EditGrid1->RowCount(); ++i)
                if (ticked(i)) {
                    first = i;
                    break;
                }
            for (int i = first; i <= r; ++i)
                EditGrid1->setCells(6, i, QStringLiteral("1"));
        } else {
            // A plain click clears the ticks of all rows, the clicked one included.
            for (int i = 0; i < EditGrid1->RowCount(); ++i)
                EditGrid1->setCells(6, i, QString());
        }
        EditGrid1->viewport()->update();
    }
    // The column is kept when the row changes, but held to 2 at most, the last one OnSelectCell
    // accepts. The menu opens in edit state 3 alone, even over the row that is already current.
    if (button == Qt::RightButton && m_editState == 3) {
        // The row commands act on the current row: the row right-clicked
        // becomes it first, as the menu opens over it.
        if (r >= EditGrid1->FixedRows() && r < EditGrid1->RowCount() && r != EditGrid1->Row())
            EditGrid1->FocusCell(qBound(EditGrid1->FixedCols(), EditGrid1->Col(), 2), r);
        PopupMenu1->popup(EditGrid1->viewport()->mapToGlobal(QPoint(x, y)));
    }
}

void TfmStSpec::EditGrid1MouseMove(int x, int y)
{
    if (m_viewMode != 0)
        return;
    int c = -1;
    int r = -1;
    EditGrid1->MouseToCell(x, y, c, r);
    // Away from columns 0 to 2 no row is looked up, and the status text of the last employee
    // stays.
    const TMyData *d = c >= 0 && c <= 2 ? rowData(r) : nullptr;
    if (!d || !fmAMain)
        return;
    fmAMain->setPanelText(0,
        (*d)[TMyData::Code] + QStringLiteral("：") + (*d)[TMyData::Name] + QStringLiteral("　［区分］")
            + (*d)[TMyData::Employ] + QStringLiteral("　［部門］") + (*d)[TMyData::SecName]
            + QStringLiteral("　［所属］") + (*d)[TMyData::BelongName] + QStringLiteral("　［作業］")
            + (*d)[TMyData::WorkName] + QStringLiteral("　［性別］") + (*d)[TMyData::Sex]);
}

void TfmStSpec::EditGrid1MouseUp()
{
    if (EditGrid1->Col() == 1 && !CurrentBasicInf.Lock_04)
        EditGrid1->viewport()->update();
}

void TfmStSpec::EditGrid1DblClick()
{
    const int r = EditGrid1->Row();
    // Column 2 shows the pattern name. Edit state and row lock are tested here as they are for
    // painting, so a double click on a locked row opens nothing.
    if (EditGrid1->Col() == 2 && m_editState == 3 && rowData(r) && !rowLocked(rowData(r)))
        ChoosePatternForRow();
}

void TfmStSpec::EditGrid1RowMoved(int from, int to)
{
    // The row objects move with their rows of the time bar.
    MoveGridRow(EditGrid2, from, to);
    // The name grid has moved its own row by now. Both other grids must follow, because one row
    // index stands for the same person in all three, and painting, notes and recalculation rely on
    // that.
    MoveGridRow(EditGrid3, from, to);
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        g->viewport()->update();
}

// ---------------------------------------------------------------------------
// The note

void TfmStSpec::EditGrid3SetEditText(int c, int r, const QString &value)
{
    // The note is the one column typed here. An unchanged text returns before TakeEditLock, so
    // opening and closing an editor neither takes the lock nor marks the row.
    if (c != 10 || value == OldCellText)
        return;
    if (TakeEditLock()) {
        EditGrid1->setCells(4, r, QStringLiteral("*"));
        if (TMyData *d = rowData(r))
            (*d)[TMyData::Note] = value;
        // The accepted text becomes the new starting text, so a repeated call with the same value
        // does nothing and a later refusal goes back to this value rather than an older one.
        OldCellText = value;
    } else {
        revertCell(EditGrid3, c, r, OldCellText);
    }
}

void TfmStSpec::EditGrid3ListBoxClick(int c, int r, const QString &text)
{
    QApplication::processEvents();
    if (text == OldCellText)
        return;
    if (!TakeEditLock()) {
        EditGrid3->setCells(c, r, OldCellText);
        return;
    }
    // The row object is fetched after the lock, not before, and checked again, as ChooseNoteColor
    // does for a row that may be gone by then.
    TMyData *d = rowData(r);
    if (!d)
        return;
    // A note found in the note table brings its colour along. For a text not in the table the row
    // keeps the colour it had.
    DbTable *notes = dm1 ? dm1->tbNote : nullptr;
    if (notes && notes->isActive() && notes->locate(QStringLiteral("Name"), text))
        (*d)[TMyData::NoteRGB] = notes->fieldByName(QStringLiteral("Color1"))->asString();
    (*d)[TMyData::Note] = text;
    EditGrid1->setCells(4, r, QStringLiteral("*"));
    OldCellText = text;
}

void TfmStSpec::EditGrid3MouseUp(Qt::MouseButton button)
{
    if (button == Qt::RightButton && m_viewMode == 0 && Btn_Memo->isChecked() && !CurrentBasicInf.Lock_04)
        ChooseNoteColor();
}

// ---------------------------------------------------------------------------
// Man-hour entry

void TfmStSpec::NinjiGrid2SetEditText(int c, int r, const QString &value)
{
    if (value == OldManHourText)
        return;
    bool ok = false;
    try {
        if (TakeEditLock()) {
            // The starting text moves on only after the calculation has succeeded. A refused lock
            // and an exception therefore both reach the revert below with the old figure still in
            // OldManHourText.
            CalcManHourFigures();
            OldManHourText = value;
            ok = true;
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    if (!ok)
        revertCell(NinjiGrid2, c, r, OldManHourText);
}

// ---------------------------------------------------------------------------
// Tabs

void TfmStSpec::TabSet1MouseUp()
{
    workGrid1->GridColumns()->GetItem(0)->setCaption(
        TabSet1->currentIndex() == 1 ? QStringLiteral("作業") : QStringLiteral("所属"));
    try {
        // The rows depend on the tab, so their layout is rebuilt before the staffing, the totals
        // and the chart are brought up to date. If one step throws, the rest are skipped.
        BuildGroupTotalsLayout();
        LoadStandardStaffing();
        UpdateHourlyTotals();
        UpdateStaffChart();
        ArrangePanels();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    // Outside the try block, so the chosen tab is remembered and the grids are repainted even when
    // loading its figures failed.
    if (IniSettings)
        IniSettings->writeInteger(QStringLiteral("Display"), QStringLiteral("TabSet1"), TabSet1->currentIndex());
    EditGrid2->viewport()->update();
    workGrid2->viewport()->update();
    if (!PaintPanel2->isHidden())
        StrGridEx1->viewport()->update();
}

void TfmStSpec::TabSet2Click()
{
    // Tab and page are matched by index alone, so the pages must stand in the same order as the
    // tabs. TabSet3 and Notebook1 work the same way.
    Notebook2->setCurrentIndex(TabSet2->currentIndex());
}

void TfmStSpec::TabSet3Click()
{
    Notebook1->setCurrentIndex(TabSet3->currentIndex());
}

// ---------------------------------------------------------------------------
// Scrolling in step

void TfmStSpec::SyncRowGrids(TStrGridEx *source)
{
    // Setting the top row of another grid fires its own OnTopLeftChanged, which leads back here.
    // The flag ends that round, and the scope guard clears it on every way out.
    if (m_syncing)
        return;
    m_syncing = true;
    const auto done = qScopeGuard([this] { m_syncing = false; });
    // The name columns never scroll sideways: their grid has no scroll bar
    // to bring them back.
    if (EditGrid1->LeftCol() != EditGrid1->FixedCols())
        EditGrid1->setLeftCol(EditGrid1->FixedCols());
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        if (g != source && g->TopRow() != source->TopRow())
            g->setTopRow(source->TopRow());
}

void TfmStSpec::SyncWorkGrids(TStrGridEx *source)
{
    if (m_syncing)
        return;
    m_syncing = true;
    const auto done = qScopeGuard([this] { m_syncing = false; });
    // Only the top rows are matched here; the sideways position is left to
    // workGrid2TopLeftChanged.
    for (TStrGridEx *g : {workGrid1, workGrid2, workGrid3})
        if (g != source && g->TopRow() != source->TopRow())
            g->setTopRow(source->TopRow());
}

void TfmStSpec::totalGrid2TopLeftChanged()
{
    const int x = totalGrid2->LeftCol();
    for (TStrGridEx *g : {CaptionGrid2, workGrid2, NinjiGrid2})
        if (g->LeftCol() != x)
            g->setLeftCol(x);
    // These grids have four columns to each column of the totals: with totalGrid2 starting at
    // column 3, they start at column 12. A change in the number of slots per hour would have to be
    // made here and in workGrid2TopLeftChanged alike.
    for (TStrGridEx *g : {TimebarGrid2, EditGrid2, StrGridEx1})
        if (g->LeftCol() != 4 * x)
            g->setLeftCol(4 * x);
    EditGrid2->viewport()->update();
    StrGridEx1->viewport()->update();
}

void TfmStSpec::workGrid2TopLeftChanged()
{
    // No flag guards this pair of handlers. They call each other through totalGrid2 and workGrid2,
    // and the round ends because a grid already at the wanted column is not set again, so those
    // comparisons must stay.
    const int x = workGrid2->LeftCol();
    // NinjiGrid2 and StrGridEx1 are not set here: they follow through totalGrid2, whose own
    // handler moves them when its left column changes.
    for (TStrGridEx *g : {CaptionGrid2, totalGrid2})
        if (g->LeftCol() != x)
            g->setLeftCol(x);
    for (TStrGridEx *g : {TimebarGrid2, EditGrid2})
        if (g->LeftCol() != 4 * x)
            g->setLeftCol(4 * x);
}
