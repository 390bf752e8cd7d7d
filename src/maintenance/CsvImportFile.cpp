#include "maintenance/CsvImportFile.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr qsizetype ChunkBytes = qsizetype(1) << 20;
// The room of a field's text kept for the field of the next line.
constexpr qsizetype ReusedFieldChars = 256;

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// The record ends among the bytes [from, to) of a file fed to scan;
// lineOpen: whether the last of them left a record open (unchanged when
// there are none).
qint64 countRecordEnds(CsvRecordScan &scan, const char *from, const char *to, bool *lineOpen = nullptr)
{
    qint64 ends = 0;
    for (const char *b = from; b < to;) {
        const char *end = scan.findRecordEnd(b, to);
        if (lineOpen)
            *lineOpen = end == to;
        if (end == to)
            break;
        ++ends;
        b = end + 1;
    }
    return ends;
}

// The first c among [from, to); to when there is none.
const char *findChar(const char *from, const char *to, char c)
{
    const void *found = std::memchr(from, c, size_t(to - from));
    return found ? static_cast<const char *>(found) : to;
}

const char16_t *findChar(const char16_t *from, const char16_t *to, char c)
{
    const qsizetype at = QStringView(from, to - from).indexOf(QChar(QLatin1Char(c)));
    return at < 0 ? to : from + at;
}

char16_t unit(char c)
{
    return char16_t(static_cast<unsigned char>(c));
}

char16_t unit(char16_t c)
{
    return c;
}

} // namespace

const char *CsvRecordScan::findRecordEnd(const char *from, const char *to)
{
    return findEnd(from, to);
}

const char16_t *CsvRecordScan::findRecordEnd(const char16_t *from, const char16_t *to)
{
    return findEnd(from, to);
}

template<typename Char> CsvRecordScan::State CsvRecordScan::stateAfter(const Char *from, const Char *to) const
{
    // Blanks change nothing; the last other character does: a comma opens
    // a field, anything else is inside an unquoted one.
    const Char *last = to;
    while (last > from && isBlank(unit(last[-1])))
        --last;
    if (last == from)
        return m_state;
    return unit(last[-1]) == u',' ? State::FieldStart : State::Unquoted;
}

template<typename Char> const Char *CsvRecordScan::findEnd(const Char *from, const Char *to)
{
    const Char *lineFeed = nullptr; // the first at or after from, once looked for
    const Char *p = from;
    while (p < to) {
        switch (m_state) {
        case State::Quoted: {
            // Only a quote ends a quoted field.
            const Char *quote = findChar(p, to, '"');
            if (quote == to)
                return to;
            m_state = State::QuoteInQuoted;
            p = quote + 1;
            break;
        }
        case State::QuoteInQuoted:
            if (endsRecord(unit(*p)))
                return p;
            ++p;
            break;
        case State::FieldStart:
        case State::Unquoted: {
            // Outside quotes the next line feed ends the record, unless a
            // quote before it opens a quoted field.
            if (!lineFeed || lineFeed < p)
                lineFeed = findChar(p, to, '\n');
            const Char *quote = findChar(p, lineFeed, '"');
            m_state = stateAfter(p, quote);
            if (quote == lineFeed) {
                if (lineFeed == to)
                    return to;
                m_state = State::FieldStart;
                return lineFeed;
            }
            endsRecord(u'"');
            p = quote + 1;
            break;
        }
        }
    }
    return to;
}

bool CsvRecordScan::endsRecord(char16_t c)
{
    switch (m_state) {
    case State::Quoted:
        if (c == u'"')
            m_state = State::QuoteInQuoted;
        return false;
    case State::QuoteInQuoted:
        if (c == u'"') {
            m_state = State::Quoted; // a doubled quote inside the field
            return false;
        }
        break;
    case State::FieldStart:
        if (c == u'"') {
            m_state = State::Quoted;
            return false;
        }
        break;
    case State::Unquoted:
        break;
    }
    if (c == u'\n') {
        m_state = State::FieldStart;
        return true;
    }
    if (c == u',')
        m_state = State::FieldStart;
    else if (m_state == State::QuoteInQuoted || !isBlank(c))
        m_state = State::Unquoted;
    return false;
}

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
    // The byte-order mark is the file's own word that it is UTF-8; it is
    // not part of the first field.
    static const QByteArray utf8Mark("\xEF\xBB\xBF");
    m_file.seek(0);
    const bool marked = m_file.read(utf8Mark.size()) == utf8Mark;
    m_file.seek(marked ? utf8Mark.size() : 0);
    m_encoding = marked ? Codec::StreamDecoder::Encoding::Utf8 : Codec::StreamDecoder::Encoding::Cp932;
    m_decoder = std::make_unique<Codec::StreamDecoder>(m_encoding);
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
    Codec::StreamDecoder decoder(m_encoding);
    CsvRecordScan scan;
    QString scratch;
    qint64 lines = 0;
    qint64 chunkStart = 0;
    bool lineOpen = false; // the last line read has not ended yet
    for (bool last = false; !last;) {
        qsizetype size = 0;
        last = readChunk(size);
        scratch.resize(0);
        const qint64 bad = decoder.decode(m_bytes.constData(), size, last, scratch);
        const char *bytes = m_bytes.constData();
        if (bad >= 0) {
            const qsizetype before = qsizetype(std::max<qint64>(0, bad - chunkStart));
            const qint64 line = lines + 1 + countRecordEnds(scan, bytes, bytes + before);
            rewind();
            throw Exception(unreadableText(int(std::min<qint64>(line, INT_MAX))));
        }
        lines += countRecordEnds(scan, bytes, bytes + size, &lineOpen);
        chunkStart += size;
    }
    rewind();
    if (lineOpen)
        ++lines;
    return int(std::min<qint64>(lines, INT_MAX));
}

QString CsvImportFile::unreadableText(int line) const
{
    return QStringLiteral("%1行目に%2として読めない文字があります。\n"
                          "ファイルをシフトJIS（CP932）か BOM 付きの UTF-8 で保存し直してから選んでください"
                          "（Excel では「CSV UTF-8 (コンマ区切り)」か「CSV (コンマ区切り)」で保存します）。")
        .arg(line)
        .arg(m_encoding == Codec::StreamDecoder::Encoding::Utf8 ? QStringLiteral("UTF-8")
                                                                : QStringLiteral("シフトJIS（CP932）"));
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
            // The rest of a line that is cut is not decoded: its end is
            // found among the bytes (see CsvRecordScan). Decoding starts
            // again at the line feed that ends it, which then ends the line
            // read.
            from = m_scan.findRecordEnd(m_bytes.constData(), m_bytes.constData() + size) - m_bytes.constData();
            if (from == size)
                continue;
            m_decoder = std::make_unique<Codec::StreamDecoder>(m_encoding);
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
    m_scan = CsvRecordScan();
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
        const auto *text = reinterpret_cast<const char16_t *>(m_text.constData());
        const qsizetype found = m_scan.findRecordEnd(text + m_pos, text + m_text.size()) - text;
        const qsizetype lineBreak = found < m_text.size() ? found : -1;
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
    line.fault = CsvImportLine::None;
    if (text.isEmpty()) {
        line.fields.clear();
        return;
    }
    // The fields are written over those of the line before, whose texts
    // keep their room when it is small: most lines then take no memory of
    // their own. A large room is given back, so that a few long fields do
    // not stay held by every field.
    qsizetype taken = 0;
    const auto nextField = [&line, &taken]() -> QString & {
        if (taken == line.fields.size())
            line.fields.append(QString());
        QString &field = line.fields[taken++];
        if (field.capacity() > ReusedFieldChars)
            field = QString();
        else
            field.resize(0);
        return field;
    };
    // A field is quoted when a quote follows the blanks it begins with: it
    // keeps what its quotes hold, doubled quotes made one, and after the
    // closing quote whatever is not blank up to the comma. Any other field
    // is the text up to the comma (a quote in it is a character), without
    // the blanks around it. The runs between quotes and commas are taken
    // whole.
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    for (const char16_t *p = begin;;) {
        const char16_t *q = p;
        while (q < end && isBlank(*q))
            ++q;
        QString &field = nextField();
        const char16_t *comma = nullptr;
        if (q == end || *q != u'"') {
            comma = std::find(q, end, u',');
            field.append(QStringView(p, comma).trimmed());
        } else {
            const char16_t *i = q + 1;
            for (;;) {
                const char16_t *quote = std::find(i, end, u'"');
                field.append(QStringView(i, quote));
                if (quote == end) {
                    i = end;
                    break;
                }
                i = quote + 1;
                if (i == end || *i != u'"')
                    break;
                field.append(QChar(u'"'));
                ++i;
            }
            comma = std::find(i, end, u',');
            for (; i < comma; ++i)
                if (!isBlank(*i))
                    field.append(QChar(*i));
        }
        if (comma == end || taken > MaxFields)
            break;
        p = comma + 1;
    }
    line.fields.resize(std::min<qsizetype>(taken, MaxFields));
    if (taken > MaxFields)
        line.fault = CsvImportLine::TooManyFields;
    else if (cut)
        line.fault = CsvImportLine::TooLong;
}
