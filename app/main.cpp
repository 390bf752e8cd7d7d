#include "attendance/AttendanceScreens.h"
#include "maintenance/MaintenanceScreens.h"
#include "maintenance/udbConnect.h"
#include "masters/MasterScreens.h"
#include "platform/Locale.h"
#include "platform/SoundOutput.h"
#include "shell/GuardedApplication.h"
#include "shell/ShellStartup.h"
#include "shell/uAMain.h"
#include "reports/ReportScreens.h"
#include "shiftplan/ShiftPlanRegistration.h"
#include "views/ViewScreens.h"

int main(int argc, char **argv)
{
    TGuardedApplication app(argc, argv);
    setApplicationIdentity();
    installLocaleConventions();
    beginStartupWarmUp();

    // Each screen folder registers its screens; the shell stands in for the
    // rest when it creates the start-up forms.
    registerConnectionDialogs();
    registerShiftPlanScreens();
    registerMasterScreens();
    registerAttendanceScreens();
    registerViewScreens();
    registerReportScreens();
    registerMaintenanceScreens();

    createStartupForms(StartupPace::FirstFrameFirst);
    fmAMain->show();
    const int result = app.exec();
    endStartupWarmUp();
    destroyStartupForms();
    SoundOutput::shutdown();
    return result;
}
