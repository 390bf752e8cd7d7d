#pragma once

#include "maintenance/uExpFldsDlg.h"

#include <QDate>
#include <QDialog>
#include <QString>

class DbQuery;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QStatusBar;
class TDataSource;
class TDBLookupComboBox;

// "エクスポート": writes one of four data sets (日次集計, 月集計, 従業員台帳,
// タイムカード) as a CSV file over a range of closing months, for all
// employees or one, with the columns and their order chosen in the column
// chooser. Created and released by the main window for each use.
class TfmdbExport : public QDialog
{
    Q_OBJECT

public:
    explicit TfmdbExport(QWidget *parent = nullptr);
    ~TfmdbExport() override;

    QComboBox *KoumokuComboBox;
    QComboBox *ComboBox2; // first closing month: year
    QComboBox *ComboBox3; // first closing month: month
    QComboBox *ComboBox4; // last closing month: year
    QComboBox *ComboBox5; // last closing month: month
    QRadioButton *RadioButton1; // "全従業員"
    QRadioButton *RadioButton2; // "指定従業員"
    TDBLookupComboBox *DBLookupComboBox1;
    QCheckBox *UseHeadersCheckBox;
    QPushButton *Button3; // "出力項目"
    QPushButton *Button1; // "CSV出力"
    QPushButton *Button2; // "閉じる"
    QStatusBar *StatusBar1;
    TDataSource *dsExpEmp;
    DbQuery *tbExport;

    QDate ExportFrom;
    QDate ExportTo;
    QString ExportKind;
    TExportColumns SelectedColumns;
    TExportColumns AvailableColumns;

    void FormShow();
    void KoumokuComboBoxSelect();
    void ComboBox2Select();
    void RadioButton1Click();
    void Button3Click();
    void Button1Click();
    bool tbExportQueryProgress(int percentDone);

    // Recomputes the period from the four combos; False (with a message, the
    // period kept) when a typed year or month is no valid month.
    bool UpdateExportPeriod();
    void LoadExportColumns();
    // Writes the data set's SQL into query, opens it and returns its record
    // count; 0 after an error, which has been shown. rowLimit -1: all rows.
    int OpenExportQuery(const QString &kind, const QString &code, DbQuery *query, const QDate &from,
        const QDate &to, int rowLimit);
    // Writes the open query's rows as CSV; True on success.
    bool WriteExportCsv(const QString &fileName);

    // The columns of a data set, in query order, with the headings of the
    // current allowance names.
    static TExportColumns exportColumns(const QString &kind);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString exportLabel() const;
};
