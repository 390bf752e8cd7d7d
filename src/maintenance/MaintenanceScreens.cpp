/*
 * Stores lambdas in shared factory records so that whoever holds the records can open the
 * maintenance dialogs without including their headers. The lambdas run later: a dialog or the
 * recovery of an interrupted upgrade starts when its entry is called.
 */
#include "maintenance/MaintenanceScreens.h"

#include "core/services/MaintenanceServices.h"
#include "maintenance/udbBackup.h"
#include "maintenance/udbClear.h"
#include "maintenance/udbExport.h"
#include "maintenance/udbImport.h"
#include "maintenance/udbRepair.h"
#include "maintenance/udbRestore.h"
#include "maintenance/udbUpdate.h"
#include "maintenance/UpgradeJournal.h"
#include "maintenance/uExpFldsDlg.h"
#include "shell/ShellStartup.h"

#include <QObject>

void registerMaintenanceScreens()
{
    MaintenanceScreenFactories &d = maintenanceScreens();
    d.createTask = [](MaintenanceTask task, QWidget *parent) -> QDialog * {
        switch (task) {
        case MaintenanceTask::Update:
            return new TfmdbUpdate(parent);
        case MaintenanceTask::Clear:
            return new TfmdbClear(parent);
        case MaintenanceTask::Repair:
            return new TfmdbRepair(parent);
        case MaintenanceTask::Backup:
            return new TfmdbBackup(parent);
        case MaintenanceTask::Export:
            return new TfmdbExport(parent);
        }
        // A task value with no case above yields null instead of a dialog.
        return nullptr;
    };
    registerRestoreDialog();
    d.createImport = [](QWidget *owner) -> TfmdbImportService * { return new TfmdbImport(owner); };
    d.recoverInterruptedWork = [] { RecoverInterruptedUpgrade(); };
    startupDialogs().createExpFldsDlg = [](QWidget *owner) {
        fmExpFldsDlg = new TfmExpFldsDlg(owner);
        // When its owner deletes the dialog, the global goes back to null, so later tests of it
        // don't meet a dangling pointer.
        QObject::connect(fmExpFldsDlg, &QObject::destroyed, [] { fmExpFldsDlg = nullptr; });
    };
}
