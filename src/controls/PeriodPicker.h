#pragma once

#include "core/CalcTypes.h"

#include <QDate>
#include "controls/DateEntry.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class TLabelBtn;

// The date box of a period picker. Steps of its sections (arrow keys, page
// keys, wheel) are reported at once; a typed month when the box is left or
// Enter is pressed; a day picked in the drop-down calendar when it closes.
class TPeriodDateEdit : public TDateEntry
{
    Q_OBJECT
public:
    explicit TPeriodDateEdit(QWidget *parent = nullptr);

    void stepBy(int steps) override;

signals:
    void stepped();
};

// The period picker of the screens that work per closing month or per
// business year: a " 日付" caption whose click shows or hides the stepper, a
// date box formatted "yyyy年MM月度" (business year: "yyyy年度") holding the
// period's label date, a horizontal stepper that moves it one month (business
// year: twelve), and a "今日" button that jumps to the period containing
// today. The period itself comes from the closing-period rules.
//
// A move by the stepper or "今日" first asks BeforeMove (pending edits,
// a running load) and does nothing when it says no; every move the user makes
// ends in PeriodChanged, on which the screen loads the period.
class TPeriodPicker : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Month, BusinessYear };

    explicit TPeriodPicker(Kind kind = Kind::Month, QWidget *parent = nullptr);
    ~TPeriodPicker() override;

    Kind kind() const { return m_kind; }

    // The label date shown. setDate moves the picker without PeriodChanged.
    QDate date() const;
    void setDate(const QDate &date);
    // The date "今日" goes to: the label date of the closing period containing
    // today; for a business year that date, twelve months earlier when its
    // month lies before the business year's first month.
    QDate todayDate() const;
    // Month: the closing period named by the date's month. Business year:
    // twelve closing periods from the one named by the first month of the
    // business year in the date's year; its label is its start.
    TPeriod period() const;
    // period() as "yyyy/MM/dd～yyyy/MM/dd", for status panel 1.
    QString periodText() const;

    // Months one stepper click moves; with Ctrl held, ctrlStep when not 0.
    int step() const { return m_kind == Kind::Month ? 1 : 12; }
    int ctrlStep() const { return m_ctrlStep; }
    void setCtrlStep(int months) { m_ctrlStep = months; }

    // Moves as a stepper click does (forward: the right-hand button), or as
    // "今日" does. Both ask BeforeMove first; true when the picker moved.
    bool stepForward(bool forward, bool ctrl = false);
    bool goToday();

    // Asked before a stepper or "今日" move; false keeps the picker still.
    std::function<bool()> BeforeMove;

    QLabel *caption() const { return m_caption; }
    TPeriodDateEdit *dateEdit() const { return m_edit; }
    QWidget *stepper() const { return m_stepper; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *forwardButton() const { return m_forward; }
    TLabelBtn *todayButton() const { return m_today; }

signals:
    // The user moved the picker to another date; load its period.
    void PeriodChanged();
    // A stepper button was clicked (forward: the right-hand one), before
    // BeforeMove is asked; the screens keep the direction.
    void StepperClicked(bool forward);
    // The date box received the focus.
    void Entered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void userChanged();

    Kind m_kind;
    int m_ctrlStep = 0;
    QDate m_shown; // the date last announced or set
    QLabel *m_caption;
    TPeriodDateEdit *m_edit;
    QWidget *m_stepper;
    QToolButton *m_back;
    QToolButton *m_forward;
    TLabelBtn *m_today;
};
