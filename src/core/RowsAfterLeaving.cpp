/*
 * Answers which punches an employee has after a leaving day, and counts or deletes the stored rows
 * after it. Counting and deleting go through one routine that changes just the head of the
 * statement, so a count shown beforehand covers the same rows as the deletion. The deletion does
 * not look for punches itself: a caller has to ask LastPunchedDay first.
 */
#include "core/RowsAfterLeaving.h"

#include "core/udm1.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"

namespace {

// The condition on a time card row that it holds a punch.
const QString HoldsPunch = QStringLiteral(
    "(COALESCE(KSTime,'')<>'' OR COALESCE(KETime,'')<>'' OR COALESCE(KTime0,'')<>'' OR COALESCE(KTime1,'')<>''"
    " OR COALESCE(KTime2,'')<>'' OR COALESCE(KTime3,'')<>'' OR COALESCE(KTime4,'')<>'' OR COALESCE(KTime5,'')<>'')");

// Counts, or deletes, the rows of the employee after his 退職日 in each of
// RowsAfterLeavingTables.
QList<int> rowsAfterLeaving(const QString &code, const QDate &leaving, bool remove)
{
    QList<int> rows;
    for (const QString &table : RowsAfterLeavingTables) {
        DbQuery q(dm1->dbDatabase1);
        // The comparison is strict, so a row dated on the leaving day itself is neither counted
        // nor deleted.
        q.setSqlText((remove ? QStringLiteral("DELETE FROM ") : QStringLiteral("SELECT COUNT(*) AS Rows FROM ")) + table
            + QStringLiteral(" WHERE Code=:Code AND Date>:Leaving"));
        q.paramByName(QStringLiteral("Code")).setValue(code);
        q.paramByName(QStringLiteral("Leaving")).setValue(leaving);
        if (remove) {
            q.execSql();
            rows << q.rowsAffected();
        } else {
            q.open();
            rows << q.fieldByName(QStringLiteral("Rows"))->asInteger();
        }
    }
    return rows;
}

} // namespace

const QStringList RowsAfterLeavingTables {
    QStringLiteral("scheHope"), QStringLiteral("scheSpec"), QStringLiteral("scheCard")};

QDate LastPunchedDay(const QString &code, const QDate &after)
{
    DbQuery q(dm1->dbDatabase1);
    // MAX without a GROUP BY gives one row even when nothing matches, so the field can be read
    // below without a test for an empty result.
    q.setSqlText(QStringLiteral("SELECT MAX(Date) AS Punched FROM scheCard WHERE Code=:Code AND ") + HoldsPunch
        + (after.isValid() ? QStringLiteral(" AND Date>:Leaving") : QString()));
    q.paramByName(QStringLiteral("Code")).setValue(code);
    // The parameter is in the text only when the condition was added, hence the same test again.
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
    return rowsAfterLeaving(code, leaving, false);
}

QList<int> RemoveRowsAfterLeaving(const QString &code, const QDate &leaving)
{
    return rowsAfterLeaving(code, leaving, true);
}
