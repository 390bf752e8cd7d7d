#include "reports/ReportScreens.h"

#include "reports/uSmYojitu.h"
#include "shell/HostedScreens.h"

void registerReportScreens()
{
    hostedScreens().createSmYojitu = [](QWidget *owner) -> TfmSmYojituService * { return new TfmSmYojitu(owner); };
}
