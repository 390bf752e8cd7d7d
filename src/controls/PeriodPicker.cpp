/*
 * Lets the user choose a closing month or a business year and works out the dates it covers. The
 * date box holds the visible year and month, while m_shown holds the date last set or announced;
 * date() combines the two. Stepper and "今日" moves ask BeforeMove, go through setDate, which is
 * silent, and then emit PeriodChanged themselves. Changes made in the box arrive at userChanged,
 * which emits only when the date differs from m_shown.
 */
#include "controls/PeriodPicker.h"

#include "controls/LabelBtn.h"
#include "core/BasicInfSource.h"
#include "core/ClosingPeriods.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

namespace {

// Falls back to January when the settings are not open or hold a month outside 1 to 12, so that
// dates built from the result are valid.
int businessYearFirstMonth()
{
    const int m = BasicInfSource::isOpen() ? BasicInfSource::SimeMonth() : 1;
    return m >= 1 && m <= 12 ? m : 1;
}

} // namespace

// --- date box -------------------------------------------------------------------

TPeriodDateEdit::TPeriodDateEdit(QWidget *parent) : TDateEntry(parent) { }

void TPeriodDateEdit::stepBy(int steps)
{
    // A month steps across the year end instead of stopping at December.
    if (currentSection() == MonthSection)
        setDate(date().addMonths(steps));
    else
        TDateEntry::stepBy(steps);
    // Emitted after the date has changed, because the picker reads the new date in its slot.
    emit stepped();
}

// --- picker -----------------------------------------------------------------------

TPeriodPicker::TPeriodPicker(Kind kind, QWidget *parent)
    : QWidget(parent),
      m_kind(kind),
      m_caption(new QLabel(QStringLiteral(" 日付"), this)),
      m_edit(new TPeriodDateEdit(this)),
      m_stepper(new QWidget(this)),
      m_back(new QToolButton(m_stepper)),
      m_forward(new QToolButton(m_stepper)),
      m_today(new TLabelBtn(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_caption);
    row->addWidget(m_edit);
    row->addWidget(m_stepper);
    row->addWidget(m_today);
    row->addStretch();

    // A QLabel has no click signal, so eventFilter() watches for the mouse release.
    m_caption->installEventFilter(this);

    m_edit->setDisplayFormat(kind == Kind::Month ? QStringLiteral("yyyy年MM月度") : QStringLiteral("yyyy年度"));
    m_edit->setCalendarPopup(true);
    m_edit->setKeyboardTracking(false);

    auto *arrows = new QHBoxLayout(m_stepper);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    m_back->setArrowType(Qt::LeftArrow);
    m_forward->setArrowType(Qt::RightArrow);
    arrows->addWidget(m_back);
    arrows->addWidget(m_forward);
    // Shown by a click on the caption.
    m_stepper->hide();

    m_today->setCaption(QStringLiteral("今日"));
    m_today->setCursor(Qt::PointingHandCursor);
    // The link button has no size hint of its own: in the row it would get
    // no width at all. Give it its caption's width and a clickable height.
    const QFontMetrics metrics(m_today->font());
    m_today->setMinimumSize(qMax(40, metrics.horizontalAdvance(m_today->Caption()) + 8), qMax(20, metrics.height() + 4));

    const auto stepperClick = [this](bool forward) {
        emit StepperClicked(forward);
        stepForward(forward, QApplication::keyboardModifiers() & Qt::ControlModifier);
    };
    connect(m_back, &QToolButton::clicked, this, [stepperClick] { stepperClick(false); });
    connect(m_forward, &QToolButton::clicked, this, [stepperClick] { stepperClick(true); });
    connect(m_today, &TLabelBtn::clicked, this, [this] { goToday(); });

    // One change can arrive through both signals, such as a step followed by leaving the box;
    // userChanged() drops the second because m_shown already matches.
    connect(m_edit, &TPeriodDateEdit::stepped, this, &TPeriodPicker::userChanged);
    connect(m_edit, &QDateEdit::editingFinished, this, &TPeriodPicker::userChanged);
    connect(m_edit, &TPeriodDateEdit::entered, this, &TPeriodPicker::Entered);
    // The calendar sets the date after its own signal: look once it closed.
    const auto calendarClosed = [this] { QTimer::singleShot(0, this, &TPeriodPicker::userChanged); };
    connect(m_edit->calendarWidget(), &QCalendarWidget::clicked, this, calendarClosed);
    connect(m_edit->calendarWidget(), &QCalendarWidget::activated, this, calendarClosed);

    setDate(todayDate());
}

TPeriodPicker::~TPeriodPicker() = default;

QDate TPeriodPicker::date() const
{
    // The box shows no day: the day is the one last set, lowered to the end
    // of a shorter month.
    const QDate shown = m_edit->date();
    // With 31 January last set and April in the box this gives 30 April. Once userChanged() stores
    // that, the day stays 30 in later months.
    const int day = qMin(m_shown.isValid() ? m_shown.day() : 1, QDate(shown.year(), shown.month(), 1).daysInMonth());
    return QDate(shown.year(), shown.month(), day);
}

void TPeriodPicker::setDate(const QDate &date)
{
    if (!date.isValid())
        return;
    // Updated together with the box, so that a later editingFinished finds no difference and
    // announces nothing.
    m_shown = date;
    const QSignalBlocker block(m_edit);
    m_edit->setDate(date);
}

QDate TPeriodPicker::todayDate() const
{
    TPeriod containing;
    GetPeriodContaining(containing, Clock::today());
    // With April as first month, a February 2024 label becomes February 2023 for a business year,
    // while a May 2024 label stays as it is.
    if (m_kind == Kind::Month)
        return containing.Label;
    // Named by the year of its first month: a label in an earlier month
    // belongs to the year that began the year before.
    return containing.Label.month() < businessYearFirstMonth() ? AddMonths(-12, containing.Label) : containing.Label;
}

TPeriod TPeriodPicker::period() const
{
    TPeriod p;
    const QDate d = date();
    if (m_kind == Kind::Month) {
        GetClosingPeriod(p, d);
        return p;
    }
    // With April as first month, any date in 2024 leads to the period named April 2024. If that
    // starts on 21 March 2024, the year ends on 20 March 2025.
    GetClosingPeriod(p, QDate(d.year(), businessYearFirstMonth(), 1));
    p.End = AddMonths(12, p.Start).addDays(-1);
    p.Label = p.Start;
    return p;
}

QString TPeriodPicker::periodText() const
{
    const TPeriod p = period();
    return p.Start.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("～")
        + p.End.toString(QStringLiteral("yyyy/MM/dd"));
}

bool TPeriodPicker::stepForward(bool forward, bool ctrl)
{
    if (BeforeMove && !BeforeMove())
        return false;
    // Ctrl without a configured step falls back to the normal step. An empty BeforeMove counts as
    // consent.
    const int months = ctrl && m_ctrlStep != 0 ? m_ctrlStep : step();
    setDate(AddMonths(forward ? months : -months, date()));
    emit PeriodChanged();
    return true;
}

bool TPeriodPicker::goToday()
{
    if (BeforeMove && !BeforeMove())
        return false;
    setDate(todayDate());
    emit PeriodChanged();
    return true;
}

void TPeriodPicker::userChanged()
{
    const QDate d = date();
    // While the calendar is open m_shown stays untouched, so the check after it closes still sees
    // the change. Another day in the same month compares equal, since date() takes its day from
    // m_shown.
    if (d == m_shown || m_edit->calendarWidget()->isVisible())
        return;
    // Stored before the signal, so a slot that takes the focus from the box does not trigger a
    // second announcement.
    m_shown = d;
    emit PeriodChanged();
}

bool TPeriodPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_caption && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // isHidden() tells the stepper's own state, even while the picker itself is not on screen.
        m_stepper->setVisible(m_stepper->isHidden());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
