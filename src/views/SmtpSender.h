#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

// Sending mail over SMTP with libcurl: one connection per batch of mails,
// plain or switched to TLS with STARTTLS (never falling back to plain), the
// server's certificate always verified, every blocking step bounded in time.
// The password goes to libcurl's password option and nowhere else.

struct SmtpAccount
{
    QString HostName;
    QString UserName; // empty: no login
    QString Password;
    bool Tls = false;
};

// Where and how connections go; the program uses the defaults, tests a port
// and a certificate authority of their own. Certificates are verified in
// every case.
struct SmtpEndpoint
{
    int Port = 587; // where a host named without a port is reached
    // The port that speaks TLS from the first byte (SMTPS); every other
    // port starts in plain text and switches with STARTTLS when TLS is on.
    int ImplicitTlsPort = 465;
    QString CaFile; // empty: the system's certificate store
    int ConnectTimeout = 30; // seconds to connect, switch to TLS and log in
    int TransferTimeout = 120; // seconds for one mail
};
SmtpEndpoint &smtpEndpoint();

// The mail server as the user writes it: "host", "host:port", "[IPv6]" or
// "[IPv6]:port" (a bare IPv6 address has no port). Without a port it is
// defaultPort. Not valid when the host is empty or the port is no number
// from 1 to 65535.
struct SmtpServerAddress
{
    QString Host; // IPv6 without its brackets
    int Port = 0;
    bool Valid = false;
};
SmtpServerAddress ParseSmtpServer(const QString &text, int defaultPort);

// One connection to the server, opened once and used for every mail of a
// batch. A mail the server refuses ends the connection (libcurl's way); the
// next mail then logs in anew. A connection that broke is not opened again:
// the batch's remaining mails fail.
class SmtpConnection
{
public:
    explicit SmtpConnection(const SmtpAccount &account);
    ~SmtpConnection();
    SmtpConnection(const SmtpConnection &) = delete;
    SmtpConnection &operator=(const SmtpConnection &) = delete;

    // Connects, switches to TLS when asked, logs in and checks that the
    // server answers. False on any failure (replyCode(), errorText()).
    bool open();
    bool isOpen() const;
    // Sends one message to one recipient; true only when the server
    // accepted it after the data.
    bool send(const QByteArray &fromAddress, const QByteArray &toAddress, const QByteArray &message);

    // The last reply code of the server (0 when none came).
    long replyCode() const;
    // What went wrong in the last step, in Japanese; a refusal ends with
    // the server's reply in brackets.
    QString errorText() const;

    // Whether this libcurl can speak TLS at all.
    static bool tlsAvailable();

private:
    struct Handle;
    std::unique_ptr<Handle> d;
};

// An address that can be given to the server as it is: 7-bit, no blanks,
// control characters or angle brackets, not empty, at most 254 characters.
bool IsSendableAddress(const QString &address);

// The message text of one mail (headers and body, CR LF line ends), 7-bit,
// no line longer than MailLineLimit: a display name or subject that is not
// plain ASCII as encoded words, header lines folded, the body in
// ISO-2022-JP with overlong lines broken. Control characters in names and
// the subject become blanks.
QByteArray ComposeMail(const QString &fromName, const QString &fromAddress, const QString &toName,
    const QString &toAddress, const QString &subject, const QString &body, const QDateTime &now);
