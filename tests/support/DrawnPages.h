#pragma once

#include "controls/PrevX.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

// What a report drew on the pages of a page recorder, read back in the
// report's own page units (0.1 mm or 1 mm from the paper's top-left corner,
// shifted by the recorder's margins, as the report drew them), so that report
// tests compare texts and positions instead of pixels.

struct DrawnItem
{
    enum Kind { Text, Line, Rect, Shape, Image };
    Kind kind = Text;
    // Text: the text run as drawn (a run of a vertical "@" font comes char
    // by char, each with its own angle).
    QString text;
    // Text: the top-left corner of the run's box, where TextOut places it,
    // and its baseline start. Line: the two ends.
    QPointF pos;
    QPointF baseline;
    QLineF line;
    // Rect, Image: the rectangle; Shape (polygons, paths, ellipses): the
    // bounding box; Text: the box of the run before any rotation.
    QRectF rect;
    // Text rotation in degrees, counter-clockwise (the escapement of a
    // rotated run).
    double angle = 0;
    QString fontFamily;
    double fontPoints = 0; // at the printer's resolution
    bool bold = false;
    QColor color; // the pen's colour (for texts, the text colour)
    double penWidth = 0; // in page units; 0 for a cosmetic or hairline pen
    bool noPen = false;
    QBrush brush; // the fill of Rect and Shape items
};

struct DrawnPage
{
    QList<DrawnItem> items;

    QList<DrawnItem> ofKind(DrawnItem::Kind kind) const
    {
        QList<DrawnItem> out;
        for (const DrawnItem &i : items)
            if (i.kind == kind)
                out.append(i);
        return out;
    }
    // The texts in drawing order.
    QStringList texts() const
    {
        QStringList out;
        for (const DrawnItem &i : items)
            if (i.kind == DrawnItem::Text)
                out.append(i.text);
        return out;
    }
    // The first text run equal to text, or nullptr.
    const DrawnItem *findText(const QString &text) const
    {
        for (const DrawnItem &i : items)
            if (i.kind == DrawnItem::Text && i.text == text)
                return &i;
        return nullptr;
    }
    // The texts whose top-left corner lies in the given band of y values,
    // sorted from left to right: one printed line of a report.
    QStringList textsInRow(double yFrom, double yTo) const
    {
        QList<DrawnItem> row;
        for (const DrawnItem &i : items)
            if (i.kind == DrawnItem::Text && i.pos.y() >= yFrom && i.pos.y() < yTo)
                row.append(i);
        std::stable_sort(
            row.begin(), row.end(), [](const DrawnItem &a, const DrawnItem &b) { return a.pos.x() < b.pos.x(); });
        QStringList out;
        for (const DrawnItem &i : row)
            out.append(i.text);
        return out;
    }
};

inline std::ostream &operator<<(std::ostream &os, const DrawnItem &i)
{
    static const char *const kinds[] = {"text", "line", "rect", "shape", "image"};
    os << kinds[i.kind];
    switch (i.kind) {
    case DrawnItem::Text:
        os << " \"" << i.text.toStdString() << "\" at " << i.pos.x() << "," << i.pos.y();
        break;
    case DrawnItem::Line:
        os << " " << i.line.x1() << "," << i.line.y1() << " - " << i.line.x2() << "," << i.line.y2();
        break;
    default:
        os << " " << i.rect.x() << "," << i.rect.y() << " " << i.rect.width() << "x" << i.rect.height();
        break;
    }
    return os;
}

namespace DrawnPagesDetail {

// A paint engine that keeps what it is asked to draw, mapped through the
// painter's transformation (set up so that it ends in page units).
class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) { }

    DrawnPage page;

    // The painter's own state (transformation, pen, brush) is read when an
    // item comes, so no state needs keeping here.
    void updateState(const QPaintEngineState &) override { }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    using QPaintEngine::drawEllipse;
    using QPaintEngine::drawLines;
    using QPaintEngine::drawPoints;
    using QPaintEngine::drawPolygon;
    using QPaintEngine::drawRects;

    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            DrawnItem item = styled(DrawnItem::Rect);
            item.rect = transform().mapRect(rects[i]);
            page.items.append(item);
        }
    }
    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            DrawnItem item = styled(DrawnItem::Line);
            item.line = transform().map(lines[i]);
            page.items.append(item);
        }
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        const QPolygonF polygon = transform().map(QPolygonF(QList<QPointF>(points, points + count)));
        // A polyline of one segment is a line, as MoveTo/LineTo draw it.
        if (mode == PolylineMode && count == 2) {
            DrawnItem item = styled(DrawnItem::Line);
            item.line = QLineF(polygon.at(0), polygon.at(1));
            page.items.append(item);
            return;
        }
        shape(polygon);
    }
    void drawPath(const QPainterPath &path) override
    {
        const QList<QPolygonF> polygons = transform().map(path).toSubpathPolygons();
        if (polygons.size() == 1) {
            shape(polygons.at(0));
            return;
        }
        DrawnItem item = styled(DrawnItem::Shape);
        item.rect = transform().map(path).boundingRect();
        page.items.append(item);
    }
    void drawEllipse(const QRectF &rect) override
    {
        DrawnItem item = styled(DrawnItem::Shape);
        item.rect = transform().mapRect(rect);
        page.items.append(item);
    }
    void drawPoints(const QPointF *points, int count) override
    {
        for (int i = 0; i < count; ++i) {
            DrawnItem item = styled(DrawnItem::Shape);
            item.rect = QRectF(transform().map(points[i]), QSizeF());
            page.items.append(item);
        }
    }
    void drawTextItem(const QPointF &p, const QTextItem &textItem) override
    {
        DrawnItem item = styled(DrawnItem::Text);
        const QFont font = textItem.font();
        const QFontMetricsF fm(font);
        item.text = textItem.text();
        item.baseline = transform().map(p);
        item.pos = transform().map(QPointF(p.x(), p.y() - fm.ascent()));
        const double scale = std::sqrt(std::abs(transform().determinant()));
        item.rect = QRectF(item.pos, QSizeF(fm.horizontalAdvance(item.text) * scale, fm.height() * scale));
        item.angle = std::round(-std::atan2(transform().m12(), transform().m11()) * 1800 / std::numbers::pi) / 10 + 0.0;
        item.fontFamily = font.family();
        item.fontPoints = font.pixelSize() > 0 ? font.pixelSize() * 72.0 / m_dpiY : font.pointSizeF();
        item.bold = font.bold();
        page.items.append(item);
    }
    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override { image(r); }
    void drawImage(const QRectF &r, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { image(r); }
    void drawTiledPixmap(const QRectF &r, const QPixmap &, const QPointF &) override { image(r); }

    void setDpiY(int dpi) { m_dpiY = dpi > 0 ? dpi : 72; }

private:
    QTransform transform() const { return painter()->combinedTransform(); }
    DrawnItem styled(DrawnItem::Kind kind) const
    {
        const QPen pen = painter()->pen();
        DrawnItem item;
        item.kind = kind;
        item.color = pen.color();
        item.noPen = pen.style() == Qt::NoPen;
        item.penWidth = pen.isCosmetic() ? 0 : pen.widthF() * std::sqrt(std::abs(transform().determinant()));
        item.brush = painter()->brush();
        return item;
    }
    // A filled rectangle may reach the engine as a polygon or a path; it
    // counts as a rectangle when all its corners are those of its bounds.
    void shape(const QPolygonF &polygon)
    {
        const QRectF bounds = polygon.boundingRect();
        auto near = [](double a, double b) { return std::abs(a - b) < 1e-3; };
        bool rectangle = polygon.size() == 4 || (polygon.size() == 5 && polygon.isClosed());
        for (const QPointF &p : polygon)
            rectangle = rectangle && (near(p.x(), bounds.left()) || near(p.x(), bounds.right()))
                && (near(p.y(), bounds.top()) || near(p.y(), bounds.bottom()));
        DrawnItem item = styled(rectangle ? DrawnItem::Rect : DrawnItem::Shape);
        item.rect = bounds;
        page.items.append(item);
    }
    void image(const QRectF &r)
    {
        DrawnItem item = styled(DrawnItem::Image);
        item.rect = transform().mapRect(r);
        page.items.append(item);
    }

    int m_dpiY = 72;
};

class RecordingDevice : public QPaintDevice
{
public:
    RecordingDevice(RecordingEngine *engine, const Printers::Metrics &m) : m_engine(engine), m_metrics(m) { }
    QPaintEngine *paintEngine() const override { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        const bool vertical
            = metric == PdmHeight || metric == PdmHeightMM || metric == PdmDpiY || metric == PdmPhysicalDpiY;
        const int dpi = vertical ? m_metrics.dpiY : m_metrics.dpiX;
        const int pixels = vertical ? m_metrics.pageHeight : m_metrics.pageWidth;
        if (metric == PdmWidth || metric == PdmHeight)
            return pixels;
        if (metric == PdmWidthMM || metric == PdmHeightMM)
            return int(pixels * 25.4 / std::max(1, dpi));
        if (metric == PdmDevicePixelRatioScaled)
            return int(devicePixelRatioFScale());
        if (metric == PdmNumColors)
            return INT_MAX;
        if (metric == PdmDepth)
            return 32;
        return metric == PdmDevicePixelRatio ? 1 : dpi;
    }

private:
    RecordingEngine *m_engine;
    Printers::Metrics m_metrics;
};

} // namespace DrawnPagesDetail

// What page n (1-based) of a finished recording holds, in page units by the
// recorder's present map mode and margins (those it recorded with, unless
// they were changed since). Empty for a page that does not exist.
inline DrawnPage drawnPage(const TPrevX &prev, int n)
{
    if (n < 1 || n > prev.pageCount())
        return {};
    const Printers::Metrics m = prev.pageMetrics(n);
    const double unit = prev.MapMode() == pmmHi ? 254.0 : 25.4;
    const double unitsPerPixelX = unit / std::max(1, m.dpiX);
    const double unitsPerPixelY = unit / std::max(1, m.dpiY);
    // The printable area in page units: device pixel 0 is the paper's
    // printable offset, and page unit 0 lies at the margins.
    const QRectF target(m.offsetX * unitsPerPixelX - prev.MarginLeft(), m.offsetY * unitsPerPixelY - prev.MarginTop(),
        m.pageWidth * unitsPerPixelX, m.pageHeight * unitsPerPixelY);
    DrawnPagesDetail::RecordingEngine engine;
    engine.setDpiY(m.dpiY);
    DrawnPagesDetail::RecordingDevice device(&engine, m);
    {
        QPainter painter(&device);
        prev.renderPage(n, painter, target, false);
    }
    return engine.page;
}

// Every page of a finished recording.
inline QList<DrawnPage> drawnPages(const TPrevX &prev)
{
    QList<DrawnPage> pages;
    for (int n = 1; n <= prev.pageCount(); ++n)
        pages.append(drawnPage(prev, n));
    return pages;
}
