// The multi-day table: the blocks of the shown day and the days after it,
// read from the database day by day, stacked on one A3 portrait sheet.

#include "shiftplan/StSpecPrintKit.h"
#include "shiftplan/uStSpec.h"

#include "controls/PrevX.h"
#include "controls/Printers.h"
#include "controls/ReportProtocol.h"
#include "controls/uPrevBox.h"
#include "core/Globals.h"
#include "core/SlotList.h"
#include "core/StaffQueries.h"
#include "platform/Codec.h"
#include "platform/DelphiFormat.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"

#include "core/udm1.h"
#include "shiftplan/StSpecDaysPicker.h"

#include <QComboBox>
#include <QProgressBar>

using namespace ShiftPaper;
using namespace StSpecPrint;

namespace {

// A block of n rows has a frame n + 2 lines high, with the store line and the column headings
// above the rows, and uses n + 4 lines of the sheet. The two spare lines leave 140 units, and the
// next block's title starts 80 units above its frame. The 56 lines end at 80 + 56 × 70 = 4000.
constexpr int BlockLine = 70;
constexpr int SheetLines = 56;
constexpr int SheetTop = 80;

// A null value reads as empty text, which lets the number conversions below fall back to their
// defaults.
QString field(const DbDataSet &set, const char *name)
{
    const DbField *f = set.fieldByName(QString::fromLatin1(name));
    return f && !f->isNull() ? f->asString() : QString();
}

int intOr(const QString &text, int fallback)
{
    return Delphi::strToIntDef(text, fallback);
}

} // namespace

// Takes up to seven days in order from the picker's date and stops at the first one that does not
// fit or cannot be opened. Returns true once at least one block is drawn; the document is begun
// and ended either way.
bool TfmStSpec::PrintDailyTableMultiDay()
{
    // The preview keeps the zoom it has.
    const int zoom = fmPrevBox ? fmPrevBox->PrevX1->ZoomScale() : 0;
    TReportDocument doc(
        QStringLiteral("日別シフト表　Ａ３縦（複数日）"), Printers::DMPAPER_A3, Printers::DMORIENT_PORTRAIT, zoom);
    DbQuery query(dm1 ? dm1->dbDatabase1 : nullptr);
    doc.begin();
    bool result = false;
    int offset = 0;
    int freeLines = SheetLines;
    const QDate first = SpecDaysPicker->date();
    for (int d = 0; d < 7 && freeLines >= 0; ++d) {
        const QDate day = first.addDays(d);
        if (!OpenDayShifts(SectionItem->currentText(), query, day))
            break;
        // A day without rows takes no space on the sheet but still counts as one of the seven.
        const int rows = query.recordCount();
        if (rows == 0)
            continue;
        // Days of 20 rows need 24 lines each: 56 drops to 32, then to 8, and a third such day
        // gives -16 and ends the loop. A shorter later day is not tried, so no day with shifts is
        // missing between two printed ones.
        freeLines -= rows + 4;
        if (freeLines < 0)
            break;
        PrintDayBlock(doc, offset, rows + 2, query, day);
        if (!result) {
            // Every block would write it at the same place at the top of
            // the sheet: it is written once.
            useFont(doc.prev(), 10, doc.frameColor());
            doc.prev().TextOut(2130, 35, Delphi::format(QStringLiteral("%34.34s"), {creationDayText()}));
        }
        offset += rows + 4;
        result = true;
    }
    doc.end();
    return result;
}

// Draws one day at its place on the sheet. The query must be open on that day and lines must be
// its row count plus 2, because the frame height comes from lines while the row loop runs to the
// end of the query. Cell fills and bars cover rules drawn before them, so part of the rules is
// drawn a second time at the end.
void TfmStSpec::PrintDayBlock(TReportDocument &doc, int lineOffset, int lines, DbQuery &query, const QDate &day)
{
    TPrevX &prev = doc.prev();
    const int rate = doc.settings().penRate;
    const QColor frame = doc.frameColor();
    const QColor band = doc.stripeColor();
    // 710 is also the right edge of the planned-times column, so the scale and the column
    // positions below must be changed together.
    const TPaperScale scale = paperScale(CurrentBasicInf.Printarea, 710, {24, 20, 15, 12});
    const int top = SheetTop + BlockLine * lineOffset;
    const int bottom = top + BlockLine * lines;
    const int scaleEnd = scale.end();

    // Bands.
    fill(prev, 0, top + 70, 2730, top + 140, band);
    drawHourBands(prev, scale, band, top + 140, bottom);

    // Frame and rules.
    usePen(prev, frame, 3 * rate);
    prev.Rectangle(0, top, 2730, bottom);
    line(prev, 0, top + 70, 2730, top + 70);
    line(prev, 0, top + 140, 2730, top + 140);
    usePen(prev, frame, 2 * rate);
    for (int c = 3; c <= lines - 1; ++c)
        line(prev, 0, top + BlockLine * c, 2730, top + BlockLine * c);
    for (int x : {70, 300, 380, 510, 710})
        line(prev, x, top + 70, x, bottom);
    drawScaleRules(prev, scale, frame, top + 140, top + 70, bottom, rate);
    usePen(prev, frame, 2 * rate);
    line(prev, scaleEnd, top + 70, scaleEnd, bottom);
    line(prev, scaleEnd + 165, top + 70, scaleEnd + 165, bottom);
    drawMarkerLines(prev, scale, 2 * rate, top + 72, bottom - 2);

    // Texts.
    useFont(prev, 20, frame);
    prev.TextOut(0, top - 80, Delphi::formatDateTime(shiftTitleFormat(), day));
    useFont(prev, 10, frame);
    const int headY = top + 92;
    prev.TextCenter(0, 70, headY, QStringLiteral("#"));
    prev.TextCenter(70, 300, headY, QStringLiteral("名前"));
    prev.TextCenter(300, 380, headY, QStringLiteral("確認"));
    prev.TextCenter(380, 510, headY, QStringLiteral("勤務"));
    prev.TextCenter(510, 710, headY, QStringLiteral("勤務時間"));
    drawHourLabels(prev, scale, headY);
    prev.TextCenter(2160, 2310, headY, QStringLiteral("労働時間"));
    prev.TextCenter(2310, 2730, headY, QStringLiteral("備考"));

    // The memo in the store line is taken from the day's first record, so the query is rewound
    // before it is read; the row loop rewinds it again.
    query.first();
    useFont(prev, 10, Qt::black);
    prev.TextOut(20, top + 22,
        QStringLiteral("[部門]") + SectionItem->currentText() + QStringLiteral("　[所属]") + BelongItem->currentText()
            + QStringLiteral("　[行事･予定]") + field(query, "Memo1"));
    prev.TextOut(2150, top + 22, Delphi::format(QStringLiteral("%32.32s"), {CurrentBasicInf.StoreName}));

    // Employee lines.
    TBarStyle style;
    style.belongMode = WSchItem->currentIndex() == 0;
    style.outlineFactor = 100;
    style.penWidth = 1;
    int v = 0;
    for (query.first(); !query.eof(); query.next(), ++v) {
        // Rows start two lines below the block's top: the first at top + 140, the third at top +
        // 280.
        const int rowTop = top + 140 + BlockLine * v;
        useFont(prev, 10, Qt::black);
        prev.TextOut(10, rowTop + 22, Delphi::format(QStringLiteral("%3.3s"), {QString::number(v + 1)}));
        useFont(prev, 15, Qt::black);
        prev.TextOutEx(80, rowTop + 10, 0, 65, field(query, "Name"));
        const QString shift = field(query, "Shift");
        if (!shift.isEmpty()) {
            // Without stored colours the shift is printed black on white.
            fill(prev, 380, rowTop, 510, rowTop + BlockLine, toQColor(intOr(field(query, "PColor2"), 0xFFFFFF)));
            useFont(prev, 10, toQColor(intOr(field(query, "PColor1"), 0)));
            prev.TextCenter(380, 510, rowTop + 22, shift);
        }
        const long double total = Delphi::strToFloatDef(field(query, "TotalTime"), 0);
        // The times need a positive total, while the total itself is printed further down for
        // every row, as 0.00h when it is missing.
        if (total > 0) {
            useFont(prev, 9, Qt::black);
            // With NikinFlg on, two pairs of times share the row, and a pair with equal texts,
            // such as two empty ones, shrinks to "-".
            if (CurrentBasicInf.NikinFlg) {
                prev.TextCenter(
                    510, 710, rowTop + 5, plannedTimesText(field(query, "StTime1"), field(query, "EdTime1"), true));
                prev.TextCenter(
                    510, 710, rowTop + 37, plannedTimesText(field(query, "StTime2"), field(query, "EdTime2"), true));
            } else {
                prev.TextCenter(
                    510, 710, rowTop + 25, plannedTimesText(field(query, "StartTime"), field(query, "EndTime"), false));
            }
        }
        const DbField *slotField = query.fieldByName(QStringLiteral("worksch"));
        if (slotField && !slotField->isNull()) {
            TBarBelong belong;
            belong.code = intOr(field(query, "BelongID"), 0);
            // A missing or zero ID becomes 70, the code the personal table also uses when it finds
            // no affiliation.
            if (belong.code == 0)
                belong.code = 70;
            belong.brushColor = intOr(field(query, "BelongBrushColor"), 0);
            belong.fontColor = intOr(field(query, "BelongFontColor"), 0);
            belong.name = field(query, "BelongName");
            const TSlotCodes codes = slotCodesFromBytes(slotField->asBytes());
            // The array starts as zeros, so slots past the copied ones stay 0. TBarCodes must be
            // at least as long as TSlotCodes.
            TBarCodes planned {};
            std::copy(codes.begin(), codes.end(), planned.begin());
            drawTimeBar(prev, scale, rowTop, planned, belong, style);
        }
        useFont(prev, 10, Qt::black);
        prev.TextOut(2160, rowTop + 22,
            Delphi::format(QStringLiteral("%8.8s"), {Delphi::formatFloat(QStringLiteral("##0.00h"), total)}));
        drawNote(prev, 2320, rowTop, 10, field(query, "Note"), toQColor(intOr(field(query, "NoteRGB"), 0)));
    }

    // Rules over the rows.
    usePen(prev, frame, 3 * rate);
    line(prev, 0, top + 140, 2730, top + 140);
    line(prev, 0, bottom, 2730, bottom);
    usePen(prev, frame, 2 * rate);
    for (int c = 3; c <= lines - 1; ++c)
        line(prev, 0, top + BlockLine * c, 2730, top + BlockLine * c);
    usePen(prev, frame, rate);
    line(prev, 380, top + 70, 380, bottom);
    line(prev, 510, top + 70, 510, bottom);
}
