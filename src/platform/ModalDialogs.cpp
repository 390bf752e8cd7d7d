#include "platform/ModalDialogs.h"

#include <QDialog>

namespace {

Dialogs::ModalRunner &installedRunner()
{
    static Dialogs::ModalRunner runner;
    return runner;
}

} // namespace

namespace Dialogs {

ModalRunner setModalRunner(ModalRunner runner)
{
    ModalRunner previous = std::move(installedRunner());
    installedRunner() = std::move(runner);
    return previous;
}

int execModal(QDialog *dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    // A copy: the runner may install another while it runs.
    if (const ModalRunner runner = installedRunner())
        return runner(dialog);
    return dialog->exec();
}

} // namespace Dialogs
