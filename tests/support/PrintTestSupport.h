#pragma once

#include "controls/PrevX.h"
#include "controls/Printers.h"

#include <QImage>
#include <QPainter>

// Puts the printer selection into a known state for a test: only the PDF
// printer (600 dpi), A4 portrait, with a printable area 100 printer pixels in
// from the paper's edges (12 pt = 4.2333 mm), as a real printer has.
class PdfPrinterScope
{
public:
    explicit PdfPrinterScope(bool offerPdf = true, double marginMm = 25.4 * 100 / 600)
    {
        Printers::setPrinterSources(false, offerPdf);
        Printers::setPdfMargins(QMarginsF(marginMm, marginMm, marginMm, marginMm));
        if (offerPdf) {
            Printers::setCurrentPrinter(Printers::pdfPrinterName());
            Printers::setPaper(Printers::DMPAPER_A4, Printers::DMORIENT_PORTRAIT);
        }
    }
    ~PdfPrinterScope()
    {
        Printers::setPrinterSources(false, true);
        Printers::setPdfMargins(QMarginsF());
        Printers::setPaper(Printers::DMPAPER_A4, Printers::DMORIENT_PORTRAIT);
        Printers::setSetupDialogHook(nullptr);
    }
    PdfPrinterScope(const PdfPrinterScope &) = delete;
    PdfPrinterScope &operator=(const PdfPrinterScope &) = delete;
};

// Replays a window of page n at printer resolution (1 printer pixel = 1 image
// pixel) into an image, so that positions can be checked in printer pixels.
inline QImage replayWindow(const TPrevX &prev, int n, const QRect &window)
{
    QImage image(window.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const Printers::Metrics m = prev.pageMetrics(n);
    prev.renderPage(n, painter, QRectF(-window.left(), -window.top(), m.pageWidth, m.pageHeight), false);
    return image;
}

// The bounding box of the non-white pixels of an image (empty when blank).
inline QRect inkBox(const QImage &image, int threshold = 160)
{
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(line[x]) < threshold) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0)
        return {};
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}
