#pragma once

#include "support/ServerDb.h"

#include <QString>

// A write that fails inside the database, injected past the engine: the SQL
// that makes the writes of a table fail while a condition on the new row
// (or on the database) holds, and the SQL that takes that away again. On a
// local folder it is a trigger of the SQLite file; under the server switch a
// trigger of the server table, so that the same test runs on both.
struct InjectedFailure
{
    QString create;
    QString drop;
};

// event: "INSERT", "UPDATE" or "DELETE"; condition: an SQL expression over NEW (empty:
// always).
inline InjectedFailure injectedFailure(const QString &name, const QString &event, const QString &table,
    const QString &condition = QString(), const QString &message = QStringLiteral("injected"))
{
    InjectedFailure f;
    if (!ServerDb::active()) {
        f.create = QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4BEGIN SELECT RAISE(ABORT, '%5'); END")
                       .arg(name, event, table,
                           condition.isEmpty() ? QString() : QStringLiteral("WHEN %1 ").arg(condition), message);
        f.drop = QStringLiteral("DROP TRIGGER %1").arg(name);
        return f;
    }
    const QString function = QStringLiteral("engine.%1").arg(name.toLower());
    const QString base = QStringLiteral("engine.%1").arg(table.toLower());
    f.create = QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                              "IF %2 THEN RAISE EXCEPTION '%3'; END IF; RETURN coalesce(NEW, OLD); END $f$; "
                              "CREATE TRIGGER %4 BEFORE %5 ON %6 FOR EACH ROW EXECUTE FUNCTION %1()")
                   .arg(function, condition.isEmpty() ? QStringLiteral("TRUE") : condition, message, name, event, base);
    f.drop = QStringLiteral("DROP TRIGGER %1 ON %2; DROP FUNCTION %3()").arg(name, base, function);
    return f;
}
