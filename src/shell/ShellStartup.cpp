#include "shell/ShellStartup.h"

#include "controls/uPrevBox.h"
#include "controls/uPrintDlg.h"
#include "core/OperatorPassword.h"
#include "core/PrivateFolders.h"
#include "core/services/MaintenanceServices.h"
#include "core/services/ShiftPlanServices.h"
#include "core/udm1.h"
#include "platform/SoundOutput.h"
#include "platform/Version.h"
#include "shell/ShellLook.h"
#include "shell/uAMain.h"
#include "shell/uAbout.h"
#include "shell/uBasicInf.h"
#include "shell/uOption.h"
#include "shell/uProgBar.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>

#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <thread>
#include <utility>

namespace {

template <typename T>
void release(T *&global)
{
    T *object = global;
    global = nullptr;
    delete object;
}

// Qt's own dialogs (file choosers, standard buttons, context menus of edit
// fields) speak Japanese like the rest of the program, when the system holds
// Qt's Japanese translations; without them they stay as they are.
void installQtTranslations()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

namespace {

// The font configuration loaded ahead (loadFontConfigurationAhead); joined
// by the font worker, or at the end when that never started.
std::thread fontConfigurationAhead;
QThread *fontWarmUp = nullptr;
QThread *imageFormatsWarmUp = nullptr;
// The identity was given and the windows wait for its icon.
bool iconPending = false;

} // namespace

void loadFontConfigurationAhead()
{
    if (!fontConfigurationAhead.joinable())
        fontConfigurationAhead = std::thread([] { FcInit(); });
}

void beginStartupWarmUp()
{
    if (fontWarmUp || !QCoreApplication::instance())
        return;
    promiseToolBarIcons(TfmAMain::toolBarIcons());
    fontWarmUp = QThread::create([] {
        // Qt lists the fonts from the configuration loaded ahead; two
        // loads at once would each read it whole.
        if (fontConfigurationAhead.joinable())
            fontConfigurationAhead.join();
        // The database first: the main window's first text waits for it
        // (under Qt's own lock) rather than reading it a second time.
        QFontDatabase::families();
        // The tool bar's icons, the main window's first need of them. No
        // more: Qt loads fonts under one lock for all threads, and each
        // thread makes its own of them, so font work here beyond what the
        // first frame waits for only holds the main window's text back.
        paintPromisedToolBarIcons();
    });
    fontWarmUp->setObjectName(QStringLiteral("FontWarmUp"));
    fontWarmUp->start(QThread::HighPriority);
    // Every plug-in is loaded to be asked what it reads.
    imageFormatsWarmUp = QThread::create([] { QImageReader::supportedImageFormats(); });
    imageFormatsWarmUp->setObjectName(QStringLiteral("ImageFormatsWarmUp"));
    imageFormatsWarmUp->start(QThread::HighPriority);
}

void endStartupWarmUp()
{
    for (QThread **worker : {&fontWarmUp, &imageFormatsWarmUp}) {
        if (!*worker)
            continue;
        (*worker)->wait();
        delete *worker;
        *worker = nullptr;
    }
    promiseToolBarIcons({});
    if (fontConfigurationAhead.joinable())
        fontConfigurationAhead.join();
}

StartupDialogFactories &startupDialogs()
{
    static StartupDialogFactories factories;
    return factories;
}

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral(BEROTRIM_PROGRAM_FILE));
    QGuiApplication::setDesktopFileName(QStringLiteral(BEROTRIM_APP_ID));
    // The icon's pictures are decoded beside the start-up; the windows are
    // given it once the main window is built (see createStartupForms).
    decodeProgramIconAhead();
    iconPending = true;
}

bool answerTerminalOptions(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray option(argv[i]);
        if (option == "-v" || option == "--version") {
            std::printf("%s %s\n", BEROTRIM_PROGRAM_FILE, BEROTRIM_VERSION);
            return true;
        }
        if (option == "-h" || option == "--help") {
            std::printf("使い方: %s [オプション]\n"
                        "%s %s: お店のスタッフの勤務シフトを作成し、勤怠を記録します。\n"
                        "\n"
                        "  -h, --help     この説明を表示して終了します\n"
                        "  -v, --version  バージョンを表示して終了します\n"
                        "\n"
                        "Qt の標準オプション (-platform、-style など) も使えます。\n"
                        "設定ファイル: ~/.local/share/Morvandelle/%s.ini\n"
                        "詳しくは man %s と、メニューの「ヘルプ」→「オンラインヘルプ」をご覧ください。\n",
                BEROTRIM_PROGRAM_FILE, BEROTRIM_PRODUCT_NAME, BEROTRIM_VERSION, BEROTRIM_PROGRAM_FILE,
                BEROTRIM_PROGRAM_FILE);
            return true;
        }
    }
    return false;
}

namespace {

// The long-lived dialogs in their fixed order, from the preview on.
void createStartupDialogs(TfmAMain *main)
{
    fmPrevBox = new TfmPrevBox(main);
    fmPrintDlg = new TfmPrintDlg(main);
    ensureSelectptn(main);
    if (startupDialogs().createColorList)
        startupDialogs().createColorList(main);
    fmBasicInf = new TfmBasicInf(main);
    // The settings row is edited outside the lock table, so its edit state
    // reaches the status bar through the dialog itself.
    QObject::connect(fmBasicInf, &TfmBasicInf::editStateChanged, main,
                     [main](const QString &text) { main->setPanelText(5, text); });
    fmOption = new TfmOption(main);
    fmOption->setSessionInfo(&main->SessionInfo);
    AboutBox = new TAboutBox(main);
    fmPwdDlg = new TfmPwdDlg(main);
    if (startupDialogs().createExpFldsDlg)
        startupDialogs().createExpFldsDlg(main);
    if (startupDialogs().createSpecSitei)
        startupDialogs().createSpecSitei(main);
}

} // namespace

void createStartupForms(StartupPace pace)
{
    installQtTranslations();
    if (!dm1)
        dm1 = new Tdm1;
    auto *main = new TfmAMain;
    // The icon's pictures, every size of them, are a large part of what the
    // window system is sent about a new window; the first frame goes
    // without them and they follow right after it.
    const auto giveIcon = [main, identity = std::exchange(iconPending, false)] {
        // The window's own first: it has one already when the application's
        // reaches the windows, and is sent it once.
        main->setWindowIcon(programIcon());
        if (identity)
            QGuiApplication::setWindowIcon(programIcon());
    };
    fmProgBar = new TfmProgBar(main);
    // The connection dialog shows the session and history the start-up
    // reads (it is handed them, and reads them when it opens). Opening the
    // database from the menu makes it when it is still missing.
    const auto createOpenDialog = [main] {
        if (!fmdbOpen && maintenanceScreens().createOpenDialog)
            maintenanceScreens().createOpenDialog(main, &main->SessionInfo, &main->DBHistory);
    };
    if (pace == StartupPace::FirstFrameFirst) {
        main->deferStartupWorkUntilFirstFrame();
        main->deferUntilFirstFrame([main, createOpenDialog, giveIcon] {
            giveIcon();
            // The time clock's tones need the audio libraries, which the
            // first frame does not: they load beside the rest.
            SoundOutput::loadInBackground();
            createStartupDialogs(main);
            createOpenDialog();
        });
    } else {
        giveIcon();
        createStartupDialogs(main);
        createOpenDialog();
    }
}

void destroyStartupForms()
{
    // The dialogs are the main window's children; the window goes first so
    // that its end (the settings file) still sees them.
    release(fmAMain);
    // Their owner is gone; no global may point at a freed dialog.
    fmProgBar = nullptr;
    fmPrevBox = nullptr;
    fmPrintDlg = nullptr;
    fmBasicInf = nullptr;
    fmOption = nullptr;
    AboutBox = nullptr;
    fmPwdDlg = nullptr;
    fmSelectptn = nullptr;
    fmdbOpen = nullptr;
    release(dm1);
    // The scratch copies of the shop's data are this run's business only.
    RemovePrivateDirectories();
}
