/*
 * Steps one SELECT on the schema and leaves it unfinished, so that later reads on the same
 * connection share its read transaction. The constructor takes this hold; an event wait, a
 * disconnect or the end of the object drops it, whichever comes first.
 */
#include "platform/db/DbReadScope.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbDatabase.h"

#include <QAbstractEventDispatcher>

DbReadScope::DbReadScope(DbDatabase *database)
{
    if (!database || database->isRemote() || database->isMemory() || !database->isConnected()
        || database->inTransaction())
        return;
    DbConnection *connection = database->connection();
    if (!connection || !connection->handle())
        return;
    try {
        auto hold = std::make_unique<DbStatement>(*connection, QStringLiteral("SELECT 1 FROM main.sqlite_master"));
        // The read transaction starts at the first step, not at preparation. An empty schema gives
        // no row and finishes the statement, so nothing is held.
        if (!hold->step())
            return;
        m_hold = std::move(hold);
    } catch (const std::exception &) {
        // Busy or unreadable: the reads report it themselves, one by one.
        return;
    }
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        m_waiting = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { m_hold.reset(); });
    m_closing = QObject::connect(database, &DbDatabase::connectedChanged, [this](bool connected) {
        if (!connected)
            m_hold.reset();
    });
}

DbReadScope::~DbReadScope()
{
    QObject::disconnect(m_waiting);
    QObject::disconnect(m_closing);
}
