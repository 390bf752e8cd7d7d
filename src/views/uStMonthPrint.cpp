#include "views/uStMonth.h"

bool TfmStMonth::PrintMonthTableA3(int)
{
    return false;
}

bool TfmStMonth::PrintHalfMonthTable(int)
{
    return false;
}

bool TfmStMonth::PrintMonthTableA4()
{
    return false;
}
