#include "shell/ShellDialogs.h"

#include "shell/uPlaceholder.h"

namespace ShellDialogs {

int runOption(QWidget *parent, const ModalRunner &run)
{
    TfmPlaceholderDialog dialog(QStringLiteral("fmOption"), QStringLiteral("環境オプション"), parent);
    return run(&dialog);
}

int runBasicInf(QWidget *parent, const ModalRunner &run)
{
    TfmPlaceholderDialog dialog(QStringLiteral("fmBasicInf"), QStringLiteral("基本情報"), parent);
    return run(&dialog);
}

} // namespace ShellDialogs
