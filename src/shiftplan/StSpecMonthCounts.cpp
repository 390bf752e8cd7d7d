// The monthly view's summary counts: the memory table mCachedCalc that holds
// one row per month cell with a pattern or hours, kept in step with every
// change of a cell, the grouped counts over it and the summary grids below
// and to the right of the month grid, which scroll with it.
#include "shiftplan/uStSpec.h"

#include "controls/GridUtils.h"
#include "controls/StrGridEx.h"
#include "core/ColorUtils.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/SlotList.h"
#include "platform/Codec.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbQuery.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyle>

#include <algorithm>

namespace {

// These are MonthGrid columns outside the day range, which the loops below take as 1 to ColCount()
// - 1. The first gives an employee row its code, the second its class name. A row whose code cell
// is empty is treated as having no employee.
constexpr int CodeColumn = 41;
constexpr int EmployColumn = 45;

DbDatabase *memory()
{
    return DbDatabase::memoryDatabase();
}

// Zero becomes an empty text, so a summary cell with nothing to count stays blank instead of
// showing 0.
QString countText(int n)
{
    return n > 0 ? QString::number(n) : QString();
}

// Count headings are comma texts whose first item is the pattern name; SummaryGridDrawCell reads
// the next two as colours. Only the name may serve as a key into the counts.
QString firstItem(const QString &commaText)
{
    const QStringList items = commaTextItems(commaText);
    return items.isEmpty() ? QString() : items.first();
}

// A text as the memory table keeps it: cut to its column's CP932 bytes (an
// empty text is NULL there).
QString fitted(const QString &text, int bytes)
{
    // A CP932 character takes at most two bytes, so a text whose doubled length fits needs no
    // conversion. With 6 bytes, three characters pass as they are, while four go to cutCp932,
    // which measures them properly.
    return text.size() * 2 > bytes ? Codec::cutCp932(text, bytes) : text;
}

// These must equal the VARCHAR lengths in CreateCalcCacheTable. If they drift apart, the keys and
// values in m_calcRows no longer match the rows of the table.
constexpr int CodeBytes = 12;
constexpr int ShiftBytes = 6;
constexpr int EmployBytes = 20;

} // namespace

// The planned hours of cells as numbers. A month repeats the same few hour
// texts (cells share them), so each text is read once and known by its
// content after.
struct TfmStSpec::HoursOfCells
{
    // Sharing a result by text holds only as long as hours() depends on nothing but TotalTime. A
    // cell without a text is therefore asked directly each time and never enters the hash. The
    // last text is compared first because neighbouring cells often repeat it, which saves the
    // lookup.
    long double operator()(const TObjSpecMonth &cell)
    {
        const QString &text = cell[TObjSpecMonth::TotalTime];
        if (text.isEmpty())
            return cell.hours();
        if (text == lastText)
            return lastHours;
        auto found = known.constFind(text);
        if (found == known.cend())
            found = known.insert(text, cell.hours());
        lastText = text;
        lastHours = *found;
        return lastHours;
    }
    QHash<QString, long double> known;
    QString lastText;
    long double lastHours = 0;
};

// The grouped counts of the cache: days per employee and pattern, employees
// per day and pattern, employees with hours per day and class. A row without
// a pattern counts for no pattern (COUNT of a NULL); one without a class
// counts under the empty class name.
struct TfmStSpec::CalcCounts
{
    QHash<QString, QHash<QString, int>> daysOfPattern; // code -> pattern -> days
    QHash<QDate, QHash<QString, int>> staffOfPattern; // day -> pattern -> employees
    QHash<QDate, QHash<QString, int>> staffOfClass; // day -> class -> employees with hours

    // A null pointer stands for an employee or day with no entry at all, and a missing key gives
    // 0, so callers can pass on a failed lookup without a test of their own.
    static int of(const QHash<QString, int> *counts, const QString &key)
    {
        return counts ? counts->value(key) : 0;
    }
};

// Counts in one pass over m_calcRows, without a query. A null argument means no restriction, and
// the two filters work separately: code limits only daysOfPattern, day limits only the two staff
// counts. For code A and the 5th, A's row on the 3rd still adds to A's days, and B's row on the
// 5th still adds to that day's staff.
TfmStSpec::CalcCounts TfmStSpec::countCalcRows(const QString *code, const QDate *day) const
{
    CalcCounts counts;
    for (auto it = m_calcRows.cbegin(); it != m_calcRows.cend(); ++it) {
        const QDate &date = it.key().first;
        const QString &rowCode = it.key().second;
        const CalcCacheRow &row = it.value();
        if (!row.shift.isEmpty() && (!code || rowCode == *code))
            ++counts.daysOfPattern[rowCode][row.shift];
        // This test has to follow the count of days per pattern, which needs the employee's rows
        // from the whole month and not just those of the requested day.
        if (day && date != *day)
            continue;
        if (!row.shift.isEmpty())
            ++counts.staffOfPattern[date][row.shift];
        // Taking the reference creates the entry even when the row has no hours. Such a class then
        // stands at 0, which countText shows as blank, the same as a missing one.
        int &withHours = counts.staffOfClass[date][row.employ];
        if (row.hours > 0)
            ++withHours;
    }
    return counts;
}

namespace {

// Gives a splitter's last pane its size. Before the screen is first laid
// out a splitter has no room to share, and whatever it was told then is
// spread in proportion once it gets some; so the size waits for the
// splitter's first real room. `fit`, when given, turns the room shared
// (both panes together) into the size.
class LastPaneSize : public QObject
{
public:
    // Each splitter keeps a single sizer, found again by its object name among the direct
    // children, so a repeated request replaces the wanted size instead of stacking event filters.
    // The splitter is the sizer's parent and deletes it.
    static void request(QSplitter *splitter, int size, std::function<int(int total)> fit = {})
    {
        auto *sizer = dynamic_cast<LastPaneSize *>(
            splitter->findChild<QObject *>(QStringLiteral("LastPaneSize"), Qt::FindDirectChildrenOnly));
        if (!sizer)
            sizer = new LastPaneSize(splitter);
        sizer->m_wanted = size;
        sizer->m_fit = std::move(fit);
        // If the size could not be set yet, the request stays open and eventFilter tries again at
        // each resize until it succeeds. After that, resizes pass through untouched and a user's
        // own dragging is kept.
        sizer->m_pending = !sizer->apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_pending || watched != m_splitter || event->type() != QEvent::Resize)
            return false;
        // The splitter shares its new room first; then the pane is sized.
        m_splitter->removeEventFilter(this);
        // The filter is taken off while the event is sent again, otherwise this call would land
        // back here without end. Returning true afterwards keeps the splitter from handling the
        // same resize twice.
        QCoreApplication::sendEvent(m_splitter, event);
        m_splitter->installEventFilter(this);
        m_pending = !apply();
        return true;
    }

private:
    explicit LastPaneSize(QSplitter *splitter) : QObject(splitter), m_splitter(splitter)
    {
        setObjectName(QStringLiteral("LastPaneSize"));
        splitter->installEventFilter(this);
    }

    // Returns false, leaving the request pending, while the splitter has no room or does not hold
    // exactly two panes. With a total of 1000 and a wanted size of 127 the panes get 873 and 127;
    // a wanted size above the total leaves the first pane 0, not a negative number.
    bool apply()
    {
        const QList<int> sizes = m_splitter->sizes();
        int total = 0;
        for (int size : sizes)
            total += size;
        if (sizes.size() != 2 || total <= 0)
            return false;
        const int wanted = m_fit ? m_fit(total) : m_wanted;
        m_splitter->setSizes({qMax(0, total - wanted), wanted});
        return true;
    }

    QSplitter *m_splitter;
    int m_wanted = 0;
    std::function<int(int)> m_fit;
    bool m_pending = false;
};

} // namespace

// Sets up an empty table and an empty m_calcRows together. The reading query is closed and the
// kept insert statements are deleted before the DROP, since both refer to the table about to
// disappear. rebuildCalcCache makes the statements anew when it needs them. A database error is
// reported here and does not reach the caller.
void TfmStSpec::CreateCalcCacheTable()
{
    try {
        if (tbCalc)
            tbCalc->close();
        for (DbQuery **insert : {&m_calcInsertBlock, &m_calcInsertRest}) {
            delete *insert;
            *insert = nullptr;
        }
        m_calcRows.clear();
        DbQuery create(memory());
        create.add(QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\mCachedCalc\";"));
        create.add(QStringLiteral("CREATE TABLE IF NOT EXISTS \"\\MEMORY\\mCachedCalc\" (\"Date\" DATE, "
                                  "\"Code\" VARCHAR(12), \"Shift\" VARCHAR(6), \"Employ\" VARCHAR(20), "
                                  "\"Totime\" FLOAT, PRIMARY KEY (\"Date\", \"Code\"));"));
        create.execSql();
        if (tbCalc) {
            tbCalc->setDatabase(memory());
            tbCalc->setSqlText(QStringLiteral("SELECT * FROM \"\\MEMORY\\mCachedCalc\""));
            tbCalc->open();
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

// Refills the table and m_calcRows from the cells of the whole month. Errors are not caught here
// but go to the caller. The new rows are gathered in a separate hash first, so a failure midway
// leaves m_calcRows empty and not half filled.
void TfmStSpec::rebuildCalcCache()
{
    DbQuery empty(memory());
    empty.setSqlText(QStringLiteral("DELETE FROM \"\\MEMORY\\mCachedCalc\""));
    empty.execSql();
    m_calcRows.clear();
    // The column dates are read from the header once, not for every cell.
    // So is each day's stored text ('yyyy-MM-dd'), which the rows are bound
    // with: made once a day rather than once a row.
    std::vector<QDate> dates(size_t(qMax(MonthGrid->ColCount(), 1)));
    // Both vectors are indexed by grid column, so entry 0, the heading column, stays unused. The
    // minimum size of 1 keeps them valid for a grid without columns.
    std::vector<QString> dateTexts(dates.size());
    for (int c = 1; c < MonthGrid->ColCount(); ++c) {
        dates[size_t(c)] = MonthColumnDate(c);
        dateTexts[size_t(c)] = DbDialect::dateText(dates[size_t(c)]);
    }
    // The employees' rows in the order of their codes: the table's key is
    // the date and then the code, and rows written in its order each land
    // at the end of the key's index.
    struct Employee
    {
        int row;
        QString code, employ, keptCode, keptEmploy;
    };
    std::vector<Employee> employees;
    // Rows 0 and 1 are headings; employees start at row 2.
    for (int r = 2; r < MonthGrid->RowCount(); ++r) {
        const QString code = MonthGrid->Cells(CodeColumn, r);
        if (code.isEmpty())
            continue;
        const QString employ = MonthGrid->Cells(EmployColumn, r);
        employees.push_back({r, code, employ, fitted(code, CodeBytes), fitted(employ, EmployBytes)});
    }
    std::stable_sort(employees.begin(), employees.end(),
        [](const Employee &a, const Employee &b) { return a.code < b.code; });
    // The rows only point to the employee and to the cell's pattern name. The employees vector
    // must therefore not grow, nor the cells change, until the last block has been written.
    struct CacheRow
    {
        int col;
        const Employee *employee;
        const QString *shift;
        double hours;
    };
    std::vector<CacheRow> rows;
    rows.reserve(employees.size() * size_t(qMax(0, MonthGrid->ColCount() - 1)));
    // The rows as the table keeps them; they stand for it once written.
    QHash<QPair<QDate, QString>, CalcCacheRow> kept;
    kept.reserve(qsizetype(rows.capacity()));
    HoursOfCells hoursOf;
    // Days on the outside and sorted employees on the inside produce the order of date, then code,
    // that the sort above prepares for. Swapping the loops would lose it.
    for (int c = 1; c < MonthGrid->ColCount(); ++c)
        for (const Employee &employee : employees) {
            const TObjSpecMonth *cell = monthCell(c, employee.row);
            if (cell && cell->Stored) {
                rows.push_back({c, &employee, &cell->PatternName, double(hoursOf(*cell))});
                // The hash takes the cut texts while the statements below bind the full ones,
                // because m_calcRows has to show what the table holds after storing.
                kept.insert({dates[size_t(c)], employee.keptCode},
                    {fitted(cell->PatternName, ShiftBytes), employee.keptEmploy, rows.back().hours});
            }
        }
    // The rows go in blocks of many to a statement.
    constexpr size_t Block = 256;
    auto insertSql = [](size_t count) {
        QString sql = QStringLiteral("INSERT INTO \"\\MEMORY\\mCachedCalc\" (Date, Code, Shift, Employ, Totime) VALUES ");
        for (size_t i = 0; i < count; ++i)
            sql += i ? QStringLiteral(", (?, ?, ?, ?, ?)") : QStringLiteral("(?, ?, ?, ?, ?)");
        return sql;
    };
    // Each statement's parameters, found once for the load (a block has
    // over a thousand of them).
    std::vector<DbParam *> blockParams, restParams;
    DbTransaction transaction(*memory());
    // With 600 rows this runs three times, for 256, 256 and 88 rows. Full blocks share one
    // statement; the remainder has its own, used at most once per load and not at all when the
    // count divides evenly.
    for (size_t from = 0; from < rows.size(); from += Block) {
        const size_t count = std::min(Block, rows.size() - from);
        // A reference to the member pointer, so a statement created below is kept for the next
        // load as well.
        DbQuery *&insert = count == Block ? m_calcInsertBlock : m_calcInsertRest;
        std::vector<DbParam *> &params = count == Block ? blockParams : restParams;
        if (!insert)
            insert = new DbQuery(memory(), this);
        if (params.empty()) {
            // The full block's text is set once and then reused across loads. The remainder's text
            // is built again only when its size changes: 88 rows need 440 parameters, so a
            // statement left from a load ending in 90 rows, with 450, does not fit.
            if (insert->sql().isEmpty() || insert->paramCount() != int(count) * 5)
                insert->setSqlText(insertSql(count));
            for (int p = 0; p < int(count) * 5; ++p)
                params.push_back(&insert->params(p));
        }
        DbParam *const *p = params.data();
        for (size_t i = 0; i < count; ++i, p += 5) {
            const CacheRow &row = rows[from + i];
            p[0]->setAsString(dateTexts[size_t(row.col)]);
            p[1]->setAsString(row.employee->code);
            p[2]->setAsString(*row.shift);
            p[3]->setAsString(row.employee->employ);
            p[4]->setAsFloat(row.hours);
        }
        insert->execSql();
    }
    transaction.commit(false);
    // Only after the commit does the hash take over, so it never describes rows that were not
    // written.
    m_calcRows.swap(kept);
}

// Brings one cell's row up to date by deleting it and, if there is still something to count,
// inserting it again. Each change to m_calcRows follows its statement, so a statement that throws
// leaves the hash without a change the table did not get. Cells with no valid day or no employee
// code are ignored.
void TfmStSpec::UpdateMonthCalcCache(int col, int row)
{
    const TObjSpecMonth *cell = monthCell(col, row);
    const QDate day = MonthColumnDate(col);
    const QString code = MonthGrid->Cells(CodeColumn, row);
    if (!cell || !day.isValid() || code.isEmpty())
        return;
    DbQuery q(memory());
    q.setSqlText(QStringLiteral("DELETE FROM \"\\MEMORY\\mCachedCalc\" WHERE Date=? AND Code=?"));
    q.params(0).setAsDate(day);
    q.params(1).setAsString(code);
    q.execSql();
    m_calcRows.remove({day, fitted(code, CodeBytes)});
    // A cell that was cleared ends here, with its old row already gone from both places.
    if (cell->PatternName.isEmpty() && cell->hours() <= 0)
        return;
    DbQuery insert(memory());
    insert.setSqlText(QStringLiteral(
        "INSERT INTO \"\\MEMORY\\mCachedCalc\" (Date, Code, Shift, Employ, Totime) VALUES (?, ?, ?, ?, ?)"));
    insert.params(0).setAsDate(day);
    insert.params(1).setAsString(code);
    insert.params(2).setAsString(cell->PatternName);
    insert.params(3).setAsString(MonthGrid->Cells(EmployColumn, row));
    insert.params(4).setAsFloat(double(cell->hours()));
    insert.execSql();
    m_calcRows.insert({day, fitted(code, CodeBytes)},
        {fitted(cell->PatternName, ShiftBytes), fitted(MonthGrid->Cells(EmployColumn, row), EmployBytes),
            double(cell->hours())});
}

// Fills all the summary grids from the cache, so m_calcRows has to be current before the call.
// Rows of StrGridEx3 and StrGridEx5 match those of MonthGrid, and columns of StrGridEx2 and
// StrGridEx4 match its days, which is why one index serves both sides.
void TfmStSpec::CalcMonthWorkTotals()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        const CalcCounts counts = countCalcRows(nullptr, nullptr);
        // The pattern of each count column and row, from its comma text.
        QStringList columnPatterns, rowPatterns;
        // The headings are split once here instead of once for every cell they head.
        for (int c = 0; c < StrGridEx3->ColCount(); ++c)
            columnPatterns << firstItem(StrGridEx3->Cells(c, 1));
        for (int r = 0; r < StrGridEx2->RowCount(); ++r)
            rowPatterns << firstItem(StrGridEx2->Cells(0, r));
        for (int r = 2; r < MonthGrid->RowCount(); ++r) {
            const auto days = counts.daysOfPattern.constFind(MonthGrid->Cells(CodeColumn, r));
            const QHash<QString, int> *ofEmployee = days == counts.daysOfPattern.cend() ? nullptr : &*days;
            for (int c = 0; c < StrGridEx3->ColCount(); ++c)
                StrGridEx3->setCells(c, r, countText(CalcCounts::of(ofEmployee, columnPatterns.at(c))));
        }
        for (int c = 1; c < MonthGrid->ColCount(); ++c) {
            const QDate day = MonthColumnDate(c);
            const auto patterns = counts.staffOfPattern.constFind(day);
            const QHash<QString, int> *ofPattern = patterns == counts.staffOfPattern.cend() ? nullptr : &*patterns;
            for (int r = 0; r < StrGridEx2->RowCount(); ++r)
                StrGridEx2->setCells(c, r, countText(CalcCounts::of(ofPattern, rowPatterns.at(r))));
            const auto classes = counts.staffOfClass.constFind(day);
            const QHash<QString, int> *ofClass = classes == counts.staffOfClass.cend() ? nullptr : &*classes;
            // Column 0 of StrGridEx4 is a plain class name, not a comma text. A row with an empty
            // name shows the employees who have no class.
            for (int r = 0; r < StrGridEx4->RowCount(); ++r)
                StrGridEx4->setCells(c, r, countText(CalcCounts::of(ofClass, StrGridEx4->Cells(0, r))));
        }
        // One reader serves all rows, so an hour text met in one employee's row is already known
        // for the next.
        HoursOfCells hoursOf;
        for (int r = 2; r < MonthGrid->RowCount(); ++r)
            UpdateMonthRowTotals(r, hoursOf);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    // This stands outside the try block so that the grids are repainted even when the counting
    // failed partway.
    for (TStrGridEx *g : {StrGridEx2, StrGridEx3, StrGridEx4, StrGridEx5})
        g->viewport()->update();
}

// Writes hours, days worked, days worked on a holiday and days without hours into StrGridEx5. In a
// 30-day month with hours on 20 days, 2 of them marked as holidays, the last three cells read 20,
// 2 and 10. A row without a code is blanked, which also clears figures left from a former
// employee.
void TfmStSpec::UpdateMonthRowTotals(int row, HoursOfCells &hoursOf)
{
    // The employee's hours and days come from the cells themselves.
    const QString code = MonthGrid->Cells(CodeColumn, row);
    long double hours = 0;
    int work = 0;
    int holidayWork = 0;
    const int days = MonthGrid->ColCount() - 1;
    for (int c = 1; c <= days; ++c) {
        const TObjSpecMonth *cell = monthCell(c, row);
        if (!cell)
            continue;
        const long double cellHours = hoursOf(*cell);
        if (cellHours <= 0)
            continue;
        hours += cellHours;
        ++work;
        // Whether a day is a holiday is taken from the cell in heading row 1 of the same column,
        // not from the employee's own cell.
        const TObjSpecMonth *mark = monthCell(c, 1);
        if (mark && mark->marksHoliday())
            ++holidayWork;
    }
    const bool employee = !code.isEmpty();
    StrGridEx5->setCells(0, row, employee && hours > 0 ? extendedToText(hours) : QString());
    StrGridEx5->setCells(1, row, employee ? countText(work) : QString());
    StrGridEx5->setCells(2, row, employee ? countText(holidayWork) : QString());
    StrGridEx5->setCells(3, row, employee ? countText(days - work) : QString());
}

// Refreshes just what one changed cell can affect: the employee's row on the right and the day's
// column below. UpdateMonthCalcCache has to run for the cell first, since the pattern and class
// counts come from m_calcRows; the row totals read the cells directly.
void TfmStSpec::UpdateMonthWorkTotalsAt(int col, int row)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        const QString code = MonthGrid->Cells(CodeColumn, row);
        const QDate day = MonthColumnDate(col);
        if (day.isValid() && !code.isEmpty()) {
            const CalcCounts counts = countCalcRows(&code, &day);
            const QHash<QString, int> *ofEmployee = nullptr;
            if (const auto days = counts.daysOfPattern.constFind(code); days != counts.daysOfPattern.cend())
                ofEmployee = &*days;
            const QHash<QString, int> *ofPattern = nullptr;
            if (const auto patterns = counts.staffOfPattern.constFind(day); patterns != counts.staffOfPattern.cend())
                ofPattern = &*patterns;
            const QHash<QString, int> *ofClass = nullptr;
            if (const auto classes = counts.staffOfClass.constFind(day); classes != counts.staffOfClass.cend())
                ofClass = &*classes;
            for (int c = 0; c < StrGridEx3->ColCount(); ++c)
                StrGridEx3->setCells(c, row, countText(CalcCounts::of(ofEmployee, firstItem(StrGridEx3->Cells(c, 1)))));
            for (int r = 0; r < StrGridEx2->RowCount(); ++r)
                StrGridEx2->setCells(col, r, countText(CalcCounts::of(ofPattern, firstItem(StrGridEx2->Cells(0, r)))));
            for (int r = 0; r < StrGridEx4->RowCount(); ++r)
                StrGridEx4->setCells(col, r, countText(CalcCounts::of(ofClass, StrGridEx4->Cells(0, r))));
        }
        HoursOfCells hoursOf;
        UpdateMonthRowTotals(row, hoursOf);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    for (TStrGridEx *g : {StrGridEx2, StrGridEx3, StrGridEx4, StrGridEx5})
        g->viewport()->update();
}

// The width at which every day column has its minimum size: frame, heading column and days, each
// column with its grid line. ArrangeMonthTotalsPanels uses it to see how much room the counts may
// take.
int TfmStSpec::MonthGridNaturalWidth() const
{
    const int line = MonthGrid->GridLineWidth();
    const int days = std::max(0, MonthGrid->ColCount() - 1);
    return 2 * MonthGrid->frameWidth() + MonthGrid->ColWidths(0) + line + days * (MonthDayWidth + line);
}

void TfmStSpec::FitMonthDayColumns()
{
    const int days = MonthGrid->ColCount() - 1;
    if (days < 1)
        return;
    const int line = MonthGrid->GridLineWidth();
    const int room = MonthGrid->viewport()->width() - MonthGrid->ColWidths(0) - line;
    // The division rounds down and the grid line comes off each share. For 30 days in 935 pixels
    // with a line of 1, 935 / 30 gives 31 and the columns become 30 wide, leaving 5 pixels over.
    // Below MonthDayWidth the grid scrolls instead of shrinking further.
    const int width = std::max(MonthDayWidth, room / days - line);
    // The grids below must get the same widths as MonthGrid, or their counts would no longer stand
    // under their days.
    for (TStrGridEx *g : {MonthGrid, StrGridEx2, StrGridEx4, StrGridEx6})
        for (int c = 1; c <= days && c < g->ColCount(); ++c)
            if (g->ColWidths(c) != width)
                g->setColWidths(c, width);
}

void TfmStSpec::ArrangeMonthTotalsPanels()
{
    if (WorktotalCheck->isChecked()) {
        int bottom = 143;
        int right = 127;
        if (IniSettings) {
            bottom = IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("SpecMonthBPanel"), 143);
            right = IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("SpecMonthRPanel"), 127);
        }
        // In effect a lower limit of 143, and 127 for the width: a stored 100 becomes 143, while
        // 200 stays.
        if (bottom < 144)
            bottom = 143;
        if (right < 128)
            right = 127;
        // The panels are shown before their sizes are requested, because a splitter gives a hidden
        // pane no room.
        Panel15->show();
        Panel9->show();
        Panel15->setMinimumHeight(143);
        Panel9->setMinimumWidth(127);
        Panel15->resize(Panel15->width(), bottom);
        Panel9->resize(right, Panel9->height());
        LastPaneSize::request(Splitter1, bottom);
        // The counts take the room the month's days leave beside them, up to
        // what shows all their columns; never less than the stored width.
        LastPaneSize::request(Splitter2, right, [this, right](int total) {
            const int bar = StrGridEx3->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, StrGridEx3);
            const int counts = std::max(StrGridEx3->FullWidth(), StrGridEx5->FullWidth()) + bar;
            const int spare = total - Splitter2->handleWidth() - MonthGridNaturalWidth();
            // With a total of 1200, a handle of 5 and a month 900 wide, 295 is spare; counts
            // needing 400 then get 295. If only 60 were spare, a stored width of 127 would win and
            // the month would have to scroll.
            return std::max(right, std::min(counts, spare));
        });
        // While the panels are up the month grid has no bars of its own and follows the summary
        // grids through SyncMonthGrids.
        MonthGrid->setScrollBars(ssNone);
    } else {
        Panel15->setMinimumHeight(0);
        Panel9->setMinimumWidth(0);
        Panel15->hide();
        Panel9->hide();
        MonthGrid->setScrollBars(ssBoth);
    }
}

void TfmStSpec::WorktotalCheckClick()
{
    if (BusyFlag)
        return;
    BusyGuard busy;
    // The counts are filled in before the panels appear. While the box is off they are not
    // recalculated here, so each switching on starts with a full count.
    if (WorktotalCheck->isChecked())
        CalcMonthWorkTotals();
    ArrangeMonthTotalsPanels();
}

// Passes a scroll position on to the grids that share the source's columns or rows; MonthGrid
// shares both. Moving another grid can report a scroll in turn, and m_syncing stops that from
// coming back round.
void TfmStSpec::SyncMonthGrids(TStrGridEx *source)
{
    if (m_syncing)
        return;
    m_syncing = true;
    const auto done = qScopeGuard([this] { m_syncing = false; });
    const bool byColumn = source == MonthGrid || source == StrGridEx2 || source == StrGridEx4 || source == StrGridEx6;
    const bool byRow = source == MonthGrid || source == StrGridEx3 || source == StrGridEx5;
    if (byColumn) {
        const int left = source->LeftCol();
        for (TStrGridEx *g : {MonthGrid, StrGridEx2, StrGridEx4, StrGridEx6})
            if (g != source && g->LeftCol() != left)
                g->setLeftCol(left);
    }
    if (byRow) {
        const int top = source->TopRow();
        for (TStrGridEx *g : {MonthGrid, StrGridEx3, StrGridEx5})
            if (g != source && g->TopRow() != top)
                g->setTopRow(top);
    }
}

void TfmStSpec::SummaryGridDrawCell(TStrGridEx *sender, QPainter &canvas, int c, int r, const QRect &rect, unsigned)
{
    const TColor light = BlendColor(150, clWhite, sender->FixBorderColor());
    // Splits a heading into name, font colour and background colour. A missing or unreadable
    // number falls back to 0 for the font and to the light shade for the background, so a bare
    // name still draws.
    auto colours = [&](const QString &commaText, TColor &font, TColor &back) {
        const QStringList items = commaTextItems(commaText);
        bool ok = false;
        const int f = items.value(1).toInt(&ok);
        font = ok ? f : 0;
        const int b = items.value(2).toInt(&ok);
        back = ok ? b : light;
        return items.value(0);
    };
    QFont f = sender->font();
    // The point size shrinks as the resolution grows: 864 / 96 is 9 points and 864 / 144 is 6,
    // both 12 pixels high, so the text keeps fitting cells measured in pixels.
    f.setPointSize(qMax(1, int(std::lround(864.0 / qMax(1, sender->logicalDpiY())))));
    if ((sender == StrGridEx2 && c == 0) || (sender == StrGridEx3 && r == 1)) {
        f.setFamily(QStringLiteral("ＭＳ ゴシック"));
        canvas.setFont(f);
        TColor font, back;
        QString name = colours(sender->Cells(c, r), font, back);
        if (sender == StrGridEx3)
            GetPatternAbbreviation(name, name);
        canvas.fillRect(rect, toQColor(back));
        canvas.setPen(toQColor(font));
        canvas.drawText(rect, int(Qt::AlignCenter | Qt::TextSingleLine), name);
        return;
    }
    if (sender == StrGridEx5 && r == 0) {
        f.setFamily(QStringLiteral("Meiryo UI"));
        canvas.setFont(f);
        canvas.fillRect(rect, toQColor(light));
        canvas.setPen(Qt::black);
        canvas.drawText(
            rect.adjusted(5, 6, 0, 0), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), sender->Cells(c, r));
        return;
    }
    // Unlike the headings above, this branch does not return, since the cell still needs the
    // Sunday line below.
    if (sender == StrGridEx6 && c >= 1) {
        f.setFamily(QStringLiteral("Meiryo UI"));
        canvas.setFont(f);
        canvas.fillRect(rect, Qt::white);
        canvas.setPen(Qt::black);
        canvas.drawText(rect.adjusted(5, 5, -5, -5), int(Qt::AlignCenter | Qt::TextWordWrap), sender->Cells(c, r));
    }
    if ((sender == StrGridEx2 || sender == StrGridEx4 || sender == StrGridEx6) && c >= 1 && MonthColumnDate(c).isValid()
        && MonthColumnDate(c).dayOfWeek() == 7) {
        canvas.save();
        // The line lies at left + width, one pixel past the cell's own rectangle, so clipping to
        // the cell would hide it. The save and restore around it bring back the clipping and the
        // pen for the cells drawn next.
        canvas.setClipping(false);
        canvas.setPen(QPen(toQColor(BlendColor(80, sender->FixedColor(), clBlack)), 1));
        const int x = rect.left() + rect.width();
        canvas.drawLine(x, rect.top(), x, rect.top() + rect.height() + 1);
        canvas.restore();
    }
}
