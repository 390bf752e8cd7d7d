/*
 * Resolves the program's colour values to plain RGB, converts them to and from QColor, and shifts
 * their luminance through a hue/luminance/saturation form. ColorToRGB is the common first step:
 * the conversions to QColor and to HLS both go through it, so a system colour index never reaches
 * the channel arithmetic. ColorAdjustLuma ties the rest together, splitting a colour, moving only
 * its luminance and rebuilding it. There is no mutable state, so call order does not matter.
 */
#include "core/WinColors.h"

#include <algorithm>
#include <array>

namespace {

// Default values of the Windows system colours by index (Windows 7 standard
// scheme). Index 25 is unused by Windows and reads as black.
constexpr std::array<TColor, 31> systemPalette = {
    RGB(200, 200, 200), // 0 scroll bar
    RGB(0, 0, 0),       // 1 desktop
    RGB(153, 180, 209), // 2 active caption
    RGB(191, 205, 219), // 3 inactive caption
    RGB(240, 240, 240), // 4 menu
    RGB(255, 255, 255), // 5 window
    RGB(100, 100, 100), // 6 window frame
    RGB(0, 0, 0),       // 7 menu text
    RGB(0, 0, 0),       // 8 window text
    RGB(0, 0, 0),       // 9 caption text
    RGB(180, 180, 180), // 10 active border
    RGB(244, 247, 252), // 11 inactive border
    RGB(171, 171, 171), // 12 application workspace
    RGB(51, 153, 255),  // 13 highlight
    RGB(255, 255, 255), // 14 highlight text
    RGB(240, 240, 240), // 15 button face
    RGB(160, 160, 160), // 16 button shadow
    RGB(109, 109, 109), // 17 grey text
    RGB(0, 0, 0),       // 18 button text
    RGB(67, 78, 84),    // 19 inactive caption text
    RGB(255, 255, 255), // 20 button highlight
    RGB(105, 105, 105), // 21 3D dark shadow
    RGB(227, 227, 227), // 22 3D light
    RGB(0, 0, 0),       // 23 tooltip text
    RGB(255, 255, 225), // 24 tooltip background
    RGB(0, 0, 0),       // 25 unused
    RGB(0, 102, 204),   // 26 hot-tracked item
    RGB(185, 209, 234), // 27 active caption gradient
    RGB(215, 228, 242), // 28 inactive caption gradient
    RGB(51, 153, 255),  // 29 menu highlight
    RGB(240, 240, 240), // 30 menu bar
};

constexpr int hlsMax = 240;
constexpr int rgbMax = 255;
// Pure blue also comes out at 160, so it is saturation 0, not this hue, that marks a grey.
constexpr int undefinedHue = hlsMax * 2 / 3;

// One channel as a trapezoid over the hue circle: up from n1 to n2 in the first sixth (0-40),
// level to 120, down to 160, then n1. Adding 20 before dividing by 40 rounds: n1 0, n2 240, hue 20
// gives 4820 / 40 = 120.
int hueToRgb(int n1, int n2, int hue)
{
    // Callers pass the hue shifted by 80 either way, so a single wrap is enough for a hue of
    // 0-240.
    if (hue < 0)
        hue += hlsMax;
    if (hue > hlsMax)
        hue -= hlsMax;
    if (hue < hlsMax / 6)
        return n1 + ((n2 - n1) * hue + hlsMax / 12) / (hlsMax / 6);
    if (hue < hlsMax / 2)
        return n2;
    if (hue < hlsMax * 2 / 3)
        return n1 + ((n2 - n1) * (hlsMax * 2 / 3 - hue) + hlsMax / 12) / (hlsMax / 6);
    return n1;
}

} // namespace

TColor ColorToRGB(TColor color)
{
    if (!isSystemColor(color))
        return color;
    const int index = color & 0xFF;
    // An index past the table, 31 to 255, falls through to black.
    if (index < static_cast<int>(systemPalette.size()))
        return systemPalette[static_cast<size_t>(index)];
    return clBlack;
}

QColor toQColor(TColor color)
{
    // Must come before resolving: clNone lacks the high bit, so it would pass through and its low
    // bytes would read as opaque white.
    if (color == clNone)
        return QColor(Qt::transparent);
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor fromQColor(const QColor &color)
{
    const QColor c = color.toRgb();
    return RGB(c.red(), c.green(), c.blue());
}

void ColorRGBToHLS(TColor color, int &hue, int &luminance, int &saturation)
{
    const TColor rgb = ColorToRGB(color);
    const int r = GetRValue(rgb);
    const int g = GetGValue(rgb);
    const int b = GetBValue(rgb);
    const int cMax = std::max({r, g, b});
    const int cMin = std::min({r, g, b});

    luminance = ((cMax + cMin) * hlsMax + rgbMax) / (2 * rgbMax);
    // Leaving here for greys also keeps the divisions below from a zero divisor, delta for any
    // grey and the saturation divisors for black and white.
    if (cMax == cMin) {
        saturation = 0;
        hue = undefinedHue;
        return;
    }
    const int delta = cMax - cMin;
    if (luminance <= hlsMax / 2)
        saturation = (delta * hlsMax + (cMax + cMin) / 2) / (cMax + cMin);
    else
        saturation = (delta * hlsMax + (2 * rgbMax - cMax - cMin) / 2) / (2 * rgbMax - cMax - cMin);

    const int rDelta = ((cMax - r) * (hlsMax / 6) + delta / 2) / delta;
    const int gDelta = ((cMax - g) * (hlsMax / 6) + delta / 2) / delta;
    const int bDelta = ((cMax - b) * (hlsMax / 6) + delta / 2) / delta;
    if (r == cMax)
        hue = bDelta - gDelta;
    else if (g == cMax)
        hue = hlsMax / 3 + rDelta - bDelta;
    else
        hue = hlsMax * 2 / 3 + gDelta - rDelta;
    // Reds leaning to blue land below zero: RGB(255, 0, 128) gives 20 - 40 = -20, stored as 220.
    if (hue < 0)
        hue += hlsMax;
    if (hue > hlsMax)
        hue -= hlsMax;
}

TColor ColorHLSToRGB(int hue, int luminance, int saturation)
{
    if (saturation == 0) {
        const int grey = luminance * rgbMax / hlsMax;
        return RGB(grey, grey, grey);
    }
    int magic2;
    if (luminance <= hlsMax / 2)
        magic2 = (luminance * (hlsMax + saturation) + hlsMax / 2) / hlsMax;
    else
        magic2 = luminance + saturation - (luminance * saturation + hlsMax / 2) / hlsMax;
    // The two bounds lie evenly around the luminance. Pure red (0, 120, 240) gives 240 and 0, and
    // its channels come out as 255, 0, 0.
    const int magic1 = 2 * luminance - magic2;
    const auto channel = [&](int h) {
        return std::clamp((hueToRgb(magic1, magic2, h) * rgbMax + hlsMax / 2) / hlsMax, 0, 255);
    };
    return RGB(channel(hue + hlsMax / 3), channel(hue), channel(hue - hlsMax / 3));
}

TColor ColorAdjustLuma(TColor color, int n, bool scale)
{
    const TColor rgb = ColorToRGB(color);
    // Returns before the round trip, which loses precision: grey 128 becomes luminance 120 and
    // would come back as 127.
    if (n == 0)
        return rgb;
    int hue = 0;
    int luminance = 0;
    int saturation = 0;
    ColorRGBToHLS(rgb, hue, luminance, saturation);
    // From luminance 120, n = 500 gives 180 and n = -500 gives 60.
    if (scale) {
        if (n > 0)
            luminance += (hlsMax - luminance) * n / 1000;
        else
            luminance += luminance * n / 1000;
    } else {
        luminance += n;
    }
    luminance = std::clamp(luminance, 0, hlsMax);
    return ColorHLSToRGB(hue, luminance, saturation);
}
