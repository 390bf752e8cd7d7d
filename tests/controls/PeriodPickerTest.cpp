#include "controls/PeriodPicker.h"

#include "controls/LabelBtn.h"
#include "core/BasicInfSource.h"
#include "platform/Clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

// A shop whose periods close on a given day, and a fixed today.
class PeriodPickerTest : public ::testing::Test
{
protected:
    void openRule(int simeDate, int simeMode, int simeMonth)
    {
        TBasicInf b;
        b.SimeDate = simeDate;
        b.SimeMode = simeMode;
        b.SimeMonth = simeMonth;
        BasicInfSource::open(b);
    }

    void TearDown() override
    {
        BasicInfSource::close();
        Clock::reset();
    }
};

TEST_F(PeriodPickerTest, MonthStepsCrossTheYearEnd)
{
    // Closing on the 20th, periods named by their end month.
    openRule(3, 1, 4);
    Clock::setFixed(QDateTime(d(2024, 12, 25), QTime(9, 0)));
    TPeriodPicker picker(TPeriodPicker::Kind::Month);
    picker.setCtrlStep(6);
    // The 25th lies in the period that ends on 20 January.
    EXPECT_EQ(picker.date(), d(2025, 1, 20));
    EXPECT_EQ(picker.dateEdit()->text(), QStringLiteral("2025年01月度"));
    EXPECT_EQ(picker.periodText(), QStringLiteral("2024/12/21～2025/01/20"));

    const struct
    {
        bool forward, ctrl;
        QDate date;
        const char *text;
    } steps[] = {
        {false, false, d(2024, 12, 20), "2024/11/21～2024/12/20"},
        {false, false, d(2024, 11, 20), "2024/10/21～2024/11/20"},
        {true, false, d(2024, 12, 20), "2024/11/21～2024/12/20"},
        {true, false, d(2025, 1, 20), "2024/12/21～2025/01/20"},
        {true, false, d(2025, 2, 20), "2025/01/21～2025/02/20"},
        {false, true, d(2024, 8, 20), "2024/07/21～2024/08/20"},
        {true, true, d(2025, 2, 20), "2025/01/21～2025/02/20"},
    };
    QSignalSpy changed(&picker, &TPeriodPicker::PeriodChanged);
    for (const auto &s : steps) {
        EXPECT_TRUE(picker.stepForward(s.forward, s.ctrl));
        EXPECT_EQ(picker.date(), s.date);
        EXPECT_EQ(picker.periodText(), QString::fromUtf8(s.text)) << s.date.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(changed.count(), int(std::size(steps)));

    // "今日" comes back to the period containing today.
    picker.todayButton()->setGeometry(0, 0, 40, 20);
    QTest::mouseClick(picker.todayButton(), Qt::LeftButton);
    EXPECT_EQ(picker.date(), d(2025, 1, 20));
    EXPECT_EQ(changed.count(), int(std::size(steps)) + 1);
}

TEST_F(PeriodPickerTest, MonthEndClosingKeepsTheDayWithinShortMonths)
{
    Clock::setFixed(QDateTime(d(2024, 12, 31), QTime(9, 0))); // no settings: month-end closing
    TPeriodPicker picker(TPeriodPicker::Kind::Month);
    picker.setDate(d(2024, 12, 31));
    ASSERT_TRUE(picker.stepForward(true));
    EXPECT_EQ(picker.periodText(), QStringLiteral("2025/01/01～2025/01/31"));
    ASSERT_TRUE(picker.stepForward(true));
    EXPECT_EQ(picker.date(), d(2025, 2, 28));
    EXPECT_EQ(picker.periodText(), QStringLiteral("2025/02/01～2025/02/28"));
    ASSERT_TRUE(picker.stepForward(false));
    ASSERT_TRUE(picker.stepForward(false));
    EXPECT_EQ(picker.periodText(), QStringLiteral("2024/12/01～2024/12/31"));
    // Without a Ctrl step Ctrl moves one month like a plain click.
    ASSERT_TRUE(picker.stepForward(true, true));
    EXPECT_EQ(picker.periodText(), QStringLiteral("2025/01/01～2025/01/31"));
}

TEST_F(PeriodPickerTest, BusinessYearStepsTwelveMonths)
{
    // Closing on the 20th named by the start month; the year begins in April.
    openRule(3, 0, 4);
    Clock::setFixed(QDateTime(d(2025, 2, 10), QTime(9, 0)));
    TPeriodPicker picker(TPeriodPicker::Kind::BusinessYear);
    EXPECT_EQ(picker.dateEdit()->text(), QStringLiteral("2024年度"));
    EXPECT_EQ(picker.periodText(), QStringLiteral("2024/04/21～2025/04/20"));
    ASSERT_TRUE(picker.stepForward(true));
    EXPECT_EQ(picker.dateEdit()->text(), QStringLiteral("2025年度"));
    EXPECT_EQ(picker.periodText(), QStringLiteral("2025/04/21～2026/04/20"));
    ASSERT_TRUE(picker.stepForward(false));
    ASSERT_TRUE(picker.stepForward(false));
    EXPECT_EQ(picker.periodText(), QStringLiteral("2023/04/21～2024/04/20"));
    EXPECT_EQ(picker.period().Label, d(2023, 4, 21));

    // A year that begins in January with periods named by their end: late
    // December already lies in the next year, and "今日" goes there.
    openRule(3, 1, 1);
    Clock::setFixed(QDateTime(d(2024, 12, 25), QTime(9, 0)));
    ASSERT_TRUE(picker.goToday());
    EXPECT_EQ(picker.dateEdit()->text(), QStringLiteral("2025年度"));
    EXPECT_EQ(picker.periodText(), QStringLiteral("2024/12/21～2025/12/20"));
}

TEST_F(PeriodPickerTest, MovesAskFirstAndTheStepperHidesBehindTheCaption)
{
    Clock::setFixed(QDateTime(d(2024, 5, 20), QTime(9, 0)));
    TPeriodPicker picker(TPeriodPicker::Kind::Month);
    picker.setDate(d(2024, 3, 1));
    QSignalSpy changed(&picker, &TPeriodPicker::PeriodChanged);
    QSignalSpy clicked(&picker, &TPeriodPicker::StepperClicked);

    // Pending edits not resolved: the picker stays where it is.
    bool allow = false;
    int asked = 0;
    picker.BeforeMove = [&] {
        ++asked;
        return allow;
    };
    picker.forwardButton()->click();
    EXPECT_FALSE(picker.goToday());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(picker.date(), d(2024, 3, 1));
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(clicked.count(), 1); // the direction is told all the same
    EXPECT_TRUE(clicked.at(0).at(0).toBool());

    allow = true;
    picker.backButton()->click();
    EXPECT_EQ(picker.date(), d(2024, 2, 1));
    EXPECT_FALSE(clicked.at(1).at(0).toBool());
    EXPECT_EQ(changed.count(), 1);

    // The stepper is hidden until the caption is clicked.
    EXPECT_TRUE(picker.stepper()->isHidden());
    QTest::mouseClick(picker.caption(), Qt::LeftButton);
    EXPECT_FALSE(picker.stepper()->isHidden());
    QTest::mouseClick(picker.caption(), Qt::LeftButton);
    EXPECT_TRUE(picker.stepper()->isHidden());

    // Stepping the month in the box itself loads at once, across the year
    // end; setDate does not load.
    picker.setDate(d(2024, 12, 15));
    EXPECT_EQ(changed.count(), 1);
    picker.dateEdit()->setCurrentSection(QDateTimeEdit::MonthSection);
    picker.dateEdit()->stepBy(1);
    EXPECT_EQ(picker.date(), d(2025, 1, 15));
    EXPECT_EQ(changed.count(), 2);
    picker.dateEdit()->stepBy(-1);
    EXPECT_EQ(picker.date(), d(2024, 12, 15));
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(PeriodPickerTest, TodayButtonShowsWholeAndClicksInsideALayout)
{
    // A screen puts the picker in its tool row and leaves the sizes to the
    // layouts: the caption of "今日" must fit and a click on it must land.
    Clock::setFixed(QDateTime(d(2024, 5, 20), QTime(9, 0)));
    QWidget host;
    auto *row = new QHBoxLayout(&host);
    auto *picker = new TPeriodPicker(TPeriodPicker::Kind::Month, &host);
    row->addWidget(picker);
    host.resize(600, 40);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    TLabelBtn *today = picker->todayButton();
    const QFontMetrics metrics(today->font());
    EXPECT_GE(today->width(), metrics.horizontalAdvance(today->Caption()));
    EXPECT_GE(today->height(), metrics.height());
    picker->setDate(d(2023, 1, 31));
    QSignalSpy changed(picker, &TPeriodPicker::PeriodChanged);
    QTest::mouseClick(today, Qt::LeftButton, {}, today->rect().center());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(picker->date(), picker->todayDate());
}

} // namespace
