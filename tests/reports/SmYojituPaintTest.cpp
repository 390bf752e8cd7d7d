#include "SmYojituFixture.h"

#include "core/WinColors.h"
#include "platform/DelphiFormat.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLineSeries>
#include <QTabWidget>

namespace {

class SmYojituPaintTest : public SmYojituFixture
{
protected:
    // Pixels of a cell that are not its background.
    static int inked(const QImage &image, TStrGridEx *grid, int col, int row)
    {
        const QColor back = toQColor(grid->GridColumns()->GetItem(col)->Color());
        return pixelsIn(image, grid, col, row, [back](const QColor &c) { return c != back; });
    }

    void checkColours(bool own)
    {
        const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 128, 0), purple(128, 0, 128);
        if (own)
            m_display = {{QStringLiteral("ExceColor"), QStringLiteral("32768")},
                {QStringLiteral("LackColor"), QStringLiteral("8388736")}};
        // The retired employee without a leaving day counts on no day; 坂井
        // takes his 05-04 (a zero difference) so the group table has it.
        buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE scheSpec SET Code='E003' WHERE Code='E004'")); });
        TfmSmYojitu *s = openScreen(0);
        ASSERT_TRUE(s);
        TStrGridEx *g = s->StrGridEx1;
        const QColor over = own ? green : red, under = own ? purple : blue;
        QImage image = shot(g);
        // 05-02: actual under plan; 05-05: over plan.
        EXPECT_GT(pixelsIn(image, g, 4, 2, near(under)), 3);
        EXPECT_GT(pixelsIn(image, g, 9, 2, near(under)), 3);
        EXPECT_EQ(pixelsIn(image, g, 4, 2, near(over)), 0);
        EXPECT_GT(pixelsIn(image, g, 4, 4, near(over)), 3);
        EXPECT_GT(pixelsIn(image, g, 9, 4, near(over)), 3);
        // Dates in their day colours: Thursday black, the national holiday
        // and the Sunday red.
        EXPECT_GT(pixelsIn(image, g, 0, 2, near(Qt::black)), 3);
        EXPECT_EQ(pixelsIn(image, g, 0, 2, near(red)), 0);
        EXPECT_GT(pixelsIn(image, g, 0, 3, near(red)), 3);
        EXPECT_GT(pixelsIn(image, g, 0, 4, near(red)), 3);
        EXPECT_GT(pixelsIn(image, g, 1, 3, near(red)), 3); // 休

        // One employee's zero difference is blank.
        chooseItem(s->ComboBox1, QString::fromUtf8(QuotedName));
        image = shot(g);
        EXPECT_EQ(g->Cells(4, 2), QStringLiteral("0"));
        EXPECT_EQ(inked(image, g, 4, 2), 0);
        EXPECT_EQ(inked(image, g, 9, 2), 0);
        EXPECT_GT(inked(image, g, 3, 2), 0);

        // The group table shows "0.00" for hours and nothing for wages; the
        // Saturday that is a national holiday in red.
        s->PageControl1->setCurrentIndex(1);
        TStrGridEx *g2 = s->StrGridEx2;
        ASSERT_EQ(g2->Cells(0, 4), QStringLiteral("2024/05/04"));
        image = shot(g2);
        EXPECT_GT(pixelsIn(image, g2, 4, 4, near(Qt::black)), 3);
        EXPECT_EQ(inked(image, g2, 9, 4), 0);
        EXPECT_GT(pixelsIn(image, g2, 0, 4, near(red)), 3);
        EXPECT_EQ(pixelsIn(image, g2, 0, 4, near(blue)), 0);
        EXPECT_GT(pixelsIn(image, g2, 4, 5, near(over)), 3);
    }
};

TEST_F(SmYojituPaintTest, DifferencesInDefaultColoursAndZeroBlankOnlyPerEmployee)
{
    checkColours(false);
}

TEST_F(SmYojituPaintTest, DifferencesInTheSettingsColours)
{
    checkColours(true);
}

// 時間 and 賃金 head their five columns as one cell each, 月日 and 定休 both
// header rows; 定休 is wide enough for its caption; a zero running sum of
// wages shows as the hours' one does, a zero day figure is blank in both.
// Both daily tabs.
TEST_F(SmYojituPaintTest, HeaderGroupsSpanTheirColumnsAndZeroSumsShow)
{
    // 新人 has a plan on 05-06 and actual figures of zero.
    buildShop([](DbDatabase &db) { addFigures(db, QDate(2024, 5, 6), "E005", 3, 3000, 0, 0); });
    TfmSmYojitu *s = openScreen(0);
    ASSERT_TRUE(s);
    chooseItem(s->ComboBox1, QStringLiteral("新人"));
    for (int tab : {0, 1}) {
        s->PageControl1->setCurrentIndex(tab);
        TStrGridEx *g = tab == 0 ? s->StrGridEx1 : s->StrGridEx2;
        const QImage image = shot(g);
        const auto lineRight = [&](int col, int row) {
            const QRect r = g->CellRect(col, row);
            return QColor(image.pixel(r.right() + 1, r.center().y())) == QColor(Qt::black);
        };
        const auto lineBelow = [&](int col, int row) {
            const QRect r = g->CellRect(col, row);
            return QColor(image.pixel(r.center().x(), r.bottom() + 1)) == QColor(Qt::black);
        };
        for (int col = 2; col <= 10; ++col) {
            EXPECT_EQ(lineRight(col, 0), col == 6) << tab << " " << col;
            EXPECT_TRUE(lineRight(col, 1)) << tab << " " << col;
            EXPECT_TRUE(lineBelow(col, 0)) << tab << " " << col;
        }
        EXPECT_TRUE(lineRight(0, 0));
        EXPECT_TRUE(lineRight(1, 0));
        EXPECT_FALSE(lineBelow(0, 0));
        EXPECT_FALSE(lineBelow(1, 0));

        const QFont font = g->GridColumns()->GetItem(1)->FixCellFont().font;
        EXPECT_GE(g->ColWidths(1), QFontMetrics(font).horizontalAdvance(QStringLiteral("定休")) + 4) << tab;
    }
    TStrGridEx *g = s->StrGridEx1;
    s->PageControl1->setCurrentIndex(0);
    ASSERT_EQ(g->Cells(0, 2), QStringLiteral("2024/05/06"));
    EXPECT_EQ(g->Cells(6, 2), QStringLiteral("0"));
    EXPECT_EQ(g->Cells(11, 2), QStringLiteral("0"));
    const QImage image = shot(g);
    EXPECT_GT(inked(image, g, 6, 2), 0);
    EXPECT_GT(inked(image, g, 11, 2), 0);
    // The day's zero figures stay blank, the wages' as the hours'.
    EXPECT_EQ(g->Cells(8, 2), QStringLiteral("0"));
    EXPECT_EQ(inked(image, g, 3, 2), 0);
    EXPECT_EQ(inked(image, g, 8, 2), 0);
}

// What a chart shows, one list per series: the two bar sets, then the two
// lines; the categories first.
QList<QList<double>> chartValues(QChartView *view, QStringList *categories = nullptr)
{
    QList<QList<double>> out;
    const QList<QAbstractSeries *> series = view->chart()->series();
    for (QAbstractSeries *s : series) {
        if (auto *bars = qobject_cast<QBarSeries *>(s)) {
            for (QBarSet *set : bars->barSets()) {
                QList<double> values;
                for (int i = 0; i < set->count(); ++i)
                    values << set->at(i);
                out << values;
            }
        } else if (auto *line = qobject_cast<QLineSeries *>(s)) {
            QList<double> values;
            for (const QPointF &p : line->points())
                values << p.y();
            out << values;
        }
    }
    if (categories) {
        const auto axes = view->chart()->axes(Qt::Horizontal);
        auto *axis = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis *>(axes.first());
        *categories = axis ? axis->categories() : QStringList();
    }
    return out;
}

// The grid's columns as the charts show them (an empty cell is 0).
QList<QList<double>> gridValues(TStrGridEx *grid, std::initializer_list<int> cols)
{
    QList<QList<double>> out;
    for (int col : cols) {
        QList<double> values;
        for (int r = 2; r < grid->RowCount(); ++r)
            if (!grid->Cells(0, r).isEmpty())
                values << double(Delphi::strToFloatDef(grid->Cells(col, r), 0));
        out << values;
    }
    return out;
}

class SmYojituChartTest : public SmYojituFixture
{
};

TEST_F(SmYojituChartTest, EachLoadReplacesTheSeriesWithTheGridsValues)
{
    TfmSmYojitu *s = openScreen(0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->DBChart1->chart()->title(), QStringLiteral("予実時間表"));
    EXPECT_EQ(s->DBChart2->chart()->title(), QStringLiteral("予実賃金表"));
    const auto check = [&](QChartView *hours, QChartView *wages, TStrGridEx *grid, int rows) {
        QStringList categories;
        EXPECT_EQ(chartValues(hours, &categories), gridValues(grid, {2, 3, 5, 6}));
        EXPECT_EQ(categories.size(), rows);
        EXPECT_EQ(chartValues(wages), gridValues(grid, {7, 8, 10, 11}));
        EXPECT_EQ(hours->chart()->series().size(), 3); // the bars, two lines
    };
    check(s->DBChart1, s->DBChart2, s->StrGridEx1, 3);
    QStringList categories;
    chartValues(s->DBChart1, &categories);
    EXPECT_EQ(categories, (QStringList {QStringLiteral("5/2"), QStringLiteral("5/3"), QStringLiteral("5/5")}));
    const auto *bars = qobject_cast<QBarSeries *>(s->DBChart1->chart()->series().first());
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->barSets().at(0)->label(), QStringLiteral("予定時間"));
    EXPECT_EQ(bars->barSets().at(0)->color(), toQColor(8454016));
    EXPECT_EQ(bars->barSets().at(1)->color(), toQColor(8421631));

    // Other data: replaced, not appended.
    chooseItem(s->ComboBox1, QString::fromUtf8(SmYojituFixture::QuotedName));
    check(s->DBChart1, s->DBChart2, s->StrGridEx1, 1);
    programSql(QStringLiteral("UPDATE scheSpec SET KTotalTime=3.25 WHERE Code='E002'"));
    chooseItem(s->ComboBox1, QString::fromUtf8(SmYojituFixture::QuotedName));
    EXPECT_EQ(chartValues(s->DBChart1).at(1), (QList<double> {3.25}));
    // No rows: empty charts.
    chooseItem(s->ComboBox1, QStringLiteral("新人"));
    for (const QList<double> &values : chartValues(s->DBChart1) + chartValues(s->DBChart2))
        EXPECT_TRUE(values.isEmpty());

    // The group table: 05-04 is only the retired employee's, who has no
    // leaving day and so counts on no day.
    s->PageControl1->setCurrentIndex(1);
    check(s->DBChart3, s->DBChart4, s->StrGridEx2, 3);
}

TEST_F(SmYojituChartTest, TheCheckBoxShowsThePanelSizedToTheWindow)
{
    TfmSmYojitu *s = openScreen(0, QSize(1000, 700));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->Panel108->isVisible());
    s->CheckBox1->click();
    QApplication::processEvents();
    EXPECT_TRUE(s->Panel108->isVisible());
    EXPECT_LT(s->Panel110->width(), 1101);
    EXPECT_EQ(s->Panel108->width(), 354);
    EXPECT_EQ(s->DBChart1->height(), s->Panel110->height() / 2);

    fmAMain->resize(1600, 900);
    QApplication::processEvents();
    EXPECT_GE(s->Panel110->width(), 1101);
    EXPECT_EQ(s->Panel108->width(), s->Panel110->width() - 746);
    EXPECT_EQ(s->DBChart1->height(), s->Panel110->height() / 2);
    s->CheckBox1->click();
    EXPECT_FALSE(s->Panel108->isVisible());

    // The group tab has its own.
    s->PageControl1->setCurrentIndex(1);
    s->CheckBox2->click();
    QApplication::processEvents();
    EXPECT_TRUE(s->Panel9->isVisible());
    EXPECT_EQ(s->Panel9->width(), s->Panel8->width() - 746);
}

} // namespace
