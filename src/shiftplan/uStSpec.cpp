/*
 * Runs the planned-shift screen in three views, kept in m_viewMode: 0 by day, 1 by person, 2 by
 * month. The constructor builds the controls first, then the queries and the grid handlers.
 * Showing the screen runs PrepareScreen and ReloadView unless its data is still marked fresh. A
 * new date, view or filter first has to pass confirmPendingEdits and then ends in LoadCurrentView.
 * Handlers that load test BusyFlag and hold a BusyGuard, and IniSettings carries the user's
 * choices from one showing to the next.
 */
#include "shiftplan/uStSpec.h"

#include "controls/DisPanel.h"
#include "controls/LabelBtn.h"
#include "controls/StrGridEx.h"
#include "core/ClosingPeriods.h"
#include "core/ColorUtils.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/SlotList.h"
#include "core/SmallRoutines.h"
#include "core/StaffQueries.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shiftplan/StSpecDaysPicker.h"
#include "shiftplan/uSpecSitei.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString DisplaySection = QStringLiteral("Display");
const QString LayoutSection = QStringLiteral("Layout");

// The three ini readers return the caller's default when there is no IniSettings object, so the
// screen can be laid out without one.
bool iniBool(const QString &key, bool defaultValue = false)
{
    return IniSettings ? IniSettings->readBool(DisplaySection, key, defaultValue) : defaultValue;
}

int iniInt(const QString &key, int defaultValue)
{
    return IniSettings ? IniSettings->readInteger(DisplaySection, key, defaultValue) : defaultValue;
}

QString iniText(const QString &key, const QString &defaultValue)
{
    return IniSettings ? IniSettings->readString(DisplaySection, key, defaultValue) : defaultValue;
}

// Returns the widget it has named, so that creation, naming and assignment fit in one expression.
// Being a template, it keeps the concrete type, and it serves queries and actions as well as
// widgets.
template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Grids start without fixed rows or columns. The caption, man-hour and month grids get their
// header rows afterwards from the code that builds them.
TStrGridEx *grid(QWidget *parent, const char *name, int cols, int rows)
{
    auto *g = named(new TStrGridEx(parent), name);
    // The grids sit edge to edge; a grid's client width is its width unless
    // it shows a scroll bar.
    g->setFrameShape(QFrame::NoFrame);
    g->setFixedCols(0);
    g->setFixedRows(0);
    g->setColCount(cols);
    g->setRowCount(rows);
    return g;
}

QComboBox *dropDown(QWidget *parent, const char *name)
{
    auto *box = named(new QComboBox(parent), name);
    box->setEditable(false);
    return box;
}

void setCaption(TStrGridEx *g, int col, const QString &text)
{
    g->GridColumns()->GetItem(col)->setCaption(text);
}

// The layout installs itself on w, and a widget can have one layout, so call this or row() once
// per widget. Zero margins and spacing keep stacked grids aligned with those in the neighbouring
// columns.
QVBoxLayout *column(QWidget *w)
{
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

QHBoxLayout *row(QWidget *w)
{
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation and destruction

TfmStSpec::TfmStSpec(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("fmStSpec"));
    setWindowTitle(QStringLiteral("予定シフト"));
    // The controls must exist before the lines below, which set the date of SpecDaysPicker.
    createControls();
    // FormCreate
    m_viewMode = 0;
    m_editState = 3;
    m_shownDate = Clock::today();
    SpecDaysPicker->setDate(m_shownDate);
    // The queries are children of this widget and go away with it. Without a data module they get
    // a null database, so the screen can still be constructed.
    tbSpecEmp = named(new DbQuery(dm1 ? dm1->dbDatabase1 : nullptr, this), "tbSpecEmp");
    tbAnalysis = named(new DbQuery(dm1 ? dm1->dbDatabase1 : nullptr, this), "tbAnalysis");
    memSpec = named(new DbQuery(dm1 ? dm1->dbDatabase1 : nullptr, this), "memSpec");
    memTimeCard = named(new DbQuery(dm1 ? dm1->dbDatabase1 : nullptr, this), "memTimeCard");
    tbStaff = named(new DbQuery(dm1 ? dm1->dbDatabase1 : nullptr, this), "tbStaff");
    // Unlike the queries around it, this table lives in the memory database and so does not depend
    // on dm1.
    LocaltbPattern
        = named(new DbTable(DbDatabase::memoryDatabase(), QStringLiteral("clsPattern"), this), "LocaltbPattern");
    tbTimeNum = named(new DbQuery(dm1 ? dm1->dbDatabase1 : nullptr, this), "tbTimeNum");
    tbSpecYosoku = named(new DbQuery(dm1 ? dm1->dbDatabase1 : nullptr, this), "tbSpecYosoku");
    installGridHandlers();
    installMonthHandlers();
    // The period paste's dialog comes with the screen rather than with the
    // program's start: the main window owns it when there is one.
    ensureSpecSitei(fmAMain ? static_cast<QWidget *>(fmAMain) : this);
}

TfmStSpec::~TfmStSpec()
{
    // FormDestroy
    try {
        // Qt deletes the child widgets after this body has run, so the settings can still be read
        // from the controls, and the row and combo objects can still be reached through their
        // grids and boxes. An exception must not leave a destructor, hence the catch of
        // everything.
        SaveSettings();
        freeRowObjects();
        FreeMonthCells();
        FreeComboObjects(EmpItem);
        for (DbDataSet *set : {static_cast<DbDataSet *>(LocaltbPattern), static_cast<DbDataSet *>(memSpec),
                 static_cast<DbDataSet *>(memTimeCard)})
            set->close();
    } catch (...) {
        // The program is ending; nothing is left to report to.
    }
    if (fmStSpec == this)
        fmStSpec = nullptr;
}

// Column 0 of EditGrid2 carries the row's TMyData. A row outside the grid gives null instead of a
// bad access, so callers can probe a row, as JumpToEmployeeDay does with row 0, but must test the
// result.
TMyData *TfmStSpec::rowData(int row) const
{
    if (row < 0 || row >= EditGrid2->RowCount())
        return nullptr;
    return EditGrid2->objectAt<TMyData>(0, row);
}

void TfmStSpec::freeRowObjects()
{
    // Every row that ever held an object, also those beyond the shown count.
    for (int r = 0; r < qMax(EditGrid2->RowCount(), m_rowObjectRows); ++r) {
        // With 5 rows shown and m_rowObjectRows at 8, the loop runs from 0 to 7. The cell is
        // cleared straight after the delete, so a second call finds no stale pointer to delete
        // again.
        delete EditGrid2->objectAt<TMyData>(0, r);
        EditGrid2->setObjects(0, r, nullptr);
    }
    m_rowObjectRows = 0;
}

// ---------------------------------------------------------------------------
// Controls

void TfmStSpec::createControls()
{
    auto *outer = column(this);
    outer->addWidget(createTopBar());
    auto *body = new QWidget(this);
    auto *bodyLayout = row(body);
    bodyLayout->addWidget(createLeftColumn());
    // The day and month areas share one horizontal layout with equal stretch. BuildViewLayout
    // shows one and hides the other, and the visible one takes the full width beside the left
    // column.
    BaseCPanel = createDayArea();
    MonthCPanel = createMonthArea();
    bodyLayout->addWidget(BaseCPanel, 1);
    bodyLayout->addWidget(MonthCPanel, 1);
    MonthCPanel->hide();
    outer->addWidget(body, 1);
}

QWidget *TfmStSpec::createTopBar()
{
    auto *bar = named(new QWidget(this), "Panel1");
    auto *layout = column(bar);
    auto *line1 = new QHBoxLayout;
    line1->setContentsMargins(4, 2, 4, 2);
    line1->setSpacing(4);
    layout->addLayout(line1);

    Label2 = named(new QLabel(QStringLiteral("日付"), bar), "Label2");
    // A QLabel has no click signal of its own, so eventFilter watches for the mouse release and
    // calls Label2Click.
    Label2->installEventFilter(this);
    SpecDaysPicker = named(new TSpecDaysPicker(bar), "SpecDaysPicker");
    UpDown11 = named(new TSpecUpDown(bar), "UpDown11");
    LabelBtn1 = named(new TLabelBtn(bar), "LabelBtn1");
    LabelBtn1->setCaption(QStringLiteral("今日"));
    LabelBtn1->setMinimumWidth(36);
    line1->addWidget(Label2);
    line1->addWidget(SpecDaysPicker);
    line1->addWidget(UpDown11);
    line1->addWidget(LabelBtn1);

    BumonPanel = named(new QWidget(bar), "BumonPanel");
    auto *bumon = row(BumonPanel);
    bumon->addWidget(new QLabel(QStringLiteral("   社員"), BumonPanel));
    EmpItem = dropDown(BumonPanel, "EmpItem");
    EmpItem->setMinimumWidth(140);
    bumon->addWidget(EmpItem);
    line1->addWidget(BumonPanel);

    ToolBar1 = named(new QToolBar(bar), "ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The member is taken by reference because the action is created in here. The screen is the
    // action's parent; the tool bar just displays it, and the hint becomes its tool tip.
    auto makeAction = [this](QAction *&member, const char *name, const QString &caption, const QString &hint) {
        member = named(new QAction(caption, this), name);
        member->setToolTip(hint);
        ToolBar1->addAction(member);
    };
    makeAction(eSearch, "eSearch", QStringLiteral("検索"), QStringLiteral("社員検索"));
    makeAction(eHopeCopy, "eHopeCopy", QStringLiteral("希望シフト貼付"),
        QStringLiteral("希望貼付：希望シフト通りに貼付けます"));
    makeAction(eSpecCopy, "eSpecCopy", QStringLiteral("定時登録"),
        QStringLiteral("定時登録：表示しているスケジュールを登録します"));
    makeAction(eSpecPast, "eSpecPast", QStringLiteral("定時貼付"),
        QStringLiteral("定時貼付：登録したスケジュールを貼付けします"));
    makeAction(eSpecPast2, "eSpecPast2", QStringLiteral("指定日貼付"),
        QStringLiteral("指定日貼付：登録したスケジュールを指定日に貼付けします"));
    makeAction(eSort01, "eSort01", QStringLiteral("初期表示順"), QStringLiteral("初期表示順で表示"));
    makeAction(eSort03, "eSort03", QStringLiteral("予定時刻順"), QStringLiteral("予定出社順に並べ替えます"));
    makeAction(eSort05, "eSort05", QStringLiteral("希望時刻順"), QStringLiteral("希望出社順に並べ替えます"));
    makeAction(eCalc, "eCalc", QStringLiteral("賃金再計算"), QStringLiteral("賃金再計算"));
    makeAction(eLockPage, "eLockPage", QStringLiteral("確定ロック"),
        QStringLiteral("確定ロック：確定したシフトをロックします"));
    eLockPage->setVisible(false);
    connect(eSearch, &QAction::triggered, this, [this] { SearchEmployee(); });
    connect(eHopeCopy, &QAction::triggered, this, [this] { PasteWishes(); });
    connect(eSpecCopy, &QAction::triggered, this, [this] { RegisterRegularSchedule(); });
    connect(eSpecPast, &QAction::triggered, this, [this] { PasteRegularSchedule(); });
    connect(eSpecPast2, &QAction::triggered, this, [this] { PasteRegularScheduleToPeriod(); });
    connect(eSort01, &QAction::triggered, this, [this] { SortInitialOrder(); });
    connect(eSort03, &QAction::triggered, this, [this] { SortByPlannedTime(); });
    connect(eSort05, &QAction::triggered, this, [this] { SortByWishedTime(); });
    connect(eCalc, &QAction::triggered, this, [this] { RecalcAllRows(); });
    line1->addWidget(ToolBar1, 1);

    auto *line2 = new QHBoxLayout;
    line2->setContentsMargins(4, 0, 4, 2);
    line2->setSpacing(6);
    layout->addLayout(line2);
    // A QButtonGroup is exclusive by default, so checking one of the four column sets releases the
    // one before it. Btn_Shift is checked below to give the group a starting choice.
    auto *columnSets = new QButtonGroup(bar);
    auto makeSetButton = [&](QToolButton *&member, const char *name, const QString &caption) {
        member = named(new QToolButton(bar), name);
        member->setText(caption);
        member->setCheckable(true);
        member->setAutoRaise(true);
        columnSets->addButton(member);
        line2->addWidget(member);
        connect(member, &QToolButton::clicked, this, [this] { Btn_ShiftClick(); });
    };
    makeSetButton(Btn_Shift, "Btn_Shift", QStringLiteral("予定"));
    makeSetButton(Btn_Kin, "Btn_Kin", QStringLiteral("実績"));
    makeSetButton(Btn_Memo, "Btn_Memo", QStringLiteral("備考"));
    makeSetButton(Btn_Bun, "Btn_Bun", QStringLiteral("分析"));
    Btn_Shift->setChecked(true);
    line2->addSpacing(12);

    RadioButton1 = named(new QRadioButton(QStringLiteral("日別"), bar), "RadioButton1");
    RadioButton2 = named(new QRadioButton(QStringLiteral("個人別"), bar), "RadioButton2");
    RadioButton3 = named(new QRadioButton(QStringLiteral("月別"), bar), "RadioButton3");
    RadioButton1->setChecked(true);
    for (QRadioButton *b : {RadioButton1, RadioButton2, RadioButton3}) {
        line2->addWidget(b);
        // The signal is clicked, which a setChecked call does not emit. That lets selectViewButton
        // put a button back without starting another change of view.
        connect(b, &QRadioButton::clicked, this, [this, b] { RadioButton1Click(b); });
    }
    line2->addSpacing(12);
    PositionNum = named(new QCheckBox(QStringLiteral("標準人員"), bar), "PositionNum");
    GraphChk = named(new QCheckBox(QStringLiteral("人員チャート"), bar), "GraphChk");
    Visitor = named(new QCheckBox(QStringLiteral("人時管理"), bar), "Visitor");
    line2->addWidget(PositionNum);
    line2->addWidget(GraphChk);
    line2->addWidget(Visitor);
    // These boxes also react to clicked alone. InitializeLayout can therefore untick GraphChk and
    // Visitor without running their handlers, and has to hide the panels itself.
    connect(PositionNum, &QCheckBox::clicked, this, [this] { PositionNumClick(); });
    connect(GraphChk, &QCheckBox::clicked, this, [this] { GraphChkClick(); });
    connect(Visitor, &QCheckBox::clicked, this, [this] { VisitorClick(); });

    Label12 = named(new QLabel(QStringLiteral("行事："), bar), "Label12");
    ShiftMemo = named(new QLabel(bar), "ShiftMemo");
    ShiftMemo->setMinimumWidth(160);
    line2->addSpacing(12);
    line2->addWidget(Label12);
    line2->addWidget(ShiftMemo, 1);

    MonthEditCheck = named(new QCheckBox(QStringLiteral("月別編集モード"), bar), "MonthEditCheck");
    WorktotalCheck = named(new QCheckBox(QStringLiteral("勤務集計表示"), bar), "WorktotalCheck");
    CellLock = named(new QCheckBox(QStringLiteral("セルロック"), bar), "CellLock");
    line2->addWidget(MonthEditCheck);
    line2->addWidget(WorktotalCheck);
    line2->addWidget(CellLock);
    line2->addStretch(1);

    connect(SpecDaysPicker, &TSpecDaysPicker::closeUp, this, [this] { SpecDaysPickerCloseUp(); });
    // A load request is passed on as Return, the same path as closing the picker's calendar.
    // SpecDaysPickerKeyUp ignores the key value.
    connect(SpecDaysPicker, &TSpecDaysPicker::loadRequested, this, [this] { SpecDaysPickerKeyUp(Qt::Key_Return); });
    connect(SpecDaysPicker, &TSpecDaysPicker::entered, this, [this] { SpecDaysPickerEnter(); });
    // The click just records the direction in UpDownForward. The step itself is taken on mouseUp,
    // which also brings the modifier keys, so a change to one of these handlers concerns the
    // other.
    connect(UpDown11, &TSpecUpDown::clicked, this, [this](bool forward) { UpDown11Click(forward); });
    connect(
        UpDown11, &TSpecUpDown::mouseUp, this, [this](Qt::KeyboardModifiers modifiers) { UpDown11MouseUp(modifiers); });
    connect(LabelBtn1, &TCustomLabel::clicked, this, [this] { LabelBtn1Click(); });
    connect(EmpItem, &QComboBox::activated, this, [this] { EmpItemSelect(); });
    return bar;
}

QWidget *TfmStSpec::createLeftColumn()
{
    auto *left = named(new QWidget(this), "Panel3");
    left->setFixedWidth(150);
    auto *layout = column(left);

    Dispanel1 = named(new TDispanel(left), "Dispanel1");
    Dispanel1->setCaption(QStringLiteral("属性"));
    Dispanel1->setFixedHeight(22);
    Dispanel1->installEventFilter(this);
    auto *headerIcons = row(Dispanel1);
    headerIcons->addStretch(1);
    Image2 = named(new QLabel(QStringLiteral("▲"), Dispanel1), "Image2");
    Image3 = named(new QLabel(QStringLiteral("▼"), Dispanel1), "Image3");
    Image2->installEventFilter(this);
    Image3->installEventFilter(this);
    headerIcons->addWidget(Image2);
    headerIcons->addWidget(Image3);
    headerIcons->addSpacing(4);
    layout->addWidget(Dispanel1);

    Panel5 = named(new QWidget(left), "Panel5");
    auto *filters = column(Panel5);
    filters->setContentsMargins(4, 2, 4, 2);
    filters->setSpacing(2);
    // Adds a caption and its combo box to the filter panel, in call order. The panel has a fixed
    // height, so InitializeLayout and Dispanel1Click must be kept in step with the number of
    // filters added here.
    auto addFilter = [&](QComboBox *&member, const char *name, const QString &caption) {
        filters->addWidget(new QLabel(caption, Panel5));
        member = dropDown(Panel5, name);
        filters->addWidget(member);
    };
    addFilter(SectionItem, "SectionItem", QStringLiteral("部門"));
    addFilter(BelongItem, "BelongItem", QStringLiteral("所属"));
    addFilter(WSchItem, "WSchItem", QStringLiteral("ﾜｰｸｽｹｼﾞｭｰﾙ"));
    addFilter(WorkItem, "WorkItem", QStringLiteral("作業人員ﾁｬｰﾄ"));
    filters->addStretch(1);
    WSchItem->addItems({QStringLiteral("所属"), QStringLiteral("作業")});
    layout->addWidget(Panel5);
    // Section and belonging share one handler, since a change of either needs the group totals
    // rebuilt and the rows loaded again.
    connect(SectionItem, &QComboBox::activated, this, [this] { SectionItemSelect(); });
    connect(BelongItem, &QComboBox::activated, this, [this] { SectionItemSelect(); });
    connect(WSchItem, &QComboBox::activated, this, [this] { WSchItemSelect(); });
    connect(WorkItem, &QComboBox::activated, this, [this] { WorkItemSelect(); });

    WorkSelectPanel = named(new QWidget(left), "WorkSelectPanel");
    auto *work = column(WorkSelectPanel);
    Dispanel2 = named(new TDispanel(WorkSelectPanel), "Dispanel2");
    Dispanel2->setCaption(QStringLiteral("作業"));
    Dispanel2->setFixedHeight(22);
    WorkBtnPanel = grid(WorkSelectPanel, "WorkBtnPanel", 5, 2);
    WorkBtnPanel->setColWidths(0, 20);
    WorkBtnPanel->setColWidths(1, 110);
    // Columns 2 to 4 carry the code, font colour and brush colour that BuildWorkPalette writes as
    // text. The width of -1 keeps them out of sight while the cells stay readable.
    for (int c = 2; c < 5; ++c)
        WorkBtnPanel->setColWidths(c, -1);
    WorkBtnPanel->setDefaultRowHeight(20);
    WorkBtnPanel->GridColumns()->GetItem(1)->setAlignment(taLeftJustify);
    WorkBtnPanel->setOptions(WorkBtnPanel->Options() | goRowSelect);
    work->addWidget(Dispanel2);
    work->addWidget(WorkBtnPanel, 1);
    layout->addWidget(WorkSelectPanel, 1);

    PatternPanel = named(new QWidget(left), "PatternPanel");
    auto *pattern = column(PatternPanel);
    Dispanel3 = named(new TDispanel(PatternPanel), "Dispanel3");
    Dispanel3->setCaption(QStringLiteral("勤務パターン"));
    Dispanel3->setFixedHeight(22);
    tbPatternGrid = grid(PatternPanel, "tbPatternGrid", 5, 1);
    tbPatternGrid->setColWidths(0, 8);
    tbPatternGrid->setColWidths(1, 50);
    tbPatternGrid->setColWidths(2, -1);
    tbPatternGrid->setColWidths(3, -1);
    tbPatternGrid->setColWidths(4, 80);
    tbPatternGrid->GridColumns()->GetItem(1)->setAlignment(taCenter);
    tbPatternGrid->GridColumns()->GetItem(4)->setAlignment(taLeftJustify);
    {
        // The time span ("22:00～30:00") fits its column in the small font of
        // the other figures.
        GridFont span = tbPatternGrid->GridColumns()->GetItem(4)->Font();
        span.font.setFamily(QStringLiteral("Tahoma"));
        span.font.setPointSize(8);
        tbPatternGrid->GridColumns()->GetItem(4)->setFont(span);
    }
    tbPatternGrid->setOptions(tbPatternGrid->Options() | goRowSelect);
    pattern->addWidget(Dispanel3);
    pattern->addWidget(tbPatternGrid, 1);
    layout->addWidget(PatternPanel, 1);
    // This panel shares the column with WorkSelectPanel. BuildViewLayout shows the patterns in the
    // month view and the work palette in the other two.
    PatternPanel->hide();
    return left;
}

QWidget *TfmStSpec::createDayArea()
{
    auto *base = named(new QWidget(this), "BaseCPanel");
    auto *layout = column(base);

    TopPanel = named(new QWidget(base), "TopPanel");
    // The day's figures run across the top, wider than the name column; the
    // hourly rows lie under them, aligned with the three columns below.
    auto *topColumn = column(TopPanel);
    NinjiGrid0 = grid(TopPanel, "NinjiGrid0", 12, 3);
    NinjiGrid0->setDefaultRowHeight(16);
    // Three rows of 16 pixels and 3 pixels more make 51. The height is fixed, so changing the row
    // count or the row height means changing this sum too.
    NinjiGrid0->setFixedHeight(3 * 16 + 3);
    topColumn->addWidget(NinjiGrid0);
    auto *hourly = new QWidget(TopPanel);
    topColumn->addWidget(hourly, 1);
    auto *top = row(hourly);
    TLPanel = named(new QWidget(hourly), "TLPanel");
    auto *tl = row(TLPanel);
    NinjiGrid1 = grid(TLPanel, "NinjiGrid1", 2, 7);
    tl->addWidget(NinjiGrid1);
    CCPanel = named(new QWidget(hourly), "CCPanel");
    NinjiGrid2 = grid(CCPanel, "NinjiGrid2", 30, 7);
    auto *hours = row(CCPanel);
    hours->addWidget(NinjiGrid2, 1);
    // Narrowed to whole hours, the grid stays level with the hours below.
    hours->addStretch();
    TRPanel = named(new QWidget(hourly), "TRPanel");
    NinjiGrid3 = grid(TRPanel, "NinjiGrid3", 5, 7);
    row(TRPanel)->addWidget(NinjiGrid3);
    // Row 0 of the man-hour grids is their header: the day's figures, the
    // hours and the two day parts are headed by their captions.
    for (TStrGridEx *g : {NinjiGrid0, NinjiGrid1, NinjiGrid2, NinjiGrid3})
        g->setFixedRows(1);
    const QStringList figures
        = {QStringLiteral("売上高"), QStringLiteral("来客数"), QStringLiteral("客単価"), QStringLiteral("労働時間"),
            QStringLiteral("人時売上高"), QStringLiteral("人時接客数"), QStringLiteral("人時生産性"),
            QStringLiteral("人時時給"), QStringLiteral("人件費率"), QStringLiteral("労働分配率")};
    // The first two columns have no figure caption, hence the offset: figure 0 goes to column 2
    // and the tenth, i = 9, to column 11, the last of the twelve.
    for (int i = 0; i < figures.size(); ++i)
        setCaption(NinjiGrid0, i + 2, figures.at(i));
    setCaption(NinjiGrid3, 0, QStringLiteral("昼"));
    setCaption(NinjiGrid3, 1, QStringLiteral("夜"));
    top->addWidget(TLPanel);
    top->addWidget(CCPanel, 1);
    top->addWidget(TRPanel);
    // Height 0 keeps the man-hour area closed until VisitorClick opens it to 170.
    TopPanel->setFixedHeight(0);
    layout->addWidget(TopPanel);

    auto *columns = new QWidget(base);
    auto *cols = row(columns);
    layout->addWidget(columns, 1);

    LPanel = named(new QWidget(columns), "LPanel");
    LPanel->setFixedWidth(170);
    auto *l = column(LPanel);
    CaptionGrid1 = grid(LPanel, "CaptionGrid1", 11, 2);
    CaptionGrid1->setFixedRows(1);
    CaptionGrid1->setFixedHeight(22);
    EditGrid1 = grid(LPanel, "EditGrid1", 11, 1);
    PaintPanel1 = named(new QWidget(LPanel), "PaintPanel1");
    Label1 = named(new QLabel(PaintPanel1), "Label1");
    row(PaintPanel1)->addWidget(Label1);
    workGrid1 = grid(LPanel, "workGrid1", 3, 2);
    totalGrid1 = grid(LPanel, "totalGrid1", 3, 3);
    TabSet1 = named(new QTabBar(LPanel), "TabSet1");
    TabSet1->addTab(QStringLiteral("所属集計"));
    TabSet1->addTab(QStringLiteral("作業集計"));
    TabSet1->setShape(QTabBar::TriangularSouth);
    // The three columns stack their grids in the same order, with the spare height going to the
    // edit grid alone. That keeps a row in the name grid level with the same row in the slot and
    // figure grids, so a widget added to one column needs a counterpart in the others.
    for (QWidget *w :
        std::initializer_list<QWidget *> {CaptionGrid1, EditGrid1, PaintPanel1, workGrid1, totalGrid1, TabSet1})
        l->addWidget(w, w == EditGrid1 ? 1 : 0);

    CPanel = named(new QWidget(columns), "CPanel");
    CPanel->setAutoFillBackground(true);
    auto *c = column(CPanel);
    CaptionGrid2 = grid(CPanel, "CaptionGrid2", 30, 2);
    CaptionGrid2->setFixedRows(1);
    CaptionGrid2->setFixedHeight(22);
    TimebarGrid2 = grid(CPanel, "TimebarGrid2", 120, 1);
    TimebarGrid2->setFixedHeight(8);
    TimebarGrid2->setDefaultRowHeight(6);
    // The slot grid has 120 columns under a caption grid of 30 hours, so four slots make an hour
    // and one slot is 15 minutes: columns 8 to 11 lie under hour column 2.
    EditGrid2 = grid(CPanel, "EditGrid2", 120, 1);
    PaintPanel2 = named(new QWidget(CPanel), "PaintPanel2");
    auto *chart = column(PaintPanel2);
    StrGridEx1 = grid(PaintPanel2, "StrGridEx1", 120, 12);
    ChartMessage = named(new QLabel(PaintPanel2), "ChartMessage");
    chart->addWidget(StrGridEx1);
    chart->addWidget(ChartMessage);
    ChartMessage->hide();
    workGrid2 = grid(CPanel, "workGrid2", 30, 2);
    totalGrid2 = grid(CPanel, "totalGrid2", 30, 3);
    for (QWidget *w :
        std::initializer_list<QWidget *> {CaptionGrid2, TimebarGrid2, EditGrid2, PaintPanel2, workGrid2, totalGrid2})
        c->addWidget(w, w == EditGrid2 ? 1 : 0);

    RPanel = named(new QWidget(columns), "RPanel");
    auto *r = column(RPanel);
    CaptionGrid3 = grid(RPanel, "CaptionGrid3", 15, 2);
    CaptionGrid3->setFixedRows(1);
    CaptionGrid3->setFixedHeight(22);
    EditGrid3 = grid(RPanel, "EditGrid3", 15, 1);
    PaintPanel3 = named(new QWidget(RPanel), "PaintPanel3");
    auto *lines = column(PaintPanel3);
    CheckBox1 = named(new QCheckBox(QStringLiteral("人時人員過不足ライン"), PaintPanel3), "CheckBox1");
    CheckBox2 = named(new QCheckBox(QStringLiteral("標準人員過不足ライン"), PaintPanel3), "CheckBox2");
    lines->addWidget(CheckBox1);
    lines->addWidget(CheckBox2);
    lines->addStretch(1);
    workGrid3 = grid(RPanel, "workGrid3", 15, 2);
    totalGrid3 = grid(RPanel, "totalGrid3", 15, 3);
    for (QWidget *w : std::initializer_list<QWidget *> {CaptionGrid3, EditGrid3, PaintPanel3, workGrid3, totalGrid3})
        r->addWidget(w, w == EditGrid3 ? 1 : 0);

    for (TStrGridEx *g : {workGrid1, workGrid2, workGrid3})
        g->setFixedHeight(40);
    for (TStrGridEx *g : {totalGrid1, totalGrid2, totalGrid3})
        g->setFixedHeight(36);
    // The slot grid, the totals and the captions scroll together; only the
    // hour totals carry a horizontal scroll bar and only the figures a
    // vertical one.
    for (TStrGridEx *g : {CaptionGrid1, CaptionGrid2, CaptionGrid3, TimebarGrid2, EditGrid1, EditGrid2, workGrid1,
             workGrid2, totalGrid1, totalGrid3, NinjiGrid0, NinjiGrid1, NinjiGrid2, NinjiGrid3, StrGridEx1})
        g->setScrollBars(ssNone);
    EditGrid3->setScrollBars(ssVertical);
    totalGrid2->setScrollBars(ssHorizontal);
    for (int c = 0; c < 3; ++c)
        EditGrid1->GridColumns()->GetItem(c)->setAlignment(c == 0 ? taLeftJustify : taCenter);
    TabSet1->setFixedHeight(22);

    cols->addWidget(LPanel);
    cols->addWidget(CPanel, 1);
    cols->addWidget(RPanel);

    // Captions of the row grids.
    const QStringList left = {QStringLiteral("名前"), QStringLiteral("区"), QStringLiteral("勤務"),
        QStringLiteral("休暇"), QString(), QStringLiteral("総時間割合率")};
    for (int i = 0; i < left.size(); ++i)
        setCaption(CaptionGrid1, i, left.at(i));
    const QStringList right = {QStringLiteral("出社"), QStringLiteral("退社"), QStringLiteral("除外"),
        QStringLiteral("日計"), QStringLiteral("賃金"), QStringLiteral("休暇"), QStringLiteral("出勤"),
        QStringLiteral("退勤"), QStringLiteral("休憩"), QStringLiteral("労働時間"), QStringLiteral("備考"),
        QStringLiteral("日数"), QStringLiteral("予定時間"), QStringLiteral("希望時間"), QStringLiteral("配置率")};
    // The totals grid below repeats the captions of the figures grid. BuildViewLayout later
    // renames columns 11, 12 and 14 in both, so a column moved here has to be moved there as well.
    for (int i = 0; i < right.size(); ++i) {
        setCaption(CaptionGrid3, i, right.at(i));
        setCaption(workGrid3, i, right.at(i));
    }
    // The captions of the planned head count and of the standard staffing.
    setCaption(totalGrid1, 0, QStringLiteral("標準人員 計"));
    setCaption(totalGrid1, 1, QStringLiteral("予定"));
    // The analysis figures are drawn by the grid through their masks (the
    // days' mask of column 11 follows the view).
    EditGrid3->GridColumns()->GetItem(12)->setDisplayMask(QStringLiteral("0.00;; "));
    EditGrid3->GridColumns()->GetItem(13)->setDisplayMask(QStringLiteral("0.00;; "));
    EditGrid3->GridColumns()->GetItem(14)->setDisplayMask(QStringLiteral("##0 %;; "));
    // Names, class and pattern are shown; the rest carries the row's state.
    EditGrid1->setColWidths(0, 100);
    EditGrid1->setColWidths(1, 24);
    EditGrid1->setColWidths(2, 44);
    for (int i = 3; i <= 10; ++i)
        EditGrid1->setColWidths(i, -1);
    // The widths are copied once the name grid has its final ones, so that a heading stands over
    // its column and a hidden column has a hidden heading.
    for (int i = 0; i <= 10; ++i)
        CaptionGrid1->setColWidths(i, EditGrid1->ColWidths(i));
    // The left column shows the name grid's columns whole: a click on the
    // last of them has nothing to scroll into view.
    LPanel->setFixedWidth(std::max(LPanel->minimumWidth(), EditGrid1->FullWidth()));
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        g->setDefaultRowHeight(20);
    // The name cell is the handle by which a row is dragged to a new place
    // (where row moving is on).
    EditGrid1->setRowMoveByFirstCol(true);
    return base;
}

QWidget *TfmStSpec::createMonthArea()
{
    auto *month = named(new QWidget(this), "MonthCPanel");
    auto *layout = column(month);
    Splitter1 = named(new QSplitter(Qt::Vertical, month), "Splitter1");
    layout->addWidget(Splitter1);

    auto *upper = new QWidget(Splitter1);
    auto *upperLayout = row(upper);
    Splitter2 = named(new QSplitter(Qt::Horizontal, upper), "Splitter2");
    upperLayout->addWidget(Splitter2);
    Panel14 = named(new QWidget(Splitter2), "Panel14");
    MonthGrid = grid(Panel14, "MonthGrid", 2, 2);
    // The filter is there for resize events: the day columns are fitted again when the grid's size
    // changes, as when a splitter is dragged.
    MonthGrid->installEventFilter(this);
    column(Panel14)->addWidget(MonthGrid);
    Panel9 = named(new QWidget(Splitter2), "Panel9");
    auto *right = column(Panel9);
    TabSet2 = named(new QTabBar(Panel9), "TabSet2");
    TabSet2->addTab(QStringLiteral("勤務区分"));
    TabSet2->addTab(QStringLiteral("出勤予定"));
    Notebook2 = named(new QStackedWidget(Panel9), "Notebook2");
    StrGridEx3 = grid(Notebook2, "StrGridEx3", 1, 2);
    StrGridEx5 = grid(Notebook2, "StrGridEx5", 4, 2);
    Notebook2->addWidget(StrGridEx3);
    Notebook2->addWidget(StrGridEx5);
    right->addWidget(Notebook2, 1);
    right->addWidget(TabSet2);
    Splitter2->addWidget(Panel14);
    Splitter2->addWidget(Panel9);

    Panel15 = named(new QWidget(Splitter1), "Panel15");
    auto *lower = column(Panel15);
    Panel16 = named(new QWidget(Panel15), "Panel16");
    Notebook1 = named(new QStackedWidget(Panel15), "Notebook1");
    StrGridEx2 = grid(Notebook1, "StrGridEx2", 32, 1);
    StrGridEx4 = grid(Notebook1, "StrGridEx4", 32, 1);
    StrGridEx6 = grid(Notebook1, "StrGridEx6", 32, 1);
    // The pages go in by the order of the tabs of TabSet3, because the tab index is used directly
    // as the page index.
    Notebook1->addWidget(StrGridEx2);
    Notebook1->addWidget(StrGridEx4);
    Notebook1->addWidget(StrGridEx6);
    TabSet3 = named(new QTabBar(Panel15), "TabSet3");
    TabSet3->addTab(QStringLiteral("勤務区分"));
    TabSet3->addTab(QStringLiteral("社員区分"));
    TabSet3->addTab(QStringLiteral("行事予定"));
    lower->addWidget(Panel16);
    lower->addWidget(Notebook1, 1);
    lower->addWidget(TabSet3);
    Splitter1->addWidget(upper);
    Splitter1->addWidget(Panel15);
    // These connections pass a tab's index straight to the stack. A tab inserted in the middle
    // therefore needs its page inserted at the same place, or the tabs after it open the wrong
    // page.
    connect(TabSet2, &QTabBar::currentChanged, Notebook2, &QStackedWidget::setCurrentIndex);
    connect(TabSet3, &QTabBar::currentChanged, Notebook1, &QStackedWidget::setCurrentIndex);
    return month;
}

bool TfmStSpec::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is observed, not consumed: it still reaches the grid through the return value at
    // the end.
    if (watched == MonthGrid && event->type() == QEvent::Resize)
        FitMonthDayColumns();
    // Acts on the release of a mouse button over the date label or the filter header. The two
    // arrow labels lie on the header and take the mouse themselves, so they are tested along with
    // it.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Label2)
            Label2Click();
        else if (watched == Dispanel1 || watched == Image2 || watched == Image3)
            Dispanel1Click();
    }
    // No event is swallowed here, so the watched widgets go on to handle their own mouse and
    // resize events.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Showing, hiding

void TfmStSpec::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. The screen was not hidden by the program then, so the rows are not loaded again.
    if (!event->spontaneous())
        FormShow();
}

void TfmStSpec::FormShow()
{
    {
        // The braces end this guard before ReloadView is called further down, which gives up when
        // BusyFlag is set.
        BusyGuard busy;
        const int view = iniInt(QStringLiteral("Spec View"), 0);
        // The saved number is used as an array index in selectViewButton. A value such as 5 is
        // ignored, and the view that m_viewMode already holds stays.
        if (view >= 0 && view <= 2) {
            selectViewButton(view);
            m_viewMode = quint8(view);
        }
    }
    if (ViewFresh[ViewIndex::PlannedShift])
        return;
    // PrepareScreen leaves the screen disabled. It is enabled again only when the lookups and then
    // the rows have been loaded; if the lookups fail, ReloadView is not tried.
    if (PrepareScreen())
        setEnabled(ReloadView());
    // Set after the attempt, whatever its result, so later showings return early until the flag is
    // cleared.
    ViewFresh[ViewIndex::PlannedShift] = true;
}

void TfmStSpec::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery: closing is always allowed.
    try {
        // Closing the window stores the choices as the destructor does, so they are kept even when
        // the screen object lives on after the close.
        SaveSettings();
    } catch (const std::exception &) {
        // Settings live in memory; nothing here can fail the close.
    }
    event->accept();
}

void TfmStSpec::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The panels are arranged after the base class has handled the new size.
    ArrangePanels();
}

void TfmStSpec::selectViewButton(int view)
{
    // The caller must pass 0 to 2, as the index is not checked here. m_checkedView is kept equal
    // to the button shown, while m_viewMode is left to the caller.
    QRadioButton *buttons[] = {RadioButton1, RadioButton2, RadioButton3};
    buttons[view]->setChecked(true);
    m_checkedView = view;
}

bool TfmStSpec::PrepareScreen()
{
    BusyGuard busy;
    // Screen and printing are both switched off while the lookups load. FormShow enables the
    // screen again and ReloadView the printing, each after a successful load.
    setEnabled(false);
    InitializeLayout();
    if (fmAMain)
        fmAMain->ePrint->setEnabled(false);
    const bool result = LoadLookups();
    // Runs even when the lookups failed, so that a disabled screen is still laid out properly.
    ArrangePanels();
    return result;
}

bool TfmStSpec::ReloadView()
{
    // A load already in progress is not nested; the caller gets false and no rows have changed.
    if (BusyFlag)
        return false;
    BusyGuard busy;
    const bool result = LoadCurrentView();
    if (result && fmAMain)
        fmAMain->ePrint->setEnabled(true);
    return result;
}

void TfmStSpec::InitializeLayout()
{
    const bool collapsed
        = IniSettings && IniSettings->readBool(LayoutSection, QStringLiteral("Spec WorkPanelAlign"), false);
    // The height doubles as the state: 20 means collapsed. Dispanel1Click and SaveSettings compare
    // against the same 20, so the number has to change in all three places together.
    Panel5->setFixedHeight(collapsed ? 20 : 185);
    Image2->setVisible(!collapsed);
    Image3->setVisible(collapsed);
    // findText gives -1 for a saved text that is not among the entries, which leaves the box
    // without a selection. When nothing has been saved, the first entry is looked up by its text.
    WSchItem->setCurrentIndex(WSchItem->findText(iniText(QStringLiteral("Spec WSchItem"), QStringLiteral("所属"))));
    ApplyBorderColor();
    GraphChk->setChecked(false);
    Visitor->setChecked(false);
    // The chart panels are hidden by hand to match the box unticked above, since setChecked does
    // not run GraphChkClick.
    PaintPanel1->hide();
    PaintPanel2->hide();
    PaintPanel3->hide();
    TopPanel->setFixedHeight(0);
    MonthEditCheck->hide();
    WorktotalCheck->hide();
    Label12->show();
    ShiftMemo->show();
    CheckBox1->setChecked(iniBool(QStringLiteral("NumChartLine1")));
    CheckBox2->setChecked(iniBool(QStringLiteral("NumChartLine2")));
    SetupDayGridColors();
    SetupMonthView();
    // Comes last because it refines the defaults set above: MonthEditCheck, hidden a few lines
    // earlier, is shown again here when the month view is on.
    BuildViewLayout();
}

void TfmStSpec::setStatusPanel(int index, const QString &text)
{
    if (fmAMain)
        fmAMain->setPanelText(index, text);
}

void TfmStSpec::setPeriodText(const QDate &first, const QDate &last)
{
    // The text is written through a reference into the shared PeriodTexts, so PeriodText and the
    // status bar give the same period. The entry is filled even when there is no main window.
    QString &text = PeriodTexts[PeriodIndex::PlannedShift];
    text = Delphi::formatDateTime(QStringLiteral("yyyy/mm/dd"), first) + QStringLiteral("～")
        + Delphi::formatDateTime(QStringLiteral("yyyy/mm/dd"), last);
    setStatusPanel(1, text);
}

QString TfmStSpec::PeriodText() const
{
    return PeriodTexts[PeriodIndex::PlannedShift];
}

void TfmStSpec::BuildViewLayout()
{
    // Sets captions, visibility and dates for the view in m_viewMode, but loads no rows: a caller
    // that changes the view must call LoadCurrentView afterwards, as RadioButton1Click does.
    const int view = m_viewMode;
    const bool daily = view == 0;
    const bool person = view == 1;
    const bool month = view == 2;
    TPeriod period;
    if (daily) {
        SpecDaysPicker->setDisplayPattern(QStringLiteral("yyyy/mm/dd (ddd)"));
        SpecDaysPicker->setDate(m_shownDate);
        GetPeriodContaining(period, m_shownDate);
    } else {
        // The person view opens on the period that contains m_shownDate, the month view on the one
        // that contains today. The picker then holds the period's label date rather than a day the
        // user chose.
        GetPeriodContaining(period, person ? m_shownDate : Clock::today());
        SpecDaysPicker->setDisplayPattern(QStringLiteral("yyyy年mm月度"));
        SpecDaysPicker->setDate(period.Label);
        SpecDaysPicker->setDisplayPattern(QStringLiteral("yyyy年mm月度"));
    }
    // Has to agree with stepPickerDate, which moves by days in the daily view and by months in the
    // other two.
    SpecDaysPicker->setStepsByMonth(!daily);
    setPeriodText(period.Start, period.End);

    EmpItem->setEnabled(person);
    // Rows are reordered by hand in the daily view only.
    EditGrid1->setOptions(
        daily ? (EditGrid1->Options() | goRowMoving) : (EditGrid1->Options() & ~TGridOptions(goRowMoving)));
    for (QToolButton *b : {Btn_Shift, Btn_Kin, Btn_Memo})
        b->setEnabled(!month);
    // The analysis columns need the Analysis setting as well as a view other than the month. The
    // setting counts as off when it is absent.
    Btn_Bun->setEnabled(!month && iniBool(QStringLiteral("Analysis")));
    PositionNum->setEnabled(daily);
    Visitor->setEnabled(daily);
    GraphChk->setEnabled(!month);
    RadioButton3->setEnabled(true);
    MonthEditCheck->setVisible(month);
    CellLock->setVisible(month);
    WorktotalCheck->setVisible(month);
    Label12->setVisible(daily);
    ShiftMemo->setVisible(daily);
    // The person view selects its rows through EmpItem, so the two group filters are locked there,
    // just as EmpItem is locked in the other views.
    SectionItem->setEnabled(!person);
    BelongItem->setEnabled(!person);
    WSchItem->setEnabled(!month);
    WorkItem->setEnabled(!month);
    WorkSelectPanel->setVisible(!month);
    PatternPanel->setVisible(month);
    BaseCPanel->setVisible(!month);
    MonthCPanel->setVisible(month);

    if (!month) {
        // A saved index outside the two tabs is pulled into range: -1 becomes 0 and 5 becomes 1.
        // The caption below is then taken from the tab really shown.
        TabSet1->setCurrentIndex(qBound(0, iniInt(QStringLiteral("TabSet1"), 0), TabSet1->count() - 1));
        // The group column is headed by what the chosen tab groups by.
        setCaption(workGrid1, 0, TabSet1->currentIndex() == 1 ? QStringLiteral("作業") : QStringLiteral("所属"));
        for (TStrGridEx *g : {totalGrid2, totalGrid3}) {
            // Headings and the first two rows are emptied so that figures written under another
            // view do not stay on screen until the next load.
            for (int c = 0; c < g->ColCount(); ++c)
                g->GridColumns()->GetItem(c)->setCaption(QString());
            for (int c = 0; c < g->ColCount(); ++c) {
                g->setCells(c, 0, QString());
                g->setCells(c, 1, QString());
            }
        }
    }
    if (daily) {
        // Called for its effect on TopPanel: the panel opens or closes to match the Visitor box.
        // The person view sets the height to 0 itself, because Visitor is disabled there but may
        // still be ticked.
        VisitorClick();
        GridFont font = EditGrid1->GridColumns()->GetItem(1)->Font();
        font.color = clBlack;
        EditGrid1->GridColumns()->GetItem(1)->setFont(font);
        setCaption(CaptionGrid1, 0, QStringLiteral("名前"));
        setCaption(CaptionGrid1, 1, QStringLiteral("区"));
        for (TStrGridEx *g : {CaptionGrid3, workGrid3}) {
            // Columns 11, 12 and 14 mean different things by view. Column 11 counts days here and
            // hours in the person view, which is why its mask changes along with the caption, from
            // whole numbers to two decimals.
            setCaption(g, 11, QStringLiteral("日数"));
            setCaption(g, 12, QStringLiteral("予定時間"));
            setCaption(g, 14, QStringLiteral("配置率"));
        }
        EditGrid3->GridColumns()->GetItem(11)->setDisplayMask(QStringLiteral("#"));
        setStatusPanel(5, QString());
    } else if (person) {
        TopPanel->setFixedHeight(0);
        for (int c = 0; c < CaptionGrid3->ColCount(); ++c)
            CaptionGrid3->GridColumns()->GetItem(c)->setColor(BlendColor(100, clWhite, CaptionGrid3->FixBorderColor()));
        setCaption(CaptionGrid1, 0, QStringLiteral("月日"));
        setCaption(CaptionGrid1, 1, QStringLiteral("休"));
        for (TStrGridEx *g : {CaptionGrid3, workGrid3}) {
            setCaption(g, 11, QStringLiteral("予定時間"));
            setCaption(g, 12, QStringLiteral("配置時間"));
            setCaption(g, 14, QStringLiteral("希望率"));
        }
        EditGrid3->GridColumns()->GetItem(11)->setDisplayMask(QStringLiteral("0.00;; "));
        ApplyTabSetColors();
    } else {
        const QDate first = period.Start;
        // daysTo does not count the first day, so a 30-day period gives 29. Adding 2 makes 31
        // columns: the leading column 0 and one column for each of the 30 days.
        const int days = int(first.daysTo(period.End));
        MonthGrid->setColCount(days + 2);
        // The two fixed rows set below need at least one ordinary row under them. A grid that
        // already has more rows keeps them.
        if (MonthGrid->RowCount() < 3)
            MonthGrid->setRowCount(3);
        MonthGrid->setFixedRows(2);
        MonthGrid->setDefaultRowHeight(20);
        MonthGrid->setDefaultColWidth(21);
        MonthGrid->setColWidths(0, 80);
        for (int c = 1; c < MonthGrid->ColCount(); ++c) {
            // Column 1 is the first day of the period, hence c - 1. Row 0 keeps the complete date
            // as text, although the column is just 21 pixels wide.
            MonthGrid->setCells(c, 0, Delphi::formatDateTime(QStringLiteral("yyyy/mm/dd"), first.addDays(c - 1)));
            MonthGrid->GridColumns()->GetItem(c)->setColor(clWhite);
        }
    }
    // Runs after the tab and the captions are set, and is left out for the month view, where the
    // totals grids are hidden with BaseCPanel.
    if (!month)
        BuildGroupTotalsLayout();
}

// ---------------------------------------------------------------------------
// Date navigation

bool TfmStSpec::confirmPendingEdits()
{
    // Returns true when the caller may replace the rows on screen. Without a main window there is
    // nothing to put the question, so the answer is yes.
    if (!fmAMain)
        return true;
    // Answering the question processes events; a focus change then must not
    // ask it a second time.
    if (m_confirming)
        return false;
    m_confirming = true;
    // The scope guard clears the flag on return and also when ConfirmPendingEdits throws; a flag
    // left set would turn down every later change of date, view or filter.
    const auto done = qScopeGuard([this] { m_confirming = false; });
    return fmAMain->ConfirmPendingEdits();
}

void TfmStSpec::Label2Click()
{
    UpDown11->setVisible(!UpDown11->isVisible());
}

void TfmStSpec::SpecDaysPickerEnter()
{
    // Entering the picker during a load, or while the question is already open, must not ask
    // again.
    if (BusyFlag || m_confirming)
        return;
    // Asked as the picker is entered; a refusal is honoured when the picker
    // asks to load (the edits are never dropped while the lock is held).
    confirmPendingEdits();
}

void TfmStSpec::SpecDaysPickerCloseUp()
{
    SpecDaysPickerKeyUp(Qt::Key_Return);
}

void TfmStSpec::SpecDaysPickerKeyUp(int)
{
    if (BusyFlag)
        return;
    if (!confirmPendingEdits()) {
        // The picked day is not loaded: the picker shows what the rows are.
        QSignalBlocker block(SpecDaysPicker);
        // m_loadedDate belongs to the rows on screen. While it is not valid, m_shownDate takes its
        // place. The blocker above keeps this correction from being taken for a new choice.
        SpecDaysPicker->setDate(m_loadedDate.isValid() ? m_loadedDate : m_shownDate);
        return;
    }
    BusyGuard busy;
    // Lets the picker close and repaint before the load starts. The guard is taken first, so that
    // handlers run by these events find the screen busy and return.
    QApplication::processEvents();
    LoadCurrentView();
}

void TfmStSpec::UpDown11Click(bool forward)
{
    UpDownForward = forward;
}

void TfmStSpec::stepPickerDate(bool forward, bool week)
{
    // The week flag counts in the daily view alone: back with Ctrl held moves 7 days earlier. The
    // other views move one month, and QDate keeps the day valid, so the 31st becomes the 30th in a
    // shorter month.
    const int sign = forward ? 1 : -1;
    const QDate d = SpecDaysPicker->date();
    if (m_viewMode != 0)
        SpecDaysPicker->setDate(d.addMonths(sign));
    else
        SpecDaysPicker->setDate(d.addDays(sign * (week ? 7 : 1)));
}

void TfmStSpec::UpDown11MouseUp(Qt::KeyboardModifiers modifiers)
{
    if (BusyFlag)
        return;
    // The question comes before the step, so a refusal leaves the picker as it was and needs no
    // correction, unlike in SpecDaysPickerKeyUp.
    if (!confirmPendingEdits())
        return;
    BusyGuard busy;
    stepPickerDate(UpDownForward, modifiers.testFlag(Qt::ControlModifier));
    QApplication::processEvents();
    LoadCurrentView();
}

void TfmStSpec::LabelBtn1Click()
{
    if (BusyFlag)
        return;
    if (!confirmPendingEdits())
        return;
    BusyGuard busy;
    // m_shownDate goes back to today in each view. In the daily view the picker takes that day; in
    // the others it takes the label of the period that contains it.
    m_shownDate = Clock::today();
    if (m_viewMode == 0) {
        SpecDaysPicker->setDate(m_shownDate);
    } else {
        TPeriod period;
        GetPeriodContaining(period, m_shownDate);
        SpecDaysPicker->setDate(period.Label);
    }
    LoadCurrentView();
}

// ---------------------------------------------------------------------------
// Views, filters and options

void TfmStSpec::RadioButton1Click(QRadioButton *sender)
{
    const int view = sender == RadioButton1 ? 0 : sender == RadioButton2 ? 1 : 2;
    // Qt has already checked the clicked button by the time this runs, while m_viewMode still
    // names the view of the rows on screen. That is why a refusal can restore the button from it.
    if (BusyFlag || !confirmPendingEdits()) {
        // The view stays, and so does its button.
        selectViewButton(m_viewMode);
        return;
    }
    BusyGuard busy;
    m_viewMode = quint8(view);
    m_checkedView = view;
    // A change of view starts again from today instead of keeping the day that was shown. It is
    // set before BuildViewLayout, which derives the picker's date and the period from it.
    m_shownDate = Clock::today();
    BuildViewLayout();
    QApplication::processEvents();
    LoadCurrentView();
}

void TfmStSpec::restoreLoadedFilters()
{
    // The rows on screen stay those of the last load, and so do the filters
    // they were loaded with: the man-hour rows and the settings are saved
    // under these.
    const std::pair<QComboBox *, int> loaded[]
        = {{SectionItem, m_loadedSection}, {BelongItem, m_loadedBelong}, {EmpItem, m_loadedEmployee}};
    // An index of -1, or one beyond a list that has become shorter, is passed over.
    // setCurrentIndex does not emit activated, so restoring a box does not call the select
    // handlers again.
    for (const auto &[box, index] : loaded)
        if (index >= 0 && index < box->count())
            box->setCurrentIndex(index);
}

void TfmStSpec::EmpItemSelect()
{
    // The box already shows the new entry when activated arrives, so a refusal has to put the
    // loaded one back.
    if (BusyFlag || !confirmPendingEdits()) {
        restoreLoadedFilters();
        return;
    }
    BusyGuard busy;
    LoadCurrentView();
}

void TfmStSpec::SectionItemSelect()
{
    if (BusyFlag || !confirmPendingEdits()) {
        restoreLoadedFilters();
        return;
    }
    BusyGuard busy;
    // The group totals depend on the chosen filters, so their layout is rebuilt ahead of the load.
    // The settings are saved last, once the new filters have been used.
    BuildGroupTotalsLayout();
    LoadCurrentView();
    SaveSettings();
}

void TfmStSpec::WSchItemSelect()
{
    // No rows are replaced here, so pending edits are not at risk and the user is not asked about
    // them; a repaint of the slot grid is enough.
    SaveSettings();
    EditGrid2->viewport()->update();
}

void TfmStSpec::WorkItemSelect()
{
    // Borrowed to bring the chart up to date for the chosen work. It also sets the chart panels to
    // match GraphChk, so choosing a work does not open a chart that is switched off.
    GraphChkClick();
    EditGrid2->viewport()->update();
    SaveSettings();
}

void TfmStSpec::Dispanel1Click()
{
    // Decided by the present height: at 20 the click opens the filters to 185, and at another
    // height it folds them to 20.
    const bool collapse = Panel5->height() != 20;
    Panel5->setFixedHeight(collapse ? 20 : 185);
    Image2->setVisible(!collapse);
    Image3->setVisible(collapse);
    SaveSettings();
}

void TfmStSpec::PositionNumClick()
{
    if (BusyFlag)
        return;
    try {
        // Qt does not support exceptions that leave a slot, so a database error from these three
        // calls is reported here. The steps after the failing one are skipped.
        BuildGroupTotalsLayout();
        LoadStandardStaffing();
        UpdateHourlyTotals();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

void TfmStSpec::GraphChkClick()
{
    if (BusyFlag)
        return;
    const bool on = GraphChk->isChecked();
    // The three panels sit at the same height in the left, middle and right columns. Showing just
    // one of them would push its column's grids out of line with the others.
    PaintPanel1->setVisible(on);
    PaintPanel2->setVisible(on);
    PaintPanel3->setVisible(on);
    UpdateStaffChart();
    ArrangePanels();
}

void TfmStSpec::VisitorClick()
{
    // There is no test of BusyFlag here, unlike in the neighbouring handlers: BuildViewLayout
    // calls this while its callers hold a BusyGuard, and an early return would leave TopPanel at
    // the height of the previous view.
    if (Visitor->isChecked()) {
        TopPanel->setFixedHeight(170);
        CalcHourlyPlannedTotals();
        CalcManHourFigures();
    } else {
        TopPanel->setFixedHeight(0);
    }
    ArrangePanels();
}

void TfmStSpec::Btn_ShiftClick()
{
    if (BusyFlag)
        return;
    // Only column widths change, so the rows and their pending edits stay and no confirmation is
    // asked for.
    ApplyColumnSetWidths();
}

// ---------------------------------------------------------------------------
// Palettes, time classes, the day's calendar line

void TfmStSpec::FillTimeClassRow(TStrGridEx *target)
{
    // A database without a band shows none, also after one that had one.
    for (int slot = 0; slot < SlotCount; ++slot)
        target->setCells(slot, 0, QString());
    // A missing data module, a closed or empty table, a missing field and a null value all end the
    // same way: the row stays blank, as cleared above.
    DbTable *basic = dm1 ? dm1->tbBasicInf : nullptr;
    if (basic && basic->isActive() && !basic->isEmpty()) {
        DbField *field = basic->findField(QStringLiteral("worksch"));
        if (field && !field->isNull()) {
            // The field holds the codes as bytes; they are unpacked into one code per slot and
            // written as decimal text, the form in which the other grids here also keep numbers.
            const TSlotCodes codes = slotCodesFromBytes(field->asBytes());
            for (int slot = 0; slot < SlotCount; ++slot)
                target->setCells(slot, 0, QString::number(codes[slot]));
        }
    }
    target->viewport()->update();
}

void TfmStSpec::BuildWorkPalette()
{
    // Writes one palette row and lengthens the grid when needed, so callers can go on to the next
    // row without knowing the total. Column 2, the code, is what identifies a row when the choice
    // is restored.
    auto setRow = [this](int r, const QString &name, const QString &code, TColor font, TColor brush) {
        if (WorkBtnPanel->RowCount() <= r)
            WorkBtnPanel->setRowCount(r + 1);
        WorkBtnPanel->setCells(0, r, QString());
        WorkBtnPanel->setCells(1, r, name);
        WorkBtnPanel->setCells(2, r, code);
        WorkBtnPanel->setCells(3, r, QString::number(font));
        WorkBtnPanel->setCells(4, r, QString::number(brush));
    };
    // The palette is built again whenever the screen comes back after
    // another screen changed data. Shrinking it to its two fixed rows first
    // would leave the choice on "<休憩>", so the next drag would paint breaks:
    // the choice follows its code instead, and falls back to "<無指定>" when
    // that code is gone.
    const QString chosen = WorkBtnPanel->Cells(2, WorkBtnPanel->Row());
    // Runs at each return below, including the early ones, when the palette has its final rows.
    // The code is looked up rather than the row number, because a post added or removed shifts the
    // rows.
    auto keepChoice = qScopeGuard([&] {
        if (!chosen.isEmpty() && !SelectWorkButton(chosen))
            WorkBtnPanel->FocusCell(1, 0);
    });
    WorkBtnPanel->setRowCount(2);
    setRow(0, QStringLiteral("<無指定>"), QStringLiteral("70"), 16777215, 0);
    setRow(1, QStringLiteral("<休憩>"), QStringLiteral("80"), GetSlotFontColor(80), GetSlotBrushColor(80));
    DbTable *posts = dm1 ? dm1->tbWorkPost : nullptr;
    if (!posts || !posts->isActive())
        return;
    // tbWorkPost belongs to dm1 and is used by other methods too, so its filter is remembered here
    // and put back by the guard below, also when a field access throws.
    const QString oldFilter = posts->filter();
    const bool wasFiltered = posts->filtered();
    posts->setFilter(QStringLiteral("Name<>null"));
    posts->setFiltered(true);
    auto restore = qScopeGuard([&] {
        posts->setFilter(oldFilter);
        posts->setFiltered(wasFiltered);
    });
    auto addPost = [&](int r) {
        setRow(r, posts->fieldByName(QStringLiteral("Name"))->asString(),
            posts->fieldByName(QStringLiteral("TagNo"))->asString(),
            posts->fieldByName(QStringLiteral("Color1"))->asInteger(),
            posts->fieldByName(QStringLiteral("Color2"))->asInteger());
    };
    // The named posts fill the rows after the fixed ones in table order, so a
    // gap in their ids leaves no hole in the palette.
    int next = 2;
    const bool twoShift = dm1->tbBasicInf->isActive() && !dm1->tbBasicInf->isEmpty()
        && dm1->tbBasicInf->fieldByName(QStringLiteral("NikinFlg"))->asBoolean();
    if (twoShift) {
        // With NikinFlg set the palette stops at two posts: next takes the values 2 and 3 and ends
        // the loop at 4. The allowance rows further down are left out.
        for (posts->first(); !posts->eof() && next < 4; posts->next())
            addPost(next++);
        WorkBtnPanel->setRowCount(4);
        return;
    }
    if (!CurrentBasicInf.Fixwage) {
        const QString names[]
            = {QStringLiteral("Allo1"), QStringLiteral("Allo2"), QStringLiteral("Allo3"), QStringLiteral("Allo4")};
        for (int i = 0; i < 4; ++i) {
            const QString name = dm1->tbBasicInf->isActive() && !dm1->tbBasicInf->isEmpty()
                ? dm1->tbBasicInf->fieldByName(names[i])->asString()
                : QString();
            if (name.isEmpty())
                continue;
            // The code follows the position of the name, the row follows what has been filled. If
            // just Allo1 and Allo3 have names, they take rows 2 and 3 with the codes 81 and 83,
            // and the posts go on from row 4.
            setRow(next++, QStringLiteral("<%1>").arg(name), QString::number(81 + i), GetSlotFontColor(81 + i),
                GetSlotBrushColor(81 + i));
        }
    }
    for (posts->first(); !posts->eof(); posts->next())
        addPost(next++);
    // next is one past the last row written, which is the row count. With no allowance names and
    // three posts it ends at 5.
    WorkBtnPanel->setRowCount(next);
}

void TfmStSpec::LoadWorkCombo()
{
    DbTable *posts = dm1 ? dm1->tbWorkPost : nullptr;
    if (!posts || !posts->isActive())
        return;
    // Clearing and filling the box would emit index changes; the blocker holds them back until the
    // list is complete.
    QSignalBlocker block(WorkItem);
    WorkItem->clear();
    WorkItem->addItem(AllWorkPosts);
    const bool twoShift = dm1->tbBasicInf->isActive() && !dm1->tbBasicInf->isEmpty()
        && dm1->tbBasicInf->fieldByName(QStringLiteral("NikinFlg"))->asBoolean();
    int count = 0;
    // The limit of two applies to names really added. A post without a name is skipped and does
    // not count, so a blank first post still leaves room for the next two.
    for (posts->first(); !posts->eof() && (!twoShift || count < 2); posts->next()) {
        const QString name = posts->fieldByName(QStringLiteral("Name"))->asString();
        if (name.isEmpty())
            continue;
        WorkItem->addItem(name);
        ++count;
    }
    WorkItem->setCurrentIndex(0);
}

void TfmStSpec::ShowDayCalendarInfo()
{
    const QDate day = SpecDaysPicker->date();
    bool found = false;
    bool holiday = false;
    bool special = false;
    QString memo;
    DbTable *calendar = dm1 ? dm1->tbCalendar : nullptr;
    // The tests run from left to right, so locate is tried on an open table alone. It moves the
    // cursor of the shared calendar table to the day, and the fields below are read from that
    // record.
    if (calendar && calendar->isActive() && calendar->locate(QStringLiteral("Date"), day)) {
        found = true;
        holiday = calendar->fieldByName(QStringLiteral("Holiday"))->asBoolean();
        special = calendar->fieldByName(QStringLiteral("Specialday"))->asBoolean();
        memo = calendar->fieldByName(QStringLiteral("Memo1"))->asString();
    }
    ShiftMemo->setText(found ? memo : QString());
    const TColor plain3 = BlendColor(100, clWhite, CaptionGrid3->FixBorderColor());
    const TColor plain1 = BlendColor(100, clWhite, CaptionGrid1->FixBorderColor());
    // The columns are coloured on each call, with or without a calendar entry, so the colour of a
    // holiday does not stay for the next day. The two marks are independent: a day that is both
    // gets red on the right and green on the left.
    for (int c = 0; c < CaptionGrid3->ColCount(); ++c)
        CaptionGrid3->GridColumns()->GetItem(c)->setColor(found && holiday ? clRed : plain3);
    for (int c = 0; c < CaptionGrid1->ColCount(); ++c)
        CaptionGrid1->GridColumns()->GetItem(c)->setColor(found && special ? clGreen : plain1);
}

// ---------------------------------------------------------------------------
// Edit state and settings

void TfmStSpec::UpdateEditState()
{
    // Either the lock in CurrentBasicInf or a read-only table list rules out editing in the three
    // views.
    const bool readOnly = CurrentBasicInf.Lock_04 || (fmAMain && fmAMain->isTableReadOnly(QStringLiteral("Tablelist")));
    const QList<QAction *> all
        = {eHopeCopy, eSpecCopy, eSpecPast, eSpecPast2, eSort01, eSort03, eSort05, eCalc, eLockPage};
    // The actions start disabled and each view then switches on what it allows, so an action left
    // on by another view cannot remain.
    for (QAction *a : all)
        a->setEnabled(false);
    bool editable = false;
    switch (m_viewMode) {
    case 0: {
        const bool rows = tbSpecEmp->isActive() && !tbSpecEmp->isEmpty();
        if (rows && !readOnly) {
            for (QAction *a : all)
                a->setEnabled(true);
            NinjiGrid2->setEnabled(true);
            EditGrid2->setEnabled(true);
            editable = true;
        } else {
            // Rows that may not be edited can still be put in another order, so the three sort
            // actions stay available.
            if (rows)
                for (QAction *a : {eSort01, eSort03, eSort05})
                    a->setEnabled(true);
            // With no rows the grid keeps the state it had; with rows that are read-only it is
            // disabled.
            NinjiGrid2->setEnabled(!rows ? NinjiGrid2->isEnabled() : false);
            EditGrid2->setEnabled(false);
        }
        break;
    }
    case 1:
        // A state of 6 set before the call keeps this view read-only. It holds for one call,
        // because m_editState is overwritten with 3 or 1 at the end.
        if (m_editState != 6 && !readOnly) {
            eHopeCopy->setEnabled(true);
            eCalc->setEnabled(true);
            editable = true;
        }
        break;
    default:
        // The month view also needs staff rows: without them there is nothing to calculate or
        // lock.
        if (m_editState != 6 && tbStaff->isActive() && !tbStaff->isEmpty() && !readOnly) {
            eCalc->setEnabled(true);
            eLockPage->setEnabled(true);
            editable = true;
        }
        break;
    }
    // The result is stored as 3 for editable and 1 for read-only. The main window shows the same
    // outcome by its icon and by the text in panel 5.
    m_editState = editable ? 3 : 1;
    if (fmAMain) {
        fmAMain->ShowStatusIcon(editable ? 1 : 2);
        fmAMain->setPanelText(5, editable ? QString() : QStringLiteral("参照"));
    }
}

void TfmStSpec::SaveSettings()
{
    // Without a settings object nothing is written, and InvalidateViews at the end is not reached
    // either.
    if (!IniSettings)
        return;
    IniSettings->writeBool(LayoutSection, QStringLiteral("Spec WorkPanelAlign"), Panel5->height() == 20);
    IniSettings->writeInteger(DisplaySection, QStringLiteral("Spec View"), m_viewMode);
    // The filters are stored by their text and not by index, so they can still be found after
    // entries have been added or reordered. The tab sets are stored by index.
    IniSettings->writeString(DisplaySection, QStringLiteral("Spec SectionItem"), SectionItem->currentText());
    IniSettings->writeString(DisplaySection, QStringLiteral("Spec BelongItem"), BelongItem->currentText());
    IniSettings->writeString(DisplaySection, QStringLiteral("Spec WSchItem"), WSchItem->currentText());
    IniSettings->writeString(DisplaySection, QStringLiteral("Spec WorkItem"), WorkItem->currentText());
    IniSettings->writeBool(DisplaySection, QStringLiteral("Spec MonthEdit"), MonthEditCheck->isChecked());
    IniSettings->writeBool(DisplaySection, QStringLiteral("Spec Worktotal"), WorktotalCheck->isChecked());
    IniSettings->writeInteger(DisplaySection, QStringLiteral("TabSet1"), TabSet1->currentIndex());
    IniSettings->writeInteger(DisplaySection, QStringLiteral("TabSet2"), TabSet2->currentIndex());
    IniSettings->writeInteger(DisplaySection, QStringLiteral("TabSet3"), TabSet3->currentIndex());
    IniSettings->writeInteger(DisplaySection, QStringLiteral("SpecMonthBPanel"), Panel15->height());
    IniSettings->writeInteger(DisplaySection, QStringLiteral("SpecMonthRPanel"), Panel9->width());
    IniSettings->writeBool(DisplaySection, QStringLiteral("NumChartLine1"), CheckBox1->isChecked());
    IniSettings->writeBool(DisplaySection, QStringLiteral("NumChartLine2"), CheckBox2->isChecked());
    // Follows each completed save. SaveSettings is also called on closing and by the filter
    // handlers, so those invalidate the views as well.
    InvalidateViews();
}

// ---------------------------------------------------------------------------
// Jumps

void TfmStSpec::JumpToEmployeeDay(const QString &code, const QDate &date)
{
    // With no object in row 0 no rows have been loaded, and there is nothing to jump to.
    if (!rowData(0))
        return;
    // The view is taken from the setting that SaveSettings writes and FormShow restores, not from
    // m_viewMode.
    const int view = iniInt(QStringLiteral("Spec View"), 0);
    if (view == 0) {
        // The daily view searches the rows already on screen and does not use the date. An unknown
        // code leaves the focus where it was.
        for (int r = 0; r < EditGrid1->RowCount(); ++r) {
            const TMyData *data = rowData(r);
            if (data && (*data)[TMyData::Code] == code) {
                EditGrid1->FocusCell(1, r);
                if (EditGrid1->isEnabled() && EditGrid1->isVisible())
                    EditGrid1->setFocus();
                return;
            }
        }
        return;
    }
    if (view != 1)
        return;
    // The entry is chosen by the employee's code: two employees may share a
    // name.
    int entry = -1;
    for (int i = 0; i < EmpItem->count(); ++i) {
        const TMyObj *obj = comboObject(EmpItem, i);
        if (obj && obj->Code == code) {
            entry = i;
            break;
        }
    }
    // An employee who is not in the list ends the jump before the box or the rows have been
    // touched.
    if (entry < 0)
        return;
    int target = -1;
    // The row is found before the employee is changed. A date outside the loaded period gives -1,
    // and the method returns with the screen as it was. The cell must also be a date string, so
    // that other text cannot pass for a match.
    for (int r = 0; r < EditGrid1->RowCount(); ++r)
        if (DateStringToDate(EditGrid1->Cells(0, r)) == date && IsDateString(EditGrid1->Cells(0, r))) {
            target = r;
            break;
        }
    if (target < 0)
        return;
    // Setting the index does not emit activated, so EmpItemSelect does not run and the load is
    // started here.
    EmpItem->setCurrentIndex(entry);
    LoadCurrentView();
    // The load may have changed the number of rows, so the row found earlier is checked again
    // before it gets the focus.
    if (target < EditGrid1->RowCount()) {
        EditGrid1->FocusCell(1, target);
        if (EditGrid1->isEnabled() && EditGrid1->isVisible())
            EditGrid1->setFocus();
    }
}
