#pragma once

#include <functional>

class QDialog;
class QTreeWidget;
class QWidget;

// What the main window needs of the time clock and attendance screens, which
// live in a folder above the shell; the attendance folder implements these
// interfaces and registers its factories. Until then the globals stay null.

// The time-clock terminal "タイムレコーダー": embedded; on closing it frees
// itself and clears fmTimeClock.
class TfmTimeClockService
{
public:
    virtual ~TfmTimeClockService() = default;
    virtual QWidget *form() = 0;
    // The list view whose column headers follow eTimeClockColumnHeaders.
    virtual QTreeWidget *TimeRecorderView() = 0;
    // Another PC restored the database and it was connected anew: the
    // terminal says so on its own message line, reads again what it shows
    // and takes punches.
    virtual void ReloadAfterRestore() { }
};

// The time-card screen "タイムカード": embedded, kept when closed.
class TfmTimeCardService
{
public:
    virtual ~TfmTimeCardService() = default;
    virtual QWidget *form() = 0;
    // Writes the changed scheCard rows in one transaction, applies pending
    // punches and recounts them. False when the write failed: the edits,
    // their marks and the lock stay. True when there was nothing to write.
    virtual bool SaveTimeCards() = 0;
    virtual void CancelEdits() = 0;
};

extern TfmTimeClockService *fmTimeClock;
extern TfmTimeCardService *fmTimeCard;

struct AttendanceScreenFactories
{
    std::function<TfmTimeClockService *(QWidget *owner)> createTimeClock;
    std::function<TfmTimeCardService *(QWidget *owner)> createTimeCard;
    // The modal bulk recalculation "一括再計算", created and released per use.
    std::function<QDialog *(QWidget *parent)> createReCalcSalary;
};
AttendanceScreenFactories &attendanceScreens();

TfmTimeClockService *ensureTimeClock(QWidget *owner);
TfmTimeCardService *ensureTimeCard(QWidget *owner);
