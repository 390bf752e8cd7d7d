/*
 * Holds an employee's wage history in a string grid between loading the stored rows and saving
 * them. Each rate, daily wage and allowance has a hidden weekday and a hidden holiday cell, and
 * the shown cells carry whichever view is on screen. The checks for filled rows and bad amounts
 * read the hidden cells, so StoreShownWageGridView has to run before them for the latest input to
 * count. The pay conversion works on a separate small grid.
 */
#include "masters/uMtEmployeeWage.h"

#include "controls/StrGridEx.h"
#include "core/Rounding.h"
#include "core/SmallRoutines.h"
#include "platform/DelphiFormat.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbField.h"

#include <cmath>

using namespace WageGridCell;

namespace {

// Shown cells of the rates, daily wage and other allowance, and where each
// lives in the weekday and the holiday view.
constexpr int shownRateCells[] = {1, 2, 3, 4, 5, 7};
// The three lists run in step by index: shown cell 1 has its weekday copy in 11 and its holiday
// copy in 18. An entry added to one needs its partner in the others and in the loops that count to
// 6.
constexpr int weekdayCells[] = {11, 12, 13, 14, 15, 17};
constexpr int holidayCells[] = {18, 19, 20, 21, 22, 24};

QString text(DbDataSet *ds, const char *name)
{
    const DbField *f = ds->findField(QString::fromLatin1(name));
    return f && !f->isNull() ? f->asString() : QString();
}

} // namespace

void ClearWageGridRow(TStrGridEx &grid, int row)
{
    for (int c = 0; c < Count; ++c)
        grid.setCells(c, row, QString());
}

void LoadWageGridRows(TStrGridEx &grid, DbDataSet *paySalary, bool holidayView)
{
    for (int r = 1; r < grid.RowCount(); ++r)
        ClearWageGridRow(grid, r);
    if (!paySalary || !paySalary->isActive() || paySalary->isEmpty()) {
        grid.setRowCount(2);
        ClearWageGridRow(grid, 1);
        return;
    }
    grid.setRowCount(paySalary->recordCount() + 1);
    static const char *weekday[] = {"Hourpay1", "Hourpay2", "Hourpay3", "Hourpay4", "Dailywag", "Adjustme"};
    static const char *holiday[] = {"Hourpay11", "Hourpay22", "Hourpay33", "Hourpay44", "Dailywag2", "Adjustme2"};
    int r = 1;
    for (paySalary->first(); !paySalary->eof(); paySalary->next(), ++r) {
        ClearWageGridRow(grid, r);
        grid.setCells(Payday, r, text(paySalary, "Payday"));
        // Both hidden sets are filled whatever the view, and the shown cells get the set that
        // holidayView names. A later switch or store call has to go by the same view, or it writes
        // the shown rates into the wrong set.
        for (int i = 0; i < 6; ++i) {
            grid.setCells(shownRateCells[i], r, text(paySalary, holidayView ? holiday[i] : weekday[i]));
            grid.setCells(weekdayCells[i], r, text(paySalary, weekday[i]));
            grid.setCells(holidayCells[i], r, text(paySalary, holiday[i]));
        }
        grid.setCells(Transport, r, text(paySalary, "ComExp"));
        grid.setCells(Memo, r, text(paySalary, "Memo"));
        grid.setCells(LoadedCode, r, text(paySalary, "Code"));
        grid.setCells(LoadedPayday, r, text(paySalary, "Payday"));
        grid.setCells(LoadedTransport, r, text(paySalary, "ComExp"));
        grid.setCells(HolidayTransport, r, text(paySalary, "ComExp2"));
        grid.setCells(Salary, r, text(paySalary, "Salary"));
        grid.setCells(SalaryDays, r, text(paySalary, "Numday"));
        grid.setCells(Pass, r, text(paySalary, "ExpPass"));
        grid.setCells(PassDays, r, text(paySalary, "Numday1"));
    }
    paySalary->first();
}

// toHolidayView has to be a real change of view. With 1200 shown in cell 1 and 1500 in cell 18,
// switching to holiday saves 1200 in cell 11 and then shows 1500; a second call with true would
// write 1500 over the weekday rate.
void SwitchWageGridView(TStrGridEx &grid, bool toHolidayView)
{
    const int *leaving = toHolidayView ? weekdayCells : holidayCells;
    const int *coming = toHolidayView ? holidayCells : weekdayCells;
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int i = 0; i < 6; ++i) {
            grid.setCells(leaving[i], r, grid.Cells(shownRateCells[i], r));
            grid.setCells(shownRateCells[i], r, grid.Cells(coming[i], r));
        }
}

void StoreShownWageGridView(TStrGridEx &grid, bool holidayView)
{
    const int *cells = holidayView ? holidayCells : weekdayCells;
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int i = 0; i < 6; ++i)
            grid.setCells(cells[i], r, grid.Cells(shownRateCells[i], r));
}

// Looks at every cell, so a row whose visible inputs were emptied is still not blank while a
// loaded value such as LoadedCode remains.
bool WageRowBlank(const TStrGridEx &grid, int row)
{
    for (int c = 0; c < Count; ++c)
        if (!grid.Cells(c, row).isEmpty())
            return false;
    return true;
}

bool WageRowFilled(const TStrGridEx &grid, int row)
{
    static constexpr int cells[] = {8, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 24};
    for (int c : cells)
        if (!grid.Cells(c, row).isEmpty())
            return true;
    return false;
}

bool WageRowHasPayday(const TStrGridEx &grid, int row, QDate *date)
{
    // 1899-12-30 is day 0 of a Delphi date, so a zero date counts as no payday. The caller's date
    // is written only on success.
    QDate d;
    if (!TextToDate(grid.Cells(Payday, row), d) || d <= QDate(1899, 12, 30))
        return false;
    if (date)
        *date = d;
    return true;
}

bool MissingPayday(const TStrGridEx &grid)
{
    for (int r = 1; r < grid.RowCount(); ++r)
        if (WageRowFilled(grid, r) && !WageRowHasPayday(grid, r))
            return true;
    return false;
}

bool DuplicatePayday(const TStrGridEx &grid)
{
    // Only rows that will be stored count: an empty row keeping a date is
    // dropped on saving and cannot collide.
    QList<QDate> seen;
    for (int r = 1; r < grid.RowCount(); ++r) {
        QDate d;
        if (!WageRowFilled(grid, r) || !WageRowHasPayday(grid, r, &d))
            continue;
        if (seen.contains(d))
            return true;
        seen << d;
    }
    return false;
}

// Stops at the first fault, going row by row, each rate weekday before holiday, and transport
// last. For a rate, found names the shown cell plus the view it belongs to, since the hidden cell
// is not what the user sees.
bool FindBadWageAmount(const TStrGridEx &grid, BadWageCell &found)
{
    // 0: fine (empty or a number of at least 0), 1: below 0, 2: no number.
    auto fault = [&grid](int cell, int row) {
        const QString text = grid.Cells(cell, row);
        if (text.trimmed().isEmpty())
            return 0;
        const QVariant v = wageCellNumber(text);
        if (!v.isValid())
            return 2;
        return v.toDouble() < 0 ? 1 : 0;
    };
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (!WageRowFilled(grid, r) && grid.Cells(Transport, r).isEmpty())
            continue;
        for (int i = 0; i < 6; ++i)
            for (bool holiday : {false, true}) {
                const int cell = holiday ? holidayCells[i] : weekdayCells[i];
                if (const int f = fault(cell, r)) {
                    found = {r, shownRateCells[i], holiday, grid.Cells(cell, r), f == 2};
                    return true;
                }
            }
        if (const int f = fault(Transport, r)) {
            found = {r, Transport, false, grid.Cells(Transport, r), f == 2};
            return true;
        }
    }
    return false;
}

// Commas are dropped, so 1,200 reads as 1200. An empty text and an unreadable one both give an
// invalid QVariant; a caller that must tell them apart tests for blank first, as FindBadWageAmount
// does.
QVariant wageCellNumber(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QVariant();
    QString plain = text;
    plain.remove(QLatin1Char(','));
    long double value = 0;
    if (!Delphi::tryStrToFloat(plain.trimmed(), value))
        return QVariant();
    return double(value);
}

void CalcPayConversionCells(TStrGridEx &conversion)
{
    // Both results are emptied first, as an early return below would otherwise leave an old figure
    // standing.
    conversion.setCells(5, 0, QString());
    conversion.setCells(5, 1, QString());
    const auto number = [&](int col, int row) -> long double {
        const QVariant v = wageCellNumber(conversion.Cells(col, row));
        return v.isValid() ? static_cast<long double>(v.toDouble()) : 0.0L;
    };
    for (int row = 0; row < 2; ++row) {
        // An amount of 220000 in column 1 and 22 days in column 3 put 10000 in column 5. Blank or
        // unreadable days count as 0 and end the calculation.
        const long double amount = number(1, row);
        const long double days = number(3, row);
        if (days == 0)
            return; // the division fails: this cell and the later ones stay empty
        const long double result = RoundDigits(0, amount / days);
        if (!std::isfinite(double(result)))
            return;
        conversion.setCells(5, row, Delphi::floatToStr(result));
    }
}
