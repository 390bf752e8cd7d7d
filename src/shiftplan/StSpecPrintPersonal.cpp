// The per-person table: one A4 portrait page per employee over the pay
// period of the shown day, read from the database.

#include "shiftplan/StSpecPrintKit.h"
#include "shiftplan/uStSpec.h"

#include "controls/PrevX.h"
#include "controls/Printers.h"
#include "controls/ReportProtocol.h"
#include "core/ClosingPeriods.h"
#include "core/ColorUtils.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/SlotList.h"
#include "core/udm1.h"
#include "platform/Codec.h"
#include "platform/DelphiFormat.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uProgBar.h"

#include "core/udm1.h"
#include "shiftplan/StSpecDaysPicker.h"
#include <QApplication>

#include <QComboBox>
#include <QProgressBar>

using namespace ShiftPaper;
using namespace StSpecPrint;

namespace {

constexpr int PageWidth = 1860;
constexpr int LineHeight = 77;
constexpr int PageLines = 34;
constexpr int FrameTop = 80;
constexpr int FrameBottom = FrameTop + PageLines * LineHeight;

int lineTop(int k)
{
    return FrameTop + LineHeight * k;
}

// Serves the employee and affiliation tables as well as the page query. A column that is not found
// and a null value both read as empty text.
QString field(const DbDataSet &set, const char *name)
{
    const DbField *f = set.findField(QString::fromLatin1(name));
    return f && !f->isNull() ? f->asString() : QString();
}

// Both callers test the field for null first. The result starts as zeros, so any slot past the
// stored codes is 0.
TBarCodes barCodes(const DbField &field)
{
    const TSlotCodes codes = slotCodesFromBytes(field.asBytes());
    TBarCodes out {};
    std::copy(codes.begin(), codes.end(), out.begin());
    return out;
}

} // namespace

// Prints every active employee when all is 1, otherwise the one chosen in EmpItem. It fills a
// memory table with the days of the pay period, joins the shifts to it for one employee at a time
// and hands the open result to PrintPersonalPage through tbPrintEmp. The result turns true only
// after the document is ended; an exception before that is shown and gives false.
bool TfmStSpec::PrintPersonalTable(int all)
{
    if (EmpItem->currentText().isEmpty())
        return false;
    const TMyObj *selected = comboObject(EmpItem, EmpItem->currentIndex());
    const QString selectedCode = selected ? selected->Code : QString();
    if (!dm1 || !dm1->dbDatabase1)
        return false;
    bool result = false;
    const QString title
        = all == 1 ? QStringLiteral("個人別シフト表　Ａ４縦（全員）") : QStringLiteral("個人別シフト表　Ａ４縦");
    DbTable *employees = dm1->tbEmployee;
    TProgBarScope progress(all == 1, employees ? employees->recordCount() : 0);
    try {
        TPeriod period;
        GetClosingPeriod(period, SpecDaysPicker->date());
        DbDatabase *shop = dm1->dbDatabase1;
        {
            DbQuery days(DbDatabase::memoryDatabase(shop->session()));
            // The memory table may be left from an earlier printout, so it is created only if
            // absent and then emptied.
            days.add(QStringLiteral("CREATE TABLE IF NOT EXISTS MemTable"));
            days.add(QStringLiteral("(Days Date); "));
            days.add(QStringLiteral("DELETE FROM MemTable; "));
            days.execSql();
            DbQuery insert(DbDatabase::memoryDatabase(shop->session()));
            insert.add(QStringLiteral("INSERT INTO MemTable (Days) VALUES (:Days)"));
            insert.prepare();
            // At most the 31 days of a pay period.
            for (QDate day = period.Start; day.isValid() && day <= period.End && day < period.Start.addDays(31);
                 day = day.addDays(1)) {
                // One record per day gives the join below a line for days without a shift too. An
                // invalid start date inserts nothing, and the page query then comes back empty.
                insert.paramByName(QStringLiteral("Days")).setValue(day);
                insert.execSql();
            }
        }
        // The query is a member because PrintPersonalPage reads it too. It is created once and
        // gets its SQL anew on each call.
        if (!tbPrintEmp)
            tbPrintEmp = new DbQuery(shop, this);
        tbPrintEmp->close();
        tbPrintEmp->clearSql();
        tbPrintEmp->add(QStringLiteral("SELECT M.Days, A.Code, A.Shift, A.StartTime, A.EndTime, A.TotalTime,"));
        tbPrintEmp->add(QStringLiteral("A.worksch AS Aworksch"));
        tbPrintEmp->add(QStringLiteral(",B.worksch AS Bworksch"));
        tbPrintEmp->add(QStringLiteral("FROM \"\\MEMORY\\MemTable\" M"));
        // The employee code stands in the ON clauses and not in a WHERE, so a day without a
        // planned shift or a wish stays in the result with nulls. Both joins use the same Code
        // parameter.
        tbPrintEmp->add(QStringLiteral("LEFT OUTER JOIN scheSpec A ON(M.Days=A.Date AND A.Code=:Code)"));
        tbPrintEmp->add(QStringLiteral("LEFT OUTER JOIN scheHope B ON(M.Days=B.Date AND B.Code=:Code)"));
        tbPrintEmp->add(QStringLiteral("ORDER BY 1"));
        tbPrintEmp->prepare();

        TReportDocument doc(title, Printers::DMPAPER_A4, Printers::DMORIENT_PORTRAIT, 50);
        // Opens the period for one employee. Because of the outer joins this also succeeds for
        // someone without any shifts, who then gets a page with empty days.
        auto openFor = [&](const QString &code) {
            tbPrintEmp->close();
            tbPrintEmp->paramByName(QStringLiteral("Code")).setValue(code);
            tbPrintEmp->open();
            return !tbPrintEmp->eof();
        };
        if (all == 1) {
            if (!employees)
                return false;
            int done = 0;
            bool begun = false;
            // PrintPersonalPage moves the cursor of this same table while it looks up the name,
            // and stops on the record with the given code. next() goes on from there, so the loop
            // relies on Code being unique.
            for (employees->first(); !employees->eof(); employees->next()) {
                // The table's filter leaves retired employees out, whether
                // or not it is switched on at the moment.
                if (field(*employees, "RetiCls") == QStringLiteral("退職")) {
                    // Skipped employees advance the bar too, since its total is the record count
                    // of the table.
                    progress.step(++done);
                    continue;
                }
                const QString code = field(*employees, "Code");
                if (openFor(code)) {
                    if (!begun)
                        doc.begin();
                    else
                        doc.newPage();
                    begun = true;
                    PrintPersonalPage(doc, code);
                }
                progress.step(++done);
            }
            // Without any active employee nothing was begun: nothing is
            // recorded and the dialog says there is nothing to print.
            if (begun) {
                doc.end();
                result = true;
            }
        } else if (openFor(selectedCode)) {
            doc.begin();
            PrintPersonalPage(doc, selectedCode);
            doc.end();
            result = true;
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    return result;
}

// Draws the page of the employee whose days were just opened in tbPrintEmp; the document must
// already be begun and stand on a fresh page. One pass over the days paints each line and counts
// the worked slots. The totals line above the days is filled afterwards from those counts.
void TfmStSpec::PrintPersonalPage(TReportDocument &doc, const QString &code)
{
    TPrevX &prev = doc.prev();
    const int rate = doc.settings().penRate;
    const QColor frame = doc.frameColor();
    const QColor band = doc.stripeColor();
    const TPaperScale scale = paperScale(CurrentBasicInf.Printarea, 590, {18, 15, 11, 9});
    const int scaleEnd = scale.end();

    // The employee and the affiliation's look.
    QString name;
    QString affName;
    if (DbTable *employees = dm1->tbEmployee) {
        for (employees->first(); !employees->eof(); employees->next())
            if (field(*employees, "Code") == code) {
                name = field(*employees, "Name");
                affName = field(*employees, "AffName");
                break;
            }
    }
    TBarBelong belong;
    // These values hold when the affiliation is empty or not found: code 70, white on black. A
    // record that is found but has no colours gives 0 for both, and one without an ID again gives
    // 70.
    belong.code = 70;
    belong.fontColor = 0xFFFFFF;
    belong.brushColor = 0;
    belong.name = affName;
    if (DbTable *belongs = dm1->tbBelong) {
        for (belongs->first(); !belongs->eof(); belongs->next())
            if (!affName.isEmpty() && field(*belongs, "Name") == affName) {
                belong.code = Delphi::strToIntDef(field(*belongs, "ID"), 70);
                belong.fontColor = Delphi::strToIntDef(field(*belongs, "Color1"), 0);
                belong.brushColor = Delphi::strToIntDef(field(*belongs, "Color2"), 0);
                break;
            }
    }

    // Bands.
    fill(prev, 0, lineTop(1), PageWidth, lineTop(2), band);
    fill(prev, 0, lineTop(2), PageWidth, lineTop(3), toQColor(BlendColor(150, 0xFFFFFF, doc.settings().stripeColor)));
    drawHourBands(prev, scale, band, lineTop(2), FrameBottom);

    // Lines.
    usePen(prev, frame, 3 * rate);
    line(prev, 0, lineTop(1), PageWidth, lineTop(1));
    line(prev, 0, lineTop(2), PageWidth, lineTop(2));
    usePen(prev, frame, rate);
    line(prev, 190, lineTop(1), 190, FrameBottom);
    usePen(prev, frame, 2 * rate);
    line(prev, 590, lineTop(1), 590, FrameBottom);
    drawScaleRules(prev, scale, frame, lineTop(3), lineTop(1), FrameBottom, 1);
    usePen(prev, frame, 2 * rate);
    line(prev, scaleEnd, lineTop(1), scaleEnd, FrameBottom);
    drawMarkerLines(prev, scale, rate, lineTop(2) + 2, FrameBottom);

    // Texts.
    useFont(prev, 20, frame);
    prev.TextOut(0, 0, Delphi::formatDateTime(personalTitleFormat(), SpecDaysPicker->date()));
    useFont(prev, 9, frame);
    prev.TextOut(1380, 40, Delphi::format(QStringLiteral("%30.30s"), {creationDayText()}));
    const int headY = lineTop(1) + 25;
    prev.TextCenter(0, 190, headY, QStringLiteral("月日"));
    prev.TextCenter(190, 280, headY, QStringLiteral("定休"));
    prev.TextCenter(280, 390, headY, QStringLiteral("勤務"));
    prev.TextCenter(390, 590, headY, QStringLiteral("勤務時間"));
    drawHourLabels(prev, scale, headY);
    prev.TextCenter(scaleEnd, PageWidth, headY, QStringLiteral("労働時間"));
    prev.TextOut(470, lineTop(2) + 25, QStringLiteral("時間計"));
    useFont(prev, 12, Qt::black);
    prev.TextOut(20, 100, code + QStringLiteral(": ") + name);
    useFont(prev, 10, Qt::black);
    prev.TextOut(1280, 105, Delphi::format(QStringLiteral("%32.32s"), {CurrentBasicInf.StoreName}));

    // Day lines.
    TBarStyle style;
    style.belongMode = WSchItem->currentIndex() == 0;
    style.outlineFactor = 100;
    style.penWidth = 1;
    // Without belongMode the break position and font size keep the defaults of TBarStyle.
    if (style.belongMode) {
        style.breakTop = 20;
        style.breakFontPoints = 8;
    }
    // The wish band needs both the switch and a positive width, since its height is the width
    // times the pen rate.
    const bool wishBand = displaySwitch("HopeLine") && HopeLineWidth > 0;
    // One counter for each quarter hour, summed over the days. 120 slots cover 30 hours, so the
    // scale must not show more than that.
    std::array<int, 120> counted {};
    int d = 0;
    for (tbPrintEmp->first(); !tbPrintEmp->eof() && d < 31; tbPrintEmp->next()) {
        // The counter is raised first, so the first day lands on lineTop(3) = 80 + 3 × 77 = 311,
        // right below the totals line.
        ++d;
        const int rowTop = lineTop(d + 2);
        const QDate day = tbPrintEmp->fieldByName(QStringLiteral("Days"))->asDate();
        useFont(prev, 10, toQColor(GetDayColor(day)));
        prev.TextOut(15, rowTop + 25,
            Delphi::format(QStringLiteral("%9.9s"), {Delphi::formatDateTime(QStringLiteral("m/dd(ddd)"), day)}));
        if (IsCalendarHoliday(day)) {
            useFont(prev, 10, Qt::red);
            prev.TextCenter(190, 280, rowTop + 25, QStringLiteral("休"));
        }
        const QString shift = field(*tbPrintEmp, "Shift");
        int patternFont = 0;
        int patternBrush = 0xFFFFFF;
        GetPatternColors(shift, patternFont, patternBrush);
        // The cell is filled even when the day has no shift, with the colours that
        // GetPatternColors leaves in the two variables.
        fill(prev, 280, rowTop, 390, rowTop + LineHeight, toQColor(patternBrush));
        useFont(prev, 9, toQColor(patternFont));
        prev.TextCenter(280, 390, rowTop + 25, shift);
        const long double total = Delphi::strToFloatDef(field(*tbPrintEmp, "TotalTime"), 0);
        if (total > 0) {
            useFont(prev, 9, Qt::black);
            prev.TextCenter(390, 590, rowTop + 25,
                plannedTimesText(field(*tbPrintEmp, "StartTime"), field(*tbPrintEmp, "EndTime"), false));
        }
        const DbField *planned = tbPrintEmp->fieldByName(QStringLiteral("Aworksch"));
        if (!planned->isNull()) {
            const TBarCodes codes = barCodes(*planned);
            drawTimeBar(prev, scale, rowTop, codes, belong, style);
            // Only codes 1 to 79 count as worked time; 0 and codes from 80 up leave the counters
            // alone. Slots outside the shown scale are not counted either.
            for (int i = 0; i < scale.shownSlots(); ++i)
                if (codes[std::size_t(i)] >= 1 && codes[std::size_t(i)] <= 79)
                    ++counted[std::size_t(i)];
        }
        const DbField *wished = tbPrintEmp->fieldByName(QStringLiteral("Bworksch"));
        if (wishBand && !wished->isNull()) {
            const TBarCodes codes = barCodes(*wished);
            // The band ends 77 - 6 = 71 units below the row's top, just above the next rule, and
            // grows upwards with its width. It is painted after the bar and so lies over it.
            const int bottom = rowTop + LineHeight - 6;
            for (int i = 0; i < scale.shownSlots(); ++i)
                if (codes[std::size_t(i)] > 0)
                    fill(prev, scale.slotX(i), bottom - HopeLineWidth * rate, scale.slotX(i + 1), bottom,
                        toQColor(GetWishSlotColor(codes[std::size_t(i)])));
        }
        useFont(prev, 10, Qt::black);
        // The third section of the format is a space, so a zero total prints as blank, while 7.5
        // prints as 7.50h. The period total further down uses a single section and shows 0.00h for
        // zero.
        prev.TextOut(1720, rowTop + 25,
            Delphi::format(QStringLiteral("%7s"), {Delphi::formatFloat(QStringLiteral("#0.00h;; "), total)}));
    }

    // Hour totals of the period.
    struct Condensed
    {
        const char *format;
        int width;
        int dx;
    };
    // Indexed by Printarea, which must lie between 0 and 3. The first two entries keep five
    // characters of the figure; the last two cut it to four, so 12.25 appears as 12.2.
    static constexpr Condensed condensed[] = {{"%5.5s", 60, 5}, {"%5.5s", 55, 0}, {"%4.4s", 45, 5}, {"%4.4s", 35, 5}};
    long double periodTotal = 0;
    for (int h = 0; h < scale.hours; ++h) {
        long double hours = 0;
        // Four quarter-hour slots make up one hour column. If three days each cover two slots of
        // it, the sum is 6 and the column shows 6 / 4 = 1.5.
        for (int i = 4 * h; i < 4 * h + 4; ++i)
            hours += counted[std::size_t(i)];
        hours /= 4;
        // The period total is built from the counted slots and not from the stored TotalTime
        // values, so it need not equal the sum of the daily figures. Columns without hours add 0
        // and are then left empty.
        periodTotal += hours;
        if (hours <= 0)
            continue;
        const Condensed &c = condensed[std::size_t(CurrentBasicInf.Printarea)];
        QFont tahoma(QStringLiteral("Tahoma"));
        tahoma.setPointSize(12);
        prev.GetPageCanvas()->Font = tahoma;
        prev.GetPageCanvas()->FontColor = Qt::black;
        prev.TextOutEx(scale.hourX(h) + c.dx, lineTop(2) + 17, 0, c.width,
            Delphi::format(QString::fromLatin1(c.format), {Delphi::floatToStr(hours)}));
    }
    useFont(prev, 10, Qt::black);
    prev.TextOut(1720, lineTop(2) + 25,
        Delphi::format(QStringLiteral("%7s"), {Delphi::formatFloat(QStringLiteral("#0.00h"), periodTotal)}));

    // Grid lines over the page.
    usePen(prev, frame, 3 * rate);
    // The frame and grid come last because pattern cells, bars and wish bands have painted over
    // the lines beneath them.
    prev.Rectangle(0, FrameTop, PageWidth, FrameBottom);
    line(prev, 0, lineTop(3), PageWidth, lineTop(3));
    usePen(prev, frame, 2 * rate);
    for (int c = 4; c <= 33; ++c)
        line(prev, 0, lineTop(c), PageWidth, lineTop(c));
    usePen(prev, frame, rate);
    line(prev, 280, lineTop(1), 280, FrameBottom);
    line(prev, 390, lineTop(1), 390, FrameBottom);
}
