#pragma once

class QColor;
class QKeyEvent;
class QPainter;
class QWidget;

// The owner-drawn buttons are reached by Tab (a click leaves the focus
// where it was): Space or Enter clicks the one that has the focus, which
// shows a dotted frame inside its edge in its caption's colour, seen on
// any face.
bool isClickKey(const QKeyEvent *event);
void paintFocusFrame(QWidget *button, QPainter &painter, const QColor &caption);
