#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// Writes the CSV files the program exports: one record per line, every line
// (the last one too) ending in CR LF, text in code page 932 without a
// byte-order mark (a character CP932 cannot hold becomes "?"), every field in
// double quotes, empty and missing values as "" alike, fields separated by a
// single comma. A double quote inside a value is doubled, so that a value
// never ends its field early; commas and line breaks inside a value stay as
// they are, inside the quotes.
//
// The file is created when the writer is made, replacing an existing one.
// Records are buffered and go to the file in blocks; close() writes the rest
// and reports a failure. A writer destroyed without close() (an exception on
// the way) still writes what it holds, so the file keeps every record written
// before the failure.
class CsvWriter
{
public:
    enum class LineEnd {
        Plain, // "a","b"CR LF
        TrailingComma, // "a","b",CR LF: every field followed by a comma
    };

    // Throws EInOutError when the file cannot be created.
    explicit CsvWriter(const QString &fileName, LineEnd lineEnd = LineEnd::Plain);
    ~CsvWriter();
    CsvWriter(const CsvWriter &) = delete;
    CsvWriter &operator=(const CsvWriter &) = delete;

    // Throws EInOutError when the file cannot be written.
    void writeRecord(const QStringList &fields);
    void close();

    int recordCount() const { return m_records; }
    QString fileName() const { return m_file.fileName(); }

    // One record as text, line end included.
    static QString recordText(const QStringList &fields, LineEnd lineEnd = LineEnd::Plain);

private:
    void flush();

    QFile m_file;
    LineEnd m_lineEnd;
    QString m_pending;
    int m_records = 0;
};
