#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The per-PC settings file, kept whole in memory: read once when created
// (a missing file is an empty one; a CP932 file from Windows is read too),
// section and key names case-insensitive, written only by updateFile().
// Line breaks inside a written value become blanks.
// The file is UTF-8 and written with mode 0600.
class TMemIniFile
{
public:
    explicit TMemIniFile(const QString &fileName);

    const QString &fileName() const { return m_fileName; }

    QString readString(const QString &section, const QString &ident, const QString &defaultValue) const;
    // A missing key or a text that is not a whole number gives the default.
    int readInteger(const QString &section, const QString &ident, int defaultValue) const;
    // A missing key or a value that is not a whole number gives the default;
    // otherwise true unless the number is 0.
    bool readBool(const QString &section, const QString &ident, bool defaultValue) const;
    double readFloat(const QString &section, const QString &ident, double defaultValue) const;

    void writeString(const QString &section, const QString &ident, const QString &value);
    void writeInteger(const QString &section, const QString &ident, int value);
    void writeBool(const QString &section, const QString &ident, bool value); // "1" / "0"
    void writeFloat(const QString &section, const QString &ident, double value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &ident) const;
    // Key names of a section, in file order.
    QStringList readSection(const QString &section) const;
    // "key=value" lines of a section, in file order.
    QStringList readSectionValues(const QString &section) const;
    QStringList readSections() const;
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &ident);

    // Writes the whole file. Throws EInOutError when it cannot be written;
    // the file on disk is then unchanged (written to a temporary file first).
    // A file that existed but could not be read is never overwritten.
    void updateFile();

private:
    struct Section {
        QString name;
        QStringList keys;   // in file order, as first spelt
        QStringList values; // parallel to keys
    };
    const Section *find(const QString &section) const;
    Section *find(const QString &section);
    int keyIndex(const Section &s, const QString &ident) const;

    QString m_fileName;
    QList<Section> m_sections;
    bool m_unreadable = false; // the file exists but could not be read
};

// The program's settings object, created at start-up by the main window and
// written once when the program ends. Tests point it at a file of their own.
extern TMemIniFile *IniSettings;
