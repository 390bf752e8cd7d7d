#pragma once

#include <cmath>
#include <cstdint>

// std::trunc and std::round of a long double with the very same results,
// signed zeros included. The library versions switch the FPU's rounding mode
// around each call, which stalls it; these add and take away 1.5 x 2^63,
// which leaves a whole number rounded to the nearest (magnitudes below 2^62
// lie where the spacing of long doubles is exactly 1), and step back one where
// that went the wrong way. Larger magnitudes, infinities and NaNs are whole
// already or go to the library.
inline long double truncateToWhole(long double x)
{
    constexpr long double shifter = 0x1.8p63L;
    if (!(std::fabs(x) < 0x1p62L))
        return std::trunc(x);
    long double r = (x + shifter) - shifter;
    if (x >= 0) {
        if (r > x)
            r -= 1;
    } else if (r < x) {
        r += 1;
    }
    return std::copysign(r, x);
}

inline long double roundToWhole(long double x)
{
    constexpr long double shifter = 0x1.8p63L;
    if (!(std::fabs(x) < 0x1p62L))
        return std::round(x);
    long double r = (x + shifter) - shifter;
    // A half went to the even neighbour; halves go away from zero.
    if (std::fabs(x - r) == 0.5L)
        r = x + std::copysign(0.5L, x);
    return std::copysign(r, x);
}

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

// |value| as mantissa x 2^(binaryExponent - 64) with a 64-bit mantissa
// whose top bit is set (frexp's exponent, its fraction as a whole number);
// false for zero, subnormal, infinite and NaN values and for mantissas that
// do not fit 64 bits.
bool splitLongDouble(long double value, uint64_t &mantissa, int &binaryExponent);

// The exact decimal digits of a binary value, for the places where a value is
// written as a number text and read back: |value| x 10^places split into its
// whole part and the rest compared with a half (-1 below, 0 exactly a half,
// 1 above), which are the digits a correctly rounding printf works from.
// False when value is zero, subnormal or not finite, places is outside
// 0..19 or the whole part reaches 2^63.
bool ScaleToDecimalPlaces(long double value, int places, uint64_t &whole, int &restAgainstHalf);
// value written with `places` decimals, halves to even on its exact binary
// value (as printf writes it), and read back as the nearest long double (as
// strtold reads it), without any text: an exact long double integer divided
// by an exact power of ten is rounded once, to that same nearest value.
// False where ScaleToDecimalPlaces is.
bool RoundHalfEvenToDecimalPlaces(long double value, int places, long double &result);
