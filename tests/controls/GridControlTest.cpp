/*
 * Drives a TStrGridEx as a screen would, through its setters, simulated mouse and keyboard input
 * and repaints, then checks cell contents, the current cell, fired events and painted pixels.
 * Nearly all tests build their own ShownGrid, whose grid starts at 4 by 4 with one fixed row and
 * column and the current cell at (1, 1). Handlers are lambdas that capture locals by reference, so
 * they must not run after those locals are gone. Painting is checked on images taken after the
 * change under test, and the last test scripts the answers to the error boxes it provokes.
 */
#include "GridTestSupport.h"

#include "controls/StrGridExEditor.h"
#include "platform/Exceptions.h"
#include "support/ScriptedResponder.h"

#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

TEST(GridControl, NewGridAndColumnsFollowColCount)
{
    ShownGrid s;
    TStrGridEx *g = s.grid;
    EXPECT_EQ(g->ColCount(), 4);
    EXPECT_EQ(g->RowCount(), 4);
    EXPECT_EQ(g->DefaultRowHeight(), 20);
    EXPECT_EQ(g->FixedColor(), clGray);
    EXPECT_EQ(g->GridColumns()->Count(), 4);
    EXPECT_FALSE(g->Options() & goFixedVertLine);
    EXPECT_FALSE(g->Options() & goFixedHorzLine);
    EXPECT_FALSE(g->EditorMode());

    // Colour and font are changed before the count is raised, because the added columns 4 to 6 are
    // expected to take them over from the grid.
    g->setColor(0x00E0FF);
    GridFont font = g->Font();
    font.color = clMaroon;
    g->setFont(font);
    g->setColCount(7);
    ASSERT_EQ(g->GridColumns()->Count(), 7);
    for (int i = 4; i < 7; ++i) {
        const TGridColumn *c = g->GridColumns()->GetItem(i);
        EXPECT_EQ(c->Width(), 64);
        EXPECT_EQ(g->ColWidths(i), 64);
        EXPECT_EQ(c->Color(), 0x00E0FF);
        EXPECT_EQ(c->Font().color, clMaroon);
        EXPECT_EQ(c->FixCellFont(), c->Font());
        EXPECT_EQ(c->Alignment(), taRightJustify);
        EXPECT_EQ(c->ButtonStyle(), cbsSimple);
        EXPECT_EQ(c->DropDownCount(), 30);
        EXPECT_EQ(c->CalColors().TitleBackColor, clActiveCaption);
    }
    // Removing the last column lowers ColCount; adding one raises it.
    g->GridColumns()->Delete(6);
    EXPECT_EQ(g->ColCount(), 6);
    g->GridColumns()->Add();
    EXPECT_EQ(g->ColCount(), 7);
    // Lowering the count drops the surplus column objects too, leaving indexes 0 and 1 valid;
    // asking for index 2 throws instead of returning null.
    g->setColCount(2);
    EXPECT_EQ(g->GridColumns()->Count(), 2);
    EXPECT_THROW(g->GridColumns()->GetItem(2), Exception);

    TGridColumn *c = g->GridColumns()->GetItem(1);
    // Setting the button style also overwrites the data type: spin makes it integer, and list
    // turns it back to string.
    c->setButtonStyle(cbsSpin);
    EXPECT_EQ(c->DataType(), dtInteger);
    c->setButtonStyle(cbsList);
    EXPECT_EQ(c->DataType(), dtString);
    // An empty caption is kept as a single space, so reading it back does not return what was set.
    c->setCaption(QString());
    EXPECT_EQ(c->Caption(), QStringLiteral(" "));
    c->setWidth(90);
    EXPECT_EQ(g->ColWidths(1), 90);
}

TEST(GridControl, HiddenCellsSurviveCountChanges)
{
    ShownGrid s;
    TStrGridEx *g = s.grid;
    int marker = 0;
    // Columns 10 and 11 lie outside the 4 columns of the grid. Writing there is allowed, and the
    // value is kept until the count grows far enough to show it.
    g->setCells(10, 2, QStringLiteral("hidden"));
    g->setObjects(11, 2, &marker);
    g->setCells(3, 3, QStringLiteral("last"));
    // Shrinking to 2 by 2 also pushes cell (3, 3) out of range; its text must be back once the
    // grid grows to 12 by 5.
    g->setColCount(2);
    g->setRowCount(2);
    EXPECT_EQ(g->Cells(10, 2), QStringLiteral("hidden"));
    g->setColCount(12);
    g->setRowCount(5);
    EXPECT_EQ(g->Cells(10, 2), QStringLiteral("hidden"));
    EXPECT_EQ(g->objectAt<int>(11, 2), &marker);
    EXPECT_EQ(g->Cells(3, 3), QStringLiteral("last"));
    // A row list is as long as the current column count, here 12, not as long as the furthest
    // stored cell.
    EXPECT_EQ(g->Rows(2).size(), 12);

    // A row assigned from another grid brings its hidden cells along.
    ShownGrid other;
    other.grid->assignRow(1, *g, 2);
    EXPECT_EQ(other.grid->Cells(10, 1), QStringLiteral("hidden"));
    EXPECT_EQ(other.grid->objectAt<int>(11, 1), &marker);
}

TEST(GridControl, MoveRowShiftsRowsBetween)
{
    ShownGrid s;
    TStrGridEx *g = s.grid;
    g->setRowCount(6);
    int objects[6];
    for (int r = 0; r < 6; ++r) {
        g->setCells(1, r, QString::number(r));
        // Column 8 is outside the visible columns, so this text shows whether hidden cells travel
        // with their row.
        g->setCells(8, r, QStringLiteral("h%1").arg(r));
        g->setObjects(0, r, &objects[r]);
    }
    g->setRowHeights(1, 33);
    // Row 1 is taken out and put back at index 4, so old rows 2, 3 and 4 each move up by one and
    // row 5 stays. Texts, objects and the row height of 33 go along.
    g->MoveRow(1, 4);
    const char *expected[] = {"0", "2", "3", "4", "1", "5"};
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(g->Cells(1, r), QString::fromLatin1(expected[r])) << r;
    EXPECT_EQ(g->Cells(8, 4), QStringLiteral("h1"));
    EXPECT_EQ(g->objectAt<int>(0, 4), &objects[1]);
    EXPECT_EQ(g->RowHeights(4), 33);
    // The opposite move must restore the original order exactly.
    g->MoveRow(4, 1);
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(g->Cells(1, r), QString::number(r));
}

TEST(GridControl, SelectionVetoMouseToCellAndTopLeft)
{
    ShownGrid s(QSize(300, 120));
    TStrGridEx *g = s.grid;
    g->setRowCount(30);
    g->setColCount(10);
    // A width of -1 hides the column: its cell rectangle is empty, and a point just inside column
    // 3 must still map to 3 and not to the hidden 2.
    g->setColWidths(2, -1); // hidden
    int c, r;
    const QRect third = g->CellRect(3, 1);
    EXPECT_TRUE(g->CellRect(2, 1).isEmpty());
    g->MouseToCell(third.left() + 1, third.top() + 1, c, r);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(r, 1);
    // A point left of the grid yields column -1, so callers have to check the result before using
    // it as an index.
    g->MouseToCell(-5, 3, c, r);
    EXPECT_EQ(c, -1);

    // The handler reads this variable by reference, so changing it between the two identical
    // clicks switches from refusing the move to allowing it.
    bool allow = false;
    g->OnSelectCell = [&](TStrGridEx *, int, int, bool &canSelect) { canSelect = allow; };
    s.click(3, 2);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 1);
    allow = true;
    s.click(3, 2);
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 2);

    int topLeftCalls = 0;
    g->OnTopLeftChanged = [&](TStrGridEx *) { ++topLeftCalls; };
    // TopRow and the scroll bar mirror each other in units of rows, fixed row included: row 5
    // gives value 5, and setting the bar to 7 gives row 7. Either way the event fires once per
    // change, without an echo from the other side.
    g->setTopRow(5);
    EXPECT_EQ(topLeftCalls, 1);
    EXPECT_EQ(g->TopRow(), 5);
    EXPECT_EQ(g->verticalScrollBar()->value(), 5);
    g->verticalScrollBar()->setValue(7);
    EXPECT_EQ(g->TopRow(), 7);
    EXPECT_EQ(topLeftCalls, 2);
    // Moving the current cell below the visible rows scrolls it into view.
    g->setRow(29);
    EXPECT_FALSE(g->CellRect(3, 29).isEmpty());
    EXPECT_GT(g->TopRow(), 7);

    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(g->Row(), 28);
    // Shift keeps row 28 as the anchor and extends to row 29. The rectangle lists left, top, right
    // and bottom, so it covers column 3 in both rows.
    QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g->Selection(), (TGridRect{3, 28, 3, 29}));
}

// A key that moves the current cell fires OnClick once, as a mouse click
// does; a key that moves nothing, or a move the screen refuses, fires none.
TEST(GridControl, KeyMovesOfTheCurrentCellCountAsClicks)
{
    ShownGrid s(QSize(300, 120));
    TStrGridEx *g = s.grid;
    g->setColCount(5);
    g->setRowCount(20);
    g->setOptions(g->Options() | goTabs | goEditing);
    int clicks = 0;
    QPoint clickedAt;
    g->OnClick = [&](TStrGridEx *grid) {
        ++clicks;
        // The position is recorded inside the handler, which shows that the current cell has
        // already moved when OnClick fires.
        clickedAt = QPoint(grid->Col(), grid->Row());
    };
    g->setFocus();

    // Read from the laid-out grid rather than fixed, because it depends on how many rows fit; at
    // least 1, so that a page key is expected to move.
    const int page = std::max(1, g->VisibleRowCount());
    // The cases form one walk: each key starts from the cell the previous one reached, so
    // reordering or removing a row changes the expectations after it. F2 comes last because it
    // leaves the editor open for the step that follows the table.
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QPoint to; // the current cell (col, row) after the key
        int clicks;
    };
    const Case cases[] = {
        {Qt::Key_Down, Qt::NoModifier, {1, 2}, 1},
        {Qt::Key_Right, Qt::NoModifier, {2, 2}, 1},
        {Qt::Key_Up, Qt::NoModifier, {2, 1}, 1},
        {Qt::Key_Up, Qt::NoModifier, {2, 1}, 0}, // already on the first data row
        {Qt::Key_Left, Qt::NoModifier, {1, 1}, 1},
        {Qt::Key_Left, Qt::NoModifier, {1, 1}, 0},
        {Qt::Key_End, Qt::NoModifier, {4, 1}, 1},
        {Qt::Key_Home, Qt::NoModifier, {1, 1}, 1},
        {Qt::Key_Tab, Qt::NoModifier, {2, 1}, 1},
        {Qt::Key_Backtab, Qt::ShiftModifier, {1, 1}, 1},
        {Qt::Key_PageDown, Qt::NoModifier, {1, 1 + page}, 1},
        {Qt::Key_End, Qt::ControlModifier, {4, 19}, 1},
        {Qt::Key_PageUp, Qt::NoModifier, {4, 19 - page}, 1},
        {Qt::Key_Home, Qt::ControlModifier, {1, 1}, 1},
        {Qt::Key_F2, Qt::NoModifier, {1, 1}, 0},
    };
    for (const Case &c : cases) {
        clicks = 0;
        QTest::keyClick(g, c.key, c.mods);
        EXPECT_EQ(QPoint(g->Col(), g->Row()), c.to) << c.key;
        EXPECT_EQ(clicks, c.clicks) << c.key;
        if (c.clicks) {
            EXPECT_EQ(clickedAt, c.to) << c.key;
        }
    }

    // With the editor open (F2 above), Down reaches the grid and still counts once.
    ASSERT_TRUE(g->EditorMode());
    clicks = 0;
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Down);
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(clicks, 1);
    // The editor is closed and focus handed back so that the next key press is handled by the grid
    // itself.
    g->HideEditor();
    g->setFocus();

    // A move the screen refuses leaves the cell and fires nothing.
    g->OnSelectCell = [](TStrGridEx *, int, int, bool &canSelect) { canSelect = false; };
    clicks = 0;
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(clicks, 0);
}

// Changing the fixed columns or rows starts the grid at its first scrollable
// cell: a grid whose fixed column is removed shows column 0, not column 1.
TEST(GridControl, ChangingFixedColsAndRowsStartsAtTheFirstCell)
{
    ShownGrid s(QSize(300, 120));
    TStrGridEx *g = s.grid;
    g->setColCount(10);
    g->setRowCount(3);
    // With nothing fixed, scrolling, the current cell and the pixel origin must all restart at (0,
    // 0); otherwise the former fixed column and row would stay scrolled out of view.
    g->setFixedRows(0);
    g->setFixedCols(0);
    EXPECT_EQ(g->LeftCol(), 0);
    EXPECT_EQ(g->TopRow(), 0);
    EXPECT_EQ(g->Col(), 0);
    EXPECT_EQ(g->Row(), 0);
    EXPECT_EQ(g->CellRect(0, 0).left(), 0);

    // From a scrolled position with a range selected, new fixed columns and
    // rows put the top-left and the current cell right after them.
    g->setRowCount(30);
    g->setTopRow(10);
    // A range from (4, 12) to (6, 14) collapses to the single cell (2, 1), the first one after two
    // fixed columns and one fixed row.
    g->setSelection(TGridRect{4, 12, 6, 14});
    g->setFixedCols(2);
    g->setFixedRows(1);
    EXPECT_EQ(g->LeftCol(), 2);
    EXPECT_EQ(g->TopRow(), 1);
    EXPECT_EQ(g->Selection(), (TGridRect{2, 1, 2, 1}));
    EXPECT_EQ(g->verticalScrollBar()->value(), 1);
}

// A small grid whose current cell is set before it is laid out (as screens
// do while they build themselves) shows its first column once it has room,
// instead of staying scrolled with a blank strip at its right.
TEST(GridControl, CellSetBeforeLayoutScrollsBackWhenTheGridGetsRoom)
{
    QWidget window;
    window.setGeometry(10, 10, 500, 200);
    auto *g = new TStrGridEx(&window);
    g->setColCount(6);
    g->setRowCount(2);
    g->setFixedRows(0);
    g->setFixedCols(0);
    for (int c = 0; c < 6; ++c)
        g->GridColumns()->GetItem(c)->setWidth(64);
    g->setScrollBars(ssNone);
    g->setRow(1);
    g->setCol(3);
    EXPECT_GT(g->LeftCol(), 0); // no room yet
    // Six columns of 64 pixels need 384 plus their lines, and this gives 404, so all of them fit
    // and no scroll offset is justified any more. The current cell must stay at column 3 while the
    // view moves back.
    g->setGeometry(0, 0, 6 * 66 + 8, 2 * 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(g->LeftCol(), 0);
    EXPECT_EQ(g->TopRow(), 0);
    EXPECT_EQ(g->CellRect(0, 0).left(), 0);
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 1);

    // A grid with more columns than room keeps the scroll the user chose.
    g->setColCount(20);
    for (int c = 6; c < 20; ++c)
        g->GridColumns()->GetItem(c)->setWidth(64);
    g->setLeftCol(5);
    // From column 5 on, 15 columns of 64 pixels still need 960, far more than the grid is wide, so
    // resizing leaves no blank strip to fill and must not touch LeftCol.
    g->resize(g->width() - 10, g->height());
    EXPECT_EQ(g->LeftCol(), 5);
}

TEST(GridControl, CheckBoxCellsToggleByClick)
{
    ShownGrid s;
    TStrGridEx *g = s.grid;
    g->GridColumns()->GetItem(2)->setButtonStyle(cbsCheckBox);
    g->GridColumns()->GetItem(2)->setCanEdit(false); // does not stop the toggle
    std::vector<std::tuple<int, int, bool>> calls;
    g->OnCheckCellClick = [&](TStrGridEx *, int c, int r, bool check) { calls.emplace_back(c, r, check); };

    const QRect cell = g->CellRect(2, 2);
    // Takes a fresh image on each call and counts the dark pixels within the cell, so the tick can
    // be detected without knowing its exact shape.
    const auto blackPixels = [&] {
        const QImage img = s.image();
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                n += qGray(img.pixel(x, y)) < 60;
        return n;
    };
    const int before = blackPixels();
    s.click(2, 2);
    // Checked is stored as the text -1 and unchecked as 0; the cell starts empty, which counts as
    // unchecked.
    EXPECT_EQ(g->Cells(2, 2), QStringLiteral("-1"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(2, 2, true));
    EXPECT_EQ(g->Col(), 1); // the current cell does not move
    EXPECT_EQ(g->Row(), 1);
    EXPECT_GT(blackPixels(), before + 5); // the tick is painted

    // Waits past the double-click interval so that the second click counts as a separate click and
    // not as the second half of a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    s.click(2, 2);
    EXPECT_EQ(g->Cells(2, 2), QStringLiteral("0"));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], std::make_tuple(2, 2, false));
    // Clearing the box must remove the whole tick, which brings the count back to its starting
    // value.
    EXPECT_EQ(blackPixels(), before);
}

TEST(GridControl, StripedRowsUseStripeColour)
{
    ShownGrid s;
    TStrGridEx *g = s.grid;
    g->setRowCount(7);
    for (int i = 0; i < 4; ++i)
        g->GridColumns()->GetItem(i)->setColor(clRed);
    // The striped style overrides the red column colours, which must reappear once the normal
    // style is set again. Stripes count from the first row after the fixed one: row 1 gives 0 % 2
    // and is white, row 2 gives 1 % 2 and is yellow.
    g->setGridStyle(mgsStriped);
    g->setStripeColor(clYellow);
    g->setColor(clWhite);
    const QImage img = s.image();
    for (int r = 1; r < 7; ++r) {
        const QPoint p = g->CellRect(3, r).topLeft() + QPoint(3, 3);
        EXPECT_EQ(s.pixel(img, p), (r - 1) % 2 ? clYellow : clWhite) << "row " << r;
    }
    g->setGridStyle(mgsNormal);
    EXPECT_EQ(s.pixel(s.image(), g->CellRect(3, 2).topLeft() + QPoint(3, 3)), clRed);
}

TEST(GridControl, FixedCellGradients)
{
    const TColor b = RGB(0, 160, 64);
    const TColor f = clGray;
    // Index of the gradient line a painted colour belongs to, -1 for none.
    const auto lineOf = [](TColor painted, TColor from, TColor to, int base, int step) {
        for (int i = 0; i < 10; ++i)
            if (MixColors(base + step * i, from, to) == painted)
                return i;
        return -1;
    };
    // One sampled pixel with the ramp it should belong to. Where from and to are the same colour,
    // the probe only checks for a flat area. Ten lines squeezed into the 5-row band put about two
    // on each row, which is why ranges such as 7 to 9 are accepted.
    struct Probe {
        TGradationStyle style;
        int col, row;
        bool fromBottomRight;
        QPoint offset;
        TColor from, to;
        int base, step;
        int minLine, maxLine; // accepted line indexes (stretching picks the rows)
    };
    const TColor w = clWhite;
    const Probe probes[] = {
        {gdNormal, 1, 0, false, {5, 3}, b, b, 0, 0, 0, 9},
        {gdSimple, 1, 0, false, {5, 1}, w, b, 75, 20, 0, 0},       // pale at the top
        {gdSimple, 1, 0, true, {-5, 0}, w, b, 75, 20, 9, 9},       // full colour at the bottom
        {gdSimple, 0, 2, false, {5, 5}, w, b, 150, 0, 0, 9},       // side cell: one blend
        {gdRoundRect, 1, 0, false, {5, 3}, b, b, 0, 0, 0, 9},      // above the 5-row band
        {gdRoundRect, 1, 0, true, {-5, 0}, b, f, 0, 10, 7, 9},     // bottom of the band
        {gdRoundRect, 1, 0, true, {-5, -4}, b, f, 0, 10, 0, 2},    // top of the band
        {gdGradRect, 1, 0, true, {-5, 0}, b, f, 0, 15, 7, 9},
        {gdGradRect, 1, 0, true, {-5, -9}, b, f, 0, 15, 0, 2},
        {gdGradRect, 1, 0, false, {5, 3}, b, b, 0, 0, 0, 9},
        {gdGradRect, 0, 2, true, {0, -5}, b, f, 0, 15, 7, 9},      // right edge of a side cell
        {gdGradRect, 0, 2, true, {-2, -5}, b, f, 0, 15, 0, 2},
        {gdGradRect, 0, 2, false, {5, 5}, b, b, 0, 0, 0, 9},
    };
    for (const Probe &p : probes) {
        // A new grid for each probe keeps the style of one from affecting the next.
        ShownGrid s;
        s.grid->setFixBorderColor(b);
        s.grid->setGradationStyle(p.style);
        const QRect rect = s.grid->CellRect(p.col, p.row);
        // Offsets from the bottom right are zero or negative, since that corner is itself the last
        // pixel of the cell. An unmatched colour gives line -1, which fails the lower bound.
        const QPoint at = p.fromBottomRight ? rect.bottomRight() + p.offset : rect.topLeft() + p.offset;
        const int line = lineOf(s.pixel(s.image(), at), p.from, p.to, p.base, p.step);
        EXPECT_GE(line, p.minLine) << "style " << p.style << " at " << at.x() << "," << at.y();
        EXPECT_LE(line, p.maxLine) << "style " << p.style << " at " << at.x() << "," << at.y();
    }
    // The 3D edge: a white line along the left and top of a fixed cell.
    ShownGrid s;
    s.grid->setFixBorderColor(b);
    const QRect rect = s.grid->CellRect(2, 0);
    EXPECT_EQ(s.pixel(s.image(), rect.topLeft() + QPoint(0, 5)), clWhite);
    // With the 3D edge off, the same pixel shows the border colour instead of white.
    s.grid->setCtl3D(false);
    EXPECT_EQ(s.pixel(s.image(), rect.topLeft() + QPoint(0, 5)), b);
}

TEST(GridControl, HeaderCaptionAutoNumberAndMaskPaintLikeTheirTexts)
{
    // Each pair must paint identically: the grid's substitutions versus the
    // plain texts they stand for.
    ShownGrid a;
    ShownGrid b;
    // Auto numbering replaces whatever the fixed column holds: zz and yy must paint as 1 and 2,
    // and the empty row 3 must paint as 3.
    a.grid->setFixAutoNum(true);
    a.grid->setCells(0, 1, QStringLiteral("zz"));
    b.grid->setCells(0, 1, QStringLiteral("1"));
    a.grid->setCells(0, 2, QStringLiteral("yy"));
    b.grid->setCells(0, 2, QStringLiteral("2"));
    b.grid->setCells(0, 3, QStringLiteral("3"));
    a.grid->GridColumns()->GetItem(1)->setCaption(QStringLiteral("名前"));
    b.grid->setCells(1, 0, QStringLiteral("名前"));
    // Text in the header cell wins over the column caption, so this caption must not appear;
    // column 1, whose header cell is empty, does show its caption.
    a.grid->GridColumns()->GetItem(2)->setCaption(QStringLiteral("unused"));
    a.grid->setCells(2, 0, QStringLiteral("見出し"));
    b.grid->setCells(2, 0, QStringLiteral("見出し"));
    a.grid->GridColumns()->GetItem(3)->setDisplayMask(QStringLiteral("#,###"));
    a.grid->setCells(3, 2, QStringLiteral("1234.5"));
    b.grid->setCells(3, 2, QStringLiteral("1,235"));
    // Focus is dropped in both grids so that a focus mark in one of them cannot count as a
    // difference.
    a.grid->clearFocus();
    b.grid->clearFocus();
    {
        const QImage ia = a.image(), ib = b.image();
        // Grows into the bounding box of all differing pixels and stays null when the images are
        // equal; a failure then prints where to look.
        QRect diff;
        for (int y = 0; y < ia.height(); ++y)
            for (int x = 0; x < ia.width(); ++x)
                if (ia.pixel(x, y) != ib.pixel(x, y))
                    diff |= QRect(x, y, 1, 1);
        EXPECT_TRUE(diff.isNull()) << diff.x() << "," << diff.y() << " " << diff.width() << "x" << diff.height();
    }

    // Counter-check: a different value must give a different image, or the comparison above would
    // prove nothing.
    a.grid->setCells(3, 2, QStringLiteral("999"));
    EXPECT_NE(a.image(), b.image());
}

TEST(GridControl, DisplayMaskFormatting)
{
    struct Case {
        const char *text;
        const char *mask;
        const char *shown;
    };
    // Covers rounding halves upwards (1234.5 gives 1,235), a zero that # leaves blank, and an
    // empty or blank zero section. Texts that are not numbers, such as a lone minus or 1.2.3, come
    // back unchanged. The last two are edit masks: one upper-cases and inserts the hyphen, the
    // other takes text that already contains it.
    const Case cases[] = {
        {"1234.5", "#,###", "1,235"},  {"0", "#,###", ""},          {"2", "#0.00h", "2.00h"},
        {"-3.456", "#0.00h", "-3.46h"}, {"0", "0.00;; ", " "},       {"+7", "0.0", "7.0"},
        {"-", "#,###", "-"},            {"1.2.3", "#,###", "1.2.3"}, {"ab12", ">LL-00;0;_", "AB-12"},
        {"03-1234", "00-0000;1;_", "03-1234"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TStrGridEx::FormatCellText(QString::fromUtf8(c.text), QString::fromUtf8(c.mask)),
                  QString::fromUtf8(c.shown))
            << c.text << " " << c.mask;
}

TEST(GridControl, DrawCellHookPaintsOverEveryCell)
{
    ShownGrid s;
    TStrGridEx *g = s.grid;
    int calls = 0;
    g->OnDrawCell = [&](TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect, TGridDrawState state) {
        ++calls;
        // Canvas points to the painter in use only while painting; the last test checks that it is
        // null afterwards.
        EXPECT_EQ(sender->Canvas(), &canvas);
        EXPECT_EQ(bool(state & gdFixed), c == 0 || r == 0);
        if (c == 2 && r == 3)
            canvas.fillRect(rect.adjusted(2, 2, -2, -2), toQColor(clLime));
    };
    const QImage img = s.image();
    // One call for each cell of the 4 by 4 grid, the fixed ones included.
    EXPECT_EQ(calls, 16);
    EXPECT_EQ(s.pixel(img, g->CellRect(2, 3).center()), clLime);
    EXPECT_EQ(s.pixel(img, g->CellRect(3, 3).center()), ColorToRGB(clWindow));
}

TEST(GridControl, RangeSelectionHighlight)
{
    ShownGrid s;
    TStrGridEx *g = s.grid;
    s.click(1, 1);
    s.click(3, 2, Qt::ShiftModifier);
    EXPECT_EQ(g->Selection(), (TGridRect{1, 1, 3, 2}));
    const QImage img = s.image();
    // Samples a cell that is neither the anchor (1, 1) nor the clicked corner (3, 2), so it shows
    // plain range colouring; row 3 lies just below the range.
    EXPECT_EQ(s.pixel(img, g->CellRect(2, 2).topLeft() + QPoint(3, 3)), ColorToRGB(clHighlight));
    EXPECT_EQ(s.pixel(img, g->CellRect(2, 3).topLeft() + QPoint(3, 3)), ColorToRGB(clWindow));
}

TEST(GridControl, RowMovingByDraggingTheFixedColumn)
{
    ShownGrid s;
    TStrGridEx *g = s.grid;
    g->setRowCount(5);
    g->setOptions(g->Options() | goRowMoving);
    for (int r = 1; r < 5; ++r)
        g->setCells(1, r, QStringLiteral("r%1").arg(r));
    std::pair<int, int> moved{-1, -1};
    g->OnRowMoved = [&](TStrGridEx *, int from, int to) { moved = {from, to}; };
    // The drag has to start on the fixed column. Dropping row 1 on row 3 places it at index 3, so
    // the former row 2 moves up to row 1.
    QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::NoModifier, s.centreOf(0, 1));
    QTest::mouseMove(g->viewport(), s.centreOf(0, 3));
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, Qt::NoModifier, s.centreOf(0, 3));
    EXPECT_EQ(moved, std::make_pair(1, 3));
    EXPECT_EQ(g->Rows(3).at(1), QStringLiteral("r1"));
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("r2"));
}

TEST(GridControl, HandlerFailuresEndInAnErrorBox)
{
    // Declared before the grid so that it is destroyed after it and can still answer a box while
    // the grid exists.
    ScriptedResponder responder;
    ShownGrid s;
    s.grid->setOptions(s.grid->Options() | goEditing);
    s.grid->GridColumns()->GetItem(1)->setButtonStyle(cbsCheckBox);
    s.grid->OnCheckCellClick = [](TStrGridEx *, int, int, bool) {
        throw EDatabaseError(QStringLiteral("書き込みできません"));
    };
    // The answer is queued before the click because the box opens while the click is being
    // handled.
    responder.answer(Dialogs::mrOk);
    s.click(1, 1);
    EXPECT_EQ(responder.lastText(), QStringLiteral("書き込みできません"));
    // The new value is stored even though the handler threw; the failure does not roll the cell
    // back.
    EXPECT_EQ(s.grid->Cells(1, 1), QStringLiteral("-1"));

    s.grid->OnSetEditText = [](TStrGridEx *, int, int, const QString &) { throw Exception(QStringLiteral("保存失敗")); };
    s.grid->setCol(2);
    s.grid->setFocus();
    responder.answer(Dialogs::mrOk);
    QTest::keyClicks(s.grid, QStringLiteral("7"));
    EXPECT_EQ(responder.lastText(), QStringLiteral("保存失敗"));
    EXPECT_EQ(s.grid->Cells(2, 1), QStringLiteral("7"));
    // Cleared before the editor closes, so that closing it cannot call the throwing handler again
    // and open a box without a queued answer.
    s.grid->OnSetEditText = nullptr;
    s.grid->HideEditor();

    // A failing draw handler is reported after the paint, once until a
    // paint succeeds again.
    s.grid->OnDrawCell = [](TStrGridEx *, QPainter &, int, int, const QRect &, TGridDrawState) {
        throw Exception(QStringLiteral("描画失敗"));
    };
    const int before = int(responder.shown().size());
    responder.answer(Dialogs::mrOk);
    // repaint draws at once, yet the box must wait for the event loop, so the count is unchanged
    // until processEvents runs.
    s.grid->viewport()->repaint();
    EXPECT_EQ(int(responder.shown().size()), before);
    QCoreApplication::processEvents();
    ASSERT_EQ(int(responder.shown().size()), before + 1);
    EXPECT_EQ(responder.lastText(), QStringLiteral("描画失敗"));
    // A second failing paint with no success in between must stay silent; otherwise each repaint
    // would open another box.
    s.grid->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(int(responder.shown().size()), before + 1);
    EXPECT_EQ(s.grid->Canvas(), nullptr);
}
