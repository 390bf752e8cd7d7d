#pragma once

#include <QStringList>

#include <functional>

class QDialog;
class QWidget;
struct TSessionInfo;

// What the main window needs of the database maintenance and data exchange
// screens, which live in a folder above the shell; the maintenance folder
// implements these interfaces and registers its factories. Until then the
// globals stay null and the factories give nullptr.

// A connection dialog: "接続先" (TfmdbOpen, created at start-up and kept) or
// "新規作成" (TfmdbNew, created per use). On OK it stores the choice into
// the session record it was given (SessionType, LocalDatabase or
// RemoteDatabase, and the history list).
class TConnectionDialogService
{
public:
    virtual ~TConnectionDialogService() = default;
    virtual QDialog *dialog() = 0;
    // Local choice again: session type 0, both choices and the list enabled,
    // the list filled from the history ("<サンプルデータ>" when empty).
    virtual void ResetConnectionChoice() = 0;
    // The folder or remote database name chosen (AvailableDatabasesComboBox).
    virtual QString chosenDatabase() const = 0;
    virtual bool remoteChosen() const = 0; // RemoteRadioButton checked
};

// The restore "リストア": PrepareRestore runs before it is shown.
class TfmdbRestoreService
{
public:
    virtual ~TfmdbRestoreService() = default;
    virtual QDialog *dialog() = 0;
    virtual void PrepareRestore() = 0;
};

// The import screen "外部データのインポート": embedded; frees itself on
// closing and clears fmdbImport.
class TfmdbImportService
{
public:
    virtual ~TfmdbImportService() = default;
    virtual QWidget *form() = 0;
};

enum class MaintenanceTask { Update, Clear, Repair, Backup, Export };
// Captions: "更新", "削除", "修復／最適化", "バックアップ", "エクスポート".

extern TConnectionDialogService *fmdbOpen;
extern TfmdbImportService *fmdbImport;

struct MaintenanceScreenFactories {
    // The connection dialog (TfmdbOpen); the session record and the history
    // list are the main window's.
    std::function<TConnectionDialogService *(QWidget *owner, TSessionInfo *session, QStringList *history)>
        createOpenDialog;
    // The new-database dialog (TfmdbNew), released by the caller.
    std::function<TConnectionDialogService *(QWidget *parent, TSessionInfo *session, QStringList *history)>
        createNewDialog;
    // A modal task dialog, released by the caller. Update and Clear close with
    // OK when they changed the database.
    std::function<QDialog *(MaintenanceTask task, QWidget *parent)> createTask;
    std::function<TfmdbRestoreService *(QWidget *parent)> createRestore;
    std::function<TfmdbImportService *(QWidget *owner)> createImport;
    // Right after connecting: puts right what work of the database that did
    // not end (a program killed part way) left behind; tells the operator.
    std::function<void()> recoverInterruptedWork;
};
MaintenanceScreenFactories &maintenanceScreens();
