/*
 * Holds helpers for painting controls and for handling exceptions at the event level. Colour ramps
 * rest on mulDivRound(), whose rounding places both the colour steps and the strip borders of a
 * gradient. Edges are drawn as up to two nested one-pixel rings, each shrinking the rectangle for
 * the next. The guards turn a std::exception into an error box, at once for ordinary events and
 * after the event for paints.
 */
#include "controls/funciones.h"

#include "platform/DialogService.h"
#include "platform/Exceptions.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVariant>

#include <cstdlib>

int mulDivRound(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(number) * numerator;
    // Adding half the divisor before dividing rounds halves away from zero: 1 * 5 / 2 computes (5
    // + 1) / 2 = 3, and -1 * 5 / 2 gives -3. The 64-bit product cannot overflow, but the result is
    // cut to int.
    const long long half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(denominator);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

namespace {

int rampChannel(int c1, int c2, int k)
{
    // k runs from 0 (exactly c1) to 255 (exactly c2). The distance is scaled as a positive number
    // and then added or taken away: from 200 to 100 at k = 51 the step is 20, giving 180.
    const int step = mulDivRound(k, std::abs(c2 - c1), 255);
    return c2 > c1 ? c1 + step : c1 - step;
}

} // namespace

TColor rampColor(TColor from, TColor to, int k)
{
    const TColor a = ColorToRGB(from);
    const TColor b = ColorToRGB(to);
    return RGB(rampChannel(GetRValue(a), GetRValue(b), k), rampChannel(GetGValue(a), GetGValue(b), k),
               rampChannel(GetBValue(a), GetBValue(b), k));
}

void DrawMultiGradient(QPainter &Canvas, int Height, int Width, const TGradColors &Colors, int Direction)
{
    if (Width <= 0 || Height <= 0 || Colors.isEmpty())
        return;
    QImage bitmap(Width, Height, QImage::Format_RGB32);
    if (Colors.size() < 2) {
        bitmap.fill(toQColor(Colors.first()));
    } else {
        QPainter p(&bitmap);
        const int bands = int(Colors.size()) - 1;
        const int length = Direction == 0 ? Height : Width;
        const int bandLength = length / bands;
        for (int band = 0; band < bands; ++band) {
            const int start = band * bandLength;
            // The last band takes what the division leaves over: 100 pixels in three bands become
            // 33, 33 and 34. With fewer pixels than bands, bandLength is 0 and the last band fills
            // everything.
            const int L = band == bands - 1 ? length - start : bandLength;
            for (int k = 0; k < 256; ++k) {
                // Each strip ends where the next begins, so no gap can open between them. In a
                // band shorter than 256 pixels many strips round to nothing and are skipped: at 64
                // pixels, k = 0 is empty and k = 1 paints pixel 0.
                const int from = start + mulDivRound(k, L, 256);
                const int to = start + mulDivRound(k + 1, L, 256);
                if (to <= from)
                    continue;
                const QColor c = toQColor(rampColor(Colors[band], Colors[band + 1], k));
                if (Direction == 0)
                    p.fillRect(QRect(0, from, Width, to - from), c);
                else
                    p.fillRect(QRect(from, 0, to - from, Height), c);
            }
        }
    }
    Canvas.drawImage(0, 0, bitmap);
}

void IncPoint(QPoint &P, int Delta)
{
    P += QPoint(Delta, Delta);
}

void DecPoint(QPoint &P, int Delta)
{
    P -= QPoint(Delta, Delta);
}

int IfThenInt(bool Flag, int A, int B)
{
    return Flag ? A : B;
}

namespace {

void drawSides(QPainter &painter, const QRect &r, unsigned sides, TColor topLeft, TColor bottomRight)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const QColor lt = toQColor(topLeft);
    const QColor rb = toQColor(bottomRight);
    if (sides & Edge::Left)
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), lt);
    if (sides & Edge::Top)
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), lt);
    // Right and bottom come after left and top, so the corners they share, top right and bottom
    // left, take the bottomRight colour.
    if (sides & Edge::Right)
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), rb);
    if (sides & Edge::Bottom)
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), rb);
}

QRect shrink(const QRect &r, unsigned sides)
{
    // Only sides that were drawn give up a pixel, so the inner ring and the returned rectangle
    // still reach the outer border on the others.
    return r.adjusted(sides & Edge::Left ? 1 : 0, sides & Edge::Top ? 1 : 0, sides & Edge::Right ? -1 : 0,
                      sides & Edge::Bottom ? -1 : 0);
}

} // namespace

QRect drawEdge(QPainter &painter, const QRect &rect, unsigned edge, unsigned sides, bool soft)
{
    QRect r = rect;
    // Raised wins if both flags of a ring are set. With both rings on all four sides, a 20 x 10
    // rectangle comes back as 16 x 6.
    if (edge & (Edge::RaisedOuter | Edge::SunkenOuter)) {
        if (edge & Edge::RaisedOuter)
            drawSides(painter, r, sides, soft ? clBtnHighlight : cl3DLight, cl3DDkShadow);
        else
            drawSides(painter, r, sides, soft ? cl3DDkShadow : clBtnShadow, clBtnHighlight);
        r = shrink(r, sides);
    }
    if (edge & (Edge::RaisedInner | Edge::SunkenInner)) {
        if (edge & Edge::RaisedInner)
            drawSides(painter, r, sides, soft ? cl3DLight : clBtnHighlight, clBtnShadow);
        else
            drawSides(painter, r, sides, soft ? clBtnShadow : cl3DDkShadow, cl3DLight);
        r = shrink(r, sides);
    }
    return r;
}

namespace {

QString messageOf(const std::exception &e)
{
    const auto *own = dynamic_cast<const Exception *>(&e);
    return own ? own->message() : QString::fromUtf8(e.what());
}

void showError(const QString &text)
{
    Dialogs::messageDlg(text, Dialogs::MsgType::Error, Dialogs::mbOK);
}

// Set on a control while the failure of its last paint has been shown.
const char *const paintFailureShown = "paintFailureShown";

} // namespace

void runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        showError(messageOf(e));
    }
}

bool dispatchGuarded(QObject *control, QEvent *event, const std::function<bool()> &dispatch)
{
    if (event->type() != QEvent::Paint) {
        // Stays true if dispatch throws, so a failed event counts as handled.
        bool handled = true;
        runGuarded([&] { handled = dispatch(); });
        return handled;
    }
    try {
        const bool handled = dispatch();
        // A paint that succeeds clears the mark, so a later failure is shown again, while repeated
        // failures in between show one box.
        if (control->property(paintFailureShown).isValid())
            control->setProperty(paintFailureShown, QVariant());
        return handled;
    } catch (const std::exception &e) {
        // A modal box opened in the middle of a paint would run the event
        // loop inside it; the box follows once the paint has ended.
        if (!control->property(paintFailureShown).isValid()) {
            control->setProperty(paintFailureShown, true);
            // The text is copied now because e is gone when the timer fires. With the control as
            // context, the call is dropped if the control is destroyed first.
            QTimer::singleShot(0, control, [text = messageOf(e)] { showError(text); });
        }
        return true;
    }
}
