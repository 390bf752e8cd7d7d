#pragma once

#include "core/WinColors.h"

#include <QString>

class QDialog;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;
class TDispanel;

// What the backup, restore, repair and deletion dialogs share.

// The folder of the connected database: the main window's session record
// (the sample folder for "<サンプルデータ>"), else the data module's folder.
QString ConnectedDatabaseFolder();
// The connected database as the dialogs show it: its folder, or on a
// database server "\\host\database".
QString ConnectedDatabaseText();
// Where a backup of the connected database goes by default: its folder, or
// for a server database (no folder on this PC) the program's data folder.
QString BackupFolder();
// The folder "backup" there, which the daily and weekly backups go to.
QString DatedBackupFolder();

// The heading panels' colour ([Display] "BorderColor").
TColor MaintenanceHeadingColor();

// The file name with ".bkp" in place of its extension, or added; only the
// name's last part counts (a dot in a folder name is no extension).
QString ForcedBackupName(const QString &name);

// The dialogs' heading panel "Dispanel1" in the theme's colour.
TDispanel *MakeHeadingPanel(QWidget *dialog, const QString &text, int height = 64);
// A sunken panel for a number, a date or a result.
QLabel *MakeSunkenPanel(QWidget *parent, const char *name, Qt::Alignment alignment, int minimumWidth);
// The dialog's layout: the heading, the body, then the run and the cancel
// (or close) buttons at the right.
void LayOutTaskDialog(QDialog *dialog, TDispanel *heading, QLayout *body, QPushButton *run, QPushButton *cancel);

// Makes a folder with all its missing parents, each made owner-only (0700).
// True when the folder exists afterwards.
bool MakeOwnerOnlyPath(const QString &folder);

// The progress window shown over a long task, with the hourglass: Label2
// holds the step, Label3 starts empty; both go again on every way out.
class TaskProgressWindow
{
public:
    explicit TaskProgressWindow(const QString &step, bool showLabel3 = false);
    ~TaskProgressWindow();
    TaskProgressWindow(const TaskProgressWindow &) = delete;
    TaskProgressWindow &operator=(const TaskProgressWindow &) = delete;

    void setLabel3(const QString &text);
    void setGauge1(int position, int maximum = -1);
    void setGauge2(int percent);
    void showGauge2();
};
