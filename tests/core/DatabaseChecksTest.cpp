/*
 * Checks opening, testing and loading a shop's database, and the refusal of folders that cannot
 * serve as one. Most tests connect to an empty folder, create the tables and then work through the
 * shared data module dm1 and global records such as DatabaseHeader. Dialogs are answered by a
 * responder, whose answer has to be queued before the call that raises the message. The refusal
 * tests also compare the folder before and after, and one of them runs again in a child process
 * without root rights.
 */
#include "support/DataFixture.h"
#include "core/BasicInfSource.h"
#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"
#include "core/Globals.h"
#include "core/ShellHooks.h"
#include "platform/db/DbTable.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QFileInfo>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives every test a connection to a folder of its own but no tables, so a test that needs them
// calls CreateMissingTables first.
class DatabaseChecksTest : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        ASSERT_TRUE(connectTo(folder(QStringLiteral("shop"))));
    }
};

TEST_F(DatabaseChecksTest, VersionChecksFollowTheTables)
{
    // Incomplete: no BasicInf at all.
    EXPECT_FALSE(ReadDatabaseHeader());
    EXPECT_FALSE(AllTablesExist());

    ASSERT_TRUE(CreateMissingTables());
    // DatabaseHeader is a global copy filled by this call, so it has to be read again after a
    // change of the tables or their versions.
    ASSERT_TRUE(ReadDatabaseHeader());
    EXPECT_EQ(DatabaseHeader.MajorVersion, 4);
    EXPECT_EQ(DatabaseHeader.MinorVersion, 1);
    EXPECT_EQ(DatabaseHeader.dbName, QStringLiteral("Zavurad"));
    EXPECT_EQ(DatabaseHeader.Version, QStringLiteral("400"));
    EXPECT_FALSE(IsOldDatabase());
    EXPECT_TRUE(AllTablesExist());
    EXPECT_TRUE(AllTablesCurrent());

    struct Case {
        const char *table;
        int major;
        int minor;
        bool old;
        bool current;
    };
    // Whether the database is old follows the header read from BasicInf alone: scheSpec at 5.0 or
    // Tablelist at 3.20 does not make it old. Being current asks for major version 4 in each
    // listed table, whatever the minor number.
    const Case cases[] = {
        {"BasicInf", 3, 0, true, false},  // an older format
        {"BasicInf", 4, 0, false, true},  // 4.0 is still the current major version
        {"scheSpec", 5, 0, false, false}, // a newer table is not current
        {"Tablelist", 3, 20, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        db().setUserVersion(table, c.major, c.minor);
        ASSERT_TRUE(ReadDatabaseHeader());
        EXPECT_EQ(IsOldDatabase(), c.old);
        EXPECT_TRUE(AllTablesExist());
        EXPECT_EQ(AllTablesCurrent(), c.current);
        // Puts the table back to 4.1 so that the next row changes one table only.
        db().setUserVersion(table, 4, 1);
    }

    // Only a missing listed table matters; scheMast is never looked for.
    db().dropTable(QStringLiteral("schePaste"));
    EXPECT_FALSE(AllTablesExist());
    EXPECT_FALSE(AllTablesCurrent());
    // Creating again fills in just the dropped table's place, after which all versions agree once
    // more.
    ASSERT_TRUE(CreateMissingTables());
    EXPECT_TRUE(AllTablesCurrent());
    EXPECT_FALSE(db().tableExists(QStringLiteral("scheMast")));
}

TEST_F(DatabaseChecksTest, SettingsRecordLoadsEveryFieldWithTheNullRules)
{
    ASSERT_TRUE(CreateMissingTables());
    // Sets one group of columns to values unlike the defaults and another to NULL, so that a field
    // that was skipped or left at its default shows up below.
    exec(QStringLiteral("UPDATE BasicInf SET Starttime = 6, Later = TRUE, SimeDate = 2, Allo1 = '早番', "
                        "ZRate = 1.3, Lock_04 = TRUE, ShBackColor = 255, FreeChar0 = '#', NikinFlg = TRUE, "
                        "StoreName = '本店', FreeInt1 = 2, EmplTime = NULL, FreeBool0 = NULL, Allo2 = NULL, "
                        "ShiftNoName = NULL, hours3 = NULL"));
    dm1->tbBasicInf->open();

    TBasicInf r;
    // The record is filled beforehand because a load into a used record must overwrite these
    // values, also where the column is NULL.
    r.worksch = QStringLiteral("1,1,"); // left-overs of another database
    r.hours3 = 99;
    ASSERT_TRUE(LoadBasicInf(r));
    EXPECT_EQ(r.Starttime, 6);
    EXPECT_TRUE(r.Later);
    EXPECT_EQ(r.SimeDate, 2);
    EXPECT_EQ(r.Allo1, QStringLiteral("早番"));
    EXPECT_DOUBLE_EQ(r.ZRate, 1.3);
    EXPECT_TRUE(r.Lock_04);
    EXPECT_EQ(r.ShBackColor, 255);
    EXPECT_EQ(r.FreeChar0, QStringLiteral("#"));
    EXPECT_TRUE(r.NikinFlg);
    EXPECT_EQ(r.StoreName, QStringLiteral("本店"));
    EXPECT_EQ(r.FreeInt1, 2);
    EXPECT_EQ(r.Version, QStringLiteral("400"));
    // NULL columns read as 0, False or an empty text, never as the defaults.
    EXPECT_EQ(r.EmplTime, 0);
    EXPECT_FALSE(r.FreeBool0);
    EXPECT_EQ(r.Allo2, QString());
    EXPECT_EQ(r.ShiftNoName, QString());
    EXPECT_EQ(r.hours3, 0);
    // A NULL time grid is an empty slot list, not the previous database's.
    EXPECT_EQ(r.worksch, QString());

    // 120 zero bytes and a grid with classes.
    struct GridCase {
        QByteArray bytes;
        QString expected;
    };
    // The grid column holds one byte per slot, and the byte's number is the class, not a
    // character. Marking the first and the last of the 120 bytes checks both ends: the text
    // becomes 1, then 118 zeros, then 4, each followed by a comma.
    QByteArray classes(120, '\0');
    classes[0] = 1;
    classes[119] = 4;
    const GridCase grids[] = {
        {QByteArray(120, '\0'), QStringLiteral("0,").repeated(120)},
        {classes, QStringLiteral("1,") + QStringLiteral("0,").repeated(118) + QStringLiteral("4,")},
    };
    for (const GridCase &g : grids) {
        dm1->tbBasicInf->edit();
        dm1->tbBasicInf->fieldByName(QStringLiteral("worksch"))->setAsBytes(g.bytes);
        dm1->tbBasicInf->post();
        ASSERT_TRUE(LoadBasicInf(r));
        EXPECT_EQ(r.worksch, g.expected);
        // The accessor that reads the open table follows the posted row.
        EXPECT_EQ(BasicInfSource::worksch(), g.expected);
    }
    EXPECT_TRUE(BasicInfSource::isOpen());
    EXPECT_EQ(BasicInfSource::Starttime(), 6);
    dm1->tbBasicInf->close();
    EXPECT_FALSE(BasicInfSource::isOpen());
}

TEST_F(DatabaseChecksTest, FailedLoadKeepsTheRecordAndReports)
{
    ASSERT_TRUE(CreateMissingTables());
    TBasicInf r;
    r.Starttime = 7;
    r.worksch = QStringLiteral("2,");
    // The answer waits for the message that the failed load raises.
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(LoadBasicInf(r)); // table closed
    EXPECT_EQ(m_responder->shown().size(), 1);
    EXPECT_EQ(r.Starttime, 7);
    EXPECT_EQ(r.worksch, QStringLiteral("2,"));

    exec(QStringLiteral("DELETE FROM BasicInf"));
    // The table is open this time but has no row, which must fail in the same way and leave the
    // record as it was.
    dm1->tbBasicInf->open();
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(LoadBasicInf(r)); // no settings row
    EXPECT_EQ(r.Starttime, 7);
}

TEST_F(DatabaseChecksTest, SessionAndPrivateFolder)
{
    EXPECT_TRUE(CheckSession());
    db().close();
    dm1->dbSession1->close();
    EXPECT_FALSE(CheckSession()); // silently
    EXPECT_TRUE(m_responder->shown().isEmpty());

    const QString first = GetPrivateDirectory();
    EXPECT_TRUE(QDir(first).exists());
    // This user's own, closed to others.
    EXPECT_TRUE(first.endsWith(QStringLiteral("Velotrim-%1").arg(::geteuid())));
    // Masks out the rights of the user and owner. What remains are those of the group and of
    // others, and none may be set.
    EXPECT_EQ(QFileInfo(first).permissions()
            & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadOwner | QFile::WriteOwner
                | QFile::ExeOwner),
        QFileDevice::Permissions());
    // A second call returns the same folder and does not make another.
    EXPECT_EQ(GetPrivateDirectory(), first);
}

TEST_F(DatabaseChecksTest, LockRowStateDrivesTheMainWindow)
{
    ASSERT_TRUE(CreateMissingTables());
    QList<ShellHooks::EditStateView> seen;
    // The hook keeps a reference to the local list, so it must not stay installed after this body
    // ends.
    ShellHooks::applyEditState = [&seen](const ShellHooks::EditStateView &v) { seen << v; };
    dm1->tbTables->open();
    // Opening the table alone has to report a state. The assertion also guards the calls to
    // last(), which need a list that is not empty.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.last().printEnabled);
    EXPECT_FALSE(seen.last().postCancelEnabled);
    // Editing works on the current row, so the lock row of scheSpec is made current first.
    ASSERT_TRUE(dm1->tbTables->locate(QStringLiteral("TableName"), QStringLiteral("scheSpec")));
    dm1->tbTables->edit();
    EXPECT_EQ(seen.last().panel5, QStringLiteral("編集"));
    EXPECT_TRUE(seen.last().postCancelEnabled);
    EXPECT_FALSE(seen.last().printEnabled);
    dm1->tbTables->cancel();
    EXPECT_EQ(seen.last().panel5, QString());
    dm1->tbTables->close();
    EXPECT_FALSE(seen.last().printEnabled);
    EXPECT_FALSE(seen.last().postCancelEnabled);
    ShellHooks::applyEditState = nullptr;
}

TEST_F(DatabaseChecksTest, SharedTablesOpenWithTheirLookups)
{
    ASSERT_TRUE(CreateMissingTables());
    // The colours of a schedule row are looked up by its shift name and the vacation by date and
    // code. A1 finds both entries. A2 has a shift without a pattern and no card, so its lookup
    // fields must be NULL, not 0 or empty text.
    exec(QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2) VALUES (1, '早番', 255, 65280)"));
    exec(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift) VALUES ('2024-04-01', 'A1', '早番')"));
    exec(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift) VALUES ('2024-04-01', 'A2', '遅番')"));
    exec(QStringLiteral("INSERT INTO scheCard (Date, Code, Vacation) VALUES ('2024-04-01', 'A1', '有給')"));
    for (DbTable *t : dm1->sharedTables())
        ASSERT_NO_THROW(t->open()) << t->objectName().toStdString();
    DbTable &spec = *dm1->tbSftSpec;
    spec.first();
    EXPECT_EQ(spec.fieldByName(QStringLiteral("vColor1"))->asInteger(), 255);
    EXPECT_EQ(spec.fieldByName(QStringLiteral("vColor2"))->asInteger(), 65280);
    EXPECT_EQ(spec.fieldByName(QStringLiteral("vVacation"))->asString(), QStringLiteral("有給"));
    EXPECT_NO_THROW(spec.fieldByName(QStringLiteral("KWages")));
    spec.next();
    EXPECT_TRUE(spec.fieldByName(QStringLiteral("vColor1"))->isNull());
    EXPECT_TRUE(spec.fieldByName(QStringLiteral("vVacation"))->isNull());

    // Unnamed work posts are hidden only while filtering is on.
    EXPECT_EQ(dm1->tbWorkPost->recordCount(), 16);
    dm1->tbWorkPost->setFiltered(true);
    // The 16 posts of a new database have no names yet, so the filter hides them all.
    EXPECT_EQ(dm1->tbWorkPost->recordCount(), 0);
    for (DbTable *t : dm1->sharedTables())
        t->close();
}

// A folder holding something that is not our database is refused with the
// error reporter's message, and nothing in it changes.
class ConnectionRefusalTest : public DataFixture
{
protected:
    // A file that cannot be opened gives an empty digest. A file that was absent before and
    // created by the refused connection therefore compares as different.
    static QByteArray digest(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    // Hidden entries are listed too, so a lock or journal file left behind by the attempt is
    // noticed.
    static QStringList listing(const QString &path)
    {
        return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    // The error reporter's message names the reason in Japanese.
    void expectRefused(const QString &dir, const QString &reason)
    {
        const QString file = QDir(dir).filePath(QStringLiteral("zavurad.db"));
        const QByteArray before = digest(file);
        const QStringList entries = listing(dir);
        m_responder->answer(Dialogs::mrOk);
        EXPECT_FALSE(connectTo(dir));
        // Stops here when no message came, since first() below needs one.
        ASSERT_EQ(m_responder->shown().size(), 1);
        EXPECT_EQ(m_responder->shown().first().type, Dialogs::MsgType::Warning);
        EXPECT_TRUE(m_responder->lastText().contains(reason)) << m_responder->lastText().toStdString();
        EXPECT_EQ(digest(file), before);
        EXPECT_EQ(listing(dir), entries);
        EXPECT_FALSE(db().isConnected());
    }
};

TEST_F(ConnectionRefusalTest, ForeignSqliteFile)
{
    const QString dir = folder(QStringLiteral("foreign"));
    QDir().mkpath(dir);
    {
        // The block ends the life of the connection object and the query before removeDatabase is
        // called. Qt requires this, as a connection still in use cannot be removed properly.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        other.setDatabaseName(QDir(dir).filePath(QStringLiteral("zavurad.db")));
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE notes(id INTEGER, text TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO notes VALUES (1, 'keep me')")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    expectRefused(dir, QStringLiteral("はこのプログラムのデータベースではありません"));
}

TEST_F(ConnectionRefusalTest, CorruptFile)
{
    const QString dir = folder(QStringLiteral("corrupt"));
    QDir().mkpath(dir);
    QFile f(QDir(dir).filePath(QStringLiteral("zavurad.db")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A real SQLite file has a zero byte after these 15 characters. Here 0x5A follows at once, so
    // the file starts like a database but has no valid header.
    f.write(QByteArray("SQLite format 3") + QByteArray(4000, '\x5a'));
    f.close();
    expectRefused(dir, QStringLiteral("データベースファイルが不正か壊れています"));
}

TEST_F(ConnectionRefusalTest, FolderThatCannotBeMade)
{
    // A plain file where the folder's parent should be.
    QFile blocker(folder(QStringLiteral("blocker")));
    // A plain file cannot have a folder below it, so creating blocker/shop fails whatever rights
    // the user has, root included.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(connectTo(folder(QStringLiteral("blocker/shop"))));
    EXPECT_EQ(m_responder->shown().size(), 1);
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("を作成できません")))
        << m_responder->lastText().toStdString();
    EXPECT_TRUE(QFileInfo(folder(QStringLiteral("blocker"))).isFile());
}

// Runs one test of this program again as the unprivileged user "nobody" and
// gives its exit code; 77 when the program cannot be started as that user.
int runTestAsNobody(const char *testName)
{
    // The child gets a home folder it may write to, owned by user and group 65534. The object
    // stays in the parent, which removes the folder after waiting for the child.
    QTemporaryDir home;
    if (!home.isValid() || ::chown(QFile::encodeName(home.path()).constData(), 65534, 65534) != 0)
        return 77;
    // The texts for execl are built before the fork, so the child only has to make system calls
    // and start the program.
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray filter = QByteArray("--gtest_filter=") + testName;
    const QByteArray homeDir = QFile::encodeName(home.path());
    const pid_t child = ::fork();
    if (child < 0)
        return 77;
    if (child == 0) {
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. The child leaves through execl or _exit and so never runs the destructors copied
        // from the parent, which would delete the home folder.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(77);
        ::setenv("HOME", homeDir.constData(), 1);
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_RUNTIME_DIR");
        ::execl(program.constData(), program.constData(), filter.constData(), static_cast<char *>(nullptr));
        ::_exit(77);
    }
    int status = 0;
    // A child ended by a signal has no exit code. It gives -1, which the caller counts as a
    // failure and not as a skip.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(ConnectionRefusalTest, UnreadableFolder)
{
    // The child runs as user 65534, so it takes the other branch and does not start a further
    // process. Its exit code is 0 only if the test passed there.
    if (geteuid() == 0) {
        // Permissions do not bind root: the same test runs again as "nobody".
        const int code = runTestAsNobody("ConnectionRefusalTest.UnreadableFolder");
        if (code == 77)
            GTEST_SKIP() << "this program cannot be run as an unprivileged user here";
        EXPECT_EQ(code, 0);
        return;
    }
    const QString dir = folder(QStringLiteral("locked"));
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::Permissions());
    m_responder->answer(Dialogs::mrOk);
    EXPECT_FALSE(connectTo(dir));
    // The rights come back before the listing, because a locked folder would look empty whatever
    // it held. The checks in between do not end the test on failure, so this line is reached and
    // the folder can be cleaned up.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(m_responder->shown().size(), 1);
    EXPECT_TRUE(listing(dir).isEmpty());
}

} // namespace
