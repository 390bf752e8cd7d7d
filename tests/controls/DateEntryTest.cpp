// The date box that takes a whole typed date: what it reads, and typing over
// the selected text with the keyboard as a user does.
#include "controls/DateEntry.h"

#include "support/ScriptedResponder.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(DateEntry, ReadsWholeTypedDates)
{
    const QDate base(2026, 5, 31);
    struct Case
    {
        const char *text;
        bool month, day;
        QDate expected; // invalid: refused
    };
    const Case cases[] = {
        {"1990/04/01", true, true, QDate(1990, 4, 1)},
        {"1990/4/1", true, true, QDate(1990, 4, 1)},
        {"1990-12-31", true, true, QDate(1990, 12, 31)},
        {"1990年4月1日", true, true, QDate(1990, 4, 1)},
        {"19900401", true, true, QDate(1990, 4, 1)},
        {" 2024/02/29 ", true, true, QDate(2024, 2, 29)},
        {"2023/02/29", true, true, QDate()}, // no such day
        {"1990/13/01", true, true, QDate()},
        {"90/04/01", true, true, QDate()}, // the year is typed whole
        {"1990/04", true, true, QDate()},
        {"1990/04/01/02", true, true, QDate()},
        {"1990040", true, true, QDate()},
        {"1990/0a/01", true, true, QDate()},
        {"", true, true, QDate()},
        // A month box keeps the day it had, within the month.
        {"2024/02", true, false, QDate(2024, 2, 29)},
        {"202404", true, false, QDate(2024, 4, 30)},
        {"2024年04月度", true, false, QDate(2024, 4, 30)},
        {"2024/04/01", true, false, QDate()},
        // A year box keeps month and day.
        {"2024", false, false, QDate(2024, 5, 31)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseTypedDate(QString::fromUtf8(c.text), c.month, c.day, base), c.expected) << c.text;
}

class DateEntryTyping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        box = new TDateEntry(&window);
        box->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        box->setMinimumDate(QDate(1900, 1, 1));
        box->setDate(QDate(2026, 5, 20));
        next = new QLineEdit(&window);
        layout->addWidget(box);
        layout->addWidget(next);
        window.show();
        QApplication::setActiveWindow(&window);
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    // Selects the whole text, types over it and presses `key`.
    void typeOver(const QString &text, Qt::Key key = Qt::Key_Tab)
    {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, key);
        QApplication::processEvents();
    }

    ScriptedResponder responder;
    QWidget window;
    TDateEntry *box = nullptr;
    QLineEdit *next = nullptr;
};

TEST_F(DateEntryTyping, TypedDateIsTakenOnTabEnterAndLeaving)
{
    typeOver(QStringLiteral("1990/04/01"));
    EXPECT_EQ(box->date(), QDate(1990, 4, 1));
    EXPECT_EQ(box->text(), QStringLiteral("1990/04/01"));
    EXPECT_TRUE(next->hasFocus());

    box->setFocus(Qt::TabFocusReason);
    typeOver(QStringLiteral("19851130"), Qt::Key_Return);
    EXPECT_EQ(box->date(), QDate(1985, 11, 30));
    EXPECT_TRUE(box->hasFocus());

    // Entering by Tab selects the whole date, so typing replaces it.
    next->setFocus(Qt::TabFocusReason);
    QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClicks(box, QStringLiteral("2001/2/3"));
    next->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(box->date(), QDate(2001, 2, 3));
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_F(DateEntryTyping, BadTextIsRefusedWithAMessageAndTheDateStays)
{
    typeOver(QStringLiteral("1990/13/01"));
    EXPECT_EQ(box->date(), QDate(2026, 5, 20));
    EXPECT_EQ(box->text(), QStringLiteral("2026/05/20"));
    EXPECT_TRUE(box->hasFocus()); // corrected where it was typed
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_TRUE(responder.lastText().contains(QStringLiteral("'1990/13/01' は有効な日付ではありません。")));
    EXPECT_TRUE(responder.lastText().contains(QStringLiteral("yyyy/mm/dd")));

    typeOver(QStringLiteral("1850/01/01"));
    EXPECT_EQ(box->date(), QDate(2026, 5, 20));
    EXPECT_TRUE(responder.lastText().contains(QStringLiteral("1900/01/01～")));

    // Backspace corrects, Esc gives the date back untouched.
    typeOver(QStringLiteral("1990/04/011"), Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(box->date(), QDate(1990, 4, 1));
    box->setFocus(Qt::TabFocusReason);
    typeOver(QStringLiteral("2011/11/11"), Qt::Key_Escape);
    EXPECT_EQ(box->text(), QStringLiteral("1990/04/01"));
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(box->date(), QDate(1990, 4, 1));
    EXPECT_EQ(responder.shown().size(), 2);
}

// A click puts the caret in the text without selecting: the digits typed
// then are a whole date as well, never refused key by key without a word.
TEST_F(DateEntryTyping, DigitsTypedAfterAPlainClickAreAWholeDate)
{
    QLineEdit *text = box->findChild<QLineEdit *>();
    ASSERT_TRUE(text);
    const QPoint inText(text->width() / 3, text->height() / 2);
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, inText);
    ASSERT_FALSE(text->hasSelectedText());
    QTest::keyClicks(box, QStringLiteral("1990/04/01"));
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(box->date(), QDate(1990, 4, 1));
    EXPECT_TRUE(responder.shown().isEmpty());

    // Only the day typed: said so, and the date stays.
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, QPoint(text->width() - 4, text->height() / 2));
    ASSERT_TRUE(box->hasFocus());
    ASSERT_FALSE(text->hasSelectedText());
    QTest::keyClicks(box, QStringLiteral("05"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->date(), QDate(1990, 4, 1));
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_TRUE(responder.lastText().contains(QStringLiteral("'05' は有効な日付ではありません。")));
}

} // namespace
