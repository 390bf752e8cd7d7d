/*
 * Carries a master screen through an edit: it takes the lock on a table, then writes the data
 * under that lock or gives the lock up. LockMasterTable comes before the user's change, and
 * SaveMasterTable or CancelMasterLock ends it. Both of these ask MasterLockHeld, which reads the
 * shared dm1->tbTables, so no lock state is kept here.
 */
#include "masters/MasterEditing.h"

#include "controls/StrGridEx.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/SmallRoutines.h"
#include "core/udm1.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbTable.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QWidget>

bool LockMasterTable(const QString &tableName, DbDataSet *screenTable, const TMasterLockReactions &reactions)
{
    TEditLockReactions lock;
    lock.screenTable = screenTable;
    // The callbacks capture the parameters by reference, so they must not run after this function
    // has returned. Either reaction may be left empty, and calling an empty std::function would
    // throw.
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

bool SaveMasterTable(
    const QString &tableName, const std::function<void()> &writeData, const QList<DbDataSet *> &refreshTables)
{
    const bool saved = SaveUnderEditLock([&] {
        // Tested inside the work, so a missing lock, or one held for another table, throws before
        // writeData touches a row.
        if (!MasterLockHeld(tableName))
            throw EDatabaseError(QStringLiteral("%1 の編集ロックを取得していないため保存できません。").arg(tableName));
        writeData();
    });
    if (!saved)
        return false;
    InvalidateViews();
    // The shared components read the rows written by SQL again, so the other
    // screens' look-ups see the new names and colours at once.
    for (DbDataSet *table : refreshTables) {
        // The save has succeeded by now: a failed refresh is reported but leaves the result true,
        // and the remaining tables still get their turn.
        try {
            if (table && table->isActive())
                table->refresh();
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
    }
    return true;
}

bool CancelMasterLock(const QString &tableName)
{
    // CancelEditLock takes no table name; the test before it keeps another table's lock from being
    // dropped.
    return MasterLockHeld(tableName) && CancelEditLock();
}

bool MasterLockHeld(const QString &tableName)
{
    return dm1 && dm1->tbTables && HoldsEditLock(*dm1->tbTables) && CurrentLockTableName(*dm1->tbTables) == tableName;
}

void drawColorSwatch(QPainter &painter, const QRect &rect, TColor color)
{
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(toQColor(color));
    // The one-pixel outline reaches one pixel past the right and bottom, so a 20 by 10 rect is
    // drawn as 19 by 9 to cover exactly 20 by 10.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

bool HasDuplicateTexts(const TStrGridEx *grid, int col, int first, int last)
{
    QSet<QString> seen;
    for (int row = first; row <= last; ++row) {
        const QString text = grid->Cells(col, row);
        if (text.isEmpty())
            continue;
        if (seen.contains(text))
            return true;
        seen.insert(text);
    }
    return false;
}

bool RunReportingErrors(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

QMenu *MakeRowCommandMenu(QWidget *grid, const std::function<void()> &insertRow, const std::function<void()> &deleteRow,
    const std::function<void()> &clearRow)
{
    auto *menu = new QMenu(grid);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    const struct
    {
        const char *name;
        const char *caption;
        // A reference is enough here because connect copies the handler, which then lives as long
        // as the menu's connection.
        const std::function<void()> &handler;
    } items[] = {{"N1", "行挿入", insertRow}, {"N2", "行削除", deleteRow}, {"N3", "行クリア", clearRow}};
    for (const auto &item : items) {
        QAction *action = menu->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        QObject::connect(action, &QAction::triggered, menu, item.handler);
    }
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
        [grid, menu](const QPoint &at) { menu->popup(grid->mapToGlobal(at)); });
    return menu;
}

int fitColumnWidth(const QWidget *widget, int minimum, const QStringList &samples)
{
    const QFontMetrics metrics(widget->font());
    int width = minimum;
    // With minimum 60 and texts 48 and 70 pixels wide, the width stays 60 (48 + 8 = 56) and then
    // becomes 78.
    for (const QString &text : samples)
        width = std::max(width, metrics.horizontalAdvance(text) + 8);
    return width;
}
