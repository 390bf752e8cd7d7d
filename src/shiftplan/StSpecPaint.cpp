// Painting of the planned-shift screen's daily and per-person grids: the time
// bar with its wish, actual and plan bands, the name and figure columns, the
// palettes, the staff chart and the totals and man-hour grids. Painting only
// reads the grids and the row objects.
#include "shiftplan/uStSpec.h"

#include "controls/GridUtils.h"
#include "controls/StrGridEx.h"
#include "core/ColorUtils.h"
#include "core/Globals.h"
#include "core/MarkerLines.h"
#include "core/SlotList.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"
#include "platform/db/DbTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <QTabBar>

namespace {

const QString DisplaySection = QStringLiteral("Display");

// The setting is read anew on each call, so a changed value shows with the next repaint. Without
// IniSettings the default applies.
int iniInt(const char *key, int defaultValue)
{
    return IniSettings ? IniSettings->readInteger(DisplaySection, QString::fromLatin1(key), defaultValue)
                       : defaultValue;
}

bool iniBool(const char *key, bool defaultValue = false)
{
    return IniSettings ? IniSettings->readBool(DisplaySection, QString::fromLatin1(key), defaultValue) : defaultValue;
}

// Tint n of a grid's border colour: n/255 of the way from white to it.
TColor tint(const TStrGridEx *grid, int n)
{
    return BlendColor(n, clWhite, grid->FixBorderColor());
}

QColor qc(TColor color)
{
    return toQColor(color);
}

// The edges of a cell as the bands are laid out: right and bottom exclusive.
struct Edges
{
    int L, T, R, B;
    // QRect::right() is left + width - 1, so the edges are computed by hand. A cell at left 10
    // with width 20 has right() 29 but R 30, the column where the grid line stands.
    explicit Edges(const QRect &r) : L(r.left()), T(r.top()), R(r.left() + r.width()), B(r.top() + r.height()) { }
};

// An empty or reversed band draws nothing, so callers can pass a line width of zero without
// testing it.
void fillBand(QPainter &canvas, int left, int top, int right, int bottom, TColor color)
{
    if (right > left && bottom > top)
        canvas.fillRect(QRect(left, top, right - left, bottom - top), qc(color));
}

// Points that keep the text's pixel height on any screen: 864 / DPI.
int pointsFor(const QWidget *w, int numerator = 864)
{
    // The numerator is points times 96: 864 gives 9 points at 96 DPI, and the 768 used by the
    // man-hour grids gives 8.
    const int dpi = qMax(1, w->logicalDpiY());
    return qMax(1, int(std::lround(double(numerator) / dpi)));
}

QFont cellFont(const QWidget *w, const QString &family, int numerator = 864)
{
    QFont f = w->font();
    if (!family.isEmpty())
        f.setFamily(family);
    f.setPointSize(pointsFor(w, numerator));
    return f;
}

// Leaves the painter with the font and pen it used, including a font it has shrunk. A caller that
// depends on the base size has to set its font before the next call.
void drawText(QPainter &canvas, const QRect &rect, const QString &text, Qt::Alignment horizontal, TColor color,
    int inset = 2, bool bold = false)
{
    QFont f = canvas.font();
    f.setBold(bold);
    // A figure wider than its cell (a month's hours in the per-person view)
    // is drawn smaller rather than losing its leading digits.
    if (horizontal == Qt::AlignRight) {
        const int room = rect.width() - 2 * inset;
        // A font set in points reports a pixelSize of -1, so the real height comes from QFontInfo.
        int pixels = QFontInfo(f).pixelSize();
        // The loop stops at 7 pixels to keep the figure legible; a text still too wide at that
        // size is drawn as it is.
        while (QFontMetrics(f, canvas.device()).horizontalAdvance(text) > room && pixels > 7)
            f.setPixelSize(--pixels);
    }
    canvas.setFont(f);
    canvas.setPen(qc(color));
    canvas.drawText(rect.adjusted(inset, 0, -inset, 0), int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), text);
}

// A number text: "0.00;; " (blank for zero), "#,###" (blank for zero).
QString hoursText(const QString &cell)
{
    return Delphi::formatFloat(QStringLiteral("0.00;; "), textToExtendedDef(cell));
}

// A wage that cannot be computed (a negative pay rate), and the mark of a
// total that leaves such rows out.
const QString BadRateText = QStringLiteral("単価不正");
const QString BadRateMark = QStringLiteral("※");

QString moneyText(const QString &cell)
{
    // A negative amount is left blank just like zero, so this text alone does not show a wage that
    // could not be computed.
    const long double v = textToExtendedDef(cell);
    return v > 0 ? Delphi::formatFloat(QStringLiteral("#,###"), v) : QString();
}

// The marker-line rule: the line stands on the boundary before the first
// slot (or hour) of its hour. Drawn without the cell's clip so that a wide
// pen reaches over the boundary as the next cell leaves it.
void drawMarkerLines(QPainter &canvas, int col, const QRect &rect, bool hourColumns, bool lineAOnly)
{
    // Clipping and pen are changed below, and save and restore keep that from reaching what the
    // cell paints next.
    canvas.save();
    canvas.setClipping(false);
    for (int i = 0; i < (lineAOnly ? 1 : MarkerLineCount); ++i) {
        const TMarkerLine &line = MarkerLines[size_t(i)];
        // A zero width or hour means that this line is not in use.
        if (line.PenWidth <= 0 || line.Hour <= 0)
            continue;
        // Slots are quarter hours. A line at slot 32 stands before column 32 of a slot grid and
        // before column 8 of an hourly grid.
        const int position = hourColumns ? line.SlotOffset / 4 : line.SlotOffset;
        const Edges e(rect);
        // The cell to the left of the boundary draws the line, at its exclusive right edge. An odd
        // pen width is shifted by half a pixel so that it covers whole pixels: width 3 around R +
        // 0.5 fills R - 1, R and R + 1.
        if (col + 1 == position) {
            QPen pen(qc(line.Color), line.PenWidth);
            pen.setCapStyle(Qt::FlatCap);
            canvas.setPen(pen);
            canvas.drawLine(
                QPointF(e.R + (line.PenWidth % 2 ? 0.5 : 0), e.T), QPointF(e.R + (line.PenWidth % 2 ? 0.5 : 0), e.B));
        }
        // The third pixel of a line of width 3 lies inside the next cell, whose own background
        // would wipe it out. That cell therefore draws it again on its left edge.
        if (col == position && line.PenWidth == 3)
            canvas.fillRect(QRect(e.L, e.T, 1, e.B - e.T), qc(line.Color));
    }
    canvas.restore();
}

void drawHourLine(QPainter &canvas, int col, const QRect &rect)
{
    // Four slots make an hour, so the line follows columns 3, 7, 11 and so on. It lies one pixel
    // beyond the cell and needs the clipping off.
    if ((col + 1) % 4 != 0)
        return;
    canvas.save();
    canvas.setClipping(false);
    const Edges e(rect);
    canvas.fillRect(QRect(e.R, e.T, 1, e.B - e.T), QColor(Qt::gray));
    canvas.restore();
}

// The small pointer of a palette's chosen row.
void drawMarker(QPainter &canvas, int top)
{
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(QColor(Qt::black));
    const QPolygon arrow({QPoint(1, top + 3), QPoint(8, top + 8), QPoint(1, top + 13)});
    canvas.drawPolygon(arrow);
    canvas.restore();
}

// Lack (below the reference), excess (above) or plain black.
TColor againstColor(long double value, long double reference, bool &bold, bool boldOnDiff)
{
    // The flag is set on every path, so callers need not reset it. Equal values give plain black.
    // TColor stores blue, green, red from the high byte down, so the defaults are blue for a lack
    // and red for an excess.
    bold = false;
    if (value < reference) {
        bold = boldOnDiff;
        return iniInt("LackColor", 0xFF0000);
    }
    if (value > reference) {
        bold = boldOnDiff;
        return iniInt("ExceColor", 255);
    }
    return clBlack;
}

} // namespace

// ---------------------------------------------------------------------------
// The row grids

void TfmStSpec::EditGrid2DrawCell(TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect, unsigned)
{
    // The cell is built in layers: column colour, wish cross, actual band, wish band, plan band,
    // and last the hour and marker lines, which must stay visible over the bands.
    const Edges e(rect);
    const TColor columnColor = sender->GridColumns()->GetItem(c)->Color();
    canvas.fillRect(rect, qc(columnColor));
    // The bound on c protects the slot arrays indexed below. Without a row object the cell shows
    // just its background and the lines.
    const TMyData *d = c < SlotCount ? rowData(r) : nullptr;
    if (d) {
        // The wish cross.
        if (iniBool("HopeDiagCross") && HopeLineWidth > 0 && d->WishSlots[size_t(c)] == 90) {
            canvas.fillRect(rect, qc(columnColor));
            canvas.fillRect(rect, QBrush(qc(GetWorkColor(90)), Qt::DiagCrossPattern));
        }
        // The actual band.
        const int mark = d->ActualMarks[size_t(c)];
        // Bands can begin or end in the middle of a slot: mark 1 fills the slot, 3 its right half
        // and 5 its left half. Other marks draw nothing.
        const int mid = (e.L + e.R) / 2;
        const TColor actual = GetWorkColor(95);
        if (mark == 1)
            fillBand(canvas, e.L, e.T + 1, e.R, e.T + 1 + JituLineWidth, actual);
        else if (mark == 3)
            fillBand(canvas, mid, e.T + 1, e.R, e.T + 1 + JituLineWidth, actual);
        else if (mark == 5)
            fillBand(canvas, e.L, e.T + 1, mid, e.T + 1 + JituLineWidth, actual);
        // The wish band.
        const int wish = d->WishSlots[size_t(c)];
        // Codes 1 to 90 share the colour of 90, while 91 to 93 have their own. Without a wish the
        // strip is painted in the column colour and so stays invisible.
        TColor wishColor = columnColor;
        if (wish >= 1 && wish <= 90)
            wishColor = GetWorkColor(90);
        else if (wish >= 91 && wish <= 93)
            wishColor = GetWorkColor(wish);
        fillBand(canvas, e.L, e.T + 19 - HopeLineWidth, e.R, e.T + 19, wishColor);
        // The plan band.
        const int k = textToInt(sender->Cells(c, r));
        if (k > 0) {
            bool draw = true;
            TColor color = 0;
            if (WSchItem->currentText() == QStringLiteral("所属")) {
                // Coloured by 所属, the codes 1 to 70 and 81 to 84 take the employee's own
                // background colour, so different kinds of work look alike. Code 80 keeps its work
                // colour and other codes are not drawn.
                if ((k >= 1 && k <= 70) || (k >= 81 && k <= 84))
                    color = textToInt((*d)[TMyData::BelongColor2]);
                else if (k == 80)
                    color = GetWorkColor(80);
                else
                    draw = false;
            } else if (WorkItem->currentIndex() <= 0) {
                // No particular work is chosen in the list, so each code appears in its own
                // colour.
                color = GetWorkColor(k);
            } else {
                // With one work chosen, the others stay visible in light grey, so the length of
                // the shift can still be read.
                color = k == GetWorkTagByName(WorkItem->currentText()) ? GetWorkColor(k) : TColor(0xDDDDDD);
            }
            // The offsets keep the three bands apart. With both line widths at 3, the actual band
            // covers T+1 to T+4, the plan T+5 to T+15 and the wish T+16 to T+19, ends exclusive.
            // Code 80 starts one pixel lower.
            if (draw)
                fillBand(canvas, e.L, e.T + JituLineWidth + (k == 80 ? 3 : 2), e.R, e.T + 18 - HopeLineWidth, color);
        }
    }
    drawHourLine(canvas, c, rect);
    drawMarkerLines(canvas, c, rect, false, false);
}

void TfmStSpec::EditGrid1DrawCell(TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect, unsigned state)
{
    // Columns past 2 are data for the painting of this row: 6 holds the tick, 9 and 10 the pattern
    // colours.
    if (c > 2)
        return;
    const TMyData *d = rowData(r);
    const QString cell = sender->Cells(c, r);
    // In view mode 1 the rows are days, so column 0 holds a date; in the other mode it holds the
    // employee's name, handled in the next branch.
    if (c == 0 && m_viewMode == 1) {
        // A row without a usable date gets a plain background and returns, which also skips the
        // focus frame below.
        if (!IsDateString(cell) || cell.isEmpty()) {
            canvas.fillRect(rect, qc(tint(sender, 150)));
            return;
        }
        const QDate date = DateStringToDate(cell);
        const TColor dayColor = GetDayColor(date);
        const bool today = date == Clock::today();
        canvas.fillRect(rect, qc(today ? dayColor : tint(sender, 150)));
        canvas.setFont(cellFont(sender, QString()));
        drawText(canvas, rect, Delphi::formatDateTime(QStringLiteral("m / dd (ddd)"), date), Qt::AlignHCenter,
            today ? clWhite : dayColor, 4);
    } else if (c == 0) {
        TColor text = clBlack;
        TColor back = tint(sender, 150);
        if (d && !cell.isEmpty()) {
            // An empty colour text means that none was set: the font falls back to black and the
            // background to the usual tint.
            auto pair = [&](TMyData::Emp font, TMyData::Emp brush) {
                text = (*d)[font].isEmpty() ? clBlack : textToInt((*d)[font]);
                back = (*d)[brush].isEmpty() ? tint(sender, 150) : textToInt((*d)[brush]);
            };
            // The colours follow the order of the staff list, so neighbouring rows of one group
            // look alike. Colouring by sex is left for the other sort values.
            switch (CurrentBasicInf.StaffSort) {
            case 0:
                pair(TMyData::SectionColor1, TMyData::SectionColor2);
                break;
            case 1:
                pair(TMyData::BelongColor1, TMyData::BelongColor2);
                break;
            case 2:
                pair(TMyData::WorkColor1, TMyData::WorkColor2);
                break;
            default:
                if (iniBool("SexColor")) {
                    const QString sex = (*d)[TMyData::Sex];
                    text = sex == QStringLiteral("男") ? clBlue : sex == QStringLiteral("女") ? clRed : clBlack;
                }
                break;
            }
        }
        canvas.fillRect(rect, qc(back));
        canvas.setFont(cellFont(sender, QStringLiteral("Meiryo UI")));
        drawText(canvas, rect, cell, Qt::AlignLeft, text, 4);
    } else if (c == 1) {
        // Column 6 holds "1" for a ticked row, which shows as a changed background behind column
        // 1.
        const bool ticked = sender->Cells(6, r) == QStringLiteral("1");
        canvas.fillRect(rect, qc(ticked ? TColor(0x55AAFF) : sender->GridColumns()->GetItem(1)->Color()));
        TColor text = clBlack;
        if (m_viewMode == 1)
            text = clRed;
        else if (iniBool("SexInfo"))
            text = cell == QStringLiteral("男") ? clBlue : clRed;
        canvas.setFont(cellFont(sender, QStringLiteral("Meiryo UI")));
        drawText(canvas, rect, cell, Qt::AlignHCenter, text, 2);
    } else {
        const QString font = sender->Cells(9, r);
        const QString back = sender->Cells(10, r);
        // An empty background means white, and an empty font colour gives 0, which is black.
        canvas.fillRect(rect, qc(back.isEmpty() ? clWhite : textToInt(back)));
        canvas.setFont(cellFont(sender, QStringLiteral("ＭＳ ゴシック")));
        drawText(canvas, rect, cell, Qt::AlignHCenter, font.isEmpty() ? 0 : textToInt(font), 2);
        // The flag may come as the word True or as a number. The monthly view writes "-1" for
        // locked, which counts here as non-zero.
        if (d && ((*d)[TMyData::RecogFlg] == QStringLiteral("True") || textToInt((*d)[TMyData::RecogFlg]) != 0)) {
            const Edges e(rect);
            canvas.save();
            canvas.setRenderHint(QPainter::Antialiasing, false);
            canvas.setPen(Qt::NoPen);
            canvas.setBrush(qc(iniInt("CellLockColor", 128)));
            canvas.drawPolygon(QPolygon({QPoint(e.L, e.T), QPoint(e.L, e.T + 4), QPoint(e.L + 4, e.T)}));
            canvas.restore();
        }
    }
    if (state & gdFocused) {
        canvas.save();
        canvas.setPen(QColor(Qt::black));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(rect.adjusted(0, 0, -1, -1));
        canvas.restore();
    }
}

void TfmStSpec::EditGrid3DrawCell(TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect, unsigned)
{
    // Column 5 and those past 10 get no painting here.
    if (c > 10 || c == 5)
        return;
    canvas.fillRect(rect, qc(sender->GridColumns()->GetItem(c)->Color()));
    canvas.setFont(sender->GridColumns()->GetItem(c)->Font().font);
    const QString cell = sender->Cells(c, r);
    const long double value = textToExtendedDef(cell);
    switch (c) {
    case 2:
    case 3:
    case 8:
    case 9:
        drawText(canvas, rect, hoursText(cell), Qt::AlignRight, clBlack);
        break;
    case 4:
        // Lock_05 hides wages. While it is on, a positive amount becomes dashes and anything else
        // stays blank, so the text for a bad pay rate appears only while the lock is off.
        if (value > 0 && CurrentBasicInf.Lock_05)
            drawText(canvas, rect, QStringLiteral("---"), Qt::AlignHCenter, clBlack);
        else if (!CurrentBasicInf.Lock_05 && RowHasBadRate(r))
            drawText(canvas, rect, BadRateText, Qt::AlignHCenter, clRed);
        else
            drawText(canvas, rect, moneyText(cell), Qt::AlignRight, clBlack);
        break;
    case 10:
        // The note takes its colour from the row object, so without one the text is not drawn.
        if (const TMyData *d = rowData(r))
            drawText(canvas, rect, cell, Qt::AlignLeft, textToInt((*d)[TMyData::NoteRGB]));
        break;
    default:
        // Columns 0, 1, 6 and 7 come here and show the number of hours as a time of day. Zero
        // stays blank.
        if (value > 0)
            drawText(canvas, rect, HoursToTimeText(CurrentBasicInf.Later, value), Qt::AlignRight, clBlack);
        break;
    }
}

void TfmStSpec::CaptionGrid1DrawCell(TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect, unsigned)
{
    // Paints over one cell with the column colour, and only in view mode 0.
    if (m_viewMode == 0 && c == 0 && r == 1)
        canvas.fillRect(rect, qc(sender->GridColumns()->GetItem(0)->Color()));
}

void TfmStSpec::TimebarGrid2DrawCell(TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect, unsigned)
{
    if (r != 0)
        return;
    static const TColor classes[] = {clWhite, 0xDFC220, 0x00B0B0, 0x0080FF, 0xB36464};
    // The default of -1 keeps a cell without a number apart from class 0, which would be painted
    // white. The range test also guards the index into the table.
    const int k = textToInt(sender->Cells(c, r), -1);
    if (k >= 0 && k <= 4)
        canvas.fillRect(rect, qc(classes[k]));
}

// ---------------------------------------------------------------------------
// The staff chart

void TfmStSpec::StrGridEx1DrawCell(TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect, unsigned)
{
    // One cell of the chart is one person in one slot, and its number says which colour that
    // person takes in the stack.
    const Edges e(rect);
    const TColor columnColor = sender->GridColumns()->GetItem(c)->Color();
    const int k = textToInt(sender->Cells(c, r));
    TColor fill = columnColor;
    bool stacked = false;
    // The second tab stacks by work, with codes 1 to 70 and 81 to 84. Otherwise the numbers are 所属
    // entries from 1 to 31. Numbers outside these ranges count as empty cells.
    if (TabSet1->currentIndex() == 1) {
        if ((k >= 1 && k <= 70) || (k >= 81 && k <= 84)) {
            fill = GetWorkColor(k);
            stacked = true;
        }
    } else if (k >= 1 && k <= 31) {
        fill = GetBelongColor(k);
        stacked = true;
    }
    canvas.fillRect(rect, qc(columnColor));
    // The bottom pixel is left in the column colour, which separates the persons stacked on each
    // other.
    if (stacked)
        fillBand(canvas, e.L, e.T, e.R, e.B - 1, fill);

    // Scale lines at 5, 10, ... persons, as far as the chart reaches.
    const int rows = sender->RowCount();
    const int rowHeight = sender->DefaultRowHeight();
    const int height = rows * rowHeight;
    for (int level = 5; level <= 30; level += 5) {
        // Lines come in pairs with the chart's height: 5 and 10 need 11 rows, 15 and 20 need 21,
        // 25 and 30 need 31. PlaceScaleLabels repeats this rule, and both have to change together
        // or lines and labels part.
        const int needed = level <= 10 ? 11 : level <= 20 ? 21 : 31;
        if (rows < needed)
            continue;
        // Persons count from the bottom up. With 21 rows of 5 pixels the height is 105, so the
        // line for 10 persons lies at y 55.
        const int y = height - level * rowHeight;
        if (y >= e.T && y < e.B + 1)
            canvas.fillRect(QRect(e.L, y, e.R - e.L + 1, 1), QColor(level % 10 ? Qt::lightGray : Qt::gray));
    }
    drawHourLine(canvas, c, rect);
    drawMarkerLines(canvas, c, rect, false, false);
    // The whole step line is drawn again for each cell, and the cell's clip keeps the piece that
    // falls into it. It comes last so that it lies over the stack.
    DrawStandardStaffLine(canvas);
    DrawRequiredStaffLine(canvas);
}

namespace {

// The step line of an hourly figure over the chart, five pixels a person.
void drawStepLine(
    QPainter &canvas, const TStrGridEx *chart, const TStrGridEx *source, int sourceRow, int width, TColor color)
{
    // A column takes its width plus one pixel of grid line. The start is moved left by the columns
    // scrolled away, so the line keeps its place over the slots.
    const int w = chart->DefaultColWidth() + 1;
    const int x0 = -(chart->LeftCol() * w) - 1;
    const int y0 = chart->RowCount() * chart->DefaultRowHeight();
    QPolygon points;
    for (int h = 0; h < 30; ++h) {
        // The 5 has to match the chart's row height, or the line would leave the scale. A figure
        // of 2.5 persons gives 12.5, rounded to 13 pixels.
        const int v = int(std::lround(5 * double(textToExtendedDef(source->Cells(h, sourceRow)))));
        // Two points per hour make a flat step four slots wide, and the polyline adds the upright
        // between two hours. Hour 2 with 3 persons runs from x0 + 8w to x0 + 12w at y0 - 15.
        points << QPoint(x0 + 4 * h * w, y0 - v) << QPoint(x0 + (4 * h + 4) * w, y0 - v);
    }
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(QPen(qc(color), qMax(1, width)));
    canvas.drawPolyline(points);
    canvas.restore();
}

} // namespace

void TfmStSpec::DrawStandardStaffLine(QPainter &canvas)
{
    // The line needs the ExcessChk setting as well as both check boxes. Its figures are row 1 of
    // totalGrid2, the same row totalGridDrawCell compares row 0 with.
    if (!iniBool("ExcessChk") || !GraphChk->isChecked() || !CheckBox2->isChecked())
        return;
    drawStepLine(canvas, StrGridEx1, totalGrid2, 1, iniInt("NumChartWidth2", 1), iniInt("NumChartColor2", 0x800080));
}

void TfmStSpec::DrawRequiredStaffLine(QPainter &canvas)
{
    // Takes row 6 of NinjiGrid2, the reference that row 5 of that grid is coloured against.
    if (!Visitor->isChecked() || !GraphChk->isChecked() || !CheckBox1->isChecked())
        return;
    drawStepLine(canvas, StrGridEx1, NinjiGrid2, 6, iniInt("NumChartWidth1", 1), iniInt("NumChartColor1", 0x008000));
}

// Has to run again whenever the chart's row count, its visibility or the panel's width changes,
// because the labels are placed by hand.
void TfmStSpec::PlaceScaleLabels()
{
    const int rows = StrGridEx1->RowCount();
    // isHidden() asks whether the widget itself was hidden. isVisible() would also be false while
    // the window has not been shown yet, and the labels would then stay away.
    const bool chartShown = !PaintPanel2->isHidden() && !StrGridEx1->isHidden();
    const int rowHeight = StrGridEx1->DefaultRowHeight();
    const int height = rows * rowHeight;
    QLabel *labels[] = {LineCaption5, LineCaption10, LineCaption15, LineCaption20, LineCaption25, LineCaption30};
    for (int i = 0; i < 6; ++i) {
        const int level = 5 * (i + 1);
        const int needed = level <= 10 ? 11 : level <= 20 ? 21 : 31;
        QLabel *label = labels[i];
        const bool on = chartShown && rows >= needed;
        label->setVisible(on);
        if (!on)
            continue;
        // The size must be settled first, as the next lines use the width to set the label flush
        // with the panel's right side.
        label->adjustSize();
        // Uses the same height as the scale line, less 6 pixels to raise the label beside it. For
        // 10 persons in 21 rows of 5 pixels that is 55 - 6 = 49.
        const int y = height - level * rowHeight - 6;
        label->move(PaintPanel1->width() - label->width() - 2, y);
        label->raise();
    }
}

void TfmStSpec::CheckBox1Click()
{
    // The line drawing reads the box while painting, so a repaint is enough to show or remove the
    // required line. CheckBox2 does the same for the standard line.
    StrGridEx1->viewport()->update();
}

void TfmStSpec::CheckBox2Click()
{
    StrGridEx1->viewport()->update();
}

// ---------------------------------------------------------------------------
// The palettes

void TfmStSpec::WorkBtnPanelDrawCell(
    TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect, unsigned state)
{
    // In this grid column 1 is the name, column 3 the text colour and column 4 the background. The
    // pattern list below keeps its colours one column further left.
    canvas.fillRect(rect, qc(tint(sender, 80)));
    const QString name = sender->Cells(1, r);
    if (c == 1 && !name.isEmpty()) {
        const QRect inner = rect.adjusted(2, 2, -2, -2);
        DrawGradientCell(canvas, inner, textToInt(sender->Cells(4, r)));
        canvas.setFont(cellFont(sender, QString()));
        drawText(canvas, inner, name, Qt::AlignLeft, textToInt(sender->Cells(3, r)), 4);
    }
    // The pointer follows the grid's current row, even if that row has no name.
    if (c == 0 && r == sender->Row())
        drawMarker(canvas, rect.top() + 1);
    if (state & (gdSelected | gdFocused)) {
        canvas.setPen(QColor(Qt::red));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void TfmStSpec::tbPatternGridDrawCell(
    TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect, unsigned state)
{
    // Columns 2 and 3 hold the text and background colours of the pattern and are not painted.
    if (c > 1)
        return;
    canvas.fillRect(rect, qc(tint(sender, 80)));
    const QString name = sender->Cells(1, r);
    if (c == 1 && !name.isEmpty()) {
        const QRect inner = rect.adjusted(2, 2, -2, -2);
        DrawGradientCell(canvas, inner, textToInt(sender->Cells(3, r)));
        canvas.setFont(cellFont(sender, QStringLiteral("ＭＳ ゴシック")));
        drawText(canvas, inner, name, Qt::AlignLeft, textToInt(sender->Cells(2, r)), 4);
    }
    if (c == 0 && r == sender->Row())
        drawMarker(canvas, rect.top() + 1);
    if (state & (gdSelected | gdFocused)) {
        canvas.setPen(QColor(Qt::red));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

// ---------------------------------------------------------------------------
// Totals, group and man-hour grids

void TfmStSpec::totalGridDrawCell(TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect, unsigned)
{
    const bool excess = iniBool("ExcessChk");
    // Comparing with the standard makes sense in view mode 0 only, so the setting alone does not
    // switch on the colours.
    const bool compare = m_viewMode == 0 && excess;
    const QString cell = sender->Cells(c, r);
    canvas.setFont(sender->GridColumns()->GetItem(c)->Font().font);
    if (sender == totalGrid1) {
        // One handler serves three grids, told apart by the sender. In totalGrid1 row 0 comes from
        // the column captions, the other rows from the cells.
        const Qt::Alignment align = c == 0 ? Qt::AlignRight : Qt::AlignHCenter;
        if (r == 0) {
            canvas.fillRect(rect, qc(tint(sender, 150)));
            drawText(canvas, rect, sender->GridColumns()->GetItem(c)->Caption().trimmed(), align, clBlack);
        } else {
            canvas.fillRect(rect, qc(sender->FixBorderColor()));
            drawText(canvas, rect, cell, align, clBlack);
        }
        return;
    }
    if (sender == totalGrid2) {
        if (compare && r > 0)
            return; // the grid control paints the fixed standard rows
        canvas.fillRect(rect, qc(tint(sender, 150)));
        bool bold = false;
        TColor color = clBlack;
        if (compare && r == 0)
            color = againstColor(textToExtendedDef(cell), textToExtendedDef(sender->Cells(c, 1)), bold, true);
        drawText(canvas, rect, cell, Qt::AlignRight, color, 2, bold);
        // These columns are hours, not slots, and just the first marker line is drawn.
        drawMarkerLines(canvas, c, rect, true, true);
        return;
    }
    // totalGrid3
    auto anyBadRate = [this] {
        // A bad rate counts only if the row has hours in column 3, since a row without hours adds
        // no wage that could be lacking from the total.
        for (int row = 0; row < EditGrid3->RowCount(); ++row)
            if (textToExtendedDef(EditGrid3->Cells(3, row)) > 0 && RowHasBadRate(row))
                return true;
        return false;
    };
    if (r == 0) {
        canvas.fillRect(rect, qc(tint(sender, 150)));
        bool bold = false;
        TColor color = clBlack;
        // The columns 0, 1, 3 and 4 have a standard to compare with; the others stay black.
        if (compare && (c == 0 || c == 1 || c == 3 || c == 4))
            color = againstColor(textToExtendedDef(cell), textToExtendedDef(sender->Cells(c, 1)), bold, true);
        // In the chain below Lock_05 is tested before the bad rates, so a hidden wage total shows
        // neither the amount nor the mark, and the rows are not searched for nothing.
        if (c == 0 || c == 1 || c == 3)
            drawText(canvas, rect, hoursText(cell), Qt::AlignRight, color, 2, bold);
        else if (c == 4 && CurrentBasicInf.Lock_05)
            drawText(canvas, rect, QStringLiteral("---"), Qt::AlignHCenter, color, 2, bold);
        else if (c == 4 && anyBadRate())
            // The rows whose wage cannot be computed are not in it: says so.
            drawText(canvas, rect,
                BadRateMark + Delphi::formatFloat(QStringLiteral("#,###;; "), textToExtendedDef(cell)), Qt::AlignRight,
                clRed, 2, bold);
        else if (c == 4)
            drawText(canvas, rect, Delphi::formatFloat(QStringLiteral("#,###;; "), textToExtendedDef(cell)),
                Qt::AlignRight, color, 2, bold);
        else if (c == 2 || c == 8 || c == 9)
            drawText(canvas, rect, hoursText(cell), Qt::AlignRight, clBlack);
        else
            drawText(canvas, rect, QStringLiteral("-"), Qt::AlignHCenter, clBlack);
        return;
    }
    // The rows below the first hold the reference figures, so they take the full border colour and
    // are not compared themselves.
    canvas.fillRect(rect, qc(sender->FixBorderColor()));
    if (c == 0 || c == 1 || c == 3)
        drawText(canvas, rect, hoursText(cell), Qt::AlignRight, clBlack);
    else if (c == 4 && CurrentBasicInf.Lock_05)
        drawText(canvas, rect, QStringLiteral("---"), Qt::AlignHCenter, clBlack);
    else if (c == 4)
        drawText(canvas, rect, moneyText(cell), Qt::AlignRight, clBlack);
    else
        drawText(canvas, rect, QStringLiteral("-"), Qt::AlignHCenter, clBlack);
}

void TfmStSpec::workGridDrawCell(TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect, unsigned)
{
    if (r < 1)
        return;
    const bool byWork = TabSet1->currentIndex() == 1;
    const bool excess = iniBool("ExcessChk");
    // Kind and colours are read from workGrid1 whichever grid is being painted, so the three grids
    // must keep the same rows in the same order.
    const QString kind = workGrid1->Cells(1, r);
    const QString backText = workGrid1->Cells(3, r);
    const TColor back = backText.isEmpty() ? clWhite : textToInt(backText);
    const TColor font = textToInt(workGrid1->Cells(2, r));
    const QString cell = sender->Cells(c, r);
    if (sender == workGrid1) {
        // Outside the view by work, even rows take the full background and odd rows a slightly
        // paler one.
        const bool plain = !byWork && r % 2 == 0;
        canvas.fillRect(rect, qc(plain ? back : BlendColor(200, clWhite, back)));
        canvas.setFont(sender->GridColumns()->GetItem(c)->Font().font);
        drawText(canvas, rect, cell, c == 0 ? Qt::AlignLeft : Qt::AlignHCenter, font, c == 0 ? 4 : 2);
        return;
    }
    const bool pairs = !byWork && excess;
    // The 必要 row gets a stronger tint than its neighbour, 150 instead of 100 parts of 255 from
    // white to the row's colour.
    const int factor = pairs && kind == QStringLiteral("必要") ? 150 : 100;
    canvas.fillRect(rect, qc(BlendColor(factor, clWhite, back)));
    canvas.setFont(cellFont(sender, QString(), 768));
    // A 予定 row is compared only if the row directly below it is its 必要 row. The row count is
    // tested first, so the last row does not look past the end.
    const bool comparePlan = pairs && kind == QStringLiteral("予定") && r + 1 < sender->RowCount()
        && workGrid1->Cells(1, r + 1) == QStringLiteral("必要");
    if (sender == workGrid2) {
        bool bold = false;
        TColor color = clBlack;
        // The hourly cells show a difference by colour alone; the sums in workGrid3 add bold type.
        if (comparePlan)
            color = againstColor(textToExtendedDef(cell), textToExtendedDef(sender->Cells(c, r + 1)), bold, false);
        drawText(canvas, rect, cell, Qt::AlignRight, color);
        drawMarkerLines(canvas, c, rect, true, false);
        return;
    }
    // workGrid3
    bool bold = false;
    TColor color = clBlack;
    if (comparePlan && (c == 0 || c == 1 || c == 3 || c == 4))
        color = againstColor(textToExtendedDef(cell), textToExtendedDef(sender->Cells(c, r + 1)), bold, true);
    const long double value = textToExtendedDef(cell);
    // Zero and negative sums are left blank.
    const QString number = value > 0 ? Delphi::formatFloat(QStringLiteral("0.00"), value) : QString();
    // Columns 2 and 4 have no figure in the view by work and show a dash. For column 4 this is
    // tested before Lock_05, so the dash there does not mean a hidden wage.
    if (c == 0 || c == 1 || c == 3)
        drawText(canvas, rect, number, Qt::AlignRight, color, 2, bold);
    else if (c == 2)
        drawText(
            canvas, rect, byWork ? QStringLiteral("-") : number, byWork ? Qt::AlignHCenter : Qt::AlignRight, clBlack);
    else if (c == 4 && byWork)
        drawText(canvas, rect, QStringLiteral("-"), Qt::AlignHCenter, clBlack);
    else if (c == 4 && CurrentBasicInf.Lock_05)
        drawText(canvas, rect, QStringLiteral("---"), Qt::AlignHCenter, color, 2, bold);
    else if (c == 4)
        drawText(canvas, rect, value > 0 ? Delphi::formatFloat(QStringLiteral("#,###"), value) : QString(),
            Qt::AlignRight, color, 2, bold);
}

// Serves four grids. Cells that none of the branches handles keep what the grid itself has drawn,
// so the branches repaint just the cells that need something else.
void TfmStSpec::NinjiGridDrawCell(TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect, unsigned)
{
    if (r < 1)
        return;
    const QString cell = sender->Cells(c, r);
    canvas.setFont(sender->GridColumns()->GetItem(c)->Font().font);
    if (sender == NinjiGrid0) {
        if (c <= 1) {
            if (c == 0 && r <= 2) {
                // Rows 1 and 2 of the first column read as one cell.
                canvas.save();
                canvas.setClipping(false);
                // Either row may be repainted alone, so both paint the joined area in full. A row
                // scrolled out of sight has an empty rectangle: then the upper one stands alone,
                // or the cell's own if the upper is missing.
                const QRect upper = sender->CellRect(0, 1);
                const QRect lower = sender->CellRect(0, 2);
                const QRect both = upper.isEmpty() ? rect : upper.united(lower.isEmpty() ? upper : lower);
                canvas.fillRect(both, qc(tint(sender, 150)));
                drawText(canvas, both, sender->Cells(0, 1), Qt::AlignHCenter, clBlack);
                canvas.restore();
            } else {
                canvas.fillRect(rect, qc(tint(sender, 150)));
                drawText(canvas, rect, cell, Qt::AlignHCenter, clBlack);
            }
        } else if (c == 9 && CurrentBasicInf.Lock_05) {
            // Covers the figure with dashes while Lock_05 hides wages.
            canvas.fillRect(rect, qc(tint(sender, r == 1 ? 90 : 150)));
            drawText(canvas, rect, QStringLiteral("---"), Qt::AlignHCenter, clBlack);
        }
        return;
    }
    if (sender == NinjiGrid1) {
        if (c == 0) {
            // Rows are joined in pairs from an odd row on: rows 3 and 4 both give 3, and the
            // caption is read from there.
            const int upperRow = r % 2 ? r : r - 1;
            canvas.save();
            // The joined area reaches beyond the cell being painted, so its clip has to be off.
            canvas.setClipping(false);
            const QRect upper = sender->CellRect(0, upperRow);
            const QRect lower = sender->CellRect(0, upperRow + 1);
            const QRect both = upper.isEmpty() ? rect : upper.united(lower.isEmpty() ? upper : lower);
            canvas.fillRect(both, qc(tint(sender, 150)));
            drawText(canvas, both, sender->Cells(0, upperRow), Qt::AlignHCenter, clBlack);
            canvas.restore();
        } else if (c == 1) {
            canvas.fillRect(rect, qc(tint(sender, 150)));
            drawText(canvas, rect, cell, Qt::AlignHCenter, clBlack);
        }
        return;
    }
    if (sender == NinjiGrid2) {
        if (r == 5 && m_viewMode == 0) {
            canvas.fillRect(rect, qc(tint(sender, 100)));
            bool bold = false;
            // Row 5 is the planned side and row 6 its reference in the same hour; a difference is
            // bold and coloured.
            const TColor color
                = againstColor(textToExtendedDef(cell), textToExtendedDef(sender->Cells(c, 6)), bold, true);
            drawText(canvas, rect, cell, Qt::AlignRight, color, 2, bold);
        } else if (r == 6 && CurrentBasicInf.FreeInt1 != 2) {
            // With FreeInt1 at 2 row 6 does not come here and is treated like the ordinary figures
            // in the next branch.
            canvas.fillRect(rect, qc(tint(sender, 150)));
            drawText(canvas, rect, cell, Qt::AlignRight, clBlack);
        } else if (!cell.isEmpty()) {
            // The grid drew the figure in the column's font; a sales figure
            // wider than the hour's cell would lose its leading digits, so
            // it is drawn again, smaller.
            const TGridColumn *column = sender->GridColumns()->GetItem(c);
            // The width has to be measured on the text as shown, since the display mask can add
            // separators to the stored figure.
            const QString shown = TStrGridEx::FormatCellText(cell, column->DisplayMask());
            // The 4 is twice the inset of 2 that drawText leaves at the sides, so a figure is
            // redrawn exactly when it would not fit there.
            if (QFontMetrics(canvas.font(), canvas.device()).horizontalAdvance(shown) > rect.width() - 4) {
                canvas.fillRect(rect, qc(sender->GetCellColor(c, r)));
                drawText(canvas, rect, shown, Qt::AlignRight, column->Font().color);
            }
        }
        drawMarkerLines(canvas, c, rect, true, false);
        return;
    }
    // NinjiGrid3
    if (c > 1 || r > 6)
        return;
    canvas.fillRect(rect, qc(sender->GetCellColor(c, r)));
    const long double value = textToExtendedDef(cell);
    QString shown;
    // Rows 1 and 2 are shown with thousands separators, rows 3 and 4 as whole numbers, rows 5 and
    // 6 with two decimals. Zero is a blank in all three formats.
    if (r <= 2)
        shown = Delphi::formatFloat(QStringLiteral("#,###;; "), value);
    else if (r <= 4)
        shown = Delphi::formatFloat(QStringLiteral("0;; "), value);
    else
        shown = Delphi::formatFloat(QStringLiteral("0.00;; "), value);
    bool bold = false;
    TColor color = clBlack;
    // As in NinjiGrid2, row 5 is judged against row 6 of the same column.
    if (r == 5)
        color = againstColor(value, textToExtendedDef(sender->Cells(c, 6)), bold, true);
    drawText(canvas, rect, shown, Qt::AlignRight, color, 2, bold);
}
