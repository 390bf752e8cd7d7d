#pragma once

#include <QMarginsF>
#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;
class QWidget;

// The program's one printer selection, shared by the page recorder, the
// preview and the print dialog (the role of the class library's global
// printer object). The printers offered are the system's (CUPS) printers and,
// after them, a PDF printer that writes each job to a file the user names, so
// that the program can print on a machine without printers.
//
// Paper sizes are the Windows device-mode codes the reports use: 8 A3,
// 9 A4, 11 A5, 12 JIS B4, 13 JIS B5; orientation 1 portrait, 2 landscape.
namespace Printers {

constexpr int DMPAPER_A3 = 8;
constexpr int DMPAPER_A4 = 9;
constexpr int DMPAPER_A5 = 11;
constexpr int DMPAPER_B4 = 12;
constexpr int DMPAPER_B5 = 13;
constexpr int DMORIENT_PORTRAIT = 1;
constexpr int DMORIENT_LANDSCAPE = 2;

// The device measures the recorder maps page units with, all in printer
// pixels: the resolution, the paper, the printable area and its distance from
// the paper's top-left edge.
struct Metrics
{
    int dpiX = 0;
    int dpiY = 0;
    int paperWidth = 0; // physical width of the sheet
    int paperHeight = 0;
    int offsetX = 0; // physical offset of the printable area
    int offsetY = 0;
    int pageWidth = 0; // printable width (horizontal resolution)
    int pageHeight = 0;
};

// The name under which the PDF printer is listed.
QString pdfPrinterName();

// Which printers are offered. Both on by default; tests switch the system
// printers off for a fixed list, and both off to reach "no printer".
void setPrinterSources(bool systemPrinters, bool pdfPrinter);

// Names of the offered printers: the system's, then the PDF printer.
QStringList printerNames();
bool hasPrinter();
// The current printer's name; empty without printers.
QString currentPrinterName();
// Makes the named printer current; false (nothing changed) for an unknown name.
bool setCurrentPrinter(const QString &name);
bool isPdfPrinter();

// The current printer object, set up for the current paper; nullptr without printers.
QPrinter *printer();
Metrics metrics();

// The current paper's device-mode code (0 when it has none of the codes
// above) and orientation; both 0 without printers.
int paperSize();
int orientation();
// Sets paper and orientation of the current printer; an unknown paper code
// keeps the paper. Does nothing without printers.
void setPaper(int paperSize, int orientation);

// Margins of the PDF printer's printable area (the "hardware margins" its
// pages report), 0 by default.
void setPdfMargins(const QMarginsF &millimetres);

// Runs the printer set-up dialog on the current printer; false when it was
// cancelled. Tests replace the dialog with a function of their own.
bool runSetupDialog(QWidget *parent);
void setSetupDialogHook(std::function<bool(QWidget *parent)> hook);

} // namespace Printers
