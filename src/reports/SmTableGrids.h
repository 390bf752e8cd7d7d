#pragma once

#include <QStringList>

class DbDataSet;
class QPainter;
class QRect;
class TStrGridEx;

// The seven grids of the hour summaries: their columns, their set-up from
// the settings row, their filling from the summary queries and the painting
// of their first column. Row 0 holds the captions, row 1 the totals (painted
// "合計"), data rows start at row 2 (the daily grid's days follow its totals
// row directly). Number cells hold the value's plain text ("7.5", never a
// binary tail), empty when zero; the columns' display masks format them.
// Hidden cells beyond the visible columns keep each row's employee code or
// colours for the reports and the painting. GUI thread only.

enum class SummaryGrid { Daily, Month, Monthly, Year, Pattern, Section, Belong };

// Hidden columns.
constexpr int MonthCodeCol = 18; // month and year grids: Code
constexpr int PatternColor1Col = 13; // pattern grid: text colour
constexpr int GroupColor1Col = 12; // section and affiliation grids: text colour

// The grid as the form holds it: two fixed rows, three rows, the columns
// with their captions, widths, colours, alignments and masks.
void BuildSummaryGrid(TStrGridEx *grid, SummaryGrid kind);

// Set-up: caption height and widths, allowance captions ("普通勤務"... when
// BasicInf.Fixwage, else Allo1-Allo4 cut to 6 CP932 bytes on the month grid
// and 8 elsewhere), the planned or actual captions of the month, monthly and
// year grids, and the fonts.
void SetUpDailyGrid(TStrGridEx *grid);
void SetUpMonthGrid(TStrGridEx *grid, bool planned);
void SetUpMonthlyGrid(TStrGridEx *grid, bool planned);
void SetUpYearGrid(TStrGridEx *grid, bool planned);
void SetUpPatternGrid(TStrGridEx *grid);
void SetUpSectionGrid(TStrGridEx *grid);
void SetUpBelongGrid(TStrGridEx *grid);

// The grid of a tab without data: three rows, every cell from row 1 down
// (hidden ones too) emptied; the captions stay.
void ShowNoSummaryData(TStrGridEx *grid);

// Fills from the open summary rows; planned chooses the side. The query's
// rows are read from the first; the row count follows them.
void FillDailyGrid(TStrGridEx *grid, DbDataSet &query, bool planned);
void FillMonthGrid(TStrGridEx *grid, DbDataSet &query, bool planned);
void FillYearGrid(TStrGridEx *grid, DbDataSet &query, bool planned);
void FillPatternGrid(TStrGridEx *grid, DbDataSet &query, bool planned);
void FillSectionGrid(TStrGridEx *grid, DbDataSet &query, bool planned);
void FillBelongGrid(TStrGridEx *grid, DbDataSet &query, bool planned);
// The monthly grid from the 13 lines of BuildEmployeeMonthlyRows.
void FillMonthlyGrid(TStrGridEx *grid, const QStringList &lines);
// The month a line of the monthly grid is named by: its start month, or the
// month after it when the closing day is not the month's end and periods are
// named by the month they end in.
int MonthlyLabel(int startMonth);

// Paints the first column over the grid's own drawing: "合計" on row 1 of
// every grid, the days of the daily grid in their day colour, pattern,
// section and affiliation names in their own colours.
void DrawSummaryFirstColumn(TStrGridEx *grid, SummaryGrid kind, QPainter &painter, int col, int row, const QRect &rect);
