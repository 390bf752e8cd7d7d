#pragma once

// Rendering helpers shared by the tests of the painted controls.
#include "core/WinColors.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <memory>

// A host whose magenta background shows wherever a control paints nothing.
struct PaintHost {
    PaintHost()
    {
        host = std::make_unique<QWidget>();
        host->setAutoFillBackground(true);
        QPalette pal = host->palette();
        pal.setColor(QPalette::Window, background());
        host->setPalette(pal);
        host->resize(400, 200);
    }
    static QColor background() { return QColor(255, 0, 255); }
    // The control's area of the host, as painted.
    QImage render(QWidget &control) const
    {
        return host->grab(control.geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    std::unique_ptr<QWidget> host;
};

inline QColor pixel(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

inline QColor expected(TColor color)
{
    return toQColor(ColorToRGB(color));
}

inline void sendEnter(QWidget &w)
{
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&w, &e);
}

inline void sendLeave(QWidget &w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
}

// Number of pixels in rect that differ from the colour.
inline int countOther(const QImage &image, const QRect &rect, const QColor &color)
{
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += QColor(image.pixel(x, y)) != color;
    return n;
}

// Within tol of another colour on every channel.
inline bool near(const QColor &a, const QColor &b, int tol = 3)
{
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}
