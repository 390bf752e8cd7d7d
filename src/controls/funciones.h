#pragma once

#include "core/WinColors.h"

#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>

class QEvent;
class QObject;
class QPainter;

// The stops of a multi-colour ramp.
using TGradColors = QList<TColor>;

// number x numerator / denominator rounded half away from zero, as the
// platform's MulDiv does (-1 when denominator is 0). The ramps below step in
// exactly these integers, so the painted pixels match the original's.
int mulDivRound(int number, int numerator, int denominator);

// Colour k (0 to 255) of the 256-step ramp from `from` to `to`: per channel
// c1 + MulDiv(k, |c2 - c1|, 255), moving towards c2. System colours are
// resolved first.
TColor rampColor(TColor from, TColor to, int k);

// Paints the ramp through Colors over Width x Height at (0, 0), one band per
// pair of neighbouring colours, each of 256 strips. Direction 0 stacks the
// bands and strips from top to bottom, 1 from left to right. Fewer than two
// colours paint one plain colour (nothing at all without a colour). Painted
// off screen and copied once, so the control does not flicker.
void DrawMultiGradient(QPainter &Canvas, int Height, int Width, const TGradColors &Colors, int Direction);

// Stores value in field when it differs; true when the field changed, so a
// property setter repaints only on a real change.
template<typename T> bool store(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

void IncPoint(QPoint &P, int Delta);
void DecPoint(QPoint &P, int Delta);
int IfThenInt(bool Flag, int A, int B);

// Three-dimensional edges in the manner of the platform's edge drawing.
namespace Edge {
enum : unsigned {
    RaisedOuter = 0x1,
    SunkenOuter = 0x2,
    RaisedInner = 0x4,
    SunkenInner = 0x8,
    Raised = RaisedOuter | RaisedInner,
    Sunken = SunkenOuter | SunkenInner,
    Etched = SunkenOuter | RaisedInner,
    Bump = RaisedOuter | SunkenInner,
};
enum : unsigned { Left = 0x1, Top = 0x2, Right = 0x4, Bottom = 0x8, AllSides = 0xF };
} // namespace Edge

// Draws `edge` (Edge:: bits) along `sides` of rect; soft edges use the
// lighter highlight and the darker shadow outside. Returns the rectangle
// inside the edge.
QRect drawEdge(QPainter &painter, const QRect &rect, unsigned edge, unsigned sides, bool soft);

// Runs an event handler of a control's user. An exception it lets through
// ends in an error box, as the class library's default handling does, never
// in the Qt event loop.
void runGuarded(const std::function<void()> &handler);

// Dispatches an event of a control whose handling runs its user's handlers
// (the grid, its editor and popups): an exception they let through ends in
// an error box, never in the Qt event loop. A failure while painting is shown
// once the paint is over, and only once until the control paints without
// failing, so a handler that always fails does not bury the user in boxes.
bool dispatchGuarded(QObject *control, QEvent *event, const std::function<bool()> &dispatch);
