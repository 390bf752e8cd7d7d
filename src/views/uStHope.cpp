/*
 * Shows one employee's wished shifts for a closing period: a row per day spread over three grids
 * side by side, with hourly and overall totals beneath. A change of period or employee first
 * passes mayLeaveShown(), then LoadHopeMonth() sets m_period and m_code, and FillFromStoredRows()
 * turns the stored rows into cell texts. After that the grids themselves are the working copy:
 * slot codes, times and pattern colours live as texts, partly in columns past the visible ones,
 * and the day and total arithmetic reads them back from there. buildForm() must run before
 * BuildScreen(), and BuildScreen() before the first load. The edit lock taken by LockHopeTable()
 * marks the shown rows as being edited.
 */
#include "views/uStHope.h"

#include "controls/DisPanel.h"
#include "controls/GridUtils.h"
#include "controls/LabelBtn.h"
#include "controls/PeriodPicker.h"
#include "controls/ScreenForm.h"
#include "controls/StrGridEx.h"
#include "core/CellWidth.h"
#include "core/ClosingPeriods.h"
#include "core/ColorUtils.h"
#include "core/DatabaseChecks.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Holidays.h"
#include "core/Lookups.h"
#include "core/MarkerLines.h"
#include "core/PlannedTimes.h"
#include "core/udm1.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"
#include "platform/Locale.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shell/uSearch.h"
#include "views/ViewKit.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

namespace {

constexpr int RowHeight = 20;
constexpr TColor White = 16777215;

void setPanelColor(QWidget *w, TColor color)
{
    // A child widget does not paint its palette's Window colour by itself; without the auto fill
    // the colour set below would stay invisible.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, toQColor(color));
    w->setPalette(pal);
}

int headerFontSize(const QWidget *w)
{
    // 864 is 9 times 96, so the point size shrinks as the resolution grows and the letters keep
    // about 12 pixels: 96 dpi gives 9 points, 144 dpi gives 6. The lower bound of 1 keeps a
    // reported resolution of 0 from dividing by zero.
    return int(std::lround(864.0 / std::max(1, w->logicalDpiY())));
}

QString quoted(const QString &text)
{
    // Makes a filter literal: a quote inside the text is doubled so that it does not end the
    // literal early. A'1 becomes 'A''1', and an empty text becomes ''.
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Empties cells first..last of a row, hidden ones included.
void clearCells(TStrGridEx *grid, int row, int first, int last)
{
    // The lambda hands out a reference to this string, so it has to outlive the setRowCells()
    // call. Both ends of the range count, hence the + 1: clearing 3 to 5 touches three cells.
    const QString none;
    grid->setRowCells(row, first, last - first + 1, [&none](int) -> const QString & { return none; });
}

// value.toLongLong(), toInt() and toDouble() of the numbers a query row holds,
// read in place for their usual types.
qint64 wholeOf(const QVariant &value)
{
    // get<T>() reads the stored bytes without converting, so each case may read exactly the type
    // it names. Other types take the converting call, which gives 0 for a NULL or for text that is
    // no number.
    switch (DbVariant::typeOf(value)) {
    case QMetaType::Int:
        return value.data_ptr().get<int>();
    case QMetaType::LongLong:
        return value.data_ptr().get<qint64>();
    default:
        return value.toLongLong();
    }
}

int intOf(const QVariant &value)
{
    switch (DbVariant::typeOf(value)) {
    case QMetaType::Int:
        return value.data_ptr().get<int>();
    case QMetaType::LongLong:
        return int(value.data_ptr().get<qint64>());
    default:
        return value.toInt();
    }
}

double figureOf(const QVariant &value)
{
    return DbVariant::typeOf(value) == QMetaType::Double ? DbVariant::doubleOf(value) : value.toDouble();
}

// A number of the row at hand with whether it is NULL, as figureOf() and
// isNull() read the field's value(): the stored double of a fractional field
// read where it lies, with no value made and dropped for every figure of
// every day.
struct Figure
{
    // The defaults describe a NULL: the figure reads 0 and the flag is set. Callers that treat
    // NULL and 0 alike, such as the day's total, can therefore use the value without looking at
    // the flag.
    double value = 0;
    bool null = true;
};

Figure figureAt(const DbField &field)
{
    const DbFieldType type = field.dataType();
    // Just these field types take the short way. Other types, a value that is not at hand, and a
    // stored value that is not a double fall through to field.value() below, so the result is the
    // same either way and only the cost differs.
    if (type == DbFieldType::Float || type == DbFieldType::Money || type == DbFieldType::Time)
        if (const QVariant *v = field.storedValueAtHand()) {
            // An invalid stored variant is how a NULL shows here; the empty Figure returned says 0
            // and NULL.
            if (!v->isValid())
                return {};
            if (DbVariant::typeOf(*v) == QMetaType::Double)
                return {DbVariant::doubleOf(*v), false};
        }
    const QVariant value = field.value();
    return {figureOf(value), value.isNull()};
}

// A whole number of the row at hand, nothing when it is NULL, as wholeOf()
// and isNull() read the field's value(): the stored number read where it
// lies (cut to an int for the int fields, as their value() is).
std::optional<qint64> wholeAt(const DbField &field)
{
    if (const QVariant *v = field.storedValueAtHand()) {
        if (!v->isValid())
            return std::nullopt;
        if (DbVariant::typeOf(*v) == QMetaType::LongLong) {
            const qint64 whole = v->data_ptr().get<qint64>();
            switch (field.dataType()) {
            case DbFieldType::SmallInt:
            case DbFieldType::Word:
            case DbFieldType::Integer:
            case DbFieldType::AutoInc:
                // Cutting to 32 bits repeats what value() does for these field types: a stored
                // 4294967297 reads as 1 by both ways.
                return qint64(int(whole));
            case DbFieldType::LargeInt:
            case DbFieldType::Unknown:
                return whole;
            default:
                // Field types not listed above have their own reading of the stored number, so
                // they leave the switch and go through value().
                break;
            }
        }
    }
    const QVariant value = field.value();
    if (value.isNull())
        return std::nullopt;
    return wholeOf(value);
}

// The text of a figure from texts made before; a few hundred kept at most.
template<class Make> const QString &cachedText(QHash<quint64, QString> &texts, quint64 key, Make make)
{
    // The key alone must determine the text, since a hit returns the stored text without calling
    // make(). The reference is good until the next call on the same table, which may clear or
    // regrow it; the callers here copy the text or finish with it first.
    auto found = texts.constFind(key);
    if (found == texts.constEnd()) {
        // The table is emptied before the insert, not after it, so the entry about to be returned
        // survives. It never grows past 512 entries.
        if (texts.size() >= 512)
            texts.clear();
        found = texts.insert(key, make());
    }
    return *found;
}

// The load of a month: the busy flag (restored as it was), the hourglass and
// the main window's gauge, for the object's life.
class HopeLoad
{
public:
    // The old flag is saved before it is raised, so a load started while another piece of work is
    // busy leaves the flag raised at its end. While it is up, confirmNavigation() refuses to leave
    // the shown month.
    HopeLoad() : m_wasBusy(BusyFlag)
    {
        BusyFlag = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (fmAMain) {
            fmAMain->Gauge1->setRange(0, 100);
            fmAMain->Gauge1->setValue(0);
            fmAMain->GaugePanel->show();
        }
    }
    ~HopeLoad()
    {
        // Undoes the constructor, also when an exception leaves the load. Qt keeps override
        // cursors on a stack, so the one pushed must be popped exactly once; that is why copying
        // is forbidden below.
        if (fmAMain)
            fmAMain->GaugePanel->hide();
        QApplication::restoreOverrideCursor();
        BusyFlag = m_wasBusy;
    }
    HopeLoad(const HopeLoad &) = delete;
    HopeLoad &operator=(const HopeLoad &) = delete;

private:
    bool m_wasBusy;
};

// Holds back the repaints of grids while a load rewrites them cell by cell;
// each grid repaints whole once when the hold ends.
class RepaintHold
{
public:
    explicit RepaintHold(std::initializer_list<TStrGridEx *> grids)
    {
        // The cell areas alone: the grids' frames and scroll bars have nothing
        // to hold.
        for (TStrGridEx *g : grids)
            if (QWidget *cells = g->viewport(); cells->updatesEnabled()) {
                // Just the cell areas found enabled are switched off and remembered. With one hold
                // inside another, the inner one records nothing and so cannot end the outer one
                // early.
                cells->setUpdatesEnabled(false);
                m_held.push_back(cells);
            }
    }
    ~RepaintHold()
    {
        for (QWidget *cells : m_held)
            cells->setUpdatesEnabled(true);
    }
    RepaintHold(const RepaintHold &) = delete;
    RepaintHold &operator=(const RepaintHold &) = delete;

private:
    std::vector<QWidget *> m_held;
};

// The texts of slot codes 0-255, made once: a month's load writes thousands.
const std::array<QString, 256> &codeTexts()
{
    // Built on the first call and kept until the program ends, so callers may hand out references
    // to single texts without copying them.
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> t;
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = QString::number(i);
        return t;
    }();
    return texts;
}

// A slot cell's code: the few-digit texts the grids hold are read directly,
// anything else as numbers are read elsewhere (0 when it is no number).
int slotCode(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // Three digits at most cannot overflow, and "91" is read as 9, then 9 * 10 + 1 = 91. A sign, a
    // blank or another character sends the whole text to the general reading. The result may be as
    // high as 999, so users that need a byte check the range themselves.
    if (text.size() <= 3) {
        int code = 0;
        for (const QChar c : text) {
            if (c.unicode() < u'0' || c.unicode() > u'9')
                return Delphi::strToIntDef(text, 0);
            code = code * 10 + (c.unicode() - u'0');
        }
        return code;
    }
    return Delphi::strToIntDef(text, 0);
}

} // namespace

TfmStHope::TfmStHope(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("fmStHope"));
    setWindowTitle(QStringLiteral("希望シフト"));
    buildForm();
    fmStHope = this;
}

TfmStHope::~TfmStHope()
{
    // EmpItem is a child widget, deleted by the base class after this body has run, so the list
    // can still be reached here.
    FreeListObjects(EmpItem);
    // The global pointer is emptied only if it still points at this form; a form created later has
    // already put itself there and must stay reachable.
    if (fmStHope == this)
        fmStHope = nullptr;
}

TStrGridEx *TfmStHope::dayGrid(QWidget *parent, const char *name, int cols)
{
    auto *g = new TStrGridEx(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setColCount(cols);
    // 31 rows are just the starting size; LoadHopeMonth() sets the number of days of the period.
    g->setRowCount(31);
    g->setFixedCols(0);
    g->setFixedRows(0);
    g->setDefaultRowHeight(RowHeight);
    // No grid scrolls by itself. buildForm() turns on one horizontal bar (totalGrid2) and one
    // vertical bar (EditGrid3), and the OnTopLeftChanged handlers carry their position to the
    // other grids.
    g->setScrollBars(ssNone);
    g->setOptions(g->Options() & ~TGridOptions(goRangeSelect) & ~TGridOptions(goEditing));
    return g;
}

QWidget *TfmStHope::footerPanel(QWidget *parent, const char *name, TStrGridEx *totals)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The totals grid was created as a child of CPanel; from here the footer panel owns it. The
    // panel is made higher than the one visible row by ArrangeLayout(), to leave room for the
    // scroll bar.
    totals->setParent(panel);
    layout->addWidget(totals);
    return panel;
}

void TfmStHope::buildForm()
{
    SetUpScreenForm(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    BaseTPanel = new QWidget(this);
    BaseTPanel->setObjectName(QStringLiteral("BaseTPanel"));
    auto *top = new QHBoxLayout(BaseTPanel);
    top->setContentsMargins(4, 4, 4, 4);
    DspHopeMonth = new TPeriodPicker(TPeriodPicker::Kind::Month, BaseTPanel);
    DspHopeMonth->setObjectName(QStringLiteral("DspHopeMonth"));
    DspHopeMonth->caption()->setObjectName(QStringLiteral("Label2"));
    DspHopeMonth->stepper()->setObjectName(QStringLiteral("UpDown10"));
    DspHopeMonth->todayButton()->setObjectName(QStringLiteral("LabelBtn1"));
    DspHopeMonth->setCtrlStep(6);
    // Asked before the picker moves: false, while a load runs or when pending edits are not
    // settled, keeps it where it is.
    DspHopeMonth->BeforeMove = [this] { return confirmNavigation(); };
    connect(DspHopeMonth, &TPeriodPicker::PeriodChanged, this, &TfmStHope::PeriodChanged);
    connect(DspHopeMonth, &TPeriodPicker::StepperClicked, this, [](bool forward) { UpDownForward = forward; });
    connect(DspHopeMonth, &TPeriodPicker::Entered, this, [] {
        // Entering the picker offers to settle pending edits; the answer does
        // not keep the user out of the picker.
        if (fmAMain && !BusyFlag)
            fmAMain->ConfirmPendingEdits();
    });
    top->addWidget(DspHopeMonth);
    Label1 = new QLabel(BaseTPanel);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont nameFont = ScreenFormFont();
    nameFont.setPixelSize(15);
    nameFont.setBold(true);
    Label1->setFont(nameFont);
    Label1->setStyleSheet(QStringLiteral("color: navy"));
    Label1->setMinimumWidth(200);
    top->addSpacing(12);
    top->addWidget(Label1);
    top->addStretch(1);
    outer->addWidget(BaseTPanel);
    // The dividing lines: 0 lies under the top bar, 1 beside the left column, 2 to 7 between the
    // grids and 8 above the footers. The object names count from 1, so Shapes[8] is called Shape9.
    for (size_t i = 0; i < Shapes.size(); ++i) {
        Shapes[i] = new QWidget(this);
        Shapes[i]->setObjectName(QStringLiteral("Shape%1").arg(i + 1));
    }
    // Under the top bar, and between the left column and the grids.
    Shapes[0]->setFixedHeight(1);
    outer->addWidget(Shapes[0]);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    BaseLPanel = new QWidget(this);
    BaseLPanel->setObjectName(QStringLiteral("BaseLPanel"));
    BaseLPanel->setFixedWidth(150);
    auto *left = new QVBoxLayout(BaseLPanel);
    left->setContentsMargins(4, 0, 4, 4);
    left->setSpacing(2);
    Dispanel2 = new TDispanel(BaseLPanel);
    Dispanel2->setObjectName(QStringLiteral("Dispanel2"));
    Dispanel2->setCaption(QStringLiteral("社員"));
    Dispanel2->setAlignment(taCenter);
    Dispanel2->setFixedHeight(24);
    Dispanel2->setCursor(Qt::PointingHandCursor);
    Dispanel2->installEventFilter(this);
    left->addWidget(Dispanel2);
    EmpItem = new QListWidget(BaseLPanel);
    EmpItem->setObjectName(QStringLiteral("EmpItem"));
    EmpItem->setItemDelegate(new ViewKit::ListSizeDelegate(EmpItem));
    // This signal comes with keyboard moves and with changes made by code as well as with clicks,
    // which is why EmpItemClick() first compares the current row with the one already shown.
    connect(EmpItem, &QListWidget::currentRowChanged, this, [this] { EmpItemClick(); });
    left->addWidget(EmpItem, 1);
    Dispanel1 = new TDispanel(BaseLPanel);
    Dispanel1->setObjectName(QStringLiteral("Dispanel1"));
    Dispanel1->setFixedHeight(8);
    left->addWidget(Dispanel1);
    WorkBtnGrid = new TStrGridEx(BaseLPanel);
    WorkBtnGrid->setObjectName(QStringLiteral("WorkBtnGrid"));
    WorkBtnGrid->setColCount(2);
    WorkBtnGrid->setRowCount(4);
    WorkBtnGrid->setFixedCols(0);
    WorkBtnGrid->setFixedRows(0);
    WorkBtnGrid->setDefaultRowHeight(RowHeight);
    WorkBtnGrid->setScrollBars(ssNone);
    WorkBtnGrid->setOptions(
        (WorkBtnGrid->Options() | goRowSelect) & ~TGridOptions(goEditing) & ~TGridOptions(goRangeSelect));
    WorkBtnGrid->setColWidths(0, 10);
    WorkBtnGrid->setColWidths(1, 94);
    // Four rows of 20 pixels with a line of 1 pixel each make 84; one more pixel and the frame on
    // both sides let the rows fit without scrolling.
    WorkBtnGrid->setFixedHeight(4 * (RowHeight + 1) + 2 * WorkBtnGrid->frameWidth() + 1);
    WorkBtnGrid->OnDrawCell = [this](TStrGridEx *, QPainter &p, int c, int r, const QRect &rect, TGridDrawState) {
        drawWishButton(p, c, r, rect);
    };
    // The whole area is repainted, so that the row left behind is redrawn as well as the one just
    // chosen.
    WorkBtnGrid->OnClick = [](TStrGridEx *g) { g->viewport()->update(); };
    left->addWidget(WorkBtnGrid);
    body->addWidget(BaseLPanel);
    Shapes[1]->setFixedWidth(1);
    body->addWidget(Shapes[1]);

    CPanel = new QWidget(this);
    CPanel->setObjectName(QStringLiteral("CPanel"));
    auto *grid = new QGridLayout(CPanel);
    grid->setContentsMargins(0, 0, 4, 4);
    grid->setSpacing(0);

    // Titles: the day and time columns span the time bar's row too.
    TitleGrid1 = dayGrid(CPanel, "TitleGrid1", 3);
    TitleGrid2 = dayGrid(CPanel, "TitleGrid2", HourCols);
    TimebarGrid2 = dayGrid(CPanel, "TimebarGrid2", SlotCols);
    TitleGrid3 = dayGrid(CPanel, "TitleGrid3", 3);
    EditGrid1 = dayGrid(CPanel, "EditGrid1", 3);
    EditGrid2 = dayGrid(CPanel, "EditGrid2", SlotCols);
    EditGrid3 = dayGrid(CPanel, "EditGrid3", 3);
    totalGrid1 = dayGrid(CPanel, "totalGrid1", 3);
    totalGrid2 = dayGrid(CPanel, "totalGrid2", HourCols);
    totalGrid3 = dayGrid(CPanel, "totalGrid3", 3);
    for (TStrGridEx *g : {TitleGrid1, TitleGrid2, TimebarGrid2, TitleGrid3, totalGrid1, totalGrid2, totalGrid3}) {
        // The totals grids get a second row, which BuildScreen() gives a height of -1; the titles
        // and the time bar have a single row.
        g->setRowCount(g == totalGrid1 || g == totalGrid2 || g == totalGrid3 ? 2 : 1);
        g->setFocusPolicy(Qt::NoFocus);
    }
    TimebarGrid2->setDefaultRowHeight(6);
    const int frame = 2 * TitleGrid2->frameWidth();
    TitleGrid2->setFixedHeight(RowHeight + frame + 1);
    TimebarGrid2->setFixedHeight(6 + frame + 1);
    // The outer titles must be as high as the hour titles and the time bar together. With a frame
    // of 2 pixels those take 20 + 2 + 1 = 23 and 6 + 2 + 1 = 9, and this gives 20 + 6 + 4 + 2 =
    // 32. A change to one of the three heights has to be made in the others.
    TitleGrid1->setFixedHeight(RowHeight + 6 + 2 * frame + 2);
    TitleGrid3->setFixedHeight(TitleGrid1->height());
    // The single row fills the grid inside its frame. The height set just above is read back, so
    // this has to come after it.
    TitleGrid1->setDefaultRowHeight(TitleGrid1->height() - frame - 1);
    TitleGrid3->setDefaultRowHeight(TitleGrid1->height() - frame - 1);
    totalGrid2->setScrollBars(ssHorizontal);
    EditGrid3->setScrollBars(ssVertical);

    const struct
    {
        const char *caption;
        int width;
    } dayColumns[] = {{"月日", 76}, {"定休", 30}, {"勤務", 45}},
      timeColumns[] = {{"出社", 48}, {"退社", 48}, {"日計", 54}};
    for (int c = 0; c < 3; ++c) {
        for (TStrGridEx *g : {TitleGrid1, EditGrid1, totalGrid1})
            g->setColWidths(c, dayColumns[c].width);
        for (TStrGridEx *g : {TitleGrid3, EditGrid3, totalGrid3})
            g->setColWidths(c, timeColumns[c].width);
        TitleGrid1->setCells(c, 0, QString::fromUtf8(dayColumns[c].caption));
        TitleGrid3->setCells(c, 0, QString::fromUtf8(timeColumns[c].caption));
        TitleGrid1->GridColumns()->GetItem(c)->setAlignment(taCenter);
        TitleGrid3->GridColumns()->GetItem(c)->setAlignment(taCenter);
        EditGrid1->GridColumns()->GetItem(c)->setAlignment(taCenter);
    }
    totalGrid1->setCells(0, 0, QStringLiteral("時間計"));
    // The three column widths plus 1 pixel of grid line for each column, and the frame on both
    // sides. The widths repeat those in dayColumns and must change with them.
    const int dayWidth = 76 + 30 + 45 + 3 + 2 * EditGrid1->frameWidth();
    for (TStrGridEx *g : {TitleGrid1, EditGrid1, totalGrid1})
        g->setFixedWidth(dayWidth);
    // Built like the day width from the widths in timeColumns. The 18 pixels added below leave
    // room beside the columns, where EditGrid3 has its vertical scroll bar; title and footer get
    // the same width so that the columns stay in line.
    const int timeWidth = 48 + 48 + 54 + 3 + 2 * EditGrid3->frameWidth();
    for (TStrGridEx *g : {TitleGrid3, totalGrid3})
        g->setFixedWidth(timeWidth + 18);
    EditGrid3->setFixedWidth(timeWidth + 18);

    // Layout columns 0, 2 and 4 hold the day, slot and time grids, 1 and 3
    // the lines between them; row 3 the line over the footers.
    grid->addWidget(TitleGrid1, 0, 0, 2, 1);
    grid->addWidget(TitleGrid2, 0, 2);
    grid->addWidget(TimebarGrid2, 1, 2);
    grid->addWidget(TitleGrid3, 0, 4, 2, 1);
    grid->addWidget(EditGrid1, 2, 0);
    grid->addWidget(EditGrid2, 2, 2);
    grid->addWidget(EditGrid3, 2, 4);
    Panel8 = footerPanel(CPanel, "Panel8", totalGrid1);
    BPanel = footerPanel(CPanel, "BPanel", totalGrid2);
    Panel7 = footerPanel(CPanel, "Panel7", totalGrid3);
    grid->addWidget(Panel8, 4, 0);
    grid->addWidget(BPanel, 4, 2);
    grid->addWidget(Panel7, 4, 4);
    const struct
    {
        int row, rowSpan;
    } bands[] = {{0, 2}, {2, 1}, {4, 1}};
    // Shapes 0 and 1 are placed already. Three bands with two lines each use 2 to 7, which leaves
    // 8 for the line across all five layout columns.
    size_t shape = 2;
    for (const auto &band : bands)
        for (int column : {1, 3}) {
            Shapes[shape]->setFixedWidth(1);
            grid->addWidget(Shapes[shape++], band.row, column, band.rowSpan, 1);
        }
    Shapes[8]->setFixedHeight(1);
    grid->addWidget(Shapes[8], 3, 0, 1, 5);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    body->addWidget(CPanel, 1);
    outer->addLayout(body, 1);

    // --- Handlers.
    EditGrid1->setMouseTracking(true);
    EditGrid1->installEventFilter(this);
    EditGrid1->viewport()->installEventFilter(this);
    EditGrid1->OnDrawCell = [this](TStrGridEx *, QPainter &p, int c, int r, const QRect &rect, TGridDrawState) {
        drawDay(p, c, r, rect);
    };
    EditGrid1->OnMouseDown
        = [this](TStrGridEx *, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { dayMouseDown(b, m, x, y); };
    EditGrid1->OnDblClick = [this](TStrGridEx *) {
        if (EmpItem->count() > 0 && !IsTableReadOnly(QStringLiteral("Tablelist")))
            ChoosePatternForRow();
    };
    // A column past the visible ones is refused, since selecting it would make the grid scroll.
    // With LeftCol 40 and 60 visible columns, 40 to 99 can be selected and 100 cannot.
    EditGrid2->OnSelectCell = [](TStrGridEx *g, int col, int, bool &canSelect) {
        // Painting never scrolls the slot grid sideways.
        canSelect = col < g->LeftCol() + g->VisibleColCount();
    };
    EditGrid2->OnDrawCell = [this](TStrGridEx *, QPainter &p, int c, int r, const QRect &rect, TGridDrawState) {
        drawSlot(p, c, r, rect);
    };
    EditGrid2->OnMouseDown
        = [this](TStrGridEx *, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) { slotMouseDown(b, x, y); };
    EditGrid2->OnMouseMove
        = [this](TStrGridEx *, Qt::MouseButtons b, Qt::KeyboardModifiers, int x, int y) { slotMouseMove(b, x, y); };
    EditGrid2->OnMouseUp = [this](TStrGridEx *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { slotMouseUp(); };
    EditGrid3->OnDrawCell = [this](TStrGridEx *, QPainter &p, int c, int r, const QRect &rect, TGridDrawState) {
        drawTimes(p, c, r, rect);
    };
    totalGrid3->OnDrawCell = [this](TStrGridEx *, QPainter &p, int c, int r, const QRect &rect, TGridDrawState) {
        drawTotal(p, c, r, rect);
    };
    TimebarGrid2->OnDrawCell = [this](TStrGridEx *, QPainter &p, int c, int r, const QRect &rect, TGridDrawState) {
        drawTimeBar(p, c, r, rect);
    };
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        g->OnTopLeftChanged = [this](TStrGridEx *source) { syncTopRow(source); };
    // The bar under the totals moves in hours while the slot grids count quarter hours: scrolling
    // to hour column 5 puts slot column 20 at the left edge in both slot grids.
    totalGrid2->OnTopLeftChanged = [this](TStrGridEx *g) {
        TitleGrid2->setLeftCol(g->LeftCol());
        TimebarGrid2->setLeftCol(g->LeftCol() * 4);
        EditGrid2->setLeftCol(g->LeftCol() * 4);
    };

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // One row for each menu entry: the member that receives the action, its object name, caption,
    // key and handler. The pattern entry has no handler here because it is connected below with
    // the checks that a double click on a day makes too.
    const struct
    {
        QAction *TfmStHope::*member;
        const char *name;
        const char *caption;
        Qt::Key key;
        void (TfmStHope::*handler)();
    } items[] = {{&TfmStHope::eRowUndo, "eRowUndo", "元に戻す", Qt::Key_Z, &TfmStHope::UndoRow},
        {&TfmStHope::eRowCut, "eRowCut", "行クリア", Qt::Key_X, &TfmStHope::ClearRow},
        {&TfmStHope::eRowCopy, "eRowCopy", "コピー", Qt::Key_C, &TfmStHope::CopyRows},
        {&TfmStHope::eRowPaste, "eRowPaste", "貼り付け", Qt::Key_V, &TfmStHope::PasteRows},
        {&TfmStHope::eRowPattern, "eRowPattern", "勤務パターン", Qt::Key_B, nullptr}};
    for (const auto &item : items) {
        QAction *a = PopupMenu2->addAction(QString::fromUtf8(item.caption));
        a->setObjectName(QString::fromLatin1(item.name));
        a->setShortcut(QKeySequence(Qt::CTRL | item.key));
        // The keys work just while EditGrid1 or one of its children has the focus, so Ctrl+C or
        // Ctrl+V in another control keeps its usual meaning.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        this->*item.member = a;
        // The keys work on the grid without opening the menu.
        EditGrid1->addAction(a);
        if (item.handler)
            connect(a, &QAction::triggered, this, [this, h = item.handler] { (this->*h)(); });
    }
    connect(eRowPattern, &QAction::triggered, this, [this] {
        if (EmpItem->count() > 0 && !IsTableReadOnly(QStringLiteral("Tablelist")))
            ChoosePatternForRow();
    });
    EditGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EditGrid1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &pos) { PopupMenu2->popup(EditGrid1->mapToGlobal(pos)); });
}

// ---------------------------------------------------------------------------
// Set-up

void TfmStHope::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window
    // returns, and need no load. The view flag keeps an already loaded screen from being built
    // again.
    if (event->spontaneous() || ViewFresh[ViewIndex::HopeShift])
        return;
    // The screen stays disabled unless both steps below succeed. ReloadMonth() also reports false
    // when there is no employee to show, so an empty staff list leaves the form disabled too.
    setEnabled(false);
    if (fmAMain)
        fmAMain->ePrint->setEnabled(false);
    if (BuildScreen()) {
        ArrangeLayout();
        if (ReloadMonth())
            setEnabled(true);
    }
    // Set after a failed load as well, so showing the form again does not repeat the attempt while
    // the flag stands.
    ViewFresh[ViewIndex::HopeShift] = true;
}

void TfmStHope::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ArrangeLayout();
}

bool TfmStHope::BuildScreen()
{
    try {
        LoadBasicInf(CurrentBasicInf);
        TitleGrid2->setColCount(HourCols);
        TimebarGrid2->setColCount(SlotCols);
        EditGrid2->setColCount(SlotCols);
        totalGrid2->setColCount(HourCols);
        // Only the first row of the footer grids carries totals; the second is taken out of view.
        for (TStrGridEx *g : {totalGrid1, totalGrid2, totalGrid3})
            g->setRowHeights(1, -1);
        const int size = headerFontSize(this);
        for (TStrGridEx *g : {TitleGrid2, totalGrid2})
            for (int c = 0; c < HourCols; ++c) {
                TGridColumn *column = g->GridColumns()->GetItem(c);
                GridFont font = column->Font();
                if (g == TitleGrid2)
                    font.font.setFamily(QStringLiteral("Meiryo UI"));
                font.font.setPointSize(size);
                column->setFont(font);
                column->setAlignment(g == TitleGrid2 ? taCenter : taRightJustify);
            }
        ApplyColorTheme();
        SetQuarterBandColors(EditGrid2,
            IniSettings ? IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("StripeColor"), White)
                        : White);
        ChangeCellWidth(0);
        CalcMarkerLineSlots();
        DspHopeMonth->setDate(DspHopeMonth->todayDate());
        // The hour captions as cells: the title grid has no fixed row.
        for (int c = 0; c < HourCols; ++c) {
            // Hours past midnight run on: with a start at 5, column 20 is hour 25. With Later set
            // it is shown as 1, without it as 25.
            int hour = CurrentBasicInf.Starttime + c;
            if (CurrentBasicInf.Later && hour > 23)
                hour -= 24;
            TitleGrid2->setCells(c, 0, QString::number(hour));
        }
        LoadTimeBar();
        FillWishButtons();
        BuildSlotColorTable();
        // ListStaffOfPeriod() passes m_code on, so it is emptied first; otherwise the list would
        // be filled with the code from an earlier build of the screen.
        m_code.clear();
        {
            TPeriod period;
            GetClosingPeriod(period, DspHopeMonth->date());
            ListStaffOfPeriod(period);
        }
        // -1 means that no employee is shown yet. EmpItemClick() takes a current row other than
        // this as a change.
        m_shownItem = -1;
        m_name.clear();
        Label1->clear();
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

void TfmStHope::LoadTimeBar()
{
    QByteArray bytes;
    DbTable *basic = dm1 ? dm1->tbBasicInf : nullptr;
    if (basic && basic->isActive() && !basic->isEmpty()) {
        basic->first();
        if (DbField *f = basic->findField(QStringLiteral("worksch")); f && !f->isNull())
            bytes = f->asBytes();
    }
    // Slots past the end of the stored bytes become 0, and with no row or a NULL field the whole
    // bar does. The cast to quint8 matters where char is signed: the byte 0xC8 has to read as 200,
    // not as -56.
    for (int c = 0; c < SlotCols; ++c)
        TimebarGrid2->setCells(c, 0, QString::number(c < bytes.size() ? quint8(bytes.at(c)) : 0));
    TimebarGrid2->viewport()->update();
}

void TfmStHope::FillWishButtons()
{
    // Code 90 lies within the range countsAsWork() accepts; 91, 92 and 93 lie above it, so slots
    // holding them add nothing to the hour totals.
    const struct
    {
        const char *caption;
        int code;
    } wishes[] = {{"希望ライン", 90}, {"○　出勤可能", 91}, {"△　出勤微妙", 92}, {"×　出勤不可", 93}};
    WorkBtnGrid->setRowCount(4);
    for (int r = 0; r < 4; ++r) {
        WorkBtnGrid->setCells(1, r, QString::fromUtf8(wishes[r].caption));
        // The grid has two visible columns; 2, 3 and 4 are out of sight and carry the row's slot
        // code, text colour and fill colour as numbers.
        WorkBtnGrid->setCells(2, r, QString::number(wishes[r].code));
        WorkBtnGrid->setCells(3, r, QString::number(GetSlotFontColor(wishes[r].code)));
        WorkBtnGrid->setCells(4, r, QString::number(GetSlotBrushColor(wishes[r].code)));
    }
    WorkBtnGrid->FocusCell(1, 0);
    WorkBtnGrid->viewport()->update();
}

void TfmStHope::BuildSlotColorTable()
{
    SlotColorTable.fill({});
    m_slotColorCount = 0;
    if (!dm1 || !dm1->dbDatabase1)
        return;
    // The order of the two queries matters: SlotColor() returns the first match, so a code present
    // in both tables gets its clsWorkplace colour. Rows beyond the table's size are not read.
    for (const char *sql :
        {"SELECT TagNo, Color2 FROM clsWorkplace ORDER BY ID", "SELECT TagNo, Color2 FROM clsEtcColor ORDER BY ID"}) {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(QString::fromLatin1(sql));
        q.open();
        for (; !q.eof() && m_slotColorCount < int(SlotColorTable.size()); q.next())
            SlotColorTable[size_t(m_slotColorCount++)]
                = {q.field(0)->asInteger(), q.field(1)->isNull() ? TColor(0) : TColor(q.field(1)->asInteger())};
    }
}

TColor TfmStHope::SlotColor(int code) const
{
    // The work posts and the fixed colour codes fill the first 26 entries.
    const int searched = std::min(m_slotColorCount, 26);
    // Entries past the 26th are left out of the search even when they are loaded. An unknown code
    // gives 0, which is also what a NULL colour was stored as, so the caller cannot tell the two
    // apart.
    for (int i = 0; i < searched; ++i)
        if (SlotColorTable[size_t(i)].code == code)
            return SlotColorTable[size_t(i)].color;
    return 0;
}

// Derives the colours of panels, grids and lines from the one border colour by blending it with
// white or black, so a change of theme needs just this call. It reaches into the widgets, so
// buildForm() must have made them.
void TfmStHope::ApplyColorTheme()
{
    const TColor b = ViewKit::borderColor();
    const TColor back = BlendColor(150, clWhite, b);
    for (QWidget *w : {static_cast<QWidget *>(this), BaseTPanel, BaseLPanel, CPanel})
        setPanelColor(w, back);
    DspHopeMonth->todayButton()->setShapeAroundColor(b);
    if (fmAMain)
        DspHopeMonth->todayButton()->setHotTrackColor(fmAMain->XPColorMap1.SelectedColor);
    for (TStrGridEx *g : {WorkBtnGrid, TitleGrid1, EditGrid1, totalGrid1, TitleGrid2, TimebarGrid2, EditGrid2,
             totalGrid2, TitleGrid3, EditGrid3, totalGrid3})
        SetGridColorScheme(g, b);
    TitleGrid1->GridColumns()->GetItem(1)->setColor(BlendColor(80, clWhite, b));
    EditGrid1->GridColumns()->GetItem(1)->setColor(BlendColor(100, clWhite, b));
    for (int c = 0; c <= HoursCol; ++c)
        EditGrid3->GridColumns()->GetItem(c)->setColor(BlendColor(80, clWhite, b));
    for (TStrGridEx *g : {totalGrid1, totalGrid2, totalGrid3})
        g->setFixBorderColor(BlendColor(150, clWhite, b));
    for (QWidget *footer : {Panel7, Panel8})
        setPanelColor(footer, BlendColor(100, clWhite, b));
    for (TDispanel *caption : {Dispanel1, Dispanel2}) {
        caption->setColor(b);
        caption->setGradColor(BlendColor(80, clWhite, b));
    }
    for (QWidget *line : Shapes)
        setPanelColor(line, BlendColor(100, b, clBlack));
}

// Fits the columns to the present size. It runs on each resize, when the screen is first loaded
// and after a change of cell width, so it must stay cheap and must not store anything.
void TfmStHope::ArrangeLayout()
{
    // The slot grids share their layout column with the hour grids, so an
    // hour's four slots stay under its caption and total at any width.
    const int dayTotal = std::max(20, EditGrid3->viewport()->width() - 99);
    // 99 is the two time columns of 48 pixels and three grid lines; the day total takes the rest
    // of the width, but at least 20. A viewport of 171 pixels gives it 72.
    for (TStrGridEx *g : {EditGrid3, TitleGrid3, totalGrid3})
        g->setColWidths(HoursCol, dayTotal);
    // One row plus the height of the horizontal scroll bar, which just the middle footer has; the
    // outer footers get the same height so that the three end on one line.
    const int footer = RowHeight + totalGrid2->horizontalScrollBar()->sizeHint().height();
    for (QWidget *panel : {Panel8, BPanel, Panel7})
        panel->setFixedHeight(footer);
    // The time bars take the room they are given; only a step is stored.
    const int w = CellWidth::fillWidth(
        CellWidth::read(), totalGrid2->ColCount(), EditGrid2->width() - 2 * EditGrid2->frameWidth());
    // Nothing is set while the width is unchanged, which spares the grids a new layout on most
    // small resizes. The four grids change together, because the hour columns have to keep
    // matching their four slots.
    if (EditGrid2->DefaultColWidth() != w) {
        TimebarGrid2->setDefaultColWidth(w);
        EditGrid2->setDefaultColWidth(w);
        totalGrid2->setDefaultColWidth(CellWidth::hourColumnWidth(w));
        TitleGrid2->setDefaultColWidth(CellWidth::hourColumnWidth(w));
    }
}

void TfmStHope::ChangeCellWidth(int step)
{
    int w = CellWidth::read();
    if (!CellWidth::step(w, step))
        return;
    TimebarGrid2->setDefaultColWidth(w);
    EditGrid2->setDefaultColWidth(w);
    totalGrid2->setDefaultColWidth(CellWidth::hourColumnWidth(w));
    TitleGrid2->setDefaultColWidth(CellWidth::hourColumnWidth(w));
    // The new width is stored before ArrangeLayout() is called, since that reads it again through
    // CellWidth::read() and would otherwise fit the columns from the old one.
    CellWidth::write(w);
    ArrangeLayout();
}

// ---------------------------------------------------------------------------
// Loading

bool TfmStHope::ReloadMonth()
{
    // Printing is allowed just when an employee's month is really in the grids; an empty list and
    // a failed read both switch it off.
    const bool loaded = LoadHopeMonth();
    if (fmAMain)
        fmAMain->ePrint->setEnabled(loaded);
    return loaded;
}

void TfmStHope::ReadMonthAgain()
{
    // The list comes first, because the load takes its employee from the list's current row.
    ListStaffOfPeriod(m_period);
    ReloadMonth();
}

void TfmStHope::ClearGrids()
{
    // The date column is emptied below, so the note of which dates it holds must go too; otherwise
    // writeDates() would find the same period and leave the column blank.
    m_datesStart = QDate();
    for (int r = 0; r < EditGrid1->RowCount(); ++r) {
        clearCells(EditGrid1, r, DateCol, BrushCol);
        clearCells(EditGrid2, r, 0, SlotCols - 1);
        clearCells(EditGrid3, r, StartCol, 6);
    }
    for (int c = 0; c < HourCols; ++c)
        totalGrid2->setCells(c, 0, QString());
    for (int c = 0; c < 3; ++c)
        totalGrid3->setCells(c, 0, QString());
    ViewKit::setPanel(0, QString());
}

void TfmStHope::writeDates(int days)
{
    // The same days in the same format: the texts are there already.
    const QString format = shortDateFormat();
    // Start, number of days and format together decide the texts, so all three must match before
    // the work is skipped. A changed date format in the settings makes the column be written anew.
    if (m_datesStart == m_period.Start && m_datesCount == days && m_datesFormat == format)
        return;
    for (int r = 0; r < days; ++r)
        EditGrid1->setCells(DateCol, r, m_period.Start.addDays(r).toString(format));
    m_datesStart = m_period.Start;
    m_datesCount = days;
    m_datesFormat = format;
}

// Empties just the cells that FillFromStoredRows() does not write for a row, and leaves the date
// column to writeDates(). The two must cover a row between them: a column that neither touches
// would keep the text of the employee shown before.
void TfmStHope::clearBesideStoredRows()
{
    for (int r = 0; r < EditGrid1->RowCount(); ++r) {
        clearCells(EditGrid1, r, HolidayCol, MarkCol);
        clearCells(EditGrid3, r, FilledCol + 1, 6);
    }
    for (int c = 0; c < HourCols; ++c)
        totalGrid2->setCells(c, 0, QString());
    for (int c = 0; c < 3; ++c)
        totalGrid3->setCells(c, 0, QString());
    ViewKit::setPanel(0, QString());
}

// The way to the holiday marks when no employee's rows are read. With an employee, the calendar
// rows come along in the query of FillFromStoredRows() and reach markHoliday() from there.
void TfmStHope::FillHolidayMarks()
{
    if (!dm1 || !m_period.Start.isValid())
        return;
    // The calendar rows of the shown period, read in one pass.
    DbQuery &calendar = readQuery(
        m_calendarRows, QStringLiteral("SELECT Date, Holiday FROM Calendar WHERE Date >= :SDate AND Date <= :EDate"));
    calendar.paramByName(QStringLiteral("SDate")).setValue(m_period.Start);
    calendar.paramByName(QStringLiteral("EDate")).setValue(m_period.End);
    calendar.open();
    const DbField *date = calendar.fieldByName(QStringLiteral("Date"));
    const DbField *holiday = calendar.fieldByName(QStringLiteral("Holiday"));
    for (calendar.first(); !calendar.eof(); calendar.next())
        markHoliday(date->asDate(), holiday->value().toBool());
    calendar.close();
}

void TfmStHope::markHoliday(const QDate &day, bool holiday)
{
    // Row 0 is the first day of the period, so a day three days later is row 3. An invalid date
    // gets -1 and, like a day outside the rows, is ignored. The range is checked on the 64-bit
    // number, before it is cut to int.
    const qint64 r = day.isValid() ? m_period.Start.daysTo(day) : -1;
    if (r >= 0 && r < EditGrid1->RowCount())
        EditGrid1->setCells(HolidayCol, int(r), holiday ? QStringLiteral("休") : QString());
}

DbQuery &TfmStHope::readQuery(DbQuery *&query, const QString &sql)
{
    // A prepared query belongs to one database; after a change of connection it is dropped and
    // made again. dm1 must not be null here, which the callers check.
    if (query && query->database() != dm1->dbDatabase1) {
        delete query;
        query = nullptr;
    }
    // The SQL is set just when the query is made, so one pointer must stay with one statement: a
    // different text passed later would be ignored. The query is a child of the form and is
    // deleted with it.
    if (!query) {
        query = new DbQuery(dm1->dbDatabase1, this);
        query->setSqlText(sql);
    }
    return *query;
}

bool TfmStHope::LoadHopeMonth()
{
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    bool loaded = false;
    try {
        // Declared inside the try, so that on an error the hourglass, the gauge, the busy flag and
        // the repaint hold are undone before the catch block runs.
        HopeLoad load;
        const RepaintHold hold({EditGrid1, EditGrid2, EditGrid3, totalGrid2, totalGrid3});
        TPeriod period;
        GetClosingPeriod(period, DspHopeMonth->date());
        m_period = period;
        const QString format = shortDateFormat();
        // The period text is put together again only when one of its parts has changed: either end
        // of the period or the date format.
        if (m_periodText.isEmpty() || period.Start != m_periodTextStart || period.End != m_periodTextEnd
            || format != m_periodTextFormat) {
            m_periodText = period.Start.toString(format) + QStringLiteral("～") + period.End.toString(format);
            m_periodTextStart = period.Start;
            m_periodTextEnd = period.End;
            m_periodTextFormat = format;
        }
        const QString &periodText = m_periodText;
        PeriodTexts[PeriodIndex::HopeShift] = periodText;
        ViewKit::setPanel(1, periodText);
        // A stroke begun on the old month would go on with rows that now mean other days, so it
        // ends here.
        Dragging = false;
        // Both ends belong to the period: from the 1st to the 30th, daysTo() gives 29 and the grid
        // gets 30 rows. A reversed period gives 0 rows rather than a negative count.
        const int days = std::max(0, int(period.Start.daysTo(period.End)) + 1);
        for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
            g->setRowCount(days);
        const int index = EmpItem->currentRow();
        TMyObj *obj = index >= 0 ? listObject(EmpItem, index) : nullptr;
        const bool withEmployee = EmpItem->count() > 0 && obj;
        // The stored rows set or empty every other day cell, and mark the
        // holidays with them.
        const bool fillsDays = withEmployee && dm1 && !obj->Code.isEmpty();
        // This must match the test on which FillFromStoredRows() returns early. If it went the
        // short way while no rows were read, the slots and times of the previous employee would
        // stay in the cells.
        if (fillsDays)
            clearBesideStoredRows();
        else
            ClearGrids();
        // Has to follow the clearing above, since ClearGrids() empties the date column.
        writeDates(days);
        if (!fillsDays)
            FillHolidayMarks();

        if (withEmployee) {
            // Before the rows: another PC's save made while they are read is
            // met at the next lock rather than missed.
            NoteLockBaseline(QStringLiteral("scheHope"));
            // Set before the rows are read: FillFromStoredRows() asks for this code, and
            // m_shownItem is what a refused move returns to.
            m_code = obj->Code;
            m_name = EmpItem->item(index)->text();
            m_employed.read(m_code, m_period.Start, m_period.End);
            m_shownItem = index;
            Label1->setText(m_name);
            std::array<int, HourCols> counted {};
            FillFromStoredRows(&counted);
            // Follows the filling, because the overall total is summed from the day totals just
            // written to EditGrid3. The hour counts were taken from the stored bytes on the way,
            // which saves reading every slot cell back.
            showTotals(counted);

            EmployeeStatusText = m_code + QStringLiteral("：") + m_name;
            const QVariant found = dm1->tbEmployee->lookup(
                QStringLiteral("Code"), {m_code}, QStringLiteral("Employ;SecName;AffName;WorkName;Sex"));
            const QVariantList v = found.toList();
            // A code that is not found gives an empty list, and its parts then read as empty texts
            // rather than going past the end.
            auto part = [&v](int i) { return i < v.size() ? v.at(i).toString() : QString(); };
            EmployeeStatusText += QStringLiteral("　［区分］") + part(0) + QStringLiteral("　［部門］") + part(1)
                + QStringLiteral("　［所属］") + part(2) + QStringLiteral("　［作業］") + part(3)
                + QStringLiteral("　［性別］") + part(4);
            loaded = true;
        } else {
            m_code.clear();
            m_name.clear();
            m_employed.clear();
            m_shownItem = -1;
            Label1->clear();
            EmployeeStatusText.clear();
        }
        showStatusTexts();
        if (ShowElapsedTime)
            ViewKit::setPanel(2, Delphi::floatToStr((QDateTime::currentMSecsSinceEpoch() - started) / 1000.0L));
    } catch (const std::exception &e) {
        // Nothing half-loaded stays in the grids.
        ClearGrids();
        ShowDatabaseError(e);
        // An exception can also come after the flag was set, for example from the status panels,
        // so it is taken back here.
        loaded = false;
    }
    repaintDays();
    return loaded;
}

void TfmStHope::filterStoredRows()
{
    // The shown employee's rows of the shown period: what the grids were
    // loaded from, what undo reads and what the save replaces.
    DbTable &hope = *dm1->tbSftHope;
    // The code goes through quoted(), so a quote in it cannot break the filter. Dates in ISO form,
    // year first and with leading zeros, order the same as text and as dates.
    const QString filter = QStringLiteral("Code = ") + quoted(m_code) + QStringLiteral(" AND (Date >= ")
        + quoted(m_period.Start.toString(Qt::ISODate)) + QStringLiteral(" AND Date <= ")
        + quoted(m_period.End.toString(Qt::ISODate)) + QStringLiteral(")");
    if (hope.filter() != filter)
        hope.setFilter(filter);
    if (!hope.filtered())
        hope.setFiltered(true);
}

void TfmStHope::showStatusTexts()
{
    ViewKit::setPanel(0, EmployeeStatusText);
    ViewKit::setPanel(1, PeriodTexts[PeriodIndex::HopeShift]);
}

void TfmStHope::FillFromStoredRows(std::array<int, HourCols> *counted)
{
    // Cleared before the early return, so that the caller gets zeros and not leftovers when there
    // is nothing to read.
    if (counted)
        counted->fill(0);
    if (!dm1 || m_code.isEmpty())
        return;
    // One read of the employee's rows of the period as stored now, each with
    // the colours of its pattern, and of the period's calendar rows (Kind 1)
    // for the holiday marks; then every day.
    DbQuery &hope = readQuery(m_hopeRows,
        QStringLiteral("SELECT 0 AS Kind, H.Date, H.Shift, H.worksch, H.StartTime, H.EndTime, H.TotalTime, "
                       "H.BreakTime, P.ID AS PatternID, P.Color1 AS vColor1, P.Color2 AS vColor2, NULL AS Holiday "
                       "FROM scheHope H LEFT OUTER JOIN clsPattern P ON (P.Name = H.Shift) "
                       "WHERE H.Code = :Code AND H.Date >= :SDate AND H.Date <= :EDate "
                       "UNION ALL SELECT 1, C.Date, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, C.Holiday "
                       "FROM Calendar C WHERE C.Date >= :SDate AND C.Date <= :EDate"));
    // Walked once from first to last: no row is held.
    hope.setForwardOnly(true);
    // The query is kept from load to load, so the three values are set anew each time. The two
    // date names occur in both halves of the UNION and are given once.
    hope.paramByName(QStringLiteral("Code")).setValue(m_code);
    hope.paramByName(QStringLiteral("SDate")).setValue(m_period.Start);
    hope.paramByName(QStringLiteral("EDate")).setValue(m_period.End);
    hope.open();
    // A day's stored row, its numbers read out once.
    struct Stored
    {
        QString shift;
        // Empty when the day's pattern has no colour, or when no pattern has the day's Shift as
        // its name: the outer join returns such a day too, with its pattern columns NULL.
        std::optional<qint64> font, brush;
        double start = 0, end = 0, total = 0, filled = 0;
        bool startNull = true, endNull = true;
        bool hasSlots = false;
        QByteArray slotData;
        qint64 patternId = 0;
        bool patternNull = true;
        bool found = false;
    };
    // A slot per day of the grids.
    const int count = EditGrid1->RowCount();
    // Indexed by the day's distance from the start, so the order in which the query returns rows
    // does not matter. Days without a stored row keep found at false and are emptied further down.
    std::vector<Stored> rows(size_t(std::max(0, count)));
    const DbField *patternId = hope.fieldByName(QStringLiteral("PatternID"));
    const DbField *date = hope.fieldByName(QStringLiteral("Date"));
    const DbField *shift = hope.fieldByName(QStringLiteral("Shift"));
    const DbField *font = hope.fieldByName(QStringLiteral("vColor1"));
    const DbField *brush = hope.fieldByName(QStringLiteral("vColor2"));
    const DbField *slotData = hope.fieldByName(QStringLiteral("worksch"));
    const DbField *start = hope.fieldByName(QStringLiteral("StartTime"));
    const DbField *end = hope.fieldByName(QStringLiteral("EndTime"));
    const DbField *total = hope.fieldByName(QStringLiteral("TotalTime"));
    const DbField *filled = hope.fieldByName(QStringLiteral("BreakTime"));
    const DbField *kind = hope.fieldByName(QStringLiteral("Kind"));
    const DbField *holiday = hope.fieldByName(QStringLiteral("Holiday"));
    for (hope.first(); !hope.eof(); hope.next()) {
        // A column of no declared type reads as stored.
        const QVariant *kindAtHand = kind->dataType() == DbFieldType::Unknown ? kind->storedValueAtHand() : nullptr;
        // Kind 1 is a calendar row: its mark goes straight to the grid and the rest of the loop is
        // for wish rows. A calendar row that is no holiday empties the mark.
        if ((kindAtHand ? intOf(*kindAtHand) : intOf(kind->value())) == 1) {
            markHoliday(date->asDate(), holiday->value().toBool());
            continue;
        }
        // Two patterns of one name (the pattern master refuses them): the
        // colours of the first by number, as a look-up of the name finds.
        const QDate day = date->asDate();
        // The date is checked before it serves as an index; rows outside the grid are passed over.
        const qint64 index = day.isValid() ? m_period.Start.daysTo(day) : -1;
        if (index < 0 || index >= count)
            continue;
        Stored &s = rows[size_t(index)];
        const std::optional<qint64> id = wholeAt(*patternId);
        // Keeps the row with the lowest pattern number for a day. With 7 and then 3, 3 >= 7 is
        // false and the row is replaced; a 5 after that is skipped. A row without a pattern gives
        // way to whatever follows it.
        if (s.found && !s.patternNull && (!id || *id >= s.patternId))
            continue;
        // Starts from an empty record, so nothing of a row it replaces is left, such as slot bytes
        // where the new row has none.
        s = Stored();
        s.found = true;
        s.patternNull = !id;
        s.patternId = id.value_or(0);
        s.shift = shift->asString();
        s.font = wholeAt(*font);
        s.brush = wholeAt(*brush);
        s.hasSlots = !slotData->isNull();
        if (s.hasSlots)
            s.slotData = slotData->asBytes();
        const Figure startValue = figureAt(*start), endValue = figureAt(*end);
        s.startNull = startValue.null;
        s.start = startValue.value;
        s.endNull = endValue.null;
        s.end = endValue.value;
        s.total = figureAt(*total).value;
        s.filled = figureAt(*filled).value;
    }
    hope.close();
    if (fmAMain)
        fmAMain->Gauge1->setRange(0, std::max(0, count - 1));
    for (int r = 0; r < count; ++r) {
        const Stored *it = &rows[size_t(r)];
        if (!it->found) {
            clearCells(EditGrid1, r, ShiftCol, BrushCol);
            clearCells(EditGrid2, r, 0, SlotCols - 1);
            clearCells(EditGrid3, r, StartCol, 6);
        } else {
            EditGrid1->setCells(ShiftCol, r, it->shift);
            setPatternColors(r, it->font, it->brush);
            if (it->hasSlots) {
                writeSlots(r, it->slotData);
                // The same length test as in writeSlots(): a row too short to be shown must not be
                // counted either, or the totals would not match the cells.
                if (counted && it->slotData.size() >= SlotCols)
                    countSlots(*counted, it->slotData);
            } else
                clearCells(EditGrid2, r, 0, SlotCols - 1);
            static_assert(EndCol == StartCol + 1 && HoursCol == StartCol + 2 && FilledCol == StartCol + 3);
            // Start and end are blank for NULL alone, so a stored 0 is shown. The total is blank
            // at 0 as well, and the filled count has a text in every case, 0 for NULL. The texts
            // are copied because a later figureText() call may clear the table the earlier
            // reference points into.
            const QString times[4] = {it->startNull ? QString() : figureText(it->start),
                it->endNull ? QString() : figureText(it->end), it->total == 0 ? QString() : figureText(it->total),
                figureText(it->filled)};
            EditGrid3->setRowCells(r, StartCol, 4, [&times](int i) -> const QString & { return times[i]; });
        }
        if (fmAMain)
            fmAMain->Gauge1->setValue(r);
    }
    repaintDays();
}

const QString &TfmStHope::figureText(double figure)
{
    // The months repeat the same few figures, and a text kept from the month
    // before is seen unchanged in its cell at once.
    quint64 bits = 0;
    // The double's bit pattern serves as the key, so two figures share a text only if they are
    // exactly the same number. The reference returned holds until the next call.
    std::memcpy(&bits, &figure, sizeof bits);
    return cachedText(m_figureTexts, bits, [figure] { return Delphi::floatToStr(figure); });
}

void TfmStHope::setPatternColors(int row, const QVariant &font, const QVariant &brush)
{
    const auto whole
        = [](const QVariant &color) { return color.isNull() ? std::nullopt : std::optional<qint64>(wholeOf(color)); };
    setPatternColors(row, whole(font), whole(brush));
}

void TfmStHope::setPatternColors(int row, std::optional<qint64> font, std::optional<qint64> brush)
{
    const QString none;
    auto colorText = [this, &none](std::optional<qint64> color) -> const QString & {
        if (!color)
            return none;
        const qint64 value = *color;
        // The cast to unsigned gives a negative number a key of its own, while the text is made
        // from the signed value and keeps its minus sign.
        return cachedText(m_colorTexts, quint64(value), [value] { return QString::number(value); });
    };
    static_assert(BrushCol == FontCol + 1);
    // Copied into strings, because making the second text may clear the table the first came from.
    // Both colours go in with one call, which relies on the two columns lying side by side.
    const QString colors[2] = {colorText(font), colorText(brush)};
    EditGrid1->setRowCells(row, FontCol, 2, [&colors](int i) -> const QString & { return colors[i]; });
}

void TfmStHope::writeSlots(int row, const QByteArray &bytes)
{
    // A short or damaged slot row leaves the day empty.
    const bool whole = bytes.size() >= SlotCols;
    const QString none;
    // The grid may have more columns than slots; those are emptied too, so nothing stays behind
    // the last slot.
    const int cols = std::max(SlotCols, EditGrid2->ColCount());
    if (!whole) {
        EditGrid2->setRowCells(row, 0, cols, [&none](int) -> const QString & { return none; });
        return;
    }
    const std::array<QString, 256> &texts = codeTexts();
    const char *const codes = bytes.constData();
    // Reads each byte as unsigned, so codes from 128 to 255 find their text and do not become a
    // negative index. The references point into a table that lives as long as the program.
    EditGrid2->setRowCells(
        row, 0, SlotCols, [&texts, codes](int c) -> const QString & { return texts[quint8(codes[c])]; });
    if (cols > SlotCols)
        EditGrid2->setRowCells(row, SlotCols, cols - SlotCols, [&none](int) -> const QString & { return none; });
}

QByteArray TfmStHope::slotBytes(int row) const
{
    // The counterpart of writeSlots(): one byte for each slot, SlotCols in all, whatever the cells
    // hold. Empty cells and cells that are no number become 0.
    QByteArray bytes(SlotCols, '\0');
    for (int c = 0; c < SlotCols; ++c) {
        const int code = slotCode(EditGrid2->Cells(c, row));
        // A code that does not fit a byte is stored as 0 and not cut: 300 gives 0, where cutting
        // would leave 44, a different code.
        bytes[c] = char(code >= 0 && code <= 255 ? code : 0);
    }
    return bytes;
}

void TfmStHope::repaintDays()
{
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3, totalGrid2, totalGrid3})
        g->viewport()->update();
}

// ---------------------------------------------------------------------------
// Day arithmetic

void TfmStHope::RecalcHopeDay(int row)
{
    if (row < 0 || row >= EditGrid2->RowCount())
        return;
    QStringList cells;
    cells.reserve(SlotCols);
    for (int c = 0; c < SlotCols; ++c)
        cells.append(EditGrid2->Cells(c, row));
    TGridRowTimes t;
    const int count = CalcGridRowTimes(cells, CurrentBasicInf, t);
    // Three outcomes: with work hours the times and the filled count are written; with filled
    // slots but no work hours the times are blanked and the count stays; with nothing filled all
    // four cells are emptied.
    if (count > 0 && t.WorkHours > 0) {
        EditGrid3->setCells(StartCol, row, Delphi::floatToStr(t.Start));
        EditGrid3->setCells(EndCol, row, Delphi::floatToStr(t.End));
        EditGrid3->setCells(HoursCol, row, Delphi::floatToStr(t.WorkHours));
    } else if (count > 0) {
        for (int c = StartCol; c <= HoursCol; ++c)
            EditGrid3->setCells(c, row, QString());
    }
    if (count > 0)
        EditGrid3->setCells(FilledCol, row, QString::number(count));
    else
        for (int c = StartCol; c <= FilledCol; ++c)
            EditGrid3->setCells(c, row, QString());
}

void TfmStHope::RecalcRow(int row)
{
    // The day comes first, since CalcTotals() adds up the day totals from the texts this writes.
    RecalcHopeDay(row);
    CalcTotals();
    repaintDays();
}

void TfmStHope::CalcTotals()
{
    // Counts from the grid cells, so edits not yet saved are included. Four slots make an hour:
    // slots 20 to 23 go to hour 5. The load counts from the stored bytes with countSlots(), and
    // the two must follow the same rule.
    std::array<int, HourCols> cells {};
    for (int r = 0; r < EditGrid2->RowCount(); ++r)
        for (int c = 0; c < SlotCols; ++c)
            if (countsAsWork(slotCode(EditGrid2->Cells(c, r))))
                ++cells[size_t(c / 4)];
    showTotals(cells);
}

void TfmStHope::countSlots(std::array<int, HourCols> &cells, const QByteArray &bytes) const
{
    // countsAsWork() spelled out for the row's 120 slots, without a branch:
    // codes 1-90 but the break code when breaks do not count (0 is no work
    // anyway).
    static_assert(SlotCols == HourCols * 4);
    // 80 is the break code. When breaks count as work the byte compared with is 0, which the range
    // test refuses in any case, so the loop needs no second form.
    const uchar notWork = CurrentBasicInf.BTimeFlg ? 80 : 0;
    // The caller must have checked that there are at least SlotCols bytes; the loop reads that
    // many without looking at the size.
    const uchar *const codes = reinterpret_cast<const uchar *>(bytes.constData());
    uchar works[SlotCols];
    // Subtracting 1 in unsigned bytes turns two comparisons into one: 0 wraps to 255 and fails, 1
    // becomes 0 and passes, 90 becomes 89 and passes, 91 becomes 90 and fails.
    for (int c = 0; c < SlotCols; ++c)
        works[c] = uchar(uchar(codes[c] - 1) < 90) & uchar(codes[c] != notWork);
    // An hour's four flags (0 or 1 each) summed in the top byte.
    for (int h = 0; h < HourCols; ++h) {
        quint32 four = 0;
        // Copying avoids reading the bytes through a pointer of another type. The multiplication
        // adds the four bytes up in the top one: flags 1, 0, 1, 1 give 3. The sum is at most 4, so
        // nothing carries over, and the byte order of the machine does not matter.
        std::memcpy(&four, works + h * 4, sizeof four);
        cells[size_t(h)] += int((four * 0x01010101u) >> 24);
    }
}

bool TfmStHope::countsAsWork(int code) const
{
    // The rule for the hour totals; countSlots() holds a second form of it, and both have to
    // change together.
    return code >= 1 && code <= 90 && !(CurrentBasicInf.BTimeFlg && code == 80);
}

void TfmStHope::showTotals(const std::array<int, HourCols> &cells)
{
    // The hours' texts (quarter hours are exact as doubles too).
    for (int h = 0; h < HourCols; ++h) {
        // The count runs over all days of the period, in quarter hours: 7 slots show as 1.75. An
        // hour without work stays blank.
        const int quarters = cells[size_t(h)];
        totalGrid2->setCells(h, 0, quarters <= 0 ? QString() : figureText(quarters / 4.0));
    }
    // Summed in ten-thousandths so that quarter hours add up exactly.
    // Days in a row mostly hold the same text: read once for them.
    qint64 sum = 0;
    QString lastText;
    qint64 lastPart = 0;
    for (int r = 0; r < EditGrid3->RowCount(); ++r) {
        const QString text = EditGrid3->Cells(HoursCol, r);
        if (r == 0 || text != lastText) {
            // An empty or unreadable day total counts as 0. Whole numbers are added rather than
            // fractions: 7.25 and 0.5 become 72500 and 5000, and 77500 is shown as 7.75.
            lastPart = std::llround(double(Delphi::strToFloatDef(text, 0)) * 10000.0);
            lastText = text;
        }
        sum += lastPart;
    }
    totalGrid3->setCells(0, 0, QStringLiteral("-"));
    totalGrid3->setCells(1, 0, QStringLiteral("-"));
    totalGrid3->setCells(2, 0, Delphi::floatToStr(sum / 10000.0L));
    totalGrid2->viewport()->update();
    totalGrid3->viewport()->update();
}

// ---------------------------------------------------------------------------
// The edit lock

bool TfmStHope::LockHopeTable()
{
    if (!dm1 || !dm1->tbTables)
        return false;
    DbTable &locks = *dm1->tbTables;
    // A lock already held for this table is kept, so repeated edits do not take it again or reload
    // the rows. A lock held under another table's name does not count.
    if (HoldsEditLock(locks) && CurrentLockTableName(locks) == QStringLiteral("scheHope"))
        return true;
    TEditLockReactions reactions;
    reactions.screenTable = dm1->tbSftHope;
    // The other PC's rows are shown first, read with a new baseline.
    reactions.reloadScreen = [this] { ReadMonthAgain(); };
    // The reload may run inside this call and change the shown employee, so the lock's user is
    // written only after it, from m_code as it then stands.
    if (!TakeEditLock(QStringLiteral("scheHope"), reactions))
        return false;
    // The save stores the rows under this code: the employee the grids show.
    SetLockUser(locks, m_code);
    return true;
}

// ---------------------------------------------------------------------------
// Navigation

bool TfmStHope::confirmNavigation()
{
    // While a load runs, the grids and m_code may belong to different months or employees, so
    // leaving is refused without a question.
    if (BusyFlag)
        return false;
    if (fmAMain)
        return fmAMain->ConfirmPendingEdits();
    // With no main window there is nobody to ask, so a held lock, meaning edits under way, is
    // taken as a no.
    return !(dm1 && dm1->tbTables && HoldsEditLock(*dm1->tbTables));
}

bool TfmStHope::mayLeaveShown()
{
    if (confirmNavigation())
        return true;
    // The picker and the list have already moved when this is asked, so on a refusal they are set
    // back to what the grids show. If that fires their signals again, PeriodChanged() and
    // EmpItemClick() find nothing changed and return.
    ReturnToShownEmployee(EmpItem, m_shownItem, DspHopeMonth, m_period);
    return false;
}

void TfmStHope::PeriodChanged()
{
    TPeriod wanted;
    GetClosingPeriod(wanted, DspHopeMonth->date());
    // Closing periods are compared, not dates: another day within the same period loads nothing
    // and, as the test comes first, asks nothing.
    if ((wanted.Start == m_period.Start && wanted.End == m_period.End) || !mayLeaveShown())
        return;
    // Uses the wanted period, since m_period still holds the old one until LoadHopeMonth()
    // replaces it.
    ListStaffOfPeriod(wanted);
    ReloadMonth();
}

void TfmStHope::ListStaffOfPeriod(const TPeriod &period)
{
    // One who retired within the period keeps his wishes up to his 退職日,
    // also once the period is past.
    RefillEmployeeList(EmpItem, period.Start.isValid() ? period.Start : DspHopeMonth->date(), m_code);
}

void TfmStHope::EmpItemClick()
{
    // The row is compared first, so choosing the employee already shown raises no question about
    // pending edits.
    if (EmpItem->currentRow() == m_shownItem || !mayLeaveShown())
        return;
    ReloadMonth();
}

void TfmStHope::Dispanel2Click()
{
    // The pending edits are settled before the search opens, so the employee chosen there can be
    // loaded at once.
    if (BusyFlag || EmpItem->count() == 0 || !mayLeaveShown())
        return;
    if (SelectSearchedEmployee(this, EmpItem))
        ReloadMonth();
}

bool TfmStHope::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Dispanel2 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Dispanel2Click();
        return true;
    }
    if ((watched == EditGrid1 || watched == EditGrid1->viewport()) && event->type() == QEvent::ToolTip) {
        // The national holiday of the date under the mouse.
        auto *help = static_cast<QHelpEvent *>(event);
        // The event may arrive at the grid or at its cell area, each with positions of its own.
        // MouseToCell() needs those of the cell area, so the grid's are shifted by its frame.
        const QPoint pos = watched == EditGrid1 ? EditGrid1->viewport()->mapFrom(EditGrid1, help->pos()) : help->pos();
        int col = -1, row = -1;
        EditGrid1->MouseToCell(pos.x(), pos.y(), col, row);
        QString text;
        if (col == DateCol && row >= 0 && row < EditGrid1->RowCount()) {
            // The date is read back from the cell, so the format must be the one writeDates()
            // used. A text that does not parse gives no tip.
            const QDate day = QDate::fromString(EditGrid1->Cells(DateCol, row), shortDateFormat());
            if (day.isValid())
                text = GetHolidayName(day);
        }
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // With the cell as its area, Qt takes the tip away once the mouse leaves that cell, so
            // the next date gets its own.
            const QRect cell = EditGrid1->CellRect(col, row);
            QToolTip::showText(help->globalPos(), text, EditGrid1->viewport(), cell);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfmStHope::syncTopRow(TStrGridEx *source)
{
    // Setting the top row of the other grids calls this handler again for each of them. The flag
    // ends those calls at once; without it the grids would keep answering one another.
    if (m_syncing)
        return;
    m_syncing = true;
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        if (g != source)
            g->setTopRow(source->TopRow());
    m_syncing = false;
}
