/*
 * Tells which of a fixed set of tables were saved by comparing each one's Tablelist row, a time
 * and a counter, with the copy kept from an earlier read. note fills that memory; takeChanged
 * compares with it and moves it forward. Both fetch the rows through read, which turns a failed
 * query into false.
 */
#include "core/ListStamps.h"

#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"

TListStamps::TListStamps(QStringList tableNames) : m_tables(std::move(tableNames)) { }

bool TListStamps::read(DbDatabase *database, QHash<QString, Stamp> &stamps) const
{
    if (!database || !database->isConnected())
        return false;
    try {
        QStringList marks;
        // One named parameter for each table: two tables give "IN (:T0, :T1)".
        for (int i = 0; i < m_tables.size(); ++i)
            marks << QStringLiteral(":T%1").arg(i);
        DbQuery q(database);
        q.setSqlText(QStringLiteral("SELECT TableName, LockTime, LockInt FROM Tablelist WHERE TableName IN (%1)")
                         .arg(marks.join(QStringLiteral(", "))));
        for (int i = 0; i < m_tables.size(); ++i)
            q.paramByName(QStringLiteral("T%1").arg(i)).setValue(m_tables.at(i));
        q.open();
        for (; !q.eof(); q.next())
            stamps.insert(q.fieldByName(QStringLiteral("TableName"))->asString(),
                {q.fieldByName(QStringLiteral("LockTime"))->asDateTime(),
                    q.fieldByName(QStringLiteral("LockInt"))->asInteger()});
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TListStamps::note(DbDatabase *database)
{
    QHash<QString, Stamp> stamps;
    // Cleared before the read, so after a failed read the next successful takeChanged reports all
    // the tables.
    m_noted.clear();
    if (!read(database, stamps))
        return;
    // A list without a lock row is noted as such: the row written later
    // (with the list's first save) is a change.
    for (const QString &table : m_tables)
        m_noted.insert(table, stamps.value(table));
}

QStringList TListStamps::takeChanged(DbDatabase *database)
{
    QHash<QString, Stamp> stamps;
    // A failure leaves m_noted as it was, so a later call can still report the change.
    if (!read(database, stamps))
        return {};
    QStringList changed;
    for (const QString &table : m_tables) {
        const Stamp now = stamps.value(table);
        const auto noted = m_noted.constFind(table);
        if (noted != m_noted.constEnd() && *noted == now)
            continue;
        changed << table;
        m_noted.insert(table, now);
    }
    return changed;
}
