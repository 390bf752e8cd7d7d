/*
 * Decides which key presses click a focused button and draws its focus frame.
 */
#include "controls/ButtonKeys.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

bool isClickKey(const QKeyEvent *event)
{
    const int key = event->key();
    return (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

void paintFocusFrame(QWidget *button, QPainter &painter, const QColor &caption)
{
    if (!button->hasFocus())
        return;
    painter.save();
    painter.setPen(QPen(caption, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // On a 100 by 30 button the one-pixel line leaves two pixels free on every side, as drawRect
    // paints one pixel beyond the width and height.
    painter.drawRect(button->rect().adjusted(2, 2, -3, -3));
    painter.restore();
}
