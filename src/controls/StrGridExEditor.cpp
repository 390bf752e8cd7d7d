/*
 * Runs the in-place cell editor of a string grid: a line edit on the grid's viewport that takes a
 * button, list, spin buttons or calendar according to the current column. UpdateContents loads the
 * cell and picks the style. Typed and picked text then goes through onTextChanged to the grid's
 * SetEditText, and refuseKeystroke can take it back during that call. While m_updating is set,
 * text changes stay inside the editor. The list and the calendar share an application-wide event
 * filter that closes them on a press elsewhere, and both put their result in the editor as they
 * close.
 */
#include "controls/StrGridExEditor.h"

#include "controls/MOInplaceCalender.h"
#include "controls/funciones.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

#include <utility>

namespace {

// The list must not take focus: focusOutEvent closes the popups, so a list that activated itself
// would be shut as soon as it opened.
constexpr Qt::WindowFlags popupFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;

// The Delphi mask body turned into a Qt input mask in which every digit
// place may stay blank.
QString qtInputMask(const QString &delphiMask)
{
    // Only the first and third parts of the mask are used: the body and the blank character.
    // "!9999/99/00;1;_" becomes "0000/00/00;_".
    const QStringList parts = delphiMask.split(QLatin1Char(';'));
    QString body;
    for (const QChar c : parts.value(0)) {
        if (c == QLatin1Char('!'))
            continue;
        // In a Qt mask 0 is a digit that may be left out, while 9 demands one.
        if (c == QLatin1Char('0') || c == QLatin1Char('9') || c == QLatin1Char('#'))
            body += QLatin1Char('0');
        else if (QStringLiteral("AaNnXxDdHhBb><[]{}\\").contains(c))
            body += QLatin1Char('\\') + c;
        else
            body += c;
    }
    // Without a third part, or with an empty one, blanks are shown as underscores. editText
    // repeats this choice and has to stay in step with it.
    const QString blank = parts.size() > 2 && !parts.at(2).isEmpty() ? parts.at(2).left(1) : QStringLiteral("_");
    return body + QLatin1Char(';') + blank;
}

} // namespace

// ---------------------------------------------------------------------------
// TPopListBox

TPopListBox::TPopListBox(TInplaceEdit3D *owner)
    : QListWidget(owner)
    , m_owner(owner)
{
    setWindowFlags(popupFlags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("PopListBox"));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resize(width(), 30);
}

void TPopListBox::setItemHeight(int value)
{
    // Size hints are set on the items present now, so this has to run after the list is filled;
    // DropDown calls it after addItems.
    m_itemHeight = value;
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(QSize(0, value));
}

// Picking an item runs the grid's list handler.
bool TPopListBox::viewportEvent(QEvent *event)
{
    return dispatchGuarded(this, event, [&] { return QListWidget::viewportEvent(event); });
}

void TPopListBox::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class handles the release first, then the row under the pointer is made current,
    // because CloseUp reads its choice from the current item. A release on empty space closes the
    // list as well. CloseUp merely hides this widget, so it still exists when the handler returns.
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        if (QListWidgetItem *hit = itemAt(event->position().toPoint()))
            setCurrentItem(hit);
        m_owner->CloseUp();
    }
}

// ---------------------------------------------------------------------------
// TInplaceSpinButton

TInplaceSpinButton::TInplaceSpinButton(TInplaceEdit3D *editor)
    : QWidget(editor)
    , m_up(new TMOSpeedButton(this))
    , m_down(new TMOSpeedButton(this))
{
    setObjectName(QStringLiteral("SpinButton"));
    m_up->setObjectName(QStringLiteral("SpinUp"));
    m_down->setObjectName(QStringLiteral("SpinDown"));
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->setAutoRaise(false);
    m_down->setAutoRaise(false);
    // The buttons hold no value of their own; each click makes the editor read its text, step it
    // and write it back.
    connect(m_up, &QToolButton::clicked, editor, &TInplaceEdit3D::SpinUpClick);
    connect(m_down, &QToolButton::clicked, editor, &TInplaceEdit3D::SpinDownClick);
}

void TInplaceSpinButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With an odd height the lower button gets the spare pixel: 21 gives 10 above and 11 below,
    // leaving no gap.
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

// ---------------------------------------------------------------------------
// TInplaceEdit3D

TInplaceEdit3D::TInplaceEdit3D(TStrGridEx *grid)
    : QLineEdit(grid->viewport())
    , m_grid(grid)
    , m_buttonWidth(std::max(12, grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent)))
    , m_date(Clock::today())
{
    // The parent is the grid's viewport, so the editor's position is in viewport coordinates and
    // it is clipped with the cells. The button is as wide as a scroll bar but at least 12 pixels.
    setObjectName(QStringLiteral("InplaceEdit"));
    setFrame(false);
    setAutoFillBackground(true);
    hide();
    connect(this, &QLineEdit::textChanged, this, &TInplaceEdit3D::onTextChanged);
}

TInplaceEdit3D::~TInplaceEdit3D()
{
    if (m_watching)
        qApp->removeEventFilter(this);
}

const TGridColumn *TInplaceEdit3D::currentColumn() const
{
    // Gives null when the grid's column index has no column object. Callers must test for it;
    // those here fall back on a simple editor, an empty list or default options.
    const int col = m_grid->Col();
    if (col >= 0 && col < m_grid->GridColumns()->Count())
        return m_grid->GridColumns()->GetItem(col);
    return nullptr;
}

void TInplaceEdit3D::setEditStyle(TEditStyle value)
{
    if (value == m_style)
        return;
    // Popups are closed while the old style and m_activeList are still in place, since CloseUp
    // does nothing once m_activeList is null.
    closePopups();
    m_style = value;
    // Clears the read-only state left by the former style. The drop list and check box styles set
    // it again below, and for the others UpdateContents decides.
    setReadOnly(false);
    m_activeList = nullptr;
    if (value == TEditStyle::esPickList || value == TEditStyle::esDropList) {
        // One list widget serves both list styles and is kept for reuse. m_activeList points to it
        // only while the style is one of these two, which is how DropDown and the mouse code know
        // whether a list applies.
        if (!m_pickList) {
            m_pickList = new TPopListBox(this);
            m_pickList->hide();
        }
        if (value == TEditStyle::esDropList)
            setReadOnly(true);
        m_activeList = m_pickList;
    } else if (value == TEditStyle::esSpin) {
        if (!m_spinButton)
            m_spinButton = new TInplaceSpinButton(this);
    }
    if (m_spinButton)
        m_spinButton->setVisible(value == TEditStyle::esSpin);
    if (value == TEditStyle::esCheckBox)
        setReadOnly(true);
    updateMargins();
    update();
}

void TInplaceEdit3D::setChecked(bool value)
{
    if (value != m_checked) {
        m_checked = value;
        update();
    }
}

void TInplaceEdit3D::setEditMask(const QString &mask)
{
    m_editMask = mask;
    // A new mask can alter the text and fire textChanged, which must not be taken for typing. The
    // former flag is put back rather than cleared because UpdateContents and CloseCalendar call
    // this with m_updating already set.
    const bool wasUpdating = m_updating;
    m_updating = true;
    setInputMask(mask.isEmpty() ? QString() : qtInputMask(mask));
    m_updating = wasUpdating;
}

QString TInplaceEdit3D::editText() const
{
    if (m_editMask.isEmpty())
        return text();
    // Under a mask, text() leaves out the blank places, so the shown text is used to keep every
    // character in its position. A half-typed "2024/0_/__" is returned as "2024/0 /  ".
    QString shown = displayText();
    const QStringList parts = m_editMask.split(QLatin1Char(';'));
    const QChar blank = parts.size() > 2 && !parts.at(2).isEmpty() ? parts.at(2).at(0) : QLatin1Char('_');
    shown.replace(blank, QLatin1Char(' '));
    return shown;
}

void TInplaceEdit3D::setEditText(const QString &value)
{
    setText(value);
    onTextChanged(); // a text equal to the shown one still reaches the grid
}

void TInplaceEdit3D::setImeMode(TImeMode mode)
{
    setAttribute(Qt::WA_InputMethodEnabled, mode != imDisable);
}

void TInplaceEdit3D::setGridFont(const GridFont &font)
{
    setFont(font.font);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, toQColor(font.color));
    setPalette(pal);
}

void TInplaceEdit3D::setEditColor(TColor color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, toQColor(color));
    pal.setColor(QPalette::Window, toQColor(color));
    setPalette(pal);
}

QRect TInplaceEdit3D::ButtonRect() const
{
    return QRect(width() - m_buttonWidth, 0, m_buttonWidth, height());
}

void TInplaceEdit3D::updateMargins()
{
    // Keeps the text clear of the button on the right; the simple style has no button and reserves
    // one pixel.
    setTextMargins(1, 0, m_style == TEditStyle::esSimple ? 1 : m_buttonWidth, 0);
}

void TInplaceEdit3D::UpdateContents()
{
    const TGridColumn *column = currentColumn();
    // Indexed by the column's ButtonStyle(), so the order must match that enumeration and its
    // value must lie between 0 and 6.
    static const TEditStyle styles[] = {TEditStyle::esPickList, TEditStyle::esDropList, TEditStyle::esEllipsis,
                                        TEditStyle::esCheckBox, TEditStyle::esSimple,   TEditStyle::esSpin,
                                        TEditStyle::esCalendar};
    setEditStyle(column ? styles[column->ButtonStyle()] : TEditStyle::esSimple);
    // Loading the cell must not be reported as an edit. The mask left by a closed calendar is
    // dropped first, so that the cell's text is set unfiltered.
    m_updating = true;
    setEditMask(QString());
    const QString value = m_grid->GetEditText(m_grid->Col(), m_grid->Row());
    setText(value);
    // This is the text refuseKeystroke returns to if the very first change is turned down, so it
    // has to be taken after the cell is loaded.
    m_prevText = editText();
    m_updating = false;
    m_wholeDate = true;
    // Drop list and check box editors stay read-only as setEditStyle left them, whatever the grid
    // allows; their value changes through the mouse handlers.
    if (m_style != TEditStyle::esDropList && m_style != TEditStyle::esCheckBox)
        setReadOnly(!m_grid->CanEditModify());
    update();
}

void TInplaceEdit3D::onTextChanged()
{
    // Leaves out changes made by the editor's own code and changes that come while the grid is not
    // in edit mode.
    if (m_updating || !m_grid->EditorMode())
        return;
    // The flag is cleared before the grid is called because refuseKeystroke may run inside
    // SetEditText and set it. m_prevText then keeps the last accepted text instead of moving on to
    // the refused one.
    m_refused = false;
    m_notifying = true;
    m_grid->SetEditText(m_grid->Col(), m_grid->Row(), editText());
    m_notifying = false;
    if (!m_refused)
        m_prevText = editText();
    m_grid->updateEditorGeometry();
}

void TInplaceEdit3D::refuseKeystroke(const QString &reason)
{
    m_refused = true;
    // The caret is read before setText moves it to the end, then put one place back to undo a
    // single typed character. With "12" accepted and "12a" refused at caret 3, the text is "12"
    // again with the caret at 2.
    const int pos = cursorPosition();
    // The restored text was already accepted, so it is kept from going to the grid a second time.
    m_updating = true;
    setText(m_prevText);
    setCursorPosition(std::max(0, pos - 1));
    m_updating = false;
    // A tip, not a message box: typing goes on into the editor.
    if (isVisible())
        QToolTip::showText(mapToGlobal(QPoint(0, height())), reason, this);
}

int TInplaceEdit3D::widthForText() const
{
    const QMargins text = textMargins();
    const QMargins contents = contentsMargins();
    // QLineEdit keeps 2 pixels on either side of the text, and 1 for the caret.
    return fontMetrics().horizontalAdvance(displayText()) + text.left() + text.right() + contents.left()
        + contents.right() + 2 * 2 + 1;
}

void TInplaceEdit3D::commitText()
{
    // Passes the text on without the checks in onTextChanged, so it reaches the grid even outside
    // edit mode.
    m_notifying = true;
    m_grid->SetEditText(m_grid->Col(), m_grid->Row(), editText());
    m_notifying = false;
}

void TInplaceEdit3D::typeText(const QString &value)
{
    if (isReadOnly())
        return;
    // Comes before insert because it may select the whole date, and insert replaces the selection.
    startWholeDate(value);
    insert(value);
}

// --- painting ---

void TInplaceEdit3D::paintEvent(QPaintEvent *event)
{
    if (m_style == TEditStyle::esCheckBox) {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        // The tick is drawn from the grid's cell and not from m_checked, so the editor shows what
        // the cell holds; "-1" means checked.
        drawCheckGlyph(p, rect(), m_grid->Cells(m_grid->Col(), m_grid->Row()) == QLatin1String("-1"));
        return;
    }
    QLineEdit::paintEvent(event);
    // The simple style has no button, and the spin buttons are child widgets that paint
    // themselves.
    if (m_style == TEditStyle::esSimple || m_style == TEditStyle::esSpin)
        return;
    QPainter p(this);
    const QRect button = ButtonRect();
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = button;
    option.state |= m_pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
    const int shift = m_pressed ? 1 : 0;
    if (m_style == TEditStyle::esEllipsis) {
        // Three square dots, each separated by its own width. A 17 pixel button gives dots of 2
        // pixels that start 4 pixels apart.
        const int side = m_buttonWidth <= 7 ? 1 : m_buttonWidth / 8;
        const int cx = button.left() + button.width() / 2 + shift;
        const int cy = button.top() + button.height() / 2 + shift;
        for (int i = -1; i <= 1; ++i)
            p.fillRect(QRect(cx - side / 2 + i * 2 * side, cy - side / 2, side, side), Qt::black);
    } else {
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = button.adjusted(3 + shift, 3 + shift, -3 + shift, -3 + shift);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
    }
}

void TInplaceEdit3D::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    if (m_spinButton)
        m_spinButton->setGeometry(width() - m_buttonWidth, 0, m_buttonWidth, height());
}

// --- mouse ---

bool TInplaceEdit3D::overButton(const QPoint &pos) const
{
    // For drop lists and check boxes the whole editor acts as the button; the other styles use the
    // strip at the right edge.
    if (m_style == TEditStyle::esSimple)
        return false;
    if (m_style == TEditStyle::esDropList || m_style == TEditStyle::esCheckBox)
        return rect().contains(pos);
    return ButtonRect().contains(pos);
}

void TInplaceEdit3D::stopTracking()
{
    if (m_tracking || m_pressed) {
        m_tracking = false;
        m_pressed = false;
        update();
    }
}

void TInplaceEdit3D::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && overButton(pos)) {
        // A press with the list open closes it and starts no tracking. Otherwise the button goes
        // down, and only the list styles open on the press; the ellipsis and the calendar wait for
        // the release.
        if (m_listVisible) {
            CloseUp();
        } else {
            m_tracking = true;
            m_pressed = true;
            update();
            if (m_activeList)
                DropDown();
        }
        return;
    }
    QLineEdit::mousePressEvent(event);
    // A click puts the caret somewhere in the date: what is typed next is a
    // whole date all the same, not digits added to the one shown.
    m_wholeDate = true;
}

void TInplaceEdit3D::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    setCursor(overButton(pos) ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (m_tracking) {
        if (m_style != TEditStyle::esSpin) {
            const bool over = overButton(pos);
            // The button rises and sinks as the pointer leaves and re-enters it with the mouse
            // held, and is repainted only when that changes.
            if (over != m_pressed) {
                m_pressed = over;
                update();
            }
        }
        if (m_listVisible && m_pickList) {
            // The list is a window of its own while the editor keeps receiving the drag, so the
            // position goes through global coordinates to be compared with the list.
            const QPoint inList = m_pickList->viewport()->mapFromGlobal(event->globalPosition().toPoint());
            if (m_pickList->viewport()->rect().contains(inList)) {
                // Dragging from the button into the list selects there.
                stopTracking();
                if (QListWidgetItem *hit = m_pickList->itemAt(inList))
                    m_pickList->setCurrentItem(hit);
            }
        }
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void TInplaceEdit3D::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // Both flags are saved first because stopTracking clears them, and the cases below still need
    // to know how the click began.
    const bool wasPressed = m_pressed;
    const bool wasTracking = m_tracking;
    stopTracking();
    // Ends a drag that began on the editor and finished in the list: the row under the pointer is
    // chosen. A release elsewhere leaves the list open for a separate click.
    if (m_listVisible && m_pickList) {
        const QPoint inList = m_pickList->viewport()->mapFromGlobal(event->globalPosition().toPoint());
        if (m_pickList->viewport()->rect().contains(inList)) {
            if (QListWidgetItem *hit = m_pickList->itemAt(inList))
                m_pickList->setCurrentItem(hit);
            CloseUp();
            return;
        }
    }
    switch (m_style) {
    case TEditStyle::esEllipsis:
        // The click counts only if the button was still down and the pointer is over it, so
        // dragging off the button cancels it.
        if (wasPressed && overButton(pos))
            m_grid->DoEditButtonClick();
        return;
    case TEditStyle::esCheckBox: {
        // Column and row are read once so that every call below names the same cell, even if a
        // grid handler moves the current one. The new state is the opposite of what the cell holds
        // now.
        const int col = m_grid->Col();
        const int row = m_grid->Row();
        const bool check = m_grid->Cells(col, row) != QLatin1String("-1");
        m_checked = check;
        m_grid->SetEditText(col, row, QString());
        m_grid->InvalidateCell(col, row);
        update();
        m_grid->DoCheckCellClick(col, row, check);
        return;
    }
    case TEditStyle::esCalendar:
        // With the calendar open, a release anywhere on the editor closes it; otherwise a release
        // over the button opens it.
        if (m_calendarVisible) {
            CloseCalendar();
            return;
        }
        if (overButton(pos)) {
            DropDownCalendar();
            return;
        }
        break;
    default:
        // The press was taken by the button and never reached QLineEdit, so its release is kept
        // back too.
        if (wasTracking)
            return;
        break;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TInplaceEdit3D::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (overButton(event->position().toPoint())) {
        // Qt sends the second press of a quick pair as a double click; treating it as a press lets
        // fast clicks on the button all count.
        mousePressEvent(event);
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
    m_wholeDate = true;
}

// --- keyboard and focus ---

void TInplaceEdit3D::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The grid handles keys that move between rows or finish the edit, so the line edit never
        // sees them.
        m_grid->handleKey(event);
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (m_grid->Options() & goTabs) {
            m_grid->handleKey(event);
            return;
        }
        break;
    case Qt::Key_Escape:
        // Escape works in two steps: the first closes an open popup, the next cancels the editor.
        if (m_listVisible || m_calendarVisible)
            closePopups();
        else
            m_grid->CancelEditor();
        return;
    case Qt::Key_Left:
        // Left at the start of the text, and Right at its end, go to the grid. A selection or
        // Shift keeps the key in the editor, where it changes the selection.
        if (!hasSelectedText() && cursorPosition() == 0 && !(event->modifiers() & Qt::ShiftModifier)) {
            m_grid->handleKey(event);
            return;
        }
        break;
    case Qt::Key_Right:
        if (!hasSelectedText() && cursorPosition() == text().size() && !(event->modifiers() & Qt::ShiftModifier)) {
            m_grid->handleKey(event);
            return;
        }
        break;
    default:
        break;
    }
    // A key held with Alt or Meta goes to the menus and buttons: the line
    // would otherwise take its letter as typed.
    if ((event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) && !event->text().isEmpty()
        && event->text().at(0).isPrint()) {
        event->ignore();
        return;
    }
    startWholeDate(event->text());
    QLineEdit::keyPressEvent(event);
}

void TInplaceEdit3D::startWholeDate(const QString &typed)
{
    if (m_style != TEditStyle::esCalendar || isReadOnly())
        return;
    // Every key that gets this far uses up the flag, not just digits. After Home, for example, a
    // typed 5 goes in at the caret and the shown date stays.
    const bool first = std::exchange(m_wholeDate, false);
    // The first digit since the editor came or was clicked starts the date
    // afresh, whatever part of the shown one was selected or where the
    // caret stood; later keys edit what is being typed.
    if (first && !typed.isEmpty() && typed.at(0).isDigit())
        selectAll();
}

void TInplaceEdit3D::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (m_spinButton)
        m_spinButton->setVisible(m_style == TEditStyle::esSpin);
    Q_EMIT m_grid->editorFocusIn();
}

void TInplaceEdit3D::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    closePopups();
    Q_EMIT m_grid->editorFocusOut();
}

// Typing and the editor's buttons run the grid's handlers.
bool TInplaceEdit3D::event(QEvent *event)
{
    return dispatchGuarded(this, event, [&] {
        // With goTabs, Tab moves to the next cell: it must reach the key
        // handler before the focus chain takes it out of the grid.
        if (event->type() == QEvent::KeyPress && isTabKey(event) && (m_grid->Options() & goTabs)) {
            keyPressEvent(static_cast<QKeyEvent *>(event));
            return true;
        }
        return QLineEdit::event(event);
    });
}

bool TInplaceEdit3D::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of the whole application, so the cheap tests come first. Objects
    // that are not widgets give a null target and are passed over.
    if (event->type() == QEvent::MouseButtonPress && (m_listVisible || m_calendarVisible)) {
        QWidget *target = qobject_cast<QWidget *>(watched);
        // The list and the calendar popup are tested apart from the editor because isAncestorOf
        // does not look across windows, even though the editor is their parent.
        const auto inside = [target](QWidget *w) { return w && target && (w == target || w->isAncestorOf(target)); };
        // A press anywhere but on the editor or its popups closes them.
        if (target && !inside(this) && !inside(m_pickList) && !inside(m_popup))
            runGuarded([this] { closePopups(); });
    }
    // The press is not swallowed, so the widget that was clicked still receives it after the
    // popups close.
    return QLineEdit::eventFilter(watched, event);
}

void TInplaceEdit3D::contextMenuEvent(QContextMenuEvent *event)
{
    // A cell that cannot be changed offers nothing to cut or paste: the
    // grid's own menu opens, as it does beside the editor.
    const Qt::ContextMenuPolicy policy = m_grid->contextMenuPolicy();
    if (isReadOnly() && (policy == Qt::CustomContextMenu || policy == Qt::ActionsContextMenu)) {
        // The position is converted because the event now goes to the viewport, whose origin
        // differs from the editor's.
        QContextMenuEvent forwarded(
            event->reason(), mapTo(m_grid->viewport(), event->pos()), event->globalPos(), event->modifiers());
        QCoreApplication::sendEvent(m_grid->viewport(), &forwarded);
        return;
    }
    QLineEdit::contextMenuEvent(event);
}

void TInplaceEdit3D::watchOutsideClicks()
{
    // m_watching keeps installing and removing in pairs. CloseUp or CloseCalendar alone leaves the
    // filter in place, where it does nothing until a popup is open again; closePopups and the
    // destructor remove it.
    if (!m_watching) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
}

void TInplaceEdit3D::closePopups()
{
    // Closing is not cancelling: a row selected in the list, or the date the calendar stands on,
    // is written to the editor here too.
    CloseUp();
    CloseCalendar();
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
}

void TInplaceEdit3D::placePopup(QWidget *popup)
{
    const QPoint below = mapToGlobal(QPoint(0, height()));
    QScreen *screen = this->screen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
    QPoint at = below;
    // The popup must have its final size before this call. On a screen 1080 high, a popup of 100
    // below an editor spanning 980 to 1000 would end at 1100, so it goes above at 880. The 1 is
    // added because QRect::bottom() is the last row inside.
    if (below.y() + popup->height() > area.bottom() + 1)
        at.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
    popup->move(at);
}

// --- the list ---

void TInplaceEdit3D::DropDown()
{
    if (m_listVisible || !m_activeList)
        return;
    TPopListBox *list = m_activeList;
    const TGridColumn *column = currentColumn();
    list->setFont(font());
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Base));
    list->setPalette(pal);
    list->clear();
    if (column)
        list->addItems(column->ListStrings());
    const int itemHeight = std::max(12, QFontMetrics(list->font()).height());
    list->setItemHeight(itemHeight);
    int width = this->width();
    const QFontMetrics metrics(list->font());
    // The list is at least as wide as the editor and grows to fit its longest entry.
    for (int i = 0; i < list->count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(list->item(i)->text()) + 4);
    const int limit = column ? column->DropDownCount() : 30;
    // Room for one row more than is shown: 3 entries with a limit of 8 and rows of 16 give 4 * 16
    // = 64. An empty list counts as one row.
    const int shown = std::max(1, std::min(list->count(), limit));
    list->resize(width, (shown + 1) * itemHeight);
    // Starts with nothing selected, so that closing without a pick leaves the text alone in
    // CloseUp.
    list->setCurrentRow(-1);
    list->clearSelection();
    placePopup(list);
    list->show();
    m_listVisible = true;
    watchOutsideClicks();
}

void TInplaceEdit3D::CloseUp()
{
    if (!m_listVisible || !m_activeList)
        return;
    TPopListBox *list = m_activeList;
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // The choice is copied out before the list is hidden and before any grid handler runs.
    QString chosen;
    QListWidgetItem *item = list->currentItem();
    if (item && item->isSelected())
        chosen = item->text();
    list->hide();
    // Cleared before the grid is called: if a handler leads back here, the second call returns at
    // once.
    m_listVisible = false;
    stopTracking();
    // A selected blank row counts as a choice and empties the text; no selection leaves it
    // unchanged.
    if (!chosen.isEmpty() || (item && item->isSelected()))
        setEditText(chosen);
    update();
    // The grid is told of every closing, with an empty string when nothing was picked.
    m_grid->DoListBoxClick(chosen);
}

// --- spin ---

void TInplaceEdit3D::spin(int direction)
{
    // An empty cell counts as 0, and text that is not an integer is left as it is.
    QString value = editText().trimmed();
    if (value.isEmpty())
        value = QStringLiteral("0");
    if (!IsIntegerString(value))
        return;
    const TGridColumn *column = currentColumn();
    const TSpinButtonOption option = column ? column->SpinButtonOption() : TSpinButtonOption();
    bool ok = false;
    long long n = value.toLongLong(&ok);
    // Digits too long for a long long start again from MinValue, and the step is still added.
    if (!ok)
        n = option.MinValue;
    n += static_cast<long long>(direction) * option.Increment;
    // Equal limits mean no limits. When they differ, MinValue must be the smaller, as std::clamp
    // requires. With a range of 0 to 10 and an increment of 5, stepping up from 9 gives 14, which
    // is cut to 10.
    if (option.MinValue != option.MaxValue)
        n = std::clamp<long long>(n, option.MinValue, option.MaxValue);
    setEditText(QString::number(n));
}

void TInplaceEdit3D::SpinUpClick()
{
    spin(1);
}

void TInplaceEdit3D::SpinDownClick()
{
    spin(-1);
}

// --- the calendar ---

void TInplaceEdit3D::refreshMonthLabel()
{
    if (m_monthLabel && m_calendar)
        m_monthLabel->setText(Delphi::formatDateTime(QStringLiteral("yyyy年m月"), m_calendar->Date()));
}

void TInplaceEdit3D::DropDownCalendar()
{
    if (m_calendarVisible)
        return;
    const TGridColumn *column = currentColumn();
    const TMonthCalColors colors = column ? column->CalColors() : TMonthCalColors();
    constexpr int calendarWidth = 160;
    constexpr int calendarHeight = 100;
    constexpr int titleHeight = 25;
    constexpr int statusHeight = 15;

    // The popup is built anew at each opening, so it takes the current column's colours.
    // Everything inside is a child of m_popup and is deleted with it.
    m_popup = new TMOPopupPanel(this);
    m_popup->hide();
    m_popup->setContentsMargins(1, 1, 1, 1);

    m_titlePanel = new QWidget(m_popup);
    m_titlePanel->setObjectName(QStringLiteral("TitlePanel"));
    m_titlePanel->setAutoFillBackground(true);
    QPalette titlePalette = m_titlePanel->palette();
    titlePalette.setColor(QPalette::Window, toQColor(colors.TitleBackColor));
    m_titlePanel->setPalette(titlePalette);
    m_titlePanel->setGeometry(1, 1, calendarWidth, titleHeight);

    m_calendar = new TMOInplaceCalender(m_popup);
    m_calendar->setGeometry(1, 1 + titleHeight, calendarWidth, calendarHeight);
    m_calendar->setColor(colors.MonthBackColor);
    m_calendar->setFixedColor(colors.MonthFixedColor);
    m_calendar->setWeekEndColor(colors.WeekEndColor);
    m_calendar->setSaturDayColor(colors.SaturDayColor);
    m_calendar->setDayTextColor(colors.DayTextColor);
    // The date is set before the callbacks are attached, so filling the calendar does not trigger
    // them. It opens on the date kept from the last closing, or on today if that is not valid.
    m_calendar->setDate(m_date.isValid() ? m_date : Clock::today());
    m_calendar->OnChange = [this](TMOInplaceCalender *) { refreshMonthLabel(); };
    m_calendar->OnDayPicked = [this](TMOInplaceCalender *) { CloseCalendar(); };

    m_statusPanel = new TMOStatusPanel(m_popup);
    m_statusPanel->setObjectName(QStringLiteral("StatusPanel"));
    m_statusPanel->setGeometry(1, 1 + titleHeight + calendarHeight, calendarWidth, statusHeight);
    QPalette statusPalette = m_statusPanel->palette();
    statusPalette.setColor(QPalette::Window, toQColor(colors.MonthBackColor));
    m_statusPanel->setPalette(statusPalette);
    m_statusPanel->setText(QStringLiteral("今日: ") + Delphi::formatDateTime(QStringLiteral("yyyy/mm/dd"), Clock::today()));
    m_statusPanel->setToolTip(QStringLiteral("ここをクリックすると\n今日に移動します。"));
    m_statusPanel->OnClick = [this]() {
        // Goes to today without closing the calendar; the date reaches the cell when the calendar
        // closes.
        if (m_calendar)
            m_calendar->setDate(Clock::today());
        refreshMonthLabel();
    };

    // The parts are stacked inside a border of one pixel: 160 + 2 wide and 25 + 100 + 15 + 2 = 142
    // high.
    m_popup->resize(calendarWidth + 2, titleHeight + calendarHeight + statusHeight + 2);

    struct Step {
        const char *glyph;
        const char *hint;
        int left;
        int months;
    };
    // Each entry holds the icon name, the hint, the left edge and the months to move. The
    // right-hand pair starts at 160 - 33 = 127 and 160 - 18 = 142.
    const Step steps[4] = {{"MOPREVYEAR", "前年", 0, -12},
                           {"MOPREVMONTH", "前月", 15, -1},
                           {"MONEXTMONTH", "翌月", calendarWidth - 33, 1},
                           {"MONEXTYEAR", "翌年", calendarWidth - 18, 12}};
    for (int i = 0; i < 4; ++i) {
        auto *button = new TMOSpeedButton(m_titlePanel);
        button->setObjectName(QString::fromLatin1(steps[i].glyph));
        button->setGeometry(steps[i].left, 5, 15, 15);
        button->setIcon(QIcon(calendarStepGlyph(QString::fromLatin1(steps[i].glyph))));
        button->setToolTip(QString::fromUtf8(steps[i].hint));
        // Copied into the lambda by value, because the steps array is gone by the time a button is
        // clicked.
        const int months = steps[i].months;
        connect(button, &QToolButton::clicked, this, [this, months]() {
            if (m_calendar)
                m_calendar->ChangeMonth(months);
        });
        m_stepButtons[i] = button;
    }

    m_monthLabel = new QLabel(m_titlePanel);
    m_monthLabel->setObjectName(QStringLiteral("MonthLabel"));
    m_monthLabel->setGeometry(31, 7, calendarWidth - 62, 15);
    m_monthLabel->setAlignment(Qt::AlignCenter);
    QFont bold = m_monthLabel->font();
    bold.setBold(true);
    m_monthLabel->setFont(bold);
    QPalette labelPalette = m_monthLabel->palette();
    labelPalette.setColor(QPalette::WindowText, toQColor(colors.TitleTextColor));
    m_monthLabel->setPalette(labelPalette);

    placePopup(m_popup);
    m_popup->show();
    m_calendarVisible = true;
    watchOutsideClicks();
    // Keys such as Escape are handled in the editor's keyPressEvent, so the editor needs the focus
    // while the calendar is open.
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    refreshMonthLabel();
}

void TInplaceEdit3D::CloseCalendar()
{
    if (!m_calendarVisible)
        return;
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // Cleared first so that a nested call returns at once, and the date is read while the calendar
    // still exists.
    m_calendarVisible = false;
    m_date = m_calendar->Date();
    // The popup may be closing from inside one of its own handlers.
    m_popup->hide();
    m_popup->deleteLater();
    // The popup lives on until the event loop deletes it, so the pointers are cleared now; its
    // callbacks and eventFilter test them for null.
    m_popup = nullptr;
    m_titlePanel = nullptr;
    m_statusPanel = nullptr;
    m_calendar = nullptr;
    m_monthLabel = nullptr;
    for (TMOSpeedButton *&button : m_stepButtons)
        button = nullptr;
    const TGridColumn *column = currentColumn();
    const bool longFormat = column && column->DateFormat() == dtLong;
    // The mask goes in before the date and without notice to the grid, which would otherwise
    // receive the old text forced into the new mask.
    m_updating = true;
    setEditMask(longFormat ? QStringLiteral("!9999年99月00日;1;_") : QStringLiteral("!9999/99/00;1;_"));
    m_updating = false;
    // This one does reach the grid. Month and day are padded with zeros so that each digit falls
    // in its mask place: 5 March 2024 gives "2024/03/05". The mask stays until UpdateContents
    // clears it.
    setEditText(longFormat ? m_date.toString(QStringLiteral("yyyy年MM月dd日"))
                           : m_date.toString(QStringLiteral("yyyy/MM/dd")));
    stopTracking();
}
