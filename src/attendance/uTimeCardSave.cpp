// The time card's saving and cancelling, the paste of planned times and the
// import of pending punches into the planned shifts.
#include "attendance/uTimeCard.h"

#include "controls/StrGridEx.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/PunchWages.h"
#include "core/ShellHooks.h"
#include "core/SmallRoutines.h"
#include "core/TimeCalc.h"
#include "core/WorkBandNotice.h"
#include "core/WrittenDays.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/Locale.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shell/uProgBar.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>

namespace {

// Turns a row's date text back into a QDate. It parses with the same shortDateFormat() used for
// dates on screen; text that does not match gives an invalid date instead of an error.
QDate rowDateOf(const TStrGridEx *grid, int row)
{
    return QDate::fromString(grid->Cells(TfmTimeCard::ColDate, row), shortDateFormat());
}

// The hourglass for the length of a save or import, also on an exception.
class WaitCursor
{
public:
    // Qt keeps override cursors on a stack, so each construction needs its matching destruction,
    // and the hourglass of an inner run ends without ending an outer one.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A dataset in the middle of an edit or insert is left alone, because only the Browse state is
// refreshed. A failure is shown here and not passed on: WriteTimeCards calls this after its rows
// are committed, and a failed refresh must not look like a failed save.
void refreshBrowsing(DbDataSet *ds)
{
    if (ds && ds->isActive() && ds->state() == DbState::Browse) {
        try {
            ds->refresh();
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
    }
}

// The rows a committed run of the punches left pending: their punches
// cannot be read as times. One line each (the first few), for the message.
QString unreadablePunchLines()
{
    constexpr int shownRows = 10;
    QStringList lines;
    DbQuery q(dm1->dbDatabase1);
    q.add(QStringLiteral("SELECT A.Date, A.Code, E.Name FROM scheCard A"));
    // The outer join keeps a card whose code has no employee row. Its line then shows the date and
    // code with an empty name.
    q.add(QStringLiteral(" LEFT OUTER JOIN Employee1 E ON (A.Code=E.Code)"));
    q.add(QStringLiteral("WHERE A.flgSpec"));
    q.add(QStringLiteral("ORDER BY A.Date, A.Code"));
    q.open();
    int n = 0;
    // n goes on counting after the tenth row, so the last line can tell how many are left out: 13
    // rows give 10 lines and "ほか 3 件".
    for (q.first(); !q.eof(); q.next(), ++n)
        if (n < shownRows)
            lines << QStringLiteral("%1  %2  %3")
                         .arg(q.fieldByName(QStringLiteral("Date"))->asDate().toString(shortDateFormat()),
                             q.fieldByName(QStringLiteral("Code"))->asString(),
                             q.fieldByName(QStringLiteral("Name"))->asString());
    if (n > shownRows)
        lines << QStringLiteral("ほか %1 件").arg(n - shownRows);
    return lines.join(QLatin1Char('\n'));
}

// The days and codes of the rows waiting to be worked into the planned
// shifts.
QSet<std::pair<QDate, QString>> pendingRows()
{
    // A set, so that BitBtn1Click can subtract the rows still waiting after a run from those that
    // waited before it.
    QSet<std::pair<QDate, QString>> rows;
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(QStringLiteral("SELECT Date, Code FROM scheCard WHERE flgSpec"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        rows.insert({q.field(0)->asDate(), q.field(1)->asString()});
    return rows;
}

} // namespace

// Asks the database whether a card still waits and lets that alone decide whether BitBtn1 can be
// pressed. When the query fails, the error is shown and the answer is false, so the button goes
// off. Call it again after each step that may set or clear flgSpec.
bool TfmTimeCard::CountPending()
{
    bool pending = false;
    try {
        if (dm1 && dm1->dbDatabase1) {
            DbQuery tbSpecImport(dm1->dbDatabase1);
            tbSpecImport.add(QStringLiteral("select COUNT(*) AS ACount"));
            tbSpecImport.add(QStringLiteral("from scheCard A"));
            tbSpecImport.add(QStringLiteral("where flgspec"));
            tbSpecImport.open();
            pending = tbSpecImport.fieldByName(QStringLiteral("ACount"))->asInteger() > 0;
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    BitBtn1->setEnabled(pending);
    return pending;
}

bool TfmTimeCard::WriteTimeCards()
{
    // SaveTimeCards tests the lock before calling, so there a false from this method means that
    // the write itself failed.
    if (!dm1 || !HoldsEditLock(*dm1->tbTables))
        return false;
    const QString code = m_code;
    QList<int> written;
    auto write = [&] {
        DbQuery update(dm1->dbDatabase1), insert(dm1->dbDatabase1);
        update.add(QStringLiteral("UPDATE scheCard SET Vacation=:Vacation, KSTime=:KSTime, KETime=:KETime, "
                                  "KTime0=:KTime0, KTime1=:KTime1, KTime2=:KTime2, KTime3=:KTime3, KTime4=:KTime4, "
                                  "KTime5=:KTime5, Reason=:Reason, LastTime=:LastTime, flgSpec=TRUE"));
        update.add(QStringLiteral("WHERE Date=:Date AND Code=:Code"));
        insert.add(QStringLiteral("INSERT INTO scheCard (Date, Code, Vacation, KSTime, KETime, KTime0, KTime1, "
                                  "KTime2, KTime3, KTime4, KTime5, Reason, LastTime, flgSpec)"));
        insert.add(QStringLiteral("VALUES (:Date, :Code, :Vacation, :KSTime, :KETime, :KTime0, :KTime1, :KTime2, "
                                  ":KTime3, :KTime4, :KTime5, :Reason, :LastTime, TRUE)"));
        update.prepare();
        insert.prepare();
        // The order must follow the grid columns from ColIn on, as the names are matched by
        // position: i = 0 binds column 4 to KSTime, i = 1 column 5 to KETime, and i = 2 to 7 bind
        // columns 6 to 11 to KTime0 to KTime5.
        const char *const punches[] = {"KSTime", "KETime", "KTime0", "KTime1", "KTime2", "KTime3", "KTime4", "KTime5"};
        // Taken once, so all rows of one save carry the same LastTime.
        const QDateTime now = Clock::now();
        // Row 0 holds the headings; the days start at row 1.
        for (int r = 1; r < TimeCardGrid->RowCount(); ++r) {
            if (TimeCardGrid->Cells(ColMark, r) == QStringLiteral("*")) {
                auto bind = [&](DbQuery &q) {
                    q.paramByName(QStringLiteral("Date")).setValue(rowDateOf(TimeCardGrid, r));
                    q.paramByName(QStringLiteral("Code")).setValue(code);
                    q.paramByName(QStringLiteral("Vacation")).setValue(TimeCardGrid->Cells(ColLeave, r));
                    for (int i = 0; i < 8; ++i)
                        q.paramByName(QString::fromLatin1(punches[i])).setValue(TimeCardGrid->Cells(ColIn + i, r));
                    q.paramByName(QStringLiteral("Reason")).setValue(TimeCardGrid->Cells(ColReason, r));
                    q.paramByName(QStringLiteral("LastTime")).setValue(now);
                };
                // The update goes first and its row count tells whether the day already has a
                // card. An insert follows only when no row was hit, so no separate look-up is
                // needed.
                bind(update);
                update.execSql();
                // A day left with nothing in it gets no row; one it had is
                // emptied here and goes once its actual times are cleared.
                bool blank = true;
                for (int c = ColLeave; c <= ColReason && blank; ++c)
                    blank = TimeCardGrid->Cells(c, r).trimmed().isEmpty();
                if (update.rowsAffected() == 0 && !blank) {
                    bind(insert);
                    insert.execSql();
                }
                // The marks are not cleared here, because the transaction can still fail after
                // this row. The list is worked off once SaveUnderEditLock has succeeded.
                written << r;
            }
            if (fmAMain)
                fmAMain->Gauge1->setValue(r);
        }
    };
    TSaveUnderLockOptions options;
    options.onFailure = TLockOnFailure::Keep;
    if (!SaveUnderEditLock(write, options))
        return false;
    // Only a committed row is clean again.
    for (int r : written)
        TimeCardGrid->setCells(ColMark, r, QString());
    refreshBrowsing(dm1->tbTimeCard);
    TimeCardGrid->viewport()->update();
    return true;
}

bool TfmTimeCard::applyPendingAndNoteUncovered()
{
    // The days the run computes wages for: those of the cards waiting.
    QDate first, last;
    // The span has to be read before the run: rows that were worked in no longer count as pending,
    // and their days could not be found afterwards.
    const bool waiting = PendingPunchDays(first, last);
    const bool ran = ApplyPendingPunches();
    // The run's progress window goes before its notice, which it would cover.
    if (fmProgBar)
        fmProgBar->hide();
    if (ran && waiting)
        NoteUncoveredWageDays(WorkBandScreen::TimeCard, first, last);
    return ran;
}

bool TfmTimeCard::SaveTimeCards()
{
    // The cell still being typed in is settled first, since WriteTimeCards sees only the grid's
    // cells and marks.
    finishEditedCell();
    TimeCardGrid->HideEditor();
    finishEditedCell();
    QElapsedTimer timer;
    timer.start();
    WaitCursor wait;
    if (fmAMain) {
        // The maximum is kept at 1 or more because a QProgressBar whose minimum and maximum are
        // both 0 shows a busy animation. With 31 days RowCount is 32 and the bar ends at 31.
        fmAMain->Gauge1->setMaximum(std::max(TimeCardGrid->RowCount() - 1, 1));
        fmAMain->Gauge1->setValue(0);
        fmAMain->GaugePanel->show();
    }
    bool saved = false;
    try {
        // Without the lock nothing was changed: there is nothing to write.
        saved = !dm1 || !HoldsEditLock(*dm1->tbTables) || WriteTimeCards();
        if (saved) {
            // Asked of the whole table and not just of the rows written now, so cards left waiting
            // by earlier saves or other employees are worked in too, even when this save wrote
            // nothing.
            if (CountPending()) {
                NoteEmptyWorkBand(CurrentBasicInf, WorkBandScreen::TimeCard);
                // The run's result does not change what this method returns. The punches are
                // committed already, and rows the run leaves pending keep BitBtn1 enabled through
                // the CountPending below.
                applyPendingAndNoteUncovered();
            }
            CountPending();
            if (fmAMain)
                fmAMain->ePrint->setEnabled(false);
            InvalidateViews();
            if (ShowElapsedTime && fmAMain)
                fmAMain->setPanelText(2, QString::number(timer.elapsed() / 1000.0, 'f', 2));
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        saved = false;
    }
    if (fmAMain)
        fmAMain->GaugePanel->hide();
    return saved;
}

void TfmTimeCard::CancelEdits()
{
    TimeCardGrid->HideEditor();
    // Forgets the cell being edited instead of finishing it, so the typed text is dropped along
    // with the other changes.
    m_editRow = -1;
    if (dm1)
        CancelEditLock();
    try {
        ReadEmployeeAgain();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    if (fmAMain)
        fmAMain->ePrint->setEnabled(false);
}

void TfmTimeCard::Button1Click()
{
    if (BusyFlag || !hasEmployees())
        return;
    // Typing is finished and the lock taken before a cell is touched. Without the lock the paste
    // stops here with the grid unchanged.
    finishEditedCell();
    if (!TakeLock())
        return;
    TimeCardGrid->HideEditor();
    m_editRow = -1;
    try {
        DbQuery q(dm1->dbDatabase1);
        q.add(QStringLiteral("SELECT Date, StartTime, EndTime, TotalTime FROM scheSpec"));
        q.add(QStringLiteral("WHERE Code=:Code AND Date>=:SDate AND Date<=:EDate"));
        q.paramByName(QStringLiteral("Code")).setValue(m_code);
        q.paramByName(QStringLiteral("SDate")).setValue(shownPeriod().Start);
        q.paramByName(QStringLiteral("EDate")).setValue(shownPeriod().End);
        q.open();
        struct Plan
        {
            double start, end, total;
        };
        QMap<QDate, Plan> plans;
        // All plans are read before the first cell changes, so a failing query leaves the grid as
        // it was. QMap::insert replaces an equal key: if a date came twice, the later row would
        // count.
        for (q.first(); !q.eof(); q.next())
            plans.insert(q.fieldByName(QStringLiteral("Date"))->asDate(),
                {q.fieldByName(QStringLiteral("StartTime"))->asFloat(),
                    q.fieldByName(QStringLiteral("EndTime"))->asFloat(),
                    q.fieldByName(QStringLiteral("TotalTime"))->asFloat()});
        const bool later = CurrentBasicInf.Later;
        for (int r = 1; r < TimeCardGrid->RowCount(); ++r) {
            // A day after the 退職日 is not offered: it stays as it is.
            if (!offersDay(rowDateOf(TimeCardGrid, r)))
                continue;
            const auto it = plans.constFind(rowDateOf(TimeCardGrid, r));
            QString in, out;
            // A plan with a total of 0 counts as no plan. The hours pass through text with 15
            // significant digits, which hides binary rounding: 8.5 becomes "8.5", and 0.1 + 0.2
            // would become "0.3".
            if (it != plans.constEnd() && it->total > 0) {
                in = HoursTextToMarkedTime(QString::number(it->start, 'g', 15), later);
                out = HoursTextToMarkedTime(QString::number(it->end, 'g', 15), later);
            }
            // A day without a plan is emptied and saved so too: the save
            // writes what the grid shows.
            TimeCardGrid->setCells(ColIn, r, in);
            TimeCardGrid->setCells(ColOut, r, out);
            // The plan query brings only a start and an end, so the break punches of the old day
            // are emptied with it. Leave and reason are not touched.
            for (int c = ColFirstBreak; c <= ColLastBreak; ++c)
                TimeCardGrid->setCells(c, r, QString());
            // The mark makes WriteTimeCards pick the row up; nothing is stored until the user
            // saves.
            TimeCardGrid->setCells(ColMark, r, QStringLiteral("*"));
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    CountPending();
    TimeCardGrid->viewport()->update();
}

void TfmTimeCard::BitBtn1Click()
{
    if (BusyFlag)
        return;
    WaitCursor wait;
    NoteEmptyWorkBand(CurrentBasicInf, WorkBandScreen::TimeCard);
    if (fmProgBar)
        fmProgBar->show();
    try {
        // Taken before the run, to be compared with what is left after it.
        const QSet<std::pair<QDate, QString>> waiting = pendingRows();
        const bool ran = applyPendingAndNoteUncovered();
        const bool pending = CountPending();
        // What went in: the rows that waited and wait no more.
        TWrittenDays imported;
        // If A, B and C waited and only C still does, A and B are reported as imported. After a
        // run that was held off the list stays empty.
        if (ran)
            for (const auto &[day, code] : waiting - pendingRows())
                imported.add(day, code);
        const QString told = imported.isEmpty()
            ? QString()
            : QStringLiteral("打刻を予定シフトに取り込み、実績の時間と賃金を計算しました（%1）。").arg(imported.text());
        // pending and ran together choose the message. Rows left after a completed run have
        // unreadable punches and are listed; rows left because the run did not go through are put
        // down to the planned shifts being edited; with no row left, the imported days are told.
        if (pending && ran)
            // The run was not held off: what is left has punches that are no
            // times.
            Dialogs::messageDlg(QStringLiteral("打刻を時刻として読めない日があるため、[時刻丸め・賃金計算]が"
                                               "インポートできませんでした。打刻を直してから登録してください。\n")
                    + unreadablePunchLines() + (told.isEmpty() ? QString() : QStringLiteral("\n") + told),
                Dialogs::MsgType::Warning, Dialogs::mbOK);
        else if (pending)
            Dialogs::messageDlg(QStringLiteral("予定シフト編集中で[時刻丸め・賃金計算]がインポートできませんでした。"),
                Dialogs::MsgType::Warning, Dialogs::mbOK);
        else
            InvalidateViews();
        if (!pending)
            Dialogs::messageDlg(told.isEmpty() ? QStringLiteral("取り込む打刻はありませんでした。") : told,
                Dialogs::MsgType::Information, Dialogs::mbOK);
    } catch (const std::exception &e) {
        // An exception can come before applyPendingAndNoteUncovered has hidden the progress
        // window, which would then cover the error message.
        if (fmProgBar)
            fmProgBar->hide();
        ShowDatabaseError(e);
    }
}
