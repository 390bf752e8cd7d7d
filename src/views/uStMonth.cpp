/*
 * Shows one closing period as a shift table: employees down, days across, with two optional tables
 * that count shift patterns per day (below) and per employee (to the right). Showing the view runs
 * PrepareView, which loads the settings, shapes the grids and reads the pattern captions, and then
 * BuildMonthView, which queries employees and shifts and fills cell texts and TObjMonth records.
 * The draw callbacks paint from those texts and records and query nothing themselves. PeriodStart
 * and PeriodEnd are shared by the build and the counts, while the date of a column is read back
 * from the text in row 0. The month grid holds plain pointers to records that m_cells owns, so
 * freeCells has to run before the table is rebuilt.
 */
#include "views/uStMonth.h"

#include "controls/GridUtils.h"
#include "controls/LabelBtn.h"
#include "controls/PeriodPicker.h"
#include "controls/ScreenForm.h"
#include "controls/StrGridEx.h"
#include "core/ClosingPeriods.h"
#include "core/ColorUtils.h"
#include "core/DatabaseChecks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Holidays.h"
#include "core/Lookups.h"
#include "core/StaffQueries.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"
#include "platform/Locale.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "views/ViewKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using namespace ViewKit;

namespace {

// Rows 0 to 5 hold the date, weekday, closing-day mark, event memo, number of staff and hours;
// employees start below them.
constexpr int HeaderRows = 6;
// The per-column sums of a build cover at most this many day columns.
constexpr int SummedDays = 32;

// Writes the column dates of row 0, which columnDate parses back with the same format. A change of
// format here must be made there too, or the columns lose their dates.
QString dateText(const QDate &date)
{
    return date.toString(shortDateFormat());
}

QString periodText(const QDate &start, const QDate &end)
{
    return dateText(start) + QStringLiteral("～") + dateText(end);
}

QString fieldText(const DbDataSet &q, const char *name)
{
    return q.fieldByName(QString::fromLatin1(name))->asString();
}

QFont screenFont(const QString &family, int points)
{
    QFont f(family);
    f.setPointSize(points);
    return f;
}

} // namespace

// The global fmStMonth is set after buildForm, so whoever reads the pointer finds the widgets
// already created.
TfmStMonth::TfmStMonth(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("fmStMonth"));
    setWindowTitle(QStringLiteral("月間シフト"));
    buildForm();
    fmStMonth = this;
}

// The child grids still exist while this body runs, because QWidget deletes its children
// afterwards; freeCells can therefore still reach StrGridEx1. The global is cleared when it points
// to this object, so that another instance registered later keeps its entry.
TfmStMonth::~TfmStMonth()
{
    freeCells();
    if (fmStMonth == this)
        fmStMonth = nullptr;
}

// Creates the widgets and wires them to the methods below. The sizes given here are provisional:
// SetupGrids and BuildMonthView replace them once settings and period are known.
void TfmStMonth::buildForm()
{
    SetUpScreenForm(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel21 = new QWidget(this);
    Panel21->setObjectName(QStringLiteral("Panel21"));
    Panel21->setAutoFillBackground(true);
    auto *top = new QHBoxLayout(Panel21);
    top->setContentsMargins(4, 4, 4, 4);
    DspWeekMonth = new TPeriodPicker(TPeriodPicker::Kind::Month, Panel21);
    DspWeekMonth->setObjectName(QStringLiteral("DspWeekMonth"));
    DspWeekMonth->setCtrlStep(6);
    // Stores the step direction in a shared variable; the rebuild itself is started by
    // PeriodChanged.
    connect(DspWeekMonth, &TPeriodPicker::StepperClicked, this, [](bool forward) { UpDownForward = forward; });
    connect(DspWeekMonth, &TPeriodPicker::PeriodChanged, this, [this] { BuildMonthView(); });
    top->addWidget(DspWeekMonth);
    auto *Panel25 = new QLabel(QStringLiteral("　　　部門 "), Panel21);
    Panel25->setObjectName(QStringLiteral("Panel25"));
    top->addWidget(Panel25);
    SectionItem = new QComboBox(Panel21);
    SectionItem->setObjectName(QStringLiteral("SectionItem"));
    SectionItem->setMinimumWidth(140);
    // activated is sent for a choice by the user and not for changes made in code, so filling the
    // list in LoadPatternLists starts no build.
    connect(SectionItem, qOverload<int>(&QComboBox::activated), this, [this] { BuildMonthView(); });
    top->addWidget(SectionItem);
    top->addSpacing(12);
    CheckBox1 = new QCheckBox(QStringLiteral("勤務集計"), Panel21);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    top->addWidget(CheckBox1);
    top->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("予定シフトにジャンプ"), Panel21);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    top->addWidget(Button1);
    eCSV = new QToolButton(Panel21);
    eCSV->setObjectName(QStringLiteral("eCSV"));
    eCSV->setText(QStringLiteral("CSV出力"));
    eCSV->setAutoRaise(true);
    connect(eCSV, &QToolButton::clicked, this, [this] { eCSVClick(); });
    top->addWidget(eCSV);
    outer->addWidget(Panel21);

    WeekBasePanel = new QWidget(this);
    WeekBasePanel->setObjectName(QStringLiteral("WeekBasePanel"));
    WeekBasePanel->setAutoFillBackground(true);
    auto *base = new QVBoxLayout(WeekBasePanel);
    base->setContentsMargins(4, 4, 4, 4);
    Splitter1 = new QSplitter(Qt::Vertical, WeekBasePanel);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Splitter2 = new QSplitter(Qt::Horizontal, Splitter1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);

    QFont cellFont(QStringLiteral("Tahoma"));
    cellFont.setPixelSize(11);
    // Gives the three grids the same font and fixed-cell lines. The lambda captures cellFont by
    // reference, which is fine as long as it is called within buildForm.
    const auto makeGrid = [&](const char *name, QWidget *parent) {
        auto *g = new TStrGridEx(parent);
        g->setObjectName(QString::fromLatin1(name));
        g->setFont(GridFont {cellFont, clBlack});
        g->setOptions(g->Options() | goFixedVertLine | goFixedHorzLine);
        return g;
    };
    StrGridEx1 = makeGrid("StrGridEx1", Splitter2);
    // 34 columns are 3 fixed ones plus 31 days.
    StrGridEx1->setColCount(34);
    StrGridEx1->setRowCount(7);
    StrGridEx1->setFixedCols(3);
    StrGridEx1->setFixedRows(HeaderRows);
    StrGridEx1->setDefaultRowHeight(20);
    StrGridEx1->setOptions(StrGridEx1->Options() | goColSizing);
    // Without mouse tracking Qt reports moves only while a button is held, and the employee line
    // in the status panel would not follow the pointer.
    StrGridEx1->setMouseTracking(true);
    StrGridEx1->viewport()->setMouseTracking(true);
    // Qt delivers tooltip events to the viewport, so the filter for the holiday hint is installed
    // there and not on the grid.
    StrGridEx1->viewport()->installEventFilter(this);
    StrGridEx1->OnDrawCell = [this](TStrGridEx *, QPainter &p, int col, int row, const QRect &rect, TGridDrawState) {
        drawMonthCell(p, col, row, rect);
    };
    StrGridEx1->OnMouseMove = [this](TStrGridEx *g, Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) {
        int col = -1, row = -1;
        // Panel 0 changes over day cells of employee rows; elsewhere it keeps the last employee
        // shown.
        g->MouseToCell(x, y, col, row);
        if (col >= FirstDayCol && row >= FirstStaffRow)
            setPanel(0, employeeLine(row));
    };
    // A released button may end a column drag. The widths are copied down so that the day columns
    // of the count table stay under those of the month table.
    StrGridEx1->OnMouseUp = [this](TStrGridEx *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        if (!CheckBox1->isChecked())
            return;
        for (int c = 0; c < StrGridEx1->ColCount() && c < StrGridEx2->ColCount(); ++c)
            StrGridEx2->setColWidths(c, StrGridEx1->ColWidths(c));
    };
    // Scrolling the month table moves the lower table sideways and the right table up or down.
    // m_syncing stops the echo: the setters can fire the other grids' handlers, which would
    // otherwise write back into this one.
    StrGridEx1->OnTopLeftChanged = [this](TStrGridEx *) {
        if (m_syncing)
            return;
        m_syncing = true;
        StrGridEx2->setLeftCol(StrGridEx1->LeftCol());
        StrGridEx3->setTopRow(StrGridEx1->TopRow());
        m_syncing = false;
    };

    Panel88 = new QWidget(Splitter2);
    Panel88->setObjectName(QStringLiteral("Panel88"));
    auto *right = new QVBoxLayout(Panel88);
    right->setContentsMargins(0, 0, 0, 0);
    StrGridEx3 = makeGrid("StrGridEx3", Panel88);
    StrGridEx3->setFixedCols(0);
    StrGridEx3->setColCount(1);
    StrGridEx3->setRowCount(7);
    StrGridEx3->setFixedRows(HeaderRows);
    StrGridEx3->setDefaultRowHeight(20);
    StrGridEx3->OnDrawCell = [this](TStrGridEx *g, QPainter &p, int col, int row, const QRect &rect, TGridDrawState) {
        drawCountCell(g, p, col, row, rect);
    };
    // Rows alone are passed on, since the columns of this table are patterns and have no
    // counterpart in the month table.
    StrGridEx3->OnTopLeftChanged = [this](TStrGridEx *) {
        if (m_syncing)
            return;
        m_syncing = true;
        StrGridEx1->setTopRow(StrGridEx3->TopRow());
        m_syncing = false;
    };
    right->addWidget(StrGridEx3);
    Splitter2->addWidget(StrGridEx1);
    Splitter2->addWidget(Panel88);
    Splitter2->setStretchFactor(0, 1);

    Panel87 = new QWidget(Splitter1);
    Panel87->setObjectName(QStringLiteral("Panel87"));
    auto *bottom = new QVBoxLayout(Panel87);
    bottom->setContentsMargins(0, 0, 0, 0);
    StrGridEx2 = makeGrid("StrGridEx2", Panel87);
    StrGridEx2->setColCount(34);
    StrGridEx2->setFixedCols(3);
    StrGridEx2->setFixedRows(0);
    StrGridEx2->setRowCount(1);
    StrGridEx2->setDefaultRowHeight(18);
    StrGridEx2->OnDrawCell = [this](TStrGridEx *g, QPainter &p, int col, int row, const QRect &rect, TGridDrawState) {
        drawCountCell(g, p, col, row, rect);
    };
    // The lower table passes on its left column alone, because its rows are patterns and not
    // employees.
    StrGridEx2->OnTopLeftChanged = [this](TStrGridEx *) {
        if (m_syncing)
            return;
        m_syncing = true;
        StrGridEx1->setLeftCol(StrGridEx2->LeftCol());
        m_syncing = false;
    };
    bottom->addWidget(StrGridEx2);
    Splitter1->addWidget(Splitter2);
    Splitter1->addWidget(Panel87);
    Splitter1->setStretchFactor(0, 1);
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { FitPatternGrid(); });
    base->addWidget(Splitter1);
    outer->addWidget(WeekBasePanel, 1);

    // Both count tables start hidden; SetupGrids and CheckBox1Click decide later whether they
    // show.
    Panel87->hide();
    Panel88->hide();
}

// Takes the pointers out of the grid first and destroys the records second, so no cell refers to a
// deleted record. The loops cover the present grid size, which is why callers run this before they
// change the row or column count.
void TfmStMonth::freeCells()
{
    for (int r = FirstStaffRow; r < StrGridEx1->RowCount(); ++r)
        for (int c = FirstDayCol; c < StrGridEx1->ColCount(); ++c)
            StrGridEx1->setObjects(c, r, nullptr);
    m_cells.clear();
}

// Gives null for header rows, fixed columns and positions outside the grid, and also for a day
// cell that has no record, so callers must test the result.
TObjMonth *TfmStMonth::cell(int col, int row) const
{
    if (col < FirstDayCol || row < FirstStaffRow || col >= StrGridEx1->ColCount() || row >= StrGridEx1->RowCount())
        return nullptr;
    return StrGridEx1->objectAt<TObjMonth>(col, row);
}

// Row 0 is the source of a column's date. Fixed columns, positions outside the grid and text that
// does not parse give an invalid QDate, which callers test with isValid().
QDate TfmStMonth::columnDate(int col) const
{
    if (col < FirstDayCol || col >= StrGridEx1->ColCount())
        return QDate();
    return QDate::fromString(StrGridEx1->Cells(col, 0), shortDateFormat());
}

// Puts the status line together from the Hid columns of the row, which BuildMonthView fills from
// the employee query; no database access is needed while the mouse moves.
QString TfmStMonth::employeeLine(int row) const
{
    const TStrGridEx *g = StrGridEx1;
    return g->Cells(HidCode, row) + QStringLiteral("：") + g->Cells(0, row) + QStringLiteral("　［区分］")
        + g->Cells(HidEmploy, row) + QStringLiteral("　［部門］") + g->Cells(HidSecName, row)
        + QStringLiteral("　［所属］") + g->Cells(HidAffName, row) + QStringLiteral("　［作業］")
        + g->Cells(HidWorkName, row) + QStringLiteral("　［性別］") + g->Cells(HidSex, row);
}

// --- showing and preparing ---

void TfmStMonth::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They return early, so the table is not prepared and built again for them.
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    showView(
        *this, ViewIndex::MonthView, PeriodIndex::MonthView, [this] { return PrepareView(); },
        [this] { return BuildMonthView(); });
}

void TfmStMonth::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FitPatternGrid();
}

// The order matters: SetupGrids reads the two-shift flag from the settings, and it also clears the
// count tables and shrinks them to one pattern, so the captions of LoadPatternLists must be
// written after it. Returns false when a step fails.
bool TfmStMonth::PrepareView()
{
    try {
        // Without the settings row nothing can be laid out (the error is shown).
        if (!LoadBasicInf(CurrentBasicInf))
            return false;
        SetupGrids();
        return LoadPatternLists();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

void TfmStMonth::ApplyBorderColor()
{
    // The window and its two main panels get a lighter mix of the border colour; the grids, the
    // splitters and Panel88 work with the unmixed one.
    const TColor c = borderColor();
    const TColor light = BlendColor(150, clWhite, c);
    for (QWidget *w : {static_cast<QWidget *>(this), Panel21, WeekBasePanel}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, toQColor(light));
        w->setPalette(pal);
    }
    DspWeekMonth->todayButton()->setShapeAroundColor(c);
    // The main window may not exist, in which case the button keeps its hot-track colour.
    if (fmAMain)
        DspWeekMonth->todayButton()->setHotTrackColor(fmAMain->XPColorMap1.SelectedColor);
    for (TStrGridEx *g : {StrGridEx1, StrGridEx2, StrGridEx3})
        SetGridColorScheme(g, c);
    QPalette pal = Panel88->palette();
    pal.setColor(QPalette::Window, toQColor(c));
    Panel88->setPalette(pal);
    Splitter1->setPalette(pal);
    Splitter2->setPalette(pal);
}

// Selects the closing period that contains today. The picker receives the period's label date and
// not today's date; BuildMonthView later turns the picker's date back into a period through
// GetMonthPeriod.
void TfmStMonth::GoToToday()
{
    TPeriod period;
    GetPeriodContaining(period, Clock::today());
    DspWeekMonth->setDate(period.Label);
    PeriodStart = period.Start;
    PeriodEnd = period.End;
    PeriodTexts[PeriodIndex::MonthView] = periodText(PeriodStart, PeriodEnd);
}

// Brings the three grids into their empty starting shape for the current period. GoToToday has to
// come before the columns are laid out, because their number and dates come from PeriodStart and
// PeriodEnd.
void TfmStMonth::SetupGrids()
{
    ApplyBorderColor();
    GoToToday();
    setPanel(1, PeriodTexts[PeriodIndex::MonthView]);

    const bool twoShift = CurrentBasicInf.NikinFlg;
    // Both ends belong to the period, hence the added 1: from the 1st to the 31st daysTo gives 30,
    // which makes 31 days.
    const int days = int(PeriodStart.daysTo(PeriodEnd)) + 1;
    TStrGridEx *g = StrGridEx1;
    g->clearCells();
    freeCells();
    g->setColCount(days + FirstDayCol);
    g->setRowCount(HeaderRows + 1);
    g->setFixedRows(HeaderRows);
    // One caption per header row, in the order of rows 0 to 5; the array must have HeaderRows
    // entries.
    const char *const captions[] = {"社員＼月日", "曜日", "定休日", "行事・予定", "人数", "時間"};
    for (int r = 0; r < HeaderRows; ++r)
        g->setCells(0, r, QString::fromUtf8(captions[r]));
    g->setCells(1, 0, QStringLiteral("日数"));
    g->setCells(2, 0, QStringLiteral("時間"));
    // Two-shift mode offers no pattern counts, so the checkbox and both tables disappear. The
    // scroll bars are switched on again because CheckBox1Click may have turned them off. The
    // checkbox can stay checked while hidden, which is why BuildMonthView tests NikinFlg as well.
    if (twoShift) {
        CheckBox1->hide();
        g->setScrollBars(ssBoth);
        Panel87->hide();
        Panel88->hide();
        g->setDefaultRowHeight(44);
        g->setRowHeights(0, 18);
    } else {
        CheckBox1->show();
        // The tables follow the checkbox, so a choice made earlier survives a new preparation of
        // the view.
        Panel87->setVisible(CheckBox1->isChecked());
        Panel88->setVisible(CheckBox1->isChecked());
        g->setDefaultRowHeight(42);
        g->setRowHeights(0, 20);
    }
    // The header heights are set after the default height so that these specific values are the
    // last ones written.
    for (int r : {1, 2, 4, 5})
        g->setRowHeights(r, 18);
    g->setRowHeights(3, 76);
    const int widths[] = {76, 30, 46};
    for (int c = 0; c < FirstDayCol; ++c)
        g->setColWidths(c, widths[c]);
    for (int c = FirstDayCol; c < g->ColCount(); ++c) {
        g->setColWidths(c, twoShift ? 70 : 40);
        g->GridColumns()->GetItem(c)->setColor(clWhite);
        // Column FirstDayCol shows PeriodStart, the next one the day after, and so on; this text
        // is what columnDate reads.
        g->setCells(c, 0, dateText(PeriodStart.addDays(c - FirstDayCol)));
    }

    StrGridEx2->clearCells();
    // The lower table needs the same column count as the month table, since scrolling and widths
    // are passed on by column index.
    StrGridEx2->setColCount(g->ColCount());
    StrGridEx2->setRowCount(1);
    for (int c = 0; c < StrGridEx2->ColCount(); ++c) {
        StrGridEx2->setColWidths(c, c < FirstDayCol ? widths[c] : 40);
        StrGridEx2->GridColumns()->GetItem(c)->setColor(clWhite);
    }
    StrGridEx3->clearCells();
    StrGridEx3->setColCount(1);
    StrGridEx3->setRowCount(g->RowCount());
    StrGridEx3->setFixedRows(HeaderRows);
    StrGridEx3->setColWidths(0, 40);
    StrGridEx3->GridColumns()->GetItem(0)->setColor(clWhite);
    FitPatternGrid();
}

// Reads the section list and the shift patterns and writes one caption per pattern into both count
// tables. An inactive or absent pattern table is no error: the caption list stays empty and the
// result is true.
bool TfmStMonth::LoadPatternLists()
{
    try {
        LoadSectionCombo(SectionItem);
        m_patternCaptions.clear();
        DbTable *patterns = dm1 ? dm1->tbPattern : nullptr;
        if (patterns && patterns->isActive()) {
            // tbPattern belongs to the shared data module, so its current record is remembered
            // here and restored after the loop has moved the cursor.
            const int keep = patterns->recNo();
            // A caption packs name, text colour and background as quoted comma items, for example
            // "Early","255","16777215"; GetCommaItem takes them apart again in drawCountCell and
            // FillPatternCounts. The three-argument arg() fills the markers in one pass, so a %2
            // inside a pattern name is left as it is.
            for (patterns->first(); !patterns->eof(); patterns->next())
                m_patternCaptions << QStringLiteral("\"%1\",\"%2\",\"%3\"")
                                         .arg(fieldText(*patterns, "Name"),
                                             QString::number(
                                                 patterns->fieldByName(QStringLiteral("Color1"))->asInteger()),
                                             QString::number(
                                                 patterns->fieldByName(QStringLiteral("Color2"))->asInteger()));
            if (keep > 0)
                patterns->setRecNo(keep);
        }
        const int n = int(m_patternCaptions.size());
        // Without patterns one column and one row remain. Their caption is empty, and
        // FillPatternCounts leaves cells with an empty caption blank.
        StrGridEx3->setColCount(qMax(n, 1));
        StrGridEx2->setRowCount(qMax(n, 1));
        for (int i = 0; i < n; ++i) {
            // Pattern i is row i of the lower table, captioned in column 2, and column i of the
            // right table, captioned in row 5.
            StrGridEx2->setCells(2, i, m_patternCaptions.at(i));
            StrGridEx3->setCells(i, 5, m_patternCaptions.at(i));
            StrGridEx3->GridColumns()->GetItem(i)->setAlignment(taRightJustify);
        }
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

// --- building ---

int TfmStMonth::CopyPlannedShiftsToMemory(const QString &section, DbQuery &query, const QDate &end, const QDate &start)
{
    // This method takes the end date before the start date, while OpenPeriodShifts takes the start
    // first. Both are QDate, so the compiler would not notice a swap.
    return OpenPeriodShifts(query, section, start, end, QStringLiteral("v"));
}

// Rebuilds the table for the period and section chosen in the controls. The sequence is fixed:
// release old records, set the period and columns, fill the calendar rows, load the employees,
// index the shifts, make one record per employee and day, then write the sums. Returns false when
// a build is already running or a std::exception was reported.
bool TfmStMonth::BuildMonthView()
{
    // Tested before processEvents, because events handled there can lead back into this method.
    if (BusyFlag)
        return false;
    BusyGuard busy;
    QApplication::processEvents();
    bool result = false;
    try {
        // Lives inside the try block, so after an exception it is destroyed before
        // ShowDatabaseError runs; the BusyGuard outside lasts until the method ends.
        GaugeScope gauge;
        QElapsedTimer timer;
        timer.start();
        {
            // The sort order is read from the stored settings into a local copy, which leaves
            // CurrentBasicInf as it is. If loading fails, the order already in memory is used.
            TBasicInf stored;
            StaffSort = LoadBasicInf(stored) ? stored.StaffSort : CurrentBasicInf.StaffSort;
        }
        TStrGridEx *g = StrGridEx1;
        freeCells();

        // The period is set before anything else is filled: the column dates, the queries and
        // FillPatternCounts depend on these two members.
        const TPeriod period = GetMonthPeriod(DspWeekMonth->date());
        PeriodStart = period.Start;
        PeriodEnd = period.End;
        PeriodTexts[PeriodIndex::MonthView] = periodText(PeriodStart, PeriodEnd);
        setPanel(1, PeriodTexts[PeriodIndex::MonthView]);

        const bool twoShift = CurrentBasicInf.NikinFlg;
        const int days = int(PeriodStart.daysTo(PeriodEnd)) + 1;
        // The number of columns changes with the period: 28 days give 31 columns, 31 days give 34.
        g->setColCount(days + FirstDayCol);
        for (int c = FirstDayCol; c < g->ColCount(); ++c) {
            g->setColWidths(c, twoShift ? 70 : 40);
            g->GridColumns()->GetItem(c)->setColor(CurrentBasicInf.ShBackColor);
            g->setCells(c, 0, dateText(PeriodStart.addDays(c - FirstDayCol)));
        }
        const int patterns = int(m_patternCaptions.size());
        StrGridEx2->setColCount(days + FirstDayCol);
        StrGridEx2->setRowCount(qMax(patterns, 1));
        // Starts at the first day column, so the caption in column 2 written by LoadPatternLists
        // stays in place.
        for (int c = FirstDayCol; c < StrGridEx2->ColCount(); ++c) {
            StrGridEx2->setColWidths(c, 40);
            TGridColumn *col = StrGridEx2->GridColumns()->GetItem(c);
            col->setAlignment(taRightJustify);
            col->setColor(CurrentBasicInf.ShBackColor);
        }
        StrGridEx3->setColCount(qMax(patterns, 1));
        StrGridEx3->setFixedRows(HeaderRows);
        for (int c = 0; c < StrGridEx3->ColCount(); ++c) {
            StrGridEx3->setColWidths(c, 40);
            TGridColumn *col = StrGridEx3->GridColumns()->GetItem(c);
            col->setAlignment(taRightJustify);
            col->setColor(CurrentBasicInf.ShBackColor);
        }

        // Must follow the loop that writes row 0, as it finds the calendar entries through
        // columnDate.
        FillCalendarRows();

        DbQuery tbStaff(dm1->dbDatabase1);
        StaffCount = OpenActiveEmployees(StaffSort, SectionItem->currentText(), tbStaff, PeriodStart, PeriodEnd);
        // Panel 2 shows the number of employees; with ShowElapsedTime it is overwritten at the end
        // of the build.
        setPanel(2, QString::number(StaffCount));

        std::vector<int> staffPerDay(size_t(SummedDays), 0);
        std::vector<long double> hoursPerDay(size_t(SummedDays), 0);
        if (StaffCount < 1) {
            // One body row remains without records. Its day cells are drawn with the ShiftNoName
            // label, or left unpainted in two-shift mode, because cell() returns null there.
            g->setRowCount(HeaderRows + 1);
            g->setFixedRows(HeaderRows);
            StrGridEx3->setRowCount(HeaderRows + 1);
            StrGridEx3->setFixedRows(HeaderRows);
            // The row keeps nothing of the last build: no name, no code.
            for (int c = 0; c <= HidSex; ++c) {
                g->setCells(c, FirstStaffRow, QString());
                StrGridEx3->setCells(c, FirstStaffRow, QString());
            }
            // Nothing is summed in this branch, so the figures of the previous build have to be
            // removed from the header.
            for (int c = FirstDayCol; c < g->ColCount(); ++c) {
                g->setCells(c, 4, QString());
                g->setCells(c, 5, QString());
            }
        } else {
            g->setRowCount(StaffCount + HeaderRows);
            StrGridEx3->setRowCount(StaffCount + HeaderRows);
            // Saves reallocations, nothing more: the grid points to the records themselves and not
            // to slots of the vector, so growth would not disturb it.
            m_cells.reserve(size_t(StaffCount) * size_t(days));
            int r = FirstStaffRow;
            // Field i goes to column HidCode + i, so the order must match the Hid constants:
            // BColor1, at index 5, lands in HidCode + 5. A field added in the middle would shift
            // those after it.
            const char *const hidden[] = {"Code", "SecName", "AffName", "WorkName", "Employ", "BColor1", "BColor2",
                "CColor1", "CColor2", "DColor1", "DColor2", "Sex"};
            // Bounded by the row count as well as by the end of the data, so a result longer than
            // StaffCount writes nothing below the table.
            for (tbStaff.first(); !tbStaff.eof() && r < g->RowCount(); tbStaff.next(), ++r) {
                g->setCells(0, r, fieldText(tbStaff, "Name"));
                for (int i = 0; i < 12; ++i)
                    g->setCells(HidCode + i, r, fieldText(tbStaff, hidden[i]));
            }

            DbQuery tbMonthsB(dm1->dbDatabase1);
            CopyPlannedShiftsToMemory(SectionItem->currentText(), tbMonthsB, PeriodEnd, PeriodStart);
            GaugeScope::setMax(g->RowCount() - 1);
            const bool later = CurrentBasicInf.Later;
            // The field pointers are fetched once before the cell loops. They stay null when the
            // shift query is not open; recordOf is then empty and the loops do not touch them.
            DbField *fShift = nullptr, *fTotal = nullptr, *fColor1 = nullptr, *fColor2 = nullptr;
            DbField *fTimes[6] = {};
            if (tbMonthsB.isActive()) {
                fShift = tbMonthsB.fieldByName(QStringLiteral("Shift"));
                fTotal = tbMonthsB.fieldByName(QStringLiteral("TotalTime"));
                fColor1 = tbMonthsB.fieldByName(QStringLiteral("vColor1"));
                fColor2 = tbMonthsB.fieldByName(QStringLiteral("vColor2"));
                const char *const times[] = {"StartTime", "EndTime", "StTime1", "EdTime1", "StTime2", "EdTime2"};
                for (int i = 0; i < 6; ++i)
                    fTimes[i] = tbMonthsB.fieldByName(QString::fromLatin1(times[i]));
            }
            // The first row of each employee's day, found in one pass: the
            // record number per day of the period, 0 for none.
            QHash<QString, std::vector<int>> recordOf;
            if (fShift) {
                const DbField *fDate = tbMonthsB.fieldByName(QStringLiteral("Date"));
                const DbField *fCode = tbMonthsB.fieldByName(QStringLiteral("Code"));
                int recNo = 0;
                // recNo is counted along with next(), starting at 1, which leaves 0 free to mean
                // that the day has no record.
                for (tbMonthsB.first(); !tbMonthsB.eof(); tbMonthsB.next()) {
                    ++recNo;
                    const QDate date = fDate->asDate();
                    // Turns the date into an index from the start of the period: with a start on
                    // the 21st, the 23rd is day 2. An invalid date becomes -1 and is dropped by
                    // the range test, as are days outside the period.
                    const qint64 day = date.isValid() ? PeriodStart.daysTo(date) : -1;
                    if (day < 0 || day >= days || fCode->isNull())
                        continue;
                    std::vector<int> &records = recordOf[fCode->asString()];
                    // The vector is sized when an employee code is seen for the first time.
                    if (records.empty())
                        records.resize(size_t(days), 0);
                    // With several rows for the same employee and day the first one in query order
                    // is kept.
                    if (records[size_t(day)] == 0)
                        records[size_t(day)] = recNo;
                }
            }
            // The times as the cells show them; few distinct figures recur.
            PaddedTimes padded(later);
            for (r = FirstStaffRow; r < g->RowCount(); ++r) {
                // An employee without shifts has no entry and gets a null pointer. The pointer
                // into the hash stays valid because recordOf is not changed after the indexing
                // pass.
                const auto found = recordOf.constFind(g->Cells(HidCode, r));
                const std::vector<int> *records = found == recordOf.constEnd() ? nullptr : &*found;
                int dayCount = 0;
                long double hours = 0;
                for (int c = FirstDayCol; c < g->ColCount(); ++c) {
                    // A day without a shift gets a record too. In two-shift mode drawMonthCell
                    // treats the cases differently: a record without a shift shows the ShiftNoName
                    // label, a missing record leaves the cell unpainted.
                    auto record = std::make_unique<TObjMonth>();
                    TObjMonth &o = *record;
                    const int recNo = records ? (*records)[size_t(c - FirstDayCol)] : 0;
                    if (recNo > 0) {
                        tbMonthsB.setRecNo(recNo);
                        o.Shift = Codec::cutCp932(fShift->asString(), 6);
                        QString *texts[] = {&o.StartTime, &o.EndTime, &o.StTime1, &o.EdTime1, &o.StTime2, &o.EdTime2};
                        for (int i = 0; i < 6; ++i)
                            *texts[i] = padded.of(*fTimes[i]);
                        o.TotalTime = fTotal->asFloat();
                        if (o.TotalTime > 0) {
                            // Compares start and end of the pairs at 0/1, 2/3 and 4/5. Equal
                            // texts, such as 09:00 and 09:00, mean that the pair is not used; both
                            // are emptied and the two-shift drawing shows a dash for them.
                            for (int i = 0; i < 6; i += 2)
                                if (*texts[i] == *texts[i + 1]) {
                                    texts[i]->clear();
                                    texts[i + 1]->clear();
                                }
                        } else {
                            // Without hours the times are dropped, so such a cell shows its shift
                            // name alone.
                            for (QString *t : texts)
                                t->clear();
                        }
                        // Color1 is the text and Color2 the background. A named shift brings its
                        // own colours; a background of 0, which would be black, is replaced by
                        // white. Without a name the general shift colours apply.
                        if (!o.Shift.isEmpty()) {
                            o.Color1 = TColor(fColor1->asInteger());
                            o.Color2 = TColor(fColor2->asInteger());
                            if (o.Color2 == 0)
                                o.Color2 = clWhite;
                        } else {
                            o.Color1 = CurrentBasicInf.ShFontColor;
                            o.Color2 = CurrentBasicInf.ShBackColor;
                        }
                        // Either a name or hours make a shift. A named shift with 0 hours is
                        // therefore drawn, but the test below keeps it out of the day count and
                        // the sums.
                        o.HasShift = !o.Shift.isEmpty() || o.TotalTime > 0;
                        if (o.TotalTime > 0) {
                            ++dayCount;
                            hours += o.TotalTime;
                            const int d = c - FirstDayCol;
                            // A day past the limit still counts in the employee's own totals, but
                            // not in the header sums.
                            if (d < SummedDays) {
                                ++staffPerDay[size_t(d)];
                                hoursPerDay[size_t(d)] += o.TotalTime;
                            }
                        }
                    }
                    // The raw pointer must be stored before the move, because record is null
                    // afterwards. From then on m_cells owns the object and the grid merely refers
                    // to it.
                    g->setObjects(c, r, record.get());
                    m_cells.push_back(std::move(record));
                }
                // Columns 1 and 2 take the employee's days and hours: 20 days of 7.5 hours give 20
                // and 150, the latter drawn as 150.00.
                g->setCells(1, r, QString::number(dayCount));
                g->setCells(2, r, Delphi::floatToStr(hours));
                GaugeScope::setPosition(r);
            }
            for (int c = FirstDayCol; c < g->ColCount() && c - FirstDayCol < SummedDays; ++c) {
                g->setCells(c, 4, QString::number(staffPerDay[size_t(c - FirstDayCol)]));
                g->setCells(c, 5, Delphi::floatToStr(hoursPerDay[size_t(c - FirstDayCol)]));
            }
        }
        // Runs after the employee rows are complete, because the counts are looked up by the code
        // stored in each row. While the checkbox is off this is skipped, and CheckBox1Click
        // fetches the counts later.
        if (CheckBox1->isChecked() && !CurrentBasicInf.NikinFlg)
            FillPatternCounts();
        // The day cells are painted from records and not from cell text, so a repaint is requested
        // explicitly.
        g->viewport()->update();
        FitPatternGrid();
        if (fmAMain)
            fmAMain->ePrint->setEnabled(true);
        result = true;
        // Shows seconds in place of the staff count: 1250 ms appear as 1.25.
        if (ShowElapsedTime)
            setPanel(2, Delphi::floatToStr(static_cast<long double>(timer.elapsed()) / 1000));
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    return result;
}

// Fills the closing-day mark and the memo for the dates in row 0. Days without a calendar entry
// are cleared, since the cells may still hold the previous period's text. locate moves the cursor
// of the shared calendar table.
void TfmStMonth::FillCalendarRows()
{
    DbTable *calendar = dm1 ? dm1->tbCalendar : nullptr;
    for (int c = FirstDayCol; c < StrGridEx1->ColCount(); ++c) {
        const QDate d = columnDate(c);
        if (d.isValid() && calendar && calendar->isActive() && calendar->locate(QStringLiteral("Date"), d)) {
            StrGridEx1->setCells(
                c, 2, calendar->fieldByName(QStringLiteral("Holiday"))->asBoolean() ? QStringLiteral("休") : QString());
            StrGridEx1->setCells(c, 3, fieldText(*calendar, "Memo1"));
        } else {
            StrGridEx1->setCells(c, 2, QString());
            StrGridEx1->setCells(c, 3, QString());
        }
    }
}

// --- pattern counts ---

void TfmStMonth::CheckBox1Click()
{
    // Switches the count tables on or off. On showing, the counts are fetched afresh, because
    // builds made while the box was unchecked did not fill them.
    if (CheckBox1->isChecked()) {
        Panel87->show();
        Panel88->show();
        // The side tables take at least 100/150 pixels; on a screen wider or
        // taller than the whole month table they also take what the month
        // table leaves empty, so more patterns show without scrolling.
        const auto extent = [](const TStrGridEx *g, int count, auto sizeOf) {
            int total = 2 * g->frameWidth();
            for (int i = 0; i < count; ++i)
                total += sizeOf(i) + g->GridLineWidth();
            return total;
        };
        const int tableWidth =
            extent(StrGridEx1, StrGridEx1->ColCount(), [this](int c) { return StrGridEx1->ColWidths(c); });
        const int tableHeight =
            extent(StrGridEx1, StrGridEx1->RowCount(), [this](int r) { return StrGridEx1->RowHeights(r); });
        const int across = Splitter2->width() - Splitter2->handleWidth();
        const int down = Splitter1->height() - Splitter1->handleWidth();
        // Example with default widths: 76 + 30 + 46 plus 31 times 40 is 1392; 34 lines of one
        // pixel and a frame of one pixel per side make 1428. With 1700 pixels across, the counts
        // get 272. With 1400 the remainder is -28, so they get 150 and the month table 1250.
        const int countsWidth = qMax(150, across - tableWidth);
        const int countsHeight = qMax(100, down - tableHeight);
        // The month table keeps minimum sizes as well. In a small window the two values may add up
        // to more than there is, and QSplitter then shares the space in proportion to them.
        Splitter1->setSizes({qMax(down - countsHeight, 100), countsHeight});
        Splitter2->setSizes({qMax(across - countsWidth, 150), countsWidth});
        // While the count tables show, the month table has no scroll bars of its own and follows
        // their scrolling through OnTopLeftChanged.
        StrGridEx1->setScrollBars(ssNone);
        FitPatternGrid();
        FillPatternCounts();
    } else {
        Panel87->hide();
        Panel88->hide();
        StrGridEx1->setScrollBars(ssBoth);
    }
}

void TfmStMonth::FitPatternGrid()
{
    // The splitter gives both tables one height; their rows line up when
    // they have the same heights and the same first shown row.
    StrGridEx3->setDefaultRowHeight(StrGridEx1->DefaultRowHeight());
    // The header rows differ from the default height and are copied one by one, after the default
    // height has been taken over.
    for (int r = 0; r < HeaderRows && r < StrGridEx3->RowCount(); ++r)
        StrGridEx3->setRowHeights(r, StrGridEx1->RowHeights(r));
    // With different row counts the month table's top row might not exist in the right table, so
    // the position is copied only when they match.
    if (StrGridEx3->RowCount() == StrGridEx1->RowCount())
        StrGridEx3->setTopRow(StrGridEx1->TopRow());
}

// Fills both count tables from two grouped queries, first per employee and then per day. It relies
// on finished employee codes and dates in the month grid and on the captions from
// LoadPatternLists.
void TfmStMonth::FillPatternCounts()
{
    // Override cursors are stacked, so this call needs its matching restore at the end. The catch
    // block reports a std::exception and lets the method run on to it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (fmAMain)
        fmAMain->GaugePanel->show();
    // Lets the gauge and cursor appear, but holds back mouse and keyboard input so that no click
    // can start something else in between.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        const QString section = SectionItem->currentText();
        DbQuery counts(dm1->dbDatabase1);
        // Without a result the old figures are blanked and not left standing.
        if (CountShiftsPerEmployee(section, counts, PeriodStart, PeriodEnd) <= 0) {
            for (int r = FirstStaffRow; r < StrGridEx3->RowCount(); ++r)
                for (int c = 0; c < StrGridEx3->ColCount(); ++c)
                    StrGridEx3->setCells(c, r, QString());
        } else {
            GaugeScope::setMax(StrGridEx3->RowCount() - 1);
            for (int r = FirstStaffRow; r < StrGridEx3->RowCount(); ++r) {
                const QString code = StrGridEx1->Cells(HidCode, r);
                for (int c = 0; c < StrGridEx3->ColCount(); ++c) {
                    const QString name = GetCommaItem(StrGridEx3->Cells(c, 5), 0);
                    // A row without a code or a caption without a name is not looked up. A pair
                    // that is not found leaves an empty cell and not a 0.
                    const bool found = !code.isEmpty() && !name.isEmpty()
                        && counts.locate(QStringLiteral("Code;Shift"), QVariantList {code, name});
                    StrGridEx3->setCells(c, r, found ? fieldText(counts, "ACount") : QString());
                }
                GaugeScope::setPosition(r);
            }
        }
        // Reuses the same query object, which replaces the per-employee result; the loop above
        // must be done with it by then.
        if (CountShiftsPerDay(section, counts, PeriodStart, PeriodEnd) <= 0) {
            for (int r = 0; r < StrGridEx2->RowCount(); ++r)
                for (int c = FirstDayCol; c < StrGridEx2->ColCount(); ++c)
                    StrGridEx2->setCells(c, r, QString());
        } else {
            for (int r = 0; r < StrGridEx2->RowCount(); ++r) {
                const QString name = GetCommaItem(StrGridEx2->Cells(2, r), 0);
                for (int c = FirstDayCol; c < StrGridEx2->ColCount(); ++c) {
                    const QDate d = columnDate(c);
                    // Same lookup as above, keyed by date and pattern name, with the date taken
                    // from the column.
                    const bool found = d.isValid() && !name.isEmpty()
                        && counts.locate(QStringLiteral("Date;Shift"), QVariantList {d, name});
                    StrGridEx2->setCells(c, r, found ? fieldText(counts, "ACount") : QString());
                }
            }
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    if (fmAMain)
        fmAMain->GaugePanel->hide();
    QApplication::restoreOverrideCursor();
    StrGridEx2->viewport()->update();
    StrGridEx3->viewport()->update();
}

// --- drawing ---

TColor TfmStMonth::lightBorder(const TStrGridEx *grid) const
{
    // The qualification is needed: an unqualified call would find this method first and recurse
    // without end.
    return ViewKit::lightBorder(grid);
}

// Chooses the painting by row first and by column second: date, weekday, closing day, remaining
// header rows, then the employee rows. Each branch returns when done, so later ones can rely on
// the earlier conditions being false.
void TfmStMonth::drawMonthCell(QPainter &p, int col, int row, const QRect &rect)
{
    const TStrGridEx *g = StrGridEx1;
    const TColor light = lightBorder(g);
    const TBasicInf &b = CurrentBasicInf;
    const QString text = g->Cells(col, row);
    p.setFont(screenFont(QStringLiteral("Meiryo UI"), 9));
    const QRect inset = rect.adjusted(2, 2, -2, -2);
    if (row == 0) {
        if (col < FirstDayCol) {
            paintGradient(p, rect, g->FixBorderColor(), clBlack, text);
            return;
        }
        const QDate d = columnDate(col);
        if (!d.isValid()) {
            paintGradient(p, rect, g->FixBorderColor(), clBlack, QString());
            return;
        }
        // 4 March appears as 3/04. For today the day colour becomes the background with white
        // text; on other dates it is the text colour on the border colour.
        const QString day = Delphi::formatDateTime(QStringLiteral("m/dd"), d);
        if (d == Clock::today())
            paintGradient(p, rect, GetDayColor(d), clWhite, day);
        else
            paintGradient(p, rect, g->FixBorderColor(), GetDayColor(d), day);
        return;
    }
    if (row == 1) {
        if (col < FirstDayCol) {
            paintText(p, rect, light, clBlack, text, Qt::AlignCenter);
            return;
        }
        paintWeekdayCell(p, rect, light, columnDate(col));
        return;
    }
    if (row == 2) {
        // The mark is red in day columns; the row caption stays black.
        paintText(p, rect, light, col >= FirstDayCol && !text.isEmpty() ? clRed : clBlack, text, Qt::AlignCenter);
        return;
    }
    if (row < HeaderRows) {
        // The fixed columns of rows 3 to 5 are not painted here.
        if (col < FirstDayCol)
            return;
        p.fillRect(rect, toQColor(light));
        p.setPen(Qt::black);
        // The memo wraps at any character to fit the narrow column. The staff count is drawn even
        // when it is 0, whereas hours of 0 leave the cell empty.
        if (row == 3) {
            p.drawText(inset, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, text);
        } else if (row == 4) {
            p.drawText(inset, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
        } else if (Delphi::strToFloatDef(text, 0) > 0) {
            p.drawText(inset, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }
        return;
    }
    // Employee rows.
    if (col == 0) {
        paintNameCell(p, g, row, rect, StaffSort, HidBColor1, HidSex, inset);
        return;
    }
    if (col < FirstDayCol) {
        p.fillRect(rect, toQColor(light));
        p.setPen(Qt::black);
        QString shown = text;
        // Hours get two decimals and vanish at 0; the day count in column 1 is shown as stored,
        // including 0.
        if (col == 2) {
            const long double hours = Delphi::strToFloatDef(text, 0);
            shown = hours > 0 ? Delphi::formatFloat(QStringLiteral("##0.00"), hours) : QString();
        }
        p.drawText(inset, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, shown);
        return;
    }
    const TObjMonth *o = cell(col, row);
    if (o && o->HasShift) {
        // A day with hours but no shift name takes the general shift colours from the current
        // settings.
        const TColor back = o->Shift.isEmpty() ? b.ShBackColor : o->Color2;
        const TColor fore = o->Shift.isEmpty() ? b.ShFontColor : o->Color1;
        p.fillRect(rect, toQColor(back));
        p.setPen(toQColor(fore));
        p.setFont(screenFont(QStringLiteral("ＭＳ ゴシック"), 9));
        p.drawText(inset, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, o->Shift);
        p.setFont(screenFont(QStringLiteral("Tahoma"), 8));
        // Moves the times 12 pixels down, below the line with the shift name.
        const QRect lower = inset.adjusted(0, 12, 0, 0);
        if (!b.NikinFlg) {
            if (o->TotalTime > 0)
                p.drawText(lower, Qt::AlignHCenter | Qt::AlignTop, o->StartTime + QLatin1Char('\n') + o->EndTime);
        } else {
            // Two-shift mode prints two lines, one per pair: 8:00 and 12:00 become 8:00-12:00. A
            // pair emptied by BuildMonthView has equal texts and becomes a single dash.
            const auto pair = [](const QString &s, const QString &e) {
                return s == e ? QStringLiteral("-") : s + QLatin1Char('-') + e;
            };
            p.drawText(lower, Qt::AlignHCenter | Qt::AlignTop,
                pair(o->StTime1, o->EdTime1) + QLatin1Char('\n') + pair(o->StTime2, o->EdTime2));
        }
        return;
    }
    // No record means that the row holds no employee. Two-shift mode leaves it blank; otherwise it
    // gets the same label as a day without a shift.
    if (!o && b.NikinFlg)
        return;
    paintText(p, rect, b.ShNoBackColor, b.ShNoFontColor, b.ShiftNoName, Qt::AlignCenter);
}

// Serves both count tables and tells them apart by the grid pointer. The lower table has captions
// in column 2 and counts from the first day column on; the right one has captions in row 5 and
// counts in the employee rows. Other cells are left alone.
void TfmStMonth::drawCountCell(TStrGridEx *grid, QPainter &p, int col, int row, const QRect &rect)
{
    const bool perDay = grid == StrGridEx2;
    const bool caption = perDay ? col == 2 : row == 5;
    const bool count = perDay ? col >= FirstDayCol : row >= FirstStaffRow;
    p.setFont(screenFont(QStringLiteral("ＭＳ ゴシック"), 9));
    if (caption) {
        const QString text = grid->Cells(col, row);
        // Item 1 is the text colour and item 2 the background, with black and the light border
        // colour passed as defaults.
        const TColor fore = colorText(GetCommaItem(text, 1), 0);
        const TColor back = colorText(GetCommaItem(text, 2), ViewKit::lightBorder(grid));
        paintText(p, rect, back, fore, GetCommaItem(text, 0), Qt::AlignCenter);
    } else if (count) {
        paintText(p, rect, clWhite, clBlack, grid->Cells(col, row), Qt::AlignCenter);
    }
}

// --- hint ---

bool TfmStMonth::eventFilter(QObject *watched, QEvent *event)
{
    // Shows the holiday name over a date in row 0. Returning true ends the handling of the tooltip
    // event, including the case without a hint, where an older tooltip is hidden.
    if (watched == StrGridEx1->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        int col = -1, row = -1;
        StrGridEx1->MouseToCell(help->pos().x(), help->pos().y(), col, row);
        // The cell rectangle passed to showText makes Qt hide the tip once the pointer leaves that
        // date.
        const QDate d = row == 0 ? columnDate(col) : QDate();
        const QString hint = d.isValid() ? GetHolidayName(d) : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, StrGridEx1->viewport(), StrGridEx1->CellRect(col, row));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- jump ---

void TfmStMonth::Button1Click()
{
    // No jump while a build is running or while the lock in the main window is checked.
    if (BusyFlag || (fmAMain && fmAMain->eLock->isChecked()))
        return;
    const QDate date = columnDate(StrGridEx1->Col());
    // A column without a date names no day to jump to.
    if (!date.isValid())
        return;
    // Code and date are copied before the view changes, so the later steps do not depend on the
    // selection in this grid.
    const QString code = StrGridEx1->Cells(HidCode, StrGridEx1->Row());
    if (IniSettings)
        IniSettings->writeInteger(QStringLiteral("Display"), QStringLiteral("Spec View"), 0);
    // Marks the planned-shift view as out of date before it is opened.
    ViewFresh[ViewIndex::PlannedShift] = false;
    TfmStSpecService *spec = ensureHosted(fmStSpec, hostedScreens().createStSpec);
    if (!spec || !fmAMain)
        return;
    // The date is set before the view is executed, so that it is in place when the view opens.
    spec->setShownDate(date);
    fmAMain->eShiftSpecExecute();
    // The switch may not have taken place, so the pointer and the current form are checked again
    // before the cursor is sent to the employee and day.
    if (fmStSpec && fmAMain->CurrentForm() == fmStSpec->form())
        fmStSpec->JumpToEmployeeDay(code, date);
}
