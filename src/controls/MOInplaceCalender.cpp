/*
 * Shows a month as seven rows of seven cells, weekday names in row 0 and days in rows 1-6, and
 * turns clicks into dates. Changes of year, month or day go through setDate, and layoutMonth then
 * derives the offset and the selected cell that painting and hit testing rely on, so m_date must
 * not change without it. A press selects the day and the release reports it through OnDayPicked.
 * Around the calendar stand a popup frame, a repeating step button, a status label and the arrow
 * glyphs.
 */
#include "controls/MOInplaceCalender.h"

#include "controls/funciones.h"
#include "platform/Clock.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TMOPopupPanel::TMOPopupPanel(QWidget *owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("MOPopupPanel"));
    // With the window flag against focus, this lets the popup appear while the window being edited
    // stays active.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
}

// --- TMOInplaceCalender ---

TMOInplaceCalender::TMOInplaceCalender(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MOInplaceCalender"));
    setFocusPolicy(Qt::NoFocus);
    m_date = Clock::today();
    layoutMonth();
}

int TMOInplaceCalender::DaysInMonth(int year, int month)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Guards the table index; as the result is 0, no day passes a test against the month's length.
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && QDate::isLeapYear(year))
        return 29;
    return lengths[month - 1];
}

void TMOInplaceCalender::setStartWeek(TMODayWeekName value)
{
    if (value == m_startWeek)
        return;
    m_startWeek = value;
    layoutMonth();
}

void TMOInplaceCalender::setDate(const QDate &value)
{
    // Invalid dates are dropped here, so m_date stays valid for the layout and painting code.
    if (!value.isValid() || value == m_date)
        return;
    m_date = value;
    layoutMonth();
}

void TMOInplaceCalender::setYear(int value)
{
    if (value < 1 || value == Year())
        return;
    // The day is cut to the target month's length: 29 February 2024 moved to 2023 becomes the
    // 28th. Uncut, the date would be invalid and setDate would ignore the change.
    setDate(QDate(value, Month(), std::min(Day(), DaysInMonth(value, Month()))));
}

void TMOInplaceCalender::setMonth(int value)
{
    if (value < 1 || value > 12 || value == Month())
        return;
    setDate(QDate(Year(), value, std::min(Day(), DaysInMonth(Year(), value))));
}

void TMOInplaceCalender::setDay(int value)
{
    if (value < 1 || value > DaysInMonth(Year(), Month()) || value == Day())
        return;
    setDate(QDate(Year(), Month(), value));
}

void TMOInplaceCalender::setColor(TColor value)
{
    if (value != m_color) {
        m_color = value;
        update();
    }
}

void TMOInplaceCalender::setFixedColor(TColor value)
{
    if (value != m_fixedColor) {
        m_fixedColor = value;
        update();
    }
}

void TMOInplaceCalender::setWeekEndColor(TColor value)
{
    if (value != m_weekEndColor) {
        m_weekEndColor = value;
        update();
    }
}

void TMOInplaceCalender::setSaturDayColor(TColor value)
{
    if (value != m_saturDayColor) {
        m_saturDayColor = value;
        update();
    }
}

void TMOInplaceCalender::setDayTextColor(TColor value)
{
    if (value != m_dayTextColor) {
        m_dayTextColor = value;
        update();
    }
}

void TMOInplaceCalender::ChangeMonth(int n)
{
    setDate(m_date.addMonths(n)); // QDate keeps the day within the target month
    // setDate does not report to OnChange itself, so the step does it here.
    Change();
}

void TMOInplaceCalender::Change()
{
    if (OnChange)
        OnChange(this);
}

void TMOInplaceCalender::layoutMonth()
{
    // Weekday of the 1st, 1 = Sunday .. 7 = Saturday.
    const int w = QDate(m_date.year(), m_date.month(), 1).dayOfWeek() % 7 + 1;
    // m_offset is the day number that falls on column 0 of row 1, often zero or negative. With the
    // week starting on Sunday (0) and the 1st a Wednesday (w = 4) it is 2 - 4 = -2, so column 3
    // holds day 1. The + 7 keeps the remainder from going negative.
    m_offset = 2 - ((w - static_cast<int>(m_startWeek) + 7) % 7);
    // An offset of 2 would leave no cell for the 1st. With -5 it lands in the last column of row
    // 1, as 6 - 5 = 1.
    if (m_offset == 2)
        m_offset = -5;
    const int day = m_date.day();
    // The offset lies between -5 and 1, so the difference is never negative and is at most 31 + 5
    // = 36, which is column 1 of row 6; six day rows are always enough.
    m_col = (day - m_offset) % 7;
    m_row = (day - m_offset) / 7 + 1;
    update();
}

int TMOInplaceCalender::dayOfCell(int ACol, int ARow) const
{
    if (ARow < 1 || ACol < 0 || ACol > 6 || ARow > 6)
        return 0;
    // The reverse of the cell calculation in layoutMonth; 0 stands for a cell outside the month.
    const int day = ACol + m_offset + 7 * (ARow - 1);
    return day >= 1 && day <= DaysInMonth(Year(), Month()) ? day : 0;
}

QString TMOInplaceCalender::GetCellText(int ACol, int ARow) const
{
    static const char16_t names[] = u"日月火水木金土";
    if (ARow == 0) {
        if (ACol < 0 || ACol > 6)
            return QString();
        return QString(QChar(names[(ACol + static_cast<int>(m_startWeek)) % 7]));
    }
    const int day = dayOfCell(ACol, ARow);
    return day ? QString::number(day) : QString();
}

void TMOInplaceCalender::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the fixed horizontal lines are shown: no vertical line width.
    m_colWidth = width() / 7;
    // Seven rows have six lines between them. Pixels left over by the divisions stay unused at the
    // right and bottom edges.
    m_rowHeight = (height() - 6 * gridLineWidth) / 7;
}

QRect TMOInplaceCalender::CellRect(int ACol, int ARow) const
{
    return QRect(ACol * m_colWidth, ARow * (m_rowHeight + gridLineWidth), m_colWidth, m_rowHeight);
}

void TMOInplaceCalender::MouseToCell(int x, int y, int &ACol, int &ARow) const
{
    ACol = -1;
    ARow = -1;
    // Also keeps the divisions below from dividing by zero when the widget is too small for a
    // cell.
    if (x < 0 || y < 0 || m_colWidth <= 0 || m_rowHeight <= 0)
        return;
    const int c = x / m_colWidth;
    // A row's pitch includes its line, so a click on a line counts for the row above it.
    const int r = y / (m_rowHeight + gridLineWidth);
    // Leftover pixels at the edges can give index 7 or more; these count as outside, with both
    // results left at -1.
    if (c < 7 && r < 7) {
        ACol = c;
        ARow = r;
    }
}

void TMOInplaceCalender::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), toQColor(m_color));
    const QDate today = Clock::today();
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 7; ++c) {
            const QRect cell = CellRect(c, r);
            const bool selected = r > 0 && c == m_col && r == m_row;
            QColor text;
            if (selected) {
                p.fillRect(cell, toQColor(clHighlight));
                text = toQColor(clHighlightText);
            } else {
                p.fillRect(cell, toQColor(r == 0 ? m_fixedColor : m_color));
                // Adding the start day turns the column into a weekday, 0 = Sunday to 6 =
                // Saturday, so the colours follow the day wherever the week starts. Row 0 gets
                // them too.
                const int weekday = (c + static_cast<int>(m_startWeek)) % 7;
                TColor color = m_dayTextColor;
                if (weekday == 0) // the weekend set holds Sunday only
                    color = m_weekEndColor;
                if (weekday == 6)
                    color = m_saturDayColor;
                text = toQColor(color);
            }
            p.setPen(text);
            p.drawText(cell, Qt::AlignCenter, GetCellText(c, r));
            const int day = dayOfCell(c, r);
            // The ring is drawn after the fill and text, so it also shows on the selected cell.
            if (day && QDate(Year(), Month(), day) == today) {
                p.save();
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setPen(QPen(Qt::red, 2));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(cell.adjusted(1, 1, -2, -2));
                p.restore();
            }
        }
    }
    // The line under the weekday names.
    p.setPen(Qt::black);
    // This is the gap between rows 0 and 1, as row 1 starts at m_rowHeight + gridLineWidth.
    const int y = m_rowHeight;
    p.drawLine(0, y, 7 * m_colWidth - 1, y);
}

void TMOInplaceCalender::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    int c, r;
    MouseToCell(event->position().toPoint().x(), event->position().toPoint().y(), c, r);
    // Only day cells with a text can be selected; the click makes the day the date.
    if (r >= 1 && !GetCellText(c, r).isEmpty())
        setDay(GetCellText(c, r).toInt());
}

void TMOInplaceCalender::mouseReleaseEvent(QMouseEvent *event)
{
    // With Shift, Ctrl or Alt held nothing is reported, though the press has already moved the
    // date.
    if (event->button() != Qt::LeftButton || event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return;
    int c, r;
    MouseToCell(event->position().toPoint().x(), event->position().toPoint().y(), c, r);
    if (r >= 1 && !GetCellText(c, r).isEmpty() && OnDayPicked)
        OnDayPicked(this);
}

// Picking a day writes it into the grid's editor, whose handlers may fail.
bool TMOInplaceCalender::event(QEvent *event)
{
    return dispatchGuarded(this, event, [&] { return QWidget::event(event); });
}

// --- TMOSpeedButton ---

TMOSpeedButton::TMOSpeedButton(QWidget *parent)
    : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    // Holding the button clicks again after 500 ms and then every 100 ms.
    setAutoRepeat(true);
    setAutoRepeatDelay(500);
    setAutoRepeatInterval(100);
    setIconSize(QSize(10, 10));
}

// Clicks, repeated ones included, step the calendar or the spin editor. A
// failing click also stops the repeat, so it does not fail again and again.
bool TMOSpeedButton::event(QEvent *event)
{
    return dispatchGuarded(this, event, [&] {
        try {
            return QToolButton::event(event);
        } catch (...) {
            // Releasing the button ends the auto-repeat; the rethrow then lets dispatchGuarded see
            // the failure as well.
            setDown(false);
            throw;
        }
    });
}

// --- TMOStatusPanel ---

TMOStatusPanel::TMOStatusPanel(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

void TMOStatusPanel::paintEvent(QPaintEvent *event)
{
    // The base class draws the text first, so the red ring lies on top of it.
    QLabel::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(Qt::red, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(QPoint(2, 2), QPoint(19, 13)));
}

bool TMOStatusPanel::event(QEvent *event)
{
    return dispatchGuarded(this, event, [&] { return QLabel::event(event); });
}

void TMOStatusPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the label does not count, so sliding off before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}

QPixmap calendarStepGlyph(const QString &name)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The name alone decides the shape: the prefix MOPREV points the arrow left, anything else
    // right, and the ending YEAR doubles the head.
    const bool back = name.startsWith(QLatin1String("MOPREV"));
    const int heads = name.endsWith(QLatin1String("YEAR")) ? 2 : 1;
    for (int h = 0; h < heads; ++h) {
        // A single head spans x 3 to 7; two heads start at 1 and 5 and together span 1 to 9, so
        // both forms sit centred in the 10 pixels.
        const int x0 = heads == 1 ? 3 : 1 + 4 * h;
        QPainterPath path;
        if (back) {
            path.moveTo(x0, 5);
            path.lineTo(x0 + 4, 1);
            path.lineTo(x0 + 4, 9);
        } else {
            path.moveTo(x0 + 4, 5);
            path.lineTo(x0, 1);
            path.lineTo(x0, 9);
        }
        path.closeSubpath();
        p.drawPath(path);
    }
    return pixmap;
}
