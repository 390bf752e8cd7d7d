#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

// Folds a benchmark's results into one 64-bit value, so that two builds can
// be shown to give the same results to the last bit. Long doubles go in by
// their 80 value bits (the padding bytes hold nothing), doubles by their 64,
// byte strings by their size and then eight bytes at a time.
struct ResultHash
{
    uint64_t value = 0x6A09E667F3BCC908ULL;
    void add(uint64_t bits)
    {
        value ^= bits + 0x9E3779B97F4A7C15ULL + (value << 6) + (value >> 2);
        value *= 0xFF51AFD7ED558CCDULL;
        value ^= value >> 33;
    }
    void add(long double x)
    {
        unsigned char bytes[sizeof(long double)] {};
        std::memcpy(bytes, &x, sizeof x);
        uint64_t mantissa = 0;
        uint16_t signAndExponent = 0;
        std::memcpy(&mantissa, bytes, 8);
        std::memcpy(&signAndExponent, bytes + 8, 2);
        add(mantissa);
        add(static_cast<uint64_t>(signAndExponent));
    }
    void add(double x)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof x);
        add(bits);
    }
    void add(const void *data, int size)
    {
        add(static_cast<uint64_t>(size));
        const auto *bytes = static_cast<const unsigned char *>(data);
        for (int i = 0; i < size; i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, bytes + i, size_t(std::min(8, size - i)));
            add(word);
        }
    }
};
