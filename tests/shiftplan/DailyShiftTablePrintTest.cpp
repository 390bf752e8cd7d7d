#include "ShiftTablePrintFixture.h"

#include "core/udm1.h"
#include "shiftplan/StSpecDaysPicker.h"

namespace {

// The daily shift tables of the planned-shift screen's daily view, printed
// through the print dialog into PDF files ("today" and the shown day
// 2024-05-20).
class DailyShiftTablePrintTest : public ShiftTablePrintFixture
{
protected:
    // Eighteen more employees of 本店, each planned one hour on the day.
    static void moreStaff(DbDatabase &db)
    {
        // Codes run from X000 to X017, zero-padded so that text order is number order. The names
        // are not padded: the last is 社員17, which the PDF test looks for as proof that the added
        // staff were printed to the end.
        for (int i = 0; i < 18; ++i) {
            const QString code = QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0'));
            run(db,
                QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, RetiCls) "
                               "VALUES (?, ?, '本店', 'キッチン', '在職')"),
                {code, QStringLiteral("社員%1").arg(i)});
            run(db,
                QStringLiteral("INSERT INTO scheSpec (Date, Code, StartTime, EndTime, TotalTime, worksch) "
                               "VALUES (?, ?, 10, 11, 1, ?)"),
                {QDate(2024, 5, 20), code, slotBytes(8, 11, 7)});
        }
    }
};

TEST_F(DailyShiftTablePrintTest, EachPaperPrintsTheDayWithItsTitlePaperAndPages)
{
    buildShop(moreStaff); // 22 rows: 4 of the shop, 18 more
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // The page counts below depend on this number: with 21 rows on the first A4 landscape page,
    // the 22nd is what makes a second page.
    ASSERT_EQ(s->EditGrid1->RowCount(), 22);
    struct Case
    {
        // The name picks the report and the title is what the PDF must carry. They are separate
        // because the name writes A4 in half-width characters and the title in full-width ones.
        const char *name;
        const char *title;
        const char *paper;
        bool landscape;
        int pages;
    } cases[] = {
        {"日別シフト表　A4横", "日別シフト表　Ａ４横", "(A4)", true, 2}, // 21 rows fit page 1
        {"日別シフト表　A3縦", "日別シフト表　Ａ３縦", "(A3)", false, 1},
        {"日別シフト表　A4縦", "日別シフト表　Ａ４縦", "(A4)", false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = printReport(QString::fromUtf8(c.name));
        ASSERT_FALSE(file.isEmpty()) << m_responder->lastText().toStdString();
        const QString info = runTool(QStringLiteral("pdfinfo"), {file});
        EXPECT_TRUE(info.contains(QString::fromUtf8(c.title))) << info.toStdString();
        EXPECT_TRUE(info.contains(QString::fromUtf8(c.paper))) << info.toStdString();
        EXPECT_EQ(pdfLandscape(info), c.landscape) << info.toStdString();
        // The \b ends the number, so an expected 1 does not match a count such as 12.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(c.pages))))
            << info.toStdString();
        // The "-" sends the extracted text to standard output instead of a file.
        const QString text = runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        for (const QString &expected : {QStringLiteral("2024年5月20日(月)シフト表"),
                 QStringLiteral("Page: 1/ %1").arg(c.pages), QStringLiteral("作成日：2024年5月20日"),
                 QStringLiteral("時間計"), QStringLiteral("早番"), QStringLiteral("9:00-18:00"),
                 QStringLiteral("8.00h"), QStringLiteral("社員17"), QStringLiteral("棚卸し")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        EXPECT_EQ(prev().ZoomScale(), 50);
    }
    // A4 landscape: the 22nd row alone on page 2, on its line 2.
    ASSERT_TRUE(s->PrintDailyTable(0));
    ASSERT_EQ(prev().pageCount(), 2);
    const DrawnPage second = drawnPage(prev(), 2);
    const double line2 = 80 + 73 * 2;
    EXPECT_TRUE(rowText(second, line2 + 20, line2 + 30).startsWith(QStringLiteral("22")))
        << rowText(second, line2 + 20, line2 + 30).toStdString();
    EXPECT_EQ(rowText(second, line2 + 73 + 20, line2 + 73 + 30), QString());
    EXPECT_NE(second.findText(QStringLiteral("Page: 2/ 2")), nullptr);
    // The totals line is on page 1 only.
    EXPECT_EQ(second.findText(QStringLiteral("    時間計")), nullptr);
    EXPECT_NE(drawnPage(prev(), 1).findText(QStringLiteral("    時間計")), nullptr);
}

TEST_F(DailyShiftTablePrintTest, AttendingOnlyAndGroupGapsKeepEveryRowInsideItsFrame)
{
    m_display
        = {{QStringLiteral("OnlyAttend"), QStringLiteral("1")}, {QStringLiteral("Attribute"), QStringLiteral("1")}};
    buildShop(moreStaff);
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // 20 rows with hours (E002 has none, E005 no plan) in groups by
    // affiliation (StaffSort 1): gaps between the groups.
    ASSERT_TRUE(s->PrintDailyTable(0));
    // Counts on across the pages, so the row numbers must continue from one page to the next
    // instead of starting again.
    int rows = 0;
    for (int p = 1; p <= prev().pageCount(); ++p) {
        const DrawnPage page = drawnPage(prev(), p);
        for (const DrawnItem &i : page.ofKind(DrawnItem::Text)) {
            bool number = false;
            const int n = i.text.toInt(&number);
            if (!number || i.pos.x() > 70 || i.pos.y() < 80 + 73 * 2)
                continue;
            ++rows;
            // Fails on a skipped, repeated or misplaced row; the gaps between groups take no
            // number. It relies on ofKind() giving the texts from the top row down.
            EXPECT_EQ(n, rows);
            // The frame ends at 80 + 73 * 24 = 1832. Group gaps push rows down, so a page break
            // that counted rows alone could place one below it.
            EXPECT_LT(i.pos.y(), 80 + 73 * 24) << "row " << n << " below the frame";
        }
    }
    // Two of the shop's 4 employees drop out and the 18 added ones stay.
    EXPECT_EQ(rows, 20);

    // Nobody attending on 5/25: one page, "Page: 1/ 1".
    s->SpecDaysPicker->setDate(QDate(2024, 5, 25));
    // Called directly, since setting the date in code closes no calendar popup.
    s->SpecDaysPickerCloseUp();
    // The screen still has rows on this day, only nobody attending. That is why printing succeeds
    // with one page here, while a view without any rows prints nothing.
    ASSERT_NE(s->rowData(0), nullptr);
    ASSERT_TRUE(s->PrintDailyTable(0));
    EXPECT_EQ(prev().pageCount(), 1);
    EXPECT_NE(drawnPage(prev(), 1).findText(QStringLiteral("Page: 1/ 1")), nullptr);
}

TEST_F(DailyShiftTablePrintTest, ScaleRulesMarkerLinesAndBarsOnTheWideLayout)
{
    buildShop();
    writeSettings([](TMemIniFile &ini) {
        const QString line = QStringLiteral("Line");
        // Line 1 at 12 o'clock is drawn; line 2 at the day start and line
        // 3 at the scale end (8 + 18) are not.
        ini.writeString(line, QStringLiteral("LineTime1"), QStringLiteral("12:00"));
        ini.writeInteger(line, QStringLiteral("LinePWidth1"), 1);
        // The colour number holds red in its lowest byte, so 255 is pure red, the QColor(255, 0,
        // 0) by which the marker is told from the scale rules below.
        ini.writeInteger(line, QStringLiteral("LineColor1"), 255);
        ini.writeString(line, QStringLiteral("LineTime2"), QStringLiteral("8:00"));
        ini.writeInteger(line, QStringLiteral("LinePWidth2"), 1);
        ini.writeString(line, QStringLiteral("LineTime3"), QStringLiteral("2:00"));
        ini.writeInteger(line, QStringLiteral("LinePWidth3"), 1);
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->PrintDailyTable(0));
    const DrawnPage page = drawnPage(prev(), 1);
    const double bottom = 80 + 73 * 24;
    int halfHours = 0;
    int hours = 0;
    QList<DrawnItem> markers;
    for (const DrawnItem &i : page.ofKind(DrawnItem::Line)) {
        // Keeps vertical lines strictly inside the scale. Its edges, 710 and 710 + 18 * 80 = 2150,
        // belong to the frame and are left out.
        if (i.line.x1() != i.line.x2() || i.line.x1() <= 711 || i.line.x1() >= 2149)
            continue;
        if (i.color == QColor(255, 0, 0)) {
            markers << i;
            continue;
        }
        const double k = (i.line.x1() - 710) / 40; // half-hour steps of 20 per slot
        EXPECT_NEAR(k, std::round(k), 0.05) << i;
        // Odd steps are half hours and even ones full hours: x = 750 gives k = 1, which is 8:30,
        // and x = 790 gives k = 2, which is 9:00.
        if (int(std::round(k)) % 2 == 1) {
            ++halfHours;
            EXPECT_NEAR(i.line.y1(), 80 + 73 * 3, 1) << i; // page 1: from line 3
        } else {
            ++hours;
            EXPECT_NEAR(i.line.y1(), 80 + 73, 1) << i;
        }
        EXPECT_NEAR(std::max(i.line.y1(), i.line.y2()), bottom, 1) << i;
    }
    // Inside the 18 hours k runs from 1 to 35, which makes 18 odd values and 17 even ones.
    EXPECT_EQ(halfHours, 18);
    EXPECT_EQ(hours, 17);
    ASSERT_EQ(markers.size(), 1);
    // 12:00 is four hours after the scale's start at 8, so x = 710 + 320 = 1030. The marker stops
    // 2 units short of the full-hour rules at both ends.
    EXPECT_NEAR(markers[0].line.x1(), 710 + 80 * 4, 1);
    EXPECT_NEAR(markers[0].line.y1(), 80 + 73 + 2, 1);
    EXPECT_NEAR(markers[0].line.y2(), bottom - 2, 1);
    // The hour labels of the 18 shown hours.
    QStringList labels;
    // Takes the texts between y = 153 and 226 over the scale. Hours count on past midnight, so the
    // last label is 25 for one o'clock; the end of the scale, 26, has no label.
    for (const DrawnItem &i : page.ofKind(DrawnItem::Text))
        if (i.pos.y() > 80 + 73 && i.pos.y() < 80 + 73 * 2 && i.pos.x() > 710 && i.pos.x() < 2150)
            labels << i.text;
    EXPECT_EQ(labels.first(), QStringLiteral("8"));
    EXPECT_EQ(labels.last(), QStringLiteral("25"));
    EXPECT_EQ(labels.size(), 18);
}

TEST_F(DailyShiftTablePrintTest, ADayViewWithoutRowsPrintsNothing)
{
    // With every employee retired the day view has no rows at all. The print dialog route then
    // yields no file and shows a message, and the direct calls report the same by returning false.
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE Employee1 SET RetiCls='退職'")); });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(printReport(QStringLiteral("日別シフト表　A4横")).isEmpty());
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("印刷範囲のデータはありません。"));
    EXPECT_FALSE(s->PrintDailyTable(1));
    EXPECT_FALSE(s->PrintDailyTableA4Portrait());
}

} // namespace
