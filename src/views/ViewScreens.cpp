#include "views/ViewScreens.h"

#include "views/ScheduleViews.h"

void registerViewScreens()
{
    registerScheduleViews();
}
