#include "views/SmtpSender.h"

#include "platform/Codec.h"
#include "views/jconvert.h"

#include <QAtomicInteger>
#include <QRandomGenerator>
#include <QTimeZone>

#include <curl/curl.h>

#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t discardOutput(char *, size_t size, size_t count, void *)
{
    return size * count;
}

struct Upload
{
    QByteArray data;
    qsizetype sent = 0;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<Upload *>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype n = std::min(room, upload->data.size() - upload->sent);
    std::memcpy(buffer, upload->data.constData() + upload->sent, size_t(n));
    upload->sent += n;
    return size_t(n);
}

// Blanks for control characters: nothing a name or subject holds can end
// its header line.
QString withoutControls(QString text)
{
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return text;
}

// CR LF for every line end, whatever the text held.
QString crlfLines(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\r\n");
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

// Header lines are folded to this width where their words allow it.
const int FoldWidth = 76;

// The header field "name: item item ...", CR LF ended. Items are joined by
// one blank; where a line would pass the fold width, the blank before the
// next item starts a continuation line instead (a reader joins them back).
// Only a line that holds some text is ended, so no line is blank.
QByteArray headerField(const QByteArray &name, const QList<QByteArray> &items)
{
    QByteArray field = name + ":";
    qsizetype lineLength = field.size();
    bool lineHasText = false;
    for (const QByteArray &item : items) {
        if (lineHasText && !item.isEmpty() && lineLength + 1 + item.size() > FoldWidth) {
            field += "\r\n";
            lineLength = 0;
            lineHasText = false;
        }
        field += ' ' + item;
        lineLength += 1 + item.size();
        lineHasText = lineHasText || !item.isEmpty();
    }
    return field + "\r\n";
}

// Room for the first encoded word after "name: ".
int firstWordLimit(const QByteArray &name)
{
    return int(std::min<qsizetype>(EncodedWordLimit, FoldWidth - name.size() - 2));
}

bool isPlainAscii(const QByteArray &text)
{
    for (char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    // A reader would take "=?" for the start of an encoded word.
    return !text.contains("=?");
}

// An unstructured text (the subject): as it is when it is plain ASCII whose
// words fit on a line, else wholly as encoded words.
QByteArray textField(const QByteArray &name, const QByteArray &text)
{
    if (isPlainAscii(text)) {
        const QList<QByteArray> words = text.split(' ');
        const bool fits = std::all_of(words.begin(), words.end(),
            [&](const QByteArray &w) { return w.size() + name.size() + 2 <= MailLineLimit; });
        if (fits)
            return headerField(name, words);
    }
    return headerField(name, EncodeHeaderWords(text, firstWordLimit(name)));
}

// The characters an atom of a display name may hold besides letters and
// digits; every other one (",", "(", "\"", ...) has a meaning in an address.
bool isAtomText(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
        || std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr;
}

// "name: display name <address>". A display name is written as one phrase
// that reads back whole: plain ASCII atoms as they are, plain ASCII with
// other signs as a quoted string, anything else (Japanese, or too long for
// one line) as encoded words.
QByteArray mailboxField(const QByteArray &name, const QString &displayName, const QString &address)
{
    const QByteArray text = Codec::toCp932(withoutControls(displayName)).trimmed();
    const QByteArray addr = address.toLatin1();
    if (text.isEmpty())
        return headerField(name, {addr});
    QList<QByteArray> items;
    if (isPlainAscii(text) && text.size() <= EncodedWordLimit - 2) {
        if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || isAtomText(c); })) {
            items = text.split(' ');
        } else {
            QByteArray quoted = text;
            quoted.replace('\\', "\\\\").replace('"', "\\\"");
            items.append('"' + quoted + '"');
        }
    } else {
        items = EncodeHeaderWords(text, firstWordLimit(name));
    }
    items.append('<' + addr + '>');
    return headerField(name, items);
}

QByteArray rfc2822Date(const QDateTime &now)
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = now.date();
    const QTime t = now.time();
    const int offset = now.offsetFromUtc() / 60;
    const int a = std::abs(offset);
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(days[d.dayOfWeek() - 1]))
        .arg(d.day())
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.year())
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QByteArray messageId(const QDateTime &now, const QString &fromAddress)
{
    static QAtomicInteger<quint32> counter;
    const int at = fromAddress.lastIndexOf(QLatin1Char('@'));
    QString domain = at >= 0 ? fromAddress.mid(at + 1) : QString();
    if (domain.isEmpty() || !IsSendableAddress(domain))
        domain = QStringLiteral("localhost");
    return "<" + now.toUTC().toString(QStringLiteral("yyyyMMddHHmmsszzz")).toLatin1() + "."
        + QByteArray::number(counter.fetchAndAddRelaxed(1) + 1) + "."
        + QByteArray::number(QRandomGenerator::global()->generate(), 16) + "@" + domain.toLatin1() + ">";
}

const char LoginRefused[] = "サーバーにログインできませんでした。ユーザー名とパスワードを確かめてください。";

// Why a step failed, by libcurl's code, where the server refused nothing.
const std::pair<CURLcode, const char *> FailureTexts[] = {
    {CURLE_COULDNT_RESOLVE_HOST, "サーバーが見つかりません。サーバー名を確かめてください。"},
    {CURLE_COULDNT_CONNECT, "サーバーに接続できません。サーバー名とポート番号を確かめてください。"},
    {CURLE_OPERATION_TIMEDOUT, "サーバーの応答が時間内にありませんでした。"},
    {CURLE_LOGIN_DENIED, LoginRefused},
    {CURLE_USE_SSL_FAILED, "サーバーが暗号化通信（STARTTLS）に対応していません。"},
    {CURLE_PEER_FAILED_VERIFICATION, "サーバーの証明書を確かめられません。"},
    {CURLE_SSL_CACERT_BADFILE, "サーバーの証明書を確かめられません。"},
    {CURLE_SSL_CERTPROBLEM, "サーバーの証明書を確かめられません。"},
    {CURLE_SSL_ISSUER_ERROR, "サーバーの証明書を確かめられません。"},
    {CURLE_SSL_CONNECT_ERROR, "暗号化通信を始められません。"},
    {CURLE_SEND_ERROR, "サーバーとの接続が切れました。"},
    {CURLE_RECV_ERROR, "サーバーとの接続が切れました。"},
    {CURLE_GOT_NOTHING, "サーバーとの接続が切れました。"},
};

} // namespace

SmtpEndpoint &smtpEndpoint()
{
    static SmtpEndpoint endpoint;
    return endpoint;
}

struct SmtpConnection::Handle
{
    CURL *curl = nullptr;
    SmtpAccount account;
    bool open = false;
    // The server refused the last mail and libcurl ended the connection
    // with it: the next mail logs in anew.
    bool reopen = false;
    // The connection broke: the batch's remaining mails fail with this.
    bool lost = false;
    QString lostError;
    // The host field names no server that can be reached.
    bool badAddress = false;
    char error[CURL_ERROR_SIZE] = {};
    QString errorText;
    long replyCode = 0;
    // What the last step's conversation leaves to explain a failure: the
    // verb of the last command sent (never more of it: a login carries the
    // password), and the server's refusal that stands with the verb it
    // answered (a later acceptance clears it, a farewell does not).
    QByteArray commandVerb;
    QString refusalLine;
    QByteArray refusedVerb;

    static int watchConversation(CURL *, curl_infotype type, char *data, size_t size, void *self)
    {
        auto *handle = static_cast<Handle *>(self);
        const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
        if (type == CURLINFO_HEADER_OUT && !line.isEmpty()) {
            const qsizetype blank = line.indexOf(' ');
            handle->commandVerb = line.left(blank < 0 ? line.size() : blank).toUpper();
        } else if (type == CURLINFO_HEADER_IN) {
            // The last line of a reply has a blank (or nothing) after its code.
            if (line.size() != 3 && (line.size() < 4 || line.at(3) != ' '))
                return 0;
            if (line.left(3).toInt() >= 400) {
                handle->refusalLine = QString::fromLatin1(line);
                handle->refusedVerb = handle->commandVerb;
            } else if (handle->commandVerb != "QUIT") {
                handle->refusalLine.clear();
                handle->refusedVerb.clear();
            }
        }
        return 0;
    }

    // Sockets are made freely while connecting; once the batch's connection
    // stands, no other may be opened, so mails never go out over a second
    // one the batch did not log in and check.
    static curl_socket_t openSocket(void *self, curlsocktype, struct curl_sockaddr *address)
    {
        if (static_cast<Handle *>(self)->open)
            return CURL_SOCKET_BAD;
        return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }

    bool perform()
    {
        error[0] = '\0';
        commandVerb.clear();
        refusalLine.clear();
        refusedVerb.clear();
        const CURLcode rc = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &replyCode);
        if (rc == CURLE_OK) {
            errorText.clear();
            return true;
        }
        errorText = failureText(rc, QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc)).trimmed());
        return false;
    }

    // Why the step failed, in the user's words; the server's own reply
    // follows a refusal.
    QString failureText(CURLcode rc, const QString &curlText) const
    {
        if (!refusalLine.isEmpty()) {
            QString reason;
            if (refusedVerb == "RCPT")
                reason = QStringLiteral("宛先のアドレスをサーバーが受け付けませんでした。");
            else if (refusedVerb == "MAIL")
                reason = QStringLiteral("送信者のアドレスをサーバーが受け付けませんでした。");
            else if (refusedVerb == "DATA")
                reason = QStringLiteral("サーバーがメールを受け付けませんでした。");
            else if (refusedVerb == "AUTH" || rc == CURLE_LOGIN_DENIED)
                reason = QString::fromUtf8(LoginRefused);
            else
                reason = QStringLiteral("サーバーが要求を受け付けませんでした。");
            return reason + QStringLiteral("（") + refusalLine + QStringLiteral("）");
        }
        for (const auto &[code, text] : FailureTexts)
            if (code == rc)
                return QString::fromUtf8(text);
        return QStringLiteral("送信できませんでした。（") + curlText + QStringLiteral("）");
    }
};

SmtpConnection::SmtpConnection(const SmtpAccount &account) : d(std::make_unique<Handle>())
{
    initCurl();
    d->account = account;
    d->curl = curl_easy_init();
    if (!d->curl)
        return;
    const SmtpEndpoint &endpoint = smtpEndpoint();
    CURL *c = d->curl;
    const SmtpServerAddress server = ParseSmtpServer(account.HostName, endpoint.Port);
    d->badAddress = !server.Valid;
    const bool implicitTls = server.Port == endpoint.ImplicitTlsPort;
    const QByteArray host
        = server.Host.contains(QLatin1Char(':')) ? "[" + server.Host.toUtf8() + "]" : server.Host.toUtf8();
    const QByteArray url = (implicitTls ? "smtps://" : "smtp://") + host + ":" + QByteArray::number(server.Port);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(account.Tls || implicitTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!endpoint.CaFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, endpoint.CaFile.toUtf8().constData());
    if (!account.UserName.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, account.UserName.toUtf8().constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, account.Password.toUtf8().constData());
    }
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(endpoint.ConnectTimeout));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(endpoint.ConnectTimeout));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, d->error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discardOutput);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &Handle::openSocket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, d.get());
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &Handle::watchConversation);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, d.get());
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
}

SmtpConnection::~SmtpConnection()
{
    if (d->curl)
        curl_easy_cleanup(d->curl); // says QUIT on a connection still open
}

bool SmtpConnection::open()
{
    if (!d->curl) {
        d->errorText = QStringLiteral("送信の準備ができません。（%1）")
                           .arg(QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT)));
        return false;
    }
    if (d->badAddress) {
        d->errorText = QStringLiteral("送信メール（SMTP）のサーバー名が正しくありません。"
                                      "「サーバー名」か「サーバー名:ポート番号」で入力してください。");
        return false;
    }
    // A command of no consequence makes libcurl connect, switch to TLS and
    // log in; its answer shows the connection stands.
    curl_easy_setopt(d->curl, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(d->curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(d->curl, CURLOPT_TIMEOUT, long(smtpEndpoint().ConnectTimeout));
    d->open = d->perform();
    curl_easy_setopt(d->curl, CURLOPT_CUSTOMREQUEST, nullptr);
    return d->open;
}

bool SmtpConnection::isOpen() const
{
    return d->open;
}

bool SmtpConnection::send(const QByteArray &fromAddress, const QByteArray &toAddress, const QByteArray &message)
{
    if (d->curl && d->reopen) {
        d->reopen = false;
        if (!open()) {
            d->lost = true;
            d->lostError = d->errorText;
            return false;
        }
    }
    if (!d->curl || !d->open) {
        d->errorText = !d->lostError.isEmpty() ? d->lostError : QStringLiteral("サーバーに接続できません。");
        return false;
    }
    Upload upload {message};
    const QByteArray from = "<" + fromAddress + ">";
    curl_slist *recipients = curl_slist_append(nullptr, ("<" + toAddress + ">").constData());
    curl_easy_setopt(d->curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(d->curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(d->curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(d->curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(d->curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(d->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(d->curl, CURLOPT_TIMEOUT, long(smtpEndpoint().TransferTimeout));
    const bool sent = d->perform();
    curl_easy_setopt(d->curl, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(d->curl, CURLOPT_READDATA, nullptr);
    curl_slist_free_all(recipients);
    if (!sent) {
        d->open = false;
        if (d->replyCode >= 400 && d->replyCode < 600) {
            d->reopen = true;
        } else {
            d->lost = true;
            d->lostError = d->errorText;
        }
    }
    return sent;
}

long SmtpConnection::replyCode() const
{
    return d->replyCode;
}

QString SmtpConnection::errorText() const
{
    return d->errorText;
}

bool SmtpConnection::tlsAvailable()
{
    initCurl();
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    return info && (info->features & CURL_VERSION_SSL);
}

SmtpServerAddress ParseSmtpServer(const QString &text, int defaultPort)
{
    SmtpServerAddress server;
    const QString t = text.trimmed();
    bool hasPort = false;
    QString portText;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close < 0)
            return server;
        server.Host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            return server;
        hasPort = !rest.isEmpty();
        portText = rest.mid(1);
    } else if (t.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = t.indexOf(QLatin1Char(':'));
        server.Host = t.left(colon);
        hasPort = true;
        portText = t.mid(colon + 1);
    } else {
        server.Host = t; // a name, or an IPv6 address without a port
    }
    server.Port = defaultPort;
    if (hasPort) {
        bool ok = false;
        server.Port = portText.toInt(&ok);
        const bool digits = std::all_of(portText.begin(), portText.end(), [](QChar c) { return c.isDigit(); });
        if (!ok || !digits || server.Port < 1 || server.Port > 65535)
            return server;
    }
    server.Valid = !server.Host.isEmpty() && std::none_of(server.Host.begin(), server.Host.end(), [](QChar c) {
        return c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('[') || c == QLatin1Char(']');
    });
    return server;
}

bool IsSendableAddress(const QString &address)
{
    // A path holds at most 256 characters with its angle brackets.
    if (address.isEmpty() || address.size() > 254)
        return false;
    for (const QChar c : address) {
        const ushort u = c.unicode();
        if (u <= 0x20 || u >= 0x7F || u == '<' || u == '>')
            return false;
    }
    return true;
}

QByteArray ComposeMail(const QString &fromName, const QString &fromAddress, const QString &toName,
    const QString &toAddress, const QString &subject, const QString &body, const QDateTime &now)
{
    QByteArray m;
    m += "Date: " + rfc2822Date(now) + "\r\n";
    m += mailboxField("From", fromName, fromAddress);
    m += mailboxField("To", toName, toAddress);
    m += textField("Subject", Codec::toCp932(withoutControls(subject)));
    m += "Message-ID: " + messageId(now, fromAddress) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=ISO-2022-JP\r\n";
    m += "Content-Transfer-Encoding: 7bit\r\n";
    m += "\r\n";
    m += SjisToIso2022Jp(Codec::toCp932(crlfLines(body)), MailLineLimit);
    return m;
}
