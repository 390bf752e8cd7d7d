/*
 * Runs the grid and combo box helpers on live widgets and reads back column properties, cell texts
 * and painted pixels. The hour captions and the year list depend on shared state, the opened
 * settings and the clock, so the tests that set these close or reset them afterwards. The table
 * test fills its list from a small database in a temporary directory.
 */
#include "GridTestSupport.h"

#include "controls/GridUtils.h"
#include "core/BasicInfSource.h"
#include "core/ColorUtils.h"
#include "platform/Clock.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"

#include <QComboBox>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(GridUtils, ColourSchemeAndQuarterBands)
{
    ShownGrid s;
    TStrGridEx *g = s.grid;
    SetGridColorScheme(g, 0xFF0000);
    EXPECT_EQ(g->FixBorderColor(), 0xFF0000);
    EXPECT_EQ(g->FixedColor(), 0xAF0000);
    EXPECT_EQ(g->Color(), clWhite);

    g->setColCount(120);
    SetQuarterBandColors(g, clAqua);
    int coloured = 0;
    // 120 columns make 30 groups of four. Each group has one colour and half of them are aqua,
    // hence 15.
    for (int i = 0; i < 120; i += 4) {
        const TGridColumn *c = g->GridColumns()->GetItem(i);
        // The text takes the colour of its background, so it does not show.
        EXPECT_EQ(c->Font().color, c->Color());
        for (int k = 1; k < 4; ++k)
            EXPECT_EQ(g->GridColumns()->GetItem(i + k)->Color(), c->Color());
        coloured += c->Color() == clAqua;
    }
    EXPECT_EQ(coloured, 15);
    EXPECT_EQ(g->GridColumns()->GetItem(0)->Color(), clAqua);
    EXPECT_EQ(g->GridColumns()->GetItem(4)->Color(), clWhite);
}

TEST(GridUtils, GradientCellFadesUpward)
{
    QImage img(20, 40, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        DrawGradientCell(p, QRect(0, 0, 20, 40), clBlue);
    }
    EXPECT_EQ(fromQColor(QColor(img.pixel(5, 39))), clBlue);
    EXPECT_EQ(fromQColor(QColor(img.pixel(5, 0))), BlendColor(75, clWhite, clBlue));
    // Through the grid's canvas while it paints.
    ShownGrid s;
    s.grid->OnDrawCell = [](TStrGridEx *g, QPainter &, int c, int r, const QRect &rect, TGridDrawState) {
        if (c == 2 && r == 2)
            DrawGradientCell(g, rect, clRed);
    };
    // QRect::bottomLeft lies inside the rectangle, on the last pixel row, where the gradient has
    // its full colour.
    const QRect cell = s.grid->CellRect(2, 2);
    EXPECT_EQ(s.pixel(s.image(), cell.bottomLeft() + QPoint(3, 0)), clRed);
}

TEST(GridUtils, HourCaptions)
{
    ShownGrid s;
    TStrGridEx *g = s.grid;
    g->setColCount(30);
    TBasicInf settings{};
    settings.Starttime = 8;
    settings.Later = true;
    BasicInfSource::open(settings);
    InitHourHeaderGrid(g);
    // With Later set the hours wrap at 24: column 15 is 8 + 15 = 23, column 16 would be 24 and
    // shows 0, column 29 is 37 - 24 = 13.
    EXPECT_EQ(g->GridColumns()->GetItem(0)->Caption(), QStringLiteral("8"));
    EXPECT_EQ(g->GridColumns()->GetItem(15)->Caption(), QStringLiteral("23"));
    EXPECT_EQ(g->GridColumns()->GetItem(16)->Caption(), QStringLiteral("0"));
    EXPECT_EQ(g->GridColumns()->GetItem(29)->Caption(), QStringLiteral("13"));
    EXPECT_EQ(g->GridColumns()->GetItem(3)->FixCellFont().font.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(g->GridColumns()->GetItem(3)->FixCellFont().font.pointSize(), 9);

    settings.Later = false;
    BasicInfSource::open(settings);
    SetHourCaptions(g, 2); // the columns past the last are left alone
    // Counting now starts at column 2 and runs on past 24, so column 29 shows 8 + 27 = 35.
    EXPECT_EQ(g->GridColumns()->GetItem(2)->Caption(), QStringLiteral("8"));
    EXPECT_EQ(g->GridColumns()->GetItem(29)->Caption(), QStringLiteral("35"));
    BasicInfSource::close();
    SetHourCaptions(g, 0);
    EXPECT_EQ(g->GridColumns()->GetItem(5)->Caption(), QStringLiteral("5"));
}

TEST(GridUtils, RowChoresAndPeaks)
{
    ShownGrid s;
    TStrGridEx *g = s.grid;
    g->setColCount(3);
    g->setRowCount(6);
    const char *rows[6][3] = {{"", "", ""}, {"1", "80", "70"}, {"2", "80", "71"},
                              {"70", "5", "0"}, {"80", "80", "3"}, {"x", "16", "-1"}};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c)
            g->setCells(c, r, QString::fromLatin1(rows[r][c]));
    EXPECT_EQ(MaxWorkCellsInColumn(g), 3);
    // The peak is the best single column, not a total: 80 stands three times in column 1 and once
    // in column 0, which gives 3.
    EXPECT_EQ(MaxCodeCellsInColumn(g, 80), 3);
    // Column 2 holds a 0, yet code 0 counts nothing.
    EXPECT_EQ(MaxCodeCellsInColumn(g, 0), 0);
    EXPECT_EQ(MaxCodeCellsInColumn(g, 99), 0);

    // The rows in between move down one, so "1" goes to row 2 and "2" to row 3, where the later
    // checks find it.
    MoveGridRow(g, 5, 1);
    EXPECT_EQ(g->Cells(0, 1), QStringLiteral("x"));
    EXPECT_EQ(g->Cells(0, 2), QStringLiteral("1"));
    g->setCells(7, 4, QStringLiteral("hidden"));
    ClearGridRows(g, 4);
    EXPECT_EQ(g->Cells(1, 4), QString());
    EXPECT_EQ(g->Cells(0, 5), QString());
    EXPECT_EQ(g->Cells(0, 3), QStringLiteral("2"));
    ClearGridRows(g, 40); // beyond the last row: nothing
    EXPECT_EQ(g->Cells(0, 3), QStringLiteral("2"));
}

TEST(GridUtils, FillColumnListFromTable)
{
    // Declared first so that it is destroyed last, after the table, query and database using its
    // files.
    QTemporaryDir dir;
    DbSession session(QStringLiteral("gridutils"));
    DbDatabase db(&session, QStringLiteral("gridutilsdb"));
    db.setDirectory(dir.filePath(QStringLiteral("db")));
    db.open();
    DbQuery q(&db);
    q.setSqlText(QStringLiteral("CREATE TABLE \"clsSection\"(\"ID\" INTEGER,\"Name\" VARCHAR(20),PRIMARY KEY (\"ID\"))"));
    q.execSql();
    q.setSqlText(QStringLiteral("INSERT INTO clsSection(ID, Name) VALUES (2, '厨房'), (1, 'ホール'), (3, NULL)"));
    q.execSql();
    DbTable table(&db, QStringLiteral("clsSection"));
    table.open();

    ShownGrid s;
    s.grid->GridColumns()->GetItem(2)->setListStrings({QStringLiteral("old")});
    FillColumnList(s.grid, 2, &table, QStringLiteral("Name"));
    // Names come in key order 1, 2, 3 rather than insertion order, and the NULL name still takes a
    // place, as an empty string.
    EXPECT_EQ(s.grid->GridColumns()->GetItem(2)->ListStrings(),
              (QStringList{QStringLiteral("ホール"), QStringLiteral("厨房"), QString()}));
}

TEST(GridUtils, ComboHelpers)
{
    Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
    QComboBox years;
    FillYearCombo(&years);
    // Five years back to one year ahead of 2024.
    ASSERT_EQ(years.count(), 7);
    EXPECT_EQ(years.itemText(0), QStringLiteral("2019"));
    EXPECT_EQ(years.itemText(6), QStringLiteral("2025"));
    Clock::reset();

    QComboBox history;
    history.setEditable(true);
    for (int i = 0; i < 16; ++i)
        history.addItem(QStringLiteral("h%1").arg(i));
    history.setEditText(QStringLiteral("h2"));
    PushComboHistory(&history);
    // A text already listed moves to the front instead of being added twice: h0 and h1 shift down
    // one and h3 keeps index 3.
    EXPECT_EQ(history.count(), 16);
    EXPECT_EQ(history.itemText(0), QStringLiteral("h2"));
    EXPECT_EQ(history.itemText(1), QStringLiteral("h0"));
    EXPECT_EQ(history.itemText(3), QStringLiteral("h3"));
    history.setEditText(QStringLiteral("new"));
    PushComboHistory(&history);
    EXPECT_EQ(history.count(), 16);
    EXPECT_EQ(history.itemText(0), QStringLiteral("new"));
    EXPECT_EQ(history.findText(QStringLiteral("h15")), -1); // the 17th is dropped
}
