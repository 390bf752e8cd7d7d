#pragma once

#include "core/DbSchema.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"

#include <QStringList>
#include <QVariant>

// Builds the tables of databases written by earlier versions through the
// engine: each table from a creation text with its old user version, and a
// few rows. Columns are given as "Name TYPE, ...".
class OldDatabaseBuilder
{
public:
    explicit OldDatabaseBuilder(DbDatabase &db) : m_db(db) {}

    void table(const QString &name, int major, int minor, const QString &columns, const QStringList &key = {})
    {
        QStringList cols;
        for (const QString &c : columns.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString t = c.trimmed();
            const int space = t.indexOf(QLatin1Char(' '));
            cols << QLatin1Char('"') + t.left(space) + QLatin1Char('"') + t.mid(space);
        }
        QString create = QStringLiteral("CREATE TABLE \"%1\"(%2").arg(name, cols.join(QLatin1Char(',')));
        if (!key.isEmpty())
            create += QStringLiteral(",PRIMARY KEY (\"%1\") COMPRESS NONE").arg(key.join(QStringLiteral("\",\"")));
        else
            create += QLatin1Char(')');
        create += QStringLiteral(" DESCRIPTION \"%1\" LOCALE CODE 1041 USER MAJOR VERSION %2 USER MINOR VERSION %3")
                      .arg(name)
                      .arg(major)
                      .arg(minor);
        if (!key.isEmpty())
            create += QStringLiteral(" )");
        DbQuery q(&m_db);
        q.setSqlText(create);
        q.execSql();
    }

    // One row, values by column name.
    void row(const QString &name, const QVariantMap &values)
    {
        QStringList columns, marks;
        for (auto it = values.begin(); it != values.end(); ++it) {
            columns << QLatin1Char('"') + it.key() + QLatin1Char('"');
            marks << QStringLiteral("?");
        }
        DbQuery q(&m_db);
        q.setSqlText(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                         .arg(name, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        int i = 0;
        for (auto it = values.begin(); it != values.end(); ++it)
            q.params(i++).setValue(it.value());
        q.execSql();
    }

    // A current table at another user version (a "400" database has them
    // at 4.0).
    void current(const QString &name, int major, int minor)
    {
        const SchemaTable *t = schemaTableByName(name);
        QString text;
        GetCreateTableSql(t->id, text);
        DbQuery q(&m_db);
        q.setSqlText(text);
        q.execSql();
        m_db.setUserVersion(name, major, minor);
    }

private:
    DbDatabase &m_db;
};

// The 19 current tables, as DbDatabase::tableNames() lists them.
inline const QStringList CurrentTableNames = {QStringLiteral("BasicInf"), QStringLiteral("Calendar"),
    QStringLiteral("Employee1"), QStringLiteral("Employee2"), QStringLiteral("Tablelist"),
    QStringLiteral("clsBelong"), QStringLiteral("clsEtcColor"), QStringLiteral("clsNotes"),
    QStringLiteral("clsNumArnge"), QStringLiteral("clsPattern"), QStringLiteral("clsSection"),
    QStringLiteral("clsWorker"), QStringLiteral("clsWorkplace"), QStringLiteral("clsZipDic"),
    QStringLiteral("scheCard"), QStringLiteral("scheHope"), QStringLiteral("scheNinji"), QStringLiteral("schePaste"),
    QStringLiteral("scheSpec")};

// The rows of a query, each as "a|b|c" of the fields' texts.
inline QStringList QueryRows(DbDatabase &db, const QString &sql)
{
    DbQuery q(&db);
    q.setSqlText(sql);
    q.open();
    QStringList out;
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << q.field(i)->asString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}
