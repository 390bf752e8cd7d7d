/*
 * Builds the SQL for the shift summaries over scheSpec and runs it, by day, month, year, shift
 * pattern, section and affiliation. The Open functions reset the caller's query, add the text
 * piece by piece, bind the parameters and leave the result open in that query, returning its row
 * count. The column lists come from shared helpers, so the detail rows and the total rows keep the
 * same names and order. A file-wide flag remembers whether the last of these runs was aborted, so
 * it has to be read before the next one starts. CountScheduleRows and BuildEmployeeMonthlyRows use
 * a query of their own and leave the flag alone.
 */
#include "reports/SmTableQueries.h"

#include "core/ErrorReporter.h"
#include "core/StaffQueries.h"
#include "core/udm1.h"
#include "platform/DelphiFormat.h"
#include "platform/Exceptions.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"

#include <QProgressBar>

#include <functional>

namespace {

// Cleared at the start of each reporting run and set when the engine reports an aborted operation.
// It is shared by all queries of this file, so it describes the latest run only.
bool lastAborted = false;

// A scheSpec row A counts when its employee (alias) worked that day.
QString countedDay(const QString &employee)
{
    // The test reads the employee's row, so a statement using it must join Employee1 under the
    // alias passed here.
    return EmployedOnDay(employee, QStringLiteral("A.Date"));
}

// The nine figures of one side, as scheSpec names them.
const char *const PlannedValues[]
    = {"Allo1Time", "Allo2Time", "Allo3Time", "Allo4Time", "TotalTime", "Pay", "ComExp", "Adjust", "Wages"};
const char *const ActualValues[]
    = {"KAllo1Time", "KAllo2Time", "KAllo3Time", "KAllo4Time", "KTotalTime", "KPay", "KComExp", "KAdjust", "KWages"};

// Whether the day of a scheSpec row is a shop holiday: a set built once per
// statement, cheaper than joining the calendar to every row.
const QString HolidayTest = QStringLiteral("A.Date IN (SELECT Date FROM Calendar WHERE Holiday)");

// The per-day count of a result column: 1 when the day counts, else 0.
// `holiday` tells whether the row's day is a shop holiday.
QString countOf(const QString &column, const QString &holiday = HolidayTest)
{
    // The column must be one of these keys: an unknown name would give an empty condition and a
    // CASE that does not parse. Only H2 depends on the holiday test.
    static const QHash<QString, QString> conditions = {
        {QStringLiteral("SG"), QStringLiteral("A.TotalTime>0")},
        {QStringLiteral("H1"), QStringLiteral("A.KTotalTime>0")},
        {QStringLiteral("H2"), QStringLiteral("%1 AND A.KTotalTime>0")},
        {QStringLiteral("H3"), QStringLiteral("A.Vacation=1")},
        {QStringLiteral("H4"), QStringLiteral("A.Vacation=2")},
        {QStringLiteral("H5"), QStringLiteral("A.Vacation=3")},
        {QStringLiteral("F1"), QStringLiteral("A.G1>0")},
        {QStringLiteral("F2"), QStringLiteral("A.G2>0")},
        {QStringLiteral("F3"), QStringLiteral("A.G3>0")},
        {QStringLiteral("F4"), QStringLiteral("A.G4>0")},
    };
    QString condition = conditions.value(column);
    // Only a text with a placeholder goes through arg, since Qt warns about an argument it cannot
    // place. H2 with B.Holiday becomes CASE WHEN B.Holiday AND A.KTotalTime>0 THEN 1 ELSE 0 END,
    // and a day without a calendar row falls to the ELSE.
    if (condition.contains(QLatin1String("%1")))
        condition = condition.arg(holiday);
    return QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(condition);
}

QStringList sumsOfCounts(const QStringList &columns, const QString &holiday = HolidayTest)
{
    QStringList out;
    for (const QString &c : columns)
        out << QStringLiteral("SUM(%1) AS %2").arg(countOf(c, holiday), c);
    return out;
}

// The parameter is a reference to an array of exactly nine names, so a list of another length does
// not compile. Pay becomes SUM(A.Pay) AS Pay.
QStringList sumsOfValues(const char *const (&names)[9])
{
    QStringList out;
    for (const char *n : names)
        out << QStringLiteral("SUM(A.%1) AS %1").arg(QLatin1String(n));
    return out;
}

QStringList valuesOf(const char *const (&names)[9])
{
    QStringList out;
    for (const char *n : names)
        out << QStringLiteral("A.%1 AS %1").arg(QLatin1String(n));
    return out;
}

const QStringList monthCounts = {QStringLiteral("SG"), QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("H3"),
    QStringLiteral("H4"), QStringLiteral("H5"), QStringLiteral("F1"), QStringLiteral("F2")};

// The per-employee sums of the month and year summaries, in their order.
QStringList monthSums()
{
    return sumsOfCounts(monthCounts) + sumsOfValues(PlannedValues) + sumsOfValues(ActualValues);
}

// The sums of the pattern, section and affiliation summaries: SG and the
// planned side, H1 and the actual side.
QStringList groupSums()
{
    return sumsOfCounts({QStringLiteral("SG")}) + sumsOfValues(PlannedValues) + sumsOfCounts({QStringLiteral("H1")})
        + sumsOfValues(ActualValues);
}

// The names of the summed columns, for the total row.
QStringList namesOf(const QStringList &sums)
{
    QStringList out;
    // Takes what follows the last " AS ", so SUM(A.Pay) AS Pay gives Pay. Entries therefore have
    // to end in their alias.
    for (const QString &s : sums)
        out << s.section(QStringLiteral(" AS "), -1);
    return out;
}

// Sums the already summed columns of the memory table under their own names. The order of the
// names is kept because the total row is inserted by position.
QStringList totalsOf(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << QStringLiteral("SUM(%1) AS %1").arg(n);
    return out;
}

// Has to run before any SQL is added: the caller's query may still be open and hold the text of an
// earlier summary, to which add would append.
void prepareQuery(DbQuery &query)
{
    query.close();
    query.setDatabase(dm1 ? dm1->dbDatabase1 : nullptr);
    query.setProgressHandler(MainWindowQueryProgress());
    query.clearSql();
}

bool isAbort(const std::exception &e)
{
    // The cast on a pointer gives null for other kinds of exception, so those count as ordinary
    // errors.
    const auto *engine = dynamic_cast<const EEngineError *>(&e);
    return engine && engine->errorCode() == EngineErrors::OperationAborted;
}

// Runs the query's script; an error is reported (an abort is not: the
// progress handler marked it) and gives 0.
int openReporting(DbQuery &query, const std::function<void()> &bind)
{
    lastAborted = false;
    try {
        // Binding happens inside the try block, so a parameter that cannot be set is reported in
        // the same way as a failing query.
        if (bind)
            bind();
        query.open();
        return query.recordCount();
    } catch (const std::exception &e) {
        query.close();
        if (isAbort(e))
            lastAborted = true;
        else
            ShowDatabaseError(e);
        // 0 can mean an empty result, an error or an abort; SummaryQueryAborted tells the last one
        // apart.
        return 0;
    }
}

void bindPeriod(DbQuery &query, const QDate &from, const QDate &to)
{
    query.paramByName(QStringLiteral("SDate")).setAsDate(from);
    query.paramByName(QStringLiteral("EDate")).setAsDate(to);
}

// The month and the year summaries: per employee into the memory table,
// then the total row, then the rows in the chosen order. The days are summed
// per code first and the employees joined to the sums, one look-up per
// employee instead of one per day. A whole year reads most of the table:
// scanning it beats visiting every row through the date index, so the date
// is then compared as text that no index serves.
int openEmployeeSummary(const QString &table, const QString &section, int order, const QDate &from, const QDate &to,
    DbQuery &query, bool scanTable)
{
    prepareQuery(query);
    const QString memory = QStringLiteral("\"\\MEMORY\\%1\"").arg(table);
    // The same list feeds the inner sums, the picked columns and the totals. That keeps the INSERT
    // below, which matches columns by position, in step with the SELECT INTO.
    const QStringList sums = monthSums();
    QStringList picked;
    for (const QString &name : namesOf(sums))
        picked << QStringLiteral("S.%1 AS %1").arg(name);
    query.add(QStringLiteral("SELECT 1 AS Lines, S.Code AS Code, B.Name AS Name, B.Furigana AS Furigana,"));
    query.add(picked.join(QStringLiteral(", ")));
    query.add(QStringLiteral("INTO %1").arg(memory));
    query.add(QStringLiteral("FROM (SELECT A.Code AS Code,"));
    query.add(sums.join(QStringLiteral(",\n")));
    query.add(QStringLiteral(" FROM scheSpec A"));
    query.add(QStringLiteral(" LEFT JOIN Employee1 R ON (R.Code = A.Code)"));
    query.add(scanTable ? QStringLiteral(" WHERE (A.Date || '' BETWEEN :SDate AND :EDate)")
                        : QStringLiteral(" WHERE (A.Date BETWEEN :SDate AND :EDate)"));
    query.add(QStringLiteral(" AND ") + countedDay(QStringLiteral("R")));
    query.add(QStringLiteral(" GROUP BY A.Code) S"));
    // The inner join drops sums whose code has no employee row, and it supplies the section name
    // for the filter.
    query.add(QStringLiteral(" JOIN Employee1 B ON (S.Code = B.Code)"));
    const bool filtered = section != AllSections;
    if (filtered)
        query.add(QStringLiteral("WHERE B.SecName = :SecName"));
    query.add(QStringLiteral(";"));
    query.add(QStringLiteral("INSERT INTO %1").arg(memory));
    // The total is taken from the memory table, so it covers just the employees of the chosen
    // section. An aggregate without GROUP BY also gives a row for an empty table, so the total row
    // is there even when no employee matches, and the row count includes it.
    query.add(QStringLiteral("SELECT 0 AS Lines, '', '', '', ") + totalsOf(namesOf(sums)).join(QStringLiteral(", ")));
    query.add(QStringLiteral("FROM %1;").arg(memory));
    query.add(QStringLiteral("SELECT * FROM %1").arg(memory));
    // Lines comes first in each ordering, so the total row (0) stands before the employees (1),
    // and Code settles ties. An order outside 0 to 4 leaves the sequence open.
    static const char *const orders[] = {"ORDER BY Lines, Code;", "ORDER BY Lines, Furigana COLLATE ja, Code;",
        "ORDER BY Lines, SG DESC, Code;", "ORDER BY Lines, TotalTime DESC, Code;", "ORDER BY Lines, Wages DESC, Code;"};
    if (order >= 0 && order < 5)
        query.add(QString::fromLatin1(orders[order]));
    return openReporting(query, [&] {
        bindPeriod(query, from, to);
        // The parameter exists only when the filter was added, so binding follows the same
        // condition.
        if (filtered)
            query.paramByName(QStringLiteral("SecName")).setAsString(section);
    });
}

QString fieldText(const DbDataSet &query, const QString &name)
{
    const QVariant v = query.fieldByName(name)->value();
    // Null becomes an empty text, not 0. Anything that parses as a number is formatted by
    // floatToStr, including numbers stored as text.
    if (v.isNull() || !v.isValid())
        return QString();
    bool ok = false;
    const double number = v.toDouble(&ok);
    return ok ? Delphi::floatToStr(number) : v.toString();
}

} // namespace

// Ask this right after an Open function returns 0, or while handling an exception from
// OpenSectionSummary; the next run overwrites the answer.
bool SummaryQueryAborted()
{
    return lastAborted;
}

int CountScheduleRows(const QString &code, const QDate &from, const QDate &to)
{
    try {
        // With no data module or an empty employee table the answer is 0 without a query. A
        // failing query is reported and gives 0 as well.
        if (!dm1 || dm1->tbEmployee->isEmpty())
            return 0;
        DbQuery query(dm1->dbDatabase1);
        query.add(QStringLiteral("SELECT A.Date"));
        query.add(QStringLiteral("FROM scheSpec A LEFT JOIN Employee1 R ON (R.Code = A.Code)"));
        query.add(QStringLiteral("WHERE (A.Date BETWEEN :SDate AND :EDate) AND A.Code = :Code AND ")
            + countedDay(QStringLiteral("R")));
        bindPeriod(query, from, to);
        query.paramByName(QStringLiteral("Code")).setAsString(code);
        query.open();
        return query.recordCount();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return 0;
    }
}

int OpenDailySummary(const QString &code, DbQuery &query, const QDate &from, const QDate &to)
{
    prepareQuery(query);
    const QStringList counts = {QStringLiteral("SG"), QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("H3"),
        QStringLiteral("H4"), QStringLiteral("H5"), QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"),
        QStringLiteral("F4")};
    QStringList dayCounts;
    // The calendar is joined here anyway, so its Holiday column replaces the subquery used by the
    // other summaries.
    for (const QString &c : counts)
        dayCounts << QStringLiteral("%1 AS %2").arg(countOf(c, QStringLiteral("B.Holiday")), c);
    // Both halves of the union use this text, so the total covers exactly the days that are
    // listed.
    const QString from_ = QStringLiteral("FROM scheSpec A\n LEFT JOIN Calendar B ON (A.Date = B.Date)\n"
                                         " LEFT JOIN Employee1 R ON (R.Code = A.Code)\n"
                                         "WHERE (A.Date BETWEEN :SDate AND :EDate) AND A.Code = :Code AND ")
        + countedDay(QStringLiteral("R"));
    query.add(QStringLiteral("SELECT 1 AS Lines, A.Date AS Date, B.Holiday AS Holiday,"));
    query.add(QStringLiteral("A.Shift AS Shift, A.StartTime AS StartTime, A.EndTime AS EndTime,"));
    // The part of the planned span that is not counted as hours: from 9 to 18 with a TotalTime of
    // 8 it is 1.
    query.add(QStringLiteral("A.EndTime - A.StartTime - A.TotalTime AS Jogai,"));
    query.add(
        QStringLiteral("CASE A.Vacation WHEN 1 THEN '有休' WHEN 2 THEN '特休' WHEN 3 THEN '欠勤' END AS Vacation,"));
    query.add(QStringLiteral("A.KStartTime AS KStartTime, A.KEndTime AS KEndTime, A.KBreakTime AS KBreakTime,"));
    query.add((valuesOf(PlannedValues) + valuesOf(ActualValues)).join(QStringLiteral(", ")) + u',');
    query.add(QStringLiteral("A.Note AS Note, 0 AS SumVacation,"));
    query.add(dayCounts.join(QStringLiteral(", ")) + u',');
    query.add(QStringLiteral("A.G1 AS G1, A.G2 AS G2, A.G3 AS G3, A.G4 AS G4, A.G1 + A.G2 AS TikoSouTime"));
    query.add(from_);
    query.add(QStringLiteral("UNION ALL"));
    // The union matches columns by position, so this half must list the same columns in the same
    // order as the day rows, with fillers where a total has no meaning.
    query.add(QStringLiteral("SELECT 0 AS Lines, MIN(A.Date) AS Date, FALSE AS Holiday,"));
    query.add(QStringLiteral("'' AS Shift, 0 AS StartTime, 0 AS EndTime,"));
    query.add(QStringLiteral("SUM(A.EndTime - A.StartTime - A.TotalTime) AS Jogai, '' AS Vacation,"));
    query.add(QStringLiteral("0 AS KStartTime, 0 AS KEndTime, SUM(A.KBreakTime) AS KBreakTime,"));
    query.add((sumsOfValues(PlannedValues) + sumsOfValues(ActualValues)).join(QStringLiteral(", ")) + u',');
    // Days with leave: every saved day holds a Vacation value, 0 without.
    query.add(
        QStringLiteral("'' AS Note, SUM(CASE WHEN A.Vacation BETWEEN 1 AND 3 THEN 1 ELSE 0 END) AS SumVacation,"));
    query.add(sumsOfCounts(counts, QStringLiteral("B.Holiday")).join(QStringLiteral(", ")) + u',');
    query.add(QStringLiteral("SUM(A.G1) AS G1, SUM(A.G2) AS G2, SUM(A.G3) AS G3, SUM(A.G4) AS G4,"));
    query.add(QStringLiteral("SUM(A.G1 + A.G2) AS TikoSouTime"));
    query.add(from_);
    // Grouping yields no total row when no day matches; without it the aggregates would return one
    // row of nulls.
    query.add(QStringLiteral("GROUP BY 1"));
    // Sorts by Lines, then Date, so the total row comes before the days.
    query.add(QStringLiteral("ORDER BY 1, 2"));
    return openReporting(query, [&] {
        bindPeriod(query, from, to);
        query.paramByName(QStringLiteral("Code")).setAsString(code);
    });
}

// Month and year use memory tables of different names, so one summary does not write into the
// other's table.
int OpenMonthSummary(const QString &section, int order, const QDate &from, const QDate &to, DbQuery &query)
{
    return openEmployeeSummary(QStringLiteral("ResultMonth"), section, order, from, to, query, false);
}

int OpenYearSummary(const QString &section, int order, const QDate &from, const QDate &to, DbQuery &query)
{
    return openEmployeeSummary(QStringLiteral("ResultYear"), section, order, from, to, query, true);
}

// Appends thirteen quoted, comma-separated lines to the list: twelve monthly periods counted from
// the start date, then the whole range. Returns how many of them had data, or -1 without a data
// module or after an error. The list is not cleared first, and lines added before an error stay in
// it.
int BuildEmployeeMonthlyRows(const QString &code, bool planned, const QDate &from, const QDate &to, QStringList &list)
{
    if (!dm1)
        return -1;
    DbQuery query(dm1->dbDatabase1);
    query.add(QStringLiteral("SELECT A.Code AS Code,"));
    query.add(monthSums().join(QStringLiteral(",\n")));
    query.add(QStringLiteral("FROM scheSpec A LEFT JOIN Employee1 R ON (R.Code = A.Code)"));
    query.add(QStringLiteral("WHERE (A.Date BETWEEN :SDate AND :EDate) AND A.Code = :Code AND ")
        + countedDay(QStringLiteral("R")));
    query.add(QStringLiteral("GROUP BY A.Code;"));
    if (fmAMain)
        fmAMain->Gauge1->setMaximum(13);
    int year = from.year();
    int month = from.month();
    int day = from.day();
    int counted = 0;
    try {
        // The statement is prepared once and then run thirteen times with new dates.
        query.prepare();
        for (int n = 1; n <= 13; ++n) {
            QDate start(year, month, day);
            // Taken before the month moves on, so a line is named after the month its period
            // starts in. After twelve steps the first month returns, so the last line repeats its
            // number and is recognised by position.
            const int label = month;
            if (++month > 12) {
                month = 1;
                ++year;
            }
            // The start day is cut to the length of the next month, since 31 February would be an
            // invalid date. From 31 January 2024 the next start is 29 February and this period
            // ends on 28 February.
            day = std::min(day, QDate(year, month, 1).daysInMonth());
            QDate end = QDate(year, month, day).addDays(-1);
            // The last line queries the caller's full range directly instead of adding up the
            // months.
            if (n == 13) {
                start = from;
                end = to;
            }
            query.close();
            bindPeriod(query, start, end);
            query.paramByName(QStringLiteral("Code")).setAsString(code);
            query.open();
            // Because of the GROUP BY, a period without counted days returns no row. Its line is
            // still written, with blanks after the label.
            const bool found = !query.isEmpty();
            if (found)
                ++counted;
            const auto f
                = [&](const char *name) { return found ? fieldText(query, QString::fromLatin1(name)) : QString(); };
            // Both variants give 18 fields: label, SG, seven counts and nine values. The planned
            // one leaves H1, H2, F1 and F2 blank so that the later columns keep their places.
            QStringList fields {QString::number(label), f("SG")};
            if (planned)
                fields << QString() << QString() << f("H3") << f("H4") << f("H5") << QString() << QString();
            else
                fields << f("H1") << f("H2") << f("H3") << f("H4") << f("H5") << f("F1") << f("F2");
            for (const char *name : planned ? PlannedValues : ActualValues)
                fields << f(name);
            list << u'"' + fields.join(QStringLiteral("\",\"")) + u'"';
            if (fmAMain)
                fmAMain->Gauge1->setValue(n);
        }
        query.close();
        query.unprepare();
        return counted;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return -1;
    }
}

int OpenPatternSummary(
    const QString &section, bool planned, const QDate &from, const QDate &to, int order, DbQuery &query)
{
    prepareQuery(query);
    const QString memory = QStringLiteral("\"\\MEMORY\\ResultPatten\"");
    const QStringList sums = groupSums();
    // The days are summed per shift first and the patterns joined to the
    // sums (a name kept by two pattern rows still gives one row).
    QStringList picked;
    for (const QString &name : namesOf(sums))
        picked << QStringLiteral("S.%1 AS %1").arg(name);
    query.add(QStringLiteral("SELECT 1 AS Lines, C.ID AS ID, S.Shift AS Shift,"));
    query.add(picked.join(QStringLiteral(", ")) + u',');
    query.add(QStringLiteral("C.Note AS Note, C.Color1 AS CColor1, C.Color2 AS CColor2"));
    query.add(QStringLiteral("INTO %1").arg(memory));
    query.add(QStringLiteral("FROM (SELECT A.Shift AS Shift,"));
    query.add(sums.join(QStringLiteral(",\n")));
    query.add(QStringLiteral(" FROM scheSpec A"));
    // The employee is joined before grouping, because the sums are per shift and the section
    // filter can no longer be applied once employees are merged.
    query.add(QStringLiteral(" JOIN Employee1 B ON (A.Code = B.Code)"));
    query.add(QStringLiteral(" WHERE (A.Date BETWEEN :SDate AND :EDate) AND A.Shift <> ''"));
    query.add(QStringLiteral(" AND ") + countedDay(QStringLiteral("B")));
    const bool filtered = section != AllSections;
    if (filtered)
        query.add(QStringLiteral(" AND B.SecName = :SecName"));
    query.add(QStringLiteral(" GROUP BY A.Shift) S"));
    // The left join keeps a shift that has no pattern row; its ID, note and colours are then null.
    query.add(QStringLiteral(" LEFT JOIN (SELECT Name, MIN(ID) AS ID, MIN(Note) AS Note, MIN(Color1) AS Color1,"));
    query.add(QStringLiteral("  MIN(Color2) AS Color2 FROM clsPattern GROUP BY Name) C ON (S.Shift = C.Name);"));
    query.add(QStringLiteral("INSERT INTO %1").arg(memory));
    // Inserted by position: the fillers before the sums stand for ID and Shift, those after them
    // for Note and the two colours.
    query.add(QStringLiteral("SELECT 0 AS Lines, 0, '', ") + totalsOf(namesOf(sums)).join(QStringLiteral(", "))
        + QStringLiteral(", '', 0, 0"));
    query.add(QStringLiteral("FROM %1;").arg(memory));
    query.add(QStringLiteral("SELECT * FROM %1").arg(memory));
    // Each order number has the same meaning in both lists, but the actual one ranks by H1,
    // KTotalTime and KWages instead of the planned columns.
    static const char *const plannedOrders[] = {"ORDER BY Lines, ID, Shift;", "ORDER BY Lines, SG DESC, Shift;",
        "ORDER BY Lines, TotalTime DESC, Shift;", "ORDER BY Lines, Wages DESC, Shift;"};
    static const char *const actualOrders[] = {"ORDER BY Lines, ID, Shift;", "ORDER BY Lines, H1 DESC, Shift;",
        "ORDER BY Lines, KTotalTime DESC, Shift;", "ORDER BY Lines, KWages DESC, Shift;"};
    if (order >= 0 && order < 4)
        query.add(QString::fromLatin1(planned ? plannedOrders[order] : actualOrders[order]));
    return openReporting(query, [&] {
        bindPeriod(query, from, to);
        if (filtered)
            query.paramByName(QStringLiteral("SecName")).setAsString(section);
    });
}

namespace {

// Stops after the WHERE conditions, without GROUP BY, so that a caller can still append a filter.
// The caller then has to add the grouping by C.ID, which the MIN columns rely on.
void addGroupSummary(DbQuery &query, const QString &nameColumn, const QString &master, const QString &join)
{
    // The alias is the part after the last dot, so B.SecName is returned as SecName.
    query.add(QStringLiteral("SELECT C.ID AS ID, MIN(%1) AS %2,").arg(nameColumn, nameColumn.section(u'.', -1)));
    query.add(groupSums().join(QStringLiteral(",\n")) + u',');
    query.add(QStringLiteral("MIN(C.Color1) AS CColor1, MIN(C.Color2) AS CColor2"));
    query.add(QStringLiteral("FROM scheSpec A"));
    query.add(QStringLiteral(" JOIN Employee1 B ON (A.Code = B.Code)"));
    // An inner join, so employees whose name has no match in the master table are left out, unlike
    // shifts without a pattern.
    query.add(QStringLiteral(" JOIN %1 C ON (%2 = C.Name)").arg(master, join));
    query.add(QStringLiteral("WHERE (A.Date BETWEEN :SDate AND :EDate) AND ") + countedDay(QStringLiteral("B")));
}

} // namespace

// Unlike the other summaries this one passes errors on: it closes the query, records whether it
// was an abort and throws again, so the caller has to handle the exception. It adds no total row.
int OpenSectionSummary(const QDate &from, const QDate &to, DbQuery &query)
{
    prepareQuery(query);
    addGroupSummary(query, QStringLiteral("B.SecName"), QStringLiteral("clsSection"), QStringLiteral("B.SecName"));
    query.add(QStringLiteral("GROUP BY C.ID"));
    query.add(QStringLiteral("ORDER BY C.ID"));
    lastAborted = false;
    try {
        bindPeriod(query, from, to);
        query.open();
    } catch (const std::exception &e) {
        query.close();
        lastAborted = isAbort(e);
        throw;
    }
    return query.recordCount();
}

int OpenBelongSummary(const QString &section, const QDate &from, const QDate &to, DbQuery &query)
{
    prepareQuery(query);
    addGroupSummary(query, QStringLiteral("B.AffName"), QStringLiteral("clsBelong"), QStringLiteral("B.AffName"));
    const bool filtered = section != AllSections;
    // The filter continues the WHERE clause left open by addGroupSummary, so it must come before
    // the grouping.
    if (filtered)
        query.add(QStringLiteral(" AND B.SecName = :SecName"));
    query.add(QStringLiteral("GROUP BY C.ID"));
    query.add(QStringLiteral("ORDER BY C.ID"));
    return openReporting(query, [&] {
        bindPeriod(query, from, to);
        if (filtered)
            query.paramByName(QStringLiteral("SecName")).setAsString(section);
    });
}
