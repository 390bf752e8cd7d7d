/*
 * Renders the attendance sheet for one employee or for everyone, through the report dispatcher,
 * the form's own methods and the print dialog, and compares the result with exact texts and
 * positions. Each test fills a shop database, opens the daily tab on an employee and a month, and
 * prints into the shared preview behind prev(). The checks read that preview as drawn items, and
 * some also read the PDF made from it. The preview outlives a single print, so the tests also
 * check what an empty or failed print leaves behind.
 */
#include "SummaryReportFixture.h"

#include "core/Globals.h"
#include "shell/uProgBar.h"
#include "support/RawSql.h"

#include "controls/uPrintDlg.h"
#include "shell/uAMain.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// 出勤表: one employee's days of a closing period on A4 landscape.
class SummaryReportSheetTest : public SummaryReportFixture
{
protected:
    // A short period (February 2023) for E003, and July days of E002 and
    // E004 only.
    static void moreDays(DbDatabase &db)
    {
        // The two placeholders take the notes of the E003 rows in order. The first note starts
        // with a one-byte letter so that a cut at an even byte count falls inside a kana; the
        // second holds kana only.
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, KStartTime, "
                           "KEndTime, KTotalTime, KAllo1Time, KAdjust, KWages, Vacation, Note) VALUES "
                           "('2023-02-01', 'E003', '早番', 9, 12, 4, 9, 9, 0, -1.5, -500, -500, 0, ?), "
                           "('2023-02-28', 'E003', '遅番', 17, 22, 5, 17, 22, 5, 5, 0, 5000, 0, ?), "
                           "('2024-07-02', 'E002', '早番', 9, 18, 8, 9, 18, 8, 8, 0, 8000, 0, NULL), "
                           "('2024-07-03', 'E004', '遅番', 17, 22, 5, 17, 22, 5, 5, 0, 5000, 0, NULL)"),
            {QStringLiteral("aあいうえおかきくけこさしすせそ"), QStringLiteral("あいうえおかきくけこさしすせそ")});
    }

    // Any day of the wanted month will do for the date: 20 May 2024 selects the period 1 to 31
    // May. Returns null when the tab does not open, so callers assert before using the form.
    TfmSmtable *openDaily(const char *employee, const QDate &month)
    {
        TfmSmtable *s = openTab(0);
        if (!s)
            return nullptr;
        chooseItem(s->ComboBox4, QString::fromUtf8(employee));
        s->DateTimePicker5->setDate(month);
        return s;
    }
};

TEST_F(SummaryReportSheetTest, ActualSheetOfOneEmployee)
{
    buildReportShop();
    TfmSmtable *s = openDaily("青木", QDate(2024, 5, 20));
    ASSERT_NE(s, nullptr);
    for (const char *name : {"出勤表【予定】A4横", "出勤表【実績】A4横", "出勤表【予定】A4横（全員）", "出勤表【実績】A4横（全員）"})
        EXPECT_TRUE(ReportDispatch::hasRoutine(QString::fromUtf8(name))) << name;
    // The two formats shape the start and the end of the period line separately, which gives
    // 2024年5月1日～5/31 below. The short-period test leaves them unset and gets 2023/2/1～2023/2/28.
    IniSettings->writeString(QStringLiteral("Print"), QStringLiteral("TimeName3"), QStringLiteral("yyyy年m月d日"));
    IniSettings->writeString(QStringLiteral("Print"), QStringLiteral("TimeName4"), QStringLiteral("～m/d"));
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("出勤表【実績】A4横")));
    // The routine is looked up with a half-width A4, but the document title carries a full-width
    // Ａ４, so the two strings are not interchangeable.
    EXPECT_EQ(prev().Title(), QStringLiteral("出勤表【実績】Ａ４横"));
    EXPECT_EQ(prev().ZoomScale(), 60);
    ASSERT_EQ(prev().pageCount(), 1);

    const QString file = printedPdf();
    ASSERT_FALSE(file.isEmpty());
    const QString info = pdfInfo(file);
    EXPECT_EQ(pdfPages(info), 1);
    EXPECT_TRUE(info.contains(QStringLiteral("出勤表【実績】Ａ４横"))) << info.toStdString();
    const QString text = pdfText(file);
    for (const char *expected :
        {"2024年5月度 出勤表", "作成日：2024年5月20日", "ベロ食堂", "青木", "ホール", "日中勤", "承認", "照合", "担当",
            "26:30", "7,500"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    const DrawnPage page = drawnPage(prev(), 1);
    const double w = px(3);
    // Day 1 lies between the rules at 410 and 454, a pitch of 44. After 31 days the grid ends at
    // 410 + 31 * 44 = 1774, where the rule at x 110 stops; the one at x 2340 runs on to 1834, past
    // the totals line.
    EXPECT_TRUE(hasRule(page, 0, 410, 2730, 410, 2 * w));
    EXPECT_TRUE(hasRule(page, 0, 454, 2730, 454, w));
    EXPECT_TRUE(hasRule(page, 110, 350, 110, 1774, w));
    EXPECT_TRUE(hasRule(page, 2340, 350, 2340, 1834, 2 * w));
    EXPECT_TRUE(hasRule(page, 2280, 190, 2730, 190, w));
    const DrawnItem *title = page.findText(QStringLiteral("2024年5月度 出勤表"));
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->pos.y(), 0, 1);
    // 1365 is half the page width of 2730, so the title is centred.
    EXPECT_NEAR(title->rect.center().x(), 1365, 3);
    const DrawnItem *period = page.findText(QStringLiteral("期間：【実績】2024年5月1日～5/31"));
    ASSERT_NE(period, nullptr);
    EXPECT_NEAR(period->pos.x(), 0, 1);
    EXPECT_NEAR(period->pos.y(), 100, 1);
    const DrawnItem *employee = startingWith(page, QStringLiteral("E001"));
    ASSERT_NE(employee, nullptr);
    EXPECT_NEAR(employee->pos.x(), 1670, 1);
    EXPECT_NEAR(employee->pos.y(), 162, 1);
    EXPECT_TRUE(lineHas(page, 162, QStringLiteral("0012　ベロ食堂")));
    EXPECT_TRUE(lineHas(page, 162, QStringLiteral("E001　青木")));
    // The whole allowance name in the box, cut to 6 bytes over the column.
    EXPECT_EQ(line(page, 235).first(), QStringLiteral("日中勤務時")) << line(page, 235).join(u'|').toStdString();
    EXPECT_EQ(line(page, 295).first(), QStringLiteral("9:00～17:00"));
    EXPECT_TRUE(lineHas(page, 365, QStringLiteral("日中勤")));
    EXPECT_TRUE(lineHas(page, 365, QStringLiteral("日給･時給")));

    // Day lines: y = 375 + 44 i.
    auto day = [&](int d) { return line(page, 375 + 44 * d); };
    // Planned times come first, then the actual ones. Each set agrees with its hours: 18:00 - 9:00
    // less 1.00 excluded is 8.00.
    EXPECT_EQ(day(1),
        QStringList({"5/01", "水", "早番", "9:00", "18:00", "1.00", "9:00", "18:00", "1.00", "8.00", "8.00", "8,000",
            "300", "8,000"}));
    EXPECT_EQ(day(2).mid(0, 3), QStringList({"5/02", "木", "早番"}));
    EXPECT_TRUE(day(2).contains(QStringLiteral("遅")));
    EXPECT_TRUE(day(2).contains(QStringLiteral("7,500")));
    // The calendar's holiday, a time past 24.
    EXPECT_EQ(day(3).mid(0, 7), QStringList({"5/03", "金", "休", "遅番", "17:00", "26:30", "1.00"}));
    // A leave day: no times, its note cut to 22 bytes.
    EXPECT_EQ(day(4), QStringList({"5/04", "土", "有休", "1.00", "300", "有休メモ, \"特\""}));
    // No row: date and weekday only.
    EXPECT_EQ(day(5), QStringList({"5/05", "日"}));
    EXPECT_TRUE(day(6).contains(QStringLiteral("早")));
    const DrawnItem *weekday = page.findText(QStringLiteral("水"));
    ASSERT_NE(weekday, nullptr);
    EXPECT_NEAR(weekday->pos.x(), 125, 1);
    // Totals: 除外 4, one day of leave, one late, one early.
    const QStringList total = line(page, 1791);
    EXPECT_EQ(total.mid(0, 6), QStringList({"合計", "4.00", "1", "5.00", "1", "1"})) << total.join(u'|').toStdString();
    EXPECT_TRUE(total.contains(QStringLiteral("31.00"))) << total.join(u'|').toStdString();

    // With Later, hours of 24 and more are shown less 24.
    CurrentBasicInf.Later = true;
    // The argument selects actual (true) or planned (false) figures. In the line of 3 May the
    // start stays 17:00 while the end 26:30 becomes 2:30.
    ASSERT_TRUE(s->PrintAttendanceSheet(true));
    EXPECT_EQ(line(drawnPage(prev(), 1), 375 + 44 * 3).mid(4, 2), QStringList({"17:00", "2:30"}));
}

TEST_F(SummaryReportSheetTest, PlannedSheetOfAShortPeriod)
{
    buildReportShop(moreDays);
    TfmSmtable *s = openDaily("井上", QDate(2023, 2, 10));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("出勤表【予定】A4横")));
    EXPECT_EQ(prev().Title(), QStringLiteral("出勤表【予定】Ａ４横"));
    const DrawnPage page = drawnPage(prev(), 1);
    EXPECT_NE(page.findText(QStringLiteral("期間：【予定】2023/2/1～2023/2/28")), nullptr);
    // Planned figures; a negative 除外 and allowance keep their sign, an
    // actual start equal to its end shows no actual times, the note loses
    // the character its cut falls into.
    const QStringList first = line(page, 375 + 44);
    // The inserted row has no excluded time of its own: -1.00 is 12 - 9 less the stored total of
    // 4. With two bytes a kana, the note keeps 1 + 10 * 2 = 21 bytes, as the next kana would
    // straddle the limit of 22.
    EXPECT_EQ(first, QStringList({"2/01", "水", "早番", "9:00", "12:00", "-1.00", "4.00", "aあいうえおかきくけこ"}))
        << first.join(u'|').toStdString();
    const QStringList last = line(page, 375 + 44 * 28);
    EXPECT_EQ(last.mid(0, 2), QStringList({"2/28", "火"}));
    // Eleven kana fill the 22 bytes exactly, so no character is lost to a split.
    EXPECT_EQ(last.last(), QStringLiteral("あいうえおかきくけこさ"));
    // The day lines have fixed places for 31 days; those past the end of February stay blank,
    // without even a date.
    for (int d = 29; d <= 31; ++d)
        EXPECT_EQ(line(page, 375 + 44 * d), QStringList()) << d;
    // The actual sheet takes the actual allowance.
    ASSERT_TRUE(s->PrintAttendanceSheet(true));
    EXPECT_TRUE(line(drawnPage(prev(), 1), 375 + 44).contains(QStringLiteral("-1.50")));
}

TEST_F(SummaryReportSheetTest, EveryEmployeeWithDaysGetsAPage)
{
    buildReportShop(moreDays);
    TfmSmtable *s = openDaily("青木", QDate(2024, 7, 10));
    ASSERT_NE(s, nullptr);
    // July: E001 has no days; the document starts with E002.
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("出勤表【実績】A4横（全員）")));
    ASSERT_EQ(prev().pageCount(), 2);
    EXPECT_TRUE(lineHas(drawnPage(prev(), 1), 162, QStringLiteral("E002　山田")));
    EXPECT_TRUE(lineHas(drawnPage(prev(), 2), 162, QStringLiteral("E004　大野")));
    // The gauge counts all five employees, including those who have no days and get no page.
    EXPECT_EQ(fmProgBar->Gauge1->maximum(), 5);
    EXPECT_FALSE(fmProgBar->isVisible());
    const QString file = printedPdf();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(pdfPages(pdfInfo(file)), 2);

    // May: all five employees.
    s->DateTimePicker5->setDate(QDate(2024, 5, 1));
    ASSERT_TRUE(s->PrintAttendanceSheetAll(false));
    EXPECT_EQ(prev().pageCount(), 5);
    EXPECT_EQ(prev().Title(), QStringLiteral("出勤表【予定】Ａ４横"));

    // August: nobody.
    const int before = prev().pageCount();
    // The preview still holds the five pages for May. A run that finds no data must return false
    // and leave them in place.
    s->DateTimePicker5->setDate(QDate(2024, 8, 1));
    EXPECT_FALSE(s->PrintAttendanceSheetAll(true));
    EXPECT_FALSE(s->PrintAttendanceSheet(true));
    EXPECT_EQ(prev().pageCount(), before);
    EXPECT_FALSE(fmProgBar->isVisible());

    // Through the print dialog: nothing to print is said so.
    chooseActual(s, 0, true);
    // The answer is queued before printing because the message appears while ePrintExecute is
    // still running.
    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    // Stands in for the user while the print dialog is open. The text is read back because
    // setCurrentText on a non-editable combo box silently ignores an entry that is not in the
    // list.
    m_modal = [&](QDialog *) {
        fmPrintDlg->ComboBox2->setCurrentText(QStringLiteral("出勤表【実績】A4横（全員）"));
        EXPECT_EQ(fmPrintDlg->ComboBox2->currentText(), QStringLiteral("出勤表【実績】A4横（全員）"));
        QTest::mouseClick(fmPrintDlg->BitBtn2, Qt::LeftButton);
        return 0;
    };
    fmAMain->ePrintExecute();
    m_modal = nullptr;
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("印刷範囲のデータはありません。"));
}

// The cases run from mild to destructive: renaming the Calendar table breaks the daily summary for
// the rest of the test, so it comes last.
TEST_F(SummaryReportSheetTest, FailuresPrintNothing)
{
    buildReportShop();
    TfmSmtable *s = openDaily("青木", QDate(2024, 5, 20));
    ASSERT_NE(s, nullptr);
    // No chosen employee.
    s->ComboBox4->setCurrentIndex(-1);
    EXPECT_FALSE(s->PrintAttendanceSheet(true));
    EXPECT_EQ(prev().pageCount(), 0);
    chooseItem(s->ComboBox4, QStringLiteral("青木"));

    // No printer: the recorder's error passes on, the progress window hides.
    {
        // The printer is missing only within this block. Both the single sheet and the run for
        // everyone must let the exception out and still hide the progress window.
        PdfPrinterScope none(false);
        for (bool all : {false, true}) {
            try {
                all ? s->PrintAttendanceSheetAll(true) : s->PrintAttendanceSheet(true);
                // Reached only when the call returns normally, which would mean the printer error
                // was swallowed.
                ADD_FAILURE() << "no error";
            } catch (const EPrevError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("プリンタが登録されていません"));
            }
            EXPECT_FALSE(fmProgBar->isVisible());
        }
    }

    // An engine error in the daily summary: reported, no page, False.
    RunRawSql(m_shop + QStringLiteral("/zavurad.db"), QStringLiteral("ALTER TABLE Calendar RENAME TO CalendarGone"));
    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(s->PrintAttendanceSheet(true));
    ASSERT_EQ(m_responder->shownTexts().size(), 1);
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("Calendar"))) << m_responder->lastText().toStdString();
    EXPECT_EQ(prev().pageCount(), 0);
    m_responder->clear();
    // Queues one answer for each of the five employees, so that a message per employee could be
    // closed; how many appear is not checked.
    for (int i = 0; i < 5; ++i)
        m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(s->PrintAttendanceSheetAll(true));
    EXPECT_EQ(prev().pageCount(), 0);
}

} // namespace
