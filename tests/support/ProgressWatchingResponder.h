#pragma once

#include "shell/uProgBar.h"
#include "support/ScriptedResponder.h"

#include <memory>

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

// For its lifetime, a progress window of the program's own, and in place of
// the test's responder one that watches it.
class ProgressWatch
{
public:
    explicit ProgressWatch(std::unique_ptr<ScriptedResponder> &responder)
    {
        fmProgBar = &m_window;
        // One responder installed at a time: the old one goes first.
        responder.reset();
        m_responder = new ProgressWatchingResponder;
        responder.reset(m_responder);
    }
    ~ProgressWatch() { fmProgBar = nullptr; }
    ProgressWatch(const ProgressWatch &) = delete;
    ProgressWatch &operator=(const ProgressWatch &) = delete;

    // Whether the window was on screen at each message so far.
    QList<bool> &progressShown() { return m_responder->progressShown; }

private:
    TfmProgBar m_window;
    ProgressWatchingResponder *m_responder = nullptr;
};
