#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

#include <utility>

// The pictures of the shell: the program's main icon, and, drawn at run
// time, the tool-bar images and the three status icons.

// The program's main icon ("MAINICON"): the pictures of data/icons that the
// menu entry shows too, built into the program.
QIcon programIcon();
// Starts decoding the main icon's pictures on a worker thread, so that the
// start-up goes on meanwhile; programIcon() then waits for them if need be.
void decodeProgramIconAhead();

// A tool-bar image: a rounded tile in the given colour with a glyph on it.
// The image alone may be painted on any thread.
QImage toolBarIconImage(const QString &glyph, const QColor &tile);
QIcon toolBarIcon(const QString &glyph, const QColor &tile);

// Tool-bar images painted ahead on a worker thread while the start-up goes
// on (drawing the first glyph waits for the font set-up). The main thread
// promises them before the worker starts; the worker paints them; from then
// on toolBarIcon hands out a promised image, waiting for the worker if need
// be. Without a promise (or after an empty one) toolBarIcon paints at once.
void promiseToolBarIcons(const QList<std::pair<QString, QColor>> &icons);
bool toolBarIconsPromised();
void paintPromisedToolBarIcons();

// Status icon n: 0 screen unlocked, 1 editable screen, 2 read-only or locked.
QPixmap statusIcon(int n);
