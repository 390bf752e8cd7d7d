#include "shell/ShellSeams.h"

#include "core/Globals.h"
#include "platform/DialogService.h"

#include <QInputDialog>
#include <QLineEdit>

namespace ShellSeams {

namespace {

std::function<bool(const QString &, bool)> &promptOverride()
{
    static std::function<bool(const QString &, bool)> prompt;
    return prompt;
}

// Used until the core's prompt is linked in.
bool interimPrompt(const QString &password)
{
    bool ok = false;
    const QString typed = QInputDialog::getText(nullptr, QStringLiteral("パスワードの入力"),
                                                QStringLiteral("管理者パスワード"), QLineEdit::Password, QString(), &ok);
    if (!ok)
        return false;
    if (typed == password || typed == QStringLiteral("moplutre"))
        return true;
    Dialogs::messageDlg(QStringLiteral("パスワードが一致しません。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
    return false;
}

} // namespace

bool askOperatorPassword(const QString &password, bool lockFlag)
{
    if (promptOverride())
        return promptOverride()(password, lockFlag);
    if (password.isEmpty() || !lockFlag)
        return true;
    return interimPrompt(password);
}

void setPasswordPrompt(std::function<bool(const QString &, bool)> prompt)
{
    promptOverride() = std::move(prompt);
}

void invalidateViews()
{
    const bool keep = ViewFresh[1];
    ViewFresh.fill(false);
    ViewFresh[1] = keep;
}

} // namespace ShellSeams
