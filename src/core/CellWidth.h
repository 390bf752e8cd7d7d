#pragma once

// The slot-column width of the time-bar screens (planned shifts, wished
// shifts, patterns, standard staffing), kept in one settings key that all of
// them share.
namespace CellWidth {

constexpr int Minimum = 4;
constexpr int Maximum = 18;
constexpr int Default = 6;

// [Display] "Cellwidth" of the settings object; a value outside 4-18 (only a
// hand-edited file can hold one) counts as the default, so no screen lays
// out unusable columns.
int read();

// The width after a cell-width step: 0 keeps it, 1 narrows, 2 widens.
// Returns false, leaving width alone, when the result would leave 4-18.
bool step(int &width, int step);

// Stores a width in the settings object.
void write(int width);

// An hour column holds four slot columns and the three grid lines between them.
constexpr int hourColumnWidth(int width) { return 4 * width + 3; }

// The slot width a screen shows: the stored width, widened (up to the widest
// step) while the given hours with their grid lines still fit the room, so
// that the time bars fill the room a screen is given. Never stored.
int fillWidth(int width, int hours, int room);

} // namespace CellWidth
