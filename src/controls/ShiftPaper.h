#pragma once

#include "core/WinColors.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>

class TPrevX;

// Drawing rules that every printed shift table shares: the ruled time scale,
// the time bar of a row on paper and the wrapping of long notes. Coordinates
// are the recorder's page units; pen widths are device units of the page.
namespace ShiftPaper {

// The font of every shift table.
QString fontName();
// Sets the canvas font (size in points), its colour and underline.
void useFont(TPrevX &prev, int points, const QColor &color, bool underline = false);
// Sets a solid pen (or a dotted one) and leaves the brush clear.
void usePen(TPrevX &prev, const QColor &color, int width, bool dotted = false);
void line(TPrevX &prev, int x1, int y1, int x2, int y2);
// A rectangle filled without outline.
void fill(TPrevX &prev, int x1, int y1, int x2, int y2, const QColor &color);

// The ruled scale of shown hours: `Printarea` 0-3 show 15, 18, 24 or 30
// hours from the day start; any other value shows none.
struct TPaperScale
{
    int x0 = 0; // left edge
    int slotWidth = 0;
    int hours = 0;

    int shownSlots() const { return hours * 4; }
    int hourWidth() const { return slotWidth * 4; }
    int slotX(int slot) const { return x0 + slotWidth * slot; }
    int hourX(int hour) const { return x0 + hourWidth() * hour; }
    int end() const { return hourX(hours); }
};
int shownHours(int printarea);
// The scale of a layout: its left edge and the slot widths for `Printarea`
// 0, 1, 2 and 3.
TPaperScale paperScale(int printarea, int x0, const std::array<int, 4> &slotWidths);

// The hour label of scale hour h: the day start + h, less 24 above 23 with
// `later`.
QString hourLabel(int dayStart, int hour, bool later);

// The half-hour and hour rules: half hours dotted, width 1, from halfTop;
// hours solid with hourPen from hourTop; both down to bottom.
void drawScaleRules(
    TPrevX &prev, const TPaperScale &scale, const QColor &color, int halfTop, int hourTop, int bottom, int hourPen);
// The band of every even hour from top to bottom.
void drawHourBands(TPrevX &prev, const TPaperScale &scale, const QColor &color, int top, int bottom);

// How a report draws the time bar of a row.
struct TBarStyle
{
    bool belongMode = false; // "所属" (affiliation) instead of "作業" (work post)
    int outlineFactor = 200; // blend from the fill to black, of 255
    int penWidth = 1;
    int fontPoints = 8;
    int breakTop = 26; // below the row top; the other boxes start at 20
    int breakFontPoints = 7;
    // In "所属" mode, fill each box with the belong slot colour of its code
    // instead of the row's affiliation colour.
    bool belongColorsBySlot = false;
    // ... breaks included (otherwise a break takes its work-post slot colour).
    bool breaksByBelongSlot = false;
    int boxBottom = 52; // below the row top
    int labelInsetY = 2; // the label's offset below the box top (4 to the right)
    // In "作業" mode, codes 81-84 are labelled with the time-class names
    // instead of their work-post names.
    bool timeClassLabels = true;
};

// The row's affiliation as the bar shows it in "所属" mode.
struct TBarBelong
{
    int code = 70;
    TColor fontColor = 0;
    TColor brushColor = 0;
    QString name;
};

using TBarCodes = std::array<int, 120>;

// One box of the bar: a run of equal display codes over shown slots.
struct TBarRun
{
    int code = 0;
    int first = 0;
    int last = 0;
};
// The display code of each slot and the runs over the shown slots.
TBarCodes displayCodes(const TBarCodes &planned, bool belongMode, int belongCode);
QList<TBarRun> barRuns(const TBarCodes &display, int shownSlots);

// Draws the bar of a row whose line starts at rowTop: boxes from rowTop + 20
// to rowTop + boxBottom (breaks from rowTop + breakTop), filled, outlined and
// labelled with the label clipped to the box.
void drawTimeBar(TPrevX &prev, const TPaperScale &scale, int rowTop, const TBarCodes &planned, const TBarBelong &belong,
    const TBarStyle &style);

// A long note as a word-wrapping box 170 pixels wide shows it in
// ＭＳ ゴシック 8 pt at 96 dpi: lines broken at blanks where a word would
// not fit, otherwise between characters, never inside one.
QStringList wrapNote(const QString &text, int widthPixels = 170, int points = 8);

} // namespace ShiftPaper
