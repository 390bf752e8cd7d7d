#include "TimeClockFixture.h"
#include "support/InjectedFailure.h"
#include "support/PrivateServer.h"
#include "support/SilentListener.h"
#include "support/UserInput.h"

#include "attendance/ReaderObject.h"
#include "attendance/Tones.h"
#include "controls/PanelBtn.h"
#include "core/EditLocks.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

// ---------------------------------------------------------------------------
// Punching by keypad

TEST_F(TimeClockFixture, SlotStateMachineFollowsTheLatestPunch)
{
    // Slots by place: KSTime, KTime0 .. KTime5, KETime. Each row: the slots
    // before, the mode, and the slot filled (0-based) or the refusal.
    const QString r1 = QStringLiteral("既に出勤しています。");
    const QString r2 = QStringLiteral("時刻が超過しています。");
    const QString r3 = QStringLiteral("既に退勤しています。");
    struct Case
    {
        int latest; // position 1-8 holding the only punch; 0 none
        int mode;
        int target; // position filled, 0 refused
        QString error;
    };
    const Case cases[] = {
        {0, 1, 1, {}},
        {1, 1, 0, r1},
        {8, 1, 0, r1},
        {5, 1, 0, r1},
        {0, 2, 2, {}},
        {1, 2, 2, {}},
        {2, 2, 4, {}},
        {3, 2, 4, {}},
        {4, 2, 6, {}},
        {5, 2, 6, {}},
        {6, 2, 0, r2},
        {7, 2, 0, r2},
        {8, 2, 0, r3},
        {0, 3, 3, {}},
        {1, 3, 3, {}},
        {2, 3, 3, {}},
        {3, 3, 5, {}},
        {4, 3, 5, {}},
        {5, 3, 7, {}},
        {6, 3, 7, {}},
        {7, 3, 0, r2},
        {8, 3, 0, r3},
        {0, 4, 8, {}},
        {1, 4, 8, {}},
        {4, 4, 8, {}},
        {7, 4, 8, {}},
        {8, 4, 0, r3},
    };
    for (const Case &c : cases) {
        QString slotTexts[8];
        if (c.latest > 0)
            slotTexts[c.latest - 1] = QStringLiteral("9:00");
        QString kind, error;
        const bool filled = TfmTimeClock::ApplyPunchToSlots(c.mode, QStringLiteral("10:00"), kind, error, slotTexts);
        SCOPED_TRACE(QStringLiteral("latest %1 mode %2").arg(c.latest).arg(c.mode).toStdString());
        EXPECT_EQ(filled, c.target != 0);
        EXPECT_EQ(error, c.error);
        if (c.target) {
            EXPECT_EQ(slotTexts[c.target - 1], QStringLiteral("10:00"));
        }
    }
    QString none[8], kind, error;
    EXPECT_FALSE(TfmTimeClock::ApplyPunchToSlots(0, QStringLiteral("10:00"), kind, error, none));
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(TimeClockFixture, WorkDateAndTextFollowLaterAndOver24)
{
    openClock();
    struct Case
    {
        QTime time;
        bool later;
        bool over24;
        QDate workDate;
        QString text;
    };
    const QDate today(2024, 5, 20), yesterday(2024, 5, 19);
    const Case cases[] = {
        {QTime(7, 59), false, false, yesterday, QStringLiteral("31:59")},
        {QTime(8, 0), false, false, today, QStringLiteral("8:00")},
        {QTime(7, 59), true, false, yesterday, QStringLiteral("7:59")},
        {QTime(9, 10), true, true, yesterday, QStringLiteral("*9:10")},
        {QTime(9, 10), false, true, yesterday, QStringLiteral("33:10")},
    };
    int day = 0;
    for (const Case &c : cases) {
        // A day apart each, so no earlier punch interferes.
        exec(QStringLiteral("DELETE FROM scheCard"));
        Clock::setFixed(QDateTime(today, c.time));
        CurrentBasicInf.Later = c.later;
        m_clock->SetOver24(c.over24);
        ASSERT_TRUE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111"))) << day;
        EXPECT_EQ(cardValue(QStringLiteral("KSTime"), c.workDate, QStringLiteral("001")), c.text) << day;
        EXPECT_EQ(cardValue(QStringLiteral("ClockType"), c.workDate, QStringLiteral("001")), QStringLiteral("1"));
        EXPECT_EQ(cardValue(QStringLiteral("flgSpec"), c.workDate, QStringLiteral("001")), QStringLiteral("true"));
        // The punch itself leaves "24超" as it was: it stays on across card
        // punches, and only clearing the keypad entry switches it off.
        EXPECT_EQ(m_clock->Over24(), c.over24);
        ++day;
    }
}

// Whole days punched at the terminal: the slot follows the latest punch by
// its time on the work day, also across midnight with wrapped texts.
TEST_F(TimeClockFixture, DaysPunchedInTurnFillTheSlotsByTheirTimes)
{
    openClock();
    const QDate today(2024, 5, 20);
    const QString r1 = QStringLiteral("既に出勤しています。");
    const QString r2 = QStringLiteral("時刻が超過しています。");
    const QString r3 = QStringLiteral("既に退勤しています。");
    struct Step
    {
        QDateTime at;
        int mode;
        QString slot; // column filled, empty when refused
        QString text; // the punch text stored, or the refusal
    };
    auto at = [&](int dayOffset, int h, int m) { return QDateTime(today.addDays(dayOffset), QTime(h, m)); };
    const struct Day
    {
        QString code, password;
        bool later;
        QList<Step> steps;
    } days[] = {
        {QStringLiteral("001"), QStringLiteral("1111"), false,
            {{at(0, 9, 0), 1, QStringLiteral("KSTime"), QStringLiteral("9:00")},
                {at(0, 12, 0), 2, QStringLiteral("KTime0"), QStringLiteral("12:00")},
                {at(0, 13, 0), 3, QStringLiteral("KTime1"), QStringLiteral("13:00")},
                {at(0, 15, 0), 2, QStringLiteral("KTime2"), QStringLiteral("15:00")},
                {at(0, 15, 30), 3, QStringLiteral("KTime3"), QStringLiteral("15:30")},
                {at(0, 17, 0), 2, QStringLiteral("KTime4"), QStringLiteral("17:00")},
                {at(0, 17, 10), 3, QStringLiteral("KTime5"), QStringLiteral("17:10")}, {at(0, 17, 20), 2, {}, r2},
                {at(0, 18, 0), 4, QStringLiteral("KETime"), QStringLiteral("18:00")}, {at(0, 18, 5), 1, {}, r1},
                {at(0, 18, 10), 2, {}, r3}}},
        // A night shift with the clock shown from 0 after midnight: 1:00 and
        // 2:00 lie after 22:00 on the work day.
        {QStringLiteral("002"), QStringLiteral("2222"), true,
            {{at(0, 22, 0), 1, QStringLiteral("KSTime"), QStringLiteral("22:00")},
                {at(1, 1, 0), 2, QStringLiteral("KTime0"), QStringLiteral("1:00")},
                {at(1, 2, 0), 3, QStringLiteral("KTime1"), QStringLiteral("2:00")},
                {at(1, 2, 30), 3, QStringLiteral("KTime3"), QStringLiteral("2:30")},
                {at(1, 6, 0), 4, QStringLiteral("KETime"), QStringLiteral("6:00")}, {at(1, 6, 30), 3, {}, r3}}},
    };
    for (const Day &day : days) {
        CurrentBasicInf.Later = day.later;
        for (const Step &s : day.steps) {
            SCOPED_TRACE((day.code + u' ' + s.at.toString(Qt::ISODate)).toStdString());
            Clock::setFixed(s.at);
            const bool stored = keypadPunch(s.mode, day.code, day.password);
            EXPECT_EQ(stored, !s.slot.isEmpty());
            if (stored)
                EXPECT_EQ(cardValue(s.slot, today, day.code), s.text);
            else
                EXPECT_EQ(m_clock->pendingMessageText(), s.text);
        }
    }
    // One row per employee and work day.
    EXPECT_EQ(cardRows(), 2);
}

TEST_F(TimeClockFixture, AcknowledgedPunchShowsBlueMessageAndLogRow)
{
    openClock();
    ASSERT_TRUE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    EXPECT_EQ(m_clock->pendingMessageText(), QStringLiteral("山田　2024/05/20　10:30　出勤"));
    EXPECT_EQ(m_clock->pendingMessageColor(), TfmTimeClock::MsgBlue);
    QTreeWidget *view = m_clock->TimeRecorderView();
    ASSERT_EQ(view->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = view->topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("山田"));
    EXPECT_EQ(row->text(1), QStringLiteral("2024/05/20"));
    EXPECT_EQ(row->text(2), QStringLiteral("10:30"));
    EXPECT_EQ(row->text(3), QStringLiteral("出勤"));
    EXPECT_EQ(view->currentItem(), row);
    EXPECT_EQ(m_tones.last(), BuildToneImage(1000, 120, 60));
    // The lock row went back with the commit.
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
}

TEST_F(TimeClockFixture, SixtySecondGuardCountsMilliseconds)
{
    openClock();
    const QDateTime first(QDate(2024, 5, 20), QTime(9, 0, 0, 500));
    Clock::setFixed(first);
    ASSERT_TRUE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    Clock::setFixed(first.addMSecs(59999));
    EXPECT_FALSE(keypadPunch(2, QStringLiteral("001"), QStringLiteral("1111")));
    EXPECT_EQ(m_clock->pendingMessageText(), QStringLiteral("連続打刻（60秒間）は禁止です。"));
    EXPECT_EQ(m_clock->pendingMessageColor(), TfmTimeClock::MsgRed);
    EXPECT_TRUE(cardValue(QStringLiteral("KTime0"), first.date(), QStringLiteral("001")).isEmpty());
    Clock::setFixed(first.addMSecs(60000));
    EXPECT_TRUE(keypadPunch(2, QStringLiteral("001"), QStringLiteral("1111")));
    EXPECT_EQ(cardValue(QStringLiteral("KTime0"), first.date(), QStringLiteral("001")), QStringLiteral("9:01"));
}

TEST_F(TimeClockFixture, RefusalsShowRedTextAndWriteNothing)
{
    openClock();
    struct Case
    {
        int mode;
        QString code;
        QString password;
        QString text;
    };
    const Case cases[] = {
        {1, {}, QStringLiteral("1111"), QStringLiteral("社員選択または社員コードの入力が必要です。")},
        {1, QStringLiteral("001"), {}, QStringLiteral("パスワードの入力が必要です。")},
        {1, QStringLiteral("001"), QStringLiteral("2222"), QStringLiteral("一致する社員が見つかりません。")},
        {1, QStringLiteral("999"), QStringLiteral("1111"), QStringLiteral("一致する社員が見つかりません。")},
        {1, QStringLiteral("009"), QStringLiteral("9999"),
            QStringLiteral("退職者さんは退職しているため打刻できません。")},
    };
    for (const Case &c : cases) {
        m_tones.clear();
        EXPECT_FALSE(keypadPunch(c.mode, c.code, c.password));
        EXPECT_EQ(m_clock->pendingMessageText(), c.text);
        EXPECT_EQ(m_clock->pendingMessageColor(), TfmTimeClock::MsgRed);
        ASSERT_FALSE(m_tones.isEmpty());
        EXPECT_EQ(m_tones.last(), BuildToneImage(40, 700, 100));
    }
    // An unknown card.
    chooseMode(1);
    EXPECT_FALSE(m_clock->Punch(TfmTimeClock::CardSource, QStringLiteral("8F01"), QStringLiteral("04A1B2C3")));
    EXPECT_EQ(m_clock->pendingMessageText(), QStringLiteral("一致する社員が見つかりません。"));
    // Password punching forbidden while the operator password is set.
    exec(QStringLiteral("UPDATE BasicInf SET Password = 'op', Lock_07 = TRUE"));
    EXPECT_FALSE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    EXPECT_EQ(m_clock->pendingMessageText(), QStringLiteral("パスワード打刻は許可されていません。"));
    // Slot refusals: 退勤 first, then anything.
    exec(QStringLiteral("UPDATE BasicInf SET Password = NULL, Lock_07 = FALSE"));
    ASSERT_TRUE(keypadPunch(4, QStringLiteral("002"), QStringLiteral("2222")));
    Clock::setFixed(Clock::now().addSecs(120));
    EXPECT_FALSE(keypadPunch(1, QStringLiteral("002"), QStringLiteral("2222")));
    EXPECT_EQ(m_clock->pendingMessageText(), QStringLiteral("既に出勤しています。"));
    EXPECT_FALSE(keypadPunch(2, QStringLiteral("002"), QStringLiteral("2222")));
    EXPECT_EQ(m_clock->pendingMessageText(), QStringLiteral("既に退勤しています。"));
    EXPECT_EQ(cardRows(), 1);
    EXPECT_EQ(cardValue(QStringLiteral("KSTime"), QDate(2024, 5, 20), QStringLiteral("002")), QString());
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
}

TEST_F(TimeClockFixture, AnotherSessionsLockRefusesThePunchAndLeavesNoLock)
{
    openClock();
    ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("scheCard")));
    m_otherLocks->edit();
    m_tones.clear();
    EXPECT_FALSE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    EXPECT_EQ(m_clock->pendingMessageText(), QStringLiteral("タイムカード使用中で打刻できません。"));
    EXPECT_EQ(m_clock->pendingMessageColor(), TfmTimeClock::MsgRed);
    // Each of the two attempts tells that another user edits; then refused.
    EXPECT_EQ(m_tones, QList<QByteArray>(3, BuildToneImage(40, 700, 100)));
    EXPECT_EQ(cardRows(), 0);
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(m_responder->shown().isEmpty()); // no box
    m_otherLocks->cancel();
    EXPECT_TRUE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
}

// Another terminal holds the lock only for the moment of its punch: given
// free while this terminal tells "他のユーザーが編集中です。", the second
// attempt stores the punch.
TEST_F(TimeClockFixture, LockGivenFreeBeforeTheSecondAttemptTakesThePunch)
{
    openClock();
    ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("scheCard")));
    m_otherLocks->edit();
    QStringList told;
    SoundOutput::setRecorder([&](const QByteArray &) {
        told << m_clock->pendingMessageText();
        if (m_otherLocks->state() != DbState::Browse)
            m_otherLocks->cancel();
    });
    EXPECT_TRUE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    SoundOutput::setRecorder([this](const QByteArray &image) { m_tones.append(image); });
    EXPECT_EQ(told.value(0), QStringLiteral("他のユーザーが編集中です。"));
    EXPECT_EQ(m_clock->pendingMessageColor(), TfmTimeClock::MsgBlue);
    EXPECT_EQ(cardValue(QStringLiteral("KSTime"), QDate(2024, 5, 20), QStringLiteral("001")), QStringLiteral("10:30"));
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(otherCanLock(QStringLiteral("scheCard")));
}

TEST_F(TimeClockFixture, MissingLockRowIsWrittenAgainBeforeThePunch)
{
    openClock();
    exec(QStringLiteral("DELETE FROM Tablelist WHERE TableName = 'scheCard'"));
    dm1->tbTables->refresh();
    ASSERT_TRUE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tablelist WHERE TableName = 'scheCard'")).toInt(), 1);
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
}

TEST_F(TimeClockFixture, FailedWriteIsRolledBackReportedAndFreesTheLock)
{
    openClock();
    const InjectedFailure failure = injectedFailure(QStringLiteral("refuse"), QStringLiteral("INSERT"),
        QStringLiteral("scheCard"), QString(), QStringLiteral("disk full"));
    rawSql(failure.create);
    EXPECT_FALSE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    // The engine's error box, then the refusal on the message line: the
    // punch is never acknowledged.
    EXPECT_EQ(m_responder->shown().size(), 1);
    EXPECT_EQ(m_clock->pendingMessageText(), QStringLiteral("タイムカード使用中で打刻できません。"));
    EXPECT_EQ(m_clock->pendingMessageColor(), TfmTimeClock::MsgRed);
    EXPECT_EQ(cardRows(), 0);
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(otherCanLock(QStringLiteral("scheCard")));
    rawSql(failure.drop);
    EXPECT_TRUE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    EXPECT_EQ(cardRows(), 1);
}

TEST_F(TimeClockFixture, PunchChangedByAnotherTerminalMeanwhileIsRefusedWithoutBox)
{
    openClock();
    chooseMode(1);
    // The other terminal writes the row after this one read it: simulated
    // by a trigger-free write between read and write through the lock hook.
    QString slotTexts[8];
    slotTexts[0] = QStringLiteral("10:30");
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, LastTime) VALUES (?, ?, '10:29', ?)"),
        {QDate(2024, 5, 20), QStringLiteral("001"), QDateTime(QDate(2024, 5, 20), QTime(10, 29))});
    EXPECT_FALSE(m_clock->WritePunch(1, QStringLiteral("001"), slotTexts, QDate(2024, 5, 20), QDateTime(), false));
    EXPECT_EQ(cardValue(QStringLiteral("KSTime"), QDate(2024, 5, 20), QStringLiteral("001")), QStringLiteral("10:29"));
    EXPECT_TRUE(m_responder->shown().isEmpty());
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
}

// ---------------------------------------------------------------------------
// Registration

TEST_F(TimeClockFixture, RegistrationRefusesInOrderAndStoresTheCard)
{
    openClock();
    exec(QStringLiteral("UPDATE Employee1 SET CardType = '8F01', CardUID = 'AAAA0001' WHERE Code = '009'"));
    chooseMode(5);
    struct Case
    {
        QString code;
        QString password;
        QString uid;
        QString text;
    };
    const Case cases[] = {
        {{}, {}, QStringLiteral("04A1B2C3"), QStringLiteral("社員選択または社員ｺｰﾄﾞの入力が必要です。")},
        {QStringLiteral("001"), {}, QStringLiteral("04A1B2C3"), QStringLiteral("パスワードの入力が必要です。")},
        {QStringLiteral("777"), QStringLiteral("1"), QStringLiteral("04A1B2C3"),
            QStringLiteral("入力されたコードの社員が見つかりません。")},
        {QStringLiteral("001"), QStringLiteral("1"), QStringLiteral("04A1B2C3"),
            QStringLiteral("パスワードが一致しません。")},
        // The retired employee's card is still his.
        {QStringLiteral("001"), QStringLiteral("1111"), QStringLiteral("AAAA0001"),
            QStringLiteral("このカードは他の社員で使用済みです。")},
        {QStringLiteral("001"), QStringLiteral("1111"), QStringLiteral("00112233445566778899"),
            QStringLiteral("カードを読み取りできませんでした。")},
    };
    for (const Case &c : cases) {
        edit("Edit1")->setText(c.code);
        edit("Edit2")->setText(c.password);
        m_clock->DispatchCard(QStringLiteral("8F01"), c.uid);
        EXPECT_EQ(m_clock->pendingMessageText(), c.text);
        EXPECT_EQ(m_clock->pendingMessageColor(), TfmTimeClock::MsgRed);
    }
    EXPECT_TRUE(scalar(QStringLiteral("SELECT CardUID FROM Employee1 WHERE Code = '001'")).toString().isEmpty());
    edit("Edit1")->setText(QStringLiteral("001"));
    edit("Edit2")->setText(QStringLiteral("1111"));
    m_clock->DispatchCard(QStringLiteral("8F01"), QStringLiteral("04A1B2C3"));
    EXPECT_EQ(m_clock->pendingMessageText(), QStringLiteral("山田さんのカードを登録しました。"));
    EXPECT_EQ(m_clock->pendingMessageColor(), TfmTimeClock::MsgBlue);
    EXPECT_EQ(scalar(QStringLiteral("SELECT CardType || '/' || CardUID FROM Employee1 WHERE Code = '001'")).toString(),
        QStringLiteral("8F01/04A1B2C3"));
    EXPECT_TRUE(edit("Edit1")->text().isEmpty());
    // A second card for the same employee, and the same card for another.
    edit("Edit1")->setText(QStringLiteral("001"));
    edit("Edit2")->setText(QStringLiteral("1111"));
    m_clock->DispatchCard(QStringLiteral("8F01"), QStringLiteral("0BADCAFE"));
    EXPECT_EQ(m_clock->pendingMessageText(), QStringLiteral("既にカードは登録済みです。"));
    edit("Edit1")->setText(QStringLiteral("002"));
    edit("Edit2")->setText(QStringLiteral("2222"));
    m_clock->DispatchCard(QStringLiteral("8F01"), QStringLiteral("04A1B2C3"));
    EXPECT_EQ(m_clock->pendingMessageText(), QStringLiteral("このカードは他の社員で使用済みです。"));
    // The registered card punches.
    chooseMode(1);
    EXPECT_TRUE(m_clock->Punch(TfmTimeClock::CardSource, QStringLiteral("8F01"), QStringLiteral("04A1B2C3")));
    EXPECT_EQ(cardValue(QStringLiteral("KSTime"), QDate(2024, 5, 20), QStringLiteral("001")), QStringLiteral("10:30"));
}

// A card only for one who may punch: up to and including his 退職日.
TEST_F(TimeClockFixture, RegistrationFollowsTheRetirementDayAsThePunch)
{
    const struct
    {
        const char *leaving; // today is 2024-05-20
        bool registers;
    } cases[] = {{"2024-05-19", false}, {"2024-05-20", true}};
    openClock();
    chooseMode(5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.leaving);
        execWith(
            QStringLiteral("UPDATE Employee1 SET RetiCls = '退職', LeavingDay = ?, CardUID = NULL WHERE Code = '002'"),
            {QString::fromLatin1(c.leaving)});
        edit("Edit1")->setText(QStringLiteral("002"));
        edit("Edit2")->setText(QStringLiteral("2222"));
        m_clock->DispatchCard(QStringLiteral("8F01"), QStringLiteral("04A1B2C3"));
        EXPECT_EQ(m_clock->pendingMessageText(),
            c.registers ? QStringLiteral("佐藤さんのカードを登録しました。")
                        : QStringLiteral("佐藤さんは2024/05/19に退職しているためカードを登録できません。"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT CardUID FROM Employee1 WHERE Code = '002'")).toString(),
            c.registers ? QStringLiteral("04A1B2C3") : QString());
    }
}

// ---------------------------------------------------------------------------
// Screen

TEST_F(TimeClockFixture, ButtonsFollowModeFourPunchesAndKeypadLayout)
{
    exec(QStringLiteral("UPDATE BasicInf SET yondakoku = FALSE"));
    reloadBasicInf();
    IniSettings->writeBool(QStringLiteral("Display"), QStringLiteral("DenwaKey"), true);
    openClock();
    EXPECT_TRUE(button("DakokuBtn1")->isEnabled());
    EXPECT_FALSE(button("DakokuBtn2")->isEnabled());
    EXPECT_FALSE(button("DakokuBtn3")->isEnabled());
    EXPECT_TRUE(button("DakokuBtn4")->isEnabled());
    EXPECT_EQ(button("KeyBtn1")->Caption(), QStringLiteral("1"));
    EXPECT_EQ(button("KeyBtn10")->Caption(), QStringLiteral("C"));
    EXPECT_EQ(button("KeyBtn11")->Caption(), QStringLiteral("0"));
    EXPECT_EQ(button("KeyBtn1")->FontColor(), clSilver);
    chooseMode(4);
    EXPECT_EQ(button("DakokuBtn4")->Color(), 31735);
    EXPECT_EQ(button("DakokuBtn1")->Color(), 7293470);
    chooseMode(5);
    EXPECT_EQ(button("DakokuBtn4")->Color(), 7293470);
    EXPECT_EQ(button("SelectBtn3")->Color(), 31735);
    EXPECT_EQ(m_clock->Mode(), 5);
    EXPECT_TRUE(m_clock->findChild<QWidget *>(QStringLiteral("TenkeyPanel"))->isVisible());
    m_clock->SelectBtn1Click(button("SelectBtn5"));
    EXPECT_TRUE(m_clock->Over24());
    EXPECT_EQ(button("SelectBtn5")->Color(), 31735);
    m_clock->SelectBtn1Click(button("SelectBtn4"));
    EXPECT_TRUE(m_clock->findChild<QWidget *>(QStringLiteral("PCSCPanel"))->isVisible());
    EXPECT_FALSE(m_clock->findChild<QWidget *>(QStringLiteral("TenkeyPanel"))->isVisible());

    closeClock();
    IniSettings->writeBool(QStringLiteral("Display"), QStringLiteral("DenwaKey"), false);
    openClock();
    EXPECT_EQ(button("KeyBtn1")->Caption(), QStringLiteral("7"));
    EXPECT_EQ(button("KeyBtn10")->Caption(), QStringLiteral("0"));
    EXPECT_EQ(button("KeyBtn11")->Caption(), QStringLiteral("C"));
    EXPECT_EQ(button("KeyBtn1")->FontColor(), 7189988);
}

TEST_F(TimeClockFixture, EntDoesWhatTheModeAsks)
{
    openClock();
    m_clock->SelectBtn1Click(button("SelectBtn2")); // keypad
    QLineEdit *code = edit("Edit1");
    QLineEdit *password = edit("Edit2");
    m_clock->activateWindow();
    // No mode: the mode message, and the entry is cleared.
    code->setText(QStringLiteral("001"));
    password->setText(QStringLiteral("1111"));
    m_clock->KeyBtn12Click();
    EXPECT_EQ(m_clock->pendingMessageText(),
        QStringLiteral("【出勤】【外出】【戻り】【退勤】【登録】のいづれかのポイントが必要です。"));
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_TRUE(password->text().isEmpty());
    // Registration: the card is asked for, the entry stays.
    chooseMode(5);
    code->setText(QStringLiteral("001"));
    password->setText(QStringLiteral("1111"));
    m_clock->KeyBtn12Click();
    EXPECT_EQ(m_clock->pendingMessageText(), QStringLiteral("カードをかざして下さい。"));
    EXPECT_EQ(code->text(), QStringLiteral("001"));
    // A punch mode punches and clears.
    chooseMode(1);
    code->setText(QStringLiteral("001"));
    password->setText(QStringLiteral("1111"));
    m_clock->KeyBtn12Click();
    EXPECT_EQ(cardRows(), 1);
    EXPECT_TRUE(code->text().isEmpty());
    // Keys insert into the field with the focus; the clear key clears.
    code->setFocus();
    ASSERT_TRUE(waitUntil([&] { return code->hasFocus(); }, 10000));
    m_clock->KeyBtn1Click(button("KeyBtn7")); // "1"
    m_clock->KeyBtn1Click(button("KeyBtn10")); // "0"
    EXPECT_EQ(code->text(), QStringLiteral("10"));
    // Ent with the code typed and no password: only moves on, with a click.
    m_tones.clear();
    m_clock->KeyBtn12Click();
    EXPECT_TRUE(password->hasFocus());
    ASSERT_EQ(m_tones.size(), 1);
    EXPECT_EQ(m_tones.first(), BuildToneImage(4250, 30, 50));
    m_clock->KeyBtn1Click(button("KeyBtn11")); // "C"
    EXPECT_TRUE(code->text().isEmpty());
}

TEST_F(TimeClockFixture, EntryFieldsTakeOnlyLettersAndDigitsAndEnterMovesOn)
{
    openClock();
    m_clock->SelectBtn1Click(button("SelectBtn2"));
    m_clock->activateWindow();
    QLineEdit *code = edit("Edit1");
    code->setFocus();
    ASSERT_TRUE(waitUntil([&] { return code->hasFocus(); }, 10000));
    QTest::keyClicks(code, QStringLiteral("a1-B:2 *"));
    EXPECT_EQ(code->text(), QStringLiteral("a1B2"));
    m_tones.clear();
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_TRUE(edit("Edit2")->hasFocus());
    EXPECT_EQ(m_tones.size(), 1);
}

TEST_F(TimeClockFixture, EmployeeListAndTypedCodeShowTheName)
{
    openClock();
    m_clock->SelectBtn1Click(button("SelectBtn2"));
    m_clock->activateWindow();
    auto *list = m_clock->findChild<QListWidget *>(QStringLiteral("DBLookupListBox1"));
    auto *name = m_clock->findChild<QLabel *>(QStringLiteral("GadientPanel3"));
    // Active employees only.
    ASSERT_EQ(list->count(), 2);
    emit list->itemClicked(list->item(1));
    EXPECT_EQ(edit("Edit1")->text(), list->item(1)->data(Qt::UserRole).toString());
    EXPECT_EQ(name->text(), list->item(1)->text());
    QLineEdit *code = edit("Edit1");
    code->setFocus();
    ASSERT_TRUE(waitUntil([&] { return code->hasFocus(); }, 10000));
    code->setText(QStringLiteral("001"));
    edit("Edit2")->setFocus();
    ASSERT_TRUE(waitUntil([&] { return !code->hasFocus(); }, 10000));
    EXPECT_EQ(name->text(), QStringLiteral("山田"));
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("山田"));
    code->setFocus();
    ASSERT_TRUE(waitUntil([&] { return code->hasFocus(); }, 10000));
    code->setText(QStringLiteral("009")); // retired: not on the terminal
    edit("Edit2")->setFocus();
    ASSERT_TRUE(waitUntil([&] { return !code->hasFocus(); }, 10000));
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_EQ(list->currentRow(), -1);
}

TEST_F(TimeClockFixture, MessagesStandTheirTimeAndALaterOneReplacesAWaitingOne)
{
    openClock();
    m_clock->setMessageStandTime(300);
    auto *line = m_clock->findChild<QLabel *>(QStringLiteral("CommentPanel"));
    m_clock->ShowMessageText(QStringLiteral("一"), TfmTimeClock::MsgBlack);
    ASSERT_TRUE(waitUntil([&] { return line->text() == QStringLiteral("一"); }));
    QElapsedTimer stood;
    stood.start();
    m_clock->ShowMessageText(QStringLiteral("二"), TfmTimeClock::MsgRed);
    m_clock->ShowMessageText(QStringLiteral("三"), TfmTimeClock::MsgBlue);
    ASSERT_TRUE(waitUntil([&] { return line->text() != QStringLiteral("一"); }));
    EXPECT_GE(stood.elapsed(), 250);
    // "二" never shows: "三" replaced it while it waited.
    ASSERT_TRUE(waitUntil([&] { return line->text() == QStringLiteral("三"); }));
    EXPECT_EQ(line->palette().color(QPalette::WindowText), toQColor(0xFF0000));
    ASSERT_TRUE(waitUntil([&] { return line->text().isEmpty(); }));
    // Every message played its tone at once: click, error, success.
    ASSERT_EQ(m_tones.size(), 3);
    EXPECT_EQ(m_tones.at(0), BuildToneImage(4250, 30, 50));
    EXPECT_EQ(m_tones.at(1), BuildToneImage(40, 700, 100));
    EXPECT_EQ(m_tones.at(2), BuildToneImage(1000, 120, 60));
    m_tones.clear();
    m_clock->ShowMessageText(QStringLiteral("色"), 12345);
    EXPECT_TRUE(m_tones.isEmpty());
}

TEST_F(TimeClockFixture, CalendarNoteFollowsTheStartHour)
{
    execWith(QStringLiteral("INSERT INTO Calendar (Date, Memo1) VALUES (?, ?)"),
        {QDate(2024, 5, 19), QStringLiteral("昨日の予定")});
    execWith(QStringLiteral("INSERT INTO Calendar (Date, Memo1) VALUES (?, ?)"),
        {QDate(2024, 5, 20), QStringLiteral("今日の予定")});
    dm1->tbCalendar->refresh();
    openClock();
    auto *note = m_clock->findChild<QLabel *>(QStringLiteral("ScheduleLabel"));
    Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(8, 30)));
    m_clock->Timer1Timer();
    EXPECT_EQ(note->text(), QStringLiteral("昨日の予定"));
    Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
    m_clock->Timer1Timer();
    EXPECT_EQ(note->text(), QStringLiteral("今日の予定"));
    EXPECT_EQ(m_clock->findChild<QLabel *>(QStringLiteral("DatePanel"))->text(), QStringLiteral("2024年5月20日（月）"));
    EXPECT_EQ(m_clock->findChild<QLabel *>(QStringLiteral("TimePanel"))->text(), QStringLiteral("9:00"));
}

TEST_F(TimeClockFixture, ClosingFreesTheScreenAndClearsItsGlobal)
{
    openClock();
    ASSERT_EQ(fmTimeClock, m_clock);
    QPointer<QWidget> screen = m_clock;
    m_clock->close();
    EXPECT_EQ(fmTimeClock, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen.isNull());
    m_clock = nullptr;
    EXPECT_FALSE(dm1->tbEmployee->filtered());
}

TEST_F(TimeClockFixture, MissingLibraryLogsNgAndKeypadPunchesWork)
{
    TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite-missing.so.1"));
    openClock();
    const QString log = m_clock->findChild<QTextEdit *>(QStringLiteral("RichEdit1"))->toPlainText();
    EXPECT_TRUE(log.startsWith(QStringLiteral("winscard ... NG\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("SmartCard service ... NG  error code 80100001 ")));
    EXPECT_TRUE(log.contains(QStringLiteral("ICカードリーダ ... NG")));
    EXPECT_TRUE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    closeClock(); // the list thread ends although it never had a context
}

TEST_F(TimeClockFixture, CardCountThatFailsRefusesTheRegistration)
{
    openClock();
    // A count that cannot run is an error, never "no other user".
    m_responder->answer(Dialogs::mrOk);
    exec(QStringLiteral("ALTER TABLE Employee1 RENAME TO Employee1Away"));
    EXPECT_EQ(m_clock->CountCardUsers(QStringLiteral("001"), QStringLiteral("04A1B2C3")), -1);
    EXPECT_EQ(m_responder->shown().size(), 1);
    exec(QStringLiteral("ALTER TABLE Employee1Away RENAME TO Employee1"));
}

TEST_F(TimeClockFixture, Over24StaysAcrossCardPunchesAndGoesWithTheKeypadEntry)
{
    exec(QStringLiteral("UPDATE Employee1 SET CardType = '8F01', CardUID = '04A1B2C3' WHERE Code = '001'"));
    exec(QStringLiteral("UPDATE Employee1 SET CardType = '8F01', CardUID = '0BADCAFE' WHERE Code = '002'"));
    openClock();
    chooseMode(1);
    m_clock->SelectBtn1Click(button("SelectBtn5"));
    ASSERT_TRUE(m_clock->Over24());
    Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 10)));
    m_clock->DispatchCard(QStringLiteral("8F01"), QStringLiteral("04A1B2C3"));
    m_clock->DispatchCard(QStringLiteral("8F01"), QStringLiteral("0BADCAFE"));
    EXPECT_TRUE(m_clock->Over24());
    EXPECT_EQ(m_clock->Mode(), 1);
    // Both on the previous work day, after its midnight.
    EXPECT_EQ(cardValue(QStringLiteral("KSTime"), QDate(2024, 5, 19), QStringLiteral("001")), QStringLiteral("33:10"));
    EXPECT_EQ(cardValue(QStringLiteral("KSTime"), QDate(2024, 5, 19), QStringLiteral("002")), QStringLiteral("33:10"));
    // The keypad's Ent clears the entry and with it "24超".
    edit("Edit1")->setText(QStringLiteral("001"));
    edit("Edit2")->setText(QStringLiteral("1111"));
    m_clock->KeyBtn12Click();
    EXPECT_FALSE(m_clock->Over24());
}

// The punch list shows its date, time and kind whole at the sizes of the
// shop's screens, also in a font wider than the one the columns were
// designed for.
TEST_F(TimeClockFixture, PunchListColumnsShowTheirTextsWhole)
{
    openClock();
    ASSERT_TRUE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    QTreeWidget *view = m_clock->TimeRecorderView();
    for (const int stretch : {100, 130})
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            QFont font = view->font();
            font.setStretch(stretch);
            view->setFont(font);
            m_clock->resize(size - QSize(1, 1));
            m_clock->resize(size);
            QCoreApplication::processEvents();
            // What the item view needs not to elide a text: the text and the
            // style's margins on both sides.
            const QFontMetrics metrics(view->font());
            const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
            for (int c = 1; c <= 3; ++c)
                EXPECT_GE(view->columnWidth(c), metrics.horizontalAdvance(view->topLevelItem(0)->text(c)) + margins)
                    << size.width() << "x" << size.height() << " stretch " << stretch << " column " << c;
        }
}

// An employee's code and password typed at the keypad, each taken with Enter.
static void typeCodeAndPassword(const QString &code, const QString &password)
{
    for (const QString &text : {code, password}) {
        keysToFocus(text);
        keyToFocus(Qt::Key_Return);
    }
}

// The time card is edited on another PC: the punch made at the keypad is
// refused, and the refusal stays on the line, long after the time a message
// stands, until the next employee acts.
TEST_F(TimeClockFixture, ARefusedPunchsMessageStaysUntilTheNextEmployeeActs)
{
    openClock();
    QApplication::setActiveWindow(m_clock);
    m_clock->setMessageStandTime(100);
    auto *line = m_clock->findChild<QLabel *>(QStringLiteral("CommentPanel"));
    ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("scheCard")));
    m_otherLocks->edit();
    QTest::mouseClick(button("SelectBtn2"), Qt::LeftButton);
    QTest::mouseClick(button("DakokuBtn1"), Qt::LeftButton);
    typeCodeAndPassword(QStringLiteral("001"), QStringLiteral("1111"));
    const QString refused = QStringLiteral("タイムカード使用中で打刻できません。");
    ASSERT_TRUE(waitUntil([&] { return line->text() == refused; }));
    waitUntil([] { return false; }, 600);
    EXPECT_EQ(line->text(), refused);
    EXPECT_EQ(cardRows(), 0);
    // The next employee chooses 出勤: the line is free for them.
    QTest::mouseClick(button("DakokuBtn1"), Qt::LeftButton);
    EXPECT_TRUE(line->text().isEmpty());
    m_otherLocks->cancel();
    typeCodeAndPassword(QStringLiteral("002"), QStringLiteral("2222"));
    ASSERT_TRUE(waitUntil([&] { return line->text().startsWith(QStringLiteral("佐藤")); }));
    // An acknowledged punch stands its time only.
    EXPECT_TRUE(waitUntil([&] { return line->text().isEmpty(); }));
    EXPECT_TRUE(m_responder->shown().isEmpty());
}

// One who left is told so on the message line, naming his 退職日, whether he
// punches at the keypad or with his card or registers a card; one whose
// 退職日 was not stored is told he left. A wrong password is still not
// found: only one who knows it learns why he is refused. Nothing is written.
TEST_F(TimeClockFixture, OneWhoLeftIsToldHisRetirementDayOnTheMessageLine)
{
    execWith(QStringLiteral("UPDATE Employee1 SET RetiCls = '退職', LeavingDay = ?, CardType = '8F01', "
                            "CardUID = '04A1B2C3' WHERE Code = '002'"),
        {QStringLiteral("2024-05-19")});
    openClock();
    QApplication::setActiveWindow(m_clock);
    auto *line = m_clock->findChild<QLabel *>(QStringLiteral("CommentPanel"));
    const QString left = QStringLiteral("佐藤さんは2024/05/19に退職しているため");
    // Code, password and what the line says.
    const QStringList keypad[] = {
        {QStringLiteral("002"), QStringLiteral("2222"), left + QStringLiteral("打刻できません。")},
        {QStringLiteral("009"), QStringLiteral("9999"), QStringLiteral("退職者さんは退職しているため打刻できません。")},
        {QStringLiteral("002"), QStringLiteral("0000"), QStringLiteral("一致する社員が見つかりません。")},
    };
    QTest::mouseClick(button("SelectBtn2"), Qt::LeftButton);
    for (const QStringList &c : keypad) {
        SCOPED_TRACE(c.join(QLatin1Char(' ')).toStdString());
        QTest::mouseClick(button("DakokuBtn1"), Qt::LeftButton);
        typeCodeAndPassword(c[0], c[1]);
        EXPECT_TRUE(waitUntil([&] { return line->text() == c[2]; })) << line->text().toStdString();
    }
    // His card, at 退勤.
    QTest::mouseClick(button("DakokuBtn4"), Qt::LeftButton);
    m_clock->DispatchCard(QStringLiteral("8F01"), QStringLiteral("04A1B2C3"));
    EXPECT_TRUE(waitUntil([&] { return line->text() == left + QStringLiteral("打刻できません。"); }))
        << line->text().toStdString();
    // A new card under 登録.
    exec(QStringLiteral("UPDATE Employee1 SET CardUID = NULL WHERE Code = '002'"));
    QTest::mouseClick(button("SelectBtn3"), Qt::LeftButton);
    keysToFocus(QStringLiteral("002"));
    keyToFocus(Qt::Key_Return);
    keysToFocus(QStringLiteral("2222"));
    m_clock->DispatchCard(QStringLiteral("8F01"), QStringLiteral("04A1B2C3"));
    EXPECT_TRUE(waitUntil([&] { return line->text() == left + QStringLiteral("カードを登録できません。"); }))
        << line->text().toStdString();
    EXPECT_EQ(cardRows(), 0);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT CardUID FROM Employee1 WHERE Code = '002'")).isNull());
    EXPECT_TRUE(m_responder->shown().isEmpty()) << m_responder->lastText().toStdString();
}

// The database server stops while the terminal is open: the terminal says
// so on its own screen without a box, refuses punches with a message that
// stays, tries the server again by itself and takes punches once it is back.
class TimeClockServerAwayTest : public OnPrivateServer<TimeClockFixture>
{
};

TEST_F(TimeClockServerAwayTest, TheTerminalWaitsForTheServerWithoutABox)
{
    openClock();
    QApplication::setActiveWindow(m_clock);
    m_clock->setMessageStandTime(100);
    m_clock->setServerRetryInterval(200);
    auto *line = m_clock->findChild<QLabel *>(QStringLiteral("CommentPanel"));
    auto *away = m_clock->findChild<QLabel *>(QStringLiteral("ServerAwayPanel"));
    ASSERT_TRUE(away);
    EXPECT_FALSE(away->isVisible());
    ASSERT_TRUE(m_server->down());

    QTest::mouseClick(button("SelectBtn2"), Qt::LeftButton);
    QTest::mouseClick(button("DakokuBtn1"), Qt::LeftButton);
    typeCodeAndPassword(QStringLiteral("001"), QStringLiteral("1111"));
    const QString refused = QStringLiteral("データベースサーバーと接続できないため受け付けられません。");
    ASSERT_TRUE(waitUntil([&] { return line->text() == refused; }));
    EXPECT_TRUE(m_clock->serverAway());
    EXPECT_TRUE(away->isVisible());
    EXPECT_EQ(away->text(),
        QStringLiteral("データベースサーバー '%1' と接続できません。打刻はできません。接続を試みています…")
            .arg(ServerDb::connInfo().host));
    // Retries and ticks go on for a while: no box, the refusal stays.
    waitUntil([] { return false; }, 1500);
    EXPECT_TRUE(m_responder->shown().isEmpty()) << m_responder->lastText().toStdString();
    EXPECT_EQ(line->text(), refused);
    EXPECT_TRUE(m_clock->isEnabled());

    // Back: the terminal finds it by itself and the next punch is taken.
    ASSERT_TRUE(m_server->up());
    ASSERT_TRUE(waitUntil([&] { return !m_clock->serverAway(); }, 15000));
    EXPECT_FALSE(away->isVisible());
    QTest::mouseClick(button("DakokuBtn1"), Qt::LeftButton);
    EXPECT_TRUE(line->text().isEmpty());
    typeCodeAndPassword(QStringLiteral("001"), QStringLiteral("1111"));
    ASSERT_TRUE(waitUntil([&] { return line->text().startsWith(QStringLiteral("山田")); }));
    EXPECT_EQ(cardValue(QStringLiteral("KSTime"), QDate(2024, 5, 20), QStringLiteral("001")), QStringLiteral("10:30"));
    EXPECT_TRUE(m_responder->shown().isEmpty()) << m_responder->lastText().toStdString();
}

// The server goes while nobody punches: the terminal finds it by itself
// within its retry interval and says so on its own screen, without a box.
TEST_F(TimeClockServerAwayTest, TheTerminalFindsTheServerGoneWithoutAPunch)
{
    openClock();
    m_clock->setServerRetryInterval(200);
    auto *away = m_clock->findChild<QLabel *>(QStringLiteral("ServerAwayPanel"));
    ASSERT_TRUE(away);
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(m_clock->serverAway());
    ASSERT_TRUE(m_server->down());
    ASSERT_TRUE(waitUntil([&] { return away->isVisible(); }, 15000));
    EXPECT_TRUE(m_clock->serverAway());
    EXPECT_EQ(away->text(),
        QStringLiteral("データベースサーバー '%1' と接続できません。打刻はできません。接続を試みています…")
            .arg(ServerDb::connInfo().host));
    EXPECT_TRUE(m_responder->shown().isEmpty()) << m_responder->lastText().toStdString();
}

// While the terminal waits for the server, the server's address takes
// connections and answers nothing (its host drops everything, or the server
// hangs): each attempt of the retry posts an event to the GUI thread, and
// the screen handles it while the attempt still waits for its answer, not
// once the attempt gave up. When the server answers again the terminal
// takes punches.
TEST_F(TimeClockServerAwayTest, TheScreenGoesOnWhileTheRetryWaitsForASilentServer)
{
    openClock();
    m_clock->setServerRetryInterval(200);
    ASSERT_TRUE(m_server->down());
    EXPECT_FALSE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    ASSERT_TRUE(m_clock->serverAway());

    int handled = -1; // the attempt whose event the screen handled first
    bool stillWaiting = false;
    QObject receiver; // events still posted when the test ends go with it
    std::unique_ptr<SilentListener> silent;
    silent = std::make_unique<SilentListener>(ServerDb::connInfo().port, [&](int attempt) {
        QMetaObject::invokeMethod(
            &receiver,
            [&, attempt] {
                if (handled >= 0)
                    return;
                handled = attempt;
                stillWaiting = silent->waiting(attempt);
            },
            Qt::QueuedConnection);
    });
    ASSERT_TRUE(silent->listening());
    ASSERT_TRUE(waitUntil([&] { return handled >= 0; }, 60000));
    EXPECT_TRUE(stillWaiting) << "the screen handled the event only after the retry gave up";
    EXPECT_TRUE(m_clock->serverAway());

    silent.reset();
    ASSERT_TRUE(m_server->up());
    ASSERT_TRUE(waitUntil([&] { return !m_clock->serverAway(); }, 15000));
    EXPECT_TRUE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    EXPECT_EQ(cardValue(QStringLiteral("KSTime"), QDate(2024, 5, 20), QStringLiteral("001")), QStringLiteral("10:30"));
    EXPECT_TRUE(m_responder->shown().isEmpty()) << m_responder->lastText().toStdString();
}

// The server falls silent (its processes hang) as an employee punches: the
// punch ends, and meanwhile the clock goes on and the terminal takes the
// next employee's clicks. The punch is then refused in red without a box and
// stores nothing; once the server answers again the punch is stored once.
TEST_F(TimeClockServerAwayTest, APunchAsTheServerFallsSilentKeepsTheScreenLiveAndEnds)
{
    openClock();
    auto *time = m_clock->findChild<QLabel *>(QStringLiteral("TimePanel"));
    ASSERT_TRUE(time);
    ASSERT_EQ(time->text(), QStringLiteral("10:30"));
    bool ticked = false;
    bool clicked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { ticked = ticked || time->text() == QStringLiteral("10:31"); });
    watch.start(50);
    QTimer::singleShot(300, m_clock, [&] {
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 31)));
        QTest::mouseClick(button("DakokuBtn4"), Qt::LeftButton);
        clicked = m_clock->Mode() == 4;
    });
    chooseMode(1);
    ASSERT_TRUE(m_server->pause());
    QElapsedTimer waited;
    waited.start();
    const bool stored = m_clock->Punch(TfmTimeClock::KeypadSource, QStringLiteral("001"), QStringLiteral("1111"));
    const qint64 ms = waited.elapsed();
    ASSERT_TRUE(m_server->resume());
    watch.stop();
    EXPECT_FALSE(stored);
    EXPECT_TRUE(ticked) << "the clock stood still while the punch waited";
    EXPECT_TRUE(clicked) << "a click was not taken while the punch waited";
    // Only a punch that never ends is caught here: even the longest wait
    // for a silent server (10 s for the reply, 5 s for the question whether
    // it answers) ends far inside the bound, on a loaded machine too.
    EXPECT_LT(ms, 120000);
    EXPECT_EQ(
        m_clock->pendingMessageText(), QStringLiteral("データベースサーバーと接続できないため受け付けられません。"));
    EXPECT_EQ(m_clock->pendingMessageColor(), TfmTimeClock::MsgRed);
    EXPECT_TRUE(m_responder->shown().isEmpty()) << m_responder->lastText().toStdString();

    m_clock->setServerRetryInterval(200);
    ASSERT_TRUE(waitUntil([&] { return !m_clock->serverAway(); }, 15000));
    EXPECT_EQ(cardRows(), 0);
    EXPECT_TRUE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    EXPECT_EQ(cardRows(), 1);
    EXPECT_EQ(cardValue(QStringLiteral("KSTime"), QDate(2024, 5, 20), QStringLiteral("001")), QStringLiteral("10:31"));
    EXPECT_TRUE(m_responder->shown().isEmpty()) << m_responder->lastText().toStdString();
}

// The connection goes while the punch is written (here the server ends it
// as the lock row is stamped): the terminal says so on its own screen, as
// for a server away before the punch, never in a box, and takes the next
// punch once the connection is back.
TEST_F(TimeClockFixture, AConnectionLostWhileThePunchIsWrittenIsToldOnTheTerminal)
{
    if (!ServerDb::active())
        GTEST_SKIP() << "a connection the server ends runs against a database server only";
    rawSql(QStringLiteral("CREATE FUNCTION public.end_this_session() RETURNS trigger LANGUAGE plpgsql AS "
                          "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$; "
                          "CREATE TRIGGER end_this_session BEFORE UPDATE ON engine.tablelist "
                          "FOR EACH ROW EXECUTE FUNCTION public.end_this_session()"));
    openClock();
    m_clock->setServerRetryInterval(200);
    EXPECT_FALSE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    EXPECT_TRUE(m_responder->shown().isEmpty()) << m_responder->lastText().toStdString();
    EXPECT_TRUE(m_clock->serverAway());
    EXPECT_EQ(
        m_clock->pendingMessageText(), QStringLiteral("データベースサーバーと接続できないため受け付けられません。"));
    EXPECT_EQ(cardRows(), 0);

    rawSql(QStringLiteral("DROP TRIGGER end_this_session ON engine.tablelist"));
    ASSERT_TRUE(waitUntil([&] { return !m_clock->serverAway(); }));
    ASSERT_TRUE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    EXPECT_EQ(cardValue(QStringLiteral("KSTime"), QDate(2024, 5, 20), QStringLiteral("001")), QStringLiteral("10:30"));
    EXPECT_TRUE(m_responder->shown().isEmpty()) << m_responder->lastText().toStdString();
}

// An employee punches up to and including his 退職日, whatever day it was
// saved: on the day itself and before it he is on the list and his punch is
// stored; from the day after he is neither.
TEST_F(TimeClockFixture, AnEmployeePunchesUpToAndIncludingHisRetirementDay)
{
    struct Case
    {
        const char *leaving; // today is 2024-05-20
        bool punches;
    };
    const Case cases[] = {{"2024-05-22", true}, {"2024-05-20", true}, {"2024-05-19", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.leaving);
        exec(QStringLiteral("DELETE FROM scheCard"));
        execWith(QStringLiteral("UPDATE Employee1 SET RetiCls = '退職', LeavingDay = ? WHERE Code = '002'"),
            {QString::fromLatin1(c.leaving)});
        dm1->tbEmployee->refresh();
        openClock();
        m_clock->SelectBtn1Click(button("SelectBtn2"));
        auto *list = m_clock->findChild<QListWidget *>(QStringLiteral("DBLookupListBox1"));
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        EXPECT_EQ(names.contains(QStringLiteral("佐藤")), c.punches);
        EXPECT_EQ(keypadPunch(1, QStringLiteral("002"), QStringLiteral("2222")), c.punches);
        if (!c.punches) {
            EXPECT_EQ(m_clock->pendingMessageText(),
                QStringLiteral("佐藤さんは%1に退職しているため打刻できません。")
                    .arg(QDate::fromString(QString::fromLatin1(c.leaving), Qt::ISODate)
                             .toString(QStringLiteral("yyyy/MM/dd"))));
        }
        EXPECT_EQ(cardValue(QStringLiteral("KSTime"), QDate(2024, 5, 20), QStringLiteral("002")).isEmpty(), !c.punches);
        closeClock();
    }
}
