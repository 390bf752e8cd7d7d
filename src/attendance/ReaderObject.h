#pragma once

#include "attendance/PCSCRaw.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

// Splits a PC/SC multi-string (names ended by NUL, the list by a second
// NUL) into list, which it clears first. 0 on success, also for a null
// buffer or length 0; -1 for a null list, a one-byte buffer that is not NUL
// and a buffer whose last two bytes are not both NUL. Empty items are
// skipped; an item is taken up to 255 characters.
int SplitMultiString(const char *buffer, int length, QStringList *list);

// What a waiting thread saw of its reader: a copy handed to the GUI thread.
struct TReaderStateCopy
{
    Pcsc::DWORD eventState = 0;
    QByteArray atr;
};
Q_DECLARE_METATYPE(TReaderStateCopy)

// The reader state of the card-state table from the flag bits of an event
// state (pcsc-lite counts events in the upper 16 bits, which are ignored):
// 1 used exclusively, 2 in use, 4 mute, 3 ready, 5 no card, 0 unusable.
int ReaderStateFromFlags(Pcsc::DWORD eventState, int atrLength);

// A thread that waits on one reader state record with its own context, in
// steps of 250 ms, and hands each change to the GUI thread by a queued
// signal; it never waits for the GUI. A wait that fails at once (service
// gone, library missing) is followed by a pause of 250 ms, and a context lost
// with the service is established again, so the thread neither spins nor
// dies while pcscd is down. stop() ends it within about 250 ms.
class TPcscWaitThread : public QThread
{
    Q_OBJECT
public:
    // notifyOnReconnect: report a change whenever the context is established
    // again after it was lost or never had (what happened meanwhile is not
    // known).
    TPcscWaitThread(
        TPCSCRaw *library, const QByteArray &readerName, bool notifyOnReconnect = false, QObject *parent = nullptr);
    ~TPcscWaitThread() override;

    // Asks the thread to end and cancels its wait; does not wait for it.
    void requestStop();
    // requestStop(), then waits for the end.
    void stop();

signals:
    void changed(const TReaderStateCopy &state);

protected:
    void run() override;

private:
    bool establish();
    void pause(int ms);

    TPCSCRaw *m_library;
    QByteArray m_readerName;
    bool m_notifyOnReconnect;
    void releaseContext();

    // Guards the context against a cancel from the GUI thread while the
    // thread releases or replaces it.
    std::mutex m_contextMutex;
    Pcsc::SCARDCONTEXT m_context = 0;
    bool m_hasContext = false;
    std::atomic<bool> m_stop {false};
};

// Notices readers being plugged in and removed.
class TReaderListThread : public TPcscWaitThread
{
    Q_OBJECT
public:
    explicit TReaderListThread(TPCSCRaw *library, QObject *parent = nullptr)
        : TPcscWaitThread(library, QByteArray(Pcsc::PnpNotification), true, parent)
    {
    }
};

// Waits for cards to arrive at and leave one reader.
class TCardStateThread : public TPcscWaitThread
{
    Q_OBJECT
public:
    TCardStateThread(TPCSCRaw *library, const QByteArray &readerName, QObject *parent = nullptr)
        : TPcscWaitThread(library, readerName, false, parent)
    {
    }
};

// One attached reader, living on the GUI thread. Its state thread reports
// every change; only a change of State reaches OnChange, and a card is
// reported ready (State 3) once per laying on the reader: our own connect
// and disconnect, which the thread sees as "in use" and back, start no
// second read.
class TReaderObject : public QObject
{
    Q_OBJECT
public:
    TReaderObject(const QString &name, TPCSCRaw *library, QObject *parent = nullptr);
    // Ends the state thread (at most about 250 ms) and drops its pending
    // reports.
    ~TReaderObject() override;

    std::function<void(TReaderObject *)> OnChange;

    const QString &Name() const { return m_name; }
    int State() const { return m_state; }
    QString AtrText() const { return m_atrText; }
    Pcsc::SCARDHANDLE CardHandle() const { return m_cardHandle; }
    int Protocol() const { return m_protocol; }
    bool hasCardHandle() const { return m_cardHandle != -1; }

    Pcsc::LONG ConnectCard(TPCSCRaw *library, Pcsc::SCARDCONTEXT context, Pcsc::DWORD shareMode);
    Pcsc::LONG DisconnectCard(TPCSCRaw *library);
    Pcsc::LONG TransmitApdu(TPCSCRaw *library, const unsigned char *send, Pcsc::DWORD sendLength,
        unsigned char *receive, Pcsc::DWORD *receiveLength);

    // Applies a state the thread saw (GUI thread).
    void StateChanged(const TReaderStateCopy &state);

private:
    QString m_name;
    TPCSCRaw *m_library;
    TCardStateThread *m_thread = nullptr;
    QString m_atrText;
    int m_state = 0;
    Pcsc::SCARDHANDLE m_cardHandle = -1;
    int m_protocol = 0;
    bool m_layingReported = false;
};
