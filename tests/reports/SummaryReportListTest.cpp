/*
 * Checks the month and year lists and the monthly summary of an employee: page breaks, row
 * positions, rules, captions and figures on the recorded pages. The lists are printed first from
 * the shop's data and then from a grid that fillGrid has overwritten, which gives exact item
 * counts without that many employees. The monthly summary needs an employee chosen in ComboBox5,
 * while its version for everyone walks dm1's employee table. Rows are found by height with line(),
 * so the expected numbers are a top plus a multiple of the row pitch.
 */
#include "SummaryReportFixture.h"

#include "controls/StrGridEx.h"
#include "platform/db/DbTable.h"
#include "reports/SmTableGrids.h"
#include "shell/uProgBar.h"

#include <QProgressBar>

namespace {

// 月集計表 and 年集計表 (the month and year grids as lists) and 月次集計表.
class SummaryReportListTest : public SummaryReportFixture
{
protected:
    // The grid with n item rows (one empty row for none, as the screen
    // keeps it): code "C<k>", name "社員<k>", 1 working day,
    // k hours and k * 1000 wages; the total line 合計 of them.
    static void fillGrid(TStrGridEx *grid, int n)
    {
        // Row 0 is the captions, row 1 the total and item k is row k + 1; for n = 0 the minimum of
        // 3 leaves one blank item row.
        grid->setRowCount(std::max(3, n + 2));
        // Starts below the captions, which the printout still needs. The columns run on to
        // MonthCodeCol, as a code left from the loaded data would otherwise print beside the new
        // items.
        for (int row = 1; row < grid->RowCount(); ++row)
            for (int c = 0; c <= std::max(grid->ColCount(), MonthCodeCol); ++c) // hidden code cells too
                grid->setCells(c, row, QString());
        for (int k = 1; k <= n; ++k) {
            const int row = k + 1;
            grid->setCells(MonthCodeCol, row, QStringLiteral("C%1").arg(k));
            grid->setCells(0, row, QStringLiteral("社員%1").arg(k));
            grid->setCells(1, row, QStringLiteral("1"));
            grid->setCells(13, row, QString::number(k));
            grid->setCells(17, row, QString::number(k * 1000));
        }
        // A fixed figure, not the sum of the items, so a printout that added up the rows itself
        // would show. The word 合計 is not set here either: it comes from the print routine.
        grid->setCells(13, 1, QStringLiteral("-2.5"));
    }

    // The item lines of a page: the texts at the code column.
    static QStringList codes(const DrawnPage &page)
    {
        QStringList out;
        // Codes are printed at the left edge; the letter keeps other texts at that edge out of the
        // count.
        for (const DrawnItem &i : page.ofKind(DrawnItem::Text))
            if (std::abs(i.pos.x()) < 1 && i.text.startsWith(u'C'))
                out << i.text.trimmed();
        return out;
    }
};

TEST_F(SummaryReportListTest, MonthSummaryPagesOnBothPapers)
{
    buildReportShop();
    TfmSmtable *s = openTab(1);
    ASSERT_NE(s, nullptr);
    chooseActual(s, 1, true);
    // Without the caption and total rows. There must be real items before the shop's own list is
    // worth reading.
    const int employees = s->TukiGrid->RowCount() - 2;
    ASSERT_GT(employees, 0);
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("月集計表【実績】A4横")));
    ASSERT_EQ(prev().pageCount(), 1);
    EXPECT_EQ(prev().Title(), QStringLiteral("月集計表【実績】Ａ４横"));
    EXPECT_EQ(prev().ZoomScale(), 50);
    const QString file = printedPdf();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(pdfInfo(file).contains(QStringLiteral("月集計表【実績】Ａ４横")));
    const QString text = pdfText(file);
    for (const char *expected : {"2024年度 月集計表", "事業所名：ベロ食堂", "期間：【実績】2024/5/1", "作成日：2024年5月20日",
             "Page: 1/ 1", "E001", "青木", "日中勤務", "合計"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    const DrawnPage first = drawnPage(prev(), 1);
    const DrawnItem *code = startingWith(first, QStringLiteral("E001"));
    ASSERT_NE(code, nullptr);
    EXPECT_NEAR(code->pos.y(), 290, 1);
    EXPECT_TRUE(hasRule(first, 0, 270, 2730, 270, 2 * px(3)));
    EXPECT_TRUE(lineHas(first, 160, QStringLiteral("出勤")));

    // Planned: the actual-only captions are dashes.
    ASSERT_TRUE(s->PrintMonthSummary(false, false));
    const QStringList captions = line(drawnPage(prev(), 1), 160);
    EXPECT_FALSE(captions.contains(QStringLiteral("出勤")));
    EXPECT_EQ(captions.count(QStringLiteral("-")), 4) << captions.join(u'|').toStdString();

    const struct
    {
        int items;
        bool a3;
        // Expected items on each page, so its size is also the page count. The pairs lie on both
        // sides of a full page: 30 lines on A4 landscape, 70 on A3 portrait. No items still give
        // one page.
        QList<int> perPage;
    } cases[] = {{30, false, {30}}, {31, false, {30, 1}}, {70, true, {70}}, {71, true, {70, 1}}, {0, false, {0}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.items);
        fillGrid(s->TukiGrid, c.items);
        ASSERT_TRUE(s->PrintMonthSummary(true, c.a3));
        ASSERT_EQ(prev().pageCount(), c.perPage.size());
        for (int p = 1; p <= prev().pageCount(); ++p) {
            const DrawnPage page = drawnPage(prev(), p);
            // Numbers are padded to two places, as in "Page: 1/ 2".
            EXPECT_NE(page.findText(QStringLiteral("Page:%1/%2").arg(p, 2).arg(c.perPage.size(), 2)), nullptr);
            EXPECT_EQ(codes(page).size(), c.perPage.at(p - 1)) << codes(page).join(u'|').toStdString();
            // The total line on page 1 only.
            EXPECT_EQ(trimmed(page, QStringLiteral("合計")) != nullptr, p == 1);
            // Later pages have no total line, so their items start 60 higher.
            const int top = p == 1 ? 290 : 230;
            if (c.perPage.at(p - 1) > 0) {
                const DrawnItem *firstCode = startingWith(page, QStringLiteral("C"));
                ASSERT_NE(firstCode, nullptr);
                EXPECT_NEAR(firstCode->pos.y(), top, 1);
            }
            // A 1-pixel rule under every tenth line.
            const int lines = c.perPage.at(p - 1);
            // On page 1 the tenth line is at 290 + 50 * 9 = 740 and its rule 40 below, at 780.
            for (int k = 10; k <= lines; k += 10)
                EXPECT_TRUE(hasRule(page, 0, top + 50 * (k - 1) + 40, 2730, top + 50 * (k - 1) + 40, px(1))) << k;
            // None under the eleventh place, so the rules really come at every tenth line and not
            // under each one.
            EXPECT_FALSE(hasRule(page, 0, top + 50 * 10 + 40, 2730, top + 50 * 10 + 40, px(1)));
        }
    }
    // Figures: the total line's minus sign, blanks for zero.
    fillGrid(s->TukiGrid, 2);
    ASSERT_TRUE(s->PrintMonthSummary(true, false));
    const DrawnPage page = drawnPage(prev(), 1);
    EXPECT_EQ(line(page, 225), QStringList({"合計", "-2.50"}));
    // Cells 1, 13 and 17 were set to 1, 1 and 1000: days print as a whole number, hours with two
    // decimals, wages with a thousands separator.
    EXPECT_EQ(line(page, 290), QStringList({"C1", "社員1", "1", "1.00", "1,000"}));
}

// The name decides whether an item prints, but not whether it takes up a line.
TEST_F(SummaryReportListTest, YearSummaryKeepsTheLineOfAnEmptyName)
{
    buildReportShop();
    TfmSmtable *s = openTab(3);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("年集計表【予定】A3縦")));
    EXPECT_EQ(prev().Title(), QStringLiteral("年集計表【予定】Ａ３縦"));
    DrawnPage page = drawnPage(prev(), 1);
    EXPECT_NE(page.findText(QStringLiteral("2024年度 年集計表")), nullptr);
    EXPECT_NE(page.findText(QStringLiteral("期間：【予定】2024/4/1～2025/3/31")), nullptr);
    EXPECT_NE(trimmed(page, QStringLiteral("合計")), nullptr);
    EXPECT_NEAR(trimmed(page, QStringLiteral("合計"))->pos.x(), 70, 1);
    fillGrid(s->YearGrid, 12);
    // Row 3 is item 2. Its code C2 is still in the grid, so the blank line at 340 shows that the
    // code goes unprinted too.
    s->YearGrid->setCells(0, 3, QString()); // the second item without a name
    ASSERT_TRUE(s->PrintYearSummary(true, false));
    page = drawnPage(prev(), 1);
    EXPECT_EQ(line(page, 290).mid(0, 2), QStringList({"C1", "社員1"}));
    EXPECT_EQ(line(page, 340), QStringList());
    EXPECT_EQ(line(page, 390).mid(0, 2), QStringList({"C3", "社員3"}));
    // The tenth place counts the empty line.
    EXPECT_TRUE(hasRule(page, 0, 290 + 50 * 9 + 40, 2730, 290 + 50 * 9 + 40, px(1)));
}

// Twelve month rows run from April to March, 60 apart from 427, with the total in the thirteenth
// place.
TEST_F(SummaryReportListTest, MonthlySummaryOfOneAndOfEveryEmployee)
{
    buildReportShop();
    TfmSmtable *s = openTab(2);
    ASSERT_NE(s, nullptr);
    chooseItem(s->ComboBox5, QStringLiteral("青木"));
    chooseActual(s, 2, true);
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("月次集計表【実績】A4横")));
    ASSERT_EQ(prev().pageCount(), 1);
    EXPECT_EQ(prev().Title(), QStringLiteral("月次集計表【実績】Ａ４横"));
    const QString file = printedPdf();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(pdfInfo(file).contains(QStringLiteral("月次集計表【実績】Ａ４横")));
    DrawnPage page = drawnPage(prev(), 1);
    EXPECT_NE(page.findText(QStringLiteral("2024年度 月次集計表")), nullptr);
    // Separates March, read at 427 + 660 = 1087, from the total at 1147.
    EXPECT_TRUE(hasRule(page, 0, 1130, 2730, 1130, 2 * px(3)));
    EXPECT_TRUE(lineHas(page, 365, QStringLiteral("出勤")));
    // April (one day), May, and the year's total.
    EXPECT_EQ(line(page, 427), QStringList({"4 月", "1", "1", "4.00", "4.00", "4,000", "300", "4,000"}));
    EXPECT_EQ(line(page, 487).mid(0, 5), QStringList({"5 月", "4", "4", "1", "1"}));
    // A month without days keeps its row and shows just its label.
    EXPECT_EQ(line(page, 427 + 60 * 11), QStringList({"3 月"}));
    EXPECT_EQ(line(page, 427 + 60 * 12).first(), QStringLiteral("合計"));

    // Every employee gets a page; the table returns to its row.
    dm1->tbEmployee->setRecNo(3);
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("月次集計表【予定】A4横（全員）")));
    // Unlike the attendance reports, which skip employees without days, this one gives a page to
    // every row of the table.
    EXPECT_EQ(prev().pageCount(), dm1->tbEmployee->recordCount());
    EXPECT_EQ(dm1->tbEmployee->recNo(), 3);
    EXPECT_TRUE(lineHas(drawnPage(prev(), 5), 162, QStringLiteral("E005　未登録")));
    EXPECT_FALSE(fmProgBar->isVisible());

    // With nobody chosen the single report returns false. The run over everyone does not depend on
    // the choice and goes on to throw for want of a printer, with the progress bar hidden again.
    s->ComboBox5->setCurrentIndex(-1);
    EXPECT_FALSE(s->PrintEmployeeMonthlySummary(true));
    PdfPrinterScope none(false);
    EXPECT_THROW(s->PrintEmployeeMonthlySummaryAll(true), EPrevError);
    EXPECT_FALSE(fmProgBar->isVisible());
}

// With these closing settings the year's first period starts in March 2024, yet its row must read
// 4 月, as must the rest of the year stay April to March. Labels taken from the start of a period
// would all be one month early.
TEST_F(SummaryReportListTest, MonthlyLabelsOfPeriodsNamedByTheirEnd)
{
    buildReportShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET SimeMode = 1, SimeDate = 3")); });
    TfmSmtable *s = openTab(2);
    ASSERT_NE(s, nullptr);
    chooseItem(s->ComboBox5, QStringLiteral("青木"));
    ASSERT_TRUE(s->PrintEmployeeMonthlySummary(false));
    const DrawnPage page = drawnPage(prev(), 1);
    const DrawnItem *period = startingWith(page, QStringLiteral("期間：【予定】2024/3/"));
    ASSERT_NE(period, nullptr) << page.texts().join(u'|').toStdString();
    EXPECT_EQ(line(page, 427).first(), QStringLiteral("4 月"));
    EXPECT_EQ(line(page, 427 + 60 * 11).first(), QStringLiteral("3 月"));
    EXPECT_EQ(line(page, 427 + 60 * 12).first(), QStringLiteral("合計"));
    // This is a planned summary, so a dash stands in the caption row where the actual one has 出勤.
    EXPECT_TRUE(lineHas(page, 365, QStringLiteral("-")));
}

} // namespace
