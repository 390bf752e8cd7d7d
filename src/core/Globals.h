#pragma once

#include "core/BasicInfRecord.h"

#include <QString>

#include <array>

// The program-wide variables that every subsystem reads and writes. They
// live from start-up to exit; GUI thread only. The settings object
// `IniSettings` is declared with its class in platform/IniFile.h.

// Set while a command runs; handlers that find it set return at once.
extern bool BusyFlag;
// Request to stop a long query: set when the main window is asked to close,
// cleared when a query honours it and by queries when they start.
extern bool AbortRequested;
// Result of the last connect-and-verify.
extern bool DatabaseVerified;
// When set, loaders write their elapsed time into status panel 2.
extern bool ShowElapsedTime;

// View-freshness flags: a view rebuilds its data when shown only while its
// flag is false, then sets it.
constexpr int ViewFreshCount = 21;
namespace ViewIndex {
constexpr int HopeShift = 3;
constexpr int PlannedShift = 4;
constexpr int WeekView = 5;
constexpr int MonthView = 6;
constexpr int SummarySetup = 8;
constexpr int SummaryFirstTab = 9;  // 9-15: the seven summary tabs
constexpr int PlanActualFirstTab = 17; // 17-19: the plan-versus-actual tabs
} // namespace ViewIndex
extern std::array<bool, ViewFreshCount> ViewFresh;

// The period caption of each view ("from～to", both dates in the short date
// format), kept while the program runs and shown in status panel 1 whenever
// the view becomes current.
constexpr int PeriodTextCount = 21;
using TBundleday = std::array<QString, PeriodTextCount>;
// Entries: the wished-shift editor, the planned-shift screen, the week and
// month views, the seven summary tabs and the three plan-versus-actual tabs.
namespace PeriodIndex {
enum : int {
    HopeShift = 1,
    PlannedShift,
    WeekView,
    MonthView,
    SummaryFirstTab,
    PlanActualFirstTab = SummaryFirstTab + 7
};
} // namespace PeriodIndex
extern TBundleday PeriodTexts;

// The direction of the last click on a period stepper (true: the upper, next
// button), written by the stepper's click and read by its mouse-up handler,
// which moves the period.
extern bool UpDownForward;

// The settings row of the connected database, zero-filled at start.
extern TBasicInf CurrentBasicInf;

// What the remote-login dialog gave in this run; a later session set-up
// uses them instead of the settings' user and password.
extern bool RemoteLoginGiven;
extern QString RemoteLoginUser;     // up to 64 characters
extern QString RemoteLoginPassword; // up to 64 characters

// RAII for BusyFlag: set for the guard's life, cleared on every way out.
class BusyGuard
{
public:
    BusyGuard() { BusyFlag = true; }
    ~BusyGuard() { BusyFlag = false; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;
};
