/*
 * Quotes records into a text buffer and converts the buffer to CP932 when a block is full or the
 * file closes. writeRecord() gathers, flush() converts and writes, and close() flushes and then
 * looks at the file's error state; the destructor writes the rest too, but reports nothing.
 * Failures become an EInOutError built from errno, which is why errno is zeroed before the file
 * calls.
 */
#include "platform/CsvWriter.h"

#include "platform/Codec.h"
#include "platform/Exceptions.h"

#include <cerrno>

namespace {

// Characters gathered before a block is converted and written: one
// conversion per block instead of one per record.
constexpr int blockChars = 64 * 1024;

// `pattern` holds %1 for the file name.
EInOutError fileError(const QFile &file, const QString &pattern)
{
    // EIO stands in when the file call failed without leaving an errno.
    const int code = errno != 0 ? errno : EIO;
    return EInOutError(code, pattern.arg(file.fileName()), EInOutError::Access::Write);
}

} // namespace

CsvWriter::CsvWriter(const QString &fileName, LineEnd lineEnd) : m_file(fileName), m_lineEnd(lineEnd)
{
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw fileError(m_file, QStringLiteral("ファイル %1 を作成できません。"));
}

CsvWriter::~CsvWriter()
{
    if (!m_file.isOpen())
        return;
    try {
        flush();
    } catch (const EInOutError &) {
        // Already failing: the caller is told by the exception under way.
    }
    m_file.close();
}

QString CsvWriter::recordText(const QStringList &fields, LineEnd lineEnd)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        QString value = fields.at(i);
        value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        line += QLatin1Char('"') + value + QLatin1Char('"');
    }
    if (lineEnd == LineEnd::TrailingComma && !fields.isEmpty())
        line += QLatin1Char(',');
    line += QStringLiteral("\r\n");
    return line;
}

void CsvWriter::writeRecord(const QStringList &fields)
{
    m_pending += recordText(fields, m_lineEnd);
    ++m_records;
    if (m_pending.size() >= blockChars)
        flush();
}

void CsvWriter::flush()
{
    if (m_pending.isEmpty())
        return;
    const QByteArray bytes = Codec::toCp932(m_pending);
    // Emptied before the write, so that close() or the destructor does not write a failed block
    // again.
    m_pending.clear();
    errno = 0;
    if (m_file.write(bytes) != bytes.size() || !m_file.flush())
        throw fileError(m_file, QStringLiteral("ファイル %1 に書き込めません。"));
}

void CsvWriter::close()
{
    if (!m_file.isOpen())
        return;
    try {
        flush();
    } catch (...) {
        // Closed on failure too, so that the destructor finds nothing left to do.
        m_file.close();
        throw;
    }
    m_file.close();
    // QFile::close() returns nothing; a failure while closing shows only here.
    if (m_file.error() != QFileDevice::NoError)
        throw fileError(m_file, QStringLiteral("ファイル %1 に書き込めません。"));
}
