#include "attendance/uReCalcSalary.h"

#include "controls/DateEntry.h"
#include "core/DatabaseChecks.h"
#include "core/DayRecalculation.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/WorkBandNotice.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/Locale.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

bool RecalculatePeriod(DbDatabase &database, const QDate &first, const QDate &last,
    const std::function<bool(const QDate &, int)> &beforeDay, QDate &lastDone)
{
    lastDone = QDate();
    // A period given backwards runs forwards over the same days.
    const QDate from = std::min(first, last);
    const QDate to = std::max(first, last);
    const int days = int(from.daysTo(to));

    TDayRecalculation recalculation(database);
    for (int i = 0; i <= days; ++i) {
        const QDate day = from.addDays(i);
        if (beforeDay && !beforeDay(day, i))
            return false;
        DbTransaction transaction(database);
        recalculation.recalculate(day);
        transaction.commit();
        lastDone = day;
    }
    return true;
}

// --- the dialog ---

TfmReCalcSalary::TfmReCalcSalary(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmReCalcSalary"));
    setWindowTitle(QStringLiteral("一括再計算"));
    QFont f(QStringLiteral("Meiryo UI"));
    f.setPixelSize(12);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    Label2 = new QLabel(
        QStringLiteral("一度に長い期間を処理すると時間が掛かりますので要注意！キャンセルで中断します。"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: red"));
    Label2->setWordWrap(true);
    layout->addWidget(Label2);

    auto *grid = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("データベース"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    dbdir = new QLabel(this);
    dbdir->setObjectName(QStringLiteral("dbdir"));
    dbdir->setFrameShape(QFrame::Panel);
    dbdir->setFrameShadow(QFrame::Sunken);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(dbdir, 0, 1, 1, 3);
    Label3 = new QLabel(QStringLiteral("計算期間"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    DateTimePicker1 = MakeDayEntry(QStringLiteral("DateTimePicker1"), this);
    DateTimePicker2 = MakeDayEntry(QStringLiteral("DateTimePicker2"), this);
    for (QDateEdit *picker : {DateTimePicker1, DateTimePicker2})
        connect(picker, &QDateEdit::dateChanged, this, [this] { ShowPeriod(); });
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(DateTimePicker1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("～"), this), 1, 2);
    grid->addWidget(DateTimePicker2, 1, 3);
    layout->addLayout(grid);

    DateLabel = new QLabel(this);
    DateLabel->setObjectName(QStringLiteral("DateLabel"));
    layout->addWidget(DateLabel);
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setTextVisible(false);
    Gauge1->hide();
    layout->addWidget(Gauge1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Btn_Jikou = new QPushButton(QStringLiteral("実行"), this);
    Btn_Jikou->setObjectName(QStringLiteral("Btn_Jikou"));
    Button3 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    connect(Btn_Jikou, &QPushButton::clicked, this, &TfmReCalcSalary::Btn_JikouClick);
    connect(Button3, &QPushButton::clicked, this, &TfmReCalcSalary::Button3Click);
    buttons->addWidget(Btn_Jikou);
    buttons->addWidget(Button3);
    layout->addLayout(buttons);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    // FormCreate: both days today.
    DateLabel->clear();
    DateTimePicker1->setDate(Clock::today());
    DateTimePicker2->setDate(Clock::today());
    ShowPeriod();
    resize(440, 220);
}

TfmReCalcSalary::~TfmReCalcSalary() = default;

void TfmReCalcSalary::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (fmAMain && fmAMain->SessionInfo.SessionType == 1)
        dbdir->setText(QStringLiteral("\\\\Remote\\") + fmAMain->SessionInfo.RemoteDatabase);
    else if (fmAMain)
        dbdir->setText(fmAMain->SessionInfo.LocalDatabase);
    else if (dm1 && dm1->dbDatabase1)
        dbdir->setText(dm1->dbDatabase1->directory());
    LoadBasicInf(CurrentBasicInf);
}

void TfmReCalcSalary::ShowPeriod()
{
    m_first = DateTimePicker1->date();
    m_last = DateTimePicker2->date();
    StatusBar1->showMessage(
        m_first.toString(shortDateFormat()) + QStringLiteral("～") + m_last.toString(shortDateFormat()));
}

bool TfmReCalcSalary::LockPlannedShifts()
{
    m_refusalTold = false;
    if (!dm1)
        return false;
    // The run reads the planned shifts it recomputes under the lock: another
    // PC's save made before is read with them, and only its edit in
    // progress refuses.
    bool held = false;
    if (LockTableQuietly(*dm1->tbTables, QStringLiteral("scheSpec"), dm1->tbSftSpec, [&held] { held = true; }))
        return true;
    if (held) {
        ShowLockHeldWarning();
        m_refusalTold = true;
    }
    return false;
}

void TfmReCalcSalary::releaseLock()
{
    if (!dm1 || !HoldsEditLock(*dm1->tbTables))
        return;
    try {
        StampLockRow(*dm1->tbTables);
        dm1->tbTables->post();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        // The stamp failed; the lock goes all the same.
        CancelEditLock();
    }
}

bool TfmReCalcSalary::RecalculatePeriod(const QDate &first, const QDate &last)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Gauge1->show();
    const int days = int(std::abs(first.daysTo(last)));
    Gauge1->setMaximum(std::max(days, 1));
    Gauge1->setValue(0);
    m_running = true;
    m_lastDone = QDate();
    bool ok = true;
    try {
        QDate done;
        ::RecalculatePeriod(
            *dm1->dbDatabase1, first, last,
            [this, &done](const QDate &day, int index) {
                if (index > 0) {
                    Gauge1->setValue(index);
                    // "キャンセル" takes effect between days.
                    QApplication::processEvents();
                }
                if (OnDay)
                    OnDay(day);
                if (m_cancelRequested)
                    return false;
                DateLabel->setText(day.toString(shortDateFormat()));
                DateLabel->repaint();
                return true;
            },
            done);
        m_lastDone = done;
        Gauge1->setValue(Gauge1->maximum());
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        ok = false;
    }
    releaseLock();
    // The shared components show the days written, also after an error.
    if (dm1->tbSftSpec->isActive() && dm1->tbSftSpec->state() == DbState::Browse) {
        try {
            dm1->tbSftSpec->refresh();
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
    }
    m_running = false;
    Gauge1->hide();
    QApplication::restoreOverrideCursor();
    return ok;
}

void TfmReCalcSalary::Btn_JikouClick()
{
    if (m_running)
        return;
    ShowPeriod();
    // Told before the lock is taken, so that no other PC waits on the box.
    NoteEmptyWorkBand(CurrentBasicInf, WorkBandScreen::Recalculation);
    if (!LockPlannedShifts()) {
        // One box says why: another PC's edit is told as such alone.
        if (!m_refusalTold)
            Dialogs::messageDlg(
                QStringLiteral("予定シフト使用中か実行権限がありません。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    m_cancelRequested = false;
    const QDate from = std::min(m_first, m_last);
    const QDate to = std::max(m_first, m_last);
    if (!RecalculatePeriod(from, to)) {
        Dialogs::messageDlg(QStringLiteral("再計算に失敗しました。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }
    hide();
    bool connected = true;
    if (fmAMain) {
        fmAMain->setPanelText(2, QString::number(timer.elapsed() / 1000.0, 'f', 2));
        connected = fmAMain->ConnectDatabase();
        DatabaseVerified = connected;
    }
    if (connected) {
        if (m_cancelRequested) {
            // The day before the one not begun; the first day when none was done.
            const QDate done = m_lastDone.isValid() ? m_lastDone : from;
            Dialogs::messageDlg(QStringLiteral("処理を中断しました。") + from.toString(shortDateFormat())
                    + QStringLiteral("～") + done.toString(shortDateFormat())
                    + QStringLiteral("までの再計算が完了しています。"),
                Dialogs::MsgType::Warning, Dialogs::mbOK);
        } else {
            Dialogs::messageDlg(QStringLiteral("再計算が完了しました。"), Dialogs::MsgType::Information, Dialogs::mbOK);
        }
        NoteUncoveredWageDays(
            WorkBandScreen::Recalculation, from, m_cancelRequested ? (m_lastDone.isValid() ? m_lastDone : from) : to);
    }
    done(QDialog::Accepted);
}

void TfmReCalcSalary::Button3Click()
{
    if (m_running)
        m_cancelRequested = true;
    else
        QDialog::reject();
}

void TfmReCalcSalary::reject()
{
    // Escape and the close box stop a run between days instead of leaving
    // it behind.
    Button3Click();
}

void TfmReCalcSalary::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        m_cancelRequested = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
