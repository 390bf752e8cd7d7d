#pragma once

#include "attendance/uTimeClock.h"
#include "controls/PanelBtn.h"
#include "core/DatabaseChecks.h"
#include "core/Globals.h"
#include "platform/SoundOutput.h"
#include "support/ShopFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>
#include <QTreeWidget>

#include <functional>

// Runs the event loop until the condition holds or the time is up. The
// time only tells a hang: a loaded machine may take many times as long as a
// quiet one.
inline bool waitUntil(const std::function<bool()> &condition, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Chooses the terminal's punch mode: 1-4 the punch buttons, 5 登録.
inline void chooseModeOn(TfmTimeClock *clock, int mode)
{
    if (mode >= 1 && mode <= 4)
        clock->DakokuBtn1Click(clock->findChild<TPanelBtn *>(QStringLiteral("DakokuBtn%1").arg(mode)));
    else if (mode == 5)
        clock->DakokuBtn1Click(clock->findChild<TPanelBtn *>(QStringLiteral("SelectBtn3")));
}

// The terminal of another PC: this test program run again as a child
// process on the shop's folder (on the server, the database standing for it).
class TimeClockChildFixture : public DataFixture
{
protected:
    // Connects and opens the terminal (without the PC/SC library); null when
    // the connection failed.
    TfmTimeClock *openClockOn(const QString &folderPath)
    {
        if (!connectTo(folderPath))
            return nullptr;
        for (DbTable *t : dm1->sharedTables())
            t->open();
        LoadBasicInf(CurrentBasicInf);
        TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite-not-used.so.1"));
        auto *clock = new TfmTimeClock;
        clock->show();
        return clock;
    }
};

// A shop with three employees (one retired) and the terminal open on it
// (without the PC/SC library unless a test asks for it),
// four punches a day, the day starting at 8. Every tone image the terminal
// hands to the sound output is recorded.
class TimeClockFixture : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        exec(QStringLiteral("UPDATE BasicInf SET Starttime = 8, yondakoku = TRUE"));
        reloadBasicInf();
        addEmployee(QStringLiteral("001"), QStringLiteral("山田"), {}, {}, {});
        addEmployee(QStringLiteral("002"), QStringLiteral("佐藤"), {}, {}, {});
        addEmployee(QStringLiteral("009"), QStringLiteral("退職者"), {}, {}, {}, QStringLiteral("退職"));
        exec(QStringLiteral("UPDATE Employee1 SET UsrPassword = '1111' WHERE Code = '001'"));
        exec(QStringLiteral("UPDATE Employee1 SET UsrPassword = '2222' WHERE Code = '002'"));
        exec(QStringLiteral("UPDATE Employee1 SET UsrPassword = '9999' WHERE Code = '009'"));
        dm1->tbEmployee->refresh();
        SoundOutput::setRecorder([this](const QByteArray &image) { m_tones.append(image); });
        // Only the card tests talk to a pcscd, one of their own; the other
        // terminals have no card service at all.
        TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite-not-used.so.1"));
    }

    void TearDown() override
    {
        closeClock();
        SoundOutput::setRecorder(nullptr);
        TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite.so.1"));
        ShopFixture::TearDown();
    }

    void reloadBasicInf()
    {
        dm1->tbBasicInf->refresh();
        LoadBasicInf(CurrentBasicInf);
    }

    TfmTimeClock *openClock()
    {
        m_clock = new TfmTimeClock;
        m_clock->resize(1200, 800);
        m_clock->show();
        return m_clock;
    }

    void closeClock()
    {
        if (fmTimeClock) {
            auto *clock = static_cast<TfmTimeClock *>(fmTimeClock);
            clock->close();
            delete clock;
        }
        m_clock = nullptr;
    }

    TPanelBtn *button(const char *name) { return m_clock->findChild<TPanelBtn *>(QString::fromLatin1(name)); }
    QLineEdit *edit(const char *name) { return m_clock->findChild<QLineEdit *>(QString::fromLatin1(name)); }

    void chooseMode(int mode) { chooseModeOn(m_clock, mode); }

    // A keypad punch of the mode; true when stored.
    bool keypadPunch(int mode, const QString &code, const QString &password)
    {
        chooseMode(mode);
        return m_clock->Punch(TfmTimeClock::KeypadSource, code, password);
    }

    int cardRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard")).toInt(); }
    QString cardValue(const QString &column, const QDate &date, const QString &code)
    {
        return scalarWith(
            QStringLiteral("SELECT ") + column + QStringLiteral(" FROM scheCard WHERE Date = ? AND Code = ?"),
            {date, code})
            .toString();
    }

    TfmTimeClock *m_clock = nullptr;
    QList<QByteArray> m_tones;
};
