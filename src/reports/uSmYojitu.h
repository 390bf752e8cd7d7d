#pragma once

#include "core/CalcTypes.h"
#include "core/WinColors.h"
#include "shell/HostedScreens.h"

#include <QDate>
#include <QFont>
#include <QHash>
#include <QString>
#include <QWidget>

#include <exception>
#include <memory>
#include <vector>

class DbDataSet;
class DbQuery;
class QCheckBox;
class QComboBox;
class QChartView;
class QPainter;
class QTabWidget;
class QToolButton;
class TPeriodPicker;
class TStrGridEx;

// The figures of one matrix cell: planned, actual and their difference, as
// hours (or counts of days and people) and as wages.
struct TObjYojitu
{
    double TotalTime = 0;
    double KTotalTime = 0;
    double TSai = 0;
    double Wages = 0;
    double KWages = 0;
    double WSai = 0;
};

// The read-only screen "予実表": planned against actual hours and wages of
// one closing period, per day for one employee (tab 0) or for a section and
// belong (tab 1), each with two charts, and as a staff-by-day matrix (tab 2).
// Created once and kept; every show rebuilds its set-up and reloads the
// active tab, the other tabs load when they are next activated.
class TfmSmYojitu : public QWidget, public TfmSmYojituService
{
    Q_OBJECT

public:
    enum : int { TabEmployee = 0, TabGroup = 1, TabMatrix = 2 };

    // The staff matrix: hidden columns of an employee row.
    enum : int {
        ColSex = 50,
        ColCode = 51,
        ColSectionColor = 52,
        ColBelongColor1 = 54,
        ColBelongColor2 = 55,
        ColWorkColor1 = 56,
        ColWorkColor2 = 57,
    };
    // Cells of the matrix from row 3 down, columns 0 to this one, carry figures.
    static constexpr int MatrixObjectCols = 36;
    static constexpr int MatrixFixedRows = 5;

    explicit TfmSmYojitu(QWidget *owner = nullptr);
    ~TfmSmYojitu() override;

    // TfmSmYojituService
    QWidget *form() override { return this; }
    int activePage() const override;
    // Selects the tab without loading it; RefreshActivePage loads.
    void setActivePage(int tab) override;
    void RefreshActivePage() override;

    // Components.
    QTabWidget *PageControl1;
    // Tab 0 "社員別日次表".
    TPeriodPicker *DateTimePicker1;
    QComboBox *ComboBox1; // employees
    QToolButton *SpeedButton9; // employee search
    QCheckBox *CheckBox1; // "グラフ表示"
    QWidget *Panel110; // the grid and the chart panel
    QWidget *Panel108; // the chart panel
    QChartView *DBChart1;
    QChartView *DBChart2;
    TStrGridEx *StrGridEx1;
    DbQuery *tbEmpYojitu;
    // Tab 1 "グループ別日次表".
    TPeriodPicker *DateTimePicker2;
    QComboBox *ComboBox2; // sections
    QComboBox *ComboBox3; // belongs
    QCheckBox *CheckBox2;
    QWidget *Panel8;
    QWidget *Panel9;
    QChartView *DBChart3;
    QChartView *DBChart4;
    TStrGridEx *StrGridEx2;
    DbQuery *tbGroupYojitu;
    // Tab 2 "時間賃金月間表".
    TPeriodPicker *DateTimePicker3;
    QComboBox *ComboBox4; // sections
    QComboBox *ComboBox5; // "時間" or "賃金"
    TStrGridEx *StrGridEx3;
    DbQuery *tbStaff;
    DbQuery *tbTimeYojitu;

    bool BuildScreen();
    bool ReloadActivePage();
    void LoadEmployeeDays();
    void LoadGroupDays();
    void LoadStaffMatrix();
    // Each returns its row count, 0 after an error (reported).
    int OpenEmployeeDaysQuery(const QString &code, DbQuery &query, const QDate &to, const QDate &from);
    int OpenGroupDaysQuery(
        const QString &section, const QString &belong, DbQuery &query, const QDate &to, const QDate &from);
    int CopyPeriodToMemory(const QString &section, DbQuery &target, const QDate &to, const QDate &from);
    void FillMatrixHolidays();
    void ArrangeCharts();

    // Handlers (each does nothing while the program is busy).
    void SpeedButton9Click();
    void ChartBoxClick(int tab);
    void ComboBox5Change();
    void PageControl1Change(int index);
    // Lists in the employee box the staff who work in the month shown.
    void ListStaffOfPeriod();
    void PeriodChanged(int tab);

    // The figures of a matrix cell; null where the load left none.
    TObjYojitu *matrixCell(int col, int row) const;
    // True while the matrix shows wages ("賃金").
    bool matrixShowsWages() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:

    // Shared by the daily tabs and the matrix.
    static bool isAbort(const std::exception &e);
    static QFont pixelFont(const char *family, int pixels);
    // The colour of a difference: the settings' excess colour above 0, lack
    // colour below, black at 0.
    static TColor differenceColor(long double value);
    static void setPanel(int index, const QString &text);

    void buildForm();
    QWidget *buildDaysTab(int tab);
    QWidget *buildMatrixTab();
    void applyColors();
    void setUpDaysGrid(TStrGridEx *grid);
    void setUpMatrix();
    void fillDaysGrid(int tab, TStrGridEx *grid, DbQuery *query, int rows);
    void clearDaysTab(int tab);
    void fillCharts(int tab, DbQuery *query, int rows);
    void drawDaysCell(int tab, TStrGridEx *grid, QPainter &p, int col, int row, const QRect &rect);
    void drawMatrixCell(QPainter &p, int col, int row, const QRect &rect);
    void freeMatrixObjects();
    void showMatrixEmpty();
    void setPeriodText(int tab, const QString &text);
    void reloadTab(int tab);

    int m_shownPage = 0;
    int m_staffSort = 1;
    // The matrix figures; the grid cells only point at them.
    std::vector<std::unique_ptr<TObjYojitu>> m_matrixObjects;
};
