#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstring>
#include <new>
#include <type_traits>

// Value types and table definitions shared by the engine's classes.
//
// Storage rules (every write path, datasets and SQL alike, keeps them):
// - DATE is 'yyyy-MM-dd' text, TIMESTAMP 'yyyy-MM-dd HH:mm:ss.zzz' text;
// - BOOLEAN is 0/1, times of day are REAL hours, FLOAT and MONEY are REAL;
// - VARCHAR(n) holds at most n CP932 bytes, cut at a character boundary;
// - an empty text is stored as NULL;
// - BYTES(n) is an n-byte BLOB; NULL stays apart from n zero bytes.

enum class DbFieldType {
    Unknown, // computed result column without a declared type
    SmallInt,
    Word,
    Integer,
    AutoInc, // assigned by the engine (max + 1) when inserted as NULL; need not be the key
    LargeInt,
    Float,
    Money,
    Boolean,
    Date,
    Time,
    Timestamp,
    VarChar,
    Memo,
    Bytes,
    Blob,
    Graphic,
};

// Engine-internal: the stored forms of values as variants, read and written
// without calls into QtCore (every field of every row read or written passes
// here). Same results as QVariant::typeId(), value<double>() and
// QVariant(double).
namespace DbVariant {
inline int typeOf(const QVariant &v)
{
    return v.data_ptr().typeId();
}
// Only for a variant whose typeOf() is QMetaType::Double.
inline double doubleOf(const QVariant &v)
{
    return v.data_ptr().get<double>();
}
inline QVariant ofDouble(double value)
{
    QVariant v;
    QVariant::Private &d = v.data_ptr();
    d = QVariant::Private(QMetaType::fromType<double>());
    d.set<double>(value);
    return v;
}
inline QVariant ofInt64(qint64 value)
{
    QVariant v;
    QVariant::Private &d = v.data_ptr();
    d = QVariant::Private(QMetaType::fromType<qint64>());
    d.set<qint64>(value);
    return v;
}
// True when v holds nothing that needs releasing (NULL, a number): it may
// be overwritten in place.
inline bool isPlain(const QVariant &v)
{
    const QVariant::Private &d = v.data_ptr();
    const QtPrivate::QMetaTypeInterface *type = d.typeInterface();
    return !d.is_shared && (!type || !type->dtor);
}
// v = QVariant(), without a call into QtCore when v holds a number.
inline void clear(QVariant &v)
{
    if (!isPlain(v)) [[unlikely]] {
        v = QVariant();
        return;
    }
    // As QVariant::Private() is, field by field (written straight, without
    // a temporary).
    QVariant::Private &d = v.data_ptr();
    std::memset(static_cast<void *>(&d.data), 0, sizeof d.data);
    d.is_shared = false;
    d.is_null = true;
    d.packedType = 0;
}
// v = QVariant(value), in place when v holds nothing to release.
// (Out of line: the rare case of a value to release first.)
void replaceWithDouble(QVariant &v, double value);
void replaceWithInt64(QVariant &v, qint64 value);
inline void setDouble(QVariant &v, double value)
{
    if (!isPlain(v)) [[unlikely]] {
        replaceWithDouble(v, value);
        return;
    }
    QVariant::Private &d = v.data_ptr();
    d = QVariant::Private(QMetaType::fromType<double>());
    d.set<double>(value);
}
inline void setInt64(QVariant &v, qint64 value)
{
    if (!isPlain(v)) [[unlikely]] {
        replaceWithInt64(v, value);
        return;
    }
    QVariant::Private &d = v.data_ptr();
    d = QVariant::Private(QMetaType::fromType<qint64>());
    d.set<qint64>(value);
}
// v = QVariant(value) for a text or byte array, built in place (as QVariant
// builds one) when v holds nothing to release.
template<typename T>
inline void setShared(QVariant &v, T &&value)
{
    using Value = std::remove_cvref_t<T>;
    static_assert(QVariant::Private::CanUseInternalSpace<Value>);
    if (!isPlain(v)) {
        v = QVariant(std::forward<T>(value));
        return;
    }
    QVariant::Private &d = v.data_ptr();
    d = QVariant::Private(QMetaType::fromType<Value>());
    new (&d.data.data) Value(std::forward<T>(value));
}
} // namespace DbVariant

// Dataset states, as the screens test them.
enum class DbState { Inactive, Browse, Edit, Insert };

struct DbFieldDef
{
    QString name;
    DbFieldType type = DbFieldType::Unknown;
    int size = 0; // VARCHAR and BYTES length; 0 otherwise
    QVariant defaultValue; // invalid: none (starts NULL)
    bool defaultCurrentDate = false; // DEFAULT CURRENT_DATE
};

struct DbIndexDef
{
    QString name; // the name the program uses (e.g. "Name"); unique per table
    QStringList fields;
};

// A table as the creation texts describe it.
struct DbTableDef
{
    QString name;
    QList<DbFieldDef> fields;
    QStringList primaryKey; // empty: keyed by the engine's own record id only
    // The name through which the engine's hidden record id of a stored table
    // is reached ("_rowid_", "oid" or "rowid": whichever no column shadows);
    // filled by DbDatabase::tableDef, empty when every name is shadowed.
    QString recordId;
    QList<DbIndexDef> indexes;
    QString description;
    int userMajorVersion = 1;
    int userMinorVersion = 0;
    QString password; // non-empty: encrypted with this table password
    bool inMemory = false; // lives in the process's shared in-memory database

    const DbFieldDef *field(const QString &fieldName) const; // case-insensitive
};

// The engine's creation texts: "CREATE TABLE [IF NOT EXISTS] "t"(...
// PRIMARY KEY (...) COMPRESS ... DESCRIPTION "..." LOCALE CODE 1041
// USER MAJOR VERSION 4 USER MINOR VERSION 1 ENCRYPTED WITH "pw")" and
// "CREATE INDEX [IF NOT EXISTS] "i" ON "t"("a","b") COMPRESS ...".
// These two statement forms are read by DbDatabase when a query runs them.
namespace DbDdl {
// Throws EEngineError(SqlParse) on a text it cannot read.
DbTableDef parseCreateTable(const QString &statement);
// Fills index (name, fields) and the table name; throws on bad text.
void parseCreateIndex(const QString &statement, QString &tableName, DbIndexDef &index);
// Logical type from an engine type name ("VARCHAR", "BYTES", ...).
DbFieldType typeFromName(const QString &typeName, bool *ok = nullptr);
} // namespace DbDdl
