/*
 * Stores and fetches copied shift rows in `schePaste`, one ShiftType at a time, through the
 * connection held by dm1, which must exist before either routine is called.
 */
#include "core/PasteRows.h"

#include "core/udm1.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"

// The query has no ORDER BY, so a caller that needs the copied order must take it from `code`.
QList<TPasteRow> ReadPasteRows(int shiftType)
{
    QList<TPasteRow> rows;
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(QStringLiteral("SELECT Code, Shift, worksch FROM schePaste WHERE ShiftType=:ShiftType"));
    q.paramByName(QStringLiteral("ShiftType")).setAsInteger(shiftType);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        TPasteRow row;
        row.code = q.fieldByName(QStringLiteral("Code"))->asString();
        row.shift = q.fieldByName(QStringLiteral("Shift"))->asString();
        const DbField *field = q.fieldByName(QStringLiteral("worksch"));
        // The flag is kept apart from the bytes so that a NULL column can be told from an empty
        // value.
        row.hasSlots = !field->isNull();
        if (row.hasSlots)
            row.slotBytes = field->asBytes();
        rows.append(row);
    }
    return rows;
}

void WritePasteRows(int shiftType, const QList<TPasteRow> &rows)
{
    DbDatabase &db = *dm1->dbDatabase1;
    DbTransaction transaction(db);
    DbQuery del(&db);
    del.setSqlText(QStringLiteral("DELETE FROM schePaste WHERE ShiftType=:ShiftType"));
    del.paramByName(QStringLiteral("ShiftType")).setAsInteger(shiftType);
    del.execSql();
    DbQuery ins(&db);
    ins.setSqlText(QStringLiteral(
        "INSERT INTO schePaste (ShiftType, Code, Shift, worksch) VALUES (:ShiftType, :Code, :Shift, :worksch)"));
    // An empty list skips this loop but still commits the DELETE, which clears the kind. The
    // statement is prepared outside the loop, so each pass must bind all four parameters.
    for (const TPasteRow &row : rows) {
        ins.paramByName(QStringLiteral("ShiftType")).setAsInteger(shiftType);
        ins.paramByName(QStringLiteral("Code")).setAsString(row.code);
        ins.paramByName(QStringLiteral("Shift")).setAsString(row.shift);
        ins.paramByName(QStringLiteral("worksch")).setAsBytes(row.slotBytes);
        ins.execSql();
    }
    transaction.commit();
}
