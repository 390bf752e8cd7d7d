#pragma once

#include "core/BasicInfRecord.h"
#include "core/CalcTypes.h"

#include <QString>

// The few settings that some routines read from the data module's open
// BasicInf table rather than from a settings record: the day start hour, the
// next-day display, the closing rule, the first month of the business year,
// the time-class grid and the two-shift mode. The data module opens the source
// with the table's row when it connects (and again whenever the row is saved)
// and closes it on disconnect; tests open it with a record of their own.
// GUI thread only.
//
// While the source is closed the readers give the values a closed table
// stands for: day start 0, no next-day display, month-end closing named by
// its first month, business year from January, no time grid, one shift.
namespace BasicInfSource {

bool isOpen();
// Takes the columns the readers below need from the row. An empty `worksch`
// is a NULL column.
void open(const TBasicInf &row);
void close();

int Starttime();
bool Later();
int SimeDate();
int SimeMode();
int SimeMonth();
bool NikinFlg();
// The time grid as a slot list; empty when the column is NULL or the source
// is closed.
QString worksch();
// The time grid as codes, or nullptr when there is none.
const TSlotCodes *workschCodes();

} // namespace BasicInfSource
