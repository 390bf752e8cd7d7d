/*
 * Draws the parts that printed shift tables have in common: the hour scale, the bar of a row and
 * wrapped notes. A slot is a quarter of an hour, and TPaperScale turns slots and hours into x
 * positions for rules and bars alike, so the two line up. drawTimeBar takes a row's codes through
 * displayCodes and barRuns to filled boxes with labels. The drawing helpers set pen, font and
 * brush on the recorder's current page canvas, so a page must be begun first; wrapNote needs none.
 */
#include "controls/ShiftPaper.h"

#include "controls/PrevX.h"
#include "core/ColorUtils.h"
#include "core/Globals.h"
#include "core/Lookups.h"

#include <QFontMetricsF>
#include <QImage>

namespace ShiftPaper {

QString fontName()
{
    return QStringLiteral("ＭＳ ゴシック");
}

void useFont(TPrevX &prev, int points, const QColor &color, bool underline)
{
    TPrevCanvas &c = *prev.GetPageCanvas();
    QFont font(fontName());
    font.setPointSize(points);
    font.setUnderline(underline);
    c.Font = font;
    c.FontColor = color;
    c.Brush = Qt::NoBrush;
}

void usePen(TPrevX &prev, const QColor &color, int width, bool dotted)
{
    TPrevCanvas &c = *prev.GetPageCanvas();
    QPen pen(color);
    // Widths below 1 are raised to 1, since Qt treats a pen of width 0 as cosmetic, one pixel at
    // any scale.
    pen.setWidth(std::max(1, width));
    pen.setStyle(dotted ? Qt::DotLine : Qt::SolidLine);
    c.Pen = pen;
    c.Brush = Qt::NoBrush;
}

void line(TPrevX &prev, int x1, int y1, int x2, int y2)
{
    prev.MoveTo(x1, y1);
    prev.LineTo(x2, y2);
}

void fill(TPrevX &prev, int x1, int y1, int x2, int y2, const QColor &color)
{
    TPrevCanvas &c = *prev.GetPageCanvas();
    // The brush is cleared again after the fill, so that a rectangle drawn next is an outline and
    // not another filled area.
    c.Brush = QBrush(color);
    prev.FillRect(x1, y1, x2, y2);
    c.Brush = Qt::NoBrush;
}

int shownHours(int printarea)
{
    static constexpr int hours[] = {15, 18, 24, 30};
    return printarea >= 0 && printarea < 4 ? hours[printarea] : 0;
}

TPaperScale paperScale(int printarea, int x0, const std::array<int, 4> &slotWidths)
{
    TPaperScale scale;
    scale.x0 = x0;
    scale.hours = shownHours(printarea);
    // slotWidths has four entries; hours is above 0 just for Printarea 0 to 3, so this test guards
    // the index too.
    scale.slotWidth = scale.hours > 0 ? slotWidths[std::size_t(printarea)] : 0;
    return scale;
}

QString hourLabel(int dayStart, int hour, bool later)
{
    int value = dayStart + hour;
    // A day start of 6 and scale hour 20 give 26, printed as 2 with later and as 26 without.
    if (later && value > 23)
        value -= 24;
    return QString::number(value);
}

void drawScaleRules(
    TPrevX &prev, const TPaperScale &scale, const QColor &color, int halfTop, int hourTop, int bottom, int hourPen)
{
    // k counts half hours, each two slots wide, odd k being the half hours. The outer edges (k = 0
    // and k = 2 * hours) are left out: for 15 hours k runs from 1 to 29.
    for (int k = 1; k <= 2 * scale.hours - 1; ++k) {
        const int x = scale.x0 + 2 * scale.slotWidth * k;
        if (k % 2 == 1) {
            usePen(prev, color, 1, true);
            line(prev, x, halfTop, x, bottom);
        } else {
            usePen(prev, color, hourPen);
            line(prev, x, hourTop, x, bottom);
        }
    }
}

void drawHourBands(TPrevX &prev, const TPaperScale &scale, const QColor &color, int top, int bottom)
{
    // Scale hours are counted here, not clock hours, so the first band starts at the left edge
    // whatever the day start is.
    for (int h = 0; h < scale.hours; h += 2)
        fill(prev, scale.hourX(h), top, scale.hourX(h + 1), bottom, color);
}

TBarCodes displayCodes(const TBarCodes &planned, bool belongMode, int belongCode)
{
    TBarCodes display = planned;
    // Codes 1 to 70 become the row's own code, so neighbouring work posts merge into one box in
    // barRuns. 0 and codes above 70, such as the break code 80, stay as they are.
    if (belongMode)
        for (int &code : display)
            if (code >= 1 && code <= 70)
                code = belongCode;
    return display;
}

QList<TBarRun> barRuns(const TBarCodes &display, int shownSlots)
{
    QList<TBarRun> runs;
    shownSlots = std::clamp(shownSlots, 0, int(display.size()));
    for (int i = 0; i < shownSlots; ++i) {
        const int code = display[std::size_t(i)];
        if (code == 0)
            continue;
        // A run grows through adjacent slots: codes 3, 3, 0, 3 give one run over slots 0 to 1 and
        // another at slot 3, because the empty slot separates them.
        if (!runs.isEmpty() && runs.last().code == code && runs.last().last == i - 1)
            runs.last().last = i;
        else
            runs.append({code, i, i});
    }
    return runs;
}

namespace {

QString timeClassName(int code)
{
    switch (code) {
    case 81:
        return CurrentBasicInf.Allo1;
    case 82:
        return CurrentBasicInf.Allo2;
    case 83:
        return CurrentBasicInf.Allo3;
    default:
        return CurrentBasicInf.Allo4;
    }
}

} // namespace

void drawTimeBar(TPrevX &prev, const TPaperScale &scale, int rowTop, const TBarCodes &planned, const TBarBelong &belong,
    const TBarStyle &style)
{
    const TBarCodes display = displayCodes(planned, style.belongMode, belong.code);
    for (const TBarRun &run : barRuns(display, scale.shownSlots())) {
        const bool isBreak = run.code == 80;
        TColor brush;
        if (isBreak && style.belongMode && style.breaksByBelongSlot)
            brush = GetBelongSlotColor(run.code);
        else if (isBreak || !style.belongMode)
            brush = GetSlotBrushColor(run.code);
        else if (style.belongColorsBySlot)
            brush = GetBelongSlotColor(run.code);
        else
            brush = belong.brushColor;
        // run.last is inclusive, hence the + 1 for the right edge: with x0 100 and slotWidth 5,
        // slots 4 to 7 make a box from 120 to 140.
        const int left = scale.slotX(run.first);
        const int right = scale.slotX(run.last + 1);
        const int top = rowTop + (isBreak ? style.breakTop : 20);
        const int bottom = rowTop + style.boxBottom;
        TPrevCanvas &c = *prev.GetPageCanvas();
        QPen pen(toQColor(BlendColor(style.outlineFactor, brush, 0)));
        pen.setWidth(std::max(1, style.penWidth));
        c.Pen = pen;
        c.Brush = QBrush(toQColor(brush));
        prev.Rectangle(left, top, right, bottom);

        QString label;
        TColor font;
        int points = style.fontPoints;
        if (isBreak) {
            label = QStringLiteral("休憩");
            font = GetSlotFontColor(80);
            points = style.breakFontPoints;
        } else if (style.belongMode) {
            label = belong.name;
            font = belong.fontColor;
        } else {
            label = style.timeClassLabels && run.code >= 81 && run.code <= 84 ? timeClassName(run.code)
                                                                          : GetWorkPostName(run.code);
            font = GetSlotFontColor(run.code);
        }
        // Comes after the box is drawn, since useFont clears the brush that fills it.
        useFont(prev, points, toQColor(font));
        prev.TextRect(left, top, right, bottom, 4, style.labelInsetY, label);
    }
}

QStringList wrapNote(const QString &text, int widthPixels, int points)
{
    // A fixed 96 dpi, so the lines do not depend on the screen.
    QImage device(1, 1, QImage::Format_RGB32);
    // 3780 dots per metre is 96 dpi (96 / 0.0254, rounded).
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    QFont font(fontName());
    font.setPointSize(points);
    const QFontMetricsF fm(font, &device);

    QStringList lines;
    QString rest = text;
    while (!rest.isEmpty()) {
        // The longest head that fits, cut at a character boundary (a
        // surrogate pair stays whole); at least one character per line.
        int fit = 0;
        int i = 0;
        while (i < rest.size()) {
            const int next = i + (rest.at(i).isHighSurrogate() && i + 1 < rest.size() ? 2 : 1);
            // The fit > 0 test lets the first character through however wide it is, so each round
            // consumes something and the outer loop ends.
            if (fm.horizontalAdvance(rest.left(next)) > widthPixels && fit > 0)
                break;
            fit = next;
            i = next;
        }
        int cut = fit;
        if (cut < rest.size() && !rest.at(cut).isSpace()) {
            // A word that does not fit moves to the next line whole when a
            // blank before it leaves room for it there.
            const int blank = rest.left(cut).lastIndexOf(QLatin1Char(' '));
            // Both sides of the cut must be ASCII, so Japanese text breaks between characters.
            // With room for five characters, "ab cde" would be cut after d; the blank moves the
            // cut to 3, giving "ab" and "cde".
            const bool inWord = rest.at(cut).unicode() < 0x80 && rest.at(cut - 1).unicode() < 0x80;
            if (inWord && blank > 0)
                cut = blank + 1;
        }
        QString head = rest.left(cut);
        // One character is kept, so a line made of blanks does not become an empty one.
        while (head.endsWith(QLatin1Char(' ')) && head.size() > 1)
            head.chop(1);
        lines.append(head);
        rest = rest.mid(cut);
        while (rest.startsWith(QLatin1Char(' ')))
            rest.remove(0, 1);
    }
    return lines;
}

} // namespace ShiftPaper
