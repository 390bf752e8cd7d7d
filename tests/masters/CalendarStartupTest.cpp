/*
 * Takes the calendar, as the main window's opening screen, through one pass: showing the week
 * settings, making Sundays holidays, registering and printing. The steps share one window and
 * build on one another, so their order matters: ePost is enabled by the pending edit and disabled
 * again once it is registered.
 */
#include "shell/ShellFixture.h"

#include "controls/LabelBtn.h"
#include "controls/ReportDispatch.h"
#include "controls/uPrevBox.h"
#include "masters/uStCalendar.h"
#include "platform/Clock.h"
#include "support/PrintTestSupport.h"

#include <QCheckBox>
#include <QTest>

namespace {

class CalendarStartupTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Fixed before start() opens the screen, whose first shown date is today, and released
        // after the shell is gone.
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        Clock::reset();
    }
    PdfPrinterScope m_printer;
};

TEST_F(CalendarStartupTest, BeginScreenEditsRegistersAndPrintsThroughTheMainWindow)
{
    start();
    ASSERT_TRUE(fmStCalendar);
    ASSERT_EQ(fmAMain->CurrentForm(), fmStCalendar->form());
    auto *calendar = dynamic_cast<TfmStCalendar *>(fmStCalendar);
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->ShownDate, QDate(2024, 5, 20));
    EXPECT_TRUE(calendar->isVisible());

    // The week-setting bar follows the main window's toggle.
    EXPECT_FALSE(calendar->WeekSetupPanel()->isVisible());
    action("eWeekSetup")->trigger();
    EXPECT_TRUE(calendar->WeekSetupPanel()->isVisible());

    // Clearing the boxes first leaves Sunday as the one weekday that the button applies.
    for (QCheckBox *box : calendar->WeekChks)
        box->setChecked(false);
    calendar->WeekChks[6]->setChecked(true); // 日
    QTest::mouseClick(calendar->LabelBtn6, Qt::LeftButton);
    EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("編集"));
    EXPECT_TRUE(action("ePost")->isEnabled());
    EXPECT_TRUE(action("eCancel")->isEnabled());
    action("ePost")->trigger();
    EXPECT_EQ(fmAMain->panelText(5), QString());
    EXPECT_FALSE(action("ePost")->isEnabled());
    // Column 6, row 3 is (3 - 1) * 7 + 6 = 20 days after Monday 29 April.
    EXPECT_TRUE(calendar->cellObject(6, 3)->Holiday); // Sunday 19 May
    // Registering must go through without a message box.
    EXPECT_EQ(m_responder->shown().size(), 0);

    action("eWeekSetup")->trigger();
    EXPECT_FALSE(calendar->WeekSetupPanel()->isVisible());

    EXPECT_TRUE(fmAMain->printReportNames().contains(QStringLiteral("カレンダー")));
    EXPECT_TRUE(ReportDispatch::hasRoutine(QStringLiteral("カレンダー")));
    EXPECT_TRUE(ReportDispatch::runReport(QStringLiteral("カレンダー")));
    EXPECT_EQ(fmPrevBox->PrevX1->pageCount(), 1);
    EXPECT_EQ(fmPrevBox->PrevX1->Title(), QStringLiteral("行事・予定"));
}

} // namespace
