// Saving the planned-shift screen: the marked rows of the daily and
// per-person views and the day's man-hour rows, written under the scheSpec
// edit lock in one transaction, and the positioning on a searched employee.
#include "shiftplan/uStSpec.h"

#include "controls/StrGridEx.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Rounding.h"
#include "core/SlotList.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shell/uSearch.h"
#include "shiftplan/StSpecRowOps.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QScopeGuard>

namespace {

const QStringList InsertShift = {
    QStringLiteral("INSERT INTO scheSpec ("),
    QStringLiteral("Date, Code, Shift, StartTime, EndTime, BreakTime, TotalTime,"),
    QStringLiteral("Allo1Time, Allo2Time, Allo3Time, Allo4Time, StTime1, EdTime1,"),
    QStringLiteral("StTime2, EdTime2, Wages, Nikyu, Jikyu, Pay, ComExp, Adjust,"),
    QStringLiteral("Note, NoteRGB, worksch, KStartTime, KEndTime, KBreakTime,"),
    QStringLiteral("KTotalTime, KAllo1Time, KAllo2Time, KAllo3Time, KAllo4Time,"),
    QStringLiteral("KWages, KNikyu, KJikyu, KPay, KComExp, KAdjust, Vacation,"),
    QStringLiteral("KBreak1, KBreak2, KBreak3, RecogFlg, G1, G2, G3, G4, LastTime)"),
    QStringLiteral("VALUES ("),
    QStringLiteral(":Date, :Code, :Shift, :StartTime, :EndTime, :BreakTime, :TotalTime,"),
    QStringLiteral(":Allo1Time, :Allo2Time, :Allo3Time, :Allo4Time, :StTime1, :EdTime1,"),
    QStringLiteral(":StTime2, :EdTime2, :Wages, :Nikyu, :Jikyu, :Pay, :ComExp, :Adjust,"),
    QStringLiteral(":Note, :NoteRGB, :worksch, :KStartTime, :KEndTime, :KBreakTime,"),
    QStringLiteral(":KTotalTime, :KAllo1Time, :KAllo2Time, :KAllo3Time, :KAllo4Time,"),
    QStringLiteral(":KWages, :KNikyu, :KJikyu, :KPay, :KComExp, :KAdjust, :Vacation,"),
    QStringLiteral(":KBreak1, :KBreak2, :KBreak3, :RecogFlg, :G1, :G2, :G3, :G4, :LastTime)"),
};

const QStringList InsertManHours = {
    QStringLiteral("INSERT INTO scheNinji ("),
    QStringLiteral("Dates, Section, AType,"),
    QStringLiteral("A01, A02, A03, A04, A05, A06, A07, A08, A09, A10,"),
    QStringLiteral("A11, A12, A13, A14, A15, A16, A17, A18, A19, A20,"),
    QStringLiteral("A21, A22, A23, A24, A25, A26, A27, A28, A29, A30,"),
    QStringLiteral("T01)"),
    QStringLiteral("VALUES ("),
    QStringLiteral(":Dates, :Section, :AType,"),
    QStringLiteral(":A01, :A02, :A03, :A04, :A05, :A06, :A07, :A08, :A09, :A10,"),
    QStringLiteral(":A11, :A12, :A13, :A14, :A15, :A16, :A17, :A18, :A19, :A20,"),
    QStringLiteral(":A21, :A22, :A23, :A24, :A25, :A26, :A27, :A28, :A29, :A30,"),
    QStringLiteral(":T01)"),
};

constexpr int ManHourHours = 30;

// A write the monthly writer refused after telling the user: the save
// fails without a second message.
class MonthCellsRefused : public ESaveReported
{
public:
    MonthCellsRefused() : ESaveReported(QStringLiteral("month cells not written")) { }
};

long double number(const QString &text)
{
    return textToExtendedDef(text);
}

double currency(const QString &text)
{
    return double(RoundDigits(4, textToExtendedDef(text)));
}

// The four statements of a save, prepared once and run per row.
struct DayWriter
{
    explicit DayWriter(DbDatabase *db) : deleteRow(db), insertRow(db), deleteManHours(db), insertManHours(db)
    {
        deleteRow.setSqlText(QStringLiteral("DELETE FROM scheSpec WHERE Date=:aDate AND Code=:aCode;"));
        insertRow.setSqlText(InsertShift.join(QLatin1Char('\n')));
        deleteManHours.setSqlText(
            QStringLiteral("DELETE FROM scheNinji WHERE Dates=:Dates AND Section=:Section AND AType=:AType;"));
        insertManHours.setSqlText(InsertManHours.join(QLatin1Char('\n')));
        for (DbQuery *q : {&deleteRow, &insertRow, &deleteManHours, &insertManHours})
            q->prepare();
    }

    void insert(const TMyData &d, const QDate &date, const QString &startTime, const QString &endTime)
    {
        DbQuery &q = insertRow;
        auto flt = [&q](const char *name, const QString &text) {
            q.paramByName(QString::fromLatin1(name)).setAsFloat(double(number(text)));
        };
        auto money = [&q](const char *name, const QString &text) {
            q.paramByName(QString::fromLatin1(name)).setAsCurrency(currency(text));
        };
        q.paramByName(QStringLiteral("Date")).setAsDate(date);
        q.paramByName(QStringLiteral("Code")).setAsString(d[TMyData::Code]);
        q.paramByName(QStringLiteral("Shift")).setAsString(d[TMyData::Shift]);
        flt("StartTime", startTime);
        flt("EndTime", endTime);
        flt("BreakTime", d[TMyData::BreakTime]);
        flt("TotalTime", d[TMyData::TotalTime]);
        // The time classes and the vacation stay empty where the row holds
        // them empty (a day without planned slots, a day without a time
        // card): the row is compared with its stored row as text, and a
        // saved row must compare equal.
        auto emptyOr = [&q](const QString &name, const QString &text, QVariant value) {
            q.paramByName(name).setValue(text.isEmpty() ? QVariant() : value);
        };
        for (int i = 0; i < 4; ++i) {
            const QString &allo = d.PlanTexts[size_t(TMyData::Allo1Time + i)];
            emptyOr(QStringLiteral("Allo%1Time").arg(i + 1), allo, double(number(allo)));
            q.paramByName(QStringLiteral("KAllo%1Time").arg(i + 1))
                .setAsFloat(double(number(d.PlanTexts[size_t(TMyData::KAllo1Time + i)])));
            q.paramByName(QStringLiteral("G%1").arg(i + 1))
                .setAsFloat(double(number(d.PlanTexts[size_t(TMyData::G1 + i)])));
        }
        flt("StTime1", d[TMyData::StTime1]);
        flt("EdTime1", d[TMyData::EdTime1]);
        flt("StTime2", d[TMyData::StTime2]);
        flt("EdTime2", d[TMyData::EdTime2]);
        money("Wages", d[TMyData::Wages]);
        money("Nikyu", d[TMyData::Nikyu]);
        money("Jikyu", d[TMyData::Jikyu]);
        money("Pay", d[TMyData::Pay]);
        money("ComExp", d[TMyData::ComExp]);
        money("Adjust", d[TMyData::Adjust]);
        q.paramByName(QStringLiteral("Note")).setAsString(d[TMyData::Note]);
        q.paramByName(QStringLiteral("NoteRGB")).setAsInteger(textToInt(d[TMyData::NoteRGB]));
        q.paramByName(QStringLiteral("worksch")).setAsBytes(StSpecRows::planBytes(d));
        flt("KStartTime", d[TMyData::KStartTime]);
        flt("KEndTime", d[TMyData::KEndTime]);
        flt("KBreakTime", d[TMyData::KBreakTime]);
        flt("KTotalTime", d[TMyData::KTotalTime]);
        money("KWages", d[TMyData::KWages]);
        money("KNikyu", d[TMyData::KNikyu]);
        money("KJikyu", d[TMyData::KJikyu]);
        money("KPay", d[TMyData::KPay]);
        money("KComExp", d[TMyData::KComExp]);
        money("KAdjust", d[TMyData::KAdjust]);
        emptyOr(QStringLiteral("Vacation"), d[TMyData::VacationClass], textToInt(d[TMyData::VacationClass]));
        for (int i = 0; i < 3; ++i)
            q.paramByName(QStringLiteral("KBreak%1").arg(i + 1))
                .setAsFloat(double(number(d.PlanTexts[size_t(TMyData::KBreak1 + i)])));
        q.paramByName(QStringLiteral("RecogFlg")).setAsBoolean(StSpecRows::isLocked(&d));
        q.paramByName(QStringLiteral("LastTime")).setAsDateTime(Clock::now());
        q.execSql();
    }

    DbQuery deleteRow;
    DbQuery insertRow;
    DbQuery deleteManHours;
    DbQuery insertManHours;
};

class SaveProgress
{
public:
    SaveProgress()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (fmAMain) {
            fmAMain->Gauge1->setValue(0);
            fmAMain->GaugePanel->show();
        }
    }
    ~SaveProgress()
    {
        if (fmAMain)
            fmAMain->GaugePanel->hide();
        QApplication::restoreOverrideCursor();
    }
    static void setMaximum(int n)
    {
        if (fmAMain)
            fmAMain->Gauge1->setMaximum(qMax(n, 1));
    }
    static void setValue(int n)
    {
        if (fmAMain)
            fmAMain->Gauge1->setValue(n);
    }
};

// Writes the marked rows and the day's man-hour rows; throws on the first
// failure (the caller's transaction then takes everything back).
void writeDayRows(TfmStSpec &s)
{
    DayWriter writer(dm1->dbDatabase1);
    const int rows = s.EditGrid1->RowCount();
    SaveProgress::setMaximum(rows - 1);
    for (int r = 0; r < rows; ++r) {
        SaveProgress::setValue(r);
        TMyData *d = s.rowData(r);
        if (!d || s.EditGrid1->Cells(4, r) != QStringLiteral("*"))
            continue;
        const QDate date = s.RowDate(r);
        if (!date.isValid())
            continue;
        (*d)[TMyData::Shift] = s.EditGrid1->Cells(2, r);
        (*d)[TMyData::TotalTime] = s.EditGrid3->Cells(3, r);
        (*d)[TMyData::Note] = s.EditGrid3->Cells(10, r);
        writer.deleteRow.paramByName(QStringLiteral("aDate")).setAsDate(date);
        writer.deleteRow.paramByName(QStringLiteral("aCode")).setAsString((*d)[TMyData::Code]);
        writer.deleteRow.execSql();
        if (s.RowHasContent(r))
            writer.insert(*d, date, s.EditGrid3->Cells(0, r), s.EditGrid3->Cells(1, r));
    }
    if (s.ViewMode() != 0)
        return;
    // The day's figures of the shown section: actual sales, actual visitors
    // and required staff. Their totals are summed from the hour cells, so a
    // save with the man-hour panel hidden (whose totals are then not
    // computed) keeps them, and quarter hours of staff are not cut off.
    // The day and section the figures were loaded with: a save asked for
    // on choosing another section runs before that one is loaded.
    const QDate day = s.LoadedDate();
    const QString section = s.LoadedSection();
    for (int type : {2, 4, 6}) {
        DbQuery &del = writer.deleteManHours;
        del.paramByName(QStringLiteral("Dates")).setAsDate(day);
        del.paramByName(QStringLiteral("Section")).setAsString(section);
        del.paramByName(QStringLiteral("AType")).setAsInteger(type);
        del.execSql();
        long double total = 0;
        std::array<double, ManHourHours> hours {};
        for (int h = 0; h < ManHourHours; ++h) {
            const long double v = number(s.NinjiGrid2->Cells(h, type));
            hours[size_t(h)] = double(v);
            total += v;
        }
        if (total <= 0)
            continue;
        DbQuery &ins = writer.insertManHours;
        ins.paramByName(QStringLiteral("Dates")).setAsDate(day);
        ins.paramByName(QStringLiteral("Section")).setAsString(section);
        ins.paramByName(QStringLiteral("AType")).setAsInteger(type);
        for (int h = 0; h < ManHourHours; ++h)
            ins.paramByName(QStringLiteral("A%1").arg(h + 1, 2, 10, QLatin1Char('0'))).setAsFloat(hours[size_t(h)]);
        ins.paramByName(QStringLiteral("T01")).setAsFloat(double(total));
        ins.execSql();
    }
}

bool anyRowMarked(const TfmStSpec &s)
{
    for (int r = 0; r < s.EditGrid1->RowCount(); ++r)
        if (s.EditGrid1->Cells(4, r) == QStringLiteral("*") && s.rowData(r))
            return true;
    return false;
}

} // namespace

bool TfmStSpec::RowHasContent(int row)
{
    const TMyData *d = rowData(row);
    if (!d)
        return false;
    // Actual hours and the lock belong to the day too: a cleared plan must
    // not take the punched times or the lock with it.
    return !(*d)[TMyData::Shift].isEmpty() || number((*d)[TMyData::TotalTime]) > 0
        || textToInt((*d)[TMyData::VacationClass]) > 0 || !(*d)[TMyData::Note].isEmpty()
        || number((*d)[TMyData::KTotalTime]) > 0 || StSpecRows::isLocked(d);
}

bool TfmStSpec::SaveDayRows()
{
    try {
        writeDayRows(*this);
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

bool TfmStSpec::SaveShifts()
{
    if (BusyFlag)
        return false;
    BusyGuard busy;
    QElapsedTimer timer;
    timer.start();
    SaveProgress progress;
    const bool daily = m_viewMode != 2;
    if (!dm1 || !dm1->tbTables || !HoldsEditLock(*dm1->tbTables)) {
        // Nothing was changed without the lock; marks without it cannot be
        // saved, and the lock routine below says so.
        if (!daily || !anyRowMarked(*this))
            return true;
    }
    TSaveUnderLockOptions options;
    const bool saved = SaveUnderEditLock(
        [this, daily] {
            if (!daily) {
                if (!SaveMonthCells())
                    throw MonthCellsRefused();
                return;
            }
            writeDayRows(*this);
        },
        options);
    if (!saved)
        return false;
    for (int v : {ViewIndex::WeekView, ViewIndex::MonthView})
        ViewFresh[size_t(v)] = false;
    for (int v = ViewIndex::SummaryFirstTab; v < ViewIndex::SummaryFirstTab + 7; ++v)
        ViewFresh[size_t(v)] = false;
    for (int v = ViewIndex::PlanActualFirstTab; v < ViewIndex::PlanActualFirstTab + 3; ++v)
        ViewFresh[size_t(v)] = false;
    if (!daily) {
        MonthCellsSaved();
    } else {
        for (int r = 0; r < EditGrid1->RowCount(); ++r)
            if (EditGrid1->Cells(4, r) == QStringLiteral("*"))
                EditGrid1->setCells(4, r, QString());
        StSpecRows::repaintRows(*this);
    }
    if (ShowElapsedTime && fmAMain)
        fmAMain->setPanelText(2, Delphi::floatToStr(static_cast<long double>(timer.elapsed()) / 1000));
    return true;
}

void TfmStSpec::SelectSearchedDailyRow()
{
    if (!rowData(0) || !fmSearch || !fmSearch->tbSearch || !fmSearch->tbSearch->isActive()
        || fmSearch->tbSearch->isEmpty())
        return;
    const QString code = fmSearch->tbSearch->fieldByName(QStringLiteral("Code"))->asString();
    for (int r = 0; r < EditGrid1->RowCount(); ++r) {
        const TMyData *d = rowData(r);
        if (d && (*d)[TMyData::Code] == code) {
            EditGrid1->FocusCell(2, r);
            if (EditGrid1->isEnabled() && EditGrid1->isVisible())
                EditGrid1->setFocus();
            return;
        }
    }
}
