/*
 * Gives the maintenance dialogs their common ground: where the connected database and its backups
 * lie, the shared look and layout, private folders, and the progress window over a long task. The
 * folder functions build on each other, from the connected folder to the backup folder to its
 * dated subfolder, and differ for a server database. TaskProgressWindow drives the one global
 * progress form through its own lifetime, so its scope must enclose the whole task.
 */
#include "maintenance/MaintenanceSupport.h"

#include "controls/DisPanel.h"
#include "core/SessionSettings.h"
#include "core/udm1.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbSession.h"
#include "shell/uAMain.h"
#include "shell/uProgBar.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/stat.h>

QString ConnectedDatabaseFolder()
{
    if (fmAMain)
        return resolveLocalDatabase(fmAMain->SessionInfo.LocalDatabase);
    // Without a main window the data module answers; with neither, the result is an empty string.
    return dm1 && dm1->dbDatabase1 ? dm1->dbDatabase1->directory() : QString();
}

namespace {

bool connectedToServer()
{
    // A missing data module or database counts as local, which sends callers to the folder branch.
    return dm1 && dm1->dbDatabase1 && dm1->dbDatabase1->isRemote();
}

} // namespace

QString ConnectedDatabaseText()
{
    if (!connectedToServer())
        return ConnectedDatabaseFolder();
    // The test above has already shown dm1 and dbDatabase1 to be non-null. The address stands in
    // when the host name is empty.
    const DbRemoteSettings &server = dm1->dbSession1->remoteSettings();
    return QStringLiteral("\\\\%1\\%2")
        .arg(server.host.isEmpty() ? server.address : server.host, dm1->dbDatabase1->remoteDatabase());
}

QString BackupFolder()
{
    return connectedToServer() ? GetProgramDataFolder() : ConnectedDatabaseFolder();
}

QString DatedBackupFolder()
{
    return QDir::cleanPath(BackupFolder() + QStringLiteral("/backup"));
}

TColor MaintenanceHeadingColor()
{
    // The same default serves when no settings are open and when the key is missing.
    return TColor(IniSettings
            ? IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("BorderColor"), 12632256)
            : 12632256);
}

QString ForcedBackupName(const QString &name)
{
    Dialogs::SaveOptions options;
    options.defaultSuffix = QStringLiteral("bkp");
    options.replaceSuffix = true;
    return Dialogs::applySaveSuffix(name, options);
}

TDispanel *MakeHeadingPanel(QWidget *dialog, const QString &text, int height)
{
    auto *panel = new TDispanel(dialog);
    panel->setObjectName(QStringLiteral("Dispanel1"));
    panel->setMinimumHeight(height);
    panel->setColor(MaintenanceHeadingColor());
    panel->setText(text);
    return panel;
}

QLabel *MakeSunkenPanel(QWidget *parent, const char *name, Qt::Alignment alignment, int minimumWidth)
{
    auto *panel = new QLabel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAlignment(alignment);
    panel->setMinimumWidth(minimumWidth);
    return panel;
}

void LayOutTaskDialog(QDialog *dialog, TDispanel *heading, QLayout *body, QPushButton *run, QPushButton *cancel)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(cancel);
    // Built on the dialog, this box becomes its layout, and the dialog then owns the nested
    // layouts and the widgets in them.
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(heading);
    layout->addLayout(body);
    layout->addLayout(buttons);
}

bool MakeOwnerOnlyPath(const QString &folder)
{
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList missing;
    // Walks up to the first existing folder, prepending so that parents come first: with only
    // /data there, /data/a/b gives /data/a, then /data/a/b.
    for (QString f = target; !f.isEmpty() && !QFileInfo::exists(f); f = QFileInfo(f).path()) {
        missing.prepend(f);
        // The root is its own parent, so without this stop the walk could run forever.
        if (QFileInfo(f).path() == f)
            break;
    }
    // Only folders missing at the walk get the new mode; ones that existed keep theirs. chmod is
    // needed because the umask would otherwise shape the mode.
    for (const QString &f : std::as_const(missing)) {
        // A failed mkdir is no error if the folder has appeared in the meantime.
        if (!QDir().mkdir(f) && !QFileInfo(f).isDir())
            return false;
        ::chmod(QFile::encodeName(f).constData(), 0700);
    }
    // Also catches a target that already existed as a plain file: nothing was missing, yet the
    // answer is false.
    return QFileInfo(target).isDir();
}

TaskProgressWindow::TaskProgressWindow(const QString &step, bool showLabel3)
{
    // Override cursors stack, so this push happens even without a progress form, to match the
    // single restore in the destructor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (fmProgBar) {
        fmProgBar->Label2->setText(step);
        fmProgBar->Label3->setText(QString());
        fmProgBar->Label3->setVisible(showLabel3);
        fmProgBar->Gauge1->setMaximum(100);
        fmProgBar->Gauge1->setValue(0);
        fmProgBar->show();
    }
    // Lets the window paint before the task blocks the event loop.
    QApplication::processEvents();
}

TaskProgressWindow::~TaskProgressWindow()
{
    if (fmProgBar) {
        fmProgBar->hide();
        // setGauge1 may have changed the maximum; the form outlives this object, so it is put back
        // to percent.
        fmProgBar->Gauge1->setMaximum(100);
        fmProgBar->Gauge2->hide();
        fmProgBar->Label3->hide();
    }
    QApplication::restoreOverrideCursor();
}

void TaskProgressWindow::setLabel3(const QString &text)
{
    if (fmProgBar)
        fmProgBar->Label3->setText(text);
}

void TaskProgressWindow::setGauge1(int position, int maximum)
{
    if (!fmProgBar)
        return;
    // The maximum goes first because a progress bar ignores values outside its range: 150 of 200
    // would be lost while the maximum is still 100. The default of -1 keeps the current maximum.
    if (maximum >= 0)
        fmProgBar->Gauge1->setMaximum(maximum);
    fmProgBar->Gauge1->setValue(position);
}

void TaskProgressWindow::setGauge2(int percent)
{
    if (fmProgBar)
        fmProgBar->Gauge2->setValue(percent);
}

void TaskProgressWindow::showGauge2()
{
    if (fmProgBar) {
        fmProgBar->Gauge2->setMaximum(100);
        fmProgBar->Gauge2->setValue(0);
        fmProgBar->Gauge2->show();
    }
}
