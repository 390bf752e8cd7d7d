#include "controls/WheelGuard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QWheelEvent>

namespace {

// The value box a widget belongs to: the box itself or the box whose part
// it is (a date box's text field). Popups of a box are windows of their own
// and belong to none.
QWidget *valueBoxOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool holdsFocus(const QWidget *box)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == box || box->isAncestorOf(focus));
}

class WheelGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            // A box that the wheel focuses would take the very wheel that
            // focused it.
            if (auto *w = qobject_cast<QWidget *>(watched); w
                && (qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w))
                && w->focusPolicy() == Qt::WheelFocus)
                w->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel || !watched->isWidgetType())
            return false;
        QWidget *box = valueBoxOf(static_cast<QWidget *>(watched));
        if (!box || holdsFocus(box))
            return false;
        passOn(box, static_cast<QWheelEvent *>(event));
        // Handled here: the box itself never sees it.
        event->accept();
        return true;
    }

private:
    // Offers the wheel to what lies under the box, from its parent up to its
    // window, until one takes it (a scroll area's viewport scrolls it).
    static void passOn(QWidget *box, QWheelEvent *wheel)
    {
        const QPointF global = wheel->globalPosition();
        for (QPointer<QWidget> w = box->parentWidget(); w; w = w->parentWidget()) {
            if (valueBoxOf(w) && !holdsFocus(valueBoxOf(w)))
                continue;
            QWheelEvent copy(w->mapFromGlobal(global), global, wheel->pixelDelta(), wheel->angleDelta(),
                wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
            copy.setAccepted(false);
            QCoreApplication::sendEvent(w, &copy);
            if (!w || copy.isAccepted() || w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation))
                return;
        }
    }
};

} // namespace

void installWheelGuard()
{
    static QPointer<QObject> guard;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || guard)
        return;
    guard = new WheelGuard(app);
    app->installEventFilter(guard);
}

// Every program with the shared controls has the rule from its first window
// on, the tests' programs too.
Q_COREAPP_STARTUP_FUNCTION(installWheelGuard)
