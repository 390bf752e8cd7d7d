/*
 * Measures and paints a caption widget, turns mouse presses into clicks, and keeps a set of border
 * sides that repaints its panel. Label setters act only on a changed value, and those that affect
 * the text's measured size call adjustBounds(). Measuring and painting share captionFlags() and
 * the same doubling of "&", so they must change together or the text no longer fits its bounds.
 */
#include "controls/igriegaClasses.h"

#include "controls/funciones.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

Qt::Alignment horizontalAlignment(TAlignment alignment, bool rightToLeft)
{
    switch (alignment) {
    case taLeftJustify:
        return rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    case taRightJustify:
        return rightToLeft ? Qt::AlignLeft : Qt::AlignRight;
    case taCenter:
        break;
    }
    return Qt::AlignHCenter;
}

void TBorderLine::Assign(const TBorderLine &source)
{
    // Going through the setters repaints only for sides that differ; Qt merges the update() calls
    // into one paint.
    setTop(source.m_top);
    setBottom(source.m_bottom);
    setLeft(source.m_left);
    setRight(source.m_right);
}

unsigned TBorderLine::sides() const
{
    return (m_left ? Edge::Left : 0u) | (m_top ? Edge::Top : 0u) | (m_right ? Edge::Right : 0u) |
           (m_bottom ? Edge::Bottom : 0u);
}

void TBorderLine::change(bool &side, bool value)
{
    if (side == value)
        return;
    side = value;
    // A set built without a panel just keeps its values.
    if (m_panel)
        m_panel->update();
}

TCustomLabel::TCustomLabel(QWidget *parent) : QWidget(parent)
{
    // Qt must paint what lies behind first, since paintEvent() leaves the background alone when
    // m_transparent is set.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TCustomLabel::setCaption(const QString &value)
{
    if (store(m_caption, value)) {
        adjustBounds();
        update();
    }
}

void TCustomLabel::setAlignment(TAlignment value)
{
    if (store(m_alignment, value))
        update();
}

void TCustomLabel::setLayout(TTextLayout value)
{
    if (store(m_layout, value))
        update();
}

void TCustomLabel::setWordWrap(bool value)
{
    if (store(m_wordWrap, value)) {
        adjustBounds();
        update();
    }
}

void TCustomLabel::setTransparent(bool value)
{
    if (store(m_transparent, value))
        update();
}

void TCustomLabel::setShowAccelChar(bool value)
{
    if (store(m_showAccelChar, value)) {
        adjustBounds();
        update();
    }
}

// Switching it on fits the label at once; switching it off keeps the current size, as
// adjustBounds() then returns early.
void TCustomLabel::setAutoSize(bool value)
{
    if (store(m_autoSize, value))
        adjustBounds();
}

void TCustomLabel::setColor(TColor value)
{
    if (store(m_color, value))
        update();
}

void TCustomLabel::setFontColor(TColor value)
{
    if (store(m_fontColor, value))
        update();
}

int TCustomLabel::captionFlags() const
{
    int flags = int(horizontalAlignment(m_alignment, layoutDirection() == Qt::RightToLeft)) | Qt::AlignTop |
                Qt::TextExpandTabs;
    flags |= m_showAccelChar ? Qt::TextShowMnemonic : 0;
    flags |= m_wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    return flags;
}

void TCustomLabel::paintCaption(QPainter &painter, const QRect &rect, TColor color) const
{
    QString text = m_caption;
    // Without prefix processing "&" is an ordinary character; Qt needs it
    // doubled to show it.
    if (!m_showAccelChar)
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // Mnemonics are processed in both cases, because that turns a doubled "&" back into one: with
    // m_showAccelChar off, "A&B" becomes "A&&B" and shows as "A&B".
    const int flags = captionFlags() | Qt::TextShowMnemonic;
    QRect r = rect;
    if (m_layout != tlTop) {
        const int textHeight = painter.fontMetrics().boundingRect(rect, flags, text).height();
        // A text 16 high in a rect 40 high moves down 12 for tlCenter and 24 for tlBottom.
        r.translate(0, m_layout == tlCenter ? (rect.height() - textHeight) / 2 : rect.height() - textHeight);
    }
    painter.setFont(font());
    if (isEnabled()) {
        painter.setPen(toQColor(color));
        painter.drawText(r, flags, text);
        return;
    }
    // The highlight copy, one pixel right and down, goes first so that the shadow text lies over
    // it.
    painter.setPen(toQColor(clBtnHighlight));
    painter.drawText(r.translated(1, 1), flags, text);
    painter.setPen(toQColor(clBtnShadow));
    painter.drawText(r, flags, text);
}

void TCustomLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_transparent)
        painter.fillRect(rect(), toQColor(m_color));
    paintCaption(painter, rect(), m_fontColor);
}

void TCustomLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_clicking = true;
    QWidget::mousePressEvent(event);
}

void TCustomLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Decided before m_clicking is cleared: a release counts only after a left press on this label
    // and inside its bounds.
    const bool click = m_clicking && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_clicking = false;
    QWidget::mouseReleaseEvent(event);
    if (click)
        Click();
}

void TCustomLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        adjustBounds();
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void TCustomLabel::Click()
{
    // If OnClick throws, clicked() is not emitted.
    runGuarded([this] {
        if (OnClick)
            OnClick(this);
        emit clicked();
    });
}

void TCustomLabel::adjustBounds()
{
    if (!m_autoSize)
        return;
    // An empty caption is measured as a space, so the label keeps the height of a line.
    QString text = m_caption.isEmpty() ? QStringLiteral(" ") : m_caption;
    if (!m_showAccelChar)
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const QFontMetrics fm(font());
    // With word wrap the present width is fixed and just the height follows the text; otherwise
    // 32767 leaves the line room for its natural width.
    const QRect bounds = fm.boundingRect(QRect(0, 0, m_wordWrap ? width() : 32767, 32767),
                                         captionFlags() | Qt::TextShowMnemonic, text);
    resize(m_wordWrap ? width() : bounds.width(), bounds.height());
}
