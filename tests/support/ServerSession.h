#pragma once

#include "core/SessionSettings.h"
#include "support/ServerDb.h"

// The program's session record pointed at the test server's database that
// stands for a database folder (made on first use), logged in as the
// server's superuser. For the fixtures that run the program's own session
// set-up on the server when the tests run against it.
namespace ServerDb {

inline void pointAt(TSessionInfo &info, const QString &folder)
{
    pointAt(info, connInfo(), databaseFor(folder));
}

} // namespace ServerDb
