/*
 * Tests the CSV export on a shop database with two employees, and the column chooser on its own.
 * The export tests insert rows, set period and columns on one dialog made on first use, and
 * compare the bytes written with CP932 text. Answers for the file and message boxes must be queued
 * before the button handler is called, since it uses them before it returns. The global settings
 * in CurrentBasicInf influence headings, the form of times and the bounds of the period. The
 * chooser's own tests need no database: they move items between two lists and read back headings
 * with their column numbers.
 */
#include "support/ShopFixture.h"

#include "controls/DBCtrls.h"
#include "core/BasicInfSource.h"
#include "core/Globals.h"
#include "maintenance/uExpFldsDlg.h"
#include "maintenance/udbExport.h"
#include "platform/Codec.h"
#include "platform/db/DbQuery.h"
#include "support/ProgressWatchingResponder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ExportDialogTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        addEmployee(QStringLiteral("E1"), QStringLiteral("山田"), QStringLiteral("販売"), QString(), QString());
        // E1 is employed and E2 retired, so a test can tell whether retired staff are kept or left
        // out.
        addEmployee(QStringLiteral("E2"), QStringLiteral("佐藤"), QStringLiteral("販売"), QString(), QString(),
                    QStringLiteral("退職"));
        dm1->tbEmployee->refresh();
    }

    void TearDown() override
    {
        // The dialog goes first, while the fixture it worked with still stands. AbortRequested is
        // global and would otherwise carry an abort into the next test.
        m_dialog.reset();
        AbortRequested = false;
        ShopFixture::TearDown();
    }

    // Times are decimal hours, so 25.5 is 1:30 on the next day. Wages are the total times 1000 (8
    // gives 8000), and KTotalTime is 1.5 only when kstart is above 0.
    void addDay(const QString &code, const QDate &date, double start, double end, double total, double kstart,
        const QString &note = QString(), int vacation = 0)
    {
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, KStartTime, "
                                "KTotalTime, Wages, Note, Vacation) VALUES (:D, :C, 'A', :S, :E, :T, :K, :KT, :W, "
                                ":N, :V)"),
                 {date, code, start, end, total, kstart, kstart > 0 ? 1.5 : 0.0, total * 1000, note, vacation});
    }

    TfmdbExport &dialog()
    {
        // Made on first use and then kept, so a period or column choice lasts across calls within
        // one test.
        if (!m_dialog)
            m_dialog = std::make_unique<TfmdbExport>();
        return *m_dialog;
    }

    // Chooses the data set and period, keeps only the named columns and
    // writes the file; returns its bytes.
    QByteArray exportFile(const QString &kind, const QStringList &columns = {}, bool headings = true)
    {
        TfmdbExport &d = dialog();
        d.KoumokuComboBox->setCurrentText(kind);
        // The handler is called by hand once the text is set. The columns are assigned after it,
        // so that it cannot replace them.
        d.KoumokuComboBoxSelect();
        d.UseHeadersCheckBox->setChecked(headings);
        if (!columns.isEmpty()) {
            // The order of the names gives the order of the columns. A name carried by two columns
            // adds both, and an unknown one adds none.
            TExportColumns chosen;
            for (const QString &name : columns)
                for (const TExportColumn &c : TfmdbExport::exportColumns(kind))
                    if (c.heading == name)
                        chosen.append(c);
            d.SelectedColumns = chosen;
        }
        const QString path = folder(QStringLiteral("out.csv"));
        // Without this, a failed export would hand back the bytes of an earlier one. A missing
        // file returns a marker text, which keeps it apart from an empty file.
        QFile::remove(path);
        m_responder->answerFile(path);
        m_responder->answer(Dialogs::mrOk);
        d.Button1Click();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    void choosePeriod(int year, int month, int toYear, int toMonth)
    {
        TfmdbExport &d = dialog();
        d.ComboBox2->setEditText(QString::number(year));
        d.ComboBox3->setEditText(QString::number(month));
        d.ComboBox4->setEditText(QString::number(toYear));
        d.ComboBox5->setEditText(QString::number(toMonth));
        // A failed assertion here leaves only this helper; the calling test still runs on.
        ASSERT_TRUE(d.UpdateExportPeriod());
    }

    static void useSettings(const std::function<void(TBasicInf &)> &change)
    {
        // The change is made on a copy that is then opened as a whole, so fields it does not touch
        // keep their current values.
        TBasicInf b = CurrentBasicInf;
        change(b);
        BasicInfSource::open(b);
    }

    // Turns expected text into the bytes of the file, so the encoding is compared along with the
    // content.
    static QByteArray cp932(const QString &text) { return Codec::toCp932(text); }

    std::unique_ptr<TfmdbExport> m_dialog;
};

TEST_F(ExportDialogTest, DailyRowsWriteClockTimesNextDayMarksAndQuotesByteForByte)
{
    // From 9 to 18 is nine hours, one more than the total of 8, which matches the 1 expected under
    // 除外. The note holds quotes and a comma to exercise the quoting.
    addDay(QStringLiteral("E1"), QDate(2024, 5, 2), 9, 18, 8, 25.5, QStringLiteral("遅番 \"A\",B"));
    addDay(QStringLiteral("E1"), QDate(2024, 5, 3), 0, 0, 0, 0, QString(), 1);
    // Lies outside the period, so it must not appear in the file.
    addDay(QStringLiteral("E1"), QDate(2024, 7, 1), 9, 18, 8, 9);
    choosePeriod(2024, 5, 2024, 5);
    const QStringList columns = {QStringLiteral("年月日"), QStringLiteral("社員名"), QStringLiteral("出社"),
                                 QStringLiteral("出勤"), QStringLiteral("除外"), QStringLiteral("休暇"),
                                 QStringLiteral("予)賃金"), QStringLiteral("備考")};

    useSettings([](TBasicInf &b) { b.Later = false; });
    // While Later is off, 25.5 is written as 25:30. Zero times become empty fields rather than
    // 0:00, vacation 1 becomes 有休, and a quote inside a field is doubled. Lines end in CR LF, the
    // last one too.
    EXPECT_EQ(exportFile(QStringLiteral("日次集計"), columns),
              cp932(QStringLiteral("\"年月日\",\"社員名\",\"出社\",\"出勤\",\"除外\",\"休暇\",\"予)賃金\",\"備考\"\r\n"
                                   "\"2024/05/02\",\"山田\",\"9:00\",\"25:30\",\"1\",\"\",\"8000\",\"遅番 \"\"A\"\",B\"\r\n"
                                   "\"2024/05/03\",\"山田\",\"\",\"\",\"0\",\"有休\",\"0\",\"\"\r\n")));
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("ＣＳＶ出力を完了しました。"));

    useSettings([](TBasicInf &b) { b.Later = true; });
    // With Later on, hours past midnight count from 0 behind an asterisk: 25.5 - 24 = 1.5, written
    // *1:30. Without headings the first row starts the file.
    EXPECT_TRUE(exportFile(QStringLiteral("日次集計"), columns, false)
                    .startsWith(cp932(QStringLiteral("\"2024/05/02\",\"山田\",\"9:00\",\"*1:30\","))));
}

TEST_F(ExportDialogTest, EveryDataSetHasItsHeadingsInOrder)
{
    // exportColumns is static and reads the global settings, so they are set directly and no
    // dialog is needed.
    CurrentBasicInf.Fixwage = false;
    CurrentBasicInf.Allo1 = QStringLiteral("時\"間");
    CurrentBasicInf.Allo2 = QStringLiteral("時\"間");
    const TExportColumns daily = TfmdbExport::exportColumns(QStringLiteral("日次集計"));
    // Ends the test before the fixed positions below could run past the end of the list.
    ASSERT_EQ(daily.size(), 35);
    // The quote stays single in the heading; it is doubled only when the file is written.
    EXPECT_EQ(daily.at(16).heading, QStringLiteral("予)時\"間"));
    EXPECT_EQ(daily.at(17).heading, QStringLiteral("予)時\"間"));
    EXPECT_EQ(daily.at(25).heading, QStringLiteral("実)時\"間"));
    EXPECT_EQ(daily.last().heading, QStringLiteral("備考"));
    EXPECT_EQ(TfmdbExport::exportColumns(QStringLiteral("月集計")).size(), 31);
    EXPECT_EQ(TfmdbExport::exportColumns(QStringLiteral("従業員台帳")).size(), 25);
    EXPECT_EQ(TfmdbExport::exportColumns(QStringLiteral("タイムカード")).size(), 12);

    CurrentBasicInf.Fixwage = true;
    // With Fixwage on, fixed wage names are expected, checked once among the planned and once
    // among the actual columns.
    EXPECT_EQ(TfmdbExport::exportColumns(QStringLiteral("月集計")).at(12).heading, QStringLiteral("予)普通勤務"));
    EXPECT_EQ(TfmdbExport::exportColumns(QStringLiteral("月集計")).at(24).heading, QStringLiteral("実)深夜残業"));
}

TEST_F(ExportDialogTest, EqualAllowanceNamesExportTheirOwnColumns)
{
    CurrentBasicInf.Fixwage = false;
    CurrentBasicInf.Allo1 = QStringLiteral("手\"当");
    CurrentBasicInf.Allo2 = QStringLiteral("手\"当");
    // Different values tell the two columns apart where their headings cannot.
    execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Allo1Time, Allo2Time) VALUES (:D, 'E1', 1.25, 2.5)"),
             {QDate(2024, 5, 2)});
    choosePeriod(2024, 5, 2024, 5);
    const TExportColumns all = TfmdbExport::exportColumns(QStringLiteral("日次集計"));
    dialog().KoumokuComboBox->setCurrentText(QStringLiteral("日次集計"));
    dialog().KoumokuComboBoxSelect();
    // Picked by position, because exportFile matches by heading and would take both columns for
    // either name. They are set in reverse, so the 2.5 of Allo2Time must come before the 1.25 of
    // Allo1Time.
    dialog().SelectedColumns = {all.at(17), all.at(16)};
    const QString path = folder(QStringLiteral("allo.csv"));
    m_responder->answerFile(path);
    m_responder->answer(Dialogs::mrOk);
    dialog().Button1Click();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), cp932(QStringLiteral("\"予)手\"\"当\",\"予)手\"\"当\"\r\n\"2.5\",\"1.25\"\r\n")));
}

TEST_F(ExportDialogTest, MonthlyTotalsCountDaysPerCalendarMonthAsPlainNumbers)
{
    // Closing on the 20th: the period named May runs 21 April to 20 May.
    useSettings([](TBasicInf &b) {
        b.SimeDate = 3;
        b.SimeMode = 1;
    });
    // One day in April, two in May, and 21 May, which is a day past the end of the period and must
    // be left out.
    addDay(QStringLiteral("E1"), QDate(2024, 4, 25), 9, 18, 8, 9);
    addDay(QStringLiteral("E1"), QDate(2024, 5, 2), 9, 18, 8, 9);
    addDay(QStringLiteral("E1"), QDate(2024, 5, 3), 9, 13, 4, 0, QString(), 1);
    addDay(QStringLiteral("E1"), QDate(2024, 5, 21), 9, 18, 8, 9);
    choosePeriod(2024, 5, 2024, 5);
    EXPECT_EQ(dialog().ExportFrom, QDate(2024, 4, 21));
    EXPECT_EQ(dialog().ExportTo, QDate(2024, 5, 20));
    EXPECT_EQ(dialog().StatusBar1->currentMessage(), QStringLiteral("2024/04/21～2024/05/20"));
    // One period gives a row for each calendar month it touches. April has the 25th alone. May has
    // the 2nd and 3rd: two under 就業, one under 出勤 as the 3rd has a KStartTime of 0, one under 有休,
    // and 8 + 4 = 12 hours.
    EXPECT_EQ(exportFile(QStringLiteral("月集計"),
                         {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("社員番号"),
                          QStringLiteral("就業"), QStringLiteral("出勤"), QStringLiteral("有休"),
                          QStringLiteral("予)労働時間")}),
              cp932(QStringLiteral("\"年\",\"月\",\"社員番号\",\"就業\",\"出勤\",\"有休\",\"予)労働時間\"\r\n"
                                   "\"2024\",\"4\",\"E1\",\"1\",\"1\",\"0\",\"8\"\r\n"
                                   "\"2024\",\"5\",\"E1\",\"2\",\"1\",\"1\",\"12\"\r\n")));
}

TEST_F(ExportDialogTest, RegisterIgnoresPeriodAndEmployeeAndKeepsRetiredStaff)
{
    // Just E2 gets a birthday, so the file must show a date in one row and an empty field in the
    // other.
    execWith(QStringLiteral("UPDATE Employee1 SET Birthday = :B WHERE Code = 'E2'"), {QDate(1990, 4, 1)});
    // Asking for a single employee is deliberate: the register must list both all the same.
    dialog().RadioButton2->setChecked(true);
    dialog().RadioButton1Click();
    const QByteArray file = exportFile(QStringLiteral("従業員台帳"),
                                       {QStringLiteral("社員番号"), QStringLiteral("生年月日"), QStringLiteral("在籍区分")});
    EXPECT_TRUE(file.contains(cp932(QStringLiteral("\"E2\",\"1990/04/01\",\"退職\"\r\n"))));
    EXPECT_TRUE(file.contains(cp932(QStringLiteral("\"E1\",\"\",\"在職\"\r\n"))));
    // Looked at after the export, because selecting the register is what switches these controls
    // off.
    EXPECT_FALSE(dialog().ComboBox2->isEnabled());
    EXPECT_FALSE(dialog().DBLookupComboBox1->isEnabled());
}

TEST_F(ExportDialogTest, TimeCardsOfOneEmployeeAndTheProposedName)
{
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime) VALUES (:D, :C, '9:00', '18:00')"),
             {QDate(2024, 5, 2), QStringLiteral("E1")});
    // A card of the retired one from before he left, kept.
    exec(QStringLiteral("UPDATE Employee1 SET RetiCls='在職' WHERE Code='E2'"));
    // Has the same date as E1's card, so the choice of employee alone can keep this one out of the
    // file.
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime) VALUES (:D, :C, '8:00')"),
             {QDate(2024, 5, 2), QStringLiteral("E2")});
    exec(QStringLiteral("UPDATE Employee1 SET RetiCls='退職' WHERE Code='E2'"));
    choosePeriod(2024, 5, 2024, 5);
    dialog().KoumokuComboBox->setCurrentText(QStringLiteral("タイムカード"));
    dialog().KoumokuComboBoxSelect();
    dialog().RadioButton2->setChecked(true);
    dialog().RadioButton1Click();
    // The key is set after the radio button's handler has run, so that nothing the handler does
    // can undo it.
    dialog().DBLookupComboBox1->setKeyValue(QStringLiteral("E1"));
    const QString path = folder(QStringLiteral("card.txt"));
    m_responder->answerFile(path);
    m_responder->answer(Dialogs::mrOk);
    dialog().Button1Click();
    ASSERT_FALSE(m_responder->fileRequests.isEmpty());
    // The proposed name is built from the data set, the employee's name and the bounds of the
    // period. Only its end is compared, so the folder in front of it does not matter.
    EXPECT_TRUE(m_responder->fileRequests.last().directory.endsWith(
        QStringLiteral("タイムカード-山田(20240501～20240531).csv")));
    // The chosen ".txt" is written as ".csv".
    EXPECT_FALSE(QFile::exists(path));
    QFile file(folder(QStringLiteral("card.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains(cp932(QStringLiteral("\"2024/05/02\",\"E1\",\"\",\"9:00\",\"18:00\","))));
    EXPECT_FALSE(bytes.contains("E2"));
}

TEST_F(ExportDialogTest, NoRowsWithoutHeadingGivesAnEmptyFile)
{
    choosePeriod(2024, 5, 2024, 5);
    // An empty result means that the file exists with no bytes in it, since exportFile returns its
    // marker for a missing one.
    EXPECT_EQ(exportFile(QStringLiteral("日次集計"), {}, false), QByteArray());
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("ＣＳＶ出力を完了しました。"));
}

TEST_F(ExportDialogTest, RefusalsAndFailuresNeverReportSuccess)
{
    // One employee wanted, none chosen.
    dialog().RadioButton2->setChecked(true);
    dialog().RadioButton1Click();
    dialog().DBLookupComboBox1->setKeyValue(QVariant());
    // The refusal has to come before a file is asked for, so no file request may be recorded.
    dialog().Button1Click();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("従業員を選択してください。"));
    EXPECT_TRUE(m_responder->fileRequests.isEmpty());
    // Back to all employees, or the cases below would end in the same refusal.
    dialog().RadioButton1->setChecked(true);
    dialog().RadioButton1Click();

    // An aborted query: the heading at most, and the failure. (SQLite asks
    // whether to go on while it reads; on a server a statement this short
    // is over before it is asked.)
    if (!ServerDb::active()) {
        // i runs from 0 to 3000, which stores 3001 consecutive days from 1 January 2024, so that
        // there is enough to read for the abort to be noticed under way.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                            "INSERT INTO scheSpec (Date, Code) SELECT date('2024-01-01', '+' || i || ' day'), 'E1' "
                            "FROM n"));
        choosePeriod(2020, 1, 2030, 12);
        // Two boxes are coming: this answer is for the first, and exportFile queues the one for
        // the failure message.
        m_responder->answer(Dialogs::mrOk); // the engine's error
        AbortRequested = true;
        const QByteArray aborted = exportFile(QStringLiteral("日次集計"), {QStringLiteral("年月日")});
        EXPECT_EQ(aborted, cp932(QStringLiteral("\"年月日\"\r\n")));
        EXPECT_EQ(m_responder->lastText(), QStringLiteral("ＣＳＶ出力に失敗しました。"));
        // The flag must be down again by now, or the next query would be aborted as well.
        EXPECT_FALSE(AbortRequested);
    }

    // A file that cannot be created: one box of the failure that names the
    // file and the cause, once the progress window is gone.
    ProgressWatch watch(m_responder);
    // The folder of the first path does not exist. That of the second does on Linux, but /proc
    // takes no new files.
    for (const QString &file : {folder(QStringLiteral("missing/folder/x.csv")), QStringLiteral("/proc/x.csv")}) {
        m_responder->clear();
        // Both records are emptied, so that each round counts its own box alone.
        watch.progressShown().clear();
        m_responder->answerFile(file);
        m_responder->answer(Dialogs::mrOk);
        dialog().Button1Click();
        ASSERT_EQ(m_responder->shown().size(), 1);
        // A single false means that one box came up and the progress window was not showing at
        // that moment.
        EXPECT_EQ(watch.progressShown(), QList<bool>({false}));
        // Just the first three lines are compared; the message may go on after them.
        EXPECT_EQ(m_responder->lastText().split(QLatin1Char('\n')).mid(0, 3),
            QStringList({QStringLiteral("ＣＳＶ出力に失敗しました。"),
                QStringLiteral("ファイル %1 を作成できません。").arg(file),
                QStringLiteral("その場所には書き込めません（フォルダーがないか、ファイルを置けない場所です）。")}));
    }

    // A typed month that is no month keeps the period.
    const QDate from = dialog().ExportFrom;
    dialog().ComboBox3->setEditText(QStringLiteral("13"));
    m_responder->answer(Dialogs::mrOk);
    // The caller learns of the refusal from the false result, and ExportFrom must still hold the
    // earlier date.
    EXPECT_FALSE(dialog().UpdateExportPeriod());
    EXPECT_EQ(dialog().ExportFrom, from);
}

// Works on a bare dialog that is never shown; the handlers are called directly in place of clicks
// and drags.
class ExpFldsDlgTest : public ::testing::Test
{
protected:
    // Numbers the columns upwards from first: x and y with 10 become 10 and 11. The number still
    // identifies a column after its heading has moved.
    static TExportColumns columns(const QStringList &names, int first = 0)
    {
        TExportColumns c;
        for (const QString &n : names)
            c.append({n, first++});
        return c;
    }

    static QStringList texts(const QListWidget *list)
    {
        QStringList t;
        for (int i = 0; i < list->count(); ++i)
            t.append(list->item(i)->text());
        return t;
    }

    TfmExpFldsDlg dlg;
};

TEST_F(ExpFldsDlgTest, ButtonsMoveItemsAndFollowTheLists)
{
    // The first argument fills the selected list and the second the available one. The latter is
    // empty here, so there is nothing to include.
    dlg.setLists(columns({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), {});
    dlg.FormShow();
    EXPECT_FALSE(dlg.IncludeBtn->isEnabled());
    EXPECT_FALSE(dlg.IncAllBtn->isEnabled());
    EXPECT_TRUE(dlg.ExcludeBtn->isEnabled());
    EXPECT_TRUE(dlg.ExAllBtn->isEnabled());

    // Clears whatever FormShow may have selected, so that b alone is moved.
    dlg.SelectedListBox->clearSelection();
    dlg.SelectedListBox->item(1)->setSelected(true);
    dlg.ExcludeBtnClick();
    EXPECT_EQ(texts(dlg.SelectedListBox), QStringList({QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(texts(dlg.AvailableListBox), QStringList({QStringLiteral("b")}));
    // Row 1 is current after b has left it; it now holds c.
    EXPECT_EQ(dlg.SelectedListBox->currentRow(), 1);
    EXPECT_TRUE(dlg.IncludeBtn->isEnabled());

    dlg.ExAllBtnClick();
    // Moved items are added at the end: a and c follow b, and the original order is not restored.
    EXPECT_EQ(texts(dlg.AvailableListBox), QStringList({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(dlg.AvailableListBox->count(), 3);
    EXPECT_FALSE(dlg.ExcludeBtn->isEnabled());
    EXPECT_FALSE(dlg.ExAllBtn->isEnabled());
    EXPECT_TRUE(dlg.IncAllBtn->isEnabled());

    dlg.IncAllBtnClick();
    // Each heading keeps its number on the way there and back: b is still 1 although it now comes
    // first.
    const TExportColumns expected = {{QStringLiteral("b"), 1}, {QStringLiteral("a"), 0}, {QStringLiteral("c"), 2}};
    EXPECT_EQ(dlg.selectedColumns(), expected);
}

TEST_F(ExpFldsDlgTest, DropsReorderAppendAndBringItemsOver)
{
    dlg.setLists(columns({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}),
                 columns({QStringLiteral("x"), QStringLiteral("y")}, 10));
    // Two items dropped on the last one of their own list go to its end.
    dlg.SelectedListBox->item(0)->setSelected(true);
    dlg.SelectedListBox->item(1)->setSelected(true);
    // Row 3 is d, the last row, and the dragged a and b end up behind it. An item from the other
    // list goes in front of the row it is dropped on, as the next case shows.
    dlg.SelectedListBoxDragDrop(dlg.SelectedListBox, 3);
    EXPECT_EQ(texts(dlg.SelectedListBox),
              QStringList({QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("b")}));
    // An item of the available list dropped on "d".
    dlg.AvailableListBox->item(1)->setSelected(true);
    // Row 1 is d after the reorder, so y lands between c and d.
    dlg.SelectedListBoxDragDrop(dlg.AvailableListBox, 1);
    EXPECT_EQ(texts(dlg.SelectedListBox), QStringList({QStringLiteral("c"), QStringLiteral("y"), QStringLiteral("d"),
                                                       QStringLiteral("a"), QStringLiteral("b")}));
    // y was the second of the available columns, numbered from 10, hence 11.
    EXPECT_EQ(dlg.selectedColumns().at(1).column, 11);
    // Below the last item: appended.
    dlg.AvailableListBox->item(0)->setSelected(true);
    // -1 stands for a drop on no row; x is the one item still available.
    dlg.SelectedListBoxDragDrop(dlg.AvailableListBox, -1);
    EXPECT_EQ(texts(dlg.SelectedListBox).last(), QStringLiteral("x"));
    EXPECT_EQ(dlg.AvailableListBox->count(), 0);
}

TEST_F(ExportDialogTest, CancelInTheChooserKeepsTheColumns)
{
    // The export dialog reaches the chooser through the global pointer, so a local one is put
    // there for this test.
    TfmExpFldsDlg chooser;
    fmExpFldsDlg = &chooser;
    dialog().KoumokuComboBox->setCurrentText(QStringLiteral("タイムカード"));
    dialog().KoumokuComboBoxSelect();
    const TExportColumns before = dialog().SelectedColumns;
    // All items are moved out and the chooser is then rejected, so the export dialog must take
    // over nothing from its lists.
    m_responder->answerDialog([](QDialog *d) {
        auto *chooser = static_cast<TfmExpFldsDlg *>(d);
        chooser->ExAllBtnClick();
        return int(QDialog::Rejected);
    });
    dialog().Button3Click();
    EXPECT_EQ(dialog().SelectedColumns, before);
    // The second opening has to start from the kept columns and not from the list emptied before:
    // excluding one item must leave exactly one fewer.
    m_responder->answerDialog([](QDialog *d) {
        auto *chooser = static_cast<TfmExpFldsDlg *>(d);
        chooser->SelectedListBox->item(0)->setSelected(true);
        chooser->ExcludeBtnClick();
        return int(QDialog::Accepted);
    });
    dialog().Button3Click();
    EXPECT_EQ(dialog().SelectedColumns.size(), before.size() - 1);
    // 年月日 headed the selected columns, so it is the one that is now available.
    EXPECT_EQ(dialog().AvailableColumns.first().heading, QStringLiteral("年月日"));
    // The local chooser is destroyed at the end of this scope, so the global must not go on
    // pointing to it.
    fmExpFldsDlg = nullptr;
}

} // namespace
