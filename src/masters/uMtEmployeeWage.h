#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

class DbDataSet;
class TStrGridEx;

// The wage grid of the employee ledger. Every data row (row 1 onward) holds
// 31 cells: the 9 shown ones (pay date, the four rates, daily wage,
// transport, other allowance, memo) and hidden ones beyond them that keep
// the stored values of both the weekday and the holiday view.
namespace WageGridCell {
constexpr int Payday = 0;
constexpr int FirstRate = 1; // 1-4 rates, 5 daily wage of the shown view
constexpr int DailyWage = 5;
constexpr int Transport = 6;
constexpr int OtherAllowance = 7;
constexpr int Memo = 8;
constexpr int LoadedCode = 9;
constexpr int LoadedPayday = 10;
constexpr int WeekdayRate = 11; // 11-14 Hourpay1-4, 15 Dailywag
constexpr int WeekdayAdjust = 17; // Adjustme
constexpr int LoadedTransport = 16;
constexpr int HolidayRate = 18; // 18-21 Hourpay11-44, 22 Dailywag2
constexpr int HolidayTransport = 23; // ComExp2
constexpr int HolidayAdjust = 24; // Adjustme2
constexpr int Salary = 26;
constexpr int SalaryDays = 27;
constexpr int Pass = 28;
constexpr int PassDays = 29;
constexpr int Count = 31;
constexpr int Shown = 9;
} // namespace WageGridCell

// Fills the grid from the open wage rows (one empty data row when there are
// none): the shown rate cells from the weekday or the holiday rates.
void LoadWageGridRows(TStrGridEx &grid, DbDataSet *paySalary, bool holidayView);
// The shown rate cells go into the view being left, the other view's come in.
void SwitchWageGridView(TStrGridEx &grid, bool toHolidayView);
// The shown rate cells go into the hidden cells of the shown view.
void StoreShownWageGridView(TStrGridEx &grid, bool holidayView);
// Empties all 31 cells of one row.
void ClearWageGridRow(TStrGridEx &grid, int row);

// A row holds nothing at all: no stored period, nothing typed.
bool WageRowBlank(const TStrGridEx &grid, int row);
// Any rate, daily wage, other allowance (of either view) or the memo is set.
bool WageRowFilled(const TStrGridEx &grid, int row);
// The pay date cell names a date after 1899-12-30 (given back in `date`).
bool WageRowHasPayday(const TStrGridEx &grid, int row, QDate *date = nullptr);
// A filled row has no pay date.
bool MissingPayday(const TStrGridEx &grid);
// Two rows with a pay date name the same date, however it is written.
bool DuplicatePayday(const TStrGridEx &grid);

// A wage or allowance amount that cannot be stored: the row, the shown column
// it is typed in, whether it belongs to the holiday view, and the text.
struct BadWageCell
{
    int row = 0;
    int col = 0;
    bool holiday = false;
    QString text;
    bool notNumber = false; // else below 0
};
// The first amount that cannot be stored, being below 0 or no number at all,
// among the rates, daily wages and other allowances of both views and the
// transport, row by row; false when there is none.
bool FindBadWageAmount(const TStrGridEx &grid, BadWageCell &found);

// The daily-wage conversion grid: (5,0) = salary / days and (5,1) = pass /
// days, rounded half away from zero. A division that fails (no days) leaves
// its cell and the later one empty.
void CalcPayConversionCells(TStrGridEx &conversion);

// A grid cell's text as a stored value: empty is NULL, a number otherwise
// (a text that is no number is NULL too).
QVariant wageCellNumber(const QString &text);
