// Card reading on the terminal: the PC/SC library and service, the reader
// list, reading a card's type and UID, the reader log and the shutdown.
#include "attendance/uTimeClock.h"

#include "attendance/ReaderObject.h"
#include "attendance/Tones.h"
#include "core/WinColors.h"

#include <QListWidget>
#include <QScrollBar>
#include <QTextEdit>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString NeedModeText = QStringLiteral("【出勤】【外出】【戻り】【退勤】【登録】のいづれかのポイントが必要です。");

// Where pcscd listens; the client library honours the same variable.
QString pcscdSocketPath()
{
    const QString named = qEnvironmentVariable("PCSCLITE_CSOCK_NAME");
    return named.isEmpty() ? QStringLiteral("/run/pcscd/pcscd.comm") : named;
}

} // namespace

// Neither a missing library nor a silent service stops the start; the log tells how each step
// went. A context that cannot be had leaves m_context at 0, which GetReaderNames takes as the sign
// to try again later.
void TfmTimeClock::StartCardService()
{
    if (m_pcsc->LoadDll() == 0)
        AddLogLine(QStringLiteral("winscard ... OK"), MsgBlue);
    else
        AddLogLine(QStringLiteral("winscard ... NG"), MsgRed);
    try {
        ControlCardService(1);
    } catch (...) {
    }
    Pcsc::SCARDCONTEXT context = 0;
    const Pcsc::LONG result = m_pcsc->EstablishContext(Pcsc::SCOPE_USER, nullptr, nullptr, &context);
    if (result == Pcsc::S_SUCCESS) {
        m_context = context;
        AddLogLine(QStringLiteral("SmartCard service ... OK"), MsgBlue);
    } else {
        m_context = 0;
        AddLogLine(QStringLiteral("SmartCard service ... NG  error code %1 ").arg(Pcsc::resultText(result)), MsgRed);
    }
}

// The smart-card service is the system's pcscd, which the program neither
// starts nor stops: this only tells whether it answers on its socket.
bool TfmTimeClock::ControlCardService(int)
{
    const QByteArray path = pcscdSocketPath().toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path must leave one byte of sun_path free for the closing NUL, which the zeroed address
    // supplies. With the 108 bytes Linux gives sun_path, 107 is the longest path accepted.
    if (size_t(path.size()) >= sizeof(address.sun_path)) {
        ::close(fd);
        return false;
    }
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // The connection itself is the whole test: nothing is sent, and the socket is closed at once
    // whatever the result.
    const bool answers = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return answers;
}

// Asks twice, first for the length of the list and then for the list itself. On any failure names
// stays empty, and UpdateReaderList then drops every reader it had.
void TfmTimeClock::GetReaderNames(QStringList &names)
{
    names.clear();
    Pcsc::DWORD length = 0;
    Pcsc::LONG result = m_pcsc->ListCardReaders(m_context, nullptr, nullptr, &length);
    // pcscd came back after the terminal opened (or restarted): our old
    // context is gone with it, and a new one brings the readers back.
    if (m_pcsc->loaded()
        && (m_context == 0 || result == Pcsc::E_INVALID_HANDLE || result == Pcsc::E_NO_SERVICE
            || result == Pcsc::E_SERVICE_STOPPED)) {
        // The dead handle is given back before a new one is asked for, and m_context stays 0 if
        // none comes.
        if (m_context != 0)
            m_pcsc->ReleaseContext(m_context);
        m_context = 0;
        Pcsc::SCARDCONTEXT context = 0;
        if (m_pcsc->EstablishContext(Pcsc::SCOPE_USER, nullptr, nullptr, &context) == Pcsc::S_SUCCESS) {
            m_context = context;
            // The length is asked again under the new context, since the first answer came from
            // the old one and result decides what follows.
            result = m_pcsc->ListCardReaders(m_context, nullptr, nullptr, &length);
        }
    }
    if (result != Pcsc::S_SUCCESS) {
        AddLogLine(QStringLiteral("ICカードリーダ ... NG"), MsgRed);
        return;
    }
    // The reported length is capped at 1 MiB, and two zero bytes are added that the library is not
    // told of, so the list ends in a double NUL in any case. A length of 40 gives a buffer of 42
    // with 40 offered.
    QByteArray buffer(int(std::min<Pcsc::DWORD>(length, 1 << 20)) + 2, '\0');
    Pcsc::DWORD size = Pcsc::DWORD(buffer.size() - 2);
    result = m_pcsc->ListCardReaders(m_context, nullptr, buffer.data(), &size);
    if (result == Pcsc::S_SUCCESS) {
        SplitMultiString(buffer.constData(), int(std::min<Pcsc::DWORD>(size, Pcsc::DWORD(buffer.size()))), &names);
        AddLogLine(QStringLiteral("ICカードリーダ ... OK"), MsgBlue);
    } else {
        AddLogLine(QStringLiteral("ICカードリーダ ... NG"), MsgRed);
    }
}

// ReadCard ignores cards while no row is selected, so a selection has to exist as soon as there is
// a reader.
void TfmTimeClock::ReaderListChanged()
{
    UpdateReaderList();
    // With nothing selected the first reader is; cards are read from any.
    if (ReaderListBox->currentRow() < 0 && ReaderListBox->count() > 0)
        ReaderListBox->setCurrentRow(0);
}

// Brings the list box in line with the attached readers by name. Readers that stay keep their
// objects; only the gone are deleted and the new created.
void TfmTimeClock::UpdateReaderList()
{
    QStringList names;
    GetReaderNames(names);
    // Runs from the end, because taking an item out moves up those after it.
    for (int i = ReaderListBox->count() - 1; i >= 0; --i) {
        QListWidgetItem *item = ReaderListBox->item(i);
        if (names.contains(item->text()))
            continue;
        AddLogLine(QStringLiteral("　切断：") + item->text(), MsgBlack);
        // The item holds the reader as a bare pointer and does not delete it, so the reader goes
        // first, while the item can still be asked for it.
        delete static_cast<TReaderObject *>(item->data(Qt::UserRole).value<void *>());
        delete ReaderListBox->takeItem(i);
    }
    for (const QString &name : names) {
        bool known = false;
        // Items added earlier in this loop are seen too, so a name listed twice gets one reader.
        for (int i = 0; i < ReaderListBox->count(); ++i)
            known = known || ReaderListBox->item(i)->text() == name;
        if (known)
            continue;
        auto *reader = new TReaderObject(name, m_pcsc.get());
        reader->OnChange = [this](TReaderObject *r) { ReaderStateChange(r); };
        auto *item = new QListWidgetItem(name, ReaderListBox);
        item->setData(Qt::UserRole, QVariant::fromValue<void *>(reader));
        AddLogLine(QStringLiteral("　接続：") + name, MsgBlack);
    }
}

QList<TReaderObject *> TfmTimeClock::readers() const
{
    QList<TReaderObject *> list;
    for (int i = 0; i < ReaderListBox->count(); ++i)
        list.append(static_cast<TReaderObject *>(ReaderListBox->item(i)->data(Qt::UserRole).value<void *>()));
    return list;
}

// State 3 starts a read, but only once one of the five modes is chosen; 1 to 4 are the kinds
// PunchKindName knows. State 4 is a card that could not be read, and other states need nothing
// here.
void TfmTimeClock::ReaderStateChange(TReaderObject *reader)
{
    switch (reader->State()) {
    case 3:
        if (m_mode >= 1 && m_mode <= 5)
            ReadCard(reader);
        else
            ShowMessageText(NeedModeText, MsgRed);
        break;
    case 4:
        ShowMessageText(QStringLiteral("カードを読み取りできませんでした。"), MsgRed);
        break;
    default:
        break;
    }
}

// Connects, asks for the UID, decodes the answer and hands it on, then disconnects. The card is
// still connected while DispatchCard runs, so a slow dispatch delays the disconnect.
void TfmTimeClock::ReadCard(TReaderObject *reader)
{
    if (ReaderListBox->currentRow() < 0)
        return;
    if (reader->ConnectCard(m_pcsc.get(), m_context, Pcsc::SHARE_SHARED) != Pcsc::S_SUCCESS) {
        AddLogLine(QStringLiteral("リーダ接続 ... NG"), MsgRed);
        PlayErrorTone();
        return;
    }
    QByteArray command;
    // This is the PC/SC command that asks a contactless card for its UID; HexToBytes drops the
    // spaces and leaves five bytes.
    const int commandLength = HexToBytes(QStringLiteral("FF CA 00 00 00"), &command);
    unsigned char response[260] = {};
    // Goes in as the room in the buffer and comes back as the length of the answer.
    Pcsc::DWORD responseLength = sizeof(response);
    const Pcsc::LONG result
        = reader->TransmitApdu(m_pcsc.get(), reinterpret_cast<const unsigned char *>(command.constData()),
            Pcsc::DWORD(commandLength), response, &responseLength);
    // An answer without even the status word is a read that broke off (the
    // card left the field mid-read), not a card's refusal.
    if (result != Pcsc::S_SUCCESS || responseLength < 2) {
        AddLogLine(QStringLiteral("カード読取 ... NG"), MsgRed);
        PlayErrorTone();
    } else {
        QString uid, cardType;
        const int length = int(std::min<Pcsc::DWORD>(responseLength, sizeof(response)));
        const QByteArray bytes(reinterpret_cast<const char *>(response), length);
        // A result of 0 means the answer held a status word and no UID, so nothing is dispatched.
        if (DecodeCardResponse(reader, bytes, uid, cardType, length) > 0)
            DispatchCard(cardType, uid);
    }
    // The state is read afresh, as the card may have left during the read; without a card handle
    // there is nothing to disconnect.
    const int state = reader->State();
    if ((state == 1 || state == 2 || state == 3) && reader->hasCardHandle()
        && reader->DisconnectCard(m_pcsc.get()) != Pcsc::S_SUCCESS) {
        AddLogLine(QStringLiteral("カード読取 ... NG"), MsgRed);
        PlayErrorTone();
    }
}

// Expects digits or capital letters A to F, which HexToBytes ensures: "8C" gives 8 * 16 + 12 =
// 140.
int TfmTimeClock::HexPairToByte(QChar high, QChar low)
{
    auto value = [](QChar c) {
        const ushort u = c.unicode();
        return u <= '9' ? u - '0' : u - 'A' + 10;
    };
    return value(high) * 16 + value(low);
}

// Takes hex digits in either case and skips every other character. An odd count is filled up with
// a 0 at the end, so "FF C" becomes FF C0. Returns the number of bytes.
int TfmTimeClock::HexToBytes(const QString &text, QByteArray *buffer)
{
    if (!buffer)
        return 0;
    QString digits;
    for (const QChar c : text.toUpper()) {
        const ushort u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F'))
            digits += c;
    }
    if (digits.size() % 2)
        digits += QLatin1Char('0');
    buffer->clear();
    for (int i = 0; i + 1 < digits.size(); i += 2)
        buffer->append(char(HexPairToByte(digits.at(i), digits.at(i + 1))));
    return int(buffer->size());
}

// Splits the answer into UID and status word: 04 A1 B2 C3 90 00 gives the uid "04A1B2C3" and
// returns 4. The card type comes from the reader's ATR, not from the answer.
int TfmTimeClock::DecodeCardResponse(
    const TReaderObject *reader, const QByteArray &response, QString &uid, QString &cardType, int length)
{
    uid.clear();
    cardType.clear();
    length = std::min(length, int(response.size()));
    if (length <= 2)
        return 0;
    QByteArray atr;
    HexToBytes(reader ? reader->AtrText() : QString(), &atr);
    // A byte the ATR lacks reads as 00.
    auto atrByte = [&atr](int i) { return i < atr.size() ? quint8(atr.at(i)) : quint8(0); };
    auto hex = [](quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); };
    const quint8 kind = atrByte(1);
    quint8 second = 0;
    // Where the second half of the type stands depends on the first: index 4 for 8C, index 14 for
    // 8F, counted from 0. Any other kind keeps 00, so 3B would give "3B00".
    if (kind == 0x8C)
        second = atrByte(4);
    else if (kind == 0x8F)
        second = atrByte(14);
    cardType = hex(kind) + hex(second);
    for (int i = 0; i < length - 2; ++i)
        uid += hex(quint8(response.at(i)));
    return length - 2;
}

void TfmTimeClock::AddLogLine(const QString &text, TColor color)
{
    // A cursor of its own at the end keeps a selection in the log from being overwritten.
    QTextCursor cursor(RichEdit1->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(toQColor(color));
    QFont font(QStringLiteral("Meiryo UI"));
    font.setPointSize(9);
    format.setFont(font);
    // The break goes before each line but the first, so the log has no empty line at either end.
    if (m_logLines > 0)
        cursor.insertBlock();
    cursor.insertText(text, format);
    ++m_logLines;
    RichEdit1->setTextCursor(cursor);
    RichEdit1->ensureCursorVisible();
}

// The order matters: the readers and the list thread must be finished before the library they use
// is unloaded. A second call finds everything empty or null and does nothing.
void TfmTimeClock::ShutdownReaders()
{
    // Only asks the thread to end; the wait comes further down, after Cancel.
    if (m_readerListThread)
        m_readerListThread->requestStop();
    // Collected before the list is cleared, since the items hold the only pointers used to find
    // the readers.
    const QList<TReaderObject *> list = readers();
    // Each reader ends its own thread; asked together, they end together.
    ReaderListBox->clear();
    qDeleteAll(list);
    if (m_context != 0 && m_pcsc) {
        // Cancel ends calls still waiting on this context, so that the release does not meet one
        // in progress.
        m_pcsc->Cancel(m_context);
        m_pcsc->ReleaseContext(m_context);
        m_context = 0;
    }
    if (m_readerListThread) {
        m_readerListThread->stop();
        delete m_readerListThread;
        m_readerListThread = nullptr;
    }
    if (m_pcsc) {
        m_pcsc->UnloadDll();
        m_pcsc.reset();
    }
}
