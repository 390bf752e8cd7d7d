#pragma once

#include <QColor>

#include <cstdint>

// Colours are kept as Windows colour values throughout the program (data,
// settings, drawing code): red in the low byte, then green, then blue. A value
// with the high bit set names a Windows system colour by its index in the low
// byte; those are resolved to the standard default palette (the Windows 7
// look), so colours stored by earlier versions keep their meaning on any
// desktop here.
using TColor = std::int32_t;

namespace WinColor {
constexpr TColor systemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<std::uint32_t>(index)); }
} // namespace WinColor

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
// "No colour" and "the control's default colour".
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clScrollBar = WinColor::systemColor(0);
constexpr TColor clBackground = WinColor::systemColor(1);
constexpr TColor clActiveCaption = WinColor::systemColor(2);
constexpr TColor clInactiveCaption = WinColor::systemColor(3);
constexpr TColor clMenu = WinColor::systemColor(4);
constexpr TColor clWindow = WinColor::systemColor(5);
constexpr TColor clWindowFrame = WinColor::systemColor(6);
constexpr TColor clMenuText = WinColor::systemColor(7);
constexpr TColor clWindowText = WinColor::systemColor(8);
constexpr TColor clCaptionText = WinColor::systemColor(9);
constexpr TColor clActiveBorder = WinColor::systemColor(10);
constexpr TColor clInactiveBorder = WinColor::systemColor(11);
constexpr TColor clAppWorkSpace = WinColor::systemColor(12);
constexpr TColor clHighlight = WinColor::systemColor(13);
constexpr TColor clHighlightText = WinColor::systemColor(14);
constexpr TColor clBtnFace = WinColor::systemColor(15);
constexpr TColor clBtnShadow = WinColor::systemColor(16);
constexpr TColor clGrayText = WinColor::systemColor(17);
constexpr TColor clBtnText = WinColor::systemColor(18);
constexpr TColor clInactiveCaptionText = WinColor::systemColor(19);
constexpr TColor clBtnHighlight = WinColor::systemColor(20);
constexpr TColor cl3DDkShadow = WinColor::systemColor(21);
constexpr TColor cl3DLight = WinColor::systemColor(22);
constexpr TColor clInfoText = WinColor::systemColor(23);
constexpr TColor clInfoBk = WinColor::systemColor(24);
constexpr TColor clHotLight = WinColor::systemColor(26);
constexpr TColor clGradientActiveCaption = WinColor::systemColor(27);
constexpr TColor clGradientInactiveCaption = WinColor::systemColor(28);
constexpr TColor clMenuHighlight = WinColor::systemColor(29);
constexpr TColor clMenuBar = WinColor::systemColor(30);

// Channels of a resolved colour value.
constexpr int GetRValue(TColor rgb) { return rgb & 0xFF; }
constexpr int GetGValue(TColor rgb) { return (rgb >> 8) & 0xFF; }
constexpr int GetBValue(TColor rgb) { return (rgb >> 16) & 0xFF; }
constexpr TColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

// True for a value that names a system colour (high bit set).
constexpr bool isSystemColor(TColor color) { return color < 0; }

// The RGB value of a colour: system colours become their default value,
// other values pass unchanged (as Windows' ColorToRGB does; clNone stays).
TColor ColorToRGB(TColor color);

// QColor of a colour value (system colours resolved, clNone transparent) and
// back (alpha dropped).
QColor toQColor(TColor color);
TColor fromQColor(const QColor &color);

// Windows' hue/luminance/saturation arithmetic on the 0-240 scale, in integer
// steps exactly as the system computes it. System colours are resolved first.
// A grey has hue 160 and saturation 0.
void ColorRGBToHLS(TColor color, int &hue, int &luminance, int &saturation);
TColor ColorHLSToRGB(int hue, int luminance, int saturation);
// Changes a colour's luminance: with scale off, n is added on the 0-240 scale;
// with scale on, n is in thousandths of the way toward white (n > 0) or black
// (n < 0). The luminance is kept within 0-240; n = 0 returns the colour
// unchanged (resolved).
TColor ColorAdjustLuma(TColor color, int n, bool scale);
