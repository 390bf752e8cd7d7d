#pragma once

#include <QMargins>
#include <QStyle>
#include <QWidget>

// The frame the window manager draws around a window. Known once the window
// has been framed; before, a title bar and a border as window managers draw
// them, rather too large than too small.
inline QMargins WindowFrame(const QWidget &window)
{
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    if (outer != inner)
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom());
    const int border = 4;
    return QMargins(border, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
}
