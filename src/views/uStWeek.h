#pragma once

#include "core/WinColors.h"
#include "shell/HostedScreens.h"

#include <QDate>
#include <QString>
#include <QWidget>

class DbQuery;
class QComboBox;
class QToolButton;
class TGadientPanel;
class TLabelBtn;
class TStrGridEx;

// A day cell of the week table read back.
struct TWeekCell
{
    QString shift;
    QString start;
    QString end;
    QString stTime1;
    QString edTime1;
    QString stTime2;
    QString edTime2;
    double hours = 0;
    TColor fontColor = 0;
    TColor backColor = clWhite;
};

// The week view "週間シフト": the planned shifts of one week, one row per
// active employee and seven day columns, with the calendar's holidays and
// events and per-day totals. A month calendar on the left chooses the week
// (its current row); the left panel also holds the choices of the personal
// week report. It never writes to the database.
//
// Grid layout: rows 0-5 dates, weekdays, holidays, events (comma text of
// start, end and memo), staff counts and hours; employee rows from 6 hold the
// name, the week's hours and per day the comma text of the planned row
// (shift, six times, hours, two colours); hidden cells 11-25 the code and
// attributes.
class TfmStWeek : public QWidget, public TfmStWeekService
{
    Q_OBJECT

public:
    enum : int {
        FirstDayCol = 2,
        FirstStaffRow = 6,
        HidCode = 11,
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
        HidBID,
        HidCID,
        HidDID,
    };

    explicit TfmStWeek(QWidget *owner = nullptr);
    ~TfmStWeek() override;

    QWidget *form() override { return this; }

    // Components.
    QWidget *Panel1;
    QWidget *Panel2;
    TGadientPanel *GadientPanel1;
    TLabelBtn *LabelBtn1; // "<"
    TLabelBtn *LabelBtn3; // the month, "今週"
    TLabelBtn *LabelBtn2; // ">"
    TStrGridEx *CalendarGrid;
    QComboBox *SectionItem;
    QComboBox *WSchItem; // "所属", "作業"
    QComboBox *ComboBox1; // employee of the personal report
    QToolButton *SearchBtn3;
    TStrGridEx *StrGridEx1;

    QDate ChosenDate;
    int CalendarOffset = 0;
    int WeekStartDay = 1;

    bool PrepareView();
    bool RefreshView();
    bool BuildWeekView();
    int OpenWeekShifts(const QString &section, const QDate &weekEnd, const QDate &weekStart);
    static bool ParseWeekCell(const QString &text, bool later, TWeekCell &cell);
    void ApplySettings();
    void FillCalendar();
    void SelectChosenDay();
    void StepMonth(int direction);

    // Handlers.
    void CalendarGridClick();
    void TodayClick();
    void SearchBtn3Click();

    // The seven dates of the calendar's current row.
    QDate weekStart() const;
    QDate weekEnd() const;

    // Reports.
    bool PrintWeekTable();
    bool PrintPersonalWeekTables(int weeks, int who);
    // The employee's planned rows of the range into tbWeeks; the count.
    int OpenEmployeeWeek(const QString &code, const QString &section, const QDate &end, const QDate &start);
    // Opens the employee's rows of the week (weeks 0) or two weeks (1) of
    // the calendar's current row; false when there are none.
    bool PrintPersonalWeeks(const QString &code, int weeks);

    // The week's planned rows; kept open after a build.
    DbQuery *tbWeeks;
    // On a database server, their copy in this PC's memory database
    // ("mmWeeks"), which the build looks the days up in.
    DbQuery *mtbWeeks;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void drawCalendarCell(QPainter &p, int col, int row, const QRect &rect);
    void drawWeekCell(QPainter &p, int col, int row, const QRect &rect);
    QDate calendarDate(int col, int row) const;
    void DrawWeekPageFrame(class TReportDocument &doc, int page, int pages, int lineHeight, int lines);

    TColor m_borderColor = 12632256;
    TColor m_selectColor = 12632256;
    bool m_selecting = false;
    int m_staffSort = 0; // BasicInf.StaffSort as the last build read it
};
