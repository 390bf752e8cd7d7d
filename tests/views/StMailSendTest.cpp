/*
 * Sends the built mails to a local SMTP server and compares three views of each run: what the
 * server recorded, what the report and the rows say, and which boxes came up. A test usually
 * starts the server, adds recipients, which also builds their mails, and triggers the sending; the
 * results can be read as soon as the trigger returns. The server's events and the recorded boxes
 * pile up over several runs, so tests that send repeatedly take the last mails, clear the list or
 * use a fresh server. The endpoint and the Qt message handler are shared by the whole process and
 * are put back after each test.
 */
#include "SmtpTestServer.h"
#include "StMailFixture.h"

#include "support/UserInput.h"
#include "views/SmtpSender.h"
#include "views/jconvert.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QDate Mon(2024, 5, 20);
// The same constant is given to the server and written to the settings, so a login succeeds unless
// a test passes another one. It is also the text searched for in logs, boxes and mails, so it must
// not resemble any ordinary output.
const QString Password = QStringLiteral("s3cret-Pa55word");

} // namespace

// Adds a server, test certificates and a record of Qt's messages to the mail fixture. SetUp does
// not start the server: each test chooses its options first, and some use a server of their own
// for each case.
class StMailSendTest : public StMailFixture
{
protected:
    void SetUp() override
    {
        StMailFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The copy is taken before the lines below change the shared endpoint, since TearDown
        // writes it back as a whole.
        m_endpoint = smtpEndpoint();
        const TestCertificates &certs = TestCertificates::get();
        ASSERT_TRUE(certs.ok()) << certs.error().toStdString();
        // The test certificates come from an authority that no system store knows. With its file
        // named here, certificates are really verified in these tests and not just accepted.
        smtpEndpoint().CaFile = certs.caFile();
        smtpEndpoint().ConnectTimeout = 20;
        smtpEndpoint().TransferTimeout = 20;
        // The handler is a plain function pointer for the whole process, which is why
        // keepMessage() and messages() are static. While it is installed, Qt's messages go to the
        // list and not to stderr.
        qInstallMessageHandler(&StMailSendTest::keepMessage);
        messages().clear();
    }

    void TearDown() override
    {
        // A null pointer brings back Qt's default handler. It goes first, so that nothing said
        // while the server and the screen are taken down lands in the list.
        qInstallMessageHandler(nullptr);
        m_server.stop();
        smtpEndpoint() = m_endpoint;
        StMailFixture::TearDown();
    }

    static QStringList &messages()
    {
        // The list outlives the single test because it is static, so SetUp has to empty it.
        static QStringList list;
        return list;
    }
    static void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text) { messages().append(text); }

    // Starts the server (TLS with the localhost certificate unless told
    // otherwise) and points the settings at it.
    void serve(SmtpTestServer::Options options = {}, bool tls = true, int oneTrans = 80, int waitTime = 0)
    {
        const TestCertificates &certs = TestCertificates::get();
        // Certificate and key are replaced together, because a key fits only its own certificate.
        // A test that brings its own pair keeps it, and without TLS both stay as they were given,
        // which is empty by default.
        if (tls && options.cert.isEmpty()) {
            options.cert = certs.file("localhost.pem");
            options.key = certs.file("localhost.key");
        }
        // This overrides whatever the caller put in the options, so the server expects the
        // password that settings() writes by default.
        options.password = Password;
        QString why;
        ASSERT_TRUE(m_server.start(options, why)) << why.toStdString();
        // The port is known only once the server has started, so the endpoint is set after
        // start().
        smtpEndpoint().Port = m_server.port();
        settings(tls, oneTrans, waitTime);
    }

    void settings(bool tls, int oneTrans, int waitTime, const QString &password = Password)
    {
        // The certificate is made out for localhost, so the host name here has to match it for the
        // connection to be verified.
        IniSettings->writeString(QStringLiteral("SMTP"), QStringLiteral("HostName"), QStringLiteral("localhost"));
        IniSettings->writeString(QStringLiteral("SMTP"), QStringLiteral("UserName"), QStringLiteral("shop"));
        IniSettings->writeString(QStringLiteral("SMTP"), QStringLiteral("Password"), password);
        // The half-width katakana at the end are there on purpose: the mails are expected to carry
        // them widened, as テンチョウ.
        IniSettings->writeString(QStringLiteral("SMTP"), QStringLiteral("FromName"), QStringLiteral("駅前店 ﾃﾝﾁｮｳ"));
        IniSettings->writeString(
            QStringLiteral("SMTP"), QStringLiteral("FromAddress"), QStringLiteral("boss@shop.example"));
        IniSettings->writeBool(QStringLiteral("SMTP"), QStringLiteral("SmtpSSL"), tls);
        // OneTrans is the number of rows in a batch and WaitTime the seconds between two batches.
        // The defaults of serve(), 80 and 0, put a small run into one batch without any wait.
        IniSettings->writeInteger(QStringLiteral("SMTP"), QStringLiteral("OneTrans"), oneTrans);
        IniSettings->writeInteger(QStringLiteral("SMTP"), QStringLiteral("WaitTime"), waitTime);
        // The screen reads the settings again here. A test that writes another name or host
        // afterwards has to call this once more.
        screen->LoadMailSettings();
    }

    // Recipients 社員1.. with addresses e1@... (an empty text: none), each
    // with one planned day, built into mails.
    void recipients(const QStringList &addresses)
    {
        for (int i = 0; i < addresses.size(); ++i) {
            // The number is padded to three digits with zeros, so index 0 gives 001 and index 9
            // gives 010.
            const QString code = QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            addRecipient(code, QStringLiteral("社員%1").arg(i + 1), addresses.at(i));
            // Somebody without an address gets a shift as well, since the row is needed to see how
            // the sending treats a missing address. The size check below relies on one row for
            // each entry.
            addPlanned(code, Mon, QStringLiteral("早番"), 9, 18, 8);
        }
        build(Mon, Mon);
        ASSERT_EQ(rows().size(), addresses.size());
    }

    void send()
    {
        // Triggering a disabled action does nothing, and the test would then read the results of
        // an earlier run or none. The assertion names the cause instead.
        ASSERT_TRUE(screen->eMailSend->isEnabled());
        screen->eMailSend->trigger();
    }

    // The report's lines before the summary, and the summary's counts.
    QStringList rowLines() const
    {
        const QStringList all = reportLines();
        // The line of equals signs parts the rows from the summary. If it is missing, all lines
        // come back, so a comparison fails with the whole report in view.
        const int end = all.indexOf(QStringLiteral("========================================"));
        return end < 0 ? all : all.mid(0, end);
    }
    QString summary(const QString &caption) const
    {
        for (const QString &line : reportLines())
            if (line.startsWith(caption))
                return line.mid(caption.size());
        return QStringLiteral("<none>");
    }
    QStringList kekka()
    {
        QStringList list;
        for (const auto &r : rows())
            list << r.kekka;
        return list;
    }
    QStringList recipientsOf(const QList<QJsonObject> &mails) const
    {
        QStringList list;
        // This is the address of the SMTP envelope, not the one in the To header. Only the first
        // is taken, as a mail goes to one person.
        for (const QJsonObject &m : mails)
            list << m.value(QStringLiteral("rcpt_tos")).toArray().first().toString();
        return list;
    }
    int warnings() const
    {
        // The count covers all boxes recorded so far, so a test that sends in a loop has to
        // compare it with the count before the run.
        int n = 0;
        for (const Dialogs::Message &m : m_responder->shown())
            n += m.type == Dialogs::MsgType::Warning ? 1 : 0;
        return n;
    }

    // The mails of the last sending, as the standard reader read them.
    QList<QJsonObject> lastMails(int count) const
    {
        const auto all = m_server.events(QStringLiteral("message"));
        // With 10 mails recorded and a count of 5 the result starts at index 5. With fewer mails
        // than asked for, the start is held at 0 and the shorter list makes the caller's size
        // check fail.
        return all.mid(std::max<qsizetype>(0, all.size() - count));
    }

    // What every mail must meet to be read whole by any reader: read
    // without a defect, no line longer than 998 octets, and every header
    // line within 78 characters.
    static void expectWellFormed(const QJsonObject &mail)
    {
        // This one is fatal because the values read below mean nothing for a mail that the reader
        // could not decode.
        ASSERT_FALSE(mail.contains(QStringLiteral("decode_error")))
            << mail.value(QStringLiteral("decode_error")).toString().toStdString();
        EXPECT_TRUE(mail.value(QStringLiteral("defects")).toArray().isEmpty())
            << QJsonDocument(mail.value(QStringLiteral("defects")).toArray()).toJson().toStdString();
        EXPECT_LE(mail.value(QStringLiteral("longest_line")).toInt(), 998);
        // The raw mail travels as hex inside JSON, which could not hold arbitrary bytes otherwise.
        const QByteArray raw = QByteArray::fromHex(mail.value(QStringLiteral("data")).toString().toLatin1());
        // Splitting at the line feed leaves the carriage return on the line, so 78 characters make
        // a size of 79.
        for (const QByteArray &line : raw.left(raw.indexOf("\r\n\r\n")).split('\n'))
            EXPECT_LE(line.size(), 79) << line.constData();
        // The cast is needed where char is signed: a byte such as 0xE3 would be negative there and
        // pass as smaller than 0x80.
        for (char c : raw)
            ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    }

    static QString mailboxName(const QJsonObject &mail, const QString &header)
    {
        // A comma in a name that is not quoted or encoded would split the header into several
        // mailboxes. The text "<2 mailboxes>" then appears in the failed comparison instead of
        // half a name.
        const QJsonArray list = mail.value(header).toArray();
        return list.size() == 1 ? list.first().toObject().value(QStringLiteral("name")).toString()
                                : QStringLiteral("<%1 mailboxes>").arg(list.size());
    }

    SmtpTestServer m_server;
    // The endpoint as it was before the test, kept for TearDown.
    SmtpEndpoint m_endpoint;
};

// Subjects and display names of every kind reach a standard reader whole:
// Japanese as encoded words, names with the signs of an address as one
// phrase, long texts folded within the line limits.
TEST_F(StMailSendTest, SubjectsAndNamesReadBackWholeInAStandardReader)
{
    // serve() writes a sender name of its own through settings(), so it has to run before this
    // test stores a different one.
    serve();
    // Employee names hold at most 14 bytes; the sender's name is free.
    const struct
    {
        // The two differ only for half-width katakana, which the sending widens. A voiced sound
        // mark is a character of its own there, so the four characters of ﾔﾏﾀﾞ arrive as the three
        // of ヤマダ.
        QString stored, read;
    } names[] = {
        {QStringLiteral("山田,太郎(長)"), QStringLiteral("山田,太郎(長)")},
        {QStringLiteral("\"店長\" 山田"), QStringLiteral("\"店長\" 山田")},
        {QStringLiteral("Yamada, T (x)"), QStringLiteral("Yamada, T (x)")},
        {QStringLiteral("鈴木 \\ <花子>"), QStringLiteral("鈴木 \\ <花子>")},
        {QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ"), QStringLiteral("ヤマダ タロウ")},
    };
    const QString sender = QStringLiteral("山田, 太郎 (店長)");
    IniSettings->writeString(QStringLiteral("SMTP"), QStringLiteral("FromName"), sender);
    screen->LoadMailSettings();
    const int count = int(std::size(names));
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("00%1").arg(i + 1);
        addRecipient(code, names[i].stored, QStringLiteral("e%1@example.com").arg(i + 1));
        addPlanned(code, Mon, QStringLiteral("早番"), 9, 18, 8);
    }
    // The mails are built once for all subjects. Each pass below changes only the subject field
    // and sends the same rows again, so the subject must be taken when sending and not when
    // building.
    build(Mon, Mon);
    ASSERT_EQ(rows().size(), count);

    // Each subject strains another rule. The English one has 455 characters and spaces to fold at,
    // while the 1,100 x have none and exceed a whole line. The last one looks like an encoded
    // word, so it must be encoded itself or the reader would decode it into something else. The
    // long English text is trimmed because the repetition leaves a space at its end.
    const QString subjects[] = {
        QStringLiteral("来月のシフト"),
        QStringLiteral("C:\\temp ~user 来月の\\シフト~"),
        QStringLiteral("来月のシフト表です。").repeated(60), // 600 kanji and kana
        QStringLiteral("５月の勤務シフト 5/20"),
        QStringLiteral("Shift plan for June, please check it. ").repeated(12).trimmed(),
        QString(1100, QLatin1Char('x')),
        QStringLiteral("=?ISO-2022-JP?B?GyRCNEEbKEI=?= is no word here"),
    };
    for (const QString &subject : subjects) {
        SCOPED_TRACE(subject.left(40).toStdString());
        typeInto(screen->Subject, subject);
        send();
        EXPECT_EQ(summary(QStringLiteral("成功数　：　")), QString::number(count))
            << reportLines().join(QLatin1Char('\n')).toStdString();
        // The server still holds the mails of the earlier subjects, so only the last five belong
        // to this pass.
        const auto mails = lastMails(count);
        ASSERT_EQ(mails.size(), count);
        for (int i = 0; i < count; ++i) {
            const QJsonObject &m = mails[i];
            expectWellFormed(m);
            EXPECT_EQ(m.value(QStringLiteral("subject_text")).toString(), subject);
            EXPECT_EQ(mailboxName(m, QStringLiteral("to")), names[i].read);
            EXPECT_EQ(
                m.value(QStringLiteral("to")).toArray().first().toObject().value(QStringLiteral("address")).toString(),
                QStringLiteral("e%1@example.com").arg(i + 1));
            EXPECT_EQ(mailboxName(m, QStringLiteral("from")), sender);
        }
    }
}

// The body arrives as stored: a backslash and a tilde after Japanese stay
// themselves, and lines too long for mail are broken without losing text.
TEST_F(StMailSendTest, BodiesReadBackAsStoredWithOverlongLinesBroken)
{
    serve();
    addRecipient(QStringLiteral("001"), QStringLiteral("山田"), QStringLiteral("e1@example.com"));
    addPlanned(QStringLiteral("001"), Mon, QStringLiteral("早番"), 9, 18, 8);
    // Each kanji takes 2 octets, and a line in Japanese needs 6 more for the escapes in and out. A
    // line of 998 octets thus holds (998 - 6) / 2 = 496 kanji, so the 2,000 kanji of the last case
    // need five lines, which makes four breaks.
    const struct
    {
        QString header, footer;
        int breaks; // lines the sending had to break
    } cases[] = {
        {QStringLiteral("来月のシフト C:\\temp ~user"), QStringLiteral("店長 ~ \\"), 0},
        // 499 kanji need 1,004 octets; 1,200 ASCII characters after
        // Japanese need 1,230.
        {QStringLiteral("勤").repeated(499), QStringLiteral("来月 ") + QString(1200, QLatin1Char('~')), 2},
        {QStringLiteral("勤務").repeated(1000), QString(), 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header.left(20).toStdString());
        typeInto(screen->header, c.header);
        typeInto(screen->footer, c.footer);
        // Header and footer become part of the body when it is built, so every case needs a build
        // of its own, unlike a change of the subject.
        build(Mon, Mon);
        const auto stored = rows();
        ASSERT_EQ(stored.size(), 1);
        send();
        EXPECT_EQ(rowLines(), QStringList {QStringLiteral("山田 : 成功 ")});
        const auto mails = lastMails(1);
        ASSERT_EQ(mails.size(), 1);
        expectWellFormed(mails[0]);
        const QString read = mails[0].value(QStringLiteral("body_text")).toString();
        // The stored body ends its lines with CR LF, while the reader gives a bare line feed.
        const QString expected = QString(stored[0].body).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Two checks share the work: the number of line ends must grow by exactly the expected
        // breaks, and with all line ends taken out both texts must be equal. Text lost or changed
        // at a break would fail the second.
        EXPECT_EQ(read.count(QLatin1Char('\n')), expected.count(QLatin1Char('\n')) + c.breaks);
        EXPECT_EQ(QString(read).remove(QLatin1Char('\n')), QString(expected).remove(QLatin1Char('\n')));
        if (c.breaks == 0) {
            EXPECT_EQ(read, expected);
        }
    }
}

TEST_F(StMailSendTest, BatchesGoOverOneConnectionEachWithACountedWaitBetween)
{
    // Batches of two rows with a wait of two seconds between them. Five rows give three batches, 2
    // + 2 + 1, and so two waits.
    serve({}, true, 2, 2);
    recipients({QStringLiteral("e1@example.com"), QStringLiteral("e2@example.com"), QStringLiteral("e3@example.com"),
        QString(), QStringLiteral("e5@example.com")});
    // The toggle works on the current row, so the second row has to be made current first.
    screen->DBGridEx1->setCurrentIndex(screen->DBGridEx1->model()->index(1, 1));
    screen->ToggleCurrentMail(); // 社員2 is not sent
    int ticks = 0;
    // The handler runs while send() is still on the stack, because the screen keeps processing
    // events during the wait.
    QObject::connect(screen->Timer1, &QTimer::timeout, screen, [&] {
        ++ticks;
        EXPECT_TRUE(screen->ViewLabel->text().startsWith(QStringLiteral("送信まで残り：")));
    });

    // The waits are counted as the screen starts them, not timed: a loaded
    // machine makes a run longer, never a wait more.
    QList<int> waits;
    QObject::connect(screen, &TfmStMail::batchWaitStarted, screen, [&](int seconds) {
        EXPECT_TRUE(screen->Timer1->isActive());
        waits << seconds;
    });
    send();

    // Batches 1～2, 3～4 and 5: three connections, each logged in over TLS.
    const auto connections = m_server.events(QStringLiteral("connect"));
    // A batch counts rows, not mails sent: 社員1 with the unchecked 社員2, then 社員3 with 社員4 who has
    // no address, then 社員5. Each connection therefore carries a single mail. If only sent mails
    // counted, two connections would be enough.
    ASSERT_EQ(connections.size(), 3);
    const auto logins = m_server.events(QStringLiteral("auth"));
    ASSERT_EQ(logins.size(), 3);
    for (const auto &l : logins) {
        EXPECT_TRUE(l.value(QStringLiteral("ok")).toBool());
        EXPECT_TRUE(l.value(QStringLiteral("tls")).toBool());
    }
    const auto mails = m_server.events(QStringLiteral("message"));
    ASSERT_EQ(mails.size(), 3);
    EXPECT_EQ(recipientsOf(mails),
        (QStringList {
            QStringLiteral("e1@example.com"), QStringLiteral("e3@example.com"), QStringLiteral("e5@example.com")}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mails[i].value(QStringLiteral("conn")).toInt(), i + 1);
    // A wait of two seconds between batches, none after the last.
    const double t1 = connections[1].value(QStringLiteral("time")).toDouble();
    const double t2 = connections[2].value(QStringLiteral("time")).toDouble();
    // The time runs from the arrival of one mail to the next connection, both stamped by the
    // server. The bound is 1.9 and not 2, which leaves room for small differences between the
    // clocks and timers.
    EXPECT_GE(t1 - mails[0].value(QStringLiteral("time")).toDouble(), 1.9);
    EXPECT_GE(t2 - mails[1].value(QStringLiteral("time")).toDouble(), 1.9);
    EXPECT_EQ(waits, (QList<int> {2, 2}));
    EXPECT_GE(ticks, 1);

    EXPECT_EQ(rowLines(),
        (QStringList {QStringLiteral("社員1 : 成功 "), QStringLiteral("社員2 : --"), QStringLiteral("社員3 : 成功 "),
            QStringLiteral("社員4 : アドレス無し"), QStringLiteral("社員5 : 成功 ")}));
    // The five built mails lose the unchecked one, which leaves 4 targets. These split into 3
    // sent, 0 failed and 1 without an address.
    EXPECT_EQ(summary(QStringLiteral("作成数　：　")), QStringLiteral("5"));
    EXPECT_EQ(summary(QStringLiteral("対象数　：　")), QStringLiteral("4"));
    EXPECT_EQ(summary(QStringLiteral("成功数　：　")), QStringLiteral("3"));
    // Staff without an address are not sent to, and that is no failure: the
    // row says why, and the run completed.
    EXPECT_EQ(summary(QStringLiteral("失敗数　：　")), QStringLiteral("0"));
    EXPECT_EQ(summary(QStringLiteral("アドレスなし：　")), QStringLiteral("1"));
    // The unchecked row keeps an empty result, although the report shows "--" for it.
    EXPECT_EQ(kekka(),
        (QStringList {QStringLiteral("成功"), QString(), QStringLiteral("成功"), QStringLiteral("アドレスなし"),
            QStringLiteral("成功")}));
    EXPECT_EQ(
        screen->ViewLabel->text(), QStringLiteral("=== 送信完了しました ===　成功 3件　失敗 0件　アドレスなし 1件"));
    EXPECT_EQ(screen->CountLabel->text(), QString());
    EXPECT_FALSE(BusyFlag);
    EXPECT_TRUE(screen->eMailmaking->isEnabled());
    EXPECT_EQ(warnings(), 0);
}

TEST_F(StMailSendTest, MessagesAreSevenBitAndReadBackAsStored)
{
    serve();
    addRecipient(QStringLiteral("001"), QStringLiteral("山田 ﾀﾛｳ"), QStringLiteral("taro@example.com"));
    addPlanned(QStringLiteral("001"), Mon, QStringLiteral("ﾊﾟｰﾄ"), 9.5, 18, 7.5);
    addRecipient(QStringLiteral("002"), QStringLiteral("高崎"), QStringLiteral("takasaki@example.com"));
    addPlanned(QStringLiteral("002"), Mon, QStringLiteral("早番"), 9, 18, 8);
    screen->Subject->setText(QStringLiteral("５月の勤務シフト 5/20"));
    // In SMTP a line with a lone dot ends the mail, so the sender doubles a dot at the start of a
    // line and the receiver takes one away. The body must come back with exactly one.
    screen->header->setText(QStringLiteral(".先頭がドットの行"));
    build(Mon, Mon);
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2);
    send();

    const auto mails = m_server.events(QStringLiteral("message"));
    ASSERT_EQ(mails.size(), 2);
    // The first name shows the half-width katakana widened; the second has none and arrives
    // unchanged.
    const QString expectedTo[]
        = {QStringLiteral("山田 タロウ <taro@example.com>"), QStringLiteral("高崎 <takasaki@example.com>")};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject &m = mails[i];
        ASSERT_FALSE(m.contains(QStringLiteral("decode_error")))
            << m.value(QStringLiteral("decode_error")).toString().toStdString();
        const QByteArray raw = QByteArray::fromHex(m.value(QStringLiteral("data")).toString().toLatin1());
        for (char c : raw)
            ASSERT_LT(static_cast<unsigned char>(c), 0x80);
        EXPECT_EQ(
            m.value(QStringLiteral("from_text")).toString(), QStringLiteral("駅前店 テンチョウ <boss@shop.example>"));
        EXPECT_EQ(m.value(QStringLiteral("mail_from")).toString(), QStringLiteral("boss@shop.example"));
        EXPECT_EQ(m.value(QStringLiteral("to_text")).toString(), expectedTo[i]);
        EXPECT_EQ(m.value(QStringLiteral("subject_text")).toString(), QStringLiteral("５月の勤務シフト 5/20"));
        EXPECT_EQ(m.value(QStringLiteral("content_type")).toString(), QStringLiteral("text/plain"));
        EXPECT_EQ(m.value(QStringLiteral("charset")).toString(), QStringLiteral("ISO-2022-JP"));
        EXPECT_EQ(m.value(QStringLiteral("encoding")).toString(), QStringLiteral("7bit"));
        // Date may be the very first header, in which case no line end stands before it.
        EXPECT_TRUE(raw.contains("\r\nDate: ") || raw.startsWith("Date: "));
        EXPECT_TRUE(raw.contains("\r\nMessage-ID: <"));
        // The body is the conversion of the stored body, byte for byte.
        const QByteArray body = raw.mid(raw.indexOf("\r\n\r\n") + 4);
        // The body begins four bytes after the start of the empty line. Expecting the converter's
        // own output shows that the sending adds and drops nothing; whether the text is right is
        // checked below with the reader's result.
        EXPECT_EQ(body, SjisToIso2022Jp(Codec::toCp932(stored[i].body)));
        EXPECT_TRUE(stored[i].body.startsWith(QStringLiteral(".先頭がドットの行\r\n")));
    }
    // Half-width katakana arrive widened; everything else as stored.
    EXPECT_EQ(mails[0].value(QStringLiteral("body_text")).toString(),
        QString(stored[0].body)
            .replace(QStringLiteral("ﾊﾟｰﾄ"), QStringLiteral("パート"))
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(mails[1].value(QStringLiteral("body_text")).toString(),
        QString(stored[1].body).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

TEST_F(StMailSendTest, StopDuringTheWaitEndsTheRunAndTheNextRunSends)
{
    // One row to a batch puts a wait after the first mail, and 30 seconds are long enough that the
    // run cannot simply finish before the stop.
    serve({}, true, 1, 30);
    recipients({QStringLiteral("e1@example.com"), QStringLiteral("e2@example.com"), QStringLiteral("e3@example.com")});
    // The stop comes at the first second counted down in the wait after the
    // first mail, as the screen counts it; the wait ends there, or the
    // screen would count the next of its thirty seconds.
    int ticks = 0;
    QObject::connect(screen->Timer1, &QTimer::timeout, screen, [&] {
        // The connection to the timer lasts into the second run, so later ticks must not press
        // stop again. They are still counted, which lets the check after the first send notice a
        // wait that went on.
        if (++ticks > 1)
            return;
        EXPECT_EQ(m_server.events(QStringLiteral("message")).size(), 1);
        // Everything but the stop waits while the mails go out.
        EXPECT_TRUE(BusyFlag);
        EXPECT_FALSE(screen->eMailmaking->isEnabled());
        EXPECT_FALSE(screen->eMailSend->isEnabled());
        EXPECT_FALSE(screen->eProperty->isEnabled());
        EXPECT_FALSE(screen->PageControl1->tabBar()->isEnabled());
        EXPECT_TRUE(screen->eDiscont->isEnabled());
        screen->eDiscont->trigger();
    });
    send();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(m_server.events(QStringLiteral("connect")).size(), 1);
    EXPECT_EQ(m_server.events(QStringLiteral("message")).size(), 1);
    // Rows the run did not reach get no line, and the target count is 1 and not 3, since it covers
    // only the rows dealt with before the stop.
    EXPECT_EQ(rowLines(), QStringList {QStringLiteral("社員1 : 成功 ")});
    EXPECT_EQ(summary(QStringLiteral("対象数　：　")), QStringLiteral("1"));
    EXPECT_EQ(summary(QStringLiteral("成功数　：　")), QStringLiteral("1"));
    EXPECT_EQ(summary(QStringLiteral("失敗数　：　")), QStringLiteral("0"));
    EXPECT_EQ(screen->ViewLabel->text(), QStringLiteral("=== 送信を中止しました ===　成功 1件　失敗 0件"));

    // The next run starts afresh and sends every checked row.
    IniSettings->writeInteger(QStringLiteral("SMTP"), QStringLiteral("WaitTime"), 0);
    send();
    // The server counts over both runs: 1 mail before the stop and 3 now. The first row is sent a
    // second time, because a successful sending does not uncheck it.
    EXPECT_EQ(m_server.events(QStringLiteral("message")).size(), 4);
    EXPECT_EQ(summary(QStringLiteral("成功数　：　")), QStringLiteral("3"));
    EXPECT_EQ(screen->ViewLabel->text(), QStringLiteral("=== 送信完了しました ===　成功 3件　失敗 0件"));
}

TEST_F(StMailSendTest, RefusedMailsFailAndTheOthersStillGoInPlainText)
{
    SmtpTestServer::Options options;
    // The run has no TLS, so the server must take a login over the open connection.
    options.plainAuth = true;
    // The two refusals come at different steps of SMTP. One address is turned down when the
    // recipient is named, the other mail only after its content has been sent, and the connection
    // must remain usable after both.
    options.rejectRcpt = {QStringLiteral("nobody@example.com")};
    options.rejectData = {QStringLiteral("spam@example.com")};
    serve(options, false);
    recipients(
        {QStringLiteral("e1@example.com"), QStringLiteral("nobody@example.com"), QStringLiteral("spam@example.com"),
            QStringLiteral("bad address@example.com"), QStringLiteral("e5@example.com")});
    send();

    // Each refusal says why in Japanese, followed by the server's reply.
    EXPECT_EQ(rowLines(),
        (QStringList {QStringLiteral("社員1 : 成功 "),
            QStringLiteral("社員2 : 失敗 宛先のアドレスをサーバーが受け付けませんでした。（550 5.1.1 No such user）"),
            QStringLiteral("社員3 : 失敗 サーバーがメールを受け付けませんでした。（554 5.6.0 Message refused）"),
            QStringLiteral("社員4 : 失敗 宛先のアドレスが正しくありません。"), QStringLiteral("社員5 : 成功 ")}))
        << rowLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(kekka(),
        (QStringList {QStringLiteral("成功"), QStringLiteral("失敗"), QStringLiteral("失敗"), QStringLiteral("失敗"),
            QStringLiteral("成功")}));
    EXPECT_EQ(summary(QStringLiteral("成功数　：　")), QStringLiteral("2"));
    EXPECT_EQ(summary(QStringLiteral("失敗数　：　")), QStringLiteral("3"));
    EXPECT_EQ(
        screen->ViewLabel->text(), QStringLiteral("=== 送信できなかったメールがあります ===　成功 2件　失敗 3件"));
    // Only the two good ones were accepted; the bad address never reached the server.
    QStringList accepted;
    // The server also records a mail that it refuses after the content, so the list is filtered by
    // its accepted mark.
    for (const auto &m : m_server.events(QStringLiteral("message")))
        if (m.value(QStringLiteral("accepted")).toBool())
            accepted << m.value(QStringLiteral("rcpt_tos")).toArray().first().toString();
    EXPECT_EQ(accepted, (QStringList {QStringLiteral("e1@example.com"), QStringLiteral("e5@example.com")}));
    for (const auto &m : m_server.events(QStringLiteral("message")))
        EXPECT_FALSE(m.value(QStringLiteral("tls")).toBool());
    // A refused recipient or mail is told in the report only. Boxes are for a connection that
    // could not be used at all.
    EXPECT_EQ(warnings(), 0);
}

TEST_F(StMailSendTest, AConnectionDroppedAfterTheFirstMailFailsTheRest)
{
    SmtpTestServer::Options options;
    // The server cuts the connection after one mail. All three rows are in the same batch of 80,
    // so the other two meet the dead connection.
    options.dropAfter = 1;
    serve(options);
    recipients({QStringLiteral("e1@example.com"), QStringLiteral("e2@example.com"), QStringLiteral("e3@example.com")});
    send();
    const QStringList lines = rowLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("社員1 : 成功 "));
    // Only the beginning is compared, because the reason given may depend on how the broken
    // connection is noticed.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("社員2 : 失敗 "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("社員3 : 失敗 "))) << lines[2].toStdString();
    // The screen does not connect again within a batch; the remaining rows fail at once.
    EXPECT_EQ(m_server.events(QStringLiteral("connect")).size(), 1);
    EXPECT_EQ(m_server.events(QStringLiteral("message")).size(), 1);
    EXPECT_EQ(summary(QStringLiteral("成功数　：　")), QStringLiteral("1"));
    EXPECT_EQ(summary(QStringLiteral("失敗数　：　")), QStringLiteral("2"));
}

TEST_F(StMailSendTest, FailedConnectionsWarnWithTheCodeAndSendNothing)
{
    const TestCertificates &certs = TestCertificates::get();
    // Empty cert and key mean the localhost pair. Without offerTls the server gets no certificate
    // at all, and without listen there is no server, only a port that nobody answers.
    struct Case
    {
        const char *what;
        QString cert, key;
        bool offerTls;
        bool listen;
        QString password;
        QString reason; // of each row's report line
    } cases[] = {
        {"refused connection", {}, {}, true, false, Password,
            QStringLiteral("サーバーに接続できません。サーバー名とポート番号を確かめてください。")},
        {"wrong password", {}, {}, true, true, QStringLiteral("wrong"),
            QStringLiteral("サーバーにログインできませんでした。ユーザー名とパスワードを確かめてください。（535 5.7.8 "
                           "Authentication credentials invalid）")},
        {"unknown certificate", certs.file("stranger.pem"), certs.file("stranger.key"), true, true, Password,
            QStringLiteral("サーバーの証明書を確かめられません。")},
        {"certificate of another host", certs.file("other.pem"), certs.file("other.key"), true, true, Password,
            QStringLiteral("サーバーの証明書を確かめられません。")},
        {"no STARTTLS offered", {}, {}, false, true, Password,
            QStringLiteral("サーバーが暗号化通信（STARTTLS）に対応していません。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The boxes of the earlier cases are still recorded, so each case is measured by the
        // difference.
        const int warnedBefore = warnings();
        // A server for each case starts with an empty list of events, so the checks for no mail
        // and no login hold for this case alone.
        SmtpTestServer server;
        if (c.listen) {
            SmtpTestServer::Options options;
            options.password = Password;
            if (c.offerTls) {
                options.cert = c.cert.isEmpty() ? certs.file("localhost.pem") : c.cert;
                options.key = c.key.isEmpty() ? certs.file("localhost.key") : c.key;
            }
            QString why;
            ASSERT_TRUE(server.start(options, why)) << why.toStdString();
            smtpEndpoint().Port = server.port();
        } else {
            smtpEndpoint().Port = SmtpTestServer::closedPort();
        }
        // Host, TLS and batch values are the same each time; the password is what varies. The port
        // was set in the endpoint just above.
        settings(true, 80, 0, c.password);
        // The recipients are added in the first pass only. Later passes send the same rows again,
        // which also shows that a failed run leaves them checked and ready.
        if (rows().isEmpty())
            recipients({QStringLiteral("e1@example.com"), QString(), QStringLiteral("e3@example.com")});
        send();
        // Two mails fail but only one box appears, as the failure belongs to the connection and
        // not to a single mail.
        EXPECT_EQ(warnings(), warnedBefore + 1);
        // A refusal quotes the server's code; where none refused, the box
        // says why and names the server, with no reply code of 0.
        if (QString::fromLatin1(c.what) == QStringLiteral("wrong password")) {
            EXPECT_EQ(m_responder->lastText(), QStringLiteral("接続を拒否されました。535"));
        } else {
            EXPECT_EQ(m_responder->lastText(), c.reason + QStringLiteral("\n送信メール（SMTP）：localhost"));
        }
        const QStringList lines = rowLines();
        ASSERT_EQ(lines.size(), 3);
        // Every row with an address repeats the reason of the connection, while the one without
        // keeps its own text. The summary adds up as 3 targets, 2 failed and 1 without an address.
        EXPECT_EQ(lines[0], QStringLiteral("社員1 : 失敗 ") + c.reason);
        EXPECT_EQ(lines[1], QStringLiteral("社員2 : アドレス無し"));
        EXPECT_EQ(lines[2], QStringLiteral("社員3 : 失敗 ") + c.reason);
        EXPECT_EQ(summary(QStringLiteral("対象数　：　")), QStringLiteral("3"));
        EXPECT_EQ(summary(QStringLiteral("成功数　：　")), QStringLiteral("0"));
        EXPECT_EQ(summary(QStringLiteral("失敗数　：　")), QStringLiteral("2"));
        EXPECT_EQ(
            kekka(), (QStringList {QStringLiteral("失敗"), QStringLiteral("アドレスなし"), QStringLiteral("失敗")}));
        // The end line says that nothing was sent, not that sending completed.
        EXPECT_EQ(screen->ViewLabel->text(),
            QStringLiteral("=== 送信できなかったメールがあります ===　成功 0件　失敗 2件　アドレスなし 1件"));
        // Nothing went out, and nothing was said in plain text.
        EXPECT_TRUE(server.events(QStringLiteral("message")).isEmpty());
        // Only the case with the wrong password gets as far as a login, and that login must
        // already be encrypted.
        for (const auto &login : server.events(QStringLiteral("auth"))) {
            EXPECT_TRUE(login.value(QStringLiteral("tls")).toBool());
            EXPECT_FALSE(login.value(QStringLiteral("ok")).toBool());
        }
        // In the other cases the sending has to stop before the login, so that the password never
        // leaves for a server that is not verified or offers no TLS.
        if (QString::fromLatin1(c.what) != QStringLiteral("wrong password")) {
            EXPECT_TRUE(server.events(QStringLiteral("auth")).isEmpty());
        }
        EXPECT_FALSE(screen->Memo1->toPlainText().contains(Password));
        server.stop();
    }
}

// The port typed after the host leads there: STARTTLS or plain text as the
// settings say on any port, TLS from the first byte (SMTPS) on the implicit
// TLS port whatever the box says, certificates verified in every case; a
// port where nothing listens or that is no port is said so, in words.
TEST_F(StMailSendTest, TheHostFieldTakesAPortAndItsKindOfTls)
{
    const TestCertificates &certs = TestCertificates::get();
    // The columns what, listen and cert shape the server, tlsSetting and host are what the user
    // entered, and an empty box means success. The %1 is filled in only once the port is known.
    struct Case
    {
        const char *what;
        bool listen;
        bool implicitTls; // the server speaks SMTPS and its port is the implicit TLS port
        bool tlsSetting;
        QString cert; // the server's; empty: localhost's
        QString host; // %1: the server's port
        QString box; // the warning shown, empty: none and both mails sent; %1 as above
    } cases[] = {
        {"STARTTLS on a port of its own", true, false, true, {}, QStringLiteral("127.0.0.1:%1"), {}},
        {"plain text on a port of its own", true, false, false, {}, QStringLiteral(" localhost:%1 "), {}},
        {"SMTPS although TLS is not ticked", true, true, false, {}, QStringLiteral("localhost:%1"), {}},
        {"SMTPS with a certificate nobody vouches for", true, true, true, certs.file("stranger.pem"),
            QStringLiteral("localhost:%1"),
            QStringLiteral("サーバーの証明書を確かめられません。\n送信メール（SMTP）：localhost:%1")},
        {"nothing listens there", false, false, true, {}, QStringLiteral("127.0.0.1:%1"),
            QStringLiteral("サーバーに接続できません。サーバー名とポート番号を確かめてください。\n"
                           "送信メール（SMTP）：127.0.0.1:%1")},
        {"no port number", false, false, true, {}, QStringLiteral("localhost:25x"),
            QStringLiteral("送信メール（SMTP）のサーバー名が正しくありません。「サーバー名」か「サーバー名:ポート番号」"
                           "で入力してください。\n送信メール（SMTP）：localhost:25x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmtpTestServer server;
        int port = SmtpTestServer::closedPort();
        if (c.listen) {
            SmtpTestServer::Options options;
            options.password = Password;
            options.cert = c.cert.isEmpty() ? certs.file("localhost.pem") : c.cert;
            // The key is chosen by whether a certificate was named, since stranger.pem is the only
            // one this table names.
            options.key = c.cert.isEmpty() ? certs.file("localhost.key") : certs.file("stranger.key");
            // Without the TLS setting the server must accept a login on a plain connection.
            options.plainAuth = !c.tlsSetting;
            options.implicitTls = c.implicitTls;
            QString why;
            ASSERT_TRUE(server.start(options, why)) << why.toStdString();
            port = server.port();
        }
        // Only the host field leads to the server: the default port is not it.
        smtpEndpoint().Port = 587;
        // The sending recognises SMTPS by the port number, so the server's random port is declared
        // the implicit TLS port for those cases. Otherwise it is the usual 465, which differs from
        // the server's port.
        smtpEndpoint().ImplicitTlsPort = c.implicitTls ? port : 465;
        settings(c.tlsSetting, 80, 0);
        // settings() has just written localhost without a port, so the host of the case must be
        // written after it and loaded again. The text localhost:25x has no %1 and stays as it is.
        IniSettings->writeString(QStringLiteral("SMTP"), QStringLiteral("HostName"), c.host.arg(port));
        screen->LoadMailSettings();
        if (rows().isEmpty())
            recipients({QStringLiteral("e1@example.com"), QStringLiteral("e2@example.com")});
        // Emptying the list lets the checks below compare the boxes of this run alone, without a
        // count taken before.
        m_responder->clear();
        send();
        if (c.box.isEmpty()) {
            EXPECT_TRUE(m_responder->shown().isEmpty()) << m_responder->lastText().toStdString();
            EXPECT_EQ(recipientsOf(server.events(QStringLiteral("message"))),
                (QStringList {QStringLiteral("e1@example.com"), QStringLiteral("e2@example.com")}));
            // TLS is expected if either the setting or the port asks for it; SMTPS is encrypted
            // even where the setting is off.
            for (const auto &m : server.events(QStringLiteral("message")))
                EXPECT_EQ(m.value(QStringLiteral("tls")).toBool(), c.tlsSetting || c.implicitTls);
        } else {
            // Comparing the whole list shows that the box came up exactly once, and that it names
            // the server as typed, with its port.
            EXPECT_EQ(m_responder->shownTexts(), QStringList {c.box.arg(port)});
            EXPECT_TRUE(server.events(QStringLiteral("message")).isEmpty());
            EXPECT_EQ(summary(QStringLiteral("成功数　：　")), QStringLiteral("0"));
        }
        server.stop();
    }
}

// Host texts as typed: a port after the host or after a bracketed IPv6
// address; anything else that names no reachable port is refused.
TEST(SmtpServerText, HostAndPortAreReadAsTyped)
{
    // Each text and what it names as "host port", empty when refused.
    const std::pair<const char *, const char *> cases[] = {
        {"smtp.example.com", "smtp.example.com 587"},
        {" smtp.example.com:465 ", "smtp.example.com 465"},
        {"127.0.0.1:2526", "127.0.0.1 2526"},
        {"[::1]:25", "::1 25"},
        {"[::1]", "::1 587"},
        {"::1", "::1 587"},
        {"host:", ""},
        {"host:0", ""},
        {"host:65536", ""},
        {"host:+25", ""},
        {"host:25x", ""},
        {":25", ""},
        {"", ""},
        {"[::1", ""},
        {"[::1]25", ""},
        {"smtp example.com", ""},
    };
    for (const auto &[text, named] : cases) {
        SCOPED_TRACE(text);
        // 587 is the default port handed in, so it shows up wherever the text names none. A bare
        // ::1 is taken as an address because of its several colons, while 65536 is one above the
        // highest port and is refused.
        const SmtpServerAddress a = ParseSmtpServer(QString::fromUtf8(text), 587);
        // Host and port are joined into one text, so that a single comparison covers both, and a
        // refused input becomes the empty string of the table.
        EXPECT_EQ(a.Valid ? a.Host + QLatin1Char(' ') + QString::number(a.Port) : QString(), QString::fromUtf8(named));
    }
}

TEST_F(StMailSendTest, ThePasswordGoesToTheLoginOnly)
{
    serve();
    recipients({QStringLiteral("e1@example.com"), QStringLiteral("e2@example.com")});
    // Only the sending is captured. Both captures are fetched before the next assertion, since one
    // that ended the test earlier would leave the output redirected.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    send();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    const auto logins = m_server.events(QStringLiteral("auth"));
    // Two mails but one login, because both go over the same connection. A login that succeeded
    // also shows that the password was really in use, without which the searches below would prove
    // little.
    ASSERT_EQ(logins.size(), 1);
    EXPECT_TRUE(logins[0].value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(m_server.events(QStringLiteral("message")).size(), 2);

    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // The report goes to the current directory, which is the temporary one at this point. The
    // bytes are read before the old directory is set again.
    screen->SaveReport();
    QFile log(dir.filePath(QStringLiteral("smtpmail.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logBytes = log.readAll();
    QDir::setCurrent(old);

    const QByteArray secret = Password.toUtf8();
    EXPECT_FALSE(logBytes.contains(secret));
    EXPECT_FALSE(screen->Memo1->toPlainText().contains(Password));
    EXPECT_EQ(out.find(secret.constData()), std::string::npos);
    EXPECT_EQ(err.find(secret.constData()), std::string::npos);
    // Qt's messages never reach the captured stderr while the fixture's handler is installed, so
    // they are searched separately.
    for (const QString &m : messages())
        EXPECT_FALSE(m.contains(Password));
    for (const QString &t : m_responder->shownTexts())
        EXPECT_FALSE(t.contains(Password));
    // The recorded mails are turned back from hex first; the password would not be found in the
    // hex text itself.
    for (const auto &m : m_server.events(QStringLiteral("message")))
        EXPECT_FALSE(QByteArray::fromHex(m.value(QStringLiteral("data")).toString().toLatin1()).contains(secret));
}
