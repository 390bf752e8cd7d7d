#pragma once

#include "core/services/ShiftPlanServices.h"

#include <functional>

class QWidget;

// What the main window needs of the planned-shift screen, the wished-shift
// editor, the schedule views, the mail screen and the summary screens. They
// live in folders above the shell, so the main window reaches them through
// these interfaces; each folder implements its screens and registers their
// factories at start-up.
// The planned-shift screen's interface is in core/services (the other
// screen folders use it too), as are those of the masters, attendance and
// maintenance screens.

// The wished-shift editor "希望シフト": embedded, kept when closed.
class TfmStHopeService
{
public:
    virtual ~TfmStHopeService() = default;
    virtual QWidget *form() = 0;
    virtual bool SaveHopeMonth() = 0;
    virtual void CancelEdits() = 0;
    virtual void ChangeCellWidth(int step) = 0;
};

// The read-only week and month views and the mail screen: embedded, kept.
class TfmStWeekService
{
public:
    virtual ~TfmStWeekService() = default;
    virtual QWidget *form() = 0;
};

class TfmStMonthService
{
public:
    virtual ~TfmStMonthService() = default;
    virtual QWidget *form() = 0;
};

class TfmStMailService
{
public:
    virtual ~TfmStMailService() = default;
    virtual QWidget *form() = 0;
};

// The hour-summary screen "時間集計表" with its seven tabs 0-6.
class TfmSmtableService
{
public:
    virtual ~TfmSmtableService() = default;
    virtual QWidget *form() = 0;
    virtual int activePage() const = 0;
    virtual void setActivePage(int tab) = 0;
    // The tab's "予定" (plan) choice is selected.
    virtual bool planChosen(int tab) const = 0;
};

// The plan-versus-actual screen "予実表" with its tabs 0-2.
class TfmSmYojituService
{
public:
    virtual ~TfmSmYojituService() = default;
    virtual QWidget *form() = 0;
    virtual int activePage() const = 0;
    virtual void setActivePage(int tab) = 0;
    // Loads the active tab when its freshness flag is clear and shows its
    // period in status panel 1.
    virtual void RefreshActivePage() = 0;
};

// The screen globals; null until created.
extern TfmStSpecService *fmStSpec;
extern TfmStHopeService *fmStHope;
extern TfmStWeekService *fmStWeek;
extern TfmStMonthService *fmStMonth;
extern TfmStMailService *fmStMail;
extern TfmSmtableService *fmSmtable;
extern TfmSmYojituService *fmSmYojitu;

// Each creator makes the screen with the given owner, stores it in its global
// and returns it.
struct HostedScreenFactories {
    std::function<TfmStSpecService *(QWidget *owner)> createStSpec;
    std::function<TfmStHopeService *(QWidget *owner)> createStHope;
    std::function<TfmStWeekService *(QWidget *owner)> createStWeek;
    std::function<TfmStMonthService *(QWidget *owner)> createStMonth;
    std::function<TfmStMailService *(QWidget *owner)> createStMail;
    std::function<TfmSmtableService *(QWidget *owner)> createSmtable;
    std::function<TfmSmYojituService *(QWidget *owner)> createSmYojitu;
};
HostedScreenFactories &hostedScreens();

// The screen in its global, made once by its creator when there is none yet.
template <typename Service, typename Factory>
Service *ensureHosted(Service *&global, const Factory &factory)
{
    if (!global && factory)
        global = factory(nullptr);
    return global;
}
