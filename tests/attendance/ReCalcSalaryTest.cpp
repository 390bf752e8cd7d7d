/*
 * Checks the wage recalculation over a period, through its dialog and through direct calls of
 * RecalculatePeriod. The tests store planned shifts with deliberately wrong results in scheSpec,
 * usually with punches in scheCard, run a period and read scheSpec back to see which days were
 * rewritten. Message boxes are answered from a queue, so the answers are lined up before the
 * click. A direct call needs LockScheduleTable first, while the dialog takes and frees that lock
 * itself. The later tests stop a run by cancel, lock, error or kill, and expect whole days or
 * untouched ones.
 */
#include "attendance/uReCalcSalary.h"
#include "core/DatabaseChecks.h"
#include "core/EditLocks.h"
#include "core/SessionSettings.h"
#include "core/SlotList.h"
#include "core/WorkBandNotice.h"
#include "platform/IniFile.h"
#include "support/InjectedFailure.h"
#include "support/ShopFixture.h"
#include "support/SlotRows.h"

#include <unistd.h>

#include <QApplication>
#include <QDateEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>

namespace {

const QDate May1(2024, 5, 1);
const QDate May2(2024, 5, 2);
const QDate May3(2024, 5, 3);
const QDate May4(2024, 5, 4);
const QDate May5(2024, 5, 5);

// Three employees with different pay: A1 earns 1000 an hour plus 300 transport, B2 1200 without
// transport, and C3 has no wage row, so his hours earn 0 until a test adds one. The expected
// amounts rest on these figures.
class ReCalcSalaryTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        useFirstClassSlotsFrom8();
        // A failed ASSERT inside a helper only leaves that helper, so SetUp has to look for the
        // failure itself before it builds on a half-prepared shop.
        ASSERT_FALSE(HasFatalFailure());
        addEmployee(QStringLiteral("A1"), QStringLiteral("青木"), QString(), QString(), QString());
        addEmployee(QStringLiteral("B2"), QStringLiteral("坂井"), QString(), QString(), QString());
        addEmployee(QStringLiteral("C3"), QStringLiteral("千葉"), QString(), QString(), QString());
        addWage(QStringLiteral("A1"), QDate(2024, 1, 1), 1000, 300);
        addWage(QStringLiteral("B2"), QDate(2024, 1, 1), 1200, 0);
    }

    // A planned row whose stored results are nonsense, so that every field
    // the run writes shows.
    void addPlan(const QDate &date, const QString &code, const QVariant &slotBytes)
    {
        // The 77 hours stay visible on a row the run skipped, and StTime1 7 or G4 3 must be
        // overwritten with 0, not merely left out of the update. A null slotBytes makes a row
        // without planned slots.
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, worksch, StartTime, TotalTime, StTime1, Jikyu, "
                                "KTotalTime, KWages, G4) VALUES (?, ?, ?, 99, 77, 7, 5, 66, 12345, 3)"),
            {date, code, slotBytes});
    }

    void addCard(const QDate &date, const QString &code, const QString &in, const QString &out)
    {
        execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime, flgSpec, LastTime) "
                                "VALUES (?, ?, ?, ?, TRUE, ?)"),
            {date, code, in, out, QDateTime(QDate(2024, 4, 1), QTime(8, 0))});
    }

    double spec(const QDate &date, const QString &code, const char *field)
    {
        // A column name cannot be bound as a parameter, so it goes into the SQL text. A NULL
        // column reads as 0, so an expected 0 does not tell NULL from zero.
        return scalarWith(
            QStringLiteral("SELECT %1 FROM scheSpec WHERE Date=? AND Code=?").arg(QString::fromLatin1(field)),
            {date, code})
            .toDouble();
    }

    // Each day of the period gets A1 planned 9:00-18:00 and punched so.
    void plannedDays(const QDate &from, const QDate &to)
    {
        for (QDate d = from; d <= to; d = d.addDays(1)) {
            // Slots are quarter hours counted from 8:00, both ends included: slot 4 starts at 9:00
            // and slot 39 ends at 8:00 plus 40 quarters, 18:00.
            addPlan(d, QStringLiteral("A1"), slotBytes(4, 39));
            addCard(d, QStringLiteral("A1"), QStringLiteral("9:00"), QStringLiteral("18:00"));
        }
    }

    // 9 is the length of the 9:00-18:00 plan, against the stored 77. It looks at A1 alone and fits
    // only rows planned for 9 hours.
    bool recalculated(const QDate &d) { return spec(d, QStringLiteral("A1"), "TotalTime") == 9; }

    std::unique_ptr<TfmReCalcSalary> dialog(const QDate &first, const QDate &last)
    {
        auto d = std::make_unique<TfmReCalcSalary>();
        d->DateTimePicker1->setDate(first);
        d->DateTimePicker2->setDate(last);
        return d;
    }
};

TEST_F(ReCalcSalaryTest, EveryWrittenFieldIsRecomputedAndNothingElse)
{
    // A1: planned and punched 9:00-18:00 at 1000 an hour plus 300 transport.
    addPlan(May1, QStringLiteral("A1"), slotBytes(4, 39));
    addCard(May1, QStringLiteral("A1"), QStringLiteral("9:00"), QStringLiteral("18:00"));
    // B2: a row without slots, punched 10:00-15:00 at 1200.
    addPlan(May1, QStringLiteral("B2"), QVariant());
    addCard(May1, QStringLiteral("B2"), QStringLiteral("10:00"), QStringLiteral("15:00"));
    // C3: planned 13:00-17:00, no pay rate, no punches.
    addPlan(May1, QStringLiteral("C3"), slotBytes(20, 35));
    // Days outside the period keep what they hold.
    addPlan(QDate(2024, 4, 30), QStringLiteral("A1"), slotBytes(4, 39));
    addPlan(May2, QStringLiteral("A1"), slotBytes(4, 39));

    auto d = dialog(May1, May1);
    m_responder->answer(Dialogs::mrOk);
    d->Btn_JikouClick();
    // C3's hours earn 0: he is named after the run.
    EXPECT_EQ(m_responder->shownTexts(),
        (QStringList {QStringLiteral("再計算が完了しました。"),
            UncoveredWageDaysText() + QStringLiteral("\n千葉（賃金の登録なし）")}));
    EXPECT_EQ(d->result(), QDialog::Accepted);

    const QString A1 = QStringLiteral("A1"), B2 = QStringLiteral("B2"), C3 = QStringLiteral("C3");
    // One column per employee. A1: 9 h at 1000 is 9000, plus 300 transport 9300, planned and
    // worked alike. B2 has no slots, so his planned side is 0, but his punches give 5 h at 1200,
    // 6000. C3 has 4 planned hours, no rate and no punches, so his pay and punched fields are 0.
    struct Expect
    {
        const char *field;
        double a1, b2, c3;
    } table[] = {
        {"StartTime", 9, 0, 13},
        {"EndTime", 18, 0, 17},
        {"BreakTime", 0, 0, 0},
        {"TotalTime", 9, 0, 4},
        {"Allo1Time", 9, 0, 4},
        {"StTime1", 0, 0, 0},
        {"Jikyu", 9000, 0, 0},
        {"ComExp", 300, 0, 0},
        {"Wages", 9300, 0, 0},
        {"KStartTime", 9, 10, 0},
        {"KEndTime", 18, 15, 0},
        {"KTotalTime", 9, 5, 0},
        {"KAllo1Time", 9, 5, 0},
        {"G1", 0, 0, 0},
        {"G4", 0, 0, 0},
        {"KJikyu", 9000, 6000, 0},
        {"KComExp", 300, 0, 0},
        {"KWages", 9300, 6000, 0},
    };
    for (const Expect &e : table) {
        EXPECT_DOUBLE_EQ(spec(May1, A1, e.field), e.a1) << e.field;
        EXPECT_DOUBLE_EQ(spec(May1, B2, e.field), e.b2) << e.field;
        EXPECT_DOUBLE_EQ(spec(May1, C3, e.field), e.c3) << e.field;
    }
    EXPECT_EQ(
        scalarWith(QStringLiteral("SELECT LastTime FROM scheSpec WHERE Date=? AND Code=?"), {May1, A1}).toDateTime(),
        Clock::now());
    EXPECT_EQ(spec(QDate(2024, 4, 30), A1, "TotalTime"), 77);
    EXPECT_EQ(spec(May2, A1, "TotalTime"), 77);
    // The time cards are only read.
    EXPECT_EQ(scalarWith(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE flgSpec=TRUE AND LastTime=?"),
                  {QDateTime(QDate(2024, 4, 1), QTime(8, 0))})
                  .toInt(),
        2);
    EXPECT_TRUE(otherCanLock(QStringLiteral("scheSpec")));
}

// With the 就業時間 band empty every hour earns 0: the run says so before it
// starts (what to paint, and where), once for all its days, and still runs.
TEST_F(ReCalcSalaryTest, AnEmptyTimeBandIsNamedBeforeTheRun)
{
    DbTable &basic = *dm1->tbBasicInf;
    basic.edit();
    basic.fieldByName(QStringLiteral("worksch"))->clear();
    basic.post();
    // Reads the posted row back into CurrentBasicInf, so that the settings held in memory have the
    // empty band too.
    ASSERT_TRUE(LoadBasicInf(CurrentBasicInf));
    plannedDays(May1, May3);
    m_responder->answer(Dialogs::mrOk);
    m_responder->answer(Dialogs::mrOk);
    dialog(May1, May3)->Btn_JikouClick();
    EXPECT_EQ(m_responder->shownTexts(), (QStringList {EmptyWorkBandText(), QStringLiteral("再計算が完了しました。")}));
    EXPECT_TRUE(recalculated(May3));
    // The hours are still computed; only the pay is 0, and A1's 300 transport is not paid on its
    // own either.
    EXPECT_EQ(spec(May3, QStringLiteral("A1"), "Wages"), 0);
    EXPECT_EQ(spec(May3, QStringLiteral("A1"), "KWages"), 0);
}

// 千葉's first wage row starts on 05-03: his planned days before it earn 0,
// and the run names him once, after it ends.
TEST_F(ReCalcSalaryTest, DaysNoWageRowCoversAreNamedOnceAfterTheRun)
{
    plannedDays(May1, May4);
    // The rate counts from its start day on: 05-01 and 05-02 have 9 hours but earn 0, while 05-03
    // earns 9 x 900 = 8100.
    addWage(QStringLiteral("C3"), May3, 900, 0);
    for (const QDate &d : {May1, May2, May3})
        addPlan(d, QStringLiteral("C3"), slotBytes(4, 39));
    m_responder->answer(Dialogs::mrOk);
    m_responder->answer(Dialogs::mrOk);
    dialog(May1, May4)->Btn_JikouClick();
    EXPECT_EQ(m_responder->shownTexts(),
        (QStringList {QStringLiteral("再計算が完了しました。"),
            UncoveredWageDaysText() + QStringLiteral("\n千葉（最初の適用開始日 2024/05/03）")}));
    EXPECT_EQ(spec(May2, QStringLiteral("C3"), "TotalTime"), 9);
    EXPECT_EQ(spec(May2, QStringLiteral("C3"), "Wages"), 0);
    EXPECT_EQ(spec(May3, QStringLiteral("C3"), "Wages"), 8100);
}

TEST_F(ReCalcSalaryTest, TwoShiftModeGivesEachRowItsOwnPostRanges)
{
    // The slot bytes below hold a workplace's TagNo, not its ID: 3 is the hall, 5 the kitchen. The
    // rows are replaced by SQL, past the open tbWorkPost, which is therefore refreshed.
    exec(QStringLiteral("DELETE FROM clsWorkplace"));
    exec(QStringLiteral("INSERT INTO clsWorkplace (ID, Name, TagNo) VALUES (1, 'ホール', 3), (2, 'キッチン', 5)"));
    dm1->tbWorkPost->refresh();
    DbTable &basic = *dm1->tbBasicInf;
    basic.edit();
    basic.fieldByName(QStringLiteral("NikinFlg"))->setAsBoolean(true);
    basic.post();
    // A1: hall 9:00-12:00 and kitchen 12:00-15:00; B2 after it: hall only.
    QByteArray both = slotBytes(4, 15, 3);
    for (int i = 16; i <= 27; ++i)
        both[i] = 5;
    addPlan(May1, QStringLiteral("A1"), both);
    addPlan(May1, QStringLiteral("B2"), slotBytes(8, 11, 3));

    auto d = dialog(May1, May1);
    m_responder->answer(Dialogs::mrOk);
    d->Btn_JikouClick();
    const QString A1 = QStringLiteral("A1"), B2 = QStringLiteral("B2");
    EXPECT_EQ(spec(May1, A1, "StTime1"), 9);
    EXPECT_EQ(spec(May1, A1, "EdTime1"), 12);
    EXPECT_EQ(spec(May1, A1, "StTime2"), 12);
    EXPECT_EQ(spec(May1, A1, "EdTime2"), 15);
    // B2 has a single range, slots 8 to 11 or 10:00-11:00. His second range must be 0, not A1's
    // 12:00-15:00 carried over.
    EXPECT_EQ(spec(May1, B2, "StTime1"), 10);
    EXPECT_EQ(spec(May1, B2, "EdTime1"), 11);
    EXPECT_EQ(spec(May1, B2, "StTime2"), 0);
    EXPECT_EQ(spec(May1, B2, "EdTime2"), 0);
}

TEST_F(ReCalcSalaryTest, ReversedPeriodRunsForwardOverTheChosenDays)
{
    plannedDays(QDate(2024, 4, 30), May5);
    QList<QDate> days;
    QDate done;
    ASSERT_TRUE(LockScheduleTable());
    // The ends are given in reverse, yet the days come in rising order. The callback gets each day
    // and returns true to let the run go on; done receives the last day completed.
    EXPECT_TRUE(RecalculatePeriod(
        db(), May4, May2,
        [&](const QDate &day, int) {
            days << day;
            return true;
        },
        done));
    CancelEditLock();
    EXPECT_EQ(days, (QList<QDate> {May2, May3, May4}));
    EXPECT_EQ(done, May4);
    EXPECT_FALSE(recalculated(QDate(2024, 4, 30)));
    EXPECT_FALSE(recalculated(May1));
    EXPECT_TRUE(recalculated(May2));
    EXPECT_TRUE(recalculated(May4));
    EXPECT_FALSE(recalculated(May5));

    // The dialog: a one-day period is that day.
    auto d = dialog(May5, May5);
    m_responder->answer(Dialogs::mrOk);
    d->Btn_JikouClick();
    EXPECT_TRUE(recalculated(May5));
    EXPECT_FALSE(recalculated(May1));
}

// Plans kept after an employee's 退職日 (stored before it was saved, いいえ
// to the removal) are neither shown nor counted: the run leaves them as
// they are and goes on with every other day and employee.
TEST_F(ReCalcSalaryTest, PlansKeptAfterTheLeavingDayAreLeftAndTheRunGoesOn)
{
    plannedDays(May1, May5);
    addPlan(May4, QStringLiteral("B2"), slotBytes(4, 39));
    exec(QStringLiteral("UPDATE Employee1 SET RetiCls='退職', LeavingDay='2024-05-03' WHERE Code='A1'"));
    QDate done;
    ASSERT_TRUE(LockScheduleTable());
    // The leaving day 05-03 still counts and is recalculated. A1's later plans are passed over
    // without ending the run, so done reaches 05-05 and B2's plan on 05-04 is still worked.
    EXPECT_TRUE(RecalculatePeriod(db(), May1, May5, {}, done));
    CancelEditLock();
    EXPECT_EQ(done, May5);
    EXPECT_TRUE(recalculated(May3));
    EXPECT_FALSE(recalculated(May4));
    EXPECT_FALSE(recalculated(May5));
    EXPECT_EQ(spec(May4, QStringLiteral("B2"), "TotalTime"), 9);
}

// The period is typed as whole dates over the selected text of its boxes,
// as a user types them; the run then covers exactly those days.
TEST_F(ReCalcSalaryTest, TypedPeriodIsThePeriodRun)
{
    plannedDays(May1, May5);
    // The starting period lies years after the plans, so a box that kept its old date would make
    // the run miss 05-02 or go past 05-04.
    auto d = dialog(QDate(2026, 12, 1), QDate(2026, 12, 31));
    d->show();
    QApplication::setActiveWindow(d.get());
    for (const auto &[box, text] : {std::pair {d->DateTimePicker1, "2024/05/02"}, {d->DateTimePicker2, "20240504"}}) {
        box->setFocus(Qt::MouseFocusReason);
        // Selecting all first makes the typed text replace the old date. One date has slashes, the
        // other is eight bare digits; Tab leaves the box and ends the entry.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(text));
        QTest::keyClick(box, Qt::Key_Tab);
    }
    EXPECT_EQ(d->DateTimePicker1->date(), May2);
    EXPECT_EQ(d->DateTimePicker2->date(), May4);
    m_responder->answer(Dialogs::mrOk);
    d->Btn_JikouClick();
    EXPECT_FALSE(recalculated(May1));
    EXPECT_TRUE(recalculated(May2));
    EXPECT_TRUE(recalculated(May4));
    EXPECT_FALSE(recalculated(May5));
}

TEST_F(ReCalcSalaryTest, CancelDuringTheThirdDayReportsTheDaysDone)
{
    plannedDays(May1, May5);
    auto d = dialog(May1, May5);
    bool heldBetweenDays = false;
    // OnDay is called before the day's results are committed, so a cancel clicked in it for 05-04
    // leaves that day untouched and the message ends at 05/03.
    d->OnDay = [&](const QDate &day) {
        // The days committed so far do not give the planned shifts free.
        if (day == May3)
            heldBetweenDays = !otherCanLock(QStringLiteral("scheSpec"));
        // "キャンセル" is clicked while the third day is being worked.
        if (day == May4)
            d->Button3->click();
    };
    m_responder->answer(Dialogs::mrOk);
    d->Btn_JikouClick();
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("処理を中断しました。2024/05/01～2024/05/03までの再計算が完了しています。"));
    EXPECT_TRUE(recalculated(May3));
    EXPECT_FALSE(recalculated(May4));
    EXPECT_FALSE(recalculated(May5));
    EXPECT_TRUE(heldBetweenDays);
    EXPECT_TRUE(otherCanLock(QStringLiteral("scheSpec")));
}

TEST_F(ReCalcSalaryTest, PlannedShiftsLockedElsewhereChangeNothing)
{
    plannedDays(May1, May2);
    ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("scheSpec")));
    m_otherLocks->edit();
    auto d = dialog(May1, May2);
    m_responder->answer(Dialogs::mrOk);
    d->Btn_JikouClick();
    // One box, the one that says why.
    EXPECT_EQ(m_responder->shownTexts(), (QStringList {QStringLiteral("他のユーザーが編集中です。")}));
    EXPECT_FALSE(recalculated(May1));
    EXPECT_NE(d->result(), QDialog::Accepted);
    m_otherLocks->cancel();
}

TEST_F(ReCalcSalaryTest, ErrorMidRunKeepsEarlierDaysAndFreesTheLock)
{
    plannedDays(May1, May4);
    // Makes the database refuse updates of scheSpec rows dated 05-03. The plans are already
    // stored, so the failure strikes when the run writes that day.
    rawSql(injectedFailure(QStringLiteral("fail_may3"), QStringLiteral("UPDATE"), QStringLiteral("scheSpec"),
        QStringLiteral("NEW.Date='2024-05-03'"), QStringLiteral("disk trouble"))
               .create);
    auto d = dialog(May1, May4);
    m_responder->answer(Dialogs::mrOk); // the error box
    m_responder->answer(Dialogs::mrOk);
    d->Btn_JikouClick();
    ASSERT_EQ(m_responder->shownTexts().size(), 2);
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("再計算に失敗しました。"));
    // Each day is committed on its own: the error costs 05-03, the two days before it stay, and
    // 05-04 is not reached.
    EXPECT_TRUE(recalculated(May1));
    EXPECT_TRUE(recalculated(May2));
    EXPECT_FALSE(recalculated(May3));
    EXPECT_FALSE(recalculated(May4));
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(otherCanLock(QStringLiteral("scheSpec")));
}

// Run as a child process by the test below, as the other PC: recalculates
// a long period on the folder and is killed while it works.
TEST(ReCalcChild, RecalculateUntilKilled)
{
    // In an ordinary run the variable is not set and the test must skip, since it would otherwise
    // never end.
    const QString folder = qEnvironmentVariable("RECALC_CHILD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "only run as a child process";
    // A plain TEST has no fixture, so the session is built by hand: settings in an ini file of the
    // child's own, then dm1, the connection and the shared tables. LocalDatabase points at the
    // parent's folder, so both processes work on the same data.
    TMemIniFile ini(folder + QStringLiteral("/../child.ini"));
    IniSettings = &ini;
    dm1 = new Tdm1;
    TSessionInfo info;
    LoadSessionInfo(info);
    info.LocalDatabase = folder;
    if (ServerDb::active())
        ServerDb::pointAt(info, folder);
    ConfigureSession(info);
    dm1->dbSession1->open();
    ASSERT_TRUE(EstablishConnection(info));
    for (DbTable *t : dm1->sharedTables())
        t->open();
    ASSERT_TRUE(LoadBasicInf(CurrentBasicInf));
    ASSERT_TRUE(LockScheduleTable());
    QDate done;
    RecalculatePeriod(
        *dm1->dbDatabase1, QDate(2024, 5, 1), QDate(2024, 6, 30),
        [](const QDate &, int index) {
            if (index == 1) {
                fprintf(stdout, "started\n");
                // Standard output is buffered when it goes to a pipe; without the flush the parent
                // could wait in vain for the word.
                fflush(stdout);
            }
            return true;
        },
        done);
    // Not killed in time: wait for it.
    for (;;)
        pause();
}

TEST_F(ReCalcSalaryTest, KilledRunLeavesWholeDaysAndAFreeLock)
{
    const QString A1 = QStringLiteral("A1");
    {
        // 61 days of 20 employees make 1220 plans and as many cards, committed before the child
        // starts so that it can read them.
        DbTransaction transaction(db());
        for (QDate d(2024, 5, 1); d <= QDate(2024, 6, 30); d = d.addDays(1))
            for (int e = 0; e < 20; ++e) {
                addPlan(d, QStringLiteral("E%1").arg(e), slotBytes(4, 39));
                addCard(d, QStringLiteral("E%1").arg(e), QStringLiteral("9:00"), QStringLiteral("18:00"));
            }
        transaction.commit();
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RECALC_CHILD_FOLDER"), folder(QStringLiteral("shop")));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ReCalcChild.*")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    // Output can arrive in pieces, so it is collected until the word is there. The loop also ends
    // after 20 silent seconds or when the child exits.
    while (!out.contains("started") && child.waitForReadyRead(20000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("started")) << out.toStdString();
    QThread::msleep(150);
    // The process ends at once, so no code of the child rolls back or unlocks; an unfinished day
    // and the held lock must clear without its help.
    child.kill();
    child.waitForFinished();

    // Every day is either recalculated for everyone or untouched.
    DbQuery q(&db());
    // Counts, for each date, the rows with the recalculated 9 hours. With 20 rows a date, a count
    // such as 7 would be a day cut in half.
    q.add(QStringLiteral("SELECT Date, SUM(CASE WHEN TotalTime=9 THEN 1 ELSE 0 END) AS Done, COUNT(*) AS N"));
    q.add(QStringLiteral("FROM scheSpec GROUP BY Date ORDER BY Date"));
    q.open();
    int doneDays = 0;
    for (q.first(); !q.eof(); q.next()) {
        const int doneRows = q.fieldByName(QStringLiteral("Done"))->asInteger();
        EXPECT_TRUE(doneRows == 0 || doneRows == 20) << q.fieldByName(QStringLiteral("Date"))->asString().toStdString();
        doneDays += doneRows == 20 ? 1 : 0;
    }
    EXPECT_GE(doneDays, 1);
    // The dead run's lock is free for this PC.
    EXPECT_TRUE(otherCanLock(QStringLiteral("scheSpec")));
    ASSERT_TRUE(LockScheduleTable());
    CancelEditLock();
}

} // namespace
