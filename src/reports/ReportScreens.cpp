/*
 * Installs the two factories for the report screens; creating the hour-summary screen also points
 * fmSmtable at it and registers its reports.
 */
#include "reports/ReportScreens.h"

#include "reports/uSmTable.h"
#include "reports/uSmYojitu.h"
#include "shell/HostedScreens.h"

void registerReportScreens()
{
    hostedScreens().createSmtable = [](QWidget *owner) -> TfmSmtableService * {
        auto *screen = new TfmSmtable(owner);
        fmSmtable = screen;
        registerSmTableReports(screen);
        return screen;
    };
    hostedScreens().createSmYojitu = [](QWidget *owner) -> TfmSmYojituService * { return new TfmSmYojitu(owner); };
}
