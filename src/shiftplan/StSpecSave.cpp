// Saving the planned-shift screen: the marked rows of the daily and
// per-person views and the day's man-hour rows, written under the scheSpec
// edit lock in one transaction, and the positioning on a searched employee.
#include "shiftplan/uStSpec.h"

#include "controls/StrGridEx.h"
#include "core/ClosingPeriods.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/Rounding.h"
#include "core/SlotList.h"
#include "core/WorkBandNotice.h"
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
#include <QHash>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSet>

#include <string_view>
#include <vector>

namespace {

// The columns a saved row writes, in the order of the insert's parameters.
constexpr std::string_view ShiftColumns[] = {"Date", "Code", "Shift", "StartTime", "EndTime", "BreakTime",
    "TotalTime", "Allo1Time", "Allo2Time", "Allo3Time", "Allo4Time", "StTime1", "EdTime1", "StTime2", "EdTime2",
    "Wages", "Nikyu", "Jikyu", "Pay", "ComExp", "Adjust", "Note", "NoteRGB", "worksch", "KStartTime", "KEndTime",
    "KBreakTime", "KTotalTime", "KAllo1Time", "KAllo2Time", "KAllo3Time", "KAllo4Time", "KWages", "KNikyu", "KJikyu",
    "KPay", "KComExp", "KAdjust", "Vacation", "KBreak1", "KBreak2", "KBreak3", "RecogFlg", "G1", "G2", "G3", "G4",
    "LastTime"};

// The insert's parameter of a column, found while compiling.
consteval int column(std::string_view name)
{
    for (size_t i = 0; i < std::size(ShiftColumns); ++i)
        if (ShiftColumns[i] == name)
            return int(i);
    throw "not a column of the saved row";
}

// The insert of a saved row with its parameters by position: a row binds
// some fifty of them, and positions need no search by name.
QString insertShiftSql()
{
    QStringList names;
    QStringList marks;
    for (std::string_view c : ShiftColumns) {
        names << QString::fromLatin1(c.data(), qsizetype(c.size()));
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO scheSpec (%1)\nVALUES (%2)")
        .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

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

} // namespace

// The four statements of a save, prepared at the first save and run per row.
struct TfmStSpec::DayWriter
{
    explicit DayWriter(DbDatabase *db) : deleteRow(db), insertRow(db), deleteManHours(db), insertManHours(db)
    {
        deleteRow.setSqlText(QStringLiteral("DELETE FROM scheSpec WHERE Date=? AND Code=?;"));
        insertRow.setSqlText(insertShiftSql());
        deleteManHours.setSqlText(
            QStringLiteral("DELETE FROM scheNinji WHERE Dates=:Dates AND Section=:Section AND AType=:AType;"));
        insertManHours.setSqlText(InsertManHours.join(QLatin1Char('\n')));
        for (DbQuery *q : {&deleteRow, &insertRow, &deleteManHours, &insertManHours})
            q->prepare();
    }

    void remove(const QDate &date, const QString &code)
    {
        deleteRow.params(0).setAsDate(date);
        deleteRow.params(1).setAsString(code);
        deleteRow.execSql();
    }

    // The insert's parameters, found at the start of each save (the
    // statement stays prepared through it): a row sets some fifty of them.
    void begin()
    {
        rowParams.clear();
        for (int i = 0; i < insertRow.paramCount(); ++i)
            rowParams.push_back(&insertRow.params(i));
    }

    DbParam &at(int param) { return *rowParams[size_t(param)]; }

    void insert(const TMyData &d, const QDate &date, const QString &startTime, const QString &endTime)
    {
        auto flt = [this](int param, const QString &text) { at(param).setAsFloat(double(number(text))); };
        auto money = [this](int param, const QString &text) { at(param).setAsCurrency(currency(text)); };
        at(column("Date")).setAsDate(date);
        at(column("Code")).setAsString(d[TMyData::Code]);
        at(column("Shift")).setAsString(d[TMyData::Shift]);
        flt(column("StartTime"), startTime);
        flt(column("EndTime"), endTime);
        flt(column("BreakTime"), d[TMyData::BreakTime]);
        flt(column("TotalTime"), d[TMyData::TotalTime]);
        // The time classes and the vacation stay empty where the row holds
        // them empty (a day without planned slots, a day without a time
        // card): the row is compared with its stored row as text, and a
        // saved row must compare equal.
        auto emptyOr = [this](int param, const QString &text, QVariant value) {
            at(param).setValue(text.isEmpty() ? QVariant() : value);
        };
        for (int i = 0; i < 4; ++i) {
            const QString &allo = d.PlanTexts[size_t(TMyData::Allo1Time + i)];
            emptyOr(column("Allo1Time") + i, allo, double(number(allo)));
            flt(column("KAllo1Time") + i, d.PlanTexts[size_t(TMyData::KAllo1Time + i)]);
            flt(column("G1") + i, d.PlanTexts[size_t(TMyData::G1 + i)]);
        }
        flt(column("StTime1"), d[TMyData::StTime1]);
        flt(column("EdTime1"), d[TMyData::EdTime1]);
        flt(column("StTime2"), d[TMyData::StTime2]);
        flt(column("EdTime2"), d[TMyData::EdTime2]);
        money(column("Wages"), d[TMyData::Wages]);
        money(column("Nikyu"), d[TMyData::Nikyu]);
        money(column("Jikyu"), d[TMyData::Jikyu]);
        money(column("Pay"), d[TMyData::Pay]);
        money(column("ComExp"), d[TMyData::ComExp]);
        money(column("Adjust"), d[TMyData::Adjust]);
        at(column("Note")).setAsString(d[TMyData::Note]);
        at(column("NoteRGB")).setAsInteger(textToInt(d[TMyData::NoteRGB]));
        at(column("worksch")).setAsBytes(StSpecRows::planBytes(d));
        flt(column("KStartTime"), d[TMyData::KStartTime]);
        flt(column("KEndTime"), d[TMyData::KEndTime]);
        flt(column("KBreakTime"), d[TMyData::KBreakTime]);
        flt(column("KTotalTime"), d[TMyData::KTotalTime]);
        money(column("KWages"), d[TMyData::KWages]);
        money(column("KNikyu"), d[TMyData::KNikyu]);
        money(column("KJikyu"), d[TMyData::KJikyu]);
        money(column("KPay"), d[TMyData::KPay]);
        money(column("KComExp"), d[TMyData::KComExp]);
        money(column("KAdjust"), d[TMyData::KAdjust]);
        emptyOr(column("Vacation"), d[TMyData::VacationClass], textToInt(d[TMyData::VacationClass]));
        for (int i = 0; i < 3; ++i)
            flt(column("KBreak1") + i, d.PlanTexts[size_t(TMyData::KBreak1 + i)]);
        at(column("RecogFlg")).setAsBoolean(StSpecRows::isLocked(&d));
        at(column("LastTime")).setAsDateTime(Clock::now());
        insertRow.execSql();
    }

    DbQuery deleteRow;
    DbQuery insertRow;
    DbQuery deleteManHours;
    DbQuery insertManHours;
    std::vector<DbParam *> rowParams;
};

TfmStSpec::DayWriter &TfmStSpec::dayWriter()
{
    if (!m_dayWriter)
        m_dayWriter = std::make_shared<DayWriter>(dm1->dbDatabase1);
    return *m_dayWriter;
}

namespace {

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

// A row whose wages the screen computed with a holiday flag that differs
// from the day's flag stored now (another PC saved the calendar meanwhile)
// has them computed again with the stored one, so that what is written and
// then shown is the wage of the day's kind. The flags stored are read once
// a day of the save (`stored`). True when it was.
bool settleRowWages(TfmStSpec &s, int row, const TMyData &d, QHash<QDate, bool> &stored)
{
    if (!d.WageHoliday)
        return false;
    const QDate day = s.RowDate(row);
    auto known = stored.constFind(day);
    if (known == stored.constEnd())
        known = stored.insert(day, s.RowWageHoliday(row));
    const bool holiday = *known;
    if (*d.WageHoliday == holiday)
        return false;
    // The per-person view shows each day's kind in its row.
    if (s.ViewMode() == 1)
        s.EditGrid1->setCells(1, row, holiday ? QStringLiteral("休") : QString());
    s.CalcRowTimesAndWage(row);
    s.CalcRowActualTimes(row);
    return true;
}

// Writes the marked rows and the day's man-hour rows; throws on the first
// failure (the caller's transaction then takes everything back). True when
// a row's wages were computed again for the day's kind as stored.
bool writeDayRows(TfmStSpec &s, TfmStSpec::DayWriter &writer)
{
    bool settled = false;
    QHash<QDate, bool> storedKinds;
    writer.begin();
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
        settled = settleRowWages(s, r, *d, storedKinds) || settled;
        (*d)[TMyData::Shift] = s.EditGrid1->Cells(2, r);
        (*d)[TMyData::TotalTime] = s.EditGrid3->Cells(3, r);
        (*d)[TMyData::Note] = s.EditGrid3->Cells(10, r);
        writer.remove(date, (*d)[TMyData::Code]);
        if (s.RowHasContent(r))
            writer.insert(*d, date, s.EditGrid3->Cells(0, r), s.EditGrid3->Cells(1, r));
    }
    if (s.ViewMode() != 0)
        return settled;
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
    return settled;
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
        writeDayRows(*this, dayWriter());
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
    // The month's changed cells get their wages while they are written:
    // an empty band is named before, outside the transaction.
    if (!daily)
        NoteEmptyWorkBand(CurrentBasicInf, WorkBandScreen::PlannedShifts);
    // The days written get their wages: those that no wage row covers are
    // named after the save.
    const WrittenDays written = DaysToWrite();
    TSaveUnderLockOptions options;
    bool settled = false;
    const bool saved = SaveUnderEditLock(
        [this, daily, &settled] {
            if (!daily) {
                if (!SaveMonthCells())
                    throw MonthCellsRefused();
                return;
            }
            settled = writeDayRows(*this, dayWriter());
        },
        options);
    m_saveRefused = !saved;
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
        // Wages written for a day's kind this PC had not read yet: the day
        // is shown with it from now on, and the totals with those wages.
        if (settled) {
            if (dm1->tbCalendar->isActive() && dm1->tbCalendar->state() == DbState::Browse
                && !dm1->tbCalendar->cachedUpdates())
                dm1->tbCalendar->refresh();
            RecalcTotals();
        }
        StSpecRows::repaintRows(*this);
    }
    NoteUncoveredWageDays(WorkBandScreen::PlannedShifts, written.first, written.last, written.codes);
    if (ShowElapsedTime && fmAMain)
        fmAMain->setPanelText(2, Delphi::floatToStr(static_cast<long double>(timer.elapsed()) / 1000));
    return true;
}

TfmStSpec::WrittenDays TfmStSpec::DaysToWrite() const
{
    WrittenDays days;
    QSet<QString> seen; // a day of some hundred rows: no search of the list per row
    const auto add = [&days, &seen](const QString &code, const QDate &day) {
        if (code.isEmpty() || !day.isValid())
            return;
        if (!seen.contains(code)) {
            seen.insert(code);
            days.codes << code;
        }
        days.first = days.first.isValid() ? std::min(days.first, day) : day;
        days.last = days.last.isValid() ? std::max(days.last, day) : day;
    };
    if (m_viewMode == 2) {
        for (int r = 2; r < MonthGrid->RowCount(); ++r)
            for (int c = 1; c < MonthGrid->ColCount(); ++c)
                if (const TObjSpecMonth *cell = monthCell(c, r); cell && cell->Changed)
                    add(MonthGrid->Cells(41, r), MonthColumnDate(c));
        return days;
    }
    for (int r = 0; r < EditGrid1->RowCount(); ++r)
        if (const TMyData *d = rowData(r); d && EditGrid1->Cells(4, r) == QStringLiteral("*"))
            add((*d)[TMyData::Code], RowDate(r));
    return days;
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
