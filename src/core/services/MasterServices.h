#pragma once

#include <QString>

#include <functional>

class QDialog;
class QObject;
class QStatusBar;
class QWidget;

// What the main window, the print dispatch and the shared dialogs need of the
// master-data screens. The screens live in a folder above the shell, so they
// are reached through these interfaces: the masters folder implements them
// and registers its factories at start-up. Until then nothing is registered,
// the create calls give nullptr and the screen globals stay null.

// The pattern master "勤務パターン": embedded, created once, kept when closed.
class TfmMtPatternService
{
public:
    virtual ~TfmMtPatternService() = default;
    virtual QWidget *form() = 0;
    // True when the grid was validated, stored into clsPattern and the lock
    // released; false after the screen reported the failure.
    virtual bool SavePatterns() = 0;
    virtual void CancelEdits() = 0;
    // step: 0 re-apply, 1 narrower, 2 wider (key "Cellwidth" of "Display",
    // read and stepped through core/CellWidth.h).
    virtual void ChangeCellWidth(int step) = 0;
};

// The staffing-target master "標準人員配置": embedded, kept when closed.
class TfmMtNumArngeService
{
public:
    virtual ~TfmMtNumArngeService() = default;
    virtual QWidget *form() = 0;
    virtual bool SaveStaffingTargets() = 0;
    virtual void CancelEdits() = 0;
    virtual void ChangeCellWidth(int step) = 0;
};

// The employee master "従業員台帳": embedded, kept when closed.
class TfmMtEmployeeService
{
public:
    virtual ~TfmMtEmployeeService() = default;
    virtual QWidget *form() = 0;
    virtual bool SaveEmployee() = 0;
    virtual void CancelEdits() = 0;
    virtual bool PrintEmployeeList() = 0;   // "従業員一覧表", A4 portrait
    virtual bool PrintEmployeeLedger() = 0; // "従業員台帳", A4 portrait
};

// The calendar "カレンダー": embedded, kept when closed.
class TfmStCalendarService
{
public:
    virtual ~TfmStCalendarService() = default;
    virtual QWidget *form() = 0;
    virtual QWidget *WeekSetupPanel() = 0;
    virtual bool SaveCalendar() = 0;
    virtual void CancelEdits() = 0;
    virtual void LabelBtn5Click(QObject *sender) = 0; // "本日"
    virtual bool PrintCalendar() = 0;               // "行事・予定", A4 landscape
};

// The modal list masters, created and released by the main window per use.
enum class ListMasterKind { Section, Belong, WorkPost, EmpCls, Note, EtcColor };
// Captions: "部門", "所属", "作業", "社員区分", "備考", "その他色設定".
QString listMasterCaption(ListMasterKind kind);

// The screen globals; null until created.
extern TfmMtPatternService *fmMtPattern;
extern TfmMtNumArngeService *fmMtNumArnge;
extern TfmMtEmployeeService *fmMtEmployee;
extern TfmStCalendarService *fmStCalendar;

// Filled by the masters folder. Each creator makes the screen with the given
// owner, stores it in its global and returns it.
struct MasterScreenFactories {
    std::function<TfmMtPatternService *(QWidget *owner)> createPattern;
    std::function<TfmMtNumArngeService *(QWidget *owner)> createNumArnge;
    std::function<TfmMtEmployeeService *(QWidget *owner)> createEmployee;
    std::function<TfmStCalendarService *(QWidget *owner)> createCalendar;
    // A list master dialog with its status bar StatusBar1; the caller shows
    // it modally and deletes it.
    std::function<QDialog *(ListMasterKind kind, QWidget *parent)> createListMaster;
    std::function<QStatusBar *(QDialog *dialog)> listMasterStatusBar;
};
MasterScreenFactories &masterScreens();

// The screen global, creating it through its factory the first time; nullptr
// while no factory is registered.
TfmMtPatternService *ensurePatternMaster(QWidget *owner);
TfmMtNumArngeService *ensureNumArngeMaster(QWidget *owner);
TfmMtEmployeeService *ensureEmployeeMaster(QWidget *owner);
TfmStCalendarService *ensureCalendar(QWidget *owner);
