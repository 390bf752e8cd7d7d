#include "masters/MasterEditing.h"

#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/SmallRoutines.h"
#include "core/udm1.h"
#include "platform/IniFile.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbTable.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

bool LockMasterTable(const QString &tableName, DbDataSet *screenTable, const TMasterLockReactions &reactions)
{
    TEditLockReactions lock;
    lock.screenTable = screenTable;
    lock.onChanged = [&] {
        const bool refreshed = AskRefreshChangedLock(screenTable);
        const std::function<void()> &react = refreshed ? reactions.changed : reactions.refused;
        if (react)
            react();
    };
    lock.onHeld = [&] {
        ShowLockHeldWarning();
        if (reactions.refused)
            reactions.refused();
    };
    return TakeEditLock(tableName, lock);
}

bool SaveMasterTable(const std::function<void()> &writeData, const QList<DbDataSet *> &refreshTables)
{
    if (!SaveUnderEditLock(writeData))
        return false;
    InvalidateViews();
    // The shared components read the rows written by SQL again, so the other
    // screens' look-ups see the new names and colours at once.
    for (DbDataSet *table : refreshTables) {
        try {
            if (table && table->isActive())
                table->refresh();
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
    }
    return true;
}

bool CancelMasterLock()
{
    return CancelEditLock();
}

bool MasterLockHeld()
{
    return dm1 && dm1->tbTables && HoldsEditLock(*dm1->tbTables);
}

TColor cellColor(const QString &text, TColor emptyValue)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? TColor(value) : emptyValue;
}

void drawColorSwatch(QPainter &painter, const QRect &rect, TColor color)
{
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(toQColor(color));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

int fitColumnWidth(const QWidget *widget, int minimum, const QStringList &samples)
{
    const QFontMetrics metrics(widget->font());
    int width = minimum;
    for (const QString &text : samples)
        width = std::max(width, metrics.horizontalAdvance(text) + 8);
    return width;
}

TColor themeBorderColor()
{
    return IniSettings ? IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("BorderColor"), 12632256)
                       : 12632256;
}
