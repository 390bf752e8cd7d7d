/*
 * Puts a live grid in its own window so tests can send it mouse clicks and compare what it paints.
 * Cell rectangles, clicks and grabbed images all use the viewport's coordinates, so a point from
 * CellRect can be looked up directly in an image.
 */
#pragma once

#include "controls/StrGridEx.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <memory>

// A shown grid on the offscreen platform, with helpers to click cells and
// read painted pixels.
struct ShownGrid
{
    std::unique_ptr<QWidget> window;
    // Deleted by window, its Qt parent.
    TStrGridEx *grid = nullptr;

    explicit ShownGrid(QSize size = QSize(420, 260), QPoint at = QPoint(10, 10))
        : window(std::make_unique<QWidget>())
    {
        window->setGeometry(QRect(at, size));
        grid = new TStrGridEx(window.get());
        grid->setObjectName(QStringLiteral("StrGridEx1"));
        grid->setGeometry(0, 0, size.width(), size.height());
        window->show();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowExposed(window.get());
    }

    QPoint centreOf(int col, int row) const { return grid->CellRect(col, row).center(); }
    void click(int col, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) const
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, centreOf(col, row));
    }
    // RGB32 has no alpha, so pixels compare as plain colours.
    QImage image() const { return grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    TColor pixel(const QImage &img, QPoint p) const { return fromQColor(QColor(img.pixel(p))); }
};
