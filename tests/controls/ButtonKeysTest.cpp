// The owner-drawn buttons by keyboard: Tab reaches them, Space or Enter
// clicks them, and a click with the mouse leaves the focus where it was.
#include "controls/LabelBtn.h"
#include "controls/PanelBtn.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Kind
{
    const char *name;
    // A button on the host whose clicks count up `clicks`.
    std::function<QWidget *(QWidget *host, int &clicks)> make;
};

TEST(ButtonKeys, TabReachesEachOwnerDrawnButtonAndSpaceOrEnterClicksIt)
{
    const Kind kinds[] = {
        {"TLabelBtn",
            [](QWidget *host, int &clicks) {
                auto *b = new TLabelBtn(host);
                b->OnClick = [&clicks](QObject *) { ++clicks; };
                return b;
            }},
        {"TPanelBtn",
            [](QWidget *host, int &clicks) {
                auto *b = new TPanelBtn(host);
                b->OnClick = [&clicks](QObject *) { ++clicks; };
                return b;
            }},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        QWidget host;
        int clicks = 0;
        QWidget *button = k.make(&host, clicks);
        button->setGeometry(10, 10, 90, 30);
        auto *edit = new QLineEdit(&host);
        edit->move(10, 50);
        host.show();
        QApplication::setActiveWindow(&host);
        edit->setFocus();

        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
        EXPECT_EQ(clicks, 1);
        EXPECT_TRUE(edit->hasFocus());

        // Unfocused, then focused: a dotted frame two pixels inside the edge.
        const auto frameDots = [button] {
            const QImage image = button->grab().toImage();
            const QRgb face = image.pixel(image.width() / 2, 1);
            int dots = 0;
            for (int x = 4; x < image.width() - 4; ++x)
                dots += image.pixel(x, 2) != face;
            return dots;
        };
        EXPECT_EQ(frameDots(), 0);
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_TRUE(button->hasFocus());
        EXPECT_GT(frameDots(), 10);
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(button, key);
        EXPECT_EQ(clicks, 4);
        QTest::keyClick(button, Qt::Key_A);
        QTest::keyClick(button, Qt::Key_Space, Qt::ControlModifier);
        EXPECT_EQ(clicks, 4);
    }
}

} // namespace
