/*
 * Prints a two-page document through TPrevX and compares what the reader returns with the
 * coordinates, fonts and colours that went in. The same drawing runs in both map modes and with
 * different margins, always against the same expected page positions. Map mode and margins are set
 * before BeginDocument, and the pages are read after EndDocument.
 */
#include "controls/PrevX.h"

#include "support/DrawnPages.h"
#include "support/PrintTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The drawn-page reader gives back what a report drew, where it drew it, in
// its own page units: the ground the report tests stand on.
TEST(DrawnPagesTest, ReportDrawingReadsBackInPageUnits)
{
    PdfPrinterScope printer;
    struct Case
    {
        // Low mode has the smaller tolerance because half a printer pixel is a smaller share of
        // its coarser unit.
        TPrevMapModes mode;
        int marginLeft;
        int marginTop;
        double tolerance; // half a printer pixel in page units, and a little
    } cases[] = {
        {pmmHi, 0, 0, 0.3},
        {pmmHi, 120, 45, 0.3},
        {pmmLo, 10, 5, 0.05},
    };
    for (const Case &c : cases) {
        // Labels a failure with mode and left margin in one number; the margins stay below 1000,
        // so the two cannot run together.
        SCOPED_TRACE(int(c.mode) * 1000 + c.marginLeft);
        TPrevX prev;
        prev.SetMapMode(c.mode);
        prev.SetMarginLeft(c.marginLeft);
        prev.SetMarginTop(c.marginTop);
        prev.BeginDocument();
        TPrevCanvas &canvas = *prev.GetPageCanvas();
        canvas.Font = QFont(QStringLiteral("ＭＳ ゴシック"), 10);
        canvas.Brush = Qt::NoBrush;
        // Drawn before "No." although it stands to its right, so drawing order and left-to-right
        // order differ and both can be checked.
        prev.TextOut(100, 200, QStringLiteral("氏名"));
        prev.TextOut(40, 200, QStringLiteral("No."));
        canvas.Pen = QPen(Qt::red, 3);
        prev.MoveTo(100, 500);
        prev.LineTo(900, 500);
        canvas.Brush = QBrush(Qt::blue);
        prev.FillRect(100, 300, 600, 400);
        canvas.Font = QFont(QStringLiteral("ＭＳ ゴシック"), 8);
        prev.TextOutEx(300, 700, 90, 100, QStringLiteral("縦書"));
        canvas.Font = QFont(QStringLiteral("@ＭＳ ゴシック"), 8);
        canvas.Brush = Qt::NoBrush;
        prev.TextOut(1000, 700, QStringLiteral("縦ab"));
        prev.NewPage();
        prev.TextOut(0, 0, QStringLiteral("2ページ"));
        prev.EndDocument();

        const QList<DrawnPage> pages = drawnPages(prev);
        ASSERT_EQ(pages.size(), 2);
        const DrawnPage &first = pages.at(0);
        EXPECT_EQ(first.texts(),
            (QStringList {QStringLiteral("氏名"), QStringLiteral("No."), QStringLiteral("縦書"), QStringLiteral("縦"),
                QStringLiteral("a"), QStringLiteral("b")}));
        // The band from 190 to 210 takes in both texts at y 200 and returns them by x: 40 before
        // 100.
        EXPECT_EQ(first.textsInRow(190, 210), (QStringList {QStringLiteral("No."), QStringLiteral("氏名")}));

        const DrawnItem *name = first.findText(QStringLiteral("氏名"));
        ASSERT_TRUE(name);
        // The position is the one passed to TextOut; a left margin of 120 does not turn 100 into
        // 220.
        EXPECT_NEAR(name->pos.x(), 100, c.tolerance);
        EXPECT_NEAR(name->pos.y(), 200, c.tolerance);
        EXPECT_NEAR(name->fontPoints, 10, 0.1);
        EXPECT_EQ(name->angle, 0);
        EXPECT_EQ(name->color, QColor(Qt::black));

        // Exactly one line: the filled rectangle must not add its edges as lines.
        const QList<DrawnItem> lines = first.ofKind(DrawnItem::Line);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_NEAR(lines.at(0).line.x1(), 100, c.tolerance);
        EXPECT_NEAR(lines.at(0).line.x2(), 900, c.tolerance);
        EXPECT_NEAR(lines.at(0).line.y1(), 500, c.tolerance);
        EXPECT_EQ(lines.at(0).color, QColor(Qt::red));
        EXPECT_GT(lines.at(0).penWidth, 0);

        const QList<DrawnItem> rects = first.ofKind(DrawnItem::Rect);
        ASSERT_FALSE(rects.isEmpty());
        // The number of rectangles is left open; the fill is taken as the last one.
        const QRectF fill = rects.last().rect;
        EXPECT_NEAR(fill.left(), 100, c.tolerance);
        EXPECT_NEAR(fill.top(), 300, c.tolerance);
        // QRectF's right is left plus width, so 600 is expected without the one-pixel offset of
        // QRect.
        EXPECT_NEAR(fill.right(), 600, c.tolerance);
        EXPECT_NEAR(fill.bottom(), 400, c.tolerance);
        EXPECT_EQ(rects.last().brush.color(), QColor(Qt::blue));

        const DrawnItem *turned = first.findText(QStringLiteral("縦書"));
        ASSERT_TRUE(turned);
        // The angle is the 90 given to TextOutEx.
        EXPECT_EQ(turned->angle, 90);
        EXPECT_NEAR(turned->fontPoints, 8, 0.1);

        // A vertical font's run comes char by char along its line: at
        // escapement 0 the full-width glyphs lie on their side, the
        // single-byte ones stand as in a horizontal font.
        const DrawnItem *sideways = first.findText(QStringLiteral("縦"));
        ASSERT_TRUE(sideways);
        EXPECT_EQ(sideways->angle, 90);
        const DrawnItem *latin = first.findText(QStringLiteral("a"));
        ASSERT_TRUE(latin);
        EXPECT_EQ(latin->angle, 0);
        const DrawnItem *second = pages.at(1).findText(QStringLiteral("2ページ"));
        ASSERT_TRUE(second);
        EXPECT_NEAR(second->pos.x(), 0, c.tolerance);
        EXPECT_NEAR(second->pos.y(), 0, c.tolerance);
    }
    // Without a document there is no page to read, and the result is an empty page.
    EXPECT_TRUE(drawnPage(TPrevX(), 1).items.isEmpty());
}

} // namespace
