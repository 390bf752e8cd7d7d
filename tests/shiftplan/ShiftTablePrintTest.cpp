/*
 * Prints the shift tables of the planned-shift screen and checks both results of a run: the PDF
 * file for paper, title, page count and text, and the pages recorded in the shared preview for
 * positions and colours. A test fills the shop, opens the screen, and then goes through the print
 * dialog with printReport or calls a print method directly. The recorded pages belong to the
 * latest run, so they are read before the next print. Row positions are worked out from a top of
 * 80 and a line height of 77 in the per-person table and 70 in the multi-day one.
 */
#include "ShiftTablePrintFixture.h"

#include "controls/ReportDispatch.h"
#include "core/Lookups.h"
#include "core/udm1.h"
#include "shiftplan/StSpecDaysPicker.h"

#include <QRadioButton>

namespace {

// The shift tables of the planned-shift screen on the shop of SpecFixture
// ("today" 2024-05-20).
class ShiftTablePrintTest : public ShiftTablePrintFixture
{
};

TEST_F(ShiftTablePrintTest, PerPersonPageCoversThePeriodWithTotalsOfWorkedSlotsOnly)
{
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("1")}, {QStringLiteral("HopeLine"), QStringLiteral("1")}};
    buildShop([](DbDatabase &db) {
        // A day of a break and a time class only: neither counts in the
        // totals; code 70 does.
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, worksch) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {QDate(2024, 5, 22), QStringLiteral("E001"), QString(), 10, 11, 1, [] {
                 // Slots are quarter hours from 8:00, so slot 8 is 10:00 and slot 11 is 10:45. The
                 // hour from 10 to 11 thus holds two break slots, one slot of a time class and one
                 // of code 70, and just the last may reach the totals.
                 QByteArray b = slotBytes(8, 9, 80);
                 b[10] = char(81);
                 b[11] = char(70);
                 return b;
             }()});
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    chooseItem(s->EmpItem, QString::fromUtf8(QuotedName));
    // The dialog entry is chosen by a name with a plain "A4", while the title expected in the PDF
    // below has full-width characters. The two strings are not interchangeable.
    const QString file = printReport(QStringLiteral("個人別シフト表　A4縦"));
    ASSERT_FALSE(file.isEmpty()) << m_responder->lastText().toStdString();
    const QString info = pdfInfo(file);
    EXPECT_EQ(pdfPages(info), 1);
    EXPECT_TRUE(info.contains(QStringLiteral("個人別シフト表　Ａ４縦"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    const QString text = pdfText(file);
    for (const QString &expected :
        {QStringLiteral("2024年5月度 個人別シフト表"), QStringLiteral("作成日：2024年5月20日"),
            QStringLiteral("時間計"), QStringLiteral("労働時間"), QStringLiteral("早番"), QStringLiteral("5/20(月)")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    // The preview still holds the page just printed, which gives exact positions that the PDF text
    // does not.
    const DrawnPage page = drawnPage(prev(), 1);
    // One line per day of May (month-end closing), at 77 a line from line 3.
    QStringList dates;
    // A date cell is recognised by having both a slash and a bracket, as in 5/20(月).
    for (const DrawnItem &i : page.ofKind(DrawnItem::Text))
        if (i.text.contains(QStringLiteral("(")) && i.text.contains(QStringLiteral("/")))
            dates << i.text.trimmed();
    ASSERT_EQ(dates.size(), 31);
    EXPECT_EQ(dates.first(), QStringLiteral("5/01(水)"));
    EXPECT_EQ(dates.last(), QStringLiteral("5/31(金)"));
    const DrawnItem *day20 = findTrimmed(page, QStringLiteral("5/20(月)"));
    ASSERT_NE(day20, nullptr);
    EXPECT_NEAR(day20->pos.y(), 80 + 77 * 22 + 25, 1.5);
    // The holiday mark of 5/3, in red, only there.
    QList<DrawnItem> marks;
    for (const DrawnItem &i : page.ofKind(DrawnItem::Text))
        if (i.text == QStringLiteral("休"))
            marks << i;
    ASSERT_EQ(marks.size(), 1);
    EXPECT_NEAR(marks[0].pos.y(), 80 + 77 * 5 + 25, 1.5);
    EXPECT_EQ(marks[0].color, QColor(Qt::red));
    // Employee line and planned hours.
    EXPECT_TRUE(rowText(page, 90, 115).startsWith(QStringLiteral("E001: ") + QString::fromUtf8(QuotedName)));
    EXPECT_NE(page.findText(QStringLiteral("  8.00h")), nullptr);
    // Hour totals: 5/20 9-18 and 5/21 9-13 counted, the break and the time
    // class of 5/22 not, its code-70 slot a quarter hour at 10 o'clock.
    const double totalsTop = 80 + 77 * 2;
    QStringList totals = page.textsInRow(totalsTop, totalsTop + 30);
    for (QString &t : totals)
        t = t.trimmed();
    // The hour columns run from 9 to 17. Both days cover 9 to 13 and give 2 each, with 0.25 more
    // at 10; from 13 to 18 just 5/20 counts. The sum is 2 + 2.25 + 2 + 2 + 5 × 1 = 13.25.
    EXPECT_EQ(totals,
        QStringList({QStringLiteral("時間計"), QStringLiteral("2"), QStringLiteral("2.25"), QStringLiteral("2"),
            QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
            QStringLiteral("1"), QStringLiteral("13.25h")}))
        << totals.join(QLatin1Char('|')).toStdString();
    EXPECT_NE(page.findText(QStringLiteral("時間計")), nullptr);
}

TEST_F(ShiftTablePrintTest, PerPersonBarsOfAnEmployeeWithoutAffiliationAreBlackWithWhiteLabels)
{
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("1")}};
    // E003's affiliation names no row of the affiliations; 5/20 9-10 on
    // code 70.
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE Employee1 SET AffName='外注' WHERE Code='E003'")); });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // E003 is found by the code of the object behind the combo entry. An entry may have no object,
    // so that is tested first.
    for (int i = 0; i < s->EmpItem->count(); ++i)
        if (comboObject(s->EmpItem, i) && comboObject(s->EmpItem, i)->Code == QStringLiteral("E003"))
            s->EmpItem->setCurrentIndex(i);
    // Argument 0 prints the employee chosen in EmpItem; 1, used in the next test, prints all
    // active ones. The direct call skips the dialog and the file, as the recorded page is enough
    // here.
    ASSERT_TRUE(s->PrintPersonalTable(0));
    const DrawnPage page = drawnPage(prev(), 1);
    const double row20 = 80 + 77 * 22;
    QList<DrawnItem> boxes;
    // Keeps the rectangles that lie inside the line of 5/20 and right of 590, where the time scale
    // starts. The 10 units of distance from the upper edge keep the frame of the line itself out.
    for (const DrawnItem &i : page.ofKind(DrawnItem::Rect))
        if (i.rect.top() > row20 + 10 && i.rect.bottom() < row20 + 77 && i.rect.left() >= 590)
            boxes << i;
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].brush.color(), QColor(Qt::black));
    // A slot is 15 wide on this table, so slot 4, which is 9:00, starts at 590 + 60 = 650. The
    // label begins 4 further in.
    EXPECT_NEAR(boxes[0].rect.left(), 590 + 15 * 4, 1.5);
    EXPECT_NEAR(boxes[0].rect.top(), row20 + 20, 1.5);
    const DrawnItem *label = page.findText(QStringLiteral("外注"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->color, QColor(Qt::white));
    EXPECT_NEAR(label->pos.x(), 590 + 60 + 4, 1.5);
    const QString line = page.textsInRow(row20 + 20, row20 + 30).join(QString());
    EXPECT_TRUE(line.contains(QStringLiteral("9:00-10:00"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("1.00h"))) << line.toStdString();
}

TEST_F(ShiftTablePrintTest, EveryActiveEmployeeGetsAPageAndNoneGivesTheNoDataMessage)
{
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("1")}};
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // A previous landscape report does not carry over its paper.
    const QString file = printReport(QStringLiteral("個人別シフト表　A4縦（全員）"));
    ASSERT_FALSE(file.isEmpty()) << m_responder->lastText().toStdString();
    const QString info = pdfInfo(file);
    EXPECT_EQ(pdfPages(info), 4); // E001, E002, E003, E005; not the retired E004
    EXPECT_TRUE(info.contains(QStringLiteral("個人別シフト表　Ａ４縦（全員）"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    const QList<PdfWord> words = pdfWords(file);
    QStringList heads;
    // Joining the page number to the code lets one comparison prove the order of the employees and
    // that each of them heads a page of their own.
    for (const PdfWord &w : words)
        if (w.text.startsWith(QStringLiteral("E00")))
            heads << QStringLiteral("%1:%2").arg(w.page).arg(w.text);
    EXPECT_EQ(heads,
        QStringList({QStringLiteral("1:E001:"), QStringLiteral("2:E002:"), QStringLiteral("3:E003:"),
            QStringLiteral("4:E005:")}));

    // Nobody active: nothing to print, nothing recorded.
    s->hide();
    alterShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE Employee1 SET RetiCls='退職'")); });
    destroyStartupForms();
    // The screen is opened again after the update and the pointer replaced, so the checks below
    // run on a screen that started without an active employee.
    s = openScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(printReport(QStringLiteral("個人別シフト表　A4縦（全員）")).isEmpty());
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("印刷範囲のデータはありません。"));
    // Without data the direct calls return false both for all employees and for a single one.
    EXPECT_FALSE(s->PrintPersonalTable(1));
    EXPECT_FALSE(s->PrintPersonalTable(0));
}

TEST_F(ShiftTablePrintTest, MultiDayBlocksStackFromTheShownDayAndKeepTheZoom)
{
    buildShop([](DbDatabase &db) {
        // 5/22 has no planned hours; 5/23 follows 5/21 directly.
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, Note, worksch) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {QDate(2024, 5, 23), QStringLiteral("E002"), QStringLiteral("遅番"), 17, 26, 9,
                QStringLiteral("長いメモは二行に折り返して印刷されます"), slotBytes(36, 71, 7)});
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // An uncommon zoom is set before printing, so a run that put the preview back to some standard
    // zoom would be noticed.
    prev().SetZoomScale(77);
    const QString file = printReport(QStringLiteral("日別シフト表　A3縦（複数日）"));
    ASSERT_FALSE(file.isEmpty()) << m_responder->lastText().toStdString();
    EXPECT_EQ(prev().ZoomScale(), 77);
    const QString info = pdfInfo(file);
    EXPECT_EQ(pdfPages(info), 1);
    EXPECT_TRUE(info.contains(QStringLiteral("日別シフト表　Ａ３縦（複数日）"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A3)"))) << info.toStdString();
    const QString text = pdfText(file);
    EXPECT_EQ(text.count(QStringLiteral("作成日：2024年5月20日")), 1) << text.toStdString();

    const DrawnPage page = drawnPage(prev(), 1);
    // Blocks: 5/20 (E001, E003) at line 0, 5/21 (E001) at line 6, 5/23
    // (E002) at line 6 + 5 = 11; the empty 5/22 leaves no gap.
    struct Block
    {
        const char *title;
        int line;
    } blocks[]
        = {{"2024年5月20日(月)シフト表", 0}, {"2024年5月21日(火)シフト表", 6}, {"2024年5月23日(木)シフト表", 11}};
    for (const Block &b : blocks) {
        EXPECT_EQ(rowText(page, 70 * b.line - 5, 70 * b.line + 5), QString::fromUtf8(b.title));
    }
    EXPECT_FALSE(page.texts().join(QString()).contains(QStringLiteral("5月22日")));
    // Rows of the first block: number, name, times and hours.
    const double row0 = 80 + 140 + 70; // E003 without affiliation sorts first
    const QStringList first = page.textsInRow(row0 + 20, row0 + 50);
    EXPECT_TRUE(first.contains(QStringLiteral("  2"))) << first.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rowText(page, row0 + 5, row0 + 15).startsWith(QString::fromUtf8(QuotedName)));
    EXPECT_TRUE(first.contains(QStringLiteral(" 9:00-18:00"))) << first.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("   8.00h"))) << first.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("メモ"))) << first.join(QLatin1Char('|')).toStdString();
    // The long note of 5/23 in two 8-point lines.
    const double row23 = 80 + 70 * 11 + 140;
    QSet<int> noteLines;
    QString note;
    for (const DrawnItem &i : page.ofKind(DrawnItem::Text))
        if (i.pos.x() > 2300 && i.pos.y() >= row23 && i.pos.y() < row23 + 70) {
            // The x limit selects the note column and the y range the single row of 5/23. A line
            // can be split into several runs, so the set keeps its height once, while the joined
            // pieces must give back the whole note.
            noteLines.insert(qRound(i.pos.y() - row23));
            note += i.text;
            EXPECT_NEAR(i.fontPoints, 8, 0.3);
        }
    EXPECT_EQ(noteLines, QSet<int>({8, 38}));
    EXPECT_EQ(note, QStringLiteral("長いメモは二行に折り返して印刷されます"));
    // The selection line carries the day's event.
    EXPECT_TRUE(rowText(page, 95, 110).startsWith(QStringLiteral("[部門]<全部門>　[所属]<全所属>　[行事･予定]棚卸し")));
}

TEST_F(ShiftTablePrintTest, MultiDayStopsAtTheFirstDayThatDoesNotFit)
{
    // 5/20 with 53 planned employees, 5/22 with one; the first day's rows
    // are cut down from case to case while the screen stays open.
    buildShop([](DbDatabase &db) {
        // Plans already in the shop are removed, so the two days hold exactly the rows added here.
        run(db, QStringLiteral("DELETE FROM scheSpec"));
        const QString plan = QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, "
                                            "TotalTime, worksch) VALUES (?, ?, '早番', 9, 10, 1, ?)");
        for (int i = 0; i < 53; ++i) {
            // The number is padded to three digits because the deletion further down compares
            // codes as text: with X047 as the limit, X047 to X052 go and X046 stays.
            const QString code = QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0'));
            run(db,
                QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, RetiCls) VALUES (?, ?, '本店', '在職')"),
                {code, code});
            run(db, plan, {QDate(2024, 5, 20), code, slotBytes(4, 7, 3)});
        }
        run(db, plan, {QDate(2024, 5, 22), QStringLiteral("E001"), slotBytes(4, 7, 3)});
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // The sheet has 56 lines and a block needs its rows plus 4. With 52 rows the first day uses
    // all 56; with 48 it leaves 4 where 5/22 needs 5; with 47 it leaves exactly 5. A day that does
    // not fit ends the run, so a shorter day after it is not tried.
    struct Case
    {
        int firstDay;
        bool printed;
        QStringList titles;
    } cases[] = {
        {53, false, {}}, // 53 + 4 > 56: nothing, though 5/22 would fit
        {52, true, {QStringLiteral("2024年5月20日(月)シフト表")}}, // fills the sheet
        {48, true, {QStringLiteral("2024年5月20日(月)シフト表")}}, // 5/22 needs 5 of 4 left
        {47, true, {QStringLiteral("2024年5月20日(月)シフト表"), QStringLiteral("2024年5月22日(水)シフト表")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firstDay);
        // Rows are deleted and not put back, so the cases have to be in falling order of firstDay.
        run(*dm1->dbDatabase1, QStringLiteral("DELETE FROM scheSpec WHERE Date=? AND Code>=?"),
            {QDate(2024, 5, 20), QStringLiteral("X%1").arg(c.firstDay, 3, 10, QLatin1Char('0'))});
        EXPECT_EQ(s->PrintDailyTableMultiDay(), c.printed);
        // The preview has one page even if nothing fitted and the method returned false.
        EXPECT_EQ(prev().pageCount(), 1);
        const DrawnPage page = drawnPage(prev(), 1);
        QStringList titles;
        // Looks at each of the 56 lines where a title could stand, so a block printed at the wrong
        // place, or one too many, is found as well.
        for (int line = 0; line < 56; ++line) {
            const QString text = rowText(page, 70 * line - 5, 70 * line + 5);
            if (text.endsWith(QStringLiteral("シフト表")))
                titles << text;
        }
        EXPECT_EQ(titles, c.titles);
    }
}

TEST_F(ShiftTablePrintTest, WithoutAnyPrinterNothingIsRecorded)
{
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("1")}};
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // From here to the end of the test no printer is offered, although the PDF printer scope of
    // the fixture is still alive.
    PdfPrinterScope none(false);
    EXPECT_FALSE(s->PrintPersonalTable(0));
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("プリンタが登録されていません"));
    EXPECT_FALSE(prev().isRecording());
    // The two tables report the missing printer differently: the per-person one shows a message
    // and returns false, the multi-day one lets EPrevError reach the caller. Neither may leave a
    // recording open behind it.
    EXPECT_THROW(s->PrintDailyTableMultiDay(), EPrevError);
    EXPECT_FALSE(prev().isRecording());
}

TEST_F(ShiftTablePrintTest, TheScreenInstallsItsTablesWhenItIsCreated)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // Routines are looked up by the full report name, including the full-width blank between title
    // and paper, so a changed name has to be changed here too.
    for (const char *name :
        {"日別シフト表　A4横", "日別シフト表　A3縦", "日別シフト表　A4縦", "日別シフト表　A3縦（複数日）",
            "個人別シフト表　A4縦", "個人別シフト表　A4縦（全員）", "月シフト表　A4横"})
        EXPECT_TRUE(ReportDispatch::hasRoutine(QString::fromUtf8(name))) << name;
}

} // namespace
