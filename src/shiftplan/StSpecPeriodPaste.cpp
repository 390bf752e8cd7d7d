// "指定日貼付": the registered regular schedule written straight into the
// planned shifts of every ticked weekday of a period, and the recomputation
// of the times and wages of each such day. Each day is one transaction: a
// day is either pasted and recomputed whole or left as it was.
#include "shiftplan/uStSpec.h"

#include "controls/StrGridEx.h"
#include "core/ActualTimes.h"
#include "core/DayRecalculation.h"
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

struct RegularRow
{
    QString code;
    QString shift;
    QByteArray slots120;
};

} // namespace

bool TfmStSpec::RecalcStoredDay(const QDate &date)
{
    try {
        DbDatabase &db = *dm1->dbDatabase1;
        std::unique_ptr<DbTransaction> own;
        if (!db.inTransaction())
            own = std::make_unique<DbTransaction>(db);
        TDayRecalculation(db).recalculate(date);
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
    const bool heldBefore = dm1 && dm1->tbTables && HoldsEditLock(*dm1->tbTables);
    if (!TakeEditLock())
        return;
    fmSpecSitei->FormShow();
    if (RunScreenModal(fmSpecSitei) != QDialog::Accepted) {
        // Nothing was pasted: a lock taken for the dialog goes back, so that
        // the other PCs may edit and leaving the screen asks nothing.
        if (!heldBefore)
            CancelEdits();
        return;
    }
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
