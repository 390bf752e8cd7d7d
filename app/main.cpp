#include "ProgramScreens.h"
#include "platform/Locale.h"
#include "platform/SoundOutput.h"
#include "shell/GuardedApplication.h"
#include "shell/ShellStartup.h"
#include "shell/uAMain.h"

int main(int argc, char **argv)
{
    if (answerTerminalOptions(argc, argv))
        return 0;
    loadFontConfigurationAhead();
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
