// The monthly view's grid: painting of the month cells, mouse editing with
// the pattern list, cell locks and the grid's pop-up menu.
#include "shiftplan/uStSpec.h"

#include "controls/GridUtils.h"
#include "controls/StrGridEx.h"
#include "core/ColorUtils.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/ShellSeams.h"
#include "shell/uAMain.h"
#include "shiftplan/uSelectptn.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QScopeGuard>

namespace {

// Columns from here on hold employee data, not days: this one leads the status-panel line of
// MonthGridMouseMove, 42 to 45 and 52 supply the rest of it, and 46 to 51 hold the colours used
// for the name cell.
constexpr int CodeColumn = 41;

QColor qc(TColor color)
{
    return toQColor(color);
}

// Points that keep a 9-point text's pixel height on any screen.
QFont cellFont(const QWidget *w, const QString &family)
{
    QFont f = w->font();
    f.setFamily(family);
    // 864 is 9 points times 96 DPI. At 96 DPI this gives 9 points and at 144 DPI 6 points, both 12
    // pixels high. The two qMax calls guard against a zero DPI and a zero point size.
    f.setPointSize(qMax(1, int(std::lround(864.0 / qMax(1, w->logicalDpiY())))));
    return f;
}

// Text that is not a whole decimal number, the empty text included, gives the fallback. A stored
// "0" does count as a colour and gives black.
TColor colorOrDefault(const QString &text, TColor fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? TColor(value) : fallback;
}

void centred(QPainter &canvas, const QRect &rect, const QString &text, TColor color)
{
    canvas.setPen(qc(color));
    canvas.drawText(rect, int(Qt::AlignCenter | Qt::TextSingleLine), text);
}

} // namespace

// Meant to run once per form, after its grids and check boxes exist. A second run would connect
// the check boxes twice and build a second menu.
void TfmStSpec::installMonthHandlers()
{
    MonthGrid->setDefaultDrawing(false);
    MonthGrid->setFixedCols(1);
    MonthGrid->OnDrawCell
        = [this](TStrGridEx *g, QPainter &canvas, int c, int r, const QRect &rect, TGridDrawState state) {
              MonthGridDrawCell(g, canvas, c, r, rect, unsigned(state.toInt()));
          };
    MonthGrid->OnMouseDown = [this](TStrGridEx *, Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        // Qt does not support exceptions leaving an event handler, so a failure during a press
        // ends here as a message.
        try {
            MonthGridMouseDown(b, s, x, y);
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
    };
    MonthGrid->OnMouseMove = [this](TStrGridEx *, Qt::MouseButtons b, Qt::KeyboardModifiers, int x, int y) {
        try {
            MonthGridMouseMove(b, x, y);
        } catch (...) {
            // A hint is not worth an error: the status panel keeps its text.
        }
    };
    MonthGrid->OnMouseUp
        = [this](TStrGridEx *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { MonthGridMouseUp(); };
    connect(MonthEditCheck, &QCheckBox::clicked, this, [this] { MonthEditCheckClick(); });
    connect(CellLock, &QCheckBox::clicked, this, [this] { CellLockClick(); });
    connect(WorktotalCheck, &QCheckBox::clicked, this, [this] { WorktotalCheckClick(); });
    // The five summary grids share one painter and, like MonthGrid below, report their scrolling
    // to SyncMonthGrids. The source argument tells it which grid moved.
    for (TStrGridEx *g : {StrGridEx2, StrGridEx3, StrGridEx4, StrGridEx5, StrGridEx6}) {
        g->OnDrawCell = [this](TStrGridEx *s, QPainter &canvas, int c, int r, const QRect &rect, TGridDrawState state) {
            SummaryGridDrawCell(s, canvas, c, r, rect, unsigned(state.toInt()));
        };
        g->OnTopLeftChanged = [this](TStrGridEx *source) { SyncMonthGrids(source); };
    }
    MonthGrid->OnTopLeftChanged = [this](TStrGridEx *source) { SyncMonthGrids(source); };

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // The member is taken by reference to the pointer, so the new action lands in the form's own
    // field. The command is a member function pointer, which lets one helper serve the four edit
    // commands.
    auto item = [this](QAction *&member, const char *name, const QString &caption, const QKeySequence &keys,
                    void (TfmStSpec::*command)()) {
        member = PopupMenu2->addAction(caption);
        member->setObjectName(QString::fromLatin1(name));
        member->setShortcut(keys);
        member->setShortcutContext(Qt::WidgetShortcut);
        // A WidgetShortcut fires only while a widget holding the action has the focus. Without
        // adding it to the grid as well, Ctrl+Z, X, C and V would work from the menu widget alone.
        MonthGrid->addAction(member);
        // The command is captured by value because the helper's parameters are gone by the time
        // the action fires.
        connect(member, &QAction::triggered, this, [this, command] { (this->*command)(); });
    };
    item(eSpecMonthUndo, "eSpecMonthUndo", QStringLiteral("元に戻す"), QKeySequence(Qt::CTRL | Qt::Key_Z),
        &TfmStSpec::UndoSelection);
    item(eSpecMonthClear, "eSpecMonthClear", QStringLiteral("クリア"), QKeySequence(Qt::CTRL | Qt::Key_X),
        &TfmStSpec::ClearSelection);
    item(eSpecManthCopy, "eSpecManthCopy", QStringLiteral("コピー"), QKeySequence(Qt::CTRL | Qt::Key_C),
        &TfmStSpec::CopySelection);
    item(eSpecMonthPaste, "eSpecMonthPaste", QStringLiteral("貼り付け"), QKeySequence(Qt::CTRL | Qt::Key_V),
        &TfmStSpec::PasteSelection);
    PopupMenu2->addSeparator();
    // The jumps to the daily and per-person views are the commands unit's.
    QAction *n1 = PopupMenu2->addAction(QStringLiteral("日別へジャンプ"));
    n1->setObjectName(QStringLiteral("N1"));
    connect(n1, &QAction::triggered, this, [this] { N1Click(); });
    QAction *n2 = PopupMenu2->addAction(QStringLiteral("個人別へジャンプ"));
    n2->setObjectName(QStringLiteral("N2"));
    connect(n2, &QAction::triggered, this, [this] { N2Click(); });

    // The screen's own queries on the period copies and the memory tables.
    auto query = [this](DbQuery *&member, const char *name) {
        // The query object is created even when dm1 is null, so the four members are set after
        // this method whether or not there is a database.
        member = new DbQuery(dm1 ? dm1->dbDatabase1 : nullptr, this);
        member->setObjectName(QString::fromLatin1(name));
    };
    query(tbSpecMonth, "tbSpecMonth");
    query(tbSpecMonthTime, "tbSpecMonthTime");
    query(tbCalc, "tbCalc");
    query(tbMemCopy, "tbMemCopy");
}

// ---------------------------------------------------------------------------
// Painting

void TfmStSpec::MonthGridDrawCell(TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect, unsigned state)
{
    // The cases run from the outside in: row 0 holds day numbers, row 1 weekdays, column 0 names.
    // Each of these returns, so the code from the monthCell lookup onwards deals with plan cells,
    // c of 1 or more and r of 2 or more.
    const TColor border = sender->FixBorderColor();
    const QDate day = MonthColumnDate(c);
    canvas.setFont(cellFont(sender, QStringLiteral("Meiryo UI")));
    if (r == 0) {
        if (c == 0) {
            DrawGradientCell(canvas, rect, border);
            centred(canvas, rect.adjusted(0, 4, 0, -4), sender->Cells(c, r), clBlack);
        } else {
            // Today's column is inverted: the day's colour becomes the background and the number
            // turns white. On other days the same colour is used for the number.
            const bool today = day == Clock::today();
            DrawGradientCell(canvas, rect, today ? GetDayColor(day) : border);
            centred(canvas, rect.adjusted(0, 4, 0, -4), day.isValid() ? QString::number(day.day()) : QString(),
                today ? clWhite : GetDayColor(day));
        }
        return;
    }
    if (r == 1) {
        // The row 1 object of a column carries the holiday mark for the whole day. Column 0 is no
        // day and keeps the border colour.
        const TObjSpecMonth *mark = monthCell(c, 1);
        const bool holiday = c > 0 && mark && mark->marksHoliday();
        canvas.fillRect(rect, qc(holiday ? MonthHolidayColor : border));
        if (c == 0)
            centred(canvas, rect, sender->Cells(0, 1), clBlack);
        else if (day.isValid())
            centred(canvas, rect, Delphi::formatDateTime(QStringLiteral("ddd"), day), GetDayColor(day));
        return;
    }
    if (c == 0) {
        const QString name = sender->Cells(0, r);
        // A row without a name gets no painting here at all.
        if (name.isEmpty())
            return;
        TColor font = clBlack;
        TColor back = border;
        const int sort = CurrentBasicInf.StaffSort;
        if (sort >= 0 && sort <= 2) {
            // The colours come in pairs of font and background. Sort 0 uses columns 46 and 47,
            // sort 1 uses 48 and 49, sort 2 uses 50 and 51. An empty background falls back to a
            // light tint of the border colour.
            const int first = 46 + 2 * sort;
            font = colorOrDefault(sender->Cells(first, r), 0);
            back = colorOrDefault(sender->Cells(first + 1, r), BlendColor(150, clWhite, border));
        } else if (IniSettings && IniSettings->readBool(QStringLiteral("Display"), QStringLiteral("SexColor"), false)) {
            // Colouring by sex applies only when StaffSort is outside 0 to 2, so it cannot compete
            // with the colours of the sort group.
            const QString sex = sender->Cells(52, r);
            font = sex == QStringLiteral("男") ? clBlue : sex == QStringLiteral("女") ? clRed : clBlack;
        }
        canvas.fillRect(rect, qc(back));
        canvas.setPen(qc(font));
        canvas.drawText(rect.adjusted(4, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), name);
        return;
    }
    const TObjSpecMonth *cell = monthCell(c, r);
    if (!cell)
        return;
    canvas.setFont(cellFont(sender, QStringLiteral("ＭＳ ゴシック")));
    QString text;
    TColor font;
    TColor back;
    // This test must stay ahead of the others: the object of a day that is not offered may still
    // hold an abbreviation or hours, and these would otherwise be painted.
    if (!monthDayOffered(c, r)) {
        // After the employee's 退職日: drawn as a fixed cell, no day to plan.
        font = clBlack;
        back = sender->FixedColor();
    } else if (!cell->Abbrev.isEmpty()) {
        text = cell->Abbrev;
        font = cell->Color1;
        back = cell->Color2;
    } else if (cell->hours() > 0) {
        // Hours without a pattern abbreviation, so the general sign stands for them. A cell with
        // neither falls through to the sign for no shift.
        text = CurrentBasicInf.FreeChar0;
        font = CurrentBasicInf.ShFontColor;
        back = CurrentBasicInf.ShBackColor;
    } else {
        text = CurrentBasicInf.ShiftNoName;
        font = CurrentBasicInf.ShNoFontColor;
        back = CurrentBasicInf.ShNoBackColor;
    }
    canvas.fillRect(rect, qc(back));
    centred(canvas, rect, text, font);
    // The lock corner comes after the background, which would otherwise cover it.
    if (cell->locked()) {
        const TColor lockColor = IniSettings
            ? IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("CellLockColor"), 128)
            : 128;
        canvas.setPen(QPen(qc(lockColor), 1));
        canvas.setBrush(qc(lockColor));
        canvas.drawPolygon(QPolygon({rect.topLeft(), rect.topLeft() + QPoint(0, 4), rect.topLeft() + QPoint(4, 0)}));
    }
    if (state & gdSelected) {
        canvas.save();
        // The mode inverts the source and XORs it with what is there. With E1 per channel the
        // inverse is 1E, so a white cell (FF) turns to E1 and black text (00) to 1E: the shift
        // stays readable under the selection. The black pen inverts the pixels of the outline.
        canvas.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        canvas.setPen(QPen(Qt::black, 1));
        canvas.setBrush(qc(0xE1E1E1));
        canvas.drawRect(rect.adjusted(0, 0, -1, -1));
        canvas.restore();
    }
    // Qt counts Sunday as 7. The week's closing line lies at left + width, one pixel beyond the
    // cell, hence the clipping is switched off for it.
    if (day.isValid() && day.dayOfWeek() == 7) {
        canvas.save();
        canvas.setClipping(false);
        canvas.setPen(QPen(qc(BlendColor(80, sender->FixedColor(), clBlack)), 1));
        const int x = rect.left() + rect.width();
        canvas.drawLine(x, rect.top(), x, rect.top() + rect.height() + 1);
        canvas.restore();
    }
    // The focus frame comes last so that neither the selection nor the lock corner covers it.
    if (state & gdFocused) {
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(QPen(Qt::red, 1));
        canvas.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

// ---------------------------------------------------------------------------
// Mouse editing

void TfmStSpec::setMonthCellLock(int c, int r, bool locked)
{
    // Callers take the edit lock first; this method does not ask for it. Cells without an object
    // and days not offered are skipped, so a caller may pass through a whole rectangle unchecked.
    TObjSpecMonth *cell = monthCell(c, r);
    if (!cell || !monthDayOffered(c, r))
        return;
    (*cell)[TObjSpecMonth::RecogFlg] = locked ? QStringLiteral("-1") : QStringLiteral("0");
    // Kept apart from Changed, which marks an edited pattern. It is set even if the cell already
    // had the wanted lock state.
    cell->LockChanged = true;
}

// Serves the presses on names and headers, with inclusive bounds. While CellLock is ticked the
// left button locks the range and the right button unlocks it; otherwise the left button selects
// it and other buttons do nothing.
void TfmStSpec::lockOrSelect(int left, int top, int right, int bottom, Qt::MouseButton button)
{
    const TGridRect cells {left, top, right, bottom};
    // Row 2 is the first employee row; if it has no name, the grid is taken as having no
    // employees.
    const bool employees = monthRowHasName(2);
    if (CellLock->isChecked()) {
        // TakeEditLock stands last so that the edit lock is requested only for a press that can
        // change something.
        if (!employees || (button != Qt::LeftButton && button != Qt::RightButton) || !TakeEditLock())
            return;
        for (int r = cells.Top; r <= cells.Bottom; ++r)
            for (int c = cells.Left; c <= cells.Right; ++c)
                setMonthCellLock(c, r, button == Qt::LeftButton);
        return;
    }
    if (button == Qt::LeftButton)
        MonthGrid->setSelection(cells);
}

// False covers both a pattern that is not stored and a check that failed. Either way the user has
// been told, and the caller has to leave the cell as it is.
bool TfmStSpec::monthPatternStored(const QString &name)
{
    try {
        if (PatternStored(name))
            return true;
        ShowPatternNotStored(name);
        ReloadPatterns();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    return false;
}

void TfmStSpec::MonthGridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    // Cleared before any return, so a column remembered from an earlier drag cannot stretch the
    // selection after a press elsewhere.
    m_lockDragColumn = -1;
    if (CurrentBasicInf.Lock_04)
        return;
    int c = -1;
    int r = -1;
    MonthGrid->MouseToCell(x, y, c, r);
    const int lastCol = MonthGrid->ColCount() - 1;
    const int lastRow = MonthGrid->RowCount() - 1;
    if (c < 0 || r < 0)
        return;
    if (c >= 1 && r >= 2) {
        TObjSpecMonth *cell = monthCell(c, r);
        if (!cell)
            return;
        const bool edit = MonthEditCheck->isChecked();
        const bool offered = monthDayOffered(c, r);
        // Ctrl with the left button works the other way round from painting: it picks the cell's
        // pattern in the list. It changes no cell, so it needs no edit lock and works on locked
        // cells too.
        if (edit && button == Qt::LeftButton && shift.testFlag(Qt::ControlModifier)) {
            if (!cell->PatternName.isEmpty())
                SelectPatternRow(cell->PatternName);
            return;
        }
        if (edit && button == Qt::LeftButton) {
            // The cheap tests come first and TakeEditLock last, so a refused cell does not cause a
            // request for the lock.
            if (cell->locked() || !monthRowHasName(r) || !offered || !TakeEditLock())
                return;
            const int p = tbPatternGrid->Row();
            // Column 1 of the pattern list is the name, columns 2 and 3 are its font and
            // background colours. A row outside the list gives an empty name, which leaves the
            // cell unchanged.
            const QString name = p >= 0 && p < tbPatternGrid->RowCount() ? tbPatternGrid->Cells(1, p) : QString();
            // Under a held lock the list is the one the change began with:
            // a pattern renamed or deleted elsewhere since is refused, and
            // the list shows the patterns as stored.
            if (!name.isEmpty() && !monthPatternStored(name))
                return;
            if (!name.isEmpty()) {
                // The cell keeps the name cut to a limit of 6, while the abbreviation is looked up
                // under the uncut name.
                cell->PatternName = Codec::cutCp932(name, 6);
                GetPatternAbbreviation(name, cell->Abbrev);
                cell->Color1 = colorOrDefault(tbPatternGrid->Cells(2, p), 0);
                cell->Color2 = colorOrDefault(tbPatternGrid->Cells(3, p), 0);
                (*cell)[TObjSpecMonth::Shift] = cell->PatternName;
                cell->Changed = true;
                // The pattern is applied after the cell has its new name, and the totals follow
                // after that. They are refreshed at once only while WorktotalCheck is ticked.
                ApplyPatternToMonthCell(c, r);
                if (WorktotalCheck->isChecked())
                    UpdateMonthWorkTotalsAt(c, r);
            }
        } else if (edit && button == Qt::RightButton) {
            // The focus moves to the cell even if the clearing below is then refused.
            MonthGrid->FocusCell(c, r);
            if (cell->locked() || !monthRowHasName(r) || !offered || !TakeEditLock())
                return;
            cell->emptyPattern();
            cell->Changed = true;
            UpdateMonthCalcCache(c, r);
            if (WorktotalCheck->isChecked())
                UpdateMonthWorkTotalsAt(c, r);
        } else if (!edit && button == Qt::RightButton) {
            // The menu belongs to the mode without editing, since in edit mode the right button
            // clears the cell. popup() expects screen coordinates, hence the mapping.
            PopupMenu2->popup(MonthGrid->viewport()->mapToGlobal(QPoint(x, y)));
        }
        // Edit mode reaches this too: with both boxes ticked, a left press on an unlocked cell
        // first places the pattern and then locks the cell.
        if (CellLock->isChecked() && monthRowHasName(2) && button == Qt::LeftButton && TakeEditLock())
            setMonthCellLock(c, r, !cell->locked());
        return;
    }
    if (c == 0 && r >= 2) {
        lockOrSelect(1, r, lastCol, r, button);
    } else if (c >= 1 && r <= 1) {
        // A column drag starts here for selecting only. In lock mode the press already locks or
        // unlocks the column, so no start column is kept.
        m_lockDragColumn = CellLock->isChecked() ? -1 : c;
        lockOrSelect(c, 2, c, lastRow, button);
    } else if (c == 0 && r <= 1) {
        lockOrSelect(1, 2, lastCol, lastRow, button);
    }
}

// Changes no plan data. It writes the hint for the name or cell under the pointer and widens a
// column selection begun in the header rows.
void TfmStSpec::MonthGridMouseMove(Qt::MouseButtons buttons, int x, int y)
{
    int c = -1;
    int r = -1;
    MonthGrid->MouseToCell(x, y, c, r);
    if (c < 0 || r < 0)
        return;
    if (c == 0 && r >= 2) {
        if (!monthRowHasName(r) || !fmAMain)
            return;
        // Reads another column of the same row, so the line below can be put together from the
        // employee's data columns.
        auto cell = [this, r](int col) { return MonthGrid->Cells(col, r); };
        fmAMain->setPanelText(0,
            cell(CodeColumn) + QStringLiteral("：") + cell(0) + QStringLiteral("　［区分］") + cell(45)
                + QStringLiteral("　［部門］") + cell(42) + QStringLiteral("　［所属］") + cell(43)
                + QStringLiteral("　［作業］") + cell(44) + QStringLiteral("　［性別］") + cell(52));
    } else if (c >= 1 && r >= 2) {
        const TObjSpecMonth *cell = monthCell(c, r);
        if (!cell || !fmAMain)
            return;
        QString hint = cell->PatternName + QStringLiteral("　");
        const QString &start = (*cell)[TObjSpecMonth::StartTime];
        const QString &end = (*cell)[TObjSpecMonth::EndTime];
        // Equal start and end mean that there is no working time, so the hint ends after the
        // pattern name.
        if (start != end)
            hint += HoursTextToTime(start, CurrentBasicInf.Later) + QStringLiteral("～")
                + HoursTextToTime(end, CurrentBasicInf.Later);
        fmAMain->setPanelText(0, hint);
    } else if (c >= 1 && r <= 1 && (buttons & Qt::LeftButton) && !CellLock->isChecked() && m_lockDragColumn >= 1) {
        // The pressed column stays the fixed end and may lie on either side: pressed at 8 and
        // dragged back to 5, the selection runs from 5 to 8. It covers the employee rows down to
        // the last.
        MonthGrid->setSelection(
            TGridRect {qMin(m_lockDragColumn, c), 2, qMax(m_lockDragColumn, c), MonthGrid->RowCount() - 1});
    }
}

void TfmStSpec::MonthGridMouseUp()
{
    if (!CurrentBasicInf.Lock_04)
        MonthGrid->viewport()->update();
}

void TfmStSpec::MonthEditCheckClick()
{
    TGridOptions options = MonthGrid->Options();
    // In edit mode a drag must not open a range selection, because there the left button places
    // patterns.
    options.setFlag(goRangeSelect, !MonthEditCheck->isChecked());
    MonthGrid->setOptions(options);
}

void TfmStSpec::CellLockClick()
{
    if (BusyFlag) {
        // The box ticks itself before it tells; while another command runs
        // nothing asks the password, so it does not stay ticked.
        if (CellLock->isChecked())
            CellLock->setChecked(false);
        return;
    }
    BusyGuard busy;
    // Unticking needs no password; only switching the lock mode on asks for it.
    if (!CellLock->isChecked())
        return;
    try {
        QString password;
        bool guarded = false;
        DbTable *basic = dm1 ? dm1->tbBasicInf : nullptr;
        if (basic && basic->isActive() && !basic->isEmpty()) {
            password = basic->fieldByName(QStringLiteral("Password"))->asString();
            guarded = basic->fieldByName(QStringLiteral("Lock_08"))->asBoolean();
        }
        // setChecked does not emit clicked, so taking the tick back does not call this handler
        // again.
        if (!ShellSeams::askOperatorPassword(password, guarded))
            CellLock->setChecked(false);
    } catch (const std::exception &e) {
        // The tick is removed before the message appears, so lock mode is not left on after a
        // failed check.
        CellLock->setChecked(false);
        ShowDatabaseError(e);
    }
}
