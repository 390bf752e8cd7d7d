#pragma once

#include "core/WinColors.h"

#include <QColor>
#include <QString>

#include <functional>

class TPrevCanvas;
class TPrevX;

// The page settings every report takes from the print dialog.
struct TReportSettings
{
    int marginLeft = 12; // millimetres
    int marginTop = 15;
    int penRate = 3; // pen widths are multiples of it (1-5)
    TColor stripeColor = clWhite; // time-band stripes of the shift tables
    TColor frameColor = clBlack; // rules and text of the frames
};

// The print dialog's current settings (its defaults while it does not exist).
TReportSettings currentReportSettings();
// The print dialog installs the function that reads its controls.
void setReportSettingsSource(std::function<TReportSettings()> source);

// The INI section of the saved preview zoom of a paper ("A4PORTRAIT",
// "A4LANDSCAPE", "A3PORTRAIT"); empty for papers without one.
QString zoomSection(int paperSize, int orientation);
// The saved zoom of a paper, key "ZoomScale" (default 60; never written).
int savedZoom(int paperSize, int orientation);

// The steps every print routine takes, in their fixed order: settings from
// the print dialog, the zoom, the recorder cleared and titled, the paper,
// the margins, the zoom set, the document begun; then pages and the end. A
// document that is left without end() (an exception in the routine) is
// closed when the object goes, so the recorder never stays half-recording.
class TReportDocument
{
public:
    // zoom 0 takes the saved zoom of the paper; reports with a fixed zoom
    // give it. The recorder defaults to the preview window's PrevX1.
    TReportDocument(const QString &title, int paperSize, int orientation, int zoom = 0, TPrevX *recorder = nullptr);
    ~TReportDocument();
    TReportDocument(const TReportDocument &) = delete;
    TReportDocument &operator=(const TReportDocument &) = delete;

    // Sets up the recorder and begins the document (raises EPrevError
    // without a printer).
    void begin();
    void newPage();
    void end();

    TPrevX &prev() { return *m_prev; }
    TPrevCanvas &canvas();
    const TReportSettings &settings() const { return m_settings; }
    int pageNumber() const { return m_page; }
    int zoom() const { return m_zoom; }
    QColor frameColor() const;
    QColor stripeColor() const;

private:
    TPrevX *m_prev;
    QString m_title;
    int m_paperSize;
    int m_orientation;
    int m_zoom;
    TReportSettings m_settings;
    int m_page = 0;
    bool m_open = false;
};
