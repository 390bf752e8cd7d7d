#pragma once

#include <QString>

// The PC/SC smart-card API of pcsc-lite, bound at run time by name so that
// the program starts (and punches by keypad) on a machine without it. The
// names, types and layouts below are pcsc-lite's own on LP64 Linux: DWORD
// and LONG are unsigned long and long, the ATR holds 33 bytes, and the
// functions carry their bare names.
namespace Pcsc {

using DWORD = unsigned long;
using LONG = long;
using SCARDCONTEXT = long;
using SCARDHANDLE = long;

constexpr int MaxAtrSize = 33;

struct SCARD_READERSTATE
{
    const char *szReader;
    void *pvUserData;
    DWORD dwCurrentState;
    DWORD dwEventState;
    DWORD cbAtr;
    unsigned char rgbAtr[MaxAtrSize];
};

struct SCARD_IO_REQUEST
{
    DWORD dwProtocol;
    DWORD cbPciLength;
};

// Result codes, as the 32-bit values PC/SC defines them.
constexpr LONG S_SUCCESS = 0;
constexpr LONG F_INTERNAL_ERROR = 0x80100001L;
constexpr LONG E_CANCELLED = 0x80100002L;
constexpr LONG E_INVALID_HANDLE = 0x80100003L;
constexpr LONG E_TIMEOUT = 0x8010000AL;
constexpr LONG E_NO_SERVICE = 0x8010001DL;
constexpr LONG E_SERVICE_STOPPED = 0x8010001EL;
constexpr LONG E_NO_READERS_AVAILABLE = 0x8010002EL;
constexpr LONG InvalidParameter = 87; // what a transmit on an unknown protocol gives

constexpr DWORD SCOPE_USER = 0;
constexpr DWORD SCOPE_SYSTEM = 2;
constexpr DWORD SHARE_EXCLUSIVE = 1;
constexpr DWORD SHARE_SHARED = 2;
constexpr DWORD SHARE_DIRECT = 3;
constexpr DWORD PROTOCOL_T0 = 1;
constexpr DWORD PROTOCOL_T1 = 2;
constexpr DWORD PROTOCOL_RAW = 4;
constexpr DWORD UNPOWER_CARD = 2;

constexpr DWORD STATE_UNAWARE = 0x0000;
constexpr DWORD STATE_CHANGED = 0x0002;
constexpr DWORD STATE_EMPTY = 0x0010;
constexpr DWORD STATE_PRESENT = 0x0020;
constexpr DWORD STATE_EXCLUSIVE = 0x0080;
constexpr DWORD STATE_INUSE = 0x0100;
constexpr DWORD STATE_MUTE = 0x0200;

// The pseudo reader whose state changes when readers come and go.
constexpr const char *PnpNotification = "\\\\?PnP?\\Notification";

// An 8-hex-digit upper-case text of a result, as the reader log shows it.
QString resultText(LONG result);

} // namespace Pcsc

// The one binding of the PC/SC library, shared by the terminal, its reader
// objects and their threads. Every wrapper returns the PC/SC result, and
// F_INTERNAL_ERROR without calling anything while the library is not loaded.
// Loading and unloading happen on the GUI thread while no reader thread runs;
// the wrappers may be called from any thread (pcsc-lite is thread safe, one
// context per thread).
class TPCSCRaw
{
public:
    TPCSCRaw() = default;
    ~TPCSCRaw();
    TPCSCRaw(const TPCSCRaw &) = delete;
    TPCSCRaw &operator=(const TPCSCRaw &) = delete;

    // 0 loaded, 1 library not found, 2 one of the calls the program makes is
    // missing from it.
    int LoadDll();
    // True when it unloaded, false when nothing was loaded.
    bool UnloadDll();
    bool loaded() const { return m_loaded; }

    Pcsc::LONG EstablishContext(
        Pcsc::DWORD scope, const void *reserved1, const void *reserved2, Pcsc::SCARDCONTEXT *context) const;
    Pcsc::LONG ReleaseContext(Pcsc::SCARDCONTEXT context) const;
    Pcsc::LONG ListCardReaders(
        Pcsc::SCARDCONTEXT context, const char *groups, char *readers, Pcsc::DWORD *length) const;
    Pcsc::LONG GetStatusChange(
        Pcsc::SCARDCONTEXT context, Pcsc::DWORD timeoutMs, Pcsc::SCARD_READERSTATE *states, Pcsc::DWORD count) const;
    Pcsc::LONG Connect(Pcsc::SCARDCONTEXT context, const char *reader, Pcsc::DWORD shareMode,
        Pcsc::DWORD preferredProtocols, Pcsc::SCARDHANDLE *card, Pcsc::DWORD *activeProtocol) const;
    Pcsc::LONG Disconnect(Pcsc::SCARDHANDLE card, Pcsc::DWORD disposition) const;
    Pcsc::LONG Transmit(Pcsc::SCARDHANDLE card, const Pcsc::SCARD_IO_REQUEST *sendPci, const unsigned char *sendBuffer,
        Pcsc::DWORD sendLength, Pcsc::SCARD_IO_REQUEST *recvPci, unsigned char *recvBuffer,
        Pcsc::DWORD *recvLength) const;
    Pcsc::LONG Cancel(Pcsc::SCARDCONTEXT context) const;

    // The library file LoadDll opens; tests name a missing one.
    static void setLibraryName(const QString &name);
    static QString libraryName();

private:
    using EstablishContextFn = Pcsc::LONG (*)(Pcsc::DWORD, const void *, const void *, Pcsc::SCARDCONTEXT *);
    using ReleaseContextFn = Pcsc::LONG (*)(Pcsc::SCARDCONTEXT);
    using ListReadersFn = Pcsc::LONG (*)(Pcsc::SCARDCONTEXT, const char *, char *, Pcsc::DWORD *);
    using GetStatusChangeFn = Pcsc::LONG (*)(Pcsc::SCARDCONTEXT, Pcsc::DWORD, Pcsc::SCARD_READERSTATE *, Pcsc::DWORD);
    using ConnectFn = Pcsc::LONG (*)(
        Pcsc::SCARDCONTEXT, const char *, Pcsc::DWORD, Pcsc::DWORD, Pcsc::SCARDHANDLE *, Pcsc::DWORD *);
    using DisconnectFn = Pcsc::LONG (*)(Pcsc::SCARDHANDLE, Pcsc::DWORD);
    using TransmitFn = Pcsc::LONG (*)(Pcsc::SCARDHANDLE, const Pcsc::SCARD_IO_REQUEST *, const unsigned char *,
        Pcsc::DWORD, Pcsc::SCARD_IO_REQUEST *, unsigned char *, Pcsc::DWORD *);
    using CancelFn = Pcsc::LONG (*)(Pcsc::SCARDCONTEXT);

    void clearEntryPoints();

    bool m_loaded = false;
    void *m_handle = nullptr;
    EstablishContextFn m_establishContext = nullptr;
    ReleaseContextFn m_releaseContext = nullptr;
    ListReadersFn m_listReaders = nullptr;
    GetStatusChangeFn m_getStatusChange = nullptr;
    ConnectFn m_connect = nullptr;
    DisconnectFn m_disconnect = nullptr;
    TransmitFn m_transmit = nullptr;
    CancelFn m_cancel = nullptr;
};
