#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The clipboard rows of the shift editors, kept in table `schePaste` so that
// a copy outlives the screen and the program and reaches the other PCs. Each
// editor owns its kinds (`ShiftType`) and never touches another's rows.

struct TPasteRow
{
    QString code; // the row's place among the copied rows, as text
    QString shift; // the pattern name
    bool hasSlots = false; // false: `worksch` is NULL
    QByteArray slotBytes; // the 120 slot codes
};

// The rows of one kind as the database holds them now (another PC may have
// copied since this one last read them).
QList<TPasteRow> ReadPasteRows(int shiftType);

// Replaces the rows of one kind in one transaction: a failure (thrown) leaves
// the rows held before.
void WritePasteRows(int shiftType, const QList<TPasteRow> &rows);
