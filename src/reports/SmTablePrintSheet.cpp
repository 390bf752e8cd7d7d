/*
 * Draws the attendance sheet for a closing period and sends it to print in A4 landscape, with
 * either planned or actual figures. The two print methods choose the period and the employees and
 * pass a callback; DrawAttendanceSheetPage then loads one employee's data, draws the frame, a text
 * line for each day and a total line. drawSheetLine fills both kinds of line from a summary row.
 * The actual flag travels unchanged down this path, so the document name, the frame and the
 * figures agree.
 */
#include "reports/SmTablePrintKit.h"
#include "reports/uSmTable.h"

#include "controls/PeriodPicker.h"
#include "controls/PrevX.h"
#include "controls/Printers.h"
#include "controls/ReportProtocol.h"
#include "controls/ShiftPaper.h"
#include "core/ClosingPeriods.h"
#include "core/Globals.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/DelphiFormat.h"
#include "platform/db/DbTable.h"

#include <QComboBox>

using namespace SmTablePrint;

namespace {

TDocumentSpec attendanceSheetSpec(bool actual)
{
    return {actual ? QStringLiteral("出勤表【実績】Ａ４横") : QStringLiteral("出勤表【予定】Ａ４横"),
        Printers::DMPAPER_A4, Printers::DMORIENT_LANDSCAPE, 0};
}

// Day cells and total cells of the sheet on text line y.
void drawSheetLine(TPrevX &prev, const TSummaryRow &row, bool total, bool actual, int y)
{
    const bool later = CurrentBasicInf.Later;
    // The planned and done lists run parallel and share their index with hourRight below. A
    // further hours column needs an entry in all three and a higher loop bound.
    const char *const planned[] = {"Allo1Time", "Allo2Time", "Allo3Time", "Allo4Time", "TotalTime"};
    const char *const done[] = {"KAllo1Time", "KAllo2Time", "KAllo3Time", "KAllo4Time", "KTotalTime"};
    const char *const *hours = actual ? done : planned;
    const char *const money[][2] = {{"Pay", "KPay"}, {"ComExp", "KComExp"}, {"Adjust", "KAdjust"}, {"Wages", "KWages"}};
    if (total) {
        prev.TextCenter(0, 250, y, QStringLiteral("合計"));
        prev.TextRight(560, 654, y, 0, hoursText(row.number("Jogai")));
        prev.TextRight(660, 734, y, 0, row.plainNumber("SumVacation"));
        prev.TextRight(940, 1034, y, 0, hoursText(row.number("KBreakTime")));
        // F1 and F2 are counts of days on the total row, so they are printed as numbers. On a day
        // row a value of 1 becomes a mark instead.
        prev.TextRight(1040, 1084, y, 0, fit(QStringLiteral("%2s"), row.plainNumber("F1")));
        prev.TextRight(1090, 1134, y, 0, fit(QStringLiteral("%2s"), row.plainNumber("F2")));
    } else {
        if (row.value("Holiday").toBool())
            prev.TextCenter(170, 250, y, QStringLiteral("休"));
        prev.TextCenter(250, 360, y, row.text("Shift"));
        // A day without planned hours keeps these cells blank instead of showing zero times.
        if (row.number("TotalTime") != 0) {
            prev.TextOut(373, y, fit(QStringLiteral("%5s"), HoursTextToTime(row.plainNumber("StartTime"), later)));
            prev.TextOut(473, y, fit(QStringLiteral("%5s"), HoursTextToTime(row.plainNumber("EndTime"), later)));
            prev.TextRight(560, 654, y, 0, hoursText(row.number("Jogai")));
        }
        prev.TextCenter(660, 740, y, row.text("Vacation"));
        // Equal start and end mean that no actual times exist. Comparing the two, instead of
        // testing for zero, still prints a start of 0 when the end differs.
        if (row.number("KEndTime") != row.number("KStartTime")) {
            prev.TextOut(755, y, fit(QStringLiteral("%5s"), HoursToTimeText(later, row.number("KStartTime"))));
            prev.TextOut(855, y, fit(QStringLiteral("%5s"), HoursToTimeText(later, row.number("KEndTime"))));
        }
        prev.TextRight(940, 1034, y, 0, hoursText(row.number("KBreakTime")));
        if (row.number("F1") == 1)
            prev.TextCenter(1040, 1090, y, QStringLiteral("遅"));
        if (row.number("F2") == 1)
            prev.TextCenter(1090, 1140, y, QStringLiteral("早"));
        prev.TextOut(2350, y, fit(QStringLiteral("%-22.22s"), row.text("Note")));
    }
    // Right edges of the columns; each cell starts 100 units further left, so the first one spans
    // 1154 to 1254. The money cells below are 150 wide.
    const int hourRight[] = {1254, 1374, 1494, 1614, 1754};
    for (int i = 0; i < 5; ++i)
        prev.TextRight(hourRight[i] - 100, hourRight[i], y, 0, hoursText(row.number(hours[i])));
    const int moneyRight[] = {1914, 2044, 2174, 2334};
    for (int i = 0; i < 4; ++i)
        prev.TextRight(moneyRight[i] - 150, moneyRight[i], y, 0, moneyText(row.number(money[i][actual ? 1 : 0])));
}

} // namespace

bool TfmSmtable::DrawAttendanceSheetPage(const QString &code, bool actual, TReportDocument &doc)
{
    const QDate date = DateTimePicker5->date();
    TDailyPage page;
    // Without page data nothing is drawn, and the false result tells the caller so.
    if (!startDailyPage(code, date, doc, page))
        return false;
    TPrevX &prev = doc.prev();
    const auto &[period, summary, shop, employee, frame, w] = page;
    // The title takes year and month from the chosen date, not from the period's bounds: 15 March
    // 2024 gives 2024年3月度 whatever day the period starts on.
    const QString title = QStringLiteral("%1年%2月度 出勤表").arg(date.year()).arg(date.month());
    DrawPersonalSheetFrame(doc, code, false, actual, title, period.Start, period.End);
    const int days = page.days();
    for (int i = 1; i <= days; ++i) {
        const QDate day = period.Start.addDays(i - 1);
        // Lines are 44 units apart: day 1 is at 419 and day 31 at 1739, which leaves room for the
        // total at 1791.
        const int y = 375 + 44 * i;
        ShiftPaper::useFont(prev, 9, Qt::black);
        prev.TextOut(20, y, fit(QStringLiteral("%5.5s"), Delphi::formatDateTime(QStringLiteral("m/dd"), day)));
        prev.TextOut(125, y, fit(QStringLiteral("%-2.2s"), Delphi::dayName(day)));
        // A day missing from the summary still shows its date and weekday; only its cells stay
        // empty.
        const auto found = summary.days.constFind(day);
        if (found != summary.days.cend())
            drawSheetLine(prev, *found, false, actual, y);
    }
    if (summary.total) {
        ShiftPaper::useFont(prev, 9, Qt::black);
        drawSheetLine(prev, *summary.total, true, actual, 1791);
    }
    return true;
}

bool TfmSmtable::PrintAttendanceSheet(bool actual)
{
    return printOneEmployee(ComboBox4, closingPeriodOf(DateTimePicker5->date()), attendanceSheetSpec(actual),
        [this, actual](const QString &code, TReportDocument &doc) {
            return DrawAttendanceSheetPage(code, actual, doc);
        });
}

bool TfmSmtable::PrintAttendanceSheetAll(bool actual)
{
    // The count falls back to 0 when the data module or its employee table does not exist.
    const int employees = dm1 && dm1->tbEmployee ? dm1->tbEmployee->recordCount() : 0;
    return printAllEmployees(closingPeriodOf(DateTimePicker5->date()), attendanceSheetSpec(actual), employees, true,
        [this, actual](const QString &code, TReportDocument &doc) {
            return DrawAttendanceSheetPage(code, actual, doc);
        });
}
