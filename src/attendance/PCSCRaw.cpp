/*
 * Opens the PC/SC library at run time and passes smart card calls on through function pointers
 * looked up in it. LoadDll fills the whole set of pointers or leaves none, and m_loaded records
 * which. The forwarding methods test that flag and return F_INTERNAL_ERROR while nothing is
 * loaded, so LoadDll has to succeed first. UnloadDll, which the destructor also calls, drops the
 * pointers and closes the library.
 */
#include "attendance/PCSCRaw.h"

#include <dlfcn.h>

namespace {

// One name for all TPCSCRaw objects, returned by reference so that setLibraryName can overwrite
// it.
QString &libraryNameSetting()
{
    static QString name = QStringLiteral("libpcsclite.so.1");
    return name;
}

template<typename Fn> bool resolve(void *handle, const char *name, Fn &target)
{
    target = reinterpret_cast<Fn>(dlsym(handle, name));
    return target != nullptr;
}

} // namespace

// The cast to 32 bits keeps a negative code at eight digits where LONG is wider: -1 gives
// FFFFFFFF, 0 gives 00000000.
QString Pcsc::resultText(LONG result)
{
    return QStringLiteral("%1").arg(static_cast<quint32>(result), 8, 16, QLatin1Char('0')).toUpper();
}

TPCSCRaw::~TPCSCRaw()
{
    UnloadDll();
}

// Read only when LoadDll opens a library; one that is already loaded stays in use until it is
// unloaded.
void TPCSCRaw::setLibraryName(const QString &name)
{
    libraryNameSetting() = name;
}

QString TPCSCRaw::libraryName()
{
    return libraryNameSetting();
}

void TPCSCRaw::clearEntryPoints()
{
    m_establishContext = nullptr;
    m_releaseContext = nullptr;
    m_listReaders = nullptr;
    m_getStatusChange = nullptr;
    m_connect = nullptr;
    m_disconnect = nullptr;
    m_transmit = nullptr;
    m_cancel = nullptr;
}

// Returns 0 when the library is ready, also if it was loaded before, 1 when it can't be opened and
// 2 when an entry point is missing. After 1 or 2 the object stays unloaded and a later call may
// try again.
int TPCSCRaw::LoadDll()
{
    if (m_loaded)
        return 0;
    void *handle = dlopen(libraryName().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return 1;
    clearEntryPoints();
    // Only the calls the program makes are required: pcsc-lite lacks some of
    // the rarer PC/SC entry points, which we never call.
    bool complete = true;
    complete &= resolve(handle, "SCardEstablishContext", m_establishContext);
    complete &= resolve(handle, "SCardReleaseContext", m_releaseContext);
    complete &= resolve(handle, "SCardListReaders", m_listReaders);
    complete &= resolve(handle, "SCardGetStatusChange", m_getStatusChange);
    complete &= resolve(handle, "SCardConnect", m_connect);
    complete &= resolve(handle, "SCardDisconnect", m_disconnect);
    complete &= resolve(handle, "SCardTransmit", m_transmit);
    complete &= resolve(handle, "SCardCancel", m_cancel);
    if (!complete) {
        // The entry points already found would point into a closed library, so they are cleared
        // first.
        clearEntryPoints();
        dlclose(handle);
        return 2;
    }
    m_handle = handle;
    m_loaded = true;
    return 0;
}

// Returns false when nothing is loaded, so the destructor can follow an explicit unload without
// closing the handle twice.
bool TPCSCRaw::UnloadDll()
{
    if (!m_handle)
        return false;
    m_loaded = false;
    clearEntryPoints();
    dlclose(m_handle);
    m_handle = nullptr;
    return true;
}

Pcsc::LONG TPCSCRaw::EstablishContext(
    Pcsc::DWORD scope, const void *reserved1, const void *reserved2, Pcsc::SCARDCONTEXT *context) const
{
    return m_loaded ? m_establishContext(scope, reserved1, reserved2, context) : Pcsc::F_INTERNAL_ERROR;
}

Pcsc::LONG TPCSCRaw::ReleaseContext(Pcsc::SCARDCONTEXT context) const
{
    return m_loaded ? m_releaseContext(context) : Pcsc::F_INTERNAL_ERROR;
}

Pcsc::LONG TPCSCRaw::ListCardReaders(
    Pcsc::SCARDCONTEXT context, const char *groups, char *readers, Pcsc::DWORD *length) const
{
    return m_loaded ? m_listReaders(context, groups, readers, length) : Pcsc::F_INTERNAL_ERROR;
}

Pcsc::LONG TPCSCRaw::GetStatusChange(
    Pcsc::SCARDCONTEXT context, Pcsc::DWORD timeoutMs, Pcsc::SCARD_READERSTATE *states, Pcsc::DWORD count) const
{
    return m_loaded ? m_getStatusChange(context, timeoutMs, states, count) : Pcsc::F_INTERNAL_ERROR;
}

Pcsc::LONG TPCSCRaw::Connect(Pcsc::SCARDCONTEXT context, const char *reader, Pcsc::DWORD shareMode,
    Pcsc::DWORD preferredProtocols, Pcsc::SCARDHANDLE *card, Pcsc::DWORD *activeProtocol) const
{
    return m_loaded ? m_connect(context, reader, shareMode, preferredProtocols, card, activeProtocol)
                    : Pcsc::F_INTERNAL_ERROR;
}

Pcsc::LONG TPCSCRaw::Disconnect(Pcsc::SCARDHANDLE card, Pcsc::DWORD disposition) const
{
    return m_loaded ? m_disconnect(card, disposition) : Pcsc::F_INTERNAL_ERROR;
}

Pcsc::LONG TPCSCRaw::Transmit(Pcsc::SCARDHANDLE card, const Pcsc::SCARD_IO_REQUEST *sendPci,
    const unsigned char *sendBuffer, Pcsc::DWORD sendLength, Pcsc::SCARD_IO_REQUEST *recvPci, unsigned char *recvBuffer,
    Pcsc::DWORD *recvLength) const
{
    return m_loaded ? m_transmit(card, sendPci, sendBuffer, sendLength, recvPci, recvBuffer, recvLength)
                    : Pcsc::F_INTERNAL_ERROR;
}

Pcsc::LONG TPCSCRaw::Cancel(Pcsc::SCARDCONTEXT context) const
{
    return m_loaded ? m_cancel(context) : Pcsc::F_INTERNAL_ERROR;
}
