// The week view's printouts: the week table on A4 portrait, and each
// employee's one or two weeks on A4 landscape with a time bar per day.

#include "views/uStWeek.h"

#include "controls/PrevX.h"
#include "controls/Printers.h"
#include "controls/ReportParts.h"
#include "controls/ReportProtocol.h"
#include "controls/ShiftPaper.h"
#include "controls/StrGridEx.h"
#include "core/ColorUtils.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/SlotList.h"
#include "core/StaffQueries.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"
#include "platform/Locale.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shell/uProgBar.h"
#include "views/ViewKit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

using namespace ShiftPaper;
using namespace ViewPrint;

namespace {

// Runs a Latin-1 pattern with one string argument, so Japanese text has to come in as the value,
// not in the pattern. In patterns like "%-30.30s" the precision cuts the value to 30 characters
// and the width pads it to 30.
QString fmt(const char *pattern, const QString &value)
{
    return Delphi::format(QString::fromLatin1(pattern), {value});
}

// Accepts text in exactly the format shortDateFormat() gives. An empty or differently written cell
// yields an invalid QDate, which callers must test with isValid() before using it.
QDate textDate(const QString &text)
{
    return QDate::fromString(text, shortDateFormat());
}

// Wraps a memo inside a band of the page given in page units: optionally
// filled white inside fillInset printer pixels, the text inset by a further
// textX and textY pixels.
void drawBandMemo(TPrevX &prev, int x1, int y1, int x2, int y2, int fillInset, int textX, int textY, bool fillWhite,
    const QString &memo, int points)
{
    // The font goes on the page canvas first, because deviceFont() below hands that canvas font to
    // the raw painter.
    useFont(prev, points, Qt::black);
    TPrevCanvas &c = *prev.GetPageCanvas();
    QPainter *p = c.painter();
    const QRect band(
        QPoint(prev.UnitToDeviceX(x1), prev.UnitToDeviceY(y1)), QPoint(prev.UnitToDeviceX(x2), prev.UnitToDeviceY(y2)));
    const QRect filled = band.adjusted(fillInset, fillInset, -fillInset, -fillInset);
    // The font, pen and clip set below must not leak into later drawing on the same painter, hence
    // the save here and the restore at the end.
    p->save();
    if (fillWhite)
        p->fillRect(filled, Qt::white);
    p->setFont(c.deviceFont());
    p->setPen(Qt::black);
    const QRect text = filled.adjusted(textX, textY, -textX, -textY);
    // Wrapping fits the width but not the height, so the clip is what stops a long memo from
    // running into the rows below its band.
    p->setClipRect(text);
    p->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, memo);
    p->restore();
}

// The days an event covers, or the day alone when its dates are missing,
// reversed or do not include the day.
void eventSpan(const QDate &day, QDate &from, QDate &to)
{
    // Afterwards from <= day <= to holds, so callers can count daysTo(day) without a negative
    // result. Day 5/10 with an event of 5/12 to 5/14 becomes 5/10 to 5/10 and is drawn in its own
    // cell.
    if (!from.isValid() || !to.isValid() || to < from || day < from || day > to)
        from = to = day;
}

} // namespace

// --- week table ---

void TfmStWeek::DrawWeekPageFrame(TReportDocument &doc, int page, int pages, int H, int N)
{
    TPrevX &prev = doc.prev();
    const QColor f = doc.frameColor();
    const int p = doc.settings().penRate;
    // Bottom edge of the table: the heading rows end at 680 and N employee lines of height H
    // follow. The two layouts end almost level, 23 * 88 + 680 = 2704 and 17 * 119 + 680 = 2703.
    const int B = N * H + 680;
    const auto hline = [&](int width, int x1, int x2, int y) {
        usePen(prev, f, width);
        line(prev, x1, y, x2, y);
    };
    const auto vline = [&](int width, int x, int y1, int y2) {
        usePen(prev, f, width);
        line(prev, x, y1, x, y2);
    };
    usePen(prev, f, 3 * p);
    prev.Rectangle(0, 170, 1860, B);
    vline(2 * p, 280, 170, B);
    vline(2 * p, 390, 170, B);
    // Six separators at 600 to 1650 make seven day columns of 210 units; the seventh ends on the
    // frame at 390 + 7 * 210 = 1860.
    for (int i = 1; i <= 6; ++i)
        vline(p, 390 + 210 * i, 170, B);
    // These two lines start at 390, not 0, so that the captions at the left stand in one tall cell
    // beside the date, weekday and holiday rows.
    hline(2 * p, 390, 1860, 230);
    hline(2 * p, 390, 1860, 290);
    // Lower edges of the holiday, event, staff count and hours rows. The text positions further
    // down rely on these values, and 680 is also where the first employee line begins.
    for (int y : {350, 560, 620, 680})
        hline(2 * p, 0, 1860, y);
    for (int o = 1; o < N; ++o)
        hline(p, 0, 1860, 680 + H * o);

    const TStoredBasics basics = storedBasics();
    useFont(prev, 22, f);
    prev.TextCenter(0, 1860, 0, QStringLiteral("週間シフト表"));
    useFont(prev, 10, f);
    QString store = basics.storeName;
    // The section is named only when the view is narrowed to one; store and section together are
    // then cut to 30 characters.
    if (SectionItem->currentText() != AllSections)
        store += QStringLiteral("　【") + SectionItem->currentText() + QStringLiteral("】");
    prev.TextOut(0, 125, fmt("%-30.30s", store));
    prev.TextOut(1225, 125, fmt("%36.36s", ReportParts::creationDayText()));
    useFont(prev, 10, f, true);
    prev.TextOut(1680, 80, Delphi::format(QStringLiteral("Page:%2d/%2d"), {page, pages}));
    useFont(prev, 10, f);
    prev.TextCenter(0, 280, 243, QStringLiteral("社員＼日付"));
    prev.TextCenter(280, 390, 243, QStringLiteral("時間"));
    prev.TextCenter(0, 280, 440, QStringLiteral("行事・予定"));
    prev.TextCenter(0, 280, 575, QStringLiteral("人数"));
    prev.TextCenter(0, 280, 635, QStringLiteral("時間"));

    const TStrGridEx *g = StrGridEx1;
    for (int i = 0; i < 7; ++i) {
        const int c = i + FirstDayCol;
        const int E = 390 + 210 * i;
        const int F = 600 + 210 * i;
        const QDate d = textDate(g->Cells(c, 0));
        // A heading that is no date leaves the date and weekday blank, and the event of that
        // column is skipped below, but the holiday name and totals are still printed.
        if (d.isValid()) {
            useFont(prev, 10, toQColor(GetDayColor(d)));
            prev.TextCenter(E, F, 185, Delphi::formatDateTime(QStringLiteral("m/d"), d));
            prev.TextCenter(E, F, 243, Delphi::formatDateTime(QStringLiteral("ddd"), d));
        }
        useFont(prev, 10, Qt::red);
        prev.TextCenter(E, F, 303, g->Cells(c, 2));
        useFont(prev, 10, Qt::black);
        // Text that is not a number counts as 0, and a total of 0 leaves its cell blank.
        const long double staff = Delphi::strToFloatDef(g->Cells(c, 4), 0);
        const long double hours = Delphi::strToFloatDef(g->Cells(c, 5), 0);
        if (staff > 0)
            prev.TextRight(E, F, 575, 10, fmt("%10.10s", Delphi::formatFloat(QStringLiteral("##0"), staff)));
        if (hours > 0)
            prev.TextRight(E, F, 635, 10, fmt("%10.10s", Delphi::formatFloat(QStringLiteral("###.##"), hours)));

        // The cell is comma text: item 0 the start, item 1 the end, item 2 the memo. Without a
        // memo there is nothing to draw, whatever the dates say.
        const QString event = g->Cells(c, 3);
        const QString memo = GetCommaItem(event, 2);
        if (event.isEmpty() || memo.isEmpty() || !d.isValid())
            continue;
        QDate from = textDate(GetCommaItem(event, 0));
        QDate to = textDate(GetCommaItem(event, 1));
        eventSpan(d, from, to);
        // A one-day event stays in its own column and needs no white fill, since it crosses no
        // separator.
        if (from == to) {
            drawBandMemo(prev, E, 350, F, 560, 0, 14, 14, false, memo, 9);
            continue;
        }
        // The band is drawn once, by the event's last day in the week.
        if (d != to && i != 6)
            continue;
        // Steps back one column per day since the start. An event from the first to the third day
        // is drawn at i = 2, where E = 810, so left = 810 - 2 * 210 = 390. One that began before
        // this week would give less and is held at 390. The white fill then hides the separators
        // under the band, while its inset of 4 pixels spares the lines around it.
        const int left = qMax(390, E - 210 * int(from.daysTo(d)));
        const int right = qMin(1860, F);
        drawBandMemo(prev, left, 350, right, 560, 4, 10, 10, true, memo, 9);
    }
}

// Works in two passes over the employee rows. The first only assigns a page and line to each,
// because every page heading needs the total page count; the second draws the rows. A grid without
// employees still gives one framed, empty page.
bool TfmStWeek::PrintWeekTable()
{
    const TStoredBasics basics = storedBasics();
    const bool two = CurrentBasicInf.NikinFlg;
    const bool later = CurrentBasicInf.Later;
    // Days with two time ranges need three text lines instead of two, so the rows are taller and
    // fewer fit. H and N have to change together to keep the table on the page.
    const int H = two ? 119 : 88;
    const int N = two ? 17 : 23;
    // The bounds on staffSort matter: it is added to HidBID below, and only 0 to 2 land on HidBID,
    // HidCID and HidDID.
    const bool gaps = ViewKit::displayBool("Attribute") && basics.staffSort >= 0 && basics.staffSort <= 2;
    const TStrGridEx *g = StrGridEx1;

    // Where each row goes: a blank line before a new group, and a new page
    // when a page is full (a gap at the end of a page is not carried over).
    struct Place
    {
        int page;
        int line;
    };
    // One entry per employee row, in grid order, so that row r is found at r - FirstStaffRow in
    // the second pass.
    QList<Place> places;
    int k = 1;
    int page = 1;
    QString previousKey;
    for (int r = FirstStaffRow; r < g->RowCount(); ++r) {
        const QString key = gaps ? g->Cells(HidBID + basics.staffSort, r) : QString();
        // The first employee is left out of the test, otherwise the empty previousKey would put a
        // blank line at the top of the list.
        if (gaps && r > FirstStaffRow && key != previousKey)
            ++k;
        if (k > N) {
            ++page;
            k = 1;
        }
        places.append({page, k});
        previousKey = key;
        ++k;
    }
    const int pages = qMax(1, page);

    TReportDocument doc(QStringLiteral("週間シフト表　A4縦"), Printers::DMPAPER_A4, Printers::DMORIENT_PORTRAIT, 50);
    doc.begin();
    TPrevX &prev = doc.prev();
    int shownPage = 1;
    for (int r = FirstStaffRow; r < g->RowCount(); ++r) {
        const Place &place = places.at(r - FirstStaffRow);
        while (place.page > shownPage) {
            // The frame is drawn after the page's rows so that its lines lie over the coloured
            // cells, and before newPage(), while that page is still the current one.
            DrawWeekPageFrame(doc, shownPage, pages, H, N);
            doc.newPage();
            ++shownPage;
        }
        const int Hk = H * place.line;
        useFont(prev, 15, Qt::black);
        prev.TextOutEx(15, Hk + (two ? 621 : 617), 0, 78, fmt("%-12.12s", g->Cells(0, r)));
        useFont(prev, 10, Qt::black);
        // The third section of the number format is a single space, so an employee with 0 hours
        // gets a blank instead of 0.00.
        prev.TextOut(292, Hk + 637,
            fmt("%5.5s", Delphi::formatFloat(QStringLiteral("#0.00;; "), Delphi::strToFloatDef(g->Cells(1, r), 0))));
        for (int i = 0; i < 7; ++i) {
            const int E = 390 + 210 * i;
            const int F = 600 + 210 * i;
            TWeekCell cell;
            if (ParseWeekCell(g->Cells(i + FirstDayCol, r), later, cell)) {
                QColor text = Qt::black;
                // A planned row can lack a shift name. Its times are still printed, in black and
                // without a fill.
                if (!cell.shift.isEmpty()) {
                    text = toQColor(cell.fontColor);
                    const int top = Hk + (two ? 561 : 592);
                    fill(prev, E, top, F, top + H, toQColor(cell.backColor));
                }
                if (!two) {
                    useFont(prev, 9, text);
                    prev.TextCenter(E, F, Hk + 602, cell.shift);
                    useFont(prev, 10, text);
                    prev.TextCenter(E, F, Hk + 637, cell.start + QLatin1Char('-') + cell.end);
                } else {
                    useFont(prev, 9, text);
                    prev.TextCenter(E, F, Hk + 571, cell.shift);
                    useFont(prev, 10, text);
                    // Equal start and end mean a range of no length, which is left out. The second
                    // range is tested on its own, so either can appear alone.
                    if (cell.stTime1 != cell.edTime1)
                        prev.TextCenter(E, F, Hk + 606, cell.stTime1 + QLatin1Char('-') + cell.edTime1);
                    if (cell.stTime2 != cell.edTime2)
                        prev.TextCenter(E, F, Hk + 641, cell.stTime2 + QLatin1Char('-') + cell.edTime2);
                }
            } else {
                // No usable planned row for this day: the configured name for "no shift" is
                // printed instead, centred over the row's height.
                useFont(prev, 10, toQColor(printedNoShiftColor(basics.shNoFontColor)));
                prev.TextCenter(E, F, Hk + (two ? 606 : 622), basics.shiftNoName);
            }
        }
    }
    // The loop frames a page only when it turns to the next, so the last page, or the sole one,
    // gets its frame here.
    DrawWeekPageFrame(doc, shownPage, pages, H, N);
    doc.end();
    return true;
}

// --- personal weeks ---

int TfmStWeek::OpenEmployeeWeek(const QString &code, const QString &section, const QDate &end, const QDate &start)
{
    // A database error is shown to the user and then counts as 0 rows, so callers treat it like an
    // employee without a plan. The query is the week view's own tbWeeks: opening it here replaces
    // the rows a build left in it.
    try {
        DbQuery &q = *tbWeeks;
        q.close();
        q.unprepare();
        q.clearSql();
        if (q.database() != dm1->dbDatabase1)
            q.setDatabase(dm1->dbDatabase1);
        q.setProgressHandler(MainWindowQueryProgress());
        q.add(QStringLiteral("SELECT A.Date, A.Code, C.Name, C.AffName, A.Shift, A.StartTime, A.EndTime,"));
        q.add(QStringLiteral(" A.TotalTime, A.StTime1, A.EdTime1, A.StTime2, A.EdTime2,"));
        q.add(QStringLiteral(" B.Color1 AS PColor1, B.Color2 AS PColor2, A.worksch, A.Note,"));
        q.add(QStringLiteral(" A.NoteRGB"));
        q.add(QStringLiteral("FROM scheSpec A"));
        // The outer join keeps planned rows whose shift has no entry in clsPattern; the inner join
        // on Employee1 drops rows whose code has no employee.
        q.add(QStringLiteral(" LEFT OUTER JOIN clsPattern B ON(A.Shift=B.Name)"));
        q.add(QStringLiteral(" JOIN Employee1 C ON(A.Code=C.Code)"));
        q.add(QStringLiteral("WHERE (A.Date BETWEEN :SDate AND :EDate) AND A.Code=:Code"));
        q.add(QStringLiteral("AND ") + EmployedOnDay(QStringLiteral("C"), QStringLiteral("A.Date")));
        // Decides both the condition in the SQL and the parameter set below. The two must stay in
        // step, as SecName exists as a parameter only when its line was added.
        const bool oneSection = section != AllSections;
        if (oneSection)
            q.add(QStringLiteral("AND C.SecName=:SecName"));
        q.add(QStringLiteral("ORDER BY A.Date"));
        q.prepare();
        q.paramByName(QStringLiteral("SDate")).setAsDate(start);
        q.paramByName(QStringLiteral("EDate")).setAsDate(end);
        q.paramByName(QStringLiteral("Code")).setAsString(code);
        if (oneSection)
            q.paramByName(QStringLiteral("SecName")).setAsString(section);
        q.open();
        return q.recordCount();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return 0;
    }
}

namespace {

// Draws one employee's page from the rows currently open in the screen's tbWeeks. It holds
// references only, so the screen and the document must outlive it, and a page must have been begun
// before draw() is called.
class PersonalWeeks
{
public:
    PersonalWeeks(TfmStWeek &screen, TReportDocument &doc) : s(screen), d(doc), prev(doc.prev()) { }

    // weeks is the number of extra weeks: 0 draws one block, 1 draws two.
    void draw(int weeks, const QDate &firstDay);

private:
    TfmStWeek &s;
    TReportDocument &d;
    TPrevX &prev;
    // Frame colour and, below it, the pen width factor. draw() takes both from the document before
    // it calls drawBlock(), which relies on them.
    QColor f;
    int p = 3;

    void drawBlock(
        int w, const QDate &firstDay, const TPaperScale &scale, const TBarBelong &belong, const TStoredBasics &basics);
};

void PersonalWeeks::draw(int weeks, const QDate &firstDay)
{
    f = d.frameColor();
    p = d.settings().penRate;
    DbQuery &q = *s.tbWeeks;
    const TStoredBasics basics = storedBasics();
    // Name and affiliation come from the first row, so the query must hold at least one; the
    // caller draws only when it does.
    q.first();
    const QString name = q.fieldByName(QStringLiteral("Name"))->asString();
    const QString affName = q.fieldByName(QStringLiteral("AffName"))->asString();
    TBarBelong belong;
    // Values for an affiliation that is empty or not found in tbBelong. A successful locate
    // replaces the code and font colour.
    belong.code = 70;
    belong.fontColor = clWhite;
    belong.name = affName;
    DbTable *belongs = dm1 ? dm1->tbBelong : nullptr;
    if (belongs && belongs->isActive() && !affName.isEmpty() && belongs->locate(QStringLiteral("Name"), affName)) {
        belong.code = belongs->fieldByName(QStringLiteral("ID"))->asInteger();
        belong.fontColor = TColor(belongs->fieldByName(QStringLiteral("Color1"))->asInteger());
    }
    // Has to follow the lookup, because the colour is derived from the final code.
    belong.brushColor = GetBelongSlotColor(belong.code);

    useFont(prev, 22, f);
    prev.TextOut(0, 0, QStringLiteral("週間シフト表"));
    useFont(prev, 18, f);
    prev.TextOutEx(600, 10, 0, 120, QLatin1Char('<') + name + QLatin1Char('>'));
    useFont(prev, 10, f);
    prev.TextRight(0, 2730, 0, 0, basics.storeName);
    prev.TextRight(0, 2730, 40, 0, ReportParts::creationDayText());
    usePen(prev, f, 3 * p);
    line(prev, 0, 80, 2730, 80);

    // Both blocks share this scale, so the hours of the first and second week stand exactly above
    // each other. 650 is the left edge of the bar column that drawBlock() rules.
    const TPaperScale scale = paperScale(basics.printarea, 650, {24, 20, 15, 12});
    for (int w = 0; w <= weeks; ++w)
        drawBlock(w, firstDay, scale, belong, basics);
    // The frame lines again over the fills.
    for (int w = 0; w <= weeks; ++w) {
        // A block reaches from 100 to 950, so the second, shifted by 880, covers 980 to 1830 and
        // leaves a gap of 30.
        const int o = 880 * w;
        usePen(prev, f, 3 * p);
        prev.Rectangle(0, o + 310, 2730, o + 950);
        usePen(prev, f, p);
        line(prev, 300, o + 310, 300, o + 950);
        line(prev, 430, o + 310, 430, o + 950);
        usePen(prev, f, 2 * p);
        for (int g = 0; g <= 6; ++g)
            line(prev, 0, o + 390 + 80 * g, 2730, o + 390 + 80 * g);
    }
}

// Draws one week: an event strip of seven columns above a table with one row per day. Days are
// looked up in tbWeeks by date, so the order and number of its rows do not matter; a day without a
// row keeps its date and holiday mark and is otherwise blank.
void PersonalWeeks::drawBlock(
    int w, const QDate &firstDay, const TPaperScale &scale, const TBarBelong &belong, const TStoredBasics &basics)
{
    const int o = 880 * w;
    const bool two = CurrentBasicInf.NikinFlg;
    const bool later = CurrentBasicInf.Later;
    // The first choice of WSchItem colours the bar by affiliation, any other by work. It also
    // changes how breaks are drawn in the bar style below.
    const bool belongMode = s.WSchItem->currentIndex() == 0;
    DbQuery &q = *s.tbWeeks;

    usePen(prev, f, 3 * p);
    prev.Rectangle(0, o + 100, 2730, o + 300);
    prev.Rectangle(0, o + 310, 2730, o + 950);
    usePen(prev, f, p);
    // Lines at 350 to 2390, one left of each day; the last column ends on the frame at 350 + 7 *
    // 340 = 2730.
    for (int i = 0; i <= 6; ++i)
        line(prev, 350 + 340 * i, o + 100, 350 + 340 * i, o + 300);
    usePen(prev, f, 2 * p);
    line(prev, 0, o + 165, 2730, o + 165);
    line(prev, 0, o + 390, 2730, o + 390);
    for (int g = 1; g <= 7; ++g)
        line(prev, 0, o + 390 + 80 * g, 2730, o + 390 + 80 * g);
    usePen(prev, f, p);
    for (int x : {210, 300, 430})
        line(prev, x, o + 310, x, o + 950);
    usePen(prev, f, 2 * p);
    line(prev, 650, o + 310, 650, o + 950);
    drawScaleRules(prev, scale, f, o + 390, o + 310, o + 950, p);
    usePen(prev, f, 2 * p);
    line(prev, 2090, o + 310, 2090, o + 950);
    line(prev, 2270, o + 310, 2270, o + 950);

    useFont(prev, 10, f);
    prev.TextCenter(0, 350, o + 210, QStringLiteral("行事・予定"));
    prev.TextCenter(0, 210, o + 340, QStringLiteral("日付"));
    prev.TextCenter(210, 301, o + 340, QStringLiteral("定休"));
    prev.TextCenter(301, 430, o + 340, QStringLiteral("勤務"));
    prev.TextCenter(430, 650, o + 340, QStringLiteral("勤務時間"));
    prev.TextCenter(2090, 2270, o + 340, QStringLiteral("労働時間"));
    prev.TextCenter(2270, 2730, o + 340, QStringLiteral("備考"));
    for (int h = 0; h < scale.hours; ++h)
        prev.TextCenter(scale.hourX(h), scale.hourX(h + 1), o + 340, hourLabel(basics.starttime, h, later));

    for (int g = 0; g < 7; ++g) {
        // Day 0 to 6 of block w: in the second block (w = 1) the third row (g = 2) is firstDay
        // plus 9 days.
        const QDate day = firstDay.addDays(7 * w + g);
        const int x1 = 350 + 340 * g;
        const int x2 = 690 + 340 * g;
        useFont(prev, 10, Qt::black);
        prev.TextCenter(x1, x2, o + 120, Delphi::formatDateTime(QStringLiteral("m月d日(ddd)"), day));

        bool holiday = false;
        QDate from, to;
        QString memo;
        // Events are asked from the calendar, not read from the grid as in the week table, because
        // the grid holds seven days and the second block lies beyond them.
        if (GetCalendarEvent(day, holiday, from, to, memo) && !memo.isEmpty()) {
            eventSpan(day, from, to);
            if (from == to) {
                drawBandMemo(prev, x1, o + 165, x2, o + 301, 0, 20, 10, false, memo, 9);
            } else if (day == to || g == 6) {
                // The band is drawn once, by the event's last day in the week.
                const int left = qMax(350, x1 - 340 * int(from.daysTo(day)));
                // The left edge goes back 340 units per day since the start: for g = 3 and a start
                // two days earlier, 1370 - 680 = 690. An earlier week's start is held at 350. The
                // fill is inset so that the strip's border lines survive it.
                drawBandMemo(prev, left, o + 165, qMin(2730, x2), o + 298, 6, 10, 10, true, memo, 9);
            }
        }

        useFont(prev, 10, Qt::black);
        const int rowY = o + 420 + 80 * g;
        prev.TextCenter(10, 210, rowY, fmt("%9.9s", Delphi::formatDateTime(QStringLiteral("m/dd(ddd)"), day)));
        if (IsCalendarHoliday(day))
            prev.TextCenter(210, 300, rowY, QStringLiteral("休"));

        // Leaves the query on the row of this day; every field read below belongs to it.
        if (!q.locate(QStringLiteral("Date"), day))
            continue;
        const QString shift = q.fieldByName(QStringLiteral("Shift"))->asString();
        if (!shift.isEmpty()) {
            fill(prev, 300, o + 390 + 80 * g, 430, o + 470 + 80 * g,
                toQColor(TColor(q.fieldByName(QStringLiteral("PColor2"))->asInteger())));
            useFont(prev, 10, toQColor(TColor(q.fieldByName(QStringLiteral("PColor1"))->asInteger())));
            prev.TextCenter(300, 430, rowY, shift);
        }
        // A planned day without hours shows its shift name and colours only: times, hours, note
        // and bar are all skipped.
        const double total = q.fieldByName(QStringLiteral("TotalTime"))->asFloat();
        if (total <= 0)
            continue;
        const int t = o + 80 * g;
        const auto time = [&](const char *field) {
            return fmt("%5.5s", HoursTextToTime(q.fieldByName(QString::fromLatin1(field))->asString(), later));
        };
        // The stored text, used to compare the ends of a range before any conversion for display.
        const auto raw = [&](const char *field) { return q.fieldByName(QString::fromLatin1(field))->asString(); };
        useFont(prev, 10, Qt::black);
        if (!two) {
            prev.TextCenter(430, 650, t + 420, time("StartTime") + QLatin1Char('-') + time("EndTime"));
        } else {
            if (raw("StTime1") != raw("EdTime1"))
                prev.TextCenter(430, 650, t + 400, time("StTime1") + QLatin1Char('-') + time("EdTime1"));
            if (raw("StTime2") != raw("EdTime2"))
                prev.TextCenter(430, 650, t + 435, time("StTime2") + QLatin1Char('-') + time("EdTime2"));
        }
        prev.TextOut(2090, t + 420, fmt("%9s", Delphi::formatFloat(QStringLiteral("##0.00h;; "), total)));
        // The row has room for two lines, so whatever wraps beyond the second is not printed.
        const QStringList note = wrapNote(raw("Note"), 170, 9);
        useFont(prev, 9, toQColor(TColor(q.fieldByName(QStringLiteral("NoteRGB"))->asInteger())));
        if (!note.isEmpty())
            prev.TextOut(2275, t + 400, note.at(0));
        if (note.size() > 1)
            prev.TextOut(2275, t + 435, note.at(1));
        DbField *slotField = q.fieldByName(QStringLiteral("worksch"));
        // Without stored slots the bar is left out, while the times, hours and note above stay.
        if (!slotField->isNull()) {
            const TSlotCodes codes = slotCodesFromBytes(slotField->asBytes());
            // Starts zeroed, so any places the copy does not reach are 0. std::copy checks no
            // bounds: TBarCodes must be at least as long as TSlotCodes.
            TBarCodes planned {};
            std::copy(codes.begin(), codes.end(), planned.begin());
            TBarStyle style;
            style.belongMode = belongMode;
            style.outlineFactor = 100;
            style.penWidth = 1;
            style.fontPoints = 8;
            style.breakTop = belongMode ? 20 : 26;
            style.breakFontPoints = belongMode ? 8 : 7;
            style.belongColorsBySlot = true;
            style.breaksByBelongSlot = true;
            style.boxBottom = 56;
            style.labelInsetY = 4;
            style.timeClassLabels = false;
            // The row's top line is at t + 390, so the bar starts 4 units below it.
            drawTimeBar(prev, scale, t + 394, planned, belong, style);
        }
    }
}

} // namespace

bool TfmStWeek::PrintPersonalWeeks(const QString &code, int weeks)
{
    const QDate start = weekStart();
    // For two weeks the range grows by seven days at its end: a row of 5/6 to 5/12 becomes 5/6 to
    // 5/19.
    const QDate end = weekEnd().addDays(weeks == 1 ? 7 : 0);
    return OpenEmployeeWeek(code, SectionItem->currentText(), end, start) > 0;
}

// With who = 1 prints a page for each employee of tbEmployee who has planned rows, otherwise for
// the one chosen in ComboBox1. False means that nothing was printed: no employees, no choice, no
// valid week in the grid, or no planned rows.
bool TfmStWeek::PrintPersonalWeekTables(int weeks, int who)
{
    if (!dm1 || !dm1->tbEmployee || !dm1->tbEmployee->isActive() || dm1->tbEmployee->isEmpty())
        return false;
    QStringList codes;
    if (who == 1) {
        DbTable &employees = *dm1->tbEmployee;
        // The table is shared through dm1, so its current record is noted and put back after the
        // walk. Collecting the codes first also keeps its cursor out of the printing loop.
        const int keep = employees.recNo();
        for (employees.first(); !employees.eof(); employees.next())
            codes << employees.fieldByName(QStringLiteral("Code"))->asString();
        if (keep > 0)
            employees.setRecNo(keep);
    } else {
        const TMyObj *chosen = comboObject(ComboBox1, ComboBox1->currentIndex());
        if (!chosen)
            return false;
        codes << chosen->Code;
    }
    // The days drawn count from the grid's first heading, while PrintPersonalWeeks() takes its
    // range from the calendar's current row. Both must show the same week, or the lookups by date
    // find nothing.
    const QDate firstDay = textDate(StrGridEx1->Cells(FirstDayCol, 0));
    if (!firstDay.isValid())
        return false;

    TReportDocument doc(
        QStringLiteral("個人の週間シフト表　A4横"), Printers::DMPAPER_A4, Printers::DMORIENT_LANDSCAPE, 40);
    TProgBarScope progress(who == 1, int(codes.size()));
    int drawn = 0;
    for (int i = 0; i < codes.size(); ++i) {
        // A page begins only for an employee with planned rows.
        if (PrintPersonalWeeks(codes.at(i), weeks)) {
            // The document is begun only at the first employee with rows, so a run that finds none
            // never starts one; end() below is tied to the same count.
            if (drawn == 0)
                doc.begin();
            else
                doc.newPage();
            // Must run before the next PrintPersonalWeeks(), which replaces the rows in tbWeeks.
            PersonalWeeks(*this, doc).draw(weeks, firstDay);
            ++drawn;
        }
        // Counts skipped employees as well, so the progress reaches codes.size() at the end.
        progress.step(i + 1);
    }
    if (drawn > 0)
        doc.end();
    return drawn > 0;
}
