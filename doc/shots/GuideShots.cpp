// Takes the pictures of the guide from the program's own screens: starts the
// program on a fresh sample shop in a home of its own, opens each screen the
// guide shows through its action, as the menu does, and saves the window (or
// the dialog the action opened) as PNG. Run offscreen by
// scripts/guide-shots.sh, so that the pictures follow the screens.
//
//   guide_shots <folder> [<home>]   writes <folder>/<name>.png for every shot
//
// The folders the screens show lie in the home: an empty folder given as
// <home> (the script gives a shop PC's, /home/tanaka), else a temporary one.
#include "ProgramScreens.h"
#include "platform/DialogService.h"
#include "platform/Locale.h"
#include "platform/ModalDialogs.h"
#include "shell/GuardedApplication.h"
#include "shell/ShellStartup.h"
#include "shell/uAMain.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Lets the screens finish what they left for the event loop.
void settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Answers every box as a user who only looks would: No (save nothing), else
// Cancel, else OK.
class LookingResponder : public Dialogs::Responder
{
public:
    int message(const Dialogs::Message &message) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(message.text));
        if (message.buttons & Dialogs::mbNo)
            return Dialogs::mrNo;
        if (message.buttons & Dialogs::mbCancel)
            return Dialogs::mrCancel;
        return Dialogs::mrOk;
    }
    bool color(QColor &) override { return false; }
    QString file(const Dialogs::FileRequest &) override { return {}; }
};

struct Shot
{
    const char *file; // picture name, without ".png"
    const char *action; // the main window's action that opens the screen
};

// In the guide's order.
const Shot Shots[] = {
    {"calendar", "eCalendar"},
    {"basicinf", "eBasicInf"},
    {"employee", "eMtEmployee"},
    {"pattern", "eMtPattern"},
    {"shiftspec", "eShiftSpec"},
    {"timeclock", "eTimeClock"},
    {"timecard", "eTimeCard"},
    {"summary", "eSumNitiji"},
    {"backup", "edbBackup"},
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir temporary;
    const QString home = argc == 3 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(home).filePath(QStringLiteral(".local/share")).toLocal8Bit());
    qputenv("XDG_DOCUMENTS_DIR", QDir(home).filePath(QStringLiteral("ドキュメント")).toLocal8Bit());
    TGuardedApplication app(argc, argv);
    if (argc < 2 || argc > 3 || !QDir().mkpath(home)) {
        std::fprintf(stderr, "usage: guide_shots <folder> [<home>]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    setApplicationIdentity();
    installLocaleConventions();

    registerProgramScreens();

    LookingResponder responder;
    Dialogs::setResponder(&responder);
    createStartupForms();
    fmAMain->resize(1280, 800);
    fmAMain->show();
    settle();

    QString current;
    int failures = 0;
    bool dialogTaken = false;
    auto save = [&](const QImage &image) {
        const QString path = out.filePath(current + QStringLiteral(".png"));
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
    };
    // A dialog the action opens is pictured instead of the window, then
    // closed without a change.
    auto takeDialog = [&](QDialog *dialog) {
        dialog->show();
        settle();
        save(dialog->grab().toImage());
        dialogTaken = true;
        dialog->reject(); // as the user's キャンセル
        return int(QDialog::Rejected);
    };
    fmAMain->setModalRunner(takeDialog);
    Dialogs::setModalRunner(takeDialog);

    for (const Shot &shot : Shots) {
        current = QString::fromLatin1(shot.file);
        auto *action = fmAMain->findChild<QAction *>(QString::fromLatin1(shot.action));
        if (!action) {
            std::fprintf(stderr, "no action %s\n", shot.action);
            ++failures;
            continue;
        }
        dialogTaken = false;
        action->trigger();
        settle();
        if (!dialogTaken)
            save(fmAMain->grab().toImage());
        std::printf("%s\n", shot.file);
    }

    fmAMain->setModalRunner([](QDialog *) { return 0; });
    Dialogs::setModalRunner({});
    destroyStartupForms();
    Dialogs::setResponder(nullptr);
    return failures == 0 ? 0 : 1;
}
