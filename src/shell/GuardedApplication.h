#pragma once

#include <QApplication>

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
};
