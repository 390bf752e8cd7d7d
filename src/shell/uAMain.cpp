#include "shell/uAMain.h"

#include "controls/WindowFrame.h"
#include "core/BasicInfRecord.h"
#include "core/ColorUtils.h"
#include "core/DatabaseChecks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/ShellHooks.h"
#include "core/services/AttendanceServices.h"
#include "core/services/MaintenanceServices.h"
#include "core/services/MasterServices.h"
#include "core/udm1.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/Locale.h"
#include "platform/Version.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbSession.h"
#include "platform/xwinapi.h"
#include "shell/GuardedApplication.h"
#include "shell/HostedScreens.h"
#include "shell/ShellLook.h"
#include "shell/ShellSeams.h"
#include "shell/uDbLogin.h"

#include "platform/db/DbTable.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <limits>

TfmAMain *fmAMain = nullptr;

namespace {

const QString LayoutSection = QStringLiteral("Layout");
const QString DisplaySection = QStringLiteral("Display");
constexpr TColor DefaultBorderColor = 12632256; // silver
constexpr TColor HotTrackColor = 16772281;      // light blue

QString css(TColor color)
{
    return toQColor(color).name();
}

bool RestoreReloadQueued = false;

// Another PC restored the database while this one was away from the server:
// what the screens hold was read before the restore and can never be
// stored. Once no box or dialog is open and nothing is being written or
// waited for, the user is told (unless the refused write told already), the
// open screen's edits go without a question and the database is connected
// anew, on the calendar, as after a restore on this PC. The time clock
// terminal stays: a punching PC has nobody to answer a box, and it goes on
// taking punches once it told the restore on its own message line.
void reloadRestoredDatabase(TfmAMain *main)
{
    if (BusyFlag || QApplication::activeModalWidget() || DbEngine::insideProgressCallback()
        || (dm1 && dm1->dbDatabase1->inTransaction())) {
        QTimer::singleShot(100, main, [main] { reloadRestoredDatabase(main); });
        return;
    }
    RestoreReloadQueued = false;
    const QString text = DbDatabase::restoredElsewhereText();
    const bool terminal = fmTimeClock && main->CurrentForm() == fmTimeClock->form();
    if (!TakeDatabaseErrorShown(text) && !terminal)
        Dialogs::messageDlg(text, Dialogs::MsgType::Warning, Dialogs::mbOK);
    if (!dm1 || !dm1->dbDatabase1->isConnected())
        return;
    if (terminal) {
        DatabaseVerified = main->ConnectDatabase();
        ShellSeams::invalidateViews();
        if (DatabaseVerified && fmTimeClock)
            fmTimeClock->ReloadAfterRestore();
        return;
    }
    main->CancelCurrentForm();
    main->ClearStatusBar();
    if (!fmStCalendar || main->CurrentForm() != fmStCalendar->form())
        main->eCalendarExecute();
    DatabaseVerified = main->ConnectDatabase();
    ShellSeams::invalidateViews();
}

} // namespace

// ---------------------------------------------------------------------------
// The client panel

TFromPanel::TFromPanel(QWidget *parent)
    : QWidget(parent), m_caption(QStringLiteral("しばらくお待ちください・・・"))
{
    setObjectName(QStringLiteral("FromPanel"));
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void TFromPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawText(rect(), Qt::AlignCenter, m_caption);
}

// ---------------------------------------------------------------------------
// FormCreate / FormDestroy

TfmAMain::TfmAMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmAMain"));
    fmAMain = this;
    setWindowTitle(QStringLiteral(BEROTRIM_PRODUCT_NAME));
    QFont windowFont(substituteFontFamily(QStringLiteral("Meiryo UI")));
    windowFont.setPixelSize(12);
    setFont(windowFont);

    // 1. The settings object, on the file in "Morvandelle" (made when missing).
    const QString folder = GetLocalAppDataFolder(QStringLiteral("/Morvandelle"));
    delete IniSettings;
    IniSettings = new TMemIniFile(folder + QLatin1Char('/') + GetIniFileName());

    FromPanel = new TFromPanel(this);
    RestoreReloadQueued = false;
    if (dm1)
        connect(dm1->dbDatabase1, &DbDatabase::restoredElsewhere, this, [this] {
            if (!RestoreReloadQueued) {
                RestoreReloadQueued = true;
                reloadRestoredDatabase(this);
            }
        });
    setCentralWidget(FromPanel);
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    createShortcutActions();

    // ColorDialog1: the sixteen custom colours every master's colour choice offers.
    static const char *const customColors[] = {"FF0000", "ACBD35", "009B00", "22919D", "0080FF", "0000FF",
                                               "B000B0", "4E4E9C", "FFBE7D", "CBE994", "00EA75", "00DDDD",
                                               "60AFFF", "A2A2FF", "E09CCD", "A3A3D1"};
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, toQColor(TColor(QByteArray(customColors[i]).toInt(nullptr, 16))));

    // 2-3. Size and layout; the minimum size wins over smaller saved values.
    resize(960, 600);
    setMinimumSize(960, 600);
    if (IniSettings->valueExists(LayoutSection, QStringLiteral("Window Width"))
        && IniSettings->valueExists(LayoutSection, QStringLiteral("Window Height"))) {
        const int width = IniSettings->readInteger(LayoutSection, QStringLiteral("Window Width"), 800);
        const int height = IniSettings->readInteger(LayoutSection, QStringLiteral("Window Height"), 600);
        resize(qMax(width, 960), qMax(height, 600));
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // The first start: the screens' time bars want width, so the window
        // takes most of the screen it opens on.
        const QSize room = screen->availableGeometry().size().shrunkBy(windowFrame());
        resize(QSize(room.width() * 9 / 10, room.height() * 9 / 10).expandedTo(minimumSize()));
    }
    PlaceWindow();

    // 4. The view toggles.
    eLeftToolBar->setChecked(IniSettings->readBool(DisplaySection, QStringLiteral("LeftToolBar"), false));
    eStatusBar->setChecked(IniSettings->readBool(DisplaySection, QStringLiteral("StatusBar"), true));
    StatusBar1->setVisible(eStatusBar->isChecked());
    eTimeClockColumnHeaders->setChecked(
        IniSettings->readBool(DisplaySection, QStringLiteral("TimeClock ColumnHeaders"), false));

    // 7. Empty status panels.
    ClearStatusBar();

    // The core's edit-state refresher reaches the status bar and actions here.
    ShellHooks::applyEditState = [this](const ShellHooks::EditStateView &view) {
        setPanelText(5, view.panel5);
        ePost->setEnabled(view.postCancelEnabled);
        eCancel->setEnabled(view.postCancelEnabled);
        // The lock row returning to browse makes printing possible again,
        // but only on a screen that has reports: elsewhere the print dialog
        // would open with nothing to choose (the time clock after a punch).
        ePrint->setEnabled(view.printEnabled && !printReportNames().isEmpty());
    };
    ePost->setEnabled(false);
    eCancel->setEnabled(false);
    ePrint->setEnabled(false);
    Dialogs::setDefaultParent(this);
    // A server session without a user, or one the server refused, asks here.
    installRemoteLoginDialog(true);
}

TfmAMain::~TfmAMain()
{
    // The window's own parts go before it; focus moves while they do.
    disconnect(m_focusConnection);
    ShellHooks::applyEditState = nullptr;
    if (!m_workAfterFirstFrame.empty())
        TGuardedApplication::setPendingStartupWork(nullptr);
    installRemoteLoginDialog(false);
    Dialogs::setDefaultParent(nullptr);
    // The only moment the settings file is written.
    if (IniSettings) {
        try {
            IniSettings->updateFile();
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
        delete IniSettings;
        IniSettings = nullptr;
    }
    if (fmAMain == this)
        fmAMain = nullptr;
}

// ---------------------------------------------------------------------------
// Status bar

void TfmAMain::createStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    QFont f(substituteFontFamily(QStringLiteral("Tahoma")));
    f.setPixelSize(11);
    StatusBar1->setFont(f);
    setStatusBar(StatusBar1);

    auto *strip = new QWidget(StatusBar1);
    strip->setObjectName(QStringLiteral("StatusPanels"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    static const int widths[PanelCount] = {-1, 160, 80, 25, 25, 50, 50};
    for (int i = 0; i < PanelCount; ++i) {
        auto *label = new QLabel(strip);
        label->setObjectName(QStringLiteral("Panel%1").arg(i));
        label->setFrameShape(i == 6 ? QFrame::NoFrame : QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(i == 0 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
        if (widths[i] > 0)
            label->setFixedWidth(widths[i]);
        m_panels[i] = label;
        row->addWidget(label, i == 0 ? 1 : 0);
    }
    StatusBar1->addWidget(strip, 1);

    GaugePanel = new QWidget(StatusBar1);
    GaugePanel->setObjectName(QStringLiteral("GaugePanel"));
    Gauge1 = new QProgressBar(GaugePanel);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setTextVisible(false);
    Gauge1->setRange(0, 100);
    Gauge1->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: 1px solid gray; }"
                                         "QProgressBar::chunk { background: palette(highlight); }")
                              .arg(css(14540253)));
    auto *gaugeLayout = new QVBoxLayout(GaugePanel);
    gaugeLayout->setContentsMargins(0, 0, 0, 0);
    gaugeLayout->addWidget(Gauge1);
    GaugePanel->hide();

    m_databaseBeside = new QLabel(m_panels[0]);
    m_databaseBeside->setObjectName(QStringLiteral("DatabaseLabel"));
    m_databaseBeside->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_databaseBeside->hide();

    Image1 = new QLabel(m_panels[4]);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(1, 0, 17, 17);
    Image1->hide();

    // Ctrl+Alt and a click flips the timing display.
    StatusBar1->installEventFilter(this);
    for (QLabel *label : m_panels)
        label->installEventFilter(this);
}

QString TfmAMain::panelText(int index) const
{
    return index >= 0 && index < PanelCount ? m_panels[index]->text() : QString();
}

void TfmAMain::setPanelText(int index, const QString &text)
{
    if (index >= 0 && index < PanelCount)
        m_panels[index]->setText(index == 0 && text.isEmpty() ? m_databaseText : text);
    if (index == 0)
        showDatabaseBesideNote();
}

void TfmAMain::showDatabaseBesideNote()
{
    // A screen's note (the employee under the mouse, the time range) takes
    // panel 0; the open database stays named right of it, as far as there
    // is room, shortened at its start.
    const QLabel *panel = m_panels[0];
    const QRect area = panel->contentsRect();
    const QFontMetrics metrics(panel->font());
    const int room
        = area.width() - metrics.horizontalAdvance(panel->text()) - metrics.horizontalAdvance(QStringLiteral("　　"));
    const bool shown = panel->text() != m_databaseText && !m_databaseText.isEmpty()
        && room >= metrics.horizontalAdvance(QStringLiteral("…/berotrim"));
    m_databaseBeside->setVisible(shown);
    if (!shown)
        return;
    m_databaseBeside->setText(metrics.elidedText(m_databaseText, Qt::ElideLeft, room));
    m_databaseBeside->setToolTip(m_databaseText);
    m_databaseBeside->setGeometry(area.right() + 1 - room, area.top(), room, area.height());
}

void TfmAMain::ClearStatusBar()
{
    // The screens' texts go; the open database stays named, whichever
    // screen comes next.
    for (QLabel *label : m_panels)
        label->clear();
    m_panels[0]->setText(m_databaseText);
    showDatabaseBesideNote();
    Image1->hide();
    m_statusIcon = -1;
}

void TfmAMain::ShowStatusIcon(int n)
{
    Image1->setPixmap(statusIcon(n));
    const QRect r = m_panels[4]->contentsRect();
    Image1->setGeometry(r.left() + 1, r.top(), qMin(r.width(), 17), qMin(r.height(), 17));
    Image1->show();
    m_statusIcon = n;
}

void TfmAMain::layoutStatusBar()
{
    // FormResize: the gauge sits at the right end of panel 0.
    const QRect p0 = m_panels[0]->geometry();
    const QPoint origin = m_panels[0]->parentWidget()->mapTo(StatusBar1, p0.topLeft());
    GaugePanel->setGeometry(origin.x() + p0.width() - 101, 3, 100, 16);
    GaugePanel->raise();
    showDatabaseBesideNote();
}

void TfmAMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    layoutStatusBar();
}

bool TfmAMain::eventFilter(QObject *watched, QEvent *event)
{
    // A click on a panel reaches the status bar too, as the panels leave it
    // unhandled; flipped there alone, one click flips once. The modifiers are
    // those of the click itself.
    if (event->type() == QEvent::MouseButtonRelease && watched == StatusBar1) {
        const auto mods = static_cast<QMouseEvent *>(event)->modifiers();
        if ((mods & Qt::ControlModifier) && (mods & Qt::AltModifier))
            ShowElapsedTime = !ShowElapsedTime;
    }
    if (event->type() == QEvent::Resize && watched != StatusBar1)
        layoutStatusBar();
    return QMainWindow::eventFilter(watched, event);
}

void TfmAMain::QueryProgress(QObject *, int percentDone, bool &abort)
{
    Gauge1->setValue(percentDone);
    QApplication::processEvents();
    if (AbortRequested) {
        abort = true;
        setPanelText(5, QStringLiteral("中断"));
        AbortRequested = false;
    }
}

std::function<bool(int percentDone)> MainWindowQueryProgress()
{
    return [](int percentDone) {
        bool abort = false;
        if (fmAMain) {
            fmAMain->QueryProgress(nullptr, percentDone, abort);
        } else if (AbortRequested) {
            abort = true;
            AbortRequested = false;
        }
        return !abort;
    };
}

// ---------------------------------------------------------------------------
// Look

void TfmAMain::ApplyBorderColor()
{
    const TColor border = IniSettings ? TColor(IniSettings->readInteger(DisplaySection, QStringLiteral("BorderColor"),
                                                                        DefaultBorderColor))
                                      : DefaultBorderColor;
    // Painting runs this too; style sheets are set only when the colour changed,
    // or every paint would schedule another.
    if (border == m_appliedBorder)
        return;
    m_appliedBorder = border;
    const TColor light = BlendColor(150, clWhite, border);

    XPColorMap1.Color = border;
    XPColorMap1.BtnSelectedColor = border;
    XPColorMap1.HighlightColor = clWhite;
    XPColorMap1.UnusedColor = clWhite;
    XPColorMap1.SelectedColor = HotTrackColor;
    XPColorMap2.Color = light;
    XPColorMap2.HighlightColor = clWhite;
    XPColorMap2.UnusedColor = clWhite;
    XPColorMap2.SelectedColor = HotTrackColor;

    ActionMainMenuBar1->setStyleSheet(
        QStringLiteral("QMenuBar { background: %1; } QMenuBar::item { background: transparent; padding: 3px 8px; }"
                       "QMenuBar::item:selected { background: %2; }"
                       "QMenu { background: white; } QMenu::item { padding: 4px 24px 4px 24px; }"
                       "QMenu::item:selected { background: %2; color: black; }"
                       "QMenu::item:disabled { color: gray; }")
            .arg(css(border), css(HotTrackColor)));
    ToolBar1->setStyleSheet(
        QStringLiteral("QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); "
                       "border: none; spacing: 2px; }"
                       "QToolButton:hover, QToolButton[screenShown=\"true\"] { background: %3; }")
            .arg(css(border), css(light), css(HotTrackColor)));
    QPalette pal = FromPanel->palette();
    pal.setColor(QPalette::Window, toQColor(light));
    FromPanel->setPalette(pal);
}

void TfmAMain::paintEvent(QPaintEvent *event)
{
    ApplyBorderColor();
    QMainWindow::paintEvent(event);
    if (!m_firstFrameShown) {
        m_firstFrameShown = true;
        // The frame is complete once this paint returns.
        QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
        // From now on the program's own timers and queued calls count too.
        if (!m_workAfterFirstFrame.empty())
            TGuardedApplication::setPendingStartupWork([this] { afterFirstFrame(); }, true);
    }
}

void TfmAMain::afterFirstFrame()
{
    if (!m_firstFrameReported && qEnvironmentVariableIsSet("BEROTRIM_EXIT_AFTER_FIRST_FRAME")) {
        m_firstFrameReported = true;
        // The measuring program reads the line and the run ends; then it
        // reads a digest of the frame's pixels, to tell that every run and
        // every build showed the same window.
        std::printf("first-frame\n");
        std::fflush(stdout);
        const QImage frame = grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCryptographicHash digest(QCryptographicHash::Sha1);
        for (int y = 0; y < frame.height(); ++y)
            digest.addData(QByteArrayView(reinterpret_cast<const char *>(frame.constScanLine(y)), frame.width() * 4));
        std::printf("frame-hash %dx%d %s\n", frame.width(), frame.height(), digest.result().toHex().left(16).constData());
        std::fflush(stdout);
        QApplication::exit(0);
    }
    m_firstFrameReported = true;
    // Framed now: the frame the window manager drew is known, and the whole
    // window is brought onto its screen by it, once, unless it was given
    // another size since it was placed.
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) && screen()
        && size() == m_placedSize)
        settleOnScreen(screen(), frameGeometry().topLeft());
    m_placedSize = QSize();
    runWorkLeftForFirstFrame();
}

void TfmAMain::deferUntilFirstFrame(std::function<void()> work)
{
    m_workAfterFirstFrame.push_back(std::move(work));
    TGuardedApplication::setPendingStartupWork([this] {
        if (m_firstFrameShown)
            afterFirstFrame();
        else
            runWorkLeftForFirstFrame();
    }, m_firstFrameShown);
}

void TfmAMain::runWorkLeftForFirstFrame()
{
    if (m_workAfterFirstFrame.empty())
        return;
    TGuardedApplication::setPendingStartupWork(nullptr);
    // In the order it was left; work may leave more.
    for (size_t i = 0; i < m_workAfterFirstFrame.size(); ++i) {
        const std::function<void()> work = std::move(m_workAfterFirstFrame[i]);
        try {
            work();
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
    }
    m_workAfterFirstFrame.clear();
}

void TfmAMain::applyToolBarLayout()
{
    const bool left = eLeftToolBar->isChecked();
    removeToolBar(ToolBar1);
    addToolBar(left ? Qt::LeftToolBarArea : Qt::TopToolBarArea, ToolBar1);
    ToolBar1->setVisible(eToolBar->isChecked());
    for (QAction *a : ToolBar1->actions()) {
        if (a->isSeparator())
            continue;
        const bool textButton = a == ePost || a == eCancel || a == ePrint;
        if (QWidget *w = ToolBar1->widgetForAction(a)) {
            auto *button = qobject_cast<QToolButton *>(w);
            if (!button)
                continue;
            if (left)
                button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            else
                button->setToolButtonStyle(textButton ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
            button->setMinimumHeight(26);
        }
    }
    if (left && (width() < 880 || height() < 640))
        resize(qMax(width(), 880), qMax(height(), 640));
}

// ---------------------------------------------------------------------------
// FormShow = OpenStartDatabase

void TfmAMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    installToolBarIcons();
    applyToolBarLayout();
    layoutStatusBar();
    OpenStartDatabase();
}

void TfmAMain::OpenStartDatabase()
{
    BusyFlag = false;
    int begin = 0;
    const int read = IniSettings ? IniSettings->readInteger(DisplaySection, QStringLiteral("BeginForm"), 0) : 0;
    if (read < std::numeric_limits<int16_t>::min() || read > std::numeric_limits<int16_t>::max()) {
        // A value beyond 16 bits: said once, and the calendar opens.
        Dialogs::messageDlg(QStringLiteral("設定ファイルの値が範囲外です。\n[Display] BeginForm=%1").arg(read),
                            Dialogs::MsgType::Error, Dialogs::mbOK);
    } else {
        begin = read;
    }

    SetupDatabaseEngine();
    LoadSessionInfo(SessionInfo);
    ShellSeams::adjustStartSession(SessionInfo);
    LoadDatabaseHistory(DBHistory);
    ConfigureSession(SessionInfo);
    try {
        if (!dm1)
            throw EDatabaseError(QStringLiteral("データモジュールがありません。"));
        dm1->dbSession1->open();
        DatabaseVerified = ConnectDatabase();
        if (!CheckSession() || !DatabaseVerified)
            begin = 0;
    } catch (const std::exception &e) {
        SetActionStates(0);
        ShowDatabaseError(e);
    }
    OpenBeginForm(begin);
}

void TfmAMain::OpenBeginForm(int kind)
{
    ShellSeams::invalidateViews();
    // A begin screen that fails while it is built or shown is reported, and
    // the program runs on with the waiting caption.
    try {
        openBeginScreen(kind);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    applyToolBarLayout();
    if (dm1)
        dm1->dsTablesStateChange(dm1->tbTables);
}

void TfmAMain::openBeginScreen(int kind)
{
    // The other start screens work on the dated tables and dialogs as they
    // are built.
    if (kind != 0)
        runWorkLeftForFirstFrame();
    switch (kind) {
    case 0:
        if (TfmStCalendarService *s = ensureCalendar(nullptr)) {
            embedScreen(s->form(), StatusRule::ByTable, QStringLiteral("Calendar"),
                        QStringLiteral("ベロトリム 【カレンダー】"));
            s->LabelBtn5Click(this);
        }
        break;
    case 1:
        try {
            if (TfmTimeClockService *s = ensureTimeClock(nullptr))
                embedScreen(s->form(), StatusRule::ByTable, QStringLiteral("scheCard"),
                            QStringLiteral("ベロトリム 【タイムレコーダー】"));
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
        break;
    case 2:
        if (TfmStHopeService *s = ensureHosted(fmStHope, hostedScreens().createStHope))
            embedScreen(s->form(), StatusRule::ByTable, QStringLiteral("scheHope"),
                        QStringLiteral("ベロトリム 【希望シフト】"));
        break;
    case 3:
        if (TfmStSpecService *s = ensureHosted(fmStSpec, hostedScreens().createStSpec))
            embedScreen(s->form(), StatusRule::LeftToScreen, QString(), QStringLiteral("ベロトリム 【予定シフト】"));
        break;
    default:
        break; // no screen: the panel's caption stays
    }
}

// ---------------------------------------------------------------------------
// FormCloseQuery and the layout

void TfmAMain::closeEvent(QCloseEvent *event)
{
    AbortRequested = true;
    if (!ConfirmPendingEdits()) {
        event->ignore();
        return;
    }
    // The shown screen is closed as when another one is chosen, so what it
    // keeps on closing (the mail texts, its locks) is not lost on quitting.
    closeCurrentForm();
    try {
        if (IniSettings && IniSettings->readBool(QStringLiteral("Backup"), QStringLiteral("BackupFlg"), false)
            && passGate(&TBasicInf::Lock_02) && dm1 && dm1->tbBasicInf->isActive()
            && maintenanceScreens().createTask) {
            QDialog *backup = maintenanceScreens().createTask(MaintenanceTask::Backup, this);
            if (backup) {
                runModal(backup);
                delete backup;
            }
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    try {
        SaveLayout();
        SaveSessionPaths(SessionInfo);
        SaveDatabaseHistory(DBHistory);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    event->accept();
}

void TfmAMain::PlaceWindow()
{
    // The saved place is the frame's top left corner, as SaveLayout writes
    // it, and move() takes a window's frame position, shown or not (the
    // window manager adds the frame below and right of it); the size is the
    // client's on both sides. Mixing the two moved the window down by its
    // title bar at every start.
    const bool saved = IniSettings->valueExists(LayoutSection, QStringLiteral("Window Left"))
        && IniSettings->valueExists(LayoutSection, QStringLiteral("Window Top"));
    const QPoint corner(IniSettings->readInteger(LayoutSection, QStringLiteral("Window Left"), 0),
        IniSettings->readInteger(LayoutSection, QStringLiteral("Window Top"), 0));
    // It opens on the screen its title bar was left on, when that screen is
    // still there; otherwise, and on the first start, centred on the
    // primary screen.
    QScreen *screen = saved ? QGuiApplication::screenAt(corner + QPoint(qMin(40, width() / 2), 10)) : nullptr;
    if (screen) {
        settleOnScreen(screen, corner);
    } else if ((screen = QGuiApplication::primaryScreen())) {
        const QRect available = screen->availableGeometry();
        settleOnScreen(screen, available.center() - QRect(QPoint(), size().grownBy(windowFrame())).center());
    }
    m_placedSize = size();
    if (IniSettings->readBool(LayoutSection, QStringLiteral("Window Maximized"), false))
        setWindowState(windowState() | Qt::WindowMaximized);
}

QMargins TfmAMain::windowFrame() const
{
    return WindowFrame(*this);
}

void TfmAMain::settleOnScreen(const QScreen *screen, QPoint place)
{
    // A window left on a larger screen comes back whole on this one: no
    // larger than its room (never below the minimum size), and moved no
    // further than it must. Only a window larger than the screen even at
    // its minimum size reaches past an edge, its title bar on the screen.
    const QRect room = screen->availableGeometry();
    const QMargins frame = windowFrame();
    resize(size().boundedTo(room.size().shrunkBy(frame)).expandedTo(minimumSize()));
    const QSize outer = size().grownBy(frame);
    const auto fit = [](int at, int length, int first, int roomLength, int keep) {
        return length <= roomLength ? std::clamp(at, first, first + roomLength - length)
                                    : std::clamp(at, first, first + std::max(0, roomLength - keep));
    };
    move(fit(place.x(), outer.width(), room.left(), room.width(), 80),
        fit(place.y(), outer.height(), room.top(), room.height(), frame.top() + 10));
}

void TfmAMain::SaveLayout()
{
    if (!IniSettings)
        return;
    // A maximised (or minimised) window keeps the place and the size it had
    // before: its maximised size from that place would run over the screen's
    // edge at the next start.
    QSize saved = size();
    IniSettings->writeBool(LayoutSection, QStringLiteral("Window Maximized"), windowState() & Qt::WindowMaximized);
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        IniSettings->writeInteger(LayoutSection, QStringLiteral("Window Left"), frameGeometry().left());
        IniSettings->writeInteger(LayoutSection, QStringLiteral("Window Top"), frameGeometry().top());
    } else if (normalGeometry().isValid()) {
        saved = normalGeometry().size();
    }
    IniSettings->writeInteger(LayoutSection, QStringLiteral("Window Width"), saved.width());
    IniSettings->writeInteger(LayoutSection, QStringLiteral("Window Height"), saved.height());
    IniSettings->writeBool(DisplaySection, QStringLiteral("WeekSetup"), eWeekSetup->isChecked());
    IniSettings->writeBool(DisplaySection, QStringLiteral("LeftToolBar"), eLeftToolBar->isChecked());
    IniSettings->writeBool(DisplaySection, QStringLiteral("StatusBar"), eStatusBar->isChecked());
    IniSettings->writeBool(DisplaySection, QStringLiteral("TimeClock ColumnHeaders"),
                           eTimeClockColumnHeaders->isChecked());
}
