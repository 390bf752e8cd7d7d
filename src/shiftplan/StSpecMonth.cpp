// The monthly view's data, totals, cell objects and clipboard. The frame
// shows the monthly view's period and grid columns; its cells are filled
// here.
#include "shiftplan/uStSpec.h"

bool TfmStSpec::LoadMonthGrid()
{
    return true;
}

void TfmStSpec::CalcMonthWorkTotals() { }
void TfmStSpec::ArrangeMonthTotalsPanels() { }
void TfmStSpec::CreateCalcCacheTable() { }
void TfmStSpec::CreateMonthClipboardTable() { }
void TfmStSpec::FreeMonthCells() { }
