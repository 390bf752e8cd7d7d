#pragma once

#include "platform/Codec.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

// One record of an import file, split at its commas.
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

// Where the records of comma-separated text end, as spreadsheets write them:
// at a line feed, unless it lies between the quotes of a quoted field. Fed
// the characters of a file in order; the characters that decide (quote,
// comma, line feed, blank) are ASCII and never part of a double-byte
// character of code page 932, so the bytes of a file can be fed as well.
class CsvRecordScan
{
public:
    // True when c is the line feed that ends the record; the next character
    // then begins a record.
    bool endsRecord(char16_t c);
    // The line feed that ends the record among the bytes (or characters)
    // [from, to), the scan then standing after it; to when the record goes
    // on past them. The same as endsRecord for each in turn, but only a
    // quote, a comma or a line feed can change where the scan stands, so
    // the runs between them are passed over at once.
    const char *findRecordEnd(const char *from, const char *to);
    const char16_t *findRecordEnd(const char16_t *from, const char16_t *to);

private:
    enum class State { FieldStart, Quoted, QuoteInQuoted, Unquoted };
    template<typename Char> const Char *findEnd(const Char *from, const Char *to);
    // Where the scan stands after [from, to), which holds no quote and no
    // line feed, from where it stood before them.
    template<typename Char> State stateAfter(const Char *from, const Char *to) const;
    State m_state = State::FieldStart;
};

// An import file read record by record as code page 932 text, or as UTF-8
// when it begins with the byte-order mark that declares it so (what
// spreadsheets write as "CSV UTF-8"). A record is a
// line, or more lines where a quoted field holds line breaks; "lines" below
// are records. Fields are split at commas only: a field in quotes may hold
// commas, line breaks and doubled quotes, blanks around an unquoted field go
// and blanks inside it stay. However long a line is, only its first
// MaxLineChars characters are kept and split, into at most MaxFields fields;
// the rest is read past. So reading takes the same bounded memory for any
// file.
class CsvImportFile
{
public:
    static constexpr int MaxFields = 1000;
    static constexpr qsizetype MaxLineChars = qsizetype(1) << 20;

    // Throws naming the file when it cannot be opened.
    explicit CsvImportFile(const QString &fileName);

    // Reads the whole file once, then starts again at its first line: the
    // number of lines (records). Throws unreadableText() of the first line
    // whose bytes are not text of the file's encoding.
    int checkText();
    // What is said of a line (record) with bytes that are not text of the
    // file's encoding, and how to save the file so that it is read.
    QString unreadableText(int line) const;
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
    Codec::StreamDecoder::Encoding m_encoding = Codec::StreamDecoder::Encoding::Cp932;
    std::unique_ptr<Codec::StreamDecoder> m_decoder;
    QString m_text; // the chunk's text
    qsizetype m_pos = 0; // in m_text
    QString m_partial; // a line begun in an earlier chunk
    bool m_end = false; // the last chunk is decoded
    CsvRecordScan m_scan; // of the line being read
    int m_lineNumber = 0;
};
