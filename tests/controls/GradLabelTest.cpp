/*
 * Checks the defaults of TGradLabel and where each direction paints its ramp, by rendering the
 * label and probing pixels against the host background. The two colour helpers are tied to red as
 * the start and blue as the end, so the ramp test sets those colours before it renders. The last
 * test covers the underline direction together with a caption.
 */
#include "controls/GradLabel.h"

#include "funcionesTestSupport.h"

#include <gtest/gtest.h>

namespace {

bool isFrom(const QColor &c)
{
    return near(c, expected(clRed), 4);
}
bool nearTo(const QColor &c)
{
    // Looser than the start check because the probed pixel may lie a step short of pure blue: over
    // 40 rows, one row changes a channel by about 255 / 40, or 6 levels.
    return c.red() < 20 && c.blue() > 235;
}

} // namespace

TEST(GradLabel, NewLabel)
{
    TGradLabel label;
    EXPECT_EQ(label.size(), QSize(100, 14));
    EXPECT_TRUE(label.Transparent());
    EXPECT_FALSE(label.AutoSize());
    EXPECT_EQ(label.Direction(), TGradLabel::dVertical);
    EXPECT_EQ(label.FromColor(), 16776960);
    EXPECT_EQ(label.ToColor(), label.Color());
    EXPECT_EQ(label.GradPercent(), 100);
}

TEST(GradLabel, EightRamps)
{
    const QPoint none(-1, -1);
    const struct {
        TGradLabel::TDirection direction;
        // Pixels that must show the start colour, the end colour and the bare background. For the
        // underline, rows 38 and 39 are painted and row 37 is not.
        QPoint from, to, untouched;
    } cases[] = {
        {TGradLabel::dHorizontal, {50, 0}, {50, 39}, {150, 20}},
        {TGradLabel::dVertical, {0, 20}, {99, 20}, {100, 20}},
        {TGradLabel::dCenter, {0, 0}, {50, 20}, {100, 0}},
        {TGradLabel::dTopLeftCorner, {0, 0}, {99, 39}, {100, 39}},
        {TGradLabel::dTopRightCorner, {99, 0}, {0, 39}, {150, 0}},
        {TGradLabel::dBottomRightCorner, {99, 39}, {0, 0}, {199, 0}},
        {TGradLabel::dBottomLeftCorner, {0, 39}, {99, 0}, {120, 10}},
        {TGradLabel::dBtomLineVertical, {0, 39}, {99, 38}, {50, 37}},
    };
    PaintHost host;
    auto *label = new TGradLabel(host.host.get());
    label->resize(200, 40);
    label->setFromColor(clRed);
    label->setToColor(clBlue);
    label->setGradPercent(50);
    // 50 percent of the 200 pixel width is 100, so the ramp ends at column 99.
    EXPECT_EQ(label->rampExtent(), 100);
    for (const auto &c : cases) {
        label->setDirection(c.direction);
        const QImage image = host.render(*label);
        EXPECT_TRUE(isFrom(pixel(image, c.from.x(), c.from.y()))) << c.direction;
        EXPECT_TRUE(nearTo(pixel(image, c.to.x(), c.to.y()))) << c.direction;
        EXPECT_EQ(pixel(image, c.untouched.x(), c.untouched.y()), PaintHost::background()) << c.direction;
        // GradPercent 50: the right half stays transparent.
        EXPECT_EQ(countOther(image, QRect(100, 0, 100, 40), PaintHost::background()), 0) << c.direction;
    }
    (void)none;
}

TEST(GradLabel, UnderlineFadesOverTheExtent)
{
    PaintHost host;
    auto *label = new TGradLabel(host.host.get());
    label->resize(200, 20);
    label->setDirection(TGradLabel::dBtomLineVertical);
    label->setFromColor(38731);
    label->setToColor(clBtnFace);
    label->setCaption(QStringLiteral("送信先"));
    label->setFontColor(clBlack);
    const QImage image = host.render(*label);
    // GradPercent keeps its default of 100 here, so the line reaches column 199.
    EXPECT_TRUE(near(pixel(image, 0, 19), expected(38731), 3));
    EXPECT_TRUE(near(pixel(image, 199, 18), expected(clBtnFace), 3));
    EXPECT_EQ(pixel(image, 199, 17), PaintHost::background());
    // The caption is painted as a label, at its top left.
    EXPECT_GT(countOther(image, QRect(0, 0, 60, 16), PaintHost::background()), 0);
    EXPECT_EQ(countOther(image, QRect(120, 0, 80, 17), PaintHost::background()), 0);
}
