#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

namespace RoundingDetail {

#if defined(__x86_64__) && defined(__GNUC__)
// Whether the FPU has FISTTP (SSE3): a store to an integer that truncates
// whatever the rounding mode, so it needs neither a mode switch nor a
// comparison that goes either way. Found once when the program starts, so
// that reading it is a plain load rather than a guarded one on every
// rounding; read before then (by another start-up initialiser), it is false
// and the rounding takes the other way, which gives the very same results.
inline const bool truncatingStore = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse3") != 0;
}();

inline bool hasTruncatingStore()
{
    return truncatingStore;
}
#endif

} // namespace RoundingDetail

// std::trunc and std::round of a long double with the very same results,
// signed zeros included. The library versions switch the FPU's rounding mode
// around each call, which stalls it. Truncation uses FISTTP where the FPU has
// it; otherwise, and for rounding, these add and take away 1.5 x 2^63,
// which leaves a whole number rounded to the nearest (magnitudes below 2^62
// lie where the spacing of long doubles is exactly 1), and step back one where
// that went the wrong way. Larger magnitudes, infinities and NaNs are whole
// already or go to the library, as does every value where long double is not
// the 64-bit-mantissa format this relies on.
inline long double truncateToWhole(long double x)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (std::numeric_limits<long double>::digits == 64 && RoundingDetail::hasTruncatingStore()) {
        long long whole;
        asm("fisttpll %0" : "=m"(whole) : "t"(x) : "st");
        // The integer indefinite value stands for NaNs and magnitudes from
        // 2^63 up (and -2^63 itself); the library takes those.
        if (whole != std::numeric_limits<long long>::min())
            return whole != 0 ? static_cast<long double>(whole) : x * 0;
        return std::trunc(x);
    }
#endif
    constexpr long double shifter = 0x1.8p63L;
    if (std::numeric_limits<long double>::digits != 64 || !(std::fabs(x) < 0x1p62L))
        return std::trunc(x);
    long double r = (x + shifter) - shifter;
    if (x >= 0) {
        if (r > x)
            r -= 1;
    } else if (r < x) {
        r += 1;
    }
    // A whole number other than 0 has the sign of x already; x * 0 is the
    // zero with the sign of x.
    return r != 0 ? r : x * 0;
}

// truncateToWhole, with the whole number also as an integer when
// |x| < 2^62 (true then); false, with whole left alone, otherwise.
inline bool truncateToInteger(long double x, long double &truncated, long long &whole)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (std::numeric_limits<long double>::digits == 64 && RoundingDetail::hasTruncatingStore()) {
        long long w;
        asm("fisttpll %0" : "=m"(w) : "t"(x) : "st");
        if (w > -(1LL << 62) && w < (1LL << 62)) {
            whole = w;
            truncated = w != 0 ? static_cast<long double>(w) : x * 0;
            return true;
        }
        truncated = truncateToWhole(x);
        return false;
    }
#endif
    truncated = truncateToWhole(x);
    if (!(std::fabs(truncated) < 0x1p62L))
        return false;
    whole = static_cast<long long>(truncated);
    return true;
}

inline long double roundToWhole(long double x)
{
    constexpr long double shifter = 0x1.8p63L;
    if (std::numeric_limits<long double>::digits != 64 || !(std::fabs(x) < 0x1p62L))
        return std::round(x);
    long double r = (x + shifter) - shifter;
    // A half went to the even neighbour; halves go away from zero.
    if (std::fabs(x - r) == 0.5L)
        r = x < 0 ? x - 0.5L : x + 0.5L;
    return r != 0 ? r : x * 0;
}

namespace RoundingDetail {

// 10^0 .. 10^27: every power up to 10^27 is exact in the 64-bit mantissa of
// long double, so reading one here equals multiplying tens up to it.
inline constexpr long double exactPowers[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L, 1e9L, 1e10L, 1e11L,
    1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
inline constexpr int largestExactPower = 27;

// The same powers as integers, as far as 64 bits hold them.
inline constexpr uint64_t wholePowers[]
    = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL, 1000000000ULL,
        10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL, 100000000000000ULL, 1000000000000000ULL,
        10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL};
static_assert(sizeof(exactPowers) / sizeof(exactPowers[0]) == largestExactPower + 1);

inline long double powerOfTen(int digits)
{
    const int n = digits < 0 ? -digits : digits;
    long double p;
    if (n >= 0 && n <= largestExactPower) {
        p = exactPowers[n];
    } else {
        // Beyond the exact powers each product is rounded, as it always was.
        p = 1;
        for (int i = 0; i < n; ++i)
            p *= 10;
    }
    return digits < 0 ? 1 / p : p;
}

inline long double scaleBack(long double y, int digits)
{
    // Dividing by the exact power keeps results such as 9.11 correctly
    // rounded; 10^-digits itself is not exact.
    return digits >= 0 ? y / powerOfTen(digits) : y * powerOfTen(-digits);
}

} // namespace RoundingDetail

// Decimal rounding of hours and money. Each scales by 10^digits, adjusts,
// truncates toward zero and scales back, in extended precision. They are
// inline: the day arithmetic calls them several times a day and a long
// double argument otherwise travels through memory.

// Truncation toward zero.
inline long double RoundDownDigits(int digits, long double x)
{
    using namespace RoundingDetail;
    return scaleBack(truncateToWhole(x * powerOfTen(digits)), digits);
}

// Away from zero, except that a remainder up to 1e-13 counts as none, so a
// value a hair above a step (left over from binary arithmetic) stays there.
inline long double RoundUpDigits(int digits, long double x)
{
    using namespace RoundingDetail;
    const long double y = x * powerOfTen(digits);
    const long double whole = truncateToWhole(y);
    const long double r = (y - whole <= 1e-13L) ? whole : whole + 1;
    return scaleBack(r, digits);
}

// Half away from zero.
inline long double RoundDigits(int digits, long double x)
{
    using namespace RoundingDetail;
    const long double y = x * powerOfTen(digits);
    const long double r = y > 0 ? truncateToWhole(y + 0.5L) : truncateToWhole(y - 0.5L);
    return scaleBack(r, digits);
}

// To the nearest quarter hour, halves away from zero; 0 for hours <= 0.
inline long double RoundToQuarterHour(long double hours)
{
    if (hours <= 0)
        return 0;
    return RoundDigits(0, hours / 0.25L) * 0.25L;
}

// |value| as mantissa x 2^(binaryExponent - 64) with a 64-bit mantissa
// whose top bit is set (frexp's exponent, its fraction as a whole number);
// false for zero, subnormal, infinite and NaN values and for mantissas that
// do not fit 64 bits.
inline bool splitLongDouble(long double value, uint64_t &mantissa, int &binaryExponent)
{
    if constexpr (std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10) {
        // The x87 format: 64 mantissa bits with the leading one stored, then
        // the sign and a 15-bit exponent biased by 16383. Read directly, as
        // frexp and ldexp would give it, only much faster.
        unsigned char bytes[sizeof(long double)];
        std::memcpy(bytes, &value, sizeof value);
        uint16_t signAndExponent = 0;
        std::memcpy(&mantissa, bytes, 8);
        std::memcpy(&signAndExponent, bytes + 8, 2);
        const int biased = signAndExponent & 0x7FFF;
        // Zero and subnormals (no leading one), infinities and NaNs.
        if (biased == 0 || biased == 0x7FFF || !(mantissa >> 63))
            return false;
        binaryExponent = biased - 16382;
        return true;
    } else {
        if (!std::isfinite(value) || value == 0)
            return false;
        const long double fraction = std::frexp(std::fabs(value), &binaryExponent);
        const long double scaled = std::ldexp(fraction, 64);
        // Long doubles wider than 64 bits keep what a 64-bit mantissa holds
        // only when nothing is cut off.
        if (!(scaled < 0x1p64L) || scaled != std::trunc(scaled))
            return false;
        mantissa = static_cast<uint64_t>(scaled);
        return true;
    }
}

// The exact decimal digits of a binary value, for the places where a value is
// written as a number text and read back: |value| x 10^places split into its
// whole part and the rest compared with a half (-1 below, 0 exactly a half,
// 1 above), which are the digits a correctly rounding printf works from.
// False when value is zero, subnormal or not finite, places is outside
// 0..19 or the whole part reaches 2^63.
inline bool ScaleToDecimalPlaces(long double value, int places, uint64_t &whole, int &restAgainstHalf)
{
    if (!std::isfinite(value) || places < 0 || places >= static_cast<int>(std::size(RoundingDetail::wholePowers)))
        return false;
    // |value| = mantissa x 2^-shift with a 64-bit integer mantissa; times
    // 10^places (below 2^64) the product fits 128 bits.
    uint64_t mantissa = 0;
    int binaryExponent = 0;
    if (!splitLongDouble(value, mantissa, binaryExponent))
        return false;
    const int shift = 64 - binaryExponent;
    if (shift < 1 || shift > 127)
        return false;
    using Wide = unsigned __int128;
    const Wide scaled = static_cast<Wide>(mantissa) * RoundingDetail::wholePowers[places];
    const Wide integer = scaled >> shift;
    if (integer >= (static_cast<Wide>(1) << 63))
        return false;
    const Wide rest = scaled & ((static_cast<Wide>(1) << shift) - 1);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    whole = static_cast<uint64_t>(integer);
    restAgainstHalf = rest < half ? -1 : (rest == half ? 0 : 1);
    return true;
}
// What ScaleToDecimalPlaces gave for `places` (0..19), rounded half to even
// and read back: see RoundHalfEvenToDecimalPlaces, for callers that looked
// at the digits first.
inline long double HalfEvenDecimalValue(uint64_t whole, int restAgainstHalf, int places, bool negative)
{
    if (restAgainstHalf > 0 || (restAgainstHalf == 0 && (whole & 1)))
        ++whole;
    const long double rounded = static_cast<long double>(whole) / RoundingDetail::exactPowers[places];
    return negative ? -rounded : rounded;
}

// value written with `places` decimals, halves to even on its exact binary
// value (as printf writes it), and read back as the nearest long double (as
// strtold reads it), without any text: an exact long double integer divided
// by an exact power of ten is rounded once, to that same nearest value.
// False where ScaleToDecimalPlaces is.
inline bool RoundHalfEvenToDecimalPlaces(long double value, int places, long double &result)
{
    uint64_t whole = 0;
    int restAgainstHalf = 0;
    if (!ScaleToDecimalPlaces(value, places, whole, restAgainstHalf))
        return false;
    result = HalfEvenDecimalValue(whole, restAgainstHalf, places, value < 0);
    return true;
}
