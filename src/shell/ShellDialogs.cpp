#include "shell/ShellDialogs.h"

#include "shell/uBasicInf.h"
#include "shell/uOption.h"

#include <QDialog>
#include <QTabWidget>

namespace ShellDialogs {

int runOption(const ModalRunner &run)
{
    // The dialogs belong to the main window's start-up; without them there
    // is nothing to show and nothing was changed.
    if (!fmOption)
        return QDialog::Rejected;
    fmOption->resize(390, fmOption->height());
    fmOption->PageControl1->setCurrentIndex(0);
    return run(fmOption);
}

int runBasicInf(const ModalRunner &run)
{
    if (!fmBasicInf)
        return QDialog::Rejected;
    return run(fmBasicInf);
}

} // namespace ShellDialogs
