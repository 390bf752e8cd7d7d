#include "shell/ShellDialogs.h"

#include "shell/uBasicInf.h"
#include "shell/uOption.h"
#include "shell/uPlaceholder.h"

#include <QTabWidget>

namespace ShellDialogs {

int runOption(QWidget *parent, const ModalRunner &run)
{
    if (!fmOption) {
        TfmPlaceholderDialog dialog(QStringLiteral("fmOption"), QStringLiteral("環境オプション"), parent);
        return run(&dialog);
    }
    fmOption->resize(390, fmOption->height());
    fmOption->PageControl1->setCurrentIndex(0);
    return run(fmOption);
}

int runBasicInf(QWidget *parent, const ModalRunner &run)
{
    if (!fmBasicInf) {
        TfmPlaceholderDialog dialog(QStringLiteral("fmBasicInf"), QStringLiteral("基本情報"), parent);
        return run(&dialog);
    }
    return run(fmBasicInf);
}

} // namespace ShellDialogs
