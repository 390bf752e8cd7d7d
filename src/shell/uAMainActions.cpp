// The main window's actions: menus and tool bar, the guards every action
// passes, the hosting of work screens, the modal tasks and the connection.
#include "shell/uAMain.h"

#include "core/BasicInfRecord.h"
#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/StaffQueries.h"
#include "core/WorkBandNotice.h"
#include "core/services/AttendanceServices.h"
#include "core/services/MaintenanceServices.h"
#include "core/services/MasterServices.h"
#include "core/udm1.h"
#include "platform/Browser.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "platform/ModalDialogs.h"
#include "platform/Version.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbReadScope.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "shell/HostedScreens.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellLook.h"
#include "shell/ShellSeams.h"
#include "shell/uAbout.h"
#include "shell/uProgBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include <optional>

namespace {

// The title names the hosted screen and the open database (its folder, or
// "\\Remote\" and the database on a server), whatever the screen writes
// into the status bar: both are kept on the window.
const char *const ScreenCaptionProperty = "screenCaption";
// ConnectDatabase writes this property once a connection stands, and empties it when an attempt
// leaves no database open.
const char *const TitleDatabaseProperty = "titleDatabase";
// The screen shown is being opened again: it was opened past its gates.
bool screenReopening = false;

// Nothing watches the two properties, so whoever changes one of them must call this afterwards.
// With the caption "ベロトリム 【カレンダー】" and the database "/data/shop" the title becomes "ベロトリム 【カレンダー】
// - /data/shop"; without a database the " - " goes too.
void showWindowTitle(QWidget &window)
{
    QString title = window.property(ScreenCaptionProperty).toString();
    if (title.isEmpty())
        title = QStringLiteral(BEROTRIM_PRODUCT_NAME);
    const QString database = window.property(TitleDatabaseProperty).toString();
    window.setWindowTitle(database.isEmpty() ? title : title + QStringLiteral(" - ") + database);
}

// The guide installed with the program: beside the program's own folder
// (bin/../share/berotrim4/guide, which the build tree repeats), else in the
// desktop's shared data folders.
QString guideIndexPath()
{
    const QString relative = QStringLiteral(BEROTRIM_PROGRAM_FILE "/guide/index.html");
    // cleanPath folds the "..", so a program in /opt/app/bin looks below /opt/app/share.
    const QString besideProgram
        = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") + relative);
    if (QFileInfo::exists(besideProgram))
        return besideProgram;
    // locate() answers with an empty string when no data folder holds the guide; eHomePageExecute
    // tests for that and warns the user.
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, relative);
}

// Restores the normal cursor on every way out.
class WaitCursor
{
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. That is why the
    // class cannot be copied: a copy would restore twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The widget of a screen service, or null while the service does not exist. A null passed on to
// passGuards means "not the current screen", so a screen that was never built is not refused
// there.
QWidget *formOf(auto *service)
{
    return service ? service->form() : nullptr;
}

// A dialog that fails while it is built (its tables, for one) is reported
// and not shown.
template<typename Make> auto createReported(const Make &make) -> decltype(make())
{
    // The caller's factory must return a pointer, since a failure is answered with nullptr.
    // Callers take null as "already reported" and simply stop. Exceptions not derived from
    // std::exception pass through.
    try {
        return make();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Actions, menus, tool bar

QAction *TfmAMain::makeAction(QAction *&member, const char *name, const QString &caption)
{
    member = new QAction(caption, this);
    // The object name is more than a label: eMtListExecute finds the kind of list by it, and
    // createMenus derives the names of the menu items from it. The window as parent lets the loop
    // at the end of createActions find the action.
    member->setObjectName(QString::fromLatin1(name));
    return member;
}

// Must run before createMenus and createToolBar, which both dereference the action members set
// here.
void TfmAMain::createActions()
{
    connect(makeAction(edbOpen, "edbOpen", QStringLiteral("接続先")), &QAction::triggered, this,
            &TfmAMain::edbOpenExecute);
    connect(makeAction(eBasicInf, "eBasicInf", QStringLiteral("基本情報")), &QAction::triggered, this,
            &TfmAMain::eBasicInfExecute);
    connect(makeAction(eOption, "eOption", QStringLiteral("環境オプション")), &QAction::triggered, this,
            &TfmAMain::eOptionExecute);
    connect(makeAction(eClose, "eClose", QStringLiteral("終了")), &QAction::triggered, this, &TfmAMain::eCloseExecute);
    connect(makeAction(edbNew, "edbNew", QStringLiteral("新規作成")), &QAction::triggered, this,
            &TfmAMain::edbNewExecute);
    connect(makeAction(edbUpDate, "edbUpDate", QStringLiteral("更新（旧バージョンアップグレード）")),
            &QAction::triggered, this, &TfmAMain::edbUpDateExecute);
    connect(makeAction(edbClear, "edbClear", QStringLiteral("削除")), &QAction::triggered, this,
            &TfmAMain::edbClearExecute);
    connect(makeAction(edbRepair, "edbRepair", QStringLiteral("修復／最適化")), &QAction::triggered, this,
            &TfmAMain::edbRepairExecute);
    connect(makeAction(edbImport, "edbImport", QStringLiteral("インポート")), &QAction::triggered, this,
            &TfmAMain::edbImportExecute);
    connect(makeAction(edbExport, "edbExport", QStringLiteral("エクスポート")), &QAction::triggered, this,
            &TfmAMain::edbExportExecute);
    connect(makeAction(edbBackup, "edbBackup", QStringLiteral("バックアップ")), &QAction::triggered, this,
            &TfmAMain::edbBackupExecute);
    connect(makeAction(edbRestore, "edbRestore", QStringLiteral("リストア")), &QAction::triggered, this,
            &TfmAMain::edbRestoreExecute);
    connect(makeAction(edbSalary, "edbSalary", QStringLiteral("一括再計算")), &QAction::triggered, this,
            &TfmAMain::edbSalaryExecute);

    makeAction(eNarrow, "eNarrow", QStringLiteral("セル幅縮小"));
    eNarrow->setToolTip(QStringLiteral("セル幅を狭くする"));
    eNarrow->setData(1); // the tag: narrower
    eNarrow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    makeAction(eWide, "eWide", QStringLiteral("セル幅拡大"));
    eWide->setToolTip(QStringLiteral("セル幅を広くする"));
    eWide->setData(2); // wider
    eWide->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F10));
    connect(eNarrow, &QAction::triggered, this, [this] { eWideExecute(eNarrow); });
    connect(eWide, &QAction::triggered, this, [this] { eWideExecute(eWide); });

    // Qt flips a checkable action before it emits triggered, so the handlers of the toggles below
    // already see the new state in isChecked(). eLockExecute is the exception that first puts the
    // mark back.
    makeAction(eLock, "eLock", QStringLiteral("画面ロック"))->setCheckable(true);
    connect(eLock, &QAction::triggered, this, &TfmAMain::eLockExecute);
    makeAction(eWeekSetup, "eWeekSetup", QStringLiteral("休日一括設定"))->setCheckable(true);
    connect(eWeekSetup, &QAction::triggered, this, &TfmAMain::eWeekSetupExecute);
    makeAction(eToolBar, "eToolBar", QStringLiteral("ツールバー"))->setCheckable(true);
    eToolBar->setChecked(true);
    connect(eToolBar, &QAction::triggered, this, &TfmAMain::eToolBarExecute);
    makeAction(eLeftToolBar, "eLeftToolBar", QStringLiteral("左ツールバー"))->setCheckable(true);
    connect(eLeftToolBar, &QAction::triggered, this, &TfmAMain::eLeftToolBarExecute);
    makeAction(eStatusBar, "eStatusBar", QStringLiteral("ステイタスバー"))->setCheckable(true);
    eStatusBar->setChecked(true);
    connect(eStatusBar, &QAction::triggered, this, &TfmAMain::eStatusBarExecute);
    makeAction(eTimeClockColumnHeaders, "eTimeClockColumnHeaders", QStringLiteral("タイムレコーダー列ヘッダー"))
        ->setCheckable(true);
    connect(eTimeClockColumnHeaders, &QAction::triggered, this, &TfmAMain::eTimeClockColumnHeadersExecute);

    // Holds the address of each member, because the actions do not exist until makeAction fills
    // them in the loop below.
    struct ListMaster {
        QAction **member;
        const char *name;
        const char *caption;
    };
    const ListMaster lists[] = {{&eMtSection, "eMtSection", "部門"},   {&eMtBelong, "eMtBelong", "所属"},
                                {&eMtWorkPost, "eMtWorkPost", "作業"}, {&eMtSyainkubun, "eMtSyainkubun", "社員区分"},
                                {&eMtNote, "eMtNote", "備考"},         {&eMtEtcColor, "eMtEtcColor", "その他色設定"}};
    // The six list masters share one handler, which gets the action and looks its object name up
    // in its own table. A new entry here opens nothing until that table has the same name.
    for (const ListMaster &l : lists) {
        QAction *a = makeAction(*l.member, l.name, QString::fromUtf8(l.caption));
        connect(a, &QAction::triggered, this, [this, a] { eMtListExecute(a); });
    }
    connect(makeAction(eMtPattern, "eMtPattern", QStringLiteral("勤務パターン")), &QAction::triggered, this,
            &TfmAMain::eMtPatternExecute);
    connect(makeAction(eMtNumArnge, "eMtNumArnge", QStringLiteral("標準人員配置")), &QAction::triggered, this,
            &TfmAMain::eMtNumArngeExecute);
    connect(makeAction(eMtEmployee, "eMtEmployee", QStringLiteral("従業員台帳")), &QAction::triggered, this,
            &TfmAMain::eMtEmployeeExecute);

    connect(makeAction(eCalendar, "eCalendar", QStringLiteral("カレンダー")), &QAction::triggered, this,
            &TfmAMain::eCalendarExecute);
    connect(makeAction(eShiftHope, "eShiftHope", QStringLiteral("希望シフト")), &QAction::triggered, this,
            &TfmAMain::eShiftHopeExecute);
    connect(makeAction(eShiftSpec, "eShiftSpec", QStringLiteral("予定シフト")), &QAction::triggered, this,
            &TfmAMain::eShiftSpecExecute);
    connect(makeAction(eStWeek, "eStWeek", QStringLiteral("週間シフト")), &QAction::triggered, this,
            &TfmAMain::eStWeekExecute);
    connect(makeAction(eStMonth, "eStMonth", QStringLiteral("月間シフト")), &QAction::triggered, this,
            &TfmAMain::eStMonthExecute);
    connect(makeAction(eShiftMail, "eShiftMail", QStringLiteral("メール送信")), &QAction::triggered, this,
            &TfmAMain::eShiftMailExecute);
    connect(makeAction(eTimeClock, "eTimeClock", QStringLiteral("タイムレコーダー")), &QAction::triggered, this,
            &TfmAMain::eTimeClockExecute);
    connect(makeAction(eTimeCard, "eTimeCard", QStringLiteral("タイムカード")), &QAction::triggered, this,
            &TfmAMain::eTimeCardExecute);

    // Actions that open the same screen on different pages; the tab number is the page index
    // handed to setActivePage.
    struct Tabbed {
        QAction **member;
        const char *name;
        const char *caption;
        int tab;
    };
    const Tabbed sums[] = {{&eSumNitiji, "eSumNitiji", "日次集計", 0},   {&eSumMonth, "eSumMonth", "月集計", 1},
                           {&eSumGetuji, "eSumGetuji", "月次集計", 2},   {&eSumNenji, "eSumNenji", "年集計", 3},
                           {&eSumPattern, "eSumPattern", "パターン集計", 4}, {&eSumBumon, "eSumBumon", "部門集計", 5},
                           {&eSumBelong, "eSumBelong", "所属集計", 6}};
    for (const Tabbed &s : sums) {
        // Copied into a local so that the lambda holds the number itself; the table it comes from
        // is gone when createActions returns.
        const int tab = s.tab;
        connect(makeAction(*s.member, s.name, QString::fromUtf8(s.caption)), &QAction::triggered, this,
                [this, tab] { eSumExecute(tab); });
    }
    const Tabbed yoji[] = {{&eYojiEmp, "eYojiEmp", "社員別日次表", 0},
                           {&eYojiGroup, "eYojiGroup", "グループ別日次表", 1},
                           {&eYojiMonth, "eYojiMonth", "社員別月間表", 2}};
    for (const Tabbed &y : yoji) {
        const int tab = y.tab;
        connect(makeAction(*y.member, y.name, QString::fromUtf8(y.caption)), &QAction::triggered, this,
                [this, tab] { eYojiExecute(tab); });
    }

    connect(makeAction(Action22, "Action22", QStringLiteral("ホームページ")), &QAction::triggered, this,
            [this] { eHomePageExecute(Action22); });
    connect(makeAction(eOnlineHelp, "eOnlineHelp", QStringLiteral("オンラインヘルプ")), &QAction::triggered, this,
            [this] { eHomePageExecute(eOnlineHelp); });
    connect(makeAction(eAbout, "eAbout", QStringLiteral("バージョン情報")), &QAction::triggered, this,
            &TfmAMain::eAboutExecute);

    connect(makeAction(ePost, "ePost", QStringLiteral("登録")), &QAction::triggered, this,
            [this] { PostCurrentForm(); });
    connect(makeAction(eCancel, "eCancel", QStringLiteral("キャンセル")), &QAction::triggered, this,
            [this] { CancelCurrentForm(); });
    connect(makeAction(ePrint, "ePrint", QStringLiteral("印刷")), &QAction::triggered, this,
            &TfmAMain::ePrintExecute);

    // Shortcuts work wherever the focus is in the window.
    for (QAction *a : findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
        addAction(a);
}

// Builds each menu from mirror items: every item is a second QAction that copies the state of the
// real one and passes its trigger on. Code elsewhere therefore only enables, hides or checks the
// real actions, and the menus follow. Needs the actions from createActions, and must come before
// createToolBar, which walks the menus.
void TfmAMain::createMenus()
{
    ActionMainMenuBar1 = new QMenuBar(this);
    ActionMainMenuBar1->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    setMenuBar(ActionMainMenuBar1);

    // A menu item with its access key; the action keeps its plain caption.
    auto item = [](QMenu *menu, QAction *action, const QString &caption) {
        QAction *shown = menu->addAction(caption);
        shown->setObjectName(action->objectName() + QStringLiteral("Item"));
        shown->setShortcut(action->shortcut());
        shown->setShortcutContext(Qt::WidgetShortcut); // the action itself owns the key
        shown->setCheckable(action->isCheckable());
        // State flows one way, from the action to its menu item. The caption is left out on
        // purpose of the copy, as the item's own text carries the access key.
        auto sync = [shown, action] {
            shown->setEnabled(action->isEnabled());
            shown->setVisible(action->isVisible());
            shown->setChecked(action->isChecked());
        };
        sync();
        QObject::connect(action, &QAction::changed, shown, sync);
        // For a checkable item both marks flip at first: choosing 画面ロック checks the item, trigger()
        // then checks eLock, and eLockExecute sets eLock back to the stored state. The changed and
        // toggled connections carry that back to the item, so both end up equal.
        QObject::connect(shown, &QAction::triggered, action, [action] {
            // The menu's own check flip is undone: the action decides.
            action->trigger();
        });
        QObject::connect(action, &QAction::toggled, shown, [shown](bool on) { shown->setChecked(on); });
    };
    auto menu = [this](const QString &title, const char *name) {
        QMenu *m = ActionMainMenuBar1->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    QMenu *file = menu(QStringLiteral("ファイル(&Z)"), "FileMenu");
    item(file, edbOpen, QStringLiteral("接続先(&Z)"));
    file->addSeparator();
    item(file, eBasicInf, QStringLiteral("基本情報(&Y)"));
    item(file, eOption, QStringLiteral("環境オプション(&X)"));
    file->addSeparator();
    item(file, eClose, QStringLiteral("終了(&W)"));

    QMenu *upkeep = menu(QStringLiteral("保守(&S)"), "MaintenanceMenu");
    item(upkeep, edbNew, QStringLiteral("新規作成(&Z)"));
    item(upkeep, edbUpDate, edbUpDate->text());
    item(upkeep, edbClear, QStringLiteral("削除(&X)"));
    item(upkeep, edbRepair, QStringLiteral("修復／最適化(&W)"));
    item(upkeep, edbImport, QStringLiteral("インポート(&V)"));
    item(upkeep, edbExport, QStringLiteral("エクスポート(&U)"));
    item(upkeep, edbBackup, QStringLiteral("バックアップ(&T)"));
    item(upkeep, edbRestore, QStringLiteral("リストア(&S)"));
    item(upkeep, edbSalary, QStringLiteral("一括再計算(&R)"));

    QMenu *edit = menu(QStringLiteral("編集(&Y)"), "EditMenu");
    item(edit, eNarrow, QStringLiteral("セル幅縮小(&U)"));
    item(edit, eWide, QStringLiteral("セル幅拡大(&V)"));
    item(edit, eLock, QStringLiteral("画面ロック(&Z)"));
    item(edit, eWeekSetup, QStringLiteral("休日一括設定(&Y)"));
    item(edit, eToolBar, QStringLiteral("ツールバー(&X)"));
    item(edit, eLeftToolBar, QStringLiteral("左ツールバー(&S)"));
    item(edit, eStatusBar, QStringLiteral("ステイタスバー(&W)"));
    item(edit, eTimeClockColumnHeaders, QStringLiteral("タイムレコーダー列ヘッダー(&T)"));

    QMenu *masters = menu(QStringLiteral("マスタ(&X)"), "MasterMenu");
    item(masters, eMtSection, QStringLiteral("部門(&Z)"));
    item(masters, eMtBelong, QStringLiteral("所属(&Y)"));
    item(masters, eMtWorkPost, QStringLiteral("作業(&X)"));
    item(masters, eMtSyainkubun, QStringLiteral("社員区分(&W)"));
    item(masters, eMtNote, QStringLiteral("備考(&V)"));
    item(masters, eMtPattern, QStringLiteral("勤務パターン(&U)"));
    item(masters, eMtNumArnge, QStringLiteral("標準人員配置(&R)"));
    item(masters, eMtEmployee, QStringLiteral("従業員台帳(&S)"));
    item(masters, eMtEtcColor, QStringLiteral("その他色設定(&T)"));

    QMenu *shifts = menu(QStringLiteral("シフト(&U)"), "ShiftMenu");
    item(shifts, eCalendar, QStringLiteral("カレンダー(&Z)"));
    item(shifts, eShiftHope, QStringLiteral("希望シフト(&Y)"));
    item(shifts, eShiftSpec, QStringLiteral("予定シフト(&X)"));
    item(shifts, eStWeek, QStringLiteral("週間シフト(&U)"));
    item(shifts, eStMonth, QStringLiteral("月間シフト(&W)"));
    item(shifts, eShiftMail, QStringLiteral("メール送信(&V)"));

    QMenu *attendance = menu(QStringLiteral("勤怠(&W)"), "AttendanceMenu");
    item(attendance, eTimeClock, QStringLiteral("タイムレコーダー(&Z)"));
    item(attendance, eTimeCard, QStringLiteral("タイムカード(&Y)"));

    QMenu *sums = menu(QStringLiteral("集計表(&V)"), "SummaryMenu");
    item(sums, eSumNitiji, QStringLiteral("日次集計(&Z)"));
    item(sums, eSumMonth, QStringLiteral("月集計(&Y)"));
    item(sums, eSumGetuji, QStringLiteral("月次集計(&X)"));
    item(sums, eSumNenji, QStringLiteral("年集計(&W)"));
    item(sums, eSumPattern, QStringLiteral("パターン集計(&V)"));
    item(sums, eSumBumon, QStringLiteral("部門集計(&U)"));
    item(sums, eSumBelong, QStringLiteral("所属集計(&T)"));

    // Kept in a member, unlike the other menus, because SetActionStates makes the whole menu
    // visible again through its menuAction().
    YojituMenu = menu(QStringLiteral("予実表(&R)"), "YojituMenu");
    item(YojituMenu, eYojiEmp, QStringLiteral("社員別日次表(&Z)"));
    item(YojituMenu, eYojiGroup, QStringLiteral("グループ別日次表(&Y)"));
    item(YojituMenu, eYojiMonth, QStringLiteral("社員別月間表(&X)"));

    QMenu *help = menu(QStringLiteral("ヘルプ(&T)"), "HelpMenu");
    item(help, Action22, QStringLiteral("ホームページ(&Z)"));
    item(help, eOnlineHelp, QStringLiteral("オンラインヘルプ(&Y)"));
    item(help, eAbout, QStringLiteral("バージョン情報(&A)..."));
}

namespace {

// The tool bar's buttons in their groups: the action, the glyph on its icon,
// the icon's tile colour and, for a button that opens a work screen, that
// screen as it is now (none until built).
struct ToolBarButton
{
    // A pointer to member instead of a pointer to an action, so that the table needs no window:
    // the static toolBarIcons() reads it without one.
    QAction *TfmAMain::*action;
    const char *glyph;
    QRgb tile;
    // A function and not a stored widget, because services are created on first use and some
    // screens free themselves on closing; each call gives the widget as it is at that moment.
    QWidget *(*screen)() = nullptr;
};

// The template takes the global service pointer by reference, so the function reads its present
// value on each call instead of the null it held when the table was built.
template<auto &service> QWidget *screenOf()
{
    return formOf(service);
}

constexpr QRgb DataTile = qRgb(70, 110, 170), SettingsTile = qRgb(110, 110, 110), WidthTile = qRgb(150, 120, 60),
               MasterTile = qRgb(60, 140, 90), ShiftTile = qRgb(200, 110, 40), ClockTile = qRgb(140, 80, 160),
               SumsTile = qRgb(40, 130, 150);

// One table feeds the buttons, their icons, the lit button and reopenShownScreen. Its order is the
// order of the buttons and of toolBarIcons(). A screen missing here is neither lit nor opened
// again, except that reopenShownScreen treats the two tabbed screens by itself. eSumNitiji and
// eYojiEmp stand for all the tabs of their screens.
const QList<QList<ToolBarButton>> &toolBarButtons()
{
    static const QList<QList<ToolBarButton>> groups = {
        {{&TfmAMain::edbOpen, "接", DataTile}},
        {{&TfmAMain::eBasicInf, "基", SettingsTile},
         {&TfmAMain::eOption, "環", SettingsTile},
         {&TfmAMain::edbBackup, "B", DataTile},
         {&TfmAMain::edbImport, "入", DataTile, screenOf<fmdbImport>}},
        {{&TfmAMain::eNarrow, "◀", WidthTile}, {&TfmAMain::eWide, "▶", WidthTile}},
        {{&TfmAMain::eMtPattern, "パ", MasterTile, screenOf<fmMtPattern>},
         {&TfmAMain::eMtNumArnge, "人", MasterTile, screenOf<fmMtNumArnge>},
         {&TfmAMain::eMtEmployee, "従", MasterTile, screenOf<fmMtEmployee>}},
        {{&TfmAMain::eCalendar, "暦", ShiftTile, screenOf<fmStCalendar>},
         {&TfmAMain::eShiftHope, "希", ShiftTile, screenOf<fmStHope>},
         {&TfmAMain::eShiftSpec, "予", ShiftTile, screenOf<fmStSpec>},
         {&TfmAMain::eStWeek, "週", ShiftTile, screenOf<fmStWeek>},
         {&TfmAMain::eStMonth, "月", ShiftTile, screenOf<fmStMonth>},
         {&TfmAMain::eShiftMail, "✉", ShiftTile, screenOf<fmStMail>}},
        {{&TfmAMain::eTimeClock, "打", ClockTile, screenOf<fmTimeClock>},
         {&TfmAMain::eTimeCard, "卡", ClockTile, screenOf<fmTimeCard>}},
        {{&TfmAMain::eSumNitiji, "集", SumsTile, screenOf<fmSmtable>},
         {&TfmAMain::eYojiEmp, "実", SumsTile, screenOf<fmSmYojitu>}},
    };
    return groups;
}

// A menu's item lies over the tool bar: when the menu closes after a
// choice, the window system tells the button under the pointer that the
// mouse entered it, and it would light up as if pointed at, although the
// mouse never moved there. Such a button lights only once the mouse moves.
class ToolBarHover : public QObject
{
public:
    using QObject::QObject;

protected:
    // Sits on the tool bar's buttons and on the menus alike, which is why the cases sort them by
    // qobject_cast. It returns false throughout: events are watched and the hover attribute
    // corrected, but nothing is swallowed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast is valid only for events that carry a pointer position, so the lambda must be
        // called only inside the mouse, enter and hover cases below, not before the switch.
        const auto at = [event] { return static_cast<QSinglePointEvent *>(event)->globalPosition().toPoint(); };
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            // A menu's item chosen: the menu closes where the pointer is.
            if (qobject_cast<QMenu *>(watched))
                m_closedAt = at();
            break;
        case QEvent::Enter:
        case QEvent::HoverEnter:
            // An enter at the very point where the menu closed comes without a mouse movement.
            // With a release at (200, 80), an enter at (200, 80) loses its hover mark, while an
            // enter at (230, 80) keeps it.
            if (m_closedAt && *m_closedAt == at() && !qobject_cast<QMenu *>(watched))
                static_cast<QWidget *>(watched)->setAttribute(Qt::WA_UnderMouse, false);
            break;
        case QEvent::HoverMove:
            // The first move away from the remembered point ends the suppression. No second enter
            // event comes while the pointer stays inside the button, so the hover mark must be set
            // by hand here and the button repainted.
            if (m_closedAt && *m_closedAt != at() && !qobject_cast<QMenu *>(watched)) {
                m_closedAt.reset();
                auto *button = static_cast<QWidget *>(watched);
                button->setAttribute(Qt::WA_UnderMouse, true);
                button->update();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Screen position of the last mouse release over a menu; empty before the first one and again
    // once the mouse has moved over a button.
    std::optional<QPoint> m_closedAt;
};

} // namespace

// Works from m_currentForm, so it has to be called after each change of that member, as
// closeCurrentForm and embedScreen do.
void TfmAMain::lightShownScreenButton()
{
    // The button of the screen shown is lit; no other.
    for (const QList<ToolBarButton> &group : toolBarButtons())
        for (const ToolBarButton &b : group) {
            QWidget *button = ToolBar1->widgetForAction(this->*b.action);
            if (!button)
                continue;
            // Without the test of m_currentForm a screen that is not built yet (null) would equal
            // "no screen shown" (null as well) and its button would light.
            const bool shown = b.screen && m_currentForm && b.screen() == m_currentForm;
            // Only a button whose state changes is polished again; a property never set reads as
            // false, which is the unlit state.
            if (button->property("screenShown").toBool() == shown)
                continue;
            button->setProperty("screenShown", shown);
            // Qt does not re-evaluate a style when a dynamic property changes; taking the style
            // off and putting it on again makes the new value count.
            button->style()->unpolish(button);
            button->style()->polish(button);
            button->update();
        }
}

// Delivers the same glyph and colour pairs that createToolBar and installToolBarIcons later ask
// toolBarIcon for; both sides read toolBarButtons(), so what is painted ahead matches what is
// requested.
QList<std::pair<QString, QColor>> TfmAMain::toolBarIcons()
{
    QList<std::pair<QString, QColor>> icons;
    for (const QList<ToolBarButton> &group : toolBarButtons())
        for (const ToolBarButton &b : group)
            icons.append({QString::fromUtf8(b.glyph), QColor(b.tile)});
    return icons;
}

// Needs the actions and the menu bar to exist already: the buttons are made from the actions, and
// the hover filter at the end is also put on the menus found under ActionMainMenuBar1.
void TfmAMain::createToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    // Icons painted ahead are put in when the window is first shown; until
    // then a blank of their size stands in, so that the buttons are laid out
    // as they will be.
    const bool later = toolBarIconsPromised();
    QIcon blank;
    if (later) {
        QPixmap empty(24, 24);
        empty.fill(Qt::transparent);
        blank = QIcon(empty);
    }
    // Each group ends in a separator, the last one too, which sets off register, cancel and print
    // behind it.
    for (const QList<ToolBarButton> &group : toolBarButtons()) {
        for (const ToolBarButton &b : group) {
            QAction *action = this->*b.action;
            action->setIcon(later ? blank : toolBarIcon(QString::fromUtf8(b.glyph), QColor(b.tile)));
            ToolBar1->addAction(action);
        }
        ToolBar1->addSeparator();
    }
    // Tells installToolBarIcons that the buttons still carry the blank.
    m_toolBarIconsLater = later;
    // These three are not in toolBarButtons(), so they get no glyph here and are never lit as a
    // shown screen.
    ToolBar1->addAction(ePost);
    ToolBar1->addAction(eCancel);
    ToolBar1->addAction(ePrint);
    // Owned by the tool bar and shared by all its buttons and the menus, because the point
    // remembered at a menu has to be known when a button is entered.
    auto *hover = new ToolBarHover(ToolBar1);
    for (QAction *a : ToolBar1->actions())
        if (QWidget *button = ToolBar1->widgetForAction(a))
            button->installEventFilter(hover);
    // Reaches only the menus that exist now; one added to the menu bar later would need the filter
    // put on it as well.
    for (QMenu *menu : ActionMainMenuBar1->findChildren<QMenu *>())
        menu->installEventFilter(hover);
}

void TfmAMain::installToolBarIcons()
{
    // The exchange clears the flag while reading it, so a second call does nothing, and neither
    // does a call when createToolBar set the real icons at once.
    if (!std::exchange(m_toolBarIconsLater, false))
        return;
    for (const QList<ToolBarButton> &group : toolBarButtons())
        for (const ToolBarButton &b : group)
            (this->*b.action)->setIcon(toolBarIcon(QString::fromUtf8(b.glyph), QColor(b.tile)));
}

// ---------------------------------------------------------------------------
// Guards and hosting

bool TfmAMain::passGuards(const char *guards, QWidget *target)
{
    // The letters are tested from left to right and the first refusal ends the check. The callers
    // below put 'P' last, so pending edits are dealt with only when nothing else stands in the
    // way: "BALP" on the screen already shown stops at 'A' and leaves its edits alone.
    for (const char *g = guards; *g; ++g) {
        switch (*g) {
        case 'B':
            if (BusyFlag)
                return false;
            break;
        case 'A':
            // A null target passes, since a screen not built yet cannot be the current one.
            // Reopening lifts this guard alone; busy, lock and pending edits still hold then.
            if (target && target == m_currentForm && !screenReopening)
                return false;
            break;
        case 'L':
            if (eLock->isChecked())
                return false;
            break;
        case 'P':
            if (!ConfirmPendingEdits())
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

namespace {

// The operator password and a lock flag as the BasicInf table holds them now;
// the loaded record when the table is closed.
void readGate(bool TBasicInf::*lockFlag, QString &password, bool &flag)
{
    // The loaded record gives the answer first and is replaced only when the table yields a row. A
    // closed or empty table, or a failed load, therefore still leaves a usable password and flag.
    password = CurrentBasicInf.Password;
    // A null member pointer means that no particular lock is asked about, and counts as a lock
    // that is set.
    flag = lockFlag ? CurrentBasicInf.*lockFlag : true;
    if (!dm1 || !dm1->tbBasicInf->isActive() || dm1->tbBasicInf->isEmpty())
        return;
    // Read into a local row, so that asking a gate leaves CurrentBasicInf as it is.
    TBasicInf row;
    if (LoadBasicInfFrom(*dm1->tbBasicInf, row)) {
        password = row.Password;
        flag = lockFlag ? row.*lockFlag : true;
    }
}

} // namespace

// Callers test this after passGuards, joined with ||, so a screen refused by a guard brings up no
// password question.
bool TfmAMain::passGate(bool TBasicInf::*lockFlag)
{
    if (screenReopening)
        return true;
    QString password;
    bool flag = false;
    readGate(lockFlag, password, flag);
    return ShellSeams::askOperatorPassword(password, flag);
}

// Unlike passGate it hands on a set flag whatever the table says, and it takes no notice of
// screenReopening.
bool TfmAMain::passAlwaysGate()
{
    QString password;
    bool flag = true;
    readGate(nullptr, password, flag);
    return ShellSeams::askOperatorPassword(password, true);
}

bool TfmAMain::isTableReadOnly(const QString &table) const
{
    return IsTableReadOnly(table);
}

// Only the read-only cases write panel 5. The editable ones rely on switchScreen having emptied
// the status bar before, or the 参照 of the last screen would stay.
void TfmAMain::applyStatus(StatusRule rule, const QString &table)
{
    switch (rule) {
    case StatusRule::ByTable:
        if (isTableReadOnly(table)) {
            ShowStatusIcon(2);
            setPanelText(5, QStringLiteral("参照"));
        } else {
            ShowStatusIcon(1);
        }
        break;
    case StatusRule::ReadOnly:
        ShowStatusIcon(2);
        setPanelText(5, QStringLiteral("参照"));
        break;
    case StatusRule::Editable:
        ShowStatusIcon(1);
        break;
    // Nothing is set: the screen fills in its icon and panel by itself, and what it writes is not
    // overwritten here.
    case StatusRule::LeftToScreen:
        break;
    }
}

void TfmAMain::closeCurrentForm()
{
    // The member is cleared before close() is called, so code that runs during the closing finds
    // no current screen, and the shortcuts and the lit button are already off. The local pointer
    // keeps the widget reachable for the close.
    if (QWidget *current = m_currentForm) {
        m_currentForm = nullptr;
        updatePlannedShiftShortcuts();
        lightShownScreenButton();
        // Kept screens hide; the time clock and the import screen free themselves.
        current->close();
    }
}

void TfmAMain::embedScreen(QWidget *screen, StatusRule rule, const QString &table, const QString &caption)
{
    // A factory that gives no screen ends here; switchScreen has closed the old one by then, so
    // the panel shows its caption.
    if (!screen)
        return;
    if (screen != m_currentForm)
        closeCurrentForm();
    // Changing the window flags hides a widget, as does a new parent, so the show() further down
    // is needed for kept screens as well.
    screen->setWindowFlags(Qt::Widget); // borderless
    // A kept screen comes back with FromPanel as its parent already and must not be added to the
    // layout a second time.
    if (screen->parentWidget() != FromPanel) {
        screen->setParent(FromPanel);
        FromPanel->layout()->addWidget(screen);
    }
    // Set before the next three calls: the shortcuts and the lit button are worked out from it.
    m_currentForm = screen;
    updatePlannedShiftShortcuts();
    lightShownScreenButton();
    applyStatus(rule, table);
    // 印刷 is the screen's to offer: one that prints turns it on as it shows,
    // any other leaves it grey rather than the last screen's.
    ePrint->setEnabled(false);
    // Comes after applyStatus and after ePrint is switched off, so that whatever the screen sets
    // while it shows itself has the last word.
    screen->show();
    setProperty(ScreenCaptionProperty, caption);
    showWindowTitle(*this);
}

// The route by which the screen actions change the work area. The caller has passed its guards
// before, because from here on the old screen is closed and is not brought back if the new one
// fails.
void TfmAMain::switchScreen(const std::function<QWidget *()> &build, StatusRule rule, const QString &table,
                            const QString &caption, bool repaintFirst)
{
    ClearStatusBar();
    // The current screen is closed also when it is the one asked for: it is
    // shown again from its kept instance.
    closeCurrentForm();
    // The waiting caption shows while the screen is built.
    if (repaintFirst)
        FromPanel->repaint();
    // A screen that fails while it is built or first shown is reported; the
    // work area stays empty and every action goes on working.
    try {
        // build() is called only here, after the old screen is closed and the panel repainted, and
        // inside the try so that its failure is caught too.
        embedScreen(build(), rule, table, caption);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

// True when the calendar is the hosted screen on return. The calendar already shown is left as it
// is, which spares a rebuild; otherwise eCalendarExecute runs with its own guards.
bool TfmAMain::switchToCalendar()
{
    if (fmStCalendar && m_currentForm == fmStCalendar->form())
        return true;
    eCalendarExecute();
    // Asked again because eCalendarExecute returns nothing: a guard may have refused it, or the
    // screen may have failed to build.
    return fmStCalendar && m_currentForm == fmStCalendar->form();
}

void TfmAMain::reopenShownScreen()
{
    // Taken first, since the action called below closes the current screen and changes
    // m_currentForm.
    QWidget *shown = m_currentForm;
    if (!shown)
        return;
    // The user opened it past its gates already: it is not refused as the
    // screen shown, nor is the password asked again.
    screenReopening = true;
    // Clears the flag on each of the returns below and also when an exception leaves the method;
    // if it stayed set, passGate would let every later action through without its password.
    const auto reopened = qScopeGuard([this] { screenReopening = false; });
    // The two tabbed screens come before the table, whose button opens tab 0 only. With page 3
    // open, 年集計, eSumExecute(3) brings the same page back.
    if (fmSmtable && shown == fmSmtable->form()) {
        eSumExecute(fmSmtable->activePage());
        return;
    }
    if (fmSmYojitu && shown == fmSmYojitu->form()) {
        eYojiExecute(fmSmYojitu->activePage());
        return;
    }
    for (const QList<ToolBarButton> &group : toolBarButtons())
        for (const ToolBarButton &b : group)
            if (b.screen && b.screen() == shown) {
                (this->*b.action)->trigger();
                // Leaves at once: the action has just replaced the screen, so shown is no longer a
                // pointer to compare with.
                return;
            }
}

// The runner set with setModalRunner goes first, and an empty one falls back to
// Dialogs::execModal. The dialog is not deleted here; that stays with the caller, because some
// dialogs are kept for the next use.
int TfmAMain::runModal(QDialog *dialog)
{
    return m_runModal ? m_runModal(dialog) : Dialogs::execModal(dialog);
}

int RunScreenModal(QDialog *dialog)
{
    // A friend of the class, since runModal is private. Code without a main window still gets its
    // dialog run.
    return fmAMain ? fmAMain->runModal(dialog) : Dialogs::execModal(dialog);
}

// For tasks that may have replaced or rebuilt the data. The views are invalidated after the
// connection, so that what they read next comes from the database connected now.
void TfmAMain::reconnectAfterTask()
{
    DatabaseVerified = ConnectDatabase();
    ShellSeams::invalidateViews();
}

// ---------------------------------------------------------------------------
// Screen actions

void TfmAMain::eCalendarExecute()
{
    // Guard 'A' is left out, which is what lets a second choice of the calendar rebuild it.
    if (!passGuards("BLP"))
        return;
    // Also when it is already current: it is closed and shown again.
    switchScreen([] { return formOf(ensureCalendar(nullptr)); }, StatusRule::ByTable, QStringLiteral("Calendar"),
                 QStringLiteral("ベロトリム 【カレンダー】"));
}

void TfmAMain::eMtPatternExecute()
{
    // Lock_02 guards the pattern, staffing and employee screens and the list masters together;
    // import and the database tasks share Lock_01, and the two summary screens Lock_06.
    if (!passGuards("BALP", formOf(fmMtPattern)) || !passGate(&TBasicInf::Lock_02))
        return;
    switchScreen([] { return formOf(ensurePatternMaster(nullptr)); }, StatusRule::ByTable, QStringLiteral("Tablelist"), QStringLiteral("ベロトリム 【勤務パターン】"));
}

void TfmAMain::eMtNumArngeExecute()
{
    if (!passGuards("BALP", formOf(fmMtNumArnge)) || !passGate(&TBasicInf::Lock_02))
        return;
    switchScreen([] { return formOf(ensureNumArngeMaster(nullptr)); }, StatusRule::ByTable, QStringLiteral("Tablelist"), QStringLiteral("ベロトリム 【標準人員配置】"));
}

void TfmAMain::eMtEmployeeExecute()
{
    if (!passGuards("BALP", formOf(fmMtEmployee)) || !passGate(&TBasicInf::Lock_02))
        return;
    switchScreen([] { return formOf(ensureEmployeeMaster(nullptr)); }, StatusRule::ByTable, QStringLiteral("Employee1"), QStringLiteral("ベロトリム 【従業員台帳】"));
}

void TfmAMain::eShiftHopeExecute()
{
    if (!passGuards("BALP", formOf(fmStHope)))
        return;
    switchScreen([] { return formOf(ensureHosted(fmStHope, hostedScreens().createStHope)); }, StatusRule::ByTable, QStringLiteral("scheHope"), QStringLiteral("ベロトリム 【希望シフト】"));
}

void TfmAMain::eShiftSpecExecute()
{
    if (!passGuards("BALP", formOf(fmStSpec)))
        return;
    // The planned shifts set their own status, so no table name is needed; the name is read only
    // under StatusRule::ByTable.
    switchScreen([] { return formOf(ensureHosted(fmStSpec, hostedScreens().createStSpec)); }, StatusRule::LeftToScreen, QString(), QStringLiteral("ベロトリム 【予定シフト】"));
}

void TfmAMain::eStWeekExecute()
{
    if (!passGuards("BALP", formOf(fmStWeek)))
        return;
    switchScreen([] { return formOf(ensureHosted(fmStWeek, hostedScreens().createStWeek)); }, StatusRule::ReadOnly, QString(), QStringLiteral("ベロトリム 【週間シフト】"));
}

void TfmAMain::eStMonthExecute()
{
    if (!passGuards("BALP", formOf(fmStMonth)))
        return;
    switchScreen([] { return formOf(ensureHosted(fmStMonth, hostedScreens().createStMonth)); }, StatusRule::ReadOnly, QString(), QStringLiteral("ベロトリム 【月間シフト】"));
}

void TfmAMain::eShiftMailExecute()
{
    if (!passGuards("BALP", formOf(fmStMail)))
        return;
    switchScreen([] { return formOf(ensureHosted(fmStMail, hostedScreens().createStMail)); }, StatusRule::Editable, QString(), QStringLiteral("ベロトリム 【メール送信】"));
}

void TfmAMain::eTimeClockExecute()
{
    if (!passGuards("BALP", formOf(fmTimeClock)))
        return;
    try {
        // Filled from inside the build function, so it stays null when the screen could not be
        // made and the header step below is skipped.
        TfmTimeClockService *clock = nullptr;
        switchScreen([&clock] { return formOf(clock = ensureTimeClock(nullptr)); }, StatusRule::ByTable,
                     QStringLiteral("scheCard"), QStringLiteral("ベロトリム 【タイムレコーダー】"));
        // The column header follows the check mark each time the screen is opened, so a toggle
        // made while another screen was shown takes effect now.
        if (clock && clock->TimeRecorderView())
            clock->TimeRecorderView()->setHeaderHidden(!eTimeClockColumnHeaders->isChecked());
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

void TfmAMain::eTimeCardExecute()
{
    if (!passGuards("BALP", formOf(fmTimeCard)) || !passGate(&TBasicInf::Lock_03))
        return;
    // The time card is the one screen built without the waiting caption.
    switchScreen([] { return formOf(ensureTimeCard(nullptr)); }, StatusRule::ByTable, QStringLiteral("scheCard"),
                 QStringLiteral("ベロトリム 【タイムカード】"), false);
    ShellSeams::invalidateViews();
}

void TfmAMain::eSumExecute(int tab)
{
    // No 'A' guard, because another tab of the screen already shown may be wanted: 月集計 chosen on
    // 日次集計 goes through the whole switch with tab 1.
    if (!passGuards("BLP") || !passGate(&TBasicInf::Lock_06))
        return;
    switchScreen(
        [tab] {
            TfmSmtableService *sums = ensureHosted(fmSmtable, hostedScreens().createSmtable);
            // The page is chosen before the form is handed over for showing, so the screen does
            // not come up on its former page first.
            if (sums)
                sums->setActivePage(tab);
            return formOf(sums);
        },
        StatusRule::LeftToScreen, QString(), QStringLiteral("ベロトリム 【時間集計表】"));
}

void TfmAMain::eYojiExecute(int tab)
{
    if (!passGuards("B"))
        return;
    // A change to tab 1 or 2 on the screen already open only turns the page and refreshes it: no
    // rebuild, and no lock, pending-edit or password check. Tab 0, or arriving from another
    // screen, takes the full way below.
    if (tab > 0 && fmSmYojitu && m_currentForm == fmSmYojitu->form()) {
        fmSmYojitu->setActivePage(tab);
        fmSmYojitu->RefreshActivePage();
        return;
    }
    // The rest of the guards, put off until the short way above is ruled out; 'B' was tested at
    // the top.
    if (!passGuards("LP") || !passGate(&TBasicInf::Lock_06))
        return;
    switchScreen(
        [tab] {
            TfmSmYojituService *yojitu = ensureHosted(fmSmYojitu, hostedScreens().createSmYojitu);
            if (yojitu)
                yojitu->setActivePage(tab);
            return formOf(yojitu);
        },
        StatusRule::ReadOnly, QString(),
        tab == 0 ? QStringLiteral("ベロトリム 【予定実績表】") : QStringLiteral("ベロトリム 【差異分析】"));
}

void TfmAMain::edbImportExecute()
{
    if (!passGuards("BLP", formOf(fmdbImport)) || !passGate(&TBasicInf::Lock_01))
        return;
    switchScreen([] { return formOf(ensureHosted(fmdbImport, maintenanceScreens().createImport)); },
                 StatusRule::LeftToScreen, QString(), QStringLiteral("ベロトリム 【インポート】"));
    ShellSeams::invalidateViews();
}

// ---------------------------------------------------------------------------
// Modal tasks

void TfmAMain::eMtListExecute(QAction *action)
{
    if (!passGuards("BLP") || !passGate(&TBasicInf::Lock_02))
        return;
    // The calendar takes the place of the screen shown, so no other work screen is open while the
    // list is edited.
    switchToCalendar();
    if (!masterScreens().createListMaster)
        return;
    // Matched against the object names given in createActions; an action with any other name falls
    // through the loop and opens nothing.
    static const QList<QPair<const char *, ListMasterKind>> kinds = {
        {"eMtSection", ListMasterKind::Section}, {"eMtBelong", ListMasterKind::Belong},
        {"eMtWorkPost", ListMasterKind::WorkPost}, {"eMtSyainkubun", ListMasterKind::EmpCls},
        {"eMtNote", ListMasterKind::Note},        {"eMtEtcColor", ListMasterKind::EtcColor}};
    for (const auto &k : kinds) {
        if (action->objectName() != QLatin1String(k.first))
            continue;
        QDialog *dialog = createReported([&] { return masterScreens().createListMaster(k.second, this); });
        if (!dialog)
            return;
        // Both the hook and the bar it returns may be missing. When Tablelist is read-only the
        // dialog still opens, with 参照 in its status bar.
        if (masterScreens().listMasterStatusBar)
            if (QStatusBar *bar = masterScreens().listMasterStatusBar(dialog))
                bar->showMessage(isTableReadOnly(QStringLiteral("Tablelist")) ? QStringLiteral("参照") : QString());
        runModal(dialog);
        // Deleted by hand although the window is its parent; otherwise each use would leave one
        // more dialog alive until the window goes.
        delete dialog;
        return;
    }
}

namespace {

// Null means either that no factory is set or that building failed, and in the second case the
// error has been shown. The callers treat both alike and stop.
QDialog *makeTask(MaintenanceTask task, QWidget *parent)
{
    if (!maintenanceScreens().createTask)
        return nullptr;
    return createReported([&] { return maintenanceScreens().createTask(task, parent); });
}

} // namespace

void TfmAMain::edbUpDateExecute()
{
    if (!passGuards("LP") || !passGate(&TBasicInf::Lock_01))
        return;
    switchToCalendar();
    QDialog *dialog = makeTask(MaintenanceTask::Update, this);
    if (!dialog)
        return;
    const int result = runModal(dialog);
    delete dialog;
    // Only an accepted upgrade connects again, but the calendar and the views are refreshed below
    // in both cases.
    if (result == QDialog::Accepted)
        DatabaseVerified = ConnectDatabase();
    if (fmStCalendar)
        fmStCalendar->LabelBtn5Click(this);
    ShellSeams::invalidateViews();
}

void TfmAMain::edbClearExecute()
{
    if (!passGuards("LP") || !passGate(&TBasicInf::Lock_01))
        return;
    switchToCalendar();
    QDialog *dialog = makeTask(MaintenanceTask::Clear, this);
    if (!dialog)
        return;
    const int result = runModal(dialog);
    delete dialog;
    if (result == QDialog::Accepted)
        reconnectAfterTask();
}

void TfmAMain::edbRepairExecute()
{
    if (!passGuards("LP") || !passGate(&TBasicInf::Lock_01))
        return;
    switchToCalendar();
    QDialog *dialog = makeTask(MaintenanceTask::Repair, this);
    if (!dialog)
        return;
    // The result is not looked at: the connection is made anew however the dialog was left.
    runModal(dialog);
    delete dialog;
    reconnectAfterTask();
}

void TfmAMain::edbBackupExecute()
{
    if (!passGuards("LP") || !passGate(&TBasicInf::Lock_01))
        return;
    // A backup reads the database and changes nothing: the screen shown stays.
    if (QDialog *dialog = makeTask(MaintenanceTask::Backup, this)) {
        runModal(dialog);
        delete dialog;
    }
}

void TfmAMain::edbRestoreExecute()
{
    if (!passGuards("LP") || !passGate(&TBasicInf::Lock_01))
        return;
    // Nothing to restore into without a connected database.
    if (!dm1 || !dm1->tbBasicInf->isActive() || !maintenanceScreens().createRestore)
        return;
    TfmdbRestoreService *restore = createReported([this] { return maintenanceScreens().createRestore(this); });
    if (!restore)
        return;
    // Must come before the dialog runs. The service is not used any more once its dialog is
    // deleted two steps below.
    restore->PrepareRestore();
    runModal(restore->dialog());
    delete restore->dialog();
    // Runs for each result of the dialog, and before the screen is refreshed, which needs the
    // tables open on the restored data.
    reconnectAfterTask();
    // The screen shown stays, and shows the database as it is now: the
    // calendar was read again by the reconnection, any other screen opens
    // again as its action opens it.
    if (fmStCalendar && m_currentForm == fmStCalendar->form())
        fmStCalendar->LabelBtn5Click(this);
    else
        reopenShownScreen();
}

void TfmAMain::edbExportExecute()
{
    if (!passGuards("BLP") || !passGate(&TBasicInf::Lock_01))
        return;
    switchToCalendar();
    if (QDialog *dialog = makeTask(MaintenanceTask::Export, this)) {
        runModal(dialog);
        delete dialog;
    }
}

void TfmAMain::edbSalaryExecute()
{
    if (!passGuards("BLP") || !passGate(&TBasicInf::Lock_01))
        return;
    switchToCalendar();
    // The factory is tested before anything is built; without it the user is left on the calendar.
    if (!attendanceScreens().createReCalcSalary)
        return;
    if (QDialog *dialog = createReported([this] { return attendanceScreens().createReCalcSalary(this); })) {
        runModal(dialog);
        delete dialog;
    }
    ShellSeams::invalidateViews();
}

void TfmAMain::eBasicInfExecute()
{
    // No 'L' here: the settings can be reached while the screen lock is on. In its place
    // passAlwaysGate asks with the flag set, whatever lock flags are stored.
    if (!passGuards("BP"))
        return;
    switchToCalendar();
    if (!passAlwaysGate())
        return;
    // CurrentBasicInf is a copy held in memory, so it is loaded again once the dialog has been
    // accepted; cancelling leaves it as it was.
    if (ShellDialogs::runBasicInf([this](QDialog *d) { return runModal(d); }) == QDialog::Accepted)
        LoadBasicInf(CurrentBasicInf);
}

void TfmAMain::eOptionExecute()
{
    if (!passGuards("BP"))
        return;
    // The screen shown stays, and opens again with the options taken.
    if (ShellDialogs::runOption([this](QDialog *d) { return runModal(d); }) == QDialog::Accepted) {
        // The views are invalidated and the border set before the screen opens again, so that it
        // is built under the new options.
        ShellSeams::invalidateViews();
        ApplyBorderColor();
        reopenShownScreen();
    }
}

void TfmAMain::eCloseExecute()
{
    // Goes through closeEvent like the window's own close button, so both ways out take the same
    // closing steps.
    close();
}

void TfmAMain::eHomePageExecute(QAction *action)
{
    if (BusyFlag)
        return;
    const QString guide = guideIndexPath();
    if (guide.isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("ガイドが見つかりません。プログラムをインストールし直してください。"),
                            Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }
    // The shop has no web site of its own: the home page is the guide's
    // front page, the help its table of contents.
    QUrl url = QUrl::fromLocalFile(guide);
    // Only the help carries a fragment, giving an address that ends in index.html#contents;
    // Action22 opens the page at its top.
    if (action != Action22)
        url.setFragment(QStringLiteral("contents"));
    // A browser takes seconds to come up: the status bar tells meanwhile
    // that one is on its way, until xdg-open answers (or the browser has had
    // ample time to show).
    const QPointer<QStatusBar> bar = StatusBar1;
    // The answer may arrive after the window is gone, hence the guarded pointer to the status bar
    // instead of this.
    openInBrowser(url, [bar](const QString &text) {
        if (!bar)
            return;
        // A text is shown for 10000 ms, ten seconds. An empty text means the wait is over, and it
        // clears the bar only if the start-up message still stands there, so that a later message
        // of a screen is not wiped.
        if (!text.isEmpty())
            bar->showMessage(text, 10000);
        else if (bar->currentMessage().startsWith(QStringLiteral("ブラウザを起動")))
            bar->clearMessage();
    });
}

void TfmAMain::eAboutExecute()
{
    if (BusyFlag || !AboutBox)
        return;
    // AboutBox is one kept dialog, so unlike the task dialogs it is not deleted after use.
    runModal(AboutBox);
}

// ---------------------------------------------------------------------------
// Connection

void TfmAMain::restoreSessionAfterCancel(bool reconnect)
{
    // Puts back the session type and the two locations from SavedSessionInfo, which the caller
    // must have filled before its dialog ran. Other fields of SessionInfo keep what the dialog
    // gave them.
    try {
        // A changed type needs more than new values: the session is configured and opened again.
        // When only a location differs, copying it is enough, since ConnectDatabase reads it from
        // SessionInfo.
        if (SavedSessionInfo.SessionType != SessionInfo.SessionType) {
            SessionInfo.SessionType = SavedSessionInfo.SessionType;
            SessionInfo.LocalDatabase = SavedSessionInfo.LocalDatabase;
            SessionInfo.RemoteDatabase = SavedSessionInfo.RemoteDatabase;
            ConfigureSession(SessionInfo);
            dm1->dbSession1->open();
        } else if (SavedSessionInfo.LocalDatabase != SessionInfo.LocalDatabase
                   || SavedSessionInfo.RemoteDatabase != SessionInfo.RemoteDatabase) {
            SessionInfo.LocalDatabase = SavedSessionInfo.LocalDatabase;
            SessionInfo.RemoteDatabase = SavedSessionInfo.RemoteDatabase;
        }
        // Done even when nothing differed, because an attempt may have closed the database that
        // was open before.
        if (reconnect)
            DatabaseVerified = ConnectDatabase();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

void TfmAMain::edbOpenExecute()
{
    if (!passGuards("BP"))
        return;
    switchToCalendar();
    // Built on first use and kept. It is given the addresses of SessionInfo and DBHistory and so
    // can change both in place.
    if (!fmdbOpen && maintenanceScreens().createOpenDialog)
        fmdbOpen = maintenanceScreens().createOpenDialog(this, &SessionInfo, &DBHistory);
    if (!fmdbOpen)
        return;
    // Has to be taken before the dialog is touched; it is the only way back to the former
    // connection after a cancel or a failed attempt.
    SavedSessionInfo = SessionInfo;
    fmdbOpen->ResetConnectionChoice();
    const int result = runModal(fmdbOpen->dialog());
    {
        // The inner block ends the wait cursor before the start screen is opened.
        WaitCursor wait;
        if (result == QDialog::Accepted) {
            DatabaseVerified = ConnectDatabase();
            // Where there is no database of the program there is nothing to
            // work on: what the attempt made there goes again, and the
            // database open before stays. (One that needs the upgrade, or
            // that lacks a table, stays open for the maintenance menu.)
            if (!DatabaseVerified && !holdsProgramDatabase()) {
                dm1->dbDatabase1->close();
                restoreSessionAfterCancel(true);
            }
        } else {
            restoreSessionAfterCancel(true);
        }
    }
    OpenBeginForm(0);
}

bool TfmAMain::holdsProgramDatabase() const
{
    try {
        // The table BasicInf is the mark of a database of this program. An error while looking
        // counts as "no", which sends edbOpenExecute back to the former database.
        return dm1 && dm1->dbDatabase1->isConnected() && dm1->dbDatabase1->tableExists(QStringLiteral("BasicInf"));
    } catch (const std::exception &) {
        return false;
    }
}

void TfmAMain::edbNewExecute()
{
    if (!passGuards("LP"))
        return;
    switchToCalendar();
    if (!passGate(&TBasicInf::Lock_01))
        return;
    if (!maintenanceScreens().createNewDialog)
        return;
    // Kept for the two ways back: a cancelled dialog, and a place that already holds a database.
    SavedSessionInfo = SessionInfo;
    // Made anew each time and deleted at the end of the method, in contrast to the kept dialog of
    // edbOpenExecute.
    TConnectionDialogService *dialog = maintenanceScreens().createNewDialog(this, &SessionInfo, &DBHistory);
    if (!dialog)
        return;
    dialog->ResetConnectionChoice();
    const int result = runModal(dialog->dialog());
    if (result == QDialog::Accepted) {
        const QString name = dialog->chosenDatabase();
        bool created = false;
        bool there = false;
        {
            WaitCursor wait;
            if (fmProgBar) {
                fmProgBar->show();
                // Lets the progress window paint itself before the work below, which does not
                // return to the event loop.
                QApplication::processEvents();
            }
            // A remote database needs only a name. A local one needs a folder: for a missing
            // "/data/new/shop", mkpath makes it with its parents, and only if that fails is the
            // place unusable.
            const bool usable = dialog->remoteChosen() ? !name.isEmpty()
                                                       : (!name.isEmpty() && (QFileInfo(name).isDir() || QDir().mkpath(name)));
            // The && order matters: no connection is tried for a place that is not usable, and
            // then both there and created stay false, which leads to the failure message.
            if (usable && EstablishConnection(SessionInfo)) {
                // A whole database, or one of an older version (which the
                // upgrade converts), is no place for new tables. One that
                // lacks some of them gets them.
                try {
                    // The header is read before IsOldDatabase is asked. A complete database stops
                    // at the first test; one of an older version may lack newer tables and is
                    // caught by the second.
                    there = AllTablesExist() || (ReadDatabaseHeader() && IsOldDatabase());
                } catch (const std::exception &e) {
                    ShowDatabaseError(e);
                }
                if (!there)
                    created = CreateMissingTables();
            }
            if (fmProgBar)
                fmProgBar->hide();
        }
        // Three outcomes: a database was there and the former one comes back; nothing could be
        // created and the program is left without a verified one; or the new one is connected, and
        // success is announced only if it passes the checks of ConnectDatabase.
        if (there) {
            Dialogs::messageDlg(QStringLiteral("指定した接続先にはデータベースが既にあります。何も作成していません。"),
                Dialogs::MsgType::Information, Dialogs::mbOK);
            // Nothing was made: the database open before stays.
            WaitCursor wait;
            restoreSessionAfterCancel(true);
        } else if (!created) {
            Dialogs::messageDlg(QStringLiteral("データベースの作成に失敗しました。"), Dialogs::MsgType::Warning,
                                Dialogs::mbOK);
            // Whatever the session points at now is not a verified database.
            DatabaseVerified = false;
            SetActionStates(0);
        } else {
            DatabaseVerified = ConnectDatabase();
            if (DatabaseVerified)
                Dialogs::messageDlg(QStringLiteral("データベースの作成が完了しました。"),
                                    Dialogs::MsgType::Information, Dialogs::mbOK);
        }
        OpenBeginForm(0);
    } else {
        WaitCursor wait;
        // Compared before the restore, which makes the two types equal and would hide the
        // difference.
        const bool sameType = SavedSessionInfo.SessionType == SessionInfo.SessionType;
        restoreSessionAfterCancel(true);
        if (sameType)
            OpenBeginForm(0);
    }
    if (fmStCalendar)
        fmStCalendar->LabelBtn5Click(this);
    ShellSeams::invalidateViews();
    // Comes last, as the dialog was asked for its choices throughout the accepted branch.
    delete dialog->dialog();
}

// Returns true only when the database is open and has passed the checks; the callers store the
// answer in DatabaseVerified. False does not mean that nothing is connected: a refused database
// stays open, with only the actions that can mend or replace it enabled.
bool TfmAMain::ConnectDatabase()
{
    // Refused before anything is touched, so the connection in use stays as it is while a query or
    // another connection runs.
    if (BusyFlag)
        return false;
    BusyGuard busy;
    const bool connected = EstablishConnection(SessionInfo);
    // What the program kept is of the database shown before (or of the data
    // a restore replaced): the settings row is read again from this one, and
    // its screens tell of an empty band and of days no wage row covers as at
    // a start.
    CurrentBasicInf = TBasicInf {};
    ForgetWorkBandNotes();
    ForgetUncoveredWageNotes();
    if (!connected) {
        SetActionStates(0);
        // The database open before was closed for the attempt: none is open.
        const bool stillOpen = dm1 && dm1->dbDatabase1->isConnected();
        // The location shown is replaced only when no database is open at all; otherwise panel 0
        // and the title keep naming the one that is.
        if (!stillOpen) {
            m_databaseText = QStringLiteral("（未接続）");
            setProperty(TitleDatabaseProperty, QString());
        }
        setPanelText(0, m_databaseText);
        showWindowTitle(*this);
        return false;
    }
    // Runs before the header and the tables are checked, and outside the read scope taken for
    // those checks.
    if (maintenanceScreens().recoverInterruptedWork)
        maintenanceScreens().recoverInterruptedWork();
    // For type 1 with the database "shop" this gives "\\Remote\shop"; otherwise it is the folder
    // of the open database.
    const QString database = SessionInfo.SessionType == 1 ? QStringLiteral("\\\\Remote\\") + SessionInfo.RemoteDatabase
                                                          : dm1->dbDatabase1->directory();
    // Set before the checks, so that a database refused below is still named in the title while it
    // stays open.
    setProperty(TitleDatabaseProperty, database);
    showWindowTitle(*this);
    m_databaseText = database;
    setPanelText(0, database);
    // Switches the data actions off, tells the reason and returns false, so that each check can
    // end with one return. The connection is not closed.
    auto refuse = [this](const QString &text) {
        SetActionStates(0);
        Dialogs::messageDlg(text, Dialogs::MsgType::Warning, Dialogs::mbOK);
        return false;
    };
    // The checks and the tables' opening read one state of the database,
    // locked once for all of them.
    std::optional<DbReadScope> reads(std::in_place, dm1->dbDatabase1);
    // The order of the checks picks the message: no header means no data, an old version points to
    // the upgrade, and only then does a table that is missing or out of date make the database
    // unrecognised.
    if (!ReadDatabaseHeader())
        return refuse(QStringLiteral("接続先にデータがありません。"));
    if (IsOldDatabase())
        return refuse(QStringLiteral("旧バージョンからは機能拡張に伴いデータの更新処理が必要です。\n"
                                     "メニューの[保守]-[更新]を実行する必要があります。"));
    // (Every table current is every table there, at the current version.)
    if (!AllTablesCurrent())
        return refuse(QStringLiteral("認識できないデータベースです。正しい接続先を指定して下さい。"));
    // A database made before the checks of a day's employee, or restored
    // from a backup (which leaves them out), gets them: a write, which the
    // read lock would stand in the way of.
    reads.reset();
    // A failure here is shown but does not end the connection; the tables are opened all the same.
    try {
        EnsureEmployedDayChecks(*dm1->dbDatabase1);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    reads.emplace(dm1->dbDatabase1);
    // Opens the shared tables, and so must come before the settings row is loaded below.
    SetActionStates(1);
    // Every later screen works from this database's settings row.
    if (dm1->tbBasicInf->isActive())
        LoadBasicInf(CurrentBasicInf);
    // The calendar on show reads this database at once: the message that
    // tells of a new database or a restore stands over its data.
    if (fmStCalendar && m_currentForm == fmStCalendar->form())
        fmStCalendar->LabelBtn5Click(this);
    return true;
}

// State 0 closes the tables and leaves only what works without a database; any other state opens
// them and enables everything in the list. Both states refresh the border colour and the views,
// and set the lock and holiday marks afresh.
void TfmAMain::SetActionStates(int state)
{
    ApplyBorderColor();
    ShellSeams::invalidateViews();
    // edbOpen, eOption, eClose and the help actions are left out, so they stay as they are without
    // a database. A new action that needs the tables belongs in this list, or it stays enabled in
    // state 0.
    const QList<QAction *> dataActions = {
        eBasicInf,  edbClear,    edbRepair,   edbImport, edbExport,   edbBackup,   edbRestore,
        edbSalary,  eNarrow,     eWide,       eLock,     eWeekSetup,  eToolBar,    eLeftToolBar,
        eStatusBar, eMtSection,  eMtBelong,   eMtWorkPost, eMtSyainkubun, eMtNote, eMtPattern,
        eMtNumArnge, eMtEmployee, eMtEtcColor, eCalendar, eShiftHope, eShiftSpec, eStWeek,
        eStMonth,   eShiftMail,  eTimeClock,  eTimeCard, eSumNitiji,  eSumMonth,   eSumGetuji,
        eSumNenji,  eSumPattern, eSumBumon,   eSumBelong, eYojiEmp,   eYojiGroup,  eYojiMonth,
        eTimeClockColumnHeaders};
    try {
        if (state != 0) {
            SetTablesActive(true);
            for (QAction *a : dataActions) {
                a->setEnabled(true);
                a->setVisible(true);
            }
            edbNew->setEnabled(true);
            edbUpDate->setEnabled(true);
            edbUpDate->setVisible(true);
            // The visibility of the whole menu is separate from that of its three actions.
            YojituMenu->menuAction()->setVisible(true);
            // Register, cancel and print follow the lock row.
            if (dm1)
                dm1->dsTablesStateChange(dm1->tbTables);
        } else {
            SetTablesActive(false);
            for (QAction *a : dataActions)
                a->setEnabled(false);
            ePrint->setEnabled(false);
            ePost->setEnabled(false);
            eCancel->setEnabled(false);
            // These two are hidden as well as disabled; the loop of the other branch makes them
            // visible again.
            eTimeClockColumnHeaders->setVisible(false);
            eMtNumArnge->setVisible(false);
            // Stay enabled in state 0, as they are the ways on from a missing or an outdated
            // database.
            edbNew->setEnabled(true);
            edbUpDate->setEnabled(true);
            edbUpDate->setVisible(true);
        }
        // Without an open settings row the screen counts as unlocked.
        bool locked = false;
        if (dm1 && dm1->tbBasicInf->isActive() && !dm1->tbBasicInf->isEmpty())
            locked = dm1->tbBasicInf->fieldByName(QStringLiteral("Lock_10"))->asBoolean();
        m_locked = locked;
        // setChecked does not emit triggered, so eLockExecute does not run here and no password is
        // asked for; m_locked has to be set alongside it.
        eLock->setChecked(locked);
        eWeekSetup->setChecked(IniSettings && IniSettings->readBool(QStringLiteral("Display"),
                                                                    QStringLiteral("WeekSetup"), false));
    } catch (const std::exception &e) {
        SetTablesActive(false);
        ShowDatabaseError(e);
    }
}

bool TfmAMain::SetTablesActive(bool open)
{
    if (!dm1)
        return false;
    // Whatever the start-up left for later is decided anew here.
    QList<DbTable *> later;
    // Postponing needs all three: tables are to be opened, the start-up asked for it, and no frame
    // has been painted yet.
    if (open && m_deferTables && !m_firstFrameShown) {
        // The calendar, the first screen, reads its own table, the lock
        // rows and the settings row; the masters and the dated rows wait.
        for (DbTable *t : dm1->sharedTables())
            if (t != dm1->tbTables && t != dm1->tbBasicInf && t != dm1->tbCalendar)
                later << t;
    }
    // Used up by the first call, whatever it was for: a second connection before the first frame
    // opens all tables at once.
    m_deferTables = false;
    // A job queued by an earlier call may still be waiting; it finds this list empty and opens
    // nothing a second time.
    m_tablesAfterFirstFrame.clear();
    try {
        // The tables open on one state of the database.
        DbReadScope reads(open ? dm1->dbDatabase1 : nullptr);
        for (DbTable *t : dm1->sharedTables()) {
            // Closed also when it is to be opened, so that each table reads from the database
            // connected now. A table left for later is thus closed until its turn.
            t->close();
            if (open && !later.contains(t))
                t->open();
        }
    } catch (const std::exception &e) {
        // The loop ends at the first table that fails; those after it are not reached.
        ShowDatabaseError(e);
        return false;
    }
    if (!later.isEmpty()) {
        // Filled only after the loop has gone through without an error, so a failed opening leaves
        // no work behind for the first frame.
        m_tablesAfterFirstFrame = later;
        deferUntilFirstFrame([this] { openTablesLeftForLater(); });
    }
    return true;
}

void TfmAMain::openTablesLeftForLater()
{
    // The list is emptied before the tables are opened, so the job does its work once even if it
    // is called again.
    const QList<DbTable *> tables = std::exchange(m_tablesAfterFirstFrame, {});
    // On one state of the database, with the tables opened before them.
    DbReadScope reads(dm1 ? dm1->dbDatabase1 : nullptr);
    for (DbTable *t : tables)
        t->open();
}

// ---------------------------------------------------------------------------
// View toggles and the screen lock

void TfmAMain::eLockExecute()
{
    // The check mark moves only when the database took the new state.
    eLock->setChecked(m_locked);
    // Without the settings table there is nowhere to store the lock, so the mark stays where it
    // was put back to.
    if (!dm1 || !dm1->tbBasicInf->isActive())
        return;
    QString password;
    bool flag = true;
    // No lock flag is asked for; only the password is wanted, and it is read from the table so
    // that a change made there counts at once.
    readGate(nullptr, password, flag);
    // Locking without a password is refused, and so is unlocking.
    if (password.isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("画面ロック(解除)を行うには管理者パスワードの登録が必要です。"),
                            Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }
    if (!ShellSeams::askOperatorPassword(password, true))
        return;
    DbTable *table = dm1->tbBasicInf;
    try {
        // The row is read afresh before it is edited, so that the edit starts from what the table
        // holds now.
        table->refresh();
        table->edit();
        const bool locked = !m_locked;
        table->fieldByName(QStringLiteral("Lock_10"))->setAsBoolean(locked);
        table->post();
        // The member, the check mark and the loaded record follow only after post() has succeeded;
        // if it throws, all three still show the stored state.
        m_locked = locked;
        eLock->setChecked(locked);
        CurrentBasicInf.Lock_10 = locked;
    } catch (const std::exception &e) {
        try {
            // cancel() is called only while the row is being edited, and an error of its own is
            // dropped, so that the user sees the first error, the one that stopped the change.
            if (table->state() == DbState::Edit || table->state() == DbState::Insert)
                table->cancel();
        } catch (...) {
        }
        ShowDatabaseError(e);
        return;
    }
    // Icon 2 is the one applyStatus shows for read-only data.
    ShowStatusIcon(m_locked ? 2 : 0);
}

void TfmAMain::eWeekSetupExecute()
{
    // Acts only while the calendar is the hosted screen and has the panel; on another screen the
    // click changes just the check mark.
    if (fmStCalendar && m_currentForm == fmStCalendar->form() && fmStCalendar->WeekSetupPanel())
        fmStCalendar->WeekSetupPanel()->setVisible(eWeekSetup->isChecked());
}

void TfmAMain::eTimeClockColumnHeadersExecute()
{
    // With another screen shown nothing happens yet: eTimeClockExecute reads the same check mark
    // when it opens the time clock.
    if (fmTimeClock && m_currentForm == fmTimeClock->form() && fmTimeClock->TimeRecorderView())
        fmTimeClock->TimeRecorderView()->setHeaderHidden(!eTimeClockColumnHeaders->isChecked());
}

void TfmAMain::eToolBarExecute()
{
    ToolBar1->setVisible(eToolBar->isChecked());
}

void TfmAMain::eLeftToolBarExecute()
{
    applyToolBarLayout();
}

void TfmAMain::eStatusBarExecute()
{
    StatusBar1->setVisible(eStatusBar->isChecked());
}
