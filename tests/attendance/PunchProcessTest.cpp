// Terminals as separate processes on one database folder: killed at random
// moments while punching, and two punching at once.
#include "TimeClockFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

#include <cstdio>

namespace {

const char *const ModeCycle = "12323234"; // a full day: in, three times out and back, out
const char *const ColumnOfStep[8] = {"KSTime", "KTime0", "KTime1", "KTime2", "KTime3", "KTime4", "KTime5", "KETime"};

} // namespace

// Run as a child process by the tests below: punches employee CHILD_CODE
// in a loop, a full day of eight punches per work day from CHILD_START on,
// and reports each acknowledged punch ("ack date column text") or refusal
// ("refused text") at once.
class TimeClockChild : public TimeClockChildFixture
{
};

TEST_F(TimeClockChild, PunchesInALoop)
{
    const QString folderPath = qEnvironmentVariable("CHILD_FOLDER");
    if (folderPath.isEmpty())
        GTEST_SKIP() << "only run as a child process";
    const QString code = qEnvironmentVariable("CHILD_CODE");
    const QString password = qEnvironmentVariable("CHILD_PASSWORD");
    const QDate start = QDate::fromString(qEnvironmentVariable("CHILD_START"), Qt::ISODate);
    const int count = qEnvironmentVariableIntValue("CHILD_COUNT");
    TfmTimeClock *clock = openClockOn(folderPath);
    ASSERT_TRUE(clock);
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; count == 0 || i < count; ++i) {
        const int step = i % 8;
        Clock::setFixed(QDateTime(start.addDays(i / 8), QTime(9, 0).addSecs(61 * step)));
        const int mode = ModeCycle[step] - '0';
        chooseModeOn(clock, mode);
        if (clock->Punch(TfmTimeClock::KeypadSource, code, password))
            std::printf("ack %s %s %s\n", qPrintable(Clock::today().toString(Qt::ISODate)), ColumnOfStep[step],
                qPrintable(QStringLiteral("9:%1").arg(61 * step / 60, 2, 10, QLatin1Char('0'))));
        else
            std::printf("refused %s\n", clock->pendingMessageText().toUtf8().constData());
        std::fflush(stdout);
    }
    clock->close();
    delete clock;
    m_responder->clear();
}

class PunchProcessTest : public TimeClockFixture
{
protected:
    void startChild(QProcess &child, const QString &code, const QString &password, const QDate &start, int count)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CHILD_FOLDER"), folder(QStringLiteral("shop")));
        env.insert(QStringLiteral("CHILD_CODE"), code);
        env.insert(QStringLiteral("CHILD_PASSWORD"), password);
        env.insert(QStringLiteral("CHILD_START"), start.toString(Qt::ISODate));
        env.insert(QStringLiteral("CHILD_COUNT"), QString::number(count));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TimeClockChild.*")});
        ASSERT_TRUE(child.waitForStarted(10000));
    }

    // Lines of the child's reports so far (waiting up to ms for more).
    static QList<QByteArray> reports(QProcess &child, QByteArray &buffer, int ms = 0)
    {
        child.waitForReadyRead(ms);
        buffer += child.readAllStandardOutput();
        QList<QByteArray> lines;
        for (const QByteArray &line : buffer.split('\n'))
            if (line.startsWith("ack ") || line.startsWith("refused ") || line == "ready")
                lines.append(line);
        return lines;
    }

    void expectStored(const QList<QByteArray> &lines, const QString &code)
    {
        for (const QByteArray &line : lines) {
            if (!line.startsWith("ack "))
                continue;
            const QList<QByteArray> parts = line.split(' ');
            ASSERT_EQ(parts.size(), 4);
            EXPECT_EQ(cardValue(QString::fromLatin1(parts[2]),
                          QDate::fromString(QString::fromLatin1(parts[1]), Qt::ISODate), code),
                QString::fromLatin1(parts[3]))
                << line.constData();
        }
    }
};

TEST_F(PunchProcessTest, KilledTerminalLosesNoAcknowledgedPunch)
{
    openClock();
    QRandomGenerator random(4711);
    QList<QByteArray> all;
    for (int round = 0; round < 4; ++round) {
        QProcess child;
        QByteArray buffer;
        startChild(child, QStringLiteral("001"), QStringLiteral("1111"), QDate(2024, 1, 1).addDays(round * 100), 0);
        ASSERT_TRUE(waitUntil([&] { return reports(child, buffer, 50).contains("ready"); }, 20000));
        // Somewhere in the middle of a punch, or between two.
        waitUntil([] { return false; }, int(random.bounded(50, 400)));
        child.kill();
        child.waitForFinished();
        const QList<QByteArray> lines = reports(child, buffer);
        expectStored(lines, QStringLiteral("001"));
        all += lines;
        // The killed terminal's lock is gone: this one punches at once.
        Clock::setFixed(QDateTime(QDate(2025, 1, 1).addDays(round), QTime(10, 0)));
        EXPECT_TRUE(keypadPunch(1, QStringLiteral("002"), QStringLiteral("2222"))) << round;
    }
    EXPECT_GT(all.count(), 8); // the children did punch
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

TEST_F(PunchProcessTest, TwoTerminalsPunchingAtOnceLoseNothing)
{
    QProcess first, second;
    QByteArray firstBuffer, secondBuffer;
    startChild(first, QStringLiteral("001"), QStringLiteral("1111"), QDate(2024, 3, 1), 16);
    startChild(second, QStringLiteral("002"), QStringLiteral("2222"), QDate(2024, 3, 1), 16);
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
    int acks = 0;
    QSet<QByteArray> days; // date and code of every stored punch
    for (auto [child, buffer, code] : {std::tuple {&first, &firstBuffer, QStringLiteral("001")},
             std::tuple {&second, &secondBuffer, QStringLiteral("002")}}) {
        QList<QByteArray> lines = reports(*child, *buffer);
        lines.removeAll("ready");
        EXPECT_EQ(lines.size(), 16); // each punch stored or refused with a message
        for (const QByteArray &line : lines) {
            if (line.startsWith("ack ")) {
                ++acks;
                days.insert(line.split(' ').at(1) + ' ' + code.toLatin1());
            } else
                EXPECT_EQ(line, QStringLiteral("refused タイムカード使用中で打刻できません。").toUtf8());
        }
        expectStored(lines, code);
    }
    // No row without an acknowledged punch, none lost.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM scheCard")).toInt(), days.size());
    EXPECT_GT(acks, 0);
}
