/*
 * Registers the printouts of the hour-summary screen with ReportDispatch, each under its Japanese
 * name with a routine that runs the matching print method and passes on its result. The first
 * eight names are written out in full; the summary tables are registered in a loop that runs once
 * for planned and once for actual figures and builds the names from the side.
 */
#include "reports/uSmTable.h"

#include "controls/ReportDispatch.h"

#include <QPointer>

void registerSmTableReports(TfmSmtable *screen)
{
    // Copied into every routine. It turns null when the screen is destroyed, so the registrations
    // may outlive the screen.
    const QPointer<TfmSmtable> target(screen);
    // A routine of a screen that is gone records nothing.
    auto add = [target](const char *name, auto call) {
        // The call is captured by value because the routine runs long after add has returned. With
        // a null target it is not made and the result is false.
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
    // Ten names for each side, twenty in all.
    for (bool actual : {false, true}) {
        const QString side = actual ? QStringLiteral("【実績】") : QStringLiteral("【予定】");
        auto put = [&](const QString &name, auto call) {
            // The loop variable is captured by value, so each routine keeps its own side; put
            // itself is used only within the iteration.
            ReportDispatch::registerReport(name, [target, call, actual]() -> bool { return target && call(*target, actual); });
        };
        put(QStringLiteral("月集計表") + side + QStringLiteral("A4横"),
            [](TfmSmtable &s, bool a) { return s.PrintMonthSummary(a, false); });
        put(QStringLiteral("月集計表") + side + QStringLiteral("A3縦"),
            [](TfmSmtable &s, bool a) { return s.PrintMonthSummary(a, true); });
        put(QStringLiteral("年集計表") + side + QStringLiteral("A4横"),
            [](TfmSmtable &s, bool a) { return s.PrintYearSummary(a, false); });
        put(QStringLiteral("年集計表") + side + QStringLiteral("A3縦"),
            [](TfmSmtable &s, bool a) { return s.PrintYearSummary(a, true); });
        put(QStringLiteral("月次集計表") + side + QStringLiteral("A4横"),
            [](TfmSmtable &s, bool a) { return s.PrintEmployeeMonthlySummary(a); });
        put(QStringLiteral("月次集計表") + side + QStringLiteral("A4横（全員）"),
            [](TfmSmtable &s, bool a) { return s.PrintEmployeeMonthlySummaryAll(a); });
        put(QStringLiteral("パターン集計表") + side + QStringLiteral("A4横"),
            [](TfmSmtable &s, bool a) { return s.PrintPatternSummary(a, false); });
        put(QStringLiteral("パターン集計表") + side + QStringLiteral("A3縦"),
            [](TfmSmtable &s, bool a) { return s.PrintPatternSummary(a, true); });
        put(QStringLiteral("部門集計表") + side + QStringLiteral("A4横"),
            [](TfmSmtable &s, bool a) { return s.PrintSectionSummary(a); });
        put(QStringLiteral("所属集計表") + side + QStringLiteral("A4横"),
            [](TfmSmtable &s, bool a) { return s.PrintBelongSummary(a); });
    }
}
