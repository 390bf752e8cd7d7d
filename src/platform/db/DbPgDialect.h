#pragma once

#include "platform/db/DbDialect.h"

// Engine-internal: the dialect of a database server (PostgreSQL). Only
// src/platform/db/ uses it; everything else asks DbDialect::server().
//
// A table of the program is a base table in schema "engine" under its name
// in lower case, with a hidden bigint identity "engine_id" (the record id the
// engine's own statements use), and a view of its columns under the same
// name in schema "public", through which the program's SQL reads and writes
// it. Every name is kept unquoted (lower case). The key is a unique index
// with NULLS NOT DISTINCT; a row trigger keeps the storage rules of the texts
// (empty is NULL, longer than the size in CP932 bytes is cut) and numbers
// AutoInc columns.
class DbPgDialect final : public DbDialect
{
public:
    static const DbPgDialect &instance();

    bool isServer() const override { return true; }
    DbSqlText translate(const QString &sql) const override;
    QString columnDefinition(const DbFieldDef &field) const override;
    QString storedDefault(const DbFieldDef &field) const override;

    // A name as the server keeps it: in lower case, quoted.
    static QString name(const QString &name);
    // The server's type of a column.
    static QString storedType(const DbFieldDef &field);
    // The statements that make a table of the program (without its
    // catalogue rows and its other indexes): the base table, its view, the
    // rules its rows keep and its key.
    QStringList createTableStatements(const DbTableDef &def) const;
    // The statement that makes one of its other indexes.
    QString createIndexStatement(const QString &bare, const DbIndexDef &index, bool ifNotExists) const;

    // The engine's objects every database of the server holds: schema
    // "engine" with its catalogue, the ICU collation "ja", and the functions
    // through which the engine's SQL runs on the server (IF, ifnull,
    // strftime, group_concat, cp932len, engine_today, engine_now).
    static const char *engineObjectsSql();

    // The declared type (DbDialect::columnType's form) of a result column of
    // a server type that is not a column of a program's table: for reading
    // values back ("" when the stored form needs no hint), and for a table
    // made from the result (never "").
    static QString declaredTypeOf(unsigned typeOid);
    static QString storeTypeOf(unsigned typeOid);

    // The server's type numbers the engine reads back in another form.
    static constexpr unsigned oidBool = 16, oidBytea = 17, oidInt8 = 20, oidInt2 = 21, oidInt4 = 23, oidOid = 26,
                              oidFloat4 = 700, oidFloat8 = 701, oidNumeric = 1700, oidDate = 1082, oidTimestamp = 1114,
                              oidTimestampTz = 1184;

private:
    DbPgDialect() = default;
};
