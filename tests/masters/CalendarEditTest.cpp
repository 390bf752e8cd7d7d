/*
 * Checks holiday edits over a whole month view, from the first change through the edit lock to
 * saving or cancelling. SetWeekdayHolidays, fed by tick, and ClearHolidays take the lock and
 * change rows in the cached dm1->tbCalendar; SaveCalendar writes them together and CancelEdits
 * drops them, and both give the lock back. A second session plays another PC that holds the lock,
 * blocks a row or registers first. objectOf and recordCount show this PC's side, storedRow and
 * storedRowCount what the other PC reads.
 */
#include "CalendarFixture.h"

#include "controls/LabelBtn.h"
#include "core/Globals.h"
#include "core/Holidays.h"
#include "platform/DialogService.h"

#include <QCheckBox>
#include <QTest>

namespace {

using CalendarEditTest = CalendarFixture;

// May 2024 as shown with Monday first: 2024-04-29 to 2024-06-09.
const QDate FirstShown(2024, 4, 29);

QString iso(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

TEST_F(CalendarEditTest, WeekdayBoxesAndNationalHolidaysCoverEveryShownDate)
{
    const struct
    {
        std::initializer_list<int> boxes; // 1 月 ... 7 日, 8 祝日
        std::function<bool(const QDate &)> expected;
    } cases[] = {
        // 日 and 祝日: every Sunday and national holiday, nothing else
        // (2024-04-29 is a national holiday on a Monday).
        {{7, 8}, [](const QDate &d) { return d.dayOfWeek() == 7 || !GetHolidayName(d).isEmpty(); }},
        // 月 without 祝日: a national holiday on a Monday is a working day.
        {{1}, [](const QDate &d) { return d.dayOfWeek() == 1 && GetHolidayName(d).isEmpty(); }},
        // Nothing ticked clears every shown date.
        {{}, [](const QDate &) { return false; }},
    };
    // The cases run one after another on the same screen, so each pass also has to clear the
    // holidays that the one before it set.
    for (const auto &c : cases) {
        tick(c.boxes);
        cal().SetWeekdayHolidays();
        for (int i = 0; i < 42; ++i) {
            const QDate d = FirstShown.addDays(i);
            EXPECT_EQ(objectOf(d).Holiday, c.expected(d)) << iso(d).toStdString();
        }
    }
    // Neighbouring months' dates got rows too, in the cache only.
    EXPECT_EQ(dm1->tbCalendar->recordCount(), 42);
    EXPECT_EQ(storedRowCount(), 0);
}

TEST_F(CalendarEditTest, FirstChangeLocksRegisterWritesAllAndReleases)
{
    // All set beforehand, so that the loop at the end can tell which entries saving clears.
    ViewFresh.fill(true);
    tick({7, 8});
    cal().SetWeekdayHolidays();
    // Editing: the lock row is ours and the main window offers register and cancel.
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_EQ(m_editState.panel5, QStringLiteral("編集"));
    EXPECT_TRUE(m_editState.postCancelEnabled);
    EXPECT_TRUE(dm1->tbCalendar->cachedUpdates());
    // The other PC sees nothing yet and cannot take the lock.
    EXPECT_EQ(storedRowCount(), 0);
    ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("Calendar")));
    EXPECT_ANY_THROW(m_otherLocks->edit());

    // One edit may span months: June is set too before registering.
    QTest::mouseClick(cal().LabelBtn3, Qt::LeftButton);
    EXPECT_TRUE(objectOf(QDate(2024, 6, 2)).Holiday); // kept from May's setting
    tick({6});
    cal().SetWeekdayHolidays();

    ASSERT_TRUE(cal().SaveCalendar());
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_FALSE(dm1->tbCalendar->cachedUpdates());
    EXPECT_EQ(m_editState.panel5, QString());
    // May's rows and June's (June's view reaches 2024-07-07).
    EXPECT_EQ(storedRowCount(), 42 + 28);
    // 12 May is a Sunday. 3 May is a Friday, so only the 祝日 box can have set it, and 11 May is a
    // Saturday that neither ticked box covers.
    EXPECT_TRUE(storedRow(QDate(2024, 5, 12)).value(QStringLiteral("Holiday")).toBool());
    EXPECT_TRUE(storedRow(QDate(2024, 5, 3)).value(QStringLiteral("Holiday")).toBool());
    EXPECT_FALSE(storedRow(QDate(2024, 5, 11)).value(QStringLiteral("Holiday")).toBool());
    EXPECT_TRUE(storedRow(QDate(2024, 6, 1)).value(QStringLiteral("Holiday")).toBool()); // a Saturday
    EXPECT_FALSE(storedRow(QDate(2024, 6, 2)).value(QStringLiteral("Holiday")).toBool()); // June's setting won
    EXPECT_TRUE(storedRow(QDate(2024, 7, 6)).value(QStringLiteral("Holiday")).toBool());

    // Stamped and released: the other PC reads the stamp and can lock now.
    NoteEveryLockBaseline(*m_otherLocks);
    ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("Calendar")));
    EXPECT_EQ(m_otherLocks->fieldByName(QStringLiteral("LockTime"))->asDateTime(), Clock::now());
    m_otherLocks->edit();
    EXPECT_EQ(m_otherLocks->state(), DbState::Edit);
    m_otherLocks->cancel();

    for (int i = 0; i < ViewFreshCount; ++i) {
        const bool cleared = (i >= 3 && i <= 8) || i == 16;
        EXPECT_EQ(ViewFresh[size_t(i)], !cleared) << i;
    }
}

TEST_F(CalendarEditTest, ClearAllTouchesOnlyExistingRows)
{
    storeRow(QDate(2024, 5, 8), true);
    storeRow(QDate(2024, 5, 9), true, true);
    storeRow(QDate(2024, 7, 1), true); // not shown
    ASSERT_TRUE(objectOf(QDate(2024, 5, 8)).Holiday);

    cal().ClearHolidays();
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_FALSE(objectOf(QDate(2024, 5, 8)).Holiday);
    EXPECT_FALSE(objectOf(QDate(2024, 5, 9)).Holiday);
    EXPECT_TRUE(objectOf(QDate(2024, 5, 9)).Specialday);
    // Three rows as before: unlike SetWeekdayHolidays, clearing adds no rows for dates that have
    // none.
    EXPECT_EQ(dm1->tbCalendar->recordCount(), 3);

    ASSERT_TRUE(cal().SaveCalendar());
    EXPECT_EQ(storedRowCount(), 3);
    EXPECT_FALSE(storedRow(QDate(2024, 5, 8)).value(QStringLiteral("Holiday")).toBool());
    EXPECT_TRUE(storedRow(QDate(2024, 5, 9)).value(QStringLiteral("Specialday")).toBool());
    // 1 July lies outside May's view, so clearing leaves it a holiday.
    EXPECT_TRUE(storedRow(QDate(2024, 7, 1)).value(QStringLiteral("Holiday")).toBool());
}

TEST_F(CalendarEditTest, CancelDropsEverythingAndReloads)
{
    storeRow(QDate(2024, 5, 15), true);
    // With nothing ticked the change clears the 15th and adds rows for the other 41 shown dates;
    // the checks after CancelEdits show that both are undone.
    tick({});
    cal().SetWeekdayHolidays();
    EXPECT_FALSE(objectOf(QDate(2024, 5, 15)).Holiday);

    cal().CancelEdits();
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_FALSE(dm1->tbCalendar->cachedUpdates());
    EXPECT_EQ(m_editState.panel5, QString());
    EXPECT_TRUE(objectOf(QDate(2024, 5, 15)).Holiday);
    EXPECT_EQ(dm1->tbCalendar->recordCount(), 1);
    EXPECT_EQ(storedRowCount(), 1);
}

TEST_F(CalendarEditTest, AnotherPcHoldingTheLockRefusesEveryChange)
{
    storeRow(QDate(2024, 5, 15), true);
    ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("Calendar")));
    m_otherLocks->edit();

    // Each of these starts an edit and has to be stopped before it touches the cache.
    const std::function<void()> changes[] = {
        [&] { cal().SetWeekdayHolidays(); },
        [&] { cal().ClearHolidays(); },
        [&] {
            // Done by hand and not through editDay, which reports a failure when the dialog does
            // not open.
            int c = 0, r = 0;
            ASSERT_TRUE(cellOf(QDate(2024, 5, 15), c, r));
            cal().CalendarGrid->FocusCell(c, r);
            cal().EditCalendarDay(); // the dialog must not open
            EXPECT_FALSE(fmCellInfo->isVisible());
        },
    };
    for (const auto &change : changes) {
        m_responder->clear();
        m_responder->answer(Dialogs::mrOk);
        // With no box ticked, a change that got through would clear the holiday on the 15th, and
        // the check below would notice.
        tick({});
        change();
        EXPECT_EQ(m_responder->shownTexts(), QStringList {QStringLiteral("他のユーザーが編集中です。")});
        EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
        EXPECT_FALSE(dm1->tbCalendar->cachedUpdates());
        EXPECT_TRUE(objectOf(QDate(2024, 5, 15)).Holiday);
        EXPECT_EQ(dm1->tbCalendar->recordCount(), 1);
    }
    m_otherLocks->cancel();
}

TEST_F(CalendarEditTest, FailedSaveKeepsEditsAndLockForTheNextRegister)
{
    storeRow(QDate(2024, 5, 5), false);
    // The other PC is in the middle of changing the row of 5 May.
    DbTable otherCalendar(m_otherDb.get(), QStringLiteral("Calendar"));
    otherCalendar.open();
    ASSERT_TRUE(otherCalendar.locate(QStringLiteral("Date"), QDate(2024, 5, 5)));
    // The open edit locks this one row, so the save of 42 rows runs into it and has to fail as a
    // whole.
    otherCalendar.edit();

    tick({7, 8});
    cal().SetWeekdayHolidays();
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(cal().SaveCalendar());
    EXPECT_EQ(m_responder->shown().size(), 1);
    // Nothing written, everything still pending and shown, the lock still ours.
    EXPECT_EQ(storedRowCount(), 1);
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    // The pending updates must outlive the failure, as the second SaveCalendar below relies on
    // them without any new change.
    EXPECT_TRUE(dm1->tbCalendar->updatesPending());
    EXPECT_TRUE(objectOf(QDate(2024, 5, 5)).Holiday);
    EXPECT_TRUE(objectOf(QDate(2024, 5, 12)).Holiday);

    otherCalendar.cancel();
    ASSERT_TRUE(cal().SaveCalendar());
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_EQ(storedRowCount(), 42);
    EXPECT_TRUE(storedRow(QDate(2024, 5, 5)).value(QStringLiteral("Holiday")).toBool());
    EXPECT_TRUE(storedRow(QDate(2024, 5, 12)).value(QStringLiteral("Holiday")).toBool());
}

TEST_F(CalendarEditTest, MissingLockRowIsWrittenAgainSoEditsCanBeRegistered)
{
    exec(QStringLiteral("DELETE FROM Tablelist WHERE TableName = 'Calendar'"));
    // Lets this session read the deletion, so that it meets the missing row and does not go by an
    // older copy.
    dm1->tbTables->refresh();
    tick({7});
    cal().SetWeekdayHolidays();
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_EQ(CurrentLockTableName(*dm1->tbTables), QStringLiteral("Calendar"));
    ASSERT_TRUE(cal().SaveCalendar());
    EXPECT_EQ(storedRowCount(), 42);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tablelist WHERE TableName = 'Calendar'")).toInt(), 1);
}

} // namespace

namespace {

// Covers the case where another PC registers while this one is only looking, so the shown data is
// out of date although nobody holds the lock. Where reconnect is needed, call it before
// otherPcRegisters: it loads the month again and would pick up the new row, leaving nothing out of
// date.
class CalendarChangedElsewhereTest : public CalendarFixture
{
protected:
    // The other PC registers the calendar: its lock row is stamped and a
    // holiday stored, behind this PC's back.
    void otherPcRegisters()
    {
        ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("Calendar")));
        m_otherLocks->edit();
        m_otherLocks->fieldByName(QStringLiteral("LockTime"))
            ->setAsDateTime(QDateTime(QDate(2024, 5, 20), QTime(11, 0)));
        // Posting frees the lock row, so the next change is stopped because of the new stamp and
        // not because of a held lock.
        m_otherLocks->post();
        DbQuery q(m_otherDb.get());
        q.setSqlText(QStringLiteral("INSERT INTO Calendar (Date, Holiday) VALUES ('2024-05-15', TRUE)"));
        q.execSql();
    }

    // Opens the shop again with another lock protocol, where 1 gives the optimistic one. The
    // shared tables are opened only once the connection stands, and the month is loaded last
    // because it reads from them.
    void reconnect(int lockProtocol)
    {
        TSessionInfo info;
        LoadSessionInfo(info);
        info.LocalDatabase = folder(QStringLiteral("shop"));
        info.LockProtocol = uint8_t(lockProtocol);
        if (ServerDb::active())
            ServerDb::pointAt(info, info.LocalDatabase);
        ConfigureSession(info);
        dm1->dbSession1->open();
        ASSERT_TRUE(EstablishConnection(info));
        for (DbTable *t : dm1->sharedTables())
            t->open();
        cal().LoadCalendarMonth();
    }
};

TEST_F(CalendarChangedElsewhereTest, PessimisticSessionWarnsAndShowsTheNewData)
{
    otherPcRegisters();
    m_responder->answer(Dialogs::mrOk);
    tick({1});
    cal().SetWeekdayHolidays();
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {QStringLiteral("閲覧中、他のユーザーによって改変されました。表示データを最新に更新します。")});
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_FALSE(dm1->tbCalendar->cachedUpdates());
    // The refused change is not made up for afterwards: the other PC's holiday appears, but Monday
    // the 13th, which the ticked box asked for, stays a working day.
    EXPECT_TRUE(objectOf(QDate(2024, 5, 15)).Holiday);
    EXPECT_FALSE(objectOf(QDate(2024, 5, 13)).Holiday);

    // Read again, the next change takes the lock.
    cal().SetWeekdayHolidays();
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(objectOf(QDate(2024, 5, 13)).Holiday);
}

TEST_F(CalendarChangedElsewhereTest, OptimisticSessionAsksAndCancelsOnYes)
{
    reconnect(1);
    ASSERT_EQ(dm1->dbSession1->lockProtocol(), DbSession::LockProtocol::Optimistic);
    otherPcRegisters();
    const QString question = QStringLiteral("閲覧中、他のユーザーによって改変されました。表示データを更新しますか？");

    m_responder->answer(Dialogs::mrNo);
    tick({1});
    cal().SetWeekdayHolidays();
    EXPECT_EQ(m_responder->shownTexts(), QStringList {question});
    // With No the change is dropped too and the old data stays, which is why the same question
    // comes again on the next try.
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_FALSE(objectOf(QDate(2024, 5, 13)).Holiday);

    m_responder->clear();
    m_responder->answer(Dialogs::mrYes);
    cal().SetWeekdayHolidays();
    EXPECT_EQ(m_responder->shownTexts(), QStringList {question});
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(objectOf(QDate(2024, 5, 15)).Holiday);
    // Yes loads the new data but does not carry on with the change, which has to be asked for
    // again.
    EXPECT_FALSE(objectOf(QDate(2024, 5, 13)).Holiday);

    m_responder->clear();
    cal().SetWeekdayHolidays();
    EXPECT_TRUE(m_responder->shownTexts().isEmpty());
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(objectOf(QDate(2024, 5, 13)).Holiday);
}

} // namespace
