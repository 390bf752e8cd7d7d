// The planned-shift screen and the lists it fills its boxes from and paints
// with, when another PC saves them while the screen is open: a reload reads
// them again with the rows, and the first change reads the ones saved since
// before it is made, so nothing is stored under a name or with a time bar
// that no longer exists. Also the answers to the changed-row question and a
// refused save cancelled. The same cases run against the test server under
// the "Server." prefix.
#include "StSpecFixture.h"

#include "core/EditLocks.h"
#include "core/udm1.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shiftplan/StSpecDaysPicker.h"
#include "shiftplan/uSelectptn.h"
#include "support/EngineTestSupport.h"
#include "support/GridTyping.h"
#include "support/OtherPc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

namespace {

const QString ChangedText
    = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");
const QDate Day(2024, 5, 20);

class ListsElsewhereFixture : public SpecFixture
{
protected:
    // The shop with 本店 chosen, 早番 painted 9:00-18:00 and man-hour
    // figures of 本店 on the day, opened in the given view.
    TfmStSpec *openOn(int view)
    {
        m_display.push_back({QStringLiteral("Spec View"), QString::number(view)});
        m_display.push_back({QStringLiteral("Spec SectionItem"), QStringLiteral("本店")});
        buildShop([](DbDatabase &db) {
            run(db, QStringLiteral("UPDATE clsPattern SET worksch = ? WHERE ID = 1"), {slotBytes(4, 39)});
            run(db,
                QStringLiteral("INSERT INTO scheNinji (Dates, Section, AType, A01, T01) VALUES (?, '本店', 2, 50, 50)"),
                {Day});
        });
        return openScreen();
    }

    // Another PC saves under the lock of lockTable, stamping the tables of
    // other screens it rewrites along, as the masters do.
    void otherPcSaves(const QString &lockTable, const QStringList &alsoStamped, const QStringList &sql,
        const QVariantList &values = {})
    {
        Clock::setFixed(Clock::now().addSecs(60));
        OtherPc other(m_shop);
        ASSERT_TRUE(TakeEditLock(*other.locks, lockTable));
        std::unique_ptr<DbTable> stamped;
        ASSERT_TRUE(SaveUnderEditLock(*other.locks, [&] {
            if (!alsoStamped.isEmpty())
                stamped = StampWrittenTables(*other.locks, alsoStamped);
            for (const QString &statement : sql)
                run(*other.db, statement, statement.contains(u'?') ? values : QVariantList());
        }));
    }

    // 本店 renamed 本社 in the section master, its staff and man-hour rows
    // taken along (60 people in the first hour).
    void otherPcRenamesTheSection()
    {
        otherPcSaves(QStringLiteral("clsSection"), {QStringLiteral("clsNumArnge"), QStringLiteral("scheSpec")},
            {QStringLiteral("UPDATE clsSection SET Name = '本社' WHERE Name = '本店'"),
                QStringLiteral("UPDATE Employee1 SET SecName = '本社' WHERE SecName = '本店'"),
                QStringLiteral("UPDATE scheNinji SET Section = '本社', A01 = 60, T01 = 60 WHERE Section = '本店'")});
    }

    QStringList stored(const char *sql) { return queryRows(*dm1->dbDatabase1, QString::fromUtf8(sql), QString()); }

    // A click, in the month view's edit mode, on E005's cell of the day.
    static void clickE005OnTheDay(TfmStSpec *s)
    {
        int col = -1;
        for (int cc = 1; cc < s->MonthGrid->ColCount(); ++cc)
            if (s->MonthColumnDate(cc) == Day)
                col = cc;
        int row = -1;
        for (int r = 2; r < s->MonthGrid->RowCount(); ++r)
            if (s->MonthGrid->Cells(41, r) == QStringLiteral("E005"))
                row = r;
        ASSERT_GT(col, 0);
        ASSERT_GT(row, 0);
        s->MonthGrid->setTopRow(2);
        s->MonthGrid->setLeftCol(std::max(1, col - 2));
        clickCell(s->MonthGrid, col, row);
    }
};

// ---------------------------------------------------------------------------
// A reload after a rename elsewhere

struct ReloadCase
{
    const char *name;
    int view;
    // Whether the view lists the staff of the section chosen.
    std::function<bool(TfmStSpec *)> listsStaff;
};

class ReloadAfterRenameTest : public ListsElsewhereFixture, public ::testing::WithParamInterface<ReloadCase>
{
};

// Another PC renames the section shown; this PC, without a question (it
// changed nothing), moves to the next month and back: the box offers the new
// name, chosen, and the view lists its staff. In the daily view a man-hour
// figure typed then joins the figures under the new name, asking nothing.
TEST_P(ReloadAfterRenameTest, TheBoxesFollowAndTheViewListsTheStaffUnderTheNewName)
{
    const ReloadCase &c = GetParam();
    TfmStSpec *s = openOn(c.view);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->SectionItem->currentText(), QStringLiteral("本店"));
    ASSERT_TRUE(c.listsStaff(s));
    otherPcRenamesTheSection();

    for (const QDate &date : {Day.addMonths(1), Day}) {
        s->SpecDaysPicker->setDate(date);
        s->SpecDaysPickerCloseUp();
    }
    EXPECT_EQ(s->SectionItem->currentText(), QStringLiteral("本社"));
    EXPECT_EQ(s->SectionItem->findText(QStringLiteral("本店")), -1);
    EXPECT_TRUE(c.listsStaff(s));
    if (c.view != 0)
        return;
    const int shown = int(m_responder->shown().size());
    EXPECT_EQ(s->NinjiGrid2->Cells(0, 2), QStringLiteral("60"));
    TypeIntoGridCell(s->NinjiGrid2, 1, 2, QStringLiteral("7"));
    s->NinjiGrid2->HideEditor();
    EXPECT_EQ(int(m_responder->shown().size()), shown) << m_responder->lastText().toStdString();
    ASSERT_TRUE(s->SaveShifts());
    EXPECT_EQ(stored("SELECT Section, A01, A02 FROM scheNinji WHERE AType = 2 AND Section <> '<全部門>'"),
        QStringList {QStringLiteral("本社|60|7")});
}

const ReloadCase ReloadCases[] = {
    {"Daily", 0, [](TfmStSpec *s) { return s->rowData(0) != nullptr; }},
    {"Personal", 1, [](TfmStSpec *s) { return s->EmpItem->count() > 0 && s->rowData(0) != nullptr; }},
    {"Monthly", 2, [](TfmStSpec *s) { return !s->MonthGrid->Cells(41, 2).isEmpty(); }},
};

INSTANTIATE_TEST_SUITE_P(EveryView, ReloadAfterRenameTest, ::testing::ValuesIn(ReloadCases),
    [](const ::testing::TestParamInfo<ReloadCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A pattern saved elsewhere, set without a reload

struct PatternCase
{
    const char *name;
    const char *otherWrite;
    // Shift, start and end of the day as stored.
    const char *stored;
};

class PatternElsewhereTest : public ListsElsewhereFixture, public ::testing::WithParamInterface<PatternCase>
{
};

// The month view shows 早番 as 9:00-18:00 and it is chosen; another PC
// saves the pattern; this PC sets it to a day and saves with no question:
// the day is stored as the pattern stands now.
TEST_P(PatternElsewhereTest, ADaySetToThePatternIsStoredAsThePatternStandsNow)
{
    const PatternCase &c = GetParam();
    TfmStSpec *s = openOn(2);
    ASSERT_NE(s, nullptr);
    if (!s->MonthEditCheck->isChecked())
        s->MonthEditCheck->click();
    for (int r = 0; r < s->tbPatternGrid->RowCount(); ++r)
        if (s->tbPatternGrid->Cells(1, r) == QStringLiteral("早番"))
            s->tbPatternGrid->FocusCell(1, r);
    otherPcSaves(QStringLiteral("clsPattern"), {}, {QString::fromUtf8(c.otherWrite)}, {slotBytes(0, 39)});

    const int shown = int(m_responder->shown().size());
    clickE005OnTheDay(s);
    ASSERT_TRUE(s->SaveShifts());
    EXPECT_FALSE(m_responder->shownTexts().mid(shown).contains(ChangedText));
    EXPECT_EQ(stored("SELECT Shift, StartTime, EndTime FROM scheSpec WHERE Code = 'E005'"),
        QStringList {QString::fromUtf8(c.stored)});
}

const PatternCase PatternCases[] = {
    {"Repainted", "UPDATE clsPattern SET Stime = 8, worksch = ? WHERE ID = 1", "早番|8|18"},
    {"Renamed", "UPDATE clsPattern SET Name = '朝番' WHERE ID = 1", "朝番|9|18"},
};

INSTANTIATE_TEST_SUITE_P(PatternSaves, PatternElsewhereTest, ::testing::ValuesIn(PatternCases),
    [](const ::testing::TestParamInfo<PatternCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A pattern picked after another PC renamed it

QString notStoredText(const QString &name)
{
    return QStringLiteral("勤務パターン「%1」は登録されていません（名前が変わったか、削除されました）。"
                          "\n勤務パターンを選び直してください。")
        .arg(name);
}
const QString RenameEarly = QStringLiteral("UPDATE clsPattern SET Name = '朝番' WHERE ID = 1");

class PatternPickTest : public ListsElsewhereFixture, public ::testing::WithParamInterface<bool>
{
protected:
    // Enter on the chooser's row of a pattern; false when it lists none.
    static bool pick(QDialog *dialog, const QString &name)
    {
        auto *chooser = qobject_cast<TfmSelectptn *>(dialog);
        if (!chooser)
            return false;
        TStrGridEx *g = chooser->StrGridEx1;
        for (int r = 0; r < g->RowCount(); ++r) {
            if (g->Cells(0, r) != name)
                continue;
            g->setFocus();
            g->setRow(r);
            QTest::keyClick(g, Qt::Key_Return);
            return true;
        }
        return false;
    }
};

// The chooser of the daily view, with this PC editing already (GetParam) or
// not: opened after another PC renamed 早番 to 朝番, it offers 朝番 alone;
// open while the other PC renames it, a pick of 早番 is refused with a
// message naming it, and the list then offers 朝番, which is set with its
// time bar and stored.
TEST_P(PatternPickTest, APickOfAPatternNoLongerStoredIsRefusedAndTheChooserShowsTheStoredOnes)
{
    const bool editing = GetParam();
    TfmStSpec *s = openOn(0);
    ASSERT_NE(s, nullptr);
    fmAMain->setModalRunner([this](QDialog *d) { return m_responder->modal(d); });
    const int row = rowOf(s, QStringLiteral("E005"));
    ASSERT_GE(row, 0);
    if (editing) {
        ASSERT_TRUE(s->TakeEditLock());
    }
    s->EditGrid1->setRow(row);

    for (const bool renamedBefore : {true, false}) {
        SCOPED_TRACE(renamedBefore);
        const QString from = renamedBefore ? QStringLiteral("早番") : QStringLiteral("朝番");
        const QString to = renamedBefore ? QStringLiteral("朝番") : QStringLiteral("早番");
        if (renamedBefore)
            otherPcSaves(QStringLiteral("clsPattern"), {}, {RenameEarly});
        bool offered = true;
        if (!renamedBefore)
            m_responder->answer(Dialogs::mrOk);
        m_responder->answerDialog([&](QDialog *dialog) {
            if (renamedBefore) {
                offered = pick(dialog, from);
                EXPECT_TRUE(pick(dialog, to));
                return dialog->result();
            }
            // 朝番 back to 早番 while the chooser shows 朝番.
            otherPcSaves(
                QStringLiteral("clsPattern"), {}, {QStringLiteral("UPDATE clsPattern SET Name = '早番' WHERE ID = 1")});
            EXPECT_TRUE(pick(dialog, from));
            EXPECT_EQ(m_responder->shownTexts(), QStringList {notStoredText(from)});
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(pick(dialog, to));
            return dialog->result();
        });
        s->ChoosePatternForRow();
        if (renamedBefore) {
            EXPECT_FALSE(offered) << "早番 offered after its rename";
        }
        EXPECT_EQ(s->EditGrid1->Cells(2, row), to);
        EXPECT_EQ(s->rowData(row)->PlanSlots[4], 1);
        EXPECT_EQ(s->rowData(row)->PlanSlots[39], 1);
        m_responder->clear();
    }
    ASSERT_TRUE(s->SaveShifts());
    EXPECT_EQ(stored("SELECT Shift, StartTime, EndTime FROM scheSpec WHERE Code = 'E005'"),
        QStringList {QStringLiteral("早番|9|18")});
}

INSTANTIATE_TEST_SUITE_P(Editing, PatternPickTest, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool> &info) { return std::string(info.param ? "Editing" : "NotEditing"); });

// The month view while this PC edits: its pattern list is the one the
// change began with. 早番 is chosen there, another PC renames it: setting
// it to a day is refused with a message naming it, the day stays empty and
// the list offers 朝番.
TEST_F(PatternPickTest, TheMonthViewRefusesAPatternRenamedWhileItEdits)
{
    TfmStSpec *s = openOn(2);
    ASSERT_NE(s, nullptr);
    if (!s->MonthEditCheck->isChecked())
        s->MonthEditCheck->click();
    ASSERT_TRUE(s->TakeEditLock());
    for (int r = 0; r < s->tbPatternGrid->RowCount(); ++r)
        if (s->tbPatternGrid->Cells(1, r) == QStringLiteral("早番"))
            s->tbPatternGrid->FocusCell(1, r);
    otherPcSaves(QStringLiteral("clsPattern"), {}, {RenameEarly});

    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    clickE005OnTheDay(s);
    EXPECT_EQ(m_responder->shownTexts(), QStringList {notStoredText(QStringLiteral("早番"))});
    QStringList listed;
    for (int r = 0; r < s->tbPatternGrid->RowCount(); ++r)
        listed << s->tbPatternGrid->Cells(1, r);
    EXPECT_TRUE(listed.contains(QStringLiteral("朝番")));
    EXPECT_FALSE(listed.contains(QStringLiteral("早番")));
    ASSERT_TRUE(s->SaveShifts());
    EXPECT_EQ(stored("SELECT Shift FROM scheSpec WHERE Code = 'E005'"), QStringList());
}

// ---------------------------------------------------------------------------
// No to the changed-row question

class AnswerNoTest : public ListsElsewhereFixture
{
};

// After a rename elsewhere, a man-hour figure typed asks once; No keeps the
// figure as it was and asks no more; the next figure typed asks once again.
TEST_F(AnswerNoTest, NoInTheManHourGridAsksOnceAndKeepsTheFigure)
{
    TfmStSpec *s = openOn(0);
    ASSERT_NE(s, nullptr);
    const QString before = s->NinjiGrid2->Cells(1, 2);
    ASSERT_EQ(s->NinjiGrid2->Cells(0, 2), QStringLiteral("50"));
    otherPcRenamesTheSection();

    for (const char *typed : {"7", "8"}) {
        const int shown = int(m_responder->shown().size());
        // A second question would be answered Yes, which ends it.
        m_responder->answer(Dialogs::mrNo);
        m_responder->answer(Dialogs::mrYes);
        TypeIntoGridCell(s->NinjiGrid2, 1, 2, QString::fromLatin1(typed));
        s->NinjiGrid2->HideEditor();
        EXPECT_EQ(int(m_responder->shown().size()), shown + 1) << typed;
        EXPECT_EQ(m_responder->lastText(), ChangedText);
        EXPECT_EQ(s->NinjiGrid2->Cells(1, 2), before) << typed;
        EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
        m_responder->clear();
    }
    EXPECT_EQ(stored("SELECT Section, A01 FROM scheNinji WHERE AType = 2 AND Section <> '<全部門>'"),
        QStringList {QStringLiteral("本社|60")});
}

// ---------------------------------------------------------------------------
// A refused save cancelled

class RefusedSaveTest : public ListsElsewhereFixture
{
protected:
    // Paints the first slot of E005 with post 3.
    void paint(TfmStSpec *s)
    {
        for (int r = 0; r < s->WorkBtnPanel->RowCount(); ++r)
            if (s->WorkBtnPanel->Cells(2, r) == QStringLiteral("3"))
                s->WorkBtnPanel->FocusCell(1, r);
        for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
            if (s->rowData(r) && (*s->rowData(r))[TMyData::Code] == QStringLiteral("E005"))
                clickCell(s->EditGrid2, 4 + m_paints++ % 8, r);
    }
    QString noteOf(TfmStSpec *s, const QString &code)
    {
        for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
            if (s->rowData(r) && (*s->rowData(r))[TMyData::Code] == code)
                return (*s->rowData(r))[TMyData::Note];
        return QStringLiteral("(not listed)");
    }
    int m_paints = 0;
};

// While this PC holds the lock, another PC saves past it (on the server the
// lock went with a lost connection; on a folder a program wrote the file
// past the locks): this PC's save is refused, キャンセル reads the view
// again, showing the other PC's note, and the next paint takes the lock
// without asking, as the screen now shows what is stored.
TEST_F(RefusedSaveTest, CancelReadsTheViewAgainAndTheNextPaintAsksNothing)
{
    TfmStSpec *s = openOn(0);
    ASSERT_NE(s, nullptr);
    paint(s);
    ASSERT_TRUE(HoldsEditLock(*dm1->tbTables)) << m_responder->shownTexts().join(u'\n').toStdString();

    const QString theirs = QStringLiteral("UPDATE scheSpec SET Note = '他' WHERE Code = 'E002'");
    if (ServerDb::active()) {
        const QString sql = QStringLiteral("SELECT pg_backend_pid()");
        const QStringList backend = queryRows(*dm1->dbDatabase1, sql, QString());
        ServerDb::detail::adminExec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(backend.value(0)));
        otherPcSaves(QStringLiteral("scheSpec"), {}, {theirs});
    } else {
        // The lock row written anew, stamped: the row this PC locked is gone.
        for (const char *sql : {"INSERT INTO Tablelist (ID, TableName, Description, LockInt) SELECT ID + 1000,"
                                " 'scheSpecX', Description, 7 FROM Tablelist WHERE TableName = 'scheSpec'",
                 "DELETE FROM Tablelist WHERE TableName = 'scheSpec'",
                 "UPDATE Tablelist SET ID = ID - 1000, TableName = 'scheSpec' WHERE TableName = 'scheSpecX'"})
            rawSql(QString::fromLatin1(sql));
        rawSql(theirs);
    }
    m_responder->answer(Dialogs::mrOk);
    ASSERT_FALSE(s->SaveShifts());
    ASSERT_TRUE(m_responder->lastText().contains(QStringLiteral("登録できませんでした")))
        << m_responder->lastText().toStdString();

    s->CancelEdits();
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_EQ(noteOf(s, QStringLiteral("E002")), QStringLiteral("他"));
    const int shown = int(m_responder->shown().size());
    paint(s);
    EXPECT_EQ(int(m_responder->shown().size()), shown) << m_responder->lastText().toStdString();
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    ASSERT_TRUE(s->SaveShifts());
    EXPECT_EQ(stored("SELECT Note FROM scheSpec WHERE Code = 'E002'"), QStringList {QStringLiteral("他")});
}

} // namespace
