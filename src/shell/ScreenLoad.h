#pragma once

#include "core/WinColors.h"

#include <QString>

// What the work screens share of loading their data and of their look.
// GUI thread only.

// A screen's load, for its life: the busy flag (restored as it was), the
// hourglass and the main window's gauge from 0. finish() writes the elapsed
// seconds into status panel 2 while ShowElapsedTime is set.
class TScreenLoad
{
public:
    TScreenLoad();
    ~TScreenLoad();
    TScreenLoad(const TScreenLoad &) = delete;
    TScreenLoad &operator=(const TScreenLoad &) = delete;
    void finish();

private:
    bool m_wasBusy;
    qint64 m_started;
};

// The colour in a grid cell's decimal text; emptyValue for an empty text or
// one that is not a number.
TColor cellColor(const QString &text, TColor emptyValue);

// The border colour of the screens' theme ([Display] "BorderColor").
TColor themeBorderColor();
