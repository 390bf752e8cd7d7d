#pragma once

#include "platform/db/DbTypes.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The layout of the shop database: the creation script of every table, the
// list of current tables with their ids and captions, the table names of
// the older database format, and the creation of missing tables with their
// default rows.

// The schema version every current table carries.
constexpr int CurrentSchemaMajorVersion = 4;
constexpr int CurrentSchemaMinorVersion = 1;

// The two table passwords; the second one guards BasicInf, Employee1 and
// Employee2.
extern const char *const TablePassword1;
extern const char *const TablePassword2;

// One declared column: its name, the engine type it was declared with
// ("VARCHAR(20)", "BYTES(120)", ...) and its default as an SQL literal
// (empty: none, the column starts as NULL).
struct SchemaField {
    QString name;
    QString engineType;
    QString defaultValue;
};

struct SchemaIndex {
    SchemaIndex(QString indexName, QStringList indexColumns, QString compression = QString())
        : name(std::move(indexName)), columns(std::move(indexColumns)), compress(std::move(compression))
    {
    }
    QString name; // as the Parts name it ("Name"); stored as table + "_" + name
    QStringList columns;
    QString compress; // "NONE", "DUPBYTE", "TRAILBYTE" or empty (no clause)
};

struct SchemaTable {
    int id = 0;
    QString name;
    QString description; // kept with the table
    QString caption;     // shown in the table list and Tablelist.Description
    QStringList primaryKey; // ("RecordID"): the engine's built-in record identifier
    QString keyCompress;    // compression clause of the key, empty for none
    bool encrypted = false;
    std::vector<SchemaField> fields;
    std::vector<SchemaIndex> indexes;
};

// The definition of table id 1-20 (16 is the obsolete scheMast), nullptr for
// other ids.
const SchemaTable *schemaTable(int id);
// The definition of a current or obsolete table by name (case-insensitive).
const SchemaTable *schemaTableByName(const QString &name);

// A table's definition as its creation script gives it: columns, key and
// indexes (the catalogue entry as the script declares it).
DbTableDef SchemaTableDefinition(const SchemaTable &table);
// The definition a restore makes a table of a backup file from: a table of
// the program at the current version from the program's own definition, one
// of an older version as the file has it (the upgrade takes it on from
// there); one of a later major version, or any other table, is none of the
// program's (nothing).
std::optional<DbTableDef> ProgramTableLayout(const DbTableDef &fromFile);

// Appends the 19 lines of the table list ("1,"BasicInf","基本情報", ...).
bool ListTables(QStringList &list);
// Appends the 22 lines of the older format's table names ("1,Post,郵便番号辞書", ...).
bool ListOldTableNames(QStringList &list);
// One line of the table list taken apart.
struct TableListEntry {
    int id = 0;
    QString tableName;
    QString caption;
};
TableListEntry splitTableListLine(const QString &line);

// Sets text to the creation script of table id 1-20 (statements separated by
// semicolons); any other id leaves text unchanged. Returns true.
bool GetCreateTableSql(int id, QString &text);

// Creates every listed table that does not exist in the connected database
// and seeds its default rows, each table in one transaction with its rows;
// a missing lock row of Tablelist is written again.
// Shows its progress in the progress window when one is registered. Errors
// go to the error reporter; returns false then.
bool CreateMissingTables();
