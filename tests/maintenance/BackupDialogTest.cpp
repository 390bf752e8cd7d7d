#include "MaintenanceTestSupport.h"
#include "support/ShopFixture.h"

#include "core/SessionSettings.h"
#include "core/StaffQueries.h"
#include "maintenance/udbBackup.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class BackupDialogTest : public ShopFixture
{
protected:
    QString shop() const { return folder(QStringLiteral("shop")); }
    QString dbFile() const { return folder(QStringLiteral("shop/zavurad.db")); }
    QString iniText(const char *key)
    {
        return m_ini->readString(QStringLiteral("Backup"), QString::fromLatin1(key), QStringLiteral("<none>"));
    }

    // The dialog as it shows itself, with its mode and name set.
    void runDialog(int mode, const QString &typedName, int level = 0)
    {
        TfmdbBackup dialog;
        dialog.FormShow();
        dialog.ComboBox1->setCurrentIndex(mode);
        dialog.ComboBox1Select();
        dialog.Compression->setCurrentIndex(level);
        if (mode == 3 || !typedName.isEmpty())
            dialog.BackupFileName->setText(typedName);
        dialog.ExeButtonClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }

    // The last box is the one of a failed backup, which says why in a line
    // of its own; the system's number is not in its first lines.
    void expectFailure(const QString &why)
    {
        const QStringList lines = m_responder->lastText().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.first(), QStringLiteral("バックアップに失敗しました。"));
        EXPECT_TRUE(lines.mid(1, 2).contains(why)) << m_responder->lastText().toStdString();
        EXPECT_FALSE(lines.mid(0, 2).join(QString()).contains(QLatin1Char('#')));
    }

    static int modeOf(const QString &path)
    {
        struct stat st = {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return int(st.st_mode & 0777);
    }
};

TEST_F(BackupDialogTest, ProposedNamesFollowTheModeTheDayAndTheDatabase)
{
    // A database on a server is no folder of this PC: it is shown by its
    // server and name, and its backups are proposed in the program's data
    // folder under its name.
    const bool server = db().isRemote();
    const QString name = server ? db().remoteDatabase() : QStringLiteral("shop");
    const QString base = server ? GetProgramDataFolder() : shop();
    TfmdbBackup dialog;
    dialog.FormShow();
    EXPECT_EQ(dialog.dbDirectory->text(),
        server ? QStringLiteral("\\\\%1\\%2").arg(ServerDb::connInfo().host, name) : shop());
    struct Case
    {
        QDate today;
        int mode;
        QString expected;
    } cases[] = {
        {QDate(2024, 4, 1), 0, base + QStringLiteral("/backup/DailyBackup(%1)20240401.bkp").arg(name)},
        {QDate(2024, 4, 3), 1, base + QStringLiteral("/backup/WeeklyBackup(%1)Wednesday.bkp").arg(name)},
        {QDate(2024, 4, 7), 1, base + QStringLiteral("/backup/WeeklyBackup(%1)Sunday.bkp").arg(name)},
        {QDate(2024, 4, 1), 2, base + QStringLiteral("/LastlyBackup(%1).bkp").arg(name)},
        {QDate(2024, 4, 1), 3, QString()},
    };
    for (const Case &c : cases) {
        Clock::setFixed(QDateTime(c.today, QTime(9, 0)));
        dialog.ComboBox1->setCurrentIndex(c.mode);
        dialog.ComboBox1Select();
        EXPECT_EQ(dialog.BackupFileName->text(), c.expected) << c.mode;
        EXPECT_EQ(dialog.ExeButton->isEnabled(), !c.expected.isEmpty());
    }
    // Mode 2 proposes the last backup written, whatever mode made it.
    m_ini->writeString(QStringLiteral("Backup"), QStringLiteral("BackupName"), QStringLiteral("/elsewhere/a.bkp"));
    dialog.ComboBox1->setCurrentIndex(2);
    dialog.ComboBox1Select();
    EXPECT_EQ(dialog.BackupFileName->text(), QStringLiteral("/elsewhere/a.bkp"));

    if (!server) {
        // A folder given with a trailing delimiter makes no doubled "/".
        db().close();
        db().setDirectory(shop() + QStringLiteral("/"));
        db().open();
        dialog.ComboBox1->setCurrentIndex(0);
        dialog.ComboBox1Select();
        EXPECT_EQ(dialog.BackupFileName->text(), shop() + QStringLiteral("/backup/DailyBackup(shop)20240401.bkp"));
    }

    // A file picked in the save dialog, which starts where the proposed
    // names lie, gets ".bkp" too.
    m_responder->answerFile(QStringLiteral("/elsewhere/picked.zip"));
    dialog.FileSaveButtonClick();
    ASSERT_EQ(m_responder->fileRequests.size(), 1);
    EXPECT_EQ(QDir::cleanPath(m_responder->fileRequests.at(0).directory), base);
    EXPECT_EQ(dialog.BackupFileName->text(), QStringLiteral("/elsewhere/picked.bkp"));

    // The levels pass 0, 1, 6 and 9.
    const int levels[] = {0, 1, 6, 9};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(TfmdbBackup::EngineLevel(i), levels[i]);
    EXPECT_EQ(TfmdbBackup::EngineLevel(7), 0);
}

TEST_F(BackupDialogTest, FirstRunMakesTheFolderAndRemembersTheChoices)
{
    m_ini->writeInteger(QStringLiteral("Backup"), QStringLiteral("NameIndex"), 1);
    m_ini->writeInteger(QStringLiteral("Backup"), QStringLiteral("Compression"), 2);
    {
        TfmdbBackup dialog;
        dialog.FormShow();
        EXPECT_EQ(dialog.ComboBox1->currentIndex(), 1);
        EXPECT_EQ(dialog.Compression->currentIndex(), 2);
    }
    m_responder->answer(Dialogs::mrOk);
    runDialog(0, QString(), 3);
    // Beside the database, or in the program's data folder for one on a server.
    const QString base = db().isRemote() ? GetProgramDataFolder() : shop();
    const QString file = base
        + QStringLiteral("/backup/DailyBackup(%1)20240520.bkp")
              .arg(db().isRemote() ? db().remoteDatabase() : QStringLiteral("shop"));
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("バックアップに成功しました。"));
    ASSERT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(modeOf(base + QStringLiteral("/backup")), 0700);
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(iniText("NameIndex"), QStringLiteral("0"));
    EXPECT_EQ(iniText("Compression"), QStringLiteral("3"));
    EXPECT_EQ(iniText("BackupName"), file);
    const DbBackupInfo info = DbDatabase::backupInfo(file);
    EXPECT_EQ(info.description, QStringLiteral("Zavurad400-fullbackup"));
    EXPECT_EQ(info.level, 9);
    EXPECT_EQ(info.time, QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
    EXPECT_EQ(info.tables, db().tableNames());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(base + QStringLiteral("/backup")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A typed name gets ".bkp" in place of its extension, or added.
    for (const QString &typed : {QStringLiteral("/mine.zip"), QStringLiteral("/plain"), QStringLiteral("/a.b/c")}) {
        m_responder->answer(Dialogs::mrOk);
        runDialog(3, shop() + typed);
        const QString written = iniText("BackupName");
        EXPECT_TRUE(written.endsWith(QStringLiteral(".bkp"))) << written.toStdString();
        EXPECT_TRUE(QFileInfo(written).isFile()) << written.toStdString();
    }
    EXPECT_TRUE(QFileInfo(shop() + QStringLiteral("/mine.bkp")).isFile());
    EXPECT_TRUE(QFileInfo(shop() + QStringLiteral("/plain.bkp")).isFile());
    EXPECT_TRUE(QFileInfo(shop() + QStringLiteral("/a.b/c.bkp")).isFile());

    // An empty name: the warning, no backup, and the dialog still closes.
    m_responder->answer(Dialogs::mrOk);
    runDialog(3, QString());
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("バックアップファイル名を入力して下さい。"));
}

TEST_F(BackupDialogTest, AFileThatCannotBeWrittenIsNamedInOneBoxAfterTheProgressWindow)
{
    ProgressWatch watch(m_responder);
    m_responder->answer(Dialogs::mrOk);
    runDialog(3, QStringLiteral("/proc/shopbackup.bkp"));
    EXPECT_EQ(m_responder->shownTexts().size(), 1);
    EXPECT_EQ(watch.progressShown(), QList<bool>({false}));
    expectFailure(QStringLiteral("ファイル /proc/shopbackup.bkp を作成できません。"));
    expectFailure(QStringLiteral("その場所には書き込めません（フォルダーがないか、ファイルを置けない場所です）。"));
    EXPECT_EQ(iniText("BackupName"), QStringLiteral("<none>"));
}

TEST_F(BackupDialogTest, EveryLevelRestoresEveryTableRowRecordIdAndCatalogueEntry)
{
    addEmployee(QStringLiteral("001"), QStringLiteral("山田 太郎"), QStringLiteral("本社"), QString(), QString());
    addEmployee(QStringLiteral("002"), QStringLiteral("佐藤 花子"), QStringLiteral("本社"), QString(), QString());
    exec(QStringLiteral("DELETE FROM Employee1 WHERE Code='001'")); // a gap in the record ids
    addEmployee(QStringLiteral("003"), QStringLiteral("鈴木 一郎"), QStringLiteral("支店"), QString(), QString());
    execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, worksch) VALUES (?, ?, ?, ?, ?)"),
        {QDate(2024, 5, 1), QStringLiteral("002"), QStringLiteral("A"), 9.0, QByteArray(120, '\1')});
    db().setUserVersion(QStringLiteral("Calendar"), 3, 7);
    const QStringList before = DumpFolderDatabase(folder(QStringLiteral("shop")));

    for (int index = 0; index < 4; ++index) {
        const QString file = shop() + QStringLiteral("/level%1.bkp").arg(index);
        m_responder->answer(Dialogs::mrOk);
        runDialog(3, file, index);
        ASSERT_EQ(DbDatabase::backupInfo(file).level, TfmdbBackup::EngineLevel(index));

        // Changed rows, record ids, versions and a table gone: all back.
        exec(QStringLiteral("DELETE FROM Employee1"));
        addEmployee(QStringLiteral("009"), QStringLiteral("別人"), QString(), QString(), QString());
        exec(QStringLiteral("UPDATE scheSpec SET Shift='B'"));
        db().setUserVersion(QStringLiteral("Calendar"), 4, 1);
        db().dropTable(QStringLiteral("scheHope"));
        db().closeDataSets();
        db().restore(file, DbDatabase::backupInfo(file).tables);
        // The checks of the table made anew come with the program's next
        // open, as after every restore.
        EnsureEmployedDayChecks(db());
        EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), before), "") << index;
    }
    // Level 0 stores, level 9 compresses.
    EXPECT_LT(QFileInfo(shop() + QStringLiteral("/level3.bkp")).size(),
        QFileInfo(shop() + QStringLiteral("/level0.bkp")).size() / 2);
}

TEST_F(BackupDialogTest, AFailedBackupKeepsTheEarlierFileAndTheRememberedName)
{
    const QString file = shop() + QStringLiteral("/keep.bkp");
    m_responder->answer(Dialogs::mrOk);
    runDialog(3, file);
    const QByteArray earlier = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QStringList before = DumpFolderDatabase(folder(QStringLiteral("shop")));
    auto earlierIntact = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(f.readAll(), earlier);
        EXPECT_EQ(iniText("BackupName"), file);
    };

    // A full disk: writes beyond the limit fail.
    exec(QStringLiteral("UPDATE BasicInf SET Password='changed'"));
    struct rlimit old = {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    m_responder->answer(Dialogs::mrOk);
    TfmdbBackup dialog;
    dialog.FormShow();
    dialog.ComboBox1->setCurrentIndex(3);
    dialog.BackupFileName->setText(shop() + QStringLiteral("/other.bkp"));
    dialog.ExeButtonClick();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    expectFailure(QStringLiteral("ディスクがいっぱいです。"));
    EXPECT_EQ(iniText("NameIndex"), QStringLiteral("3"));
    earlierIntact();
    EXPECT_FALSE(QFileInfo::exists(shop() + QStringLiteral("/other.bkp")));

    // The same file into the same place, but the disk fills up: the earlier
    // file stays as it was.
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::signal(SIGXFSZ, SIG_IGN);
    m_responder->answer(Dialogs::mrOk);
    runDialog(3, file);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    expectFailure(QStringLiteral("ディスクがいっぱいです。"));
    earlierIntact();

    // A folder that cannot be made (a file stands in its place).
    QFile blocker(shop() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_responder->answer(Dialogs::mrOk);
    runDialog(3, shop() + QStringLiteral("/blocked/x.bkp"));
    expectFailure(QStringLiteral("フォルダー %1 を作成できません。").arg(shop() + QStringLiteral("/blocked")));
    earlierIntact();

    // A backup process killed half-way leaves the earlier file whole.
    db().close();
    const pid_t child = ::fork();
    if (child == 0) {
        DbSession session(QStringLiteral("killed"));
        DbDatabase other(&session, QStringLiteral("zavurad"));
        other.setDirectory(shop());
        other.open();
        try {
            other.backup(file, QStringLiteral("half"), other.tableNames(), 0, [](int percent) {
                if (percent >= 40)
                    ::raise(SIGKILL);
            });
        } catch (...) {
        }
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    db().open();
    earlierIntact();
    db().restore(file, DbDatabase::backupInfo(file).tables);
    EXPECT_EQ(DumpDifference(DumpFolderDatabase(folder(QStringLiteral("shop"))), before), "");
}

TEST_F(BackupDialogTest, AnotherProcessCommittingThroughoutIsCopiedWholeTransactionsOnly)
{
    SKIP_ON_SERVER("another process writing the SQLite file");
    // Made by the engine (a restore takes back only what the engine makes);
    // the other process writes its rows past the engine.
    exec(QStringLiteral("CREATE TABLE pairs(n INTEGER, part INTEGER)"));
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral("python3"),
        {QStringLiteral("-c"),
            QStringLiteral("import sqlite3,sys,time\n"
                           "c=sqlite3.connect(sys.argv[1],timeout=60,isolation_level=None)\n"
                           "c.execute('PRAGMA synchronous=OFF')\n"
                           "n=0\n"
                           "while True:\n"
                           "  n+=1\n"
                           "  c.execute('BEGIN IMMEDIATE')\n"
                           "  c.execute('INSERT INTO pairs VALUES(?,1)',(n,))\n"
                           "  c.execute('UPDATE BasicInf SET Password=?',(str(n),))\n"
                           "  c.execute('INSERT INTO pairs VALUES(?,2)',(n,))\n"
                           "  c.execute('COMMIT')\n"

                           "  time.sleep(0.002)\n"),
            dbFile()});
    ASSERT_TRUE(writer.waitForStarted());
    auto rows = [&] { return scalar(QStringLiteral("SELECT COUNT(*) FROM pairs")).toInt(); };
    // Until the writer is under way; the bound only tells a hang.
    for (int i = 0; i < 6000 && rows() < 20; ++i)
        QThread::msleep(10);
    ASSERT_GE(rows(), 20);
    QStringList files;
    for (int level : {0, 9}) {
        files << shop() + QStringLiteral("/busy%1.bkp").arg(level);
        db().backup(files.last(), QStringLiteral("busy"), db().tableNames(), level);
    }
    writer.kill();
    writer.waitForFinished();
    db().closeDataSets();
    for (const QString &file : std::as_const(files)) {
        // Restoring checks the image whole (integrity_check) first.
        db().restore(file, {QStringLiteral("pairs"), QStringLiteral("BasicInf")});
        const int count = rows();
        EXPECT_GT(count, 0);
        EXPECT_EQ(count % 2, 0);
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT n FROM pairs GROUP BY n HAVING COUNT(*)<>2)")).toInt(),
            0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(n) FROM pairs")).toString(),
            scalar(QStringLiteral("SELECT Password FROM BasicInf")).toString());
    }
}

} // namespace
