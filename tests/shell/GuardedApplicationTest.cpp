/*
 * Checks that DeliverEventGuarded turns an exception escaping a widget's handler into one error
 * box and a false result, and passes ordinary events through. Each test gives a ThrowingWidget its
 * press action and delivers one press. A ScriptedResponder, set up before delivery, records the
 * boxes shown.
 */
#include "shell/GuardedApplication.h"

#include "platform/Exceptions.h"
#include "support/ScriptedResponder.h"

#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A widget whose mouse handler lets an exception out, as a handler that
// forgot to catch a failed read would.
class ThrowingWidget : public QWidget
{
public:
    // Set this before any press: calling an empty std::function throws std::bad_function_call.
    std::function<void()> onPress;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        // Counted before the call, as a throw from onPress would skip anything after it.
        ++presses;
        onPress();
    }
};

QMouseEvent press()
{
    return QMouseEvent(
        QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
}

TEST(GuardedApplicationTest, AnExceptionLeftOutOfAHandlerEndsInTheErrorBoxAndTheProgramGoesOn)
{
    struct Case
    {
        std::function<void()> raise;
        QString shown;
    };
    // A std::exception shows its what() text, "abc"; 42 carries no text, so a general message
    // stands in.
    const Case cases[] = {
        {[] { throw EEngineError(11287, QStringLiteral("login")); },
            QStringLiteral("提供されたログイン情報は無効です。")},
        {[] { throw std::runtime_error("abc"); }, QStringLiteral("abc")},
        {[] { throw 42; }, QStringLiteral("予期しないエラーが発生しました。")},
    };
    for (const Case &c : cases) {
        ThrowingWidget w;
        w.onPress = c.raise;
        ScriptedResponder responder;
        responder.answer(Dialogs::mrOk);
        QMouseEvent event = press();
        EXPECT_FALSE(DeliverEventGuarded(&w, &event));
        EXPECT_EQ(w.presses, 1);
        // ASSERT ends the test here unless exactly one box was recorded, so lastText() has a text
        // to give.
        ASSERT_EQ(responder.shown().size(), 1);
        EXPECT_EQ(responder.lastText(), c.shown);
    }
}

TEST(GuardedApplicationTest, EventsWithoutErrorsAreDeliveredAsUsual)
{
    ThrowingWidget w;
    w.onPress = [] {};
    ScriptedResponder responder;
    QMouseEvent event = press();
    DeliverEventGuarded(&w, &event);
    EXPECT_EQ(w.presses, 1);
    EXPECT_TRUE(responder.shown().isEmpty());
}

} // namespace
