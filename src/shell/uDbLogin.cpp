/*
 * Asks the user for a database login and plugs that question into the shell's hook, so that code
 * needing a login doesn't have to know the dialog. installRemoteLoginDialog sets or clears
 * ShellHooks::askRemoteLogin. When the hook is called, it finds the database name through dm1 and
 * passes it with the offered user and password to RemoteLoginDialog, which runs a short-lived
 * modal dialog and copies the typed texts back on OK.
 */
#include "shell/uDbLogin.h"

#include "core/ShellHooks.h"
#include "core/udm1.h"
#include "platform/ModalDialogs.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbSession.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The session keeps at most this many characters of each.
constexpr int LoginTextLength = 64;
} // namespace

TfmDbLogin::TfmDbLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmDbLogin"));
    setWindowTitle(QStringLiteral("データベースへのログイン"));
    setModal(true);

    DatabaseName = new QLabel(this);
    DatabaseName->setObjectName(QStringLiteral("DatabaseName"));
    UserName = new QLineEdit(this);
    UserName->setObjectName(QStringLiteral("UserName"));
    // The limit also cuts text set by code: an offered user name of 70 characters shows as its
    // first 64 and is returned that way on OK.
    UserName->setMaxLength(LoginTextLength);
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setMaxLength(LoginTextLength);
    Password->setEchoMode(QLineEdit::Password);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("データベース:"), DatabaseName);
    form->addRow(QStringLiteral("ユーザー名(&U):"), UserName);
    form->addRow(QStringLiteral("パスワード(&P):"), Password);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

bool RemoteLoginDialog(const QString &databaseName, QString &user, QString &password)
{
    TfmDbLogin dialog;
    dialog.DatabaseName->setText(databaseName);
    dialog.UserName->setText(user);
    dialog.Password->setText(password);
    // With a user already offered, the password is what is missing.
    if (user.isEmpty())
        dialog.UserName->setFocus();
    else
        dialog.Password->setFocus();
    // Returning before the two assignments below is what keeps the caller's user and password
    // unchanged on cancel.
    if (Dialogs::execModal(&dialog) != QDialog::Accepted)
        return false;
    user = dialog.UserName->text();
    password = dialog.Password->text();
    return true;
}

void installRemoteLoginDialog(bool install)
{
    if (!install) {
        ShellHooks::askRemoteLogin = nullptr;
        return;
    }
    // The lambda captures nothing and looks at dm1 on each call, so the hook may be installed
    // before the data module exists; while dm1 is null the dialog shows an empty database name.
    ShellHooks::askRemoteLogin = [](QString &user, QString &password) {
        // The database the session is logging into (the dialog lists the
        // server's databases through one before any is chosen).
        const QString database = dm1 ? dm1->dbSession1->loginDatabase() : QString();
        return RemoteLoginDialog(database, user, password);
    };
}
