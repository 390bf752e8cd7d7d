#include "maintenance/udbRestore.h"

#include "maintenance/MaintenanceSupport.h"

#include "controls/DisPanel.h"
#include "core/DbSchema.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/udm1.h"
#include "platform/DelphiFormat.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "shell/uAMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString lastBackupName()
{
    return IniSettings ? IniSettings->readString(QStringLiteral("Backup"), QStringLiteral("BackupName"), QString())
                       : QString();
}

// What is replaced by what, asked before a restore starts.
QString restoreQuestion(const QDateTime &date, const QString &description)
{
    return QStringLiteral("データベースの内容を、バックアップの内容に置き換えます。今のデータは元に戻せません。\n\n"
                          "バックアップ日時：%1\n備考：%2\n置き換えるデータベース：%3\n\nリストアしますか？")
        .arg(Delphi::formatDateTime(QStringLiteral("c"), date), description, ConnectedDatabaseText());
}

} // namespace

TfmdbRestore::TfmdbRestore(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmdbRestore"));
    setWindowTitle(QStringLiteral("リストア"));

    Dispanel1 = MakeHeadingPanel(this,
        QStringLiteral("現在の接続先にデータを復元します。\r\n"
                       "バックアップデータ（*.bkp）を指定して実行ボタンを押します。"));
    auto edit = [this](const char *name, bool readOnly) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        return e;
    };
    BackupFilesName = edit("BackupFilesName", false);
    BackupFilesName->setMinimumWidth(380);
    FileOpenButton = new QToolButton(this);
    FileOpenButton->setObjectName(QStringLiteral("FileOpenButton"));
    FileOpenButton->setText(QStringLiteral("..."));
    BackupDates = edit("BackupDates", true);
    VersionInfo = edit("VersionInfo", true);
    dbDirectory = edit("dbDirectory", true);
    ExeButton = new QPushButton(QStringLiteral("実行"), this);
    ExeButton->setObjectName(QStringLiteral("ExeButton"));
    Button3 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button3->setObjectName(QStringLiteral("Button3"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("バックアップデータ"), this), 0, 0);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(BackupFilesName, 1);
    fileRow->addWidget(FileOpenButton);
    grid->addLayout(fileRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("バックアップ日時"), this), 1, 0);
    grid->addWidget(BackupDates, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("備考"), this), 2, 0);
    grid->addWidget(VersionInfo, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("データベース（現在の接続先）"), this), 3, 0);
    grid->addWidget(dbDirectory, 3, 1);
    LayOutTaskDialog(this, Dispanel1, grid, ExeButton, Button3);

    connect(BackupFilesName, &QLineEdit::textChanged, this, [this] { BackupFilesNameChange(); });
    connect(FileOpenButton, &QToolButton::clicked, this, [this] { FileOpenButtonClick(); });
    connect(ExeButton, &QPushButton::clicked, this, [this] { ExeButtonClick(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    BackupFilesNameChange();
}

void TfmdbRestore::PrepareRestore()
{
    BackupFilesName->setText(lastBackupName());
    BackupFilesNameChange();
    ShowBackupInfo(BackupFilesName->text());
    dbDirectory->setText(ConnectedDatabaseText());
}

void TfmdbRestore::BackupFilesNameChange()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString name = BackupFilesName->text();
    ExeButton->setEnabled(!name.isEmpty() && QFileInfo(name).isFile());
    // A typed name shows its own file's date and description, never those
    // of the file named before.
    ShowBackupInfo(name);
    QApplication::restoreOverrideCursor();
}

void TfmdbRestore::FileOpenButtonClick()
{
    // Where the last backup went; before any, where the backup dialog puts
    // them for this database (on a server, no folder of its own). A folder
    // not made yet would stand in the file dialog as a typed file name: its
    // nearest existing parent is shown instead.
    const QString last = lastBackupName();
    QString folder = last.isEmpty() ? DatedBackupFolder() : QFileInfo(last).path();
    while (!folder.isEmpty() && !QFileInfo(folder).isDir() && QFileInfo(folder).path() != folder)
        folder = QFileInfo(folder).path();
    const QString chosen
        = Dialogs::getOpenFileName(QStringLiteral("リストアファイル"), folder, QStringLiteral("Restore files (*.bkp)"));
    if (chosen.isEmpty())
        return;
    BackupFilesName->setText(chosen);
    ShowBackupInfo(chosen);
}

void TfmdbRestore::ShowBackupInfo(const QString &fileName)
{
    // Delphi's zero date stands where nothing could be read.
    QString description;
    QDateTime date(QDate(1899, 12, 30), QTime(0, 0));
    QStringList tables;
    ReadBackupInfo(fileName, description, date, tables);
    BackupDates->setText(Delphi::formatDateTime(QStringLiteral("c"), date));
    VersionInfo->setText(description);
}

bool TfmdbRestore::RunRestore(const QString &fileName)
{
    try {
        // The progress window lives in this block only: it is gone before a
        // failure's message shows, so nothing stays on top of it.
        TaskProgressWindow progress(QStringLiteral("リストア中"));
        if (!dm1 || !dm1->dbDatabase1)
            throw EDatabaseError(QStringLiteral("データベースに接続されていません。"));
        DbDatabase *database = dm1->dbDatabase1;
        // The file's own list; the engine checks the whole file before it
        // touches a table.
        const DbBackupInfo info = DbDatabase::backupInfo(fileName);
        // Never under another PC's feet: its screens would still show the
        // rows the restore replaces, and its next save would land on them.
        // Only tables of the program, made from its own definitions.
        database->runAlone([&] {
            database->closeDataSets();
            database->restore(
                fileName, info.tables, [database](int percent) { dm1->dbDatabase1RestoreProgress(database, percent); },
                ProgramTableLayout);
        });
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

void TfmdbRestore::ExeButtonClick()
{
    // The file the dialog names and shows, whatever its name ends in: a
    // name made to end in ".bkp" would be another file, or none.
    const QString fileName = BackupFilesName->text();
    // The database's data is replaced and cannot be had back: the user sees
    // which backup goes over which database before anything is touched. A
    // file that is no backup is not asked about: the restore refuses it.
    QString description;
    QDateTime date;
    QStringList tables;
    if (ReadBackupInfo(fileName, description, date, tables)
        && Dialogs::messageDlg(restoreQuestion(date, description), Dialogs::MsgType::Confirmation,
               Dialogs::mbYes | Dialogs::mbNo, Dialogs::mrNo)
            != Dialogs::mrYes)
        return;
    hide();
    // A failure was told with its reason already: one box says why, no
    // second one that says less.
    if (RunRestore(fileName)) {
        // The open screens show the restored data by the time the user is
        // told of it.
        if (fmAMain)
            DatabaseVerified = fmAMain->ConnectDatabase();
        Dialogs::messageDlg(QStringLiteral("リストアに成功しました。"), Dialogs::MsgType::Information, Dialogs::mbOK);
    }
    done(QDialog::Accepted);
}

void registerRestoreDialog()
{
    maintenanceScreens().createRestore = [](QWidget *parent) -> TfmdbRestoreService * {
        auto *restore = new TfmdbRestore(parent);
        return restore;
    };
}
