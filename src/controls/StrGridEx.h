#pragma once

#include "controls/igriegaClasses.h"
#include "core/WinColors.h"

#include <QAbstractScrollArea>
#include <QDate>
#include <QFlags>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QContextMenuEvent;
class QPainter;
class TStrGridEx;
class TInplaceEdit3D;

enum TGridStyle { mgsNormal, mgsStriped };
enum TGradationStyle { gdNormal, gdSimple, gdRoundRect, gdGradRect };
enum TDateFormat { dtLong, dtShort };
enum TAlignmentV { tavTop, tavCenter, tavBottom };
enum TInputDataType { dtString, dtInteger, dtFloat, dtFloatStr };
enum TColumnButtonStyle { cbsList, cbsDropList, cbsEllipsis, cbsCheckBox, cbsSimple, cbsSpin, cbsCalendar };
// Input-method mode of the editor; only imDisable has an effect here (no
// input method on the editor), the others leave the input method available.
enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

enum TGridOption {
    goFixedVertLine = 0x0001,
    goFixedHorzLine = 0x0002,
    goVertLine = 0x0004,
    goHorzLine = 0x0008,
    goRangeSelect = 0x0010,
    goDrawFocusSelected = 0x0020,
    goRowSizing = 0x0040,
    goColSizing = 0x0080,
    goRowMoving = 0x0100,
    goColMoving = 0x0200,
    goEditing = 0x0400,
    goTabs = 0x0800,
    goRowSelect = 0x1000,
    goAlwaysShowEditor = 0x2000,
    goThumbTracking = 0x4000,
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridOptions)

enum TGridDrawStateFlag { gdSelected = 0x1, gdFocused = 0x2, gdFixed = 0x4 };
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

// A rectangle of cells, corners included.
struct TGridRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool contains(int col, int row) const { return col >= Left && col <= Right && row >= Top && row <= Bottom; }
    bool operator==(const TGridRect &) const = default;
};

// A font with its colour, as cells and headers are drawn with both.
struct GridFont
{
    QFont font;
    TColor color = clWindowText;
    bool operator==(const GridFont &) const = default;
};

struct TSpinButtonOption
{
    int Increment = 1;
    int MaxValue = 0;
    int MinValue = 0;
    bool operator==(const TSpinButtonOption &) const = default;
};

// Colours of a calendar column's popup.
struct TMonthCalColors
{
    TColor MonthFixedColor = clWhite;
    TColor SaturDayColor = clBlue;
    TColor TitleBackColor = clActiveCaption;
    TColor TitleTextColor = clWhite;
    TColor MonthBackColor = clWhite;
    TColor WeekEndColor = clRed;
    TColor DayTextColor = clWindowText;
    bool operator==(const TMonthCalColors &) const = default;
};

// Events follow the component convention: the sender first.
using TMOEditBtnEvent = std::function<void(TStrGridEx *Sender, int ACol, int ARow, QString &str)>;
using TMOCheckCellEvent = std::function<void(TStrGridEx *Sender, int ACol, int ARow, bool Check)>;
using TSelectCellEvent = std::function<void(TStrGridEx *Sender, int ACol, int ARow, bool &CanSelect)>;
using TDrawCellEvent = std::function<void(
    TStrGridEx *Sender, QPainter &Canvas, int ACol, int ARow, const QRect &Rect, TGridDrawState State)>;
using TGetEditEvent = std::function<void(TStrGridEx *Sender, int ACol, int ARow, QString &Value)>;
using TSetEditEvent = std::function<void(TStrGridEx *Sender, int ACol, int ARow, const QString &Value)>;
using TGridNotifyEvent = std::function<void(TStrGridEx *Sender)>;
using TMovedEvent = std::function<void(TStrGridEx *Sender, int FromIndex, int ToIndex)>;
using TGridMouseEvent
    = std::function<void(TStrGridEx *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
// Buttons: the buttons held while the pointer moves.
using TGridMouseMoveEvent
    = std::function<void(TStrGridEx *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TGridKeyEvent = std::function<void(TStrGridEx *Sender, int &Key, Qt::KeyboardModifiers Shift)>;

// Shared routines of the grid unit.
bool IsDateString(const QString &text);
bool IsIntegerString(const QString &text);
// "年" and "月" become "/", "日" is dropped; today when the result is no date.
QDate DateStringToDate(const QString &text);
// A colour n/255 of the way from c1 to c2 per channel (system colours resolved).
TColor MixColors(int n, TColor c1, TColor c2);
// The cell text for a typed text of a column's data type; ok is false when
// the text does not convert (the keystroke is then refused).
QString normalizeTypedText(TInputDataType type, const QString &text, bool &ok);

// A key press of Tab or Shift+Tab without Ctrl or Alt: the key the focus
// chain takes before a widget's key handler sees it.
bool isTabKey(const QEvent *event);
// A 14-pixel check box centred horizontally in the rectangle.
void drawCheckGlyph(QPainter &painter, const QRect &rect, bool checked);

class TGridColumns;

// One typed column of the grid: header, fonts, alignments, colour, display
// mask, input data type, edit permission and editor style.
class TGridColumn
{
public:
    explicit TGridColumn(TGridColumns *collection);

    int Index() const;
    TGridColumns *Collection() const { return m_collection; }

    TDateFormat DateFormat() const { return m_dateFormat; }
    void setDateFormat(TDateFormat value) { m_dateFormat = value; }
    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment value);
    TAlignmentV AlignmentV() const { return m_alignmentV; }
    void setAlignmentV(TAlignmentV value);
    bool CanEdit() const { return m_canEdit; }
    void setCanEdit(bool value) { m_canEdit = value; }
    const QString &Caption() const { return m_caption; }
    // An empty caption is kept as one blank.
    void setCaption(const QString &value);
    TColor Color() const { return m_color; }
    void setColor(TColor value);
    TInputDataType DataType() const { return m_dataType; }
    void setDataType(TInputDataType value) { m_dataType = value; }
    const QString &DisplayMask() const { return m_displayMask; }
    void setDisplayMask(const QString &value);
    const GridFont &Font() const { return m_font; }
    void setFont(const GridFont &value);
    const GridFont &FixCellFont() const { return m_fixCellFont; }
    void setFixCellFont(const GridFont &value);
    TAlignment FixAlignment() const { return m_fixAlignment; }
    void setFixAlignment(TAlignment value);
    TAlignmentV FixAlignmentV() const { return m_fixAlignmentV; }
    void setFixAlignmentV(TAlignmentV value);
    TImeMode ImeMode() const { return m_imeMode; }
    void setImeMode(TImeMode value) { m_imeMode = value; }
    TColumnButtonStyle ButtonStyle() const { return m_buttonStyle; }
    // Also resets DataType (dtInteger for cbsSpin, dtString otherwise), so a
    // column that needs both sets the style first.
    void setButtonStyle(TColumnButtonStyle value);
    const QStringList &ListStrings() const { return m_listStrings; }
    QStringList &ListStrings() { return m_listStrings; }
    void setListStrings(const QStringList &value) { m_listStrings = value; }
    const TSpinButtonOption &SpinButtonOption() const { return m_spin; }
    void setSpinButtonOption(const TSpinButtonOption &value) { m_spin = value; }
    int Width() const { return m_width; }
    void setWidth(int value);
    const TMonthCalColors &CalColors() const { return m_calColors; }
    void setCalColors(const TMonthCalColors &value) { m_calColors = value; }
    int DropDownCount() const { return m_dropDownCount; }
    void setDropDownCount(int value) { m_dropDownCount = value; }

    // Copies every setting of another column (not its place).
    void Assign(const TGridColumn &source);

private:
    void changed();

    TGridColumns *m_collection;
    TDateFormat m_dateFormat = dtShort;
    TAlignment m_alignment = taRightJustify;
    TAlignmentV m_alignmentV = tavCenter;
    bool m_canEdit = true;
    QString m_caption;
    TColor m_color = clWhite;
    TInputDataType m_dataType = dtString;
    QString m_displayMask;
    GridFont m_font;
    GridFont m_fixCellFont;
    TAlignment m_fixAlignment = taCenter;
    TAlignmentV m_fixAlignmentV = tavCenter;
    TImeMode m_imeMode = imDisable;
    TColumnButtonStyle m_buttonStyle = cbsSimple;
    QStringList m_listStrings;
    TSpinButtonOption m_spin;
    int m_width = 64;
    TMonthCalColors m_calColors;
    int m_dropDownCount = 30;
};

// The grid's columns; their count always equals the grid's ColCount.
class TGridColumns
{
public:
    explicit TGridColumns(TStrGridEx *grid);
    ~TGridColumns();

    TStrGridEx *Grid() const { return m_grid; }
    int Count() const { return static_cast<int>(m_items.size()); }
    // Raises Exception for an index outside the columns.
    TGridColumn *GetItem(int index) const;
    TGridColumn *operator[](int index) const { return GetItem(index); }
    TGridColumn *Add();
    void Delete(int index);
    // Copies the other collection's columns (count and settings).
    void Assign(const TGridColumns &source);
    // Follows the column count into the grid while synchronising.
    void Update();

private:
    friend class TStrGridEx;
    friend class TGridColumn;
    int indexOf(const TGridColumn *column) const;

    TStrGridEx *m_grid;
    std::vector<std::unique_ptr<TGridColumn>> m_items;
    bool m_sync = true;
};

// The string grid of the screens: fixed rows and columns, typed columns,
// striped and gradient painting, check-box cells, typed-text cleaning and
// in-place editors. Cells are stored per row independently of ColCount, so
// texts and objects written beyond the shown columns (or rows) survive
// changes of the counts and are never drawn.
class TStrGridEx : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TStrGridEx(QWidget *parent = nullptr);
    ~TStrGridEx() override;

    // --- events ---
    TMOEditBtnEvent OnListBoxClick;
    TMOEditBtnEvent OnEditButtonClick;
    TMOCheckCellEvent OnCheckCellClick;
    TSelectCellEvent OnSelectCell;
    TDrawCellEvent OnDrawCell;
    TGetEditEvent OnGetEditText;
    TSetEditEvent OnSetEditText;
    TGridNotifyEvent OnTopLeftChanged;
    TGridNotifyEvent OnClick;
    TGridNotifyEvent OnDblClick;
    TGridNotifyEvent OnEnter;
    TGridNotifyEvent OnExit;
    TMovedEvent OnRowMoved;
    TGridMouseEvent OnMouseDown;
    TGridMouseEvent OnMouseUp;
    TGridMouseMoveEvent OnMouseMove;
    TGridKeyEvent OnKeyDown;

    // --- properties added to the string grid ---
    TGridColumns *GridColumns() const { return m_columns.get(); }
    void setGridColumns(const TGridColumns &value);
    TGridStyle GridStyle() const { return m_gridStyle; }
    void setGridStyle(TGridStyle value);
    TColor StripeColor() const { return m_stripeColor; }
    void setStripeColor(TColor value);
    TColor FixBorderColor() const { return m_fixBorderColor; }
    void setFixBorderColor(TColor value);
    bool FixAutoNum() const { return m_fixAutoNum; }
    void setFixAutoNum(bool value);
    TGradationStyle GradationStyle() const { return m_gradationStyle; }
    void setGradationStyle(TGradationStyle value);

    // --- string grid ---
    int ColCount() const { return m_colCount; }
    void setColCount(int value);
    int RowCount() const { return m_rowCount; }
    void setRowCount(int value);
    int FixedCols() const { return m_fixedCols; }
    void setFixedCols(int value);
    int FixedRows() const { return m_fixedRows; }
    void setFixedRows(int value);
    int DefaultColWidth() const { return m_defaultColWidth; }
    // Resets every column's width.
    void setDefaultColWidth(int value);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void setDefaultRowHeight(int value);
    // A width or height of -1 hides the column or row.
    int ColWidths(int col) const;
    void setColWidths(int col, int width);
    int RowHeights(int row) const;
    void setRowHeights(int row, int height);
    int GridLineWidth() const { return m_gridLineWidth; }
    void setGridLineWidth(int value);
    TGridOptions Options() const { return m_options; }
    void setOptions(TGridOptions value);
    TColor Color() const { return m_color; }
    void setColor(TColor value);
    TColor FixedColor() const { return m_fixedColor; }
    void setFixedColor(TColor value);
    const GridFont &Font() const { return m_font; }
    void setFont(const GridFont &value);
    bool Ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool value);
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void setDefaultDrawing(bool value) { m_defaultDrawing = value; }
    // With goRowMoving, a grid without fixed columns may let its first column
    // serve as the handle: a left press there drags the row instead of
    // selecting the cell.
    bool RowMoveByFirstCol() const { return m_rowMoveByFirstCol; }
    void setRowMoveByFirstCol(bool value) { m_rowMoveByFirstCol = value; }
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void setScrollBars(TScrollStyle value);

    QString Cells(int col, int row) const;
    void setCells(int col, int row, const QString &text);
    // The same for count cells of a row from col on, text i from textOf(i):
    // a load that fills whole rows finds the row once.
    template<class TextOf> void setRowCells(int row, int col, int count, TextOf textOf)
    {
        if (col < 0 || row < 0 || count <= 0)
            return;
        QString *cells = rowCells(row, col + count);
        // A hidden grid, or one whose repaints are held, has no rectangles
        // to work out; the editor follows its own cell.
        const bool watched = (row < m_rowCount && paintsCells()) || (m_editorMode && row == m_row);
        for (int i = 0; i < count; ++i) {
            QString &cell = cells[col + i];
            const QString &text = textOf(i);
            if (sameText(cell, text))
                continue;
            cell = text;
            if (watched)
                cellChanged(col + i, row);
        }
    }
    // An object per cell; the grid does not own it.
    void *Objects(int col, int row) const;
    void setObjects(int col, int row, void *object);
    template<class T> T *objectAt(int col, int row) const { return static_cast<T *>(Objects(col, row)); }
    // The shown cells of a row (ColCount texts) and assigning them.
    QStringList Rows(int row) const;
    void setRows(int row, const QStringList &texts);
    QStringList Cols(int col) const;
    // Copies every stored text and object of a row of another grid (or this
    // one), hidden cells included.
    void assignRow(int toRow, const TStrGridEx &source, int fromRow);
    // Moves a row (texts, objects and height); rows between shift by one.
    void MoveRow(int fromIndex, int toIndex);
    // Empties every stored cell.
    void clearCells();

    int Col() const { return m_col; }
    void setCol(int value);
    int Row() const { return m_row; }
    void setRow(int value);
    // Makes (col, row) the current cell through the OnSelectCell veto.
    bool FocusCell(int col, int row, bool moveAnchor = true);
    TGridRect Selection() const;
    void setSelection(const TGridRect &value);
    int LeftCol() const { return m_leftCol; }
    void setLeftCol(int value);
    int TopRow() const { return m_topRow; }
    void setTopRow(int value);
    int VisibleColCount() const;
    // The width that shows every column whole, the frame included and no
    // scroll bar.
    int FullWidth() const;
    int VisibleRowCount() const;

    // Cell rectangle in viewport coordinates; empty when not shown.
    QRect CellRect(int col, int row) const;
    // Viewport point to cell; -1, -1 outside the cells.
    void MouseToCell(int x, int y, int &col, int &row) const;

    // The painter while the grid paints (for draw-cell handlers), else null.
    QPainter *Canvas() const { return m_canvas; }

    // --- in-place editor ---
    bool EditorMode() const { return m_editorMode; }
    void setEditorMode(bool value);
    void ShowEditor();
    void HideEditor();
    // Closes the editor and gives the cell back what it held when the
    // editor came (Escape).
    void CancelEditor();
    TInplaceEdit3D *InplaceEditor() const { return m_editor; }
    // Says why the current cell takes no typing, in the tip the editor
    // gives a refused keystroke, under the cell; the keyboard stays here.
    void RefuseTyping(const QString &reason);

    // --- hooks the editor calls ---
    virtual void DoListBoxClick(const QString &text);
    virtual void DoEditButtonClick();
    virtual void DoCheckCellClick(int ACol, int ARow, bool Check);
    // Background of a data cell.
    TColor GetCellColor(int ACol, int ARow) const;
    // Display text of a cell's text under a display mask.
    static QString FormatCellText(const QString &text, const QString &mask);
    virtual QString GetEditText(int ACol, int ARow);
    virtual void SetEditText(int ACol, int ARow, const QString &Value);
    virtual bool CanEditModify();

    // Repaints one cell.
    void InvalidateCell(int col, int row);

Q_SIGNALS:
    // The in-place editor gained or lost the keyboard focus.
    void editorFocusIn();
    void editorFocusOut();

protected:
    virtual TInplaceEdit3D *CreateEditor();
    virtual void DrawCell(QPainter &painter, int ACol, int ARow, const QRect &rect, TGridDrawState state);
    virtual bool SelectCell(int ACol, int ARow);
    virtual void SizeChanged(int oldColCount, int oldRowCount);
    virtual void TopLeftChanged();
    void DrawCellContent(QPainter &painter, int ACol, int ARow, const QRect &rect, TGridDrawState state);
    void DrawFixedBackground(QPainter &painter, int ACol, int ARow, const QRect &rect);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    friend class TGridColumns;
    friend class TInplaceEdit3D;

    int colExtent(int col) const;
    int rowExtent(int row) const;
    int fixedWidth() const;
    int fixedHeight() const;
    int maxLeftCol() const;
    void resetToFirstCell();
    int maxTopRow() const;
    void updateScrollBars();
    void moveCurrent(int col, int row, bool extend);
    void scrollInView(int col, int row);
    void updateEditorGeometry();
    void hideEditorWidget();
    void changeSize(int colCount, int rowCount);
    void drawText(QPainter &painter, const QRect &rect, const QString &text, TAlignment align, TAlignmentV alignV);
    void handleKey(QKeyEvent *event);
    // Before the grid's own menu opens on a right-click: false when the row
    // under the pointer could not be made current.
    bool menuOnPointedRow(const QContextMenuEvent *event);
    QString &cellRef(int col, int row);
    // Equal texts; a text shared with the one written before (a load writes
    // the same few texts again and again) is seen without comparing.
    static bool sameText(const QString &a, const QString &b)
    {
        return a.size() == b.size() && (a.data_ptr().data() == b.data_ptr().data() || a == b);
    }
    // The texts of a row, at least cols of them.
    QString *rowCells(int row, int cols);
    bool paintsCells() const;
    // A cell's text changed: its repaint, and the editor's text when it
    // edits the cell.
    void cellChanged(int col, int row);

    std::unique_ptr<TGridColumns> m_columns;
    TGridStyle m_gridStyle = mgsNormal;
    TColor m_stripeColor = clBtnFace;
    TColor m_fixBorderColor = clBtnFace;
    bool m_fixAutoNum = false;
    TGradationStyle m_gradationStyle = gdNormal;
    // The one 10 x 10 work bitmap of the fixed-cell gradients.
    QImage m_workBitmap;

    int m_colCount = 0;
    int m_rowCount = 0;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 20;
    QVector<int> m_colWidths;
    QVector<int> m_rowHeights;
    int m_gridLineWidth = 1;
    TGridOptions m_options = TGridOptions(goVertLine) | goHorzLine | goRangeSelect;
    TColor m_color = clWindow;
    TColor m_fixedColor = clGray;
    GridFont m_font;
    bool m_ctl3D = true;
    bool m_defaultDrawing = true;
    bool m_rowMoveByFirstCol = false;
    TScrollStyle m_scrollBars = ssBoth;

    struct StoredRow
    {
        QVector<QString> texts;
        QVector<void *> objects;
    };
    QVector<StoredRow> m_cells;

    int m_col = 1;
    int m_row = 1;
    int m_anchorCol = 1;
    int m_anchorRow = 1;
    int m_leftCol = 1;
    int m_topRow = 1;
    bool m_inScrollUpdate = false;

    enum class Drag { None, Select, ColSize, RowMove };
    Drag m_drag = Drag::None;
    int m_dragIndex = -1;
    int m_dragStart = 0;
    int m_dragOrigin = 0;

    QPainter *m_canvas = nullptr;
    TInplaceEdit3D *m_editor = nullptr;
    bool m_editorMode = false;
    QString m_cellBeforeEdit; // the current cell's text when the editor came
    // The focus is coming back from an editor being closed.
    bool m_editorClosing = false;
};
