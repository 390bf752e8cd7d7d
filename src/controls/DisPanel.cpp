/*
 * Paints a heading panel in layers: background, picture, elided heading, wrapped body text, then
 * the border over everything. The setters only change fields and request a repaint through
 * update(), so all layout is worked out afresh in paintEvent. insets() and paintBorder() read the
 * same border sides and width, which keeps the text clear of the edges that carry a border. Two
 * free functions turn a picture's background colour transparent when it is drawn.
 */
#include "controls/DisPanel.h"

#include "controls/funciones.h"

#include <QBitmap>
#include <QEvent>
#include <QImage>
#include <QPainter>

QPixmap transparentAt(const QPixmap &picture, const QPoint &pixel)
{
    // A null picture has to leave here, since autoTransparent passes it the pixel (0, -1).
    if (picture.isNull() || picture.hasAlphaChannel())
        return picture;
    const QImage image = picture.toImage();
    if (!image.rect().contains(pixel))
        return picture;
    // The mask goes on a copy, so the caller's pixmap keeps its pixels. It drops every pixel of
    // exactly the sampled colour, including those inside the motif, not just the area connected to
    // the sampled pixel.
    QPixmap result = picture;
    result.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(pixel), Qt::MaskInColor)));
    return result;
}

QPixmap autoTransparent(const QPixmap &picture)
{
    return transparentAt(picture, QPoint(0, picture.height() - 1));
}

TCustomDisPanel::TCustomDisPanel(QWidget *parent) : QWidget(parent), m_borderSides(this)
{
    m_borderSides.setLeft(false);
    m_borderSides.setRight(false);
    QFont heading = font();
    heading.setBold(true);
    setFont(heading);
    // Taken after setFont, so the body text starts with the heading's family and size, and only
    // the bold is removed. From here on it is a separate font: a later setFont changes the heading
    // alone.
    m_textFont = QWidget::font();
    m_textFont.setBold(false);
    resize(160, 50);
}

TCustomDisPanel::~TCustomDisPanel() = default;

void TCustomDisPanel::setAlignment(TAlignment value)
{
    if (store(m_alignment, value))
        update();
}

void TCustomDisPanel::setTextAlign(TAlignment value)
{
    if (store(m_textAlign, value))
        update();
}

void TCustomDisPanel::setPictureVAlign(TVAlign value)
{
    if (store(m_pictureVAlign, value))
        update();
}

void TCustomDisPanel::setColor(TColor value)
{
    if (store(m_color, value))
        update();
}

void TCustomDisPanel::setBorderColor(TColor value)
{
    if (store(m_borderColor, value))
        update();
}

void TCustomDisPanel::setGradColor(TColor value)
{
    if (store(m_gradColor, value))
        update();
}

void TCustomDisPanel::setBevel(TBoxBevel value)
{
    if (store(m_bevel, value))
        update();
}

void TCustomDisPanel::setBorder(bool value)
{
    if (store(m_border, value))
        update();
}

void TCustomDisPanel::setBorderWidth(int value)
{
    // The range test comes first, so a refused value never reaches the field; setPosXPicture and
    // setPosXText rely on the same order.
    if (value >= 1 && store(m_borderWidth, value))
        update();
}

void TCustomDisPanel::setPicture(const QPixmap &value)
{
    // QPixmap has no equality operator to detect an unchanged picture, so each call repaints.
    m_picture = value;
    update();
}

void TCustomDisPanel::setPosXPicture(int value)
{
    if (value >= 0 && store(m_posXPicture, value))
        update();
}

void TCustomDisPanel::setPosXText(int value)
{
    if (value >= 1 && store(m_posXText, value))
        update();
}

void TCustomDisPanel::setGradient(bool value)
{
    if (store(m_gradient, value))
        update();
}

void TCustomDisPanel::setGradDirection(TDirection value)
{
    if (store(m_gradDirection, value))
        update();
}

void TCustomDisPanel::setCaption(const QString &value)
{
    if (store(m_caption, value))
        update();
}

void TCustomDisPanel::setText(const QString &value)
{
    if (store(m_text, value))
        update();
}

void TCustomDisPanel::setTextFont(const QFont &value)
{
    if (store(m_textFont, value))
        update();
}

void TCustomDisPanel::setTextFontColor(TColor value)
{
    if (store(m_textFontColor, value))
        update();
}

void TCustomDisPanel::setFontColor(TColor value)
{
    if (store(m_fontColor, value))
        update();
}

void TCustomDisPanel::setWordWrap(bool value)
{
    if (store(m_wordWrap, value))
        update();
}

QMargins TCustomDisPanel::insets() const
{
    QMargins m(0, 3, 0, 3);
    // With the border switched off the chosen sides don't count. With a width of 2 and only the
    // top side on, the margins are left 0, top 5, right 0, bottom 3.
    if (m_border) {
        const unsigned sides = m_borderSides.sides();
        m.setLeft(m.left() + (sides & Edge::Left ? m_borderWidth : 0));
        m.setTop(m.top() + (sides & Edge::Top ? m_borderWidth : 0));
        m.setRight(m.right() + (sides & Edge::Right ? m_borderWidth : 0));
        m.setBottom(m.bottom() + (sides & Edge::Bottom ? m_borderWidth : 0));
    }
    return m;
}

void TCustomDisPanel::changeEvent(QEvent *event)
{
    // The heading uses the widget's own font, which no setter here handles, and the text alignment
    // depends on the layout direction; both changes arrive as events.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        update();
    QWidget::changeEvent(event);
}

void TCustomDisPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const QMargins in = insets();
    const bool rtl = layoutDirection() == Qt::RightToLeft;

    if (m_gradient)
        DrawMultiGradient(painter, h, w, {m_gradColor, m_color}, m_gradDirection == dHorizontal ? 0 : 1);
    else
        painter.fillRect(rect(), toQColor(m_color));

    if (!m_picture.isNull()) {
        const int x = m_posXPicture + in.left();
        // Centring uses the full height and ignores the insets: a picture 32 high in a panel 50
        // high starts at 9. Only the top and bottom placements stay clear of the border.
        int y = (h - m_picture.height()) / 2;
        if (m_pictureVAlign == vaTop)
            y = in.top();
        else if (m_pictureVAlign == vaBottom)
            y = h - m_picture.height() - in.bottom();
        painter.drawPixmap(x, y, autoTransparent(m_picture));
    }

    // The second point is inclusive, hence the -1: at width 160 with a text offset of 50 and no
    // side borders, the text spans 50 to 159. The picture's width plays no part, so the offset
    // must leave room for it. Right-to-left layout affects only the alignment, not this rectangle.
    const QRect textRect(QPoint(m_posXText + in.left(), in.top()), QPoint(w - in.right() - 1, h - in.bottom() - 1));
    painter.setFont(font());
    painter.setPen(toQColor(m_fontColor));
    const QFontMetrics headingMetrics(font());
    const QString heading = headingMetrics.elidedText(m_caption, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, int(horizontalAlignment(m_alignment, rtl)) | Qt::AlignTop, heading);

    QRect bodyRect = textRect;
    // The body begins one heading line lower even when the caption is empty.
    bodyRect.setTop(bodyRect.top() + headingMetrics.height());
    bodyRect.adjust(0, 2, 0, -2);
    painter.setFont(m_textFont);
    painter.setPen(toQColor(m_textFontColor));
    int flags = int(horizontalAlignment(m_textAlign, rtl)) | Qt::AlignTop;
    flags |= m_wordWrap ? Qt::TextWordWrap : 0;
    painter.drawText(bodyRect, flags, m_text);

    if (m_border)
        paintBorder(painter);
}

void TCustomDisPanel::paintBorder(QPainter &painter)
{
    const int bw = m_borderWidth;
    const unsigned sides = m_borderSides.sides();
    // Used by the bevel styles only. In a 160 x 50 panel, width 1 gives the whole panel and width
    // 3 gives 158 x 48 at (1, 1). The width isn't passed to drawEdge, so it moves a bevel without
    // thickening it.
    const QRect frame(bw / 2, bw / 2, width() - bw + 1, height() - bw + 1);
    switch (m_bevel) {
    // The only style that uses the border colour.
    case bbNone: {
        // Lines bw wide, each covering the outermost bw pixels of its side.
        const QColor c = toQColor(m_borderColor);
        if (sides & Edge::Top)
            painter.fillRect(QRect(0, 0, width(), bw), c);
        if (sides & Edge::Right)
            painter.fillRect(QRect(width() - bw, 0, bw, height()), c);
        if (sides & Edge::Bottom)
            painter.fillRect(QRect(0, height() - bw, width(), bw), c);
        if (sides & Edge::Left)
            painter.fillRect(QRect(0, 0, bw, height()), c);
        break;
    }
    case bbRaised:
        drawEdge(painter, frame, Edge::RaisedOuter, sides, true);
        break;
    case bbLowered:
        drawEdge(painter, frame, Edge::SunkenOuter, sides, true);
        break;
    // The two line styles draw the same edges as bbEdgeEtChed and bbEdgeBump and differ only in
    // the last argument.
    case bbLoweredLine:
        drawEdge(painter, frame, Edge::Etched, sides, false);
        break;
    case bbRaisedLine:
        drawEdge(painter, frame, Edge::Bump, sides, false);
        break;
    case bbEdgeBump:
        drawEdge(painter, frame, Edge::Bump, sides, true);
        break;
    case bbEdgeEtChed:
        drawEdge(painter, frame, Edge::Etched, sides, true);
        break;
    }
}
