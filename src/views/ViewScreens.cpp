/*
 * Connects the view classes to the shell through factories and report callbacks; the lambdas here
 * create or print nothing until they are called.
 */
#include "views/ViewScreens.h"

#include "controls/ReportDispatch.h"
#include "shell/HostedScreens.h"
#include "views/ScheduleViews.h"
#include "views/uStHope.h"
#include "views/uStMail.h"

void registerViewScreens()
{
    hostedScreens().createStHope = [](QWidget *owner) -> TfmStHopeService * { return new TfmStHope(owner); };
    ReportDispatch::registerReport(QStringLiteral("希望シフト表　A4縦"), [] {
        // The cast gives null when no such form is open, and the report then returns false without
        // printing.
        auto *hope = dynamic_cast<TfmStHope *>(fmStHope);
        return hope && hope->PrintHopeTable(true);
    });
    ReportDispatch::registerReport(QStringLiteral("希望シフト表　A4縦（白紙）"), [] {
        auto *hope = dynamic_cast<TfmStHope *>(fmStHope);
        return hope && hope->PrintHopeTable(false);
    });
    registerScheduleViews();
    hostedScreens().createStMail = [](QWidget *owner) -> TfmStMailService * { return fmStMail = new TfmStMail(owner); };
}
