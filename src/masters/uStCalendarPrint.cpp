// The report "カレンダー": the month shown on the calendar screen as one A4
// landscape page, drawn from the screen's cells so that changes not yet
// registered print too.

#include "masters/uStCalendar.h"

#include "controls/PrevX.h"
#include "controls/ReportParts.h"
#include "controls/Printers.h"
#include "controls/ReportProtocol.h"
#include "controls/StrGridEx.h"
#include "controls/uPrevBox.h"
#include "core/ColorUtils.h"
#include "core/Globals.h"
#include "core/Holidays.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"
#include "platform/db/DbField.h"
#include "platform/db/DbTable.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace {

// Page units. Seven columns of 390 give the frame width of 2730, and six rows of 265 below the
// header at 240 end at 1830. Because the other sizes are derived, changing a column or row size
// moves the whole grid, but the text offsets in PrintCalendar are plain numbers and must be
// adjusted by hand.
constexpr int ColumnWidth = 390;
constexpr int PageRight = 7 * ColumnWidth; // 2730
constexpr int HeaderTop = 150;
constexpr int HeaderBottom = 240;
constexpr int RowHeight = 265;
constexpr int FrameBottom = HeaderBottom + 6 * RowHeight; // 1830

const QString ReportFont = QStringLiteral("ＭＳ ゴシック");
const QString CaptionFont = QStringLiteral("Arial Black");

void useFont(TPrevCanvas &canvas, const QString &family, int points, bool bold, const QColor &color)
{
    QFont f(family);
    f.setPointSize(points);
    f.setBold(bold);
    canvas.Font = f;
    canvas.FontColor = color;
}

// The miter join keeps the corners of drawn rectangles square at the larger widths.
void setPen(TPrevCanvas &canvas, int width, const QColor &color)
{
    QPen pen(color);
    pen.setStyle(Qt::SolidLine);
    pen.setWidth(width);
    pen.setJoinStyle(Qt::MiterJoin);
    canvas.Pen = pen;
}

// Reads the current row of the basic settings table only while that table is open and has rows;
// otherwise the copy in CurrentBasicInf supplies the name.
QString storeName()
{
    if (dm1 && dm1->tbBasicInf && dm1->tbBasicInf->isActive() && !dm1->tbBasicInf->isEmpty())
        return dm1->tbBasicInf->fieldByName(QStringLiteral("StoreName"))->asString();
    return CurrentBasicInf.StoreName;
}

} // namespace

// Draws in layers, and later layers cover earlier ones: header band, grid lines, captions, then
// the cells row by row, and last the page margins and the frame again. It reads the screen's
// labels, grid and cells and changes none of them.
bool TfmStCalendar::PrintCalendar()
{
    // The report keeps the preview's zoom as it is.
    TPrevX *recorder = fmPrevBox ? fmPrevBox->PrevX1 : nullptr;
    TReportDocument document(QStringLiteral("行事・予定"), Printers::DMPAPER_A4, Printers::DMORIENT_LANDSCAPE,
        recorder ? recorder->ZoomScale() : 0, recorder);
    document.begin();
    TPrevX &prev = document.prev();
    TPrevCanvas &canvas = document.canvas();
    // The rate multiplies every line width, so the clamp keeps the thinnest line at 1 or more and
    // the frame between 3 and 15.
    const int rate = std::clamp(document.settings().penRate, 1, 5);
    const QColor frame = document.frameColor();
    const TColor border = IniSettings
        ? IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("BorderColor"), 12632256)
        : 12632256;

    // Header band.
    canvas.Brush = QBrush(toQColor(border));
    prev.FillRect(0, HeaderTop, PageRight, HeaderBottom);

    // Frame and lines.
    canvas.Brush = Qt::NoBrush;
    setPen(canvas, 3 * rate, frame);
    prev.Rectangle(0, HeaderTop, PageRight, FrameBottom);
    setPen(canvas, 2 * rate, frame);
    prev.MoveTo(0, HeaderBottom);
    prev.LineTo(PageRight, HeaderBottom);
    setPen(canvas, rate, frame);
    // Starts at 1 and stops at 5 because the header line and the frame already draw the top and
    // bottom edges.
    for (int r = 1; r < 6; ++r) {
        prev.MoveTo(0, HeaderBottom + RowHeight * r);
        prev.LineTo(PageRight, HeaderBottom + RowHeight * r);
    }
    for (int c = 0; c < 7; ++c) {
        prev.MoveTo(ColumnWidth * c, HeaderTop);
        prev.LineTo(ColumnWidth * c, FrameBottom);
    }

    // Month caption, store and creation date.
    useFont(canvas, CaptionFont, 43, true, frame);
    prev.TextOut(0, -40, CalendarLabel->text());
    useFont(canvas, ReportFont, 11, false, frame);
    // The format pads a short text on the left to 32 characters and cuts a longer one to 32, which
    // pushes both lines toward the right edge.
    prev.TextOut(2110, 50, Delphi::format(QStringLiteral("%32.32s"), {storeName()}));
    prev.TextOut(2110, 100, Delphi::format(QStringLiteral("%32.32s"), {ReportParts::creationDayText()}));

    auto weekdayColor = [&](int col) {
        // With WeekStartIndex 1, column 5 gives 6 (Saturday, blue) and column 6 gives 0 (Sunday,
        // red); with 7, Sunday moves to column 0.
        const int k = weekdayOfColumn(col);
        return k == 0 ? toQColor(clRed) : k == 6 ? toQColor(clBlue) : frame;
    };

    // Weekday names.
    for (int c = 0; c < 7; ++c) {
        useFont(canvas, CaptionFont, 14, true, weekdayColor(c));
        prev.TextCenter(ColumnWidth * c, ColumnWidth * c + ColumnWidth, 164, CalendarGrid->Cells(c, 0));
    }

    // The frame's edges in device pixels, the limits at which event bars are cut.
    const int leftLimit = prev.UnitToDeviceX(0);
    const int rightLimit = prev.UnitToDeviceX(PageRight);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 7; ++c) {
            // Row 0 of the grid holds the weekday names, so date rows start at 1.
            const QDate date = cellDate(c, r + 1);
            const TObjCalendar *o = cellObject(c, r + 1);
            const int x = ColumnWidth * c;
            // The header height is not included in y: an offset of 240 is the cell's top edge and
            // 505 (240 + 265) its bottom edge.
            const int y = RowHeight * r;
            const bool inMonth = date.month() == ShownDate.month() && date.year() == ShownDate.year();
            QColor numberColor = weekdayColor(c);
            const QString holidayName = GetHolidayName(date);
            // The name prints in red for dates of neighbouring months too; only the day number
            // changes to silver.
            if (!holidayName.isEmpty()) {
                useFont(canvas, ReportFont, 10, false, toQColor(clRed));
                prev.TextOut(x + 15, y + 260, holidayName);
                numberColor = toQColor(clRed);
            }
            // A date of a neighbouring month is silver, a holiday's too.
            if (!inMonth)
                numberColor = toQColor(clSilver);
            useFont(canvas, CaptionFont, 14, true, numberColor);
            prev.TextRight(x, x + ColumnWidth, y + 240, 15, QString::number(date.day()));

            if (!o)
                continue;
            canvas.Brush = Qt::NoBrush;
            if (o->Specialday) {
                useFont(canvas, ReportFont, 10, false, toQColor(clGreen));
                prev.TextOut(x + 15, y + 310, QStringLiteral("■特別日"));
            }
            if (o->Holiday) {
                useFont(canvas, ReportFont, 10, false, toQColor(clRed));
                prev.TextRight(x, x + ColumnWidth, y + 310, 10, QStringLiteral("■休日"));
            }
            if (o->Memo1.isEmpty())
                continue;
            // A one-day event gets no bar: its text wraps in the rest of the cell, from 355 down
            // to the bottom edge, and what does not fit is clipped.
            if (o->EDate1 == o->SDate1) {
                useFont(canvas, ReportFont, 10, false, Qt::black);
                QPainter *p = canvas.painter();
                p->setPen(Qt::black);
                const QRect box(QPoint(prev.UnitToDeviceX(x) + 20, prev.UnitToDeviceY(y + 355) + 10),
                    QPoint(prev.UnitToDeviceX(x + ColumnWidth) - 20, prev.UnitToDeviceY(y + 505) - 10));
                p->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, o->Memo1);
                continue;
            }
            // An event of several days: the whole bar from every day of its
            // span, cut at the page frame.
            const int before = int(o->SDate1.daysTo(date));
            const int after = int(date.daysTo(o->EDate1));
            const int leftUnits = x + 10 - ColumnWidth * before;
            const int rightUnits = x + ColumnWidth * (after + 1) - 10;
            const int left = std::max(prev.UnitToDeviceX(leftUnits), leftLimit);
            const int right = std::min(prev.UnitToDeviceX(rightUnits), rightLimit);
            const int top = prev.UnitToDeviceY(y + 355);
            const int bottom = prev.UnitToDeviceY(y + 405);
            // The uncut width is 390 times the number of days, less 20, so an event whose end lies
            // before its start comes out negative and is skipped.
            if (right <= left)
                continue;
            // A white bar would vanish on the paper, and white is the default of Memo1Color2, so
            // the grid's border colour replaces it.
            const TColor base = ColorToRGB(o->Memo1Color2) == clWhite ? CalendarGrid->FixBorderColor() : o->Memo1Color2;
            QLinearGradient gradient(QPointF(0, top), QPointF(0, bottom));
            gradient.setColorAt(0, toQColor(BlendColor(150, clWhite, base)));
            gradient.setColorAt(1, toQColor(base));
            useFont(canvas, ReportFont, 10, false, toQColor(o->Memo1Color1));
            QPainter *p = canvas.painter();
            // QRect built from two points includes both corners, hence the 1 taken off the right
            // and bottom.
            p->fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), gradient);
            // A bar that began in an earlier week is cut at the left edge, and its text is set in
            // further, 120 pixels instead of 30.
            const int inset = prev.UnitToDeviceX(leftUnits) < leftLimit ? 120 : 30;
            p->setPen(toQColor(o->Memo1Color1));
            p->drawText(QRect(QPoint(left + inset, top), QPoint(right - 1 - 30, bottom - 1)),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, o->Memo1);
        }
    }

    // What ran past the frame is covered, then the frame drawn again.
    canvas.Brush = QBrush(Qt::white);
    // These strips meet the frame at 0 and 2730 and cover the outer half of its line, so the frame
    // must be drawn after them.
    prev.FillRect(-40, HeaderBottom, 0, FrameBottom);
    prev.FillRect(PageRight, HeaderBottom, PageRight + 40, FrameBottom);
    // Without this the white brush would still be set and the rectangle would fill over the
    // finished month.
    canvas.Brush = Qt::NoBrush;
    setPen(canvas, 3 * rate, frame);
    prev.Rectangle(0, HeaderTop, PageRight, FrameBottom);
    document.end();
    return true;
}
