#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDispanel;

// The backup "バックアップ": writes every table of the connected database
// into one ".bkp" file. The naming mode and the compression level are
// remembered in [Backup] "NameIndex" and "Compression", the file written in
// "BackupName" (only once a backup succeeded). Created and released by the
// main window for each use.
class TfmdbBackup : public QDialog
{
    Q_OBJECT

public:
    explicit TfmdbBackup(QWidget *parent = nullptr);

    TDispanel *Dispanel1;
    QLineEdit *BackupFileName;
    QToolButton *FileSaveButton;
    QLineEdit *dbDirectory;
    QComboBox *ComboBox1; // naming mode, 0-3
    QComboBox *Compression; // "無圧縮" .. "高圧縮"
    QPushButton *ExeButton; // "実行"
    QPushButton *Button3; // "キャンセル"

    void FormShow();
    void ComboBox1Select();
    void BackupFileNameChange();
    void FileSaveButtonClick();
    void ExeButtonClick();
    // Backs the database up into fileName (its folder made when missing).
    // Empty when the whole file was written, else why not, for the one box
    // that tells the failure once the progress window is gone.
    QString RunBackup(const QString &fileName);
    // The file name the current naming mode proposes.
    QString ProposeBackupName() const;

    // The zlib level of a level index (0, 1, 6, 9; 0 for any other index).
    static int EngineLevel(int index);
    // The description every backup carries.
    static const QString Description;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shownOnce = false;
};
