#include "masters/MasterScreens.h"

#include "controls/ReportDispatch.h"
#include "core/services/MasterServices.h"
#include "masters/uMtEmployee.h"

void registerMasterScreens()
{
    MasterScreenFactories &m = masterScreens();
    m.createEmployee = [](QWidget *owner) -> TfmMtEmployeeService * {
        auto *screen = new TfmMtEmployee(owner);
        fmMtEmployee = screen;
        return screen;
    };
    ReportDispatch::registerReport(QStringLiteral("従業員一覧表"),
        [] { return fmMtEmployeeForm ? fmMtEmployeeForm->PrintEmployeeList() : false; });
    ReportDispatch::registerReport(QStringLiteral("従業員台帳"),
        [] { return fmMtEmployeeForm ? fmMtEmployeeForm->PrintEmployeeLedger() : false; });
}
