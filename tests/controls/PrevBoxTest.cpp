#include "controls/uPrevBox.h"

#include "support/PrintTestSupport.h"
#include "controls/PrevX.h"
#include "controls/ReportProtocol.h"

#include <QAction>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PrevBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box = new TfmPrevBox;
        box->setWindowState(Qt::WindowNoState);
        box->resize(800, 600);
    }
    void TearDown() override { delete box; }

    void record(int pages)
    {
        TPrevX &prev = *box->PrevX1;
        prev.BeginDocument();
        for (int i = 1; i < pages; ++i)
            prev.NewPage();
        prev.EndDocument();
    }

    PdfPrinterScope printer;
    TfmPrevBox *box = nullptr;
};

TEST_F(PrevBoxTest, ZoomStepsRoundHalfToEvenAndStopAtTheirLimits)
{
    struct Case
    {
        int from;
        bool in;
        int to;
        bool stillEnabled;
    } cases[] = {
        {30, false, 27, true},
        {27, false, 27, false},
        {45, false, 40, true},
        {100, false, 90, true},
        {200, true, 222, true},
        {222, true, 222, false},
        {90, true, 100, true},
        {25, false, 25, false},
    };
    for (const Case &c : cases) {
        box->PrevX1->SetZoomScale(c.from);
        box->AZoomUpBtn->setEnabled(true);
        box->AZoomDownBtn->setEnabled(true);
        if (c.in)
            box->AZoomUpBtn->trigger();
        else
            box->AZoomDownBtn->trigger();
        EXPECT_EQ(box->PrevX1->ZoomScale(), c.to) << c.from;
        EXPECT_EQ((c.in ? box->AZoomUpBtn : box->AZoomDownBtn)->isEnabled(), c.stillEnabled) << c.from;
    }
}

TEST_F(PrevBoxTest, PagingAndStatusTexts)
{
    record(1);
    box->UpdateStatus();
    EXPECT_EQ(box->statusText(0), QStringLiteral("Page  1/1"));
    for (QAction *a : {box->AFirstPageBtn, box->APriorPageBtn, box->ANextPageBtn, box->ALastPageBtn})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(box->statusText(1), QStringLiteral("A4"));
    EXPECT_EQ(box->statusText(2), QStringLiteral("縦"));

    record(5);
    box->UpdateStatus();
    box->ANextPageBtn->trigger();
    EXPECT_EQ(box->statusText(0), QStringLiteral("Page  2/5"));
    EXPECT_TRUE(box->AFirstPageBtn->isEnabled());
    EXPECT_TRUE(box->ANextPageBtn->isEnabled());
    box->ALastPageBtn->trigger();
    EXPECT_EQ(box->statusText(0), QStringLiteral("Page  5/5"));
    EXPECT_FALSE(box->ANextPageBtn->isEnabled());
    EXPECT_FALSE(box->ALastPageBtn->isEnabled());
    box->APriorPageBtn->trigger();
    EXPECT_EQ(box->PrevX1->currentPage(), 4);
    box->AFirstPageBtn->trigger();
    EXPECT_EQ(box->statusText(0), QStringLiteral("Page  1/5"));
    EXPECT_FALSE(box->APriorPageBtn->isEnabled());
}

TEST_F(PrevBoxTest, PaperNamesInTheStatus)
{
    struct Case
    {
        int paper;
        int orientation;
        const char *name;
        const char16_t *orient;
    } cases[] = {
        {Printers::DMPAPER_A3, 1, "A3", u"縦"},
        {Printers::DMPAPER_A4, 2, "A4", u"横"},
        {Printers::DMPAPER_A5, 1, "A5", u"縦"},
        {Printers::DMPAPER_B4, 2, "B4", u"横"},
        {Printers::DMPAPER_B5, 2, "B5", u"横"},
    };
    for (const Case &c : cases) {
        Printers::setPaper(c.paper, c.orientation);
        box->UpdateStatus();
        EXPECT_EQ(box->statusText(1), QString::fromLatin1(c.name));
        EXPECT_EQ(box->statusText(2), QString::fromUtf16(c.orient));
    }
    Printers::setPaper(0, 1); // an unknown code keeps the paper
    box->UpdateStatus();
    EXPECT_EQ(box->statusText(1), QStringLiteral("B5"));

    PdfPrinterScope none(false);
    box->UpdateStatus();
    EXPECT_EQ(box->statusText(1), QStringLiteral("--"));
    EXPECT_EQ(box->statusText(2), QString());
}

TEST_F(PrevBoxTest, FitModes)
{
    // The scroll box spans the window once the window's size has reached
    // its layout.
    const auto laidOut = [&] { return box->ScrollBox1->width() == box->width(); };
    box->show();
    ASSERT_TRUE(QTest::qWaitFor(laidOut));
    record(1);
    const auto client = [&] { return box->ScrollBox1->viewport()->size(); };

    // Whole page: a portrait sheet in a landscape window is fitted by height
    // (the zoom scales the sheet but not its 20-pixel border, so the fit
    // can overshoot by part of the border).
    box->PrevX1->SetZoomScale(100);
    box->APageWholeBtn->trigger();
    EXPECT_LE(box->PrevX1->height(), client().height() + 20);
    EXPECT_GT(box->PrevX1->height(), client().height() * 8 / 10);
    EXPECT_EQ(box->PrevX1->pos(), QPoint(0, 0));

    box->APage100Btn->trigger();
    EXPECT_EQ(box->PrevX1->ZoomScale(), 100);

    // Paper width: the sheet spans the client width.
    box->APageWidthBtn->trigger();
    EXPECT_NEAR(box->PrevX1->width(), box->ScrollBox1->viewport()->width(), 12);

    // A fit that would go below 25 % leaves the zoom unchanged.
    box->PrevX1->SetZoomScale(60);
    box->resize(200, 150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->width() < 800 && laidOut(); }));
    box->APageWholeBtn->trigger();
    EXPECT_EQ(box->PrevX1->ZoomScale(), 60);
    box->hide();
}

// The window is sized while hidden and its scroll box learns its size only
// as it is shown; the report must still open fitted to the window, each time.
TEST_F(PrevBoxTest, OpensFittedToTheWindow)
{
    record(1);
    for (const QSize size : {QSize(900, 700), QSize(500, 400)}) {
        box->PrevX1->SetZoomScale(300);
        box->resize(size);
        box->show();
        const QSize client = box->ScrollBox1->viewport()->size();
        EXPECT_LE(box->PrevX1->height(), client.height() + 20) << size.width();
        EXPECT_LE(box->PrevX1->width(), client.width() + 20) << size.width();
        EXPECT_LT(box->PrevX1->ZoomScale(), 300);
        box->hide();
    }
}

TEST_F(PrevBoxTest, NewPaperInTheSetUpRerunsTheReport)
{
    int runs = 0;
    box->setReportRunner([&] {
        ++runs;
        TReportDocument doc(
            QStringLiteral("テスト"), Printers::DMPAPER_A4, Printers::DMORIENT_PORTRAIT, 50, box->PrevX1);
        doc.begin();
        doc.end();
        return true;
    });
    // The set-up leaves the paper: nothing runs again.
    Printers::setSetupDialogHook([](QWidget *) { return true; });
    box->ASetPrinterBtn->trigger();
    EXPECT_EQ(runs, 0);
    // The user picks B5 landscape: the report is recorded for it, although
    // it asks for A4 portrait itself.
    Printers::setSetupDialogHook([](QWidget *) {
        Printers::setPaper(Printers::DMPAPER_B5, Printers::DMORIENT_LANDSCAPE);
        return true;
    });
    box->ASetPrinterBtn->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Printers::paperSize(), Printers::DMPAPER_B5);
    const Printers::Metrics m = box->PrevX1->pageMetrics(1);
    EXPECT_GT(m.pageWidth, m.pageHeight);
    EXPECT_EQ(box->statusText(1), QStringLiteral("B5"));
    EXPECT_EQ(box->statusText(2), QStringLiteral("横"));
}

} // namespace
