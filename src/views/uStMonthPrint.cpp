// The month view's printouts: the whole month on A3 landscape (shifts and
// times, or times only), half a month on A4 portrait and the whole month on
// A4 landscape. They read the month grid as the screen shows it.

#include "views/uStMonth.h"

#include "controls/PeriodPicker.h"
#include "controls/PrevX.h"
#include "controls/Printers.h"
#include "controls/ReportParts.h"
#include "controls/ReportProtocol.h"
#include "controls/ShiftPaper.h"
#include "controls/StrGridEx.h"
#include "core/ColorUtils.h"
#include "core/Globals.h"
#include "core/TimeCalc.h"
#include "platform/DelphiFormat.h"
#include "views/ViewKit.h"

using namespace ShiftPaper;
using namespace ViewPrint;

namespace {

// Draws the month grid onto report pages at fixed coordinates, with headings and totals taken from
// the grid's cell texts and the shifts from its TObjMonth records. The TfmStMonth methods at the
// end each create a MonthPrinter, whose print method opens a document, calls start for the shared
// colour, pen rate and stored settings, and sets m_prev before any drawing. The A3 and half-month
// reports then page through printPaged, rows first and frame last, while the A4 landscape report
// runs its own loop with the frame first. The two-shift flag switches row heights, rows per page
// and cell contents throughout, so these must be changed together.
QString fmt(const char *pattern, const QString &value)
{
    return Delphi::format(QString::fromLatin1(pattern), {value});
}

QString pageText(int page, int pages)
{
    return Delphi::format(QStringLiteral("Page:%2d/%2d"), {page, pages});
}

// Rounds up and returns at least 1: 16 rows at 15 to a page give 30 / 15 = 2, and no rows give 14
// / 15 = 0, raised to 1.
int pageCount(int rows, int perPage)
{
    return qMax(1, (rows + perPage - 1) / perPage);
}

// The employee rows first to last, perPage to a page: each drawn at its line
// j (1 for the first of a page), the page's frame and header drawn after its
// last row.
template<typename Row, typename Page>
void printPaged(TReportDocument &doc, int first, int last, int perPage, Row drawRow, Page drawPage)
{
    // The total must be known up front because each page prints it next to its own number.
    const int pages = pageCount(last - first + 1, perPage);
    int j = 0;
    int page = 1;
    for (int r = first; r <= last; ++r) {
        drawRow(r, ++j);
        // A page is closed when it is full or the rows run out. A new one is opened only if rows
        // remain, so 30 rows at 15 to a page end after page 2 without a blank third. Drawing the
        // frame after the rows puts its lines on top of the cells' background fills.
        if (j == perPage || r == last) {
            drawPage(page, pages);
            if (r < last) {
                doc.newPage();
                j = 0;
                ++page;
            }
        }
    }
}

// The event memo of a day printed top to bottom in up to three columns of
// vertical text. xs: the x of the first line for one, two and three or more
// lines; step: the distance between lines (to the left).
struct TEventLayout
{
    // The width a line may take when wrapNote breaks the memo, measured at wrapPoints or, if that
    // is 0, at points.
    int widthPixels;
    int points;
    int xOne;
    int xTwo;
    int xThree;
    int step;
    // The y at which each of the lines starts; it is the same for all of them.
    int y;
    int threePoints = 0; // the size for three or more lines; 0: points
    // The width handed to TextOutEx for three or more lines; one or two lines use 100.
    int threeWidth = 100;
    int threeStep = 0; // the step for three or more lines; 0: step
    int wrapPoints = 0; // the size the lines are wrapped at; 0: points
};

void drawEvent(TPrevX &prev, const QString &memo, int dayX, const TEventLayout &l)
{
    if (memo.isEmpty())
        return;
    const QStringList lines = wrapNote(memo, l.widthPixels, l.wrapPoints > 0 ? l.wrapPoints : l.points);
    if (lines.isEmpty())
        return;
    const int n = int(lines.size());
    // Lines after the third are dropped. The choice of size, width and step goes by n, the full
    // number of lines, so a memo of five lines is set like one of three.
    const int shown = qMin(n, 3);
    const int points = n >= 3 && l.threePoints > 0 ? l.threePoints : l.points;
    const int width = n >= 3 ? l.threeWidth : 100;
    useVerticalFont(prev, points, Qt::black);
    // The first line stands rightmost and the next ones follow to its left. With the half-month
    // layout, three lines in the first day column start at x 342, 312 and 282, inside the cell
    // from 244 to 345.
    const int x0 = dayX + (n == 1 ? l.xOne : n == 2 ? l.xTwo : l.xThree);
    const int step = n >= 3 && l.threeStep > 0 ? l.threeStep : l.step;
    for (int i = 0; i < shown; ++i)
        prev.TextOutEx(x0 - step * i, l.y, 270, width, lines.at(i));
}

// Draws one report from the live grid. It keeps references to the form and its StrGridEx1, so both
// must exist before it is constructed and must outlive it. The fields f, p and basics hold usable
// values only after start.
class MonthPrinter
{
public:
    explicit MonthPrinter(TfmStMonth &screen) : s(screen), g(*screen.StrGridEx1) { }

    bool printA3(int kind);
    bool printHalf(int half);
    bool printA4();

private:
    TfmStMonth &s;
    TStrGridEx &g;
    QColor f;
    int p = 3;
    TStoredBasics basics;

    int lastRow() const { return g.RowCount() - 1; }
    QDate dateOf(int col) const { return s.columnDate(col); }
    QColor noShiftColor() const { return toQColor(printedNoShiftColor(basics.shNoFontColor)); }
    // Fills the values the drawing methods share. m_prev is not set yet at this point, so nothing
    // that goes through prevOf may be called from here; the print methods set it right afterwards.
    void start(TReportDocument &doc)
    {
        doc.begin();
        f = doc.frameColor();
        p = doc.settings().penRate;
        basics = storedBasics();
    }
    // The two halves are joined without a separator, because the brackets and the wave dash belong
    // to the patterns: the defaults give "< 4月1日(火)～" followed by "4月30日(水) >". A changed setting
    // has to bring its own punctuation.
    QString periodLine(
        const char *section, const QString &startDefault, const QString &endDefault, int firstCol, int lastCol) const
    {
        return Delphi::formatDateTime(setting(section, "SMonthlyday", startDefault), dateOf(firstCol))
            + Delphi::formatDateTime(setting(section, "EMonthlyday", endDefault), dateOf(lastCol));
    }
    // The title's month comes from the date box, whereas periodLine uses the dates of the columns.
    QString title(const char *key, const QString &fallback) const
    {
        return Delphi::formatDateTime(setting("Print", key, fallback), s.DspWeekMonth->date());
    }
    // Like vline and dotted, this sets its own pen before drawing, so lines do not depend on what
    // was drawn before. The pen stays set afterwards.
    void hline(int width, int x1, int x2, int y)
    {
        usePen(prevOf(), f, width);
        line(prevOf(), x1, y, x2, y);
    }
    void vline(int width, int x, int y1, int y2)
    {
        usePen(prevOf(), f, width);
        line(prevOf(), x, y1, x, y2);
    }
    void dotted(int x1, int x2, int y)
    {
        usePen(prevOf(), Qt::black, 1, true);
        line(prevOf(), x1, y, x2, y);
    }
    TPrevX &prevOf() { return *m_prev; }
    TPrevX *m_prev = nullptr;

    void drawMonthHead(int width, const QString &period, int page, int pages);
    void drawA3Row(int row, int b, int kind, int H);
    void drawA3Page(int page, int pages, int kind, int N, int H);
    void drawHalfRow(int row, int b, int firstCol, int H);
    void drawHalfPage(int page, int pages, int half, int firstCol, int lastCol, int N, int H);
    void drawA4Page(int page, int pages, int N);
    void drawA4Row(int row, int j);
};

// The head of a month's page as wide as width: the title and the period
// centred, the shop's name, the day the report was made and the page
// number; the frame's 10-point font is left in use.
void MonthPrinter::drawMonthHead(int width, const QString &period, int page, int pages)
{
    TPrevX &prev = prevOf();
    useFont(prev, 20, f);
    prev.TextCenter(0, width, 0, title("MonthTitle30", QStringLiteral("yyyy年m月度 月間シフト表")));
    useFont(prev, 12, f);
    prev.TextCenter(0, width, 80, period);
    useFont(prev, 10, f);
    // The shop's name is padded and cut to 30 characters, left-justified; the creation day is
    // right-justified in 32.
    prev.TextOut(0, 125, fmt("%-30.30s", basics.storeName));
    prev.TextOut(width - 570, 125, fmt("%32.32s", ReportParts::creationDayText()));
    useFont(prev, 10, f, true);
    prev.TextOut(width - 185, 80, pageText(page, pages));
    useFont(prev, 10, f);
}

// --- A3 ---

bool MonthPrinter::printA3(int kind)
{
    const bool two = CurrentBasicInf.NikinFlg;
    TReportDocument doc(
        kind == 0 ? QStringLiteral("月間シフト表【勤務と時刻】Ａ３横") : QStringLiteral("月間シフト表【時刻】Ａ３横"),
        Printers::DMPAPER_A3, Printers::DMORIENT_LANDSCAPE, 50);
    start(doc);
    m_prev = &doc.prev();
    // H is the height of an employee row and N the rows to a page. Their product keeps the table
    // at nearly the same height in each case: 123 * 15 and 205 * 9 are both 1845, 84 * 22 and 168
    // * 11 are both 1848. Changing one calls for changing the other.
    int H, N;
    if (kind == 0) {
        H = two ? 205 : 123;
        N = two ? 9 : 15;
    } else {
        H = two ? 168 : 84;
        N = two ? 11 : 22;
    }
    // The row's base b is H * j with j counted from 1, so a row reaches from b + 815 - H to b +
    // 815. With H = 123 the first row covers 815 to 938, directly below the hour row of the
    // header.
    printPaged(
        doc, TfmStMonth::FirstStaffRow, lastRow(), N, [&](int r, int j) { drawA3Row(r, H * j, kind, H); },
        [&](int page, int pages) { drawA3Page(page, pages, kind, N, H); });
    doc.end();
    return true;
}

void MonthPrinter::drawA3Row(int r, int b, int kind, int H)
{
    TPrevX &prev = prevOf();
    const bool two = CurrentBasicInf.NikinFlg;
    // The code is left out of the single-shift times report, whose rows are only 84 high: in the
    // first row b + 710 would be 794, above the row's top at 815.
    if (kind == 0 || two) {
        useFont(prev, 10, Qt::black);
        prev.TextOut(20, b + 710, fmt("%-12.12s", g.Cells(TfmStMonth::HidCode, r)));
    }
    useFont(prev, 15, Qt::black);
    prev.TextOutEx(15, b + 755, 0, 75, fmt("%-12.12s", g.Cells(0, r)));
    useFont(prev, 10, Qt::black);
    // A day count of zero leaves the space blank, and so do hours that are zero or not a number.
    const QString days = TextUnlessZero(g.Cells(1, r), QString());
    if (!days.isEmpty())
        prev.TextOut(280, b + 775, fmt("%3.3s", days));
    const long double hours = Delphi::strToFloatDef(g.Cells(2, r), 0);
    if (hours > 0)
        prev.TextOut(375, b + 775, fmt("%6s", Delphi::formatFloat(QStringLiteral("##0.00"), hours)));
    for (int c = TfmStMonth::FirstDayCol; c < g.ColCount(); ++c) {
        const int k = c - TfmStMonth::FirstDayCol;
        // Day columns are 112 wide and start at 489, so the third day (k = 2) reaches from 713 to
        // 825.
        const int x1 = 489 + 112 * k;
        const int x2 = 601 + 112 * k;
        const TObjMonth *o = s.cell(c, r);
        if (o && o->HasShift) {
            // The background is filled before the texts, which would otherwise be covered.
            fill(prev, x1, b + 815 - H, x2, b + 815, toQColor(o->Color2));
            useFont(prev, 10, toQColor(o->Color1));
            const auto text = [&](int y, const QString &t) { prev.TextCenter(x1, x2, b + y, t); };
            // Single shift: the full report prints pattern, start and end below each other. The
            // times report prints the two times, or the pattern's name when the planned hours are
            // zero and there are no times worth showing.
            if (!two) {
                if (kind == 0) {
                    text(702, o->Shift);
                    text(740, o->StartTime);
                    text(775, o->EndTime);
                } else if (o->TotalTime > 0) {
                    text(740, o->StartTime);
                    text(775, o->EndTime);
                } else {
                    text(755, o->Shift);
                }
            } else if (o->TotalTime > 0) {
                if (kind == 0) {
                    text(617, o->Shift);
                    dotted(x1, x2, b + 655);
                    dotted(x1, x2, b + 735);
                } else {
                    dotted(x1, x2, b + 731);
                }
                useFont(prev, 10, toQColor(o->Color1));
                text(660, o->StTime1);
                text(695, o->EdTime1);
                text(740, o->StTime2);
                text(775, o->EdTime2);
            } else {
                text(kind == 0 ? 695 : 710, o->Shift);
            }
        } else {
            // A missing record and a record without a shift look the same: the stored text for "no
            // shift", with no background fill.
            useFont(prev, 10, noShiftColor());
            const int y = two ? (kind == 0 ? 690 : 715) : (kind == 0 ? 740 : 760);
            prev.TextCenter(x1, x2, b + y, basics.shiftNoName);
        }
    }
}

void MonthPrinter::drawA3Page(int page, int pages, int kind, int N, int H)
{
    Q_UNUSED(kind);
    TPrevX &prev = prevOf();
    // The bottom of the table: 815 is the height at which the employee rows begin, and all N rows
    // are framed even if the last page has fewer employees.
    const int B = 815 + N * H;
    usePen(prev, f, 3 * p);
    prev.Rectangle(0, 170, 3960, B);
    // These two lines start at 488, so the date, weekday and holiday rows are divided for the days
    // only. The three left headings each have the undivided space from 170 to 350.
    hline(2 * p, 488, 3960, 230);
    hline(2 * p, 488, 3960, 290);
    // Full-width lines: events lie between 350 and 695, the staff count between 695 and 755 and
    // the hours between 755 and 815.
    for (int y : {350, 695, 755, 815})
        hline(2 * p, 0, 3960, y);
    for (int x : {270, 350, 488})
        vline(2 * p, x, 170, B);
    // Thirty lines make 31 columns, the last one ending at the frame: 488 + 112 * 31 = 3960. They
    // are drawn for shorter periods too, whose last columns stay empty.
    for (int k = 1; k <= 30; ++k)
        vline(p, 488 + 112 * k, 170, B);
    for (int o = 1; o < N; ++o)
        hline(p, 0, 3960, 815 + H * o);

    const int lastCol = g.ColCount() - 1;
    drawMonthHead(3960,
        periodLine("Print", QStringLiteral("< m月d日(ddd)～"), QStringLiteral("m月d日(ddd) >"), TfmStMonth::FirstDayCol,
            lastCol),
        page, pages);
    prev.TextCenter(0, 270, 246, QStringLiteral("社員＼日付"));
    prev.TextCenter(0, 270, 520, QStringLiteral("行事"));
    prev.TextCenter(0, 270, 710, QStringLiteral("人数"));
    prev.TextCenter(0, 270, 770, QStringLiteral("時間"));
    prev.TextCenter(270, 350, 246, QStringLiteral("日数"));
    prev.TextCenter(350, 489, 246, QStringLiteral("時間"));

    // Printed at 10 points, wrapped as a memo with 12-pixel characters.
    const TEventLayout events {90, 10, 566, 586, 599, 35, 365, 0, 100, 0, 9};
    for (int c = TfmStMonth::FirstDayCol; c <= lastCol; ++c) {
        const QDate d = dateOf(c);
        // A column without a date keeps its ruled lines but gets no heading, totals or event.
        if (!d.isValid())
            continue;
        const int k = c - TfmStMonth::FirstDayCol;
        const int x1 = 489 + 112 * k;
        const int x2 = 601 + 112 * k;
        useFont(prev, 10, toQColor(GetDayColor(d)));
        prev.TextCenter(x1, x2, 185, Delphi::formatDateTime(QStringLiteral("m/d"), d));
        prev.TextCenter(x1, x2, 243, Delphi::formatDateTime(QStringLiteral("ddd"), d));
        useFont(prev, 10, Qt::red);
        prev.TextCenter(x1, x2, 303, g.Cells(c, 2));
        useFont(prev, 9, Qt::black);
        const long double staff = Delphi::strToFloatDef(g.Cells(c, 4), 0);
        const long double hours = Delphi::strToFloatDef(g.Cells(c, 5), 0);
        // Totals of zero, and texts that are not numbers, leave the cell blank.
        if (staff > 0)
            prev.TextOut(499 + 112 * k, 714, fmt("%6.6s", Delphi::formatFloat(QStringLiteral("##0"), staff)));
        if (hours > 0)
            prev.TextOut(499 + 112 * k, 774, fmt("%6.6s", Delphi::formatFloat(QStringLiteral("##0.00"), hours)));
        // Only the column's offset is passed, since the x values in the layout already include the
        // left edge of the first day column.
        drawEvent(prev, g.Cells(c, 3), 112 * k, events);
    }
}

// --- half month ---

bool MonthPrinter::printHalf(int half)
{
    const bool two = CurrentBasicInf.NikinFlg;
    TReportDocument doc(
        half == 0 ? QStringLiteral("半月シフト表【前月】Ａ４縦") : QStringLiteral("半月シフト表【後月】Ａ４縦"),
        Printers::DMPAPER_A4, Printers::DMORIENT_PORTRAIT, 40);
    start(doc);
    m_prev = &doc.prev();
    // The same row heights and counts as the A3 report with shifts and times, so the header and
    // row heights below match that report as well.
    const int H = two ? 205 : 123;
    const int N = two ? 9 : 15;
    // The first half takes grid columns 3 to 18, which are days 1 to 16; the second starts at
    // column 19, day 17. A 31-day period therefore gives 16 and 15 days.
    const int firstCol = half == 0 ? 3 : 19;
    const int lastCol = half == 0 ? 18 : g.ColCount() - 1;
    printPaged(
        doc, TfmStMonth::FirstStaffRow, lastRow(), N, [&](int r, int j) { drawHalfRow(r, H * j, firstCol, H); },
        [&](int page, int pages) { drawHalfPage(page, pages, half, firstCol, lastCol, N, H); });
    doc.end();
    return true;
}

void MonthPrinter::drawHalfRow(int r, int b, int firstCol, int H)
{
    TPrevX &prev = prevOf();
    const bool two = CurrentBasicInf.NikinFlg;
    useFont(prev, 10, Qt::black);
    prev.TextOut(15, b + 710, fmt("%-12.12s", g.Cells(TfmStMonth::HidCode, r)));
    useFont(prev, 15, Qt::black);
    prev.TextOutEx(10, b + 755, 0, 70, fmt("%-12.12s", g.Cells(0, r)));
    for (int k = 0; k < 16; ++k) {
        const int c = firstCol + k;
        // The page has 16 day columns, but the second half fills fewer. Positions beyond the grid
        // or without a date are skipped, so they do not show the "no shift" text.
        if (c >= g.ColCount() || !dateOf(c).isValid())
            continue;
        // Day columns are 101 wide here, starting at 244.
        const int x1 = 244 + 101 * k;
        const int x2 = 345 + 101 * k;
        const TObjMonth *o = s.cell(c, r);
        if (o && o->HasShift) {
            fill(prev, x1, b + 815 - H, x2, b + 815, toQColor(o->Color2));
            const QColor color = toQColor(o->Color1);
            if (!two) {
                useFont(prev, 9, color);
                prev.TextCenter(x1, x2, b + 702, o->Shift);
                useFont(prev, 10, color);
                prev.TextCenter(x1, x2, b + 740, o->StartTime);
                prev.TextCenter(x1, x2, b + 775, o->EndTime);
            } else {
                dotted(x1, x2, b + 655);
                dotted(x1, x2, b + 735);
                useFont(prev, 9, color);
                prev.TextCenter(x1, x2, b + 617, o->Shift);
                useFont(prev, 10, color);
                // Equal start and end times mean that this part of the day is not worked, and a
                // dash takes their place. Each part is tested by itself, so a day with only a
                // second shift shows a dash above and the times below. The A3 report goes by
                // TotalTime instead.
                if (o->StTime1 != o->EdTime1) {
                    prev.TextCenter(x1, x2, b + 660, o->StTime1);
                    prev.TextCenter(x1, x2, b + 695, o->EdTime1);
                } else {
                    prev.TextCenter(x1, x2, b + 680, QStringLiteral("-"));
                }
                if (o->StTime2 != o->EdTime2) {
                    prev.TextCenter(x1, x2, b + 740, o->StTime2);
                    prev.TextCenter(x1, x2, b + 775, o->EdTime2);
                } else {
                    prev.TextCenter(x1, x2, b + 760, QStringLiteral("-"));
                }
            }
        } else {
            useFont(prev, 10, noShiftColor());
            prev.TextCenter(x1, x2, b + (two ? 695 : 740), basics.shiftNoName);
        }
    }
}

void MonthPrinter::drawHalfPage(int page, int pages, int half, int firstCol, int lastCol, int N, int H)
{
    TPrevX &prev = prevOf();
    const int B = 815 + N * H;
    usePen(prev, f, 3 * p);
    prev.Rectangle(0, 170, 1860, B);
    vline(2 * p, 244, 170, B);
    // Fifteen lines make 16 columns, ending at the frame: 244 + 101 * 16 = 1860.
    for (int k = 1; k <= 15; ++k)
        vline(p, 244 + 101 * k, 170, B);
    hline(2 * p, 244, 1860, 230);
    hline(2 * p, 244, 1860, 290);
    for (int y : {350, 695, 755, 815})
        hline(2 * p, 0, 1860, y);
    for (int o = 1; o < N; ++o)
        hline(p, 0, 1860, 815 + H * o);

    useFont(prev, 20, f);
    prev.TextCenter(0, 1860, 0, title("MonthTitle15", QStringLiteral("yyyy年m月度 半月シフト表")));
    useFont(prev, 12, f);
    // The period covers just the columns of this half, not the whole closing period.
    prev.TextCenter(0, 1860, 80,
        periodLine("Print", QStringLiteral("< m月d日(ddd)～"), QStringLiteral("m月d日(ddd) >"), firstCol,
            qMin(lastCol, g.ColCount() - 1)));
    useFont(prev, 10, f);
    prev.TextOut(0, 80, half == 0 ? QStringLiteral("【前月】") : QStringLiteral("【後月】"));
    prev.TextOut(0, 125, fmt("%-30.30s", basics.storeName));
    prev.TextOut(1225, 125, fmt("%36.36s", ReportParts::creationDayText()));
    useFont(prev, 10, f, true);
    prev.TextOut(1680, 80, pageText(page, pages));
    useFont(prev, 10, f);
    prev.TextCenter(0, 244, 246, QStringLiteral("社員＼日付"));
    prev.TextCenter(0, 244, 520, QStringLiteral("行事"));
    prev.TextCenter(0, 244, 710, QStringLiteral("人数"));
    prev.TextCenter(0, 244, 770, QStringLiteral("時間"));

    // A memo of three or more lines is set smaller and closer than a shorter one, at 8 points with
    // a step of 30 instead of 10 points and 35, to fit the 101-wide column.
    const TEventLayout events {122, 10, 315, 333, 342, 35, 365, 8, 124, 30};
    for (int k = 0; k < 16; ++k) {
        const int c = firstCol + k;
        // Past the grid's last column no later k can match, so the loop ends; a column without a
        // date is merely skipped.
        if (c >= g.ColCount())
            break;
        const QDate d = dateOf(c);
        if (!d.isValid())
            continue;
        const int x1 = 244 + 101 * k;
        const int x2 = 345 + 101 * k;
        useFont(prev, 10, toQColor(GetDayColor(d)));
        prev.TextCenter(x1, x2, 185, Delphi::formatDateTime(QStringLiteral("m/d"), d));
        prev.TextCenter(x1, x2, 243, Delphi::formatDateTime(QStringLiteral("ddd"), d));
        useFont(prev, 10, Qt::red);
        prev.TextCenter(x1, x2, 303, g.Cells(c, 2));
        useFont(prev, 9, Qt::black);
        const long double staff = Delphi::strToFloatDef(g.Cells(c, 4), 0);
        const long double hours = Delphi::strToFloatDef(g.Cells(c, 5), 0);
        if (staff > 0)
            prev.TextOut(245 + 101 * k, 714, fmt("%5.5s", Delphi::formatFloat(QStringLiteral("##0"), staff)));
        if (hours > 0)
            prev.TextOut(260 + 101 * k, 774, fmt("%5.5s", Delphi::formatFloat(QStringLiteral("##0.00"), hours)));
        drawEvent(prev, g.Cells(c, 3), 101 * k, events);
    }
}

// --- A4 landscape ---

bool MonthPrinter::printA4()
{
    const bool two = CurrentBasicInf.NikinFlg;
    TReportDocument doc(
        QStringLiteral("月間シフト表【時刻】Ａ４横"), Printers::DMPAPER_A4, Printers::DMORIENT_LANDSCAPE, 40);
    start(doc);
    m_prev = &doc.prev();
    // Both counts fill the same space: 9 * 136 and 18 * 68 are both 1224, the distance from the
    // header's end at 608 to the frame's bottom at 1832.
    const int N = two ? 9 : 18;
    const int pages = pageCount(lastRow() - TfmStMonth::FirstStaffRow + 1, N);
    int j = 0;
    int page = 1;
    // The frame can come first here because drawA4Row fills no backgrounds that would cover its
    // lines. The first page also gets its head when there are no employee rows.
    drawA4Page(page, pages, N);
    for (int r = TfmStMonth::FirstStaffRow; r <= lastRow(); ++r) {
        // The page is turned only when another row is waiting, so a full last page is not followed
        // by an empty one. Resetting j puts that row on the first line again.
        if (j == N) {
            doc.newPage();
            j = 0;
            drawA4Page(++page, pages, N);
        }
        drawA4Row(r, ++j);
    }
    doc.end();
    return true;
}

void MonthPrinter::drawA4Page(int page, int pages, int N)
{
    Q_UNUSED(N);
    TPrevX &prev = prevOf();
    const bool two = CurrentBasicInf.NikinFlg;
    usePen(prev, f, 3 * p);
    prev.Rectangle(0, 170, 2730, 1832);
    hline(2 * p, 250, 2730, 230);
    hline(2 * p, 250, 2730, 290);
    hline(2 * p, 0, 2730, 350);
    int lastPen = 2 * p;
    if (!two) {
        // Each line is the top edge of an employee row, from 608 down to 608 + 68 * 17 = 1764; the
        // frame closes the last row at 1832.
        for (int l = 0; l <= 17; ++l)
            hline(2 * p, 0, 2730, 608 + 68 * l);
    } else {
        // Each employee takes two bands of 68. Even l gives a thick line across the full width
        // between employees, beginning at 200 + 68 * 6 = 608; odd l gives a thin line from 250 on,
        // which parts the two shifts and leaves the name's cell whole.
        for (int l = 6; l <= 23; ++l) {
            lastPen = l % 2 ? p : 2 * p;
            hline(lastPen, l % 2 ? 250 : 0, 2730, 200 + 68 * l);
        }
    }
    // lastPen carries over from the rows: 2 * p for single shift, p after the loop has ended on l
    // = 23.
    vline(lastPen, 250, 170, 1832);
    // Thirty lines make 31 columns of 80, ending at 250 + 80 * 31 = 2730.
    for (int l = 1; l <= 30; ++l)
        vline(p, 250 + 80 * l, 170, 1832);

    const int lastCol = g.ColCount() - 1;
    // The period's patterns are read from the "Display" section here, while the other reports use
    // "Print"; the title's pattern still comes from "Print".
    drawMonthHead(2730,
        periodLine("Display", QStringLiteral("<m月d日(ddd)～"), QStringLiteral("m月d日(ddd)>"), TfmStMonth::FirstDayCol,
            lastCol),
        page, pages);
    prev.TextCenter(0, 250, 240, QStringLiteral("社員＼日付"));
    prev.TextCenter(0, 250, 470, QStringLiteral("行事・予定"));
    const TEventLayout events {92, 7, 301, 310, 328, 25, 360};
    for (int c = TfmStMonth::FirstDayCol; c <= lastCol; ++c) {
        const QDate d = dateOf(c);
        if (!d.isValid())
            continue;
        const int k = c - TfmStMonth::FirstDayCol;
        const int x1 = 250 + 80 * k;
        const int x2 = 330 + 80 * k;
        // Dates, weekdays and holidays are printed in the frame's colour, not in the day colours
        // of the other reports.
        useFont(prev, 10, f);
        prev.TextCenter(x1, x2, 185, Delphi::formatDateTime(QStringLiteral("d"), d));
        prev.TextCenter(x1, x2, 245, Delphi::formatDateTime(QStringLiteral("ddd"), d));
        useFont(prev, 9, f);
        prev.TextCenter(x1, x2, 305, g.Cells(c, 2));
        drawEvent(prev, g.Cells(c, 3), 80 * k, events);
    }
}

void MonthPrinter::drawA4Row(int r, int j)
{
    TPrevX &prev = prevOf();
    const bool two = CurrentBasicInf.NikinFlg;
    // The offset of line j, matching the rules drawn by drawA4Page. For j = 1 with single shift,
    // y0 is 68 and the start time stands at 616, just below the line at 608.
    const int y0 = two ? 136 * j : 68 * j;
    useFont(prev, 14, Qt::black);
    prev.TextOutEx(10, y0 + 550, 0, 78, fmt("%-12.12s", g.Cells(0, r)));
    for (int c = TfmStMonth::FirstDayCol; c < g.ColCount(); ++c) {
        const int k = c - TfmStMonth::FirstDayCol;
        const int x1 = 251 + 80 * k;
        const int x2 = 331 + 80 * k;
        const TObjMonth *o = s.cell(c, r);
        const bool has = o && o->HasShift;
        if (!two) {
            if (has) {
                // Single-shift entries are printed in black, without the pattern's colours. As in
                // the A3 times report, a pattern with no hours shows its name instead of times.
                useFont(prev, 8, Qt::black);
                if (o->TotalTime > 0) {
                    prev.TextCenter(x1, x2, y0 + 548, o->StartTime);
                    prev.TextCenter(x1, x2, y0 + 578, o->EndTime);
                } else {
                    prev.TextCenter(250 + 80 * k, x2, y0 + 562, o->Shift);
                }
            } else {
                useFont(prev, 8, noShiftColor());
                prev.TextCenter(x1, x2, y0 + 562, basics.shiftNoName);
            }
            continue;
        }
        if (has) {
            useFont(prev, 8, toQColor(o->Color1));
            // The two bands are filled independently, with a dash where start and end are equal.
            // The pattern's name is not printed in this layout, so a day with neither shift worked
            // shows two dashes.
            if (o->StTime1 != o->EdTime1) {
                prev.TextCenter(x1, x2, y0 + 480, o->StTime1);
                prev.TextCenter(x1, x2, y0 + 510, o->EdTime1);
            } else {
                prev.TextCenter(x1, x2, y0 + 495, QStringLiteral("-"));
            }
            if (o->StTime2 != o->EdTime2) {
                prev.TextCenter(x1, x2, y0 + 545, o->StTime2);
                prev.TextCenter(x1, x2, y0 + 575, o->EdTime2);
            } else {
                prev.TextCenter(x1, x2, y0 + 560, QStringLiteral("-"));
            }
        } else {
            useFont(prev, 8, noShiftColor());
            // The "no shift" text is repeated so that neither band is left empty.
            prev.TextCenter(x1, x2, y0 + 495, basics.shiftNoName);
            prev.TextCenter(x1, x2, y0 + 560, basics.shiftNoName);
        }
    }
}

} // namespace

// A new MonthPrinter for each call makes start read the stored settings afresh for each printout.
// A kind other than 0 selects the times report.
bool TfmStMonth::PrintMonthTableA3(int kind)
{
    return MonthPrinter(*this).printA3(kind);
}

// A half other than 0 prints the second half, from day 17 on.
bool TfmStMonth::PrintHalfMonthTable(int half)
{
    return MonthPrinter(*this).printHalf(half);
}

bool TfmStMonth::PrintMonthTableA4()
{
    return MonthPrinter(*this).printA4();
}
