#pragma once

#include "core/WinColors.h"

#include <QString>
#include <QStringList>

#include <functional>

class DbDataSet;
class QPainter;
class QRect;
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

// Saves under the held lock of the data module's lock table: writeData runs
// inside the transaction that stamps and releases the lock. True after the
// commit (the views are then invalidated and refreshTables re-read); false
// after the error was reported, with the lock and the screen as they were.
bool SaveMasterTable(const std::function<void()> &writeData, const QList<DbDataSet *> &refreshTables = {});

// Drops the held lock without saving; true when one was held.
bool CancelMasterLock();
// True while this PC holds a lock of the lock table.
bool MasterLockHeld();

// The colour in a grid cell's decimal text; emptyValue for an empty text or
// one that is not a number.
TColor cellColor(const QString &text, TColor emptyValue);
// A colour swatch: the rectangle filled with the colour, outlined black.
void drawColorSwatch(QPainter &painter, const QRect &rect, TColor color);
// A column width of at least minimum that shows the widest sample text in
// the widget's font (fonts here are wider than the ones the widths were
// chosen for).
int fitColumnWidth(const QWidget *widget, int minimum, const QStringList &samples);
// The border colour of the screens' theme ([Display] "BorderColor").
TColor themeBorderColor();
