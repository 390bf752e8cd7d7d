/*
 * Edits the hourly staffing table clsNumArnge in two grids side by side: row labels, people totals
 * and budgets on the left, one column per hour field on the right. The combo boxes choose the
 * records; OpenStaffingQuery turns them into SQL, records the selection in m_loaded and keeps the
 * values in m_queryRows, from which BuildStaffingGrids fills the grids. Later steps work from
 * m_loaded rather than the boxes, so a save goes back to the selection that was loaded. An edit
 * takes the table's lock when its editor loses the focus, and a change of selection must settle
 * that lock before it reloads. Saving deletes the loaded selection's records and inserts the grid
 * rows anew.
 */
#include "masters/uMtNumArnge.h"

#include "controls/GridUtils.h"
#include "core/CellWidth.h"
#include "core/ColorUtils.h"
#include "core/DatabaseChecks.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/Rounding.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "masters/MasterEditing.h"
#include "platform/DelphiFormat.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

// The order is the key: entry i belongs to WeekID i + 1 and to grid row i + 1 in 曜日別. 月曜日 is thus
// 1 and 特別日 is 9, and drawLabel picks its colours by the same numbers.
const std::array<const char *, 9> StaffingDayNames
    = {"月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日", "日曜日", "祝祭日", "特別日"};

namespace {

constexpr TColor White = 16777215;
const QString AllSections = QStringLiteral("<全部門>");
// Label of the single data row in 所属別 when no affiliation is defined. writeStaffing stores it as
// BelongName, so it must stay identical to the text in the SQL conditions.
const QString AllBelongs = QStringLiteral("<全所属>");
constexpr int PeopleCol = 1;
constexpr int BudgetCol = 2;
// The two colour columns lie past the three columns SetUpStaffingScreen gives the grid, so they
// carry the affiliation's colours for drawLabel without being shown.
constexpr int BelongColor1Col = 3;
constexpr int BelongColor2Col = 4;
// Positions of the fields in both select lists.
constexpr int BelongField = 1;
constexpr int WeekField = 3;
constexpr int BudgetField = 4;
constexpr int PeopleField = 5;
// Hour field c is read at 6 + c, so n0 is field 6 and n5 is field 11. Adding or moving a column in
// selectList means changing these positions too.
constexpr int FirstHourField = 6;

// Gives "n0, n1, ..." or "SUM(n0) AS n0, SUM(n1) AS n1, ..."; the order of the fields is the same
// in both, which reading by position depends on.
QString hourList(bool summing)
{
    QStringList parts;
    for (int i = 0; i < TfmMtNumArnge::HourCols; ++i)
        parts << (summing ? QStringLiteral("SUM(n%1) AS n%1").arg(i) : QStringLiteral("n%1").arg(i));
    return parts.join(QStringLiteral(", "));
}

// The plain list and the summing list; the key columns of the summing list
// are aggregated too, so no bare column stands under GROUP BY.
QString selectList(bool summing)
{
    if (!summing)
        return QStringLiteral("SELECT SecName, BelongName, WorkName, WeekID, Budget, people, ") + hourList(false);
    // Within a group the column grouped by has a single value, so MIN returns exactly that value
    // and queryRowOf can match a summed row by WeekID or BelongName just like a plain one.
    return QStringLiteral("SELECT MIN(SecName) AS SecName, MIN(BelongName) AS BelongName, MIN(WorkName) AS WorkName,"
                          " MIN(WeekID) AS WeekID, SUM(Budget) AS Budget, SUM(people) AS people, ")
        + hourList(true);
}

// NULL becomes an empty text and a stored 0 becomes "0". The difference matters for the hours,
// because writeStaffing turns an empty hour cell back into NULL.
QString numberText(const QVariant &value)
{
    return value.isNull() ? QString() : Delphi::floatToStr(value.toDouble());
}

void setPanelColor(QWidget *w, TColor color)
{
    // A plain child widget does not paint its palette's window colour unless auto-fill is on.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, toQColor(color));
    w->setPalette(pal);
}

// The label and the box are children of parent, which owns them; the returned pointer is for use,
// not for deletion.
QComboBox *makeCombo(QWidget *parent, QHBoxLayout *row, const char *name, const char *caption, int width)
{
    auto *label = new QLabel(QString::fromUtf8(caption), parent);
    row->addWidget(label);
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setMinimumWidth(width);
    row->addWidget(combo);
    row->addSpacing(8);
    return combo;
}

} // namespace

// Builds the widgets and connects them without reading any data. The boxes and grids are filled by
// showEvent, through PrepareScreen and then ReloadStaffing.
TfmMtNumArnge::TfmMtNumArnge(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("fmMtNumArnge"));
    setWindowTitle(QStringLiteral("標準人員配置"));
    // The global follows the newest instance; the destructor clears it only while it still points
    // to the one being destroyed.
    fmMtNumArnge = this;

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(8, 6, 8, 6);
    cbEditHowto = makeCombo(top, row, "cbEditHowto", "　編集方法", 90);
    cbWeekDays = makeCombo(top, row, "cbWeekDays", "曜日", 90);
    SectionItem = makeCombo(top, row, "SectionItem", "部門", 140);
    BelongItem = makeCombo(top, row, "BelongItem", "所属", 140);
    auto *worksPanel = new QWidget(top);
    worksPanel->setObjectName(QStringLiteral("Panel3"));
    auto *worksRow = new QHBoxLayout(worksPanel);
    worksRow->setContentsMargins(0, 0, 0, 0);
    cbWorks = makeCombo(worksPanel, worksRow, "cbWorks", "作業", 120);
    // The work box plays no part in the selection: it stays disabled in a hidden panel, and
    // writeStaffing stores WorkName as NULL.
    cbWorks->setEnabled(false);
    worksPanel->hide();
    row->addWidget(worksPanel);
    row->addStretch(1);
    main->addWidget(top);
    // The positions of these two items are compared with ByWeekday and ByBelong, so their order
    // must match those constants.
    cbEditHowto->addItems({QStringLiteral("曜日別"), QStringLiteral("所属別")});

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("Panel2"));
    auto *grids = new QHBoxLayout(body);
    grids->setContentsMargins(2, 2, 2, 2);
    grids->setSpacing(0);
    StrGridEx1 = new TStrGridEx(body);
    StrGridEx1->setObjectName(QStringLiteral("StrGridEx1"));
    StrGridEx2 = new TStrGridEx(body);
    StrGridEx2->setObjectName(QStringLiteral("StrGridEx2"));
    auto *line = new QFrame(body);
    line->setObjectName(QStringLiteral("Bevel1"));
    line->setFixedWidth(3);
    line->setAutoFillBackground(true);
    grids->addWidget(StrGridEx1);
    grids->addWidget(line);
    grids->addWidget(StrGridEx2, 1);
    main->addWidget(body, 1);

    tbNumArnge = new DbQuery(dm1 ? dm1->dbDatabase1 : nullptr, this);
    tbNumArnge->setObjectName(QStringLiteral("tbNumArnge"));
    tbNumArnge->setProgressHandler(MainWindowQueryProgress());

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each entry holds the address of the member that receives its action, so one loop can create,
    // name and connect the four row commands.
    const struct
    {
        QAction **member;
        const char *name;
        const char *caption;
        QKeySequence key;
        void (TfmMtNumArnge::*handler)();
    } items[] = {{&eRowUndo, "eRowUndo", "元に戻す", QKeySequence(Qt::CTRL | Qt::Key_Z), &TfmMtNumArnge::eRowUndoClick},
        {&eRowCut, "eRowCut", "行クリア", QKeySequence(Qt::CTRL | Qt::Key_X), &TfmMtNumArnge::eRowCutClick},
        {&eRowCopy, "eRowCopy", "行コピー", QKeySequence(Qt::CTRL | Qt::Key_C), &TfmMtNumArnge::eRowCopyClick},
        {&eRowPaste, "eRowPaste", "貼り付け", QKeySequence(Qt::CTRL | Qt::Key_V), &TfmMtNumArnge::eRowPasteClick}};
    for (const auto &item : items) {
        QAction *a = PopupMenu1->addAction(QString::fromUtf8(item.caption));
        a->setObjectName(QString::fromLatin1(item.name));
        a->setShortcut(item.key);
        // With this context the keys work while the hour grid or one of its children has the
        // focus. The action has to be added to the grid itself for that; being in the popup menu
        // is not enough.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        StrGridEx2->addAction(a);
        connect(a, &QAction::triggered, this, item.handler);
        *item.member = a;
    }
    StrGridEx2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StrGridEx2, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu1->popup(StrGridEx2->mapToGlobal(at)); });

    // activated is raised by the user's choice and not by setCurrentIndex, so the code can refill
    // and restore the boxes without coming back into comboSelected. Picking the same entry again
    // raises it too and reloads the grids.
    for (QComboBox *combo : {cbEditHowto, cbWeekDays, SectionItem, BelongItem, cbWorks})
        connect(combo, &QComboBox::activated, this, [this, combo] { comboSelected(combo); });

    StrGridEx1->OnDrawCell = [this](TStrGridEx *, QPainter &p, int c, int r, const QRect &rect, TGridDrawState) {
        drawLabel(p, c, r, rect);
    };
    // Switches in-place editing as the selection moves: on when the budget column of an editable
    // selection is entered, off for the other columns. BuildStaffingGrids keeps the property
    // current.
    StrGridEx1->OnSelectCell = [](TStrGridEx *g, int col, int, bool &) {
        const bool editable = g->property("staffingEditable").toBool();
        g->setOptions(
            col == BudgetCol && editable ? g->Options() | goEditing : g->Options() & ~TGridOptions(goEditing));
    };
    // Right on the last column goes on to the first hour of the same row in the other grid; the
    // handler below does the reverse with Left on the first hour. Together they make the two grids
    // behave as one row.
    StrGridEx1->OnKeyDown = [this](TStrGridEx *g, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Right && g->Col() == BudgetCol) {
            StrGridEx2->FocusCell(0, g->Row());
            StrGridEx2->setFocus();
            key = 0;
        }
    };
    StrGridEx2->OnKeyDown = [this](TStrGridEx *g, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Left && g->Col() == 0) {
            StrGridEx1->FocusCell(BudgetCol, g->Row());
            StrGridEx1->setFocus();
            key = 0;
        }
    };
    for (TStrGridEx *g : {StrGridEx1, StrGridEx2})
        g->OnTopLeftChanged = [this](TStrGridEx *source) {
            // Moving the other grid's top row can raise this same event there; the flag makes that
            // second call return instead of bouncing between the grids.
            if (m_syncing)
                return;
            m_syncing = true;
            (source == StrGridEx1 ? StrGridEx2 : StrGridEx1)->setTopRow(source->TopRow());
            m_syncing = false;
        };
    watchEdits(StrGridEx1);
    watchEdits(StrGridEx2);
}

TfmMtNumArnge::~TfmMtNumArnge()
{
    if (fmMtNumArnge == this)
        fmMtNumArnge = nullptr;
}

// ---------------------------------------------------------------------------
// Set-up

void TfmMtNumArnge::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Loading again then would overwrite figures still being edited.
    if (event->spontaneous())
        return;
    // The order counts: the staffing is read with the boxes PrepareScreen has filled, and if that
    // fails nothing is loaded and the screen stays disabled.
    setEnabled(PrepareScreen() && ReloadStaffing());
    if (fmAMain) {
        fmAMain->setPanelText(1, QString());
        fmAMain->ePrint->setEnabled(false);
    }
}

bool TfmMtNumArnge::PrepareScreen()
{
    return RunReportingErrors([this] { SetUpStaffingScreen(); });
}

void TfmMtNumArnge::SetUpStaffingScreen()
{
    LoadBasicInf(CurrentBasicInf);
    const TColor b = themeBorderColor();
    for (QWidget *panel :
        {findChild<QWidget *>(QStringLiteral("Panel1")), findChild<QWidget *>(QStringLiteral("Panel2"))})
        setPanelColor(panel, BlendColor(150, clWhite, b));
    TStrGridEx *g1 = StrGridEx1;
    SetGridColorScheme(g1, b);
    g1->setColCount(3);
    g1->setRowCount(2);
    g1->setFixedCols(1);
    g1->setFixedRows(1);
    // The left grid has no scroll bars of its own; its rows follow the hour grid through
    // OnTopLeftChanged.
    g1->setScrollBars(ssNone);
    g1->setOptions(g1->Options() & ~TGridOptions(goRangeSelect));
    const int label = fitColumnWidth(g1, 80, {QStringLiteral("月曜日")});
    const int figure = fitColumnWidth(g1, 70, {QStringLiteral("配置人数計"), QStringLiteral("予算人件費")});
    g1->setColWidths(0, label);
    g1->setColWidths(PeopleCol, figure);
    g1->setColWidths(BudgetCol, figure);
    // Fixed to the exact sum of its columns so that the hour grid gets the remaining width. With a
    // label of 80, figures of 70 and a frame of 1 this is 80 + 140 + 4 + 2 = 226 pixels.
    g1->setFixedWidth(label + 2 * figure + 4 + 2 * g1->frameWidth());
    g1->GridColumns()->GetItem(PeopleCol)->setCaption(QStringLiteral("配置人数計"));
    g1->GridColumns()->GetItem(BudgetCol)->setCaption(QStringLiteral("予算人件費"));
    g1->GridColumns()->GetItem(PeopleCol)->setAlignment(taRightJustify);
    g1->GridColumns()->GetItem(BudgetCol)->setAlignment(taRightJustify);
    g1->GridColumns()->GetItem(PeopleCol)->setColor(BlendColor(100, clWhite, b));
    g1->GridColumns()->GetItem(PeopleCol)->setCanEdit(false);
    // The sections of the mask stand for positive, negative and zero values. The last one is a
    // blank, so a 0 looks empty although the cell still holds "0"; 2.50 shows as 2.5.
    g1->GridColumns()->GetItem(PeopleCol)->setDisplayMask(QStringLiteral("#0.##;; "));
    g1->GridColumns()->GetItem(BudgetCol)->setDisplayMask(QStringLiteral("#,###"));
    // Digits only: a budget typed with separators is refused as typed, not
    // stored as 0.
    g1->GridColumns()->GetItem(BudgetCol)->setDataType(dtInteger);

    TStrGridEx *g2 = StrGridEx2;
    SetGridColorScheme(g2, b);
    g2->setColCount(HourCols);
    g2->setRowCount(2);
    // No label column here: the labels of these rows are column 0 of the left grid, so both grids
    // must keep the same number of rows.
    g2->setFixedCols(0);
    g2->setFixedRows(1);
    g2->setScrollBars(ssBoth);
    // Tab goes on to the next hour, so that a row of figures is typed
    // without leaving the grid.
    g2->setOptions((g2->Options() | goTabs) & ~TGridOptions(goRangeSelect));
    // Keeps the text at about 12 pixels whatever the screen's resolution: 864 / 96 gives 9 points,
    // 864 / 144 gives 6, and both come to 12 pixels. The lower bound of 1 avoids a division by
    // zero.
    const int fontSize = int(std::lround(864.0 / std::max(1, logicalDpiY())));
    for (int c = 0; c < HourCols; ++c) {
        TGridColumn *column = g2->GridColumns()->GetItem(c);
        GridFont font = column->FixCellFont();
        font.font.setPointSize(fontSize);
        column->setFixCellFont(font);
        column->setColor(clWhite);
        column->setAlignment(taRightJustify);
    }
    SetHourCaptions(g2, 0);
    if (auto *line = findChild<QFrame *>(QStringLiteral("Bevel1"))) {
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, toQColor(g1->FixedColor()));
        line->setPalette(pal);
    }
    ChangeCellWidth(0);
    // The mode is set before FillFilterCombos, which ends by enabling the boxes according to it. A
    // new showing of the screen therefore starts from 曜日別 again.
    cbEditHowto->setCurrentIndex(ByWeekday);
    FillWeekdayCombo();
    FillFilterCombos();
}

void TfmMtNumArnge::FillWeekdayCombo()
{
    cbWeekDays->clear();
    for (const char *name : StaffingDayNames)
        cbWeekDays->addItem(QString::fromUtf8(name));
    cbWeekDays->setCurrentIndex(0);
}

void TfmMtNumArnge::FillWorkCombo()
{
    cbWorks->clear();
    cbWorks->addItem(QStringLiteral("<全作業>"));
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(QStringLiteral("SELECT Name FROM clsWorkplace WHERE Name IS NOT NULL ORDER BY ID"));
    q.open();
    for (; !q.eof(); q.next())
        cbWorks->addItem(q.field(0)->asString());
    cbWorks->setCurrentIndex(0);
}

void TfmMtNumArnge::FillFilterCombos(bool keepChoice)
{
    // The stamps are noted before the lists are read. A name saved by another PC in between then
    // shows up as a change at the next load, at the cost of one more refill, instead of being
    // missed.
    m_listStamps.note(dm1->dbDatabase1);
    // Refreshed ahead of the loaders below, so that one reading these tables finds the current
    // names. Tables that are absent or closed are passed over.
    for (DbTable *t : {dm1->tbSection, dm1->tbBelong})
        if (t && t->isActive())
            t->refresh();
    // Each box is paired with its loader, so that a first fill and a refill that keeps the user's
    // choice go through the same list.
    const std::pair<QComboBox *, std::function<void(QComboBox *)>> boxes[] = {{SectionItem, LoadSectionCombo},
        {BelongItem, LoadBelongCombo}, {cbWorks, [this](QComboBox *) { FillWorkCombo(); }}};
    for (const auto &[box, load] : boxes) {
        if (keepChoice)
            ReloadComboKeepingChoice(box, load);
        else
            load(box);
    }
    SetFilterCombosEnabled();
}

// The box whose values form the grid rows has nothing to choose and is disabled: the weekday in
// 曜日別, the affiliation in 所属別. In 所属別 the affiliation also goes back to its first entry, so
// callers must run this before they read the boxes for a query.
void TfmMtNumArnge::SetFilterCombosEnabled()
{
    const bool byWeekday = cbEditHowto->currentIndex() == ByWeekday;
    cbWeekDays->setEnabled(!byWeekday);
    SectionItem->setEnabled(true);
    BelongItem->setEnabled(byWeekday);
    if (!byWeekday)
        BelongItem->setCurrentIndex(0);
    cbWorks->setEnabled(false);
}

void TfmMtNumArnge::ChangeCellWidth(int step)
{
    // When CellWidth::step returns false, both the grid and the stored width stay as they are.
    int w = CellWidth::read();
    if (!CellWidth::step(w, step))
        return;
    StrGridEx2->setDefaultColWidth(CellWidth::hourColumnWidth(w));
    CellWidth::write(w);
}

// ---------------------------------------------------------------------------
// Loading

bool TfmMtNumArnge::ReloadStaffing()
{
    return RunReportingErrors([this] { LoadStaffing(); });
}

void TfmMtNumArnge::LoadStaffing()
{
    // The query lets events run while it reads; commands wait for it.
    TScreenLoad load;
    // The staffing is read under the names stored now: lists another PC
    // saved since the boxes were filled are read again first.
    if (!m_listStamps.takeChanged(dm1->dbDatabase1).isEmpty())
        FillFilterCombos(true);
    // The baseline is taken before the query runs. Anything another PC stores between the two then
    // counts as newer than what the grids show.
    NoteLockBaseline(QStringLiteral("clsNumArnge"));
    // A failed query has already shown its error, and the grids are then left unbuilt.
    if (OpenStaffingQuery())
        BuildStaffingGrids();
    load.finish();
}

QString TfmMtNumArnge::belongCondition() const
{
    // Repeats the affiliation condition OpenStaffingQuery uses in 所属別, so that a save deletes from
    // the same range of records that was loaded. Change the two together.
    return m_loaded.noBelongs ? QStringLiteral("BelongName=:BelongName") : QStringLiteral("BelongName<>'<全所属>'");
}

bool TfmMtNumArnge::OpenStaffingQuery()
{
    try {
        // The selection is collected in a local copy and stored in m_loaded once the SQL is
        // complete.
        Loaded l;
        l.mode = cbEditHowto->currentIndex() == ByBelong ? ByBelong : ByWeekday;
        l.section = SectionItem->currentText();
        l.belong = BelongItem->currentText();
        // Box position 0 is 月曜日, stored as WeekID 1. It is used in 所属別; in 曜日別 the grid row
        // supplies the WeekID.
        l.weekId = cbWeekDays->currentIndex() + 1;
        // The box always has its entry for the whole shop, so a count of 1 means that no section
        // is defined. The same goes for the affiliations below.
        const bool noSections = SectionItem->count() <= 1;
        l.noBelongs = BelongItem->count() <= 1;
        // Without sections (affiliations) the "<全部門>" ("<全所属>") rows hold
        // the shop's staffing, so they count as chosen.
        const bool sectionChosen = noSections || SectionItem->currentIndex() > 0;
        const bool belongChosen = l.noBelongs || BelongItem->currentIndex() > 0;
        // Editing needs grid rows that each stand for one stored record. With a section chosen,
        // 所属別 always has that, while 曜日別 also needs an affiliation. Section chosen but affiliation
        // left at "<全所属>" gives sums per weekday, which could not be written back.
        l.editable = sectionChosen && (l.mode == ByBelong || belongChosen);
        // The indexes are kept by position, so restoreCombos and comboSelected must list the boxes
        // in this same order.
        const QComboBox *combos[4] = {cbEditHowto, cbWeekDays, SectionItem, BelongItem};
        for (int i = 0; i < 4; ++i)
            l.comboIndexes[i] = combos[i]->currentIndex();

        // With no section chosen the "<全部門>" records are excluded, so that staffing entered for
        // the whole shop is not added to that of the sections.
        QString where = sectionChosen ? QStringLiteral("SecName=:SecName") : QStringLiteral("SecName<>'<全部門>'");
        if (l.mode == ByWeekday) {
            where += belongChosen ? QStringLiteral(" AND BelongName=:BelongName")
                                  : QStringLiteral(" AND BelongName<>'<全所属>'");
        } else {
            where += l.noBelongs ? QStringLiteral(" AND BelongName=:BelongName")
                                 : QStringLiteral(" AND BelongName<>'<全所属>'");
            where += QStringLiteral(" AND WeekID=:WeekID");
        }
        // An editable selection reads the records as they are; otherwise they are summed per grid
        // row. If three sections each have 2 people in n9 on Monday, the Monday row shows 6.
        QString sql = selectList(!l.editable) + QStringLiteral(" FROM clsNumArnge WHERE ") + where;
        if (!l.editable)
            sql += l.mode == ByWeekday ? QStringLiteral(" GROUP BY WeekID") : QStringLiteral(" GROUP BY BelongName");
        m_loaded = l;

        tbNumArnge->close();
        tbNumArnge->setSqlText(sql);
        // Which parameters exist depends on the condition built above, so each is looked up and
        // set only if found.
        if (DbParam *p = tbNumArnge->findParam(QStringLiteral("SecName")))
            p->setValue(l.section);
        if (DbParam *p = tbNumArnge->findParam(QStringLiteral("BelongName")))
            p->setValue(l.belong);
        if (DbParam *p = tbNumArnge->findParam(QStringLiteral("WeekID")))
            p->setValue(l.weekId);
        tbNumArnge->open();
        // The values are copied out of the query and kept: eRowUndoClick and the rebuild after a
        // refused lock take the stored figures from here without asking the database again.
        QList<QVariantList> &rows = m_queryRows;
        rows.clear();
        for (int r = 0; r < tbNumArnge->recordCount(); ++r) {
            QVariantList values;
            for (int f = 0; f < tbNumArnge->fieldCount(); ++f)
                values << tbNumArnge->valueAt(r, f);
            rows << values;
        }
        if (fmAMain)
            fmAMain->setPanelText(2, QString::number(rows.size()));
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

void TfmMtNumArnge::BuildStaffingGrids()
{
    TStrGridEx *g1 = StrGridEx1;
    TStrGridEx *g2 = StrGridEx2;
    // The grids are built from m_loaded and m_queryRows, so calling this again without a new query
    // throws away what was typed and shows the last figures read.
    const TColor readOnly = BlendColor(100, clWhite, g2->FixBorderColor());
    if (m_loaded.mode == ByWeekday) {
        g1->GridColumns()->GetItem(0)->setCaption(QStringLiteral("曜日"));
        for (TStrGridEx *g : {g1, g2}) {
            // One header row plus the nine days. Row r is WeekID r, which queryRowOf,
            // writeStaffing and drawLabel rely on.
            g->setRowCount(10);
            g->setFixedRows(1);
        }
        ClearGridRows(g1, 1);
        ClearGridRows(g2, 1);
        for (int r = 1; r <= 9; ++r)
            g1->setCells(0, r, QString::fromUtf8(StaffingDayNames[r - 1]));
    } else {
        g1->GridColumns()->GetItem(0)->setCaption(QStringLiteral("所属"));
        QList<QStringList> belongs;
        if (!m_loaded.noBelongs) {
            DbQuery q(dm1->dbDatabase1);
            q.setSqlText(
                QStringLiteral("SELECT Name, Color1, Color2 FROM clsBelong WHERE Name IS NOT NULL ORDER BY ID"));
            q.open();
            for (; !q.eof(); q.next())
                belongs.append({q.field(0)->asString(), q.field(1)->isNull() ? QString() : q.field(1)->asString(),
                    q.field(2)->isNull() ? QString() : q.field(2)->asString()});
        }
        // In 所属別 the 合計 row is fixed below the header, so the user cannot edit it, and the
        // affiliations start at row 2. Three affiliations make 5 rows; without any there are 2,
        // the header and "<全所属>".
        const int fixed = m_loaded.noBelongs ? 1 : 2;
        const int rows = m_loaded.noBelongs ? 2 : int(belongs.size()) + 2;
        for (TStrGridEx *g : {g1, g2}) {
            g->setRowCount(rows);
            g->setFixedRows(fixed);
        }
        ClearGridRows(g1, 1);
        ClearGridRows(g2, 1);
        for (int r = 1; r < rows; ++r)
            for (int c : {BelongColor1Col, BelongColor2Col})
                g1->setCells(c, r, QString());
        if (m_loaded.noBelongs) {
            g1->setCells(0, 1, AllBelongs);
        } else {
            g1->setCells(0, 1, QStringLiteral("合計"));
            for (int i = 0; i < belongs.size(); ++i) {
                g1->setCells(0, i + 2, belongs[i][0]);
                g1->setCells(BelongColor1Col, i + 2, belongs[i][1]);
                g1->setCells(BelongColor2Col, i + 2, belongs[i][2]);
            }
        }
    }
    const TColor cellColor = m_loaded.editable ? clWhite : readOnly;
    for (int c = 0; c < HourCols; ++c) {
        TGridColumn *column = g2->GridColumns()->GetItem(c);
        column->setColor(cellColor);
        column->setDisplayMask(QStringLiteral("#0.##;; "));
        GridFont font = column->Font();
        font.font.setPointSize(int(std::lround(864.0 / std::max(1, logicalDpiY()))));
        column->setFont(font);
    }
    g1->GridColumns()->GetItem(BudgetCol)->setColor(cellColor);
    g1->setProperty("staffingEditable", m_loaded.editable);
    // The hour grid is switched as a whole. The left grid only loses the option here when the
    // selection is read-only; otherwise OnSelectCell turns it on when the budget column is
    // entered.
    g2->setOptions(m_loaded.editable ? g2->Options() | goEditing : g2->Options() & ~TGridOptions(goEditing));
    if (!m_loaded.editable)
        g1->setOptions(g1->Options() & ~TGridOptions(goEditing));

    // A row without a stored record keeps the blank cells left by ClearGridRows.
    for (int r = firstDataRow(); r < g1->RowCount(); ++r)
        fillRowFromQuery(r);
    // This also replaces the people figures just read from the table by the sums of the hour
    // cells, so the column always agrees with the hours on screen.
    RecalcStaffingTotals();
    g1->viewport()->update();
    g2->viewport()->update();
}

// The query row that belongs to a grid row: by WeekID in 曜日別, by the
// affiliation's name in 所属別. -1 when none.
static int queryRowOf(const QList<QVariantList> &rows, int mode, int gridRow, const QString &label)
{
    // The first match wins. In 曜日別 grid row 3 takes the record with WeekID 3; in 所属別 the row's
    // label must equal BelongName exactly, which also finds "<全所属>" when there are no
    // affiliations.
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantList &v = rows[i];
        if (mode == TfmMtNumArnge::ByWeekday ? v.value(WeekField).toInt() == gridRow
                                             : v.value(BelongField).toString() == label)
            return i;
    }
    return -1;
}

void TfmMtNumArnge::fillRowFromQuery(int row)
{
    const QList<QVariantList> &rows = m_queryRows;
    const int i = queryRowOf(rows, m_loaded.mode, row, StrGridEx1->Cells(0, row));
    if (i < 0)
        return;
    const QVariantList &v = rows[i];
    StrGridEx1->setCells(PeopleCol, row, numberText(v.value(PeopleField)));
    StrGridEx1->setCells(BudgetCol, row, numberText(v.value(BudgetField)));
    for (int c = 0; c < HourCols; ++c)
        StrGridEx2->setCells(c, row, numberText(v.value(FirstHourField + c)));
}

void TfmMtNumArnge::RecalcStaffingTotals()
{
    TStrGridEx *g1 = StrGridEx1;
    TStrGridEx *g2 = StrGridEx2;
    // Empty cells and texts that are not numbers count as 0 in the sums.
    auto number = [](const QString &text) { return Delphi::strToFloatDef(text, 0); };
    // The 合計 row of 所属別 sums the affiliations below it.
    if (m_loaded.mode == ByBelong && !m_loaded.noBelongs) {
        // The 合計 row gets its hours and budget first, because the loop after this block also adds
        // up the hours of row 1. Affiliations with 2 and 1.5 people in n9 give 3.5 there.
        long double budget = 0;
        std::array<long double, HourCols> hours {};
        for (int r = 2; r < g1->RowCount(); ++r) {
            budget += number(g1->Cells(BudgetCol, r));
            for (int c = 0; c < HourCols; ++c)
                hours[c] += number(g2->Cells(c, r));
        }
        g1->setCells(BudgetCol, 1, Delphi::floatToStr(budget));
        for (int c = 0; c < HourCols; ++c)
            g2->setCells(c, 1, Delphi::floatToStr(hours[c]));
    }
    // Runs from row 1 for both modes, so 合計 gets its people total in the same way as the rows
    // below it.
    for (int r = 1; r < g1->RowCount(); ++r) {
        long double sum = 0;
        for (int c = 0; c < HourCols; ++c)
            sum += number(g2->Cells(c, r));
        g1->setCells(PeopleCol, r, Delphi::floatToStr(sum));
    }
    g1->viewport()->update();
    g2->viewport()->update();
}

// ---------------------------------------------------------------------------
// Lock, editing and row commands

bool TfmMtNumArnge::LockMasterTable()
{
    TMasterLockReactions reactions;
    reactions.changed = [this] {
        // The boxes keep what the user chose: a renamed section or belong
        // stays chosen under its new name.
        FillFilterCombos(true);
        LoadStaffing();
    };
    // A refused lock drops the typed text by rebuilding the grids from the figures last read.
    reactions.refused = [this] { BuildStaffingGrids(); };
    // The leading :: is needed: without it the name would find this method again and not the
    // shared function.
    return ::LockMasterTable(QStringLiteral("clsNumArnge"), nullptr, reactions);
}

void TfmMtNumArnge::watchEdits(TStrGridEx *grid)
{
    // Each grid has its own watch, so entering an editor in one cannot overwrite what is
    // remembered for the other. The lambdas hold a reference to the member, which lives as long as
    // the form.
    EditWatch &watch = grid == StrGridEx1 ? m_budgetWatch : m_hoursWatch;
    connect(grid, &TStrGridEx::editorFocusIn, this, [grid, &watch] {
        watch.col = grid->Col();
        watch.row = grid->Row();
        watch.text = grid->Cells(watch.col, watch.row);
    });
    connect(grid, &TStrGridEx::editorFocusOut, this, [this, grid, &watch] {
        if (watch.col < 0)
            return;
        // The watch is copied and cleared before anything else happens. Taking the lock can reload
        // the grids and move the focus; a second focus-out arriving meanwhile then finds col at -1
        // and returns.
        const EditWatch seen = watch;
        watch.col = -1;
        if (grid == StrGridEx1 && seen.col != BudgetCol)
            return;
        // Passing through a cell without changing its text takes no lock.
        if (grid->Cells(seen.col, seen.row) == seen.text)
            return;
        if (!LockMasterTable()) {
            // The editor is closed before the old text goes back, so that nothing it still holds
            // can end up over the restored cell.
            grid->HideEditor();
            grid->setCells(seen.col, seen.row, seen.text);
            return;
        }
        if (grid == StrGridEx2) {
            // People are counted in quarter hours; nothing below or at 0.
            const long double value = RoundToQuarterHour(Delphi::strToFloatDef(grid->Cells(seen.col, seen.row), 0));
            grid->setCells(seen.col, seen.row, Delphi::floatToStr(value));
        }
        RecalcStaffingTotals();
    });
}

void TfmMtNumArnge::setHourCells(int row, const std::array<QString, HourCols> &texts)
{
    for (int c = 0; c < HourCols; ++c)
        StrGridEx2->setCells(c, row, texts[c]);
}

void TfmMtNumArnge::eRowUndoClick()
{
    // Puts back the hours of the current row as last read or saved. The budget stays as typed and
    // a held lock stays held; a row with no stored record is left alone.
    const int row = StrGridEx2->Row();
    if (row < firstDataRow() || row >= StrGridEx2->RowCount())
        return;
    const QList<QVariantList> &rows = m_queryRows;
    const int i = queryRowOf(rows, m_loaded.mode, row, StrGridEx1->Cells(0, row));
    if (i < 0)
        return;
    std::array<QString, HourCols> texts;
    for (int c = 0; c < HourCols; ++c)
        texts[c] = numberText(rows[i].value(FirstHourField + c));
    setHourCells(row, texts);
    RecalcStaffingTotals();
}

void TfmMtNumArnge::eRowCutClick()
{
    // Asking for the lock can let other events run, so a second row command arriving while one is
    // at work is ignored.
    if (BusyFlag || !m_loaded.editable)
        return;
    BusyGuard busy;
    const int row = StrGridEx2->Row();
    // The lock is the last condition, so it is not requested when the current row holds no data.
    if (row < firstDataRow() || row >= StrGridEx2->RowCount() || !LockMasterTable())
        return;
    // The empty braces give an array of empty texts: the hours are stored as NULL on the next save
    // and the people total becomes 0. The budget is not touched.
    setHourCells(row, {});
    RecalcStaffingTotals();
}

void TfmMtNumArnge::eRowCopyClick()
{
    if (BusyFlag || !m_loaded.editable)
        return;
    BusyGuard busy;
    const int row = StrGridEx2->Row();
    // Copying changes nothing and so takes no lock. The buffer holds numbers, which makes empty
    // cells and zeros alike, and it belongs to the form, so a row can be pasted after another
    // selection has been loaded.
    for (int c = 0; c < HourCols; ++c)
        m_rowBuffer[c] = Delphi::strToFloatDef(StrGridEx2->Cells(c, row), 0);
}

void TfmMtNumArnge::eRowPasteClick()
{
    if (BusyFlag || !m_loaded.editable)
        return;
    BusyGuard busy;
    const int row = StrGridEx2->Row();
    if (row < firstDataRow() || row >= StrGridEx2->RowCount() || !LockMasterTable())
        return;
    std::array<QString, HourCols> texts;
    for (int c = 0; c < HourCols; ++c)
        texts[c] = FloatTextUnlessZero(m_rowBuffer[c], QString());
    setHourCells(row, texts);
    RecalcStaffingTotals();
}

// ---------------------------------------------------------------------------
// Combos

bool TfmMtNumArnge::settlePendingEdits()
{
    // An edit, a cleared row and a pasted row each need the lock first, so without it there is
    // nothing to save. True tells the caller to go on.
    if (!MasterLockHeld(QStringLiteral("clsNumArnge")))
        return true;
    if (fmAMain && fmAMain->CurrentForm() == this)
        return fmAMain->ConfirmPendingEdits();
    // Not hosted (a test's own window): the same question, answered here.
    const int answer = Dialogs::messageDlg(QStringLiteral("編集中のデータを登録しますか？"), Dialogs::MsgType::Warning,
        Dialogs::mbYes | Dialogs::mbNo | Dialogs::mbCancel);
    if (answer == Dialogs::mrYes)
        return SaveStaffingTargets();
    if (answer == Dialogs::mrNo) {
        // This gives up the lock but leaves the typed figures in the grids; the caller has to
        // reload them, as comboSelected does.
        CancelMasterLock(QStringLiteral("clsNumArnge"));
        return true;
    }
    // Cancel, or closing the question, keeps both the lock and the edits.
    return false;
}

void TfmMtNumArnge::restoreCombos()
{
    // Goes back to the selection the grids show, using the box order of OpenStaffingQuery.
    QComboBox *combos[4] = {cbEditHowto, cbWeekDays, SectionItem, BelongItem};
    for (int i = 0; i < 4; ++i)
        combos[i]->setCurrentIndex(m_loaded.comboIndexes[i]);
    SetFilterCombosEnabled();
}

void TfmMtNumArnge::comboSelected(QComboBox *)
{
    // The editors are closed before the lock is looked at, because an edit takes the lock when its
    // editor loses the focus.
    StrGridEx1->HideEditor();
    StrGridEx2->HideEditor();
    // The grids' edits belong to the selection they were loaded for: they
    // are saved or dropped first, or the selection goes back.
    const Loaded before = m_loaded;
    QComboBox *combos[4] = {cbEditHowto, cbWeekDays, SectionItem, BelongItem};
    int chosen[4];
    for (int i = 0; i < 4; ++i)
        chosen[i] = combos[i]->currentIndex();
    // By now the boxes show the new choice, but a save made while settling ends in
    // OpenStaffingQuery, which reads the boxes. They are set back to the loaded selection for that
    // time, so that m_loaded does not move on to the new one early.
    for (int i = 0; i < 4; ++i)
        combos[i]->setCurrentIndex(before.comboIndexes[i]);
    if (!settlePendingEdits()) {
        restoreCombos();
        return;
    }
    // With the edits settled the user's choice returns. SetFilterCombosEnabled comes before the
    // reload because it can put the affiliation box back to its first entry, which the query must
    // see.
    for (int i = 0; i < 4; ++i)
        combos[i]->setCurrentIndex(chosen[i]);
    SetFilterCombosEnabled();
    ReloadStaffing();
}

// ---------------------------------------------------------------------------
// Saving and cancelling

void TfmMtNumArnge::writeStaffing()
{
    // Summed figures cannot be split into the records they came from, so nothing is deleted or
    // inserted for them.
    if (!m_loaded.editable)
        return;
    DbQuery del(dm1->dbDatabase1);
    // In 曜日別 the delete covers the weekdays of one section and affiliation, and the loop below
    // inserts the nine of them again. The keys come from m_loaded, so the boxes have no say in
    // what is replaced.
    if (m_loaded.mode == ByWeekday) {
        del.setSqlText(QStringLiteral("DELETE FROM clsNumArnge WHERE SecName=:SecName AND BelongName=:BelongName"));
        del.paramByName(QStringLiteral("SecName")).setValue(m_loaded.section);
        del.paramByName(QStringLiteral("BelongName")).setValue(m_loaded.belong);
    } else {
        // In 所属別 the delete covers one weekday of the section. When affiliations exist the "<全所属>"
        // record is left alone, while records under a name that is no longer listed go as well,
        // since the loop inserts just the rows of the grid.
        del.setSqlText(QStringLiteral("DELETE FROM clsNumArnge WHERE SecName=:SecName AND ") + belongCondition()
            + QStringLiteral(" AND WeekID=:WeekID"));
        del.paramByName(QStringLiteral("SecName")).setValue(m_loaded.section);
        // The parameter exists only when belongCondition compares with a name, that is when no
        // affiliation is defined.
        if (DbParam *p = del.findParam(QStringLiteral("BelongName")))
            p->setValue(m_loaded.belong);
        del.paramByName(QStringLiteral("WeekID")).setValue(m_loaded.weekId);
    }
    del.execSql();

    QStringList hours, params;
    // Column names and placeholders grow in the same loop, so that each :n matches its column in
    // the INSERT.
    for (int c = 0; c < HourCols; ++c) {
        hours << QStringLiteral("n%1").arg(c);
        params << QStringLiteral(":n%1").arg(c);
    }
    DbQuery ins(dm1->dbDatabase1);
    ins.setSqlText(QStringLiteral("INSERT INTO clsNumArnge (SecName, BelongName, WorkName, WeekID, Budget, people, %1)"
                                  " VALUES (:SecName, :BelongName, NULL, :WeekID, :Budget, :people, %2)")
                       .arg(hours.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    // Blank rows are inserted too, with 0 for people and budget and NULL for the hours, so after a
    // save each data row has its record.
    for (int r = firstDataRow(); r < StrGridEx1->RowCount(); ++r) {
        ins.paramByName(QStringLiteral("SecName")).setValue(m_loaded.section);
        ins.paramByName(QStringLiteral("BelongName"))
            .setValue(m_loaded.mode == ByWeekday ? m_loaded.belong : StrGridEx1->Cells(0, r));
        // The grid row is itself the WeekID in 曜日別; in 所属別 the rows share the loaded weekday and
        // differ by the name in column 0.
        ins.paramByName(QStringLiteral("WeekID")).setValue(m_loaded.mode == ByWeekday ? r : m_loaded.weekId);
        ins.paramByName(QStringLiteral("people"))
            .setValue(double(Delphi::strToFloatDef(StrGridEx1->Cells(PeopleCol, r), 0)));
        ins.paramByName(QStringLiteral("Budget")).setValue(Delphi::strToIntDef(StrGridEx1->Cells(BudgetCol, r), 0));
        for (int c = 0; c < HourCols; ++c) {
            // An empty cell is stored as NULL and "0" as 0, the reverse of numberText, so a blank
            // hour is still blank when it is read again.
            const QString text = StrGridEx2->Cells(c, r);
            ins.paramByName(QStringLiteral("n%1").arg(c))
                .setValue(text.isEmpty() ? QVariant() : QVariant(double(Delphi::strToFloatDef(text, 0))));
        }
        ins.execSql();
    }
}

bool TfmMtNumArnge::SaveStaffingTargets()
{
    // Closing the editors first lets a cell still being edited pass through its focus-out handling
    // before the rows are written.
    StrGridEx1->HideEditor();
    StrGridEx2->HideEditor();
    if (!SaveMasterTable(QStringLiteral("clsNumArnge"), [this] { writeStaffing(); }, {dm1 ? dm1->tbNumArnge : nullptr}))
        return false;
    if (fmAMain)
        fmAMain->ePrint->setEnabled(false);
    // 元に戻す goes back to what is stored now.
    OpenStaffingQuery();
    // True even if reading the figures again failed: the save itself stands, and OpenStaffingQuery
    // has shown its own error.
    return true;
}

void TfmMtNumArnge::CancelEdits()
{
    StrGridEx1->HideEditor();
    StrGridEx2->HideEditor();
    // The lock is released after the editors are closed, since closing one may still take it, and
    // before the reload that replaces the typed figures with the stored ones.
    CancelMasterLock(QStringLiteral("clsNumArnge"));
    ReloadStaffing();
    if (fmAMain)
        fmAMain->ePrint->setEnabled(false);
}

// ---------------------------------------------------------------------------
// Drawing

void TfmMtNumArnge::drawLabel(QPainter &p, int col, int row, const QRect &rect)
{
    // Only the labels below the header are painted here.
    if (col != 0 || row < 1)
        return;
    const QString text = StrGridEx1->Cells(0, row);
    const TColor header = BlendColor(150, clWhite, StrGridEx1->FixBorderColor());
    const QRect inset = rect.adjusted(4, 0, -4, 0);
    if (m_loaded.mode == ByWeekday) {
        p.fillRect(rect, toQColor(header));
        // The row number is the WeekID: 6 is Saturday in blue, 7 and 8 are Sunday and holidays in
        // red, 9 is the special day in green, and the working days stay black.
        TColor color = clBlack;
        if (row == 6)
            color = clBlue;
        else if (row == 7 || row == 8)
            color = clRed;
        else if (row == 9)
            color = clGreen;
        p.setPen(toQColor(color));
        p.drawText(inset, Qt::AlignCenter, text);
    } else if (row == 1) {
        // Row 1 of 所属別 is 合計, or "<全所属>" when there are no affiliations; neither has colours of
        // its own.
        p.fillRect(rect, toQColor(header));
        p.setPen(Qt::black);
        p.drawText(inset, Qt::AlignRight | Qt::AlignVCenter, text);
    } else {
        // The fourth column holds the affiliation's background colour and the third its text
        // colour, both as text read from clsBelong and empty where that was NULL.
        p.fillRect(rect, toQColor(cellColor(StrGridEx1->Cells(BelongColor2Col, row), 0)));
        p.setPen(toQColor(cellColor(StrGridEx1->Cells(BelongColor1Col, row), White)));
        p.drawText(inset, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}
