#include "ShiftTablePrintFixture.h"

#include "core/ColorUtils.h"
#include "core/Globals.h"
#include "core/udm1.h"
#include "platform/IniFile.h"
#include "shiftplan/StSpecDaysPicker.h"

namespace {

// The month roster of the planned-shift screen's monthly view: the period
// of May 2024 (closing at the month's end), "today" 2024-05-20, four
// employees in service ordered by affiliation: E003 (none), E001 (ホール),
// E002 (キッチン), E005 (倉庫).
class MonthRosterPrintTest : public ShiftTablePrintFixture
{
protected:
    void SetUp() override
    {
        ShiftTablePrintFixture::SetUp();
        m_display.push_back({QStringLiteral("Spec View"), QStringLiteral("2")});
    }

    static int dayLeft(int c) { return 80 * c + 170; }
    static int lineTop(int g) { return 60 * g + 230; }

    // The name texts of a page (12 pt in the employee column) by line,
    // trimmed; a line below the frame counts as well.
    static QMap<int, QString> names(const DrawnPage &page)
    {
        QMap<int, QString> out;
        for (const DrawnItem &i : page.ofKind(DrawnItem::Text))
            if (i.pos.x() < 250 && i.pos.y() > 290 && std::abs(i.fontPoints - 12) < 0.3)
                out[qRound((i.pos.y() - 242) / 60)] += i.text;
        for (QString &n : out)
            n = n.trimmed();
        return out;
    }
    static int lineOf(const DrawnPage &page, const QString &name)
    {
        const QMap<int, QString> all = names(page);
        for (auto it = all.begin(); it != all.end(); ++it)
            if (name.startsWith(it.value()) && !it.value().isEmpty())
                return it.key();
        return -1;
    }
    // The texts inside the box of a day cell, top to bottom.
    static QList<DrawnItem> cellTexts(const DrawnPage &page, int c, int g)
    {
        QList<DrawnItem> out;
        for (const DrawnItem &i : page.ofKind(DrawnItem::Text))
            if (i.pos.x() >= dayLeft(c) && i.pos.x() < dayLeft(c) + 80 && i.pos.y() >= lineTop(g)
                && i.pos.y() < lineTop(g) + 60)
                out << i;
        std::stable_sort(
            out.begin(), out.end(), [](const DrawnItem &a, const DrawnItem &b) { return a.pos.y() < b.pos.y(); });
        return out;
    }
    // The fill of a box (a rectangle without outline at its place).
    static QColor fillOf(const DrawnPage &page, double left, double top, double right, double bottom)
    {
        QColor color;
        for (const DrawnItem &i : page.ofKind(DrawnItem::Rect))
            if (std::abs(i.rect.left() - left) < 1.5 && std::abs(i.rect.top() - top) < 1.5
                && std::abs(i.rect.right() - right) < 1.5 && std::abs(i.rect.bottom() - bottom) < 1.5)
                color = i.brush.color();
        return color;
    }
    // The day numbers of the headings, left to right.
    static QStringList dayNumbers(const DrawnPage &page)
    {
        QStringList out;
        for (const DrawnItem &i : page.ofKind(DrawnItem::Text))
            if (i.pos.y() > 180 && i.pos.y() < 200 && i.pos.x() >= 250)
                out << i.text;
        return out;
    }

    // `count` more employees of ホール, X000 on.
    static void moreStaff(DbDatabase &db, int count)
    {
        for (int i = 0; i < count; ++i) {
            const QString code = QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0'));
            run(db,
                QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, RetiCls) "
                               "VALUES (?, ?, '本店', 'ホール', '在職')"),
                {code, QStringLiteral("社員%1").arg(i)});
        }
    }
};

TEST_F(MonthRosterPrintTest, ThePrintDialogPrintsTheMonthOnALandscapePage)
{
    buildShop([](DbDatabase &db) {
        run(db,
            QStringLiteral("UPDATE BasicInf SET StoreName='駅前店', ShFontColor=255, ShBackColor=13434828, "
                           "ShNoFontColor=8421504, ShNoBackColor=15658734, ShiftNoName='×'"));
        const QString plan = QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime) "
                                            "VALUES (?, ?, ?, ?, ?, ?)");
        // Hours without a pattern; a pattern with hours; a pattern without.
        run(db, plan, {QDate(2024, 5, 10), QStringLiteral("E005"), QString(), 9, 13.5, 4.5});
        run(db, plan, {QDate(2024, 5, 11), QStringLiteral("E005"), QStringLiteral("遅番"), 17, 26, 9});
        run(db, plan, {QDate(2024, 5, 12), QStringLiteral("E005"), QStringLiteral("休み"), 0, 0, 0});
    });
    const QColor navy(0, 0, 128);
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->ViewMode(), 2);
    // The print dialog's frame colour (navy) and pen rate.
    const QString file = printReport(QStringLiteral("月シフト表　A4横"), [](TfmPrintDlg &d) {
        d.ColorBox2->SetSelected(0x800000);
        d.WinSpinEdit3->SetValue(2);
    });
    ASSERT_FALSE(file.isEmpty()) << m_responder->lastText().toStdString();
    const QString info = pdfInfo(file);
    EXPECT_EQ(pdfPages(info), 1);
    EXPECT_TRUE(info.contains(QStringLiteral("月シフト表　A4横"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    EXPECT_TRUE(pdfLandscape(info)) << info.toStdString();
    EXPECT_EQ(prev().ZoomScale(), 40);
    // pdftotext gives the wave dash of the time ranges as U+301C.
    const QString text = pdfText(file).replace(QChar(0x301C), QChar(0xFF5E));
    for (const QString &expected : {QStringLiteral("2024年5月度 勤務表"), QStringLiteral("<5月1日(水)～5月31日(金)>"),
             QStringLiteral("Page: 1/ 1"), QStringLiteral("作成日：2024年5月20日"), QStringLiteral("駅前店"),
             QStringLiteral("社員"), QStringLiteral("倉庫 次郎"), QStringLiteral("早番 9:00～18:00 /"),
             QStringLiteral("遅番 17:00～26:00 /")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // Each furniture text once, though the first row is followed by it too.
    EXPECT_EQ(text.count(QStringLiteral("勤務表")), 1);
    EXPECT_EQ(text.count(QStringLiteral("Page:")), 1);

    const DrawnPage page = drawnPage(prev(), 1);
    EXPECT_EQ(names(page).keys(), QList<int>({1, 2, 3, 4}));
    // The furniture texts in the frame colour.
    for (const QString &furniture : {QStringLiteral("2024年5月度 勤務表"), QStringLiteral("社員"),
             QStringLiteral("Page: 1/ 1"), QStringLiteral("早番 9:00～18:00 /")}) {
        const DrawnItem *item = findTrimmed(page, furniture);
        ASSERT_NE(item, nullptr) << furniture.toStdString();
        EXPECT_EQ(item->color, navy) << furniture.toStdString();
    }
    const int e001 = lineOf(page, QString::fromUtf8(QuotedName));
    const int e005 = lineOf(page, QStringLiteral("倉庫 次郎"));
    ASSERT_EQ(e001, 2);
    ASSERT_EQ(e005, 4);
    const DrawnItem *name = findTrimmed(page, QStringLiteral("倉庫 次郎"));
    ASSERT_NE(name, nullptr);
    EXPECT_NEAR(name->pos.y(), lineTop(4) + 12, 1.5);
    EXPECT_EQ(name->color, QColor(Qt::black));

    // The cells: text, its place, size and colour, and the fill.
    struct Cell
    {
        int day;
        int line;
        QStringList texts;
        QList<int> offsets; // of each text below the line top
        double points;
        QColor text;
        QColor fill;
    } cells[] = {
        // A pattern: its abbreviation in its colours, also with hours.
        {20, e001, {QStringLiteral("早")}, {10}, 12, QColor(255, 0, 0), QColor(255, 255, 0)},
        {11, e005, {QStringLiteral("遅")}, {10}, 12, QColor(0, 0, 255), QColor(255, 255, 255)},
        {12, e005, {QStringLiteral("休")}, {10}, 12, QColor(0, 0, 0), QColor(192, 192, 192)},
        // Hours without a pattern: start and end, hours padded.
        {10, e005, {QStringLiteral(" 9:00"), QStringLiteral("13:30")}, {4, 30}, 8, QColor(255, 0, 0),
            QColor(204, 255, 204)},
        // Nothing planned: the no-shift text.
        {9, e005, {QStringLiteral("×")}, {10}, 12, QColor(128, 128, 128), QColor(238, 238, 238)},
    };
    for (const Cell &c : cells) {
        SCOPED_TRACE(c.day);
        const QList<DrawnItem> texts = cellTexts(page, c.day, c.line);
        QStringList got;
        for (const DrawnItem &i : texts)
            got << i.text;
        ASSERT_EQ(got, c.texts);
        for (int k = 0; k < texts.size(); ++k) {
            EXPECT_NEAR(texts[k].pos.y(), lineTop(c.line) + c.offsets[k], 1.5);
            EXPECT_NEAR(texts[k].fontPoints, c.points, 0.3);
            EXPECT_EQ(texts[k].color, c.text);
            // Centred in the column.
            EXPECT_NEAR(texts[k].rect.center().x(), dayLeft(c.day) + 40, 4) << texts[k];
        }
        EXPECT_EQ(fillOf(page, dayLeft(c.day), lineTop(c.line), dayLeft(c.day) + 80, lineTop(c.line) + 60), c.fill);
    }

    // Weekday band: the holiday 5/3 shaded, every other day white.
    for (int day = 1; day <= 31; ++day)
        EXPECT_EQ(fillOf(page, dayLeft(day), 230, dayLeft(day) + 80, 290),
            day == 3 ? QColor(255, 202, 176) : QColor(Qt::white))
            << day;
    const QStringList days = dayNumbers(page);
    ASSERT_EQ(days.size(), 31);
    EXPECT_EQ(days.first(), QStringLiteral("1"));
    EXPECT_EQ(days.last(), QStringLiteral("31"));
    // Sunday 5/5 in its day colour, its weekday below.
    QList<DrawnItem> sunday;
    for (const DrawnItem &i : page.ofKind(DrawnItem::Text))
        if (i.pos.x() >= dayLeft(5) && i.pos.x() < dayLeft(6) && i.pos.y() > 170 && i.pos.y() < 290)
            sunday << i;
    ASSERT_EQ(sunday.size(), 2);
    EXPECT_EQ(sunday[0].text, QStringLiteral("5"));
    EXPECT_NEAR(sunday[0].pos.y(), 185, 1.5);
    EXPECT_EQ(sunday[1].text, QStringLiteral("日"));
    EXPECT_NEAR(sunday[1].pos.y(), 240, 1.5);
    EXPECT_EQ(sunday[0].color, toQColor(GetDayColor(QDate(2024, 5, 5))));
    EXPECT_NE(sunday[0].color, QColor(Qt::black));

    // The frame and the rules in the frame colour, their pens in steps of
    // the pen rate: rules across by their y, rules down by their x.
    QMap<int, double> across;
    QMap<int, double> down;
    for (const DrawnItem &i : page.ofKind(DrawnItem::Line)) {
        EXPECT_EQ(i.color, navy) << i;
        if (std::abs(i.line.dy()) < 0.5 && i.line.x2() > 2729)
            across[qRound(i.line.y1())] = i.penWidth;
        else if (std::abs(i.line.dx()) < 0.5 && std::abs(i.line.dy() - 1620) < 1.5)
            down[qRound(i.line.x1())] = i.penWidth;
    }
    ASSERT_EQ(down.size(), 31);
    const double unit = down.value(330); // 1 × rate: 2 printer pixels at 600 dpi
    EXPECT_NEAR(unit, 2 * 254.0 / 600, 0.05);
    QList<int> acrossYs {230, 290};
    for (int y = 350; y <= 1730; y += 60)
        acrossYs << y;
    EXPECT_EQ(across.keys(), acrossYs);
    for (auto it = across.begin(); it != across.end(); ++it)
        EXPECT_NEAR(it.value(), (it.key() == 290 ? 3 : 2) * unit, 0.2) << it.key();
    for (auto it = down.begin(); it != down.end(); ++it) {
        EXPECT_EQ((it.key() - 250) % 80, 0) << it.key();
        EXPECT_NEAR(it.value(), (it.key() == 250 ? 2 : 1) * unit, 0.2) << it.key();
    }
    EXPECT_EQ(down.firstKey(), 250);
    EXPECT_EQ(down.lastKey(), 2650);
    QList<DrawnItem> frames;
    for (const DrawnItem &i : page.ofKind(DrawnItem::Rect))
        if (!i.noPen && i.brush.style() == Qt::NoBrush)
            frames << i;
    ASSERT_EQ(frames.size(), 1);
    EXPECT_NEAR(frames[0].rect.left(), 0, 1.5);
    EXPECT_NEAR(frames[0].rect.top(), 170, 1.5);
    EXPECT_NEAR(frames[0].rect.right(), 2730, 1.5);
    EXPECT_NEAR(frames[0].rect.bottom(), 1790, 1.5);
    EXPECT_NEAR(frames[0].penWidth, 3 * unit, 0.2);
}

TEST_F(MonthRosterPrintTest, TwentyFiveLinesAPageAndGroupGapsInsideTheFrame)
{
    buildShop([](DbDatabase &db) { moreStaff(db, 22); }); // 26 employees
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // Lines per page, and the pages. With gaps (StaffSort 1, by
    // affiliation) the groups are E003 | E001 + X000.. | E002 | E005.
    struct Case
    {
        int retired; // employees of ホール left out, from X021 down
        bool gaps;
        QList<QList<int>> lines;
    } cases[] = {
        {1, false, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}}},
        {0, false, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}, {1}}},
        // ホール fills lines 3-25; the next group opens page 2 without a gap.
        {0, true, {{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}, {1, 3}}},
        // ホール ends on line 24: a gap would take the last line.
        {1, true, {{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}, {1, 3}}},
        // ホール ends on line 23: the gap on 24, キッチン on 25.
        {2, true, {{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 25}, {1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.retired << (c.gaps ? " with gaps" : ""));
        run(*dm1->dbDatabase1, QStringLiteral("UPDATE Employee1 SET RetiCls='在職' WHERE Code LIKE 'X%'"));
        for (int i = 0; i < c.retired; ++i)
            run(*dm1->dbDatabase1, QStringLiteral("UPDATE Employee1 SET RetiCls='退職' WHERE Code=?"),
                {QStringLiteral("X%1").arg(21 - i, 3, 10, QLatin1Char('0'))});
        IniSettings->writeBool(QStringLiteral("Display"), QStringLiteral("Attribute"), c.gaps);
        ASSERT_TRUE(s->LoadCurrentView());
        ASSERT_TRUE(s->PrintMonthShiftTable());
        ASSERT_EQ(prev().pageCount(), c.lines.size());
        for (int p = 1; p <= prev().pageCount(); ++p) {
            const DrawnPage page = drawnPage(prev(), p);
            EXPECT_EQ(names(page).keys(), c.lines[p - 1]) << "page " << p;
            EXPECT_NE(page.findText(QStringLiteral("Page:%1/%2").arg(p, 2).arg(c.lines.size(), 2)), nullptr);
        }
    }
}

TEST_F(MonthRosterPrintTest, ShorterPeriodsLeaveTheRightColumnsEmpty)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    struct Case
    {
        QDate shown;
        int days;
        const char *period;
    } cases[] = {
        {QDate(2023, 2, 10), 28, "<2月1日(水)～2月28日(火)>"},
        {QDate(2024, 2, 10), 29, "<2月1日(木)～2月29日(木)>"},
        {QDate(2024, 4, 10), 30, "<4月1日(月)～4月30日(火)>"},
        {QDate(2024, 5, 10), 31, "<5月1日(水)～5月31日(金)>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.days);
        s->SpecDaysPicker->setDate(c.shown);
        s->SpecDaysPickerCloseUp();
        ASSERT_EQ(s->MonthGrid->ColCount(), c.days + 1);
        ASSERT_TRUE(s->PrintMonthShiftTable());
        const DrawnPage page = drawnPage(prev(), 1);
        EXPECT_EQ(dayNumbers(page).size(), c.days);
        EXPECT_TRUE(rowText(page, 75, 95).startsWith(QString::fromUtf8(c.period)))
            << rowText(page, 75, 95).toStdString();
        // Past the period's last column nothing but the frame's rules.
        const double end = dayLeft(c.days + 1);
        for (const DrawnItem &i : page.items) {
            if (i.kind == DrawnItem::Text) {
                EXPECT_FALSE(i.pos.x() >= end && i.pos.y() > 170 && i.pos.y() < 1790) << i;
            }
            if (i.kind == DrawnItem::Rect) {
                EXPECT_LT(i.rect.left(), end - 1) << i;
            }
        }
        // Every employee line still has its cells up to the last day.
        EXPECT_EQ(cellTexts(page, c.days, 1).size(), 1);
    }
}

TEST_F(MonthRosterPrintTest, TheLegendShowsTheFirstEightTimedPatterns)
{
    buildShop([](DbDatabase &db) {
        // Ten more patterns with times, named against their order, after
        // one without times.
        run(db,
            QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2, Stime, Etime) VALUES (12, '公休', "
                           "0, 16777215, 0, 0)"));
        for (int i = 0; i < 10; ++i)
            run(db,
                QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2, Stime, Etime) VALUES (?, ?, 0, "
                               "16777215, ?, ?)"),
                {20 + i, QStringLiteral("P%1").arg(9 - i), 8 + i % 4, 12 + i % 4});
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->PrintMonthShiftTable());
    const DrawnPage page = drawnPage(prev(), 1);
    QStringList legend;
    QList<double> xs;
    for (const DrawnItem &i : page.ofKind(DrawnItem::Text))
        if (i.pos.y() >= 1795 && i.pos.y() < 1830) {
            legend << i.text;
            xs << i.pos.x();
            EXPECT_NEAR(i.fontPoints, 9, 0.3);
        }
    EXPECT_EQ(legend,
        QStringList({QStringLiteral("早番 9:00～18:00 /"), QStringLiteral("遅番 17:00～26:00 /"),
            QStringLiteral("P9 8:00～12:00 /"), QStringLiteral("P8 9:00～13:00 /"), QStringLiteral("P7 10:00～14:00 /"),
            QStringLiteral("P6 11:00～15:00 /"), QStringLiteral("P5 8:00～12:00 /"),
            QStringLiteral("P4 9:00～13:00 /")}))
        << legend.join(QLatin1Char('|')).toStdString();
    for (int k = 0; k < xs.size(); ++k)
        EXPECT_NEAR(xs[k], 340 * k, 1.5);
}

TEST_F(MonthRosterPrintTest, AGridWithoutEmployeesGivesOneEmptyPage)
{
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE Employee1 SET RetiCls='退職'")); });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->MonthGrid->RowCount(), 3);
    const QString file = printReport(QStringLiteral("月シフト表　A4横"));
    ASSERT_FALSE(file.isEmpty()) << m_responder->lastText().toStdString();
    EXPECT_EQ(pdfPages(pdfInfo(file)), 1);
    ASSERT_TRUE(s->PrintMonthShiftTable());
    ASSERT_EQ(prev().pageCount(), 1);
    const DrawnPage page = drawnPage(prev(), 1);
    EXPECT_NE(page.findText(QStringLiteral("Page: 1/ 1")), nullptr);
    EXPECT_EQ(dayNumbers(page).size(), 31);
    // No row: no name, no cell text, no cell fill.
    for (const DrawnItem &i : page.items) {
        if (i.kind == DrawnItem::Text) {
            EXPECT_FALSE(i.pos.y() > 290 && i.pos.y() < 1790) << i;
        }
        if (i.kind == DrawnItem::Rect) {
            EXPECT_LT(i.rect.top(), 290) << i;
        }
    }
}

} // namespace
