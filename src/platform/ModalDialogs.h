#pragma once

#include <functional>

class QDialog;

// The program's own modal dialogs (the screens' choosers, searches and
// settings dialogs) run through here, beside the message boxes of the dialog
// service, so that tests can answer them: a runner, when installed, gets the
// prepared dialog instead of QDialog::exec and returns its result. GUI thread
// only.
namespace Dialogs {

using ModalRunner = std::function<int(QDialog *dialog)>;

// Installs a runner (empty: exec again) and returns the one it replaces.
ModalRunner setModalRunner(ModalRunner runner);

// Runs the dialog modally: through the installed runner, else exec().
// Returns the dialog's result (QDialog::Accepted, Rejected or the value
// given to done()).
int execModal(QDialog *dialog);

} // namespace Dialogs
