/*
 * Gives mail tests a set of TLS certificates and a real SMTP server process to talk to. The
 * certificate object runs openssl in a temporary directory the first time it is asked for, and
 * tests pass the resulting paths on through the server's options. Starting the server turns those
 * options into command line arguments for a Python script and waits for the script to print its
 * port. What the server saw comes back through a log file in the server object's own temporary
 * directory, so it can be read while the object lives, even after the process has been stopped.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

// Certificates made once per test program with openssl: a test CA, a
// certificate it signed for localhost, one it signed for another host and a
// self-signed one for localhost that no CA vouches for.
class TestCertificates
{
public:
    static const TestCertificates &get()
    {
        // Built on the first call, so openssl runs once and every later caller sees the same
        // files, or the same failure.
        static TestCertificates certs;
        return certs;
    }

    // To be checked before a file is used. When an openssl call failed, error() holds its command
    // line and output; it stays empty when the temporary directory could not be made.
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString file(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString caFile() const { return file("ca.pem"); }

private:
    TestCertificates()
    {
        // The chain stops at the first failure, and its order matters: the CA key and certificate
        // must exist before signed_() can sign with them.
        m_ok = m_dir.isValid()
            && run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Berotrim Test CA", "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"})
            && signed_("localhost", "DNS:localhost,IP:127.0.0.1") && signed_("other", "DNS:mail.other.example")
            && run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                "stranger.key", "-out", "stranger.pem", "-days", "2", "-subj", "/CN=localhost", "-addext",
                "subjectAltName=DNS:localhost,IP:127.0.0.1"});
    }

    // Makes a key and a signing request, then has the CA sign it with the extensions from a small
    // file: "other" yields other.ext, other.key, other.csr and other.pem. Both signed certificates
    // have the subject CN=localhost, so only the subjectAltName tells the hosts apart.
    bool signed_(const char *name, const char *san)
    {
        const QString n = QString::fromLatin1(name);
        QFile ext(m_dir.filePath(n + QStringLiteral(".ext")));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write(QByteArray("subjectAltName=") + san + "\nextendedKeyUsage=serverAuth\n");
        // Closing flushes the text to disk before openssl, a separate process, reads it.
        ext.close();
        // These names are kept in variables because run() receives bare pointers into them.
        const QByteArray key = (n + QStringLiteral(".key")).toLatin1();
        const QByteArray csr = (n + QStringLiteral(".csr")).toLatin1();
        const QByteArray pem = (n + QStringLiteral(".pem")).toLatin1();
        const QByteArray extName = (n + QStringLiteral(".ext")).toLatin1();
        return run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                   key.constData(), "-out", csr.constData(), "-subj", "/CN=localhost"})
            && run({"x509", "-req", "-in", csr.constData(), "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                "-out", pem.constData(), "-days", "2", "-extfile", extName.constData()});
    }

    bool run(std::initializer_list<const char *> arguments)
    {
        QStringList list;
        for (const char *a : arguments)
            list << QString::fromLatin1(a);
        QProcess p;
        // The relative file names in the arguments resolve here, which keeps all output inside the
        // temporary directory.
        p.setWorkingDirectory(m_dir.path());
        // openssl reports errors on stderr; merged, they end up in the readAll() below.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), list);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_error = QStringLiteral("openssl ") + list.join(QLatin1Char(' ')) + QStringLiteral(": ")
                + QString::fromLocal8Bit(p.readAll()) + p.errorString();
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_error;
};

// A python3-aiosmtpd server on 127.0.0.1 and a free port, started by the
// test and ended with it (it also ends by itself when the test program
// goes). Its log holds one JSON object per connection, login and message.
class SmtpTestServer
{
public:
    struct Options
    {
        QString cert, key; // STARTTLS offered with this certificate; none: plain only
        QString user = QStringLiteral("shop");
        QString password;
        bool plainAuth = false; // login allowed without TLS
        bool implicitTls = false; // SMTPS: TLS with cert from the first byte, no STARTTLS
        // Each entry is passed as an option of its own.
        QStringList rejectRcpt, rejectData;
        int dropAfter = 0;
    };

    // Runs before the members go, so the process has been stopped by the time its log directory is
    // removed.
    ~SmtpTestServer() { stop(); }

    bool start(const Options &options, QString &why)
    {
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
            ? QStringLiteral("/usr/bin/python3")
            : QStandardPaths::findExecutable(QStringLiteral("python3"));
        QStringList args {QStringLiteral(TEST_DATA_DIR "/smtp_server.py"), QStringLiteral("--log"), logFile()};
        if (!options.cert.isEmpty())
            args << QStringLiteral("--cert") << options.cert << QStringLiteral("--key") << options.key;
        // An empty user leaves out the password as well.
        if (!options.user.isEmpty())
            args << QStringLiteral("--user") << options.user << QStringLiteral("--password") << options.password;
        if (options.plainAuth)
            args << QStringLiteral("--plain-auth");
        if (options.implicitTls)
            args << QStringLiteral("--implicit-tls");
        for (const QString &a : options.rejectRcpt)
            args << QStringLiteral("--reject-rcpt") << a;
        for (const QString &a : options.rejectData)
            args << QStringLiteral("--reject-data") << a;
        if (options.dropAfter > 0)
            args << QStringLiteral("--drop-after") << QString::number(options.dropAfter);
        args << QStringLiteral("--lifetime") << QStringLiteral("120");
        m_process = std::make_unique<QProcess>();
        m_process->start(python, args);
        if (!m_process->waitForStarted(10000)) {
            why = QStringLiteral("python3 does not start: ") + m_process->errorString();
            return false;
        }
        // Output may arrive in pieces, so this waits for a whole line, up to 15 seconds for each
        // piece. A server that exits early ends the wait, and its stderr becomes the reason.
        while (!m_process->canReadLine()) {
            if (!m_process->waitForReadyRead(15000)) {
                why = QStringLiteral("the mail server did not start: ")
                    + QString::fromLocal8Bit(m_process->readAllStandardError());
                return false;
            }
        }
        const QByteArray line = m_process->readLine().trimmed();
        if (!line.startsWith("PORT ")) {
            why = QString::fromLocal8Bit(line);
            return false;
        }
        // "PORT 40123" gives 40123; text that is no number gives 0, which counts as a failed
        // start.
        m_port = line.mid(5).toInt();
        return m_port > 0;
    }

    // Closes the server's stdin and gives it 5 seconds to exit before killing it. Calling it
    // again, or without a start, does nothing.
    void stop()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->closeWriteChannel();
            if (!m_process->waitForFinished(5000)) {
                m_process->kill();
                m_process->waitForFinished(2000);
            }
        }
    }

    int port() const { return m_port; }

    // The logged events of one kind ("connect", "auth", "message"), oldest first.
    QList<QJsonObject> events(const QString &kind) const
    {
        QList<QJsonObject> list;
        QFile f(logFile());
        if (!f.open(QIODevice::ReadOnly))
            return list;
        // The log is read afresh on each call. The empty piece after the last newline parses to an
        // empty object, whose event matches no named kind.
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QStringLiteral("event")).toString() == kind)
                list.append(o);
        }
        return list;
    }

    // A port on 127.0.0.1 where nothing listens.
    static int closedPort()
    {
        // The address is zeroed, so bind() gets port 0 and the system picks a free one, which
        // getsockname() reads back. The socket is closed without ever listening.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    QString logFile() const { return m_dir.filePath(QStringLiteral("smtp.log")); }

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};
