#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class DbQuery;

// The figures of the hour summaries, totalled by the database from scheSpec:
// per day of one employee, per employee of a month or a year, per month of
// one employee, per shift pattern, per section and per affiliation. The
// hour-summary screen and the summary reports read every figure through
// these routines. Each routine that receives a query writes its SQL into it,
// gives it the main window's query progress (gauge and abort), runs it on
// the data module's database and leaves the rows open; the result columns
// carry both the planned and the actual figures unless said otherwise.
//
// A section text of "<全部門>" means every section. Errors are reported
// through ShowDatabaseError (a query stopped by the abort request only marks
// status panel 5) and leave the query closed, unless told otherwise.
// GUI thread only.

// The scheSpec rows of one employee from `from` to `to`; 0 when there are no
// employees at all, and after an error.
int CountScheduleRows(const QString &code, const QDate &from, const QDate &to);

// One row per day of the employee (Lines 1) and a total row (Lines 0) first,
// then the days in date order; 0 rows, no total row either, when the
// employee has no day in the range. Returns the row count (0 after an error).
int OpenDailySummary(const QString &code, DbQuery &query, const QDate &from, const QDate &to);

// One row per employee of the section (Lines 1, joined to Employee1) and the
// total row (Lines 0, null sums when nobody has rows), so at least one row.
// Order 0 by code, 1 by reading, 2 by working days, 3 by hours, 4 by wages,
// all descending but the first two; the total row first. Returns the row
// count (0 after an error).
int OpenMonthSummary(const QString &section, int order, const QDate &from, const QDate &to, DbQuery &query);
int OpenYearSummary(const QString &section, int order, const QDate &from, const QDate &to, DbQuery &query);

// Thirteen lines of one employee appended to list: twelve one-month periods
// from `from` (the day of `from` kept, lowered to the end of a shorter month
// and kept lower from there), then `from` to `to`. Each line is 18 quoted
// comma-separated fields: the period's month number, SG, H1, H2, H3, H4, H5,
// F1, F2 and the nine values of the planned or the actual side; the planned
// side leaves H1, H2, F1 and F2 empty, and a period without rows has empty
// figures. Returns how many of the 13 periods had rows; -1 after an error
// (already reported; list then holds the lines written before it).
int BuildEmployeeMonthlyRows(const QString &code, bool planned, const QDate &from, const QDate &to, QStringList &list);

// One row per shift name (Lines 1; a name without a pattern row has null
// ID, Note and colours; days without a shift are left out) and the total
// row (Lines 0) first. Order 0 by pattern ID, 1 by days, 2 by hours, 3 by
// wages of the chosen side, descending but the first. Returns the row count
// (0 after an error).
int OpenPatternSummary(
    const QString &section, bool planned, const QDate &from, const QDate &to, int order, DbQuery &query);

// One row per section with rows, in section ID order; employees whose
// section has no master row are left out. No total row. Errors are not
// caught: they reach the caller, the query closed.
int OpenSectionSummary(const QDate &from, const QDate &to, DbQuery &query);

// As OpenSectionSummary per affiliation, for the employees of one section;
// errors reported, 0.
int OpenBelongSummary(const QString &section, const QDate &from, const QDate &to, DbQuery &query);

// True when the last run of a summary was stopped by the abort request.
bool SummaryQueryAborted();
