/*
 * Runs the staff and shift queries, and the database's own rule on leaving days, against a small
 * shop with known rows. SetUp fills sections, belongs, work posts, employees and wages so that an
 * order by id differs from an order by code. The query functions fill the caller's DbQuery and
 * return a row count or success, and the tests read the rows back from that same query. Expected
 * counts rest on these shared rows, so a change in SetUp moves results in several tests. The last
 * test writes with plain SQL and a table, without the query functions.
 */
#include "support/ShopFixture.h"
#include "core/StaffQueries.h"

namespace {

// The apostrophe would end an SQL literal early if a query pasted the name in unescaped.
const QString Quoted = QStringLiteral("O'Neil 店");
const QString Plain = QStringLiteral("本店");

class StaffQueriesTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        // The base setup has to come first: the statements below already need its database, and
        // the UPDATEs need existing clsWorkplace rows.
        ShopFixture::SetUp();
        // Ids run against the names, so ordering by id is visible.
        execWith(QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, ?), (2, ?)"), {Quoted, Plain});
        execWith(QStringLiteral("INSERT INTO clsBelong (ID, Name, Color2) VALUES (1, 'レジ', 111), (2, 'Bob''s', 222)"),
                 {});
        exec(QStringLiteral("UPDATE clsWorkplace SET Name='品出し' WHERE TagNo=5"));
        exec(QStringLiteral("UPDATE clsWorkplace SET Name='接客' WHERE TagNo=2"));
        exec(QStringLiteral("INSERT INTO clsWorker (ID, Name) VALUES (1, '社員'), (2, 'パート')"));
        // code, name, section, belong, work post, status, class
        addEmployee(QStringLiteral("E05"), QStringLiteral("一"), Quoted, QStringLiteral("Bob's"),
                    QStringLiteral("品出し"), QStringLiteral("在職"), QStringLiteral("パート"));
        addEmployee(QStringLiteral("E01"), QStringLiteral("二"), Quoted, QStringLiteral("レジ"),
                    QStringLiteral("品出し"), QStringLiteral("在職"), QStringLiteral("社員"));
        addEmployee(QStringLiteral("E03"), QStringLiteral("三"), Plain, QStringLiteral("レジ"),
                    QStringLiteral("接客"), QStringLiteral("在職"), QStringLiteral("社員"));
        // E02 is active but has neither belong nor work post, the case that an inner join would
        // drop. The two after it are retired and on leave, and they must stay out of the active
        // lists.
        addEmployee(QStringLiteral("E02"), QStringLiteral("四"), Quoted, QString(), QString());
        addEmployee(QStringLiteral("R01"), QStringLiteral("退"), Quoted, QString(), QString(),
                    QStringLiteral("退職"));
        addEmployee(QStringLiteral("S01"), QStringLiteral("休"), Quoted, QStringLiteral("レジ"),
                    QString(), QStringLiteral("休職"));
        // A wage row holds from its date until a later one replaces it, so E01 has 1000 up to 15
        // May and 1100 from 16 May.
        addWage(QStringLiteral("E01"), QDate(2024, 4, 1), 1000);
        addWage(QStringLiteral("E01"), QDate(2024, 5, 16), 1100);
        addWage(QStringLiteral("E05"), QDate(2024, 5, 21), 900);
    }

    // Walks the query from first to last and leaves it on the last row, so callers locate a
    // record, or rely on that last row, before they read fields.
    static QStringList codes(DbQuery &q, const char *field = "Code")
    {
        QStringList list;
        for (q.first(); !q.eof(); q.next())
            list << q.fieldByName(QString::fromLatin1(field))->asString();
        return list;
    }
};

TEST_F(StaffQueriesTest, ActiveEmployeesBySortTypeAndFilters)
{
    DbQuery q(&db());
    struct Case {
        int sort;
        QString section;
        QStringList expected;
    };
    // Sort 4 follows the code. Sort 0 takes the section id, then the belong id: within section 1
    // that is none, 1, 2, hence E02, E01, E05, and then E03 from section 2. An unknown section
    // gives zero rows, not an error.
    const Case cases[] = {
        {4, AllSections, {"E01", "E02", "E03", "E05"}},
        // Section id first; the unassigned one (no belong) leads its section.
        {0, AllSections, {"E02", "E01", "E05", "E03"}},
        {1, AllSections, {"E02", "E03", "E01", "E05"}}, // work post id 2 before 5
        {3, Quoted, {"E02", "E01", "E05"}},
        {4, QStringLiteral("無い部門"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sort);
        EXPECT_EQ(OpenActiveEmployees(c.sort, c.section, q), c.expected.size());
        EXPECT_EQ(codes(q), c.expected);
    }
    OpenActiveEmployees(4, AllSections, q);
    ASSERT_TRUE(q.locate(QStringLiteral("Code"), QStringLiteral("E02")));
    EXPECT_TRUE(q.fieldByName(QStringLiteral("DID"))->isNull());
    ASSERT_TRUE(q.locate(QStringLiteral("Code"), QStringLiteral("E05")));
    EXPECT_EQ(q.fieldByName(QStringLiteral("BID"))->asInteger(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("CColor2"))->asInteger(), 222);
    EXPECT_EQ(q.fieldByName(QStringLiteral("DID"))->asInteger(), 5);

    // The apostrophe now occurs in both the section and the belong, and the match is E05 alone.
    EXPECT_EQ(OpenActiveEmployeesBy(4, Quoted, QStringLiteral("Bob's"), q), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("DTagNo"))->asInteger(), 5);
    EXPECT_EQ(OpenActiveEmployeesBy(2, AllSections, QStringLiteral("レジ"), q), 2);
    // E03 comes first although its code and section id are higher: its work post id is 2 against 5
    // for E01.
    EXPECT_EQ(codes(q), (QStringList{"E03", "E01"}));
    EXPECT_EQ(OpenActiveEmployeesBy(4, AllSections, AllBelongs, q), 4);
    EXPECT_TRUE(m_responder->shown().isEmpty());
}

TEST_F(StaffQueriesTest, StaffForDayCarriesTheRatesOfTheDayAndTheWish)
{
    execWith(QStringLiteral("INSERT INTO scheHope (Code, Date, Shift, StartTime) VALUES ('E01', ?, '早番', 9)"),
             {QDate(2024, 5, 20)});
    DbQuery q(&db());
    struct Case {
        QDate date;
        QVariant e01Rate;
        QVariant e05Rate;
    };
    // The rate of a day comes from the latest wage row dated on or before it. On 15 May E01 still
    // has 1000, on 16 May the new row already counts, and on 31 March, before the first row, the
    // rate is null.
    const Case cases[] = {
        {QDate(2024, 3, 31), QVariant(), QVariant()},
        {QDate(2024, 5, 15), 1000.0, QVariant()},
        {QDate(2024, 5, 16), 1100.0, QVariant()},
        {QDate(2024, 5, 21), 1100.0, 900.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString());
        // A missing rate must not remove anyone from the day's staff, so the count is 3 on all
        // four dates.
        ASSERT_EQ(OpenStaffForDay(4, Quoted, AllBelongs, q, c.date), 3);
        EXPECT_EQ(codes(q), (QStringList{"E01", "E02", "E05"}));
        ASSERT_TRUE(q.locate(QStringLiteral("Code"), QStringLiteral("E01")));
        EXPECT_EQ(q.fieldByName(QStringLiteral("Hourpay1"))->value(), c.e01Rate);
        EXPECT_EQ(q.fieldByName(QStringLiteral("GShift"))->asString(),
                  c.date == QDate(2024, 5, 20) ? QStringLiteral("早番") : QString());
        ASSERT_TRUE(q.locate(QStringLiteral("Code"), QStringLiteral("E05")));
        EXPECT_EQ(q.fieldByName(QStringLiteral("Hourpay1"))->value(), c.e05Rate);
        EXPECT_EQ(q.fieldByName(QStringLiteral("WorkNo"))->asInteger(), 5);
    }
    EXPECT_EQ(OpenStaffForDay(0, Quoted, QStringLiteral("Bob's"), q, QDate(2024, 5, 21)), 1);
    EXPECT_EQ(OpenStaffForDay(0, AllSections, AllBelongs, q, QDate(2024, 5, 21)), 4);
    EXPECT_EQ(codes(q), (QStringList{"E02", "E01", "E05", "E03"}));
}

TEST_F(StaffQueriesTest, ShiftCountsPerDayAndPerEmployee)
{
    const QVariantList rows[] = {
        {QDate(2024, 5, 1), "E01", "早番"}, {QDate(2024, 5, 1), "E05", "早番"}, {QDate(2024, 5, 1), "E03", "早番"},
        {QDate(2024, 5, 2), "E01", "遅番"}, {QDate(2024, 5, 2), "E05", QVariant()}, // painted, no pattern
        {QDate(2024, 6, 1), "E01", "早番"},                                          // outside
    };
    for (const QVariantList &r : rows)
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime) VALUES (?, ?, ?, 8)"), r);
    DbQuery q(&db());
    // One row per day and pattern: 早番 on 1 May and 遅番 on 2 May make two. The entry without a
    // pattern and the one in June do not count.
    EXPECT_EQ(CountShiftsPerDay(AllSections, q, QDate(2024, 5, 1), QDate(2024, 5, 31)), 2);
    ASSERT_TRUE(q.locate(QStringLiteral("Date;Shift"), QVariantList{QDate(2024, 5, 1), QStringLiteral("早番")}));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ACount"))->asInteger(), 3);
    EXPECT_EQ(CountShiftsPerDay(Quoted, q, QDate(2024, 5, 1), QDate(2024, 5, 31)), 2);
    ASSERT_TRUE(q.locate(QStringLiteral("Date;Shift"), QVariantList{QDate(2024, 5, 1), QStringLiteral("早番")}));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ACount"))->asInteger(), 2);
    // The result is live: the month view edits it.
    q.edit();
    q.fieldByName(QStringLiteral("ACount"))->setAsInteger(7);
    q.post();
    EXPECT_EQ(q.recordCount(), 2);

    // Grouped by employee and pattern, E01 has two rows and E03 and E05 have one each, which makes
    // 4.
    EXPECT_EQ(CountShiftsPerEmployee(AllSections, q, QDate(2024, 5, 1), QDate(2024, 5, 31)), 4);
    ASSERT_TRUE(q.locate(QStringLiteral("Code;Shift"), QVariantList{QStringLiteral("E01"), QStringLiteral("早番")}));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ACount"))->asInteger(), 1);
    EXPECT_EQ(CountShiftsPerEmployee(Plain, q, QDate(2024, 5, 1), QDate(2024, 6, 30)), 1);
    EXPECT_TRUE(m_responder->shown().isEmpty());
}

TEST_F(StaffQueriesTest, DayShiftsAndEmployeeDays)
{
    // The retired one's plan was made while he was employed.
    exec(QStringLiteral("UPDATE Employee1 SET RetiCls='在職' WHERE Code='R01'"));
    // The order matters: the database refuses a new row for a retired employee, so R01 is active
    // for this insert and goes back to retired right after it.
    execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime) VALUES "
                            "(?, 'E05', '早番', 9, 17, 8), (?, 'E01', '遅番', 13, 21, 8), "
                            "(?, 'E03', '早番', 9, 17, 8), (?, 'E02', NULL, 0, 0, 0), "
                            "(?, 'R01', '早番', 9, 17, 8), (?, 'S01', '早番', 8, 17, 9)"),
        {QDate(2024, 5, 20), QDate(2024, 5, 20), QDate(2024, 5, 20), QDate(2024, 5, 20), QDate(2024, 5, 20),
            QDate(2024, 5, 20)});
    exec(QStringLiteral("UPDATE Employee1 SET RetiCls='退職' WHERE Code='R01'"));
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, Vacation) VALUES (?, 'E01', '13:02', '有休')"),
             {QDate(2024, 5, 20)});
    DbQuery q(&db());
    ASSERT_TRUE(OpenDayShifts(AllSections, q, QDate(2024, 5, 20)));
    // Belong 1 (E03 9:00, E01 13:00), then 2; the retired and the one on
    // leave are left out as in the daily view.
    EXPECT_EQ(codes(q), (QStringList {"E03", "E01", "E05"}));
    ASSERT_TRUE(OpenDayShifts(Quoted, q, QDate(2024, 5, 20)));
    EXPECT_EQ(codes(q), (QStringList{"E01", "E05"}));
    // Read straight after codes, so the query stands on its last row: E05, whose belong 2 has
    // colour 222.
    EXPECT_EQ(q.fieldByName(QStringLiteral("BelongBrushColor"))->asInteger(), 222);

    // There is one row per calendar day, with or without a plan or card, so May gives 31.
    EXPECT_EQ(OpenEmployeeDays(QStringLiteral("E01"), q, QDate(2024, 5, 1), QDate(2024, 5, 31)), 31);
    QDate expected(2024, 5, 1);
    // Query and expected date move on together, so a gap, a duplicate or a wrong order shows up as
    // a date mismatch.
    for (q.first(); !q.eof(); q.next(), expected = expected.addDays(1)) {
        EXPECT_EQ(q.fieldByName(QStringLiteral("Days"))->asDate(), expected);
        EXPECT_EQ(q.fieldByName(QStringLiteral("Hourpay1"))->asFloat(), expected.day() < 16 ? 1000 : 1100);
        EXPECT_EQ(q.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("二"));
    }
    ASSERT_TRUE(q.locate(QStringLiteral("Days"), QDate(2024, 5, 20)));
    EXPECT_EQ(q.fieldByName(QStringLiteral("KSTime"))->asString(), QStringLiteral("13:02"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("BVacation"))->asString(), QStringLiteral("有休"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("Shift"))->asString(), QStringLiteral("遅番"));
    // Before the first wage row there is no pay day.
    EXPECT_EQ(OpenEmployeeDays(QStringLiteral("E05"), q, QDate(2024, 5, 20), QDate(2024, 5, 21)), 2);
    // Opening leaves the query on its first row, 20 May. The wage of E05 begins on 21 May, so only
    // the next row has 900.
    EXPECT_TRUE(q.fieldByName(QStringLiteral("Payday"))->isNull());
    q.next();
    EXPECT_EQ(q.fieldByName(QStringLiteral("Hourpay1"))->asFloat(), 900);
}

TEST_F(StaffQueriesTest, EmployeesWithoutBelongOrWorkPost)
{
    // Retired employees count too; a chosen belong or post makes it 0.
    EXPECT_EQ(CountEmployeesWithoutBelong(AllSections, AllBelongs), 2);
    EXPECT_EQ(CountEmployeesWithoutBelong(Quoted, AllBelongs), 2);
    EXPECT_EQ(CountEmployeesWithoutBelong(Plain, AllBelongs), 0);
    EXPECT_EQ(CountEmployeesWithoutBelong(Quoted, QStringLiteral("レジ")), 0);
    // S01 has a belong but no work post, so it joins E02 and R01 here and makes three, against two
    // in the belong counts.
    EXPECT_EQ(CountEmployeesWithoutWorkPost(Quoted, AllWorkPosts), 3);
    EXPECT_EQ(CountEmployeesWithoutWorkPost(AllSections, QStringLiteral("接客")), 0);
}

} // namespace

// Every write of a day meets the employee's 退職日 as stored at the moment it
// writes, on whichever PC and by whichever way it writes: the database
// refuses a row inserted, or changed, on a day after it with his name and the
// day, and the writer's transaction loses what it wrote before. His days up
// to it, the deletion of rows kept after it and the marks of punches still to
// take over stay free.
TEST_F(StaffQueriesTest, EveryWriteOfADayMeetsTheLeavingDayAsStored)
{
    // The two lists run in parallel: index t picks the table and also the word for it in the
    // refusal message.
    const QStringList tables {QStringLiteral("scheCard"), QStringLiteral("scheSpec"), QStringLiteral("scheHope")};
    const QStringList kinds {
        QStringLiteral("タイムカード"), QStringLiteral("予定シフト"), QStringLiteral("希望シフト")};
    // Rows after the 退職日 kept when it was saved (いいえ to the removal).
    for (const QString &table : tables)
        execWith(QStringLiteral("INSERT INTO %1 (Date, Code) VALUES ('2024-05-25', 'E03')").arg(table), {});
    // This has to follow the inserts: once the leaving day is stored, rows dated 25 May would be
    // refused.
    exec(QStringLiteral("UPDATE Employee1 SET RetiCls='退職', LeavingDay='2024-05-20' WHERE Code='E03'"));

    // An empty result means the write went through. Another engine error gets a prefix, so it
    // cannot pass for an expected refusal and its text still shows in the failure.
    const auto run = [](DbDatabase *on, const QString &sql) -> QString {
        try {
            DbQuery q(on);
            q.setSqlText(sql);
            q.execSql();
            return QString();
        } catch (const EEngineError &e) {
            return e.errorCode() == EngineErrors::RowRefused ? e.message() : QStringLiteral("other: ") + e.message();
        }
    };
    const auto refusal = [](const QString &who, const QString &day, const QString &kind) {
        return QStringLiteral("%1退職しているため、%2の%3は登録できません。").arg(who, day, kind);
    };
    // Both connections go through the same cases, and the second round needs the same starting
    // rows. The refused statements change nothing, and the row of 20 May is inserted, changed and
    // deleted again.
    for (DbDatabase *on : {&db(), m_otherDb.get()}) {
        for (int t = 0; t < tables.size(); ++t) {
            const QString &table = tables.at(t);
            const QString left = QStringLiteral("三さんは2024/05/20に");
            const QString changed
                = table == QLatin1String("scheCard") ? QStringLiteral("KSTime='9:00'") : QStringLiteral("StartTime=9");
            struct Case
            {
                QString sql;
                QString refused;
            };
            // The leaving day is 20 May, and that day itself is still allowed. A moved row is
            // judged by its new date, so the message for the change from 25 to 24 May names the
            // 24th. R01 is retired with no leaving day stored, so even 3 May is refused and the
            // message gives no date of leaving.
            const Case cases[] = {
                {QStringLiteral("INSERT INTO %1 (Date, Code) VALUES ('2024-05-21', 'E03')"),
                    refusal(left, QStringLiteral("2024/05/21"), kinds.at(t))},
                {QStringLiteral("INSERT INTO %1 (Date, Code) VALUES ('2024-05-03', 'R01')"),
                    refusal(QStringLiteral("退さんは"), QStringLiteral("2024/05/03"), kinds.at(t))},
                {QStringLiteral("UPDATE %1 SET ") + changed + QStringLiteral(" WHERE Code='E03' AND Date='2024-05-25'"),
                    refusal(left, QStringLiteral("2024/05/25"), kinds.at(t))},
                {QStringLiteral("UPDATE %1 SET Date='2024-05-24' WHERE Code='E03' AND Date='2024-05-25'"),
                    refusal(left, QStringLiteral("2024/05/24"), kinds.at(t))},
                {QStringLiteral("INSERT INTO %1 (Date, Code) VALUES ('2024-05-20', 'E03')"), QString()},
                {QStringLiteral("UPDATE %1 SET ") + changed + QStringLiteral(" WHERE Code='E03' AND Date='2024-05-20'"),
                    QString()},
                {QStringLiteral("DELETE FROM %1 WHERE Code='E03' AND Date='2024-05-20'"), QString()},
            };
            for (const Case &c : cases)
                EXPECT_EQ(run(on, c.sql.arg(table)), c.refused) << c.sql.arg(table).toStdString();
        }
        // This changes the same kept row whose KSTime was refused above: setting flgSpec is still
        // allowed after the leaving day.
        EXPECT_EQ(run(on, QStringLiteral("UPDATE scheCard SET flgSpec=TRUE WHERE Code='E03'")), QString());
    }

    // A dataset's write inside a transaction: the whole transaction goes.
    db().startTransaction();
    // 19 May lies before the leaving day, so this write is accepted. It is the earlier work that
    // has to vanish together with the refused row.
    execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, StartTime) VALUES ('2024-05-19', 'E03', 9)"), {});
    DbTable plans(&db(), QStringLiteral("scheSpec"));
    plans.open();
    plans.append();
    plans.fieldByName(QStringLiteral("Date"))->setAsDate(QDate(2024, 5, 22));
    plans.fieldByName(QStringLiteral("Code"))->setAsString(QStringLiteral("E03"));
    try {
        plans.post();
        ADD_FAILURE() << "the plan after the 退職日 was stored";
    } catch (const EEngineError &e) {
        EXPECT_EQ(e.errorCode(), EngineErrors::RowRefused);
        EXPECT_EQ(e.message(),
            refusal(
                QStringLiteral("三さんは2024/05/20に"), QStringLiteral("2024/05/22"), QStringLiteral("予定シフト")));
    }
    plans.cancel();
    db().rollback();
    // The kept row of 25 May is excluded, so a count of 0 means that the accepted row of 19 May is
    // gone too.
    EXPECT_EQ(
        scalarWith(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Code='E03' AND Date<>'2024-05-25'"), {}).toInt(),
        0);
    // The rows kept after the 退職日 can be deleted.
    for (const QString &table : tables)
        EXPECT_EQ(run(&db(), QStringLiteral("DELETE FROM %1 WHERE Code='E03'").arg(table)), QString());
}
