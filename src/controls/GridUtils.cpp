/*
 * Helpers that colour and caption grid columns, fill, clear and count cells, paint single cells
 * and maintain combo box lists. Those given a grid work through its columns and cells; the
 * painting ones draw on a painter from the caller or, in one overload, on the grid's own canvas.
 * Hour captions depend on the day start and the "later" switch in BasicInfSource, and slot lines
 * on the MarkerLines table, which must have its offsets computed before a cell is drawn.
 */
#include "controls/GridUtils.h"

#include "core/BasicInfSource.h"
#include "core/ColorUtils.h"
#include "core/MarkerLines.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbField.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>

void SetGridColorScheme(TStrGridEx *Grid, TColor Color)
{
    Grid->setFixBorderColor(Color);
    Grid->setFixedColor(BlendColor(80, Color, clBlack));
    Grid->setColor(clWhite);
}

void SetQuarterBandColors(TStrGridEx *Grid, TColor Color)
{
    TGridColumns *columns = Grid->GridColumns();
    for (int i = 0; i < columns->Count(); ++i) {
        // Integer division groups the columns by four and the group's parity picks the colour:
        // columns 0-3 get Color, 4-7 white, 8-11 Color again.
        const TColor band = (i / 4) % 2 == 0 ? Color : clWhite;
        TGridColumn *column = columns->GetItem(i);
        column->setColor(band);
        // A local copy with only its colour changed; without setFont the column would keep its old
        // text colour.
        GridFont font = column->Font();
        font.color = band;
        column->setFont(font);
    }
}

void DrawGradientCell(QPainter &Canvas, const QRect &Rect, TColor Color)
{
    // Ten one-colour rows, stretched to the cell by drawImage. The blend weight falls from 255 in
    // the bottom row (i = 0, y = 9) to 75 in the top one.
    QImage bitmap(10, 10, QImage::Format_RGB32);
    for (int i = 0; i < 10; ++i) {
        const QRgb rgb = toQColor(BlendColor(255 - 20 * i, clWhite, Color)).rgb();
        for (int x = 0; x < 10; ++x)
            bitmap.setPixel(x, 9 - i, rgb);
    }
    Canvas.drawImage(Rect, bitmap);
}

void DrawGradientCell(TStrGridEx *Grid, const QRect &Rect, TColor Color)
{
    // Without a canvas the call does nothing.
    if (QPainter *canvas = Grid->Canvas())
        DrawGradientCell(*canvas, Rect, Color);
}

namespace {

QString hourCaption(int hour)
{
    // With "later" on, hour 24 shows as 0 and 25 as 1; with it off they stay 24 and 25. Only one
    // day is taken off.
    if (BasicInfSource::Later() && hour > 23)
        hour -= 24;
    return QString::number(hour);
}

} // namespace

void SetHourCaptions(TStrGridEx *Grid, int FirstColumn)
{
    const int start = BasicInfSource::Starttime();
    TGridColumns *columns = Grid->GridColumns();
    // Columns past the last one are skipped rather than asked for.
    for (int i = 0; i < Grid->ColCount() && FirstColumn + i < columns->Count(); ++i) {
        // A negative FirstColumn skips the columns left of 0 while the hours count on: with -2 and
        // a start of 5, column 0 shows 7.
        if (FirstColumn + i >= 0)
            columns->GetItem(FirstColumn + i)->setCaption(hourCaption(start + i));
    }
}

void InitHourHeaderGrid(TStrGridEx *Grid)
{
    TGridColumns *columns = Grid->GridColumns();
    for (int i = 0; i < columns->Count(); ++i) {
        TGridColumn *column = columns->GetItem(i);
        GridFont font = column->FixCellFont();
        font.font.setFamily(QStringLiteral("Tahoma"));
        font.font.setPointSize(9);
        column->setFixCellFont(font);
    }
    SetHourCaptions(Grid, 0);
}

void MoveGridRow(TStrGridEx *Grid, int FromRow, int ToRow)
{
    Grid->MoveRow(FromRow, ToRow);
}

void ClearGridRows(TStrGridEx *Grid, int FirstRow)
{
    // A negative FirstRow counts as 0, and one at or past RowCount clears nothing.
    for (int r = std::max(0, FirstRow); r < Grid->RowCount(); ++r)
        for (int c = 0; c < Grid->ColCount(); ++c)
            Grid->setCells(c, r, QString());
}

namespace {

// Counts the matching cells column by column and keeps the highest count; a grid without columns
// or rows gives 0. Text that is no whole number is tested as code 0.
template<class Test> int peakInColumns(const TStrGridEx *Grid, Test test)
{
    int best = 0;
    for (int c = 0; c < Grid->ColCount(); ++c) {
        int n = 0;
        for (int r = 0; r < Grid->RowCount(); ++r)
            n += test(Delphi::strToIntDef(Grid->Cells(c, r), 0)) ? 1 : 0;
        best = std::max(best, n);
    }
    return best;
}

} // namespace

int MaxWorkCellsInColumn(const TStrGridEx *Grid)
{
    return peakInColumns(Grid, [](int code) { return code >= 1 && code <= 70; });
}

int MaxCodeCellsInColumn(const TStrGridEx *Grid, int Code)
{
    // Blank cells read as 0 too, so counting code 0 would count the blanks.
    if (Code == 0)
        return 0;
    return peakInColumns(Grid, [Code](int code) { return code == Code; });
}

void FillColumnList(TStrGridEx *Grid, int Column, DbDataSet *Table, const QString &FieldName)
{
    // A reference to the column's own list, so clearing and appending change the drop-down in
    // place.
    QStringList &items = Grid->GridColumns()->GetItem(Column)->ListStrings();
    items.clear();
    // The walk moves the table's own cursor and leaves it at the end, so a caller that needs its
    // current record must find it again.
    Table->first();
    while (!Table->eof()) {
        items.append(Table->fieldByName(FieldName)->asString());
        Table->next();
    }
}

void FillYearCombo(QComboBox *Combo)
{
    const int year = Clock::today().year();
    Combo->clear();
    for (int y = year - 5; y <= year + 1; ++y)
        Combo->addItem(QString::number(y));
}

void PaintDraggedSlots(int &LastCol, int Col, const std::function<void(int Col)> &Paint)
{
    // The step follows the drag's direction: from 10 to 7 it paints 9, 8, 7. When Col equals
    // LastCol the loop starts at its own end value and paints nothing, so resting on a slot does
    // not paint it twice.
    const int step = Col >= LastCol ? 1 : -1;
    for (int c = LastCol < 0 ? Col : LastCol + step; c != Col + step; c += step)
        Paint(c);
    LastCol = Col;
}

void PushComboHistory(QComboBox *Combo)
{
    // Copied before the list changes, because removing the current item can change the combo's
    // current text.
    const QString text = Combo->currentText();
    if (text.isEmpty())
        return;
    // findText compares exactly and with case by default, so texts differing only in case stay
    // separate entries.
    const int at = Combo->findText(text);
    if (at >= 0)
        Combo->removeItem(at);
    Combo->insertItem(0, text);
    // New texts enter at the top, so index 16 holds the one unused for longest.
    while (Combo->count() > 16)
        Combo->removeItem(16);
    Combo->setCurrentIndex(0);
}

void DrawSlotCellLines(QPainter &Canvas, int Col, const QRect &Rect)
{
    Canvas.save();
    // Columns 3, 7, 11 and so on close an hour. The markers are drawn later, so a marker on the
    // same edge covers the grey line.
    if ((Col + 1) % 4 == 0) {
        Canvas.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        Canvas.drawLine(Rect.right(), Rect.top(), Rect.right(), Rect.bottom());
    }
    for (const TMarkerLine &line : MarkerLines) {
        if (line.PenWidth <= 0 || line.Hour <= 0)
            continue;
        // The boundary line belongs to the cell before the offset: for offset 12, column 11 draws
        // its right edge, and with width 3 column 12 adds its left edge below. Offset 0 has no
        // column before it.
        if (Col == line.SlotOffset - 1) {
            Canvas.setPen(QPen(toQColor(line.Color), line.PenWidth));
            Canvas.drawLine(Rect.right(), Rect.top(), Rect.right(), Rect.bottom() + 1);
        }
        if (line.PenWidth == 3 && Col == line.SlotOffset) {
            Canvas.setPen(QPen(toQColor(line.Color), 1));
            Canvas.drawLine(Rect.left(), Rect.top(), Rect.left(), Rect.bottom() + 1);
        }
    }
    Canvas.restore();
}

void DrawPaletteCell(
    QPainter &Canvas, const TStrGridEx *Grid, int Col, int Row, const QRect &Rect, TColor Back, int FontPoints)
{
    auto colorOf = [](const QString &text, TColor empty) {
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        // Colours are stored as decimal numbers in the cells; blank or unreadable text falls back
        // to the given colour, white behind the label and 0 for its text.
        return ok ? TColor(value) : empty;
    };
    // The painter belongs to the caller, so the font, pen and brush set below are undone by the
    // restore at the end.
    Canvas.save();
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSize(FontPoints);
    Canvas.setFont(font);
    Canvas.fillRect(Rect, toQColor(Back));
    const bool selected = Row == Grid->Row();
    if (Col == 1 && !Grid->Cells(1, Row).isEmpty()) {
        const QRect box = Rect.adjusted(2, 2, -2, -2);
        Canvas.fillRect(box, toQColor(colorOf(Grid->Cells(4, Row), clWhite)));
        Canvas.setPen(toQColor(colorOf(Grid->Cells(3, Row), 0)));
        Canvas.drawText(
            box.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Grid->Cells(1, Row));
    }
    if (Col == 0 && selected) {
        // For a cell with left edge 0 and cy 10 the corners are (2, 6), (2, 14) and (7, 10): a
        // triangle pointing right.
        const int cy = Rect.center().y() + 1;
        const QPoint arrow[3]
            = {QPoint(Rect.left() + 2, cy - 4), QPoint(Rect.left() + 2, cy + 4), QPoint(Rect.left() + 7, cy)};
        Canvas.setPen(Qt::NoPen);
        Canvas.setBrush(Qt::black);
        Canvas.drawPolygon(arrow, 3);
    }
    if (selected) {
        Canvas.setPen(QPen(Qt::red, 1));
        Canvas.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen reaches one pixel past the rectangle's size, hence the -1
        // to stay inside the cell.
        Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
    }
    Canvas.restore();
}
