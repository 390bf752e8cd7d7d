// The calendar's save and the wages of the days whose 休日 flag it changes:
// the planned and actual wages are recalculated with it under the planned
// shifts' lock, or nothing is saved while another PC edits the planned
// shifts. Runs against the test server too under the "Server." prefix.
#include "CalendarFixture.h"

#include "core/DatabaseChecks.h"
#include "platform/DialogService.h"
#include "support/SlotRows.h"

#include <QCheckBox>

namespace {

const QDate Worked(2024, 5, 22); // a Wednesday
const QDate NextDay(2024, 5, 23);

class CalendarWagesTest : public CalendarFixture
{
protected:
    void SetUp() override
    {
        CalendarFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Every slot is time class 1 from 8:00; a holiday pays 1.35 times.
        DbTable &basic = *dm1->tbBasicInf;
        basic.first();
        basic.edit();
        basic.fieldByName(QStringLiteral("worksch"))->setAsBytes(QByteArray(120, '\1'));
        basic.fieldByName(QStringLiteral("Starttime"))->setAsInteger(8);
        basic.fieldByName(QStringLiteral("WarimasiRate"))->setAsFloat(1.35);
        basic.post();
        ASSERT_TRUE(LoadBasicInf(CurrentBasicInf));
        addEmployee(QStringLiteral("S1"), QStringLiteral("佐藤"), QString(), QString(), QString());
        addWage(QStringLiteral("S1"), QDate(2024, 1, 1), 1200);
        // 佐藤 planned and punched 9:00-16:00 on a working day: 7 hours,
        // 8,400 each, as stored when the plan was made.
        for (const QDate &day : {Worked, NextDay}) {
            execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, worksch, StartTime, EndTime, TotalTime, "
                                    "Allo1Time, Jikyu, Pay, Wages, KStartTime, KEndTime, KTotalTime, KAllo1Time, "
                                    "KJikyu, KPay, KWages) VALUES (?, 'S1', ?, 9, 16, 7, 7, 8400, 8400, 8400, 9, 16, "
                                    "7, 7, 8400, 8400, 8400)"),
                {day, slotBytes(4, 31)});
            execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime) VALUES (?, 'S1', '9:00', "
                                    "'16:00')"),
                {day});
        }
        NoteEveryLockBaseline(*m_otherLocks);
    }

    // Planned and actual wage of a day as stored.
    QString wages(const QDate &day)
    {
        return QStringLiteral("%1/%2")
            .arg(scalarWith(QStringLiteral("SELECT Wages FROM scheSpec WHERE Date=? AND Code='S1'"), {day}).toDouble())
            .arg(
                scalarWith(QStringLiteral("SELECT KWages FROM scheSpec WHERE Date=? AND Code='S1'"), {day}).toDouble());
    }

    void setHoliday(const QDate &day, bool holiday)
    {
        editDay(day, [holiday](TfmCellInfo &d) {
            d.CheckBox2->setChecked(holiday);
            d.Button1->click();
        });
    }
};

// 佐藤's day made 休日 and back: each save gives the day's planned and
// actual wages of its kind (7 h x 1,200 x 1.35 = 11,340), the day after
// keeps its own, and another PC meets the planned shifts' save at its
// next lock. A change of the 特別日 alone changes no wage and takes no lock.
TEST_F(CalendarWagesTest, SavingRecalculatesTheWagesOfTheDaysWhoseKindChanged)
{
    const struct
    {
        const char *name;
        std::function<void()> change;
        const char *expected;
        bool plansStamped;
    } steps[] = {
        {"holiday", [&] { setHoliday(Worked, true); }, "11340/11340", true},
        {"special day only",
            [&] {
                editDay(Worked, [](TfmCellInfo &d) {
                    d.CheckBox1->setChecked(true);
                    d.Button1->click();
                });
            },
            "11340/11340", false},
        {"working day again", [&] { cal().ClearHolidays(); }, "8400/8400", true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        ASSERT_TRUE(HoldsEditLock(*dm1->tbTables));
        ASSERT_TRUE(cal().SaveCalendar());
        EXPECT_EQ(m_responder->shownTexts(), QStringList());
        EXPECT_EQ(wages(Worked), QString::fromLatin1(step.expected));
        EXPECT_EQ(wages(NextDay), QStringLiteral("8400/8400"));
        EXPECT_EQ(otherMeetsASave(QStringLiteral("scheSpec")), step.plansStamped);
        NoteEveryLockBaseline(*m_otherLocks);
    }
}

// While another PC edits the planned shifts, the save is refused as a
// whole: the message says why and that nothing was saved, the day is not
// stored as a holiday, the wages stay, and the change stays pending under
// the calendar's lock. Once the other PC is done, 登録 saves both.
TEST_F(CalendarWagesTest, AnotherPcEditingThePlansRefusesTheWholeSave)
{
    ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("scheSpec")));
    m_otherLocks->edit();
    setHoliday(Worked, true);
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(cal().SaveCalendar());
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {
            QStringLiteral("他のPCで予定シフトを編集中のため、登録できませんでした。カレンダーは保存していません。"
                           "\n休日を変えた日（2024/05/22）の予定と実績の賃金を、カレンダーと一緒に"
                           "計算し直すためです。\n入力した内容はそのまま残っています。"
                           "予定シフトの編集が終わってから、もう一度登録してください。")});
    EXPECT_FALSE(storedRow(Worked).value(QStringLiteral("Holiday")).toBool());
    EXPECT_EQ(wages(Worked), QStringLiteral("8400/8400"));
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(dm1->tbCalendar->updatesPending());
    EXPECT_TRUE(objectOf(Worked).Holiday);

    m_otherLocks->cancel();
    ASSERT_TRUE(cal().SaveCalendar());
    EXPECT_TRUE(storedRow(Worked).value(QStringLiteral("Holiday")).toBool());
    EXPECT_EQ(wages(Worked), QStringLiteral("11340/11340"));
}

} // namespace
