#pragma once

#include "support/ServerDb.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <signal.h>

// In a fixture's SetUp: skips the test where no database server is at hand,
// else starts a server of the test's own into the given member.
#define START_PRIVATE_SERVER(member)                                                                              \
    do {                                                                                                          \
        if (const QString why = ServerDb::unavailableReason(); !why.isEmpty())                                    \
            GTEST_SKIP() << "runs against a database server only: " << why.toStdString();                         \
        member = std::make_unique<PrivateServer>();                                                               \
        ASSERT_TRUE(member->started());                                                                           \
    } while (false)

// A throw-away database server of one test's own, for a test that stops or
// restarts it (the suite's shared server serves other tests meanwhile).
// While it lives, the ServerDb helpers reach it instead of the shared one.
class PrivateServer
{
public:
    PrivateServer()
    {
        m_saved = qgetenv("BEROTRIM_TEST_SERVER");
        if (!m_dir.isValid() || !control("start"))
            return;
        qputenv("BEROTRIM_TEST_SERVER", m_dir.path().toUtf8());
        m_started = ServerDb::unavailableReason().isEmpty();
    }
    ~PrivateServer()
    {
        if (m_paused)
            resume();
        // Its databases are given up with it.
        ServerDb::detail::made() = {};
        control("stop");
        qputenv("BEROTRIM_TEST_SERVER", m_saved);
    }
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    bool started() const { return m_started; }
    // Its folder, as pg_test_server.sh keeps it.
    QString dir() const { return m_dir.path(); }
    // Every connection is cut; the server answers again at once.
    bool restart() { return control("restart"); }
    // Away until up().
    bool down() { return control("down"); }
    bool up() { return control("up"); }
    // Its access rules (pg_hba.conf) replaced by these lines, in force at once.
    bool allowOnly(const QStringList &hbaLines)
    {
        QFile hba(dataDir() + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        hba.write((hbaLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        hba.close();
        return control("reload");
    }
    // Its processes stopped, or going on again: a server that takes
    // connections and answers nothing, as a hung host or server does. It
    // goes on by itself when it ends.
    bool pause() { return signalProcesses(SIGSTOP); }
    bool resume() { return signalProcesses(SIGCONT); }
    QString dataDir() const
    {
        QFile moved(m_dir.filePath(QStringLiteral("datadir")));
        if (moved.open(QIODevice::ReadOnly))
            return QString::fromUtf8(moved.readAll()).trimmed();
        return m_dir.filePath(QStringLiteral("data"));
    }

private:
    // The server's processes: its postmaster and every child of it.
    bool signalProcesses(int signal)
    {
        QFile pidFile(dataDir() + QStringLiteral("/postmaster.pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
        if (postmaster <= 0)
            return false;
        QList<pid_t> processes {postmaster};
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toInt() == postmaster)
                processes << pid_t(entry.toInt());
        }
        m_paused = signal == SIGSTOP;
        for (pid_t p : std::as_const(processes))
            ::kill(p, signal);
        return true;
    }

    bool control(const char *action)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The suite's own script, beside this header (TEST_DATA_DIR: tests/<folder>/data).
        p.start(QDir::cleanPath(QStringLiteral(TEST_DATA_DIR "/../../support/pg_test_server.sh")),
            {QString::fromLatin1(action), m_dir.path()});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QByteArray m_saved;
    bool m_started = false;
    bool m_paused = false;
};

// A fixture on a database server of the test's own, started before the
// fixture's own set-up and gone after its tear-down; the test is skipped
// where no server is at hand.
template<class Fixture> class OnPrivateServer : public Fixture
{
protected:
    void SetUp() override
    {
        // The suite's shared server serves other tests meanwhile.
        START_PRIVATE_SERVER(m_server);
        Fixture::SetUp();
    }

    void TearDown() override
    {
        if (!m_server)
            return;
        Fixture::TearDown();
        m_server.reset();
    }

    std::unique_ptr<PrivateServer> m_server;
};
