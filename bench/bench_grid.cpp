// Fills a 200-row x 150-column grid and paints it offscreen, printing the
// time of one full repaint.
#include "controls/StrGridEx.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TStrGridEx grid;
    grid.setColCount(150);
    grid.setRowCount(200);
    grid.setDefaultColWidth(24);
    grid.setDefaultRowHeight(18);
    grid.setGridStyle(mgsStriped);
    grid.setGradationStyle(gdGradRect);
    grid.setFixAutoNum(true);
    for (int c = 1; c < 150; c += 7)
        grid.GridColumns()->GetItem(c)->setDisplayMask(QStringLiteral("#,##0.0"));
    grid.GridColumns()->GetItem(2)->setButtonStyle(cbsCheckBox);
    QElapsedTimer fill;
    fill.start();
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 150; ++c)
            grid.setCells(c, r, (c % 3) ? QString::number(r * 150 + c) : QStringLiteral("文字%1").arg(c));
    const double fillMs = fill.nsecsElapsed() / 1e6;
    // A time-bar style handler painting over every data cell.
    grid.OnDrawCell = [](TStrGridEx *, QPainter &canvas, int c, int r, const QRect &rect, TGridDrawState state) {
        if (!(state & gdFixed) && (c + r) % 5 == 0)
            canvas.fillRect(rect.adjusted(0, 4, 0, -4), QColor(255, 200, 0));
    };
    // Big enough to show every cell at once: a full repaint of 30,000 cells.
    const int width = 150 * 25 + 4;
    const int height = 200 * 19 + 4;
    grid.resize(width, height);
    grid.show();

    QImage target(grid.viewport()->size(), QImage::Format_RGB32);
    const int rounds = 10;
    grid.viewport()->render(&target); // warm-up
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        grid.viewport()->render(&target);
    const double perRepaint = timer.nsecsElapsed() / 1e6 / rounds;
    std::printf("grid 200 rows x 150 columns: fill %.1f ms, full repaint %.2f ms (%d x %d px, mean of %d)\n", fillMs,
        perRepaint, target.width(), target.height(), rounds);

    // The usual case: a screen-sized window over the same grid.
    grid.resize(1280, 800);
    QImage screen(grid.viewport()->size(), QImage::Format_RGB32);
    grid.viewport()->render(&screen);
    timer.restart();
    for (int i = 0; i < rounds; ++i)
        grid.viewport()->render(&screen);
    std::printf(
        "grid 200 rows x 150 columns in a 1280 x 800 window: repaint %.2f ms\n", timer.nsecsElapsed() / 1e6 / rounds);
    return 0;
}
