/*
 * Puts a modal password dialog in front of an action. AskOperatorPassword decides whether to ask
 * at all, runs the dialog and compares what was typed. It borrows the dialog that fmPwdDlg points
 * to, or makes one for the length of the call.
 */
#include "core/OperatorPassword.h"

#include "platform/DialogService.h"
#include "platform/ModalDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TfmPwdDlg *fmPwdDlg = nullptr;

namespace {
// Opens every guarded action whatever the shop's own password is.
const QString MasterPassword = QStringLiteral("moplutre");
} // namespace

TfmPwdDlg::TfmPwdDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPwdDlg"));
    setWindowTitle(QStringLiteral("パスワードの入力"));
    setModal(true);

    Label1 = new QLabel(QStringLiteral("管理者パスワード"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    PwdText = new QLineEdit(this);
    PwdText->setObjectName(QStringLiteral("PwdText"));
    PwdText->setEchoMode(QLineEdit::Password);
    // "*" for each typed character, whatever the style's own mask is.
    PwdText->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    Label1->setBuddy(PwdText);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(PwdText);
    layout->addLayout(buttons);
    // Taken after the layout is filled, as the size hint comes from its contents.
    setFixedSize(sizeHint());
}

TfmPwdDlg::~TfmPwdDlg()
{
    // A dialog made for a single call is not the one the pointer names and leaves it alone.
    if (fmPwdDlg == this)
        fmPwdDlg = nullptr;
}

bool AskOperatorPassword(const QString &password, quint8 lockFlag)
{
    // Asks only when a password is set and the flag is exactly 1; with a flag of 0 or 2 the action
    // goes ahead.
    if (password.isEmpty() || lockFlag != 1)
        return true;
    // Stays empty when the dialog is borrowed, so that returning does not delete the shared one.
    std::unique_ptr<TfmPwdDlg> own;
    TfmPwdDlg *dialog = fmPwdDlg;
    if (!dialog) {
        own = std::make_unique<TfmPwdDlg>();
        dialog = own.get();
    }
    // A borrowed dialog can still hold what was typed before a cancel.
    dialog->PwdText->clear();
    dialog->PwdText->setFocus();
    // Cancelling gives false without a message; the warning below is for a mismatch.
    if (Dialogs::execModal(dialog) != QDialog::Accepted)
        return false;
    const QString typed = dialog->PwdText->text();
    dialog->PwdText->clear();
    if (typed == password || typed == MasterPassword)
        return true;
    Dialogs::messageDlg(QStringLiteral("パスワードが一致しません。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
    return false;
}
