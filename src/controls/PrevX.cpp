/*
 * Records report pages as pictures in printer pixels and replays them, scaled into the preview
 * widget or onto the printer. BeginDocument opens the first page, NewPage closes it and opens the
 * next, and EndDocument closes the last; the drawing methods in between need an open page and
 * throw without one. Callers give positions in map units, which mapX and mapY convert with the
 * metrics taken at BeginDocument. paintEvent and PrintPages share renderPage, which plays a page
 * through a paint engine that reissues its commands on the target painter.
 */
#include "controls/PrevX.h"

#include "platform/Codec.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "platform/xwinapi.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPrinter>

#include <cmath>

namespace {

// A sheet to show when there is no printer to measure: A4 portrait at 600 dpi.
Printers::Metrics fallbackMetrics()
{
    Printers::Metrics m;
    m.dpiX = m.dpiY = 600;
    // 210 mm at 600 dpi are 4961 pixels and 297 mm are 7016. Page and paper are the same size, so
    // this sheet has no unprintable border.
    m.paperWidth = m.pageWidth = 4961;
    m.paperHeight = m.pageHeight = 7016;
    return m;
}

// Windows' MulDiv(points, dpi, 72): rounds half away from zero.
int pointsToPixels(double points, int dpi)
{
    // Adding 0.5 and flooring matches that rounding for positive sizes: 9 points at 600 dpi give
    // 75 pixels, 10.5 points at 96 dpi give 14.
    return int(std::floor(points * dpi / 72.0 + 0.5));
}

// Characters that a vertical ("@") font draws turned with the line instead of
// upright: everything single-byte, and the full-width brackets, dashes and
// the long-vowel mark, whose vertical forms are their turned shapes.
bool turnedInVerticalText(const QString &ch)
{
    static const QString turned = QStringLiteral("ー－―‐～〜…‥（）［］｛｝「」『』【】〔〕〈〉《》＜＞＝→←");
    // The size test keeps a surrogate pair out of the single-byte case whatever length the codec
    // reports; such a character is drawn upright.
    if (Codec::cp932Length(ch) < 2 && ch.size() == 1)
        return true;
    return turned.contains(ch);
}

// Draws a line of text with its top-left corner at the painter's origin, in
// the painter's font and pen; the vertical form stacks full-width glyphs
// turned a quarter left, so that a line turned to run downwards shows them
// upright. Returns the run's length along the line.
qreal drawRun(QPainter &p, const QString &text, bool vertical)
{
    // Measured against the painter's device, so on a recorded page the lengths are in printer
    // pixels.
    const QFontMetricsF fm(p.font(), p.device());
    if (!vertical) {
        p.drawText(QPointF(0, fm.ascent()), text);
        return fm.horizontalAdvance(text);
    }
    qreal x = 0;
    for (int i = 0; i < text.size();) {
        // A surrogate pair is taken as one character; splitting it would draw two broken halves.
        const int n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n;
        const qreal adv = fm.horizontalAdvance(ch);
        if (turnedInVerticalText(ch)) {
            p.drawText(QPointF(x, fm.ascent()), ch);
        } else {
            p.save();
            // The glyph is turned about the centre of its cell. With an advance of 100 and a
            // height of 120 the pivot is (x + 50, 60), and the text box then starts at (-50, -60)
            // from it.
            p.translate(x + adv / 2, fm.height() / 2);
            p.rotate(-90);
            p.drawText(QPointF(-adv / 2, -fm.height() / 2 + fm.ascent()), ch);
            p.restore();
        }
        x += adv;
    }
    return x;
}

qreal runLength(const QFont &font, QPaintDevice *device, const QString &text)
{
    return QFontMetricsF(font, device).horizontalAdvance(text);
}

// Replays a recorded page onto another painter. Every drawing command of the
// picture arrives here with the painter state it was recorded under and is
// drawn on the target through a base transform (the stretch of the printable
// area over the target rectangle). In the preview, pens that would come out
// thinner than one pixel are drawn as one-pixel cosmetic pens, so that thin
// rules stay visible at small zooms, as on a Windows screen.
class ReplayEngine : public QPaintEngine
{
public:
    // AllFeatures makes QPainter hand over paths, brushes and transforms as they are, instead of
    // emulating them with simpler commands first.
    ReplayEngine(QPainter *target, const QTransform &base, bool preview, int dpiY)
        : QPaintEngine(QPaintEngine::AllFeatures), m_target(target), m_base(base), m_preview(preview), m_dpiY(dpiY)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Copies only what the flags mark as changed; the other members keep their earlier values.
    // Apart from the clip, nothing reaches the target until prepare() runs.
    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyTransform)
            m_transform = state.transform();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        if (flags & DirtyBrushOrigin)
            m_brushOrigin = state.brushOrigin();
        if (flags & DirtyFont)
            m_font = state.font();
        if (flags & DirtyBackground)
            m_background = state.backgroundBrush();
        if (flags & DirtyBackgroundMode)
            m_backgroundMode = state.backgroundMode();
        if (flags & DirtyOpacity)
            m_opacity = state.opacity();
        if (flags & DirtyCompositionMode)
            m_composition = state.compositionMode();
        if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
            // A clip is interpreted under the transform in force when it is set, so the target
            // needs the recorded transform now and not at the next drawing command. m_transform
            // was already brought up to date above.
            m_target->setTransform(m_transform * m_base);
            if (flags & DirtyClipPath)
                m_target->setClipPath(state.clipPath(), state.clipOperation());
            if (flags & DirtyClipRegion)
                m_target->setClipRegion(state.clipRegion(), state.clipOperation());
            // Setting a path or region turns clipping on by itself; the plain switch matters only
            // when neither came with it.
            if ((flags & DirtyClipEnabled) && !(flags & (DirtyClipPath | DirtyClipRegion)))
                m_target->setClipping(state.isClipEnabled());
        }
    }

    void drawPath(const QPainterPath &path) override
    {
        prepare();
        m_target->drawPath(path);
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        prepare();
        switch (mode) {
        case PolylineMode:
            m_target->drawPolyline(points, count);
            break;
        case OddEvenMode:
            m_target->drawPolygon(points, count, Qt::OddEvenFill);
            break;
        case ConvexMode:
            m_target->drawConvexPolygon(points, count);
            break;
        case WindingMode:
            m_target->drawPolygon(points, count, Qt::WindingFill);
            break;
        }
    }
    void drawLines(const QLineF *lines, int count) override
    {
        prepare();
        m_target->drawLines(lines, count);
    }
    void drawRects(const QRectF *rects, int count) override
    {
        prepare();
        m_target->drawRects(rects, count);
    }
    void drawEllipse(const QRectF &rect) override
    {
        prepare();
        m_target->drawEllipse(rect);
    }
    void drawPoints(const QPointF *points, int count) override
    {
        prepare();
        m_target->drawPoints(points, count);
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        prepare();
        QFont font = item.font();
        // A size in points would be resolved against the target's resolution. Converted with the
        // page's dpi it is in page pixels, like the coordinates, and the base transform scales
        // both alike.
        if (font.pixelSize() <= 0)
            font.setPixelSize(std::max(1, pointsToPixels(font.pointSizeF(), m_dpiY)));
        m_target->setFont(font);
        // Text needs only the pen's colour; this also replaces the pen that prepare() may have
        // made cosmetic.
        m_target->setPen(QPen(m_pen.color()));
        m_target->drawText(p, item.text());
    }
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
    {
        prepare();
        m_target->drawPixmap(r, pm, sr);
    }
    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags flags) override
    {
        prepare();
        m_target->drawImage(r, image, sr, flags);
    }
    void drawTiledPixmap(const QRectF &r, const QPixmap &pixmap, const QPointF &s) override
    {
        prepare();
        m_target->drawTiledPixmap(r, pixmap, s);
    }

private:
    // Sets the complete state before each command, since drawTextItem and the clip handling change
    // the target's pen, font or transform in between.
    void prepare()
    {
        // QTransform products apply the left factor first: the page's own transform, then the
        // stretch onto the target.
        const QTransform t = m_transform * m_base;
        m_target->setTransform(t);
        QPen pen = m_pen;
        if (m_preview && pen.style() != Qt::NoPen && !pen.isCosmetic()) {
            // The root of the determinant is the mean scale of both axes. At 0.16, a pen 5 wide
            // would come out at 0.8 pixels and becomes cosmetic, while one 7 wide gives 1.12 and
            // keeps its width.
            const qreal scale = std::sqrt(std::abs(t.determinant()));
            if (pen.widthF() * scale < 1.0) {
                pen.setWidthF(0);
                pen.setCosmetic(true);
            }
        }
        m_target->setPen(pen);
        m_target->setBrush(m_brush);
        m_target->setBrushOrigin(m_brushOrigin);
        m_target->setBackground(m_background);
        m_target->setBackgroundMode(m_backgroundMode);
        m_target->setOpacity(m_opacity);
        m_target->setCompositionMode(m_composition);
    }

    // Not owned; the painter has to outlive the engine.
    QPainter *m_target;
    QTransform m_base;
    bool m_preview;
    int m_dpiY;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    QPointF m_brushOrigin;
    QFont m_font;
    QBrush m_background;
    Qt::BGMode m_backgroundMode = Qt::TransparentMode;
    qreal m_opacity = 1.0;
    QPainter::CompositionMode m_composition = QPainter::CompositionMode_SourceOver;
};

// The resolution Qt assumes for devices without one of their own, which
// pictures take as their recording resolution.
int defaultDpi()
{
    static const int dpi = QImage(1, 1, QImage::Format_RGB32).logicalDpiX();
    return dpi;
}

// The page size metrics a recorded page and its replay device share: the
// printer's page in device pixels and in millimetres; -1 for other metrics.
int pageSizeMetric(QPaintDevice::PaintDeviceMetric metric, const Printers::Metrics &m)
{
    switch (metric) {
    case QPaintDevice::PdmWidth:
        return m.pageWidth;
    case QPaintDevice::PdmHeight:
        return m.pageHeight;
    case QPaintDevice::PdmWidthMM:
        // 4961 pixels at 600 dpi give 210 mm. The lower bound of 1 keeps a dpi of zero from
        // dividing by zero.
        return int(m.pageWidth * 25.4 / std::max(1, m.dpiX));
    case QPaintDevice::PdmHeightMM:
        return int(m.pageHeight * 25.4 / std::max(1, m.dpiY));
    default:
        return -1;
    }
}

class ReplayDevice : public QPaintDevice
{
public:
    // The engine is borrowed, so it must be created before the device and destroyed after it, as
    // renderPage does.
    ReplayDevice(QPaintEngine *engine, const Printers::Metrics &m) : m_engine(engine), m_metrics(m) { }
    ~ReplayDevice() override = default;
    QPaintEngine *paintEngine() const override { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // Tested with >= 0 because -1 alone means "not a page size"; a page size of 0 is passed
        // on.
        if (const int size = pageSizeMetric(metric, m_metrics); size >= 0)
            return size;
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
        case PdmWidthMM:
        case PdmHeightMM:
            break;
        case PdmDpiX:
        case PdmPhysicalDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiY:
            // A picture replays scaled by the device's resolution over the
            // default one; the pages are already in device pixels.
            return defaultDpi();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        }
        return 0;
    }

private:
    QPaintEngine *m_engine;
    Printers::Metrics m_metrics;
};

} // namespace

QString noPrinterMessage()
{
    return QStringLiteral("プリンタが登録されていません");
}

// A recorded page: a picture that measures like the printer it was recorded
// for, so that fonts and text widths come out in printer pixels.
class TPrevX::Page : public QPicture
{
public:
    explicit Page(const Printers::Metrics &m) : metrics(m) { }
    // A copy, so a recorded page keeps its size and resolution when the printer or its paper
    // changes later.
    Printers::Metrics metrics;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        if (const int size = pageSizeMetric(metric, metrics); size >= 0)
            return size;
        switch (metric) {
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return metrics.dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return metrics.dpiY;
        default:
            return QPicture::metric(metric);
        }
    }
};

// ---------------------------------------------------------------------------
// TPrevCanvas

TPrevCanvas::TPrevCanvas(QPainter *painter, int dpiY)
    : Font(QStringLiteral("ＭＳ Ｐゴシック"), 9), Pen(Qt::black, 1), Brush(Qt::white), m_painter(painter), m_dpiY(dpiY)
{
}

// Works on a copy: Font keeps its "@", which isVerticalFont() reads, while the returned font
// carries the plain family name. The size is fixed in page pixels and is at least 1, as QFont
// accepts no smaller pixel size.
QFont TPrevCanvas::deviceFont() const
{
    QFont f = Font;
    QString family = f.family();
    if (family.startsWith(QLatin1Char('@'))) {
        family.remove(0, 1);
        f.setFamily(family);
    }
    if (f.pixelSize() <= 0)
        f.setPixelSize(std::max(1, pointsToPixels(f.pointSizeF(), m_dpiY)));
    return f;
}

bool TPrevCanvas::isVerticalFont() const
{
    return Font.family().startsWith(QLatin1Char('@'));
}

// Copies Pen, Brush and Font to the painter on each call. Changing those fields afterwards has no
// effect on a painter already fetched until this is called again.
QPainter *TPrevCanvas::painter()
{
    m_painter->setPen(Pen);
    m_painter->setBrush(Brush);
    m_painter->setFont(deviceFont());
    return m_painter;
}

// The result is in page pixels, not map units, so it may be combined only with converted
// coordinates.
int TPrevCanvas::TextWidth(const QString &text)
{
    return QFontMetrics(deviceFont(), m_painter->device()).horizontalAdvance(text);
}

int TPrevCanvas::TextHeight(const QString &text)
{
    // The height depends on the font alone and is the same for an empty text.
    Q_UNUSED(text);
    return QFontMetrics(deviceFont(), m_painter->device()).height();
}

// ---------------------------------------------------------------------------
// TPrevX

TPrevX::TPrevX(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PrevX1"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    computePreview(Printers::hasPrinter() ? Printers::metrics() : fallbackMetrics());
    // The extra 20 pixels are the 10-pixel border that paintEvent leaves on each side of the
    // sheet.
    resize(m_preview.paperWidth + 20, m_preview.paperHeight + 20);
}

TPrevX::~TPrevX()
{
    // The painter has to end while the page it draws on still exists.
    closePage();
}

void TPrevX::SetZoomScale(int zoom)
{
    // A zoom outside 25 to 400 is ignored, not limited: asking for 500 leaves the current zoom.
    if (zoom == m_zoomScale || zoom < 25 || zoom > 400)
        return;
    m_zoomScale = zoom;
    computePreview(Printers::hasPrinter() ? Printers::metrics() : fallbackMetrics());
    resize(m_preview.paperWidth + 20, m_preview.paperHeight + 20);
    update();
}

void TPrevX::SetPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void TPrevX::CheckPrinter() const
{
    if (!Printers::hasPrinter())
        throw EPrevError(noPrinterMessage());
}

void TPrevX::computePreview(const Printers::Metrics &m)
{
    const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // On a 96 dpi screen at 100 percent a 600 dpi printer gives a factor of 0.16, so a paper width
    // of 4961 becomes 794 pixels; at 50 percent it is 397.
    const double fx = screenDpi / std::max(1, m.dpiX) * m_zoomScale / 100.0;
    const double fy = screenDpi / std::max(1, m.dpiY) * m_zoomScale / 100.0;
    m_preview.offsetX = int(std::rint(fx * m.offsetX));
    m_preview.offsetY = int(std::rint(fy * m.offsetY));
    m_preview.paperWidth = int(std::rint(fx * m.paperWidth));
    m_preview.paperHeight = int(std::rint(fy * m.paperHeight));
    m_preview.pageWidth = int(std::rint(fx * m.pageWidth));
    m_preview.pageHeight = int(std::rint(fy * m.pageHeight));
}

void TPrevX::UpdateMetrics()
{
    // Throws before any preview value has changed.
    CheckPrinter();
    computePreview(Printers::metrics());
    resize(m_preview.paperWidth + 20, m_preview.paperHeight + 20);
}

Printers::Metrics TPrevX::currentMetrics() const
{
    // During a recording the metrics from BeginDocument stay in force, so a change of paper midway
    // cannot shift coordinates within the document.
    if (isRecording())
        return m_recording;
    return Printers::metrics();
}

int TPrevX::mapX(int x, const Printers::Metrics &m) const
{
    // With pmmHi a unit is a tenth of a millimetre, otherwise a whole one. At 600 dpi, x = 100 in
    // pmmHi with no margin is 236.22 pixels from the paper edge; a printer offset of 100 makes it
    // 136, because device coordinates start at the printable area.
    const double unit = m_mapMode == pmmHi ? 254.0 : 25.4;
    return int(std::rint(double(x + m_marginLeft) * m.dpiX / unit - m.offsetX));
}

int TPrevX::mapY(int y, const Printers::Metrics &m) const
{
    const double unit = m_mapMode == pmmHi ? 254.0 : 25.4;
    return int(std::rint(double(y + m_marginTop) * m.dpiY / unit - m.offsetY));
}

int TPrevX::UnitToDeviceX(int x) const
{
    return mapX(x, currentMetrics());
}

int TPrevX::UnitToDeviceY(int y) const
{
    return mapY(y, currentMetrics());
}

void TPrevX::openPage()
{
    // The pages are held by pointer, so a page stays at its address while the painter draws on it,
    // even when the vector grows.
    m_pages.push_back(std::make_unique<Page>(m_recording));
    m_painter = std::make_unique<QPainter>(m_pages.back().get());
    // Each page gets a new canvas: font, pen, brush and pen position return to their defaults and
    // have to be set again after NewPage.
    m_canvas = std::make_unique<TPrevCanvas>(m_painter.get(), m_recording.dpiY);
}

void TPrevX::closePage()
{
    // The canvas goes first because it points to the painter. Calling this with no page open does
    // nothing, which BeginDocument, EndDocument and the destructor rely on.
    m_canvas.reset();
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

void TPrevX::BeginDocument()
{
    // Throws without a printer, before the previous document is touched.
    UpdateMetrics();
    // Must come before m_pages is cleared, since an open painter would be left on a deleted page.
    closePage();
    m_recording = Printers::metrics();
    m_currentPage = 1;
    m_firstPrintPage = 1;
    // An open upper end; PrintPages limits it to the number of pages.
    m_lastPrintPage = 9999;
    m_pages.clear();
    openPage();
}

void TPrevX::NewPage()
{
    CheckPrinter();
    if (!isRecording())
        throw Exception(QStringLiteral("ページの記録が開始されていません。"));
    closePage();
    openPage();
}

void TPrevX::EndDocument()
{
    closePage();
    // renderPage leaves out the page still being recorded, so the last page can appear only after
    // this repaint.
    update();
}

TPrevCanvas &TPrevX::canvas()
{
    // Canvas and painter are opened and closed together, so a method that has called canvas() may
    // use m_painter without a check of its own.
    if (!m_canvas)
        throw Exception(QStringLiteral("ページの記録が開始されていません。"));
    return *m_canvas;
}

// Takes page pixels, unlike the public text methods, so that centred and right-aligned text can be
// placed after measuring.
void TPrevX::textOutDevice(int x, int y, const QString &s)
{
    TPrevCanvas &c = canvas();
    QPainter &p = *m_painter;
    const QFont font = c.deviceFont();
    p.save();
    p.setFont(font);
    // At escapement 0 the line runs left to right whatever the font; a
    // vertical font lays its full-width glyphs on their side (turned a
    // quarter left), as Windows does, and stands them upright only on a line
    // turned to run downwards (TextOutEx at 270).
    p.translate(x, y);
    // The canvas brush is the text's background and has to be filled before the glyphs. TextRect
    // switches it off because it fills its own area.
    if (c.Brush.style() != Qt::NoBrush) {
        const QFontMetricsF fm(font, p.device());
        p.fillRect(QRectF(0, 0, runLength(font, p.device(), s), fm.height()), c.Brush);
    }
    p.setPen(c.FontColor);
    drawRun(p, s, c.isVerticalFont());
    p.restore();
}

void TPrevX::TextOut(int X, int Y, const QString &S)
{
    // Called for its exception: without an open page the conversions below would ask the current
    // printer instead.
    canvas();
    textOutDevice(UnitToDeviceX(X), UnitToDeviceY(Y), S);
}

void TPrevX::TextOutEx(int X, int Y, int Angle, int WidthPercent, const QString &S)
{
    TPrevCanvas &c = canvas();
    QPainter &p = *m_painter;
    const QFont font = c.deviceFont();
    const QFontMetricsF fm(font, p.device());
    // The condensed font is the canvas font with a character width of the
    // given share of its average width, as a logical font's width asks.
    double stretch = 1.0;
    const int average = QFontMetrics(font, p.device()).averageCharWidth();
    // The width is rounded to whole pixels: an average of 40 at 67 percent gives 27 and a stretch
    // of 0.675, not 0.67. A width of 0 leaves the font unstretched.
    const int width = int(std::rint(average * WidthPercent / 100.0));
    if (average > 0 && width > 0)
        stretch = double(width) / average;
    p.save();
    p.setFont(font);
    // The order matters: the text is stretched along its own line first, then turned, then moved,
    // so its top-left corner stays at (X, Y) at every angle. An Angle of 270 makes the line run
    // downwards.
    p.translate(UnitToDeviceX(X), UnitToDeviceY(Y));
    p.rotate(-Angle); // escapement runs counter-clockwise
    p.scale(stretch, 1.0);
    p.setPen(c.FontColor);
    drawRun(p, S, c.isVerticalFont());
    p.restore();
}

void TPrevX::TextRect(int X1, int Y1, int X2, int Y2, int DX, int DY, const QString &S)
{
    TPrevCanvas &c = canvas();
    QPainter &p = *m_painter;
    const int left = UnitToDeviceX(X1);
    const int top = UnitToDeviceY(Y1);
    const QRect r(left, top, UnitToDeviceX(X2) - left, UnitToDeviceY(Y2) - top);
    const QBrush brush = c.Brush;
    p.save();
    // Intersecting keeps a clip that is already set; the restore below ends this one.
    p.setClipRect(r, Qt::IntersectClip);
    if (brush.style() != Qt::NoBrush)
        p.fillRect(r, brush);
    c.Brush = Qt::NoBrush; // the rectangle is already filled
    // DX and DY are map units and are added before the conversion, so the position is rounded
    // once.
    textOutDevice(UnitToDeviceX(X1 + DX), UnitToDeviceY(Y1 + DY), S);
    c.Brush = brush;
    p.restore();
}

// With the edges at 100 and 400 and a text 101 wide, the text starts at 100 + 199 / 2 = 199. A
// text wider than the field starts left of X1 and runs over both edges.
void TPrevX::TextCenter(int X1, int X2, int Y, const QString &S)
{
    TPrevCanvas &c = canvas();
    const int left = UnitToDeviceX(X1);
    const int right = UnitToDeviceX(X2);
    // Delphi's div truncates toward zero.
    const int x = left + (right - left - c.TextWidth(S)) / 2;
    textOutDevice(x, UnitToDeviceY(Y), S);
}

void TPrevX::TextRight(int X1, int X2, int Y, int Margin, const QString &S)
{
    Q_UNUSED(X1);
    TPrevCanvas &c = canvas();
    // The margin is in map units and comes off before the conversion, the text width is in pixels
    // and comes off after it.
    textOutDevice(UnitToDeviceX(X2 - Margin) - c.TextWidth(S), UnitToDeviceY(Y), S);
}

void TPrevX::MoveTo(int X, int Y)
{
    // Kept in page pixels, so the lines of a chain of LineTo calls meet exactly.
    canvas().PenPos = QPoint(UnitToDeviceX(X), UnitToDeviceY(Y));
}

void TPrevX::LineTo(int X, int Y)
{
    TPrevCanvas &c = canvas();
    const QPoint to(UnitToDeviceX(X), UnitToDeviceY(Y));
    m_painter->setPen(c.Pen);
    m_painter->drawLine(c.PenPos, to);
    c.PenPos = to;
}

void TPrevX::Rectangle(int X1, int Y1, int X2, int Y2)
{
    TPrevCanvas &c = canvas();
    const int left = UnitToDeviceX(X1);
    const int top = UnitToDeviceY(Y1);
    // With edges at 100 and 200 the rectangle passed to Qt is 99 wide, and its one-pixel outline
    // covers pixels 100 to 199.
    m_painter->setPen(c.Pen);
    m_painter->setBrush(c.Brush);
    // The outline runs inside the right and bottom coordinates, as on Windows.
    m_painter->drawRect(QRect(left, top, UnitToDeviceX(X2) - left - 1, UnitToDeviceY(Y2) - top - 1));
}

void TPrevX::FillRect(int X1, int Y1, int X2, int Y2)
{
    TPrevCanvas &c = canvas();
    const int left = UnitToDeviceX(X1);
    const int top = UnitToDeviceY(Y1);
    // Filled at full width, without a pen: edges at 100 and 200 cover pixels 100 to 199, the same
    // as Rectangle with a one-pixel pen.
    m_painter->fillRect(QRect(left, top, UnitToDeviceX(X2) - left, UnitToDeviceY(Y2) - top), c.Brush);
}

void TPrevX::SetPaper(int PaperSize, int Orientation)
{
    CheckPrinter();
    // An override replaces both values, whatever the caller asks for.
    if (m_paperOverride) {
        PaperSize = m_paperOverride->first;
        Orientation = m_paperOverride->second;
    }
    Printers::setPaper(PaperSize, Orientation);
    // The repaint also picks up the new sheet size, since paintEvent computes the preview afresh.
    update();
}

void TPrevX::setPaperOverride(int paperSize, int orientation)
{
    // Only stored here; the printer's paper changes at the next SetPaper.
    m_paperOverride = std::make_pair(paperSize, orientation);
}

void TPrevX::clearPaperOverride()
{
    m_paperOverride.reset();
}

void TPrevX::ShowPage(int n)
{
    // A number outside 1 to pageCount() leaves the current page in place.
    if (n == m_currentPage || n < 1 || n > pageCount())
        return;
    m_currentPage = n;
    update();
}

Printers::Metrics TPrevX::pageMetrics(int n) const
{
    if (n < 1 || n > pageCount())
        return {};
    return m_pages[n - 1]->metrics;
}

void TPrevX::renderPage(int n, QPainter &painter, const QRectF &target, bool preview) const
{
    if (n < 1 || n > pageCount())
        return;
    // The page being recorded is not complete yet.
    if (isRecording() && n == pageCount())
        return;
    const Page &page = *m_pages[n - 1];
    const Printers::Metrics &m = page.metrics;
    // Stretches the printable page over the target: 794 pixels for a page 4961 wide is a factor of
    // 0.16. The painter's own transform is multiplied in because the engine replaces the target's
    // transform instead of adding to it.
    const QTransform base = QTransform(target.width() / std::max(1, m.pageWidth), 0, 0,
                                target.height() / std::max(1, m.pageHeight), target.left(), target.top())
        * painter.worldTransform();
    ReplayEngine engine(&painter, base, preview, m.dpiY);
    ReplayDevice device(&engine, m);
    // The replay changes transform, clip, pen and font of the target; the matching restore gives
    // the caller its state back.
    painter.save();
    {
        // The inner block ends this painter before the target's state is restored.
        QPainter replay(&device);
        // QPicture::play() is not const, hence the cast.
        const_cast<Page &>(page).play(&replay);
    }
    painter.restore();
}

namespace {

const QString PdfFolderSection = QStringLiteral("Print");
const QString PdfFolderKey = QStringLiteral("PdfFolder");

// The folder a PDF file is proposed in: the one the last PDF went to, else
// the user's documents folder, else the home folder. A folder that does not
// exist is never proposed: the file dialog would fall back to whatever
// folder it showed last, such as the database's own.
QString pdfFolderToPropose()
{
    const QString last = IniSettings ? IniSettings->readString(PdfFolderSection, PdfFolderKey, QString()) : QString();
    for (const QString &folder : {last, GetMyDocumentsFolder()})
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    return QDir::homePath();
}

} // namespace

// Returns false when there are no pages or the file dialog is cancelled, and throws when there is
// no printer or the job cannot be started or finished. A recording still open is ended first, so
// its last page is printed too.
bool TPrevX::PrintPages()
{
    CheckPrinter();
    if (isRecording())
        EndDocument();
    if (m_pages.empty())
        return false;
    QPrinter *printer = Printers::printer();
    if (Printers::isPdfPrinter()) {
        QString name = m_title.trimmed();
        static const QString unsafe = QStringLiteral("/\\:*?\"<>|");
        // Characters not allowed in Windows file names become underscores: "2024/05" is proposed
        // as "2024_05". The document name set below keeps the title unchanged.
        for (QChar &ch : name) {
            if (unsafe.contains(ch))
                ch = QLatin1Char('_');
        }
        if (name.isEmpty())
            name = QStringLiteral("report");
        QString file = Dialogs::getSaveFileName(QStringLiteral("PDF ファイルに印刷"),
            QDir(pdfFolderToPropose()).filePath(name + QStringLiteral(".pdf")), QStringLiteral("PDF (*.pdf)"));
        if (file.isEmpty())
            return false;
        if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            file += QStringLiteral(".pdf");
        // The output file, like the document name and creator below, has to be set before the
        // painter starts the job.
        printer->setOutputFileName(file);
        // Remembered before printing begins, so the folder is kept even if the job then fails.
        if (IniSettings)
            IniSettings->writeString(PdfFolderSection, PdfFolderKey, QFileInfo(file).absolutePath());
    }
    printer->setDocName(m_title);
    printer->setCreator(QStringLiteral("ベロトリム"));
    QPainter painter;
    if (!painter.begin(printer))
        throw Exception(QStringLiteral("印刷を開始できませんでした。"));
    // A page recorded with these same metrics prints one to one; any other is stretched to the
    // current printable area.
    const Printers::Metrics m = Printers::metrics();
    const int last = std::min(pageCount(), m_lastPrintPage);
    for (int n = m_firstPrintPage; n <= last; ++n) {
        // The break comes before every page but the first, so no empty sheet follows the last one.
        if (n > m_firstPrintPage)
            printer->newPage();
        renderPage(n, painter, QRectF(0, 0, m.pageWidth, m.pageHeight), false);
    }
    if (!painter.end())
        throw Exception(QStringLiteral("印刷を完了できませんでした。"));
    return true;
}

void TPrevX::paintEvent(QPaintEvent *)
{
    // Painting never raises: without a printer the sheet stays empty.
    const bool printer = Printers::hasPrinter();
    // Computed on each paint, because the printer or its paper may have changed since the last
    // one.
    computePreview(printer ? Printers::metrics() : fallbackMetrics());
    const QSize wanted(m_preview.paperWidth + 20, m_preview.paperHeight + 20);
    // Resizing only on a real difference keeps one paint from causing the next without end.
    if (size() != wanted)
        resize(wanted);
    QPainter p(this);
    const QRect paper(10, 10, m_preview.paperWidth, m_preview.paperHeight);
    if (!m_picture.isNull()) {
        p.drawImage(paper, m_picture);
        // The outline drawn next must not fill over the picture; without a picture the same call
        // paints the white sheet.
        p.setBrush(Qt::NoBrush);
    } else {
        p.setBrush(Qt::white);
    }
    p.setPen(QPen(Qt::black, 0));
    p.drawRect(paper);
    if (!printer)
        return;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::red, 0, Qt::DotLine));
    // The printer's offsets, scaled to the screen, place the printable area inside the sheet. The
    // page is replayed into this rectangle, so recorded pixel (0, 0) falls on its corner.
    const QRect printable(10 + m_preview.offsetX, 10 + m_preview.offsetY, m_preview.pageWidth, m_preview.pageHeight);
    p.drawRect(printable);
    if (pageCount() > 0)
        renderPage(m_currentPage, p, printable, true);
}
