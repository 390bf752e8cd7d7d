// Register, cancel, print and cell width for the hosted screen, and the
// planned-shift screen's shortcut keys. The main window knows no common
// interface of its screens: it asks each one that takes part by name, in a
// fixed order.
#include "shell/uAMain.h"

#include "controls/uPrintDlg.h"
#include "core/Globals.h"
#include "core/services/AttendanceServices.h"
#include "core/services/MasterServices.h"
#include "core/udm1.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "platform/db/DbTable.h"
#include "shell/HostedScreens.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>

namespace {

// Both pointers are tested, so a missing service object and a main window with no hosted screen
// both give false, and the if chains below then fall through to their defaults.
template <typename Service>
bool isCurrent(Service *service, const QWidget *current)
{
    return service && current && service->form() == current;
}

// Looks at the record state of tbTables itself, so an edit is noticed even when the status bar
// does not show one. A missing data module or a closed table counts as no edit.
bool lockRowEditing()
{
    if (!dm1 || !dm1->tbTables->isActive())
        return false;
    const DbState s = dm1->tbTables->state();
    return s == DbState::Edit || s == DbState::Insert;
}

} // namespace

// Returns true when the caller may go on: nothing was pending, the save worked, or the user chose
// to drop the edit. False means the edit still stands and the caller has to stop.
bool TfmAMain::ConfirmPendingEdits()
{
    // Panel 5 of the status bar is used as state here: the two words compared below are matched
    // exactly, so whatever writes that panel must keep using the same text.
    const QString state = panelText(5);
    const bool pending = state == QStringLiteral("新規") || state == QStringLiteral("編集") || lockRowEditing();
    if (!pending)
        return true;
    // Yes is preset, so with AutoPost switched on the box is skipped and the edit goes straight to
    // PostCurrentForm. Without IniSettings the user is asked.
    int answer = Dialogs::mrYes;
    if (!IniSettings || !IniSettings->readBool(QStringLiteral("Display"), QStringLiteral("AutoPost"), false))
        // Cancel (or closing the box) keeps the edit and stops what asked.
        answer = Dialogs::messageDlg(QStringLiteral("編集中のデータを登録しますか？"), Dialogs::MsgType::Warning,
                                     Dialogs::mbYes | Dialogs::mbNo | Dialogs::mbCancel);
    // The result of the save is passed on: when a screen refuses its data, the caller is stopped
    // just as it is by Cancel.
    if (answer == Dialogs::mrYes)
        return PostCurrentForm();
    if (answer == Dialogs::mrNo) {
        CancelCurrentForm();
        ClearStatusBar();
        return true;
    }
    return false;
}

// Hands the save to the hosted screen's own routine. A screen that is not in the chain has nothing
// to save here, so the result stays true and does not hold up ConfirmPendingEdits.
bool TfmAMain::PostCurrentForm()
{
    QApplication::processEvents(); // a grid editor hands over its text
    // Read after processEvents, because an event handled there may change the hosted screen; the
    // whole chain then works with one and the same pointer.
    QWidget *current = m_currentForm;
    bool result = true;
    if (isCurrent(fmMtPattern, current))
        result = fmMtPattern->SavePatterns();
    else if (isCurrent(fmMtNumArnge, current))
        result = fmMtNumArnge->SaveStaffingTargets();
    else if (isCurrent(fmMtEmployee, current))
        result = fmMtEmployee->SaveEmployee();
    else if (isCurrent(fmStCalendar, current))
        result = fmStCalendar->SaveCalendar();
    else if (isCurrent(fmStHope, current))
        result = fmStHope->SaveHopeMonth();
    else if (isCurrent(fmStSpec, current))
        result = fmStSpec->SaveShifts();
    else if (isCurrent(fmTimeCard, current))
        result = fmTimeCard->SaveTimeCards();
    // The employee screen sets panel 5 itself.
    if (!isCurrent(fmMtEmployee, current) && dm1)
        dm1->dsTablesStateChange(dm1->tbTables);
    return result;
}

// Has the same chain of screens as PostCurrentForm, so a screen added to one belongs in the other
// too. The result is true in every case, even when no screen took part.
bool TfmAMain::CancelCurrentForm()
{
    QApplication::processEvents();
    QWidget *current = m_currentForm;
    if (isCurrent(fmMtPattern, current))
        fmMtPattern->CancelEdits();
    else if (isCurrent(fmMtNumArnge, current))
        fmMtNumArnge->CancelEdits();
    else if (isCurrent(fmMtEmployee, current))
        fmMtEmployee->CancelEdits();
    else if (isCurrent(fmStCalendar, current))
        fmStCalendar->CancelEdits();
    else if (isCurrent(fmStHope, current))
        fmStHope->CancelEdits();
    else if (isCurrent(fmStSpec, current))
        fmStSpec->CancelEdits();
    else if (isCurrent(fmTimeCard, current))
        fmTimeCard->CancelEdits();
    // Unlike in PostCurrentForm this also runs for the employee screen, so the state display is
    // brought up to date after a cancel on whichever screen is hosted.
    if (dm1)
        dm1->dsTablesStateChange(dm1->tbTables);
    return true;
}

// One handler serves the width actions and tells them apart by the number in the action's data. A
// null action or data that is no number gives step 0, which changes no width.
void TfmAMain::eWideExecute(QAction *action)
{
    if (BusyFlag)
        return;
    // Taken before processEvents, so the events delivered there are handled while the guard is
    // held; it is released when the function returns.
    BusyGuard busy;
    QApplication::processEvents();
    const int step = action ? action->data().toInt() : 0;
    if (step == 1 || step == 2) {
        QWidget *current = m_currentForm;
        if (isCurrent(fmMtPattern, current))
            fmMtPattern->ChangeCellWidth(step);
        else if (isCurrent(fmStHope, current))
            fmStHope->ChangeCellWidth(step);
        else if (isCurrent(fmStSpec, current))
            fmStSpec->ChangeCellWidth(step);
        else if (isCurrent(fmMtNumArnge, current))
            fmMtNumArnge->ChangeCellWidth(step);
    }
    // Both marks are cleared whatever screen is hosted and whatever the step was, even when no
    // width was changed.
    ViewFresh[ViewIndex::HopeShift] = false;
    ViewFresh[ViewIndex::PlannedShift] = false;
}

// Builds the report list for the hosted screen, and for some screens for its current view or tab.
// The order counts: ePrintExecute preselects the first entry. An empty list means there is nothing
// to print.
QStringList TfmAMain::printReportNames() const
{
    QWidget *current = m_currentForm;
    // The names are narrow string literals, so they are decoded explicitly as UTF-8.
    auto names = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *n : list)
            out << QString::fromUtf8(n);
        return out;
    };
    if (isCurrent(fmMtEmployee, current))
        return names({"従業員一覧表", "従業員台帳"});
    if (isCurrent(fmStCalendar, current))
        return names({"カレンダー"});
    if (isCurrent(fmStHope, current))
        return names({"希望シフト表　A4縦", "希望シフト表　A4縦（白紙）"});
    if (isCurrent(fmStSpec, current)) {
        // Nothing while the screen is loading (disabled).
        if (!current->isEnabled())
            return {};
        // Each view of the planned-shift screen has reports of its own; a view number outside 0 to
        // 2 offers none.
        switch (fmStSpec->ViewMode()) {
        case 0:
            return names({"日別シフト表　A4横", "日別シフト表　A3縦", "日別シフト表　A4縦", "日別シフト表　A3縦（複数日）"});
        case 1:
            return names({"個人別シフト表　A4縦", "個人別シフト表　A4縦（全員）"});
        case 2:
            return names({"月シフト表　A4横"});
        default:
            return {};
        }
    }
    if (isCurrent(fmStWeek, current))
        return names({"週間シフト表　A4縦", "個人の１週間シフト表　A4横", "個人の１週間シフト表　A4横（全員）",
                      "個人の２週間シフト表　A4横", "個人の２週間シフト表　A4横（全員）"});
    if (isCurrent(fmStMonth, current))
        return names({"月間シフト表【勤務と時刻】　A3横", "月間シフト表【時刻】　A3横", "半月シフト表【前月】　A4縦",
                      "半月シフト表【後月】　A4縦", "月間シフト表【時刻】　A4横"});
    if (isCurrent(fmSmtable, current)) {
        const int tab = fmSmtable->activePage();
        // Plan or actual is asked for the open tab, and the answer picks one of the two lists in
        // each case below. On tab 0 they differ in length: two reports for the plan, six for the
        // actual figures.
        const bool plan = fmSmtable->planChosen(tab);
        switch (tab) {
        case 0:
            return plan ? names({"出勤表【予定】A4横", "出勤表【予定】A4横（全員）"})
                        : names({"出勤表【実績】A4横", "出勤表【実績】A4横（全員）", "勤怠報告書　A4縦",
                                 "勤怠報告書　A4縦（全員）", "出勤簿　A4縦", "出勤簿　A4縦（全員）"});
        case 1:
            return plan ? names({"月集計表【予定】A4横", "月集計表【予定】A3縦"})
                        : names({"月集計表【実績】A4横", "月集計表【実績】A3縦"});
        case 2:
            return plan ? names({"月次集計表【予定】A4横", "月次集計表【予定】A4横（全員）"})
                        : names({"月次集計表【実績】A4横", "月次集計表【実績】A4横（全員）"});
        case 3:
            return plan ? names({"年集計表【予定】A4横", "年集計表【予定】A3縦"})
                        : names({"年集計表【実績】A4横", "年集計表【実績】A3縦"});
        case 4:
            return plan ? names({"パターン集計表【予定】A4横", "パターン集計表【予定】A3縦"})
                        : names({"パターン集計表【実績】A4横", "パターン集計表【実績】A3縦"});
        case 5:
            return plan ? names({"部門集計表【予定】A4横"}) : names({"部門集計表【実績】A4横"});
        case 6:
            return plan ? names({"所属集計表【予定】A4横"}) : names({"所属集計表【実績】A4横"});
        default:
            return {};
        }
    }
    return {};
}

// Refills the dialog's list on each call, so it follows the screen, view and tab as they are now.
// Nothing happens while the program is busy or before the dialog exists.
void TfmAMain::ePrintExecute()
{
    if (BusyFlag || !fmPrintDlg)
        return;
    BusyGuard busy;
    QApplication::processEvents();
    fmPrintDlg->ComboBox2->clear();
    fmPrintDlg->ComboBox2->addItems(printReportNames());
    // With no reports the index is set to -1, so the box shows no choice; the dialog is still
    // opened.
    fmPrintDlg->ComboBox2->setCurrentIndex(fmPrintDlg->ComboBox2->count() > 0 ? 0 : -1);
    runModal(fmPrintDlg);
}

// The hosted screen is compared again when the key fires, so the routine is not run on a
// planned-shift screen that is no longer in front, even if the action was still enabled.
void TfmAMain::runPlannedShiftShortcut(void (*routine)(TfmStSpecService &))
{
    if (fmStSpec && m_currentForm == fmStSpec->form())
        routine(*fmStSpec);
}

// Has to be called after m_currentForm changes: it stores the answer in m_plannedShiftHosted,
// which applyPlannedShiftShortcuts then reuses at each change of focus.
void TfmAMain::updatePlannedShiftShortcuts()
{
    // The middle test is needed because two null pointers would compare equal and switch the keys
    // on with no screen hosted.
    m_plannedShiftHosted = fmStSpec && m_currentForm && m_currentForm == fmStSpec->form();
    applyPlannedShiftShortcuts();
}

void TfmAMain::applyPlannedShiftShortcuts()
{
    // A control of the screen that carries its own action for a key (the
    // month grid's copy and paste) takes it while it has the focus: two
    // actions on one key would both stay silent.
    const QWidget *focus = QApplication::focusWidget();
    const QList<QAction *> own = focus ? focus->actions() : QList<QAction *>();
    for (QAction *a : std::as_const(m_plannedShiftShortcuts)) {
        bool taken = false;
        // A disabled action or one without a key does not count as a rival. If the focused grid
        // has an enabled Ctrl+C of its own, eSpecRowCopy goes off while the other shortcuts stay
        // on.
        for (const QAction *o : own)
            taken = taken || (o->isEnabled() && !o->shortcut().isEmpty() && o->shortcut() == a->shortcut());
        a->setEnabled(m_plannedShiftHosted && !taken);
    }
}

// Creates the actions from one table and leaves them disabled; updatePlannedShiftShortcuts turns
// them on once the planned-shift screen is hosted.
void TfmAMain::createShortcutActions()
{
    struct Shortcut {
        const char *name;
        QKeySequence key;
        const char *caption;
        void (*routine)(TfmStSpecService &);
    };
    // The lambdas capture nothing, which is what lets them convert to the plain function pointers
    // held in the table.
    const Shortcut shortcuts[] = {
        {"eHopeCopy", QKeySequence(Qt::Key_F1), "希望シフト貼付", [](TfmStSpecService &s) { s.PasteWishes(); }},
        {"eSpecCopy", QKeySequence(Qt::Key_F2), "定時登録", [](TfmStSpecService &s) { s.RegisterRegularSchedule(); }},
        {"eSpecPast", QKeySequence(Qt::Key_F3), "定時貼付", [](TfmStSpecService &s) { s.PasteRegularSchedule(); }},
        {"eSpecSitei", QKeySequence(Qt::Key_F4), "定時貼付",
         [](TfmStSpecService &s) { s.PasteRegularScheduleToPeriod(); }},
        {"eSort01", QKeySequence(Qt::Key_F5), "初期表示順", [](TfmStSpecService &s) { s.SortInitialOrder(); }},
        {"eSort03", QKeySequence(Qt::Key_F6), "予定時刻順", [](TfmStSpecService &s) { s.SortByPlannedTime(); }},
        {"eSort05", QKeySequence(Qt::Key_F7), "希望時刻順", [](TfmStSpecService &s) { s.SortByWishedTime(); }},
        {"eCalc", QKeySequence(Qt::Key_F9), "賃金再計算", [](TfmStSpecService &s) { s.RecalcAllRows(); }},
        {"ePageLock", QKeySequence(Qt::Key_F10), "確定ロック", nullptr},
        {"eSpecRowUndo", QKeySequence(Qt::CTRL | Qt::Key_Z), "元に戻す", [](TfmStSpecService &s) { s.UndoSelection(); }},
        {"eSpecRowCut", QKeySequence(Qt::CTRL | Qt::Key_X), "行クリア", [](TfmStSpecService &s) { s.ClearSelection(); }},
        {"eSpecRowCopy", QKeySequence(Qt::CTRL | Qt::Key_C), "行コピー", [](TfmStSpecService &s) { s.CopySelection(); }},
        {"eSpecRowPaste", QKeySequence(Qt::CTRL | Qt::Key_V), "貼り付け",
         [](TfmStSpecService &s) { s.PasteSelection(); }},
        {"eSpecRowPattern", QKeySequence(Qt::SHIFT | Qt::Key_A), "勤務パターン",
         [](TfmStSpecService &s) { s.ChoosePatternForRow(); }},
        {"eHopedai", QKeySequence(Qt::CTRL | Qt::Key_N), "", [](TfmStSpecService &s) { s.CycleHopeLineWidth(); }},
        {"eHopesho", QKeySequence(Qt::CTRL | Qt::Key_M), "", [](TfmStSpecService &s) { s.CycleJituLineWidth(); }},
    };
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this] { applyPlannedShiftShortcuts(); });
    for (const Shortcut &s : shortcuts) {
        auto *a = new QAction(QString::fromUtf8(s.caption), this);
        a->setObjectName(QString::fromLatin1(s.name));
        a->setShortcut(s.key);
        a->setEnabled(false);
        // Adding the action to the window is what makes its key work, since it is not put into a
        // menu or toolbar here.
        addAction(a);
        m_plannedShiftShortcuts << a;
        // ePageLock has no routine, so its action gets the key and the enabling but no handler in
        // this loop.
        if (s.routine) {
            // The pointer is copied because the table is a local array, gone by the time a key is
            // pressed.
            auto routine = s.routine;
            connect(a, &QAction::triggered, this, [this, routine] { runPlannedShiftShortcut(routine); });
        }
    }
}
