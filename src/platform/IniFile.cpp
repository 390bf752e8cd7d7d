/*
 * Parses a settings file into a list of sections, each with parallel key and value lists, answers
 * reads and writes from that list, and saves it whole on request. The constructor does the
 * parsing; the typed readers and writers convert to and from text and go through readString and
 * writeString, which look names up with find and keyIndex. A failed read marks the object: it can
 * still be used in memory, but updateFile then refuses to write.
 */
#include "platform/IniFile.h"

#include "platform/Codec.h"
#include "platform/DelphiFormat.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

TMemIniFile *IniSettings = nullptr;

namespace {

// Settings files copied over from a Windows installation are CP932; ours
// are UTF-8. Anything that is not valid UTF-8 is read as CP932.
QString decodeFile(const QByteArray &bytes)
{
    QByteArray data = bytes;
    // Taken off before either decoding, so the CP932 fallback never sees these bytes as text.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // Stateless, so a multi-byte sequence cut off at the end counts as an error and sends the file
    // to CP932, instead of waiting for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    return Codec::fromCp932(data);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TMemIniFile::TMemIniFile(const QString &fileName) : m_fileName(fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file is an empty one; a file that is there but cannot be
        // read must not be replaced by the defaults at the next update.
        m_unreadable = file.exists();
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it got before an error; keeping that part would let a later update cut
    // the file on disk short.
    if (file.error() != QFileDevice::NoError) {
        m_unreadable = true;
        return;
    }
    const QString text = decodeFile(bytes);
    Section *current = nullptr;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Values are not trimmed below, so the CR of a Windows line end would stay in them.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // Blank lines and ";" comments are not stored, so updateFile writes the file without them.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            // A section that appears again, in whatever case, continues the first one, which keeps
            // the names in m_sections unique.
            current = find(name);
            if (!current) {
                m_sections.append(Section {name, {}, {}});
                // Good until the next append, which may move the sections; the only append in this
                // loop sets it again.
                current = &m_sections.last();
            }
            continue;
        }
        if (!current)
            continue; // lines before the first section belong to none
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // Only the key loses its blanks: "Port = 80" gives "Port" and " 80". The first "=" splits,
        // so "a=b=c" gives "a" and "b=c"; a line without one is a key with an empty value.
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        const int at = keyIndex(*current, key);
        if (at >= 0) {
            current->values[at] = value; // the last of duplicate keys wins
        } else {
            current->keys.append(key);
            current->values.append(value);
        }
    }
}

const TMemIniFile::Section *TMemIniFile::find(const QString &section) const
{
    for (const Section &s : m_sections) {
        if (sameName(s.name, section))
            return &s;
    }
    return nullptr;
}

TMemIniFile::Section *TMemIniFile::find(const QString &section)
{
    for (Section &s : m_sections) {
        if (sameName(s.name, section))
            return &s;
    }
    return nullptr;
}

int TMemIniFile::keyIndex(const Section &s, const QString &ident) const
{
    for (int i = 0; i < s.keys.size(); ++i) {
        if (sameName(s.keys.at(i), ident))
            return i;
    }
    return -1;
}

QString TMemIniFile::readString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    const Section *s = find(section);
    if (!s)
        return defaultValue;
    const int i = keyIndex(*s, ident);
    // A key that is there with an empty value gives the empty text, not the default.
    return i < 0 ? defaultValue : s->values.at(i);
}

int TMemIniFile::readInteger(const QString &section, const QString &ident, int defaultValue) const
{
    return Delphi::strToIntDef(readString(section, ident, QString()), defaultValue);
}

bool TMemIniFile::readBool(const QString &section, const QString &ident, bool defaultValue) const
{
    // The default travels as 1 or 0: with default true, a stored "yes" comes back as 1 and so
    // true, while a stored "0" is false.
    return readInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

double TMemIniFile::readFloat(const QString &section, const QString &ident, double defaultValue) const
{
    return double(Delphi::strToFloatDef(readString(section, ident, QString()), defaultValue));
}

void TMemIniFile::writeString(const QString &section, const QString &ident, const QString &value)
{
    Section *s = find(section);
    if (!s) {
        m_sections.append(Section {section, {}, {}});
        s = &m_sections.last();
    }
    // A line break in a value would split it into a second key on reading.
    QString clean = value;
    // Each character is replaced on its own, so a CR LF pair leaves two blanks.
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int i = keyIndex(*s, ident);
    if (i >= 0) {
        s->values[i] = clean;
    } else {
        s->keys.append(ident);
        s->values.append(clean);
    }
}

void TMemIniFile::writeInteger(const QString &section, const QString &ident, int value)
{
    writeString(section, ident, QString::number(value));
}

void TMemIniFile::writeBool(const QString &section, const QString &ident, bool value)
{
    writeString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::writeFloat(const QString &section, const QString &ident, double value)
{
    writeString(section, ident, Delphi::floatToStr(value));
}

bool TMemIniFile::sectionExists(const QString &section) const
{
    return find(section) != nullptr;
}

bool TMemIniFile::valueExists(const QString &section, const QString &ident) const
{
    const Section *s = find(section);
    return s && keyIndex(*s, ident) >= 0;
}

QStringList TMemIniFile::readSection(const QString &section) const
{
    const Section *s = find(section);
    return s ? s->keys : QStringList();
}

QStringList TMemIniFile::readSectionValues(const QString &section) const
{
    QStringList lines;
    if (const Section *s = find(section)) {
        for (int i = 0; i < s->keys.size(); ++i)
            lines.append(s->keys.at(i) + QLatin1Char('=') + s->values.at(i));
    }
    return lines;
}

QStringList TMemIniFile::readSections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names.append(s.name);
    return names;
}

void TMemIniFile::eraseSection(const QString &section)
{
    for (int i = 0; i < m_sections.size(); ++i) {
        if (sameName(m_sections.at(i).name, section)) {
            // One match is enough, since section names are unique.
            m_sections.removeAt(i);
            return;
        }
    }
}

void TMemIniFile::deleteKey(const QString &section, const QString &ident)
{
    Section *s = find(section);
    if (!s)
        return;
    const int i = keyIndex(*s, ident);
    if (i >= 0) {
        // Both lists lose the same index, or every later key would pair with the wrong value.
        s->keys.removeAt(i);
        s->values.removeAt(i);
    }
}

void TMemIniFile::updateFile()
{
    QString text;
    for (const Section &s : m_sections) {
        text += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (int i = 0; i < s.keys.size(); ++i)
            text += s.keys.at(i) + QLatin1Char('=') + s.values.at(i) + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    const QByteArray bytes = text.toUtf8();

    // Throws on every call, so the code after a call to it runs only when the step succeeded.
    auto fail = [this](int code, const QString &reason) {
        throw EInOutError(code, QStringLiteral("ファイル %1 を作成できません。\n%2").arg(m_fileName, reason));
    };
    if (m_unreadable)
        fail(EACCES, QStringLiteral("読み込めなかった設定ファイルは上書きしません。"));
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        fail(errno ? errno : EIO, file.errorString());
    // Settings may hold connection passwords: only the owner reads them.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        // Kept first, since cancelWriting() may change errno.
        const int code = errno;
        file.cancelWriting();
        fail(code, QString::fromLocal8Bit(strerror(code)));
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(EIO, reason);
    }
    // Only commit() puts the new file in place; after an earlier throw the QSaveFile is destroyed
    // uncommitted and the old file stays.
    if (!file.commit())
        fail(errno ? errno : EIO, file.errorString());
}
