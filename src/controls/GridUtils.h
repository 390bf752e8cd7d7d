#pragma once

#include "controls/StrGridEx.h"

#include <functional>

class QComboBox;
class DbDataSet;

// Row, column and colour chores the screens share on their grids and combo
// boxes. None keeps state.

// Fixed cells in the colour's scheme: border colour Color, fixed colour
// Color darkened toward black, cells white.
void SetGridColorScheme(TStrGridEx *Grid, TColor Color);
// Every hour (four columns) alternates between Color and white, as the
// columns' colour and their cell fonts' colour, so texts disappear into the band.
void SetQuarterBandColors(TStrGridEx *Grid, TColor Color);
// A vertical gradient over the rectangle: Color at the bottom fading toward
// white at the top. Paints on the given painter (a draw-cell handler's canvas).
void DrawGradientCell(QPainter &Canvas, const QRect &Rect, TColor Color);
void DrawGradientCell(TStrGridEx *Grid, const QRect &Rect, TColor Color);
// The lines over a cell of a 120-slot grid in column Col: a grey line after
// each hour's fourth slot, then the marker lines (MarkerLines with their slot
// offsets computed): a line of its width on the right edge of the slot before
// its offset, and with width 3 a thin one on the left edge of the slot at it.
void DrawSlotCellLines(QPainter &Canvas, int Col, const QRect &Rect);
// A cell of a slot-code palette whose rows hold the label, code, text colour
// and background colour in columns 1-4: the background Back, in column 1 the
// label on its colours (2 pixels in), in column 0 of the selected row the
// selection arrow, and a red frame round the selected row's cells. The font
// is "ＭＳ Ｐゴシック" in the given points.
void DrawPaletteCell(
    QPainter &Canvas, const TStrGridEx *Grid, int Col, int Row, const QRect &Rect, TColor Back, int FontPoints);

// Hour captions from the open settings' day start (next-day hours shown as
// clock hours when "later" is on): column FirstColumn + i shows hour S + i.
void SetHourCaptions(TStrGridEx *Grid, int FirstColumn);
// Header font "Tahoma" 9 on every column and the hour captions from column 0.
void InitHourHeaderGrid(TStrGridEx *Grid);

// One mouse move of a drag over a time bar: moves come several pixels
// apart (more than a slot's width on a quick drag), so every column from the
// one after LastCol to Col is painted, in the order the pointer passed them
// (Col alone when LastCol < 0); LastCol becomes Col.
void PaintDraggedSlots(int &LastCol, int Col, const std::function<void(int Col)> &Paint);

void MoveGridRow(TStrGridEx *Grid, int FromRow, int ToRow);
// Empties the shown cells of the rows FirstRow to RowCount - 1.
void ClearGridRows(TStrGridEx *Grid, int FirstRow);
// The peak number of cells holding a work code (1-70) in any one column.
int MaxWorkCellsInColumn(const TStrGridEx *Grid);
// The peak number of cells equal to Code in any one column; 0 for Code 0.
int MaxCodeCellsInColumn(const TStrGridEx *Grid, int Code);
// The column's drop-down list becomes the field's text of every row of the table.
void FillColumnList(TStrGridEx *Grid, int Column, DbDataSet *Table, const QString &FieldName);

// The current year - 5 to the current year + 1.
void FillYearCombo(QComboBox *Combo);
// The combo's text moves to the top of its items (inserted when new); at most
// 16 items are kept.
void PushComboHistory(QComboBox *Combo);
