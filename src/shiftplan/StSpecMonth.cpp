// The monthly view's data: the cell objects, the loader with its two copies
// of the period's stored rows and time cards, the refills after a cancel or a
// conflict, the wages of changed cells and their save.
#include "shiftplan/uStSpec.h"

#include "controls/StrGridEx.h"
#include "core/ClosingPeriods.h"
#include "core/DayWage.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/PlannedTimes.h"
#include "core/Rounding.h"
#include "core/SlotList.h"
#include "core/StaffQueries.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/DelphiFormat.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shell/uSearch.h"
#include "shiftplan/StSpecDaysPicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QScopeGuard>
#include <QVarLengthArray>

#include <cstring>

// ---------------------------------------------------------------------------
// The cell object

bool TObjSpecMonth::locked() const
{
    // The flag arrives as text, so both spellings count: "True" in any letter case, or a number
    // other than zero. "1" and "-1" lock the cell, "0" does not.
    const QString &flag = Values[RecogFlg];
    if (flag.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    return textToExtendedDef(flag) != 0;
}

long double TObjSpecMonth::hours() const
{
    return textToExtendedDef(Values[TotalTime]);
}

// Takes the plan out of the cell but leaves the remaining Values, such as the note, the wages and
// the time card's figures, as they are. A caller that wants a blank cell has to assign a new
// TObjSpecMonth or clear Values itself.
void TObjSpecMonth::emptyPattern()
{
    Abbrev.clear();
    PatternName.clear();
    Color1 = 0;
    Color2 = clWhite;
    Values[Shift].clear();
    Values[TotalTime].clear();
    worksch.fill(0);
}

namespace {

// Thirteen staff fields are laid out from this column on when the grid is loaded, so the two
// constants below depend on that order: the fifth field lands in column 45 and the thirteenth in
// column 53.
constexpr int CodeColumn = 41;
constexpr int EmployColumn = 45;
constexpr int WorkTagColumn = 53;
constexpr int CellColumns = 32; // columns 0-31 hold cell objects

// The stored planned-shift columns the period copy keeps, in table order:
// those the month cells are filled from (the free columns, the stored
// vacation and the change stamp are never shown there).
const char *const SpecColumns[] = {"Date", "Code", "Shift", "StartTime", "EndTime", "BreakTime", "TotalTime",
    "Allo1Time", "Allo2Time", "Allo3Time", "Allo4Time", "StTime1", "EdTime1", "StTime2", "EdTime2", "Nikyu", "Jikyu",
    "Pay", "ComExp", "Adjust", "Wages", "Note", "NoteRGB", "KStartTime", "KEndTime", "KBreakTime", "KTotalTime",
    "KAllo1Time", "KAllo2Time", "KAllo3Time", "KAllo4Time", "KNikyu", "KJikyu", "KPay", "KComExp", "KAdjust",
    "KWages", "KBreak1", "KBreak2", "KBreak3", "RecogFlg", "G1", "G2", "G3", "G4", "worksch"};

// The same of the time cards.
const char *const CardColumns[] = {
    "Date", "Code", "Vacation", "KSTime", "KETime", "KTime0", "KTime1", "KTime2", "KTime3", "KTime4", "KTime5",
    "Reason", "ReasonRGB"};

// Puts the prefix before each name and joins them with commas: "S." with Date and Code gives
// "S.Date, S.Code". The prefix is needed because the queries join tables that share column names
// such as Code.
QString columnList(const char *const *columns, size_t count, const QString &prefix)
{
    QStringList out;
    for (size_t i = 0; i < count; ++i)
        out << prefix + QString::fromLatin1(columns[i]);
    return out.join(QStringLiteral(", "));
}

// A column that the set does not have reads as empty text instead of raising an error.
QString text(const DbDataSet &set, const QString &name)
{
    DbField *f = set.findField(name);
    return f ? f->asString() : QString();
}

QString text(const DbDataSet &set, const char *name)
{
    return text(set, QString::fromLatin1(name));
}

// The maximum is kept at 1 or more, because a Qt progress bar whose minimum and maximum are both 0
// turns into a busy indicator.
void gaugeMax(int n)
{
    if (fmAMain)
        fmAMain->Gauge1->setMaximum(qMax(n, 1));
}

void gaugeAt(int n)
{
    if (fmAMain)
        fmAMain->Gauge1->setValue(n);
}

// Hourglass and the main window's gauge panel for a scope.
class GaugePanelScope
{
public:
    // The main window may not exist, so the gauge is tested for separately, while the cursor is
    // set in either case.
    explicit GaugePanelScope(int maximum)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (fmAMain) {
            fmAMain->Gauge1->setMaximum(qMax(maximum, 1));
            fmAMain->Gauge1->setValue(0);
            fmAMain->GaugePanel->show();
        }
    }
    // Runs on an exception too. Qt stacks override cursors, so each set needs exactly one restore;
    // that is why the scope cannot be copied.
    ~GaugePanelScope()
    {
        QApplication::restoreOverrideCursor();
        if (fmAMain)
            fmAMain->GaugePanel->hide();
    }
    GaugePanelScope(const GaugePanelScope &) = delete;
    GaugePanelScope &operator=(const GaugePanelScope &) = delete;
};

// A pattern row's slot codes as they go into a month cell: work codes and
// breaks as they are, the wish line as the employee's own work, display
// lines and time classes as nothing.
quint8 monthSlotCode(int code, int defaultWork)
{
    // With a default work of 12, code 35 stays 35, code 90 becomes 12, and 0 or 85 becomes 0. The
    // result has to fit one byte, as a cell keeps each slot in a quint8.
    if (code >= 1 && code <= 80)
        return quint8(code);
    if (code == 90)
        return quint8(defaultWork);
    return 0;
}

QString number(long double value)
{
    return extendedToText(value);
}

} // namespace

// The fields of a copy that fill a month cell, each found once for a whole
// load rather than by name for every cell.
struct TfmStSpec::MonthCopyFields
{
    // The inline room of 48 covers the 43 entries of a stored row, so building the list needs no
    // heap allocation. The field pointers are borrowed from the query and follow its current
    // record, which is why the query must be positioned before a cell is filled.
    QVarLengthArray<std::pair<size_t, const DbField *>, 48> texts; // Values slot, its field
    const DbField *shift = nullptr;
    const DbField *color1 = nullptr;
    const DbField *color2 = nullptr;
    const DbField *slotField = nullptr;
    const DbField *vacation = nullptr;

    void text(size_t slot, const DbDataSet &set, const QString &name)
    {
        // A copy without the column leaves the slot empty.
        texts.append({slot, set.findField(name)});
    }
    static QString value(const DbField *f) { return f ? f->asString() : QString(); }
    // The same for every field of a cell: a number's text is made once per
    // figure, as a month repeats the same few hours and amounts.
    QString cellText(const DbField *f) const
    {
        if (!f)
            return QString();
        // Float, money and time fields go on to the shared number texts below; other types give
        // their own text at once.
        switch (f->dataType()) {
        case DbFieldType::Float:
        case DbFieldType::Money:
        case DbFieldType::Time:
            break;
        default:
            return f->asString();
        }
        // The stored value at hand (the usual case): NULL or a figure.
        if (const QVariant *held = f->storedValueAtHand()) {
            // An invalid variant stands for NULL and gives empty text, so a missing figure stays
            // distinct from a stored 0.
            if (!held->isValid())
                return QString();
            if (DbVariant::typeOf(*held) == QMetaType::Double)
                return numberText(f, DbVariant::doubleOf(*held));
        }
        // Reached when no value is at hand or it is held as something other than a double. The
        // field is then asked to convert it, which may fail.
        if (f->isNull())
            return QString();
        double figure = 0;
        try {
            figure = f->asFloat();
        } catch (const EDatabaseError &) {
            return f->asString(); // not a number: its text as stored
        }
        return numberText(f, figure);
    }
    // The text comes from the first field that showed the figure and then serves the other numeric
    // fields of the copy as well. This holds as long as equal figures have the same text in Float,
    // Money and Time fields.
    QString numberText(const DbField *f, double figure) const
    {
        quint64 bits = 0;
        // The bit pattern is the key, so figures match exactly and without any tolerance. Copying
        // the bytes avoids reading a double through a pointer of another type, which C++ does not
        // allow.
        std::memcpy(&bits, &figure, sizeof bits);
        auto found = numberTexts.constFind(bits);
        if (found == numberTexts.cend())
            found = numberTexts.insert(bits, f->asString());
        return *found;
    }
    mutable QHash<quint64, QString> numberTexts;
    // The slot codes of the stored bytes read last: rows of one pattern
    // share their bytes, read into codes once.
    mutable QByteArray lastSlotBytes;
    // Belongs to lastSlotBytes: the two are replaced together. Both are mutable because the fill
    // methods receive this struct as const and still add to its caches.
    mutable std::array<quint8, SlotCount> lastSlots {};
    // A pattern's abbreviation and kept name, by its stored name.
    mutable QHash<QString, std::pair<QString, QString>> patternNames;
};

// ---------------------------------------------------------------------------
// Cells

TObjSpecMonth *TfmStSpec::monthCell(int col, int row) const
{
    // Row 0 holds the dates and has no cells, row 1 has cells for the holiday mark, and employees
    // start at row 2. Anything outside gives null, so callers test the result instead of checking
    // the bounds themselves.
    if (col < 0 || col >= CellColumns || row < 1 || row >= MonthGrid->RowCount())
        return nullptr;
    return MonthGrid->objectAt<TObjSpecMonth>(col, row);
}

// The header text is the source of the date. Each column remembers the text it last read and its
// date, so repeated calls, as in painting, parse nothing.
QDate TfmStSpec::MonthColumnDate(int col) const
{
    if (col < 1 || col >= MonthGrid->ColCount())
        return QDate();
    const QString cell = MonthGrid->Cells(col, 0);
    // Must come before the reference below is taken, since growing the vector can move its
    // entries.
    if (m_columnDates.size() <= size_t(col))
        m_columnDates.resize(size_t(col) + 1);
    // (An empty text, like none read yet, is no date.)
    auto &[known, date] = m_columnDates[size_t(col)];
    // A new period writes new header texts, and the difference found here is what renews the date;
    // nobody has to clear the memory. A text that is no date is remembered with an invalid date.
    if (known != cell) {
        known = cell;
        date = IsDateString(cell) && !cell.isEmpty() ? DateStringToDate(cell) : QDate();
    }
    return date;
}

bool TfmStSpec::monthRowHasName(int row) const
{
    return row >= 2 && row < MonthGrid->RowCount() && !MonthGrid->Cells(0, row).isEmpty();
}

// Answers false in one case: the column has a date, the row has a code, and the employee was not
// employed on that day. Blank rows and columns without a date count as offered.
bool TfmStSpec::monthDayOffered(int col, int row) const
{
    const QDate day = MonthColumnDate(col);
    const QString code = MonthGrid->Cells(CodeColumn, row);
    try {
        return !day.isValid() || code.isEmpty() || m_monthEmployed.employedOn(code, day);
    } catch (const std::exception &) {
        // Painting asks too: a day the load could not read stays offered.
        return true;
    }
}

// The cells are allocated with new in CreateMonthCells and are deleted here. The loop also covers
// rows the grid has lost: after 40 rows shrink to 10, rows 10 to 39 still hold objects, and
// m_monthCellRows remembers them. Each pointer is set to null so that a second call deletes
// nothing twice.
void TfmStSpec::FreeMonthCells()
{
    for (int r = 1; r < qMax(MonthGrid->RowCount(), m_monthCellRows); ++r)
        for (int c = 0; c < CellColumns; ++c) {
            delete MonthGrid->objectAt<TObjSpecMonth>(c, r);
            MonthGrid->setObjects(c, r, nullptr);
        }
    m_monthCellRows = 0;
}

// Overwrites the objects in place, so pointers to them stay valid. Rows below the present end of
// the grid are included, otherwise old values would reappear when the grid grows again.
void TfmStSpec::ResetMonthCells()
{
    for (int r = 1; r < qMax(MonthGrid->RowCount(), m_monthCellRows); ++r)
        for (int c = 0; c < CellColumns; ++c)
            if (TObjSpecMonth *cell = MonthGrid->objectAt<TObjSpecMonth>(c, r))
                *cell = TObjSpecMonth();
}

// Adds objects where there are none and keeps the existing ones. It goes by the grid's row count,
// so that must be set first.
void TfmStSpec::CreateMonthCells()
{
    for (int r = 1; r < MonthGrid->RowCount(); ++r)
        for (int c = 0; c < CellColumns; ++c)
            if (!MonthGrid->Objects(c, r))
                MonthGrid->setObjects(c, r, new TObjSpecMonth);
    // Grows but does not shrink here, as a shorter grid leaves the objects of its former rows
    // allocated.
    m_monthCellRows = qMax(m_monthCellRows, MonthGrid->RowCount());
}

void TfmStSpec::GetPatternAbbreviation(const QString &name, QString &text)
{
    text = Codec::cutCp932(name, 2);
}

// Focuses the first row whose column 1 equals the name. Without a match the focus stays where it
// was and the result is false.
bool TfmStSpec::SelectPatternRow(const QString &name)
{
    for (int r = 0; r < tbPatternGrid->RowCount(); ++r)
        if (tbPatternGrid->Cells(1, r) == name) {
            tbPatternGrid->FocusCell(1, r);
            tbPatternGrid->viewport()->update();
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------
// Loading

bool TfmStSpec::LoadMonthGrid()
{
    // Every cell starts anew; the objects themselves are kept for the cells
    // of the new period. A stored cell is emptied just before it is filled,
    // the others once all are filled (each cell is then gone through once);
    // a load that fails on the way leaves them all empty.
    auto emptyOnFailure = qScopeGuard([this] { ResetMonthCells(); });
    TPeriod period;
    GetClosingPeriod(period, SpecDaysPicker->date());
    setPeriodText(period.Start, period.End);
    // Both ends count. A period from 21 January to 20 February has 30 days between its dates, so
    // 31 day columns, and with the name column 32, which is just what CellColumns allows.
    const int days = int(period.Start.daysTo(period.End)) + 1;
    MonthGrid->setColCount(days + 1);
    // The summary grids keep the month grid's fixed name column and header
    // rows, so that when they scroll together each count stays under its day
    // and beside its employee.
    for (TStrGridEx *g : {StrGridEx2, StrGridEx4, StrGridEx6}) {
        g->setColCount(days + 1);
        g->setFixedCols(1);
    }
    // Column c stands for the start date plus c - 1 days. The stored rows are placed by the
    // reverse of this further down.
    for (int c = 1; c <= days; ++c) {
        const QDate day = period.Start.addDays(c - 1);
        MonthGrid->setColWidths(c, MonthDayWidth);
        // This text is read back by MonthColumnDate, and through it by saving and refilling.
        // Another format would have to be one that IsDateString and DateStringToDate still
        // understand.
        MonthGrid->setCells(c, 0, Delphi::formatDateTime(QStringLiteral("yyyy/mm/dd"), day));
        bool holiday = false;
        QDate from, to;
        QString memo;
        GetCalendarEvent(day, holiday, from, to, memo);
        StrGridEx6->setCells(c, 0, memo);
        for (TStrGridEx *g : {StrGridEx2, StrGridEx4, StrGridEx6})
            g->GridColumns()->GetItem(c)->setColor(clWhite);
    }
    FitMonthDayColumns();

    const int n = OpenActiveEmployeesBy(CurrentBasicInf.StaffSort, SectionItem->currentText(),
        BelongItem->currentText(), *tbStaff, period.Start, period.End);
    m_shownStaff = StaffShown(*tbStaff);
    // Read here, where an error is reported, rather than while painting.
    m_monthEmployed = TEmployedDays();
    // The object was replaced by a new one just before, so if this read fails, days of the
    // previous period cannot answer for the new one.
    m_monthEmployed.readDays(period.Start, period.End);
    setStatusPanel(2, QString::number(n));
    if (tbCalc && tbCalc->isActive()) {
        DbQuery empty(tbCalc->database());
        empty.setSqlText(QStringLiteral("DELETE FROM \"\\MEMORY\\mCachedCalc\""));
        empty.execSql();
    }
    // These hold entries of the previous period. With nobody to show, the copies are not read
    // again, and the emptied indexes make locateStored answer false instead of pointing to old
    // rows.
    m_calcRows.clear();
    m_storedIndex.clear();
    m_cardIndex.clear();

    // With no employees the grid keeps its two header rows and one blank row. The cells are
    // emptied here directly, as this way out skips the filling below.
    if (n <= 0) {
        ResetMonthCells();
        emptyOnFailure.dismiss();
        MonthGrid->setRowCount(3);
        MonthGrid->setFixedRows(2);
        CreateMonthCells();
        for (int c = 0; c < MonthGrid->ColCount(); ++c)
            MonthGrid->setCells(c, 2, QString());
        // The blank row must lose its old employee code as well: saving passes over rows without a
        // code, and a leftover one would tie the row to somebody.
        for (int c = CodeColumn; c <= WorkTagColumn; ++c)
            MonthGrid->setCells(c, 2, QString());
        for (TStrGridEx *g : {StrGridEx3, StrGridEx5}) {
            g->setRowCount(3);
            g->setFixedRows(2);
        }
        for (int c = 0; c < StrGridEx3->ColCount(); ++c)
            StrGridEx3->setCells(c, 2, QString());
        for (int c = 0; c < StrGridEx5->ColCount(); ++c)
            StrGridEx5->setCells(c, 2, QString());
        m_editState = 6;
        return true;
    }

    // Two header rows come before the employees, so 25 of them give 27 rows, with employees in
    // rows 2 to 26.
    MonthGrid->setRowCount(n + 2);
    MonthGrid->setFixedRows(2);
    for (TStrGridEx *g : {StrGridEx3, StrGridEx5}) {
        g->setRowCount(n + 2);
        g->setFixedRows(2);
    }
    // Both copies and their indexes have to be ready before any cell is filled. The two loaders
    // report their own database errors and leave an empty copy, in which case the load goes on and
    // shows cells without values.
    LoadMonthSpecCopy(SectionItem->currentText(), BelongItem->currentText(), *tbSpecMonth, period.End, period.Start);
    LoadMonthTimeCardCopy(
        SectionItem->currentText(), BelongItem->currentText(), *tbSpecMonthTime, period.End, period.Start);
    CreateMonthCells();

    int r = 2;
    // The order decides the columns: Code goes to 41, Employ to 45 and DTagNo to 53, where the
    // column constants expect them. A new field belongs at the end.
    const char *const rowFields[] = {"Code", "SecName", "AffName", "WorkName", "Employ", "BColor1", "BColor2",
        "CColor1", "CColor2", "DColor1", "DColor2", "Sex", "DTagNo"};
    // The row test stops the loop if the query holds more employees than the count the grid was
    // sized by.
    for (tbStaff->first(); !tbStaff->eof() && r < MonthGrid->RowCount(); tbStaff->next(), ++r) {
        MonthGrid->setCells(0, r, text(*tbStaff, "Name"));
        for (int i = 0; i < int(std::size(rowFields)); ++i)
            MonthGrid->setCells(CodeColumn + i, r, text(*tbStaff, rowFields[i]));
    }

    // The cells are filled in one pass over the stored rows, each placed by
    // the date and code the copy's index read and filled whole while it is
    // at hand: its stored values, then its time card's.
    gaugeMax(MonthGrid->RowCount() - 1);
    // Finds an employee's row without searching the grid for each stored row. Codes that are not
    // shown give -1 below, and their rows are skipped.
    QHash<QString, int> rowOfCode;
    rowOfCode.reserve(n);
    for (int row = 2; row < MonthGrid->RowCount(); ++row) {
        rowOfCode.insert(MonthGrid->Cells(CodeColumn, row), row);
        gaugeAt(row);
    }
    const int cellRows = qMax(MonthGrid->RowCount(), m_monthCellRows);
    // One flag per cell, at row * 32 + column: row 3, column 5 is flag 101. It is sized by
    // cellRows so that the rows kept below the grid's end have flags too.
    std::vector<bool> filled(size_t(cellRows) * CellColumns);
    if (tbSpecMonth->isActive() && !tbSpecMonth->isEmpty()) {
        const MonthCopyFields fields = storedCopyFields();
        const bool cards = tbSpecMonthTime->isActive() && !tbSpecMonthTime->isEmpty();
        const MonthCopyFields cardFields = cards ? cardCopyFields() : MonthCopyFields();
        // The time cards mostly come in the stored rows' order: the card
        // after the last one found is tried first. (Only while no key is
        // there twice: the index holds the last card of a key.)
        const bool unique = m_cardIndex.size() == qsizetype(m_cardKeys.size());
        // Counts from 0, whereas record numbers count from 1. After record 7 was used this is 7,
        // the position of the eighth card's key, and a match there means record 7 + 1.
        size_t nextCard = 0;
        size_t i = 0;
        // The position i and the query's record advance together, because m_storedKeys was written
        // in record order. Nothing in the loop may move tbSpecMonth by itself.
        for (tbSpecMonth->first(); !tbSpecMonth->eof() && i < m_storedKeys.size(); tbSpecMonth->next(), ++i) {
            const QPair<QDate, QString> &key = m_storedKeys[i];
            // The first day gives 1 and the day before it gives 0, so dates outside the period
            // fail the range test and find no cell.
            const int c = int(period.Start.daysTo(key.first)) + 1;
            const int row = rowOfCode.value(key.second, -1);
            TObjSpecMonth *cell = c >= 1 && c <= days && row >= 2 ? monthCell(c, row) : nullptr;
            if (!cell)
                continue;
            // The cell is emptied at its first stored row. A second row with the same date and
            // code writes over the first, so the last one wins, as it does in the index that later
            // refills use.
            if (!filled[size_t(row) * CellColumns + size_t(c)]) {
                *cell = TObjSpecMonth();
                filled[size_t(row) * CellColumns + size_t(c)] = true;
            }
            fillMonthCellFromStored(*cell, fields);
            if (cards) {
                int card = 0;
                if (unique && nextCard < m_cardKeys.size() && m_cardKeys[nextCard] == key)
                    card = int(nextCard) + 1;
                else
                    card = m_cardIndex.value(key, 0);
                if (card > 0) {
                    nextCard = size_t(card);
                    // Moves the card query, since cardFields read from whichever record is
                    // current.
                    tbSpecMonthTime->setRecNo(card);
                    fillMonthCellFromCard(*cell, cardFields);
                }
            }
        }
    }
    // Takes the cells no stored row reached: days without a plan, column 0, the holiday row and
    // the rows below the grid's end.
    for (int row = 1; row < cellRows; ++row)
        for (int c = 0; c < CellColumns; ++c)
            if (!filled[size_t(row) * CellColumns + size_t(c)])
                if (TObjSpecMonth *cell = MonthGrid->objectAt<TObjSpecMonth>(c, row))
                    *cell = TObjSpecMonth();
    emptyOnFailure.dismiss();
    // Comes after the pass above, which has just emptied row 1. Columns past the period's last day
    // get an empty mark.
    for (int c = 1; c < CellColumns; ++c)
        if (TObjSpecMonth *cell = monthCell(c, 1))
            cell->Abbrev = c <= days && IsCalendarHoliday(MonthColumnDate(c)) ? QStringLiteral("休") : QString();
    rebuildCalcCache();
    // The cells hang in the grid as objects, not as texts: filling them
    // invalidates nothing, so the table is drawn again here.
    MonthGrid->viewport()->update();
    return true;
}

// The end date comes before the start date in the arguments. The result is the number of rows
// read, or 0 after an error, which is reported here and not passed on.
int TfmStSpec::LoadMonthSpecCopy(
    const QString &section, const QString &belong, DbQuery &query, const QDate &end, const QDate &start)
{
    // The query holds the period's rows as read, whatever is saved after:
    // the copy that cancels and undos refill from.
    try {
        query.close();
        query.setDatabase(dm1->dbDatabase1);
        QStringList sql;
        sql << QStringLiteral("SELECT %1,").arg(columnList(SpecColumns, std::size(SpecColumns), QStringLiteral("S.")));
        sql << QStringLiteral(" P.Color1 AS vColor1, P.Color2 AS vColor2");
        // An outer join keeps rows whose shift has no pattern of that name, or no shift at all;
        // they come with NULL colours.
        sql << QStringLiteral("FROM scheSpec S");
        sql << QStringLiteral("LEFT OUTER JOIN clsPattern P ");
        sql << QStringLiteral(" ON (S.Shift=P.Name)");
        // The employees narrow the rows to a section or place, and to the
        // days each one worked (none after his retirement).
        sql << QStringLiteral("LEFT OUTER JOIN Employee1 E");
        sql << QStringLiteral(" ON (S.Code=E.Code)");
        // BETWEEN includes both the first and the last day.
        sql << QStringLiteral("WHERE (S.Date between :SDate AND :EDate)");
        sql << QStringLiteral("  AND ") + EmployedOnDay(QStringLiteral("E"), QStringLiteral("S.Date"));
        // A condition and its parameter depend on the same test. The two tests are repeated where
        // the parameters are set, and they have to be changed together.
        if (section != AllSections)
            sql << QStringLiteral("  AND E.SecName=:SecName");
        if (belong != AllBelongs)
            sql << QStringLiteral("  AND E.AffName=:BelongName");
        query.setSqlText(sql.join(QLatin1Char('\n')));
        query.paramByName(QStringLiteral("SDate")).setAsDate(start);
        query.paramByName(QStringLiteral("EDate")).setAsDate(end);
        if (section != AllSections)
            query.paramByName(QStringLiteral("SecName")).setAsString(section);
        if (belong != AllBelongs)
            query.paramByName(QStringLiteral("BelongName")).setAsString(belong);
        query.open();
        indexMonthCopy(query, m_storedIndex, &m_storedKeys);
        return query.totalRecordCount();
    } catch (const std::exception &e) {
        // Query, index and keys are emptied together. Record numbers left from an earlier read
        // would otherwise point into a query that no longer holds those rows.
        query.close();
        m_storedIndex.clear();
        m_storedKeys.clear();
        ShowDatabaseError(e);
        return 0;
    }
}

// Section and place are ignored. The extra cards do no harm to the view, because a card is looked
// up by the date and code of a stored row that has its cell in the grid.
int TfmStSpec::LoadMonthTimeCardCopy(
    const QString &, const QString &, DbQuery &query, const QDate &end, const QDate &start)
{
    // The time cards of the period are read for every employee, up to the
    // day he retired.
    try {
        query.close();
        query.setDatabase(dm1->dbDatabase1);
        query.setSqlText(QStringLiteral("SELECT %1 FROM scheCard C\nLEFT OUTER JOIN Employee1 E ON (C.Code=E.Code)\n"
                                        "WHERE (C.Date between :SDate AND :EDate) AND %2")
                             .arg(columnList(CardColumns, std::size(CardColumns), QStringLiteral("C.")),
                                 EmployedOnDay(QStringLiteral("E"), QStringLiteral("C.Date"))));
        query.paramByName(QStringLiteral("SDate")).setAsDate(start);
        query.paramByName(QStringLiteral("EDate")).setAsDate(end);
        query.open();
        indexMonthCopy(query, m_cardIndex, &m_cardKeys);
        return query.totalRecordCount();
    } catch (const std::exception &e) {
        query.close();
        m_cardIndex.clear();
        m_cardKeys.clear();
        ShowDatabaseError(e);
        return 0;
    }
}

// Goes through the copy once and notes each row's record number under its date and code. The
// optional key list keeps one entry per record in record order, duplicates included, while the
// index keeps the last record of a key. Comparing their sizes therefore shows whether a key occurs
// twice.
void TfmStSpec::indexMonthCopy(
    DbQuery &query, QHash<QPair<QDate, QString>, int> &index, std::vector<QPair<QDate, QString>> *keys)
{
    index.clear();
    if (keys)
        keys->clear();
    if (!query.isActive())
        return;
    DbField *date = query.fieldByName(QStringLiteral("Date"));
    DbField *code = query.fieldByName(QStringLiteral("Code"));
    const int rows = query.totalRecordCount();
    index.reserve(rows);
    if (keys)
        keys->reserve(size_t(rows));
    // Rows come day after day, the texts of one day shared: a day's date is
    // read from its text once.
    QString lastDateText;
    QDate lastDate;
    for (query.first(); !query.eof(); query.next()) {
        // Looks at the value as held, without conversion. A date that is not held as text gives no
        // pointer here and is converted for each row.
        const QVariant *held = date->storedValueAtHand();
        const QString *dateText = held && DbVariant::typeOf(*held) == QMetaType::QString
            ? static_cast<const QString *>(held->constData())
            : nullptr;
        QDate day;
        // The same buffer with the same size is the same text, which is known without comparing
        // characters. For 30 employees over 31 days, 930 rows then need as few as 31 conversions.
        if (dateText && !dateText->isEmpty() && dateText->isSharedWith(lastDateText)
            && dateText->size() == lastDateText.size()) {
            day = lastDate;
        } else {
            day = date->asDate();
            // Keeping a copy holds the buffer, so its address cannot be taken over by another text
            // while it is compared. Without a text at hand the memory is emptied, and the next row
            // cannot match by mistake.
            lastDateText = dateText ? *dateText : QString();
            lastDate = day;
        }
        QPair<QDate, QString> key(day, code->asString());
        if (keys)
            keys->push_back(key);
        // A later row with the same key replaces the earlier record number. The key was copied
        // into the list before, so it can be moved here.
        index.insert(std::move(key), query.recNo());
    }
}

// On success the query stands on the found record, and the fields read from there afterwards. On
// failure its position is unchanged. Record numbers start at 1, which leaves 0 free to mean that
// the key is absent.
bool TfmStSpec::locateStored(
    DbQuery &query, const QHash<QPair<QDate, QString>, int> &index, const QDate &date, const QString &code)
{
    const int recNo = index.value({date, code}, 0);
    if (recNo <= 0 || !query.isActive())
        return false;
    query.setRecNo(recNo);
    return true;
}

// Expects tbSpecMonth to be open. The colours and the slot field are used later without a null
// test, so they are fetched with fieldByName, while findField may give null and its users allow
// for that.
TfmStSpec::MonthCopyFields TfmStSpec::storedCopyFields() const
{
    const DbDataSet &s = *tbSpecMonth;
    MonthCopyFields f;
    f.shift = s.findField(QStringLiteral("Shift"));
    f.color1 = s.fieldByName(QStringLiteral("vColor1"));
    f.color2 = s.fieldByName(QStringLiteral("vColor2"));
    f.slotField = s.fieldByName(QStringLiteral("worksch"));
    // Pairs a cell slot with its stored column. A column named here must also stand in
    // SpecColumns, or it is not selected and its slot stays empty.
    const std::pair<TObjSpecMonth::Slot, const char *> stored[] = {{TObjSpecMonth::Shift, "Shift"},
        {TObjSpecMonth::StartTime, "StartTime"}, {TObjSpecMonth::EndTime, "EndTime"},
        {TObjSpecMonth::BreakTime, "BreakTime"}, {TObjSpecMonth::TotalTime, "TotalTime"},
        {TObjSpecMonth::StTime1, "StTime1"}, {TObjSpecMonth::EdTime1, "EdTime1"}, {TObjSpecMonth::StTime2, "StTime2"},
        {TObjSpecMonth::EdTime2, "EdTime2"}, {TObjSpecMonth::Wages, "Wages"}, {TObjSpecMonth::Nikyu, "Nikyu"},
        {TObjSpecMonth::Jikyu, "Jikyu"}, {TObjSpecMonth::Pay, "Pay"}, {TObjSpecMonth::ComExp, "ComExp"},
        {TObjSpecMonth::Adjust, "Adjust"}, {TObjSpecMonth::KStartTime, "KStartTime"},
        {TObjSpecMonth::KEndTime, "KEndTime"}, {TObjSpecMonth::KBreakTime, "KBreakTime"},
        {TObjSpecMonth::KTotalTime, "KTotalTime"}, {TObjSpecMonth::KWages, "KWages"}, {TObjSpecMonth::KNikyu, "KNikyu"},
        {TObjSpecMonth::KJikyu, "KJikyu"}, {TObjSpecMonth::KPay, "KPay"}, {TObjSpecMonth::KComExp, "KComExp"},
        {TObjSpecMonth::KAdjust, "KAdjust"}, {TObjSpecMonth::RecogFlg, "RecogFlg"}, {TObjSpecMonth::Note, "Note"},
        {TObjSpecMonth::NoteRGB, "NoteRGB"}};
    for (const auto &[slot, name] : stored)
        f.text(size_t(slot), s, QString::fromLatin1(name));
    // Relies on the numbered slots following one another in the enumeration: with i = 2 the slot
    // is Allo1Time + 2 and the column Allo3Time. The loop over the breaks below depends on the
    // same.
    for (int i = 0; i < 4; ++i) {
        f.text(size_t(TObjSpecMonth::Allo1Time + i), s, QStringLiteral("Allo%1Time").arg(i + 1));
        f.text(size_t(TObjSpecMonth::KAllo1Time + i), s, QStringLiteral("KAllo%1Time").arg(i + 1));
        f.text(size_t(TObjSpecMonth::G1 + i), s, QStringLiteral("G%1").arg(i + 1));
    }
    for (int i = 0; i < 3; ++i)
        f.text(size_t(TObjSpecMonth::KBreak1 + i), s, QStringLiteral("KBreak%1").arg(i + 1));
    return f;
}

TfmStSpec::MonthCopyFields TfmStSpec::cardCopyFields() const
{
    const DbDataSet &t = *tbSpecMonthTime;
    MonthCopyFields f;
    f.vacation = t.findField(QStringLiteral("Vacation"));
    f.texts.append({size_t(TObjSpecMonth::CardVacation), f.vacation});
    f.text(size_t(TObjSpecMonth::KSTime), t, QStringLiteral("KSTime"));
    f.text(size_t(TObjSpecMonth::KETime), t, QStringLiteral("KETime"));
    for (int i = 0; i < 6; ++i)
        f.text(size_t(TObjSpecMonth::KTime0 + i), t, QStringLiteral("KTime%1").arg(i));
    f.text(size_t(TObjSpecMonth::Reason), t, QStringLiteral("Reason"));
    f.text(size_t(TObjSpecMonth::ReasonRGB), t, QStringLiteral("ReasonRGB"));
    return f;
}

void TfmStSpec::fillMonthCellFromStored(TObjSpecMonth &cell, const MonthCopyFields &f)
{
    // The abbreviation and the shortened name are made once per shift name. The shortened one
    // becomes PatternName, which the save later writes back as Shift.
    const QString shift = MonthCopyFields::value(f.shift);
    auto names = f.patternNames.constFind(shift);
    if (names == f.patternNames.cend()) {
        QString abbreviation;
        GetPatternAbbreviation(shift, abbreviation);
        names = f.patternNames.insert(shift, {abbreviation, Codec::cutCp932(shift, 6)});
    }
    cell.Abbrev = names->first;
    cell.PatternName = names->second;
    cell.Color1 = f.color1->asInteger();
    cell.Color2 = f.color2->asInteger();
    // The cell now equals its stored row, so the marks for unsaved work are taken off with it.
    cell.Stored = true;
    cell.Changed = false;
    cell.LockChanged = false;
    // Writes just the slots listed in the fields. Time card slots keep what they had, which is why
    // callers empty the cell before its first fill.
    for (const auto &[slot, field] : f.texts)
        cell.Values[slot] = f.cellText(field);
    // A stored row without slots (punches, no plan) has none: old slots
    // would come back as hours at the next save.
    if (!f.slotField->isNull()) {
        // Empty bytes take the conversion each time. Before the first read lastSlotBytes is empty
        // as well, and the two could pass for the same buffer although no codes have been read.
        const QByteArray bytes = f.slotField->asBytes();
        // (The same buffer, still held, holds the same bytes.)
        if (bytes.isEmpty() || bytes.constData() != f.lastSlotBytes.constData()
            || bytes.size() != f.lastSlotBytes.size()) {
            const TSlotCodes codes = slotCodesFromBytes(bytes);
            for (int i = 0; i < SlotCount; ++i)
                f.lastSlots[size_t(i)] = quint8(codes[size_t(i)]);
            f.lastSlotBytes = bytes;
        }
        cell.worksch = f.lastSlots;
    } else {
        cell.worksch.fill(0);
    }
}

void TfmStSpec::fillMonthCellFromCard(TObjSpecMonth &cell, const MonthCopyFields &f)
{
    for (const auto &[slot, field] : f.texts)
        cell.Values[slot] = f.cellText(field);
    // The code of the card's vacation word, one of a few: their texts are
    // made once.
    static const QString codeTexts[] = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
        QStringLiteral("3")};
    // Has to follow the loop, which has just put the card's vacation word into the cell. The code
    // is kept as text beside it and is what the save stores in Vacation.
    const qint16 code = VacationCode(cell[TObjSpecMonth::CardVacation]);
    cell[TObjSpecMonth::VacationCode]
        = code >= 0 && code < qint16(std::size(codeTexts)) ? codeTexts[code] : QString::number(code);
}

// Refills one cell from the copies in memory, without asking the database. Unsaved changes of the
// cell are lost.
void TfmStSpec::FillMonthCell(int col, int row)
{
    TObjSpecMonth *cell = monthCell(col, row);
    if (!cell)
        return;
    const QDate day = MonthColumnDate(col);
    const QString code = MonthGrid->Cells(CodeColumn, row);
    if (locateStored(*tbSpecMonth, m_storedIndex, day, code)) {
        // Emptied first because the fills write only their own slots: if the day has no time card,
        // the card slots would otherwise keep their old contents.
        cell->Values.fill(QString());
        fillMonthCellFromStored(*cell, storedCopyFields());
        if (locateStored(*tbSpecMonthTime, m_cardIndex, day, code))
            fillMonthCellFromCard(*cell, cardCopyFields());
        return;
    }
    // Without a stored row the day has no plan, so pattern, slots and hours go, together with the
    // lock and the marks for unsaved work.
    cell->emptyPattern();
    cell->Stored = cell->Changed = cell->LockChanged = false;
    cell->Values[TObjSpecMonth::RecogFlg].clear();
}

void TfmStSpec::AddMonthCellToCalcCache(int col, int row)
{
    const TObjSpecMonth *cell = monthCell(col, row);
    if (cell && cell->Stored)
        UpdateMonthCalcCache(col, row);
}

// ---------------------------------------------------------------------------
// Refills

void TfmStSpec::RestoreChangedMonthCells()
{
    try {
        // One step per employee and day: 27 rows and 32 columns make 25 * 31 = 775 steps.
        GaugePanelScope gauge((MonthGrid->RowCount() - 2) * (MonthGrid->ColCount() - 1));
        int n = 0;
        for (int r = 2; r < MonthGrid->RowCount(); ++r)
            for (int c = 1; c < MonthGrid->ColCount(); ++c) {
                TObjSpecMonth *cell = monthCell(c, r);
                // A full refill also brings back the lock, so a cell with both marks needs only
                // this branch. Where the lock alone changed, the hours are untouched and the
                // calculation cache needs no update.
                if (cell && cell->Changed) {
                    FillMonthCell(c, r);
                    UpdateMonthCalcCache(c, r);
                } else if (cell && cell->LockChanged) {
                    RestoreMonthCellLock(c, r);
                }
                gaugeAt(++n);
            }
        // Once after all cells, as the totals depend on the cache the loop has just updated.
        if (WorktotalCheck->isChecked())
            CalcMonthWorkTotals();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    MonthGrid->viewport()->update();
}

// Puts back the lock flag alone and keeps the rest of the cell. A day without a stored row ends up
// unlocked.
void TfmStSpec::RestoreMonthCellLock(int col, int row)
{
    TObjSpecMonth *cell = monthCell(col, row);
    if (!cell)
        return;
    cell->LockChanged = false;
    if (locateStored(*tbSpecMonth, m_storedIndex, MonthColumnDate(col), MonthGrid->Cells(CodeColumn, row)))
        (*cell)[TObjSpecMonth::RecogFlg] = text(*tbSpecMonth, "RecogFlg");
    else
        (*cell)[TObjSpecMonth::RecogFlg].clear();
}

// Reads the stored rows again and refills all day cells, those with unsaved changes included. The
// time cards come from the copy made by the last full load.
void TfmStSpec::ReloadMonthCells()
{
    try {
        GaugePanelScope gauge(MonthGrid->RowCount() - 1);
        // The period is taken from the headers and not from the date picker, so the rows read
        // match the columns on show even if the picker has moved on.
        const QDate first = MonthColumnDate(1);
        const QDate last = MonthColumnDate(MonthGrid->ColCount() - 1);
        LoadMonthSpecCopy(SectionItem->currentText(), BelongItem->currentText(), *tbSpecMonth, last, first);
        for (int r = 2; r < MonthGrid->RowCount(); ++r) {
            for (int c = 1; c < MonthGrid->ColCount(); ++c) {
                FillMonthCell(c, r);
                UpdateMonthCalcCache(c, r);
            }
            gaugeAt(r);
        }
        ReloadNeeded = false;
        if (WorktotalCheck->isChecked())
            CalcMonthWorkTotals();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    MonthGrid->viewport()->update();
}

// ---------------------------------------------------------------------------
// Changing a cell

void TfmStSpec::ApplyPatternToMonthCell(int col, int row)
{
    TObjSpecMonth *cell = monthCell(col, row);
    if (!cell || !LocaltbPattern->isActive())
        return;
    // The pattern is found by the name in the cell, so PatternName has to be set beforehand. An
    // unknown name leaves the cell as it is. Changed is not set in this method, and the save
    // passes over cells that carry neither mark.
    if (!LocaltbPattern->locate(QStringLiteral("Name"), cell->PatternName))
        return;
    const DbField *slotField = LocaltbPattern->fieldByName(QStringLiteral("worksch"));
    if (!slotField->isNull()) {
        bool ok = false;
        // The employee's own work, which replaces code 90 in the pattern. Empty text or text that
        // is no number gives 70.
        int work = MonthGrid->Cells(WorkTagColumn, row).toInt(&ok);
        if (!ok)
            work = 70;
        const TSlotCodes codes = slotCodesFromBytes(slotField->asBytes());
        for (int i = 0; i < SlotCount; ++i)
            cell->worksch[size_t(i)] = monthSlotCode(codes[size_t(i)], work);
        // The hours are worked out from the converted codes, not from the pattern's, so that they
        // match the slots the cell really keeps. Only the total is stored now; start, end, breaks
        // and wages follow when the cell is saved.
        TSlotCodes cellCodes {};
        for (int i = 0; i < SlotCount; ++i)
            cellCodes[size_t(i)] = cell->worksch[size_t(i)];
        TPlannedDayTimes t;
        CalcPlannedDayTimes(cellCodes, CurrentBasicInf, t);
        (*cell)[TObjSpecMonth::TotalTime] = number(t.Total);
    }
    // Also reached for a pattern without slots, where the slots and hours stay as they were.
    UpdateMonthCalcCache(col, row);
}

// Makes the next save recalculate and rewrite the stored days. Days without a stored row are left
// out.
void TfmStSpec::MarkAllMonthCellsChanged()
{
    GaugePanelScope gauge(MonthGrid->RowCount() - 1);
    for (int r = 2; r < MonthGrid->RowCount(); ++r) {
        for (int c = 1; c < MonthGrid->ColCount(); ++c)
            if (TObjSpecMonth *cell = monthCell(c, r); cell && cell->Stored)
                cell->Changed = true;
        gaugeAt(r);
    }
}

void TfmStSpec::SelectSearchedMonthRow()
{
    if (fmSearch && fmSearch->tbSearch && fmSearch->tbSearch->isActive() && !fmSearch->tbSearch->isEmpty())
        SelectMonthRowOf(fmSearch->tbSearch->fieldByName(QStringLiteral("Code"))->asString());
}

void TfmStSpec::SelectMonthRowOf(const QString &code)
{
    for (int r = 2; r < MonthGrid->RowCount(); ++r)
        if (MonthGrid->Cells(CodeColumn, r) == code && !code.isEmpty()) {
            // Keeps the current day column, but moves from the name column to the first day. The
            // first row with the code is taken, and an empty code matches none, not even the blank
            // row.
            MonthGrid->FocusCell(qMax(1, MonthGrid->Col()), r);
            if (MonthGrid->isEnabled() && MonthGrid->isVisible())
                MonthGrid->setFocus();
            return;
        }
}

// ---------------------------------------------------------------------------
// Wages and saving

void TfmStSpec::CalcMonthCellWage(int col, int row)
{
    TObjSpecMonth *cell = monthCell(col, row);
    if (!cell)
        return;
    const QDate day = MonthColumnDate(col);
    const QString code = MonthGrid->Cells(CodeColumn, row);
    // Computed while the save writes the cell: the day's kind as stored then.
    const bool holiday = WageDayIsHoliday(day, IsCalendarHoliday(day));
    TSlotCodes codes {};
    for (int i = 0; i < SlotCount; ++i)
        codes[size_t(i)] = cell->worksch[size_t(i)];
    // The post times follow the slots in the two-shift mode, also for a day
    // that has none now: the daily printout shows them.
    if (dm1 && dm1->tbBasicInf->isActive() && !dm1->tbBasicInf->isEmpty()
        && dm1->tbBasicInf->fieldByName(QStringLiteral("NikinFlg"))->asBoolean()) {
        const TTwoShiftPosts posts = GetTwoShiftPostTagNos();
        const TPostTimeRanges ranges = GetPostTimeRanges(codes, posts.first, posts.second);
        (*cell)[TObjSpecMonth::StTime1] = number(ranges.StTime1);
        (*cell)[TObjSpecMonth::EdTime1] = number(ranges.EdTime1);
        (*cell)[TObjSpecMonth::StTime2] = number(ranges.StTime2);
        (*cell)[TObjSpecMonth::EdTime2] = number(ranges.EdTime2);
    }
    TPlannedDayTimes t;
    // No planned times means no wages: the times and amounts are cleared as ranges, which relies
    // on the order of the slots in the enumeration. The return saves the query for the rates.
    if (!CalcPlannedDayTimes(codes, CurrentBasicInf, t)) {
        for (int s = TObjSpecMonth::StartTime; s <= TObjSpecMonth::Allo1Time + 3; ++s)
            cell->Values[size_t(s)].clear();
        for (int s = TObjSpecMonth::Wages; s <= TObjSpecMonth::Adjust; ++s)
            cell->Values[size_t(s)].clear();
        return;
    }
    // Created at the first wage and then reused for each cell with new parameters. The form is its
    // parent and deletes it.
    if (!m_monthRates) {
        m_monthRates = new DbQuery(dm1->dbDatabase1, this);
        m_monthRates->setObjectName(QStringLiteral("tbMonthRates"));
        m_monthRates->add(QStringLiteral("SELECT Adjustme, ComExp, Adjustme2,"));
        m_monthRates->add(QStringLiteral(" Hourpay1, Hourpay2, Hourpay3, Hourpay4, Dailywag,"));
        m_monthRates->add(QStringLiteral(" Hourpay11, Hourpay22, Hourpay33, Hourpay44, Dailywag2"));
        m_monthRates->add(QStringLiteral("FROM Employee2"));
        m_monthRates->add(QStringLiteral("WHERE Code=:Code "));
        // Picks the rates in force on the day, those with the latest Payday not after it. With
        // rates from 1 April and 1 October, 30 September uses the April ones and 1 October the new
        // ones.
        m_monthRates->add(QStringLiteral(" AND Payday IN ("));
        m_monthRates->add(QStringLiteral(" SELECT MAX(Payday)"));
        m_monthRates->add(QStringLiteral(" FROM Employee2"));
        m_monthRates->add(QStringLiteral(" WHERE Payday<=:Payday AND Code=:Code)"));
    }
    m_monthRates->close();
    m_monthRates->paramByName(QStringLiteral("Code")).setAsString(code);
    m_monthRates->paramByName(QStringLiteral("Payday")).setAsDate(day);
    m_monthRates->open();
    // Keeps its initial values when the employee has no rates up to that day; the wage is still
    // calculated.
    TPayRates rates;
    if (!m_monthRates->isEmpty()) {
        // Rates are rounded to four decimals, the same precision the save uses for amounts.
        auto money = [this](const char *f) -> long double {
            return RoundDigits(4, m_monthRates->fieldByName(QString::fromLatin1(f))->asCurrency());
        };
        rates.H1 = money("Hourpay1");
        rates.H2 = money("Hourpay2");
        rates.H3 = money("Hourpay3");
        rates.H4 = money("Hourpay4");
        rates.D = money("Dailywag");
        rates.T = money("ComExp");
        rates.A = money("Adjustme");
        rates.G1 = money("Hourpay11");
        rates.G2 = money("Hourpay22");
        rates.G3 = money("Hourpay33");
        rates.G4 = money("Hourpay44");
        rates.D2 = money("Dailywag2");
        rates.A2 = money("Adjustme2");
    }
    m_monthRates->close();
    TDayWage wage;
    CalcDayWage(CurrentBasicInf, holiday, t.Class1, t.Class2, t.Class3, t.Class4, rates, wage);
    (*cell)[TObjSpecMonth::StartTime] = number(t.Start);
    (*cell)[TObjSpecMonth::EndTime] = number(t.End);
    (*cell)[TObjSpecMonth::BreakTime] = number(t.Break);
    (*cell)[TObjSpecMonth::TotalTime] = number(t.Total);
    const double classes[] = {t.Class1, t.Class2, t.Class3, t.Class4};
    for (int i = 0; i < 4; ++i)
        cell->Values[size_t(TObjSpecMonth::Allo1Time + i)] = number(classes[i]);
    (*cell)[TObjSpecMonth::Wages] = number(wage.Wages);
    (*cell)[TObjSpecMonth::Nikyu] = number(wage.Nikyu);
    (*cell)[TObjSpecMonth::Jikyu] = number(wage.Jikyu);
    (*cell)[TObjSpecMonth::Pay] = number(wage.Pay);
    (*cell)[TObjSpecMonth::ComExp] = number(wage.ComExp);
    (*cell)[TObjSpecMonth::Adjust] = number(wage.Adjust);
}

// Equal start and end texts count as no attendance, and that includes both being empty. The
// comparison is of texts, not of figures. Everything from KSTime to KAdjust in the enumeration's
// order is then cleared.
void TfmStSpec::ClearMonthCellActuals(int col, int row)
{
    TObjSpecMonth *cell = monthCell(col, row);
    if (!cell || (*cell)[TObjSpecMonth::KSTime] != (*cell)[TObjSpecMonth::KETime])
        return;
    for (int s = TObjSpecMonth::KSTime; s <= TObjSpecMonth::KAdjust; ++s)
        cell->Values[size_t(s)].clear();
}

// Replaces the row of each marked cell by deleting it and inserting it anew. Errors go to the
// caller, and the marks stay set here: MonthCellsSaved takes them off and has to run after a
// successful save.
bool TfmStSpec::SaveMonthCells()
{
    DbQuery remove(dm1->dbDatabase1);
    remove.setSqlText(QStringLiteral("DELETE FROM scheSpec WHERE Date=:aDate AND Code=:aCode;"));
    remove.prepare();
    DbQuery insert(dm1->dbDatabase1);
    for (const char *line : {"INSERT INTO scheSpec (", "Date, Code, Shift, StartTime, EndTime, BreakTime, TotalTime,",
             "Allo1Time, Allo2Time, Allo3Time, Allo4Time, StTime1, EdTime1,",
             "StTime2, EdTime2, Wages, Nikyu, Jikyu, Pay, ComExp, Adjust,",
             "Note, NoteRGB, worksch, KStartTime, KEndTime, KBreakTime,",
             "KTotalTime, KAllo1Time, KAllo2Time, KAllo3Time, KAllo4Time,",
             "KWages, KNikyu, KJikyu, KPay, KComExp, KAdjust, Vacation,",
             "KBreak1, KBreak2, KBreak3, RecogFlg, G1, G2, G3, G4, LastTime)", "VALUES (",
             ":Date, :Code, :Shift, :StartTime, :EndTime, :BreakTime, :TotalTime,",
             ":Allo1Time, :Allo2Time, :Allo3Time, :Allo4Time, :StTime1, :EdTime1,",
             ":StTime2, :EdTime2, :Wages, :Nikyu, :Jikyu, :Pay, :ComExp, :Adjust,",
             ":Note, :NoteRGB, :worksch, :KStartTime, :KEndTime, :KBreakTime,",
             ":KTotalTime, :KAllo1Time, :KAllo2Time, :KAllo3Time, :KAllo4Time,",
             ":KWages, :KNikyu, :KJikyu, :KPay, :KComExp, :KAdjust, :Vacation,",
             ":KBreak1, :KBreak2, :KBreak3, :RecogFlg, :G1, :G2, :G3, :G4, :LastTime)"})
        insert.add(QString::fromLatin1(line));
    insert.prepare();

    // Gives each column the position of its value in the cell. Some positions are plain numbers,
    // so a change in the order of the slot enumeration has to be carried over here by hand.
    const std::pair<const char *, int> floats[] = {{"StartTime", TObjSpecMonth::StartTime},
        {"EndTime", TObjSpecMonth::EndTime}, {"BreakTime", TObjSpecMonth::BreakTime},
        {"TotalTime", TObjSpecMonth::TotalTime}, {"Allo1Time", 5}, {"Allo2Time", 6}, {"Allo3Time", 7}, {"Allo4Time", 8},
        {"StTime1", TObjSpecMonth::StTime1}, {"EdTime1", TObjSpecMonth::EdTime1}, {"StTime2", TObjSpecMonth::StTime2},
        {"EdTime2", TObjSpecMonth::EdTime2}, {"KStartTime", TObjSpecMonth::KStartTime},
        {"KEndTime", TObjSpecMonth::KEndTime}, {"KBreakTime", TObjSpecMonth::KBreakTime},
        {"KTotalTime", TObjSpecMonth::KTotalTime}, {"KAllo1Time", 27}, {"KAllo2Time", 28}, {"KAllo3Time", 29},
        {"KAllo4Time", 30}, {"KBreak1", 43}, {"KBreak2", 44}, {"KBreak3", 45}, {"G1", 55}, {"G2", 56}, {"G3", 57},
        {"G4", 58}};
    // Amounts are kept apart from the times because they are rounded to four decimals and stored
    // as currency.
    const std::pair<const char *, int> money[]
        = {{"Wages", TObjSpecMonth::Wages}, {"Nikyu", TObjSpecMonth::Nikyu}, {"Jikyu", TObjSpecMonth::Jikyu},
            {"Pay", TObjSpecMonth::Pay}, {"ComExp", TObjSpecMonth::ComExp}, {"Adjust", TObjSpecMonth::Adjust},
            {"KWages", TObjSpecMonth::KWages}, {"KNikyu", TObjSpecMonth::KNikyu}, {"KJikyu", TObjSpecMonth::KJikyu},
            {"KPay", TObjSpecMonth::KPay}, {"KComExp", TObjSpecMonth::KComExp}, {"KAdjust", TObjSpecMonth::KAdjust}};

    gaugeMax(MonthGrid->RowCount() - 1);
    for (int r = 2; r < MonthGrid->RowCount(); ++r) {
        gaugeAt(r);
        const QString code = MonthGrid->Cells(CodeColumn, r);
        if (code.isEmpty())
            continue;
        for (int c = 1; c < MonthGrid->ColCount(); ++c) {
            TObjSpecMonth *cell = monthCell(c, r);
            if (!cell || !(cell->Changed || cell->LockChanged))
                continue;
            const QDate day = MonthColumnDate(c);
            // A cell where only the lock changed keeps the wages and times it was loaded with. For
            // the others the calculation must come before the row is written and before the test
            // for emptiness, as both read its results.
            if (cell->Changed) {
                CalcMonthCellWage(c, r);
                ClearMonthCellActuals(c, r);
            }
            // Deleted before the test for emptiness, so a day the user has cleared loses its
            // stored row and gets no new one.
            remove.paramByName(QStringLiteral("aDate")).setAsDate(day);
            remove.paramByName(QStringLiteral("aCode")).setAsString(code);
            remove.execSql();
            const TObjSpecMonth &v = *cell;
            // One filled item is enough to keep the row: a day with nothing but a note, a lock or
            // a vacation code is still stored, even with no pattern and 0 hours.
            const bool empty = v.PatternName.isEmpty() && v.hours() <= 0
                && textToExtendedDef(v[TObjSpecMonth::KTotalTime]) <= 0 && !v.locked()
                && textToInt(v[TObjSpecMonth::VacationCode]) < 1 && v[TObjSpecMonth::Note].isEmpty();
            if (empty)
                continue;
            insert.paramByName(QStringLiteral("Date")).setAsDate(day);
            insert.paramByName(QStringLiteral("Code")).setAsString(code);
            insert.paramByName(QStringLiteral("Shift")).setAsString(v.PatternName);
            for (const auto &[name, slot] : floats)
                insert.paramByName(QString::fromLatin1(name))
                    .setAsFloat(double(textToExtendedDef(v.Values[size_t(slot)])));
            for (const auto &[name, slot] : money)
                insert.paramByName(QString::fromLatin1(name))
                    .setAsCurrency(double(RoundDigits(4, textToExtendedDef(v.Values[size_t(slot)]))));
            insert.paramByName(QStringLiteral("Note")).setAsString(v[TObjSpecMonth::Note]);
            insert.paramByName(QStringLiteral("NoteRGB")).setAsInteger(textToInt(v[TObjSpecMonth::NoteRGB]));
            // One byte per slot, in slot order, which is the form slotCodesFromBytes reads back
            // when the row is loaded.
            QByteArray bytes(SlotCount, '\0');
            for (int i = 0; i < SlotCount; ++i)
                bytes[i] = char(v.worksch[size_t(i)]);
            insert.paramByName(QStringLiteral("worksch")).setAsBytes(bytes);
            // The flag's text may be "True" or a number; locked() reduces either to a plain yes or
            // no for the column.
            insert.paramByName(QStringLiteral("RecogFlg")).setAsBoolean(v.locked());
            insert.paramByName(QStringLiteral("Vacation")).setAsInteger(textToInt(v[TObjSpecMonth::VacationCode]));
            insert.paramByName(QStringLiteral("LastTime")).setAsDateTime(Clock::now());
            insert.execSql();
        }
    }
    return true;
}

void TfmStSpec::MonthCellsSaved()
{
    // Undo and cancel refill from the stored copy: it follows the rows that
    // are stored now.
    const QDate first = MonthColumnDate(1);
    const QDate last = MonthColumnDate(MonthGrid->ColCount() - 1);
    // Must come before the loop below, which asks the index this call rebuilds.
    if (first.isValid() && last.isValid())
        LoadMonthSpecCopy(SectionItem->currentText(), BelongItem->currentText(), *tbSpecMonth, last, first);
    for (int r = 2; r < MonthGrid->RowCount(); ++r)
        for (int c = 1; c < MonthGrid->ColCount(); ++c)
            if (TObjSpecMonth *cell = monthCell(c, r)) {
                // A saved cell may have lost its row by being emptied, or gained its first one, so
                // the new index decides. Cells without changes keep their state, and the values
                // are not refilled, as they are the ones just saved.
                if (cell->Changed || cell->LockChanged)
                    cell->Stored = m_storedIndex.contains({MonthColumnDate(c), MonthGrid->Cells(CodeColumn, r)});
                cell->Changed = false;
                cell->LockChanged = false;
            }
    MonthGrid->viewport()->update();
}
