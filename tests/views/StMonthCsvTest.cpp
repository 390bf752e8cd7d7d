/*
 * Clicks the month view's CSV button and compares the file on disk with a text built here by hand.
 * A test fills the shop database, opens the view, queues the answers for the file dialog and the
 * messages, and then clicks. The answers have to be queued before the click, because the export
 * asks its questions while the click is still running. Whole files are compared as CP932 bytes; a
 * name with special characters is decoded and parsed back instead.
 */
#include "ScheduleViewFixture.h"

#include "platform/Codec.h"

#include <QFile>
#include <QToolButton>

namespace {

class StMonthCsvTest : public ScheduleViewFixture
{
protected:
    // Narrows the view to 支店, whose one employee keeps the expected file down to a single staff
    // row. Returns null if the view did not open, so callers assert on it first.
    TfmStMonth *openBranch()
    {
        TfmStMonth *s = openMonth();
        if (s)
            chooseItem(s->SectionItem, QStringLiteral("支店"));
        return s;
    }

    // A file that cannot be opened gives an empty array, just as an empty file does; tests that
    // must tell the two apart check existence as well.
    static QByteArray readAll(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The expected file of the branch (one employee) in May 2024.
    static QByteArray expectedBranch(const QString &dayField)
    {
        // The list starts with 水 because 1 May 2024 is a Wednesday. Day 20 gives index 19 % 7 = 5,
        // which is 月.
        const QStringList weekdays = {QStringLiteral("水"), QStringLiteral("木"), QStringLiteral("金"),
            QStringLiteral("土"), QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火")};
        // Six heading rows and one employee row, each with three leading fields before the 31
        // days.
        QList<QStringList> rows(7);
        rows[0] = {QStringLiteral("社員＼月日"), QStringLiteral("日数"), QStringLiteral("時間")};
        rows[1] = {QStringLiteral("曜日"), QString(), QString()};
        rows[2] = {QStringLiteral("定休日"), QString(), QString()};
        rows[3] = {QStringLiteral("行事・予定"), QString(), QString()};
        rows[4] = {QStringLiteral("人数"), QString(), QString()};
        rows[5] = {QStringLiteral("時間"), QString(), QString()};
        rows[6] = {QStringLiteral("上田 三郎"), QStringLiteral("1"), QStringLiteral("8")};
        for (int d = 1; d <= 31; ++d) {
            rows[0] << QStringLiteral("2024/05/%1").arg(d, 2, 10, QLatin1Char('0'));
            rows[1] << weekdays.at((d - 1) % 7);
            rows[2] << (d == 15 ? QStringLiteral("休") : QString());
            rows[3] << (d == 20 ? QStringLiteral("棚卸し") : QString());
            // The totals rows hold "0" on days without work, while the employee's own row stays
            // empty there.
            rows[4] << (d == 20 ? QStringLiteral("1") : QStringLiteral("0"));
            rows[5] << (d == 20 ? QStringLiteral("8") : QStringLiteral("0"));
            rows[6] << (d == 20 ? dayField : QString());
        }
        QString text;
        for (const QStringList &row : rows) {
            // The last field of a row also gets its comma, so a row ends in a comma before the CR
            // LF. Quotes are not doubled here, as none of these fields contains one.
            for (const QString &field : row)
                text += QLatin1Char('"') + field + QStringLiteral("\",");
            text += QStringLiteral("\r\n");
        }
        return Codec::toCp932(text);
    }

    // Fields of a CSV text (quoted fields, doubled quotes, breaks inside quotes).
    static QList<QStringList> parse(const QString &text)
    {
        QList<QStringList> rows;
        QStringList row;
        QString field;
        bool quoted = false;
        for (int i = 0; i < text.size(); ++i) {
            const QChar ch = text.at(i);
            if (quoted) {
                // Must be tested before the single quote: in "O""N" the pair yields one quote
                // character and the field goes on, and the second quote is skipped.
                if (ch == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else if (ch == QLatin1Char('"')) {
                    quoted = false;
                } else {
                    field += ch;
                }
            } else if (ch == QLatin1Char('"')) {
                quoted = true;
            } else if (ch == QLatin1Char(',')) {
                // A field is stored only when its comma arrives. This relies on the comma after
                // the last field; without it that text would run into the next row's first field.
                row << field;
                field.clear();
            } else if (ch == QLatin1Char('\n')) {
                // Reached only outside quotes, so a break inside a name does not end the row.
                rows << row;
                row.clear();
            } else if (ch != QLatin1Char('\r')) {
                field += ch;
            }
        }
        return rows;
    }
};

TEST_F(StMonthCsvTest, WritesTheTableAsShownWithAndWithoutLineBreaksInsideCells)
{
    buildShop();
    TfmStMonth *s = openBranch();
    ASSERT_NE(s, nullptr);
    const QString plain = folder(QStringLiteral("plain.csv"));
    m_responder->answerFile(plain);
    s->eCSV->click();
    ASSERT_EQ(m_responder->fileRequests.size(), 1);
    EXPECT_TRUE(m_responder->fileRequests.at(0).directory.endsWith(QStringLiteral("202405月間シフト.csv")));
    // The space before 9:00 pads the time to five characters. The commas inside the cell do not
    // split it, since the field is quoted.
    EXPECT_EQ(readAll(plain), expectedBranch(QStringLiteral("早番, 9:00,18:00")));

    // Changed while the view stays open: the second export has to follow the new setting without a
    // rebuild.
    IniSettings->writeBool(QStringLiteral("Display"), QStringLiteral("MonthCRLF"), true);
    const QString lines = folder(QStringLiteral("lines.csv"));
    m_responder->answerFile(lines);
    s->eCSV->click();
    EXPECT_EQ(readAll(lines), expectedBranch(QStringLiteral("早番\r\n 9:00\r\n18:00")));
    EXPECT_TRUE(m_responder->shown().isEmpty());
}

TEST_F(StMonthCsvTest, ANameWithQuotesCommasAndBreaksReadsBackWhole)
{
    // Holds a quote, a comma and a line break together, the three characters that would break up
    // an unquoted field.
    const QString name = QStringLiteral("O\"N, 次\n郎");
    buildShop([&](DbDatabase &db) {
        run(db,
            QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, RetiCls) VALUES ('E009', ?, '支店', '在職')"),
            {name});
    });
    TfmStMonth *s = openBranch();
    ASSERT_NE(s, nullptr);
    const QString file = folder(QStringLiteral("names.csv"));
    m_responder->answerFile(file);
    s->eCSV->click();
    const QList<QStringList> rows = parse(Codec::fromCp932(readAll(file)));
    // Six heading rows plus two employees; a break taken for a row end would raise the count.
    ASSERT_EQ(rows.size(), 8);
    QStringList names;
    // Both names are collected, so the test does not depend on the order of the two employees. 34
    // fields are 3 leading ones plus 31 days.
    for (int r = 6; r < 8; ++r) {
        EXPECT_EQ(rows.at(r).size(), 34);
        names << rows.at(r).at(0);
    }
    EXPECT_TRUE(names.contains(name)) << names.join(QLatin1Char('|')).toStdString();
}

TEST_F(StMonthCsvTest, TheSaveQuestionDecidesWhatIsWritten)
{
    buildShop();
    TfmStMonth *s = openBranch();
    ASSERT_NE(s, nullptr);
    // Cancel writes nothing.
    m_responder->answerFile(QString());
    s->eCSV->click();
    EXPECT_TRUE(QDir(folder(QString())).entryList({QStringLiteral("*.csv")}).isEmpty());

    // Another extension becomes ".csv".
    m_responder->answerFile(folder(QStringLiteral("month.txt")));
    s->eCSV->click();
    EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("month.txt"))));
    ASSERT_TRUE(QFileInfo::exists(folder(QStringLiteral("month.csv"))));

    // An existing file is replaced only after Yes; asked about the ".csv" name.
    QFile old(folder(QStringLiteral("month.csv")));
    // Overwrites the export of the previous step with known bytes, so that a replacement can be
    // seen.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("old");
    old.close();
    m_responder->answerFile(folder(QStringLiteral("month.txt")));
    // After No the file dialog comes up again, which is why an empty file answer follows to cancel
    // it.
    m_responder->answer(Dialogs::mrNo);
    m_responder->answerFile(QString());
    s->eCSV->click();
    EXPECT_EQ(readAll(folder(QStringLiteral("month.csv"))), QByteArray("old"));
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("month.csv")));
    m_responder->answerFile(folder(QStringLiteral("month.txt")));
    m_responder->answer(Dialogs::mrYes);
    s->eCSV->click();
    EXPECT_EQ(readAll(folder(QStringLiteral("month.csv"))), expectedBranch(QStringLiteral("早番, 9:00,18:00")));

    // A file that cannot be created is reported.
    m_responder->answerFile(folder(QStringLiteral("missing/dir/x.csv")));
    // Closes the error message. The folder missing/dir does not exist, so the file cannot be
    // created in it.
    m_responder->answer(Dialogs::mrOk);
    s->eCSV->click();
    EXPECT_EQ(m_responder->shown().last().type, Dialogs::MsgType::Error);
    EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("missing/dir/x.csv"))));
}

TEST_F(StMonthCsvTest, TwoShiftDataIsRefusedAndNothingWritten)
{
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET NikinFlg=TRUE")); });
    TfmStMonth *s = openMonth();
    ASSERT_NE(s, nullptr);
    // No file answer is queued: the refusal has to come before the file dialog, as the empty
    // request list confirms below.
    m_responder->answer(Dialogs::mrOk);
    s->eCSV->click();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("二勤務制データの出力には対応しておりません。"));
    EXPECT_EQ(m_responder->shown().last().type, Dialogs::MsgType::Warning);
    EXPECT_TRUE(m_responder->fileRequests.isEmpty());
}

} // namespace
