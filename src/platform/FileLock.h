#pragma once

#include <QString>
#include <QtGlobal>

// Locks on byte ranges of a file, held through an open file description
// (fcntl F_OFD_SETLK): they belong to the open file, not to the process, so
// two opens in one process exclude each other as two processes do; the
// system gives them back when the file is closed or its holder dies, to
// another PC sharing the folder too.
namespace FileLock {

// A length that runs to the end of the file, however long it grows.
constexpr qint64 ToEnd = 0;

// Takes (F_RDLCK, F_WRLCK) or gives back (F_UNLCK) a lock on length bytes
// from start, without waiting: false when another open file description
// holds a lock in the way (errno EAGAIN or EACCES) or the file system has
// no locks (another errno).
bool tryLock(int fd, short type, qint64 start, qint64 length = 1);

// The same, waiting for whoever holds a lock in the way to give it back.
bool waitLock(int fd, short type, qint64 start, qint64 length = 1);

// A file that a run of a program holds locked (write lock on length bytes
// from start) for as long as it lives, found later: opens it and takes that
// lock without waiting. When the lock is had and the file still stands
// under that name, the run that made it has died, and the open file, with
// the lock, is the caller's (to read, and to remove while it holds it);
// otherwise -1: a living run holds it, or it was removed or renamed
// meanwhile, or it cannot be opened.
int claimDeadRunsFile(const QString &path, qint64 start, qint64 length);

} // namespace FileLock
