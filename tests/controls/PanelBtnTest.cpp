/*
 * Covers the panel button's faces, clicks, caption and pictures by sending events and comparing
 * rendered pixels. Expected face colours are worked out from the plain colour with
 * ColorAdjustLuma, as the tests lead the button from plain to hover to pressed and back.
 */
#include "controls/PanelBtn.h"

#include "funcionesTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class PanelBtnTest : public ::testing::Test
{
protected:
    PanelBtnTest() : button(new TPanelBtn(host.host.get()))
    {
        button->move(10, 10);
        button->resize(100, 40);
        button->OnClick = [this](QObject *) { ++clicks; };
    }
    QImage render() { return host.render(*button); }

    // Topmost row holding a pixel of the text colour.
    int textTop(const QImage &image, const QColor &color)
    {
        // Callers pass the face colour of the state they rendered; the scan ends at the first row
        // where countOther finds something, and -1 means no row did.
        for (int y = 0; y < image.height(); ++y)
            if (countOther(image, QRect(0, y, image.width(), 1), color) > 0)
                return y;
        return -1;
    }

    PaintHost host;
    TPanelBtn *button;
    int clicks = 0;
};

// A one-colour block with two white pixels near opposite corners. RGB32 stores no alpha, so the
// see-through pixels are the button's doing.
QPixmap picture(const QColor &face)
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(face);
    image.setPixel(1, 1, qRgb(255, 255, 255)); // becomes transparent
    image.setPixel(8, 8, qRgb(255, 255, 255));
    return QPixmap::fromImage(image);
}

} // namespace

TEST_F(PanelBtnTest, NewButton)
{
    TPanelBtn fresh;
    EXPECT_EQ(fresh.size(), QSize(80, 25));
    EXPECT_EQ(fresh.focusPolicy(), Qt::TabFocus); // a click leaves the focus where it was
    EXPECT_EQ(fresh.Color(), 2480772);
    EXPECT_EQ(fresh.ButtonType(), btCaption);
    EXPECT_EQ(fresh.DrawingStyle(), dsNormal);
}

TEST_F(PanelBtnTest, FaceLightensUnderTheMouseAndDarkensWhilePressed)
{
    const TColor face = 2480772;
    EXPECT_EQ(pixel(render(), 3, 3), expected(face));
    sendEnter(*button);
    // Both shifts start from the plain face: +20 under the mouse, then -10 when pressed, not -10
    // from the lighter colour.
    EXPECT_EQ(pixel(render(), 3, 3), expected(ColorAdjustLuma(face, 20, false)));
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(button->pressed());
    EXPECT_EQ(pixel(render(), 3, 3), expected(ColorAdjustLuma(face, -10, false)));

    // Leaving with the button held shows the plain face; releasing outside
    // is no click.
    sendLeave(*button);
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(pixel(render(), 3, 3), expected(face));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(300, 5));
    EXPECT_EQ(clicks, 0);

    // The gradient style paints the same face.
    button->setDrawingStyle(dsGradient);
    EXPECT_EQ(pixel(render(), 3, 3), expected(face));
}

TEST_F(PanelBtnTest, DoubleClickIsTwoClicks)
{
    sendEnter(*button);
    // What a fast double click delivers: press, release, double click, release.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    // Qt reports the second press of a fast pair as a double-click event instead of a press, so
    // the button must treat it as a press for the second release to count.
    QTest::mouseDClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(button->pressed());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 2);
}

TEST_F(PanelBtnTest, CaptionMovesDownWhilePressedAndEmbossesWhenDisabled)
{
    button->setColor(clWhite);
    button->setFontColor(clBlack);
    button->setCaption(QStringLiteral("出勤"));
    const QColor white = expected(clWhite);
    const int top = textTop(render(), white);
    // Also rules out -1, the result when no caption was found.
    ASSERT_GT(top, 0);
    sendEnter(*button);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    const QImage pressed = render();
    // The pressed face is darker, so the search must use the darkened white; against plain white
    // the first row would already differ. The caption sits two pixels lower.
    EXPECT_EQ(textTop(pressed, expected(ColorAdjustLuma(clWhite, -10, false))), top + 2);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    sendLeave(*button);

    button->setColor(clBlue);
    button->setEnabled(false);
    const QImage disabled = render();
    const QColor gray = expected(clGrayText);
    const QColor light = expected(clHighlightText);
    int grays = 0, lights = 0;
    for (int y = 0; y < disabled.height(); ++y)
        for (int x = 0; x < disabled.width(); ++x) {
            // Text edges are smoothed: count pixels close to either colour.
            grays += near(pixel(disabled, x, y), gray, 40);
            lights += near(pixel(disabled, x, y), light, 40);
        }
    EXPECT_GT(grays, 0);
    EXPECT_GT(lights, 0);
    EXPECT_EQ(pixel(disabled, 3, 3), expected(clBlue));
}

TEST_F(PanelBtnTest, PicturesCentredTransparentAndSwappedWhenDisabled)
{
    button->setButtonType(btImage);
    button->setPicture(picture(Qt::red));
    button->setPictureDisabled(picture(Qt::blue));
    const QColor face = expected(2480772);
    // Centred: 100x40 with a 10x10 picture puts it at (45, 15).
    QImage image = render();
    // (45, 15) is the picture's own corner, (46, 16) and (53, 23) are its white pixels (1, 1) and
    // (8, 8), and (44, 15) lies just outside.
    EXPECT_EQ(pixel(image, 45, 15), QColor(Qt::red));
    EXPECT_EQ(pixel(image, 46, 16), face); // the transparent colour
    EXPECT_EQ(pixel(image, 53, 23), face);
    EXPECT_EQ(pixel(image, 44, 15), face);

    sendEnter(*button);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    image = render();
    // A shift of one pixel right and down uncovers the face at the old corner and puts the red
    // corner on (46, 16), where the white pixel was.
    EXPECT_EQ(pixel(image, 45, 15), expected(ColorAdjustLuma(2480772, -10, false)));
    EXPECT_EQ(pixel(image, 46, 16), QColor(Qt::red));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    sendLeave(*button);

    button->setEnabled(false);
    EXPECT_EQ(pixel(render(), 45, 15), QColor(Qt::blue));
    // With no disabled picture the normal one is drawn in its own colour.
    button->setPictureDisabled(QPixmap());
    EXPECT_EQ(pixel(render(), 45, 15), QColor(Qt::red));
}
