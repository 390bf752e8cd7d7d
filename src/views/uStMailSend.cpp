// Sending the checked mails of the mail screen: batches of "OneTrans" mails,
// one connection each, a counted-down pause between batches, one report
// line per row and a summary.
#include "views/uStMail.h"

#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "views/SmtpSender.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

namespace {

// A row's result: 1 sent, 2 failed, 3 not sent for want of an address.
void markResult(DbQuery &body, int result)
{
    body.edit();
    body.fieldByName(QStringLiteral("Result"))->setValue(result);
    body.post();
}

// Elapsed time as the long time format shows it.
QString elapsedText(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The end line of a run: how it ended and how many mails were sent and failed,
// and how many had no address to go to.
QString endOfSendingText(int sent, int failed, int noAddress, int checked)
{
    // Sending completed when every checked mail with an address went out; a
    // run with failures, or one stopped before it reached every mail, says so.
    // A staff member without an address is not sent to, which is no failure.
    QString end = QStringLiteral("=== 送信できなかったメールがあります ===");
    if (sent + noAddress == checked && failed == 0)
        end = QStringLiteral("=== 送信完了しました ===");
    else if (sent + failed + noAddress < checked)
        end = QStringLiteral("=== 送信を中止しました ===");
    QString text = end + QStringLiteral("　成功 %1件　失敗 %2件").arg(sent).arg(failed);
    if (noAddress > 0)
        text += QStringLiteral("　アドレスなし %1件").arg(noAddress);
    return text;
}

} // namespace

void TfmStMail::eMailSendExecute()
{
    if (BusyFlag)
        return;
    BusyGuard busy;
    if (TargetCount > 0)
        SendAllMails();
}

void TfmStMail::eDiscontExecute()
{
    StopRequested = true;
}

void TfmStMail::appendReport(const QString &line)
{
    Memo1->appendPlainText(line);
}

void TfmStMail::timerTick()
{
    --m_countdown;
    ViewLabel->setText(QStringLiteral("送信まで残り：") + QString::number(m_countdown) + QStringLiteral("秒"));
}

void TfmStMail::WaitOrAbort(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!StopRequested) {
        QApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
        if (clock.elapsed() > milliseconds)
            break;
    }
}

void TfmStMail::SendAllMails()
{
    // A stop of an earlier run is forgotten: it must not skip this one.
    StopRequested = false;
    const bool tls = IniSettings
        ? IniSettings->readBool(SmtpSettings::Section, SmtpSettings::SmtpSSLKey, SmtpSettings::DefaultSmtpSSL)
        : m_server.SmtpSSL;
    if (tls && !SmtpConnection::tlsAvailable()) {
        Dialogs::messageDlg(
            QStringLiteral("SMTP over SSL　を利用する場合は\r\nSSL/TLS に対応した libcurl が必要です。"),
            Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }

    const int checked = TargetCount;
    Memo1->clear();
    m_firstId = m_lastId = 0;
    TargetCount = SentCount = m_failed = m_noAddress = 0;
    m_position = 0;
    try {
        tbbody->checkBrowseMode(); // a body being edited goes out as shown
    } catch (const std::exception &e) {
        tbbody->cancel();
        ShowDatabaseError(e);
    }
    m_total = tbbody->isActive() ? tbbody->recordCount() : 0;
    m_batchSize = IniSettings ? SmtpSettings::readOneTrans(*IniSettings) : SmtpSettings::DefaultOneTrans;
    const int wait = IniSettings ? SmtpSettings::readWaitTime(*IniSettings) : SmtpSettings::DefaultWaitTime;
    const int batches = (m_total + m_batchSize - 1) / m_batchSize;

    BeginMailWork();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Gauge1->setRange(0, std::max(1, m_total));
    Gauge1->setValue(0);
    Gauge1->show();
    for (QLabel *label : {ViewLabel, NumLabel, CountLabel})
        label->show();
    m_started = Clock::now();
    QApplication::processEvents();

    for (int k = 1; k <= batches && !StopRequested; ++k) {
        CountLabel->setText(QString::number(k) + QLatin1Char('/') + QString::number(batches));
        m_firstId = k == 1 ? 1 : m_firstId + m_batchSize;
        m_lastId = k == 1 ? m_batchSize : m_lastId + m_batchSize;
        NumLabel->setText(QString::number(m_firstId) + QStringLiteral("～") + QString::number(m_lastId));
        SendMailBatch(m_server.HostName, tls, Subject->text(), m_server.FromAddress, m_server.FromName,
            m_server.Password, m_server.UserName);
        if (m_position < m_total && !StopRequested) {
            m_countdown = wait;
            Timer1->start();
            emit batchWaitStarted(wait);
            WaitOrAbort(wait * 1000);
            Timer1->stop();
        }
    }

    m_ended = Clock::now();
    ViewLabel->setText(endOfSendingText(SentCount, m_failed, m_noAddress, checked));
    CountLabel->clear(); // the last row's position would read as a count sent
    QApplication::beep();
    const QString moment = QStringLiteral("yyyy/mm/dd h:nn:ss");
    appendReport(QStringLiteral("========================================"));
    appendReport(QStringLiteral("開始時刻：　") + Delphi::formatDateTime(moment, m_started));
    appendReport(QStringLiteral("終了時刻：　") + Delphi::formatDateTime(moment, m_ended));
    appendReport(QStringLiteral("送信時間：　") + elapsedText(std::max<qint64>(0, m_started.secsTo(m_ended))));
    appendReport(QStringLiteral("作成数　：　") + QString::number(m_total));
    appendReport(QStringLiteral("対象数　：　") + QString::number(TargetCount));
    appendReport(QStringLiteral("成功数　：　") + QString::number(SentCount));
    appendReport(QStringLiteral("失敗数　：　") + QString::number(m_failed));
    if (m_noAddress > 0)
        appendReport(QStringLiteral("アドレスなし：　") + QString::number(m_noAddress));

    Gauge1->hide();
    QApplication::restoreOverrideCursor();
    EndMailWork();
    TargetCount = CountCheckedMails();
    ShowMailCounts();
}

void TfmStMail::SendMailBatch(const QString &host, bool tls, const QString &subject, const QString &fromAddress,
    const QString &fromName, const QString &password, const QString &userName)
{
    SmtpConnection connection({host, userName, password, tls});
    const bool connected = connection.open();
    const QString connectionError = connection.errorText();
    if (!connected) {
        // A server that refused names its reply code; otherwise there is no
        // refusal to quote, and the box says why and which server it was.
        const QString text = connection.replyCode() >= 400
            ? QStringLiteral("接続を拒否されました。") + QString::number(connection.replyCode())
            : connectionError + QStringLiteral("\n送信メール（SMTP）：") + host.trimmed();
        Dialogs::messageDlg(text, Dialogs::MsgType::Warning, Dialogs::mbOK);
    }

    try {
        if (!tbbody->isActive() || !tbbody->locate(QStringLiteral("id"), m_firstId))
            return;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return;
    }
    for (int i = 0; !tbbody->eof(); ++i) {
        const QString name = tbbody->fieldByName(QStringLiteral("name"))->asString();
        const QString mail = tbbody->fieldByName(QStringLiteral("Mail"))->asString().trimmed();
        const DbField *ck = tbbody->fieldByName(QStringLiteral("ck"));
        if (!ck->isNull() && ck->asBoolean()) {
            ++TargetCount;
            bool sent = false;
            QString error;
            if (mail.isEmpty()) {
                // Nowhere to send it: the row says so, and it is no failure.
            } else if (!connected) {
                error = connectionError;
            } else if (!IsSendableAddress(mail)) {
                error = QStringLiteral("宛先のアドレスが正しくありません。");
            } else if (!IsSendableAddress(fromAddress)) {
                error = QStringLiteral("送信者のアドレスが正しくありません。");
            } else {
                const QString body = tbbody->fieldByName(QStringLiteral("body"))->asString();
                const QByteArray message = ComposeMail(fromName, fromAddress, name, mail, subject, body, Clock::now());
                sent = connection.send(fromAddress.toLatin1(), mail.toLatin1(), message);
                if (!sent)
                    error = connection.errorText();
            }
            if (sent) {
                ++SentCount;
                appendReport(name + QStringLiteral(" : 成功 "));
            } else if (mail.isEmpty()) {
                ++m_noAddress;
                appendReport(name + QStringLiteral(" : アドレス無し"));
            } else {
                ++m_failed;
                appendReport(name + QStringLiteral(" : 失敗 ") + error);
            }
            try {
                markResult(*tbbody, sent ? 1 : mail.isEmpty() ? 3 : 2);
            } catch (const std::exception &e) {
                tbbody->cancel();
                ShowDatabaseError(e);
            }
        } else {
            appendReport(name + QStringLiteral(" : --"));
        }
        ViewLabel->setText(name);
        m_position = m_firstId + i;
        updateProgress(m_position, m_total);
        QApplication::processEvents();
        if (m_position >= m_lastId)
            break;
        tbbody->next();
    }
}

void TfmStMail::updateProgress(int position, int total)
{
    CountLabel->setText(Delphi::format(QStringLiteral("%d/%d"), {position, total}));
    Gauge1->setValue(position);
}
