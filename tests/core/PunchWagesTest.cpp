/*
 * Runs ApplyPendingPunches against a shop database and checks what it makes of the time cards. A
 * card in scheCard marked flgSpec is turned into the actual-time and wage fields of the scheSpec
 * row with the same date and employee, and its mark is then cleared. The run works under the edit
 * lock of the schedule table, so the tests also follow the lock row in Tablelist, from this PC
 * through dm1 and from another one through m_otherLocks. Rows are prepared first, then the run is
 * made, then the tables are read back. The day wage query is tested on its own with the same rows.
 */
#include "core/PunchWages.h"
#include "core/ActualTimes.h"
#include "core/DayWage.h"
#include "core/EditLocks.h"
#include "core/SlotList.h"
#include "support/InjectedFailure.h"
#include "support/ShopFixture.h"
#include "support/SlotRows.h"

#include <QByteArray>

namespace {

// The two days lie on either side of 16 May, when the hourly rate of A1 goes from 1000 to 1200.
const QDate May10(2024, 5, 10);
const QDate May17(2024, 5, 17);

// Gives the tests two employees, of whom A1 has wage rows and B2 has none, with helpers that write
// plans and cards straight into the tables and read the outcome back by SQL.
class PunchWagesTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the lines below already use dm1 and insert
        // rows.
        ShopFixture::SetUp();
        // This PC stands for screens that have just read their data.
        NoteEveryLockBaseline(*dm1->tbTables);
        // Every slot of the day is time class 1, so the hours are plain.
        TSlotCodes grid;
        // With one class for the whole day the class 1 hours equal the total, so expected pay is
        // simply hours times rate.
        grid.fill(1);
        CurrentBasicInf.worksch = slotCodesToSlotList(grid);
        addEmployee(QStringLiteral("A1"), QStringLiteral("青木"), QStringLiteral("販売"), QString(), QString());
        addEmployee(QStringLiteral("B2"), QStringLiteral("坂井"), QStringLiteral("販売"), QString(), QString());
        // The rate changes in the middle of the month.
        addWage(QStringLiteral("A1"), QDate(2024, 1, 1), 1000, 300);
        // The last figure is added once per paid day and not per hour: 9 hours at 1000 come to
        // 9000 + 300 = 9300.
        addWage(QStringLiteral("A1"), QDate(2024, 5, 16), 1200, 300);
    }

    // Writes a planned row whose worksch slots match its times, counted from a day start of 8. A
    // start and end of 0 leave worksch NULL, which makes an empty plan.
    void addPlan(const QDate &date, const QString &code, const QVariant &shift, double start, double end, double total,
        const QVariant &note = QVariant())
    {
        const int first = start > 0 ? int((start - 8) * 4) : 0;
        // The end is exclusive, hence the minus 1: 9 to 18 fills slots 4 to 39. With no end, -1
        // stays below first and no slots are written.
        const int last = end > 0 ? int((end - 8) * 4) - 1 : -1;
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, Note, "
                                "worksch) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {date, code, shift, start, end, total, note,
                last >= first ? QVariant(slotBytes(first, last)) : QVariant()});
    }

    void addCard(const QDate &date, const QString &code, const QString &in, const QString &out,
        const QString &vacation = QString())
    {
        // flgSpec TRUE is what makes the card pending, so a card added here is picked up by the
        // next run.
        execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime, Vacation, flgSpec) "
                                "VALUES (?, ?, ?, ?, ?, TRUE)"),
            {date, code, in, out, vacation});
    }

    QVariant spec(const QDate &date, const QString &code, const QString &field)
    {
        // A column name cannot be bound as a parameter, so it is put into the text; date and code
        // are bound.
        return scalarWith(QStringLiteral("SELECT %1 FROM scheSpec WHERE Date=? AND Code=?").arg(field), {date, code});
    }

    bool specExists(const QDate &date, const QString &code)
    {
        // Compares with exactly 1, so a duplicate row for the same day and employee would fail a
        // test as well.
        return scalarWith(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Date=? AND Code=?"), {date, code}).toInt()
            == 1;
    }

    // Counts marked cards of all dates and employees, so 0 means that the run has dealt with the
    // whole table.
    int pending() { return scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE flgSpec")).toInt(); }
};

TEST_F(PunchWagesTest, PunchedDaysBecomeActualTimesAndWages)
{
    // A planned day and an unplanned one, on both sides of the rate change.
    addPlan(May10, QStringLiteral("A1"), QStringLiteral("早番"), 9, 18, 9);
    addCard(May10, QStringLiteral("A1"), QStringLiteral("9:00"), QStringLiteral("18:00"));
    // No plan exists for this day, so the run has to insert the row itself.
    addCard(May17, QStringLiteral("A1"), QStringLiteral("10:00"), QStringLiteral("15:00"));
    // A single punch without a plan leaves no row; with a plan it shows the
    // clock-in and clears the other actual fields.
    addCard(May10, QStringLiteral("B2"), QStringLiteral("9:00"), QString());
    addPlan(May17, QStringLiteral("B2"), QStringLiteral("遅番"), 13, 22, 9);
    // Fills the actual fields in advance. Without these old values the NULL checks after the run
    // would pass even if nothing had been cleared. The May 17 plan is the one B2 row at this
    // point.
    execWith(QStringLiteral("UPDATE scheSpec SET KTotalTime=5, KWages=5000, Vacation=1 WHERE Code='B2'"), {});
    addCard(May17, QStringLiteral("B2"), QStringLiteral("13:00"), QString());
    // Paid leave without punches; and an empty planned row that is removed.
    addCard(QDate(2024, 5, 11), QStringLiteral("A1"), QString(), QString(), QStringLiteral("有休"));
    addPlan(QDate(2024, 5, 12), QStringLiteral("A1"), QVariant(), 0, 0, 0);
    // Neither punches nor leave: together with the plan without a shift or hours nothing is left
    // to keep for the day.
    addCard(QDate(2024, 5, 12), QStringLiteral("A1"), QString(), QString());
    // An employee with no wage row valid on the day gets times and no wage.
    addCard(May10, QStringLiteral("C3"), QStringLiteral("9:00"), QStringLiteral("17:00"));
    // Seven cards over three employees; the gauge maximum below must be the same number.
    ASSERT_EQ(pending(), 7);

    QStringList labels;
    int maximum = 0;
    ShellHooks::progressWindow.setLabel1 = [&](const QString &t) { labels << t; };
    ShellHooks::progressWindow.setMaximum = [&](int m) { maximum = m; };
    int position = -1;
    ShellHooks::progressWindow.setPosition = [&](int p) { position = p; };
    ASSERT_TRUE(ApplyPendingPunches());
    // No answer was scripted, and a good run must not open a message or dialog.
    EXPECT_TRUE(m_responder->shown().isEmpty());
    EXPECT_EQ(labels, QStringList {QStringLiteral("丸め・賃金計算")});
    EXPECT_EQ(maximum, 7);
    EXPECT_EQ(position, 7); // the gauge ends full
    EXPECT_EQ(pending(), 0);

    const QString A1 = QStringLiteral("A1"), B2 = QStringLiteral("B2"), C3 = QStringLiteral("C3");
    // Planned day at 1000 an hour.
    EXPECT_EQ(spec(May10, A1, QStringLiteral("KStartTime")).toDouble(), 9);
    EXPECT_EQ(spec(May10, A1, QStringLiteral("KEndTime")).toDouble(), 18);
    EXPECT_EQ(spec(May10, A1, QStringLiteral("KTotalTime")).toDouble(), 9);
    EXPECT_EQ(spec(May10, A1, QStringLiteral("KAllo1Time")).toDouble(), 9);
    EXPECT_EQ(spec(May10, A1, QStringLiteral("KJikyu")).toDouble(), 9000);
    EXPECT_EQ(spec(May10, A1, QStringLiteral("KComExp")).toDouble(), 300);
    // 9 hours at 1000 are 9000, and the 300 of KComExp comes on top.
    EXPECT_EQ(spec(May10, A1, QStringLiteral("KWages")).toDouble(), 9300);
    EXPECT_EQ(spec(May10, A1, QStringLiteral("Vacation")).toInt(), 0);
    EXPECT_EQ(spec(May10, A1, QStringLiteral("Shift")).toString(), QStringLiteral("早番"));
    // The row carries the same moment as the LockTime stamp checked further down.
    EXPECT_EQ(spec(May10, A1, QStringLiteral("LastTime")).toDateTime(), QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
    // Unplanned day after the change, at 1200.
    EXPECT_TRUE(spec(May17, A1, QStringLiteral("Shift")).isNull());
    EXPECT_EQ(spec(May17, A1, QStringLiteral("KTotalTime")).toDouble(), 5);
    // 10:00 to 15:00 is 5 hours, and 5 x 1200 = 6000 shows that the rate is chosen by the date of
    // the card.
    EXPECT_EQ(spec(May17, A1, QStringLiteral("KJikyu")).toDouble(), 6000);
    // Lone clock-ins.
    EXPECT_FALSE(specExists(May10, B2));
    EXPECT_EQ(spec(May17, B2, QStringLiteral("Shift")).toString(), QStringLiteral("遅番"));
    // The planned total must survive the run; the punches touch the actual fields beside it.
    EXPECT_EQ(spec(May17, B2, QStringLiteral("TotalTime")).toDouble(), 9);
    EXPECT_EQ(spec(May17, B2, QStringLiteral("KStartTime")).toDouble(), 13);
    EXPECT_TRUE(spec(May17, B2, QStringLiteral("KEndTime")).isNull());
    // Cleared fields are NULL and not 0. The leave day below differs: it has a known total of 0
    // hours.
    EXPECT_TRUE(spec(May17, B2, QStringLiteral("KTotalTime")).isNull());
    EXPECT_TRUE(spec(May17, B2, QStringLiteral("KWages")).isNull());
    EXPECT_TRUE(spec(May17, B2, QStringLiteral("Vacation")).isNull());
    // Leave and the emptied day.
    EXPECT_EQ(spec(QDate(2024, 5, 11), A1, QStringLiteral("Vacation")).toInt(), 1);
    EXPECT_EQ(spec(QDate(2024, 5, 11), A1, QStringLiteral("KTotalTime")).toDouble(), 0);
    // A leave day without hours pays nothing, not even the daily 300.
    EXPECT_EQ(spec(QDate(2024, 5, 11), A1, QStringLiteral("KWages")).toDouble(), 0);
    EXPECT_TRUE(spec(QDate(2024, 5, 11), A1, QStringLiteral("KStartTime")).isNull());
    EXPECT_FALSE(specExists(QDate(2024, 5, 12), A1));
    // No wage row.
    EXPECT_EQ(spec(May10, C3, QStringLiteral("KTotalTime")).toDouble(), 8);
    // Without a valid rate the hours are kept and the wage is 0, so one employee lacking a rate
    // does not stop the run for the others.
    EXPECT_EQ(spec(May10, C3, QStringLiteral("KWages")).toDouble(), 0);

    // The lock was stamped and released; the shared components show the rows.
    EXPECT_EQ(dm1->tbTables->state(), DbState::Browse);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LockTime FROM Tablelist WHERE TableName='scheSpec'")).toDateTime(),
        QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
    // The test does not reload these components itself, so finding the new row shows that the run
    // has refreshed them.
    EXPECT_TRUE(dm1->tbSftSpec->locate(QStringLiteral("Date;Code"), QVariantList {May17, A1}));
    EXPECT_FALSE(dm1->tbTimeCard->lookup(QStringLiteral("Date;Code"), {May10, A1}, QStringLiteral("flgSpec")).toBool());
    // The other PC notes the lock times again, as a screen does after reading its data. That it
    // can then lock the schedule shows that this run holds it no longer.
    NoteEveryLockBaseline(*m_otherLocks);
    EXPECT_TRUE(LockScheduleTable(*m_otherLocks, nullptr));
    m_otherLocks->cancel();
}

// The holiday flag comes from the shop calendar of the punch's own date, and
// leave on a planned day keeps the plan.
TEST_F(PunchWagesTest, CalendarHolidayAndLeaveOnAPlannedDay)
{
    // The two days get opposite flags, so a flag taken from the wrong calendar row would spoil at
    // least one of the wages below.
    execWith(QStringLiteral("INSERT INTO Calendar (Date, Holiday) VALUES (?, TRUE), (?, FALSE)"), {May10, May17});
    addCard(May10, QStringLiteral("A1"), QStringLiteral("9:00"), QStringLiteral("17:00"));
    addCard(May17, QStringLiteral("A1"), QStringLiteral("9:00"), QStringLiteral("17:00"));
    addPlan(May10, QStringLiteral("B2"), QStringLiteral("早番"), 9, 18, 9);
    addCard(May10, QStringLiteral("B2"), QString(), QString(), QStringLiteral("有休"));
    ASSERT_TRUE(ApplyPendingPunches());

    const QString A1 = QStringLiteral("A1"), B2 = QStringLiteral("B2");
    // 8 hours at 1000 with the holiday premium 1.35; the ordinary day after
    // the rate change at 1200.
    EXPECT_DOUBLE_EQ(spec(May10, A1, QStringLiteral("KJikyu")).toDouble(), 10800);
    // The premium applies to the hourly part alone: 8 x 1000 x 1.35 = 10800, then the plain 300 is
    // added.
    EXPECT_DOUBLE_EQ(spec(May10, A1, QStringLiteral("KWages")).toDouble(), 11100);
    EXPECT_DOUBLE_EQ(spec(May17, A1, QStringLiteral("KJikyu")).toDouble(), 9600);
    EXPECT_EQ(spec(May10, B2, QStringLiteral("Shift")).toString(), QStringLiteral("早番"));
    EXPECT_DOUBLE_EQ(spec(May10, B2, QStringLiteral("TotalTime")).toDouble(), 9);
    EXPECT_EQ(spec(May10, B2, QStringLiteral("Vacation")).toInt(), 1);
    // The planned 9 hours stay in TotalTime while the actual total is 0; leave does not count the
    // plan as worked.
    EXPECT_DOUBLE_EQ(spec(May10, B2, QStringLiteral("KTotalTime")).toDouble(), 0);
    EXPECT_EQ(pending(), 0);
}

TEST_F(PunchWagesTest, NothingPendingStillStampsAndReleases)
{
    ASSERT_TRUE(ApplyPendingPunches());
    EXPECT_EQ(dm1->tbTables->state(), DbState::Browse);
    // The lock time is stamped even though no card was processed.
    EXPECT_FALSE(scalar(QStringLiteral("SELECT LockTime FROM Tablelist WHERE TableName='scheSpec'")).isNull());
}

TEST_F(PunchWagesTest, NothingChangesWhileTheScheduleIsLocked)
{
    addPlan(May10, QStringLiteral("A1"), QStringLiteral("早番"), 9, 18, 9);
    addCard(May10, QStringLiteral("A1"), QStringLiteral("9:00"), QStringLiteral("18:00"));

    // Another PC edits the planned shifts.
    ASSERT_TRUE(LockScheduleTable(*m_otherLocks, nullptr));
    // The refusal is reported by the return value alone; the next line makes sure that no message
    // was shown.
    EXPECT_FALSE(ApplyPendingPunches());
    EXPECT_TRUE(m_responder->shown().isEmpty());
    EXPECT_EQ(pending(), 1);
    EXPECT_TRUE(spec(May10, QStringLiteral("A1"), QStringLiteral("KTotalTime")).isNull());
    // Frees the other PC's lock first, so that the next refusal can only come from the lock held
    // on this PC.
    m_otherLocks->cancel();

    // A screen of this PC holds a lock with pending edits: left alone.
    ASSERT_TRUE(TakeEditLock(QStringLiteral("scheCard")));
    EXPECT_FALSE(ApplyPendingPunches());
    // The run uses the same tbTables component as the screens. The lock row must still be in edit
    // and still name scheCard, or the screen would lose its lock while it has unsaved edits.
    EXPECT_EQ(dm1->tbTables->state(), DbState::Edit);
    EXPECT_EQ(CurrentLockTableName(*dm1->tbTables), QStringLiteral("scheCard"));
    EXPECT_EQ(pending(), 1);
    CancelEditLock();

    // The same card goes through once both locks are gone, so the two refused runs left nothing
    // behind that blocks it.
    ASSERT_TRUE(ApplyPendingPunches());
    EXPECT_EQ(pending(), 0);
}

TEST_F(PunchWagesTest, AFailedRunRollsBackAndReleasesTheLock)
{
    addCard(May10, QStringLiteral("A1"), QStringLiteral("9:00"), QStringLiteral("18:00"));
    addCard(May17, QStringLiteral("A1"), QStringLiteral("9:00"), QStringLiteral("18:00"));
    // The second write fails.
    const InjectedFailure failure = injectedFailure(QStringLiteral("failSecond"), QStringLiteral("INSERT"),
        QStringLiteral("scheSpec"), QStringLiteral("(SELECT COUNT(*) FROM scheSpec) >= 1"), QStringLiteral("disk full"));
    // The condition lets the first insert into the empty table pass and stops the second, so the
    // run fails with one row already written.
    rawSql(failure.create);
    // The answer is queued before the run because the error message appears, and waits for its
    // button, inside the call.
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(ApplyPendingPunches());
    EXPECT_EQ(m_responder->shown().size(), 1);
    // Both cards are pending again, including the one whose row had been written before the
    // failure.
    EXPECT_EQ(pending(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheSpec")).toInt(), 0);
    // The lock stamp is undone with the rows, so the table does not look changed to other PCs.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT LockTime FROM Tablelist WHERE TableName='scheSpec'")).isNull());
    EXPECT_EQ(dm1->tbTables->state(), DbState::Browse);
    NoteEveryLockBaseline(*m_otherLocks);
    EXPECT_TRUE(LockScheduleTable(*m_otherLocks, nullptr));
    m_otherLocks->cancel();

    rawSql(failure.drop);
    // With the failure removed the same cards are processed by a plain second call, without any
    // repair in between.
    EXPECT_TRUE(ApplyPendingPunches());
    EXPECT_EQ(pending(), 0);
}

TEST_F(PunchWagesTest, DayWageScriptJoinsTheRatesOfTheDay)
{
    addPlan(May10, QStringLiteral("A1"), QStringLiteral("早番"), 9, 18, 9);
    addPlan(May17, QStringLiteral("A1"), QStringLiteral("早番"), 9, 18, 9);
    addPlan(May17, QStringLiteral("B2"), QStringLiteral("遅番"), 13, 22, 9);
    addCard(May17, QStringLiteral("A1"), QStringLiteral("9:05"), QStringLiteral("18:00"));
    // Only the later day is a holiday and only that day has a card, so values mixed up between the
    // days would show below.
    exec(QStringLiteral("INSERT INTO Calendar (Date, Holiday) VALUES ('2024-05-17', TRUE)"));
    QString text;
    GetDayWageSql(text);
    DbQuery q(&db());
    q.setSqlText(text);
    // One query object serves both days; it is closed at the end of the loop before the next date
    // is set and opened.
    for (const QDate &day : {May10, May17}) {
        q.paramByName(QStringLiteral("Days")).setValue(day);
        q.open();
        // An assertion that ends the test, because the fields below are read from the first row.
        ASSERT_GE(q.recordCount(), 1);
        EXPECT_EQ(q.fieldByName(QStringLiteral("Code"))->asString(), QStringLiteral("A1"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("Hourpay1"))->asFloat(), day == May10 ? 1000 : 1200);
        EXPECT_EQ(q.fieldByName(QStringLiteral("Holiday"))->asBoolean(), day == May17);
        // Without a card on May 10 the row still comes back, with an empty clock-in.
        EXPECT_EQ(
            q.fieldByName(QStringLiteral("KSTime"))->asString(), day == May17 ? QStringLiteral("9:05") : QString());
        EXPECT_EQ(q.fieldByName(QStringLiteral("worksch"))->asBytes().size(), 120);
        if (day == May17) {
            q.next();
            EXPECT_EQ(q.fieldByName(QStringLiteral("Code"))->asString(), QStringLiteral("B2"));
            // B2 has no wage row, yet the planned day must be listed, with the rate NULL.
            EXPECT_TRUE(q.fieldByName(QStringLiteral("Hourpay1"))->isNull());
        }
        q.close();
    }
}

} // namespace

// A card kept on a day after the employee's 退職日 (stored before it was
// saved, いいえ to the removal) is passed by: the run writes no plan for it,
// clears its mark with the others and goes on with the rest.
TEST_F(PunchWagesTest, ACardKeptAfterTheLeavingDayWritesNoPlan)
{
    const QDate may10(2024, 5, 10), may20(2024, 5, 20);
    addCard(may10, QStringLiteral("A1"), QStringLiteral("9:00"), QStringLiteral("17:00"));
    addCard(may20, QStringLiteral("A1"), QString(), QString(), QStringLiteral("有休"));
    // A1 leaves on May 16, between the two cards. The update comes after the cards are stored, so
    // they are already there when the leaving day is set.
    exec(QStringLiteral("UPDATE Employee1 SET RetiCls='退職', LeavingDay='2024-05-16' WHERE Code='A1'"));
    ASSERT_TRUE(ApplyPendingPunches());
    EXPECT_TRUE(specExists(may10, QStringLiteral("A1")));
    EXPECT_FALSE(specExists(may20, QStringLiteral("A1")));
    EXPECT_EQ(pending(), 0);
}
