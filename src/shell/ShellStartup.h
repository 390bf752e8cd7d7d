#pragma once

#include <functional>

// The program's start-up and end, shared by main() and the tests: the data
// module, the main window and the long-lived dialogs in their fixed order.
// The screen folders register their factories before this runs; whatever
// they did not register is stood in for.

// Names the program to Qt: the application name the settings and data
// folders are found by, the desktop file (so that the desktop matches the
// windows to the menu entry, also on Wayland) and the icon of every window,
// the one the menu entry shows. No display name is set: the window system
// would append it to every window title, and the titles are exactly the
// captions the screens set ("ベロトリム 【...】").
void setApplicationIdentity();

// The options that print on the terminal and end the program before any
// window opens: -h/--help (the options and where to read more) and
// -v/--version. Looked for before the application object is made, so that
// they work without a desktop. True when one was given and answered; the
// program then ends with exit code 0.
bool answerTerminalOptions(int argc, char **argv);

// The work that every start waits for otherwise, begun on worker threads
// beside the rest of the start-up. The fonts: reading the font configuration
// and listing the installed fonts, then painting the tool bar's icons (see
// promiseToolBarIcons). The image format plug-ins: the menu bar's and tool
// bar's standard icons load them all.
// Those results are kept for every thread, so the main window's first frame
// finds them ready; the fonts and pictures themselves are the same. Begun
// once the application object and the font substitutions exist; ended
// (waited for) before the application object goes.
void beginStartupWarmUp();
void endStartupWarmUp();

// The first part of the font work, begun before the application object
// exists: loading the font configuration (its files and the caches of the
// installed fonts), which needs nothing of Qt and would otherwise hold up
// the first text measured. It runs while the application object connects to
// the display; beginStartupWarmUp's font worker goes on from it.
void loadFontConfigurationAhead();

// How the start-up paces its work. The tests take everything at once; the
// program shows its first frame first and leaves what that frame does not
// need (the long-lived dialogs, the tables of dated rows) until right after
// it, and before anything can reach it (TfmAMain::deferUntilFirstFrame).
enum class StartupPace { AllAtOnce, FirstFrameFirst };

// Creates dm1, fmAMain (the main form), fmProgBar, fmPrevBox, fmPrintDlg,
// fmSelectptn and the registered start-up dialogs (startupDialogs()),
// fmBasicInf, fmOption,
// AboutBox, fmPwdDlg and fmdbOpen. The main window is
// not shown yet.
void createStartupForms(StartupPace pace = StartupPace::AllAtOnce);

// Frees them in the reverse order; the main window's end writes the
// settings file.
void destroyStartupForms();

class QWidget;

// The long-lived dialogs of the screen folders that the start-up makes in its
// fixed order, right after the print dialog: the pattern chooser (through
// its factory in core/services), then the colour list of the planned-shift
// screen, which no other screen uses. The creator makes the dialog with the
// main window as owner and stores it in its global. A folder registers it
// before createStartupForms runs; an empty one is skipped.
struct StartupDialogFactories
{
    std::function<void(QWidget *owner)> createColorList;
    // The export's column chooser, made after the password prompt; its
    // global clears itself when the dialog goes with its owner.
    std::function<void(QWidget *owner)> createExpFldsDlg;
    // The paste-to-period dialog, made after the column chooser.
    std::function<void(QWidget *owner)> createSpecSitei;
};
StartupDialogFactories &startupDialogs();
