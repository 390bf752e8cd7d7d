// The guide (doc/guide/index.html) followed through the program's screens on
// a new database, section by section, as a newcomer does: the same menus,
// buttons, clicks and drags the guide names, and the results it promises.
// When a screen changes so that a step no longer works, this fails and the
// guide is mended with it.
#include "GuideSteps.h"

#include "attendance/PCSCRaw.h"
#include "attendance/uTimeCard.h"
#include "attendance/uTimeClock.h"
#include "controls/PanelBtn.h"
#include "controls/PrevX.h"
#include "controls/uPrevBox.h"
#include "controls/uPrintDlg.h"
#include "core/udm1.h"
#include "masters/uMtEmployee.h"
#include "masters/uMtPattern.h"
#include "masters/uStCalendar.h"
#include "platform/Codec.h"
#include "platform/IniFile.h"
#include "platform/SoundOutput.h"
#include "platform/db/DbDatabase.h"
#include "shell/SmtpSettings.h"
#include "shiftplan/uStSpec.h"
#include "views/uStMail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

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
    shopWithOneEmployee();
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

    // The month from the day: 定時登録, then 指定日貼付 on every weekday;
    // each says what it stored.
    m_responder->answer(Dialogs::mrOk);
    spec->eSpecCopy->trigger();
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("表示している日の勤務を定時として登録しました（1人）。指定日貼付で期間に貼り付けられます。"));
    m_responder->answer(Dialogs::mrOk);
    pasteRegularSchedule(QDate(2026, 4, 1), QDate(2026, 4, 30));
    EXPECT_EQ(
        m_responder->lastText(), QStringLiteral("2026/04/01～2026/04/30 に定時の勤務を貼り付けました（30日、1人）。"));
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

// 9. タイムカード: a time after midnight typed with 24 added, on the row of the
// day worked; 出退勤時刻丸め: 切上げ（繰下げ） on the clock-in and 切捨て（繰上げ） on
// the clock-out move them to their steps, and 早出残業 counts a clock-in a
// little early and a clock-out a little late as the planned start and end.
TEST_F(GuideTest, TimeCardTakesTimesAfterMidnightAndRoundsThemAsSet)
{
    shopWithOneEmployee();
    TfmStSpec *spec = openPlannedShifts(); // today, 2026-04-06: 9:00～17:00
    ASSERT_TRUE(spec);
    choosePatternByDoubleClicks(spec, QStringLiteral("早番"));
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    onDialog([](QDialog *d) {
        auto *tabs = find<QTabWidget>(d, "PageControl1");
        tabs->setCurrentIndex(tabIndex(tabs, QStringLiteral("実績時間（勤怠）")));
        settle();
        for (const auto &[name, choice] : {std::pair {"Hayade", QStringLiteral("30")}, {"InTime", QStringLiteral("15")},
                 {"KRound1", QStringLiteral("切上げ（繰下げ）")}, {"OutTime", QStringLiteral("15")},
                 {"KRound2", QStringLiteral("切捨て（繰上げ）")}}) {
            auto *box = find<QComboBox>(d, name);
            EXPECT_TRUE(box) << name;
            if (box) {
                box->setCurrentIndex(box->findText(choice));
                Q_EMIT box->activated(box->currentIndex()); // as the user's choice
            }
        }
        clickButton(d, "OK");
        return d->result();
    });
    trigger("eBasicInf");

    trigger("eTimeCard");
    auto *card = dynamic_cast<TfmTimeCard *>(fmAMain->CurrentForm());
    ASSERT_TRUE(card);
    TStrGridEx *grid = card->TimeCardGrid;
    const struct
    {
        QDate day;
        const char *in, *out;
        const char *counted; // KStartTime/KEndTime
    } days[] = {
        {QDate(2026, 4, 6), "8:45", "17:20", "9.0/17.0"}, // 早出残業 30 分, planned 9:00～17:00
        {QDate(2026, 4, 7), "8:52", "17:08", "9.0/17.0"}, // 15 分, 切上げ and 切捨て
        {QDate(2026, 4, 8), "18:00", "25:00", "18.0/25.0"}, // out at 1:00 the next morning
    };
    for (const auto &d : days) {
        const int row = dayRow(grid, d.day);
        ASSERT_GT(row, 0);
        typeIntoCell(grid, 4, row, QString::fromLatin1(d.in));
        typeIntoCell(grid, 5, row, QString::fromLatin1(d.out));
    }
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    for (const auto &d : days) {
        SCOPED_TRACE(d.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(stored(QStringLiteral("SELECT KStartTime || '/' || KEndTime FROM scheSpec WHERE Code = '101' AND "
                                        "Date = '%1'")
                             .arg(d.day.toString(Qt::ISODate)))
                      .toString(),
            QString::fromLatin1(d.counted));
    }
    // The night: seven hours, paid as the band says.
    EXPECT_EQ(stored(QStringLiteral("SELECT KTotalTime || '/' || CAST(KWages AS INTEGER) FROM scheSpec WHERE Code = "
                                    "'101' AND Date = '2026-04-08'"))
                  .toString(),
        QStringLiteral("7.0/7000"));
}

// 8. 休憩の打刻: with ４打刻制 only the time between 外出 and 戻り is taken
// off; a <休憩> painted in the plan is not, when nobody punches them.
TEST_F(GuideTest, WithFourPunchesAPaintedBreakIsNotTakenOffWithoutItsPunches)
{
    shopWithOneEmployee(true);
    TfmStSpec *spec = openPlannedShifts();
    ASSERT_TRUE(spec);
    choosePatternByDoubleClicks(spec, QStringLiteral("早番"));
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    ASSERT_EQ(
        stored(QStringLiteral("SELECT TotalTime FROM scheSpec WHERE Code = '101' AND Date = '2026-04-06'")).toDouble(),
        7.0);

    typeTimeCardDay(QDate(2026, 4, 6), QStringLiteral("9:00"), QStringLiteral("17:00"));
    EXPECT_EQ(stored(QStringLiteral("SELECT COALESCE(KBreakTime, 0) || '/' || KTotalTime FROM scheSpec WHERE Code = "
                                    "'101' AND Date = '2026-04-06'"))
                  .toString(),
        QStringLiteral("0.0/8.0"));
}

// 3. CSV ファイルから取り込む: 保守 → インポート, 従業員台帳, the file opened,
// インポート開始; the staff taken in have no wage row, and the closing
// message names them.
TEST_F(GuideTest, StaffImportedFromACsvFileAreNamedForHavingNoWages)
{
    newShop();
    const QString file = shopFolder() + QStringLiteral("/staff.csv");
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(Codec::toCp932(QStringLiteral("社員番号,社員名\r\n201,山本花子\r\n202,川口次郎\r\n")));
    csv.close();

    QWidget *screen = openImportFile(QStringLiteral("従業員台帳"), file);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(find<QCheckBox>(screen, "CheckBox1")->isChecked()); // 先頭のレコードは見出しとする
    m_responder->answer(Dialogs::mrOk);
    clickButton(screen, "インポート開始");
    settle();
    const QString told = m_responder->lastText();
    EXPECT_TRUE(told.startsWith(QStringLiteral("従業員台帳の取り込みが完了しました。"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("賃金が登録されていない従業員：201 山本花子、202 川口次郎")))
        << told.toStdString();
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Employee1 WHERE Code IN ('201', '202')")).toInt(), 2);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Employee2")).toInt(), 0);
}

// 3. CSV ファイルから取り込む: a file saved from a spreadsheet as the guide
// says, 「CSV UTF-8 (コンマ区切り)」 (UTF-8 after a byte-order mark), is
// previewed and taken in as it reads; one saved otherwise is refused with the
// message the guide quotes, which names the same way of saving it.
TEST_F(GuideTest, ASpreadsheetsCsvUtf8FileIsTakenInAndAnotherIsRefusedSayingHowToSaveIt)
{
    const QString guide = guideText();
    const QString format = QStringLiteral("「CSV UTF-8 (コンマ区切り)」");
    EXPECT_TRUE(guide.contains(format));
    newShop();
    const QByteArray staff = QStringLiteral("社員番号,社員名\r\n201,山本花子\r\n").toUtf8();
    const auto write = [this](const QString &name, const QByteArray &bytes) {
        const QString path = shopFolder() + QLatin1Char('/') + name;
        QFile csv(path);
        EXPECT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write(bytes);
        return path;
    };

    QWidget *screen
        = openImportFile(QStringLiteral("従業員台帳"), write(QStringLiteral("excel.csv"), "\xEF\xBB\xBF" + staff));
    ASSERT_TRUE(screen);
    auto *preview = find<TStrGridEx>(screen, "StrGridEx2");
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->Cells(2, 2), QStringLiteral("山本花子")); // 変換元項目, the second line
    m_responder->answer(Dialogs::mrOk);
    clickButton(screen, "インポート開始");
    EXPECT_TRUE(m_responder->lastText().startsWith(QStringLiteral("従業員台帳の取り込みが完了しました。")))
        << m_responder->lastText().toStdString();
    EXPECT_EQ(
        stored(QStringLiteral("SELECT Name FROM Employee1 WHERE Code = '201'")).toString(), QStringLiteral("山本花子"));

    // UTF-8 without the mark is no CP932: the preview says so at once.
    m_responder->answer(Dialogs::mrOk);
    screen = openImportFile(QStringLiteral("従業員台帳"), write(QStringLiteral("other.csv"), staff));
    ASSERT_TRUE(screen);
    const QString told = m_responder->lastText();
    const QString first = told.section(QStringLiteral("。"), 0, 0).section(QStringLiteral("行目"), 1);
    EXPECT_TRUE(told.startsWith(QStringLiteral("1行目"))) << told.toStdString();
    EXPECT_TRUE(guide.contains(QStringLiteral("「○行目") + first + QStringLiteral("。」"))) << told.toStdString();
    EXPECT_TRUE(told.contains(format)) << told.toStdString();
}

// 3. 退職したかた: 在籍区分 「退職」 on the ledger's 明細 proposes the last day
// with punches as the 退職日; 登録 asks to remove the plans after it; and 9.
// 退職したかたの日: the time card greys the days after it and refuses them,
// naming the person and the days.
TEST_F(GuideTest, RetiringSomeoneSetsTheLeavingDayAndClosesTheDaysAfterIt)
{
    shopWithOneEmployee();
    TfmStSpec *spec = openPlannedShifts(); // today, 2026-04-06
    ASSERT_TRUE(spec);
    choosePatternByDoubleClicks(spec, QStringLiteral("早番"));
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    m_responder->answer(Dialogs::mrOk);
    spec->eSpecCopy->trigger();
    m_responder->answer(Dialogs::mrOk);
    pasteRegularSchedule(QDate(2026, 4, 6), QDate(2026, 4, 12));

    // His last day worked lies after today.
    typeTimeCardDay(QDate(2026, 4, 8), QStringLiteral("9:00"), QStringLiteral("17:00"));

    TfmMtEmployee *ledger = openLedgerDetail(QStringLiteral("従業員"));
    ASSERT_TRUE(ledger);
    EXPECT_EQ(ledger->DBRadioGroup1->title(), QStringLiteral("在籍区分"));
    QRadioButton *retired = ledger->DBRadioGroup1->button(2);
    ASSERT_TRUE(retired);
    ASSERT_EQ(retired->text(), QStringLiteral("退職"));
    QTest::mouseClick(retired, Qt::LeftButton, Qt::NoModifier, QPoint(6, retired->height() / 2));
    settle();
    EXPECT_TRUE(ledger->DateTimePicker4->isEnabled());
    EXPECT_EQ(ledger->DateTimePicker4->date(), QDate(2026, 4, 8));
    m_responder->answer(Dialogs::mrYes);
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral(
            "退職日 2026/04/08 より後の日に、予定シフトが 4 件、タイムカードが 0 件、希望シフトが 0 件あります。\n"
            "これらは画面にも集計にも含まれません。削除しますか？"));
    EXPECT_EQ(
        stored(QStringLiteral("SELECT RetiCls || '/' || LeavingDay FROM Employee1 WHERE Code = '101'")).toString(),
        QStringLiteral("退職/2026-04-08"));
    EXPECT_EQ(
        stored(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Code = '101' AND Date > '2026-04-08'")).toInt(), 0);

    trigger("eTimeCard");
    auto *card = dynamic_cast<TfmTimeCard *>(fmAMain->CurrentForm());
    ASSERT_TRUE(card);
    ASSERT_EQ(card->Label2->text(), QStringLiteral("田中 一郎"));
    TStrGridEx *grid = card->TimeCardGrid;
    const int after = dayRow(grid, QDate(2026, 4, 9));
    ASSERT_GT(after, 0);
    // The 出勤 cell of the last day is as any other; the day after is grey.
    const auto cellColour = [grid](int row) {
        const QImage cell = grid->viewport()->grab(grid->CellRect(4, row)).toImage();
        return cell.pixelColor(cell.width() / 2, cell.height() / 2);
    };
    EXPECT_EQ(cellColour(dayRow(grid, QDate(2026, 4, 7))), QColor(Qt::white));
    EXPECT_NE(cellColour(after), QColor(Qt::white));
    grid->setFocus();
    grid->FocusCell(4, after);
    m_responder->answer(Dialogs::mrOk);
    QTest::keyClick(grid, Qt::Key_9);
    settle();
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("田中 一郎さんは2026/04/08に退職しているため、2026/04/09のタイムカードは入力できません。"));
    EXPECT_EQ(grid->Cells(4, after), QString());
}

// 10. 集計表: 印刷 opens 印刷ダイアログ, with the reports of 帳票名, the printers
// of プリンター名 (「PDF ファイル」 among them), 印刷 and プレビュー, which shows
// the report chosen on the screen.
TEST_F(GuideTest, PrintOpensThePrintDialogWhosePreviewShowsTheReport)
{
    shopWithOneShiftToday();
    trigger("eSumNitiji");
    int previewPages = 0;
    onDialog([&previewPages](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("印刷ダイアログ"));
        auto *printers = find<QComboBox>(d, "ComboBox1");
        auto *reports = find<QComboBox>(d, "ComboBox2");
        EXPECT_TRUE(printers && reports);
        if (printers && reports) {
            EXPECT_GT(reports->count(), 0);
            EXPECT_GE(printers->findText(QStringLiteral("PDF ファイル")), 0);
        }
        for (const auto &[name, caption] :
            {std::pair {"BitBtn1", QStringLiteral("印刷")}, {"BitBtn2", QStringLiteral("プレビュー")}}) {
            auto *button = find<QPushButton>(d, name);
            EXPECT_TRUE(button && button->text() == caption) << name;
        }
        // The preview window runs modally of its own: what it would show.
        auto *dialog = dynamic_cast<TfmPrintDlg *>(d);
        EXPECT_TRUE(dialog);
        if (dialog)
            dialog->setPreviewShower([&previewPages] {
                EXPECT_EQ(fmPrevBox->windowTitle(), QStringLiteral("印刷プレビュー"));
                previewPages = fmPrevBox->PrevX1->pageCount();
            });
        clickButton(d, "プレビュー");
        if (d->isVisible())
            clickButton(d, "キャンセル");
        return int(QDialog::Rejected);
    });
    trigger("ePrint");
    EXPECT_GT(previewPages, 0);
}

// 2. 基本情報: 開始時刻 is settled first; once a pattern is painted on the
// band it cannot be changed, and the screen says so in red.
TEST_F(GuideTest, StartHourIsSettledFirstAndKeptOnceAPatternIsPainted)
{
    newShop();
    EXPECT_EQ(stored(QStringLiteral("SELECT Starttime FROM BasicInf")).toInt(), 8);
    onDialog([](QDialog *d) {
        auto *start = find<QLineEdit>(d, "WinSpinEdit1");
        if (!start)
            return int(QDialog::Rejected);
        EXPECT_TRUE(start->isEnabled());
        start->setFocus();
        start->selectAll();
        start->insert(QStringLiteral("6"));
        clickButton(d, "OK");
        return d->result();
    });
    trigger("eBasicInf");
    EXPECT_EQ(stored(QStringLiteral("SELECT Starttime FROM BasicInf")).toInt(), 6);
    EXPECT_EQ(CurrentBasicInf.Starttime, 6);

    setUpBasicInf(true);
    addWorkPost(QStringLiteral("レジ"));
    addPattern(QStringLiteral("早番"), QStringLiteral("レジ"), 7, 15, 11);
    EXPECT_EQ(stored(QStringLiteral("SELECT Stime || '-' || Etime FROM clsPattern WHERE Name = '早番'")).toString(),
        QStringLiteral("7.0-15.0"));
    onDialog([](QDialog *d) {
        auto *start = find<QLineEdit>(d, "WinSpinEdit1");
        EXPECT_TRUE(start && !start->isEnabled());
        QStringList labels;
        for (QLabel *l : d->findChildren<QLabel *>())
            labels << l->text();
        EXPECT_TRUE(labels.contains(QStringLiteral("注意） データ入力後は開始時刻の変更はできません。")));
        clickButton(d, "キャンセル");
        return d->result();
    });
    trigger("eBasicInf");
    EXPECT_EQ(stored(QStringLiteral("SELECT Starttime FROM BasicInf")).toInt(), 6);
}

// 7. シフトのメール送信: the subject, header and footer come with sample
// texts that are sent as they are; the ones typed are kept by 送信メール作成.
TEST_F(GuideTest, MailTextsStartAsSamplesAndKeepWhatIsTyped)
{
    newShop();
    trigger("eShiftMail");
    auto *mail = dynamic_cast<TfmStMail *>(fmAMain->CurrentForm());
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->Subject->text(), QStringLiteral("○○店　勤務シフト　10/17～10/23"));
    EXPECT_EQ(mail->header->text(), QStringLiteral("確定シフト"));
    EXPECT_EQ(mail->footer->text(), QStringLiteral("○△人事部"));
    typeInto(mail, "Subject", QStringLiteral("本店　勤務シフト　4/6～4/12"));
    typeInto(mail, "header", QStringLiteral("今週のシフト"));
    typeInto(mail, "footer", QStringLiteral("本店 店長"));
    mail->eMailmaking->trigger();
    settle();
    trigger("eCalendar");
    trigger("eShiftMail");
    EXPECT_EQ(mail->Subject->text(), QStringLiteral("本店　勤務シフト　4/6～4/12"));
    EXPECT_EQ(mail->header->text(), QStringLiteral("今週のシフト"));
    EXPECT_EQ(mail->footer->text(), QStringLiteral("本店 店長"));
}

// 8. タイムレコーダー and 9. タイムカード: the names show once 打刻 is
// pressed; a break is two punches, 外出 and 戻り, offered with the
// four-punch setting; the punches become hours and wages by 予定シフトに
// インポート, which says what it took in, and show under 実績.
TEST_F(GuideTest, PunchesWithABreakBecomeHoursAndWagesByTheImport)
{
    TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite-not-used.so.1"));
    SoundOutput::setRecorder([](const QByteArray &) {});
    const auto restore = qScopeGuard([] {
        TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite.so.1"));
        SoundOutput::setRecorder(nullptr);
    });
    newShop();
    setUpBasicInf(true, true);
    ASSERT_TRUE(CurrentBasicInf.yondakoku);
    addEmployee(QStringLiteral("101"), QStringLiteral("田中 一郎"), QStringLiteral("タナカ イチロ"),
        QStringLiteral("2026/04/01"), QStringLiteral("1000"));
    {
        trigger("eMtEmployee");
        auto *screen = dynamic_cast<TfmMtEmployee *>(fmAMain->CurrentForm());
        ASSERT_TRUE(screen);
        screen->PageControl2->setCurrentIndex(tabIndex(screen->PageControl2, QStringLiteral("従業員")));
        screen->DBEdit7->setFocus();
        screen->DBEdit7->insert(QStringLiteral("1234"));
        ASSERT_TRUE(fmAMain->PostCurrentForm());
    }

    trigger("eTimeClock");
    QWidget *clock = fmAMain->CurrentForm();
    ASSERT_TRUE(dynamic_cast<TfmTimeClock *>(clock));
    auto *names = find<QListWidget>(clock, "DBLookupListBox1");
    auto *log = find<QTreeWidget>(clock, "TimeRecorderView");
    ASSERT_TRUE(names && log);
    EXPECT_FALSE(names->isVisible());
    EXPECT_EQ(log->topLevelItemCount(), 0);
    const auto press = [clock](const char *name) {
        auto *b = find<TPanelBtn>(clock, name);
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
        settle();
    };
    press("SelectBtn2"); // 打刻
    ASSERT_TRUE(names->isVisible());
    ASSERT_EQ(names->count(), 1);
    const struct
    {
        QTime at;
        const char *button;
        const char *kind;
    } punches[] = {{QTime(9, 0), "DakokuBtn1", "出勤"}, {QTime(12, 0), "DakokuBtn2", "外出"},
        {QTime(13, 0), "DakokuBtn3", "戻り"}, {QTime(17, 0), "DakokuBtn4", "退勤"}};
    // A punch: its button, the name, the password and Ent; whether it was
    // taken (a line in the log).
    const auto punch = [&](const QTime &at, const char *button) {
        Clock::setFixed(QDateTime(QDate(2026, 4, 6), at));
        press(button);
        if (!names->isVisible())
            press("SelectBtn2");
        QTest::mouseClick(
            names->viewport(), Qt::LeftButton, Qt::NoModifier, names->visualItemRect(names->item(0)).center());
        typeInto(clock, "Edit2", QStringLiteral("1234"));
        const int logged = log->topLevelItemCount();
        press("KeyBtn12"); // Ent
        return log->topLevelItemCount() == logged + 1;
    };
    for (const auto &p : punches) {
        SCOPED_TRACE(p.kind);
        EXPECT_EQ(find<TPanelBtn>(clock, p.button)->Caption(), QString::fromUtf8(p.kind));
        ASSERT_TRUE(punch(p.at, p.button));
        EXPECT_EQ(log->topLevelItem(log->topLevelItemCount() - 1)->text(3), QString::fromUtf8(p.kind));
        if (p.at == QTime(9, 0)) {
            // 8. the note: a second punch within 60 seconds is refused with
            // the words the guide quotes.
            EXPECT_FALSE(punch(QTime(9, 0, 59), "DakokuBtn2"));
            const QString refusal = dynamic_cast<TfmTimeClock *>(clock)->pendingMessageText();
            EXPECT_FALSE(refusal.isEmpty());
            EXPECT_TRUE(guideText().contains(QStringLiteral("「") + refusal + QStringLiteral("」")))
                << refusal.toStdString();
        }
    }
    EXPECT_EQ(stored(QStringLiteral("SELECT KSTime || '/' || KTime0 || '/' || KTime1 || '/' || KETime FROM scheCard "
                                    "WHERE Code = '101' AND Date = '2026-04-06'"))
                  .toString(),
        QStringLiteral("9:00/12:00/13:00/17:00"));
    // The punches alone are no hours yet.
    EXPECT_TRUE(stored(QStringLiteral("SELECT KTotalTime FROM scheSpec WHERE Code = '101'")).isNull());

    trigger("eTimeCard");
    auto *card = dynamic_cast<TfmTimeCard *>(fmAMain->CurrentForm());
    ASSERT_TRUE(card);
    ASSERT_EQ(card->BitBtn1->text(), QStringLiteral("予定シフトにインポート"));
    ASSERT_TRUE(card->BitBtn1->isEnabled());
    m_responder->answer(Dialogs::mrOk);
    QTest::mouseClick(card->BitBtn1, Qt::LeftButton);
    settle();
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("打刻を予定シフトに取り込み、実績の時間と賃金を計算しました（1日、1人）。"));
    EXPECT_FALSE(card->BitBtn1->isEnabled());
    EXPECT_EQ(stored(QStringLiteral("SELECT KBreakTime || '/' || KTotalTime || '/' || CAST(KWages AS INTEGER) FROM "
                                    "scheSpec WHERE Code = '101' AND Date = '2026-04-06'"))
                  .toString(),
        QStringLiteral("1.0/7.0/7000"));

    // 予定シフト, 実績: 出勤, 退勤, 休憩 and 労働時間 of the day.
    TfmStSpec *spec = openPlannedShifts();
    ASSERT_TRUE(spec);
    QTest::mouseClick(spec->Btn_Kin, Qt::LeftButton);
    settle();
    EXPECT_EQ(spec->Btn_Kin->text(), QStringLiteral("実績"));
    EXPECT_EQ(spec->EditGrid3->Cells(8, 0), QStringLiteral("1"));
    EXPECT_EQ(spec->EditGrid3->Cells(9, 0), QStringLiteral("7"));
    EXPECT_GT(spec->EditGrid3->ColWidths(9), 0);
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
    m_responder->answer(Dialogs::mrYes); // the question naming the backup and the database
    m_responder->answer(Dialogs::mrOk); // done
    trigger("edbRestore");
    // The question's 備考 is what the guide says it is.
    const QStringList asked = m_responder->shownTexts().filter(QStringLiteral("備考："));
    ASSERT_EQ(asked.size(), 1);
    const QString description = asked.first().section(QStringLiteral("備考："), 1).section(QLatin1Char('\n'), 0, 0);
    EXPECT_FALSE(description.isEmpty()) << asked.first().toStdString();
    EXPECT_TRUE(guideText().contains(QStringLiteral("取ったものは「") + description + QStringLiteral("」")))
        << description.toStdString();
    EXPECT_EQ(
        stored(QStringLiteral("SELECT Name FROM clsWorkplace WHERE TagNo = 1")).toString(), QStringLiteral("レジ"));
}

} // namespace
