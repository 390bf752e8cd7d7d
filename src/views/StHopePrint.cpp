// The wished-shift table "希望シフト表": one A4 portrait page of the month and
// employee the editor shows, drawn from its grids so that unsaved wishes
// print too; or the same frame with dates and holiday marks only, for staff
// to fill in by hand.

#include "views/uStHope.h"

#include "controls/PeriodPicker.h"
#include "controls/PrevX.h"
#include "controls/Printers.h"
#include "controls/ReportParts.h"
#include "controls/ReportProtocol.h"
#include "controls/ShiftPaper.h"
#include "controls/StrGridEx.h"
#include "core/ColorUtils.h"
#include "core/DatabaseChecks.h"
#include "core/Globals.h"
#include "core/MarkerLines.h"
#include "core/TimeCalc.h"
#include "platform/DelphiFormat.h"
#include "platform/Locale.h"

#include <array>

using namespace ShiftPaper;

namespace {

// The heights fit together: three bands of 77 run from 80 to 311, and 31 days of 77 add 2387,
// which ends exactly at FrameBottom, 2698. Changing the row height or count means changing the
// frame with it.
constexpr int PageRight = 1860;
constexpr int FrameTop = 80;
constexpr int FrameBottom = 2698;
constexpr int CaptionTop = 157;
constexpr int TotalsTop = 234;
constexpr int DaysTop = 311;
constexpr int DayHeight = 77;
constexpr int ChartLeft = 590;
constexpr int FrameRows = 31;

// Top of day row r: 311 for row 0 and 2621 for row 30, whose foot is the frame's bottom.
int dayTop(int r)
{
    return DaysTop + DayHeight * r;
}

// Reads a colour kept as decimal text; blank or unreadable text gives the fallback, so a day
// without a pattern prints black on white.
TColor colorText(const QString &text, TColor empty)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? TColor(value) : empty;
}

} // namespace

// Draws from back to front: bands, then each day's fills and texts, then rules and marker lines,
// then captions and totals. Moving the fills later would cover the lines and texts.
bool TfmStHope::PrintHopeTable(bool filled)
{
    TBasicInf basic = CurrentBasicInf;
    // Loaded into a local copy, so printing leaves CurrentBasicInf as it is. The time texts still
    // take Later from CurrentBasicInf.
    LoadBasicInf(basic); // the print area and day start as stored now
    const TPaperScale scale = paperScale(basic.Printarea, ChartLeft, {18, 15, 11, 9});
    const int a = scale.slotWidth;
    const int k = scale.shownSlots();

    TReportDocument doc(QStringLiteral("希望シフト表　Ａ４縦"), Printers::DMPAPER_A4, Printers::DMORIENT_PORTRAIT);
    doc.begin();
    TPrevX &prev = doc.prev();
    // Multiplies every rule's width. The lower limit keeps a stored 0 from removing the lines; at
    // 5 the outer frame is 15 wide.
    const int rate = std::clamp(doc.settings().penRate, 1, 5);
    const QColor frame = doc.frameColor();
    const QColor stripe = doc.stripeColor();

    // Bands.
    fill(prev, 0, CaptionTop, PageRight, TotalsTop, stripe);
    fill(prev, 0, TotalsTop, PageRight, DaysTop, toQColor(BlendColor(150, clWhite, doc.settings().stripeColor)));
    drawHourBands(prev, scale, stripe, TotalsTop, FrameBottom);

    // The days.
    const int days = std::min(EditGrid1->RowCount(), FrameRows);
    // A month shorter than 31 days leaves the last rows of the frame empty; rows beyond 31 would
    // run off the frame and are not printed.
    for (int r = 0; r < days; ++r) {
        const int y = dayTop(r) + 25;
        useFont(prev, 10, frame);
        usePen(prev, frame, 1);
        const QDate day = QDate::fromString(EditGrid1->Cells(DateCol, r), shortDateFormat());
        if (day.isValid()) {
            useFont(prev, 10, toQColor(GetDayColor(day)));
            // The width and the cut are both nine characters: "7/04(金)" is seven long and gets two
            // blanks in front, so short and long dates end alike.
            prev.TextOut(15, y,
                Delphi::format(QStringLiteral("%9.9s"), {Delphi::formatDateTime(QStringLiteral("m/dd(ddd)"), day)}));
        }
        useFont(prev, 10, toQColor(clRed));
        prev.TextCenter(190, 280, y, EditGrid1->Cells(HolidayCol, r));
        // The blank form ends its row here; all that follows in the loop comes from the wishes.
        if (!filled)
            continue;

        useFont(prev, 9, toQColor(colorText(EditGrid1->Cells(FontCol, r), 0)));
        // The fill comes before the name, which it would otherwise cover.
        fill(prev, 280, dayTop(r), 390, dayTop(r) + DayHeight,
            toQColor(colorText(EditGrid1->Cells(BrushCol, r), clWhite)));
        prev.TextCenter(280, 390, y, EditGrid1->Cells(ShiftCol, r));

        useFont(prev, 9, Qt::black);
        const long double hours = Delphi::strToFloatDef(EditGrid3->Cells(HoursCol, r), 0);
        // A day without hours prints neither times nor a total, as on the screen.
        if (hours > 0) {
            const QString from = HoursTextToTime(EditGrid3->Cells(StartCol, r), CurrentBasicInf.Later);
            const QString to = HoursTextToTime(EditGrid3->Cells(EndCol, r), CurrentBasicInf.Later);
            prev.TextCenter(390, ChartLeft, y,
                Delphi::format(QStringLiteral("%5.5s"), {from}) + QLatin1Char('-')
                    + Delphi::format(QStringLiteral("%5.5s"), {to}));
        }
        // Bounded twice: by what the chosen print area shows and by the columns the grid has.
        for (int s = 0; s < k && s < SlotCols; ++s) {
            const int code = Delphi::strToIntDef(EditGrid2->Cells(s, r), 0);
            if (code <= 0)
                continue;
            const bool low = code == 80 || (code >= 91 && code <= 93);
            // Both shapes end 58 below the row's top; ordinary codes are 36 high, low ones 30.
            // With slots 18 wide, slot 4 runs from 590 + 72 = 662 to 680.
            fill(prev, ChartLeft + a * s, dayTop(r) + (low ? 28 : 22), ChartLeft + a * (s + 1), dayTop(r) + 58,
                toQColor(SlotColor(code)));
        }
        if (hours > 0) {
            useFont(prev, 10, Qt::black);
            prev.TextOut(
                1720, y, Delphi::format(QStringLiteral("%7s"), {Delphi::formatFloat(QStringLiteral("#0.00h"), hours)}));
        }
    }

    // Rules.
    usePen(prev, frame, 3 * rate);
    prev.Rectangle(0, FrameTop, PageRight, FrameBottom);
    for (int y : {CaptionTop, TotalsTop, DaysTop})
        line(prev, 0, y, PageRight, y);
    usePen(prev, frame, 2 * rate);
    // One line fewer than there are rows, as the foot of the last row is the frame itself.
    for (int j = 0; j < FrameRows - 1; ++j)
        line(prev, 0, dayTop(j) + DayHeight, PageRight, dayTop(j) + DayHeight);
    usePen(prev, frame, rate);
    for (int x : {190, 280, 390})
        line(prev, x, CaptionTop, x, FrameBottom);
    usePen(prev, frame, 2 * rate);
    line(prev, ChartLeft, CaptionTop, ChartLeft, FrameBottom);
    drawScaleRules(prev, scale, frame, DaysTop, CaptionTop, FrameBottom, rate);
    usePen(prev, frame, 2 * rate);
    line(prev, scale.end(), CaptionTop, scale.end(), FrameBottom);

    // Marker lines inside the chart.
    std::array<int, MarkerLineCount> offsets {};
    // The last output goes to offsets[0] and the others to 1 through 10, so that offsets[i]
    // belongs to MarkerLines[i] in the loop below. Keep this order when changing the call.
    GetMarkerLineOffsets(offsets[1], offsets[2], offsets[3], offsets[4], offsets[5], offsets[6], offsets[7], offsets[8],
        offsets[9], offsets[10], offsets[0]);
    for (int i = 0; i < MarkerLineCount; ++i) {
        const int o = offsets[size_t(i)];
        const TMarkerLine &m = MarkerLines[size_t(i)];
        // Offsets count hours from the chart's left edge. Those at 0 or at the last hour would
        // fall on the chart's border rules, and those beyond it outside the chart, so they are
        // skipped like lines without a width.
        if (o <= 0 || o >= scale.hours || m.PenWidth <= 0)
            continue;
        usePen(prev, toQColor(m.Color), m.PenWidth * rate * 2);
        line(prev, scale.hourX(o), CaptionTop + 2, scale.hourX(o), FrameBottom);
    }

    // Titles and captions.
    useFont(prev, 20, frame);
    // The title is itself a date pattern, filled in with the month chosen in the editor, so a
    // changed setting has to follow the Delphi date format.
    prev.TextOut(0, 0,
        Delphi::formatDateTime(
            ReportParts::printSetting("HopeTitle", QStringLiteral("yyyy年m月度 希望シフト表")), DspHopeMonth->date()));
    useFont(prev, 9, frame);
    prev.TextOut(1380, 40, Delphi::format(QStringLiteral("%30.30s"), {ReportParts::creationDayText()}));
    useFont(prev, 12, frame);
    prev.TextOut(20, 100, m_code + m_name);
    useFont(prev, 10, frame);
    prev.TextOut(1280, 105, Delphi::format(QStringLiteral("%32.32s"), {basic.StoreName}));
    const int headY = 182;
    prev.TextCenter(0, 190, headY, QStringLiteral("月日"));
    prev.TextCenter(190, 280, headY, QStringLiteral("定休"));
    prev.TextCenter(280, 390, headY, QStringLiteral("勤務"));
    prev.TextCenter(390, ChartLeft, headY, QStringLiteral("勤務時間"));
    for (int h = 0; h < scale.hours; ++h)
        prev.TextCenter(
            scale.hourX(h), scale.hourX(h + 1), headY, hourLabel(basic.Starttime, h, CurrentBasicInf.Later));
    prev.TextCenter(scale.end(), PageRight, headY, QStringLiteral("労働時間"));
    prev.TextOut(470, 259, QStringLiteral("時間計"));

    if (filled) {
        struct HourText
        {
            const char *format;
            int dx;
            int percent;
        };
        // One entry per print area, with the text's shift to the right and its width in percent:
        // the texts get narrower from 60 down to 35 to fit the hour columns.
        static const HourText hourTexts[] = {{"%5.5s", 5, 60}, {"%5.5s", 0, 55}, {"%4.4s", 5, 45}, {"%4.4s", 5, 35}};
        // Guards the table index; with any other print area the hourly totals are left out and the
        // rest of the page still prints.
        if (basic.Printarea >= 0 && basic.Printarea < 4) {
            const HourText &t = hourTexts[basic.Printarea];
            QFont tahoma(QStringLiteral("Tahoma"));
            tahoma.setPointSize(12);
            prev.GetPageCanvas()->Font = tahoma;
            prev.GetPageCanvas()->FontColor = Qt::black;
            for (int j = 0; j < scale.hours && j < HourCols; ++j)
                prev.TextOutEx(ChartLeft + t.dx + scale.hourWidth() * j, 251, 0, t.percent,
                    Delphi::format(QString::fromLatin1(t.format), {totalGrid2->Cells(j, 0)}));
        }
        useFont(prev, 10, frame);
        // Unlike the total on screen, a zero is printed here, as "0.00h".
        prev.TextOut(1720, 259,
            Delphi::format(QStringLiteral("%7s"),
                {Delphi::formatFloat(QStringLiteral("#0.00h"), Delphi::strToFloatDef(totalGrid3->Cells(2, 0), 0))}));
    }
    doc.end();
    // The only result there is: every path through the method comes here, and failures could leave
    // it only as exceptions.
    return true;
}
