#pragma once

#include "platform/db/DbTypes.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// One SQL text of the engine in the form an engine runs it (see
// DbDialect::translate).
struct DbSqlText
{
    QByteArray text;
    int parameterCount = 0;
    QStringList names; // the name of each $n ("" for a positional one)
    bool usesNow = false; // reads engine_now()
    // INSERT, UPDATE or DELETE: which, and the table (lower case, without schema).
    enum class Write { None, Insert, Update, Delete } write = Write::None;
    QByteArray target;
    bool baseTarget = false; // writes an engine. base table (a record id comes back)
    bool memoryTarget = false; // writes the copy of a memory table
};

// Everything that differs between the engines the program runs on: SQLite
// for a local session, PostgreSQL for a remote one. There is one dialect of
// each (sqlite(), server()); a database answers with the one of its session
// type (forRemote()).
//
// The static members are the engine's own forms, the same whichever engine
// stores the data: the stored forms of values, the declared types kept in the
// catalogue, and the engine's SQL (SQLite's), in which the program and the
// engine write their statements and which the server dialect turns into its
// own.
class DbDialect
{
public:
    virtual ~DbDialect() = default;

    static const DbDialect &sqlite();
    static const DbDialect &server();
    // The dialect of a session: the server's for a remote one.
    static const DbDialect &forRemote(bool remote) { return remote ? server() : sqlite(); }

    // ---- Per engine ----

    virtual bool isServer() const = 0;

    // A statement of the engine's SQL in this engine's own form: SQLite runs
    // it as it is; on the server the parameters ("?", "?NNN", ":name") become
    // "$n" (one number per name), quoted names are folded to lower case, the
    // schemas "main." and "memory." are "engine." and "pg_temp.", NULLs sort
    // first as SQLite sorts them, and an INSERT into a base table returns the
    // record id it made.
    virtual DbSqlText translate(const QString &sql) const = 0;

    // A column as the engine stores it: its name, type and default.
    virtual QString columnDefinition(const DbFieldDef &field) const = 0;
    // The default as the engine stores it: " DEFAULT ..." or "".
    virtual QString storedDefault(const DbFieldDef &field) const = 0;

    // ---- The engine's own forms, the same on every engine ----

    // Column type as declared in the store; keeps the engine type readable back.
    static QString columnType(const DbFieldDef &field);
    // Engine type from a declared column type (empty: Unknown).
    static DbFieldDef fieldFromDeclaredType(const QString &name, const QString &declaredType);
    // Literal of a field default, "" when none.
    static QString defaultClause(const DbFieldDef &field);

    static QString quoteIdentifier(const QString &name);
    // The engine's SQL-string quoting: 'O''Brien'.
    static QString quoteString(const QString &text);
    // A date as the literal the SQL texts compare with: '2024-01-31'.
    static QString quoteDate(const QDate &date);
    // Stored form of dates and timestamps: 'yyyy-MM-dd' and
    // 'yyyy-MM-dd HH:mm:ss.zzz' text. Empty / invalid for invalid values.
    static QString dateText(const QDate &date);
    static QString timestampText(const QDateTime &time);
    // The date of a stored text (its first ten characters as 'yyyy-MM-dd');
    // invalid when it is none.
    static QDate dateFromText(const QString &text);
    // The weekday of a date column, Monday 1 to Sunday 7, as an SQL expression.
    static QString weekdayExpression(const QString &dateColumn);
    // The calendar year and month (1-12, no leading zero) of a date column, as
    // integer SQL expressions.
    static QString yearExpression(const QString &dateColumn);
    static QString monthExpression(const QString &dateColumn);
    // Collation for ORDER BY of names and readings: "ORDER BY Furigana COLLATE ja".
    static QString japaneseCollation() { return QStringLiteral("ja"); }

    // The name through which a local table's hidden record id is reached:
    // the first of "_rowid_", "oid", "rowid" that no column of the table
    // shadows; empty when all three are taken.
    static QString recordIdName(const QStringList &columnNames);

    // Schema of the process's shared in-memory database on every connection.
    static QString memorySchema() { return QStringLiteral("memory"); }
    // Table name without a "\MEMORY\" prefix; inMemory says whether it had one.
    static QString stripMemoryPrefix(const QString &name, bool *inMemory = nullptr);

protected:
    DbDialect() = default;
    DbDialect(const DbDialect &) = delete;
    DbDialect &operator=(const DbDialect &) = delete;
};
