#pragma once

#include <array>

// The marker lines: line A and lines 1-10, vertical lines at chosen hours
// that the time bars and printouts draw and that split the day in two for
// the totals. Read from section "Line" of the settings file.

struct TMarkerLine
{
    int Hour = 0;       // whole hours on the work-day scale; 0 when not set
    int Color = 0;      // Windows colour value
    int PenWidth = 0;
    int SlotOffset = 0; // (Hour - day start) * 4, set by CalcMarkerLineSlots
};

// Index 0 is line A, 1-10 lines 1-10.
constexpr int MarkerLineCount = 11;
extern std::array<TMarkerLine, MarkerLineCount> MarkerLines;

// Reads "LineTimeA"/"LineTime1".."LineTime10", "LineColor..." and
// "LinePWidth..." of section "Line".
void LoadMarkerLineSettings();
// Loads the settings, then sets each line's slot offset from the day start
// of the open BasicInf table.
void CalcMarkerLineSlots();
// Loads the settings and returns each line's hour minus the day start of the
// global settings record.
void GetMarkerLineOffsets(int &line1, int &line2, int &line3, int &line4, int &line5, int &line6, int &line7,
                          int &line8, int &line9, int &line10, int &lineA);
