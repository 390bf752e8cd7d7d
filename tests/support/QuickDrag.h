#pragma once

#include "controls/StrGridEx.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

// A quick drag along a grid row as a fast hand makes it: the press on the
// first cell's centre, mouse moves `step` pixels apart (wider than a cell,
// so that no move lands on some of the cells passed), the last on the last
// cell's centre, and the release there.
inline void QuickDragAlongRow(
    TStrGridEx *grid, int row, int firstCol, int lastCol, int step, Qt::MouseButton button = Qt::LeftButton)
{
    const QRect first = grid->CellRect(firstCol, row);
    const QRect last = grid->CellRect(lastCol, row);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(last.isEmpty());
    QWidget *viewport = grid->viewport();
    auto send = [viewport](QEvent::Type type, const QPointF &at, Qt::MouseButton changed, Qt::MouseButtons held) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), changed, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    const QPointF from = first.center();
    const QPointF to = last.center();
    send(QEvent::MouseButtonPress, from, button, button);
    const qreal direction = to.x() >= from.x() ? 1 : -1;
    for (qreal x = from.x() + direction * step; direction * (to.x() - x) > 0; x += direction * step)
        send(QEvent::MouseMove, QPointF(x, from.y()), Qt::NoButton, button);
    send(QEvent::MouseMove, to, Qt::NoButton, button);
    send(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}
