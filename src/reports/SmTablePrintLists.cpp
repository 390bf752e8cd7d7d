/*
 * Prints the month and year list reports from the screen's grids, and the twelve-month sheet of
 * one or all employees. The two lists go through printEmployeeList, which hands printGridList one
 * callback for the page header and one for a text line, so their figures are whatever the grids
 * hold when printing starts. The monthly sheet instead has its rows built for each employee and
 * sets them into the frame of DrawPersonalSheetFrame. Header and line code keep their own literal
 * x positions, so a column that moves has to be moved in both.
 */
#include "reports/SmTableGrids.h"
#include "reports/SmTablePrintKit.h"
#include "reports/SmTableQueries.h"
#include "reports/uSmTable.h"

#include "controls/PeriodPicker.h"
#include "controls/PrevX.h"
#include "controls/Printers.h"
#include "controls/ReportParts.h"
#include "controls/ReportProtocol.h"
#include "controls/ShiftPaper.h"
#include "controls/StrGridEx.h"
#include "core/ClosingPeriods.h"
#include "core/Lookups.h"
#include "core/SlotList.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/DelphiFormat.h"
#include "platform/db/DbTable.h"
#include "shell/uProgBar.h"

#include <QComboBox>
#include <QRadioButton>

using namespace SmTablePrint;
using ShiftPaper::line;
using ShiftPaper::useFont;
using ShiftPaper::usePen;

namespace {

double cellNumber(const TStrGridEx *grid, int col, int row)
{
    // Blank or non-numeric text counts as 0, which hoursText and moneyText then print as a blank
    // cell.
    return double(Delphi::strToFloatDef(grid->Cells(col, row).trimmed(), 0));
}

// The title joins name, side and paper: 月集計表 with actual true and a3 false becomes 月集計表【実績】Ａ４横.
// Paper size and orientation follow the same flag, so A3 is portrait and A4 landscape.
TDocumentSpec listSpec(const QString &name, bool actual, bool a3, int zoom)
{
    const QString side = actual ? QStringLiteral("【実績】") : QStringLiteral("【予定】");
    return {name + side + (a3 ? QStringLiteral("Ａ３縦") : QStringLiteral("Ａ４横")),
        a3 ? Printers::DMPAPER_A3 : Printers::DMPAPER_A4,
        a3 ? Printers::DMORIENT_PORTRAIT : Printers::DMORIENT_LANDSCAPE, zoom};
}

// The cells of a month or year summary line from day counts on.
void drawEmployeeFigures(TPrevX &prev, const TStrGridEx *grid, int row, int y)
{
    // The grid columns are taken in three runs: 1 to 8 are counts, 9 to 13 hours, 14 to 17 money.
    // An inserted grid column shifts every later run. These x values repeat those of the captions
    // in DrawSummaryListHeader.
    const int countX[] = {385, 470, 555, 640, 725, 810, 895, 980};
    for (int c = 0; c < 8; ++c)
        prev.TextOut(countX[c], y, fit(QStringLiteral("%4.4s"), grid->Cells(1 + c, row)));
    // The first four match the class captions at 1070 + 160 * c, and the fifth, 1710, is the
    // working hours column.
    const int hourX[] = {1070, 1230, 1390, 1550, 1710};
    for (int c = 0; c < 5; ++c)
        prev.TextOut(hourX[c], y, fit(QStringLiteral("%8.8s"), hoursText(cellNumber(grid, 9 + c, row))));
    // Each pattern pads on the left and cuts at the same width, so amounts line up on the right
    // and cannot run into the next column.
    const struct
    {
        int x;
        const char *pattern;
    } money[] = {{1870, "%11.11s"}, {2085, "%10.10s"}, {2280, "%10.10s"}, {2475, "%11.11s"}};
    for (int c = 0; c < 4; ++c)
        prev.TextOut(money[c].x, y,
            fit(QString::fromLatin1(money[c].pattern), moneyText(cellNumber(grid, 14 + c, row))));
}

} // namespace

// Serves as the page header of printEmployeeList and reads the shop anew on each call. It stays
// above y 225, where printGridList puts the total line of the first page.
void TfmSmtable::DrawSummaryListHeader(
    TReportDocument &doc, bool actual, const QString &title, const QDate &start, const QDate &end, const QString &page)
{
    TPrevX &prev = doc.prev();
    const QColor frame = doc.frameColor();
    const TBasicInf shop = shopInfo();
    usePen(prev, frame, pens(doc).w3);
    // The two rules enclose the caption line, whose text is at y 160.
    line(prev, 0, 140, 2730, 140);
    line(prev, 0, 210, 2730, 210);
    useFont(prev, 20, frame);
    prev.TextCenter(0, 2730, 0, title);
    useFont(prev, 9, frame);
    prev.TextOut(0, 60, QStringLiteral("事業所名：") + shop.StoreName);
    prev.TextOut(0, 100, ReportParts::periodText(actual, start, end));
    prev.TextOut(2090, 100, fit(QStringLiteral("%40.40s"), ReportParts::creationDayText()));
    useFont(prev, 9, frame, true);
    prev.TextOut(2570, 60, page);

    useFont(prev, 10, frame);
    prev.TextOut(0, 160, QStringLiteral("社員番号"));
    prev.TextOut(155, 160, QStringLiteral("社員名"));
    const QString dash = Delphi::format(QStringLiteral("%3s"), {QStringLiteral("-")});
    const struct
    {
        int x;
        QString caption;
        bool actualOnly;
    } counts[] = {{385, QStringLiteral("就業"), false}, {470, QStringLiteral("出勤"), true},
        {555, QStringLiteral("休出"), true}, {640, QStringLiteral("有休"), false}, {725, QStringLiteral("特休"), false},
        {810, QStringLiteral("欠勤"), false}, {895, QStringLiteral("遅刻"), true}, {980, QStringLiteral("早退"), true}};
    // In a planned list the four columns that exist only for actual figures (x 470, 555, 895 and
    // 980) show a dash instead of their caption; the column positions stay the same for both
    // sides.
    for (const auto &c : counts)
        prev.TextOut(c.x, 160, c.actualOnly && !actual ? dash : fit(QStringLiteral("%4s"), c.caption));
    const QStringList captions = ReportParts::allowanceCaptions(shop);
    // Captions are cut to the column width only when Fixwage is off; with it on they are just
    // padded.
    const QString classPattern = shop.Fixwage ? QStringLiteral("%8s") : QStringLiteral("%8.8s");
    // Needs at least four captions in the list, since at() does not check for a missing one in a
    // usable way.
    for (int c = 0; c < 4; ++c)
        prev.TextOut(1070 + 160 * c, 160, fit(classPattern, captions.at(c)));
    prev.TextOut(1710, 160, fit(QStringLiteral("%8s"), QStringLiteral("労働時間")));
    prev.TextOut(1870, 160, fit(QStringLiteral("%11s"), QStringLiteral("日給･時給")));
    prev.TextOut(2085, 160, fit(QStringLiteral("%10s"), QStringLiteral("交通費")));
    prev.TextOut(2280, 160, fit(QStringLiteral("%10s"), QStringLiteral("他手当")));
    prev.TextOut(2475, 160, fit(QStringLiteral("%11s"), QStringLiteral("賃　金")));
}

namespace {

// 月集計表 or 年集計表 of the grid. The year list prints "合計" at x 70, the
// code and the name uncut, and leaves the line of a row without a name empty.
void printEmployeeList(TfmSmtable &screen, const TStrGridEx *grid, const QString &name, bool actual, bool a3,
    const TPeriod &period, const QString &title, bool yearForm)
{
    // The callbacks capture parameters and locals by reference. That holds because printGridList
    // uses them before this function returns; they must not be kept longer.
    TGridList list;
    list.spec = listSpec(name, actual, a3, 50);
    // Lines are 50 apart, so with j counted from 0 the last of 70 lines on a later A3 page is at
    // 230 + 50 * 69 = 3680, and the last of 30 on A4 at 1680.
    list.perPage = a3 ? 70 : 30;
    list.header = [&](TReportDocument &doc, int page, int pages) {
        screen.DrawSummaryListHeader(doc, actual, title, period.Start, period.End, pageText(page, pages));
    };
    list.line = [&](TPrevX &prev, int row, int y, bool total) {
        useFont(prev, 10, Qt::black);
        if (total && yearForm) {
            prev.TextOut(70, y, QStringLiteral("合計"));
        } else if (total) {
            prev.TextOut(0, y, fit(QStringLiteral("%8.8s"), QStringLiteral("合計")));
        } else if (yearForm) {
            // Returning here skips the figures as well. The total line was handled above, so it
            // prints even when its name cell is empty.
            if (grid->Cells(0, row).isEmpty())
                return;
            prev.TextOut(0, y, grid->Cells(MonthCodeCol, row));
            prev.TextOut(155, y, fit(QStringLiteral("%-12s"), grid->Cells(0, row)));
        } else {
            // The code is cut so that it ends before the name at x 155, and the name before the
            // first count at x 385.
            prev.TextOut(0, y, fit(QStringLiteral("%-10.10s"), grid->Cells(MonthCodeCol, row)));
            prev.TextOut(155, y, fit(QStringLiteral("%-12.12s"), grid->Cells(0, row)));
        }
        drawEmployeeFigures(prev, grid, row, y);
    };
    printGridList(grid->RowCount(), list);
}

} // namespace

bool TfmSmtable::PrintMonthSummary(bool actual, bool a3)
{
    const TPeriod period = closingPeriodOf(DateTimePicker6->date());
    // The period goes only into the header; it does not select rows. The title takes the year of
    // the period's start, so a period from 21 December 2023 to 20 January 2024 is headed 2023年度.
    printEmployeeList(*this, TukiGrid, QStringLiteral("月集計表"), actual, a3, period,
        QStringLiteral("%1年度 月集計表").arg(period.Start.year()), false);
    return true;
}

// The title year comes from the picker's date, not from the period's start as in the monthly list,
// so a first closing period that begins in the previous calendar year does not change it.
bool TfmSmtable::PrintYearSummary(bool actual, bool a3)
{
    // The business year from the closing period of its first month in the
    // year of the picker's date, as the tab loads it.
    printEmployeeList(*this, YearGrid, QStringLiteral("年集計表"), actual, a3, DateTimePicker9->period(),
        QStringLiteral("%1年度 年集計表").arg(DateTimePicker9->date().year()), true);
    return true;
}

// Starts a page for every call, also when there are no rows, unlike the TEmployeePage routines,
// which return false and leave no page.
void TfmSmtable::DrawEmployeeMonthlySummaryPage(const QString &code, bool actual, TReportDocument &doc)
{
    const TPeriod period = DateTimePicker7->period();
    QStringList lines;
    // Only a negative result means failure; 0 or more is accepted.
    if (BuildEmployeeMonthlyRows(code, RadioButton5->isChecked(), period.Start, period.End, lines) < 0)
        lines.clear(); // reported; the page shows the frame and blank figures
    startPage(doc);
    TPrevX &prev = doc.prev();
    DrawPersonalSheetFrame(doc, code, true, actual, QStringLiteral("%1年度 月次集計表").arg(period.Start.year()),
        period.Start, period.End);
    useFont(prev, 9, Qt::black);
    // Rows 0 to 11 are the months and row 12 the total, at y 427 + 60 * 12 = 1147.
    for (int i = 0; i < 13; ++i) {
        const int y = 427 + 60 * i;
        if (i == 12)
            prev.TextCenter(0, 300, y, QStringLiteral("合計"));
        // Comes after the total caption, so that caption is printed even when rows are missing.
        if (i >= lines.size())
            continue;
        // Field 0 is the month, 1 to 8 are counts, 9 to 13 hours and 14 to 17 money. Reading with
        // value() turns a missing field into empty text, which ends up blank or 0 instead of out
        // of range.
        const QStringList fields = commaTextItems(lines.at(i));
        if (i < 12)
            prev.TextOut(35, y,
                Delphi::format(QStringLiteral("%6.6s 月"), {QString::number(MonthlyLabel(fields.value(0).toInt()))}));
        for (int c = 0; c < 8; ++c)
            prev.TextOut(310 + 95 * c, y, fit(QStringLiteral("%4.4s"), TextUnlessZero(fields.value(1 + c), QString())));
        auto number = [&](int c) { return double(Delphi::strToFloatDef(fields.value(c), 0)); };
        for (int c = 0; c < 4; ++c)
            prev.TextOut(1070 + 160 * c, y, fit(QStringLiteral("%8.8s"), hoursText(number(9 + c))));
        prev.TextOut(1710, y, fit(QStringLiteral("%10.10s"), hoursText(number(13))));
        prev.TextOut(1905, y, fit(QStringLiteral("%10.10s"), moneyText(number(14))));
        prev.TextOut(2100, y, fit(QStringLiteral("%9.9s"), moneyText(number(15))));
        prev.TextOut(2280, y, fit(QStringLiteral("%9.9s"), moneyText(number(16))));
        prev.TextOut(2530, y, fit(QStringLiteral("%11.11s"), moneyText(number(17))));
    }
}

bool TfmSmtable::PrintEmployeeMonthlySummary(bool actual)
{
    if (!dm1 || !dm1->tbEmployee || dm1->tbEmployee->isEmpty())
        return false;
    // Without a chosen employee it leaves before the document object is created.
    const TMyObj *item = comboObject(ComboBox5, ComboBox5->currentIndex());
    if (!item)
        return false;
    const TDocumentSpec spec = listSpec(QStringLiteral("月次集計表"), actual, false, 50);
    TReportDocument doc(spec.title, spec.paperSize, spec.orientation, spec.zoom);
    DrawEmployeeMonthlySummaryPage(item->Code, actual, doc);
    doc.end();
    return true;
}

bool TfmSmtable::PrintEmployeeMonthlySummaryAll(bool actual)
{
    if (!dm1 || !dm1->tbEmployee || dm1->tbEmployee->isEmpty())
        return false;
    DbTable &employees = *dm1->tbEmployee;
    // The loop moves the cursor of the employee table shared through dm1, so the position is kept
    // here and set back after the last page. Nothing called inside the loop may move that cursor,
    // or employees would be skipped or repeated.
    const int back = employees.recNo();
    TProgBarScope progress(true, employees.recordCount());
    const TDocumentSpec spec = listSpec(QStringLiteral("月次集計表"), actual, false, 50);
    TReportDocument doc(spec.title, spec.paperSize, spec.orientation, spec.zoom);
    int walked = 0;
    for (employees.first(); !employees.eof(); employees.next()) {
        progress.step(++walked);
        DrawEmployeeMonthlySummaryPage(employees.fieldByName(QStringLiteral("Code"))->asString(), actual, doc);
    }
    doc.end();
    employees.setRecNo(back);
    return true;
}
