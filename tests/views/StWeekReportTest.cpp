/*
 * Checks the printed week reports by where their texts and rectangles land on the page. A test
 * seeds the shop database, opens the week view, calls a print method and reads the drawn items of
 * a preview page back through drawnPage. Some tests also print to a real PDF file, for its title,
 * paper and proposed folder. The shop has to be built before the view is opened, and prev() has to
 * be read again after each print. Expected positions follow from fixed row heights: 88 per line in
 * the week table, 119 in two-shift mode, 80 per day in the personal one.
 */
#include "ScheduleViewFixture.h"

#include "controls/ReportParts.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "shell/uProgBar.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <functional>

namespace {

// The week view's printouts of the week 20-26 May 2024: E003 上田 三郎,
// E001 青木 一郎 and E002 井上 花子 in that order (by belong).
class StWeekReportTest : public ScheduleViewFixture
{
protected:
    // Adds count employees with the codes X000, X001 and so on. The number is padded to three
    // digits, so order by code equals order of insertion up to 1000 of them. They share one
    // section, which lets a test fill a page to an exact number of lines.
    static void moreStaff(DbDatabase &db, int count, const char *section = "本店")
    {
        for (int i = 0; i < count; ++i)
            run(db,
                QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, RetiCls) "
                               "VALUES (?, ?, ?, 'キッチン', '在職')"),
                {QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("追加%1").arg(i),
                    QString::fromUtf8(section)});
    }
    // Picks the entry by the employee code stored with it, not by the shown name. A code that is
    // not listed leaves the previous choice in place without a failure, so callers must name an
    // employee the view lists.
    static void chooseEmployee(TfmStWeek *s, const QString &code)
    {
        for (int i = 0; i < s->ComboBox1->count(); ++i)
            if (comboObject(s->ComboBox1, i)->Code == code)
                s->ComboBox1->setCurrentIndex(i);
    }
    // Looks for a rectangle whose four edges each lie less than 2 units from the given ones, so
    // small rounding differences do not matter. The first match wins and hands its brush colour to
    // fill; nullptr means that the colour is of no interest. Without a match fill stays untouched,
    // so callers that read it wrap the call in ASSERT_TRUE.
    static bool hasRect(const DrawnPage &page, double left, double top, double right, double bottom, QColor *fill)
    {
        for (const DrawnItem &i : page.items)
            if ((i.kind == DrawnItem::Rect || i.kind == DrawnItem::Shape) && std::abs(i.rect.left() - left) < 2
                && std::abs(i.rect.top() - top) < 2 && std::abs(i.rect.right() - right) < 2
                && std::abs(i.rect.bottom() - bottom) < 2) {
                if (fill)
                    *fill = i.brush.color();
                return true;
            }
        return false;
    }

    // Built with the fixture object, which GoogleTest makes anew for each test, so one test does
    // not inherit the scope of another.
    PdfPrinterScope m_printer;
};

// Day n (from 0) spans x 390 + 210n to 600 + 210n, so Sunday ends at 1860, the right edge of the
// table. Line n (from 1) ends at y 88n + 680 and begins 88 higher.
TEST_F(StWeekReportTest, TheWeekTablePlacesDaysStaffAndShifts)
{
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET StoreName='テスト店'")); });
    TfmStWeek *s = openWeek();
    ASSERT_NE(s, nullptr);
    // Goes the whole way to a file, so that title and paper size are read from the PDF itself;
    // 595x842 is A4 portrait in points.
    const QString file = printReport(QStringLiteral("週間シフト表　A4縦"));
    ASSERT_FALSE(file.isEmpty());
    const QString info = pdfInfo(file);
    EXPECT_EQ(pdfPages(info), 1);
    EXPECT_EQ(pdfTitle(info), QStringLiteral("週間シフト表　A4縦"));
    EXPECT_EQ(pdfPaper(info), QStringLiteral("595x842"));

    ASSERT_TRUE(s->PrintWeekTable());
    const DrawnPage page = drawnPage(prev(), 1);
    EXPECT_EQ(joinedAt(page, 0, 1860, 0), QStringLiteral("週間シフト表"));
    EXPECT_EQ(joinedAt(page, 0, 1000, 125), QStringLiteral("テスト店"));
    EXPECT_TRUE(textAt(page, QStringLiteral("Page: 1/ 1"), 1680, 80));
    EXPECT_TRUE(centredAt(page, QStringLiteral("5/20"), 390, 600, 185));
    EXPECT_TRUE(centredAt(page, QStringLiteral("5/26"), 390 + 210 * 6, 600 + 210 * 6, 185));
    EXPECT_EQ(joinedAt(page, 390, 600, 575), QStringLiteral("2"));
    EXPECT_EQ(joinedAt(page, 390, 600, 635), QStringLiteral("16"));
    // E001 on line 2.
    const int Hk = 2 * 88;
    EXPECT_EQ(joinedAt(page, 0, 280, Hk + 617), QStringLiteral("青木 一郎"));
    EXPECT_TRUE(textAt(page, QStringLiteral("16.00"), 292, Hk + 637, 40));
    EXPECT_TRUE(centredAt(page, QStringLiteral("早番"), 390, 600, Hk + 602));
    EXPECT_TRUE(centredAt(page, QStringLiteral("9:00-18:00"), 390, 600, Hk + 637));
    QColor fill;
    ASSERT_TRUE(hasRect(page, 390, Hk + 592, 600, Hk + 680, &fill));
    EXPECT_EQ(fill, toQColor(65535));
    EXPECT_TRUE(centredAt(page, QStringLiteral("-"), 390 + 210 * 6, 600 + 210 * 6, Hk + 622));
    // E002: a pattern without hours shows its name over "-".
    EXPECT_EQ(joinedAt(page, 390, 600, 3 * 88 + 602), QStringLiteral("休み"));
    EXPECT_TRUE(centredAt(page, QStringLiteral("-"), 390, 600, 3 * 88 + 637));
    EXPECT_TRUE(hasRect(page, 0, 170, 1860, 23 * 88 + 680, nullptr));
    // The one-day event is wrapped inside its day's band.
    bool event = false;
    // Wrapping can split the event's text into several items, so one item holding its first
    // character inside Monday's column is enough.
    for (const DrawnItem &i : page.ofKind(DrawnItem::Text))
        event = event
            || (i.text.contains(QStringLiteral("棚")) && i.pos.x() >= 390 && i.pos.x() < 600 && i.pos.y() >= 350
                && i.pos.y() < 560);
    EXPECT_TRUE(event);

    // With a section chosen, the heading carries its name after the shop name. The variable page
    // still describes the first print, so the new page is fetched separately.
    chooseItem(s->SectionItem, QStringLiteral("支店"));
    ASSERT_TRUE(s->PrintWeekTable());
    EXPECT_EQ(joinedAt(drawnPage(prev(), 1), 0, 1000, 125), QStringLiteral("テスト店　【支店】"));
}

// The creation date is today's date in the shared pattern, as on every other
// report: a pattern with a time shows midnight, not the moment of printing.
// A report printed to a PDF file is proposed in the user's documents
// folder (the home folder while there is none), then in the folder the last
// PDF went to while that folder is there; never in a folder the file dialog
// happened to show last, such as the database's.
TEST_F(StWeekReportTest, APdfIsProposedInTheDocumentsFolderThenInTheFolderLastUsed)
{
    // The environment belongs to the whole test process, so both values are kept to be put back
    // for the tests that follow.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Runs however the test is left, also when a failed ASSERT returns early. qgetenv gives a null
    // array for a variable that is not set, and in that case the variable is removed again instead
    // of being set to an empty value.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    // Only the home folder itself is made here; the first step relies on there being no Documents
    // folder in it yet.
    const QString home = folder(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", folder(QStringLiteral("config")).toUtf8()); // no user-dirs file
    buildShop();
    ASSERT_NE(openWeek(), nullptr);
    const QString report = QStringLiteral("週間シフト表　A4縦");
    const QString documents = home + QStringLiteral("/Documents");
    const QString elsewhere = folder(QStringLiteral("reports"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The steps build on each other and must run in this order. The first is cancelled (empty
    // savedAs), so it leaves no folder to remember; the second makes Documents but saves to
    // reports; the third is therefore offered reports; the fourth removes reports and falls back
    // to Documents.
    const struct
    {
        const char *what;
        std::function<void()> before;
        QString proposedIn;
        QString savedAs;
    } steps[] = {
        {"no documents folder yet (cancelled)", [] {}, home, QString()},
        {"the documents folder made", [&] { QDir().mkpath(documents); }, documents,
            elsewhere + QStringLiteral("/week.pdf")},
        {"the folder last used", [] {}, elsewhere, elsewhere + QStringLiteral("/again.pdf")},
        {"the folder last used removed", [&] { QDir(elsewhere).removeRecursively(); }, documents,
            documents + QStringLiteral("/week.pdf")},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        // The folders change just before the dialog opens, so the proposal has to be worked out
        // anew for each print.
        step.before();
        // Requests left from earlier steps would spoil the count, and first() would return an old
        // proposal.
        m_responder->fileRequests.clear();
        EXPECT_EQ(printThroughDialog(*this, step.savedAs, report), step.savedAs);
        ASSERT_EQ(m_responder->fileRequests.size(), 1);
        // The request's directory is a full path including a file name, so the parent folder and
        // the suffix are compared separately.
        const QFileInfo proposed(m_responder->fileRequests.first().directory);
        EXPECT_EQ(proposed.absolutePath(), step.proposedIn);
        EXPECT_EQ(proposed.suffix(), QStringLiteral("pdf"));
    }
}

// Both week layouts are compared with one expected text. In the pattern m writes May as 5 without
// a zero and hh:nn is hour and minute, so 00:00 shows that no time of day slipped in.
TEST_F(StWeekReportTest, TheCreationDateIsTodayInTheSharedPattern)
{
    buildShop();
    TfmStWeek *s = openWeek();
    ASSERT_NE(s, nullptr);
    IniSettings->writeString(
        QStringLiteral("Print"), QStringLiteral("Creationday"), QStringLiteral("作成日：yyyy/m/d hh:nn"));
    const QString expected = QStringLiteral("作成日：2024/5/20 00:00");
    // Checks the helper by itself first; a failure further down then lies in the report's own
    // drawing or placement.
    ASSERT_EQ(ReportParts::creationDayText(), expected);

    ASSERT_TRUE(s->PrintWeekTable());
    EXPECT_EQ(joinedAt(drawnPage(prev(), 1), 1225, 1860, 125), expected);
    chooseEmployee(s, QStringLiteral("E001"));
    ASSERT_TRUE(s->PrintPersonalWeekTables(0, 0));
    EXPECT_EQ(joinedAt(drawnPage(prev(), 1), 2000, 2730, 40), expected);
}

// The count is exact: 2 + 20 employees of 本店 and E003 make 23 lines, which just fill one page. A
// gap between the two sections makes 24 and forces a second page.
TEST_F(StWeekReportTest, PagesHoldTwentyThreeLinesAndGroupGapsCount)
{
    // 本店: E001, E002 and 20 more; 支店: E003 last when sorted by section.
    buildShop([](DbDatabase &db) {
        moreStaff(db, 20);
        run(db, QStringLiteral("UPDATE BasicInf SET StaffSort=0"));
    });
    TfmStWeek *s = openWeek();
    ASSERT_NE(s, nullptr);
    // Six heading rows come first, so grid row 28 is the 23rd employee. The page arithmetic below
    // holds only if E003 really stands there.
    ASSERT_EQ(s->StrGridEx1->Cells(TfmStWeek::HidCode, 6 + 22), QStringLiteral("E003"));
    ASSERT_TRUE(s->PrintWeekTable());
    EXPECT_EQ(prev().pageCount(), 1);

    // The setting takes effect on the next print, without the view being opened again.
    IniSettings->writeBool(QStringLiteral("Display"), QStringLiteral("Attribute"), true);
    ASSERT_TRUE(s->PrintWeekTable());
    ASSERT_EQ(prev().pageCount(), 2);
    // The gap takes line 23; E003 opens page 2, whose count includes it.
    const DrawnPage first = drawnPage(prev(), 1);
    const DrawnPage second = drawnPage(prev(), 2);
    EXPECT_TRUE(textAt(first, QStringLiteral("Page: 1/ 2"), 1680, 80));
    EXPECT_TRUE(joinedAt(first, 0, 280, 23 * 88 + 617).isEmpty());
    // Lines are counted from 1 again on the new page, so the name sits at 88 + 617 = 705.
    EXPECT_EQ(joinedAt(second, 0, 280, 88 + 617), QStringLiteral("上田 三郎"));
    EXPECT_TRUE(hasRect(second, 0, 170, 1860, 23 * 88 + 680, nullptr));
}

// The personal table has a heading row from y 310 to 390, then 80 per day: Monday spans 390 to 470
// and the seventh day ends at 950, the bottom of the frame.
TEST_F(StWeekReportTest, APersonalWeekShowsDaysShiftsNotesAndTimeBars)
{
    buildShop();
    TfmStWeek *s = openWeek();
    ASSERT_NE(s, nullptr);
    chooseEmployee(s, QStringLiteral("E001"));
    const QString file = printReport(QStringLiteral("個人の１週間シフト表　A4横"));
    ASSERT_FALSE(file.isEmpty());
    const QString info = pdfInfo(file);
    EXPECT_EQ(pdfPages(info), 1);
    // The document title is not the name the report is chosen by: that one has a １ before 週間, so
    // the two texts cannot share a constant.
    EXPECT_EQ(pdfTitle(info), QStringLiteral("個人の週間シフト表　A4横"));
    EXPECT_EQ(pdfPaper(info), QStringLiteral("842x595"));

    // Of the checks in this loop only the bar's colour and caption depend on the mode; the rest
    // must hold for both.
    for (int mode : {0, 1}) {
        s->WSchItem->setCurrentIndex(mode);
        ASSERT_TRUE(s->PrintPersonalWeekTables(0, 0));
        ASSERT_EQ(prev().pageCount(), 1);
        const DrawnPage page = drawnPage(prev(), 1);
        EXPECT_EQ(joinedAt(page, 0, 500, 0), QStringLiteral("週間シフト表"));
        EXPECT_EQ(joinedAt(page, 600, 2000, 10), QStringLiteral("<青木 一郎>"));
        EXPECT_EQ(joinedAt(page, 350, 690, 120), QStringLiteral("5月20日(月)"));
        EXPECT_EQ(joinedAt(page, 10, 210, 420), QStringLiteral("5/20(月)"));
        QColor fill;
        ASSERT_TRUE(hasRect(page, 300, 390, 430, 470, &fill));
        EXPECT_EQ(fill, toQColor(65535));
        EXPECT_TRUE(centredAt(page, QStringLiteral("早番"), 300, 430, 420));
        EXPECT_EQ(joinedAt(page, 430, 650, 420), QStringLiteral("9:00-18:00"));
        EXPECT_EQ(joinedAt(page, 2090, 2270, 420), QStringLiteral("8.00h"));
        EXPECT_TRUE(textAt(page, QStringLiteral("メモ"), 2275, 400));
        // 所属 (Printarea 1: 20 per slot): slots 4-39 as the belong; 作業: the post.
        ASSERT_TRUE(hasRect(page, 650 + 20 * 4, 414, 650 + 20 * 40, 450, &fill)) << mode;
        // The 36 slots for 9:00-18:00 make a quarter of an hour per slot, with slot 0 at 8:00, so
        // the bar runs from x 730 to 1450. The late shift below starts in slot 36, at 17:00, and
        // slot 72 is 26:00 at x 2090, where the hours column begins.
        EXPECT_EQ(fill, toQColor(mode == 0 ? GetBelongSlotColor(1) : GetSlotBrushColor(3)));
        EXPECT_TRUE(textAt(page, mode == 0 ? QStringLiteral("ホール") : QStringLiteral("レジ"), 734, 418, 6)) << mode;
        // The 21st's late shift runs past the shown 18 hours: clipped at the scale's end.
        EXPECT_TRUE(hasRect(page, 650 + 20 * 36, 80 + 414, 650 + 20 * 72, 80 + 450, nullptr)) << mode;
        EXPECT_TRUE(hasRect(page, 0, 310, 2730, 950, nullptr));
    }
}

// A first argument of 1 adds the following week to the same page. The extra plan on 28 May, a
// Tuesday, falls in the second day row, hence the further 80: 880 + 420 + 80 = 1380.
TEST_F(StWeekReportTest, TwoWeeksRepeatTheBlock880Lower)
{
    buildShop([](DbDatabase &db) { plan(db, QDate(2024, 5, 28), "E001", QStringLiteral("早番"), 9, 18, 8); });
    TfmStWeek *s = openWeek();
    ASSERT_NE(s, nullptr);
    chooseEmployee(s, QStringLiteral("E001"));
    ASSERT_TRUE(s->PrintPersonalWeekTables(1, 0));
    const DrawnPage page = drawnPage(prev(), 1);
    EXPECT_EQ(joinedAt(page, 350, 690, 880 + 120), QStringLiteral("5月27日(月)"));
    EXPECT_EQ(joinedAt(page, 10, 210, 880 + 420 + 80), QStringLiteral("5/28(火)"));
    EXPECT_TRUE(centredAt(page, QStringLiteral("早番"), 300, 430, 880 + 420 + 80));
    EXPECT_TRUE(hasRect(page, 0, 880 + 310, 2730, 880 + 950, nullptr));
}

// A000 and Z999 have no plan and sort before and after the planned employees, so a page started
// for the first or last row without need would show in the page count.
TEST_F(StWeekReportTest, AllEmployeesGetAPageEachOnlyWithPlannedRows)
{
    buildShop([](DbDatabase &db) {
        run(db,
            QStringLiteral(
                "INSERT INTO Employee1 (Code, Name, SecName, RetiCls) VALUES ('A000', '先頭', '本店', '在職')"));
        run(db,
            QStringLiteral(
                "INSERT INTO Employee1 (Code, Name, SecName, RetiCls) VALUES ('Z999', '最後', '本店', '在職')"));
    });
    TfmStWeek *s = openWeek();
    ASSERT_NE(s, nullptr);
    for (int weeks : {0, 1}) {
        // A second argument of 1 prints all employees with rows instead of the one chosen in the
        // combo box.
        ASSERT_TRUE(s->PrintPersonalWeekTables(weeks, 1));
        // Every employee row in code order; the retired E004 has no leaving
        // day, so none of his days count and he gets no page.
        ASSERT_EQ(prev().pageCount(), 3) << weeks;
        EXPECT_EQ(joinedAt(drawnPage(prev(), 1), 600, 2000, 10), QStringLiteral("<青木 一郎>"));
        EXPECT_EQ(joinedAt(drawnPage(prev(), 2), 600, 2000, 10), QStringLiteral("<井上 花子>"));
        EXPECT_EQ(joinedAt(drawnPage(prev(), 3), 600, 2000, 10), QStringLiteral("<上田 三郎>"));
        // The progress window still exists after the run but has to be hidden again.
        ASSERT_NE(fmProgBar, nullptr);
        EXPECT_FALSE(fmProgBar->isVisible());
    }
    // An employee without rows prints nothing.
    chooseEmployee(s, QStringLiteral("Z999"));
    EXPECT_FALSE(s->PrintPersonalWeekTables(0, 0));
    // Nor do those outside the chosen section.
    chooseItem(s->SectionItem, QStringLiteral("支店"));
    ASSERT_TRUE(s->PrintPersonalWeekTables(0, 1));
    // Only E003 belongs to 支店, hence the single page.
    EXPECT_EQ(prev().pageCount(), 1);
}

// The calendar has a row for each day from 16 to 22 May with the same span, and three of them fall
// into the shown week. The text must still appear just once, at the left of Monday's column,
// because the event began before the week.
TEST_F(StWeekReportTest, AnEventOverSeveralDaysIsOneBandFromTheWeeksFirstDay)
{
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("DELETE FROM Calendar WHERE Date='2024-05-20'"));
        for (int d = 16; d <= 22; ++d)
            run(db, QStringLiteral("INSERT INTO Calendar (Date, Memo1, SDate1, EDate1) VALUES (?, '改装', ?, ?)"),
                {QDate(2024, 5, d), QDate(2024, 5, 16), QDate(2024, 5, 22)});
    });
    TfmStWeek *s = openWeek();
    ASSERT_NE(s, nullptr);
    // Collects the x positions of texts beginning with 改 between two heights. Looking at the first
    // character counts a wrapped text once, as its later pieces begin with another one.
    const auto bands = [](const DrawnPage &page, double top, double bottom) {
        QList<double> xs;
        for (const DrawnItem &i : page.ofKind(DrawnItem::Text))
            if (i.text.startsWith(QStringLiteral("改")) && i.pos.y() >= top && i.pos.y() < bottom)
                xs << i.pos.x();
        return xs;
    };
    ASSERT_TRUE(s->PrintWeekTable());
    QList<double> xs = bands(drawnPage(prev(), 1), 350, 560);
    ASSERT_EQ(xs.size(), 1);
    EXPECT_NEAR(xs.first(), 390, 10);

    chooseEmployee(s, QStringLiteral("E001"));
    ASSERT_TRUE(s->PrintPersonalWeekTables(0, 0));
    // The personal page has its events between y 165 and 300, and its first day column starts at x
    // 350 instead of 390.
    xs = bands(drawnPage(prev(), 1), 165, 300);
    ASSERT_EQ(xs.size(), 1);
    EXPECT_NEAR(xs.first(), 350, 10);
}

// The second post starts and ends at 15, so it has no length and its time must be left out, while
// the first still prints 9:00-13:00.
TEST_F(StWeekReportTest, TwoShiftModePrintsOnlyThePostsWithTimes)
{
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE BasicInf SET NikinFlg=TRUE"));
        run(db, QStringLiteral("UPDATE scheSpec SET StTime1=9, EdTime1=13, StTime2=15, EdTime2=15 WHERE Code='E001'"));
    });
    TfmStWeek *s = openWeek();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->StrGridEx1->DefaultRowHeight(), 44);
    ASSERT_TRUE(s->PrintWeekTable());
    DrawnPage page = drawnPage(prev(), 1);
    const int Hk = 2 * 119;
    EXPECT_TRUE(centredAt(page, QStringLiteral("早番"), 390, 600, Hk + 571));
    EXPECT_TRUE(centredAt(page, QStringLiteral("9:00-13:00"), 390, 600, Hk + 606));
    EXPECT_TRUE(joinedAt(page, 390, 600, Hk + 641).isEmpty());
    EXPECT_TRUE(hasRect(page, 0, 170, 1860, 17 * 119 + 680, nullptr));

    chooseEmployee(s, QStringLiteral("E001"));
    ASSERT_TRUE(s->PrintPersonalWeekTables(0, 0));
    page = drawnPage(prev(), 1);
    // The two posts share one day row here, with their times at y 400 and 435; a single shift has
    // its time at 420.
    EXPECT_EQ(joinedAt(page, 430, 650, 400), QStringLiteral("9:00-13:00"));
    EXPECT_TRUE(joinedAt(page, 430, 650, 435).isEmpty());
}

} // namespace
