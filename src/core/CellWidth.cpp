/*
 * Keeps the shared slot-column width in the settings object; without that object reading gives the
 * default and storing does nothing.
 */
#include "core/CellWidth.h"

#include "platform/IniFile.h"

namespace {
const QString Section = QStringLiteral("Display");
const QString Key = QStringLiteral("Cellwidth");
} // namespace

namespace CellWidth {

int read()
{
    const int w = IniSettings ? IniSettings->readInteger(Section, Key, Default) : Default;
    return (w < Minimum || w > Maximum) ? Default : w;
}

bool step(int &width, int step)
{
    const int w = width + (step == 1 ? -1 : step == 2 ? 1 : 0);
    if (w < Minimum || w > Maximum)
        return false;
    width = w;
    return true;
}

void write(int width)
{
    if (IniSettings)
        IniSettings->writeInteger(Section, Key, width);
}

int fillWidth(int width, int hours, int room)
{
    // The added 1 is the line after each hour: 10 hours need 280 at width 6 and 320 at 7, so a
    // room of 300 stays at 6.
    while (width < Maximum && hours * (hourColumnWidth(width + 1) + 1) <= room)
        ++width;
    return width;
}

} // namespace CellWidth
