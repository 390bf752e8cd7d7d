#include "shiftplan/StSpecDaysPicker.h"

#include "platform/DelphiFormat.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>

TSpecDaysPicker::TSpecDaysPicker(QWidget *parent) : TDateEntry(parent), m_pattern(QStringLiteral("yyyy/mm/dd (ddd)"))
{
    setCalendarPopup(true);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setMinimumDate(QDate(1900, 1, 1));
    setMaximumDate(QDate(2999, 12, 31));
    // A day chosen in the calendar closes it: that is the picker's close-up.
    connect(calendarWidget(), &QCalendarWidget::clicked, this, [this] { emit closeUp(); });
    connect(calendarWidget(), &QCalendarWidget::activated, this, [this] { emit closeUp(); });
    connect(this, &TDateEntry::typedDateTaken, this, &TSpecDaysPicker::loadRequested);
}

void TSpecDaysPicker::setDisplayPattern(const QString &pattern)
{
    m_pattern = pattern;
    // The shown text follows at once.
    lineEdit()->setText(textFromDateTime(QDateTime(date(), QTime())));
    updateGeometry();
}

QSize TSpecDaysPicker::sizeHint() const
{
    // The base class measures the text once; the pattern and the font change
    // later, so the width is measured here each time: the widest of a week of
    // two-digit days in December, the weekday names included.
    ensurePolished();
    const QFontMetrics metrics(lineEdit()->font());
    int text = 0;
    for (int day = 24; day <= 30; ++day)
        text = qMax(text, metrics.horizontalAdvance(textFromDateTime(QDateTime(QDate(2888, 12, day), QTime()))));
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.frame = true;
    const QSize content(
        text + 2 * lineEdit()->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 6, QDateEdit::sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, this).expandedTo(QDateEdit::sizeHint());
}

QSize TSpecDaysPicker::minimumSizeHint() const
{
    return sizeHint();
}

void TSpecDaysPicker::changeEvent(QEvent *event)
{
    QDateEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
}

bool TSpecDaysPicker::calendarShown() const
{
    return calendarWidget() && calendarWidget()->isVisible();
}

QString TSpecDaysPicker::textFromDateTime(const QDateTime &dateTime) const
{
    return Delphi::formatDateTime(m_pattern, dateTime.date());
}

QDateTime TSpecDaysPicker::dateTimeFromText(const QString &) const
{
    // The shown text is never edited in place: the keys, a whole typed date
    // and the calendar change the date. The value is the box's own, in its
    // own time spec (a local midnight read back in another would move the
    // day).
    return dateTime();
}

QValidator::State TSpecDaysPicker::validate(QString &input, int &pos) const
{
    if (isTyping())
        return TDateEntry::validate(input, pos);
    return input == textFromDateTime(QDateTime(date(), QTime())) ? QValidator::Acceptable : QValidator::Invalid;
}

QDateTimeEdit::Sections TSpecDaysPicker::typedSections() const
{
    return m_byMonth ? (YearSection | MonthSection) : (YearSection | MonthSection | DaySection);
}

void TSpecDaysPicker::stepBy(int steps)
{
    setDate(m_byMonth ? date().addMonths(steps) : date().addDays(steps));
}

QAbstractSpinBox::StepEnabled TSpecDaysPicker::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

void TSpecDaysPicker::keyPressEvent(QKeyEvent *event)
{
    if (calendarShown() || isTyping()) {
        // A typed date, once taken, asks for its load by itself.
        TDateEntry::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        stepBy(1);
        return;
    case Qt::Key_Down:
        stepBy(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit loadRequested();
        return;
    default:
        break;
    }
    // A digit starts a whole typed date (the shown text is never edited in
    // place).
    TDateEntry::keyPressEvent(event);
}

void TSpecDaysPicker::keyReleaseEvent(QKeyEvent *event)
{
    if (!calendarShown() && !event->isAutoRepeat() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        emit loadRequested();
        return;
    }
    TDateEntry::keyReleaseEvent(event);
}

TSpecUpDown::TSpecUpDown(QWidget *parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {m_up, m_down}) {
        b->setFixedSize(16, 11);
        layout->addWidget(b);
    }
    connect(m_up, &QToolButton::pressed, this, [this] { emit clicked(true); });
    connect(m_down, &QToolButton::pressed, this, [this] { emit clicked(false); });
    connect(m_up, &QToolButton::released, this, [this] { emit mouseUp(QApplication::keyboardModifiers()); });
    connect(m_down, &QToolButton::released, this, [this] { emit mouseUp(QApplication::keyboardModifiers()); });
}
