/*
 * Exports one of four data sets (daily figures, monthly totals, the employee register or time
 * cards) to a CSV file the user names. Each data set is a list of column definitions, and a
 * column's position in that list identifies it throughout: it numbers the SELECT alias, travels
 * with the chosen columns, and finds both the query field and its formatting when a row is
 * written. The dialog holds the period and the column choice as state, which its handlers keep in
 * step with the controls. An export builds and opens the query, writes the rows and then reports
 * the outcome, with the dialog off the screen meanwhile.
 */
#include "maintenance/udbExport.h"

#include "controls/DBCtrls.h"
#include "controls/GridUtils.h"
#include "core/BasicInfSource.h"
#include "core/ClosingPeriods.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/CsvWriter.h"
#include "platform/DelphiFormat.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/ModalDialogs.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "platform/xwinapi.h"
#include "shell/uProgBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Decides how csvValue turns a value into text. The two allowance kinds are formatted just like
// Number; they exist so that exportColumns knows which headings to look up and allowanceHeading
// can tell planned from actual.
enum class ValueKind { Text, Date, Number, ClockTime, PlannedAllowance, ActualAllowance };

// One output column. exportColumns, exportSql and WriteExportCsv each build their own list of
// these and meet only through the index, so a list must come out in the same order every time it
// is built.
struct ColumnDef
{
    QString heading; // for allowances: their number 1-4
    // Enters the SELECT list as it stands, so it must use the aliases set up in exportSql: A for
    // scheSpec, B for Employee1 and C for Calendar in the daily and monthly queries, bare column
    // names in the other two.
    QString expression;
    ValueKind kind = ValueKind::Text;
};

// These texts are at once the combo box entries, the keys that columnDefs and exportSql compare
// with, and the beginning of the export's file name. Changing one changes all three.
const QString DailyKind = QStringLiteral("日次集計");
const QString MonthlyKind = QStringLiteral("月集計");
const QString RegisterKind = QStringLiteral("従業員台帳");
const QString TimeCardKind = QStringLiteral("タイムカード");

// The prefix carries the table alias here, unlike in moneyColumns: "A.K" with n = 2 and summing on
// gives SUM(A.KAllo2Time).
QList<ColumnDef> allowanceColumns(const QString &prefix, ValueKind kind, bool summed)
{
    QList<ColumnDef> columns;
    for (int n = 1; n <= 4; ++n) {
        const QString column = prefix + QStringLiteral("Allo%1Time").arg(n);
        // Only the number is stored as heading, since the allowance's name depends on settings
        // that are read when the column list is shown.
        columns.append({QString::number(n), summed ? QStringLiteral("SUM(%1)").arg(column) : column, kind});
    }
    return columns;
}

// The prefix comes without the alias, which is added below: "K" gives A.KTotalTime, an empty
// prefix A.TotalTime. The headings are taken by position, so the list passed in needs at least as
// many entries as there are names.
QList<ColumnDef> moneyColumns(const QStringList &headings, const QString &prefix, bool summed)
{
    static const QStringList names = {QStringLiteral("TotalTime"), QStringLiteral("Pay"), QStringLiteral("ComExp"),
                                      QStringLiteral("Adjust"), QStringLiteral("Wages")};
    QList<ColumnDef> columns;
    for (int i = 0; i < names.size(); ++i) {
        const QString column = QStringLiteral("A.") + prefix + names.at(i);
        columns.append(
            {headings.at(i), summed ? QStringLiteral("SUM(%1)").arg(column) : column, ValueKind::Number});
    }
    return columns;
}

// Same order as the names in moneyColumns: working time, pay, travel expenses, adjustment, wages.
// Swapping two entries here would put a heading over the wrong figures.
const QStringList PlannedMoney = {QStringLiteral("予)労働時間"), QStringLiteral("予)日給・時給"),
                                  QStringLiteral("予)交通費"), QStringLiteral("予)他手当"), QStringLiteral("予)賃金")};
const QStringList ActualMoney = {QStringLiteral("実)労働時間"), QStringLiteral("実)日給・時給"),
                                 QStringLiteral("実)交通費"), QStringLiteral("実)他手当"), QStringLiteral("実)賃金")};

// One row for each scheSpec record whose employee exists in Employee1. A date without a Calendar
// row keeps its record, and the holiday column then falls to ELSE and stays empty. The time
// columns hold decimal hours: an end of 18, a start of 9 and a total of 8 leave 1 in the
// excluded-time column.
QList<ColumnDef> dailyColumns()
{
    QList<ColumnDef> c = {
        {QStringLiteral("年月日"), QStringLiteral("A.Date"), ValueKind::Date},
        {QStringLiteral("社員番号"), QStringLiteral("A.Code"), ValueKind::Text},
        {QStringLiteral("社員名"), QStringLiteral("B.Name"), ValueKind::Text},
        {QStringLiteral("定休"), QStringLiteral("CASE WHEN C.Holiday THEN '休' ELSE NULL END"), ValueKind::Text},
        {QStringLiteral("勤務区分"), QStringLiteral("A.Shift"), ValueKind::Text},
        {QStringLiteral("出社"), QStringLiteral("A.StartTime"), ValueKind::ClockTime},
        {QStringLiteral("退社"), QStringLiteral("A.EndTime"), ValueKind::ClockTime},
        {QStringLiteral("除外"), QStringLiteral("A.EndTime-A.StartTime-A.TotalTime"), ValueKind::Number},
        {QStringLiteral("休暇"),
         QStringLiteral("CASE A.Vacation WHEN 1 THEN '有休' WHEN 2 THEN '特休' WHEN 3 THEN '欠勤' ELSE NULL END"),
         ValueKind::Text},
        {QStringLiteral("出勤"), QStringLiteral("A.KStartTime"), ValueKind::ClockTime},
        {QStringLiteral("退勤"), QStringLiteral("A.KEndTime"), ValueKind::ClockTime},
        {QStringLiteral("休憩"), QStringLiteral("A.KBreakTime"), ValueKind::Number},
        {QStringLiteral("遅刻"), QStringLiteral("A.G1"), ValueKind::Number},
        {QStringLiteral("早退"), QStringLiteral("A.G2"), ValueKind::Number},
        {QStringLiteral("早出"), QStringLiteral("A.G3"), ValueKind::Number},
        {QStringLiteral("残業"), QStringLiteral("A.G4"), ValueKind::Number},
    };
    // Planned figures come before actual ones, and this order is also the column order of the file
    // until the user changes it.
    c += allowanceColumns(QStringLiteral("A."), ValueKind::PlannedAllowance, false);
    c += moneyColumns(PlannedMoney, QString(), false);
    c += allowanceColumns(QStringLiteral("A.K"), ValueKind::ActualAllowance, false);
    c += moneyColumns(ActualMoney, QStringLiteral("K"), false);
    c.append({QStringLiteral("備考"), QStringLiteral("A.Note"), ValueKind::Text});
    return c;
}

// One row per year, month and employee. Any column added here must be an aggregate or also go into
// the GROUP BY of exportSql, as the year, month, code and name do.
QList<ColumnDef> monthlyColumns()
{
    // Counts the records that meet a condition. A condition that comes out NULL, as with C.Holiday
    // on a date missing from Calendar, falls to ELSE and adds 0. Totals of 8, 0 and 6 hours under
    // A.TotalTime>0 count as 2.
    auto count = [](const QString &condition) {
        return QStringLiteral("SUM(CASE WHEN %1 THEN 1 ELSE 0 END)").arg(condition);
    };
    // Year, month and employee code must stay the first three entries, because exportSql sorts
    // this data set by column position.
    QList<ColumnDef> c = {
        {QStringLiteral("年"), DbDialect::yearExpression(QStringLiteral("A.Date")), ValueKind::Number},
        {QStringLiteral("月"), DbDialect::monthExpression(QStringLiteral("A.Date")), ValueKind::Number},
        {QStringLiteral("社員番号"), QStringLiteral("A.Code"), ValueKind::Text},
        {QStringLiteral("社員名"), QStringLiteral("B.Name"), ValueKind::Text},
        {QStringLiteral("就業"), count(QStringLiteral("A.TotalTime>0")), ValueKind::Number},
        {QStringLiteral("出勤"), count(QStringLiteral("A.KTotalTime>0")), ValueKind::Number},
        {QStringLiteral("休出"), count(QStringLiteral("C.Holiday AND A.KTotalTime>0")), ValueKind::Number},
        {QStringLiteral("有休"), count(QStringLiteral("A.Vacation=1")), ValueKind::Number},
        {QStringLiteral("特休"), count(QStringLiteral("A.Vacation=2")), ValueKind::Number},
        {QStringLiteral("欠勤"), count(QStringLiteral("A.Vacation=3")), ValueKind::Number},
        {QStringLiteral("遅刻"), QStringLiteral("SUM(A.G1)"), ValueKind::Number},
        {QStringLiteral("早退"), QStringLiteral("SUM(A.G2)"), ValueKind::Number},
    };
    c += allowanceColumns(QStringLiteral("A."), ValueKind::PlannedAllowance, true);
    c += moneyColumns(PlannedMoney, QString(), true);
    c += allowanceColumns(QStringLiteral("A.K"), ValueKind::ActualAllowance, true);
    c.append({QStringLiteral("実)休憩"), QStringLiteral("SUM(A.KBreakTime)"), ValueKind::Number});
    c += moneyColumns(ActualMoney, QStringLiteral("K"), true);
    return c;
}

QList<ColumnDef> registerColumns()
{
    // Pairs of heading and Employee1 column. The headings are UTF-8 and the column names plain
    // ASCII, hence the two different conversions below.
    static const QList<QPair<const char *, const char *>> columns = {
        {"社員番号", "Code"},     {"社員名", "Name"},          {"フリガナ", "Furigana"},
        {"生年月日", "Birthday"}, {"性別", "Sex"},             {"血液型", "Bloodtype"},
        {"パスワード", "UsrPassword"}, {"社員区分", "Employ"}, {"部門", "SecName"},
        {"所属", "AffName"},      {"作業", "WorkName"},        {"入社日", "EntranceDay"},
        {"退職日", "LeavingDay"}, {"在籍区分", "RetiCls"},     {"郵便番号", "ZipCode"},
        {"都道府県", "Address0"}, {"住所１", "Address1"},      {"住所２", "Address2"},
        {"電話番号", "Tel"},      {"FAX番号", "Fax"},          {"携帯番号", "Portable"},
        {"メールアドレス", "eMail"}, {"通勤手段", "ClsTraffic"}, {"通勤時間", "Commtime"},
        {"通勤区間", "CommSection"}};
    QList<ColumnDef> c;
    for (const auto &[heading, column] : columns) {
        const QString name = QString::fromLatin1(column);
        // The three date columns are picked out by name; a further date column has to be added to
        // this test to be written as yyyy/MM/dd through ValueKind::Date.
        const bool date = name == QLatin1String("Birthday") || name == QLatin1String("EntranceDay")
                          || name == QLatin1String("LeavingDay");
        c.append({QString::fromUtf8(heading), name, date ? ValueKind::Date : ValueKind::Text});
    }
    return c;
}

QList<ColumnDef> timeCardColumns()
{
    QList<ColumnDef> c = {{QStringLiteral("年月日"), QStringLiteral("Date"), ValueKind::Date},
                          {QStringLiteral("社員番号"), QStringLiteral("Code"), ValueKind::Text},
                          {QStringLiteral("休暇"), QStringLiteral("Vacation"), ValueKind::Text},
                          {QStringLiteral("出勤"), QStringLiteral("KSTime"), ValueKind::Text},
                          {QStringLiteral("退勤"), QStringLiteral("KETime"), ValueKind::Text}};
    // KTime0 to KTime5 alternate between going out and coming back, numbered in pairs: n = 0 gives
    // 外出1, n = 1 gives 戻り1, n = 2 gives 外出2, up to n = 5 with 戻り3.
    for (int n = 0; n < 6; ++n)
        c.append({QStringLiteral("%1%2").arg(n % 2 == 0 ? QStringLiteral("外出") : QStringLiteral("戻り")).arg(n / 2 + 1),
                  QStringLiteral("KTime%1").arg(n), ValueKind::Text});
    c.append({QStringLiteral("事由"), QStringLiteral("Reason"), ValueKind::Text});
    return c;
}

// The one place that maps a kind to its columns. An unknown kind yields an empty list, so a new
// data set needs a branch both here and in exportSql.
QList<ColumnDef> columnDefs(const QString &kind)
{
    if (kind == DailyKind)
        return dailyColumns();
    if (kind == MonthlyKind)
        return monthlyColumns();
    if (kind == RegisterKind)
        return registerColumns();
    if (kind == TimeCardKind)
        return timeCardColumns();
    return {};
}

// Turns an allowance's number into its visible heading, such as 予)普通残業 for a planned allowance 2
// when Fixwage is set. Without Fixwage the name comes from the current basic settings, so the
// heading follows them each time the list is built.
QString allowanceHeading(const ColumnDef &def)
{
    static const QStringList fixed = {QStringLiteral("普通勤務"), QStringLiteral("普通残業"),
                                      QStringLiteral("深夜勤務"), QStringLiteral("深夜残業")};
    const int n = def.heading.toInt();
    const QStringList names = {CurrentBasicInf.Allo1, CurrentBasicInf.Allo2, CurrentBasicInf.Allo3,
                               CurrentBasicInf.Allo4};
    // The numbers run from 1 and the lists from 0. value() gives an empty name instead of failing
    // when the number is out of range.
    const QString name = CurrentBasicInf.Fixwage ? fixed.value(n - 1) : names.value(n - 1);
    return (def.kind == ValueKind::PlannedAllowance ? QStringLiteral("予)") : QStringLiteral("実)")) + name;
}

// The SQL of a data set. The columns are aliased c0, c1, ... in query order:
// headings, allowance names among them, never enter the SQL text.
QStringList exportSql(const QString &kind, bool oneEmployee)
{
    const QList<ColumnDef> defs = columnDefs(kind);
    QStringList select;
    // The second arg() replaces the lowest place marker left in the text, so an expression must
    // not itself contain a percent sign followed by a digit; the alias number would land there.
    for (int i = 0; i < defs.size(); ++i)
        select.append(QStringLiteral("%1 AS c%2").arg(defs.at(i).expression).arg(i));
    QStringList sql = {QStringLiteral("SELECT ") + select.join(QStringLiteral(", "))};
    if (kind == DailyKind || kind == MonthlyKind) {
        // The inner join drops records whose code is not in Employee1, while the left join keeps
        // dates that Calendar does not know.
        sql << QStringLiteral("FROM scheSpec A") << QStringLiteral("  JOIN Employee1 B ON (A.Code=B.Code) ")
            << QStringLiteral("  LEFT JOIN Calendar C ON (A.Date=C.Date) ");
        if (kind == MonthlyKind)
            sql << QStringLiteral("  LEFT JOIN scheCard D ON (A.Date=D.Date AND A.Code=D.Code) ");
        // BETWEEN takes in both end dates. SDate and EDate appear for every kind except the
        // register, and Code only for a single employee; OpenExportQuery sets its parameters by
        // the same conditions.
        sql << QStringLiteral("WHERE (A.Date BETWEEN :SDate AND :EDate)");
        if (oneEmployee)
            sql << QStringLiteral("AND A.Code=:Code");
        if (kind == MonthlyKind) {
            // The same dialect expressions as in monthlyColumns, so that the grouped terms match
            // the selected ones. Grouping goes by the calendar month of the date: a range that
            // runs across a month's end gives an employee with records on both sides a row for
            // each month.
            const QString year = DbDialect::yearExpression(QStringLiteral("A.Date"));
            const QString month = DbDialect::monthExpression(QStringLiteral("A.Date"));
            // Sorting by position 1, 2, 3 means year, month and employee code, the first three
            // entries of monthlyColumns.
            sql << QStringLiteral("GROUP BY %1, %2, A.Code, B.Name ").arg(year, month)
                << QStringLiteral("ORDER BY 1,2,3");
        }
    } else if (kind == RegisterKind) {
        sql << QStringLiteral("FROM Employee1 ");
    } else if (kind == TimeCardKind) {
        sql << QStringLiteral("FROM scheCard ") << QStringLiteral("WHERE (Date BETWEEN :SDate AND :EDate)");
        if (oneEmployee)
            sql << QStringLiteral("AND Code=:Code");
    }
    return sql;
}

// The label and file name part of an employee name: no folder separators.
QString fileNamePart(QString text)
{
    // The full-width forms of the slash and backslash look alike to the reader but do not split
    // the path when the name becomes part of a file name.
    text.replace(QLatin1Char('/'), QChar(0xFF0F));
    text.replace(QLatin1Char('\\'), QChar(0xFF3C));
    return text;
}

// Formats one field for the file. NULL becomes an empty field, whatever the kind. The later flag
// matters only for clock times, where it is handed on to HoursTextToMarkedTime.
QString csvValue(const QVariant &value, ValueKind kind, bool later)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (kind) {
    case ValueKind::Date: {
        // A date may arrive as a QDate or as text, depending on the driver. Text that cannot be
        // read as a date is written unchanged, so that no content is lost.
        const QDate date = value.typeId() == QMetaType::QDate ? value.toDate() : DbDialect::dateFromText(value.toString());
        return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : value.toString();
    }
    case ValueKind::ClockTime: {
        const double hours = value.toDouble();
        // Zero hours count as no time entered, so they give an empty field and not a midnight.
        if (hours <= 0)
            return QString();
        return HoursTextToMarkedTime(Delphi::floatToStr(hours), later);
    }
    case ValueKind::Number:
    case ValueKind::PlannedAllowance:
    case ValueKind::ActualAllowance:
        // The driver decides the type a sum or a computed column arrives in. Numeric types take
        // one common format, a boolean becomes 1 or 0, and anything else, such as a figure
        // delivered as text, is passed on as it is.
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return Delphi::floatToStr(value.toDouble());
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        default:
            return value.toString();
        }
    case ValueKind::Text:
        // A text column can still deliver a date or a floating-point number; both get the format
        // they would have in a date or number column.
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
        if (value.typeId() == QMetaType::Double)
            return Delphi::floatToStr(value.toDouble());
        return value.toString();
    }
    return value.toString();
}

} // namespace

// The full column list of a kind in its default order. The stored index is the position in
// columnDefs, which stays with a column when the user reorders or removes others, so the file can
// follow the user's order without a change to the query.
TExportColumns TfmdbExport::exportColumns(const QString &kind)
{
    TExportColumns columns;
    const QList<ColumnDef> defs = columnDefs(kind);
    for (int i = 0; i < defs.size(); ++i) {
        const ColumnDef &d = defs.at(i);
        const bool allowance = d.kind == ValueKind::PlannedAllowance || d.kind == ValueKind::ActualAllowance;
        columns.append({allowance ? allowanceHeading(d) : d.heading, i});
    }
    return columns;
}

TfmdbExport::TfmdbExport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmdbExport"));
    setWindowTitle(QStringLiteral("エクスポート"));

    // Returns a plain QWidget pointer, which is why each call casts the result back to the type
    // just created.
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    KoumokuComboBox = static_cast<QComboBox *>(named(new QComboBox(this), "KoumokuComboBox"));
    KoumokuComboBox->addItems({DailyKind, MonthlyKind, RegisterKind, TimeCardKind});
    auto makeYear = [&](const char *name) {
        auto *combo = static_cast<QComboBox *>(named(new QComboBox(this), name));
        combo->setEditable(true);
        combo->lineEdit()->setMaxLength(4);
        return combo;
    };
    auto makeMonth = [&](const char *name) {
        auto *combo = static_cast<QComboBox *>(named(new QComboBox(this), name));
        combo->setEditable(true);
        combo->lineEdit()->setMaxLength(2);
        for (int m = 1; m <= 12; ++m)
            combo->addItem(QString::number(m));
        return combo;
    };
    ComboBox2 = makeYear("ComboBox2");
    ComboBox3 = makeMonth("ComboBox3");
    ComboBox4 = makeYear("ComboBox4");
    ComboBox5 = makeMonth("ComboBox5");
    RadioButton1 = static_cast<QRadioButton *>(named(new QRadioButton(QStringLiteral("全従業員"), this), "RadioButton1"));
    RadioButton2 = static_cast<QRadioButton *>(named(new QRadioButton(QStringLiteral("指定従業員"), this), "RadioButton2"));
    RadioButton1->setChecked(true);
    DBLookupComboBox1 = static_cast<TDBLookupComboBox *>(named(new TDBLookupComboBox(this), "DBLookupComboBox1"));
    UseHeadersCheckBox = static_cast<QCheckBox *>(
        named(new QCheckBox(QStringLiteral("見出し項目を出力する"), this), "UseHeadersCheckBox"));
    UseHeadersCheckBox->setChecked(true);
    Button3 = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("出力項目"), this), "Button3"));
    Button1 = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("CSV出力"), this), "Button1"));
    Button2 = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("閉じる"), this), "Button2"));
    // Without this, QDialog would let the Enter key press one of these buttons, for instance while
    // a year is being typed.
    for (QPushButton *b : {Button1, Button2, Button3})
        b->setAutoDefault(false);
    StatusBar1 = static_cast<QStatusBar *>(named(new QStatusBar(this), "StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("項目："), this), 0, 0);
    grid->addWidget(KoumokuComboBox, 0, 1, 1, 4);
    grid->addWidget(ComboBox2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("年"), this), 1, 2);
    grid->addWidget(ComboBox3, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("月度～"), this), 1, 4);
    grid->addWidget(ComboBox4, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("年"), this), 2, 2);
    grid->addWidget(ComboBox5, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("月度"), this), 2, 4);
    grid->addWidget(RadioButton1, 3, 1, 1, 2);
    grid->addWidget(RadioButton2, 3, 3, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("社員："), this), 4, 0);
    grid->addWidget(DBLookupComboBox1, 4, 1, 1, 4);
    grid->addWidget(UseHeadersCheckBox, 5, 1, 1, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    tbExport = new DbQuery(dm1 ? dm1->dbDatabase1 : nullptr, this);
    tbExport->setObjectName(QStringLiteral("tbExport"));
    // Called back while the query runs; the result tells the query whether to go on.
    tbExport->setProgressHandler([this](int percent) { return tbExportQueryProgress(percent); });
    dsExpEmp = new TDataSource(dm1 ? dm1->tbEmployee : nullptr, this);
    dsExpEmp->setObjectName(QStringLiteral("dsExpEmp"));
    DBLookupComboBox1->setKeyField(QStringLiteral("Code"));
    DBLookupComboBox1->setListField(QStringLiteral("Name"));
    DBLookupComboBox1->setDropDownRows(30);

    // FormCreate
    KoumokuComboBox->setCurrentIndex(0);
    // Must agree with the combo box, because the query is built from the combo's text and the file
    // from ExportKind. LoadExportColumns keeps the two together afterwards.
    ExportKind = KoumokuComboBox->currentText();
    FillYearCombo(ComboBox2);
    FillYearCombo(ComboBox4);
    TPeriod period;
    // The boxes start on the period that contains today, or on the plain month period when that
    // lookup fails.
    if (!GetPeriodContaining(period, Clock::today()))
        period = GetMonthPeriod(Clock::today());
    ExportFrom = period.Start;
    ExportTo = period.End;
    // The label, not the start date, names the period's year and month; a period may begin in the
    // month before the one it is named after.
    ComboBox2->setEditText(period.Label.toString(QStringLiteral("yyyy")));
    ComboBox4->setEditText(period.Label.toString(QStringLiteral("yyyy")));
    ComboBox3->setEditText(QString::number(period.Label.month()));
    ComboBox5->setEditText(QString::number(period.Label.month()));
    // Works out the period again from the boxes just filled and shows it in the status bar. If it
    // fails, the dates stored above remain.
    UpdateExportPeriod();
    // A database error while the employee list is filled is reported here, and the dialog still
    // opens.
    try {
        DBLookupComboBox1->setListSource(dsExpEmp);
        if (dm1 && dm1->tbEmployee->isActive() && !dm1->tbEmployee->isEmpty())
            DBLookupComboBox1->setKeyValue(dm1->tbEmployee->fieldByName(QStringLiteral("Code"))->value());
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    DBLookupComboBox1->setEnabled(RadioButton2->isChecked());

    // activated is sent for the user's choices only, so the values set by code above or later do
    // not set off these handlers.
    connect(KoumokuComboBox, &QComboBox::activated, this, &TfmdbExport::KoumokuComboBoxSelect);
    for (QComboBox *combo : {ComboBox2, ComboBox3, ComboBox4, ComboBox5})
        connect(combo, &QComboBox::activated, this, &TfmdbExport::ComboBox2Select);
    connect(RadioButton1, &QRadioButton::clicked, this, &TfmdbExport::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TfmdbExport::RadioButton1Click);
    connect(Button3, &QPushButton::clicked, this, &TfmdbExport::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &TfmdbExport::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
}

TfmdbExport::~TfmdbExport() = default;

void TfmdbExport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored, and
    // must not reset the column choice. Button1Click showing the dialog again after an export is
    // not spontaneous, so the column list is loaded afresh then.
    if (!event->spontaneous())
        FormShow();
}

void TfmdbExport::FormShow()
{
    LoadExportColumns();
}

// Turns the two year and month pairs into one date range, from the start of the first closing
// period to the end of the last: April to June runs from the start of April's period to the end of
// June's. On bad input it warns, returns false and leaves the previous range and status text in
// place.
bool TfmdbExport::UpdateExportPeriod()
{
    DBLookupComboBox1->setEnabled(RadioButton2->isChecked());
    bool ok[4] = {};
    const int fromYear = ComboBox2->currentText().trimmed().toInt(&ok[0]);
    const int fromMonth = ComboBox3->currentText().trimmed().toInt(&ok[1]);
    const int toYear = ComboBox4->currentText().trimmed().toInt(&ok[2]);
    const int toMonth = ComboBox5->currentText().trimmed().toInt(&ok[3]);
    const QDate fromDay(fromYear, fromMonth, 10);
    const QDate toDay(toYear, toMonth, 10);
    TPeriod first;
    TPeriod last;
    // The two lookups come last, so they run only on dates known to be valid; if either fails, the
    // user gets the same warning as for a mistyped month.
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || fromMonth < 1 || fromMonth > 12 || toMonth < 1 || toMonth > 12
        || !fromDay.isValid() || !toDay.isValid() || !GetClosingPeriod(first, fromDay)
        || !GetClosingPeriod(last, toDay)) {
        Dialogs::messageDlg(QStringLiteral("年月の指定が正しくありません。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return false;
    }
    ExportFrom = first.Start;
    ExportTo = last.End;
    StatusBar1->showMessage(ExportFrom.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("～")
                            + ExportTo.toString(QStringLiteral("yyyy/MM/dd")));
    return true;
}

void TfmdbExport::ComboBox2Select()
{
    UpdateExportPeriod();
}

// Serves both radio buttons. The employee list is open only for a single employee, and never for
// the register, which is not filtered by employee.
void TfmdbExport::RadioButton1Click()
{
    DBLookupComboBox1->setEnabled(RadioButton2->isChecked() && KoumokuComboBox->currentText() != RegisterKind);
}

// The register has neither period nor employee filter, so those controls are switched off for it.
// The heading check box is disabled too but keeps its tick, and WriteExportCsv still goes by that
// tick.
void TfmdbExport::KoumokuComboBoxSelect()
{
    const bool periodic = KoumokuComboBox->currentText() != RegisterKind;
    for (QWidget *w : std::initializer_list<QWidget *>{ComboBox2, ComboBox3, ComboBox4, ComboBox5, RadioButton1,
                                                       RadioButton2, UseHeadersCheckBox})
        w->setEnabled(periodic);
    DBLookupComboBox1->setEnabled(periodic && !RadioButton1->isChecked());
    LoadExportColumns();
}

// Starts the kind off with all columns selected and none left over. The indexes belong to one kind
// only, so a choice made for another kind cannot be carried over.
void TfmdbExport::LoadExportColumns()
{
    ExportKind = KoumokuComboBox->currentText();
    SelectedColumns = exportColumns(ExportKind);
    AvailableColumns.clear();
}

void TfmdbExport::Button3Click()
{
    if (!fmExpFldsDlg)
        return;
    fmExpFldsDlg->setLists(SelectedColumns, AvailableColumns);
    // The lists are taken back only on OK; after a cancel the earlier choice stands. The field
    // dialog may reorder or move entries, and each keeps its query index.
    if (Dialogs::execModal(fmExpFldsDlg) == QDialog::Accepted) {
        SelectedColumns = fmExpFldsDlg->selectedColumns();
        AvailableColumns = fmExpFldsDlg->availableColumns();
    }
}

bool TfmdbExport::tbExportQueryProgress(int percentDone)
{
    if (fmProgBar)
        fmProgBar->Gauge1->setValue(qBound(0, percentDone, 100));
    // Lets windows repaint and take input during a long query. The flag is read afterwards, so a
    // request to stop made in these events counts at once.
    QApplication::processEvents();
    return !AbortRequested;
}

// Opens the query for a kind and returns its row count; an empty code means all employees. A
// failure is shown to the user and also returns 0, so a caller tells it from an empty result by
// whether the query is active.
int TfmdbExport::OpenExportQuery(const QString &kind, const QString &code, DbQuery *query, const QDate &from,
    const QDate &to, int rowLimit)
{
    try {
        query->setMaxRowCount(rowLimit);
        query->close();
        query->clearSql();
        const bool periodic = kind != RegisterKind;
        // This one flag governs both the SQL text and the binding below, so the Code parameter is
        // set only when the statement contains it.
        const bool oneEmployee = periodic && !code.isEmpty();
        for (const QString &line : exportSql(kind, oneEmployee))
            query->add(line);
        if (periodic) {
            query->paramByName(QStringLiteral("SDate")).setAsDate(from);
            query->paramByName(QStringLiteral("EDate")).setAsDate(to);
        }
        if (oneEmployee)
            query->paramByName(QStringLiteral("Code")).setAsString(code);
        query->open();
        return query->recordCount();
    } catch (const std::exception &e) {
        // Leaves the query inactive, which is how WriteExportCsv learns of the failure.
        query->close();
        ShowDatabaseError(e);
        return 0;
    }
}

// Used as the suggested file name and as the progress window's caption. The register gives just
// its kind; the others look like 日次集計-全従業員(yyyyMMdd～yyyyMMdd), with the employee's name in place
// of 全従業員 when one is chosen.
QString TfmdbExport::exportLabel() const
{
    const QString kind = KoumokuComboBox->currentText();
    if (kind == RegisterKind)
        return kind;
    const QString who = RadioButton1->isChecked() ? QStringLiteral("全従業員") : fileNamePart(DBLookupComboBox1->currentText());
    return kind + QStringLiteral("-") + who + QStringLiteral("(") + ExportFrom.toString(QStringLiteral("yyyyMMdd"))
           + QStringLiteral("～") + ExportTo.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(")");
}

void TfmdbExport::Button1Click()
{
    const QString kind = KoumokuComboBox->currentText();
    const bool periodic = kind != RegisterKind;
    // Checked before anything else because an empty code would mean all employees to
    // OpenExportQuery.
    if (periodic && RadioButton2->isChecked() && DBLookupComboBox1->currentIndex() < 0) {
        Dialogs::messageDlg(QStringLiteral("従業員を選択してください。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }
    const QString label = exportLabel();
    Dialogs::SaveOptions options;
    options.defaultSuffix = QStringLiteral("csv");
    options.replaceSuffix = true;
    options.confirmOverwrite = true;
    const QString fileName = Dialogs::getSaveFileName(QString(), GetSpecialFolder(5) + QLatin1Char('/') + label
                                                                      + QStringLiteral(".csv"),
                                                      QStringLiteral("CSVファイル (*.csv)"), options);
    // An empty name means the save dialog was cancelled, so nothing has been opened or hidden yet
    // that would need undoing.
    if (fileName.isEmpty()) {
        AbortRequested = false;
        return;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (fmProgBar) {
        fmProgBar->Gauge1->setMaximum(100);
        fmProgBar->Gauge1->setValue(0);
        fmProgBar->Label2->setText(label);
        // While the dialog is off the screen the progress window holds the
        // other windows, as the dialog did.
        fmProgBar->setWindowModality(Qt::ApplicationModal);
        fmProgBar->show();
    }
    QApplication::processEvents();
    // Off the screen with its modal run going on. QDialog::hide() would end
    // that run: the dialog, shown again below, would go with the completion
    // message and leave the main window blocked by a window no longer there.
    QWidget::setVisible(false);

    bool ok = false;
    QString fileFailure;
    const QString code = periodic && RadioButton2->isChecked() ? DBLookupComboBox1->KeyValue().toString() : QString();
    const int rows = OpenExportQuery(kind, code, tbExport, ExportFrom, ExportTo, -1);
    // Until now the gauge ran from 0 to 100 per cent of the query; from here it counts written
    // rows. At least 1, since a QProgressBar whose minimum and maximum are both 0 shows a busy
    // indicator.
    if (fmProgBar)
        fmProgBar->Gauge1->setMaximum(qMax(rows, 1));
    try {
        ok = WriteExportCsv(fileName);
    } catch (const std::exception &e) {
        // The file could not be made or written: told with the failure,
        // once the progress window is gone.
        fileFailure = DatabaseErrorText(e);
    }
    // Must come after the writing, which reads its rows straight from this query.
    tbExport->close();
    // Shown before the progress window goes, so that the other windows stay
    // held throughout.
    QWidget::setVisible(true);
    if (fmProgBar) {
        fmProgBar->hide();
        fmProgBar->setWindowModality(Qt::NonModal);
    }
    // Pairs with the wait cursor set above and comes before the messages, so that they appear with
    // the normal pointer.
    QApplication::restoreOverrideCursor();
    if (ok)
        Dialogs::messageDlg(QStringLiteral("ＣＳＶ出力を完了しました。"), Dialogs::MsgType::Information, Dialogs::mbOK);
    else
        Dialogs::messageDlg(QStringLiteral("ＣＳＶ出力に失敗しました。")
                + (fileFailure.isEmpty() ? QString() : QStringLiteral("\n") + fileFailure),
            Dialogs::MsgType::Warning, Dialogs::mbOK);
    AbortRequested = false;
}

// Writes the chosen columns of the open query in the user's order. Returns false when the query is
// not open or a row fails, but lets file errors through as exceptions so the caller can show their
// text.
bool TfmdbExport::WriteExportCsv(const QString &fileName)
{
    const bool later = BasicInfSource::Later();
    // Built for the same kind as SelectedColumns, as both follow ExportKind; the stored indexes
    // would otherwise pick the wrong formatting.
    const QList<ColumnDef> defs = columnDefs(ExportKind);
    // Created outside the try: a file that cannot be made is the caller's.
    CsvWriter writer(fileName);
    try {
        if (UseHeadersCheckBox->isChecked()) {
            QStringList headings;
            for (const TExportColumn &c : SelectedColumns)
                headings.append(c.heading);
            writer.writeRecord(headings);
        }
        // Thrown to reach the handler below, which closes the writer and returns false. The
        // database error itself has already been shown by OpenExportQuery.
        if (!tbExport->isActive())
            throw Exception(QStringLiteral("ＣＳＶ出力に失敗しました。"));
        int written = 0;
        for (tbExport->first(); !tbExport->eof(); tbExport->next()) {
            QStringList fields;
            for (const TExportColumn &c : SelectedColumns) {
                const ColumnDef def = defs.value(c.column);
                // The same index serves the query field and the definition, because exportSql
                // selects the columns in the order of columnDefs.
                fields.append(csvValue(tbExport->field(c.column)->value(), def.kind, later));
            }
            writer.writeRecord(fields);
            ++written;
            if (fmProgBar)
                fmProgBar->Gauge1->setValue(written);
        }
        // Closed inside the try so that an error in finishing the file is handled like one in
        // writing a row, before success is reported.
        writer.close();
        return true;
    } catch (const std::exception &e) {
        // A second error from closing is swallowed, so that the first one decides the result. Once
        // this inner handler has ended, the bare throw below passes on the original exception with
        // its own type.
        try {
            writer.close();
        } catch (const std::exception &) {
        }
        // A file that could not be written is the caller's to name.
        if (dynamic_cast<const EInOutError *>(&e))
            throw;
        return false;
    }
}
