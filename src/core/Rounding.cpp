#include "core/Rounding.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// The same powers as integers, as far as 64 bits hold them.
constexpr uint64_t wholePowers[]
    = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL, 1000000000ULL,
        10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL, 100000000000000ULL, 1000000000000000ULL,
        10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL};

} // namespace

bool splitLongDouble(long double value, uint64_t &mantissa, int &binaryExponent)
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

bool ScaleToDecimalPlaces(long double value, int places, uint64_t &whole, int &restAgainstHalf)
{
    if (!std::isfinite(value) || places < 0 || places >= static_cast<int>(std::size(wholePowers)))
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
    const Wide scaled = static_cast<Wide>(mantissa) * wholePowers[places];
    const Wide integer = scaled >> shift;
    if (integer >= (static_cast<Wide>(1) << 63))
        return false;
    const Wide rest = scaled & ((static_cast<Wide>(1) << shift) - 1);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    whole = static_cast<uint64_t>(integer);
    restAgainstHalf = rest < half ? -1 : (rest == half ? 0 : 1);
    return true;
}

bool RoundHalfEvenToDecimalPlaces(long double value, int places, long double &result)
{
    uint64_t whole = 0;
    int restAgainstHalf = 0;
    if (!ScaleToDecimalPlaces(value, places, whole, restAgainstHalf))
        return false;
    result = HalfEvenDecimalValue(whole, restAgainstHalf, places, value < 0);
    return true;
}

long double HalfEvenDecimalValue(uint64_t whole, int restAgainstHalf, int places, bool negative)
{
    if (restAgainstHalf > 0 || (restAgainstHalf == 0 && (whole & 1)))
        ++whole;
    const long double rounded = static_cast<long double>(whole) / RoundingDetail::exactPowers[places];
    return negative ? -rounded : rounded;
}
