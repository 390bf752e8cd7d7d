// Two client processes on one database: this test program is the first PC,
// a child process of it the second one (see TestChild). The same tests run
// on a local folder and, registered again under "Server.", on the test server.
#include "core/EditLocks.h"
#include "platform/Exceptions.h"
#include "support/OtherPc.h"
#include "support/ShopFixture.h"
#include "support/TestChild.h"

#include <QThread>

namespace {

const QString HeldText = QStringLiteral("他のユーザーが編集中です。");
const QString ChangedText
    = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");
const QDate Day(2024, 5, 20);
const QDateTime ChildStamp(Day, QTime(11, 0));

// The second PC, as the tests below start it. Modes:
// "lock": takes the scheSpec lock and holds it; on the line "cancel" it
//   waits a moment, cancels it and says "cancelled"; it ends on "quit".
// "save": takes the lock, saves a planned row for B1 under it and ends.
// "die": takes the lock, and in an open transaction adds a planned row for
//   B1, edits A1's row through the engine's row lock and posts the lock row
//   with its stamp; then waits to be killed.
TEST(TwoClientsChild, ActAsTheOtherPc)
{
    if (!TestChild::isChild())
        GTEST_SKIP() << "only run as a child process";
    const QString mode = TestChild::value("MODE");
    Clock::setFixed(ChildStamp);
    OtherPc pc(TestChild::value("FOLDER"));
    ASSERT_TRUE(LockTableQuietly(*pc.locks, QStringLiteral("scheSpec")));
    auto addB1 = [&] {
        DbQuery q(pc.db.get());
        q.setSqlText(
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime) VALUES (:D, 'B1', '遅番', 6)"));
        q.paramByName(QStringLiteral("D")).setValue(Day);
        q.execSql();
    };
    if (mode == QLatin1String("lock")) {
        TestChild::say("ready");
        for (QByteArray line = TestChild::listen(); !line.isEmpty() && line != "quit"; line = TestChild::listen()) {
            if (line == "cancel") {
                QThread::msleep(150); // the other PC is waiting meanwhile
                ASSERT_TRUE(CancelEditLock(*pc.locks));
                TestChild::say("cancelled");
            }
        }
        return;
    }
    if (mode == QLatin1String("save")) {
        ASSERT_TRUE(SaveUnderEditLock(*pc.locks, addB1));
        return;
    }
    ASSERT_EQ(mode, QStringLiteral("die"));
    pc.db->startTransaction();
    addB1();
    DbTable spec(pc.db.get(), QStringLiteral("scheSpec"));
    spec.open();
    ASSERT_TRUE(spec.locate(QStringLiteral("Code"), QStringLiteral("A1")));
    spec.edit();
    spec.fieldByName(QStringLiteral("Note"))->setAsString(QStringLiteral("書きかけ"));
    spec.post();
    pc.locks->fieldByName(QStringLiteral("LockTime"))->setAsDateTime(ChildStamp);
    pc.locks->post();
    TestChild::readyToBeKilled();
}

class TwoClientsTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        // This PC stands for screens that have just read their data.
        NoteEveryLockBaseline(*dm1->tbTables);
    }

    TestChild *startChild(const QString &mode)
    {
        m_child = std::make_unique<TestChild>(QStringLiteral("TwoClientsChild.ActAsTheOtherPc"),
            QHash<QString, QString> {
                {QStringLiteral("MODE"), mode}, {QStringLiteral("FOLDER"), folder(QStringLiteral("shop"))}});
        return m_child.get();
    }

    void TearDown() override
    {
        m_child.reset();
        ShopFixture::TearDown();
    }

    QVariant lockTime() { return scalar(QStringLiteral("SELECT LockTime FROM Tablelist WHERE TableName='scheSpec'")); }

    std::unique_ptr<TestChild> m_child;
};

TEST_F(TwoClientsTest, AnotherPcsLockKeepsThisOneOutUntilItIsGivenBack)
{
    TestChild *child = startChild(QStringLiteral("lock"));
    ASSERT_TRUE(child->ready()) << child->output();

    // The screens' lock warns; the bulk lock says nothing.
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(TakeEditLock(QStringLiteral("scheSpec"), dm1->tbSftSpec));
    EXPECT_EQ(m_responder->shownTexts(), QStringList {HeldText});
    EXPECT_EQ(m_responder->shown().last().type, Dialogs::MsgType::Warning);
    EXPECT_EQ(dm1->tbTables->state(), DbState::Browse);
    EXPECT_FALSE(LockScheduleTable());
    EXPECT_EQ(m_responder->shown().size(), 1);
    // So does the engine itself, for the lock row.
    NoteEveryLockBaseline(*dm1->tbTables);
    ASSERT_TRUE(dm1->tbTables->locate(QStringLiteral("TableName"), QStringLiteral("scheSpec")));
    try {
        dm1->tbTables->edit();
        ADD_FAILURE() << "the lock row was not locked";
    } catch (const EEngineError &e) {
        EXPECT_EQ(e.errorCode(), EngineErrors::RecordLocked);
    }

    // A lock given back while a PC waits for it (its session's retries,
    // enough for the child's answer on a loaded machine) is taken without a
    // word.
    OtherPc waiter(folder(QStringLiteral("shop")), 2400, 25);
    child->tell("cancel");
    EXPECT_TRUE(TakeEditLock(*waiter.locks, QStringLiteral("scheSpec")));
    EXPECT_EQ(m_responder->shown().size(), 1);
    EXPECT_TRUE(child->waitFor("cancelled\n")) << child->output();
    EXPECT_TRUE(CancelEditLock(*waiter.locks));
    child->tell("quit");
    EXPECT_TRUE(child->finished()) << child->output();
}

TEST_F(TwoClientsTest, SaveOfAnotherPcAsksOnceToRefresh)
{
    NoteEveryLockBaseline(*dm1->tbTables); // this PC has read its data
    TestChild *child = startChild(QStringLiteral("save"));
    ASSERT_TRUE(child->finished()) << child->output();

    // The row changed since it was read: asked, and on Yes refreshed and reloaded.
    int reloads = 0;
    m_responder->answer(Dialogs::mrYes);
    EXPECT_FALSE(TakeEditLock(QStringLiteral("scheSpec"), dm1->tbSftSpec, [&] {
        ++reloads;
        NoteLockBaseline(QStringLiteral("scheSpec"));
    }));
    EXPECT_EQ(m_responder->shownTexts(), QStringList {ChangedText});
    EXPECT_EQ(m_responder->shown().last().buttons, Dialogs::mbYes | Dialogs::mbNo);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(dm1->tbSftSpec->locate(QStringLiteral("Date;Code"), QVariantList {Day, QStringLiteral("B1")}));

    // Then the lock is free, with the other PC's stamp.
    EXPECT_TRUE(TakeEditLock(QStringLiteral("scheSpec"), dm1->tbSftSpec));
    EXPECT_EQ(dm1->tbTables->fieldByName(QStringLiteral("LockTime"))->asDateTime(), ChildStamp);
    EXPECT_EQ(m_responder->shown().size(), 1);
    EXPECT_TRUE(CancelEditLock());
}

TEST_F(TwoClientsTest, KilledPcLeavesNothingOfItsOpenSaveAndFreesItsLocks)
{
    execWith(
        QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime, Note) VALUES (?, 'A1', '早番', 8, '元')"),
        {Day});
    const QVariant stampBefore = lockTime();
    TestChild *child = startChild(QStringLiteral("die"));
    ASSERT_TRUE(child->ready()) << child->output();
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(TakeEditLock(QStringLiteral("scheSpec"), dm1->tbSftSpec));
    EXPECT_EQ(m_responder->shownTexts(), QStringList {HeldText});

    child->kill();

    // Nothing of its transaction: no new row, the edited one as it was, no stamp.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Code='B1'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Note FROM scheSpec WHERE Code='A1'")).toString(), QStringLiteral("元"));
    EXPECT_EQ(lockTime(), stampBefore);

    // Its locks are free: the table lock and the row it had edited.
    ASSERT_TRUE(TakeEditLock(QStringLiteral("scheSpec"), dm1->tbSftSpec));
    EXPECT_EQ(m_responder->shown().size(), 1);
    DbTable &spec = *dm1->tbSftSpec;
    spec.refresh();
    ASSERT_TRUE(spec.locate(QStringLiteral("Date;Code"), QVariantList {Day, QStringLiteral("A1")}));
    EXPECT_TRUE(SaveUnderEditLock([&] {
        spec.edit();
        spec.fieldByName(QStringLiteral("Note"))->setAsString(QStringLiteral("新"));
        spec.post();
    }));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Note FROM scheSpec WHERE Code='A1'")).toString(), QStringLiteral("新"));
    EXPECT_EQ(lockTime().toDateTime(), QDateTime(Day, QTime(10, 30)));
}

} // namespace
