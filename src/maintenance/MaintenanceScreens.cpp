#include "maintenance/MaintenanceScreens.h"

#include "core/services/MaintenanceServices.h"
#include "shell/uPlaceholder.h"

void registerMaintenanceScreens()
{
    MaintenanceScreenFactories &d = maintenanceScreens();
    d.createTask = [](MaintenanceTask task, QWidget *parent) -> QDialog * {
        switch (task) {
        case MaintenanceTask::Update:
        case MaintenanceTask::Clear:
        case MaintenanceTask::Repair:
        case MaintenanceTask::Backup:
        case MaintenanceTask::Export:
            break;
        }
        return createTaskStandIn(task, parent);
    };
}
