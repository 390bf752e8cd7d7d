// Totals of the daily and per-person views: person-hours per hour and per
// day part, per belong and per work post, the standard staffing they are
// held against, the man-hour forecast and figures, the group rows' layout
// and the colour tables the time bar paints with.
#include "shiftplan/uStSpec.h"

#include "controls/GridUtils.h"
#include "controls/StrGridEx.h"
#include "core/ClosingPeriods.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/MarkerLines.h"
#include "core/Rounding.h"
#include "core/SlotList.h"
#include "core/StaffQueries.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/IniFile.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shiftplan/StSpecDaysPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabBar>

#include <map>

namespace {

// Each hour array has one entry per hour of the displayed day. The same count shapes the database
// columns: n0 to n29 for the standard staffing and A01 to A30 for the forecast. A slot is a
// quarter of an hour, and hourlyBy indexes with slot / 4 unchecked, so SlotCount must not exceed
// 120.
constexpr int Hours = 30;
// The layout and the totals both stop at this many named belongs, so belong k means the same row
// in both. Change it here, never in one of them alone.
constexpr int MaxBelongs = 30;
using HourValues = std::array<long double, Hours>;

// Decides whether a belong takes one row or two. The layout, the belong totals and the standard
// staffing each read it afresh, so after a change of the setting the layout has to be rebuilt
// before the others write. Without settings it counts as off.
bool excessOn()
{
    return IniSettings && IniSettings->readBool(QStringLiteral("Display"), QStringLiteral("ExcessChk"), false);
}

// Zero becomes blank text, so a cell without hours stays empty instead of showing 0.
QString unlessZero(long double value)
{
    return FloatTextUnlessZero(value, QString());
}

// Both ends are included and `last` is clipped to the array, but `first` must not be negative.
// With a split at 17 the callers ask for 0 to 16 and 17 to 29, which together cover every hour
// once.
long double sumOf(const HourValues &v, int first, int last)
{
    long double s = 0;
    for (int h = first; h <= last && h < Hours; ++h)
        s += v[size_t(h)];
    return s;
}

// The grids double as storage: several totals are computed from the text of other cells. Those
// cells must be filled first, and the result is only as precise as the text they show.
long double cellValue(const TStrGridEx *g, int c, int r)
{
    return textToExtendedDef(g->Cells(c, r));
}

// Person-hours per hour of the rows of a slot grid that `counts` accepts in a
// slot; `bucket` gives each row's bucket (-1 to skip the row).
template<typename Counts, typename Bucket>
std::map<int, HourValues> hourlyBy(const TStrGridEx *grid, Counts counts, Bucket bucket)
{
    // `counts` turns a slot's code into a key: negative leaves the slot out, 0 credits the bucket
    // of the row, and a positive key is itself the bucket. A bucket that no slot reaches has no
    // entry in the result, so callers must check before reading it.
    std::map<int, HourValues> out;
    for (int r = 0; r < grid->RowCount(); ++r) {
        const int b = bucket(r);
        if (b < 0)
            continue;
        for (int c = 0; c < SlotCount; ++c) {
            const int k = textToInt(grid->Cells(c, r));
            const int key = counts(k);
            if (key < 0)
                continue;
            // When belongs are counted the key is 0 and the row's bucket b is used. When work
            // posts are counted, code 3 gives key 3, so one person's row can feed several posts.
            auto it = out.find(key == 0 ? b : key);
            if (it == out.end())
                it = out.emplace(key == 0 ? b : key, HourValues {}).first;
            // Slot 37 falls in hour 9, and four counted slots in that hour add up to exactly 1.
            // Quarters have an exact binary form, so these sums gather no rounding error.
            it->second[size_t(c / 4)] += 0.25L;
        }
    }
    return out;
}

} // namespace

// Hour at which the day is cut in two, taken from the first marker line. Offset 68 gives 17, and
// so does 70, as the division drops the rest. A line without pen width, or one before hour 1,
// gives 0, which callers read as "no split" and leave both day-part cells blank.
int TfmStSpec::DayPartSplit() const
{
    const TMarkerLine &a = MarkerLines[0];
    const int h = a.SlotOffset / 4;
    return a.PenWidth >= 1 && h >= 1 ? h : 0;
}

// ---------------------------------------------------------------------------
// Hourly, belong and work totals

void TfmStSpec::RecalcTotals()
{
    // This has to run before CalcManHourFigures, which reads the planned hours and wages back from
    // totalGrid3.
    UpdateHourlyTotals();
    UpdateStaffChart();
    CalcManHourFigures();
    for (TStrGridEx *g : {totalGrid2, totalGrid3, workGrid2, workGrid3, NinjiGrid2, NinjiGrid3, NinjiGrid0})
        g->viewport()->update();
}

// View mode 2 leaves the cells as they are. The group rows are filled in mode 0 with PositionNum
// ticked, since the layout makes none in mode 1.
void TfmStSpec::UpdateHourlyTotals()
{
    if (m_viewMode == 2)
        return;
    CalcHourlyPlannedTotals();
    if (m_viewMode == 0 && PositionNum->isChecked()) {
        // The same tab order as in BuildGroupTotalsLayout: 0 lists belongs, 1 lists work posts.
        // Both calculations write into the same work grids, so just one of them may run.
        if (TabSet1->currentIndex() == 0)
            CalcBelongTotals();
        else
            CalcWorkTotals();
    }
}

void TfmStSpec::CalcHourlyPlannedTotals()
{
    // Either sign is enough: no data behind the first row, or an open employee table without
    // records.
    const bool noRows = !rowData(0) || (tbSpecEmp->isActive() && tbSpecEmp->isEmpty());
    if (noRows) {
        for (int h = 0; h < Hours; ++h)
            totalGrid2->setCells(h, 0, QString());
        // The day-part and column sums too: no figure of an earlier day stays.
        for (int c = 0; c <= 9; ++c)
            totalGrid3->setCells(c, 0, QString());
        return;
    }
    // Returning 0 puts the slot into the row's bucket, which is 0 for every row here, so the whole
    // grid adds up to one set of hours. Code 0 and codes 71 to 80 are left out.
    auto counts = [](int k) { return (k >= 1 && k <= 70) || (k >= 81 && k <= 84) ? 0 : -1; };
    const auto hourly = hourlyBy(EditGrid2, counts, [](int) { return 0; });
    // If no slot counted, bucket 0 does not exist; the zeros used instead blank the cells of an
    // earlier result.
    const HourValues values = hourly.count(0) ? hourly.at(0) : HourValues {};
    for (int h = 0; h < Hours; ++h)
        totalGrid2->setCells(h, 0, unlessZero(values[size_t(h)]));
    const int split = DayPartSplit();
    totalGrid3->setCells(0, 0, unlessZero(split ? sumOf(values, 0, split - 1) : 0));
    totalGrid3->setCells(1, 0, unlessZero(split ? sumOf(values, split, Hours - 1) : 0));
    // These columns are sums of the per-person cells in EditGrid3, not of the slots.
    // CalcManHourFigures later takes 3 and 9 as planned and actual hours and 4 as planned wages.
    for (int c : {2, 3, 4, 8, 9}) {
        long double sum = 0;
        for (int r = 0; r < EditGrid3->RowCount(); ++r)
            sum += cellValue(EditGrid3, c, r);
        totalGrid3->setCells(c, 0, unlessZero(sum));
    }
    // Row 5 of NinjiGrid2 repeats the planned hours beside the forecast. CalcManHourFigures reads
    // it from there for the day-part sums.
    if (Visitor->isChecked())
        for (int h = 0; h < Hours; ++h)
            NinjiGrid2->setCells(h, 5, unlessZero(values[size_t(h)]));
}

void TfmStSpec::CalcBelongTotals()
{
    // This is the shared table, not a copy: the loop and the lookups below move its current
    // record, so nothing may rely on its position across this call.
    DbTable *belongs = dm1 ? dm1->tbBelong : nullptr;
    if (!belongs || !belongs->isActive())
        return;
    // Collected in table order, skipping empty names and stopping at the same limit as the layout.
    // That makes position k - 1 here match the k-th belong there. If a name occurs twice, its
    // people are credited to the first.
    QStringList names;
    for (belongs->first(); !belongs->eof() && names.size() < MaxBelongs; belongs->next())
        if (!belongs->fieldByName(QStringLiteral("Name"))->asString().isEmpty())
            names << belongs->fieldByName(QStringLiteral("Name"))->asString();
    // One past the highest bucket a named belong can get, so the two cannot collide.
    constexpr int NoBelong = MaxBelongs + 1;
    // Named belongs get buckets 1 to 30. People with no belong, or with one the table no longer
    // has, share NoBelong. A name the table has but the list had no room for gives -1, so its
    // hours are not credited to the wrong row.
    auto bucketOf = [&](int r) {
        const TMyData *d = rowData(r);
        if (!d)
            return -1;
        const QString name = (*d)[TMyData::BelongName];
        const int i = name.isEmpty() ? -1 : int(names.indexOf(name));
        if (i >= 0)
            return i + 1;
        // A belong beyond the counted ones has no row of its own.
        return name.isEmpty() || !belongs->locate(QStringLiteral("Name"), name) ? NoBelong : -1;
    };
    auto counts = [](int k) { return (k >= 1 && k <= 79) || (k >= 81 && k <= 84) ? 0 : -1; };
    const auto hourly = hourlyBy(EditGrid2, counts, bucketOf);
    const int split = DayPartSplit();
    const bool excess = excessOn();
    // Row 0 is the fixed heading and must not be written. The three grids are checked separately
    // because their row counts are read independently.
    auto write = [&](int bucket, int row) {
        if (row < 1 || row >= workGrid2->RowCount() || row >= workGrid3->RowCount())
            return;
        const HourValues values = hourly.count(bucket) ? hourly.at(bucket) : HourValues {};
        for (int h = 0; h < Hours; ++h)
            workGrid2->setCells(h, row, unlessZero(values[size_t(h)]));
        long double excluded = 0;
        long double wage = 0;
        // Excluded time and wages come from EditGrid3, whose rows must stand for the same people
        // as rowData, because bucketOf looks the person up by that row number.
        for (int r = 0; r < EditGrid3->RowCount(); ++r) {
            if (bucketOf(r) != bucket)
                continue;
            // Negative entries count as zero here, so one person's minus does not reduce the
            // others: -1 and 2 give 2.
            excluded += qMax<long double>(0, cellValue(EditGrid3, 2, r));
            wage += qMax(0, textToInt(EditGrid3->Cells(4, r)));
        }
        workGrid3->setCells(0, row, unlessZero(split ? sumOf(values, 0, split - 1) : 0));
        workGrid3->setCells(1, row, unlessZero(split ? sumOf(values, split, Hours - 1) : 0));
        workGrid3->setCells(2, row, unlessZero(excluded));
        workGrid3->setCells(3, row, unlessZero(sumOf(values, 0, Hours - 1)));
        workGrid3->setCells(4, row, unlessZero(wage));
    };
    for (int k = 1; k <= names.size(); ++k) {
        // With two rows per belong the planned figures go to the odd rows: belongs 1, 2 and 3 land
        // on rows 1, 3 and 5. The even rows belong to LoadStandardStaffing.
        const int row = excess ? 2 * k - 1 : k;
        // Only the rows the layout made for this belong.
        if (row < workGrid1->RowCount() && workGrid1->Cells(0, row) == names.at(k - 1))
            write(k, row);
    }
    const int last = workGrid1->RowCount() - 1;
    // The layout adds this row last and under the same count. The caption is checked as well, so
    // that a grid laid out before the count changed does not get these figures in a named belong's
    // row.
    if (CountEmployeesWithoutBelong(SectionItem->currentText(), BelongItem->currentText()) > 0 && last >= 1
        && workGrid1->Cells(0, last) == QStringLiteral("<無所属>"))
        write(NoBelong, last);
}

void TfmStSpec::CalcWorkTotals()
{
    // The next number after post codes 1 to 16, so it can serve as a bucket of its own.
    constexpr int Unspecified = 17;
    // The code itself is the bucket, so the hours follow the post worked and not the person. Codes
    // 70 and 81 to 84 are pooled as time without a post; the remaining codes do not count.
    auto counts = [](int k) {
        if (k >= 1 && k <= 16)
            return k;
        return k == 70 || (k >= 81 && k <= 84) ? Unspecified : -1;
    };
    const auto hourly = hourlyBy(EditGrid2, counts, [](int) { return 0; });
    const int split = DayPartSplit();
    // Each row the layout made takes the bucket of its post.
    for (int row = 1; row < workGrid1->RowCount() && row < workGrid2->RowCount() && row < workGrid3->RowCount();
         ++row) {
        const QString name = workGrid1->Cells(0, row);
        if (name.isEmpty())
            continue;
        // The caption is translated back to a code through the work colour table, so
        // LoadWorkColors must have run. An unknown name gives 0 and its row is left untouched.
        const int bucket = name == QStringLiteral("<無作業>") ? Unspecified : GetWorkTagByName(name);
        if (bucket <= 0)
            continue;
        const HourValues values = hourly.count(bucket) ? hourly.at(bucket) : HourValues {};
        for (int h = 0; h < Hours; ++h)
            workGrid2->setCells(h, row, unlessZero(values[size_t(h)]));
        workGrid3->setCells(0, row, unlessZero(split ? sumOf(values, 0, split - 1) : 0));
        workGrid3->setCells(1, row, unlessZero(split ? sumOf(values, split, Hours - 1) : 0));
        // EditGrid3 keeps excluded time per person, which cannot be divided among posts.
        workGrid3->setCells(2, row, QString());
        workGrid3->setCells(3, row, unlessZero(sumOf(values, 0, Hours - 1)));
    }
}

// ---------------------------------------------------------------------------
// Standard staffing

int TfmStSpec::OpenStandardStaffingQuery(const QString &section, const QString &belong, DbQuery &query, int dayType)
{
    // The query object is reused, so the old result and SQL text must go before the new text is
    // added line by line.
    query.close();
    query.clearSql();
    QVariantList values;
    // Gives one filter in three forms. A box with at most one entry uses the stored row marked as
    // "all". A chosen entry is compared through a parameter, which is queued in `values`. With the
    // first entry selected, the "all" rows are excluded, so that the sum does not add them to the
    // single ones.
    auto condition = [&](const QComboBox *box, const QString &column, const QString &all, const QString &chosen,
                         const QString &lead) {
        if (box->count() <= 1)
            return QStringLiteral("%1 %2='%3' ").arg(lead, column, all);
        if (box->currentIndex() > 0) {
            values << chosen;
            return QStringLiteral("%1 %2=? ").arg(lead, column);
        }
        return QStringLiteral("%1 %2<>'%3' ").arg(lead, column, all);
    };
    // Both halves of the union come from here, so their columns stay equal in number and order, as
    // UNION requires.
    auto select = [&](int line, const QString &belongColumn, const QString &groupBy) {
        query.add(QStringLiteral("SELECT %1 AS Line, %2 AS BelongName,").arg(line).arg(belongColumn));
        QStringList sums;
        for (int h = 0; h < Hours; ++h)
            sums << QStringLiteral("SUM(n%1) AS n%1").arg(h);
        query.add(QStringLiteral("SUM(Budget) AS Budget, SUM(people) AS people,"));
        query.add(sums.join(QStringLiteral(", ")));
        query.add(QStringLiteral("FROM clsNumArnge "));
        query.add(condition(
            SectionItem, QStringLiteral("SecName"), QStringLiteral("<全部門>"), section, QStringLiteral("WHERE")));
        query.add(condition(
            BelongItem, QStringLiteral("BelongName"), QStringLiteral("<全所属>"), belong, QStringLiteral("AND")));
        query.add(QStringLiteral("AND WeekID=%1 ").arg(dayType));
        query.add(QStringLiteral("GROUP BY %1 ").arg(groupBy));
    };
    select(0, QStringLiteral("''"), QStringLiteral("WeekID"));
    query.add(QStringLiteral("UNION ALL "));
    select(1, QStringLiteral("BelongName"), QStringLiteral("BelongName"));
    // The values were queued in the order their question marks appear in the text. With both
    // filters chosen there are four: section, belong, section, belong. Reordering the conditions
    // means reordering the values too.
    for (int i = 0; i < values.size(); ++i)
        query.params(i).setValue(values.at(i));
    query.open();
    return query.recordCount();
}

bool TfmStSpec::LoadStandardStaffing()
{
    // False means that no cell was touched; true says the standard rows were written, or blanked
    // for lack of data.
    if (!excessOn() || m_viewMode != 0)
        return false;
    // The date of the loaded data goes before the picker's, so the standard matches the schedule
    // on screen even if the picker has moved on.
    OpenStandardStaffingQuery(SectionItem->currentText(), BelongItem->currentText(), *tbTimeNum,
        GetStaffingDayType(m_loadedDate.isValid() ? m_loadedDate : SpecDaysPicker->date()));
    struct Figures
    {
        HourValues hours {};
        QString people, budget;
    };
    bool dayFound = false;
    Figures day;
    std::map<QString, Figures> perBelong;
    for (tbTimeNum->first(); !tbTimeNum->eof(); tbTimeNum->next()) {
        Figures f;
        for (int h = 0; h < Hours; ++h)
            f.hours[size_t(h)] = tbTimeNum->fieldByName(QStringLiteral("n%1").arg(h))->asFloat();
        f.people = tbTimeNum->fieldByName(QStringLiteral("people"))->asString();
        f.budget = tbTimeNum->fieldByName(QStringLiteral("Budget"))->asString();
        // The Line number tells the day's total from the belongs, whose name column cannot do so,
        // as a belong name might be empty.
        if (tbTimeNum->fieldByName(QStringLiteral("Line"))->asInteger() == 0) {
            day = f;
            dayFound = true;
        } else {
            perBelong[tbTimeNum->fieldByName(QStringLiteral("BelongName"))->asString()] = f;
        }
    }
    const int split = DayPartSplit();
    auto partTexts = [&](const HourValues &v, TStrGridEx *g, int row) {
        g->setCells(0, row, unlessZero(split ? sumOf(v, 0, split - 1) : 0));
        g->setCells(1, row, unlessZero(split ? sumOf(v, split, Hours - 1) : 0));
    };
    // The same conditions under which the layout makes belong rows. On the work post tab these
    // rows carry other captions.
    if (PositionNum->isChecked() && TabSet1->currentIndex() == 0 && BelongItem->count() > 1) {
        // The "必要" rows the layout made, and no further.
        for (int row = 2; row < workGrid1->RowCount() && row < workGrid2->RowCount() && row < workGrid3->RowCount();
             row += 2) {
            if (workGrid1->Cells(1, row) != QStringLiteral("必要"))
                continue;
            // Rows are matched by name, not by position, so the order of the query result does not
            // matter. A belong without standard figures is blanked below, or it would keep those
            // of another day.
            const auto it = perBelong.find(workGrid1->Cells(0, row));
            if (it != perBelong.end()) {
                for (int h = 0; h < Hours; ++h)
                    workGrid2->setCells(h, row, unlessZero(it->second.hours[size_t(h)]));
                partTexts(it->second.hours, workGrid3, row);
                // People and budget are passed on as the database's text, without the blanking of
                // zeros used for the hours.
                workGrid3->setCells(3, row, it->second.people);
                workGrid3->setCells(4, row, it->second.budget);
            } else {
                for (int h = 0; h < Hours; ++h)
                    workGrid2->setCells(h, row, QString());
                for (int c : {0, 1, 3, 4})
                    workGrid3->setCells(c, row, QString());
            }
        }
    }
    // Row 1 of the total grids holds the standard, right under the planned figures in row 0.
    if (dayFound) {
        for (int h = 0; h < Hours; ++h)
            totalGrid2->setCells(h, 1, unlessZero(day.hours[size_t(h)]));
        partTexts(day.hours, totalGrid3, 1);
        totalGrid3->setCells(2, 1, QStringLiteral("-"));
        totalGrid3->setCells(3, 1, day.people);
        totalGrid3->setCells(4, 1, day.budget);
    } else {
        for (int h = 0; h < Hours; ++h)
            totalGrid2->setCells(h, 1, QString());
        for (int c = 0; c <= 4; ++c)
            totalGrid3->setCells(c, 1, QString());
    }
    return true;
}

// ---------------------------------------------------------------------------
// Man-hours

int TfmStSpec::OpenForecastQuery(
    int mode, const QString &section, DbQuery &query, int weekday, const QDate &endDate, const QDate &startDate)
{
    // A failure is reported and then looks like an empty result: the query is closed and 0
    // returned, so the caller blanks the forecast instead of reading a half-open query.
    try {
        query.close();
        query.clearSql();
        QStringList averages;
        // The number is padded to two digits, so 7 gives A07. Columns start at 1 and hours at 0:
        // hour 0 is a01 and hour 29 is a30.
        for (int i = 1; i <= Hours; ++i)
            averages << QStringLiteral("AVG(A%1) AS a%1").arg(i, 2, 10, QLatin1Char('0'));
        query.add(QStringLiteral("SELECT aType, ") + averages.join(QStringLiteral(", ")));
        query.add(QStringLiteral("FROM scheNinji"));
        query.add(QStringLiteral("WHERE Dates BETWEEN :SDate AND :EDate"));
        // Mode 2 averages every day of the period; the other modes take just the days on the given
        // weekday. The parameter exists only in that case, so the binding below repeats the test.
        if (mode != 2)
            query.add(QStringLiteral(" AND %1 = :WeekNo").arg(DbDialect::weekdayExpression(QStringLiteral("Dates"))));
        query.add(QStringLiteral(" AND Section=:SecItem"));
        query.add(QStringLiteral(" AND (aType=0 or aType=2 or aType=4)"));
        query.add(QStringLiteral("GROUP BY aType"));
        query.paramByName(QStringLiteral("SDate")).setAsDate(startDate);
        query.paramByName(QStringLiteral("EDate")).setAsDate(endDate);
        if (mode != 2)
            query.paramByName(QStringLiteral("WeekNo")).setValue(weekday);
        query.paramByName(QStringLiteral("SecItem")).setValue(section);
        query.open();
        return query.recordCount();
    } catch (const std::exception &e) {
        query.close();
        ShowDatabaseError(e);
        return 0;
    }
}

// Fills the forecast rows of NinjiGrid2: 1 from type 2, 3 from type 4, and 6 with the man-hours
// derived from one of them. A row without data is blanked, so no forecast of another day remains.
void TfmStSpec::LoadManHourForecast()
{
    const QDate day = m_loadedDate.isValid() ? m_loadedDate : SpecDaysPicker->date();
    const TReferencePeriod period = GetReferencePeriod(CurrentBasicInf.YosokuKikan, day);
    // Without a valid period no query is run. The query object may then still hold an earlier
    // result, which is why it is read only when n is above 0.
    const int n = period.Start.isValid() ? OpenForecastQuery(CurrentBasicInf.YosokuKikan, SectionItem->currentText(),
                      *tbSpecYosoku, period.Weekday, period.End, period.Start)
                                         : 0;
    auto clearRow = [this](int row) {
        for (int h = 0; h < Hours; ++h)
            NinjiGrid2->setCells(h, row, QString());
    };
    std::map<int, HourValues> averages;
    if (n > 0)
        for (tbSpecYosoku->first(); !tbSpecYosoku->eof(); tbSpecYosoku->next()) {
            HourValues v {};
            for (int h = 0; h < Hours; ++h)
                v[size_t(h)]
                    = tbSpecYosoku->fieldByName(QStringLiteral("a%1").arg(h + 1, 2, 10, QLatin1Char('0')))->asFloat();
            averages[tbSpecYosoku->fieldByName(QStringLiteral("aType"))->asInteger()] = v;
        }
    const auto sales = averages.find(2);
    const auto visitors = averages.find(4);
    // Sales are cut to whole numbers, not rounded: 1234.9 shows as 1234. The man-hours below start
    // from the uncut average.
    if (sales != averages.end())
        for (int h = 0; h < Hours; ++h)
            NinjiGrid2->setCells(h, 1, unlessZero(std::trunc(sales->second[size_t(h)])));
    else
        clearRow(1);
    if (visitors != averages.end())
        for (int h = 0; h < Hours; ++h)
            NinjiGrid2->setCells(h, 3, unlessZero(RoundDigits(0, visitors->second[size_t(h)])));
    else
        clearRow(3);
    // Basis 0 divides sales by FreeInt0, basis 1 divides visitors by Rate2; hourly sales of 50000
    // with FreeInt0 at 5000 give 10 hours. Basis 2 keeps what row 6 holds. In every other case,
    // also when the divisor or the average is missing, the row is blanked.
    const int basis = CurrentBasicInf.FreeInt1;
    if (basis == 0 && CurrentBasicInf.FreeInt0 > 0 && sales != averages.end()) {
        for (int h = 0; h < Hours; ++h)
            NinjiGrid2->setCells(
                h, 6, unlessZero(RoundToQuarterHour(sales->second[size_t(h)] / CurrentBasicInf.FreeInt0)));
    } else if (basis == 1 && CurrentBasicInf.Rate2 > 0 && visitors != averages.end()) {
        for (int h = 0; h < Hours; ++h)
            NinjiGrid2->setCells(
                h, 6, unlessZero(RoundToQuarterHour(visitors->second[size_t(h)] / CurrentBasicInf.Rate2)));
    } else if (basis != 2) {
        clearRow(6);
    }
    // Has to come last, as it sums the rows just written from their cell text.
    CalcManHourFigures();
}

void TfmStSpec::CalcManHourFigures()
{
    if (!Visitor->isChecked())
        return;
    const int split = DayPartSplit();
    // Indexed by grid row, so entry 0 stays unused.
    long double totals[7] = {};
    // Reads all six rows back from the grid, so figures put there by other methods, such as the
    // planned hours in row 5, are included in the day-part sums.
    for (int r = 1; r <= 6; ++r) {
        HourValues v {};
        for (int h = 0; h < Hours; ++h)
            v[size_t(h)] = cellValue(NinjiGrid2, h, r);
        totals[r] = sumOf(v, 0, Hours - 1);
        NinjiGrid3->setCells(0, r, unlessZero(split ? sumOf(v, 0, split - 1) : 0));
        NinjiGrid3->setCells(1, r, unlessZero(split ? sumOf(v, split, Hours - 1) : 0));
    }
    NinjiGrid3->setCells(4, 6, unlessZero(totals[6]));

    // Actual wages are added up from the row data, while the planned ones come ready summed from
    // totalGrid3. Rows without data are passed over.
    long double actualWages = 0;
    for (int r = 0; r < EditGrid2->RowCount(); ++r)
        if (const TMyData *d = rowData(r))
            actualWages += textToExtendedDef((*d)[TMyData::KWages]);
    // A divisor of zero or less gives a blank cell rather than a division by zero.
    auto quotient = [](long double a, long double b) { return b > 0 ? extendedToText(a / b) : QString(); };
    // Row 1 is the plan, row 2 the actual day. They take sales from rows 1 and 2, visitors from 3
    // and 4, and hours from columns 3 and 9.
    for (int row = 1; row <= 2; ++row) {
        const bool plan = row == 1;
        const long double sales = plan ? totals[1] : totals[2];
        const long double visitors = plan ? totals[3] : totals[4];
        const long double hours = cellValue(totalGrid3, plan ? 3 : 9, 0);
        const long double wages = plan ? cellValue(totalGrid3, 4, 0) : actualWages;
        NinjiGrid0->setCells(2, row, extendedToText(sales));
        NinjiGrid0->setCells(3, row, extendedToText(visitors));
        NinjiGrid0->setCells(4, row, quotient(sales, visitors));
        NinjiGrid0->setCells(5, row, hours > 0 ? extendedToText(hours) : QString());
        // Sales of 100000 in 50 hours give 2000 per hour; with Rate1 at 40 the productivity is
        // 800. Wages of 20000 give 400 per hour, so column 10 shows 400 / 2000 = 20 percent and
        // column 11 shows 400 / 800 = 50 percent.
        const long double perHour = hours > 0 ? sales / hours : 0;
        const long double productivity = perHour * CurrentBasicInf.Rate1 / 100;
        const long double hourlyWage = hours > 0 ? wages / hours : 0;
        NinjiGrid0->setCells(6, row, quotient(sales, hours));
        NinjiGrid0->setCells(7, row, quotient(visitors, hours));
        NinjiGrid0->setCells(8, row, hours > 0 ? extendedToText(productivity) : QString());
        NinjiGrid0->setCells(9, row, quotient(wages, hours));
        NinjiGrid0->setCells(10, row, perHour > 0 ? extendedToText(hourlyWage / perHour * 100) : QString());
        NinjiGrid0->setCells(11, row, productivity > 0 ? extendedToText(hourlyWage / productivity * 100) : QString());
    }
}

// ---------------------------------------------------------------------------
// Colour tables

void TfmStSpec::LoadWorkColors()
{
    // Emptied first, so a table that has become shorter leaves no old entries behind.
    m_workColors.fill({});
    if (!dm1)
        return;
    // Entry 0 stays empty. The counter runs on through both queries, so the other colours follow
    // directly after the work posts, and whatever exceeds the array is dropped from the end.
    int next = 1;
    for (const char *sql : {"SELECT TagNo, Color2, Name FROM clsWorkplace ORDER BY ID",
             "SELECT TagNo, Color2, Name FROM clsEtcColor ORDER BY ID"}) {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(QString::fromLatin1(sql));
        q.open();
        for (q.first(); !q.eof() && next < int(m_workColors.size()); q.next(), ++next)
            m_workColors[size_t(next)] = {q.fieldByName(QStringLiteral("TagNo"))->asInteger(),
                q.fieldByName(QStringLiteral("Color2"))->asInteger(),
                q.fieldByName(QStringLiteral("Name"))->asString()};
    }
}

// Built like the work colours, except that belongs are keyed by ID and the other colours by TagNo.
// Both kinds of key share one table, so if they coincide a search finds the belong first.
void TfmStSpec::LoadBelongColors()
{
    m_belongColors.fill({});
    if (!dm1)
        return;
    int next = 1;
    for (const char *sql : {"SELECT ID AS KeyNo, Color2, Name FROM clsBelong ORDER BY ID",
             "SELECT TagNo AS KeyNo, Color2, Name FROM clsEtcColor ORDER BY ID"}) {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(QString::fromLatin1(sql));
        q.open();
        for (q.first(); !q.eof() && next < int(m_belongColors.size()); q.next(), ++next)
            m_belongColors[size_t(next)] = {q.fieldByName(QStringLiteral("KeyNo"))->asInteger(),
                q.fieldByName(QStringLiteral("Color2"))->asInteger(),
                q.fieldByName(QStringLiteral("Name"))->asString()};
    }
}

// The work colours are searched in the entries a new database fills.
constexpr int SearchedWorkEntries = 26;

// The first match wins. Needs LoadWorkColors to have run and the table to have at least 27
// entries, as the search goes from 1 to 26 without checking the size.
TColor TfmStSpec::GetWorkColor(int code) const
{
    // Code 0 matches only an entry that has a name; otherwise a cleared entry would pass for a
    // hit.
    for (int i = 1; i <= SearchedWorkEntries; ++i)
        if (m_workColors[size_t(i)].Key == code && !(code == 0 && m_workColors[size_t(i)].Name.isEmpty()))
            return m_workColors[size_t(i)].Color;
    return 0;
}

// The reverse lookup, by exact name. Empty names are turned away first because cleared entries
// have empty names too. 0 means not found, and CalcWorkTotals skips such a row.
int TfmStSpec::GetWorkTagByName(const QString &name) const
{
    if (name.isEmpty())
        return 0;
    for (int i = 1; i <= SearchedWorkEntries; ++i)
        if (m_workColors[size_t(i)].Name == name)
            return m_workColors[size_t(i)].Key;
    return 0;
}

TColor TfmStSpec::GetBelongColor(int id) const
{
    // Unlike the work colours, this searches the whole table. The test is for a null name, so a
    // loaded entry whose name is empty but not null can still match.
    for (size_t i = 1; i < m_belongColors.size(); ++i)
        if (m_belongColors[i].Key == id && !m_belongColors[i].Name.isNull())
            return m_belongColors[i].Color;
    return 0;
}

// ---------------------------------------------------------------------------
// Group rows

void TfmStSpec::BuildGroupTotalsLayout()
{
    // The captions set in this method are what the totals later look for, and rebuilding wipes the
    // figures. The totals and the standard staffing therefore have to be filled in again
    // afterwards.
    const int a = ScrollBarAllowance;
    const bool excess = excessOn();
    TabSet1->setFixedHeight(a + 1);
    auto standardRow = [this](bool shown) {
        for (TStrGridEx *g : {totalGrid2, totalGrid3})
            if (g->RowCount() > 1)
                g->setRowHeights(1, shown ? 16 : -1);
    };
    // Name and kind are shown; the row's text and background colours ride
    // along unseen.
    if (workGrid1->ColCount() < 4)
        workGrid1->setColCount(4);
    workGrid1->setColWidths(2, -1);
    workGrid1->setColWidths(3, -1);
    // `n` includes the heading. At least two rows are kept, so one row remains below the fixed one
    // even without groups. All three grids get the same count, because a group is addressed by one
    // row number in all of them.
    auto setRows = [this](int n) {
        for (TStrGridEx *g : {workGrid1, workGrid2, workGrid3}) {
            g->setDefaultRowHeight(16);
            g->setRowCount(qMax(2, n));
            g->setFixedRows(1);
            ClearGridRows(g, 1);
            for (int r = 1; r < g->RowCount(); ++r)
                for (int c = 0; c < 4 && g == workGrid1; ++c)
                    g->setCells(c, r, QString());
        }
    };
    // The bottom band: the left holds its captions over the tab set, the
    // centre the hour totals over their scroll bar, so the rows line up.
    auto bottomHeight = [this, a](int h) {
        totalGrid1->setFixedHeight(qMax(0, h - (a + 1)));
        totalGrid2->setFixedHeight(h);
        totalGrid3->setFixedHeight(h);
    };
    auto groupHeight = [this](int h) {
        for (TStrGridEx *g : {workGrid1, workGrid2, workGrid3})
            g->setFixedHeight(qMax(0, h));
    };
    // This view has no group rows and no standard row, so it gets one blank row and the smallest
    // heights.
    if (m_viewMode == 1) {
        groupHeight(a + 18);
        bottomHeight(a + 18);
        standardRow(false);
        setRows(2);
        ArrangePanels();
        return;
    }
    int groups = 0;
    if (PositionNum->isChecked() && tbSpecEmp->isActive() && !tbSpecEmp->isEmpty()) {
        const int nB = BelongItem->count();
        const int nW = WorkItem->count();
        auto setGroup
            = [this](int row, const QString &name, const QString &kind, const QString &font, const QString &back) {
                  workGrid1->setCells(0, row, name);
                  workGrid1->setCells(1, row, kind);
                  workGrid1->setCells(2, row, font);
                  workGrid1->setCells(3, row, back);
              };
        if (TabSet1->currentIndex() == 1) {
            // People without a post get an extra row, but only if there are any under the current
            // filter.
            const bool withoutPost
                = CountEmployeesWithoutWorkPost(SectionItem->currentText(), WorkItem->currentText()) > 0;
            // Entry 0 of the filter is not a post, so its place in the count pays for the heading:
            // 6 entries make 5 posts and 6 rows, or 7 with the extra one.
            setRows(nW + (withoutPost ? 1 : 0));
            int row = 1;
            // The posts the work filter lists, in its order (two in the
            // two-shift mode).
            for (int i = 1; i < nW && row < workGrid1->RowCount(); ++i, ++row) {
                const QString name = WorkItem->itemText(i);
                QString font, back;
                // Colours are looked up by name for each post; if none is found, both texts stay
                // empty and the row is still made.
                DbQuery q(dm1->dbDatabase1);
                q.setSqlText(QStringLiteral("SELECT Color1, Color2 FROM clsWorkplace WHERE Name=?"));
                q.params(0).setValue(name);
                q.open();
                if (!q.eof()) {
                    font = q.fieldByName(QStringLiteral("Color1"))->asString();
                    back = q.fieldByName(QStringLiteral("Color2"))->asString();
                }
                setGroup(row, name, QString(), font, back);
            }
            if (withoutPost && row < workGrid1->RowCount())
                setGroup(row, QStringLiteral("<無作業>"), QString(), QStringLiteral("16777215"), QStringLiteral("0"));
            groups = nW - 1;
        } else if (nB > 1) {
            const bool withoutBelong
                = CountEmployeesWithoutBelong(SectionItem->currentText(), BelongItem->currentText()) > 0;
            DbTable *belongs = dm1->tbBelong;
            struct Group
            {
                QString name, font, back;
            };
            // The belongs are gathered before any row is written, since the number of rows depends
            // on them and setRows clears the grids. Order, limit and skipping of empty names must
            // stay as in CalcBelongTotals.
            QList<Group> list;
            for (belongs->first(); !belongs->eof() && list.size() < MaxBelongs; belongs->next()) {
                const QString name = belongs->fieldByName(QStringLiteral("Name"))->asString();
                if (name.isEmpty())
                    continue;
                list.append({name, belongs->fieldByName(QStringLiteral("Color1"))->asString(),
                    belongs->fieldByName(QStringLiteral("Color2"))->asString()});
            }
            const int perGroup = excess ? 2 : 1;
            // Three belongs with the standard shown and people without a belong make 1 + 6 + 1 = 8
            // rows: planned in 1, 3 and 5, standard in 2, 4 and 6, and the last row, 7, for those
            // without.
            setRows(1 + perGroup * int(list.size()) + (withoutBelong ? 1 : 0));
            int row = 1;
            for (const Group &g : list) {
                // LoadStandardStaffing recognises its rows by the second caption, so the texts
                // must be changed in both places.
                setGroup(row++, g.name, QStringLiteral("予定"), g.font, g.back);
                if (excess)
                    setGroup(row++, g.name, QStringLiteral("必要"), g.font, g.back);
            }
            if (withoutBelong)
                setGroup(row, QStringLiteral("<無所属>"), QStringLiteral("予定"), QStringLiteral("16777215"),
                    QStringLiteral("0"));
            groups = nB - 1;
        }
    }
    // The 17 pixels more make room for the standard row.
    bottomHeight(excess ? a + 35 : a + 18);
    // Also reached when the work filter has no posts; rows set up above are then cleared again.
    if (groups <= 0) {
        setRows(2);
        groupHeight(excess ? a + 35 : a + 18);
        standardRow(excess);
    } else {
        const int rows = workGrid1->RowCount();
        // Each row is reckoned at 17 pixels, one more than its set height. Five rows take 85, plus
        // the scroll bar's share when the standard is shown; beyond seven the height stays fixed
        // and the rest has to be scrolled to.
        groupHeight(rows > 7 ? 7 * 17 + a : rows * 17 + (excess ? a : 0));
        standardRow(excess);
    }
    // Comes after all heights are set, here and in the early return above, so the panels are
    // arranged with the new sizes.
    ArrangePanels();
}
