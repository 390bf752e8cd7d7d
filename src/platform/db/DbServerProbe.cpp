#include "platform/db/DbServerProbe.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbPgConnection.h"

DbServerProbe serverProbeOf(const DbDatabase &database)
{
    const DbConnection *connection = database.isRemote() ? database.connection() : nullptr;
    if (!connection || !connection->server())
        return {};
    const DbPgConnection &server = *connection->server();
    return {server.shownServerName(), server.serverProbe()};
}
