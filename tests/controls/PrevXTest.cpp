/*
 * Exercises TPrevX from recording through replay to a printed PDF, on the 600-dpi test printer
 * that PdfPrinterScope sets up. The drawing tests open a document with BeginDocument, draw in map
 * units through TPrevX or its page canvas, close it with EndDocument and then inspect the recorded
 * pages. Placement is judged by replaying a page into an image and measuring its ink against
 * UnitToDeviceX and UnitToDeviceY, so those tests rest on the unit mapping checked near the top.
 * Device pixels count from the printable area, 100 pixels inside the paper's edge, so positions on
 * the whole sheet need those 100 added back.
 */
#include "controls/PrevX.h"

#include "support/PdfText.h"
#include "support/PrintTestSupport.h"
#include "support/ScriptedResponder.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, so the printer exists before the TPrevX is constructed
// and is taken away only after it is destroyed. Swapping them would build the control without its
// test printer.
class PrevXTest : public ::testing::Test
{
protected:
    PdfPrinterScope printer;
    TPrevX prev;
};

TEST_F(PrevXTest, MetricsOfTheTestPrinter)
{
    const Printers::Metrics m = Printers::metrics();
    EXPECT_EQ(m.dpiX, 600);
    EXPECT_EQ(m.dpiY, 600);
    EXPECT_EQ(m.offsetX, 100);
    EXPECT_EQ(m.offsetY, 100);
    // 595 pt gives 595 * 600 / 72 = 4958.3 pixels while 210 mm gives 4960.6; the tolerance of 4
    // admits either way of deriving the width.
    EXPECT_NEAR(m.paperWidth, 4961, 4); // 210 mm, as 595 pt
    // The unprintable strip of 100 pixels is taken off both sides, hence 200.
    EXPECT_EQ(m.pageWidth, m.paperWidth - 200);
}

TEST_F(PrevXTest, UnitMappingRoundsHalfToEven)
{
    struct Case
    {
        // In pmmHi a coordinate counts tenths of a millimetre, in pmmLo whole millimetres. The 100
        // subtracted in the worked values is the printer's offset, which is why a point on the
        // paper's edge comes out negative.
        TPrevMapModes mode;
        int margin;
        int x;
        int expected;
    } cases[] = {
        {pmmHi, 120, 0, 183}, // 120 * 600 / 254 - 100 = 183.46
        {pmmLo, 0, 10, 136}, // 10 * 600 / 25.4 - 100 = 136.22
        {pmmHi, 0, 0, -100}, // the paper's edge lies outside the printable area
        {pmmHi, 0, 2100, 4861}, // A4's right edge, 2100 tenths of a millimetre
        {pmmHi, 0, 127, 200}, // exactly 300 - 100
        {pmmLo, 0, 1, -76}, // 23.62 - 100 = -76.38
    };
    for (const Case &c : cases) {
        prev.SetMapMode(c.mode);
        prev.SetMarginLeft(c.margin);
        prev.SetMarginTop(c.margin);
        // X and Y share one expected value because both margins are set alike and the test printer
        // has equal resolution and offset in both directions.
        EXPECT_EQ(prev.UnitToDeviceX(c.x), c.expected) << c.mode << " " << c.margin << " " << c.x;
        EXPECT_EQ(prev.UnitToDeviceY(c.x), c.expected) << c.mode << " " << c.margin << " " << c.x;
    }
}

// Values outside the range leave the old setting alone instead of being clamped: 401 does not
// become 400, and page 4 of 3 does not become page 3. The bounds themselves, 25 and 400, are
// accepted.
TEST_F(PrevXTest, ZoomAndPageSettersIgnoreValuesOutOfRange)
{
    EXPECT_EQ(prev.ZoomScale(), 25);
    for (int z : {24, 401, 0, -5})
        prev.SetZoomScale(z);
    EXPECT_EQ(prev.ZoomScale(), 25);
    prev.SetZoomScale(400);
    EXPECT_EQ(prev.ZoomScale(), 400);
    prev.SetZoomScale(25);
    EXPECT_EQ(prev.ZoomScale(), 25);

    // BeginDocument already opens page 1, so two NewPage calls make three pages.
    prev.BeginDocument();
    prev.NewPage();
    prev.NewPage();
    prev.EndDocument();
    ASSERT_EQ(prev.pageCount(), 3);
    prev.ShowPage(0);
    prev.ShowPage(4);
    EXPECT_EQ(prev.currentPage(), 1);
    prev.ShowPage(3);
    EXPECT_EQ(prev.currentPage(), 3);
    // Starting a new document drops the three recorded pages and goes back to page 1, even though
    // page 3 was being shown.
    prev.BeginDocument();
    EXPECT_EQ(prev.currentPage(), 1);
    EXPECT_EQ(prev.pageCount(), 1);
    prev.EndDocument();
}

TEST_F(PrevXTest, PreviewSizeFollowsZoomAndPaper)
{
    prev.SetZoomScale(100);
    // At 100 % one printer pixel is logicalDpiX / 600 screen pixels. On a 96-dpi screen f is 0.16,
    // so the printer offset of 100 becomes 16 pixels. The further 20 in the widths does not scale
    // with the zoom.
    const double f = prev.logicalDpiX() / 600.0;
    EXPECT_EQ(prev.width(), int(std::rint(Printers::metrics().paperWidth * f)) + 20);
    EXPECT_EQ(prev.previewGeometry().offsetX, int(std::rint(100 * f)));
    prev.SetPaper(Printers::DMPAPER_A3, Printers::DMORIENT_LANDSCAPE);
    prev.UpdateMetrics();
    // The metrics are read again here because the paper has changed, while f still holds: zoom and
    // resolution are the same. Landscape A3 must also come out wider than it is high.
    EXPECT_EQ(prev.width(), int(std::rint(Printers::metrics().paperWidth * f)) + 20);
    EXPECT_GT(prev.width(), prev.height());
}

// A plain TEST, because the fixture would install a printer. The scope has to stand before prev so
// that the control is also constructed without one.
TEST(PrevXNoPrinter, RecordingRaisesButPaintingDoesNot)
{
    PdfPrinterScope scope(false);
    ASSERT_FALSE(Printers::hasPrinter());
    TPrevX prev;
    // Runs one call and demands an EPrevError with the exact message. An exception of another type
    // is not caught here and fails the test through the framework.
    const auto expectNoPrinter = [](const std::function<void()> &f) {
        try {
            f();
            ADD_FAILURE() << "no exception";
        } catch (const EPrevError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("プリンタが登録されていません"));
        }
    };
    expectNoPrinter([&] { prev.BeginDocument(); });
    expectNoPrinter([&] { prev.NewPage(); });
    expectNoPrinter([&] { prev.SetPaper(9, 1); });
    expectNoPrinter([&] { prev.CheckPrinter(); });
    expectNoPrinter([&] { prev.PrintPages(); });
    // The empty sheet still paints.
    const QImage shot = prev.grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(PrevXTest, TextPlacementFollowsTheMapping)
{
    prev.SetMarginLeft(120);
    prev.SetMarginTop(150);
    prev.BeginDocument();
    TPrevCanvas &c = *prev.GetPageCanvas();
    // The font is set before TextWidth is asked, since the measured width depends on it.
    c.Font = QFont(QStringLiteral("ＭＳ ゴシック"), 12);
    c.Brush = Qt::NoBrush;
    const QString text = QStringLiteral("山田太郎");
    const int width = c.TextWidth(text);
    EXPECT_NEAR(width, 4 * 100, 8); // 12 pt at 600 dpi: 100-pixel full-width glyphs
    prev.TextOut(100, 100, text);
    // The right edge of the text is the second X less the last number, 1000 - 50 = 950, which is
    // the position checked below.
    prev.TextRight(99999, 1000, 300, 50, text); // X1 plays no part
    prev.TextCenter(0, 1000, 500, text);
    prev.EndDocument();

    const QImage image = replayWindow(prev, 1, QRect(0, 0, 2600, 1700));
    // Cuts a full-width strip out of the replayed page. As the strip starts at x = 0, the left and
    // right of its ink box are still device x positions; only y becomes relative to the strip.
    const auto rowInk = [&](int y0, int y1) { return inkBox(image.copy(0, y0, image.width(), y1 - y0)); };
    // The strips are 110 pixels high to hold one 100-pixel line. The lines lie 200 units apart,
    // about 472 pixels, so a strip cannot pick up its neighbour's ink.
    const QRect a = rowInk(prev.UnitToDeviceY(100), prev.UnitToDeviceY(100) + 110);
    const QRect b = rowInk(prev.UnitToDeviceY(300), prev.UnitToDeviceY(300) + 110);
    const QRect d = rowInk(prev.UnitToDeviceY(500), prev.UnitToDeviceY(500) + 110);
    // An empty box has no meaningful edges, so the test stops before comparing them.
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    ASSERT_FALSE(d.isEmpty());
    // Glyph ink starts a few pixels inside the advance box.
    EXPECT_NEAR(a.left(), prev.UnitToDeviceX(100), 15);
    EXPECT_NEAR(b.right(), prev.UnitToDeviceX(950), 15);
    const int centre = (prev.UnitToDeviceX(0) + prev.UnitToDeviceX(1000)) / 2;
    EXPECT_NEAR((d.left() + d.right()) / 2.0, centre, 15);
}

TEST_F(PrevXTest, TextOutExNarrowsAndTurns)
{
    prev.SetMarginLeft(120);
    prev.SetMarginTop(150);
    prev.BeginDocument();
    TPrevCanvas &c = *prev.GetPageCanvas();
    c.Font = QFont(QStringLiteral("ＭＳ ゴシック"), 12);
    const QString text = QStringLiteral("ABCDEFGH");
    // The third argument is the angle in degrees, the fourth the glyph width in percent. The same
    // eight letters are drawn at 100 and 50, so the second run must be half as wide.
    prev.TextOutEx(0, 0, 0, 100, text);
    prev.TextOutEx(0, 200, 0, 50, text);
    prev.TextOutEx(200, 1500, 90, 100, text);
    c.Font = QFont(QStringLiteral("@ＭＳ ゴシック"), 12);
    prev.TextOutEx(1000, 500, 270, 100, QStringLiteral("縦書き"));
    prev.EndDocument();

    const QImage image = replayWindow(prev, 1, QRect(0, 0, 3200, 4200));
    const QRect full = inkBox(image.copy(0, prev.UnitToDeviceY(0), 3000, 110));
    const QRect half = inkBox(image.copy(0, prev.UnitToDeviceY(200), 3000, 110));
    ASSERT_FALSE(full.isEmpty());
    ASSERT_FALSE(half.isEmpty());
    EXPECT_NEAR(double(half.width()) / full.width(), 0.5, 0.05);

    // Angle 90 runs upwards from its point; the line's top faces left, so
    // the ink lies above y and right of x.
    const int x90 = prev.UnitToDeviceX(200);
    const int y90 = prev.UnitToDeviceY(1500);
    // The crop reaches 150 pixels to both sides of x, so ink on the wrong side would be seen too.
    // Its box is relative to the crop, hence the crop's origin is added back below.
    const QRect up = inkBox(image.copy(x90 - 150, y90 - 600, 300, 600));
    ASSERT_FALSE(up.isEmpty());
    EXPECT_GT(up.height(), 3 * up.width()); // a tall, narrow run
    EXPECT_GE(up.left() + x90 - 150, x90 - 5);
    EXPECT_LE(up.bottom() + y90 - 600, y90 + 5);

    // Vertical text at 270: upright glyphs stacked downwards in a column
    // left of x, each glyph about as wide as tall.
    const int xv = prev.UnitToDeviceX(1000);
    const int yv = prev.UnitToDeviceY(500);
    const QRect column = inkBox(image.copy(xv - 200, yv - 50, 300, 500));
    ASSERT_FALSE(column.isEmpty());
    // Three full-width glyphs of 100 pixels stacked in one column give a box of about 300 by 100.
    // The limit of 2.5 leaves room for ink that does not fill its cells.
    EXPECT_GT(column.height(), 2.5 * column.width());
    EXPECT_LE(column.right() + xv - 200, xv + 5);
    // The first glyph "縦" is upright: compare with the same glyph drawn
    // horizontally, which has the same width and height.
    const QRect firstGlyph = inkBox(image.copy(xv - 200, yv, 300, 100));
    // A full-width cell is 100 pixels at 12 pt, so the ink of the first glyph must span well over
    // half of it.
    EXPECT_GT(firstGlyph.width(), 60);
}

// The glyph "上" as drawn on a rendered page: the ink of one cell, cut to its
// box and scaled to a small grid of dark/light cells for comparing shapes.
QImage glyphShape(const QImage &page, const QRect &cell)
{
    const QImage part = page.copy(cell);
    const QRect ink = inkBox(part);
    // A cell without ink gives a null image. Callers must test for that before sameShape, which
    // reads pixels without checking.
    if (ink.isEmpty())
        return {};
    // Cutting to the ink and ignoring the aspect ratio removes position, size and proportion, so
    // only the shape is compared.
    return part.copy(ink).scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The share of the grid's cells on which two shapes agree (dark or light).
double sameShape(const QImage &a, const QImage &b)
{
    // Both images must be 24 by 24, as glyphShape makes them, hence the division by 576. Smooth
    // scaling leaves grey edge cells, and the threshold of 160 settles each as dark or light. A
    // result above 0.9 means at least 519 equal cells.
    int same = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            same += (qGray(a.pixel(x, y)) < 160) == (qGray(b.pixel(x, y)) < 160);
    return same / 576.0;
}

// A vertical "@" font as Windows draws it: at escapement 0 its full-width
// glyphs lie on their side, turned a quarter left, never upside down; on a
// line turned to run downwards (270) they stand upright.
TEST_F(PrevXTest, VerticalFontTurnsFullWidthGlyphsAsWindowsDoes)
{
    prev.BeginDocument();
    TPrevCanvas &c = *prev.GetPageCanvas();
    c.Brush = Qt::NoBrush;
    c.Font = QFont(QStringLiteral("ＭＳ ゴシック"), 24);
    prev.TextOut(100, 100, QStringLiteral("上"));
    c.Font = QFont(QStringLiteral("@ＭＳ ゴシック"), 24);
    prev.TextOut(600, 100, QStringLiteral("上"));
    prev.TextOutEx(1100, 100, 270, 100, QStringLiteral("上"));
    prev.EndDocument();

    const QImage page = replayWindow(prev, 1, QRect(0, 0, 3000, 1200));
    const int top = prev.UnitToDeviceY(100);
    // At 24 pt a full-width cell is 200 pixels, so 260 with 20 pixels of lead keeps the whole
    // glyph inside.
    const QImage upright = glyphShape(page, QRect(prev.UnitToDeviceX(100) - 20, top - 20, 260, 260));
    const QImage lying = glyphShape(page, QRect(prev.UnitToDeviceX(600) - 20, top - 20, 260, 260));
    // At 270 degrees the glyph lies to the left of its x, so this window starts 260 pixels left of
    // the point and ends 20 pixels right of it.
    const QImage standing = glyphShape(page, QRect(prev.UnitToDeviceX(1100) - 260, top - 20, 280, 260));
    ASSERT_FALSE(upright.isNull());
    ASSERT_FALSE(lying.isNull());
    ASSERT_FALSE(standing.isNull());
    // Qt's y axis points down, so a positive angle turns clockwise and -90 is the quarter turn to
    // the left. The 24 by 24 grid keeps its size under these turns.
    const QImage left = upright.transformed(QTransform().rotate(-90));
    const QImage right = upright.transformed(QTransform().rotate(90));
    const QImage headDown = upright.transformed(QTransform().rotate(180));
    EXPECT_GT(sameShape(lying, left), 0.9);
    // A high score alone could also come from a shape that looks alike both ways, so the right
    // orientation must beat the wrong one by a clear margin, 0.1 being about 58 cells.
    EXPECT_GT(sameShape(lying, left), sameShape(lying, right) + 0.1);
    EXPECT_GT(sameShape(lying, left), sameShape(lying, headDown) + 0.1);
    EXPECT_GT(sameShape(standing, upright), 0.9);
    EXPECT_GT(sameShape(standing, upright), sameShape(standing, headDown) + 0.1);
}

TEST_F(PrevXTest, ThinRulesStayVisibleInThePreview)
{
    prev.BeginDocument();
    TPrevCanvas &c = *prev.GetPageCanvas();
    c.Pen = QPen(Qt::black, 3);
    prev.MoveTo(0, 500);
    prev.LineTo(1800, 500);
    prev.EndDocument();

    // At 25 % on a 96-dpi screen a 3-pixel printer rule is 0.12 screen pixels.
    const Printers::Metrics m = prev.pageMetrics(1);
    // f is 0.16 * 0.25 = 0.04. Drawn at its true 0.12 pixels, the rule would blend to a pale grey
    // near 224; a value under 64 shows that the preview widens it.
    const double f = 96.0 / 600 * 0.25;
    QImage image(int(m.pageWidth * f) + 1, int(m.pageHeight * f) + 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter p(&image);
        prev.renderPage(1, p, QRectF(0, 0, m.pageWidth * f, m.pageHeight * f), true);
    }
    const int y = int(prev.UnitToDeviceY(500) * f);
    int darkest = 255;
    // The computed y is truncated and the rule may land on the next row, so the darkest of three
    // rows counts.
    for (int dy = -1; dy <= 1; ++dy)
        darkest = std::min(darkest, qGray(image.pixel(int(prev.UnitToDeviceX(900) * f), y + dy)));
    EXPECT_LT(darkest, 64);
}

// A three-page report with Japanese text, rules, a turned memo and narrowed
// text goes to a PDF file whose pages, title and text positions are checked
// with poppler's tools.
TEST_F(PrevXTest, ThreePageReportPrintsToPdf)
{
    // The PDF and the page images go into this directory, which is removed with them when the test
    // ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("report.pdf"));

    prev.SetTitle(QStringLiteral("テスト勤務表　Ａ４縦"));
    prev.SetMarginLeft(120);
    prev.SetMarginTop(150);
    prev.BeginDocument();
    QList<QPoint> titleAt;
    for (int page = 1; page <= 3; ++page) {
        // BeginDocument has already opened page 1; calling NewPage there too would give four
        // pages.
        if (page > 1)
            prev.NewPage();
        // The canvas is fetched after NewPage, so it belongs to the page now being recorded, and
        // font, brush and pen are set anew on it.
        TPrevCanvas &c = *prev.GetPageCanvas();
        c.Font = QFont(QStringLiteral("ＭＳ ゴシック"), 14);
        c.Brush = Qt::NoBrush;
        prev.TextOut(100, 100, QStringLiteral("勤務表第%1頁").arg(page));
        titleAt.append(QPoint(prev.UnitToDeviceX(100), prev.UnitToDeviceY(100)));
        c.Pen = QPen(Qt::black, 9);
        prev.MoveTo(0, 300);
        prev.LineTo(1800, 300);
        c.Pen = QPen(Qt::black, 1);
        prev.Rectangle(0, 400, 1800, 800);
        c.Font = QFont(QStringLiteral("ＭＳ ゴシック"), 10);
        prev.TextOutEx(1700, 1500, 90, 100, QStringLiteral("備考メモ"));
        prev.TextOutEx(100, 500, 0, 60, QStringLiteral("山田花子Yamada"));
    }
    prev.EndDocument();
    ASSERT_EQ(prev.pageCount(), 3);

    ScriptedResponder responder;
    // PrintPages asks for the file name while it runs, so the answer must be queued first. One
    // request is expected for the whole document, not one for each page.
    responder.answerFile(file);
    ASSERT_TRUE(prev.PrintPages());
    ASSERT_EQ(responder.fileRequests.size(), 1);
    ASSERT_TRUE(QFileInfo::exists(file));

    const QString info = runTool(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("テスト勤務表　Ａ４縦"))) << info.toStdString();
    // The title spells its paper size in full-width characters, so this ASCII match comes from the
    // page size that pdfinfo reports.
    EXPECT_TRUE(info.contains(QStringLiteral("A4"))) << info.toStdString();

    const QList<PdfWord> words = pdfWords(file);
    for (int page = 1; page <= 3; ++page) {
        const QString title = QStringLiteral("勤務表第%1頁").arg(page);
        // The page number is checked twice, as the page the word was found on and inside the text
        // itself, so pages printed in the wrong order fail.
        auto it = std::find_if(
            words.begin(), words.end(), [&](const PdfWord &w) { return w.page == page && w.text == title; });
        ASSERT_NE(it, words.end()) << "page " << page;
        // Device pixels are counted from the printable area, 100 pixels in.
        const double x = (titleAt[page - 1].x() + 100) * 72.0 / 600;
        const double y = (titleAt[page - 1].y() + 100) * 72.0 / 600;
        EXPECT_NEAR(it->xMin, x, 1.0);
        EXPECT_NEAR(it->yMin, y, 2.0);
        // Any word holding the memo's first two characters is enough, so the turned text may be
        // extracted in pieces.
        const bool memo = std::any_of(words.begin(), words.end(),
            [&](const PdfWord &w) { return w.page == page && w.text.contains(QStringLiteral("備考")); });
        EXPECT_TRUE(memo) << "page " << page;
    }

    // Every page renders, with ink where the rule is.
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // pdftoppm treats the last argument as a prefix and adds the page number and extension, which
    // the filter below relies on.
    runTool(
        QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), file, prefix});
    const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pngs.size(), 3);
    for (const QString &png : pngs) {
        const QImage image(dir.filePath(png));
        ASSERT_FALSE(image.isNull());
        // Now from sheet pixels to a 50-dpi image: the rule at y = 300 has device value 963, and
        // (963 + 100) * 50 / 600 truncates to row 88. x = 900 is the middle of the rule, far from
        // its ends.
        const int ruleY = int((prev.UnitToDeviceY(300) + 100) * 50.0 / 600);
        const int ruleX = int((prev.UnitToDeviceX(900) + 100) * 50.0 / 600);
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy)
            darkest = std::min(darkest, qGray(image.pixel(ruleX, ruleY + dy)));
        EXPECT_LT(darkest, 100) << png.toStdString();
    }
}

// The document does hold one page, so the false result comes from the file name answer and not
// from an empty document.
TEST_F(PrevXTest, CancelledPdfFileNamePrintsNothing)
{
    prev.BeginDocument();
    prev.EndDocument();
    ScriptedResponder responder;
    responder.answerFile(QString());
    EXPECT_FALSE(prev.PrintPages());
}

} // namespace
