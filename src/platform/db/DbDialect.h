#pragma once

#include "platform/db/DbTypes.h"

#include <QDate>
#include <QDateTime>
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
// Stored form of dates and timestamps: 'yyyy-MM-dd' and
// 'yyyy-MM-dd HH:mm:ss.zzz' text. Empty / invalid for invalid values.
QString dateText(const QDate &date);
QString timestampText(const QDateTime &time);
// The date of a stored text (its first ten characters as 'yyyy-MM-dd');
// invalid when it is none.
QDate dateFromText(const QString &text);
// The weekday of a date column, Monday 1 to Sunday 7, as an SQL expression.
QString weekdayExpression(const QString &dateColumn);
// The calendar year and month (1-12, no leading zero) of a date column, as
// integer SQL expressions.
QString yearExpression(const QString &dateColumn);
QString monthExpression(const QString &dateColumn);
// Collation for ORDER BY of names and readings: "ORDER BY Furigana COLLATE ja".
inline QString japaneseCollation()
{
    return QStringLiteral("ja");
}

// The name through which a table's hidden record id is reached: the first of
// "_rowid_", "oid", "rowid" that no column of the table shadows; empty when
// all three are taken.
QString recordIdName(const QStringList &columnNames);

// Schema of the process's shared in-memory database on every connection.
inline QString memorySchema()
{
    return QStringLiteral("memory");
}
// Table name without a "\MEMORY\" prefix; inMemory says whether it had one.
QString stripMemoryPrefix(const QString &name, bool *inMemory = nullptr);

} // namespace DbDialect
