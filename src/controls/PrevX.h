#pragma once

#include "controls/Printers.h"
#include "platform/Exceptions.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPicture;

// Raised when the system has no printer: "プリンタが登録されていません".
class EPrevError : public Exception
{
public:
    using Exception::Exception;
};

enum TPrevMapModes {
    pmmHi, // page unit 0.1 mm
    pmmLo, // page unit 1 mm
};

// The canvas of the page being recorded, with the pen, brush and font state a
// report sets before drawing (as on a Windows canvas: text takes its colour
// from the font, not the pen). Font sizes are in points and are turned into
// printer pixels at the printer's vertical resolution; pen widths are printer
// pixels. A font name beginning with "@" is the vertical form of the font.
// The defaults are those of a fresh canvas: a black 1-pixel pen, a solid
// white brush (text over it is drawn opaque; Qt::NoBrush makes it
// transparent) and the Japanese default font.
class TPrevCanvas
{
public:
    QFont Font;
    QColor FontColor = Qt::black;
    QPen Pen;
    QBrush Brush;
    QPoint PenPos; // in printer pixels

    explicit TPrevCanvas(QPainter *painter, int dpiY);

    // The painter with the canvas state applied, for drawing the recorder's
    // operations do not cover (wrapped text, images). Coordinates are printer
    // pixels; convert with TPrevX::UnitToDeviceX/Y.
    QPainter *painter();
    // Text measures in printer pixels, in the canvas font.
    int TextWidth(const QString &text);
    int TextHeight(const QString &text);
    // The canvas font as drawn: the "@" dropped, the size in printer pixels.
    QFont deviceFont() const;
    bool isVerticalFont() const;
    int dpiY() const { return m_dpiY; }

private:
    QPainter *m_painter;
    int m_dpiY;
};

// The page recorder every report draws on. A report opens a recording
// (BeginDocument), draws each page in page units from the paper's top-left
// edge shifted by the margins, starts further pages with NewPage and closes
// with EndDocument. Each page is kept as a picture in the printer's device
// pixels, so that it replays the same in the preview, on a printer and into a
// PDF file. The widget itself shows the current page as a sheet of paper at
// ZoomScale percent.
class TPrevX : public QWidget
{
    Q_OBJECT

public:
    explicit TPrevX(QWidget *parent = nullptr);
    ~TPrevX() override;

    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    int ZoomScale() const { return m_zoomScale; }
    // Accepts 25 to 400; other values are ignored.
    void SetZoomScale(int zoom);
    int MarginLeft() const { return m_marginLeft; }
    void SetMarginLeft(int margin) { m_marginLeft = margin; }
    int MarginTop() const { return m_marginTop; }
    void SetMarginTop(int margin) { m_marginTop = margin; }
    TPrevMapModes MapMode() const { return m_mapMode; }
    void SetMapMode(TPrevMapModes mode) { m_mapMode = mode; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    // A background image shown under the page in the preview only; a null
    // image clears it.
    const QImage &Picture() const { return m_picture; }
    void SetPicture(const QImage &picture);

    void BeginDocument();
    void NewPage();
    void EndDocument();
    bool isRecording() const { return m_canvas != nullptr; }
    // The canvas of the page being recorded; nullptr outside a recording.
    TPrevCanvas *GetPageCanvas() { return m_canvas.get(); }

    int UnitToDeviceX(int x) const;
    int UnitToDeviceY(int y) const;

    void TextOut(int X, int Y, const QString &S);
    void TextOutEx(int X, int Y, int Angle, int WidthPercent, const QString &S);
    void TextRect(int X1, int Y1, int X2, int Y2, int DX, int DY, const QString &S);
    void TextCenter(int X1, int X2, int Y, const QString &S);
    void TextRight(int X1, int X2, int Y, int Margin, const QString &S);
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void FillRect(int X1, int Y1, int X2, int Y2);

    // Sets the printer's paper (device-mode code) and orientation before a
    // recording. While a paper override is set (the preview re-running a
    // report for the paper the user chose), the override is applied instead.
    void SetPaper(int PaperSize, int Orientation);
    void setPaperOverride(int paperSize, int orientation);
    void clearPaperOverride();

    void ShowPage(int n);
    int currentPage() const { return m_currentPage; }
    int pageCount() const { return int(m_pages.size()); }

    // Re-reads the printer metrics and resizes the sheet; raises EPrevError
    // without a printer.
    void UpdateMetrics();
    // Sends the recorded pages to the current printer as one job named
    // Title. For the PDF printer the user names the file first; false when
    // that was cancelled or nothing was recorded. Raises EPrevError without a
    // printer and Exception when the job cannot be started.
    bool PrintPages();
    void CheckPrinter() const;

    // Replays page n (1-based) onto a painter, its printable area stretched
    // over target. With preview on, rules thinner than one target pixel are
    // drawn one pixel wide.
    void renderPage(int n, QPainter &painter, const QRectF &target, bool preview) const;
    // The printer metrics page n was recorded with.
    Printers::Metrics pageMetrics(int n) const;

    // Preview geometry at the current zoom, in screen pixels.
    struct PreviewGeometry
    {
        int paperWidth = 0;
        int paperHeight = 0;
        int offsetX = 0;
        int offsetY = 0;
        int pageWidth = 0;
        int pageHeight = 0;
    };
    PreviewGeometry previewGeometry() const { return m_preview; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Page;
    int mapX(int x, const Printers::Metrics &m) const;
    int mapY(int y, const Printers::Metrics &m) const;
    Printers::Metrics currentMetrics() const;
    TPrevCanvas &canvas();
    void openPage();
    void closePage();
    void textOutDevice(int x, int y, const QString &s);
    void computePreview(const Printers::Metrics &m);

    QString m_title;
    int m_zoomScale = 25;
    int m_marginLeft = 0;
    int m_marginTop = 0;
    TPrevMapModes m_mapMode = pmmHi;
    int m_tag = 0;
    QImage m_picture;
    std::vector<std::unique_ptr<Page>> m_pages;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<TPrevCanvas> m_canvas;
    Printers::Metrics m_recording;
    int m_currentPage = 1;
    int m_firstPrintPage = 1;
    int m_lastPrintPage = 9999;
    PreviewGeometry m_preview;
    std::optional<std::pair<int, int>> m_paperOverride;
};

// The message of EPrevError.
QString noPrinterMessage();
