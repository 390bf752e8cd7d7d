// The daily table of the shown day on A4 landscape, A3 portrait or A4
// portrait: one drawing routine with three sets of geometry, reading the
// daily view's grids and row objects as the screen shows them.

#include "shiftplan/StSpecPrintKit.h"
#include "shiftplan/uStSpec.h"

#include "controls/PrevX.h"
#include "controls/Printers.h"
#include "controls/ReportProtocol.h"
#include "controls/StrGridEx.h"
#include "core/ColorUtils.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "platform/DelphiFormat.h"
#include "shiftplan/StSpecDaysPicker.h"

#include <QComboBox>
#include <QLabel>

using namespace ShiftPaper;
using namespace StSpecPrint;

namespace {

// One paper layout. Positions are in page units, text sizes in points. DailyTable keeps a
// reference to its layout rather than a copy, so a layout has to outlive the drawing; the three
// constants below do.
struct TDailyGeometry
{
    QString title;
    int paperSize;
    int orientation;
    bool portrait; // the A4 portrait layout
    int width;
    int lineHeight;
    int lines;
    // Left edge of the time scale. It equals the last edge returned by columns(), 710 or 650, and
    // the rules drawn at those numbers; all of them have to move together.
    int x0;
    std::array<int, 4> slotWidths;
    int baseSize;
    int textOffset;
};

const TDailyGeometry A4Landscape {QStringLiteral("日別シフト表　Ａ４横"), Printers::DMPAPER_A4,
    Printers::DMORIENT_LANDSCAPE, false, 2730, 73, 24, 710, {24, 20, 15, 12}, 10, 22};
const TDailyGeometry A3Portrait {QStringLiteral("日別シフト表　Ａ３縦"), Printers::DMPAPER_A3,
    Printers::DMORIENT_PORTRAIT, false, 2730, 74, 52, 710, {24, 20, 15, 12}, 10, 22};
const TDailyGeometry A4Portrait {QStringLiteral("日別シフト表　Ａ４縦"), Printers::DMPAPER_A4,
    Printers::DMORIENT_PORTRAIT, true, 1860, 71, 37, 650, {17, 14, 11, 9}, 9, 25};

// Empty or non-numeric cell text counts as 0, so the callers' "greater than 0" tests treat a blank
// cell as no hours.
double number(const QString &text)
{
    return double(Delphi::strToFloatDef(text, 0));
}

int intOr(const QString &text, int fallback)
{
    return Delphi::strToIntDef(text, fallback);
}

class DailyTable
{
public:
    DailyTable(TfmStSpec &screen, const TDailyGeometry &g) : s(screen), g(g) { }

    // Chooses the rows, lets layoutRows give each a page and a line, then draws page by page.
    // Returns false before any document is begun when the grid's first row has no data.
    bool print()
    {
        if (!s.rowData(0))
            return false;
        const bool onlyAttend = displaySwitch("OnlyAttend");
        const bool gaps = groupGapsOn();
        QList<int> printed;
        QStringList keys;
        for (int r = 0; r < s.EditGrid2->RowCount(); ++r) {
            const TMyData *d = s.rowData(r);
            if (!d)
                continue;
            // Column 3 of EditGrid3 is read as the row's hours; a blank or zero cell drops the row
            // when only attending staff are wanted.
            if (onlyAttend && number(s.EditGrid3->Cells(3, r)) <= 0)
                continue;
            // printed and keys grow together, so index i in both, and in layout.rows, means the
            // same printed row. The stored value is the grid row, which differs from i once a row
            // has been skipped.
            printed << r;
            keys << QString::number(groupKey(*d));
        }
        // Pages end one line early with attending rows only on the wide
        // layouts; the last page may run on to the frame's last line.
        const int perPage = onlyAttend && !g.portrait ? g.lines - 3 : g.lines - 2;
        const TRowLayout layout = layoutRows(keys, gaps, {3, 2, perPage + 1, g.lines - 1});

        TReportDocument doc(g.title, g.paperSize, g.orientation, 50);
        doc.begin();
        rate = doc.settings().penRate;
        frame = doc.frameColor();
        band = doc.stripeColor();
        bandSetting = doc.settings().stripeColor;
        scale = paperScale(CurrentBasicInf.Printarea, g.x0, g.slotWidths);
        TPrevX &prev = doc.prev();
        // Runs on across the pages and is not reset, so each page resumes where the one before
        // stopped. The printed number is row + 1 and therefore has no holes where grid rows were
        // skipped.
        int row = 0;
        for (int page = 1; page <= layout.pages; ++page) {
            if (page > 1)
                doc.newPage();
            // The order matters: bands and scale go down first, rows over them, and the remaining
            // grid lines last, since the fill of the pattern cell would otherwise cover the lines
            // around it.
            drawFurniture(prev, page, layout.pages);
            for (; row < printed.size() && layout.rows[row].page == page; ++row)
                drawRow(prev, printed[row], row + 1, top(layout.rows[row].line));
            drawGridLines(prev, page);
        }
        doc.end();
        return true;
    }

private:
    int top(int line) const { return 80 + line * g.lineHeight; }
    int bottom() const { return top(g.lines); }

    // Value whose change between neighbouring rows marks a new group, following the staff sort
    // order in use. Any other sort order gives 0 for every row, so no group boundary arises.
    int groupKey(const TMyData &d) const
    {
        switch (CurrentBasicInf.StaffSort) {
        case 0:
            return intOr(d[TMyData::SectionID], 0);
        case 1:
            return intOr(d[TMyData::BelongID], 0);
        case 2:
            return intOr(d[TMyData::WorkID], 0);
        default:
            return 0;
        }
    }

    // Column edges: #, 名前, 確認, 勤務, 勤務時間.
    std::array<int, 6> columns() const
    {
        if (g.portrait)
            return {0, 60, 270, 340, 455, 650};
        return {0, 70, 300, 380, 510, 710};
    }

    // Draws what belongs to the page rather than to a staff row. In portrait the outer frame and
    // the column lines are left to drawGridLines; on the wide layouts only the edges of the
    // pattern cell and the row lines are.
    void drawFurniture(TPrevX &prev, int page, int pages)
    {
        // Bands.
        if (page == 1)
            fill(prev, 0, top(2), g.width, top(3), toQColor(BlendColor(150, 0xFFFFFF, bandSetting)));
        // Fills come before the rules and texts of this method, which would be painted over
        // otherwise.
        fill(prev, 0, top(1), g.width, top(2), band);
        drawHourBands(prev, scale, band, top(2), bottom());

        // Frame and heading lines.
        if (!g.portrait) {
            usePen(prev, frame, 3 * rate);
            prev.Rectangle(0, top(0), g.width, bottom());
            line(prev, 0, top(1), g.width, top(1));
            line(prev, 0, top(2), g.width, top(2));
            usePen(prev, frame, rate);
            line(prev, 70, top(1), 70, bottom());
            line(prev, 300, top(1), 300, bottom());
            usePen(prev, frame, 2 * rate);
            line(prev, 710, top(1), 710, bottom());
        }
        drawScaleRules(prev, scale, frame, page == 1 ? top(3) : top(2), top(1), bottom(), rate);
        usePen(prev, frame, 2 * rate);
        line(prev, scale.end(), top(1), scale.end(), bottom());
        // This column is ruled relative to the end of the scale, but its heading and figures sit
        // at fixed positions from 2160. A change to slotWidths or x0 that moves the scale end has
        // to move those as well.
        if (!g.portrait)
            line(prev, scale.end() + 160, top(1), scale.end() + 160, bottom());
        drawMarkerLines(prev, scale, 2 * rate, top(1) + 2, bottom() - 2);

        // Title, page number, creation date.
        useFont(prev, 20, frame);
        prev.TextOut(0, 0, Delphi::formatDateTime(shiftTitleFormat(), s.SpecDaysPicker->date()));
        useFont(prev, 9, frame, true);
        prev.TextOut(g.portrait ? 1690 : 2560, 0, Delphi::format(QStringLiteral("Page:%2d/%2d"), {page, pages}));
        useFont(prev, 9, frame);
        // The format pads on the left to 30 characters and cuts anything longer, so a long text
        // cannot run on past its place. The store name below is handled the same way with 32.
        if (g.portrait)
            prev.TextOut(1380, 40, Delphi::format(QStringLiteral("%30.30s"), {creationDayText()}));
        else
            prev.TextOut(2180, 40, Delphi::format(QStringLiteral("%34.34s"), {creationDayText()}));

        // Headings.
        useFont(prev, g.baseSize, frame);
        const int headY = top(1) + g.textOffset;
        const auto c = columns();
        const char *const heads[] = {"#", "名前", "確認", "勤務", "勤務時間"};
        for (int i = 0; i < 5; ++i)
            prev.TextCenter(c[std::size_t(i)], c[std::size_t(i) + 1], headY, QString::fromUtf8(heads[i]));
        drawHourLabels(prev, scale, headY);
        if (!g.portrait) {
            prev.TextCenter(2160, 2310, headY, QStringLiteral("労働時間"));
            prev.TextCenter(2310, 2710, headY, QStringLiteral("備考"));
        } else if (CurrentBasicInf.Printarea == 3) {
            prev.TextOutEx(scale.end() + 10, top(1) + 22, 0, 90, QStringLiteral("労働時間"));
        } else {
            prev.TextCenter(scale.end(), g.width, top(1) + 22, QStringLiteral("労働時間"));
        }

        // Selection and store lines.
        useFont(prev, g.baseSize, Qt::black);
        const int selectionY = g.portrait ? 100 : 102;
        prev.TextOut(20, selectionY,
            QStringLiteral("[部門]") + s.SectionItem->currentText() + QStringLiteral("　[所属]")
                + s.BelongItem->currentText() + QStringLiteral("　[行事･予定]") + s.ShiftMemo->text());
        prev.TextOut(g.portrait ? 1330 : 2150, selectionY,
            Delphi::format(QStringLiteral("%32.32s"), {CurrentBasicInf.StoreName}));

        if (page == 1)
            drawTotalsLine(prev);
    }

    void drawTotalsLine(TPrevX &prev)
    {
        const int lineTop = top(2);
        useFont(prev, g.baseSize, Qt::black);
        prev.TextOut(g.portrait ? 480 : 525, lineTop + g.textOffset,
            Delphi::format(QStringLiteral("%10.10s"), {QStringLiteral("時間計")}));
        // Text format, width and left shift for an hourly figure, one entry per Printarea. As
        // slotWidths shrinks from entry to entry, fewer characters are allowed.
        struct Condensed
        {
            const char *format;
            int width;
            int dx;
        };
        static constexpr Condensed wide[] = {{"%7.7s", 60, 5}, {"%6.6s", 60, 5}, {"%5.5s", 50, 5}, {"%4.4s", 50, 5}};
        static constexpr Condensed narrow[] = {{"%6.6s", 55, 2}, {"%5.5s", 55, 2}, {"%4.4s", 50, 5}, {"%4.4s", 40, 2}};
        if (scale.hours > 0) {
            // Printarea indexes a table of four without a check, so it has to be 0 to 3. A fifth
            // setting needs an entry in wide, in narrow and in slotWidths.
            const Condensed &c = (g.portrait ? narrow : wide)[std::size_t(CurrentBasicInf.Printarea)];
            QFont tahoma(QStringLiteral("Tahoma"));
            tahoma.setPointSize(g.portrait ? 11 : 12);
            for (int h = 0; h < scale.hours; ++h) {
                // Column h is the h-th hour of the printed scale, not the hour of the clock. Hours
                // with no total stay blank instead of showing 0.
                const QString cell = s.totalGrid2->Cells(h, 0);
                if (number(cell) <= 0)
                    continue;
                prev.GetPageCanvas()->Font = tahoma;
                prev.GetPageCanvas()->FontColor = Qt::black;
                prev.GetPageCanvas()->Brush = Qt::NoBrush;
                prev.TextOutEx(scale.hourX(h) + c.dx, lineTop + (g.portrait ? 15 : 12), 0, c.width,
                    Delphi::format(QString::fromLatin1(c.format), {cell}));
            }
        }
        const double dayHours = number(s.totalGrid3->Cells(3, 0));
        if (dayHours > 0) {
            useFont(prev, g.baseSize, Qt::black);
            // 7.5 becomes "7.50h" and is then padded on the left to eight characters, which keeps
            // the figures roughly right-aligned.
            prev.TextOut(g.portrait ? 1725 : 2160, lineTop + g.textOffset,
                Delphi::format(QStringLiteral("%8.8s"), {Delphi::formatFloat(QStringLiteral("##0.00h"), dayHours)}));
        }
    }

    // Draws one staff row with its upper edge at rowTop. r is the grid row, number_ the running
    // number on paper. rowData(r) is used without a null check because print() lists only rows
    // that have data.
    void drawRow(TPrevX &prev, int r, int number_, int rowTop)
    {
        const TMyData &d = *s.rowData(r);
        const auto c = columns();
        useFont(prev, g.baseSize, Qt::black);
        if (g.portrait)
            prev.TextOut(8, rowTop + 25, Delphi::format(QStringLiteral("%3.3s"), {QString::number(number_)}));
        else
            prev.TextCenter(0, 70, rowTop + 22, QString::number(number_));
        useFont(prev, 15, Qt::black);
        if (g.portrait)
            prev.TextOutEx(70, rowTop + 10, 0, 60, d[TMyData::Name]);
        else
            prev.TextOutEx(80, rowTop + 10, 0, 65, d[TMyData::Name]);

        // The pattern cell.
        fill(prev, c[3], rowTop, c[4], rowTop + g.lineHeight, toQColor(intOr(s.EditGrid1->Cells(10, r), 0xFFFFFF)));
        useFont(prev, g.baseSize, toQColor(intOr(s.EditGrid1->Cells(9, r), 0)));
        prev.TextCenter(c[3], c[4], rowTop + g.textOffset, s.EditGrid1->Cells(2, r));

        const double total = number(d[TMyData::TotalTime]);
        // A row without planned hours keeps its number, name and pattern cell but gets no times,
        // bar or hours figure.
        if (total > 0) {
            useFont(prev, 9, Qt::black);
            // With NikinFlg set, the two shifts of the day are stacked in the cell, at 5 and 37
            // below the row's top; otherwise one start and end pair is placed at 25.
            if (CurrentBasicInf.NikinFlg) {
                prev.TextCenter(
                    c[4], c[5], rowTop + 5, plannedTimesText(d[TMyData::StTime1], d[TMyData::EdTime1], true));
                prev.TextCenter(
                    c[4], c[5], rowTop + 37, plannedTimesText(d[TMyData::StTime2], d[TMyData::EdTime2], true));
            } else {
                prev.TextCenter(
                    c[4], c[5], rowTop + 25, plannedTimesText(d[TMyData::StartTime], d[TMyData::EndTime], false));
            }
            TBarCodes planned {};
            // The bar is built from the slot codes in EditGrid2, one column per slot, so it shows
            // the grid's present contents. An unreadable cell becomes code 0.
            for (int i = 0; i < int(planned.size()); ++i)
                planned[std::size_t(i)] = intOr(s.EditGrid2->Cells(i, r), 0);
            TBarBelong belong;
            belong.code = intOr(d[TMyData::BelongID], 70);
            belong.name = d[TMyData::BelongName];
            belong.fontColor = intOr(d[TMyData::BelongColor1], 0);
            belong.brushColor = intOr(d[TMyData::BelongColor2], 0);
            TBarStyle style;
            style.belongMode = s.WSchItem->currentIndex() == 0;
            style.outlineFactor = g.portrait ? 100 : 200;
            style.penWidth = g.portrait ? 1 : rate;
            style.belongColorsBySlot = g.portrait;
            drawTimeBar(prev, scale, rowTop, planned, belong, style);
            useFont(prev, g.baseSize, Qt::black);
            prev.TextOut(g.portrait ? 1725 : 2160, rowTop + (g.portrait ? 25 : 22),
                Delphi::format(QStringLiteral("%8.8s"), {Delphi::formatFloat(QStringLiteral("##0.00h"), total)}));
        }

        // The wish band over the bar.
        if (displaySwitch("HopeLine") && s.HopeLineWidth > 0) {
            // The band grows upwards from this edge. In portrait the edge is 71 - 6 = 65 below the
            // row's top, so a HopeLineWidth of 3 fills from 59 to 65.
            const int bandBottom = g.portrait ? rowTop + g.lineHeight - 6 : rowTop + 66;
            for (int i = 0; i < scale.shownSlots(); ++i) {
                const int code = d.WishSlots[std::size_t(i)];
                if (code > 0)
                    fill(prev, scale.slotX(i), bandBottom - 2 * s.HopeLineWidth, scale.slotX(i + 1), bandBottom,
                        toQColor(GetWishSlotColor(code)));
            }
        }

        // Portrait has no remarks column, so the note is drawn on the wide layouts only.
        if (!g.portrait)
            drawNote(
                prev, 2320, rowTop, g.baseSize, s.EditGrid3->Cells(10, r), toQColor(intOr(d[TMyData::NoteRGB], 0)));
    }

    // Called after the rows of the page, so these lines stay visible over the cell fills.
    void drawGridLines(TPrevX &prev, int page)
    {
        if (!g.portrait) {
            usePen(prev, frame, 3 * rate);
            line(prev, 0, page == 1 ? top(3) : top(2), g.width, page == 1 ? top(3) : top(2));
            usePen(prev, frame, 2 * rate);
            for (int c = 3; c <= g.lines - 1; ++c)
                line(prev, 0, top(c), g.width, top(c));
            usePen(prev, frame, 3 * rate);
            line(prev, 0, bottom(), g.width, bottom());
            usePen(prev, frame, rate);
            // 380 and 510 are the edges of the pattern cell that drawRow fills, which is why they
            // are drawn here and not with the other columns in drawFurniture.
            line(prev, 380, top(1), 380, bottom());
            line(prev, 510, top(1), 510, bottom());
            return;
        }
        usePen(prev, frame, 3 * rate);
        prev.Rectangle(0, top(0), g.width, bottom());
        line(prev, 0, top(1), g.width, top(1));
        line(prev, 0, top(2), g.width, top(2));
        if (page == 1)
            line(prev, 0, top(3), g.width, top(3));
        usePen(prev, frame, 2 * rate);
        for (int c = 2; c <= g.lines - 1; ++c)
            line(prev, 0, top(c), g.width, top(c));
        usePen(prev, frame, rate);
        // The same inner edges as the portrait set in columns(); change both together.
        for (int x : {60, 270, 340, 455})
            line(prev, x, top(1), x, bottom());
        usePen(prev, frame, 2 * rate);
        line(prev, 650, top(1), 650, bottom());
    }

    TfmStSpec &s;
    const TDailyGeometry &g;
    TPaperScale scale;
    int rate = 3;
    QColor frame;
    QColor band;
    TColor bandSetting = 0xFFFFFF;
};

} // namespace

// Paper 1 selects A3 portrait and every other value A4 landscape. The result is false when there
// was no row to print.
bool TfmStSpec::PrintDailyTable(quint8 paper)
{
    return DailyTable(*this, paper == 1 ? A3Portrait : A4Landscape).print();
}

bool TfmStSpec::PrintDailyTableA4Portrait()
{
    return DailyTable(*this, A4Portrait).print();
}
