/*
 * Paints the month grid into an image and judges it by sampling pixels: day fills, day numbers,
 * holiday names and event bars. A test stores its calendar rows first, then calls paint(), turns
 * dates into cell rectangles with rectOf() and counts matching pixels inside them. The image is a
 * snapshot, so rows stored after paint() are not in it. Offsets such as 36 or 12 pixels are tied
 * to the cell layout and must move with it.
 */
#include "CalendarFixture.h"

#include "core/ColorUtils.h"

#include <QImage>

namespace {

class CalendarPaintTest : public CalendarFixture
{
protected:
    QImage paint() { return cal().CalendarGrid->viewport()->grab().toImage(); }

    QRect rectOf(const QDate &date)
    {
        int c = 0, r = 0;
        // A failed lookup is recorded but does not stop the test, so pixel checks that follow one
        // say nothing about the date.
        EXPECT_TRUE(cellOf(date, c, r));
        return cal().CalendarGrid->CellRect(c, r);
    }

    // Pixels of the area matching a test.
    static int count(const QImage &image, const QRect &area, const std::function<bool(QColor)> &match)
    {
        int n = 0;
        // QRect's bottom() and right() are the last pixels inside it, hence <=. An area from left
        // + 2 to right - 2 holds width - 4 pixels.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (match(image.pixelColor(x, y)))
                    ++n;
        return n;
    }
    static bool red(QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }
    // Nearly equal channels with red between 60 and 200; dark() needs red below 60, so no pixel
    // counts as both.
    static bool grey(QColor c)
    {
        return c.red() < 200 && c.red() > 60 && std::abs(c.red() - c.green()) < 16
            && std::abs(c.green() - c.blue()) < 16;
    }
    static bool dark(QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; }
};

TEST_F(CalendarPaintTest, FillsNumbersAndHolidayNames)
{
    storeRow(QDate(2024, 5, 15), true);
    storeRow(QDate(2024, 5, 16), false, true);
    const QImage image = paint();

    const QRect holiday = rectOf(QDate(2024, 5, 15));
    // Sampled near the bottom edge: a holiday's tint reaches down there, whereas the special day
    // is tinted near its top and white at this height.
    EXPECT_EQ(image.pixelColor(holiday.center().x(), holiday.bottom() - 4), toQColor(BlendColor(30, clWhite, clRed)));
    const QRect special = rectOf(QDate(2024, 5, 16));
    EXPECT_EQ(image.pixelColor(special.left() + 6, special.top() + 12), toQColor(BlendColor(30, clWhite, clGreen)));
    EXPECT_EQ(image.pixelColor(special.center().x(), special.bottom() - 4), QColor(Qt::white));

    // Day numbers: the top right of a cell; holiday names: the top left.
    auto numberArea = [](const QRect &r) { return QRect(r.right() - 30, r.top() + 2, 28, 18); };
    auto nameArea = [](const QRect &r) { return QRect(r.left() + 4, r.top() + 4, r.width() / 2, 14); };
    const QRect constitution = rectOf(QDate(2024, 5, 3)); // 憲法記念日, in the month
    // More than five matching pixels shows that text is there without depending on the exact
    // shapes of the font.
    EXPECT_GT(count(image, numberArea(constitution), red), 5);
    EXPECT_GT(count(image, nameArea(constitution), red), 5);
    const QRect showa = rectOf(QDate(2024, 4, 29)); // 昭和の日, the month before
    EXPECT_GT(count(image, numberArea(showa), grey), 5);
    // Lying outside the month outranks being a holiday for the number, while the holiday's name
    // stays red.
    EXPECT_EQ(count(image, numberArea(showa), red), 0);
    EXPECT_GT(count(image, nameArea(showa), red), 5);
    const QRect nextMonth = rectOf(QDate(2024, 6, 4)); // a plain Tuesday of June
    EXPECT_GT(count(image, numberArea(nextMonth), grey), 5);
    EXPECT_EQ(count(image, numberArea(nextMonth), dark), 0);
    const QRect sunday = rectOf(QDate(2024, 5, 12));
    EXPECT_GT(count(image, numberArea(sunday), red), 5);
    const QRect weekday = rectOf(QDate(2024, 5, 14));
    EXPECT_EQ(count(image, numberArea(weekday), red), 0);
    EXPECT_EQ(count(image, nameArea(weekday), red), 0);
}

TEST_F(CalendarPaintTest, EventBarIsOnePiecePerWeekRow)
{
    // Friday 10 May to Tuesday 14 May.
    const QDate first(2024, 5, 10), last(2024, 5, 14);
    // Five rows, one per day, carry the same start and end; the bar must still come out unbroken.
    for (QDate d = first; d <= last; d = d.addDays(1))
        storeRow(d, false, false, QStringLiteral("研修"), first, last);
    const QImage image = paint();
    auto white = [](QColor c) { return c == QColor(Qt::white); };

    const QRect fri = rectOf(first);
    const QRect sun = rectOf(QDate(2024, 5, 12));
    // This height lies inside the bar, so a gap shows up as white on a single scan line.
    const int y1 = fri.top() + 36;
    // From Friday to the end of the first row without a gap, nothing before.
    EXPECT_EQ(count(image, QRect(QPoint(fri.left() + 2, y1), QPoint(sun.right() - 2, y1)), white), 0);
    const QRect thu = rectOf(QDate(2024, 5, 9));
    EXPECT_EQ(count(image, QRect(QPoint(thu.left() + 2, y1), QPoint(thu.right() - 2, y1)), white), thu.width() - 4);

    // Carried on from the start of the next row to Tuesday.
    const QRect mon = rectOf(QDate(2024, 5, 13));
    const QRect tue = rectOf(last);
    const QRect wed = rectOf(QDate(2024, 5, 15));
    const int y2 = mon.top() + 36;
    // The first column touches the viewport's edge, so the scan starts at mon.left() without an
    // inset and catches a gap at the very start of the row.
    EXPECT_EQ(mon.left(), 0);
    EXPECT_EQ(count(image, QRect(QPoint(mon.left(), y2), QPoint(tue.right() - 2, y2)), white), 0);
    EXPECT_EQ(count(image, QRect(QPoint(wed.left() + 2, y2), QPoint(wed.right() - 2, y2)), white), wed.width() - 4);
    // The text sits in the bar in the row it starts in.
    EXPECT_GT(count(image, QRect(fri.left() + 4, fri.top() + 23, fri.width() - 8, 16), dark), 5);
}

} // namespace
