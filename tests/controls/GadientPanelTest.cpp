/*
 * Renders a TGadientPanel through the shared paint host and compares chosen pixels with the
 * expected colours. One test pins the default look with its bevel edges, the other the gradient
 * look in both directions and then with a caption. Properties are set before each render, because
 * a QImage is a snapshot that later setter calls do not change.
 */
#include "controls/GadientPanel.h"

#include "funcionesTestSupport.h"

#include <gtest/gtest.h>

TEST(GadientPanel, PlainPanelFaceAndBevel)
{
    PaintHost host;
    auto *panel = new TGadientPanel(host.host.get());
    panel->resize(120, 40);
    EXPECT_EQ(panel->DrawingStyle(), dsNormal);
    EXPECT_EQ(panel->GradientStartColor(), clWindow);
    EXPECT_EQ(panel->GradientEndColor(), ColorAdjustLuma(clBtnFace, -25, false));
    // The default end colour reports itself as not stored; assigning clBlue in the next test turns
    // the flag on.
    EXPECT_FALSE(panel->gradientEndColorStored());

    const QImage image = host.render(*panel);
    EXPECT_EQ(pixel(image, 0, 20), expected(clBtnHighlight));
    EXPECT_EQ(pixel(image, 60, 0), expected(clBtnHighlight));
    EXPECT_EQ(pixel(image, 119, 20), expected(clBtnShadow));
    EXPECT_EQ(pixel(image, 60, 39), expected(clBtnShadow));
    EXPECT_EQ(pixel(image, 60, 20), expected(clBtnFace));
}

TEST(GadientPanel, GradientStyleRampsWithoutBevels)
{
    PaintHost host;
    auto *panel = new TGadientPanel(host.host.get());
    panel->resize(120, 60);
    panel->setGradientStartColor(clWhite);
    panel->setGradientEndColor(clBlue);
    EXPECT_TRUE(panel->gradientEndColorStored());
    panel->setDrawingStyle(dsGradient);

    QImage image = host.render(*panel);
    EXPECT_TRUE(near(pixel(image, 0, 0), expected(clWhite), 6));
    EXPECT_TRUE(near(pixel(image, 60, 59), expected(clBlue), 6));
    // In the default direction the ramp runs downwards, so both ends of one row match, while red
    // falls from 255 in white towards 0 in blue.
    EXPECT_EQ(pixel(image, 0, 30), pixel(image, 119, 30));
    EXPECT_GT(pixel(image, 60, 10).red(), pixel(image, 60, 50).red());

    panel->setGradientDirection(gdHorizontal);
    image = host.render(*panel);
    EXPECT_TRUE(near(pixel(image, 0, 30), expected(clWhite), 6));
    EXPECT_TRUE(near(pixel(image, 119, 30), expected(clBlue), 6));
    EXPECT_EQ(pixel(image, 60, 0), pixel(image, 60, 59));

    // The caption is drawn over the ramp, centred.
    panel->setCaption(QStringLiteral("打刻"));
    panel->setFontColor(clBlack);
    const QImage captioned = host.render(*panel);
    EXPECT_GT(countOther(captioned, QRect(40, 15, 40, 30), pixel(captioned, 60, 2)), 0);
    EXPECT_EQ(countOther(captioned, QRect(0, 0, 20, 60), QColor()), countOther(image, QRect(0, 0, 20, 60), QColor()));
}
