#pragma once

#include "core/BasicInfRecord.h"
#include "core/BasicInfSource.h"
#include "core/CalcTypes.h"
#include "core/SlotList.h"

#include <QString>

#include <cmath>

// Opens the settings source with a record for the length of a test and
// closes it again, so no test sees another's settings.
class OpenBasicInf
{
public:
    explicit OpenBasicInf(const TBasicInf &row) { BasicInfSource::open(row); }
    ~OpenBasicInf() { BasicInfSource::close(); }
    OpenBasicInf(const OpenBasicInf &) = delete;
    OpenBasicInf &operator=(const OpenBasicInf &) = delete;
};

// A slot list with code in slots first..last (0-based), base elsewhere.
inline TSlotCodes slotCodes(int first, int last, int code, int base = 0)
{
    TSlotCodes codes;
    codes.fill(base);
    for (int i = first; i <= last; ++i)
        codes[i] = code;
    return codes;
}

inline TSlotCodes &setSlots(TSlotCodes &codes, int first, int last, int code)
{
    for (int i = first; i <= last; ++i)
        codes[i] = code;
    return codes;
}

// The slot of a day hour when the day starts at 8.
constexpr int slotAt8(double hour)
{
    return static_cast<int>((hour - 8) * 4);
}

// A time grid of class 1 from the day start up to 22:00 and class 3 after
// it, for a day that starts at 8.
inline QString dayNightGrid()
{
    TSlotCodes grid = slotCodes(0, slotAt8(22) - 1, 1, 3);
    return slotCodesToSlotList(grid);
}

// Hours as they are stored (double), so that expectations can be written as
// plain decimal literals.
inline double stored(long double hours)
{
    return static_cast<double>(hours);
}

inline bool sameHours(long double actual, double expected)
{
    return std::fabs(static_cast<double>(actual) - expected) < 1e-12;
}
