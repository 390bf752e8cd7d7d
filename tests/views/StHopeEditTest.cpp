#include "StHopeFixture.h"

#include "core/ColorUtils.h"
#include "core/Globals.h"
#include "core/services/ShiftPlanServices.h"
#include "platform/db/DbQuery.h"
#include "support/InjectedFailure.h"
#include "support/OtherPc.h"
#include "support/QuickDrag.h"
#include "support/RawSql.h"
#include "support/UserInput.h"

#include <QDialog>
#include <QFontMetrics>
#include <QImage>

namespace {

const QDate May20(2024, 5, 20);

class StHopeEditTest : public StHopeFixture
{
protected:
    // Picks the wish button of a code.
    static void chooseWish(TfmStHope *s, int code)
    {
        for (int r = 0; r < s->WorkBtnGrid->RowCount(); ++r)
            if (s->WorkBtnGrid->Cells(2, r) == QString::number(code))
                s->WorkBtnGrid->FocusCell(1, r);
    }

    // A drag with one button from a cell over others to the last one.
    static void drag(TfmStHope *s, Qt::MouseButton button, const QList<QPair<int, int>> &cells)
    {
        mouseOnCell(s->EditGrid2, QEvent::MouseButtonPress, cells.first().first, cells.first().second, button, button);
        for (int i = 1; i < cells.size(); ++i)
            mouseOnCell(s->EditGrid2, QEvent::MouseMove, cells.at(i).first, cells.at(i).second, Qt::NoButton, button);
        mouseOnCell(
            s->EditGrid2, QEvent::MouseButtonRelease, cells.last().first, cells.last().second, button, Qt::NoButton);
    }

    struct StoredDay
    {
        QString shift;
        double start, end, total, filled;
        QByteArray codes;
    };
    static QList<std::pair<QDate, StoredDay>> stored(const QString &code)
    {
        QList<std::pair<QDate, StoredDay>> out;
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(QStringLiteral("SELECT Date, Shift, StartTime, EndTime, TotalTime, BreakTime, worksch FROM "
                                    "scheHope WHERE Code=:C ORDER BY Date"));
        q.paramByName(QStringLiteral("C")).setValue(code);
        q.open();
        for (; !q.eof(); q.next())
            out.append({q.field(0)->asDate(),
                {q.field(1)->asString(), q.field(2)->asFloat(), q.field(3)->asFloat(), q.field(4)->asFloat(),
                    q.field(5)->asFloat(), q.field(6)->asBytes()}});
        return out;
    }
};

TEST_F(StHopeEditTest, TheMousePaintsWishesIntoTheRowWhereTheDragBeganAndEverySlotItPasses)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    const int r = dayRow(QDate(2024, 5, 6));
    chooseWish(s, 91);
    // A left drag from one row down over the next keeps to the first row.
    drag(s, Qt::LeftButton, {{4, r}, {5, r + 1}, {6, r + 2}, {7, r + 1}});
    EXPECT_TRUE(holdsLock());
    EXPECT_EQ(slotText(s, r, 3, 8), QStringLiteral(". 91 91 91 91 ."));
    EXPECT_EQ(slotText(s, r + 1, 3, 8), QStringLiteral(". . . . . ."));
    EXPECT_EQ(s->EditGrid2->Row(), r);
    EXPECT_EQ(s->EditGrid3->Cells(3, r), QStringLiteral("4")); // recalculated on release
    EXPECT_EQ(s->EditGrid3->Cells(2, r), QString());

    // The wish line counts as work; the slots between two moves are painted.
    chooseWish(s, 90);
    drag(s, Qt::LeftButton, {{8, r}, {11, r}});
    EXPECT_EQ(slotText(s, r, 8, 11), QStringLiteral("90 90 90 90"));
    EXPECT_EQ(s->EditGrid3->Cells(2, r), QStringLiteral("1"));
    // A right press empties its cell, a right drag writes "0"; both count as empty.
    clickCell(s->EditGrid2, 4, r, Qt::RightButton);
    EXPECT_EQ(s->EditGrid2->Cells(4, r), QString());
    EXPECT_EQ(s->EditGrid2->Col(), 4);
    drag(s, Qt::RightButton, {{5, r}, {6, r + 3}});
    EXPECT_EQ(slotText(s, r, 4, 11), QStringLiteral(". . 0 91 90 90 90 90"));
    EXPECT_EQ(s->EditGrid3->Cells(3, r), QStringLiteral("5"));
    EXPECT_EQ(s->EditGrid3->Cells(2, r), QStringLiteral("1"));
    EXPECT_EQ(slotText(s, r + 3, 5, 7), QStringLiteral(". . ."));

    // Only columns in view become current: a drag past the right edge stays
    // at the last visible column.
    const int lastVisible = s->EditGrid2->LeftCol() + s->EditGrid2->VisibleColCount() - 1;
    ASSERT_LT(lastVisible, 119);
    bool canSelect = true;
    s->EditGrid2->OnSelectCell(s->EditGrid2, lastVisible + 1, r, canSelect);
    EXPECT_FALSE(canSelect);
    s->EditGrid2->OnSelectCell(s->EditGrid2, lastVisible, r, canSelect);
    EXPECT_TRUE(canSelect);

    // A quick drag, its moves further apart than a slot is wide, paints
    // every slot it passes, either way and with either button: 10:00 to
    // 15:00 on the next day, then 12:00 to 13:00 taken out (the right press
    // empties its slot, the moves write "0").
    const int q = r + 1;
    TStrGridEx *g = s->EditGrid2;
    const int step = g->ColWidths(8) + 2;
    QuickDragAlongRow(g, q, 8, 27, step);
    EXPECT_EQ(slotText(s, q, 7, 28), QStringLiteral(". ") + QStringLiteral("90 ").repeated(20) + QStringLiteral("."));
    EXPECT_EQ(s->EditGrid3->Cells(2, q), QStringLiteral("5"));
    QuickDragAlongRow(g, q, 19, 16, step, Qt::RightButton);
    EXPECT_EQ(slotText(s, q, 15, 20), QStringLiteral("90 0 0 0 . 90"));
    EXPECT_EQ(s->EditGrid3->Cells(2, q), QStringLiteral("4"));
}

TEST_F(StHopeEditTest, WithoutEmployeesAClickOnlyWarns)
{
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE Employee1 SET RetiCls='退職'")); });
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isEnabled());
    EXPECT_EQ(s->EmpItem->count(), 0);
    EXPECT_EQ(s->EditGrid1->RowCount(), 31); // the dates are shown
    s->setEnabled(true);
    for (TStrGridEx *g : {s->EditGrid2, s->EditGrid1}) {
        m_responder->clear();
        clickCell(g, 1, 3);
        EXPECT_EQ(m_responder->lastText(), QStringLiteral("社員を選択して下さい。")) << g->objectName().toStdString();
    }
    EXPECT_EQ(s->EditGrid2->Cells(1, 3), QString());
    EXPECT_FALSE(holdsLock());
}

TEST_F(StHopeEditTest, ClicksOnTheHolidayColumnMarkDays)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    auto marks = [s] {
        QList<int> out;
        for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
            if (s->EditGrid1->Cells(4, r) == QStringLiteral("1"))
                out << r;
        return out;
    };
    clickCell(s->EditGrid1, 1, 2, Qt::LeftButton, Qt::ControlModifier);
    clickCell(s->EditGrid1, 1, 4, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(marks(), (QList<int> {2, 4}));
    clickCell(s->EditGrid1, 1, 4, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(marks(), (QList<int> {2}));
    clickCell(s->EditGrid1, 1, 6, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(marks(), (QList<int> {2, 3, 4, 5, 6}));
    clickCell(s->EditGrid1, 1, 9);
    EXPECT_EQ(marks(), QList<int>());
    // Shift marks from the first marked day, the first day when none is.
    clickCell(s->EditGrid1, 1, 2, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(marks(), (QList<int> {2}));
    clickCell(s->EditGrid1, 1, 2, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(marks(), (QList<int> {0, 1, 2}));
    EXPECT_FALSE(holdsLock()); // marks are no edit
}

TEST_F(StHopeEditTest, TheChooserAppliesAPatternFoundOrNot)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    const int r = dayRow(QDate(2024, 5, 8));
    auto pick = [this](const QString &name) {
        m_responder->answerDialog([name](QDialog *) {
            SelectedPatternName = name;
            return int(QDialog::Accepted);
        });
    };
    pick(QStringLiteral("早番"));
    s->EditGrid1->FocusCell(2, r);
    clickCell(s->EditGrid1, 2, r, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(m_responder->pendingDialogAnswers(), 0);
    EXPECT_EQ(s->EditGrid1->Cells(2, r), QStringLiteral("早番"));
    EXPECT_EQ(s->EditGrid1->Cells(5, r), QStringLiteral("255"));
    EXPECT_EQ(s->EditGrid1->Cells(6, r), QStringLiteral("65535"));
    EXPECT_EQ(s->EditGrid2->Cells(4, r), QStringLiteral("3"));
    EXPECT_EQ(s->EditGrid2->Cells(20, r), QStringLiteral("80"));
    EXPECT_EQ(s->EditGrid3->Cells(0, r), QStringLiteral("9"));
    EXPECT_EQ(s->EditGrid3->Cells(2, r), QStringLiteral("8")); // the break counts without BTimeFlg
    EXPECT_TRUE(holdsLock());
    // A pattern without codes, and one that is gone: the name changes, the
    // codes stay; an unknown one keeps the colours too.
    pick(QStringLiteral("休み"));
    s->eRowPattern->trigger();
    EXPECT_EQ(s->EditGrid1->Cells(2, r), QStringLiteral("休み"));
    EXPECT_EQ(s->EditGrid1->Cells(6, r), QStringLiteral("12632256"));
    EXPECT_EQ(s->EditGrid2->Cells(4, r), QStringLiteral("3"));
    pick(QStringLiteral("消えた"));
    s->ChoosePatternForRow();
    EXPECT_EQ(s->EditGrid1->Cells(2, r), QStringLiteral("消えた"));
    EXPECT_EQ(s->EditGrid1->Cells(6, r), QStringLiteral("12632256"));
    // Cancelled: nothing.
    m_responder->answerDialog(QDialog::Rejected);
    s->ChoosePatternForRow();
    EXPECT_EQ(s->EditGrid1->Cells(2, r), QStringLiteral("消えた"));
}

// The chooser opens right of the day's date, holiday and shift cells, level
// with the row, and wide enough for its whole title beside a title bar's
// icon and buttons.
TEST_F(StHopeEditTest, TheChooserOpensBesideTheRowWithItsTitleWhole)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    for (const QDate &day : {QDate(2024, 5, 3), QDate(2024, 5, 8)}) {
        const int r = dayRow(day);
        QRect bounds;
        QString title;
        m_responder->answerDialog([&](QDialog *d) {
            bounds = d->geometry();
            title = d->windowTitle();
            return int(QDialog::Rejected);
        });
        clickCell(s->EditGrid1, 2, r);
        clickCell(s->EditGrid1, 2, r, Qt::LeftButton, Qt::ControlModifier);
        ASSERT_EQ(m_responder->pendingDialogAnswers(), 0);
        const QRect cell = s->EditGrid1->CellRect(2, r);
        const QPoint cellTop = s->EditGrid1->viewport()->mapToGlobal(cell.topRight());
        EXPECT_GT(bounds.left(), cellTop.x()) << day.day();
        EXPECT_EQ(bounds.top(), cellTop.y()) << day.day();
        EXPECT_EQ(title, QStringLiteral("勤務パターン"));
        EXPECT_GE(bounds.width(), QFontMetrics(s->font()).horizontalAdvance(title) + 100);
    }
}

TEST_F(StHopeEditTest, CopyAndPasteUseTheirOwnClipboardRows)
{
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("INSERT INTO schePaste (ShiftType, Code, Shift) VALUES (3, '0', '他'), (4, '0', '他')"));
    });
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    // Days 3, 5 and 9 marked and filled.
    for (int day : {3, 5, 9}) {
        s->EditGrid1->setCells(2, day - 1, QStringLiteral("早番"));
        s->EditGrid2->setCells(day, day - 1, QStringLiteral("91"));
        clickCell(s->EditGrid1, 1, day - 1, Qt::LeftButton, Qt::ControlModifier);
    }
    s->EditGrid1->FocusCell(1, 0);
    s->eRowCopy->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM schePaste WHERE ShiftType=1")).toInt(), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM schePaste WHERE ShiftType IN (3, 4)")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT Shift FROM schePaste WHERE ShiftType=1 AND Code='2'")).toString(),
        QStringLiteral("早番"));

    s->EditGrid1->FocusCell(1, 19);
    s->eRowPaste->trigger();
    for (int day : {20, 21, 22}) {
        EXPECT_EQ(s->EditGrid1->Cells(2, day - 1), QStringLiteral("早番")) << day;
        EXPECT_EQ(s->EditGrid1->Cells(5, day - 1), QStringLiteral("255")) << day;
    }
    EXPECT_EQ(s->EditGrid2->Cells(3, 19), QStringLiteral("91"));
    EXPECT_EQ(s->EditGrid2->Cells(4, 19), QStringLiteral("0")); // the copied day's codes replace the 20th's
    EXPECT_EQ(s->EditGrid2->Cells(9, 21), QStringLiteral("91"));
    EXPECT_EQ(s->EditGrid3->Cells(3, 21), QStringLiteral("1"));
    EXPECT_EQ(s->EditGrid1->Cells(2, 22), QString());
    // Near the month's end only the days left get rows.
    s->EditGrid1->FocusCell(1, 29);
    s->eRowPaste->trigger();
    EXPECT_EQ(s->EditGrid1->Cells(2, 29), QStringLiteral("早番"));
    EXPECT_EQ(s->EditGrid1->Cells(2, 30), QStringLiteral("早番"));

    // One day, kind 2; with no row of its kind a paste changes nothing.
    s->EditGrid1->FocusCell(2, 10);
    s->eRowPaste->trigger();
    EXPECT_EQ(s->EditGrid1->Cells(2, 10), QString());
    s->EditGrid1->FocusCell(2, dayRow(May20));
    s->eRowCopy->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM schePaste WHERE ShiftType=2")).toInt(), 1);
    run(*dm1->dbDatabase1, QStringLiteral("UPDATE schePaste SET worksch=NULL, Shift='遅番' WHERE ShiftType=2"));
    s->EditGrid1->FocusCell(2, 10);
    s->eRowPaste->trigger();
    EXPECT_EQ(s->EditGrid1->Cells(2, 10), QStringLiteral("遅番"));
    EXPECT_EQ(s->EditGrid1->Cells(5, 10), QStringLiteral("16711680"));
    EXPECT_EQ(slotText(s, 10, 0, 3), QStringLiteral(". . . .")); // no codes on the clipboard row
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM schePaste WHERE ShiftType IN (3, 4)")).toInt(), 2);
    // A copy on another column copies nothing.
    s->EditGrid1->FocusCell(0, 10);
    s->eRowCopy->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM schePaste")).toInt(), 6);
}

TEST_F(StHopeEditTest, UndoShowsTheStoredDayAndClearEmptiesIt)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    const int r = dayRow(May20);
    s->EditGrid1->FocusCell(2, r);
    s->eRowCut->trigger();
    EXPECT_EQ(s->EditGrid1->Cells(2, r), QString());
    EXPECT_EQ(s->EditGrid1->Cells(5, r), QString());
    EXPECT_EQ(s->EditGrid2->Cells(4, r), QString());
    EXPECT_EQ(s->EditGrid3->Cells(3, r), QString());
    EXPECT_EQ(s->totalGrid3->Cells(2, 0), QStringLiteral("0"));
    s->eRowUndo->trigger();
    EXPECT_EQ(s->EditGrid1->Cells(2, r), QStringLiteral("早番"));
    EXPECT_EQ(s->EditGrid1->Cells(5, r), QStringLiteral("255"));
    EXPECT_EQ(s->EditGrid2->Cells(4, r), QStringLiteral("3"));
    EXPECT_EQ(s->EditGrid3->Cells(2, r), QStringLiteral("8"));
    EXPECT_EQ(s->totalGrid3->Cells(2, 0), QStringLiteral("8"));
    // A day without a stored row is emptied.
    s->EditGrid1->setCells(2, 7, QStringLiteral("早番"));
    s->EditGrid2->setCells(7, 7, QStringLiteral("91"));
    s->EditGrid1->FocusCell(2, 7);
    s->eRowUndo->trigger();
    EXPECT_EQ(s->EditGrid1->Cells(2, 7), QString());
    EXPECT_EQ(s->EditGrid2->Cells(7, 7), QString());
}

TEST_F(StHopeEditTest, TheSaveStoresExactlyTheShownDaysOfTheEmployee)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    ViewFresh[ViewIndex::PlannedShift] = true;
    // The 2nd cleared, the 6th painted with wishes only, the 20th kept.
    s->EditGrid1->FocusCell(2, 1);
    s->eRowCut->trigger();
    chooseWish(s, 93);
    drag(s, Qt::LeftButton, {{0, 5}, {1, 5}, {2, 5}});
    // Another one with a pattern and no codes.
    m_responder->answerDialog([](QDialog *) {
        SelectedPatternName = QStringLiteral("休み");
        return int(QDialog::Accepted);
    });
    s->EditGrid1->FocusCell(2, 9);
    s->ChoosePatternForRow();
    ASSERT_TRUE(holdsLock());
    EXPECT_EQ(dm1->tbTables->fieldByName(QStringLiteral("LockUser"))->asString(), QStringLiteral("E001"));

    action("ePost")->trigger();
    EXPECT_FALSE(holdsLock());
    EXPECT_FALSE(ViewFresh[ViewIndex::PlannedShift]);
    EXPECT_TRUE(value(QStringLiteral("SELECT LockTime FROM Tablelist WHERE TableName='scheHope'")).isValid());
    const auto rows = stored(QStringLiteral("E001"));
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].first, QDate(2024, 4, 30)); // another period stays
    EXPECT_EQ(rows[1].first, QDate(2024, 5, 6));
    EXPECT_EQ(rows[1].second.shift, QString());
    EXPECT_EQ(rows[1].second.start, 0);
    EXPECT_EQ(rows[1].second.total, 0);
    EXPECT_EQ(rows[1].second.filled, 3);
    EXPECT_EQ(rows[1].second.codes, slotBytes(0, 2, 93));
    EXPECT_EQ(rows[2].first, QDate(2024, 5, 10));
    EXPECT_EQ(rows[2].second.shift, QStringLiteral("休み"));
    EXPECT_EQ(rows[2].second.filled, 0);
    EXPECT_EQ(rows[2].second.codes, QByteArray(120, '\0'));
    EXPECT_EQ(rows[3].first, May20);
    EXPECT_EQ(rows[3].second.shift, QStringLiteral("早番"));
    EXPECT_EQ(rows[3].second.start, 9);
    EXPECT_EQ(rows[3].second.end, 17);
    EXPECT_EQ(rows[3].second.total, 8);
    EXPECT_EQ(rows[3].second.filled, 32);
    EXPECT_EQ(rows[3].second.codes, slotBytes(4, 35, 3));
    // The day whose slot row was damaged keeps its name and gets an empty day.
    EXPECT_EQ(rows[4].first, QDate(2024, 5, 25));
    EXPECT_EQ(rows[4].second.shift, QStringLiteral("不明"));
    EXPECT_EQ(rows[4].second.codes, QByteArray(120, '\0'));
    EXPECT_EQ(stored(QStringLiteral("E002")).size(), 1);

    // Every day cleared and saved: the period's rows go.
    for (int r = 0; r < 31; ++r) {
        s->EditGrid1->FocusCell(2, r);
        s->eRowCut->trigger();
    }
    action("ePost")->trigger();
    EXPECT_EQ(stored(QStringLiteral("E001")).size(), 1);
}

TEST_F(StHopeEditTest, AFailedSaveKeepsRowsLockAndGridsAndCancelReloads)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    s->EditGrid1->FocusCell(2, dayRow(May20));
    s->eRowCut->trigger();
    ASSERT_TRUE(holdsLock());
    rawSql(injectedFailure(QStringLiteral("no_hope"), QStringLiteral("DELETE"), QStringLiteral("scheHope"), QString(),
        QStringLiteral("書けません"))
            .create);
    m_responder->clear();
    EXPECT_FALSE(fmStHope->SaveHopeMonth());
    EXPECT_FALSE(m_responder->shownTexts().isEmpty());
    EXPECT_TRUE(holdsLock());
    EXPECT_EQ(s->EditGrid1->Cells(2, dayRow(May20)), QString());
    EXPECT_EQ(stored(QStringLiteral("E001")).size(), 4);
    // Undo still finds the stored day.
    s->eRowUndo->trigger();
    EXPECT_EQ(s->EditGrid1->Cells(2, dayRow(May20)), QStringLiteral("早番"));
    s->eRowCut->trigger();
    // Cancel drops the lock and shows the stored month again.
    action("eCancel")->trigger();
    EXPECT_FALSE(holdsLock());
    EXPECT_EQ(s->EditGrid1->Cells(2, dayRow(May20)), QStringLiteral("早番"));
}

// A month shown before another PC set the employee's 退職日 (removing
// nothing, so that no lock moved) still offers her later days: the save of
// wishes after it is refused as a whole, naming her and a day; the stored
// wishes stay as they were, and the typed ones and the lock stay on screen.
TEST_F(StHopeEditTest, ASaveMeetsALeavingDaySetOnAnotherPcSinceTheMonthWasShown)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    chooseWish(s, 93);
    drag(s, Qt::LeftButton, {{0, 5}, {1, 5}, {2, 5}});
    ASSERT_TRUE(holdsLock());
    SetLeavingDayOn(*OtherPc(m_shop).db, QStringLiteral("E001"), QDate(2024, 5, 3));
    const auto before = stored(QStringLiteral("E001"));
    m_responder->clear();
    EXPECT_FALSE(fmStHope->SaveHopeMonth());
    ASSERT_FALSE(m_responder->shownTexts().isEmpty());
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("青木 一郎さんは2024/05/03に退職しているため、")))
        << m_responder->lastText().toStdString();
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("の希望シフトは登録できません。")));
    const auto after = stored(QStringLiteral("E001"));
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i)
        EXPECT_EQ(after.at(i).first, before.at(i).first);
    EXPECT_TRUE(holdsLock());
}

// Another PC adds an employee, then sets 青木 一郎's 退職日 to 5/16 and
// removes his wishes after it. This PC's next paint meets the question; Yes
// reads the month and the list as stored: the new employee is listed, his
// days after the 16th are drawn apart and refused, naming him and the day
// (their save would be refused), and a wish before it saves as ever.
TEST_F(StHopeEditTest, AfterALeavingDaySetElsewhereTheReloadRefusesTheLaterDays)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->shownCode(), QStringLiteral("E001"));
    const QDate may16(2024, 5, 16), may21(2024, 5, 21), may10(2024, 5, 10);
    {
        OtherPc other(m_shop);
        DbQuery add(other.db.get());
        add.setSqlText(
            QStringLiteral("INSERT INTO Employee1 (Code, Name, RetiCls) VALUES ('E005', '新人 五郎', '在職')"));
        add.execSql();
    }
    RetireWithRowsAfterOn(m_shop, QStringLiteral("E001"), may16);
    chooseWish(s, 91);
    m_responder->answer(Dialogs::mrYes);
    drag(s, Qt::LeftButton, {{4, dayRow(may21)}, {6, dayRow(may21)}});
    EXPECT_EQ(m_responder->shownTexts(), QStringList {ChangedText});
    EXPECT_EQ(s->shownCode(), QStringLiteral("E001"));
    EXPECT_EQ(s->EditGrid1->Cells(2, dayRow(May20)), QString());
    QStringList listed;
    for (int i = 0; i < s->EmpItem->count(); ++i)
        listed << s->EmpItem->item(i)->text();
    EXPECT_TRUE(listed.contains(QStringLiteral("新人 五郎"))) << listed.join(u',').toStdString();

    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    drag(s, Qt::LeftButton, {{4, dayRow(may21)}, {6, dayRow(may21)}});
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {
            QStringLiteral("青木 一郎さんは2024/05/16に退職しているため、2024/05/21の希望シフトは入力できません。")});
    EXPECT_EQ(slotText(s, dayRow(may21), 4, 6), QStringLiteral(". . ."));
    // Nor is a pattern offered for it.
    m_responder->answer(Dialogs::mrOk);
    s->EditGrid1->FocusCell(2, dayRow(may21));
    s->ChoosePatternForRow();
    EXPECT_EQ(m_responder->shownTexts().size(), 2);
    EXPECT_EQ(m_responder->lastText(), m_responder->shownTexts().value(0));
    EXPECT_FALSE(holdsLock());
    s->EditGrid2->setTopRow(dayRow(may10));
    const QImage shot = s->EditGrid2->viewport()->grab().toImage();
    EXPECT_EQ(
        QColor(shot.pixel(s->EditGrid2->CellRect(10, dayRow(may21)).center())), toQColor(s->EditGrid2->FixedColor()));

    m_responder->clear();
    drag(s, Qt::LeftButton, {{4, dayRow(may10)}, {6, dayRow(may10)}});
    EXPECT_EQ(slotText(s, dayRow(may10), 4, 6), QStringLiteral("91 91 91"));
    EXPECT_TRUE(fmStHope->SaveHopeMonth());
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->shownTexts().join(u'|').toStdString();
    const auto after = stored(QStringLiteral("E001"));
    ASSERT_FALSE(after.isEmpty());
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const auto &d) { return d.first == may10; }));
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [&](const auto &d) { return d.first > may16; }));
}

// A wish kept after the 退職日 (its removal declined at the ledger) hinders
// no save of the month: it stays as stored while other days are saved, and
// goes once emptied.
TEST_F(StHopeEditTest, AWishKeptAfterTheLeavingDayStaysAndMayBeRemoved)
{
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE Employee1 SET RetiCls='退職', LeavingDay='2024-05-16' WHERE Code='E001'"));
    });
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->shownCode(), QStringLiteral("E001"));
    ASSERT_EQ(s->EditGrid1->Cells(2, dayRow(May20)), QStringLiteral("早番"));
    const QDate may10(2024, 5, 10);
    chooseWish(s, 91);
    drag(s, Qt::LeftButton, {{4, dayRow(may10)}, {6, dayRow(may10)}});
    EXPECT_TRUE(fmStHope->SaveHopeMonth());
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->shownTexts().join(u'|').toStdString();
    const auto days = [] {
        QList<QDate> out;
        for (const auto &d : stored(QStringLiteral("E001")))
            out << d.first;
        return out;
    };
    EXPECT_TRUE(days().contains(may10));
    EXPECT_TRUE(days().contains(May20));
    EXPECT_EQ(s->EditGrid1->Cells(2, dayRow(May20)), QStringLiteral("早番"));

    s->EditGrid1->FocusCell(2, dayRow(May20));
    s->eRowCut->trigger();
    EXPECT_EQ(s->EditGrid1->Cells(2, dayRow(May20)), QString());
    EXPECT_TRUE(fmStHope->SaveHopeMonth());
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->shownTexts().join(u'|').toStdString();
    EXPECT_FALSE(days().contains(May20));
    EXPECT_TRUE(days().contains(may10));
}

TEST_F(StHopeEditTest, AnotherPcsLockOrSaveStopsTheEdit)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    const int r = dayRow(QDate(2024, 5, 7));
    {
        OtherPc other(m_shop);
        ASSERT_TRUE(other.locks->locate(QStringLiteral("TableName"), QStringLiteral("scheHope")));
        other.locks->edit();
        m_responder->clear();
        drag(s, Qt::LeftButton, {{4, r}, {5, r}});
        EXPECT_EQ(m_responder->lastText(), HeldText);
        EXPECT_EQ(slotText(s, r, 4, 5), QStringLiteral(". ."));
        EXPECT_FALSE(holdsLock());
        // The other PC saves a wish of this employee.
        other.locks->fieldByName(QStringLiteral("LockTime"))->setAsDateTime(QDateTime(May20, QTime(11, 0)));
        other.locks->post();
        run(*other.db,
            QStringLiteral("INSERT INTO scheHope (Code, Date, Shift) VALUES ('E001', '2024-05-07', '遅番')"));
    }
    m_responder->clear();
    m_responder->answer(Dialogs::mrYes);
    s->EditGrid1->FocusCell(2, r);
    s->eRowCut->trigger();
    EXPECT_EQ(m_responder->lastText(), ChangedText);
    EXPECT_FALSE(holdsLock());
    EXPECT_EQ(s->EditGrid1->Cells(2, r), QStringLiteral("遅番")); // reloaded
    // Now the lock is free.
    s->eRowCut->trigger();
    EXPECT_TRUE(holdsLock());
    EXPECT_EQ(s->EditGrid1->Cells(2, r), QString());
}

TEST_F(StHopeEditTest, TheEditedEmployeeKeepsTheMonthWhenTheQuestionIsRefused)
{
    buildShop();
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    const int r = dayRow(QDate(2024, 5, 12));
    chooseWish(s, 92);
    drag(s, Qt::LeftButton, {{0, r}, {3, r}});
    ASSERT_TRUE(holdsLock());
    // A click on the next name, the question dismissed: the list names the
    // employee shown again, highlight and all.
    for (const bool byClick : {true, false}) {
        m_responder->answer(Dialogs::mrCancel);
        moveListToRow(s->EmpItem, 1, byClick);
        EXPECT_EQ(m_responder->pendingAnswers(), 0);
        EXPECT_TRUE(listStaysOnRow(s->EmpItem, 0));
        EXPECT_EQ(s->shownCode(), QStringLiteral("E001"));
        EXPECT_EQ(slotText(s, r, 0, 3), QStringLiteral("92 92 92 92"));
    }
    m_responder->answer(Dialogs::mrCancel);
    EXPECT_FALSE(s->DspHopeMonth->stepForward(true));
    m_responder->answer(Dialogs::mrCancel);
    s->DspHopeMonth->dateEdit()->setDate(QDate(2024, 8, 1));
    emit s->DspHopeMonth->dateEdit()->editingFinished();
    EXPECT_EQ(s->EditGrid1->Cells(0, 0), QStringLiteral("2024/05/01"));
    EXPECT_EQ(s->DspHopeMonth->date().month(), 5);
    EXPECT_EQ(slotText(s, r, 0, 3), QStringLiteral("92 92 92 92"));
    // Yes saves the first employee's month, then the second one loads.
    m_responder->answer(Dialogs::mrYes);
    s->EmpItem->setCurrentRow(1);
    EXPECT_EQ(s->shownCode(), QStringLiteral("E002"));
    EXPECT_FALSE(holdsLock());
    EXPECT_EQ(
        value(QStringLiteral("SELECT BreakTime FROM scheHope WHERE Code='E001' AND Date='2024-05-12'")).toInt(), 4);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM scheHope WHERE Code='E002'")).toInt(), 1);
}

TEST_F(StHopeEditTest, TheGridsShowDatesSlotsAndMarkerLines)
{
    m_display = {{QStringLiteral("StripeColor"), QStringLiteral("16777215")}};
    buildShop();
    writeSettings([](TMemIniFile &ini) {
        ini.writeString(QStringLiteral("Line"), QStringLiteral("LineTimeA"), QStringLiteral("10:00"));
        ini.writeInteger(QStringLiteral("Line"), QStringLiteral("LineColorA"), 255);
        ini.writeInteger(QStringLiteral("Line"), QStringLiteral("LinePWidthA"), 2);
    });
    TfmStHope *s = open();
    ASSERT_NE(s, nullptr);
    const int r20 = dayRow(May20);
    s->EditGrid1->setCells(4, 2, QStringLiteral("1"));
    const QImage days = s->EditGrid1->grab().toImage();
    auto at = [](const QImage &img, const QWidget *g, const QRect &rect, int dx, int dy) {
        const QPoint p = g->mapTo(static_cast<const QWidget *>(g), rect.topLeft()) + QPoint(dx, dy);
        return QColor(img.pixel(p));
    };
    auto vp = [](TStrGridEx *g) { return g->viewport()->geometry().topLeft(); };
    const QRect today = s->EditGrid1->CellRect(0, r20).translated(vp(s->EditGrid1));
    EXPECT_EQ(at(days, s->EditGrid1, today, 3, 3), QColor(0, 0, 0)); // a Monday, inverted: black
    const QRect tuesday = s->EditGrid1->CellRect(0, r20 + 1).translated(vp(s->EditGrid1));
    EXPECT_EQ(
        at(days, s->EditGrid1, tuesday, 3, 3), toQColor(BlendColor(150, clWhite, s->EditGrid1->FixBorderColor())));
    const QRect mark = s->EditGrid1->CellRect(1, 2).translated(vp(s->EditGrid1));
    EXPECT_EQ(at(days, s->EditGrid1, mark, 2, 2), toQColor(0x55AAFF));
    const QRect shift = s->EditGrid1->CellRect(2, r20).translated(vp(s->EditGrid1));
    EXPECT_EQ(at(days, s->EditGrid1, shift, 2, 2), toQColor(65535));

    s->EditGrid2->setCells(0, 0, QStringLiteral("91"));
    s->EditGrid2->setCells(1, 0, QStringLiteral("70")); // not in the colour table: black
    const QImage codes = s->EditGrid2->grab().toImage();
    const QRect work = s->EditGrid2->CellRect(4, r20).translated(vp(s->EditGrid2));
    if (!work.isEmpty()) {
        EXPECT_EQ(at(codes, s->EditGrid2, work, 2, work.height() / 2), QColor(255, 0, 0));
    }
    const QRect wish = s->EditGrid2->CellRect(0, 0).translated(vp(s->EditGrid2));
    EXPECT_EQ(at(codes, s->EditGrid2, wish, 2, 3), QColor(255, 255, 255)); // the wish starts lower
    EXPECT_EQ(at(codes, s->EditGrid2, wish, 2, 7), QColor(0, 255, 0));
    const QRect unknown = s->EditGrid2->CellRect(1, 0).translated(vp(s->EditGrid2));
    EXPECT_EQ(at(codes, s->EditGrid2, unknown, 2, 7), QColor(0, 0, 0));
    // Line A at 10:00: slot 8 from the day start at 8, on the right of slot 7.
    const QRect before = s->EditGrid2->CellRect(7, 1).translated(vp(s->EditGrid2));
    EXPECT_EQ(QColor(codes.pixel(before.right(), before.center().y())), QColor(255, 0, 0));

    // The grids scroll in step.
    s->EditGrid3->setTopRow(10);
    EXPECT_EQ(s->EditGrid1->TopRow(), s->EditGrid3->TopRow());
    EXPECT_EQ(s->EditGrid2->TopRow(), s->EditGrid3->TopRow());
    s->totalGrid2->setLeftCol(3);
    EXPECT_EQ(s->TitleGrid2->LeftCol(), 3);
    EXPECT_EQ(s->EditGrid2->LeftCol(), 12);
    EXPECT_EQ(s->TimebarGrid2->LeftCol(), 12);
}

} // namespace
