/*
 * Drives the recorder through one report, from set-up to closing. Constructing a TReportDocument
 * picks the recorder, takes a copy of the print settings and fixes the zoom; begin() hands these
 * to the recorder, and newPage(), canvas() and end() work on the document it opened. Changes made
 * in the print dialog after construction do not reach a document already built.
 */
#include "controls/ReportProtocol.h"

#include "controls/PrevX.h"
#include "controls/uPrevBox.h"
#include "platform/IniFile.h"

namespace {

std::function<TReportSettings()> &settingsSource()
{
    static std::function<TReportSettings()> source;
    return source;
}

} // namespace

TReportSettings currentReportSettings()
{
    if (settingsSource())
        return settingsSource()();
    return {};
}

void setReportSettingsSource(std::function<TReportSettings()> source)
{
    settingsSource() = std::move(source);
}

QString zoomSection(int paperSize, int orientation)
{
    if (paperSize == Printers::DMPAPER_A4 && orientation == Printers::DMORIENT_PORTRAIT)
        return QStringLiteral("A4PORTRAIT");
    if (paperSize == Printers::DMPAPER_A4 && orientation == Printers::DMORIENT_LANDSCAPE)
        return QStringLiteral("A4LANDSCAPE");
    if (paperSize == Printers::DMPAPER_A3 && orientation == Printers::DMORIENT_PORTRAIT)
        return QStringLiteral("A3PORTRAIT");
    return {};
}

int savedZoom(int paperSize, int orientation)
{
    const QString section = zoomSection(paperSize, orientation);
    // The default of 60 also serves papers without a section of their own, such as A5 or A3
    // landscape.
    if (section.isEmpty() || !IniSettings)
        return 60;
    return IniSettings->readInteger(section, QStringLiteral("ZoomScale"), 60);
}

TReportDocument::TReportDocument(const QString &title, int paperSize, int orientation, int zoom, TPrevX *recorder)
    : m_prev(recorder), m_title(title), m_paperSize(paperSize), m_orientation(orientation), m_zoom(zoom)
{
    if (!m_prev) {
        if (!fmPrevBox)
            throw Exception(QStringLiteral("印刷プレビューがありません。"));
        m_prev = fmPrevBox->PrevX1;
    }
    m_settings = currentReportSettings();
    if (m_zoom <= 0)
        m_zoom = savedZoom(paperSize, orientation);
}

TReportDocument::~TReportDocument()
{
    // The recorder is asked as well, because the document may have been ended through prev()
    // without this object knowing.
    if (m_open && m_prev->isRecording())
        m_prev->EndDocument();
}

void TReportDocument::begin()
{
    m_prev->SetPicture(QImage());
    m_prev->SetTag(0);
    m_prev->SetTitle(m_title);
    m_prev->SetPaper(m_paperSize, m_orientation);
    // Whole millimetres become tenths: a margin of 12 is passed as 120.
    m_prev->SetMarginLeft(m_settings.marginLeft * 10);
    m_prev->SetMarginTop(m_settings.marginTop * 10);
    m_prev->SetZoomScale(m_zoom);
    m_prev->BeginDocument();
    // Set after BeginDocument returns; if that throws, the destructor has nothing to close.
    m_open = true;
    m_page = 1;
}

void TReportDocument::newPage()
{
    m_prev->NewPage();
    ++m_page;
}

void TReportDocument::end()
{
    m_prev->EndDocument();
    m_open = false;
}

TPrevCanvas &TReportDocument::canvas()
{
    TPrevCanvas *c = m_prev->GetPageCanvas();
    if (!c)
        throw Exception(QStringLiteral("ページの記録が開始されていません。"));
    return *c;
}

QColor TReportDocument::frameColor() const
{
    return toQColor(m_settings.frameColor);
}

QColor TReportDocument::stripeColor() const
{
    return toQColor(m_settings.stripeColor);
}
