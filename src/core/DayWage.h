#pragma once

#include "core/BasicInfRecord.h"
#include "core/CalcTypes.h"

#include <QString>

// The one wage formula: the money of a day from its hours in the four time
// classes and the employee's pay rates valid that day, by the wage settings
// (fixed wage, factor mode, holiday premium, yen rounding `BeamEnd`).
// Every output starts at 0. True when a positive pay was found; then the
// transport, the other allowance and the total are set too.
bool CalcDayWage(const TBasicInf &settings, bool holiday, long double c1, long double c2, long double c3,
    long double c4, const TPayRates &rates, TDayWage &result);

// The code of a leave word: "有給"/"有休" 1, "特別"/"特休" 2, "欠勤" 3, else 0.
qint16 VacationCode(const QString &word);
