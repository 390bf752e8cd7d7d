/*
 * Checks the layout rules of the shift paper as plain numbers and, where something is drawn,
 * through the items the preview has recorded. The time bar tests follow one path: planned slot
 * codes become display codes, those become runs, and the runs become boxes on a scale that starts
 * at 710. The page tests give row keys and line rules to layoutRows and compare the page and line
 * that the rows get. The drawing tests keep a PdfPrinterScope alive around the preview and read a
 * page back after EndDocument.
 */
#include "controls/ShiftPaper.h"
#include "controls/PrevX.h"
#include "platform/Codec.h"
#include "shiftplan/StSpecPrintKit.h"

#include "support/DrawnPages.h"
#include "support/PrintTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ShiftPaper;
using StSpecPrint::layoutRows;
using StSpecPrint::TLayoutRules;

// Builds the slot codes of a day from runs of first slot, last slot and code, both ends included.
// Slots outside the runs stay 0, which counts as nothing planned, and where runs overlap the later
// one wins. Indexes are used as given, so a run must stay inside the array.
TBarCodes codesOf(std::initializer_list<std::tuple<int, int, int>> runs)
{
    TBarCodes codes {};
    for (const auto &[first, last, code] : runs)
        for (int i = first; i <= last; ++i)
            codes[std::size_t(i)] = code;
    return codes;
}

TEST(ShiftPaperTest, ScaleFollowsThePrintAreaAndItsLabelsWrapWithLater)
{
    // A slot is a quarter hour, and the four valid areas share one width on paper: 15 × 4 × 24, 18
    // × 4 × 20, 24 × 4 × 15 and 30 × 4 × 12 all give 1440. The areas 4 and -1 are out of range and
    // give no hours, so the scale ends where it starts, at 710.
    struct Case
    {
        int printarea;
        int hours;
        int slot;
        int end;
    } cases[] = {{0, 15, 24, 710 + 1440}, {1, 18, 20, 710 + 1440}, {2, 24, 15, 710 + 1440}, {3, 30, 12, 710 + 1440},
        {4, 0, 0, 710}, {-1, 0, 0, 710}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.printarea);
        // The list holds the slot widths in the order of the areas, so area 2 takes 15.
        const TPaperScale s = paperScale(c.printarea, 710, {24, 20, 15, 12});
        EXPECT_EQ(s.hours, c.hours);
        EXPECT_EQ(s.slotWidth, c.slot);
        EXPECT_EQ(s.end(), c.end);
    }
    QStringList labels;
    // Starting at 8, offset 16 reaches hour 24 and prints as 0, and offset 29 gives 37 - 24 = 13.
    // Without wrapping, offset 20 stays 28.
    for (int h = 0; h < 30; ++h)
        labels << hourLabel(8, h, true);
    EXPECT_EQ(labels.join(QLatin1Char(',')),
        QStringLiteral("8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,0,1,2,3,4,5,6,7,8,9,10,11,12,13"));
    EXPECT_EQ(hourLabel(8, 20, false), QStringLiteral("28"));
}

TEST(ShiftPaperTest, BarRunsMergeInBelongModeAndStopAtTheScaleEnd)
{
    // The field shown is the number of slots on the paper, and a run is its code with first and
    // last slot, both included. With 72 slots the last index is 71, so a run from 60 to 80 is cut
    // to 60 to 71.
    struct Case
    {
        const char *name;
        TBarCodes planned;
        bool belongMode;
        int shown;
        QList<TBarRun> runs;
    } cases[] = {
        {"two posts merge into the affiliation", codesOf({{4, 7, 3}, {8, 11, 7}}), true, 72, {{2, 4, 11}}},
        {"a break splits the merged box", codesOf({{4, 7, 3}, {8, 9, 80}, {10, 11, 7}}), true, 72,
            {{2, 4, 7}, {80, 8, 9}, {2, 10, 11}}},
        {"time classes keep their code", codesOf({{4, 5, 81}, {6, 7, 3}}), true, 72, {{81, 4, 5}, {2, 6, 7}}},
        {"work posts stay apart in work mode", codesOf({{4, 7, 3}, {8, 11, 7}}), false, 72, {{3, 4, 7}, {7, 8, 11}}},
        {"a run past the shown slots is cut", codesOf({{60, 80, 3}}), false, 72, {{3, 60, 71}}},
        {"the last shown slot alone", codesOf({{71, 71, 3}}), false, 72, {{3, 71, 71}}},
        {"nothing planned", codesOf({}), false, 120, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // In affiliation mode displayCodes turns the work posts 3 and 7 into the affiliation code
        // 2 passed here and leaves 80 and 81 alone. barRuns then joins neighbours of equal code,
        // so the merging follows from the replacement, and the same plan in work mode stays two
        // runs.
        const QList<TBarRun> runs = barRuns(displayCodes(c.planned, c.belongMode, 2), c.shown);
        // The counts have to agree before the loop indexes both lists.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (int i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].code, c.runs[i].code);
            EXPECT_EQ(runs[i].first, c.runs[i].first);
            EXPECT_EQ(runs[i].last, c.runs[i].last);
        }
    }
}

TEST(ShiftPaperTest, TimeBarBoxesAndClippedLabelsOnPaper)
{
    PdfPrinterScope printer;
    TPrevX prev;
    prev.BeginDocument();
    // Area 1 shows 18 hours at 20 units a slot, so slot n starts at 710 + 20n.
    const TPaperScale scale = paperScale(1, 710, {24, 20, 15, 12});
    TBarBelong belong;
    belong.code = 2;
    // Colours are integers with red in the lowest byte, which is why 0x0000FF is expected below as
    // QColor(255, 0, 0).
    belong.brushColor = 0x00FF00;
    belong.fontColor = 0x0000FF;
    belong.name = QStringLiteral("キッチン");
    TBarStyle style;
    style.belongMode = true;
    // Two posts, a break, a post running past the scale end.
    drawTimeBar(
        prev, scale, 300, codesOf({{4, 7, 3}, {8, 11, 7}, {12, 13, 80}, {14, 15, 3}, {70, 90, 3}}), belong, style);
    prev.EndDocument();
    const DrawnPage page = drawnPage(prev, 1);
    QList<QRectF> boxes;
    for (const DrawnItem &i : page.ofKind(DrawnItem::Rect))
        boxes << i.rect;
    // Five runs go in and four boxes come out, because the posts 3 and 7 on slots 4 to 11 share
    // the affiliation.
    ASSERT_EQ(boxes.size(), 4);
    auto near = [](const QRectF &r, double l, double t, double right) {
        return std::abs(r.left() - l) < 1.5 && std::abs(r.top() - t) < 1.5 && std::abs(r.right() - right) < 3;
    };
    // Slots 4 to 11 span 710 + 4 × 20 = 790 to 710 + 12 × 20 = 950, since the right edge is the
    // start of the slot after the last. The box lies 20 below the row top of 300; the break box
    // lies 26 below it.
    EXPECT_TRUE(near(boxes[0], 790, 320, 950)) << boxes[0].left() << "," << boxes[0].top() << " " << boxes[0].right();
    EXPECT_TRUE(near(boxes[1], 950, 326, 990)) << boxes[1].top();
    EXPECT_TRUE(near(boxes[2], 990, 320, 1030));
    // Cut at the scale end (710 + 72 × 20).
    EXPECT_TRUE(near(boxes[3], 2110, 320, 2150)) << boxes[3].right();
    EXPECT_EQ(page.texts(),
        QStringList({QStringLiteral("キッチン"), QStringLiteral("休憩"), QStringLiteral("キッチン"),
            QStringLiteral("キッチン")}));
    const DrawnItem *label = page.findText(QStringLiteral("キッチン"));
    // The label starts 4 units inside its box at 790.
    EXPECT_NEAR(label->pos.x(), 794, 1.5);
    EXPECT_EQ(label->color, QColor(255, 0, 0));
    EXPECT_NEAR(label->fontPoints, 8, 0.3);
    EXPECT_NEAR(page.findText(QStringLiteral("休憩"))->fontPoints, 7, 0.3);
}

TEST(ShiftPaperTest, NotesWrapIntoWholeCharacters)
{
    const QString twentyTwo = QStringLiteral("あいうえおかきくけこさ"); // 22 bytes
    ASSERT_EQ(Codec::cp932Length(twentyTwo), 22);
    const QString longNote = QStringLiteral("明日は棚卸しのため早めに来てください。よろしく");
    const QStringList lines = wrapNote(longNote);
    ASSERT_GE(lines.size(), 2);
    // Wrapping text without blanks neither loses nor adds a character. The word case below
    // differs, because the blank at the break is dropped.
    EXPECT_EQ(lines.join(QString()), longNote);
    for (const QString &line : lines)
        EXPECT_FALSE(line.isEmpty());
    // The same lines every time, whatever the screen.
    EXPECT_EQ(wrapNote(longNote), lines);
    // A word that does not fit goes to the next line whole.
    const QStringList words = wrapNote(QStringLiteral("please call the supplier tomorrow morning"));
    ASSERT_GE(words.size(), 2);
    EXPECT_FALSE(words.at(0).endsWith(QLatin1Char(' ')));
    EXPECT_TRUE(QStringLiteral("please call the supplier tomorrow morning").startsWith(words.at(0)));
    EXPECT_FALSE(words.at(1).startsWith(QLatin1Char(' ')));
    // A surrogate pair stays whole.
    const QStringList emoji = wrapNote(QString(40, QChar(u'ア')) + QStringLiteral("𠮷𠮷𠮷"));
    // A line ending in a high surrogate would leave the other half of the character to the next
    // line, and neither half can be printed alone.
    for (const QString &line : emoji)
        EXPECT_FALSE(line.back().isHighSurrogate());
}

// Pages of rows without gaps as the daily layouts count them: page 1 from
// line 3, later pages from line 2, full at P + 1 (P = L - 2, or L - 3 for
// the attending-only pages that end one line early).
TLayoutRules dailyRules(int lines, bool endEarly)
{
    const int p = endEarly ? lines - 3 : lines - 2;
    return {3, 2, p + 1, lines - 1};
}

TEST(ShiftPaperTest, RowLayoutGivesTheDailyAndMonthPageCounts)
{
    struct Case
    {
        const char *name;
        TLayoutRules rules;
        int rows;
        int pages;
        int lastPageRows;
    } cases[] = {
        {"A4 landscape, 21 rows", dailyRules(24, false), 21, 1, 21},
        {"A4 landscape, 22 rows", dailyRules(24, false), 22, 2, 1},
        {"A4 landscape, 43 rows", dailyRules(24, false), 43, 2, 22},
        {"A3, 49 rows", dailyRules(52, false), 49, 1, 49},
        {"A3, 50 rows", dailyRules(52, false), 50, 2, 1},
        {"A4 portrait, 34 rows", dailyRules(37, false), 34, 1, 34},
        {"A4 portrait, 35 rows", dailyRules(37, false), 35, 2, 1},
        {"attending only, 21 rows fill page 1 to its end", dailyRules(24, true), 21, 1, 21},
        {"attending only, 22 rows", dailyRules(24, true), 22, 2, 2},
        {"attending only, 42 rows", dailyRules(24, true), 42, 2, 22},
        {"attending only, 43 rows", dailyRules(24, true), 43, 3, 2},
        {"attending only A3, 49 rows", dailyRules(52, true), 49, 1, 49},
        {"no rows", dailyRules(24, true), 0, 1, 0},
        {"month, 25 rows", {1, 1, 25, 25}, 25, 1, 25},
        {"month, 26 rows", {1, 1, 25, 25}, 26, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StSpecPrint::TRowLayout layout = layoutRows(QStringList(c.rows, QString()), false, c.rules);
        EXPECT_EQ(layout.pages, c.pages);
        // Rows on the last page are counted from their places, so an empty list gives 0 here
        // although the layout still reports one page.
        int last = 0;
        for (const auto &place : layout.rows) {
            EXPECT_LE(place.line, c.rules.hardLast);
            if (place.page == layout.pages)
                ++last;
        }
        EXPECT_EQ(last, c.lastPageRows);
    }
}

TEST(ShiftPaperTest, GroupGapsNeverOpenAPageNorTakeItsLastLine)
{
    const TLayoutRules rules = dailyRules(24, false); // rows on lines 3..23, later 2..23
    // Twenty rows of group A, then group B: the gap takes line 23, so the
    // first B row starts page 2 without a gap.
    QStringList keys = QStringList(20, QStringLiteral("A")) + QStringList(3, QStringLiteral("B"));
    StSpecPrint::TRowLayout layout = layoutRows(keys, true, rules);
    EXPECT_EQ(layout.rows[19].line, 22);
    EXPECT_EQ(layout.rows[20].page, 2);
    EXPECT_EQ(layout.rows[20].line, 2);
    EXPECT_EQ(layout.pages, 2);
    // Nineteen A rows: the gap on line 22, the B row on line 23.
    keys = QStringList(19, QStringLiteral("A")) + QStringList(1, QStringLiteral("B"));
    layout = layoutRows(keys, true, rules);
    EXPECT_EQ(layout.rows[19].page, 1);
    EXPECT_EQ(layout.rows[19].line, 23);
    EXPECT_EQ(layout.pages, 1);
    // Alternating groups: every row stays inside its frame, and the page
    // total is the pages used.
    keys.clear();
    for (int i = 0; i < 60; ++i)
        keys << QString::number(i % 2);
    layout = layoutRows(keys, true, rules);
    int lastPage = 0;
    for (const auto &place : layout.rows) {
        EXPECT_LE(place.line, 23);
        EXPECT_GE(place.line, place.page == 1 ? 3 : 2);
        lastPage = std::max(lastPage, place.page);
    }
    EXPECT_EQ(layout.pages, lastPage);
    // Gaps off: keys play no part.
    EXPECT_EQ(layoutRows(keys, false, rules).pages, 3);
}

} // namespace

namespace {

TEST(ShiftPaperTest, NotesOfMoreThan22BytesTakeTwoSmallLines)
{
    PdfPrinterScope printer;
    // The limit counts cp932 bytes: eleven kana make 22 and fit one 10-point line, 20 below the
    // row top. One more letter makes 23 and switches to 8-point lines at 8 and 38, even if the
    // text then needs just one of them.
    struct Case
    {
        QString note;
        QList<int> offsets; // below the row top
        double points;
    } cases[] = {
        {QStringLiteral("あいうえおかきくけこさ"), {20}, 10}, // 22 bytes
        {QStringLiteral("あいうえおかきくけこさa"), {8}, 8}, // 23 bytes, one wrapped line
        {QStringLiteral("明日は棚卸しのため早めに来てください。よろしくお願いします"), {8, 38},
            8}, // third line dropped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        TPrevX prev;
        prev.BeginDocument();
        StSpecPrint::drawNote(prev, 2320, 500, 10, c.note, Qt::blue);
        prev.EndDocument();
        const DrawnPage page = drawnPage(prev, 1);
        QList<int> offsets;
        for (const DrawnItem &i : page.ofKind(DrawnItem::Text)) {
            const int offset = qRound(i.pos.y() - 500);
            // One printed line may be recorded as several text runs, so a height is kept once.
            if (!offsets.contains(offset))
                offsets << offset;
            EXPECT_NEAR(i.fontPoints, c.points, 0.3);
            EXPECT_EQ(i.color, QColor(Qt::blue));
        }
        EXPECT_EQ(offsets, c.offsets);
    }
}

TEST(ShiftPaperTest, PlannedTimesAsTheTablesPrintThem)
{
    // Times are decimal hours, so 9.25 is 9:15, and hours after midnight run on past 24, as in
    // 26:30. A one-digit start hour gets a leading blank to line up with two-digit ones. With
    // collapse set, a post from 0 to 0 becomes a dash, while one with real times prints as usual.
    struct Case
    {
        QString start, end;
        bool collapse;
        QString text;
    } cases[] = {
        {QStringLiteral("9"), QStringLiteral("18"), false, QStringLiteral(" 9:00-18:00")},
        {QStringLiteral("9.25"), QStringLiteral("26.5"), false, QStringLiteral(" 9:15-26:30")},
        {QStringLiteral("0"), QStringLiteral("0"), true, QStringLiteral("-")}, // a second post without time
        {QStringLiteral("17"), QStringLiteral("22"), true, QStringLiteral("17:00-22:00")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StSpecPrint::plannedTimesText(c.start, c.end, c.collapse), c.text) << c.text.toStdString();
}

} // namespace
