/*
 * Edits the stored work patterns, one per grid row, where the row number doubles as the stored ID.
 * A pattern is spread over three grids side by side: EditGrid1 holds the name, EditGrid2 the slot
 * codes, four to an hour column, and EditGrid3 the derived times, the colours and the note, so
 * rows must move, clear and scroll in all three together. LoadPatterns reads the slots and then
 * derives the times from them; writePatterns replaces the whole table with the named rows. Edits
 * are kept only when LockMasterTable succeeds, and its reactions reload the grids. The palette
 * supplies both the code that the mouse paints and the colour in which a code is drawn.
 */
#include "masters/uMtPattern.h"

#include "controls/GridUtils.h"
#include "core/CellWidth.h"
#include "core/ColorUtils.h"
#include "core/DatabaseChecks.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/MarkerLines.h"
#include "core/PlannedTimes.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "masters/MasterEditing.h"
#include "platform/Codec.h"
#include "platform/DelphiFormat.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Stands in for a background colour that is empty, both when drawing and when saving.
constexpr TColor White = 16777215;
// The limit is counted in CP932 bytes, not characters: six bytes hold three double-byte characters
// or six single-byte ones.
constexpr int NameBytes = 6;
constexpr int RowHeight = 20;

// Range selection is taken out of the options, so that dragging the mouse in a grid does not mark
// a block of cells; EditGrid2 uses the drag for painting.
TStrGridEx *makeGrid(
    QWidget *parent, const char *name, int cols, int rows, int fixedCols, int fixedRows, TScrollStyle scroll)
{
    auto *g = new TStrGridEx(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setColCount(cols);
    g->setRowCount(rows);
    g->setFixedCols(fixedCols);
    g->setFixedRows(fixedRows);
    g->setDefaultRowHeight(RowHeight);
    g->setScrollBars(scroll);
    g->setOptions(g->Options() & ~TGridOptions(goRangeSelect));
    return g;
}

// A title grid: one caption row over its data grid.
TStrGridEx *makeTitleGrid(QWidget *parent, const char *name, int cols)
{
    TStrGridEx *g = makeGrid(parent, name, cols, 2, 0, 1, ssNone);
    // Of the two rows only the fixed caption row is to be seen: the height of -1 leaves the data
    // row no room, and the fixed height below allows for one row and the frame.
    g->setRowHeights(1, -1);
    g->setFixedHeight(RowHeight + 2 * g->frameWidth() + 1);
    g->setFocusPolicy(Qt::NoFocus);
    return g;
}

void setPanelColor(QWidget *w, TColor color)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, toQColor(color));
    w->setPalette(pal);
}

// Gives the point size that keeps the text about 12 pixels high at any resolution, as 864 is 12 *
// 72: at 96 dpi the result is 9 points, at 144 dpi it is 6. The lower bound of 1 keeps a reported
// dpi of 0 from dividing by zero.
int headerFontSize(const QWidget *w)
{
    const int dpi = std::max(1, w->logicalDpiY());
    return int(std::lround(864.0 / dpi));
}

} // namespace

// Builds the widgets and connects the handlers but reads no data; showEvent does that, so the
// grids stay empty until the form is first shown.
TfmMtPattern::TfmMtPattern(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("fmMtPattern"));
    setWindowTitle(QStringLiteral("勤務パターン"));
    fmMtPattern = this;

    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(2);

    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("Panel1"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    WorkBtnGrid = makeGrid(left, "WorkBtnGrid", 2, 6, 0, 1, ssVertical);
    WorkBtnGrid->setOptions((WorkBtnGrid->Options() | goRowSelect) & ~TGridOptions(goEditing));
    WorkBtnGrid->setColWidths(0, 10);
    WorkBtnGrid->setColWidths(1, 94);
    WorkBtnGrid->setFixedWidth(10 + 94 + 6 + 2 * WorkBtnGrid->frameWidth() + 18);
    leftLayout->addWidget(WorkBtnGrid);
    main->addWidget(left);

    auto *centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("Panel2"));
    auto *grid = new QGridLayout(centre);
    grid->setContentsMargins(0, 2, 0, 2);
    grid->setSpacing(0);
    TitleGrid1 = makeTitleGrid(centre, "TitleGrid1", 2);
    EditGrid1 = makeGrid(centre, "EditGrid1", 2, PatternRows, 1, 0, ssNone);
    TitleGrid2 = makeTitleGrid(centre, "TitleGrid2", 30);
    EditGrid2 = makeGrid(centre, "EditGrid2", SlotCols, PatternRows, 0, 0, ssNone);
    // Used for its horizontal scroll bar: the single row is one pixel high, and the 30 columns
    // match those of TitleGrid2, so scrolling goes by whole hours.
    ScrollGrid = makeGrid(centre, "ScrollGrid", 30, 1, 0, 0, ssHorizontal);
    ScrollGrid->setDefaultRowHeight(1);
    ScrollGrid->setFixedHeight(20);
    ScrollGrid->setFocusPolicy(Qt::NoFocus);
    for (TStrGridEx *g : {TitleGrid1, EditGrid1}) {
        g->setColWidths(0, 30);
        g->setColWidths(1, 50);
        g->setFixedWidth(30 + 50 + 2 + 2 * g->frameWidth());
    }
    TitleGrid1->GridColumns()->GetItem(0)->setCaption(QStringLiteral("#"));
    TitleGrid1->GridColumns()->GetItem(1)->setCaption(QStringLiteral("勤務"));
    EditGrid1->setFixAutoNum(true);
    EditGrid1->setOptions(EditGrid1->Options() | goEditing | goRowMoving);
    EditGrid1->GridColumns()->GetItem(1)->setAlignment(taCenter);
    grid->addWidget(TitleGrid1, 0, 0);
    grid->addWidget(EditGrid1, 1, 0);
    grid->addWidget(TitleGrid2, 0, 1);
    grid->addWidget(EditGrid2, 1, 1);
    grid->addWidget(ScrollGrid, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    main->addWidget(centre, 1);

    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("Panel3"));
    right->setFixedWidth(360);
    m_right = right;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 2, 2, 2);
    rightLayout->setSpacing(0);
    TitleGrid3 = makeTitleGrid(right, "TitleGrid3", 6);
    EditGrid3 = makeGrid(right, "EditGrid3", 6, PatternRows, 0, 0, ssVertical);
    EditGrid3->setOptions(EditGrid3->Options() | goEditing);
    const char *captions[6] = {"出社", "退社", "日計", "文字", "背景", "備考"};
    for (int c = 0; c < 6; ++c) {
        TitleGrid3->GridColumns()->GetItem(c)->setCaption(QString::fromUtf8(captions[c]));
        // Only the note is typed in. The times come from the slots, and the two colours are chosen
        // by double-click through pickColor.
        EditGrid3->GridColumns()->GetItem(c)->setCanEdit(c == NoteCol);
    }
    EditGrid3->GridColumns()->GetItem(NoteCol)->setAlignment(taLeftJustify);
    rightLayout->addWidget(TitleGrid3);
    rightLayout->addWidget(EditGrid3, 1);
    auto *bottom = new QWidget(right);
    bottom->setFixedHeight(20);
    rightLayout->addWidget(bottom);
    main->addWidget(right);

    // In this order the commands insert an empty row, remove the row and empty the row in place.
    PopupMenu1 = MakeRowCommandMenu(
        EditGrid1, [this] { N1Click(); }, [this] { N2Click(); }, [this] { N3Click(); });

    // --- Handlers.
    EditGrid1->OnSelectCell = [](TStrGridEx *g, int col, int, bool &) {
        g->setOptions(col == 1 ? g->Options() | goEditing : g->Options() & ~TGridOptions(goEditing));
    };
    EditGrid1->OnSetEditText = [](TStrGridEx *g, int col, int row, const QString &value) {
        // Four double-byte characters take 8 bytes and are cut back to three. The cell is written
        // again only when something was cut.
        const QString cut = Codec::cutCp932(value, NameBytes);
        if (cut != value)
            g->setCells(col, row, cut);
    };
    EditGrid1->OnRowMoved = [this](TStrGridEx *, int from, int to) {
        // The move has so far taken place in EditGrid1 alone. The other two grids must repeat it
        // with the same from and to, or the name would stand beside another pattern's slots and
        // colours.
        if (LockMasterTable()) {
            MoveGridRow(EditGrid2, from, to);
            MoveGridRow(EditGrid3, from, to);
        } else {
            // A name alone must not move away from its slots: without the
            // lock nothing was changed, so the stored patterns show again.
            ReloadPatterns();
        }
    };
    EditGrid1->OnDrawCell = [this](TStrGridEx *, QPainter &p, int c, int r, const QRect &rect, TGridDrawState) {
        drawName(p, c, r, rect);
    };
    EditGrid3->OnSelectCell = [](TStrGridEx *g, int col, int, bool &canSelect) {
        if (col > NoteCol) {
            canSelect = false;
            return;
        }
        g->setOptions(col == NoteCol ? g->Options() | goEditing : g->Options() & ~TGridOptions(goEditing));
    };
    EditGrid3->OnDblClick = [this](TStrGridEx *g) {
        if (g->Col() == FontCol || g->Col() == BrushCol)
            pickColor(g->Col(), g->Row());
    };
    EditGrid3->OnDrawCell = [this](TStrGridEx *, QPainter &p, int c, int r, const QRect &rect, TGridDrawState) {
        drawDetail(p, c, r, rect);
    };
    EditGrid2->OnSelectCell = [](TStrGridEx *g, int col, int, bool &canSelect) {
        // Dragging never scrolls the slot grid.
        canSelect = col >= g->LeftCol() && col <= g->LeftCol() + g->VisibleColCount() - 1;
    };
    EditGrid2->OnDrawCell = [this](TStrGridEx *, QPainter &p, int c, int r, const QRect &rect, TGridDrawState) {
        drawSlot(p, c, r, rect);
    };
    EditGrid2->OnMouseDown
        = [this](TStrGridEx *, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) { slotMouseDown(b, x, y); };
    EditGrid2->OnMouseMove
        = [this](TStrGridEx *, Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) { slotMouseMove(x, y); };
    EditGrid2->OnMouseUp = [this](TStrGridEx *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { slotMouseUp(); };
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        g->OnTopLeftChanged = [this](TStrGridEx *source) { syncTopRow(source); };
    ScrollGrid->OnTopLeftChanged = [this](TStrGridEx *g) {
        // An hour column covers four slots, so with hour column 8 at the left edge EditGrid2 must
        // begin at slot 32 to stay under its caption.
        TitleGrid2->setLeftCol(g->LeftCol());
        EditGrid2->setLeftCol(g->LeftCol() * 4);
    };
    WorkBtnGrid->OnDrawCell = [this](TStrGridEx *, QPainter &p, int c, int r, const QRect &rect, TGridDrawState) {
        drawPalette(p, c, r, rect);
    };
    WorkBtnGrid->OnClick = [](TStrGridEx *g) { g->viewport()->update(); };
    watchEdits(EditGrid1, 1);
    watchEdits(EditGrid3, NoteCol);
}

TfmMtPattern::~TfmMtPattern()
{
    // The pointer is cleared only while it still names this form, so destroying an older form does
    // not unregister a newer one.
    if (fmMtPattern == this)
        fmMtPattern = nullptr;
}

// Notes the cell and its text when the editor gets the focus and compares them when it loses it,
// so that opening and leaving an editor without a change takes no lock. The handlers keep a
// reference to a member of the form, which holds because the connections end with the form.
void TfmMtPattern::watchEdits(TStrGridEx *grid, int col)
{
    EditWatch &watch = grid == EditGrid1 ? m_nameWatch : m_noteWatch;
    connect(grid, &TStrGridEx::editorFocusIn, this, [grid, &watch] {
        watch.col = grid->Col();
        watch.row = grid->Row();
        watch.text = grid->Cells(watch.col, watch.row);
    });
    connect(grid, &TStrGridEx::editorFocusOut, this, [this, grid, col, &watch] {
        // A column of -1 means that no edit is being watched; other columns of the grid are not
        // this watch's concern.
        if (watch.col != col)
            return;
        // The copy is taken and the watch cleared before the lock is asked for, so a second
        // focus-out during that call finds -1 and returns instead of asking again.
        const EditWatch seen = watch;
        watch.col = -1;
        if (grid->Cells(seen.col, seen.row) == seen.text)
            return;
        // A change that cannot be saved does not stay on the screen.
        if (!LockMasterTable()) {
            grid->HideEditor();
            grid->setCells(seen.col, seen.row, seen.text);
        }
        if (grid == EditGrid3)
            EditGrid1->viewport()->update();
    });
}

// ---------------------------------------------------------------------------
// Set-up

void TfmMtPattern::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Reloading then would throw away edits that are not saved yet.
    if (event->spontaneous())
        return;
    // When the preparation fails the patterns are not loaded and the form stays disabled; the next
    // time it is shown both steps are tried again.
    setEnabled(PrepareScreen() && ReloadPatterns());
    if (fmAMain) {
        fmAMain->setPanelText(1, QString());
        fmAMain->ePrint->setEnabled(false);
    }
}

void TfmMtPattern::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutPatternGrids();
}

bool TfmMtPattern::PrepareScreen()
{
    return RunReportingErrors([this] {
        SetUpPatternGrids();
        LayoutPatternGrids();
    });
}

// Sets colours and also the column widths of the detail grid. It has to run before
// LayoutPatternGrids, which needs m_detailWidth to work out the room for the note.
void TfmMtPattern::ApplyPatternColors()
{
    const TColor b = themeBorderColor();
    setPanelColor(this, BlendColor(150, clWhite, b));
    SetGridColorScheme(WorkBtnGrid, b);
    for (TStrGridEx *g : {TitleGrid1, EditGrid1, EditGrid2, TitleGrid2, TitleGrid3, EditGrid3, ScrollGrid})
        SetGridColorScheme(g, b);
    // The three calculated columns get a tint that sets them apart; drawDetail reads it back
    // through GetCellColor when it fills these cells.
    for (int c = 0; c <= HoursCol; ++c)
        EditGrid3->GridColumns()->GetItem(c)->setColor(BlendColor(80, clWhite, b));
    for (int c = 0; c < ScrollGrid->ColCount(); ++c)
        ScrollGrid->GridColumns()->GetItem(c)->setColor(BlendColor(80, clWhite, b));
    // The samples stand for what the columns show: a clock time, hours with their unit, and the
    // caption. A new display format in drawDetail needs a matching sample here.
    const int time
        = fitColumnWidth(EditGrid3, 40, {QStringLiteral("88:88"), QStringLiteral("88.88h"), QStringLiteral("出社")});
    const int swatch = fitColumnWidth(EditGrid3, 30, {QStringLiteral("文字")});
    // These widths also decide the width of the panel. With 40 for the times, 30 for the swatches
    // and one-pixel lines the columns take 3 * 40 + 2 * 30 + 6 = 186, and the panel is 360 wide;
    // with times of 48 they take 210, and the panel grows to 384.
    EditGrid3->setColWidths(StartCol, time);
    EditGrid3->setColWidths(EndCol, time);
    EditGrid3->setColWidths(HoursCol, time);
    EditGrid3->setColWidths(FontCol, swatch);
    EditGrid3->setColWidths(BrushCol, swatch);
    // One grid line after each of the six shown columns.
    m_detailWidth = 3 * time + 2 * swatch + 6 * EditGrid3->GridLineWidth();
    // The note column keeps the room the fixed width leaves it.
    m_right->setFixedWidth(360 + m_detailWidth - 186);
    // The title of the note column is left out here because LayoutPatternGrids sets it along with
    // the note width.
    for (int c = 0; c < 5; ++c)
        TitleGrid3->setColWidths(c, EditGrid3->ColWidths(c));
}

void TfmMtPattern::SetUpPatternGrids()
{
    // Comes first because the palette's length and the calculated times depend on CurrentBasicInf.
    LoadBasicInf(CurrentBasicInf);
    ApplyPatternColors();
    // Without an ini file, or without this entry in it, the bands are white.
    SetQuarterBandColors(EditGrid2,
        IniSettings ? IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("StripeColor"), White)
                    : White);
    const int size = headerFontSize(this);
    for (int c = 0; c < TitleGrid2->ColCount(); ++c) {
        TGridColumn *column = TitleGrid2->GridColumns()->GetItem(c);
        GridFont font = column->FixCellFont();
        font.font.setFamily(QStringLiteral("Meiryo UI"));
        font.font.setPointSize(size);
        column->setFixCellFont(font);
    }
    ChangeCellWidth(0);
    SetHourCaptions(TitleGrid2, 0);
    BuildPatternPalette();
    CalcMarkerLineSlots();
}

void TfmMtPattern::LayoutPatternGrids()
{
    // The time bars take the room they are given; only a step is stored.
    const int w = CellWidth::fillWidth(
        CellWidth::read(), TitleGrid2->ColCount(), EditGrid2->width() - 2 * EditGrid2->frameWidth());
    // The three widths are set together, so checking one is enough; a resize that leaves the slot
    // width as it was does not lay the grids out again.
    if (EditGrid2->DefaultColWidth() != w) {
        TitleGrid2->setDefaultColWidth(CellWidth::hourColumnWidth(w));
        ScrollGrid->setDefaultColWidth(CellWidth::hourColumnWidth(w));
        EditGrid2->setDefaultColWidth(w);
    }
    // The note takes what the other columns leave but at least 40: a viewport of 340 with 186 used
    // gives 154, while one of 200 would leave 14 and gets 40.
    const int note = std::max(40, EditGrid3->viewport()->width() - m_detailWidth);
    EditGrid3->setColWidths(NoteCol, note);
    // The viewport of EditGrid3 ends at its scroll bar, but the title grid has none. Its last
    // column is widened by the bar, so the caption row reaches the same right edge.
    TitleGrid3->setColWidths(
        NoteCol, note + (EditGrid3->verticalScrollBar()->isVisible() ? EditGrid3->verticalScrollBar()->width() : 0));
}

void TfmMtPattern::ChangeCellWidth(int step)
{
    int w = CellWidth::read();
    if (!CellWidth::step(w, step))
        return;
    TitleGrid2->setDefaultColWidth(CellWidth::hourColumnWidth(w));
    ScrollGrid->setDefaultColWidth(CellWidth::hourColumnWidth(w));
    EditGrid2->setDefaultColWidth(w);
    // The width must be stored before the layout, because LayoutPatternGrids starts from
    // CellWidth::read() and would otherwise work from the previous value.
    CellWidth::write(w);
    LayoutPatternGrids();
}

// Puts the five fixed entries first and then the named work posts. With the caption row this gives
// at most 5 + 16 + 1 = 22 rows, or 8 when NikinFlg is set.
void TfmMtPattern::BuildPatternPalette()
{
    struct Fixed
    {
        const char *caption;
        int code;
    };
    const Fixed fixed[5]
        = {{"希望ライン", 90}, {"○　出勤可能", 91}, {"△　出勤微妙", 92}, {"×　出勤不可", 93}, {"<休憩>", 80}};
    WorkBtnGrid->clearCells();
    WorkBtnGrid->GridColumns()->GetItem(1)->setCaption(QStringLiteral("作業"));
    QList<QStringList> rows;
    for (const Fixed &f : fixed)
        rows.append({QString::fromUtf8(f.caption), QString::number(f.code), QString::number(GetSlotFontColor(f.code)),
            QString::number(GetSlotBrushColor(f.code))});
    // Named work posts follow in key order, one palette row each.
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(
        QStringLiteral("SELECT Name, TagNo, Color1, Color2 FROM clsWorkplace WHERE Name IS NOT NULL ORDER BY ID"));
    q.open();
    const int limit = CurrentBasicInf.NikinFlg ? 2 : 16;
    // A NULL tag or colour becomes an empty cell. An empty code painted into a slot is read as 0
    // by drawSlot and writePatterns, the same as an unpainted slot.
    for (int n = 0; !q.eof() && n < limit; q.next(), ++n)
        rows.append({q.field(0)->asString(), q.field(1)->isNull() ? QString() : q.field(1)->asString(),
            q.field(2)->isNull() ? QString() : q.field(2)->asString(),
            q.field(3)->isNull() ? QString() : q.field(3)->asString()});
    WorkBtnGrid->setRowCount(int(rows.size()) + 1);
    // The values go to columns 1 to 4 although the grid was made with two columns: the caption is
    // shown, while the code (2), text colour (3) and fill colour (4) are kept out of sight for
    // paletteCode and PaletteColorOfCode.
    for (int i = 0; i < rows.size(); ++i)
        for (int c = 0; c < 4; ++c)
            WorkBtnGrid->setCells(c + 1, i + 1, rows[i][c]);
    // Starts on the first entry, so painting before anything is chosen uses code 90.
    WorkBtnGrid->FocusCell(1, 1);
    WorkBtnGrid->viewport()->update();
}

// Searches the palette from the top and returns the fill colour of the first row with this code. A
// code that has no row, such as that of a post beyond the palette's limit, gives 0 and is drawn
// black.
TColor TfmMtPattern::PaletteColorOfCode(int code) const
{
    const QString text = QString::number(code);
    for (int r = 1; r < WorkBtnGrid->RowCount(); ++r)
        if (WorkBtnGrid->Cells(2, r) == text)
            return cellColor(WorkBtnGrid->Cells(4, r), 0);
    return 0;
}

QString TfmMtPattern::paletteCode() const
{
    return WorkBtnGrid->Cells(2, WorkBtnGrid->Row());
}

// ---------------------------------------------------------------------------
// Loading and times

bool TfmMtPattern::ReloadPatterns()
{
    return RunReportingErrors([this] {
        LoadPatterns();
        LayoutPatternGrids();
    });
}

// Lets exceptions pass; ReloadPatterns and CancelEdits wrap it in their own error reporting.
void TfmMtPattern::LoadPatterns()
{
    // Handles what is already queued, such as repaints, before the load keeps the window busy.
    QApplication::processEvents();
    TScreenLoad load;
    // The order matters: the times are worked out from the slot cells that have just been read. If
    // either step throws, finish() is not reached.
    ReadPatterns();
    RecalcPatternTimes();
    load.finish();
}

void TfmMtPattern::ReadPatterns()
{
    // IDs may have gaps and the loop below fills only the rows it finds, so the old contents must
    // be removed from all rows first.
    ClearGridRows(EditGrid1, 0);
    ClearGridRows(EditGrid2, 0);
    ClearGridRows(EditGrid3, 0);
    // Noted before the rows are read. Noted afterwards, the baseline could already include a
    // change that these rows do not show.
    NoteLockBaseline(QStringLiteral("clsPattern"));
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(QStringLiteral("SELECT ID, Name, worksch, Color1, Color2, Note FROM clsPattern ORDER BY ID"));
    q.open();
    for (; !q.eof(); q.next()) {
        // The ID is used directly as the row, so pattern 5 always returns to row 5. An ID outside
        // the grid is passed over.
        const int r = q.field(0)->asInteger();
        if (r < 0 || r >= PatternRows)
            continue;
        EditGrid1->setCells(1, r, q.field(1)->asString());
        // One byte holds the code of one slot. Slots beyond the end of a short value become 0, and
        // a NULL leaves the cells empty, which later reads as 0 too. The cast to quint8 keeps high
        // codes positive: where char is signed, the byte for 200 would otherwise read as -56.
        if (!q.field(2)->isNull()) {
            const QByteArray bytes = q.field(2)->asBytes();
            for (int c = 0; c < SlotCols; ++c)
                EditGrid2->setCells(c, r, QString::number(c < bytes.size() ? quint8(bytes.at(c)) : 0));
        }
        EditGrid3->setCells(FontCol, r, q.field(3)->isNull() ? QString() : q.field(3)->asString());
        EditGrid3->setCells(BrushCol, r, q.field(4)->isNull() ? QString() : q.field(4)->asString());
        EditGrid3->setCells(NoteCol, r, q.field(5)->asString());
    }
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        g->viewport()->update();
}

// Works out the times of all rows from their slots. It must run after slots have changed, because
// saving stores the results from the cells of EditGrid3 and HasUnnamedPattern relies on the filled
// count.
void TfmMtPattern::RecalcPatternTimes()
{
    for (int r = 0; r < PatternRows; ++r) {
        QStringList cells;
        cells.reserve(SlotCols);
        for (int c = 0; c < SlotCols; ++c)
            cells.append(EditGrid2->Cells(c, r));
        TGridRowTimes t;
        const int filled = CalcGridRowTimes(cells, CurrentBasicInf, t);
        // The times are blank unless there are working hours, but the filled count is set
        // independently. A row can therefore show no times and still count as used.
        const bool hours = t.WorkHours > 0;
        // Times are kept as plain numbers, such as 8.5, so that writePatterns can parse them;
        // drawDetail turns them into display text.
        EditGrid3->setCells(StartCol, r, hours ? Delphi::floatToStr(t.Start) : QString());
        EditGrid3->setCells(EndCol, r, hours ? Delphi::floatToStr(t.End) : QString());
        EditGrid3->setCells(HoursCol, r, hours ? Delphi::floatToStr(t.WorkHours) : QString());
        EditGrid3->setCells(FilledCol, r, filled > 0 ? QString::number(filled) : QString());
    }
    EditGrid3->viewport()->update();
}

// ---------------------------------------------------------------------------
// Lock, save and cancel

bool TfmMtPattern::LockMasterTable()
{
    TMasterLockReactions reactions;
    // Serves both outcomes, a table that has changed and a lock that was refused. The drag is
    // ended first, so that further mouse moves do not paint on the reloaded rows.
    auto reload = [this] {
        m_dragging = false;
        LoadPatterns();
    };
    reactions.changed = reload;
    reactions.refused = reload;
    // The leading colons pick the free function; without them the name would resolve to this
    // method, which takes no arguments.
    return ::LockMasterTable(QStringLiteral("clsPattern"), dm1 ? dm1->tbPattern : nullptr, reactions);
}

bool TfmMtPattern::HasDuplicatePatternNames() const
{
    return HasDuplicateTexts(EditGrid1, 1, 0, PatternRows - 1);
}

// Finds rows that have painted slots or a note but no name. writePatterns skips rows without a
// name, so their contents would be lost if the save went ahead. Colours alone do not count.
bool TfmMtPattern::HasUnnamedPattern() const
{
    for (int r = 0; r < PatternRows; ++r)
        if (EditGrid1->Cells(1, r).isEmpty()
            && (EditGrid3->Cells(FilledCol, r).toInt() > 0 || !EditGrid3->Cells(NoteCol, r).isEmpty()))
            return true;
    return false;
}

bool TfmMtPattern::SavePatterns()
{
    // Editors are closed before the checks, so that these look at finished cells rather than at
    // text still being typed.
    EditGrid1->HideEditor();
    EditGrid3->HideEditor();
    if (HasDuplicatePatternNames()) {
        Dialogs::messageDlg(QStringLiteral("勤務区分が重複しています。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return false;
    }
    if (HasUnnamedPattern()) {
        Dialogs::messageDlg(
            QStringLiteral("勤務区分がないパターンがあります。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return false;
    }
    const bool saved
        = SaveMasterTable(QStringLiteral("clsPattern"), [this] { writePatterns(); }, {dm1 ? dm1->tbPattern : nullptr});
    if (saved && fmAMain)
        fmAMain->ePrint->setEnabled(false);
    return saved;
}

// Deletes all rows and inserts the named ones anew. It opens no transaction of its own:
// SavePatterns runs it through SaveMasterTable, and it can throw after the DELETE.
void TfmMtPattern::writePatterns()
{
    DbQuery del(dm1->dbDatabase1);
    del.setSqlText(QStringLiteral("DELETE FROM clsPattern"));
    del.execSql();
    DbQuery ins(dm1->dbDatabase1);
    ins.setSqlText(
        QStringLiteral("INSERT INTO clsPattern (ID, Name, worksch, Color1, Color2, Stime, Etime, Atime, Note)"
                       " VALUES (:ID, :Name, :worksch, :Color1, :Color2, :Stime, :Etime, :Atime, :Note)"));
    auto number = [](const QString &text, long double empty) { return Delphi::strToFloatDef(text, empty); };
    for (int r = 0; r < PatternRows; ++r) {
        // Cut again because OnSetEditText deals with typed text, while names read from the table
        // reach the cell without it.
        const QString name = Codec::cutCp932(EditGrid1->Cells(1, r), NameBytes);
        // Skipped rows leave a gap in the IDs and are not closed up: with names in rows 0 and 2
        // the IDs are 0 and 2, and a reload puts both patterns back where they were.
        if (name.isEmpty())
            continue;
        QByteArray codes(SlotCols, '\0');
        for (int c = 0; c < SlotCols; ++c) {
            const int code = Delphi::strToIntDef(EditGrid2->Cells(c, r), 0);
            // Each code must fit in one byte. Without the check 300 would be stored as 44, a
            // different code, so the save stops with an error instead.
            if (code < 0 || code > 255)
                throw EDatabaseError(
                    QStringLiteral("パターン %1 の時間帯に不正なコード %2 があります。").arg(name).arg(code));
            codes[c] = char(code);
        }
        ins.paramByName(QStringLiteral("ID")).setValue(r);
        ins.paramByName(QStringLiteral("Name")).setValue(name);
        ins.paramByName(QStringLiteral("worksch")).setValue(codes);
        // Empty colours are stored as black text on white, the same defaults that drawName uses,
        // so a pattern looks the same after a reload.
        ins.paramByName(QStringLiteral("Color1")).setValue(qint64(cellColor(EditGrid3->Cells(FontCol, r), 0)));
        ins.paramByName(QStringLiteral("Color2")).setValue(qint64(cellColor(EditGrid3->Cells(BrushCol, r), White)));
        ins.paramByName(QStringLiteral("Stime")).setValue(double(number(EditGrid3->Cells(StartCol, r), 0)));
        ins.paramByName(QStringLiteral("Etime")).setValue(double(number(EditGrid3->Cells(EndCol, r), 0)));
        // Atime takes the count of filled slots from FilledCol, not the hours shown in HoursCol.
        ins.paramByName(QStringLiteral("Atime")).setValue(double(number(EditGrid3->Cells(FilledCol, r), 0)));
        const QString note = EditGrid3->Cells(NoteCol, r);
        // An empty note is stored as NULL; a longer one is cut to 80 CP932 bytes, which is 40
        // double-byte characters.
        ins.paramByName(QStringLiteral("Note"))
            .setValue(note.isEmpty() ? QVariant() : QVariant(Codec::cutCp932(note, 80)));
        ins.execSql();
    }
}

void TfmMtPattern::CancelEdits()
{
    // Without the lock there is no kept change to take back, so the grids are left alone.
    if (!MasterLockHeld(QStringLiteral("clsPattern")))
        return;
    // The editors are closed while the lock is still held. A focus-out with changed text asks for
    // the lock, and after the release that would take it anew.
    EditGrid1->HideEditor();
    EditGrid3->HideEditor();
    CancelMasterLock(QStringLiteral("clsPattern"));
    try {
        LoadPatterns();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

// ---------------------------------------------------------------------------
// Row commands and colours

void TfmMtPattern::clearPatternRow(int row)
{
    EditGrid1->setCells(1, row, QString());
    for (int c = 0; c < SlotCols; ++c)
        EditGrid2->setCells(c, row, QString());
    // Runs up to FilledCol so that the filled count goes as well; if it stayed, HasUnnamedPattern
    // would take the emptied row for an unnamed pattern.
    for (int c = 0; c <= FilledCol; ++c)
        EditGrid3->setCells(c, row, QString());
}

// The target row comes first, then the source. Column 0 of EditGrid1 numbers itself and is not
// copied.
void TfmMtPattern::copyPatternRow(int toRow, int fromRow)
{
    EditGrid1->setCells(1, toRow, EditGrid1->Cells(1, fromRow));
    EditGrid2->assignRow(toRow, *EditGrid2, fromRow);
    EditGrid3->assignRow(toRow, *EditGrid3, fromRow);
}

void TfmMtPattern::N1Click()
{
    const int sel = EditGrid1->Row();
    const int last = PatternRows - 1;
    if (sel < 0 || sel > last)
        return;
    // Inserting pushes the last row out of the grid, so the user is asked when it has a name. The
    // question comes before the lock, so answering no takes none.
    if (!EditGrid1->Cells(1, last).isEmpty()
        && Dialogs::messageDlg(QStringLiteral("最終行にあるデータが削除されます。\r\nよろしいですか。"),
               Dialogs::MsgType::Warning, Dialogs::mbYes | Dialogs::mbNo)
            != Dialogs::mrYes)
        return;
    if (!LockMasterTable())
        return;
    // Goes from the bottom up so that each row is copied before it is overwritten. If the last row
    // were 9 and the chosen one 7, row 8 would go to 9, then 7 to 8, and 7 would be emptied.
    for (int r = last; r > sel; --r)
        copyPatternRow(r, r - 1);
    clearPatternRow(sel);
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        g->viewport()->update();
}

void TfmMtPattern::N2Click()
{
    const int sel = EditGrid1->Row();
    const int last = PatternRows - 1;
    if (sel < 0 || sel > last || !LockMasterTable())
        return;
    // Goes from the top down, the reverse of inserting, because here each row takes over the one
    // below it.
    for (int r = sel; r < last; ++r)
        copyPatternRow(r, r + 1);
    // The last row has just been copied upwards; left as it is, it would remain as a second copy
    // with the same name.
    clearPatternRow(last);
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        g->viewport()->update();
}

void TfmMtPattern::N3Click()
{
    const int sel = EditGrid1->Row();
    if (sel < 0 || sel >= PatternRows || !LockMasterTable())
        return;
    // The rows below stay where they are and so keep their IDs, unlike after a removal.
    clearPatternRow(sel);
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        g->viewport()->update();
}

void TfmMtPattern::pickColor(int col, int row)
{
    // Colours belong to named patterns; a row without a name would not be saved.
    if ((col != FontCol && col != BrushCol) || row < 0 || row >= PatternRows || EditGrid1->Cells(1, row).isEmpty())
        return;
    // The lock is taken before the dialog opens, so that the user does not choose a colour that
    // cannot be kept.
    if (!LockMasterTable())
        return;
    QColor color = toQColor(cellColor(EditGrid3->Cells(col, row), 0));
    if (!Dialogs::chooseColor(color))
        return;
    const QString text = QString::number(fromQColor(color));
    if (text != EditGrid3->Cells(col, row)) {
        EditGrid3->setCells(col, row, text);
        EditGrid3->viewport()->update();
        // The name cell is drawn in the colours held by EditGrid3, so it must be repainted too.
        EditGrid1->viewport()->update();
    }
}

// ---------------------------------------------------------------------------
// Painting with the mouse

void TfmMtPattern::slotMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    if (!LockMasterTable())
        return;
    int c, r;
    EditGrid2->MouseToCell(x, y, c, r);
    if (c < 0 || c >= SlotCols || r < 0 || r >= PatternRows)
        return;
    // These fields describe the drag for slotMouseMove: the row stays fixed and the button decides
    // between painting and erasing until slotMouseUp.
    m_dragging = true;
    m_dragRow = r;
    m_dragCol = c;
    m_dragButton = button;
    // The left button writes the chosen palette code, the right one writes 0 and so empties the
    // slot.
    EditGrid2->setCells(c, r, button == Qt::LeftButton ? paletteCode() : QStringLiteral("0"));
    if (button == Qt::RightButton)
        EditGrid2->FocusCell(c, r);
    EditGrid2->InvalidateCell(c, r);
}

void TfmMtPattern::slotMouseMove(int x, int y)
{
    if (!m_dragging)
        return;
    int c, r;
    EditGrid2->MouseToCell(x, y, c, r);
    if (c < 0 || c >= SlotCols || r < 0 || r >= PatternRows)
        return;
    // Only the row where the drag began is painted, whatever row the mouse
    // is on, and only inside the visible columns.
    const int first = EditGrid2->LeftCol();
    const int lastVisible = first + EditGrid2->VisibleColCount() - 1;
    // With no fully visible column lastVisible is first - 1, for example 19 for a first column of
    // 20. The inner max raises it to 20, because std::clamp is undefined when the upper bound is
    // below the lower.
    c = std::clamp(c, first, std::max(first, lastVisible));
    const QString code = m_dragButton == Qt::LeftButton ? paletteCode() : QStringLiteral("0");
    // Both ends of the move are handed over, not just the slot under the mouse, because a fast
    // drag can jump over slots between two move events.
    PaintDraggedSlots(m_dragCol, c, [&](int col) {
        EditGrid2->setCells(col, m_dragRow, code);
        EditGrid2->InvalidateCell(col, m_dragRow);
    });
    EditGrid2->FocusCell(c, m_dragRow);
}

void TfmMtPattern::slotMouseUp()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // Times are worked out once, when the button is released; during the drag EditGrid3 still
    // shows the earlier values.
    RecalcPatternTimes();
}

void TfmMtPattern::syncTopRow(TStrGridEx *source)
{
    // Setting the top row of another grid fires its own OnTopLeftChanged, which leads back here.
    // The flag stops that round trip.
    if (m_syncing)
        return;
    m_syncing = true;
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        if (g != source)
            g->setTopRow(source->TopRow());
    m_syncing = false;
}

// ---------------------------------------------------------------------------
// Drawing

void TfmMtPattern::drawSlot(QPainter &p, int col, int row, const QRect &rect)
{
    // Empty cells read as 0 and get no bar. In a cell 20 pixels high, codes 1 to 70 and 90 give a
    // bar of 16 pixels, while 80 and 91 to 93 give one of 13 that starts lower.
    const int code = Delphi::strToIntDef(EditGrid2->Cells(col, row), 0);
    if ((code >= 1 && code <= 70) || code == 90)
        p.fillRect(
            QRect(rect.left(), rect.top() + 2, rect.width(), rect.height() - 4), toQColor(PaletteColorOfCode(code)));
    else if (code == 80 || (code >= 91 && code <= 93))
        p.fillRect(
            QRect(rect.left(), rect.top() + 5, rect.width(), rect.height() - 7), toQColor(PaletteColorOfCode(code)));
    // Drawn after the bar so that the lines stay visible on top of it.
    DrawSlotCellLines(p, col, rect);
}

void TfmMtPattern::drawName(QPainter &p, int col, int row, const QRect &rect)
{
    if (col != 1)
        return;
    // Empty colour cells give black text on white. The colours come from the same row of
    // EditGrid3, which is why the grids' rows must stay in step.
    p.fillRect(rect, toQColor(cellColor(EditGrid3->Cells(BrushCol, row), White)));
    p.setPen(toQColor(cellColor(EditGrid3->Cells(FontCol, row), 0)));
    p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, EditGrid1->Cells(1, row));
}

void TfmMtPattern::drawDetail(QPainter &p, int col, int row, const QRect &rect)
{
    const QString text = EditGrid3->Cells(col, row);
    // Empty cells and notes get no drawing of their own here.
    if (text.isEmpty() || col == NoteCol)
        return;
    p.save();
    if (col == StartCol || col == EndCol || col == HoursCol) {
        // The cell's text is the plain number, so the background is filled before the formatted
        // value is drawn: hours of 8.5 appear as 8.50h.
        p.fillRect(rect, toQColor(EditGrid3->GetCellColor(col, row)));
        const long double value = Delphi::strToFloatDef(text, 0);
        const QString shown = col == HoursCol ? Delphi::formatFloat(QStringLiteral("#0.00h"), value)
                                              : HoursToTimeText(CurrentBasicInf.Later, value);
        p.setPen(Qt::black);
        p.drawText(rect.adjusted(3, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, shown);
    } else {
        p.fillRect(rect, Qt::white);
        drawColorSwatch(p, rect.adjusted(3, 3, -3, -3), cellColor(text, col == FontCol ? 0 : White));
    }
    p.restore();
}

void TfmMtPattern::drawPalette(QPainter &p, int col, int row, const QRect &rect)
{
    // The caption row is painted by hand; the painter's state is saved around it, so the pen does
    // not carry over to the cells drawn next.
    if (row == 0) {
        p.save();
        DrawGradientCell(p, rect, WorkBtnGrid->FixBorderColor());
        p.setPen(toQColor(WorkBtnGrid->FixedColor()));
        p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        if (col == 1) {
            p.setPen(Qt::black);
            p.drawText(rect, Qt::AlignCenter, QStringLiteral("作業"));
        }
        p.restore();
        return;
    }
    DrawPaletteCell(p, WorkBtnGrid, col, row, rect, clWhite, headerFontSize(this));
}
