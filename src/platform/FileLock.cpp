/*
 * Sends byte-range lock requests to fcntl through one helper, waiting or not as the command says,
 * and uses the non-waiting request to claim a file whose holder is gone.
 */
#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileLock {

namespace {

bool lock(int fd, int command, short type, qint64 start, qint64 length)
{
    // Zeroed so that l_pid is 0, which the F_OFD commands demand.
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    int rc;
    do
        rc = ::fcntl(fd, command, &fl);
    while (rc != 0 && errno == EINTR && command == F_OFD_SETLKW);
    return rc == 0;
}

} // namespace

bool tryLock(int fd, short type, qint64 start, qint64 length)
{
    return lock(fd, F_OFD_SETLK, type, start, length);
}

bool waitLock(int fd, short type, qint64 start, qint64 length)
{
    return lock(fd, F_OFD_SETLKW, type, start, length);
}

int claimDeadRunsFile(const QString &path, qint64 start, qint64 length)
{
    const QByteArray native = QFile::encodeName(path);
    // Not blocking on a FIFO that someone put under a matching name.
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat held = {}, named = {};
    // Compared only once the lock is had: a file removed or replaced between open and lock no
    // longer matches its name by inode and device.
    if (tryLock(fd, F_WRLCK, start, length) && ::fstat(fd, &held) == 0 && ::stat(native.constData(), &named) == 0
        && held.st_ino == named.st_ino && held.st_dev == named.st_dev)
        return fd;
    ::close(fd);
    return -1;
}

} // namespace FileLock
