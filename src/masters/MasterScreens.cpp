/*
 * Fills the shell's factory table with functions that build the concrete master screens and hand
 * them back as service or dialog pointers, and registers the reports those screens print. Nothing
 * is built during registration; each lambda does its work when called.
 */
#include "masters/MasterScreens.h"

#include "controls/ReportDispatch.h"
#include "core/services/MasterServices.h"
#include "masters/uMtEmployee.h"
#include "masters/uMtList.h"
#include "masters/uMtNumArnge.h"
#include "masters/uMtPattern.h"
#include "masters/uStCalendar.h"

void registerMasterScreens()
{
    MasterScreenFactories &m = masterScreens();
    m.createEmployee = [](QWidget *owner) -> TfmMtEmployeeService * {
        auto *screen = new TfmMtEmployee(owner);
        fmMtEmployee = screen;
        return screen;
    };
    // The form is looked up when the report is printed, not now, so registering before the form
    // exists is fine; without a form the report gives false.
    ReportDispatch::registerReport(QStringLiteral("従業員一覧表"),
        [] { return fmMtEmployeeForm ? fmMtEmployeeForm->PrintEmployeeList() : false; });
    ReportDispatch::registerReport(QStringLiteral("従業員台帳"),
        [] { return fmMtEmployeeForm ? fmMtEmployeeForm->PrintEmployeeLedger() : false; });

    m.createListMaster = [](ListMasterKind kind, QWidget *parent) -> QDialog * { return new TfmMtList(kind, parent); };
    m.listMasterStatusBar = [](QDialog *dialog) -> QStatusBar * {
        // The cast gives null for a null dialog or one of another class, and the caller then gets
        // no status bar.
        auto *list = qobject_cast<TfmMtList *>(dialog);
        return list ? list->StatusBar1() : nullptr;
    };
    m.createPattern = [](QWidget *owner) -> TfmMtPatternService * { return new TfmMtPattern(owner); };
    m.createNumArnge = [](QWidget *owner) -> TfmMtNumArngeService * { return new TfmMtNumArnge(owner); };

    // The calendar stores itself in fmStCalendar.
    m.createCalendar = [](QWidget *owner) -> TfmStCalendarService * { return new TfmStCalendar(owner); };
    ReportDispatch::registerReport(
        QStringLiteral("カレンダー"), [] { return fmStCalendar && fmStCalendar->PrintCalendar(); });
}
