#include "CalendarFixture.h"

#include "controls/uPrevBox.h"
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
        CalendarFixture::SetUp();
        fmPrevBox = new TfmPrevBox;
    }
    void TearDown() override
    {
        delete fmPrevBox;
        fmPrevBox = nullptr;
        CalendarFixture::TearDown();
    }

    PdfPrinterScope m_printer;
};

TEST_F(CalendarReportTest, OneLandscapePageWithTheMonthAsShown)
{
    exec(QStringLiteral("UPDATE BasicInf SET StoreName = 'ベロ商店'"));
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
    IniSettings->writeInteger(QStringLiteral("A4LANDSCAPE"), QStringLiteral("ZoomScale"), 80);
    TPrevX &prev = *fmPrevBox->PrevX1;
    prev.SetZoomScale(45);

    ASSERT_TRUE(cal().PrintCalendar());
    EXPECT_EQ(prev.pageCount(), 1);
    EXPECT_EQ(prev.ZoomScale(), 45); // the report keeps the preview's zoom

    // A national holiday of the month before: red name, silver number.
    const int x0 = prev.UnitToDeviceX(0), y0 = prev.UnitToDeviceY(240);
    const int mm = prev.UnitToDeviceX(10) - x0;
    auto inkOf = [&](const QRect &units, const std::function<bool(QRgb)> &match) {
        const QImage image = replayWindow(prev, 1,
            QRect(
                x0 + units.x() * mm / 10, y0 + units.y() * mm / 10, units.width() * mm / 10, units.height() * mm / 10));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += match(image.pixel(x, y)) ? 1 : 0;
        return n;
    };
    auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; };
    auto silver = [](QRgb c) { return qRed(c) == 0xC0 && qGreen(c) == 0xC0 && qBlue(c) == 0xC0; };
    // 2024-04-29 is column 0 of the first row (Monday first).
    EXPECT_GT(inkOf(QRect(250, 0, 130, 60), silver), 20);
    EXPECT_EQ(inkOf(QRect(250, 0, 130, 60), red), 0);
    EXPECT_GT(inkOf(QRect(15, 20, 200, 40), red), 20);

    const QString file = folder(QStringLiteral("calendar.pdf"));
    m_responder->answerFile(file);
    ASSERT_TRUE(prev.PrintPages());
    ASSERT_TRUE(QFileInfo::exists(file));
    if (qEnvironmentVariableIsSet("CALENDAR_PDF_COPY"))
        QFile::copy(file, qEnvironmentVariable("CALENDAR_PDF_COPY"));
    const QString info = runTool(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+行事・予定")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << info.toStdString();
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
    for (const QString &w : words)
        if (QRegularExpression(QStringLiteral("^\\d{1,2}$")).match(w).hasMatch())
            ++numbers;
    EXPECT_EQ(numbers, 42);
}

} // namespace
