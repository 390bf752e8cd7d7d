/*
 * Prints the monthly wish table through the report preview and checks the drawn page by position,
 * text, colour and bar width. Each test builds a shop, opens the screen, prints, and searches page
 * 1 as a list of drawn items. Both tests share one geometry: day rows are 77 units high, the text
 * of day d sits near y 336 + (d - 1) * 77, and the time scale starts at x 590. One test runs the
 * filled form through the dispatcher and on into a PDF file, the other prints a short month filled
 * and blank.
 */
#include "StHopeFixture.h"

#include "controls/ReportDispatch.h"
#include "controls/uPrevBox.h"
#include "support/DrawnPages.h"
#include "support/PdfText.h"
#include "support/PrintTestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QDate May20(2024, 5, 20);

class StHopeReportTest : public StHopeFixture
{
protected:
    // Looks the preview up at each call without checking fmPrevBox for null, so use it only after
    // a print has succeeded.
    TPrevX &prev() const { return *fmPrevBox->PrevX1; }

    // A text item at a page position (x < 0: anywhere on the line).
    static const DrawnItem *textAt(const DrawnPage &page, const QString &text, double x, double y, double slack = 3)
    {
        // The first item that fits wins. Only the drawn text is trimmed, so a searched text with
        // outer blanks can never match. The result points into page.items, so the page must
        // outlive it.
        for (const DrawnItem &i : page.items)
            if (i.kind == DrawnItem::Text && i.text.trimmed() == text && std::abs(i.pos.y() - y) < slack
                && (x < 0 || std::abs(i.pos.x() - x) < slack))
                return &i;
        return nullptr;
    }

    // A printed line read from left to right, runs split by the fonts joined.
    static QString lineText(const DrawnPage &page, double y) { return page.textsInRow(y - 3, y + 3).join(QString()); }

    // Filled rectangles of a colour inside a band of the page.
    static QList<QRectF> fills(const DrawnPage &page, const QColor &color, double yFrom, double yTo)
    {
        QList<QRectF> out;
        // A rectangle counts only if it lies wholly inside the band, give or take one unit. A
        // background from 311 to 388 therefore stays out of the 333 to 369 band searched for bars,
        // even in the same colour.
        for (const DrawnItem &i : page.items)
            if (i.kind == DrawnItem::Rect && i.brush.style() != Qt::NoBrush && i.brush.color() == color
                && i.rect.top() >= yFrom - 1 && i.rect.bottom() <= yTo + 1)
                out << i.rect;
        return out;
    }

    // As a member it lives from before SetUp() until after TearDown() of each test.
    PdfPrinterScope m_printer;
};

TEST_F(StHopeReportTest, TheFilledFormPrintsTheMonthAsShown)
{
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET StoreName='ベロ商店', Printarea=1")); });
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    // An unsaved wish prints too.
    s->EditGrid2->setCells(0, 1, QStringLiteral("93"));
    // Rows count from 0, so this is the 2nd, the day whose wish bars are looked for further down.
    s->RecalcRow(1);
    // The dispatcher takes the name with a half-width A4, while the title checked below has the
    // full-width form; keep the two spellings apart.
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("希望シフト表　A4縦")));
    ASSERT_EQ(prev().pageCount(), 1);
    EXPECT_EQ(prev().Title(), QStringLiteral("希望シフト表　Ａ４縦"));
    const DrawnPage page = drawnPage(prev(), 1);

    EXPECT_EQ(lineText(page, 0).trimmed(), QStringLiteral("2024年5月度 希望シフト表"));
    EXPECT_EQ(lineText(page, 100).remove(u' '), QStringLiteral("E001青木一郎"));
    EXPECT_TRUE(lineText(page, 105).endsWith(QStringLiteral("ベロ商店")));
    EXPECT_TRUE(lineText(page, 40).contains(QStringLiteral("作成日：2024年5月20日")));
    EXPECT_TRUE(textAt(page, QStringLiteral("時間計"), 470, 259));
    for (const char *caption : {"月日", "定休", "勤務", "勤務時間", "労働時間", "8", "25"})
        EXPECT_TRUE(textAt(page, QString::fromUtf8(caption), -1, 182)) << caption;
    // Dates in the day colours, the holiday mark in red.
    const DrawnItem *first = textAt(page, QStringLiteral("5/01(水)"), -1, 336);
    ASSERT_TRUE(first);
    const DrawnItem *sunday = textAt(page, QStringLiteral("5/05(日)"), -1, 336 + 4 * 77);
    // ASSERT rather than EXPECT, because the pointer is dereferenced next.
    ASSERT_TRUE(sunday);
    EXPECT_EQ(sunday->color, QColor(Qt::red));
    const DrawnItem *mark = textAt(page, QStringLiteral("休"), -1, 336 + 2 * 77);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->color, QColor(Qt::red));
    EXPECT_TRUE(textAt(page, QStringLiteral("5/31(金)"), -1, 336 + 30 * 77));

    // The 20th: pattern on its colour, the times, the bar, the hours.
    const int r = 19;
    // Row 19 has its text at 336 + 19 * 77 = 1799 and its cell from 1774 to 1851.
    const DrawnItem *pattern = textAt(page, QStringLiteral("早番"), -1, 336 + r * 77);
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->color, QColor(Qt::red));
    EXPECT_FALSE(fills(page, toQColor(65535), 311 + r * 77, 388 + r * 77).isEmpty());
    EXPECT_TRUE(textAt(page, QStringLiteral("9:00-17:00"), -1, 336 + r * 77));
    EXPECT_TRUE(textAt(page, QStringLiteral("8.00h"), -1, 336 + r * 77));
    // Slots 4-35 of work post 3 (red) at 15 units a slot from 590.
    const QList<QRectF> bar = fills(page, QColor(Qt::red), 333 + r * 77, 369 + r * 77);
    ASSERT_FALSE(bar.isEmpty());
    // The bar may consist of several rectangles, so the outer edges are gathered over all of them.
    double left = 1e9, right = -1;
    for (const QRectF &b : bar) {
        left = std::min(left, b.left());
        right = std::max(right, b.right());
    }
    // Slot 4 starts at 590 + 60 = 650. Slot 35 ends where slot 36 would start, at 590 + 540 =
    // 1130, hence the factor 36. The 32 slots are the 8 hours from 9:00 to 17:00, four to an hour.
    EXPECT_NEAR(left, 590 + 15 * 4, 1.5);
    EXPECT_NEAR(right, 590 + 15 * 36, 1.5);
    // The 2nd holds wishes only: bars, no times.
    EXPECT_FALSE(fills(page, toQColor(65280), 339 + 77, 369 + 77).isEmpty());
    EXPECT_FALSE(textAt(page, QStringLiteral("0.00h"), -1, 336 + 77));
    // Totals.
    EXPECT_TRUE(textAt(page, QStringLiteral("8.00h"), -1, 259));

    // Into a real PDF file.
    const QString file = folder(QStringLiteral("hope.pdf"));
    m_responder->answerFile(file);
    ASSERT_TRUE(prev().PrintPages());
    ASSERT_TRUE(QFileInfo::exists(file));
    QStringList words;
    // Words are joined with a blank and the expected texts hold none, so each must sit within a
    // single extracted word.
    for (const PdfWord &w : pdfWords(file))
        words << w.text;
    for (const char *expected : {"希望シフト表", "E001青木", "ベロ商店", "早番", "労働時間"})
        EXPECT_TRUE(words.join(' ').contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                           << words.join(' ').toStdString();
}

TEST_F(StHopeReportTest, TheBlankFormKeepsThirtyOneRowsAndOnlyDatesAndMarks)
{
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE BasicInf SET Printarea=0"));
        run(db, QStringLiteral("INSERT INTO Calendar (Date, Holiday) VALUES ('2024-02-12', TRUE)"));
        run(db,
            QStringLiteral("INSERT INTO scheHope (Code, Date, Shift, TotalTime, worksch) VALUES "
                           "('E001', '2024-02-05', '早番', 8, ?)"),
            {slotBytes(0, 119, 3)});
    });
    writeSettings([](TMemIniFile &ini) {
        // The scale starts at 8:00, so 10:00 lands at 590 + 72 * 2 = 734. 23:00 falls exactly on
        // the end of the scale at 1670, the edge case for a line that is left out.
        ini.writeString(QStringLiteral("Line"), QStringLiteral("LineTimeA"), QStringLiteral("10:00"));
        // Colour numbers hold red in the lowest byte: 255 is compared with Qt::red below and 65280
        // with Qt::green.
        ini.writeInteger(QStringLiteral("Line"), QStringLiteral("LineColorA"), 255);
        ini.writeInteger(QStringLiteral("Line"), QStringLiteral("LinePWidthA"), 1);
        ini.writeString(QStringLiteral("Line"), QStringLiteral("LineTime1"), QStringLiteral("23:00"));
        ini.writeInteger(QStringLiteral("Line"), QStringLiteral("LineColor1"), 65280);
        ini.writeInteger(QStringLiteral("Line"), QStringLiteral("LinePWidth1"), 1);
    });
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    s->DspHopeMonth->dateEdit()->setDate(QDate(2024, 2, 1));
    // setDate() alone does not emit editingFinished, which Qt sends on Enter or loss of focus, so
    // it is emitted by hand.
    emit s->DspHopeMonth->dateEdit()->editingFinished();
    ASSERT_EQ(s->EditGrid1->RowCount(), 29);

    // The filled form comes first, so the blank one must also show nothing left over from it.
    for (const bool filled : {true, false}) {
        ASSERT_TRUE(s->PrintHopeTable(filled));
        const DrawnPage page = drawnPage(prev(), 1);
        EXPECT_TRUE(textAt(page, QStringLiteral("2/29(木)"), -1, 336 + 28 * 77));
        EXPECT_TRUE(textAt(page, QStringLiteral("休"), -1, 336 + 11 * 77));
        EXPECT_EQ(textAt(page, QStringLiteral("早番"), -1, 336 + 4 * 77) != nullptr, filled);
        // Thirty rule lines between the 31 rows, whatever the month's length.
        int rules = 0;
        // Only horizontal lines across the full width count. The rows are 77 apart, so a line
        // matches one j at most, and a rule drawn twice would push the count over 30.
        for (const DrawnItem &i : page.ofKind(DrawnItem::Line))
            if (std::abs(i.line.y1() - i.line.y2()) < 0.5 && i.line.x1() < 1 && i.line.x2() > 1859)
                for (int j = 0; j < 30; ++j)
                    if (std::abs(i.line.y1() - (388 + 77 * j)) < 0.5)
                        ++rules;
        EXPECT_EQ(rules, 30);
        // Fifteen hours of 72 units: the bar and the scale end at 590 + 1080.
        const QList<QRectF> bar = fills(page, QColor(Qt::red), 333 + 4 * 77, 369 + 4 * 77);
        EXPECT_EQ(bar.isEmpty(), !filled);
        // At 72 / 4 = 18 units a slot, slot 119 would start at 590 + 2142 = 2732, so this limit
        // shows that the bar is cut at the end of the scale.
        for (const QRectF &b : bar)
            EXPECT_LE(b.right(), 590 + 1080 + 1);
        // Line A (offset 2) is drawn, line 1 (offset 15) is not.
        bool lineA = false, line1 = false;
        for (const DrawnItem &i : page.ofKind(DrawnItem::Line)) {
            if (i.color == QColor(Qt::red) && std::abs(i.line.x1() - (590 + 72 * 2)) < 0.5)
                lineA = true;
            if (i.color == QColor(Qt::green))
                line1 = true;
        }
        EXPECT_TRUE(lineA);
        EXPECT_FALSE(line1);
        EXPECT_EQ(textAt(page, QStringLiteral("8.00h"), -1, 259) != nullptr, filled);
    }
}

} // namespace
