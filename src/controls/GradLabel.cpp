/*
 * Draws a caption over a ramp of 256 colour steps, each a filled rectangle whose edges come from
 * scaling the step number to the ramp's width or the label's height. The band patterns put the
 * steps side by side, while the centre and corner patterns lay ever smaller rectangles over the
 * earlier ones, so there the steps must run upwards. The caption comes last, on top of the ramp.
 */
#include "controls/GradLabel.h"

#include "controls/funciones.h"

#include <QPainter>

// The base class is built first, so Color() can be asked here; later changes of Color do not move
// m_toColor.
TGradLabel::TGradLabel(QWidget *parent) : TCustomLabel(parent), m_toColor(Color())
{
    setTransparent(true);
    setAutoSize(false);
    resize(100, 14);
}

void TGradLabel::setDirection(TDirection value)
{
    if (m_direction != value) {
        m_direction = value;
        update();
    }
}

void TGradLabel::setFromColor(TColor value)
{
    if (m_fromColor != value) {
        m_fromColor = value;
        update();
    }
}

void TGradLabel::setToColor(TColor value)
{
    if (m_toColor != value) {
        m_toColor = value;
        update();
    }
}

void TGradLabel::setGradPercent(int value)
{
    if (m_gradPercent != value) {
        m_gradPercent = value;
        update();
    }
}

int TGradLabel::rampExtent() const
{
    // Widened before the multiplication so that a large percentage cannot overflow int. A width of
    // 55 at 50 per cent gives 27; zero or less makes paintEvent skip the ramp.
    return int(static_cast<long long>(width()) * m_gradPercent / 100);
}

void TGradLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int E = rampExtent();
    const int H = height();
    // Rectangles are given as the platform gives them: right and bottom
    // exclusive; empty or inverted ones paint nothing.
    auto fill = [&painter](int left, int top, int right, int bottom, TColor color) {
        if (right > left && bottom > top)
            painter.fillRect(QRect(left, top, right - left, bottom - top), toQColor(color));
    };
    if (E > 0) {
        int prevBottom = H;
        int prevRight = E;
        for (int k = 0; k < 256; ++k) {
            const TColor c = rampColor(m_fromColor, m_toColor, k);
            switch (m_direction) {
            case dHorizontal:
                // One band's end is the next one's start by the same formula, so no gap or overlap
                // arises; on a low label many bands are empty.
                fill(0, mulDivRound(k, H, 256), E, mulDivRound(k + 1, H, 256), c);
                break;
            case dVertical:
                fill(mulDivRound(k, E, 256), 0, mulDivRound(k + 1, E, 256), H, c);
                break;
            case dCenter: {
                // The insets scale with the previous step's bottom and right edges, not with the
                // full size. Near the end those edges are about half the size, so the inset
                // approaches one half and the rectangles close in on the middle.
                const int dy = mulDivRound(k, prevBottom, 256);
                const int dx = mulDivRound(k, prevRight, 256);
                const int top = dy, bottom = H - dy, left = dx, right = E - dx;
                fill(left, top, right, bottom, c);
                prevBottom = bottom;
                prevRight = right;
                break;
            }
            case dTopLeftCorner:
                fill(mulDivRound(k, E, 256), mulDivRound(k, H, 256), E, H, c);
                break;
            case dTopRightCorner:
                fill(0, mulDivRound(k, H, 256), E - mulDivRound(k, E, 256), H, c);
                break;
            case dBottomRightCorner:
                fill(0, 0, E - mulDivRound(k, E, 256), H - mulDivRound(k, H, 256), c);
                break;
            case dBottomLeftCorner:
                fill(mulDivRound(k, E, 256), 0, E, H - mulDivRound(k, H, 256), c);
                break;
            case dBtomLineVertical:
                // The same steps as dVertical, confined to the two bottom pixel rows.
                fill(mulDivRound(k, E, 256), H - 2, mulDivRound(k + 1, E, 256), H, c);
                break;
            }
        }
    }
    paintCaption(painter, rect(), FontColor());
}
