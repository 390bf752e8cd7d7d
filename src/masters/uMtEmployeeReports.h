#pragma once

#include <QDate>
#include <QString>

class DbDataSet;

// The two printouts of the employee ledger, drawn on the preview's page
// recorder in 0.1 mm units on A4 portrait.

// "従業員一覧表": every employee the data set lets through, in its order, 40
// to a page. The data set's current record is kept.
bool DrawEmployeeList(DbDataSet &employees, const QString &storeName);
// "従業員台帳": one page for the data set's current employee, with photo.
bool DrawEmployeeLedger(DbDataSet &employees, const QString &storeName);

// Whole years of age on `today` for a birthday: days / 365.25, truncated;
// -1 for an unknown birthday.
int AgeOn(const QDate &birthday, const QDate &today);
