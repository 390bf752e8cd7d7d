#pragma once

#include "attendance/PCSCRaw.h"
#include "core/WinColors.h"
#include "core/services/AttendanceServices.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class DbQuery;
class QLabel;
class QLineEdit;
struct TPunchWorkTime;
class QListWidget;
class QTextEdit;
class QTimer;
class QTreeWidget;
class TGadientPanel;
class TPanelBtn;
class TReaderListThread;
class TReaderObject;

// The time-clock terminal "タイムレコーダー": a large date and clock, the
// four punch buttons, the message line, the punches made here since it was
// opened, and on the right the day's calendar note (予定), the keypad (打刻)
// or the card-reader log (端末). Embedded in the main window; it frees itself
// when closed, which ends its reader threads and clears fmTimeClock.
class TfmTimeClock : public QWidget, public TfmTimeClockService
{
    Q_OBJECT
public:
    explicit TfmTimeClock(QWidget *owner = nullptr);
    ~TfmTimeClock() override;

    QWidget *form() override { return this; }
    QTreeWidget *TimeRecorderView() override { return m_timeRecorderView; }

    // Message colours; the colour chooses the tone.
    static constexpr TColor MsgBlack = 0;
    static constexpr TColor MsgRed = 255;
    static constexpr TColor MsgBlue = 0xFF0000;

    enum PunchSource { CardSource = 1, KeypadSource = 2 };

    // --- screen (modes, keypad, message line, registration)
    void SetUpScreen();
    void PrepareTerminal();
    void ClearEntry();
    void SetOver24(bool on);
    bool Over24() const { return m_over24; }
    int Mode() const { return m_mode; }
    void ShowMessageText(const QString &text, TColor color);
    void DispatchCard(const QString &cardType, const QString &uid);
    void RegisterCard(const QString &cardType, const QString &uid);
    // -1 after an error (reported); the registration then stops.
    int CountCardUsers(const QString &code, const QString &uid);
    void SetKeypadLayout(bool telephone);
    void ArrangeLayout();
    void DakokuBtn1Click(TPanelBtn *sender);
    void SelectBtn1Click(TPanelBtn *sender);
    void KeyBtn1Click(TPanelBtn *sender);
    void KeyBtn12Click();
    void Timer1Timer();
    void Timer2Timer();

    // The message waiting for the line (empty when none) and its colour.
    QString pendingMessageText() const { return m_hasPending ? m_pendingText : QString(); }
    TColor pendingMessageColor() const { return m_pendingColor; }
    // How long a message stands on the line (2 s; tests shorten it). A
    // refusal (red) stands until the next employee acts.
    void setMessageStandTime(int ms) { m_messageStandMs = ms; }
    // Every interval (5 s; tests shorten it) the terminal asks whether the
    // database server is there, on a thread of its own so that the screen
    // never waits for the answer. While the server is away the terminal
    // says so on its own screen and refuses punches; once it answers again
    // the terminal connects and takes punches.
    bool serverAway() const { return m_serverAway; }
    void setServerRetryInterval(int ms);

    // --- punching
    // True when the punch was stored (the message and log row shown).
    bool Punch(PunchSource source, const QString &first, const QString &second);
    // The kind of a punch mode 1-4 as the terminal names it ("出勤", "外出",
    // "戻り", "退勤"); "" for any other mode.
    static QString PunchKindName(int mode);
    // The slot state machine; slotTexts by their place in the day: KSTime,
    // KTime0-KTime5, KETime.
    static bool ApplyPunchToSlots(
        int mode, const QString &timeText, QString &kindText, QString &errorText, QString (&slotTexts)[8]);
    bool LockTimeCardTable();
    bool WritePunch(int mode, const QString &code, const QString (&slotTexts)[8], const QDate &workDate,
        const QDateTime &readLastTime, bool rowExisted);

    // --- card reading
    void StartCardService();
    bool ControlCardService(int action);
    void GetReaderNames(QStringList &names);
    void ReaderListChanged();
    void UpdateReaderList();
    void ReaderStateChange(TReaderObject *reader);
    void ReadCard(TReaderObject *reader);
    static int HexToBytes(const QString &text, QByteArray *buffer);
    static int HexPairToByte(QChar high, QChar low);
    static int DecodeCardResponse(
        const TReaderObject *reader, const QByteArray &response, QString &uid, QString &cardType, int length);
    void AddLogLine(const QString &text, TColor color);
    void ShutdownReaders();
    // Attached readers in list order.
    QList<TReaderObject *> readers() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void FormShow();
    void showPanel(QWidget *panel);
    void fillEmployeeList();
    // The work day and shown time of a punch now; false when none.
    bool workTimeNow(TPunchWorkTime &work);
    void Edit1Exit();
    // The day's note; a tick of the clock reads it again when the work day
    // changed or a minute went by, the other callers always.
    void showCalendarNote(bool fresh = true);
    void setEnabledScreen(bool on);
    bool saveUnderTimeCardLock(const std::function<void()> &write);
    void addPunchLogRow(const QString &name, const QDate &workDate, const QString &text, const QString &kind);
    // The next employee acts (a button, a key, a card): a refusal that
    // stood for the last one goes.
    void employeeActs();
    // A failure of the terminal's database work: a lost server puts the
    // terminal in its waiting state, anything else is reported.
    void reportFailure(const std::exception &e);
    // A lost server is told on the terminal's own screen: true when e was one.
    bool tellLostServer(const std::exception &e);
    // Who may punch for the work day :W (up to and including his 退職日), as
    // a column "Working" of a query of Employee1: 1 or 0.
    static QString workingColumn();
    void enterServerAway(const QString &server);
    // The interval's question to the server, unless one is still out.
    void probeServer();
    // Its answer, on the GUI thread.
    void serverAnswered(bool answers, const QString &server);
    // The server answers again: the terminal connects and reads anew.
    void retryServer();
    // An answer still out is never delivered.
    void abandonProbe();
    // Refuses the action with the waiting state's message; false when the
    // server is there.
    bool refusedWhileAway();

    int m_mode = 0;
    bool m_over24 = false;
    bool m_prepared = false;
    bool m_shownOnce = false;
    QString m_pendingText;
    TColor m_pendingColor = 0;
    bool m_hasPending = false;
    int m_messageStandMs = 2000;
    bool m_refusalStands = false;
    bool m_serverAway = false;
    bool m_probing = false;
    std::shared_ptr<struct TServerProbeMailbox> m_probeMailbox;
    QDate m_noteDay;
    QDateTime m_noteRead;
    int m_logLines = 0;

    std::unique_ptr<TPCSCRaw> m_pcsc;
    Pcsc::SCARDCONTEXT m_context = 0;
    TReaderListThread *m_readerListThread = nullptr;
    // The time-card row of a punch, live; it outlives the punch's transaction.
    std::unique_ptr<DbQuery> m_cardRow;

    // Components.
    TGadientPanel *GadientPanel1 = nullptr;
    QWidget *DakokuBasePanel = nullptr;
    TGadientPanel *GadientPanel2 = nullptr;
    QLabel *DatePanel = nullptr;
    QLabel *TimePanel = nullptr;
    QLabel *CommentPanel = nullptr;
    QWidget *GadientPanel4 = nullptr;
    QTreeWidget *m_timeRecorderView = nullptr;
    QWidget *GridPanel1 = nullptr;
    TPanelBtn *DakokuBtn[4] = {};
    QWidget *SchBasePanel = nullptr;
    QWidget *SchedulePanel = nullptr;
    QLabel *ScheduleLabel = nullptr;
    QWidget *TenkeyPanel = nullptr;
    QLabel *GadientPanel3 = nullptr;
    QLabel *CaptionLabels[3] = {};
    QListWidget *DBLookupListBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QWidget *Shape2 = nullptr;
    TPanelBtn *KeyBtn[12] = {};
    QWidget *PCSCPanel = nullptr;
    QTextEdit *RichEdit1 = nullptr;
    QListWidget *ReaderListBox = nullptr;
    QWidget *SchBtnPanel = nullptr;
    TPanelBtn *SelectBtn[5] = {};
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;
    QTimer *m_standTimer = nullptr;
    QTimer *m_retryTimer = nullptr;
    QLabel *ServerAwayPanel = nullptr;
};

// Registers the time clock's factory with the shell.
void registerTimeClock();
