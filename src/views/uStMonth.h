#pragma once

#include "core/WinColors.h"
#include "shell/HostedScreens.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class DbQuery;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSplitter;
class QToolButton;
class TPeriodPicker;
class TStrGridEx;

// What one day cell of an employee row shows: the planned pattern (its name
// cut to 6 bytes), the planned times as clock texts, the hours and the
// cell's colours.
struct TObjMonth
{
    QString Shift;
    QString StartTime;
    QString EndTime;
    QString StTime1;
    QString EdTime1;
    QString StTime2;
    QString EdTime2;
    double TotalTime = 0;
    TColor Color1 = 0;
    TColor Color2 = clWhite;
    bool HasShift = false;
};

// The month view "月間シフト": the planned shifts of one closing period, one
// row per active employee and one column per day, with the calendar's
// holidays and events, per-day totals and, on demand, the counts of each
// pattern per day and per employee. It never writes to the database; a
// button jumps into the planned-shift table at the selected cell.
//
// Grid layout (read by the CSV export and the reports): rows 0-5 are the
// date, weekday, holiday, event, staff-count and hour rows; employee rows
// from 6 hold the name, the day count and the hours in columns 0-2 and a
// TObjMonth per day column from 3; hidden cells 51-62 of an employee row
// hold its code and attributes.
class TfmStMonth : public QWidget, public TfmStMonthService
{
    Q_OBJECT

public:
    enum : int {
        FirstDayCol = 3,
        FirstStaffRow = 6,
        // Hidden attribute cells of an employee row.
        HidCode = 51,
        HidSecName,
        HidAffName,
        HidWorkName,
        HidEmploy,
        HidBColor1,
        HidBColor2,
        HidCColor1,
        HidCColor2,
        HidDColor1,
        HidDColor2,
        HidSex,
    };

    explicit TfmStMonth(QWidget *owner = nullptr);
    ~TfmStMonth() override;

    QWidget *form() override { return this; }

    // Components.
    QWidget *Panel21;
    TPeriodPicker *DspWeekMonth; // " 日付", the date box, UpDown3 and "今日"
    QComboBox *SectionItem;
    QCheckBox *CheckBox1; // "勤務集計"
    QPushButton *Button1; // "予定シフトにジャンプ"
    QToolButton *eCSV; // "CSV出力"
    QWidget *WeekBasePanel;
    QSplitter *Splitter1; // the month table above, the per-day counts below
    QSplitter *Splitter2; // the month table left, the per-employee counts right
    TStrGridEx *StrGridEx1;
    QWidget *Panel87;
    TStrGridEx *StrGridEx2;
    QWidget *Panel88;
    TStrGridEx *StrGridEx3;

    // The shown closing period and the build's staff.
    QDate PeriodStart;
    QDate PeriodEnd;
    int StaffCount = 0;
    int StaffSort = 0;

    bool PrepareView();
    bool BuildMonthView();
    void SetupGrids();
    void GoToToday();
    void FillCalendarRows();
    // Reads the period's planned rows (with the pattern colours) into query,
    // of the section's employees unless it is "<全部門>"; returns the count.
    int CopyPlannedShiftsToMemory(const QString &section, DbQuery &query, const QDate &end, const QDate &start);
    bool LoadPatternLists();
    void FillPatternCounts();
    void FitPatternGrid();
    void ApplyBorderColor();

    // Handlers.
    void Button1Click();
    void eCSVClick();
    void CheckBox1Click();

    // Reports (kind 0: shifts and times, 1: times; half 0: days 1-16, 1: the rest).
    bool PrintMonthTableA3(int kind);
    bool PrintHalfMonthTable(int half);
    bool PrintMonthTableA4();

    // The cell record of a day cell; null when the cell has none.
    TObjMonth *cell(int col, int row) const;
    // The date of a day column; invalid for other columns.
    QDate columnDate(int col) const;
    // The lines the CSV export writes, each field already quoted.
    QList<QStringList> csvRecords(bool lineBreaks) const;
    // The status-bar line of an employee row.
    QString employeeLine(int row) const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void freeCells();
    void drawMonthCell(QPainter &p, int col, int row, const QRect &rect);
    void drawCountCell(TStrGridEx *grid, QPainter &p, int col, int row, const QRect &rect);
    void setGaugeMax(int max);
    void stepGauge(int position);
    TColor lightBorder(const TStrGridEx *grid) const;

    std::vector<std::unique_ptr<TObjMonth>> m_cells;
    // Copies of the pattern captions ("Name","Color1","Color2").
    QStringList m_patternCaptions;
    bool m_syncing = false;
};
