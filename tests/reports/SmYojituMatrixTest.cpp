/*
 * Tests the month matrix, which has a row for each employee, a column for each day and, from row 3
 * down, a figures object behind each cell. The figures reach the cells by way of a memory table,
 * so the tests change or spoil data through programSql, reload, and look for stale, doubled or
 * leftover values. Results are read back as six numbers through at, or as pixels of a grid image
 * where the painting matters. Rows 3 and 4 hold the people and the sums per day; columns 1 and 2
 * hold the same for each employee.
 */
#include "SmYojituFixture.h"

#include "core/ColorUtils.h"
#include "core/Globals.h"
#include "platform/DialogService.h"

#include <QTabWidget>
#include <QToolButton>

namespace {

using Figures = std::array<double, 6>;

// The order is planned, actual and difference, for hours and then for wages. Six times -1 cannot
// be real figures, since -1 minus -1 would give a difference of 0, so a missing object is never
// mistaken for zeros.
Figures figuresOf(const TObjYojitu *o)
{
    if (!o)
        return {-1, -1, -1, -1, -1, -1};
    return {o->TotalTime, o->KTotalTime, o->TSai, o->Wages, o->KWages, o->WSai};
}

class SmYojituMatrixTest : public SmYojituFixture
{
protected:
    // The drop goes through the program's own connection, so it has to come before the base
    // class's TearDown. The pointer checks cover a test that ended before the program was up.
    void TearDown() override
    {
        // The memory table outlives the test's program; a test that spoiled
        // it takes it away.
        if (m_dropMemoryTable && dm1 && dm1->dbDatabase1)
            programSql(QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\mYojisai\""));
        SmYojituFixture::TearDown();
    }

    // Searches below the five header rows. The result is -1 for a code not listed, which the tests
    // use to show that someone is left out.
    int rowOf(const QString &code) const
    {
        TStrGridEx *g = screen()->StrGridEx3;
        for (int r = 5; r < g->RowCount(); ++r)
            if (g->Cells(TfmSmYojitu::ColCode, r) == code)
                return r;
        return -1;
    }

    // The day column of a day of May 2024.
    static int dayCol(int day) { return 2 + day; }

    // The overload below looks the row up by code on each call, so it stays right when a reload
    // moves the rows.
    Figures at(int col, int row) const { return figuresOf(screen()->matrixCell(col, row)); }
    Figures at(int col, const char *code) const { return at(col, rowOf(QString::fromLatin1(code))); }

    // Choosing a section starts the load, even if it is the one already shown; the default sets no
    // filter.
    void reload(const QString &section = QStringLiteral("<全部門>")) { chooseItem(screen()->ComboBox4, section); }

    // Set this before touching the table: TearDown also runs after a failed assertion, so the
    // clean-up is then certain.
    bool m_dropMemoryTable = false;
};

TEST_F(SmYojituMatrixTest, CellsHoldTheEmployeeDaysWithCountsAndSums)
{
    TfmSmYojitu *s = openScreen(2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->activePage(), 2);
    TStrGridEx *g = s->StrGridEx3;
    // Four employees in service, below five header rows; May has 31 days.
    ASSERT_EQ(g->RowCount(), 9);
    EXPECT_EQ(g->FixedRows(), 5);
    // Three leading columns plus 31 days: day 1 is in column 3 and day 31 in column 33.
    EXPECT_EQ(g->ColCount(), 34);
    EXPECT_EQ(fmAMain->panelText(2), QStringLiteral("4"));
    EXPECT_EQ(PeriodTexts[PeriodIndex::PlanActualFirstTab + 2], QStringLiteral("2024/05/01～2024/05/31"));
    EXPECT_EQ(g->Cells(dayCol(1), 0), QStringLiteral("2024/05/01"));
    EXPECT_EQ(g->Cells(dayCol(31), 0), QStringLiteral("2024/05/31"));
    // Only a calendar row with a true Holiday gives the mark; 05-04 has a row with FALSE and stays
    // empty.
    EXPECT_EQ(g->Cells(dayCol(3), 2), QStringLiteral("休"));
    EXPECT_EQ(g->Cells(dayCol(4), 2), QString());
    EXPECT_EQ(g->Cells(2, 0), QStringLiteral("時間"));
    EXPECT_EQ(g->Cells(0, 4), QStringLiteral("時間"));
    EXPECT_EQ(g->ColWidths(0), 80);
    EXPECT_EQ(g->RowHeights(0), 20);
    EXPECT_EQ(g->RowHeights(5), 43);
    const int e001 = rowOf(QStringLiteral("E001"));
    ASSERT_GE(e001, 5);
    EXPECT_EQ(g->Cells(0, e001), QStringLiteral("青木"));
    EXPECT_EQ(g->Cells(TfmSmYojitu::ColSex, e001), QStringLiteral("男"));
    EXPECT_EQ(g->Cells(TfmSmYojitu::ColBelongColor1, e001), QStringLiteral("16711680"));
    EXPECT_EQ(rowOf(QStringLiteral("E004")), -1); // retired

    // Every cell from row 3, columns 0 to 35, has figures.
    for (int r = 3; r < g->RowCount(); ++r)
        for (int c = 0; c < 36; ++c)
            ASSERT_TRUE(s->matrixCell(c, r)) << c << "," << r;

    EXPECT_EQ(at(dayCol(2), "E001"), (Figures {8, 7.5, -0.5, 8000, 7500, -500}));
    // The NULL actual hours of 05-03 are read as 0 here, which gives 0 - 4 = -4.
    EXPECT_EQ(at(dayCol(3), "E001"), (Figures {4, 0, -4, 4000, 0, -4000}));
    EXPECT_EQ(at(dayCol(5), "E001"), (Figures {0, 6, 6, 0, 6000, 6000}));
    EXPECT_EQ(at(dayCol(1), "E001"), (Figures {}));
    // Column 1 counts days: E001 has plans on the 2nd and 3rd and actual hours on the 2nd and 5th,
    // so 2 and 2. The wage places of a count stay 0.
    EXPECT_EQ(at(1, "E001"), (Figures {2, 2, 0, 0, 0, 0}));
    // Column 2 adds up the month: 8 + 4 = 12 planned, 7.5 + 6 = 13.5 actual.
    EXPECT_EQ(at(2, "E001"), (Figures {12, 13.5, 1.5, 12000, 13500, 1500}));
    EXPECT_EQ(at(2, "E003"), (Figures {3, 4, 1, 3000, 4200, 1200}));
    // An employee without rows gets zeros.
    for (int c = 1; c < 34; ++c)
        EXPECT_EQ(at(c, "E005"), (Figures {})) << c;
    // People and sums per day; a day with only actual hours counts toward
    // the actual people only; the retired employee's day counts nobody.
    EXPECT_EQ(at(dayCol(2), 3), (Figures {2, 2, 0, 0, 0, 0}));
    EXPECT_EQ(at(dayCol(2), 4), (Figures {13, 12.5, -0.5, 13000, 12500, -500}));
    // E001 and E003 are planned, but only E003 has actual hours: 2, 1 and -1.
    EXPECT_EQ(at(dayCol(3), 3), (Figures {2, 1, -1, 0, 0, 0}));
    EXPECT_EQ(at(dayCol(3), 4), (Figures {7, 4, -3, 7000, 4200, -2800}));
    EXPECT_EQ(at(dayCol(5), 3), (Figures {0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(at(dayCol(4), 3), (Figures {}));

    // One section.
    reload(QStringLiteral("本店"));
    // Five header rows plus E001, E002 and E005.
    EXPECT_EQ(g->RowCount(), 8);
    EXPECT_EQ(rowOf(QStringLiteral("E003")), -1);
    // Without E003 only the plan of E001 is left on this day. The sums of 05-02 do not change, as
    // both its employees belong to 本店.
    EXPECT_EQ(at(dayCol(3), 3), (Figures {1, 0, -1, 0, 0, 0}));
    EXPECT_EQ(at(dayCol(2), 4), (Figures {13, 12.5, -0.5, 13000, 12500, -500}));
}

TEST_F(SmYojituMatrixTest, AReloadShowsChangedPlansNeverStaleOrDoubled)
{
    TfmSmYojitu *s = openScreen(2);
    ASSERT_TRUE(s);
    // An update, a delete and an insert, made while the matrix already shows the old figures.
    programSql(QStringLiteral("UPDATE scheSpec SET TotalTime=10, Wages=10000 WHERE Date='2024-05-02' AND Code='E001'"));
    programSql(QStringLiteral("DELETE FROM scheSpec WHERE Date='2024-05-05' AND Code='E001'"));
    programSql(
        QStringLiteral("INSERT INTO scheSpec (Date, Code, TotalTime, Wages) VALUES ('2024-05-10', 'E005', 5, 5000)"));
    // The second pass changes no data. If a load added to the memory table instead of replacing
    // its rows, the planned 14 would become 28.
    for (int i = 0; i < 2; ++i) {
        reload();
        EXPECT_EQ(at(dayCol(2), "E001"), (Figures {10, 7.5, -2.5, 10000, 7500, -2500}));
        EXPECT_EQ(at(dayCol(5), "E001"), (Figures {}));
        EXPECT_EQ(at(dayCol(10), "E005"), (Figures {5, 0, -5, 5000, 0, -5000}));
        EXPECT_EQ(at(2, "E001"), (Figures {14, 7.5, -6.5, 14000, 7500, -6500}));
        EXPECT_EQ(at(dayCol(2), 4), (Figures {15, 12.5, -2.5, 15000, 12500, -2500}));
        EXPECT_EQ(at(dayCol(5), 3), (Figures {}));
    }
    // Another month through the stepper.
    s->DateTimePicker3->forwardButton()->click();
    EXPECT_TRUE(UpDownForward);
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/06/01～2024/06/30"));
    // June has 30 days, so the grid loses a column: 3 + 30 = 33.
    EXPECT_EQ(s->StrGridEx3->ColCount(), 33);
    EXPECT_EQ(at(dayCol(1), "E001"), (Figures {9, 9, 0, 9000, 9000, 0}));
    // May had figures in this same column, which must not linger.
    EXPECT_EQ(at(dayCol(2), "E001"), (Figures {}));
}

TEST_F(SmYojituMatrixTest, AFailedCopyShowsNoEarlierFigures)
{
    TfmSmYojitu *s = openScreen(2);
    ASSERT_TRUE(s);
    // Makes sure that there are earlier figures which could wrongly stay.
    ASSERT_EQ(at(dayCol(2), "E001")[0], 8);
    // A memory table the copy cannot fill (one row per day only), holding
    // figures of its own.
    m_dropMemoryTable = true;
    programSql(QStringLiteral("DROP TABLE \"\\MEMORY\\mYojisai\""));
    // The key is the date alone, and E001 and E002 both have figures on 05-02, so the copy runs
    // into a duplicate key.
    programSql(QStringLiteral("CREATE TABLE \"\\MEMORY\\mYojisai\" (\"Date\" DATE, \"Code\" VARCHAR(12), "
                              "\"TotalTime\" FLOAT, \"KTotalTime\" FLOAT, \"TSai\" FLOAT, \"Wages\" FLOAT, "
                              "\"KWages\" FLOAT, \"WSai\" FLOAT, PRIMARY KEY (\"Date\"))"));
    // E005 has no figures in the shop, so a 99 in the matrix could only come from this row.
    programSql(
        QStringLiteral("INSERT INTO \"\\MEMORY\\mYojisai\" VALUES ('2024-05-01', 'E005', 99, 99, 0, 99, 99, 0)"));
    m_responder->answer(Dialogs::mrOk);
    reload();
    EXPECT_EQ(m_responder->shown().size(), 1);
    EXPECT_FALSE(BusyFlag);
    // The staff stay, with nothing but zeros.
    ASSERT_EQ(s->StrGridEx3->RowCount(), 9);
    for (const char *code : {"E001", "E005"})
        for (int c = 1; c < 34; ++c)
            EXPECT_EQ(at(c, code), (Figures {})) << code << " " << c;
    EXPECT_EQ(at(dayCol(2), 4), (Figures {}));
    // Neither the planted row nor part of the failed copy may remain in the table.
    EXPECT_EQ(programScalar(QStringLiteral("SELECT COUNT(*) FROM \"\\MEMORY\\mYojisai\"")).toInt(), 0);
}

TEST_F(SmYojituMatrixTest, HoursOrWagesSwitchWithoutAQuery)
{
    TfmSmYojitu *s = openScreen(2);
    ASSERT_TRUE(s);
    TStrGridEx *g = s->StrGridEx3;
    const int e001 = rowOf(QStringLiteral("E001"));
    const QImage hours = shot(g);
    // Changed behind the screen's back: a switch that ran a query would show 1 where the loaded 8
    // is expected.
    programSql(QStringLiteral("UPDATE scheSpec SET TotalTime=1 WHERE Code='E001'"));
    chooseItem(s->ComboBox5, QStringLiteral("賃金"));
    EXPECT_TRUE(s->matrixShowsWages());
    EXPECT_EQ(g->Cells(2, 0), QStringLiteral("賃金"));
    EXPECT_EQ(g->Cells(0, 4), QStringLiteral("賃金"));
    // The figures are the loaded ones: no query ran.
    EXPECT_EQ(at(dayCol(2), e001), (Figures {8, 7.5, -0.5, 8000, 7500, -500}));
    const QImage wages = shot(g);
    // Day cells and month sums are painted from the other half of the figures, so their images
    // must differ.
    EXPECT_NE(hours.copy(g->CellRect(dayCol(2), e001)), wages.copy(g->CellRect(dayCol(2), e001)));
    EXPECT_NE(hours.copy(g->CellRect(2, e001)), wages.copy(g->CellRect(2, e001)));
    // Counts look the same either way.
    EXPECT_EQ(hours.copy(g->CellRect(1, e001)), wages.copy(g->CellRect(1, e001)));
    chooseItem(s->ComboBox5, QStringLiteral("時間"));
    // Compares the whole grid, so labels and cells must all return to their first state.
    EXPECT_EQ(shot(g), hours);
}

TEST_F(SmYojituMatrixTest, DifferencesAreColouredAndCellsWithoutFiguresPaintEmpty)
{
    // The image covers only the visible part of the grid, and the test reads as far right as the
    // column of day 20.
    TfmSmYojitu *s = openScreen(2, QSize(1600, 800));
    ASSERT_TRUE(s);
    TStrGridEx *g = s->StrGridEx3;
    // Red stands for a difference above zero and blue for one below. On 05-05 nobody was planned
    // and one person worked, +1; on 05-03 it is 1 against 2, -1. More than 3 matching pixels are
    // asked for, so a few stray ones do not pass.
    const QColor red(255, 0, 0), blue(0, 0, 255);
    QImage image = shot(g);
    const int e001 = rowOf(QStringLiteral("E001"));
    // Actual people over planned people on 05-05; under plan on 05-03.
    EXPECT_GT(pixelsIn(image, g, dayCol(5), 3, near(red)), 3);
    EXPECT_GT(pixelsIn(image, g, dayCol(3), 3, near(blue)), 3);
    EXPECT_GT(pixelsIn(image, g, dayCol(5), e001, near(red)), 3);
    EXPECT_GT(pixelsIn(image, g, dayCol(2), e001, near(blue)), 3);
    EXPECT_GT(pixelsIn(image, g, 2, e001, near(red)), 3);
    // Today's date column on the day colour's gradient in white.
    EXPECT_GT(pixelsIn(image, g, dayCol(20), 0, near(Qt::white)), 3);

    // A section without staff: five header rows and one empty row, no figures.
    reload(QStringLiteral("倉庫"));
    EXPECT_EQ(g->RowCount(), 6);
    EXPECT_EQ(g->FixedRows(), 5);
    EXPECT_EQ(fmAMain->panelText(2), QStringLiteral("0"));
    for (int r = 3; r < 6; ++r)
        for (int c = 0; c < 36; ++c)
            EXPECT_FALSE(s->matrixCell(c, r));
    // Only the data row is blank; the header rows keep their labels.
    EXPECT_EQ(g->Rows(5), QStringList(g->ColCount(), QString()));
    EXPECT_EQ(g->Cells(0, 3), QStringLiteral("人数"));
    // The earlier image is a copy from before the reload, so a new one is needed.
    image = shot(g);
    // The background is worked out from the grid's own border colour. The checks below count the
    // pixels that differ from it, so zero means that nothing is drawn inside the cell.
    const QColor blended = toQColor(BlendColor(150, clWhite, g->FixBorderColor()));
    EXPECT_EQ(pixelsIn(image, g, dayCol(2), 3, [&](const QColor &c) { return c != blended; }), 0);
    EXPECT_EQ(pixelsIn(image, g, dayCol(2), 4, [&](const QColor &c) { return c != blended; }), 0);
    EXPECT_EQ(pixelsIn(image, g, dayCol(2), 5, [](const QColor &c) { return c != QColor(Qt::white); }), 0);
    // The first employee's belong colours do not stay on the empty row.
    EXPECT_EQ(pixelsIn(image, g, 0, 5, [&](const QColor &c) { return c != blended; }), 0);
    // And back.
    reload();
    EXPECT_EQ(g->RowCount(), 9);
    EXPECT_EQ(at(dayCol(2), "E001")[0], 8);
}

} // namespace
