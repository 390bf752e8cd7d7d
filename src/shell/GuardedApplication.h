#pragma once

#include <QApplication>

#include <functional>

class QEvent;
class QObject;

// Delivers one event as the application object does. An exception that the
// receiver's handler lets out ends here, in the error box of
// ShowDatabaseError, and the program goes on: no input can end the program
// through a handler that forgot to catch. False when that happened.
bool DeliverEventGuarded(QObject *receiver, QEvent *event);

// The program's application object: every event goes through
// DeliverEventGuarded.
class TGuardedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override;

    // Work the start-up left for after the main window's first frame. It runs
    // once, right before the first event that can reach the program's own
    // code (input, sockets, and timers and queued calls once timersToo is
    // set: Qt's widgets run timers and queued calls of their own while the
    // first frame is prepared), so that nothing the user or a screen does
    // can find it undone; empty work clears it.
    static void setPendingStartupWork(std::function<void()> work, bool timersToo = false);
    // Runs it now when it is still pending.
    static void runPendingStartupWork();
};
