/*
 * Checks which employees get a mail and what its text looks like, down to each blank and line end.
 * SetUp() fills the shop with six employees, each standing for a rule of selection or layout. A
 * test then calls build(), or types a date and triggers the action, and reads the outcome through
 * rows(). Three of the six qualify for Monday to Wednesday, hence the count of 3 after build(Mon,
 * Wed). The last test needs neither screen nor database and calls the text functions directly.
 */
#include "StMailFixture.h"

#include "core/Globals.h"
#include "views/MailBodies.h"

#include <QTest>

namespace {

// Four consecutive days whose weekdays appear in the expected lines, so moving one changes those
// texts too.
const QDate Mon(2024, 5, 20);
const QDate Tue(2024, 5, 21);
const QDate Wed(2024, 5, 22);
const QDate Thu(2024, 5, 23);

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

// Every line gets a CRLF, the last one included, so a body ends in a line break even with header
// and footer alone.
QString lines(const QStringList &list)
{
    QString text;
    for (const QString &line : list)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace

class StMailBodyTest : public StMailFixture
{
protected:
    void SetUp() override
    {
        StMailFixture::SetUp();
        // A failed ASSERT in the base SetUp() only leaves that function; without this check the
        // code below could use a null screen.
        if (HasFatalFailure())
            return;
        screen->header->setText(QStringLiteral("確定シフト"));
        screen->footer->setText(QStringLiteral("○△人事部"));
        // A two-post day, a named day off, a day without pattern and hours,
        // and a day after the range.
        addRecipient(QStringLiteral("001"), QStringLiteral("山田太郎"), QStringLiteral("taro@example.com"));
        // Times are decimal hours: 9.5 prints as 9:30. The one-post form uses the whole day, 9.5
        // to 18, the two-post form the pairs 9.5 to 13 and 14 to 18.
        addPlanned(QStringLiteral("001"), Mon, QStringLiteral("早番"), 9.5, 18, 7.5, 9.5, 13, 14, 18);
        addPlanned(QStringLiteral("001"), Tue, QStringLiteral("休み"), qQNaN(), qQNaN(), 0);
        // With neither pattern nor hours this day yields no line in any form.
        addPlanned(QStringLiteral("001"), Wed, QString(), qQNaN(), qQNaN(), 0);
        addPlanned(QStringLiteral("001"), Thu, QStringLiteral("早番"), 9, 18, 8);
        // No address, a second post that is empty.
        addRecipient(QStringLiteral("002"), QStringLiteral("鈴木花子"), QString());
        // The first post repeats the whole day; the second stays NULL and prints as a dash between
        // blanks in the two-post form.
        addPlanned(QStringLiteral("002"), Mon, QStringLiteral("遅番"), 13, 22, 8, 13, 22);
        // No mail wanted, retired, nothing planned in the range, no status.
        addRecipient(QStringLiteral("003"), QStringLiteral("佐藤"), QStringLiteral("sato@example.com"), false);
        addPlanned(QStringLiteral("003"), Mon, QStringLiteral("早番"), 9, 18, 8);
        // (His plan was made before he left, and kept.)
        addRecipient(QStringLiteral("004"), QStringLiteral("高橋"), QStringLiteral("taka@example.com"), true);
        addPlanned(QStringLiteral("004"), Mon, QStringLiteral("早番"), 9, 18, 8);
        execWith(QStringLiteral("UPDATE Employee1 SET RetiCls='退職' WHERE Code='004'"), {});
        addRecipient(QStringLiteral("005"), QStringLiteral("伊藤"), QStringLiteral("ito@example.com"));
        // Planned on Thursday only, so 005 joins the list once the range reaches that day.
        addPlanned(QStringLiteral("005"), Thu, QStringLiteral("早番"), 9, 18, 8);
        addRecipient(
            QStringLiteral("006"), QStringLiteral("渡辺"), QStringLiteral("wata@example.com"), true, QString());
        addPlanned(QStringLiteral("006"), Tue, QStringLiteral("中番"), 11, 20, 8);
    }
};

TEST_F(StMailBodyTest, FourLineFormsByteForByte)
{
    const QString head = QStringLiteral("確定シフト");
    const QString foot = QStringLiteral("○△人事部");
    const QString mon = QStringLiteral("05/20(月)");
    const QString tue = QStringLiteral("05/21(火)");
    // Texts are laid out in columns, a full-width character counting as two. The date takes 9, a
    // blank 1, the pattern name at least 6 and another blank 1, which makes the indent of 17 for
    // the second post. A time range takes 11, so a line is 28 wide. A day off is filled up to that
    // width: 9 + 1 + 4 + 14 blanks.
    struct Case
    {
        bool withShift, withTimes, twoShift;
        // Without the pattern name, Tuesday drops out because it has no hours. The two-post form
        // then puts two blanks after the date, so its second line is indented by 9 + 2 = 11; the
        // one-post form puts one.
        QString taro, hanako;
    } cases[] = {
        {true, true, false,
            lines(
                {head, mon + QStringLiteral(" 早番    9:30-18:00"), tue + QStringLiteral(" 休み") + blanks(14), foot}),
            lines({head, mon + QStringLiteral(" 遅番   13:00-22:00"), foot})},
        {true, true, true,
            lines({head, mon + QStringLiteral(" 早番    9:30-13:00"), blanks(17) + QStringLiteral("14:00-18:00"),
                tue + QStringLiteral(" 休み") + blanks(14), blanks(28), foot}),
            lines(
                {head, mon + QStringLiteral(" 遅番   13:00-22:00"), blanks(17) + QStringLiteral("     -     "), foot})},
        {false, true, false, lines({head, mon + QStringLiteral("  9:30-18:00"), foot}),
            lines({head, mon + QStringLiteral(" 13:00-22:00"), foot})},
        {false, true, true,
            lines({head, mon + QStringLiteral("   9:30-13:00"), blanks(11) + QStringLiteral("14:00-18:00"), foot}),
            lines({head, mon + QStringLiteral("  13:00-22:00"), blanks(11) + QStringLiteral("     -     "), foot})},
        // No times: the pattern name alone, never times without hours.
        {true, false, false,
            lines({head, mon + QStringLiteral(" 早番") + blanks(14), tue + QStringLiteral(" 休み") + blanks(14), foot}),
            lines({head, mon + QStringLiteral(" 遅番") + blanks(14), foot})},
        // Both off: header and footer only.
        {false, false, false, lines({head, foot}), lines({head, foot})},
        {false, false, true, lines({head, foot}), lines({head, foot})},
    };
    for (const Case &c : cases) {
        // The two-post choice comes from the global CurrentBasicInf, not from an argument of
        // build(), so it must be set before the call.
        CurrentBasicInf.NikinFlg = c.twoShift;
        build(Mon, Wed, c.withShift, c.withTimes);
        const auto r = rows();
        // The switches shape the text, not the choice of recipients: the count stays 3 even when
        // only header and footer remain.
        ASSERT_EQ(r.size(), 3) << c.withShift << c.withTimes << c.twoShift;
        EXPECT_EQ(r[0].body, c.taro) << c.withShift << c.withTimes << c.twoShift;
        EXPECT_EQ(r[1].body, c.hanako) << c.withShift << c.withTimes << c.twoShift;
    }
}

TEST_F(StMailBodyTest, OnlyWillingActiveEmployeesWithPlannedRowsGetARow)
{
    build(Mon, Wed);
    const auto r = rows();
    ASSERT_EQ(r.size(), 3);
    // Running ids in code order, every row checked, the empty address kept.
    EXPECT_EQ(r[0].id, 1);
    EXPECT_EQ(r[0].code, QStringLiteral("001"));
    EXPECT_EQ(r[0].name, QStringLiteral("山田太郎"));
    EXPECT_EQ(r[0].mail, QStringLiteral("taro@example.com"));
    EXPECT_EQ(r[1].id, 2);
    EXPECT_EQ(r[1].code, QStringLiteral("002"));
    EXPECT_EQ(r[1].mail, QString());
    // Ids count the rows made, not the employees, so 006 gets 3.
    EXPECT_EQ(r[2].id, 3);
    EXPECT_EQ(r[2].code, QStringLiteral("006"));
    for (const auto &row : r) {
        EXPECT_TRUE(row.ck);
        EXPECT_TRUE(row.result.isNull());
        EXPECT_EQ(row.kekka, QString());
    }
    EXPECT_EQ(screen->CreatedCount, 3);
    EXPECT_EQ(screen->TargetCount, 3);
    // The number is padded to three places, hence the two blanks before the 3.
    EXPECT_EQ(screen->GradLabel1->Caption(), QStringLiteral("作成数=  3"));
    EXPECT_EQ(screen->GradLabel2->Caption(), QStringLiteral("対象数=  3"));

    // Building again empties first: a narrower range keeps only its rows.
    build(Thu, Thu);
    const auto again = rows();
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0].code, QStringLiteral("001"));
    // Numbering starts again at 1 with each build, so an id does not identify a recipient across
    // builds.
    EXPECT_EQ(again[0].id, 1);
    EXPECT_EQ(again[1].code, QStringLiteral("005"));
    // Counted by SQL in the in-memory table, while rows() walks the screen's dataset; both must
    // show the old rows gone.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM \"\\MEMORY\\Membody\"")).toInt(), 2);
}

TEST_F(StMailBodyTest, AReversedRangeIsRefusedAndKeepsTheBuiltMails)
{
    build(Mon, Wed);
    ASSERT_EQ(rows().size(), 3);
    // The refusal opens a message box, so its answer has to be ready before build() runs.
    m_responder->answer(Dialogs::mrOk);
    build(Wed, Mon);
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("終了日は開始日以降でなければなりません。"));
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(screen->CreatedCount, 3);
    EXPECT_EQ(screen->GradLabel1->Caption(), QStringLiteral("作成数=  3"));
    // One day is a range.
    build(Thu, Thu);
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(StMailBodyTest, AWholeDateTypedAndNotLeftIsTheOneBuiltFor)
{
    // Both ends start on Thursday, which alone would give two rows; only the typed Monday can
    // widen the range to four.
    screen->tpSDate->setDate(Thu);
    screen->tpEDate->setDate(Thu);
    fmAMain->activateWindow();
    screen->tpSDate->setFocus(Qt::TabFocusReason);
    // Ctrl+A selects the old text so that the typed digits replace it.
    QTest::keyClick(screen->tpSDate, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(screen->tpSDate, QStringLiteral("20240520"));
    // Proves the text is still pending, so that the action itself has to take it over.
    ASSERT_TRUE(screen->tpSDate->isTyping());
    screen->eMailmaking->trigger();
    EXPECT_EQ(screen->tpSDate->date(), Mon);
    // Monday to Thursday: the four who have a planned day in it.
    EXPECT_EQ(rows().size(), 4);

    // A text that names no date builds nothing and keeps the mails.
    screen->tpSDate->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen->tpSDate, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(screen->tpSDate, QStringLiteral("2024/13/45"));
    m_responder->answer(Dialogs::mrOk);
    screen->eMailmaking->trigger();
    // There is no month 13, so the field returns to its last valid date.
    EXPECT_EQ(screen->tpSDate->date(), Mon);
    EXPECT_EQ(rows().size(), 4);
    // One dialog in the whole test: the valid text before went through without a message.
    EXPECT_EQ(m_responder->shown().size(), 1);
}

TEST_F(StMailBodyTest, LongNamesAndAddressesAreKeptWhole)
{
    const QString name = QStringLiteral("長谷川美也子様");
    const QString mail = QStringLiteral("a.very.long.mailbox.name.for.testing@subdomain.example.co.jp");
    // Guards the test data: a shorter address would no longer show that long values survive.
    ASSERT_GT(mail.size(), 48);
    addRecipient(QStringLiteral("007"), name, mail);
    addPlanned(QStringLiteral("007"), Mon, QStringLiteral("早番"), 9, 18, 8);
    build(Mon, Mon);
    const auto r = rows();
    // For Monday alone 006 drops out, and 007 takes its place as third row.
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[2].name, name);
    EXPECT_EQ(r[2].mail, mail);
}

TEST(StMailBodyTextTest, NextDayHoursWrapAndEmptyRanges)
{
    MailBodyOptions options;
    options.Wrap = true;
    MailPlannedDay day;
    day.Date = QDate(2024, 5, 25); // a Saturday
    day.Shift = QStringLiteral("夜勤");
    day.StartTime = QStringLiteral("22");
    // Hours past 24 belong to the next day: with Wrap set, 29.25 - 24 = 5.25 prints as 5:15,
    // padded on the left to five places.
    day.EndTime = QStringLiteral("29.25");
    day.TotalTime = QStringLiteral("7.25");
    EXPECT_EQ(MailDayLines(day, options), QStringList {QStringLiteral("05/25(土) 夜勤   22:00- 5:15")});
    // With TwoShift the whole-day times are no longer printed, and no post times are set, so both
    // lines show an empty range.
    options.TwoShift = true;
    EXPECT_EQ(MailDayLines(day, options),
        (QStringList {QStringLiteral("05/25(土) 夜勤   ") + QStringLiteral("     -     "),
            blanks(17) + QStringLiteral("     -     ")}));
    // A long pattern name is not cut; the date is.
    options.TwoShift = false;
    // Six full-width characters take 12 columns, more than the 6 reserved, so the times move right
    // and a single blank remains.
    day.Shift = QStringLiteral("ロングシフト");
    EXPECT_EQ(MailDayLines(day, options), QStringList {QStringLiteral("05/25(土) ロングシフト 22:00- 5:15")});
    // An empty first argument with default options gives an empty text, without even a line end.
    EXPECT_EQ(MailBodyText({}, MailBodyOptions {}), QString());
}
