#include "views/uStWeek.h"

bool TfmStWeek::PrintWeekTable()
{
    return false;
}

bool TfmStWeek::PrintPersonalWeekTables(int, int)
{
    return false;
}
