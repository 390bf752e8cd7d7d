// The computation of one row of the daily and per-person views: its planned
// times and wage from the painted slots, the two-shift post times, the
// actual side from the day's punches, and whether it now differs from its
// stored row (the change mark "*" and the edit lock).
#include "shiftplan/uStSpec.h"

#include "controls/StrGridEx.h"
#include "core/ActualTimes.h"
#include "core/BasicInfSource.h"
#include "core/DayWage.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/PlannedTimes.h"
#include "core/SlotList.h"
#include "core/TimeCalc.h"
#include "core/WorkBandNotice.h"
#include "core/udm1.h"
#include "platform/db/DbTable.h"

namespace {

// Row texts and normalised() share this one formatter; IsRowChanged compares texts, so equal
// values have to be written alike.
QString number(long double value)
{
    return extendedToText(value);
}

// A row text read as a number and written back, so that an empty text
// compares as "0".
QString normalised(const QString &text)
{
    return extendedToText(textToExtendedDef(text));
}

TPayRates ratesOf(const TMyData &d)
{
    auto v = [&d](TMyData::Emp e) { return textToExtendedDef(d[e]); };
    TPayRates r;
    r.H1 = v(TMyData::Hourpay1);
    // The enum names only the first of the four hourly rates; the others are reached by offset, so
    // these entries have to stay consecutive. An empty text counts as a rate of 0.
    r.H2 = textToExtendedDef(d.EmpTexts[TMyData::Hourpay1 + 1]);
    r.H3 = textToExtendedDef(d.EmpTexts[TMyData::Hourpay1 + 2]);
    r.H4 = textToExtendedDef(d.EmpTexts[TMyData::Hourpay1 + 3]);
    r.D = v(TMyData::Dailywag);
    r.T = v(TMyData::RateComExp);
    r.A = v(TMyData::Adjustme);
    r.G1 = v(TMyData::Hourpay11);
    r.G2 = v(TMyData::Hourpay22);
    r.G3 = v(TMyData::Hourpay33);
    r.G4 = v(TMyData::Hourpay44);
    r.D2 = v(TMyData::Dailywag2);
    r.A2 = v(TMyData::Adjustme2);
    return r;
}

} // namespace

// In view 0 all rows share the loaded date; otherwise column 0 of EditGrid1 holds the date as
// text. A blank or unreadable cell gives an invalid QDate, which callers have to test before using
// it as a key.
QDate TfmStSpec::RowDate(int row) const
{
    if (m_viewMode == 0)
        return m_loadedDate;
    const QString cell = EditGrid1->Cells(0, row);
    return IsDateString(cell) && !cell.isEmpty() ? DateStringToDate(cell) : QDate();
}

// The kind of day the screen shows comes from the calendar in view 0 and from the 休 mark in column
// 1 otherwise. It is only an input: WageDayIsHoliday gives the answer from it and the date.
bool TfmStSpec::RowWageHoliday(int row) const
{
    const bool shown
        = m_viewMode == 0 ? IsCalendarHoliday(m_loadedDate) : EditGrid1->Cells(1, row) == QStringLiteral("休");
    return WageDayIsHoliday(RowDate(row), shown);
}

// The order matters: the actual times read the planned start and end that CalcRowTimesAndWage puts
// into EditGrid3, and IsRowChanged compares the texts all these steps leave behind.
void TfmStSpec::RecalcRow(int row)
{
    if (!rowData(row))
        return;
    CalcRowTimesAndWage(row);
    if (BasicInfSource::NikinFlg())
        CalcRowPostTimes(row);
    CalcRowSummaryColumns(row);
    CalcRowActualTimes(row);
    if (IsRowChanged(row)) {
        // The mark is what writeDayRows looks for; a row without it is not written. Nothing here
        // takes the mark away again when the row returns to its stored state.
        EditGrid1->setCells(4, row, QStringLiteral("*"));
        TakeEditLock();
    }
}

// True when one of the row's thirteen rates is negative. Empty rates read as 0 and pass, and a row
// without a data object counts as having no bad rate.
bool TfmStSpec::RowHasBadRate(int row) const
{
    const TMyData *d = rowData(row);
    if (!d)
        return false;
    const TPayRates r = ratesOf(*d);
    for (long double amount : {r.H1, r.H2, r.H3, r.H4, r.D, r.T, r.A, r.G1, r.G2, r.G3, r.G4, r.D2, r.A2})
        if (amount < 0)
            return true;
    return false;
}

// Works from the painted codes in the cells of EditGrid2, not from PlanSlots, and writes its
// results twice: to columns 0 to 4 of EditGrid3 for display and to PlanTexts for comparing and
// saving.
void TfmStSpec::CalcRowTimesAndWage(int row)
{
    TMyData *d = rowData(row);
    if (!d)
        return;
    TSlotCodes codes {};
    for (int i = 0; i < SlotCount; ++i)
        codes[size_t(i)] = textToInt(EditGrid2->Cells(i, row));
    TPlannedDayTimes t;
    // Without planned times the texts become empty rather than "0". For the four time classes the
    // difference counts: they are saved as NULL when empty and compared as plain text.
    if (!CalcPlannedDayTimes(codes, CurrentBasicInf, t)) {
        for (int c = 0; c <= 4; ++c)
            EditGrid3->setCells(c, row, QString());
        // Covers entries 1 to 8. The post times in 9 to 12 are left alone because CalcRowPostTimes
        // sets or clears them itself.
        for (int e = TMyData::StartTime; e <= TMyData::Allo1Time + 3; ++e)
            d->PlanTexts[size_t(e)].clear();
        for (int e = TMyData::Wages; e <= TMyData::HasPlan; ++e)
            d->PlanTexts[size_t(e)].clear();
        return;
    }
    NoteEmptyWorkBand(CurrentBasicInf, WorkBandScreen::PlannedShifts);
    const bool holiday = RowWageHoliday(row);
    // Kept so that settleRowWages can compare it with the day's flag at saving and compute the
    // wages again if the two differ.
    d->WageHoliday = holiday;
    TDayWage wage;
    CalcDayWage(CurrentBasicInf, holiday, t.Class1, t.Class2, t.Class3, t.Class4, ratesOf(*d), wage);
    EditGrid3->setCells(0, row, number(t.Start));
    EditGrid3->setCells(1, row, number(t.End));
    // The cell shows t.Excluded while the BreakTime text takes t.Break, so this column cannot be
    // used to refill the stored break.
    EditGrid3->setCells(2, row, number(t.Excluded));
    EditGrid3->setCells(3, row, number(t.Total));
    EditGrid3->setCells(4, row, number(wage.Wages));
    (*d)[TMyData::StartTime] = number(t.Start);
    (*d)[TMyData::EndTime] = number(t.End);
    (*d)[TMyData::BreakTime] = number(t.Break);
    (*d)[TMyData::TotalTime] = number(t.Total);
    const double classes[] = {t.Class1, t.Class2, t.Class3, t.Class4};
    for (int i = 0; i < 4; ++i)
        d->PlanTexts[size_t(TMyData::Allo1Time + i)] = number(classes[i]);
    (*d)[TMyData::Wages] = number(wage.Wages);
    (*d)[TMyData::Nikyu] = number(wage.Nikyu);
    (*d)[TMyData::Jikyu] = number(wage.Jikyu);
    (*d)[TMyData::Pay] = number(wage.Pay);
    (*d)[TMyData::ComExp] = number(wage.ComExp);
    (*d)[TMyData::Adjust] = number(wage.Adjust);
    (*d)[TMyData::HasPlan] = QStringLiteral("1");
}

// Gives each of the two posts the span from its first to its last painted slot. Gaps between them
// are not deducted, and a post that is not painted gets empty times.
void TfmStSpec::CalcRowPostTimes(int row)
{
    TMyData *d = rowData(row);
    if (!d)
        return;
    // The two posts are palette rows 2 and 3 (the named posts come first in
    // the two-shift palette).
    const int posts[2] = {textToInt(WorkBtnPanel->Cells(2, 2), -1), textToInt(WorkBtnPanel->Cells(2, 3), -1)};
    // Slots are quarter hours counted from the start hour. With a start of 6, first = 8 and last =
    // 23, the times are (24 + 8) * 0.25 = 8 and (24 + 23) * 0.25 + 0.25 = 12; the added quarter
    // moves the end to the close of the last slot.
    const long double s = BasicInfSource::Starttime();
    const TMyData::Plan fields[2][2] = {{TMyData::StTime1, TMyData::EdTime1}, {TMyData::StTime2, TMyData::EdTime2}};
    for (int p = 0; p < 2; ++p) {
        int first = -1;
        int last = -1;
        for (int i = 0; i < SlotCount; ++i) {
            // The test for a positive code keeps a missing palette entry (-1) or a 0 from
            // matching, as otherwise unpainted slots with code 0 would count as work on that post.
            if (posts[p] > 0 && textToInt(EditGrid2->Cells(i, row)) == posts[p]) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        if (first < 0) {
            (*d)[fields[p][0]].clear();
            (*d)[fields[p][1]].clear();
            continue;
        }
        (*d)[fields[p][0]] = number((4 * s + first) * 0.25L);
        (*d)[fields[p][1]] = number((4 * s + last) * 0.25L + 0.25L);
    }
}

void TfmStSpec::CalcRowActualTimes(int row)
{
    TMyData *d = rowData(row);
    if (!d)
        return;
    // A vacation text, or equal in and out punches, means there is no actual work to compute. Two
    // empty punches are equal too, so a day without a time card also ends here, with its marks and
    // actual wages cleared.
    if (!(*d)[TMyData::Vacation].isEmpty() || (*d)[TMyData::KSTime] == (*d)[TMyData::KETime]) {
        for (int c = 6; c <= 9; ++c)
            EditGrid3->setCells(c, row, QString());
        for (int i = 0; i < SlotCount; ++i)
            d->ActualMarks[size_t(i)] = 0;
        for (TMyData::Plan e : {TMyData::KSTime, TMyData::KETime})
            (*d)[e].clear();
        for (int e = TMyData::KStartTime; e <= TMyData::KAdjust; ++e)
            d->PlanTexts[size_t(e)].clear();
        return;
    }
    // PlanSlots is read here but the grid cells in CalcRowTimesAndWage, so code that paints a row
    // has to keep both the same, as StSpecRows::setPlan does.
    TSlotCodes planned {};
    for (int i = 0; i < SlotCount; ++i)
        planned[size_t(i)] = d->PlanSlots[size_t(i)];
    TPunches punches;
    punches.InPunch = (*d)[TMyData::KSTime];
    punches.OutPunch = (*d)[TMyData::KETime];
    // KTime0 to KTime5 hold three breaks as out and back pairs: KTime2 goes to Break2Out and
    // KTime3 to Break2Back. The order of this array is that mapping.
    QString *breaks[] = {&punches.Break1Out, &punches.Break1Back, &punches.Break2Out, &punches.Break2Back,
        &punches.Break3Out, &punches.Break3Back};
    for (int i = 0; i < 6; ++i)
        *breaks[i] = d->PlanTexts[size_t(TMyData::KTime0 + i)];
    TActualTimes a;
    CalcActualWorkTimes(CurrentBasicInf, slotCodesToSlotList(planned), textToExtendedDef(EditGrid3->Cells(0, row)),
        textToExtendedDef(EditGrid3->Cells(1, row)), punches, a);
    // A zero start, end or break leaves its cell blank, while the row texts below still get the
    // number. The work total is shown even when it is 0.
    EditGrid3->setCells(6, row, FloatTextUnlessZero(a.Start, QString()));
    EditGrid3->setCells(7, row, FloatTextUnlessZero(a.End, QString()));
    EditGrid3->setCells(8, row, FloatTextUnlessZero(a.BreakTotal, QString()));
    EditGrid3->setCells(9, row, number(a.WorkTotal));
    (*d)[TMyData::KStartTime] = number(a.Start);
    (*d)[TMyData::KEndTime] = number(a.End);
    (*d)[TMyData::KBreakTime] = number(a.BreakTotal);
    (*d)[TMyData::KTotalTime] = number(a.WorkTotal);
    const long double classes[] = {a.Class1, a.Class2, a.Class3, a.Class4};
    for (int i = 0; i < 4; ++i)
        d->PlanTexts[size_t(TMyData::KAllo1Time + i)] = number(classes[i]);
    // This order decides the meaning of the saved columns: G1 is lateness, G2 leaving early, G3
    // arriving early and G4 overtime.
    const long double deviations[] = {a.Late, a.EarlyLeave, a.EarlyArrival, a.Overtime};
    for (int i = 0; i < 4; ++i)
        d->PlanTexts[size_t(TMyData::G1 + i)] = number(deviations[i]);
    (*d)[TMyData::VacationClass] = QString::number(VacationCode((*d)[TMyData::Vacation]));
    if (a.WorkTotal <= 0)
        return; // the previous marks and actual wage stay
    QString hours;
    // The marks change only if the actual range can be turned into slots; otherwise the row keeps
    // those it had.
    if (TimeRangeToSlotHours(CurrentBasicInf.Starttime, hours, a.Start, a.End))
        SetActualMarks(EditGrid2, SlotHoursToCodes(hours), row);
    NoteEmptyWorkBand(CurrentBasicInf, WorkBandScreen::PlannedShifts);
    const bool holiday = RowWageHoliday(row);
    // One flag stands for both the planned and the actual wages, which is why settleRowWages runs
    // both computations when the flag has to change.
    d->WageHoliday = holiday;
    TDayWage wage;
    CalcDayWage(CurrentBasicInf, holiday, a.Class1, a.Class2, a.Class3, a.Class4, ratesOf(*d), wage);
    (*d)[TMyData::KWages] = number(wage.Wages);
    (*d)[TMyData::KNikyu] = number(wage.Nikyu);
    (*d)[TMyData::KJikyu] = number(wage.Jikyu);
    (*d)[TMyData::KPay] = number(wage.Pay);
    (*d)[TMyData::KComExp] = number(wage.ComExp);
    (*d)[TMyData::KAdjust] = number(wage.Adjust);
}

// Takes the marks as comma text. An empty text clears the slots; a list shorter than the array
// leaves the remaining marks as they were, and items beyond the array are ignored.
void TfmStSpec::SetActualMarks(TStrGridEx *grid, const QString &marks, int row)
{
    TMyData *d = grid ? grid->objectAt<TMyData>(0, row) : nullptr;
    if (!d)
        return;
    if (marks.isEmpty()) {
        for (int i = 0; i < SlotCount; ++i)
            d->ActualMarks[size_t(i)] = 0;
        return;
    }
    const QStringList items = commaTextItems(marks);
    for (int i = 0; i < items.size() && i < TMyData::SlotArraySize; ++i)
        d->ActualMarks[size_t(i)] = quint8(textToInt(items.at(i)));
}

// Compares PlanSlots with the stored worksch codes. The lookup moves the cursor of tbSftSpec, so
// callers cannot rely on its position afterwards.
bool TfmStSpec::IsRowSlotsChanged(int row)
{
    const TMyData *d = rowData(row);
    if (!d)
        return false;
    DbTable *plans = dm1 ? dm1->tbSftSpec : nullptr;
    const QDate date = RowDate(row);
    if (plans && plans->isActive() && date.isValid()
        && plans->locate(QStringLiteral("Date;Code"), QVariantList {date, (*d)[TMyData::Code]})) {
        const DbField *field = plans->fieldByName(QStringLiteral("worksch"));
        TSlotCodes stored {};
        // A NULL worksch leaves all codes at 0, so it equals a row with nothing painted.
        if (!field->isNull())
            stored = slotCodesFromBytes(field->asBytes());
        for (int i = 0; i < SlotCount; ++i)
            if (stored[size_t(i)] != d->PlanSlots[size_t(i)])
                return true;
        return false;
    }
    // With no stored record to compare with, a single painted slot makes the row changed.
    for (int i = 0; i < SlotCount; ++i)
        if (d->PlanSlots[size_t(i)] != 0)
            return true;
    return false;
}

// Slots are compared first, then the other texts against the stored record. A row without a record
// is changed as soon as it holds something worth storing.
bool TfmStSpec::IsRowChanged(int row)
{
    const TMyData *d = rowData(row);
    if (!d)
        return false;
    if (IsRowSlotsChanged(row))
        return true;
    DbTable *plans = dm1 ? dm1->tbSftSpec : nullptr;
    const QDate date = RowDate(row);
    // Locates the record anew, since the field reads below take their values from wherever the
    // table's cursor stands.
    const bool stored = plans && plans->isActive() && date.isValid()
        && plans->locate(QStringLiteral("Date;Code"), QVariantList {date, (*d)[TMyData::Code]});
    if (stored) {
        auto field = [plans](const char *name) { return plans->fieldByName(QString::fromLatin1(name))->asString(); };
        if ((*d)[TMyData::Shift] != field("Shift"))
            return true;
        // The insert writes empty wages as 0, so the row's side is normalised: an empty text
        // becomes "0" and equals the stored 0. Without this a saved row without wages would be
        // marked again at once.
        if (normalised((*d)[TMyData::Wages]) != field("Wages"))
            return true;
        if ((*d)[TMyData::Note] != field("Note"))
            return true;
        // Compared without normalising because the insert keeps an empty class as NULL, which
        // reads back as an empty text.
        for (int i = 0; i < 4; ++i)
            if (d->PlanTexts[size_t(TMyData::Allo1Time + i)]
                != plans->fieldByName(QStringLiteral("Allo%1Time").arg(i + 1))->asString())
                return true;
        const std::pair<TMyData::Plan, const char *> posts[] = {{TMyData::StTime1, "StTime1"},
            {TMyData::EdTime1, "EdTime1"}, {TMyData::StTime2, "StTime2"}, {TMyData::EdTime2, "EdTime2"}};
        for (const auto &[entry, name] : posts)
            if (normalised((*d)[entry]) != field(name))
                return true;
        // The Vacation column stores the code from VacationClass, not the text in the row's
        // Vacation entry; like the time classes, it is saved as NULL when empty.
        if ((*d)[TMyData::VacationClass] != field("Vacation"))
            return true;
        const std::pair<TMyData::Plan, const char *> actual[]
            = {{TMyData::KStartTime, "KStartTime"}, {TMyData::KEndTime, "KEndTime"},
                {TMyData::KBreakTime, "KBreakTime"}, {TMyData::KTotalTime, "KTotalTime"}, {TMyData::KWages, "KWages"}};
        for (const auto &[entry, name] : actual)
            if (normalised((*d)[entry]) != field(name))
                return true;
        return false;
    }
    if (!(*d)[TMyData::Shift].isEmpty() || !(*d)[TMyData::Note].isEmpty()
        || textToExtendedDef((*d)[TMyData::Wages]) > 0)
        return true;
    // Figures count only above 0, so "0" texts left by a calculation do not turn an unstored row
    // into a changed one.
    for (TMyData::Plan e : {TMyData::StTime1, TMyData::EdTime1, TMyData::StTime2, TMyData::EdTime2, TMyData::KStartTime,
             TMyData::KEndTime, TMyData::KBreakTime, TMyData::KTotalTime, TMyData::KWages})
        if (textToExtendedDef((*d)[e]) > 0)
            return true;
    return textToExtendedDef((*d)[TMyData::VacationClass]) > 0;
}

bool TfmStSpec::TakeEditLock()
{
    // The changed lists are read before the lock is asked for; if that fails, no lock is taken and
    // the caller gets false.
    if (!dm1 || !dm1->tbTables || !ReadListsBeforeAChange())
        return false;
    TEditLockReactions reactions;
    reactions.screenTable = dm1->tbSftSpec;
    reactions.reloadScreen = [this] { ReadViewAgain(); };
    // The leading :: selects the free function; the bare name would find this member, which takes
    // no arguments.
    return ::TakeEditLock(QStringLiteral("scheSpec"), reactions);
}

bool TfmStSpec::ReadListsBeforeAChange()
{
    // Under a held lock the change is under way with the lists it began
    // with.
    if (dm1 && dm1->tbTables && HoldsEditLock(*dm1->tbTables))
        return true;
    // A failed read is reported here and returned as false, so no exception reaches TakeEditLock
    // or the row computation that called it.
    try {
        ReloadChangedLists();
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

void TfmStSpec::RefreshFromDatabase()
{
    // Before the rows, as at loading: what is read now is what the next
    // lock compares with.
    NoteLockBaseline(QStringLiteral("scheSpec"));
    try {
        // Another PC may have retired, added or moved an employee since the
        // rows were loaded: they are then read anew, so that no row offers a
        // day the database refuses and every stored employee is shown. The
        // per-person view reads its employees at every refresh.
        if (m_viewMode != 1 && StaffListChanged()) {
            LoadCurrentView();
        } else if (m_viewMode == 0) {
            RefreshDailyRows();
            LoadManHourGrid();
        } else if (m_viewMode == 1) {
            LoadPersonalRows();
            RecalcTotals();
        } else {
            // An employee still listed may have a new 退職日.
            m_monthEmployed = TEmployedDays();
            // Column 0 is not a day, so the range read runs from column 1 to the last column of
            // the month grid.
            m_monthEmployed.readDays(MonthColumnDate(1), MonthColumnDate(MonthGrid->ColCount() - 1));
            if (ReloadNeeded)
                ReloadMonthCells();
            else
                RestoreChangedMonthCells();
        }
        UpdateEditState();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    // Placed after the catch so that the grids are repainted even when reading failed partway and
    // left some rows already replaced.
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        g->viewport()->update();
}
