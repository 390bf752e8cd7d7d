#include "ProgramScreens.h"
#include "platform/Locale.h"
#include "platform/SoundOutput.h"
#include "shell/GuardedApplication.h"
#include "shell/ShellStartup.h"
#include "shell/uAMain.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    if (answerTerminalOptions(argc, argv))
        return 0;
    loadFontConfigurationAhead();
    // The menus stay in the window, where the guide shows them on every
    // desktop; asking the session bus for a desktop-wide menu would also
    // hold the first frame back.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    TGuardedApplication app(argc, argv);
    setApplicationIdentity();
    installLocaleConventions();
    beginStartupWarmUp();

    registerProgramScreens();

    createStartupForms(StartupPace::FirstFrameFirst);
    fmAMain->show();
    const int result = app.exec();
    endStartupWarmUp();
    destroyStartupForms();
    SoundOutput::shutdown();
    return result;
}
