#include "core/ClosingPeriods.h"

#include "core/BasicInfSource.h"

namespace {

// The closing day of an index, 0 for month-end closing.
int closingDay(int index)
{
    static const int days[5] = {5, 10, 15, 20, 25};
    return (index >= 0 && index <= 4) ? days[index] : 0;
}

QDate dayOfMonth(const QDate &anyDayOfMonth, int monthOffset, int day)
{
    const QDate first = QDate(anyDayOfMonth.year(), anyDayOfMonth.month(), 1).addMonths(monthOffset);
    return QDate(first.year(), first.month(), day);
}

QDate monthEnd(const QDate &date)
{
    return QDate(date.year(), date.month(), date.daysInMonth());
}

struct ClosingRule
{
    int index;
    int mode;
};

ClosingRule openRule()
{
    if (!BasicInfSource::isOpen())
        return {5, 0};
    return {BasicInfSource::SimeDate(), BasicInfSource::SimeMode()};
}

// The pay period of closing index `index` that ends in the month
// `endMonthOffset` months after the month of aDate (month-end closing: the
// calendar month of aDate), labelled by its start in mode 0 and by its end
// otherwise.
bool periodEndingIn(int index, int mode, int endMonthOffset, TPeriod &period, const QDate &aDate)
{
    if (!aDate.isValid())
        return false;
    const int c = closingDay(index);
    if (c == 0) {
        period.Start = QDate(aDate.year(), aDate.month(), 1);
        period.End = monthEnd(aDate);
    } else {
        period.Start = dayOfMonth(aDate, endMonthOffset - 1, c + 1);
        period.End = dayOfMonth(aDate, endMonthOffset, c);
    }
    period.Label = mode == 0 ? period.Start : period.End;
    return period.Start.isValid() && period.End.isValid();
}

} // namespace

bool CalcClosingPeriod(int index, int mode, TPeriod &period, const QDate &aDate)
{
    // Named by its start, the period of month M ends in M + 1; named by its
    // end, it ends in M.
    return periodEndingIn(index, mode, mode == 0 ? 1 : 0, period, aDate);
}

bool GetClosingPeriod(TPeriod &period, const QDate &aDate)
{
    const ClosingRule rule = openRule();
    return CalcClosingPeriod(rule.index, rule.mode, period, aDate);
}

TPeriod GetMonthPeriod(const QDate &aDate)
{
    TPeriod period;
    GetClosingPeriod(period, aDate);
    return period;
}

bool CalcPeriodContaining(int index, int mode, TPeriod &period, const QDate &aDate)
{
    // Up to the closing day a date belongs to the period ending in its own
    // month, after it to the one ending in the next.
    const int endMonth = aDate.isValid() && aDate.day() > closingDay(index) ? 1 : 0;
    return periodEndingIn(index, mode, endMonth, period, aDate);
}

bool GetPeriodContaining(TPeriod &period, const QDate &aDate)
{
    const ClosingRule rule = openRule();
    return CalcPeriodContaining(rule.index, rule.mode, period, aDate);
}

TPeriod GetYearPeriod(const QDate &aDate)
{
    TPeriod year;
    if (!aDate.isValid())
        return year;
    int firstMonth = BasicInfSource::isOpen() ? BasicInfSource::SimeMonth() : 1;
    if (firstMonth < 1 || firstMonth > 12)
        firstMonth = 1;
    auto yearStarting = [&](int y) {
        TPeriod p;
        GetClosingPeriod(p, QDate(y, firstMonth, 1));
        p.End = AddMonths(12, p.Start).addDays(-1);
        p.Label = p.Start;
        return p;
    };
    int y = aDate.month() < firstMonth ? aDate.year() - 1 : aDate.year();
    year = yearStarting(y);
    // With a closing day the first period of the year can start in the month
    // before or after its name, so the year of the name may not be the year
    // the date lies in.
    if (aDate < year.Start)
        year = yearStarting(y - 1);
    else if (aDate > year.End)
        year = yearStarting(y + 1);
    return year;
}

TReferencePeriod GetReferencePeriod(int mode, const QDate &aDate)
{
    TReferencePeriod ref;
    if (!aDate.isValid())
        return ref;
    switch (mode) {
    case 0:
        ref.Start = AddMonths(-1, aDate);
        ref.End = aDate.addDays(-1);
        break;
    case 1: {
        // The day lowered on the way back stays lowered on the way forward.
        const QDate back = AddMonths(-13, aDate);
        ref.Start = back.addDays(1);
        ref.End = AddMonths(1, back);
        break;
    }
    case 2:
        ref.Start = aDate.addDays(-7);
        ref.End = aDate.addDays(-1);
        break;
    default:
        return ref;
    }
    ref.Weekday = aDate.dayOfWeek();
    return ref;
}

QDate AddMonths(int n, const QDate &aDate)
{
    return aDate.addMonths(n);
}
