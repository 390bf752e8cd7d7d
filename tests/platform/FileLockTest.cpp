// Locks on byte ranges through open file descriptions, and the files of runs
// that died.
#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

int openFile(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

} // namespace

// Two opens of one file in one process exclude each other as two processes
// do; giving back lets the other in; read locks share.
TEST(FileLockTest, OpensOfOneFileExcludeEachOther)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lock"));
    const int first = openFile(path), second = openFile(path);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_TRUE(FileLock::tryLock(first, F_WRLCK, 5));
    EXPECT_FALSE(FileLock::tryLock(second, F_RDLCK, 5));
    EXPECT_TRUE(FileLock::tryLock(second, F_WRLCK, 6)); // another byte
    EXPECT_TRUE(FileLock::tryLock(first, F_UNLCK, 5));
    EXPECT_TRUE(FileLock::tryLock(second, F_RDLCK, 5));
    EXPECT_TRUE(FileLock::tryLock(first, F_RDLCK, 5));
    EXPECT_FALSE(FileLock::tryLock(first, F_WRLCK, 0, FileLock::ToEnd));
    ::close(second);
    EXPECT_TRUE(FileLock::waitLock(first, F_WRLCK, 0, FileLock::ToEnd));
    ::close(first);
}

// A file that a living run holds is left to it; one whose run is gone (its
// open closed, as the system does when a process dies) is handed over with
// the lock; a file that is not there is nobody's.
TEST(FileLockTest, OnlyADeadRunsFileIsClaimed)
{
    struct Case
    {
        const char *what;
        qint64 start, length; // the run's lock, and what is claimed
        bool runLives;
        bool claimed;
    };
    const Case cases[] = {
        {"a living run holds its first byte", 0, 1, true, false},
        {"a living run holds the whole record", 0, FileLock::ToEnd, true, false},
        {"the run holding its first byte died", 0, 1, false, true},
        {"the run holding the whole record died", 0, FileLock::ToEnd, false, true},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("run"));
        const int run = openFile(path);
        ASSERT_GE(run, 0);
        ASSERT_TRUE(FileLock::tryLock(run, F_WRLCK, c.start, c.length));
        if (!c.runLives)
            ::close(run);
        const int claimed = FileLock::claimDeadRunsFile(path, c.start, c.length);
        EXPECT_EQ(claimed >= 0, c.claimed);
        if (claimed >= 0) {
            // The claim holds the lock now: a second look finds it taken.
            EXPECT_EQ(FileLock::claimDeadRunsFile(path, c.start, c.length), -1);
            ::close(claimed);
        }
        if (c.runLives)
            ::close(run);
        QFile::remove(path);
    }
    EXPECT_EQ(FileLock::claimDeadRunsFile(dir.filePath(QStringLiteral("missing")), 0, 1), -1);
}
