/*
 * Installs three factory lambdas that build a screen or dialog only when called with an owner
 * widget. Each also sets that form's global pointer, and the planned-shift screen has its reports
 * registered before it is handed back.
 */
#include "shiftplan/ShiftPlanRegistration.h"

#include "shell/HostedScreens.h"
#include "shell/ShellStartup.h"
#include "shiftplan/StSpecPrintKit.h"
#include "shiftplan/uColorDlg.h"
#include "shiftplan/uSelectptn.h"
#include "shiftplan/uStSpec.h"

void registerShiftPlanScreens()
{
    hostedScreens().createStSpec = [](QWidget *owner) -> TfmStSpecService * {
        auto *screen = new TfmStSpec(owner);
        fmStSpec = screen;
        registerShiftTableReports(screen);
        return screen;
    };
    shiftPlanScreens().createSelectptn = [](QWidget *owner) -> TfmSelectptnService * {
        auto *chooser = new TfmSelectptn(owner);
        fmSelectptn = chooser;
        return chooser;
    };
    startupDialogs().createColorList = [](QWidget *owner) { fmColorDlg = new TfmColorDlg(owner); };
}
