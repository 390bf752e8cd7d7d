/*
 * Sets up, fills and paints the grids of the hour summary. BuildSummaryGrid applies a kind's
 * column list and then its set-up function, which renews widths, captions and fonts. The fill
 * functions turn a query, or for the monthly grid comma texts, into cell texts: row 0 holds
 * captions, row 1 is the total row and details start at row 2. Codes and colours lie in hidden
 * cells beyond the visible columns, from where DrawSummaryFirstColumn takes the colours. Column
 * numbers are fixed throughout, so lists, set-up, filling and painting must change together.
 */
#include "reports/SmTableGrids.h"

#include "controls/StrGridEx.h"
#include "core/BasicInfSource.h"
#include "core/ColorUtils.h"
#include "core/Globals.h"
#include "core/SlotList.h"
#include "core/TimeCalc.h"
#include "platform/Codec.h"
#include "platform/DelphiFormat.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbField.h"
#include "shell/ScreenLoad.h"

#include <QPainter>

#include <functional>

namespace {

// Column colours of the forms.
constexpr TColor PlanColor = 15006204; // planned hours and counts
constexpr TColor ActualColor = 16248294; // actual punches, late and early counts
constexpr TColor LeaveColor = 15591677;
constexpr TColor HoursColor = 13888491; // working hours
constexpr TColor PayColor = 14811105; // pay, commuting, allowances
constexpr TColor WagesColor = 13828050;
constexpr TColor HolidayColor = 13165567;

// Cells hold plain number text; these masks are handed to the columns for displaying it.
const QString HoursMask = QStringLiteral("#0.00h");
const QString MoneyMask = QStringLiteral("#,###");

// An empty mask means none. Captions are UTF-8 and must be read with fromUtf8.
struct ColumnDef
{
    const char *caption;
    int width;
    TColor color;
    QString mask;
    TAlignment align = taRightJustify;
};

// FillDailyGrid writes by position: 12 to 15 are the four hour classes, 16 the working hours, 17
// to 20 the money columns and 21 the note. A column inserted here shifts all that follow.
QList<ColumnDef> dailyColumns()
{
    return {{"月日", 80, clWhite, {}, taRightJustify}, {"定休", 30, HolidayColor, {}, taCenter},
        {"勤務", 44, PlanColor, {}, taCenter}, {"出社", 44, PlanColor, {}}, {"退社", 44, PlanColor, {}},
        {"除外", 44, PlanColor, QStringLiteral("0.00h")}, {"休暇", 44, LeaveColor, {}, taCenter},
        {"出勤", 44, ActualColor, {}}, {"退勤", 44, ActualColor, {}}, {"休憩", 44, ActualColor, HoursMask},
        {"遅", 20, ActualColor, {}, taCenter}, {"早", 20, ActualColor, {}, taCenter},
        {"時間１", 60, PayColor, HoursMask}, {"時間２", 60, PayColor, HoursMask}, {"時間３", 60, PayColor, HoursMask},
        {"時間４", 60, PayColor, HoursMask}, {"労働時間", 70, HoursColor, HoursMask},
        {"日給・時給", 64, PayColor, MoneyMask}, {"交通費", 64, PayColor, MoneyMask},
        {"他手当", 64, PayColor, MoneyMask}, {"賃金", 70, WagesColor, MoneyMask},
        {"備考", 300, clWhite, {}, taLeftJustify}};
}

// The month, year and monthly grids differ only in column 0. The "-" captions at 2, 3, 7 and 8 are
// placeholders that setUpEmployeeGrid replaces on the actual side.
QList<ColumnDef> employeeColumns(bool monthly)
{
    QList<ColumnDef> c {monthly ? ColumnDef {"月度", 80, clWhite, QStringLiteral("##月"), taCenter}
                                : ColumnDef {"社員名", 80, clWhite, {}, taLeftJustify},
        {"就業", 40, PlanColor, {}}, {"-", 40, ActualColor, {}}, {"-", 40, ActualColor, {}},
        {"有休", 40, LeaveColor, {}}, {"特休", 40, LeaveColor, {}}, {"欠勤", 40, LeaveColor, {}},
        {"-", 40, ActualColor, {}}, {"-", 40, ActualColor, {}}, {"時間１", 76, PayColor, HoursMask},
        {"時間２", 76, PayColor, HoursMask}, {"時間３", 76, PayColor, HoursMask}, {"時間４", 76, PayColor, HoursMask},
        {"労働時間", 76, HoursColor, HoursMask}, {"日給・時給", 76, PayColor, MoneyMask},
        {"交通費", 76, PayColor, MoneyMask}, {"他手当", 76, PayColor, MoneyMask}, {"賃金", 76, WagesColor, MoneyMask}};
    return c;
}

// Columns 0 to 11 have the same layout in all three group grids; only the pattern grid adds column
// 12 for the note.
QList<ColumnDef> groupColumns(SummaryGrid kind)
{
    const char *first = kind == SummaryGrid::Pattern ? "勤務区分" : kind == SummaryGrid::Section ? "部門" : "所属";
    QList<ColumnDef> c {{first, 80, clWhite, {}, taCenter}, {"就業", 40, PlanColor, {}}, {"出勤", 40, ActualColor, {}},
        {"時間１", 76, PayColor, HoursMask}, {"時間２", 76, PayColor, HoursMask}, {"時間３", 76, PayColor, HoursMask},
        {"時間４", 76, PayColor, HoursMask}, {"労働時間", 76, HoursColor, HoursMask},
        {"日給・時給", 76, PayColor, MoneyMask}, {"交通費", 76, PayColor, MoneyMask},
        {"他手当", 76, PayColor, MoneyMask}, {"賃金", 76, WagesColor, MoneyMask}};
    if (kind == SummaryGrid::Pattern)
        c << ColumnDef {"備考", 300, clWhite, {}, taLeftJustify};
    return c;
}

QList<ColumnDef> columnsOf(SummaryGrid kind)
{
    switch (kind) {
    case SummaryGrid::Daily:
        return dailyColumns();
    case SummaryGrid::Month:
    case SummaryGrid::Year:
        return employeeColumns(false);
    case SummaryGrid::Monthly:
        return employeeColumns(true);
    // The three group kinds share one list and differ in its first caption.
    default:
        return groupColumns(kind);
    }
}

// Hidden cells kept beyond the visible columns.
int hiddenCount(const TStrGridEx *grid)
{
    // Month and year grids keep the code, the pattern, section and
    // affiliation grids two colours; clearing two more costs nothing.
    Q_UNUSED(grid);
    return 2;
}

void clearRowsFrom(TStrGridEx *grid, int firstRow)
{
    // Reaches past the visible columns on purpose; otherwise a code or colour of an earlier
    // filling would stay behind in its row.
    const int cols = grid->ColCount() + hiddenCount(grid);
    for (int r = firstRow; r < grid->RowCount(); ++r)
        for (int c = 0; c < cols; ++c)
            grid->setCells(c, r, QString());
}

// Empties every row below the captions, then gives the grid rowCount rows.
void resetRows(TStrGridEx *grid, int rowCount)
{
    // The first pass empties rows that a smaller count cuts off, the second those that a larger
    // count adds, so no old text comes back in either case.
    clearRowsFrom(grid, 1);
    grid->setRowCount(rowCount);
    clearRowsFrom(grid, 1);
}

QFont pointFont(const char *family, int points)
{
    QFont f(QString::fromUtf8(family));
    f.setPointSize(points);
    return f;
}

// specialDataCol is the one column with the fixed-pitch Japanese font for its data; -1 means none.
void applyFonts(TStrGridEx *grid, int specialDataCol)
{
    for (int c = 0; c < grid->GridColumns()->Count(); ++c) {
        TGridColumn *column = grid->GridColumns()->GetItem(c);
        column->setFixCellFont(GridFont {pointFont("Meiryo UI", 9), clBlack});
        // The column's colour is carried over into the new font. This keeps the closed-day colour
        // that BuildSummaryGrid sets before calling the set-up.
        const TColor color = column->Font().color;
        column->setFont(GridFont {c == specialDataCol ? pointFont("ＭＳ ゴシック", 9) : pointFont("Tahoma", 8), color});
    }
}

void setCaption(TStrGridEx *grid, int col, const QString &caption)
{
    grid->GridColumns()->GetItem(col)->setCaption(caption);
}

// With Fixwage set the four classes have fixed names; otherwise the names from the basic settings
// are cut to the given number of CP932 bytes: 8 bytes hold four full-width characters, 6 hold
// three.
void setAllowanceCaptions(TStrGridEx *grid, int firstCol, int bytes)
{
    const TBasicInf &b = CurrentBasicInf;
    const QString fixed[] = {
        QStringLiteral("普通勤務"), QStringLiteral("普通残業"), QStringLiteral("深夜勤務"), QStringLiteral("深夜残業")};
    const QString names[] = {b.Allo1, b.Allo2, b.Allo3, b.Allo4};
    for (int i = 0; i < 4; ++i)
        setCaption(grid, firstCol + i, b.Fixwage ? fixed[i] : Codec::cutCp932(names[i], bytes));
}

// The common steps of the month, monthly and year set-ups.
void setUpEmployeeGrid(TStrGridEx *grid, bool planned, int allowanceBytes)
{
    grid->setRowHeights(0, 20);
    grid->setColWidths(0, 80);
    // Column widths the user has dragged return to these values on each call, and so on each
    // filling of the month and year grids.
    for (int c = 1; c <= 8; ++c)
        grid->setColWidths(c, 40);
    for (int c = 9; c <= 17; ++c)
        grid->setColWidths(c, 76);
    setAllowanceCaptions(grid, 9, allowanceBytes);
    // These four columns carry counts on the actual side only. The planned side shows "-" here,
    // and fillEmployeeGrid empties the cells to match.
    const char *const actual[] = {"出勤", "休出", "遅刻", "早退"};
    const int cols[] = {2, 3, 7, 8};
    for (int i = 0; i < 4; ++i)
        setCaption(grid, cols[i], planned ? QStringLiteral("-") : QString::fromUtf8(actual[i]));
    applyFonts(grid, -1);
}

// Column 12 exists only in the pattern grid, so its width is set only there. That grid also shows
// its first column in the special data font.
void setUpGroupGrid(TStrGridEx *grid, bool pattern)
{
    grid->setRowHeights(0, 20);
    grid->setColWidths(0, 80);
    for (int c = 1; c <= 2; ++c)
        grid->setColWidths(c, 40);
    for (int c = 3; c <= 11; ++c)
        grid->setColWidths(c, 76);
    if (pattern)
        grid->setColWidths(12, 300);
    setAllowanceCaptions(grid, 3, 8);
    applyFonts(grid, pattern ? 0 : -1);
}

// The name must be a field of the query, as the field found is used straight away.
QVariant valueOf(const DbDataSet &query, const char *name)
{
    return query.fieldByName(QString::fromLatin1(name))->value();
}

// A number read as a number: its plain text, empty when zero or null.
QString number(const DbDataSet &query, const char *name)
{
    return FloatTextUnlessZero(valueOf(query, name), QString());
}

// A number's plain text, zero included; empty when null.
QString plainNumber(const DbDataSet &query, const char *name)
{
    const QVariant v = valueOf(query, name);
    if (v.isNull() || !v.isValid())
        return QString();
    return Delphi::floatToStr(v.toDouble());
}

// Null counts as 0, so the result can be summed and compared without a further test. Where null
// and 0 must differ, callers look at valueOf() instead.
long double numberOf(const DbDataSet &query, const char *name)
{
    const QVariant v = valueOf(query, name);
    return v.isNull() ? 0.0L : static_cast<long double>(v.toDouble());
}

// Both lists have the same order: four hour classes, total hours, then four money values. The fill
// functions use one index for either side, so entry i must mean the same in both.
const char *const PlannedValues[]
    = {"Allo1Time", "Allo2Time", "Allo3Time", "Allo4Time", "TotalTime", "Pay", "ComExp", "Adjust", "Wages"};
const char *const ActualValues[]
    = {"KAllo1Time", "KAllo2Time", "KAllo3Time", "KAllo4Time", "KTotalTime", "KPay", "KComExp", "KAdjust", "KWages"};

// Returns the array itself by reference, so its length of nine stays part of the type.
const char *const (&sideValues(bool planned))[9]
{
    return planned ? PlannedValues : ActualValues;
}

// Rows with a total row among them (Lines 0, wherever the order put it):
// details to rows 2 on in the query's order, the total to row 1.
void forEachLine(TStrGridEx *grid, DbDataSet &query, const std::function<void(int row, bool total)> &fill)
{
    // Without records the grid is left as it stands, unlike in FillDailyGrid, which empties it.
    if (!query.isActive() || query.isEmpty())
        return;
    // The total is one of the records, so only the caption row is added: five details and a total
    // give 7 rows, with the details in rows 2 to 6.
    resetRows(grid, query.recordCount() + 1);
    int next = 2;
    for (query.first(); !query.eof(); query.next()) {
        const bool total = valueOf(query, "Lines").toInt() == 0;
        const int row = total ? 1 : next++;
        // Records without a total among them would need one row more than the grid was given;
        // filling stops at its end.
        if (row >= grid->RowCount())
            break;
        fill(row, total);
    }
}

// Month and year grids.
void fillEmployeeGrid(TStrGridEx *grid, DbDataSet &query, bool planned)
{
    forEachLine(grid, query, [&](int row, bool total) {
        // The total row gets no name, because DrawSummaryFirstColumn paints its label itself.
        if (!total) {
            grid->setCells(0, row, valueOf(query, "Name").toString());
            grid->setCells(MonthCodeCol, row, valueOf(query, "Code").toString());
        }
        // Entry i goes to column 1 + i, so F1 and F2 land in the late and early columns 7 and 8.
        const char *const counts[] = {"SG", "H1", "H2", "H3", "H4", "H5", "F1", "F2"};
        for (int i = 0; i < 8; ++i)
            grid->setCells(1 + i, row, number(query, counts[i]));
        for (int i = 0; i < 9; ++i)
            grid->setCells(9 + i, row, number(query, sideValues(planned)[i]));
        // Runs after the counts were written: it takes the actual-side counts out again, under the
        // captions that read "-".
        if (planned)
            for (int c : {2, 3, 7, 8})
                grid->setCells(c, row, QString());
    });
}

// Section and affiliation grids: rows from row 2 in the query's order, the
// totals of the chosen side summed here.
void fillGroupGrid(TStrGridEx *grid, DbDataSet &query, bool planned, const char *nameField)
{
    if (!query.isActive() || query.isEmpty())
        return;
    // The query has no total record here, so two rows are added, captions and total: four records
    // give 6 rows, details in 2 to 5.
    resetRows(grid, query.recordCount() + 2);
    // Slots 0 and 1 sum SG and H1, slots 2 to 10 the nine values of the side; slot i belongs to
    // column 1 + i.
    long double totals[11] = {};
    int row = 2;
    for (query.first(); !query.eof() && row < grid->RowCount(); query.next(), ++row) {
        grid->setCells(0, row, valueOf(query, nameField).toString());
        const char *names[11] = {"SG", "H1"};
        for (int i = 0; i < 9; ++i)
            names[2 + i] = sideValues(planned)[i];
        for (int i = 0; i < 11; ++i) {
            grid->setCells(1 + i, row, number(query, names[i]));
            totals[i] += numberOf(query, names[i]);
        }
        // Written with plainNumber because 0 is a colour too (black) and must stay apart from a
        // null colour, which gives an empty cell.
        grid->setCells(GroupColor1Col, row, plainNumber(query, "CColor1"));
        grid->setCells(GroupColor1Col + 1, row, plainNumber(query, "CColor2"));
    }
    // The total row can be written only after the loop; a sum of zero leaves its cell empty.
    for (int i = 0; i < 11; ++i)
        grid->setCells(1 + i, 1, FloatTextUnlessZero(totals[i], QString()));
}

} // namespace

// Gives an empty grid its full look. The set-up at the end works on columns that must already
// exist, so the column count and the column properties come first.
void BuildSummaryGrid(TStrGridEx *grid, SummaryGrid kind)
{
    const QList<ColumnDef> columns = columnsOf(kind);
    grid->setColCount(int(columns.size()));
    grid->setFixedCols(1);
    // Captions, the total row and one empty detail row; the first two are fixed and do not scroll.
    grid->setRowCount(3);
    grid->setFixedRows(2);
    grid->setDefaultRowHeight(20);
    grid->setFixedColor(clGray);
    grid->setGridStyle(mgsStriped);
    grid->setStripeColor(clInfoBk);
    grid->setGradationStyle(gdSimple);
    grid->setOptions(
        TGridOptions(goFixedVertLine) | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goColSizing);
    for (int c = 0; c < columns.size(); ++c) {
        const ColumnDef &d = columns.at(c);
        TGridColumn *column = grid->GridColumns()->GetItem(c);
        column->setCaption(QString::fromUtf8(d.caption));
        column->setWidth(d.width);
        column->setColor(d.color);
        column->setDisplayMask(d.mask);
        column->setAlignment(d.align);
        column->setFixAlignment(taCenter);
        column->setCanEdit(false);
        // Has to come before the set-up below, since applyFonts replaces the font but keeps the
        // colour found in it.
        if (kind == SummaryGrid::Daily && c == 1)
            column->setFont(GridFont {column->Font().font, 255});
    }
    // Grids with two sides start as planned. FillMonthGrid and FillYearGrid repeat the set-up for
    // the side they show; FillMonthlyGrid knows no side, so its captions depend on the last
    // SetUpMonthlyGrid call.
    switch (kind) {
    case SummaryGrid::Daily:
        SetUpDailyGrid(grid);
        break;
    case SummaryGrid::Month:
        SetUpMonthGrid(grid, true);
        break;
    case SummaryGrid::Monthly:
        SetUpMonthlyGrid(grid, true);
        break;
    case SummaryGrid::Year:
        SetUpYearGrid(grid, true);
        break;
    case SummaryGrid::Pattern:
        SetUpPatternGrid(grid);
        break;
    case SummaryGrid::Section:
        SetUpSectionGrid(grid);
        break;
    case SummaryGrid::Belong:
        SetUpBelongGrid(grid);
        break;
    }
}

void SetUpDailyGrid(TStrGridEx *grid)
{
    grid->setRowHeights(0, 20);
    grid->setColWidths(0, 80);
    // Replaces the colour that the column list gave the closed-day column.
    grid->GridColumns()->GetItem(1)->setColor(14674431);
    setAllowanceCaptions(grid, 12, 8);
    // Column 2 holds the shift mark, which gets the special data font.
    applyFonts(grid, 2);
}

void SetUpMonthGrid(TStrGridEx *grid, bool planned)
{
    // Only the month grid cuts the class names to 6 bytes; the monthly and year grids allow 8.
    setUpEmployeeGrid(grid, planned, 6);
}

void SetUpMonthlyGrid(TStrGridEx *grid, bool planned)
{
    setUpEmployeeGrid(grid, planned, 8);
    setCaption(grid, 0, QStringLiteral("月度"));
}

void SetUpYearGrid(TStrGridEx *grid, bool planned)
{
    setUpEmployeeGrid(grid, planned, 8);
}

void SetUpPatternGrid(TStrGridEx *grid)
{
    setUpGroupGrid(grid, true);
}

void SetUpSectionGrid(TStrGridEx *grid)
{
    setUpGroupGrid(grid, false);
}

void SetUpBelongGrid(TStrGridEx *grid)
{
    setUpGroupGrid(grid, false);
}

// Leaves captions, an empty total row and one empty detail row, the same three rows
// BuildSummaryGrid starts with.
void ShowNoSummaryData(TStrGridEx *grid)
{
    grid->setFixedRows(2);
    resetRows(grid, 3);
}

void FillDailyGrid(TStrGridEx *grid, DbDataSet &query, bool planned)
{
    if (!query.isActive() || query.isEmpty()) {
        ShowNoSummaryData(grid);
        return;
    }
    resetRows(grid, query.recordCount() + 1);
    const bool later = CurrentBasicInf.Later;
    int row = 1;
    for (query.first(); !query.eof() && row < grid->RowCount(); query.next(), ++row) {
        const bool total = valueOf(query, "Lines").toInt() == 0;
        if (!total) {
            grid->setCells(0, row, valueOf(query, "Date").toDate().toString(QStringLiteral("yyyy/MM/dd")));
            grid->setCells(1, row, valueOf(query, "Holiday").toBool() ? QStringLiteral("休") : QString());
            grid->setCells(2, row, valueOf(query, "Shift").toString());
            // Start and end appear only on days with planned hours; a day with times but a
            // TotalTime of 0 shows none.
            if (numberOf(query, "TotalTime") > 0) {
                grid->setCells(3, row, HoursTextToTime(plainNumber(query, "StartTime"), later));
                grid->setCells(4, row, HoursTextToTime(plainNumber(query, "EndTime"), later));
            }
            // One punch may be missing on a day with hours, so each is tested for null by itself;
            // numberOf() would turn a missing one into 0 and show it as a time.
            if (numberOf(query, "KTotalTime") > 0) {
                for (const auto &[col, name] : {std::pair {7, "KStartTime"}, std::pair {8, "KEndTime"}})
                    if (!valueOf(query, name).isNull())
                        grid->setCells(col, row, HoursToTimeText(later, numberOf(query, name)));
            }
            // On a detail row columns 10 and 11 hold a mark for late or early; the total row below
            // writes the counts into the same columns.
            grid->setCells(10, row, numberOf(query, "F1") > 0 ? QStringLiteral("遅") : QString());
            grid->setCells(11, row, numberOf(query, "F2") > 0 ? QStringLiteral("早") : QString());
            grid->setCells(21, row, valueOf(query, "Note").toString());
        } else {
            grid->setCells(10, row, plainNumber(query, "F1"));
            grid->setCells(11, row, plainNumber(query, "F2"));
        }
        // From here on details and total are filled alike.
        grid->setCells(5, row, number(query, "Jogai"));
        grid->setCells(6, row, valueOf(query, "Vacation").toString());
        grid->setCells(9, row, number(query, "KBreakTime"));
        const char *const *side = sideValues(planned);
        // Hours of zero leave the cell empty, while the money values in the next loop write a 0;
        // null is empty in both.
        for (int i = 0; i < 5; ++i)
            grid->setCells(12 + i, row, number(query, side[i]));
        for (int i = 5; i < 9; ++i)
            grid->setCells(12 + i, row, plainNumber(query, side[i]));
    }
}

void FillMonthGrid(TStrGridEx *grid, DbDataSet &query, bool planned)
{
    // The set-up is repeated because the captions of columns 2, 3, 7 and 8 depend on the side. It
    // also picks up changed class names.
    SetUpMonthGrid(grid, planned);
    fillEmployeeGrid(grid, query, planned);
}

void FillYearGrid(TStrGridEx *grid, DbDataSet &query, bool planned)
{
    SetUpYearGrid(grid, planned);
    fillEmployeeGrid(grid, query, planned);
}

void FillPatternGrid(TStrGridEx *grid, DbDataSet &query, bool planned)
{
    SetUpPatternGrid(grid);
    // Figures are written for both sorts of row; the name, note and colours belong to detail rows,
    // so the total leaves early.
    forEachLine(grid, query, [&](int row, bool total) {
        grid->setCells(1, row, number(query, "SG"));
        grid->setCells(2, row, number(query, "H1"));
        for (int i = 0; i < 9; ++i)
            grid->setCells(3 + i, row, number(query, sideValues(planned)[i]));
        if (total)
            return;
        grid->setCells(0, row, valueOf(query, "Shift").toString());
        grid->setCells(12, row, valueOf(query, "Note").toString());
        grid->setCells(PatternColor1Col, row, plainNumber(query, "CColor1"));
        grid->setCells(PatternColor1Col + 1, row, plainNumber(query, "CColor2"));
    });
}

void FillSectionGrid(TStrGridEx *grid, DbDataSet &query, bool planned)
{
    // No set-up runs here, unlike in FillPatternGrid: changed class names appear only after
    // SetUpSectionGrid.
    fillGroupGrid(grid, query, planned, "SecName");
}

void FillBelongGrid(TStrGridEx *grid, DbDataSet &query, bool planned)
{
    fillGroupGrid(grid, query, planned, "AffName");
}

int MonthlyLabel(int startMonth)
{
    const int mode = BasicInfSource::SimeMode();
    const int closing = BasicInfSource::SimeDate();
    // With a closing mode set and a closing value of 0 to 4, the period is named after the
    // following month: 3 gives 4, and 12 gives 12 % 12 + 1 = 1. In other cases the start month is
    // the label.
    if (mode != 0 && closing >= 0 && closing <= 4)
        return startMonth % 12 + 1;
    return startMonth;
}

void FillMonthlyGrid(TStrGridEx *grid, const QStringList &lines)
{
    // Captions, total and twelve months make 14 rows. Months without a line keep their emptied
    // row.
    resetRows(grid, 14);
    for (int k = 1; k <= 13 && k <= lines.size(); ++k) {
        const QStringList fields = commaTextItems(lines.at(k - 1));
        const int row = k == 13 ? 1 : k + 1;
        if (k < 13)
            grid->setCells(0, row, QString::number(MonthlyLabel(fields.value(0).toInt())));
        // Field 0 was the start month, and fields 1 to 17 match the columns of the same number. A
        // line that is too short gives empty texts for the rest.
        for (int c = 1; c <= 17; ++c)
            grid->setCells(c, row, TextUnlessZero(fields.value(c), QString()));
    }
}

// Paints over column 0 below the captions. Returning without painting leaves a cell as the grid
// drew it, which is what happens to the detail rows of the month, monthly and year grids.
void DrawSummaryFirstColumn(TStrGridEx *grid, SummaryGrid kind, QPainter &painter, int col, int row, const QRect &rect)
{
    if (col != 0 || row < 1)
        return;
    const TColor blended = BlendColor(150, clWhite, grid->FixBorderColor());
    // Spares one pixel at the right and at the bottom, so the fill does not cover the cell's last
    // pixel column and row.
    const QRect inner = rect.adjusted(0, 0, -1, -1);
    if (row == 1) {
        painter.fillRect(inner, toQColor(blended));
        painter.setPen(toQColor(clBlack));
        painter.setFont(grid->GridColumns()->GetItem(0)->Font().font);
        painter.drawText(inner.adjusted(0, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
            QStringLiteral("合計"));
        return;
    }
    const QString text = grid->Cells(0, row);
    if (kind == SummaryGrid::Daily) {
        if (text.isEmpty())
            return;
        // Reads back the text FillDailyGrid wrote, so both must use the same format. March 5 is
        // then painted as "3 / 05" with the day's name in brackets.
        const QDate day = QDate::fromString(text, QStringLiteral("yyyy/MM/dd"));
        if (!day.isValid())
            return;
        painter.fillRect(inner, toQColor(blended));
        painter.setPen(toQColor(GetDayColor(day)));
        painter.setFont(grid->GridColumns()->GetItem(0)->Font().font);
        painter.drawText(inner.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
            QStringLiteral("%1 / %2 (%3)")
                .arg(day.month())
                .arg(day.day(), 2, 10, QLatin1Char('0'))
                .arg(Delphi::dayName(day)));
        return;
    }
    if (kind != SummaryGrid::Pattern && kind != SummaryGrid::Section && kind != SummaryGrid::Belong)
        return;
    // The first hidden colour cell gives the text colour, the one after it the background.
    const int colorCol = kind == SummaryGrid::Pattern ? PatternColor1Col : GroupColor1Col;
    painter.fillRect(inner, toQColor(cellColor(grid->Cells(colorCol + 1, row), blended)));
    painter.setPen(toQColor(cellColor(grid->Cells(colorCol, row), clBlack)));
    painter.setFont(grid->GridColumns()->GetItem(0)->Font().font);
    painter.drawText(inner.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextSingleLine, text);
}
