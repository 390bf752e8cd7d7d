#include "core/EditLocks.h"
#include "platform/Exceptions.h"
#include "support/ShopFixture.h"

#include <QList>

#include <functional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const QString HeldText = QStringLiteral("他のユーザーが編集中です。");
const QString ChangedText
    = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");

class EditLocksTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        // This PC stands for screens that have just read their data.
        NoteEveryLockBaseline(*dm1->tbTables);
        ShellHooks::applyEditState = [this](const ShellHooks::EditStateView &v) { m_views.append(v); };
    }

    // Writes one planned row; the body of a save.
    void writePlannedRow(const QString &code)
    {
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime) VALUES (?, ?, '早番', 8)"),
            {QDate(2024, 5, 20), code});
    }

    // Opens notes with cached updates, takes the clsNotes lock and adds note
    // row 1, pending in the cache.
    static void lockAndAppendNote(DbTable &notes, const QString &name)
    {
        notes.setCachedUpdates(true);
        notes.open();
        ASSERT_TRUE(TakeEditLock(QStringLiteral("clsNotes"), &notes));
        notes.append();
        notes.fieldByName(QStringLiteral("ID"))->setAsInteger(1);
        notes.fieldByName(QStringLiteral("Name"))->setAsString(name);
        notes.post();
    }

    int plannedRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM scheSpec")).toInt(); }

    // The first PC saves a lock of tableName, so that the other PC's copy of
    // the lock row is out of date.
    void saveLockOnFirstPc(const QString &tableName)
    {
        NoteEveryLockBaseline(*m_otherLocks);
        // A later stamp, so that the row really changes.
        Clock::setFixed(Clock::now().addSecs(60));
        ASSERT_TRUE(TakeEditLock(tableName));
        ASSERT_TRUE(SaveUnderEditLock({}));
    }

    QList<ShellHooks::EditStateView> m_views;
};

TEST_F(EditLocksTest, TwoPcsTakeSaveAndRefreshOneLock)
{
    // The first PC takes the lock: the main window shows the edit state.
    ASSERT_TRUE(TakeEditLock(QStringLiteral("scheSpec"), dm1->tbSftSpec));
    ASSERT_FALSE(m_views.isEmpty());
    EXPECT_EQ(m_views.last().panel5, QStringLiteral("編集"));
    EXPECT_TRUE(m_views.last().postCancelEnabled);
    EXPECT_FALSE(m_views.last().printEnabled);
    // Taking it again on the same PC is a no-op.
    EXPECT_TRUE(TakeEditLock(QStringLiteral("scheSpec")));

    // The second PC: a warning and no lock; the bulk form says nothing.
    NoteEveryLockBaseline(*m_otherLocks);
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(TakeEditLock(*m_otherLocks, QStringLiteral("scheSpec")));
    EXPECT_EQ(m_responder->shownTexts(), QStringList {HeldText});
    EXPECT_EQ(m_responder->shown().last().type, Dialogs::MsgType::Warning);
    EXPECT_EQ(m_otherLocks->state(), DbState::Browse);
    EXPECT_FALSE(LockScheduleTable(*m_otherLocks, nullptr));
    EXPECT_EQ(m_responder->shown().size(), 1);

    // The first PC saves: data and stamp in one commit, then browse state.
    ASSERT_TRUE(SaveUnderEditLock([&] { writePlannedRow(QStringLiteral("A1")); }));
    EXPECT_EQ(plannedRows(), 1);
    EXPECT_EQ(dm1->tbTables->state(), DbState::Browse);
    EXPECT_EQ(m_views.last().panel5, QString());
    EXPECT_FALSE(m_views.last().postCancelEnabled);
    EXPECT_TRUE(m_views.last().printEnabled);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LockTime FROM Tablelist WHERE TableName='scheSpec'")).toDateTime(),
        QDateTime(QDate(2024, 5, 20), QTime(10, 30)));

    // The second PC read the row before the save: it is asked once; "No"
    // keeps its view, "Yes" refreshes and reloads, and then the lock is free.
    int reloads = 0;
    auto reload = [&] {
        ++reloads;
        NoteLockBaseline(*m_otherLocks, QStringLiteral("scheSpec"));
    };
    m_responder->clear();
    m_responder->answer(Dialogs::mrNo);
    EXPECT_FALSE(TakeEditLock(*m_otherLocks, QStringLiteral("scheSpec"), nullptr, reload));
    EXPECT_EQ(reloads, 0);
    m_responder->answer(Dialogs::mrYes);
    EXPECT_FALSE(TakeEditLock(*m_otherLocks, QStringLiteral("scheSpec"), nullptr, reload));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(m_responder->shownTexts(), (QStringList {ChangedText, ChangedText}));
    EXPECT_EQ(m_responder->shown().last().type, Dialogs::MsgType::Warning);
    EXPECT_EQ(m_responder->shown().last().buttons, Dialogs::mbYes | Dialogs::mbNo);
    EXPECT_TRUE(TakeEditLock(*m_otherLocks, QStringLiteral("scheSpec")));
    EXPECT_EQ(m_responder->shown().size(), 2);

    // Now the first PC is the one kept out, until the second cancels.
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(TakeEditLock(QStringLiteral("scheSpec")));
    EXPECT_EQ(m_responder->lastText(), HeldText);
    EXPECT_TRUE(CancelEditLock(*m_otherLocks));
    EXPECT_TRUE(TakeEditLock(QStringLiteral("scheSpec")));
    EXPECT_TRUE(CancelEditLock());
    EXPECT_EQ(m_views.last().panel5, QString());
    EXPECT_TRUE(m_views.last().printEnabled);
}

// Two PCs save the planned shifts in turn, each save writing rows before its
// stamp as the screens do: every lock taken after the other PC's save meets
// the question, however many saves this PC made before, and after Yes the
// lock is free.
TEST_F(EditLocksTest, PcsSavingInTurnEachMeetTheOthersSave)
{
    struct Pc
    {
        const char *name;
        DbTable *locks;
        DbDatabase *db;
    };
    const Pc pcs[] = {{"A", dm1->tbTables, &db()}, {"B", m_otherLocks.get(), m_otherDb.get()}};
    const QString table = QStringLiteral("scheSpec");
    int expectedQuestions = 0;
    for (int round = 0; round < 4; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const Pc &pc = pcs[turn];
            SCOPED_TRACE(QStringLiteral("round %1, PC %2").arg(round).arg(QLatin1String(pc.name)).toStdString());
            Clock::setFixed(Clock::now().addSecs(60));
            // Only the very first lock of all follows no save of the other PC.
            if (round > 0 || turn > 0) {
                m_responder->answer(Dialogs::mrYes);
                // Yes: the screen reads its data again.
                EXPECT_FALSE(TakeEditLock(*pc.locks, table, nullptr, [&] { NoteLockBaseline(*pc.locks, table); }));
                ++expectedQuestions;
                ASSERT_EQ(m_responder->shown().size(), expectedQuestions);
                EXPECT_EQ(m_responder->lastText(), ChangedText);
            }
            ASSERT_TRUE(TakeEditLock(*pc.locks, table));
            EXPECT_EQ(m_responder->shown().size(), expectedQuestions);
            ASSERT_TRUE(SaveUnderEditLock(*pc.locks, [&] {
                DbQuery q(pc.db);
                q.setSqlText(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift) VALUES (:D, :C, '早番')"));
                q.paramByName(QStringLiteral("D")).setValue(QDate(2024, 5, 20));
                q.paramByName(QStringLiteral("C"))
                    .setValue(QStringLiteral("%1%2").arg(QLatin1String(pc.name)).arg(round));
                q.execSql();
            }));
        }
    }
    EXPECT_EQ(plannedRows(), 8);
}

// On a server, a PC whose connection was cut after its save, and made anew
// at its next statement, meets the other PC's later save all the same.
TEST_F(EditLocksTest, AReconnectedPcMeetsTheOthersLaterSave)
{
    if (!ServerDb::active())
        GTEST_SKIP() << "only a server connection is made anew";
    const QString table = QStringLiteral("scheSpec");
    ASSERT_TRUE(TakeEditLock(table));
    ASSERT_TRUE(SaveUnderEditLock([&] { writePlannedRow(QStringLiteral("A1")); }));
    const QString backend = scalar(QStringLiteral("SELECT pg_backend_pid()")).toString();
    ServerDb::detail::adminExec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(backend));
    ASSERT_NE(scalar(QStringLiteral("SELECT pg_backend_pid()")).toString(), backend);

    NoteEveryLockBaseline(*m_otherLocks);
    Clock::setFixed(Clock::now().addSecs(60));
    ASSERT_TRUE(TakeEditLock(*m_otherLocks, table));
    ASSERT_TRUE(SaveUnderEditLock(*m_otherLocks, {}));

    m_responder->answer(Dialogs::mrYes);
    EXPECT_FALSE(TakeEditLock(table));
    EXPECT_EQ(m_responder->shownTexts(), QStringList {ChangedText});
    EXPECT_TRUE(TakeEditLock(table));
    CancelEditLock();
}

// A screen notes its baseline at every load through a read prepared once
// per lock table; that read never outlives the connection it was prepared
// on. After the database was closed and opened again (as a switch of
// database does), or its server connection was cut and made anew, a
// baseline noted then is the stamp as stored now: the other PC's save made
// in between raises no question.
TEST_F(EditLocksTest, ABaselineNotedOnANewConnectionIsTheStampStoredNow)
{
    const QString table = QStringLiteral("scheSpec");
    struct Way
    {
        const char *name;
        bool serverOnly;
        std::function<void()> renew;
    };
    const Way ways[] = {
        {"closed and opened again", false,
            [&] {
                db().close();
                db().open();
                for (DbTable *t : dm1->sharedTables())
                    t->open();
            }},
        {"server connection cut", true,
            [&] {
                const QString backend = scalar(QStringLiteral("SELECT pg_backend_pid()")).toString();
                ServerDb::detail::adminExec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(backend));
            }},
    };
    for (const Way &way : ways) {
        if (way.serverOnly && !ServerDb::active())
            continue;
        SCOPED_TRACE(way.name);
        NoteLockBaseline(table);
        way.renew();
        NoteEveryLockBaseline(*m_otherLocks);
        Clock::setFixed(Clock::now().addSecs(60));
        ASSERT_TRUE(TakeEditLock(*m_otherLocks, table));
        ASSERT_TRUE(SaveUnderEditLock(*m_otherLocks, {}));

        NoteLockBaseline(table);
        m_responder->clear();
        EXPECT_TRUE(TakeEditLock(table));
        EXPECT_EQ(m_responder->shownTexts(), QStringList());
        CancelEditLock();
    }
}

// A save whose connection goes half-way (a network gone silent, a server
// restarted) was rolled back by the server: the box says that nothing was
// stored, in the program's words, and the typed values wait.
TEST_F(EditLocksTest, ASaveThatLostItsConnectionSaysNothingWasStored)
{
    if (!ServerDb::active())
        GTEST_SKIP() << "only a server connection is lost";
    ASSERT_TRUE(TakeEditLock(QStringLiteral("scheSpec")));
    const QString backend = scalar(QStringLiteral("SELECT pg_backend_pid()")).toString();
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(SaveUnderEditLock([&] {
        writePlannedRow(QStringLiteral("A1"));
        ServerDb::detail::adminExec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(backend));
        writePlannedRow(QStringLiteral("B2"));
    }));
    ASSERT_EQ(m_responder->shownTexts().size(), 1);
    const QStringList lines = m_responder->lastText().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("データベースサーバーとの接続")))
        << lines.first().toStdString();
    EXPECT_EQ(lines.mid(1),
        QStringList({QStringLiteral("登録できませんでした。データベースには何も保存されていません。"),
            QStringLiteral("入力した内容はそのまま残っています。接続が戻ってから、もう一度登録してください。")}));
    EXPECT_EQ(plannedRows(), 0);
    CancelEditLock();
}

// A lock is refused whenever the screen asking for it could write over what
// it never read: this PC holds another table's pending edit, the screen
// noted no baseline, or the other PC saved twice within one clock second
// (the count of saves tells the second save apart). Yes to the question
// notes the baseline again by itself, so that the next lock is taken even
// when the screen's reload notes none.
TEST_F(EditLocksTest, ALockIsRefusedWhereTheScreenWouldWriteOverWhatItNeverRead)
{
    const QString table = QStringLiteral("scheSpec");
    // Another table's pending edit on this PC.
    ASSERT_TRUE(TakeEditLock(QStringLiteral("clsWorkplace")));
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(TakeEditLock(table));
    ASSERT_EQ(m_responder->shownTexts().size(), 1);
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("の編集が終わっていません")))
        << m_responder->lastText().toStdString();
    EXPECT_EQ(CurrentLockTableName(*dm1->tbTables), QStringLiteral("clsWorkplace"));
    EXPECT_TRUE(CancelEditLock());

    // No baseline: a lock table of a screen that read nothing.
    DbTable unread(&db(), QStringLiteral("Tablelist"));
    unread.open();
    m_responder->clear();
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(TakeEditLock(unread, table));
    EXPECT_EQ(m_responder->shownTexts().size(), 1);
    EXPECT_FALSE(HoldsEditLock(unread));
    NoteEveryLockBaseline(*m_otherLocks);
    EXPECT_TRUE(TakeEditLock(*m_otherLocks, table)); // nobody holds it
    EXPECT_TRUE(CancelEditLock(*m_otherLocks));

    // Two saves of this PC at one clock time: the other PC noted the first
    // and must still meet the second. Yes then notes the baseline again,
    // and the next lock is taken.
    Clock::setFixed(Clock::now().addSecs(60));
    ASSERT_TRUE(TakeEditLock(table));
    ASSERT_TRUE(SaveUnderEditLock([&] { writePlannedRow(QStringLiteral("A1")); }));
    NoteLockBaseline(*m_otherLocks, table);
    ASSERT_TRUE(TakeEditLock(table));
    ASSERT_TRUE(SaveUnderEditLock([&] { writePlannedRow(QStringLiteral("A2")); }));
    m_responder->clear();
    m_responder->answer(Dialogs::mrYes);
    int reloads = 0;
    EXPECT_FALSE(TakeEditLock(*m_otherLocks, table, nullptr, [&] { ++reloads; }));
    EXPECT_EQ(m_responder->shownTexts(), QStringList {ChangedText});
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(TakeEditLock(*m_otherLocks, table));
    EXPECT_EQ(m_responder->shown().size(), 1);
    EXPECT_TRUE(CancelEditLock(*m_otherLocks));
}

TEST_F(EditLocksTest, BulkLockRefreshesAChangedRowAndRetries)
{
    NoteEveryLockBaseline(*m_otherLocks);
    ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), QStringLiteral("scheSpec")));
    // The first PC saves after the second one read the row.
    ASSERT_TRUE(LockScheduleTable());
    ASSERT_TRUE(SaveUnderEditLock({}));
    EXPECT_TRUE(LockScheduleTable(*m_otherLocks, nullptr));
    EXPECT_TRUE(m_responder->shown().isEmpty());
    EXPECT_EQ(m_otherLocks->state(), DbState::Edit);
    EXPECT_FALSE(LockScheduleTable());
    EXPECT_TRUE(m_responder->shown().isEmpty());
    m_otherLocks->cancel();
}

TEST_F(EditLocksTest, MissingLockRowIsWrittenAgainAndLocks)
{
    exec(QStringLiteral("DELETE FROM Tablelist WHERE TableName='clsNotes'"));
    NoteEveryLockBaseline(*dm1->tbTables);
    ASSERT_TRUE(TakeEditLock(QStringLiteral("clsNotes")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID FROM Tablelist WHERE TableName='clsNotes'")).toInt(), 6);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Description FROM Tablelist WHERE TableName='clsNotes'")).toString(),
        schemaTableByName(QStringLiteral("clsNotes"))->caption);
    // It really is a lock: the other PC is kept out.
    NoteEveryLockBaseline(*m_otherLocks);
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(TakeEditLock(*m_otherLocks, QStringLiteral("clsNotes")));
    EXPECT_EQ(m_responder->lastText(), HeldText);
    CancelEditLock();

    // A table the schema does not know gets a fresh id; scheSpec the same
    // way through the bulk lock.
    exec(QStringLiteral("DELETE FROM Tablelist WHERE TableName='scheSpec'"));
    NoteEveryLockBaseline(*dm1->tbTables);
    ASSERT_TRUE(LockScheduleTable());
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID FROM Tablelist WHERE TableName='scheSpec'")).toInt(), 17);
    CancelEditLock();
    NoteLockBaseline(QStringLiteral("extraTable"));
    ASSERT_TRUE(TakeEditLock(QStringLiteral("extraTable")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID FROM Tablelist WHERE TableName='extraTable'")).toInt(), 21);
    CancelEditLock();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tablelist")).toInt(), 20);
}

// A screen that noted no baseline would write what it never read against:
// its lock is refused, and the box names the screen as the user knows it,
// never the table behind it.
TEST_F(EditLocksTest, ALockWithoutABaselineIsRefusedInTheScreensWords)
{
    const struct
    {
        const char *table;
        const char *caption;
    } cases[] = {{"Calendar", "カレンダー"}, {"scheCard", "タイムカード"}, {"scheHope", "希望シフト"},
        {"scheSpec", "予定シフト"}, {"clsSection", "部門"}};
    for (const auto &c : cases) {
        const QString table = QString::fromLatin1(c.table);
        SCOPED_TRACE(c.table);
        // A lock table of its own: the other PC's noted every baseline.
        DbTable locks(m_otherDb.get(), QStringLiteral("Tablelist"));
        locks.open();
        m_responder->clear();
        m_responder->answer(Dialogs::mrOk);
        EXPECT_FALSE(TakeEditLock(locks, table));
        EXPECT_FALSE(HoldsEditLock(locks));
        ASSERT_EQ(m_responder->shown().size(), 1);
        const QString text = m_responder->lastText();
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.caption))) << text.toStdString();
        EXPECT_FALSE(text.contains(table, Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("開き直して"))) << text.toStdString();
    }
}

TEST_F(EditLocksTest, FailedSaveRollsBackAndKeepsOrReleasesTheLock)
{
    ASSERT_TRUE(TakeEditLock(QStringLiteral("scheSpec")));
    // The body fails after writing one row (a duplicate key).
    auto failing = [&] {
        writePlannedRow(QStringLiteral("A1"));
        writePlannedRow(QStringLiteral("A1"));
    };
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(SaveUnderEditLock(failing));
    EXPECT_EQ(m_responder->shown().size(), 1);
    EXPECT_EQ(plannedRows(), 0);
    // Kept: still editing, still locked for the other PC, no stamp.
    EXPECT_EQ(dm1->tbTables->state(), DbState::Edit);
    EXPECT_EQ(m_views.last().panel5, QStringLiteral("編集"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT LockTime FROM Tablelist WHERE TableName='scheSpec'")).isNull());
    NoteEveryLockBaseline(*m_otherLocks);
    EXPECT_FALSE(LockScheduleTable(*m_otherLocks, nullptr));

    // A later save of the same lock works.
    EXPECT_TRUE(SaveUnderEditLock([&] { writePlannedRow(QStringLiteral("A1")); }));
    EXPECT_EQ(plannedRows(), 1);

    // Released: the other PC can lock at once.
    ASSERT_TRUE(TakeEditLock(QStringLiteral("scheSpec")));
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(SaveUnderEditLock(failing, {}, TLockOnFailure::Release));
    EXPECT_EQ(dm1->tbTables->state(), DbState::Browse);
    EXPECT_EQ(plannedRows(), 1);
    NoteEveryLockBaseline(*m_otherLocks);
    EXPECT_TRUE(LockScheduleTable(*m_otherLocks, nullptr));
    m_otherLocks->cancel();

    // Saving without a lock is refused, not done unlocked.
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(SaveUnderEditLock([&] { writePlannedRow(QStringLiteral("B2")); }));
    EXPECT_EQ(plannedRows(), 1);
}

TEST_F(EditLocksTest, CachedUpdatesAreAppliedWithTheStampOrKeptOnFailure)
{
    DbTable notes(&db(), QStringLiteral("clsNotes"));
    ASSERT_NO_FATAL_FAILURE(lockAndAppendNote(notes, QStringLiteral("O'Neil の備考")));
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(SaveUnderEditLock([] { throw EDatabaseError(QStringLiteral("書き込み失敗")); }, {&notes}));
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("書き込み失敗"));
    EXPECT_TRUE(notes.updatesPending());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsNotes")).toInt(), 0);
    EXPECT_TRUE(SaveUnderEditLock({}, {&notes}));
    EXPECT_FALSE(notes.updatesPending());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM clsNotes")).toString(), QStringLiteral("O'Neil の備考"));
}

TEST_F(EditLocksTest, QuietLockWorksForAnyTable)
{
    // Held by the first PC: the other PC gets False at once, without a box.
    ASSERT_TRUE(LockTableQuietly(QStringLiteral("clsWorkplace")));
    EXPECT_EQ(CurrentLockTableName(*dm1->tbTables), QStringLiteral("clsWorkplace"));
    EXPECT_TRUE(LockTableQuietly(QStringLiteral("clsWorkplace"))); // already ours
    EXPECT_FALSE(LockTableQuietly(QStringLiteral("clsNotes"))); // another pending lock is left alone
    NoteEveryLockBaseline(*m_otherLocks);
    EXPECT_FALSE(LockTableQuietly(*m_otherLocks, QStringLiteral("clsWorkplace")));
    ASSERT_TRUE(SaveUnderEditLock({}));

    // The other PC read the row before that save: refreshed and retried.
    DbTable posts(m_otherDb.get(), QStringLiteral("clsWorkplace"));
    posts.open();
    EXPECT_TRUE(LockTableQuietly(*m_otherLocks, QStringLiteral("clsWorkplace"), &posts));
    EXPECT_EQ(m_otherLocks->state(), DbState::Edit);
    EXPECT_FALSE(LockTableQuietly(QStringLiteral("clsWorkplace")));
    EXPECT_TRUE(m_responder->shown().isEmpty());
    m_otherLocks->cancel();
}

TEST_F(EditLocksTest, ScreensReplaceTheReactionsToAChangedOrHeldLock)
{
    saveLockOnFirstPc(QStringLiteral("clsPattern"));

    // A screen with its own answer to a changed row: no standard question.
    DbTable patterns(m_otherDb.get(), QStringLiteral("clsPattern"));
    patterns.open();
    TEditLockReactions own;
    int changed = 0;
    int held = 0;
    own.onChanged = [&] {
        ++changed;
        patterns.refresh();
        NoteLockBaseline(*m_otherLocks, QStringLiteral("clsPattern"));
    };
    own.onHeld = [&] { ++held; };
    EXPECT_FALSE(TakeEditLock(*m_otherLocks, QStringLiteral("clsPattern"), own));
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(m_responder->shown().isEmpty());
    // It read its data again with a new baseline: the next attempt locks.
    EXPECT_TRUE(TakeEditLock(*m_otherLocks, QStringLiteral("clsPattern"), own));

    // Held elsewhere: the screen's own reaction, again no box; the standard
    // reaction warns.
    EXPECT_FALSE(TakeEditLock(QStringLiteral("clsPattern"), own));
    EXPECT_EQ(held, 1);
    EXPECT_TRUE(m_responder->shown().isEmpty());
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(TakeEditLock(QStringLiteral("clsPattern"), TEditLockReactions {}));
    EXPECT_EQ(m_responder->lastText(), HeldText);
    EXPECT_TRUE(CancelEditLock(*m_otherLocks));

    // A reaction that fails is reported, and the lock is still refused.
    saveLockOnFirstPc(QStringLiteral("clsPattern"));
    TEditLockReactions failing;
    failing.onChanged = [] { throw EDatabaseError(QStringLiteral("再表示できません")); };
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(TakeEditLock(*m_otherLocks, QStringLiteral("clsPattern"), failing));
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("再表示できません"));

    // The standard question as a part of a screen's own reaction.
    saveLockOnFirstPc(QStringLiteral("clsPattern"));
    m_responder->clear();
    std::vector<bool> answers;
    TEditLockReactions asking;
    asking.onChanged = [&] {
        answers.push_back(AskRefreshChangedLock(&patterns));
        if (answers.back())
            NoteLockBaseline(*m_otherLocks, QStringLiteral("clsPattern"));
    };
    m_responder->answer(Dialogs::mrNo);
    EXPECT_FALSE(TakeEditLock(*m_otherLocks, QStringLiteral("clsPattern"), asking));
    m_responder->answer(Dialogs::mrYes);
    EXPECT_FALSE(TakeEditLock(*m_otherLocks, QStringLiteral("clsPattern"), asking));
    EXPECT_EQ(answers, (std::vector<bool> {false, true}));
    EXPECT_EQ(m_responder->shownTexts(), (QStringList {ChangedText, ChangedText}));
    EXPECT_TRUE(TakeEditLock(*m_otherLocks, QStringLiteral("clsPattern"), asking));
    m_otherLocks->cancel();
}

// Makes a folder unwritable for this process (the immutable flag, which
// binds root too, or the mode bits otherwise) for the guard's life.
class UnwritableFolder
{
public:
    explicit UnwritableFolder(const QString &path) : m_path(path.toLocal8Bit())
    {
        if (geteuid() != 0) {
            m_byMode = ::chmod(m_path.constData(), 0500) == 0;
            return;
        }
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
    }
    ~UnwritableFolder()
    {
        if (m_byMode)
            ::chmod(m_path.constData(), 0700);
        if (!m_immutable)
            return;
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    bool active() const { return m_byMode || m_immutable; }

private:
    QByteArray m_path;
    bool m_byMode = false;
    bool m_immutable = false;
};

TEST_F(EditLocksTest, ReadOnlyDatabaseRefusesLocksSilently)
{
    SKIP_ON_SERVER("a read-only database is a read-only folder of the SQLite file");
    EXPECT_FALSE(IsTableReadOnly(QStringLiteral("Tablelist")));
    {
        UnwritableFolder readOnly(dm1->dbDatabase1->directory());
        if (!readOnly.active())
            GTEST_SKIP() << "this file system cannot make a folder read-only";
        EXPECT_TRUE(IsTableReadOnly(QStringLiteral("Tablelist")));
        EXPECT_TRUE(IsDatabaseReadOnly(*m_otherDb));
        EXPECT_FALSE(TakeEditLock(QStringLiteral("clsSection")));
        EXPECT_FALSE(LockTableQuietly(QStringLiteral("clsSection")));
        EXPECT_FALSE(LockScheduleTable());
        EXPECT_EQ(dm1->tbTables->state(), DbState::Browse);
        EXPECT_TRUE(m_responder->shown().isEmpty());
    }
    // Writable again: the same call locks.
    EXPECT_FALSE(IsTableReadOnly(QStringLiteral("Tablelist")));
    EXPECT_TRUE(TakeEditLock(QStringLiteral("clsSection")));
    CancelEditLock();
}

TEST_F(EditLocksTest, SaveWritesThenStampsThenAppliesTheCache)
{
    DbTable notes(&db(), QStringLiteral("clsNotes"));
    ASSERT_NO_FATAL_FAILURE(lockAndAppendNote(notes, QStringLiteral("早退")));
    // What the write step sees: no stamp yet, the cache not yet applied.
    QVariant stampSeen = QStringLiteral("unset");
    int notesSeen = -1;
    ASSERT_TRUE(SaveUnderEditLock(
        [&] {
            stampSeen = scalar(QStringLiteral("SELECT LockTime FROM Tablelist WHERE TableName='clsNotes'"));
            notesSeen = scalar(QStringLiteral("SELECT COUNT(*) FROM clsNotes")).toInt();
        },
        TSaveUnderLockOptions {{&notes}, TLockOnFailure::Keep, {}, {}}));
    EXPECT_TRUE(stampSeen.isNull());
    EXPECT_EQ(notesSeen, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsNotes")).toInt(), 1);
}

TEST_F(EditLocksTest, SaveReportsAChangedRowToTheScreenInsteadOfTheErrorBox)
{
    exec(QStringLiteral("INSERT INTO clsNotes (ID, Name) VALUES (1, '早退')"));
    DbTable notes(&db(), QStringLiteral("clsNotes"));
    notes.open();
    ASSERT_TRUE(notes.locate(QStringLiteral("ID"), 1));
    // The other PC changes the row after this PC read it.
    DbQuery other(m_otherDb.get());
    other.setSqlText(QStringLiteral("UPDATE clsNotes SET Name = '遅刻' WHERE ID = 1"));
    other.execSql();

    auto writeNote = [&] {
        notes.edit();
        notes.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("欠勤"));
        notes.post();
    };
    struct Case
    {
        TLockOnFailure onFailure;
        bool ownReaction;
    };
    for (const Case &c : {Case {TLockOnFailure::Release, true}, Case {TLockOnFailure::Keep, false}}) {
        SCOPED_TRACE(c.ownReaction);
        m_responder->clear();
        ASSERT_TRUE(TakeEditLock(QStringLiteral("clsNotes")));
        int changed = 0;
        TSaveUnderLockOptions options;
        options.onFailure = c.onFailure;
        if (c.ownReaction)
            options.onChanged = [&] {
                ++changed;
                EXPECT_EQ(dm1->tbTables->state(), DbState::Browse); // released before the reaction
            };
        else
            m_responder->answer(Dialogs::mrOk);
        EXPECT_FALSE(SaveUnderEditLock(writeNote, options));
        EXPECT_EQ(changed, c.ownReaction ? 1 : 0);
        EXPECT_EQ(m_responder->shown().size(), c.ownReaction ? 0 : 1);
        EXPECT_EQ(HoldsEditLock(*dm1->tbTables), c.onFailure == TLockOnFailure::Keep);
        if (notes.state() != DbState::Browse)
            notes.cancel();
        EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM clsNotes WHERE ID = 1")).toString(), QStringLiteral("遅刻"));
    }
    CancelEditLock();
}

// Work that rewrites other screens' tables (a rename, a deletion) is refused
// while this PC's own screen has a pending edit of one of them: their lock
// row is shared within the session and would not refuse it, and the
// screen's later save would write back what it read before the work. A
// table no screen of this PC edits is stamped.
TEST_F(EditLocksTest, StampingWrittenTablesRefusesThisPcsOwnPendingEditOfOneOfThem)
{
    ASSERT_TRUE(TakeEditLock(QStringLiteral("scheSpec"), dm1->tbSftSpec));
    try {
        StampWrittenTables(*dm1->tbTables, {QStringLiteral("clsNumArnge"), QStringLiteral("scheSpec")});
        ADD_FAILURE() << "the pending edit of scheSpec did not refuse the stamp";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("の編集が終わっていません"))) << e.message().toStdString();
    }
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_NO_THROW(StampWrittenTables(*dm1->tbTables, {QStringLiteral("clsNumArnge")}));
    EXPECT_TRUE(CancelEditLock());
}

TEST_F(EditLocksTest, ScheduleRowContent)
{
    struct Case
    {
        const char *code;
        QVariant shift;
        QVariant total;
        QVariant note;
        bool content;
    };
    const Case cases[] = {
        {"E", QVariant(), 0.0, QVariant(), false},
        {"S", QStringLiteral("早番"), 0.0, QVariant(), true},
        {"T", QVariant(), 0.25, QVariant(), true},
        {"N", QVariant(), QVariant(), QStringLiteral("メモ"), true},
    };
    for (const Case &c : cases)
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime, Note) VALUES (?, ?, ?, ?, ?)"),
            {QDate(2024, 5, 1), QString::fromLatin1(c.code), c.shift, c.total, c.note});
    dm1->tbSftSpec->refresh();
    for (const Case &c : cases)
        EXPECT_EQ(ScheduleRowHasContent(QString::fromLatin1(c.code), QDate(2024, 5, 1)), c.content) << c.code;
    EXPECT_FALSE(ScheduleRowHasContent(QStringLiteral("S"), QDate(2024, 5, 2)));
    EXPECT_FALSE(ScheduleRowHasContent(QStringLiteral("none"), QDate(2024, 5, 1)));
}

} // namespace
