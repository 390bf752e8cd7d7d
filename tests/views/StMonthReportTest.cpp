/*
 * Prints the month view's reports to a PDF printer and checks what lands on the pages. The first
 * test goes through the print dialog and reads the finished files with PDF tools; the others call
 * the view's print methods and look up drawn items in the preview by position. A print has to
 * succeed before its preview is read, and a later print replaces the pages. Expected positions are
 * a column start plus pitch times day index k, counted from 0, and a row height times line number,
 * counted from 1.
 */
#include "ScheduleViewFixture.h"

#include "core/Globals.h"
#include "core/udm1.h"
#include "platform/IniFile.h"

namespace {

// The month view's five printouts of May 2024 (31 days, "today" the 20th):
// E003 上田 三郎, E001 青木 一郎 and E002 井上 花子 in that order.
class StMonthReportTest : public ScheduleViewFixture
{
protected:
    // Adds employees to 本店 with codes X000, X001 and so on. The zero padding makes the codes sort
    // in number order, while the names carry the bare number.
    static void moreStaff(DbDatabase &db, int count)
    {
        for (int i = 0; i < count; ++i)
            run(db,
                QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, RetiCls) "
                               "VALUES (?, ?, '本店', 'キッチン', '在職')"),
                {QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("追加%1").arg(i)});
    }

    // Built with the fixture object, so it is in place before SetUp runs and stays until after
    // TearDown.
    PdfPrinterScope m_printer;
};

TEST_F(StMonthReportTest, ThePrintDialogPrintsEachReportOnItsPaper)
{
    buildShop();
    ASSERT_NE(openMonth(), nullptr);
    // Dialog entry, expected PDF title and paper size in points. The entries write the paper in
    // half-width characters, the titles in full-width ones. A3 landscape is 420 x 297 mm, and 420
    // / 25.4 * 72 gives 1191.
    const struct
    {
        const char *name;
        const char *title;
        const char *paper;
    } cases[] = {
        {"月間シフト表【勤務と時刻】　A3横", "月間シフト表【勤務と時刻】Ａ３横", "1191x842"},
        {"月間シフト表【時刻】　A3横", "月間シフト表【時刻】Ａ３横", "1191x842"},
        {"半月シフト表【前月】　A4縦", "半月シフト表【前月】Ａ４縦", "595x842"},
        {"半月シフト表【後月】　A4縦", "半月シフト表【後月】Ａ４縦", "595x842"},
        {"月間シフト表【時刻】　A4横", "月間シフト表【時刻】Ａ４横", "842x595"},
    };
    for (const auto &k : cases) {
        const QString file = printReport(QString::fromUtf8(k.name));
        ASSERT_FALSE(file.isEmpty()) << k.name;
        const QString info = pdfInfo(file);
        EXPECT_EQ(pdfPages(info), 1) << k.name;
        EXPECT_EQ(pdfTitle(info), QString::fromUtf8(k.title)) << k.name;
        EXPECT_EQ(pdfPaper(info), QString::fromUtf8(k.paper)) << k.name;
        // The final "-" sends the text to standard output, where it can be read back without a
        // second file.
        const QString text
            = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("Page: 1/ 1"))) << k.name;
        EXPECT_TRUE(text.contains(QStringLiteral("青木"))) << k.name;
    }
}

TEST_F(StMonthReportTest, A3ShiftsAndTimesPlaceEveryPartAtItsPosition)
{
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET StoreName='テスト店'")); });
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    // Argument 0 prints shifts with times, 1 the times alone.
    ASSERT_TRUE(s->PrintMonthTableA3(0));
    ASSERT_EQ(prev().pageCount(), 1);
    const DrawnPage page = drawnPage(prev(), 1);
    EXPECT_EQ(joinedAt(page, 0, 3960, 0), QStringLiteral("2024年5月度 月間シフト表"));
    EXPECT_TRUE(centredAt(page, QStringLiteral("< 5月1日(水)～5月31日(金) >"), 0, 3960, 80));
    EXPECT_EQ(joinedAt(page, 0, 1000, 125), QStringLiteral("テスト店"));
    EXPECT_TRUE(textAt(page, QStringLiteral("Page: 1/ 1"), 3775, 80));
    EXPECT_TRUE(centredAt(page, QStringLiteral("社員＼日付"), 0, 270, 246));
    // 20 May is day column k = 19.
    const int x1 = 489 + 112 * 19;
    const int x2 = 601 + 112 * 19;
    EXPECT_TRUE(centredAt(page, QStringLiteral("5/20"), x1, x2, 185));
    EXPECT_TRUE(centredAt(page, QStringLiteral("月"), x1, x2, 243));
    // E001 and E003 work 8 hours each. E002's pattern has no hours, so it adds neither to the 2
    // people nor to the 16.00 hours.
    EXPECT_TRUE(textAt(page, QStringLiteral("2"), 499 + 112 * 19, 714, 60));
    EXPECT_TRUE(textAt(page, QStringLiteral("16.00"), 499 + 112 * 19, 774, 60));
    // The closed day, 15 May, has k = 14.
    EXPECT_TRUE(centredAt(page, QStringLiteral("休"), 489 + 112 * 14, 601 + 112 * 14, 303));
    // E001 is the second row: b = 2H.
    const int b = 2 * 123;
    EXPECT_TRUE(textAt(page, QStringLiteral("E001"), 20, b + 710));
    EXPECT_TRUE(textAt(page, QStringLiteral("青木 一郎"), 15, b + 755));
    EXPECT_TRUE(textAt(page, QStringLiteral("2"), 280, b + 775, 30));
    EXPECT_TRUE(textAt(page, QStringLiteral("16.00"), 375, b + 775, 40));
    EXPECT_TRUE(centredAt(page, QStringLiteral("早番"), x1, x2, b + 702));
    EXPECT_TRUE(centredAt(page, QStringLiteral("9:00"), x1, x2, b + 740));
    EXPECT_TRUE(centredAt(page, QStringLiteral("18:00"), x1, x2, b + 775));
    // The background covers the full row, from y 938 to 1061. The value 65535 has red in its low
    // byte, which makes it yellow.
    EXPECT_EQ(fillAt(page, x1, b + 815 - 123, x2, b + 815), toQColor(65535));
    // E001 has no shift on 1 May, the first day column, and a dash marks that.
    EXPECT_TRUE(centredAt(page, QStringLiteral("-"), 489, 601, b + 740));
    // The event memo stands upright from y 365 in one line at x 566 + 112k.
    const DrawnItem *event = nullptr;
    for (const DrawnItem &i : page.items)
        if (i.kind == DrawnItem::Text && i.text.contains(QStringLiteral("棚")))
            event = &i;
    ASSERT_NE(event, nullptr);
    // On failure the message shows the real x and the angle, which tells a shifted text from one
    // that was not turned.
    EXPECT_NEAR(event->pos.y(), 365, 30) << event->pos.x() << " " << event->angle;
    EXPECT_NEAR(event->pos.x(), 566 + 112 * 19, 60);
    // In 10 points, as the day headers.
    const DrawnItem *header = centredAt(page, QStringLiteral("5/20"), x1, x2, 185);
    ASSERT_NE(header, nullptr);
    EXPECT_NEAR(event->fontPoints, header->fontPoints, 0.01 * header->fontPoints);
    // The frame is as high as fifteen rows.
    EXPECT_TRUE(hasFrame(page, 0, 170, 3960, 815 + 15 * 123));
}

TEST_F(StMonthReportTest, SixteenEmployeesGiveTwoFullHeightPages)
{
    // 13 added to the 3 of the shop make 16, one more than a page of fifteen rows holds.
    buildShop([](DbDatabase &db) { moreStaff(db, 13); });
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->StrGridEx1->RowCount(), 6 + 16);
    ASSERT_TRUE(s->PrintMonthTableA3(0));
    ASSERT_EQ(prev().pageCount(), 2);
    const DrawnPage second = drawnPage(prev(), 2);
    EXPECT_TRUE(textAt(second, QStringLiteral("Page: 2/ 2"), 3775, 80));
    EXPECT_TRUE(hasFrame(second, 0, 170, 3960, 815 + 15 * 123));
    EXPECT_EQ(joinedAt(second, 0, 270, 123 + 755), QStringLiteral("追加12"));
    // The times report fits 22 rows: one page.
    ASSERT_TRUE(s->PrintMonthTableA3(1));
    EXPECT_EQ(prev().pageCount(), 1);
    // 22 rows of 84 end at 2663, nearly the same height as fifteen rows of 123.
    EXPECT_TRUE(hasFrame(drawnPage(prev(), 1), 0, 170, 3960, 815 + 22 * 84));
}

TEST_F(StMonthReportTest, HalfMonthsSplitTheDaysAtTheSeventeenth)
{
    buildShop();
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->PrintHalfMonthTable(0));
    DrawnPage page = drawnPage(prev(), 1);
    EXPECT_TRUE(textAt(page, QStringLiteral("【前月】"), 0, 80));
    EXPECT_TRUE(centredAt(page, QStringLiteral("5/1"), 244, 345, 185));
    // k = 15 ends at 345 + 1515 = 1860, the right edge of the frame, so sixteen days fill the
    // first half.
    EXPECT_TRUE(centredAt(page, QStringLiteral("5/16"), 244 + 101 * 15, 345 + 101 * 15, 185));
    EXPECT_FALSE(page.findText(QStringLiteral("5/17")));
    EXPECT_EQ(joinedAt(page, 0, 1860, 0), QStringLiteral("2024年5月度 半月シフト表"));

    ASSERT_TRUE(s->PrintHalfMonthTable(1));
    page = drawnPage(prev(), 1);
    EXPECT_TRUE(textAt(page, QStringLiteral("【後月】"), 0, 80));
    EXPECT_TRUE(centredAt(page, QStringLiteral("5/17"), 244, 345, 185));
    // The second half of May has 15 days, so its last column is k = 14 and one column's width
    // stays free on the right.
    EXPECT_TRUE(centredAt(page, QStringLiteral("5/31"), 244 + 101 * 14, 345 + 101 * 14, 185));
    EXPECT_TRUE(centredAt(page, QStringLiteral("< 5月17日(金)～5月31日(金) >"), 0, 1860, 80));
    // 20 May is k = 3; E001 in the second row.
    const int b = 2 * 123;
    EXPECT_TRUE(textAt(page, QStringLiteral("E001"), 15, b + 710));
    // 303 is 3 * 101, the offset of k = 3.
    EXPECT_TRUE(centredAt(page, QStringLiteral("早番"), 244 + 303, 345 + 303, b + 702));
    EXPECT_TRUE(hasFrame(page, 0, 170, 1860, 815 + 15 * 123));
}

TEST_F(StMonthReportTest, A4LandscapePrintsTimesInTheFrameColourLayout)
{
    buildShop();
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->PrintMonthTableA4());
    const DrawnPage page = drawnPage(prev(), 1);
    EXPECT_TRUE(centredAt(page, QStringLiteral("<5月1日(水)～5月31日(金)>"), 0, 2730, 80));
    EXPECT_TRUE(textAt(page, QStringLiteral("Page: 1/ 1"), 2545, 80));
    // Here the header shows the day number without the month. The columns are 80 wide, and 250 +
    // 31 * 80 = 2730 is the frame's right edge.
    EXPECT_TRUE(centredAt(page, QStringLiteral("20"), 250 + 80 * 19, 330 + 80 * 19, 185));
    // E001 on line 2: y0 = 136.
    EXPECT_TRUE(textAt(page, QStringLiteral("青木 一郎"), 10, 136 + 550));
    EXPECT_TRUE(centredAt(page, QStringLiteral("9:00"), 251 + 80 * 19, 331 + 80 * 19, 136 + 548));
    EXPECT_TRUE(centredAt(page, QStringLiteral("18:00"), 251 + 80 * 19, 331 + 80 * 19, 136 + 578));
    // E002's pattern without hours shows its name.
    EXPECT_EQ(joinedAt(page, 250 + 80 * 19, 331 + 80 * 19, 204 + 562), QStringLiteral("休み"));
    EXPECT_TRUE(hasFrame(page, 0, 170, 2730, 1832));
}

TEST_F(StMonthReportTest, TwoShiftModePrintsBothPostsAndDashes)
{
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE BasicInf SET NikinFlg=TRUE"));
        // Changes all of E001's planned rows. The second post starts and ends at 15, and such an
        // empty post prints as a dash.
        run(db, QStringLiteral("UPDATE scheSpec SET StTime1=9, EdTime1=13, StTime2=15, EdTime2=15 WHERE Code='E001'"));
    });
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    const int k = 19;
    ASSERT_TRUE(s->PrintMonthTableA3(0));
    DrawnPage page = drawnPage(prev(), 1);
    // With two posts a row is 205 high, so E001 on the second line has b = 410.
    int b = 2 * 205;
    EXPECT_TRUE(centredAt(page, QStringLiteral("早番"), 489 + 112 * k, 601 + 112 * k, b + 617));
    EXPECT_TRUE(centredAt(page, QStringLiteral("9:00"), 489 + 112 * k, 601 + 112 * k, b + 660));
    EXPECT_TRUE(centredAt(page, QStringLiteral("13:00"), 489 + 112 * k, 601 + 112 * k, b + 695));
    // 9 * 205 = 1845 = 15 * 123: fewer but taller rows give the same frame as with one shift.
    EXPECT_TRUE(hasFrame(page, 0, 170, 3960, 815 + 9 * 205));

    ASSERT_TRUE(s->PrintHalfMonthTable(1));
    page = drawnPage(prev(), 1);
    EXPECT_TRUE(centredAt(page, QStringLiteral("9:00"), 244 + 303, 345 + 303, b + 660));
    EXPECT_TRUE(centredAt(page, QStringLiteral("-"), 244 + 303, 345 + 303, b + 760));

    ASSERT_TRUE(s->PrintMonthTableA4());
    page = drawnPage(prev(), 1);
    // Two posts double the line height of this report from 68 to 136.
    const int y0 = 2 * 136;
    EXPECT_TRUE(centredAt(page, QStringLiteral("9:00"), 251 + 80 * k, 331 + 80 * k, y0 + 480));
    EXPECT_TRUE(centredAt(page, QStringLiteral("-"), 251 + 80 * k, 331 + 80 * k, y0 + 560));
}

TEST_F(StMonthReportTest, ASectionWithoutStaffPrintsOnePageOfNoShiftMarks)
{
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (3, '空き')"));
        // A white no-shift colour prints black.
        run(db, QStringLiteral("UPDATE BasicInf SET ShiftNoName='×', ShNoFontColor=16777215"));
    });
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    // With no staff in the section the report still has to print, with the no-shift mark in place
    // of a dash.
    chooseItem(s->SectionItem, QStringLiteral("空き"));
    ASSERT_TRUE(s->PrintMonthTableA3(0));
    ASSERT_EQ(prev().pageCount(), 1);
    const DrawnPage page = drawnPage(prev(), 1);
    const DrawnItem *mark = centredAt(page, QStringLiteral("×"), 489, 601, 123 + 740);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->color, QColor(Qt::black));
    EXPECT_TRUE(hasFrame(page, 0, 170, 3960, 815 + 15 * 123));
}

} // namespace
