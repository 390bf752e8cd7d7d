#pragma once

#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <functional>

// Small pieces that tests of the database engine and of its users share.

// Runs one SQL text (a script is fine) on a database.
inline void runSql(DbDatabase &db, const QString &sql)
{
    DbQuery q(&db);
    q.setSqlText(sql);
    q.execSql();
}

// The rows of a query as "a|b|c" texts, NULL written as nullText.
inline QStringList queryRows(DbDatabase &db, const QString &sql, const QString &nullText)
{
    DbQuery q(&db);
    q.setSqlText(sql);
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList values;
        for (int i = 0; i < q.fieldCount(); ++i)
            values << (q.field(i)->isNull() ? nullText : q.field(i)->asString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The engine error code a piece of work raises, 0 when it raises none.
inline int errorCodeOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const EEngineError &e) {
        return e.errorCode();
    }
    return 0;
}

// A plain SQLite connection on a database file, outside the engine, as
// another program could open it (to inject triggers or hold locks).
class RawConnection
{
public:
    explicit RawConnection(const QString &file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawConnection() { sqlite3_close_v2(m_db); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;
    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3 *m_db = nullptr;
};
