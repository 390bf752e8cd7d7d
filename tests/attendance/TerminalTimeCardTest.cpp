// The terminal against the time card: both write scheCard rows under the
// same "scheCard" lock, and a row the time card saved counts as a punch for
// the terminal's one-minute guard.
#include "TimeClockFixture.h"

#include "attendance/uTimeCard.h"
#include "controls/StrGridEx.h"
#include "controls/StrGridExEditor.h"
#include "core/EditLocks.h"
#include "support/GridTyping.h"
#include "support/TestChild.h"

#include <QTest>

namespace {

const QDate Today(2024, 5, 20);
const QString Yamada = QStringLiteral("001");

// The terminal's shop with the time card open beside it on employee 001.
class TerminalTimeCardTest : public TimeClockFixture
{
protected:
    void SetUp() override
    {
        TimeClockFixture::SetUp();
        // A shop that has set its 就業時間 band: saves compute wages without
        // the notice of an empty band.
        execWith(QStringLiteral("UPDATE BasicInf SET worksch = ?"), {QByteArray(120, '\1')});
        reloadBasicInf();
    }

    void TearDown() override
    {
        delete m_card;
        TimeClockFixture::TearDown();
    }

    TfmTimeCard *openCard()
    {
        m_card = new TfmTimeCard;
        m_card->resize(1200, 800);
        m_card->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(m_card->shownCode(), Yamada);
        return m_card;
    }

    int todaysRow() const
    {
        TStrGridEx *grid = m_card->TimeCardGrid;
        for (int r = 1; r < grid->RowCount(); ++r)
            if (grid->Cells(TfmTimeCard::ColDate, r) == Today.toString(QStringLiteral("yyyy/MM/dd")))
                return r;
        ADD_FAILURE() << "no row for today";
        return 1;
    }

    // Types digits into a cell of today's row and leaves it, as a user does.
    void type(int col, const QString &digits)
    {
        TStrGridEx *grid = m_card->TimeCardGrid;
        const int row = todaysRow();
        TypeIntoGridCell(grid, col, row, digits);
        grid->FocusCell(col + 1, row);
    }

    TfmTimeCard *m_card = nullptr;
};

// While the time card holds the lock (here or on another PC) the terminal
// refuses at once, writes nothing, and the holder keeps its lock; when the
// lock goes, the punch goes through.
TEST_F(TerminalTimeCardTest, PunchIsRefusedWhileTheTimeCardHoldsTheLock)
{
    for (const bool thisPc : {true, false}) {
        SCOPED_TRACE(thisPc ? "time card on this PC" : "time card on another PC");
        openCard();
        openClock();
        if (thisPc) {
            type(TfmTimeCard::ColIn, QStringLiteral("0900"));
            ASSERT_TRUE(HoldsEditLock(*dm1->tbTables));
        } else {
            NoteEveryLockBaseline(*m_otherLocks); // this PC's punch stamped the lock row
            ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("scheCard")));
            m_otherLocks->edit();
        }
        m_tones.clear();

        EXPECT_FALSE(keypadPunch(1, Yamada, QStringLiteral("1111")));
        EXPECT_EQ(m_clock->pendingMessageText(), QStringLiteral("タイムカード使用中で打刻できません。"));
        EXPECT_EQ(m_clock->pendingMessageColor(), TfmTimeClock::MsgRed);
        EXPECT_EQ(cardRows(), 0);
        EXPECT_EQ(m_clock->TimeRecorderView()->topLevelItemCount(), 0);
        EXPECT_TRUE(m_responder->shown().isEmpty());
        if (thisPc) {
            // The time card's edit and lock are untouched.
            EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
            EXPECT_EQ(m_card->TimeCardGrid->Cells(TfmTimeCard::ColIn, todaysRow()), QStringLiteral("9:00"));
            EXPECT_EQ(m_card->TimeCardGrid->Cells(TfmTimeCard::ColMark, todaysRow()), QStringLiteral("*"));
            m_card->CancelEdits();
        } else {
            EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
            m_otherLocks->cancel();
        }
        EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));

        ASSERT_TRUE(keypadPunch(1, Yamada, QStringLiteral("1111")));
        EXPECT_EQ(cardValue(QStringLiteral("KSTime"), Today, Yamada), QStringLiteral("10:30"));
        EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));

        closeClock();
        delete m_card;
        m_card = nullptr;
        exec(QStringLiteral("DELETE FROM scheCard"));
    }
}

// A row saved from the time card is stamped with the moment of the save; the
// terminal takes no punch on it for a full minute from that moment.
TEST_F(TerminalTimeCardTest, SavedRowHoldsOffAPunchForOneMinute)
{
    const QDateTime savedAt(Today, QTime(10, 30, 15, 250));
    Clock::setFixed(savedAt);
    openCard();
    type(TfmTimeCard::ColIn, QStringLiteral("0900"));
    ASSERT_TRUE(m_card->SaveTimeCards());
    ASSERT_EQ(cardValue(QStringLiteral("KSTime"), Today, Yamada), QStringLiteral("9:00"));
    ASSERT_FALSE(HoldsEditLock(*dm1->tbTables));
    openClock();

    Clock::setFixed(savedAt.addMSecs(59999));
    EXPECT_FALSE(keypadPunch(2, Yamada, QStringLiteral("1111")));
    EXPECT_EQ(m_clock->pendingMessageText(), QStringLiteral("連続打刻（60秒間）は禁止です。"));
    EXPECT_EQ(m_clock->pendingMessageColor(), TfmTimeClock::MsgRed);
    EXPECT_TRUE(cardValue(QStringLiteral("KTime0"), Today, Yamada).isEmpty());
    EXPECT_EQ(scalarWith(QStringLiteral("SELECT LastTime FROM scheCard WHERE Date = ? AND Code = ?"), {Today, Yamada})
                  .toDateTime(),
        savedAt);
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));

    Clock::setFixed(savedAt.addMSecs(60000));
    ASSERT_TRUE(keypadPunch(2, Yamada, QStringLiteral("1111")));
    EXPECT_EQ(cardValue(QStringLiteral("KSTime"), Today, Yamada), QStringLiteral("9:00"));
    EXPECT_EQ(cardValue(QStringLiteral("KTime0"), Today, Yamada), QStringLiteral("10:31"));
    EXPECT_EQ(cardValue(QStringLiteral("ClockType"), Today, Yamada), QStringLiteral("2"));
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
}

// Run as a child process by the test below: the terminal of another PC
// punches 001 once, in mode MODE at TIME (hh:mm) of the test's day.
class TerminalOnAnotherPc : public TimeClockChildFixture
{
};

TEST_F(TerminalOnAnotherPc, PunchesOnce)
{
    if (!TestChild::isChild())
        GTEST_SKIP() << "only run as a child process";
    Clock::setFixed(QDateTime(Today, QTime::fromString(TestChild::value("TIME"), QStringLiteral("hh:mm"))));
    TfmTimeClock *clock = openClockOn(TestChild::value("FOLDER"));
    ASSERT_TRUE(clock);
    chooseModeOn(clock, TestChild::value("MODE").toInt());
    EXPECT_TRUE(clock->Punch(TfmTimeClock::KeypadSource, Yamada, QStringLiteral("1111")))
        << clock->pendingMessageText().toStdString();
    clock->close();
    delete clock;
}

// The terminal of another PC punches 退勤 after the time card here saved
// once: the time card's next change meets that punch (asked, and on Yes
// shown), and its save keeps it.
TEST_F(TerminalTimeCardTest, PunchOfAnotherPcsTerminalIsNeverWipedByASave)
{
    Clock::setFixed(QDateTime(Today, QTime(8, 50)));
    openCard();
    type(TfmTimeCard::ColIn, QStringLiteral("0850"));
    ASSERT_TRUE(m_card->SaveTimeCards());
    TestChild terminal(QStringLiteral("TerminalOnAnotherPc.PunchesOnce"),
        {{QStringLiteral("MODE"), QStringLiteral("4")}, {QStringLiteral("TIME"), QStringLiteral("17:24")},
            {QStringLiteral("FOLDER"), folder(QStringLiteral("shop"))}});
    ASSERT_TRUE(terminal.finished()) << terminal.output();
    ASSERT_EQ(cardValue(QStringLiteral("KETime"), Today, Yamada), QStringLiteral("17:24"));

    Clock::setFixed(QDateTime(Today, QTime(17, 30)));
    m_responder->answer(Dialogs::mrYes);
    type(TfmTimeCard::ColIn, QStringLiteral("0855"));
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？")});
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_EQ(m_card->TimeCardGrid->Cells(TfmTimeCard::ColOut, todaysRow()), QStringLiteral("17:24"));
    type(TfmTimeCard::ColIn, QStringLiteral("0855"));
    ASSERT_TRUE(HoldsEditLock(*dm1->tbTables));
    ASSERT_TRUE(m_card->SaveTimeCards());
    EXPECT_EQ(cardValue(QStringLiteral("KSTime"), Today, Yamada), QStringLiteral("8:55"));
    EXPECT_EQ(cardValue(QStringLiteral("KETime"), Today, Yamada), QStringLiteral("17:24"));
}

} // namespace
