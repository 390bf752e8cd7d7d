/*
 * Lets the user find an employee in service and hands the chosen code back to the caller.
 * SearchEmployeeCode runs a fresh dialog; showing it fills the condition lists, and Button1Click
 * turns the filled-in conditions into a query whose rows fillResultList copies into the tree. The
 * query's current record is the state that counts: followSelection keeps it on the selected tree
 * row, and the code is read from it after OK. The remaining functions find that code in a caller's
 * employee list and move the list's current row without emitting its signals.
 */
#include "shell/uSearch.h"

#include "controls/PeriodPicker.h"
#include "core/CalcTypes.h"
#include "core/ErrorReporter.h"
#include "core/Lookups.h"
#include "core/udm1.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

TfmSearch *fmSearch = nullptr;

namespace {

// The text of a LIKE pattern that finds `text` anywhere, with the pattern's
// own characters taken literally (escape character "\").
QString containsPattern(const QString &text)
{
    QString escaped = text;
    // The backslash must be doubled first, or the ones added before % and _ would be doubled as
    // well. For example, 5%_a becomes %5\%\_a%.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Refills the list with the Name of each record, in the table's order. A null table leaves it
// empty; a closed one is opened and stays open, with its cursor at the end.
void fillNames(QComboBox *combo, DbTable *table)
{
    combo->clear();
    if (!table)
        return;
    if (!table->isActive())
        table->open();
    table->first();
    while (!table->eof()) {
        combo->addItem(table->fieldByName(QStringLiteral("Name"))->asString());
        table->next();
    }
    // A combo box selects the first item added to it; -1 undoes that, so the current text is empty
    // and the list adds no condition to the search.
    combo->setCurrentIndex(-1);
}

QComboBox *makeCombo(const char *name, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMaxVisibleItems(30);
    return c;
}

} // namespace

TfmSearch::TfmSearch(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSearch"));
    setWindowTitle(QStringLiteral("社員検索"));

    auto *conditions = new QGroupBox(QStringLiteral("絞込条件"), this);
    conditions->setObjectName(QStringLiteral("GroupBox1"));
    LabeledEdit1 = new QLineEdit(conditions);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    LabeledEdit2 = new QLineEdit(conditions);
    LabeledEdit2->setObjectName(QStringLiteral("LabeledEdit2"));
    LabeledEdit3 = new QLineEdit(conditions);
    LabeledEdit3->setObjectName(QStringLiteral("LabeledEdit3"));
    // The three sort buttons share one parent, which makes them mutually exclusive; employee
    // number is the initial order.
    RadioButton1 = new QRadioButton(conditions);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(conditions);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3 = new QRadioButton(conditions);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    ComboBox1 = makeCombo("ComboBox1", conditions);
    ComboBox2 = makeCombo("ComboBox2", conditions);
    ComboBox3 = makeCombo("ComboBox3", conditions);
    ComboBox4 = makeCombo("ComboBox4", conditions);

    auto *grid = new QGridLayout(conditions);
    grid->addWidget(new QLabel(QStringLiteral("ｿｰﾄ"), conditions), 0, 2);
    const struct
    {
        const char *caption;
        QLineEdit *edit;
        QRadioButton *sort;
    } edits[] = {{"社員番号", LabeledEdit1, RadioButton1}, {"社員名", LabeledEdit2, RadioButton2},
        {"フリガナ", LabeledEdit3, RadioButton3}};
    // Row 0 holds only the sort heading. The counter runs on through both loops: the edits take
    // rows 1 to 3, the lists rows 4 to 7.
    int row = 1;
    for (const auto &e : edits) {
        grid->addWidget(new QLabel(QString::fromUtf8(e.caption), conditions), row, 0);
        grid->addWidget(e.edit, row, 1);
        grid->addWidget(e.sort, row, 2);
        ++row;
    }
    const struct
    {
        const char *caption;
        QComboBox *combo;
    } lists[] = {{"社員区分", ComboBox1}, {"部門", ComboBox2}, {"所属", ComboBox3}, {"作業", ComboBox4}};
    for (const auto &l : lists) {
        grid->addWidget(new QLabel(QString::fromUtf8(l.caption), conditions), row, 0);
        grid->addWidget(l.combo, row, 1);
        ++row;
    }

    Button1 = new QPushButton(QStringLiteral("検索/絞込"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button4 = new QPushButton(QStringLiteral("項目クリア"), this);
    Button4->setObjectName(QStringLiteral("Button4"));

    DBLookupListBox1 = new QTreeWidget(this);
    DBLookupListBox1->setObjectName(QStringLiteral("DBLookupListBox1"));
    DBLookupListBox1->setRootIsDecorated(false);
    DBLookupListBox1->setHeaderHidden(true);
    DBLookupListBox1->setColumnCount(3);
    DBLookupListBox1->setMinimumHeight(180);

    OK_Btn = new QPushButton(QStringLiteral("OK"), this);
    OK_Btn->setObjectName(QStringLiteral("OK_Btn"));
    OK_Btn->setDefault(true);
    Button3 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button3->setObjectName(QStringLiteral("Button3"));

    auto *searchButtons = new QHBoxLayout;
    searchButtons->addWidget(Button1);
    searchButtons->addWidget(Button4);
    searchButtons->addStretch();
    auto *closeButtons = new QHBoxLayout;
    closeButtons->addStretch();
    closeButtons->addWidget(OK_Btn);
    closeButtons->addWidget(Button3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(conditions);
    layout->addLayout(searchButtons);
    layout->addWidget(DBLookupListBox1, 1);
    layout->addLayout(closeButtons);

    // Owned by the dialog and destroyed with it, so results must be read before the dialog is
    // deleted.
    tbSearch = new DbQuery(dm1 ? dm1->dbDatabase1 : nullptr, this);
    tbSearch->setObjectName(QStringLiteral("tbSearch"));

    connect(Button1, &QPushButton::clicked, this, &TfmSearch::Button1Click);
    connect(Button4, &QPushButton::clicked, this, &TfmSearch::Button4Click);
    connect(OK_Btn, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBLookupListBox1, &QTreeWidget::itemDoubleClicked, this, [this] { DBLookupListBox1DblClick(); });
    connect(DBLookupListBox1, &QTreeWidget::currentItemChanged, this, [this] { followSelection(); });
}

TfmSearch::~TfmSearch()
{
    if (fmSearch == this)
        fmSearch = nullptr;
}

// Each show event reads the four lists again and clears what was chosen in them; the edits keep
// their text.
void TfmSearch::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfmSearch::FormShow()
{
    // A list that fails keeps what it got so far; the others still fill.
    FillWorkerCombo();
    FillSectionCombo();
    FillBelongCombo();
    FillWorkPlaceCombo();
}

// The four lists offer names, not keys: Button1Click compares the chosen text directly with
// Employee1's Employ, SecName, AffName and WorkName columns.
void TfmSearch::FillWorkerCombo()
{
    try {
        fillNames(ComboBox1, dm1 ? dm1->tbEmpClass : nullptr);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

void TfmSearch::FillSectionCombo()
{
    try {
        fillNames(ComboBox2, dm1 ? dm1->tbSection : nullptr);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

void TfmSearch::FillBelongCombo()
{
    try {
        fillNames(ComboBox3, dm1 ? dm1->tbBelong : nullptr);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

void TfmSearch::FillWorkPlaceCombo()
{
    try {
        fillNames(ComboBox4, dm1 ? dm1->tbWorkPost : nullptr);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

// Runs the search with the conditions that are filled in, all joined by AND; with none, it lists
// everyone in service. An error is shown, and the list is then refilled from whatever state the
// query is in.
void TfmSearch::Button1Click()
{
    // Override cursors stack, so this one needs the matching restore at the end. Database errors
    // are caught on the way, so that line is still reached.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        tbSearch->close();
        tbSearch->clearSql();
        // The order matters: fillResultList shows the first three columns by position.
        // SearchEmployeeCode reads Code by name.
        tbSearch->add(QStringLiteral("SELECT Code, Name, AffName, Furigana, WorkName"));
        tbSearch->add(QStringLiteral("FROM Employee1"));
        // This condition is always present, which is why each optional line can simply start with
        // AND.
        tbSearch->add(QStringLiteral("WHERE RetiCls='在職'"));
        QList<QPair<QString, QString>> params;
        // Adds the SQL line now and keeps the value for later, since the parameters are bound once
        // the statement is complete. Code 12 and name abc give two AND lines and the pairs Code/12
        // and Name/%abc%.
        auto condition = [&](const QString &line, const QString &param, const QString &value) {
            tbSearch->add(line);
            params.append({param, value});
        };
        // The number must match in full, while the two name fields below match any part.
        if (!LabeledEdit1->text().isEmpty())
            condition(QStringLiteral("AND Code=:Code"), QStringLiteral("Code"), LabeledEdit1->text());
        // Names are parameters too: a quote in a name is found, not an error.
        if (!LabeledEdit2->text().isEmpty())
            condition(QStringLiteral("AND Name LIKE :Name ESCAPE '\\'"), QStringLiteral("Name"),
                containsPattern(LabeledEdit2->text()));
        if (!LabeledEdit3->text().isEmpty())
            condition(QStringLiteral("AND Furigana LIKE :Furigana ESCAPE '\\'"), QStringLiteral("Furigana"),
                containsPattern(LabeledEdit3->text()));
        if (!ComboBox1->currentText().isEmpty())
            condition(QStringLiteral("AND Employ=:Employ"), QStringLiteral("Employ"), ComboBox1->currentText());
        if (!ComboBox2->currentText().isEmpty())
            condition(QStringLiteral("AND SecName=:SecName"), QStringLiteral("SecName"), ComboBox2->currentText());
        if (!ComboBox3->currentText().isEmpty())
            condition(QStringLiteral("AND AffName=:AffName"), QStringLiteral("AffName"), ComboBox3->currentText());
        if (!ComboBox4->currentText().isEmpty())
            condition(QStringLiteral("AND WorkName=:WorkName"), QStringLiteral("WorkName"), ComboBox4->currentText());
        // The sort clause has to follow the last condition.
        if (RadioButton1->isChecked())
            tbSearch->add(QStringLiteral("ORDER BY Code"));
        else if (RadioButton2->isChecked())
            tbSearch->add(QStringLiteral("ORDER BY Name"));
        else if (RadioButton3->isChecked())
            tbSearch->add(QStringLiteral("ORDER BY Furigana"));
        for (const auto &p : params)
            tbSearch->paramByName(p.first).setAsString(p.second);
        tbSearch->open();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    fillResultList();
    DBLookupListBox1->setFocus();
    QApplication::restoreOverrideCursor();
}

// Rebuilds the tree from the query, one item per record in record order; followSelection relies on
// that match. An inactive query leaves the tree empty.
void TfmSearch::fillResultList()
{
    // Clearing the tree and setting its current item would otherwise call followSelection and move
    // the query's record during the rebuild.
    const QSignalBlocker block(DBLookupListBox1);
    DBLookupListBox1->clear();
    if (!tbSearch->isActive())
        return;
    try {
        for (int row = 0; row < tbSearch->recordCount(); ++row) {
            auto *item = new QTreeWidgetItem(DBLookupListBox1);
            for (int column = 0; column < 3; ++column)
                item->setText(column, tbSearch->valueAt(row, column).toString());
        }
        if (DBLookupListBox1->topLevelItemCount() > 0) {
            // With signals blocked, followSelection does not hear of this selection, so the query
            // is put on its first record by hand. OK right after a search therefore returns the
            // first match.
            DBLookupListBox1->setCurrentItem(DBLookupListBox1->topLevelItem(0));
            tbSearch->first();
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    for (int column = 0; column < 3; ++column)
        DBLookupListBox1->resizeColumnToContents(column);
}

// Moves the query to the record behind the selected row. Tree rows count from 0 and records from
// 1, so row 2 is record 3. Without a current item the index is -1 and nothing moves.
void TfmSearch::followSelection()
{
    const int row = DBLookupListBox1->indexOfTopLevelItem(DBLookupListBox1->currentItem());
    if (row < 0 || !tbSearch->isActive())
        return;
    try {
        tbSearch->setRecNo(row + 1);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

// Empties the conditions only: the sort order, the query and the listed results stay until the
// next search.
void TfmSearch::Button4Click()
{
    LabeledEdit1->clear();
    LabeledEdit2->clear();
    LabeledEdit3->clear();
    for (QComboBox *c : {ComboBox1, ComboBox2, ComboBox3, ComboBox4})
        c->setCurrentIndex(-1);
}

// Acts like OK; the first click has already made the row current, and so moved the query to it.
void TfmSearch::DBLookupListBox1DblClick()
{
    accept();
}

// Returns the code of the record the query stands on after OK. The result is empty after a cancel,
// when no search was run, when nothing matched or when reading failed.
QString SearchEmployeeCode(QWidget *parent)
{
    auto *search = new TfmSearch(parent);
    fmSearch = search;
    QString code;
    try {
        // OK can be pressed before any search, so the query must be active and hold a record
        // before the field is read.
        if (RunScreenModal(search) == QDialog::Accepted && search->tbSearch->isActive() && !search->tbSearch->isEmpty())
            code = search->tbSearch->fieldByName(QStringLiteral("Code"))->asString();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    // The pointer is valid only while the dialog runs; the code was copied out before the dialog
    // and its query are deleted.
    fmSearch = nullptr;
    delete search;
    return code;
}

// Gives the row of the first list entry with the chosen code. -1 stands both for no choice and for
// an employee who is not in this list; callers cannot tell the two apart.
int SearchEmployeeItem(QWidget *parent, const QListWidget *employees)
{
    const QString code = SearchEmployeeCode(parent);
    if (code.isEmpty() || !employees)
        return -1;
    for (int i = 0; i < employees->count(); ++i) {
        const TMyObj *obj = listObject(employees, i);
        if (obj && obj->Code == code)
            return i;
    }
    return -1;
}

// Returns true only if the employee was found in the list. The row changes without a signal, so a
// caller that shows the employee's data must load it itself.
bool SelectSearchedEmployee(QWidget *parent, QListWidget *employees)
{
    const int found = SearchEmployeeItem(parent, employees);
    if (found < 0)
        return false;
    SelectListRowQuietly(employees, found);
    return true;
}

// A row outside the list changes nothing; in particular, -1 does not clear the current row.
void SelectListRowQuietly(QListWidget *list, int row)
{
    if (!list || row < 0 || row >= list->count())
        return;
    const QSignalBlocker quiet(list);
    list->setCurrentRow(row);
}

// Sets the row at once and queues a second pass for when control returns to the event loop. The
// timer is bound to the list, so the pass is dropped if the list is destroyed first.
void ReturnListToRow(QListWidget *list, int row)
{
    SelectListRowQuietly(list, row);
    // Later only the highlight follows the current row: by then the screen
    // may have moved on to another row of its own.
    QTimer::singleShot(0, list, [list] {
        // Setting the current item again selects it anew, which brings a strayed highlight back
        // without telling the screen.
        const QSignalBlocker quiet(list);
        if (QListWidgetItem *current = list->currentItem())
            list->setCurrentItem(current);
    });
}

// Puts both list and picker back on what the screen shows. A period without a valid Label leaves
// the picker's date alone.
void ReturnToShownEmployee(QListWidget *list, int row, TPeriodPicker *picker, const TPeriod &period)
{
    ReturnListToRow(list, row);
    if (period.Label.isValid())
        picker->setDate(period.Label);
}
