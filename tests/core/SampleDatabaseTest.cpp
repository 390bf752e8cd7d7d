/*
 * Builds the demo shop through the marker connection and through the direct calls, then checks
 * what lands on disk and in the tables. The first test connects with SampleDatabaseMarker while
 * the sample folder is absent, queries the rows it finds, and connects a second time to show that
 * existing data is kept. The second test works on folders: an empty one is filled, while one
 * holding another file is refused with a message. Dialogs go to m_responder, so an answer has to
 * be queued before a call that shows one.
 */
#include "support/DataFixture.h"
#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"
#include "core/SampleDatabase.h"
#include "platform/Clock.h"

#include <QFileInfo>

namespace {

using SampleDatabaseTest = DataFixture;

TEST_F(SampleDatabaseTest, MarkerBuildsTheSampleShopOnce)
{
    const QString sample = GetSampleDatabaseDir();
    // The folder must be absent at the start, otherwise the connection below could find an earlier
    // build and the test would prove nothing about building.
    ASSERT_FALSE(QFileInfo::exists(sample));
    ASSERT_TRUE(connectTo(SampleDatabaseMarker));
    EXPECT_TRUE(QFileInfo::exists(QDir(sample).filePath(QStringLiteral("zavurad.db"))));
    // The name is appended to the folder path itself, so this looks for a sibling of the sample
    // folder, not for something inside it.
    EXPECT_FALSE(QFileInfo::exists(sample + QStringLiteral(".building")));

    // A usable current database...
    ASSERT_TRUE(ReadDatabaseHeader());
    EXPECT_FALSE(IsOldDatabase());
    EXPECT_TRUE(AllTablesCurrent());
    // ...with the default rows and the demo shop.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tablelist")).toInt(), 19);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsEtcColor")).toInt(), 10);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Employee1")).toInt(), 15);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Employee2")).toInt(), 30);
    // Together with the row count of 15 above, 15 distinct values mean that no two rows share an
    // ID.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT ID) FROM Employee1")).toInt(), 15);
    EXPECT_GE(scalar(QStringLiteral("SELECT COUNT(*) FROM clsPattern")).toInt(), 8);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsSection")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsWorkplace WHERE Name IS NOT NULL")).toInt(), 5);
    EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM clsNumArnge")).toInt(), 0);
    EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM Calendar")).toInt(), 0);
    EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM scheHope")).toInt(), 0);
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    // The two counts split the plan at today, so their sum is positive whichever side the planned
    // days fall on.
    EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Date >= '%1'").arg(today)).toInt()
                  + scalar(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Date < '%1'").arg(today)).toInt(),
              0);
    // Punches only for days already worked, waiting for their actual times.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE Date >= '%1'").arg(today)).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard WHERE NOT flgSpec")).toInt(), 0);
    // Pattern times as the planned-shift routines compute them: 9:00-18:00
    // with an hour's break is 8 hours.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Atime FROM clsPattern WHERE Name = '早番'")).toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Stime FROM clsPattern WHERE Name = '早番'")).toDouble(), 9.0);
    // The default BasicInf row leaves worksch null, so a length of 120, the column's full width,
    // shows that the demo data filled it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LENGTH(worksch) FROM BasicInf")).toInt(), 120);

    // Connecting again finds it and builds nothing.
    exec(QStringLiteral("INSERT INTO clsNotes (ID, Name) VALUES (99, '追加')"));
    ASSERT_TRUE(connectTo(SampleDatabaseMarker));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM clsNotes WHERE ID = 99")).toInt(), 1);
    EXPECT_TRUE(m_responder->shown().isEmpty());
}

TEST_F(SampleDatabaseTest, EmptySampleFolderIsFilledAndForeignFilesAreNotTouched)
{
    const QString sample = GetSampleDatabaseDir();
    // The folder now exists but is empty, which must still count as free to fill.
    QDir().mkpath(sample);
    ASSERT_TRUE(EnsureSampleDatabase());
    EXPECT_TRUE(QFileInfo::exists(QDir(sample).filePath(QStringLiteral("zavurad.db"))));

    const QString other = folder(QStringLiteral("other"));
    QDir().mkpath(other);
    QFile note(QDir(other).filePath(QStringLiteral("memo.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("keep");
    note.close();
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(CreateSampleDatabase(other));
    EXPECT_EQ(m_responder->shown().size(), 1);
    // Comparing the whole list of file names catches both a removed memo and any database file
    // left behind by the refused call.
    EXPECT_EQ(QDir(other).entryList(QDir::Files), QStringList{QStringLiteral("memo.txt")});
}

} // namespace
