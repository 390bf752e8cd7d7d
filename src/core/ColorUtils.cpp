/*
 * Blends colours channel by channel, picks the text colour of a date, and does the rounding
 * arithmetic for percentages and image boxes. The functions do not depend on each other.
 */
#include "core/ColorUtils.h"

#include "core/Holidays.h"

#include <cmath>

namespace {

int blendChannel(int factor, int c1, int c2)
{
    // 255 is odd, so the exact quotient never ends in a half.
    const int numerator = c1 * 255 + (c2 - c1) * factor;
    // Halfway example: from 0 to 200 with factor 128 the numerator is 25600, and 25600 / 255 =
    // 100.39 gives 100.
    return static_cast<int>(std::lround(numerator / 255.0));
}

} // namespace

TColor BlendColor(int Factor, TColor Color1, TColor Color2)
{
    const TColor a = ColorToRGB(Color1);
    const TColor b = ColorToRGB(Color2);
    return RGB(blendChannel(Factor, GetRValue(a), GetRValue(b)), blendChannel(Factor, GetGValue(a), GetGValue(b)),
               blendChannel(Factor, GetBValue(a), GetBValue(b)));
}

TColor GetDayColor(const QDate &ADate)
{
    // Holidays are tested before the weekday, so a holiday that falls on a Saturday is red and not
    // blue.
    if (!GetHolidayName(ADate).isEmpty() || ADate.dayOfWeek() == 7)
        return clRed;
    if (ADate.dayOfWeek() == 6)
        return clBlue;
    return clBlack;
}

long double Percentage(long double A, long double B)
{
    if (B == 0)
        return 0;
    const long double value = A / B * 100;
    if (!std::isfinite(value))
        return 0;
    return std::roundl(value);
}

bool FitImageRect(int &Left, int &Top, int &Right, int &Bottom, int ImageWidth, int ImageHeight, bool Center)
{
    const int boxWidth = Right - Left;
    const int boxHeight = Bottom - Top;
    if (boxWidth == 0 || ImageWidth == 0 || ImageHeight == 0)
        return false;
    const double ratio = static_cast<double>(ImageHeight) / ImageWidth;
    // The image is at least as tall in proportion as the box, so the height limits it; otherwise
    // the width does. A 200 x 100 image in a 100 x 100 box has ratio 0.5 against 1, takes the full
    // width and gets height 50, centred from 25 to 75.
    if (ratio >= std::fabs(static_cast<double>(boxHeight) / boxWidth)) {
        if (ratio == 0)
            return false;
        const int w = static_cast<int>(std::nearbyint(boxHeight / ratio));
        if (Center) {
            Left = static_cast<int>(std::ceil((Left + Right) / 2.0 - w / 2.0));
            Right = Left + w;
        } else {
            Left = 0;
            Right = w;
        }
    } else {
        const int h = static_cast<int>(std::nearbyint(ratio * boxWidth));
        if (Center) {
            Top = static_cast<int>(std::ceil((Top + Bottom) / 2.0 - h / 2.0));
            Bottom = Top + h;
        } else {
            Top = 0;
            Bottom = h;
        }
    }
    return true;
}
