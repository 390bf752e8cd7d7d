/*
 * Paints a captioned panel in one of two looks chosen by the drawing style: a flat face narrowed
 * by two nested bevels, or a gradient over the whole widget. Setters hand the field and the new
 * value to store and ask for a repaint when it returns true. paintEvent reads the fields afresh on
 * every call, so no derived state has to be kept in step with them. Each bevel hands on the
 * rectangle left inside it, and the caption is aligned in the last one, so the order is outer
 * bevel, inner bevel, text.
 */
#include "controls/GadientPanel.h"

#include "controls/funciones.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

namespace {

// A frame of `width` lines: top and left in one colour, bottom and right in
// the other; returns the rectangle inside it.
QRect frame3D(QPainter &painter, QRect r, TColor topColor, TColor bottomColor, int width)
{
    const QColor top = toQColor(topColor);
    const QColor bottom = toQColor(bottomColor);
    // The size test ends the frame once the rectangle is used up: a height of 3 with width 5
    // shrinks to 1, then to -1, and the loop stops after two rounds.
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), top);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), top);
        // Painted after the top and left lines, so the two shared corners, top right and bottom
        // left, take the bottom colour.
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottom);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottom);
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

QRect bevel(QPainter &painter, const QRect &r, TBevelCut cut, int width)
{
    switch (cut) {
    case bvNone:
        return r;
    case bvLowered:
        return frame3D(painter, r, clBtnShadow, clBtnHighlight, width);
    case bvRaised:
        return frame3D(painter, r, clBtnHighlight, clBtnShadow, width);
    // Draws no lines but still takes the width off each side, so the caption is inset as with a
    // visible bevel.
    case bvSpace:
        return r.adjusted(width, width, -width, -width);
    }
    return r;
}

} // namespace

TColor TGadientPanel::defaultGradientEndColor()
{
    return ColorAdjustLuma(clBtnFace, -25, false);
}

TGadientPanel::TGadientPanel(QWidget *parent) : QWidget(parent), m_gradientEndColor(defaultGradientEndColor())
{
    resize(185, 41);
}

void TGadientPanel::setGradientDirection(TGradientDirection value)
{
    if (store(m_gradientDirection, value))
        update();
}

void TGadientPanel::setGradientEndColor(TColor value)
{
    if (store(m_gradientEndColor, value))
        update();
}

void TGadientPanel::setGradientStartColor(TColor value)
{
    if (store(m_gradientStartColor, value))
        update();
}

void TGadientPanel::setDrawingStyle(TTBDrawingStyle value)
{
    if (store(m_drawingStyle, value))
        update();
}

void TGadientPanel::setCaption(const QString &value)
{
    if (store(m_caption, value))
        update();
}

void TGadientPanel::setColor(TColor value)
{
    if (store(m_color, value))
        update();
}

void TGadientPanel::setFontColor(TColor value)
{
    if (store(m_fontColor, value))
        update();
}

void TGadientPanel::setAlignment(TAlignment value)
{
    if (store(m_alignment, value))
        update();
}

void TGadientPanel::setVerticalAlignment(TVerticalAlignment value)
{
    if (store(m_verticalAlignment, value))
        update();
}

void TGadientPanel::setBevelOuter(TBevelCut value)
{
    if (store(m_bevelOuter, value))
        update();
}

void TGadientPanel::setBevelInner(TBevelCut value)
{
    if (store(m_bevelInner, value))
        update();
}

void TGadientPanel::setBevelWidth(int value)
{
    // The range test comes first, so a width below 1 never reaches the field and the old one
    // stays.
    if (value >= 1 && store(m_bevelWidth, value))
        update();
}

int TGadientPanel::captionFlags() const
{
    int flags = int(horizontalAlignment(m_alignment, layoutDirection() == Qt::RightToLeft)) | Qt::TextSingleLine |
                Qt::TextExpandTabs;
    switch (m_verticalAlignment) {
    case taAlignTop:
        flags |= Qt::AlignTop;
        break;
    case taAlignBottom:
        flags |= Qt::AlignBottom;
        break;
    case taVerticalCenter:
        flags |= Qt::AlignVCenter;
        break;
    }
    return flags;
}

void TGadientPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect r = rect();
    if (m_drawingStyle == dsGradient) {
        // The end point lies on one axis only, the other coordinate staying 0: a vertical ramp on
        // a 185 x 41 panel runs from (0, 0) to (0, 41), start colour at the top.
        QLinearGradient ramp(0, 0, m_gradientDirection == gdHorizontal ? width() : 0,
                             m_gradientDirection == gdVertical ? height() : 0);
        ramp.setColorAt(0, toQColor(m_gradientStartColor));
        ramp.setColorAt(1, toQColor(m_gradientEndColor));
        painter.fillRect(r, ramp);
    } else {
        painter.fillRect(r, toQColor(m_color));
        // With a raised outer bevel of width 1 and no inner one, 185 x 41 leaves 183 x 39 for the
        // caption.
        r = bevel(painter, r, m_bevelOuter, m_bevelWidth);
        r = bevel(painter, r, m_bevelInner, m_bevelWidth);
    }
    painter.setFont(font());
    painter.setPen(toQColor(isEnabled() ? m_fontColor : clGrayText));
    painter.drawText(r, captionFlags(), m_caption);
}

void TGadientPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The ramp's end point follows the size, so pixels already on screen change too, not just the
    // newly exposed ones.
    if (m_drawingStyle == dsGradient)
        update();
}

void TGadientPanel::changeEvent(QEvent *event)
{
    // These changes alter what paintEvent reads from the widget: font(), isEnabled() and, through
    // captionFlags, layoutDirection().
    if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange ||
        event->type() == QEvent::LayoutDirectionChange)
        update();
    QWidget::changeEvent(event);
}
