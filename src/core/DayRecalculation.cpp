/*
 * Recomputes the planned and actual times and wages of each row of a day and writes them back to
 * scheSpec. The constructor prepares one select and one update, which recalculate then uses for
 * any number of days. For each day the rows are first read into memory, then calculated and
 * updated one by one. The arithmetic takes its settings from the global CurrentBasicInf, so that
 * must hold the right record beforehand. PlannedDaysOfChangedKind finds which of a set of changed
 * days have planned rows at all.
 */
#include "core/DayRecalculation.h"

#include "core/ActualTimes.h"
#include "core/DayWage.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/PlannedTimes.h"
#include "core/PunchWages.h"
#include "core/Rounding.h"
#include "core/SlotList.h"
#include "core/StaffQueries.h"
#include "platform/Clock.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"

#include <algorithm>
#include <vector>

namespace {

// One planned row of the day with what its recalculation needs.
struct DayRow
{
    QString code;
    QByteArray slotBytes;
    // Tells a NULL slot column from one that holds bytes; only the latter is decoded and planned.
    bool hasSlots = false;
    QString vacation;
    TPunches punches;
    bool holiday = false;
    TPayRates rates;
};

// The order must match the values array in recalculateRow entry for entry, because the columns are
// bound by position. A new column goes in at the same place in both.
const char *const writtenFields[]
    = {"StartTime", "EndTime", "BreakTime", "TotalTime", "Allo1Time", "Allo2Time", "Allo3Time", "Allo4Time", "StTime1",
        "EdTime1", "StTime2", "EdTime2", "Jikyu", "Nikyu", "Pay", "ComExp", "Adjust", "Wages", "KStartTime", "KEndTime",
        "KBreakTime", "KTotalTime", "KBreak1", "KBreak2", "KBreak3", "G1", "G2", "G3", "G4", "KAllo1Time", "KAllo2Time",
        "KAllo3Time", "KAllo4Time", "KABTime", "KJikyu", "KNikyu", "KPay", "KComExp", "KAdjust", "KWages"};

// Rates are rounded as they are read, so the wage arithmetic does not start from the raw
// floating-point column values.
long double money(const DbDataSet &row, const char *field)
{
    return RoundDigits(4, row.fieldByName(QString::fromLatin1(field))->asFloat());
}

// Reads the whole day and closes the query before returning. The select is thus not open while the
// updates change scheSpec, and it can be opened again for the next day.
std::vector<DayRow> readDay(DbQuery &query, const QDate &day)
{
    query.paramByName(QStringLiteral("Days")).setValue(day);
    query.open();
    std::vector<DayRow> rows;
    auto text = [&](const char *f) { return query.fieldByName(QString::fromLatin1(f))->asString(); };
    for (query.first(); !query.eof(); query.next()) {
        DayRow r;
        r.code = text("Code");
        const DbField *slotField = query.fieldByName(QStringLiteral("worksch"));
        r.hasSlots = !slotField->isNull();
        r.slotBytes = r.hasSlots ? slotField->asBytes() : QByteArray();
        r.vacation = text("Vacation");
        r.punches.InPunch = text("KSTime");
        r.punches.OutPunch = text("KETime");
        r.punches.Break1Out = text("KTime0");
        r.punches.Break1Back = text("KTime1");
        r.punches.Break2Out = text("KTime2");
        r.punches.Break2Back = text("KTime3");
        r.punches.Break3Out = text("KTime4");
        r.punches.Break3Back = text("KTime5");
        r.holiday = query.fieldByName(QStringLiteral("Holiday"))->asBoolean();
        r.rates.H1 = money(query, "Hourpay1");
        r.rates.H2 = money(query, "Hourpay2");
        r.rates.H3 = money(query, "Hourpay3");
        r.rates.H4 = money(query, "Hourpay4");
        r.rates.D = money(query, "Dailywag");
        r.rates.T = money(query, "ComExp");
        r.rates.A = money(query, "Adjustme");
        r.rates.G1 = money(query, "Hourpay11");
        r.rates.G2 = money(query, "Hourpay22");
        r.rates.G3 = money(query, "Hourpay33");
        r.rates.G4 = money(query, "Hourpay44");
        r.rates.D2 = money(query, "Dailywag2");
        r.rates.A2 = money(query, "Adjustme2");
        rows.push_back(std::move(r));
    }
    query.close();
    return rows;
}

bool twoShiftMode(DbDatabase &database)
{
    DbQuery q(&database);
    q.add(QStringLiteral("SELECT NikinFlg FROM BasicInf"));
    q.open();
    // No settings row counts as the mode being off.
    return !q.isEmpty() && q.field(0)->asBoolean();
}

void recalculateRow(DbQuery &update, const DayRow &r, const QDate &day, bool twoShift, const TTwoShiftPosts &posts,
    const QDateTime &now)
{
    TPlannedDayTimes planned;
    TPostTimeRanges ranges;
    // Starts with all codes 0. A row without slots keeps them, so its planned times stay 0, yet
    // its punches are still evaluated below.
    TSlotCodes codes {};
    if (r.hasSlots) {
        codes = slotCodesFromBytes(r.slotBytes);
        CalcPlannedDayTimes(codes, CurrentBasicInf, planned);
        if (twoShift)
            ranges = GetPostTimeRanges(codes, posts.first, posts.second);
    }
    TDayWage plannedWage;
    // Without planned hours the wage is not calculated and each of its amounts stays 0, including
    // ComExp and Adjust. A day that is only planned or only worked thus gets money on that side
    // alone.
    if (planned.Total > 0)
        CalcDayWage(CurrentBasicInf, r.holiday, planned.Class1, planned.Class2, planned.Class3, planned.Class4, r.rates,
            plannedWage);

    const QString slotList = slotCodesToSlotList(codes);
    TActualTimes actual;
    // The actual times are worked out against the planned start and end, so the plan has to be
    // calculated first. When the call fails, whatever it left in the result is dropped and zeros
    // are written over the old K fields.
    if (!CalcActualWorkTimes(
            CurrentBasicInf, r.holiday, slotList, planned.Start, planned.End, r.punches, r.vacation, actual))
        actual = TActualTimes();
    TDayWage actualWage;
    if (actual.WorkTotal > 0)
        CalcDayWage(CurrentBasicInf, r.holiday, actual.Class1, actual.Class2, actual.Class3, actual.Class4, r.rates,
            actualWage);

    // Same order as writtenFields. The long double results are narrowed to double here, after all
    // arithmetic is done.
    const double values[]
        = {planned.Start, planned.End, planned.Break, planned.Total, planned.Class1, planned.Class2, planned.Class3,
            planned.Class4, ranges.StTime1, ranges.EdTime1, ranges.StTime2, ranges.EdTime2, plannedWage.Jikyu,
            plannedWage.Nikyu, plannedWage.Pay, plannedWage.ComExp, plannedWage.Adjust, plannedWage.Wages,
            double(actual.Start), double(actual.End), double(actual.BreakTotal), double(actual.WorkTotal),
            double(actual.Break1), double(actual.Break2), double(actual.Break3), double(actual.Late),
            double(actual.EarlyLeave), double(actual.EarlyArrival), double(actual.Overtime), double(actual.Class1),
            double(actual.Class2), double(actual.Class3), double(actual.Class4), double(actual.AutoBreak),
            actualWage.Jikyu, actualWage.Nikyu, actualWage.Pay, actualWage.ComExp, actualWage.Adjust, actualWage.Wages};
    // Compares only the number of entries; two swapped entries would still compile and land in
    // each other's columns.
    static_assert(std::size(values) == std::size(writtenFields));
    for (size_t i = 0; i < std::size(writtenFields); ++i)
        update.params(int(i)).setValue(values[i]);
    // The parameters after the columns follow the statement text: with 40 columns at 0 to 39,
    // LastTime is 40, Date 41 and Code 42.
    const int n = int(std::size(writtenFields));
    update.params(n).setValue(now);
    update.params(n + 1).setValue(day);
    update.params(n + 2).setValue(r.code);
    update.execSql();
}

} // namespace

// The prepared statements and the two-shift settings, kept for the life of the object so that each
// day reuses them.
struct TDayRecalculation::Statements
{
    explicit Statements(DbDatabase &database) : dayQuery(&database), update(&database) { }
    DbQuery dayQuery;
    DbQuery update;
    bool twoShift = false;
    TTwoShiftPosts posts;
};

TDayRecalculation::TDayRecalculation(DbDatabase &database) : m_statements(std::make_unique<Statements>(database))
{
    QString script;
    GetDayWageSql(script);
    m_statements->dayQuery.setSqlText(script);

    QStringList sets;
    // Builds the SET list from writtenFields itself, so placeholder number i belongs to column i.
    for (const char *f : writtenFields)
        sets << QString::fromLatin1(f) + QStringLiteral("=?");
    sets << QStringLiteral("LastTime=?");
    DbQuery &update = m_statements->update;
    update.add(QStringLiteral("UPDATE scheSpec SET ") + sets.join(QStringLiteral(", ")));
    // A plan kept on a day after the employee's 退職日, as stored now, is
    // left as it is: neither shown nor counted, it is no day to write.
    update.add(QStringLiteral("WHERE Date=? AND Code=? AND NOT EXISTS (SELECT 1 FROM Employee1 E WHERE "
                              "E.Code=scheSpec.Code AND CASE WHEN %1 THEN 0 ELSE 1 END=1)")
                   .arg(EmployedOnDay(QStringLiteral("E"), QStringLiteral("scheSpec.Date"))));
    update.prepare();

    // The two posts of the two-shift mode are read once for all days.
    m_statements->twoShift = twoShiftMode(database);
    // Without the two-shift mode the posts are not looked up, and the post ranges are written as
    // 0.
    if (m_statements->twoShift)
        m_statements->posts = GetTwoShiftPostTagNos();
}

// Defined here, where Statements is a complete type, as unique_ptr needs that to delete it.
TDayRecalculation::~TDayRecalculation() = default;

void TDayRecalculation::recalculate(const QDate &day)
{
    Statements &s = *m_statements;
    HoldDayKinds(*s.dayQuery.database());
    const std::vector<DayRow> rows = readDay(s.dayQuery, day);
    // Taken once, so all rows of the day get the same LastTime.
    const QDateTime now = Clock::now();
    for (const DayRow &r : rows)
        recalculateRow(s.update, r, day, s.twoShift, s.posts, now);
}

QList<QDate> PlannedDaysOfChangedKind(DbDatabase &database, const QSet<QDate> &changed)
{
    QList<QDate> planned;
    // Besides saving a query, this keeps minmax_element from returning end iterators, which must
    // not be dereferenced below.
    if (changed.isEmpty())
        return planned;
    HoldDayKinds(database, true);
    // The query covers the span from the earliest to the latest changed day, and the loop drops
    // the days between that did not change. With the 3rd and the 20th changed, a planned 10th is
    // read but not returned. The result is in date order, each day once.
    const auto [first, last] = std::minmax_element(changed.begin(), changed.end());
    DbQuery q(&database);
    q.setSqlText(
        QStringLiteral("SELECT DISTINCT Date FROM scheSpec WHERE Date BETWEEN :First AND :Last ORDER BY Date"));
    q.paramByName(QStringLiteral("First")).setAsDate(*first);
    q.paramByName(QStringLiteral("Last")).setAsDate(*last);
    q.open();
    for (q.first(); !q.eof(); q.next())
        if (const QDate day = q.field(0)->asDate(); changed.contains(day))
            planned << day;
    return planned;
}
