/*
 * Checks the summary queries straight against a filled shop database, with no screen in between.
 * The summary tests open a result set into one shared query, compare the returned row count and
 * then read single values or whole columns back by field name. Opening again replaces the rows, so
 * a reading belongs to the latest open. The monthly builder takes no query and fills a list of
 * quoted text lines instead. The expected numbers hang together across the tests, so a change to
 * the shop data shifts many of them at once.
 */
#include "SmTableFixture.h"

#include "reports/SmTableQueries.h"

namespace {

const QDate May1(2024, 5, 1);
const QDate May31(2024, 5, 31);
// Given as the section, this text means no filter: the employee summaries then return E001 to
// E005, while 本店 returns two of them.
const QString All = QStringLiteral("<全部門>");

// The summary routines on the running program's database.
class SmTableQueriesTest : public SmTableFixture
{
protected:
    void SetUp() override
    {
        // The order matters: the shop data is built first, then the program starts, and only then
        // is its database used for the query.
        SmTableFixture::SetUp();
        buildShop();
        start();
        query = std::make_unique<DbQuery>(dm1->dbDatabase1);
    }
    void TearDown() override
    {
        // The query works on the program's database, so it is released before the base class
        // cleans up.
        query.reset();
        SmTableFixture::TearDown();
    }

    QStringList column(const char *name)
    {
        // Leaves the cursor past the last row. That does not disturb value(), which sets its own
        // position on each call.
        QStringList out;
        for (query->first(); !query->eof(); query->next())
            out << query->fieldByName(QString::fromLatin1(name))->asString();
        return out;
    }
    QVariant value(int row, const char *name)
    {
        // Rows count from 0 here but from 1 in setRecNo, so row 0 is the total row where a summary
        // has one, and row 4 is the fourth day.
        query->setRecNo(row + 1);
        return query->fieldByName(QString::fromLatin1(name))->value();
    }

    std::unique_ptr<DbQuery> query;
};

TEST_F(SmTableQueriesTest, DailySummaryPutsTheTotalFirstAndCountsOnlyLeaveDays)
{
    // Six rows: the total and the five stored days from 05/01 to 05/06, as 05/05 has none.
    ASSERT_EQ(OpenDailySummary(QStringLiteral("E001"), *query, May1, May31), 6);
    EXPECT_EQ(column("Lines"), (QStringList {"0", "1", "1", "1", "1", "1"}));
    EXPECT_EQ(
        column("Date").mid(1), (QStringList {"2024/05/01", "2024/05/02", "2024/05/03", "2024/05/04", "2024/05/06"}));
    // Every saved day holds a Vacation value; only the one leave day counts.
    EXPECT_EQ(value(0, "SumVacation").toInt(), 1);
    EXPECT_EQ(value(0, "SG").toInt(), 4);
    EXPECT_EQ(value(0, "H2").toInt(), 1);
    EXPECT_EQ(value(0, "F1").toInt(), 1);
    EXPECT_EQ(value(0, "F2").toInt(), 1);
    EXPECT_DOUBLE_EQ(value(0, "Jogai").toDouble(), 4);
    EXPECT_DOUBLE_EQ(value(0, "TikoSouTime").toDouble(), 1.5);
    // Row 4 is 05/04, the leave day. The ordinary day in row 1 gives null, although a Vacation
    // value is stored for it too.
    EXPECT_EQ(value(4, "Vacation").toString(), QStringLiteral("有休"));
    EXPECT_TRUE(value(1, "Vacation").isNull());
    EXPECT_TRUE(value(3, "Holiday").toBool());

    ASSERT_EQ(OpenDailySummary(QStringLiteral("E002"), *query, May1, May31), 4);
    EXPECT_EQ(value(0, "SumVacation").toInt(), 1);
    EXPECT_EQ(value(0, "H5").toInt(), 1);

    // No day: no total row either.
    EXPECT_EQ(OpenDailySummary(QStringLiteral("E001"), *query, QDate(2024, 7, 1), QDate(2024, 7, 31)), 0);
    // This counts stored days and no total row: 5 in May, and 7 from April to June because April
    // and June hold one day each.
    EXPECT_EQ(CountScheduleRows(QStringLiteral("E001"), May1, May31), 5);
    EXPECT_EQ(CountScheduleRows(QStringLiteral("E001"), QDate(2024, 4, 1), QDate(2024, 6, 30)), 7);
}

TEST_F(SmTableQueriesTest, EmployeeSummariesFollowSectionAndOrder)
{
    struct Case
    {
        QString section;
        int order;
        QStringList codes;
    };
    // The quote in A'店 would end an SQL string early if it were pasted in as it is. The section
    // that matches nobody still gives one row, the total, hence the expected size of 0 + 1.
    const Case cases[] = {
        {All, 0, {"E001", "E002", "E003", "E004", "E005"}},
        // Readings in Japanese order.
        {All, 1, {"E001", "E003", "E004", "E005", "E002"}},
        {All, 2, {"E001", "E002", "E003", "E004", "E005"}},
        {All, 3, {"E001", "E003", "E005", "E002", "E004"}},
        {All, 4, {"E001", "E003", "E005", "E004", "E002"}},
        {QStringLiteral("本店"), 0, {"E001", "E002"}},
        {QStringLiteral("A'店"), 0, {"E004"}},
        {QStringLiteral("どこにもない"), 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section.toStdString() + " order " + std::to_string(c.order));
        // The same five employees have days in May and in the whole year, so one list of codes
        // serves both summaries.
        for (bool year : {false, true}) {
            const int rows = year ? OpenYearSummary(c.section, c.order, QDate(2024, 4, 1), QDate(2025, 3, 31), *query)
                                  : OpenMonthSummary(c.section, c.order, May1, May31, *query);
            ASSERT_EQ(rows, c.codes.size() + 1);
            EXPECT_EQ(value(0, "Lines").toInt(), 0);
            EXPECT_EQ(column("Code").mid(1), c.codes);
        }
    }
    // An employee without a master row is left out; the total row sums the rest.
    ASSERT_EQ(OpenMonthSummary(All, 0, May1, May31, *query), 6);
    EXPECT_EQ(value(0, "SG").toInt(), 8);
    EXPECT_EQ(value(1, "H2").toInt(), 1);
    EXPECT_EQ(value(1, "Name").toString(), QStringLiteral("青木"));
    EXPECT_DOUBLE_EQ(value(0, "TotalTime").toDouble(), 58.5);
    // One term for each employee, starting with the 31 hours of E001; together 53.
    EXPECT_DOUBLE_EQ(value(0, "KTotalTime").toDouble(), 31 + 9 + 0 + 5 + 8);
    // An empty period: the total row alone, its sums null.
    ASSERT_EQ(OpenMonthSummary(All, 0, QDate(2024, 7, 1), QDate(2024, 7, 31), *query), 1);
    EXPECT_TRUE(value(0, "TotalTime").isNull());
}

TEST_F(SmTableQueriesTest, PatternSectionAndAffiliationSummaries)
{
    // The total row and three shifts.
    ASSERT_EQ(OpenPatternSummary(All, true, May1, May31, 0, *query), 4);
    // The pattern without a master row has no ID, so it sorts first.
    EXPECT_EQ(column("Shift"), (QStringList {"", "臨時", "遅番", "早番"}));
    EXPECT_TRUE(value(1, "ID").isNull());
    EXPECT_TRUE(value(1, "CColor1").isNull());
    EXPECT_EQ(value(3, "CColor2").toInt(), 65535);
    EXPECT_EQ(value(3, "Note").toString(), QStringLiteral("朝"));
    EXPECT_EQ(value(3, "SG").toInt(), 5);
    EXPECT_EQ(value(3, "H1").toInt(), 4);
    EXPECT_EQ(value(0, "SG").toInt(), 8);
    struct Case
    {
        bool planned;
        int order;
        QStringList shifts;
    };
    // Orders 1 to 3 lead to the same list for planned and actual times. mid(1) drops the total
    // row, which stays first in any of them.
    const Case cases[] = {{true, 1, {"早番", "遅番", "臨時"}}, {false, 1, {"早番", "遅番", "臨時"}},
        {true, 2, {"早番", "遅番", "臨時"}}, {false, 3, {"早番", "遅番", "臨時"}}};
    for (const Case &c : cases) {
        ASSERT_EQ(OpenPatternSummary(All, c.planned, May1, May31, c.order, *query), 4);
        EXPECT_EQ(column("Shift").mid(1), c.shifts) << c.order;
    }
    ASSERT_EQ(OpenPatternSummary(QStringLiteral("A'店"), true, May1, May31, 0, *query), 2);
    EXPECT_EQ(value(1, "Shift").toString(), QStringLiteral("遅番"));
    ASSERT_EQ(OpenPatternSummary(All, true, QDate(2024, 7, 1), QDate(2024, 7, 31), 0, *query), 1);

    // Sections and affiliations in ID order; E005's have no master rows.
    ASSERT_EQ(OpenSectionSummary(May1, May31, *query), 3);
    EXPECT_EQ(column("SecName"), (QStringList {"支店", "本店", "A'店"}));
    EXPECT_EQ(column("SG"), (QStringList {"1", "5", "1"}));
    EXPECT_EQ(column("H1"), (QStringList {"0", "6", "1"}));
    ASSERT_EQ(OpenBelongSummary(All, May1, May31, *query), 2);
    EXPECT_EQ(column("AffName"), (QStringList {"キッチン", "ホール"}));
    // 14 + 31 = 45 of the month's 53 hours; the other 8 are E005's.
    EXPECT_EQ(column("KTotalTime"), (QStringList {"14", "31"}));
    ASSERT_EQ(OpenBelongSummary(QStringLiteral("A'店"), May1, May31, *query), 1);
    EXPECT_EQ(column("AffName"), (QStringList {"キッチン"}));
    EXPECT_EQ(OpenSectionSummary(QDate(2024, 7, 1), QDate(2024, 7, 31), *query), 0);
}

TEST_F(SmTableQueriesTest, MonthlyRowsCoverTwelvePeriodsAndTheYear)
{
    QStringList lines;
    // The result 4 matches the three months with rows (April, May, June) plus the year line. The
    // list itself gets 13 lines, twelve months from April and then the year.
    EXPECT_EQ(BuildEmployeeMonthlyRows(QStringLiteral("E001"), false, QDate(2024, 4, 1), QDate(2025, 3, 31), lines), 4);
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines.at(0),
        QStringLiteral("\"4\",\"1\",\"1\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"4\",\"\",\"\",\"\","
                       "\"4\",\"4000\",\"300\",\"0\",\"4000\""));
    EXPECT_EQ(lines.at(1),
        QStringLiteral("\"5\",\"4\",\"4\",\"1\",\"1\",\"0\",\"0\",\"1\",\"1\",\"31\",\"\",\"\",\"\","
                       "\"31\",\"31000\",\"1500\",\"0\",\"31000\""));
    // July has no rows, so its fields are empty strings behind the month number, where a month
    // with rows writes 0.
    EXPECT_EQ(lines.at(3),
        QStringLiteral("\"7\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                       "\"\",\"\",\"\""));
    lines.clear();
    EXPECT_EQ(BuildEmployeeMonthlyRows(QStringLiteral("E001"), true, QDate(2024, 4, 1), QDate(2025, 3, 31), lines), 4);
    // Planned: no actual counts; sums without binary tails.
    EXPECT_EQ(lines.at(1),
        QStringLiteral("\"5\",\"4\",\"\",\"\",\"1\",\"0\",\"0\",\"\",\"\",\"32.5\",\"\",\"\",\"\","
                       "\"32.5\",\"32500\",\"1500\",\"0.3\",\"32500.3\""));
    // The year line comes last and carries the number of the first month, here 4. Its 6 is 1 + 4 +
    // 1 for April, May and June, the leave day not counted.
    EXPECT_TRUE(lines.at(12).startsWith(QStringLiteral("\"4\",\"6\",")));
}

TEST_F(SmTableQueriesTest, MonthlyPeriodsKeepTheDayLoweredForShortMonths)
{
    // Days on both sides of each expected period edge from January 31:
    // Jan 31-Feb 27, Feb 28-Mar 27, Mar 28-Apr 27, ...
    for (const QDate &d : {QDate(2023, 2, 27), QDate(2023, 2, 28), QDate(2023, 3, 27), QDate(2023, 3, 28),
             QDate(2023, 4, 27), QDate(2024, 1, 30), QDate(2024, 1, 31)})
        SmTableFixture::run(*dm1->dbDatabase1,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, TotalTime, Vacation) VALUES (?, 'E003', 1, 0)"), {d});
    QStringList lines;
    EXPECT_EQ(BuildEmployeeMonthlyRows(QStringLiteral("E003"), true, QDate(2023, 1, 31), QDate(2024, 1, 30), lines), 4);
    ASSERT_EQ(lines.size(), 13);
    QStringList firstFields;
    for (const QString &line : lines)
        firstFields << line.section(u',', 0, 1);
    // The start day drops to 28 in February and stays there, so the twelfth period ends on 27
    // January 2024. Period 1 gets 2/27, period 2 gets 2/28 and 3/27, period 3 gets 3/28 and 4/27.
    // 2024/1/30 lies after the twelfth period but inside the range asked for, so only the year
    // line counts it: 1 + 2 + 2 + 1 = 6. 2024/1/31 is outside the range.
    EXPECT_EQ(firstFields,
        (QStringList {"\"1\",\"1\"", "\"2\",\"2\"", "\"3\",\"2\"", "\"4\",\"\"", "\"5\",\"\"", "\"6\",\"\"",
            "\"7\",\"\"", "\"8\",\"\"", "\"9\",\"\"", "\"10\",\"\"", "\"11\",\"\"", "\"12\",\"\"", "\"1\",\"6\""}));
}

} // namespace
