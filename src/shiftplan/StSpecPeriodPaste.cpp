// "指定日貼付": the registered regular schedule written straight into the
// planned shifts of every ticked weekday of a period, and the recomputation
// of the times and wages of each such day. Each day is one transaction: a
// day is either pasted and recomputed whole or left as it was.
#include "shiftplan/uStSpec.h"

#include "controls/StrGridEx.h"
#include "core/ActualTimes.h"
#include "core/DayWage.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/PlannedTimes.h"
#include "core/PunchWages.h"
#include "core/Rounding.h"
#include "core/SlotList.h"
#include "core/StaffQueries.h"
#include "core/WorkBandNotice.h"
#include "core/WrittenDays.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/DialogService.h"
#include "platform/Locale.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shiftplan/uSpecSitei.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QScopeGuard>

namespace {

const char *const RecalcFields[]
    = {"StartTime", "EndTime", "BreakTime", "TotalTime", "Allo1Time", "Allo2Time", "Allo3Time", "Allo4Time", "StTime1",
        "EdTime1", "StTime2", "EdTime2", "Jikyu", "Nikyu", "Pay", "ComExp", "Adjust", "Wages", "KStartTime", "KEndTime",
        "KBreakTime", "KTotalTime", "KBreak1", "KBreak2", "KBreak3", "G1", "G2", "G3", "G4", "KAllo1Time", "KAllo2Time",
        "KAllo3Time", "KAllo4Time", "KABTime", "KJikyu", "KNikyu", "KPay", "KComExp", "KAdjust", "KWages"};

struct RegularRow
{
    QString code;
    QString shift;
    QByteArray slots120;
};

struct StoredDayRow
{
    QString code;
    bool hasSlots = false;
    QByteArray slots120;
    TPunches punches;
    QString vacation;
    bool holiday = false;
    TPayRates rates;
};

bool twoShiftMode()
{
    DbTable *basic = dm1 ? dm1->tbBasicInf : nullptr;
    return basic && basic->isActive() && !basic->isEmpty()
        && basic->fieldByName(QStringLiteral("NikinFlg"))->asBoolean();
}

} // namespace

bool TfmStSpec::RecalcStoredDay(const QDate &date)
{
    try {
        DbDatabase &db = *dm1->dbDatabase1;
        std::unique_ptr<DbTransaction> own;
        if (!db.inTransaction())
            own = std::make_unique<DbTransaction>(db);
        QString script;
        GetDayWageSql(script);
        DbQuery day(&db);
        day.setObjectName(QStringLiteral("tbReCalc"));
        day.setSqlText(script);
        day.paramByName(QStringLiteral("Days")).setAsDate(date);
        day.open();
        std::vector<StoredDayRow> rows;
        auto text = [&day](const char *f) { return day.fieldByName(QString::fromLatin1(f))->asString(); };
        auto money = [&day](const char *f) -> long double {
            return RoundDigits(4, day.fieldByName(QString::fromLatin1(f))->asCurrency());
        };
        for (day.first(); !day.eof(); day.next()) {
            StoredDayRow r;
            r.code = text("Code");
            const DbField *slots120 = day.fieldByName(QStringLiteral("worksch"));
            r.hasSlots = !slots120->isNull();
            r.slots120 = r.hasSlots ? slots120->asBytes() : QByteArray();
            r.punches = {text("KSTime"), text("KETime"), text("KTime0"), text("KTime1"), text("KTime2"), text("KTime3"),
                text("KTime4"), text("KTime5")};
            r.vacation = text("Vacation");
            r.holiday = day.fieldByName(QStringLiteral("Holiday"))->asBoolean();
            r.rates.H1 = money("Hourpay1");
            r.rates.H2 = money("Hourpay2");
            r.rates.H3 = money("Hourpay3");
            r.rates.H4 = money("Hourpay4");
            r.rates.D = money("Dailywag");
            r.rates.T = money("ComExp");
            r.rates.A = money("Adjustme");
            r.rates.G1 = money("Hourpay11");
            r.rates.G2 = money("Hourpay22");
            r.rates.G3 = money("Hourpay33");
            r.rates.G4 = money("Hourpay44");
            r.rates.D2 = money("Dailywag2");
            r.rates.A2 = money("Adjustme2");
            rows.push_back(std::move(r));
        }
        day.close();

        QStringList sets;
        for (const char *f : RecalcFields)
            sets << QString::fromLatin1(f) + QStringLiteral("=?");
        sets << QStringLiteral("LastTime=?");
        DbQuery update(&db);
        update.add(QStringLiteral("UPDATE scheSpec SET ") + sets.join(QStringLiteral(", ")));
        update.add(QStringLiteral("WHERE Date=? AND Code=?"));
        update.prepare();
        const bool twoShift = twoShiftMode();
        const TTwoShiftPosts posts = twoShift ? GetTwoShiftPostTagNos() : TTwoShiftPosts {};
        const QDateTime now = Clock::now();
        for (const StoredDayRow &r : rows) {
            TPlannedDayTimes planned;
            TPostTimeRanges ranges;
            TSlotCodes codes {};
            if (r.hasSlots) {
                codes = slotCodesFromBytes(r.slots120);
                CalcPlannedDayTimes(codes, CurrentBasicInf, planned);
                if (twoShift)
                    ranges = GetPostTimeRanges(codes, posts.first, posts.second);
            }
            TDayWage plannedWage;
            if (planned.Total > 0)
                CalcDayWage(CurrentBasicInf, r.holiday, planned.Class1, planned.Class2, planned.Class3, planned.Class4,
                    r.rates, plannedWage);
            TActualTimes actual;
            if (!CalcActualWorkTimes(CurrentBasicInf, r.holiday, slotCodesToSlotList(codes), planned.Start, planned.End,
                    r.punches, r.vacation, actual))
                actual = TActualTimes();
            TDayWage actualWage;
            if (actual.WorkTotal > 0)
                CalcDayWage(CurrentBasicInf, r.holiday, actual.Class1, actual.Class2, actual.Class3, actual.Class4,
                    r.rates, actualWage);
            const double values[] = {planned.Start, planned.End, planned.Break, planned.Total, planned.Class1,
                planned.Class2, planned.Class3, planned.Class4, ranges.StTime1, ranges.EdTime1, ranges.StTime2,
                ranges.EdTime2, plannedWage.Jikyu, plannedWage.Nikyu, plannedWage.Pay, plannedWage.ComExp,
                plannedWage.Adjust, plannedWage.Wages, double(actual.Start), double(actual.End),
                double(actual.BreakTotal), double(actual.WorkTotal), double(actual.Break1), double(actual.Break2),
                double(actual.Break3), double(actual.Late), double(actual.EarlyLeave), double(actual.EarlyArrival),
                double(actual.Overtime), double(actual.Class1), double(actual.Class2), double(actual.Class3),
                double(actual.Class4), double(actual.AutoBreak), actualWage.Jikyu, actualWage.Nikyu, actualWage.Pay,
                actualWage.ComExp, actualWage.Adjust, actualWage.Wages};
            static_assert(std::size(values) == std::size(RecalcFields));
            for (size_t i = 0; i < std::size(values); ++i)
                update.params(int(i)).setValue(values[i]);
            const int n = int(std::size(values));
            update.params(n).setValue(now);
            update.params(n + 1).setValue(date);
            update.params(n + 2).setValue(r.code);
            update.execSql();
        }
        if (own)
            own->commit();
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

void TfmStSpec::PasteRegularScheduleToPeriod()
{
    if (m_viewMode != 0 || BusyFlag || m_editState < 3 || m_editState == 4 || !fmSpecSitei)
        return;
    // The paste ends by reloading the view, which would drop the shown day's
    // unsaved edits: they are registered or dropped by the user's choice
    // first, and Cancel keeps them and stops the paste.
    if (dm1 && dm1->tbTables && HoldsEditLock(*dm1->tbTables) && !confirmPendingEdits())
        return;
    if (!TakeEditLock())
        return;
    fmSpecSitei->FormShow();
    if (RunScreenModal(fmSpecSitei) != QDialog::Accepted)
        return;
    // Each pasted day gets its wages inside its transaction: an empty band
    // is named before the first.
    NoteEmptyWorkBand(CurrentBasicInf, WorkBandScreen::PlannedShifts);
    BusyGuard busy;
    QApplication::processEvents();
    // A period given backwards covers the same days, walked forwards.
    const QDate from = std::min(fmSpecSitei->DateTimePicker1->date(), fmSpecSitei->DateTimePicker2->date());
    const QDate to = std::max(fmSpecSitei->DateTimePicker1->date(), fmSpecSitei->DateTimePicker2->date());
    const int days = int(from.daysTo(to));
    const QSet<int> weekdays = fmSpecSitei->tickedWeekdays();
    QElapsedTimer timer;
    timer.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (fmAMain) {
        fmAMain->Gauge1->setMaximum(qMax(1, days));
        fmAMain->Gauge1->setValue(0);
        fmAMain->GaugePanel->show();
    }
    const auto restore = qScopeGuard([] {
        QApplication::restoreOverrideCursor();
        if (fmAMain)
            fmAMain->GaugePanel->hide();
    });

    DbDatabase &db = *dm1->dbDatabase1;
    // No plan for a day after an employee's 退職日; he is named at the end.
    TEmployedDays employed;
    std::vector<RegularRow> regular;
    TWrittenDays written;
    try {
        {
            DbQuery q(&db);
            q.setSqlText(QStringLiteral("SELECT Code, Shift, worksch FROM schePaste WHERE ShiftType = 5"));
            q.open();
            for (q.first(); !q.eof(); q.next()) {
                const DbField *slots120 = q.fieldByName(QStringLiteral("worksch"));
                QByteArray bytes = slots120->isNull() ? QByteArray() : slots120->asBytes();
                bytes = bytes.leftJustified(SlotCount, '\0', true);
                regular.push_back({q.fieldByName(QStringLiteral("Code"))->asString(),
                    q.fieldByName(QStringLiteral("Shift"))->asString(), bytes});
            }
        }
        DbQuery find(&db);
        find.setSqlText(QStringLiteral("SELECT RecogFlg FROM scheSpec WHERE Date=? AND Code=?"));
        DbQuery replace(&db);
        replace.setSqlText(QStringLiteral("UPDATE scheSpec SET Shift=?, worksch=? WHERE Date=? AND Code=?"));
        DbQuery insert(&db);
        insert.setSqlText(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, worksch) VALUES (?, ?, ?, ?)"));
        for (int d = 0; d <= days; ++d) {
            const QDate day = from.addDays(d);
            if (weekdays.contains(day.dayOfWeek())) {
                DbTransaction transaction(db);
                QStringList pasted;
                for (const RegularRow &row : regular) {
                    if (!employed.admit(row.code, day))
                        continue;
                    find.close();
                    find.params(0).setAsDate(day);
                    find.params(1).setAsString(row.code);
                    find.open();
                    if (!find.isEmpty()) {
                        if (find.field(0)->asBoolean())
                            continue;
                        replace.params(0).setAsString(row.shift);
                        replace.params(1).setAsBytes(row.slots120);
                        replace.params(2).setAsDate(day);
                        replace.params(3).setAsString(row.code);
                        replace.execSql();
                    } else {
                        insert.params(0).setAsDate(day);
                        insert.params(1).setAsString(row.code);
                        insert.params(2).setAsString(row.shift);
                        insert.params(3).setAsBytes(row.slots120);
                        insert.execSql();
                    }
                    pasted << row.code;
                }
                find.close();
                // A day whose recomputation fails stays as it was; the next
                // day is pasted.
                if (RecalcStoredDay(day)) {
                    transaction.commit();
                    for (const QString &code : std::as_const(pasted))
                        written.add(day, code);
                }
            }
            if (fmAMain)
                fmAMain->Gauge1->setValue(d);
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    // The stamp tells every other PC's stale view that the planned shifts
    // changed; then the view shows what was written.
    SaveUnderEditLock([] {});
    ReloadNeeded = true;
    RefreshFromDatabase();
    employed.tellLeftOut();
    NoteUncoveredWageDays(WorkBandScreen::PlannedShifts, from, to);
    if (ShowElapsedTime)
        setStatusPanel(2, Delphi::floatToStr(static_cast<long double>(timer.elapsed()) / 1000));
    const QString period = from.toString(shortDateFormat()) + QStringLiteral("～") + to.toString(shortDateFormat());
    QString told;
    if (!written.isEmpty())
        told = QStringLiteral("%1 に定時の勤務を貼り付けました（%2）。").arg(period, written.text());
    else if (regular.empty())
        told = QStringLiteral("定時登録された勤務がないため、貼り付けませんでした。"
                              "日別の表示で一日のシフトを作り、定時登録してから指定日貼付してください。");
    else
        told = QStringLiteral("%1 の選んだ曜日に貼り付けた勤務はありません。").arg(period);
    Dialogs::messageDlg(told, Dialogs::MsgType::Information, Dialogs::mbOK);
}
