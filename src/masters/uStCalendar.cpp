/*
 * Shows one month as a grid of six weeks and lets the user set each day's holiday flag,
 * special-day flag and event. ShownDate and FirstCellDay fix the date of every cell, so
 * BuildCalendarMonth must run before LoadCalendarMonth, which fills the day objects the draw
 * handler paints. Edits first take the lock through LockCalendarTable and then stay as cached
 * updates of the calendar table. SaveCalendar applies them and recalculates planned days whose
 * holiday flag changed, while CancelEdits drops them and gives the lock back.
 */
#include "masters/uStCalendar.h"

#include "controls/ColorBox.h"
#include "controls/GridUtils.h"
#include "controls/LabelBtn.h"
#include "controls/StrGridEx.h"
#include "core/ClosingPeriods.h"
#include "core/ColorUtils.h"
#include "core/DayRecalculation.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Holidays.h"
#include "core/SmallRoutines.h"
#include "core/udm1.h"
#include "masters/uCellInfo.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "platform/Locale.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbReadScope.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QSet>
#include <QShowEvent>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace {

const QString DisplaySection = QStringLiteral("Display");
const QString EventSection = QStringLiteral("Event");
// NoteLockBaseline and TakeEditLock must be given the same name, since both work on this one lock.
const QString CalendarLockName = QStringLiteral("Calendar");
constexpr int HeaderHeight = 20;
// Both are pixels from the top of a day cell, giving a bar 18 pixels high. The 22 pixels above it
// hold the day number and holiday name, and are what a special day tints.
constexpr int EventBarTop = 22;
constexpr int EventBarBottom = 40;

// Sunday comes first because weekdayOfColumn supplies the index. The draw handler relies on the
// same numbering when it makes 0 red and 6 blue.
const char *const WeekdayHeaders[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// A Qt child widget normally lets its parent show through, so the palette colour appears only once
// automatic background filling is on.
void fillBackground(QWidget *widget, TColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, toQColor(color));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Sets both text roles because labels draw with WindowText, while button-like widgets may draw
// with ButtonText.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// The parent owns the button. The caption is white to stand out on the bands coloured by
// ApplyCalendarColours, and the caller sets the position, or adds the button to a layout.
TLabelBtn *makeLabelBtn(const char *name, const QString &caption, QWidget *parent)
{
    auto *button = new TLabelBtn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCaption(caption);
    button->setTransparent(true);
    button->setFontColor(clWhite);
    button->setAlignment(taCenter);
    button->setLayout(tlCenter);
    button->setShowAccelChar(false);
    button->setHotTrack(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Font size in points for a size given in "points at 96 dpi times 96".
int scaledPoints(int numerator, int ppi)
{
    // 960 gives 10 points at 96 dpi and 8 points at 120 dpi, so the text keeps its height in
    // pixels and still fits the fixed pixel bands of a cell. A ppi of zero or less is treated as
    // 96.
    return ppi > 0 ? qRound(double(numerator) / ppi) : numerator / 96;
}

// The day dialog; its owner is the main window when there is one, so it
// centres there.
TfmCellInfo &ensureDayDialog(QWidget *owner)
{
    // Once the dialog exists it is returned as it is, and the owner passed by later callers has no
    // effect.
    if (!fmCellInfo)
        fmCellInfo = new TfmCellInfo(fmAMain ? static_cast<QWidget *>(fmAMain) : owner);
    return *fmCellInfo;
}

// Null when there is no data module. Callers test the result before use, except writeHoliday,
// which relies on its caller having done so.
DbTable *calendarTable()
{
    return dm1 ? dm1->tbCalendar : nullptr;
}

// The days stored as holidays now.
QSet<QDate> storedHolidays(DbDatabase &database)
{
    // The SQL reads the stored table and not the edits still cached in the calendar table.
    // SaveCalendar depends on this when it calls the function before and after applying those
    // edits.
    DbQuery q(&database);
    q.setSqlText(QStringLiteral("SELECT Date FROM Calendar WHERE Holiday = :Holiday"));
    q.paramByName(QStringLiteral("Holiday")).setValue(true);
    q.open();
    QSet<QDate> days;
    for (q.first(); !q.eof(); q.next())
        days.insert(q.field(0)->asDate());
    return days;
}

// The row must already be in edit or insert state, and the caller posts it. An empty text means no
// event and sets all five event fields to null; the holiday and special-day flags are not touched
// in either case.
void writeEventFields(
    DbTable &calendar, const QDate &first, const QDate &last, const QString &text, TColor color1, TColor color2)
{
    if (text.isEmpty()) {
        for (const char *name : {"SDate1", "EDate1", "Memo1", "Memo1Color1", "Memo1Color2"})
            calendar.fieldByName(QString::fromLatin1(name))->clear();
        return;
    }
    calendar.fieldByName(QStringLiteral("SDate1"))->setAsDate(first);
    calendar.fieldByName(QStringLiteral("EDate1"))->setAsDate(last);
    calendar.fieldByName(QStringLiteral("Memo1"))->setAsString(text);
    calendar.fieldByName(QStringLiteral("Memo1Color1"))->setAsInteger(color1);
    calendar.fieldByName(QStringLiteral("Memo1Color2"))->setAsInteger(color2);
}

// Puts the row of the date into edit, or inserts one for it.
void editOrInsert(DbTable &calendar, const QDate &date)
{
    if (calendar.locate(QStringLiteral("Date"), date)) {
        calendar.edit();
    } else {
        calendar.insert();
        calendar.fieldByName(QStringLiteral("Date"))->setAsDate(date);
    }
}

// Ends an unfinished edit of the calendar table after a failed write, so the
// cache keeps only whole rows.
void cancelPending(DbTable &calendar)
{
    try {
        if (calendar.state() == DbState::Edit || calendar.state() == DbState::Insert)
            calendar.cancel();
    } catch (const std::exception &) {
        // The write's own error is the one reported.
    }
}

} // namespace

// These are the values of a day without a row. Equal start and end dates make it a one-day entry,
// and 0xFFFFFF is white, which the draw handler replaces with the grid's own colour when it paints
// an event bar.
void TObjCalendar::reset(const QDate &date)
{
    Specialday = false;
    Holiday = false;
    Memo1.clear();
    SDate1 = date;
    EDate1 = date;
    Memo1Color1 = 0;
    Memo1Color2 = 0xFFFFFF;
}

// Builds the widgets, ties the day objects to the grid and connects the handlers. Only dates and
// captions are set up here; the stored days are read when the form is first shown.
TfmStCalendar::TfmStCalendar(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("fmStCalendar"));
    setWindowTitle(QStringLiteral("カレンダー"));
    fmStCalendar = this;

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));

    CalendarTopPanel = new QWidget(Panel2);
    CalendarTopPanel->setObjectName(QStringLiteral("CalendarTopPanel"));
    CalendarTopPanel->setAttribute(Qt::WA_OpaquePaintEvent, false);
    CalendarLabel = new QLabel(CalendarTopPanel);
    CalendarLabel->setObjectName(QStringLiteral("CalendarLabel"));
    QFont big(QStringLiteral("Arial Black"));
    big.setPixelSize(43);
    big.setBold(true);
    CalendarLabel->setFont(big);
    setTextColor(CalendarLabel, Qt::white);
    CalendarLabel2 = new QLabel(CalendarTopPanel);
    CalendarLabel2->setObjectName(QStringLiteral("CalendarLabel2"));
    QFont era(QStringLiteral("Tahoma"));
    era.setBold(true);
    era.setPointSize(10);
    CalendarLabel2->setFont(era);
    setTextColor(CalendarLabel2, Qt::white);
    CalendarLabel2->setAlignment(Qt::AlignCenter);

    LabelBtn1 = makeLabelBtn("LabelBtn1", QStringLiteral("<<"), CalendarTopPanel);
    LabelBtn1->setToolTip(QStringLiteral("前年"));
    LabelBtn2 = makeLabelBtn("LabelBtn2", QStringLiteral("< 前月"), CalendarTopPanel);
    LabelBtn5 = makeLabelBtn("LabelBtn5", QStringLiteral("本日"), CalendarTopPanel);
    LabelBtn3 = makeLabelBtn("LabelBtn3", QStringLiteral("次月 >"), CalendarTopPanel);
    LabelBtn4 = makeLabelBtn("LabelBtn4", QStringLiteral(">>"), CalendarTopPanel);
    LabelBtn4->setToolTip(QStringLiteral("翌年"));

    CalendarGrid = new TStrGridEx(Panel2);
    CalendarGrid->setObjectName(QStringLiteral("CalendarGrid"));
    CalendarGrid->setColCount(7);
    CalendarGrid->setRowCount(7);
    CalendarGrid->setFixedCols(0);
    CalendarGrid->setFixedRows(1);
    CalendarGrid->setOptions(TGridOptions());
    CalendarGrid->setGridLineWidth(0);
    CalendarGrid->setScrollBars(ssNone);
    CalendarGrid->setFrameShape(QFrame::NoFrame);
    CalendarGrid->setRowHeights(0, HeaderHeight);
    // Row 0 is the weekday header and gets no object. The other cells point into m_cells by week
    // and column, so column 3 of row 2 uses entry 10. The grid only refers to these objects and
    // the form owns them.
    for (int c = 0; c < 7; ++c)
        for (int r = 1; r <= 6; ++r)
            CalendarGrid->setObjects(c, r, &m_cells[size_t((r - 1) * 7 + c)]);

    BottomPanel = new QWidget(Panel2);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    TodaysLabel = new QLabel(BottomPanel);
    TodaysLabel->setObjectName(QStringLiteral("TodaysLabel"));
    setTextColor(TodaysLabel, Qt::white);

    m_weekSetupPanel = new QWidget(BottomPanel);
    m_weekSetupPanel->setObjectName(QStringLiteral("WeekSetupPanel"));
    auto *week = new QHBoxLayout(m_weekSetupPanel);
    week->setContentsMargins(0, 0, 4, 0);
    week->setSpacing(6);
    const char *const boxCaptions[8] = {"月", "火", "水", "木", "金", "土", "日", "祝日"};
    for (int i = 0; i < 8; ++i) {
        WeekChks[size_t(i)] = new QCheckBox(QString::fromUtf8(boxCaptions[i]), m_weekSetupPanel);
        WeekChks[size_t(i)]->setObjectName(QStringLiteral("WeekChks%1").arg(i + 1));
        setTextColor(WeekChks[size_t(i)], Qt::white);
        week->addWidget(WeekChks[size_t(i)]);
    }
    LabelBtn6 = makeLabelBtn("LabelBtn6", QStringLiteral("設定"), m_weekSetupPanel);
    LabelBtn7 = makeLabelBtn("LabelBtn7", QStringLiteral("全解除"), m_weekSetupPanel);
    for (TLabelBtn *b : {LabelBtn6, LabelBtn7}) {
        b->setShapeAround(true);
        b->setMinimumWidth(52);
        week->addWidget(b);
    }
    auto *bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(6, 0, 0, 0);
    bottom->addWidget(TodaysLabel);
    bottom->addStretch();
    bottom->addWidget(m_weekSetupPanel);

    for (int i = 0; i < 4; ++i) {
        Shapes[size_t(i)] = new QFrame(Panel2);
        Shapes[size_t(i)]->setObjectName(QStringLiteral("Shape%1").arg(i + 1));
        Shapes[size_t(i)]->setFrameShape(QFrame::NoFrame);
    }

    // FormCreate
    ShownDate = Clock::today();
    // Gives every day object valid dates and default colours, so a cell can be painted before the
    // table has been read.
    for (int i = 0; i < 42; ++i)
        m_cells[size_t(i)].reset(ShownDate);

    // No handler lets an exception reach the event loop: each ends in the
    // error reporter.
    auto guarded = [](const std::function<void()> &action) {
        // The inner lambda keeps its own copy of the action, because the handler runs long after
        // guarded has returned.
        return [action](QObject *) {
            try {
                action();
            } catch (const std::exception &e) {
                ShowDatabaseError(e);
            }
        };
    };
    LabelBtn1->OnClick = guarded([this] { ShiftMonth(-12); });
    LabelBtn2->OnClick = guarded([this] { ShiftMonth(-1); });
    LabelBtn3->OnClick = guarded([this] { ShiftMonth(1); });
    LabelBtn4->OnClick = guarded([this] { ShiftMonth(12); });
    LabelBtn5->OnClick = guarded([this] { LabelBtn5Click(this); });
    LabelBtn6->OnClick = guarded([this] { SetWeekdayHolidays(); });
    LabelBtn7->OnClick = guarded([this] { ClearHolidays(); });
    CalendarGrid->OnDblClick = [this](TStrGridEx *) {
        try {
            EditCalendarDay();
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
    };
    CalendarGrid->OnDrawCell
        = [this](TStrGridEx *, QPainter &canvas, int col, int row, const QRect &rect, TGridDrawState state) {
              CalendarGridDrawCell(canvas, col, row, rect, state.testFlag(gdSelected));
          };

    // The day dialog is made once and reused. At start-up it is made right
    // after the main window's first frame, which it is no part of; a day
    // edited before that makes it then.
    if (!fmCellInfo && fmAMain)
        fmAMain->deferUntilFirstFrame([] { ensureDayDialog(nullptr); });

    // Works out FirstCellDay, without which cellDate has no meaning.
    BuildCalendarMonth();
}

TfmStCalendar::~TfmStCalendar()
{
    // FormDestroy: the cell objects are the form's own; the grid forgets them.
    CalendarGrid->clearCells();
    // The global pointer is cleared only while it still names this form, so a newer instance that
    // has replaced it stays registered.
    if (fmStCalendar == this)
        fmStCalendar = nullptr;
}

QWidget *TfmStCalendar::WeekSetupPanel()
{
    return m_weekSetupPanel;
}

// Months count from 1. A number outside 1 to 12 gives an empty string and does not read past the
// array.
QString TfmStCalendar::traditionalMonthName(int month)
{
    static const char *const names[12]
        = {"睦月", "如月", "弥生", "卯月", "皐月", "水無月", "文月", "葉月", "長月", "神無月", "霜月", "師走"};
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

// FirstCellDay is the day number of the top left cell, counted from the 1st of the shown month,
// and is zero or negative when that cell lies in the month before. For May 2024 with weeks from
// Monday it is -1, so column 0 of row 1 is 1 May minus 2 days, 29 April.
QDate TfmStCalendar::cellDate(int col, int row) const
{
    const QDate first(ShownDate.year(), ShownDate.month(), 1);
    return first.addDays(FirstCellDay - 1 + 7 * (row - 1) + col);
}

// Valid for rows 1 to 6, where the constructor attached an object to each cell. The loading and
// resetting loops use the result without a null test, so they must stay within those rows.
TObjCalendar *TfmStCalendar::cellObject(int col, int row) const
{
    return CalendarGrid->objectAt<TObjCalendar>(col, row);
}

void TfmStCalendar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring the minimized window keeps the month and the chosen day.
    if (event->spontaneous())
        return;
    // The colours come first because they also reread BorderColor, which the cell painting uses.
    // The month is built before the selection and the load, as both work from FirstCellDay.
    ApplyCalendarColours();
    BuildCalendarMonth();
    SelectShownDate();
    LoadCalendarMonth();
    LayoutCalendar();
    if (fmAMain)
        fmAMain->ePrint->setEnabled(true);
}

void TfmStCalendar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutCalendar();
}

// Rereads the border colour from the settings and derives the other colours from it, so a changed
// setting takes effect the next time the form is shown. The same default serves a missing settings
// object and a missing key.
void TfmStCalendar::ApplyCalendarColours()
{
    BorderColor
        = IniSettings ? IniSettings->readInteger(DisplaySection, QStringLiteral("BorderColor"), 12632256) : 12632256;
    fillBackground(this, BlendColor(150, clWhite, BorderColor));
    const TColor band = BlendColor(130, BorderColor, clBlack);
    fillBackground(CalendarTopPanel, band);
    fillBackground(BottomPanel, band);
    SetGridColorScheme(CalendarGrid, BorderColor);
    for (QFrame *shape : Shapes)
        fillBackground(shape, CalendarGrid->FixedColor());
    for (TLabelBtn *b : {LabelBtn6, LabelBtn7})
        b->setShapeAroundColor(BorderColor);
    // The buttons light up in the main window's selection colour when there is a main window, and
    // in a blend of the border colour otherwise.
    const TColor hover = fmAMain ? fmAMain->XPColorMap1.SelectedColor : BlendColor(100, BorderColor, clWhite);
    for (TLabelBtn *b : {LabelBtn1, LabelBtn2, LabelBtn3, LabelBtn4, LabelBtn5, LabelBtn6, LabelBtn7})
        b->setHotTrackColor(hover);
    // The weekday boxes appear only while the main window's eWeekSetup is checked; without a main
    // window they stay hidden.
    m_weekSetupPanel->setVisible(fmAMain && fmAMain->eWeekSetup->isChecked());
}

// Places everything by hand from the form's size. A form 750 by 650 gives columns of 100 pixels
// and a panel of 702 by 600, centred, with a one-pixel frame made of the four Shapes. All seven
// columns must keep the same width, because the event bars are measured in units of column 0.
void TfmStCalendar::LayoutCalendar()
{
    const int w = std::max(1, (width() - 50) / 7);
    const int panelWidth = 7 * w + 2;
    const int panelHeight = std::max(200, height() - 50);
    Panel2->setGeometry((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth, panelHeight);

    const int topHeight = 62;
    const int bottomHeight = 26;
    CalendarTopPanel->setGeometry(1, 1, 7 * w, topHeight);
    BottomPanel->setGeometry(1, panelHeight - 1 - bottomHeight, 7 * w, bottomHeight);
    const int gridTop = 1 + topHeight;
    const int gridHeight = panelHeight - 2 - topHeight - bottomHeight;
    CalendarGrid->setGeometry(1, gridTop, 7 * w, gridHeight);
    for (int c = 0; c < 7; ++c)
        CalendarGrid->setColWidths(c, w);
    CalendarGrid->setRowHeights(0, HeaderHeight);
    const int rowsHeight = std::max(6, gridHeight - HeaderHeight);
    const int rowHeight = rowsHeight / 6;
    const int remainder = rowsHeight % 6;
    // Pixels left over from the division go to the upper rows. With 490 pixels for six rows the
    // height is 81 and the remainder 4, so rows 1 to 3 get 82 and the others 81.
    for (int r = 1; r <= 6; ++r)
        CalendarGrid->setRowHeights(r, rowHeight + (remainder > 1 && r <= remainder - 1 ? 1 : 0));

    Shapes[0]->setGeometry(0, 0, panelWidth, 1);
    Shapes[1]->setGeometry(0, panelHeight - 1, panelWidth, 1);
    Shapes[2]->setGeometry(0, 0, 1, panelHeight);
    Shapes[3]->setGeometry(panelWidth - 1, 0, 1, panelHeight);

    // Captions: the month at the left, the era centred, the steps at the right.
    const int labelWidth = CalendarLabel->sizeHint().width();
    CalendarLabel->setGeometry(8, 0, labelWidth, topHeight);
    const int eraWidth = CalendarLabel2->sizeHint().width() + 8;
    CalendarLabel2->setGeometry((7 * w - eraWidth) / 2, topHeight - 26, eraWidth, 22);
    // x is the right edge for the next button. The list therefore runs from the rightmost button
    // to the leftmost, and each step moves x left by the button's width and a gap of 2.
    int x = 7 * w - 8;
    for (TLabelBtn *b : {LabelBtn4, LabelBtn3, LabelBtn5, LabelBtn2, LabelBtn1}) {
        const int bw = std::max(28, b->fontMetrics().horizontalAdvance(b->Caption()) + 14);
        x -= bw;
        b->setGeometry(x, topHeight - 26, bw, 22);
        x -= 2;
    }
}

// Sets the captions, FirstCellDay and the date text of each cell, but leaves the day objects
// alone. After a change of month LoadCalendarMonth has to follow, or the cells would show the
// flags and events of the month before.
void TfmStCalendar::BuildCalendarMonth()
{
    // The setting counts from 0 for Monday; adding 1 matches QDate::dayOfWeek, where Monday is 1
    // and Sunday 7. A stored 6 thus starts the week on Sunday.
    WeekStartIndex = (IniSettings ? IniSettings->readInteger(DisplaySection, QStringLiteral("StartWeek"), 0) : 0) + 1;
    // A stored value outside the seven weekdays counts as Monday.
    if (WeekStartIndex < 1 || WeekStartIndex > 7)
        WeekStartIndex = 1;
    for (int c = 0; c < 7; ++c)
        CalendarGrid->setCells(c, 0, QString::fromLatin1(WeekdayHeaders[weekdayOfColumn(c)]));

    if (!ShownDate.isValid())
        ShownDate = Clock::today();
    const QDate first(ShownDate.year(), ShownDate.month(), 1);
    // Counts the cells before the 1st; adding 7 keeps the remainder from going negative. 1 May
    // 2024 is a Wednesday (3): with weeks from Monday the offset is 2 and FirstCellDay is -1. With
    // weeks from Sunday it is (3 - 7 + 7) % 7 = 3, and FirstCellDay is -2.
    const int offset = (first.dayOfWeek() - WeekStartIndex + 7) % 7;
    FirstCellDay = 1 - offset;
    for (int r = 1; r <= 6; ++r)
        for (int c = 0; c < 7; ++c)
            CalendarGrid->setCells(c, r, cellDate(c, r).toString(shortDateFormat()));

    CalendarLabel->setText(Delphi::formatDateTime(QStringLiteral("yyyy.m"), ShownDate));
    CalendarLabel2->setText(Delphi::formatDateTime(QStringLiteral("(gge年m月 "), ShownDate)
        + traditionalMonthName(ShownDate.month()) + QStringLiteral(")"));
    TodaysLabel->setText(Delphi::formatDateTime(QStringLiteral("yyyy年m月d日(aaaa)"), Clock::today()));
    // The month and era labels are sized from their text, so new captions need a new layout. While
    // the form is hidden this can wait, as showEvent does it.
    if (isVisible())
        LayoutCalendar();
}

void TfmStCalendar::SelectShownDate()
{
    if (!ShownDate.isValid())
        return;
    // The inverse of cellDate: n is the number of cells after the top left one. For 15 May 2024
    // with FirstCellDay -1, n is 16, which is column 2 of row 3; the 1 added skips the header row.
    const int n = ShownDate.day() - FirstCellDay;
    CalendarGrid->FocusCell(n % 7, n / 7 + 1);
    if (CalendarGrid->isVisible() && CalendarGrid->isEnabled())
        CalendarGrid->setFocus();
}

// Takes negative steps for going back, and 12 for a year. The grid's selection is not moved, so it
// stays on the same cell, which now stands for another date.
void TfmStCalendar::ShiftMonth(int months)
{
    ShownDate = AddMonths(months, ShownDate);
    BuildCalendarMonth();
    LoadCalendarMonth();
}

void TfmStCalendar::LabelBtn5Click(QObject *)
{
    ShownDate = Clock::today();
    BuildCalendarMonth();
    SelectShownDate();
    LoadCalendarMonth();
}

// Used when the table cannot be read: the grid then shows plain dates with no flags or events, and
// never a month that is only partly filled.
void TfmStCalendar::ResetCellObjects()
{
    for (int r = 1; r <= 6; ++r)
        for (int c = 0; c < 7; ++c)
            cellObject(c, r)->reset(cellDate(c, r));
}

// Fills the 42 day objects from the table and repaints. With pending edits the table is not
// refreshed, so the user sees those edits; without them the newest stored rows are fetched first.
// A failure empties all the cells and is reported, and is not passed on to the caller.
void TfmStCalendar::LoadCalendarMonth()
{
    DbTable *calendar = calendarTable();
    if (!calendar || !calendar->isActive()) {
        ResetCellObjects();
        CalendarGrid->viewport()->update();
        return;
    }
    try {
        // Without edits of its own the screen shows the days as stored now,
        // another PC's new days too, read with its baseline; edits in
        // progress are shown as they stand, their lock compared already.
        if (!(calendar->cachedUpdates() && calendar->updatesPending())) {
            NoteLockBaseline(CalendarLockName);
            calendar->refresh();
        }
        // The month's days are read from one state of the table.
        DbReadScope reads(calendar->database());
        for (int r = 1; r <= 6; ++r) {
            for (int c = 0; c < 7; ++c) {
                const QDate date = cellDate(c, r);
                TObjCalendar *o = cellObject(c, r);
                // Resetting before the lookup clears what the previous month left here, so a day
                // without a row shows the defaults.
                o->reset(date);
                if (!calendar->locate(QStringLiteral("Date"), date))
                    continue;
                o->Specialday = calendar->fieldByName(QStringLiteral("Specialday"))->asBoolean();
                o->Holiday = calendar->fieldByName(QStringLiteral("Holiday"))->asBoolean();
                o->Memo1 = calendar->fieldByName(QStringLiteral("Memo1"))->asString();
                const DbField *first = calendar->fieldByName(QStringLiteral("SDate1"));
                const DbField *last = calendar->fieldByName(QStringLiteral("EDate1"));
                const DbField *color1 = calendar->fieldByName(QStringLiteral("Memo1Color1"));
                const DbField *color2 = calendar->fieldByName(QStringLiteral("Memo1Color2"));
                // A null date keeps the cell's own date from the reset, which makes the entry a
                // one-day one.
                if (!first->isNull())
                    o->SDate1 = first->asDate();
                if (!last->isNull())
                    o->EDate1 = last->asDate();
                o->Memo1Color1 = color1->isNull() ? 0 : color1->asInteger();
                o->Memo1Color2 = color2->isNull() ? 0xFFFFFF : color2->asInteger();
            }
        }
        CalendarGrid->viewport()->update();
    } catch (const std::exception &e) {
        ResetCellObjects();
        CalendarGrid->viewport()->update();
        ShowDatabaseError(e);
    }
}

// Must succeed before anything is written to the calendar table. It takes the edit lock and then
// turns on cached updates, so that later posts stay in memory until SaveCalendar applies them or
// dropCachedChanges discards them.
bool TfmStCalendar::LockCalendarTable()
{
    DbTable *calendar = calendarTable();
    if (!calendar)
        return false;
    // The calendar answers a lock row changed by another PC its own way.
    TEditLockReactions reactions;
    reactions.screenTable = calendar;
    reactions.onChanged = [this] { CalendarChangedElsewhere(); };
    // This call can run CalendarChangedElsewhere, which may reload the cells, so callers should
    // read a day object only afterwards.
    if (!TakeEditLock(CalendarLockName, reactions))
        return false;
    try {
        if (!calendar->cachedUpdates())
            calendar->setCachedUpdates(true);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
    return true;
}

// Under pessimistic locking the user is only told, and the month is loaded again. Otherwise the
// user chooses: Yes drops the edits and the lock through CancelEdits, and any other answer leaves
// everything as it stands.
void TfmStCalendar::CalendarChangedElsewhere()
{
    const bool pessimistic = dm1 && dm1->dbSession1->lockProtocol() == DbSession::LockProtocol::Pessimistic;
    if (pessimistic) {
        Dialogs::messageDlg(
            QStringLiteral("閲覧中、他のユーザーによって改変されました。表示データを最新に更新します。"),
            Dialogs::MsgType::Warning, Dialogs::mbOK);
        LoadCalendarMonth();
    } else if (Dialogs::messageDlg(
                   QStringLiteral("閲覧中、他のユーザーによって改変されました。表示データを更新しますか？"),
                   Dialogs::MsgType::Warning, Dialogs::mbYes | Dialogs::mbNo)
        == Dialogs::mrYes) {
        CancelEdits();
    }
}

// The caller must have checked the table and taken the lock. Only the Holiday field is written, so
// an existing row keeps its event and special-day flag, and a day without a row gets a new one.
void TfmStCalendar::writeHoliday(const QDate &date, bool holiday)
{
    DbTable &calendar = *calendarTable();
    editOrInsert(calendar, date);
    calendar.fieldByName(QStringLiteral("Holiday"))->setAsBoolean(holiday);
    calendar.post();
}

// Writes all 42 days of the grid, including those of the neighbouring months that it shows. Days
// whose box is not ticked are written as working days, so the boxes replace the earlier flags and
// do not add to them.
void TfmStCalendar::SetWeekdayHolidays()
{
    DbTable *calendar = calendarTable();
    if (!calendar || !calendar->isActive() || !LockCalendarTable())
        return;
    // Box of each weekday, indexed Monday 1 to Sunday 7.
    bool byWeekday[8] = {};
    // The boxes run from Monday to Sunday, so box i belongs to QDate weekday i + 1; entry 0 stays
    // unused.
    for (int i = 0; i < 7; ++i)
        byWeekday[i + 1] = WeekChks[size_t(i)]->isChecked();
    const bool nationalHolidays = WeekChks[7]->isChecked();
    try {
        for (int r = 1; r <= 6; ++r) {
            for (int c = 0; c < 7; ++c) {
                const QDate date = cellDate(c, r);
                // A national holiday takes the 祝日 box whatever its weekday's says.
                const bool holiday = GetHolidayName(date).isEmpty() ? byWeekday[date.dayOfWeek()] : nationalHolidays;
                // With 月 ticked and 祝日 not ticked, a national holiday that falls on a Monday is
                // stored as a working day, while the other Mondays become holidays.
                writeHoliday(date, holiday);
            }
        }
    } catch (const std::exception &e) {
        // Only the row that failed is abandoned. Rows posted before it stay in the cache, and the
        // reload below shows them.
        cancelPending(*calendar);
        ShowDatabaseError(e);
    }
    LoadCalendarMonth();
}

void TfmStCalendar::ClearHolidays()
{
    DbTable *calendar = calendarTable();
    if (!calendar || !calendar->isActive() || !LockCalendarTable())
        return;
    try {
        for (int r = 1; r <= 6; ++r) {
            for (int c = 0; c < 7; ++c) {
                // A day without a row carries no holiday flag, so there is nothing to clear and no
                // row is made for it.
                if (!calendar->locate(QStringLiteral("Date"), cellDate(c, r)))
                    continue;
                calendar->edit();
                calendar->fieldByName(QStringLiteral("Holiday"))->setAsBoolean(false);
                calendar->post();
            }
        }
    } catch (const std::exception &e) {
        cancelPending(*calendar);
        ShowDatabaseError(e);
    }
    LoadCalendarMonth();
}

// Opens the day dialog for the selected cell and, if it is accepted, rewrites the event from that
// day to its end. Take an event from the 10th to the 13th, shortened on the 10th to end on the
// 11th: days 11 to 13 lose it, the 10th is written, then the 11th, and the 12th and 13th stay
// empty.
void TfmStCalendar::EditCalendarDay()
{
    TfmCellInfo &dialog = ensureDayDialog(this);
    const int col = CalendarGrid->Col();
    const int row = CalendarGrid->Row();
    if (row < 1 || row > 6 || col < 0 || col > 6)
        return;
    DbTable *calendar = calendarTable();
    if (!calendar || !calendar->isActive())
        return;
    // Has to be read before LockCalendarTable, which takes the lock itself. It tells apart a lock
    // held for earlier edits, which must survive a cancelled dialog, from one taken for this
    // dialog alone.
    const bool lockedBefore = dm1->tbTables && HoldsEditLock(*dm1->tbTables);
    if (!LockCalendarTable())
        return;

    const QString cellText = CalendarGrid->Cells(col, row);
    QDate d = QDate::fromString(cellText, shortDateFormat());
    if (!d.isValid())
        d = Clock::today();
    // A copy made once the lock is held, since taking it may have reloaded the cells. The old end
    // date is needed again after the dialog closes, to find the days that lose the event.
    const TObjCalendar object = *cellObject(col, row);
    dialog.setWindowTitle(QStringLiteral("スケジュール： ") + cellText);
    dialog.CellDate = d;
    const QRect cell = CalendarGrid->CellRect(col, row);
    // The cell's place is turned into screen coordinates, because the dialog is a window of its
    // own and knows nothing of the grid's.
    dialog.DayCell = QRect(CalendarGrid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    dialog.CheckBox1->setChecked(object.Specialday);
    dialog.CheckBox2->setChecked(object.Holiday);
    dialog.DateTimePicker1->setDate(object.SDate1.isValid() ? object.SDate1 : d);
    dialog.DateTimePicker2->setDate(object.EDate1.isValid() ? object.EDate1 : d);
    dialog.ComboBox1->setEditText(object.Memo1);
    dialog.ColorBox1->SetSelected(object.Memo1Color1);
    dialog.ColorBox2->SetSelected(object.Memo1Color2);
    // On a later day of an event only the day's flags can change.
    const bool firstDay = !object.SDate1.isValid() || object.SDate1 == d;
    for (QWidget *w :
        std::initializer_list<QWidget *> {dialog.DateTimePicker2, dialog.ComboBox1, dialog.ColorBox1, dialog.ColorBox2})
        w->setEnabled(firstDay);

    if (RunScreenModal(&dialog) != QDialog::Accepted) {
        // Nothing changed: a lock taken for this dialog alone is given back,
        // so the screen is not left editing with nothing to save.
        if (!lockedBefore) {
            // The cached updates go before the lock, so that no edit remains cached without it.
            // Nothing can be lost here, as no earlier edit held the lock.
            dropCachedChanges();
            CancelEditLock();
        }
        return;
    }

    const QString text = dialog.eventText();
    // SaveEventHistory works from this combo box, so it is first given the same text that is
    // stored with the day.
    dialog.ComboBox1->setEditText(text);
    const QDate first = dialog.DateTimePicker1->date();
    const QDate last = dialog.DateTimePicker2->date();
    const TColor color1 = dialog.ColorBox1->Selected();
    const TColor color2 = dialog.ColorBox2->Selected();
    try {
        // The old span after this day loses its event; its days keep their flags.
        for (QDate day = d.addDays(1); object.EDate1.isValid() && day <= object.EDate1; day = day.addDays(1)) {
            // A day without a row holds no event, so none is inserted merely to be emptied.
            if (!calendar->locate(QStringLiteral("Date"), day))
                continue;
            calendar->edit();
            writeEventFields(*calendar, first, last, QString(), 0, 0);
            calendar->post();
        }
        // The day itself.
        editOrInsert(*calendar, d);
        // The flags belong to this day alone; the loops before and after it write only event
        // fields, so the other days of the span keep theirs.
        calendar->fieldByName(QStringLiteral("Specialday"))->setAsBoolean(dialog.CheckBox1->isChecked());
        calendar->fieldByName(QStringLiteral("Holiday"))->setAsBoolean(dialog.CheckBox2->isChecked());
        writeEventFields(*calendar, first, last, text, color1, color2);
        calendar->post();
        // The new span: the event on every further day.
        if (last != d && !text.isEmpty()) {
            // Rows are inserted where the span reaches days not stored yet. Each day carries the
            // whole span's first and last date, from which the draw handler works out the full bar
            // on any of them.
            for (QDate day = d.addDays(1); day <= last; day = day.addDays(1)) {
                editOrInsert(*calendar, day);
                writeEventFields(*calendar, first, last, text, color1, color2);
                calendar->post();
            }
        }
        SaveEventHistory();
    } catch (const std::exception &e) {
        cancelPending(*calendar);
        ShowDatabaseError(e);
    }
    LoadCalendarMonth();
}

// Writes every entry under its position again, History0 onwards, because adding a text can shift
// the others. Without a settings object the history lives only in the combo box.
void TfmStCalendar::SaveEventHistory()
{
    if (!fmCellInfo)
        return;
    QComboBox *combo = fmCellInfo->ComboBox1;
    PushComboHistory(combo);
    if (!IniSettings)
        return;
    for (int i = 0; i < combo->count(); ++i)
        IniSettings->writeString(EventSection, QStringLiteral("History%1").arg(i), combo->itemText(i));
}

// Pending rows are discarded first and caching is switched off afterwards, so the edits are gone
// before the table returns to direct writing.
void TfmStCalendar::dropCachedChanges()
{
    DbTable *calendar = calendarTable();
    if (!calendar)
        return;
    try {
        calendar->cancelUpdates();
        calendar->setCachedUpdates(false);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

// Applies the cached edits under the edit lock and, in the same callback, recalculates planned
// days whose holiday flag changed. Returns true when saved or when there was nothing to save.
// After a failure the edits and caching remain, so the user can try again.
bool TfmStCalendar::SaveCalendar()
{
    DbTable *calendar = calendarTable();
    if (!calendar || !dm1->tbTables)
        return false;
    // Nothing taken, nothing to write.
    if (!HoldsEditLock(*dm1->tbTables) && !(calendar->cachedUpdates() && calendar->updatesPending()))
        return true;

    QElapsedTimer elapsed;
    elapsed.start();
    // Each path from here on reaches the restore at the end, since the exceptions of the save are
    // caught below. An early return added in between would leave the wait cursor and the gauge
    // showing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (fmAMain) {
        fmAMain->Gauge1->setValue(0);
        fmAMain->GaugePanel->show();
    }
    bool saved = false;
    QList<QDate> recalculated;
    bool plansInUse = false;
    // The planned shifts' lock, held until the commit.
    std::unique_ptr<DbTable> planLocks;
    TSaveUnderLockOptions options;
    options.cachedTables = {calendar};
    // Returning true means the message shown here replaces the usual error report. That is so only
    // when planned shifts are in use elsewhere; other errors get false and are left to
    // SaveUnderEditLock.
    options.onError = [&](const std::exception &) {
        if (!plansInUse)
            return false;
        QStringList days;
        for (const QDate &day : std::as_const(recalculated))
            days << day.toString(QStringLiteral("yyyy/MM/dd"));
        Dialogs::messageDlg(QStringLiteral("他のPCで予定シフトを編集中のため、登録できませんでした。"
                                           "カレンダーは保存していません。\n"
                                           "休日を変えた日（%1）の予定と実績の賃金を、カレンダーと一緒に"
                                           "計算し直すためです。\n入力した内容はそのまま残っています。"
                                           "予定シフトの編集が終わってから、もう一度登録してください。")
                                .arg(days.join(QStringLiteral("、"))),
            Dialogs::MsgType::Warning, Dialogs::mbOK);
        return true;
    };
    try {
        saved = SaveUnderEditLock(
            [&] {
                DbDatabase &database = *calendar->database();
                // The days whose holiday flag the save changes, as stored
                // before and after it, and of those the days with plans.
                const QSet<QDate> before = storedHolidays(database);
                // Must stand between the two reads of the stored holidays, as their difference is
                // what this call changed.
                calendar->applyCachedUpdates();
                QSet<QDate> changed = storedHolidays(database);
                // Keeps the days found in just one of the sets. With the 1st and 2nd before and
                // the 2nd and 3rd after, the result is the 1st and 3rd: one lost the flag and the
                // other gained it.
                changed = (changed - before) | (before - changed);
                try {
                    recalculated = PlannedDaysOfChangedKind(database, changed);
                } catch (const EEngineError &e) {
                    // A save of plans on another PC outlasted the wait.
                    if (e.errorCode() == EngineErrors::TableInUse) {
                        plansInUse = true;
                        // The narrowed list was never returned, so the message names all changed
                        // days. A QSet has no order, hence the sort.
                        recalculated = QList<QDate>(changed.cbegin(), changed.cend());
                        std::sort(recalculated.begin(), recalculated.end());
                    }
                    // Thrown on so that the save counts as failed; plansInUse then selects the
                    // message in onError.
                    throw;
                }
                // No planned day is affected, so the lock on the planned shifts is not needed.
                if (recalculated.isEmpty())
                    return;
                try {
                    planLocks = StampWrittenTables(*dm1->tbTables, {QStringLiteral("scheSpec")});
                } catch (const EEngineError &e) {
                    // Only a locked record means that someone else is editing the plans. For any
                    // other error the flag stays false, and the general report appears.
                    plansInUse = e.errorCode() == EngineErrors::RecordLocked;
                    throw;
                }
                // Runs after the new flags have been applied, because the wages are to follow the
                // changed calendar.
                TDayRecalculation recalculation(database);
                for (const QDate &day : std::as_const(recalculated))
                    recalculation.recalculate(day);
            },
            options);
        if (saved) {
            // Done only after a successful save. After a failed one caching must stay on, as it
            // holds the user's edits.
            calendar->setCachedUpdates(false);
            // Marks these views as no longer fresh after any successful save, even when no planned
            // day had to be recalculated.
            for (int i : {3, 4, 5, 6, 7, 8, 16})
                ViewFresh[size_t(i)] = false;
            if (!recalculated.isEmpty()) {
                // The summaries show the wages anew, the shared planned
                // shifts the days written.
                InvalidateViews();
                // Refreshed only in the browse state, so that an edit in progress on this shared
                // table is not disturbed.
                if (dm1->tbSftSpec->isActive() && dm1->tbSftSpec->state() == DbState::Browse)
                    dm1->tbSftSpec->refresh();
            }
        }
        // Shown in seconds with three decimals, so 1234 ms appears as 1.234.
        if (ShowElapsedTime && fmAMain)
            fmAMain->setPanelText(2, QString::number(elapsed.elapsed() / 1000.0, 'f', 3));
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    if (fmAMain)
        fmAMain->GaugePanel->hide();
    QApplication::restoreOverrideCursor();
    // After a successful save this reads the stored days again; after a failed one the pending
    // edits are shown unchanged.
    LoadCalendarMonth();
    return saved;
}

// With the pending edits gone, the reload at the end fetches the stored rows again, including
// changes made on other PCs.
void TfmStCalendar::CancelEdits()
{
    dropCachedChanges();
    CancelEditLock();
    LoadCalendarMonth();
}

// Paints one cell from back to front: white ground and lines, holiday tint, special-day band, day
// number and holiday name, event, and last the selection frame. Row 0 takes a short path of its
// own, as it has no day object.
void TfmStCalendar::CalendarGridDrawCell(QPainter &canvas, int col, int row, const QRect &rect, bool selected)
{
    const int ppi = logicalDpiY();
    // The cells are white, so a white border colour is swapped for silver to keep the grid lines
    // visible.
    const QColor line = toQColor(ColorToRGB(BorderColor) == clWhite ? clSilver : BlendColor(20, BorderColor, clBlack));
    const int k = weekdayOfColumn(col);
    const QColor weekdayColor = k == 0 ? toQColor(clRed)
        : k == 6                       ? toQColor(clBlue)
                                       : toQColor(BlendColor(150, CalendarGrid->FixedColor(), clBlack));
    const int x0 = rect.left();
    const int y0 = rect.top();
    // QRect::right() is one less than left plus width, so these edges are computed directly and
    // lie one pixel outside the cell.
    const int x1 = rect.left() + rect.width(); // exclusive
    const int y1 = rect.top() + rect.height();

    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setRenderHint(QPainter::TextAntialiasing, true);
    // Draws the top and left lines only, as the right and bottom ones come from the neighbouring
    // cells. Column 0 has no left line because the panel's frame is there.
    auto edges = [&](bool bottom) {
        canvas.setPen(line);
        canvas.drawLine(x0, y0, x1 - 1, y0);
        if (col != 0)
            canvas.drawLine(x0, y0, x0, y1 - 1);
        if (bottom)
            canvas.drawLine(x0, y1 - 1, x1 - 1, y1 - 1);
    };

    if (row == 0) {
        canvas.fillRect(rect, toQColor(CalendarGrid->FixBorderColor()));
        edges(false);
        QFont f = font();
        f.setBold(true);
        f.setPointSize(scaledPoints(960, ppi));
        canvas.setFont(f);
        canvas.setPen(weekdayColor);
        canvas.drawText(rect, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, CalendarGrid->Cells(col, row));
        canvas.restore();
        return;
    }

    const TObjCalendar *o = cellObject(col, row);
    const QDate date = cellDate(col, row);
    canvas.fillRect(rect, Qt::white);
    edges(row == 6 && ColorToRGB(BorderColor) == clWhite);

    if (o && o->Holiday) {
        canvas.setPen(line);
        canvas.setBrush(toQColor(BlendColor(30, clWhite, clRed)));
        canvas.drawRect(x0, y0, rect.width(), rect.height());
    }
    // Painted after the holiday tint and only over the top 22 pixels, so a day that is both shows
    // both colours.
    if (o && o->Specialday) {
        canvas.setPen(line);
        canvas.setBrush(toQColor(BlendColor(30, clWhite, clGreen)));
        canvas.drawRect(x0, y0, rect.width(), EventBarTop);
    }
    canvas.setBrush(Qt::NoBrush);

    // The year is compared too, so that a date counts as inside only when it belongs to exactly
    // the month shown. Days outside it get a grey number.
    const bool inMonth = date.month() == ShownDate.month() && date.year() == ShownDate.year();
    QFont numberFont = font();
    numberFont.setBold(true);
    numberFont.setPointSize(scaledPoints(1056, ppi));
    QFont smallFont = font();
    smallFont.setPointSize(scaledPoints(864, ppi));
    const QRect numberRect = rect.adjusted(3, 2, -3, -2);
    const QString day = QString::number(date.day());
    const QString holidayName = GetHolidayName(date);
    canvas.setFont(numberFont);
    if (!holidayName.isEmpty()) {
        canvas.setPen(toQColor(inMonth ? clRed : clGray));
        canvas.drawText(numberRect, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, day);
        canvas.setFont(smallFont);
        canvas.setPen(toQColor(clRed));
        canvas.drawText(
            numberRect.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, holidayName);
    } else {
        canvas.setPen(inMonth ? weekdayColor : toQColor(clMedGray));
        canvas.drawText(numberRect, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, day);
    }

    if (o && !o->Memo1.isEmpty()) {
        canvas.setFont(smallFont);
        // An event of one day is wrapped text inside its own cell; a longer one becomes a bar
        // across the days.
        if (o->EDate1 == o->SDate1) {
            canvas.setPen(Qt::black);
            canvas.drawText(QRect(x0 + 5, y0 + EventBarTop + 2, rect.width() - 10, rect.height() - EventBarTop - 4),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, o->Memo1);
        } else {
            // Every day of the span draws the whole bar, so a week row shows
            // it as one piece, cut at the row's ends.
            const int unit = CalendarGrid->ColWidths(0);
            // Whole days from the start of the event to this cell and from this cell to its end.
            // They turn into pixels by multiplying with the column width.
            const int before = int(o->SDate1.daysTo(date));
            const int after = int(date.daysTo(o->EDate1));
            // With columns of 100, the cell at 200 to 300 of an event that began a day earlier and
            // ends two days later gets left 100 + 1 and right 500 + 1. The cell before it computes
            // the same 101 and 501, so the repeated bars coincide. An event from the previous week
            // gives a negative left, which becomes 0.
            int left = x0 - unit * before;
            left = left < 0 ? 0 : left + 1;
            int right = x1 + unit * after;
            right = right > 7 * unit ? 7 * unit - 1 : right + 1;
            const QRect bar(QPoint(left, y0 + EventBarTop), QPoint(right - 1, y0 + EventBarBottom - 1));
            // White is the colour of a day without one of its own, and would not show on the cell,
            // so the grid's border colour takes its place.
            const TColor base = ColorToRGB(o->Memo1Color2) == clWhite ? CalendarGrid->FixBorderColor() : o->Memo1Color2;
            QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
            gradient.setColorAt(0, toQColor(BlendColor(150, clWhite, base)));
            gradient.setColorAt(1, toQColor(base));
            canvas.fillRect(bar, gradient);
            canvas.setPen(toQColor(o->Memo1Color1));
            const QRect textRect = bar.adjusted(5, 1, -5, -1);
            // The text is shortened to the visible part of the bar, so each week row of a long
            // event shows its beginning again.
            canvas.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                canvas.fontMetrics().elidedText(o->Memo1, Qt::ElideRight, textRect.width()));
        }
    }

    if (selected) {
        QPen pen(toQColor(CalendarGrid->FixedColor()));
        pen.setWidth(2);
        canvas.setPen(pen);
        canvas.setBrush(Qt::NoBrush);
        // Set in by 2 pixels because the pen is 2 wide, which keeps the frame off the grid lines
        // and the neighbouring cells.
        canvas.drawRect(QRect(QPoint(x0 + 2, y0 + 2), QPoint(x1 - 2, y1 - 2)));
        if (CalendarGrid->hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.rect = rect;
            focus.state = QStyle::State_HasFocus;
            focus.backgroundColor = Qt::white;
            CalendarGrid->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &canvas, CalendarGrid);
        }
    }
    // Undoes the pen, brush, font and render hints, since the grid passes in a painter that is not
    // this handler's own. The header path above needs its own restore before it returns.
    canvas.restore();
}
