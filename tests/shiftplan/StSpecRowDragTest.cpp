#include "StSpecFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRadioButton>

namespace {

// Rows of the planned-shift screen dragged by hand in the name grid.
class StSpecRowDragTest : public SpecFixture
{
protected:
    // A left drag in column c from one row to another, passing every row between.
    static void dragRow(TStrGridEx *g, int c, int from, int to)
    {
        mouseOnCell(g, QEvent::MouseButtonPress, c, from, Qt::LeftButton, Qt::LeftButton);
        const int step = to >= from ? 1 : -1;
        for (int r = from; r != to; r += step)
            mouseOnCell(g, QEvent::MouseMove, c, r + step, Qt::NoButton, Qt::LeftButton);
        mouseOnCell(g, QEvent::MouseButtonRelease, c, to, Qt::LeftButton, Qt::NoButton);
    }

    // What each row shows in the three grids, keyed by its row object.
    struct RowView
    {
        const TMyData *data;
        QString name, timeBar, figures;
        bool operator==(const RowView &) const = default;
    };

    static RowView rowView(TfmStSpec *s, int r)
    {
        RowView v {s->rowData(r), s->EditGrid1->Cells(0, r), {}, {}};
        for (int c = 0; c < 120; ++c)
            v.timeBar += s->EditGrid2->Cells(c, r) + QLatin1Char('|');
        for (int c = 0; c < 15; ++c)
            v.figures += s->EditGrid3->Cells(c, r) + QLatin1Char('|');
        return v;
    }

    static QVector<RowView> rows(TfmStSpec *s)
    {
        QVector<RowView> out;
        for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
            out << rowView(s, r);
        return out;
    }

    // The rows of `before` in the order `order` (indices into before).
    static QVector<RowView> reordered(const QVector<RowView> &before, const QVector<int> &order)
    {
        QVector<RowView> out;
        for (int i : order)
            out << before.at(i);
        return out;
    }
};

TEST_F(StSpecRowDragTest, DailyRowsFollowADragOfTheirNameCellInAllThreeGrids)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->RadioButton1->isChecked());
    const QVector<RowView> start = rows(s);
    ASSERT_GE(start.size(), 4);
    for (const RowView &v : start) {
        ASSERT_NE(v.data, nullptr);
        ASSERT_EQ(v.name, (*v.data)[TMyData::Name]);
    }
    // Some row carries a plan, so that the time bar's cells tell rows apart.
    ASSERT_TRUE(
        std::any_of(start.begin(), start.end(), [&](const RowView &v) { return v.timeBar != start[0].timeBar; }));

    struct Case
    {
        int from, to;
        QVector<int> order; // of the rows as they stood before the first drag
    };
    const Case cases[] = {
        {0, 2, {1, 2, 0, 3}}, // downwards
        {3, 0, {3, 1, 2, 0}}, // upwards to the top
        {1, 1, {3, 1, 2, 0}}, // dropped on itself: nothing moves
        {2, 3, {3, 1, 0, 2}}, // to the last row
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(k.from).arg(k.to).toStdString());
        dragRow(s->EditGrid1, 0, k.from, k.to);
        QVector<int> order = k.order;
        for (int i = 4; i < start.size(); ++i)
            order << i;
        const QVector<RowView> now = rows(s);
        EXPECT_TRUE(now == reordered(start, order));
        // The row object hangs at the time bar's row that shows its name.
        for (int r = 0; r < now.size(); ++r)
            EXPECT_EQ(s->EditGrid1->Cells(0, r), (*s->rowData(r))[TMyData::Name]) << r;
    }

    // A drag elsewhere in the name grid moves no row; the pattern column
    // keeps its selection.
    const QVector<RowView> before = rows(s);
    dragRow(s->EditGrid1, 1, 0, 2);
    dragRow(s->EditGrid1, 2, 3, 1);
    EXPECT_TRUE(rows(s) == before);
    EXPECT_EQ(s->EditGrid1->Col(), 2);
    // A click on the class column still manages the copy ticks.
    QMouseEvent tick(QEvent::MouseButtonPress, s->EditGrid1->CellRect(1, 1).center(), QPointF(), Qt::LeftButton,
        Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(s->EditGrid1->viewport(), &tick);
    EXPECT_EQ(s->EditGrid1->Cells(6, 1), QStringLiteral("1"));
}

TEST_F(StSpecRowDragTest, PerPersonAndMonthlyRowsStayWhereTheyAre)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    s->RadioButton2->click();
    const QVector<RowView> before = rows(s);
    ASSERT_GE(before.size(), 4);
    dragRow(s->EditGrid1, 0, 0, 2);
    dragRow(s->EditGrid1, 0, 3, 1);
    EXPECT_TRUE(rows(s) == before);

    s->RadioButton3->click();
    EXPECT_FALSE(s->EditGrid1->Options() & goRowMoving);

    // Back in the daily view the rows move again.
    s->RadioButton1->click();
    const QVector<RowView> daily = rows(s);
    ASSERT_GE(daily.size(), 2);
    dragRow(s->EditGrid1, 0, 0, 1);
    EXPECT_EQ(rows(s).at(0), daily.at(1));
    EXPECT_EQ(rows(s).at(1), daily.at(0));
}

} // namespace
