/*
 * Reads the marker lines from the settings into MarkerLines and turns their hours into distances
 * from the start of the day. Both calculating functions load the settings again first, so a
 * changed setting counts from the next call. One stores quarter-hour slots in the array, the other
 * hands out whole hours.
 */
#include "core/MarkerLines.h"

#include "core/BasicInfSource.h"
#include "core/Globals.h"
#include "core/TimeCalc.h"
#include "platform/IniFile.h"

#include <cmath>

std::array<TMarkerLine, MarkerLineCount> MarkerLines{};

namespace {

// Index 0 gives "LineTimeA", index 3 "LineTime3".
QString suffix(int index)
{
    return index == 0 ? QStringLiteral("A") : QString::number(index);
}

} // namespace

void LoadMarkerLineSettings()
{
    const QString section = QStringLiteral("Line");
    for (int i = 0; i < MarkerLineCount; ++i) {
        TMarkerLine &line = MarkerLines[size_t(i)];
        const QString time =
            IniSettings ? IniSettings->readString(section, QStringLiteral("LineTime") + suffix(i), QString()) : QString();
        // Drops the part of an hour: 9.5 becomes 9.
        line.Hour = int(std::trunc(double(TimeTextToDayHours(time))));
        line.Color = IniSettings ? IniSettings->readInteger(section, QStringLiteral("LineColor") + suffix(i), 0) : 0;
        line.PenWidth =
            IniSettings ? IniSettings->readInteger(section, QStringLiteral("LinePWidth") + suffix(i), 0) : 0;
    }
}

void CalcMarkerLineSlots()
{
    LoadMarkerLineSettings();
    const int start = BasicInfSource::Starttime();
    // Four slots to the hour: with a start of 6, hour 13 gives 28 and hour 0 gives -24.
    for (TMarkerLine &line : MarkerLines)
        line.SlotOffset = (line.Hour - start) * 4;
}

void GetMarkerLineOffsets(int &line1, int &line2, int &line3, int &line4, int &line5, int &line6, int &line7,
                          int &line8, int &line9, int &line10, int &lineA)
{
    LoadMarkerLineSettings();
    const int start = CurrentBasicInf.Starttime;
    // Follows the order of MarkerLines, where index 0 is line A, so lineA comes first here
    // although it is the last parameter.
    int *outs[] = {&lineA, &line1, &line2, &line3, &line4, &line5, &line6, &line7, &line8, &line9, &line10};
    for (int i = 0; i < MarkerLineCount; ++i)
        *outs[i] = MarkerLines[size_t(i)].Hour - start;
}
