#include "StSpecCommandFixture.h"

#include "core/Globals.h"
#include "core/WorkBandNotice.h"
#include "maintenance/udbConnect.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QThread>

#include <unistd.h>

namespace {

class StSpecSaveTest : public SpecCommandFixture
{
protected:
    // Besides the shop: a row with only a lock, a punched day, an employee
    // without anything yet, the visitors and another section's sales.
    void buildDay()
    {
        buildShop([](DbDatabase &db) {
            run(db,
                QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, Employ, RetiCls) VALUES "
                               "('E006', '備考 六郎', '本店', 'ホール', 'パート', '在職'), "
                               "('E007', '確定 七子', '本店', 'ホール', 'パート', '在職'), "
                               "('E008', '打刻 八郎', '本店', 'ホール', 'パート', '在職')"));
            run(db,
                QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime, worksch, RecogFlg, FreeChar0) "
                               "VALUES (?, 'E007', NULL, 0, NULL, TRUE, 'old')"),
                {Day});
            run(db,
                QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, KStartTime, "
                               "KEndTime, KTotalTime, worksch) VALUES (?, 'E008', '早番', 9, 18, 8, 9, 17.5, 7.5, ?)"),
                {Day, slotBytes(4, 39, 70)});
            run(db,
                QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime) VALUES (?, 'E008', '9:00', '17:30')"),
                {Day});
            run(db, QStringLiteral("INSERT INTO scheNinji (Dates, Section, AType, A01, T01) VALUES (?, ?, ?, ?, ?)"),
                {Day, QStringLiteral("<全部門>"), 4, 30, 30});
            run(db, QStringLiteral("INSERT INTO scheNinji (Dates, Section, AType, A01, T01) VALUES (?, ?, ?, ?, ?)"),
                {Day, QStringLiteral("本店"), 2, 500, 500});
        });
    }

    static void typeNote(TfmStSpec *s, int row, const QString &text)
    {
        s->OldCellText = s->EditGrid3->Cells(10, row);
        s->EditGrid3->setCells(10, row, text);
        s->EditGrid3SetEditText(10, row, text);
    }
};

} // namespace

TEST_F(StSpecSaveTest, ADayIsWrittenRowByRowWithItsManHours)
{
    buildDay();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    const int e1 = rowOf(s, QStringLiteral("E001"));
    const int e3 = rowOf(s, QStringLiteral("E003"));
    const int e5 = rowOf(s, QStringLiteral("E005"));
    const int e6 = rowOf(s, QStringLiteral("E006"));
    const int e7 = rowOf(s, QStringLiteral("E007"));
    const int e8 = rowOf(s, QStringLiteral("E008"));
    ASSERT_TRUE(e1 >= 0 && e3 >= 0 && e5 >= 0 && e6 >= 0 && e7 >= 0 && e8 >= 0);
    const QVariant e1Before = planField(QStringLiteral("E001"), QStringLiteral("LastTime"));
    ASSERT_TRUE(planStored(QStringLiteral("E007")));
    ASSERT_TRUE((*s->rowData(e7))[TMyData::RecogFlg] == QStringLiteral("True"));

    // E005 painted, E003 and the punched E008 cleared, E006 given a note,
    // E007 (locked, nothing else) given a note and then none, E001 left.
    paint(s, e5, 4, 11, 3);
    s->EditGrid1->FocusCell(1, e3);
    s->ClearSelection();
    s->EditGrid1->FocusCell(1, e8);
    s->ClearSelection();
    typeNote(s, e6, QStringLiteral("連絡あり"));
    typeNote(s, e7, QStringLiteral("x"));
    typeNote(s, e7, QString());
    for (int r : {e3, e5, e6, e7, e8})
        EXPECT_TRUE(marked(s, r)) << r;
    EXPECT_FALSE(marked(s, e1));
    // The punches keep their actual hours on the cleared day.
    EXPECT_GT((*s->rowData(e8))[TMyData::KTotalTime].toDouble(), 0);

    // Man-hours of the shown section: sales typed, visitors emptied,
    // required staff in quarter hours.
    for (int h = 0; h < 30; ++h)
        for (int type : {2, 4, 6})
            s->NinjiGrid2->setCells(h, type, QString());
    s->NinjiGrid2->setCells(0, 2, QStringLiteral("100"));
    s->NinjiGrid2->setCells(3, 2, QStringLiteral("50.5"));
    s->NinjiGrid2->setCells(1, 6, QStringLiteral("1.25"));
    s->NinjiGrid2->setCells(2, 6, QStringLiteral("0.5"));

    Clock::setFixed(QDateTime(Day, QTime(11, 45)));
    OtherPc other(m_shop); // has read the lock row before the save
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    // Neither has a wage row: their hours earn 0, and the save says so.
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {
            UncoveredWageDaysText() + QStringLiteral("\n倉庫 次郎（賃金の登録なし）\n打刻 八郎（賃金の登録なし）")});

    // Rows: E005 new, E003 gone, E006 with only its note, E007 kept for its
    // lock (columns the save does not name emptied), E008 kept for its
    // actual hours, E001 untouched.
    EXPECT_EQ(planField(QStringLiteral("E005"), QStringLiteral("worksch")).toByteArray(), slotBytes(4, 11, 3));
    EXPECT_EQ(planField(QStringLiteral("E005"), QStringLiteral("TotalTime")).toDouble(), 2.0);
    EXPECT_EQ(planField(QStringLiteral("E005"), QStringLiteral("StartTime")).toDouble(), 9.0);
    EXPECT_EQ(planField(QStringLiteral("E005"), QStringLiteral("LastTime")).toDateTime(), Clock::now());
    EXPECT_FALSE(planStored(QStringLiteral("E003")));
    EXPECT_EQ(planField(QStringLiteral("E006"), QStringLiteral("Note")).toString(), QStringLiteral("連絡あり"));
    EXPECT_TRUE(planField(QStringLiteral("E006"), QStringLiteral("Shift")).isNull());
    EXPECT_TRUE(planStored(QStringLiteral("E007")));
    EXPECT_EQ(planField(QStringLiteral("E007"), QStringLiteral("RecogFlg")).toInt(), 1);
    EXPECT_TRUE(planField(QStringLiteral("E007"), QStringLiteral("FreeChar0")).isNull());
    EXPECT_TRUE(planField(QStringLiteral("E007"), QStringLiteral("KABTime")).isNull());
    EXPECT_TRUE(planStored(QStringLiteral("E008")));
    EXPECT_TRUE(planField(QStringLiteral("E008"), QStringLiteral("Shift")).isNull());
    EXPECT_GT(planField(QStringLiteral("E008"), QStringLiteral("KTotalTime")).toDouble(), 0);
    EXPECT_EQ(planField(QStringLiteral("E008"), QStringLiteral("TotalTime")).toDouble(), 0.0);
    EXPECT_EQ(planField(QStringLiteral("E001"), QStringLiteral("LastTime")), e1Before);
    EXPECT_EQ(planField(QStringLiteral("E001"), QStringLiteral("Note")).toString(), QStringLiteral("メモ"));

    // Man-hour rows of "<全部門>": sales and staff by their totals, visitors
    // deleted; another section's row stays.
    const QString manHours = QStringLiteral("SELECT %1 FROM scheNinji WHERE Dates=? AND Section=? AND AType=?");
    const QString all = QStringLiteral("<全部門>");
    EXPECT_EQ(value(manHours.arg(QStringLiteral("T01")), {Day, all, 2}).toDouble(), 150.5);
    EXPECT_EQ(value(manHours.arg(QStringLiteral("A04")), {Day, all, 2}).toDouble(), 50.5);
    EXPECT_EQ(value(manHours.arg(QStringLiteral("A02")), {Day, all, 2}).toDouble(), 0.0);
    EXPECT_EQ(value(manHours.arg(QStringLiteral("T01")), {Day, all, 6}).toDouble(), 1.75);
    EXPECT_EQ(value(manHours.arg(QStringLiteral("A02")), {Day, all, 6}).toDouble(), 1.25);
    EXPECT_FALSE(value(manHours.arg(QStringLiteral("COUNT(*)")), {Day, all, 4}).toInt());
    EXPECT_EQ(value(manHours.arg(QStringLiteral("T01")), {Day, QStringLiteral("本店"), 2}).toDouble(), 500.0);

    // Marks cleared, the lock stamped and free; the other PC's next lock
    // finds the lock row changed.
    for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
        EXPECT_FALSE(marked(s, r)) << r;
    EXPECT_FALSE(lockHeld());
    EXPECT_EQ(
        value(QStringLiteral("SELECT LockTime FROM Tablelist WHERE TableName='scheSpec'")).toDateTime(), Clock::now());
    EXPECT_FALSE(ViewFresh[ViewIndex::WeekView] || ViewFresh[ViewIndex::MonthView]
        || ViewFresh[ViewIndex::SummaryFirstTab + 6] || ViewFresh[ViewIndex::PlanActualFirstTab + 2]);
    m_responder->answer(Dialogs::mrNo);
    EXPECT_FALSE(TakeEditLock(*other.locks, QStringLiteral("scheSpec")));
    EXPECT_EQ(m_responder->lastText(), ChangedText);

    // The rows now compare equal with what is stored: recomputing marks
    // nothing and takes no lock.
    s->RecalcRow(e5);
    s->RecalcRow(e8);
    EXPECT_FALSE(marked(s, e5) || marked(s, e8));
    EXPECT_FALSE(lockHeld());
}

TEST_F(StSpecSaveTest, ManHoursSurviveASaveWithTheirPanelHidden)
{
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->Visitor->isChecked());
    paint(s, rowOf(s, QStringLiteral("E005")), 4, 7, 3);
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(value(QStringLiteral("SELECT A01 FROM scheNinji WHERE Dates=? AND AType=2"), {Day}).toDouble(), 120.0);
    EXPECT_EQ(value(QStringLiteral("SELECT T01 FROM scheNinji WHERE Dates=? AND AType=2"), {Day}).toDouble(), 120.0);
}

TEST_F(StSpecSaveTest, ASectionWithoutStaffShowsAndKeepsOnlyItsOwnManHours)
{
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    s->Visitor->click();
    chooseItem(s->BelongItem, QStringLiteral("キッチン"));
    ASSERT_NE(s->rowData(0), nullptr);
    EXPECT_EQ(s->NinjiGrid2->Cells(0, 2), QStringLiteral("120")); // stored for all sections

    // A section without staff of that belong: its own (no) figures, not
    // those of the section shown before.
    chooseItem(s->SectionItem, QStringLiteral("支店"));
    ASSERT_EQ(s->rowData(0), nullptr);
    EXPECT_EQ(s->NinjiGrid2->Cells(0, 2), QString());

    s->OldManHourText = QString();
    s->NinjiGrid2->setCells(1, 4, QStringLiteral("7"));
    s->NinjiGrid2SetEditText(1, 4, QStringLiteral("7"));
    ASSERT_TRUE(lockHeld());
    ASSERT_TRUE(s->SaveShifts());
    const QString section = QStringLiteral("支店");
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM scheNinji WHERE Dates=? AND Section=? AND AType=2"), {Day, section})
            .toInt(),
        0);
    EXPECT_EQ(value(QStringLiteral("SELECT A02 FROM scheNinji WHERE Dates=? AND Section=? AND AType=4"), {Day, section})
                  .toDouble(),
        7.0);
    // The figures of all sections stay as they were.
    EXPECT_EQ(value(QStringLiteral("SELECT A01 FROM scheNinji WHERE Dates=? AND Section=? AND AType=2"),
                  {Day, QStringLiteral("<全部門>")})
                  .toDouble(),
        120.0);
}

TEST_F(StSpecSaveTest, ManHoursSavedOnLeavingASectionStayWithIt)
{
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    s->Visitor->click();
    ASSERT_EQ(s->SectionItem->currentText(), QStringLiteral("<全部門>"));
    s->OldManHourText = s->NinjiGrid2->Cells(0, 2);
    s->NinjiGrid2->setCells(0, 2, QStringLiteral("150"));
    s->NinjiGrid2SetEditText(0, 2, QStringLiteral("150"));
    ASSERT_TRUE(lockHeld());

    // Another section chosen: the question is answered Yes, and the day's
    // figures go where they were typed, before the section is loaded.
    m_responder->answer(Dialogs::mrYes);
    chooseItem(s->SectionItem, QStringLiteral("本店"));
    EXPECT_FALSE(lockHeld());
    EXPECT_EQ(s->SectionItem->currentText(), QStringLiteral("本店"));
    EXPECT_EQ(value(QStringLiteral("SELECT A01 FROM scheNinji WHERE Dates=? AND Section=? AND AType=2"),
                  {Day, QStringLiteral("<全部門>")})
                  .toDouble(),
        150.0);
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM scheNinji WHERE Section=?"), {QStringLiteral("本店")}).toInt(), 0);
}

// 倉庫 次郎's first wage row starts on 06-01: his day planned in May earns 0,
// and the save that writes it names him once; a save without his day does not.
TEST_F(StSpecSaveTest, ADayNoWageRowCoversIsNamedAfterTheSaveThatWritesIt)
{
    const QString laterWage
        = QStringLiteral("INSERT INTO Employee2 (Code, Payday, Hourpay1) VALUES ('E005', '2024-06-01', 1000)");
    buildShop([&laterWage](DbDatabase &db) { run(db, laterWage); });
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    paint(s, rowOf(s, QStringLiteral("E005")), 4, 11, 3);
    paint(s, rowOf(s, QStringLiteral("E001")), 40, 47, 3);
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {UncoveredWageDaysText() + QStringLiteral("\n倉庫 次郎（最初の適用開始日 2024/06/01）")});
    ASSERT_EQ(m_responder->shown().size(), 1);
    EXPECT_EQ(m_responder->shown().first().type, Dialogs::MsgType::Information);
    EXPECT_EQ(planField(QStringLiteral("E005"), QStringLiteral("TotalTime")).toDouble(), 2.0);
    EXPECT_EQ(planField(QStringLiteral("E005"), QStringLiteral("Wages")).toDouble(), 0);

    paint(s, rowOf(s, QStringLiteral("E001")), 48, 51, 3);
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(m_responder->shown().size(), 1) << m_responder->lastText().toStdString();
}

// 倉庫 次郎's uncovered day, changed and saved three times, is named once; a
// change of his wage rows names it again.
TEST_F(StSpecSaveTest, ADayNoWageRowCoversIsNamedOnceUntilHisWageRowsChange)
{
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    const int e5 = rowOf(s, QStringLiteral("E005"));
    for (const int last : {11, 15, 19}) {
        paint(s, e5, 4, last, 3);
        ASSERT_TRUE(fmAMain->PostCurrentForm());
    }
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {UncoveredWageDaysText() + QStringLiteral("\n倉庫 次郎（賃金の登録なし）")});

    DbQuery wage(dm1->dbDatabase1);
    wage.setSqlText(
        QStringLiteral("INSERT INTO Employee2 (Code, Payday, Hourpay1) VALUES ('E005', '2024-06-01', 1000)"));
    wage.execSql();
    paint(s, e5, 4, 23, 3);
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    ASSERT_EQ(m_responder->shown().size(), 2);
    EXPECT_EQ(m_responder->lastText(),
        UncoveredWageDaysText() + QStringLiteral("\n倉庫 次郎（最初の適用開始日 2024/06/01）"));
}

// A day of twenty-odd marked rows names those of them whose day no wage
// row covers (none at all, or one starting later), and no one else.
TEST_F(StSpecSaveTest, ADayOfManyMarkedRowsNamesOnlyThoseNoWageRowCovers)
{
    buildShop([](DbDatabase &db) {
        addStaff(db, 101, 120);
        for (int e = 101; e <= 120; ++e) {
            const QString code = QStringLiteral("E%1").arg(e);
            if (e != 110)
                run(db, QStringLiteral("INSERT INTO Employee2 (Code, Payday, Hourpay1) VALUES (?, ?, 1000)"),
                    {code, e == 105 ? QDate(2024, 6, 1) : QDate(2024, 4, 1)});
        }
    });
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(s->EditGrid1->RowCount(), 20);
    for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
        paint(s, r, 4, 11, 3);
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {UncoveredWageDaysText()
            + QStringLiteral("\n山田 花子（賃金の登録なし）\n倉庫 次郎（賃金の登録なし）")
            + QStringLiteral("\n社員105（最初の適用開始日 2024/06/01）")
            + QStringLiteral("\n社員110（賃金の登録なし）")});
}

// The statements that write the daily rows are kept from one save to the
// next. A save after the connection was made anew (接続先 to another shop
// and back, a restore, 修復／最適化) writes as the first one did, into the
// shop open now and no other.
TEST_F(StSpecSaveTest, SavesAfterTheConnectionWasMadeAnewWriteIntoTheShopOpenNow)
{
    buildShop();
    const QString other = m_shop;
    const QString backup = folder(QStringLiteral("shop.bkp"));
    buildShop([&](DbDatabase &db) {
        db.closeDataSets();
        db.backup(backup, QStringLiteral("test"), db.tableNames(), 1);
    });
    const QString shop = m_shop;
    registerConnectionDialogs();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    // What each shop holds for E005 on the day, as its last save left it.
    QHash<QString, QVariant> stored {{shop, QVariant()}, {other, QVariant()}};
    const auto expectStored = [&](const QString &where) {
        EXPECT_EQ(planField(QStringLiteral("E005"), QStringLiteral("worksch")), stored.value(where))
            << where.toStdString();
    };
    int firstSlot = 4;
    const auto paintAndSave = [&](const QString &where) {
        action("eShiftSpec")->trigger();
        ASSERT_EQ(screen(), s); // the screen and its statements are kept
        const int r = rowOf(s, QStringLiteral("E005"));
        ASSERT_GE(r, 0);
        paint(s, r, firstSlot, firstSlot + 5, 3);
        firstSlot += 8;
        ASSERT_TRUE(fmAMain->PostCurrentForm());
        stored[where] = planOf(*s->rowData(r));
        expectStored(where);
    };
    const auto connectTo = [&](const QString &where) {
        m_responder->answerDialog([where](QDialog *d) {
            d->findChild<QComboBox *>(QStringLiteral("AvailableDatabasesComboBox"))->setEditText(where);
            d->done(QDialog::Accepted);
            return int(QDialog::Accepted);
        });
        fmAMain->edbOpenExecute();
        ASSERT_TRUE(DatabaseVerified);
        expectStored(where);
    };

    paintAndSave(shop);
    if (!ServerDb::active()) { // the server stands for one folder
        connectTo(other);
        paintAndSave(other);
        connectTo(shop);
        paintAndSave(shop);
    }

    // リストア of the backup, taken before any save: the restored day has
    // no row of E005 until the next save writes one.
    m_responder->answerDialog([&](QDialog *d) { return runRestoreDialog(d, backup); });
    m_responder->answer(Dialogs::mrYes); // replace the database with the backup
    m_responder->answer(Dialogs::mrOk);
    m_responder->answer(Dialogs::mrOk);
    fmAMain->edbRestoreExecute();
    ASSERT_TRUE(DatabaseVerified);
    stored[shop] = QVariant();
    expectStored(shop);
    paintAndSave(shop);

    // 修復／最適化 connects again after its dialog, whatever it did.
    m_responder->answerDialog(int(QDialog::Rejected));
    fmAMain->edbRepairExecute();
    ASSERT_TRUE(DatabaseVerified);
    expectStored(shop);
    paintAndSave(shop);

    if (!ServerDb::active())
        connectTo(other);
}

TEST_F(StSpecSaveTest, PerPersonRowsGoUnderTheirOwnDates)
{
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("1")}};
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    chooseItem(s->EmpItem, QString::fromUtf8(QuotedName));
    auto rowAt = [s](const QDate &d) {
        for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
            if (s->RowDate(r) == d)
                return r;
        return -1;
    };
    const QDate may21(2024, 5, 21), may22(2024, 5, 22);
    const int r21 = rowAt(may21), r22 = rowAt(may22);
    ASSERT_TRUE(r21 >= 0 && r22 >= 0);
    const QVariant ninji = value(QStringLiteral("SELECT COUNT(*) || '/' || SUM(A01) FROM scheNinji"));
    paint(s, r22, 8, 15, 7);
    s->OldCellText = QString();
    s->EditGrid3->setCells(10, r21, QStringLiteral("午後休"));
    s->EditGrid3SetEditText(10, r21, QStringLiteral("午後休"));
    s->NinjiGrid2->setCells(0, 2, QString()); // not this view's to write
    ASSERT_TRUE(s->SaveShifts());
    EXPECT_EQ(planField(QStringLiteral("E001"), QStringLiteral("worksch"), may22).toByteArray(), slotBytes(8, 15, 7));
    EXPECT_EQ(planField(QStringLiteral("E001"), QStringLiteral("TotalTime"), may22).toDouble(), 2.0);
    EXPECT_EQ(planField(QStringLiteral("E001"), QStringLiteral("Note"), may21).toString(), QStringLiteral("午後休"));
    EXPECT_EQ(planField(QStringLiteral("E001"), QStringLiteral("worksch"), may21).toByteArray(), slotBytes(4, 19, 3));
    EXPECT_FALSE(planStored(QStringLiteral("E001"), QDate(2024, 5, 23)));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) || '/' || SUM(A01) FROM scheNinji")), ninji);
    EXPECT_FALSE(lockHeld());
}

TEST_F(StSpecSaveTest, AFailedWriteTakesEverythingBackAndKeepsTheLock)
{
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    const int e1 = rowOf(s, QStringLiteral("E001"));
    const int e5 = rowOf(s, QStringLiteral("E005"));
    ASSERT_LT(e1, e5);
    s->OldCellText = QStringLiteral("メモ");
    s->EditGrid3->setCells(10, e1, QStringLiteral("変更"));
    s->EditGrid3SetEditText(10, e1, QStringLiteral("変更"));
    paint(s, e5, 4, 7, 3);
    const InjectedFailure failure = injectedFailure(QStringLiteral("fail_e005"), QStringLiteral("INSERT"),
        QStringLiteral("scheSpec"), QStringLiteral("NEW.Code='E005'"), QStringLiteral("disk trouble"));
    rawSql(failure.create);
    const QVariant lockTime = value(QStringLiteral("SELECT LockTime FROM Tablelist WHERE TableName='scheSpec'"));
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(fmAMain->PostCurrentForm());
    EXPECT_EQ(m_responder->shownTexts().size(), 1);
    // As before the save: E001's note, no E005 row, no stamp; the marks and
    // the lock stay.
    EXPECT_EQ(planField(QStringLiteral("E001"), QStringLiteral("Note")).toString(), QStringLiteral("メモ"));
    EXPECT_FALSE(planStored(QStringLiteral("E005")));
    EXPECT_EQ(value(QStringLiteral("SELECT LockTime FROM Tablelist WHERE TableName='scheSpec'")), lockTime);
    EXPECT_TRUE(marked(s, e1) && marked(s, e5));
    EXPECT_TRUE(lockHeld());
    {
        OtherPc other(m_shop);
        m_responder->answer(Dialogs::mrOk);
        EXPECT_FALSE(TakeEditLock(*other.locks, QStringLiteral("scheSpec")));
        EXPECT_EQ(m_responder->lastText(), HeldText);
    }
    // Once the cause is gone the same edits save.
    rawSql(failure.drop);
    EXPECT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(planField(QStringLiteral("E001"), QStringLiteral("Note")).toString(), QStringLiteral("変更"));
    EXPECT_EQ(planField(QStringLiteral("E005"), QStringLiteral("worksch")).toByteArray(), slotBytes(4, 7, 3));
    EXPECT_FALSE(lockHeld());
    EXPECT_FALSE(marked(s, e1) || marked(s, e5));
}

// A day shown before another PC set an employee's 退職日 to the day before
// (removing nothing, so that no lock moved) still offers him: the plan
// painted for him is refused at the save, naming him and the day; nothing
// of the save is stored, and the typed values, their marks and the lock stay
// for the user to correct.
TEST_F(StSpecSaveTest, ASaveMeetsALeavingDaySetOnAnotherPcSinceTheDayWasShown)
{
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    const int e1 = rowOf(s, QStringLiteral("E001"));
    const int e5 = rowOf(s, QStringLiteral("E005"));
    s->OldCellText = QStringLiteral("メモ");
    s->EditGrid3->setCells(10, e1, QStringLiteral("変更"));
    s->EditGrid3SetEditText(10, e1, QStringLiteral("変更"));
    paint(s, e5, 4, 7, 3);
    SetLeavingDayOn(*OtherPc(m_shop).db, QStringLiteral("E005"), Day.addDays(-1));
    expectSaveRefusedForLeaver(QStringLiteral("倉庫 次郎"), Day.addDays(-1), Day);
    EXPECT_EQ(planField(QStringLiteral("E001"), QStringLiteral("Note")).toString(), QStringLiteral("メモ"));
    EXPECT_FALSE(planStored(QStringLiteral("E005")));
    EXPECT_TRUE(marked(s, e1) && marked(s, e5));
    EXPECT_TRUE(lockHeld());
}

namespace {

// A writer of the planned shifts that ends in the save: what it does to the
// loaded screen, which shows 倉庫 次郎 (E005) without a plan on the day.
struct LeaverWriterCase
{
    const char *name;
    const char *view;
    void (*write)(TfmStSpec *s);
};

class LeaverWritersTest : public SpecCommandFixture, public ::testing::WithParamInterface<LeaverWriterCase>
{
};

const LeaverWriterCase LeaverWriterCases[] = {
    {"PersonalView", "1",
        [](TfmStSpec *s) {
            for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
                if (s->EditGrid1->Cells(0, r) == SpecCommandFixture::Day.toString(QStringLiteral("yyyy/MM/dd")))
                    SpecCommandFixture::paint(s, r, 4, 7, 3);
        }},
    {"PasteWishes", "0", [](TfmStSpec *s) { s->PasteWishes(); }},
    {"PasteRegularSchedule", "0", [](TfmStSpec *s) { s->PasteRegularSchedule(); }},
    {"PasteCopiedRow", "0",
        [](TfmStSpec *s) {
            s->EditGrid1->FocusCell(2, SpecFixture::rowOf(s, QStringLiteral("E001")));
            s->CopySelection();
            s->EditGrid1->FocusCell(2, SpecFixture::rowOf(s, QStringLiteral("E005")));
            s->PasteSelection();
        }},
};

} // namespace

// The day is shown; another PC sets 倉庫 次郎's 退職日 to the day before
// (removing nothing, so no lock moves); then a writer puts a plan on his row
// and 登録 saves: the save is refused as a whole, naming him and the day;
// nothing of the day is stored and the lock stays for the user to correct.
TEST_P(LeaverWritersTest, TheSaveMeetsALeavingDaySetOnAnotherPcSinceTheDayWasShown)
{
    const LeaverWriterCase &c = GetParam();
    m_display.push_back({QStringLiteral("Spec View"), QString::fromLatin1(c.view)});
    buildShop([](DbDatabase &db) {
        run(db,
            QStringLiteral("INSERT INTO scheHope (Code, Date, StartTime, EndTime, TotalTime, worksch) "
                           "VALUES ('E005', ?, 9, 10, 1, ?)"),
            {Day, slotBytes(4, 7, 90)});
        run(db, QStringLiteral("INSERT INTO schePaste (ShiftType, Code, Shift, worksch) VALUES (5, 'E005', '早番', ?)"),
            {slotBytes(4, 39, 3)});
    });
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    if (QByteArray(c.view) == "1")
        chooseItem(s->EmpItem, QStringLiteral("倉庫 次郎"));
    const QString stored = QStringLiteral("SELECT group_concat(Code || ':' || COALESCE(Shift, '') || ':' || "
                                          "COALESCE(hex(worksch), '') || ':' || COALESCE(Note, '')) FROM "
                                          "(SELECT * FROM scheSpec WHERE Date=? ORDER BY Code) AS p");
    const QString before = value(stored, {Day}).toString();
    ASSERT_FALSE(before.isEmpty());
    SetLeavingDayOn(*OtherPc(m_shop).db, QStringLiteral("E005"), Day.addDays(-1));
    c.write(s);
    ASSERT_TRUE(lockHeld());
    expectSaveRefusedForLeaver(QStringLiteral("倉庫 次郎"), Day.addDays(-1), Day);
    EXPECT_FALSE(planStored(QStringLiteral("E005")));
    EXPECT_EQ(value(stored, {Day}).toString(), before);
    EXPECT_TRUE(lockHeld());
}

INSTANTIATE_TEST_SUITE_P(Writers, LeaverWritersTest, ::testing::ValuesIn(LeaverWriterCases),
    [](const ::testing::TestParamInfo<LeaverWriterCase> &info) { return std::string(info.param.name); });

TEST_F(StSpecSaveTest, NothingIsSavedWhileBusyOrWithoutEdits)
{
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    paint(s, rowOf(s, QStringLiteral("E005")), 4, 7, 3);
    BusyFlag = true;
    EXPECT_FALSE(s->SaveShifts());
    BusyFlag = false;
    EXPECT_FALSE(planStored(QStringLiteral("E005")));
    EXPECT_TRUE(lockHeld());
    ASSERT_TRUE(s->SaveShifts());
    // He has no wage row: said by the save that wrote his day.
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {UncoveredWageDaysText() + QStringLiteral("\n倉庫 次郎（賃金の登録なし）")});
    // Nothing pending: nothing to write, no message.
    EXPECT_TRUE(s->SaveShifts());
    EXPECT_EQ(m_responder->shown().size(), 1);
}

// Run as a child process by the test below: saves one day of many rows
// over and over, alternating two plans, until it is killed.
TEST_F(StSpecSaveTest, ChildSavesUntilKilled)
{
    const QString folder = qEnvironmentVariable("SPEC_SAVE_CHILD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "only run as a child process";
    m_shop = folder;
    writeSettings([this](TMemIniFile &ini) {
        ini.writeString(QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), m_shop);
        ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 0);
    });
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(s->EditGrid1->RowCount(), 100);
    for (int round = 0;; ++round) {
        // Two plans in turn; the row's name and hours are what the save
        // reads, so the rows are filled without recomputing them.
        const int code = round % 2 == 0 ? 7 : 3;
        ASSERT_TRUE(s->TakeEditLock());
        for (int r = 0; r < s->EditGrid1->RowCount(); ++r) {
            TMyData *d = s->rowData(r);
            for (int i = 0; i < 120; ++i)
                d->PlanSlots[size_t(i)] = i >= 4 && i < 40 ? quint8(code) : 0;
            s->EditGrid1->setCells(2, r, code == 7 ? QStringLiteral("早番") : QStringLiteral("遅番"));
            s->EditGrid3->setCells(3, r, QStringLiteral("9"));
            s->EditGrid1->setCells(4, r, QStringLiteral("*"));
        }
        ASSERT_TRUE(s->SaveShifts());
        if (round == 1) {
            fprintf(stdout, "saving\n");
            fflush(stdout);
        }
    }
}

TEST_F(StSpecSaveTest, AKilledSaveLeavesTheOldDayOrTheNewOne)
{
    buildShop([](DbDatabase &db) {
        DbTransaction transaction(db);
        for (int e = 0; e < 200; ++e)
            run(db,
                QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, RetiCls) VALUES (?, ?, '本店', '在職')"),
                {QStringLiteral("K%1").arg(e, 3, 10, QLatin1Char('0')), QStringLiteral("社員%1").arg(e)});
        transaction.commit();
    });
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SPEC_SAVE_CHILD_FOLDER"), m_shop);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=*ChildSavesUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    while (!out.contains("saving") && child.waitForReadyRead(30000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("saving")) << out.toStdString() << child.readAllStandardError().toStdString();
    QThread::msleep(37);
    child.kill();
    child.waitForFinished();

    // Every stored row of the day carries the same plan.
    start();
    const QVariant kinds = value(
        QStringLiteral("SELECT COUNT(DISTINCT hex(worksch)) FROM scheSpec WHERE Date=? AND Code LIKE 'K%'"), {Day});
    const QVariant rows = value(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Date=? AND Code LIKE 'K%'"), {Day});
    EXPECT_EQ(kinds.toInt(), 1);
    EXPECT_EQ(rows.toInt(), 200);
    // The dead PC's lock is free.
    ASSERT_TRUE(LockScheduleTable());
    CancelEditLock();
}
