/*
 * Drives a spin box with key, mouse, focus and clipboard events and checks the value, text and
 * beeps that follow. The fixture gives each test a box of its own, shown and focused before the
 * first key. Tests set limits, step or editor mode first, then act as a user would. Value() and
 * text() are then compared, since the number reported and the number displayed have to agree.
 */
#include "controls/WinSpinEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class SpinEditTest : public ::testing::Test
{
protected:
    // Processing the events here delivers the show and focus events before a test sends its first
    // key.
    void SetUp() override
    {
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        QApplication::processEvents();
    }
    // Sends a press and a release for each character, so the box judges each intermediate text:
    // "-300" passes through "-", "-3" and "-30".
    void type(const QString &keys) { QTest::keyClicks(&edit, keys); }

    TWinSpinEdit edit;
};

TEST_F(SpinEditTest, NewBoxShowsZero)
{
    TWinSpinEdit fresh;
    fresh.setObjectName(QStringLiteral("WinSpinEdit9"));
    EXPECT_EQ(fresh.text(), QStringLiteral("0"));
    EXPECT_EQ(fresh.Value(), 0);
    EXPECT_EQ(fresh.Increment(), 1);
    EXPECT_TRUE(fresh.EditorEnabled());
}

TEST_F(SpinEditTest, RangeIsKeptWhileTypingAndByTheArrows)
{
    edit.SetMinValue(1);
    edit.SetMaxValue(5);
    edit.SetValue(3);
    // The selection makes the next key replace the 3; otherwise the 9 would join the digits
    // already there.
    edit.selectAll();
    type(QStringLiteral("9"));
    EXPECT_EQ(edit.text(), QStringLiteral("5"));
    edit.selectAll();
    type(QStringLiteral("0"));
    EXPECT_EQ(edit.text(), QStringLiteral("1"));

    edit.SetValue(1);
    QTest::mouseClick(edit.downButton(), Qt::LeftButton);
    EXPECT_EQ(edit.Value(), 1);
    QTest::mouseClick(edit.upButton(), Qt::LeftButton);
    EXPECT_EQ(edit.Value(), 2);
    // From 2, four steps would reach 6; the upper limit holds the value at 5.
    QTest::keyClick(&edit, Qt::Key_Up);
    QTest::keyClick(&edit, Qt::Key_Up);
    QTest::keyClick(&edit, Qt::Key_Up);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.Value(), 5);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.Value(), 4);

    // Deleting the whole text brings the lower limit back, selected.
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("1"));
    EXPECT_EQ(edit.selectedText(), QStringLiteral("1"));

    // Leaving the box limits a value set beyond the range.
    edit.setText(QStringLiteral("9"));
    // The event is sent straight to the box, so no second widget is needed to take the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.text(), QStringLiteral("5"));
}

TEST_F(SpinEditTest, WithoutRangeValuesStayAsTypedAndArrowsRunFreely)
{
    edit.SetIncrement(10);
    edit.selectAll();
    type(QStringLiteral("-300"));
    EXPECT_EQ(edit.text(), QStringLiteral("-300"));
    EXPECT_EQ(edit.Value(), -300);
    // The top of the signed 16-bit range; one step of 10 down gives 32757.
    edit.SetValue(32767);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.Value(), 32757);
    edit.SetValue(-5);
    QTest::mouseClick(edit.downButton(), Qt::LeftButton);
    EXPECT_EQ(edit.Value(), -15);
}

TEST_F(SpinEditTest, TextsThatAreNoSixteenBitNumberReadAsMinValue)
{
    edit.SetMinValue(2);
    edit.SetMaxValue(9);
    // 40000 and -32769 are whole numbers, but lie outside -32768 to 32767.
    const char *texts[] = {"abc", "40000", "-32769", "", "1.5"};
    for (const char *t : texts) {
        edit.setText(QString::fromLatin1(t));
        EXPECT_EQ(edit.Value(), 2) << t;
        EXPECT_EQ(edit.text(), QStringLiteral("2")) << t;
    }
    // The lowest 16-bit number is still a number, so Value() returns it even below the minimum of
    // 2; it is CheckValue() that applies the limits.
    edit.setText(QStringLiteral("-32768"));
    EXPECT_EQ(edit.Value(), -32768);
    EXPECT_EQ(edit.CheckValue(-32768), 2);
    EXPECT_EQ(edit.CheckValue(10), 9);
    // Both limits at 0 switch the range off, so CheckValue() returns -32768 unchanged.
    edit.SetMinValue(0);
    edit.SetMaxValue(0);
    EXPECT_EQ(edit.CheckValue(-32768), -32768);
}

TEST_F(SpinEditTest, RefusedKeysBeep)
{
    QSignalSpy beeps(&edit, &TWinSpinEdit::beeped);
    edit.SetValue(12);
    // Moves the cursor behind the text without selecting, so an accepted key would not replace the
    // 12.
    edit.end(false);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(beeps.count(), 1);
    type(QStringLiteral("x"));
    EXPECT_EQ(beeps.count(), 2);
    EXPECT_EQ(edit.text(), QStringLiteral("12"));
    type(QStringLiteral("+-."));
    EXPECT_EQ(beeps.count(), 2); // signs and the decimal point are accepted keys

    // A read-only box beeps on the arrows and the Up and Down keys.
    edit.SetValue(7);
    edit.setReadOnly(true);
    beeps.clear();
    QTest::keyClick(&edit, Qt::Key_Up);
    QTest::keyClick(&edit, Qt::Key_Down);
    QTest::mouseClick(edit.upButton(), Qt::LeftButton);
    EXPECT_EQ(beeps.count(), 3);
    EXPECT_EQ(edit.Value(), 7);
}

TEST_F(SpinEditTest, EditorDisabledLeavesOnlyTheArrows)
{
    QSignalSpy beeps(&edit, &TWinSpinEdit::beeped);
    edit.SetEditorEnabled(false);
    edit.SetValue(4);
    edit.end(false);
    // The digit and the Backspace are refused with one beep each, which gives the count of 2.
    type(QStringLiteral("7"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("4"));
    EXPECT_EQ(beeps.count(), 2);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.Value(), 5);

    QApplication::clipboard()->setText(QStringLiteral("99"));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("5"));

    // The same paste now works, which shows that the 5 stayed before because of the editor mode
    // and not because the shortcut failed to arrive.
    edit.SetEditorEnabled(true);
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("99"));
}

} // namespace
