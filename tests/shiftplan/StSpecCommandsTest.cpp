/*
 * Runs the planned-shift screen's commands against a shop database: pasting wishes, registering
 * and pasting the regular schedule, recalculating, sorting, searching, colouring notes and jumping
 * from the month grid. Each test builds the shop with its own extra rows, opens the screen, runs
 * commands and then reads the grids, the row objects or the tables. Answers to dialogs must be
 * queued before the command that shows them. Edits collect in the screen under the planned shifts'
 * edit lock until a save stores them and frees the lock, or a cancel drops both. Where a second
 * user matters, OtherPc takes locks and writes through its own connection to the same shop.
 */
#include "StSpecCommandFixture.h"

#include "core/WorkBandNotice.h"

#include "core/Globals.h"
#include "core/Lookups.h"
#include "platform/IniFile.h"
#include "shell/uSearch.h"
#include "shiftplan/StSpecDaysPicker.h"
#include "shiftplan/uColorDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class StSpecCommandsTest : public SpecCommandFixture
{
protected:
    // Reads the codes from the row objects in displayed order. A row without an object gives an
    // empty string, so the list keeps one entry per grid row and its indexes stay row numbers.
    static QStringList codes(TfmStSpec *s)
    {
        QStringList out;
        for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
            out << (s->rowData(r) ? (*s->rowData(r))[TMyData::Code] : QString());
        return out;
    }

    // The value is written by a separate statement, so the already open tbBasicInf has to be
    // refreshed before a sort can see it.
    static void setStaffSort(int sort)
    {
        run(*dm1->dbDatabase1, QStringLiteral("UPDATE BasicInf SET StaffSort=?"), {sort});
        dm1->tbBasicInf->refresh();
    }

    // Answers the employee search with the employee of a code.
    void answerSearch(const QString &code)
    {
        // The lambda runs only when the search dialog opens, after this helper has returned; that
        // is why it holds the code by value.
        m_responder->answerDialog([code](QDialog *dialog) {
            auto *search = qobject_cast<TfmSearch *>(dialog);
            // If another dialog comes up it is cancelled, so the test goes on to fail at its own
            // expectations instead of using a null pointer.
            if (!search)
                return int(QDialog::Rejected);
            search->LabeledEdit1->setText(code);
            search->Button1->click();
            // A search without a hit is cancelled too, since there is no first item to select.
            if (search->DBLookupListBox1->topLevelItemCount() == 0)
                return int(QDialog::Rejected);
            search->DBLookupListBox1->setCurrentItem(search->DBLookupListBox1->topLevelItem(0));
            search->OK_Btn->click();
            // The result is the one the click on OK left in the dialog, so the dialog's own
            // handling of OK is part of the test.
            return search->result();
        });
    }
};

} // namespace

TEST_F(StSpecCommandsTest, WishesArePastedByTheirCodes)
{
    buildShop([](DbDatabase &db) {
        run(db,
            QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, Employ, RetiCls) VALUES "
                           "('E006', '可否 六郎', '本店', 'ホール', 'パート', '在職')"));
        // One wish line holding every kind of code the paste tells apart, in slots 0 to 6; slots 7
        // to 119 stay empty.
        QByteArray mixed(120, '\0');
        mixed[0] = 5;
        mixed[1] = 5;
        mixed[2] = 80;
        mixed[3] = 82;
        mixed[4] = 90;
        mixed[5] = 90;
        mixed[6] = 92;
        const QString hope = QStringLiteral("INSERT INTO scheHope (Code, Date, Shift, StartTime, EndTime, TotalTime, "
                                            "worksch) VALUES (?, ?, ?, 0, 0, 0, ?)");
        // Four wishes, one per outcome: E005 brings a pattern and mixed codes, E002 only
        // availability marks, E006 availability marks with a pattern, and E003 a pattern and a
        // wish line that its locked row must not take.
        run(db, hope, {QStringLiteral("E005"), Day, QStringLiteral("遅番"), mixed});
        run(db, hope, {QStringLiteral("E002"), Day, QVariant(), slotBytes(0, 40, 91)});
        run(db, hope, {QStringLiteral("E006"), Day, QStringLiteral("早番"), slotBytes(0, 40, 93)});
        run(db, hope, {QStringLiteral("E003"), Day, QStringLiteral("遅番"), slotBytes(0, 40, 90)});
        // This sets the recognition flag on E003's stored plans, which is what makes its row a
        // locked one for the paste.
        run(db, QStringLiteral("UPDATE scheSpec SET RecogFlg=TRUE WHERE Code='E003'"));
    });
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    const int e1 = rowOf(s, QStringLiteral("E001")), e2 = rowOf(s, QStringLiteral("E002")),
              e3 = rowOf(s, QStringLiteral("E003")), e5 = rowOf(s, QStringLiteral("E005")),
              e6 = rowOf(s, QStringLiteral("E006"));
    // The plans are copied out as bytes before the paste, because rowData gives the live row that
    // the paste works on.
    const QByteArray e2Plan = planOf(*s->rowData(e2));
    const QByteArray e3Plan = planOf(*s->rowData(e3));
    s->PasteWishes();
    // No edit took the lock before, so the paste took it itself.
    EXPECT_TRUE(lockHeld());
    // Posts as wished, the break, a time class to nothing, the wish line to
    // the employee's own work (none: 70), availability marks kept out.
    const TMyData &d5 = *s->rowData(e5);
    // Traced by slot: 5, 5 and 80 stay as they are, 82 becomes 0, both 90s become 70, 92 leaves 0,
    // and slot 7 was empty in the wish.
    const int expected[] = {5, 5, 80, 0, 70, 70, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(d5.PlanSlots[size_t(i)], expected[i]) << i;
    // Slots 3 and 6 both hold 0 in the row object, but the grid tells them apart: 82 leaves the
    // text 0, 92 leaves the cell empty.
    EXPECT_EQ(s->EditGrid2->Cells(3, e5), QStringLiteral("0"));
    EXPECT_EQ(s->EditGrid2->Cells(6, e5), QString());
    EXPECT_EQ(s->EditGrid1->Cells(2, e5), QStringLiteral("遅番"));
    EXPECT_EQ(s->EditGrid1->Cells(9, e5), QStringLiteral("16711680"));
    EXPECT_TRUE(marked(s, e5));
    // E001's wish line becomes its post 3; the rest of its plan stays.
    EXPECT_EQ(s->rowData(e1)->PlanSlots[4], 3);
    EXPECT_EQ(s->rowData(e1)->PlanSlots[39], 3);
    // Only availability marks: untouched. The same with a wished pattern:
    // the new name is a change.
    EXPECT_EQ(planOf(*s->rowData(e2)), e2Plan);
    // This wish has a NULL pattern, so the row keeps its 休み; with neither name nor slots changed
    // it gets no mark.
    EXPECT_EQ(s->EditGrid1->Cells(2, e2), QStringLiteral("休み"));
    EXPECT_FALSE(marked(s, e2));
    // The 93s do not reach the plan, so the pattern name is the only thing that can have marked
    // this row.
    EXPECT_EQ(planOf(*s->rowData(e6)), QByteArray(120, '\0'));
    EXPECT_EQ(s->EditGrid1->Cells(2, e6), QStringLiteral("早番"));
    EXPECT_TRUE(marked(s, e6));
    // A locked row is skipped.
    EXPECT_EQ(planOf(*s->rowData(e3)), e3Plan);
    EXPECT_FALSE(marked(s, e3));
    // The save must also store a row whose only content is a pattern name, without a single filled
    // slot.
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(planField(QStringLiteral("E006"), QStringLiteral("Shift")).toString(), QStringLiteral("早番"));
}

namespace {

// One run of the test below: the view the screen opens in, what the other PC does to E005's wish
// meanwhile, and the plan expected after paste and save.
struct WishElsewhereCase
{
    const char *name;
    // Text for the "Spec View" setting: "0" opens the daily view, "1" the view of one person.
    const char *view;
    // SQL run by the other PC. If it holds a question mark, that parameter receives the longer
    // wish line of slots 4 and 5.
    const char *otherWrite;
    // The plan stored for E005: its wish line (work 70) from slot 4 to this
    // one, or none (-1).
    int lastSlot;
};

class WishesElsewhereTest : public SpecCommandFixture, public ::testing::WithParamInterface<WishElsewhereCase>
{
};

} // namespace

// 倉庫 次郎 wished 9:00-9:15 on the day shown; another PC changes or
// deletes the wish and saves after the view read it: the paste takes the
// wish as stored now.
TEST_P(WishesElsewhereTest, ThePasteTakesTheWishesAsStoredNow)
{
    const WishElsewhereCase &c = GetParam();
    // Set before the shop is built and the screen is opened, so that the screen comes up in the
    // view of the case.
    m_display.push_back({QStringLiteral("Spec View"), QString::fromLatin1(c.view)});
    buildShop([](DbDatabase &db) {
        // A slot is a quarter of an hour and slot 0 begins at 8:00, so slot 4 alone is 9:00 to
        // 9:15: start 9, end 9.25, total 0.25.
        run(db,
            QStringLiteral("INSERT INTO scheHope (Code, Date, StartTime, EndTime, TotalTime, worksch) "
                           "VALUES ('E005', ?, 9, 9.25, 0.25, ?)"),
            {Day, slotBytes(4, 4, 90)});
    });
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    // The view of one person shows only the chosen employee, so E005 has to be chosen for the
    // paste to reach its rows.
    if (QByteArray(c.view) == "1")
        chooseItem(s->EmpItem, QStringLiteral("倉庫 次郎"));
    // The test moves the clock by hand; a minute on, the other PC's save falls after the moment
    // the view was read.
    Clock::setFixed(Clock::now().addSecs(60));
    {
        // The inner block ends the other PC's connection before the paste. Its write goes through
        // the wishes' own lock, scheHope, not the planned shifts' lock that the paste needs.
        OtherPc other(m_shop);
        ASSERT_TRUE(TakeEditLock(*other.locks, QStringLiteral("scheHope")));
        ASSERT_TRUE(SaveUnderEditLock(*other.locks, [&] {
            const QString write = QString::fromUtf8(c.otherWrite);
            // The values must match the placeholders in number: the UPDATE has one, the DELETE
            // none.
            run(*other.db, write, write.contains(u'?') ? QVariantList {slotBytes(4, 5, 90)} : QVariantList());
        }));
    }
    s->PasteWishes();
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    // With the wish gone there is nothing to paste, and E005 must end up without a stored plan row
    // for the day.
    if (c.lastSlot < 0) {
        EXPECT_FALSE(planStored(QStringLiteral("E005")));
        return;
    }
    EXPECT_EQ(planField(QStringLiteral("E005"), QStringLiteral("worksch")).toByteArray(), slotBytes(4, c.lastSlot, 70));
    EXPECT_EQ(planField(QStringLiteral("E005"), QStringLiteral("TotalTime")).toDouble(), 0.5);
}

namespace {

// Lengthens the wish by one slot, to 9:30. The placeholder takes the matching slot bytes, so times
// and slots agree.
const char *const ChangedWish = "UPDATE scheHope SET EndTime=9.5, TotalTime=0.5, worksch=? WHERE Code='E005'";

const WishElsewhereCase WishElsewhereCases[] = {
    {"DailyChanged", "0", ChangedWish, 5},
    {"DailyDeleted", "0", "DELETE FROM scheHope WHERE Code='E005'", -1},
    {"PersonalChanged", "1", ChangedWish, 5},
};

} // namespace

// GoogleTest puts these names into the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(OtherPcSaves, WishesElsewhereTest, ::testing::ValuesIn(WishElsewhereCases),
    [](const ::testing::TestParamInfo<WishElsewhereCase> &info) { return std::string(info.param.name); });

TEST_F(StSpecCommandsTest, TheRegularScheduleIsRegisteredAndPasted)
{
    buildShop([](DbDatabase &db) {
        // ShiftType 5 rows are the regular schedule. E001's 休み differs from the 早番 it has on the
        // day shown, so a replacement can be seen; E003 belongs to a section that will not be
        // shown; the ShiftType 3 row must survive.
        run(db,
            QStringLiteral("INSERT INTO schePaste (ShiftType, Code, Shift, worksch) VALUES (5, 'E003', '遅番', ?), "
                           "(5, 'E001', '休み', NULL), (3, '0', '早番', NULL)"),
            {slotBytes(36, 40, 70)});
        // Only 20 May is locked for E001. It can be registered from that day as a locked row and
        // still take the paste on 22 May.
        run(db, QStringLiteral("UPDATE scheSpec SET RecogFlg=TRUE WHERE Code='E001' AND Date='2024-05-20'"));
    });
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    chooseItem(s->SectionItem, QStringLiteral("本店"));
    ASSERT_EQ(rowOf(s, QStringLiteral("E003")), -1);
    // Joining text with NULL gives NULL in SQL, so pattern and slots fall back to empty text.
    // hex() makes the slot bytes readable, in upper case.
    const QString regular
        = QStringLiteral("SELECT Code || ':' || COALESCE(Shift, '') || ':' || COALESCE(hex(worksch), '') FROM "
                         "schePaste WHERE ShiftType=5 ORDER BY Code");
    auto registered = [&] {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(regular);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(0)->asString();
        return out;
    };
    // A failed write reports and keeps the schedule registered before.
    const InjectedFailure pasteFailure = injectedFailure(QStringLiteral("fail_paste"), QStringLiteral("INSERT"),
        QStringLiteral("schePaste"), QStringLiteral("NEW.ShiftType=5"), QStringLiteral("disk trouble"));
    // The failure strikes only inserts of ShiftType 5, so writes of other kinds to the same table
    // are not affected.
    rawSql(pasteFailure.create);
    const QStringList before = registered();
    // Yes answers the question about E003's row, which the chosen section does not show; Ok closes
    // the message about the failure.
    m_responder->answer(Dialogs::mrYes);
    m_responder->answer(Dialogs::mrOk);
    s->RegisterRegularSchedule();
    EXPECT_EQ(m_responder->shownTexts().size(), 2);
    // The old rows must all be back, so whatever was removed ahead of the failing insert has to be
    // undone together with it.
    EXPECT_EQ(registered(), before);
    rawSql(pasteFailure.drop);

    // Registered: the rows with a pattern or hours, the locked E001 too; the
    // other section's E003 is gone; the row clipboard is not touched. The
    // message tells how many.
    m_responder->answer(Dialogs::mrYes);
    m_responder->answer(Dialogs::mrOk);
    s->RegisterRegularSchedule();
    // E001 works post 3 in slots 4 to 39, which is 9:00 to 18:00. E002 has a pattern but no hours,
    // so its slots are 120 zero bytes. The upper case matches hex().
    const QStringList registeredRows
        = {QStringLiteral("E001:早番:") + QString::fromLatin1(slotBytes(4, 39, 3).toHex().toUpper()),
            QStringLiteral("E002:休み:") + QString::fromLatin1(QByteArray(120, '\0').toHex().toUpper())};
    EXPECT_EQ(registered(), registeredRows);
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("表示している日の勤務を定時として登録しました（2人）。指定日貼付で期間に貼り付けられます。"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM schePaste WHERE ShiftType=3")).toInt(), 1);

    // A day without shifts registers nothing, says so and keeps the
    // schedule registered before.
    s->SpecDaysPicker->setDate(QDate(2024, 5, 22));
    s->LoadCurrentView();
    m_responder->answer(Dialogs::mrOk);
    s->RegisterRegularSchedule();
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("表示している日に勤務がないため、定時登録しませんでした。登録済みの定時はそのままです。"));
    EXPECT_EQ(registered(), registeredRows);
    // Registering leaves the planned shifts' lock free: it reads the day shown and writes to
    // schePaste.
    EXPECT_FALSE(lockHeld());

    // Pasted on another day: every unlocked row is marked, with or without
    // a registered schedule.
    s->SpecDaysPicker->setDate(QDate(2024, 5, 22));
    s->LoadCurrentView();
    const int e1 = rowOf(s, QStringLiteral("E001")), e2 = rowOf(s, QStringLiteral("E002")),
              e5 = rowOf(s, QStringLiteral("E005"));
    (*s->rowData(e5))[TMyData::RecogFlg] = QStringLiteral("True");
    // E005's flag was set in its row object alone, not in the database, and that must be enough
    // for the paste to pass the row over.
    s->PasteRegularSchedule();
    EXPECT_TRUE(lockHeld());
    EXPECT_EQ(s->EditGrid1->Cells(2, e1), QStringLiteral("早番"));
    EXPECT_EQ(s->EditGrid1->Cells(9, e1), QStringLiteral("255"));
    EXPECT_EQ(planOf(*s->rowData(e1)), slotBytes(4, 39, 3));
    EXPECT_EQ(s->EditGrid3->Cells(0, e1), QStringLiteral("9"));
    EXPECT_EQ(s->EditGrid1->Cells(2, e2), QStringLiteral("休み"));
    EXPECT_TRUE(marked(s, e1) && marked(s, e2));
    EXPECT_FALSE(marked(s, e5));
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(planField(QStringLiteral("E001"), QStringLiteral("worksch"), QDate(2024, 5, 22)).toByteArray(),
        slotBytes(4, 39, 3));
    EXPECT_EQ(planField(QStringLiteral("E002"), QStringLiteral("Shift"), QDate(2024, 5, 22)).toString(),
        QStringLiteral("休み"));
}

// Registering with one section chosen replaces the regular schedule of
// every section: before it runs the user is told how many registered rows
// of employees the day does not show go with it; No keeps them all.
TEST_F(StSpecCommandsTest, RegisteringOneSectionAsksBeforeRemovingTheRowsOfTheOthers)
{
    buildShop([](DbDatabase &db) {
        for (const QString &code : {QStringLiteral("E003"), QStringLiteral("E004")})
            run(db, QStringLiteral("INSERT INTO schePaste (ShiftType, Code, Shift, worksch) VALUES (5, ?, '遅番', ?)"),
                {code, slotBytes(36, 40, 70)});
        // E001 is on the day shown, so its row is replaced rather than lost and does not count:
        // three rows are registered, and the question names two.
        run(db, QStringLiteral("INSERT INTO schePaste (ShiftType, Code, Shift) VALUES (5, 'E001', '休み')"));
    });
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    chooseItem(s->SectionItem, QStringLiteral("本店"));
    ASSERT_EQ(rowOf(s, QStringLiteral("E003")), -1);
    const auto registered = [] {
        // The rows are sorted in a subquery so that group_concat joins them in code order and the
        // text can be compared as a whole.
        return value(QStringLiteral("SELECT group_concat(Code || ':' || COALESCE(Shift, '')) FROM "
                                    "(SELECT * FROM schePaste WHERE ShiftType=5 ORDER BY Code) AS p"))
            .toString();
    };
    const QString before = registered();
    const QString question = QStringLiteral("定時登録すると、この日に表示していない社員（他の部門など）の登録済みの定時"
                                            " %1 件も削除されます。\n登録しますか？");
    const int others = 2; // 支店's E003 and the retired E004
    m_responder->answer(Dialogs::mrNo);
    s->RegisterRegularSchedule();
    // The question is the only text shown: after No the command neither writes nor reports a
    // result.
    EXPECT_EQ(m_responder->shownTexts(), QStringList {question.arg(others)});
    EXPECT_EQ(registered(), before);

    // Clearing drops the earlier texts, so that the counts below belong to the next command alone.
    m_responder->clear();
    m_responder->answer(Dialogs::mrYes);
    m_responder->answer(Dialogs::mrOk);
    s->RegisterRegularSchedule();
    ASSERT_EQ(m_responder->shownTexts().size(), 2);
    EXPECT_EQ(m_responder->shownTexts().first(), question.arg(others));
    EXPECT_EQ(registered(), QStringLiteral("E001:早番,E002:休み"));
    // Nothing of another section registered: no question.
    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    s->RegisterRegularSchedule();
    EXPECT_EQ(m_responder->shownTexts().size(), 1);
    EXPECT_EQ(registered(), QStringLiteral("E001:早番,E002:休み"));
}

TEST_F(StSpecCommandsTest, RegisteringAndCopyingInTheirOwnTransactionsKeepTheHeldLockAndItsEdits)
{
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    const int e2 = rowOf(s, QStringLiteral("E002"));
    ASSERT_GE(e2, 0);
    // Painting takes the lock and leaves an unsaved change of eight slots, 40 to 47, or 18:00 to
    // 20:00. The rest of the test checks that this change lives through the writes to schePaste.
    paint(s, e2, 40, 47, 3);
    ASSERT_TRUE(lockHeld());
    // A write that fails in its own transaction, and two that commit: none
    // of them ends the planned shifts' lock or the unsaved row.
    const InjectedFailure copyFailure = injectedFailure(QStringLiteral("fail_copy"), QStringLiteral("INSERT"),
        QStringLiteral("schePaste"), QStringLiteral("NEW.ShiftType=4"), QStringLiteral("disk trouble"));
    rawSql(copyFailure.create);
    m_responder->answer(Dialogs::mrOk);
    s->EditGrid1->FocusCell(2, e2);
    s->CopySelection();
    EXPECT_EQ(m_responder->shownTexts().size(), 1);
    rawSql(copyFailure.drop);
    // The same copy again, now without the injected failure; the selection has not moved in
    // between.
    s->CopySelection();
    m_responder->answer(Dialogs::mrOk);
    s->RegisterRegularSchedule();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM schePaste WHERE ShiftType=4")).toInt(), 1);
    EXPECT_GE(value(QStringLiteral("SELECT COUNT(*) FROM schePaste WHERE ShiftType=5")).toInt(), 1);
    // One message came from the failed copy and one from the registration; the copy that worked
    // says nothing.
    EXPECT_EQ(m_responder->shownTexts().size(), 2);
    EXPECT_TRUE(lockHeld());
    OtherPc other(m_shop);
    m_responder->answer(Dialogs::mrOk);
    // Asking from a second connection shows that the lock still stands in the shared database and
    // not only in this program's memory.
    EXPECT_FALSE(TakeEditLock(*other.locks, QStringLiteral("scheSpec")));
    EXPECT_TRUE(marked(s, e2));
    ASSERT_TRUE(s->SaveShifts());
    // The bytes from 40 to 47 are the slots painted at the start, so the edit itself was stored
    // and not a plan read again in between.
    EXPECT_EQ(planField(QStringLiteral("E002"), QStringLiteral("worksch")).toByteArray().mid(40, 8), QByteArray(8, 3));
    EXPECT_FALSE(lockHeld());
}

// The screen's writers over every row or a whole period take the planned
// shifts' lock first: while another PC edits the planned shifts each is
// refused with the warning alone, and nothing is computed, pasted or stored.
TEST_F(StSpecCommandsTest, WritersOverManyRowsAreRefusedWhileAnotherPcEditsThePlans)
{
    // A wage of 1 is not what a recalculation gives for E001, so a recalculation that slipped
    // through would change the stored text.
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE scheSpec SET Wages=1 WHERE Code='E001'")); });
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    // Puts date, code, pattern and wages of the plans into one text, so that a single comparison
    // covers every day and not just the one shown.
    const QString stored = QStringLiteral("SELECT group_concat(Date || Code || COALESCE(Shift, '') || Wages) FROM "
                                          "(SELECT * FROM scheSpec ORDER BY Date, Code) AS p");
    const QVariant before = value(stored);
    ASSERT_FALSE(before.toString().isEmpty());
    OtherPc other(m_shop);
    ASSERT_TRUE(TakeEditLock(*other.locks, QStringLiteral("scheSpec")));
    // The Japanese command names label the trace, so a failure tells which of the three writers
    // caused it.
    const QList<QPair<const char *, std::function<void()>>> writers {{"賃金再計算", [s] { s->RecalcAllRows(); }},
        {"指定日貼付", [s] { s->PasteRegularScheduleToPeriod(); }}, {"希望貼付", [s] { s->PasteWishes(); }}};
    for (const auto &[name, write] : writers) {
        SCOPED_TRACE(name);
        m_responder->clear();
        m_responder->answer(Dialogs::mrOk);
        write();
        EXPECT_EQ(m_responder->shownTexts(), QStringList {HeldText});
        // No dialog may open either: the refusal has to come before a command asks the user for
        // anything, such as a period.
        EXPECT_TRUE(m_responder->shownDialogs().isEmpty());
        EXPECT_FALSE(lockHeld());
        EXPECT_FALSE(marked(s, rowOf(s, QStringLiteral("E001"))));
        EXPECT_EQ(value(stored), before);
    }
}

TEST_F(StSpecCommandsTest, RowOrdersByStaffOrder)
{
    buildShop([](DbDatabase &db) {
        run(db,
            QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, Employ, RetiCls) VALUES "
                           "('E006', '六', '支店', 'キッチン', 'パート', '在職'), "
                           "('E007', '七', '本店', 'ホール', 'パート', '在職')"));
    });
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    const QStringList loaded = codes(s);
    ASSERT_EQ(loaded.size(), 6);
    struct Row
    {
        const char *code;
        const char *section, *belong, *work, *cls;
        const char *start, *end, *hours;
    };
    // The group ids cut across each other so that the StaffSort values can be told apart. E001 and
    // E002 both start at 9, and only the end, 17 before 18, puts E002 first. E005 and E006 have no
    // hours.
    const Row rows[] = {
        {"E001", "1", "1", "3", "1", "9", "18", "8"},
        {"E002", "1", "2", "7", "2", "9", "17", "7"},
        {"E003", "2", "1", "3", "1", "8", "12", "4"},
        {"E005", "1", "1", "3", "2", "", "", ""},
        {"E006", "2", "2", "7", "1", "", "", ""},
        {"E007", "1", "1", "7", "1", "10", "15", "5"},
    };
    for (const Row &row : rows) {
        const int r = rowOf(s, QString::fromLatin1(row.code));
        TMyData &d = *s->rowData(r);
        d[TMyData::SectionID] = QString::fromLatin1(row.section);
        d[TMyData::BelongID] = QString::fromLatin1(row.belong);
        d[TMyData::WorkID] = QString::fromLatin1(row.work);
        d[TMyData::ClassID] = QString::fromLatin1(row.cls);
        // The same times go into the grid cells and into the G fields of the row object, so the
        // planned and the wished sort must give one and the same order.
        s->EditGrid3->setCells(0, r, QString::fromLatin1(row.start));
        s->EditGrid3->setCells(1, r, QString::fromLatin1(row.end));
        s->EditGrid3->setCells(3, r, QString::fromLatin1(row.hours));
        d[TMyData::GStartTime] = QString::fromLatin1(row.start);
        d[TMyData::GEndTime] = QString::fromLatin1(row.end);
        d[TMyData::GTotalTime] = QString::fromLatin1(row.hours);
    }
    // Rows without hours keep their present order among themselves.
    const bool fiveFirst = loaded.indexOf(QStringLiteral("E005")) < loaded.indexOf(QStringLiteral("E006"));
    const QStringList noHours = fiveFirst ? QStringList {QStringLiteral("E005"), QStringLiteral("E006")}
                                          : QStringList {QStringLiteral("E006"), QStringLiteral("E005")};
    const QStringList byStart
        = {QStringLiteral("E003"), QStringLiteral("E002"), QStringLiteral("E001"), QStringLiteral("E007")};
    // For 0, 1 and 2 the rows are grouped by section, belong and work id, and sorted by time
    // within each group: with 0, section 1 gives E002 E001 E007 E005, then section 2 gives E003
    // E006. For 3 the time leads over the whole list, and E006 (class 1) stands before E005 (class
    // 2) among the rows without hours. For 4 those two keep their loaded order.
    const std::pair<int, QStringList> cases[] = {
        {0, QString::fromLatin1("E002 E001 E007 E005 E003 E006").split(QLatin1Char(' '))},
        {1, QString::fromLatin1("E003 E001 E007 E005 E002 E006").split(QLatin1Char(' '))},
        {2, QString::fromLatin1("E003 E001 E005 E002 E007 E006").split(QLatin1Char(' '))},
        {3, QString::fromLatin1("E003 E002 E001 E007 E006 E005").split(QLatin1Char(' '))},
        {4, byStart + noHours},
    };
    for (const auto &[sort, expected] : cases) {
        SCOPED_TRACE(sort);
        setStaffSort(sort);
        // Each case starts again from the loaded order; otherwise rows that tie would carry over
        // the order of the case before.
        s->SortInitialOrder();
        EXPECT_EQ(codes(s), loaded);
        s->SortByPlannedTime();
        EXPECT_EQ(codes(s), expected);
        // The rows move whole: names, figures and row objects together.
        for (int r = 0; r < s->EditGrid1->RowCount(); ++r) {
            const TMyData &d = *s->rowData(r);
            const auto *row = std::find_if(std::begin(rows), std::end(rows),
                [&d](const Row &x) { return d[TMyData::Code] == QString::fromLatin1(x.code); });
            EXPECT_EQ(s->EditGrid3->Cells(1, r), QString::fromLatin1(row->end));
            EXPECT_EQ(s->EditGrid1->Cells(0, r), d[TMyData::Name]);
        }
    }
    // The wished times sort alike.
    s->SortInitialOrder();
    s->SortByWishedTime();
    EXPECT_EQ(codes(s), byStart + noHours);
    // Group ids of three digits neither fail nor lose a row.
    (*s->rowData(rowOf(s, QStringLiteral("E007"))))[TMyData::SectionID] = QStringLiteral("120");
    setStaffSort(0);
    s->SortByPlannedTime();
    // The codes are compared sorted, because this step is about losing no row and not about where
    // E007 lands.
    QStringList all = codes(s);
    all.sort();
    EXPECT_EQ(all, QString::fromLatin1("E001 E002 E003 E005 E006 E007").split(QLatin1Char(' ')));
    // Not in the per-person view.
    s->RadioButton2->click();
    const QStringList person = codes(s);
    s->SortByPlannedTime();
    EXPECT_EQ(codes(s), person);
}

TEST_F(StSpecCommandsTest, RecalculationBandWidthsAndCancel)
{
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE scheSpec SET Wages=1 WHERE Code='E001'")); });
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    const int e1 = rowOf(s, QStringLiteral("E001"));
    ASSERT_EQ(s->EditGrid3->Cells(4, e1), QStringLiteral("1"));
    // Cancel without a lock re-reads nothing.
    s->EditGrid3->setCells(4, e1, QStringLiteral("x"));
    // The x stands in the wages cell, where a reload would put the stored 1 back; it survives only
    // if cancel reads nothing.
    fmAMain->CancelCurrentForm();
    EXPECT_EQ(s->EditGrid3->Cells(4, e1), QStringLiteral("x"));

    s->RecalcAllRows();
    EXPECT_TRUE(lockHeld());
    EXPECT_NE(s->EditGrid3->Cells(4, e1), QStringLiteral("1"));
    EXPECT_TRUE(marked(s, e1));
    // Cancel drops the lock and shows the stored rows again.
    fmAMain->CancelCurrentForm();
    EXPECT_FALSE(lockHeld());
    EXPECT_EQ(s->EditGrid3->Cells(4, e1), QStringLiteral("1"));
    EXPECT_FALSE(marked(s, e1));
    // Read-only: nothing is recomputed.
    CurrentBasicInf.Lock_04 = true;
    // The flag was changed directly in the global settings, so the screen has to be told to work
    // out its read-only state again.
    s->UpdateEditState();
    s->RecalcAllRows();
    EXPECT_FALSE(lockHeld());
    // The flag is global and would keep the screen, and whatever runs later, read-only if it were
    // not put back.
    CurrentBasicInf.Lock_04 = false;

    // Ctrl+N and Ctrl+M step 0-4 and come back after five presses.
    for (const auto &[name, key, width] : {std::tuple {"eHopedai", "HopeLineWidth", &s->HopeLineWidth},
             std::tuple {"eHopesho", "JituLineWidth", &s->JituLineWidth}}) {
        // The starting width does not matter: five steps over five widths meet each one once.
        // Starting at 2 and counting up, the widths seen are 3, 4, 0, 1, 2, which sort to 0 to 4.
        const int start = *width;
        QList<int> seen;
        for (int i = 0; i < 5; ++i) {
            action(name)->trigger();
            seen << *width;
            // Each press must be stored at once, not when the screen closes. The default -1 is no
            // valid width, so a missing entry fails.
            EXPECT_EQ(IniSettings->readInteger(QStringLiteral("Display"), QString::fromLatin1(key), -1), *width);
        }
        EXPECT_EQ(*width, start);
        QList<int> sorted = seen;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, QList<int>({0, 1, 2, 3, 4}));
    }
}

TEST_F(StSpecCommandsTest, NoteColourOnlyAfterOkAndTheLock)
{
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    const int e1 = rowOf(s, QStringLiteral("E001"));
    s->Btn_Memo->click();
    s->EditGrid3->FocusCell(10, e1);
    auto answerColour = [this](TColor color, int result) {
        m_responder->answerDialog([color, result](QDialog *dialog) {
            if (auto *list = qobject_cast<TfmColorDlg *>(dialog))
                list->setSelected(color);
            return result;
        });
    };
    // The dialog has 255 selected when it is rejected, so the result alone must keep the colour
    // out of the row.
    answerColour(255, QDialog::Rejected);
    s->EditGrid3MouseUp(Qt::RightButton);
    EXPECT_EQ((*s->rowData(e1))[TMyData::NoteRGB], QStringLiteral("0"));
    EXPECT_FALSE(lockHeld());
    {
        // The other PC holds the lock only within this block; the last attempt, after it, needs
        // the lock to be free again.
        OtherPc other(m_shop);
        ASSERT_TRUE(TakeEditLock(*other.locks, QStringLiteral("scheSpec")));
        // The colour is accepted here and the refusal follows, so the chosen colour must be
        // dropped without leaving a mark on the row.
        answerColour(255, QDialog::Accepted);
        m_responder->answer(Dialogs::mrOk);
        s->EditGrid3MouseUp(Qt::RightButton);
        EXPECT_EQ(m_responder->lastText(), HeldText);
        EXPECT_EQ((*s->rowData(e1))[TMyData::NoteRGB], QStringLiteral("0"));
        EXPECT_FALSE(marked(s, e1));
    }
    answerColour(65280, QDialog::Accepted);
    s->EditGrid3MouseUp(Qt::RightButton);
    EXPECT_EQ((*s->rowData(e1))[TMyData::NoteRGB], QStringLiteral("65280"));
    EXPECT_TRUE(marked(s, e1));
    EXPECT_EQ(m_responder->shownDialogs().last(), QStringLiteral("fmColorDlg"));
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(planField(QStringLiteral("E001"), QStringLiteral("NoteRGB")).toInt(), 65280);
}

TEST_F(StSpecCommandsTest, SearchFindsTheEmployeeInBothViews)
{
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    const int e3 = rowOf(s, QStringLiteral("E003"));
    // The focus is put on row 0 first, so that a move to the row found can be seen.
    s->EditGrid1->FocusCell(1, 0);
    answerSearch(QStringLiteral("E003"));
    s->eSearch->trigger();
    EXPECT_EQ(s->EditGrid1->Row(), e3);
    EXPECT_EQ(s->EditGrid1->Col(), 2);
    // The global pointer must be null again after the search, so that nothing can reach a dialog
    // that is gone.
    EXPECT_EQ(fmSearch, nullptr);
    // Cancelled: nothing moves.
    s->EditGrid1->FocusCell(1, 0);
    m_responder->answerDialog(QDialog::Rejected);
    s->SearchEmployee();
    EXPECT_EQ(s->EditGrid1->Row(), 0);

    // Per person: E003 shares its name with E002; the found code decides.
    s->RadioButton2->click();
    ASSERT_EQ(s->ViewMode(), 1);
    answerSearch(QStringLiteral("E003"));
    s->SearchEmployee();
    ASSERT_NE(s->rowData(0), nullptr);
    EXPECT_EQ((*s->rowData(0))[TMyData::Code], QStringLiteral("E003"));
    // The selection box has to follow the search as well. It is compared by the code behind the
    // item, since the shown name fits two employees.
    EXPECT_EQ(comboObject(s->EmpItem, s->EmpItem->currentIndex())->Code, QStringLiteral("E003"));
    answerSearch(QStringLiteral("E002"));
    s->SearchEmployee();
    EXPECT_EQ((*s->rowData(0))[TMyData::Code], QStringLiteral("E002"));

    // Per month: the employee's row of the month grid.
    s->RadioButton3->click();
    ASSERT_EQ(s->ViewMode(), 2);
    answerSearch(QStringLiteral("E003"));
    s->SearchEmployee();
    EXPECT_EQ(s->MonthGrid->Cells(41, s->MonthGrid->Row()), QStringLiteral("E003"));
}

TEST_F(StSpecCommandsTest, MonthGridJumpsToADayOrAPerson)
{
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("2")}};
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->ViewMode(), 2);
    auto monthRowOf = [s](const QString &code) {
        // Column 41 of the month grid holds the employee's code and identifies the row; -1 means
        // that the employee is not shown.
        for (int r = 0; r < s->MonthGrid->RowCount(); ++r)
            if (s->MonthGrid->Cells(41, r) == code)
                return r;
        return -1;
    };
    int may21 = -1;
    for (int c = 0; c < s->MonthGrid->ColCount(); ++c)
        if (s->MonthGrid->Cells(c, 0) == QStringLiteral("2024/05/21"))
            may21 = c;
    // Row 0 holds the dates of the columns; may21 would still be -1 if the month had no column for
    // that day.
    ASSERT_GT(may21, 0);
    QAction *n1 = s->PopupMenu2->findChild<QAction *>(QStringLiteral("N1"));
    QAction *n2 = s->PopupMenu2->findChild<QAction *>(QStringLiteral("N2"));
    ASSERT_TRUE(n1 && n2);
    const int e1 = monthRowOf(QStringLiteral("E001"));
    ASSERT_GE(e1, 0);
    // From a column without a date, or while the screen lock is on:
    // nothing.
    s->MonthGrid->FocusCell(may21, e1);
    // The date is taken out of the heading to make a column without one, and put back before the
    // next step, which must fail for the screen lock alone.
    s->MonthGrid->setCells(may21, 0, QString());
    n1->trigger();
    EXPECT_EQ(s->ViewMode(), 2);
    s->MonthGrid->setCells(may21, 0, QStringLiteral("2024/05/21"));
    fmAMain->eLock->setChecked(true);
    n2->trigger();
    EXPECT_EQ(s->ViewMode(), 2);
    fmAMain->eLock->setChecked(false);

    n2->trigger();
    ASSERT_EQ(s->ViewMode(), 1);
    EXPECT_TRUE(s->RadioButton2->isChecked());
    // A jump changes the view setting as well, so the screen would open next time in the view
    // jumped to.
    EXPECT_EQ(IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("Spec View"), -1), 1);
    EXPECT_EQ(comboObject(s->EmpItem, s->EmpItem->currentIndex())->Code, QStringLiteral("E001"));
    // In this view the rows are days, so the focus must stand on the day of the month cell the
    // jump started from.
    EXPECT_EQ(s->RowDate(s->EditGrid1->Row()), QDate(2024, 5, 21));

    s->RadioButton3->click();
    ASSERT_EQ(s->ViewMode(), 2);
    const int e3 = monthRowOf(QStringLiteral("E003"));
    ASSERT_GE(e3, 0);
    s->MonthGrid->FocusCell(may21, e3);
    n1->trigger();
    ASSERT_EQ(s->ViewMode(), 0);
    // The daily view must load the day of the cell, 21 May, and not the 20 May the fixture uses as
    // its day.
    EXPECT_EQ(s->LoadedDate(), QDate(2024, 5, 21));
    EXPECT_EQ(s->EditGrid1->Row(), rowOf(s, QStringLiteral("E003")));
}

TEST_F(StSpecCommandsTest, MonthRecalculationIsSavedByTheRegister)
{
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("2")}};
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->ViewMode(), 2);
    s->RecalcAllRows();
    EXPECT_TRUE(lockHeld());
    // Gives the save a time of its own, so LastTime shows which rows this save wrote.
    Clock::setFixed(QDateTime(Day, QTime(12, 0)));
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_FALSE(lockHeld());
    // Every stored day of the shown employees is written again.
    EXPECT_EQ(
        planField(QStringLiteral("E001"), QStringLiteral("LastTime"), QDate(2024, 5, 21)).toDateTime(), Clock::now());
    EXPECT_EQ(planField(QStringLiteral("E001"), QStringLiteral("LastTime")).toDateTime(), Clock::now());
    // 山田 花子 has no wage row: her hours earn 0, and the save says so.
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {UncoveredWageDaysText() + QStringLiteral("\n山田 花子（賃金の登録なし）")});
    // Nothing is left to write.
    Clock::setFixed(QDateTime(Day, QTime(12, 30)));
    // With nothing changed the save still reports success. LastTime staying at 12:00, not 12:30,
    // shows that no row was written a second time.
    EXPECT_TRUE(s->SaveShifts());
    EXPECT_EQ(planField(QStringLiteral("E001"), QStringLiteral("LastTime")).toDateTime(), QDateTime(Day, QTime(12, 0)));
}

TEST_F(StSpecCommandsTest, AFailedSetUpLookUpSaysWhyTheScreenStaysDisabled)
{
    buildShop();
    TfmStSpec *s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->isEnabled());
    // Going to another screen and back makes the same screen object set itself up again, this time
    // against the broken table.
    action("eCalendar")->trigger();
    // The belongs, whose colours the screen reads while it is set up, are broken
    // meanwhile (a damaged or foreign file).
    rawSql(QStringLiteral("ALTER TABLE clsBelong RENAME COLUMN Color2 TO ColorMissing"));
    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    action("eShiftSpec")->trigger();
    ASSERT_EQ(screen(), s);
    EXPECT_FALSE(s->isEnabled());
    // The engine's error, once, with what the engine said of it.
    ASSERT_EQ(m_responder->shownTexts().size(), 1);
    // Only the beginning is compared, so the message may carry further text after the engine's
    // error.
    EXPECT_TRUE(m_responder->lastText().startsWith(QStringLiteral("SQL parsing error: no such column: Color2")))
        << m_responder->lastText().toStdString();
}
