/*
 * Turns PC/SC reader events into card states on the GUI thread, and opens, uses and closes the
 * connection to a card. A wait thread blocks in GetStatusChange with a context of its own and
 * emits a copy of each event. The queued signal brings it to TReaderObject::StateChanged, which
 * maps the flag bits to a state number and calls OnChange if that state is news. ConnectCard must
 * succeed before TransmitApdu, since it stores the handle and protocol the transmit uses. Thread
 * and GUI share the context under m_contextMutex and the atomic stop flag.
 */
#include "attendance/ReaderObject.h"

#include <QElapsedTimer>

namespace {

constexpr int WaitStepMs = 250;

} // namespace

int SplitMultiString(const char *buffer, int length, QStringList *list)
{
    if (!list)
        return -1;
    list->clear();
    if (!buffer || length <= 0)
        return 0;
    // Taken apart from the general check below, which reads buffer[length - 2] and would reach
    // before the buffer.
    if (length == 1)
        return buffer[0] == '\0' ? 0 : -1;
    if (buffer[length - 1] != '\0' || buffer[length - 2] != '\0')
        return -1;
    int start = 0;
    // For "A", NUL, "B", NUL, NUL (length 5) the NULs at 1 and 3 append "A" and "B"; at 4 start is
    // also 4, so the closing NUL adds nothing.
    for (int i = 0; i < length; ++i) {
        if (buffer[i] != '\0')
            continue;
        if (i > start)
            list->append(QString::fromLocal8Bit(buffer + start, std::min(i - start, 255)));
        start = i + 1;
    }
    return 0;
}

// The order of the tests decides when several bits are set: 0x0120 (present, in use) gives 2, and
// exclusive use wins over both in use and mute. Without the present bit an empty ATR is enough for
// 5, so 0 is left for an ATR that comes with neither present nor empty.
int ReaderStateFromFlags(Pcsc::DWORD eventState, int atrLength)
{
    const Pcsc::DWORD flags = eventState & 0xFFFF;
    if (flags & Pcsc::STATE_PRESENT) {
        if (flags & Pcsc::STATE_EXCLUSIVE)
            return 1;
        if (flags & Pcsc::STATE_INUSE)
            return 2;
        if (flags & Pcsc::STATE_MUTE)
            return 4;
        return 3;
    }
    if ((flags & Pcsc::STATE_EMPTY) || atrLength == 0)
        return 5;
    return 0;
}

// ---------------------------------------------------------------------------

TPcscWaitThread::TPcscWaitThread(
    TPCSCRaw *library, const QByteArray &readerName, bool notifyOnReconnect, QObject *parent)
    : QThread(parent), m_library(library), m_readerName(readerName), m_notifyOnReconnect(notifyOnReconnect)
{
    qRegisterMetaType<TReaderStateCopy>();
}

TPcscWaitThread::~TPcscWaitThread()
{
    stop();
}

// The flag is set before the cancel, so a wait that returns early finds it and leaves the loop. A
// cancel that falls between two waits ends none, but the next wait lasts at most WaitStepMs.
void TPcscWaitThread::requestStop()
{
    m_stop = true;
    std::lock_guard<std::mutex> guard(m_contextMutex);
    if (m_hasContext)
        m_library->Cancel(m_context);
}

void TPcscWaitThread::stop()
{
    requestStop();
    wait();
}

// The context is requested outside the mutex, so a slow service does not hold up requestStop on
// the GUI thread.
bool TPcscWaitThread::establish()
{
    Pcsc::SCARDCONTEXT context = 0;
    if (m_library->EstablishContext(Pcsc::SCOPE_SYSTEM, nullptr, nullptr, &context) != Pcsc::S_SUCCESS)
        return false;
    std::lock_guard<std::mutex> guard(m_contextMutex);
    m_context = context;
    m_hasContext = true;
    return true;
}

void TPcscWaitThread::releaseContext()
{
    std::lock_guard<std::mutex> guard(m_contextMutex);
    if (m_hasContext)
        m_library->ReleaseContext(m_context);
    m_hasContext = false;
    m_context = 0;
}

// Sleeps in steps of 10 ms so that a stop request cuts the pause short.
void TPcscWaitThread::pause(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_stop && timer.elapsed() < ms)
        QThread::msleep(10);
}

void TPcscWaitThread::run()
{
    Pcsc::SCARD_READERSTATE record {};
    // The record keeps a bare pointer into m_readerName, which therefore must not change while the
    // thread runs.
    record.szReader = m_readerName.constData();
    record.dwCurrentState = Pcsc::STATE_UNAWARE;
    bool firstAttempt = true;
    while (!m_stop) {
        bool haveContext;
        {
            std::lock_guard<std::mutex> guard(m_contextMutex);
            haveContext = m_hasContext;
        }
        if (!haveContext) {
            const bool established = establish();
            const bool reconnected = established && !firstAttempt;
            // Cleared after a failed attempt too, so a first context won on a later try counts as
            // a reconnect.
            firstAttempt = false;
            if (!established) {
                pause(WaitStepMs);
                continue;
            }
            // An unaware record makes the next wait return at once with the present state, so
            // nothing that changed without a context is missed.
            record.dwCurrentState = Pcsc::STATE_UNAWARE;
            if (reconnected && m_notifyOnReconnect)
                emit changed(TReaderStateCopy {});
        }
        const Pcsc::LONG result = m_library->GetStatusChange(m_context, WaitStepMs, &record, 1);
        if (m_stop || result == Pcsc::E_CANCELLED)
            break;
        if (result == Pcsc::S_SUCCESS) {
            // The state just seen becomes the one to compare with; otherwise the next wait would
            // return at once with the same event.
            record.dwCurrentState = record.dwEventState;
            TReaderStateCopy copy;
            copy.eventState = record.dwEventState;
            copy.atr = QByteArray(reinterpret_cast<const char *>(record.rgbAtr),
                int(std::min<Pcsc::DWORD>(record.cbAtr, Pcsc::MaxAtrSize)));
            emit changed(copy);
            continue;
        }
        // No pause here, as the wait itself has already used up its 250 ms.
        if (result == Pcsc::E_TIMEOUT)
            continue;
        // The service went away with our context: a new one is needed once
        // it is back.
        if (result == Pcsc::E_NO_SERVICE || result == Pcsc::E_SERVICE_STOPPED || result == Pcsc::E_INVALID_HANDLE)
            releaseContext();
        pause(WaitStepMs);
    }
    releaseContext();
}

// ---------------------------------------------------------------------------

TReaderObject::TReaderObject(const QString &name, TPCSCRaw *library, QObject *parent)
    : QObject(parent), m_name(name), m_library(library)
{
    // The signal is connected before the start, so the first report cannot be lost.
    m_thread = new TCardStateThread(library, name.toLocal8Bit());
    // Queued: the thread hands over a copy and goes on waiting; reports still
    // pending when this object goes are dropped with it.
    connect(m_thread, &TPcscWaitThread::changed, this, &TReaderObject::StateChanged, Qt::QueuedConnection);
    m_thread->start();
}

TReaderObject::~TReaderObject()
{
    m_thread->stop();
    delete m_thread;
}

// On a laying that goes 5, 3, 2 (our connect), 3 (our disconnect), OnChange runs for the first 3
// and for the 2, but not for the second 3. An event without an ATR keeps the last ATR text.
void TReaderObject::StateChanged(const TReaderStateCopy &state)
{
    if (!state.atr.isEmpty()) {
        QString text;
        for (const char byte : state.atr)
            text += QStringLiteral("%1 ").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
        m_atrText = text;
    }
    const int newState = ReaderStateFromFlags(state.eventState, int(state.atr.size()));
    if (newState == 5 || newState == 0)
        m_layingReported = false;
    if (newState == m_state)
        return;
    m_state = newState;
    // With the card gone the handle is forgotten; otherwise ConnectCard would take it for an open
    // connection and return success.
    if (newState == 5)
        m_cardHandle = -1;
    if (newState == 3) {
        // Back from our own connection: the card was reported on this laying.
        if (m_layingReported)
            return;
        m_layingReported = true;
    }
    if (OnChange)
        OnChange(this);
}

// An open connection is kept as it is, whatever share mode is asked for. A direct connection names
// no preferred protocol, and an active protocol outside the three known ones is stored as 0, which
// TransmitApdu refuses.
Pcsc::LONG TReaderObject::ConnectCard(TPCSCRaw *library, Pcsc::SCARDCONTEXT context, Pcsc::DWORD shareMode)
{
    if (m_cardHandle != -1)
        return Pcsc::S_SUCCESS;
    const QByteArray name = m_name.left(254).toLocal8Bit();
    const Pcsc::DWORD preferred = shareMode == Pcsc::SHARE_DIRECT ? 0 : (Pcsc::PROTOCOL_T0 | Pcsc::PROTOCOL_T1);
    Pcsc::SCARDHANDLE handle = 0;
    Pcsc::DWORD active = 0;
    const Pcsc::LONG result = library->Connect(context, name.constData(), shareMode, preferred, &handle, &active);
    if (result == Pcsc::S_SUCCESS) {
        m_cardHandle = handle;
        m_protocol = (active == Pcsc::PROTOCOL_T0 || active == Pcsc::PROTOCOL_T1 || active == Pcsc::PROTOCOL_RAW)
            ? int(active)
            : 0;
    }
    return result;
}

Pcsc::LONG TReaderObject::DisconnectCard(TPCSCRaw *library)
{
    if (m_cardHandle == -1)
        return Pcsc::S_SUCCESS;
    // Handle and protocol are cleared even if the call fails, so the next ConnectCard starts
    // afresh.
    const Pcsc::LONG result = library->Disconnect(m_cardHandle, Pcsc::UNPOWER_CARD);
    m_protocol = 0;
    m_cardHandle = -1;
    return result;
}

Pcsc::LONG TReaderObject::TransmitApdu(TPCSCRaw *library, const unsigned char *send, Pcsc::DWORD sendLength,
    unsigned char *receive, Pcsc::DWORD *receiveLength)
{
    if (m_protocol != int(Pcsc::PROTOCOL_T0) && m_protocol != int(Pcsc::PROTOCOL_T1))
        return Pcsc::InvalidParameter;
    const Pcsc::SCARD_IO_REQUEST pci {Pcsc::DWORD(m_protocol), sizeof(Pcsc::SCARD_IO_REQUEST)};
    return library->Transmit(m_cardHandle, &pci, send, sendLength, nullptr, receive, receiveLength);
}
