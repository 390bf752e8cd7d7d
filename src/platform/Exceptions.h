#pragma once

#include <QString>

#include <exception>

// The one family of exceptions that carries errors up to the handler that
// started the work. `Exception` is the base every handler catches; the
// subclasses let the error reporter pick its text.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    ~Exception() override = default;

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A database error that does not come from the engine itself.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

// An error raised by the database engine, carrying its numeric code.
class EEngineError : public EDatabaseError
{
public:
    EEngineError(int errorCode, QString message, QString serverName = QString())
        : EDatabaseError(std::move(message)), m_errorCode(errorCode), m_serverName(std::move(serverName))
    {
    }

    int errorCode() const noexcept { return m_errorCode; }
    // The server named by a remote-connection error (11280), empty otherwise.
    const QString &serverName() const noexcept { return m_serverName; }

private:
    int m_errorCode;
    QString m_serverName;
};

// A file input/output error with the operating system's error number. The
// message names the file and what could not be done with it; whether the
// file was being read or written lets the reporter tell the cause in words
// (a missing folder is "cannot be written" to a backup, a missing file
// "does not exist" to a restore).
class EInOutError : public Exception
{
public:
    enum class Access { Other, Read, Write };

    EInOutError(int errorCode, QString message, Access access = Access::Other)
        : Exception(std::move(message)), m_errorCode(errorCode), m_access(access)
    {
    }
    int errorCode() const noexcept { return m_errorCode; }
    Access access() const noexcept { return m_access; }

private:
    int m_errorCode;
    Access m_access;
};

// Engine error codes the program tests for by number.
namespace EngineErrors {
constexpr int RecordChanged = 8708;     // row changed or deleted by another user since read
constexpr int KeyViol = 9729;           // duplicate key
constexpr int RecordLocked = 10258;     // row locked by another user

constexpr int TableInUse = 11013;       // table (or database) in use by another user
constexpr int ConnectFailed = 11280;    // remote server not reachable
constexpr int LoginFailed = 11287;      // remote login refused
constexpr int SqlParse = 11949;         // SQL parsing error
constexpr int AuthFailed = 12036;       // database authentication failed
constexpr int CompressFailed = 15001;
constexpr int DecompressFailed = 15002;
// Further codes of the database engine stand-in.
constexpr int InvalidFile = 8961;       // not a database of this engine, or corrupt
constexpr int RequiredValue = 9732;     // value out of range or of the wrong type
constexpr int TableNotFound = 11010;    // table does not exist
constexpr int PasswordRequired = 10497; // encrypted table, password not given
constexpr int OperationAborted = 11276; // running query stopped by its progress handler
constexpr int EngineFailure = 11300;    // any other failure of the underlying store
constexpr int RowRefused = 9740;        // a row refused by a check of the database
} // namespace EngineErrors
