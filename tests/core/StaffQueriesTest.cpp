#include "support/ShopFixture.h"
#include "core/StaffQueries.h"

namespace {

const QString Quoted = QStringLiteral("O'Neil 店");
const QString Plain = QStringLiteral("本店");

class StaffQueriesTest : public ShopFixture
{
protected:
    void SetUp() override
    {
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
        addEmployee(QStringLiteral("E02"), QStringLiteral("四"), Quoted, QString(), QString());
        addEmployee(QStringLiteral("R01"), QStringLiteral("退"), Quoted, QString(), QString(),
                    QStringLiteral("退職"));
        addEmployee(QStringLiteral("S01"), QStringLiteral("休"), Quoted, QStringLiteral("レジ"),
                    QString(), QStringLiteral("休職"));
        addWage(QStringLiteral("E01"), QDate(2024, 4, 1), 1000);
        addWage(QStringLiteral("E01"), QDate(2024, 5, 16), 1100);
        addWage(QStringLiteral("E05"), QDate(2024, 5, 21), 900);
    }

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

    EXPECT_EQ(OpenActiveEmployeesBy(4, Quoted, QStringLiteral("Bob's"), q), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("DTagNo"))->asInteger(), 5);
    EXPECT_EQ(OpenActiveEmployeesBy(2, AllSections, QStringLiteral("レジ"), q), 2);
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
    const Case cases[] = {
        {QDate(2024, 3, 31), QVariant(), QVariant()},
        {QDate(2024, 5, 15), 1000.0, QVariant()},
        {QDate(2024, 5, 16), 1100.0, QVariant()},
        {QDate(2024, 5, 21), 1100.0, 900.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString());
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

    EXPECT_EQ(CountShiftsPerEmployee(AllSections, q, QDate(2024, 5, 1), QDate(2024, 5, 31)), 4);
    ASSERT_TRUE(q.locate(QStringLiteral("Code;Shift"), QVariantList{QStringLiteral("E01"), QStringLiteral("早番")}));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ACount"))->asInteger(), 1);
    EXPECT_EQ(CountShiftsPerEmployee(Plain, q, QDate(2024, 5, 1), QDate(2024, 6, 30)), 1);
    EXPECT_TRUE(m_responder->shown().isEmpty());
}

TEST_F(StaffQueriesTest, DayShiftsAndEmployeeDays)
{
    execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime) VALUES "
                            "(?, 'E05', '早番', 9, 17, 8), (?, 'E01', '遅番', 13, 21, 8), "
                            "(?, 'E03', '早番', 9, 17, 8), (?, 'E02', NULL, 0, 0, 0), "
                            "(?, 'R01', '早番', 9, 17, 8), (?, 'S01', '早番', 8, 17, 9)"),
        {QDate(2024, 5, 20), QDate(2024, 5, 20), QDate(2024, 5, 20), QDate(2024, 5, 20), QDate(2024, 5, 20),
            QDate(2024, 5, 20)});
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, Vacation) VALUES (?, 'E01', '13:02', '有休')"),
             {QDate(2024, 5, 20)});
    DbQuery q(&db());
    ASSERT_TRUE(OpenDayShifts(AllSections, q, QDate(2024, 5, 20)));
    // Belong 1 (E03 9:00, E01 13:00), then 2; the retired and the one on
    // leave are left out as in the daily view.
    EXPECT_EQ(codes(q), (QStringList {"E03", "E01", "E05"}));
    ASSERT_TRUE(OpenDayShifts(Quoted, q, QDate(2024, 5, 20)));
    EXPECT_EQ(codes(q), (QStringList{"E01", "E05"}));
    EXPECT_EQ(q.fieldByName(QStringLiteral("BelongBrushColor"))->asInteger(), 222);

    EXPECT_EQ(OpenEmployeeDays(QStringLiteral("E01"), q, QDate(2024, 5, 1), QDate(2024, 5, 31)), 31);
    QDate expected(2024, 5, 1);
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
    EXPECT_EQ(CountEmployeesWithoutWorkPost(Quoted, AllWorkPosts), 3);
    EXPECT_EQ(CountEmployeesWithoutWorkPost(AllSections, QStringLiteral("接客")), 0);
}

} // namespace
