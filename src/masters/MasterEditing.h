#pragma once

#include "core/WinColors.h"
#include "shell/ScreenLoad.h"

#include <QString>
#include <QStringList>

#include <functional>

class DbDataSet;
class QPainter;
class QRect;
class QMenu;
class TStrGridEx;
class QWidget;

// What the master screens share of the edit-lock protocol and of their look.
// GUI thread only.

// How a screen answers a refused lock. `changed` runs after the user chose to
// see the other PC's saved data (the lock table and screenTable refreshed);
// `refused` runs after the other refusals that told the user why (another PC
// saved and the user kept the screen, or another PC holds the lock), so the
// screen shows what it can still save. A read-only lock table refuses
// silently and runs neither; other errors are reported and run neither.
struct TMasterLockReactions
{
    std::function<void()> changed;
    std::function<void()> refused;
};

// Takes the edit lock of a master table before a user's change: true when
// the lock row of tableName is held by this PC now.
bool LockMasterTable(const QString &tableName, DbDataSet *screenTable, const TMasterLockReactions &reactions);

// Saves tableName under its held lock in the data module's lock table:
// writeData runs inside the transaction that stamps and releases the lock.
// True after the commit (the views are then invalidated and refreshTables
// re-read); false after the error was reported, with the lock and the screen
// as they were. A lock held for another table is never used.
bool SaveMasterTable(
    const QString &tableName, const std::function<void()> &writeData, const QList<DbDataSet *> &refreshTables = {});

// Drops the held lock of tableName without saving; true when it was held.
bool CancelMasterLock(const QString &tableName);
// True while this PC holds the lock of tableName.
bool MasterLockHeld(const QString &tableName);

// A colour swatch: the rectangle filled with the colour, outlined black.
void drawColorSwatch(QPainter &painter, const QRect &rect, TColor color);
// True when two non-empty cells of the column in rows first to last hold
// the same text.
bool HasDuplicateTexts(const TStrGridEx *grid, int col, int first, int last);

// Runs work; an error goes to the error reporter and gives false.
bool RunReportingErrors(const std::function<void()> &work);

// The popup menu of the row commands on a grid: N1 "行挿入", N2 "行削除",
// N3 "行クリア", running the given handlers.
QMenu *MakeRowCommandMenu(QWidget *grid, const std::function<void()> &insertRow, const std::function<void()> &deleteRow,
    const std::function<void()> &clearRow);

// A column width of at least minimum that shows the widest sample text in
// the widget's font (fonts here are wider than the ones the widths were
// chosen for).
int fitColumnWidth(const QWidget *widget, int minimum, const QStringList &samples);
