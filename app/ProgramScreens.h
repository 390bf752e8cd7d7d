#pragma once

#include "attendance/AttendanceScreens.h"
#include "maintenance/MaintenanceScreens.h"
#include "maintenance/udbConnect.h"
#include "masters/MasterScreens.h"
#include "reports/ReportScreens.h"
#include "shiftplan/ShiftPlanRegistration.h"
#include "views/ViewScreens.h"

// Each screen folder registers its screens; the shell stands in for the rest
// when it creates the start-up forms. The program and the guide's picture
// taker start the same program.
inline void registerProgramScreens()
{
    registerConnectionDialogs();
    registerShiftPlanScreens();
    registerMasterScreens();
    registerAttendanceScreens();
    registerViewScreens();
    registerReportScreens();
    registerMaintenanceScreens();
}
