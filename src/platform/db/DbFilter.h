#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

// Engine-internal: a parsed filter expression of a dataset, evaluated on a
// record in memory or written as an SQL condition.
class DbFilter
{
public:
    // Throws EDatabaseError on a text it cannot read.
    static std::shared_ptr<DbFilter> parse(const QString &text);

    // column: field name -> stored value of the record.
    bool matches(const std::function<QVariant(const QString &)> &column) const;
    QString toSql() const;

    struct Node;
    std::shared_ptr<Node> m_root;
};
