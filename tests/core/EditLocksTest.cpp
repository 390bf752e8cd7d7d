#include "support/ShopFixture.h"
#include "core/EditLocks.h"
#include "platform/Exceptions.h"

#include <QList>

namespace {

const QString HeldText = QStringLiteral("他のユーザーが編集中です。");
const QString ChangedText =
    QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");

class EditLocksTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        ShellHooks::applyEditState = [this](const ShellHooks::EditStateView &v) { m_views.append(v); };
    }

    // Writes one planned row; the body of a save.
    void writePlannedRow(const QString &code)
    {
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime) VALUES (?, ?, '早番', 8)"),
                 {QDate(2024, 5, 20), code});
    }

    int plannedRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM scheSpec")).toInt(); }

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
    m_otherLocks->refresh();
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(TakeEditLock(*m_otherLocks, QStringLiteral("scheSpec")));
    EXPECT_EQ(m_responder->shownTexts(), QStringList{HeldText});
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
    auto reload = [&] { ++reloads; };
    m_responder->clear();
    m_responder->answer(Dialogs::mrNo);
    EXPECT_FALSE(TakeEditLock(*m_otherLocks, QStringLiteral("scheSpec"), nullptr, reload));
    EXPECT_EQ(reloads, 0);
    m_responder->answer(Dialogs::mrYes);
    EXPECT_FALSE(TakeEditLock(*m_otherLocks, QStringLiteral("scheSpec"), nullptr, reload));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(m_responder->shownTexts(), (QStringList{ChangedText, ChangedText}));
    EXPECT_EQ(m_responder->shown().last().type, Dialogs::MsgType::Confirmation);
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

TEST_F(EditLocksTest, BulkLockRefreshesAChangedRowAndRetries)
{
    m_otherLocks->refresh();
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
    dm1->tbTables->refresh();
    ASSERT_TRUE(TakeEditLock(QStringLiteral("clsNotes")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID FROM Tablelist WHERE TableName='clsNotes'")).toInt(), 6);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Description FROM Tablelist WHERE TableName='clsNotes'")).toString(),
              schemaTableByName(QStringLiteral("clsNotes"))->caption);
    // It really is a lock: the other PC is kept out.
    m_otherLocks->refresh();
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(TakeEditLock(*m_otherLocks, QStringLiteral("clsNotes")));
    EXPECT_EQ(m_responder->lastText(), HeldText);
    CancelEditLock();

    // A table the schema does not know gets a fresh id; scheSpec the same
    // way through the bulk lock.
    exec(QStringLiteral("DELETE FROM Tablelist WHERE TableName='scheSpec'"));
    dm1->tbTables->refresh();
    ASSERT_TRUE(LockScheduleTable());
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID FROM Tablelist WHERE TableName='scheSpec'")).toInt(), 17);
    CancelEditLock();
    ASSERT_TRUE(TakeEditLock(QStringLiteral("extraTable")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID FROM Tablelist WHERE TableName='extraTable'")).toInt(), 21);
    CancelEditLock();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tablelist")).toInt(), 20);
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
    m_otherLocks->refresh();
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
    m_otherLocks->refresh();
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
    notes.setCachedUpdates(true);
    notes.open();
    ASSERT_TRUE(TakeEditLock(QStringLiteral("clsNotes"), &notes));
    notes.append();
    notes.fieldByName(QStringLiteral("ID"))->setAsInteger(1);
    notes.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("O'Neil の備考"));
    notes.post();
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(SaveUnderEditLock([] { throw EDatabaseError(QStringLiteral("書き込み失敗")); }, {&notes}));
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("書き込み失敗"));
    EXPECT_TRUE(notes.updatesPending());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsNotes")).toInt(), 0);
    EXPECT_TRUE(SaveUnderEditLock({}, {&notes}));
    EXPECT_FALSE(notes.updatesPending());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM clsNotes")).toString(), QStringLiteral("O'Neil の備考"));
}

TEST_F(EditLocksTest, ScheduleRowContent)
{
    struct Case {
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
