/*
 * Prints the monthly totals per shift pattern, section or affiliation straight from the grids on
 * screen, without a query of its own. Each entry point packs its grid, picker date and captions
 * into one record; a shared routine turns that into a header painter and a line painter, which
 * printGridList calls page by page and row by row. The paper shows whatever the grid holds, so the
 * grid must be filled beforehand with the month and side the arguments name.
 */
#include "reports/SmTablePrintKit.h"
#include "reports/uSmTable.h"

#include "controls/PeriodPicker.h"
#include "controls/PrevX.h"
#include "controls/Printers.h"
#include "controls/ReportParts.h"
#include "controls/ReportProtocol.h"
#include "controls/ShiftPaper.h"
#include "controls/StrGridEx.h"
#include "platform/DelphiFormat.h"

using namespace SmTablePrint;
using ShiftPaper::line;
using ShiftPaper::useFont;
using ShiftPaper::usePen;

namespace {

// One of the three lists of totals per group: shift pattern, section or
// affiliation.
struct TGroupList
{
    const TStrGridEx *grid;
    // Gives the title its year and month and, through its closing period, the printed date range.
    QDate date;
    QString recorderName; // "部門集計", ...
    QString titleTail; // "月度 部門集計表", ...
    QString firstCaption;
    bool actual;
    bool a3;
    // Must stay false for the section and affiliation grids: their column 12 is the hidden text
    // colour and would print as a note.
    bool notes; // the pattern grid's note column
};

// Empty cells, which the grid uses for zero, and unreadable text both count as 0 and so print as
// blanks.
double cellNumber(const TStrGridEx *grid, int col, int row)
{
    return double(Delphi::strToFloatDef(grid->Cells(col, row).trimmed(), 0));
}

// Falls back to an empty caption when the grid has no column set or fewer columns than asked for.
QString gridCaption(const TStrGridEx *grid, int col)
{
    const TGridColumns *columns = grid->GridColumns();
    return columns && col < columns->Count() ? columns->GetItem(col)->Caption() : QString();
}

void printGroupList(const TGroupList &g)
{
    const TPeriod period = closingPeriodOf(g.date);
    const QString title = QStringLiteral("%1年%2").arg(g.date.year()).arg(g.date.month()) + g.titleTail;
    const TBasicInf shop = shopInfo();
    const QStringList classes = ReportParts::allowanceCaptions(shop);
    // Position and pattern for grid columns 7 to 11. Caption and value share the pattern, which
    // pads and cuts to one width, so both end on the same right edge.
    const struct
    {
        int x;
        const char *pattern;
    } tail[] = {{1050, "%11.11s"}, {1245, "%11.11s"}, {1440, "%10.10s"}, {1620, "%10.10s"}, {1800, "%11.11s"}};

    TGridList list;
    const QString side = g.actual ? QStringLiteral("【実績】") : QStringLiteral("【予定】");
    list.spec = {g.recorderName + side + (g.a3 ? QStringLiteral("Ａ３縦") : QStringLiteral("Ａ４横")),
        g.a3 ? Printers::DMPAPER_A3 : Printers::DMPAPER_A4,
        g.a3 ? Printers::DMORIENT_PORTRAIT : Printers::DMORIENT_LANDSCAPE, 0};
    // Has to fit the paper at 50 units a line: the 30th line of page one starts at 290 + 50 * 29 =
    // 1740, the 70th on A3 at 3740.
    list.perPage = g.a3 ? 70 : 30;
    // This closure and the line painter capture locals by reference, which holds because
    // printGridList runs them before this function returns.
    list.header = [&](TReportDocument &doc, int page, int pages) {
        TPrevX &prev = doc.prev();
        const QColor frame = doc.frameColor();
        useFont(prev, 20, frame);
        prev.TextCenter(0, 2730, 0, title);
        usePen(prev, frame, pens(doc).w3);
        line(prev, 0, 140, 2730, 140);
        line(prev, 0, 210, 2730, 210);
        useFont(prev, 9, frame);
        prev.TextOut(0, 60, fit(QStringLiteral("%-40.40s"), shop.StoreName));
        prev.TextOut(0, 100, ReportParts::periodText(g.actual, period.Start, period.End));
        prev.TextOut(2090, 100, fit(QStringLiteral("%40.40s"), ReportParts::creationDayText()));
        useFont(prev, 9, frame, true);
        prev.TextOut(2570, 60, pageText(page, pages));
        useFont(prev, 10, frame);
        prev.TextOut(0, 160, g.firstCaption);
        prev.TextOut(210, 160, fit(QStringLiteral("%5.5s"), QStringLiteral("就業")));
        prev.TextOut(310, 160, fit(QStringLiteral("%5.5s"), QStringLiteral("出勤")));
        for (int c = 0; c < 4; ++c)
            prev.TextOut(410 + 160 * c, 160, fit(QStringLiteral("%9.9s"), classes.at(c)));
        for (int c = 0; c < 5; ++c)
            prev.TextOut(tail[c].x, 160, fit(QString::fromLatin1(tail[c].pattern), gridCaption(g.grid, 7 + c)));
        if (g.notes)
            prev.TextOut(2010, 160, fit(QStringLiteral("%-40s"), gridCaption(g.grid, 12)));
    };
    list.line = [&](TPrevX &prev, int row, int y, bool total) {
        const TStrGridEx *grid = g.grid;
        useFont(prev, 10, Qt::black);
        if (total) {
            prev.TextOut(60, y, QStringLiteral("合計"));
        } else {
            // The pattern list leaves the line of a row without a name empty.
            if (g.notes && grid->Cells(0, row).isEmpty())
                return;
            prev.TextOut(10, y, grid->Cells(0, row));
        }
        // The third section of the format is a blank, so a day count of 0 leaves its place empty.
        const QString days = total ? QStringLiteral("##0;; ") : QStringLiteral("###0;; ");
        for (int c = 0; c < 2; ++c)
            prev.TextOut(210 + 100 * c, y,
                fit(QStringLiteral("%5.5s"), Delphi::formatFloat(days, cellNumber(grid, 1 + c, row))));
        for (int c = 0; c < 4; ++c)
            prev.TextOut(410 + 160 * c, y, fit(QStringLiteral("%9.9s"), hoursText(cellNumber(grid, 3 + c, row))));
        for (int c = 0; c < 5; ++c) {
            const double value = cellNumber(grid, 7 + c, row);
            // Only column 7 holds hours, columns 8 to 11 hold amounts: 7.5 prints as 7.50 in the
            // first, 12345 as 12,345 in the others.
            prev.TextOut(tail[c].x, y, fit(QString::fromLatin1(tail[c].pattern), c == 0 ? hoursText(value) : moneyText(value)));
        }
        if (g.notes && !total)
            prev.TextOut(2010, y, fit(QStringLiteral("%-40.40s"), grid->Cells(12, row)));
    };
    printGridList(g.grid->RowCount(), list);
}

} // namespace

bool TfmSmtable::PrintSectionSummary(bool actual)
{
    // The closing flags are actual, a3 and notes, in field order; two swapped ones would still
    // compile.
    printGroupList({StrGridEx1, BumonTimePicker->date(), QStringLiteral("部門集計"), QStringLiteral("月度 部門集計表"),
        QStringLiteral("部門"), actual, false, false});
    return true;
}

bool TfmSmtable::PrintBelongSummary(bool actual)
{
    printGroupList({StrGridEx2, DateTimePicker1->date(), QStringLiteral("所属集計"), QStringLiteral("月度 所属集計表"),
        QStringLiteral("所属"), actual, false, false});
    return true;
}

bool TfmSmtable::PrintPatternSummary(bool actual, bool a3)
{
    // The only list with a choice of paper and with notes, hence the a3 argument and the final
    // true.
    printGroupList({PatternGrid, DateTimePicker8->date(), QStringLiteral("パターン集計表"),
        QStringLiteral("月度 パターン集計表"), QStringLiteral("勤務区分"), actual, a3, true});
    return true;
}
