/*
 * Checks integer rounding, colour ramps, gradient and edge painting and a few small helpers. The
 * painting tests draw into a memory image filled with magenta, so a pixel that was not painted can
 * be told from one that was. They then read single pixels or count those that differ from a
 * colour, and compare them with colours resolved through expected().
 */
#include "controls/funciones.h"

#include "funcionesTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

TEST(Funciones, MulDivRoundsHalfAwayFromZero)
{
    // 128*3/256 is 1.5 and gives 2, 127*3/256 is just below 1.5 and gives 1, and -3/2 gives -2. A
    // divisor of 0 gives -1.
    const struct {
        int a, b, c, result;
    } cases[] = {{1, 255, 256, 1}, {128, 3, 256, 2}, {127, 3, 256, 1}, {-3, 1, 2, -2}, {3, -1, 2, -2},
                 {5, 5, 0, -1},    {255, 200, 255, 200}, {0, 9, 7, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(mulDivRound(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Funciones, RampStepsEachChannelTowardsTheEnd)
{
    const TColor from = RGB(0, 255, 100);
    const TColor to = RGB(255, 0, 100);
    EXPECT_EQ(rampColor(from, to, 0), from);
    EXPECT_EQ(rampColor(from, to, 255), to);
    // Step 255 is the end colour, so step 128 raises red from 0 to 128 and lowers green from 255
    // to 127; the equal blue stays at 100.
    EXPECT_EQ(rampColor(from, to, 128), RGB(128, 127, 100));
    // System colours are resolved before stepping.
    EXPECT_EQ(rampColor(clBtnFace, clBtnFace, 77), ColorToRGB(clBtnFace));
}

namespace {

QImage paintGradient(int w, int h, const TGradColors &colors, int direction)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter p(&image);
    // The height goes before the width here, the reverse of this helper's own parameters.
    DrawMultiGradient(p, h, w, colors, direction);
    return image;
}

} // namespace

TEST(Funciones, MultiGradientBands)
{
    // Three colours give two bands; the last also takes the odd row. A band
    // of 50 rows shows strip 2 in its first row (strips 0 and 1 are empty).
    const QImage down = paintGradient(7, 101, {clRed, clBlue, clLime}, 0);
    // 2*50/256 rounds to 0 and 3*50/256 to 1, so strip 2 is the first to cover a row.
    EXPECT_EQ(pixel(down, 3, 0), expected(rampColor(clRed, clBlue, 2)));
    EXPECT_EQ(pixel(down, 3, 50), expected(rampColor(clBlue, clLime, 2)));
    EXPECT_TRUE(near(pixel(down, 3, 49), expected(clBlue), 6));
    EXPECT_TRUE(near(pixel(down, 3, 100), expected(clLime), 6));
    // Direction 0 runs downwards, so each row has to be of one colour.
    for (int y = 0; y < 101; ++y)
        EXPECT_EQ(countOther(down, QRect(0, y, 7, 1), pixel(down, 0, y)), 0) << y;

    const QImage across = paintGradient(60, 5, {clWhite, clBlack}, 1);
    EXPECT_TRUE(near(pixel(across, 0, 2), expected(clWhite)));
    EXPECT_LT(pixel(across, 59, 2).red(), 10);
    for (int x = 1; x < 60; ++x)
        EXPECT_LE(pixel(across, x, 0).red(), pixel(across, x - 1, 0).red());

    // Fewer strips of pixels than steps: nothing left unpainted.
    const QImage thin = paintGradient(4, 10, {clWhite, clBlack}, 0);
    // The count is of pixels that are not magenta; all 4*10 have to be.
    EXPECT_EQ(countOther(thin, thin.rect(), Qt::magenta), 40);
}

TEST(Funciones, MultiGradientWithFewerThanTwoColours)
{
    const QImage one = paintGradient(10, 10, {clTeal}, 0);
    EXPECT_EQ(countOther(one, one.rect(), expected(clTeal)), 0);
    // An empty colour list paints nothing and leaves the background as it was.
    const QImage none = paintGradient(10, 10, {}, 1);
    EXPECT_EQ(countOther(none, none.rect(), QColor(Qt::magenta)), 0);
}

TEST(Funciones, SmallHelpers)
{
    QPoint p(3, 4);
    IncPoint(p, 2);
    EXPECT_EQ(p, QPoint(5, 6));
    DecPoint(p, 5);
    EXPECT_EQ(p, QPoint(0, 1));
    EXPECT_EQ(IfThenInt(true, 1, 2), 1);
    EXPECT_EQ(IfThenInt(false, 1, 2), 2);
}

TEST(Funciones, EdgesOnChosenSides)
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter p(&image);
    const QRect inside = drawEdge(p, image.rect(), Edge::Raised, Edge::Top | Edge::Bottom, false);
    p.end();
    // Each edge is two pixels deep: 10 rows less 2 above and 2 below leave 6. The width stays 10
    // because neither side edge was chosen.
    EXPECT_EQ(inside, QRect(0, 2, 10, 6));
    EXPECT_EQ(pixel(image, 5, 0), expected(cl3DLight));
    EXPECT_EQ(pixel(image, 5, 1), expected(clBtnHighlight));
    EXPECT_EQ(pixel(image, 5, 9), expected(cl3DDkShadow));
    EXPECT_EQ(pixel(image, 5, 8), expected(clBtnShadow));
    EXPECT_EQ(pixel(image, 0, 5), QColor(Qt::magenta));
}
