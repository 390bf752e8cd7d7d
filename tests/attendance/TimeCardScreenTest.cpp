#include "attendance/AttendanceScreens.h"
#include "attendance/PCSCRaw.h"
#include "attendance/uTimeCard.h"
#include "controls/LabelBtn.h"
#include "controls/PeriodPicker.h"
#include "controls/StrGridEx.h"
#include "controls/StrGridExEditor.h"
#include "core/ColorUtils.h"
#include "core/DatabaseChecks.h"
#include "core/EditLocks.h"
#include "core/PunchWages.h"
#include "core/WorkBandNotice.h"
#include "platform/IniFile.h"
#include "platform/xwinapi.h"
#include "shell/ShellSeams.h"
#include "shell/uAMain.h"
#include "shell/uSearch.h"
#include "support/GridTyping.h"
#include "support/InjectedFailure.h"
#include "support/OtherPc.h"
#include "support/ProgressWatchingResponder.h"
#include "support/ShopFixture.h"
#include "support/UserInput.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace {

const QDate May3(2024, 5, 3);
const QDate May4(2024, 5, 4);
const QDate May6(2024, 5, 6);
const QString A1 = QStringLiteral("A1");
const QString B2 = QStringLiteral("B2");

// The program's main window on the shop database, with the time card opened
// through its action, as a user opens it.
class TimeCardScreenTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        addEmployee(A1, QStringLiteral("青木"), QString(), QString(), QString());
        addEmployee(B2, QStringLiteral("坂井"), QString(), QString(), QString());
        addEmployee(QStringLiteral("C3"), QStringLiteral("青木"), QString(), QString(), QString());
        addEmployee(
            QStringLiteral("D4"), QStringLiteral("退職者"), QString(), QString(), QString(), QStringLiteral("退職"));
        dm1->tbEmployee->refresh();
        setBasic("Starttime", 8);
        // A shop that has set its band: every hour earns the first rate.
        setBasic("worksch", QByteArray(120, '\1'));
        // The main window reads its own settings file and starts on the shop.
        TMemIniFile ini(GetLocalAppDataFolder(QStringLiteral("/Morvandelle")) + u'/' + GetIniFileName());
        ini.writeString(
            QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), folder(QStringLiteral("shop")));
        ini.updateFile();
        m_savedFactories = attendanceScreens();
        registerAttendanceScreens();
        if (ServerDb::active())
            ShellSeams::setStartSessionHook(
                [this](TSessionInfo &info) { ServerDb::pointAt(info, folder(QStringLiteral("shop"))); });
    }

    void TearDown() override
    {
        delete fmAMain;
        ShellSeams::setStartSessionHook(nullptr);
        attendanceScreens() = m_savedFactories;
        ShopFixture::TearDown();
    }

    void setBasic(const char *field, const QVariant &value)
    {
        DbTable &basic = *dm1->tbBasicInf;
        basic.first();
        basic.edit();
        basic.fieldByName(QString::fromLatin1(field))->setValue(value);
        basic.post();
        LoadBasicInf(CurrentBasicInf);
    }

    void addCard(const QDate &date, const QString &code, const QString &in, const QString &out,
        const QString &vacation = QString(), const QString &reason = QString())
    {
        execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime, Vacation, Reason, flgSpec) "
                                "VALUES (?, ?, ?, ?, ?, ?, FALSE)"),
            {date, code, in, out, vacation, reason});
    }

    TfmTimeCard *open()
    {
        IniSettings = nullptr; // the main window makes its own
        new TfmAMain;
        fmAMain->resize(1200, 900);
        fmAMain->show();
        QApplication::processEvents();
        fmAMain->eTimeCardExecute();
        QApplication::processEvents();
        auto *card = dynamic_cast<TfmTimeCard *>(fmTimeCard);
        EXPECT_TRUE(card);
        EXPECT_EQ(fmAMain->CurrentForm(), card);
        grid = card->TimeCardGrid;
        return card;
    }

    int rowOf(const QDate &date) const { return int(QDate(2024, 5, 1).daysTo(date)) + 1; }

    // Types into a cell as a user does and leaves it for the next one.
    void type(int col, int row, const QString &text)
    {
        TypeIntoGridCell(grid, col, row, text);
        grid->FocusCell(col == 12 ? 4 : col + 1, row);
    }

    QVariant card(const QDate &date, const QString &code, const QString &field)
    {
        return scalarWith(QStringLiteral("SELECT %1 FROM scheCard WHERE Date=? AND Code=?").arg(field), {date, code});
    }

    TStrGridEx *grid = nullptr;
    AttendanceScreenFactories m_savedFactories;
};

TEST_F(TimeCardScreenTest, ShowsOneEmployeesPeriodWithLeaveWordsAndHolidays)
{
    exec(QStringLiteral("INSERT INTO Calendar (Date, Holiday) VALUES ('2024-05-03', TRUE), ('2024-05-04', FALSE)"));
    addCard(May3, A1, QStringLiteral("9:00"), QStringLiteral("18:00"), QString(), QStringLiteral("電車遅延"));
    addCard(May4, A1, QString(), QString(), QStringLiteral("有給"));
    addCard(May6, A1, QString(), QString(), QStringLiteral("特別"));
    addCard(May3, B2, QStringLiteral("13:00"), QStringLiteral("22:00"));
    TfmTimeCard *c = open();

    EXPECT_TRUE(fmAMain->windowTitle().startsWith(QStringLiteral("ベロトリム 【タイムカード】 - ")))
        << fmAMain->windowTitle().toStdString();
    // "今日" beside the month is whole and can be clicked.
    QApplication::processEvents();
    const TLabelBtn *today = c->TimeCardMonth->todayButton();
    EXPECT_TRUE(today->isVisibleTo(c));
    EXPECT_GE(today->width(), QFontMetrics(today->font()).horizontalAdvance(today->Caption()));
    ASSERT_EQ(c->EmpItem->count(), 3); // the retired one is not listed
    EXPECT_EQ(c->Label2->text(), QStringLiteral("青木"));
    EXPECT_EQ(grid->RowCount(), 32);
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/05/01～2024/05/31"));
    EXPECT_EQ(fmAMain->panelText(0), QStringLiteral("時間範囲：8:00～38:00 (*14:00)"));
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("2024/05/01"));
    EXPECT_EQ(grid->Cells(0, 31), QStringLiteral("2024/05/31"));
    EXPECT_EQ(grid->Cells(2, rowOf(May3)), QStringLiteral("休"));
    EXPECT_EQ(grid->Cells(2, rowOf(May4)), QString());
    EXPECT_EQ(grid->Rows(rowOf(May3)).mid(3),
        (QStringList {QString(), QStringLiteral("9:00"), QStringLiteral("18:00"), QString(), QString(), QString(),
            QString(), QString(), QString(), QStringLiteral("電車遅延")}));
    EXPECT_EQ(grid->Cells(3, rowOf(May4)), QStringLiteral("有休"));
    EXPECT_EQ(grid->Cells(3, rowOf(May6)), QStringLiteral("特休"));
    // Four-punch mode off: the break columns are "-" and not editable.
    EXPECT_EQ(grid->GridColumns()->GetItem(6)->Caption(), QStringLiteral("-"));
    EXPECT_FALSE(grid->GridColumns()->GetItem(8)->CanEdit());
    EXPECT_TRUE(grid->GridColumns()->GetItem(4)->CanEdit());
    EXPECT_FALSE(grid->GridColumns()->GetItem(3)->CanEdit());

    // The other employee; a holiday mark comes with the days, not the employee.
    c->EmpItem->setCurrentRow(1);
    EXPECT_EQ(c->Label2->text(), QStringLiteral("坂井"));
    EXPECT_EQ(grid->Cells(4, rowOf(May3)), QStringLiteral("13:00"));
    EXPECT_EQ(grid->Cells(3, rowOf(May4)), QString());
    EXPECT_EQ(grid->Cells(2, rowOf(May3)), QStringLiteral("休"));

    // The tabs jump to the first and the last day.
    c->TabControl1->setCurrentIndex(1);
    EXPECT_EQ(grid->Row(), 31);
    c->TabControl1->setCurrentIndex(0);
    EXPECT_EQ(grid->Row(), 1);
}

TEST_F(TimeCardScreenTest, FourPunchModeOpensTheBreakColumns)
{
    setBasic("yondakoku", true);
    open();
    const QStringList captions {QStringLiteral("外出1"), QStringLiteral("戻り1"), QStringLiteral("外出2"),
        QStringLiteral("戻り2"), QStringLiteral("外出3"), QStringLiteral("戻り3")};
    for (int c = 6; c <= 11; ++c) {
        EXPECT_EQ(grid->GridColumns()->GetItem(c)->Caption(), captions.at(c - 6));
        EXPECT_TRUE(grid->GridColumns()->GetItem(c)->CanEdit());
    }
    const TColor b = 12632256;
    EXPECT_EQ(grid->GridColumns()->GetItem(6)->Color(), BlendColor(80, clWhite, b));
    EXPECT_EQ(grid->GridColumns()->GetItem(8)->Color(), clWhite);
    type(7, 2, QStringLiteral("1230"));
    EXPECT_EQ(grid->Cells(7, 2), QStringLiteral("12:30"));
}

TEST_F(TimeCardScreenTest, TypedTimesAreNormalisedOrEmptied)
{
    const struct
    {
        const char *typed;
        const char *kept;
    } cases[] = {{"1730", "17:30"}, {"*930", "*9:30"}, {"9", "0:09"}, {"930", "9:30"}, {"9.3", "1:33"},
        {"4759", "47:59"}, {"4800", ""}, {"*2400", "*24:00"}, {"9999", ""}, {"", ""}, {"12:3", "1:23"}, {"*", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(TfmTimeCard::PunchText(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;

    open();
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    type(4, 2, QStringLiteral("1730"));
    EXPECT_EQ(grid->Cells(4, 2), QStringLiteral("17:30"));
    EXPECT_EQ(grid->Cells(13, 2), QStringLiteral("*"));
    // The first change took the lock, for the employee shown.
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_EQ(dm1->tbTables->fieldByName(QStringLiteral("LockUser"))->asString(), A1);
    EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("編集"));
    EXPECT_FALSE(otherCanLock(QStringLiteral("scheCard")));
    // Letters never reach a time cell; an impossible time leaves it empty.
    type(5, 2, QStringLiteral("1x8y00"));
    EXPECT_EQ(grid->Cells(5, 2), QStringLiteral("18:00"));
    // Escape leaves the editor without a change; full-width digits are no
    // time either.
    grid->FocusCell(5, 4);
    grid->ShowEditor();
    QTest::keyClicks(grid->InplaceEditor(), QStringLiteral("7"));
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Escape);
    EXPECT_FALSE(grid->EditorMode());
    type(5, 4, QStringLiteral("８"));
    EXPECT_EQ(grid->Cells(5, 4), QString());
    type(5, 3, QStringLiteral("6000"));
    EXPECT_EQ(grid->Cells(5, 3), QString());
    EXPECT_EQ(grid->Cells(13, 3), QStringLiteral("*"));
}

TEST_F(TimeCardScreenTest, LeaveMenuUndoAndRowClear)
{
    addCard(May3, A1, QStringLiteral("9:00"), QStringLiteral("18:00"), QStringLiteral("有給"), QStringLiteral("通院"));
    TfmTimeCard *c = open();
    const int r = rowOf(May3);
    EXPECT_EQ(grid->Cells(3, r), QStringLiteral("有休")); // the menu's word for paid leave
    grid->FocusCell(4, r);
    c->LeaveActions[2]->trigger(); // "欠勤"
    EXPECT_EQ(grid->Cells(3, r), QStringLiteral("欠勤"));
    for (int col = 4; col <= 11; ++col)
        EXPECT_EQ(grid->Cells(col, r), QString()) << col;
    EXPECT_EQ(grid->Cells(12, r), QStringLiteral("通院"));
    EXPECT_EQ(grid->Cells(13, r), QStringLiteral("*"));
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));

    // Undo brings the stored row back, its leave in the same word as a load
    // shows it, and keeps the lock.
    c->R1->trigger();
    EXPECT_EQ(grid->Cells(3, r), QStringLiteral("有休"));
    EXPECT_EQ(grid->Cells(4, r), QStringLiteral("9:00"));
    EXPECT_EQ(grid->Cells(13, r), QString());
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));

    c->LeaveActions[3]->trigger(); // "(休暇削除)" keeps the punches
    EXPECT_EQ(grid->Cells(3, r), QString());
    EXPECT_EQ(grid->Cells(4, r), QStringLiteral("9:00"));

    c->D1->trigger();
    for (int col = 3; col <= 12; ++col)
        EXPECT_EQ(grid->Cells(col, r), QString()) << col;
    EXPECT_EQ(grid->Cells(13, r), QStringLiteral("*"));
    EXPECT_EQ(grid->Cells(0, r), QStringLiteral("2024/05/03"));
}

TEST_F(TimeCardScreenTest, LockHeldOrChangedElsewhere)
{
    addCard(May3, A1, QStringLiteral("9:00"), QStringLiteral("18:00"));
    open();
    const int r = rowOf(May3);
    ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("scheCard")));
    m_otherLocks->edit();
    m_responder->answer(Dialogs::mrOk);
    type(4, r, QStringLiteral("1000"));
    EXPECT_EQ(m_responder->shownTexts(), QStringList {QStringLiteral("他のユーザーが編集中です。")});
    EXPECT_EQ(grid->Cells(4, r), QStringLiteral("9:00"));
    EXPECT_EQ(grid->Cells(13, r), QString());
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));

    // The other PC saves: the next change asks whether to show its data.
    m_otherLocks->fieldByName(QStringLiteral("LockTime"))->setAsDateTime(QDateTime(QDate(2024, 5, 20), QTime(11, 0)));
    m_otherLocks->post();
    execWith(QStringLiteral("UPDATE scheCard SET KSTime='8:45' WHERE Date=? AND Code=?"), {May3, A1});
    m_responder->clear();
    m_responder->answer(Dialogs::mrNo);
    type(5, r, QStringLiteral("1900"));
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？")});
    EXPECT_EQ(grid->Cells(5, r), QStringLiteral("18:00"));
    EXPECT_EQ(grid->Cells(4, r), QStringLiteral("8:45")); // the row as stored now
    // Yes shows the other PC's data and the next change takes the lock.
    m_responder->answer(Dialogs::mrYes);
    type(5, r, QStringLiteral("1900"));
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    type(5, r, QStringLiteral("1900"));
    EXPECT_EQ(grid->Cells(5, r), QStringLiteral("19:00"));
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
}

TEST_F(TimeCardScreenTest, SaveWritesMarkedRowsAndAppliesPunches)
{
    addCard(May3, A1, QStringLiteral("9:00"), QStringLiteral("18:00"));
    addCard(May4, A1, QStringLiteral("9:00"), QStringLiteral("18:00"), QString(), QStringLiteral("古い"));
    addWage(A1, QDate(2024, 1, 1), 1000);
    TfmTimeCard *c = open();
    EXPECT_FALSE(c->BitBtn1->isEnabled());
    type(4, rowOf(May3), QStringLiteral("1000"));
    type(12, rowOf(May6), QStringLiteral("私用"));
    type(4, rowOf(May6), QStringLiteral("1300"));
    type(5, rowOf(May6), QStringLiteral("1700"));
    // A row changed elsewhere meanwhile is not overwritten: it is not marked.
    execWith(QStringLiteral("UPDATE scheCard SET Reason='別PC' WHERE Date=? AND Code=?"), {May4, A1});
    QDateTime savedAt(QDate(2024, 5, 20), QTime(10, 45));
    Clock::setFixed(savedAt);

    fmAMain->ePost->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->lastText().toStdString();
    EXPECT_EQ(card(May3, A1, QStringLiteral("KSTime")).toString(), QStringLiteral("10:00"));
    EXPECT_EQ(card(May3, A1, QStringLiteral("LastTime")).toDateTime(), savedAt);
    EXPECT_EQ(card(May6, A1, QStringLiteral("Reason")).toString(), QStringLiteral("私用"));
    EXPECT_EQ(card(May6, A1, QStringLiteral("KETime")).toString(), QStringLiteral("17:00"));
    EXPECT_EQ(card(May4, A1, QStringLiteral("Reason")).toString(), QStringLiteral("別PC"));
    EXPECT_TRUE(card(May4, A1, QStringLiteral("LastTime")).isNull());
    // The saved rows went on into the planned shifts at once.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE flgSpec=TRUE")).toInt(), 0);
    EXPECT_EQ(
        scalarWith(QStringLiteral("SELECT KTotalTime FROM scheSpec WHERE Date=? AND Code=?"), {May6, A1}).toDouble(),
        4);
    EXPECT_FALSE(c->BitBtn1->isEnabled());
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(otherCanLock(QStringLiteral("scheCard")));
    for (int r = 1; r < grid->RowCount(); ++r)
        EXPECT_EQ(grid->Cells(13, r), QString()) << r;
}

// A new shop's empty 就業時間 band pays every punched hour at 0: the save
// that computes the wages says so once, not for each row or save, and again
// after the settings were saved with the band still empty. Painted, the
// band pays and nothing is said.
TEST_F(TimeCardScreenTest, AnEmptyTimeBandIsNamedOnceWhereWagesAreComputed)
{
    setBasic("worksch", QVariant());
    addWage(A1, QDate(2024, 1, 1), 1000);
    open();
    auto punch = [&](const QDate &day, const QString &in) {
        type(4, rowOf(day), in);
        type(5, rowOf(day), QStringLiteral("1700"));
        fmAMain->ePost->trigger();
        QApplication::processEvents();
    };
    auto wage = [&](const QDate &day) {
        return scalarWith(QStringLiteral("SELECT KWages FROM scheSpec WHERE Date=? AND Code=?"), {day, A1});
    };
    m_responder->answer(Dialogs::mrOk);
    punch(May3, QStringLiteral("900"));
    punch(May4, QStringLiteral("900"));
    ASSERT_EQ(m_responder->shown().size(), 1);
    EXPECT_EQ(m_responder->shown().first().text, EmptyWorkBandText());
    EXPECT_EQ(m_responder->shown().first().type, Dialogs::MsgType::Information);
    EXPECT_EQ(wage(May3).toDouble(), 0);
    EXPECT_EQ(wage(May4).toDouble(), 0);

    // The settings saved again, the band still empty: said again, once.
    setBasic("StoreName", QStringLiteral("駅前店"));
    m_responder->answer(Dialogs::mrOk);
    punch(May6, QStringLiteral("1300"));
    EXPECT_EQ(m_responder->shown().size(), 2);

    setBasic("worksch", QByteArray(120, '\1'));
    punch(QDate(2024, 5, 7), QStringLiteral("900"));
    EXPECT_EQ(m_responder->shown().size(), 2) << m_responder->lastText().toStdString();
    EXPECT_EQ(wage(QDate(2024, 5, 7)).toDouble(), 8000);
}

// A day before the first wage row has no rates in force and earns 0: the
// save that computes it names the employee with his first 適用開始日, once.
TEST_F(TimeCardScreenTest, DaysNoWageRowCoversAreNamedWithTheFirstStartDay)
{
    addWage(A1, May6, 1000);
    open();
    for (const QDate &day : {May3, May4}) {
        type(4, rowOf(day), QStringLiteral("900"));
        type(5, rowOf(day), QStringLiteral("1700"));
    }
    fmAMain->ePost->trigger();
    QApplication::processEvents();
    ASSERT_EQ(m_responder->shown().size(), 1);
    EXPECT_EQ(m_responder->shown().first().text,
        UncoveredWageDaysText() + QStringLiteral("\n青木（最初の適用開始日 2024/05/06）"));
    EXPECT_EQ(m_responder->shown().first().type, Dialogs::MsgType::Information);
    EXPECT_EQ(
        scalarWith(QStringLiteral("SELECT KTotalTime FROM scheSpec WHERE Date=? AND Code=?"), {May3, A1}).toDouble(),
        8);
    // Saved again, the same days are not named again; another such day is.
    type(4, rowOf(May3), QStringLiteral("1000"));
    fmAMain->ePost->trigger();
    QApplication::processEvents();
    EXPECT_EQ(m_responder->shown().size(), 1) << m_responder->lastText().toStdString();
    m_responder->answer(Dialogs::mrOk);
    type(4, rowOf(QDate(2024, 5, 2)), QStringLiteral("900"));
    type(5, rowOf(QDate(2024, 5, 2)), QStringLiteral("1700"));
    fmAMain->ePost->trigger();
    QApplication::processEvents();
    ASSERT_EQ(m_responder->shown().size(), 2);
    EXPECT_EQ(m_responder->lastText(), m_responder->shown().first().text);
    // A day the row covers is paid, and nothing is said.
    type(4, rowOf(May6), QStringLiteral("900"));
    type(5, rowOf(May6), QStringLiteral("1700"));
    fmAMain->ePost->trigger();
    QApplication::processEvents();
    EXPECT_EQ(m_responder->shown().size(), 2) << m_responder->lastText().toStdString();
    EXPECT_EQ(
        scalarWith(QStringLiteral("SELECT KWages FROM scheSpec WHERE Date=? AND Code=?"), {May6, A1}).toDouble(), 8000);
}

TEST_F(TimeCardScreenTest, ADayLeftWithNothingKeepsNoRow)
{
    const QDate may7(2024, 5, 7);
    addCard(May3, A1, QStringLiteral("9:00"), QStringLiteral("18:00"));
    addWage(A1, QDate(2024, 1, 1), 1000);
    // The stored punch has gone into the planned shifts already.
    execWith(QStringLiteral("UPDATE scheCard SET flgSpec=TRUE WHERE Date=?"), {May3});
    ASSERT_TRUE(ApplyPendingPunches());
    ASSERT_EQ(
        scalarWith(QStringLiteral("SELECT KTotalTime FROM scheSpec WHERE Date=? AND Code=?"), {May3, A1}).toDouble(),
        9);
    TfmTimeCard *c = open();
    // Typed into and cleared again, in a day without a row and in one with a
    // reason only; and a stored day cleared with the row command.
    type(4, rowOf(May6), QStringLiteral("930"));
    type(4, rowOf(May6), QString());
    type(12, rowOf(may7), QStringLiteral("私用"));
    type(12, rowOf(may7), QString());
    grid->FocusCell(4, rowOf(May3));
    c->D1->trigger();
    ASSERT_EQ(grid->Cells(13, rowOf(May6)), QStringLiteral("*"));

    fmAMain->ePost->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->lastText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard")).toInt(), 0);
    // The cleared day's actual times went with its row.
    EXPECT_TRUE(
        scalarWith(QStringLiteral("SELECT KTotalTime FROM scheSpec WHERE Date=? AND Code=?"), {May3, A1}).isNull());
    EXPECT_FALSE(c->BitBtn1->isEnabled());
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
}

TEST_F(TimeCardScreenTest, AnUnreadablePunchIsNamedAsTheCauseOfTheWaitingImport)
{
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime, flgSpec) VALUES (?, ?, ?, ?, TRUE)"),
        {May3, A1, QStringLiteral("9:00"), QStringLiteral("18:00")});
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime, flgSpec) VALUES (?, ?, ?, ?, TRUE)"),
        {May4, B2, QStringLiteral("9:00"), QStringLiteral("1８:00")});
    addWage(A1, QDate(2024, 1, 1), 1000); // his day is paid: nothing else to say
    TfmTimeCard *c = open();
    ASSERT_TRUE(c->BitBtn1->isEnabled());
    m_responder->answer(Dialogs::mrOk);
    c->BitBtn1->click();
    // The readable day went in; the other waits, and the message says why.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE flgSpec=TRUE")).toInt(), 1);
    ASSERT_EQ(m_responder->shownTexts().size(), 1);
    const QString text = m_responder->lastText();
    EXPECT_FALSE(text.contains(QStringLiteral("予定シフト編集中"))) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("打刻を時刻として読めない日があるため"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2024/05/04  B2  坂井"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("2024/05/03"))) << text.toStdString();
    EXPECT_TRUE(c->BitBtn1->isEnabled());
}

// A change taken back leaves the lock held and no row marked: the save
// still commits, stamps and releases the lock, and the gauge runs through
// every row.
TEST_F(TimeCardScreenTest, SaveWithNothingChangedStillReleasesTheLock)
{
    addCard(May3, A1, QStringLiteral("9:00"), QStringLiteral("18:00"));
    TfmTimeCard *c = open();
    type(4, rowOf(May3), QStringLiteral("1000"));
    grid->FocusCell(4, rowOf(May3));
    c->R1->trigger();
    EXPECT_EQ(grid->Cells(4, rowOf(May3)), QStringLiteral("9:00"));
    ASSERT_TRUE(HoldsEditLock(*dm1->tbTables));
    const QDateTime savedAt(QDate(2024, 5, 20), QTime(11, 5));
    Clock::setFixed(savedAt);
    EXPECT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_TRUE(m_responder->shownTexts().isEmpty());
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(otherCanLock(QStringLiteral("scheCard")));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT LockTime FROM Tablelist WHERE TableName='scheCard'")).toDateTime(), savedAt);
    EXPECT_EQ(fmAMain->Gauge1->value(), grid->RowCount() - 1);
    EXPECT_EQ(fmAMain->Gauge1->maximum(), grid->RowCount() - 1);
    EXPECT_TRUE(card(May3, A1, QStringLiteral("LastTime")).isNull());
}

TEST_F(TimeCardScreenTest, PendingRowsWaitWhilePlannedShiftsAreEdited)
{
    addCard(May3, A1, QStringLiteral("9:00"), QStringLiteral("18:00"));
    TfmTimeCard *c = open();
    // While another PC edits the planned shifts a save leaves its rows pending.
    ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("scheSpec")));
    m_otherLocks->edit();
    type(5, rowOf(May3), QStringLiteral("1930"));
    EXPECT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE flgSpec=TRUE")).toInt(), 1);
    EXPECT_TRUE(c->BitBtn1->isEnabled());
    // ... and so does the import, which says why.
    m_responder->answer(Dialogs::mrOk);
    c->BitBtn1->click();
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("予定シフト編集中で[時刻丸め・賃金計算]がインポートできませんでした。"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE flgSpec=TRUE")).toInt(), 1);
    m_otherLocks->cancel();
    // Unsaved edits on this screen hold the import off the same way.
    type(5, rowOf(May3), QStringLiteral("2000"));
    m_responder->answer(Dialogs::mrOk);
    c->BitBtn1->click();
    EXPECT_EQ(m_responder->shownTexts().size(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE flgSpec=TRUE")).toInt(), 1);
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_EQ(grid->Cells(5, rowOf(May3)), QStringLiteral("20:00"));
    // Cancel shows the stored rows and gives the lock back; then the import runs.
    fmAMain->eCancel->trigger();
    EXPECT_EQ(grid->Cells(5, rowOf(May3)), QStringLiteral("19:30"));
    EXPECT_EQ(grid->Cells(13, rowOf(May3)), QString());
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(otherCanLock(QStringLiteral("scheCard")));
    m_responder->answer(Dialogs::mrOk);
    c->BitBtn1->click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE flgSpec=TRUE")).toInt(), 0);
    EXPECT_FALSE(c->BitBtn1->isEnabled());
    // What went in is told.
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("打刻を予定シフトに取り込み、実績の時間と賃金を計算しました（1日、1人）。"));
}

// Punches that another PC's time clock leaves waiting, and that go again: the
// import button follows them when the screen is shown again and after this
// PC's own 取消 and 予定時刻貼付, not only when another employee is chosen.
TEST_F(TimeCardScreenTest, TheImportButtonFollowsPunchesWaitingFromAnotherPc)
{
    // The time clock stands between: it needs no card reader here.
    TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite-not-used.so.1"));
    const auto restore = qScopeGuard([] { TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite.so.1")); });
    TfmTimeCard *c = open();
    ASSERT_EQ(c->shownCode(), A1);
    ASSERT_FALSE(c->BitBtn1->isEnabled());
    const struct
    {
        const char *action;
        std::function<void()> act;
    } actions[] = {
        {"shown again",
            [] {
                fmAMain->eTimeClockExecute();
                QApplication::processEvents();
                fmAMain->eTimeCardExecute();
            }},
        {"取消", [c] { c->CancelEdits(); }},
        {"予定時刻貼付", [c] { QTest::mouseClick(c->Button1, Qt::LeftButton); }},
    };
    for (const auto &a : actions) {
        SCOPED_TRACE(a.action);
        execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, flgSpec) VALUES (?, ?, '9:00', TRUE)"),
            {May6, A1});
        a.act();
        QApplication::processEvents();
        EXPECT_TRUE(c->BitBtn1->isEnabled());
        execWith(QStringLiteral("DELETE FROM scheCard"), {});
        a.act();
        QApplication::processEvents();
        EXPECT_FALSE(c->BitBtn1->isEnabled());
        c->CancelEdits();
    }
}

TEST_F(TimeCardScreenTest, TheImportsClosingBoxComesAfterItsProgressWindowHasGone)
{
    addCard(May3, A1, QStringLiteral("9:00"), QStringLiteral("18:00"));
    TfmTimeCard *c = open();
    ProgressWatch watch(m_responder);
    // Nothing waits, then one day waits (of an employee without wage rows,
    // which the run names): each box is on top.
    m_responder->answer(Dialogs::mrOk);
    c->BitBtn1Click();
    exec(QStringLiteral("UPDATE scheCard SET flgSpec=TRUE"));
    m_responder->answer(Dialogs::mrOk);
    m_responder->answer(Dialogs::mrOk);
    c->BitBtn1Click();
    ASSERT_EQ(m_responder->shownTexts().size(), 3);
    EXPECT_EQ(m_responder->shownTexts().first(), QStringLiteral("取り込む打刻はありませんでした。"));
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("打刻を予定シフトに取り込み、実績の時間と賃金を計算しました（1日、1人）。"));
    EXPECT_EQ(watch.progressShown(), QList<bool>({false, false, false}));
}

TEST_F(TimeCardScreenTest, FailedSaveKeepsEditsMarksAndLock)
{
    addCard(May3, A1, QStringLiteral("9:00"), QStringLiteral("18:00"));
    open();
    type(4, rowOf(May3), QStringLiteral("1000"));
    type(4, rowOf(May6), QStringLiteral("1100"));
    const InjectedFailure failure = injectedFailure(QStringLiteral("fail_may6"), QStringLiteral("INSERT"),
        QStringLiteral("scheCard"), QStringLiteral("NEW.Date='2024-05-06'"), QStringLiteral("disk trouble"));
    rawSql(failure.create);
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(fmAMain->PostCurrentForm());
    EXPECT_EQ(m_responder->shownTexts().size(), 1);
    // Nothing was written, and the screen still holds what the user typed.
    EXPECT_EQ(card(May3, A1, QStringLiteral("KSTime")).toString(), QStringLiteral("9:00"));
    EXPECT_EQ(grid->Cells(4, rowOf(May3)), QStringLiteral("10:00"));
    EXPECT_EQ(grid->Cells(13, rowOf(May3)), QStringLiteral("*"));
    EXPECT_EQ(grid->Cells(13, rowOf(May6)), QStringLiteral("*"));
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_FALSE(otherCanLock(QStringLiteral("scheCard")));
    // Asked before leaving, a failing save keeps the user on the screen.
    m_responder->answer(Dialogs::mrYes);
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(fmAMain->ConfirmPendingEdits());
    rawSql(failure.drop);
    EXPECT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(card(May6, A1, QStringLiteral("KSTime")).toString(), QStringLiteral("11:00"));
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
}

TEST_F(TimeCardScreenTest, PasteOfPlannedTimes)
{
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later);
        exec(QStringLiteral("DELETE FROM scheSpec"));
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, StartTime, EndTime, TotalTime) VALUES "
                                "(?, ?, 22, 31, 8), (?, ?, 9.5, 18, 7.5), (?, ?, 0, 0, 0)"),
            {May3, A1, May4, A1, May6, A1});
        addCard(
            QDate(2024, 5, 7), A1, QStringLiteral("9:00"), QStringLiteral("18:00"), QString(), QStringLiteral("残る"));
        setBasic("Later", later);
        TfmTimeCard *c = open();
        c->Button1->click();
        EXPECT_EQ(grid->Cells(4, rowOf(May3)), QStringLiteral("22:00"));
        EXPECT_EQ(grid->Cells(5, rowOf(May3)), later ? QStringLiteral("*7:00") : QStringLiteral("31:00"));
        EXPECT_EQ(grid->Cells(4, rowOf(May4)), QStringLiteral("9:30"));
        EXPECT_EQ(grid->Cells(4, rowOf(May6)), QString());
        // A day without a plan is emptied and marked, its reason kept.
        const int r7 = rowOf(QDate(2024, 5, 7));
        EXPECT_EQ(grid->Cells(4, r7), QString());
        EXPECT_EQ(grid->Cells(12, r7), QStringLiteral("残る"));
        for (int r = 1; r < grid->RowCount(); ++r)
            ASSERT_EQ(grid->Cells(13, r), QStringLiteral("*")) << r;
        EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
        EXPECT_TRUE(fmAMain->PostCurrentForm());
        EXPECT_TRUE(card(QDate(2024, 5, 7), A1, QStringLiteral("KSTime")).isNull());
        EXPECT_EQ(card(May3, A1, QStringLiteral("KSTime")).toString(), QStringLiteral("22:00"));
        delete fmAMain;
        exec(QStringLiteral("DELETE FROM scheCard"));
    }
}

TEST_F(TimeCardScreenTest, RefusedNavigationKeepsGridListPickerAndLockInStep)
{
    TfmTimeCard *c = open();
    type(4, 2, QStringLiteral("900"));
    ASSERT_TRUE(HoldsEditLock(*dm1->tbTables));

    // Another employee, by a click on the name and by the list's own
    // change: the question is dismissed, and the list names the employee
    // shown again, highlight and all.
    for (const bool byClick : {true, false}) {
        m_responder->answer(Dialogs::mrCancel);
        moveListToRow(c->EmpItem, 1, byClick);
        EXPECT_EQ(m_responder->pendingAnswers(), 0);
        EXPECT_EQ(m_responder->lastText(), QStringLiteral("編集中のデータを登録しますか？"));
        EXPECT_TRUE(listStaysOnRow(c->EmpItem, 0));
        EXPECT_EQ(c->shownCode(), A1);
        EXPECT_EQ(grid->Cells(4, 2), QStringLiteral("9:00"));
        EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    }

    // Another month by the stepper, and by typing into the date box.
    m_responder->answer(Dialogs::mrCancel);
    c->TimeCardMonth->forwardButton()->click();
    EXPECT_EQ(c->TimeCardMonth->date(), c->shownPeriod().Label);
    EXPECT_EQ(c->shownPeriod().Start, QDate(2024, 5, 1));
    m_responder->answer(Dialogs::mrCancel);
    c->TimeCardMonth->setDate(QDate(2024, 7, 1));
    c->TimeCardMonth->PeriodChanged();
    EXPECT_EQ(c->shownPeriod().Start, QDate(2024, 5, 1));
    EXPECT_EQ(c->TimeCardMonth->date(), c->shownPeriod().Label);
    EXPECT_EQ(grid->Cells(4, 2), QStringLiteral("9:00"));
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));

    // No: the edit goes, the lock is free and the month moves.
    m_responder->answer(Dialogs::mrNo);
    c->TimeCardMonth->forwardButton()->click();
    EXPECT_EQ(c->shownPeriod().Start, QDate(2024, 6, 1));
    EXPECT_EQ(grid->RowCount(), 31);
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(card(QDate(2024, 5, 2), A1, QStringLiteral("KSTime")).isNull());
}

TEST_F(TimeCardScreenTest, SearchOpensTheEmployeeFoundByCode)
{
    addCard(May3, QStringLiteral("C3"), QStringLiteral("7:00"), QStringLiteral("12:00"));
    TfmTimeCard *c = open();
    // Two employees are called 青木; the second one is searched for.
    m_responder->answerDialog([](QDialog *d) {
        auto *search = static_cast<TfmSearch *>(d);
        search->LabeledEdit1->setText(QStringLiteral("C3"));
        search->Button1Click();
        return int(QDialog::Accepted);
    });
    c->Dispanel1Click();
    EXPECT_EQ(c->shownCode(), QStringLiteral("C3"));
    EXPECT_EQ(c->EmpItem->currentRow(), 2);
    EXPECT_EQ(grid->Cells(4, rowOf(May3)), QStringLiteral("7:00"));
}

TEST_F(TimeCardScreenTest, DrawnCellsShowTodayWeekdaysAndWrongPairs)
{
    addCard(QDate(2024, 5, 18), A1, QStringLiteral("9:00"), QStringLiteral("8:30")); // out before in
    addCard(QDate(2024, 5, 19), A1, QStringLiteral("22:00"), QStringLiteral("7:00")); // overnight, fine
    addCard(QDate(2024, 5, 21), A1, QStringLiteral("9:00"), QString()); // no clock-out
    addCard(QDate(2024, 5, 17), A1, QStringLiteral("9:00"), QStringLiteral("*16:00")); // 31 hours later
    open();
    grid->setTopRow(16);
    QApplication::processEvents();
    const QImage image = grid->viewport()->grab().toImage();
    auto centre = [&](int col, int row) { return image.pixelColor(grid->CellRect(col, row).topLeft() + QPoint(2, 2)); };
    const QColor warning = toQColor(TColor(12895487));
    const QColor f = toQColor(BlendColor(150, clWhite, 12632256));
    EXPECT_EQ(centre(0, 20), QColor(Qt::black)); // today, 2024/05/20
    EXPECT_EQ(centre(0, 19), f);
    EXPECT_EQ(centre(4, 18), warning);
    EXPECT_EQ(centre(5, 18), warning);
    EXPECT_NE(centre(4, 19), warning);
    EXPECT_EQ(centre(4, 21), warning);
    EXPECT_EQ(centre(5, 21), warning);
    EXPECT_NE(centre(4, 22), warning);
    EXPECT_EQ(centre(4, 17), warning);
    EXPECT_EQ(centre(5, 17), warning);
    // Weekday names in their day colours: 18th Saturday blue, 19th Sunday red.
    // Text is smoothed, so its ink is found by its strongest channel.
    enum Ink { Blue, Red };
    auto hasInk = [&](int col, int row, Ink ink) {
        const QRect r = grid->CellRect(col, row);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                const int strong = ink == Blue ? p.blue() : p.red();
                const int weak = std::max(ink == Blue ? p.red() : p.blue(), p.green());
                if (strong > 150 && weak < 110)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasInk(1, 18, Blue));
    EXPECT_TRUE(hasInk(1, 19, Red));
    EXPECT_FALSE(hasInk(1, 17, Red));
    EXPECT_FALSE(hasInk(1, 17, Blue));
}

} // namespace

// ---------------------------------------------------------------------------
// Typing as a user types: clicks on the cells, keys to whatever has the focus.

namespace {

void clickCell(TStrGridEx *g, int col, int row, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint at = g->CellRect(col, row).center();
    ASSERT_FALSE(g->CellRect(col, row).isEmpty());
    if (button == Qt::RightButton)
        rightClick(g->viewport(), at);
    else
        QTest::mouseClick(g->viewport(), button, Qt::NoModifier, at);
}

} // namespace

TEST_F(TimeCardScreenTest, TabAndEnterKeepTypedPunchesInTheGrid)
{
    TfmTimeCard *c = open();
    // Too low for the month's days: the grid shows its scroll bar.
    fmAMain->resize(1200, 600);
    QApplication::processEvents();
    ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
    QApplication::setActiveWindow(fmAMain);
    bool monthEntered = false;
    QObject::connect(qApp, &QApplication::focusChanged, c,
        [&](QWidget *, QWidget *now) { monthEntered = monthEntered || (now && c->TimeCardMonth->isAncestorOf(now)); });
    const int r = rowOf(May6);
    // 出勤, Tab, 退勤; in two-punch mode the next Tab passes the break
    // columns for 事由.
    clickCell(grid, 4, r);
    keysToFocus(QStringLiteral("9:00"));
    keyToFocus(Qt::Key_Tab);
    keysToFocus(QStringLiteral("17:30"));
    keyToFocus(Qt::Key_Tab);
    EXPECT_EQ(grid->Cells(4, r), QStringLiteral("9:00"));
    EXPECT_EQ(grid->Cells(5, r), QStringLiteral("17:30"));
    EXPECT_EQ(grid->Col(), 12);
    EXPECT_EQ(grid->Row(), r);
    // 事由 fills the rest of the grid beside its scroll bar: reaching it
    // scrolls nothing, so the columns stay where the next click expects them.
    EXPECT_EQ(grid->LeftCol(), 3);
    EXPECT_LT(grid->CellRect(12, r).right(), grid->viewport()->width());
    // Enter takes a punch; the next cell clicked takes the next one.
    clickCell(grid, 4, r + 1);
    keysToFocus(QStringLiteral("1000"));
    keyToFocus(Qt::Key_Return);
    clickCell(grid, 5, r + 1);
    keysToFocus(QStringLiteral("1900"));
    keyToFocus(Qt::Key_Return);
    EXPECT_EQ(grid->Cells(4, r + 1), QStringLiteral("10:00"));
    EXPECT_EQ(grid->Cells(5, r + 1), QStringLiteral("19:00"));
    EXPECT_FALSE(monthEntered);
    EXPECT_EQ(c->TimeCardMonth->date(), c->shownPeriod().Label);
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->lastText().toStdString();
    EXPECT_TRUE(grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(TimeCardScreenTest, LeaveMenuActsOnTheRowRightClickedAndOpensNoEditor)
{
    TfmTimeCard *c = open();
    QApplication::setActiveWindow(fmAMain);
    const int r15 = rowOf(QDate(2024, 5, 15));
    const int r16 = r15 + 1;
    // A second click on 休暇 opens no editor of its own: the cell is set
    // through the menu alone.
    clickCell(grid, 3, r15);
    clickCell(grid, 3, r15);
    EXPECT_FALSE(grid->EditorMode());
    // 5/16 selected, 5/15 right-clicked: the leave goes to 5/15.
    clickCell(grid, 4, r16);
    clickCell(grid, 3, r15, Qt::RightButton);
    ASSERT_TRUE(c->PopupMenu2->isVisible());
    QTest::mouseClick(c->PopupMenu2, Qt::LeftButton, Qt::NoModifier,
        c->PopupMenu2->actionGeometry(c->LeaveActions[1]).center()); // "特休"
    EXPECT_EQ(grid->Cells(3, r15), QStringLiteral("特休"));
    EXPECT_EQ(grid->Cells(3, r16), QString());
    EXPECT_EQ(grid->Row(), r15);
    // On the date column too the menu is the row's.
    clickCell(grid, 0, r16, Qt::RightButton);
    ASSERT_TRUE(c->PopupMenu2->isVisible());
    QTest::mouseClick(c->PopupMenu2, Qt::LeftButton, Qt::NoModifier,
        c->PopupMenu2->actionGeometry(c->LeaveActions[2]).center()); // "欠勤"
    EXPECT_EQ(grid->Cells(3, r16), QStringLiteral("欠勤"));
    EXPECT_EQ(grid->Cells(3, r15), QStringLiteral("特休"));
}

// One who retires within the period shown keeps his time card up to his
// 退職日; one retired before it, or without a 退職日, is not listed.
TEST_F(TimeCardScreenTest, AnEmployeeRetiringInThePeriodIsListed)
{
    exec(QStringLiteral("UPDATE Employee1 SET LeavingDay = '2024-05-13' WHERE Code = 'D4'"));
    addEmployee(
        QStringLiteral("E5"), QStringLiteral("四月退職"), QString(), QString(), QString(), QStringLiteral("退職"));
    exec(QStringLiteral("UPDATE Employee1 SET LeavingDay = '2024-04-30' WHERE Code = 'E5'"));
    addCard(May3, QStringLiteral("D4"), QStringLiteral("9:00"), QStringLiteral("18:00"));
    TfmTimeCard *c = open();
    QStringList names;
    for (int i = 0; i < c->EmpItem->count(); ++i)
        names << c->EmpItem->item(i)->text();
    EXPECT_EQ(names,
        (QStringList {
            QStringLiteral("青木"), QStringLiteral("坂井"), QStringLiteral("青木"), QStringLiteral("退職者")}));
    c->EmpItem->setCurrentRow(3);
    EXPECT_EQ(c->Label2->text(), QStringLiteral("退職者"));
    EXPECT_EQ(grid->Cells(4, rowOf(May3)), QStringLiteral("9:00"));

    // Back in April, the one who retired at its end is listed to have his
    // cards corrected, and the employee shown stays chosen.
    c->TimeCardMonth->backButton()->click();
    QApplication::processEvents();
    ASSERT_EQ(c->shownPeriod().Start, QDate(2024, 4, 1));
    names.clear();
    for (int i = 0; i < c->EmpItem->count(); ++i)
        names << c->EmpItem->item(i)->text();
    EXPECT_TRUE(names.contains(QStringLiteral("四月退職"))) << names.join(u',').toStdString();
    EXPECT_EQ(c->EmpItem->currentItem()->text(), QStringLiteral("退職者"));
    EXPECT_EQ(c->Label2->text(), QStringLiteral("退職者"));
}

// One who left on 5/13 keeps his days up to then. The days after it are
// shown but take no change, as the time clock takes no punch for them: a
// typed key and the leave menu are refused, naming him and the day; the
// paste of planned times passes them by, and a save writes nothing there.
TEST_F(TimeCardScreenTest, DaysAfterTheLeavingDayTakeNoChange)
{
    const QString d4 = QStringLiteral("D4");
    const QDate may13(2024, 5, 13), may20(2024, 5, 20);
    addWage(d4, QDate(2024, 1, 1), 1000);
    // A plan made while he worked, kept when his 退職日 was saved.
    execWith(QStringLiteral("UPDATE Employee1 SET RetiCls='在職' WHERE Code=?"), {d4});
    execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime) "
                            "VALUES (?, ?, 'A', 9, 17, 8)"),
        {may20, d4});
    execWith(QStringLiteral("UPDATE Employee1 SET RetiCls='退職', LeavingDay=? WHERE Code=?"), {may13, d4});
    TfmTimeCard *c = open();
    c->EmpItem->setCurrentRow(3);
    ASSERT_EQ(c->Label2->text(), QStringLiteral("退職者"));
    QApplication::setActiveWindow(fmAMain);
    const int r20 = rowOf(may20);
    const QString refused
        = QStringLiteral("退職者さんは2024/05/13に退職しているため、2024/05/20のタイムカードは入力できません。");

    clickCell(grid, 4, r20);
    m_responder->answer(Dialogs::mrOk);
    QTest::keyClick(grid, Qt::Key_9);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(m_responder->shownTexts(), QStringList {refused});
    m_responder->answer(Dialogs::mrOk);
    c->LeaveActions[0]->trigger(); // "有休"
    EXPECT_EQ(m_responder->shownTexts(), (QStringList {refused, refused}));
    EXPECT_EQ(grid->Rows(r20).mid(3), QStringList(10, QString()));
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));

    // The paste of planned times passes the day by; his last day and the
    // day before take punches as any other, the day after it and the
    // month's end refuse them.
    c->Button1->click();
    EXPECT_EQ(grid->Cells(4, r20), QString());
    EXPECT_EQ(grid->Cells(13, r20), QString());
    const struct
    {
        QDate day;
        bool open;
    } days[] = {{QDate(2024, 5, 12), true}, {may13, true}, {QDate(2024, 5, 14), false}, {QDate(2024, 5, 31), false}};
    for (const auto &d : days) {
        if (d.open)
            continue;
        SCOPED_TRACE(d.day.toString(Qt::ISODate).toStdString());
        m_responder->clear();
        m_responder->answer(Dialogs::mrOk);
        clickCell(grid, 4, rowOf(d.day));
        QTest::keyClick(grid, Qt::Key_9);
        EXPECT_FALSE(grid->EditorMode());
        EXPECT_EQ(m_responder->shownTexts(),
            QStringList {QStringLiteral("退職者さんは2024/05/13に退職しているため、%1のタイムカードは入力できません。")
                             .arg(d.day.toString(QStringLiteral("yyyy/MM/dd")))});
    }
    m_responder->clear();
    for (const auto &d : days) {
        if (!d.open)
            continue;
        type(4, rowOf(d.day), QStringLiteral("900"));
        type(5, rowOf(d.day), QStringLiteral("1700"));
    }
    fmAMain->ePost->trigger();
    QApplication::processEvents();
    EXPECT_EQ(m_responder->shown().size(), 0) << m_responder->lastText().toStdString();
    for (const auto &d : days)
        EXPECT_EQ(card(d.day, d4, QStringLiteral("KSTime")).toString(), d.open ? QStringLiteral("9:00") : QString())
            << d.day.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(
        scalarWith(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE Code=? AND Date>?"), {d4, may13}).toInt(), 0);
    EXPECT_EQ(
        scalarWith(QStringLiteral("SELECT COALESCE(KTotalTime, 0) FROM scheSpec WHERE Date=? AND Code=?"), {may20, d4})
            .toDouble(),
        0.0);
}

// Another PC adds an employee, then sets 青木's 退職日 to 5/16. This PC's
// next change of her card meets the question; Yes reads the card and the
// list as stored: the new employee is listed, and her days after the 16th
// take no change, naming her and the day.
TEST_F(TimeCardScreenTest, TheReloadAfterAnotherPcsSaveShowsTheStaffAsStored)
{
    TfmTimeCard *c = open();
    c->EmpItem->setCurrentRow(0);
    ASSERT_EQ(c->Label2->text(), QStringLiteral("青木"));
    QApplication::setActiveWindow(fmAMain);
    const QDate may16(2024, 5, 16), may20(2024, 5, 20);
    {
        OtherPc other(folder(QStringLiteral("shop")));
        DbQuery add(other.db.get());
        add.setSqlText(QStringLiteral("INSERT INTO Employee1 (Code, Name, RetiCls) VALUES ('E5', '新人', '在職')"));
        add.execSql();
    }
    RetireWithRowsAfterOn(folder(QStringLiteral("shop")), A1, may16);
    m_responder->answer(Dialogs::mrYes);
    type(4, rowOf(may20), QStringLiteral("900"));
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？")});
    EXPECT_EQ(c->Label2->text(), QStringLiteral("青木"));
    QStringList names;
    for (int i = 0; i < c->EmpItem->count(); ++i)
        names << c->EmpItem->item(i)->text();
    EXPECT_TRUE(names.contains(QStringLiteral("新人"))) << names.join(u',').toStdString();
    EXPECT_EQ(c->EmpItem->currentItem()->text(), QStringLiteral("青木"));

    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    clickCell(grid, 4, rowOf(may20));
    QTest::keyClick(grid, Qt::Key_9);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {
            QStringLiteral("青木さんは2024/05/16に退職しているため、2024/05/20のタイムカードは入力できません。")});
    EXPECT_EQ(grid->Cells(4, rowOf(may20)), QString());
}

namespace {

// How the days reach the card: typed, or by 予定時刻貼付 from her plans.
class TimeCardLeaverTest : public TimeCardScreenTest, public ::testing::WithParamInterface<bool>
{
};

} // namespace

// A card shown before another PC set the employee's 退職日 (without removing
// anything, so that no lock moved) offers her later days still; the save of
// a day after it is refused as a whole, naming her and the day, and the
// typed or pasted values and the lock stay for the user to correct.
TEST_P(TimeCardLeaverTest, ASaveMeetsALeavingDaySetOnAnotherPcSinceTheCardWasShown)
{
    const bool pasted = GetParam();
    const QDate may10(2024, 5, 10), may20(2024, 5, 20);
    if (pasted)
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, StartTime, EndTime, TotalTime) VALUES "
                                "(?, ?, 9, 17, 8), (?, ?, 9, 17, 8)"),
            {may10, A1, may20, A1});
    TfmTimeCard *c = open();
    c->EmpItem->setCurrentRow(0);
    ASSERT_EQ(c->Label2->text(), QStringLiteral("青木"));
    QApplication::setActiveWindow(fmAMain);
    SetLeavingDayOn(*m_otherDb, A1, QDate(2024, 5, 16));

    if (pasted) {
        c->Button1->click();
    } else {
        type(4, rowOf(may10), QStringLiteral("900"));
        type(5, rowOf(may10), QStringLiteral("1700"));
        type(4, rowOf(may20), QStringLiteral("900"));
        type(5, rowOf(may20), QStringLiteral("1700"));
    }
    m_responder->answer(Dialogs::mrOk);
    fmAMain->ePost->trigger();
    QApplication::processEvents();
    ASSERT_FALSE(m_responder->shownTexts().isEmpty());
    EXPECT_TRUE(m_responder->lastText().contains(
        QStringLiteral("青木さんは2024/05/16に退職しているため、2024/05/20のタイムカードは登録できません。")))
        << m_responder->lastText().toStdString();
    EXPECT_EQ(scalarWith(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE Code='A1'"), {}).toInt(), 0);
    // Her plans, if any, as they were: no actual hours.
    EXPECT_EQ(scalarWith(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Code='A1'"), {}).toInt(), pasted ? 2 : 0);
    EXPECT_EQ(
        scalarWith(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Code='A1' AND KTotalTime > 0"), {}).toInt(), 0);
    EXPECT_EQ(grid->Cells(4, rowOf(may20)), QStringLiteral("9:00"));
    EXPECT_EQ(grid->Cells(4, rowOf(may10)), QStringLiteral("9:00"));
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
}

INSTANTIATE_TEST_SUITE_P(DaysOnTheCard, TimeCardLeaverTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &info) { return std::string(info.param ? "Pasted" : "Typed"); });
