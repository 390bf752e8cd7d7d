#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The database login dialog "データベースへのログイン": the server's database,
// a user name and a password. Made for each login and released after it.
class TfmDbLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDbLogin(QWidget *parent = nullptr);

    QLabel *DatabaseName;
    QLineEdit *UserName;
    QLineEdit *Password;
    QPushButton *OKButton;
    QPushButton *CancelButton;
};

// Shows the dialog with the user and password the session offers; on OK the
// two hold what was typed and the result is true, on cancel they are left
// as they were and the result is false.
bool RemoteLoginDialog(const QString &databaseName, QString &user, QString &password);

// Makes the dialog the session's way of asking for a login (and takes it
// away again with false).
void installRemoteLoginDialog(bool install);
