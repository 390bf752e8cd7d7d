#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// The repair "修復／最適化": verifies and repairs every table of the table
// list and compacts the database, listing a result per table. Its first run
// closes the program's connection; the main window reconnects after it.
// Created and released for each use.
class TfmdbRepair : public QDialog
{
    Q_OBJECT

public:
    explicit TfmdbRepair(QWidget *parent = nullptr);

    QGroupBox *GroupBox1;
    QCheckBox *CheckBox1; // "データべースの修復"
    QLabel *Chk_TableNum; // tables checked
    QLabel *VerifyTableNum; // tables found damaged
    QLabel *RepairTableNum; // tables repaired
    QLabel *UnderUse; // tables in use
    QLabel *Panel3; // result of the repair
    QGroupBox *GroupBox2;
    QCheckBox *CheckBox2; // "データべースの最適化"
    QLabel *Chk_OptiTableNum;
    QLabel *UnderUse2;
    QLabel *Panel5; // result of the optimisation
    QPushButton *Button1; // "実行"
    QPushButton *Button3; // "閉じる"
    QTreeWidget *ListView1;

    void Button1Click();
    // The number of listed tables that are neither sound nor repaired
    // afterwards: damaged beyond repair, in use, missing, or not reached
    // after an error stopped the walk.
    int VerifyAndRepairTables();
    // True when every listed table was optimised.
    bool OptimizeTables();

private:
    // One result row: caption, table, information (empty table: a heading).
    QList<QStringList> m_rows;
    // Why tables of the last run were in use, naming the PCs that used the
    // database; told once the run is over.
    QString m_inUse;
    void fillListView();
};
