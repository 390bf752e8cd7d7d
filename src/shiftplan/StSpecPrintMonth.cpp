// The month roster on A4 landscape: one line per employee and one narrow
// column per day of the pay period, read from the month grid as the screen
// shows it.

#include "shiftplan/StSpecPrintKit.h"
#include "shiftplan/uStSpec.h"

#include "controls/PrevX.h"
#include "controls/Printers.h"
#include "controls/ReportProtocol.h"
#include "controls/StrGridEx.h"
#include "core/ColorUtils.h"
#include "core/Globals.h"
#include "core/TimeCalc.h"
#include "platform/DelphiFormat.h"
#include "shiftplan/StSpecDaysPicker.h"

using namespace ShiftPaper;
using namespace StSpecPrint;

namespace {

constexpr int PageWidth = 2730;
constexpr int FrameTop = 170;
constexpr int FrameBottom = 1790;
constexpr int NameWidth = 250; // the employee column
constexpr int DayWidth = 80;
constexpr int DayColumns = 31;
constexpr int LinesPerPage = 25;
constexpr int LineHeight = 60;
constexpr int LegendEntries = 8;
// The month grid's columns of the group names: section, affiliation and
// work post, by the staff order 0, 1 and 2.
constexpr int GroupNameColumn = 42;

int dayLeft(int c)
{
    return DayWidth * c + 170;
}

// Employee line g (1-25) starts at lineTop(g); the weekday band is line 0.
int lineTop(int g)
{
    return LineHeight * g + 230;
}

class MonthRoster
{
public:
    explicit MonthRoster(TfmStSpec &screen) : s(screen) { }

    // rows: the month grid's employee rows in order.
    void print(const QList<int> &rows)
    {
        const bool gaps = groupGapsOn();
        QStringList keys;
        for (int r : rows)
            keys << (gaps ? s.MonthGrid->Cells(GroupNameColumn + CurrentBasicInf.StaffSort, r) : QString());
        const TRowLayout layout = layoutRows(keys, gaps, {1, 1, LinesPerPage, LinesPerPage});

        TReportDocument doc(QStringLiteral("月シフト表　A4横"), Printers::DMPAPER_A4, Printers::DMORIENT_LANDSCAPE, 40);
        doc.begin();
        rate = doc.settings().penRate;
        frame = doc.frameColor();
        TPrevX &prev = doc.prev();
        int i = 0;
        for (int page = 1; page <= layout.pages; ++page) {
            if (page > 1)
                doc.newPage();
            for (; i < rows.size() && layout.rows[i].page == page; ++i)
                drawRow(prev, rows[i], layout.rows[i].line);
            // The furniture lies over the cells of the page.
            drawFurniture(prev, page, layout.pages);
        }
        doc.end();
    }

private:
    int dayColumns() const { return std::min(DayColumns, s.MonthGrid->ColCount() - 1); }

    void drawRow(TPrevX &prev, int r, int g)
    {
        const int top = lineTop(g);
        useFont(prev, 12, Qt::black);
        prev.TextOutEx(10, top + 12, 0, 90, Delphi::format(QStringLiteral("%-12.12s"), {s.MonthGrid->Cells(0, r)}));
        const TBasicInf &b = CurrentBasicInf;
        for (int c = 1; c <= dayColumns(); ++c) {
            const int left = dayLeft(c);
            const int right = left + DayWidth;
            const TObjSpecMonth *cell = s.monthCell(c, r);
            if (cell && !cell->Abbrev.isEmpty()) {
                fill(prev, left, top, right, top + LineHeight, toQColor(cell->Color2));
                useFont(prev, 12, toQColor(cell->Color1));
                prev.TextCenter(left, right, top + 10, cell->Abbrev);
            } else if (cell && cell->hours() > 0) {
                fill(prev, left, top, right, top + LineHeight, toQColor(b.ShBackColor));
                useFont(prev, 8, toQColor(b.ShFontColor));
                prev.TextCenter(
                    left, right, top + 4, HoursTextToPaddedTime((*cell)[TObjSpecMonth::StartTime], b.Later));
                prev.TextCenter(left, right, top + 30, HoursTextToPaddedTime((*cell)[TObjSpecMonth::EndTime], b.Later));
            } else {
                fill(prev, left, top, right, top + LineHeight, toQColor(b.ShNoBackColor));
                useFont(prev, 12, toQColor(b.ShNoFontColor));
                prev.TextCenter(left, right, top + 10, b.ShiftNoName);
            }
        }
    }

    void drawFurniture(TPrevX &prev, int page, int pages)
    {
        // Title and period.
        useFont(prev, 20, frame);
        prev.TextCenter(
            0, PageWidth, 0, Delphi::formatDateTime(QStringLiteral("yyyy年m月度 勤務表"), s.SpecDaysPicker->date()));
        useFont(prev, 12, frame);
        prev.TextCenter(0, PageWidth, 80,
            dateText(s.MonthColumnDate(1), displayText("SMonthlyday", QStringLiteral("<m月d日(ddd)～")))
                + dateText(s.MonthColumnDate(s.MonthGrid->ColCount() - 1),
                    displayText("EMonthlyday", QStringLiteral("m月d日(ddd)>"))));

        // Store, page number, creation date.
        useFont(prev, 10, frame);
        prev.TextOut(0, 125, Delphi::format(QStringLiteral("%-30.30s"), {CurrentBasicInf.StoreName}));
        useFont(prev, 10, frame, true);
        prev.TextOut(2545, 80, Delphi::format(QStringLiteral("Page:%2d/%2d"), {page, pages}));
        useFont(prev, 10, frame);
        prev.TextOut(2160, 125, Delphi::format(QStringLiteral("%32.32s"), {creationDayText()}));
        prev.TextCenter(0, NameWidth, 220, QStringLiteral("社員"));

        // Day headings over the weekday band, holidays shaded.
        for (int c = 1; c <= dayColumns(); ++c) {
            const QDate day = s.MonthColumnDate(c);
            if (!day.isValid())
                continue;
            const int left = dayLeft(c);
            const int right = left + DayWidth;
            const TObjSpecMonth *mark = s.monthCell(c, 1);
            fill(prev, left, lineTop(0), right, lineTop(1),
                toQColor(mark && mark->marksHoliday() ? MonthHolidayColor : clWhite));
            useFont(prev, 11, toQColor(GetDayColor(day)));
            prev.TextCenter(left, right, 185, Delphi::formatDateTime(QStringLiteral("d"), day));
            prev.TextCenter(left, right, 240, Delphi::formatDateTime(QStringLiteral("ddd"), day));
        }

        // The legend of the timed patterns in palette order.
        useFont(prev, 9, frame);
        int k = 0;
        for (int r = 0; r < s.tbPatternGrid->RowCount() && k < LegendEntries; ++r) {
            const QString times = s.tbPatternGrid->Cells(4, r);
            if (times.isEmpty())
                continue;
            prev.TextOut(
                340 * k++, 1800, s.tbPatternGrid->Cells(1, r) + QLatin1Char(' ') + times + QStringLiteral(" /"));
        }

        // Frame and rules.
        usePen(prev, frame, 3 * rate);
        prev.Rectangle(0, FrameTop, PageWidth, FrameBottom);
        usePen(prev, frame, 2 * rate);
        line(prev, NameWidth, lineTop(0), PageWidth, lineTop(0));
        usePen(prev, frame, 3 * rate);
        line(prev, 0, lineTop(1), PageWidth, lineTop(1));
        usePen(prev, frame, 2 * rate);
        for (int g = 2; g <= LinesPerPage; ++g)
            line(prev, 0, lineTop(g), PageWidth, lineTop(g));
        line(prev, NameWidth, FrameTop, NameWidth, FrameBottom);
        usePen(prev, frame, rate);
        for (int k = 1; k < DayColumns; ++k)
            line(prev, NameWidth + DayWidth * k, FrameTop, NameWidth + DayWidth * k, FrameBottom);
    }

    // A day of the period in a [Display] format; nothing for a column
    // without a date.
    static QString dateText(const QDate &day, const QString &format)
    {
        return day.isValid() ? Delphi::formatDateTime(format, day) : QString();
    }

    TfmStSpec &s;
    int rate = 3;
    QColor frame;
};

} // namespace

bool TfmStSpec::PrintMonthShiftTable()
{
    // A grid without employees keeps one empty row 2, which is not printed:
    // the roster then has one empty page.
    QList<int> rows;
    if (monthRowHasName(2))
        for (int r = 2; r < MonthGrid->RowCount(); ++r)
            rows << r;
    MonthRoster(*this).print(rows);
    return true;
}
