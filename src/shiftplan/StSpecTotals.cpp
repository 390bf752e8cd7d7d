// Totals against the standard staffing, man-hour figures and the group
// totals layout of the daily and per-person views. The time-bar totals are
// built on top of the loaded rows; until then these members leave the
// totals grids as the layout set them up.
#include "shiftplan/uStSpec.h"

void TfmStSpec::RecalcTotals() { }
void TfmStSpec::LoadStandardStaffing() { }
void TfmStSpec::UpdateHourlyTotals() { }
void TfmStSpec::CalcHourlyPlannedTotals() { }
void TfmStSpec::CalcManHourFigures() { }
void TfmStSpec::LoadManHourForecast() { }
void TfmStSpec::LoadWorkColors() { }
void TfmStSpec::LoadBelongColors() { }
void TfmStSpec::BuildGroupTotalsLayout() { }
