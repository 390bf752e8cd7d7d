/*
 * Recomputes the planned and actual times and wages stored in scheSpec for a period, and provides
 * the dialog that starts this. The free RecalculatePeriod goes day by day: it reads the day's rows
 * into memory, computes each one and writes it back, with one transaction a day. The dialog first
 * takes the edit lock on the planned shifts, then runs that function with a callback that moves
 * the gauge and looks for a cancel, and finally releases the lock and refreshes the shared table.
 * A cancel takes effect between days, so the days already committed stay recalculated. m_running
 * keeps a second start out while events are processed during the run.
 */
#include "attendance/uReCalcSalary.h"
#include "core/StaffQueries.h"

#include "controls/DateEntry.h"
#include "core/ActualTimes.h"
#include "core/DatabaseChecks.h"
#include "core/DayWage.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/PlannedTimes.h"
#include "core/PunchWages.h"
#include "core/Rounding.h"
#include "core/SlotList.h"
#include "core/WorkBandNotice.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/Locale.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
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

#include <vector>

namespace {

// One planned row of the day with what its recalculation needs.
struct DayRow
{
    // The key of the row: together with the day it selects the scheSpec row to update.
    QString code;
    QByteArray slotBytes;
    // False for a NULL worksch; the planned times and post ranges then keep their defaults, while
    // the punches are still evaluated.
    bool hasSlots = false;
    QString vacation;
    TPunches punches;
    bool holiday = false;
    TPayRates rates;
};

// The order is a contract: the UPDATE takes its placeholders from this list and recalculateRow
// binds its values by the same index. The static_assert there compares only the counts, so two
// swapped entries would compile and put values into the wrong columns.
const char *const writtenFields[]
    = {"StartTime", "EndTime", "BreakTime", "TotalTime", "Allo1Time", "Allo2Time", "Allo3Time", "Allo4Time", "StTime1",
        "EdTime1", "StTime2", "EdTime2", "Jikyu", "Nikyu", "Pay", "ComExp", "Adjust", "Wages", "KStartTime", "KEndTime",
        "KBreakTime", "KTotalTime", "KBreak1", "KBreak2", "KBreak3", "G1", "G2", "G3", "G4", "KAllo1Time", "KAllo2Time",
        "KAllo3Time", "KAllo4Time", "KABTime", "KJikyu", "KNikyu", "KPay", "KComExp", "KAdjust", "KWages"};

long double money(const DbDataSet &row, const char *field)
{
    return RoundDigits(4, row.fieldByName(QString::fromLatin1(field))->asFloat());
}

// Copies the whole day into memory and closes the query before the first update runs. The query
// object is reused for each day, with only the Days parameter changed.
std::vector<DayRow> readDay(DbQuery &query, const QDate &day)
{
    query.paramByName(QStringLiteral("Days")).setValue(day);
    query.open();
    std::vector<DayRow> rows;
    auto text = [&](const char *f) { return query.fieldByName(QString::fromLatin1(f))->asString(); };
    for (query.first(); !query.eof(); query.next()) {
        DayRow r;
        r.code = text("Code");
        const DbField *slotField = query.fieldByName(QStringLiteral("worksch"));
        r.hasSlots = !slotField->isNull();
        r.slotBytes = r.hasSlots ? slotField->asBytes() : QByteArray();
        r.vacation = text("Vacation");
        r.punches.InPunch = text("KSTime");
        r.punches.OutPunch = text("KETime");
        // KTime0 to KTime5 hold three breaks as pairs, the even number for going out and the odd
        // one for coming back.
        r.punches.Break1Out = text("KTime0");
        r.punches.Break1Back = text("KTime1");
        r.punches.Break2Out = text("KTime2");
        r.punches.Break2Back = text("KTime3");
        r.punches.Break3Out = text("KTime4");
        r.punches.Break3Back = text("KTime5");
        r.holiday = query.fieldByName(QStringLiteral("Holiday"))->asBoolean();
        r.rates.H1 = money(query, "Hourpay1");
        r.rates.H2 = money(query, "Hourpay2");
        r.rates.H3 = money(query, "Hourpay3");
        r.rates.H4 = money(query, "Hourpay4");
        r.rates.D = money(query, "Dailywag");
        r.rates.T = money(query, "ComExp");
        r.rates.A = money(query, "Adjustme");
        r.rates.G1 = money(query, "Hourpay11");
        r.rates.G2 = money(query, "Hourpay22");
        r.rates.G3 = money(query, "Hourpay33");
        r.rates.G4 = money(query, "Hourpay44");
        r.rates.D2 = money(query, "Dailywag2");
        r.rates.A2 = money(query, "Adjustme2");
        rows.push_back(std::move(r));
    }
    query.close();
    return rows;
}

bool twoShiftMode(DbDatabase &database)
{
    DbQuery q(&database);
    q.add(QStringLiteral("SELECT NikinFlg FROM BasicInf"));
    q.open();
    // Without a row in BasicInf the mode counts as off.
    return !q.isEmpty() && q.field(0)->asBoolean();
}

// Writes the row in every case: where there is no plan or no work, the default values replace what
// an earlier calculation left. The planned part comes first because its start and end feed the
// calculation of the actual times.
void recalculateRow(DbQuery &update, const DayRow &r, const QDate &day, bool twoShift, const TTwoShiftPosts &posts,
    const QDateTime &now)
{
    TPlannedDayTimes planned;
    TPostTimeRanges ranges;
    // Zeroed at the start, since a row without slots still passes its codes on to the slot list
    // below.
    TSlotCodes codes {};
    if (r.hasSlots) {
        codes = slotCodesFromBytes(r.slotBytes);
        CalcPlannedDayTimes(codes, CurrentBasicInf, planned);
        if (twoShift)
            ranges = GetPostTimeRanges(codes, posts.first, posts.second);
    }
    TDayWage plannedWage;
    // The planned wage is computed only for a day with planned time; otherwise the untouched
    // plannedWage is written.
    if (planned.Total > 0)
        CalcDayWage(CurrentBasicInf, r.holiday, planned.Class1, planned.Class2, planned.Class3, planned.Class4, r.rates,
            plannedWage);

    const QString slotList = slotCodesToSlotList(codes);
    TActualTimes actual;
    // When the calculation reports failure, whatever it had put into actual is thrown away, so no
    // partial result reaches the wage or the row.
    if (!CalcActualWorkTimes(
            CurrentBasicInf, r.holiday, slotList, planned.Start, planned.End, r.punches, r.vacation, actual))
        actual = TActualTimes();
    TDayWage actualWage;
    if (actual.WorkTotal > 0)
        CalcDayWage(CurrentBasicInf, r.holiday, actual.Class1, actual.Class2, actual.Class3, actual.Class4, r.rates,
            actualWage);

    // Must follow writtenFields entry by entry. The names do not always match: Late, EarlyLeave,
    // EarlyArrival and Overtime go to G1 to G4, Class1 to Class4 to KAllo1Time to KAllo4Time, and
    // AutoBreak to KABTime.
    const double values[]
        = {planned.Start, planned.End, planned.Break, planned.Total, planned.Class1, planned.Class2, planned.Class3,
            planned.Class4, ranges.StTime1, ranges.EdTime1, ranges.StTime2, ranges.EdTime2, plannedWage.Jikyu,
            plannedWage.Nikyu, plannedWage.Pay, plannedWage.ComExp, plannedWage.Adjust, plannedWage.Wages,
            double(actual.Start), double(actual.End), double(actual.BreakTotal), double(actual.WorkTotal),
            double(actual.Break1), double(actual.Break2), double(actual.Break3), double(actual.Late),
            double(actual.EarlyLeave), double(actual.EarlyArrival), double(actual.Overtime), double(actual.Class1),
            double(actual.Class2), double(actual.Class3), double(actual.Class4), double(actual.AutoBreak),
            actualWage.Jikyu, actualWage.Nikyu, actualWage.Pay, actualWage.ComExp, actualWage.Adjust, actualWage.Wages};
    static_assert(std::size(values) == std::size(writtenFields));
    for (size_t i = 0; i < std::size(writtenFields); ++i)
        update.params(int(i)).setValue(values[i]);
    // The remaining placeholders follow the field list: with its 40 fields, index 40 is LastTime,
    // 41 the date and 42 the code.
    const int n = int(std::size(writtenFields));
    update.params(n).setValue(now);
    update.params(n + 1).setValue(day);
    update.params(n + 2).setValue(r.code);
    update.execSql();
}

} // namespace

// Returns false only when beforeDay stops the run; database errors leave as exceptions. lastDone
// stays invalid until a first day is committed. beforeDay receives the day and its index from 0,
// and may be empty.
bool RecalculatePeriod(DbDatabase &database, const QDate &first, const QDate &last,
    const std::function<bool(const QDate &, int)> &beforeDay, QDate &lastDone)
{
    lastDone = QDate();
    // A period given backwards runs forwards over the same days.
    const QDate from = std::min(first, last);
    const QDate to = std::max(first, last);
    // The distance, not the number of days: from the 1st to the 3rd it is 2, and the loop below
    // includes both ends, so three days are done.
    const int days = int(from.daysTo(to));

    QString script;
    GetDayWageSql(script);
    DbQuery dayQuery(&database);
    dayQuery.setSqlText(script);

    // Values are bound by position, so the placeholders must stay in this order: the fields,
    // LastTime, then Date and Code of the condition.
    QStringList sets;
    for (const char *f : writtenFields)
        sets << QString::fromLatin1(f) + QStringLiteral("=?");
    sets << QStringLiteral("LastTime=?");
    DbQuery update(&database);
    // The CASE also turns an unknown result of the employment test into "not employed", where a
    // plain NOT would yield NULL and let the row be written. A row whose code has no Employee1
    // entry passes the NOT EXISTS and is updated.
    update.add(QStringLiteral("UPDATE scheSpec SET ") + sets.join(QStringLiteral(", ")));
    // A plan kept on a day after the employee's 退職日, as stored now, is
    // left as it is: neither shown nor counted, it is no day to write.
    update.add(QStringLiteral("WHERE Date=? AND Code=? AND NOT EXISTS (SELECT 1 FROM Employee1 E WHERE "
                              "E.Code=scheSpec.Code AND CASE WHEN %1 THEN 0 ELSE 1 END=1)")
                   .arg(EmployedOnDay(QStringLiteral("E"), QStringLiteral("scheSpec.Date"))));
    // Prepared once and executed for every row of every day with new values.
    update.prepare();

    // The two posts of the two-shift mode are read once for the run.
    const bool twoShift = twoShiftMode(database);
    const TTwoShiftPosts posts = twoShift ? GetTwoShiftPostTagNos() : TTwoShiftPosts {};

    for (int i = 0; i <= days; ++i) {
        const QDate day = from.addDays(i);
        // Asked before the day's transaction begins, so a stop leaves no day half written.
        if (beforeDay && !beforeDay(day, i))
            return false;
        DbTransaction transaction(database);
        const std::vector<DayRow> rows = readDay(dayQuery, day);
        // One time for the whole day: all its rows get the same LastTime.
        const QDateTime now = Clock::now();
        for (const DayRow &r : rows)
            recalculateRow(update, r, day, twoShift, posts, now);
        transaction.commit();
        // Set only after the commit, so it names a day whose results are stored.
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
    // Any change of either date updates m_first, m_last and the status bar together.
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
    // Shown only while a run is under way.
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
    // Called explicitly because setDate emits dateChanged only if the date really changes; a
    // picker already on today would leave the period unset.
    ShowPeriod();
    resize(440, 220);
}

TfmReCalcSalary::~TfmReCalcSalary() = default;

// Reloads the basic settings each time the dialog is shown, as the calculation and the work band
// notice both read CurrentBasicInf. The path label shows the session's database, or the directory
// of the open one when there is no main window.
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

// Takes the dates as entered, so m_first may lie after m_last; Btn_JikouClick puts them in order.
void TfmReCalcSalary::ShowPeriod()
{
    m_first = DateTimePicker1->date();
    m_last = DateTimePicker2->date();
    StatusBar1->showMessage(
        m_first.toString(shortDateFormat()) + QStringLiteral("～") + m_last.toString(shortDateFormat()));
}

// On false, m_refusalTold says whether the user has already seen the reason. It stays false when
// there is no data module or the lock failed for something other than another holder, and the
// caller then shows its general message.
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

// Does nothing when the lock is not held, so it can be called on every way out of a run. Posting
// the stamped row is what normally ends the lock.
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

// Needs dm1 and the lock from LockPlannedShifts, and releases that lock itself. It has the name of
// the free function it wraps, hence the leading :: on the inner call. False means a database
// error; a cancelled run returns true and is told apart by m_cancelRequested.
bool TfmReCalcSalary::RecalculatePeriod(const QDate &first, const QDate &last)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Gauge1->show();
    const int days = int(std::abs(first.daysTo(last)));
    // At least 1, because a QProgressBar whose minimum and maximum are both 0 shows a busy
    // indicator; a one-day period has a distance of 0.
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
                // Events are not processed before the first day, so a click on cancel is noticed
                // from the second day on. For three days the gauge has a maximum of 2 and stands
                // at 1 and 2 as the second and third day begin.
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
                // Painted at once, since control does not return to the event loop while the day
                // is computed.
                DateLabel->repaint();
                return true;
            },
            done);
        // Reached after a cancel too, but not after an exception, which leaves m_lastDone invalid.
        m_lastDone = done;
        Gauge1->setValue(Gauge1->maximum());
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        ok = false;
    }
    // Outside the try block, so the lock is given back after success, cancel and error alike.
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

// Order matters here: the period is taken over, notices are shown, the lock is taken, and only
// then does the run start. After a refused lock or a failed run the dialog stays open for another
// try; otherwise it closes as accepted, even after a cancel.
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
    // Cleared for each run, so a cancel from an earlier one cannot stop this one.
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
        // Seconds with two decimals: 1534 ms appear as "1.53".
        fmAMain->setPanelText(2, QString::number(timer.elapsed() / 1000.0, 'f', 2));
        // The result messages below appear only if this succeeds; without a main window connected
        // stays true and they appear anyway.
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
        // Looks only at days the run has reached: for the 1st to the 10th, cancelled before the
        // 5th, the check ends at the 4th.
        NoteUncoveredWageDays(
            WorkBandScreen::Recalculation, from, m_cancelRequested ? (m_lastDone.isValid() ? m_lastDone : from) : to);
    }
    done(QDialog::Accepted);
}

// During a run this only sets the flag, which the callback reads before the next day. The base
// class is named explicitly because the reject() of this class calls back here and would recurse
// without end.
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

// Ignoring the event keeps the window open until the run has stopped and Btn_JikouClick closes it.
// When idle, the base class goes on to reject().
void TfmReCalcSalary::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        m_cancelRequested = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
