// The employee ledger screen on a real database: the list, the edit states,
// the wage history it saves, the pending-edit question, two PCs, deletion,
// the photo, the address fill and the password field.
#include "EmployeeFixture.h"
#include "support/InjectedFailure.h"

#include "controls/StrGridExEditor.h"
#include "core/EditLocks.h"
#include "core/Globals.h"
#include "core/OperatorPassword.h"
#include "shell/uSearch.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Drives the employee ledger screen against a real test database and checks three things after
// each action: what the screen shows, the state of the employee query, and what the tables hold.
// SetUp seeds four people and one wage row, then opens the screen. Each test moves to a person by
// code, acts through the screen's own handlers, and reads back with plain SQL. Boxes the program
// would show are answered by m_responder, whose answers must be given before the action that
// raises the box. A second connection with its own locks plays the other PC.
class EmployeeLedgerTest : public EmployeeFixture
{
protected:
    // The rows go in before show(), so the screen opens on the finished data. Codes are added as
    // 003, 001, 002, 004, which is neither code order nor the order of furigana or birthday, so a
    // list that came out in insertion order would fail the order checks. Only 003 gets a wage row,
    // and several tests count on it being the single one.
    void SetUp() override
    {
        EmployeeFixture::SetUp();
        addPerson(QStringLiteral("003"), QStringLiteral("佐藤"), QStringLiteral("ｻﾄｳ"), QDate(1990, 1, 1));
        addPerson(QStringLiteral("001"), QStringLiteral("田中"), QStringLiteral("ﾀﾅｶ"), QDate(1980, 6, 1),
            QStringLiteral("退職"));
        addPerson(QStringLiteral("002"), QStringLiteral("阿部"), QStringLiteral("ｱﾍﾞ"), QDate(2000, 3, 3));
        addPerson(QStringLiteral("004"), QStringLiteral("無記入"), QStringLiteral("ﾑｷ"), QDate());
        // addPerson gives everyone 在職 unless told otherwise, so the missing status has to be set
        // afterwards. It lets the filter test tell "not retired" apart from "status equals 在職".
        execWith(QStringLiteral("UPDATE Employee1 SET RetiCls = NULL WHERE Code = '004'"), {});
        addWage(QStringLiteral("003"), QDate(2024, 4, 1), 1100, 300);
        show();
    }

    // Inserts the person through the fixture, then fills the columns addEmployee is not given
    // here. Tel is built from the code, so 003 gets 03-1111-003. Tests compare against that value
    // to prove that a dropped or refused edit left the stored row alone.
    void addPerson(const QString &code, const QString &name, const QString &furigana, const QDate &birthday,
        const QString &status = QStringLiteral("在職"))
    {
        addEmployee(code, name, QString(), QString(), QString(), status);
        DbQuery q(&db());
        q.setSqlText(QStringLiteral("UPDATE Employee1 SET Furigana = ?, Birthday = ?, Tel = ? WHERE Code = ?"));
        q.params(0).setValue(furigana);
        // An invalid QDate is bound as an empty QVariant, so the column becomes NULL. That is how
        // 004 comes to have an unknown birthday.
        q.params(1).setValue(birthday.isValid() ? QVariant(birthday) : QVariant());
        q.params(2).setValue(QStringLiteral("03-1111-") + code);
        q.params(3).setValue(code);
        q.execSql();
    }

    // Reads the codes in the order the query presents them, by walking the screen's own query from
    // first to eof. Sort order and filter both show up in the result.
    QStringList codes()
    {
        QStringList out;
        // The walk moves the shared current record, so its number is kept and put back. Without
        // this, later checks of the position and of the field values would see the end of the
        // list.
        const int keep = emp().recNo();
        for (emp().first(); !emp().eof(); emp().next())
            out << field("Code");
        emp().setRecNo(keep);
        return out;
    }
};

} // namespace

TEST_F(EmployeeLedgerTest, ListOrdersFilterAndPosition)
{
    EXPECT_EQ(codes(), QStringList({"001", "002", "003", "004"}));
    // The text is position, total, and in brackets the rows listed. With no filter the last two
    // agree. Under the filter below they part: 2/4(3) is the second of three listed rows out of
    // four employees.
    EXPECT_EQ(panel(1), QStringLiteral("1/4(4)"));
    EXPECT_FALSE(screen->eFirst->isEnabled());
    EXPECT_TRUE(screen->eLast->isEnabled());
    // Age is computed from the birthday (today 2024-05-20), empty when unknown.
    emp().first();
    // The first by code is 001, born 1980-06-01. On 2024-05-20 the birthday of that year is still
    // ahead, so the age is 44 - 1 = 43.
    EXPECT_EQ(field("Age"), QStringLiteral("43"));
    emp().last();
    EXPECT_EQ(field("Age"), QString());
    EXPECT_FALSE(screen->eNext->isEnabled());
    EXPECT_EQ(panel(1), QStringLiteral("4/4(4)"));

    // Entry 1 sorts by furigana: ｱﾍﾞ (002), ｻﾄｳ (003), ﾀﾅｶ (001), ﾑｷ (004). Entry 2 sorts by
    // birthday. The index is set in code, so the test calls the select handler itself.
    screen->ComboBox1->setCurrentIndex(1);
    screen->ComboBox1Select();
    EXPECT_EQ(codes(), QStringList({"002", "003", "001", "004"}));
    screen->ComboBox1->setCurrentIndex(2);
    screen->ComboBox1Select();
    // An unknown birthday sorts first.
    EXPECT_EQ(codes(), QStringList({"004", "001", "003", "002"}));

    // Set to true first, so that the check below can see the filter change clear it. The
    // wished-shift view has to be built again once the set of listed employees changes.
    ViewFresh[ViewIndex::HopeShift] = true;
    screen->CheckBox1->setChecked(true);
    screen->CheckBox1Click();
    // The retired one goes; the one without a status stays.
    EXPECT_EQ(codes(), QStringList({"004", "003", "002"}));
    // The default passed to readBool is the opposite of what is expected, here and after the
    // filter is taken off. A setting that was never written would return the default and fail the
    // check.
    EXPECT_TRUE(IniSettings->readBool(QStringLiteral("Display"), QStringLiteral("EmployFilter"), false));
    EXPECT_FALSE(ViewFresh[ViewIndex::HopeShift]);
    emp().setRecNo(2);
    screen->UpdateNavigation();
    EXPECT_EQ(panel(1), QStringLiteral("2/4(3)"));
    screen->CheckBox1->setChecked(false);
    screen->CheckBox1Click();
    EXPECT_FALSE(IniSettings->readBool(QStringLiteral("Display"), QStringLiteral("EmployFilter"), true));
}

TEST_F(EmployeeLedgerTest, EditStatesFollowTheQuery)
{
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));
    EXPECT_EQ(panel(5), QString());
    EXPECT_FALSE(fmAMain->ePost->isEnabled());
    EXPECT_TRUE(fmAMain->ePrint->isEnabled());
    // QLineEdit::setText does not emit textEdited, which Qt keeps for input by the user. The test
    // emits it by hand, and that signal is what puts the query into edit.
    screen->DBEdit23->setText(QStringLiteral("09"));
    emit screen->DBEdit23->textEdited(QStringLiteral("09"));
    EXPECT_EQ(emp().state(), DbState::Edit);
    EXPECT_EQ(panel(5), QStringLiteral("編集"));
    EXPECT_TRUE(fmAMain->ePost->isEnabled());
    EXPECT_FALSE(fmAMain->ePrint->isEnabled());
    // The code box is closed while an existing employee is edited and open during an insert, as
    // checked further down. The wage and shift rows refer to the employee by this code.
    EXPECT_FALSE(screen->DBEdit1->isEnabled());
    // The main window's cancel reaches the screen.
    ASSERT_TRUE(fmAMain->CancelCurrentForm());
    EXPECT_EQ(emp().state(), DbState::Browse);
    // The typed 09 is gone and the value given by addPerson is back, so the cancel restored the
    // record and did more than change the state.
    EXPECT_EQ(field("Tel"), QStringLiteral("03-1111-003"));

    screen->eInsertExecute();
    EXPECT_EQ(emp().state(), DbState::Insert);
    EXPECT_EQ(panel(5), QStringLiteral("新規"));
    EXPECT_TRUE(screen->DBEdit1->isEnabled());
    EXPECT_EQ(field("RetiCls"), QStringLiteral("在職"));
    EXPECT_EQ(field("eMailchk"), QStringLiteral("True"));
    EXPECT_EQ(screen->DateTimePicker2->date(), QDate(2024, 5, 20));
    // Two rows are the header and one empty line to type in. The wage row of 003, current before
    // the insert, must not show through for the new employee.
    EXPECT_EQ(screen->SalaryGrid->RowCount(), 2);
    EXPECT_TRUE(screen->SalaryGrid->Cells(WageGridCell::Payday, 1).isEmpty());
    screen->CancelEdits();
    EXPECT_EQ(panel(5), QString());
    // Cancelling an insert returns to the employee who was current before it and loads that
    // person's wage rows into the grid again.
    EXPECT_EQ(field("Code"), QStringLiteral("003"));
    EXPECT_EQ(screen->SalaryGrid->Cells(WageGridCell::Payday, 1), QStringLiteral("2024/04/01"));
}

TEST_F(EmployeeLedgerTest, NewEmployeeWithWageHistoryIsStored)
{
    screen->eInsertExecute();
    setField("Code", QStringLiteral("010"));
    setField("Name", QStringLiteral("新人"));
    typeWage(WageGridCell::Payday, 1, QStringLiteral("2024/05/01"));
    // In the weekday view column 1 ends up in Hourpay1 and column 5 in Dailywag. The same column 1
    // typed in the other view below ends up in Hourpay11, so one grid row feeds both sets of
    // columns of a single stored record.
    typeWage(1, 1, QStringLiteral("1200"));
    typeWage(5, 1, QStringLiteral("8000"));
    typeWage(WageGridCell::Memo, 1, QStringLiteral("試用"));
    // A holiday rate typed in the other view stays with its row.
    screen->RadioButton2->setChecked(true);
    screen->RadioButton1Click();
    typeWage(1, 1, QStringLiteral("1500"));
    screen->RadioButton1->setChecked(true);
    // Switching back before the save shows that the 1500 is kept while its view is hidden. Both
    // 1200 and 1500 are expected in the same row.
    screen->RadioButton1Click();
    // A row with transport only is not stored and needs no date.
    typeWage(WageGridCell::Transport, 2, QStringLiteral("400"));
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(emp().state(), DbState::Browse);
    EXPECT_EQ(count(QStringLiteral("Employee2"), QStringLiteral("010")), 1);
    EXPECT_EQ(stored(QStringLiteral("SELECT Hourpay1 FROM Employee2 WHERE Code='010'")).toDouble(), 1200);
    EXPECT_EQ(stored(QStringLiteral("SELECT Hourpay11 FROM Employee2 WHERE Code='010'")).toDouble(), 1500);
    EXPECT_EQ(stored(QStringLiteral("SELECT Dailywag FROM Employee2 WHERE Code='010'")).toDouble(), 8000);
    // An amount left empty is stored as NULL and not as zero, so "no rate" stays distinct from "a
    // rate of 0".
    EXPECT_TRUE(stored(QStringLiteral("SELECT Hourpay2 FROM Employee2 WHERE Code='010'")).isNull());
    EXPECT_EQ(stored(QStringLiteral("SELECT ComExp FROM Employee2 WHERE Code='010'")).toDouble(), 0);
    EXPECT_EQ(stored(QStringLiteral("SELECT Memo FROM Employee2 WHERE Code='010'")).toString(), QStringLiteral("試用"));
    EXPECT_EQ(stored(QStringLiteral("SELECT Payday FROM Employee2 WHERE Code='010'")).toString(),
        QStringLiteral("2024-05-01"));
    // The wage row must carry the ID of its employee as well as the code, so the difference of the
    // two IDs is 0.
    EXPECT_EQ(stored(QStringLiteral("SELECT e2.ID - e1.ID FROM Employee2 e2, Employee1 e1 WHERE e1.Code = e2.Code "
                                    "AND e1.Code='010'"))
                  .toInt(),
        0);
    // This check completes the one before it. If an ID were NULL the difference would be NULL too,
    // and toInt() would turn that into the expected 0. The test never sets an ID, so the save has
    // to assign it.
    EXPECT_FALSE(stored(QStringLiteral("SELECT ID FROM Employee1 WHERE Code='010'")).isNull());
    // A new employee gets today for the three dates.
    EXPECT_EQ(stored(QStringLiteral("SELECT Birthday FROM Employee1 WHERE Code='010'")).toString(),
        QStringLiteral("2024-05-20"));
}

TEST_F(EmployeeLedgerTest, ChecksRefuseTheSaveAndWriteNothing)
{
    // Each case breaks one rule and names the message it must raise. An empty payday2 means no
    // second wage row. In the third case 2024/05/01 and 2024/5/1 differ as text but are the same
    // day, so duplicates have to be found by date. In the fourth, 003 already exists from SetUp.
    struct Case
    {
        const char *code, *name, *payday, *payday2, *message;
    } cases[] = {
        {"011", "", "2024/05/01", "", "社員番号・社員名は必須です。"},
        {"011", "名", "", "", "賃金の適用開始日が必要です。"},
        {"011", "名", "2024/05/01", "2024/5/1", "賃金の適用開始日が重複しています。"},
        {"003", "名", "2024/05/01", "", "社員番号が重複しています。 "},
    };
    for (const Case &c : cases) {
        // Clearing the responder makes lastText() belong to this case and not to the message of
        // the one before.
        m_responder->clear();
        screen->eInsertExecute();
        setField("Code", QString::fromUtf8(c.code));
        if (*c.name)
            setField("Name", QString::fromUtf8(c.name));
        typeWage(WageGridCell::Payday, 1, QString::fromUtf8(c.payday));
        typeWage(1, 1, QStringLiteral("1000"));
        if (*c.payday2) {
            typeWage(WageGridCell::Payday, 2, QString::fromUtf8(c.payday2));
            typeWage(1, 2, QStringLiteral("1100"));
        }
        EXPECT_FALSE(screen->SaveEmployee()) << c.message;
        EXPECT_EQ(m_responder->lastText(), QString::fromUtf8(c.message));
        // Nothing is written and the user's input stays.
        EXPECT_EQ(emp().state(), DbState::Insert) << c.message;
        EXPECT_EQ(field("Code"), QString::fromUtf8(c.code));
        EXPECT_EQ(screen->SalaryGrid->Cells(1, 1), QStringLiteral("1000"));
        EXPECT_EQ(count(QStringLiteral("Employee1"), QStringLiteral("011")), 0);
        // 003 already owns one wage row from SetUp, so the refused duplicate must leave exactly
        // that one. The unused code 011 must have none.
        EXPECT_EQ(
            count(QStringLiteral("Employee2"), QString::fromUtf8(c.code)), QString::fromUtf8(c.code) == "003" ? 1 : 0);
        // The refused insert is still open with its typed values. It has to be dropped so that the
        // next case starts from an empty record.
        screen->CancelEdits();
    }
    EXPECT_EQ(stored(QStringLiteral("SELECT Name FROM Employee1 WHERE Code='003'")).toString(), QStringLiteral("佐藤"));
}

TEST_F(EmployeeLedgerTest, NegativeOrNonNumericWageAmountsAreRefusedNamingTheirCell)
{
    TStrGridEx *g = screen->SalaryGrid;
    // Typed as a user types: into the cell's own editor, then on to the next cell.
    auto type = [&](int col, const QString &text) {
        // The text reaches the cell only when the focus moves on, so the lambda ends by going to
        // another cell. From column 7 it goes back to 1, otherwise one to the right. The ASSERT
        // inside leaves only the lambda and not the whole test.
        g->FocusCell(col, 1);
        g->ShowEditor();
        TInplaceEdit3D *editor = g->InplaceEditor();
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        g->FocusCell(col == 7 ? 1 : col + 1, 1);
    };
    struct Case
    {
        int col;
        const char *typed;
        // %1 stands for the caption of the column, read from the grid when the message is
        // compared, so the test does not depend on that wording. Entries without %1 come back from
        // arg() with their text unchanged.
        const char *named;
        bool notNumber = false;
    } cases[] = {
        {2, "-1", "平日賃金の「%1」: -1"},
        {6, "-300", "「交通費」: -300"},
        {7, "-5", "平日賃金の「他手当」: -5"},
        // A cell holding text that is no number would be stored as no
        // amount at all.
        {3, "5-0", "平日賃金の「%1」: 5-0", true},
        {6, "1.2.3", "「交通費」: 1.2.3", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        m_responder->clear();
        screen->eInsertExecute();
        setField("Code", QStringLiteral("011"));
        setField("Name", QStringLiteral("新人"));
        typeWage(WageGridCell::Payday, 1, QStringLiteral("2024/05/01"));
        type(1, QStringLiteral("1000"));
        // Text that is no number is put straight into the cell and skips the editor's key
        // handling. The ASSERT below makes sure that either way the cell holds exactly the text
        // under test before the save is tried.
        if (c.notNumber)
            g->setCells(c.col, 1, QString::fromLatin1(c.typed));
        else
            type(c.col, QString::fromLatin1(c.typed));
        ASSERT_EQ(g->Cells(c.col, 1), QString::fromLatin1(c.typed));
        m_responder->answer(Dialogs::mrOk);
        EXPECT_FALSE(screen->SaveEmployee());
        const QString named = QString::fromUtf8(c.named).arg(g->GridColumns()->GetItem(c.col)->Caption());
        // The expected box is the reason, then the start date of the row, then the cell and its
        // content. For "-300" in column 6 the last line reads 適用開始日 2024/05/01 の「交通費」: -300.
        EXPECT_EQ(m_responder->lastText(),
            (c.notNumber ? QStringLiteral("賃金・手当には数値を入力してください。")
                         : QStringLiteral("賃金・手当にマイナスの金額は登録できません。"))
                + QStringLiteral("\n適用開始日 2024/05/01 の") + named);
        // The typed row stays for correction, with the cell in front; nothing is stored.
        EXPECT_EQ(emp().state(), DbState::Insert);
        EXPECT_EQ(g->Cells(1, 1), QStringLiteral("1000"));
        EXPECT_EQ(g->Cells(c.col, 1), QString::fromLatin1(c.typed));
        // The refused save moves the grid to the offending cell, so the user lands where the
        // correction is needed.
        EXPECT_EQ(g->Col(), c.col);
        EXPECT_EQ(count(QStringLiteral("Employee1"), QStringLiteral("011")), 0);
        EXPECT_EQ(count(QStringLiteral("Employee2"), QStringLiteral("011")), 0);
        screen->CancelEdits();
    }
}

TEST_F(EmployeeLedgerTest, SavingKeepsUnknownDatesAndRetiringStoresTheShownDay)
{
    emp().locate(QStringLiteral("Code"), QStringLiteral("004"));
    execWith(QStringLiteral("UPDATE Employee1 SET EntranceDay = NULL, LeavingDay = NULL WHERE Code='004'"), {});
    emp().refresh();
    // Only the telephone number is edited. A date box always shows some day, even for a NULL
    // column, so a save that copied the boxes into the record would invent a birthday and a
    // leaving day here.
    setField("Tel", QStringLiteral("0120"));
    ASSERT_TRUE(screen->SaveEmployee());
    EXPECT_TRUE(stored(QStringLiteral("SELECT Birthday FROM Employee1 WHERE Code='004'")).isNull());
    EXPECT_TRUE(stored(QStringLiteral("SELECT LeavingDay FROM Employee1 WHERE Code='004'")).isNull());
    EXPECT_EQ(stored(QStringLiteral("SELECT Tel FROM Employee1 WHERE Code='004'")).toString(), QStringLiteral("0120"));

    // Button 2 of the group is the 退職 choice. It opens the leaving date box, and the day shown
    // there, today, is stored although nobody touched the box.
    screen->DBRadioGroup1->button(2)->click();
    EXPECT_TRUE(screen->DateTimePicker4->isEnabled());
    ASSERT_TRUE(screen->SaveEmployee());
    EXPECT_EQ(
        stored(QStringLiteral("SELECT RetiCls FROM Employee1 WHERE Code='004'")).toString(), QStringLiteral("退職"));
    EXPECT_EQ(stored(QStringLiteral("SELECT LeavingDay FROM Employee1 WHERE Code='004'")).toString(),
        QStringLiteral("2024-05-20"));
    // A picked date is written.
    screen->DateTimePicker2->setDate(QDate(1999, 9, 9));
    EXPECT_EQ(emp().state(), DbState::Edit);
    ASSERT_TRUE(screen->SaveEmployee());
    EXPECT_EQ(stored(QStringLiteral("SELECT Birthday FROM Employee1 WHERE Code='004'")).toString(),
        QStringLiteral("1999-09-09"));
}

TEST_F(EmployeeLedgerTest, PendingEditQuestion)
{
    emp().locate(QStringLiteral("Code"), QStringLiteral("002"));
    // No: the edit is dropped and the move goes ahead.
    setField("Tel", QStringLiteral("111"));
    // A marker text, so that the empty panel checked below proves the move cleared it.
    fmAMain->setPanelText(6, QStringLiteral("x"));
    m_responder->answer(Dialogs::mrNo);
    // The argument chooses the direction, as the results show for the list in code order: 3 goes
    // from 002 to the next one, 003; 2 goes back to 002; 4 goes to the last, 004.
    screen->eFirstExecute(3);
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("編集中のデータを登録しますか？"));
    EXPECT_EQ(field("Code"), QStringLiteral("003"));
    EXPECT_EQ(panel(6), QString());
    EXPECT_EQ(
        stored(QStringLiteral("SELECT Tel FROM Employee1 WHERE Code='002'")).toString(), QStringLiteral("03-1111-002"));
    // Yes saves.
    setField("Tel", QStringLiteral("222"));
    // With Yes the save comes before the move. The new number must be found under 003, the
    // employee being left, and not under 002, the one arrived at.
    m_responder->answer(Dialogs::mrYes);
    screen->eFirstExecute(2);
    EXPECT_EQ(field("Code"), QStringLiteral("002"));
    EXPECT_EQ(stored(QStringLiteral("SELECT Tel FROM Employee1 WHERE Code='003'")).toString(), QStringLiteral("222"));
    // AutoPost saves without asking.
    IniSettings->writeBool(QStringLiteral("Display"), QStringLiteral("AutoPost"), true);
    setField("Tel", QStringLiteral("333"));
    // The earlier questions are cleared away, so an empty list of shown texts means that AutoPost
    // really asked nothing.
    m_responder->clear();
    screen->eFirstExecute(4);
    EXPECT_TRUE(m_responder->shownTexts().isEmpty());
    EXPECT_EQ(stored(QStringLiteral("SELECT Tel FROM Employee1 WHERE Code='002'")).toString(), QStringLiteral("333"));
    EXPECT_EQ(field("Code"), QStringLiteral("004"));
}

TEST_F(EmployeeLedgerTest, AnotherPcsLockOrChangeStopsTheEdit)
{
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));
    {
        // A live query on the second connection stands in for the other PC. Its edit() takes hold
        // of the row, and that is what makes this screen's Edit() fail with the "being edited"
        // message.
        DbQuery other(m_otherDb.get());
        other.setRequestLive(true);
        other.setSqlText(QStringLiteral("SELECT * FROM Employee1 WHERE Code = '003'"));
        other.open();
        other.edit();
        EXPECT_FALSE(screen->dsEmployee->Edit());
        EXPECT_EQ(m_responder->lastText(), QStringLiteral("他のユーザーが編集中です。"));
        EXPECT_EQ(emp().state(), DbState::Browse);
        // The other PC now stores its change, so the row is free again but no longer matches what
        // this screen read. The second half of the test meets that situation.
        other.fieldByName(QStringLiteral("Tel"))->setAsString(QStringLiteral("999"));
        other.post();
    }
    // Answering No keeps the old display, and the edit is still refused. Editing on top of
    // outdated values would overwrite the other PC's number.
    m_responder->answer(Dialogs::mrNo);
    EXPECT_FALSE(screen->dsEmployee->Edit());
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？"));
    EXPECT_EQ(emp().state(), DbState::Browse);
}

// A row another PC removed while this PC's lock was away (lost with its
// connection): the save is refused in the program's words, never the
// engine's, which names the table.
TEST_F(EmployeeLedgerTest, ASaveOfARowAnotherPcRemovedIsRefusedInTheProgramsWords)
{
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));
    // The edit has to begin while the row still exists. Only then does the deletion below fall
    // between the start of the edit and its save.
    setField("Tel", QStringLiteral("555"));
    ASSERT_EQ(emp().state(), DbState::Edit);
    rawSql(QStringLiteral("DELETE FROM Employee1 WHERE Code='003'"));
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(screen->SaveEmployee());
    // One box only: the engine's own error must not appear beside the program's message. The check
    // uses startsWith, so details may follow the fixed sentence.
    ASSERT_EQ(m_responder->shownTexts().size(), 1);
    EXPECT_TRUE(m_responder->lastText().startsWith(
        QStringLiteral("他のユーザーによって修正あるいは削除されました。登録できませんでした。")))
        << m_responder->lastText().toStdString();
    EXPECT_EQ(count(QStringLiteral("Employee1"), QStringLiteral("003")), 0);
    screen->CancelEdits();
}

TEST_F(EmployeeLedgerTest, DeleteRemovesTheEmployeesRowsInOneTransaction)
{
    // Both employees get the same rows. 003 is deleted, while 002 serves as the control that would
    // show a DELETE without a proper condition on the code.
    for (const char *code : {"003", "002"}) {
        const QString c = QString::fromLatin1(code);
        execWith(QStringLiteral("INSERT INTO scheHope (Date, Code) VALUES ('2024-05-01', ?)"), {c});
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code) VALUES ('2024-05-01', ?)"), {c});
        execWith(QStringLiteral("INSERT INTO scheCard (Date, Code) VALUES ('2024-05-01', ?)"), {c});
        execWith(QStringLiteral("INSERT INTO schePaste (ShiftType, Code) VALUES (5, ?)"), {c});
    }
    // A second schePaste row of 003 with another ShiftType. The deletion takes only the rows of
    // type 5 from this table, so this one must still be there at the end.
    execWith(QStringLiteral("INSERT INTO schePaste (ShiftType, Code) VALUES (1, '003')"), {});
    // 003 has a wage row from SetUp. Giving 002 one as well lets the loop below expect a count of
    // 1 in every listed table.
    addWage(QStringLiteral("002"), QDate(2024, 1, 1), 900);
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));

    // While editing only the cancel question comes.
    setField("Tel", QStringLiteral("1"));
    m_responder->answer(Dialogs::mrYes);
    // With an edit pending, the call only offers to cancel it. Yes drops the edit and the call
    // still returns false, so the employee goes only with a second call and its own confirmation.
    EXPECT_FALSE(screen->DeleteEmployee());
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("編集中のデータをキャンセルしますか。"));
    EXPECT_EQ(emp().state(), DbState::Browse);
    EXPECT_EQ(count(QStringLiteral("Employee1"), QStringLiteral("003")), 1);

    m_responder->answer(Dialogs::mrYes);
    ASSERT_TRUE(screen->DeleteEmployee());
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("アクティブレコードを削除します。\r\n社員名： 佐藤 の希望・予定・実績の"
                       "データもすべて削除します。　よろしいですか？"));
    for (const char *table : {"Employee1", "Employee2", "scheHope", "scheSpec", "scheCard"}) {
        EXPECT_EQ(count(QString::fromLatin1(table), QStringLiteral("003")), 0) << table;
        EXPECT_EQ(count(QString::fromLatin1(table), QStringLiteral("002")), 1) << table;
    }
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM schePaste WHERE ShiftType = 5 AND Code = '003'")).toInt(), 0);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM schePaste WHERE ShiftType = 1 AND Code = '003'")).toInt(), 1);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM schePaste WHERE ShiftType = 5 AND Code = '002'")).toInt(), 1);
    EXPECT_EQ(emp().recordCount(), 3);
}

TEST_F(EmployeeLedgerTest, DeleteFailingInsideRollsEverythingBack)
{
    execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code) VALUES ('2024-05-01', '003')"), {});
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));
    // Another PC holds the employee's row: the last step fails.
    DbQuery other(m_otherDb.get());
    other.setRequestLive(true);
    other.setSqlText(QStringLiteral("SELECT * FROM Employee1 WHERE Code = '003'"));
    other.open();
    other.edit();
    // The confirmation is given, so the deletion does start. The counts below then show that rows
    // already removed inside the transaction came back when the employee's own row could not be
    // deleted.
    m_responder->answer(Dialogs::mrYes);
    EXPECT_FALSE(screen->DeleteEmployee());
    // The other connection lets go of the row before the tables are read back.
    other.cancel();
    EXPECT_EQ(count(QStringLiteral("scheSpec"), QStringLiteral("003")), 1);
    EXPECT_EQ(count(QStringLiteral("Employee2"), QStringLiteral("003")), 1);
    EXPECT_EQ(count(QStringLiteral("Employee1"), QStringLiteral("003")), 1);
}

// Her rows go under the edit locks of their tables: not while another PC
// edits one of them, and another PC that still lists her meets the deletion
// at its next lock of each, instead of saving rows for a code nobody holds.
TEST_F(EmployeeLedgerTest, DeleteGoesUnderTheLocksOfHerRowsTables)
{
    const QString changed
        = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");
    execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code) VALUES ('2024-05-01', '003')"), {});
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));
    // Notes the state of the lock rows as the other PC knows it now. A later TakeEditLock on that
    // side compares against this, so without it the deletion could not be recognised as a change
    // made since.
    NoteEveryLockBaseline(*m_otherLocks);
    ASSERT_TRUE(TakeEditLock(*m_otherLocks, QStringLiteral("scheSpec")));
    // Two answers for two boxes: Yes to the deletion question, then OK to the refusal. The lock on
    // scheSpec alone stops everything, so her ledger row stays too.
    m_responder->answer(Dialogs::mrYes);
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(screen->DeleteEmployee());
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("他のユーザーが編集中です。"));
    EXPECT_EQ(count(QStringLiteral("Employee1"), QStringLiteral("003")), 1);
    EXPECT_EQ(count(QStringLiteral("scheSpec"), QStringLiteral("003")), 1);
    ASSERT_TRUE(CancelEditLock(*m_otherLocks));

    m_responder->answer(Dialogs::mrYes);
    ASSERT_TRUE(screen->DeleteEmployee());
    EXPECT_EQ(count(QStringLiteral("scheSpec"), QStringLiteral("003")), 0);
    m_responder->clear();
    m_responder->answer(Dialogs::mrNo);
    // The other PC's lock is refused because the table changed after its baseline, and exactly one
    // question about refreshing is shown. Its answer was set to No above.
    EXPECT_FALSE(TakeEditLock(*m_otherLocks, QStringLiteral("scheSpec")));
    EXPECT_EQ(m_responder->shownTexts(), QStringList {changed});
    // All three lock rows have moved, although the test gave her a row in scheSpec only. The
    // deletion stamps each of these tables whether or not it held rows of hers.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Tablelist WHERE LockInt = 1 AND TableName IN "
                                    "('scheHope', 'scheSpec', 'scheCard')"))
                  .toInt(),
        3);
}

// Another PC saved wishes, or time cards (a time clock does at every punch),
// after this PC read the lock rows. The deletion writes back nothing it read:
// it removes every row of hers as stored now, the other PC's too, with no
// question about that save.
TEST_F(EmployeeLedgerTest, DeleteAfterAnotherPcSavedRemovesThatPcsRowsToo)
{
    // Each pass uses up an employee, because the deletion succeeds. The second case therefore
    // needs another code.
    const struct
    {
        const char *table;
        const char *code;
    } cases[] = {{"scheHope", "003"}, {"scheCard", "002"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        const QString code = QString::fromLatin1(c.code);
        ASSERT_TRUE(emp().locate(QStringLiteral("Code"), code));
        NoteEveryLockBaseline(*m_otherLocks);
        execWith(QStringLiteral("INSERT INTO %1 (Date, Code) VALUES ('2024-05-01', ?)").arg(table), {code});
        {
            // The other PC's save is imitated by its two effects: a new row in the table, and a
            // lock row stamped and committed from its connection. This PC's view of that lock is
            // now out of date, which must not stop the deletion.
            DbTransaction save(*m_otherDb);
            StampLockRows(*m_otherLocks, {table});
            save.commit(true);
        }
        m_responder->clear();
        m_responder->answer(Dialogs::mrYes);
        m_responder->answer(Dialogs::mrYes);
        ASSERT_TRUE(screen->DeleteEmployee()) << m_responder->shownTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(count(QStringLiteral("Employee1"), code), 0);
        EXPECT_EQ(count(table, code), 0);
    }
}

TEST_F(EmployeeLedgerTest, CopyInsertTakesTheRecordWithoutItsCard)
{
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));
    // The card is written by SQL behind the screen's back, so the query must be refreshed before
    // the copy. Otherwise the copy would have no card to leave out and the checks below would
    // prove nothing.
    execWith(QStringLiteral("UPDATE Employee1 SET CardType = 'FeliCa', CardUID = '0102' WHERE Code = '003'"), {});
    emp().refresh();
    screen->eAddcopyExecute();
    ASSERT_EQ(emp().state(), DbState::Insert);
    // isHidden() reports the label's own flag and does not depend on whether its parents are on
    // screen, which isVisible() would.
    EXPECT_FALSE(screen->NewCopyLabel->isHidden());
    EXPECT_EQ(field("Name"), QStringLiteral("佐藤"));
    EXPECT_EQ(field("CardUID"), QString());
    EXPECT_EQ(field("ID"), QString());
    EXPECT_EQ(screen->SalaryGrid->Cells(1, 1), QStringLiteral("1100"));
    // The code must be typed anew because it has to be unique. The rest of the copy, wage rows
    // included, can be saved as it stands, and the save gives it an ID of its own.
    setField("Code", QStringLiteral("013"));
    ASSERT_TRUE(screen->SaveEmployee());
    EXPECT_TRUE(screen->NewCopyLabel->isHidden());
    EXPECT_EQ(stored(QStringLiteral("SELECT Hourpay1 FROM Employee2 WHERE Code='013'")).toDouble(), 1100);
    EXPECT_TRUE(stored(QStringLiteral("SELECT CardUID FROM Employee1 WHERE Code='013'")).isNull());
    EXPECT_EQ(
        stored(QStringLiteral("SELECT Tel FROM Employee1 WHERE Code='013'")).toString(), QStringLiteral("03-1111-003"));
    EXPECT_NE(stored(QStringLiteral("SELECT ID FROM Employee1 WHERE Code='013'")),
        stored(QStringLiteral("SELECT ID FROM Employee1 WHERE Code='003'")));
}

TEST_F(EmployeeLedgerTest, AnotherEmployeeShowsNoneOfThePreviousWages)
{
    addWage(QStringLiteral("003"), QDate(2024, 5, 1), 1200);
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));
    // Three rows are the header and two wage periods. 002 has none, so its grid shrinks to the
    // header and one empty line.
    EXPECT_EQ(screen->SalaryGrid->RowCount(), 3);
    emp().locate(QStringLiteral("Code"), QStringLiteral("002"));
    EXPECT_EQ(screen->SalaryGrid->RowCount(), 2);
    // Adding a row makes the grid grow again. If shrinking had only hidden the old cells, the
    // texts of 003 would reappear here under 002, so every cell is checked.
    screen->ePayInsertExecute();
    for (int r = 1; r < screen->SalaryGrid->RowCount(); ++r)
        for (int c = 0; c < WageGridCell::Count; ++c)
            EXPECT_TRUE(screen->SalaryGrid->Cells(c, r).isEmpty()) << c << "," << r;
    // Row commands: clear enters edit, add does not.
    EXPECT_EQ(emp().state(), DbState::Browse);
    screen->SalaryGrid->setRow(1);
    screen->ePayClearExecute();
    EXPECT_EQ(emp().state(), DbState::Edit);
    screen->CancelEdits();
    // The conversion's 代入 enters edit and copies the result.
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));
    screen->SalaryGrid->setRow(1);
    screen->PayKansanGrid->setCells(1, 0, QStringLiteral("200000"));
    // Column 1 of the conversion is the monthly salary, 3 the days and 5 the daily result: 200000
    // / 22 = 9090.9, shown as 9091. SetEditText acts like typing and triggers the calculation. The
    // days also go to the wage row, still without starting an edit.
    screen->PayKansanGrid->SetEditText(3, 0, QStringLiteral("22"));
    EXPECT_EQ(screen->PayKansanGrid->Cells(5, 0), QStringLiteral("9091"));
    EXPECT_EQ(screen->SalaryGrid->Cells(WageGridCell::SalaryDays, 1), QStringLiteral("22"));
    EXPECT_EQ(emp().state(), DbState::Browse);
    screen->SpeedButton1Click();
    EXPECT_EQ(emp().state(), DbState::Edit);
    EXPECT_EQ(screen->SalaryGrid->Cells(WageGridCell::DailyWage, 1), QStringLiteral("9091"));
    // The save writes the wage grid as it stands. The 22 days that were put there before the edit
    // began are therefore stored together with the 9091.
    ASSERT_TRUE(screen->SaveEmployee());
    EXPECT_EQ(
        stored(QStringLiteral("SELECT Numday FROM Employee2 WHERE Code='003' AND Payday='2024-04-01'")).toInt(), 22);
    EXPECT_EQ(stored(QStringLiteral("SELECT Dailywag FROM Employee2 WHERE Code='003' AND Payday='2024-04-01'")).toInt(),
        9091);
}

TEST_F(EmployeeLedgerTest, PhotoIsFittedStoredAndCleared)
{
    QTemporaryDir dir;
    // The picture is scaled to fit 150 by 150 and keeps its proportions. 300x150 is halved to
    // 150x75, and 100x200 is taken times 0.75 to 75x150, so one case is limited by the width and
    // the other by the height.
    struct Case
    {
        int w, h, storedW, storedH;
    } cases[] = {{300, 150, 150, 75}, {100, 200, 75, 150}};
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));
    for (const Case &c : cases) {
        QImage image(c.w, c.h, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString file = dir.filePath(QStringLiteral("p%1.jpg").arg(c.w));
        ASSERT_TRUE(image.save(file, "JPG"));
        m_responder->answerFile(file);
        screen->Button1Click();
        QImage back;
        // The photo is a JPG on disk but is held in the record as BMP. It is read back from the
        // field of the open edit, before anything is saved.
        ASSERT_TRUE(back.loadFromData(emp().fieldByName(QStringLiteral("Image"))->asBytes(), "BMP"));
        EXPECT_EQ(back.size(), QSize(c.storedW, c.storedH));
        EXPECT_FALSE(screen->Image1->pixmap().isNull());
    }
    ASSERT_TRUE(screen->SaveEmployee());
    const QString bad = dir.filePath(QStringLiteral("bad.jpg"));
    {
        // The inner block closes the file, which flushes its content to disk before the screen
        // tries to load it. The name ends in .jpg, so only the content can give it away.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    m_responder->answerFile(bad);
    screen->Button1Click();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("読込不可能な画像データです。*.Jpg,*.Bmpデータのみ読込可能です"));
    // A file that cannot be read starts no edit and leaves the photo saved before in place.
    EXPECT_EQ(emp().state(), DbState::Browse);
    EXPECT_FALSE(emp().fieldByName(QStringLiteral("Image"))->isNull());
    screen->Button2Click();
    EXPECT_TRUE(emp().fieldByName(QStringLiteral("Image"))->isNull());
    EXPECT_TRUE(screen->Image1->pixmap().isNull());
}

TEST_F(EmployeeLedgerTest, PostalCodeFillsTheAddress)
{
    execWith(QStringLiteral("INSERT INTO clsZipDic (ZipCode, Address0, Address1, Address2) VALUES "
                            "('1000001', '東京都', '千代田区', '千代田')"),
        {});
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));
    screen->DBEdit13Enter();
    // The dictionary holds seven digits without a hyphen, so the lookup has to drop the one typed
    // here. Address1 of the record then receives the dictionary's Address1 and Address2 joined
    // together.
    setField("ZipCode", QStringLiteral("100-0001"));
    screen->DBEdit13Exit();
    EXPECT_EQ(field("Address0"), QStringLiteral("東京都"));
    EXPECT_EQ(field("Address1"), QStringLiteral("千代田区千代田"));
    EXPECT_TRUE(m_responder->shownTexts().isEmpty());
    // An unchanged code looks nothing up; a changed one asks before overwriting.
    setField("Address1", QStringLiteral("別"));
    screen->DBEdit13Enter();
    screen->DBEdit13Exit();
    EXPECT_EQ(field("Address1"), QStringLiteral("別"));
    screen->DBEdit13Enter();
    // The same postal code without its hyphen counts as changed, because the text differs from
    // what the box held on entry. The lookup runs again, finds the address edited by hand and
    // asks.
    setField("ZipCode", QStringLiteral("1000001"));
    m_responder->answer(Dialogs::mrNo);
    screen->DBEdit13Exit();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("住所を上書きしてよろしいですか？"));
    EXPECT_EQ(field("Address1"), QStringLiteral("別"));

    // Focus lost to another window or to the box's own menu is no leaving of
    // the box: the code is looked up only when the user moves on.
    execWith(QStringLiteral("INSERT INTO clsZipDic (ZipCode, Address0, Address1, Address2) VALUES "
                            "('0600001', '北海道', '札幌市中央区', '北一条西')"),
        {});
    setField("Address1", QString());
    // From here real focus events are sent instead of calling the handlers, because the reason for
    // the focus change is what decides and only an event carries it.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(screen->DBEdit13, &in);
    setField("ZipCode", QStringLiteral("0600001"));
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent away(QEvent::FocusOut, reason);
        QApplication::sendEvent(screen->DBEdit13, &away);
        QFocusEvent back(QEvent::FocusIn, reason);
        // Coming back must not count as a fresh entry either. If the box remembered 0600001 as its
        // starting value here, the Tab below would see no change and the address would stay empty.
        QApplication::sendEvent(screen->DBEdit13, &back);
        EXPECT_EQ(field("Address1"), QString()) << reason;
    }
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(screen->DBEdit13, &out);
    EXPECT_EQ(field("Address1"), QStringLiteral("札幌市中央区北一条西"));
}

TEST_F(EmployeeLedgerTest, KeyFiltersAndPasswordUnmask)
{
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));
    screen->DBEdit23->setFocus();
    // The telephone box drops letters and keeps digits and the hyphen, so a1-b2 arrives as 1-2.
    // The check looks at the end of the text because the box may already hold a number.
    QTest::keyClicks(screen->DBEdit23, QStringLiteral("a1-b2"));
    EXPECT_TRUE(screen->DBEdit23->text().endsWith(QStringLiteral("1-2")));
    screen->CancelEdits();

    execWith(QStringLiteral("UPDATE BasicInf SET Password = 'pw'"), {});
    // The password was written by SQL, so the data module must read it again and the screen must
    // be shown again before the field starts out masked and closed.
    dm1->tbBasicInf->refresh();
    show();
    EXPECT_EQ(screen->DBEdit7->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(screen->DBEdit7->isEnabled());
    const auto typing = [](const QString &text) {
        // Builds the handler that plays the user in the password dialog. The text is captured by
        // value, since the handler runs only later, when the dialog opens.
        return [text](QDialog *d) {
            d->findChild<QLineEdit *>()->setText(text);
            return int(QDialog::Accepted);
        };
    };
    m_responder->answerDialog(typing(QStringLiteral("wrong")));
    screen->LabelBtn2Click();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("パスワードが一致しません。"));
    EXPECT_EQ(screen->DBEdit7->echoMode(), QLineEdit::Password);
    m_responder->answerDialog(typing(QStringLiteral("pw")));
    screen->LabelBtn2Click();
    EXPECT_EQ(screen->DBEdit7->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(screen->DBEdit7->isEnabled());
}

TEST_F(EmployeeLedgerTest, ListColoursAndMovingInTheListResolveTheEdit)
{
    TDBGridEx *grid = screen->DBGridEx1;
    const TColumn column;
    struct Case
    {
        int row;
        bool selected;
        QColor font;
    } cases[] = {
        {0, false, QColor(255, 0, 0)}, {0, true, QColor(255, 147, 147)}, {2, false, QColor()}, // 退職, 在職
    };
    for (const Case &c : cases) {
        TDBGridCellColors colors;
        // The paint handler is called directly with empty colours, so whatever is set afterwards
        // came from it. Row 0 is 001, who is retired, and row 2 is 003. A default QColor means the
        // handler left the font alone.
        grid->OnDrawColumnCell(grid, c.row, 10, column, c.selected, colors);
        EXPECT_EQ(colors.Font, c.font) << c.row << c.selected;
    }
    execWith(QStringLiteral("UPDATE Employee1 SET RetiCls = '休職' WHERE Code = '003'"), {});
    emp().refresh();
    TDBGridCellColors leave;
    grid->OnDrawColumnCell(grid, 2, 10, column, false, leave);
    EXPECT_EQ(leave.Font, QColor(0, 128, 0));

    // Clicking another employee while editing asks first; No drops the edit.
    emp().locate(QStringLiteral("Code"), QStringLiteral("002"));
    setField("Tel", QStringLiteral("555"));
    m_responder->answer(Dialogs::mrNo);
    // Row 3 is 004. Setting the model index moves in the list as a click does, and the pending
    // edit of 002 has to be settled before the query may follow.
    grid->setCurrentIndex(grid->model()->index(3, 0));
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("編集中のデータを登録しますか？"));
    EXPECT_EQ(emp().state(), DbState::Browse);
    EXPECT_EQ(field("Code"), QStringLiteral("004"));
    EXPECT_EQ(
        stored(QStringLiteral("SELECT Tel FROM Employee1 WHERE Code='002'")).toString(), QStringLiteral("03-1111-002"));
    // A copy being inserted is painted in the copy colour.
    screen->eAddcopyExecute();
    TDBGridCellColors copy;
    grid->OnDrawColumnCell(grid, 0, 1, column, true, copy);
    EXPECT_EQ(copy.Brush, QColor(255, 202, 149));
    screen->CancelEdits();
    EXPECT_TRUE(screen->NewCopyLabel->isHidden());
}

TEST_F(EmployeeLedgerTest, SearchCancelAndCodeKeys)
{
    // The search dialog's choice becomes the current employee.
    m_responder->answerDialog([](QDialog *dialog) {
        // The handler gets whatever dialog opens. If it is not the search dialog it is rejected,
        // so the test fails on the check of the code and not on a null pointer.
        auto *search = qobject_cast<TfmSearch *>(dialog);
        if (!search)
            return int(QDialog::Rejected);
        search->LabeledEdit2->setText(QStringLiteral("阿部"));
        // Button1 runs the search for the typed name, the first hit is chosen, and OK closes the
        // dialog with that choice. The global pointer must be null again afterwards.
        search->Button1->click();
        search->DBLookupListBox1->setCurrentItem(search->DBLookupListBox1->topLevelItem(0));
        search->OK_Btn->click();
        return search->result();
    });
    screen->eSearchExecute();
    EXPECT_EQ(field("Code"), QStringLiteral("002"));
    EXPECT_EQ(fmSearch, nullptr);

    // Cancel puts the pickers and the photo back from the database.
    screen->DateTimePicker2->setDate(QDate(2001, 1, 1));
    screen->Button2Click();
    ASSERT_EQ(emp().state(), DbState::Edit);
    screen->CancelEdits();
    EXPECT_EQ(screen->DateTimePicker2->date(), QDate(2000, 3, 3));
    EXPECT_EQ(stored(QStringLiteral("SELECT Birthday FROM Employee1 WHERE Code='002'")).toString(),
        QStringLiteral("2000-03-03"));

    // A code takes single-byte letters and digits only.
    screen->eInsertExecute();
    screen->DBEdit1->setFocus();
    QTest::keyClicks(screen->DBEdit1, QStringLiteral("a-1"));
    // A double-byte character typed as a key is dropped too.
    QKeyEvent wide(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("あ"));
    QApplication::sendEvent(screen->DBEdit1, &wide);
    // The three inputs add up to a1B2: the hyphen, the double-byte character and the underscore
    // are dropped, and upper and lower case are kept. The record's field must hold the same text
    // as the box.
    QTest::keyClicks(screen->DBEdit1, QStringLiteral("B_2"));
    EXPECT_EQ(screen->DBEdit1->text(), QStringLiteral("a1B2"));
    EXPECT_EQ(field("Code"), QStringLiteral("a1B2"));
    screen->CancelEdits();
}

TEST_F(EmployeeLedgerTest, ConversionFollowsTheWageRowReachedByKeyboard)
{
    addWage(QStringLiteral("003"), QDate(2024, 5, 1), 1200);
    execWith(QStringLiteral("UPDATE Employee2 SET Salary = 200000, Numday = 22 WHERE Code = '003' AND Payday = ?"),
        {QDate(2024, 4, 1)});
    execWith(QStringLiteral("UPDATE Employee2 SET Salary = 150000, Numday = 20 WHERE Code = '003' AND Payday = ?"),
        {QDate(2024, 5, 1)});
    // The salaries were written by SQL after the grid was filled. Going to another employee and
    // back makes the screen load the wage rows again.
    emp().locate(QStringLiteral("Code"), QStringLiteral("002"));
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));
    TStrGridEx *g = screen->SalaryGrid;
    ASSERT_EQ(g->RowCount(), 3);
    EXPECT_EQ(screen->PayKansanGrid->Cells(5, 0), QStringLiteral("9091"));
    g->setFocus();
    g->FocusCell(1, 1, true);
    // The conversion line must follow the row reached with the arrow key, not only one that was
    // clicked. For the second row it shows 150000 / 20 = 7500.
    QTest::keyClick(g, Qt::Key_Down);
    ASSERT_EQ(g->Row(), 2);
    EXPECT_EQ(screen->PayKansanGrid->Cells(1, 0), QStringLiteral("150000"));
    EXPECT_EQ(screen->PayKansanGrid->Cells(5, 0), QStringLiteral("7500"));
    // An input now belongs to the second row and leaves the first as stored.
    screen->PayKansanGrid->SetEditText(3, 0, QStringLiteral("25"));
    EXPECT_EQ(g->Cells(WageGridCell::Salary, 2), QStringLiteral("150000"));
    EXPECT_EQ(g->Cells(WageGridCell::SalaryDays, 2), QStringLiteral("25"));
    EXPECT_EQ(g->Cells(WageGridCell::SalaryDays, 1), QStringLiteral("22"));
    // Back on the first row the result is again 200000 / 22 = 9091, so the 25 days typed for the
    // second row changed neither the first row nor its conversion.
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(screen->PayKansanGrid->Cells(5, 0), QStringLiteral("9091"));
}

TEST_F(EmployeeLedgerTest, RestoringTheMinimizedWindowKeepsTheRecordAndItsEdit)
{
    fmAMain->show();
    fmAMain->eMtEmployeeExecute();
    QApplication::processEvents();
    ASSERT_TRUE(screen->isVisible());
    // The main window shows the shop it opens itself; any record past the
    // first will do.
    emp().last();
    const QString code = field("Code");
    // Past the first record, a reload that jumped back to the top would be noticed. On the first
    // record it would look the same as staying put.
    ASSERT_GT(emp().recNo(), 1);
    setField("Tel", QStringLiteral("555"));
    m_responder->clear();
    fmAMain->showMinimized();
    QApplication::processEvents();
    fmAMain->showNormal();
    QApplication::processEvents();
    EXPECT_TRUE(m_responder->shownTexts().isEmpty());
    EXPECT_EQ(emp().state(), DbState::Edit);
    EXPECT_EQ(field("Code"), code);
    EXPECT_EQ(field("Tel"), QStringLiteral("555"));
}

TEST_F(EmployeeLedgerTest, RetiringUnderTheFilterStoresTheWagesUnderTheEmployeesOwnId)
{
    screen->CheckBox1->setChecked(true);
    screen->ApplyRetiredFilter();
    // Counts the employee's wage rows that carry the same ID as the ledger row of that code. A
    // wage row saved under somebody else's ID would give 0.
    const QString sameId = QStringLiteral(
        "SELECT COUNT(*) FROM Employee2 e2, Employee1 e1 WHERE e1.Code = e2.Code AND e1.ID = e2.ID AND e1.Code = ?");
    // An employee retired and saved leaves the list shown.
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));
    setField("RetiCls", QStringLiteral("退職"));
    ASSERT_TRUE(screen->SaveEmployee());
    // After the save the filter no longer lists 003, so the query stands on another employee.
    // Taking the ID for the wage rows from the current record at that point would give them that
    // person's ID.
    EXPECT_NE(field("Code"), QStringLiteral("003"));
    EXPECT_EQ(stored(sameId, {QStringLiteral("003")}).toInt(), 1);
    // So does a new one entered as retired.
    screen->eInsertExecute();
    setField("Code", QStringLiteral("020"));
    setField("Name", QStringLiteral("辞"));
    setField("RetiCls", QStringLiteral("退職"));
    typeWage(WageGridCell::Payday, 1, QStringLiteral("2024/05/01"));
    typeWage(1, 1, QStringLiteral("1000"));
    // This row is never listed under the filter, and its ID exists only from the save on. The save
    // must still find the right ID for the wage row.
    ASSERT_TRUE(screen->SaveEmployee());
    EXPECT_EQ(stored(sameId, {QStringLiteral("020")}).toInt(), 1);
}

TEST_F(EmployeeLedgerTest, SaveFailingAfterTheRecordRollsBackAndKeepsTheEdit)
{
    emp().locate(QStringLiteral("Code"), QStringLiteral("003"));
    setField("Name", QStringLiteral("佐藤花子"));
    typeWage(1, 1, QStringLiteral("1250"));
    // Gives the SQL that makes every INSERT into Employee2 fail with "disk full", and the SQL that
    // takes it away again. The employee record itself can still be written, so the failure strikes
    // in the middle of the save.
    const InjectedFailure failure = injectedFailure(QStringLiteral("refuse"), QStringLiteral("INSERT"),
        QStringLiteral("Employee2"), QString(), QStringLiteral("disk full"));
    rawSql(failure.create);
    m_responder->clear();
    EXPECT_FALSE(screen->SaveEmployee());
    EXPECT_FALSE(m_responder->shownTexts().isEmpty());
    // Neither the record nor the wage history is written, and nothing the
    // user typed is lost: the next register may store it.
    EXPECT_EQ(stored(QStringLiteral("SELECT Name FROM Employee1 WHERE Code='003'")).toString(), QStringLiteral("佐藤"));
    EXPECT_EQ(stored(QStringLiteral("SELECT Hourpay1 FROM Employee2 WHERE Code='003'")).toInt(), 1100);
    EXPECT_EQ(count(QStringLiteral("Employee2"), QStringLiteral("003")), 1);
    EXPECT_NE(emp().state(), DbState::Browse);
    EXPECT_EQ(field("Name"), QStringLiteral("佐藤花子"));
    EXPECT_EQ(screen->SalaryGrid->Cells(1, 1), QStringLiteral("1250"));
    // Once the fault is gone the same edit is stored.
    rawSql(failure.drop);
    // No typing happens between the two saves. Whatever the failed one had changed in the open
    // edit or the grid would show up here as a refused or incomplete save.
    EXPECT_TRUE(screen->SaveEmployee());
    EXPECT_EQ(
        stored(QStringLiteral("SELECT Name FROM Employee1 WHERE Code='003'")).toString(), QStringLiteral("佐藤花子"));
    EXPECT_EQ(stored(QStringLiteral("SELECT Hourpay1 FROM Employee2 WHERE Code='003'")).toInt(), 1250);
}

// A 退職日 saved with wished shifts, plans or time cards without punches
// after it: the user is told how many and may remove them with the save;
// those up to the day stay.
TEST_F(EmployeeLedgerTest, RetiringWithRowsAfterTheDayOffersToRemoveThem)
{
    for (int d = 12; d <= 16; ++d)
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime) VALUES (?, '002', '遅', 8)"),
            {QDate(2024, 5, d)});
    // These cards hold a vacation and no punch. A punch after the leaving day would refuse the
    // save instead of leading to the question.
    for (int d : {13, 15})
        execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, Vacation) VALUES (?, '002', '有休')"),
            {QDate(2024, 5, d)});
    for (int d : {12, 14, 16})
        execWith(
            QStringLiteral("INSERT INTO scheHope (Code, Date, Shift) VALUES ('002', ?, '早')"), {QDate(2024, 5, d)});
    // No has to come first, because Yes removes the rows that both passes count. No saves the
    // leaving day as well and leaves every row in place.
    for (const int answer : {int(Dialogs::mrNo), int(Dialogs::mrYes)}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(emp().locate(QStringLiteral("Code"), QStringLiteral("002")));
        screen->DBRadioGroup1->button(2)->click();
        screen->DateTimePicker4->setDate(QDate(2024, 5, 13));
        m_responder->clear();
        m_responder->answer(answer);
        ASSERT_TRUE(screen->SaveEmployee());
        EXPECT_EQ(stored(QStringLiteral("SELECT LeavingDay FROM Employee1 WHERE Code='002'")).toString(),
            QStringLiteral("2024-05-13"));
        ASSERT_EQ(m_responder->shown().size(), 1);
        // With the day on the 13th, the plans of the 14th, 15th and 16th are later (3), the card
        // of the 15th (1) and the wishes of the 14th and 16th (2). Rows on the 13th itself do not
        // count, so after Yes the plans of the 12th and 13th remain.
        EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral(
            "退職日 2024/05/13 より後の日に、予定シフトが 3 件、タイムカードが 1 件、希望シフトが 2 件あります。")))
            << m_responder->lastText().toStdString();
        const bool removed = answer == Dialogs::mrYes;
        EXPECT_EQ(count(QStringLiteral("scheSpec"), QStringLiteral("002")), removed ? 2 : 5);
        EXPECT_EQ(count(QStringLiteral("scheCard"), QStringLiteral("002")), removed ? 1 : 2);
        EXPECT_EQ(count(QStringLiteral("scheHope"), QStringLiteral("002")), removed ? 1 : 3);
    }
    // Nothing after the day: no question.
    ASSERT_TRUE(emp().locate(QStringLiteral("Code"), QStringLiteral("002")));
    setField("Tel", QStringLiteral("0120"));
    m_responder->clear();
    ASSERT_TRUE(screen->SaveEmployee());
    EXPECT_TRUE(m_responder->shown().isEmpty());
}

// The removal goes under the edit locks of the wished shifts, the plans and
// the time cards, and with the save of the ledger row: while another PC
// edits the plans both are refused, the typed values stay and the box says
// why; once the other PC is done, the same register does both.
TEST_F(EmployeeLedgerTest, RetiringIsRefusedWithItsRemovalWhileAnotherPcEditsThePlans)
{
    for (int d : {12, 14})
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime) VALUES (?, '002', '遅', 8)"),
            {QDate(2024, 5, d)});
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, Vacation) VALUES ('2024-05-15', '002', '有休')"), {});
    NoteEveryLockBaseline(*m_otherLocks);
    ASSERT_TRUE(TakeEditLock(*m_otherLocks, QStringLiteral("scheSpec")));
    ASSERT_TRUE(emp().locate(QStringLiteral("Code"), QStringLiteral("002")));
    screen->DBRadioGroup1->button(2)->click();
    screen->DateTimePicker4->setDate(QDate(2024, 5, 13));
    setField("Tel", QStringLiteral("0120"));
    m_responder->clear();
    // Yes answers the offer to remove the later rows, and OK closes the refusal that follows,
    // hence the two boxes expected below.
    m_responder->answer(Dialogs::mrYes);
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(screen->SaveEmployee());
    ASSERT_EQ(m_responder->shown().size(), 2);
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("使用中：予定シフト")))
        << m_responder->lastText().toStdString();
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("入力した内容はそのまま残っています。")));
    const auto storedRow = [this] {
        // Status and number are joined into one text, so a single comparison shows whether either
        // was saved. COALESCE is needed because joining with NULL would make the whole result
        // NULL.
        return stored(QStringLiteral("SELECT RetiCls || '/' || COALESCE(Tel, '') FROM Employee1 WHERE Code='002'"))
            .toString();
    };
    EXPECT_EQ(storedRow(), QStringLiteral("在職/03-1111-002"));
    EXPECT_EQ(count(QStringLiteral("scheSpec"), QStringLiteral("002")), 2);
    // Nobody holds the time cards, yet the card of the 15th stays as well. The removal is done for
    // all the tables or for none.
    EXPECT_EQ(count(QStringLiteral("scheCard"), QStringLiteral("002")), 1);
    EXPECT_EQ(emp().state(), DbState::Edit);
    EXPECT_EQ(field("RetiCls"), QStringLiteral("退職"));
    EXPECT_EQ(field("Tel"), QStringLiteral("0120"));

    m_otherLocks->cancel();
    m_responder->clear();
    m_responder->answer(Dialogs::mrYes);
    ASSERT_TRUE(screen->SaveEmployee());
    EXPECT_EQ(storedRow(), QStringLiteral("退職/0120"));
    EXPECT_EQ(stored(QStringLiteral("SELECT LeavingDay FROM Employee1 WHERE Code='002'")).toString(),
        QStringLiteral("2024-05-13"));
    // The plan of the 12th lies before the leaving day and stays. That of the 14th and the card of
    // the 15th are gone.
    EXPECT_EQ(count(QStringLiteral("scheSpec"), QStringLiteral("002")), 1);
    EXPECT_EQ(count(QStringLiteral("scheCard"), QStringLiteral("002")), 0);
    // Every other PC meets the removal at its next lock of those tables.
    EXPECT_TRUE(otherMeetsASave(QStringLiteral("scheCard")));
}

// A new employee has no 退職日; choosing 退職 proposes today, or the last day
// with punches when that is later, whatever day the record held before.
TEST_F(EmployeeLedgerTest, ChoosingRetiredProposesTodayOrTheLastPunchedDay)
{
    screen->eInsertExecute();
    setField("Code", QStringLiteral("030"));
    setField("Name", QStringLiteral("新人"));
    ASSERT_TRUE(screen->SaveEmployee());
    EXPECT_TRUE(stored(QStringLiteral("SELECT LeavingDay FROM Employee1 WHERE Code='030'")).isNull());

    // 002 was registered with a 退職日 long ago; 003 punched after today.
    execWith(QStringLiteral("UPDATE Employee1 SET LeavingDay = '2024-04-01' WHERE Code IN ('002', '003')"), {});
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime) VALUES ('2024-05-22', '003', '9:00')"), {});
    // A vacation on the 25th, later than the punch on the 22nd. It has no punch time and must not
    // push the proposed day back.
    execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, Vacation) VALUES ('2024-05-25', '003', '有休')"), {});
    emp().refresh();
    const struct
    {
        const char *code;
        QDate proposed;
    } cases[] = {{"030", QDate(2024, 5, 20)}, {"002", QDate(2024, 5, 20)}, {"003", QDate(2024, 5, 22)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(emp().locate(QStringLiteral("Code"), QString::fromLatin1(c.code)));
        screen->DBRadioGroup1->button(2)->click();
        EXPECT_EQ(screen->DateTimePicker4->date(), c.proposed);
        EXPECT_EQ(emp().fieldByName(QStringLiteral("LeavingDay"))->asDate(), c.proposed);
        // The proposal is only part of the open edit. Dropping it leaves the stored days alone and
        // lets the next case move to its employee without a question.
        screen->CancelEdits();
    }
}

// A 退職日 before a day with punches is refused, naming the last such day:
// worked time is neither deleted nor hidden, and the typed values stay.
TEST_F(EmployeeLedgerTest, RetiringBeforeADayWithPunchesIsRefusedNamingTheDay)
{
    for (int d : {15, 16})
        execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime) VALUES (?, '002', '9:00', '17:00')"),
            {QDate(2024, 5, d)});
    execWith(
        QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime) VALUES ('2024-05-16', '002', '遅', 8)"),
        {});
    // Punches on the 15th and the 16th both lie after the 14th. The message must name the 16th,
    // the earliest day that would be accepted.
    EXPECT_FALSE(retireAndSave(QStringLiteral("002"), QDate(2024, 5, 14)));
    // One box only: the plan of the 16th is also after the day, but no removal is offered once
    // punches stand in the way.
    ASSERT_EQ(m_responder->shown().size(), 1);
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("2024/05/16 に打刻があります")))
        << m_responder->lastText().toStdString();
    EXPECT_EQ(
        stored(QStringLiteral("SELECT RetiCls FROM Employee1 WHERE Code='002'")).toString(), QStringLiteral("在職"));
    EXPECT_EQ(count(QStringLiteral("scheCard"), QStringLiteral("002")), 2);
    EXPECT_EQ(emp().state(), DbState::Edit);
    // The last day with punches is accepted, and nothing is after it.
    screen->DateTimePicker4->setDate(QDate(2024, 5, 16));
    m_responder->clear();
    ASSERT_TRUE(screen->SaveEmployee());
    EXPECT_TRUE(m_responder->shown().isEmpty());
    EXPECT_EQ(stored(QStringLiteral("SELECT LeavingDay FROM Employee1 WHERE Code='002'")).toString(),
        QStringLiteral("2024-05-16"));
    EXPECT_EQ(count(QStringLiteral("scheSpec"), QStringLiteral("002")), 1);
}

// A punch another PC stores while the save runs, after the save looked for
// punches, is met inside the save's transaction: the 退職日 is refused as if
// the punch had been there before, and nothing of the save is stored.
TEST_F(EmployeeLedgerTest, APunchStoredWhileTheSaveRunsRefusesTheLeavingDay)
{
    // The punch arrives when the save moves the time cards' lock, between
    // the save's own look for punches and its write of the 退職日.
    if (ServerDb::active())
        rawSql(QStringLiteral("CREATE FUNCTION punch() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.tablename = "
                              "'scheCard' THEN INSERT INTO engine.schecard (date, code, kstime) VALUES ('2024-05-16', "
                              "'002', '9:00') ON CONFLICT DO NOTHING; END IF; RETURN NEW; END $$;"
                              "CREATE TRIGGER punch AFTER UPDATE ON engine.tablelist FOR EACH ROW "
                              "EXECUTE FUNCTION punch()"));
    else
        rawSql(QStringLiteral("CREATE TRIGGER punch AFTER UPDATE ON Tablelist WHEN NEW.TableName='scheCard' "
                              "BEGIN INSERT OR IGNORE INTO scheCard (Date, Code, KSTime) VALUES ('2024-05-16', '002', "
                              "'9:00'); END"));
    // No punch of 002 is stored when the call begins, so the save's first look finds nothing. The
    // refusal can therefore come only from the second look, made after the lock row was moved and
    // the trigger had stored the punch of the 16th.
    EXPECT_FALSE(retireAndSave(QStringLiteral("002"), QDate(2024, 5, 14)));
    ASSERT_EQ(m_responder->shown().size(), 1) << m_responder->shownTexts().join(u'|').toStdString();
    EXPECT_TRUE(
        m_responder->lastText().contains(QStringLiteral("退職日 2024/05/14 より後の 2024/05/16 に打刻があります")))
        << m_responder->lastText().toStdString();
    EXPECT_EQ(
        stored(QStringLiteral("SELECT RetiCls FROM Employee1 WHERE Code='002'")).toString(), QStringLiteral("在職"));
    // The refusal from inside the transaction leaves the screen as an ordinary one does: the edit
    // stays open for another day to be chosen.
    EXPECT_EQ(emp().state(), DbState::Edit);
}

// A 退職日 saved without removing anything (いいえ to the removal, or no rows
// after it and so no question) moves the locks of the tables that show her
// days all the same: a screen open on another PC meets it at its next
// change and then shows her later days grey. A save that leaves her status
// and 退職日 as they were moves none.
TEST_F(EmployeeLedgerTest, ALeavingDaySavedWithoutRemovalIsMetByScreensOpenElsewhere)
{
    // One plan after the 13th gives 002 something to be asked about. 003 has no such rows and
    // covers the save that asks nothing.
    execWith(
        QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime) VALUES ('2024-05-14', '002', '遅', 8)"),
        {});
    const QStringList tables {QStringLiteral("scheSpec"), QStringLiteral("scheCard"), QStringLiteral("scheHope")};
    struct Case
    {
        QString code;
        bool asked;
    };
    for (const Case &c : {Case {QStringLiteral("002"), true}, Case {QStringLiteral("003"), false}}) {
        SCOPED_TRACE(c.code.toStdString());
        // The baseline is taken anew in each pass, so that what the other PC meets below was
        // caused by this save and not by the one before.
        NoteEveryLockBaseline(*m_otherLocks);
        ASSERT_TRUE(emp().locate(QStringLiteral("Code"), c.code));
        screen->DBRadioGroup1->button(2)->click();
        screen->DateTimePicker4->setDate(QDate(2024, 5, 13));
        m_responder->clear();
        m_responder->answer(Dialogs::mrNo);
        ASSERT_TRUE(screen->SaveEmployee());
        EXPECT_EQ(m_responder->shown().size(), c.asked ? 1 : 0);
        // The plan of 002 survives the No in its own pass, and the save of 003 does not touch it
        // either.
        EXPECT_EQ(count(QStringLiteral("scheSpec"), QStringLiteral("002")), 1);
        for (const QString &table : tables)
            EXPECT_TRUE(otherMeetsASave(table)) << table.toStdString();
    }
    // After a fresh baseline only the telephone number of 003, now retired, is changed. Moving the
    // locks for that would trouble other PCs with a change that alters nothing on their screens.
    NoteEveryLockBaseline(*m_otherLocks);
    ASSERT_TRUE(emp().locate(QStringLiteral("Code"), QStringLiteral("003")));
    setField("Tel", QStringLiteral("0120"));
    m_responder->clear();
    ASSERT_TRUE(screen->SaveEmployee());
    for (const QString &table : tables)
        EXPECT_FALSE(otherMeetsASave(table)) << table.toStdString();
}
