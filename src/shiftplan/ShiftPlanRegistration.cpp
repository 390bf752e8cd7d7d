#include "shiftplan/ShiftPlanRegistration.h"

#include "shell/HostedScreens.h"
#include "shell/ShellStartup.h"
#include "shiftplan/uColorDlg.h"
#include "shiftplan/uSelectptn.h"
#include "shiftplan/uStSpec.h"

void registerShiftPlanScreens()
{
    hostedScreens().createStSpec = [](QWidget *owner) -> TfmStSpecService * {
        auto *screen = new TfmStSpec(owner);
        fmStSpec = screen;
        return screen;
    };
    startupDialogs().createPatternChooser = [](QWidget *owner) { fmSelectptn = new TfmSelectptn(owner); };
    startupDialogs().createColorList = [](QWidget *owner) { fmColorDlg = new TfmColorDlg(owner); };
}
