/*
 * Checks the lookups that turn stored rows into names, numbers, colours, dates and combo entries.
 * The tests write rows with plain SQL or the fixture's helpers, then refresh the dm1 table
 * concerned, because lookups such as those of the work posts answer from the open table and fall
 * back to defaults once it is closed. A miss is an ordinary answer here (an empty name, 0, false
 * or a default colour), and two tests end by checking that no message was shown. Steps within a
 * test build on each other, so their order matters.
 */
#include "support/ShopFixture.h"
#include "core/Lookups.h"

#include <QComboBox>
#include <QListWidget>

namespace {

class LookupsTest : public ShopFixture
{
};

TEST_F(LookupsTest, WorkPostsByNumberAndNameAndTheTwoShiftPosts)
{
    // Posts are numbered by their key; only named posts count. The key
    // order, not the number order, picks the two-shift posts.
    exec(QStringLiteral("UPDATE clsWorkplace SET TagNo = 12 WHERE ID = 3"));
    // Swapping the numbers of rows 3 and 12 makes key and number disagree. The named posts in key
    // order are 3, 5, 12 with numbers 12, 5, 3, so the two-shift pair must be 12 and 5; number
    // order would give 3 and 5.
    exec(QStringLiteral("UPDATE clsWorkplace SET TagNo = 3 WHERE ID = 12"));
    exec(QStringLiteral("UPDATE clsWorkplace SET Name = 'レジ' WHERE ID = 3"));
    exec(QStringLiteral("UPDATE clsWorkplace SET Name = '品出し' WHERE ID = 5"));
    exec(QStringLiteral("UPDATE clsWorkplace SET Name = '清掃' WHERE ID = 12"));
    dm1->tbWorkPost->refresh();

    EXPECT_EQ(GetWorkPostName(12), QStringLiteral("レジ"));
    EXPECT_EQ(GetWorkPostName(3), QStringLiteral("清掃"));
    EXPECT_EQ(GetWorkPostName(1), QString()); // a post without a name
    EXPECT_EQ(GetWorkPostName(99), QString());
    EXPECT_EQ(GetWorkPostTagNo(QStringLiteral("品出し")), 5);
    EXPECT_EQ(GetWorkPostTagNo(QStringLiteral("なし")), 0);
    EXPECT_EQ(GetWorkPostTagNo(QString()), 0);

    // The pair must not depend on whether the caller left the table filtered.
    for (const bool filtered : {true, false}) {
        SCOPED_TRACE(filtered);
        dm1->tbWorkPost->setFiltered(filtered);
        const TTwoShiftPosts posts = GetTwoShiftPostTagNos();
        EXPECT_EQ(posts.first, 12);
        EXPECT_EQ(posts.second, 5);
    }
    dm1->tbWorkPost->setFiltered(true);

    // One named post: the second is none; none at all, or no data module
    // table open: both none.
    exec(QStringLiteral("UPDATE clsWorkplace SET Name = NULL WHERE ID <> 5"));
    dm1->tbWorkPost->refresh();
    EXPECT_EQ(GetTwoShiftPostTagNos().first, 5);
    EXPECT_EQ(GetTwoShiftPostTagNos().second, 0);
    dm1->tbWorkPost->close();
    EXPECT_EQ(GetTwoShiftPostTagNos().first, 0);
    EXPECT_EQ(GetWorkPostTagNo(QStringLiteral("品出し")), 0);
    EXPECT_TRUE(m_responder->shown().isEmpty());
}

TEST_F(LookupsTest, SlotAndPatternColours)
{
    // Seeded rows: work posts 1-16 without names, so none is found yet.
    EXPECT_EQ(GetSlotFontColor(5), 16777215);
    EXPECT_EQ(GetSlotBrushColor(5), 0);
    exec(QStringLiteral("UPDATE clsWorkplace SET Name='品出し', Color1=255, Color2=65280 WHERE TagNo=5"));
    exec(QStringLiteral("INSERT INTO clsBelong (ID, Name, Color2) VALUES (3, 'レジ', 4242)"));
    exec(QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2) VALUES (1, '早番', 11, 22)"));
    for (DbTable *t : {dm1->tbWorkPost, dm1->tbBelong, dm1->tbPattern})
        t->refresh();
    struct Case {
        int code;
        int font, brush, wish, belong;
    };
    // Code 5 takes both colours from its named post. Code 3 has a post without a name, so it keeps
    // the white on black default, yet its clsBelong row still gives 4242. For 91 and 95 the wish
    // colour equals the brush; the other codes except 0 share 16711680.
    const Case cases[] = {
        {5, 255, 65280, 16711680, 0},
        {70, 16777215, 0, 16711680, 0},
        {80, 16777215, 8421504, 16711680, 8421504},
        {81, 16777215, 0, 16711680, 0},
        {86, 16777215, 0, 16711680, 0},
        {91, 16777215, 39680, 39680, 0},
        {95, 16777215, 255, 255, 0},
        {3, 16777215, 0, 16711680, 4242},
        {0, 16777215, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GetSlotFontColor(c.code), c.font);
        EXPECT_EQ(GetSlotBrushColor(c.code), c.brush);
        EXPECT_EQ(GetWishSlotColor(c.code), c.wish);
        EXPECT_EQ(GetBelongSlotColor(c.code), c.belong);
    }
    // Starting at -1, which no expected colour equals, shows that the call really wrote both
    // values.
    int font = -1, brush = -1;
    GetPatternColors(QStringLiteral("早番"), font, brush);
    EXPECT_EQ(font, 11);
    EXPECT_EQ(brush, 22);
    // An unknown pattern overwrites the earlier 11 and 22 with black on white, the reverse of the
    // slot default.
    GetPatternColors(QStringLiteral("無い"), font, brush);
    EXPECT_EQ(font, 0);
    EXPECT_EQ(brush, 16777215);
    // Closed tables: white text on black.
    dm1->tbEtcColor->close();
    // The work post table is still open and holds 255 for code 5, but without tbEtcColor the
    // default wins even there.
    EXPECT_EQ(GetSlotFontColor(5), 16777215);
    EXPECT_EQ(GetSlotBrushColor(80), 0);
}

TEST_F(LookupsTest, CalendarZipPatternsAndDataRanges)
{
    exec(QStringLiteral("INSERT INTO Calendar (Date, Holiday, SDate1, EDate1, Memo1) "
                        "VALUES ('2023-12-30', TRUE, '2023-12-29', '2024-01-03', '年末年始'), ('2023-06-01', FALSE, NULL, NULL, NULL)"));
    dm1->tbCalendar->refresh();
    EXPECT_TRUE(IsCalendarHoliday(QDate(2023, 12, 30)));
    EXPECT_FALSE(IsCalendarHoliday(QDate(2023, 6, 1)));
    EXPECT_FALSE(IsCalendarHoliday(QDate(2023, 6, 2)));
    bool holiday = false;
    QDate start, end;
    QString memo;
    ASSERT_TRUE(GetCalendarEvent(QDate(2023, 12, 30), holiday, start, end, memo));
    EXPECT_TRUE(holiday);
    EXPECT_EQ(start, QDate(2023, 12, 29));
    EXPECT_EQ(end, QDate(2024, 1, 3));
    EXPECT_EQ(memo, QStringLiteral("年末年始"));
    // December 31 lies inside the event's span of December 29 to January 3 but has no row of its
    // own: events are found by their Date, not by their span. The miss also clears the holiday
    // flag and memo left by the call before.
    EXPECT_FALSE(GetCalendarEvent(QDate(2023, 12, 31), holiday, start, end, memo));
    EXPECT_FALSE(holiday);
    EXPECT_TRUE(memo.isEmpty());

    // Only a calendar ending last year: its last day, not today.
    QDate d[8];
    EXPECT_EQ(GetDataRanges(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]), QDate(2023, 12, 30));
    EXPECT_EQ(d[0], QDate(2023, 6, 1));
    EXPECT_FALSE(d[4].isValid());
    exec(QStringLiteral("INSERT INTO scheSpec (Date, Code) VALUES ('2024-07-01', 'A'), ('2024-02-01', 'A')"));
    // The later of the two last days is returned, 2024-07-01 over 2023-12-30. The later row is
    // inserted first, so d[4] has to be the smallest date and not the first one stored.
    EXPECT_EQ(GetDataRanges(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]), QDate(2024, 7, 1));
    EXPECT_EQ(d[4], QDate(2024, 2, 1));

    exec(QStringLiteral("INSERT INTO clsZipDic (ZipCode, Address0, Address1, Address2) "
                        "VALUES ('1234500', '東京都', '千代田区', '丸の内'), ('1000001', '東京都', '千代田区', NULL)"));
    QString prefecture, address;
    // The hyphen is ignored and the five digits 12345 still find 1234500, while 999 below finds
    // nothing.
    ASSERT_TRUE(LookupZipCode(QStringLiteral("123-45"), prefecture, address));
    EXPECT_EQ(prefecture, QStringLiteral("東京都"));
    EXPECT_EQ(address, QStringLiteral("千代田区丸の内"));
    ASSERT_TRUE(LookupZipCode(QStringLiteral("100-0001"), prefecture, address));
    // A NULL Address2 adds nothing to the address.
    EXPECT_EQ(address, QStringLiteral("千代田区"));
    EXPECT_FALSE(LookupZipCode(QStringLiteral("999"), prefecture, address));

    EXPECT_EQ(CountPatternsWithHours(), 0);
    exec(QStringLiteral("INSERT INTO clsPattern (ID, Name, Atime) VALUES (1, 'A', 8), (2, 'B', 0), (3, 'C', 0.25)"));
    // Hours of 0.25 count and 0 does not, so the value must not be cut to a whole number before
    // the test.
    EXPECT_EQ(CountPatternsWithHours(), 2);
    EXPECT_TRUE(m_responder->shown().isEmpty());
}

TEST_F(LookupsTest, EmployeeSectionAndBelongSelectors)
{
    addEmployee(QStringLiteral("B2"), QStringLiteral("休職者"), QString(), QString(), QString(), QStringLiteral("休職"));
    addEmployee(QStringLiteral("A1"), QStringLiteral("在職者"), QString(), QString(), QString());
    addEmployee(QStringLiteral("C3"), QStringLiteral("退職者"), QString(), QString(), QString(), QStringLiteral("退職"));
    dm1->tbEmployee->refresh();
    dm1->tbEmployee->setFiltered(false);
    QComboBox combo;
    FillEmployeeCombo(&combo);
    // Of three employees only the one marked 退職 is left out, even with the table's filter off; 休職
    // stays. A1 comes before B2 although it was added second.
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("在職者"));
    EXPECT_EQ(comboObject(&combo, 1)->Code, QStringLiteral("B2"));
    EXPECT_EQ(combo.currentIndex(), 0);
    // Filling must leave the table's filter as the caller had it.
    EXPECT_FALSE(dm1->tbEmployee->filtered());
    FillEmployeeCombo(&combo); // refilling frees the old objects
    // The objects are children of the combo, so a refill that kept the old ones would show four
    // here.
    EXPECT_EQ(combo.findChildren<TMyObj *>().size(), 2);
    FreeComboObjects(&combo);
    EXPECT_TRUE(combo.findChildren<TMyObj *>().isEmpty());
    EXPECT_EQ(combo.count(), 2);

    QListWidget list;
    FillEmployeeList(&list);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(listObject(&list, 0)->Code, QStringLiteral("A1"));
    FreeListObjects(&list);
    // The items stay but their pointer is cleared, so nothing can reach a freed object.
    EXPECT_EQ(listObject(&list, 0), nullptr);

    exec(QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, '本店'), (2, '支店')"));
    dm1->tbSection->refresh();
    struct Case {
        QVariant remembered;
        QString selected;
    };
    // The case with nothing remembered must run first, since a written setting stays for the cases
    // after it. A remembered section that no longer exists falls back to the entry for all
    // sections.
    const Case cases[] = {{QVariant(), QStringLiteral("<全部門>")},
                          {QStringLiteral("支店"), QStringLiteral("支店")},
                          {QStringLiteral("消えた部門"), QStringLiteral("<全部門>")}};
    for (const Case &c : cases) {
        if (c.remembered.isValid())
            IniSettings->writeString(QStringLiteral("Display"), QStringLiteral("Spec SectionItem"),
                                     c.remembered.toString());
        LoadSectionCombo(&combo);
        // Two sections plus the entry for all; the employees filled in earlier are replaced, not
        // added to.
        EXPECT_EQ(combo.count(), 3);
        EXPECT_EQ(combo.currentText(), c.selected);
    }
    LoadBelongCombo(&combo);
    EXPECT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("<全所属>"));
}

} // namespace
