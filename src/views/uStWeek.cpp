/*
 * Shows one week of shifts, with a row per employee and a column per day, beside a small month
 * calendar that selects the week. Showing the view hands PrepareView and RefreshView to showView;
 * RefreshView, the month buttons, a calendar click and a section change all end in BuildWeekView.
 * The selected calendar row is the shared state that decides the week: its cells hold dates as
 * text, and weekStart, weekEnd and the column headers are read back from them, so FillCalendar and
 * SelectChosenDay must run first. BuildWeekView packs each day's shift into one quoted,
 * comma-separated cell text, and the draw callbacks unpack and paint it without touching the shift
 * query.
 */
#include "views/uStWeek.h"

#include "controls/GadientPanel.h"
#include "controls/GridUtils.h"
#include "controls/LabelBtn.h"
#include "controls/ScreenForm.h"
#include "controls/StrGridEx.h"
#include "core/ColorUtils.h"
#include "core/DatabaseChecks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Holidays.h"
#include "core/Lookups.h"
#include "core/SlotList.h"
#include "core/StaffQueries.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"
#include "platform/Locale.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shell/uSearch.h"
#include "views/ViewKit.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ViewKit;

namespace {

constexpr int HeaderRows = 6;
const char *const WeekLetters[] = {"日", "月", "火", "水", "木", "金", "土"};

// An invalid date becomes an empty string, which textDate turns back into an invalid date, so a
// missing date survives being stored in a grid cell.
QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(shortDateFormat()) : QString();
}

// Must use the same format as dateText, because dates are kept in cells as text and parsed again.
// Text that does not match gives an invalid date, which callers test for with isValid.
QDate textDate(const QString &text)
{
    return QDate::fromString(text, shortDateFormat());
}

// Wraps a value for a comma-separated cell text and doubles the quotes inside it: a"b becomes
// "a""b". Without this, a comma in a memo or shift name would shift the positions of the items
// after it.
QString quoted(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString fieldText(const DbDataSet &q, const char *name)
{
    return q.fieldByName(QString::fromLatin1(name))->asString();
}

// The weekday colour of a calendar column: red Sunday, blue Saturday.
TColor weekdayColor(int weekday)
{
    return weekday == 0 ? clRed : weekday == 6 ? clBlue : clBlack;
}

} // namespace

TfmStWeek::TfmStWeek(QWidget *owner) : QWidget(owner), tbWeeks(nullptr), mtbWeeks(nullptr)
{
    setObjectName(QStringLiteral("fmStWeek"));
    setWindowTitle(QStringLiteral("週間シフト"));
    // FillCalendar and SelectChosenDay work from this date, so it has to be valid before the view
    // is first prepared.
    ChosenDate = Clock::today();
    buildForm();
    fmStWeek = this;
}

TfmStWeek::~TfmStWeek()
{
    // The objects attached to the combo entries are released here, while the combo still exists;
    // Qt deletes the child widgets only after this body has run.
    FreeComboObjects(ComboBox1);
    // The global is cleared only if it still points to this form, so that destroying an older
    // instance does not disconnect a newer one.
    if (fmStWeek == this)
        fmStWeek = nullptr;
}

void TfmStWeek::buildForm()
{
    SetUpScreenForm(this);
    // Both queries start without a database. tbWeeks receives the week's shifts, and mtbWeeks is
    // attached to the in-memory database only when OpenWeekShifts makes a copy there.
    tbWeeks = new DbQuery(nullptr, this);
    tbWeeks->setObjectName(QStringLiteral("tbWeeks"));
    mtbWeeks = new DbQuery(nullptr, this);
    mtbWeeks->setObjectName(QStringLiteral("mtbWeeks"));

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    Panel1->setFixedWidth(170);
    auto *left = new QVBoxLayout(Panel1);
    left->setContentsMargins(4, 4, 4, 4);
    left->setSpacing(2);

    GadientPanel1 = new TGadientPanel(Panel1);
    GadientPanel1->setObjectName(QStringLiteral("GadientPanel1"));
    GadientPanel1->setFontColor(clWhite);
    GadientPanel1->setFixedHeight(22);
    auto *head = new QHBoxLayout(GadientPanel1);
    head->setContentsMargins(2, 0, 2, 0);
    const auto makeLabelBtn = [this](const char *name, const QString &caption, const QString &hint) {
        auto *b = new TLabelBtn(GadientPanel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setCaption(caption);
        b->setToolTip(hint);
        b->setFontColor(clWhite);
        b->setAlignment(taCenter);
        b->setTransparent(true);
        b->setFixedHeight(18);
        return b;
    };
    LabelBtn1 = makeLabelBtn("LabelBtn1", QStringLiteral("<"), QStringLiteral("前月"));
    LabelBtn3 = makeLabelBtn("LabelBtn3", QString(), QStringLiteral("今週"));
    LabelBtn2 = makeLabelBtn("LabelBtn2", QStringLiteral(">"), QStringLiteral("翌月"));
    LabelBtn1->setFixedWidth(18);
    LabelBtn2->setFixedWidth(18);
    LabelBtn3->setMinimumWidth(90);
    head->addWidget(LabelBtn1);
    head->addStretch(1);
    head->addWidget(LabelBtn3);
    head->addStretch(1);
    head->addWidget(LabelBtn2);
    connect(LabelBtn1, &TLabelBtn::clicked, this, [this] { StepMonth(-1); });
    connect(LabelBtn2, &TLabelBtn::clicked, this, [this] { StepMonth(1); });
    connect(LabelBtn3, &TLabelBtn::clicked, this, [this] { TodayClick(); });
    left->addWidget(GadientPanel1);

    CalendarGrid = new TStrGridEx(Panel1);
    CalendarGrid->setObjectName(QStringLiteral("CalendarGrid"));
    CalendarGrid->setColCount(7);
    CalendarGrid->setRowCount(7);
    CalendarGrid->setFixedCols(0);
    CalendarGrid->setFixedRows(1);
    CalendarGrid->setDefaultDrawing(false);
    CalendarGrid->setScrollBars(ssNone);
    CalendarGrid->setOptions(TGridOptions());
    CalendarGrid->setDefaultColWidth(22);
    CalendarGrid->setDefaultRowHeight(16);
    // Scroll bars are off, so the height must hold the weekday row and six week rows: 7 * 16 = 112
    // pixels, plus 4 spare.
    CalendarGrid->setFixedHeight(7 * 16 + 4);
    CalendarGrid->OnDrawCell = [this](TStrGridEx *, QPainter &p, int col, int row, const QRect &rect, TGridDrawState) {
        drawCalendarCell(p, col, row, rect);
    };
    // The highlight covers a whole week row, not just the focused cell, so the entire grid is
    // repainted when the selection moves.
    CalendarGrid->OnSelectCell = [this](TStrGridEx *, int, int, bool &canSelect) {
        canSelect = true;
        CalendarGrid->viewport()->update();
    };
    CalendarGrid->OnClick = [this](TStrGridEx *) { CalendarGridClick(); };
    left->addWidget(CalendarGrid);

    const auto heading = [this, left](const char *name, const QString &caption) {
        auto *g = new TGadientPanel(Panel1);
        g->setObjectName(QString::fromLatin1(name));
        g->setCaption(caption);
        g->setFixedHeight(20);
        left->addWidget(g);
        return g;
    };
    heading("GadientPanel3", QStringLiteral("部門"));
    SectionItem = new QComboBox(Panel1);
    SectionItem->setObjectName(QStringLiteral("SectionItem"));
    SectionItem->setMaxVisibleItems(31);
    // The activated signal comes only from a choice by the user, so filling the combo in
    // PrepareView does not start a build.
    connect(SectionItem, qOverload<int>(&QComboBox::activated), this, [this] { BuildWeekView(); });
    left->addWidget(SectionItem);
    left->addSpacing(8);
    heading("GadientPanel5", QStringLiteral("▽個人の週間シフト（印刷用）"));
    heading("GadientPanel4", QStringLiteral("ﾜｰｸｽｹｼﾞｭｰﾙ"));
    WSchItem = new QComboBox(Panel1);
    WSchItem->setObjectName(QStringLiteral("WSchItem"));
    WSchItem->addItems({QStringLiteral("所属"), QStringLiteral("作業")});
    left->addWidget(WSchItem);
    heading("GadientPanel2", QStringLiteral("社員"));
    auto *employee = new QHBoxLayout;
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    employee->addWidget(ComboBox1, 1);
    SearchBtn3 = new QToolButton(Panel1);
    SearchBtn3->setObjectName(QStringLiteral("SearchBtn3"));
    SearchBtn3->setText(QStringLiteral("検索"));
    SearchBtn3->setAutoRaise(true);
    connect(SearchBtn3, &QToolButton::clicked, this, [this] { SearchBtn3Click(); });
    employee->addWidget(SearchBtn3);
    left->addLayout(employee);
    left->addStretch(1);
    outer->addWidget(Panel1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setAutoFillBackground(true);
    auto *right = new QVBoxLayout(Panel2);
    right->setContentsMargins(4, 4, 4, 4);
    StrGridEx1 = new TStrGridEx(Panel2);
    StrGridEx1->setObjectName(QStringLiteral("StrGridEx1"));
    QFont cellFont(QStringLiteral("Tahoma"));
    cellFont.setPixelSize(11);
    StrGridEx1->setFont(GridFont {cellFont, clBlack});
    StrGridEx1->setColCount(9);
    StrGridEx1->setRowCount(7);
    StrGridEx1->setFixedCols(2);
    StrGridEx1->setFixedRows(HeaderRows);
    StrGridEx1->setOptions(StrGridEx1->Options() | goFixedVertLine | goFixedHorzLine);
    TGridColumn *hours = StrGridEx1->GridColumns()->GetItem(1);
    // The sections of the mask are positive, negative and zero: 7.5 shows as 7.50, and a total of
    // zero shows as a blank.
    hours->setDisplayMask(QStringLiteral("#0.00;; "));
    hours->setAlignmentV(tavBottom);
    StrGridEx1->OnDrawCell = [this](TStrGridEx *, QPainter &p, int col, int row, const QRect &rect, TGridDrawState) {
        drawWeekCell(p, col, row, rect);
    };
    right->addWidget(StrGridEx1);
    outer->addWidget(Panel2, 1);
}

// --- showing and preparing ---

void TfmStWeek::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored. The contents are still there, so nothing is reloaded.
    if (event->spontaneous())
        return;
    showView(
        *this, ViewIndex::WeekView, PeriodIndex::WeekView, [this] { return PrepareView(); },
        [this] { return RefreshView(); });
}

// The order matters: the week's first day shapes the calendar, the calendar must be filled before
// a day can be selected, and weekStart and weekEnd read the selected row. A database error is
// shown to the user and reported to the caller as false.
bool TfmStWeek::PrepareView()
{
    try {
        // The setting counts from 0, while WeekStartDay follows QDate, where Monday is 1 and
        // Sunday is 7. A setting of 0, also the default, gives 1 and weeks from Monday; 6 gives 7
        // and weeks from Sunday.
        WeekStartDay
            = (IniSettings ? IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("StartWeek"), 0) : 0)
            + 1;
        m_borderColor = borderColor();
        GadientPanel1->setColor(BlendColor(120, m_borderColor, clBlack));
        m_selectColor = m_borderColor;
        CalendarGrid->setDefaultColWidth(22);
        CalendarGrid->setDefaultRowHeight(16);
        FillCalendar();
        SelectChosenDay();
        ApplySettings();
        PeriodTexts[PeriodIndex::WeekView] = dateText(weekStart()) + QStringLiteral("～") + dateText(weekEnd());
        setPanel(1, PeriodTexts[PeriodIndex::WeekView]);
        LoadBasicInf(CurrentBasicInf);
        LoadSectionCombo(SectionItem);
        FillEmployeeCombo(ComboBox1, weekStart());
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

// Applies colours and grid measurements; it loads no shift data. It resets the row count to the
// headers plus one row, so BuildWeekView has to run afterwards to size the grid for the staff.
void TfmStWeek::ApplySettings()
{
    m_borderColor = borderColor();
    const TColor light = BlendColor(150, clWhite, m_borderColor);
    for (QWidget *w : {static_cast<QWidget *>(this), Panel1, Panel2}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, toQColor(light));
        w->setPalette(pal);
    }
    SetGridColorScheme(StrGridEx1, m_borderColor);
    GadientPanel1->setColor(BlendColor(120, m_borderColor, clBlack));
    const QString wsch = IniSettings
        ? IniSettings->readString(QStringLiteral("Display"), QStringLiteral("Spec WSchItem"), QStringLiteral("所属"))
        : QStringLiteral("所属");
    // A stored name that is not in the list makes findText return -1, which leaves the combo with
    // nothing selected.
    WSchItem->setCurrentIndex(WSchItem->findText(wsch));

    TStrGridEx *g = StrGridEx1;
    g->setColCount(9);
    g->setRowCount(7);
    g->setFixedCols(2);
    g->setFixedRows(HeaderRows);
    // Staff rows use this default height. With NikinFlg set, drawWeekCell writes three lines, the
    // shift and two time ranges, and needs 44 pixels; otherwise two lines fit in 28.
    g->setDefaultRowHeight(CurrentBasicInf.NikinFlg ? 44 : 28);
    const int heights[] = {20, 18, 18, 58, 18, 18};
    for (int r = 0; r < HeaderRows; ++r)
        g->setRowHeights(r, heights[r]);
    g->setColWidths(0, 78);
    g->setColWidths(1, 36);
    for (int c = FirstDayCol; c < 9; ++c) {
        g->setColWidths(c, 80);
        TGridColumn *col = g->GridColumns()->GetItem(c);
        col->setAlignment(taCenter);
        col->setFont(GridFont {col->Font().font, clBlack});
        col->setColor(clWhite);
    }
}

// Rebuilds the calendar for the month of ChosenDate without selecting anything. Each cell holds a
// full date as text, including the days of neighbouring months, so a week that crosses a month end
// still yields seven real dates.
void TfmStWeek::FillCalendar()
{
    CalendarGrid->clearCells();
    // The letters begin with Sunday at index 0. With WeekStartDay 1 the first column is index 1,
    // Monday; with 7 the remainder is 0, Sunday.
    for (int c = 0; c < 7; ++c)
        CalendarGrid->setCells(c, 0, QString::fromUtf8(WeekLetters[(c + WeekStartDay) % 7]));
    const QDate first(ChosenDate.year(), ChosenDate.month(), 1);
    // The number of days shown before the 1st. If the month starts on a Wednesday (3) and weeks on
    // Monday (1), lead is (3 - 1 + 7) % 7 = 2 and CalendarOffset is -1, the day number the first
    // cell would have, counted from this month.
    const int lead = (first.dayOfWeek() - WeekStartDay + 7) % 7;
    CalendarOffset = 1 - lead;
    // Six weeks are enough for any month: at most 6 leading days plus 31 is 37, below 42.
    for (int i = 0; i < 42; ++i)
        CalendarGrid->setCells(i % 7, 1 + i / 7, dateText(first.addDays(i - lead)));
    LabelBtn3->setCaption(Delphi::formatDateTime(QStringLiteral("yyyy年m月"), ChosenDate));
}

// Moves the calendar focus to ChosenDate, and with it the displayed week. FillCalendar must have
// run for the same month, since the position is computed from CalendarOffset.
void TfmStWeek::SelectChosenDay()
{
    if (!ChosenDate.isValid())
        return;
    // While this flag is set, CalendarGridClick ignores a click callback raised by the focus
    // change. The callers start their own build once the selection is in place.
    m_selecting = true;
    // With CalendarOffset -1, day 10 has index 11: column 11 % 7 = 4 and row 11 / 7 + 1 = 2, the
    // extra 1 skipping the weekday row.
    const int index = ChosenDate.day() - CalendarOffset;
    CalendarGrid->FocusCell(index % 7, index / 7 + 1);
    m_selecting = false;
    CalendarGrid->viewport()->update();
}

QDate TfmStWeek::calendarDate(int col, int row) const
{
    return textDate(CalendarGrid->Cells(col, row));
}

// The first day of the selected week. Row 0 holds weekday letters, not dates, so a selection
// there, or none, counts as the first week.
QDate TfmStWeek::weekStart() const
{
    return calendarDate(0, qMax(CalendarGrid->Row(), 1));
}

QDate TfmStWeek::weekEnd() const
{
    return calendarDate(6, qMax(CalendarGrid->Row(), 1));
}

// Goes to the neighbouring month and shows the week of the same day number. It starts from
// ChosenDate, which a click on a calendar row does not change, so the step is not relative to a
// week picked by clicking.
void TfmStWeek::StepMonth(int direction)
{
    const QDate first(ChosenDate.year(), ChosenDate.month(), 1);
    const QDate moved = first.addMonths(direction);
    // The day is cut to the length of the new month: 31 January goes to 28 February, or 29 in a
    // leap year. A further step gives 28 March, as the original 31 is not remembered.
    ChosenDate = QDate(moved.year(), moved.month(), qMin(ChosenDate.day(), moved.daysInMonth()));
    FillCalendar();
    SelectChosenDay();
    BuildWeekView();
}

void TfmStWeek::TodayClick()
{
    ChosenDate = Clock::today();
    FillCalendar();
    SelectChosenDay();
    BuildWeekView();
}

void TfmStWeek::CalendarGridClick()
{
    if (!m_selecting)
        BuildWeekView();
}

// Printing is enabled only after a successful build. The result is true even when the build
// failed, because BuildWeekView has already shown the error and the view stays open.
bool TfmStWeek::RefreshView()
{
    bool built = false;
    {
        BusyGuard busy;
        built = BuildWeekView();
    }
    if (fmAMain)
        fmAMain->ePrint->setEnabled(built);
    return true;
}

// --- building ---

int TfmStWeek::OpenWeekShifts(const QString &section, const QDate &weekEnd, const QDate &weekStart)
{
    const int count = OpenPeriodShifts(*tbWeeks, section, weekStart, weekEnd, QString());
    // Closed before the early return below, because BuildWeekView prefers mtbWeeks whenever it is
    // active and would otherwise show the rows of an earlier week.
    mtbWeeks->close();
    if (!tbWeeks->isActive() || !dm1->dbDatabase1->isRemote())
        return count;
    // Every day of every employee is looked up: in a copy of the rows in
    // this PC's memory rather than in the server's result.
    try {
        DbDatabase *memory = DbDatabase::memoryDatabase();
        DbQuery create(memory);
        // The old table is dropped first; CREATE TABLE IF NOT EXISTS alone would keep the rows of
        // the previous week.
        create.add(QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\mmWeeks\";"));
        create.add(QStringLiteral("CREATE TABLE IF NOT EXISTS \"\\MEMORY\\mmWeeks\" (Date DATE, Code VARCHAR(12), "
                                  "Shift VARCHAR(8), StartTime FLOAT, EndTime FLOAT, TotalTime FLOAT, StTime1 FLOAT, "
                                  "EdTime1 FLOAT, StTime2 FLOAT, EdTime2 FLOAT, Color1 INTEGER, Color2 INTEGER, "
                                  "PRIMARY KEY (\"Date\",\"Code\"));"));
        create.execSql();
        // The INSERT names no columns, so this list must keep the order of the CREATE TABLE
        // statement, and its length must match the 12 parameters. The key is date and code: a
        // second row for the same employee and day makes the insert fail and ends the copying.
        static const char *const columns[] = {"Date", "Code", "Shift", "StartTime", "EndTime", "TotalTime", "StTime1",
            "EdTime1", "StTime2", "EdTime2", "Color1", "Color2"};
        DbQuery insert(memory);
        insert.setSqlText(QStringLiteral("INSERT INTO \"\\MEMORY\\mmWeeks\" VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
        insert.prepare();
        DbTransaction transaction(*memory);
        for (tbWeeks->first(); !tbWeeks->eof(); tbWeeks->next()) {
            for (int i = 0; i < 12; ++i)
                insert.params(i).setValue(tbWeeks->fieldByName(QString::fromLatin1(columns[i]))->value());
            insert.execSql();
        }
        transaction.commit();
        mtbWeeks->setDatabase(memory);
        mtbWeeks->setSqlText(QStringLiteral("SELECT * FROM \"\\MEMORY\\mmWeeks\""));
        mtbWeeks->open();
        return count;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return 0;
    }
}

// Fills the grid for the selected calendar row: headers first, then staff names, then one packed
// cell per employee and day, and last the daily totals. Returns false after showing an error.
bool TfmStWeek::BuildWeekView()
{
    // A build does not wait for a running one; it only marks the program busy.
    BusyFlag = true;
    bool result = false;
    TStrGridEx *g = StrGridEx1;
    try {
        GaugeScope gauge;
        QElapsedTimer timer;
        timer.start();
        const QDate start = weekStart();
        const QDate end = weekEnd();
        PeriodTexts[PeriodIndex::WeekView] = dateText(start) + QStringLiteral("～") + dateText(end);
        // The person's week to print: whoever works on a day of the week.
        FillEmployeeCombo(ComboBox1, start);
        g->clearCells();
        const char *const captions[] = {"社員＼月日", "曜日", "定休", "行事・予定", "人数", "時間"};
        for (int r = 0; r < HeaderRows; ++r)
            g->setCells(0, r, QString::fromUtf8(captions[r]));
        g->setCells(1, 0, QStringLiteral("時間"));
        DbTable *calendar = dm1 ? dm1->tbCalendar : nullptr;
        for (int c = FirstDayCol; c < 9; ++c) {
            g->GridColumns()->GetItem(c)->setColor(CurrentBasicInf.ShBackColor);
            // Row 0 receives the date text of each day. The staff loop below and the drawing code
            // take the column's date from there, so it must be set before either needs it.
            const QString text = CalendarGrid->Cells(c - FirstDayCol, qMax(CalendarGrid->Row(), 1));
            g->setCells(c, 0, text);
            const QDate d = textDate(text);
            if (d.isValid() && calendar && calendar->isActive() && calendar->locate(QStringLiteral("Date"), d)) {
                if (calendar->fieldByName(QStringLiteral("Holiday"))->asBoolean())
                    g->setCells(c, 2, QStringLiteral("休"));
                // Three quoted items: the start date, the end date and the memo of an event.
                // drawWeekCell reads them by position; an invalid date is stored as an empty item.
                g->setCells(c, 3,
                    quoted(dateText(calendar->fieldByName(QStringLiteral("SDate1"))->asDate())) + QLatin1Char(',')
                        + quoted(dateText(calendar->fieldByName(QStringLiteral("EDate1"))->asDate())) + QLatin1Char(',')
                        + quoted(fieldText(*calendar, "Memo1")));
            }
        }
        TBasicInf stored;
        // The sort order is read afresh, with the current settings as a fallback. It is kept in
        // m_staffSort because painting the name cells needs the same order that the staff query
        // used.
        m_staffSort = LoadBasicInf(stored) ? stored.StaffSort : CurrentBasicInf.StaffSort;
        DbQuery staff(dm1->dbDatabase1);
        const int count = OpenActiveEmployees(m_staffSort, SectionItem->currentText(), staff, start, end);
        setPanel(2, QString::number(count));
        if (count < 1) {
            // One empty staff row stays below the headers when nobody is found. Its cleared day
            // cells are painted as days without a shift.
            g->setRowCount(HeaderRows + 1);
        } else {
            g->setRowCount(count + HeaderRows);
            OpenWeekShifts(SectionItem->currentText(), end, start);
            // These fields go into consecutive columns from HidCode on, so their order must agree
            // with the Hid constants; the name cells are painted using HidBColor1 and HidSex.
            const char *const hidden[] = {"Code", "SecName", "AffName", "WorkName", "Employ", "BColor1", "BColor2",
                "CColor1", "CColor2", "DColor1", "DColor2", "Sex", "BID", "CID", "DID"};
            int r = FirstStaffRow;
            for (staff.first(); !staff.eof() && r < g->RowCount(); staff.next(), ++r) {
                g->setCells(0, r, fieldText(staff, "Name"));
                for (int i = 0; i < 15; ++i)
                    g->setCells(HidCode + i, r, fieldText(staff, hidden[i]));
            }
            GaugeScope::setMax(g->RowCount() - 1);
            int staffPerDay[7] = {};
            long double hoursPerDay[7] = {};
            const char *const values[]
                = {"Shift", "StartTime", "EndTime", "StTime1", "EdTime1", "StTime2", "EdTime2", "TotalTime"};
            // The in-memory copy is used if it was made. With a local database, or after a copy
            // that failed before mtbWeeks was opened, the lookups go directly to tbWeeks.
            DbQuery &days = mtbWeeks->isActive() ? *mtbWeeks : *tbWeeks;
            const bool rows = days.isActive();
            for (r = FirstStaffRow; r < g->RowCount(); ++r) {
                GaugeScope::setPosition(r);
                const QString code = g->Cells(HidCode, r);
                long double hours = 0;
                for (int c = FirstDayCol; c < 9; ++c) {
                    const QDate d = textDate(g->Cells(c, 0));
                    // No row for this date and employee leaves the cell empty, which ParseWeekCell
                    // reports as no shift.
                    if (!rows || !d.isValid() || !days.locate(QStringLiteral("Date;Code"), QVariantList {d, code})) {
                        g->setCells(c, r, QString());
                        continue;
                    }
                    QStringList items;
                    for (const char *v : values)
                        items << quoted(fieldText(days, v));
                    // The colours follow the eight values, giving the fixed positions
                    // ParseWeekCell expects: 0 shift, 1 to 6 times, 7 total hours, 8 font colour,
                    // 9 background colour.
                    items << quoted(fieldText(days, "Color1")) << quoted(fieldText(days, "Color2"));
                    g->setCells(c, r, items.join(QLatin1Char(',')));
                    const double total = days.fieldByName(QStringLiteral("TotalTime"))->asFloat();
                    // Only days with hours count towards the totals. An employee with 8, 0 and 7.5
                    // hours gets 15.5 in the hours column and adds one person to the first and
                    // third day, but none to the second, even if a shift name is entered there.
                    if (total > 0) {
                        hours += total;
                        ++staffPerDay[c - FirstDayCol];
                        hoursPerDay[c - FirstDayCol] += total;
                    }
                }
                g->setCells(1, r, Delphi::floatToStr(hours));
            }
            for (int c = FirstDayCol; c < 9; ++c) {
                g->setCells(c, 4, QString::number(staffPerDay[c - FirstDayCol]));
                g->setCells(c, 5, Delphi::floatToStr(hoursPerDay[c - FirstDayCol]));
            }
        }
        setPanel(1, PeriodTexts[PeriodIndex::WeekView]);
        result = true;
        // Replaces the employee count written to the same panel earlier; the milliseconds are
        // shown as seconds.
        if (ShowElapsedTime)
            setPanel(2, Delphi::floatToStr(static_cast<long double>(timer.elapsed()) / 1000));
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    BusyFlag = false;
    // Repainted after a failure too, since the cells may already have been cleared or partly
    // refilled by then.
    StrGridEx1->viewport()->update();
    return result;
}

// Unpacks a cell text built by BuildWeekView. The result is true if there are hours or a shift
// name; missing items at the end read as empty. A named shift without hours is therefore valid,
// but its time texts stay empty.
bool TfmStWeek::ParseWeekCell(const QString &text, bool later, TWeekCell &cell)
{
    cell = TWeekCell();
    if (text.isEmpty())
        return false;
    const QStringList items = commaTextItems(text);
    const auto item = [&items](int i) { return i < items.size() ? items.at(i) : QString(); };
    cell.shift = item(0);
    cell.hours = double(Delphi::strToFloatDef(item(7), 0));
    if (cell.hours > 0) {
        // The order of these pointers matches items 1 to 6 of the packed text, hence the i + 1
        // below.
        QString *texts[] = {&cell.start, &cell.end, &cell.stTime1, &cell.edTime1, &cell.stTime2, &cell.edTime2};
        for (int i = 0; i < 6; ++i)
            *texts[i] = HoursTextToPaddedTime(item(i + 1), later);
    }
    cell.fontColor = colorText(item(8), 0);
    cell.backColor = colorText(item(9), clWhite);
    return cell.hours > 0 || !cell.shift.isEmpty();
}

// --- drawing ---

void TfmStWeek::drawCalendarCell(QPainter &p, int col, int row, const QRect &rect)
{
    QFont f(QStringLiteral("Meiryo UI"));
    // Gives a height of about 12 pixels at any screen resolution, to fit the 16-pixel rows: 864 /
    // 96 is 9 points, and 864 / 144 is 6 points. The lower bound of 1 prevents a division by zero.
    f.setPointSize(qRound(864.0 / qMax(1, logicalDpiY())));
    p.setFont(f);
    const int weekday = (WeekStartDay + col) % 7;
    if (row == 0) {
        p.fillRect(rect, Qt::white);
        p.setPen(Qt::black);
        p.drawLine(rect.bottomLeft(), rect.bottomRight());
        p.setPen(toQColor(weekdayColor(weekday)));
        p.drawText(rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, CalendarGrid->Cells(col, row));
        return;
    }
    const QDate d = calendarDate(col, row);
    const bool selected = row == CalendarGrid->Row();
    p.fillRect(rect, toQColor(selected ? m_selectColor : clWhite));
    if (!d.isValid())
        return;
    const bool inMonth = d.month() == ChosenDate.month() && d.year() == ChosenDate.year();
    TColor color;
    // A holiday takes precedence over the weekday colour. Days outside the chosen month are grey
    // in both cases, with a darker grey for holidays.
    if (!GetHolidayName(d).isEmpty())
        color = inMonth ? clRed : TColor(0x808080);
    else
        color = inMonth ? weekdayColor(weekday) : TColor(0xA4A0A0);
    p.setPen(toQColor(color));
    p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, QString::number(d.day()));
}

// Paints one cell according to its row: date, weekday, closing day, event, the two totals, then
// staff. Each branch returns, so the later code can rely on the earlier rows being excluded.
void TfmStWeek::drawWeekCell(QPainter &p, int col, int row, const QRect &rect)
{
    const TStrGridEx *g = StrGridEx1;
    const TColor light = lightBorder(g);
    const TBasicInf &b = CurrentBasicInf;
    const QString text = g->Cells(col, row);
    p.setFont(QFont(QStringLiteral("Meiryo UI"), 9));
    if (row == 0) {
        if (col < FirstDayCol) {
            paintGradient(p, rect, g->FixBorderColor(), clBlack, text);
            return;
        }
        const QDate d = textDate(text);
        paintGradient(p, rect, g->FixBorderColor(), d.isValid() ? GetDayColor(d) : clBlack,
            d.isValid() ? Delphi::formatDateTime(QStringLiteral("m/dd"), d) : QString());
        return;
    }
    if (row == 1) {
        if (col < FirstDayCol)
            paintText(p, rect, light, clBlack, text, Qt::AlignCenter);
        else
            paintWeekdayCell(p, rect, light, textDate(g->Cells(col, 0)));
        return;
    }
    if (row == 2) {
        paintText(p, rect, light, col >= FirstDayCol && !text.isEmpty() ? clRed : clBlack, text, Qt::AlignCenter);
        return;
    }
    if (row == 3) {
        if (col == 0) {
            paintText(p, rect, light, clBlack, text, Qt::AlignCenter);
            return;
        }
        if (col < FirstDayCol)
            return;
        p.fillRect(rect, toQColor(light));
        if (text.isEmpty())
            return;
        const QDate day = textDate(g->Cells(col, 0));
        QDate from = textDate(GetCommaItem(text, 0));
        QDate to = textDate(GetCommaItem(text, 1));
        // An event with missing or reversed dates is drawn in its own day.
        if (!from.isValid() || !to.isValid() || to < from || !day.isValid() || day < from || day > to)
            from = to = day;
        // An event of several days is painted as one band from each of its day cells, so the text
        // can run across columns. For an event from the 3rd to the 5th, the cell of the 4th
        // extends one step to each side. The step of 80 + 1 pixels at the default width assumes
        // that the day columns are equally wide.
        QRect band = rect;
        if (from != to) {
            const int step = g->ColWidths(col) + 1;
            const QRect first = g->CellRect(FirstDayCol, 3);
            const QRect last = g->CellRect(8, 3);
            band.setLeft(rect.left() - int(from.daysTo(day)) * step);
            band.setRight(rect.right() + int(day.daysTo(to)) * step);
            // Never over the fixed columns, also when the first day is scrolled away.
            band.setLeft(qMax(band.left(), first.isEmpty() ? g->CellRect(1, 3).right() + 1 : first.left()));
            // An empty rectangle means the last day column is not visible, so there is no edge to
            // limit the band to.
            if (!last.isEmpty())
                band.setRight(qMin(band.right(), last.right()));
            // The band reaches beyond this cell, and a clip limited to the cell would cut it off.
            p.setClipping(false);
        }
        p.fillRect(band, toQColor(light));
        p.setPen(Qt::black);
        p.drawText(
            band.adjusted(3, 3, -3, -3), Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, GetCommaItem(text, 2));
        return;
    }
    if (row < HeaderRows) {
        if (col < FirstDayCol)
            return;
        const long double value = Delphi::strToFloatDef(text, 0);
        p.fillRect(rect, toQColor(light));
        p.setPen(Qt::black);
        // Row 4 shows a head count without decimals, row 5 hours with two. The last section of
        // both masks is a space, so zero appears blank.
        p.drawText(rect.adjusted(2, 2, -2, -2), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
            Delphi::formatFloat(row == 4 ? QStringLiteral("#;; ") : QStringLiteral("0.00;; "), value));
        return;
    }
    if (col == 0) {
        paintNameCell(p, g, row, rect, m_staffSort, HidBColor1, HidSex, rect.adjusted(3, 2, -3, -2));
        return;
    }
    // The hours column is not painted here; its number format is the display mask set in
    // buildForm.
    if (col < FirstDayCol)
        return;
    TWeekCell c;
    const QRect inset = rect.adjusted(2, 2, -2, -2);
    if (ParseWeekCell(text, b.Later, c)) {
        // Hours without a shift name use the general shift colours from the settings; the colours
        // stored with the day apply only to a named shift.
        const TColor back = c.shift.isEmpty() ? b.ShBackColor : c.backColor;
        const TColor fore = c.shift.isEmpty() ? b.ShFontColor : c.fontColor;
        p.fillRect(rect, toQColor(back));
        p.setPen(toQColor(fore));
        if (!b.NikinFlg) {
            p.setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 9));
            p.drawText(inset, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, c.shift);
            p.setFont(QFont(QStringLiteral("Tahoma"), 8));
            p.drawText(
                inset, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, c.start + QLatin1Char('-') + c.end);
        } else {
            // Equal times, including two empty ones, are shown as a single dash, so an unused time
            // range does not look like a real one.
            const auto pair = [](const QString &s, const QString &e) {
                return s == e ? QStringLiteral("-") : s + QLatin1Char('-') + e;
            };
            p.setFont(QFont(QStringLiteral("Tahoma"), 8));
            p.drawText(inset, Qt::AlignCenter,
                c.shift + QLatin1Char('\n') + pair(c.stTime1, c.edTime1) + QLatin1Char('\n')
                    + pair(c.stTime2, c.edTime2));
        }
    } else {
        paintText(p, rect, b.ShNoBackColor, b.ShNoFontColor, b.ShiftNoName, Qt::AlignCenter);
    }
}

// --- search ---

void TfmStWeek::SearchBtn3Click()
{
    const QString code = SearchEmployeeCode(this);
    if (code.isEmpty())
        return;
    // Two employees may share a name: the entry is chosen by its code.
    for (int i = 0; i < ComboBox1->count(); ++i) {
        const TMyObj *obj = comboObject(ComboBox1, i);
        if (obj && obj->Code == code) {
            ComboBox1->setCurrentIndex(i);
            return;
        }
    }
}
