#pragma once

#include "core/SessionSettings.h"

#include <QFile>
#include <QString>

// How a throw-away server of tests/support/pg_test_server.sh is reached: its
// folder's "conninfo" file, and the program's session record pointed at one
// of its databases. Shared by the tests and the benchmarks.
namespace ServerDb {

struct ConnInfo
{
    QString host;
    int port = 0;
    QString user;
    QString password;
};

// The server's address and login from its folder (port 0 when the file
// cannot be read).
inline ConnInfo readConnInfo(const QString &folder)
{
    ConnInfo info;
    QFile file(folder + QStringLiteral("/conninfo"));
    if (!file.open(QIODevice::ReadOnly))
        return info;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
        if (key == "host")
            info.host = value;
        else if (key == "port")
            info.port = value.toInt();
        else if (key == "user")
            info.user = value;
        else if (key == "password")
            info.password = value;
    }
    return info;
}

// The program's session record pointed at a database of the server, logged
// in as the server's superuser.
inline void pointAt(TSessionInfo &info, const ConnInfo &c, const QString &database)
{
    info.SessionType = 1;
    info.RemoteHost = c.host;
    info.RemoteAddress = c.host;
    info.RemotePort = quint16(c.port);
    info.RemoteUser = c.user;
    info.RemoteUserPassword = c.password;
    info.RemoteTimeout = 10;
    info.RemoteDatabase = database;
}

} // namespace ServerDb
