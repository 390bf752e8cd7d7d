#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The operator-password prompt "パスワードの入力": one masked edit and OK /
// キャンセル. It has no logic of its own; AskOperatorPassword decides.
class TfmPwdDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPwdDlg(QWidget *parent = nullptr);
    ~TfmPwdDlg() override;

    QLabel *Label1 = nullptr;
    QLineEdit *PwdText = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};

// The one prompt, created at start-up by the shell (nullptr until then; the
// routine below then uses a prompt of its own).
extern TfmPwdDlg *fmPwdDlg;

// The gate of the guarded actions: True at once when no password is stored
// or the lock flag is not 1; otherwise asks for the password, which passes
// when it equals the stored one or the master password. A wrong password
// shows "パスワードが一致しません。" and gives False, as does cancelling.
bool AskOperatorPassword(const QString &password, quint8 lockFlag);
