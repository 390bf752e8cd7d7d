/*
 * Shows one employee's punches for one closing period, a grid row per day, and takes changes to
 * them in the grid. A show, a new period or another employee runs through LoadMonth, which builds
 * the days, then LoadEmployee, which reads scheCard and fills the rows. A typed text is noticed by
 * comparing the cell left with the text remembered on entering it; the change then needs an
 * offered day and the scheCard edit lock before its row gets a "*" in ColMark. Changes live in the
 * grid with that mark, and RestoreRow brings a stored row back. m_code, m_shownItem and m_period
 * describe what is on screen, so they must change together with the rows.
 */
#include "attendance/uTimeCard.h"

#include "controls/DisPanel.h"
#include "controls/GridUtils.h"
#include "controls/LabelBtn.h"
#include "controls/PeriodPicker.h"
#include "controls/ScreenForm.h"
#include "controls/StrGridEx.h"
#include "controls/StrGridExEditor.h"
#include "core/ClosingPeriods.h"
#include "core/ColorUtils.h"
#include "core/DatabaseChecks.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/StaffQueries.h"
#include "core/TimeCalc.h"
#include "core/WinColors.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "platform/Locale.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shell/uSearch.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// The twelve widths set in buildForm add up to 505 (50 + 25 + 25 and nine times 45), which leaves
// 14 for the borders. A width changed there must be changed here too.
constexpr int ReasonOffset = 519; // width of the columns before 事由 and the borders

// Read afresh on every call, so a changed setting shows at the next repaint; the same default
// serves a missing settings object and a missing key.
TColor borderColor()
{
    return IniSettings
        ? TColor(IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("BorderColor"), 12632256))
        : TColor(12632256);
}

// Relies on 出勤, 退勤 and the six break columns lying side by side; a column put between them would
// be taken for a punch.
bool isPunchColumn(int col)
{
    return col >= TfmTimeCard::ColIn && col <= TfmTimeCard::ColLastBreak;
}

QString dateText(const QDate &date)
{
    return date.toString(shortDateFormat());
}

// The date cell is the row's only record of its day, so this must parse the very format dateText
// wrote. A text that does not parse gives an invalid date.
QDate rowDate(const TStrGridEx *grid, int row)
{
    return QDate::fromString(grid->Cells(TfmTimeCard::ColDate, row), shortDateFormat());
}

void setPanel(int index, const QString &text)
{
    if (fmAMain)
        fmAMain->setPanelText(index, text);
}

// Translates the stored leave word to the one the menu writes into the grid, so that a loaded row
// and a freshly set one read alike. Other words, 欠勤 among them, pass unchanged.
QString leaveShown(const QString &stored)
{
    if (stored == QStringLiteral("有給"))
        return QStringLiteral("有休");
    if (stored == QStringLiteral("特別"))
        return QStringLiteral("特休");
    return stored;
}

// In the order of the grid columns: fillRow puts entry i into column ColIn + i, so KSTime lands in
// 出勤, KETime in 退勤 and the KTime fields in the breaks.
const char *const punchFields[] = {"KSTime", "KETime", "KTime0", "KTime1", "KTime2", "KTime3", "KTime4", "KTime5"};

} // namespace

TfmTimeCard::TfmTimeCard(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("fmTimeCard"));
    setWindowTitle(QStringLiteral("タイムカード"));
    buildForm();
    fmTimeCard = this;
}

TfmTimeCard::~TfmTimeCard()
{
    // The objects hung on the list rows are freed here, while the list still exists; Qt deletes
    // the child widgets only after this body has run.
    FreeListObjects(EmpItem);
    // Another screen may have registered itself meanwhile; its pointer must stay.
    if (fmTimeCard == this)
        fmTimeCard = nullptr;
}

void TfmTimeCard::buildForm()
{
    SetUpScreenForm(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(4, 4, 4, 4);
    TimeCardMonth = new TPeriodPicker(TPeriodPicker::Kind::Month, Panel1);
    TimeCardMonth->setObjectName(QStringLiteral("TimeCardMonth"));
    TimeCardMonth->setCtrlStep(6);
    TimeCardMonth->BeforeMove = [this] { return confirmNavigation(); };
    connect(TimeCardMonth, &TPeriodPicker::PeriodChanged, this, &TfmTimeCard::PeriodChanged);
    connect(TimeCardMonth, &TPeriodPicker::StepperClicked, this, [](bool forward) { UpDownForward = forward; });
    top->addWidget(TimeCardMonth);
    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont nameFont = ScreenFormFont();
    nameFont.setPixelSize(15);
    nameFont.setBold(true);
    Label2->setFont(nameFont);
    Label2->setStyleSheet(QStringLiteral("color: navy"));
    Label2->setMinimumWidth(200);
    top->addSpacing(12);
    top->addWidget(Label2);
    top->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("予定時刻貼付"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &TfmTimeCard::Button1Click);
    top->addWidget(Button1);
    BitBtn1 = new QPushButton(QStringLiteral("予定シフトにインポート"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setStyleSheet(QStringLiteral("QPushButton:enabled { color: red }"));
    BitBtn1->setEnabled(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TfmTimeCard::BitBtn1Click);
    top->addWidget(BitBtn1);
    outer->addWidget(Panel1);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(4, 0, 4, 4);
    auto *Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedWidth(150);
    auto *left = new QVBoxLayout(Panel4);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    Dispanel1 = new TDispanel(Panel4);
    Dispanel1->setObjectName(QStringLiteral("Dispanel1"));
    Dispanel1->setCaption(QStringLiteral("社員"));
    Dispanel1->setAlignment(taCenter);
    Dispanel1->setFixedHeight(24);
    Dispanel1->setCursor(Qt::PointingHandCursor);
    Dispanel1->installEventFilter(this);
    left->addWidget(Dispanel1);
    EmpItem = new QListWidget(Panel4);
    EmpItem->setObjectName(QStringLiteral("EmpItem"));
    // A click or a key moves the selection; either way the employee loads.
    connect(EmpItem, &QListWidget::currentRowChanged, this, [this] { EmpItemClick(); });
    left->addWidget(EmpItem);
    body->addWidget(Panel4);

    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->addTab(QStringLiteral("前半"));
    TabControl1->addTab(QStringLiteral("後半"));
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });
    right->addWidget(TabControl1);

    TimeCardGrid = new TStrGridEx(this);
    TimeCardGrid->setObjectName(QStringLiteral("TimeCardGrid"));
    TimeCardGrid->setColCount(13);
    TimeCardGrid->setFixedCols(3);
    TimeCardGrid->setFixedRows(1);
    // A placeholder of header and one row; BuildDays sets the real count once the period is known.
    TimeCardGrid->setRowCount(2);
    TimeCardGrid->setDefaultRowHeight(20);
    TimeCardGrid->setScrollBars(ssVertical);
    // Tab moves from punch to punch, as in a sheet: 出勤, then 退勤.
    TimeCardGrid->setOptions(TimeCardGrid->Options() | goEditing | goTabs | goFixedVertLine | goFixedHorzLine);
    // The order must match the Col constants, as the loop below uses the index as column number.
    // The 100 of 事由 is only a start value that SizeReasonColumn replaces.
    const struct
    {
        const char *caption;
        int width;
    } columns[] = {{"月日", 50}, {"曜", 25}, {"休", 25}, {"休暇", 45}, {"出勤", 45}, {"退勤", 45}, {"外出1", 45},
        {"戻り1", 45}, {"外出2", 45}, {"戻り2", 45}, {"外出3", 45}, {"戻り3", 45}, {"事由", 100}};
    QFont cellFont(QStringLiteral("Tahoma"));
    cellFont.setPixelSize(11);
    QFont headerFont(QStringLiteral("Meiryo UI"));
    headerFont.setPixelSize(12);
    for (int c = 0; c < 13; ++c) {
        TGridColumn *column = TimeCardGrid->GridColumns()->GetItem(c);
        column->setCaption(QString::fromUtf8(columns[c].caption));
        column->setWidth(columns[c].width);
        column->setFont(GridFont {cellFont, clBlack});
        column->setFixCellFont(GridFont {headerFont, clBlack});
        column->setAlignment(c == ColReason ? taLeftJustify : taCenter);
        column->setCanEdit(c >= ColIn);
        column->setImeMode(c == ColReason ? imOpen : imClose);
    }
    TimeCardGrid->GridColumns()->GetItem(ColReason)->setButtonStyle(cbsList);
    TimeCardGrid->OnDrawCell = [this](TStrGridEx *, QPainter &p, int col, int row, const QRect &rect, TGridDrawState) {
        drawCell(p, col, row, rect);
    };
    TimeCardGrid->OnSelectCell = [this](TStrGridEx *, int col, int row, bool &canSelect) {
        canSelect = true;
        // The order matters: the cell being left is compared first, because rememberEditedCell
        // overwrites the remembered position and text. Editing is then switched for the cell being
        // entered.
        finishEditedCell();
        rememberEditedCell(col, row);
        followCellEditing(col, row);
    };
    connect(TimeCardGrid, &TStrGridEx::editorFocusIn, this, [this] {
        // The filter can be set only once an editor exists. Repeating it at each focus is
        // harmless, as Qt keeps one entry per filter object and does not call it twice.
        if (TimeCardGrid->InplaceEditor())
            TimeCardGrid->InplaceEditor()->installEventFilter(this);
        rememberEditedCell(TimeCardGrid->Col(), TimeCardGrid->Row());
    });
    connect(TimeCardGrid, &TStrGridEx::editorFocusOut, this, [this] { finishEditedCell(); });
    TimeCardGrid->installEventFilter(this);
    // The scroll bar coming or going narrows or widens the cells' room
    // without a resize of the screen: 事由 follows it.
    TimeCardGrid->viewport()->installEventFilter(this);
    right->addWidget(TimeCardGrid, 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    const char *const leaveNames[] = {"有休", "特休", "欠勤", "(休暇削除)"};
    // The tag is the 1-based position in leaveNames, and N2Click indexes its own word list by it;
    // both lists must keep the same order.
    for (int tag = 1; tag <= 4; ++tag) {
        QAction *a = PopupMenu2->addAction(QString::fromUtf8(leaveNames[tag - 1]));
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { N2Click(tag); });
        LeaveActions[tag - 1] = a;
    }
    PopupMenu2->addSeparator();
    R1 = PopupMenu2->addAction(QStringLiteral("元に戻す(&R)"));
    R1->setObjectName(QStringLiteral("R1"));
    R1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    R1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(R1, &QAction::triggered, this, &TfmTimeCard::R1Click);
    D1 = PopupMenu2->addAction(QStringLiteral("行クリア(&D)"));
    D1->setObjectName(QStringLiteral("D1"));
    D1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    D1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(D1, &QAction::triggered, this, &TfmTimeCard::D1Click);
    // The shortcuts work on the grid without opening the menu.
    TimeCardGrid->addAction(R1);
    TimeCardGrid->addAction(D1);
    TimeCardGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TimeCardGrid, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &pos) { PopupMenu2->popup(TimeCardGrid->mapToGlobal(pos)); });
}

// --- set-up and loading ---

void TfmTimeCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Loading again then would refill the rows and lose the changes not yet saved.
    if (event->spontaneous())
        return;
    setPanel(1, QString());
    if (fmAMain)
        fmAMain->ePrint->setEnabled(false);
    // SetUpScreen has to succeed first: LoadMonth needs the basic settings and the staff list it
    // reads. A failure in either one disables the whole screen.
    if (!SetUpScreen())
        setEnabled(false);
    else if (!LoadMonth())
        setEnabled(false);
}

void TfmTimeCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    SizeReasonColumn();
}

void TfmTimeCard::applyColors()
{
    const TColor b = borderColor();
    const TColor back = BlendColor(150, clWhite, b);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(back));
    setPalette(pal);
    Dispanel1->setColor(b);
    Dispanel1->setGradColor(BlendColor(80, clWhite, b));
    TimeCardMonth->todayButton()->setShapeAroundColor(b);
    SetGridColorScheme(TimeCardGrid, b);
}

// Fits the six break columns to the punch mode: open for editing with their captions in four-punch
// mode, otherwise locked, tinted and captioned "-". LoadBasicInf must have run before, as the mode
// comes from CurrentBasicInf.
void TfmTimeCard::applyPunchMode()
{
    const TColor b = borderColor();
    const bool four = CurrentBasicInf.yondakoku;
    const char *const captions[] = {"外出1", "戻り1", "外出2", "戻り2", "外出3", "戻り3"};
    for (int c = ColFirstBreak; c <= ColLastBreak; ++c) {
        TGridColumn *column = TimeCardGrid->GridColumns()->GetItem(c);
        if (four) {
            // Columns 8 and 9 are 外出2 and 戻り2; left white between two tinted pairs, they make the
            // three breaks easy to tell apart.
            const bool middle = c == 8 || c == 9;
            column->setColor(middle ? clWhite : BlendColor(80, clWhite, b));
            column->setCaption(QString::fromUtf8(captions[c - ColFirstBreak]));
        } else {
            column->setColor(BlendColor(150, clWhite, b));
            column->setCaption(QStringLiteral("-"));
        }
        column->setCanEdit(four);
    }
    // The current cell may be a break column whose CanEdit has just changed, and the grid's
    // editing option was set by the old value.
    followCellEditing(TimeCardGrid->Col(), TimeCardGrid->Row());
}

// goEditing holds for the whole grid, so it is switched on or off for the cell that is current.
// Whatever changes the current cell, the punch mode or the employee has to call this again.
void TfmTimeCard::followCellEditing(int col, int row)
{
    // The leave column is set through the menu alone, the break columns only
    // in four-punch mode, a day after the 退職日 not at all: there no editor
    // opens, so a second click or a right-click meets the grid itself and
    // its menu.
    const bool editable = col >= 0 && col < TimeCardGrid->ColCount()
        && TimeCardGrid->GridColumns()->GetItem(col)->CanEdit() && offersDay(rowDate(TimeCardGrid, row));
    const TGridOptions options = TimeCardGrid->Options();
    TimeCardGrid->setOptions(editable ? (options | goEditing) : (options & ~TGridOptions(goEditing)));
}

bool TfmTimeCard::SetUpScreen()
{
    try {
        TimeCardMonth->setDate(TimeCardMonth->todayDate());
        applyColors();
        Label2->clear();
        // Comes before applyPunchMode, and before BuildDays in the later load, since both read
        // CurrentBasicInf.
        LoadBasicInf(CurrentBasicInf);
        applyPunchMode();
        // With no code remembered, the list below is filled without an employee to keep chosen,
        // and row -1 marks that none is on screen.
        m_shownItem = -1;
        m_code.clear();
        {
            TPeriod period;
            GetPeriodContaining(period, TimeCardMonth->date());
            ListStaffOfPeriod(period);
        }
        if (dm1)
            FillColumnList(TimeCardGrid, ColReason, dm1->tbNote, QStringLiteral("Name"));
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

bool TfmTimeCard::hasEmployees() const
{
    return EmpItem->count() > 0 && !m_code.isEmpty();
}

// Returns false only after an error, which has been shown. A period without employees counts as
// success, with the grid disabled.
bool TfmTimeCard::LoadMonth()
{
    try {
        TimeCardGrid->HideEditor();
        // The watched cell is forgotten before the rows change. Otherwise the next comparison
        // would hold the old employee's text against the new one's and take the difference for an
        // edit.
        m_editRow = -1;
        BuildDays();
        // A period nobody works in leaves the grid idle; the period box
        // stays in reach to choose another one.
        const bool loaded = LoadEmployee();
        // Lifts the disabling that a failed load left behind.
        setEnabled(true);
        TimeCardGrid->setEnabled(loaded);
        if (!loaded)
            return true;
        SizeReasonColumn();
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

void TfmTimeCard::BuildDays()
{
    TPeriod period;
    GetPeriodContaining(period, TimeCardMonth->date());
    m_period = period;
    setPanel(1, dateText(period.Start) + QStringLiteral("～") + dateText(period.End));
    // The period includes both ends and row 0 is the header: from the 1st to the 31st daysTo gives
    // 30, so 32 rows are needed.
    TimeCardGrid->setRowCount(int(period.Start.daysTo(period.End)) + 2);
    const long double s = CurrentBasicInf.Starttime;
    // The range spans 30 hours from Starttime, with a starred mark 6 hours in: a Starttime of 5
    // gives 5 to 35 and a star at 11. drawCell applies the same 30 hours as the longest time
    // between 出勤 and 退勤.
    setPanel(0,
        QStringLiteral("時間範囲：") + HoursToText(s) + QStringLiteral("～") + HoursToText(s + 30)
            + QStringLiteral(" (*") + HoursToText(s + 6) + QStringLiteral(")"));
    for (int r = 1; r < TimeCardGrid->RowCount(); ++r) {
        // Row r stands for the period's start plus r - 1 days. The weekday gets no text, as
        // drawCell works it out from the date.
        const QDate day = period.Start.addDays(r - 1);
        TimeCardGrid->setCells(ColDate, r, dateText(day));
        bool holiday = false;
        QDate from, to;
        QString memo;
        // A day without a calendar row is no shop holiday either.
        const bool known = GetCalendarEvent(day, holiday, from, to, memo);
        TimeCardGrid->setCells(ColHoliday, r, known && holiday ? QStringLiteral("休") : QString());
    }
}

// Replaces everything from the leave column to the mark, so a row filled from the database also
// loses its "*". The date, weekday and holiday columns are left to BuildDays. When found is false
// the row just ends up empty.
void TfmTimeCard::fillRow(
    int row, bool found, const QString &vacation, const QStringList &punches, const QString &reason)
{
    for (int c = ColLeave; c <= ColMark; ++c)
        TimeCardGrid->setCells(c, row, QString());
    if (!found)
        return;
    // One leave kind reads the same whether the row was loaded or restored.
    TimeCardGrid->setCells(ColLeave, row, leaveShown(vacation));
    for (int i = 0; i < 8 && i < punches.size(); ++i)
        TimeCardGrid->setCells(ColIn + i, row, punches.at(i));
    TimeCardGrid->setCells(ColReason, row, reason);
}

namespace {

// One scheCard row as stored: the leave word is not yet translated, and the punches stand in the
// order of punchFields.
struct StoredCard
{
    QString vacation;
    QStringList punches;
    QString reason;
};

// Reads one employee's cards with both end dates included; RestoreRow passes the same day twice to
// get a single one. A day without a card is absent from the map, which callers turn into an empty
// row. Without a database the map is empty.
QMap<QDate, StoredCard> readCards(const QString &code, const QDate &from, const QDate &to)
{
    QMap<QDate, StoredCard> cards;
    if (!dm1 || !dm1->dbDatabase1)
        return cards;
    DbQuery q(dm1->dbDatabase1);
    q.add(QStringLiteral("SELECT Date, Vacation, KSTime, KETime, KTime0, KTime1, KTime2, KTime3, KTime4, KTime5, "
                         "Reason FROM scheCard WHERE Code=:Code AND Date>=:SDate AND Date<=:EDate"));
    q.paramByName(QStringLiteral("Code")).setValue(code);
    q.paramByName(QStringLiteral("SDate")).setValue(from);
    q.paramByName(QStringLiteral("EDate")).setValue(to);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        StoredCard card;
        card.vacation = q.fieldByName(QStringLiteral("Vacation"))->asString();
        for (const char *f : punchFields)
            card.punches << q.fieldByName(QString::fromLatin1(f))->asString();
        card.reason = q.fieldByName(QStringLiteral("Reason"))->asString();
        cards.insert(q.fieldByName(QStringLiteral("Date"))->asDate(), card);
    }
    return cards;
}

} // namespace

bool TfmTimeCard::offersDay(const QDate &day) const
{
    return m_employed.offers(day);
}

// True means the change must not go on, and the user has already been told by a message box. Call
// it only for an attempted change; drawing and cell selection ask offersDay, which stays silent.
bool TfmTimeCard::refusedDay(int row)
{
    const QDate day = rowDate(TimeCardGrid, row);
    if (offersDay(day))
        return false;
    Dialogs::messageDlg(
        m_employed.refusal(day, QStringLiteral("タイムカード")), Dialogs::MsgType::Warning, Dialogs::mbOK);
    return true;
}

// Fills the rows for the employee selected in the list and moves m_code and m_shownItem to him. It
// uses the days and m_period that BuildDays set, so that must have run before. False means nobody
// is selected; the screen is then emptied and the state reset.
bool TfmTimeCard::LoadEmployee()
{
    // Whatever the screen shows anew, the import button follows the punches
    // that wait now, another PC's among them.
    CountPending();
    const int index = EmpItem->currentRow();
    TMyObj *obj = index >= 0 ? listObject(EmpItem, index) : nullptr;
    if (EmpItem->count() == 0 || index < 0 || !obj || obj->Code.isEmpty()) {
        m_code.clear();
        m_employed.clear();
        m_shownItem = -1;
        Label2->clear();
        ClearGridRows(TimeCardGrid, 1);
        // Puts the dates and holiday marks back into the rows just cleared.
        BuildDays();
        return false;
    }
    m_code = obj->Code;
    m_shownItem = index;
    Label2->setText(EmpItem->item(index)->text());
    TimeCardGrid->HideEditor();
    m_editRow = -1;
    // Before the rows: another PC's save (or time clock punch) made while
    // they are read is met at the next lock rather than missed.
    NoteLockBaseline(QStringLiteral("scheCard"));
    // Must precede the calls below that ask offersDay: followCellEditing and the repaint would
    // otherwise judge the days by the previous employee's dates.
    m_employed.read(m_code, m_period.Start, m_period.End);
    const QMap<QDate, StoredCard> cards = readCards(m_code, m_period.Start, m_period.End);
    for (int r = 1; r < TimeCardGrid->RowCount(); ++r) {
        const auto it = cards.constFind(rowDate(TimeCardGrid, r));
        if (it == cards.constEnd())
            fillRow(r, false, {}, {}, {});
        else
            fillRow(r, true, it->vacation, it->punches, it->reason);
    }
    // The current cell may lie on a day this employee is gone on.
    followCellEditing(TimeCardGrid->Col(), TimeCardGrid->Row());
    TimeCardGrid->viewport()->update();
    return true;
}

// The list is refilled as well, since the staff may have changed along with the cards. Rows can
// shift by that, and LoadEmployee then takes the new index into m_shownItem.
void TfmTimeCard::ReadEmployeeAgain()
{
    ListStaffOfPeriod(m_period);
    LoadEmployee();
}

// Gives 事由 whatever width is left, but at least 40: a viewport of 700 leaves 181, and below 559
// the minimum holds.
void TfmTimeCard::SizeReasonColumn()
{
    const int width = TimeCardGrid->viewport()->width() - ReasonOffset;
    TimeCardGrid->setColWidths(ColReason, std::max(width, 40));
}

// --- navigation ---

bool TfmTimeCard::confirmNavigation()
{
    // An edit still open in a cell must be settled first, so that it has its mark and lock before
    // the question about pending changes is put.
    finishEditedCell();
    if (fmAMain)
        return fmAMain->ConfirmPendingEdits();
    // Without a main window there is nobody to ask, so a held lock alone keeps the user where he
    // is.
    return !HoldsEditLock(*dm1->tbTables);
}

bool TfmTimeCard::mayLeaveShown()
{
    if (confirmNavigation())
        return true;
    // The list or the period box has already moved by now; both are put back to match the rows
    // still on screen.
    ReturnToShownEmployee(EmpItem, m_shownItem, TimeCardMonth, m_period);
    return false;
}

void TfmTimeCard::EmpItemClick()
{
    // mayLeaveShown stands last because it may ask the user. A selection that is back on the shown
    // row ends at the second test, without a question or a reload.
    if (BusyFlag || EmpItem->currentRow() == m_shownItem || !mayLeaveShown())
        return;
    LoadMonth();
}

void TfmTimeCard::Dispanel1Click()
{
    // Asked before the search opens, because the search itself changes the selected employee.
    if (BusyFlag || EmpItem->count() == 0 || !mayLeaveShown())
        return;
    if (SelectSearchedEmployee(this, EmpItem))
        LoadMonth();
}

void TfmTimeCard::PeriodChanged()
{
    TPeriod wanted;
    GetPeriodContaining(wanted, TimeCardMonth->date());
    // Two dates within one closing period show the same rows, so such a move reloads nothing.
    // m_period still holds the shown period here; BuildDays replaces it during LoadMonth.
    if ((wanted.Start == m_period.Start && wanted.End == m_period.End) || !mayLeaveShown())
        return;
    ListStaffOfPeriod(wanted);
    LoadMonth();
}

void TfmTimeCard::ListStaffOfPeriod(const TPeriod &period)
{
    // Whoever works on a day of the period or later: one who retired within
    // it keeps his cards up to his 退職日, also once the period is past. The
    // employee shown stays chosen while he is listed.
    RefillEmployeeList(EmpItem, period.Start.isValid() ? period.Start : TimeCardMonth->date(), m_code);
}

// Both tabs share the same rows: 前半 jumps to the first day and 後半 to the last. The column is kept,
// except that a fixed one gives way to 出勤.
void TfmTimeCard::TabControl1Change()
{
    if (TimeCardGrid->RowCount() < 2)
        return;
    const int row = TabControl1->currentIndex() == 0 ? 1 : TimeCardGrid->RowCount() - 1;
    TimeCardGrid->FocusCell(TimeCardGrid->Col() < TimeCardGrid->FixedCols() ? ColIn : TimeCardGrid->Col(), row);
}

// Returning true swallows the event. The resize of the viewport is only noted and goes on to the
// grid.
bool TfmTimeCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Dispanel1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Dispanel1Click();
        return true;
    }
    if (watched == TimeCardGrid->viewport() && event->type() == QEvent::Resize)
        SizeReasonColumn();
    if (event->type() == QEvent::KeyPress && (watched == TimeCardGrid || watched == TimeCardGrid->InplaceEditor())) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // A day not offered opens no editor: a key that would change it
        // is told why.
        const bool changing = (!text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7f)
            || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_F2;
        // Keys with Ctrl are let through so that the shortcuts still work; beginRowChange refuses
        // the day for a row clear by itself. Columns left of 出勤 take no typing, so they need no
        // explanation.
        if (watched == TimeCardGrid && changing && TimeCardGrid->Col() >= ColIn
            && !(key->modifiers() & Qt::ControlModifier) && refusedDay(TimeCardGrid->Row()))
            return true;
        if (isPunchColumn(TimeCardGrid->Col()) && !text.isEmpty() && !(key->modifiers() & Qt::ControlModifier)) {
            // Control keys (backspace, Enter, Escape, Tab) keep their work;
            // of the typed characters only a time's own get through.
            for (QChar c : text) {
                const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f;
                // Digits, "*", "." and ":" may be typed, so "9:30" gets in while a letter is
                // dropped before it reaches the cell.
                const bool timeChar = (c >= u'0' && c <= u'9') || c == u'*' || c == u'.' || c == u':';
                if (!control && !timeChar)
                    return true; // swallowed
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- editing ---

QString TfmTimeCard::PunchText(const QString &typed)
{
    return TimeCardPunchText(typed);
}

void TfmTimeCard::rememberEditedCell(int col, int row)
{
    if (col == m_editCol && row == m_editRow)
        return; // already watched; keep the text it had before the edit
    m_editCol = col;
    m_editRow = row;
    m_editText = TimeCardGrid->Cells(col, row);
}

// Compares the watched cell with the text it had on entry and hands a difference to CellChanged.
// While the lock is being taken it does nothing, since a message box there can take the focus from
// the editor and lead back here.
void TfmTimeCard::finishEditedCell()
{
    if (m_editRow < 1 || m_changingLock)
        return;
    const int col = m_editCol, row = m_editRow;
    const QString old = m_editText;
    // Cleared before CellChanged runs: closing the editor or showing a message in there may call
    // this method again, and it must then find nothing to finish.
    m_editRow = -1;
    m_editCol = -1;
    // The row may be gone if the grid has become shorter since the cell was entered.
    if (row < TimeCardGrid->RowCount() && TimeCardGrid->Cells(col, row) != old)
        CellChanged(col, row, old);
}

// Makes sure the scheCard lock is held for the shown employee, and returns at once if it already
// is; a lock on another table does not count. On false the reactions have already put the row back
// or reloaded the employee where they applied.
bool TfmTimeCard::TakeLock()
{
    if (!dm1 || m_code.isEmpty())
        return false;
    DbTable &locks = *dm1->tbTables;
    if (HoldsEditLock(locks) && CurrentLockTableName(locks) == QStringLiteral("scheCard"))
        return true;
    // Taken now and copied into the reactions, because a reload may move the current row before
    // they are done with it.
    const int row = TimeCardGrid->Row();
    TEditLockReactions reactions;
    reactions.screenTable = dm1->tbTimeCard;
    reactions.onChanged = [this, row] {
        // Another PC has saved since the baseline was noted: the user chooses between reading
        // everything again and giving up only the change in this row.
        if (AskRefreshChangedLock(dm1->tbTimeCard))
            ReadEmployeeAgain();
        else
            RestoreRow(row);
    };
    reactions.onHeld = [this, row] {
        RestoreRow(row);
        ShowLockHeldWarning();
    };
    m_changingLock = true;
    const bool taken = TakeEditLock(QStringLiteral("scheCard"), reactions);
    m_changingLock = false;
    if (!taken)
        return false;
    // The save reads the employee of the lock from here.
    SetLockUser(locks, m_code);
    return true;
}

// Runs after the new text is already in the cell, so a refusal has to undo it. The day is checked
// before the lock, so that no lock is taken for a change that cannot be made.
void TfmTimeCard::CellChanged(int col, int row, const QString &oldText)
{
    if (!hasEmployees() || refusedDay(row) || !TakeLock()) {
        // The refused change goes; a reload by the lock's question has
        // already shown the stored text.
        if (TimeCardGrid->EditorMode() && TimeCardGrid->Row() == row && TimeCardGrid->Col() == col)
            TimeCardGrid->HideEditor();
        // RestoreRow refills the whole row from the database. A row with a mark is therefore
        // skipped, or its earlier unsaved changes would go too.
        if (row < TimeCardGrid->RowCount() && TimeCardGrid->Cells(col, row) != oldText
            && TimeCardGrid->Cells(ColMark, row).isEmpty())
            RestoreRow(row);
        return;
    }
    if (isPunchColumn(col)) {
        // The editor is closed before the normalised text is written into the cell beneath it.
        if (TimeCardGrid->EditorMode() && TimeCardGrid->Row() == row && TimeCardGrid->Col() == col)
            TimeCardGrid->HideEditor();
        TimeCardGrid->setCells(col, row, PunchText(TimeCardGrid->Cells(col, row)));
    }
    TimeCardGrid->setCells(ColMark, row, QStringLiteral("*"));
    TimeCardGrid->viewport()->update();
}

// Tags 1 to 3 set 有休, 特休 or 欠勤 and empty all eight punches. Tag 4 takes only the leave word away
// and leaves the punches alone. 事由 is kept in each case.
void TfmTimeCard::N2Click(int tag)
{
    const int row = TimeCardGrid->Row();
    if (!beginRowChange(row))
        return;
    const char *const words[] = {"有休", "特休", "欠勤", ""};
    TimeCardGrid->setCells(ColLeave, row, QString::fromUtf8(words[tag - 1]));
    if (tag <= 3)
        for (int c = ColIn; c <= ColLastBreak; ++c)
            TimeCardGrid->setCells(c, row, QString());
    markRowChanged(row);
}

// The gate for changes to a whole row by N2Click and ClearRow. After true the lock is held, the
// editor is closed and no cell is watched; the caller then writes its cells and ends with
// markRowChanged.
bool TfmTimeCard::beginRowChange(int row)
{
    if (!hasEmployees() || row < 1 || row >= TimeCardGrid->RowCount())
        return false;
    // A text still open in a cell is settled as its own change before the row is overwritten.
    finishEditedCell();
    if (refusedDay(row) || !TakeLock())
        return false;
    TimeCardGrid->HideEditor();
    m_editRow = -1;
    return true;
}

void TfmTimeCard::markRowChanged(int row)
{
    TimeCardGrid->setCells(ColMark, row, QStringLiteral("*"));
    TimeCardGrid->viewport()->update();
}

// Throws away the unsaved changes of one row, its mark included, by reading that day again; a day
// without a card becomes empty. If the read fails the row keeps what it shows. The edit lock is
// not given back.
void TfmTimeCard::RestoreRow(int row)
{
    if (m_code.isEmpty() || row < 1 || row >= TimeCardGrid->RowCount())
        return;
    if (TimeCardGrid->EditorMode() && TimeCardGrid->Row() == row)
        TimeCardGrid->HideEditor();
    // Otherwise the restored text would differ from the remembered one and count as a new edit.
    if (m_editRow == row)
        m_editRow = -1;
    try {
        const QDate day = rowDate(TimeCardGrid, row);
        const QMap<QDate, StoredCard> cards = readCards(m_code, day, day);
        if (cards.isEmpty())
            fillRow(row, false, {}, {}, {});
        else
            fillRow(row, true, cards.first().vacation, cards.first().punches, cards.first().reason);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    TimeCardGrid->viewport()->update();
}

void TfmTimeCard::R1Click()
{
    const int row = TimeCardGrid->Row();
    // Dropped before RestoreRow, which closes the editor before it clears the watch itself; a
    // focus change in between could otherwise pass the unwanted text on as an edit.
    m_editRow = -1;
    RestoreRow(row);
}

// Empties leave, punches and 事由 in the grid alone, so 元に戻す can still fetch the stored row. The row
// is marked even if it was empty before.
void TfmTimeCard::ClearRow(int row)
{
    if (!beginRowChange(row))
        return;
    for (int c = ColLeave; c <= ColReason; ++c)
        TimeCardGrid->setCells(c, row, QString());
    markRowChanged(row);
}

void TfmTimeCard::D1Click()
{
    ClearRow(TimeCardGrid->Row());
}

// --- drawing ---

void TfmTimeCard::drawCell(QPainter &p, int col, int row, const QRect &rect)
{
    // The header gets no painting here, and neither do leave and 事由 on offered days or punch pairs
    // in good order.
    if (row < 1)
        return;
    const TColor f = BlendColor(150, clWhite, borderColor());
    const QDate day = rowDate(TimeCardGrid, row);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    p.save();
    p.setFont(font);
    auto paint = [&](TColor back, TColor text, const QString &s, Qt::Alignment align, int inset = 0) {
        p.fillRect(rect, toQColor(back));
        p.setPen(toQColor(text));
        p.drawText(rect.adjusted(inset, 0, -inset, 0), int(align | Qt::AlignVCenter), s);
    };
    if (col == ColDate && day.isValid()) {
        // The day is padded to two digits and the month is not: 5 March reads "3 / 05".
        const QString s = QStringLiteral("%1 / %2").arg(day.month()).arg(day.day(), 2, 10, QLatin1Char('0'));
        if (day == Clock::today())
            paint(clBlack, clWhite, s, Qt::AlignHCenter);
        else
            paint(f, clBlack, s, Qt::AlignHCenter);
    } else if (col == ColWeekday && day.isValid()) {
        static const char *const names[] = {"月", "火", "水", "木", "金", "土", "日"};
        // dayOfWeek counts from 1 for Monday to 7 for Sunday, hence the minus 1.
        paint(f, GetDayColor(day), QString::fromUtf8(names[day.dayOfWeek() - 1]), Qt::AlignHCenter);
    } else if (col == ColHoliday) {
        paint(f, clRed, TimeCardGrid->Cells(col, row), Qt::AlignHCenter);
    } else if (col >= ColLeave && !offersDay(day)) {
        // A day after the 退職日: greyed, as it takes no change.
        paint(f, clGray, TimeCardGrid->Cells(col, row), col == ColReason ? Qt::AlignLeft : Qt::AlignHCenter, 2);
    } else if (isPunchColumn(col)) {
        // Finds the first column of the pair this cell belongs to. The breaks start at column 6,
        // so column 9 gives 9 - 3 % 2 = 8, and 外出2 is compared with 戻り2. Both cells of a pair
        // reach the same result and are coloured together.
        const int first = col == ColIn || col == ColOut ? ColIn : col - (col - ColFirstBreak) % 2;
        const long double a = TimeTextToDayHours(TimeCardGrid->Cells(first, row));
        const long double b = TimeTextToDayHours(TimeCardGrid->Cells(first + 1, row));
        // 出勤 at 9 with 退勤 at 18 gives 9 hours and passes; 18 with 9 gives -9 and is coloured, as
        // is anything above 30. For breaks only the order counts, and equal times pass. The colour
        // is a hint and leaves the text as it is.
        const bool wrong = first == ColIn ? (b - a < 0 || b - a > 30) : b < a;
        if (wrong)
            paint(TColor(12895487), clBlack, TimeCardGrid->Cells(col, row), Qt::AlignRight, 2);
    }
    p.restore();
}
