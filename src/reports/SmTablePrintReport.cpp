/*
 * Draws two A4 portrait sheets of an employee's closing period, the attendance report and the
 * attendance register, and prints them for one employee or for all. The Print methods pass period,
 * document data and a page routine to printOneEmployee or printAllEmployees, which call the
 * routine for an employee. Both page routines take the date from DateTimePicker5, let
 * startDailyPage read the data and start the page, and then draw rules, captions, day rows and
 * totals. Rules, caption cells and right edges of figures are separate literal coordinates that
 * have to agree, so moving a column means changing all of them.
 */
#include "reports/SmTablePrintKit.h"
#include "reports/uSmTable.h"

#include "controls/PeriodPicker.h"
#include "controls/PrevX.h"
#include "controls/Printers.h"
#include "controls/ReportParts.h"
#include "controls/ReportProtocol.h"
#include "controls/ShiftPaper.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/DelphiFormat.h"
#include "platform/db/DbTable.h"

#include <QComboBox>

using namespace SmTablePrint;
using ShiftPaper::line;
using ShiftPaper::useFont;
using ShiftPaper::usePen;

namespace {

const TDocumentSpec ReportSpec {QStringLiteral("勤怠報告書"), Printers::DMPAPER_A4, Printers::DMORIENT_PORTRAIT, 50};
// Zoom 0 takes the paper's saved zoom, while the report above always uses 50.
const TDocumentSpec RegisterSpec {QStringLiteral("出勤簿"), Printers::DMPAPER_A4, Printers::DMORIENT_PORTRAIT, 0};

// The month has no leading zero and the day has two digits, so 5 March gives 3/05.
QString dateText(const QDate &day)
{
    return Delphi::formatDateTime(QStringLiteral("m/dd"), day);
}

// A whole number of a total row as text ("0" for zero).
QString countText(const TSummaryRow &row, const char *name)
{
    // A null or missing column also gives "0", because number() turns it into 0.
    return QString::number(qRound(row.number(name)));
}

// The first two lines of a note, size 8, at x and y - 15 / y + below.
void drawNoteLines(TPrevX &prev, int x, int y, int below, const QString &note)
{
    // With the default limit of 18 bytes a line holds nine double-byte characters. Text beyond the
    // second line is not printed.
    const QStringList lines = wrapNote(note);
    useFont(prev, 8, Qt::black);
    if (lines.size() > 0)
        prev.TextOut(x, y - 15, lines.at(0));
    if (lines.size() > 1)
        prev.TextOut(x, y + below, lines.at(1));
    // Goes back to size 9 because the day loops set their font once before the first row and rely
    // on it afterwards.
    useFont(prev, 9, Qt::black);
}

// Planned start and end (when planned hours) and actual start and end (when
// actual hours), right-aligned against their column edges.
void drawTimes(TPrevX &prev, const TSummaryRow &row, int y, const int (&rights)[4])
{
    // Decides how both pairs of times are written. The planned times are passed on as number text,
    // the actual ones as numbers, hence the two conversion functions.
    const bool later = CurrentBasicInf.Later;
    // The test looks at the hours, not at the start time, so a start value of 0 does not suppress
    // the pair when hours exist.
    if (row.number("TotalTime") > 0) {
        prev.TextRight(0, rights[0], y, 0, HoursTextToTime(row.plainNumber("StartTime"), later));
        prev.TextRight(0, rights[1], y, 0, HoursTextToTime(row.plainNumber("EndTime"), later));
    }
    if (row.number("KTotalTime") > 0) {
        prev.TextRight(0, rights[2], y, 0, HoursToTimeText(later, row.number("KStartTime")));
        prev.TextRight(0, rights[3], y, 0, HoursToTimeText(later, row.number("KEndTime")));
    }
}

// The order is that of the class captions and of the classRight edges in both page routines; one
// index c runs through all three.
const char *const ActualClasses[] = {"KAllo1Time", "KAllo2Time", "KAllo3Time", "KAllo4Time"};

} // namespace

// False means that no page was started, which is what the TEmployeePage drivers expect for an
// employee without rows.
bool TfmSmtable::DrawAttendanceReportPage(const QString &code, TReportDocument &doc)
{
    // R counts the rows below the header row: 31 days, the total captions and the totals. The
    // table therefore ends at 350 + 34 * 69 = 2696. Several rules below are written as plain
    // numbers from the same grid, such as 2558 = 419 + 31 * 69 and 2627 = 419 + 32 * 69, so R or H
    // cannot be changed alone.
    constexpr int R = 33;
    constexpr int H = 69;
    const QDate date = DateTimePicker5->date();
    TDailyPage page;
    if (!startDailyPage(code, date, doc, page))
        return false;
    TPrevX &prev = doc.prev();
    // Binds by position to the members of TDailyPage, so their order there matters and a new
    // member there needs a name here. The names refer into page and are not copies.
    const auto &[period, summary, shop, employee, frame, w] = page;

    // Employee box and stamp boxes.
    usePen(prev, frame, w.w3);
    prev.Rectangle(0, 140, 1400, 340);
    usePen(prev, frame, w.w2);
    line(prev, 0, 230, 1400, 230);
    line(prev, 1000, 140, 1000, 340);
    usePen(prev, frame, w.w1);
    line(prev, 0, 285, 1400, 285);
    for (int x : {250, 1100})
        line(prev, x, 140, x, 340);
    // These start at 230, not 140, because the shop name uses the undivided upper row.
    for (int x : {500, 750})
        line(prev, x, 230, x, 340);
    ReportParts::drawStampBoxes(prev, 1410, 140, 340, 153, w.w1, frame);

    // The table: a header row, 31 days, the total captions and the totals.
    const int bottom = 350 + (R + 1) * H;
    usePen(prev, frame, w.w3);
    prev.Rectangle(0, 350, 1860, bottom);
    line(prev, 0, 419, 1860, 419);
    usePen(prev, frame, w.w1);
    for (int k = 1; k <= 30; ++k)
        line(prev, 0, 419 + H * k, 1860, 419 + H * k);
    // Starts at 220 so that the 合計 cell at the left spans both total rows. For the same reason the
    // rules at 100 and 160 end at 2558.
    line(prev, 220, 2627, 1860, 2627);
    usePen(prev, frame, w.w2);
    line(prev, 0, 2558, 1860, 2558);
    for (int x : {220, 520, 1020, 1460, 1590})
        line(prev, x, 350, x, bottom);
    usePen(prev, frame, w.w1);
    for (int x : {100, 160})
        line(prev, x, 350, x, 2558);
    for (int x : {320, 420, 600, 700, 800, 900, 960, 1130, 1240, 1350})
        line(prev, x, 350, x, bottom);

    useFont(prev, 20, frame);
    // The heading uses year and month of the picked date, not of the first day of the period.
    prev.TextCenter(0, 1860, 0, QStringLiteral("%1年%2月度 勤怠報告書").arg(date.year()).arg(date.month()));
    useFont(prev, 10, frame);
    prev.TextOut(1260, 100, fit(QStringLiteral("%34.34s"), ReportParts::creationDayText()));
    useFont(prev, 9, frame);
    prev.TextCenter(0, 250, 175, QStringLiteral("事業所名"));
    prev.TextCenter(1000, 1100, 175, QStringLiteral("名前"));
    prev.TextCenter(1000, 1100, 245, QStringLiteral("役職"));
    prev.TextCenter(1000, 1100, 295, QStringLiteral("所属"));
    const QStringList captions = ReportParts::allowanceCaptions(shop);
    const QStringList ranges = ReportParts::timeRangeCaptions(shop, CurrentBasicInf.Later);
    // Four cells of 250 each: the class name above, its time range below.
    for (int i = 0; i < 4; ++i) {
        prev.TextCenter(250 * i, 250 * (i + 1), 245, captions.at(i));
        prev.TextCenter(250 * i, 250 * (i + 1), 300, ranges.at(i));
    }

    useFont(prev, 10, Qt::black);
    prev.TextOut(260, 175, fit(QStringLiteral("%-38.38s"), shop.StoreName));
    useFont(prev, 7, Qt::black);
    prev.TextOutEx(1110, 153, 0, 130, code);
    useFont(prev, 11, Qt::black);
    prev.TextOutEx(1110, 180, 0, 116, employee.name);
    useFont(prev, 10, Qt::black);
    prev.TextOut(1110, 245, fit(QStringLiteral("%-16.16s"), employee.employ));
    prev.TextOut(1110, 295, fit(QStringLiteral("%-16.16s"), employee.affName));

    useFont(prev, 9, Qt::black);
    // The table columns take the short form of the captions, while the employee box above uses the
    // full one.
    const QStringList shortCaptions = ReportParts::allowanceCaptions(shop, true);
    const QStringList heads = {QStringLiteral("月日"), QStringLiteral("曜"), QStringLiteral("休"), QStringLiteral("勤務"),
        QStringLiteral("出社"), QStringLiteral("退社"), QStringLiteral("休暇"), QStringLiteral("出勤"),
        QStringLiteral("退勤"), QStringLiteral("休憩"), QStringLiteral("遅"), QStringLiteral("早"), shortCaptions.at(0),
        shortCaptions.at(1), shortCaptions.at(2), shortCaptions.at(3), QStringLiteral("実働"), QStringLiteral("備考")};
    // Nineteen edges for eighteen captions: caption i stands between edges i and i + 1, so a new
    // column needs an entry in both lists.
    const int edges[] = {0, 100, 160, 220, 320, 420, 520, 600, 700, 800, 900, 960, 1020, 1130, 1240, 1350, 1460, 1600,
        1860};
    for (int i = 0; i < heads.size(); ++i)
        prev.TextCenter(edges[i], edges[i + 1], 373, heads.at(i));
    // 373 + 69 * 33 = 2650, inside the last row from 2627 to 2696.
    const int totalY = 373 + H * R;
    prev.TextCenter(220, 320, 2581, QStringLiteral("休出"));
    prev.TextCenter(520, 600, 2581, QStringLiteral("休暇"));
    // The columns from break to worked hours repeat their captions above the totals. The shift and
    // vacation columns get their own captions instead, because their totals are day counts.
    for (int i : {9, 10, 11, 12, 13, 14, 15, 16})
        prev.TextCenter(edges[i], edges[i + 1], 2581, heads.at(i));
    prev.TextCenter(0, 220, 2611, QStringLiteral("合　計"));

    const int classRight[] = {1124, 1234, 1344, 1454};
    const int days = page.days();
    // Day 1 is at y 442 and day 31 at 2512. The form has room for 31 days; a 32nd would fall on
    // the total captions at 2581. A shorter period leaves its last rows empty.
    for (int i = 1; i <= days; ++i) {
        const QDate day = period.Start.addDays(i - 1);
        const int y = 373 + H * i;
        prev.TextRight(0, 90, y, 0, dateText(day));
        prev.TextCenter(100, 160, y, Delphi::dayName(day));
        // Asked of the calendar before the summary is searched, so a holiday is marked even on a
        // day without a summary row.
        if (IsCalendarHoliday(day))
            prev.TextCenter(160, 220, y, QStringLiteral("休"));
        const auto found = summary.days.constFind(day);
        // A day without a row keeps its date, weekday and holiday mark and leaves the other cells
        // empty.
        if (found == summary.days.cend())
            continue;
        const TSummaryRow &row = *found;
        prev.TextCenter(220, 320, y, row.text("Shift"));
        drawTimes(prev, row, y, {414, 514, 694, 794});
        prev.TextCenter(520, 600, y, row.text("Vacation"));
        prev.TextRight(0, 894, y, 0, hoursText(row.number("KBreakTime")));
        // In a day row F1 and F2 are tested as flags; in the total row the same columns are
        // printed as counts.
        if (row.number("F1") == 1)
            prev.TextCenter(900, 960, y, QStringLiteral("遅"));
        if (row.number("F2") == 1)
            prev.TextCenter(960, 1020, y, QStringLiteral("早"));
        for (int c = 0; c < 4; ++c)
            prev.TextRight(0, classRight[c], y, 0, hoursText(row.number(ActualClasses[c])));
        prev.TextRight(0, 1580, y, 0, hoursText(row.number("KTotalTime")));
        drawNoteLines(prev, 1597, y, 15, row.text("Note"));
    }
    // Without a total row the figures stay empty, though their captions are already drawn.
    if (summary.total) {
        const TSummaryRow &row = *summary.total;
        // This pattern has no section for zero, so a zero total prints as 0.00, while hoursText
        // leaves a zero blank in the day rows.
        const QString sum = QStringLiteral("#0.00");
        prev.TextRight(0, 310, totalY, 0, countText(row, "H2"));
        prev.TextRight(0, 590, totalY, 0, countText(row, "SumVacation"));
        prev.TextRight(0, 894, totalY, 0, Delphi::formatFloat(sum, row.number("KBreakTime")));
        prev.TextRight(0, 950, totalY, 0, countText(row, "F1"));
        prev.TextRight(0, 1010, totalY, 0, countText(row, "F2"));
        for (int c = 0; c < 4; ++c)
            prev.TextRight(0, classRight[c], totalY, 0, Delphi::formatFloat(sum, row.number(ActualClasses[c])));
        prev.TextRight(0, 1580, totalY, 0, Delphi::formatFloat(sum, row.number("KTotalTime")));
    }
    return true;
}

// Same course as DrawAttendanceReportPage, with a summary box below the table instead of total
// rows.
bool TfmSmtable::DrawAttendanceRegisterPage(const QString &code, TReportDocument &doc)
{
    // Two header rows and 31 days. The header ends at 260 + 2 * 64 = 388 and the table at 260 + 33
    // * 64 = 2372, just above the summary box at 2395.
    constexpr int R = 33;
    constexpr int H = 64;
    const QDate date = DateTimePicker5->date();
    TDailyPage page;
    if (!startDailyPage(code, date, doc, page))
        return false;
    TPrevX &prev = doc.prev();
    const auto &[period, summary, shop, employee, frame, w] = page;

    // Head box, the rule under the title, stamp boxes.
    usePen(prev, frame, w.w2);
    prev.Rectangle(500, 40, 1380, 240);
    line(prev, 700, 40, 700, 240);
    line(prev, 500, 120, 1380, 120);
    usePen(prev, frame, w.w3);
    line(prev, 0, 240, 450, 240);
    ReportParts::drawStampBoxes(prev, 1410, 40, 240, 52, w.w1, frame);

    // The table: two header rows and 31 days.
    const int bottom = 260 + R * H;
    usePen(prev, frame, w.w3);
    prev.Rectangle(0, 260, 1860, bottom);
    usePen(prev, frame, w.w2);
    line(prev, 0, 388, 1860, 388);
    for (int x : {220, 535, 955, 1060, 1480, 1585})
        line(prev, x, 260, x, bottom);
    usePen(prev, frame, w.w1);
    for (int k = 1; k <= 30; ++k)
        line(prev, 0, 388 + H * k, 1860, 388 + H * k);
    for (int x : {100, 160, 325, 430, 640, 745, 850, 1270})
        line(prev, x, 260, x, bottom);
    // With fixed wage classes these two rules start at 324, the middle of the header, because one
    // caption above spans two class columns each.
    for (int x : {1165, 1375})
        line(prev, x, shop.Fixwage ? 324 : 260, x, bottom);

    useFont(prev, 18, frame);
    prev.TextCenter(0, 450, 40, QStringLiteral("%1年%2月度").arg(date.year()).arg(date.month()));
    useFont(prev, 28, frame);
    prev.TextCenter(0, 450, 130, QStringLiteral("出 勤 簿"));
    useFont(prev, 10, frame);
    prev.TextOut(1400, 0, fit(QStringLiteral("%26.26s"), ReportParts::creationDayText()));
    prev.TextCenter(500, 700, 0, QStringLiteral("事業所名"));
    prev.TextCenter(500, 700, 65, QStringLiteral("従業員名"));
    prev.TextCenter(500, 700, 140, QStringLiteral("社員区分"));
    prev.TextCenter(500, 700, 190, QStringLiteral("所属区分"));

    useFont(prev, 10, Qt::black);
    prev.TextOut(720, 0, fit(QStringLiteral("%-34.34s"), shop.StoreNo + QStringLiteral("　") + shop.StoreName));
    useFont(prev, 13, Qt::black);
    prev.TextOut(720, 60, fit(QStringLiteral("%-28.28s"), code + QStringLiteral("　") + employee.name));
    useFont(prev, 10, Qt::black);
    prev.TextOut(720, 140, fit(QStringLiteral("%-20.20s"), employee.employ));
    prev.TextOut(720, 190, fit(QStringLiteral("%-20.20s"), employee.affName));

    // Column captions on two lines.
    useFont(prev, 9, Qt::black);
    prev.TextCenter(0, 100, 315, QStringLiteral("月日"));
    prev.TextCenter(100, 160, 295, QStringLiteral("曜"));
    prev.TextCenter(100, 160, 335, QStringLiteral("日"));
    prev.TextCenter(160, 220, 295, QStringLiteral("休"));
    prev.TextCenter(160, 220, 335, QStringLiteral("日"));
    const struct
    {
        int left, right;
        const char *upper, *lower;
    } pairs[] = {{220, 325, "勤務", "区分"}, {325, 430, "出社", "時刻"}, {430, 535, "退社", "時刻"},
        {535, 640, "休暇", "欠勤"}, {640, 745, "出勤", "時刻"}, {745, 850, "退勤", "時刻"}, {850, 955, "休憩", "時間"},
        {955, 1060, "労働", "時間"}, {1480, 1585, "遅刻", "早退"}};
    for (const auto &p : pairs) {
        prev.TextCenter(p.left, p.right, 290, QString::fromUtf8(p.upper));
        prev.TextCenter(p.left, p.right, 340, QString::fromUtf8(p.lower));
    }
    prev.TextCenter(1585, 1860, 315, QStringLiteral("備考"));
    const int classEdges[] = {1060, 1165, 1270, 1375, 1480};
    // Fixed classes get built-in captions under a normal and a night heading; otherwise the shop's
    // own class names are split over the two lines.
    if (shop.Fixwage) {
        usePen(prev, frame, w.w1);
        line(prev, 1060, 324, 1480, 324);
        prev.TextCenter(1060, 1270, 285, QStringLiteral("普通時間"));
        prev.TextCenter(1270, 1480, 285, QStringLiteral("深夜時間"));
        const QString lower[] = {QStringLiteral("勤務"), QStringLiteral("残業"), QStringLiteral("勤務"),
            QStringLiteral("残業")};
        for (int c = 0; c < 4; ++c)
            prev.TextCenter(classEdges[c], classEdges[c + 1], 340, lower[c]);
    } else {
        const QString names[] = {shop.Allo1, shop.Allo2, shop.Allo3, shop.Allo4};
        for (int c = 0; c < 4; ++c) {
            const QString upper = fit(QStringLiteral("%.4s"), names[c]);
            // The second line continues after the characters the first one really kept, so none is
            // lost or repeated between them. What goes beyond its own limit is dropped.
            const QString lower = fit(QStringLiteral("%.8s"), names[c].mid(upper.size()));
            prev.TextCenter(classEdges[c], classEdges[c + 1], 290, upper);
            prev.TextCenter(classEdges[c], classEdges[c + 1], 340, lower);
        }
    }

    // Each edge is 8 short of the rule at the right of its column, for example 1157 before 1165.
    // The other right-aligned figures of this table keep the same distance.
    const int classRight[] = {1157, 1262, 1367, 1472};
    const int days = page.days();
    for (int i = 1; i <= days; ++i) {
        const QDate day = period.Start.addDays(i - 1);
        // Day 1 is at 409 and day 31 at 2329. A 32nd day would be at 2393, below the table's end.
        const int y = 345 + H * i;
        prev.TextRight(0, 92, y, 0, dateText(day));
        prev.TextCenter(100, 160, y, Delphi::dayName(day));
        const auto found = summary.days.constFind(day);
        if (found == summary.days.cend())
            continue;
        const TSummaryRow &row = *found;
        // The mark comes from the summary row here, so a day without a row shows none, whereas the
        // attendance report asks the calendar for every day.
        if (row.value("Holiday").toBool())
            prev.TextCenter(160, 220, y, QStringLiteral("休"));
        prev.TextCenter(220, 325, y, row.text("Shift"));
        drawTimes(prev, row, y, {422, 527, 737, 842});
        prev.TextCenter(535, 640, y, row.text("Vacation"));
        prev.TextRight(0, 947, y, 0, hoursText(row.number("KBreakTime")));
        prev.TextRight(0, 1052, y, 0, hoursText(row.number("KTotalTime")));
        for (int c = 0; c < 4; ++c)
            prev.TextRight(0, classRight[c], y, 0, hoursText(row.number(ActualClasses[c])));
        prev.TextRight(0, 1577, y, 0, hoursText(row.number("TikoSouTime")));
        drawNoteLines(prev, 1595, y, 13, row.text("Note"));
    }

    // The summary box: days and hours by kind.
    usePen(prev, frame, w.w3);
    // Four blocks of 465 make up the width of 1860. Five items fit: the fifth is at 2470 + 45 * 4
    // = 2650, and a sixth would lie on the lower edge at 2695.
    prev.Rectangle(0, 2395, 1860, 2695);
    usePen(prev, frame, w.w2);
    line(prev, 0, 2455, 1860, 2455);
    for (int x : {465, 930, 1395})
        line(prev, x, 2395, x, 2695);
    usePen(prev, frame, w.w1);
    for (int x : {200, 665, 1130, 1595})
        line(prev, x, 2395, x, 2695);
    useFont(prev, 9, Qt::black);
    // Holds the names of the total row's columns to print beside the caption.
    struct Item
    {
        QString caption;
        const char *days; // nullptr: no days
        const char *hours; // nullptr: no hours
    };
    const QStringList full = ReportParts::allowanceCaptions(shop);
    // Each block has its caption position and the positions of its day and hour figures; the order
    // of the items is their order down the page. H1 is used twice, beside the working hours and as
    // the days attended.
    const struct
    {
        const char *caption;
        int x, daysX, hoursX;
        QList<Item> items;
    } blocks[] = {
        {"出勤区分", 40, 230, 340,
            {{QStringLiteral("労働時間"), "H1", "KTotalTime"}, {full.at(0), nullptr, "KAllo1Time"},
                {full.at(1), nullptr, "KAllo2Time"}, {full.at(2), nullptr, "KAllo3Time"},
                {full.at(3), nullptr, "KAllo4Time"}}},
        {"遅刻早退", 505, 695, 805,
            {{QStringLiteral("遅刻"), "F1", "G1"}, {QStringLiteral("早退"), "F2", "G2"},
                {QStringLiteral("休憩"), nullptr, "KBreakTime"}, {QStringLiteral("早出"), "F3", "G3"},
                {QStringLiteral("残業"), "F4", "G4"}}},
        {"休暇区分", 970, 1160, 1270,
            {{QStringLiteral("有給休暇"), "H3", nullptr}, {QStringLiteral("特別休暇"), "H4", nullptr},
                {QStringLiteral("欠　　勤"), "H5", nullptr}}},
        {"そ の 他", 1430, 1625, 1735,
            {{QStringLiteral("就業日数"), "SG", nullptr}, {QStringLiteral("出勤日数"), "H1", nullptr},
                {QStringLiteral("休出日数"), "H2", nullptr}}},
    };
    for (const auto &b : blocks) {
        prev.TextOut(b.x, 2410, QString::fromUtf8(b.caption));
        prev.TextOut(b.daysX, 2410, fit(QStringLiteral("%4s"), QStringLiteral("日数")));
        prev.TextOut(b.hoursX, 2410, fit(QStringLiteral("%6s"), QStringLiteral("時間")));
        for (int k = 0; k < b.items.size(); ++k) {
            const Item &item = b.items.at(k);
            const int y = 2470 + 45 * k;
            prev.TextOut(b.x, y, item.caption);
            // Skips only the figures, so every caption is still printed when there is no total
            // row.
            if (!summary.total)
                continue;
            if (item.days)
                prev.TextOut(b.daysX, y, fit(QStringLiteral("%4s"), countText(*summary.total, item.days)));
            // Zero hours print as 0.00 here, not as a blank.
            if (item.hours)
                prev.TextOut(
                    b.hoursX, y, Delphi::format(QStringLiteral("%6.2f"), {summary.total->number(item.hours)}));
        }
    }
    return true;
}

// The period passed here decides whether the employee has days to print, while the page routine
// reads DateTimePicker5 again for its own period. The two agree only as long as the picker does
// not change during the printout.
bool TfmSmtable::PrintAttendanceReport()
{
    return printOneEmployee(ComboBox4, closingPeriodOf(DateTimePicker5->date()), ReportSpec,
        [this](const QString &code, TReportDocument &doc) { return DrawAttendanceReportPage(code, doc); });
}

bool TfmSmtable::PrintAttendanceReportAll()
{
    // The gauge is as long as the employee combo but advances only for printed employees, so it
    // stops short of its end when some have no days.
    return printAllEmployees(closingPeriodOf(DateTimePicker5->date()), ReportSpec, ComboBox4->count(), false,
        [this](const QString &code, TReportDocument &doc) { return DrawAttendanceReportPage(code, doc); });
}

bool TfmSmtable::PrintAttendanceRegister()
{
    return printOneEmployee(ComboBox4, closingPeriodOf(DateTimePicker5->date()), RegisterSpec,
        [this](const QString &code, TReportDocument &doc) { return DrawAttendanceRegisterPage(code, doc); });
}

bool TfmSmtable::PrintAttendanceRegisterAll()
{
    // Here the gauge length is the record count of the employee table, or 0 when that table is not
    // there.
    const int employees = dm1 && dm1->tbEmployee ? dm1->tbEmployee->recordCount() : 0;
    return printAllEmployees(closingPeriodOf(DateTimePicker5->date()), RegisterSpec, employees, false,
        [this](const QString &code, TReportDocument &doc) { return DrawAttendanceRegisterPage(code, doc); });
}
