#pragma once

#include "core/SessionSettings.h"
#include "core/WinColors.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QAction;
class QActionGroup;
class QDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QScreen;
class QStatusBar;
class QToolBar;
struct TBasicInf;

// The colours of the menus' look; screens lend them to their own buttons.
struct TXPColorMap {
    TColor Color = 0;
    TColor SelectedColor = 0;
    TColor HighlightColor = 0;
    TColor UnusedColor = 0;
    TColor BtnSelectedColor = 0;
};

// The client panel that hosts the work screen; its caption shows while a
// screen is being built or when none is hosted.
class TFromPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TFromPanel(QWidget *parent = nullptr);
    QString caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
};

// The main window: menus, tool bar and status bar, the one hosted work
// screen, the program's start-up connection and its closing steps. Screens of
// every subsystem write into its status panels and use its actions through
// the global fmAMain. GUI thread only.
class TfmAMain : public QMainWindow
{
    Q_OBJECT

public:
    // FormCreate: opens the settings file and applies the layout.
    explicit TfmAMain(QWidget *parent = nullptr);
    // FormDestroy: writes the settings file, the only time it is written.
    ~TfmAMain() override;

    // The tool bar's icons, glyph and tile colour, in their order (for
    // painting them ahead: promiseToolBarIcons).
    static QList<std::pair<QString, QColor>> toolBarIcons();

    // --- Components other screens use.
    QStatusBar *StatusBar1;
    QWidget *GaugePanel;
    QProgressBar *Gauge1;
    QLabel *Image1; // the status icon over panel 4
    TFromPanel *FromPanel;
    QMenuBar *ActionMainMenuBar1;
    QToolBar *ToolBar1;
    TXPColorMap XPColorMap1;
    TXPColorMap XPColorMap2;
    TColor ColorDialog1Color = 13363604;

    // --- Actions (objectName = member name).
    QAction *edbOpen, *eBasicInf, *eOption, *eClose;
    QAction *edbNew, *edbUpDate, *edbClear, *edbRepair, *edbImport, *edbExport, *edbBackup, *edbRestore, *edbSalary;
    QAction *eNarrow, *eWide, *eLock, *eWeekSetup, *eToolBar, *eLeftToolBar, *eStatusBar, *eTimeClockColumnHeaders;
    QAction *eMtSection, *eMtBelong, *eMtWorkPost, *eMtSyainkubun, *eMtNote, *eMtPattern, *eMtNumArnge,
        *eMtEmployee, *eMtEtcColor;
    QAction *eCalendar, *eShiftHope, *eShiftSpec, *eStWeek, *eStMonth, *eShiftMail;
    QAction *eTimeClock, *eTimeCard;
    QAction *eSumNitiji, *eSumMonth, *eSumGetuji, *eSumNenji, *eSumPattern, *eSumBumon, *eSumBelong;
    QAction *eYojiEmp, *eYojiGroup, *eYojiMonth;
    QAction *Action22, *eOnlineHelp, *eAbout;
    QAction *ePost, *eCancel, *ePrint;
    QMenu *YojituMenu; // "予実表(&R)"

    // --- Fields.
    QWidget *CurrentForm() const { return m_currentForm; }
    TSessionInfo SessionInfo;
    TSessionInfo SavedSessionInfo;
    QStringList DBHistory;

    // --- Status bar.
    static constexpr int PanelCount = 7;
    QString panelText(int index) const;
    // Panel 0 shows a screen's note while there is one and the open
    // database's location otherwise: an empty note brings the location back.
    void setPanelText(int index, const QString &text);
    void ClearStatusBar();
    void ShowStatusIcon(int n);
    // The status icon shown, -1 while hidden.
    int statusIconShown() const { return m_statusIcon; }

    // --- Start-up, look and closing.
    void OpenStartDatabase();
    void OpenBeginForm(int kind);
    // Moves the window to its saved place, or centres it when there is none
    // on a screen; whole on the screen either way, and maximised when it was
    // closed so.
    void PlaceWindow();
    void SaveLayout();
    void ApplyBorderColor();
    // The progress handler screens give their long queries; false asks the
    // query to stop.
    void QueryProgress(QObject *sender, int percentDone, bool &abort);

    // --- Connection and action states.
    bool ConnectDatabase();
    void SetActionStates(int state);
    bool SetTablesActive(bool open);
    // The program's own start (StartupPace::FirstFrameFirst), asked for
    // before show(): work the first frame does not need runs right after it,
    // and before anything can reach it: before any input, timer or queued
    // call of the program, and before a start screen other than the
    // calendar is built. The start-up's connection then leaves the tables
    // the calendar does not use to that moment too: the masters, and the
    // tables of dated rows (plans, wishes, time cards), which a year of plans
    // makes large.
    void deferStartupWorkUntilFirstFrame() { m_deferTables = true; }
    void deferUntilFirstFrame(std::function<void()> work);

    // --- Register, cancel, print and cell width for the hosted screen.
    bool ConfirmPendingEdits();
    bool PostCurrentForm();
    bool CancelCurrentForm();
    // The report names the print dialog offers for the hosted screen.
    QStringList printReportNames() const;

    // The read-only rule of a table of the connected database (the core's
    // IsTableReadOnly): screens then show their data for reference only.
    bool isTableReadOnly(const QString &table) const;

    // How modal dialogs are run (by default through Dialogs::execModal, where
    // the scripted responder of the tests answers); tests may put their own in.
    void setModalRunner(std::function<int(QDialog *)> runner) { m_runModal = std::move(runner); }

    // --- Action handlers.
    void edbOpenExecute();
    void eBasicInfExecute();
    void eOptionExecute();
    void eCloseExecute();
    void edbNewExecute();
    void edbUpDateExecute();
    void edbClearExecute();
    void edbRepairExecute();
    void edbBackupExecute();
    void edbRestoreExecute();
    void edbImportExecute();
    void edbExportExecute();
    void edbSalaryExecute();
    void eMtListExecute(QAction *action);
    void eMtPatternExecute();
    void eMtNumArngeExecute();
    void eMtEmployeeExecute();
    void eCalendarExecute();
    void eShiftHopeExecute();
    void eShiftSpecExecute();
    void eStWeekExecute();
    void eStMonthExecute();
    void eShiftMailExecute();
    void eTimeClockExecute();
    void eTimeCardExecute();
    void eSumExecute(int tab);
    void eYojiExecute(int tab);
    void eHomePageExecute(QAction *action);
    void eAboutExecute();
    void eLockExecute();
    void eWeekSetupExecute();
    void eTimeClockColumnHeadersExecute();
    void eToolBarExecute();
    void eLeftToolBarExecute();
    void eStatusBarExecute();
    void eWideExecute(QAction *action);
    void ePrintExecute();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The frame around the window, and the window sized and moved to lie
    // whole on the screen's room nearest to the frame's corner given.
    QMargins windowFrame() const;
    void settleOnScreen(const QScreen *screen, QPoint place);
    // How an embedded screen's status icon and panel 5 are set.
    enum class StatusRule { ByTable, ReadOnly, Editable, LeftToScreen };

    void createActions();
    void createMenus();
    void createToolBar();
    // Puts in the tool bar's icons painted ahead (see createToolBar).
    void installToolBarIcons();
    void createStatusBar();
    void createShortcutActions();
    QAction *makeAction(QAction *&member, const char *name, const QString &caption);
    void layoutStatusBar();
    void applyToolBarLayout();

    // Guards in their fixed order: 'B' busy, 'A' already current, 'L' screen
    // lock, 'P' pending edits. True when every listed guard passes.
    bool passGuards(const char *guards, QWidget *target = nullptr);
    // The password gate of a lock flag of BasicInf, read at this moment.
    bool passGate(bool TBasicInf::*lockFlag);
    bool passAlwaysGate();
    // Hosts a screen in the work area as the current one.
    void embedScreen(QWidget *screen, StatusRule rule, const QString &table, const QString &caption);
    // A screen action's switch: the status bar emptied, the current screen
    // closed, the waiting caption painted (unless told not to), then the
    // screen built by build() hosted.
    void switchScreen(const std::function<QWidget *()> &build, StatusRule rule, const QString &table,
                      const QString &caption, bool repaintFirst = true);
    void closeCurrentForm();
    void openBeginScreen(int kind);
    void applyStatus(StatusRule rule, const QString &table);
    // The modal-task steps common to the database tasks and list masters.
    bool switchToCalendar();
    // Opens the screen shown again as its action opens it, on the same tab:
    // it reads the database afresh and takes changed options.
    void reopenShownScreen();
    int runModal(QDialog *dialog);
    friend int RunScreenModal(QDialog *dialog);

    // The main window's QueryProgress as a query's progress handler
    // (DbQuery::setProgressHandler): it moves the gauge, keeps the window
    // responsive and stops the query once AbortRequested is set. Without a main
    // window the handler only honours AbortRequested. Screens that let events
    // run this way keep BusyFlag set while the query runs.
    std::function<bool(int percentDone)> MainWindowQueryProgress();
    void reconnectAfterTask();
    void restoreSessionAfterCancel(bool reconnect);
    // The connected database holds one of the program (its settings table).
    bool holdsProgramDatabase() const;
    void runPlannedShiftShortcut(void (*routine)(class TfmStSpecService &));
    // The planned-shift keys are live only while that screen is hosted, so
    // that on every other screen the keys reach the focused control.
    void updatePlannedShiftShortcuts();
    void applyPlannedShiftShortcuts();
    // Lights the tool-bar button of the screen shown, and no other.
    void lightShownScreenButton();
    QList<QAction *> m_plannedShiftShortcuts;
    bool m_plannedShiftHosted = false;
    QMetaObject::Connection m_focusConnection;

    QPointer<QWidget> m_currentForm;
    QLabel *m_panels[PanelCount] = {};
    QString m_databaseText; // panel 0 when no screen has a note there
    QLabel *m_databaseBeside = nullptr; // the location right of a note
    void showDatabaseBesideNote();
    int m_statusIcon = -1;
    bool m_locked = false; // eLock's state as last stored in BasicInf
    bool m_started = false;
    TColor m_appliedBorder = -1;
    std::function<int(QDialog *)> m_runModal;
    bool m_firstFrameShown = false; // painted once
    bool m_toolBarIconsLater = false;
    bool m_firstFrameReported = false;
    // The size PlaceWindow gave the window, until its first frame.
    QSize m_placedSize;
    bool m_deferTables = false;
    QList<class DbTable *> m_tablesAfterFirstFrame;
    std::vector<std::function<void()>> m_workAfterFirstFrame;
    void afterFirstFrame();
    void runWorkLeftForFirstFrame();
    void openTablesLeftForLater();
};

extern TfmAMain *fmAMain;

// Runs a screen's own modal dialog (a chooser, a search, a settings dialog)
// through the main window, or through Dialogs::execModal while there is no
// main window, and returns the dialog's result. Screens show their modal
// dialogs only this way, so that tests can answer every one of them.
int RunScreenModal(QDialog *dialog);

// The main window's QueryProgress as a query's progress handler
// (DbQuery::setProgressHandler): it moves the gauge, keeps the window
// responsive and stops the query once AbortRequested is set. Without a main
// window the handler only honours AbortRequested. Screens that let events
// run this way keep BusyFlag set while the query runs.
std::function<bool(int percentDone)> MainWindowQueryProgress();
