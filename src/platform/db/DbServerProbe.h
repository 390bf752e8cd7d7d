#pragma once

#include <QString>

#include <functional>

class DbDatabase;

// A question whether the server of a remote database answers at all, asked
// apart from the database's own connection: it does no database work, may be
// asked on any thread, and waits no longer than the settings' time for a
// silent server (at most 5 s), so that a screen can learn without waiting
// itself whether the server is there. server: its name as the errors of a
// lost connection give it.
struct DbServerProbe
{
    QString server;
    std::function<bool()> answers; // empty for a database on a folder
};

// Taken on the GUI thread, which owns the database; asked anywhere.
DbServerProbe serverProbeOf(const DbDatabase &database);
