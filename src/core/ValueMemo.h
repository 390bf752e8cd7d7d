#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

// A small direct-mapped memo of a pure function of one long double, for
// static or thread storage only (it is not initialised otherwise). The key
// is the value's 80 bits, nothing less, so a hit gives the very result the
// function would; a slot taken by another value is simply computed again
// and replaced. For a routine that turns the same few values over and over
// (the cut parts of slots, the times of a day) at a price well above a look-up.
template<typename Result, int Bits> class LongDoubleMemo
{
    static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10);

public:
    // x by reference: its bits are read where it lies, rather than from a copy
    // the FPU has just stored (which stalls the read).
    template<typename Compute> Result get(const long double &x, Compute &&compute)
    {
        uint64_t mantissa;
        uint16_t signAndExponent;
        unsigned char bytes[sizeof(long double)];
        std::memcpy(bytes, &x, sizeof x);
        std::memcpy(&mantissa, bytes, 8);
        std::memcpy(&signAndExponent, bytes + 8, 2);
        const uint64_t key = mantissa ^ (uint64_t(signAndExponent) << 48) ^ signAndExponent;
        Entry &e = m_entries[(key * 0x9E3779B97F4A7C15ULL) >> (64 - Bits)];
        if (e.used && e.mantissa == mantissa && e.signAndExponent == signAndExponent)
            return e.result;
        e.result = compute(x);
        e.mantissa = mantissa;
        e.signAndExponent = signAndExponent;
        e.used = true;
        return e.result;
    }

private:
    // No initialisers: a memo of static or thread storage starts all zero
    // (nothing used) without a constructor to run on first use.
    struct Entry
    {
        uint64_t mantissa;
        uint16_t signAndExponent;
        bool used;
        Result result;
    };
    Entry m_entries[1 << Bits];
};
