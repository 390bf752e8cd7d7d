#include "controls/DateEntry.h"

#include "controls/WheelGuard.h"
#include "controls/funciones.h"
#include "platform/DialogService.h"
#include "platform/Locale.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

QDate parseTypedDate(const QString &text, bool month, bool day, const QDate &base)
{
    static const QRegularExpression allowed(QStringLiteral("^[0-9/\\-. 年月日度]+$"));
    const QString s = text.trimmed();
    if (s.isEmpty() || !allowed.match(s).hasMatch())
        return QDate();
    static const QRegularExpression separators(QStringLiteral("[^0-9]+"));
    const QStringList groups = s.split(separators, Qt::SkipEmptyParts);
    const int parts = 1 + (month ? 1 : 0) + (day ? 1 : 0);
    QString y, m, d;
    if (groups.size() == 1 && groups.first().size() == 4 + 2 * (parts - 1)) {
        const QString &g = groups.first();
        y = g.left(4);
        if (month)
            m = g.mid(4, 2);
        if (day)
            d = g.mid(month ? 6 : 4, 2);
    } else if (groups.size() == parts) {
        y = groups.at(0);
        if (month)
            m = groups.at(1);
        if (day)
            d = groups.at(month ? 2 : 1);
        if (y.size() != 4 || m.size() > 2 || d.size() > 2)
            return QDate();
    } else {
        return QDate();
    }
    const int year = y.toInt();
    const int mon = month ? m.toInt() : (base.isValid() ? base.month() : 1);
    if (mon < 1 || mon > 12)
        return QDate();
    int dayOfMonth = 1;
    if (day)
        dayOfMonth = d.toInt();
    else if (base.isValid())
        dayOfMonth = qMin(base.day(), QDate(year, mon, 1).daysInMonth());
    return QDate(year, mon, dayOfMonth);
}

TDateEntry::TDateEntry(QWidget *parent) : QDateEdit(parent)
{
    installWheelGuard();
}

TDateEntry *MakeDayEntry(const QString &name, QWidget *parent)
{
    auto *entry = new TDateEntry(parent);
    entry->setObjectName(name);
    entry->setLocale(programLocale());
    entry->setDisplayFormat(QStringLiteral("yyyy/MM/dd (ddd)"));
    entry->setCalendarPopup(true);
    return entry;
}

bool TDateEntry::commitTyped()
{
    if (!m_typing)
        return true;
    const QString typed = m_typed;
    const Sections shown = typedSections();
    const QDate parsed = parseTypedDate(typed, shown & MonthSection, shown & DaySection, date());
    cancelTyping();
    if (parsed.isValid() && parsed >= minimumDate() && parsed <= maximumDate()) {
        setDate(parsed);
        lineEdit()->selectAll();
        emit typedDateTaken();
        return true;
    }
    const QString form = (shown & DaySection) ? QStringLiteral("yyyy/mm/dd")
        : (shown & MonthSection)               ? QStringLiteral("yyyy/mm")
                                               : QStringLiteral("yyyy");
    QString message = QStringLiteral("'%1' は有効な日付ではありません。").arg(typed);
    if (parsed.isValid())
        message += QStringLiteral("\n%1～%2 の日付を入力してください。")
                       .arg(minimumDate().toString(QStringLiteral("yyyy/MM/dd")),
                           maximumDate().toString(QStringLiteral("yyyy/MM/dd")));
    else
        message += QStringLiteral("\n日付は %1 の形で入力してください。").arg(form);
    Dialogs::messageDlg(message, Dialogs::MsgType::Warning, Dialogs::mbOK);
    return false;
}

void TDateEntry::showTyped()
{
    lineEdit()->setText(m_typed);
    lineEdit()->setCursorPosition(int(m_typed.size()));
}

void TDateEntry::cancelTyping()
{
    if (!m_typing)
        return;
    m_typing = false;
    m_typed.clear();
    // The box shows its date again.
    lineEdit()->setText(textFromDateTime(QDateTime(date(), QTime())));
}

bool TDateEntry::event(QEvent *event)
{
    // Tab moves the focus before any key handler sees it: the typed text is
    // taken first, and a refused one keeps the focus here.
    if (event->type() == QEvent::KeyPress && m_typing) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            bool taken = true;
            runGuarded([&] { taken = commitTyped(); });
            if (!taken) {
                lineEdit()->selectAll();
                return true;
            }
        }
    }
    return QDateEdit::event(event);
}

void TDateEntry::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool printable = plain && !text.isEmpty() && text.at(0).isPrint();
    // A digit starts a whole typed date wherever the caret stands or
    // whatever part is selected: after a click the caret stands somewhere in
    // the text, after a double-click one section is selected, and digits
    // typed section by section there are added to the date shown or refused
    // without a word.
    if (!m_typing && printable && !isReadOnly() && text.at(0).isDigit()) {
        m_typing = true;
        m_typed.clear();
    }
    if (!m_typing) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        m_typed.chop(1);
        showTyped();
        return;
    case Qt::Key_Escape:
        cancelTyping();
        lineEdit()->selectAll();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!commitTyped()) {
            lineEdit()->selectAll();
            return;
        }
        QDateEdit::keyPressEvent(event);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Stepping works on the date, not on a half-typed text.
        cancelTyping();
        QDateEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    if (printable) {
        m_typed += text;
        showTyped();
    }
    event->accept();
}

void TDateEntry::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    // A date is typed as a whole: entering the box selects all of it.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        lineEdit()->selectAll();
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit entered();
}

void TDateEntry::focusOutEvent(QFocusEvent *event)
{
    if (m_typing)
        runGuarded([this] { commitTyped(); });
    QDateEdit::focusOutEvent(event);
}

void TDateEntry::mousePressEvent(QMouseEvent *event)
{
    // Opening the calendar or stepping with the mouse leaves the typed text.
    cancelTyping();
    QDateEdit::mousePressEvent(event);
}

QValidator::State TDateEntry::validate(QString &input, int &pos) const
{
    // A text being typed is judged when it is taken, not key by key.
    if (m_typing)
        return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

void TDateEntry::fixup(QString &input) const
{
    if (!m_typing)
        QDateEdit::fixup(input);
}
