#pragma once

#include <QString>

#include <functional>

struct TSessionInfo;

// The main window's way to the operator-password prompt and the view
// invalidation. The prompt itself belongs to the core; the main window calls
// it only through here, so that tests can put their own answer in.
namespace ShellSeams {

// True when the action may go on: at once when password is empty or the
// lock flag is off, otherwise after the operator typed the password.
bool askOperatorPassword(const QString &password, bool lockFlag);

// Replaces the prompt (nullptr: the core's prompt again).
void setPasswordPrompt(std::function<bool(const QString &password, bool lockFlag)> prompt);

// Lets a test change the session settings the start-up has just read,
// before it connects (nullptr: the settings as read).
void setStartSessionHook(std::function<void(TSessionInfo &)> hook);
void adjustStartSession(TSessionInfo &info);

// Clears every view-freshness flag but flag 1.
void invalidateViews();

} // namespace ShellSeams
