#pragma once

#include <functional>

class QDialog;

// The options and basic-information dialogs as the main window runs them:
// their instances made at start-up, shown modally through `run`. Each returns
// the dialog's result (QDialog::Accepted on OK).
namespace ShellDialogs {

using ModalRunner = std::function<int(QDialog *)>;

int runOption(const ModalRunner &run);
int runBasicInf(const ModalRunner &run);

} // namespace ShellDialogs
