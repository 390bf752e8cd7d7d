#pragma once

#include "core/WinColors.h"
#include "core/services/MasterServices.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class TLabelBtn;
class TStrGridEx;

// What one date cell of the calendar shows: the day's two flags and the
// event that covers it. A day without a row is the empty day of its date.
struct TObjCalendar
{
    bool Specialday = false;
    bool Holiday = false;
    QString Memo1;
    QDate SDate1;
    QDate EDate1;
    TColor Memo1Color1 = 0;
    TColor Memo1Color2 = 0xFFFFFF;

    void reset(const QDate &date);
};

// The shop calendar "カレンダー": one month as six week rows, where the
// manager marks holidays, special days and events of one or more days.
// Changes are taken under the edit lock of the Tablelist row "Calendar" and
// held as cached updates of dm1->tbCalendar until register or cancel, so one
// edit may span several months. Created once and kept while hidden; it is
// the begin screen. GUI thread only.
class TfmStCalendar : public QWidget, public TfmStCalendarService
{
    Q_OBJECT

public:
    explicit TfmStCalendar(QWidget *owner = nullptr);
    ~TfmStCalendar() override;

    // --- What the main window and the print dialog call.
    QWidget *form() override { return this; }
    QWidget *WeekSetupPanel() override;
    // 登録: writes the cached changes and releases the lock in one
    // transaction. The planned and actual wages of the days whose 休日 flag
    // it changes are recalculated in the same transaction, under the
    // planned shifts' lock taken and stamped for it; while another PC edits
    // the planned shifts nothing is saved and the user is told why. A failed
    // save keeps the changes pending and the lock held, so the user
    // registers again or cancels.
    bool SaveCalendar() override;
    // キャンセル: drops the cached changes and the lock, reloads the month.
    void CancelEdits() override;
    // "本日": today's month.
    void LabelBtn5Click(QObject *sender) override;
    // The report "カレンダー" of the shown month, pending changes included.
    bool PrintCalendar() override;

    // --- State.
    QDate ShownDate;
    int WeekStartIndex = 1; // 1-7: column c shows weekday (c + WeekStartIndex) mod 7, 0 = Sunday
    int FirstCellDay = 1; // day-of-month number of the first cell (0 or less: previous month)
    TColor BorderColor = 12632256;

    // --- Components (objectName = member name).
    QWidget *CalendarTopPanel;
    QLabel *CalendarLabel;
    QLabel *CalendarLabel2;
    TLabelBtn *LabelBtn1, *LabelBtn2, *LabelBtn3, *LabelBtn4, *LabelBtn5, *LabelBtn6, *LabelBtn7;
    QWidget *Panel2;
    TStrGridEx *CalendarGrid;
    QWidget *BottomPanel;
    QLabel *TodaysLabel;
    std::array<QCheckBox *, 8> WeekChks {}; // WeekChks1-7 Monday to Sunday, WeekChks8 祝日
    std::array<QFrame *, 4> Shapes {};

    // --- Operations (also used by the day dialog and the report).
    void BuildCalendarMonth();
    void SelectShownDate();
    void ShiftMonth(int months);
    void LoadCalendarMonth();
    // Takes the calendar's edit lock and starts the cached updates; false
    // (after telling the user) when the change must not go on.
    bool LockCalendarTable();
    void SetWeekdayHolidays(); // "設定"
    void ClearHolidays(); // "全解除"
    // Runs the day dialog for the current cell and writes its result.
    void EditCalendarDay();
    // The event texts of the day dialog's combo box into [Event].
    void SaveEventHistory();

    // The date of a date cell (rows 1-6), the cell of a date when shown.
    QDate cellDate(int col, int row) const;
    TObjCalendar *cellObject(int col, int row) const;
    // Weekday index (0 Sunday - 6 Saturday) shown in a column.
    int weekdayOfColumn(int col) const { return (col + WeekStartIndex) % 7; }
    // The traditional name of a month (1-12).
    static QString traditionalMonthName(int month);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ApplyCalendarColours();
    void LayoutCalendar();
    void ResetCellObjects();
    // Another PC registered the calendar since its lock row was read.
    void CalendarChangedElsewhere();
    void CalendarGridDrawCell(QPainter &canvas, int col, int row, const QRect &rect, bool selected);
    // Writes one date's Holiday flag into the cached updates.
    void writeHoliday(const QDate &date, bool holiday);
    // Drops the cached changes and leaves the cached mode.
    void dropCachedChanges();

    std::array<TObjCalendar, 42> m_cells;
    QWidget *m_weekSetupPanel; // WeekSetupPanel
};
