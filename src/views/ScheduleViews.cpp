/*
 * Fills the hosted-screen factories for the month and week views and registers a print handler for
 * each of their reports. Nothing is created or printed here: the factories and handlers run when
 * called later. A handler then looks up the current screen through its global pointer and passes
 * fixed arguments to one of its print methods.
 */
#include "views/ScheduleViews.h"

#include "controls/ReportDispatch.h"
#include "shell/HostedScreens.h"
#include "views/uStMonth.h"
#include "views/uStWeek.h"

namespace {

// A report of a view that does not exist (yet) records nothing.
template<typename Screen, typename Service, typename Call> void addReport(const char *name, Service *&global, Call call)
{
    // The pointer is captured by reference, so a screen opened or replaced after registration is
    // still found; the variable itself must outlive the handler. A null pointer or another screen
    // type makes the cast null, and the handler returns false.
    ReportDispatch::registerReport(QString::fromUtf8(name), [&global, call]() -> bool {
        auto *screen = dynamic_cast<Screen *>(global);
        return screen && call(*screen);
    });
}

} // namespace

void registerScheduleViews()
{
    hostedScreens().createStMonth = [](QWidget *owner) -> TfmStMonthService * { return new TfmStMonth(owner); };
    hostedScreens().createStWeek = [](QWidget *owner) -> TfmStWeekService * { return new TfmStWeek(owner); };

    addReport<TfmStMonth>(
        "月間シフト表【勤務と時刻】　A3横", fmStMonth, [](TfmStMonth &s) { return s.PrintMonthTableA3(0); });
    addReport<TfmStMonth>(
        "月間シフト表【時刻】　A3横", fmStMonth, [](TfmStMonth &s) { return s.PrintMonthTableA3(1); });
    addReport<TfmStMonth>(
        "半月シフト表【前月】　A4縦", fmStMonth, [](TfmStMonth &s) { return s.PrintHalfMonthTable(0); });
    addReport<TfmStMonth>(
        "半月シフト表【後月】　A4縦", fmStMonth, [](TfmStMonth &s) { return s.PrintHalfMonthTable(1); });
    addReport<TfmStMonth>("月間シフト表【時刻】　A4横", fmStMonth, [](TfmStMonth &s) { return s.PrintMonthTableA4(); });

    addReport<TfmStWeek>("週間シフト表　A4縦", fmStWeek, [](TfmStWeek &s) { return s.PrintWeekTable(); });
    // The first argument is 0 for the one-week titles and 1 for the two-week ones; the second is 1
    // where the title says everyone.
    addReport<TfmStWeek>(
        "個人の１週間シフト表　A4横", fmStWeek, [](TfmStWeek &s) { return s.PrintPersonalWeekTables(0, 0); });
    addReport<TfmStWeek>(
        "個人の１週間シフト表　A4横（全員）", fmStWeek, [](TfmStWeek &s) { return s.PrintPersonalWeekTables(0, 1); });
    addReport<TfmStWeek>(
        "個人の２週間シフト表　A4横", fmStWeek, [](TfmStWeek &s) { return s.PrintPersonalWeekTables(1, 0); });
    addReport<TfmStWeek>(
        "個人の２週間シフト表　A4横（全員）", fmStWeek, [](TfmStWeek &s) { return s.PrintPersonalWeekTables(1, 1); });
}
