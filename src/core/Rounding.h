#pragma once

// Decimal rounding of hours and money. Each scales by 10^digits, adjusts,
// truncates toward zero and scales back, in extended precision.

// Truncation toward zero.
long double RoundDownDigits(int digits, long double x);
// Away from zero, except that a remainder up to 1e-13 counts as none, so a
// value a hair above a step (left over from binary arithmetic) stays there.
long double RoundUpDigits(int digits, long double x);
// Half away from zero.
long double RoundDigits(int digits, long double x);
// To the nearest quarter hour, halves away from zero; 0 for hours <= 0.
long double RoundToQuarterHour(long double hours);
