#pragma once

#include <QDate>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// What the main window, the wished-shift editor and the schedule views use of
// the planned-shift screen and its pattern chooser, which live in a folder
// above the shell. The planned-shift folder implements these interfaces; the
// screen's global and factory are the main window's (shell/HostedScreens.h),
// the chooser's are here.

// The planned-shift screen "予定シフト": embedded, kept when closed.
class TfmStSpecService
{
public:
    virtual ~TfmStSpecService() = default;
    // 0 daily, 1 per person, 2 monthly.
    virtual int ViewMode() const = 0;
    virtual QWidget *form() = 0;
    virtual bool SaveShifts() = 0;
    virtual void CancelEdits() = 0;
    virtual void ChangeCellWidth(int step) = 0;
    // The shortcut routines of the main window's second action set.
    virtual void PasteWishes() = 0;
    virtual void RegisterRegularSchedule() = 0;
    virtual void PasteRegularSchedule() = 0;
    virtual void PasteRegularScheduleToPeriod() = 0;
    virtual void SortInitialOrder() = 0;
    virtual void SortByPlannedTime() = 0;
    virtual void SortByWishedTime() = 0;
    virtual void RecalcAllRows() = 0;
    virtual void UndoSelection() = 0;
    virtual void ClearSelection() = 0;
    virtual void CopySelection() = 0;
    virtual void PasteSelection() = 0;
    virtual void ChoosePatternForRow() = 0;
    virtual void CycleHopeLineWidth() = 0;
    virtual void CycleJituLineWidth() = 0;

    // The day the daily view shows. The month view's jump sets it before it
    // shows the screen.
    virtual QDate ShownDate() const = 0;
    virtual void setShownDate(const QDate &date) = 0;
    // When the screen has rows: in the daily view ([Display] "Spec View" 0)
    // selects column 1 of the employee's row and focuses the grid; in the
    // per-person view ("Spec View" 1) selects the employee in the person
    // list, then the row of the date. Nothing happens when no row matches.
    virtual void JumpToEmployeeDay(const QString &code, const QDate &date) = 0;
};

// The shift-pattern chooser "勤務パターン". The caller clears
// SelectedPatternName, places the dialog, runs it modally (RunScreenModal of
// the main window) and, after OK, reads SelectedPatternName.
class TfmSelectptnService
{
public:
    virtual ~TfmSelectptnService() = default;
    virtual QDialog *dialog() = 0;
};

// The pattern name chosen in the chooser; empty when nothing was chosen.
extern QString SelectedPatternName;

// The chooser's global; null until created.
extern TfmSelectptnService *fmSelectptn;

struct ShiftPlanScreenFactories
{
    // Makes the chooser with the given owner, stores it in fmSelectptn and
    // returns it.
    std::function<TfmSelectptnService *(QWidget *owner)> createSelectptn;
};
ShiftPlanScreenFactories &shiftPlanScreens();

// The chooser in its global, made once by its factory when there is none yet
// (null while no factory is registered).
TfmSelectptnService *ensureSelectptn(QWidget *owner);
