/*
 * Proposes a backup file name, lets the user change it, and writes the tables of the connected
 * database into that file. The first show restores naming mode and compression from the settings
 * and fills the boxes; a new mode proposes a new name, and the name box switches the execute
 * button. Executing hides the dialog, stores the two choices, runs the backup and then reports how
 * it went. RunBackup hands a failure back as text, with empty text for success, so one place
 * decides on the message and on remembering the file.
 */
#include "maintenance/udbBackup.h"

#include "maintenance/MaintenanceSupport.h"

#include "controls/DisPanel.h"
#include "core/ErrorReporter.h"
#include "core/SmallRoutines.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "shell/uAMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>

const QString TfmdbBackup::Description = QStringLiteral("Zavurad400-fullbackup");

namespace {

const QString BackupSection = QStringLiteral("Backup");

// The folder with exactly one trailing delimiter.
QString withDelimiter(const QString &folder)
{
    // Stops at one character so that the root "/" survives. "/data/shop//" is cut to "/data/shop"
    // and gets its one slash back; an empty folder comes back as "/".
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
}

} // namespace

TfmdbBackup::TfmdbBackup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmdbBackup"));
    setWindowTitle(QStringLiteral("バックアップ"));

    Dispanel1 = MakeHeadingPanel(this,
        QStringLiteral("現在接続のデータベースをバックアップします。\r\n"
                       "バックアップファイル名を指定して実行ボタンを押します。"));

    BackupFileName = new QLineEdit(this);
    BackupFileName->setObjectName(QStringLiteral("BackupFileName"));
    BackupFileName->setMinimumWidth(380);
    FileSaveButton = new QToolButton(this);
    FileSaveButton->setObjectName(QStringLiteral("FileSaveButton"));
    FileSaveButton->setText(QStringLiteral("..."));
    dbDirectory = new QLineEdit(this);
    dbDirectory->setObjectName(QStringLiteral("dbDirectory"));
    dbDirectory->setReadOnly(true);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(
        {QStringLiteral("日付名でバックアップ"), QStringLiteral("曜日名でバックアップを作成する（一週間巡回）"),
            QStringLiteral("前回のバックアップに上書きする"), QStringLiteral("バックアップ名を入力する")});
    Compression = new QComboBox(this);
    Compression->setObjectName(QStringLiteral("Compression"));
    Compression->addItems(
        {QStringLiteral("無圧縮"), QStringLiteral("低圧縮"), QStringLiteral("中圧縮"), QStringLiteral("高圧縮")});
    ExeButton = new QPushButton(QStringLiteral("実行"), this);
    ExeButton->setObjectName(QStringLiteral("ExeButton"));
    Button3 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button3->setObjectName(QStringLiteral("Button3"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("バックアップファイル"), this), 0, 0);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(BackupFileName, 1);
    fileRow->addWidget(FileSaveButton);
    grid->addLayout(fileRow, 0, 1);
    grid->addWidget(ComboBox1, 1, 1);
    grid->addWidget(Compression, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("データベース（現在の接続先）"), this), 3, 0);
    grid->addWidget(dbDirectory, 3, 1);
    LayOutTaskDialog(this, Dispanel1, grid, ExeButton, Button3);

    // QComboBox emits activated for a choice by the user, not for setCurrentIndex. Restoring the
    // mode in FormShow therefore proposes no name by itself, and FormShow does it explicitly.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Select(); });
    connect(BackupFileName, &QLineEdit::textChanged, this, [this] { BackupFileNameChange(); });
    connect(FileSaveButton, &QToolButton::clicked, this, [this] { FileSaveButtonClick(); });
    connect(ExeButton, &QPushButton::clicked, this, [this] { ExeButtonClick(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    // The name box is still empty and has sent no textChanged, so the button's first state,
    // disabled, is set by hand.
    BackupFileNameChange();
}

void TfmdbBackup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A later show event must not run FormShow again, since that would replace a typed name with
    // the proposal.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfmdbBackup::FormShow()
{
    // A missing setting reads as 0, and a stored index outside the box falls back to 0: with four
    // entries 3 is kept, while 4 or -1 selects the first.
    auto index = [](const QString &key, QComboBox *box) {
        const int i = IniSettings ? IniSettings->readInteger(BackupSection, key, 0) : 0;
        box->setCurrentIndex(i >= 0 && i < box->count() ? i : 0);
    };
    // The mode has to be restored before the name is proposed below, because ProposeBackupName
    // reads the current index of this box.
    index(QStringLiteral("NameIndex"), ComboBox1);
    index(QStringLiteral("Compression"), Compression);
    BackupFileName->setText(ProposeBackupName());
    dbDirectory->setText(ConnectedDatabaseText());
}

QString TfmdbBackup::ProposeBackupName() const
{
    // The folder ends in a slash here, and QFileInfo would find no file name behind it. cleanPath
    // removes the slash first, so "/data/shop/" gives the name "shop".
    const QString folder = withDelimiter(BackupFolder());
    // Named after the database: the folder's name, or the server database's.
    const QString name = dm1 && dm1->dbDatabase1->isRemote() ? dm1->dbDatabase1->remoteDatabase()
                                                             : QFileInfo(QDir::cleanPath(folder)).fileName();
    const QDate today = Clock::today();
    switch (ComboBox1->currentIndex()) {
    // For "shop" on 5 March 2024 the file is "DailyBackup(shop)20240305.bkp". A second backup on
    // the same day is offered the same file name.
    case 0:
        return DatedBackupFolder() + QStringLiteral("/DailyBackup(") + name + QLatin1Char(')')
            + today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".bkp");
    // The date enters the file name through its day name alone, so the name comes round again
    // after a week.
    case 1:
        return DatedBackupFolder() + QStringLiteral("/WeeklyBackup(") + name + QLatin1Char(')')
            + GetEnglishDayName(today) + QStringLiteral(".bkp");
    // The last successful backup is proposed with its full path. Before there is one, a fixed name
    // in the database folder is used; no slash is added because folder already ends in one.
    case 2: {
        const QString last
            = IniSettings ? IniSettings->readString(BackupSection, QStringLiteral("BackupName"), QString()) : QString();
        return last.isEmpty() ? folder + QStringLiteral("LastlyBackup(") + name + QStringLiteral(").bkp") : last;
    }
    // Mode 3 proposes nothing: the emptied box disables the execute button until a name is typed.
    default:
        return QString();
    }
}

void TfmdbBackup::ComboBox1Select()
{
    BackupFileName->setText(ProposeBackupName());
}

void TfmdbBackup::BackupFileNameChange()
{
    ExeButton->setEnabled(!BackupFileName->text().isEmpty());
}

void TfmdbBackup::FileSaveButtonClick()
{
    const QString chosen = Dialogs::getSaveFileName(
        QStringLiteral("バックアップ"), BackupFolder(), QStringLiteral("Backup files (*.bkp)"));
    // A cancelled file dialog leaves both the name and the remembered folder as they were.
    if (chosen.isEmpty())
        return;
    // The same function is applied again when the backup runs, because a name can also be typed
    // without this dialog.
    const QString name = ForcedBackupName(chosen);
    BackupFileName->setText(name);
    if (fmAMain)
        fmAMain->SessionInfo.FileDirectory = withDelimiter(QFileInfo(name).absolutePath());
}

void TfmdbBackup::ExeButtonClick()
{
    // The button is disabled while the name is empty, so this covers calls that do not come from a
    // click on it.
    if (BackupFileName->text().isEmpty()) {
        Dialogs::messageDlg(
            QStringLiteral("バックアップファイル名を入力して下さい。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        done(QDialog::Accepted);
        return;
    }
    const QString fileName = ForcedBackupName(BackupFileName->text());
    hide();
    // Both choices are stored before the run, so they are kept even when the backup fails. The
    // file name has to wait for success.
    if (IniSettings) {
        IniSettings->writeInteger(BackupSection, QStringLiteral("NameIndex"), ComboBox1->currentIndex());
        IniSettings->writeInteger(BackupSection, QStringLiteral("Compression"), Compression->currentIndex());
    }
    const QString failure = RunBackup(fileName);
    if (failure.isEmpty()) {
        // Remembered only now: a failed backup leaves the last good file
        // as the one proposed for restoring and overwriting.
        if (IniSettings)
            IniSettings->writeString(BackupSection, QStringLiteral("BackupName"), fileName);
        Dialogs::messageDlg(
            QStringLiteral("バックアップに成功しました。"), Dialogs::MsgType::Information, Dialogs::mbOK);
    } else {
        Dialogs::messageDlg(
            QStringLiteral("バックアップに失敗しました。\n") + failure, Dialogs::MsgType::Warning, Dialogs::mbOK);
    }
    done(QDialog::Accepted);
}

int TfmdbBackup::EngineLevel(int index)
{
    // Maps the position in the compression box to the engine's scale: the third entry, index 2,
    // gives level 6. No selection, -1, means no compression.
    switch (index) {
    case 1:
        return 1;
    case 2:
        return 6;
    case 3:
        return 9;
    default:
        return 0;
    }
}

QString TfmdbBackup::RunBackup(const QString &fileName)
{
    const int level = EngineLevel(Compression->currentIndex());
    try {
        // Declared inside the try, so the window is destroyed before the handler runs and before
        // the caller opens its message box.
        TaskProgressWindow progress(QStringLiteral("バックアップ中"));
        if (!dm1 || !dm1->dbDatabase1)
            throw EDatabaseError(QStringLiteral("データベースに接続されていません。"));
        DbDatabase *database = dm1->dbDatabase1;
        // The table list is read before the folder is created, so a database that cannot be read
        // leaves no new folder behind.
        const QStringList tables = database->tableNames();
        const QString folder = QFileInfo(fileName).absolutePath();
        // Cleared so that an error left by an earlier call is not reported as the reason. If the
        // folder call fails without setting errno, ENOTDIR is used instead.
        errno = 0;
        if (!MakeOwnerOnlyPath(folder))
            throw EInOutError(errno ? errno : ENOTDIR, QStringLiteral("フォルダー %1 を作成できません。").arg(folder),
                EInOutError::Access::Write);
        // The progress callback runs while the backup is being written and passes the percentage
        // on to the data module, which also gets the database it belongs to.
        database->backup(fileName, Description, tables, level,
            [database](int percent) { dm1->dbDatabase1BackupProgress(database, percent); });
        return QString();
    } catch (const std::exception &e) {
        // Never empty: an empty reason would read as success.
        const QString text = DatabaseErrorText(e);
        return text.isEmpty() ? QStringLiteral("原因不明のエラーです。") : text;
    }
}
