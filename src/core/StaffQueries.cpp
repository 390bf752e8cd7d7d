/*
 * Builds and runs the staff, wage and shift queries behind the schedule lists, and decides by one
 * SQL rule whether someone is employed on a day. EmployedOnDay supplies that rule to the row
 * checks on the schedule tables, to the list and count queries and to the two classes that answer
 * questions about leavers. The query functions mostly fill a DbQuery lent by the caller: it is
 * reset, given its text, bound and left open for reading, and a database error is reported and
 * returned as 0 or false. Some build an in-memory table first, which the final select reads. The
 * two classes let database errors pass to their caller.
 */
#include "core/StaffQueries.h"

#include "core/DbSchema.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/udm1.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"

// Gives a condition that holds for anyone not marked 退職, a NULL mark included, and for a leaver up
// to and including LeavingDay. For a leaver without a LeavingDay it is NULL, not false: a WHERE
// drops such a row, but putting NOT before the condition would not find it. An empty alias leaves
// the column names unqualified.
QString EmployedOnDay(const QString &alias, const QString &dayExpr)
{
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("(COALESCE(%1RetiCls,'')<>'退職' OR %2<=%1LeavingDay)").arg(p, dayExpr);
}

// The CASE turns the NULL result for a leaver without a date into 0, so Working reads as a plain 1
// or 0.
QString EmployedOnDayColumn(const QString &dayExpr)
{
    return QStringLiteral("CASE WHEN ") + EmployedOnDay(QString(), dayExpr)
        + QStringLiteral(" THEN 1 ELSE 0 END AS Working");
}

namespace {

// The words of the refusal around its parts ("…に" when a 退職日 is stored).
QString leftEmployeeWords(const QString &name, const QString &when, const QString &refused)
{
    return name + QStringLiteral("さんは") + when + QStringLiteral("退職しているため") + refused;
}

} // namespace

QString LeftEmployeeText(const QString &name, const QDate &leavingDay, const QString &refused)
{
    // An invalid date drops the day together with its particle, so the sentence still reads: it
    // gives 退職しているため alone, against 2024/03/31に退職しているため with a date.
    const QString when
        = leavingDay.isValid() ? leavingDay.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("に") : QString();
    return leftEmployeeWords(name, when, refused);
}

// Registers on each of the three schedule tables a check named employed, built from the same rule
// as the lists. It concerns rows dated after the employee's leaving date, or on any date when he
// is marked 退職 without one.
void EnsureEmployedDayChecks(DbDatabase &database)
{
    if (IsDatabaseReadOnly(database))
        return;
    // The same words as an SQL text over the stored employee row E and the
    // row written (NEW): the parts close the text's quotes around them.
    const auto day = [](const QString &column) { return QStringLiteral("strftime('%Y/%m/%d', %1)").arg(column); };
    // The source finds the employee only when he is not employed on the new row's date. The CASE
    // sends both false and NULL to 1, so a leaver without a date is found too. A code with no
    // Employee1 row finds nothing.
    const QString source = QStringLiteral("Employee1 E WHERE E.Code = NEW.Code AND CASE WHEN %1 THEN 0 ELSE 1 END = 1")
                               .arg(EmployedOnDay(QStringLiteral("E"), QStringLiteral("NEW.Date")));
    for (const QString &table : {QStringLiteral("scheCard"), QStringLiteral("scheSpec"), QStringLiteral("scheHope")}) {
        // The thing refused is named by the table's schema description, so a table added to this
        // loop must also be known to the schema.
        const QString refused = QStringLiteral("、' || %1 || 'の%2は登録できません。")
                                    .arg(day(QStringLiteral("NEW.Date")), schemaTableByName(table)->description);
        // The result is an SQL expression, not finished text: quoted pieces joined by || around
        // values of the row. NULL || 'に' is NULL and would make the whole message NULL, so
        // COALESCE turns a missing leaving date into an empty piece, and a missing name into the
        // code.
        const QString refusal = QLatin1Char('\'')
            + leftEmployeeWords(QStringLiteral("' || COALESCE(E.Name, E.Code) || '"),
                QStringLiteral("' || COALESCE(%1 || 'に', '') || '").arg(day(QStringLiteral("E.LeavingDay"))), refused)
            + QLatin1Char('\'');
        // The employee's row is held until the write commits: a 退職日 saved
        // meanwhile waits for it (and then meets its rows), or the write for
        // the 退職日 (and then meets it).
        database.ensureRowCheck(table, QStringLiteral("employed"), refusal, source,
            table == QLatin1String("scheCard") ? QStringList {QStringLiteral("flgSpec")} : QStringList(),
            QStringLiteral("Employee1 E WHERE E.Code = NEW.Code"));
    }
}

// Only the heading is fixed here; admit adds the people and tellLeftOut shows them.
TEmployedDays::TEmployedDays() : m_leftOut(QStringLiteral("退職日より後の日の予定は登録しませんでした。")) { }

// Reads everyone who is not employed on the day, keyed by employee code, with the name and leaving
// date needed for messages. Without a data module or database the result is empty, which the
// methods below read as nobody having left.
QHash<QString, TEmployedDays::Gone> TEmployedDays::readGone(const QDate &day)
{
    QHash<QString, Gone> gone;
    if (!dm1 || !dm1->dbDatabase1)
        return gone;
    // The rule's condition is NULL for one marked 退職 without a date: he
    // is gone too.
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(QStringLiteral("SELECT Code, Name, LeavingDay FROM Employee1 WHERE CASE WHEN %1 THEN 0 ELSE 1 END=1")
                     .arg(EmployedOnDay(QString(), QStringLiteral(":Day"))));
    q.paramByName(QStringLiteral("Day")).setAsDate(day);
    for (q.open(); !q.eof(); q.next())
        gone.insert(q.fieldByName(QStringLiteral("Code"))->asString(),
            {q.fieldByName(QStringLiteral("Name"))->asString(), q.fieldByName(QStringLiteral("LeavingDay"))->asDate()});
    return gone;
}

// Answers from the cache and queries only for a day not yet in it, so repeated questions about one
// day cost one read. A leaving date saved afterwards does not change a day already kept. The
// reference points into the cache and must not outlive this object.
const QHash<QString, TEmployedDays::Gone> &TEmployedDays::goneOn(const QDate &day) const
{
    const auto known = m_goneByDay.constFind(day);
    if (known != m_goneByDay.cend())
        return *known;
    // A failed read is kept for no day.
    return *m_goneByDay.insert(day, readGone(day));
}

// Fills the cache for a whole period with a single query, where asking goneOn day by day would run
// one for each. Call it before checking many rows of the same period.
void TEmployedDays::readDays(const QDate &first, const QDate &last)
{
    // Whoever is gone on a day is gone on every later one (marked 退職, and
    // without a 退職日 or with one before that day): those gone on the last
    // day hold those of every earlier day.
    const QHash<QString, Gone> gone = readGone(last);
    // The loop stops before the last day, whose set is the query result itself and is stored
    // unfiltered below.
    for (QDate day = first; day < last; day = day.addDays(1)) {
        // A day already kept is not replaced, so answers given earlier stay the same.
        if (m_goneByDay.contains(day))
            continue;
        QHash<QString, Gone> before;
        // The leaving day itself still counts as employed. For a leaver of 3/1 in the period 3/1
        // to 3/3, 3/1 < 3/1 is false and he is absent from the set of 3/1; 3/1 < 3/2 puts him in
        // that of 3/2, and 3/3 has him from the query.
        for (auto it = gone.cbegin(); it != gone.cend(); ++it)
            if (!it->leavingDay.isValid() || it->leavingDay < day)
                before.insert(it.key(), *it);
        m_goneByDay.insert(day, before);
    }
    // When last lies before first, nothing is stored for either day.
    if (last >= first && !m_goneByDay.contains(last))
        m_goneByDay.insert(last, gone);
}

// A code that Employee1 does not hold is not among those gone, so it counts as employed.
bool TEmployedDays::employedOn(const QString &code, const QDate &day) const
{
    return !goneOn(day).contains(code);
}

// An empty result means employed on that day, and admit uses it as its test. A leaver therefore
// needs a note even without a stored date, which is why that case has wording of its own.
QString TEmployedDays::goneNote(const QString &code, const QDate &day) const
{
    const QHash<QString, Gone> &gone = goneOn(day);
    const auto found = gone.constFind(code);
    if (found == gone.cend())
        return QString();
    return found->leavingDay.isValid()
        ? QStringLiteral("退職日 ") + found->leavingDay.toString(QStringLiteral("yyyy/MM/dd"))
        : QStringLiteral("退職日なし");
}

// Call this before saving each row and skip the row on false. The refusal is collected, not shown,
// so that a batch ends in one message from tellLeftOut.
bool TEmployedDays::admit(const QString &code, const QDate &day)
{
    const QString note = goneNote(code, day);
    if (note.isEmpty())
        return true;
    // goneNote has just looked up the same day, so this reads the name from the cache without
    // another query.
    m_leftOut.note(code, goneOn(day).value(code).name, note);
    return false;
}

void TEmployedDays::tellLeftOut()
{
    m_leftOut.tell();
    // Without this the next batch would report the same people again.
    m_leftOut.clear();
}

namespace {

// Throws where readGone quietly returns nothing, so callers can use the pointer at once. In the
// functions with a catch block a missing data module is then reported like any other database
// error.
DbDatabase *shopDatabase()
{
    if (!dm1 || !dm1->dbDatabase1)
        throw EDatabaseError(QStringLiteral("データモジュールがありません。"));
    return dm1->dbDatabase1;
}

// The caller's query, closed, emptied and pointed at the given database.
void resetQuery(DbQuery &query, DbDatabase *database)
{
    // The open result and the prepared statement belong to the old text and database, so both are
    // given up before either is changed.
    query.close();
    query.unprepare();
    query.clearSql();
    // The lent query may arrive on another database; countShifts, for one, leaves it on the
    // in-memory one.
    if (query.database() != database)
        query.setDatabase(database);
}

void bind(DbQuery &query, const char *name, const QVariant &value)
{
    query.paramByName(QString::fromLatin1(name)).setValue(value);
}

// ORDER BY of the staff lists: the ids from the sort level down, then code.
QString staffOrder(int sortType, const QString &section, const QString &belong, const QString &work,
                   const QString &employ)
{
    // Each sort level drops one more leading key. With B.ID, C.ID, D.ID and E.ID, sort type 1
    // gives ORDER BY C.ID, D.ID, E.ID, A.Code, and a value outside 0 to 3 orders by code alone.
    QStringList keys;
    switch (sortType) {
    case 0:
        keys = {section, belong, work, employ};
        break;
    case 1:
        keys = {belong, work, employ};
        break;
    case 2:
        keys = {work, employ};
        break;
    case 3:
        keys = {employ};
        break;
    default:
        break;
    }
    // The code comes last at each level and settles the order of staff with equal ids. It is fixed
    // to alias A, so a query using this must give Employee1 that alias.
    keys << QStringLiteral("A.Code");
    return QStringLiteral("ORDER BY ") + keys.join(QStringLiteral(", "));
}

// The staff a list of the days first..last shows: employees in service, and
// one who has retired but has a saved plan or time card on a day of the
// period on or before the retirement date, so that what was worked or planned
// before leaving stays on the screen and in its totals. Without a period only
// employees in service. `alias` is the Employee1 table's.
QString staffShownCondition(const QString &alias, const QDate &first, const QDate &last)
{
    // Stricter than EmployedOnDay, which accepts anything other than 退職: here the mark must be
    // exactly 在職.
    const QString inService = QStringLiteral("%1.RetiCls='在職'").arg(alias);
    if (!first.isValid() || !last.isValid())
        return inService;
    // The rule is applied to the date of the saved row, not to the period. For March and a leaver
    // of 3/15, a plan on 3/10 or 3/15 shows him, while rows only after 3/15 do not. The table and
    // alias places stay open and are filled once for plans and once for time cards.
    const QString saved = QStringLiteral("SELECT 1 FROM %1 R WHERE R.Code=%2.Code"
                                         " AND R.Date BETWEEN :ShownFrom AND :ShownTo AND ")
        + EmployedOnDay(alias, QStringLiteral("R.Date"));
    // The outer parentheses hold the OR together, so conditions appended with AND narrow both
    // halves. ShownFrom and ShownTo occur in both subqueries and must be bound by bindShownPeriod.
    return QStringLiteral("(%1 OR (%2.RetiCls='退職' AND (EXISTS (%3) OR EXISTS (%4))))")
        .arg(inService, alias, saved.arg(QStringLiteral("scheSpec"), alias),
            saved.arg(QStringLiteral("scheCard"), alias));
}

void bindShownPeriod(DbQuery &query, const QDate &first, const QDate &last)
{
    // This test must stay the same as in staffShownCondition, which leaves both parameters out of
    // the text when either date is invalid.
    if (!first.isValid() || !last.isValid())
        return;
    bind(query, "ShownFrom", first);
    bind(query, "ShownTo", last);
}

// Writes the select up to and including its WHERE condition; the caller adds further AND lines and
// the order. The outer joins keep an employee whose section, belong, workplace or worker class has
// no matching row, with NULL ids and colours.
void addStaffSelect(DbQuery &q, bool withTag, const QDate &first, const QDate &last)
{
    q.add(QStringLiteral("SELECT A.Code, A.Name,"));
    q.add(QStringLiteral(" A.Employ, A.AffName, A.SecName, A.WorkName, A.Sex,"));
    q.add(QStringLiteral(" B.ID as BID, B.Color1 as BColor1, B.Color2 as BColor2,"));
    q.add(QStringLiteral(" C.ID as CID, C.Color1 as CColor1, C.Color2 as CColor2,"));
    q.add(QStringLiteral(" D.ID as DID, D.Color1 as DColor1, D.Color2 as DColor2,"));
    q.add(withTag ? QStringLiteral(" E.ID, D.TagNo as DTagNo") : QStringLiteral(" E.ID"));
    q.add(QStringLiteral("FROM Employee1 A"));
    q.add(QStringLiteral("LEFT OUTER JOIN clsSection B"));
    q.add(QStringLiteral("  ON (A.SecName=B.Name)"));
    q.add(QStringLiteral("LEFT OUTER JOIN clsBelong C"));
    q.add(QStringLiteral("  ON (A.AffName=C.Name)"));
    q.add(QStringLiteral("LEFT OUTER JOIN clsWorkplace D"));
    q.add(QStringLiteral("  ON (A.WorkName=D.Name AND D.Name IS NOT NULL)"));
    q.add(QStringLiteral("LEFT OUTER JOIN clsWorker E"));
    q.add(QStringLiteral("  ON (A.Employ=E.Name)"));
    q.add(QStringLiteral("WHERE ") + staffShownCondition(QStringLiteral("A"), first, last));
}

// Counts the plans of a period by shift, per day or per employee, into an in-memory table and
// leaves the caller's query open on it. Two plans of shift A and one of B on 5/1 become the rows
// (5/1, A, 2) and (5/1, B, 1), and the result is 2, the rows inserted. A result of 0 means either
// no plans or an error already reported.
int countShifts(const QString &section, DbQuery &query, const QDate &first, const QDate &last, bool perDay)
{
    const QString key = perDay ? QStringLiteral("Date") : QStringLiteral("Code");
    const QString table = perDay ? QStringLiteral("MonthTateNum") : QStringLiteral("MonthYokoNum");
    try {
        DbDatabase *shop = shopDatabase();
        DbDatabase *memory = DbDatabase::memoryDatabase(DbSession::defaultSession());
        resetQuery(query, memory);
        query.setRequestLive(false);
        // Dropping the table removes the counts of an earlier call, whose rows would otherwise
        // meet the new ones on the primary key.
        query.add(QStringLiteral("DROP TABLE IF EXISTS %1;").arg(table));
        query.add(QStringLiteral("CREATE TABLE IF NOT EXISTS %1").arg(table));
        query.add(perDay ? QStringLiteral("(Date DATE,") : QStringLiteral("(Code VARCHAR(12),"));
        query.add(QStringLiteral(" Shift VARCHAR(8),"));
        query.add(QStringLiteral(" ACount INTEGER,"));
        query.add(QStringLiteral("PRIMARY KEY (\"%1\",\"Shift\") );").arg(key));
        query.execSql();
        query.close();

        DbQuery grouped(shop);
        grouped.add(QStringLiteral("INSERT INTO \"\\MEMORY\\%1\" (%2, Shift, ACount)").arg(table, key));
        grouped.add(QStringLiteral("SELECT S.%1, S.Shift, COUNT(S.Shift) AS ACount").arg(key));
        grouped.add(QStringLiteral("FROM scheSpec S"));
        grouped.add(QStringLiteral("LEFT OUTER JOIN Employee1 E"));
        grouped.add(QStringLiteral(" ON (S.Code=E.Code)"));
        grouped.add(QStringLiteral("WHERE (S.Date BETWEEN :SDate AND :EDate)"));
        // A plan whose code has no Employee1 row passes this test, because the missing mark reads
        // as an empty text. It drops out once a section is chosen, since its SecName is NULL.
        grouped.add(QStringLiteral(" AND ") + EmployedOnDay(QStringLiteral("E"), QStringLiteral("S.Date")));
        grouped.add(QStringLiteral(" AND S.Shift IS NOT NULL"));
        if (section != AllSections)
            grouped.add(QStringLiteral(" AND E.SecName=:SecName"));
        grouped.add(QStringLiteral("GROUP BY S.%1, S.Shift").arg(key));
        bind(grouped, "SDate", first);
        bind(grouped, "EDate", last);
        if (section != AllSections)
            bind(grouped, "SecName", section);
        grouped.execSql();
        const int groups = grouped.rowsAffected();

        query.unprepare();
        query.clearSql();
        // The query is still on the in-memory database, so the table needs no prefix. Live mode,
        // off for the script above, is switched on before opening to ask for an editable result.
        query.add(QStringLiteral("SELECT * FROM %1").arg(table));
        query.setRequestLive(true);
        query.open();
        return groups;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return 0;
    }
}

// Narrows a query of Employee1 A to the section and the belong chosen (the
// "all" entries narrow nothing): the conditions before the query is
// prepared, their values after.
void addChosenGroups(DbQuery &query, const QString &section, const QString &belong)
{
    // Both lines start with AND, so the text must already have its WHERE and must not yet have its
    // ORDER BY.
    if (section != AllSections)
        query.add(QStringLiteral("  AND A.SecName=:SecName"));
    if (belong != AllBelongs)
        query.add(QStringLiteral("  AND A.AffName=:AffName"));
}

void bindChosenGroups(DbQuery &query, const QString &section, const QString &belong)
{
    // Repeats the tests of addChosenGroups, so a value is bound only for a parameter the text
    // contains. Change the two together.
    if (section != AllSections)
        bind(query, "SecName", section);
    if (belong != AllBelongs)
        bind(query, "AffName", belong);
}

// The employees shown in the period, of the section and the belong chosen.
int openActive(int sortType, const QString &section, const QString &belong, bool withTag, DbQuery &query,
    const QDate &first, const QDate &last)
{
    // The text has to be complete, order included, before prepare, and the values follow it. On an
    // error the caller gets 0, the same as for an empty list.
    try {
        resetQuery(query, shopDatabase());
        addStaffSelect(query, withTag, first, last);
        addChosenGroups(query, section, belong);
        // These aliases follow the joins of addStaffSelect: section, belong, workplace, worker.
        // OpenStaffForDay joins the same tables under other letters and so passes a different set.
        query.add(staffOrder(
            sortType, QStringLiteral("B.ID"), QStringLiteral("C.ID"), QStringLiteral("D.ID"), QStringLiteral("E.ID")));
        query.prepare();
        bindChosenGroups(query, section, belong);
        bindShownPeriod(query, first, last);
        query.open();
        return query.recordCount();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return 0;
    }
}

// Counts the Employee1 rows whose given column is NULL, whatever their RetiCls; an empty text in
// the column is not NULL and is not counted.
int countWithout(const QString &missingField, const QString &section, const QString &chosen, bool chosenIsAll)
{
    try {
        DbQuery q(shopDatabase());
        q.add(QStringLiteral("SELECT COUNT(1) AS ACount"));
        q.add(QStringLiteral("FROM Employee1"));
        // A column name cannot be a parameter, so it is pasted into the SQL. It must come from
        // fixed names in the code, as the two callers pass it, while section names are bound as
        // values.
        q.add(QStringLiteral("WHERE %1 IS NULL").arg(missingField));
        if (section != AllSections)
            q.add(QStringLiteral(" AND SecName=:SecName"));
        if (!chosenIsAll)
            q.add(QStringLiteral(" AND %1=:Chosen").arg(missingField));
        if (section != AllSections)
            bind(q, "SecName", section);
        if (!chosenIsAll)
            bind(q, "Chosen", chosen);
        q.open();
        return q.fieldByName(QStringLiteral("ACount"))->asInteger();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return 0;
    }
}

} // namespace

int OpenActiveEmployees(int sortType, const QString &section, DbQuery &query, const QDate &first, const QDate &last)
{
    // AllBelongs adds no belong condition, and false leaves the DTagNo column out of the result.
    return openActive(sortType, section, AllBelongs, false, query, first, last);
}

int OpenActiveEmployeesBy(
    int sortType, const QString &section, const QString &belong, DbQuery &query, const QDate &first, const QDate &last)
{
    return openActive(sortType, section, belong, true, query, first, last);
}

// Lists the staff shown on one day, each with the wage rates in force and the scheHope row of that
// day. The caller's query carries a script of three statements: drop the helper table, create it,
// then select with it joined in.
int OpenStaffForDay(int sortType, const QString &section, const QString &belong, DbQuery &query,
                    const QDate &date)
{
    try {
        resetQuery(query, shopDatabase());
        query.add(QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\Paytemp\";"));
        // Finds for each employee the latest Payday not after the date: with wage rows from 4/1
        // and 10/1, the date 9/30 gives 4/1. Someone whose first wage row starts later gets no row
        // here.
        query.add(QStringLiteral("CREATE TABLE \"\\MEMORY\\Paytemp\" AS SELECT Code, MAX(Payday) AS Payday"));
        query.add(QStringLiteral("FROM Employee2"));
        query.add(QStringLiteral("WHERE Payday<=:aDate"));
        query.add(QStringLiteral("GROUP BY Code;"));
        query.add(QStringLiteral("SELECT "));
        query.add(QStringLiteral("A.Code AS Code, A.Name, A.WorkName, A.Employ, A.SecName, A.AffName, A.Sex,"));
        query.add(QStringLiteral("B.Hourpay1, B.Hourpay2, B.Hourpay3, B.Hourpay4,"));
        query.add(QStringLiteral("B.Dailywag, B.Adjustme, B.ComExp, "));
        query.add(QStringLiteral("B.Hourpay11, B.Hourpay22, B.Hourpay33, B.Hourpay44,"));
        query.add(QStringLiteral("B.Dailywag2, B.Adjustme2,"));
        query.add(QStringLiteral("C.ID AS CID,"));
        query.add(QStringLiteral("D.ID AS DID, D.Color1 AS DColor1, D.Color2 AS DColor2,"));
        query.add(QStringLiteral("E.ID AS EID, E.Color1 AS EColor1, E.Color2 AS EColor2,"));
        query.add(QStringLiteral("F.ID AS FID, F.Color1 AS FColor1, F.Color2 AS FColor2,"));
        query.add(QStringLiteral("F.TagNo AS WorkNo,"));
        query.add(QStringLiteral("G.Shift AS GShift, G.StartTime AS GStartTime,"));
        query.add(QStringLiteral("G.EndTime AS GEndTime, G.TotalTime AS GTotalTime,"));
        query.add(QStringLiteral("G.worksch AS Gworksch"));
        query.add(QStringLiteral("FROM Employee1 A"));
        query.add(QStringLiteral("LEFT OUTER JOIN \"\\MEMORY\\Paytemp\" M"));
        query.add(QStringLiteral(" ON (A.Code=M.Code)"));
        // Code and Payday together pick that one wage row. An employee without a row in the helper
        // table stays in the list with NULL rates.
        query.add(QStringLiteral("LEFT OUTER JOIN Employee2 B"));
        query.add(QStringLiteral(" ON (M.Code=B.Code AND M.Payday=B.Payday)"));
        query.add(QStringLiteral("LEFT OUTER JOIN clsWorker C"));
        query.add(QStringLiteral(" ON (A.Employ=C.Name)"));
        query.add(QStringLiteral("LEFT OUTER JOIN clsSection D"));
        query.add(QStringLiteral("  ON (A.SecName=D.Name)"));
        query.add(QStringLiteral("LEFT OUTER JOIN clsBelong E"));
        query.add(QStringLiteral("  ON (A.AffName=E.Name)"));
        query.add(QStringLiteral("LEFT OUTER JOIN clsWorkplace F"));
        query.add(QStringLiteral("  ON (A.WorkName=F.Name AND F.Name IS NOT NULL)"));
        query.add(QStringLiteral("LEFT OUTER JOIN scheHope G"));
        // aDate occurs here and in the Payday limit above, and takes the same day in both.
        query.add(QStringLiteral("  ON A.Code=G.Code AND G.Date=:aDate"));
        // With the day as both ends of the period, a leaver is listed only if he has a plan or
        // time card on this very day and had not left before it.
        query.add(QStringLiteral("WHERE ") + staffShownCondition(QStringLiteral("A"), date, date));
        addChosenGroups(query, section, belong);
        query.add(staffOrder(sortType, QStringLiteral("D.ID"), QStringLiteral("E.ID"), QStringLiteral("F.ID"),
                             QStringLiteral("C.ID")));
        query.prepare();
        bind(query, "aDate", date);
        bindShownPeriod(query, date, date);
        bindChosenGroups(query, section, belong);
        // The script is executed, not opened, because it begins with statements that return no
        // rows. The query is active only if the closing select left a result to read; otherwise
        // the count is 0.
        query.execSql();
        return query.isActive() ? query.recordCount() : 0;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return 0;
    }
}

int CountShiftsPerDay(const QString &section, DbQuery &query, const QDate &first, const QDate &last)
{
    return countShifts(section, query, first, last, true);
}

int CountShiftsPerEmployee(const QString &section, DbQuery &query, const QDate &first, const QDate &last)
{
    return countShifts(section, query, first, last, false);
}

// Opens the plans of one day with their names, colours and notes. The result tells whether the
// query could be opened, so true can still mean an empty day.
bool OpenDayShifts(const QString &section, DbQuery &query, const QDate &date)
{
    try {
        resetQuery(query, shopDatabase());
        query.add(QStringLiteral("SELECT S.Date, S.Code, E.Name, E.Employ, E.WorkName, S.Shift,"));
        query.add(QStringLiteral(" S.worksch, S.StartTime, S.EndTime, S.TotalTime, S.Note,"));
        query.add(QStringLiteral(" S.StTime1, S.EdTime1, S.StTime2, S.EdTime2, S.NoteRGB,"));
        query.add(QStringLiteral(" A.ID AS BelongID, E.AffName AS BelongName,"));
        query.add(QStringLiteral(" A.Color1 AS BelongFontColor, A.Color2 AS BelongBrushColor, "));
        query.add(QStringLiteral(" B.worksch AS Hopeworksch, C.Memo1,"));
        query.add(QStringLiteral(" P.Color1 AS PColor1, P.Color2 AS PColor2"));
        query.add(QStringLiteral("FROM scheSpec S"));
        // An outer join, but the test on E.RetiCls further down drops a plan whose code has no
        // employee row, since NULL is in no list.
        query.add(QStringLiteral(" LEFT OUTER JOIN Employee1 E ON (S.Code=E.Code)"));
        query.add(QStringLiteral(" LEFT OUTER JOIN clsBelong A ON (E.AffName=A.Name)"));
        // The scheHope, calendar and pattern rows are optional: a plan without them is still
        // listed, with NULL in their columns.
        query.add(QStringLiteral(" LEFT OUTER JOIN scheHope B ON (S.Code=B.Code AND S.Date=B.Date)"));
        query.add(QStringLiteral(" LEFT OUTER JOIN Calendar C ON (S.Date=C.Date)"));
        query.add(QStringLiteral(" LEFT OUTER JOIN clsPattern P ON (S.Shift=P.Name)"));
        query.add(QStringLiteral("WHERE S.Date =:mDate"));
        // Leaves out plans with no working time, including those whose TotalTime is NULL.
        query.add(QStringLiteral("AND S.TotalTime >0"));
        // The staff the daily view lists: a plan of someone who has since
        // retired is printed for the days up to the retirement date; one on
        // leave is not listed.
        query.add(QStringLiteral("AND E.RetiCls IN ('在職','退職') AND ")
            + EmployedOnDay(QStringLiteral("E"), QStringLiteral("S.Date")));
        if (section != AllSections)
            query.add(QStringLiteral("  AND E.SecName=:SecName"));
        query.add(QStringLiteral("ORDER BY A.ID, S.StartTime, S.EndTime, S.Code"));
        query.prepare();
        bind(query, "mDate", date);
        if (section != AllSections)
            bind(query, "SecName", section);
        query.open();
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

// Gives the employee's days of a period with the wage rates, calendar, plan and time card of each,
// including days on which nothing is saved. It first writes one row per day into an in-memory
// table and then joins the rest to it, since no stored table is sure to have a row for each day.
int OpenEmployeeDays(const QString &code, DbQuery &query, const QDate &first, const QDate &last)
{
    try {
        DbDatabase *shop = shopDatabase();
        {
            // The in-memory database is taken from the shop's session; the shop's own queries
            // below address this table as \MEMORY\MEmpPay.
            DbQuery table(DbDatabase::memoryDatabase(shop->session()));
            table.add(QStringLiteral("CREATE TABLE IF NOT EXISTS \"MEmpPay\""));
            table.add(QStringLiteral("(Code VARCHAR(12)"));
            table.add(QStringLiteral(",Days Date"));
            table.add(QStringLiteral(",Payday Date);"));
            // The table outlives the call, so the rows of the employee and period asked for last
            // time are removed before new ones are added.
            table.add(QStringLiteral("DELETE FROM \"MEmpPay\""));
            table.execSql();
        }
        {
            // The wage row valid on each day; a day before the first one
            // gets no pay day and joins no rates.
            DbQuery insert(shop);
            insert.add(QStringLiteral("INSERT INTO \"\\MEMORY\\MEmpPay\""));
            insert.add(QStringLiteral("(Code, Days, Payday)"));
            insert.add(QStringLiteral("SELECT :Code, :Days,"));
            insert.add(QStringLiteral(" (SELECT MAX(Payday) FROM Employee2 WHERE Code=:Code AND Payday<=:Days)"));
            insert.prepare();
            // The code stays bound for all runs of the prepared insert; only the day changes in
            // the loop.
            bind(insert, "Code", code);
            // Both ends are included, so 5/1 to 5/31 adds 31 rows. An invalid first day, or a last
            // day before it, adds none and the final result is empty.
            for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1)) {
                bind(insert, "Days", day);
                insert.execSql();
            }
        }
        resetQuery(query, shop);
        query.add(QStringLiteral("SELECT M.Code, M.Days, M.Payday, C.Holiday,"));
        query.add(QStringLiteral("E.Name, E.Employ, E.SecName, E.AffName AS BelongName, E.WorkName,"));
        query.add(QStringLiteral("P.Hourpay1, P.Hourpay2, P.Hourpay3, P.Hourpay4, P.Dailywag,"));
        query.add(QStringLiteral("P.ComExp, P.Adjustme, P.Hourpay11, P.Hourpay22,"));
        query.add(QStringLiteral("P.Hourpay33, P.Hourpay44, P.Dailywag2, P.Adjustme2,"));
        query.add(QStringLiteral("F.ID AS FID, F.Color1 AS FColor1, F.Color2 AS FColor2,"));
        query.add(QStringLiteral("W.ID AS WID, W.Color1 AS WColor1, W.Color2 AS WColor2,"));
        query.add(QStringLiteral("W.TagNo AS WorkNo, B.*, B.Vacation AS BVacation,"));
        query.add(QStringLiteral("H.Shift AS H_Shift,"));
        query.add(QStringLiteral("H.StartTime AS H_StartTime,"));
        query.add(QStringLiteral("H.TotalTime AS H_TotalTime,"));
        query.add(QStringLiteral("H.worksch AS H_worksch,"));
        // The plan's code and commuting part under names of their own: the
        // wage row's ComExp and the day's code come first under the plain names.
        query.add(QStringLiteral("S.*, S.Code AS PlanCode, S.ComExp AS PlanComExp,"));
        query.add(QStringLiteral("T.Color1 AS TColor1, T.Color2 AS TColor2"));
        query.add(QStringLiteral("FROM \"\\MEMORY\\MEmpPay\" M"));
        query.add(QStringLiteral("LEFT OUTER JOIN Calendar C"));
        query.add(QStringLiteral("ON (C.Date=M.Days)"));
        query.add(QStringLiteral("LEFT OUTER JOIN Employee1 E"));
        query.add(QStringLiteral("ON (E.Code=M.Code)"));
        query.add(QStringLiteral("LEFT OUTER JOIN Employee2 P"));
        query.add(QStringLiteral("ON (P.Code=M.Code AND P.Payday=M.Payday)"));
        query.add(QStringLiteral("LEFT OUTER JOIN clsBelong F"));
        query.add(QStringLiteral("ON (F.Name=E.AffName)"));
        query.add(QStringLiteral("LEFT OUTER JOIN clsWorkplace W"));
        query.add(QStringLiteral("ON (W.Name=E.WorkName AND W.Name IS NOT NULL)"));
        query.add(QStringLiteral("LEFT OUTER JOIN scheHope H"));
        query.add(QStringLiteral("ON (H.Code=M.Code AND H.Date=M.Days)"));
        query.add(QStringLiteral("LEFT OUTER JOIN scheSpec S"));
        query.add(QStringLiteral("ON (S.Code=M.Code AND S.Date=M.Days)"));
        query.add(QStringLiteral("LEFT OUTER JOIN clsPattern T"));
        // The pattern colours follow the planned shift, so a day without a plan has none even when
        // it has a time card.
        query.add(QStringLiteral("ON (T.Name=S.Shift)"));
        query.add(QStringLiteral("LEFT OUTER JOIN scheCard B"));
        query.add(QStringLiteral("ON (B.Date=M.Days AND B.Code=M.Code)"));
        // Days after the leaving date were inserted above and are dropped here, so the result can
        // be shorter than the period: a leaver of 5/20 gets 20 rows for May.
        query.add(QStringLiteral("WHERE ") + EmployedOnDay(QStringLiteral("E"), QStringLiteral("M.Days")));
        // The second selected column is M.Days, so this is date order; keep it second when
        // changing the select list.
        query.add(QStringLiteral("ORDER BY 2"));
        // Nothing is bound here because the code and the days are already in the joined table.
        query.open();
        return query.recordCount();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return 0;
    }
}

int CountEmployeesWithoutBelong(const QString &section, const QString &belong)
{
    return countWithout(QStringLiteral("AffName"), section, belong, belong == AllBelongs);
}

int CountEmployeesWithoutWorkPost(const QString &section, const QString &workPost)
{
    return countWithout(QStringLiteral("WorkName"), section, workPost, workPost == AllWorkPosts);
}

// Works out from which day on nothing may be entered for the employee, with one query made as of
// the period's last day. offers and refusal then answer from the stored result, so this must run
// again when the employee or period changes.
void TEmployedPeriod::read(const QString &code, const QDate &first, const QDate &last)
{
    // Cleared first, so that an early return or a failed read leaves no closing day of the
    // employee read before.
    clear();
    // Employed on the period's last day, he is on every day of it; gone by
    // then, his days end with his 退職日.
    DbQuery q(shopDatabase());
    q.setSqlText(QStringLiteral("SELECT Name, LeavingDay, ") + EmployedOnDayColumn(QStringLiteral(":W"))
        + QStringLiteral(" FROM Employee1 WHERE Code = :C"));
    q.paramByName(QStringLiteral("C")).setValue(code);
    q.paramByName(QStringLiteral("W")).setValue(last);
    q.open();
    // An unknown code is treated like someone still employed: nothing is closed for him.
    if (q.isEmpty() || q.fieldByName(QStringLiteral("Working"))->asInteger() != 0)
        return;
    m_name = q.fieldByName(QStringLiteral("Name"))->asString();
    m_leavingDay = q.fieldByName(QStringLiteral("LeavingDay"))->asDate();
    // The leaving day itself stays open: 2024/3/15 closes from 3/16. A leaver without a date has
    // the whole period closed from its first day.
    m_closedFrom = m_leavingDay.isValid() ? m_leavingDay.addDays(1) : first;
}

void TEmployedPeriod::clear()
{
    m_name.clear();
    m_leavingDay = QDate();
    m_closedFrom = QDate();
}

bool TEmployedPeriod::offers(const QDate &day) const
{
    // An invalid closing day means that nothing is closed. An invalid day is offered too, so the
    // caller has to check for a missing date itself.
    return !m_closedFrom.isValid() || !day.isValid() || day < m_closedFrom;
}

// For use on a day that offers has turned down, as only then are the name and leaving date filled
// in. With a leaving day of 2024/3/15 and the day 2024/4/1 the text runs
// …さんは2024/03/15に退職しているため、2024/04/01の…は入力できません。
QString TEmployedPeriod::refusal(const QDate &day, const QString &what) const
{
    return LeftEmployeeText(m_name, m_leavingDay,
        QStringLiteral("、") + day.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("の") + what
            + QStringLiteral("は入力できません。"));
}
