#pragma once

#include "platform/db/DbDataSet.h"

#include <QHash>
#include <QVector>

// A table component: every record of one table in index order. Records are
// read from the file when they become current (so a large table opens fast);
// filters and locate run as SQL on the stored rows.
class DbTable : public DbDataSet
{
    Q_OBJECT

public:
    explicit DbTable(DbDatabase *database, const QString &tableName = QString(), QObject *parent = nullptr);
    ~DbTable() override;

    QString tableName() const { return m_tableName; }
    void setTableName(const QString &name); // only while closed
    bool exists() const;

    // Order: an index by its name ("" = primary key), or a ";"-list of fields.
    QString indexName() const { return m_indexName; }
    void setIndexName(const QString &name);
    QString indexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString &fields);

    // Catalogue of the table (it must exist).
    int userMajorVersion() const;
    int userMinorVersion() const;

    void emptyTable(); // deletes every row (closed or open)
    void deleteTable(); // drops the table (closed)

protected:
    void openSource() override;
    void closeSource() override;
    QString baseTable() const override { return m_tableName; }
    bool readRow(qint64 rowid, QVector<QVariant> &values, const QVector<int> *only = nullptr) const override;
    void readRows(const QList<Row *> &rows) const override;
    bool filterRowids(QSet<qint64> &rowids) const override;
    bool sqlLocate(const QStringList &fields, const QVariantList &values, DbLocateOptions options,
        QList<qint64> &rowids) const override;

private:
    QString orderClause() const;
    QString m_tableName;
    QString m_indexName;
    QString m_indexFieldNames;
    QString m_selectList;
    QString m_readRowSql; // one row by record id
    QString m_readRowsSql; // a block of rows by record ids
    QString m_readRangeSql; // a block of consecutive record ids
    // The look-ups of this opening: the columns of a list of field names,
    // and the statement's text for those fields and the kinds of their
    // values (see sqlLocate); a screen locates key after key of one shape.
    mutable QHash<QString, QVector<int>> m_locateColumns;
    mutable QHash<QString, QString> m_locateSql;
    // Open on a memory table of a server database: the database the table
    // was given (the dataset works on the process's memory database).
    DbDatabase *m_serverDatabase = nullptr;
};
