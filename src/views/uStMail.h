#pragma once

#include "controls/DateEntry.h"
#include "shell/HostedScreens.h"
#include "shell/SmtpSettings.h"

#include <QDateTime>
#include <QWidget>

class DbQuery;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TDataSource;
class TDBGridEx;
class TDBMemo;
class TGradLabel;

// The mail screen "メール": builds one plain-text mail per employee who
// wants mail, with his planned shifts of a date range, into the in-memory
// table Membody, and sends the checked ones over SMTP in batches, one
// connection per batch and a pause between batches. The "レポート" tab
// collects one line per mail and a summary. Hosted by the main window and
// kept when closed; it takes no part in register, cancel and print.
// GUI thread only.
class TfmStMail : public QWidget, public TfmStMailService
{
    Q_OBJECT

public:
    explicit TfmStMail(QWidget *parent = nullptr);
    ~TfmStMail() override;

    QWidget *form() override { return this; }

    // --- Components (objectName = member name).
    QToolBar *ActionToolBar1;
    QAction *eMailmaking, *eMailSend, *eDiscont, *eProperty;
    QAction *DataSetFirst1, *DataSetPrior1, *DataSetNext1, *DataSetLast1;
    QTabWidget *PageControl1; // 0 "送信メール", 1 "レポート"
    QWidget *Panel5, *Panel3;
    QLineEdit *Subject, *header, *footer;
    TDateEntry *tpSDate, *tpEDate;
    QCheckBox *CheckBox2; // "勤務区分"
    QCheckBox *CheckBox3; // "出社-退社"
    TDBMemo *DBMemo1;
    TDBGridEx *DBGridEx1;
    TGradLabel *GradLabel1, *GradLabel2, *GradLabel3, *GradLabel4;
    QProgressBar *Gauge1;
    QLabel *ViewLabel, *NumLabel, *CountLabel;
    QToolBar *ReportToolBar;
    QPlainTextEdit *Memo1;
    QToolButton *ToolButton5; // "レポートの保存"
    QToolButton *ToolButton6; // "レポートの読込"
    QTimer *Timer1;
    DbQuery *tbmailmast, *tbmaildetl, *tbbody;
    TDataSource *dsbody;

    // --- Counters and run state.
    int CreatedCount = 0;
    int TargetCount = 0;
    int SentCount = 0;
    bool StopRequested = false;

    // --- Routines.
    void SetUpScreen();
    void LoadMailSettings();
    void SaveMailTexts();
    void ShowMailCounts();
    int CountCheckedMails();
    void BeginMailWork();
    void EndMailWork();
    // "送信メール作成", "メール送信", "送信中止", "サーバープロパティ".
    void eMailmakingExecute();
    void eMailSendExecute();
    void eDiscontExecute();
    void ePropertyExecute();
    void BuildMailBodies();
    void SendAllMails();
    void SendMailBatch(const QString &host, bool tls, const QString &subject, const QString &fromAddress,
        const QString &fromName, const QString &password, const QString &userName);
    void WaitOrAbort(int milliseconds);
    // A click in the check column toggles the current row's ck.
    void ToggleCurrentMail();
    // "レポートの保存" / "レポートの読込": "smtpmail.log" in the current folder.
    void SaveReport();
    void LoadReport();

    // The file the report is saved to and loaded from.
    static QString ReportFileName();

signals:
    // The pause between two batches begins (Timer1 counts it down).
    void batchWaitStarted(int seconds);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void closeQueries();
    void timerTick();
    void appendReport(const QString &line);
    void updateProgress(int position, int total);

    SmtpSettings::Server m_server;
    // Run state of a sending.
    int m_firstId = 0, m_lastId = 0, m_batchSize = 0, m_position = 0, m_total = 0, m_failed = 0, m_noAddress = 0;
    int m_countdown = 0;
    QDateTime m_started, m_ended;
};
