#pragma once

#include "shell/uProgBar.h"
#include "support/ScriptedResponder.h"

// Notes, at each message, whether the progress window was still on screen:
// a box shown under it cannot be answered.
class ProgressWatchingResponder : public ScriptedResponder
{
public:
    int message(const Dialogs::Message &message) override
    {
        progressShown << (fmProgBar && fmProgBar->isVisible());
        return ScriptedResponder::message(message);
    }
    QList<bool> progressShown;
};
