#pragma once

#include "core/BasicInfRecord.h"
#include "core/CalcTypes.h"

#include <QColor>
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QComboBox;
class TStrGridEx;
class TPrevX;
class TReportDocument;

// What the printouts of the hour-summary screen share: the rows of an
// employee's daily summary read into memory, the employee and shop data of
// the headers, the number texts, the personal sheet frame and the drivers
// that print one employee or every employee.
namespace SmTablePrint {

// The closing period of a date.
TPeriod closingPeriodOf(const QDate &date);

// One row of a summary, by column name.
class TSummaryRow
{
public:
    TSummaryRow() = default;
    explicit TSummaryRow(QVariantMap values) : m_values(std::move(values)) { }
    QVariant value(const char *name) const { return m_values.value(QString::fromLatin1(name)); }
    // 0 for a null or missing value.
    double number(const char *name) const { return value(name).toDouble(); }
    QString text(const char *name) const { return value(name).toString(); }
    // The value's plain number text ("7.5"), empty when null.
    QString plainNumber(const char *name) const;

private:
    QVariantMap m_values;
};

// The daily summary of one employee: the day rows by date and the total row.
struct TDailySummary
{
    QMap<QDate, TSummaryRow> days;
    std::optional<TSummaryRow> total;
};
// Reads the employee's daily summary of the period; false when it has no
// rows or the query failed (reported already).
bool loadDailySummary(const QString &code, const TPeriod &period, TDailySummary &out);

struct TEmployeeInfo
{
    QString name;
    QString employ;
    QString affName;
};
// Name, post and affiliation of an Employee1 row; empty when not found.
TEmployeeInfo employeeInfo(const QString &code);
// The shop's BasicInf row as a record (the defaults when it cannot be read).
TBasicInf shopInfo();

// Texts of numbers and columns.
QString fit(const QString &pattern, const QString &text);
QString hoursText(double hours); // "#0.00;; "
QString moneyText(double money); // "#,##0;; "

// The pen widths of the rules: W1, W2 and W3 are 1, 2 and 3 times the rate.
struct TPens
{
    int w1, w2, w3;
};
TPens pens(const TReportDocument &doc);

// A note in lines of at most maxBytes CP932 bytes, each broken after its
// last blank (dropped) or, without one, at the limit; never inside a
// character.
QStringList wrapNote(const QString &note, int maxBytes = 18);

// Begins the document for its first page and starts a new page afterwards.
void startPage(TReportDocument &doc);

// What a daily page of one employee is drawn from: the closing period of a
// date, the employee's daily summary, the shop, the employee and the pens.
struct TDailyPage
{
    TPeriod period;
    TDailySummary summary;
    TBasicInf shop;
    TEmployeeInfo employee;
    QColor frame;
    TPens w {};
    int days() const { return int(period.Start.daysTo(period.End)) + 1; }
};
// Reads the summary first and starts the page only when it has rows, so a
// failed or empty summary leaves no page behind; false then.
bool startDailyPage(const QString &code, const QDate &date, TReportDocument &doc, TDailyPage &page);

// Title, employee box, stamp boxes and the empty table of an employee's
// sheet: the daily form (31 days and a total) or the monthly form (12 months
// and a total).
void DrawPersonalSheetFrame(TReportDocument &doc, const QString &code, bool monthly, bool actual,
    const QString &title, const QDate &start, const QDate &end);

// The page routine of one employee: reads the employee's data, starts the
// page (startPage) only when there is something to draw, draws it and
// returns whether it did.
using TEmployeePage = std::function<bool(const QString &code, TReportDocument &doc)>;

// How a printout is recorded.
struct TDocumentSpec
{
    QString title;
    int paperSize = 0;
    int orientation = 0;
    int zoom = 0; // 0: the paper's saved zoom
};

// The employee of the combo, when there are employees, one is chosen and
// has days in the period: one page. False when nothing was printed.
bool printOneEmployee(const QComboBox *box, const TPeriod &period, const TDocumentSpec &spec, const TEmployeePage &page);

// Every employee of the employee table in its order who has days in the
// period, one page each; the document begins at the first printed one. The
// progress window shows gaugeMaximum, advanced for every employee (stepEvery)
// or for every printed one. False when nobody was printed.
bool printAllEmployees(
    const TPeriod &period, const TDocumentSpec &spec, int gaugeMaximum, bool stepEvery, const TEmployeePage &page);

// A list report over a summary grid: row 0 captions, row 1 the total line,
// rows 2 on the items, perPage lines a page. Every page has its header, the
// first page also the total line at y 225 (with a W2 rule at y 270); item
// lines follow at y 290 + 50 j on the first page and 230 + 50 j on later ones,
// with a 1-pixel rule 40 below every tenth line of a page.
struct TGridList
{
    TDocumentSpec spec;
    int perPage = 30;
    // page and pages; draws the page header.
    std::function<void(TReportDocument &doc, int page, int pages)> header;
    // Draws the cells of grid row at text line y (total: the total line).
    std::function<void(TPrevX &prev, int row, int y, bool total)> line;
};
void printGridList(int rowCount, const TGridList &list);

// "Page:%2d/%2d" of the page and the page count.
QString pageText(int page, int pages);

} // namespace SmTablePrint
