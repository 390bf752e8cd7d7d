/*
 * Checks the wrapping of day notes and the two attendance printouts by recording them on the
 * preview and reading texts, rules and pen widths back off the recorded pages. The printout tests
 * fill the shop, open the daily tab through openDaily, run a report by name through ReportDispatch
 * or by the screen's own method, and then look at prev(). A successful report replaces the
 * recorded pages, so what is to be compared has to be read before the next run. Text rows are
 * found by height: a base plus the day times the row pitch, handed to line().
 */
#include "SummaryReportFixture.h"

#include "platform/db/DbTable.h"
#include "reports/SmTablePrintKit.h"
#include "shell/uProgBar.h"

#include <QProgressBar>

namespace {

// 勤怠報告書 and 出勤簿: one employee's actual days on A4 portrait.
class SummaryReportAttendanceTest : public SummaryReportFixture
{
protected:
    // Notes on E002's days; July days of E002 and E004.
    static void notes(DbDatabase &db)
    {
        // This note wraps into three lines, one more than a day's row prints; the one on 05-07 has
        // no blank and must be cut by bytes.
        run(db, QStringLiteral("UPDATE scheSpec SET Note = ? WHERE Code = 'E002' AND Date = '2024-05-01'"),
            {QStringLiteral("abcdefghij klmnopqrst uvwxyz0123 456789")});
        run(db, QStringLiteral("UPDATE scheSpec SET Note = ? WHERE Code = 'E002' AND Date = '2024-05-07'"),
            {QStringLiteral("あいうえおかきくけこさしすせそ")});
        // One row each for two employees, so the July run over everyone has exactly two pages to
        // show.
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime, KTotalTime, Vacation) VALUES "
                           "('2024-07-02', 'E002', '早番', 8, 8, 0), ('2024-07-03', 'E004', '遅番', 5, 5, 0)"));
    }

    TfmSmtable *openDaily(const char *employee)
    {
        TfmSmtable *s = openTab(0);
        // gtest's ASSERT macros need a void function, so a failed open is passed on as null and
        // the callers assert on the pointer.
        if (!s)
            return nullptr;
        chooseItem(s->ComboBox4, QString::fromUtf8(employee));
        // Standing on the 20th still prints the whole month; the tests look up days from the 1st
        // on.
        s->DateTimePicker5->setDate(QDate(2024, 5, 20));
        return s;
    }
};

// Kana and kanji count two bytes, so nine of them fill a line. A break at a blank drops the blank:
// "abcdefghij klmnopqrst" would be 21 bytes and splits, while "uvwxyz0123 456789" is 17 and stays
// whole. With no blank in reach the cut comes at the byte limit, after "r" in the alphabet, and an
// empty note gives no lines at all.
TEST(SummaryReportNoteTest, NotesWrapAtTheLastBlankWithinEighteenBytes)
{
    const struct
    {
        const char *note;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"短いメモ", {"短いメモ"}},
        {"abcdefghij klmnopqrst uvwxyz0123 456789", {"abcdefghij", "klmnopqrst", "uvwxyz0123 456789"}},
        {"あいうえおかきくけこさしすせそ", {"あいうえおかきくけ", "こさしすせそ"}},
        // The limit falls inside a double-byte character: it goes whole to
        // the next line.
        {"aあいうえおかきくけこ", {"aあいうえおかきく", "けこ"}},
        {"abcdefghijklmnopqrstuvwxyz", {"abcdefghijklmnopqr", "stuvwxyz"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SmTablePrint::wrapNote(QString::fromUtf8(c.note)), c.lines) << c.note;
}

TEST_F(SummaryReportAttendanceTest, AttendanceReportOfOneEmployee)
{
    buildReportShop(notes);
    TfmSmtable *s = openDaily("青木");
    ASSERT_NE(s, nullptr);
    for (const char *name : {"勤怠報告書　A4縦", "勤怠報告書　A4縦（全員）", "出勤簿　A4縦", "出勤簿　A4縦（全員）"})
        EXPECT_TRUE(ReportDispatch::hasRoutine(QString::fromUtf8(name))) << name;
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("勤怠報告書　A4縦")));
    ASSERT_EQ(prev().pageCount(), 1);
    EXPECT_EQ(prev().ZoomScale(), 50);
    const QString file = printedPdf();
    ASSERT_FALSE(file.isEmpty());
    const QString info = pdfInfo(file);
    // The line end in the pattern keeps a longer title, such as one with the paper size added,
    // from matching.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+勤怠報告書\n")))) << info.toStdString();
    const QString text = pdfText(file);
    for (const char *expected : {"2024年5月度 勤怠報告書", "作成日：2024年5月20日", "ベロ食堂", "青木", "ホール",
             "日中勤務時", "承認", "26:30"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    const DrawnPage page = drawnPage(prev(), 1);
    // 1.27 page units, a unit being a tenth of a millimetre (254 to the inch). Rules of one, two
    // and three times this differ by far more than the 0.3 hasRule allows.
    const double w = px(3);
    // The day table starts at this rule: 419 plus 31 rows of 69 is 2558, the height of the next
    // one.
    EXPECT_TRUE(hasRule(page, 0, 419, 1860, 419, 3 * w));
    EXPECT_TRUE(hasRule(page, 0, 2558, 1860, 2558, 2 * w));
    EXPECT_TRUE(hasRule(page, 220, 2627, 1860, 2627, w));
    EXPECT_TRUE(hasRule(page, 100, 350, 100, 2558, w));
    EXPECT_TRUE(hasRule(page, 1590, 350, 1590, 2696, 2 * w));
    const DrawnItem *code = page.findText(QStringLiteral("E001"));
    ASSERT_NE(code, nullptr);
    EXPECT_NEAR(code->pos.x(), 1110, 1);
    EXPECT_NEAR(code->pos.y(), 153, 1);
    // Day 2 is read at 373 + 138 = 511. line() takes in 40 units of height, less than the pitch of
    // 69, so the rows next to it stay out.
    auto day = [&](int d) { return line(page, 373 + 69 * d); };
    // Planned times come before actual ones: 9:30 to 18:00 less the 1.00 break gives 7.50.
    EXPECT_EQ(day(2),
        QStringList({"5/02", "木", "早番", "9:00", "18:00", "9:30", "18:00", "1.00", "遅", "7.50", "7.50"}));
    EXPECT_EQ(day(3).mid(0, 4), QStringList({"5/03", "金", "休", "遅番"}));
    EXPECT_EQ(day(4), QStringList({"5/04", "土", "有休", "1.00"}));
    // The first line of a note sits above the middle of its row, so day(4) does not pick it up.
    // last() is the rightmost text, which is the note column.
    EXPECT_EQ(line(page, 373 + 69 * 4 - 15).last(), QStringLiteral("有休メモ, \"特\""));
    EXPECT_TRUE(lineHas(page, 2611, QStringLiteral("合　計")));
    // Totals print 0.00 where the days print blank.
    EXPECT_EQ(line(page, 2650), QStringList({"1", "1", "5.00", "1", "1", "31.00", "0.00", "0.00", "0.00", "31.00"}));
    EXPECT_EQ(line(page, 2581).mid(0, 2), QStringList({"休出", "休暇"}));

    // E002: the calendar's holiday without a row; notes on two lines.
    chooseItem(s->ComboBox4, QStringLiteral("山田"));
    ASSERT_TRUE(s->PrintAttendanceReport());
    const DrawnPage second = drawnPage(prev(), 1);
    // The report takes 休 from the calendar even where the employee has no row; the register test
    // expects no mark for the same day.
    EXPECT_EQ(line(second, 373 + 69 * 3), QStringList({"5/03", "金", "休"}));
    EXPECT_EQ(line(second, 373 + 69 - 15).last(), QStringLiteral("abcdefghij"));
    EXPECT_EQ(line(second, 373 + 69 + 15).last(), QStringLiteral("klmnopqrst"));
    // The third wrapped line is dropped, not squeezed in or moved to the next row.
    EXPECT_EQ(second.findText(QStringLiteral("uvwxyz0123 456789")), nullptr);
    const DrawnItem *note = startingWith(second, QStringLiteral("abcdefghij"));
    ASSERT_NE(note, nullptr);
    // The note column begins just right of the rule at 1590.
    EXPECT_NEAR(note->pos.x(), 1597, 1);
    EXPECT_EQ(line(second, 373 + 69 * 7 + 15).last(), QStringLiteral("こさしすせそ"));
    EXPECT_EQ(line(second, 2650), QStringList({"0", "1", "3.00", "0", "0", "9.00", "0.00", "0.00", "0.00", "9.00"}));
}

TEST_F(SummaryReportAttendanceTest, AttendanceRegisterOfOneEmployee)
{
    buildReportShop(notes);
    TfmSmtable *s = openDaily("青木");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("出勤簿　A4縦")));
    EXPECT_EQ(prev().Title(), QStringLiteral("出勤簿"));
    EXPECT_EQ(prev().ZoomScale(), 60);
    const QString file = printedPdf();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(pdfInfo(file).contains(QRegularExpression(QStringLiteral("Title:\\s+出勤簿\n"))));
    EXPECT_TRUE(pdfText(file).contains(QStringLiteral("作成日：2024年5月20日")));
    const DrawnPage page = drawnPage(prev(), 1);
    EXPECT_NE(page.findText(QStringLiteral("出 勤 簿")), nullptr);
    EXPECT_NE(page.findText(QStringLiteral("2024年5月度")), nullptr);
    EXPECT_TRUE(lineHas(page, 0, QStringLiteral("0012　ベロ食堂")));
    EXPECT_TRUE(lineHas(page, 60, QStringLiteral("E001　青木")));
    const double w = px(3);
    EXPECT_TRUE(hasRule(page, 0, 388, 1860, 388, 2 * w));
    EXPECT_TRUE(hasRule(page, 0, 240, 450, 240, 3 * w));
    // Allowance names split at 4 bytes, full-height class rules.
    EXPECT_TRUE(hasRule(page, 1165, 260, 1165, 2372, w));
    EXPECT_TRUE(lineHas(page, 290, QStringLiteral("日中")));
    EXPECT_TRUE(lineHas(page, 340, QStringLiteral("勤務時")));
    // Same idea as in the report with a pitch of 64: day 3 is read at 345 + 192 = 537.
    auto day = [&](int d) { return line(page, 345 + 64 * d); };
    // The row's holiday mark; 遅刻早退 hours.
    EXPECT_EQ(day(3).mid(0, 4), QStringList({"5/03", "金", "休", "遅番"}));
    EXPECT_EQ(day(2), QStringList({"5/02", "木", "早番", "9:00", "18:00", "9:30", "18:00", "1.00", "7.50", "7.50",
                          "0.50"}));
    // The summary box from the total row.
    EXPECT_EQ(line(page, 2410).join(u' '),
        QStringLiteral("出勤区分 日数 時間 遅刻早退 日数 時間 休暇区分 日数 時間 そ の 他 日数 時間"));
    // Four groups of name, days and hours; line() drops blank cells, so the last two groups show
    // no hours. The 0.50 is the half hour by which 05-02 began late.
    EXPECT_EQ(line(page, 2470),
        QStringList({"労働時間", "4", "31.00", "遅刻", "1", "0.50", "有給休暇", "1", "就業日数", "4"}));
    EXPECT_EQ(line(page, 2560), QStringList({"残業", "0.00", "休憩", "5.00", "欠　　勤", "0", "休出日数", "1"}))
        << line(page, 2560).join(u'|').toStdString();

    // E002: no mark on the holiday without a row.
    chooseItem(s->ComboBox4, QStringLiteral("山田"));
    ASSERT_TRUE(s->PrintAttendanceRegister());
    EXPECT_EQ(line(drawnPage(prev(), 1), 345 + 64 * 3), QStringList({"5/03", "金"}));

    // Fixed class names: the two-level captions.
    run(*dm1->dbDatabase1, QStringLiteral("UPDATE BasicInf SET Fixwage = TRUE"));
    // The UPDATE goes straight to the database, so the table is refreshed for the printout to see
    // the new flag.
    dm1->tbBasicInf->refresh();
    ASSERT_TRUE(s->PrintAttendanceRegister());
    const DrawnPage fixed = drawnPage(prev(), 1);
    EXPECT_TRUE(hasRule(fixed, 1060, 324, 1480, 324, w));
    EXPECT_TRUE(hasRule(fixed, 1165, 324, 1165, 2372, w));
    // hasRule compares both ends, so the shorter rule from 324 does not count as the full one.
    EXPECT_FALSE(hasRule(fixed, 1165, 260, 1165, 2372, w));
    EXPECT_TRUE(lineHas(fixed, 285, QStringLiteral("普通時間")));
    EXPECT_TRUE(lineHas(fixed, 285, QStringLiteral("深夜時間")));
    EXPECT_EQ(line(fixed, 2470).first(), QStringLiteral("労働時間"));
    EXPECT_TRUE(lineHas(fixed, 2515, QStringLiteral("普通勤務")));
}

// Runs over everyone add a page per employee who has days in the month. They also have to leave
// the progress bar hidden, whether they succeed, find nothing or throw.
TEST_F(SummaryReportAttendanceTest, EveryEmployeeWithDaysGetsAPage)
{
    buildReportShop(notes);
    TfmSmtable *s = openDaily("青木");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("勤怠報告書　A4縦（全員）")));
    EXPECT_EQ(prev().pageCount(), 5);
    // The bar is sized for the whole employee list but advances with the pages made, here 5 and
    // for July 2.
    EXPECT_EQ(fmProgBar->Gauge1->maximum(), s->ComboBox4->count());
    EXPECT_EQ(fmProgBar->Gauge1->value(), 5);
    EXPECT_FALSE(fmProgBar->isVisible());
    s->DateTimePicker5->setDate(QDate(2024, 7, 1));
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("出勤簿　A4縦（全員）")));
    ASSERT_EQ(prev().pageCount(), 2);
    EXPECT_TRUE(lineHas(drawnPage(prev(), 1), 60, QStringLiteral("E002　山田")));
    EXPECT_TRUE(lineHas(drawnPage(prev(), 2), 60, QStringLiteral("E004　大野")));
    EXPECT_EQ(fmProgBar->Gauge1->value(), 2);
    // August has no rows: the routines return false instead of recording an empty page, and the
    // two July pages stay on the preview.
    s->DateTimePicker5->setDate(QDate(2024, 8, 1));
    for (const char *name : {"勤怠報告書　A4縦", "勤怠報告書　A4縦（全員）", "出勤簿　A4縦", "出勤簿　A4縦（全員）"})
        EXPECT_FALSE(ReportDispatch::runReport(QString::fromUtf8(name))) << name;
    EXPECT_EQ(prev().pageCount(), 2);
    {
        // Back to a month with days, so that the run gets as far as needing a printer and throws
        // rather than returning false.
        s->DateTimePicker5->setDate(QDate(2024, 5, 1));
        PdfPrinterScope none(false);
        EXPECT_THROW(s->PrintAttendanceRegisterAll(), EPrevError);
        EXPECT_FALSE(fmProgBar->isVisible());
        EXPECT_THROW(s->PrintAttendanceReport(), EPrevError);
    }
}

} // namespace
