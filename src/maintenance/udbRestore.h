#pragma once

#include "core/services/MaintenanceServices.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;
class TDispanel;

// The restore "リストア": shows what a ".bkp" file holds and puts its tables
// back into the connected database, all or nothing. The main window runs
// PrepareRestore before showing it and reconnects after it closed. Created
// and released for each use; the dialog owns this service object.
class TfmdbRestore : public QDialog, public TfmdbRestoreService
{
    Q_OBJECT

public:
    explicit TfmdbRestore(QWidget *parent = nullptr);

    TDispanel *Dispanel1;
    QLineEdit *BackupFilesName;
    QToolButton *FileOpenButton;
    QLineEdit *BackupDates; // "バックアップ日時"
    QLineEdit *VersionInfo; // "備考": the backup's description
    QLineEdit *dbDirectory;
    QPushButton *ExeButton; // "実行"
    QPushButton *Button3; // "キャンセル"

    // TfmdbRestoreService
    QDialog *dialog() override { return this; }
    void PrepareRestore() override;

    void BackupFilesNameChange();
    void FileOpenButtonClick();
    void ExeButtonClick();
    void ShowBackupInfo(const QString &fileName);
    // Restores every table the file lists; true only when all of them were
    // put back (otherwise nothing changed). A failure was shown.
    bool RunRestore(const QString &fileName);
};

// Registers the restore with the main window.
void registerRestoreDialog();
