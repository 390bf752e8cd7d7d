#include "core/Rounding.h"

#include <cmath>

namespace {

long double powerOfTen(int digits)
{
    long double p = 1;
    const int n = digits < 0 ? -digits : digits;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return digits < 0 ? 1 / p : p;
}

long double scaleBack(long double y, int digits)
{
    // Dividing by the exact power keeps results such as 9.11 correctly
    // rounded; 10^-digits itself is not exact.
    return digits >= 0 ? y / powerOfTen(digits) : y * powerOfTen(-digits);
}

} // namespace

long double RoundDownDigits(int digits, long double x)
{
    return scaleBack(std::trunc(x * powerOfTen(digits)), digits);
}

long double RoundUpDigits(int digits, long double x)
{
    const long double y = x * powerOfTen(digits);
    const long double whole = std::trunc(y);
    const long double r = (y - whole <= 1e-13L) ? whole : whole + 1;
    return scaleBack(r, digits);
}

long double RoundDigits(int digits, long double x)
{
    const long double y = x * powerOfTen(digits);
    const long double r = y > 0 ? std::trunc(y + 0.5L) : std::trunc(y - 0.5L);
    return scaleBack(r, digits);
}

long double RoundToQuarterHour(long double hours)
{
    if (hours <= 0)
        return 0;
    return RoundDigits(0, hours / 0.25L) * 0.25L;
}
