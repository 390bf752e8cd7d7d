/*
 * Checks the data grid on a table of five sections in a temporary database. The fixture opens
 * session, database and table in turn, then shows a grid with three columns beside a line edit.
 * The tests move the record through the table, the mouse, the keys or the wheel and expect table
 * and grid to agree, with record n in grid row n - 1. The title cells are checked by pixel, and
 * MixColors, which gives the expected pale tone, is tested by itself at the end.
 */
#include "controls/DBGridEx.h"
#include "support/EngineTestSupport.h"
#include "controls/StrGridEx.h"

#include "funcionesTestSupport.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DBGridExTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_session = std::make_unique<DbSession>(QStringLiteral("gridsession"));
        m_db = std::make_unique<DbDatabase>(m_session.get(), QStringLiteral("griddb"));
        m_db->setDirectory(m_dir.filePath(QStringLiteral("db")));
        m_db->open();
        runSql(*m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS \"clsSection\"(\"ID\" INTEGER,\"Name\" VARCHAR(20),"
                                  "\"Rate\" FLOAT,\"Since\" DATE,PRIMARY KEY (\"ID\"))"));
        const char *names[] = {"営業部", "製造部", "総務部", "経理部", "開発部"};
        // Row i gets ID i + 1 and Rate 1.5 times that, so the third record reads 4.5. QString::arg
        // fills both places marked %1 with the ID, the key and the day of the date.
        for (int i = 0; i < 5; ++i)
            runSql(*m_db, QStringLiteral("INSERT INTO \"clsSection\" VALUES (%1, '%2', %3, '2024-04-0%1')")
                           .arg(i + 1)
                           .arg(QString::fromUtf8(names[i]))
                           .arg(1.5 * (i + 1)));
        m_table = std::make_unique<DbTable>(m_db.get(), QStringLiteral("clsSection"));
        // Ordering by ID ties record numbers to the inserted rows: record 3 is ID 3 and stands in
        // grid row 2.
        m_table->setIndexFieldNames(QStringLiteral("ID"));
        m_table->open();

        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 300);
        m_editor = new QLineEdit(m_window.get());
        m_editor->setGeometry(0, 260, 200, 24);
        m_grid = new TDBGridEx(m_window.get());
        m_grid->setGeometry(0, 0, 400, 250);
        TColumn id, name, rate;
        id.FieldName = QStringLiteral("ID");
        id.Title.Caption = QStringLiteral("コード");
        id.Width = 60;
        name.FieldName = QStringLiteral("Name");
        name.Title.Caption = QStringLiteral("部門名");
        name.Title.Color = clSkyBlue;
        name.Width = 120;
        rate.FieldName = QStringLiteral("Rate");
        // This column gets no caption, so its title falls back to the field name; the ID column in
        // turn gets no title colour.
        rate.Title.Color = clMoneyGreen;
        rate.Alignment = taRightJustify;
        rate.Width = 80;
        m_grid->setColumns({id, name, rate});
        m_grid->setDataSet(m_table.get());
        m_window->show();
    }
    void TearDown() override
    {
        // The window goes first because it owns the grid, which points to the table; the rest
        // follows in the reverse of the order it was opened.
        m_window.reset();
        m_table.reset();
        m_db.reset();
        m_session.reset();
    }

    // Sends one wheel event straight to the grid's viewport, wherever the focus is. A notch is
    // 120; a negative delta moves to the next record, a positive one to the previous.
    void wheel(int delta)
    {
        const QPointF at(50, 60);
        QWheelEvent e(at, m_grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_grid->viewport(), &e);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DbSession> m_session;
    std::unique_ptr<DbDatabase> m_db;
    std::unique_ptr<DbTable> m_table;
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_editor = nullptr;
    TDBGridEx *m_grid = nullptr;
};

} // namespace

TEST_F(DBGridExTest, ShowsTheDataSetWithoutIndicator)
{
    EXPECT_FALSE(m_grid->verticalHeader()->isVisible());
    EXPECT_EQ(m_grid->FixlineColor(), clBlack);
    const auto *model = m_grid->model();
    ASSERT_EQ(model->rowCount(), 5);
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("コード"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Rate"));
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("製造部"));
    EXPECT_EQ(model->index(2, 2).data().toString(), QStringLiteral("4.5"));
    EXPECT_EQ(m_grid->columnWidth(1), 120);
    EXPECT_EQ(m_grid->currentIndex().row(), 0);

    // Writing through the dataset shows at once.
    m_table->setRecNo(3);
    // Edits through the table alone, with no call on the grid, so the new text and the current row
    // have to reach the grid from the dataset.
    m_table->edit();
    m_table->fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("人事部"));
    m_table->post();
    EXPECT_EQ(model->index(2, 1).data().toString(), QStringLiteral("人事部"));
    EXPECT_EQ(m_grid->currentIndex().row(), 2);
}

TEST_F(DBGridExTest, CurrentRecordFollowsBothWays)
{
    m_table->setRecNo(4);
    EXPECT_EQ(m_grid->currentIndex().row(), 3);
    m_table->first();
    EXPECT_EQ(m_grid->currentIndex().row(), 0);

    const QRect cell = m_grid->visualRect(m_grid->model()->index(2, 1));
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(m_table->recNo(), 3);
    EXPECT_EQ(m_table->fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("総務部"));

    QTest::keyClick(m_grid, Qt::Key_Down);
    EXPECT_EQ(m_table->recNo(), 4);
}

TEST_F(DBGridExTest, WheelMovesTheGridsOwnRecord)
{
    // setText() leaves the cursor behind the last character, at 3. The editor has the focus
    // throughout, and the checks at the end show that the wheel did not touch it.
    m_editor->setText(QStringLiteral("abc"));
    m_editor->setFocus();
    m_table->setRecNo(2);
    wheel(-120);
    EXPECT_EQ(m_table->recNo(), 3);
    EXPECT_EQ(m_grid->currentIndex().row(), 2);
    wheel(120);
    wheel(120);
    EXPECT_EQ(m_table->recNo(), 1);
    wheel(120); // already on the first record
    EXPECT_EQ(m_table->recNo(), 1);
    EXPECT_EQ(m_editor->text(), QStringLiteral("abc"));
    EXPECT_EQ(m_editor->cursorPosition(), 3);
}

TEST_F(DBGridExTest, TitleCellsCarryGradientAndLines)
{
    m_grid->setFixlineColor(clRed);
    QHeaderView *header = m_grid->horizontalHeader();
    const QImage image = header->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int h = header->height();
    ASSERT_GT(h, 10);
    // Left edges of the columns as running sums of the widths set in SetUp(): 0, 60 and 60 + 120 =
    // 180.
    const int starts[] = {0, 60, 180};
    const TColor colors[] = {clBtnFace, clSkyBlue, clMoneyGreen};
    for (int i = 0; i < 3; ++i) {
        const int x = starts[i] + 1;
        // Pale at the top, the title colour at the bottom.
        const QColor top = pixel(image, x, 0);
        // Row h - 1 holds the dividing line, so the lowest row of the gradient is h - 2.
        const QColor bottom = pixel(image, x, h - 2);
        // Step 75 of 255 is white with about 29 percent of the title colour; the tolerance of 12
        // allows for the gradient's rounding.
        EXPECT_TRUE(near(top, expected(MixColors(75, clWhite, colors[i])), 12)) << i;
        EXPECT_TRUE(near(bottom, expected(colors[i]), 12)) << i;
        EXPECT_EQ(pixel(image, x, h - 1), expected(clRed)) << i;
        // The line at the right takes the last pixel of each column: 0 + 59, 60 + 119 and 180 +
        // 79.
        EXPECT_EQ(pixel(image, starts[i] + (i == 0 ? 59 : i == 1 ? 119 : 79), h / 2 + 5), expected(clRed)) << i;
    }

    m_grid->setCtl3D(false);
    const QImage flat = header->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Without Ctl3D the gradient is gone: x = 62 lies in the second column, and its colour is
    // exact at the top and the bottom.
    EXPECT_EQ(pixel(flat, 62, 1), expected(clSkyBlue));
    EXPECT_EQ(pixel(flat, 62, h - 2), expected(clSkyBlue));
}

TEST(DBGridExColours, MixColorsSteps)
{
    EXPECT_EQ(MixColors(0, clWhite, clBlack), clWhite);
    EXPECT_EQ(MixColors(255, clWhite, clBlack), clBlack);
    // Step 51 is a fifth of 255, so white loses 51 and becomes 204 in each channel.
    EXPECT_EQ(MixColors(51, clWhite, clBlack), RGB(204, 204, 204));
    // Each channel is rounded to the nearest value: 128 / 255 is just over a half and gives 1, 127
    // / 255 just under and gives 0.
    EXPECT_EQ(MixColors(128, RGB(0, 0, 0), RGB(1, 1, 1)), RGB(1, 1, 1));
    EXPECT_EQ(MixColors(127, RGB(0, 0, 0), RGB(1, 1, 1)), RGB(0, 0, 0));
    // A third of the way, 10 falls to 6.67 and rounds to 7, while 3 contributes 1.
    EXPECT_EQ(MixColors(85, RGB(10, 0, 0), RGB(0, 0, 3)), RGB(7, 0, 1));
}
