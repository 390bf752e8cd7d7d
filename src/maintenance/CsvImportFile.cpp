#include "maintenance/CsvImportFile.h"

#include "core/SlotList.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr qsizetype ChunkBytes = qsizetype(1) << 20;

} // namespace

CsvImportFile::CsvImportFile(const QString &fileName) : m_file(fileName)
{
    errno = 0;
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EInOutError(
            errno ? errno : EIO, QStringLiteral("ファイル %1 を開けません。").arg(fileName), EInOutError::Access::Read);
    m_bytes.resize(ChunkBytes);
    rewind();
}

void CsvImportFile::rewind()
{
    m_file.seek(0);
    m_decoder = std::make_unique<Codec::Cp932Decoder>();
    m_text.resize(0);
    m_pos = 0;
    m_partial.resize(0);
    m_end = false;
    m_lineNumber = 0;
}

bool CsvImportFile::readChunk(qsizetype &size)
{
    size = 0;
    while (size < m_bytes.size()) {
        const qint64 n = m_file.read(m_bytes.data() + size, m_bytes.size() - size);
        if (n < 0)
            throw EInOutError(errno ? errno : EIO, QStringLiteral("ファイル %1 を読めません。").arg(m_file.fileName()),
                EInOutError::Access::Read);
        if (n == 0)
            break;
        size += qsizetype(n);
    }
    return size < m_bytes.size();
}

int CsvImportFile::checkText()
{
    rewind();
    Codec::Cp932Decoder decoder;
    QString scratch;
    qint64 lines = 0;
    qint64 chunkStart = 0;
    char lastByte = '\n';
    for (bool last = false; !last;) {
        qsizetype size = 0;
        last = readChunk(size);
        scratch.resize(0);
        const qint64 bad = decoder.decode(m_bytes.constData(), size, last, scratch);
        if (bad >= 0) {
            const qsizetype before = qsizetype(std::max<qint64>(0, bad - chunkStart));
            const qint64 line = lines + 1 + std::count(m_bytes.constData(), m_bytes.constData() + before, '\n');
            rewind();
            throw Exception(QStringLiteral("%1行目にシフトJIS（CP932）として読めない文字があります。").arg(line));
        }
        lines += std::count(m_bytes.constData(), m_bytes.constData() + size, '\n');
        if (size > 0)
            lastByte = m_bytes.at(size - 1);
        chunkStart += size;
    }
    rewind();
    if (lastByte != '\n')
        ++lines;
    return int(std::min<qint64>(lines, INT_MAX));
}

bool CsvImportFile::fill(bool pastLine)
{
    while (!m_end) {
        qsizetype size = 0;
        m_end = readChunk(size);
        m_text.resize(0);
        m_pos = 0;
        qsizetype from = 0;
        if (pastLine) {
            // The rest of a line that is cut is not decoded: its line break
            // is found among the bytes, where a line feed is never part of a
            // double-byte character. Decoding starts again there.
            const void *lineBreak = std::memchr(m_bytes.constData(), '\n', size_t(size));
            if (!lineBreak)
                continue;
            from = static_cast<const char *>(lineBreak) - m_bytes.constData();
            m_decoder = std::make_unique<Codec::Cp932Decoder>();
            pastLine = false;
        }
        m_decoder->decode(m_bytes.constData() + from, size - from, m_end, m_text);
        if (!m_text.isEmpty())
            return true;
    }
    return false;
}

bool CsvImportFile::readLine(CsvImportLine &line)
{
    m_partial.resize(0);
    bool cut = false;
    bool begun = false;
    for (;;) {
        if (m_pos >= m_text.size()) {
            if (fill(cut))
                continue;
            if (!begun)
                return false;
            break; // the last line has no line break
        }
        begun = true;
        const qsizetype lineBreak = m_text.indexOf(u'\n', m_pos);
        const qsizetype end = lineBreak < 0 ? m_text.size() : lineBreak;
        if (lineBreak >= 0 && m_partial.isEmpty() && !cut) {
            // The whole line lies in this chunk: split it where it is.
            const qsizetype whole = end - m_pos;
            const qsizetype length = std::min(whole, MaxLineChars);
            const QStringView text = QStringView(m_text).mid(m_pos, length);
            m_pos = lineBreak + 1;
            split(text, length < whole, line);
            return true;
        }
        const qsizetype room = MaxLineChars - m_partial.size();
        const qsizetype length = std::min(end - m_pos, room);
        m_partial.append(QStringView(m_text).mid(m_pos, length));
        cut = cut || length < end - m_pos;
        m_pos = lineBreak < 0 ? end : lineBreak + 1;
        if (lineBreak >= 0)
            break;
    }
    split(m_partial, cut, line);
    return true;
}

void CsvImportFile::split(QStringView text, bool cut, CsvImportLine &line)
{
    if (!cut && text.endsWith(u'\r'))
        text.chop(1);
    line.number = ++m_lineNumber;
    line.fields = commaTextItems(text, MaxFields + 1);
    line.fault = CsvImportLine::None;
    if (line.fields.size() > MaxFields) {
        line.fields.removeLast();
        line.fault = CsvImportLine::TooManyFields;
    } else if (cut) {
        line.fault = CsvImportLine::TooLong;
    }
}
