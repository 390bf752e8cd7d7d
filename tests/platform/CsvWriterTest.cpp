/*
 * Checks CsvWriter byte for byte: records go in as lists of strings, and the file is read back and
 * compared with CP932 bytes built by hand. The writer may hold data back, so each test closes or
 * destroys it before reading. Failures to create or write the file must arrive as EInOutError.
 */
#include "platform/CsvWriter.h"

#include "platform/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives a marker text, so it is never mistaken for an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

TEST(CsvWriter, TrickyFieldsAreWrittenByteExactInCp932)
{
    // Every field is quoted, numbers and empty ones too, and a null string is written like an
    // empty one. A quote inside is doubled, so a lone quote comes out as four. Line breaks stay as
    // they are within the quotes.
    const struct
    {
        const char *name;
        QString value;
        QByteArray field; // as written, quotes included
    } cases[] = {
        {"plain", QStringLiteral("abc"), "\"abc\""},
        {"empty", QStringLiteral(""), "\"\""},
        {"null", QString(), "\"\""},
        {"blanks kept", QStringLiteral(" a "), "\" a \""},
        {"number", QStringLiteral("7.5"), "\"7.5\""},
        {"quote doubled", QStringLiteral("say \"hi\""), "\"say \"\"hi\"\"\""},
        {"only a quote", QStringLiteral("\""), "\"\"\"\""},
        {"comma", QStringLiteral("a,b"), "\"a,b\""},
        {"line break", QStringLiteral("1行\r\n2行"), "\"1\x8d\x73\r\n2\x8d\x73\""},
        {"bare LF", QStringLiteral("a\nb"), "\"a\nb\""},
        {"double-byte", QStringLiteral("山田"), "\"\x8e\x52\x93\x63\""},
        {"half-width kana", QStringLiteral("ｶﾅ"), "\"\xb6\xc5\""},
        {"wave dash and full-width tilde", QStringLiteral("〜～"), "\"\x81\x60\x81\x60\""},
        {"NEC special", QStringLiteral("①"), "\"\x87\x40\""},
        {"outside CP932", QStringLiteral("😀é"), "\"??\""},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tricky.csv"));
    QByteArray expected;
    {
        CsvWriter w(path);
        w.writeRecord({QStringLiteral("項目"), QStringLiteral("値")});
        // A hex escape takes in all hex digits that follow it, so a letter from a to f straight
        // after such a byte would need a split literal.
        expected += "\"\x8d\x80\x96\xda\",\"\x92\x6c\"\r\n";
        for (const auto &c : cases) {
            w.writeRecord({QString::fromLatin1(c.name), c.value});
            expected += '"' + QByteArray(c.name) + "\"," + c.field + "\r\n";
        }
        w.close();
        // The count includes the heading, and a line break inside a field does not add to it: 15
        // cases + 1 = 16. It can still be asked for after close().
        EXPECT_EQ(w.recordCount(), int(std::size(cases)) + 1);
    }
    const QByteArray written = readAll(path);
    EXPECT_EQ(written, expected);
    // Field by field, for a readable failure.
    for (const auto &c : cases)
        EXPECT_TRUE(written.contains('"' + QByteArray(c.name) + "\"," + c.field + "\r\n")) << c.name;
}

TEST(CsvWriter, LineFormsAndEmptyFiles)
{
    // The default form has no comma after the last field.
    EXPECT_EQ(CsvWriter::recordText({QStringLiteral("a"), QString()}), QStringLiteral("\"a\",\"\"\r\n"));
    // The month view's form: every field followed by a comma.
    EXPECT_EQ(CsvWriter::recordText({QStringLiteral("a"), QString()}, CsvWriter::LineEnd::TrailingComma),
        QStringLiteral("\"a\",\"\",\r\n"));
    // A record without fields is still a line, not nothing.
    EXPECT_EQ(CsvWriter::recordText({}), QStringLiteral("\r\n"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.csv"));
    {
        // The inner block closes this file, so its text is on disk before the writer opens the
        // same path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older, longer file\r\n");
    }
    // No heading and no row: an empty file replaces the old one.
    CsvWriter(path).close();
    // Empty means the file exists with no bytes; if it were gone, the marker from readAll would
    // fail the comparison.
    EXPECT_EQ(readAll(path), QByteArray());
}

TEST(CsvWriter, ManyRecordsReachTheFileInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.csv"));
    QByteArray expected;
    {
        CsvWriter w(path);
        // The records come to 308,890 bytes, enough for data lost or swapped between partial
        // writes to show up.
        for (int i = 0; i < 20000; ++i) {
            w.writeRecord({QString::number(i), QStringLiteral("社員")});
            expected += "\"" + QByteArray::number(i) + "\",\"\x8e\xd0\x88\xf5\"\r\n";
        }
        // Destroyed without close(): what was written still reaches the file.
    }
    EXPECT_EQ(readAll(path), expected);
}

TEST(CsvWriter, FilesThatCannotBeCreatedOrWrittenThrow)
{
    QTemporaryDir dir;
    try {
        // The constructor itself must throw, so a bad path is known before any record is built.
        CsvWriter w(dir.filePath(QStringLiteral("no-such-folder/x.csv")));
        FAIL() << "created a file in a missing folder";
    } catch (const EInOutError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("を作成できません"))) << e.message().toStdString();
        // The system's error code has to come along with the message.
        EXPECT_NE(e.errorCode(), 0);
    }

    // A full disk: the failure is reported, never taken for success.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    // This Linux device opens normally and refuses every write for lack of space, so the
    // constructor succeeds.
    CsvWriter w(QStringLiteral("/dev/full"));
    // Outside the try block, so an exception here would fail the test: so short a record has to be
    // accepted, and the error comes from close().
    w.writeRecord({QStringLiteral("a")});
    try {
        // The writer is destroyed after this failed close, and its destructor must not throw
        // again, as that would end the whole test program.
        w.close();
        FAIL() << "a write to a full disk succeeded";
    } catch (const EInOutError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("に書き込めません"))) << e.message().toStdString();
    }
}

} // namespace
