/*
 * Turns mouse and key events into two flags and font changes, from which paintEvent picks a
 * background. Enter and leave keep the hover flag; a left press swaps the caption's colour and
 * underline, and the release puts them back. Mouse events are then passed on to the base class,
 * while a click key calls Click directly. Painting goes from background to caption to focus frame.
 */
#include "controls/LabelBtn.h"

#include "controls/ButtonKeys.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Shades on the platform's 0-240 luminance scale.
TColor darkened(TColor color)
{
    return ColorAdjustLuma(color, -50, false);
}

TColor lightened(TColor color)
{
    return ColorAdjustLuma(color, 10, false);
}

// A rectangle over the whole area: filled, with a one-pixel outline.
void box(QPainter &painter, const QRect &r, const QColor &fill, TColor outline)
{
    // An invalid colour, such as a default QColor, means outline only.
    if (fill.isValid())
        painter.fillRect(r, fill);
    painter.setPen(toQColor(outline));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

} // namespace

TLabelBtn::TLabelBtn(QWidget *parent) : TCustomLabel(parent)
{
    QFont f = font();
    f.setBold(true);
    f.setUnderline(true);
    setFont(f);
    setFontColor(clBlack);
    setAlignment(taCenter);
    setLayout(tlCenter);
    setAutoSize(false);
    // The caption is drawn as it is, "&" included.
    setShowAccelChar(false);
    setCursor(Qt::PointingHandCursor);
    // Tab gives the focus, a mouse click does not.
    setFocusPolicy(Qt::TabFocus);
    resize(90, 22);
}

TLabelBtn::~TLabelBtn() = default;

void TLabelBtn::setShapeAround(bool value)
{
    if (m_shapeAround != value) {
        m_shapeAround = value;
        update();
    }
}

void TLabelBtn::setHotTrack(bool value)
{
    if (m_hotTrack != value) {
        m_hotTrack = value;
        update();
    }
}

void TLabelBtn::enterEvent(QEnterEvent *event)
{
    m_mouseOver = true;
    update();
    TCustomLabel::enterEvent(event);
}

void TLabelBtn::leaveEvent(QEvent *event)
{
    m_mouseOver = false;
    update();
    TCustomLabel::leaveEvent(event);
}

void TLabelBtn::mousePressEvent(QMouseEvent *event)
{
    // The m_pressed test keeps a second press without a release from saving the pressed colour as
    // the normal one in m_upFontColor.
    if (event->button() == Qt::LeftButton && !m_pressed) {
        m_pressed = true;
        m_upFontColor = FontColor();
        QFont f = font();
        f.setUnderline(false);
        setFont(f);
        setFontColor(m_fontDownColor);
        update();
    }
    TCustomLabel::mousePressEvent(event);
}

void TLabelBtn::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        // The normal look is back before the base class gets the event, so whatever runs from
        // there finds the button up.
        m_pressed = false;
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        setFontColor(m_upFontColor);
        update();
    }
    TCustomLabel::mouseReleaseEvent(event);
}

void TLabelBtn::keyPressEvent(QKeyEvent *event)
{
    if (isClickKey(event))
        Click();
    else
        TCustomLabel::keyPressEvent(event);
}

void TLabelBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect r = rect();
    // While pressed the fill is the hot-track colour itself, on mere hovering a lightened one; the
    // outline is darkened from the same base colour in both cases.
    if (m_mouseOver && m_pressed) {
        if (m_hotTrack)
            box(painter, r, toQColor(m_hotTrackColor), darkened(m_hotTrackColor));
    } else if (m_mouseOver) {
        if (m_hotTrack)
            box(painter, r, toQColor(lightened(m_hotTrackColor)), darkened(m_hotTrackColor));
    } else if (!Transparent()) {
        if (m_shapeAround)
            box(painter, r, toQColor(m_shapeAroundColor), darkened(m_shapeAroundColor));
        else
            painter.fillRect(r, toQColor(Color()));
    } else if (m_shapeAround) {
        // A transparent label gets the outline without a fill, so what lies below stays visible.
        box(painter, r, QColor(), darkened(m_shapeAroundColor));
    }
    // FontColor already holds the pressed colour while the button is down, so the caption and the
    // focus frame need no case of their own.
    paintCaption(painter, r, FontColor());
    paintFocusFrame(this, painter, toQColor(FontColor()));
}
