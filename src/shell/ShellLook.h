#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The pictures of the shell, drawn at run time: the program's main icon, the
// tool-bar images and the three status icons.

// The program's main icon ("MAINICON").
QIcon programIcon();

// A tool-bar image: a rounded tile in the given colour with a glyph on it.
QIcon toolBarIcon(const QString &glyph, const QColor &tile);

// Status icon n: 0 screen unlocked, 1 editable screen, 2 read-only or locked.
QPixmap statusIcon(int n);
