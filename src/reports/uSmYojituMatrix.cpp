// The staff matrix of the plan-versus-actual screen: one row per active
// employee, one column per day of the closing period, each cell with the
// planned and actual hours (or wages) and their difference, and the counts
// and sums of every row and day.

#include "controls/GridUtils.h"
#include "controls/LabelBtn.h"
#include "controls/PeriodPicker.h"
#include "controls/StrGridEx.h"
#include "core/ClosingPeriods.h"
#include "core/ColorUtils.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/StaffQueries.h"
#include "core/WinColors.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/Locale.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "reports/uSmYojitu.h"
#include "shell/ScreenLoad.h"
#include "shell/uAMain.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

namespace {

// Columns 0 to 2 hold the name, the day count and the sum, so day i of the period, counted from 0,
// stands in column 3 + i.
constexpr int FirstDayCol = 3;
constexpr int CountRow = 3;
constexpr int SumRow = 4;
// Must stay equal to MatrixFixedRows: the row count is worked out from that constant, while
// filling and drawing of the staff start at this one.
constexpr int FirstStaffRow = 5;

// The double quotes belong to the value, because a name with backslashes would not pass as a plain
// SQL identifier; it is pasted into the statements as it stands.
const QString MemoryTable = QStringLiteral("\"\\MEMORY\\mYojisai\"");

// An employee's day: its day number and the code.
using FigureKey = std::pair<qint64, QString>;

// Used both to store the copied records and to look them up, so the two sides cannot differ in how
// they form a key.
FigureKey figureKey(const QDate &date, const QString &code)
{
    return {date.toJulianDay(), code};
}

// The heading text in row 0 is where a column's date is kept, so it is parsed back with the same
// format LoadStaffMatrix() writes. A heading that does not parse gives an invalid date, which the
// drawing code tests for.
QDate columnDate(const TStrGridEx *grid, int col)
{
    return QDate::fromString(grid->Cells(col, 0), shortDateFormat());
}

} // namespace

// Builds the bar with the period, section and figure choices above the grid, and wires each
// control to its handler. The page is returned without a parent, so the caller has to take it
// over; everything else hangs below the page and goes with it.
QWidget *TfmSmYojitu::buildMatrixTab()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QWidget(page);
    top->setObjectName(QStringLiteral("Panel16"));
    top->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(4, 4, 4, 4);
    DateTimePicker3 = new TPeriodPicker(TPeriodPicker::Kind::Month, top);
    DateTimePicker3->setObjectName(QStringLiteral("DateTimePicker3"));
    DateTimePicker3->todayButton()->setObjectName(QStringLiteral("LabelBtn3"));
    // Answers false while the program is busy, so a running load is not met by a change of period.
    DateTimePicker3->BeforeMove = [] { return !BusyFlag; };
    connect(DateTimePicker3, &TPeriodPicker::StepperClicked, this, [](bool forward) { UpDownForward = forward; });
    connect(DateTimePicker3, &TPeriodPicker::PeriodChanged, this, [this] { PeriodChanged(TabMatrix); });
    row->addWidget(DateTimePicker3);
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("部門"), top));
    ComboBox4 = new QComboBox(top);
    ComboBox4->setObjectName(QStringLiteral("ComboBox4"));
    ComboBox4->setMinimumWidth(120);
    // The activated signal comes from a choice by the user and not from setCurrentIndex(), so
    // filling the list in code starts no load. The busy test is made here because
    // LoadStaffMatrix() makes none itself.
    connect(ComboBox4, &QComboBox::activated, this, [this] {
        if (!BusyFlag)
            LoadStaffMatrix();
    });
    row->addWidget(ComboBox4);
    row->addWidget(new QLabel(QStringLiteral("属性"), top));
    ComboBox5 = new QComboBox(top);
    ComboBox5->setObjectName(QStringLiteral("ComboBox5"));
    // Order and wording both matter: matrixShowsWages() compares the text of the second entry, and
    // ComboBox5Change() puts a refused choice back by index, 0 for hours and 1 for wages.
    ComboBox5->addItems({QStringLiteral("時間"), QStringLiteral("賃金")});
    ComboBox5->setCurrentIndex(0);
    // Connected without a busy test, since the handler makes its own and has to undo the choice
    // when it refuses it.
    connect(ComboBox5, &QComboBox::activated, this, &TfmSmYojitu::ComboBox5Change);
    row->addWidget(ComboBox5);
    row->addStretch(1);
    column->addWidget(top);

    StrGridEx3 = new TStrGridEx(page);
    StrGridEx3->setObjectName(QStringLiteral("StrGridEx3"));
    // Room for 31 days behind the three leading columns (3 + 31 = 34); each load then sets the
    // count its own period needs.
    StrGridEx3->setColCount(34);
    // One row beyond the fixed ones, the same shape showMatrixEmpty() returns to.
    StrGridEx3->setRowCount(MatrixFixedRows + 1);
    StrGridEx3->setFixedCols(3);
    StrGridEx3->setFixedRows(MatrixFixedRows);
    StrGridEx3->setOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine);
    StrGridEx3->OnDrawCell = [this](TStrGridEx *, QPainter &p, int col, int r, const QRect &rect, TGridDrawState) {
        drawMatrixCell(p, col, r, rect);
    };
    column->addWidget(StrGridEx3, 1);
    return page;
}

// Writes the captions, sizes and fonts that do not depend on the period. The old figures are
// dropped first, so the grid shows none until the next load; day headings, holidays and staff rows
// are left to LoadStaffMatrix().
void TfmSmYojitu::setUpMatrix()
{
    TStrGridEx *grid = StrGridEx3;
    freeMatrixObjects();
    const QString figure = ComboBox5->currentText();
    grid->setCells(0, 0, QStringLiteral("社員＼月日"));
    grid->setCells(1, 0, QStringLiteral("日数"));
    // More than a caption: matrixShowsWages() reads this cell to decide which figures are drawn.
    grid->setCells(2, 0, figure);
    grid->setCells(0, 1, QStringLiteral("曜日"));
    grid->setCells(0, 2, QStringLiteral("定休"));
    grid->setCells(0, CountRow, QStringLiteral("人数"));
    grid->setCells(0, SumRow, figure);
    // The defaults are set before the single widths and heights, as a default that applies to the
    // whole grid would otherwise wipe those out.
    grid->setDefaultColWidth(55);
    grid->setColWidths(0, 80);
    grid->setColWidths(1, 30);
    grid->setColWidths(2, 55);
    grid->setDefaultRowHeight(43);
    grid->setRowHeights(0, 20);
    grid->setRowHeights(1, 18);
    grid->setRowHeights(2, 18);
    const GridFont cellFont {pixelFont("Meiryo UI", 12), clBlack};
    const GridFont headerFont {pixelFont("Tahoma", 11), clBlack};
    for (int c = 0; c < grid->ColCount(); ++c) {
        TGridColumn *col = grid->GridColumns()->GetItem(c);
        col->setFont(cellFont);
        col->setFixCellFont(headerFont);
        col->setCanEdit(false);
    }
}

// Rows 0 to 2 are headings and never carry figures, and neither do columns from 36 on, so both
// give null. The object belongs to m_matrixObjects and is valid only until freeMatrixObjects()
// runs; do not keep the pointer across a load.
TObjYojitu *TfmSmYojitu::matrixCell(int col, int row) const
{
    if (row < CountRow || col < 0 || col >= MatrixObjectCols)
        return nullptr;
    return StrGridEx3->objectAt<TObjYojitu>(col, row);
}

// Asks the caption in the grid and not the combo box. While the program is busy the box may
// already show a choice that is about to be refused, and the caption still tells what is on
// display.
bool TfmSmYojitu::matrixShowsWages() const
{
    return StrGridEx3->Cells(2, 0) == QStringLiteral("賃金");
}

// Walks the rows the grid has at this moment, so it must run before the row count is changed; rows
// cut off earlier would not be reached. It covers all 36 figure columns, whatever the current
// column count is.
void TfmSmYojitu::freeMatrixObjects()
{
    // The grid only points at the figures: the pointers go before the figures.
    for (int r = CountRow; r < StrGridEx3->RowCount(); ++r)
        for (int c = 0; c < MatrixObjectCols; ++c)
            StrGridEx3->setObjects(c, r, nullptr);
    m_matrixObjects.clear();
}

// Used when the section has no staff and after a load that failed or was aborted. The figures are
// released while the grid still has its old rows, and only then is it cut down to a single blank
// staff row.
void TfmSmYojitu::showMatrixEmpty()
{
    freeMatrixObjects();
    StrGridEx3->setRowCount(MatrixFixedRows + 1);
    StrGridEx3->setFixedRows(MatrixFixedRows);
    // The captions of the count and sum rows stay for the next load; the
    // empty row keeps no colours of an employee shown there before.
    ClearGridRows(StrGridEx3, FirstStaffRow);
    for (int c = ColSex; c <= ColWorkColor2; ++c)
        StrGridEx3->setCells(c, FirstStaffRow, QString());
}

// Needs no reload, because each figure object holds hours and wages side by side; changing the two
// captions and repainting is enough.
void TfmSmYojitu::ComboBox5Change()
{
    if (BusyFlag) {
        // The box already shows the new choice when this runs, so it is set back to match the
        // caption, with its signals blocked to keep the correction from being taken for another
        // change.
        const QSignalBlocker quiet(ComboBox5);
        ComboBox5->setCurrentIndex(matrixShowsWages() ? 1 : 0);
        return;
    }
    const QString figure = ComboBox5->currentText();
    // This caption switches matrixShowsWages(), so it has to be in place before the repaint is
    // asked for.
    StrGridEx3->setCells(2, 0, figure);
    StrGridEx3->setCells(0, SumRow, figure);
    StrGridEx3->viewport()->update();
}

// Takes its dates from the headings in row 0, so the column count and the headings must be set
// before the call. A failing query is not caught here; the exception goes up to LoadStaffMatrix(),
// which empties the matrix.
void TfmSmYojitu::FillMatrixHolidays()
{
    TStrGridEx *grid = StrGridEx3;
    // The smallest and largest heading dates bound one query for the whole period instead of one
    // for each column.
    QDate first, last;
    for (int c = FirstDayCol; c < grid->ColCount(); ++c) {
        const QDate day = columnDate(grid, c);
        if (!first.isValid() || day < first)
            first = day;
        if (!last.isValid() || day > last)
            last = day;
    }
    QHash<QDate, bool> holidays;
    // Without a database or a valid date the query is skipped and the list stays empty, so the
    // loop at the end still clears the marks of the period before.
    if (first.isValid() && dm1 && dm1->dbDatabase1) {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(QStringLiteral("SELECT Date, Holiday FROM Calendar WHERE Date BETWEEN :SDate AND :EDate"));
        q.paramByName(QStringLiteral("SDate")).setAsDate(first);
        q.paramByName(QStringLiteral("EDate")).setAsDate(last);
        q.open();
        for (q.first(); !q.eof(); q.next())
            holidays.insert(q.field(0)->asDate(), q.field(1)->asInteger() == 1);
    }
    // A day without a calendar row is no holiday either.
    for (int c = FirstDayCol; c < grid->ColCount(); ++c)
        grid->setCells(c, 2, holidays.value(columnDate(grid, c)) ? QStringLiteral("休") : QString());
}

// Copies the period's employee days into the work table and leaves target open on them. The end
// date comes before the start date in the parameters; swapped, the BETWEEN would match nothing.
// Returns the number of rows copied. An error is reported and gives 0 with target closed, while an
// abort is passed on to the caller.
int TfmSmYojitu::CopyPeriodToMemory(const QString &section, DbQuery &target, const QDate &to, const QDate &from)
{
    DbDatabase *db = dm1 ? dm1->dbDatabase1 : nullptr;
    try {
        target.close();
        // Thrown inside the try block, so a missing connection is reported the same way as a
        // failing statement.
        if (!db)
            throw EDatabaseError(QStringLiteral("データベースに接続されていません。"));
        // The table is emptied first, so a copy that fails leaves nothing of
        // an earlier period behind.
        DbQuery empty(db);
        // One script of two statements: the table is created if it is not there yet, then emptied,
        // since it may still hold the rows of an earlier load.
        empty.add(QStringLiteral("CREATE TABLE IF NOT EXISTS %1").arg(MemoryTable));
        empty.add(QStringLiteral("(\"Date\" DATE,"));
        empty.add(QStringLiteral(" \"Code\" VARCHAR(12),"));
        empty.add(QStringLiteral(" \"TotalTime\" FLOAT,"));
        empty.add(QStringLiteral(" \"KTotalTime\" FLOAT,"));
        empty.add(QStringLiteral(" \"TSai\" FLOAT,"));
        empty.add(QStringLiteral(" \"Wages\" FLOAT,"));
        empty.add(QStringLiteral(" \"KWages\" FLOAT,"));
        empty.add(QStringLiteral(" \"WSai\" FLOAT,"));
        // Allows one row for each day and employee, the same pair LoadStaffMatrix() uses as its
        // lookup key. A second row for a pair would make the INSERT fail.
        empty.add(QStringLiteral("PRIMARY KEY (\"Date\",\"Code\") );"));
        empty.add(QStringLiteral("DELETE FROM %1;").arg(MemoryTable));
        empty.execSql();

        // The clause on the section and its parameter are added under the same condition; one
        // without the other would leave a parameter unbound or bind one that does not exist.
        const bool oneSection = section != AllSections;
        DbQuery copy(db);
        copy.setProgressHandler(MainWindowQueryProgress());
        copy.add(QStringLiteral("INSERT INTO %1 (Date, Code, TotalTime, KTotalTime, TSai, Wages, KWages, WSai)")
                     .arg(MemoryTable));
        copy.add(QStringLiteral("SELECT A.Date, A.Code, A.TotalTime, A.KTotalTime,"));
        // Actual minus planned, with a missing value taken as 0: 8 hours planned and nothing
        // recorded gives -8, where plain subtraction would give NULL.
        copy.add(QStringLiteral(" COALESCE(A.KTotalTime,0) - COALESCE(A.TotalTime,0) AS TSai,"));
        copy.add(QStringLiteral(" A.Wages, A.KWages,"));
        copy.add(QStringLiteral(" COALESCE(A.KWages,0) - COALESCE(A.Wages,0) AS WSai"));
        copy.add(QStringLiteral("FROM scheSpec A"));
        // With a section chosen, the condition on B.SecName drops records that have no matching
        // employee, so the left join then acts like an inner one.
        copy.add(QStringLiteral(" LEFT JOIN Employee1 B ON(A.Code=B.Code)"));
        copy.add(QStringLiteral("WHERE (A.Date BETWEEN :SDate AND :EDate)"));
        // Employment is tested against the date of each record, so it is decided day by day and
        // not once for the whole period.
        copy.add(QStringLiteral(" AND ") + EmployedOnDay(QStringLiteral("B"), QStringLiteral("A.Date")));
        if (oneSection)
            copy.add(QStringLiteral(" AND B.SecName=:SecName"));
        copy.paramByName(QStringLiteral("SDate")).setAsDate(from);
        copy.paramByName(QStringLiteral("EDate")).setAsDate(to);
        if (oneSection)
            copy.paramByName(QStringLiteral("SecName")).setAsString(section);
        copy.execSql();
        // Taken from the INSERT, before target is opened; LoadStaffMatrix() uses it to decide
        // whether there is anything to read and to size its lookup.
        const int copied = copy.rowsAffected();

        target.setDatabase(db);
        target.setSqlText(QStringLiteral("SELECT * FROM %1").arg(MemoryTable));
        target.open();
        return copied;
    } catch (const std::exception &e) {
        target.close();
        // An abort is no error to report. It leaves before the clean-up below, which does no harm
        // because the next call empties the table before it copies.
        if (isAbort(e))
            throw;
        ShowDatabaseError(e);
        try {
            DbQuery empty(db);
            empty.setSqlText(QStringLiteral("DELETE FROM %1").arg(MemoryTable));
            empty.execSql();
        } catch (const std::exception &) {
            // The load reads nothing after a failed copy either way.
        }
        return 0;
    }
}

// Rebuilds the whole tab: day headings and holidays, one row per employee, then the figures and
// their totals. The steps depend on each other, as the holidays read the headings, the objects
// need the final row count and the lookup needs the codes in the staff rows. An exception on the
// way empties the matrix, so no half-filled one stays on show.
void TfmSmYojitu::LoadStaffMatrix()
{
    // Lives until the method ends, so its destructor runs on every way out; finish() is reached
    // only when the load ran through, an empty staff list included.
    TScreenLoad frame;
    // Cleared before the waiting events are handled, so an abort asked for during an earlier load
    // does not stop this one, while one arriving with those events still counts.
    AbortRequested = false;
    // Events waiting now find the screen busy.
    QApplication::processEvents();
    TStrGridEx *grid = StrGridEx3;
    try {
        // The first record of the settings table, if it is open and has one, takes precedence over
        // this value. The result is kept in a member because drawMatrixCell() chooses the colours
        // of the names by it.
        m_staffSort = CurrentBasicInf.StaffSort;
        if (dm1 && dm1->tbBasicInf && dm1->tbBasicInf->isActive()) {
            dm1->tbBasicInf->first();
            if (!dm1->tbBasicInf->eof())
                m_staffSort = int(dm1->tbBasicInf->fieldByName(QStringLiteral("StaffSort"))->asInteger());
        }
        // Has to come before the column and row counts change, since it clears the pointers over
        // the rows the grid has now.
        freeMatrixObjects();

        const TPeriod period = DateTimePicker3->period();
        setPeriodText(TabMatrix,
            period.Start.toString(shortDateFormat()) + QStringLiteral("～") + period.End.toString(shortDateFormat()));
        // Both ends count: from 21 April to 20 May daysTo() gives 29, so the period has 30 days
        // and the grid 33 columns.
        const int days = int(period.Start.daysTo(period.End)) + 1;
        grid->setColCount(days + FirstDayCol);
        for (int i = 0; i < days; ++i)
            grid->setCells(FirstDayCol + i, 0, period.Start.addDays(i).toString(shortDateFormat()));
        FillMatrixHolidays();

        const QString section = ComboBox4->currentText();
        const int staff = OpenActiveEmployees(m_staffSort, section, *tbStaff, period.Start, period.End);
        setPanel(2, QString::number(staff));
        // No staff is an ordinary result and not an error, so the load is finished properly after
        // the matrix has been emptied.
        if (staff < 1) {
            showMatrixEmpty();
            frame.finish();
            grid->viewport()->update();
            return;
        }
        grid->setRowCount(staff + MatrixFixedRows);
        ClearGridRows(grid, FirstStaffRow);

        // For 10 employees the grid has 15 rows, 12 of them with figures, which makes 12 * 36 =
        // 432 objects. The grid's pointers do not depend on this reserve: the vector holds owning
        // pointers, so the objects stay where they are even if it grows.
        m_matrixObjects.reserve(size_t(grid->RowCount() - CountRow) * MatrixObjectCols);
        // Every cell from the count row down gets an object of zeros, which is why the totals
        // below can be added up with += and why the loops use matrixCell() without testing for
        // null.
        for (int r = CountRow; r < grid->RowCount(); ++r)
            for (int c = 0; c < MatrixObjectCols; ++c) {
                m_matrixObjects.push_back(std::make_unique<TObjYojitu>());
                grid->setObjects(c, r, m_matrixObjects.back().get());
            }
        const struct
        {
            int col;
            const char *field;
        } hidden[] = {{ColSex, "Sex"}, {ColCode, "Code"}, {ColSectionColor, "BColor1"}, {ColBelongColor1, "CColor1"},
            {ColBelongColor2, "CColor2"}, {ColWorkColor1, "DColor1"}, {ColWorkColor2, "DColor2"}};
        int row = FirstStaffRow;
        // The grid was sized by the count the query reported; the test on the row keeps further
        // records from being written below its last row.
        for (tbStaff->first(); !tbStaff->eof() && row < grid->RowCount(); tbStaff->next(), ++row) {
            grid->setCells(0, row, tbStaff->fieldByName(QStringLiteral("Name"))->asString());
            // These columns lie to the right of the visible ones, of which a 31-day period has 34.
            // Their text serves the lookup by code and the colours of the names.
            for (const auto &h : hidden)
                grid->setCells(h.col, row, tbStaff->fieldByName(QString::fromLatin1(h.field))->asString());
        }

        // Each employee day is looked up once in the copied period.
        const int copied = CopyPeriodToMemory(section, *tbTimeYojitu, period.End, period.Start);
        // Stays empty when the copy failed or found nothing. The staff rows are then still shown,
        // with all figures at zero.
        QHash<FigureKey, TObjYojitu> figures;
        if (copied > 0 && tbTimeYojitu->isActive()) {
            figures.reserve(copied);
            // The fields are looked up by name once, not for every record. The order of the names
            // must match the indexes 0 to 7 used in the loop.
            const DbField *fields[8];
            const char *const names[] = {"Date", "Code", "TotalTime", "KTotalTime", "TSai", "Wages", "KWages", "WSai"};
            for (int i = 0; i < 8; ++i)
                fields[i] = tbTimeYojitu->fieldByName(QString::fromLatin1(names[i]));
            const auto value = [](const DbField *f) { return f->isNull() ? 0.0 : double(f->asFloat()); };
            for (tbTimeYojitu->first(); !tbTimeYojitu->eof(); tbTimeYojitu->next()) {
                TObjYojitu o;
                o.TotalTime = value(fields[2]);
                o.KTotalTime = value(fields[3]);
                o.TSai = value(fields[4]);
                o.Wages = value(fields[5]);
                o.KWages = value(fields[6]);
                o.WSai = value(fields[7]);
                figures.insert(figureKey(fields[0]->asDate(), fields[1]->asString()), o);
            }
        }
        // The index of the last row, so the gauge is full when the loop below reports that row.
        if (fmAMain)
            fmAMain->Gauge1->setMaximum(grid->RowCount() - 1);

        const int lastCol = grid->ColCount() - 1;
        // The headings are parsed once per column here and not again for each employee. Entries 0
        // to 2 stay invalid and are not used.
        QVector<QDate> dates(grid->ColCount());
        for (int c = FirstDayCol; c <= lastCol; ++c)
            dates[c] = columnDate(grid, c);
        for (int r = FirstStaffRow; r < grid->RowCount(); ++r) {
            const QString code = grid->Cells(ColCode, r);
            // In column 1 the time fields count days, planned and actual, and do not hold hours;
            // this pointer hides the number of days declared above. Column 2 holds the employee's
            // sums.
            TObjYojitu *days = matrixCell(1, r);
            TObjYojitu *sums = matrixCell(2, r);
            // The second limit matters for a long period: figure objects end at column 35, beyond
            // which matrixCell() gives null and the assignment below would fail.
            for (int c = FirstDayCol; c <= lastCol && c < MatrixObjectCols; ++c) {
                TObjYojitu *cell = matrixCell(c, r);
                const auto found = figures.constFind(figureKey(dates[c], code));
                if (found == figures.constEnd()) {
                    *cell = TObjYojitu();
                    continue;
                }
                *cell = *found;
                TObjYojitu *people = matrixCell(c, CountRow);
                TObjYojitu *daySums = matrixCell(c, SumRow);
                // Planned and actual are counted apart, and only when above 0. A day with 8 hours
                // planned and none worked adds one planned day and 8 planned hours to the employee
                // and to the day, and nothing to the actual side.
                if (cell->TotalTime > 0) {
                    days->TotalTime += 1;
                    sums->TotalTime += cell->TotalTime;
                    people->TotalTime += 1;
                    daySums->TotalTime += cell->TotalTime;
                }
                if (cell->KTotalTime > 0) {
                    days->KTotalTime += 1;
                    sums->KTotalTime += cell->KTotalTime;
                    people->KTotalTime += 1;
                    daySums->KTotalTime += cell->KTotalTime;
                }
                // Wages are summed but count no days or people; those counts rest on the hours
                // alone.
                if (cell->Wages > 0) {
                    sums->Wages += cell->Wages;
                    daySums->Wages += cell->Wages;
                }
                if (cell->KWages > 0) {
                    sums->KWages += cell->KWages;
                    daySums->KWages += cell->KWages;
                }
            }
            // Taken from the finished totals and not added up from the cells, so each difference
            // agrees with the two values drawn above it: 20 days planned and 18 worked give -2.
            days->TSai = days->KTotalTime - days->TotalTime;
            sums->TSai = sums->KTotalTime - sums->TotalTime;
            sums->WSai = sums->KWages - sums->Wages;
            if (fmAMain)
                fmAMain->Gauge1->setValue(r);
        }
        // Runs after the last employee, because the totals of a day are complete only then.
        for (int c = FirstDayCol; c <= lastCol && c < MatrixObjectCols; ++c) {
            TObjYojitu *people = matrixCell(c, CountRow);
            TObjYojitu *daySums = matrixCell(c, SumRow);
            people->TSai = people->KTotalTime - people->TotalTime;
            daySums->TSai = daySums->KTotalTime - daySums->TotalTime;
            daySums->WSai = daySums->KWages - daySums->Wages;
        }
        frame.finish();
    } catch (const std::exception &e) {
        // An abort ends without a message, other exceptions are reported; both leave the empty
        // matrix.
        if (!isAbort(e))
            ShowDatabaseError(e);
        showMatrixEmpty();
    }
    grid->viewport()->update();
}

// Paints one cell by its place. The branches run from headings to figures and each returns, so the
// later ones can rely on the earlier ones having taken their cells. Places without a branch, such
// as the top left corner or columns 1 and 2 beside the day totals, are not painted here.
void TfmSmYojitu::drawMatrixCell(QPainter &p, int col, int row, const QRect &rect)
{
    TStrGridEx *grid = StrGridEx3;
    const TColor fix = grid->FixBorderColor();
    const TColor blended = BlendColor(150, clWhite, fix);
    const QString text = grid->Cells(col, row);
    const QFont cellFont = pixelFont("Meiryo UI", 12);
    const QFont smallFont = pixelFont("Tahoma", 11);

    if (col == 0 && row >= 1 && row <= SumRow) {
        p.fillRect(rect, toQColor(blended));
        p.setFont(smallFont);
        p.setPen(Qt::black);
        p.drawText(rect, Qt::AlignCenter, text);
        return;
    }
    if (col == 0 && row >= FirstStaffRow) {
        TColor back = blended;
        TColor fore = clBlack;
        // The name is coloured after the staff order read by the last load. Order 0 changes only
        // the text, 1 and 2 change text and background, and other values leave the background
        // alone and may colour the text by sex.
        switch (m_staffSort) {
        case 0:
            fore = cellColor(grid->Cells(ColSectionColor, row), clBlack);
            break;
        case 1:
            fore = cellColor(grid->Cells(ColBelongColor1, row), clBlack);
            back = cellColor(grid->Cells(ColBelongColor2, row), blended);
            break;
        case 2:
            fore = cellColor(grid->Cells(ColWorkColor1, row), clBlack);
            back = cellColor(grid->Cells(ColWorkColor2, row), blended);
            break;
        default:
            // Without a settings object, or with the option off, the name stays black, as it does
            // for a text that is neither of the two compared below.
            if (IniSettings && IniSettings->readBool(QStringLiteral("Display"), QStringLiteral("SexColor"), false)) {
                const QString sex = grid->Cells(ColSex, row);
                fore = sex == QStringLiteral("男") ? clBlue : sex == QStringLiteral("女") ? clRed : clBlack;
            }
            break;
        }
        p.fillRect(rect, toQColor(back));
        p.setFont(cellFont);
        p.setPen(toQColor(fore));
        p.drawText(rect.adjusted(4, 0, 0, -2), int(Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine), text);
        return;
    }
    if (row == 0) {
        if (col == 1 || col == 2) {
            DrawGradientCell(p, rect, fix);
            p.setFont(smallFont);
            p.setPen(Qt::black);
            p.drawText(rect, Qt::AlignCenter, text);
        } else if (col >= FirstDayCol) {
            const QDate day = columnDate(grid, col);
            if (!day.isValid())
                return;
            // Today is shown reversed: the colour of the day fills the background and the text
            // turns white, where other days have the colour in the text.
            const bool today = day == Clock::today();
            DrawGradientCell(p, rect, today ? GetDayColor(day) : fix);
            p.setFont(smallFont);
            p.setPen(toQColor(today ? clWhite : GetDayColor(day)));
            p.drawText(rect, Qt::AlignCenter, Delphi::formatDateTime(QStringLiteral("m/dd"), day));
        }
        return;
    }
    // Row 1 holds no text in its day columns; the weekday is worked out from the date in the
    // heading above.
    if (row == 1 && col >= FirstDayCol) {
        const QDate day = columnDate(grid, col);
        if (!day.isValid())
            return;
        p.setFont(smallFont);
        p.setPen(toQColor(GetDayColor(day)));
        p.drawText(rect, Qt::AlignCenter, Delphi::formatDateTime(QStringLiteral("ddd"), day));
        return;
    }
    if (row == 2 && col >= FirstDayCol) {
        p.fillRect(rect, toQColor(blended));
        p.setFont(smallFont);
        p.setPen(toQColor(clRed));
        p.drawText(rect, Qt::AlignCenter, text);
        return;
    }

    // Two-value cells: planned over actual at the top, the difference below.
    const bool dayCell = col >= FirstDayCol;
    const bool staffRow = row >= FirstStaffRow;
    // At most one of these three is true for a cell, as the count row, the sum row and the staff
    // rows do not overlap. Together they pick the number format and the background.
    const bool counts = (row == CountRow && dayCell) || (staffRow && col == 1);
    const bool sums = (row == SumRow && dayCell) || (staffRow && col == 2);
    const bool employeeDay = staffRow && dayCell;
    if (!counts && !sums && !employeeDay)
        return;
    // Painted before the test for figures, so a cell without any comes out as a plain background.
    p.fillRect(rect, toQColor(employeeDay ? clWhite : blended));
    const TObjYojitu *cell = matrixCell(col, row);
    if (!cell)
        return; // no figures: a section without staff, or a load that failed
    const bool wages = matrixShowsWages();
    QString planned, actual, difference;
    double diff = 0;
    // Counts of days and people look the same whether hours or wages are on show.
    if (counts) {
        planned = Delphi::formatFloat(QStringLiteral("#0;;"), cell->TotalTime);
        actual = Delphi::formatFloat(QStringLiteral("#0;;"), cell->KTotalTime);
        diff = cell->TSai;
        difference = Delphi::formatFloat(QStringLiteral("#0"), diff);
    } else if (sums) {
        // Wages are written whole with thousands separators, hours with two decimals.
        const QString shown = wages ? QStringLiteral("#,##0;;") : QStringLiteral("#0.00;;");
        const QString shownDiff = wages ? QStringLiteral("#,##0") : QStringLiteral("#0.00");
        planned = Delphi::formatFloat(shown, wages ? cell->Wages : cell->TotalTime);
        actual = Delphi::formatFloat(shown, wages ? cell->KWages : cell->KTotalTime);
        diff = wages ? cell->WSai : cell->TSai;
        difference = Delphi::formatFloat(shownDiff, diff);
    } else {
        // The third part of the format applies to zero and is a space, so a day without a value
        // shows blank, not 0.00. The difference has no such part and is written even when it is
        // zero.
        const QString shown = wages ? QStringLiteral("#,##0;; ") : QStringLiteral("#0.00;; ");
        const QString shownDiff = wages ? QStringLiteral("#,##0") : QStringLiteral("#0.00");
        // Pads on the left to at least five characters, so 8.00 becomes a blank followed by 8.00;
        // longer text is not cut.
        const auto fitted = [](const QString &s) { return Delphi::format(QStringLiteral("%5s"), {s}); };
        planned = fitted(Delphi::formatFloat(shown, wages ? cell->Wages : cell->TotalTime));
        actual = fitted(Delphi::formatFloat(shown, wages ? cell->KWages : cell->KTotalTime));
        diff = wages ? cell->WSai : cell->TSai;
        difference = fitted(Delphi::formatFloat(shownDiff, diff));
    }
    const QRect inner = rect.adjusted(2, 2, -2, -2);
    p.setFont(smallFont);
    p.setPen(Qt::black);
    // The line break puts the actual value under the planned one, which works because the
    // single-line flag is not set.
    p.drawText(inner, int(Qt::AlignRight | Qt::AlignTop), planned + QLatin1Char('\n') + actual);
    // The colour follows the value itself and not its rounded text. With 8 planned and 7.5 actual
    // the difference is -0.5, written as -0.50 in the colour for a lack.
    p.setPen(toQColor(differenceColor(diff)));
    p.drawText(inner, int(Qt::AlignRight | Qt::AlignBottom), difference);
}
