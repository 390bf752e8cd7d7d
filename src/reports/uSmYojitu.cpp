/*
 * Shows planned against actual hours and wages, one row per day, on one tab for a single employee
 * and on another for a group, with a month matrix on a third. Showing the screen rebuilds its
 * lists and colours and then loads the active tab. A daily load takes the period and choice from
 * the controls, runs a query that already computes differences and running sums, writes the rows
 * into the grid and walks the same rows again for the two charts. BusyFlag turns away user actions
 * while a load runs, and the ViewFresh flags decide whether changing tabs needs a load.
 */
#include "reports/uSmYojitu.h"

#include "controls/GridUtils.h"
#include "controls/LabelBtn.h"
#include "controls/PeriodPicker.h"
#include "controls/StrGridEx.h"
#include "core/ClosingPeriods.h"
#include "core/ColorUtils.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/StaffQueries.h"
#include "core/TimeCalc.h"
#include "core/WinColors.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/Locale.h"
#include "platform/db/DbQuery.h"
#include "shell/ScreenLoad.h"
#include "shell/uAMain.h"
#include "shell/uSearch.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QProgressBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace {

// Grid columns of the two daily tabs.
enum : int {
    // The order matters. From ColTTime on come two blocks of five, hours then wages, each holding
    // planned, actual, difference, planned running sum and actual running sum. fillDaysGrid writes
    // field i to ColTTime + i, and range tests such as col <= ColB tell hours from wages, so a
    // moved column must be moved in all those places.
    ColDate = 0,
    ColHoliday = 1,
    ColTTime = 2,
    ColKTTime = 3,
    ColTSai = 4,
    ColA = 5,
    ColB = 6,
    ColWages = 7,
    ColKWages = 8,
    ColWSai = 9,
    ColC = 10,
    ColD = 11,
    DaysColCount = 12,
};

// The chart panel is this narrow until the tab is wide enough to give it
// what the grid leaves.
constexpr int NarrowChartWidth = 354;
// Chosen to meet NarrowChartWidth without a jump: at 1101 pixels the charts get 1101 - 746 = 355,
// one pixel more than the narrow 354.
constexpr int WideFrom = 1101;
constexpr int GridWidth = 746;

// Read through IniSettings on each call, so the callers hold no copy of the colour; without
// settings the same default applies.
TColor borderColor()
{
    return IniSettings
        ? TColor(IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("BorderColor"), 12632256))
        : TColor(12632256);
}

QString periodText(const TPeriod &period)
{
    return period.Start.toString(shortDateFormat()) + QStringLiteral("～") + period.End.toString(shortDateFormat());
}

// A number field as a cell text: empty for NULL (and for 0 when asked).
QString numberText(const DbField *field, bool emptyWhenZero)
{
    // A field that is absent is treated like NULL and gives an empty cell rather than a 0.
    if (!field || field->isNull())
        return QString();
    const long double value = field->asFloat();
    if (emptyWhenZero && value == 0)
        return QString();
    return Delphi::floatToStr(value);
}

// The rectangle of a header spanning columns first..last and rows top..bottom,
// placed from the painted cell (col, row) whose rectangle is given.
QRect spanRect(const TStrGridEx *grid, const QRect &cell, int col, int row, int first, int last, int top, int bottom)
{
    // Works outward from the painted cell by adding widths and heights, so the other cells of the
    // span need not be on view. Each step also adds one grid line: with 64-pixel columns and
    // 1-pixel lines, painting column 4 of a span 2 to 6 moves the left edge back by 2 x 65 = 130
    // and the right edge forward by 130.
    const int line = grid->GridLineWidth();
    int left = cell.left();
    for (int c = first; c < col; ++c)
        left -= grid->ColWidths(c) + line;
    int right = cell.right();
    for (int c = col + 1; c <= last; ++c)
        right += grid->ColWidths(c) + line;
    int upper = cell.top();
    for (int r = top; r < row; ++r)
        upper -= grid->RowHeights(r) + line;
    int lower = cell.bottom();
    for (int r = row + 1; r <= bottom; ++r)
        lower += grid->RowHeights(r) + line;
    return QRect(QPoint(left, upper), QPoint(right, lower));
}

// A chart of two bar sets (planned, actual) and two running-sum lines on the
// right-hand axis, named in that order; its series are made once and their
// values replaced on every load.
void buildChart(QChartView *view, const QString &title, const QString &labelFormat, const QStringList &names)
{
    // The creation order here is what fillChart relies on: the planned set before the actual one,
    // and the planned line before the actual one. Both vertical axes get the same number format
    // but separate ranges, since a month's running sum would flatten the daily bars on a shared
    // scale.
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *dates = new QBarCategoryAxis(chart);
    auto *left = new QValueAxis(chart);
    auto *right = new QValueAxis(chart);
    left->setLabelFormat(labelFormat);
    right->setLabelFormat(labelFormat);
    chart->addAxis(dates, Qt::AlignBottom);
    chart->addAxis(left, Qt::AlignLeft);
    chart->addAxis(right, Qt::AlignRight);

    auto *bars = new QBarSeries;
    const TColor fills[2] = {8454016, 8421631};
    const TColor outlines[2] = {clGreen, clRed};
    for (int i = 0; i < 2; ++i) {
        auto *set = new QBarSet(names.at(i));
        set->setColor(toQColor(fills[i]));
        set->setBorderColor(toQColor(outlines[i]));
        bars->append(set);
    }
    // A series has to belong to the chart before an axis can be attached to it, so addSeries comes
    // first here and for the lines below.
    chart->addSeries(bars);
    bars->attachAxis(dates);
    bars->attachAxis(left);
    for (int i = 0; i < 2; ++i) {
        auto *line = new QLineSeries;
        line->setName(names.at(2 + i));
        line->setPointsVisible(false);
        // Only the planned line gets a fixed colour; the actual line keeps the one the chart's
        // theme assigns.
        if (i == 0)
            line->setColor(toQColor(clGreen));
        chart->addSeries(line);
        line->attachAxis(dates);
        line->attachAxis(right);
    }
    // The view takes ownership of the chart, and with it of the axes and series added above.
    view->setChart(chart);
    view->setRenderHint(QPainter::Antialiasing, false);
    view->setRubberBand(QChartView::NoRubberBand);
}

// Asking by orientation alone is not enough, because the left and right axes are both vertical;
// the alignment tells them apart. fillChart uses the result without a null test, so it may only be
// given a view that buildChart has set up.
QAbstractAxis *chartAxis(QChart *chart, Qt::Alignment side)
{
    const QList<QAbstractAxis *> axes
        = side == Qt::AlignBottom ? chart->axes(Qt::Horizontal) : chart->axes(Qt::Vertical);
    for (QAbstractAxis *axis : axes)
        if (axis->alignment() == side)
            return axis;
    return nullptr;
}

// One load's values for one chart. Index 0 is planned and 1 is actual, and each list has one entry
// per date, in the order of dates.
struct ChartFigures
{
    QStringList dates;
    QList<qreal> bars[2];
    QList<qreal> lines[2];
};

// Replaces every value of the chart's series by the given ones.
QList<qreal> barValues(const QBarSet *set)
{
    // Copies the set's values into a list so that fillChart can compare them with the new figures
    // in one step.
    QList<qreal> values;
    values.reserve(set->count());
    for (int i = 0; i < set->count(); ++i)
        values << set->at(i);
    return values;
}

// Brings one chart to the given figures, touching only the parts that differ. Empty figures are
// valid input and empty the chart.
void fillChart(QChartView *view, const ChartFigures &figures)
{
    QChart *chart = view->chart();
    auto *dates = static_cast<QBarCategoryAxis *>(chartAxis(chart, Qt::AlignBottom));
    auto *left = static_cast<QValueAxis *>(chartAxis(chart, Qt::AlignLeft));
    auto *right = static_cast<QValueAxis *>(chartAxis(chart, Qt::AlignRight));
    // Starting all four limits at 0 keeps the zero line inside both axes: bars between 6 and 9
    // give the range 0 to 9, and values between -3 and 5 give -3 to 5.
    qreal barLow = 0, barHigh = 0, lineLow = 0, lineHigh = 0;
    for (int i = 0; i < 2; ++i) {
        for (qreal v : figures.bars[i]) {
            barLow = std::min(barLow, v);
            barHigh = std::max(barHigh, v);
        }
        for (qreal v : figures.lines[i]) {
            lineLow = std::min(lineLow, v);
            lineHigh = std::max(lineHigh, v);
        }
    }
    // Laying the date labels out again is the dearest step: only new dates do.
    if (dates->categories() != figures.dates)
        dates->setCategories(figures.dates);
    // Counts the line series met so far. They carry no mark of their own, so the first is taken as
    // planned and the second as actual, as buildChart added them.
    int line = 0;
    // Told apart by their kind rather than qobject_cast, which the charts'
    // library, loaded at the first chart, leaves the program without.
    for (QAbstractSeries *series : chart->series()) {
        if (series->type() == QAbstractSeries::SeriesTypeBar) {
            auto *bars = static_cast<QBarSeries *>(series);
            const QList<QBarSet *> sets = bars->barSets();
            // Each change lays the bars out again: the same figures (a reload)
            // leave them be.
            for (int i = 0; i < 2 && i < sets.size(); ++i) {
                if (barValues(sets[i]) == figures.bars[i])
                    continue;
                // The old values are removed before the new ones are added because two periods can
                // differ in their number of days.
                sets[i]->remove(0, sets[i]->count());
                sets[i]->append(figures.bars[i]);
            }
        } else if (series->type() == QAbstractSeries::SeriesTypeLine && line < 2) {
            auto *points = static_cast<QLineSeries *>(series);
            // The x value is the position of the date in the category axis, not the date itself:
            // the third day of the period is drawn at x = 2, in the middle of its bars.
            QList<QPointF> values;
            values.reserve(figures.lines[line].size());
            for (int k = 0; k < figures.lines[line].size(); ++k)
                values << QPointF(k, figures.lines[line].at(k));
            if (points->points() != values)
                points->replace(values);
            ++line;
        }
    }
    // With no figures, or with nothing but zeros, low and high are both 0; the range then becomes
    // 0 to 1 so that the axis keeps a length.
    left->setRange(barLow, barHigh > barLow ? barHigh : barLow + 1);
    right->setRange(lineLow, lineHigh > lineLow ? lineHigh : lineLow + 1);
}

} // namespace

// --- shared helpers ---

bool TfmSmYojitu::isAbort(const std::exception &e)
{
    // The cast gives null for an exception of another type, so only an engine error carrying the
    // abort code counts as a stop and everything else is reported as an error.
    const auto *engine = dynamic_cast<const EEngineError *>(&e);
    return engine && engine->errorCode() == EngineErrors::OperationAborted;
}

// Sized in pixels rather than points, the same unit as the row heights and column widths set for
// the grids.
QFont TfmSmYojitu::pixelFont(const char *family, int pixels)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixels);
    return f;
}

// The value is actual minus planned, so a positive one means more than planned. With 8 hours
// planned and 9.5 worked, the value 1.5 takes the ExceColor setting; with 7 worked, -1 takes
// LackColor.
TColor TfmSmYojitu::differenceColor(long double value)
{
    if (value == 0)
        return clBlack;
    const bool over = value > 0;
    const QString key = over ? QStringLiteral("ExceColor") : QStringLiteral("LackColor");
    const TColor fallback = over ? TColor(255) : TColor(0xFF0000);
    return IniSettings ? TColor(IniSettings->readInteger(QStringLiteral("Display"), key, fallback)) : fallback;
}

void TfmSmYojitu::setPanel(int index, const QString &text)
{
    if (fmAMain)
        fmAMain->setPanelText(index, text);
}

// --- form ---

TfmSmYojitu::TfmSmYojitu(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("fmSmYojitu"));
    setWindowTitle(QStringLiteral("予実表"));
    buildForm();
    fmSmYojitu = this;
}

TfmSmYojitu::~TfmSmYojitu()
{
    // The combo's objects and the matrix objects are released here because the child widgets still
    // exist at this point; Qt deletes them only after this body has run.
    FreeComboObjects(ComboBox1);
    freeMatrixObjects();
    // The global is cleared only while it still points to this screen, so an instance created
    // later keeps its own entry.
    if (fmSmYojitu == this)
        fmSmYojitu = nullptr;
}

void TfmSmYojitu::buildForm()
{
    setFont(pixelFont("Meiryo UI", 12));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The tabs must be added in the order of the Tab constants, because the tab index goes
    // straight into reloadTab and is added to the first index of the freshness flags and period
    // texts.
    QWidget *tab0 = buildDaysTab(TabEmployee);
    tab0->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(tab0, QStringLiteral("社員別日次表"));
    QWidget *tab1 = buildDaysTab(TabGroup);
    tab1->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(tab1, QStringLiteral("グループ別日次表"));
    QWidget *tab2 = buildMatrixTab();
    tab2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(tab2, QStringLiteral("時間賃金月間表"));
    // Connected after the tabs are added: the first addTab makes its page current and emits
    // currentChanged, which would start a load before the queries below exist.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfmSmYojitu::PageControl1Change);
    outer->addWidget(PageControl1);
    const auto query = [this](const char *name) {
        // Each query is a child of the screen and is deleted with it. If dm1 does not exist yet,
        // the query is created without a database.
        auto *q = new DbQuery(dm1 ? dm1->dbDatabase1 : nullptr, this);
        q->setObjectName(QString::fromLatin1(name));
        return q;
    };
    tbEmpYojitu = query("tbEmpYojitu");
    tbGroupYojitu = query("tbGroupYojitu");
    tbStaff = query("tbStaff");
    tbTimeYojitu = query("tbTimeYojitu");
}

// Builds both daily tabs from one layout. The tab number picks the object names, the members that
// receive the widgets and, captured in the lambdas, the tab that each handler works on.
QWidget *TfmSmYojitu::buildDaysTab(int tab)
{
    const bool employee = tab == TabEmployee;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QWidget(page);
    top->setObjectName(employee ? QStringLiteral("Panel105") : QStringLiteral("Panel1"));
    top->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(4, 4, 4, 4);
    auto *picker = new TPeriodPicker(TPeriodPicker::Kind::Month, top);
    picker->setObjectName(employee ? QStringLiteral("DateTimePicker1") : QStringLiteral("DateTimePicker2"));
    picker->todayButton()->setObjectName(employee ? QStringLiteral("LabelBtn1") : QStringLiteral("LabelBtn2"));
    // Refuses a move of the period while a load is running, ahead of the same test in
    // PeriodChanged.
    picker->BeforeMove = [] { return !BusyFlag; };
    connect(picker, &TPeriodPicker::StepperClicked, this, [](bool forward) { UpDownForward = forward; });
    connect(picker, &TPeriodPicker::PeriodChanged, this, [this, tab] { PeriodChanged(tab); });
    row->addWidget(picker);
    row->addSpacing(8);
    auto *checkBox = new QCheckBox(QStringLiteral("グラフ表示"), top);
    // clicked comes from the user only and not from setChecked, so putting the box back in
    // ChartBoxClick does not call the handler again.
    connect(checkBox, &QCheckBox::clicked, this, [this, tab] { ChartBoxClick(tab); });
    if (employee) {
        DateTimePicker1 = picker;
        row->addWidget(new QLabel(QStringLiteral("社員"), top));
        ComboBox1 = new QComboBox(top);
        ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
        ComboBox1->setMinimumWidth(160);
        // activated is sent only when the user picks an entry, so filling the list or selecting by
        // code starts no load. Picking the current entry again does send it and reloads the
        // employee.
        connect(ComboBox1, &QComboBox::activated, this, [this] {
            if (!BusyFlag)
                LoadEmployeeDays();
        });
        row->addWidget(ComboBox1);
        SpeedButton9 = new QToolButton(top);
        SpeedButton9->setObjectName(QStringLiteral("SpeedButton9"));
        SpeedButton9->setText(QStringLiteral("検索"));
        connect(SpeedButton9, &QToolButton::clicked, this, &TfmSmYojitu::SpeedButton9Click);
        row->addWidget(SpeedButton9);
        CheckBox1 = checkBox;
        CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    } else {
        DateTimePicker2 = picker;
        row->addWidget(new QLabel(QStringLiteral("部門"), top));
        ComboBox2 = new QComboBox(top);
        ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
        ComboBox2->setMinimumWidth(120);
        row->addWidget(ComboBox2);
        row->addWidget(new QLabel(QStringLiteral("所属"), top));
        ComboBox3 = new QComboBox(top);
        ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
        ComboBox3->setMinimumWidth(120);
        row->addWidget(ComboBox3);
        for (QComboBox *box : {ComboBox2, ComboBox3})
            connect(box, &QComboBox::activated, this, [this] {
                if (!BusyFlag)
                    LoadGroupDays();
            });
        CheckBox2 = checkBox;
        CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    }
    row->addSpacing(8);
    row->addWidget(checkBox);
    row->addStretch(1);
    column->addWidget(top);

    auto *body = new QWidget(page);
    body->setObjectName(employee ? QStringLiteral("Panel110") : QStringLiteral("Panel8"));
    // The charts are sized from this widget, and it can change size when its page is first laid
    // out, without a resize of the screen itself. The filter catches that case.
    body->installEventFilter(this);
    auto *bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    auto *grid = new TStrGridEx(body);
    grid->setObjectName(employee ? QStringLiteral("StrGridEx1") : QStringLiteral("StrGridEx2"));
    grid->setColCount(DaysColCount);
    // Two header rows and one empty data row, the same state that clearDaysTab returns to.
    grid->setRowCount(3);
    grid->setFixedCols(2);
    grid->setFixedRows(2);
    grid->setDefaultRowHeight(20);
    grid->setOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine);
    grid->OnDrawCell = [this, tab](TStrGridEx *g, QPainter &p, int col, int r, const QRect &rect, TGridDrawState) {
        drawDaysCell(tab, g, p, col, r, rect);
    };
    bodyRow->addWidget(grid, 1);

    auto *charts = new QWidget(body);
    charts->setObjectName(employee ? QStringLiteral("Panel108") : QStringLiteral("Panel9"));
    auto *chartColumn = new QVBoxLayout(charts);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    chartColumn->setSpacing(0);
    auto *hours = new QChartView(charts);
    hours->setObjectName(employee ? QStringLiteral("DBChart1") : QStringLiteral("DBChart3"));
    buildChart(hours, QStringLiteral("予実時間表"), QStringLiteral("%.1f"),
        {QStringLiteral("予定時間"), QStringLiteral("実績時間"), QStringLiteral("予定累計"),
            QStringLiteral("実績累計")});
    auto *wages = new QChartView(charts);
    wages->setObjectName(employee ? QStringLiteral("DBChart2") : QStringLiteral("DBChart4"));
    buildChart(wages, QStringLiteral("予実賃金表"), QStringLiteral("%.0f"),
        {QStringLiteral("予定賃金"), QStringLiteral("実績賃金"), QStringLiteral("予定累計"),
            QStringLiteral("実績累計")});
    chartColumn->addWidget(hours);
    // The upper chart gets a fixed height in ArrangeCharts, and the stretch gives this one
    // whatever is left.
    chartColumn->addWidget(wages, 1);
    // The charts start hidden and narrow; the check box shows them and ArrangeCharts sets their
    // real width.
    charts->setFixedWidth(NarrowChartWidth);
    charts->hide();
    bodyRow->addWidget(charts);
    column->addWidget(body, 1);

    if (employee) {
        Panel110 = body;
        Panel108 = charts;
        DBChart1 = hours;
        DBChart2 = wages;
        StrGridEx1 = grid;
    } else {
        Panel8 = body;
        Panel9 = charts;
        DBChart3 = hours;
        DBChart4 = wages;
        StrGridEx2 = grid;
    }
    return page;
}

void TfmSmYojitu::applyColors()
{
    const TColor b = borderColor();
    const QColor back = toQColor(BlendColor(150, clWhite, b));
    // The tool strips are looked up by object name, so renaming one in the build methods would
    // silently leave it in the old colour: a name that is not found is skipped.
    for (QWidget *w : {static_cast<QWidget *>(this), findChild<QWidget *>(QStringLiteral("Panel105")),
             findChild<QWidget *>(QStringLiteral("Panel1")), findChild<QWidget *>(QStringLiteral("Panel4")),
             findChild<QWidget *>(QStringLiteral("Panel16"))}) {
        if (!w)
            continue;
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, back);
        w->setPalette(pal);
    }
    const TColor hover = fmAMain ? fmAMain->XPColorMap1.SelectedColor : TColor(15717318);
    for (TPeriodPicker *picker : {DateTimePicker1, DateTimePicker2, DateTimePicker3}) {
        picker->todayButton()->setShapeAroundColor(b);
        picker->todayButton()->setHotTrackColor(hover);
    }
}

// Sets widths, fonts, colours, number masks and captions of a daily grid. The data rows are left
// to fillDaysGrid.
void TfmSmYojitu::setUpDaysGrid(TStrGridEx *grid)
{
    const GridFont cellFont {pixelFont("Meiryo UI", 12), clBlack};
    const GridFont headerFont {pixelFont("Tahoma", 11), clBlack};
    grid->setColCount(DaysColCount);
    grid->setColWidths(ColDate, 68);
    // Wide enough for its caption, which the default width would cut.
    grid->setColWidths(
        ColHoliday, std::max(24, QFontMetrics(headerFont.font).horizontalAdvance(QStringLiteral("定休")) + 8));
    for (int c = 0; c < DaysColCount; ++c) {
        TGridColumn *column = grid->GridColumns()->GetItem(c);
        column->setFont(cellFont);
        column->setFixCellFont(headerFont);
        column->setCanEdit(false);
        if (c == ColHoliday)
            column->setColor(14674431);
        if (c >= ColTTime && c <= ColB) {
            column->setColor(15662077);
            column->setDisplayMask(QStringLiteral("##0.00"));
        } else if (c >= ColWages) {
            column->setColor(16248294);
            // A zero running sum shows as the hours' 0.00 does, not as a
            // blank; the day's figures stay blank for zero like the hours'.
            column->setDisplayMask(c >= ColC ? QStringLiteral("#,##0") : QStringLiteral("#,###"));
        }
        if (c >= ColTTime)
            grid->setColWidths(c, 64);
    }
    const char *const groups[] = {"予定", "実績", "差異", "予定累計", "実績累計"};
    // The captions of the merged headers are stored in the first column of their span only, which
    // is where drawDaysCell reads them from.
    grid->setCells(ColDate, 0, QStringLiteral("月日"));
    grid->setCells(ColHoliday, 0, QStringLiteral("定休"));
    grid->setCells(ColTTime, 0, QStringLiteral("時間"));
    grid->setCells(ColWages, 0, QStringLiteral("賃金"));
    // One pass labels both blocks: for i = 3 the planned running sum caption goes to column 5 for
    // the hours and to column 10 for the wages.
    for (int i = 0; i < 5; ++i) {
        grid->setCells(ColTTime + i, 1, QString::fromUtf8(groups[i]));
        grid->setCells(ColWages + i, 1, QString::fromUtf8(groups[i]));
    }
}

// --- showing ---

void TfmSmYojitu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show event comes from the window system, for instance when a minimised window
    // is restored. The screen is already built then, and a reload would only repeat the queries.
    if (event->spontaneous())
        return;
    const bool built = BuildScreen();
    // The load is tried only if the build succeeded, because it reads the pickers and lists filled
    // there. If either fails, the screen stays disabled until a later show succeeds.
    setEnabled(built && ReloadActivePage());
    setPanel(1, QString());
    if (fmAMain)
        fmAMain->ePrint->setEnabled(false);
}

void TfmSmYojitu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ArrangeCharts();
}

bool TfmSmYojitu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == Panel110 || watched == Panel8))
        ArrangeCharts();
    return QWidget::eventFilter(watched, event);
}

// Returns the screen to its starting state: today's period in the three pickers, fresh lists and
// colours, and no tab marked as loaded. Errors are shown here and reported to showEvent as false.
bool TfmSmYojitu::BuildScreen()
{
    try {
        // With the flags cleared, each tab is loaded again when it is next visited, since its data
        // may have changed while the screen was hidden.
        for (int i = 0; i < 3; ++i)
            ViewFresh[ViewIndex::PlanActualFirstTab + i] = false;
        applyColors();
        TPeriod today;
        GetPeriodContaining(today, Clock::today());
        for (int i = 0; i < 3; ++i)
            PeriodTexts[PeriodIndex::PlanActualFirstTab + i] = periodText(today);
        for (TPeriodPicker *picker : {DateTimePicker1, DateTimePicker2, DateTimePicker3})
            picker->setDate(today.Label);
        const TColor b = borderColor();
        for (TStrGridEx *grid : {StrGridEx1, StrGridEx2, StrGridEx3})
            SetGridColorScheme(grid, b);
        setUpDaysGrid(StrGridEx1);
        setUpDaysGrid(StrGridEx2);
        setUpMatrix();
        // Must follow the setDate calls above, because the employee list is made for the period
        // that DateTimePicker1 holds.
        ListStaffOfPeriod();
        LoadSectionCombo(ComboBox2);
        LoadBelongCombo(ComboBox3);
        LoadSectionCombo(ComboBox4);
        ArrangeCharts();
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

int TfmSmYojitu::activePage() const
{
    return PageControl1->currentIndex();
}

// Selects a tab without loading it. An index outside the existing tabs is ignored.
void TfmSmYojitu::setActivePage(int tab)
{
    if (tab < 0 || tab >= PageControl1->count())
        return;
    // The blocked signal keeps PageControl1Change from running, so m_shownPage has to be set by
    // hand below; otherwise a refused tab change would later return to the wrong page.
    const QSignalBlocker quiet(PageControl1);
    PageControl1->setCurrentIndex(tab);
    m_shownPage = tab;
}

// Wraps the refresh in BusyFlag. The exception is caught inside, so the flag is cleared on the
// failing path too and the controls do not stay locked.
bool TfmSmYojitu::ReloadActivePage()
{
    BusyFlag = true;
    bool ok = true;
    try {
        RefreshActivePage();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        ok = false;
    }
    BusyFlag = false;
    return ok;
}

void TfmSmYojitu::RefreshActivePage()
{
    const int tab = activePage();
    if (tab < 0 || tab > 2)
        return;
    const int flag = ViewIndex::PlanActualFirstTab + tab;
    if (!ViewFresh[flag]) {
        reloadTab(tab);
        // Set only after the load has returned: an exception skips this line, and the tab is
        // loaded again on the next visit.
        ViewFresh[flag] = true;
    }
    // Needed for a fresh tab as well, since each tab keeps its own period and the panel may still
    // show that of the tab left behind.
    setPanel(1, PeriodTexts[PeriodIndex::PlanActualFirstTab + tab]);
}

void TfmSmYojitu::reloadTab(int tab)
{
    switch (tab) {
    case TabEmployee:
        LoadEmployeeDays();
        break;
    case TabGroup:
        LoadGroupDays();
        break;
    case TabMatrix:
        LoadStaffMatrix();
        break;
    default:
        break;
    }
}

// Stores the text besides showing it, so that RefreshActivePage can put it back when the user
// returns to a tab that needs no load.
void TfmSmYojitu::setPeriodText(int tab, const QString &text)
{
    PeriodTexts[PeriodIndex::PlanActualFirstTab + tab] = text;
    setPanel(1, text);
}

// --- daily tabs ---

void TfmSmYojitu::LoadEmployeeDays()
{
    // A shop without staff shows no days, also after one that had some.
    if (ComboBox1->currentText().isEmpty()) {
        clearDaysTab(TabEmployee);
        return;
    }
    // The load frame covers the rest of the method. finish() is reached only when rows were shown;
    // an empty or stopped load leaves the scope without it.
    TScreenLoad frame;
    // Cleared at the start so that a stop requested during an earlier load does not carry over to
    // this one.
    AbortRequested = false;
    const TPeriod period = DateTimePicker1->period();
    setPeriodText(TabEmployee, periodText(period));
    const TMyObj *employee = comboObject(ComboBox1, ComboBox1->currentIndex());
    const QString code = employee ? employee->Code : QString();
    // The end date is passed before the start date. Swapping them would turn the condition into a
    // BETWEEN with its bounds reversed, which matches no row.
    const int rows = OpenEmployeeDaysQuery(code, *tbEmpYojitu, period.End, period.Start);
    fillDaysGrid(TabEmployee, StrGridEx1, tbEmpYojitu, rows);
    if (rows > 0) {
        ArrangeCharts();
        frame.finish();
    }
}

void TfmSmYojitu::LoadGroupDays()
{
    TScreenLoad frame;
    AbortRequested = false;
    // Events waiting now find the screen busy.
    QApplication::processEvents();
    const QString section = ComboBox2->currentText();
    const QString belong = ComboBox3->currentText();
    const TPeriod period = DateTimePicker2->period();
    setPeriodText(TabGroup, periodText(period));
    const int rows = OpenGroupDaysQuery(section, belong, *tbGroupYojitu, period.End, period.Start);
    fillDaysGrid(TabGroup, StrGridEx2, tbGroupYojitu, rows);
    if (rows > 0) {
        ArrangeCharts();
        frame.finish();
    }
}

int TfmSmYojitu::OpenEmployeeDaysQuery(const QString &code, DbQuery &query, const QDate &to, const QDate &from)
{
    // The differences count a missing side as 0: 8 hours planned and no actual value give -8. The
    // running sums skip NULL instead, so such a day repeats the last total, and days before the
    // first value stay NULL. The WHERE clause applies before the sums, so they start anew with
    // each period. A day without a Calendar row is still listed, with a NULL holiday.
    try {
        query.close();
        query.setProgressHandler(MainWindowQueryProgress());
        // Prepared once; a query holding another text gets this one.
        static const QStringList text {
            QStringLiteral("SELECT A.Date, B.Holiday,"),
            QStringLiteral(" A.TotalTime AS TTime,"),
            QStringLiteral(" A.KTotalTime AS KTTime,"),
            QStringLiteral(" COALESCE(A.KTotalTime,0) - COALESCE(A.TotalTime,0) AS TSai,"),
            QStringLiteral(" SUM(A.TotalTime) OVER (ORDER BY A.Date) AS A,"),
            QStringLiteral(" SUM(A.KTotalTime) OVER (ORDER BY A.Date) AS B,"),
            QStringLiteral(" A.Wages, A.KWages,"),
            QStringLiteral(" COALESCE(A.KWages,0) - COALESCE(A.Wages,0) AS WSai,"),
            QStringLiteral(" SUM(A.Wages) OVER (ORDER BY A.Date) AS C,"),
            QStringLiteral(" SUM(A.KWages) OVER (ORDER BY A.Date) AS D"),
            QStringLiteral("FROM scheSpec A"),
            QStringLiteral(" LEFT JOIN Calendar B ON(A.Date=B.Date)"),
            QStringLiteral(" LEFT JOIN Employee1 E ON(A.Code=E.Code)"),
            QStringLiteral("WHERE (A.Date BETWEEN :SDate AND :EDate) AND A.Code=:Code"),
            QStringLiteral(" AND ") + EmployedOnDay(QStringLiteral("E"), QStringLiteral("A.Date")),
            QStringLiteral("ORDER BY A.Date"),
        };
        if (query.sql() != text) {
            query.unprepare();
            query.sql() = text;
        }
        query.prepare();
        query.paramByName(QStringLiteral("SDate")).setAsDate(from);
        query.paramByName(QStringLiteral("EDate")).setAsDate(to);
        query.paramByName(QStringLiteral("Code")).setAsString(code);
        query.open();
        return query.recordCount();
    } catch (const std::exception &e) {
        // Closing the query and returning 0 makes fillDaysGrid clear the tab, so figures of the
        // previous choice do not stay under the new period.
        query.close();
        // A stopped query is the user's own request (panel 5 says so).
        if (!isAbort(e))
            ShowDatabaseError(e);
        return 0;
    }
}

int TfmSmYojitu::OpenGroupDaysQuery(
    const QString &section, const QString &belong, DbQuery &query, const QDate &to, const QDate &from)
{
    try {
        // The entries for all sections and all affiliations add no condition. These two flags
        // guard both the text and the parameters, and must keep doing so together: a parameter can
        // only be bound if its condition was added.
        const bool oneSection = section != AllSections;
        const bool oneBelong = belong != AllBelongs;
        query.close();
        // The text depends on the two choices, so it is built anew for each load, unlike the fixed
        // text for one employee.
        query.unprepare();
        query.clearSql();
        query.setProgressHandler(MainWindowQueryProgress());
        query.add(QStringLiteral("SELECT A.Date, B.Holiday,"));
        query.add(QStringLiteral(" SUM(A.TotalTime) AS TTime,"));
        query.add(QStringLiteral(" SUM(A.KTotalTime) AS KTTime,"));
        query.add(QStringLiteral(" SUM(COALESCE(A.KTotalTime,0))-SUM(COALESCE(A.TotalTime,0)) AS TSai,"));
        // The inner SUM adds up the employees of one day and the outer one runs over the days. If
        // two people have 8 and 7 planned hours on the first day and together 8 on the second, the
        // column reads 15 and then 23.
        query.add(QStringLiteral(" SUM(SUM(A.TotalTime)) OVER (ORDER BY A.Date) AS A,"));
        query.add(QStringLiteral(" SUM(SUM(A.KTotalTime)) OVER (ORDER BY A.Date) AS B,"));
        query.add(QStringLiteral(" SUM(A.Wages) AS Wages,"));
        query.add(QStringLiteral(" SUM(A.KWages) AS KWages,"));
        query.add(QStringLiteral(" SUM(COALESCE(A.KWages,0))-SUM(COALESCE(A.Wages,0)) AS WSai,"));
        query.add(QStringLiteral(" SUM(SUM(A.Wages)) OVER (ORDER BY A.Date) AS C,"));
        query.add(QStringLiteral(" SUM(SUM(A.KWages)) OVER (ORDER BY A.Date) AS D"));
        query.add(QStringLiteral("FROM scheSpec A"));
        query.add(QStringLiteral(" LEFT JOIN Calendar B ON(A.Date=B.Date)"));
        query.add(QStringLiteral(" JOIN Employee1 C ON(A.Code = C.Code)"));
        query.add(QStringLiteral("WHERE (A.Date BETWEEN :SDate AND :EDate) "));
        // Built on A.Date, so the condition is tested for the day of each schedule row and not
        // once for the whole period.
        query.add(QStringLiteral("AND ") + EmployedOnDay(QStringLiteral("C"), QStringLiteral("A.Date")));
        if (oneSection)
            query.add(QStringLiteral("AND C.SecName=:SecName"));
        if (oneBelong)
            query.add(QStringLiteral("AND C.AffName=:Belong"));
        // The holiday value is selected without a sum and so has to be grouped too. It splits no
        // day as long as Calendar holds one row per date.
        query.add(QStringLiteral("GROUP BY A.Date, B.Holiday"));
        query.add(QStringLiteral("ORDER BY A.Date"));
        query.prepare();
        query.paramByName(QStringLiteral("SDate")).setAsDate(from);
        query.paramByName(QStringLiteral("EDate")).setAsDate(to);
        if (oneSection)
            query.paramByName(QStringLiteral("SecName")).setAsString(section);
        if (oneBelong)
            query.paramByName(QStringLiteral("Belong")).setAsString(belong);
        query.open();
        return query.recordCount();
    } catch (const std::exception &e) {
        query.close();
        // A stopped query is the user's own request (panel 5 says so).
        if (!isAbort(e))
            ShowDatabaseError(e);
        return 0;
    }
}

// Writes the query's rows into the grid and then passes the query on to the charts. An empty,
// failed or stopped query clears the tab instead.
void TfmSmYojitu::fillDaysGrid(int tab, TStrGridEx *grid, DbQuery *query, int rows)
{
    if (rows < 1 || !query->isActive()) {
        clearDaysTab(tab);
        return;
    }
    const bool group = tab == TabGroup;
    // Two header rows come on top, so a month of 31 rows gives 33 grid rows, with data from row 2
    // on.
    grid->setRowCount(rows + 2);
    const auto field = [query](const char *name) { return query->fieldByName(QString::fromLatin1(name)); };
    const DbField *fDate = field("Date");
    const DbField *fHoliday = field("Holiday");
    // Listed in the order of the columns from ColTTime to ColD, since the loop below pairs them by
    // position. They are looked up once, before the loop, instead of by name for each cell.
    const DbField *fields[] = {field("TTime"), field("KTTime"), field("TSai"), field("A"), field("B"), field("Wages"),
        field("KWages"), field("WSai"), field("C"), field("D")};
    int row = 2;
    for (query->first(); !query->eof() && row < grid->RowCount(); query->next(), ++row) {
        // The date is stored as text, and drawDaysCell parses it back with the same format. Both
        // must use shortDateFormat, or the date column stays blank.
        grid->setCells(ColDate, row, fDate->asDate().toString(shortDateFormat()));
        grid->setCells(ColHoliday, row, HolidayMark(fHoliday->isNull() ? 0 : int(fHoliday->asInteger())));
        for (int i = 0; i < 10; ++i) {
            const int col = ColTTime + i;
            // Zero hours are left empty on both tabs, zero wages only on the group tab.
            // Differences and running sums keep their 0 as text, and the mask or drawDaysCell
            // decides how it looks.
            const bool emptyWhenZero
                = col == ColTTime || col == ColKTTime || (group && (col == ColWages || col == ColKWages));
            grid->setCells(col, row, numberText(fields[i], emptyWhenZero));
        }
    }
    // The grid loop has left the query at its end; fillCharts goes back to the first row itself.
    fillCharts(tab, query, rows);
    grid->viewport()->update();
}

void TfmSmYojitu::clearDaysTab(int tab)
{
    TStrGridEx *grid = tab == TabEmployee ? StrGridEx1 : StrGridEx2;
    grid->setRowCount(3);
    ClearGridRows(grid, 2);
    // Without a query the figures are empty, which removes the bars, lines and date labels of both
    // charts.
    fillCharts(tab, nullptr, 0);
    grid->viewport()->update();
}

void TfmSmYojitu::fillCharts(int tab, DbQuery *query, int rows)
{
    ChartFigures hours, wages;
    if (query && rows > 0 && query->isActive()) {
        // In pairs of planned and actual: offset 0 holds the hours, 2 their running sums, 4 the
        // wages and 6 their running sums. The loop below reads them by these offsets.
        const char *const names[] = {"TTime", "KTTime", "A", "B", "Wages", "KWages", "C", "D"};
        const DbField *fDate = query->fieldByName(QStringLiteral("Date"));
        const DbField *fields[8];
        for (int i = 0; i < 8; ++i)
            fields[i] = query->fieldByName(QString::fromLatin1(names[i]));
        // A chart needs a value for each date, so NULL becomes 0 here, while the grid shows the
        // same field as an empty cell.
        const auto value = [](const DbField *f) { return f->isNull() ? 0.0 : double(f->asFloat()); };
        for (query->first(); !query->eof(); query->next()) {
            const QString day = Delphi::formatDateTime(QStringLiteral("m/d"), fDate->asDate());
            hours.dates << day;
            wages.dates << day;
            for (int i = 0; i < 2; ++i) {
                hours.bars[i] << value(fields[i]);
                hours.lines[i] << value(fields[2 + i]);
                wages.bars[i] << value(fields[4 + i]);
                wages.lines[i] << value(fields[6 + i]);
            }
        }
    }
    const bool employee = tab == TabEmployee;
    fillChart(employee ? DBChart1 : DBChart3, hours);
    fillChart(employee ? DBChart2 : DBChart4, wages);
}

// Paints the headers, the date, the holiday mark and the two difference columns. For the other
// cells it returns without painting, which leaves them to the grid and its column masks.
void TfmSmYojitu::drawDaysCell(int tab, TStrGridEx *grid, QPainter &p, int col, int row, const QRect &rect)
{
    const TColor fix = grid->FixBorderColor();
    const TColor blended = BlendColor(150, clWhite, fix);
    p.setFont(grid->GridColumns()->GetItem(col)->FixCellFont().font);
    if (row == 0 || (row == 1 && col <= ColHoliday)) {
        // Merged captions: 月日 and 定休 over both header rows, 時間 and 賃金
        // over their five columns.
        QRect span = rect;
        QString caption;
        if (col <= ColHoliday) {
            span = spanRect(grid, rect, col, row, col, col, 0, 1);
            caption = grid->Cells(col, 0);
        } else if (col <= ColB) {
            // Whichever cell of the span is painted, the rectangle is the same: columns 2 and 6
            // both get the area from ColTTime to ColB.
            span = spanRect(grid, rect, col, row, ColTTime, ColB, 0, 0);
            caption = grid->Cells(ColTTime, 0);
        } else {
            span = spanRect(grid, rect, col, row, ColWages, ColD, 0, 0);
            caption = grid->Cells(ColWages, 0);
        }
        // The grid's line right of (or, for 月日 and 定休, below) a cell
        // inside the span is painted over, so the span reads as one cell.
        const int line = grid->GridLineWidth();
        // Each cell draws the whole gradient and caption but shows only its own part, so the parts
        // fit together even when the grid repaints a single cell.
        QRect clip = rect;
        if (span.right() > rect.right())
            clip.setRight(rect.right() + line);
        if (span.bottom() > rect.bottom())
            clip.setBottom(rect.bottom() + line);
        p.setClipRect(clip);
        DrawGradientCell(p, span, fix);
        p.setPen(Qt::black);
        p.drawText(span, Qt::AlignCenter, caption);
        return;
    }
    if (row == 1) {
        p.fillRect(rect, toQColor(blended));
        p.setPen(Qt::black);
        p.drawText(rect, Qt::AlignCenter, grid->Cells(col, row));
        return;
    }
    if (col == ColDate) {
        const QDate day = QDate::fromString(grid->Cells(col, row), shortDateFormat());
        p.fillRect(rect, toQColor(blended));
        // The empty data row of a cleared grid has no date to parse; it gets the background and no
        // text.
        if (!day.isValid())
            return;
        p.setPen(toQColor(GetDayColor(day)));
        p.drawText(rect.adjusted(0, 2, -5, 0), int(Qt::AlignRight | Qt::AlignTop),
            Delphi::formatDateTime(QStringLiteral("m / dd (ddd)"), day));
        return;
    }
    if (col == ColHoliday) {
        p.fillRect(rect, toQColor(blended));
        p.setPen(toQColor(clRed));
        p.drawText(rect, Qt::AlignCenter, grid->Cells(col, row));
        return;
    }
    if (col != ColTSai && col != ColWSai)
        return;
    const QString text = grid->Cells(col, row);
    // The fill comes before the tests below, so a difference left blank still has its column
    // colour.
    p.fillRect(rect, toQColor(grid->GetCellColor(col, row)));
    const long double value = Delphi::strToFloatDef(text, 0);
    // One employee's table leaves a zero difference blank.
    if (text.isEmpty() || (tab == TabEmployee && value == 0))
        return;
    QString pattern;
    // Zero has already returned for one employee, so these patterns meet it on the group tab only:
    // there a zero hour difference reads 0.00, while a zero wage difference comes out blank.
    if (tab == TabEmployee)
        pattern = col == ColTSai ? QStringLiteral("##0.00;;") : QStringLiteral("#,##0;;");
    else
        pattern = col == ColTSai ? QStringLiteral("##0.00") : QStringLiteral("#,###");
    p.setFont(grid->GridColumns()->GetItem(col)->Font().font);
    p.setPen(toQColor(differenceColor(value)));
    p.drawText(rect.adjusted(2, 0, -2, 0), int(Qt::AlignRight | Qt::AlignVCenter), Delphi::formatFloat(pattern, value));
}

// Sizes the charts of both daily tabs, so both must be built before it runs. A body 1400 pixels
// wide gives the charts 1400 - 746 = 654 and one of 1000 gives them 354; a body 601 high gives the
// upper chart 300 and leaves 301 to the lower.
void TfmSmYojitu::ArrangeCharts()
{
    const struct
    {
        QWidget *body;
        QWidget *panel;
        QChartView *upper;
    } tabs[] = {{Panel110, Panel108, DBChart1}, {Panel8, Panel9, DBChart3}};
    for (const auto &t : tabs) {
        const int width = t.body->width();
        t.panel->setFixedWidth(width >= WideFrom ? width - GridWidth : NarrowChartWidth);
        t.upper->setFixedHeight(std::max(0, t.body->height() / 2));
    }
}

// --- controls ---

void TfmSmYojitu::ListStaffOfPeriod()
{
    // Whoever works on a day of the month shown: one who retired in it is
    // there to have his last month checked.
    FillEmployeeCombo(ComboBox1, DateTimePicker1->period().Start);
}

void TfmSmYojitu::PeriodChanged(int tab)
{
    if (BusyFlag)
        return;
    // The list is refilled before the load, because LoadEmployeeDays reads the employee selected
    // in it. The load goes straight to reloadTab: RefreshActivePage would skip a tab still marked
    // fresh, although its period has changed.
    if (tab == TabEmployee)
        ListStaffOfPeriod();
    reloadTab(tab);
    ArrangeCharts();
}

void TfmSmYojitu::ChartBoxClick(int tab)
{
    QCheckBox *box = tab == TabEmployee ? CheckBox1 : CheckBox2;
    QWidget *panel = tab == TabEmployee ? Panel108 : Panel9;
    // The click has already changed the box, so it is set back to what the panel shows.
    if (BusyFlag) {
        const QSignalBlocker quiet(box);
        box->setChecked(panel->isVisible());
        return;
    }
    panel->setVisible(box->isChecked());
    ArrangeCharts();
}

void TfmSmYojitu::SpeedButton9Click()
{
    // A search during a load would start a second load on the same query.
    if (BusyFlag)
        return;
    const QString code = SearchEmployeeCode(this);
    // An empty code means no employee was chosen; the selection and the table stay as they are.
    if (code.isEmpty())
        return;
    // Two employees may share a name: the one found is chosen by its code.
    for (int i = 0; i < ComboBox1->count(); ++i) {
        const TMyObj *obj = comboObject(ComboBox1, i);
        // If the code is not in the list for the shown period, the loop ends without a match and
        // nothing changes.
        if (obj && obj->Code == code) {
            {
                const QSignalBlocker quiet(ComboBox1);
                ComboBox1->setCurrentIndex(i);
            }
            LoadEmployeeDays();
            return;
        }
    }
}

void TfmSmYojitu::PageControl1Change(int index)
{
    // The tab control has already switched when this signal arrives, so refusing means going back
    // to the last accepted page. The blocker keeps that step from calling this method again.
    if (BusyFlag) {
        const QSignalBlocker quiet(PageControl1);
        PageControl1->setCurrentIndex(m_shownPage);
        return;
    }
    m_shownPage = index;
    // Loads the page only if its freshness flag is clear; otherwise just the period text is put
    // back.
    ReloadActivePage();
}
