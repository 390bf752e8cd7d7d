/*
 * Links seven report titles to the print methods of one shift-plan screen. Every title gets a
 * routine that forwards to a method of the screen and returns its bool result, or false once the
 * screen no longer exists. PrintDailyTable and PrintPersonalTable each serve two titles, told
 * apart by the number passed.
 */
#include "shiftplan/StSpecPrintKit.h"
#include "shiftplan/uStSpec.h"

#include "controls/ReportDispatch.h"

#include <QPointer>

void registerShiftTableReports(TfmStSpec *screen)
{
    // A QPointer becomes null when its object is destroyed, so the copies held by the registered
    // routines can outlive the screen.
    const QPointer<TfmStSpec> target(screen);
    // A routine of a screen that is gone records nothing.
    auto routine = [target](auto call) { return [target, call]() -> bool { return target && call(*target); }; };
    ReportDispatch::registerReport(
        QStringLiteral("日別シフト表　A4横"), routine([](TfmStSpec &s) { return s.PrintDailyTable(0); }));
    ReportDispatch::registerReport(
        QStringLiteral("日別シフト表　A3縦"), routine([](TfmStSpec &s) { return s.PrintDailyTable(1); }));
    ReportDispatch::registerReport(
        QStringLiteral("日別シフト表　A4縦"), routine([](TfmStSpec &s) { return s.PrintDailyTableA4Portrait(); }));
    ReportDispatch::registerReport(QStringLiteral("日別シフト表　A3縦（複数日）"),
        routine([](TfmStSpec &s) { return s.PrintDailyTableMultiDay(); }));
    ReportDispatch::registerReport(
        QStringLiteral("個人別シフト表　A4縦"), routine([](TfmStSpec &s) { return s.PrintPersonalTable(0); }));
    ReportDispatch::registerReport(
        QStringLiteral("個人別シフト表　A4縦（全員）"), routine([](TfmStSpec &s) { return s.PrintPersonalTable(1); }));
    ReportDispatch::registerReport(
        QStringLiteral("月シフト表　A4横"), routine([](TfmStSpec &s) { return s.PrintMonthShiftTable(); }));
}
