#pragma once

#include "platform/Codec.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

// One line of an import file, split as comma text.
struct CsvImportLine
{
    enum Fault {
        None,
        TooManyFields, // more than CsvImportFile::MaxFields fields
        TooLong, // longer than CsvImportFile::MaxLineChars characters
    };

    int number = 0; // 1-based
    QStringList fields; // at most CsvImportFile::MaxFields
    Fault fault = None;
};

// An import file read line by line as code page 932 text. However long a
// line is, only its first MaxLineChars characters are kept and split, into at
// most MaxFields fields; the rest is read past. So reading takes the same
// bounded memory for any file.
class CsvImportFile
{
public:
    static constexpr int MaxFields = 1000;
    static constexpr qsizetype MaxLineChars = qsizetype(1) << 20;

    // Throws naming the file when it cannot be opened.
    explicit CsvImportFile(const QString &fileName);

    // Reads the whole file once, then starts again at its first line: the
    // number of lines. Throws naming the first line when the file's bytes
    // are not CP932 text.
    int checkText();
    // Starts again at the first line.
    void rewind();
    // The next line; false past the last one. A line break at the end of the
    // file closes the last line and opens no other.
    bool readLine(CsvImportLine &line);

private:
    bool readChunk(qsizetype &size);
    // Decodes the next chunk into m_text; pastLine: from the next line
    // break on. False at the end of the file.
    bool fill(bool pastLine);
    void split(QStringView text, bool cut, CsvImportLine &line);

    QFile m_file;
    QByteArray m_bytes; // the chunk read last
    std::unique_ptr<Codec::Cp932Decoder> m_decoder;
    QString m_text; // the chunk's text
    qsizetype m_pos = 0; // in m_text
    QString m_partial; // a line begun in an earlier chunk
    bool m_end = false; // the last chunk is decoded
    int m_lineNumber = 0;
};
