/*
 * Checks blending of two colours, the colour of a calendar day, whole percentages and the fitting
 * of an image into a box.
 */
#include "core/ColorUtils.h"

#include <gtest/gtest.h>

TEST(ColorsUtils, BlendColor)
{
    // The first argument is the share of the second colour out of 255, so 0 gives the first colour
    // and 255 the second. A share of 128 from black to white gives 128, or 0x80, in each channel.
    EXPECT_EQ(BlendColor(128, clBlack, clWhite), 0x808080);
    EXPECT_EQ(BlendColor(80, 0xFF0000, clBlack), 0xAF0000);
    EXPECT_EQ(BlendColor(0, 0x123456, clWhite), 0x123456);
    EXPECT_EQ(BlendColor(255, 0x123456, clWhite), clWhite);
    // System colours are resolved before blending: button face is F0F0F0.
    EXPECT_EQ(BlendColor(255, clBtnFace, clBtnFace), 0xF0F0F0);
    EXPECT_EQ(BlendColor(1, clBlack, clWhite), 0x010101);   // 1.0
    EXPECT_EQ(BlendColor(127, clBlack, 0x010101), 0x000000); // 0.498
    EXPECT_EQ(BlendColor(128, clBlack, 0x010101), 0x010101); // 0.502
}

TEST(ColorsUtils, DayColor)
{
    // A holiday wins over the Saturday blue.
    EXPECT_EQ(GetDayColor(QDate(2018, 11, 3)), clRed);  // Saturday, Culture Day
    EXPECT_EQ(GetDayColor(QDate(2018, 11, 10)), clBlue); // Saturday
    EXPECT_EQ(GetDayColor(QDate(2018, 11, 11)), clRed);  // Sunday
    EXPECT_EQ(GetDayColor(QDate(2018, 11, 12)), clBlack);
    EXPECT_EQ(GetDayColor(QDate(2024, 1, 8)), clRed); // Coming-of-Age Day, a Monday
}

TEST(ColorsUtils, Percentage)
{
    EXPECT_EQ(Percentage(1, 3), 33);
    EXPECT_EQ(Percentage(2, 3), 67);
    // A total of zero gives 0 instead of a division by zero.
    EXPECT_EQ(Percentage(5, 0), 0);
    EXPECT_EQ(Percentage(1, 8), 13); // 12.5 rounds away from zero
    EXPECT_EQ(Percentage(-1, 8), -13);
}

TEST(ColorsUtils, FitImageRect)
{
    struct Case {
        int box[4];
        int w, h;
        bool center;
        bool ok;
        int out[4];
    };
    // The image keeps its proportions and fills the tighter side. In the first row 100 x 200 fits
    // a 200 x 200 box at full height, and the 100 left over is split into 50 on both sides. An
    // empty box or image returns false and leaves the rectangle as it was.
    const Case cases[] = {
        {{0, 0, 200, 200}, 100, 200, true, true, {50, 0, 150, 200}},
        {{0, 0, 200, 200}, 100, 200, false, true, {0, 0, 100, 200}},
        {{0, 0, 200, 100}, 200, 50, true, true, {0, 25, 200, 75}},
        {{10, 20, 110, 70}, 400, 100, false, true, {10, 0, 110, 25}},
        {{0, 0, 0, 100}, 10, 10, true, false, {0, 0, 0, 100}},
        {{0, 0, 50, 50}, 0, 10, true, false, {0, 0, 50, 50}},
    };
    for (const Case &c : cases) {
        int l = c.box[0], t = c.box[1], r = c.box[2], b = c.box[3];
        EXPECT_EQ(FitImageRect(l, t, r, b, c.w, c.h, c.center), c.ok);
        EXPECT_EQ(l, c.out[0]);
        EXPECT_EQ(t, c.out[1]);
        EXPECT_EQ(r, c.out[2]);
        EXPECT_EQ(b, c.out[3]);
    }
}
