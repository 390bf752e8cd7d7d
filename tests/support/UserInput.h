#pragma once

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QStringList>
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

// Types text into a line edit as key events, one a character, so that the
// edit's own signals and validator run (characters beyond ASCII too). With
// clear, the edit takes the focus and its old text is selected and deleted
// first.
inline void typeInto(QLineEdit *edit, const QString &text, bool clear = true)
{
    if (clear) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
    }
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
    }
}

// The texts a combo box offers, in their order.
inline QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Picks the item with that text as the user does: it becomes current, then
// the box says it was activated.
inline void chooseItem(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// A mouse event on the centre of a grid's cell as the window system gives
// it: a press, a move or a release, with the buttons held after it and the
// modifiers. The cell has to be on the screen.
template<typename Grid>
void mouseOnCell(Grid *grid, QEvent::Type type, int col, int row, Qt::MouseButton button, Qt::MouseButtons held,
    Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QRect rect = grid->CellRect(col, row);
    ASSERT_FALSE(rect.isEmpty()) << col << "," << row;
    const QPointF at = rect.center();
    QMouseEvent event(type, at, grid->viewport()->mapToGlobal(at), button, held, mods);
    QApplication::sendEvent(grid->viewport(), &event);
}

// A click on the centre of a grid's cell: the press, then the release.
template<typename Grid>
void clickCell(
    Grid *grid, int col, int row, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    mouseOnCell(grid, QEvent::MouseButtonPress, col, row, button, button, mods);
    mouseOnCell(grid, QEvent::MouseButtonRelease, col, row, button, Qt::NoButton, mods);
}

// A left click on a list's row, where the list draws it.
inline void clickListRow(QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    ASSERT_TRUE(item);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
}

// Moves a list to another row: by a click on the row, or by the list's own
// change of its current row (as the keys or the program change it); then the
// events it brings run.
inline void moveListToRow(QListWidget *list, int row, bool byClick)
{
    if (byClick)
        clickListRow(list, row);
    else
        list->setCurrentRow(row);
    QApplication::processEvents();
}

// Whether a list has that row current and it alone highlighted.
inline ::testing::AssertionResult listStaysOnRow(const QListWidget *list, int row)
{
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (list->currentRow() == row && selected.size() == 1 && selected.first() == list->item(row))
        return ::testing::AssertionSuccess();
    QStringList highlighted;
    for (const QListWidgetItem *item : selected)
        highlighted << QString::number(list->row(item));
    return ::testing::AssertionFailure() << "current row " << list->currentRow() << ", highlighted rows ["
                                         << highlighted.join(QLatin1Char(',')).toStdString() << "], wanted row " << row;
}
