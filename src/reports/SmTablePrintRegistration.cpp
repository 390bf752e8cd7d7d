#include "reports/uSmTable.h"

#include "controls/ReportDispatch.h"

#include <QPointer>

void registerSmTableReports(TfmSmtable *screen)
{
    const QPointer<TfmSmtable> target(screen);
    // A routine of a screen that is gone records nothing.
    auto add = [target](const char *name, auto call) {
        ReportDispatch::registerReport(
            QString::fromUtf8(name), [target, call]() -> bool { return target && call(*target); });
    };
    add("出勤表【予定】A4横", [](TfmSmtable &s) { return s.PrintAttendanceSheet(false); });
    add("出勤表【実績】A4横", [](TfmSmtable &s) { return s.PrintAttendanceSheet(true); });
    add("出勤表【予定】A4横（全員）", [](TfmSmtable &s) { return s.PrintAttendanceSheetAll(false); });
    add("出勤表【実績】A4横（全員）", [](TfmSmtable &s) { return s.PrintAttendanceSheetAll(true); });
    add("勤怠報告書　A4縦", [](TfmSmtable &s) { return s.PrintAttendanceReport(); });
    add("勤怠報告書　A4縦（全員）", [](TfmSmtable &s) { return s.PrintAttendanceReportAll(); });
    add("出勤簿　A4縦", [](TfmSmtable &s) { return s.PrintAttendanceRegister(); });
    add("出勤簿　A4縦（全員）", [](TfmSmtable &s) { return s.PrintAttendanceRegisterAll(); });
}
