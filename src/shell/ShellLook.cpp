/*
 * Supplies the shell's pictures, with slow work done ahead on other threads where the start-up
 * asked for it. The work is split at QImage: a worker produces images, and programIcon and
 * toolBarIcon turn them into pixmaps. The main icon is handed over through a future, the tool-bar
 * images through a record under a mutex, in the order promise, paint, fetch. Either is made on the
 * spot when nothing was prepared.
 */
#include "shell/ShellLook.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QWaitCondition>

#include <future>

// Outside any namespace, as Qt's resource initialiser has to be.
static void initProgramIconResource()
{
    Q_INIT_RESOURCE(programicon);
}

namespace {

// The pictures of the main icon, one for each size the window system may
// ask for. Decoding them is a thread's own work (only the pixmaps made of
// them belong to the GUI thread).
QList<QImage> decodeProgramIcon()
{
    QList<QImage> pictures;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        pictures << QImage(QStringLiteral(":/icon/%1.png").arg(size));
    return pictures;
}

std::future<QList<QImage>> &programIconAhead()
{
    static std::future<QList<QImage>> pictures;
    return pictures;
}

} // namespace

void decodeProgramIconAhead()
{
    initProgramIconResource();
    // A valid future means the pictures are being decoded or wait to be taken, so a repeated call
    // starts no second thread.
    if (!programIconAhead().valid())
        programIconAhead() = std::async(std::launch::async, decodeProgramIcon);
}

QIcon programIcon()
{
    // Built once and kept, because get() blocks until the pictures are there and leaves the future
    // empty.
    static const QIcon icon = [] {
        initProgramIconResource();
        std::future<QList<QImage>> &ahead = programIconAhead();
        QIcon sizes;
        for (const QImage &picture : ahead.valid() ? ahead.get() : decodeProgramIcon())
            sizes.addPixmap(QPixmap::fromImage(picture));
        return sizes;
    }();
    return icon;
}

QImage toolBarIconImage(const QString &glyph, const QColor &tile)
{
    // The format a transparent-filled pixmap paints in, so that the image
    // is the one a pixmap painted here would hold.
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(tile.darker(140));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
    QFont f = p.font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, glyph);
    return image;
}

namespace {

// Shared by the promising, painting and fetching threads, and touched only with the mutex held.
// Once done is set, images.at(i) is the picture of icons.at(i).
struct IconsAhead
{
    QMutex mutex;
    QWaitCondition painted;
    bool promised = false;
    bool done = false;
    QList<std::pair<QString, QColor>> icons;
    QList<QImage> images;
};

IconsAhead &iconsAhead()
{
    static IconsAhead ahead;
    return ahead;
}

} // namespace

void promiseToolBarIcons(const QList<std::pair<QString, QColor>> &icons)
{
    IconsAhead &a = iconsAhead();
    QMutexLocker lock(&a.mutex);
    // An empty list takes the promise back; clearing done as well keeps a new promise from being
    // answered with old images.
    a.promised = !icons.isEmpty();
    a.done = false;
    a.icons = icons;
    a.images.clear();
}

bool toolBarIconsPromised()
{
    IconsAhead &a = iconsAhead();
    QMutexLocker lock(&a.mutex);
    return a.promised;
}

void paintPromisedToolBarIcons()
{
    IconsAhead &a = iconsAhead();
    // Copied so that the painting below runs without the lock and other callers can get in
    // meanwhile.
    QList<std::pair<QString, QColor>> icons;
    {
        QMutexLocker lock(&a.mutex);
        if (!a.promised || a.done)
            return;
        icons = a.icons;
    }
    QList<QImage> images;
    for (const auto &[glyph, tile] : icons)
        images << toolBarIconImage(glyph, tile);
    // Images and flag change under one lock, so a woken waiter that sees done also finds the
    // images complete.
    QMutexLocker lock(&a.mutex);
    a.images = std::move(images);
    a.done = true;
    a.painted.wakeAll();
}

QIcon toolBarIcon(const QString &glyph, const QColor &tile)
{
    IconsAhead &a = iconsAhead();
    {
        QMutexLocker lock(&a.mutex);
        if (a.promised) {
            // Waiting gives up the mutex, which the worker needs to store its images. A wake-up
            // proves nothing by itself, so done is tested again. A promise that is never painted
            // would block here.
            while (!a.done)
                a.painted.wait(&a.mutex);
            for (qsizetype i = 0; i < a.icons.size(); ++i)
                if (a.icons.at(i).first == glyph && a.icons.at(i).second == tile)
                    return QIcon(QPixmap::fromImage(a.images.at(i)));
        }
    }
    // Reached without a promise, or for a glyph and colour that were not in it.
    return QIcon(QPixmap::fromImage(toolBarIconImage(glyph, tile)));
}

QPixmap statusIcon(int n)
{
    QPixmap pm(17, 17);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (n) {
    case 0: { // open padlock
        p.setPen(QPen(QColor(90, 90, 90), 1.6));
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half. It ends
        // at mid-height, y = 1 + 9 / 2 = 5.5, and only the right leg goes on from there, leaving
        // the shackle open.
        p.drawArc(QRectF(5, 1, 7, 9), 0, 180 * 16);
        p.drawLine(QPointF(12, 5.5), QPointF(12, 7.5));
        p.setBrush(QColor(230, 180, 40));
        p.drawRoundedRect(QRectF(2.5, 8, 12, 8), 1.5, 1.5);
        break;
    }
    case 1: { // pencil: the screen may be edited
        p.setPen(QPen(QColor(40, 90, 160), 1));
        p.setBrush(QColor(80, 150, 230));
        QPainterPath path;
        path.moveTo(3, 14);
        path.lineTo(4, 10);
        path.lineTo(12, 2);
        path.lineTo(15, 5);
        path.lineTo(7, 13);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    default: { // closed padlock: read-only or locked
        p.setPen(QPen(QColor(90, 90, 90), 1.6));
        p.drawArc(QRectF(4.5, 1, 8, 10), 0, 180 * 16);
        p.drawLine(QPointF(4.5, 6), QPointF(4.5, 8));
        p.drawLine(QPointF(12.5, 6), QPointF(12.5, 8));
        p.setBrush(QColor(200, 60, 60));
        p.drawRoundedRect(QRectF(2.5, 8, 12, 8), 1.5, 1.5);
        break;
    }
    }
    return pm;
}
