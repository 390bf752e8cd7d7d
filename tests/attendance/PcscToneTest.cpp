/*
 * Checks the card-reader layer and the tone generator without needing a card, a reader or a sound
 * device. The reader tests follow a card from pcsc-lite's flag word to a reader state, then from
 * the ATR and response bytes to a card type and UID; StateChanged is called directly in place of a
 * polling loop. The tone tests rebuild each sample from the sine formula and compare it with the
 * image, then catch what the presets hand to the sound output. Two settings outlive a single
 * object, the library name and the sound recorder, so the tests that change them set them back
 * before they end.
 */
#include "attendance/PCSCRaw.h"
#include "attendance/ReaderObject.h"
#include "attendance/Tones.h"
#include "attendance/uTimeClock.h"
#include "platform/SoundOutput.h"

#include <pcsclite.h>
#include <winscard.h>

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

// Our own declarations of pcsc-lite's names and layouts match its header.
TEST(PcscBinding, DeclarationsMatchThePcscLiteHeader)
{
    // A mismatch in the types or layouts stops the build, while the constants further down are
    // compared when the test runs.
    static_assert(std::is_same_v<Pcsc::DWORD, DWORD>);
    static_assert(std::is_same_v<Pcsc::LONG, LONG>);
    static_assert(std::is_same_v<Pcsc::SCARDCONTEXT, SCARDCONTEXT>);
    static_assert(std::is_same_v<Pcsc::SCARDHANDLE, SCARDHANDLE>);
    static_assert(Pcsc::MaxAtrSize == MAX_ATR_SIZE);
    static_assert(sizeof(Pcsc::SCARD_READERSTATE) == sizeof(SCARD_READERSTATE));
    static_assert(offsetof(Pcsc::SCARD_READERSTATE, szReader) == offsetof(SCARD_READERSTATE, szReader));
    static_assert(offsetof(Pcsc::SCARD_READERSTATE, pvUserData) == offsetof(SCARD_READERSTATE, pvUserData));
    static_assert(offsetof(Pcsc::SCARD_READERSTATE, dwCurrentState) == offsetof(SCARD_READERSTATE, dwCurrentState));
    static_assert(offsetof(Pcsc::SCARD_READERSTATE, dwEventState) == offsetof(SCARD_READERSTATE, dwEventState));
    static_assert(offsetof(Pcsc::SCARD_READERSTATE, cbAtr) == offsetof(SCARD_READERSTATE, cbAtr));
    static_assert(offsetof(Pcsc::SCARD_READERSTATE, rgbAtr) == offsetof(SCARD_READERSTATE, rgbAtr));
    static_assert(sizeof(Pcsc::SCARD_IO_REQUEST) == sizeof(SCARD_IO_REQUEST));
    // Two 8-byte fields, so this holds only where DWORD is 8 bytes wide, as on 64-bit Linux.
    static_assert(sizeof(Pcsc::SCARD_IO_REQUEST) == 16);
    EXPECT_EQ(Pcsc::F_INTERNAL_ERROR, LONG(SCARD_F_INTERNAL_ERROR));
    EXPECT_EQ(Pcsc::E_CANCELLED, LONG(SCARD_E_CANCELLED));
    EXPECT_EQ(Pcsc::E_INVALID_HANDLE, LONG(SCARD_E_INVALID_HANDLE));
    EXPECT_EQ(Pcsc::E_TIMEOUT, LONG(SCARD_E_TIMEOUT));
    EXPECT_EQ(Pcsc::E_NO_SERVICE, LONG(SCARD_E_NO_SERVICE));
    EXPECT_EQ(Pcsc::E_SERVICE_STOPPED, LONG(SCARD_E_SERVICE_STOPPED));
    EXPECT_EQ(Pcsc::E_NO_READERS_AVAILABLE, LONG(SCARD_E_NO_READERS_AVAILABLE));
    EXPECT_EQ(Pcsc::SCOPE_USER, DWORD(SCARD_SCOPE_USER));
    EXPECT_EQ(Pcsc::SCOPE_SYSTEM, DWORD(SCARD_SCOPE_SYSTEM));
    EXPECT_EQ(Pcsc::SHARE_SHARED, DWORD(SCARD_SHARE_SHARED));
    EXPECT_EQ(Pcsc::SHARE_DIRECT, DWORD(SCARD_SHARE_DIRECT));
    EXPECT_EQ(Pcsc::PROTOCOL_T0, DWORD(SCARD_PROTOCOL_T0));
    EXPECT_EQ(Pcsc::PROTOCOL_T1, DWORD(SCARD_PROTOCOL_T1));
    EXPECT_EQ(Pcsc::PROTOCOL_RAW, DWORD(SCARD_PROTOCOL_RAW));
    EXPECT_EQ(Pcsc::UNPOWER_CARD, DWORD(SCARD_UNPOWER_CARD));
    EXPECT_EQ(Pcsc::STATE_EMPTY, DWORD(SCARD_STATE_EMPTY));
    EXPECT_EQ(Pcsc::STATE_PRESENT, DWORD(SCARD_STATE_PRESENT));
    EXPECT_EQ(Pcsc::STATE_EXCLUSIVE, DWORD(SCARD_STATE_EXCLUSIVE));
    EXPECT_EQ(Pcsc::STATE_INUSE, DWORD(SCARD_STATE_INUSE));
    EXPECT_EQ(Pcsc::STATE_MUTE, DWORD(SCARD_STATE_MUTE));
    // Unescaped, the text is \\?PnP?\Notification, the pseudo reader name that pcsc-lite watches
    // for readers being plugged in or removed. It has to match character for character.
    EXPECT_STREQ(Pcsc::PnpNotification, "\\\\?PnP?\\Notification");
}

// LoadDll gives 0 when the library and its calls are found, 1 when the library can't be opened and
// 2 when it opens but lacks the calls. With nothing loaded, a call returns F_INTERNAL_ERROR
// instead of jumping through an unset pointer. The first part needs libpcsclite.so.1 on the
// machine.
TEST(PcscBinding, LibraryLoadsAndAMissingOneGivesOneAndInternalErrors)
{
    TPCSCRaw raw;
    EXPECT_FALSE(raw.UnloadDll());
    Pcsc::SCARDCONTEXT context = 0;
    EXPECT_EQ(raw.EstablishContext(Pcsc::SCOPE_USER, nullptr, nullptr, &context), Pcsc::F_INTERNAL_ERROR);
    EXPECT_EQ(raw.LoadDll(), 0);
    EXPECT_TRUE(raw.UnloadDll());
    // The name is set on the class, not on raw, so it would also apply to objects made by later
    // tests; the last line of this test puts the usual one back.
    TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite-missing.so.1"));
    EXPECT_EQ(raw.LoadDll(), 1);
    // A library without the calls: libm has none of them.
    TPCSCRaw::setLibraryName(QStringLiteral("libm.so.6"));
    EXPECT_EQ(raw.LoadDll(), 2);
    EXPECT_FALSE(raw.loaded());
    EXPECT_EQ(raw.Cancel(0), Pcsc::F_INTERNAL_ERROR);
    TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite.so.1"));
}

TEST(PcscBinding, MultiStringsSplit)
{
    QStringList list {QStringLiteral("old")};
    // The length 5 covers A, NUL, B, NUL, NUL and leaves out the literal's own terminator. The
    // earlier entry "old" must vanish, as the list is replaced and not appended to.
    EXPECT_EQ(SplitMultiString("A\0B\0\0", 5, &list), 0);
    EXPECT_EQ(list, QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    // The last counted byte is X, so the closing NUL is missing: the result is -1, and the names
    // already split off are dropped too.
    EXPECT_EQ(SplitMultiString("A\0B\0X", 5, &list), -1);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(SplitMultiString(nullptr, 0, &list), 0);
    EXPECT_EQ(SplitMultiString("X", 1, &list), -1);
    EXPECT_EQ(SplitMultiString("\0", 1, &list), 0);
    EXPECT_EQ(SplitMultiString("A\0", 2, nullptr), -1);
    // Empty strings at the front are skipped and don't end the list.
    EXPECT_EQ(SplitMultiString("\0\0A\0\0", 5, &list), 0);
    EXPECT_EQ(list, QStringList({QStringLiteral("A")}));
    // A name of 300 characters is cut to 255 and still counts as success.
    const QByteArray longName = QByteArray(300, 'r') + QByteArray(2, '\0');
    EXPECT_EQ(SplitMultiString(longName.constData(), int(longName.size()), &list), 0);
    EXPECT_EQ(list.first().size(), 255);
}

TEST(PcscBinding, StateComesFromTheFlagBitsAlone)
{
    struct Case
    {
        Pcsc::DWORD flags;
        int atrLength;
        int state;
    };
    // Exclusive wins over in use: 0x20 | 0x80 | 0x100 gives 1. A present card without a further
    // flag gives 3 whether the ATR has 10 bytes or none, and an empty reader gives 5 even with ATR
    // bytes left over. A flag word of 0 gives 5, while 0x8 gives 0.
    const Case cases[] = {
        {0x20 | 0x80, 10, 1},
        {0x20 | 0x100, 10, 2},
        {0x20 | 0x200, 10, 4},
        {0x20, 10, 3},
        {0x20, 0, 3},
        {0x10, 0, 5},
        {0x10, 5, 5},
        {0x0, 0, 5},
        {0x8, 4, 0},
        {0x20 | 0x80 | 0x100, 10, 1},
        // pcsc-lite's event count in the upper 16 bits changes nothing.
        {0x00050020, 10, 3},
        {0x12340010, 3, 5},
        {0xFFFF0000, 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReaderStateFromFlags(c.flags, c.atrLength), c.state) << std::hex << c.flags;
}

// Seven calls lead to five reports. The repeated ready is no change, and the ready after our own
// connection is held back because this laying has already reported one. Lifting the card (5) ends
// the laying, so the next ready is reported again.
TEST(PcscBinding, ReaderObjectReportsStateChangesAndOneReadyPerLaying)
{
    // Declared before the reader, which is given its address, so that it is destroyed after it.
    TPCSCRaw raw; // not loaded: the thread only waits
    TReaderObject reader(QStringLiteral("Test Reader"), &raw);
    QList<int> reported;
    reader.OnChange = [&](TReaderObject *r) { reported.append(r->State()); };
    const QByteArray atr = QByteArray::fromHex("3B8F8001804F0CA000000306030001000000006A");
    reader.StateChanged({0x20 | 0x100, atr}); // in use
    reader.StateChanged({0x20, atr}); // ready
    reader.StateChanged({0x20, atr}); // no change
    reader.StateChanged({0x20 | 0x100, atr}); // our own connection
    reader.StateChanged({0x20, atr}); // back: the same laying
    reader.StateChanged({0x10, {}}); // lifted
    reader.StateChanged({0x20, atr}); // laid again
    EXPECT_EQ(reported, QList<int>({2, 3, 2, 5, 3}));
    EXPECT_EQ(reader.AtrText(), QStringLiteral("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A "));
}

TEST(PcscBinding, CardTypeAndUidAreDecoded)
{
    QByteArray bytes;
    EXPECT_EQ(TfmTimeClock::HexToBytes(QStringLiteral("ff ca 00 00 00"), &bytes), 5);
    EXPECT_EQ(bytes, QByteArray::fromHex("FFCA000000"));
    // An odd last digit fills the high half of its byte: ABC becomes AB C0.
    EXPECT_EQ(TfmTimeClock::HexToBytes(QStringLiteral("ABC"), &bytes), 2);
    EXPECT_EQ(bytes, QByteArray::fromHex("ABC0"));
    EXPECT_EQ(TfmTimeClock::HexToBytes(QStringLiteral("xyz"), nullptr), 0);

    TPCSCRaw raw;
    TReaderObject reader(QStringLiteral("Test Reader"), &raw);
    struct Case
    {
        const char *atr;
        const char *response;
        const char *type;
        const char *uid;
    };
    // The type is ATR[1] followed by a second byte, 00 if the ATR is too short for it. For 8F that
    // is ATR[14], giving 8F01 in the first case; for 8C it is ATR[4], giving 8C50. The UID is the
    // response less its last two status bytes, whether these are 9000 or 6300.
    const Case cases[] = {
        {"3B8F8001804F0CA000000306030001000000006A", "04A1B2C3 9000", "8F01", "04A1B2C3"},
        {"3B8F8001804F0CA00000030603 00", "01 9000", "8F00", "01"}, // ATR shorter than 15 bytes: 00
        {"3B8C800150", "AABB6300", "8C50", "AABB"},
        {"3B8C80", "AA9000", "8C00", "AA"}, // no ATR[4]
        {"3B00", "11223344556677889900AA9000", "0000", "11223344556677889900AA"},
    };
    for (const Case &c : cases) {
        // Lifting the previous card first makes each ATR arrive as a new laying, not as a repeated
        // ready state.
        reader.StateChanged({0x10, {}});
        QByteArray atr;
        TfmTimeClock::HexToBytes(QString::fromLatin1(c.atr), &atr);
        reader.StateChanged({0x20, atr});
        QByteArray response;
        TfmTimeClock::HexToBytes(QString::fromLatin1(c.response), &response);
        QString uid, type;
        EXPECT_EQ(TfmTimeClock::DecodeCardResponse(&reader, response, uid, type, int(response.size())),
            int(response.size()) - 2);
        EXPECT_EQ(type, QString::fromLatin1(c.type)) << c.atr;
        EXPECT_EQ(uid, QString::fromLatin1(c.uid));
    }
    QString uid, type;
    // A response of status bytes alone leaves a UID of length 0.
    EXPECT_EQ(TfmTimeClock::DecodeCardResponse(&reader, QByteArray::fromHex("9000"), uid, type, 2), 0);
    EXPECT_TRUE(uid.isEmpty());
}

// ---------------------------------------------------------------------------
// Tones

namespace {

// Reads byte by byte in file order, so neither the host's byte order nor an odd offset such as 42
// matters. There is no bounds check; the image must reach past the field.
quint32 u32(const QByteArray &image, int at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(image.constData()) + at);
}

quint16 u16(const QByteArray &image, int at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(image.constData()) + at);
}

} // namespace

TEST(Tones, ImagesAreTheWaveOfTheSineByteForByte)
{
    struct Case
    {
        int frequency, duration, amplitude;
    };
    const Case cases[] = {{1000, 120, 60}, {40, 700, 100}, {4250, 30, 50}, {4800, 100, 50}, {440, 0, 127}};
    for (const Case &c : cases) {
        const QByteArray image = BuildToneImage(c.frequency, c.duration, c.amplitude);
        // At 8000 one-byte samples a second, a millisecond takes 8 bytes. The header's 46 bytes
        // are 12 for RIFF and WAVE, 26 for the format chunk and 8 for the data chunk's head; the
        // RIFF size leaves out its own first 8, hence 38 + n.
        const int n = c.duration * 8;
        ASSERT_EQ(image.size(), 46 + n);
        EXPECT_EQ(image.left(4), "RIFF");
        EXPECT_EQ(u32(image, 4), quint32(38 + n));
        EXPECT_EQ(image.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(u32(image, 16), 18u);
        EXPECT_EQ(u16(image, 20), 1);
        EXPECT_EQ(u16(image, 22), 1);
        EXPECT_EQ(u32(image, 24), 8000u);
        EXPECT_EQ(u32(image, 28), 8000u);
        EXPECT_EQ(u16(image, 32), 1);
        EXPECT_EQ(u16(image, 34), 8);
        EXPECT_EQ(u16(image, 36), 0);
        EXPECT_EQ(image.mid(38, 4), "data");
        EXPECT_EQ(u32(image, 42), quint32(n));
        for (int i = 0; i < n; ++i) {
            const long double v
                = std::sin(2.0L * 3.14159265358979323846264338327950288L * c.frequency * i / 8000) * c.amplitude;
            // Truncation goes towards zero before the midpoint 127 is added, so a rounding error
            // just below a whole number would shift a sample by one. ASSERT stops at the first
            // wrong sample instead of reporting thousands.
            ASSERT_EQ(quint8(image.at(46 + i)), quint8(int(std::trunc(v)) + 127)) << c.frequency << " " << i;
        }
    }
    // Worked values: the success tone's first eighth of a period, the click's
    // RIFF size, the error tone's range.
    const QByteArray success = BuildToneImage(1000, 120, 60);
    // 1000 Hz takes eight samples a period. The second is 60 · sin 45° = 42.4, cut to 42, plus 127
    // = 169, or A9; its mirror image is 127 - 42 = 85, or 55.
    EXPECT_EQ(success.mid(46, 8), QByteArray::fromHex("7FA9BBA97F554355"));
    EXPECT_EQ(u32(BuildToneImage(4250, 30, 50), 4), 278u);
    const QByteArray error = BuildToneImage(40, 700, 100);
    // Amplitude 100 around the midpoint 127 allows 27 to 227. The loop starts behind the header.
    for (int i = 46; i < error.size(); ++i) {
        ASSERT_GE(quint8(error.at(i)), 27);
        ASSERT_LE(quint8(error.at(i)), 227);
    }
    // 4800 Hz, among the cases above, is the highest frequency that still gives an image. A
    // duration of 0 is valid and gives the bare header.
    EXPECT_TRUE(BuildToneImage(4801, 100, 50).isEmpty());
    EXPECT_TRUE(BuildToneImage(5000, 100, 50).isEmpty());
    EXPECT_EQ(BuildToneImage(440, 0, 50).size(), 46);
}

TEST(Tones, PresetsHandTheirImagesToTheOutputAndReturnWithoutADevice)
{
    QList<QByteArray> seen;
    // The recorder holds a reference to the local list, so it must be removed before the test
    // returns.
    SoundOutput::setRecorder([&](const QByteArray &image) { seen.append(image); });
    PlaySuccessTone();
    PlayErrorTone();
    PlayClickTone();
    // 5000 Hz gives an empty image, which never reaches the output, so three images are seen after
    // four calls.
    PlayTone(5000, 100, 50);
    SoundOutput::setRecorder(nullptr);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen.at(0), BuildToneImage(1000, 120, 60));
    EXPECT_EQ(seen.at(1), BuildToneImage(40, 700, 100));
    EXPECT_EQ(seen.at(2), BuildToneImage(4250, 30, 50));
}
