// The day's kind that sets a wage is the one stored when a view writes:
// another PC saves the calendar after the view read the day, and the view's
// save stores (and then shows) the planned and actual wages of the day's
// kind as stored, in the daily, per-person and monthly views. Runs against
// the test server too under the "Server." prefix.
#include "StSpecCommandFixture.h"

#include "core/EditLocks.h"
#include "shiftplan/StSpecMonthCell.h"

#include <QCheckBox>

namespace {

// A Wednesday without plans: saving its kind stamps nothing of the
// planned shifts.
const QDate Worked(2024, 5, 22);

enum class View { Daily, PerPerson, Month };

struct DayKindCase
{
    const char *name;
    View view;
    bool pasteWishes; // 希望貼付 rather than painting
    bool holidayAtLoad;
    // Planned and actual wage as stored and shown; the monthly view
    // computes no actual wage.
    const char *expected;
};

class StSpecDayKindTest : public SpecCommandFixture, public testing::WithParamInterface<DayKindCase>
{
protected:
    // 佐藤 (1,200 an hour) has punched 9:00-16:00 on the day, not yet worked
    // into the planned shifts, and wished for the same hours; 早番 is
    // 9:00-16:00 on レジ; a holiday pays 1.35 times.
    void buildDay(bool holiday)
    {
        buildShop([holiday](DbDatabase &db) {
            run(db,
                QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, WorkName, Employ, RetiCls) "
                               "VALUES ('E009', '佐藤 一郎', '本店', 'ホール', 'レジ', 'パート', '在職')"));
            run(db,
                QStringLiteral("INSERT INTO Employee2 (Code, Payday, Hourpay1, ComExp) VALUES ('E009', ?, 1200, 0)"),
                {QDate(2024, 4, 1)});
            run(db,
                QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime, flgSpec) VALUES (?, 'E009', "
                               "'9:00', '16:00', TRUE)"),
                {Worked});
            run(db,
                QStringLiteral("INSERT INTO scheHope (Code, Date, Shift, StartTime, EndTime, TotalTime, worksch) "
                               "VALUES ('E009', ?, '早番', 9, 16, 7, ?)"),
                {Worked, slotBytes(4, 31, 90)});
            run(db, QStringLiteral("UPDATE clsPattern SET worksch=? WHERE Name='早番'"), {slotBytes(4, 31, 3)});
            run(db, QStringLiteral("UPDATE BasicInf SET WarimasiRate=1.35"));
            if (holiday)
                run(db, QStringLiteral("INSERT INTO Calendar (Date, Holiday, Specialday) VALUES (?, TRUE, FALSE)"),
                    {Worked});
        });
    }

    // The other PC saves the day's kind in its calendar.
    void otherPcSavesTheDay(bool holiday)
    {
        OtherPc other(m_shop);
        ASSERT_TRUE(TakeEditLock(*other.locks, QStringLiteral("Calendar")));
        ASSERT_TRUE(SaveUnderEditLock(*other.locks, [&] {
            run(*other.db, QStringLiteral("DELETE FROM Calendar WHERE Date=?"), {Worked});
            run(*other.db, QStringLiteral("INSERT INTO Calendar (Date, Holiday, Specialday) VALUES (?, ?, FALSE)"),
                {Worked, holiday});
        }));
    }

    static int monthRow(TfmStSpec *s)
    {
        for (int r = 2; r < s->MonthGrid->RowCount(); ++r)
            if (s->MonthGrid->Cells(41, r) == QStringLiteral("E009"))
                return r;
        return -1;
    }

    static int monthCol(TfmStSpec *s)
    {
        for (int c = 1; c < s->MonthGrid->ColCount(); ++c)
            if (s->MonthColumnDate(c) == Worked)
                return c;
        return -1;
    }

    // The row of the day in the daily or per-person view.
    static int dayRow(TfmStSpec *s)
    {
        for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
            if (s->rowData(r) && (*s->rowData(r))[TMyData::Code] == QStringLiteral("E009") && s->RowDate(r) == Worked)
                return r;
        return -1;
    }
};

void PrintTo(const DayKindCase &c, std::ostream *os)
{
    *os << c.name;
}

const DayKindCase DayKindCases[] = {
    {"DailyMadeHoliday", View::Daily, false, false, "11340/11340"},
    {"DailyMadeWorkingDay", View::Daily, false, true, "8400/8400"},
    {"DailyWishesPastedMadeHoliday", View::Daily, true, false, "11340/11340"},
    {"PerPersonMadeHoliday", View::PerPerson, false, false, "11340/11340"},
    {"PerPersonMadeWorkingDay", View::PerPerson, false, true, "8400/8400"},
    {"MonthMadeHoliday", View::Month, false, false, "11340/0"},
    {"MonthMadeWorkingDay", View::Month, false, true, "8400/0"},
};

} // namespace

// The view shows the day; the other PC changes its kind; 佐藤 is given 早番
// and the view saves: the wages stored are those of the stored kind, and
// the view shows them.
TEST_P(StSpecDayKindTest, TheWagesWrittenFollowTheDaysKindAsStoredAtTheSave)
{
    const DayKindCase &c = GetParam();
    Clock::setFixed(QDateTime(Worked, QTime(10, 0)));
    m_display.push_back({QStringLiteral("Spec View"), QString::number(int(c.view))});
    buildDay(c.holidayAtLoad);
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    if (c.view == View::PerPerson)
        chooseItem(s->EmpItem, QStringLiteral("佐藤 一郎"));

    otherPcSavesTheDay(!c.holidayAtLoad);
    if (HasFatalFailure())
        return;

    std::function<QString()> shown;
    if (c.view == View::Month) {
        const int col = monthCol(s), row = monthRow(s);
        ASSERT_TRUE(col > 0 && row > 1);
        s->MonthEditCheck->click();
        for (int r = 0; r < s->tbPatternGrid->RowCount(); ++r)
            if (s->tbPatternGrid->Cells(1, r) == QStringLiteral("早番"))
                s->tbPatternGrid->FocusCell(1, r);
        s->MonthGrid->setTopRow(2);
        if (s->MonthGrid->CellRect(col, row).isEmpty())
            s->MonthGrid->setLeftCol(qMax(1, col - 2));
        clickCell(s->MonthGrid, col, row);
        ASSERT_TRUE(s->monthCell(col, row)->Changed);
        shown = [s, col, row] { return (*s->monthCell(col, row))[TObjSpecMonth::Wages]; };
    } else {
        const int row = dayRow(s);
        ASSERT_GE(row, 0);
        if (c.pasteWishes)
            s->PasteWishes();
        else
            paint(s, row, 4, 31, 3);
        ASSERT_TRUE(marked(s, row));
        shown = [s, row] {
            // What the row shows is what is stored: computing it again
            // changes nothing.
            s->RecalcRow(row);
            EXPECT_FALSE(marked(s, row));
            return s->EditGrid3->Cells(4, row);
        };
    }
    ASSERT_TRUE(s->SaveShifts()) << m_responder->shownTexts().join(u'\n').toStdString();

    const QString stored = QStringLiteral("%1/%2")
                               .arg(planField(QStringLiteral("E009"), QStringLiteral("Wages"), Worked).toDouble())
                               .arg(planField(QStringLiteral("E009"), QStringLiteral("KWages"), Worked).toDouble());
    EXPECT_EQ(stored.toStdString(), c.expected);
    EXPECT_EQ(shown().toStdString(), QString::fromLatin1(c.expected).section(u'/', 0, 0).toStdString());
    EXPECT_FALSE(lockHeld());
}

INSTANTIATE_TEST_SUITE_P(Views, StSpecDayKindTest, testing::ValuesIn(DayKindCases),
    [](const testing::TestParamInfo<DayKindCase> &info) { return std::string(info.param.name); });
