/*
 * Exercises the label button with simulated mouse, enter and leave events, then checks its
 * properties, its click count and the pixels it paints. One fixture builds the button on a paint
 * host for each test. The order of events matters, since the hover and pressed looks depend on
 * what was sent before.
 */
#include "controls/LabelBtn.h"

#include "funcionesTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class LabelBtnTest : public ::testing::Test
{
protected:
    LabelBtnTest() : button(new TLabelBtn(host.host.get()))
    {
        button->move(10, 10);
        button->setCaption(QStringLiteral("前日"));
        button->OnClick = [this](QObject *sender) {
            EXPECT_EQ(sender, button);
            ++clicks;
        };
    }
    QImage render() { return host.render(*button); }

    // Must stay above button: the constructor needs the host to exist before it creates the button
    // on it.
    PaintHost host;
    TLabelBtn *button;
    int clicks = 0;
};

} // namespace

TEST_F(LabelBtnTest, NewButton)
{
    EXPECT_EQ(button->size(), QSize(90, 22));
    EXPECT_TRUE(button->font().bold());
    EXPECT_TRUE(button->font().underline());
    EXPECT_EQ(button->FontColor(), clBlack);
    EXPECT_EQ(button->Alignment(), taCenter);
    EXPECT_EQ(button->Layout(), tlCenter);
    EXPECT_FALSE(button->AutoSize());
    EXPECT_EQ(button->FontDownColor(), clSilver);
    EXPECT_EQ(button->HotTrackColor(), 15717318);
    EXPECT_EQ(button->ShapeAroundColor(), 15717318);
}

TEST_F(LabelBtnTest, PressChangesCaptionUntilReleasedAnywhere)
{
    // Navy differs from the default black, so the check after the release shows that the colour
    // set here is restored.
    button->setFontColor(clNavy);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(button->FontColor(), clSilver);
    EXPECT_FALSE(button->font().underline());
    // The pressed caption is painted in the pressed colour.
    EXPECT_GT(countOther(render(), QRect(0, 0, 90, 22), expected(clSilver)), 0);

    // The point is outside the 90x22 button: the normal look returns but no click is counted.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_EQ(button->FontColor(), clNavy);
    EXPECT_TRUE(button->font().underline());
    EXPECT_EQ(clicks, 0);

    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->FontColor(), clNavy);
}

TEST_F(LabelBtnTest, TransparentPlainButtonPaintsOnlyItsCaption)
{
    button->setTransparent(true);
    auto check = [&](const char *state) {
        const QImage image = render();
        // These points sit one pixel inside two opposite corners, clear of the caption, where a
        // fill would show.
        EXPECT_EQ(pixel(image, 1, 1), PaintHost::background()) << state;
        EXPECT_EQ(pixel(image, 88, 20), PaintHost::background()) << state;
        EXPECT_GT(countOther(image, image.rect(), PaintHost::background()), 0) << state;
    };
    check("normal");
    sendEnter(*button);
    check("over");
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    check("pressed");
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    sendLeave(*button);
    check("left");
}

TEST_F(LabelBtnTest, HoverPressAndShapeLooks)
{
    // Without a caption the sampled pixels show only face and frame.
    button->setCaption(QString());
    const TColor hot = 15717318;
    const QColor dark = expected(ColorAdjustLuma(hot, -50, false));
    button->setHotTrack(true);
    button->setColor(clYellow);

    EXPECT_EQ(pixel(render(), 5, 5), expected(clYellow));

    sendEnter(*button);
    EXPECT_TRUE(button->mouseOver());
    QImage image = render();
    // Under the mouse the face is the hot colour lightened by 10 and the frame the same colour
    // darkened by 50; pressing drops the lightening.
    EXPECT_EQ(pixel(image, 5, 5), expected(ColorAdjustLuma(hot, 10, false)));
    EXPECT_EQ(pixel(image, 0, 0), dark);
    EXPECT_EQ(pixel(image, 89, 21), dark);

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    image = render();
    EXPECT_EQ(pixel(image, 5, 5), expected(hot));
    EXPECT_EQ(pixel(image, 45, 0), dark);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);

    // Ends the hover so that the shape colour is seen.
    sendLeave(*button);
    button->setShapeAround(true);
    button->setShapeAroundColor(clLime);
    image = render();
    EXPECT_EQ(pixel(image, 5, 5), expected(clLime));
    EXPECT_EQ(pixel(image, 0, 10), expected(ColorAdjustLuma(clLime, -50, false)));

    button->setTransparent(true);
    image = render();
    // Transparency removes the fill but keeps the frame.
    EXPECT_EQ(pixel(image, 5, 5), PaintHost::background());
    EXPECT_EQ(pixel(image, 0, 10), expected(ColorAdjustLuma(clLime, -50, false)));
}
