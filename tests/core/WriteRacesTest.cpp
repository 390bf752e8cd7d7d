// Two PCs writing at the same moment what the other's write depends on: the
// employee's 退職日 and a punch after it, the holiday flag of a day and the
// wages of its plans. This test program is the first PC, a child process of
// it the second (see TestChild): the first holds its write open, the second
// writes, and the first commits only once the second has written or stands
// waiting for it. Whatever order they end in, what is stored agrees with
// itself. The same tests run on a local folder and, registered again under
// "Server.", on the test server.
#include "core/DatabaseChecks.h"
#include "core/DayRecalculation.h"
#include "core/RowsAfterLeaving.h"
#include "platform/Exceptions.h"
#include "support/OtherPc.h"
#include "support/ShopFixture.h"
#include "support/SlotRows.h"
#include "support/TestChild.h"

#include <QDeadlineTimer>

namespace {

const QString Leaver = QStringLiteral("E03");
const QDate LeavingDay(2024, 5, 20);
const QDate PunchedDay(2024, 5, 21);
const QString Planned = QStringLiteral("E01");
const QDate PlannedDay(2024, 5, 22); // a Wednesday

// The writes, each inside the caller's open transaction, as the program
// makes them.

// A punch on the day after the 退職日 (the time clock's row).
void writePunch(DbDatabase &db)
{
    DbQuery q(&db);
    q.setSqlText(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, LastTime, ClockType, flgSpec) "
                                "VALUES (:D, :C, '9:00', :T, '1', TRUE)"));
    q.paramByName(QStringLiteral("D")).setValue(PunchedDay);
    q.paramByName(QStringLiteral("C")).setValue(Leaver);
    q.paramByName(QStringLiteral("T")).setValue(QDateTime(PunchedDay, QTime(9, 0)));
    q.execSql();
}

// The ledger's save of the 退職日: the row, then the punches after it;
// the refusal when there is one.
QString writeLeavingDay(DbDatabase &db)
{
    SetLeavingDayOn(db, Leaver, LeavingDay);
    const QDate punched = LastPunchedDay(Leaver, LeavingDay);
    return punched.isValid() ? PunchAfterLeavingText(LeavingDay, punched) : QString();
}

// A plan of the day written with its wages (as a paste writes one).
void writePlan(DbDatabase &db)
{
    DbQuery q(&db);
    q.setSqlText(QStringLiteral("INSERT INTO scheSpec (Date, Code, worksch) VALUES (:D, :C, :S)"));
    q.paramByName(QStringLiteral("D")).setValue(PlannedDay);
    q.paramByName(QStringLiteral("C")).setValue(Planned);
    q.paramByName(QStringLiteral("S")).setValue(slotBytes(4, 35));
    q.execSql();
    TDayRecalculation(db).recalculate(PlannedDay);
}

// The calendar's save making the day a holiday (its row written, or added
// when it has none), with the wages of its plans.
void writeHoliday(DbDatabase &db)
{
    DbQuery q(&db);
    q.setSqlText(QStringLiteral("UPDATE Calendar SET Holiday=TRUE WHERE Date=:D"));
    q.paramByName(QStringLiteral("D")).setValue(PlannedDay);
    q.execSql();
    if (q.rowsAffected() == 0) {
        DbQuery add(&db);
        add.setSqlText(QStringLiteral("INSERT INTO Calendar (Date, Holiday) VALUES (:D, TRUE)"));
        add.paramByName(QStringLiteral("D")).setValue(PlannedDay);
        add.execSql();
    }
    TDayRecalculation recalculation(db);
    for (const QDate &day : PlannedDaysOfChangedKind(db, {PlannedDay}))
        recalculation.recalculate(day);
}

// One write by name, in a transaction of its own that it commits, or rolls
// back when refused; what it says: "stored", or "refused" and why.
QString writeAndCommit(DbDatabase &db, const QString &write)
{
    try {
        db.startTransaction();
        QString refused;
        if (write == QLatin1String("punch"))
            writePunch(db);
        else if (write == QLatin1String("leave"))
            refused = writeLeavingDay(db);
        else if (write == QLatin1String("plan"))
            writePlan(db);
        else
            writeHoliday(db);
        if (!refused.isEmpty()) {
            db.rollback();
            return QStringLiteral("refused ") + refused;
        }
        db.commit();
        return QStringLiteral("stored");
    } catch (const EEngineError &e) {
        if (db.inTransaction())
            db.rollback();
        return (e.errorCode() == EngineErrors::RowRefused ? QStringLiteral("refused ") : QStringLiteral("failed "))
            + e.message();
    }
}

class WriteRacesChild : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        if (!TestChild::isChild())
            return;
        Clock::setFixed(QDateTime(LeavingDay, QTime(10, 30)));
        ASSERT_TRUE(connectTo(TestChild::value("FOLDER")));
        for (DbTable *t : dm1->sharedTables())
            t->open();
        ASSERT_TRUE(LoadBasicInf(CurrentBasicInf));
    }
};

// The second PC: connects, says "ready", and on "go" says "going", makes
// its write (TEST_CHILD_MODE) and says "done" and how it ended.
TEST_F(WriteRacesChild, ActAsTheOtherPc)
{
    if (!TestChild::isChild())
        GTEST_SKIP() << "only run as a child process";
    TestChild::say("ready");
    ASSERT_EQ(TestChild::listen(), QByteArray("go"));
    TestChild::say("going");
    const QString outcome = writeAndCommit(db(), TestChild::value("MODE"));
    TestChild::say(("done " + outcome.toUtf8()).constData());
}

class WriteRacesTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        // A holiday pays its premium (1.35 times).
        useFirstClassSlotsFrom8();
        ASSERT_FALSE(HasFatalFailure());
        addEmployee(Leaver, QStringLiteral("三"), QString(), QString(), QString());
        addEmployee(Planned, QStringLiteral("一"), QString(), QString(), QString());
        addWage(Planned, QDate(2024, 4, 1), 1000);
    }

    void TearDown() override
    {
        m_child.reset();
        ShopFixture::TearDown();
    }

    // This PC makes its write `first` and holds it open; the other PC makes
    // `second` meanwhile, and this one commits once the other has written or
    // stands waiting for it. What the other PC said.
    QString race(const QString &first, const QString &second)
    {
        m_child = std::make_unique<TestChild>(QStringLiteral("WriteRacesChild.ActAsTheOtherPc"),
            QHash<QString, QString> {
                {QStringLiteral("MODE"), second}, {QStringLiteral("FOLDER"), folder(QStringLiteral("shop"))}});
        TestChild &child = *m_child;
        if (!child.ready()) {
            ADD_FAILURE() << child.output();
            return QString();
        }
        db().startTransaction();
        if (first == QLatin1String("punch"))
            writePunch(db());
        else if (first == QLatin1String("leave"))
            EXPECT_EQ(writeLeavingDay(db()), QString());
        else if (first == QLatin1String("plan"))
            writePlan(db());
        else
            writeHoliday(db());
        child.tell("go");
        EXPECT_TRUE(child.waitFor("going\n")) << child.output();
        EXPECT_TRUE(otherWroteOrWaits(child)) << child.output();
        db().commit();
        const QByteArray done = child.lineStartingWith("done ");
        EXPECT_TRUE(child.finished()) << child.output();
        return QString::fromUtf8(done.mid(5));
    }

    // Whether the other PC's write ended, or waits for this PC's: on the
    // server, one of the database's connections waits for a lock; a local
    // database lets one writer at a time begin, so the other waits from the
    // moment it went on.
    bool otherWroteOrWaits(TestChild &child)
    {
        if (!ServerDb::active())
            return true;
        ServerDb::detail::AdminConnection server(ServerDb::databaseFor(folder(QStringLiteral("shop"))));
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (child.waitFor("done ", 20))
                return true;
            if (server
                    .rows(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                         "current_database() AND wait_event_type = 'Lock'"))
                    .value(0)
                    .value(0)
                != QLatin1String("0"))
                return true;
        }
        return false;
    }

    std::unique_ptr<TestChild> m_child;
};

using StaffQueriesRaceTest = WriteRacesTest;
using DayRecalculationRaceTest = WriteRacesTest;

// A punch after the 退職日 and the 退職日 saved at the same time on two PCs
// never both land: the one that comes second meets the other's, and is
// refused with the program's words.
TEST_F(StaffQueriesRaceTest, APunchAndAnEarlierLeavingDayNeverBothLand)
{
    struct Case
    {
        QString first;
        QString second;
        QString said;
    };
    const Case cases[] = {
        {QStringLiteral("punch"), QStringLiteral("leave"),
            QStringLiteral("refused ") + PunchAfterLeavingText(LeavingDay, PunchedDay)},
        {QStringLiteral("leave"), QStringLiteral("punch"),
            QStringLiteral("refused 三さんは2024/05/20に退職しているため、2024/05/21のタイムカードは登録できません。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        exec(QStringLiteral("DELETE FROM scheCard"));
        exec(QStringLiteral("UPDATE Employee1 SET RetiCls='在職', LeavingDay=NULL"));
        EXPECT_EQ(race(c.first, c.second), c.said);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard C JOIN Employee1 E ON E.Code=C.Code "
                                        "WHERE E.RetiCls='退職' AND C.Date>E.LeavingDay"))
                      .toInt(),
            0);
        // The first one's write stays.
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard")).toInt(), c.first == QLatin1String("punch") ? 1 : 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Employee1 WHERE RetiCls='退職'")).toInt(),
            c.first == QLatin1String("leave") ? 1 : 0);
    }
}

// Plans saved while the calendar makes their day a holiday, on two PCs at
// the same time: whichever comes second, the wages stored are those of the
// day's kind as stored, whether the calendar had a row for the day or adds
// one.
TEST_F(DayRecalculationRaceTest, PlansSavedWhileTheDayBecomesAHolidayGetItsWages)
{
    struct Case
    {
        QString first;
        QString second;
        bool calendarRow;
    };
    const QString plan = QStringLiteral("plan"), holiday = QStringLiteral("holiday");
    const Case cases[] = {
        {plan, holiday, true},
        {holiday, plan, true},
        {plan, holiday, false},
        {holiday, plan, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.first
            + (c.calendarRow ? QStringLiteral(" first, on a stored day") : QStringLiteral(" first, on a new day")))
                         .toStdString());
        exec(QStringLiteral("DELETE FROM scheSpec"));
        exec(QStringLiteral("DELETE FROM Calendar"));
        if (c.calendarRow)
            execWith(QStringLiteral("INSERT INTO Calendar (Date, Holiday) VALUES (?, FALSE)"), {PlannedDay});
        EXPECT_EQ(race(c.first, c.second), QStringLiteral("stored"));

        EXPECT_TRUE(scalarWith(QStringLiteral("SELECT Holiday FROM Calendar WHERE Date=?"), {PlannedDay}).toBool());
        const auto wages = [&] {
            return scalarWith(
                QStringLiteral("SELECT Wages FROM scheSpec WHERE Date=? AND Code=?"), {PlannedDay, Planned})
                .toDouble();
        };
        const double stored = wages();
        // What the day's kind as stored gives, and that it is not what a
        // working day gives.
        db().startTransaction();
        TDayRecalculation(db()).recalculate(PlannedDay);
        const double holidayWages = wages();
        execWith(QStringLiteral("UPDATE Calendar SET Holiday=FALSE WHERE Date=?"), {PlannedDay});
        TDayRecalculation(db()).recalculate(PlannedDay);
        const double workingDay = wages();
        db().rollback();
        EXPECT_GT(workingDay, 0);
        EXPECT_NE(holidayWages, workingDay);
        EXPECT_EQ(stored, holidayWages);
    }
}

} // namespace
