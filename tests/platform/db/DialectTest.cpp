#include "platform/db/DbDialect.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *sql;
    const char *server;
};

// The engine's SQL and its server form, one difference per group.
const Case cases[] = {
    // Parameters: one number per name, positional ones in order, ?NNN as given, casts left alone.
    {"SELECT * FROM t WHERE a=:Code AND b=? AND c=:code", "SELECT * FROM t WHERE a=$1 AND b=$2 AND c=$1"},
    {"SELECT ?2, ?1", "SELECT $2, $1"},
    {"SELECT x::text, ':not' FROM t", "SELECT x::text, ':not' FROM t"},
    // Names: quoted ones folded, the engine's schemas renamed, texts and comments untouched.
    {"SELECT \"Code\" FROM main.\"scheSpec\" -- \"Keep\" main.x",
        "SELECT \"code\" FROM engine.\"schespec\" -- \"Keep\" main.x"},
    {"SELECT * FROM \"main\".t, memory.MEMP WHERE n='main.x'", "SELECT * FROM engine.t, pg_temp.MEMP WHERE n='main.x'"},
    // NULLs first as SQLite sorts them, unless the item says so; DESC puts them last.
    {"SELECT a FROM t ORDER BY a, b DESC", "SELECT a FROM t ORDER BY a NULLS FIRST, b DESC NULLS LAST"},
    {"SELECT a FROM t ORDER BY a NULLS LAST LIMIT 3", "SELECT a FROM t ORDER BY a NULLS LAST LIMIT 3"},
    {"SELECT (SELECT b FROM u ORDER BY b) FROM t ORDER BY a\n",
        "SELECT (SELECT b FROM u ORDER BY b NULLS FIRST) FROM t ORDER BY a NULLS FIRST\n"},
    {"SELECT a FROM t ORDER BY a -- the reading\n", "SELECT a FROM t ORDER BY a NULLS FIRST -- the reading\n"},
    {"SELECT string_agg(a, ',' ORDER BY a) FROM t", "SELECT string_agg(a, ',' ORDER BY a NULLS FIRST) FROM t"},
    // A writer's transaction is the server's plain one.
    {"  BEGIN IMMEDIATE", "  BEGIN"},
    // An insert into a base table returns the record id it made.
    {"INSERT INTO main.\"T\"(a) VALUES(?);", "INSERT INTO engine.\"t\"(a) VALUES($1) RETURNING engine_id"},
};

TEST(DialectTest, ServerFormOfTheEnginesSql)
{
    for (const Case &c : cases)
        EXPECT_EQ(DbDialect::server().translate(QString::fromUtf8(c.sql)).text, QByteArray(c.server)) << c.sql;
}

TEST(DialectTest, ServerStatementSaysWhatItBindsAndWrites)
{
    using Write = DbSqlText::Write;
    const DbSqlText update = DbDialect::server().translate(
        QStringLiteral("UPDATE \"Tablelist\" SET LockTime=engine_now() WHERE ID=:ID AND x=?"));
    EXPECT_EQ(update.parameterCount, 2);
    EXPECT_EQ(update.names, (QStringList {QStringLiteral("ID"), QString()}));
    EXPECT_EQ(update.write, Write::Update);
    EXPECT_EQ(update.target, QByteArray("tablelist"));
    EXPECT_FALSE(update.baseTarget);
    EXPECT_TRUE(update.usesNow);

    const DbSqlText memory = DbDialect::server().translate(QStringLiteral("DELETE FROM memory.MEMP"));
    EXPECT_EQ(memory.write, Write::Delete);
    EXPECT_TRUE(memory.memoryTarget);
    EXPECT_EQ(DbDialect::server().translate(QStringLiteral("INSERT INTO engine.catalog VALUES(?)")).baseTarget, false);
    EXPECT_EQ(DbDialect::server().translate(QStringLiteral("SELECT 1")).write, Write::None);
}

TEST(DialectTest, EachSessionTypeHasItsDialect)
{
    EXPECT_FALSE(DbDialect::forRemote(false).isServer());
    EXPECT_TRUE(DbDialect::forRemote(true).isServer());
    // SQLite runs the engine's SQL as it is.
    const QString sql = QStringLiteral("SELECT \"Code\" FROM main.t WHERE a=:A ORDER BY a");
    EXPECT_EQ(DbDialect::sqlite().translate(sql).text, sql.toUtf8());

    DbFieldDef flag;
    flag.name = QStringLiteral("RecogFlg");
    flag.type = DbFieldType::Boolean;
    flag.defaultValue = false;
    EXPECT_EQ(DbDialect::sqlite().columnDefinition(flag), QStringLiteral("\"RecogFlg\" BOOLEAN INTEGER DEFAULT 0"));
    EXPECT_EQ(DbDialect::server().columnDefinition(flag), QStringLiteral("\"recogflg\" boolean DEFAULT FALSE"));
    DbFieldDef name;
    name.name = QStringLiteral("Name");
    name.type = DbFieldType::VarChar;
    name.size = 20;
    EXPECT_EQ(DbDialect::sqlite().columnDefinition(name), QStringLiteral("\"Name\" VARCHAR(20)"));
    EXPECT_EQ(DbDialect::server().columnDefinition(name), QStringLiteral("\"name\" text"));
}

} // namespace
