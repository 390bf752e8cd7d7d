/*
 * Checks the dialog that deletes past data up to a chosen day: the date ranges it shows, the rows
 * it removes, the question it asks and the cases in which it must leave everything alone. The
 * tests fill the dated tables with a few known days, queue answers for the message boxes, run the
 * dialog and then compare row counts or whole database dumps. Queuing comes first because the
 * boxes are answered while the delete button's handler is still running. A second lock table plays
 * another PC, and a separate SQLite connection plays another program reading the file.
 */
#include "MaintenanceTestSupport.h"
#include "support/ShopFixture.h"

#include "maintenance/udbClear.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace {

class PastDataDialogTest : public ShopFixture
{
protected:
    QString dbFile() const { return folder(QStringLiteral("shop/zavurad.db")); }

    // Rows on the 9th, 10th and 11th of May in every dated table, and two
    // patterns with their time bars.
    void fill()
    {
        // Three days around the 10th, so that deleting up to the 10th leaves one row of three in
        // each table and shows on which side the chosen day falls.
        for (int day = 9; day <= 11; ++day) {
            const QDate d(2024, 5, day);
            execWith(QStringLiteral("INSERT INTO Calendar (Date, Memo1) VALUES (?, ?)"), {d, QStringLiteral("行事")});
            execWith(QStringLiteral("INSERT INTO scheHope (Code, Date, Shift) VALUES (?, ?, ?)"),
                {QStringLiteral("001"), d, QStringLiteral("A")});
            execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift) VALUES (?, ?, ?)"),
                {d, QStringLiteral("001"), QStringLiteral("A")});
            execWith(QStringLiteral("INSERT INTO scheNinji (Dates, Section, AType) VALUES (?, ?, ?)"),
                {d, QStringLiteral("本社"), 1});
            execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime) VALUES (?, ?, ?)"),
                {d, QStringLiteral("001"), QStringLiteral("09:00")});
        }
        // Clears the patterns already there, so that IDs 1 and 2 are free and the last number of
        // counts() speaks of these two rows alone.
        exec(QStringLiteral("DELETE FROM clsPattern"));
        for (int id = 1; id <= 2; ++id)
            execWith(QStringLiteral("INSERT INTO clsPattern (ID, Name, worksch, Stime, Etime, Atime) "
                                    "VALUES (?, ?, ?, 9, 18, 8)"),
                {id, QStringLiteral("P%1").arg(id), QByteArray(120, '\2')});
    }

    // Rows left per table, in a fixed order.
    QString counts()
    {
        // Five row totals, then the number of patterns whose four time bar fields are all NULL.
        // Patterns are emptied rather than deleted, so that last number rises where the others
        // fall: right after fill() the text is "3 3 3 3 3 0".
        QStringList out;
        for (const char *sql : {"SELECT COUNT(*) FROM Calendar", "SELECT COUNT(*) FROM scheHope",
                 "SELECT COUNT(*) FROM scheSpec", "SELECT COUNT(*) FROM scheNinji", "SELECT COUNT(*) FROM scheCard",
                 "SELECT COUNT(*) FROM clsPattern WHERE worksch IS NULL AND Stime IS NULL AND Etime IS NULL AND "
                 "Atime IS NULL"})
            out << scalar(QString::fromLatin1(sql)).toString();
        return out.join(QLatin1Char(' '));
    }

    // "実行" with the boxes checked ("calendar hope planned card pattern")
    // and the day chosen; returns the dialog's result.
    int run(const QString &boxes, const QDate &day, TfmdbClear &dialog)
    {
        // Must come before the day is set, because it puts a starting day of its own into the date
        // field.
        dialog.FormShow();
        // Each box is set both ways, so a group missing from the text is unchecked whatever
        // FormShow() left there.
        dialog.CheckBox2->setChecked(boxes.contains(QLatin1String("calendar")));
        dialog.CheckBox3->setChecked(boxes.contains(QLatin1String("hope")));
        dialog.CheckBox4->setChecked(boxes.contains(QLatin1String("planned")));
        dialog.CheckBox5->setChecked(boxes.contains(QLatin1String("card")));
        dialog.CheckBox1->setChecked(boxes.contains(QLatin1String("pattern")));
        dialog.DateTimePicker1->setDate(day);
        // Returns once the boxes it raises are answered, so the caller has to queue those answers
        // before calling run().
        dialog.Button2Click();
        return dialog.result();
    }
};

TEST_F(PastDataDialogTest, RangesShowEachTablesFirstAndLastDayOrDashes)
{
    {
        TfmdbClear dialog;
        dialog.FormShow();
        for (const QLabel *panel : {dialog.Panel3, dialog.Panel4, dialog.Panel5, dialog.Panel6, dialog.Panel7,
                 dialog.Panel8, dialog.Panel9, dialog.Panel10})
            EXPECT_EQ(panel->text(), QStringLiteral("---"));
        // With no dated rows to go by, the starting day is the test's today, 2024/05/20.
        EXPECT_EQ(dialog.DateTimePicker1->date(), QDate(2024, 5, 20));
        EXPECT_EQ(dialog.DateTimePicker1->displayFormat(), QStringLiteral("yyyy/MM/dd"));
    }
    fill();
    // Added last but the earliest day of all: the first day shown must come from comparing dates,
    // not from the order of the rows.
    execWith(QStringLiteral("INSERT INTO Calendar (Date) VALUES (?)"), {QDate(2023, 12, 31)});
    TfmdbClear dialog;
    dialog.FormShow();
    EXPECT_EQ(dialog.Panel3->text(), QStringLiteral("2023/12/31"));
    EXPECT_EQ(dialog.Panel4->text(), QStringLiteral("2024/05/11"));
    // Still the 9th of May, although the calendar now starts in 2023: the ranges are kept apart
    // per table.
    EXPECT_EQ(dialog.Panel7->text(), QStringLiteral("2024/05/09"));
    EXPECT_EQ(dialog.Panel10->text(), QStringLiteral("2024/05/11"));
    // The calendar's last day, although today is later.
    EXPECT_EQ(dialog.DateTimePicker1->date(), QDate(2024, 5, 11));
}

TEST_F(PastDataDialogTest, ChosenGroupsAreDeletedUpToAndIncludingTheDay)
{
    fill();
    EXPECT_EQ(counts(), QStringLiteral("3 3 3 3 3 0"));
    // The cases run one after the other on the same rows, so each expected text includes what the
    // earlier cases removed. "planned" takes two tables from 3 to 1, "pattern" then turns only the
    // last 0 into 2, and the third case brings the remaining tables to 1.
    const struct
    {
        const char *boxes;
        const char *after;
    } cases[] = {
        {"planned", "3 3 1 1 3 0"},
        {"pattern", "3 3 1 1 3 2"},
        {"calendar hope card", "1 1 1 1 1 2"},
    };
    for (const auto &c : cases) {
        // Yes answers the question, OK the closing message; the order of the two calls is the
        // order of the boxes.
        m_responder->answer(Dialogs::mrYes);
        m_responder->answer(Dialogs::mrOk);
        TfmdbClear dialog;
        EXPECT_EQ(run(QString::fromLatin1(c.boxes), QDate(2024, 5, 10), dialog), QDialog::Accepted) << c.boxes;
        EXPECT_EQ(m_responder->lastText(), QStringLiteral("過去データを消去しました。"));
        EXPECT_EQ(counts(), QString::fromLatin1(c.after)) << c.boxes;
    }
    // The 10th itself is gone and the 11th is the earliest day left, so the chosen day counts as
    // part of the deletion.
    EXPECT_EQ(scalar(QStringLiteral("SELECT MIN(Date) FROM scheSpec")).toDate(), QDate(2024, 5, 11));
    EXPECT_EQ(scalar(QStringLiteral("SELECT MIN(Dates) FROM scheNinji")).toDate(), QDate(2024, 5, 11));
}

TEST_F(PastDataDialogTest, NothingChosenNoAnswerOrAFailureLeavesEveryRow)
{
    fill();
    // A full dump rather than counts(), so that a changed value or record id would show as well as
    // a missing row.
    const QStringList before = DumpFolderDatabase(folder(QStringLiteral("shop")));
    {
        m_responder->answer(Dialogs::mrOk);
        TfmdbClear dialog;
        // The 31st lies after every row filled in, so a deletion that went ahead by mistake would
        // empty the chosen tables and could not be missed.
        EXPECT_NE(run(QString(), QDate(2024, 5, 31), dialog), QDialog::Accepted);
        EXPECT_EQ(m_responder->lastText(), QStringLiteral("削除対象項目が選択されていません。"));
    }
    {
        // A single answer is enough: after No there is only the question itself, which is why
        // lastText() still ends with its closing words.
        m_responder->answer(Dialogs::mrNo);
        TfmdbClear dialog;
        EXPECT_NE(
            run(QStringLiteral("calendar hope planned card pattern"), QDate(2024, 5, 31), dialog), QDialog::Accepted);
        EXPECT_TRUE(m_responder->lastText().endsWith(QStringLiteral("よろしいですか？")));
    }
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), before), "");

    // A step fails half-way (the second table of the planned shifts is
    // gone): what the earlier statements deleted is undone.
    db().dropTable(QStringLiteral("scheNinji"));
    // A new baseline, since dropping the table already makes the dump differ from the first one.
    const QStringList withoutNinji = DumpFolderDatabase(folder(QStringLiteral("shop")));
    {
        m_responder->answer(Dialogs::mrYes);
        m_responder->answer(Dialogs::mrOk);
        TfmdbClear dialog;
        EXPECT_NE(run(QStringLiteral("calendar hope planned card"), QDate(2024, 5, 31), dialog), QDialog::Accepted);
        // The message has to name the missing table, which shows that the run got as far as that
        // statement and did not stop for some other reason.
        EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("scheNinji")));
        EXPECT_NE(m_responder->lastText(), QStringLiteral("過去データを消去しました。"));
        EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), withoutNinji), "");
        // A transaction left open would keep the undone state from being final and get in the way
        // of the next run.
        EXPECT_FALSE(db().inTransaction());
    }

    // Another program reading the file keeps the deletion from being
    // written: every row stays.
    if (ServerDb::active()) // the SQLite file's own locks
        return;
    // A plain SQLite connection beside the engine's, so its lock is a foreign one to the dialog.
    sqlite3 *reader = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(dbFile()).constData(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN alone locks nothing. The SELECT takes the read lock, and the open transaction holds it
    // after the statement has finished.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM Calendar;", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        m_responder->answer(Dialogs::mrYes);
        m_responder->answer(Dialogs::mrOk);
        TfmdbClear dialog;
        // The planned shifts are left out: scheNinji is gone by now, and its absence would make
        // the run fail before the reader's lock mattered.
        EXPECT_NE(run(QStringLiteral("calendar hope card pattern"), QDate(2024, 5, 31), dialog), QDialog::Accepted);
        EXPECT_NE(m_responder->lastText(), QStringLiteral("過去データを消去しました。"));
    }
    // The reader lets go before the dump is taken, and no further box appears, so lastText() below
    // is still the refusal.
    sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), withoutNinji), "");
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("使用中"))) << m_responder->lastText().toStdString();
}

// Each group is deleted under the edit lock of the screen that edits it:
// while another PC edits one, the deletion is refused in one box that names
// it and nothing is deleted; once done, every other PC meets the deletion at
// its next lock of those tables instead of saving the deleted rows back.
TEST_F(PastDataDialogTest, ADeletionTakesTheLocksOfItsTablesAndIsMetByTheOtherPcs)
{
    fill();
    const QStringList before = DumpFolderDatabase(folder(QStringLiteral("shop")));
    // Each group's lock, and the name it is told by.
    const QList<QPair<QString, QString>> locks {{QStringLiteral("Calendar"), QStringLiteral("カレンダー")},
        {QStringLiteral("scheHope"), QStringLiteral("希望シフト")},
        {QStringLiteral("scheSpec"), QStringLiteral("予定シフト")},
        {QStringLiteral("scheCard"), QStringLiteral("タイムカード")},
        {QStringLiteral("clsPattern"), QStringLiteral("勤務パターン")}};
    // The refusal is not left under the progress window.
    TfmProgBar progressWindow;
    // The global points at a local window, so the guard resets it on every way out, a failed
    // ASSERT included. The guard is declared later and therefore runs before the window is
    // destroyed.
    fmProgBar = &progressWindow;
    auto forget = qScopeGuard([] { fmProgBar = nullptr; });
    for (const auto &[lock, inUse] : locks) {
        SCOPED_TRACE(lock.toStdString());
        NoteEveryLockBaseline(*m_otherLocks);
        ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), lock));
        // The other PC's edit stays open while the dialog runs; that is what makes the lock taken
        // for this group.
        m_otherLocks->edit();
        // One responder installed at a time: the old one goes first.
        m_responder.reset();
        // The responder belongs to m_responder; the plain pointer is kept only to read
        // progressShown, which the base type is not used for here.
        auto *watching = new ProgressWatchingResponder;
        m_responder.reset(watching);
        m_responder->answer(Dialogs::mrYes);
        m_responder->answer(Dialogs::mrOk);
        TfmdbClear dialog;
        EXPECT_NE(
            run(QStringLiteral("calendar hope planned card pattern"), QDate(2024, 5, 10), dialog), QDialog::Accepted);
        // The first text is the question, skipped by mid(1). Comparing the whole rest of the list
        // also proves that one refusal was shown and no second box followed it.
        EXPECT_EQ(m_responder->shownTexts().mid(1),
            QStringList {QStringLiteral("他のユーザーが編集中です。\n使用中：") + inUse});
        // One entry for the question and one for the refusal: the progress window was hidden at
        // both.
        EXPECT_EQ(watching->progressShown, QList<bool>({false, false}));
        EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), before), "");
        // Gives the lock back, so that the next round is refused because of its own group and not
        // this one.
        m_otherLocks->cancel();
    }

    // The other PC's view of the locks is noted before the deletion, so that what it meets below
    // comes from this run.
    NoteEveryLockBaseline(*m_otherLocks);
    m_responder->answer(Dialogs::mrYes);
    m_responder->answer(Dialogs::mrOk);
    TfmdbClear dialog;
    ASSERT_EQ(run(QStringLiteral("calendar hope planned card pattern"), QDate(2024, 5, 10), dialog), QDialog::Accepted);
    // Checked for all five groups, because one run deleted from all of them and each has its own
    // lock.
    for (const auto &[lock, inUse] : locks)
        EXPECT_TRUE(otherMeetsASave(lock)) << inUse.toStdString();
}

TEST_F(PastDataDialogTest, TheDayNeverStartsAfterTodayAndTheQuestionNamesTheDayAndTheGroups)
{
    fill();
    // A plan made for a month to come.
    execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift) VALUES (?, ?, ?)"),
        {QDate(2024, 6, 30), QStringLiteral("001"), QStringLiteral("A")});
    // Every case below answers No, so this one dump serves as the baseline for them all.
    const QStringList before = DumpFolderDatabase(folder(QStringLiteral("shop")));
    const QString warning = QStringLiteral(
        "削除指定日 2024/06/30 は今日（2024/05/20）より後の日付です。今日より後の日のデータも消去されます。\n\n");
    const QString ending = QStringLiteral("\n\n二度と復活することはできません。よろしいですか？");
    const struct
    {
        // Indexes into the rows array in the loop: {2, 3} clicks CheckBox4 and CheckBox5, the
        // planned shifts and the time cards.
        QList<int> boxes; // clicked, by the order of the rows: calendar, hope, planned, card, pattern
        QString typed; // empty: the day the dialog starts with
        QString question;
    } cases[] = {
        {{2, 3}, QString(),
            QStringLiteral("次のデータを消去します。\n・予定シフト（2024/05/20以前）\n・タイムカード（2024/05/20以前）")
                + ending},
        {{0, 1, 4}, QStringLiteral("2024/05/10"),
            QStringLiteral("次のデータを消去します。\n・行事・予定（2024/05/10以前）\n・希望シフト（2024/05/10以前）\n"
                           "・勤務パターンの予定ライン（全パターン）")
                + ending},
        {{2}, QStringLiteral("2024/06/30"),
            warning + QStringLiteral("次のデータを消去します。\n・予定シフト（2024/06/30以前）") + ending},
    };
    // The first case types no day, so its question carries the starting day 2024/05/20. The last
    // types 2024/06/30, which is after today, and is the only one whose question opens with the
    // warning.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        TfmdbClear dialog;
        // Shown for real here, unlike in run(), because the mouse clicks, the focus and the typing
        // go through the widgets themselves.
        dialog.show();
        dialog.FormShow();
        // The last plan is on 2024/06/30, later than today, so the starting day stops at today.
        EXPECT_EQ(dialog.DateTimePicker1->date(), QDate(2024, 5, 20)); // not 6/30
        QCheckBox *rows[] = {dialog.CheckBox2, dialog.CheckBox3, dialog.CheckBox4, dialog.CheckBox5, dialog.CheckBox1};
        for (int i : c.boxes)
            QTest::mouseClick(rows[i], Qt::LeftButton, {}, QPoint(5, rows[i]->height() / 2));
        if (!c.typed.isEmpty()) {
            dialog.DateTimePicker1->setFocus();
            // Selects the whole date first, so the typed text replaces it instead of going into
            // one section.
            QTest::keyClick(dialog.DateTimePicker1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dialog.DateTimePicker1, c.typed);
        }
        m_responder->answer(Dialogs::mrNo);
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        // Stops the test here if no box came up, since last() on an empty list is not allowed.
        ASSERT_FALSE(m_responder->shown().isEmpty());
        EXPECT_EQ(m_responder->shown().last().text, c.question);
        EXPECT_EQ(m_responder->shown().last().buttons, Dialogs::mbYes | Dialogs::mbNo);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), before), "");
}

} // namespace
