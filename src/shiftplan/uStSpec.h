#pragma once

#include "shell/HostedScreens.h"
#include "shiftplan/StSpecRow.h"

#include <QDate>
#include <QWidget>

class DbDataSet;
class DbQuery;
class DbTable;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;
class TDispanel;
class TLabelBtn;
class TSpecDaysPicker;
class TSpecUpDown;
class TStrGridEx;

// The planned-shift screen "予定シフト": the shifts of table scheSpec per
// day (one row per active employee), per person (one row per day of a pay
// period) or per month. The main window creates it once and keeps it while
// other screens are shown; it rebuilds its layout and look-ups and reloads
// its view whenever it is shown with its freshness flag cleared.
//
// The members are spread over units of their own:
//   uStSpec.cpp         frame: creation, showing, views, navigation, filters,
//                       palettes, edit state, settings
//   StSpecLoaders.cpp   look-ups and the daily and per-person loaders
//   StSpecLayout.cpp    grid layout, panel widths and the colour theme
//   StSpecChart.cpp     the staff chart under the time bar
//   StSpecTotals.cpp    totals, man-hour figures and group layout
//   StSpecCommands.cpp  tool-bar commands, saving and cancelling
//   StSpecMonth.cpp     the monthly view's data, totals and clipboard
// GUI thread only.
class TfmStSpec : public QWidget, public TfmStSpecService
{
    Q_OBJECT

public:
    explicit TfmStSpec(QWidget *owner = nullptr);
    ~TfmStSpec() override;

    // --- TfmStSpecService
    QWidget *form() override { return this; }
    int ViewMode() const override { return m_viewMode; }
    bool SaveShifts() override;
    void CancelEdits() override;
    void ChangeCellWidth(int mode) override;
    void PasteWishes() override;
    void RegisterRegularSchedule() override;
    void PasteRegularSchedule() override;
    void PasteRegularScheduleToPeriod() override;
    void SortInitialOrder() override;
    void SortByPlannedTime() override;
    void SortByWishedTime() override;
    void RecalcAllRows() override;
    void UndoSelection() override;
    void ClearSelection() override;
    void CopySelection() override;
    void PasteSelection() override;
    void ChoosePatternForRow() override;
    void CycleHopeLineWidth() override;
    void CycleJituLineWidth() override;

    // --- What the other screens set before showing this one.
    // The day the daily view shows.
    QDate ShownDate() const override { return m_shownDate; }
    void setShownDate(const QDate &date) override { m_shownDate = date; }
    // Makes the row of an employee (daily view) or of a day of an employee
    // (per-person view, after loading that employee) current. The view is
    // the one stored in [Display] "Spec View".
    void JumpToEmployeeDay(const QString &code, const QDate &date) override;

    // 1 read-only ("参照"), 3 editable, 6 no rows (until UpdateEditState).
    int EditState() const { return m_editState; }
    // The day the rows of the daily view belong to: the picker's date when
    // they were loaded. Every row operation of the daily view uses it.
    QDate LoadedDate() const { return m_loadedDate; }
    // The screen's entry of the period texts: "first～last".
    QString PeriodText() const;
    // The row object of a row of the daily and per-person views, or nullptr.
    TMyData *rowData(int row) const;

    int HopeLineWidth = 2;
    int JituLineWidth = 2;
    int ScrollBarAllowance = 17;

    // --- Frame.
    bool PrepareScreen();
    bool ReloadView();
    void SaveSettings();
    void InitializeLayout();
    void BuildViewLayout();
    void FillTimeClassRow(TStrGridEx *grid);
    void BuildWorkPalette();
    void LoadWorkCombo();
    void ShowDayCalendarInfo();
    void UpdateEditState();

    // --- Loaders.
    bool LoadLookups();
    bool LoadCurrentView();
    bool LoadDailyRows();
    void FillStaffRows();
    void FillDailyRows();
    int CopyDayPlanToMemory(const QString &section, DbQuery &query, const QDate &date);
    int CopyDayCardsToMemory(const QString &section, DbQuery &query, const QDate &date);
    void OpenAnalysisQuery(DbQuery &query, const QDate &shownDate, const QDate &periodEnd, const QDate &periodStart);
    void CalcRowSummaryColumns(int row);
    bool LoadPersonalRows();
    void RefreshDailyRows();
    void LoadManHourGrid();
    void FillPatternGrid();
    void CopyPatternsToMemory(DbTable &localPatterns);

    // --- Layout and theme.
    void SetupDayGridColors();
    void SetupDayGrids();
    void ApplyColumnSetWidths();
    void ArrangePanels();
    void ApplyBorderColor();
    void ApplyTabSetColors();
    void SetupMonthView();

    // --- Staff chart.
    void BuildStaffChart();
    void UpdateStaffChart();

    // --- Totals and man-hour figures (filled by the totals unit).
    void RecalcTotals();
    void LoadStandardStaffing();
    void UpdateHourlyTotals();
    void CalcHourlyPlannedTotals();
    void CalcManHourFigures();
    void LoadManHourForecast();
    void LoadWorkColors();
    void LoadBelongColors();
    void BuildGroupTotalsLayout();

    // --- Monthly view (filled by the monthly unit).
    bool LoadMonthGrid();
    void CalcMonthWorkTotals();
    void ArrangeMonthTotalsPanels();
    void CreateCalcCacheTable();
    void CreateMonthClipboardTable();
    void FreeMonthCells();

    // --- Handlers of the date bar, views, filters and options.
    void Label2Click();
    void SpecDaysPickerCloseUp();
    void SpecDaysPickerEnter();
    void SpecDaysPickerKeyUp(int key);
    void UpDown11Click(bool forward);
    void UpDown11MouseUp(Qt::KeyboardModifiers modifiers);
    void LabelBtn1Click();
    void RadioButton1Click(QRadioButton *sender);
    void EmpItemSelect();
    void SectionItemSelect();
    void WSchItemSelect();
    void WorkItemSelect();
    void Btn_ShiftClick();
    void PositionNumClick();
    void GraphChkClick();
    void VisitorClick();
    void Dispanel1Click();

    // --- Components (objectName = member name).
    QLabel *Label2;
    TSpecDaysPicker *SpecDaysPicker;
    TSpecUpDown *UpDown11;
    TLabelBtn *LabelBtn1;
    QWidget *BumonPanel;
    QComboBox *EmpItem;
    QToolBar *ToolBar1;
    QAction *eSearch, *eHopeCopy, *eSpecCopy, *eSpecPast, *eSpecPast2, *eSort01, *eSort03, *eSort05, *eCalc, *eLockPage;
    QToolButton *Btn_Shift, *Btn_Kin, *Btn_Memo, *Btn_Bun;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3;
    QCheckBox *PositionNum, *GraphChk, *Visitor;
    QLabel *Label12;
    QLabel *ShiftMemo;
    QCheckBox *MonthEditCheck, *WorktotalCheck, *CellLock;

    TDispanel *Dispanel1;
    QLabel *Image2, *Image3;
    QWidget *Panel5;
    QComboBox *SectionItem, *BelongItem, *WSchItem, *WorkItem;
    QWidget *WorkSelectPanel;
    TDispanel *Dispanel2;
    TStrGridEx *WorkBtnPanel;
    QWidget *PatternPanel;
    TDispanel *Dispanel3;
    TStrGridEx *tbPatternGrid;

    QWidget *BaseCPanel;
    QWidget *TopPanel, *TLPanel, *CCPanel, *TRPanel;
    TStrGridEx *NinjiGrid0, *NinjiGrid1, *NinjiGrid2, *NinjiGrid3;
    QWidget *LPanel, *CPanel, *RPanel;
    TStrGridEx *CaptionGrid1, *EditGrid1, *workGrid1, *totalGrid1;
    QWidget *PaintPanel1;
    QLabel *Label1;
    QTabBar *TabSet1;
    TStrGridEx *CaptionGrid2, *TimebarGrid2, *EditGrid2, *workGrid2, *totalGrid2;
    QWidget *PaintPanel2;
    QLabel *ChartMessage; // the text PaintPanel2 shows instead of the chart
    TStrGridEx *StrGridEx1;
    TStrGridEx *CaptionGrid3, *EditGrid3, *workGrid3, *totalGrid3;
    QWidget *PaintPanel3;
    QCheckBox *CheckBox1, *CheckBox2;

    QWidget *MonthCPanel;
    TStrGridEx *MonthGrid;
    QWidget *Panel9, *Panel14, *Panel15, *Panel16;
    QStackedWidget *Notebook1, *Notebook2;
    QTabBar *TabSet2, *TabSet3;
    TStrGridEx *StrGridEx2, *StrGridEx3, *StrGridEx4, *StrGridEx5, *StrGridEx6;
    QSplitter *Splitter1, *Splitter2;

    DbQuery *tbSpecEmp;
    DbQuery *tbAnalysis;
    DbQuery *memSpec;
    DbQuery *memTimeCard;
    DbQuery *tbStaff;
    DbTable *LocaltbPattern;

protected:
    void showEvent(QShowEvent *event) override; // FormShow
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    QWidget *createTopBar();
    QWidget *createLeftColumn();
    QWidget *createDayArea();
    QWidget *createMonthArea();
    void FormShow();
    void freeRowObjects();
    // A new row object for a row of the daily and per-person views.
    TMyData *newRowData(int row);
    // A daily row as its stored plan gives it, or without a stored plan.
    void showStoredPlan(int row, TMyData &data, const DbDataSet &plan);
    void clearStoredPlan(int row, TMyData &data);
    // The view's check of pending edits; true when the caller may go on.
    bool confirmPendingEdits();
    void setPeriodText(const QDate &first, const QDate &last);
    void setStatusPanel(int index, const QString &text);
    void setRowGridsUpdates(bool on);
    void stepPickerDate(bool forward, bool week);
    void selectViewButton(int view);

    quint8 m_viewMode = 0;
    quint8 m_editState = 3;
    QDate m_shownDate;
    QDate m_loadedDate;
    int m_checkedView = 0; // the radio button on before the last click
    int m_rowObjectRows = 0; // rows of EditGrid2 that may hold a row object
    QDate m_pickerLoadedDate; // the picker's date at the last load
    bool m_confirming = false; // the pending-edit question is being answered
};
