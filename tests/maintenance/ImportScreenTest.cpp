#include "support/ShopFixture.h"

#include "controls/StrGridEx.h"
#include "core/EditLocks.h"
#include "core/PunchWages.h"
#include "maintenance/CsvImportFile.h"
#include "maintenance/udbExport.h"
#include "maintenance/udbImport.h"
#include "platform/Codec.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "support/ProgressWatchingResponder.h"
#include "support/RandomInput.h"
#include "support/ServerDb.h"
#include "support/TestChild.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class ImportTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        addEmployee(QStringLiteral("E1"), QStringLiteral("山田"), QStringLiteral("販売"), QString(), QString());
        addEmployee(QStringLiteral("E2"), QStringLiteral("佐藤"), QStringLiteral("販売"), QString(), QString());
        m_screen = std::make_unique<TfmdbImport>();
        m_watch = std::make_unique<ProgressWatch>(m_responder);
    }

    void TearDown() override
    {
        m_screen.reset();
        m_watch.reset();
        ShopFixture::TearDown();
    }

    // What is said of a line that is no text of the file's encoding.
    static QString unreadable(int line, const QString &encoding)
    {
        return QStringLiteral("%1行目に%2として読めない文字があります。\n"
                              "ファイルをシフトJIS（CP932）か BOM 付きの UTF-8 で保存し直してから選んでください"
                              "（Excel では「CSV UTF-8 (コンマ区切り)」か「CSV (コンマ区切り)」で保存します）。")
            .arg(line)
            .arg(encoding);
    }

    // The closing message's lines on imported employees without a wage row.
    static QString unpaid(const QString &who)
    {
        return QStringLiteral("\n賃金が登録されていない従業員：") + who
            + QStringLiteral("\n従業員台帳の賃金タブに行を入れるまで、この人たちの賃金は 0 円で計算されます。");
    }

    QString writeFile(const QString &name, const QStringList &lines)
    {
        const QString path = folder(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString &line : lines)
            file.write(Codec::toCp932(line) + "\r\n");
        return path;
    }

    // Chooses the kind and the file as a user would.
    void choose(int kind, const QString &path)
    {
        m_screen->ComboBox1->setCurrentIndex(kind);
        m_screen->ComboBox1Select();
        m_responder->answerFile(path);
        m_screen->SelectFileNameClick();
    }

    QString card(const QDate &date, const QString &code, const QString &column)
    {
        return scalarWith(QStringLiteral("SELECT %1 FROM scheCard WHERE Date=? AND Code=?").arg(column), {date, code})
            .toString();
    }

    void focusSourceGrid()
    {
        m_screen->show();
        QApplication::setActiveWindow(m_screen.get());
        m_screen->StrGridEx2->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(m_screen->StrGridEx2->hasFocus());
    }

    QStringList report() const { return m_screen->Memo1->toPlainText().split(QLatin1Char('\n')); }

    // Chooses the kind and opens the file with the screen's own buttons.
    void open(int kind, const QString &path)
    {
        m_screen->show();
        m_screen->ComboBox1->setCurrentIndex(kind);
        m_screen->ComboBox1Select();
        m_responder->answerFile(path);
        QTest::mouseClick(m_screen->SelectFileName, Qt::LeftButton);
    }

    void start() { QTest::mouseClick(m_screen->Btn_Import, Qt::LeftButton); }

    // Opens the file and runs the import, answering its closing message;
    // the counts that message told and the report's lines.
    void runImport(int kind, const QString &path, bool heading, int taken, int refused, const QStringList &lines)
    {
        open(kind, path);
        m_screen->CheckBox1->setChecked(heading);
        m_responder->clear();
        m_responder->answer(Dialogs::mrOk);
        start();
        // (Employees taken without a wage row are named after the counts.)
        EXPECT_TRUE(m_responder->lastText().startsWith(m_screen->ComboBox1->currentText()
            + QStringLiteral("の取り込みが完了しました。\n取り込んだ行：%1件　取り込めなかった行：%2件")
                  .arg(taken)
                  .arg(refused)))
            << m_responder->lastText().toStdString();
        EXPECT_EQ(report(), lines);
    }

    // Runs an import that is to fail, answering its one message (that the
    // run failed, and why); the texts it showed. No box is left under the
    // progress window.
    QStringList failingImport()
    {
        m_responder->clear();
        m_watch->progressShown().clear();
        m_responder->answer(Dialogs::mrOk);
        m_screen->Btn_ImportClick();
        EXPECT_EQ(m_watch->progressShown(), QList<bool>(m_responder->shown().size(), false));
        return m_responder->shownTexts();
    }

    // What a failed run of the kind chosen says.
    QString failed(const QString &why) const
    {
        return m_screen->ComboBox1->currentText() + QStringLiteral("の取り込みに失敗しました。\n") + why;
    }

    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // Writes every column of a data set of May 2024 through the export
    // dialog, headings on; the file's bytes.
    QByteArray exportMay(const QString &kind, const QString &path)
    {
        TfmdbExport dialog;
        dialog.KoumokuComboBox->setCurrentText(kind);
        dialog.KoumokuComboBoxSelect();
        dialog.ComboBox2->setEditText(QStringLiteral("2024"));
        dialog.ComboBox3->setEditText(QStringLiteral("5"));
        dialog.ComboBox4->setEditText(QStringLiteral("2024"));
        dialog.ComboBox5->setEditText(QStringLiteral("5"));
        EXPECT_TRUE(dialog.UpdateExportPeriod());
        dialog.UseHeadersCheckBox->setChecked(true);
        QFile::remove(path);
        m_responder->answerFile(path);
        m_responder->answer(Dialogs::mrOk);
        dialog.Button1Click();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The records of an exported file (every field quoted, none holding a
    // quote), the heading first and the rest sorted; the named columns
    // emptied.
    static QList<QStringList> exportedRows(const QByteArray &bytes, const QStringList &emptied = {})
    {
        QList<QStringList> rows;
        for (const QString &line : Codec::fromCp932(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            rows << line.mid(1, line.size() - 2).split(QStringLiteral("\",\""));
        for (int r = 1; r < rows.size(); ++r)
            for (const QString &name : emptied)
                if (const int c = int(rows.first().indexOf(name)); c >= 0)
                    rows[r][c].clear();
        if (!rows.isEmpty())
            std::sort(rows.begin() + 1, rows.end());
        return rows;
    }

    std::unique_ptr<TfmdbImport> m_screen;
    std::unique_ptr<ProgressWatch> m_watch;
};

TEST_F(ImportTest, GenericTimeCardsImportRejectAndRecomputeActualTimes)
{
    execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime) "
                            "VALUES (?, 'E1', 'A', 9, 18, 8)"),
             {QDate(2024, 5, 2)});
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KTime0, flgSpec) VALUES (?, 'E1', '7:00', "
                            "'12:00', FALSE)"),
             {QDate(2024, 5, 2)});
    const QString path = writeFile(QStringLiteral("cards.csv"),
                                   {QStringLiteral("社員,日付,出,退"), QStringLiteral("E1,2024/5/2,9:00,18:00"),
                                    QStringLiteral("E2,2024/13/01,9:00,18:00"), QStringLiteral("X9,2024/5/2,9:00,18:00"),
                                    QStringLiteral("\"E2\",\"2024/05/03\",\"10:00\",\"\"")});
    choose(TfmdbImport::TimeCardGeneric, path);
    EXPECT_EQ(m_screen->Edit1->text(), path);
    EXPECT_TRUE(m_screen->Btn_Import->isEnabled());
    m_screen->CheckBox2->setChecked(true);
    m_responder->answer(Dialogs::mrOk);
    m_screen->Btn_ImportClick();

    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("タイムカード【汎用】の取り込みが完了しました。\n取り込んだ行：2件　取り込めなかった行：2件"));
    EXPECT_EQ(report(),
        QStringList({QStringLiteral("4 件中 2件のデータを取り込みました。"), QStringLiteral("1行目　見出し"),
            QStringLiteral("3行目（日付不正）"), QStringLiteral("4行目（従業員未登録）X9")}));
    // The existing row is overwritten, unmapped punches emptied.
    EXPECT_EQ(card(QDate(2024, 5, 2), QStringLiteral("E1"), QStringLiteral("KSTime")), QStringLiteral("9:00"));
    EXPECT_EQ(card(QDate(2024, 5, 2), QStringLiteral("E1"), QStringLiteral("KETime")), QStringLiteral("18:00"));
    EXPECT_TRUE(card(QDate(2024, 5, 2), QStringLiteral("E1"), QStringLiteral("KTime0")).isEmpty());
    EXPECT_EQ(card(QDate(2024, 5, 3), QStringLiteral("E2"), QStringLiteral("KSTime")), QStringLiteral("10:00"));
    // The punches became actual times, and both locks are free again.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE flgSpec")).toInt(), 0);
    EXPECT_EQ(scalarWith(QStringLiteral("SELECT KStartTime FROM scheSpec WHERE Date=? AND Code='E1'"),
                         {QDate(2024, 5, 2)})
                  .toDouble(),
              9.0);
    NoteEveryLockBaseline(*m_otherLocks);
    ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("scheCard")));
    EXPECT_NO_THROW(m_otherLocks->edit());
    m_otherLocks->cancel();
}

TEST_F(ImportTest, VendorLayoutKeepsNoSecondOuting)
{
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KTime2, KTime5) VALUES (?, 'E1', '13:00', '16:00')"),
             {QDate(2024, 5, 2)});
    const QString path = writeFile(QStringLiteral("amano.csv"),
                                   {QStringLiteral("E1,山田,2024/05/02,9:00,12:00,13:00,18:00"),
                                    QStringLiteral(",名無し,2024/05/02,9:00,,,18:00")});
    choose(TfmdbImport::TimeCardVendor, path);
    m_screen->CheckBox1->setChecked(false);
    m_responder->answer(Dialogs::mrOk);
    m_screen->Btn_ImportClick();
    EXPECT_EQ(report().first(), QStringLiteral("2 件中 1件のデータを取り込みました。"));
    EXPECT_EQ(card(QDate(2024, 5, 2), QStringLiteral("E1"), QStringLiteral("KSTime")), QStringLiteral("9:00"));
    EXPECT_EQ(card(QDate(2024, 5, 2), QStringLiteral("E1"), QStringLiteral("KTime0")), QStringLiteral("12:00"));
    EXPECT_EQ(card(QDate(2024, 5, 2), QStringLiteral("E1"), QStringLiteral("KTime1")), QStringLiteral("13:00"));
    EXPECT_EQ(card(QDate(2024, 5, 2), QStringLiteral("E1"), QStringLiteral("KETime")), QStringLiteral("18:00"));
    EXPECT_TRUE(card(QDate(2024, 5, 2), QStringLiteral("E1"), QStringLiteral("KTime2")).isEmpty());
    EXPECT_TRUE(card(QDate(2024, 5, 2), QStringLiteral("E1"), QStringLiteral("KTime5")).isEmpty());
}

TEST_F(ImportTest, TimeCardsWaitForAnotherPcsLock)
{
    ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("scheCard")));
    m_otherLocks->edit();
    const QString path = writeFile(QStringLiteral("cards.csv"), {QStringLiteral("E1,2024/5/2,9:00,18:00")});
    choose(TfmdbImport::TimeCardGeneric, path);
    m_screen->CheckBox1->setChecked(false);
    EXPECT_EQ(failingImport(), QStringList {failed(QStringLiteral("他のユーザーが編集中です。"))});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard")).toInt(), 0);
    m_otherLocks->cancel();
}

TEST_F(ImportTest, EmployeesWaitForAnotherPcsOpenEditOfTheirRow)
{
    DbTable otherStaff(m_otherDb.get(), QStringLiteral("Employee1"));
    otherStaff.open();
    ASSERT_TRUE(otherStaff.locate(QStringLiteral("Code"), QStringLiteral("E1")));
    otherStaff.edit();
    const QString path = writeFile(QStringLiteral("staff.csv"), {QStringLiteral("E1,変更"), QStringLiteral("N1,新人")});
    choose(TfmdbImport::Employees, path);
    m_screen->CheckBox1->setChecked(false);
    // One box, in the program's words, once the progress window is gone.
    EXPECT_EQ(failingImport(), QStringList {failed(QStringLiteral("他のユーザーが編集中です。"))});
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Employee1 WHERE Code='E1'")).toString(), QStringLiteral("山田"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Employee1")).toInt(), 2);
    otherStaff.cancel();
}

TEST_F(ImportTest, AFileThatIsGoneIsNamedWithItsCause)
{
    for (int kind : {TfmdbImport::TimeCardGeneric, TfmdbImport::Employees, TfmdbImport::PostalCodes}) {
        SCOPED_TRACE(kind);
        const QString path = writeFile(QStringLiteral("cards.csv"), {QStringLiteral("E1,2024/5/2,9:00,18:00")});
        choose(kind, path);
        QFile::remove(path);
        const QStringList shown = failingImport();
        ASSERT_EQ(shown.size(), 1);
        const QStringList lines = shown.first().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.mid(1, 2),
            QStringList(
                {QStringLiteral("ファイル %1 を開けません。").arg(path), QStringLiteral("ファイルがありません。")}));
        EXPECT_FALSE(lines.first().contains(QLatin1Char('#')));
    }
}

TEST_F(ImportTest, EmployeesWriteOnlyMappedItemsAndRejectBadCodes)
{
    execWith(QStringLiteral("UPDATE Employee1 SET LeavingDay=?, Tel='03-1111' WHERE Code='E1'"), {QDate(2030, 1, 31)});
    const QString path = writeFile(QStringLiteral("staff.csv"),
                                   {QStringLiteral("コード,名前,生年月日,電話"),
                                    QStringLiteral("E1,山田太郎,1990/4/1,"),
                                    QStringLiteral("N7,新人,xx,06-2222"),
                                    QStringLiteral("A-01,ハイフン,1990/4/1,"),
                                    QStringLiteral(",空,1990/4/1,"),
                                    QStringLiteral("N8,,1990/4/1,")});
    choose(TfmdbImport::Employees, path);
    // Line the file's fourth field up with "電話番号" (item 19): rows 4-18
    // empty, by inserting empty rows beside them.
    focusSourceGrid();
    for (int i = 0; i < 15; ++i) {
        m_screen->StrGridEx2->setRow(4);
        m_screen->N1Click();
    }
    QVector<int> map = m_screen->ColumnMap();
    ASSERT_EQ(map.size(), 25);
    EXPECT_EQ(map.mid(0, 4), QVector<int>({1, 2, 3, 0}));
    EXPECT_EQ(map.at(18), 4);
    // "生年月日" is the third field: move it there.
    m_screen->StrGridEx2->MoveRow(3, 4);
    map = m_screen->ColumnMap();
    ASSERT_EQ(map.at(3), 3);
    m_screen->CheckBox2->setChecked(true);
    m_screen->Memo1->setPlainText(QStringLiteral("前回"));
    m_responder->answer(Dialogs::mrOk);
    m_screen->Btn_ImportClick();

    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("従業員台帳の取り込みが完了しました。\n取り込んだ行：2件　取り込めなかった行：3件")
            + unpaid(QStringLiteral("E1 山田太郎、N7 新人")));
    EXPECT_EQ(report(),
        QStringList({QStringLiteral("前回"), QStringLiteral("5 件中 2件のデータを取り込みました。"),
            QStringLiteral("1行目　見出し"), QStringLiteral("4行目　コード（不正）"),
            QStringLiteral("5行目　コード（不正）"), QStringLiteral("6行目　従業員名（必須）")}));
    auto employee = [&](const QString &code, const QString &column) {
        return scalarWith(QStringLiteral("SELECT %1 FROM Employee1 WHERE Code=?").arg(column), {code});
    };
    EXPECT_EQ(employee(QStringLiteral("E1"), QStringLiteral("Name")).toString(), QStringLiteral("山田太郎"));
    EXPECT_EQ(employee(QStringLiteral("E1"), QStringLiteral("Birthday")).toDate(), QDate(1990, 4, 1));
    // Unmapped: kept. Mapped and empty: emptied.
    EXPECT_EQ(employee(QStringLiteral("E1"), QStringLiteral("LeavingDay")).toDate(), QDate(2030, 1, 31));
    EXPECT_TRUE(employee(QStringLiteral("E1"), QStringLiteral("Tel")).isNull());
    EXPECT_EQ(employee(QStringLiteral("E1"), QStringLiteral("SecName")).toString(), QStringLiteral("販売"));
    // A new employee: a bad date is no date, never today.
    EXPECT_TRUE(employee(QStringLiteral("N7"), QStringLiteral("Birthday")).isNull());
    EXPECT_TRUE(employee(QStringLiteral("N7"), QStringLiteral("LeavingDay")).isNull());
    EXPECT_EQ(employee(QStringLiteral("N7"), QStringLiteral("Tel")).toString(), QStringLiteral("06-2222"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Employee1")).toInt(), 3);
}

// The import writes no wages: the closing message names the employees it
// took that have no wage row (their hours are paid nothing until one is
// entered), the first ten of a long list and how many more.
TEST_F(ImportTest, ImportedEmployeesWithoutAWageRowAreNamed)
{
    addWage(QStringLiteral("E1"), QDate(2024, 4, 1), 1000);
    QStringList lines = {QStringLiteral("E1,山田"), QStringLiteral("E2,佐藤")};
    for (int i = 1; i <= 11; ++i)
        lines << QStringLiteral("N%1,新人%1").arg(i, 2, 10, QLatin1Char('0'));
    open(TfmdbImport::Employees, writeFile(QStringLiteral("staff.csv"), lines));
    m_screen->CheckBox1->setChecked(false);
    m_responder->answer(Dialogs::mrOk);
    start();
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("従業員台帳の取り込みが完了しました。\n取り込んだ行：13件　取り込めなかった行：0件")
            + unpaid(QStringLiteral("E2 佐藤、N01 新人01、N02 新人02、N03 新人03、N04 新人04、N05 新人05、N06 新人06、"
                                    "N07 新人07、N08 新人08、N09 新人09 ほか2人")));

    // Everybody paid: nothing more is said.
    for (const QString &code :
        {QStringLiteral("E2"), QStringLiteral("N01"), QStringLiteral("N02"), QStringLiteral("N03"),
            QStringLiteral("N04"), QStringLiteral("N05"), QStringLiteral("N06"), QStringLiteral("N07"),
            QStringLiteral("N08"), QStringLiteral("N09"), QStringLiteral("N10"), QStringLiteral("N11")})
        addWage(code, QDate(2024, 4, 1), 1000);
    m_responder->answer(Dialogs::mrOk);
    start();
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("従業員台帳の取り込みが完了しました。\n取り込んだ行：13件　取り込めなかった行：0件"));
}

TEST_F(ImportTest, AFailedEmployeeRunKeepsNothing)
{
    if (ServerDb::active())
        rawSql(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.code = "
                              "'N9' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$;"
                              "CREATE TRIGGER refuse BEFORE INSERT ON engine.employee1 FOR EACH ROW "
                              "EXECUTE FUNCTION refuse()"));
    else
        rawSql(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Employee1 WHEN NEW.Code='N9' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QString path = writeFile(QStringLiteral("staff.csv"),
                                   {QStringLiteral("E1,変更"), QStringLiteral("N9,拒否")});
    choose(TfmdbImport::Employees, path);
    m_screen->CheckBox1->setChecked(false);
    // The failed run, with the engine's error.
    const QStringList shown = failingImport();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("従業員台帳の取り込みに失敗しました。\n")))
        << shown.first().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Employee1 WHERE Code='E1'")).toString(), QStringLiteral("山田"));
    EXPECT_EQ(report().first(), QStringLiteral("2 件中 0件のデータを取り込みました。"));
}

TEST_F(ImportTest, PostalCodesReplaceTheDictionaryOrLeaveItWhole)
{
    exec(QStringLiteral("INSERT INTO clsZipDic (ZipCode, Address0) VALUES ('9999999', '旧')"));
    auto line = [](const QString &zip, const QString &town) {
        return QStringLiteral("13101,\"100  \",\"%1\",\"ﾄｳｷｮｳﾄ\",\"ﾁﾖﾀﾞｸ\",\"ｲｶﾆ\",\"東京都\",\"千代田区\",\"%2\",0,0,0,0,0,0")
            .arg(zip, town);
    };
    const QString good = writeFile(QStringLiteral("zip.csv"),
                                   {line(QStringLiteral("1000000"), QStringLiteral("以下に掲載がない場合")),
                                    line(QStringLiteral("1000001"), QStringLiteral("千代田")),
                                    line(QStringLiteral("1000001"), QStringLiteral("千代田"))});
    choose(TfmdbImport::PostalCodes, good);
    EXPECT_TRUE(m_screen->MappingPanel->isHidden());
    EXPECT_TRUE(m_screen->CheckBox1->isHidden());
    m_screen->CheckBox2->setChecked(true);
    m_responder->answer(Dialogs::mrOk);
    m_screen->Btn_ImportClick();
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("郵便番号辞書の取り込みが完了しました。\n取り込んだ行：2件　取り込めなかった行：1件"));
    EXPECT_EQ(report(), QStringList({QStringLiteral("3 件中 2件のデータを取り込みました。"), QStringLiteral("3行目　重複")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsZipDic")).toInt(), 2);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Address2 FROM clsZipDic WHERE ZipCode='1000000'")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Address2 FROM clsZipDic WHERE ZipCode='1000001'")).toString(),
              QStringLiteral("千代田"));

    // A short line fails the run, names its line and keeps the dictionary.
    const QString bad = writeFile(QStringLiteral("bad.csv"),
                                  {line(QStringLiteral("2000000"), QStringLiteral("町")), QStringLiteral("1,2,3")});
    choose(TfmdbImport::PostalCodes, bad);
    EXPECT_EQ(failingImport(), QStringList {failed(QStringLiteral("2行目の項目数が足りません。"))});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsZipDic")).toInt(), 2);

    // A file that gives no row would leave an empty dictionary: the one
    // there stays, and the user is told why.
    const QString empty = writeBytes(QStringLiteral("empty.csv"), QByteArray());
    choose(TfmdbImport::PostalCodes, empty);
    EXPECT_EQ(failingImport(),
        QStringList {failed(QStringLiteral("ファイルに取り込める行がないため、郵便番号辞書は変更していません。"))});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsZipDic")).toInt(), 2);
}

// The report lists a bounded number of refused lines and counts the rest,
// so that a file of any number of them takes the same memory; lines that
// are listed only on request are not kept when they are not.
TEST_F(ImportTest, RefusedLinesBeyondTheReportsBoundAreCounted)
{
    const int refused = TfmdbImport::MaxListedLines + 200;
    QStringList lines = {QStringLiteral("社員,日付,出,退")};
    for (int i = 0; i < refused; ++i)
        lines << QStringLiteral("X9,2024/5/2,9:00,18:00");
    lines << QStringLiteral("E1,2024/5/2,9:00,18:00");
    const QString path = writeFile(QStringLiteral("cards.csv"), lines);

    QStringList listed
        = {QStringLiteral("%1 件中 1件のデータを取り込みました。").arg(refused + 1), QStringLiteral("1行目　見出し")};
    for (int line = 2; line < 2 + TfmdbImport::MaxListedLines; ++line)
        listed << QStringLiteral("%1行目（従業員未登録）X9").arg(line);
    listed << QStringLiteral("ほか 200 行（表示は最初の %1 行まで）").arg(TfmdbImport::MaxListedLines);
    for (const bool everyLine : {true, false}) {
        SCOPED_TRACE(everyLine);
        choose(TfmdbImport::TimeCardGeneric, path);
        m_screen->CheckBox2->setChecked(everyLine);
        m_responder->answer(Dialogs::mrOk);
        m_screen->Btn_ImportClick();
        EXPECT_EQ(m_responder->lastText(),
            QStringLiteral(
                "タイムカード【汎用】の取り込みが完了しました。\n取り込んだ行：1件　取り込めなかった行：%1件")
                .arg(refused));
        EXPECT_EQ(report(), everyLine ? listed : listed.mid(0, 1));
    }
}

// Texts longer than the dictionary holds are stored cut, and the report
// says so for each such line whether or not rejected lines are listed.
TEST_F(ImportTest, PostalTextsLongerThanTheDictionaryHoldsAreReported)
{
    auto line = [](const QString &zip, const QString &city, const QString &town) {
        return QStringLiteral("1,\"0\",\"%1\",\"ｱ\",\"ｲ\",\"ｳ\",\"岩手県\",\"%2\",\"%3\",0,0,0,0,0,0")
            .arg(zip, city, town);
    };
    // 35 characters: 70 bytes; the dictionary keeps 64 of them.
    const QString longTown = QStringLiteral("山田（第１地割～第２地割、第４地割、第８地割～第１０地割、第４５地割）");
    ASSERT_EQ(Codec::cp932Length(longTown), 70);
    const QString longCity = QStringLiteral("下閉伊郡山田町大字山田"); // 22 bytes
    const QString path = writeFile(QStringLiteral("zip.csv"),
        {line(QStringLiteral("0280001"), QStringLiteral("宮古市"), QStringLiteral("山口")),
            line(QStringLiteral("0281301"), QStringLiteral("下閉伊郡山田町"), longTown),
            line(QStringLiteral("0281302"), longCity, longTown), line(QStringLiteral("0281302"), longCity, longTown)});
    choose(TfmdbImport::PostalCodes, path);
    m_responder->answer(Dialogs::mrOk);
    m_screen->Btn_ImportClick();
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("郵便番号辞書の取り込みが完了しました。\n取り込んだ行：3件　取り込めなかった行：1件"));
    // The duplicate line stores nothing, so nothing of it was cut.
    EXPECT_EQ(report(),
        QStringList({QStringLiteral("4 件中 3件のデータを取り込みました。"),
            QStringLiteral("2行目　切り詰め　町域名（64バイトまで）"),
            QStringLiteral("3行目　切り詰め　市区町村名（20バイトまで）、町域名（64バイトまで）")}));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Address2 FROM clsZipDic WHERE ZipCode='0281301'")).toString(), longTown.left(32));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Address1 FROM clsZipDic WHERE ZipCode='0281302'")).toString(), longCity.left(10));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Address2 FROM clsZipDic WHERE ZipCode='0280001'")).toString(),
        QStringLiteral("山口"));
}

TEST_F(ImportTest, ScreenPreviewKindsAndStartChecks)
{
    m_screen->show();
    EXPECT_FALSE(m_screen->Memo2->toPlainText().isEmpty());
    // The file box stays white on the tinted panel.
    EXPECT_EQ(m_screen->Edit1->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_NE(m_screen->TabSheet1->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(m_screen->StrGridEx1->RowCount(), 11);
    EXPECT_EQ(m_screen->StrGridEx1->Cells(1, 1), QStringLiteral("社員番号"));

    // No file yet.
    m_responder->answer(Dialogs::mrOk);
    m_screen->Btn_ImportClick();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("ＣＳＶデータを指定して下さい。"));

    // A quoted comma stays one field, and so does a blank; five records at
    // most.
    const QString path = writeFile(QStringLiteral("p.csv"),
                                   {QStringLiteral("\"a,b\",c d,e"), QStringLiteral("2"), QStringLiteral("3"),
                                    QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")});
    choose(TfmdbImport::TimeCardGeneric, path);
    EXPECT_EQ(m_screen->StrGridEx2->RowCount(), 11);
    EXPECT_EQ(m_screen->StrGridEx2->Cells(1, 1), QStringLiteral("a,b"));
    EXPECT_EQ(m_screen->StrGridEx2->Cells(1, 2), QStringLiteral("c d"));
    EXPECT_EQ(m_screen->StrGridEx2->Cells(1, 3), QStringLiteral("e"));
    EXPECT_EQ(m_screen->StrGridEx2->Cells(5, 1), QStringLiteral("5"));
    EXPECT_EQ(m_screen->StrGridEx2->Cells(0, 3), QStringLiteral("3"));

    // An empty row beside the date: a required item is missing.
    focusSourceGrid();
    m_screen->StrGridEx2->setRow(2);
    m_screen->N1Click();
    EXPECT_EQ(m_screen->StrGridEx2->RowCount(), 12);
    EXPECT_TRUE(m_screen->StrGridEx2->Cells(0, 2).isEmpty());
    EXPECT_EQ(m_screen->StrGridEx2->Cells(0, 3), QStringLiteral("2"));
    m_responder->answer(Dialogs::mrOk);
    m_screen->Btn_ImportClick();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("必須項目： < 社員番号 , 年月日 > が必要です。"));

    // Another kind clears file and preview.
    m_screen->ComboBox1->setCurrentIndex(TfmdbImport::Employees);
    m_screen->ComboBox1Select();
    EXPECT_TRUE(m_screen->Edit1->text().isEmpty());
    EXPECT_TRUE(m_screen->StrGridEx2->Cells(1, 1).isEmpty());
    EXPECT_EQ(m_screen->StrGridEx1->RowCount(), 26);
    // The start button still answers, asking for the file.
    ASSERT_TRUE(m_screen->Btn_Import->isEnabled());
    m_responder->answer(Dialogs::mrOk);
    m_screen->Btn_Import->click();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("ＣＳＶデータを指定して下さい。"));

    // An empty first line leaves two rows: too few source rows.
    const QString empty = writeFile(QStringLiteral("e.csv"), {QString(), QStringLiteral("x")});
    choose(TfmdbImport::Employees, empty);
    EXPECT_EQ(m_screen->StrGridEx2->RowCount(), 2);
    m_responder->answer(Dialogs::mrOk);
    m_screen->Btn_ImportClick();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("変換元項目数が足りません。"));

    // The report tab disables the start.
    m_screen->PageControl1->setCurrentIndex(1);
    EXPECT_FALSE(m_screen->Btn_Import->isEnabled());
}

TEST_F(ImportTest, RandomBytesNeverCrashOrLeaveHalfARecord)
{
    RandomInput random(20241212);
    for (int round = 0; round < 20; ++round) {
        const QString path = folder(QStringLiteral("r%1.csv").arg(round));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(random.anyBytes(400));
        file.close();
        const int kind = round % 4;
        choose(kind, path);
        if (kind != TfmdbImport::PostalCodes) {
            // Line every item up with a field so the checks pass.
            m_screen->StrGridEx2->setRowCount(m_screen->StrGridEx1->RowCount());
            for (int r = 1; r < m_screen->StrGridEx2->RowCount(); ++r)
                m_screen->StrGridEx2->setCells(0, r, QString::number(r));
        }
        while (m_responder->pendingAnswers() < 4)
            m_responder->answer(Dialogs::mrOk);
        m_screen->Btn_ImportClick();
        m_responder->clear();
    }
    if (!ServerDb::active()) { // the SQLite file's own check
        EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
    // Every employee row that exists is whole.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Employee1 WHERE Code IS NULL OR Name IS NULL")).toInt(), 0);
}

TEST_F(ImportTest, PunchesTheTimeCardWouldNotTakeRefuseTheirLine)
{
    execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime) "
                            "VALUES (?, 'E1', 'A', 10, 18, 8)"),
        {QDate(2024, 5, 3)});
    const QString path = writeFile(QStringLiteral("cards.csv"),
        {QStringLiteral("E1,2024/5/2,0930,18:00"), QStringLiteral("E2,2024/5/2,abc,18:00"),
            QStringLiteral("E1,2024/5/3,10:00,25:99"), QStringLiteral("E2,2024/5/3,9:00,xyz"),
            QStringLiteral("E2,2024/5/4,9.3,18:00"), QStringLiteral("E2,2024/5/5,*1:00,")});
    open(TfmdbImport::TimeCardGeneric, path);
    m_screen->CheckBox1->setChecked(false);
    m_responder->answer(Dialogs::mrOk);
    start();

    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("タイムカード【汎用】の取り込みが完了しました。\n取り込んだ行：2件　取り込めなかった行：4件"));
    // Listed without the report box: the lines are named.
    EXPECT_EQ(report(),
        QStringList({QStringLiteral("6 件中 2件のデータを取り込みました。"),
            QStringLiteral("2行目（時刻不正）出勤 abc"), QStringLiteral("3行目（時刻不正）退勤 25:99"),
            QStringLiteral("4行目（時刻不正）退勤 xyz"), QStringLiteral("5行目（時刻不正）出勤 9.3")}));
    // Kept as the time card keeps punches; the refused lines store nothing
    // and nothing is left pending.
    EXPECT_EQ(card(QDate(2024, 5, 2), QStringLiteral("E1"), QStringLiteral("KSTime")), QStringLiteral("9:30"));
    EXPECT_EQ(card(QDate(2024, 5, 5), QStringLiteral("E2"), QStringLiteral("KSTime")), QStringLiteral("*1:00"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE flgSpec")).toInt(), 0);
    EXPECT_EQ(scalarWith(QStringLiteral("SELECT COALESCE(KEndTime, 0) FROM scheSpec WHERE Date=? AND Code='E1'"),
                  {QDate(2024, 5, 3)})
                  .toDouble(),
        0.0);
}

TEST_F(ImportTest, FilesThatAreNotCp932TextAreRefusedBeforeAnythingIsWritten)
{
    exec(QStringLiteral("INSERT INTO clsZipDic (ZipCode, Address0) VALUES ('9999999', '旧')"));
    const QByteArray good = Codec::toCp932(QStringLiteral("N1,新人,2024/5/2,9:00,18:00,,,,,,,,,,,,,,,,,,,,,\r\n"));
    // A lead byte before a line break, a byte that is no character, a lead
    // byte at the very end.
    const QList<QByteArray> bad = {QByteArray("N2,\x82\r\n") + good, QByteArray("N2,\xFF\xFE\r\n") + good, "N2,\x81"};
    for (int kind : {TfmdbImport::TimeCardGeneric, TfmdbImport::Employees, TfmdbImport::PostalCodes}) {
        for (const QByteArray &line : bad) {
            SCOPED_TRACE(
                QStringLiteral("kind %1 line %2").arg(kind).arg(QString::fromLatin1(line.toHex())).toStdString());
            open(kind, writeBytes(QStringLiteral("bad.csv"), good + good + line));
            m_responder->clear();
            m_responder->answer(Dialogs::mrOk);
            start();
            EXPECT_EQ(
                m_responder->shownTexts(), QStringList {failed(unreadable(3, QStringLiteral("シフトJIS（CP932）")))});
        }
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Employee1")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsZipDic")).toInt(), 1);
    // The time cards' lock went back.
    NoteEveryLockBaseline(*m_otherLocks);
    ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("scheCard")));
    EXPECT_NO_THROW(m_otherLocks->edit());
    m_otherLocks->cancel();
}

// A spreadsheet's "CSV UTF-8" file starts with the byte-order mark: it is read
// as UTF-8 in the preview and the import alike. Without the mark a file is
// CP932; one that is not is named by its line in the preview already, with
// how to save it.
TEST_F(ImportTest, AFileMarkedAsUtf8IsReadAsUtf8AndAnUnreadableOneIsNamedInThePreview)
{
    const QByteArray mark("\xEF\xBB\xBF");
    const QByteArray staff = QStringLiteral("社員番号,社員名,フリガナ\r\nN1,山本花子,ヤマモト ハナ\r\n"
                                            "N2,\"髙橋, 𠮷子\",タカハシ\r\n")
                                 .toUtf8();
    open(TfmdbImport::Employees, writeBytes(QStringLiteral("utf8.csv"), mark + staff));
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->lastText().toStdString();
    EXPECT_TRUE(m_screen->CheckBox1->isChecked()); // the heading is known despite the mark
    EXPECT_EQ(m_screen->StrGridEx2->Cells(1, 1), QStringLiteral("社員番号"));
    EXPECT_EQ(m_screen->StrGridEx2->Cells(2, 2), QStringLiteral("山本花子"));
    EXPECT_EQ(m_screen->StrGridEx2->Cells(3, 2), QStringLiteral("髙橋, 𠮷子"));
    m_responder->answer(Dialogs::mrOk);
    start();
    EXPECT_TRUE(m_responder->lastText().startsWith(
        QStringLiteral("従業員台帳の取り込みが完了しました。\n取り込んだ行：2件　取り込めなかった行：0件")))
        << m_responder->lastText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name || '/' || Furigana FROM Employee1 WHERE Code='N1'")).toString(),
        QStringLiteral("山本花子/ヤマモト ハナ"));
    // Beyond the BMP too.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Name FROM Employee1 WHERE Code='N2'")).toString(), QStringLiteral("髙橋, 𠮷子"));

    // The same file without its mark: named in the preview, refused by the
    // import, with the line of the first byte that is no CP932 text.
    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    open(TfmdbImport::Employees, writeBytes(QStringLiteral("plain.csv"), staff));
    EXPECT_EQ(m_responder->shownTexts(), QStringList {unreadable(1, QStringLiteral("シフトJIS（CP932）"))});
    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    start();
    EXPECT_EQ(m_responder->shownTexts(), QStringList {failed(unreadable(1, QStringLiteral("シフトJIS（CP932）")))});

    // A marked file with bytes that are no UTF-8 is named as such.
    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    open(TfmdbImport::Employees,
        writeBytes(QStringLiteral("broken.csv"), mark + staff + Codec::toCp932(QStringLiteral("N3,佐藤\r\n"))));
    EXPECT_EQ(m_responder->shownTexts(), QStringList {unreadable(4, QStringLiteral("UTF-8"))});
    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    start();
    EXPECT_EQ(m_responder->shownTexts(), QStringList {failed(unreadable(4, QStringLiteral("UTF-8")))});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Employee1 WHERE Code='N3'")).toInt(), 0);
}

TEST_F(ImportTest, EmployeeItemsCutToTheirColumnAreListedAndNewRowsAreAtWork)
{
    execWith(QStringLiteral("UPDATE Employee1 SET RetiCls='休職' WHERE Code='E1'"), {});
    const QString longName = QString(60, QChar(u'山'));
    const QString path = writeFile(QStringLiteral("staff.csv"),
        {QStringLiteral("コード,名前,フリガナ"), QStringLiteral("E1,変更,ﾍﾝｺｳ"),
            QStringLiteral("N1,") + longName + QStringLiteral(",ﾔﾏﾔﾏﾔﾏﾔﾏﾔﾏﾔﾏﾔﾏﾔﾏ"), QStringLiteral("N2,新人,"),
            QStringLiteral("ABCDEFGHIJKLM,長いコード,"), QStringLiteral("N2,新人二,")});
    open(TfmdbImport::Employees, path);
    m_responder->answer(Dialogs::mrOk);
    start();
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("従業員台帳の取り込みが完了しました。\n取り込んだ行：4件　取り込めなかった行：1件")
            + unpaid(QStringLiteral("E1 変更、N1 山山山山山山山、N2 新人二")));
    EXPECT_EQ(report(),
        QStringList({QStringLiteral("5 件中 4件のデータを取り込みました。"),
            QStringLiteral("3行目　社員名（14バイトに切り詰め）"),
            QStringLiteral("3行目　フリガナ（14バイトに切り詰め）")}));
    auto employee = [&](const QString &code, const QString &column) {
        return scalarWith(QStringLiteral("SELECT %1 FROM Employee1 WHERE Code=?").arg(column), {code}).toString();
    };
    EXPECT_EQ(employee(QStringLiteral("N1"), QStringLiteral("Name")), QString(7, QChar(u'山')));
    // New rows are at work; an existing one keeps its status; a code too
    // long for its column is no code.
    EXPECT_EQ(employee(QStringLiteral("N1"), QStringLiteral("RetiCls")), QStringLiteral("在職"));
    EXPECT_EQ(employee(QStringLiteral("N2"), QStringLiteral("RetiCls")), QStringLiteral("在職"));
    EXPECT_EQ(employee(QStringLiteral("E1"), QStringLiteral("RetiCls")), QStringLiteral("休職"));
    // A code twice in the file: the later line wins.
    EXPECT_EQ(employee(QStringLiteral("N2"), QStringLiteral("Name")), QStringLiteral("新人二"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Employee1")).toInt(), 4);
}

TEST_F(ImportTest, LinesWithTooManyFieldsArePreviewedBoundedAndRefusedByNumber)
{
    // 400,000 fields of one double-byte character: a reading piece ends
    // between the two bytes of one of them. Then a line of one huge field.
    QByteArray first;
    for (int i = 0; i < 400000; ++i)
        first += "\x82\xA0,";
    const QByteArray bytes = first + "\r\n"
        + Codec::toCp932(QStringLiteral("N1,新人%1\r\nN2,").arg(QString(23, u','))).append(QByteArray(1200000, 'x'))
        + Codec::toCp932(QStringLiteral("\r\nN3,次%1\r\n").arg(QString(23, u',')));
    open(TfmdbImport::Employees, writeBytes(QStringLiteral("wide.csv"), bytes));
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("1行目の項目数が多いため、先頭の1000項目だけを表示します。"));
    EXPECT_EQ(m_screen->StrGridEx2->RowCount(), CsvImportFile::MaxFields + 1);
    EXPECT_EQ(m_screen->StrGridEx2->Cells(1, 1000), QStringLiteral("あ"));
    EXPECT_EQ(m_screen->StrGridEx2->Cells(2, 2), QStringLiteral("新人"));
    EXPECT_EQ(m_screen->StrGridEx2->Cells(3, 2).size(), 200);

    m_screen->CheckBox1->setChecked(false);
    m_responder->answer(Dialogs::mrOk);
    start();
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("従業員台帳の取り込みが完了しました。\n取り込んだ行：2件　取り込めなかった行：2件")
            + unpaid(QStringLiteral("N1 新人、N3 ")
                + scalar(QStringLiteral("SELECT Name FROM Employee1 WHERE Code='N3'")).toString()));
    EXPECT_EQ(report(),
        QStringList({QStringLiteral("4 件中 2件のデータを取り込みました。"),
            QStringLiteral("1行目　項目数が多すぎます（1000項目まで）"),
            QStringLiteral("3行目　1行が長すぎます（1048576文字まで）")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Employee1 WHERE Code IN ('N1', 'N3')")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Employee1 WHERE Code='N2'")).toInt(), 0);

    // A first line of one huge field: its start is shown.
    open(TfmdbImport::Employees, writeBytes(QStringLiteral("long.csv"), "N4," + QByteArray(1200000, 'y') + "\r\n"));
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("1行目が長いため、途中までを表示します。"));
    EXPECT_EQ(m_screen->StrGridEx2->Cells(1, 1), QStringLiteral("N4"));
    EXPECT_EQ(m_screen->StrGridEx2->Cells(1, 2), QString(200, QLatin1Char('y')));
}

// Each export that has an import counterpart, read back into the shop with
// that table emptied, as the screen lines the file up by itself: the names
// of the file's first line find their items, so the same rows come back but
// for the columns no item takes, which the closing message names.
TEST_F(ImportTest, TheProgramsOwnExportsComeBackByTheirColumnNames)
{
    execWith(QStringLiteral("UPDATE Employee1 SET Furigana='ﾔﾏﾀﾞ', Birthday=:B, Sex='男', Bloodtype='A', "
                            "UsrPassword='pw1', Employ='正社員', AffName='本店', WorkName='レジ', EntranceDay=:E, "
                            "ZipCode='1000001', Address0='東京都', Address1='千代田区', Address2='1-1', Tel='03-1111', "
                            "Fax='03-2222', Portable='090-1111', eMail='y@example.com', ClsTraffic='電車', "
                            "Commtime='30', CommSection='東京～神田' WHERE Code='E1'"),
        {QDate(1990, 4, 1), QDate(2020, 4, 1)});
    execWith(
        QStringLiteral("UPDATE Employee1 SET RetiCls='退職', LeavingDay=:L WHERE Code='E2'"), {QDate(2024, 5, 31)});
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime, KTime0, KTime1, KTime2, KTime3, KTime4, "
                            "KTime5) VALUES (:D, 'E1', '9:00', '18:00', '12:00', '13:00', '15:00', '15:10', '16:00', "
                            "'16:05')"),
        {QDate(2024, 5, 2)});
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, Vacation, KSTime, Reason) VALUES (:D, 'E2', 1, "
                            "'8:30', '通院')"),
        {QDate(2024, 5, 2)});
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime) VALUES (:D, 'E2', '22:00', '*1:30')"),
        {QDate(2024, 5, 3)});

    struct Case
    {
        QString exported; // data set of the export
        int kind; // of the import
        QString table;
        int rows;
        QStringList notTaken;
        QString unpaid; // the employees named for having no wage row
    } cases[] = {
        {QStringLiteral("タイムカード"), TfmdbImport::TimeCardGeneric, QStringLiteral("scheCard"), 3,
            {QStringLiteral("休暇"), QStringLiteral("事由")}, {}},
        {QStringLiteral("従業員台帳"), TfmdbImport::Employees, QStringLiteral("Employee1"), 2, {},
            QStringLiteral("E1 山田、E2 佐藤")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exported.toStdString());
        const QString path = folder(c.exported + QStringLiteral(".csv"));
        const QByteArray exported = exportMay(c.exported, path);
        ASSERT_EQ(exportedRows(exported).size(), c.rows + 1);
        exec(QStringLiteral("DELETE FROM ") + c.table);

        open(c.kind, path);
        EXPECT_TRUE(m_screen->CheckBox1->isChecked());
        m_responder->clear();
        m_responder->answer(Dialogs::mrOk);
        start();
        ASSERT_EQ(m_responder->shown().size(), 1);
        EXPECT_EQ(m_responder->shown().first().type, Dialogs::MsgType::Information);
        QString told = m_screen->ComboBox1->currentText()
            + QStringLiteral("の取り込みが完了しました。\n取り込んだ行：%1件　取り込めなかった行：0件").arg(c.rows);
        if (!c.notTaken.isEmpty())
            told += QStringLiteral("\n取り込まない項目：") + c.notTaken.join(QStringLiteral("、"));
        if (!c.unpaid.isEmpty())
            told += unpaid(c.unpaid);
        EXPECT_EQ(m_responder->lastText(), told);

        // The same rows, read back through the same export.
        EXPECT_EQ(exportedRows(exportMay(c.exported, folder(QStringLiteral("again.csv")))),
            exportedRows(exported, c.notTaken));
    }
}

// A run that takes no line is no completion: a warning says so, with the
// lines refused, whether or not the report lists them.
TEST_F(ImportTest, ARunThatTakesNothingWarnsWithItsCounts)
{
    const struct
    {
        int kind;
        QString line;
    } cases[] = {
        {TfmdbImport::TimeCardGeneric, QStringLiteral("X9,2024/5/2,9:00,18:00")},
        {TfmdbImport::TimeCardVendor, QStringLiteral("X9,名無し,2024/05/02,9:00,,,18:00")},
        {TfmdbImport::Employees, QStringLiteral(",名無し")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        open(c.kind, writeFile(QStringLiteral("refused.csv"), {c.line, c.line}));
        m_screen->CheckBox1->setChecked(false);
        m_responder->clear();
        m_responder->answer(Dialogs::mrOk);
        start();
        ASSERT_EQ(m_responder->shown().size(), 1);
        EXPECT_EQ(m_responder->shown().first().type, Dialogs::MsgType::Warning);
        EXPECT_EQ(m_responder->lastText(),
            m_screen->ComboBox1->currentText()
                + QStringLiteral(
                    "の取り込みで、取り込めた行はありませんでした。\n取り込んだ行：0件　取り込めなかった行：2件"));
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Employee1")).toInt(), 2);
}

// One who left on 5/2 has no day after it: a line for one is refused, named
// with its reason whether or not every refused line is listed, and counted
// as not taken; it stores nothing, neither a card nor a planned row.
TEST_F(ImportTest, ATimeCardLineAfterTheLeavingDayIsRefused)
{
    execWith(QStringLiteral("UPDATE Employee1 SET RetiCls='退職', LeavingDay=? WHERE Code='E2'"), {QDate(2024, 5, 2)});
    const QString path = writeFile(QStringLiteral("cards.csv"),
        {QStringLiteral("社員,日付,出,退"), QStringLiteral("E2,2024/5/2,9:00,17:00"),
            QStringLiteral("E2,2024/5/3,9:00,17:00"), QStringLiteral("E1,2024/5/3,9:00,17:00")});
    for (const int kind : {TfmdbImport::TimeCardGeneric, TfmdbImport::TimeCardVendor}) {
        SCOPED_TRACE(kind);
        const QString file = kind == TfmdbImport::TimeCardGeneric
            ? path
            : writeFile(QStringLiteral("amano.csv"),
                {QStringLiteral("E2,佐藤,2024/05/02,9:00,,,17:00"), QStringLiteral("E2,佐藤,2024/05/03,9:00,,,17:00"),
                    QStringLiteral("E1,山田,2024/05/03,9:00,,,17:00")});
        const int refusedLine = kind == TfmdbImport::TimeCardGeneric ? 3 : 2;
        runImport(kind, file, kind == TfmdbImport::TimeCardGeneric, 2, 1,
            {QStringLiteral("3 件中 2件のデータを取り込みました。"),
                QStringLiteral("%1行目（退職日より後の日）E2 退職日 2024/05/02").arg(refusedLine)});
        EXPECT_EQ(card(QDate(2024, 5, 2), QStringLiteral("E2"), QStringLiteral("KSTime")), QStringLiteral("9:00"));
        EXPECT_EQ(
            scalarWith(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE Date=? AND Code='E2'"), {QDate(2024, 5, 3)})
                .toInt(),
            0);
        EXPECT_EQ(
            scalarWith(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Date=? AND Code='E2'"), {QDate(2024, 5, 3)})
                .toInt(),
            0);
        EXPECT_EQ(card(QDate(2024, 5, 3), QStringLiteral("E1"), QStringLiteral("KSTime")), QStringLiteral("9:00"));
    }
}

// A staff line follows the employee ledger's rules for a 退職日: one before a
// day with punches is refused and listed with that day, storing nothing of
// the line; one taken removes the plans, wishes and cards after it under the
// locks of their tables, so that the other PC meets the change, and the
// closing message names whom it changed and what it removed. Another PC's
// edit of one of those tables refuses the whole run.
TEST_F(ImportTest, AStaffLeavingDayFollowsTheLedgersRules)
{
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime) VALUES (?, 'E2', '9:00', '17:00')"),
        {QDate(2024, 5, 14)});
    for (const QString &code : {QStringLiteral("E1"), QStringLiteral("E2")}) {
        for (const QDate &day : {QDate(2024, 5, 5), QDate(2024, 5, 20)}) {
            execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime) "
                                    "VALUES (?, ?, 'A', 9, 17, 7)"),
                {day, code});
            execWith(QStringLiteral("INSERT INTO scheHope (Date, Code, StartTime, EndTime) VALUES (?, ?, 9, 17)"),
                {day.addDays(1), code});
        }
        // A card without a punch: a note of a day off.
        execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, Reason) VALUES (?, ?, '通院')"),
            {QDate(2024, 5, 22), code});
    }
    const QString path = writeFile(QStringLiteral("staff.csv"),
        {QStringLiteral("社員番号,社員名,退職日,在籍区分"), QStringLiteral("E2,佐藤,2024/05/05,退職"),
            QStringLiteral("E1,山田,2024/05/05,退職")});
    const auto rows = [&](const QString &table, const QString &code) {
        return scalarWith(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Code=?").arg(table), {code}).toInt();
    };
    const auto status = [&](const QString &code) {
        return scalarWith(QStringLiteral("SELECT RetiCls FROM Employee1 WHERE Code=?"), {code}).toString()
            + scalarWith(QStringLiteral("SELECT LeavingDay FROM Employee1 WHERE Code=?"), {code})
                  .toDate()
                  .toString(QStringLiteral(" yyyy/MM/dd"));
    };

    // Another PC edits the plans: nothing is stored, the run says why.
    ASSERT_TRUE(TakeEditLock(*m_otherLocks, QStringLiteral("scheSpec")));
    open(TfmdbImport::Employees, path);
    const QStringList shown = failingImport();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(failed(QStringLiteral("他のユーザーが編集中です。"))))
        << shown.first().toStdString();
    CancelEditLock(*m_otherLocks);
    EXPECT_EQ(status(QStringLiteral("E1")), QStringLiteral("在職"));
    EXPECT_EQ(rows(QStringLiteral("scheSpec"), QStringLiteral("E1")), 2);

    NoteEveryLockBaseline(*m_otherLocks);
    m_screen->Memo1->clear(); // (the staff report follows the last one)
    runImport(TfmdbImport::Employees, path, true, 1, 1,
        {QStringLiteral("2 件中 1件のデータを取り込みました。"),
            QStringLiteral("2行目　退職日 2024/05/05 より後の 2024/05/14 に打刻があります E2")});
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("従業員台帳の取り込みが完了しました。\n取り込んだ行：1件　取り込めなかった行：1件\n"
                       "在籍区分・退職日を変更した従業員：E1 山田（在職 → 退職 2024/05/05）\n"
                       "退職日より後の日の予定シフト 1件、タイムカード 1件、希望シフト 2件を削除しました：E1 山田")
            + unpaid(QStringLiteral("E1 山田")));
    EXPECT_EQ(status(QStringLiteral("E1")), QStringLiteral("退職 2024/05/05"));
    EXPECT_EQ(status(QStringLiteral("E2")), QStringLiteral("在職"));
    // The day of the 退職日 stays; the refused one keeps all of hers.
    EXPECT_EQ(rows(QStringLiteral("scheSpec"), QStringLiteral("E1")), 1);
    EXPECT_EQ(rows(QStringLiteral("scheHope"), QStringLiteral("E1")), 0);
    EXPECT_EQ(rows(QStringLiteral("scheCard"), QStringLiteral("E1")), 0);
    EXPECT_EQ(rows(QStringLiteral("scheSpec"), QStringLiteral("E2")), 2);
    EXPECT_EQ(rows(QStringLiteral("scheHope"), QStringLiteral("E2")), 2);
    EXPECT_EQ(rows(QStringLiteral("scheCard"), QStringLiteral("E2")), 2);
    for (const QString &table : {QStringLiteral("scheHope"), QStringLiteral("scheSpec"), QStringLiteral("scheCard")})
        EXPECT_TRUE(otherMeetsASave(table)) << table.toStdString();
}

// The other PC of the next test: it stores a punch of E1's after the 退職日
// of the file and holds it open until the run of this PC's import waits for
// it on the server; then it commits.
class ImportRaceChild : public DataFixture
{
};

TEST_F(ImportRaceChild, HoldsAPunchUntilTheRunWaitsForIt)
{
    if (!TestChild::isChild())
        GTEST_SKIP() << "only run as a child process";
    const QString folder = TestChild::value("FOLDER");
    ASSERT_TRUE(connectTo(folder));
    db().startTransaction();
    DbQuery punch(&db());
    punch.setSqlText(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime) VALUES (:D, 'E1', '9:00')"));
    punch.paramByName(QStringLiteral("D")).setValue(QDate(2024, 5, 14));
    punch.execSql();
    TestChild::say("written");
    ServerDb::detail::AdminConnection server(ServerDb::databaseFor(folder));
    const QDeadlineTimer deadline(60000);
    while (server
               .rows(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                    "AND wait_event_type = 'Lock'"))
               .value(0)
               .value(0)
        == QLatin1String("0")) {
        ASSERT_FALSE(deadline.hasExpired()) << "the run never waited for the punch";
        QThread::msleep(2);
    }
    db().commit();
    TestChild::say("committed");
}

// On the server, a punch another PC is storing while the staff run saves an
// earlier 退職日 never lands beside it: the run holds the employee's row from
// its first write on and looks for punches after that, so it either finds
// the punch and is refused, or the punch meets the new 退職日. (A folder lets
// one writer at a time write: there the run's writes wait for the punch's.)
TEST_F(ImportTest, APunchAnotherPcIsStoringMeetsTheStaffRun)
{
    if (!ServerDb::active())
        GTEST_SKIP() << "a race of two writers on the server";
    TestChild child(QStringLiteral("ImportRaceChild.HoldsAPunchUntilTheRunWaitsForIt"),
        {{QStringLiteral("MODE"), QStringLiteral("punch")}, {QStringLiteral("FOLDER"), folder(QStringLiteral("shop"))}});
    ASSERT_TRUE(child.waitFor("written\n")) << child.output();
    open(TfmdbImport::Employees,
        writeFile(QStringLiteral("staff.csv"),
            {QStringLiteral("社員番号,社員名,退職日,在籍区分"), QStringLiteral("E1,山田,2024/05/05,退職")}));
    EXPECT_EQ(failingImport(),
        QStringList {failed(QStringLiteral("退職日 2024/05/05 より後の 2024/05/14 に打刻があります（E1 山田）。"))});
    EXPECT_TRUE(child.waitFor("committed\n")) << child.output();
    EXPECT_TRUE(child.finished()) << child.output();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT RetiCls FROM Employee1 WHERE Code='E1'")).toString(), QStringLiteral("在職"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE Code='E1'")).toInt(), 1);
}

// A punch stored after its line was read, while the run writes (here as the
// run stamps the time cards' lock), refuses the whole run, which keeps
// nothing: worked time is never hidden by a 退職日.
TEST_F(ImportTest, APunchStoredWhileTheStaffRunWritesRefusesIt)
{
    if (ServerDb::active())
        rawSql(QStringLiteral("CREATE FUNCTION punch() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.tablename = "
                              "'scheCard' THEN INSERT INTO engine.schecard (date, code, kstime) VALUES ('2024-05-14', "
                              "'E1', '9:00') ON CONFLICT DO NOTHING; END IF; RETURN NEW; END $$;"
                              "CREATE TRIGGER punch AFTER UPDATE ON engine.tablelist FOR EACH ROW "
                              "EXECUTE FUNCTION punch()"));
    else
        rawSql(QStringLiteral("CREATE TRIGGER punch AFTER UPDATE ON Tablelist WHEN NEW.TableName='scheCard' "
                              "BEGIN INSERT OR IGNORE INTO scheCard (Date, Code, KSTime) VALUES ('2024-05-14', 'E1', "
                              "'9:00'); END"));
    execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime) "
                            "VALUES (?, 'E1', 'A', 9, 17, 7)"),
        {QDate(2024, 5, 20)});
    open(TfmdbImport::Employees,
        writeFile(QStringLiteral("staff.csv"),
            {QStringLiteral("社員番号,社員名,退職日,在籍区分"), QStringLiteral("E1,山田,2024/05/05,退職")}));
    EXPECT_EQ(failingImport(),
        QStringList {failed(QStringLiteral("退職日 2024/05/05 より後の 2024/05/14 に打刻があります（E1 山田）。"))});
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT RetiCls FROM Employee1 WHERE Code='E1'")).toString(), QStringLiteral("在職"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Code='E1'")).toInt(), 1);
}

// An empty 在籍区分 or 退職日 keeps what is stored, as a list from a
// spreadsheet without them comes back: a leaver stays gone and nobody loses
// his status; a new employee is at work. A 退職日 that is no date, or a new
// 退職 without one, refuses its line; the closing message names whom the run
// changed, with what he had and what he has.
TEST_F(ImportTest, EmptyStatusAndLeavingDayKeepWhatIsStored)
{
    execWith(QStringLiteral("UPDATE Employee1 SET RetiCls='退職', LeavingDay=? WHERE Code='E2'"), {QDate(2024, 5, 31)});
    const auto status = [&](const QString &code) {
        return scalarWith(QStringLiteral("SELECT RetiCls FROM Employee1 WHERE Code=?"), {code}).toString()
            + scalarWith(QStringLiteral("SELECT LeavingDay FROM Employee1 WHERE Code=?"), {code})
                  .toDate()
                  .toString(QStringLiteral(" yyyy/MM/dd"));
    };
    const QString heading = QStringLiteral("社員番号,社員名,退職日,在籍区分");
    runImport(TfmdbImport::Employees,
        writeFile(QStringLiteral("staff.csv"),
            {heading, QStringLiteral("E1,山田,,"), QStringLiteral("E2,佐藤,,"), QStringLiteral("N1,新人,,")}),
        true, 3, 0, {QStringLiteral("3 件中 3件のデータを取り込みました。")});
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("従業員台帳の取り込みが完了しました。\n取り込んだ行：3件　取り込めなかった行：0件")
            + unpaid(QStringLiteral("E1 山田、E2 佐藤、N1 新人")));
    EXPECT_EQ(status(QStringLiteral("E1")), QStringLiteral("在職"));
    EXPECT_EQ(status(QStringLiteral("E2")), QStringLiteral("退職 2024/05/31"));
    EXPECT_EQ(status(QStringLiteral("N1")), QStringLiteral("在職"));

    m_screen->Memo1->clear();
    runImport(TfmdbImport::Employees,
        writeFile(QStringLiteral("again.csv"),
            {heading, QStringLiteral("E1,山田,2024/13/01,退職"), QStringLiteral("N2,新人二,,退職"),
                QStringLiteral("E2,佐藤,,在職"), QStringLiteral("N1,新人,2024/06/30,休職")}),
        true, 2, 2,
        {QStringLiteral("4 件中 2件のデータを取り込みました。"), QStringLiteral("2行目　退職日（日付不正）2024/13/01"),
            QStringLiteral("3行目　退職日（退職には退職日が必要です）N2")});
    EXPECT_TRUE(m_responder->lastText().contains(
        QStringLiteral("\n在籍区分・退職日を変更した従業員：E2 佐藤（退職 2024/05/31 → 在職 2024/05/31）、"
                       "N1 新人（在職 → 休職 2024/06/30）\n")))
        << m_responder->lastText().toStdString();
    EXPECT_EQ(status(QStringLiteral("E1")), QStringLiteral("在職"));
    EXPECT_EQ(status(QStringLiteral("E2")), QStringLiteral("在職 2024/05/31"));
    EXPECT_EQ(status(QStringLiteral("N1")), QStringLiteral("休職 2024/06/30"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Employee1 WHERE Code='N2'")).toInt(), 0);
}

// Only a whole line changes a day: one without a field the arrangement
// lines up with an item is refused and listed, and the day keeps its
// punches and its actual hours.
TEST_F(ImportTest, AShortTimeCardLineIsRefusedAndTheDayKept)
{
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime, flgSpec) VALUES (?, 'E1', '9:00', "
                            "'17:00', TRUE)"),
        {QDate(2024, 5, 3)});
    addWage(QStringLiteral("E1"), QDate(2024, 1, 1), 1000);
    ASSERT_TRUE(ApplyPendingPunches());
    const QString path = writeFile(QStringLiteral("cards.csv"),
        {QStringLiteral("社員,日付,出,退"), QStringLiteral("E1,2024/5/2,9:00,18:00"),
            QStringLiteral("\"E1\",\"2024/05/03\""), QStringLiteral("E1,2024/5/4,10:00")});
    runImport(TfmdbImport::TimeCardGeneric, path, true, 1, 2,
        {QStringLiteral("3 件中 1件のデータを取り込みました。"),
            QStringLiteral("3行目　項目数が足りません（4項目必要）"),
            QStringLiteral("4行目　項目数が足りません（4項目必要）")});
    EXPECT_EQ(card(QDate(2024, 5, 3), QStringLiteral("E1"), QStringLiteral("KSTime")), QStringLiteral("9:00"));
    EXPECT_EQ(card(QDate(2024, 5, 3), QStringLiteral("E1"), QStringLiteral("KETime")), QStringLiteral("17:00"));
    EXPECT_EQ(
        scalarWith(QStringLiteral("SELECT KTotalTime FROM scheSpec WHERE Date=? AND Code='E1'"), {QDate(2024, 5, 3)})
            .toDouble(),
        8.0);
    EXPECT_TRUE(card(QDate(2024, 5, 4), QStringLiteral("E1"), QStringLiteral("KSTime")).isEmpty());
}

// Lines split at commas only, as spreadsheets write them: a quoted field
// holds commas, doubled quotes and line breaks; blanks inside a field stay
// and those around an unquoted one go. A line that goes on over a quoted
// line break is one line, also in the numbers of the lines after it.
TEST_F(ImportTest, LinesSplitAtCommasOnlyAsSpreadsheetsWriteThem)
{
    const struct
    {
        QString line;
        QStringList fields;
    } cases[] = {
        {QStringLiteral("0016,佐藤 花子,サトウ ハナコ"),
            {QStringLiteral("0016"), QStringLiteral("佐藤 花子"), QStringLiteral("サトウ ハナコ")}},
        {QStringLiteral(" a , b c ,"), {QStringLiteral("a"), QStringLiteral("b c"), QString()}},
        {QStringLiteral("\"1,2\",\"say \"\"hi\"\"\", \" x \" ,\"\""),
            {QStringLiteral("1,2"), QStringLiteral("say \"hi\""), QStringLiteral(" x "), QString()}},
        {QStringLiteral("\"two\nlines\",end"), {QStringLiteral("two\nlines"), QStringLiteral("end")}},
        // A tab is no separator: it stays inside its field.
        {QStringLiteral("a\tb,c\td,e"), {QStringLiteral("a\tb"), QStringLiteral("c\td"), QStringLiteral("e")}},
        // After a closing quote the rest up to the comma is kept, blanks
        // dropped; a quote inside an unquoted field is a character.
        {QStringLiteral("\"ab\"cd ,a\"b\"c,  \" x\"\"y\"  , \"p\" \"q\""),
            {QStringLiteral("abcd"), QStringLiteral("a\"b\"c"), QStringLiteral(" x\"y"), QStringLiteral("p\"q\"")}},
        // A long field, then a line of fewer fields than the one before.
        {QString(300, u'x') + QStringLiteral(",y"), {QString(300, u'x'), QStringLiteral("y")}},
        {QStringLiteral("z"), {QStringLiteral("z")}},
        {QString(), {}},
        {QStringLiteral("last"), {QStringLiteral("last")}},
    };
    QStringList lines;
    for (const auto &c : cases)
        lines << c.line;
    CsvImportFile file(writeFile(QStringLiteral("split.csv"), lines));
    EXPECT_EQ(file.checkText(), int(std::size(cases)));
    CsvImportLine line;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        ASSERT_TRUE(file.readLine(line));
        EXPECT_EQ(line.number, int(&c - cases) + 1);
        EXPECT_EQ(line.fields, c.fields);
        EXPECT_EQ(line.fault, CsvImportLine::None);
    }
    EXPECT_FALSE(file.readLine(line));

    // A shop's own employee file, as a spreadsheet saves it.
    const QString path = writeFile(QStringLiteral("staff.csv"),
        {QStringLiteral("N5,佐藤 花子,サトウ ハナコ,1990/4/1"),
            QStringLiteral("N6,\"田, \"\"は\"\"\nこ\",タナカ,1991/5/2"), QStringLiteral(",名無し,,"),
            QStringLiteral("N7,田中\t一郎,タナカ,1992/6/3")});
    m_screen->CheckBox2->setChecked(true);
    runImport(TfmdbImport::Employees, path, false, 3, 1,
        {QStringLiteral("4 件中 3件のデータを取り込みました。"), QStringLiteral("3行目　コード（不正）")});
    auto employee = [&](const QString &code, const QString &column) {
        return scalarWith(QStringLiteral("SELECT %1 FROM Employee1 WHERE Code=?").arg(column), {code});
    };
    EXPECT_EQ(employee(QStringLiteral("N5"), QStringLiteral("Name")).toString(), QStringLiteral("佐藤 花子"));
    EXPECT_EQ(employee(QStringLiteral("N5"), QStringLiteral("Furigana")).toString(), QStringLiteral("サトウ ハナコ"));
    EXPECT_EQ(employee(QStringLiteral("N5"), QStringLiteral("Birthday")).toDate(), QDate(1990, 4, 1));
    EXPECT_EQ(employee(QStringLiteral("N6"), QStringLiteral("Name")).toString(), QStringLiteral("田, \"は\"\nこ"));
    EXPECT_EQ(employee(QStringLiteral("N6"), QStringLiteral("Birthday")).toDate(), QDate(1991, 5, 2));
    EXPECT_EQ(employee(QStringLiteral("N7"), QStringLiteral("Furigana")).toString(), QStringLiteral("タナカ"));
    EXPECT_EQ(employee(QStringLiteral("N7"), QStringLiteral("Birthday")).toDate(), QDate(1992, 6, 3));
}

// A record ends where feeding the scan one character at a time ends it,
// also when the scan passes over runs of characters at once, whatever the
// pieces (chunks of a file, bytes or text) the characters come in: quoted
// line breaks, quotes after blanks, quotes inside unquoted fields, doubled
// quotes, closing quotes followed by blanks or by more characters.
TEST(CsvRecordScanTest, RunsPassedOverEndRecordsWhereEachCharacterWould)
{
    const char *const texts[] = {
        "a,b\nc,d\n",
        "  \"x\ny\" ,z\nq\n",
        "ab\"c\nd\"e\n",
        "\"a\"\"b\n\"\"c\"\n",
        "\"a\" \t\nb\n",
        "\"a\"x\"\ny\n",
        ",\"\n\",\n",
        " \t\"a,\nb\"\r\n\"\"\n\n",
        "x, \"\n\" ,\"y\"\"\n\"",
        "no end",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const QByteArray bytes(text);
        const QString chars = QString::fromLatin1(bytes);
        QList<qsizetype> expected;
        CsvRecordScan slow;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (slow.endsRecord(char16_t(static_cast<unsigned char>(bytes[i]))))
                expected << i;
        const auto ends = [](const auto *data, qsizetype size, qsizetype cut) {
            QList<qsizetype> found;
            CsvRecordScan fast;
            for (const auto &[from, to] : {std::pair {qsizetype(0), cut}, std::pair {cut, size}})
                for (const auto *p = data + from; p < data + to;) {
                    const auto *end = fast.findRecordEnd(p, data + to);
                    if (end == data + to)
                        break;
                    found << end - data;
                    p = end + 1;
                }
            return found;
        };
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            EXPECT_EQ(ends(bytes.constData(), bytes.size(), cut), expected);
            EXPECT_EQ(ends(reinterpret_cast<const char16_t *>(chars.constData()), chars.size(), cut), expected);
        }
    }
}

} // namespace
