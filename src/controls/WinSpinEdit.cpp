/*
 * Keeps a small number in a line edit whose text is the only store of the value. Value() reads the
 * text and repairs it when it does not parse, CheckValue() limits a number and SetValue() writes
 * one back. The arrow buttons and the Up and Down keys meet in UpDownClick(), which runs these
 * three in turn. Typed text is filtered by character on key press and limited later, on key
 * release if limits are set and again when the focus leaves.
 */
#include "controls/WinSpinEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

TWinSpinEdit::TWinSpinEdit(QWidget *parent) : QLineEdit(parent)
{
    setText(QStringLiteral("0"));
    m_upDown = new QWidget(this);
    m_upDown->setObjectName(QStringLiteral("UpDown"));
    m_upDown->resize(18, 17);
    auto *layout = new QVBoxLayout(m_upDown);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(m_upDown);
    m_up->setObjectName(QStringLiteral("UpButton"));
    m_up->setArrowType(Qt::UpArrow);
    m_up->setAutoRepeat(true);
    // Without a focus policy the arrows leave the focus where it is, so a click on them does not
    // set off the check in focusOutEvent().
    m_up->setFocusPolicy(Qt::NoFocus);
    m_down = new QToolButton(m_upDown);
    m_down->setObjectName(QStringLiteral("DownButton"));
    m_down->setArrowType(Qt::DownArrow);
    m_down->setAutoRepeat(true);
    m_down->setFocusPolicy(Qt::NoFocus);
    for (QToolButton *b : {m_up, m_down}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setIconSize(QSize(6, 6));
        layout->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { UpDownClick(btNext); });
    connect(m_down, &QToolButton::clicked, this, [this] { UpDownClick(btPrev); });
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

TWinSpinEdit::~TWinSpinEdit() = default;

void TWinSpinEdit::beep()
{
    QApplication::beep();
    emit beeped();
}

void TWinSpinEdit::selectAllUnlessMouseDown()
{
    // While the left button is down the user is placing the cursor or dragging a selection, which
    // selecting everything would undo.
    if (m_autoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

int TWinSpinEdit::Value()
{
    // Reading can change the text: "", "abc" and "40000" (beyond 32767) are each replaced by
    // MinValue, which emits textChanged, so a handler of that signal that calls Value() can be
    // entered again.
    bool ok = false;
    const int v = text().trimmed().toInt(&ok, 10);
    if (ok && v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max())
        return v;
    setText(QString::number(m_minValue));
    selectAllUnlessMouseDown();
    return m_minValue;
}

void TWinSpinEdit::SetValue(int value)
{
    setText(QString::number(value));
}

int TWinSpinEdit::CheckValue(int v) const
{
    // Both limits start at 0, so a new box is unlimited until they are set to different values.
    if (m_maxValue != m_minValue) {
        if (v < m_minValue)
            return m_minValue;
        if (v > m_maxValue)
            return m_maxValue;
    }
    return v;
}

void TWinSpinEdit::UpDownClick(TUDBtnType button)
{
    if (isReadOnly()) {
        beep();
        return;
    }
    // The sum is limited before it is written: with limits 1..10, an increment of 4 and the text
    // "8", a step up computes 12 and writes 10.
    if (button == btNext)
        SetValue(CheckValue(Value() + m_increment));
    else
        SetValue(CheckValue(Value() - m_increment));
}

bool TWinSpinEdit::IsValidChar(QChar key) const
{
    const ushort c = key.unicode();
    bool valid = key == QLatin1Char('+') || key == QLatin1Char('-') || (c >= '0' && c <= '9') || key == QLatin1Char('.')
        || (c < 0x20 && c != '\r');
    // With the editor disabled, printable characters and the backspace (0x08) are refused, while
    // the other control characters still pass.
    if (!m_editorEnabled && (c >= 0x20 || c == 0x08))
        valid = false;
    return valid;
}

bool TWinSpinEdit::mayPasteOrCut() const
{
    return m_editorEnabled && !isReadOnly();
}

void TWinSpinEdit::keyPressEvent(QKeyEvent *event)
{
    // Paste and cut are settled before the character check, because Ctrl+V can arrive as a control
    // character, which IsValidChar() lets through.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
        if (!mayPasteOrCut()) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Up)
        UpDownClick(btNext);
    else if (event->key() == Qt::Key_Down)
        UpDownClick(btPrev);
    // Keys that type a character pass the character check; Enter types a
    // carriage return, Backspace a backspace.
    QChar typed;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        typed = QLatin1Char('\r');
    else if (event->key() == Qt::Key_Backspace)
        typed = QChar(0x08);
    else if (!event->text().isEmpty() && event->key() != Qt::Key_Delete && event->key() != Qt::Key_Escape
        && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab)
        typed = event->text().at(0);
    // Enter ends here too, since IsValidChar() refuses the carriage return. Accepting the event
    // keeps a refused key from travelling on to the parent widget.
    if (!typed.isNull() && !IsValidChar(typed)) {
        event->accept();
        beep();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TWinSpinEdit::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    // Without limits the text stays as typed (so a minus sign can start a
    // number); it is checked when the box is left.
    if (m_maxValue != m_minValue) {
        // With limits 0..100, typing 250 becomes 100 as soon as the last key is released, and a
        // text emptied with Backspace becomes the minimum.
        const int v = Value();
        if (v < m_minValue)
            SetValue(m_minValue);
        else if (v > m_maxValue)
            SetValue(m_maxValue);
    }
}

void TWinSpinEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    selectAllUnlessMouseDown();
}

void TWinSpinEdit::focusOutEvent(QFocusEvent *event)
{
    // The text is put right before the base class runs, because QLineEdit emits editingFinished
    // from its focus handling and listeners should find the final number. Value() is called even
    // without limits, so an unreadable text is replaced here as well.
    const int v = Value();
    if (CheckValue(v) != v)
        SetValue(CheckValue(v));
    QLineEdit::focusOutEvent(event);
}

int TWinSpinEdit::GetMinHeight() const
{
    const int h = fontMetrics().height();
    const int hs = QFontMetrics(QApplication::font()).height();
    const int border = 1;
    // A text height of 16 with an application font height of 12 gives 16 + 3 + 4 + 1 = 24.
    return h + std::min(hs, h) / 4 + 4 * border + 1;
}

void TWinSpinEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const int minHeight = GetMinHeight();
    if (height() < minHeight) {
        // This resize brings a resize event of its own, and that one places the arrows.
        resize(width(), minHeight);
        return;
    }
    const int w = m_upDown->width();
    m_upDown->setGeometry(width() - w - 1, 1, w, height() - 2);
    // Text never runs under the arrows.
    setTextMargins(0, 0, w + 1, 0);
}

void TWinSpinEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    if (!mayPasteOrCut()) {
        for (QAction *a : menu->actions()) {
            const QString t = a->text();
            if (t.contains(QStringLiteral("Paste"), Qt::CaseInsensitive)
                || t.contains(QStringLiteral("Cut"), Qt::CaseInsensitive) || t.contains(QStringLiteral("貼り付け"))
                || t.contains(QStringLiteral("切り取り")))
                a->setEnabled(false);
        }
    }
    menu->exec(event->globalPos());
    // The caller owns the menu made by createStandardContextMenu(), and exec() returns only once
    // it has closed.
    delete menu;
}

void TWinSpinEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The X11 selection is pasted with the middle button.
    if (event->button() == Qt::MiddleButton && !mayPasteOrCut()) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
