/*
 * Prints the daily shift table in landscape and in portrait and checks where the totals line lands
 * on page 1. One test builds the shop, opens the screen once and runs both layouts from a table of
 * expected geometry. Each print has to succeed before the drawn page is read back from the preview
 * box.
 */
#include "StSpecFixture.h"

#include "controls/PrevX.h"
#include "controls/uPrevBox.h"
#include "support/DrawnPages.h"
#include "support/PrintTestSupport.h"

namespace {

class DailyTotalsPrintTest : public SpecFixture
{
protected:
    PdfPrinterScope m_printer;
};

// The totals line of page 1: the planned head count of each hour and the
// day's planned hours, as the daily view's totals show them.
TEST_F(DailyTotalsPrintTest, TotalsLineCarriesTheHourlyHeadCountAndTheDaysHours)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // 5/20: E001 9-18 and E003 9-10 planned, 9 hours in all.
    struct Case
    {
        bool portrait;
        int lineHeight;
        int x0;
        int hourWidth;
        int dx;
        const char *format;
        int countsDy;
        int textDy;
        int hoursX;
    } cases[] = {{false, 73, 710, 80, 5, "%6.6s", 12, 22, 2160}, {true, 71, 650, 56, 2, "%5.5s", 15, 25, 1725}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.portrait);
        ASSERT_TRUE(c.portrait ? s->PrintDailyTableA4Portrait() : s->PrintDailyTable(0));
        const DrawnPage page = drawnPage(*fmPrevBox->PrevX1, 1);
        // Landscape gives 80 + 2 * 73 = 226, so its counts are expected at y 238 and its texts at
        // 248.
        const double line2 = 80 + 2 * c.lineHeight;
        QStringList counts;
        // The font alone picks out the counts, so a Tahoma text anywhere else on the page fails
        // the height check.
        for (const DrawnItem &i : page.ofKind(DrawnItem::Text)) {
            if (i.fontFamily != QStringLiteral("Tahoma"))
                continue;
            EXPECT_NEAR(i.pos.y(), line2 + c.countsDy, 1.5) << i;
            // Rounding finds the nearest hour column: x 795 in landscape gives (795 - 5 - 710) /
            // 80 = 1. The check after it catches a text that is off its column yet rounds to it.
            const int h = qRound((i.pos.x() - c.dx - c.x0) / c.hourWidth);
            EXPECT_NEAR(i.pos.x(), c.x0 + c.hourWidth * h + c.dx, 1.5) << i;
            counts << QStringLiteral("%1:%2").arg(h).arg(i.text);
        }
        QStringList expected;
        // The digit in the format is the padded width: "%6.6s" gives five spaces and one figure.
        // The list is compared in drawing order.
        for (int h = 1; h <= 9; ++h)
            expected << QStringLiteral("%1:%2").arg(h).arg(
                QString(QString::fromLatin1(c.format).mid(1, 1).toInt() - 1, QLatin1Char(' ')) + (h == 1 ? "2" : "1"));
        EXPECT_EQ(counts, expected);
        const DrawnItem *hours = page.findText(QStringLiteral("   9.00h"));
        ASSERT_NE(hours, nullptr);
        EXPECT_NEAR(hours->pos.x(), c.hoursX, 1.5);
        EXPECT_NEAR(hours->pos.y(), line2 + c.textDy, 1.5);
        EXPECT_NE(page.findText(QStringLiteral("    時間計")), nullptr);
    }
}

} // namespace
