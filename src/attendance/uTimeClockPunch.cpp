// Punching: who punches, on which work day, into which slot, and the write
// of the time-card row under the table's edit lock.
#include "attendance/uTimeClock.h"

#include "core/CalcTypes.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/SmallRoutines.h"
#include "core/StaffQueries.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"

#include <QLineEdit>
#include <QStringList>
#include <QTreeWidget>

namespace {

const char *const SlotColumns[8] = {"KSTime", "KTime0", "KTime1", "KTime2", "KTime3", "KTime4", "KTime5", "KETime"};
const QString TimeCardTable = QStringLiteral("scheCard");
} // namespace

QString TfmTimeClock::workingColumn()
{
    return EmployedOnDayColumn(QStringLiteral(":W"));
}

QString TfmTimeClock::PunchKindName(int mode)
{
    static const QStringList names
        = {QStringLiteral("出勤"), QStringLiteral("外出"), QStringLiteral("戻り"), QStringLiteral("退勤")};
    return names.value(qsizetype(mode) - 1);
}

bool TfmTimeClock::ApplyPunchToSlots(
    int mode, const QString &timeText, QString &kindText, QString &errorText, QString (&slotTexts)[8])
{
    errorText.clear();
    kindText = PunchKindName(mode);
    if (kindText.isEmpty())
        return false;
    TPunches punches;
    punches.InPunch = slotTexts[0];
    punches.Break1Out = slotTexts[1];
    punches.Break1Back = slotTexts[2];
    punches.Break2Out = slotTexts[3];
    punches.Break2Back = slotTexts[4];
    punches.Break3Out = slotTexts[5];
    punches.Break3Back = slotTexts[6];
    punches.OutPunch = slotTexts[7];
    QString latestKey;
    const int latest = GetLatestPunch(punches, latestKey);
    const QString r1 = QStringLiteral("既に出勤しています。");
    const QString r2 = QStringLiteral("時刻が超過しています。");
    const QString r3 = QStringLiteral("既に退勤しています。");
    // Target position (1-8) per mode and latest position 0-8; 0 refuses.
    static const int targets[4][9] = {
        {1, 0, 0, 0, 0, 0, 0, 0, 0}, // 出勤
        {2, 2, 4, 4, 6, 6, 0, 0, 0}, // 外出
        {3, 3, 3, 5, 5, 7, 7, 0, 0}, // 戻り
        {8, 8, 8, 8, 8, 8, 8, 8, 0}, // 退勤
    };
    const int l = std::clamp(latest, 0, 8);
    const int target = targets[mode - 1][l];
    if (target == 0) {
        if (mode == 1)
            errorText = r1;
        else if (l == 8)
            errorText = r3;
        else
            errorText = r2;
        return false;
    }
    slotTexts[target - 1] = timeText;
    return true;
}

bool TfmTimeClock::workTimeNow(TPunchWorkTime &work)
{
    DbTable &basic = *dm1->tbBasicInf;
    if (!basic.isActive())
        basic.open();
    const int startHour = basic.isEmpty() ? 8 : basic.fieldByName(QStringLiteral("Starttime"))->asInteger();
    return PunchToWorkTime(startHour, CurrentBasicInf.Later, m_over24, Clock::now(), work);
}

bool TfmTimeClock::Punch(PunchSource source, const QString &first, const QString &second)
{
    if (refusedWhileAway())
        return false;
    try {
        DbDatabase *db = dm1->dbDatabase1;
        // The work day the punch belongs to decides who may punch: an
        // employee punches up to and including his 退職日.
        const QDateTime now = Clock::now();
        TPunchWorkTime work;
        if (!workTimeNow(work))
            throw EDatabaseError(QStringLiteral("打刻時刻を求められませんでした。"));
        const QDate workDate = work.WorkDate.date();
        const QString punchText = work.DisplayText;

        QString code, name;
        // The employee is found whether or not he still works: one who left
        // is told so, with his 退職日, instead of not being found. A card
        // once of a retired employee and now of another finds the other.
        DbQuery who(db);
        if (source == CardSource) {
            who.setSqlText(QStringLiteral("SELECT Code, Name, LeavingDay, ") + workingColumn()
                + QStringLiteral(" FROM Employee1 WHERE CardType = :T AND CardUID = :U ORDER BY Working DESC, Code"));
            who.paramByName(QStringLiteral("T")).setValue(first);
            who.paramByName(QStringLiteral("U")).setValue(second);
        } else {
            DbTable &basic = *dm1->tbBasicInf;
            basic.refresh();
            if (!basic.fieldByName(QStringLiteral("Password"))->asString().isEmpty()
                && basic.fieldByName(QStringLiteral("Lock_07"))->asBoolean()) {
                ShowMessageText(QStringLiteral("パスワード打刻は許可されていません。"), MsgRed);
                return false;
            }
            if (first.isEmpty()) {
                ShowMessageText(QStringLiteral("社員選択または社員コードの入力が必要です。"), MsgRed);
                return false;
            }
            if (second.isEmpty()) {
                ShowMessageText(QStringLiteral("パスワードの入力が必要です。"), MsgRed);
                return false;
            }
            who.setSqlText(QStringLiteral("SELECT Code, Name, LeavingDay, ") + workingColumn()
                + QStringLiteral(" FROM Employee1 WHERE Code = :C AND UsrPassword = :P"));
            who.paramByName(QStringLiteral("C")).setValue(first);
            who.paramByName(QStringLiteral("P")).setValue(second);
        }
        who.paramByName(QStringLiteral("W")).setValue(workDate);
        who.open();
        if (who.isEmpty() || first.isEmpty() || second.isEmpty()) {
            ShowMessageText(QStringLiteral("一致する社員が見つかりません。"), MsgRed);
            return false;
        }
        code = who.fieldByName(QStringLiteral("Code"))->asString();
        name = who.fieldByName(QStringLiteral("Name"))->asString();
        if (who.fieldByName(QStringLiteral("Working"))->asInteger() == 0) {
            ShowMessageText(LeftEmployeeText(name, who.fieldByName(QStringLiteral("LeavingDay"))->asDate(),
                                QStringLiteral("打刻できません。")),
                MsgRed);
            return false;
        }

        DbQuery row(db);
        row.setSqlText(QStringLiteral("SELECT * FROM scheCard WHERE Date = :D AND Code = :C"));
        row.paramByName(QStringLiteral("D")).setValue(workDate);
        row.paramByName(QStringLiteral("C")).setValue(code);
        row.open();
        const bool existed = !row.isEmpty();
        QDateTime lastTime;
        QString slotTexts[8];
        if (existed) {
            lastTime = row.fieldByName(QStringLiteral("LastTime"))->asDateTime();
            if (lastTime.isValid() && now < lastTime.addMSecs(60000)) {
                ShowMessageText(QStringLiteral("連続打刻（60秒間）は禁止です。"), MsgRed);
                return false;
            }
            for (int i = 0; i < 8; ++i)
                slotTexts[i] = row.fieldByName(QString::fromLatin1(SlotColumns[i]))->asString();
        }
        QString kind, error;
        if (!ApplyPunchToSlots(m_mode, punchText, kind, error, slotTexts)) {
            if (!error.isEmpty())
                ShowMessageText(error, MsgRed);
            return false;
        }
        if (!WritePunch(m_mode, code, slotTexts, workDate, lastTime, existed)) {
            if (!refusedWhileAway())
                ShowMessageText(QStringLiteral("タイムカード使用中で打刻できません。"), MsgRed);
            return false;
        }
        // Only now, with the row committed, is the punch acknowledged.
        const QString ideographicSpace = QStringLiteral("　");
        ShowMessageText(name + ideographicSpace + workDate.toString(QStringLiteral("yyyy/MM/dd")) + ideographicSpace
                + punchText + ideographicSpace + kind,
            MsgBlue);
        addPunchLogRow(name, workDate, punchText, kind);
        return true;
    } catch (const std::exception &e) {
        reportFailure(e);
        refusedWhileAway();
    }
    return false;
}

void TfmTimeClock::addPunchLogRow(const QString &name, const QDate &workDate, const QString &text, const QString &kind)
{
    auto *item = new QTreeWidgetItem(m_timeRecorderView);
    item->setText(0, name);
    item->setText(1, workDate.toString(QStringLiteral("yyyy/MM/dd")));
    item->setText(2, text);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(3, kind);
    item->setTextAlignment(3, Qt::AlignCenter);
    m_timeRecorderView->setCurrentItem(item);
    m_timeRecorderView->scrollToItem(item);
    if (Edit1->isVisible() && Edit1->isEnabled())
        Edit1->setFocus();
}

// The punch's lock: the time-card table's lock row, without any dialog (a
// missing lock row is written again first). Another PC's lock is told on the
// message line, with its tone, and tried once more: another terminal holds
// it only for the moment of its own punch. A lock this PC
// already holds belongs to another screen's unsaved edits (the open time
// card): the punch's commit would end it, so the punch is refused.
bool TfmTimeClock::LockTimeCardTable()
{
    if (HoldsEditLock(*dm1->tbTables))
        return false;
    return LockTableQuietly(
        *dm1->tbTables, TimeCardTable, dm1->tbTimeCard,
        [this] { ShowMessageText(QStringLiteral("他のユーザーが編集中です。"), MsgRed); },
        [this](const std::exception &e) { return tellLostServer(e); });
}

// Writes through the held lock: the data, the lock row's stamp (the lock
// goes with the commit) and a flushed commit. Any failure rolls back and
// gives the lock back; a row changed by another PC (8708) is refused on the
// message line alone, without the error box.
bool TfmTimeClock::saveUnderTimeCardLock(const std::function<void()> &write)
{
    TSaveUnderLockOptions options;
    options.onFailure = TLockOnFailure::Release;
    options.onError = [this](const std::exception &e) { return tellLostServer(e); };
    options.onChanged = [] {
        try {
            if (dm1->tbTimeCard->isActive())
                dm1->tbTimeCard->refresh();
        } catch (const std::exception &) {
        }
    };
    const bool saved = SaveUnderEditLock(*dm1->tbTables, write, options);
    if (!saved) {
        try {
            if (m_cardRow && m_cardRow->isActive() && m_cardRow->state() != DbState::Browse)
                m_cardRow->cancel();
        } catch (const std::exception &) {
        }
    }
    return saved;
}

bool TfmTimeClock::WritePunch(int mode, const QString &code, const QString (&slotTexts)[8], const QDate &workDate,
    const QDateTime &readLastTime, bool rowExisted)
{
    if (!LockTimeCardTable())
        return false;
    const bool saved = saveUnderTimeCardLock([&] {
        if (!m_cardRow) {
            m_cardRow = std::make_unique<DbQuery>(dm1->dbDatabase1);
            m_cardRow->setRequestLive(true);
            m_cardRow->setSqlText(QStringLiteral("SELECT * FROM scheCard WHERE Date = :D AND Code = :C"));
        }
        DbQuery &row = *m_cardRow;
        row.close();
        row.paramByName(QStringLiteral("D")).setValue(workDate);
        row.paramByName(QStringLiteral("C")).setValue(code);
        row.open();
        // Another PC punched this card since it was read: its punch is not
        // written over.
        const bool exists = !row.isEmpty();
        if (exists != rowExisted
            || (exists && row.fieldByName(QStringLiteral("LastTime"))->asDateTime() != readLastTime))
            throw EEngineError(
                EngineErrors::RecordChanged, QStringLiteral("他のユーザーによって修正あるいは削除されました。"));
        if (exists) {
            row.edit();
        } else {
            row.insert();
            row.fieldByName(QStringLiteral("Date"))->setAsDate(workDate);
            row.fieldByName(QStringLiteral("Code"))->setAsString(code);
        }
        for (int i = 0; i < 8; ++i)
            row.fieldByName(QString::fromLatin1(SlotColumns[i]))->setAsString(slotTexts[i]);
        row.fieldByName(QStringLiteral("LastTime"))->setAsDateTime(Clock::now());
        row.fieldByName(QStringLiteral("ClockType"))->setAsString(QString::number(mode));
        row.fieldByName(QStringLiteral("flgSpec"))->setAsBoolean(true);
        row.post();
    });
    if (m_cardRow)
        m_cardRow->close();
    if (saved)
        InvalidateViews();
    return saved;
}
