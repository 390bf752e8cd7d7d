#pragma once

#include <QByteArray>
#include <QString>

class TfmStSpec;
class TMyData;

// Small row operations shared by the commands, the row clipboard and the
// save of the planned-shift screen's daily and per-person views.
namespace StSpecRows {

// A row locked against changes (its RecogFlg reads as true).
bool isLocked(const TMyData *data);

// The 120 planned codes of a row object as stored in a worksch column.
QByteArray planBytes(const TMyData &data);

// Puts stored slot codes into a row: its PlanSlots and its time-bar cells
// (decimal texts).
void setPlan(TfmStSpec &screen, int row, const QByteArray &codes);

// Empties a row's plan: pattern name, colours, PlanSlots and time-bar cells.
void clearPlan(TfmStSpec &screen, int row);

// A shift pattern as clsPattern holds it now; found is False when no
// pattern has that name (any more).
struct Pattern
{
    bool found = false;
    QString color1;
    QString color2;
    QString note;
    bool hasSlots = false;
    QByteArray slotBytes;
};
Pattern findPattern(const QString &name);

// Shows a pattern's colours in columns 9 and 10 of a row.
void showPatternColors(TfmStSpec &screen, int row, const Pattern &pattern);

// Repaints the three row grids (and the chart when it shows).
void repaintRows(TfmStSpec &screen);

} // namespace StSpecRows
