/*
 * Builds and runs a screen of seven tabs of working-hour totals, each a strip of choices (period,
 * planned or actual side, and on some tabs an employee, a section or an order) above a grid. One
 * tab number from 0 to 6 selects the widgets, the query, the period text and the freshness flag
 * alike, so the tables indexed by it must keep the same order. A change of period or choice ends
 * in LoadTab, which runs the tab's summary query and hands the rows to a grid filler. Except on
 * tab 2, the rows stay open afterwards, so switching between planned and actual refills the grid
 * without going back to the database. BusyFlag keeps the handlers from starting a second load
 * inside a running one, and ViewFresh keeps a showing from repeating a load that succeeded.
 */
#include "reports/uSmTable.h"

#include "controls/GridUtils.h"
#include "controls/LabelBtn.h"
#include "controls/PeriodPicker.h"
#include "controls/StrGridEx.h"
#include "core/ColorUtils.h"
#include "core/DatabaseChecks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/udm1.h"
#include "platform/CsvWriter.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "reports/SmTableGrids.h"
#include "reports/SmTableQueries.h"
#include "shell/ScreenLoad.h"
#include "shell/uAMain.h"
#include "shell/uSearch.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

namespace {

// Must match the combo's entry for all sections exactly: csvFileName compares against it to leave
// out the angle brackets, which Windows does not accept in file names.
const QString AllSections = QStringLiteral("<全部門>");

// Does nothing while there is no main window, so callers need no check of their own.
void setPanel(int index, const QString &text)
{
    if (fmAMain)
        fmAMain->setPanelText(index, text);
}

// Hands back the same pointer with its type kept, so that a new expression can be wrapped and
// assigned in one step.
template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Empty when comboObject has no object for the current index. The code comes from the attached
// object and not from the shown text, since two employees may share a name.
QString employeeCode(const QComboBox *box)
{
    const TMyObj *item = comboObject(box, box->currentIndex());
    return item ? item->Code : QString();
}

void setPanelColor(QWidget *panel, TColor color)
{
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, toQColor(color));
    panel->setPalette(pal);
    // A plain child QWidget does not paint its Window colour by itself; without this the new
    // palette colour would not show.
    panel->setAutoFillBackground(true);
}

} // namespace

// One tab's load, for its life: busy flag, hourglass and gauge (through the
// shared load frame), the abort request cleared, the period text stored and
// shown, the screen's panel disabled while the query runs.
class TfmSmtable::TabLoad
{
public:
    // The load frame m_load is a member, so it is already set up when this body runs. In the
    // destructor the order is reversed: the panel is enabled first, then the frame goes.
    TabLoad(TfmSmtable *screen, int tab) : m_screen(screen), m_tab(tab)
    {
        m_timer.start();
        // Cleared before the query starts, or a stop requested during an earlier load would end
        // this one too.
        AbortRequested = false;
        // Stored as well as shown, because RefreshActiveTab shows it again when the tab is entered
        // without a new load.
        PeriodTexts[PeriodIndex::SummaryFirstTab + tab] = screen->picker(tab)->periodText();
        setPanel(1, PeriodTexts[PeriodIndex::SummaryFirstTab + tab]);
        screen->FormPanel->setEnabled(false);
    }
    // Runs on each way out of a load, an exception included, so the panel cannot stay disabled.
    ~TabLoad() { m_screen->FormPanel->setEnabled(true); }

    // Called at the end of a load, after the grid is filled, so the time shown includes the
    // filling. The year tab leaves this to the load frame; the others write the time themselves
    // when ShowElapsedTime is set, for example 2345 ms as "2.345".
    void finish()
    {
        if (m_tab == 3) {
            m_load.finish();
        } else if (ShowElapsedTime) {
            setPanel(2, QTime(0, 0).addMSecs(int(m_timer.elapsed())).toString(QStringLiteral("s.zzz")));
        }
    }

private:
    // Not owned; a TabLoad is a local of one of the screen's load methods and so ends before the
    // screen does.
    TfmSmtable *m_screen;
    int m_tab;
    TScreenLoad m_load;
    QElapsedTimer m_timer;
};

// The widgets must exist before ApplyBorderColor, which goes through the pickers, grids and strips
// of all tabs. No figures are loaded here; that waits for the first showing.
TfmSmtable::TfmSmtable(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("fmSmtable"));
    setWindowTitle(QStringLiteral("時間集計表"));
    // Without a data module the queries are still created, with a null database, so the pointers
    // to them are valid in either case.
    DbDatabase *db = dm1 ? dm1->dbDatabase1 : nullptr;
    tbSumNitiji = named(new DbQuery(db, this), "tbSumNitiji");
    tbSumMonth = named(new DbQuery(db, this), "tbSumMonth");
    tbSumYear = named(new DbQuery(db, this), "tbSumYear");
    tbSumPatten = named(new DbQuery(db, this), "tbSumPatten");
    tbSumBumon = named(new DbQuery(db, this), "tbSumBumon");
    tbSumBelong = named(new DbQuery(db, this), "tbSumBelong");
    buildForm();
    ApplyBorderColor();
    PageControl1->setCurrentIndex(0);
}

// The employee objects hang on the two employee combos and are freed here, while the boxes still
// exist; the boxes themselves go later, as child widgets.
TfmSmtable::~TfmSmtable()
{
    FreeComboObjects(ComboBox4);
    FreeComboObjects(ComboBox5);
    // The global is cleared only if it still points at this screen, so that another instance
    // registered there is left alone.
    if (fmSmtable == this)
        fmSmtable = nullptr;
}

void TfmSmtable::buildForm()
{
    QFont f(QStringLiteral("Meiryo UI"));
    f.setPixelSize(12);
    setFont(f);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FormPanel = named(new QWidget(this), "FormPanel");
    outer->addWidget(FormPanel);
    auto *inner = new QVBoxLayout(FormPanel);
    inner->setContentsMargins(2, 2, 2, 2);
    PageControl1 = named(new QTabWidget(FormPanel), "PageControl1");
    inner->addWidget(PageControl1);

    // The position in this list is the tab number used throughout the class; moving a caption
    // means moving the entries of the other tables too.
    const char *const captions[]
        = {"日次集計表", "月集計表", "月次集計表", "年集計表", "パターン集計", "部門集計", "所属集計"};
    for (int tab = 0; tab < TabCount; ++tab)
        PageControl1->addTab(buildTab(tab), QString::fromUtf8(captions[tab]));
    // A second loop, after all pages are built. The tab widget's own signal is connected later
    // still, so adding the first page does not run the handler.
    for (int tab = 0; tab < TabCount; ++tab)
        connectTab(tab);

    // A tab change is refused while a load runs; the new tab loads when its
    // figures are not fresh.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (BusyFlag && index != m_shownTab) {
            // Going back to the old tab would raise currentChanged again and run this handler a
            // second time; the blocker prevents that.
            const QSignalBlocker quiet(PageControl1);
            PageControl1->setCurrentIndex(m_shownTab);
            return;
        }
        // Noted even while the screen is hidden. The load is then skipped, and showEvent loads the
        // tab that is current at that time.
        m_shownTab = index;
        if (isVisible())
            RefreshActiveTab();
    });
}

// Creates one page and stores its widgets in the members that the rest of the class uses. The
// order of the calls is the order on screen, since each helper adds its widget to the strip's row
// at once.
QWidget *TfmSmtable::buildTab(int tab)
{
    struct TabNames
    {
        const char *page, *strip, *picker, *stepper, *today, *plan, *actual, *grid;
    };
    // One entry per tab. The numbers in the widget names do not follow the tab order: tab 3 has
    // DateTimePicker9 and tab 4 has DateTimePicker8.
    static const TabNames names[] = {
        {"TabSheet1", "Panel27", "DateTimePicker5", "UpDown4", "LabelBtn1", "RadioButton1", "RadioButton2",
            "NitijiGrid"},
        {"TabSheet2", "Panel47", "DateTimePicker6", "UpDown5", "LabelBtn2", "RadioButton3", "RadioButton4", "TukiGrid"},
        {"TabSheet3", "Panel52", "DateTimePicker7", "UpDown6", "LabelBtn3", "RadioButton5", "RadioButton6",
            "GetujiGrid"},
        {"TabSheet4", "Panel81", "DateTimePicker9", "UpDown1", "LabelBtn4", "RadioButton11", "RadioButton12",
            "YearGrid"},
        {"TabSheet5", "Panel53", "DateTimePicker8", "UpDown7", "LabelBtn5", "RadioButton7", "RadioButton8",
            "PatternGrid"},
        {"TabSheet6", "Panel3", "BumonTimePicker", "UpDown2", "LabelBtn6", "RadioButton9", "RadioButton10",
            "StrGridEx1"},
        {"TabSheet7", "Panel7", "DateTimePicker1", "UpDown3", "LabelBtn7", "RadioButton13", "RadioButton14",
            "StrGridEx2"},
    };
    const TabNames &n = names[tab];
    auto *page = named(new QWidget, n.page);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *strip = named(new QWidget(page), n.strip);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 3, 4, 3);
    // Tabs 2 and 3 cover a business year; the other five cover a month.
    const bool year = tab == 2 || tab == 3;
    auto *picker = named(
        new TPeriodPicker(year ? TPeriodPicker::Kind::BusinessYear : TPeriodPicker::Kind::Month, strip), n.picker);
    picker->stepper()->setObjectName(QString::fromLatin1(n.stepper));
    picker->todayButton()->setObjectName(QString::fromLatin1(n.today));
    row->addWidget(picker);
    // The two radio buttons get a parent of their own, because Qt makes radio buttons under the
    // same parent exclude one another.
    auto *side = new QWidget(strip);
    auto *sideRow = new QHBoxLayout(side);
    sideRow->setContentsMargins(8, 0, 8, 0);
    auto *plan = named(new QRadioButton(QStringLiteral("予定"), side), n.plan);
    auto *actual = named(new QRadioButton(QStringLiteral("実績"), side), n.actual);
    // Set before connectTab connects the toggled signal, so this first choice starts no refill.
    plan->setChecked(true);
    sideRow->addWidget(plan);
    sideRow->addWidget(actual);
    row->addWidget(side);

    auto combo = [&](const char *name, const QString &caption, int width) {
        if (!caption.isEmpty())
            row->addWidget(new QLabel(caption, strip));
        auto *box = named(new QComboBox(strip), name);
        box->setMinimumWidth(width);
        row->addWidget(box);
        return box;
    };
    auto searchButton = [&](const char *name) {
        auto *b = named(new QPushButton(QStringLiteral("検索"), strip), name);
        connect(b, &QPushButton::clicked, this, &TfmSmtable::eSearchExecute);
        row->addWidget(b);
        return b;
    };
    // The position of an entry is passed to the summary query as its order number, so the list
    // must follow the query's numbering: 0 code, 1 reading, 2 working days, 3 hours, 4 wages.
    const QStringList employeeOrders = {QStringLiteral("社員番号"), QStringLiteral("フリガナ"), QStringLiteral("就業"),
        QStringLiteral("労働時間"), QStringLiteral("賃金")};
    // These positions are the pattern query's order numbers: 0 pattern ID, 1 days, 2 hours, 3
    // wages.
    const QStringList patternOrders
        = {QStringLiteral("勤務区分"), QStringLiteral("人数"), QStringLiteral("労働時間"), QStringLiteral("賃金")};
    auto orderCombo = [&](const char *name, const QStringList &items) {
        QComboBox *box = combo(name, QStringLiteral("並順"), 90);
        box->addItems(items);
        box->setCurrentIndex(0);
        return box;
    };
    auto csvButton = [&](const char *name) {
        auto *b = named(new QPushButton(QStringLiteral("CSV出力"), strip), name);
        row->addWidget(b);
        return b;
    };

    auto *grid = named(new TStrGridEx(page), n.grid);
    // Pointers to members, one per tab, let a single assignment below fill the right member. For
    // tab 3, for instance, the picker lands in DateTimePicker9 and the plan button in
    // RadioButton11. picker(), planButton() and grid() repeat these orders and must be changed
    // along with them.
    TPeriodPicker *TfmSmtable::*const pickers[] = {&TfmSmtable::DateTimePicker5, &TfmSmtable::DateTimePicker6,
        &TfmSmtable::DateTimePicker7, &TfmSmtable::DateTimePicker9, &TfmSmtable::DateTimePicker8,
        &TfmSmtable::BumonTimePicker, &TfmSmtable::DateTimePicker1};
    QRadioButton *TfmSmtable::*const plans[]
        = {&TfmSmtable::RadioButton1, &TfmSmtable::RadioButton3, &TfmSmtable::RadioButton5, &TfmSmtable::RadioButton11,
            &TfmSmtable::RadioButton7, &TfmSmtable::RadioButton9, &TfmSmtable::RadioButton13};
    QRadioButton *TfmSmtable::*const actuals[]
        = {&TfmSmtable::RadioButton2, &TfmSmtable::RadioButton4, &TfmSmtable::RadioButton6, &TfmSmtable::RadioButton12,
            &TfmSmtable::RadioButton8, &TfmSmtable::RadioButton10, &TfmSmtable::RadioButton14};
    TStrGridEx *TfmSmtable::*const grids[] = {&TfmSmtable::NitijiGrid, &TfmSmtable::TukiGrid, &TfmSmtable::GetujiGrid,
        &TfmSmtable::YearGrid, &TfmSmtable::PatternGrid, &TfmSmtable::StrGridEx1, &TfmSmtable::StrGridEx2};
    QWidget *TfmSmtable::*const strips[] = {&TfmSmtable::Panel27, &TfmSmtable::Panel47, &TfmSmtable::Panel52,
        &TfmSmtable::Panel81, &TfmSmtable::Panel53, &TfmSmtable::Panel3, &TfmSmtable::Panel7};
    this->*pickers[tab] = picker;
    this->*plans[tab] = plan;
    this->*actuals[tab] = actual;
    this->*grids[tab] = grid;
    this->*strips[tab] = strip;
    // Only the widgets particular to a tab are created here. Tab 0 and tab 2 get an employee box,
    // tab 5 has neither employee nor section to choose.
    switch (tab) {
    case 0:
        ComboBox4 = combo("ComboBox4", QStringLiteral("社員"), 140);
        SearchBtn3 = searchButton("SearchBtn3");
        break;
    case 1:
        SectionMonth = combo("SectionMonth", QStringLiteral("部門"), 120);
        ComboBox1 = orderCombo("ComboBox1", employeeOrders);
        break;
    case 2:
        ComboBox5 = combo("ComboBox5", QStringLiteral("社員"), 140);
        SearchBtn4 = searchButton("SearchBtn4");
        break;
    case 3:
        SectionYear = combo("SectionYear", QStringLiteral("部門"), 120);
        ComboBox2 = orderCombo("ComboBox2", employeeOrders);
        break;
    case 4:
        SectionPattern = combo("SectionPattern", QStringLiteral("部門"), 120);
        ComboBox3 = orderCombo("ComboBox3", patternOrders);
        BitBtn1 = csvButton("BitBtn1");
        break;
    case 5:
        BitBtn2 = csvButton("BitBtn2");
        break;
    case 6:
        SectionBelong = combo("SectionBelong", QStringLiteral("部門"), 120);
        BitBtn3 = csvButton("BitBtn3");
        break;
    }
    // Added after the last control, so spare width gathers at the right and the controls stay
    // together on the left.
    row->addStretch(1);
    column->addWidget(strip);

    const SummaryGrid kind = gridKind(tab);
    BuildSummaryGrid(grid, kind);
    // The kind is captured by value because the handler runs long after this function has
    // returned.
    grid->OnDrawCell = [kind](TStrGridEx *g, QPainter &p, int col, int r, const QRect &rect, TGridDrawState) {
        DrawSummaryFirstColumn(g, kind, p, col, r, rect);
    };
    column->addWidget(grid, 1);
    return page;
}

void TfmSmtable::connectTab(int tab)
{
    TPeriodPicker *p = picker(tab);
    // allowMove is false while a load runs, and also when the main window's check for pending
    // edits does not agree.
    p->BeforeMove = [this] { return allowMove(); };
    connect(p, &TPeriodPicker::StepperClicked, this, [](bool forward) { UpDownForward = forward; });
    connect(p, &TPeriodPicker::PeriodChanged, this, [this, tab] {
        if (BusyFlag)
            return;
        // Before the load, because on tabs 0 and 2 the load reads the employee from the box that
        // this refills. On the other tabs the call does nothing.
        ListStaffOfPeriod(tab);
        LoadTab(tab);
    });
    // The pair shares one handler: the plan button toggles either way.
    connect(planButton(tab), &QRadioButton::toggled, this, [this, tab] { sideChanged(tab); });
    const auto reloadOn = [this, tab](QComboBox *box) {
        // The activated signal comes only from a choice by the user, not from setCurrentIndex or
        // from filling the box, so changes made by the program start no load here.
        connect(box, &QComboBox::activated, this, [this, tab] { choiceChanged(tab); });
    };
    switch (tab) {
    case 0:
        reloadOn(ComboBox4);
        break;
    case 1:
        reloadOn(SectionMonth);
        reloadOn(ComboBox1);
        break;
    case 2:
        reloadOn(ComboBox5);
        break;
    case 3:
        reloadOn(SectionYear);
        reloadOn(ComboBox2);
        break;
    case 4:
        reloadOn(SectionPattern);
        reloadOn(ComboBox3);
        connect(BitBtn1, &QPushButton::clicked, this, &TfmSmtable::ExportPatternCsv);
        break;
    case 5:
        connect(BitBtn2, &QPushButton::clicked, this, &TfmSmtable::ExportSectionCsv);
        break;
    case 6:
        reloadOn(SectionBelong);
        connect(BitBtn3, &QPushButton::clicked, this, &TfmSmtable::ExportBelongCsv);
        break;
    }
}

// An index out of range is clamped to the nearest tab: -1 gives tab 0, and 9 gives tab 6. The same
// holds for picker(), planButton() and grid().
SummaryGrid TfmSmtable::gridKind(int tab) const
{
    static const SummaryGrid kinds[] = {SummaryGrid::Daily, SummaryGrid::Month, SummaryGrid::Monthly, SummaryGrid::Year,
        SummaryGrid::Pattern, SummaryGrid::Section, SummaryGrid::Belong};
    return kinds[qBound(0, tab, TabCount - 1)];
}

TPeriodPicker *TfmSmtable::picker(int tab) const
{
    // Built anew on each call from the members, and not static like the table of kinds, since the
    // pointers belong to this instance. Usable only after buildForm.
    TPeriodPicker *const pickers[] = {DateTimePicker5, DateTimePicker6, DateTimePicker7, DateTimePicker9,
        DateTimePicker8, BumonTimePicker, DateTimePicker1};
    return pickers[qBound(0, tab, TabCount - 1)];
}

QRadioButton *TfmSmtable::planButton(int tab) const
{
    QRadioButton *const buttons[]
        = {RadioButton1, RadioButton3, RadioButton5, RadioButton11, RadioButton7, RadioButton9, RadioButton13};
    return buttons[qBound(0, tab, TabCount - 1)];
}

TStrGridEx *TfmSmtable::grid(int tab) const
{
    TStrGridEx *const grids[] = {NitijiGrid, TukiGrid, GetujiGrid, YearGrid, PatternGrid, StrGridEx1, StrGridEx2};
    return grids[qBound(0, tab, TabCount - 1)];
}

int TfmSmtable::activePage() const
{
    return PageControl1->currentIndex();
}

// An index out of range is ignored. A real change goes through the currentChanged handler, which
// loads the tab if the screen is visible and turns the change back while a load runs.
void TfmSmtable::setActivePage(int tab)
{
    if (tab >= 0 && tab < TabCount)
        PageControl1->setCurrentIndex(tab);
}

// Asking the plan button is enough, since exactly one of the pair is checked.
bool TfmSmtable::planChosen(int tab) const
{
    return planButton(tab)->isChecked();
}

// --- showing and set-up ---

void TfmSmtable::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored,
    // and need no reload.
    if (event->spontaneous())
        return;
    bool ok = true;
    if (!ViewFresh[ViewIndex::SummarySetup]) {
        ok = SetUpAllTabs();
        ViewFresh[ViewIndex::SummarySetup] = true;
    }
    // The refresh stands first in the expression so that it runs even when the set-up failed. The
    // screen is enabled only if neither ended in an exception; query errors that were reported
    // further down do not count here.
    ok = RefreshCurrentTab() && ok;
    setEnabled(ok);
    if (fmAMain)
        fmAMain->ePrint->setEnabled(true);
}

// Reports an exception itself and returns false, leaving the steps after the failing one undone.
bool TfmSmtable::SetUpAllTabs()
{
    try {
        LoadBasicInf(CurrentBasicInf);
        // Must come before the ListStaffOfPeriod calls, which read the start of the pickers'
        // periods.
        InitPeriodPickers();
        SetUpDailyGrid(NitijiGrid);
        SetUpMonthGrid(TukiGrid, planChosen(1));
        SetUpMonthlyGrid(GetujiGrid, planChosen(2));
        SetUpYearGrid(YearGrid, planChosen(3));
        SetUpPatternGrid(PatternGrid);
        SetUpSectionGrid(StrGridEx1);
        SetUpBelongGrid(StrGridEx2);
        ListStaffOfPeriod(0);
        ListStaffOfPeriod(2);
        // The section lists take no period, so they are filled only here, unlike the staff lists,
        // which are refilled on each change of period.
        for (QComboBox *box : {SectionMonth, SectionYear, SectionPattern, SectionBelong}) {
            const QSignalBlocker quiet(box);
            LoadSectionCombo(box);
        }
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

// Only tabs 0 and 2 have an employee box; for any other tab this does nothing.
void TfmSmtable::ListStaffOfPeriod(int tab)
{
    // Whoever works on a day of the period shown: one who retired in it is
    // there to have his figures summed.
    if (QComboBox *box = tab == 0 ? ComboBox4 : tab == 2 ? ComboBox5 : nullptr)
        FillEmployeeCombo(box, picker(tab)->period().Start);
}

void TfmSmtable::InitPeriodPickers()
{
    for (int tab = 0; tab < TabCount; ++tab)
        picker(tab)->setDate(picker(tab)->todayDate());
}

bool TfmSmtable::RefreshCurrentTab()
{
    try {
        RefreshActiveTab();
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

void TfmSmtable::RefreshActiveTab()
{
    if (BusyFlag)
        return;
    // Held before the first processEvents call: a tab, period, side or choice event handled in
    // there finds BusyFlag set and starts no load of its own.
    BusyGuard busy;
    QApplication::processEvents();
    const int tab = activePage();
    // Reset here and not in LoadTab, so that after the load it tells whether this refresh was
    // stopped.
    m_aborted = false;
    if (!ViewFresh[ViewIndex::SummaryFirstTab + tab])
        LoadTab(tab);
    // Shown also for a tab that was still fresh, because the panel may hold the period of the tab
    // left before.
    setPanel(1, PeriodTexts[PeriodIndex::SummaryFirstTab + tab]);
    if (fmAMain) {
        fmAMain->ShowStatusIcon(2);
        // A stopped load keeps its "中断" in the panel.
        if (!m_aborted)
            setPanel(5, QStringLiteral("参照"));
    }
    QApplication::processEvents();
}

// The busy check comes first, so the main window is not asked about pending edits during a load.
// Without a main window only the busy check counts.
bool TfmSmtable::allowMove() const
{
    return !BusyFlag && (!fmAMain || fmAMain->ConfirmPendingEdits());
}

// --- loading ---

void TfmSmtable::LoadTab(int tab)
{
    // The load methods return nothing and report a failure through this member alone, so it has to
    // be cleared before each of them. A method that returns early for lack of an employee or
    // section leaves it false, and the tab then counts as fresh.
    m_loadFailed = false;
    switch (tab) {
    case 0:
        LoadDailyTab();
        break;
    case 1:
        LoadMonthTab();
        break;
    case 2:
        LoadMonthlyTab();
        break;
    case 3:
        LoadYearTab();
        break;
    case 4:
        LoadPatternTab();
        break;
    case 5:
        LoadSectionTab();
        break;
    case 6:
        LoadBelongTab();
        break;
    default:
        return;
    }
    // A failed or stopped load is not fresh: the next showing loads again.
    ViewFresh[ViewIndex::SummaryFirstTab + tab] = !m_loadFailed;
}

// Callers pass whether the query is closed, not whether it gave 0 rows: the summary routines
// return 0 for an empty result as well as for an error, but only an error closes the query. A call
// with false does not undo a failure noted before.
void TfmSmtable::noteFailure(bool failed)
{
    if (!failed)
        return;
    m_loadFailed = true;
    m_aborted = m_aborted || SummaryQueryAborted();
}

void TfmSmtable::LoadDailyTab()
{
    // A shop without staff shows no days, also after one that had some.
    if (ComboBox4->currentText().isEmpty()) {
        ShowNoSummaryData(NitijiGrid);
        SetUpDailyGrid(NitijiGrid);
        return;
    }
    TabLoad load(this, 0);
    const TPeriod p = DateTimePicker5->period();
    // The count includes the total row, which comes only together with days: 20 days give 21, no
    // days give 0. So the test below is against 0, not 1.
    const int rows = OpenDailySummary(employeeCode(ComboBox4), *tbSumNitiji, p.Start, p.End);
    noteFailure(!tbSumNitiji->isActive());
    if (rows != 0)
        FillDailyGrid(NitijiGrid, *tbSumNitiji, planChosen(0));
    else
        ShowNoSummaryData(NitijiGrid);
    SetUpDailyGrid(NitijiGrid);
    load.finish();
}

void TfmSmtable::LoadMonthTab()
{
    // The grid keeps what it shows when no section is chosen.
    if (SectionMonth->currentText().isEmpty())
        return;
    TabLoad load(this, 1);
    const TPeriod p = DateTimePicker6->period();
    // The total row is there even when nobody has rows, so 1 means no employees and 12 employees
    // give 13. Hence the test for more than 1; the year tab tests the same way.
    const int rows
        = OpenMonthSummary(SectionMonth->currentText(), ComboBox1->currentIndex(), p.Start, p.End, *tbSumMonth);
    noteFailure(!tbSumMonth->isActive());
    if (rows > 1)
        FillMonthGrid(TukiGrid, *tbSumMonth, planChosen(1));
    else
        ShowNoSummaryData(TukiGrid);
    load.finish();
}

void TfmSmtable::LoadMonthlyTab()
{
    if (ComboBox5->currentText().isEmpty()) {
        m_monthlyLines.clear();
        ShowNoSummaryData(GetujiGrid);
        return;
    }
    TabLoad load(this, 2);
    const TPeriod p = DateTimePicker7->period();
    // The routine appends to the list; without this a second load would leave 26 lines instead of
    // 13.
    m_monthlyLines.clear();
    const int found = BuildEmployeeMonthlyRows(employeeCode(ComboBox5), planChosen(2), p.Start, p.End, m_monthlyLines);
    SetUpMonthlyGrid(GetujiGrid, planChosen(2));
    // 0 is no failure: the 13 lines are there, with empty figures. Only -1 is an error, after
    // which the list may hold the lines written before it, so it is cleared.
    if (found >= 0) {
        FillMonthlyGrid(GetujiGrid, m_monthlyLines);
    } else {
        m_loadFailed = true;
        m_monthlyLines.clear();
        ShowNoSummaryData(GetujiGrid);
    }
    load.finish();
}

void TfmSmtable::LoadYearTab()
{
    TabLoad load(this, 3);
    int rows = 0;
    if (!SectionYear->currentText().isEmpty()) {
        const TPeriod p = DateTimePicker9->period();
        rows = OpenYearSummary(SectionYear->currentText(), ComboBox2->currentIndex(), p.Start, p.End, *tbSumYear);
        noteFailure(!tbSumYear->isActive());
    } else {
        // Closes the rows of an earlier load, so that RefillTab does not find them when the side
        // is switched.
        tbSumYear->close();
    }
    if (rows > 1 && tbSumYear->isActive())
        FillYearGrid(YearGrid, *tbSumYear, planChosen(3));
    else
        ShowNoSummaryData(YearGrid);
    load.finish();
}

void TfmSmtable::LoadPatternTab()
{
    TabLoad load(this, 4);
    int rows = 0;
    if (!SectionPattern->currentText().isEmpty()) {
        const TPeriod p = DateTimePicker8->period();
        // Rows above 1 are needed here too, since the total row is counted. A result of exactly 1
        // would be a total without any shift.
        rows = OpenPatternSummary(
            SectionPattern->currentText(), planChosen(4), p.Start, p.End, ComboBox3->currentIndex(), *tbSumPatten);
        noteFailure(!tbSumPatten->isActive());
    } else {
        tbSumPatten->close();
    }
    if (rows > 1 && tbSumPatten->isActive())
        FillPatternGrid(PatternGrid, *tbSumPatten, planChosen(4));
    else
        ShowNoSummaryData(PatternGrid);
    load.finish();
}

void TfmSmtable::LoadSectionTab()
{
    TabLoad load(this, 5);
    const TPeriod p = BumonTimePicker->period();
    int rows = 0;
    // The only summary routine that lets its errors through. A stop by the user arrives as an
    // exception as well and is noted as a failure, but gets no error message. In both cases rows
    // stays 0 and the grid is shown empty.
    try {
        rows = OpenSectionSummary(p.Start, p.End, *tbSumBumon);
    } catch (const std::exception &e) {
        noteFailure(true);
        if (!SummaryQueryAborted())
            ShowDatabaseError(e);
    }
    // This summary has no total row, so a single row is already a section to show.
    if (rows != 0)
        FillSectionGrid(StrGridEx1, *tbSumBumon, planChosen(5));
    else
        ShowNoSummaryData(StrGridEx1);
    load.finish();
}

void TfmSmtable::LoadBelongTab()
{
    TabLoad load(this, 6);
    const TPeriod p = DateTimePicker1->period();
    const int rows = OpenBelongSummary(SectionBelong->currentText(), p.Start, p.End, *tbSumBelong);
    // Tells a failed query from a section without figures; both return 0 rows, and only the first
    // leaves the tab to be loaded again at the next showing.
    noteFailure(!tbSumBelong->isActive());
    if (rows != 0)
        FillBelongGrid(StrGridEx2, *tbSumBelong, planChosen(6));
    else
        ShowNoSummaryData(StrGridEx2);
    load.finish();
}

// --- choices ---

void TfmSmtable::choiceChanged(int tab)
{
    if (BusyFlag)
        return;
    // LoadMonthTab makes the same check, but by then LoadTab would mark the tab as fresh.
    // Returning here leaves the flag as it was.
    if (tab == 1 && SectionMonth->currentText().isEmpty())
        return;
    // Called directly, so the load runs even though the tab is marked fresh.
    LoadTab(tab);
}

void TfmSmtable::sideChanged(int tab)
{
    if (BusyFlag)
        return;
    // The monthly figures are computed per side; the others are all loaded.
    if (tab == 2)
        LoadTab(tab);
    else
        RefillTab(tab);
}

// Redraws a tab for the chosen side from the rows its query still holds, without running the
// query. Tab 2 has no such rows and falls to the default; sideChanged loads it again instead.
void TfmSmtable::RefillTab(int tab)
{
    const bool plan = planChosen(tab);
    // The number is how many rows may be there without any figures: 1 where the total row always
    // comes (month, year, pattern), 0 elsewhere. A month query holding just its total row gives 1
    // > 1, false, so only the headings are set up for the side.
    const auto hasRows = [](const DbQuery *q, int above) { return q->isActive() && q->recordCount() > above; };
    switch (tab) {
    case 0:
        if (!ComboBox4->currentText().isEmpty() && hasRows(tbSumNitiji, 0))
            FillDailyGrid(NitijiGrid, *tbSumNitiji, plan);
        break;
    case 1:
        if (hasRows(tbSumMonth, 1))
            FillMonthGrid(TukiGrid, *tbSumMonth, plan);
        else
            SetUpMonthGrid(TukiGrid, plan);
        break;
    case 3:
        if (!SectionYear->currentText().isEmpty() && hasRows(tbSumYear, 1))
            FillYearGrid(YearGrid, *tbSumYear, plan);
        else
            SetUpYearGrid(YearGrid, plan);
        break;
    case 4:
        if (!SectionPattern->currentText().isEmpty() && hasRows(tbSumPatten, 1))
            FillPatternGrid(PatternGrid, *tbSumPatten, plan);
        break;
    case 5:
        if (hasRows(tbSumBumon, 0))
            FillSectionGrid(StrGridEx1, *tbSumBumon, plan);
        break;
    case 6:
        if (hasRows(tbSumBelong, 0))
            FillBelongGrid(StrGridEx2, *tbSumBelong, plan);
        break;
    default:
        break;
    }
    grid(tab)->viewport()->update();
}

// --- employee search ---

void TfmSmtable::eSearchExecute()
{
    const int tab = activePage();
    // Only these two tabs have an employee box to receive the result.
    if (tab != 0 && tab != 2)
        return;
    const QString code = SearchEmployeeCode(this);
    if (code.isEmpty())
        return;
    QComboBox *box = tab == 0 ? ComboBox4 : ComboBox5;
    // By code: two employees may share a name.
    for (int i = 0; i < box->count(); ++i) {
        const TMyObj *item = comboObject(box, i);
        if (item && item->Code == code) {
            box->setCurrentIndex(i);
            // Setting the index does not raise activated, so the load must be started here. If the
            // code is not in the list, which holds the staff of the period shown, the box and grid
            // stay as they are.
            LoadTab(tab);
            return;
        }
    }
}

// --- CSV ---

void TfmSmtable::ExportPatternCsv()
{
    exportCsv(4);
}

void TfmSmtable::ExportSectionCsv()
{
    exportCsv(5);
}

void TfmSmtable::ExportBelongCsv()
{
    exportCsv(6);
}

// Proposes a name from the tab, the month, the side and, where the tab has one, the section. On
// tab 4 with the planned side, section "A/B" ends the name with "予定_A_B.csv".
QString TfmSmtable::csvFileName(int tab) const
{
    const QString month = picker(tab)->date().toString(QStringLiteral("yyyyMM"));
    const bool plan = planChosen(tab);
    const auto sectionPart = [](const QComboBox *box) {
        const QString text = box->currentText();
        // A section name must not make a folder of the proposed name.
        return text == AllSections ? QStringLiteral("全部門") : QString(text).replace(u'/', u'_').replace(u'\\', u'_');
    };
    switch (tab) {
    case 4:
        return QStringLiteral("パターン集計") + month + (plan ? QStringLiteral("予定_") : QStringLiteral("実績_"))
            + sectionPart(SectionPattern) + QStringLiteral(".csv");
    case 5:
        return QStringLiteral("部門集計") + month + (plan ? QStringLiteral("予定") : QStringLiteral("実績"))
            + QStringLiteral(".csv");
    case 6:
        return QStringLiteral("所属集計") + month + (plan ? QStringLiteral("予定_") : QStringLiteral("実績_"))
            + sectionPart(SectionBelong) + QStringLiteral(".csv");
    default:
        return QString();
    }
}

// Writes the cells as the grid shows them, so the file holds the chosen side only, in the
// displayed order and format.
void TfmSmtable::exportCsv(int tab)
{
    const TStrGridEx *g = grid(tab);
    QList<QStringList> records;
    // The heading is taken from the column captions. Data starts at grid row 2, so a grid of two
    // rows or fewer gives a file with the heading alone.
    QStringList heading;
    for (int c = 0; c < g->ColCount(); ++c)
        heading << g->GridColumns()->GetItem(c)->Caption();
    records << heading;
    // The totals row is not written.
    for (int r = 2; r < g->RowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < g->ColCount(); ++c)
            fields << g->Cells(c, r);
        records << fields;
    }
    Dialogs::SaveOptions options;
    options.defaultSuffix = QStringLiteral("csv");
    options.replaceSuffix = true;
    const QString file = Dialogs::getSaveFileName(
        QStringLiteral("名前を付けて保存"), csvFileName(tab), QStringLiteral("CSVファイル (*.csv)"), options);
    // An empty name means the dialog was cancelled; no file has been touched at this point.
    if (file.isEmpty())
        return;
    // The writer is opened, filled and closed inside the try, so an exception from any of these
    // steps is reported. Handlers are tried in order, so the one for file errors has to stand
    // before the general one.
    try {
        CsvWriter writer(file);
        for (const QStringList &fields : std::as_const(records))
            writer.writeRecord(fields);
        writer.close();
    } catch (const EInOutError &e) {
        // The writer's own text names the file.
        ShowDatabaseError(Exception(e.message()));
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

// --- look ---

void TfmSmtable::ApplyBorderColor()
{
    // Colours everything from the theme's border colour and can be run again when that changes. It
    // needs the widgets of buildForm.
    const TColor b = themeBorderColor();
    const TColor light = BlendColor(150, clWhite, b);
    setPanelColor(FormPanel, light);
    for (int tab = 0; tab < TabCount; ++tab) {
        TLabelBtn *today = picker(tab)->todayButton();
        today->setShapeAroundColor(b);
        if (fmAMain)
            today->setHotTrackColor(fmAMain->XPColorMap1.SelectedColor);
        SetGridColorScheme(grid(tab), b);
    }
    // The strips fill their own background and so would not follow the form panel's colour; they
    // are given the same one.
    for (QWidget *strip : {Panel27, Panel47, Panel52, Panel81, Panel53, Panel3, Panel7})
        setPanelColor(strip, light);
}
