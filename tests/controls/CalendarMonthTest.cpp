/*
 * Checks the month calendar through the texts, cell positions and pixels it hands out. The layout
 * test runs all 49 pairs of start weekday and weekday of the 1st, and looks up days through
 * cellOfDay. The setter test feeds dates whose day does not fit the target month or year. The
 * painting test fixes the clock first, since the circle depends on today's date, then counts
 * coloured pixels in a grabbed image.
 */
#include "controls/MOInplaceCalender.h"
#include "platform/Clock.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Finds a day by its exact text and returns column and row as a QPoint. The scan starts at row 1
// because row 0 holds the weekday names; (-1, -1) means that no cell shows the number, which the
// layout test uses to prove that nothing follows the last day.
QPoint cellOfDay(const TMOInplaceCalender &cal, int day)
{
    for (int r = 1; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            if (cal.GetCellText(c, r) == QString::number(day))
                return QPoint(c, r);
    return QPoint(-1, -1);
}

} // namespace

TEST(CalendarMonth, LayoutForEveryFirstWeekdayAndStartWeek)
{
    TMOInplaceCalender cal;
    cal.resize(160, 100);
    // Months of 2024 whose 1st falls on each weekday (Sunday .. Saturday).
    const QDate firsts[] = {QDate(2024, 9, 1), QDate(2024, 1, 1), QDate(2024, 10, 1), QDate(2024, 5, 1),
                            QDate(2024, 2, 1), QDate(2024, 3, 1), QDate(2024, 6, 1)};
    for (int start = Sun; start <= Sat; ++start) {
        cal.setStartWeek(static_cast<TMODayWeekName>(start));
        for (int w = 0; w < 7; ++w) {
            const QDate first = firsts[w];
            ASSERT_EQ(first.dayOfWeek() % 7, w);
            // Nine days after the 1st is the 10th, the day the current-cell check below looks for.
            cal.setDate(first.addDays(9));
            // Adding 7 keeps the remainder from going negative: a month that begins on Sunday (0)
            // with weeks from Monday (1) gives (0 - 1 + 7) % 7 = 6, the last column.
            const int column = (w - start + 7) % 7;
            EXPECT_EQ(cellOfDay(cal, 1), QPoint(column, 1)) << "start " << start << " weekday " << w;
            // Every day appears once, in order, each weekday in its column.
            const int length = first.daysInMonth();
            for (int d = 1; d <= length; ++d) {
                const QPoint at = cellOfDay(cal, d);
                EXPECT_EQ((at.x() + start) % 7, first.addDays(d - 1).dayOfWeek() % 7);
                // The empty cells before the 1st count as days gone by. With column 6, day 1 gives
                // 6 / 7 + 1 = row 1 and day 2 gives 7 / 7 + 1 = row 2.
                EXPECT_EQ(at.y(), (d - 1 + column) / 7 + 1);
            }
            EXPECT_EQ(cellOfDay(cal, length + 1), QPoint(-1, -1));
            // The current cell is the date's day.
            EXPECT_EQ(QPoint(cal.Col(), cal.Row()), cellOfDay(cal, 10));
            // Row 0 holds the weekday names from the start weekday.
            EXPECT_EQ(cal.GetCellText(0, 0), QString(QChar(u"日月火水木金土"[start])));
        }
    }
    // March 2024 from Sunday: the 1st and 2nd sit in the last two columns.
    cal.setStartWeek(Sun);
    cal.setDate(QDate(2024, 3, 20));
    EXPECT_EQ(cal.GetCellText(5, 1), QStringLiteral("1"));
    EXPECT_EQ(cal.GetCellText(6, 1), QStringLiteral("2"));
    EXPECT_EQ(cal.GetCellText(4, 1), QString());
    // From Monday, a month that starts on Sunday shows the 1st in the last column.
    cal.setStartWeek(Mon);
    cal.setDate(QDate(2024, 9, 3));
    EXPECT_EQ(cal.GetCellText(6, 1), QStringLiteral("1"));
}

TEST(CalendarMonth, SettersClampAndStep)
{
    TMOInplaceCalender cal;
    int changes = 0;
    cal.OnChange = [&](TMOInplaceCalender *) { ++changes; };
    cal.setDate(QDate(2024, 2, 29));
    // Twelve months back from 29 February lands in a year without that day, so the day falls to
    // 28. The count covers setDate and ChangeMonth together: one OnChange in all.
    cal.ChangeMonth(-12);
    EXPECT_EQ(cal.Date(), QDate(2023, 2, 28));
    EXPECT_EQ(changes, 1);
    cal.setDate(QDate(2024, 1, 31));
    cal.ChangeMonth(1);
    EXPECT_EQ(cal.Date(), QDate(2024, 2, 29));

    struct Case {
        QDate start;
        char part;
        int value;
        QDate expected;
    };
    // A valid month or year shortens the day to fit, so 31 January becomes 29 February. A value
    // that is itself out of range leaves the date alone, and so does day 30 in February: it is
    // refused, not cut to 29.
    const Case cases[] = {
        {QDate(2024, 1, 31), 'm', 2, QDate(2024, 2, 29)},  {QDate(2024, 1, 31), 'm', 4, QDate(2024, 4, 30)},
        {QDate(2024, 1, 31), 'm', 13, QDate(2024, 1, 31)}, {QDate(2024, 1, 31), 'm', 0, QDate(2024, 1, 31)},
        {QDate(2024, 2, 29), 'y', 2023, QDate(2023, 2, 28)}, {QDate(2024, 2, 29), 'y', 0, QDate(2024, 2, 29)},
        {QDate(2024, 2, 29), 'y', -3, QDate(2024, 2, 29)},  {QDate(2024, 2, 10), 'd', 30, QDate(2024, 2, 10)},
        {QDate(2024, 2, 10), 'd', 0, QDate(2024, 2, 10)},   {QDate(2024, 2, 10), 'd', 29, QDate(2024, 2, 29)},
    };
    for (const Case &c : cases) {
        cal.setDate(c.start);
        if (c.part == 'm')
            cal.setMonth(c.value);
        else if (c.part == 'y')
            cal.setYear(c.value);
        else
            cal.setDay(c.value);
        EXPECT_EQ(cal.Date(), c.expected) << c.part << c.value;
    }
    // Century years are leap years only when 400 divides them, so 1900 has 28 days in February and
    // 2000 has 29.
    EXPECT_EQ(TMOInplaceCalender::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(TMOInplaceCalender::DaysInMonth(2000, 2), 29);
}

TEST(CalendarMonth, PaintsWeekendColoursAndTodayCircle)
{
    // Must come before the grab, because the circle is drawn around the clock's today.
    // Clock::reset() at the end gives the real time back; the checks between are all EXPECTs, so a
    // failed one still reaches it.
    Clock::setFixed(QDateTime(QDate(2024, 3, 13), QTime(10, 0)));
    TMOInplaceCalender cal;
    cal.resize(160, 100);
    cal.setColor(clWhite);
    cal.setFixedColor(clWhite);
    cal.setDate(QDate(2024, 3, 20)); // today (13th) is not the selected cell
    const QImage img = cal.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Counts the pixels of a cell that pass the test, each true adding one. Both ends are included
    // because QRect's bottom and right are its last pixels.
    const auto count = [&](const QRect &rect, auto test) {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                n += test(QColor(img.pixel(x, y)));
        return n;
    };
    const auto reddish = [](const QColor &c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
    const auto bluish = [](const QColor &c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; };
    EXPECT_GT(count(cal.CellRect(0, 0), reddish), 3); // Sunday header
    EXPECT_GT(count(cal.CellRect(6, 0), bluish), 3);  // Saturday header
    EXPECT_GT(count(cal.CellRect(0, 2), reddish), 3); // Sunday the 3rd
    EXPECT_EQ(count(cal.CellRect(2, 2), reddish), 0); // Tuesday the 5th
    // With 1 March in column 5, the 13th sits at (12 + 5) % 7 = 3 and in row 17 / 7 + 1 = 3.
    const QRect today = cal.CellRect(3, 3);          // Wednesday the 13th
    EXPECT_EQ(cal.GetCellText(3, 3), QStringLiteral("13"));
    // A Wednesday has no weekend colour, so red pixels here come from the circle and not from the
    // digits.
    EXPECT_GT(count(today, reddish), 10);
    // The selected day is highlighted.
    const QRect selected = cal.CellRect(cal.Col(), cal.Row());
    // One pixel in from the corner samples the cell's background, away from its edge and its text.
    EXPECT_EQ(fromQColor(QColor(img.pixel(selected.topLeft() + QPoint(1, 1)))), ColorToRGB(clHighlight));
    Clock::reset();
}
