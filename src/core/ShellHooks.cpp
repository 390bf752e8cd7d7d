/*
 * Defines the shared hooks; the std::function ones are empty until assigned.
 */
#include "core/ShellHooks.h"

namespace ShellHooks {
std::function<void(const EditStateView &)> applyEditState;
ProgressWindow progressWindow;
std::function<bool(QString &user, QString &password)> askRemoteLogin;
} // namespace ShellHooks
