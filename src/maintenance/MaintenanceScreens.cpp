#include "maintenance/MaintenanceScreens.h"

#include "core/services/MaintenanceServices.h"
#include "maintenance/udbBackup.h"
#include "maintenance/udbClear.h"
#include "maintenance/udbRepair.h"
#include "maintenance/udbRestore.h"
#include "shell/uPlaceholder.h"

void registerMaintenanceScreens()
{
    MaintenanceScreenFactories &d = maintenanceScreens();
    d.createTask = [](MaintenanceTask task, QWidget *parent) -> QDialog * {
        switch (task) {
        case MaintenanceTask::Update:
            break;
        case MaintenanceTask::Clear:
            return new TfmdbClear(parent);
        case MaintenanceTask::Repair:
            return new TfmdbRepair(parent);
        case MaintenanceTask::Backup:
            return new TfmdbBackup(parent);
        case MaintenanceTask::Export:
            break;
        }
        return createTaskStandIn(task, parent);
    };
    registerRestoreDialog();
}
