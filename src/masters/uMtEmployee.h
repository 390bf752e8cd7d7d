#pragma once

#include "core/ListStamps.h"
#include "core/services/MasterServices.h"

#include <QDate>
#include <QImage>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class DbDataSet;
class DbQuery;
class DbTable;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolBar;
class TDataSource;
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TDBGridEx;
class TDBMemo;
class TDBRadioGroup;
class TLabelBtn;
class TStrGridEx;

// The employee ledger "従業員台帳": the list of employees (Employee1) and one
// employee's personal data and wage history (Employee2). The employee query
// is edited live: its state (browse, edit, insert) is the screen's edit
// state, shown in status panel 5, and the wage grid belongs to the record's
// edit (rebuilt on every record change and cancel, written whole on every
// save). GUI thread only.
class TfmMtEmployee : public QWidget, public TfmMtEmployeeService
{
    Q_OBJECT

public:
    explicit TfmMtEmployee(QWidget *parent = nullptr);
    ~TfmMtEmployee() override;

    // TfmMtEmployeeService
    QWidget *form() override { return this; }
    bool SaveEmployee() override;
    void CancelEdits() override;
    bool PrintEmployeeList() override;
    bool PrintEmployeeLedger() override;

    // --- Components (objectName = member name).
    DbQuery *tbEmployee;
    DbQuery *tbPaySalary;
    TDataSource *dsEmployee;
    QTabWidget *PageControl1; // 0 "一覧表", 1 "明細"
    QTabWidget *PageControl2; // 0 "従業員", 1 "賃金"
    QComboBox *ComboBox1; // order
    QCheckBox *CheckBox1; // "退職者非表示"
    TDBGridEx *DBGridEx1;
    QToolBar *ActionToolBar1;
    QAction *eAddcopy, *eInsert, *eDelete, *eFirst, *ePrior, *eNext, *eLast, *eSearch;
    QFrame *NewCopyLabel;
    QLabel *Image1;
    QPushButton *Button1; // "読込"
    QPushButton *Button2; // "クリア"
    TLabelBtn *LabelBtn1; // "UID　クリア"
    TLabelBtn *LabelBtn2; // "パスワード"
    QWidget *EmpBasePanel;
    TDBEdit *DBEdit1, *DBEdit20, *DBEdit21, *DBEdit7, *DBEdit2, *DBEdit13, *DBEdit14, *DBEdit15, *DBEdit16, *DBEdit23,
        *DBEdit18, *DBEdit22, *DBEdit17, *DBEdit19;
    TDBComboBox *DBComboBox4, *DBComboBox2, *DBComboBox8, *DBComboBox5, *DBComboBox6, *DBComboBox7, *DBComboBox1,
        *DBComboBox3;
    QDateEdit *DateTimePicker2, *DateTimePicker3, *DateTimePicker4;
    TDBRadioGroup *DBRadioGroup1;
    TDBCheckBox *DBCheckBox1;
    TDBMemo *DBMemo1;
    // Wage tab.
    QRadioButton *RadioButton1; // "平日賃金"
    QRadioButton *RadioButton2; // "休日賃金"
    TStrGridEx *SalaryGrid;
    TStrGridEx *PayKansanGrid;
    QPushButton *SpeedButton1, *SpeedButton2; // "代入"
    QAction *ePayInsert, *ePayClear;

    QString ZipOnEnter;
    QString CellTextBeforeEdit;

    // --- Operations.
    bool PrepareScreen();
    bool OpenEmployeeList();
    void ApplySettings();
    void ReloadEmployees();
    void ReopenEmployees(int order);
    void ApplyRetiredFilter();
    void AdjustLayout();
    void UpdateNavigation();
    QString RecordPositionText() const;
    void ShowDatesAndPhoto();
    bool ConfirmPendingEdits();
    bool DeleteEmployee();
    bool DeleteEmployeeCascade(const QString &code);
    // Before a save that gives a retired employee a 退職日: a day with
    // punches after it refuses the save (False, with the day named); wished
    // shifts, plans and time cards after it are counted, and removeAfter is
    // set when the user agrees to remove them with the save. False also for
    // an error (reported).
    bool askRemovalAfterRetirement(const QString &code, bool &removeAfter);
    // Inside the save's transaction: the rows after the 退職日 go, under the
    // edit locks of their tables (the returned lock table holds them until
    // the commit). Throws TableInUseError's refusal while another PC edits one.
    std::unique_ptr<DbTable> removeRowsAfterLeaving(const QString &code);
    // Whether the save changes the 在籍区分 or the 退職日 of a stored
    // employee, and with them the days every screen offers for her: the
    // save then stamps the locks of the tables of her days (as a removal of
    // her rows after the 退職日 does), so that a screen open on another PC
    // meets the change at its next edit, and is refused while one edits them.
    bool employedDaysChange() const;
    // After rows of employees were removed: the data module's tables read
    // again and the open views redrawn.
    void refreshRowsOfEmployees(const QList<DbTable *> &tables);
    // A removal refused by an edit lock (another PC holds it, or saved since
    // its row was read) or by another error, told to the user.
    void reportRefusedRemoval(const std::exception &e);
    void LoadWageGrid();
    void LoadPayConversion();
    void CalcPayConversion();
    void SwitchWageView();
    void StoreShownWageView();

    // --- Handlers.
    void FormShow();
    void ComboBox1Select();
    void CheckBox1Click();
    void eAddcopyExecute();
    void eInsertExecute();
    void eDeleteExecute();
    void eFirstExecute(int tag);
    void eSearchExecute();
    void Button1Click();
    void Button2Click();
    void DBRadioGroup1Change();
    void DateTimePickerChange(QDateEdit *picker);
    void DBEdit13Enter();
    void DBEdit13Exit();
    void LabelBtn1MouseUp();
    void LabelBtn2Click();
    void ePayInsertExecute();
    void ePayClearExecute();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void RadioButton1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Reads the given lists (of sections, belongs, work posts, employment
    // classes) again into their boxes, each box keeping the text it shows.
    void FillListBoxes(const QStringList &tables);
    // The stamps of those lists, as last read.
    TListStamps m_listStamps {{QStringLiteral("clsSection"), QStringLiteral("clsBelong"),
        QStringLiteral("clsWorkplace"), QStringLiteral("clsWorker")}};
    void buildList(QWidget *page);
    void buildDetail(QWidget *page);
    void buildWageTab(QWidget *page);
    void dsEmployeeStateChange();
    void dsEmployeeDataChange();
    void tbEmployeeNewRecord(bool copy);
    void tbEmployeeEditError(const std::exception &error);
    void tbEmployeeAfterCancel();
    void showPhoto(const QByteArray &bytes);
    bool putIntoEdit(); // false when the edit was refused (reported)
    void setPickerDate(QDateEdit *picker, const QDate &date);
    void setLeavingPickerShown(bool shown);
    void writeWageRows(int employeeId, const QString &code);
    void listCellColors(int row, int column, bool selected, struct TDBGridCellColors &colors);
    QString fieldText(const QString &name) const;

    bool m_loadingPickers = false;
    bool m_saving = false;
    bool m_basicFixwage = false;
    bool m_basicHoliPrem = false;
    QString m_basicPassword;
    bool m_holidayView = false; // the wage grid shows the holiday rates
    int m_wageGridLoads = 0; // counts the loads of the wage grid from the stored rows
};

// The screen global; null until created.
extern TfmMtEmployee *fmMtEmployeeForm;
