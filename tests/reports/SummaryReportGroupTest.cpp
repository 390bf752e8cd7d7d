/*
 * Checks the pattern, section and affiliation lists by printing the group grids and reading the
 * recorded pages back. Two sources feed them: the shop's own data for titles, captions and
 * periods, and fillGrid for exact row counts and figures. fillGrid overwrites the screen's grid in
 * place, so the print method has to follow it directly, before anything reloads the grid. Item
 * rows are then found by height, the first at 290 and the next ones 50 apart.
 */
#include "SummaryReportFixture.h"

#include "controls/StrGridEx.h"

namespace {

// パターン, 部門 and 所属集計表: the group grids as lists.
class SummaryReportGroupTest : public SummaryReportFixture
{
protected:
    // n item rows "P<k>" with k days, -k hours in class 1 and a long note.
    static void fillGrid(TStrGridEx *grid, int n)
    {
        // Row 0 holds the captions and row 1 the total, so item k goes to row k + 1. The grid
        // never shrinks below one item row, and the captions are left alone by the clearing.
        grid->setRowCount(std::max(3, n + 2));
        for (int row = 1; row < grid->RowCount(); ++row)
            for (int c = 0; c < grid->ColCount(); ++c)
                grid->setCells(c, row, QString());
        for (int k = 1; k <= n; ++k) {
            grid->setCells(0, k + 1, QStringLiteral("P%1").arg(k));
            grid->setCells(1, k + 1, QString::number(k));
            grid->setCells(3, k + 1, QString::number(-k));
            // Only a grid with a column 12 gets the note. It is 50 characters long, more than the
            // 40 the list prints, so the cut can be seen.
            if (grid->ColCount() > 12)
                grid->setCells(12, k + 1, QStringLiteral("%1").arg(k).leftJustified(50, u'x'));
        }
    }
    static int itemLines(const DrawnPage &page)
    {
        int n = 0;
        // The position matters as well as the letter, since the "Page:" text also starts with P.
        for (const DrawnItem &i : page.ofKind(DrawnItem::Text))
            if (std::abs(i.pos.x() - 10) < 1 && i.text.startsWith(u'P'))
                ++n;
        return n;
    }
};

TEST_F(SummaryReportGroupTest, EveryNameRecordsItsReport)
{
    buildReportShop();
    TfmSmtable *s = openTab(0);
    ASSERT_NE(s, nullptr);
    const QStringList names = ReportDispatch::reportNames();
    const qsizetype first = names.indexOf(QStringLiteral("出勤表【予定】A4横"));
    const qsizetype last = names.indexOf(QStringLiteral("所属集計表【実績】A4横"));
    // Pins the size of the block between the two names, so a report added or dropped inside it
    // fails here before the loop runs.
    ASSERT_EQ(last - first + 1, 28);
    for (qsizetype i = first; i <= last; ++i) {
        // Names the report in a failure message; the EXPECTs let the remaining ones run.
        SCOPED_TRACE(names.at(i).toStdString());
        EXPECT_TRUE(ReportDispatch::hasRoutine(names.at(i)));
        EXPECT_TRUE(ReportDispatch::runReport(names.at(i)));
        EXPECT_GE(prev().pageCount(), 1);
    }
}

TEST_F(SummaryReportGroupTest, SectionAndAffiliationLists)
{
    buildReportShop();
    TfmSmtable *s = openTab(5);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("部門集計表【予定】A4横")));
    EXPECT_EQ(prev().Title(), QStringLiteral("部門集計【予定】Ａ４横"));
    EXPECT_EQ(prev().ZoomScale(), 60);
    const QString file = printedPdf();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(pdfInfo(file).contains(QStringLiteral("部門集計【予定】Ａ４横")));
    const QString text = pdfText(file);
    for (const char *expected : {"2024年5月度 部門集計表", "ベロ食堂", "期間：【予定】2024/5/1", "Page: 1/ 1", "本店", "合計"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    const DrawnPage page = drawnPage(prev(), 1);
    const QStringList captions = line(page, 160);
    EXPECT_EQ(captions.first(), QStringLiteral("部門"));
    EXPECT_TRUE(captions.contains(QStringLiteral("日給・時給"))) << captions.join(u'|').toStdString();
    // 日中勤務時 takes 10 bytes, so the cut would fall inside 時 and leaves the 8 bytes before it.
    EXPECT_TRUE(captions.contains(QStringLiteral("日中勤務"))); // cut to 9 bytes
    EXPECT_NEAR(trimmed(page, QStringLiteral("合計"))->pos.x(), 60, 1);

    // Figures: zero blank, minus signs kept, names printed whole.
    fillGrid(s->StrGridEx1, 2);
    ASSERT_TRUE(s->PrintSectionSummary(true));
    // Item 1 holds 1 day and -1 hours; its other cells are empty and line() leaves them out.
    EXPECT_EQ(line(drawnPage(prev(), 1), 290), QStringList({"P1", "1", "-1.00"}));

    s = openTab(6);
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("所属集計表【実績】A4横")));
    EXPECT_EQ(prev().Title(), QStringLiteral("所属集計【実績】Ａ４横"));
    const DrawnPage belong = drawnPage(prev(), 1);
    EXPECT_NE(belong.findText(QStringLiteral("2024年5月度 所属集計表")), nullptr);
    EXPECT_EQ(line(belong, 160).first(), QStringLiteral("所属"));
}

TEST_F(SummaryReportGroupTest, PatternListPagesAndNotes)
{
    buildReportShop();
    TfmSmtable *s = openTab(4);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("パターン集計表【実績】A3縦")));
    EXPECT_EQ(prev().Title(), QStringLiteral("パターン集計表【実績】Ａ３縦"));
    DrawnPage page = drawnPage(prev(), 1);
    EXPECT_EQ(line(page, 0).join(u' '), QStringLiteral("2024年5月度 パターン集計表"));
    EXPECT_EQ(line(page, 160).first(), QStringLiteral("勤務区分"));
    EXPECT_EQ(line(page, 160).last(), QStringLiteral("備考"));

    // 70 items just fill an A3 page; the 71st opens a second one, which carries the page number
    // but no total.
    for (const auto &[items, pages] : {std::pair {70, 1}, std::pair {71, 2}}) {
        fillGrid(s->PatternGrid, items);
        ASSERT_TRUE(s->PrintPatternSummary(true, true));
        ASSERT_EQ(prev().pageCount(), pages);
        EXPECT_EQ(itemLines(drawnPage(prev(), 1)), 70);
        if (pages == 2) {
            const DrawnPage second = drawnPage(prev(), 2);
            EXPECT_EQ(itemLines(second), 1);
            EXPECT_EQ(trimmed(second, QStringLiteral("合計")), nullptr);
            EXPECT_NE(second.findText(QStringLiteral("Page: 2/ 2")), nullptr);
        }
    }
    // A4: 30 lines; a row without a name keeps its line; notes cut at 40.
    fillGrid(s->PatternGrid, 3);
    // Row 3 is item 2. Its figures stay in the grid, yet nothing prints at 340, and P3 keeps its
    // place at 290 + 2 * 50 = 390.
    s->PatternGrid->setCells(0, 3, QString());
    ASSERT_TRUE(s->PrintPatternSummary(false, false));
    EXPECT_EQ(prev().Title(), QStringLiteral("パターン集計表【予定】Ａ４横"));
    page = drawnPage(prev(), 1);
    EXPECT_EQ(line(page, 340), QStringList());
    const QStringList third = line(page, 390);
    EXPECT_EQ(third.first(), QStringLiteral("P3"));
    EXPECT_EQ(third.last(), QStringLiteral("3").leftJustified(40, u'x'));
}

} // namespace
