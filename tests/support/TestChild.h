#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QProcess>
#include <QString>

#include <cstdio>
#include <grp.h>
#include <iostream>
#include <string>
#include <unistd.h>

// This test program run once more as another client of the same database
// (another PC): it runs one test, the child's side, which learns what to do
// from TEST_CHILD_* variables, tells "ready" on its output when it got there,
// and may then wait for lines on its input or to be killed. The server
// switch (BEROTRIM_TEST_SERVER) goes with the environment, so the child
// opens the server database standing for the same folder. Every wait is
// bounded.
class TestChild
{
public:
    // testFilter: the child's test ("Suite.Test"); values: its TEST_CHILD_<name> variables.
    // asUser: another user's id and group the child runs as (run by root),
    // with HOME set to home; -1 runs it as this user.
    TestChild(const QString &testFilter, const QHash<QString, QString> &values, int asUser = -1, int asGroup = -1,
        const QString &home = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = values.begin(); it != values.end(); ++it)
            env.insert(QStringLiteral("TEST_CHILD_") + it.key(), it.value());
        if (asUser >= 0) {
            env.insert(QStringLiteral("HOME"), home);
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            // Between fork and exec: only calls that are safe there.
            m_process.setChildProcessModifier([asUser, asGroup] {
                if (::setgroups(0, nullptr) != 0 || ::setresgid(gid_t(asGroup), gid_t(asGroup), gid_t(asGroup)) != 0
                    || ::setresuid(uid_t(asUser), uid_t(asUser), uid_t(asUser)) != 0)
                    ::_exit(126);
            });
        }
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testFilter});
    }
    ~TestChild() { kill(); }
    TestChild(const TestChild &) = delete;
    TestChild &operator=(const TestChild &) = delete;

    // Waits until the child said "ready" (false when it ended or took too long).
    bool ready(int ms = 30000) { return waitFor("ready\n", ms); }
    // Waits until the child said that line.
    bool waitFor(const QByteArray &line, int ms = 30000)
    {
        const QDeadlineTimer deadline(ms);
        while (!m_out.contains(line)) {
            if (m_process.state() == QProcess::NotRunning && !m_process.bytesAvailable())
                return false;
            if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))) && deadline.hasExpired())
                return false;
            m_out += m_process.readAllStandardOutput();
        }
        return true;
    }
    // Waits for the child's next line that starts with prefix and returns
    // it without its end (empty when it ended or took too long); what came
    // before it is passed over.
    QByteArray lineStartingWith(const QByteArray &prefix, int ms = 30000)
    {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            for (qsizetype from = 0, end; (end = m_out.indexOf('\n', from)) >= 0; from = end + 1)
                if (m_out.mid(from, prefix.size()) == prefix) {
                    const QByteArray line = m_out.mid(from, end - from);
                    // What it said in between (a failure's own words) is
                    // kept for output().
                    m_passed += m_out.left(from);
                    m_out.remove(0, end + 1);
                    return line;
                }
            if (m_process.state() == QProcess::NotRunning && !m_process.bytesAvailable())
                return QByteArray();
            if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))) && deadline.hasExpired())
                return QByteArray();
            m_out += m_process.readAllStandardOutput();
        }
    }
    // Sends the child one line.
    void tell(const QByteArray &line)
    {
        m_process.write(line + '\n');
        m_process.waitForBytesWritten(5000);
    }
    // Waits for the child to end; true when its test passed.
    bool finished(int ms = 30000)
    {
        // (A wait for its output may have seen it end already: waiting for
        // the end of a process that ended is an error.)
        return (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms))
            && m_process.error() != QProcess::FailedToStart && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }
    // Kills it the hard way (SIGKILL: no clean-up of its own) and waits for the end.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // What it wrote, for a failure's message.
    std::string output()
    {
        m_out += m_process.readAllStandardOutput();
        return (m_passed + m_out + m_process.readAllStandardError()).toStdString();
    }

    // ---- The child's side ----

    // A value the parent gave; empty when this program is no child.
    static QString value(const char *name)
    {
        return qEnvironmentVariable((QByteArray("TEST_CHILD_") + name).constData());
    }
    static bool isChild() { return !value("MODE").isEmpty(); }
    static void say(const char *line)
    {
        std::fprintf(stdout, "%s\n", line);
        std::fflush(stdout);
    }
    // Reads one line from the parent (empty when it went away).
    static QByteArray listen()
    {
        std::string line;
        if (!std::getline(std::cin, line))
            return QByteArray();
        return QByteArray::fromStdString(line);
    }
    // Says "ready" and waits to be killed (an orphan ends by itself after
    // two minutes).
    [[noreturn]] static void readyToBeKilled()
    {
        alarm(120);
        say("ready");
        for (;;)
            pause();
    }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_passed;
};
