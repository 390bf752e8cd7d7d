/*
 * Tests the ini store against real files in a temporary folder: lenient reading, typed values with
 * defaults, and saving that happens only in updateFile. The fixture gives each test a folder of
 * its own, writeRaw puts exact bytes in place before a TMemIniFile is made, and readRaw shows what
 * is really on disk. Where saved values are read back, a second object on the same path does it,
 * so that the answer does not come from the first one's memory. The failure tests change
 * permissions and put them back before the final look at the file.
 */
#include "platform/IniFile.h"

#include "platform/Codec.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class IniFileTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name = QStringLiteral("berotrim4.ini")) const { return m_dir.filePath(name); }

    // The file is closed on return, so the bytes are on disk before a TMemIniFile looks for them.
    void writeRaw(const QByteArray &bytes, const QString &name = QStringLiteral("berotrim4.ini"))
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A missing file gives empty bytes, which then fail the comparison with the expected content.
    QByteArray readRaw() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Removes the folder with its content when the fixture is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(IniFileTest, TypedReadsAreCaseInsensitiveWithDefaults)
{
    // Besides plain values this holds awkward ones: text where a number is asked for, a
    // hexadecimal number, an empty value and a number between blanks.
    writeRaw("[Database]\r\nDataPath=/srv/ベロトリム\r\nRetry=5\r\nFlag=0\r\nOn=2\r\nRate=1.25\r\nBad=abc\r\n"
             "Hex=$10\r\nEmpty=\r\n\r\n[Window]\r\nLeft= 12 \r\n");
    TMemIniFile ini(path());
    struct StringCase
    {
        const char *section, *ident, *expected;
    } strings[] = {
        {"Database", "DataPath", "/srv/ベロトリム"},
        {"DATABASE", "datapath", "/srv/ベロトリム"},
        {"database", "Missing", "def"},
        {"Nothing", "DataPath", "def"},
        {"Database", "Empty", ""},
    };
    for (const auto &c : strings) {
        EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.ident), QStringLiteral("def")),
            QString::fromUtf8(c.expected))
            << c.section << "/" << c.ident;
    }
    // A value that is not a whole number gives the default: "1.25" is not cut down to 1. Empty
    // differs from the string table above, where the key exists and its empty text is returned; as
    // a number it gives -1.
    struct IntCase
    {
        const char *ident;
        int expected;
    } ints[] = {{"retry", 5}, {"RETRY", 5}, {"Bad", -1}, {"Rate", -1}, {"Missing", -1}, {"Hex", 16}, {"Empty", -1}};
    for (const auto &c : ints)
        EXPECT_EQ(ini.readInteger(QStringLiteral("database"), QString::fromUtf8(c.ident), -1), c.expected) << c.ident;
    EXPECT_EQ(ini.readInteger(QStringLiteral("window"), QStringLiteral("LEFT"), 0), 12);

    // Each default is the opposite of the stored value in these two lines, so falling back to it
    // would show. Any number other than 0 is expected to count as true, here 2.
    EXPECT_FALSE(ini.readBool(QStringLiteral("Database"), QStringLiteral("Flag"), true));
    EXPECT_TRUE(ini.readBool(QStringLiteral("Database"), QStringLiteral("On"), false));
    EXPECT_TRUE(ini.readBool(QStringLiteral("Database"), QStringLiteral("Missing"), true));
    EXPECT_FALSE(ini.readBool(QStringLiteral("Database"), QStringLiteral("Bad"), false));
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("Database"), QStringLiteral("Rate"), 0), 1.25);
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("Database"), QStringLiteral("Bad"), 9.5), 9.5);

    EXPECT_TRUE(ini.sectionExists(QStringLiteral("WINDOW")));
    EXPECT_TRUE(ini.valueExists(QStringLiteral("window"), QStringLiteral("left")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("window"), QStringLiteral("top")));
    // Section names come back in the spelling and order of the file, whatever spelling the lookups
    // used.
    EXPECT_EQ(ini.readSections(), QStringList({QStringLiteral("Database"), QStringLiteral("Window")}));
    EXPECT_EQ(ini.readSection(QStringLiteral("database")).first(), QStringLiteral("DataPath"));
    // The blanks around 12 are kept in the raw line, though readInteger above ignores them.
    EXPECT_EQ(ini.readSectionValues(QStringLiteral("window")), QStringList({QStringLiteral("Left= 12 ")}));
}

TEST_F(IniFileTest, WritesOnlyOnUpdateUtf8Mode0600)
{
    TMemIniFile ini(path());
    ini.writeString(QStringLiteral("Database"), QStringLiteral("DataPath"), QStringLiteral("/home/店舗"));
    ini.writeInteger(QStringLiteral("Print"), QStringLiteral("Copies"), 3);
    ini.writeBool(QStringLiteral("Print"), QStringLiteral("Color"), true);
    ini.writeFloat(QStringLiteral("Print"), QStringLiteral("Scale"), 0.1);
    // same key, other spelling: replaced in place, first spelling kept
    ini.writeInteger(QStringLiteral("PRINT"), QStringLiteral("copies"), 4);
    EXPECT_FALSE(QFileInfo::exists(path())) << "nothing may reach the disk before updateFile";

    ini.updateFile();
    // Pins the layout byte for byte: plain line feeds, an empty line after each section, true as
    // 1, and 0.1 without binary noise. Copies stays ahead of Color although it was written again
    // last.
    EXPECT_EQ(readRaw(), QByteArray("[Database]\nDataPath=/home/店舗\n\n[Print]\nCopies=4\nColor=1\nScale=0.1\n\n"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    // The mask drops the file type, which st_mode also carries, and keeps the permission and
    // special bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // changes after an update wait for the next one
    ini.writeString(QStringLiteral("Database"), QStringLiteral("DataPath"), QStringLiteral("x"));
    EXPECT_TRUE(readRaw().contains("店舗"));

    TMemIniFile again(path());
    EXPECT_EQ(again.readString(QStringLiteral("database"), QStringLiteral("datapath"), QString()),
        QStringLiteral("/home/店舗"));
    EXPECT_EQ(again.readInteger(QStringLiteral("print"), QStringLiteral("COPIES"), 0), 4);
    EXPECT_DOUBLE_EQ(again.readFloat(QStringLiteral("print"), QStringLiteral("scale"), 0), 0.1);
}

// Written as it is, the line break in k1 would start a new line in the file and cut the value
// short. It is saved as a blank, so "one\ntwo" reads back as "one two".
TEST_F(IniFileTest, EraseDeleteAndLineBreaksInValues)
{
    TMemIniFile ini(path());
    ini.writeString(QStringLiteral("A"), QStringLiteral("k1"), QStringLiteral("one\ntwo"));
    ini.writeString(QStringLiteral("A"), QStringLiteral("k2"), QStringLiteral("v"));
    ini.writeString(QStringLiteral("B"), QStringLiteral("k"), QStringLiteral("v"));
    // Deleting ignores case just as reading does: "a" and "K2" remove k2 from section A.
    ini.deleteKey(QStringLiteral("a"), QStringLiteral("K2"));
    ini.eraseSection(QStringLiteral("b"));
    ini.updateFile();
    TMemIniFile again(path());
    EXPECT_EQ(again.readSections(), QStringList(QStringLiteral("A")));
    EXPECT_EQ(again.readSection(QStringLiteral("A")), QStringList(QStringLiteral("k1")));
    EXPECT_EQ(again.readString(QStringLiteral("A"), QStringLiteral("k1"), QString()), QStringLiteral("one two"));
}

TEST_F(IniFileTest, ReadsCp932FilesFromWindows)
{
    // No encoding is passed to TMemIniFile, so it has to tell CP932 from UTF-8 by the bytes
    // themselves.
    writeRaw(Codec::toCp932(QStringLiteral("[店舗]\r\n名前=ベロトリム\r\n")));
    TMemIniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("店舗"), QStringLiteral("名前"), QString()), QStringLiteral("ベロトリム"));
}

TEST_F(IniFileTest, FailedWriteThrowsAndKeepsTheOldFile)
{
    writeRaw("[A]\nk=old\n");
    TMemIniFile ini(path());
    ini.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("new"));
    // The folder can still be read and entered, but nothing can be created or replaced in it.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(m_dir.path()).isWritable()) { // running as root: permissions do not stop us
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A path through folders that do not exist fails for root as well.
        TMemIniFile missing(m_dir.filePath(QStringLiteral("no/such/folder/x.ini")));
        missing.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"));
        EXPECT_THROW(missing.updateFile(), EInOutError);
    } else {
        EXPECT_THROW(ini.updateFile(), EInOutError);
        // Without write permission on the folder the fixture could not delete its content
        // afterwards.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    EXPECT_EQ(readRaw(), QByteArray("[A]\nk=old\n"));
}

TEST_F(IniFileTest, UnreadableFileIsNeverOverwritten)
{
    writeRaw("[A]\nk=kept\n");
    // Writable but not readable: only the refusal keeps it.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0222), 0);
    // The child may run as another user, who must be able to enter this folder and write to it.
    // Otherwise the folder, and not the refusal, would stop the update.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0777), 0);
    // Root reads any file, so the reading side runs in a child without privileges.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to go first, because after setuid the process no longer has the right to
        // change it. Exit code 2 tells a failed switch from a failed test.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        TMemIniFile ini(path());
        ini.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("lost"));
        // The child reports by exit code: 0 when the update refused, 1 when it went through. It
        // leaves with _exit, so it neither removes the parent's folder nor goes on to run the
        // remaining tests.
        try {
            ini.updateFile();
        } catch (const EInOutError &) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the update did not refuse";
    ::chmod(QFile::encodeName(path()).constData(), 0600);
    EXPECT_EQ(readRaw(), QByteArray("[A]\nk=kept\n"));
}

TEST_F(IniFileTest, GlobalSettingsPointerStartsEmpty)
{
    // Holds as long as no earlier test in the same process leaves the global pointer set.
    EXPECT_EQ(IniSettings, nullptr);
}

} // namespace
