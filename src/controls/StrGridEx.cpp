/*
 * Implements an editable string grid on a scroll area. Texts and object pointers lie in m_cells,
 * which grows on demand and does not depend on the column and row counts; the column collection
 * holds the look and input rules and is kept as long as ColCount. The current cell and the anchor
 * span the selection, and changes by mouse, keyboard or program go through FocusCell, which asks
 * OnSelectCell. One in-place editor, made on first need, reads its cell through GetEditText and
 * writes through SetEditText. Scroll positions count whole columns and rows, and geometry,
 * painting and hit testing share colExtent and rowExtent.
 */
#include "controls/StrGridEx.h"

#include "controls/StrGridExEditor.h"
#include "controls/funciones.h"
#include "core/ColorUtils.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

// ---------------------------------------------------------------------------
// Shared routines

TColor MixColors(int n, TColor c1, TColor c2)
{
    return BlendColor(n, c1, c2);
}

namespace {

// Applies an edit mask ("body;save literals;blank") to a text the way the
// edit-mask formatter does: mask positions take the text's characters in
// order, literals are inserted (and skipped in the text when it carries them).
QString formatMaskText(const QString &mask, const QString &text)
{
    // A mask without a second part counts as having its literals in the text. Both "0000-00;0"
    // with "123456" and "0000-00;1" with "1234-56" give "1234-56": the first inserts the dash, the
    // second also steps over the one in the text.
    const QStringList parts = mask.split(QLatin1Char(';'));
    const QString body = parts.value(0);
    const bool textHasLiterals = parts.size() < 2 || parts.at(1) != QLatin1String("0");
    static const QString placeholders = QStringLiteral("LlAaCc09#");
    QString result;
    int i = 0;
    int caseMode = 0;
    for (int m = 0; m < body.size(); ++m) {
        // The alignment mark is dropped and has no effect on the result.
        QChar c = body.at(m);
        if (c == QLatin1Char('!'))
            continue;
        if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
            // The pair "<>" ends a case change; "<" by itself starts lower case and ">" upper
            // case, for the characters placed after it.
            if (m + 1 < body.size() && body.at(m + 1) == QLatin1Char('>') && c == QLatin1Char('<')) {
                caseMode = 0;
                ++m;
            } else {
                caseMode = c == QLatin1Char('>') ? 1 : -1;
            }
            continue;
        }
        bool literal = !placeholders.contains(c);
        // A backslash turns the next mask character into a literal, so a backslash before 0 prints
        // a 0 instead of taking a character. At the end of the mask it stands for itself.
        if (c == QLatin1Char('\\') && m + 1 < body.size()) {
            c = body.at(++m);
            literal = true;
        }
        if (literal) {
            result += c;
            if (textHasLiterals && i < text.size() && text.at(i) == c)
                ++i;
            continue;
        }
        // Characters are taken in order without being checked against the kind of placeholder.
        // When the text runs out, blanks fill the remaining places: "000" with "12" gives "12" and
        // one blank.
        if (i < text.size()) {
            QChar t = text.at(i++);
            if (caseMode > 0)
                t = t.toUpper();
            else if (caseMode < 0)
                t = t.toLower();
            result += t;
        } else {
            result += QLatin1Char(' ');
        }
    }
    return result;
}

bool isNumberLike(const QString &text)
{
    // Tests the characters and not the order, so "1-2" passes; FormatCellText finds out by
    // converting whether it really is a number.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // isDigit also accepts full-width digits. The limit of 128 keeps those out, so such texts
        // go to the edit mask and not to the number format.
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

void fillGradientLines(QImage &bitmap, bool vertical, const std::function<TColor(int)> &colorOfLine)
{
    // Line i gets one colour over all ten of its pixels: a column of the bitmap when vertical, a
    // row otherwise. The bitmap must be at least 10 x 10, as the grid's constructor makes it;
    // callers stretch it over the area they paint.
    for (int i = 0; i < 10; ++i) {
        const QRgb rgb = toQColor(colorOfLine(i)).rgb();
        for (int j = 0; j < 10; ++j) {
            if (vertical)
                bitmap.setPixel(i, j, rgb);
            else
                bitmap.setPixel(j, i, rgb);
        }
    }
}

} // namespace

bool IsDateString(const QString &text)
{
    // One- and two-digit months and days both pass, with blanks around the text ignored. A day
    // that the month does not have is refused.
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy/M/d")).isValid();
}

bool IsIntegerString(const QString &text)
{
    // toInt also fails on values outside the range of int, so a text of too many digits is no
    // integer here.
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}

QDate DateStringToDate(const QString &text)
{
    QString s = text;
    // The year and month signs become slashes and the day sign goes, so both date styles of the
    // calendar editor are read with one pattern.
    s.replace(QChar(u'年'), QLatin1Char('/')).replace(QChar(u'月'), QLatin1Char('/')).remove(QChar(u'日'));
    const QDate date = QDate::fromString(s.trimmed(), QStringLiteral("yyyy/M/d"));
    // Empty or unreadable text yields today, so a caller that has to tell the difference must test
    // the text beforehand.
    return date.isValid() ? date : Clock::today();
}

// ---------------------------------------------------------------------------
// TGridColumn

TGridColumn::TGridColumn(TGridColumns *collection)
    : m_collection(collection)
{
    // Colour and font are copied when the column is created. A later change of the grid's own
    // colour or font does not reach existing columns.
    if (TStrGridEx *grid = collection ? collection->Grid() : nullptr) {
        m_color = grid->Color();
        m_font = grid->Font();
    }
    m_fixCellFont = m_font;
}

int TGridColumn::Index() const
{
    // Searched for on each call, since columns keep no number of their own that would have to
    // follow insertions and removals. A column without a collection gives -1.
    return m_collection ? m_collection->indexOf(this) : -1;
}

void TGridColumn::changed()
{
    if (m_collection && m_collection->Grid())
        m_collection->Grid()->viewport()->update();
}

void TGridColumn::setAlignment(TAlignment value)
{
    if (value != m_alignment) {
        m_alignment = value;
        changed();
    }
}

void TGridColumn::setAlignmentV(TAlignmentV value)
{
    if (value != m_alignmentV) {
        m_alignmentV = value;
        changed();
    }
}

void TGridColumn::setCaption(const QString &value)
{
    // An empty caption is stored as one blank, so a column's caption set here has at least one
    // character.
    const QString stored = value.isEmpty() ? QStringLiteral(" ") : value;
    if (stored != m_caption) {
        m_caption = stored;
        changed();
    }
}

void TGridColumn::setColor(TColor value)
{
    if (value != m_color) {
        m_color = value;
        changed();
    }
}

void TGridColumn::setDisplayMask(const QString &value)
{
    m_displayMask = value;
    changed();
}

void TGridColumn::setFont(const GridFont &value)
{
    m_font = value;
    changed();
}

void TGridColumn::setFixCellFont(const GridFont &value)
{
    m_fixCellFont = value;
    changed();
}

void TGridColumn::setFixAlignment(TAlignment value)
{
    if (value != m_fixAlignment) {
        m_fixAlignment = value;
        changed();
    }
}

void TGridColumn::setFixAlignmentV(TAlignmentV value)
{
    if (value != m_fixAlignmentV) {
        m_fixAlignmentV = value;
        changed();
    }
}

void TGridColumn::setButtonStyle(TColumnButtonStyle value)
{
    if (value == m_buttonStyle)
        return;
    m_buttonStyle = value;
    // The data type is reset with the style: integer for a spin button, string for the others.
    // Code that wants another type has to set it after the button style.
    m_dataType = value == cbsSpin ? dtInteger : dtString;
    changed();
}

void TGridColumn::setWidth(int value)
{
    TStrGridEx *grid = m_collection ? m_collection->Grid() : nullptr;
    const int index = Index();
    // The grid's width can change without the column hearing of it, for instance when the user
    // drags a column edge. Setting the column's old width again must then still reach the grid,
    // which a comparison with m_width alone would miss.
    const bool gridDiffers = grid && index >= 0 && index < grid->ColCount() && grid->ColWidths(index) != value;
    if (value != m_width || gridDiffers) {
        m_width = value;
        if (grid && index >= 0 && index < grid->ColCount())
            grid->setColWidths(index, value);
    }
}

void TGridColumn::Assign(const TGridColumn &source)
{
    // The fields are copied directly and not through the setters: setButtonStyle would reset the
    // data type, and each setter would ask for a repaint of its own.
    m_dateFormat = source.m_dateFormat;
    m_alignment = source.m_alignment;
    m_alignmentV = source.m_alignmentV;
    m_canEdit = source.m_canEdit;
    m_caption = source.m_caption;
    m_color = source.m_color;
    m_dataType = source.m_dataType;
    m_displayMask = source.m_displayMask;
    m_font = source.m_font;
    m_fixCellFont = source.m_fixCellFont;
    m_fixAlignment = source.m_fixAlignment;
    m_fixAlignmentV = source.m_fixAlignmentV;
    m_imeMode = source.m_imeMode;
    m_buttonStyle = source.m_buttonStyle;
    m_listStrings = source.m_listStrings;
    m_spin = source.m_spin;
    m_calColors = source.m_calColors;
    m_dropDownCount = source.m_dropDownCount;
    // The width goes through its setter because the grid holds its own copy that has to follow.
    setWidth(source.m_width);
    changed();
}

// ---------------------------------------------------------------------------
// TGridColumns

TGridColumns::TGridColumns(TStrGridEx *grid)
    : m_grid(grid)
{
}

TGridColumns::~TGridColumns() = default;

int TGridColumns::indexOf(const TGridColumn *column) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == column)
            return static_cast<int>(i);
    }
    return -1;
}

TGridColumn *TGridColumns::GetItem(int index) const
{
    // Throws instead of returning null, so callers that may be handed a column outside the
    // collection compare with Count() first.
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index));
    return m_items[static_cast<size_t>(index)].get();
}

TGridColumn *TGridColumns::Add()
{
    // Update then raises the grid's ColCount to match, and SizeChanged finds the counts equal and
    // adds nothing more. The returned pointer survives later additions, since the vector moves the
    // owning pointers and not the columns; it ends when the column is dropped.
    m_items.push_back(std::make_unique<TGridColumn>(this));
    TGridColumn *column = m_items.back().get();
    Update();
    return column;
}

void TGridColumns::Delete(int index)
{
    // Called for its range check: a bad index throws here before erase could be given an invalid
    // position.
    GetItem(index);
    m_items.erase(m_items.begin() + index);
    Update();
}

void TGridColumns::Assign(const TGridColumns &source)
{
    if (&source == this)
        return;
    // Held off while the list is brought to the source's length, so the grid is resized once, by
    // the Update below. The previous value is put back instead of a plain true.
    const bool sync = m_sync;
    m_sync = false;
    while (Count() > source.Count())
        m_items.pop_back();
    while (Count() < source.Count())
        m_items.push_back(std::make_unique<TGridColumn>(this));
    m_sync = sync;
    // The grid needs its new column count before the columns are assigned: setWidth passes a width
    // on just for indexes below ColCount, so widths of added columns would otherwise not arrive.
    Update();
    for (int i = 0; i < Count(); ++i)
        m_items[static_cast<size_t>(i)]->Assign(*source.GetItem(i));
}

void TGridColumns::Update()
{
    // Does nothing while m_sync is off, which is how SizeChanged can adjust the collection to the
    // grid without the collection resizing the grid in return.
    if (m_sync && m_grid) {
        m_grid->setColCount(Count());
        m_grid->viewport()->update();
    }
}

// ---------------------------------------------------------------------------
// TStrGridEx: construction and properties

TStrGridEx::TStrGridEx(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_workBitmap(10, 10, QImage::Format_RGB32)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports mouse moves with a button held down only, and the sizing cursor
    // over column edges would not appear.
    viewport()->setMouseTracking(true);
    // Qt then leaves the viewport unerased, so paintEvent has to cover the whole dirty area
    // itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Font and collection must exist before changeSize, which creates the first columns and lets
    // them copy the font.
    m_font = GridFont{font(), clWindowText};
    m_columns = std::make_unique<TGridColumns>(this);
    changeSize(4, 4);
}

TStrGridEx::~TStrGridEx() = default;

void TStrGridEx::setGridColumns(const TGridColumns &value)
{
    m_columns->Assign(value);
    viewport()->update();
}

void TStrGridEx::setGridStyle(TGridStyle value)
{
    if (value != m_gridStyle) {
        m_gridStyle = value;
        viewport()->update();
    }
}

void TStrGridEx::setStripeColor(TColor value)
{
    if (value != m_stripeColor) {
        m_stripeColor = value;
        viewport()->update();
    }
}

void TStrGridEx::setFixBorderColor(TColor value)
{
    if (value != m_fixBorderColor) {
        m_fixBorderColor = value;
        viewport()->update();
    }
}

void TStrGridEx::setFixAutoNum(bool value)
{
    if (value != m_fixAutoNum) {
        m_fixAutoNum = value;
        viewport()->update();
    }
}

void TStrGridEx::setGradationStyle(TGradationStyle value)
{
    if (value != m_gradationStyle) {
        m_gradationStyle = value;
        viewport()->update();
    }
}

void TStrGridEx::setColCount(int value)
{
    if (value != m_colCount)
        changeSize(std::max(0, value), m_rowCount);
}

void TStrGridEx::setRowCount(int value)
{
    if (value != m_rowCount)
        changeSize(m_colCount, std::max(0, value));
}

void TStrGridEx::changeSize(int colCount, int rowCount)
{
    const int oldCols = m_colCount;
    const int oldRows = m_rowCount;
    // The editor closes while the old counts are still in force, because closing commits its text
    // to the current cell and looks up that cell's column.
    if (m_editorMode && (m_col >= colCount || m_row >= rowCount))
        HideEditor();
    m_colCount = colCount;
    m_rowCount = rowCount;
    // New columns start at the default width and surplus ones are cut from the right. m_cells is
    // not touched: texts beyond a smaller size stay stored and show again when the grid grows
    // back.
    while (m_colWidths.size() < colCount)
        m_colWidths.append(m_defaultColWidth);
    m_colWidths.resize(colCount);
    while (m_rowHeights.size() < rowCount)
        m_rowHeights.append(m_defaultRowHeight);
    m_rowHeights.resize(rowCount);
    // At least one column and row stay scrollable as long as there is any. A grid of 5 columns
    // with 2 fixed that shrinks to 2 columns keeps 1 fixed, and the current column becomes 1.
    m_fixedCols = std::min(m_fixedCols, std::max(0, colCount - 1));
    m_fixedRows = std::min(m_fixedRows, std::max(0, rowCount - 1));
    // The upper limit is raised to the lower one because std::clamp requires them in order; with
    // no columns both are 0.
    m_col = std::clamp(m_col, m_fixedCols, std::max(m_fixedCols, colCount - 1));
    m_row = std::clamp(m_row, m_fixedRows, std::max(m_fixedRows, rowCount - 1));
    m_anchorCol = std::clamp(m_anchorCol, m_fixedCols, std::max(m_fixedCols, colCount - 1));
    m_anchorRow = std::clamp(m_anchorRow, m_fixedRows, std::max(m_fixedRows, rowCount - 1));
    m_leftCol = std::clamp(m_leftCol, m_fixedCols, std::max(m_fixedCols, colCount - 1));
    m_topRow = std::clamp(m_topRow, m_fixedRows, std::max(m_fixedRows, rowCount - 1));
    // The columns must match the new count before anything is painted or the editor is placed.
    SizeChanged(oldCols, oldRows);
    updateScrollBars();
    updateEditorGeometry();
    viewport()->update();
}

void TStrGridEx::SizeChanged(int, int)
{
    // Columns follow ColCount: appended or dropped at the right end.
    m_columns->m_sync = false;
    while (m_columns->Count() < m_colCount)
        m_columns->m_items.push_back(std::make_unique<TGridColumn>(m_columns.get()));
    while (m_columns->Count() > m_colCount)
        m_columns->m_items.pop_back();
    m_columns->m_sync = true;
}

void TStrGridEx::setFixedCols(int value)
{
    // Limited so that one scrollable column remains; a grid without columns gets 0.
    value = std::clamp(value, 0, std::max(0, m_colCount - 1));
    if (value == m_fixedCols)
        return;
    m_fixedCols = value;
    resetToFirstCell();
}

void TStrGridEx::setFixedRows(int value)
{
    value = std::clamp(value, 0, std::max(0, m_rowCount - 1));
    if (value == m_fixedRows)
        return;
    m_fixedRows = value;
    resetToFirstCell();
}

// A change of the fixed columns or rows starts the grid afresh at its first
// scrollable cell, as a string grid does: keeping the old top-left would
// leave a grid whose fixed columns were just removed scrolled by them, its
// first column out of sight.
void TStrGridEx::resetToFirstCell()
{
    m_leftCol = m_fixedCols;
    m_topRow = m_fixedRows;
    // Set directly and not through FocusCell, so OnSelectCell is not asked and cannot keep the
    // grid on a cell that has become fixed.
    m_col = m_anchorCol = m_fixedCols;
    m_row = m_anchorRow = m_fixedRows;
    updateScrollBars();
    updateEditorGeometry();
    viewport()->update();
}

void TStrGridEx::setDefaultColWidth(int value)
{
    m_defaultColWidth = value;
    // Overwrites widths that were set one by one, so individual widths have to be set after the
    // default.
    std::fill(m_colWidths.begin(), m_colWidths.end(), value);
    updateScrollBars();
    updateEditorGeometry();
    viewport()->update();
}

void TStrGridEx::setDefaultRowHeight(int value)
{
    m_defaultRowHeight = value;
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), value);
    updateScrollBars();
    updateEditorGeometry();
    viewport()->update();
}

int TStrGridEx::ColWidths(int col) const
{
    // Asking outside the grid is allowed and yields the default width.
    return col >= 0 && col < m_colWidths.size() ? m_colWidths.at(col) : m_defaultColWidth;
}

void TStrGridEx::setColWidths(int col, int width)
{
    // An unchanged width returns early and saves the layout work below. Negative widths are
    // accepted and hide the column.
    if (col < 0 || col >= m_colWidths.size() || m_colWidths.at(col) == width)
        return;
    m_colWidths[col] = width;
    updateScrollBars();
    updateEditorGeometry();
    viewport()->update();
}

int TStrGridEx::RowHeights(int row) const
{
    return row >= 0 && row < m_rowHeights.size() ? m_rowHeights.at(row) : m_defaultRowHeight;
}

void TStrGridEx::setRowHeights(int row, int height)
{
    if (row < 0 || row >= m_rowHeights.size() || m_rowHeights.at(row) == height)
        return;
    m_rowHeights[row] = height;
    updateScrollBars();
    updateEditorGeometry();
    viewport()->update();
}

void TStrGridEx::setGridLineWidth(int value)
{
    m_gridLineWidth = std::max(0, value);
    updateScrollBars();
    viewport()->update();
}

void TStrGridEx::setOptions(TGridOptions value)
{
    if (value == m_options)
        return;
    m_options = value;
    // Closing through HideEditor keeps what was typed so far, since it commits before it hides.
    if (!(m_options & goEditing) && m_editorMode)
        HideEditor();
    updateScrollBars();
    viewport()->update();
    // Opening the editor takes the focus, so this waits until the grid has it; otherwise a change
    // of options would pull the focus away from another control.
    if ((m_options & goEditing) && (m_options & goAlwaysShowEditor) && hasFocus())
        ShowEditor();
}

void TStrGridEx::setColor(TColor value)
{
    if (value != m_color) {
        m_color = value;
        viewport()->update();
    }
}

void TStrGridEx::setFixedColor(TColor value)
{
    if (value != m_fixedColor) {
        m_fixedColor = value;
        viewport()->update();
    }
}

void TStrGridEx::setFont(const GridFont &value)
{
    m_font = value;
    // Called with its class name because this method hides the widget's own. The columns keep the
    // fonts they hold.
    QWidget::setFont(value.font);
    viewport()->update();
}

void TStrGridEx::setCtl3D(bool value)
{
    if (value != m_ctl3D) {
        m_ctl3D = value;
        viewport()->update();
    }
}

void TStrGridEx::setScrollBars(TScrollStyle value)
{
    m_scrollBars = value;
    setHorizontalScrollBarPolicy(value == ssHorizontal || value == ssBoth ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(value == ssVertical || value == ssBoth ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// ---------------------------------------------------------------------------
// Cells

QString TStrGridEx::Cells(int col, int row) const
{
    // A position that was not stored yet reads as empty. The limits are those of the storage and
    // not of the grid, so texts beyond ColCount or RowCount can be read as well.
    if (row < 0 || row >= m_cells.size() || col < 0)
        return QString();
    const StoredRow &stored = m_cells.at(row);
    return col < stored.texts.size() ? stored.texts.at(col) : QString();
}

QString &TStrGridEx::cellRef(int col, int row)
{
    // Grows the storage up to the wanted cell, so the indexes must not be negative. The reference
    // holds until the storage is resized again, and a caller that writes through it has to repaint
    // and notify by itself.
    if (m_cells.size() <= row)
        m_cells.resize(row + 1);
    StoredRow &stored = m_cells[row];
    if (stored.texts.size() <= col)
        stored.texts.resize(col + 1);
    return stored.texts[col];
}

QString *TStrGridEx::rowCells(int row, int cols)
{
    // Gives direct access to a row for filling it quickly, with at least cols entries. The pointer
    // is good until the row or the list of rows is resized, and writes through it cause no repaint
    // or editor refresh.
    if (m_cells.size() <= row)
        m_cells.resize(row + 1);
    StoredRow &stored = m_cells[row];
    if (stored.texts.size() < cols)
        stored.texts.resize(cols);
    return stored.texts.data();
}

bool TStrGridEx::paintsCells() const
{
    return viewport()->isVisible() && viewport()->updatesEnabled();
}

void TStrGridEx::setCells(int col, int row, const QString &text)
{
    if (col < 0 || row < 0)
        return;
    QString &cell = cellRef(col, row);
    // An unchanged text ends here, so refilling a grid with the same data repaints nothing.
    if (sameText(cell, text))
        return;
    cell = text;
    cellChanged(col, row);
}

void TStrGridEx::cellChanged(int col, int row)
{
    if (col < m_colCount && row < m_rowCount) {
        InvalidateCell(col, row);
        // An open editor on this cell is refreshed, unless the editor itself is writing, when its
        // own change would be fed back into it while the user types.
        if (m_editorMode && col == m_col && row == m_row && m_editor && !m_editor->isUpdatingGrid())
            m_editor->UpdateContents();
    }
}

void *TStrGridEx::Objects(int col, int row) const
{
    if (row < 0 || row >= m_cells.size() || col < 0)
        return nullptr;
    // The grid stores bare pointers and does not own what they point to. They travel with their
    // row in MoveRow and assignRow, and the caller must keep the objects alive for as long as it
    // reads them back.
    const StoredRow &stored = m_cells.at(row);
    return col < stored.objects.size() ? stored.objects.at(col) : nullptr;
}

void TStrGridEx::setObjects(int col, int row, void *object)
{
    if (col < 0 || row < 0)
        return;
    if (m_cells.size() <= row)
        m_cells.resize(row + 1);
    StoredRow &stored = m_cells[row];
    if (stored.objects.size() <= col)
        stored.objects.resize(col + 1);
    stored.objects[col] = object;
}

QStringList TStrGridEx::Rows(int row) const
{
    QStringList texts;
    for (int c = 0; c < m_colCount; ++c)
        texts.append(Cells(c, row));
    return texts;
}

void TStrGridEx::setRows(int row, const QStringList &texts)
{
    // Runs over the longer of the two, so with 5 columns and 3 texts the last two cells become
    // empty, while surplus texts are stored beyond the visible columns.
    for (int c = 0; c < std::max<int>(m_colCount, texts.size()); ++c)
        setCells(c, row, texts.value(c));
}

QStringList TStrGridEx::Cols(int col) const
{
    QStringList texts;
    for (int r = 0; r < m_rowCount; ++r)
        texts.append(Cells(col, r));
    return texts;
}

void TStrGridEx::assignRow(int toRow, const TStrGridEx &source, int fromRow)
{
    if (toRow < 0 || fromRow < 0)
        return;
    // Copied by value first, because the source may be this same grid, whose rows can move in
    // memory at the resize below. A source row that was not stored empties the target row.
    const StoredRow copy = fromRow < source.m_cells.size() ? source.m_cells.at(fromRow) : StoredRow();
    if (m_cells.size() <= toRow)
        m_cells.resize(toRow + 1);
    m_cells[toRow] = copy;
    if (m_editorMode && toRow == m_row && m_editor)
        m_editor->UpdateContents();
    viewport()->update();
}

void TStrGridEx::MoveRow(int fromIndex, int toIndex)
{
    if (fromIndex == toIndex || fromIndex < 0 || toIndex < 0 || fromIndex >= m_rowCount || toIndex >= m_rowCount)
        return;
    // Closed first, so the typed text is committed to the row it belongs to before the rows change
    // places.
    if (m_editorMode)
        HideEditor();
    const int last = std::max(fromIndex, toIndex);
    // The storage can be shorter than the grid, and move needs both positions to exist.
    if (m_cells.size() <= last)
        m_cells.resize(last + 1);
    // The rows in between shift by one: moving row 1 to 3 turns A B C D into A C D B. Heights move
    // along; the current row keeps its number and may therefore show another record.
    m_cells.move(fromIndex, toIndex);
    m_rowHeights.move(fromIndex, toIndex);
    updateScrollBars();
    viewport()->update();
}

void TStrGridEx::clearCells()
{
    // Texts and object pointers go together; counts, sizes and the current cell remain.
    m_cells.clear();
    viewport()->update();
}

void TStrGridEx::InvalidateCell(int col, int row)
{
    // A hidden grid, or one whose repaints are held back while it is filled,
    // paints whole when it shows again: no rectangle to work out.
    if (!viewport()->isVisible() || !viewport()->updatesEnabled())
        return;
    const QRect r = CellRect(col, row);
    // Widened by the line width because the lines to the right of and below a cell are painted
    // with it.
    if (!r.isEmpty())
        viewport()->update(r.adjusted(0, 0, m_gridLineWidth, m_gridLineWidth));
}

// ---------------------------------------------------------------------------
// Geometry

int TStrGridEx::colExtent(int col) const
{
    // The room a column takes is its width plus the line, if either kind of vertical line is on.
    // With a line of 1, a width of -1 gives an extent of 0, so a hidden column leaves no gap,
    // while a width of 0 would still leave its line.
    const int line = (m_options & (goVertLine | goFixedVertLine)) ? m_gridLineWidth : 0;
    return std::max(0, ColWidths(col) + line);
}

int TStrGridEx::rowExtent(int row) const
{
    const int line = (m_options & (goHorzLine | goFixedHorzLine)) ? m_gridLineWidth : 0;
    return std::max(0, RowHeights(row) + line);
}

int TStrGridEx::fixedWidth() const
{
    int w = 0;
    for (int c = 0; c < m_fixedCols; ++c)
        w += colExtent(c);
    return w;
}

int TStrGridEx::fixedHeight() const
{
    int h = 0;
    for (int r = 0; r < m_fixedRows; ++r)
        h += rowExtent(r);
    return h;
}

int TStrGridEx::maxLeftCol() const
{
    // Walks back from the last column until the widths exceed the room. With room 250, column 0
    // fixed and columns 1 to 4 taking 100 each, columns 4 and 3 fit and 2 does not, so the result
    // is 3. If not even the last column fits, the last column is the result.
    const int room = viewport()->width() - fixedWidth();
    int used = 0;
    int col = m_colCount - 1;
    while (col >= m_fixedCols) {
        used += colExtent(col);
        if (used > room)
            break;
        --col;
    }
    return std::max(m_fixedCols, std::min(col + 1, m_colCount - 1));
}

int TStrGridEx::maxTopRow() const
{
    // The same walk as in maxLeftCol, from the last row upwards.
    const int room = viewport()->height() - fixedHeight();
    int used = 0;
    int row = m_rowCount - 1;
    while (row >= m_fixedRows) {
        used += rowExtent(row);
        if (used > room)
            break;
        --row;
    }
    return std::max(m_fixedRows, std::min(row + 1, m_rowCount - 1));
}

void TStrGridEx::updateScrollBars()
{
    // Setting range and value makes the bars call scrollContentsBy; the flag tells it that this is
    // not the user scrolling.
    m_inScrollUpdate = true;
    QScrollBar *h = horizontalScrollBar();
    // The bars count columns, starting at the first scrollable one. The range is stretched to
    // m_leftCol because setLeftCol may scroll further than maxLeftCol, and the bar would otherwise
    // cut the value back.
    h->setRange(m_fixedCols, std::max(maxLeftCol(), m_leftCol));
    h->setPageStep(std::max(1, VisibleColCount()));
    h->setValue(m_leftCol);
    QScrollBar *v = verticalScrollBar();
    v->setRange(m_fixedRows, std::max(maxTopRow(), m_topRow));
    v->setPageStep(std::max(1, VisibleRowCount()));
    v->setValue(m_topRow);
    m_inScrollUpdate = false;
}

int TStrGridEx::FullWidth() const
{
    // Includes the frame on both sides, but no room for a vertical scroll bar.
    int width = 2 * frameWidth();
    for (int c = 0; c < m_colCount; ++c)
        width += colExtent(c);
    return width;
}

int TStrGridEx::VisibleColCount() const
{
    int x = fixedWidth();
    int n = 0;
    // Columns that fit whole are counted; one cut off at the right edge is not, so the result can
    // be 0 for a very wide column.
    for (int c = m_leftCol; c < m_colCount; ++c) {
        x += colExtent(c);
        if (x > viewport()->width())
            break;
        ++n;
    }
    return n;
}

int TStrGridEx::VisibleRowCount() const
{
    int y = fixedHeight();
    int n = 0;
    for (int r = m_topRow; r < m_rowCount; ++r) {
        y += rowExtent(r);
        if (y > viewport()->height())
            break;
        ++n;
    }
    return n;
}

QRect TStrGridEx::CellRect(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return QRect();
    // Cells scrolled off to the left or above have no place in the viewport. The empty rectangle
    // returned here tells callers there is nothing to paint or to put an editor on.
    if ((col >= m_fixedCols && col < m_leftCol) || (row >= m_fixedRows && row < m_topRow))
        return QRect();
    if (ColWidths(col) < 0 || RowHeights(row) < 0)
        return QRect();
    int x = 0;
    if (col < m_fixedCols) {
        for (int c = 0; c < col; ++c)
            x += colExtent(c);
    } else {
        x = fixedWidth();
        // Scrollable columns are laid out from m_leftCol directly after the fixed ones: with a
        // fixed width of 31, m_leftCol 3 and extents of 65, column 5 starts at 31 + 65 + 65 = 161.
        for (int c = m_leftCol; c < col; ++c)
            x += colExtent(c);
    }
    int y = 0;
    if (row < m_fixedRows) {
        for (int r = 0; r < row; ++r)
            y += rowExtent(r);
    } else {
        y = fixedHeight();
        for (int r = m_topRow; r < row; ++r)
            y += rowExtent(r);
    }
    // Cells starting past the edge count as not visible. One that is partly visible comes back in
    // full size, not cut to the viewport.
    if (x >= viewport()->width() || y >= viewport()->height())
        return QRect();
    return QRect(x, y, ColWidths(col), RowHeights(row));
}

void TStrGridEx::MouseToCell(int x, int y, int &col, int &row) const
{
    col = -1;
    row = -1;
    if (x < 0 || y < 0)
        return;
    // Searches one axis: the fixed part first, then from the first scrolled-in index onwards. A
    // hidden column has an extent of 0 and cannot be hit, and a line's pixels belong to the cell
    // before the line.
    const auto find = [](int pos, int fixedCount, int first, int count, int fixedExtent, auto extent) {
        int at = 0;
        for (int i = 0; i < fixedCount; ++i) {
            const int e = extent(i);
            if (pos < at + e)
                return i;
            at += e;
        }
        at = fixedExtent;
        for (int i = first; i < count; ++i) {
            const int e = extent(i);
            if (pos < at + e)
                return i;
            at += e;
        }
        return -1;
    };
    col = find(x, m_fixedCols, m_leftCol, m_colCount, fixedWidth(), [this](int c) { return colExtent(c); });
    row = find(y, m_fixedRows, m_topRow, m_rowCount, fixedHeight(), [this](int r) { return rowExtent(r); });
    // A hit on one axis alone is no cell, so both results become -1 together and callers may test
    // either.
    if (col < 0 || row < 0) {
        col = -1;
        row = -1;
    }
}

// ---------------------------------------------------------------------------
// Current cell, selection, scrolling

bool TStrGridEx::SelectCell(int ACol, int ARow)
{
    // Without a handler a cell may be selected; the handler refuses by clearing the flag it gets
    // by reference.
    bool canSelect = true;
    if (OnSelectCell)
        OnSelectCell(this, ACol, ARow, canSelect);
    return canSelect;
}

bool TStrGridEx::FocusCell(int col, int row, bool moveAnchor)
{
    // Fixed cells and positions outside the grid are refused, with nothing changed.
    if (col < m_fixedCols || row < m_fixedRows || col >= m_colCount || row >= m_rowCount)
        return false;
    if (col != m_col || row != m_row) {
        // Asked for a real change of cell alone, so focusing the current cell again cannot be
        // refused. The editor closes after the consent and before m_col and m_row change, since
        // its text is committed to the cell they name.
        if (!SelectCell(col, row))
            return false;
        if (m_editorMode)
            HideEditor();
    }
    // Compared again here because the OnSelectCell handler may itself have moved the current cell
    // in the meantime.
    const bool moved = col != m_col || row != m_row;
    m_col = col;
    m_row = row;
    // Without goRangeSelect the anchor follows whatever the caller asks, which keeps the selection
    // to one cell.
    if (moveAnchor || !(m_options & goRangeSelect)) {
        m_anchorCol = col;
        m_anchorRow = row;
    }
    scrollInView(col, row);
    viewport()->update();
    // The editor was closed for the move; with goAlwaysShowEditor it opens again on the new cell,
    // provided the grid has the focus.
    if (moved && (m_options & goEditing) && (m_options & goAlwaysShowEditor) && hasFocus())
        ShowEditor();
    return true;
}

void TStrGridEx::moveCurrent(int col, int row, bool extend)
{
    // A step over the edge lands on the edge cell, so an arrow key there stays put instead of
    // being refused. In an empty grid the clamped cell does not exist and FocusCell turns it down.
    col = std::clamp(col, m_fixedCols, std::max(m_fixedCols, m_colCount - 1));
    row = std::clamp(row, m_fixedRows, std::max(m_fixedRows, m_rowCount - 1));
    FocusCell(col, row, !extend);
}

void TStrGridEx::setCol(int value)
{
    // An impossible value is ignored and not clamped, and the handler may refuse a valid one, so
    // callers that depend on the move should read the column back.
    FocusCell(value, m_row, true);
}

void TStrGridEx::setRow(int value)
{
    FocusCell(m_col, value, true);
}

TGridRect TStrGridEx::Selection() const
{
    // Anchor and current cell can lie either way round; the rectangle is put in order. With
    // goRowSelect the columns are replaced by the full scrollable width while the rows still come
    // from the two cells.
    TGridRect r;
    r.Left = std::min(m_anchorCol, m_col);
    r.Right = std::max(m_anchorCol, m_col);
    r.Top = std::min(m_anchorRow, m_row);
    r.Bottom = std::max(m_anchorRow, m_row);
    if (m_options & goRowSelect) {
        r.Left = m_fixedCols;
        r.Right = m_colCount - 1;
    }
    return r;
}

void TStrGridEx::setSelection(const TGridRect &value)
{
    // The anchor is set before the move, so handlers called by FocusCell already see it, and again
    // afterwards, because FocusCell moves it along when goRangeSelect is off. The right bottom
    // cell becomes the current one.
    m_anchorCol = std::clamp(value.Left, m_fixedCols, std::max(m_fixedCols, m_colCount - 1));
    m_anchorRow = std::clamp(value.Top, m_fixedRows, std::max(m_fixedRows, m_rowCount - 1));
    FocusCell(value.Right, value.Bottom, false);
    m_anchorCol = std::clamp(value.Left, m_fixedCols, std::max(m_fixedCols, m_colCount - 1));
    m_anchorRow = std::clamp(value.Top, m_fixedRows, std::max(m_fixedRows, m_rowCount - 1));
    viewport()->update();
}

void TStrGridEx::setLeftCol(int value)
{
    // The limit is the last column and not maxLeftCol, so a caller may scroll until the last
    // column stands first.
    value = std::clamp(value, m_fixedCols, std::max(m_fixedCols, m_colCount - 1));
    if (value == m_leftCol)
        return;
    m_leftCol = value;
    updateScrollBars();
    TopLeftChanged();
}

void TStrGridEx::setTopRow(int value)
{
    value = std::clamp(value, m_fixedRows, std::max(m_fixedRows, m_rowCount - 1));
    if (value == m_topRow)
        return;
    m_topRow = value;
    updateScrollBars();
    TopLeftChanged();
}

void TStrGridEx::TopLeftChanged()
{
    // The editor moves with its cell, or its widget is hidden when the cell has scrolled out of
    // view. This comes before the handler, which then finds the grid in its new state.
    updateEditorGeometry();
    viewport()->update();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TStrGridEx::scrollContentsBy(int, int)
{
    // Ends the calls that updateScrollBars causes. For real scrolling the positions are read from
    // the bars, because the bars count columns and rows and the pixel distances passed in have no
    // use.
    if (m_inScrollUpdate)
        return;
    const int left = horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    if (left == m_leftCol && top == m_topRow)
        return;
    m_leftCol = left;
    m_topRow = top;
    TopLeftChanged();
}

void TStrGridEx::scrollInView(int col, int row)
{
    int left = m_leftCol;
    int top = m_topRow;
    if (col >= m_fixedCols) {
        // A column left of the view becomes the first one, the smallest scroll that shows it.
        if (col < left) {
            left = col;
        } else {
            const int room = viewport()->width() - fixedWidth();
            auto span = [&](int from) {
                int w = 0;
                for (int c = from; c <= col; ++c)
                    w += colExtent(c);
                return w;
            };
            // Moves on until the columns from left to col fit. With room 200 and extents of 80,
            // showing column 4 from left 1 tries 320, 240 and 160 and stops at left 3. It ends at
            // col itself, so a column wider than the room is shown from its left edge.
            while (left < col && span(left) > room)
                ++left;
        }
    }
    if (row >= m_fixedRows) {
        if (row < top) {
            top = row;
        } else {
            const int room = viewport()->height() - fixedHeight();
            auto span = [&](int from) {
                int h = 0;
                for (int r = from; r <= row; ++r)
                    h += rowExtent(r);
                return h;
            };
            while (top < row && span(top) > room)
                ++top;
        }
    }
    if (left != m_leftCol || top != m_topRow) {
        m_leftCol = left;
        m_topRow = top;
        updateScrollBars();
        TopLeftChanged();
    }
}

void TStrGridEx::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A grid scrolled while it was still small (its current cell set before
    // it was laid out) scrolls back once it has room, so that no column or
    // row stays hidden to the left or above while the view ends in blank.
    const int left = std::min(m_leftCol, maxLeftCol());
    const int top = std::min(m_topRow, maxTopRow());
    if (left != m_leftCol || top != m_topRow) {
        m_leftCol = left;
        m_topRow = top;
        updateScrollBars();
        TopLeftChanged();
        return;
    }
    // Nothing scrolled, but ranges and page steps depend on the viewport size, and the editor may
    // have gained or lost room.
    updateScrollBars();
    updateEditorGeometry();
}

// ---------------------------------------------------------------------------
// Painting

TColor TStrGridEx::GetCellColor(int ACol, int ARow) const
{
    // Rows are counted from the first scrollable one, which has the plain colour; the second has
    // the stripe. In this style the columns' own colours are not used.
    if (m_gridStyle == mgsStriped)
        return (ARow - m_fixedRows) % 2 != 0 ? m_stripeColor : m_color;
    if (ACol >= 0 && ACol < m_columns->Count())
        return m_columns->GetItem(ACol)->Color();
    return m_color;
}

QString TStrGridEx::FormatCellText(const QString &text, const QString &mask)
{
    // The same mask serves both kinds of text: for a number it is a number format, so "#,##0"
    // shows 1234 as 1,234; for other texts it is an edit mask.
    if (isNumberLike(text)) {
        long double value = 0;
        if (!Delphi::tryStrToFloat(text, value))
            return text; // a lone sign or "1.2.3" is shown as typed
        return Delphi::formatFloat(mask, value);
    }
    return formatMaskText(mask, text);
}

void TStrGridEx::DrawFixedBackground(QPainter &painter, int ACol, int ARow, const QRect &rect)
{
    const TColor b = m_fixBorderColor;
    const TColor f = m_fixedColor;
    const bool header = m_fixedRows >= 1 && ARow == 0;
    Q_UNUSED(ACol);
    const QColor base = toQColor(b);
    switch (m_gradationStyle) {
    case gdNormal:
        painter.fillRect(rect, base);
        break;
    case gdSimple:
        if (header) {
            // The ten bitmap lines are stretched over the whole header cell, with mixing values
            // running from 75 to 255.
            fillGradientLines(m_workBitmap, false, [&](int y) { return MixColors(75 + 20 * y, clWhite, b); });
            painter.drawImage(rect, m_workBitmap);
        } else {
            painter.fillRect(rect, toQColor(MixColors(150, clWhite, b)));
        }
        break;
    case gdRoundRect:
        painter.fillRect(rect, base);
        if (header) {
            fillGradientLines(m_workBitmap, false, [&](int y) { return MixColors(10 * y, b, f); });
            // Shades the bottom five pixels of the header alone, over the plain colour.
            painter.drawImage(QRect(rect.left(), rect.bottom() - 4, rect.width(), 5), m_workBitmap);
        }
        break;
    case gdGradRect:
        painter.fillRect(rect, base);
        if (header) {
            fillGradientLines(m_workBitmap, false, [&](int y) { return MixColors(15 * y, b, f); });
            // The same idea over ten pixels at the bottom; cells below the header get a shade on
            // their three rightmost pixels instead.
            painter.drawImage(QRect(rect.left(), rect.bottom() - 9, rect.width(), 10), m_workBitmap);
        } else {
            fillGradientLines(m_workBitmap, true, [&](int x) { return MixColors(15 * x, b, f); });
            painter.drawImage(QRect(rect.right() - 2, rect.top(), 3, rect.height()), m_workBitmap);
        }
        break;
    }
    if (m_ctl3D) {
        // A white line along the left and top edges gives the cell a raised look. It comes last,
        // so the gradients do not cover it.
        painter.setPen(Qt::white);
        painter.drawLine(rect.left(), rect.bottom(), rect.left(), rect.top());
        painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    }
}

void TStrGridEx::drawText(QPainter &painter, const QRect &rect, const QString &text, TAlignment align,
                          TAlignmentV alignV)
{
    if (text.isEmpty())
        return;
    // A line break in the text does not start a new line. Anything other than left or right is
    // centred, and a small margin keeps the text off the lines.
    int flags = Qt::TextSingleLine;
    flags |= align == taLeftJustify ? Qt::AlignLeft : align == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
    flags |= alignV == tavTop ? Qt::AlignTop : alignV == tavBottom ? Qt::AlignBottom : Qt::AlignVCenter;
    painter.drawText(rect.adjusted(2, 1, -2, -1), flags, text);
}

void TStrGridEx::DrawCellContent(QPainter &painter, int ACol, int ARow, const QRect &rect, TGridDrawState state)
{
    // A subclass or handler can leave the grid and the collection at different lengths for a
    // moment; a cell without a column gets no content.
    if (ACol >= m_columns->Count())
        return;
    const TGridColumn *column = m_columns->GetItem(ACol);
    QString text = Cells(ACol, ARow);
    const QString &mask = column->DisplayMask();

    if (state & gdFixed) {
        const bool header = m_fixedRows >= 1 && ARow == 0;
        GridFont font = m_font;
        TAlignment align = column->Alignment();
        TAlignmentV alignV = column->AlignmentV();
        // Below a fixed header row, fixed cells use the column's normal font and alignment. The
        // header uses the separate header settings and falls back on the caption when its cell is
        // empty. Without fixed rows the grid's font stays.
        if (m_fixedRows >= 1 && !header) {
            font = column->Font();
        } else if (header) {
            font = column->FixCellFont();
            align = column->FixAlignment();
            alignV = column->FixAlignmentV();
            if (text.isEmpty())
                text = column->Caption();
        }
        if (ARow > 0 && !text.isEmpty() && !mask.isEmpty()) {
            text = FormatCellText(text, mask);
            font = column->Font();
        }
        // Comes last and so replaces any stored text. Numbering starts at the first scrollable
        // row: with 2 fixed rows, row 2 shows 1.
        if (m_fixAutoNum && ACol == 0 && ARow >= m_fixedRows)
            text = QString::number(ARow - m_fixedRows + 1);
        DrawFixedBackground(painter, ACol, ARow, rect);
        painter.setFont(font.font);
        painter.setPen(toQColor(font.color));
        drawText(painter, rect, text, align, alignV);
        return;
    }

    // This covers what paintEvent has put under the cell, its highlight included, so the highlight
    // is painted again below where the options want it.
    painter.fillRect(rect, toQColor(GetCellColor(ACol, ARow)));
    if (column->ButtonStyle() == cbsCheckBox) {
        // "-1" stands for checked and any other text, the empty one included, for unchecked. The
        // text itself is not drawn.
        drawCheckGlyph(painter, rect, text == QLatin1String("-1"));
        return;
    }
    if (!text.isEmpty() && !mask.isEmpty())
        text = FormatCellText(text, mask);
    QColor textColor = toQColor(column->Font().color);
    if ((state & gdSelected) && (m_options & (goRangeSelect | goDrawFocusSelected))) {
        painter.fillRect(rect, toQColor(clHighlight));
        textColor = toQColor(clHighlightText);
    }
    painter.setFont(column->Font().font);
    painter.setPen(textColor);
    drawText(painter, rect, text, column->Alignment(), column->AlignmentV());
}

void TStrGridEx::DrawCell(QPainter &painter, int ACol, int ARow, const QRect &rect, TGridDrawState state)
{
    // The standard content comes first, so a handler draws on top of it; with default drawing off
    // the handler paints on the bare background.
    if (m_defaultDrawing)
        DrawCellContent(painter, ACol, ARow, rect, state);
    if (OnDrawCell) {
        painter.save();
        // Restores pen, font and clip even when the handler throws, so the cells painted
        // afterwards are not affected.
        const auto restore = qScopeGuard([&painter] { painter.restore(); });
        painter.setClipRect(rect);
        OnDrawCell(this, painter, ACol, ARow, rect, state);
    }
}

void TStrGridEx::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // Set for the duration of this paint alone, because the painter is a local object.
    m_canvas = &painter;
    // Reset also when a draw-cell handler fails half way.
    const auto canvasGone = qScopeGuard([this] { m_canvas = nullptr; });
    const QRect area = viewport()->rect();
    const QRect dirty = event->rect();
    // Needed because the viewport is marked opaque; it also covers the space right of and below
    // the last cell.
    painter.fillRect(dirty, toQColor(m_color));
    const TGridRect sel = Selection();
    const bool focused = hasFocus() || (m_editor && m_editor->hasFocus());
    // hLine is the width of the vertical lines and vLine the height of the horizontal ones,
    // matching what colExtent and rowExtent add.
    const int hLine = (m_options & (goVertLine | goFixedVertLine)) ? m_gridLineWidth : 0;
    const int vLine = (m_options & (goHorzLine | goFixedHorzLine)) ? m_gridLineWidth : 0;

    // Cell positions are laid out once per paint.
    struct Span {
        int index, pos, size;
    };
    // Lists the cells of one axis that start inside the viewport: fixed ones, then scrolled-in
    // ones. Hidden cells are left out, but their extent is still added, so positions agree with
    // CellRect.
    const auto layout = [](int fixedCount, int first, int count, int limit, auto size, auto extent) {
        QVector<Span> spans;
        int at = 0;
        for (int i = 0; i < fixedCount && at < limit; ++i) {
            if (size(i) >= 0)
                spans.append({i, at, size(i)});
            at += extent(i);
        }
        for (int i = first; i < count && at < limit; ++i) {
            if (size(i) >= 0)
                spans.append({i, at, size(i)});
            at += extent(i);
        }
        return spans;
    };
    const QVector<Span> cols = layout(m_fixedCols, m_leftCol, m_colCount, area.width(),
                                      [this](int c) { return ColWidths(c); }, [this](int c) { return colExtent(c); });
    const QVector<Span> rows = layout(m_fixedRows, m_topRow, m_rowCount, area.height(),
                                      [this](int r) { return RowHeights(r); }, [this](int r) { return rowExtent(r); });

    for (const Span &rowSpan : rows) {
        const int r = rowSpan.index;
        for (const Span &colSpan : cols) {
            const int c = colSpan.index;
            const QRect rect(colSpan.pos, rowSpan.pos, colSpan.size, rowSpan.size);
            // The test includes the lines beside the cell, since an update of the line pixels
            // alone must redraw them too.
            if (rect.isEmpty() || !dirty.intersects(rect.adjusted(0, 0, hLine, vLine)))
                continue;
            const bool fixed = c < m_fixedCols || r < m_fixedRows;
            TGridDrawState state;
            // Fixed cells carry no selected or focused state, even when a row selection runs
            // beside them.
            if (fixed) {
                state |= gdFixed;
            } else {
                if (sel.contains(c, r))
                    state |= gdSelected;
                if (focused && c == m_col && r == m_row)
                    state |= gdFocused;
            }
            // The line pixels right of and below the cell.
            const bool fixedLinesOn = fixed && (m_options & (goFixedVertLine | goFixedHorzLine));
            const QColor lineColor = fixed ? (fixedLinesOn ? QColor(Qt::black) : toQColor(m_fixedColor))
                                           : toQColor(clSilver);
            // Beside a fixed cell the strip is painted even with its line switched off, in the
            // fixed colour, so no gap of the grid's background shows. Beside other cells a missing
            // line leaves the base fill visible.
            if (hLine > 0 && (fixed ? true : bool(m_options & goVertLine)))
                painter.fillRect(QRect(rect.right() + 1, rect.top(), hLine, rect.height() + vLine),
                                 fixed && !(m_options & goFixedVertLine) ? toQColor(m_fixedColor) : lineColor);
            if (vLine > 0 && (fixed ? true : bool(m_options & goHorzLine)))
                painter.fillRect(QRect(rect.left(), rect.bottom() + 1, rect.width() + hLine, vLine),
                                 fixed && !(m_options & goFixedHorzLine) ? toQColor(m_fixedColor) : lineColor);

            if (m_defaultDrawing) {
                if (fixed)
                    painter.fillRect(rect, toQColor(m_fixedColor));
                else if ((state & gdSelected)
                         && (!(state & gdFocused) || (m_options & (goDrawFocusSelected | goRowSelect))))
                    painter.fillRect(rect, toQColor(clHighlight));
                else
                    painter.fillRect(rect, toQColor(m_color));
            }
            DrawCell(painter, c, r, rect, state);
            // The dotted frame is dropped while the editor marks the cell, and with row selection,
            // where the whole row is marked.
            if (m_defaultDrawing && (state & gdFocused) && !m_editorMode && !(m_options & goRowSelect)) {
                QPen pen(Qt::black, 1, Qt::DotLine);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(rect.adjusted(0, 0, -1, -1));
            }
        }
    }
}

void drawCheckGlyph(QPainter &painter, const QRect &rect, bool checked)
{
    // 14 pixels wide, centred in the cell over its full height.
    const int box = 13;
    // In a cell of 40 x 20 at the origin the box starts at x 13 and y 3.
    const int x = rect.left() + (rect.width() - 14) / 2;
    const int y = rect.top() + (rect.height() - box) / 2;
    const QRect frame(x, y, box, box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(frame, Qt::white);
    painter.setPen(QColor(112, 112, 112));
    painter.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen reaches one pixel beyond its rectangle, hence the reduction to
    // stay inside the white box.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    if (checked) {
        QPen pen(Qt::black, 2);
        painter.setPen(pen);
        // Two strokes make the tick: down to the right, then up to the right.
        painter.drawLine(x + 3, y + 6, x + 5, y + 9);
        painter.drawLine(x + 5, y + 9, x + 9, y + 3);
    }
    painter.restore();
}

// ---------------------------------------------------------------------------
// Mouse and keyboard

// Screens' handlers run inside the grid's events; what they throw ends in an
// error box rather than in the event loop.
bool TStrGridEx::event(QEvent *event)
{
    return dispatchGuarded(this, event, [&] {
        // With goTabs, Tab moves the current cell instead of the focus, and
        // Ctrl+Tab takes the focus on to the next control at any cell.
        if (event->type() == QEvent::KeyPress && isTabKey(event) && (m_options & goTabs)) {
            // Called directly because QWidget::event would use Tab to change the focus before
            // keyPressEvent saw it.
            keyPressEvent(static_cast<QKeyEvent *>(event));
            return true;
        }
        if (event->type() == QEvent::KeyPress && (m_options & goTabs)) {
            const auto *key = static_cast<const QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                && key->modifiers() & Qt::ControlModifier) {
                // Qt usually reports Shift+Tab as Backtab; both that key and a Tab with Shift held
                // go backwards.
                focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
        return QAbstractScrollArea::event(event);
    });
}

bool TStrGridEx::viewportEvent(QEvent *event)
{
    return dispatchGuarded(this, event, [&] {
        // menuOnPointedRow may move the current cell as a side effect, so it has to run before the
        // base class opens the menu. Its false means that no menu may appear.
        if (event->type() == QEvent::ContextMenu && !menuOnPointedRow(static_cast<QContextMenuEvent *>(event))) {
            event->accept(); // taken here, so that no parent opens a menu either
            return true;
        }
        return QAbstractScrollArea::viewportEvent(event);
    });
}

bool TStrGridEx::menuOnPointedRow(const QContextMenuEvent *event)
{
    const Qt::ContextMenuPolicy policy = contextMenuPolicy();
    // A menu opened by the keyboard belongs to the current row as it is, and with other policies
    // the grid has no menu of its own, so both go on unchanged.
    if (event->reason() != QContextMenuEvent::Mouse
        || (policy != Qt::CustomContextMenu && policy != Qt::ActionsContextMenu))
        return true;
    // The grid's menu acts on the current row: a right-click first makes the
    // row under the pointer current (the pointed cell, or the current column
    // on a fixed one). A row that may not become current gets no menu.
    int c, r;
    MouseToCell(event->pos().x(), event->pos().y(), c, r);
    // Covers the header rows and also -1 for a point outside the cells: the menu opens without
    // moving anything.
    if (r < m_fixedRows)
        return true;
    if (c < m_fixedCols)
        c = m_col;
    const int fromCol = m_col;
    const int fromRow = m_row;
    // Moving takes the full path with OnSelectCell and the closing of an open editor; a refusal
    // suppresses the menu, so it cannot act on a row other than the pointed one.
    if (!FocusCell(c, r))
        return false;
    // Screens follow the current row through OnClick, as after a click.
    if ((m_col != fromCol || m_row != fromRow) && OnClick)
        OnClick(this);
    return true;
}

void TStrGridEx::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    int c, r;
    MouseToCell(pos.x(), pos.y(), c, r);
    if (event->button() == Qt::LeftButton && c >= m_fixedCols && r >= m_fixedRows && c < m_columns->Count()
        && m_columns->GetItem(c)->ButtonStyle() == cbsCheckBox) {
        // Toggling a check box neither moves the current cell nor the focus.
        HideEditor();
        // Everything but "-1" counts as unchecked, so an empty cell becomes "-1" at the first
        // click and "0" at the second.
        const bool check = Cells(c, r) != QLatin1String("-1");
        setCells(c, r, check ? QStringLiteral("-1") : QStringLiteral("0"));
        InvalidateCell(c, r);
        // Called after the cell holds its new value. The return keeps the click from starting a
        // drag, so OnMouseDown and OnClick are not raised for it.
        DoCheckCellClick(c, r, check);
        return;
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton && c >= 0) {
        // Column sizing by the right edge of a fixed-row cell.
        if ((m_options & goColSizing) && r < m_fixedRows) {
            // The three pixels at a cell's right end size that column, and the three at its left
            // end size the one before, so an edge can be gripped from both sides. A previous
            // column that is scrolled out of view is not taken.
            const QRect cell = CellRect(c, r);
            int edgeCol = -1;
            if (pos.x() >= cell.right() - 2)
                edgeCol = c;
            else if (pos.x() <= cell.left() + 2 && c > 0)
                edgeCol = c - 1;
            if (edgeCol >= 0 && !CellRect(edgeCol, r).isEmpty()) {
                m_drag = Drag::ColSize;
                m_dragIndex = edgeCol;
                // Start position and old width are remembered, so each later move computes the
                // width afresh and rounding or skipped events do not add up.
                m_dragStart = pos.x();
                m_dragOrigin = ColWidths(edgeCol);
            }
        }
        const bool rowHandle = c < m_fixedCols || (m_rowMoveByFirstCol && c == 0);
        // The gestures exclude each other in order: sizing, row moving, selecting. With
        // m_rowMoveByFirstCol a press on the first column starts a row move and leaves the current
        // cell alone.
        if (m_drag == Drag::None && (m_options & goRowMoving) && rowHandle && r >= m_fixedRows) {
            m_drag = Drag::RowMove;
            m_dragIndex = r;
        }
        if (m_drag == Drag::None && c >= m_fixedCols && r >= m_fixedRows) {
            // Noted before the move: a click on a cell that was already current opens the editor,
            // while the first click just makes it current.
            const bool wasCurrent = c == m_col && r == m_row;
            const bool extend = (event->modifiers() & Qt::ShiftModifier) && (m_options & goRangeSelect);
            moveCurrent(c, r, extend);
            m_drag = Drag::Select;
            if (wasCurrent && (m_options & goEditing) && !m_editorMode)
                ShowEditor();
        }
    }
    if (OnMouseDown)
        OnMouseDown(this, event->button(), event->modifiers(), pos.x(), pos.y());
}

void TStrGridEx::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == Drag::ColSize) {
        // A width of 80 gripped at x 200 and dragged to 170 becomes 50. It stops at 0, so dragging
        // cannot produce the negative widths that hide a column.
        setColWidths(m_dragIndex, std::max(0, m_dragOrigin + pos.x() - m_dragStart));
    } else if (m_drag == Drag::Select && (event->buttons() & Qt::LeftButton) && (m_options & goRangeSelect)) {
        int c, r;
        MouseToCell(pos.x(), pos.y(), c, r);
        // The anchor stays where the press set it and the current cell follows the pointer. Moves
        // within the same cell are skipped.
        if (c >= m_fixedCols && r >= m_fixedRows && (c != m_col || r != m_row))
            moveCurrent(c, r, true);
    } else if (m_drag == Drag::None && (m_options & goColSizing)) {
        int c, r;
        MouseToCell(pos.x(), pos.y(), c, r);
        bool edge = false;
        // Shows the same zones that mousePressEvent accepts for sizing; the two tests must be
        // changed together.
        if (c >= 0 && r >= 0 && r < m_fixedRows) {
            const QRect cell = CellRect(c, r);
            edge = pos.x() >= cell.right() - 2 || (pos.x() <= cell.left() + 2 && c > 0);
        }
        viewport()->setCursor(edge ? Qt::SplitHCursor : Qt::ArrowCursor);
    }
    if (OnMouseMove)
        OnMouseMove(this, event->buttons(), event->modifiers(), pos.x(), pos.y());
}

void TStrGridEx::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The drag ends before any handler runs, so one that opens a dialog or moves the mouse focus
    // does not find the grid still dragging.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::RowMove) {
        int c, r;
        MouseToCell(pos.x(), pos.y(), c, r);
        // Released outside the cells, r is -1 and the row stays in place. The handler is told
        // after the move, with the old and the new row number.
        if (r >= m_fixedRows && r != m_dragIndex) {
            MoveRow(m_dragIndex, r);
            if (OnRowMoved)
                OnRowMoved(this, m_dragIndex, r);
        }
    }
    if (OnMouseUp)
        OnMouseUp(this, event->button(), event->modifiers(), pos.x(), pos.y());
    // Follows OnMouseUp and is raised just for a press that began on a scrollable cell; sizing,
    // row moves and check boxes do not count as clicks.
    if (drag == Drag::Select && event->button() == Qt::LeftButton && OnClick)
        OnClick(this);
}

void TStrGridEx::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    int c, r;
    MouseToCell(pos.x(), pos.y(), c, r);
    if (event->button() == Qt::LeftButton && c >= m_fixedCols && r >= m_fixedRows && c < m_columns->Count()
        && m_columns->GetItem(c)->ButtonStyle() == cbsCheckBox) {
        mousePressEvent(event); // a quick second click toggles again
        return;
    }
    // Raised for double clicks anywhere in the grid, headers included; the editor below opens for
    // scrollable cells alone.
    if (OnDblClick)
        OnDblClick(this);
    if (event->button() == Qt::LeftButton && c >= m_fixedCols && r >= m_fixedRows && (m_options & goEditing))
        ShowEditor();
}

void TStrGridEx::keyPressEvent(QKeyEvent *event)
{
    handleKey(event);
}

void TStrGridEx::handleKey(QKeyEvent *event)
{
    // The handler swallows a key by setting it to 0. Any other change of the value has no effect,
    // because the code below reads the key from the event.
    if (OnKeyDown) {
        int key = event->key();
        OnKeyDown(this, key, event->modifiers());
        if (key == 0)
            return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool extend = shift && (m_options & goRangeSelect);
    // A key that moves the current cell counts as a click on the grid, as a
    // mouse click does: screens follow the current row through OnClick.
    const int fromCol = m_col;
    const int fromRow = m_row;
    // OnClick follows a real move alone, so a key at the edge of the grid or a move that
    // OnSelectCell refuses raises none.
    const auto keyMove = [&](int col, int row, bool extendSelection) {
        moveCurrent(col, row, extendSelection);
        if ((m_col != fromCol || m_row != fromRow) && OnClick)
            OnClick(this);
    };
    switch (event->key()) {
    case Qt::Key_Up:
        keyMove(m_col, m_row - 1, extend);
        return;
    case Qt::Key_Down:
        keyMove(m_col, m_row + 1, extend);
        return;
    case Qt::Key_Left:
        keyMove(m_col - 1, m_row, extend);
        return;
    case Qt::Key_Right:
        keyMove(m_col + 1, m_row, extend);
        return;
    case Qt::Key_PageUp:
        // A page is the number of rows that fit whole, at least one, so the key still moves when a
        // single tall row fills the view.
        keyMove(m_col, m_row - std::max(1, VisibleRowCount()), extend);
        return;
    case Qt::Key_PageDown:
        keyMove(m_col, m_row + std::max(1, VisibleRowCount()), extend);
        return;
    case Qt::Key_Home:
        // Goes to the first scrollable column of the row, and with Ctrl to the first scrollable
        // row as well; End does the same for the last ones.
        keyMove(m_fixedCols, ctrl ? m_fixedRows : m_row, extend);
        return;
    case Qt::Key_End:
        keyMove(m_colCount - 1, ctrl ? m_rowCount - 1 : m_row, extend);
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (m_options & goTabs) {
            const bool back = event->key() == Qt::Key_Backtab || shift;
            // One step in the direction of travel, going from the end of a row to the start of the
            // next and back again. The row may leave the grid; that is tested after the search.
            const auto advance = [&](int &c, int &r) {
                c += back ? -1 : 1;
                if (c >= m_colCount) {
                    c = m_fixedCols;
                    ++r;
                } else if (c < m_fixedCols) {
                    c = m_colCount - 1;
                    --r;
                }
            };
            const auto typed
                = [this](int col) { return col >= m_columns->Count() || m_columns->GetItem(col)->CanEdit(); };
            int c = m_col;
            int r = m_row;
            advance(c, r);
            // Tab is for typing through the cells: an editing grid passes
            // over the columns that take no typing, when any column does.
            if (m_options & goEditing) {
                int tc = c;
                int tr = r;
                // Tries at most as many cells as there are scrollable columns, one full round, so
                // a grid in which no column takes typing does not loop for ever. In that case the
                // plain next cell is used.
                for (int n = m_fixedCols; n < m_colCount && !typed(tc); ++n)
                    advance(tc, tr);
                if (typed(tc)) {
                    c = tc;
                    r = tr;
                }
            }
            // Leaving by the first or last cell passes the focus on in the same direction, so the
            // user is not caught in the grid.
            if (r >= m_fixedRows && r < m_rowCount)
                keyMove(c, r, false);
            else
                focusNextPrevChild(!back); // past the last cell: on to the next control
            return;
        }
        event->ignore();
        return;
    case Qt::Key_F2:
        if (m_options & goEditing)
            ShowEditor();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter opens and closes the editor in turn. With goAlwaysShowEditor it does nothing here,
        // since the editor is meant to stay.
        if ((m_options & goEditing) && !(m_options & goAlwaysShowEditor)) {
            if (m_editorMode)
                HideEditor();
            else
                ShowEditor();
        }
        return;
    default:
        break;
    }
    // A key held with Alt or Meta is a menu's or a button's, never typing.
    const QString text = event->text();
    const bool typed = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if ((m_options & goEditing) && !text.isEmpty() && text.at(0).isPrint() && typed) {
        // The key that starts the typing reached the grid and not the editor, so it is handed
        // over. ShowEditor can return without opening, hence the second look at m_editorMode.
        ShowEditor();
        if (m_editor && m_editorMode)
            m_editor->typeText(text);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TStrGridEx::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    // OnEnter is left out when the focus comes back for an internal reason while editor mode is
    // still on, as when the editor's widget is hidden because its cell scrolled away.
    if (OnEnter && !(m_editor && event->reason() == Qt::OtherFocusReason && m_editorMode))
        OnEnter(this);
    // m_editorClosing is set while hideEditorWidget hands the focus back; without that test the
    // editor would reopen in the middle of closing.
    if ((m_options & goEditing) && (m_options & goAlwaysShowEditor) && !m_editorMode && !m_editorClosing)
        ShowEditor();
}

void TStrGridEx::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
    // A focus that goes to the in-place editor has not left the grid, so OnExit is not raised for
    // it.
    QWidget *now = QApplication::focusWidget();
    if (OnExit && !(m_editor && now == m_editor))
        OnExit(this);
}

// ---------------------------------------------------------------------------
// The in-place editor

TInplaceEdit3D *TStrGridEx::CreateEditor()
{
    return new TInplaceEdit3D(this);
}

void TStrGridEx::updateEditorGeometry()
{
    if (!m_editor || !m_editorMode)
        return;
    QRect rect = CellRect(m_col, m_row);
    if (rect.isEmpty()) {
        // Hides the widget but leaves editor mode on, so the editor comes back with its text when
        // the cell scrolls into view again.
        hideEditorWidget();
        return;
    }
    // A text wider than its cell (a long figure in a narrow hour column)
    // shows whole while it is typed: the editor reaches over the cells on
    // its right, or on its left at the grid's edge.
    const int room = viewport()->width();
    // With a viewport of 300 and a cell at x 250, a text needing 90 would end at 339; the editor
    // is shifted so that it ends at 299 and starts at 210. It gets no wider than the viewport.
    const int wanted = std::min(m_editor->widthForText(), room);
    if (wanted > rect.width()) {
        rect.setWidth(wanted);
        if (rect.right() >= room)
            rect.moveRight(room - 1);
    }
    m_editor->setGeometry(rect);
    m_editor->show();
}

void TStrGridEx::hideEditorWidget()
{
    // The focus comes back to the grid before the editor goes: a focused
    // widget that hides hands the focus on along the window's chain, and the
    // control after it (a date box that asks about pending edits on entry)
    // would take it, and the keys typed next. Coming back this way does not
    // reopen an editor that is always shown: the move that closed it opens
    // it on the new cell.
    if (!m_editor->hasFocus()) {
        m_editor->hide();
        return;
    }
    m_editorClosing = true;
    setFocus(Qt::OtherFocusReason);
    m_editorClosing = false;
    m_editor->hide();
}

void TStrGridEx::setEditorMode(bool value)
{
    if (value)
        ShowEditor();
    else
        HideEditor();
}

void TStrGridEx::ShowEditor()
{
    // Without goEditing or a valid scrollable current cell nothing opens, so callers have to check
    // m_editorMode before they use the editor.
    if (!(m_options & goEditing) || m_col < m_fixedCols || m_row < m_fixedRows || m_col >= m_colCount
        || m_row >= m_rowCount)
        return;
    if (!m_editor)
        m_editor = CreateEditor();
    // A call while the editor is open just places and focuses it again. Refilling or selecting
    // then would disturb what is being typed.
    const bool wasShown = m_editorMode;
    // Switched on before updateEditorGeometry, which does nothing without it.
    m_editorMode = true;
    if (!wasShown) {
        // Kept for CancelEditor, because typing changes the cell itself as it goes on.
        m_cellBeforeEdit = Cells(m_col, m_row);
        m_editor->UpdateContents();
    }
    updateEditorGeometry();
    m_editor->setFocus(Qt::OtherFocusReason);
    if (!wasShown)
        m_editor->selectAll();
    viewport()->update();
}

void TStrGridEx::HideEditor()
{
    if (!m_editorMode || !m_editor)
        return;
    // The order matters: the text is committed while the current cell is still the edited one, and
    // editor mode is off before the widget hides, so a focus or geometry change on the way does
    // not show it again.
    m_editor->closePopups();
    m_editor->commitText();
    m_editorMode = false;
    hideEditorWidget();
    viewport()->update();
}

void TStrGridEx::CancelEditor()
{
    if (!m_editorMode || !m_editor)
        return;
    // Unlike HideEditor this commits nothing, but popups must close here as well.
    m_editor->closePopups();
    m_editorMode = false;
    // What was typed is taken back as it went in: through the cell, so that
    // the screen hears of the cell as it is again.
    if (Cells(m_col, m_row) != m_cellBeforeEdit) {
        // Reached just when typing has altered the cell; an edit that changed nothing is cancelled
        // without telling the screen.
        cellRef(m_col, m_row) = m_cellBeforeEdit;
        InvalidateCell(m_col, m_row);
        if (OnSetEditText)
            OnSetEditText(this, m_col, m_row, m_cellBeforeEdit);
    }
    hideEditorWidget();
    viewport()->update();
}

bool TStrGridEx::CanEditModify()
{
    // A current column without an entry in the collection counts as editable.
    if (m_col >= 0 && m_col < m_columns->Count())
        return m_columns->GetItem(m_col)->CanEdit();
    return true;
}

QString TStrGridEx::GetEditText(int ACol, int ARow)
{
    QString text = Cells(ACol, ARow);
    // Besides returning the text, this prepares the editor for the cell: input mode, font, colour
    // and the state of check box or calendar. It must therefore run whenever the editor starts on
    // a new cell.
    if (m_editor) {
        if (ACol < m_columns->Count()) {
            const TGridColumn *column = m_columns->GetItem(ACol);
            m_editor->setImeMode(column->ImeMode());
            m_editor->setGridFont(column->Font());
        } else {
            m_editor->setImeMode(imClose);
            m_editor->setGridFont(m_font);
        }
        m_editor->setEditColor(GetCellColor(ACol, ARow));
        if (ACol < m_columns->Count()) {
            const TGridColumn *column = m_columns->GetItem(ACol);
            if (column->ButtonStyle() == cbsCheckBox) {
                // The state is carried by the editor's check mark and not by text, so the text is
                // emptied.
                m_editor->setChecked(text == QLatin1String("-1"));
                text.clear();
            } else if (column->ButtonStyle() == cbsCalendar) {
                const bool longFormat = column->DateFormat() == dtLong;
                m_editor->setEditMask(longFormat ? QStringLiteral("!9999年99月00日;1;_")
                                                 : QStringLiteral("!9999/99/00;1;_"));
                if (!text.isEmpty()) {
                    m_editor->setDate(DateStringToDate(text));
                } else {
                    // An empty date cell shows the separators of its format with blanks between
                    // them, and the calendar points at today. The cell stays empty, because
                    // SetEditText turns this untouched template back into empty text.
                    text = longFormat ? QStringLiteral("    年  月  日") : QStringLiteral("    /  /  ");
                    m_editor->setDate(Clock::today());
                }
            }
        }
    }
    // The handler comes last and gets the text by reference, so it can replace what the editor
    // will show.
    if (OnGetEditText)
        OnGetEditText(this, ACol, ARow, text);
    return text;
}

void TStrGridEx::SetEditText(int ACol, int ARow, const QString &Value)
{
    QString text = Value;
    if (ACol < m_columns->Count()) {
        const TGridColumn *column = m_columns->GetItem(ACol);
        // For a check box the editor's text means nothing, so the value is built from its state.
        if (m_editor && m_editor->EditStyle() == TEditStyle::esCheckBox)
            text = m_editor->Checked() ? QStringLiteral("-1") : QStringLiteral("0");
        if (m_editor && m_editor->EditStyle() == TEditStyle::esCalendar
            && (text == QStringLiteral("    /  /  ") || text == QStringLiteral("    年  月  日")))
            text.clear();
        bool ok = true;
        // Brings the text into the form its data type is stored in: an integer column keeps "007"
        // as "7". A refusal returns before the cell or OnSetEditText is reached.
        text = normalizeTypedText(column->DataType(), text, ok);
        if (!ok) {
            // Undo the keystroke: the editor returns to its previous text and
            // says what the cell takes.
            if (m_editor)
                m_editor->refuseKeystroke(column->DataType() == dtInteger ? QStringLiteral("整数を入力してください。")
                                                                          : QStringLiteral("数値を入力してください。"));
            return;
        }
    }
    // Written through cellRef and not setCells, so the editor is not refilled with the normalized
    // text under the user's cursor. OnSetEditText below is raised even when the stored text stays
    // the same.
    if (Cells(ACol, ARow) != text) {
        cellRef(ACol, ARow) = text;
        InvalidateCell(ACol, ARow);
    }
    if (OnSetEditText)
        OnSetEditText(this, ACol, ARow, text);
}

void TStrGridEx::RefuseTyping(const QString &reason)
{
    // Shown at the lower left corner of the current cell; a grid that is not visible has no place
    // to show it.
    if (isVisible())
        QToolTip::showText(viewport()->mapToGlobal(CellRect(m_col, m_row).bottomLeft()), reason, viewport());
}

bool isTabKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // Shift is allowed, since going backwards is part of moving through cells. Tab with Ctrl is
    // handled separately in event(), and with Alt it is left to others.
    const auto *key = static_cast<const QKeyEvent *>(event);
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

QString normalizeTypedText(TInputDataType type, const QString &text, bool &ok)
{
    ok = true;
    // Empty text is accepted for every type, so a number cell can be cleared.
    if (text.isEmpty() || type == dtString)
        return text;
    const auto floatText = [&ok](const QString &s) -> QString {
        // A lone minus is kept as "-0", so a negative number can be begun without the sign being
        // refused or lost.
        if (s == QLatin1String("-"))
            return QStringLiteral("-0");
        long double value = 0;
        if (Delphi::tryStrToFloat(s, value))
            return Delphi::floatToStr(value);
        // A number being typed: a sign and/or a decimal point without digits.
        static const QRegularExpression partial(QStringLiteral("^[+-]?\\.?$"));
        // Other beginnings of a number also get a value: "." and "+" become "0", "-." becomes
        // "-0". Empty text is excluded and refused here.
        if (partial.match(s).hasMatch() && !s.isEmpty())
            return s.startsWith(QLatin1Char('-')) ? QStringLiteral("-0") : QStringLiteral("0");
        ok = false;
        return QString();
    };
    switch (type) {
    case dtInteger: {
        if (text == QLatin1String("-"))
            return QStringLiteral("-0");
        static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
        bool converted = false;
        // The pattern checks the form and toInt the range, so digits beyond the range of int are
        // refused. "+7" is stored as "7".
        const int value = text.trimmed().toInt(&converted);
        if (!integer.match(text).hasMatch() || !converted) {
            ok = false;
            return QString();
        }
        return QString::number(value);
    }
    case dtFloat:
        return floatText(text);
    case dtFloatStr: {
        if (text == QLatin1String("-"))
            return QStringLiteral("-0");
        // Two numbers joined by a slash, each normalized by itself: "1.50/2" becomes "1.5/2". Text
        // without a slash is treated as a single number.
        const int slash = text.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return floatText(text);
        const QString before = floatText(text.left(slash));
        // Something must stand before the slash, so "/5" is refused, while a missing second number
        // is still being typed: "8/" becomes "8/0".
        if (!ok || text.left(slash).isEmpty()) {
            ok = false;
            return QString();
        }
        const QString afterText = text.mid(slash + 1);
        const QString after = afterText.isEmpty() ? QStringLiteral("0") : floatText(afterText);
        if (!ok)
            return QString();
        return before + QLatin1Char('/') + after;
    }
    case dtString:
        break;
    }
    return text;
}

void TStrGridEx::DoListBoxClick(const QString &text)
{
    if (OnListBoxClick) {
        // The handler gets a copy by reference; what it writes there is dropped, so it has to
        // change the cell itself if it wants another text.
        QString str = text;
        OnListBoxClick(this, m_col, m_row, str);
    }
}

void TStrGridEx::DoEditButtonClick()
{
    if (!OnEditButtonClick)
        return;
    // The handler may replace the text in str, and the result is stored in the current cell. An
    // unchanged text passes through setCells without effect.
    QString str = Cells(m_col, m_row);
    OnEditButtonClick(this, m_col, m_row, str);
    setCells(m_col, m_row, str);
    // Refreshed in any case, so the editor shows the cell's text even if the handler changed the
    // cell by another way.
    if (m_editorMode && m_editor)
        m_editor->UpdateContents();
}

void TStrGridEx::DoCheckCellClick(int ACol, int ARow, bool Check)
{
    if (OnCheckCellClick)
        OnCheckCellClick(this, ACol, ARow, Check);
}
