// The terminal against a real pcscd with the virtual reader vpcd and our
// test card (testcard.py). The tests start a pcscd of their own on a reader
// configuration of their own; they skip, saying why, only where it cannot
// start.
//
// That pcscd is the test's alone: it runs in a mount namespace of its own,
// where its folder /run/pcscd is a folder of the test, so its socket is not
// the machine's. The test's process reaches it through PCSCLITE_CSOCK_NAME,
// which the PC/SC library and the terminal honour; a program on the machine
// (a terminal open at the shop's own time clock) keeps talking to the
// machine's pcscd, if any, and never sees the test's reader or card. The
// virtual reader listens on a free port of its own too, beside a machine
// whose pcscd has vpcd on its usual port.
#include "TimeClockFixture.h"

#include "attendance/ReaderObject.h"
#include "attendance/Tones.h"

#include <ctime>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString Atr = QStringLiteral("3B8F8001804F0CA000000306030001000000006A");

// How long a wait may take before it counts as a hang. Reads, starts and
// closings take milliseconds on a quiet machine; beside another test run
// they may take many times as long, and only a hang may fail a test.
constexpr int HangMs = 30000;

// The folder of the test's pcscd (its /run/pcscd), one for the whole
// process: the PC/SC library reads the socket's name once.
const QTemporaryDir &pcscdFolder()
{
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/pcscd-XXXXXX"));
    return folder;
}

QString socketPath()
{
    return pcscdFolder().filePath(QStringLiteral("pcscd.comm"));
}

bool pcscdAnswers()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath());
    memcpy(address.sun_path, path.constData(), std::min(size_t(path.size()), sizeof(address.sun_path) - 1));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

// True when something listens on the TCP port (the virtual reader, once
// pcscd has loaded it): read from the kernel's table of sockets, as a
// connection would itself lay a card on the reader.
bool portListens(int port)
{
    const QByteArray hexPort = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "sl local_address rem_address st ...": the local address ends in
        // ":PORT", and the state of a listening socket is 0A.
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields.at(1).endsWith(':' + hexPort) && fields.at(3) == "0A")
                return true;
        }
    }
    return false;
}

// A TCP port nobody listens on now, for the virtual reader; 0 when none.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace

class CardReaderTest : public TimeClockFixture
{
protected:
    void SetUp() override
    {
        TimeClockFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(pcscdFolder().isValid());
        qputenv("PCSCLITE_CSOCK_NAME", QFile::encodeName(socketPath()));
        TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite.so.1"));
        m_cardPort = freePort();
        ASSERT_NE(m_cardPort, 0);
        QString why;
        if (!startPcscd(why))
            GTEST_SKIP() << why.toStdString();
        m_card.setProgram(QStringLiteral("python3"));
        m_card.setArguments({QStringLiteral(TEST_CARD_SCRIPT)});
        m_card.start();
        ASSERT_TRUE(m_card.waitForStarted(HangMs));
        exec(QStringLiteral("UPDATE Employee1 SET CardType = '8F01', CardUID = '04A1B2C3' WHERE Code = '001'"));
    }

    void TearDown() override
    {
        closeClock();
        if (m_card.state() == QProcess::Running) {
            m_card.write("quit\n");
            if (!m_card.waitForFinished(3000))
                m_card.kill();
        }
        stopPcscd();
        TimeClockFixture::TearDown();
    }

    bool startPcscd(QString &why)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pcscd")).isEmpty()
            && !QFile::exists(QStringLiteral("/usr/sbin/pcscd"))) {
            why = QStringLiteral("pcscd is not installed");
            return false;
        }
        if (!QFile::exists(QStringLiteral("/usr/lib/pcsc/drivers/serial/libifdvpcd.so"))) {
            why = QStringLiteral("the virtual reader vpcd is not installed");
            return false;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()) {
            why = QStringLiteral("unshare (util-linux) is not installed");
            return false;
        }
        QFile conf(m_confDir.filePath(QStringLiteral("vpcd")));
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME /dev/null:%1\n"
                                  "LIBPATH /usr/lib/pcsc/drivers/serial/libifdvpcd.so\nCHANNELID %1\n")
                       .arg(m_cardPort)
                       .toLatin1());
        conf.close();
        // In its namespace the machine's /run is hidden under an empty one,
        // and the test's folder stands at /run/pcscd; the shell becomes
        // pcscd, so that the process the test holds is pcscd itself. Without
        // root the namespace is one of a user namespace's own.
        QStringList unshare {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")};
        if (::geteuid() != 0)
            unshare << QStringLiteral("--map-root-user");
        m_pcscd.setProgram(QStringLiteral("unshare"));
        m_pcscd.setArguments(
            unshare << QStringLiteral("--") << QStringLiteral("sh") << QStringLiteral("-c")
                    << QStringLiteral("mount -t tmpfs tmpfs /run && mkdir /run/pcscd && mount --bind \"$1\" /run/pcscd "
                                      "&& exec pcscd -f -c \"$2\"")
                    << QStringLiteral("sh") << pcscdFolder().path() << m_confDir.path());
        m_pcscd.setProcessChannelMode(QProcess::MergedChannels);
        m_pcscd.start();
        if (!m_pcscd.waitForStarted(HangMs)) {
            why = QStringLiteral("pcscd does not start: ") + m_pcscd.errorString();
            return false;
        }
        // Ready once it answers and its virtual reader waits for the card.
        const auto ready = [this] { return pcscdAnswers() && portListens(m_cardPort); };
        if (!waitUntil([&] { return ready() || m_pcscd.state() != QProcess::Running; }, HangMs) || !ready()) {
            why = pcscdAnswers()
                ? QStringLiteral("the virtual reader vpcd does not listen on port %1: ").arg(m_cardPort)
                : QStringLiteral("pcscd in a mount namespace of its own does not answer (not allowed to make one?): ");
            why += QString::fromLocal8Bit(m_pcscd.readAll());
            m_pcscd.kill();
            m_pcscd.waitForFinished();
            return false;
        }
        return true;
    }

    void stopPcscd()
    {
        if (m_pcscd.state() == QProcess::Running) {
            m_pcscd.terminate();
            if (!m_pcscd.waitForFinished(5000)) {
                m_pcscd.kill();
                m_pcscd.waitForFinished();
            }
        }
    }

    bool cardCommand(const QString &command)
    {
        m_card.write((command + QStringLiteral("\n")).toUtf8());
        QByteArray reply;
        const bool ok = waitUntil(
            [&] {
                m_card.waitForReadyRead(10);
                m_cardOutput += m_card.readAll();
                return m_cardOutput.contains("ok\n") || m_cardOutput.contains("error");
            },
            HangMs);
        const bool good = ok && !m_cardOutput.contains("error");
        if (!good)
            ADD_FAILURE() << "card: " << command.toStdString() << " -> " << m_cardOutput.constData()
                          << m_card.readAllStandardError().constData();
        m_cardOutput.replace("ok\n", "");
        return good;
    }

    bool lay(const QString &mode, const QString &uid = QStringLiteral("04A1B2C3"), const QString &atr = Atr)
    {
        return cardCommand(QStringLiteral("lay %1 %2 %3 %4").arg(m_cardPort).arg(mode, atr, uid));
    }

    int apduCount()
    {
        m_card.waitForReadyRead(200);
        m_cardOutput += m_card.readAll();
        return int(m_cardOutput.count("apdu FFCA000000"));
    }

    QString log() { return m_clock->findChild<QTextEdit *>(QStringLiteral("RichEdit1"))->toPlainText(); }

    TfmTimeClock *openWithReader()
    {
        openClock();
        // The message line keeps the latest message waiting, so that the
        // test sees it however late it looks.
        m_clock->findChild<QTimer *>(QStringLiteral("Timer2"))->stop();
        return m_clock;
    }

    // Lets the reader threads report for a while.
    void settle(int ms)
    {
        waitUntil([] { return false; }, ms);
    }

    QTemporaryDir m_confDir;
    int m_cardPort = 0; // where the virtual reader waits for the card
    QProcess m_pcscd;
    QProcess m_card;
    QByteArray m_cardOutput;
};

TEST_F(CardReaderTest, ReadersAreListedAndLogged)
{
    openWithReader();
    auto *list = m_clock->findChild<QListWidget *>(QStringLiteral("ReaderListBox"));
    ASSERT_GE(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Virtual PCD 00 00"));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(log().startsWith(
        QStringLiteral("winscard ... OK\nSmartCard service ... OK\nICカードリーダ ... OK\n　接続：Virtual PCD 00 00")))
        << log().toStdString();
}

TEST_F(CardReaderTest, CardLaidInAPunchModePunchesOnceWhileItStays)
{
    openWithReader();
    chooseMode(1);
    ASSERT_TRUE(lay(QStringLiteral("ok")));
    ASSERT_TRUE(waitUntil([&] { return cardRows() == 1; }, HangMs)) << log().toStdString();
    EXPECT_EQ(cardValue(QStringLiteral("KSTime"), QDate(2024, 5, 20), QStringLiteral("001")), QStringLiteral("10:30"));
    settle(1500);
    EXPECT_EQ(apduCount(), 1);
    EXPECT_EQ(m_clock->TimeRecorderView()->topLevelItemCount(), 1);
    // Lifted and laid again a minute later: the next punch.
    ASSERT_TRUE(cardCommand(QStringLiteral("lift")));
    settle(1000);
    Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(12, 0)));
    chooseMode(2);
    ASSERT_TRUE(lay(QStringLiteral("ok")));
    ASSERT_TRUE(waitUntil(
        [&] { return !cardValue(QStringLiteral("KTime0"), QDate(2024, 5, 20), QStringLiteral("001")).isEmpty(); },
        HangMs));
    EXPECT_EQ(apduCount(), 2);
}

TEST_F(CardReaderTest, ModeZeroAsksForAModeAndDoesNotRead)
{
    openWithReader();
    ASSERT_TRUE(lay(QStringLiteral("ok")));
    ASSERT_TRUE(waitUntil(
        [&] {
            return m_clock->pendingMessageText()
                == QStringLiteral("【出勤】【外出】【戻り】【退勤】【登録】のいづれかのポイントが必要です。");
        },
        HangMs));
    // Choosing a mode afterwards does not read the card still lying there.
    chooseMode(1);
    settle(1000);
    EXPECT_EQ(apduCount(), 0);
    EXPECT_EQ(cardRows(), 0);
    // Lifted and laid on again, it is read and punched.
    ASSERT_TRUE(cardCommand(QStringLiteral("lift")));
    settle(400);
    ASSERT_TRUE(lay(QStringLiteral("ok")));
    ASSERT_TRUE(waitUntil([&] { return cardRows() == 1; }, HangMs)) << log().toStdString();
    EXPECT_EQ(apduCount(), 1);
}

TEST_F(CardReaderTest, UnknownCardFindsNoEmployee)
{
    openWithReader();
    chooseMode(1);
    ASSERT_TRUE(lay(QStringLiteral("ok"), QStringLiteral("DEADBEEF")));
    ASSERT_TRUE(waitUntil(
        [&] { return m_clock->pendingMessageText() == QStringLiteral("一致する社員が見つかりません。"); }, HangMs));
    EXPECT_EQ(m_clock->pendingMessageColor(), TfmTimeClock::MsgRed);
    EXPECT_EQ(cardRows(), 0);
}

TEST_F(CardReaderTest, MuteCardCannotBeRead)
{
    openWithReader();
    chooseMode(1);
    ASSERT_TRUE(lay(QStringLiteral("mute")));
    ASSERT_TRUE(waitUntil(
        [&] {
            return m_clock->pendingMessageText() == QStringLiteral("カードを読み取りできませんでした。")
                && m_clock->pendingMessageColor() == TfmTimeClock::MsgRed;
        },
        HangMs))
        << log().toStdString();
    EXPECT_EQ(apduCount(), 0);
    EXPECT_EQ(cardRows(), 0);
}

TEST_F(CardReaderTest, ShortGarbageAndAtrLessAnswersPunchNothing)
{
    openWithReader();
    chooseMode(1);
    for (const QString &mode : {QStringLiteral("short"), QStringLiteral("garbage"), QStringLiteral("noatr")}) {
        const int before = apduCount();
        ASSERT_TRUE(lay(mode));
        if (mode != QStringLiteral("noatr")) {
            ASSERT_TRUE(waitUntil([&] { return apduCount() > before; }, HangMs)) << mode.toStdString();
        }
        settle(300);
        ASSERT_TRUE(cardCommand(QStringLiteral("lift")));
    }
    EXPECT_EQ(cardRows(), 0);
    EXPECT_EQ(m_clock->TimeRecorderView()->topLevelItemCount(), 0);
}

TEST_F(CardReaderTest, CardLiftedMidReadLogsRedAndSoundsTheErrorTone)
{
    openWithReader();
    chooseMode(1);
    m_tones.clear();
    ASSERT_TRUE(lay(QStringLiteral("hangup")));
    ASSERT_TRUE(waitUntil([&] { return log().contains(QStringLiteral("カード読取 ... NG")); }, HangMs))
        << log().toStdString();
    ASSERT_FALSE(m_tones.isEmpty());
    EXPECT_EQ(m_tones.last(), BuildToneImage(40, 700, 100));
    EXPECT_EQ(cardRows(), 0);
}

TEST_F(CardReaderTest, KilledPcscdStopsNoThreadAndKeypadPunchesGoOn)
{
    openWithReader();
    ASSERT_GE(m_clock->readers().size(), 1);
    m_pcscd.kill();
    m_pcscd.waitForFinished();
    // The threads wait or pause; none spins.
    const std::clock_t before = std::clock();
    settle(1500);
    EXPECT_LT(double(std::clock() - before) / CLOCKS_PER_SEC, 0.75);
    EXPECT_TRUE(keypadPunch(1, QStringLiteral("001"), QStringLiteral("1111")));
    QElapsedTimer closing;
    closing.start();
    closeClock();
    EXPECT_LT(closing.elapsed(), HangMs);
}

TEST_F(CardReaderTest, ClosingEndsEveryThread)
{
    openWithReader();
    chooseMode(1);
    ASSERT_TRUE(lay(QStringLiteral("ok")));
    ASSERT_TRUE(waitUntil([&] { return cardRows() == 1; }, HangMs));
    QElapsedTimer closing;
    closing.start();
    closeClock();
    EXPECT_LT(closing.elapsed(), HangMs);
}

TEST_F(CardReaderTest, ReadersComeBackWhenPcscdIsBack)
{
    stopPcscd();
    openWithReader();
    EXPECT_TRUE(m_clock->readers().isEmpty());
    QString why;
    ASSERT_TRUE(startPcscd(why)) << why.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !m_clock->readers().isEmpty(); }, HangMs)) << log().toStdString();
    chooseMode(1);
    ASSERT_TRUE(lay(QStringLiteral("ok")));
    ASSERT_TRUE(waitUntil([&] { return cardRows() == 1; }, HangMs)) << log().toStdString();
}
