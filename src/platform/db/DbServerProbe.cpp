/*
 * Hands out a server's name with a callable that asks whether it answers, and lets a scoped guard
 * shorten the waits of the shared DbPgConnection::ShortWait. The guard swaps its values in and
 * puts the former ones back, so guards must end in the reverse order of their making.
 */
#include "platform/db/DbServerProbe.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbPgConnection.h"

#include <utility>

DbServerProbe serverProbeOf(const DbDatabase &database)
{
    const DbConnection *connection = database.isRemote() ? database.connection() : nullptr;
    if (!connection || !connection->server())
        return {};
    const DbPgConnection &server = *connection->server();
    return {server.shownServerName(), server.serverProbe()};
}

DbServerWait::DbServerWait(int patience, std::function<void()> meanwhile)
{
    DbPgConnection::ShortWait &wait = DbPgConnection::shortWait();
    // From a patience of 0, a guard of 3 s saves 0 and is the outermost; one of 1 s inside it
    // saves 3, counts as nested and leaves serverSilent alone.
    m_patience = std::exchange(wait.patience, patience);
    m_meanwhile = std::exchange(wait.meanwhile, std::move(meanwhile));
    // Nested in another one, a silence found stays found.
    m_nested = m_patience > 0;
    if (!m_nested)
        wait.serverSilent = false;
}

DbServerWait::~DbServerWait()
{
    DbPgConnection::ShortWait &wait = DbPgConnection::shortWait();
    wait.patience = m_patience;
    wait.meanwhile = std::move(m_meanwhile);
    if (!m_nested)
        wait.serverSilent = false;
}
