#include "core/RowsAfterLeaving.h"

#include "core/udm1.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"

namespace {

// The rows of an employee's table after his 退職日 (parameters :Code and
// :Leaving).
QString rowsAfterLeaving(const QString &table)
{
    return table + QStringLiteral(" WHERE Code=:Code AND Date>:Leaving");
}

// The condition on a time card row that it holds a punch.
const QString HoldsPunch = QStringLiteral(
    "(COALESCE(KSTime,'')<>'' OR COALESCE(KETime,'')<>'' OR COALESCE(KTime0,'')<>'' OR COALESCE(KTime1,'')<>''"
    " OR COALESCE(KTime2,'')<>'' OR COALESCE(KTime3,'')<>'' OR COALESCE(KTime4,'')<>'' OR COALESCE(KTime5,'')<>'')");

void bindEmployeeAndDay(DbQuery &q, const QString &code, const QDate &leaving)
{
    q.paramByName(QStringLiteral("Code")).setValue(code);
    q.paramByName(QStringLiteral("Leaving")).setValue(leaving);
}

} // namespace

const QStringList RowsAfterLeavingTables {
    QStringLiteral("scheHope"), QStringLiteral("scheSpec"), QStringLiteral("scheCard")};

QDate LastPunchedDay(const QString &code, const QDate &after)
{
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(QStringLiteral("SELECT MAX(Date) AS Punched FROM scheCard WHERE Code=:Code AND ") + HoldsPunch
        + (after.isValid() ? QStringLiteral(" AND Date>:Leaving") : QString()));
    q.paramByName(QStringLiteral("Code")).setValue(code);
    if (after.isValid())
        q.paramByName(QStringLiteral("Leaving")).setValue(after);
    q.open();
    return q.fieldByName(QStringLiteral("Punched"))->asDate();
}

QString PunchAfterLeavingText(const QDate &leaving, const QDate &punched)
{
    const QString format = QStringLiteral("yyyy/MM/dd");
    return QStringLiteral("退職日 %1 より後の %2 に打刻があります")
        .arg(leaving.toString(format), punched.toString(format));
}

QList<int> CountRowsAfterLeaving(const QString &code, const QDate &leaving)
{
    QList<int> counts;
    for (const QString &table : RowsAfterLeavingTables) {
        DbQuery count(dm1->dbDatabase1);
        count.setSqlText(QStringLiteral("SELECT COUNT(*) AS Rows FROM ") + rowsAfterLeaving(table));
        bindEmployeeAndDay(count, code, leaving);
        count.open();
        counts << count.fieldByName(QStringLiteral("Rows"))->asInteger();
    }
    return counts;
}

QList<int> RemoveRowsAfterLeaving(const QString &code, const QDate &leaving)
{
    QList<int> removed;
    for (const QString &table : RowsAfterLeavingTables) {
        DbQuery remove(dm1->dbDatabase1);
        remove.setSqlText(QStringLiteral("DELETE FROM ") + rowsAfterLeaving(table));
        bindEmployeeAndDay(remove, code, leaving);
        remove.execSql();
        removed << remove.rowsAffected();
    }
    return removed;
}
