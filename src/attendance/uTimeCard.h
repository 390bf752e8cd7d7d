#pragma once

#include "core/CalcTypes.h"
#include "core/StaffQueries.h"
#include "core/services/AttendanceServices.h"

#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTabBar;
class TDispanel;
class TPeriodPicker;
class TStrGridEx;

// The time card "タイムカード": one employee's punches of one closing period,
// a grid row per day, corrected by hand and saved back into scheCard. The
// first change takes the scheCard edit lock; the main window's register and
// cancel actions save or drop the changes.
class TfmTimeCard : public QWidget, public TfmTimeCardService
{
    Q_OBJECT

public:
    // Grid columns.
    enum : int {
        ColDate = 0,
        ColWeekday = 1,
        ColHoliday = 2,
        ColLeave = 3,
        ColIn = 4,
        ColOut = 5,
        ColFirstBreak = 6, // 外出1 .. 戻り3: 6-11
        ColLastBreak = 11,
        ColReason = 12,
        ColMark = 13, // hidden: "*" on a changed row
    };

    explicit TfmTimeCard(QWidget *owner = nullptr);
    ~TfmTimeCard() override;

    // TfmTimeCardService
    QWidget *form() override { return this; }
    // Writes the changed rows in one transaction, then turns pending punches
    // into actual times. False when the write failed: the edits, their marks
    // and the lock stay, so the user can save again or cancel.
    bool SaveTimeCards() override;
    // Drops the lock and shows the stored rows again.
    void CancelEdits() override;
    // Turns the pending punches into actual times and wages, then names the
    // employees whose days of them no wage row covers; the run's result.
    bool applyPendingAndNoteUncovered();

    // Components.
    QWidget *Panel1;
    TPeriodPicker *TimeCardMonth; // " 日付", the date box, UpDown10 and "今日"
    QLabel *Label2; // the employee's name
    QPushButton *Button1; // "予定時刻貼付"
    QPushButton *BitBtn1; // "予定シフトにインポート"
    TDispanel *Dispanel1; // "社員": opens the employee search
    QListWidget *EmpItem;
    QTabBar *TabControl1; // "前半", "後半"
    TStrGridEx *TimeCardGrid;
    QMenu *PopupMenu2;
    QAction *LeaveActions[4]; // "有休", "特休", "欠勤", "(休暇削除)": tags 1-4
    QAction *R1; // "元に戻す(&R)"
    QAction *D1; // "行クリア(&D)"

    bool SetUpScreen();
    bool LoadMonth();
    void BuildDays();
    bool LoadEmployee();
    // The employee's period read again as stored after another PC's save or
    // a cancel, the employee list with it: the employees retired or added
    // meanwhile.
    void ReadEmployeeAgain();
    bool TakeLock();
    void CellChanged(int col, int row, const QString &oldText);
    void RestoreRow(int row);
    void ClearRow(int row);
    void SizeReasonColumn();
    bool WriteTimeCards();
    bool CountPending();

    // Handlers.
    void EmpItemClick();
    void Dispanel1Click();
    void PeriodChanged();
    // Lists the staff who work in the period, keeping the shown employee.
    void ListStaffOfPeriod(const TPeriod &period);
    void TabControl1Change();
    void N2Click(int tag);
    void R1Click();
    void D1Click();
    void Button1Click();
    void BitBtn1Click();

    // The period and the employee the grid shows.
    const TPeriod &shownPeriod() const { return m_period; }
    QString shownCode() const { return m_code; }
    bool hasEmployees() const;
    // A punch text as the time card keeps it: typed digits normalised into
    // "[*]h:mm" with the hour 0-47; anything else gives the empty text.
    static QString PunchText(const QString &typed);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void applyColors();
    void applyPunchMode();
    // In-place editing on exactly where the cell may be changed.
    void followCellEditing(int col, int row);
    // Whether the shown employee is employed on the day (EmployedOnDay): a
    // day after his 退職日 is shown but offered to no change, as the time
    // clock takes no punch for it.
    bool offersDay(const QDate &day) const;
    // A change of a row's day the screen does not offer is refused with a
    // message naming the employee, his 退職日 and the day: true then.
    bool refusedDay(int row);
    void drawCell(QPainter &p, int col, int row, const QRect &rect);
    void rememberEditedCell(int col, int row);
    void finishEditedCell();
    // A change of a whole row from a menu: begun when there is a row to
    // change and the lock is had (the row is then out of typing); the row
    // marked changed when done.
    bool beginRowChange(int row);
    void markRowChanged(int row);
    bool confirmNavigation();
    // Whether the screen may leave the employee and period it shows; when
    // not, the list and the picker go back to them.
    bool mayLeaveShown();
    void fillRow(int row, bool found, const QString &vacation, const QStringList &punches, const QString &reason);

    TPeriod m_period;
    QString m_code; // the employee the grid shows; empty when none
    // The days of the period shown he is employed on.
    TEmployedPeriod m_employed;
    int m_shownItem = -1;
    int m_editCol = -1;
    int m_editRow = -1;
    QString m_editText;
    bool m_changingLock = false;
};
