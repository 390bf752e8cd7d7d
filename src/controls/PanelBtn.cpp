/*
 * Draws a flat push button and turns mouse and key input into clicks. The mouse handlers keep
 * three flags: hover and pressed only steer the painting, while a third remembers that a left
 * press began here. Mouse releases and click keys end in click(), which calls OnClick before
 * emitting clicked(). The setters request a repaint, and paintEvent derives the whole look from
 * the stored fields, the flags and the enabled state.
 */
#include "controls/PanelBtn.h"

#include "controls/ButtonKeys.h"
#include "controls/DisPanel.h"
#include "controls/funciones.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>

TPanelBtn::TPanelBtn(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
    resize(80, 25);
}

TPanelBtn::~TPanelBtn() = default;

void TPanelBtn::setDrawingStyle(TTBDrawingStyle value)
{
    if (m_drawingStyle != value) {
        m_drawingStyle = value;
        update();
    }
}

void TPanelBtn::setColor(TColor value)
{
    if (m_color != value) {
        m_color = value;
        update();
    }
}

void TPanelBtn::setPicture(const QPixmap &value)
{
    m_picture = transparentAt(value, QPoint(1, 1));
    if (isEnabled())
        update();
}

void TPanelBtn::setPictureDisabled(const QPixmap &value)
{
    m_pictureDisabled = transparentAt(value, QPoint(1, 1));
    if (!isEnabled())
        update();
}

void TPanelBtn::setButtonType(TButtonType value)
{
    if (m_buttonType != value) {
        m_buttonType = value;
        update();
    }
}

void TPanelBtn::setCaption(const QString &value)
{
    if (m_caption != value) {
        m_caption = value;
        update();
    }
}

void TPanelBtn::setFontColor(TColor value)
{
    if (m_fontColor != value) {
        m_fontColor = value;
        update();
    }
}

void TPanelBtn::enterEvent(QEnterEvent *event)
{
    m_mouseOver = true;
    update();
    QWidget::enterEvent(event);
}

void TPanelBtn::leaveEvent(QEvent *event)
{
    // A press dragged off the button shows released.
    m_mouseOver = false;
    // m_clicking is left alone here: whether a press becomes a click depends only on where the
    // button is released.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void TPanelBtn::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_clicking = true;
        update();
    }
}

void TPanelBtn::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a fast pair is an ordinary click.
    mousePressEvent(event);
}

void TPanelBtn::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Taken before the flags are cleared. On an 80 x 25 button a release at (79, 24) still clicks,
    // one at (80, 24) does not.
    const bool click = m_clicking && rect().contains(event->position().toPoint());
    m_pressed = false;
    m_clicking = false;
    // The flags are already reset when click() runs, so a handler that opens a dialog does not
    // leave the button drawn as pressed.
    update();
    if (click)
        this->click();
}

void TPanelBtn::keyPressEvent(QKeyEvent *event)
{
    if (isClickKey(event))
        click();
    else
        QWidget::keyPressEvent(event);
}

void TPanelBtn::click()
{
    // An exception thrown by OnClick leaves the lambda before clicked() is emitted.
    runGuarded([this] {
        if (OnClick)
            OnClick(this);
        emit clicked();
    });
}

void TPanelBtn::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void TPanelBtn::paintEvent(QPaintEvent *)
{
    // Must be declared before the guard below: the guard is then destroyed first and still finds
    // an active painter on each return path.
    QPainter painter(this);
    // Over the face, whichever way it is painted.
    const auto focusFrame = qScopeGuard([&] { paintFocusFrame(this, painter, toQColor(m_fontColor)); });
    const QRect r = rect();
    // Pressed is tested first, since a pressed button normally has the mouse over it too.
    TColor face = m_color;
    if (m_pressed)
        face = ColorAdjustLuma(m_color, -10, false);
    else if (m_mouseOver)
        face = ColorAdjustLuma(m_color, 20, false);
    painter.fillRect(r, toQColor(face));

    if (m_buttonType == btImage) {
        const QPixmap &image = !isEnabled() && !m_pictureDisabled.isNull() ? m_pictureDisabled : m_picture;
        if (image.isNull())
            return;
        // A 16 x 16 picture on an 80 x 25 button lands at (32, 4). A larger one gets a negative
        // offset and is cropped on both sides.
        QPoint at(r.left() + (r.width() / 2 - image.width() / 2), r.top() + (r.height() / 2 - image.height() / 2));
        if (m_pressed)
            at += QPoint(1, 1);
        painter.drawPixmap(at, image);
        return;
    }

    painter.setFont(font());
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // A disabled caption falls through to the embossed form, which refills the face with the plain
    // colour and so drops any hover or pressed shade.
    if (isEnabled()) {
        painter.setPen(toQColor(m_fontColor));
        painter.drawText(m_pressed ? r.translated(0, 2) : r, flags, m_caption);
        return;
    }
    // Embossed: a light copy 2 pixels right and down, the grey text above it.
    painter.fillRect(r, toQColor(m_color));
    painter.setPen(toQColor(clHighlightText));
    painter.drawText(QRect(QPoint(r.left() + 2, r.top() + 2), r.bottomRight()), flags, m_caption);
    painter.setPen(toQColor(clGrayText));
    painter.drawText(r, flags, m_caption);
}
