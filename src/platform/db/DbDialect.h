#pragma once

#include "platform/db/DbTypes.h"

#include <QDate>
#include <QString>

// Everything that differs between the engines the program may run on (today
// SQLite; PostgreSQL for remote sessions later) sits here.
namespace DbDialect {

// Column type as declared in the store; keeps the engine type readable back.
QString columnType(const DbFieldDef &field);
// Engine type from a declared column type (empty: Unknown).
DbFieldDef fieldFromDeclaredType(const QString &name, const QString &declaredType);
// Literal of a field default, "" when none.
QString defaultClause(const DbFieldDef &field);

QString quoteIdentifier(const QString &name);
// The engine's SQL-string quoting: 'O''Brien'.
QString quoteString(const QString &text);
// A date as the literal the SQL texts compare with: '2024-01-31'.
QString quoteDate(const QDate &date);
// Collation for ORDER BY of names and readings: "ORDER BY Furigana COLLATE ja".
inline QString japaneseCollation() { return QStringLiteral("ja"); }

// Schema of the process's shared in-memory database on every connection.
inline QString memorySchema() { return QStringLiteral("memory"); }
// Table name without a "\MEMORY\" prefix; inMemory says whether it had one.
QString stripMemoryPrefix(const QString &name, bool *inMemory = nullptr);

} // namespace DbDialect
