#pragma once

#include "controls/ReportParts.h"
#include "controls/ShiftPaper.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

class TPrevX;
class TReportDocument;

// What the shift tables of the planned-shift screen share beyond the time
// scale and bar: the settings they read, the marker lines, the hour
// headings, the texts of the page furniture and the placing of rows and
// group gaps on pages.
namespace StSpecPrint {

// [Print] "ShiftTitle" and "SpecEmpTitle" with their defaults.
QString shiftTitleFormat();
QString personalTitleFormat();
// Today as the creation date of a table.
using ReportParts::creationDayText;
// [Display] switches the printouts read.
bool displaySwitch(const char *key);
// A [Display] text with its default.
QString displayText(const char *key, const QString &fallback);
// Whether rows are printed in groups with an empty line between them:
// "Attribute" on and the staff sorted by section, affiliation or work post.
bool groupGapsOn();

// The marker lines that lie inside the scale (0 < hour offset < shown
// hours, width > 0), each with the pen width widthFactor × its width from
// top to bottom.
void drawMarkerLines(TPrevX &prev, const ShiftPaper::TPaperScale &scale, int widthFactor, int top, int bottom);
// The hour labels of the scale centred in their columns at y.
void drawHourLabels(TPrevX &prev, const ShiftPaper::TPaperScale &scale, int y);

// "start-end" of two time texts as the tables print planned times; "-"
// alone when both texts are equal.
QString plannedTimesText(const QString &start, const QString &end, bool collapseEqual);
// The note of a row: over 22 bytes two wrapped lines in 8 pt at x, top + 8
// and top + 38; otherwise one line in baseSize at x, top + 20.
void drawNote(TPrevX &prev, int x, int rowTop, int baseSize, const QString &note, const QColor &color);

// Where rows go on the pages of a table. A page holds rows from its first
// line; it is full past normalLast, but the last page may run on to
// hardLast when every remaining row fits there. A group gap is an empty
// line before a row whose group key differs from the previous row's; a gap
// never opens a page nor takes its last line, so such a row starts the next
// page instead.
struct TLayoutRules
{
    int firstLine = 0; // page 1
    int laterFirstLine = 0;
    int normalLast = 0;
    int hardLast = 0;
};
struct TRowPlace
{
    int page = 1;
    int line = 0;
};
struct TRowLayout
{
    QList<TRowPlace> rows;
    int pages = 1; // never below 1
};
// keys: one group key per printed row; gaps off ignores them.
TRowLayout layoutRows(const QStringList &keys, bool gaps, const TLayoutRules &rules);

} // namespace StSpecPrint

class TfmStSpec;
// Installs the screen's shift-table printouts in the print dialog's report
// dispatch; called when the screen is created.
void registerShiftTableReports(TfmStSpec *screen);
