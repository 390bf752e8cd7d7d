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

// While it lives, the GUI thread's waits for the database server keep the
// screen live and short: meanwhile runs about every 50 ms of a wait for a
// reply (inside the engine's guard: it may handle the screen's events, never
// run SQL); a reply is waited for patience seconds before the server is
// asked whether it answers at all (2 s more), and a connection made anew no
// longer than that. A server found silent ends the statement as a lost
// connection (11280), and so does every later statement that would connect
// anew until the outermost guard goes, instead of waiting again. For a
// database on a folder it does nothing.
class DbServerWait
{
public:
    DbServerWait(int patience, std::function<void()> meanwhile);
    ~DbServerWait();
    DbServerWait(const DbServerWait &) = delete;
    DbServerWait &operator=(const DbServerWait &) = delete;

private:
    int m_patience;
    std::function<void()> m_meanwhile;
    bool m_nested;
};
