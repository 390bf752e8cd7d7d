/*
 * Checks the Windows colour values and the arithmetic on them. A colour is an integer with red in
 * the lowest byte, or a system colour that must be resolved to such a value first. The tests go
 * from the raw values through resolving and QColor conversion to hue, luminance and saturation,
 * where integer rounding decides the results.
 */
#include "core/WinColors.h"

#include <gtest/gtest.h>

namespace {

// All three parts run on a scale up to 240. A grey has no hue, so its saturation is 0 and its hue
// is given as 160.
struct HlsCase {
    TColor rgb;
    int hue, luminance, saturation;
};

// Values the Windows colour dialog shows for these colours.
const HlsCase hlsCases[] = {
    {RGB(255, 0, 0), 0, 120, 240},     {RGB(255, 255, 0), 40, 120, 240}, {RGB(0, 128, 0), 80, 60, 240},
    {RGB(0, 255, 255), 120, 120, 240}, {RGB(0, 0, 255), 160, 120, 240},  {RGB(255, 0, 255), 200, 120, 240},
    {RGB(128, 128, 128), 160, 120, 0}, {RGB(192, 192, 192), 160, 181, 0}, {RGB(255, 255, 255), 160, 240, 0},
    {RGB(0, 0, 0), 160, 0, 0},
};

} // namespace

TEST(ColorsWin, ValuesAndChannels)
{
    EXPECT_EQ(clRed, 0x0000FF);
    EXPECT_EQ(clBlue, 0xFF0000);
    EXPECT_EQ(clWhite, 0xFFFFFF);
    // A system colour has the top bit set and its index in the low byte. The cast makes the
    // comparison unsigned.
    EXPECT_EQ(static_cast<std::uint32_t>(clBtnFace), 0x8000000Fu);
    EXPECT_EQ(static_cast<std::uint32_t>(clHighlight), 0x8000000Du);
    EXPECT_EQ(RGB(1, 2, 3), 0x030201);
    EXPECT_EQ(GetRValue(0x030201), 1);
    EXPECT_EQ(GetGValue(0x030201), 2);
    EXPECT_EQ(GetBValue(0x030201), 3);
}

TEST(ColorsWin, SystemColoursResolveToDefaults)
{
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(clWindowText), 0x000000);
    EXPECT_EQ(ColorToRGB(clHighlight), RGB(51, 153, 255));
    EXPECT_EQ(ColorToRGB(clHighlightText), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(clActiveCaption), RGB(153, 180, 209));
    EXPECT_EQ(ColorToRGB(clBtnShadow), RGB(160, 160, 160));
    EXPECT_EQ(ColorToRGB(clGray), clGray);
    // An index without a known default resolves to black.
    EXPECT_EQ(ColorToRGB(WinColor::systemColor(200)), clBlack);
}

TEST(ColorsWin, QColorConversion)
{
    EXPECT_EQ(toQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(toQColor(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(toQColor(clBtnFace), QColor(240, 240, 240));
    EXPECT_EQ(toQColor(clNone).alpha(), 0);
    EXPECT_EQ(fromQColor(QColor(0x56, 0x34, 0x12)), 0x123456);
    EXPECT_EQ(fromQColor(QColor(Qt::blue)), clBlue);
}

TEST(ColorsWin, RgbToHlsMatchesWindows)
{
    for (const HlsCase &c : hlsCases) {
        // Starting from -1, outside the valid range, makes an output that was never written fail
        // the checks.
        int h = -1, l = -1, s = -1;
        ColorRGBToHLS(c.rgb, h, l, s);
        EXPECT_EQ(h, c.hue) << std::hex << c.rgb;
        EXPECT_EQ(l, c.luminance) << std::hex << c.rgb;
        EXPECT_EQ(s, c.saturation) << std::hex << c.rgb;
    }
    int h, l, s;
    ColorRGBToHLS(clBtnFace, h, l, s); // resolved before the arithmetic
    // Each channel is 240, so the luminance is 240 * 240 / 255 = 225.9, rounded to 226.
    EXPECT_EQ(l, 226);
}

TEST(ColorsWin, HlsToRgbRoundTripsPureColours)
{
    for (const HlsCase &c : hlsCases) {
        if (c.rgb == RGB(0, 128, 0) || c.rgb == RGB(192, 192, 192) || c.rgb == RGB(128, 128, 128))
            continue; // integer steps of the luminance do not map back exactly
        EXPECT_EQ(ColorHLSToRGB(c.hue, c.luminance, c.saturation), c.rgb) << std::hex << c.rgb;
    }
    EXPECT_EQ(ColorHLSToRGB(20, 120, 240), RGB(255, 128, 0));
    // Luminance 120 gives 120 * 255 / 240 = 127.5, cut to 127. This is why the grey 128 in the
    // table does not come back.
    EXPECT_EQ(ColorHLSToRGB(160, 120, 0), RGB(127, 127, 127));
}

TEST(ColorsWin, AdjustLuma)
{
    // Darkening the button face by 25 steps of 240, as the gradient panels do.
    EXPECT_EQ(ColorAdjustLuma(clBtnFace, -25, false), RGB(213, 213, 213));
    // White has luminance 240; 190 is left, and 190 * 255 / 240 = 201.9 is cut to 201.
    EXPECT_EQ(ColorAdjustLuma(clWhite, -50, false), RGB(201, 201, 201));
    // The heading green 38731 = RGB(75, 151, 0): hue 60, luminance 71, raised by 10.
    EXPECT_EQ(ColorAdjustLuma(38731, 10, false), RGB(86, 172, 0));
    EXPECT_EQ(ColorAdjustLuma(clWhite, 30, false), clWhite); // clamped at 240
    EXPECT_EQ(ColorAdjustLuma(clBlack, -30, false), clBlack);
    EXPECT_EQ(ColorAdjustLuma(clBtnFace, 0, false), 0xF0F0F0);
    // Scaled: half the way toward white or black.
    EXPECT_EQ(ColorAdjustLuma(RGB(128, 128, 128), 500, true), ColorHLSToRGB(160, 180, 0));
    // The scaled amount is in thousandths. Grey 128 has luminance 120, so -500 takes away half of
    // it and leaves 60, while 500 adds half of the 120 up to white and gives 180.
    EXPECT_EQ(ColorAdjustLuma(RGB(128, 128, 128), -500, true), ColorHLSToRGB(160, 60, 0));
}
