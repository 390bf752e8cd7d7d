/*
 * Forwards to the core, but lets a stored function answer the password prompt or alter the session
 * settings first. Both start empty, which means the core's prompt and unchanged settings.
 */
#include "shell/ShellSeams.h"

#include "core/OperatorPassword.h"
#include "core/SmallRoutines.h"

namespace ShellSeams {

namespace {

std::function<bool(const QString &, bool)> &promptOverride()
{
    static std::function<bool(const QString &, bool)> prompt;
    return prompt;
}

std::function<void(TSessionInfo &)> &startSessionHook()
{
    static std::function<void(TSessionInfo &)> hook;
    return hook;
}

} // namespace

void setStartSessionHook(std::function<void(TSessionInfo &)> hook)
{
    startSessionHook() = std::move(hook);
}

void adjustStartSession(TSessionInfo &info)
{
    if (startSessionHook())
        startSessionHook()(info);
}

bool askOperatorPassword(const QString &password, bool lockFlag)
{
    // A replacement gets both arguments and decides alone; the core's function is not called then.
    if (promptOverride())
        return promptOverride()(password, lockFlag);
    return AskOperatorPassword(password, lockFlag ? 1 : 0);
}

void setPasswordPrompt(std::function<bool(const QString &, bool)> prompt)
{
    promptOverride() = std::move(prompt);
}

void invalidateViews()
{
    InvalidateViews();
}

} // namespace ShellSeams
