#pragma once

#include "core/WinColors.h"

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

#include <functional>

enum TMODayWeekName { Sun, Mon, Tue, Wed, Thu, Fri, Sat };

// The popup window of the calendar: a bordered, frameless tool window that
// is shown without activation and never takes the focus, so clicks in it
// leave the keyboard focus in the editor.
class TMOPopupPanel : public QFrame
{
    Q_OBJECT

public:
    explicit TMOPopupPanel(QWidget *owner);
};

// The 7 x 7 month grid: weekday names in row 0, days below. It takes mouse
// input but never the focus.
class TMOInplaceCalender : public QWidget
{
    Q_OBJECT

public:
    explicit TMOInplaceCalender(QWidget *parent = nullptr);

    std::function<void(TMOInplaceCalender *Sender)> OnChange;
    // A left release without shift keys on a day cell.
    std::function<void(TMOInplaceCalender *Sender)> OnDayPicked;

    TMODayWeekName StartWeek() const { return m_startWeek; }
    void setStartWeek(TMODayWeekName value);
    QDate Date() const { return m_date; }
    void setDate(const QDate &value);
    int Year() const { return m_date.year(); }
    int Month() const { return m_date.month(); }
    int Day() const { return m_date.day(); }
    // Values below 1 are ignored; a changed year or month limits the day to
    // the new month's length; a day beyond the month's length is ignored.
    void setYear(int value);
    void setMonth(int value);
    void setDay(int value);
    TColor Color() const { return m_color; }
    void setColor(TColor value);
    TColor FixedColor() const { return m_fixedColor; }
    void setFixedColor(TColor value);
    TColor WeekEndColor() const { return m_weekEndColor; }
    void setWeekEndColor(TColor value);
    TColor SaturDayColor() const { return m_saturDayColor; }
    void setSaturDayColor(TColor value);
    TColor DayTextColor() const { return m_dayTextColor; }
    void setDayTextColor(TColor value);

    // Moves Date by n months, keeping the day within the target month, and
    // fires OnChange.
    void ChangeMonth(int n);
    // Text of a cell: a weekday name in row 0, a day number or empty below.
    QString GetCellText(int ACol, int ARow) const;
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    int DefaultColWidth() const { return m_colWidth; }
    int DefaultRowHeight() const { return m_rowHeight; }
    QRect CellRect(int ACol, int ARow) const;
    void MouseToCell(int x, int y, int &ACol, int &ARow) const;
    static int DaysInMonth(int year, int month);

protected:
    virtual void Change();
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layoutMonth();
    int dayOfCell(int ACol, int ARow) const;

    TMODayWeekName m_startWeek = Sun;
    QDate m_date;
    TColor m_color = clBtnFace;
    TColor m_fixedColor = clBtnFace;
    TColor m_weekEndColor = clRed;
    TColor m_saturDayColor = clBlue;
    TColor m_dayTextColor = clWindowText;
    int m_offset = 0;
    int m_col = 0;
    int m_row = 1;
    int m_colWidth = 22;
    int m_rowHeight = 13;
    static constexpr int gridLineWidth = 1;
};

// The year and month steppers: auto-repeat after 500 ms, then every 100 ms.
class TMOSpeedButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TMOSpeedButton(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
};

// The "today" line: a panel with a red ellipse outline at its left.
class TMOStatusPanel : public QLabel
{
    Q_OBJECT

public:
    explicit TMOStatusPanel(QWidget *parent = nullptr);
    std::function<void()> OnClick;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// Glyphs of the steppers, drawn rather than loaded: "MOPREVYEAR",
// "MOPREVMONTH", "MONEXTMONTH", "MONEXTYEAR".
QPixmap calendarStepGlyph(const QString &name);
