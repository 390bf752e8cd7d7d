#pragma once

#include <QDialog>
#include <QString>

// Stand-ins for the database dialogs that are not built yet. Each takes part
// in the main window's protocol as its dialog will; they change nothing.

// A modal stand-in; closes with cancel unless the caller accepts it.
class TfmPlaceholderDialog : public QDialog
{
    Q_OBJECT

public:
    TfmPlaceholderDialog(const QString &objectName, const QString &caption, QWidget *parent = nullptr);
};

enum class MaintenanceTask;

// The stand-in of a database task whose dialog is not built yet.
QDialog *createTaskStandIn(MaintenanceTask task, QWidget *parent);

// Fills every screen factory that no folder has registered yet with its
// stand-in. Called at start-up after the folders registered their own.
void registerPlaceholderScreens();
