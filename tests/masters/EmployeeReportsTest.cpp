// The employee list and the ledger page, read back from the page recorder
// and printed to PDF.
#include "EmployeeFixture.h"

#include "support/DrawnPages.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Each test fills Employee1, shows the screen and runs a report, then reads the recorded pages
// either directly through pages() or as the words of a PDF through printed().
class EmployeeReportsTest : public EmployeeFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below need its database and dm1. The store name
        // is written by plain SQL, so tbBasicInf has to be refreshed to hold it.
        EmployeeFixture::SetUp();
        execWith(QStringLiteral("UPDATE BasicInf SET StoreName = '駅前店'"), {});
        dm1->tbBasicInf->refresh();
        previewBox();
    }

    // Codes are padded to three digits, so they sort in the order of i up to 999. With n = 44 and
    // retiredEvery = 11, numbers 11, 22, 33 and 44 are retired. Zero retires nobody, and it is
    // tested before the modulo, which would otherwise divide by zero.
    void addMany(int n, int retiredEvery = 0)
    {
        for (int i = 1; i <= n; ++i) {
            const bool retired = retiredEvery > 0 && i % retiredEvery == 0;
            addEmployee(QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("社員%1").arg(i),
                QString(), QString(), QString(), retired ? QStringLiteral("退職") : QStringLiteral("在職"));
        }
    }

    QList<DrawnPage> pages() { return drawnPages(*fmPrevBox->PrevX1); }

    // Prints the recorded pages to a PDF file and gives its words.
    QList<PdfWord> printed(const QString &file)
    {
        // The file name has to be waiting in the responder before PrintPages() asks for it. The
        // check below is an EXPECT because an ASSERT cannot be used in a function that returns a
        // value.
        m_responder->answerFile(file);
        EXPECT_TRUE(fmPrevBox->PrevX1->PrintPages());
        return pdfWords(file);
    }

    // A member rather than a local of SetUp(), so it is in force before SetUp() runs and until the
    // fixture is destroyed.
    PdfPrinterScope m_printer;
};

QStringList pageTexts(const QList<PdfWord> &words, int page)
{
    QStringList out;
    for (const PdfWord &w : words)
        if (w.page == page)
            out << w.text;
    return out;
}

} // namespace

TEST_F(EmployeeReportsTest, ListHasFortyRowsAPageAndCountsOnlyTheListed)
{
    struct Case
    {
        int employees, retiredEvery;
        bool filter;
        int pages;
        const char *pageText;
    } cases[] = {
        {40, 0, false, 1, "Page:  1/  1"}, {41, 0, false, 2, "Page:  1/  2"},
        {44, 11, true, 1, "Page:  1/  1"}, // 4 retired hidden: 40 listed
    };
    for (const Case &c : cases) {
        // The cases share one database and addMany() starts again at E001, so the rows of the case
        // before have to go first.
        execWith(QStringLiteral("DELETE FROM Employee1"), {});
        addMany(c.employees, c.retiredEvery);
        IniSettings->writeBool(QStringLiteral("Display"), QStringLiteral("EmployFilter"), c.filter);
        show();
        EXPECT_EQ(screen->CheckBox1->isChecked(), c.filter);
        // Moved off the first record, so that the check at the end of the loop can tell a screen
        // that kept its place from one that was reset.
        emp().setRecNo(3);
        ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("従業員一覧表")));
        const QList<DrawnPage> drawn = pages();
        ASSERT_EQ(drawn.size(), c.pages) << c.employees;
        EXPECT_EQ(fmPrevBox->PrevX1->Title(), QStringLiteral("従業員一覧表"));
        EXPECT_NE(drawn.first().findText(QString::fromLatin1(c.pageText)), nullptr) << c.employees;
        const DrawnItem *first = drawn.first().findText(QStringLiteral("E001        "));
        ASSERT_NE(first, nullptr);
        EXPECT_NEAR(first->pos.x(), 15, 1);
        EXPECT_NEAR(first->pos.y(), 237, 1);
        // Only the first page is counted, so 41 employees also give 40 here, the last one being on
        // page two. In the filtered case 44 less 4 retired gives 40 as well.
        int rows = 0;
        for (const DrawnItem &i : drawn.first().ofKind(DrawnItem::Text))
            if (i.text.startsWith(QLatin1Char('E')))
                ++rows;
        EXPECT_EQ(rows, 40);
        if (c.filter) {
            EXPECT_EQ(drawn.first().findText(QStringLiteral("E011        ")), nullptr);
        }
        // The screen stays on its employee.
        EXPECT_EQ(emp().recNo(), 3);
    }
}

TEST_F(EmployeeReportsTest, ListPrintsToPdfWithWidthsCutAtCharacters)
{
    addEmployee(QStringLiteral("A1"), QStringLiteral("長谷川長谷川長谷"), QStringLiteral("営業部"), QString(),
        QString(), QStringLiteral("休職"));
    show();
    ASSERT_TRUE(screen->PrintEmployeeList());
    // 12 bytes of a 16-byte name: six characters, none cut in half.
    EXPECT_TRUE(pages().first().texts().contains(QStringLiteral("長谷川長谷川")));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.pdf"));
    const QStringList words = pageTexts(printed(file), 1);
    const QString all = words.join(QLatin1Char(' '));
    for (const char *text : {"従業員一覧表", "駅前店", "Page:", "社員番号", "在籍", "長谷川長谷川", "休職", "営業部"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text << " in " << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("長谷川長谷川長")));
}

TEST_F(EmployeeReportsTest, LedgerPage)
{
    addEmployee(QStringLiteral("L1"), QStringLiteral("山田太郎"), QString(), QStringLiteral("本店"), QString(),
        QStringLiteral("退職"), QStringLiteral("正社員"));
    // The note is bound as one text of 25 numbered lines, two more than the ledger shows. The
    // birthday falls one day after the test's today, 2024-05-20, so the age is still 33 and not
    // 34, while the entrance day lies ten years and one day back.
    execWith(QStringLiteral("UPDATE Employee1 SET Birthday = '1990-05-21', EntranceDay = '2014-05-19', "
                            "LeavingDay = '2024-03-31', ZipCode = '1000001', Note = ? WHERE Code = 'L1'"),
        {QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18",
                         "19", "20", "21", "22", "23", "24", "25"})
                .join(QStringLiteral("\r\n"))});
    addEmployee(QStringLiteral("L2"), QStringLiteral("鈴木"), QString(), QString(), QString());
    execWith(QStringLiteral("UPDATE Employee1 SET EntranceDay = NULL WHERE Code = 'L2'"), {});
    show();
    emp().locate(QStringLiteral("Code"), QStringLiteral("L1"));
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("従業員台帳")));
    QList<DrawnPage> drawn = pages();
    ASSERT_EQ(drawn.size(), 1);
    const DrawnPage &page = drawn.first();
    EXPECT_EQ(fmPrevBox->PrevX1->ZoomScale(), 50);
    for (const char *text : {"社員番号", "ﾌﾘｶﾞﾅ", "生年月日", "退職日", "住　所", "備考"})
        EXPECT_NE(page.findText(QString::fromUtf8(text)), nullptr) << text;
    const QStringList texts = page.texts();
    const QString all = texts.join(QLatin1Char('|'));
    EXPECT_TRUE(all.contains(QStringLiteral("1990年5月21日"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("（33 歳）"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("（10 年）"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("2024年3月31日"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("〒 1000001"))) << all.toStdString();
    // 23 note lines, all inside the frame.
    const DrawnItem *line23 = page.findText(QStringLiteral("23").leftJustified(80));
    ASSERT_NE(line23, nullptr);
    // Row 70 at 37 units a row, from an offset of 30, makes 2620.
    EXPECT_NEAR(line23->pos.y(), 30 + 70 * 37, 1);
    EXPECT_EQ(page.findText(QStringLiteral("24").leftJustified(80)), nullptr);
    // No photo: the dotted box.
    bool dotted = false;
    for (const DrawnItem &r : page.ofKind(DrawnItem::Rect))
        if (std::abs(r.rect.left() - 1510) < 2 && std::abs(r.rect.top() - 130) < 2)
            dotted = true;
    EXPECT_TRUE(dotted);

    // Someone in service without an entrance day: today, 0 years, no leaving day.
    emp().locate(QStringLiteral("Code"), QStringLiteral("L2"));
    // The picture is made in memory and saved as BMP through a QBuffer, which has to be open for
    // writing before save() can fill bytes.
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "BMP");
    setField("Image", bytes);
    ASSERT_TRUE(screen->SaveEmployee());
    ASSERT_TRUE(screen->PrintEmployeeLedger());
    // Replacing drawn ends the life of the pages that page and line23 refer to, so neither may be
    // used from here on.
    drawn = pages();
    const QString second = drawn.first().texts().join(QLatin1Char('|'));
    EXPECT_TRUE(second.contains(QStringLiteral("2024年5月20日"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("（ 0 年）"))) << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("2024年3月31日")));
    const QList<DrawnItem> images = drawn.first().ofKind(DrawnItem::Image);
    ASSERT_EQ(images.size(), 1);
    // 300 x 400 fills the box's 430 height and is centred across it.
    EXPECT_NEAR(images.first().rect.height(), 430, 2);
    EXPECT_NEAR(images.first().rect.center().x(), 1660, 2);

    QTemporaryDir dir;
    const QString all2 = pageTexts(printed(dir.filePath(QStringLiteral("ledger.pdf"))), 1).join(QLatin1Char(' '));
    for (const char *text : {"従業員台帳", "駅前店", "鈴木", "入社日"})
        EXPECT_TRUE(all2.contains(QString::fromUtf8(text))) << text;
}
