/*
 * Holds the program's choice of printer and one QPrinter per name, and reports the chosen
 * printer's paper, orientation and metrics. The functions share the single object from state().
 * Each query goes through printer(), which first checks the chosen name against the names offered
 * at that moment, then finds or builds the QPrinter for it. A printer that disappears is thus
 * replaced by a fallback at the next call, and with nothing offered printer() returns nullptr.
 */
#include "controls/Printers.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <map>
#include <memory>

namespace Printers {

namespace {

struct State
{
    bool systemPrinters = true;
    bool pdfPrinter = true;
    QString current;
    // In millimetres. Kept apart from the QPrinter so that margins can be set before the PDF
    // printer object exists.
    QMarginsF pdfMargins;
    // One printer object per name, so that each printer keeps its own paper
    // settings as a Windows device mode would.
    std::map<QString, std::unique_ptr<QPrinter>> printers;
    // When set, it replaces the setup dialog entirely.
    std::function<bool(QWidget *)> setupHook;
};

State &state()
{
    static State s;
    return s;
}

struct PaperCode
{
    int code;
    QPageSize::PageSizeId id;
};

// Searched by code in setPaper and by id in paperSize, so both must stay unique. The B sizes are
// the JIS ones: JIS B5 is 182 x 257 mm, ISO B5 176 x 250 mm.
constexpr PaperCode paperCodes[] = {
    {DMPAPER_A3, QPageSize::A3},
    {DMPAPER_A4, QPageSize::A4},
    {DMPAPER_A5, QPageSize::A5},
    {DMPAPER_B4, QPageSize::JisB4},
    {DMPAPER_B5, QPageSize::JisB5},
};

QStringList systemPrinterNames()
{
    if (!state().systemPrinters)
        return {};
    return QPrinterInfo::availablePrinterNames();
}

void applyPdfMargins(QPrinter &p)
{
    p.setPageMargins(state().pdfMargins, QPageLayout::Millimeter);
}

// The map owns the result. Entries are not erased, so the pointer stays usable after the user
// switches printers.
QPrinter *printerFor(const QString &name)
{
    auto &printers = state().printers;
    auto it = printers.find(name);
    if (it != printers.end())
        return it->second.get();
    std::unique_ptr<QPrinter> p;
    if (name == pdfPrinterName()) {
        p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setResolution(600);
        p->setFullPage(false);
        p->setPageSize(QPageSize(QPageSize::A4));
        p->setPageOrientation(QPageLayout::Portrait);
        applyPdfMargins(*p);
    } else {
        p = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
        p->setFullPage(false);
    }
    // Taken before the move, which leaves p empty.
    QPrinter *raw = p.get();
    printers.emplace(name, std::move(p));
    return raw;
}

// Keeps the current printer one of the offered ones: the system's default
// printer when there is one, otherwise the first offered.
void ensureCurrent()
{
    const QStringList names = printerNames();
    State &s = state();
    if (names.contains(s.current))
        return;
    s.current.clear();
    if (names.isEmpty())
        return;
    const QString systemDefault = s.systemPrinters ? QPrinterInfo::defaultPrinterName() : QString();
    // With system printers switched off the default name is not among those offered, so the PDF
    // printer, then the only name, is chosen.
    s.current = names.contains(systemDefault) ? systemDefault : names.first();
}

} // namespace

QString pdfPrinterName()
{
    return QStringLiteral("PDF ファイル");
}

void setPrinterSources(bool systemPrinters, bool pdfPrinter)
{
    state().systemPrinters = systemPrinters;
    state().pdfPrinter = pdfPrinter;
    // Printer objects of a source switched off stay in the map, so their paper settings return
    // with it.
    ensureCurrent();
}

QStringList printerNames()
{
    QStringList names = systemPrinterNames();
    // printerFor tells the PDF printer by its name alone, so a system printer with the same name
    // must not be listed.
    names.removeAll(pdfPrinterName());
    if (state().pdfPrinter)
        names.append(pdfPrinterName());
    return names;
}

bool hasPrinter()
{
    return !printerNames().isEmpty();
}

QString currentPrinterName()
{
    ensureCurrent();
    return state().current;
}

// A name not on offer is refused and the earlier choice stays.
bool setCurrentPrinter(const QString &name)
{
    if (name.isEmpty() || !printerNames().contains(name))
        return false;
    state().current = name;
    return true;
}

bool isPdfPrinter()
{
    return currentPrinterName() == pdfPrinterName();
}

QPrinter *printer()
{
    const QString name = currentPrinterName();
    if (name.isEmpty())
        return nullptr;
    return printerFor(name);
}

Metrics metrics()
{
    Metrics m;
    QPrinter *p = printer();
    if (!p)
        return m;
    const QRectF paper = p->paperRect(QPrinter::DevicePixel);
    const QRectF page = p->pageRect(QPrinter::DevicePixel);
    m.dpiX = p->logicalDpiX();
    m.dpiY = p->logicalDpiY();
    m.paperWidth = int(std::lround(paper.width()));
    m.paperHeight = int(std::lround(paper.height()));
    // Distance from the paper's edge to the printable area: a 5 mm left margin at 600 dpi gives
    // about 118 pixels.
    m.offsetX = int(std::lround(page.left() - paper.left()));
    m.offsetY = int(std::lround(page.top() - paper.top()));
    m.pageWidth = int(std::lround(page.width()));
    m.pageHeight = int(std::lround(page.height()));
    return m;
}

int paperSize()
{
    QPrinter *p = printer();
    if (!p)
        return 0;
    const QPageSize::PageSizeId id = p->pageLayout().pageSize().id();
    for (const PaperCode &pc : paperCodes) {
        if (pc.id == id)
            return pc.code;
    }
    // Reached for a paper outside the table; 0 also stands for no printer.
    return 0;
}

int orientation()
{
    QPrinter *p = printer();
    if (!p)
        return 0;
    return p->pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

// A paper or orientation code that is not recognised leaves that setting as it was.
void setPaper(int paperSize, int orientation)
{
    QPrinter *p = printer();
    if (!p)
        return;
    for (const PaperCode &pc : paperCodes) {
        if (pc.code == paperSize) {
            p->setPageSize(QPageSize(pc.id));
            break;
        }
    }
    if (orientation == DMORIENT_PORTRAIT)
        p->setPageOrientation(QPageLayout::Portrait);
    else if (orientation == DMORIENT_LANDSCAPE)
        p->setPageOrientation(QPageLayout::Landscape);
    if (isPdfPrinter())
        applyPdfMargins(*p);
}

void setPdfMargins(const QMarginsF &millimetres)
{
    state().pdfMargins = millimetres;
    // Looks the printer up without creating it; printerFor applies the stored margins when it
    // builds one later.
    auto it = state().printers.find(pdfPrinterName());
    if (it != state().printers.end())
        applyPdfMargins(*it->second);
}

bool runSetupDialog(QWidget *parent)
{
    if (state().setupHook)
        return state().setupHook(parent);
    QPrinter *p = printer();
    if (!p)
        return false;
    QPageSetupDialog dialog(p, parent);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // For the PDF printer the stored margins override those entered in the dialog; other printers
    // keep the dialog's values.
    if (ok && isPdfPrinter())
        applyPdfMargins(*p);
    return ok;
}

void setSetupDialogHook(std::function<bool(QWidget *)> hook)
{
    state().setupHook = std::move(hook);
}

} // namespace Printers
