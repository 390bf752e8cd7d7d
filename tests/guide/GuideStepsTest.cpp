// The guide (doc/guide/index.html) followed through the program's screens on
// a new database, section by section, as a newcomer does: the same menus,
// buttons, clicks and drags the guide names, and the results it promises.
// When a screen changes so that a step no longer works, this fails and the
// guide is mended with it.
#include "GuideSteps.h"

#include "attendance/uTimeCard.h"
#include "core/udm1.h"
#include "masters/uMtEmployee.h"
#include "masters/uMtPattern.h"
#include "masters/uStCalendar.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "shell/SmtpSettings.h"
#include "shiftplan/uStSpec.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

namespace {

using GuideTest = GuideSteps;

// 1. 起動とデータベース: 保守 → 新規作成 makes the shop's database and opens
// it; its 就業時間 band is empty and breaks count as work until set.
TEST_F(GuideTest, StartMakesTheNewDatabaseAndOpensIt)
{
    newShop();
    EXPECT_EQ(fmAMain->panelText(0), shopFolder());
    EXPECT_TRUE(stored(QStringLiteral("SELECT worksch FROM BasicInf")).isNull());
    EXPECT_FALSE(stored(QStringLiteral("SELECT BTimeFlg FROM BasicInf")).toBool());
}

// 2. 基本情報: 時間１ painted along the whole 就業時間 band, and 休憩を労働時間に
// 含めない ticked on その他, kept by OK.
TEST_F(GuideTest, BasicInfPaintsTheWorkBandAndTicksTheBreakBox)
{
    newShop();
    setUpBasicInf(true);
    const QByteArray band = stored(QStringLiteral("SELECT worksch FROM BasicInf")).toByteArray();
    ASSERT_EQ(band.size(), 120);
    EXPECT_EQ(band, QByteArray(120, '\1'));
    EXPECT_TRUE(stored(QStringLiteral("SELECT BTimeFlg FROM BasicInf")).toBool());
    EXPECT_TRUE(CurrentBasicInf.BTimeFlg);
}

// 3. 従業員と賃金: 新規, 社員番号 / 社員名 / フリガナ, a wage row, 登録; a raise as
// a second row added by right-click → 行追加.
TEST_F(GuideTest, EmployeeLedgerTakesAnEmployeeAndASecondWagePeriod)
{
    newShop();
    setUpBasicInf(true);
    addEmployee(QStringLiteral("101"), QStringLiteral("田中 一郎"), QStringLiteral("タナカ イチロ"),
        QStringLiteral("2026/04/01"), QStringLiteral("1000"));
    EXPECT_EQ(stored(QStringLiteral("SELECT Name || '/' || Furigana FROM Employee1 WHERE Code = '101'")).toString(),
        QStringLiteral("田中 一郎/タナカ イチロ"));

    addWagePeriod(QStringLiteral("2026/05/01"), QStringLiteral("1100"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Payday, Hourpay1 FROM Employee2 WHERE Code = '101' ORDER BY Payday")),
        QStringList({QStringLiteral("2026/04/01|1000"), QStringLiteral("2026/05/01|1100")}));
}

// 4. 勤務パターン: a 作業 first, then a pattern painted with it and a <休憩>
// hour; 日計 follows 休憩を労働時間に含めない.
TEST_F(GuideTest, PatternIsPaintedWithAWorkPostAndABreak)
{
    for (const bool breaksNotWork : {false, true}) {
        SCOPED_TRACE(breaksNotWork);
        newShop();
        setUpBasicInf(breaksNotWork);
        addWorkPost(QStringLiteral("レジ"));
        addPattern(QStringLiteral("早番"), QStringLiteral("レジ"), 9, 17, 12);
        auto *screen = dynamic_cast<TfmMtPattern *>(fmAMain->CurrentForm());
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->EditGrid3->Cells(TfmMtPattern::HoursCol, 0),
            breaksNotWork ? QStringLiteral("7") : QStringLiteral("8"));
        EXPECT_EQ(stored(QStringLiteral("SELECT Stime || '-' || Etime FROM clsPattern WHERE Name = '早番'")).toString(),
            QStringLiteral("9.0-17.0"));
        restart();
    }
}

// 5. カレンダー and 6. 予定シフト: a day's shift by double-clicks, 定時登録, 指定日
// 貼付 over a month (a calendar 休日 gets holiday pay, 1.35 times), a day taken
// out by right-click in 月別編集モード, and 賃金再計算 after a raise.
TEST_F(GuideTest, PlannedShiftsFillAMonthAndPayTheCalendarsHolidayAtItsRate)
{
    newShop();
    setUpBasicInf(true);
    addWorkPost(QStringLiteral("レジ"));
    addPattern(QStringLiteral("早番"), QStringLiteral("レジ"), 9, 17, 12);
    addEmployee(QStringLiteral("101"), QStringLiteral("田中 一郎"), QStringLiteral("タナカ イチロ"),
        QStringLiteral("2026/04/01"), QStringLiteral("1000"));
    markHoliday(QDate(2026, 4, 15));
    EXPECT_TRUE(stored(QStringLiteral("SELECT Holiday FROM Calendar WHERE Date = '2026-04-15'")).toBool());

    // One day: the 勤務 cell, then the pattern, double-clicked.
    TfmStSpec *spec = openPlannedShifts();
    ASSERT_TRUE(spec);
    choosePatternByDoubleClicks(spec, QStringLiteral("早番"));
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    const QString today
        = QStringLiteral("SELECT Shift || '/' || CAST(TotalTime * 60 AS INTEGER) || '/' || "
                         "CAST(Wages AS INTEGER) FROM scheSpec WHERE Code = '101' AND Date = '2026-04-06'");
    EXPECT_EQ(stored(today).toString(), QStringLiteral("早番/420/7000"));

    // The month from the day: 定時登録, then 指定日貼付 on every weekday.
    spec->eSpecCopy->trigger();
    pasteRegularSchedule(QDate(2026, 4, 1), QDate(2026, 4, 30));
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Code = '101' AND Shift = '早番' "
                                    "AND Date BETWEEN '2026-04-01' AND '2026-04-30'"))
                  .toInt(),
        30);
    EXPECT_EQ(
        stored(QStringLiteral("SELECT Wages FROM scheSpec WHERE Code = '101' AND Date = '2026-04-14'")).toInt(), 7000);
    EXPECT_EQ(
        stored(QStringLiteral("SELECT Wages FROM scheSpec WHERE Code = '101' AND Date = '2026-04-15'")).toInt(), 9450);

    // A closed day taken out again: right-click on its cell in 月別編集モード.
    clearDayInMonthEditMode(spec, QDate(2026, 4, 29));
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Code = '101' AND Shift = '早番' "
                                    "AND Date BETWEEN '2026-04-01' AND '2026-04-30'"))
                  .toInt(),
        29);

    // 賃金再計算 on the day after a raise that starts on it.
    addWagePeriod(QStringLiteral("2026/04/06"), QStringLiteral("1100"));
    spec = openPlannedShifts();
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->eCalc->text(), QStringLiteral("賃金再計算"));
    spec->eCalc->trigger();
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(stored(today).toString(), QStringLiteral("早番/420/7700"));
}

// 7. シフトのメール送信: the server of 環境オプション's メール tab, "host:port"
// as the guide writes it, is what the mail screen sends through.
TEST_F(GuideTest, MailServerIsSetInTheOptionsMailTab)
{
    newShop();
    onDialog([](QDialog *d) {
        auto *tabs = d->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        EXPECT_TRUE(tabs);
        if (!tabs)
            return int(QDialog::Rejected);
        tabs->setCurrentIndex(tabIndex(tabs, QStringLiteral("メール")));
        typeInto(d, "FromAddress", QStringLiteral("tencho@example.jp"));
        typeInto(d, "HostName", QStringLiteral("smtp.example.jp:587"));
        typeInto(d, "Username", QStringLiteral("tencho"));
        clickButton(d, "OK");
        return d->result();
    });
    trigger("eOption");
    ASSERT_TRUE(IniSettings);
    const SmtpSettings::Server server = SmtpSettings::readServer(*IniSettings);
    EXPECT_EQ(server.HostName, QStringLiteral("smtp.example.jp:587"));
    EXPECT_EQ(server.FromAddress, QStringLiteral("tencho@example.jp"));
    EXPECT_EQ(server.UserName, QStringLiteral("tencho"));
}

// 9. タイムカード: times typed into 出勤 and 退勤, and a 休暇 by right-click.
TEST_F(GuideTest, TimeCardTakesTimesAndALeaveByRightClick)
{
    newShop();
    setUpBasicInf(true);
    addEmployee(QStringLiteral("101"), QStringLiteral("田中 一郎"), QStringLiteral("タナカ イチロ"),
        QStringLiteral("2026/04/01"), QStringLiteral("1000"));
    trigger("eTimeCard");
    auto *card = dynamic_cast<TfmTimeCard *>(fmAMain->CurrentForm());
    ASSERT_TRUE(card);
    TStrGridEx *grid = card->TimeCardGrid;
    const int first = dayRow(grid, QDate(2026, 4, 2));
    ASSERT_GT(first, 0);
    typeIntoCell(grid, 4, first, QStringLiteral("9:00"));
    typeIntoCell(grid, 5, first, QStringLiteral("17:00"));
    const int leave = dayRow(grid, QDate(2026, 4, 3));
    rightClickCell(grid, 0, leave);
    ASSERT_TRUE(card->PopupMenu2->isVisible());
    clickMenuItem(card->PopupMenu2, QStringLiteral("有休"));
    EXPECT_EQ(grid->Cells(3, leave), QStringLiteral("有休"));
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(
        stored(QStringLiteral("SELECT KWages FROM scheSpec WHERE Code = '101' AND Date = '2026-04-02'")).toInt(), 8000);
    EXPECT_EQ(
        stored(QStringLiteral("SELECT Vacation FROM scheCard WHERE Code = '101' AND Date = '2026-04-03'")).toString(),
        QStringLiteral("有休"));
}

// 11. バックアップとリストア: 保守 → バックアップ writes the proposed file; 保守 →
// リストア brings back what was in it.
TEST_F(GuideTest, BackupWritesAFileThatRestoreBringsBack)
{
    newShop();
    addWorkPost(QStringLiteral("レジ"));
    QString written;
    onDialog([&written](QDialog *d) {
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("BackupFileName"));
        EXPECT_TRUE(name);
        written = name ? name->text() : QString();
        clickButton(d, "実行");
        return d->result();
    });
    m_responder->answer(Dialogs::mrOk); // the end of the backup
    trigger("edbBackup");
    ASSERT_FALSE(written.isEmpty());
    EXPECT_TRUE(written.startsWith(shopFolder())) << written.toStdString();
    EXPECT_TRUE(QFile::exists(written)) << written.toStdString();

    execute(QStringLiteral("UPDATE clsWorkplace SET Name = NULL"));
    onDialog([&written](QDialog *d) {
        typeInto(d, "BackupFilesName", written);
        clickButton(d, "実行");
        return d->result();
    });
    m_responder->answer(Dialogs::mrOk); // done
    trigger("edbRestore");
    EXPECT_EQ(
        stored(QStringLiteral("SELECT Name FROM clsWorkplace WHERE TagNo = 1")).toString(), QStringLiteral("レジ"));
}

} // namespace
