/*
 * Shows a clock and takes punches by keypad or card, and also links cards to employees. The punch
 * and select buttons set m_mode, 1 to 4 for a punch and 5 for registering a card; KeyBtn12Click
 * and DispatchCard then use it to reach Punch or RegisterCard. Messages wait in a single pending
 * slot that Timer2 empties onto the comment line. While the server is away, m_serverAway blocks
 * database work; a pool thread asks whether the server answers, and reconnecting is left to the
 * GUI thread. The first show prepares the terminal, and closing it stops the timers and detaches
 * the mailbox.
 */
#include "attendance/uTimeClock.h"

#include "attendance/ReaderObject.h"
#include "attendance/Tones.h"
#include "controls/GadientPanel.h"
#include "controls/PanelBtn.h"
#include "core/ColorUtils.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/StaffQueries.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbServerProbe.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>

// Where a question to the server, asked on a thread of the pool, hands its
// answer to the terminal: posted to the GUI thread while the terminal takes
// answers. A terminal that closes meanwhile never hears of it and never
// waits for it.
struct TServerProbeMailbox
{
    // Guards receiver. The pool thread holds it from the test of receiver until the answer is
    // posted, and abandonProbe holds it while clearing receiver, so an answer cannot be posted to
    // a terminal that has already let go.
    std::mutex mutex;
    QObject *receiver = nullptr;
};

namespace {

constexpr TColor ButtonColor = 7293470;
constexpr TColor ChosenColor = 31735;
constexpr TColor SelectColor = 8487715;
constexpr TColor KeyColor = 4605510;
constexpr TColor ClockPanelColor = 4605510;

const QString NeedModeText = QStringLiteral("【出勤】【外出】【戻り】【退勤】【登録】のいづれかのポイントが必要です。");

// The date must be valid: QDate gives weekday 0 for an invalid one, which would index before the
// table.
QString dateCaption(const QDate &date)
{
    // Monday first, because QDate::dayOfWeek() counts from 1 for Monday to 7 for Sunday. A
    // Thursday is 4 and takes entry 3, "木".
    static const char16_t *days[] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};
    return QStringLiteral("%1年%2月%3日（%4）")
        .arg(date.year())
        .arg(date.month())
        .arg(date.day())
        .arg(QString::fromUtf16(days[date.dayOfWeek() - 1]));
}

QString timeCaption(const QTime &time)
{
    // Only the minutes are padded, so five past nine reads "9:05".
    return QStringLiteral("%1:%2").arg(time.hour()).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

void setLabelColors(QWidget *w, TColor background, TColor foreground)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, toQColor(background));
    p.setColor(QPalette::WindowText, toQColor(foreground));
    w->setPalette(p);
    // Without this a child widget does not paint its own Window colour and the parent would show
    // through.
    w->setAutoFillBackground(true);
}

QLabel *makeLabel(const QString &name, QWidget *parent, int pixelSize, bool bold)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

TPanelBtn *makeButton(const QString &name, const QString &caption, int tag, TColor color, QWidget *parent)
{
    auto *b = new TPanelBtn(parent);
    b->setObjectName(name);
    b->setCaption(caption);
    // The click handlers tell buttons apart by this property and not by the caption, so a tag must
    // agree with the cases that read it: 1 to 4 for punches, 5 to 9 for the select buttons, 1 to
    // 12 for the keypad.
    b->setProperty("Tag", tag);
    b->setColor(color);
    b->setFontColor(clWhite);
    QFont f = b->font();
    f.setPixelSize(24);
    f.setBold(true);
    b->setFont(f);
    b->setMinimumSize(40, 32);
    return b;
}

int tagOf(const QObject *o)
{
    // A null object or one without the property gives 0, which no button is made with, so the
    // handlers take their default branch.
    return o ? o->property("Tag").toInt() : 0;
}

// A failure that says the database server cannot be reached; its name.
bool lostServer(const std::exception &e, QString &server)
{
    // The pointer form of dynamic_cast yields null for other exception types, so any exception can
    // be tested here. server is set only when the result is true.
    const auto *engine = dynamic_cast<const EEngineError *>(&e);
    if (!engine || engine->errorCode() != EngineErrors::ConnectFailed)
        return false;
    server = engine->serverName();
    return true;
}

bool telephoneLayout()
{
    // Without a settings file the calculator layout applies.
    return IniSettings && IniSettings->readBool(QStringLiteral("Display"), QStringLiteral("DenwaKey"), false);
}

} // namespace

TfmTimeClock::TfmTimeClock(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("fmTimeClock"));
    setWindowTitle(QStringLiteral("タイムレコーダー"));
    // Closing the window also deletes it, so a pointer kept elsewhere must not be used after the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    fmTimeClock = this;
    buildWidgets();

    // FormCreate: the reader machinery lives as long as the screen.
    RichEdit1->clear();
    m_logLines = 0;
    m_context = 0;
    // The reader objects build on one another: this object must exist before the reader list is
    // read and before the thread that is handed its raw pointer starts.
    m_pcsc = std::make_unique<TPCSCRaw>();
    StartCardService();
    // The reader list is built once here; the thread reports later changes.
    ReaderListChanged();
    m_readerListThread = new TReaderListThread(m_pcsc.get());
    // The signal comes from the reader list thread. The queued connection moves the call to the
    // GUI thread, where widgets may be touched.
    connect(
        m_readerListThread, &TPcscWaitThread::changed, this, [this] { ReaderListChanged(); }, Qt::QueuedConnection);
    m_readerListThread->start();
}

TfmTimeClock::~TfmTimeClock()
{
    // closeEvent does this as well, but a terminal destroyed by its owner may never have had a
    // close event. Clearing the receiver twice does no harm.
    abandonProbe();
    ShutdownReaders();
    // Compared first, because a newer terminal may have put itself in the global pointer, and that
    // one must stay.
    if (fmTimeClock == this)
        fmTimeClock = nullptr;
}

// Creates the widgets and their connections only, without reading the database. The left part has
// the clock, messages, punch log and punch buttons; the right part stacks three panels, of which
// showPanel keeps one visible, above the select buttons.
void TfmTimeClock::buildWidgets()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    GadientPanel1 = new TGadientPanel(this);
    GadientPanel1->setObjectName(QStringLiteral("GadientPanel1"));
    outer->addWidget(GadientPanel1);
    auto *main = new QHBoxLayout(GadientPanel1);
    main->setContentsMargins(30, 30, 30, 30);
    main->setSpacing(12);

    // Left: date, clock, message line, punch log and punch buttons.
    DakokuBasePanel = new QWidget(GadientPanel1);
    DakokuBasePanel->setObjectName(QStringLiteral("DakokuBasePanel"));
    auto *left = new QVBoxLayout(DakokuBasePanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(6);
    GadientPanel2 = new TGadientPanel(DakokuBasePanel);
    GadientPanel2->setObjectName(QStringLiteral("GadientPanel2"));
    GadientPanel2->setColor(ClockPanelColor);
    auto *clock = new QVBoxLayout(GadientPanel2);
    DatePanel = makeLabel(QStringLiteral("DatePanel"), GadientPanel2, 32, true);
    TimePanel = makeLabel(QStringLiteral("TimePanel"), GadientPanel2, 80, true);
    setLabelColors(DatePanel, ClockPanelColor, clWhite);
    setLabelColors(TimePanel, ClockPanelColor, clWhite);
    TimePanel->setMinimumHeight(40);
    clock->addWidget(DatePanel);
    clock->addWidget(TimePanel, 1);
    left->addWidget(GadientPanel2);
    CommentPanel = makeLabel(QStringLiteral("CommentPanel"), DakokuBasePanel, 16, true);
    setLabelColors(CommentPanel, clWhite, 0xFF0000);
    CommentPanel->setMinimumHeight(36);
    left->addWidget(CommentPanel);
    ServerAwayPanel = makeLabel(QStringLiteral("ServerAwayPanel"), DakokuBasePanel, 16, true);
    setLabelColors(ServerAwayPanel, MsgRed, clWhite);
    ServerAwayPanel->setWordWrap(true);
    ServerAwayPanel->hide();
    left->addWidget(ServerAwayPanel);

    GadientPanel4 = new QWidget(DakokuBasePanel);
    GadientPanel4->setObjectName(QStringLiteral("GadientPanel4"));
    auto *logRow = new QHBoxLayout(GadientPanel4);
    logRow->setContentsMargins(0, 0, 0, 0);
    m_timeRecorderView = new QTreeWidget(GadientPanel4);
    m_timeRecorderView->setObjectName(QStringLiteral("TimeRecorderView"));
    m_timeRecorderView->setRootIsDecorated(false);
    m_timeRecorderView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_timeRecorderView->setHeaderLabels(
        {QStringLiteral("名前"), QStringLiteral("日付"), QStringLiteral("時刻"), QStringLiteral("区分")});
    m_timeRecorderView->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    m_timeRecorderView->headerItem()->setTextAlignment(3, Qt::AlignCenter);
    m_timeRecorderView->setColumnWidth(0, 110);
    m_timeRecorderView->setColumnWidth(1, 90);
    logRow->addWidget(m_timeRecorderView, 2);
    GridPanel1 = new QWidget(GadientPanel4);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    auto *punchGrid = new QGridLayout(GridPanel1);
    punchGrid->setContentsMargins(0, 0, 0, 0);
    // Button i gets tag i + 1, the same number that PunchKindName takes and that DakokuBtn1Click
    // stores in m_mode.
    for (int i = 0; i < 4; ++i) {
        DakokuBtn[i] = makeButton(
            QStringLiteral("DakokuBtn%1").arg(i + 1), PunchKindName(i + 1), i + 1, ButtonColor, GridPanel1);
        punchGrid->addWidget(DakokuBtn[i], i, 0);
        punchGrid->setRowStretch(i, 1);
        connect(DakokuBtn[i], &TPanelBtn::clicked, this, [this, i] { DakokuBtn1Click(DakokuBtn[i]); });
    }
    logRow->addWidget(GridPanel1, 1);
    left->addWidget(GadientPanel4, 1);
    main->addWidget(DakokuBasePanel, 2);

    // Right: one of three panels, and the selection buttons below.
    SchBasePanel = new QWidget(GadientPanel1);
    SchBasePanel->setObjectName(QStringLiteral("SchBasePanel"));
    auto *right = new QVBoxLayout(SchBasePanel);
    right->setContentsMargins(0, 0, 0, 0);

    SchedulePanel = new QWidget(SchBasePanel);
    SchedulePanel->setObjectName(QStringLiteral("SchedulePanel"));
    setLabelColors(SchedulePanel, clWhite, clBlack);
    auto *schedule = new QVBoxLayout(SchedulePanel);
    auto *label1 = makeLabel(QStringLiteral("Label1"), SchedulePanel, 18, true);
    label1->setText(QStringLiteral("EVENT AND SCHEDULE"));
    schedule->addWidget(label1);
    auto *shape1 = new QFrame(SchedulePanel);
    shape1->setObjectName(QStringLiteral("Shape1"));
    shape1->setFrameShape(QFrame::HLine);
    schedule->addWidget(shape1);
    ScheduleLabel = makeLabel(QStringLiteral("ScheduleLabel"), SchedulePanel, 16, false);
    ScheduleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScheduleLabel->setWordWrap(true);
    schedule->addWidget(ScheduleLabel, 1);
    right->addWidget(SchedulePanel, 1);

    TenkeyPanel = new QWidget(SchBasePanel);
    TenkeyPanel->setObjectName(QStringLiteral("TenkeyPanel"));
    setLabelColors(TenkeyPanel, 3355443, clWhite);
    auto *tenkey = new QGridLayout(TenkeyPanel);
    CaptionLabels[0] = makeLabel(QStringLiteral("GadientPanel5"), TenkeyPanel, 14, true);
    CaptionLabels[0]->setText(QStringLiteral("NAME"));
    GadientPanel3 = makeLabel(QStringLiteral("GadientPanel3"), TenkeyPanel, 20, true);
    setLabelColors(GadientPanel3, clWhite, clBlack);
    DBLookupListBox1 = new QListWidget(TenkeyPanel);
    DBLookupListBox1->setObjectName(QStringLiteral("DBLookupListBox1"));
    // The list never takes the keyboard focus, so the focus stays in the entry fields, which the
    // keypad depends on to know where to type.
    DBLookupListBox1->setFocusPolicy(Qt::NoFocus);
    CaptionLabels[1] = makeLabel(QStringLiteral("Panel3"), TenkeyPanel, 14, true);
    CaptionLabels[1]->setText(QStringLiteral("CODE"));
    Edit1 = new QLineEdit(TenkeyPanel);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    CaptionLabels[2] = makeLabel(QStringLiteral("Panel4"), TenkeyPanel, 14, true);
    CaptionLabels[2]->setText(QStringLiteral("PWD"));
    Edit2 = new QLineEdit(TenkeyPanel);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    for (QLineEdit *e : {Edit1, Edit2}) {
        // With the input method off, keys arrive one by one at the event filter below, which can
        // then keep out all but letters and digits.
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        e->setMaxLength(16);
        QFont f = e->font();
        f.setPixelSize(22);
        e->setFont(f);
        e->installEventFilter(this);
    }
    Shape2 = new QFrame(TenkeyPanel);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setFixedHeight(2);
    Shape2->setAutoFillBackground(true);
    auto *keys = new QWidget(TenkeyPanel);
    keys->setObjectName(QStringLiteral("GridPanel2"));
    auto *keyGrid = new QGridLayout(keys);
    keyGrid->setContentsMargins(0, 0, 0, 0);
    // Twelve keys in rows of three: i = 10 lands in row 3, column 1. What they type is set later
    // by SetKeypadLayout. The last one is Ent in both layouts, so it alone can be tied to its own
    // handler here.
    for (int i = 0; i < 12; ++i) {
        KeyBtn[i] = makeButton(QStringLiteral("KeyBtn%1").arg(i + 1), QString(), i + 1, KeyColor, keys);
        QFont f = KeyBtn[i]->font();
        f.setPixelSize(32);
        KeyBtn[i]->setFont(f);
        keyGrid->addWidget(KeyBtn[i], i / 3, i % 3);
        if (i == 11)
            connect(KeyBtn[i], &TPanelBtn::clicked, this, [this] { KeyBtn12Click(); });
        else
            connect(KeyBtn[i], &TPanelBtn::clicked, this, [this, i] { KeyBtn1Click(KeyBtn[i]); });
    }
    tenkey->addWidget(CaptionLabels[0], 0, 0);
    tenkey->addWidget(GadientPanel3, 0, 1);
    tenkey->addWidget(DBLookupListBox1, 1, 0, 1, 2);
    tenkey->addWidget(CaptionLabels[1], 2, 0);
    tenkey->addWidget(Edit1, 2, 1);
    tenkey->addWidget(CaptionLabels[2], 3, 0);
    tenkey->addWidget(Edit2, 3, 1);
    tenkey->addWidget(Shape2, 4, 0, 1, 2);
    tenkey->addWidget(keys, 5, 0, 1, 2);
    tenkey->setRowStretch(1, 1);
    tenkey->setRowStretch(5, 2);
    right->addWidget(TenkeyPanel, 1);
    connect(DBLookupListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // DBLookupListBox1MouseUp
        if (!item)
            return;
        // The code goes in before the focus moves. If Edit1 had the focus, leaving it runs
        // Edit1Exit, which looks the code up and has to find the employee just chosen.
        Edit1->setText(item->data(Qt::UserRole).toString());
        GadientPanel3->setText(item->text());
        Edit2->setFocus();
    });

    PCSCPanel = new QWidget(SchBasePanel);
    PCSCPanel->setObjectName(QStringLiteral("PCSCPanel"));
    auto *pcsc = new QVBoxLayout(PCSCPanel);
    RichEdit1 = new QTextEdit(PCSCPanel);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    ReaderListBox = new QListWidget(PCSCPanel);
    ReaderListBox->setObjectName(QStringLiteral("ReaderListBox"));
    ReaderListBox->setMaximumHeight(90);
    pcsc->addWidget(RichEdit1, 1);
    pcsc->addWidget(ReaderListBox);
    right->addWidget(PCSCPanel, 1);

    SchBtnPanel = new QWidget(SchBasePanel);
    SchBtnPanel->setObjectName(QStringLiteral("SchBtnPanel"));
    auto *selectGrid = new QGridLayout(SchBtnPanel);
    selectGrid->setObjectName(QStringLiteral("GridPanel3"));
    selectGrid->setContentsMargins(0, 0, 0, 0);
    const QString selectCaptions[5] = {QStringLiteral("予定"), QStringLiteral("打刻"), QStringLiteral("登録"),
        QStringLiteral("端末"), QStringLiteral("24超")};
    // The tags run from 5 to 9. The third button, tag 7, chooses a mode as the punch buttons do
    // and so goes to DakokuBtn1Click; the others switch a panel or a flag in SelectBtn1Click.
    for (int i = 0; i < 5; ++i) {
        SelectBtn[i]
            = makeButton(QStringLiteral("SelectBtn%1").arg(i + 1), selectCaptions[i], i + 5, SelectColor, SchBtnPanel);
        selectGrid->addWidget(SelectBtn[i], 0, i);
        selectGrid->setColumnStretch(i, 1);
        if (i == 2)
            connect(SelectBtn[i], &TPanelBtn::clicked, this, [this, i] { DakokuBtn1Click(SelectBtn[i]); });
        else
            connect(SelectBtn[i], &TPanelBtn::clicked, this, [this, i] { SelectBtn1Click(SelectBtn[i]); });
    }
    right->addWidget(SchBtnPanel);
    main->addWidget(SchBasePanel, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfmTimeClock::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(200);
    connect(Timer2, &QTimer::timeout, this, &TfmTimeClock::Timer2Timer);
    // No interval is set here; Timer2Timer gives it with each start.
    m_standTimer = new QTimer(this);
    m_standTimer->setSingleShot(true);
    connect(m_standTimer, &QTimer::timeout, this, [this] {
        // The message has stood its time: the line empties and the next
        // pending message may follow.
        CommentPanel->clear();
        Timer2->start();
    });
    m_retryTimer = new QTimer(this);
    m_retryTimer->setInterval(5000);
    connect(m_retryTimer, &QTimer::timeout, this, &TfmTimeClock::probeServer);
    // Shared with the question running in the pool. The worker holds its own reference, so the
    // mailbox outlives the terminal when the answer comes late.
    m_probeMailbox = std::make_shared<TServerProbeMailbox>();
    m_probeMailbox->receiver = this;
}

void TfmTimeClock::setServerRetryInterval(int ms)
{
    m_retryTimer->setInterval(ms);
}

void TfmTimeClock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the window is shown again, but the terminal is prepared only
    // on the first one.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfmTimeClock::FormShow()
{
    const QDateTime now = Clock::now();
    DatePanel->setText(dateCaption(now.date()));
    TimePanel->setText(timeCaption(now.time()));
    // Needs only the settings and the main window, so the screen is laid out even when the
    // database step below fails.
    SetUpScreen();
    try {
        PrepareTerminal();
    } catch (const std::exception &e) {
        QString server;
        // Only a lost server is waited for. After any other database error the screen is switched
        // off, and the early return leaves the retry timer stopped.
        if (!lostServer(e, server)) {
            ShowDatabaseError(e);
            setEnabledScreen(false);
            return;
        }
        // The terminal waits for the server on its own screen; the clock
        // and the message line go on.
        enterServerAway(server);
        // PrepareTerminal starts these two only near its end, which it did not reach. m_prepared
        // is still false too, so retryServer runs the whole preparation once the server is back.
        Timer1->start();
        Timer2->start();
    }
    // Watched from now on: a server gone is found without waiting for the
    // next punch.
    m_retryTimer->start();
    try {
        ClearEntry();
        setEnabledScreen(true);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        setEnabledScreen(false);
    }
}

void TfmTimeClock::setEnabledScreen(bool on)
{
    // The other widgets all sit below this panel, and Qt disables children together with their
    // parent.
    GadientPanel1->setEnabled(on);
}

void TfmTimeClock::SetUpScreen()
{
    const TColor border = IniSettings
        ? IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("BorderColor"), 12632256)
        : 12632256;
    GadientPanel1->setColor(BlendColor(150, clWhite, border));
    showPanel(SchedulePanel);
    if (fmAMain) {
        fmAMain->setPanelText(1, QString());
        if (fmAMain->ePrint)
            fmAMain->ePrint->setEnabled(false);
        // The header row follows the main window's check action; a checked action means it is
        // shown.
        if (fmAMain->eTimeClockColumnHeaders)
            m_timeRecorderView->setHeaderHidden(!fmAMain->eTimeClockColumnHeaders->isChecked());
    }
    ScheduleLabel->clear();
    SetKeypadLayout(telephoneLayout());
    ArrangeLayout();
}

// Everything that depends on the company settings and the database. It may be run again after a
// failure, since it only sets states and refills the list.
void TfmTimeClock::PrepareTerminal()
{
    const bool four = CurrentBasicInf.yondakoku;
    DakokuBtn[0]->setEnabled(true);
    DakokuBtn[1]->setEnabled(four);
    DakokuBtn[2]->setEnabled(four);
    DakokuBtn[3]->setEnabled(true);
    // The status text gives a span of 30 hours and a mark 6 hours after its start: with s = 5 the
    // three values are 5, 35 and 11.
    const int s = CurrentBasicInf.Starttime;
    if (fmAMain)
        fmAMain->setPanelText(0,
            QStringLiteral("時間範囲：") + HoursToText(s) + QStringLiteral("～") + HoursToText(s + 30)
                + QStringLiteral(" (*") + HoursToText(s + 6) + QStringLiteral(")"));
    // This call lets a database error through, so it comes before m_prepared is set.
    // showCalendarNote handles its own errors.
    fillEmployeeList();
    showCalendarNote();
    SetOver24(false);
    // Reached only when the employee list was read without an error; until then retryServer keeps
    // treating the terminal as not yet prepared.
    m_prepared = true;
    Timer1->start();
    Timer2->start();
    ArrangeLayout();
}

void TfmTimeClock::fillEmployeeList()
{
    // Emptied before the first return and before the query, so names from an earlier day cannot
    // stay behind when the new list cannot be read.
    DBLookupListBox1->clear();
    if (!dm1 || !dm1->tbEmployee)
        return;
    // Those who may punch now: up to and including their 退職日.
    TPunchWorkTime work;
    if (!workTimeNow(work))
        return;
    // Asked for the work date and not the calendar date, so after midnight the list can still be
    // that of the day before.
    for (const auto &[name, code] : EmployeesWorkingFrom(work.WorkDate.date())) {
        auto *item = new QListWidgetItem(name, DBLookupListBox1);
        // The row shows the name and carries the code, which is what goes into Edit1 and what
        // Edit1Exit compares.
        item->setData(Qt::UserRole, code);
    }
}

// Empties the entry for the next employee but leaves m_mode and the pending message alone. Callers
// rely on that: a message given just before this call is still in the pending slot and appears at
// Timer2's next tick. Only text already on the comment line is wiped.
void TfmTimeClock::ClearEntry()
{
    Edit1->clear();
    Edit2->clear();
    GadientPanel3->clear();
    CommentPanel->clear();
    m_refusalStands = false;
    DBLookupListBox1->setCurrentRow(-1);
    DBLookupListBox1->clearSelection();
    SetOver24(false);
    if (TenkeyPanel->isVisible() && Edit1->isEnabled())
        Edit1->setFocus();
}

void TfmTimeClock::SetOver24(bool on)
{
    // The flag and the button colour are changed together here, so the button shows the state that
    // is really in force.
    m_over24 = on;
    SelectBtn[4]->setColor(on ? ChosenColor : SelectColor);
}

void TfmTimeClock::showPanel(QWidget *panel)
{
    // Hides the others and shows the given one, so exactly one of the three is visible. The click
    // handlers test that visibility to know whether a panel is newly opened.
    for (QWidget *p : {SchedulePanel, TenkeyPanel, PCSCPanel})
        p->setVisible(p == panel);
}

void TfmTimeClock::SetKeypadLayout(bool telephone)
{
    // Only captions differ between the layouts; the buttons and their tags stay. "C" is the 11th
    // key here and the 10th in the telephone layout, and KeyBtn1Click must use the same positions
    // for its clear key.
    static const char *calculator[12] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "C", "Ent"};
    static const char *phone[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", "Ent"};
    const TColor fontColor = telephone ? clSilver : 7189988;
    for (int i = 0; i < 12; ++i) {
        KeyBtn[i]->setCaption(QString::fromLatin1(telephone ? phone[i] : calculator[i]));
        KeyBtn[i]->setFontColor(fontColor);
    }
    for (QLabel *l : CaptionLabels)
        setLabelColors(l, 3355443, fontColor);
    setLabelColors(Shape2, fontColor, fontColor);
}

// Works sizes out from the current widget sizes, so it is run after each resize and after clicks
// that may change the panel. The std::max floors keep sizes usable while the window is very small
// or not yet laid out.
void TfmTimeClock::ArrangeLayout()
{
    const QSize size = GadientPanel1->size();
    // The same 30 pixels as the margins of the main layout. A panel 1200 wide and 800 high gives a
    // right side of (1200 - 60) / 3 = 380 and a clock of 740 * 0.45 = 333.
    const int b = 30;
    SchBasePanel->setFixedWidth(std::max(120, (size.width() - 2 * b) / 3));
    GadientPanel2->setFixedHeight(std::max(80, int(std::lround((size.height() - 2 * b) * 0.45))));
    GridPanel1->setFixedWidth(std::max(60, GadientPanel4->width() / 3));
    // The smaller ratio wins, so the time fits both ways. A label of 942 by 200 gives min(2.0,
    // 1.53) = 1.53 and a font of 122 pixels.
    const double s = std::max(0.2, std::min(TimePanel->width() / 471.0, TimePanel->height() / 131.0));
    QFont tf = TimePanel->font();
    tf.setPixelSize(std::max(8, int(std::lround(s * 80))));
    tf.setBold(true);
    TimePanel->setFont(tf);
    QFont vf = m_timeRecorderView->font();
    vf.setPointSize(std::max(6, int(std::lround(s * 10))));
    m_timeRecorderView->setFont(vf);
    // The design widths scaled with the window, but never narrower than the
    // texts the columns hold in the font they are drawn with: the font's
    // size is set in points and its own widths differ, so a scaled width
    // alone cut the date.
    const QFontMetrics metrics(vf);
    // Digits can differ in width in a proportional font, so the widest one stands for all and any
    // date or time fits.
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    // The space an item view leaves beside its text, on both sides, plus 2 pixels to spare. A
    // style margin of 2 gives 2 * 3 + 2 = 8.
    const int margins
        = 2 * (m_timeRecorderView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_timeRecorderView) + 1)
        + 2;
    // The least widths for name, date, time and kind. The date counts eight digits and two
    // slashes, the time four digits and a colon. The 0 leaves the name without a minimum, as its
    // length is not known.
    const int texts[4] = {0, 8 * digit + 2 * metrics.horizontalAdvance(QLatin1Char('/')),
        4 * digit + metrics.horizontalAdvance(QLatin1Char(':')), metrics.horizontalAdvance(QStringLiteral("出勤"))};
    const int widths[4] = {110, 86, 50, 50};
    for (int i = 0; i < 4; ++i)
        m_timeRecorderView->setColumnWidth(
            i, std::max(int(std::lround(s * widths[i])), texts[i] > 0 ? texts[i] + margins : 0));
    // Takes the height of a punch button so that both button rows look alike.
    SchBtnPanel->setFixedHeight(std::max(40, DakokuBtn[3]->height()));
}

void TfmTimeClock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ArrangeLayout();
}

void TfmTimeClock::DakokuBtn1Click(TPanelBtn *sender)
{
    // A standing refusal goes away as soon as someone presses something, so the next employee does
    // not take it for his own.
    employeeActs();
    // The four punch buttons and the register button act as one group: all go back to their own
    // colour before the pressed one is lit.
    for (TPanelBtn *b : DakokuBtn)
        b->setColor(ButtonColor);
    SelectBtn[2]->setColor(SelectColor);
    sender->setColor(ChosenColor);
    const int tag = tagOf(sender);
    if (tag >= 1 && tag <= 4) {
        m_mode = tag;
    } else if (tag == 7) {
        m_mode = 5;
        // The entry is cleared only when the keypad is newly opened. With it open already, a code
        // and password typed before pressing the button are kept for the card.
        if (!TenkeyPanel->isVisible()) {
            showPanel(TenkeyPanel);
            ClearEntry();
        }
    } else {
        m_mode = 0;
    }
    // Keypad presses go to the field that has the focus, so a click on a button must give it back.
    if (TenkeyPanel->isVisible() && Edit1->isEnabled())
        Edit1->setFocus();
    ArrangeLayout();
}

void TfmTimeClock::SelectBtn1Click(TPanelBtn *sender)
{
    employeeActs();
    switch (tagOf(sender)) {
    case 5:
        // Panels are switched only when another one is showing. Pressing the same button again
        // does not read the note again or, for the keypad, wipe a half-typed entry.
        if (!SchedulePanel->isVisible()) {
            showPanel(SchedulePanel);
            showCalendarNote();
        }
        break;
    case 6:
        if (!TenkeyPanel->isVisible()) {
            showPanel(TenkeyPanel);
            ClearEntry();
        }
        break;
    case 8:
        if (!PCSCPanel->isVisible())
            showPanel(PCSCPanel);
        break;
    case 9:
        // A switch and not a mode: it stays on beside the chosen punch until pressed again or
        // until ClearEntry turns it off.
        SetOver24(!m_over24);
        break;
    default:
        break;
    }
    ArrangeLayout();
}

bool TfmTimeClock::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::KeyPress) {
        employeeActs();
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter leads from the code to the password and from there to the same handler as the Ent
        // key. Returning true keeps the key from the line edit.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == Edit1) {
                Edit2->setFocus();
                PlayClickTone();
            } else {
                KeyBtn12Click();
            }
            return true;
        }
        // Arrow keys and others without text pass through, as do Backspace and Tab, which do carry
        // a control character and would fail the test below.
        const QString text = key->text();
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab
            || text.isEmpty())
            return false;
        // Only plain ASCII letters and digits are let in; one other character, a full-width digit
        // for instance, makes the whole key press vanish.
        for (const QChar c : text) {
            const ushort u = c.unicode();
            const bool allowed = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
            if (!allowed)
                return true;
        }
        return false;
    }
    // The name is looked up when the code field loses the focus, by whatever way. The event still
    // goes on, so the line edit can finish its own handling.
    if (watched == Edit1 && event->type() == QEvent::FocusOut)
        Edit1Exit();
    return QWidget::eventFilter(watched, event);
}

// Matches the typed code against the list and shows the name as a check for the employee. Without
// a match the name and selection are cleared but the code stays; whether it is valid is decided
// when it is used, not here.
void TfmTimeClock::Edit1Exit()
{
    const QString code = Edit1->text();
    for (int i = 0; i < DBLookupListBox1->count(); ++i) {
        QListWidgetItem *item = DBLookupListBox1->item(i);
        if (item->data(Qt::UserRole).toString() == code && !code.isEmpty()) {
            GadientPanel3->setText(item->text());
            DBLookupListBox1->setCurrentRow(i);
            return;
        }
    }
    GadientPanel3->clear();
    DBLookupListBox1->setCurrentRow(-1);
    DBLookupListBox1->clearSelection();
}

void TfmTimeClock::KeyBtn1Click(TPanelBtn *sender)
{
    employeeActs();
    const int tag = tagOf(sender);
    const bool telephone = telephoneLayout();
    // The tag of "C" in the layout shown: the 10th key for telephone, the 11th for calculator.
    const int clearKey = telephone ? 10 : 11;
    if (tag == clearKey) {
        ClearEntry();
        return;
    }
    // With neither field focused the press types nothing.
    QLineEdit *target = Edit1->hasFocus() ? Edit1 : (Edit2->hasFocus() ? Edit2 : nullptr);
    if (target)
        target->insert(sender->Caption());
}

void TfmTimeClock::KeyBtn12Click()
{
    employeeActs();
    // A first Ent after the code only moves on to the password. Once a password is there, Ent acts
    // even from the code field.
    if (Edit1->hasFocus() && Edit2->text().isEmpty()) {
        Edit2->setFocus();
        PlayClickTone();
        return;
    }
    if (m_mode >= 1 && m_mode <= 4) {
        // ClearEntry may follow at once, because a message from Punch waits in the pending slot
        // and is not wiped.
        Punch(KeypadSource, Edit1->text(), Edit2->text());
        ClearEntry();
    } else if (m_mode == 5) {
        // The entry stays as typed here: RegisterCard reads the code and password from the fields
        // when the card is held to the reader.
        ShowMessageText(QStringLiteral("カードをかざして下さい。"), MsgRed);
    } else {
        ShowMessageText(NeedModeText, MsgRed);
        ClearEntry();
    }
}

// A card in a punch mode goes the same way as a keypad entry; the card type and identifier take
// the places of the code and password, and CardSource tells Punch how to read them.
void TfmTimeClock::DispatchCard(const QString &cardType, const QString &uid)
{
    employeeActs();
    if (m_mode >= 1 && m_mode <= 4)
        Punch(CardSource, cardType, uid);
    else if (m_mode == 5)
        RegisterCard(cardType, uid);
}

void TfmTimeClock::ShowMessageText(const QString &text, TColor color)
{
    // There is one slot, so a second message before the next tick replaces the first. The tone
    // sounds at once, while the text waits for Timer2, up to 200 ms or until the message now
    // standing has had its time.
    m_pendingText = text;
    m_pendingColor = color;
    m_hasPending = true;
    if (color == MsgBlack)
        PlayClickTone();
    else if (color == MsgRed)
        PlayErrorTone();
    else if (color == MsgBlue)
        PlaySuccessTone();
}

void TfmTimeClock::Timer2Timer()
{
    if (!m_hasPending)
        return;
    // Otherwise a stand time still running for an earlier message could clear the new text too
    // soon.
    m_standTimer->stop();
    QPalette p = CommentPanel->palette();
    p.setColor(QPalette::WindowText, toQColor(m_pendingColor));
    CommentPanel->setPalette(p);
    CommentPanel->setText(m_pendingText);
    // A refusal stands until the next employee acts: an employee who turned
    // away at once must still find that the punch was not taken. A later
    // message replaces it at once.
    m_refusalStands = m_pendingColor == MsgRed;
    m_pendingText.clear();
    m_hasPending = false;
    // Timer2 keeps running for a refusal, which is how a later message can take its place.
    if (m_refusalStands)
        return;
    // Any other message stands its time; timers, never a nested event loop,
    // so no punch runs inside another.
    Timer2->stop();
    // When this ends, its handler empties the line and starts Timer2 again. A message arriving
    // meanwhile stays in the pending slot, so an ordinary message gets its full time.
    m_standTimer->start(m_messageStandMs);
}

void TfmTimeClock::employeeActs()
{
    // Only a refusal is cleared. Other messages end by their timer, and wiping them here would cut
    // them short.
    if (!m_refusalStands)
        return;
    m_refusalStands = false;
    CommentPanel->clear();
}

// For failures during an action: a lost server turns into the notice on the terminal, anything
// else into the usual error box.
void TfmTimeClock::reportFailure(const std::exception &e)
{
    if (!tellLostServer(e))
        ShowDatabaseError(e);
}

bool TfmTimeClock::tellLostServer(const std::exception &e)
{
    QString server;
    if (!lostServer(e, server))
        return false;
    // Switching to the away state is part of the test, so a caller that gets true has nothing more
    // to show.
    enterServerAway(server);
    return true;
}

void TfmTimeClock::enterServerAway(const QString &server)
{
    // Said on the terminal's own screen, never in a box: a box would come
    // back at every tick while the server is away and keep the manager from
    // the menu.
    ServerAwayPanel->setText(QStringLiteral("データベースサーバー '%1' と接続できません。打刻はできません。"
                                            "接続を試みています…")
                                 .arg(server));
    ServerAwayPanel->show();
    m_serverAway = true;
    // Started only when idle, because starting a running QTimer begins its interval again, and
    // repeated failures would keep pushing the next attempt back.
    if (!m_retryTimer->isActive())
        m_retryTimer->start();
}

// The question goes to a thread of the pool and waits there for a server
// that takes connections and answers nothing (a host that drops packets, a
// server whose processes hang) as long as the connection attempt allows:
// the clock, the message line and the buttons go on meanwhile. The question
// only asks whether the server is there; every statement, the reconnection
// included, stays on the GUI thread, which meets the server again only once
// it answered.
void TfmTimeClock::probeServer()
{
    // One question at a time. The timer may tick several times while a connection attempt hangs,
    // and each tick would otherwise occupy another pool thread. The flag is used only on the GUI
    // thread and so needs no lock.
    if (m_probing)
        return;
    // Prepared on the GUI thread; the worker gets this object and the mailbox and never touches
    // dm1 or the database connection.
    DbServerProbe probe = dm1 && dm1->dbDatabase1 ? serverProbeOf(*dm1->dbDatabase1) : DbServerProbe();
    if (!probe.answers) {
        // A folder is never away.
        if (m_serverAway)
            retryServer();
        return;
    }
    m_probing = true;
    QThreadPool::globalInstance()->start([probe = std::move(probe), mailbox = m_probeMailbox] {
        // Asked before the mutex is taken. A slow server then holds up only this thread, and
        // closing the terminal does not have to wait for it.
        const bool answers = probe.answers();
        std::lock_guard lock(mailbox->mutex);
        if (!mailbox->receiver)
            return;
        auto *clock = static_cast<TfmTimeClock *>(mailbox->receiver);
        const QString server = probe.server;
        // The call is queued with the terminal as its context, so it runs on the GUI thread, and
        // Qt drops it if the terminal is deleted before its turn.
        QMetaObject::invokeMethod(
            clock, [clock, answers, server] { clock->serverAnswered(answers, server); }, Qt::QueuedConnection);
    });
}

void TfmTimeClock::serverAnswered(bool answers, const QString &server)
{
    // Cleared before anything else, so the next tick can ask again whatever happens below. An
    // answer while the server was not away needs no action.
    m_probing = false;
    if (!answers)
        enterServerAway(server);
    else if (m_serverAway)
        retryServer();
}

void TfmTimeClock::abandonProbe()
{
    // Waits at most for a worker that is just posting its answer. A worker coming later finds no
    // receiver and ends quietly.
    std::lock_guard lock(m_probeMailbox->mutex);
    m_probeMailbox->receiver = nullptr;
}

void TfmTimeClock::retryServer()
{
    // A plain question first, now that the server answers: the connection
    // is made again or it is not. Until it is, nothing else is tried and
    // nothing is said beyond the screen.
    try {
        DbQuery probe(dm1->dbDatabase1);
        probe.setSqlText(QStringLiteral("SELECT COUNT(*) AS N FROM Employee1"));
        probe.open();
    } catch (const std::exception &e) {
        QString server;
        if (lostServer(e, server))
            enterServerAway(server);
        // Other errors end here too without a message. m_serverAway stays set, so the next
        // answered question tries again.
        return;
    }
    // Reset before the reading below, because showCalendarNote returns at once while the flag is
    // set and the note would stay empty.
    m_serverAway = false;
    ServerAwayPanel->hide();
    try {
        if (!m_prepared) {
            // The server was away when the terminal was first shown.
            PrepareTerminal();
            ClearEntry();
            return;
        }
        // Employees and the day's note may have changed meanwhile.
        fillEmployeeList();
        showCalendarNote();
    } catch (const std::exception &e) {
        // If the server is lost again during these reads, this brings the away state and its
        // notice back.
        reportFailure(e);
    }
}

// Put before work that needs the database: true means that a refusal has been given and the caller
// should stop. RegisterCard also calls it at its end, for a server lost on the way.
bool TfmTimeClock::refusedWhileAway()
{
    if (!m_serverAway)
        return false;
    ShowMessageText(QStringLiteral("データベースサーバーと接続できないため受け付けられません。"), MsgRed);
    return true;
}

void TfmTimeClock::Timer1Timer()
{
    const QDateTime now = Clock::now();
    DatePanel->setText(dateCaption(now.date()));
    TimePanel->setText(timeCaption(now.time()));
    // Passing false lets the note be reused, so a tick each second does not become a query each
    // second.
    if (SchedulePanel->isVisible())
        showCalendarNote(false);
}

void TfmTimeClock::showCalendarNote(bool fresh)
{
    if (m_serverAway)
        return;
    // With a Starttime of 5, a time of 5:59 still belongs to yesterday and 6:00 to today, since
    // the hour must be greater than the start hour.
    const QDateTime now = Clock::now();
    // Until the hour after the start hour the night still belongs to
    // yesterday's work day.
    const QDate day = now.time().hour() > CurrentBasicInf.Starttime ? now.date() : now.date().addDays(-1);
    // The note is kept for 60 seconds unless the work day changes or the caller asks for a fresh
    // one. The test now >= m_noteRead makes it read again after the clock has been set back; the
    // old time would otherwise lie in the future and hold the note too long.
    if (!fresh && day == m_noteDay && m_noteRead.isValid() && now >= m_noteRead && now < m_noteRead.addSecs(60))
        return;
    // Noted before the query, so a failed read counts as well and is not repeated at every tick.
    m_noteDay = day;
    m_noteRead = now;
    // Read here, without the shared look-up's error box: the clock's tick
    // must never raise a box, least of all one a tick later again.
    try {
        DbQuery note(dm1->dbDatabase1);
        note.setSqlText(QStringLiteral("SELECT Memo1 FROM Calendar WHERE Date = :D"));
        note.paramByName(QStringLiteral("D")).setValue(day);
        note.open();
        // A day without a calendar row shows an empty note.
        ScheduleLabel->setText(note.isEmpty() ? QString() : note.fieldByName(QStringLiteral("Memo1"))->asString());
    } catch (const std::exception &e) {
        ScheduleLabel->clear();
        QString server;
        if (lostServer(e, server))
            enterServerAway(server);
    }
}

void TfmTimeClock::RegisterCard(const QString &cardType, const QString &uid)
{
    if (refusedWhileAway())
        return;
    // A card identifier longer than the stored 8 bytes could never be told
    // apart once stored.
    if (uid.size() > 16) {
        ShowMessageText(QStringLiteral("カードを読み取りできませんでした。"), MsgRed);
        return;
    }
    // The refusals up to the try block return before the ClearEntry at the end, so what has been
    // typed stays and the employee can add what is missing.
    const QString code = Edit1->text();
    const QString password = Edit2->text();
    if (code.isEmpty()) {
        ShowMessageText(QStringLiteral("社員選択または社員ｺｰﾄﾞの入力が必要です。"), MsgRed);
        return;
    }
    if (password.isEmpty()) {
        ShowMessageText(QStringLiteral("パスワードの入力が必要です。"), MsgRed);
        return;
    }
    try {
        // A card only for one who may punch on this work day: up to and
        // including his 退職日, by the rule the punch follows.
        TPunchWorkTime work;
        if (!workTimeNow(work))
            throw EDatabaseError(QStringLiteral("打刻時刻を求められませんでした。"));
        // Two sources are used: this query works out from the work date whether he is still
        // employed, while the employee table below supplies password, name and card and is the one
        // written to.
        DbQuery working(dm1->dbDatabase1);
        working.setSqlText(QStringLiteral("SELECT LeavingDay, ") + workingColumn()
            + QStringLiteral(" FROM Employee1 WHERE Code = :C"));
        working.paramByName(QStringLiteral("C")).setValue(code);
        working.paramByName(QStringLiteral("W")).setValue(work.WorkDate.date());
        working.open();
        DbTable &employees = *dm1->tbEmployee;
        // Read again first, so a password or card changed on another PC counts. locate then makes
        // his row the current one, and the edit further down changes that row; nothing in between
        // may move it.
        employees.refresh();
        if (working.isEmpty() || !employees.locate(QStringLiteral("Code"), code)) {
            ShowMessageText(QStringLiteral("入力されたコードの社員が見つかりません。"), MsgRed);
        } else if (employees.fieldByName(QStringLiteral("UsrPassword"))->asString() != password) {
            ShowMessageText(QStringLiteral("パスワードが一致しません。"), MsgRed);
        } else if (working.fieldByName(QStringLiteral("Working"))->asInteger() == 0) {
            // Told only to one who knows his password, as the punch does.
            ShowMessageText(LeftEmployeeText(employees.fieldByName(QStringLiteral("Name"))->asString(),
                                working.fieldByName(QStringLiteral("LeavingDay"))->asDate(),
                                QStringLiteral("カードを登録できません。")),
                MsgRed);
        } else if (!employees.fieldByName(QStringLiteral("CardUID"))->asString().isEmpty()) {
            ShowMessageText(QStringLiteral("既にカードは登録済みです。"), MsgRed);
        } else {
            // Asked with a query of its own, which leaves the table on the employee's row. A
            // result of -1 means the count failed and was reported already, so neither branch
            // follows and the card is not stored.
            const int users = CountCardUsers(code, uid);
            if (users > 0) {
                ShowMessageText(QStringLiteral("このカードは他の社員で使用済みです。"), MsgRed);
            } else if (users == 0) {
                const QString name = employees.fieldByName(QStringLiteral("Name"))->asString();
                try {
                    // The card type, identifier and time of change are posted as one row change
                    // inside this transaction, and success is told only after the commit.
                    DbTransaction transaction(*dm1->dbDatabase1);
                    employees.edit();
                    employees.fieldByName(QStringLiteral("CardType"))->setAsString(cardType);
                    employees.fieldByName(QStringLiteral("CardUID"))->setAsString(uid);
                    employees.fieldByName(QStringLiteral("LastTime"))->setAsDateTime(Clock::now());
                    employees.post();
                    transaction.commit(true);
                    ShowMessageText(name + QStringLiteral("さんのカードを登録しました。"), MsgBlue);
                } catch (const std::exception &e) {
                    // A failure may leave the row in edit state. It is cancelled so that the next
                    // refresh or locate does not start with a half-made change.
                    if (employees.state() != DbState::Browse)
                        employees.cancel();
                    reportFailure(e);
                }
            }
        }
    } catch (const std::exception &e) {
        reportFailure(e);
    }
    // The entry is wiped after success and failure alike, so the password does not stay for the
    // next person. The message chosen above is still pending and appears afterwards.
    ClearEntry();
    // When the server was lost during the work, reportFailure only raised the notice; this adds
    // the refusal, so the employee learns that his card was not taken. With the server there it
    // does nothing.
    refusedWhileAway();
}

// Counts the other employees who hold this card; the employee's own row is left out. Returns -1
// after a failure it has reported, which callers must keep apart from 0, the only value that
// allows registering.
int TfmTimeClock::CountCardUsers(const QString &code, const QString &uid)
{
    try {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(QStringLiteral(
            "SELECT COUNT(CardUID) AS ACount FROM Employee1 WHERE Code <> :Code AND CardUID = :CardUID"));
        q.paramByName(QStringLiteral("Code")).setValue(code);
        q.paramByName(QStringLiteral("CardUID")).setValue(uid);
        q.open();
        return q.fieldByName(QStringLiteral("ACount"))->asInteger();
    } catch (const std::exception &e) {
        reportFailure(e);
        return -1;
    }
}

void TfmTimeClock::closeEvent(QCloseEvent *event)
{
    // Deletion comes only after this event, so the timers are stopped here to keep a tick from
    // working on a terminal that is already closed.
    Timer1->stop();
    Timer2->stop();
    m_standTimer->stop();
    m_retryTimer->stop();
    abandonProbe();
    // Gone for the program at once, before its deletion runs.
    if (fmTimeClock == this)
        fmTimeClock = nullptr;
    // Accepting the event lets the close go through, and WA_DeleteOnClose then deletes the
    // terminal.
    event->accept();
}

void registerTimeClock()
{
    // Hands the shell a way to create the terminal through its service interface alone, so this
    // has to run before the screen is first opened. The new terminal belongs to its owner widget
    // and also deletes itself when closed.
    attendanceScreens().createTimeClock
        = [](QWidget *owner) -> TfmTimeClockService * { return new TfmTimeClock(owner); };
}
