/*
 * Prints the shown month and checks it at two levels: the finished PDF, through its properties and
 * words, and the items drawn on the preview's page, through their place and colour. Rows are
 * stored first, then PrintCalendar() fills the preview in fmPrevBox, and the PDF test goes on to
 * PrintPages(). In the page coordinates a day column is 390 wide and a week row 265 high, so an
 * item's place is column * 390 and row * 265 plus an offset inside the cell.
 */
#include "CalendarFixture.h"

#include "controls/uPrevBox.h"
#include "support/DrawnPages.h"
#include "support/PdfText.h"
#include "support/PrintTestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

class CalendarReportTest : public CalendarFixture
{
protected:
    void SetUp() override
    {
        // The fixture comes up before the preview box and goes down after it. The pointer is
        // global, so TearDown also clears it.
        CalendarFixture::SetUp();
        fmPrevBox = new TfmPrevBox;
    }
    void TearDown() override
    {
        delete fmPrevBox;
        fmPrevBox = nullptr;
        CalendarFixture::TearDown();
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it outlives the
    // preview box.
    PdfPrinterScope m_printer;
};

TEST_F(CalendarReportTest, OneLandscapePageWithTheMonthAsShown)
{
    exec(QStringLiteral("UPDATE BasicInf SET StoreName = 'ベロ商店'"));
    // The name was written by plain SQL, so the open table has to be read again to pick it up.
    dm1->tbBasicInf->refresh();
    storeRow(QDate(2024, 5, 9), true, true);
    storeRow(QDate(2024, 5, 20), false, false, QStringLiteral("朝礼"), QDate(2024, 5, 20), QDate(2024, 5, 20));
    for (int d = 10; d <= 14; ++d)
        storeRow(QDate(2024, 5, d), false, false, QStringLiteral("研修"), QDate(2024, 5, 10), QDate(2024, 5, 14));
    // A change not registered yet prints too.
    editDay(QDate(2024, 5, 22), [](TfmCellInfo &d) {
        setEvent(d, QStringLiteral("未登録"), QDate(2024, 5, 23));
        d.Button1->click();
    });
    // A value other than the preview's 45: if the report applied this setting to the preview, the
    // ZoomScale check would fail.
    IniSettings->writeInteger(QStringLiteral("A4LANDSCAPE"), QStringLiteral("ZoomScale"), 80);
    TPrevX &prev = *fmPrevBox->PrevX1;
    prev.SetZoomScale(45);

    ASSERT_TRUE(cal().PrintCalendar());
    EXPECT_EQ(prev.pageCount(), 1);
    EXPECT_EQ(prev.ZoomScale(), 45); // the report keeps the preview's zoom

    const QString file = folder(QStringLiteral("calendar.pdf"));
    // The answer has to be waiting before PrintPages() asks for the file to write.
    m_responder->answerFile(file);
    ASSERT_TRUE(prev.PrintPages());
    ASSERT_TRUE(QFileInfo::exists(file));
    const QString info = runTool(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+行事・予定")))) << info.toStdString();
    // The word boundary keeps 10 or 12 pages from passing as 1.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << info.toStdString();
    // A4 landscape is 841.89 x 595.28 points; the pattern takes the width exact or rounded to 842.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595"))))
        << info.toStdString();

    QStringList words;
    for (const PdfWord &w : pdfWords(file))
        words << w.text;
    for (const QString &expected :
        {QStringLiteral("2024.5"), QStringLiteral("ベロ商店"), QStringLiteral("作成日：2024年5月20日"),
            QStringLiteral("MON"), QStringLiteral("SUN"), QStringLiteral("31"), QStringLiteral("9"),
            QStringLiteral("憲法記念日"), QStringLiteral("昭和の日"), QStringLiteral("■特別日"),
            QStringLiteral("■休日"), QStringLiteral("朝礼"), QStringLiteral("研修"), QStringLiteral("未登録")})
        EXPECT_TRUE(words.contains(expected)) << expected.toStdString() << "\n" << words.join(' ').toStdString();
    // Day numbers of every shown date: 42 numbers.
    int numbers = 0;
    // Whole words of one or two digits count, repeats included: 29 and 30 April, 31 days of May
    // and 1 to 9 June make 2 + 31 + 9 = 42. Another bare number printed on the page, such as a
    // page number, would upset the count.
    for (const QString &w : words)
        if (QRegularExpression(QStringLiteral("^\\d{1,2}$")).match(w).hasMatch())
            ++numbers;
    EXPECT_EQ(numbers, 42);
}

TEST_F(CalendarReportTest, DayBoxesMarksAndBarsWhereTheyBelong)
{
    storeRow(QDate(2024, 5, 9), true, true);
    for (int d = 10; d <= 14; ++d)
        storeRow(QDate(2024, 5, d), false, false, QStringLiteral("研修"), QDate(2024, 5, 10), QDate(2024, 5, 14));
    ASSERT_TRUE(cal().PrintCalendar());
    const DrawnPage page = drawnPage(*fmPrevBox->PrevX1, 1);

    // Finds the first item whose whole text matches within 2 units of the place; a negative x
    // accepts any position along the line. The pointer leads into page.items, so it is good only
    // while page lives.
    auto textAt = [&](const QString &text, double x, double y) -> const DrawnItem * {
        for (const DrawnItem &i : page.items)
            if (i.kind == DrawnItem::Text && i.text == text && std::abs(i.pos.y() - y) < 2
                && (x < 0 || std::abs(i.pos.x() - x) < 2))
                return &i;
        return nullptr;
    };
    auto colorAt = [&](const QString &text, double x, double y) {
        const DrawnItem *i = textAt(text, x, y);
        EXPECT_TRUE(i) << text.toStdString();
        // EXPECT_TRUE does not stop the test, so a missing item gives an invalid colour instead of
        // a null dereference, and the caller's comparison fails too.
        return i ? i->color : QColor();
    };
    const DrawnItem *caption = textAt(QStringLiteral("2024.5"), 0, -40);
    ASSERT_TRUE(caption);
    EXPECT_TRUE(caption->bold);
    // Monday first: SAT blue, SUN red, the others in the frame colour.
    EXPECT_EQ(colorAt(QStringLiteral("SUN"), -1, 164), QColor(Qt::red));
    EXPECT_EQ(colorAt(QStringLiteral("SAT"), -1, 164), QColor(Qt::blue));
    EXPECT_EQ(colorAt(QStringLiteral("MON"), -1, 164), QColor(Qt::black));

    // Row 0: 29 April (昭和の日, the month before), 3 May (憲法記念日).
    EXPECT_EQ(colorAt(QStringLiteral("29"), -1, 240), QColor(0xC0, 0xC0, 0xC0));
    // textAt() compares whole texts, so the part drawn as an item of its own is looked up here,
    // not the full name.
    EXPECT_EQ(colorAt(QStringLiteral("昭和"), 15, 260), QColor(Qt::red));
    EXPECT_EQ(colorAt(QStringLiteral("3"), -1, 240), QColor(Qt::red));
    // 3 May is a Friday, column 4 counted from 0: 390 * 4 + 15 = 1575.
    EXPECT_EQ(colorAt(QStringLiteral("憲法記念日"), 390 * 4 + 15, 260), QColor(Qt::red));
    // Row 1: 9 May, a Thursday, special day and holiday on one line.
    const DrawnItem *special = textAt(QStringLiteral("■特別日"), 390 * 3 + 15, 265 + 310);
    ASSERT_TRUE(special);
    EXPECT_EQ(special->color, QColor(0, 0x80, 0));
    const DrawnItem *holiday = textAt(QStringLiteral("■休日"), -1, 265 + 310);
    ASSERT_TRUE(holiday);
    EXPECT_EQ(holiday->color, QColor(Qt::red));
    // Checked by the right edge, 390 * 3 + 380 = 1550, because the left edge of a right-aligned
    // text moves with its width.
    EXPECT_NEAR(holiday->rect.right(), 390 * 3 + 380, 3);
    const DrawnItem *number = textAt(QStringLiteral("9"), -1, 265 + 240);
    ASSERT_TRUE(number);
    EXPECT_NEAR(number->rect.right(), 390 * 3 + 375, 3);

    // The event from Friday to Tuesday: one bar to the frame in row 1, one
    // from the frame to Tuesday in row 2.
    QList<QRectF> bars;
    for (const DrawnItem &i : page.ofKind(DrawnItem::Rect))
        if (std::abs(i.rect.height() - 50) < 2)
            bars.append(i.rect);
    // Bars whose top is not at 265 + 355 = 620 land in row2, where the check against 2 * 265 + 355
    // = 885 rejects those of any other week.
    QList<QRectF> row1, row2;
    for (const QRectF &b : bars)
        (std::abs(b.top() - (265 + 355)) < 2 ? row1 : row2).append(b);
    ASSERT_FALSE(row1.isEmpty());
    ASSERT_FALSE(row2.isEmpty());
    for (const QRectF &b : row1) {
        // The frame ends after seven columns, at 7 * 390 = 2730.
        EXPECT_NEAR(b.right(), 2730, 2);
        EXPECT_GE(b.left(), 390 * 4 + 10 - 2);
    }
    for (const QRectF &b : row2) {
        EXPECT_NEAR(b.top(), 2 * 265 + 355, 2);
        EXPECT_NEAR(b.left(), 0, 2);
        // Tuesday is column 1, so its cell ends at 780 and the bar stops 10 short of that.
        EXPECT_NEAR(b.right(), 390 * 2 - 10, 2);
    }
    EXPECT_GE(page.texts().count(QStringLiteral("研修")), 2);
}

} // namespace
