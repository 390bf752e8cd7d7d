#pragma once

#include <QDate>
#include <QDialog>

#include <functional>

class DbDatabase;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

// The day loop of the bulk recalculation: for every day from the earlier to
// the later of the two dates, every scheSpec row of that day gets its
// planned times and wages from its slots and its actual times and wages from
// the day's punches, by CurrentBasicInf and the pay rates valid that day.
// Each day is one transaction, written by (Date, Code); scheCard is only
// read. beforeDay runs before each day (its index counted from 0) and stops
// the run when it returns false. lastDone is the last day committed (invalid
// when none). True when every day was done, false when stopped; errors throw
// after rolling back the day in hand (earlier days stay).
// The caller holds the scheSpec edit lock.
bool RecalculatePeriod(DbDatabase &database, const QDate &first, const QDate &last,
    const std::function<bool(const QDate &day, int index)> &beforeDay, QDate &lastDone);

// "一括再計算": the dialog around the day loop, run modally by the main
// window. "実行" takes the scheSpec lock, runs the loop with a gauge and a
// cancel between days, and gives the lock back on every way out.
class TfmReCalcSalary : public QDialog
{
    Q_OBJECT

public:
    explicit TfmReCalcSalary(QWidget *parent = nullptr);
    ~TfmReCalcSalary() override;

    QLabel *Label2;
    QLabel *Label1;
    QLabel *dbdir;
    QLabel *Label3;
    QDateEdit *DateTimePicker1;
    QDateEdit *DateTimePicker2;
    QLabel *DateLabel;
    QProgressBar *Gauge1;
    QPushButton *Btn_Jikou;
    QPushButton *Button3;
    QStatusBar *StatusBar1;

    void ShowPeriod();
    bool LockPlannedShifts();
    // The day loop with the dialog's gauge and cancel; True when it ended
    // without an error (also when cancelled). The lock is given back.
    bool RecalculatePeriod(const QDate &first, const QDate &last);
    void Btn_JikouClick();
    void Button3Click();

    QDate firstDay() const { return m_first; }
    QDate lastDay() const { return m_last; }
    QDate lastDone() const { return m_lastDone; }
    bool running() const { return m_running; }

    // Called before each day of a run, after the cancel request was read
    // (tests use it to cancel or fail mid-run).
    std::function<void(const QDate &day)> OnDay;

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void releaseLock();

    QDate m_first;
    QDate m_last;
    QDate m_lastDone;
    bool m_cancelRequested = false;
    bool m_running = false;
    // The last refusal of the lock was told already (another PC edits).
    bool m_refusalTold = false;
};
