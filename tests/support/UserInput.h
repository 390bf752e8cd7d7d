#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

// Keys and clicks as a user gives them: keys go to whatever has the focus,
// wherever the program has put it.

inline void keysToFocus(const QString &keys)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClicks(focus, keys);
}

inline void keyToFocus(Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClick(focus, key);
}

// A right-click as the window system delivers it: the press, then the menu
// event on the widget under the pointer, then the release.
inline void rightClick(QWidget *widget, QPoint at)
{
    QTest::mousePress(widget, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &menu);
    QTest::mouseRelease(widget, Qt::RightButton, Qt::NoModifier, at);
}

// A left click on a list's row, where the list draws it.
inline void clickListRow(QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    ASSERT_TRUE(item);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
}
