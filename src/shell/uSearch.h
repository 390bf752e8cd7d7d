#pragma once

#include <QDialog>

class DbQuery;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TPeriodPicker;
struct TPeriod;

// The employee search "社員検索": conditions on code, name, reading and the
// four classification lists; lists employees in service. Each caller creates
// it, shows it modally and, after OK, reads the current row of tbSearch
// (Code, Name) before releasing it.
class TfmSearch : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSearch(QWidget *parent = nullptr);
    ~TfmSearch() override;

    QLineEdit *LabeledEdit1; // "社員番号"
    QLineEdit *LabeledEdit2; // "社員名"
    QLineEdit *LabeledEdit3; // "フリガナ"
    QRadioButton *RadioButton1; // sort by code
    QRadioButton *RadioButton2; // by name
    QRadioButton *RadioButton3; // by reading
    QComboBox *ComboBox1; // "社員区分"
    QComboBox *ComboBox2; // "部門"
    QComboBox *ComboBox3; // "所属"
    QComboBox *ComboBox4; // "作業"
    QTreeWidget *DBLookupListBox1; // Code, Name, AffName
    DbQuery *tbSearch;
    QPushButton *OK_Btn;
    QPushButton *Button3; // "キャンセル"
    QPushButton *Button1; // "検索/絞込"
    QPushButton *Button4; // "項目クリア"

    void FormShow();
    void Button1Click();
    void Button4Click();
    void DBLookupListBox1DblClick();

    void FillWorkerCombo();
    void FillSectionCombo();
    void FillBelongCombo();
    void FillWorkPlaceCombo();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillResultList();
    void followSelection();
};

extern TfmSearch *fmSearch;

// Runs the search for a screen (modally, through RunScreenModal) and gives
// the code of the employee chosen; empty when cancelled or nothing was
// found. Errors are reported. The dialog is released before returning.
QString SearchEmployeeCode(QWidget *parent);

class QListWidget;

// The screens' employee search over their employee list: the item of the
// employee chosen is found by its code, since two employees may share a
// name. The item's index, or -1 when the search was cancelled, found nothing
// or the employee is not listed.
int SearchEmployeeItem(QWidget *parent, const QListWidget *employees);
// The same search, the item found then made the list's current one without
// its change signals (the caller loads the employee). False when no item was
// found.
bool SelectSearchedEmployee(QWidget *parent, QListWidget *employees);

// Makes row the list's current item without its change signals; a row
// outside the list is passed over.
void SelectListRowQuietly(QListWidget *list, int row);
// Puts the list back on the row its screen still shows after the screen
// refused to leave it, without change signals: at once, and again when the
// event that asked for the other row is done. A click tells of its new
// current row before it selects the row clicked; that row would stay
// highlighted while the screen shows another.
void ReturnListToRow(QListWidget *list, int row);
// The same for a screen of one employee's period: the list back on the row
// shown, the period picker back on the period shown (when one is).
void ReturnToShownEmployee(QListWidget *list, int row, TPeriodPicker *picker, const TPeriod &period);
