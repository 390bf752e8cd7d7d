#include "support/ShopFixture.h"
#include "support/EngineTestSupport.h"
#include "core/EditLocks.h"
#include "core/PunchWages.h"
#include "core/SlotList.h"
#include "platform/db/DbConnection.h"

#include <QFile>

#include <sqlite3.h>

// Failures injected into saves under the edit lock and into the punch run:
// a trigger refusing a chosen row (made on a plain connection, as another
// program could) and a reader that keeps the commit from the file past the
// busy timeout. After each, the file is as before, the cached edits are still
// pending, the lock is where the save's caller asked it to be, and the user
// was told in Japanese.
namespace {

const QDate May10(2024, 5, 10);


bool isJapanese(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x3040 && c.unicode() <= 0x9fff)
            return true;
    return false;
}

class IntegritySavesTest : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        // This PC stands for screens that have just read their data.
        NoteEveryLockBaseline(*dm1->tbTables);
    }

    QString file() const { return folder(QStringLiteral("shop/zavurad.db")); }

    // A cached list table with one new row pending.
    std::unique_ptr<DbTable> pendingRow(const QString &table, const QString &name)
    {
        auto t = std::make_unique<DbTable>(&db(), table);
        t->setCachedUpdates(true);
        t->open();
        t->append();
        t->fieldByName(QStringLiteral("ID"))->setAsInteger(1);
        t->fieldByName(QStringLiteral("Name"))->setAsString(name);
        t->post();
        return t;
    }

    int rowsOf(const QString &table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    bool lockedForTheOtherPc()
    {
        NoteEveryLockBaseline(*m_otherLocks);
        if (!TakeEditLock(*m_otherLocks, QStringLiteral("clsNotes"))) {
            m_responder->clear();
            return true;
        }
        m_otherLocks->cancel();
        return false;
    }
};

// A save applying the cached updates of two tables fails on the second one,
// or at the commit: the first table's edits are not lost (they were applied
// inside the rolled-back transaction), nothing reaches the file, and the lock
// is kept for the screen to save again.
TEST_F(IntegritySavesTest, FailedSaveKeepsEveryTablesCachedEdits)
{
    SKIP_ON_SERVER("the failures are made in the SQLite file and its write lock");
    auto notes = pendingRow(QStringLiteral("clsNotes"), QStringLiteral("備考一"));
    auto workers = pendingRow(QStringLiteral("clsWorker"), QStringLiteral("社員"));
    ASSERT_TRUE(TakeEditLock(QStringLiteral("clsNotes"), notes.get()));
    {
        RawConnection raw(file());
        ASSERT_TRUE(raw.exec("CREATE TRIGGER refuseWorker BEFORE INSERT ON clsWorker "
                             "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    }
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(SaveUnderEditLock({}, {notes.get(), workers.get()}));
    ASSERT_EQ(m_responder->shown().size(), 1);
    EXPECT_TRUE(isJapanese(m_responder->lastText())) << m_responder->lastText().toStdString();
    EXPECT_TRUE(notes->updatesPending());
    EXPECT_TRUE(workers->updatesPending());
    EXPECT_TRUE(notes->locate(QStringLiteral("Name"), QStringLiteral("備考一")));
    EXPECT_EQ(rowsOf(QStringLiteral("clsNotes")), 0);
    EXPECT_EQ(rowsOf(QStringLiteral("clsWorker")), 0);
    EXPECT_EQ(dm1->tbTables->state(), DbState::Edit);
    EXPECT_TRUE(lockedForTheOtherPc());

    // The commit cannot get the file: the same.
    {
        RawConnection raw(file());
        ASSERT_TRUE(raw.exec("DROP TRIGGER refuseWorker"));
    }
    sqlite3_busy_timeout(db().connection()->handle(), 50);
    {
        RawConnection reader(file());
        ASSERT_TRUE(reader.exec("BEGIN"));
        ASSERT_TRUE(reader.exec("SELECT COUNT(*) FROM Tablelist"));
        m_responder->clear();
        m_responder->answer(Dialogs::mrOk);
        EXPECT_FALSE(SaveUnderEditLock({}, {notes.get(), workers.get()}));
        ASSERT_EQ(m_responder->shown().size(), 1);
        EXPECT_TRUE(isJapanese(m_responder->lastText())) << m_responder->lastText().toStdString();
        reader.exec("COMMIT");
    }
    EXPECT_TRUE(notes->updatesPending());
    EXPECT_TRUE(workers->updatesPending());
    EXPECT_EQ(rowsOf(QStringLiteral("clsNotes")), 0);
    EXPECT_EQ(dm1->tbTables->state(), DbState::Edit);
    EXPECT_TRUE(lockedForTheOtherPc());

    // Saving again writes both tables and gives the lock up.
    EXPECT_TRUE(SaveUnderEditLock({}, {notes.get(), workers.get()}));
    EXPECT_FALSE(notes->updatesPending());
    EXPECT_FALSE(workers->updatesPending());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM clsNotes")).toString(), QStringLiteral("備考一"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM clsWorker")).toString(), QStringLiteral("社員"));
    EXPECT_FALSE(lockedForTheOtherPc());
}

// A punch whose text is not a time is no time of the day: its row stays
// marked and gets no actual times or wage, while the others are worked.
TEST_F(IntegritySavesTest, UnreadablePunchLeavesItsRowPending)
{
    TSlotCodes grid;
    grid.fill(1);
    CurrentBasicInf.worksch = slotCodesToSlotList(grid);
    addEmployee(QStringLiteral("A1"), QStringLiteral("青木"), QStringLiteral("販売"), QString(), QString());
    addWage(QStringLiteral("A1"), QDate(2024, 1, 1), 1000);
    const struct
    {
        const char *code;
        const char *in;
        const char *out;
        bool worked;
    } cases[] = {
        {"A1", "9:00", "18:00", true},
        {"B2", "9:00", "ab:cd", false},
        {"C3", "??", "17:00", false},
        {"D4", "9:00", "1８:00", false},
        {"E5", "9:00", "", true},
        {"F6", "9:00", "123:45", false},
        {"G7", "*1:30", " ", true},
    };
    for (const auto &c : cases)
        execWith(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime, flgSpec) VALUES (?, ?, ?, ?, TRUE)"),
            {May10, QString::fromUtf8(c.code), QString::fromUtf8(c.in), QString::fromUtf8(c.out)});
    ASSERT_TRUE(ApplyPendingPunches());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QVariantList key {May10, QString::fromUtf8(c.code)};
        EXPECT_EQ(scalarWith(QStringLiteral("SELECT flgSpec FROM scheCard WHERE Date=? AND Code=?"), key).toInt(),
            c.worked ? 0 : 1);
        if (!c.worked) {
            EXPECT_EQ(
                scalarWith(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Date=? AND Code=?"), key).toInt(), 0);
        }
    }
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT KTotalTime FROM scheSpec WHERE Code='A1'")).toDouble(), 9.0);
    EXPECT_EQ(dm1->tbTables->state(), DbState::Browse);
}

} // namespace
