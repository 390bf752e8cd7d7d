#pragma once

#include <QMetaObject>

#include <memory>

class DbDatabase;
class DbStatement;

// Several reads of one database folder as one read transaction: they see one
// state of the file, which is locked, and its header read, once for all of
// them rather than once per statement. Another session's write waits until
// the scope ends, as it waits for any read; nothing read is kept after it.
//
// Reads only: a write inside the scope would have to take the write lock
// while this read lock is held. The lock is given back early when the thread
// waits for events (a message box, say, which may wait for the user) and when
// the database is closed. On a server database, inside a transaction, or
// without a connection, it does nothing and each read stands alone.
class DbReadScope
{
public:
    explicit DbReadScope(DbDatabase *database);
    ~DbReadScope();
    DbReadScope(const DbReadScope &) = delete;
    DbReadScope &operator=(const DbReadScope &) = delete;

private:
    // A read of the schema left unfinished: SQLite keeps the read
    // transaction of an unfinished statement open for the connection's
    // other statements.
    std::unique_ptr<DbStatement> m_hold;
    QMetaObject::Connection m_waiting;
    QMetaObject::Connection m_closing;
};
