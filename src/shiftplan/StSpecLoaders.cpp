// The planned-shift screen's look-ups and its daily and per-person loaders.
#include "shiftplan/uStSpec.h"

#include "controls/GridUtils.h"
#include "controls/StrGridEx.h"
#include "core/ActualTimes.h"
#include "core/BasicInfSource.h"
#include "core/ClosingPeriods.h"
#include "core/ColorUtils.h"
#include "core/DatabaseChecks.h"
#include "core/DayWage.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/MarkerLines.h"
#include "core/PlannedTimes.h"
#include "core/SlotList.h"
#include "core/StaffQueries.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/Codec.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shiftplan/StSpecDaysPicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>

namespace {

// Read on each call, and false when no settings object exists. The daily loaders then run no
// period query and leave the summary columns unfilled.
bool analysisOn()
{
    return IniSettings && IniSettings->readBool(QStringLiteral("Display"), QStringLiteral("Analysis"), false);
}

// A column the set lacks gives empty text instead of an error, so one reader can serve queries
// with different column lists. The price is that a misspelt name shows up as an empty cell and
// nothing else.
QString text(const DbDataSet &set, const char *name)
{
    DbField *f = set.findField(QString::fromLatin1(name));
    return f ? f->asString() : QString();
}

// A row's wished slots from a stored wish line; none when the field is NULL.
void readWishSlots(TMyData &d, const DbField *wish)
{
    // Cleared before the NULL test, so a row object that is read a second time loses its former
    // wish even when the new one is NULL.
    d.WishSlots.fill(0);
    // A null pointer counts as no wish too; ReadWishesNow passes one for a row that has no wish
    // record.
    if (!wish || wish->isNull())
        return;
    const TSlotCodes codes = slotCodesFromBytes(wish->asBytes());
    for (int i = 0; i < SlotCount; ++i)
        d.WishSlots[size_t(i)] = quint8(codes[size_t(i)]);
}

// The planned-shift columns in table order, as the day's copy holds them.
const QStringList &planColumns()
{
    // CopyDayPlanToMemory builds both its INSERT list and its SELECT list from this list, so
    // values and columns pair up by position. A column added here must exist in scheSpec and in
    // MemSpecCreate as well, or the copy fails.
    static const QStringList columns = {QStringLiteral("Date"), QStringLiteral("Code"), QStringLiteral("Shift"),
        QStringLiteral("StartTime"), QStringLiteral("EndTime"), QStringLiteral("BreakTime"),
        QStringLiteral("TotalTime"), QStringLiteral("Allo1Time"), QStringLiteral("Allo2Time"),
        QStringLiteral("Allo3Time"), QStringLiteral("Allo4Time"), QStringLiteral("StTime1"), QStringLiteral("EdTime1"),
        QStringLiteral("StTime2"), QStringLiteral("EdTime2"), QStringLiteral("Nikyu"), QStringLiteral("Jikyu"),
        QStringLiteral("Pay"), QStringLiteral("ComExp"), QStringLiteral("Adjust"), QStringLiteral("Wages"),
        QStringLiteral("Note"), QStringLiteral("NoteRGB"), QStringLiteral("Vacation"), QStringLiteral("KStartTime"),
        QStringLiteral("KEndTime"), QStringLiteral("KBreakTime"), QStringLiteral("KTotalTime"),
        QStringLiteral("KAllo1Time"), QStringLiteral("KAllo2Time"), QStringLiteral("KAllo3Time"),
        QStringLiteral("KAllo4Time"), QStringLiteral("KNikyu"), QStringLiteral("KJikyu"), QStringLiteral("KPay"),
        QStringLiteral("KComExp"), QStringLiteral("KAdjust"), QStringLiteral("KWages"), QStringLiteral("KBreak1"),
        QStringLiteral("KBreak2"), QStringLiteral("KBreak3"), QStringLiteral("KABTime"), QStringLiteral("RecogFlg"),
        QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3"), QStringLiteral("G4"),
        QStringLiteral("worksch"), QStringLiteral("FreeChar0"), QStringLiteral("FreeChar1"),
        QStringLiteral("FreeFloat0"), QStringLiteral("FreeFloat1"), QStringLiteral("FreeInt0"),
        QStringLiteral("FreeInt1"), QStringLiteral("FreeBool0"), QStringLiteral("FreeBool1"),
        QStringLiteral("LastTime")};
    return columns;
}

// Takes the columns of planColumns() plus vColor1 and vColor2, which the copy joins in from the
// shift's pattern. The primary key allows one plan per day and employee, and FillDailyRows locates
// rows by the same pair.
const QString MemSpecCreate = QStringLiteral(
    "CREATE TABLE \"\\MEMORY\\memSpec\" (\"Date\" DATE, \"Code\" VARCHAR(12), \"Shift\" VARCHAR(8), "
    "\"StartTime\" FLOAT, \"EndTime\" FLOAT, \"BreakTime\" FLOAT, \"TotalTime\" FLOAT, \"Allo1Time\" FLOAT, "
    "\"Allo2Time\" FLOAT, \"Allo3Time\" FLOAT, \"Allo4Time\" FLOAT, \"StTime1\" FLOAT, \"EdTime1\" FLOAT, "
    "\"StTime2\" FLOAT, \"EdTime2\" FLOAT, \"Nikyu\" FLOAT, \"Jikyu\" FLOAT, \"Pay\" FLOAT, \"ComExp\" FLOAT, "
    "\"Adjust\" FLOAT, \"Wages\" MONEY, \"Note\" VARCHAR(80), \"NoteRGB\" INTEGER DEFAULT 0, \"Vacation\" WORD, "
    "\"KStartTime\" FLOAT, \"KEndTime\" FLOAT, \"KBreakTime\" FLOAT, \"KTotalTime\" FLOAT, \"KAllo1Time\" FLOAT, "
    "\"KAllo2Time\" FLOAT, \"KAllo3Time\" FLOAT, \"KAllo4Time\" FLOAT, \"KNikyu\" FLOAT, \"KJikyu\" FLOAT, "
    "\"KPay\" FLOAT, \"KComExp\" FLOAT, \"KAdjust\" FLOAT, \"KWages\" MONEY, \"KBreak1\" FLOAT, \"KBreak2\" FLOAT, "
    "\"KBreak3\" FLOAT, \"KABTime\" FLOAT, \"RecogFlg\" BOOLEAN DEFAULT FALSE, \"G1\" FLOAT, \"G2\" FLOAT, "
    "\"G3\" FLOAT, \"G4\" FLOAT, \"worksch\" BYTES(120), \"FreeChar0\" VARCHAR(20), \"FreeChar1\" VARCHAR(20), "
    "\"FreeFloat0\" FLOAT, \"FreeFloat1\" FLOAT, \"FreeInt0\" INTEGER, \"FreeInt1\" INTEGER, "
    "\"FreeBool0\" BOOLEAN, \"FreeBool1\" BOOLEAN, \"LastTime\" TIMESTAMP, \"vColor1\" INTEGER, "
    "\"vColor2\" INTEGER, PRIMARY KEY (\"Date\",\"Code\"));");

// Its columns must match cardColumns(). Vacation is text here, a name that readCardFields turns
// into a class number, whereas the Vacation of memSpec is a WORD.
const QString MemTimeCardCreate = QStringLiteral(
    "CREATE TABLE \"\\MEMORY\\memTimeCard\" (\"Date\" DATE, \"Code\" VARCHAR(12), \"Vacation\" VARCHAR(8), "
    "\"KSTime\" VARCHAR(6), \"KETime\" VARCHAR(6), \"KTime0\" VARCHAR(6), \"KTime1\" VARCHAR(6), "
    "\"KTime2\" VARCHAR(6), \"KTime3\" VARCHAR(6), \"KTime4\" VARCHAR(6), \"KTime5\" VARCHAR(6), "
    "\"flgSpec\" BOOLEAN, \"ClockType\" VARCHAR(6), \"LastTime\" TIMESTAMP, \"Reason\" VARCHAR(64), "
    "\"ReasonRGB\" INTEGER DEFAULT 0, PRIMARY KEY (\"Date\",\"Code\") COMPRESS NONE);");

// Serves as the target list and as the source list of the card copy, so the order may change
// freely but a name must exist in scheCard and in MemTimeCardCreate.
const QStringList &cardColumns()
{
    static const QStringList columns = {QStringLiteral("Date"), QStringLiteral("Code"), QStringLiteral("Vacation"),
        QStringLiteral("KSTime"), QStringLiteral("KETime"), QStringLiteral("KTime0"), QStringLiteral("KTime1"),
        QStringLiteral("KTime2"), QStringLiteral("KTime3"), QStringLiteral("KTime4"), QStringLiteral("KTime5"),
        QStringLiteral("flgSpec"), QStringLiteral("ClockType"), QStringLiteral("LastTime"), QStringLiteral("Reason"),
        QStringLiteral("ReasonRGB")};
    return columns;
}

// The prefix goes before each name: "S." turns Date and Code into "S.Date, S.Code". The plan copy
// needs it because Employee1, joined for a single section, has a Code column too.
QString joined(const QStringList &columns, const QString &prefix)
{
    QStringList out;
    for (const QString &c : columns)
        out << prefix + c;
    return out.join(QStringLiteral(", "));
}

// The plan fields of a row object, Shift to Adjust and HasPlan, and the
// actual fields from a planned-shift record.
void readPlanFields(TMyData &d, const DbDataSet &set)
{
    // ComExp is left to the callers. The per-person query delivers the plan's value as PlanComExp
    // and uses the name ComExp for the rate that readRates picks up.
    d[TMyData::Shift] = text(set, "Shift");
    d[TMyData::StartTime] = text(set, "StartTime");
    d[TMyData::EndTime] = text(set, "EndTime");
    d[TMyData::BreakTime] = text(set, "BreakTime");
    d[TMyData::TotalTime] = text(set, "TotalTime");
    // Counts on the enumerators after Allo1Time, KAllo1Time and G1 being consecutive: i = 2 reads
    // the columns Allo3Time, KAllo3Time and G3 into the entries two past those three. Inserting an
    // enumerator between them would shift the texts.
    for (int i = 0; i < 4; ++i) {
        d.PlanTexts[TMyData::Allo1Time + i] = set.fieldByName(QStringLiteral("Allo%1Time").arg(i + 1))->asString();
        d.PlanTexts[TMyData::KAllo1Time + i] = set.fieldByName(QStringLiteral("KAllo%1Time").arg(i + 1))->asString();
        d.PlanTexts[TMyData::G1 + i] = set.fieldByName(QStringLiteral("G%1").arg(i + 1))->asString();
    }
    d[TMyData::StTime1] = text(set, "StTime1");
    d[TMyData::EdTime1] = text(set, "EdTime1");
    d[TMyData::StTime2] = text(set, "StTime2");
    d[TMyData::EdTime2] = text(set, "EdTime2");
    d[TMyData::Wages] = text(set, "Wages");
    d[TMyData::Nikyu] = text(set, "Nikyu");
    d[TMyData::Jikyu] = text(set, "Jikyu");
    d[TMyData::Pay] = text(set, "Pay");
    d[TMyData::Adjust] = text(set, "Adjust");
    // The mark depends on the hours and not on the record being there: a stored plan of zero hours
    // gets "0". CalcRowSummaryColumns adds the mark as a number to the count of days.
    d[TMyData::HasPlan]
        = set.fieldByName(QStringLiteral("TotalTime"))->asFloat() > 0 ? QStringLiteral("1") : QStringLiteral("0");
    d[TMyData::KStartTime] = text(set, "KStartTime");
    d[TMyData::KEndTime] = text(set, "KEndTime");
    d[TMyData::KBreakTime] = text(set, "KBreakTime");
    d[TMyData::KTotalTime] = text(set, "KTotalTime");
    d[TMyData::KWages] = text(set, "KWages");
    d[TMyData::KNikyu] = text(set, "KNikyu");
    d[TMyData::KJikyu] = text(set, "KJikyu");
    d[TMyData::KPay] = text(set, "KPay");
    d[TMyData::KComExp] = text(set, "KComExp");
    d[TMyData::KAdjust] = text(set, "KAdjust");
    for (int i = 0; i < 3; ++i)
        d.PlanTexts[TMyData::KBreak1 + i] = set.fieldByName(QStringLiteral("KBreak%1").arg(i + 1))->asString();
    d[TMyData::RecogFlg] = text(set, "RecogFlg");
    d[TMyData::Note] = text(set, "Note");
    d[TMyData::NoteRGB] = text(set, "NoteRGB");
}

// The pay rates of the wage row in force.
void readRates(TMyData &d, const DbDataSet &set)
{
    // The first four rates have running numbers and can be looped over. The second set doubles its
    // digits, 11 to 44, and is therefore read name by name.
    for (int i = 0; i < 4; ++i)
        d.EmpTexts[TMyData::Hourpay1 + i] = set.fieldByName(QStringLiteral("Hourpay%1").arg(i + 1))->asString();
    d[TMyData::Dailywag] = text(set, "Dailywag");
    // Stored as RateComExp, apart from the ComExp entry that holds the plan's own amount, so that
    // reading a plan does not overwrite the rate.
    d[TMyData::RateComExp] = text(set, "ComExp");
    d[TMyData::Adjustme] = text(set, "Adjustme");
    d[TMyData::Hourpay11] = text(set, "Hourpay11");
    d[TMyData::Hourpay22] = text(set, "Hourpay22");
    d[TMyData::Hourpay33] = text(set, "Hourpay33");
    d[TMyData::Hourpay44] = text(set, "Hourpay44");
    d[TMyData::Dailywag2] = text(set, "Dailywag2");
    d[TMyData::Adjustme2] = text(set, "Adjustme2");
}

// The caller names the vacation column because it differs by source: Vacation in the day's card
// copy, BVacation in the per-person query.
void readCardFields(TMyData &d, const DbDataSet &set, const char *vacationField)
{
    d[TMyData::Vacation] = text(set, vacationField);
    d[TMyData::KSTime] = text(set, "KSTime");
    d[TMyData::KETime] = text(set, "KETime");
    for (int i = 0; i < 6; ++i)
        d.PlanTexts[TMyData::KTime0 + i] = set.fieldByName(QStringLiteral("KTime%1").arg(i))->asString();
    d[TMyData::Reason] = text(set, "Reason");
    d[TMyData::ReasonRGB] = text(set, "ReasonRGB");
    // Worked out from the vacation text stored at the top of the method, so it has to follow that
    // line.
    d[TMyData::VacationClass] = QString::number(VacationCode(d[TMyData::Vacation]));
}

// The actual-time marks of a planned-shift record with actual hours.
void readActualMarks(TMyData &d, const DbDataSet &set, bool throughHours)
{
    // Cleared first, because each of the early returns below must leave the row without marks from
    // an earlier read.
    d.ActualMarks.fill(0);
    if (set.fieldByName(QStringLiteral("KTotalTime"))->asFloat() <= 0)
        return;
    const long double start = set.fieldByName(QStringLiteral("KStartTime"))->asFloat();
    const long double end = set.fieldByName(QStringLiteral("KEndTime"))->asFloat();
    QStringList marks;
    // Both ways give a list of code texts, one per slot, and both hand over
    // BasicInfSource::Starttime() with the start and end. The daily view goes through an hours
    // text first, the per-person view gets the codes directly. A range that cannot be converted
    // leaves no marks.
    if (throughHours) {
        QString hours;
        if (!TimeRangeToSlotHours(BasicInfSource::Starttime(), hours, start, end))
            return;
        marks = readSlotList(SlotHoursToCodes(hours));
    } else if (!TimeRangeToSlotCodes(BasicInfSource::Starttime(), marks, start, end)) {
        return;
    }
    // Stops at the shorter of the two lengths, so a short list leaves the remaining slots at 0.
    for (int i = 0; i < SlotCount && i < marks.size(); ++i)
        d.ActualMarks[i] = quint8(textToInt(marks.at(i)));
}

QString excludedHours(const DbDataSet &set)
{
    // What lies between start and end but is not in the total. A plan from 9 to 18 with a total of
    // 8 gives 18 - 9 - 8 = 1. The first operand is widened so that the whole subtraction runs in
    // long double.
    const long double excluded = static_cast<long double>(set.fieldByName(QStringLiteral("EndTime"))->asFloat())
        - set.fieldByName(QStringLiteral("StartTime"))->asFloat()
        - set.fieldByName(QStringLiteral("TotalTime"))->asFloat();
    return extendedToText(excluded);
}

// Ties the wait cursor and the progress panel to a scope, so they are taken back on an exception
// as well as on a normal return. Qt stacks override cursors, which is why the one set in the
// constructor must be matched by one restore.
class GaugeScope
{
public:
    GaugeScope()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (fmAMain) {
            fmAMain->Gauge1->setMaximum(100);
            fmAMain->Gauge1->setValue(0);
            fmAMain->GaugePanel->show();
        }
    }
    ~GaugeScope()
    {
        QApplication::restoreOverrideCursor();
        if (fmAMain)
            fmAMain->GaugePanel->hide();
    }
};

void gaugeMax(int n)
{
    // Kept at 1 or more, since a QProgressBar whose minimum and maximum are both 0 turns into a
    // busy indicator.
    if (fmAMain)
        fmAMain->Gauge1->setMaximum(qMax(n, 1));
}

void gaugeAt(int n)
{
    if (fmAMain)
        fmAMain->Gauge1->setValue(n);
}

} // namespace

// A row's data object hangs on column 0 of EditGrid2. The former object of the row is deleted
// here, so a pointer taken from rowData() for that row must not be used after the call.
TMyData *TfmStSpec::newRowData(int row)
{
    delete EditGrid2->objectAt<TMyData>(0, row);
    auto *data = new TMyData;
    EditGrid2->setObjects(0, row, data);
    // Grows but does not shrink here, so renewing a lower row does not lose track of objects
    // further down.
    m_rowObjectRows = qMax(m_rowObjectRows, row + 1);
    return data;
}

// Painting is held back while the loaders write cell by cell. Switching it on again also asks the
// viewports to redraw, so what was written meanwhile appears.
void TfmStSpec::setRowGridsUpdates(bool on)
{
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3}) {
        g->setUpdatesEnabled(on);
        if (on)
            g->viewport()->update();
    }
}

// ---------------------------------------------------------------------------
// Look-ups

bool TfmStSpec::LoadLookups()
{
    try {
        // Has to come first: FillPatternGrid further down formats its times with
        // CurrentBasicInf.Later. When it fails, the method returns false and shows no message of
        // its own.
        if (!LoadBasicInf(CurrentBasicInf))
            return false;
        // Before the lists: another PC's save made while they are read is
        // met when the screen next reads its data or takes its lock.
        m_listStamps.note(dm1->dbDatabase1);
        // A closed table is passed over and not opened here.
        for (DbTable *list : {dm1->tbPattern, dm1->tbSection, dm1->tbBelong, dm1->tbWorkPost})
            if (list->isActive())
                list->refresh();
        SetHourCaptions(CaptionGrid2, 0);
        SetHourCaptions(workGrid2, 0);
        SetHourCaptions(NinjiGrid2, 0);
        FillTimeClassRow(TimebarGrid2);
        CalcMarkerLineSlots();
        LoadSectionCombo(SectionItem);
        LoadBelongCombo(BelongItem);
        LoadWorkCombo();
        BuildWorkPalette();
        if (dm1 && dm1->tbNote->isActive())
            FillColumnList(EditGrid3, 10, dm1->tbNote, QStringLiteral("Name"));
        ListStaffOfPeriod();
        FillPatternGrid();
        LoadWorkColors();
        LoadBelongColors();
        CopyPatternsToMemory(*LocaltbPattern);
        return true;
    } catch (const std::exception &e) {
        // The screen stays disabled; the user learns why.
        ShowDatabaseError(e);
        return false;
    }
}

bool TfmStSpec::ReloadNameLists()
{
    // Pairs each box with the table its entries come from. A box whose table is closed keeps its
    // entries and does not count as changed.
    const std::pair<QComboBox *, DbTable *> lists[]
        = {{SectionItem, dm1->tbSection}, {BelongItem, dm1->tbBelong}, {WorkItem, dm1->tbWorkPost}};
    bool changed = false;
    for (const auto &[box, table] : lists) {
        if (!table->isActive())
            continue;
        table->refresh();
        // The |= operator does not short-circuit, so the remaining boxes are still reloaded after
        // one of them has reported a change.
        changed |= ReloadComboKeepingChoice(box, [this](QComboBox *b) {
            if (b == SectionItem)
                LoadSectionCombo(b);
            else if (b == BelongItem)
                LoadBelongCombo(b);
            else
                LoadWorkCombo();
        });
    }
    if (changed) {
        // The work palette and the colours are looked up by these names too.
        BuildWorkPalette();
        LoadWorkColors();
        LoadBelongColors();
    }
    return changed;
}

// The result speaks of the name lists alone. Changed patterns are reloaded on the way, yet by
// themselves they give false, because they do not alter the names under which a view is read.
bool TfmStSpec::ReloadChangedLists(bool all)
{
    const QString patterns = QStringLiteral("clsPattern");
    QStringList changed;
    if (all) {
        m_listStamps.note(dm1->dbDatabase1);
        // One name list is enough to get past the test for an empty list below, as ReloadNameLists
        // goes through the three boxes whichever table is named.
        changed = {patterns, QStringLiteral("clsSection")}; // the patterns and the boxes' lists
    } else {
        changed = m_listStamps.takeChanged(dm1->dbDatabase1);
    }
    // The count of removed entries tells whether the patterns were among the changed lists, and
    // the removal leaves just the name lists for the test that follows.
    if (changed.removeAll(patterns) > 0)
        ReloadPatterns();
    // What is left are the lists of the boxes.
    if (changed.isEmpty() || !ReloadNameLists())
        return false;
    // Kept in a member because the grids stay on the old names until the next full load.
    // LoadCurrentView clears it, and ReadViewAgain uses it to choose between a full load and a
    // refresh.
    m_viewBehindLists = true;
    return true;
}

void TfmStSpec::ReloadPatterns()
{
    // A repainted pattern gives the cells it is set to its new time bar, a
    // renamed one its new name.
    if (dm1->tbPattern->isActive())
        dm1->tbPattern->refresh();
    FillPatternGrid();
    // Reads clsPattern with its own SQL, so the copy is renewed even when tbPattern is closed and
    // the grid above was left alone.
    CopyPatternsToMemory(*LocaltbPattern);
}

void TfmStSpec::ReadViewAgain()
{
    // Set before the lists are read, so it is still set when that reading fails and the method
    // returns early.
    ReloadNeeded = true;
    m_saveRefused = false;
    // The other PC's save may have renamed a section, belong or work post
    // along with the rows holding it (staff, man-hour figures): the boxes
    // then offer the new names and the view is read anew under them, or the
    // next save would write the figures under the old name.
    try {
        ReloadChangedLists(true);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return;
    }
    // Tests the member and not the result of the call above, so a name change found earlier and
    // not yet shown also leads to a full load. That load notes its own lock baseline.
    if (m_viewBehindLists) {
        LoadCurrentView();
        return;
    }
    // Noted before the rows are read, as in LoadCurrentView: a save that arrives during the
    // refresh then counts as newer than the baseline.
    NoteLockBaseline(QStringLiteral("scheSpec"));
    RefreshFromDatabase();
}

void TfmStSpec::FillPatternGrid()
{
    DbTable *patterns = dm1 ? dm1->tbPattern : nullptr;
    if (!patterns || !patterns->isActive())
        return;
    // An empty pattern table still leaves the grid with one row.
    tbPatternGrid->setRowCount(qMax(1, patterns->recordCount()));
    ClearGridRows(tbPatternGrid, 0);
    int r = 0;
    // Walks the shared table itself and leaves its cursor behind the last record, so code that
    // relies on the current pattern must position it again afterwards.
    for (patterns->first(); !patterns->eof(); patterns->next(), ++r) {
        tbPatternGrid->setCells(1, r, text(*patterns, "Name"));
        tbPatternGrid->setCells(2, r, text(*patterns, "Color1"));
        tbPatternGrid->setCells(3, r, text(*patterns, "Color2"));
        const QString s = HoursTextToTime(text(*patterns, "stime"), CurrentBasicInf.Later);
        const QString e = HoursTextToTime(text(*patterns, "etime"), CurrentBasicInf.Later);
        // Equal start and end texts leave the cell empty, so a pattern without working hours is
        // not shown as a range of no length.
        tbPatternGrid->setCells(4, r, s != e ? s + QStringLiteral("～") + e : QString());
    }
}

void TfmStSpec::CopyPatternsToMemory(DbTable &localPatterns)
{
    // The commands look patterns up in a copy of their own, taken once per
    // rebuild.
    localPatterns.close();
    DbQuery copy(dm1->dbDatabase1);
    // The local table is closed before the drop and opened again after the refill, so it does not
    // hold on to the memory table while that is replaced.
    copy.add(QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\clsPattern\";"));
    // The condition 0=1 matches no row, so this statement takes over the column layout alone. The
    // rows follow with the INSERT.
    copy.add(QStringLiteral("CREATE TABLE \"\\MEMORY\\clsPattern\" AS SELECT * FROM clsPattern WHERE 0=1;"));
    copy.add(QStringLiteral("INSERT INTO \"\\MEMORY\\clsPattern\" SELECT * FROM clsPattern;"));
    copy.execSql();
    localPatterns.open();
}

// ---------------------------------------------------------------------------
// The dispatcher

bool TfmStSpec::LoadCurrentView()
{
    QElapsedTimer timer;
    timer.start();
    GaugeScope gauge;
    // Turns true after the last loading step, so an exception on the way returns false, though the
    // grids and members may by then be partly renewed.
    bool result = false;
    try {
        // The lists saved since they were read come first: the view is read
        // under the names and patterns stored now.
        ReloadChangedLists();
        // The totals layout is rebuilt for the daily view alone and before the rows are loaded.
        // The test has to precede the line that clears the flag.
        if (m_viewBehindLists && m_viewMode == 0)
            BuildGroupTotalsLayout();
        m_viewBehindLists = false;
        m_saveRefused = false;
        // The choices are recorded before the rows are read. After a failed load these members
        // therefore already describe the new choice, while the grids may hold only part of it.
        m_pickerLoadedDate = SpecDaysPicker->date();
        m_loadedSection = SectionItem->currentIndex();
        m_loadedSectionText = SectionItem->currentText();
        m_loadedBelong = BelongItem->currentIndex();
        m_loadedEmployee = EmpItem->currentIndex();
        // Before the rows: another PC's save made while they are read is
        // met at the next lock rather than missed.
        NoteLockBaseline(QStringLiteral("scheSpec"));
        switch (m_viewMode) {
        case 0:
            LoadDailyRows();
            RecalcTotals();
            break;
        case 1:
            LoadPersonalRows();
            // LoadPersonalRows totals by itself except when no employee is chosen. The call here
            // covers that return too.
            RecalcTotals();
            break;
        default:
            LoadMonthGrid();
            if (WorktotalCheck->isChecked())
                CalcMonthWorkTotals();
            break;
        }
        UpdateEditState();
        ArrangePanels();
        result = true;
        // Replaces the record count that the loaders put into the same panel. The timer gives
        // milliseconds, so 1530 becomes 1.53 seconds.
        if (ShowElapsedTime)
            setStatusPanel(2, Delphi::floatToStr(static_cast<long double>(timer.elapsed()) / 1000));
    } catch (const std::exception &e) {
        // The grids keep what was filled; they are drawn again in any case.
        setRowGridsUpdates(true);
        ShowDatabaseError(e);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Daily view

bool TfmStSpec::LoadDailyRows()
{
    setRowGridsUpdates(false);
    // Painting comes back on whichever way the method is left, including an exception from one of
    // the queries.
    auto redraw = qScopeGuard([this] { setRowGridsUpdates(true); });
    CaptionGrid1->GridColumns()->GetItem(0)->setCaption(QStringLiteral("名前"));
    CaptionGrid1->GridColumns()->GetItem(1)->setCaption(QStringLiteral("区"));
    const QDate day = SpecDaysPicker->date();
    TPeriod period;
    GetPeriodContaining(period, day);
    setPeriodText(period.Start, period.End);
    // The objects hang on the grid's rows, so they are freed before the row counts change below.
    freeRowObjects();
    // FillDailyRows, RefreshDailyRows and LoadManHourGrid work with this date and not with the
    // picker, so a picker moved later does not mix two days in one view.
    m_loadedDate = day;

    const int n = OpenStaffForDay(dm1->tbBasicInf->fieldByName(QStringLiteral("StaffSort"))->asInteger(),
        SectionItem->currentText(), BelongItem->currentText(), *tbSpecEmp, day);
    // A picture of the list as loaded, against which StaffListChanged compares a fresh read.
    m_shownStaff = StaffShown(*tbSpecEmp);
    setStatusPanel(2, QString::number(tbSpecEmp->isActive() ? tbSpecEmp->recordCount() : 0));
    ShowDayCalendarInfo();
    // Mind the order of the arguments: the end of the period comes before its start.
    if (analysisOn())
        OpenAnalysisQuery(*tbAnalysis, day, period.End, period.Start);
    if (n <= 0) {
        for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3}) {
            g->setRowCount(1);
            ClearGridRows(g, 0);
            // Hidden cells too: nothing of an earlier load may be read back.
            for (int c = 0; c < g->ColCount(); ++c)
                g->setCells(c, 0, QString());
            // The branch below, or LoadPersonalRows, enables the grids again.
            g->setEnabled(false);
        }
        ClearGridRows(workGrid2, 1);
        ClearGridRows(workGrid3, 1);
        // The man-hour figures belong to the day and the section, staff or
        // not: those of the section shown before must not stay to be saved
        // under this one.
        LoadManHourGrid();
    } else {
        gaugeMax(n);
        for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3}) {
            g->setRowCount(n);
            // Nothing of an earlier load stays in a row.
            ClearGridRows(g, 0);
            g->setEnabled(true);
        }
        // The objects must exist before the two fill methods run, as both skip a row that has
        // none.
        for (int r = 0; r < n; ++r)
            newRowData(r);
        // Goes before FillDailyRows, which finds a row's plan and time card through the employee
        // code stored here.
        FillStaffRows();
        FillDailyRows();
        LoadStandardStaffing();
        LoadManHourGrid();
    }
    setStatusPanel(0, QString());
    AbortRequested = false;
    return true;
}

// Gives one text per record, in record order. Two lists are thus equal when the same people stand
// in the same order with the same values, and a mere change of sorting counts as a difference.
QStringList TfmStSpec::StaffShown(const DbDataSet &staff)
{
    QStringList shown;
    if (!staff.isActive())
        return shown;
    // The wish columns are left out, so a changed wish alone does not pass for a changed staff
    // list. ReadWishesNow brings the wishes up to date without rebuilding the rows.
    static const QStringList wish = {QStringLiteral("GShift"), QStringLiteral("GStartTime"), QStringLiteral("GEndTime"),
        QStringLiteral("GTotalTime"), QStringLiteral("Gworksch")};
    QList<int> columns;
    for (int f = 0; f < staff.fieldCount(); ++f)
        if (!wish.contains(staff.field(f)->fieldName(), Qt::CaseInsensitive))
            columns << f;
    for (int r = 0; r < staff.recordCount(); ++r) {
        QStringList values;
        for (int f : std::as_const(columns))
            values << staff.valueAt(r, f).toString();
        // A control character serves as the separator because it is not expected in the values.
        // Without one, "ab" next to "c" and "a" next to "bc" would give the same text.
        shown << values.join(QChar(0x1f));
    }
    return shown;
}

bool TfmStSpec::StaffListChanged()
{
    if (m_viewMode == 0) {
        // Runs the query again into tbSpecEmp itself. Afterwards the set holds the new list while
        // the grids still show the old one, so record numbers and grid rows need no longer match.
        OpenStaffForDay(dm1->tbBasicInf->fieldByName(QStringLiteral("StaffSort"))->asInteger(),
            SectionItem->currentText(), BelongItem->currentText(), *tbSpecEmp, m_loadedDate);
        return StaffShown(*tbSpecEmp) != m_shownStaff;
    }
    // Column 1 and the last column of the month grid give the first and last day of the range.
    OpenActiveEmployeesBy(CurrentBasicInf.StaffSort, SectionItem->currentText(), BelongItem->currentText(), *tbStaff,
        MonthColumnDate(1), MonthColumnDate(MonthGrid->ColCount() - 1));
    return StaffShown(*tbStaff) != m_shownStaff;
}

void TfmStSpec::FillStaffRows()
{
    if (!tbSpecEmp->isActive())
        return;
    const bool sexInfo
        = IniSettings && IniSettings->readBool(QStringLiteral("Display"), QStringLiteral("SexInfo"), false);
    int r = 0;
    // Records and rows are paired by position, and the loop ends with whichever runs out first.
    for (tbSpecEmp->first(); !tbSpecEmp->eof() && r < EditGrid1->RowCount(); tbSpecEmp->next(), ++r) {
        TMyData *d = rowData(r);
        if (!d)
            continue;
        const DbDataSet &q = *tbSpecEmp;
        EditGrid1->setCells(0, r, text(q, "Name"));
        // One column serves two purposes, chosen by the SexInfo setting. Otherwise the job title
        // is cut to a width of 2 in CP932, in which a full-width character takes two bytes.
        EditGrid1->setCells(1, r, sexInfo ? text(q, "Sex") : Codec::cutCp932(text(q, "Employ"), 2));
        (*d)[TMyData::Code] = text(q, "Code");
        (*d)[TMyData::Name] = text(q, "Name");
        (*d)[TMyData::Sex] = text(q, "Sex");
        (*d)[TMyData::ClassID] = text(q, "CID");
        (*d)[TMyData::Employ] = text(q, "Employ");
        (*d)[TMyData::SectionID] = text(q, "DID");
        (*d)[TMyData::SecName] = text(q, "SecName");
        (*d)[TMyData::SectionColor1] = text(q, "DColor1");
        (*d)[TMyData::SectionColor2] = text(q, "DColor2");
        (*d)[TMyData::BelongID] = text(q, "EID");
        (*d)[TMyData::BelongName] = text(q, "AffName");
        (*d)[TMyData::BelongColor1] = text(q, "EColor1");
        (*d)[TMyData::BelongColor2] = text(q, "EColor2");
        (*d)[TMyData::WorkID] = text(q, "FID");
        (*d)[TMyData::WorkName] = text(q, "WorkName");
        (*d)[TMyData::WorkColor1] = text(q, "FColor1");
        (*d)[TMyData::WorkColor2] = text(q, "FColor2");
        // An employee without a stored work number gets "70", so that DefaultWork does not take
        // its text from a NULL field.
        const DbField *workNo = q.fieldByName(QStringLiteral("WorkNo"));
        (*d)[TMyData::DefaultWork] = workNo->isNull() ? QStringLiteral("70") : workNo->asString();
        readRates(*d, q);
        (*d)[TMyData::GShift] = text(q, "GShift");
        (*d)[TMyData::GStartTime] = text(q, "GStartTime");
        (*d)[TMyData::GEndTime] = text(q, "GEndTime");
        (*d)[TMyData::GTotalTime] = text(q, "GTotalTime");
        readWishSlots(*d, q.fieldByName(QStringLiteral("Gworksch")));
    }
}

void TfmStSpec::ReadWishesNow()
{
    // The month view, mode 2 and above, is left alone.
    if (m_viewMode > 1 || !dm1 || !dm1->dbDatabase1)
        return;
    // The days and employees of the rows shown: one day of many employees,
    // or the days of one.
    QDate first;
    QDate last;
    QString personal;
    // The first pass finds the range of dates to ask for. In the daily view first and last end up
    // as the same day; in the per-person view they span the days listed.
    for (int r = 0; r < EditGrid1->RowCount(); ++r) {
        const TMyData *d = rowData(r);
        const QDate date = RowDate(r);
        if (!d || !date.isValid())
            continue;
        first = first.isValid() ? std::min(first, date) : date;
        last = last.isValid() ? std::max(last, date) : date;
        // The rows of this view belong to one employee, so the code of whichever row comes last
        // will do. In the daily view the text stays empty and the query fetches the wishes of the
        // whole staff.
        if (m_viewMode == 1)
            personal = (*d)[TMyData::Code];
    }
    // With no dated row there is nothing to ask for, and the wishes already held stay as they are.
    if (!first.isValid())
        return;
    DbQuery q(dm1->dbDatabase1);
    q.add(QStringLiteral("SELECT Code, Date, Shift, StartTime, EndTime, TotalTime, worksch FROM scheHope"));
    q.add(QStringLiteral("WHERE Date BETWEEN :First AND :Last"));
    if (!personal.isEmpty())
        q.add(QStringLiteral("AND Code = :Code"));
    q.paramByName(QStringLiteral("First")).setAsDate(first);
    q.paramByName(QStringLiteral("Last")).setAsDate(last);
    // Bound under the same test that added the clause, since the SQL has no such parameter
    // otherwise.
    if (!personal.isEmpty())
        q.paramByName(QStringLiteral("Code")).setAsString(personal);
    q.open();
    for (int r = 0; r < EditGrid1->RowCount(); ++r) {
        TMyData *d = rowData(r);
        if (!d)
            continue;
        // A wish deleted meanwhile leaves the row without one.
        const bool wished = q.locate(QStringLiteral("Code;Date"), QVariantList {(*d)[TMyData::Code], RowDate(r)});
        const auto field = [&](const char *name) { return wished ? text(q, name) : QString(); };
        (*d)[TMyData::GShift] = field("Shift");
        (*d)[TMyData::GStartTime] = field("StartTime");
        (*d)[TMyData::GEndTime] = field("EndTime");
        (*d)[TMyData::GTotalTime] = field("TotalTime");
        readWishSlots(*d, wished ? q.fieldByName(QStringLiteral("worksch")) : nullptr);
        // The per-person summary compares wished and planned slots and so depends on what was just
        // read. The daily summary uses the period figures instead, which RefreshDailyRows fills in
        // later.
        if (m_viewMode == 1)
            CalcRowSummaryColumns(r);
    }
}

void TfmStSpec::showStoredPlan(int r, TMyData &d, const DbDataSet &plan)
{
    // Starts from an empty row. A NULL worksch skips the slot loop below, and without this call
    // the slots of the former plan would remain.
    clearStoredPlan(r, d);
    EditGrid1->setCells(2, r, text(plan, "Shift"));
    EditGrid1->setCells(9, r, text(plan, "vColor1"));
    EditGrid1->setCells(10, r, text(plan, "vColor2"));
    const DbField *planned = plan.fieldByName(QStringLiteral("worksch"));
    if (!planned->isNull()) {
        const TSlotCodes codes = slotCodesFromBytes(planned->asBytes());
        for (int i = 0; i < SlotCount; ++i) {
            // The slots are held twice, as numbers in the row object and as texts in EditGrid2.
            // Code that changes one must change the other.
            d.PlanSlots[i] = quint8(codes[i]);
            EditGrid2->setCells(i, r, QString::number(codes[i]));
        }
    }
    readActualMarks(d, plan, true);
    // Used for the total, the actual break and the actual total, where a zero is to appear as an
    // empty cell. The other figures are shown as stored.
    auto unlessZero = [&plan](const char *name) {
        return FloatTextUnlessZero(plan.fieldByName(QString::fromLatin1(name))->value(), QString());
    };
    EditGrid3->setCells(0, r, text(plan, "StartTime"));
    EditGrid3->setCells(1, r, text(plan, "EndTime"));
    EditGrid3->setCells(2, r, excludedHours(plan));
    EditGrid3->setCells(3, r, unlessZero("TotalTime"));
    EditGrid3->setCells(4, r, text(plan, "Wages"));
    EditGrid3->setCells(6, r, text(plan, "KStartTime"));
    EditGrid3->setCells(7, r, text(plan, "KEndTime"));
    EditGrid3->setCells(8, r, unlessZero("KBreakTime"));
    EditGrid3->setCells(9, r, unlessZero("KTotalTime"));
    EditGrid3->setCells(10, r, text(plan, "Note"));
    readPlanFields(d, plan);
    d[TMyData::ComExp] = text(plan, "ComExp");
}

void TfmStSpec::clearStoredPlan(int r, TMyData &d)
{
    // Columns 0, 1 and 7 are spared: they hold the employee's name, the short info beside it and
    // the row number, which do not depend on a plan.
    for (int c : {2, 3, 4, 5, 6, 8, 9, 10})
        EditGrid1->setCells(c, r, QString());
    d.PlanSlots.fill(0);
    d.ActualMarks.fill(0);
    for (int i = 0; i < SlotCount; ++i)
        EditGrid2->setCells(i, r, QString());
    // Column 5 is skipped because it comes from the time card, and the summary columns from 11 on
    // are left to CalcRowSummaryColumns.
    for (int c : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10})
        EditGrid3->setCells(c, r, QString());
    // Clears by position in the enumeration, here and in the next loop. An enumerator added
    // between the two ends is cleared along with the plan, so one that must outlive the plan
    // belongs outside these ranges.
    for (int e = TMyData::Shift; e <= TMyData::HasPlan; ++e)
        d.PlanTexts[e].clear();
    for (int e = TMyData::KStartTime; e <= TMyData::KAdjust; ++e)
        d.PlanTexts[e].clear();
    // These entries lie outside the two ranges above and are therefore listed one by one.
    for (int e :
        {int(TMyData::KBreak1), TMyData::KBreak1 + 1, TMyData::KBreak1 + 2, int(TMyData::RecogFlg), int(TMyData::G1),
            TMyData::G1 + 1, TMyData::G1 + 2, TMyData::G1 + 3, int(TMyData::Note), int(TMyData::NoteRGB)})
        d.PlanTexts[e].clear();
    d.WageHoliday.reset();
}

void TfmStSpec::FillDailyRows()
{
    const QDate day = m_loadedDate;
    CopyDayPlanToMemory(SectionItem->currentText(), *memSpec, day);
    CopyDayCardsToMemory(SectionItem->currentText(), *memTimeCard, day);
    const bool analysis = analysisOn() && tbAnalysis->isActive();
    const QString dateCode = QStringLiteral("Date;Code");
    for (int r = 0; r < EditGrid1->RowCount(); ++r) {
        gaugeAt(r);
        TMyData *d = rowData(r);
        if (!d)
            continue;
        const QString code = (*d)[TMyData::Code];
        // Padded to four digits, so row 7 becomes "0007". Sorted as text, the numbers then keep
        // their numeric order up to 9999.
        EditGrid1->setCells(7, r, QStringLiteral("%1").arg(r, 4, 10, QLatin1Char('0')));
        // A copy that failed has reported its error and left memSpec closed. The rows are then
        // shown without plans and the loading goes on.
        if (memSpec->isActive() && memSpec->locate(dateCode, QVariantList {day, code}))
            showStoredPlan(r, *d, *memSpec);
        else
            clearStoredPlan(r, *d);
        if (memTimeCard->isActive() && memTimeCard->locate(dateCode, QVariantList {day, code})) {
            EditGrid3->setCells(5, r, text(*memTimeCard, "Vacation"));
            readCardFields(*d, *memTimeCard, "Vacation");
        } else {
            // The card texts in the row object are not touched, since LoadDailyRows has just made
            // the object anew. RefreshDailyRows keeps its objects and has to clear them.
            EditGrid3->setCells(5, r, QString());
        }
        if (analysis) {
            const QString codeType = QStringLiteral("Code;sType");
            // Type 1 holds the sums of the plans and type 0 those of the wishes, as set in
            // OpenAnalysisQuery. An employee without records has no row of that type, hence the
            // clearing.
            if (tbAnalysis->locate(codeType, QVariantList {code, 1})) {
                (*d)[TMyData::PeriodDays] = text(*tbAnalysis, "SG");
                (*d)[TMyData::PeriodPlanHours] = text(*tbAnalysis, "TotalTime");
            } else {
                (*d)[TMyData::PeriodDays].clear();
                (*d)[TMyData::PeriodPlanHours].clear();
            }
            if (tbAnalysis->locate(codeType, QVariantList {code, 0}))
                (*d)[TMyData::PeriodWishHours] = text(*tbAnalysis, "TotalTime");
            else
                (*d)[TMyData::PeriodWishHours].clear();
            CalcRowSummaryColumns(r);
        }
    }
}

// Returns the number of plans copied. A failure gives 0 as well, so a caller that has to tell the
// two apart must look at whether the query is open.
int TfmStSpec::CopyDayPlanToMemory(const QString &section, DbQuery &query, const QDate &date)
{
    try {
        // The query reads the memory table of the previous load, so it is closed before that table
        // is dropped.
        query.close();
        DbQuery copy(dm1->dbDatabase1);
        copy.add(QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\memSpec\";"));
        copy.add(MemSpecCreate);
        copy.add(QStringLiteral("INSERT INTO \"\\MEMORY\\memSpec\" (%1, vColor1, vColor2)")
                     .arg(joined(planColumns(), QString())));
        copy.add(QStringLiteral("SELECT %1,").arg(joined(planColumns(), QStringLiteral("S."))));
        copy.add(QStringLiteral(" P.Color1 AS vColor1, P.Color2 AS vColor2"));
        copy.add(QStringLiteral("FROM scheSpec S"));
        // The outer join keeps a plan whose shift name matches no pattern; its two colours are
        // then NULL.
        copy.add(QStringLiteral("LEFT OUTER JOIN clsPattern P "));
        copy.add(QStringLiteral(" ON (S.Shift=P.Name)"));
        const bool oneSection = section != AllSections;
        if (oneSection) {
            // The section is the one in the employee's record. The condition on E.SecName also
            // drops plans whose code has no Employee1 record, in spite of the outer join.
            copy.add(QStringLiteral("LEFT OUTER JOIN Employee1 E"));
            copy.add(QStringLiteral(" ON (S.Code=E.Code)"));
            copy.add(QStringLiteral("WHERE S.Date=:Date"));
            copy.add(QStringLiteral("  AND E.SecName=:SecName;"));
        } else {
            copy.add(QStringLiteral("WHERE S.Date=:Date;"));
        }
        copy.paramByName(QStringLiteral("Date")).setAsDate(date);
        // The SecName parameter exists in the single-section statement alone, so it is bound under
        // the same test.
        if (oneSection)
            copy.paramByName(QStringLiteral("SecName")).setAsString(section);
        copy.execSql();
        query.setDatabase(dm1->dbDatabase1);
        query.setRequestLive(true);
        query.setSqlText(QStringLiteral("SELECT * FROM \"\\MEMORY\\memSpec\""));
        query.open();
        return query.recordCount();
    } catch (const std::exception &e) {
        // Closing matters to the callers: they check isActive() before they look for a row.
        query.close();
        ShowDatabaseError(e);
        return 0;
    }
}

int TfmStSpec::CopyDayCardsToMemory(const QString &, DbQuery &query, const QDate &date)
{
    // The time cards of the day are copied for every section.
    try {
        // Closed first for the same reason as the plan copy: the set still reads the table about
        // to be dropped.
        query.close();
        DbQuery copy(dm1->dbDatabase1);
        copy.add(QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\memTimeCard\";"));
        copy.add(MemTimeCardCreate);
        copy.add(QStringLiteral("INSERT INTO \"\\MEMORY\\memTimeCard\" (%1)").arg(joined(cardColumns(), QString())));
        copy.add(QStringLiteral("SELECT %1 FROM scheCard").arg(joined(cardColumns(), QString())));
        copy.add(QStringLiteral("WHERE Date=:Date;"));
        copy.paramByName(QStringLiteral("Date")).setAsDate(date);
        copy.execSql();
        query.setDatabase(dm1->dbDatabase1);
        query.setRequestLive(true);
        query.setSqlText(QStringLiteral("SELECT * FROM \"\\MEMORY\\memTimeCard\""));
        query.open();
        return query.recordCount();
    } catch (const std::exception &e) {
        query.close();
        ShowDatabaseError(e);
        return 0;
    }
}

// Yields up to two records per employee, told apart by sType: the wishes of the whole period, and
// the plans of the period without the day shown.
void TfmStSpec::OpenAnalysisQuery(
    DbQuery &query, const QDate &shownDate, const QDate &periodEnd, const QDate &periodStart)
{
    try {
        query.close();
        query.setDatabase(dm1->dbDatabase1);
        query.clearSql();
        // SG counts the days with hours above zero, so a stored record of zero hours adds nothing
        // to it.
        query.add(QStringLiteral("SELECT Code, 0 AS sType, SUM(CASE WHEN TotalTime>0 THEN 1 ELSE 0 END) AS SG,"
                                 " SUM(TotalTime) AS TotalTime FROM scheHope"
                                 " WHERE (Date BETWEEN :SDate AND :EDate) GROUP BY Code"));
        query.add(QStringLiteral("UNION ALL"));
        // The plans count up to each employee's 退職日.
        query.add(QStringLiteral("SELECT S.Code, 1 AS sType, SUM(CASE WHEN S.TotalTime>0 THEN 1 ELSE 0 END) AS SG,"
                                 " SUM(S.TotalTime) AS TotalTime FROM scheSpec S"
                                 " LEFT OUTER JOIN Employee1 E ON (S.Code=E.Code)"
                                 " WHERE (S.Date BETWEEN :SDate AND :EDate) AND S.Date<>:Todays AND ")
            + EmployedOnDay(QStringLiteral("E"), QStringLiteral("S.Date")) + QStringLiteral(" GROUP BY S.Code"));
        query.prepare();
        query.paramByName(QStringLiteral("SDate")).setAsDate(periodStart);
        query.paramByName(QStringLiteral("EDate")).setAsDate(periodEnd);
        // Applies to the plans alone. CalcRowSummaryColumns adds the shown day from the row
        // object, and with that day in the sum as well it would count twice.
        query.paramByName(QStringLiteral("Todays")).setAsDate(shownDate);
        query.open();
    } catch (const std::exception &e) {
        query.close();
        ShowDatabaseError(e);
    }
}

void TfmStSpec::CalcRowSummaryColumns(int r)
{
    const TMyData *d = rowData(r);
    if (!d)
        return;
    if (m_viewMode == 0) {
        // The other days of the period plus the day shown: 12 days from the query and a HasPlan of
        // "1" make 13. The hours below are added up the same way.
        const int days = textToInt((*d)[TMyData::PeriodDays]) + textToInt((*d)[TMyData::HasPlan]);
        const long double hours
            = textToExtendedDef((*d)[TMyData::PeriodPlanHours]) + textToExtendedDef((*d)[TMyData::TotalTime]);
        EditGrid3->setCells(11, r, QString::number(days));
        EditGrid3->setCells(12, r, extendedToText(hours));
        EditGrid3->setCells(13, r, (*d)[TMyData::PeriodWishHours]);
        // Takes the planned hours back out of column 12, so that cell must be written first.
        EditGrid3->setCells(14, r,
            extendedToText(Percentage(
                textToExtendedDef(EditGrid3->Cells(12, r)), textToExtendedDef((*d)[TMyData::PeriodWishHours]))));
    } else {
        int placed = 0;
        for (int i = 0; i < SlotCount; ++i) {
            const int wish = d->WishSlots[i];
            const int plan = d->PlanSlots[i];
            // A slot counts when wish and plan both hold a code from 1 to 90. The two codes need
            // not be equal, and an empty slot, 0, falls out.
            if (wish >= 1 && wish <= 90 && plan >= 1 && plan <= 90)
                ++placed;
        }
        EditGrid3->setCells(11, r, (*d)[TMyData::TotalTime]);
        // A slot is a quarter of an hour, so 30 matching slots show as 7.5 hours.
        EditGrid3->setCells(12, r, extendedToText(static_cast<long double>(placed) * 0.25L));
        EditGrid3->setCells(13, r, (*d)[TMyData::GTotalTime]);
        // Both sides are in slots: with 20 matching slots and 8 wished hours, 20 is compared with
        // 8 * 4 = 32.
        EditGrid3->setCells(
            14, r, extendedToText(Percentage(placed, textToExtendedDef((*d)[TMyData::GTotalTime]) * 4)));
    }
}

// Keeps the rows and their objects and renews their contents, where LoadDailyRows builds both from
// the staff list. Joiners and leavers are therefore not picked up here; StaffListChanged detects
// them.
void TfmStSpec::RefreshDailyRows()
{
    DbTable *plans = dm1->tbSftSpec;
    const QDate day = m_loadedDate;
    // Another PC may have saved meanwhile: its plans, actual times and time
    // cards are read again, and so are the period's figures of the other
    // days, which its plans and wishes change too.
    if (analysisOn()) {
        TPeriod period;
        GetPeriodContaining(period, day);
        OpenAnalysisQuery(*tbAnalysis, day, period.End, period.Start);
    }
    const bool analysis = analysisOn() && tbAnalysis->isActive();
    CopyDayCardsToMemory(SectionItem->currentText(), *memTimeCard, day);
    // The plans come straight from tbSftSpec this time. memSpec is not renewed and keeps the state
    // of the last full load.
    plans->refresh();
    ReadWishesNow();
    for (int r = 0; r < EditGrid1->RowCount(); ++r) {
        gaugeAt(r);
        TMyData *d = rowData(r);
        if (!d)
            continue;
        const QString code = (*d)[TMyData::Code];
        if (plans->locate(QStringLiteral("Date;Code"), QVariantList {day, code}))
            showStoredPlan(r, *d, *plans);
        else
            clearStoredPlan(r, *d);
        if (memTimeCard->isActive() && memTimeCard->locate(QStringLiteral("Date;Code"), QVariantList {day, code})) {
            EditGrid3->setCells(5, r, text(*memTimeCard, "Vacation"));
            readCardFields(*d, *memTimeCard, "Vacation");
        } else {
            EditGrid3->setCells(5, r, QString());
            // The row objects are reused, so the card texts of a time card deleted meanwhile have
            // to be emptied one by one.
            for (int e : {int(TMyData::Vacation), int(TMyData::KSTime), int(TMyData::KETime), int(TMyData::Reason),
                     int(TMyData::ReasonRGB)})
                d->PlanTexts[e].clear();
            for (int i = 0; i < 6; ++i)
                d->PlanTexts[TMyData::KTime0 + i].clear();
            (*d)[TMyData::VacationClass] = QStringLiteral("0");
        }
        if (analysis) {
            const QString codeType = QStringLiteral("Code;sType");
            const bool plan = tbAnalysis->locate(codeType, QVariantList {code, 1});
            (*d)[TMyData::PeriodDays] = plan ? text(*tbAnalysis, "SG") : QString();
            (*d)[TMyData::PeriodPlanHours] = plan ? text(*tbAnalysis, "TotalTime") : QString();
            (*d)[TMyData::PeriodWishHours]
                = tbAnalysis->locate(codeType, QVariantList {code, 0}) ? text(*tbAnalysis, "TotalTime") : QString();
            // Follows showStoredPlan and clearStoredPlan, because the sums take in the HasPlan and
            // TotalTime those have just set.
            CalcRowSummaryColumns(r);
        }
        EditGrid1->setCells(4, r, QString());
    }
    // LoadDailyRows leaves the totals to LoadCurrentView; the refresh does them itself.
    RecalcTotals();
}

void TfmStSpec::LoadManHourGrid()
{
    DbTable *ninji = dm1->tbSpecNinji;
    // Another PC's save writes the day's rows anew, which a server
    // connection does not follow by itself: they are listed again.
    if (ninji->isActive())
        ninji->refresh();
    // The type number doubles as the row in NinjiGrid2, so the stored figures fill rows 2, 4 and 6
    // and the rows between them are not touched here.
    for (int type : {2, 4, 6}) {
        const bool found = ninji->isActive()
            && ninji->locate(
                QStringLiteral("Dates;Section;AType"), QVariantList {m_loadedDate, SectionItem->currentText(), type});
        // Column c shows the field numbered c + 1 with two digits, from A01 for column 0 to A30
        // for column 29. Without a record for the day, section and type, the cells are emptied.
        for (int c = 0; c < 30; ++c)
            NinjiGrid2->setCells(c, type,
                found ? FloatTextUnlessZero(
                    ninji->fieldByName(QStringLiteral("A%1").arg(c + 1, 2, 10, QLatin1Char('0')))->value(), QString())
                      : QString());
    }
    LoadManHourForecast();
}

// ---------------------------------------------------------------------------
// Per-person view

TPeriod TfmStSpec::ListStaffOfPeriod()
{
    // Whoever works on a day of the period: one who retired in it keeps his
    // days up to his 退職日, and only those.
    TPeriod period;
    // The same period limits the list of employees and the days shown, so it is returned and the
    // caller need not work it out a second time.
    GetClosingPeriod(period, SpecDaysPicker->date());
    FillEmployeeCombo(EmpItem, period.Start);
    return period;
}

bool TfmStSpec::LoadPersonalRows()
{
    const TPeriod period = ListStaffOfPeriod();
    // Refilling the box may have moved its selection, so the index noted in LoadCurrentView is
    // taken again here.
    m_loadedEmployee = EmpItem->currentIndex();
    setPeriodText(period.Start, period.End);
    freeRowObjects();
    // The view shows one person, so no staff list is kept for comparison.
    m_shownStaff.clear();
    // Both ends count: from 21 March to 20 April daysTo gives 30, which makes 31 rows.
    const int days = int(period.Start.daysTo(period.End)) + 1;
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3}) {
        g->setRowCount(qMax(1, days));
        g->setEnabled(true);
    }
    // Rows are emptied over the full width, hidden columns included, and get their dates in
    // advance, so the days of the period are listed even when the query finds nothing.
    for (int r = 0; r < EditGrid1->RowCount(); ++r) {
        for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
            for (int c = 0; c < g->ColCount(); ++c)
                g->setCells(c, r, QString());
        EditGrid1->setCells(0, r, Delphi::formatDateTime(QStringLiteral("yyyy/mm/dd"), period.Start.addDays(r)));
    }
    setStatusPanel(0, QString());
    // False stands for no employee to show. LoadCurrentView does not look at the result and goes
    // on to arrange the screen.
    if (EmpItem->count() == 0 || EmpItem->currentIndex() < 0) {
        m_editState = 6;
        return false;
    }
    gaugeMax(100);
    // An entry without an object leads to a query with an empty code.
    const TMyObj *employee = comboObject(EmpItem, EmpItem->currentIndex());
    const int n = OpenEmployeeDays(employee ? employee->Code : QString(), *tbSpecEmp, period.Start, period.End);
    setStatusPanel(2, QString::number(n));
    if (n <= 0) {
        m_editState = 6;
        RecalcTotals();
        return true;
    }
    // From here the records decide the number of rows, in place of the days counted from the
    // period.
    for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
        g->setRowCount(n);
    int r = 0;
    QString employeeLine;
    for (tbSpecEmp->first(); !tbSpecEmp->eof() && r < n; tbSpecEmp->next(), ++r) {
        // The gauge runs in percent here: of 31 days, row 10 gives 1000 / 31, cut to 32.
        gaugeAt(r * 100 / n);
        const DbDataSet &q = *tbSpecEmp;
        TMyData *d = newRowData(r);
        // The query delivers the date in a column of its own, so a day without a stored plan still
        // has one.
        const QDate date = q.fieldByName(QStringLiteral("Days"))->asDate();
        EditGrid1->setCells(0, r, Delphi::formatDateTime(QStringLiteral("yyyy/mm/dd"), date));
        EditGrid1->setCells(
            1, r, q.fieldByName(QStringLiteral("Holiday"))->asBoolean() ? QStringLiteral("休") : QString());
        EditGrid1->setCells(7, r, QStringLiteral("%1").arg(r, 4, 10, QLatin1Char('0')));
        (*d)[TMyData::Code] = text(q, "Code");
        (*d)[TMyData::Employ] = text(q, "Employ");
        (*d)[TMyData::SecName] = text(q, "SecName");
        (*d)[TMyData::BelongID] = text(q, "FID");
        (*d)[TMyData::BelongName] = text(q, "BelongName");
        (*d)[TMyData::BelongColor1] = text(q, "FColor1");
        (*d)[TMyData::BelongColor2] = text(q, "FColor2");
        (*d)[TMyData::WorkName] = text(q, "WorkName");
        (*d)[TMyData::WorkColor1] = text(q, "WColor1");
        (*d)[TMyData::WorkColor2] = text(q, "WColor2");
        const DbField *workNo = q.fieldByName(QStringLiteral("WorkNo"));
        (*d)[TMyData::DefaultWork] = workNo->isNull() ? QStringLiteral("70") : workNo->asString();
        readRates(*d, q);
        (*d)[TMyData::GShift] = text(q, "H_Shift");
        (*d)[TMyData::GStartTime] = text(q, "H_StartTime");
        (*d)[TMyData::GTotalTime] = text(q, "H_TotalTime");
        readPlanFields(*d, q);
        // The plan's own commuting part, as in the daily view.
        (*d)[TMyData::ComExp] = text(q, "PlanComExp");
        // A day without a stored plan has no plan mark at all.
        if (text(q, "PlanCode").isEmpty())
            (*d)[TMyData::HasPlan].clear();
        readCardFields(*d, q, "BVacation");
        readWishSlots(*d, q.fieldByName(QStringLiteral("H_worksch")));
        readActualMarks(*d, q, false);
        EditGrid1->setCells(2, r, text(q, "Shift"));
        EditGrid1->setCells(9, r, text(q, "TColor1"));
        EditGrid1->setCells(10, r, text(q, "TColor2"));
        const DbField *plannedSlots = q.fieldByName(QStringLiteral("worksch"));
        if (!plannedSlots->isNull()) {
            const TSlotCodes codes = slotCodesFromBytes(plannedSlots->asBytes());
            for (int i = 0; i < SlotCount; ++i) {
                d->PlanSlots[i] = quint8(codes[i]);
                EditGrid2->setCells(i, r, QString::number(codes[i]));
            }
        }
        EditGrid3->setCells(0, r, text(q, "StartTime"));
        EditGrid3->setCells(1, r, text(q, "EndTime"));
        // A day without a plan is a record here too. Without the NULL test its cell would show a
        // computed figure where there is nothing to exclude.
        EditGrid3->setCells(2, r, q.fieldByName(QStringLiteral("StartTime"))->isNull() ? QString() : excludedHours(q));
        EditGrid3->setCells(3, r, text(q, "TotalTime"));
        EditGrid3->setCells(4, r, text(q, "Wages"));
        EditGrid3->setCells(5, r, text(q, "BVacation"));
        EditGrid3->setCells(6, r, text(q, "KStartTime"));
        EditGrid3->setCells(7, r, text(q, "KEndTime"));
        EditGrid3->setCells(8, r, text(q, "KBreakTime"));
        EditGrid3->setCells(9, r, text(q, "KTotalTime"));
        EditGrid3->setCells(10, r, text(q, "Note"));
        // Called after the slots and the plan fields are in place, since it counts the slots that
        // wish and plan share and copies the day's total.
        CalcRowSummaryColumns(r);
        // Built from the first record and then kept, as the fixed labels make it non-empty. An
        // employee whose section or job changes within the period is thus described as on the
        // first day listed.
        if (employeeLine.isEmpty())
            employeeLine = text(q, "Code") + QStringLiteral("：") + text(q, "Name") + QStringLiteral("　［役職］")
                + text(q, "Employ") + QStringLiteral("　［部門］") + text(q, "SecName") + QStringLiteral("　［所属］")
                + text(q, "BelongName") + QStringLiteral("　［作業］") + text(q, "WorkName");
    }
    setStatusPanel(0, employeeLine);
    setStatusPanel(2, QString::number(n));
    RecalcTotals();
    return true;
}
