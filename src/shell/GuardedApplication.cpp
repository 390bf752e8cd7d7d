/*
 * Turns exceptions that escape event handlers into an error box, and slips one deferred piece of
 * start-up work in ahead of the first event that matters. notify sees an event first: it runs the
 * pending work if the event qualifies, then hands the event to DeliverEventGuarded. The pending
 * function and its timer flag are shared by the whole program and replaced together.
 */
#include "shell/GuardedApplication.h"

#include "core/ErrorReporter.h"

#include <QEvent>

#include <stdexcept>
#include <utility>

bool DeliverEventGuarded(QObject *receiver, QEvent *event)
{
    // The qualified call below skips virtual dispatch; a virtual one would lead from
    // TGuardedApplication::notify back here without end.
    try {
        // The plain delivery of the application class, also when the
        // running application object is of another class.
        return static_cast<QApplication *>(QCoreApplication::instance())->QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    } catch (...) {
        ShowDatabaseError(std::runtime_error("予期しないエラーが発生しました。"));
    }
    return false;
}

namespace {

std::function<void()> &pendingStartupWork()
{
    static std::function<void()> work;
    return work;
}

bool pendingBeforeTimers = false;

// Events after which code of the program may run: what painting, layout and
// the window system's bookkeeping deliver does not count.
bool reachesProgramCode(QEvent::Type type)
{
    switch (type) {
    case QEvent::SockAct:
    case QEvent::SockClose:
    case QEvent::Quit:
    case QEvent::Close:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
    case QEvent::FileOpen:
        return true;
    default:
        // Event types from QEvent::User upwards are the application's own. Timer and MetaCall give
        // false here, and notify judges them by pendingBeforeTimers.
        return type >= QEvent::User;
    }
}

} // namespace

bool TGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // The work runs before the event is delivered, so the receiver already finds it done. With
    // timersToo false, a Timer event leaves it pending and a later KeyPress runs it.
    if (Q_UNLIKELY(bool(pendingStartupWork()))
        && (reachesProgramCode(event->type())
            || (pendingBeforeTimers && (event->type() == QEvent::Timer || event->type() == QEvent::MetaCall))))
        runPendingStartupWork();
    return DeliverEventGuarded(receiver, event);
}

void TGuardedApplication::setPendingStartupWork(std::function<void()> work, bool timersToo)
{
    pendingStartupWork() = std::move(work);
    pendingBeforeTimers = timersToo;
}

void TGuardedApplication::runPendingStartupWork()
{
    // Taken first: the work may deliver events itself.
    const std::function<void()> work = std::exchange(pendingStartupWork(), nullptr);
    if (!work)
        return;
    try {
        work();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}
