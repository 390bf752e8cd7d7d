#include "shell/GuardedApplication.h"

#include "core/ErrorReporter.h"

#include <QEvent>

#include <stdexcept>

bool DeliverEventGuarded(QObject *receiver, QEvent *event)
{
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

bool TGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    return DeliverEventGuarded(receiver, event);
}
