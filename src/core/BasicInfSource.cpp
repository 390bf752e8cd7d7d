/*
 * Keeps one process-wide copy of a few settings columns, which open() fills and close() resets, so
 * the readers are plain lookups that never touch the row again. The grid text is decoded once, on
 * opening, and kept in both forms.
 */
#include "core/BasicInfSource.h"

#include "core/SlotList.h"

namespace {

struct SourceState
{
    bool open = false;
    int starttime = 0;
    bool later = false;
    int simeDate = 5;
    int simeMode = 0;
    int simeMonth = 1;
    bool nikinFlg = false;
    QString worksch;
    bool hasGrid = false;
    TSlotCodes gridCodes {};
};

SourceState &state()
{
    static SourceState s;
    return s;
}

} // namespace

namespace BasicInfSource {

bool isOpen()
{
    return state().open;
}

void open(const TBasicInf &row)
{
    SourceState &s = state();
    s.open = true;
    s.starttime = row.Starttime;
    s.later = row.Later;
    s.simeDate = row.SimeDate;
    s.simeMode = row.SimeMode;
    s.simeMonth = row.SimeMonth;
    s.nikinFlg = row.NikinFlg;
    s.worksch = row.worksch;
    s.hasGrid = !row.worksch.isEmpty();
    // Clears the previous row's codes, which would otherwise stay when the new row has no grid.
    s.gridCodes.fill(0);
    if (s.hasGrid)
        readSlotCodes(row.worksch, s.gridCodes);
}

void close()
{
    // The member initialisers of SourceState are therefore the closed-table values.
    state() = SourceState();
}

int Starttime()
{
    return state().starttime;
}

bool Later()
{
    return state().later;
}

int SimeDate()
{
    return state().simeDate;
}

int SimeMode()
{
    return state().simeMode;
}

int SimeMonth()
{
    return state().simeMonth;
}

bool NikinFlg()
{
    return state().nikinFlg;
}

QString worksch()
{
    return state().worksch;
}

// The pointer leads into the shared state: the next open() or close() overwrites the codes behind
// it.
const TSlotCodes *workschCodes()
{
    const SourceState &s = state();
    return s.hasGrid ? &s.gridCodes : nullptr;
}

} // namespace BasicInfSource
