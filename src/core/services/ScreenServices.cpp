/*
 * Keeps the shared instance of each hosted screen in a global pointer, beside the factory sets
 * that can build them. An ensure function joins one global to one factory: the first call made
 * once that factory is registered creates the screen, and later calls return the same pointer
 * whatever owner they pass. Until then the result is null, so registration has to come before
 * first use.
 */
#include "core/services/AttendanceServices.h"
#include "core/services/MaintenanceServices.h"
#include "core/services/MasterServices.h"
#include "core/services/ShiftPlanServices.h"

TfmMtPatternService *fmMtPattern = nullptr;
TfmMtNumArngeService *fmMtNumArnge = nullptr;
TfmMtEmployeeService *fmMtEmployee = nullptr;
TfmStCalendarService *fmStCalendar = nullptr;
TfmTimeClockService *fmTimeClock = nullptr;
TfmTimeCardService *fmTimeCard = nullptr;
TConnectionDialogService *fmdbOpen = nullptr;
TfmSelectptnService *fmSelectptn = nullptr;
QString SelectedPatternName;
TfmdbImportService *fmdbImport = nullptr;

QString listMasterCaption(ListMasterKind kind)
{
    switch (kind) {
    case ListMasterKind::Section:
        return QStringLiteral("部門");
    case ListMasterKind::Belong:
        return QStringLiteral("所属");
    case ListMasterKind::WorkPost:
        return QStringLiteral("作業");
    case ListMasterKind::EmpCls:
        return QStringLiteral("社員区分");
    case ListMasterKind::Note:
        return QStringLiteral("備考");
    case ListMasterKind::EtcColor:
        return QStringLiteral("その他色設定");
    }
    // Reached only by a value outside the enumerators above; with no default label, a compiler can
    // warn when a new kind has no caption.
    return QString();
}

MasterScreenFactories &masterScreens()
{
    // Built on the first call, so a factory can be registered even from another file's static
    // initialiser, whatever the order of initialisation.
    static MasterScreenFactories factories;
    return factories;
}

AttendanceScreenFactories &attendanceScreens()
{
    static AttendanceScreenFactories factories;
    return factories;
}

ShiftPlanScreenFactories &shiftPlanScreens()
{
    static ShiftPlanScreenFactories factories;
    return factories;
}

MaintenanceScreenFactories &maintenanceScreens()
{
    static MaintenanceScreenFactories factories;
    return factories;
}

namespace {

// The global when it exists; otherwise the factory's new screen, which the
// factory stores in the global itself.
template <typename T, typename Factory>
T *ensureScreen(T *&global, const Factory &factory, QWidget *owner)
{
    // Calling an empty std::function throws std::bad_function_call, so a factory such as
    // createSelectptn is tested first.
    if (!global && factory)
        global = factory(owner);
    // Whoever destroys a screen must null its global, or this returns a dangling pointer.
    return global;
}

} // namespace

TfmMtPatternService *ensurePatternMaster(QWidget *owner)
{
    return ensureScreen(fmMtPattern, masterScreens().createPattern, owner);
}

TfmMtNumArngeService *ensureNumArngeMaster(QWidget *owner)
{
    return ensureScreen(fmMtNumArnge, masterScreens().createNumArnge, owner);
}

TfmMtEmployeeService *ensureEmployeeMaster(QWidget *owner)
{
    return ensureScreen(fmMtEmployee, masterScreens().createEmployee, owner);
}

TfmStCalendarService *ensureCalendar(QWidget *owner)
{
    return ensureScreen(fmStCalendar, masterScreens().createCalendar, owner);
}

TfmTimeClockService *ensureTimeClock(QWidget *owner)
{
    return ensureScreen(fmTimeClock, attendanceScreens().createTimeClock, owner);
}

TfmTimeCardService *ensureTimeCard(QWidget *owner)
{
    return ensureScreen(fmTimeCard, attendanceScreens().createTimeCard, owner);
}

TfmSelectptnService *ensureSelectptn(QWidget *owner)
{
    return ensureScreen(fmSelectptn, shiftPlanScreens().createSelectptn, owner);
}
