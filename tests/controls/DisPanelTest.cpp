/*
 * Paints a panel into an image and compares single pixels, rows and regions with the colours its
 * properties ask for. The fixture builds a new panel for each test; a test sets properties,
 * renders and samples. An image is a snapshot, so a changed property needs another render before
 * it can be checked. Tests that look for exact background colours turn the gradient off first,
 * since the ramp would otherwise colour the ground.
 */
#include "controls/DisPanel.h"

#include "funcionesTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

class DisPanelTest : public ::testing::Test
{
protected:
    DisPanelTest() : panel(new TDispanel(host.host.get())) {}
    QImage render() { return host.render(*panel); }

    // Members are built in declaration order, so host has to stay above panel: the constructor
    // passes host's widget to the new panel.
    PaintHost host;
    TDispanel *panel;
};

// The first and last rows (from the top) that hold a dark text pixel in the
// column range.
std::pair<int, int> darkRows(const QImage &image, int fromX, int toX)
{
    // Both stay -1 when no dark pixel is found, so a caller's lower bound on the first row also
    // fails on a blank image.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = fromX; x < toX; ++x)
            if (QColor(image.pixel(x, y)).lightness() < 90) {
                // The first hit fixes the top row, while each later dark row moves last down; one
                // dark pixel settles a row.
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

} // namespace

TEST_F(DisPanelTest, NewPanelShowsGreyLinesTopAndBottomOverTheRamp)
{
    EXPECT_EQ(panel->size(), QSize(160, 50));
    EXPECT_TRUE(panel->font().bold());
    EXPECT_FALSE(panel->TextFont().bold());
    EXPECT_EQ(panel->TextFontColor(), 5263440);
    EXPECT_EQ(panel->GradColor(), 12320767);
    EXPECT_EQ(panel->BorderColor(), 6447714);
    // Order is left, top, right, bottom. The sides without a line get no inset.
    EXPECT_EQ(panel->insets(), QMargins(0, 4, 0, 4));

    const QImage image = render();
    const QColor line = expected(6447714);
    EXPECT_EQ(countOther(image, QRect(0, 0, 160, 1), line), 0);
    EXPECT_EQ(countOther(image, QRect(0, 49, 160, 1), line), 0);
    // Vertical gradient direction runs the ramp from left to right.
    EXPECT_TRUE(near(pixel(image, 0, 25), expected(12320767)));
    EXPECT_TRUE(near(pixel(image, 159, 25), expected(clWhite)));
    // Equal colours at two heights of one column show that the ramp has no vertical part; checking
    // the two ends alone would not.
    EXPECT_EQ(pixel(image, 80, 10), pixel(image, 80, 40));

    panel->setGradDirection(TCustomDisPanel::dHorizontal);
    const QImage down = render();
    // Row 2 lies just below the top line and already a little way into the ramp, hence the wider
    // tolerance.
    EXPECT_TRUE(near(pixel(down, 80, 1 + 1), expected(12320767), 12));
    EXPECT_EQ(pixel(down, 10, 20), pixel(down, 150, 20));

    panel->setGradient(false);
    panel->setColor(clYellow);
    EXPECT_EQ(pixel(render(), 80, 25), expected(clYellow));
}

TEST_F(DisPanelTest, BorderWidthsAndSides)
{
    panel->setGradient(false);
    panel->setBorderWidth(3);
    panel->setBorderWidth(0); // ignored
    EXPECT_EQ(panel->BorderWidth(), 3);
    // Only the left side is added. The right one stays off, so column 159 must keep the background
    // colour.
    panel->BorderSides().setLeft(true);
    QImage image = render();
    const QColor line = expected(6447714);
    // With width 3 the line covers rows 0 to 2, rows 47 to 49 and columns 0 to 2; pixel 3 is the
    // first one inside.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pixel(image, 80, i), line) << i;
        EXPECT_EQ(pixel(image, 80, 49 - i), line) << i;
        EXPECT_EQ(pixel(image, i, 25), line) << i;
    }
    EXPECT_EQ(pixel(image, 80, 3), expected(clWhite));
    EXPECT_EQ(pixel(image, 3, 25), expected(clWhite));
    EXPECT_EQ(pixel(image, 159, 25), expected(clWhite));
    EXPECT_EQ(panel->insets(), QMargins(3, 6, 0, 6));

    // No border at all when Border is off, whatever the bevel.
    for (TBoxBevel bevel : {bbNone, bbRaised, bbLowered, bbLoweredLine, bbRaisedLine, bbEdgeBump, bbEdgeEtChed}) {
        panel->setBevel(bevel);
        panel->setBorder(false);
        image = render();
        EXPECT_EQ(countOther(image, image.rect(), expected(clWhite)), 0) << bevel;
        // Switching the border back on proves that the empty image came from the Border flag and
        // not from a bevel that draws nothing.
        panel->setBorder(true);
        EXPECT_GT(countOther(render(), image.rect(), expected(clWhite)), 0) << bevel;
    }
    EXPECT_EQ(panel->insets(), QMargins(3, 6, 0, 6));
}

TEST_F(DisPanelTest, BevelsDrawThreeDimensionalEdges)
{
    panel->setGradient(false);
    panel->BorderSides().setLeft(true);
    panel->BorderSides().setRight(true);
    const struct {
        TBoxBevel bevel;
        TColor topLeft, bottomRight;
    } cases[] = {{bbRaised, clBtnHighlight, cl3DDkShadow},  {bbLowered, cl3DDkShadow, clBtnHighlight},
                 {bbLoweredLine, clBtnShadow, clBtnHighlight}, {bbRaisedLine, cl3DLight, cl3DDkShadow},
                 {bbEdgeBump, clBtnHighlight, cl3DDkShadow}, {bbEdgeEtChed, cl3DDkShadow, clBtnHighlight}};
    for (const auto &c : cases) {
        panel->setBevel(c.bevel);
        const QImage image = render();
        // The samples lie away from the corners, where edges of two colours meet.
        EXPECT_EQ(pixel(image, 0, 20), expected(c.topLeft)) << c.bevel;
        EXPECT_EQ(pixel(image, 80, 0), expected(c.topLeft)) << c.bevel;
        EXPECT_EQ(pixel(image, 159, 20), expected(c.bottomRight)) << c.bevel;
        EXPECT_EQ(pixel(image, 80, 49), expected(c.bottomRight)) << c.bevel;
    }
}

TEST_F(DisPanelTest, HeadingAndTextStayInTheirRectangle)
{
    panel->setGradient(false);
    panel->resize(300, 80);
    panel->setCaption(QStringLiteral("データベースの最適化"));
    panel->setText(QStringLiteral("データベースの空き領域を整理して、ファイルを小さくします。処理には時間がかかることがあります。"));
    // The strip checked next is columns 0 to 49 and rows 1 to 78, which leaves out the border
    // lines in rows 0 and 79.
    const QImage image = render();
    // Nothing left of PosXText + left inset; the heading starts below the top inset.
    EXPECT_EQ(countOther(image, QRect(0, 1, 50, 78), expected(clWhite)), 0);
    // The border lines must be too light to count as dark, or the first row found would be 0.
    const auto rows = darkRows(image, 50, 300);
    EXPECT_GE(rows.first, 4);
    EXPECT_LE(rows.second, 80 - 4);
    // Wrapped text runs over several lines; unwrapped it keeps to one line.
    const int wrappedLast = rows.second;
    panel->setWordWrap(false);
    const auto single = darkRows(render(), 50, 300);
    EXPECT_LT(single.second, wrappedLast);

    // Setters ignore values out of range.
    panel->setPosXText(0);
    panel->setPosXPicture(-4);
    EXPECT_EQ(panel->PosXText(), 50);
    EXPECT_EQ(panel->PosXPicture(), 10);
}

TEST_F(DisPanelTest, PictureIsPlacedAndTransparent)
{
    panel->setGradient(false);
    QImage icon(8, 8, QImage::Format_RGB32);
    icon.fill(Qt::blue);
    icon.setPixel(0, 7, qRgb(0, 255, 0)); // the bottom-left colour is transparent
    panel->setPicture(QPixmap::fromImage(icon));
    // The top edge follows from panel height 50, picture height 8 and inset 4: 4 at the top, (50 -
    // 8) / 2 = 21 in the middle, 38 at the bottom.
    const struct {
        TVAlign align;
        int top;
    } cases[] = {{vaTop, 4}, {vaMiddle, 21}, {vaBottom, 50 - 8 - 4}};
    for (const auto &c : cases) {
        panel->setPictureVAlign(c.align);
        const QImage image = render();
        // The picture covers columns 10 to 17 from c.top down. The last two checks sample just
        // outside it, so a shift by one pixel shows.
        EXPECT_EQ(pixel(image, 10, c.top), QColor(Qt::blue)) << c.align;
        EXPECT_EQ(pixel(image, 17, c.top + 6), QColor(Qt::blue)) << c.align;
        EXPECT_EQ(pixel(image, 10, c.top + 7), expected(clWhite)) << c.align;
        EXPECT_EQ(pixel(image, 9, c.top), expected(clWhite)) << c.align;
        EXPECT_EQ(pixel(image, 10, c.top - 1), expected(clWhite)) << c.align;
    }
}
