/*
 * Shows that a load is in progress for as long as a TScreenLoad lives, and reads colours from cell
 * text and settings. The constructor notes the busy flag and the time, and the destructor takes
 * the display back.
 */
#include "shell/ScreenLoad.h"

#include "core/Globals.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"
#include "shell/uAMain.h"

#include <QApplication>
#include <QDateTime>
#include <QProgressBar>

TScreenLoad::TScreenLoad() : m_wasBusy(BusyFlag), m_started(QDateTime::currentMSecsSinceEpoch())
{
    BusyFlag = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (fmAMain) {
        fmAMain->Gauge1->setRange(0, 100);
        fmAMain->Gauge1->setValue(0);
        fmAMain->GaugePanel->show();
    }
}

TScreenLoad::~TScreenLoad()
{
    if (fmAMain)
        fmAMain->GaugePanel->hide();
    QApplication::restoreOverrideCursor();
    // Put back, not cleared: a load nested in another saved true, so the outer one stays busy.
    BusyFlag = m_wasBusy;
}

void TScreenLoad::finish()
{
    if (ShowElapsedTime && fmAMain)
        fmAMain->setPanelText(2, Delphi::floatToStr((QDateTime::currentMSecsSinceEpoch() - m_started) / 1000.0L));
}

TColor cellColor(const QString &text, TColor emptyValue)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // " 255 " gives 255; "" and "12a" do not parse and give emptyValue.
    return ok ? TColor(value) : emptyValue;
}

TColor themeBorderColor()
{
    return IniSettings ? IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("BorderColor"), 12632256)
                       : 12632256;
}
