/*
 * Drives the summary screen as a user would, by its buttons and choices, and checks the files it
 * writes byte by byte and its grids by their pixels. Dialogs are answered by m_responder: the
 * answers are queued before the click that needs them, in the order the dialogs appear, and the
 * file requests add up within a test. The shop must be built before openTab, which starts the
 * program on first use. The expected figures all come from the days in SmTableFixture.
 */
#include "SmTableFixture.h"

#include "core/ColorUtils.h"
#include "platform/Codec.h"
#include "platform/IniFile.h"
#include "reports/SmTableGrids.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPushButton>

namespace {

// A file that is missing or cannot be opened gives an empty array, the same as an empty file, so a
// comparison with expected text fails instead of throwing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The CSV export of the pattern, section and affiliation tabs.
class SmTableCsvTest : public SmTableFixture
{
protected:
    void SetUp() override
    {
        SmTableFixture::SetUp();
        // The lambda runs after buildShop has put in its own rows, so the UPDATE finds 早番. The new
        // note holds a comma and quotes, the characters that CSV has to quote.
        buildShop([](DbDatabase &db) {
            run(db, QStringLiteral("UPDATE clsPattern SET Note = '朝, \"早\"' WHERE Name = '早番'"));
        });
    }
    QString out(const QString &name) const { return folder(name); }
};

// Tabs 4, 5 and 6 are the pattern, section and affiliation summaries, exported by BitBtn1, BitBtn2
// and BitBtn3.
TEST_F(SmTableCsvTest, ExportsProposeTheirNamesAndWriteTheGridAsShown)
{
    TfmSmtable *s = openTab(4);
    m_responder->answerFile(out(QStringLiteral("pattern.txt")));
    s->BitBtn1->click();
    ASSERT_EQ(m_responder->fileRequests.size(), 1);
    EXPECT_EQ(m_responder->fileRequests.at(0).directory, QStringLiteral("パターン集計202405予定_全部門.csv"));
    EXPECT_EQ(m_responder->fileRequests.at(0).filter, QStringLiteral("CSVファイル (*.csv)"));
    // ".txt" became ".csv"; Shift-JIS, CR LF, no BOM, no totals row, values
    // as stored, a note with a quote and a comma whole.
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("pattern.txt"))));
    const QByteArray bytes = readAll(out(QStringLiteral("pattern.csv")));
    // The 早番 row, traced: E001 on 5/1, 5/2 and 5/6, E003 and E005 on 5/1 make 5 days; E009 has no
    // Employee1 row and is left out. E003 is on leave, so 4 attended. Hours are 5 × 8 = 40, pay
    // 24000 + 9000 + 7000 = 40000, travel 5 × 300 = 1500, adjustments 0.1 + 0.2 = 0.3. Zero sums
    // are written as empty cells, and 臨時, without a pattern row, comes first.
    const QString expected = QStringLiteral(
        "\"勤務区分\",\"就業\",\"出勤\",\"時間１\",\"時間２\",\"時間３\",\"時間４\",\"労働時間\",\"日給・時給\","
        "\"交通費\","
        "\"他手当\",\"賃金\",\"備考\"\r\n"
        "\"臨時\",\"1\",\"1\",\"5\",\"\",\"\",\"\",\"5\",\"5000\",\"300\",\"\",\"5000\",\"\"\r\n"
        "\"遅番\",\"2\",\"2\",\"13.5\",\"\",\"\",\"\",\"13.5\",\"14500\",\"600\",\"\",\"14500\",\"\"\r\n"
        "\"早番\",\"5\",\"4\",\"40\",\"\",\"\",\"\",\"40\",\"40000\",\"1500\",\"0.3\",\"40000.3\",\"朝, "
        "\"\"早\"\"\"\r\n");
    // Comparing bytes, not decoded text, is what checks the encoding, the line ends and the
    // absence of a BOM.
    EXPECT_EQ(bytes, Codec::toCp932(expected));

    s = openTab(5);
    chooseActual(s, 5, true);
    // A name without an extension gets ".csv" as well.
    m_responder->answerFile(out(QStringLiteral("section")));
    s->BitBtn2->click();
    EXPECT_EQ(m_responder->fileRequests.at(1).directory, QStringLiteral("部門集計202405実績.csv"));
    EXPECT_TRUE(readAll(out(QStringLiteral("section.csv"))).startsWith(Codec::toCp932(QStringLiteral("\"部門\""))));

    s = openTab(6);
    chooseItem(s->SectionBelong, QStringLiteral("本店"));
    m_responder->answerFile(QString()); // cancelled: nothing written
    s->BitBtn3->click();
    EXPECT_EQ(m_responder->fileRequests.at(2).directory, QStringLiteral("所属集計202405予定_本店.csv"));
    // Two files, pattern.csv and section.csv; a third would mean that the cancelled export wrote
    // one.
    EXPECT_EQ(QDir(m_home.path()).entryList({QStringLiteral("*.csv")}).size(), 2);
}

TEST_F(SmTableCsvTest, EmptyTabWritesTheHeadingAndOneEmptyLine)
{
    TfmSmtable *s = openTab(6);
    // One step is not enough: June still has E001's day on 6/1.
    s->DateTimePicker1->stepForward(true);
    s->DateTimePicker1->stepForward(true);
    m_responder->answerFile(out(QStringLiteral("empty.csv")));
    s->BitBtn3->click();
    // Twelve headings and twelve empty cells; the 備考 column belongs to the pattern tab only.
    const QString expected = QStringLiteral(
        "\"所属\",\"就業\",\"出勤\",\"時間１\",\"時間２\",\"時間３\",\"時間４\",\"労働時間\",\"日給・時給\",\"交通費\","
        "\"他手当\",\"賃金\"\r\n"
        "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    EXPECT_EQ(readAll(out(QStringLiteral("empty.csv"))), Codec::toCp932(expected));
}

TEST_F(SmTableCsvTest, AnExistingFileIsReplacedOnlyAfterTheUserAgreed)
{
    TfmSmtable *s = openTab(5);
    const QString target = out(QStringLiteral("x.csv"));
    {
        // The inner block closes the file, so "old" is on disk before the export looks at it.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // "x.txt" names x.csv: the question names it; No asks for a name again,
    // proposing it, and Cancel there writes nothing.
    m_responder->answerFile(out(QStringLiteral("x.txt")));
    // The answers are used in this order: name, No to overwriting, then an empty name as the
    // cancel.
    m_responder->answer(Dialogs::mrNo);
    m_responder->answerFile(QString());
    s->BitBtn2->click();
    ASSERT_EQ(m_responder->shown().size(), 1);
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("x.csv は既に存在します。\n上書きしますか？"));
    ASSERT_EQ(m_responder->fileRequests.size(), 2);
    // The second request proposes the full path with ".csv", not the "x.txt" that was typed.
    EXPECT_EQ(m_responder->fileRequests.at(1).directory, target);
    EXPECT_EQ(readAll(target), QByteArray("old"));

    // Yes writes it.
    m_responder->answerFile(out(QStringLiteral("x.txt")));
    m_responder->answer(Dialogs::mrYes);
    s->BitBtn2->click();
    EXPECT_TRUE(readAll(target).startsWith(Codec::toCp932(QStringLiteral("\"部門\""))));

    // A file that cannot be written is reported, never taken for success.
    const QString unwritable = out(QStringLiteral("no/such/folder/y.csv"));
    m_responder->answerFile(unwritable);
    // The file does not exist, so no overwrite question comes; this OK answers the error message.
    m_responder->answer(Dialogs::mrOk);
    s->BitBtn2->click();
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("を作成できません")))
        << m_responder->lastText().toStdString();
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST_F(SmTableCsvTest, ProposedNamesMakeNoFolderOfASectionName)
{
    // A second build makes a new shop folder, as m_builds counts up, and replaces the one from
    // SetUp before the program starts. The slash in the name would otherwise split the file name
    // into folder and file.
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (9, '東/西')")); });
    TfmSmtable *s = openTab(4);
    chooseItem(s->SectionPattern, QStringLiteral("東/西"));
    EXPECT_EQ(s->csvFileName(4), QStringLiteral("パターン集計202405予定_東_西.csv"));
}

// Whether text in about this colour was drawn in the rectangle (glyph
// edges are smoothed, their cores keep the colour).
bool hasInk(const QImage &image, const QRect &r, const QColor &ink)
{
    // QRect's right() and bottom() are the last pixels inside, so with < the last column and row
    // of the cell are not searched.
    for (int x = r.left(); x < r.right(); ++x)
        for (int y = r.top(); y < r.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may differ by up to 69: for black, (60, 60, 60) counts and (70, 0, 0)
            // does not. A yellow background is not taken for red, as its green is 255 away.
            if (qAbs(c.red() - ink.red()) < 70 && qAbs(c.green() - ink.green()) < 70
                && qAbs(c.blue() - ink.blue()) < 70)
                return true;
        }
    return false;
}

// The first column's painting, read back from the grid's pixels.
TEST_F(SmTableCsvTest, FirstColumnsArePaintedInTheirColours)
{
    // Set before buildShop, which ends by writing the shop's settings.
    m_display = {{QStringLiteral("BorderColor"), QStringLiteral("32768")}};
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE clsPattern SET Note = NULL"));
        // The fixture's one Saturday in May with a day, 5/4, is also a holiday; 5/11 adds a plain
        // one.
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime, Vacation) "
                           "VALUES ('2024-05-11', 'E001', '早番', 8, 0)"));
    });
    TfmSmtable *s = openTab(4);
    fmAMain->resize(1200, 700);
    // The new size has to be laid out before the cells are measured and the viewport is grabbed.
    QApplication::processEvents();
    TStrGridEx *g = s->PatternGrid;
    EXPECT_EQ(g->FixBorderColor(), TColor(32768));
    const QImage image = g->viewport()->grab().toImage();
    const auto pixel = [&](int row, int dx, int dy) {
        // Three pixels in from the corner lies on the background, clear of the text.
        const QRect r = g->CellRect(0, row);
        return image.pixelColor(r.left() + dx, r.top() + dy);
    };
    const QColor blended = toQColor(BlendColor(150, clWhite, 32768));
    // The totals row: blended background.
    EXPECT_EQ(pixel(1, 3, 3), blended);
    // 臨時 has no pattern row: black on the blend; 早番 on its own colour.
    EXPECT_EQ(pixel(2, 3, 3), blended);
    // TColor keeps red in the lowest byte: 65535 is yellow, the pattern's Color2, and its Color1,
    // 255, is the red of the text.
    EXPECT_EQ(pixel(4, 3, 3), toQColor(65535));
    EXPECT_TRUE(hasInk(image, g->CellRect(0, 2), Qt::black));
    EXPECT_TRUE(hasInk(image, g->CellRect(0, 4), Qt::red));
    EXPECT_FALSE(hasInk(image, g->CellRect(0, 4), Qt::black));

    // Days in their day colour: national holidays red, a Saturday blue.
    s = openTab(0);
    chooseItem(s->ComboBox4, QStringLiteral("青木"));
    QApplication::processEvents();
    g = s->NitijiGrid;
    // Row 1 is the total; E001's May days follow from row 2: 5/1, 5/2, 5/3, 5/4, 5/6 and 5/11 in
    // row 7.
    const QImage days = g->viewport()->grab().toImage();
    const auto hasColour = [&](int row, const QColor &colour) { return hasInk(days, g->CellRect(0, row), colour); };
    EXPECT_TRUE(hasColour(4, Qt::red)); // 5/3
    // The shop's Calendar has Holiday FALSE for 5/4, so the red comes from the national holiday
    // and goes before Saturday's blue.
    EXPECT_TRUE(hasColour(5, Qt::red)); // 5/4, a Saturday and a holiday
    EXPECT_TRUE(hasColour(7, Qt::blue)); // 5/11
    EXPECT_FALSE(hasColour(2, Qt::red)); // 5/1
    EXPECT_TRUE(hasColour(1, Qt::black)); // "合計"
    EXPECT_EQ(days.pixelColor(g->CellRect(0, 2).topLeft() + QPoint(3, 3)), blended);
}

} // namespace
