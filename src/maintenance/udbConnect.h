#pragma once

#include "core/services/MaintenanceServices.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;
class TDispanel;
class TplBrowseFolder;
struct TSessionInfo;

// What the connection dialog "接続先" and the new-database dialog "新規作成"
// share: the heading, the local/remote choice, the database list and the
// folder browser. The remote choice is offered only when the settings file
// names a database server; it lists the server's databases the user may
// connect to. The local choice lists the main window's history. On OK each
// writes the choice into the main window's session record (and, for a
// folder, the history).
class TdbConnectDialog : public QDialog, public TConnectionDialogService
{
    Q_OBJECT

public:
    TdbConnectDialog(QWidget *parent, TSessionInfo *session, QStringList *history);

    TDispanel *Dispanel1;
    QLabel *Label1;
    QComboBox *AvailableDatabasesComboBox;
    QPushButton *SelectButton; // "参照"
    QWidget *SessionPanel;
    QRadioButton *LocalRadioButton;
    QRadioButton *RemoteRadioButton;
    TplBrowseFolder *plBrowseFolder1;

    // TConnectionDialogService
    QDialog *dialog() override { return this; }
    void ResetConnectionChoice() override;
    QString chosenDatabase() const override;
    bool remoteChosen() const override;

    void LocalRadioButtonClick();
    void RemoteRadioButtonClick();
    void FillDatabaseList();
    void StoreConnectionChoice();
    virtual void AvailableDatabasesComboBoxChange() = 0;
    virtual void SelectButtonClick() = 0;

    // Moves the text to the top of the combo's list (inserted when new), at
    // most 16 items.
    static void PushComboHistory(QComboBox *combo);

    // Whether [Session Info] names a database server ("RemoteHost" or
    // "RemoteAddress"): only then is the remote choice shown.
    static bool ServerConfigured();

protected:
    void done(int result) override;
    // Adds the OK and cancel buttons below the list.
    void addButtons(QPushButton *ok, QPushButton *cancel);
    // After the local set-up filled the list.
    virtual void afterFill() {}
    // The OK button follows the list's text: for a server database any
    // chosen name will do.
    virtual QPushButton *okButton() const = 0;
    // True (after setting the OK button) when the remote choice decides.
    bool remoteComboChange();

    TSessionInfo *m_session;
    QStringList *m_history;
};

// Registers the two dialogs with the main window.
void registerConnectionDialogs();
