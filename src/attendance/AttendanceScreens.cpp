/*
 * Gives the shared factory record the functions that build the time card and recalculation screens
 * on demand, then has the time clock register itself.
 */
#include "attendance/AttendanceScreens.h"

#include "attendance/uReCalcSalary.h"
#include "attendance/uTimeCard.h"
#include "attendance/uTimeClock.h"
#include "core/services/AttendanceServices.h"

void registerAttendanceScreens()
{
    AttendanceScreenFactories &a = attendanceScreens();
    a.createTimeCard = [](QWidget *owner) -> TfmTimeCardService * { return new TfmTimeCard(owner); };
    a.createReCalcSalary = [](QWidget *parent) -> QDialog * { return new TfmReCalcSalary(parent); };
    registerTimeClock();
}
