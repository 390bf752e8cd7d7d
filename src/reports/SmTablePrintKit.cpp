/*
 * Shared groundwork for the printed summaries: it loads daily figures, staff and shop data,
 * formats and wraps text, draws the ruled sheet of one employee and drives the page loops. The
 * employee loops look for schedule rows first, then hand code and document to a page callback,
 * which can use startDailyPage to begin a page only once its data is loaded. Grid lists take
 * another path, where one loop owns the page breaks and asks callbacks for header and lines.
 * Positions are fixed page units on which frames, captions and row loops must agree.
 */
#include "reports/SmTablePrintKit.h"

#include "controls/PrevX.h"
#include "controls/ReportParts.h"
#include "controls/ReportProtocol.h"
#include "controls/ShiftPaper.h"
#include "core/ClosingPeriods.h"
#include "core/DatabaseChecks.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/udm1.h"
#include "platform/Codec.h"
#include "platform/DelphiFormat.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "reports/SmTableQueries.h"
#include "shell/uProgBar.h"

#include <QComboBox>

namespace SmTablePrint {

using ShiftPaper::line;
using ShiftPaper::useFont;
using ShiftPaper::usePen;

TPeriod closingPeriodOf(const QDate &date)
{
    TPeriod period;
    GetClosingPeriod(period, date);
    return period;
}

// Null or absent values give an empty text while a stored 0 gives "0", unlike hoursText and
// moneyText, which blank a zero.
QString TSummaryRow::plainNumber(const char *name) const
{
    const QVariant v = value(name);
    return v.isNull() || !v.isValid() ? QString() : Delphi::floatToStr(v.toDouble());
}

// Splits the query's rows into one total and the days keyed by date. The output is cleared first,
// so a result of false leaves it empty rather than holding the previous employee's figures.
bool loadDailySummary(const QString &code, const TPeriod &period, TDailySummary &out)
{
    out = {};
    if (!dm1)
        return false;
    DbQuery query(dm1->dbDatabase1);
    if (OpenDailySummary(code, query, period.Start, period.End) == 0)
        return false;
    for (query.first(); !query.eof(); query.next()) {
        // The fields speak for the current row only, so their values are copied out before the
        // cursor moves on and the local query ends.
        QVariantMap values;
        for (int i = 0; i < query.fieldCount(); ++i)
            values.insert(query.field(i)->fieldName(), query.field(i)->value());
        TSummaryRow row(std::move(values));
        // The row whose Lines is 0 carries the totals; a null Lines also reads as 0 and lands
        // there.
        if (row.value("Lines").toInt() == 0)
            out.total = row;
        else
            out.days.insert(row.value("Date").toDate(), row);
    }
    return true;
}

// Looks the employee up by code with a query of its own, so the cursor of dm1->tbEmployee, which
// printAllEmployees is walking, stays where it is. An unknown code gives empty fields.
TEmployeeInfo employeeInfo(const QString &code)
{
    TEmployeeInfo info;
    if (!dm1)
        return info;
    try {
        DbQuery query(dm1->dbDatabase1);
        query.setSqlText(QStringLiteral("SELECT Name, Employ, AffName FROM Employee1 WHERE Code = :Code"));
        query.paramByName(QStringLiteral("Code")).setAsString(code);
        query.open();
        if (!query.isEmpty()) {
            info.name = query.fieldByName(QStringLiteral("Name"))->asString();
            info.employ = query.fieldByName(QStringLiteral("Employ"))->asString();
            info.affName = query.fieldByName(QStringLiteral("AffName"))->asString();
        }
    } catch (const std::exception &) {
        // The header then shows no employee data.
    }
    return info;
}

// Prefers the row of the open settings table and falls back to the settings in memory when the
// table is closed or cannot be read.
TBasicInf shopInfo()
{
    TBasicInf info = CurrentBasicInf;
    if (dm1 && dm1->tbBasicInf && dm1->tbBasicInf->isActive()) {
        try {
            readBasicInfRow(*dm1->tbBasicInf, info);
        } catch (const std::exception &) {
            // The failed read may have filled some of the fields, so the whole record is set back
            // instead of mixing two sources.
            info = CurrentBasicInf;
        }
    }
    return info;
}

QString fit(const QString &pattern, const QString &text)
{
    return Delphi::format(pattern, {text});
}

// Two decimals, with a blank for zero: 7.5 gives "7.50", 0 gives " ".
QString hoursText(double hours)
{
    return Delphi::formatFloat(QStringLiteral("#0.00;; "), hours);
}

// Whole amounts with thousands separators and a blank for zero: 12345 gives "12,345".
QString moneyText(double money)
{
    return Delphi::formatFloat(QStringLiteral("#,##0;; "), money);
}

// Line widths scale with the document's pen rate: a rate of 2 gives 2, 4 and 6.
TPens pens(const TReportDocument &doc)
{
    const int rate = doc.settings().penRate;
    return {rate, 2 * rate, 3 * rate};
}

// Breaks a note into lines of at most maxBytes CP932 bytes, at the last blank that fits if there
// is one. With 5 bytes, "abc def" is cut to "abc d", breaks at index 3 and gives "abc" and "def".
// An empty note gives no lines.
QStringList wrapNote(const QString &note, int maxBytes)
{
    QString rest = note;
    // The pair is replaced before the single characters, otherwise one Windows line break would
    // become two blanks.
    rest.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    QStringList lines;
    while (!rest.isEmpty()) {
        if (Codec::cp932Length(rest) <= maxBytes) {
            lines << rest;
            break;
        }
        const QString head = Codec::cutCp932(rest, maxBytes);
        // Taking one character regardless of its width keeps the loop moving; with an empty head
        // nothing would be removed and it would never end.
        if (head.isEmpty()) { // a character wider than the line
            lines << rest.left(1);
            rest.remove(0, 1);
            continue;
        }
        const qsizetype blank = std::max(head.lastIndexOf(u' '), head.lastIndexOf(QChar(0x3000)));
        // A blank at index 0 does not count, since breaking there would add an empty line.
        if (blank > 0) {
            lines << head.left(blank);
            rest.remove(0, blank + 1);
        } else {
            lines << head;
            rest.remove(0, head.size());
        }
    }
    return lines;
}

// Page number 0 means the document has not begun, so callers can ask for a page without knowing
// whether theirs is the first.
void startPage(TReportDocument &doc)
{
    if (doc.pageNumber() == 0)
        doc.begin();
    else
        doc.newPage();
}

bool startDailyPage(const QString &code, const QDate &date, TReportDocument &doc, TDailyPage &page)
{
    page.period = closingPeriodOf(date);
    // Loading comes before startPage, so an employee without a summary neither begins the document
    // nor leaves an empty page.
    if (!loadDailySummary(code, page.period, page.summary))
        return false;
    startPage(doc);
    page.shop = shopInfo();
    page.employee = employeeInfo(code);
    page.frame = doc.frameColor();
    page.w = pens(doc);
    return true;
}

namespace {

// Caption row from 350 to 410, 31 day rows of 44 units (410 + 31 * 44 = 1774) and a totals row
// down to 1834. Code that prints the days must step by the same 44.
void drawDailyTable(TPrevX &prev, const TPens &w, const QColor &frame, const QStringList &shortCaptions)
{
    usePen(prev, frame, w.w3);
    prev.Rectangle(0, 350, 2730, 1834);
    usePen(prev, frame, w.w2);
    line(prev, 0, 410, 2730, 410);
    line(prev, 0, 1774, 2730, 1774);
    usePen(prev, frame, w.w1);
    for (int k = 1; k <= 30; ++k)
        line(prev, 0, 410 + 44 * k, 2730, 410 + 44 * k);
    const int thick[] = {250, 660, 1040, 1140, 1620, 1760, 2180, 2340};
    const int thin[] = {110, 170, 360, 460, 560, 740, 840, 940, 1090, 1260, 1380, 1500, 1920, 2050};
    usePen(prev, frame, w.w2);
    for (int x : thick)
        line(prev, x, 350, x, 1834);
    usePen(prev, frame, w.w1);
    // The first two dividers stop above the totals row, which leaves it one wide cell from 0 to
    // 250.
    for (int x : thin)
        line(prev, x, 350, x, x == 110 || x == 170 ? 1774 : 1834);

    useFont(prev, 9, frame);
    const QStringList captions = {QStringLiteral("月日"), QStringLiteral("曜"), QStringLiteral("定休"),
        QStringLiteral("勤務"), QStringLiteral("出社"), QStringLiteral("退社"), QStringLiteral("除外"),
        QStringLiteral("休暇"), QStringLiteral("出勤"), QStringLiteral("退勤"), QStringLiteral("休憩"),
        QStringLiteral("遅"), QStringLiteral("早"), shortCaptions.at(0), shortCaptions.at(1), shortCaptions.at(2),
        shortCaptions.at(3), QStringLiteral("労働時間"), QStringLiteral("日給･時給"), QStringLiteral("交通費"),
        QStringLiteral("他手当"), QStringLiteral("賃金"), QStringLiteral("備考")};
    // The borders of the 23 captions: the thick and thin positions merged in order, plus both
    // outer edges. A moved column has to change here as well as in its line list.
    const int edges[] = {0, 110, 170, 250, 360, 460, 560, 660, 740, 840, 940, 1040, 1090, 1140, 1260, 1380, 1500,
        1620, 1760, 1920, 2050, 2180, 2340, 2730};
    for (int i = 0; i < captions.size(); ++i)
        prev.TextCenter(edges[i], edges[i + 1], 365, captions.at(i));
}

// Twelve month rows of 60 units between 410 and 1130 and a totals row down to 1190, enough for the
// 13 lines of the monthly grid. The planned sheet keeps the columns that exist only for actual
// figures but heads them with a dash.
void drawMonthlyTable(TPrevX &prev, const TPens &w, const QColor &frame, const QStringList &captions, bool actual)
{
    usePen(prev, frame, w.w3);
    prev.Rectangle(0, 350, 2730, 1190);
    usePen(prev, frame, w.w2);
    line(prev, 0, 410, 2730, 410);
    line(prev, 0, 1130, 2730, 1130);
    usePen(prev, frame, w.w1);
    for (int k = 1; k <= 11; ++k)
        line(prev, 0, 410 + 60 * k, 2730, 410 + 60 * k);
    usePen(prev, frame, w.w2);
    for (int x : {300, 585, 870, 1060, 1700, 1895, 2450})
        line(prev, x, 350, x, 1190);
    usePen(prev, frame, w.w1);
    for (int x : {395, 490, 680, 775, 965, 1220, 1380, 1540, 2090, 2270})
        line(prev, x, 350, x, 1190);

    useFont(prev, 9, frame);
    const QString dash = QStringLiteral("-");
    const QStringList texts = {QStringLiteral("月度"), QStringLiteral("就業"), actual ? QStringLiteral("出勤") : dash,
        actual ? QStringLiteral("休出") : dash, QStringLiteral("有休"), QStringLiteral("特休"), QStringLiteral("欠勤"),
        actual ? QStringLiteral("遅刻") : dash, actual ? QStringLiteral("早退") : dash, captions.at(0), captions.at(1),
        captions.at(2), captions.at(3), QStringLiteral("労働時間"), QStringLiteral("日給･時給"),
        QStringLiteral("交通費"), QStringLiteral("他手当"), QStringLiteral("賃金")};
    const int edges[]
        = {0, 300, 395, 490, 585, 680, 775, 870, 965, 1060, 1220, 1380, 1540, 1700, 1895, 2090, 2270, 2450, 2730};
    for (int i = 0; i < texts.size(); ++i)
        prev.TextCenter(edges[i], edges[i + 1], 365, texts.at(i));
}

} // namespace

// Draws on the current page without starting one, so startPage has to come first. Printed form
// parts use the frame colour, the employee's data black; on return the font is 9 in the frame
// colour.
void DrawPersonalSheetFrame(TReportDocument &doc, const QString &code, bool monthly, bool actual,
    const QString &title, const QDate &start, const QDate &end)
{
    TPrevX &prev = doc.prev();
    const TEmployeeInfo employee = employeeInfo(code);
    const TBasicInf shop = shopInfo();
    const QColor frame = doc.frameColor();
    const TPens w = pens(doc);

    // Employee box.
    usePen(prev, frame, w.w2);
    prev.Rectangle(0, 140, 2270, 340);
    line(prev, 0, 220, 2270, 220);
    line(prev, 1320, 140, 1320, 340);
    usePen(prev, frame, w.w1);
    line(prev, 0, 280, 2270, 280);
    line(prev, 330, 140, 330, 340);
    // These dividers start at 220 so that the shop name above them has the full width from 330 to
    // 1320.
    for (int x : {660, 990})
        line(prev, x, 220, x, 340);
    line(prev, 1650, 140, 1650, 340);

    ReportParts::drawStampBoxes(prev, 2280, 140, 340, 153, w.w1, frame);

    useFont(prev, 20, frame);
    prev.TextCenter(0, 2730, 0, title);
    useFont(prev, 9, frame);
    prev.TextOut(0, 100, ReportParts::periodText(actual, start, end));
    prev.TextOut(2090, 100, fit(QStringLiteral("%40.40s"), ReportParts::creationDayText()));

    useFont(prev, 10, frame);
    prev.TextCenter(0, 330, 165, QStringLiteral("事業所名"));
    prev.TextCenter(1320, 1650, 165, QStringLiteral("名前"));
    prev.TextCenter(1320, 1650, 235, QStringLiteral("役職"));
    prev.TextCenter(1320, 1650, 295, QStringLiteral("所属"));
    const QStringList captions = ReportParts::allowanceCaptions(shop);
    const QStringList ranges = ReportParts::timeRangeCaptions(shop, CurrentBasicInf.Later);
    // Four columns of 330 units, each with an allowance caption above its time range; the last
    // runs from 990 to 1320.
    for (int i = 0; i < 4; ++i) {
        prev.TextCenter(330 * i, 330 * (i + 1), 235, captions.at(i));
        prev.TextCenter(330 * i, 330 * (i + 1), 295, ranges.at(i));
    }

    if (monthly)
        drawMonthlyTable(prev, w, frame, captions, actual);
    else
        drawDailyTable(prev, w, frame, ReportParts::allowanceCaptions(shop, true));

    useFont(prev, 12, frame);
    prev.TextOut(340, 162, fit(QStringLiteral("%-46.46s"), shop.StoreNo + QStringLiteral("　") + shop.StoreName));
    useFont(prev, 12, Qt::black);
    prev.TextOut(1670, 162, fit(QStringLiteral("%-22.22s"), code + QStringLiteral("　") + employee.name));
    useFont(prev, 10, Qt::black);
    prev.TextOut(1670, 235, fit(QStringLiteral("%-16.16s"), employee.employ));
    prev.TextOut(1670, 295, fit(QStringLiteral("%-16.16s"), employee.affName));
    useFont(prev, 9, frame);
}

bool printOneEmployee(const QComboBox *box, const TPeriod &period, const TDocumentSpec &spec, const TEmployeePage &page)
{
    if (!dm1 || !dm1->tbEmployee || dm1->tbEmployee->isEmpty())
        return false;
    // No chosen employee (every one retired, say): nothing to print.
    const TMyObj *item = box ? comboObject(box, box->currentIndex()) : nullptr;
    if (!item)
        return false;
    // Checked before the document is made, so an employee without schedule rows in the period
    // costs no print job.
    if (CountScheduleRows(item->Code, period.Start, period.End) == 0)
        return false;
    TReportDocument doc(spec.title, spec.paperSize, spec.orientation, spec.zoom);
    if (!page(item->Code, doc))
        return false;
    doc.end();
    return true;
}

// Prints the employees with schedule rows in the period into one document. It walks the shared
// employee table and leaves its cursor at the end, so the page callback must not move that cursor.
bool printAllEmployees(
    const TPeriod &period, const TDocumentSpec &spec, int gaugeMaximum, bool stepEvery, const TEmployeePage &page)
{
    if (!dm1 || !dm1->tbEmployee || dm1->tbEmployee->isEmpty())
        return false;
    DbTable &employees = *dm1->tbEmployee;
    TProgBarScope progress(true, gaugeMaximum);
    TReportDocument doc(spec.title, spec.paperSize, spec.orientation, spec.zoom);
    int pages = 0;
    int walked = 0;
    for (employees.first(); !employees.eof(); employees.next()) {
        const QString code = employees.fieldByName(QStringLiteral("Code"))->asString();
        // The gauge counts employees walked here, or printed ones further down, and gaugeMaximum
        // must be counted the same way: with 10 employees of whom 4 print, it ends at 10 or at 4.
        if (stepEvery)
            progress.step(++walked);
        if (CountScheduleRows(code, period.Start, period.End) <= 0)
            continue;
        // A callback that returns false must not have started a page, because the employee is then
        // left out of the count that decides whether the document is ended.
        if (page(code, doc)) {
            ++pages;
            if (!stepEvery)
                progress.step(pages);
        }
    }
    if (pages == 0)
        return false;
    doc.end();
    return true;
}

// Both numbers are padded to two places: page 1 of 12 gives "Page: 1/12".
QString pageText(int page, int pages)
{
    return Delphi::format(QStringLiteral("Page:%2d/%2d"), {page, pages});
}

// Rows 0 and 1 of the grid are captions and totals, so items start at row 2. The page count is
// rounded up: 67 rows are 65 items, and at 30 a page (65 + 29) / 30 gives 3. perPage must be above
// zero.
void printGridList(int rowCount, const TGridList &list)
{
    const int items = std::max(0, rowCount - 2);
    // A grid without items still prints its header and total line.
    const int pages = std::max(1, (items + list.perPage - 1) / list.perPage);
    TReportDocument doc(list.spec.title, list.spec.paperSize, list.spec.orientation, list.spec.zoom);
    doc.begin();
    TPrevX &prev = doc.prev();
    const QColor frame = doc.frameColor();
    // Page one alone carries the total line and the rule under it, which is why its items start at
    // 290 and those of later pages at 230.
    auto firstLines = [&](int page) {
        list.header(doc, page, pages);
        if (page != 1)
            return;
        list.line(prev, 1, 225, true);
        usePen(prev, frame, pens(doc).w2);
        line(prev, 0, 270, 2730, 270);
    };
    int page = 1;
    int j = 0;
    firstLines(page);
    for (int row = 2; row < rowCount; ++row) {
        // Row 2 is left out because the header of page one is drawn before the loop, where an
        // empty grid gets it too.
        if (j == 0 && row > 2)
            firstLines(page);
        const int y = (page == 1 ? 290 : 230) + 50 * j;
        list.line(prev, row, y, false);
        ++j;
        usePen(prev, frame, 1);
        // A rule closes every tenth line of a page; with perPage a multiple of ten, a full page
        // also ends in one.
        if (j % 10 == 0)
            line(prev, 0, y + 40, 2730, y + 40);
        // No new page after the last row: exactly 30 items at 30 a page stay on one sheet and
        // match the printed page total.
        if (j % list.perPage == 0 && row + 1 < rowCount) {
            doc.newPage();
            ++page;
            j = 0;
        }
    }
    doc.end();
}

} // namespace SmTablePrint
