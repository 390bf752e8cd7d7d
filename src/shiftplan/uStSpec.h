#pragma once

#include "shell/HostedScreens.h"
#include "shiftplan/StSpecMonthCell.h"
#include "shiftplan/StSpecRow.h"

#include "core/ListStamps.h"
#include "core/StaffQueries.h"
#include "core/WinColors.h"

#include <QDate>
#include <QHash>
#include <QPair>
#include <QStringList>

#include <QWidget>
#include <array>
#include <memory>
#include <utility>
#include <vector>

class DbDataSet;
class DbQuery;
class DbTable;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPainter;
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
class TReportDocument;
struct TPeriod;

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
//   StSpecPaint.cpp     painting of every grid of the daily and per-person
//                       views (time bar, rows, palettes, chart, totals)
//   StSpecEdit.cpp      mouse painting, palettes, copy ticks, row moves,
//                       note and man-hour entry, grids scrolled in step,
//                       the edit lock and the re-read after a conflict
//   StSpecRowCalc.cpp   the times, wage, actual side and change mark of a row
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
    // The section text the shown rows and man-hour figures were loaded with.
    QString LoadedSection() const { return m_loadedSectionText; }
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
    // Reads the wishes of the rows shown as stored now (their wish line,
    // pattern and times); the rows' plans stay.
    void ReadWishesNow();
    void FillDailyRows();
    int CopyDayPlanToMemory(const QString &section, DbQuery &query, const QDate &date);
    int CopyDayCardsToMemory(const QString &section, DbQuery &query, const QDate &date);
    void OpenAnalysisQuery(DbQuery &query, const QDate &shownDate, const QDate &periodEnd, const QDate &periodStart);
    void CalcRowSummaryColumns(int row);
    bool LoadPersonalRows();
    // The employees and the first and last day a save writes: the marked
    // rows, or the changed cells of the month.
    struct WrittenDays
    {
        QDate first, last;
        QStringList codes;
    };
    WrittenDays DaysToWrite() const;
    // Lists in the employee box the staff who work in the period shown,
    // keeping the one chosen; returns the period.
    TPeriod ListStaffOfPeriod();
    void RefreshDailyRows();
    // Reads the section, belong and work post lists anew into their boxes,
    // a renamed item staying chosen under its new name; True when a list
    // changed.
    bool ReloadNameLists();
    // Reads again the lists saved since they were read (all of them with
    // all set): the patterns into the pattern grid and the commands' copy,
    // the sections, belongs and work posts into their boxes. True when the
    // names in a box changed: the view on screen was read under the old
    // ones (m_viewBehindLists until the next load).
    // Reads the patterns again into the shared table, the month view's
    // pattern list and the commands' copy.
    void ReloadPatterns();
    bool ReloadChangedLists(bool all = false);
    // Reads the whole view again as stored now, lists included, noting the
    // lock's baseline (after the changed-row question was answered Yes, or
    // when a refused save is cancelled).
    void ReadViewAgain();
    void LoadManHourGrid();
    void FillPatternGrid();
    void CopyPatternsToMemory(DbTable &localPatterns);

    // --- Layout and theme.
    void SetupDayGridColors();
    void SetupDayGrids();
    void ApplyColumnSetWidths();
    void ArrangePanels();
    void FitSlotWidthToRoom();
    // The day columns of the month grid and its summary grids share the
    // room beside the names, at least MonthDayWidth each.
    void FitMonthDayColumns();
    int MonthGridNaturalWidth() const;
    static constexpr int MonthDayWidth = 21;
    void ApplyBorderColor();
    void ApplyTabSetColors();
    void SetupMonthView();

    // --- Staff chart.
    void BuildStaffChart();
    void UpdateStaffChart();

    // --- Totals and man-hour figures (the totals unit).
    void RecalcTotals();
    bool LoadStandardStaffing();
    int OpenStandardStaffingQuery(const QString &section, const QString &belong, DbQuery &query, int dayType);
    void UpdateHourlyTotals();
    void CalcHourlyPlannedTotals();
    void CalcBelongTotals();
    void CalcWorkTotals();
    void CalcManHourFigures();
    void LoadManHourForecast();
    int OpenForecastQuery(
        int mode, const QString &section, DbQuery &query, int weekday, const QDate &endDate, const QDate &startDate);
    void LoadWorkColors();
    void LoadBelongColors();
    TColor GetWorkColor(int code) const;
    int GetWorkTagByName(const QString &name) const;
    TColor GetBelongColor(int id) const;
    void BuildGroupTotalsLayout();
    // Whole hours before marker line A when it splits the day, else 0.
    int DayPartSplit() const;
    // The day type standard staffing is stored under: 9 special day, 8
    // national holiday, else 1 (Monday) to 7 (Sunday).
    qint16 GetStaffingDayType(const QDate &date) const;

    // --- Row computation (the row unit).
    void RecalcRow(int row);
    void CalcRowTimesAndWage(int row);
    // The row's pay rates hold a negative amount: its wage cannot be
    // computed and is shown as such, apart from the day's wage total.
    bool RowHasBadRate(int row) const;
    void CalcRowPostTimes(int row);
    void CalcRowActualTimes(int row);
    // The day's holiday flag of a row's wages: the day's or the row's "休"
    // as shown, or as stored while a save writes.
    bool RowWageHoliday(int row) const;
    void SetActualMarks(TStrGridEx *grid, const QString &marks, int row);
    bool IsRowChanged(int row);
    bool IsRowSlotsChanged(int row);
    // The day a row of the daily or per-person view belongs to.
    QDate RowDate(int row) const;
    // The screen's interactive lock on the planned shifts; False after the
    // user was told why.
    bool TakeEditLock();
    // Before a change begins (no lock held yet): the lists another PC saved
    // since they were read are read again, so that the change is made with
    // the patterns and names stored now. False after an error was told.
    bool ReadListsBeforeAChange();
    // Re-reads the stored data of the current view (after a cancel or a
    // conflict with another PC).
    void RefreshFromDatabase();
    bool ReloadNeeded = false;
    // Reads the staff list of the daily or month view again as stored now
    // (into the query its load uses); True when it differs from the one the
    // rows were loaded with: an employee retired, added or moved elsewhere,
    // or what a row shows of one changed.
    bool StaffListChanged();

    // --- Painting (the paint unit): draw handlers of the grids.
    void EditGrid1DrawCell(TStrGridEx *sender, QPainter &canvas, int col, int row, const QRect &rect, unsigned state);
    void EditGrid2DrawCell(TStrGridEx *sender, QPainter &canvas, int col, int row, const QRect &rect, unsigned state);
    void EditGrid3DrawCell(TStrGridEx *sender, QPainter &canvas, int col, int row, const QRect &rect, unsigned state);
    void CaptionGrid1DrawCell(
        TStrGridEx *sender, QPainter &canvas, int col, int row, const QRect &rect, unsigned state);
    void TimebarGrid2DrawCell(
        TStrGridEx *sender, QPainter &canvas, int col, int row, const QRect &rect, unsigned state);
    void StrGridEx1DrawCell(TStrGridEx *sender, QPainter &canvas, int col, int row, const QRect &rect, unsigned state);
    void WorkBtnPanelDrawCell(
        TStrGridEx *sender, QPainter &canvas, int col, int row, const QRect &rect, unsigned state);
    void tbPatternGridDrawCell(
        TStrGridEx *sender, QPainter &canvas, int col, int row, const QRect &rect, unsigned state);
    void totalGridDrawCell(TStrGridEx *sender, QPainter &canvas, int col, int row, const QRect &rect, unsigned state);
    void workGridDrawCell(TStrGridEx *sender, QPainter &canvas, int col, int row, const QRect &rect, unsigned state);
    void NinjiGridDrawCell(TStrGridEx *sender, QPainter &canvas, int col, int row, const QRect &rect, unsigned state);
    void DrawStandardStaffLine(QPainter &canvas);
    void DrawRequiredStaffLine(QPainter &canvas);
    // The chart's scale labels follow its height.
    void PlaceScaleLabels();
    void CheckBox1Click();
    void CheckBox2Click();
    QLabel *LineCaption5, *LineCaption10, *LineCaption15, *LineCaption20, *LineCaption25, *LineCaption30;

    // --- Editing (the edit unit).
    bool Painting = false;
    int PaintRow = -1;
    int PaintCol = -1; // the column the drag painted last
    int PaintPaletteRow = 0;
    QString OldCellText;
    QString OldManHourText;
    bool SelectWorkButton(const QString &code);
    void EditGrid2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void EditGrid2MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void EditGrid2MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void EditGrid1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void EditGrid1MouseMove(int x, int y);
    void EditGrid1MouseUp();
    void EditGrid1DblClick();
    void EditGrid1RowMoved(int from, int to);
    void EditGrid3SetEditText(int col, int row, const QString &value);
    void EditGrid3ListBoxClick(int col, int row, const QString &text);
    void EditGrid3MouseUp(Qt::MouseButton button);
    void NinjiGrid2SetEditText(int col, int row, const QString &value);
    void TabSet1MouseUp();
    void TabSet2Click();
    void TabSet3Click();
    static bool Splitter1CanResize(int newSize) { return newSize >= 127; }
    static bool Splitter2CanResize(int newSize) { return newSize >= 143; }
    // Scrolling: one grid's first row or column moves its neighbours.
    void SyncRowGrids(TStrGridEx *source);
    void SyncWorkGrids(TStrGridEx *source);
    void totalGrid2TopLeftChanged();
    void workGrid2TopLeftChanged();
    // The note colour of a row (the commands unit).
    void ChooseNoteColor();
    QMenu *PopupMenu1;

    // --- Monthly view (filled by the monthly units).
    bool LoadMonthGrid();
    void CalcMonthWorkTotals();
    void ArrangeMonthTotalsPanels();
    void CreateCalcCacheTable();
    void CreateMonthClipboardTable();
    void FreeMonthCells();
    // Every cell object back to an empty cell.
    void ResetMonthCells();
    // The cell object of a month cell, or nullptr.
    TObjSpecMonth *monthCell(int col, int row) const;
    // The date of a day column of MonthGrid; invalid for other columns.
    QDate MonthColumnDate(int col) const;
    void CreateMonthCells();
    int LoadMonthSpecCopy(
        const QString &section, const QString &belong, DbQuery &query, const QDate &end, const QDate &start);
    int LoadMonthTimeCardCopy(
        const QString &section, const QString &belong, DbQuery &query, const QDate &end, const QDate &start);
    void FillMonthCell(int col, int row);
    void AddMonthCellToCalcCache(int col, int row);
    void RestoreChangedMonthCells();
    void RestoreMonthCellLock(int col, int row);
    void ReloadMonthCells();
    // Writes the cells marked Changed or LockChanged inside the caller's
    // transaction; True. Errors propagate, so the caller rolls back and
    // reports once; every cell keeps its marks.
    bool SaveMonthCells();
    // After the caller committed SaveMonthCells: the marks are cleared and the
    // stored copy and each cell's Stored follow the rows now in the database.
    void MonthCellsSaved();
    void CalcMonthCellWage(int col, int row);
    void ClearMonthCellActuals(int col, int row);
    void MarkAllMonthCellsChanged();
    // Makes the row of the employee found by the search dialog current.
    void SelectSearchedMonthRow();
    // The same for an employee's code.
    void SelectMonthRowOf(const QString &code);
    void ApplyPatternToMonthCell(int col, int row);
    static void GetPatternAbbreviation(const QString &name, QString &text);
    bool SelectPatternRow(const QString &name);
    void MonthGridDrawCell(TStrGridEx *sender, QPainter &canvas, int col, int row, const QRect &rect, unsigned state);
    void MonthGridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MonthGridMouseMove(Qt::MouseButtons buttons, int x, int y);
    void MonthGridMouseUp();
    void MonthEditCheckClick();
    void CellLockClick();
    // Month counts.
    void UpdateMonthCalcCache(int col, int row);
    void UpdateMonthWorkTotalsAt(int col, int row);
    void WorktotalCheckClick();
    void SummaryGridDrawCell(TStrGridEx *sender, QPainter &canvas, int col, int row, const QRect &rect, unsigned state);
    void SyncMonthGrids(TStrGridEx *source);
    // Month clipboard.
    void UndoMonthCells();
    void ClearMonthCells();
    void CopyMonthCells();
    void PasteMonthCells();
    // The paste of the regular schedule to a period, one stored day.
    bool RecalcStoredDay(const QDate &date);
    QMenu *PopupMenu2 = nullptr;
    QAction *eSpecMonthUndo = nullptr, *eSpecMonthClear = nullptr, *eSpecManthCopy = nullptr,
            *eSpecMonthPaste = nullptr;
    DbQuery *tbSpecMonth = nullptr;
    DbQuery *tbSpecMonthTime = nullptr;
    DbQuery *tbCalc = nullptr;
    // The statements that fill tbCalc's table at a load, a block of rows
    // each and the rows left, made when first needed and kept while the
    // table stays (each is compiled once rather than at every load).
    DbQuery *m_calcInsertBlock = nullptr;
    DbQuery *m_calcInsertRest = nullptr;
    DbQuery *tbMemCopy = nullptr;

    // --- Commands (the commands unit).
    // The employee search of the tool bar.
    void SearchEmployee();
    // Re-orders the rows of the three row grids, with their texts and row
    // objects, by the texts of a column of EditGrid1 (case-insensitive).
    void SortRowsByColumn(int keyColumn);
    // Orders the daily rows by their planned times (the time grid's) or
    // their wished ones.
    void SortByTimes(bool planned);
    // The month grid's jumps "日別へジャンプ" and "個人別へジャンプ".
    void N1Click();
    void N2Click();

    // --- Row clipboard, undo and pattern (the clipboard unit): the bodies
    // behind UndoSelection .. PasteSelection and ChoosePatternForRow.
    void UndoRow();
    void ClearRow();
    void CopyRows();
    void PasteRows();
    void RunPatternChooser();
    // Gives a row a pattern: its name, colours and slots (code 90 becomes
    // the row's own default work). The column is not used.
    void ApplyPatternToRow(int col, int row, const QString &name);

    // --- Saving the daily and per-person views (the save unit).
    // Writes the marked rows (and, in the daily view, the day's man-hour
    // rows) inside the caller's transaction; False after the error was
    // shown.
    bool SaveDayRows();
    // The statements that write the marked rows and the man-hour rows.
    struct DayWriter;
    // Whether a row is kept in scheSpec: a pattern, planned or actual
    // hours, a vacation, a note or the lock.
    bool RowHasContent(int row);
    // Makes the row of the employee found by the search dialog current.
    void SelectSearchedDailyRow();

    // --- Shift-table printouts (each unit StSpecPrint*.cpp); each returns
    // true when it recorded pages on the preview's recorder.
    bool PrintDailyTable(quint8 paper); // 0 A4 landscape, 1 A3 portrait
    bool PrintDailyTableA4Portrait();
    bool PrintPersonalTable(int all); // 0 the selected employee, 1 everyone
    void PrintPersonalPage(TReportDocument &doc, const QString &code);
    bool PrintDailyTableMultiDay();
    void PrintDayBlock(TReportDocument &doc, int lineOffset, int lines, DbQuery &query, const QDate &day);
    bool PrintMonthShiftTable(); // the month grid as a roster; always true
    DbQuery *tbPrintEmp = nullptr; // the per-person table's days of one employee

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
    DbQuery *tbTimeNum; // the standard staffing of the shown day
    DbQuery *tbSpecYosoku; // the man-hour forecast

protected:
    void showEvent(QShowEvent *event) override; // FormShow
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void installGridHandlers(); // the edit unit
    void paintSlot(int col, int row);
    bool m_syncing = false; // a scroll of one grid is being passed on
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
    // Before the regular schedule is registered anew: the registered rows of
    // employees the day does not show, counted and removed only when the
    // user agrees; true when the registration may go on.
    bool confirmRegularRowsRemoved();
    void setPeriodText(const QDate &first, const QDate &last);
    void setStatusPanel(int index, const QString &text);
    void setRowGridsUpdates(bool on);
    void jumpFromMonthGrid(int view); // N1Click, N2Click
    void stepPickerDate(bool forward, bool week);
    void selectViewButton(int view);

    quint8 m_viewMode = 0;
    quint8 m_editState = 3;
    QDate m_shownDate;
    QDate m_loadedDate;
    int m_checkedView = 0; // the radio button on before the last click
    int m_rowObjectRows = 0; // rows of EditGrid2 that may hold a row object
    QDate m_pickerLoadedDate; // the picker's date at the last load
    // The section, belong and employee entries the last load used; a
    // refused choice goes back to them.
    int m_loadedSection = -1;
    int m_loadedBelong = -1;
    int m_loadedEmployee = -1;
    QString m_loadedSectionText;
    // The stamps of the lists the screen read (patterns, sections, belongs,
    // work posts).
    TListStamps m_listStamps {{QStringLiteral("clsPattern"), QStringLiteral("clsSection"), QStringLiteral("clsBelong"),
        QStringLiteral("clsWorkplace")}};
    bool m_viewBehindLists = false;
    // The staff list the daily or month view was loaded with, one text per
    // employee in the list's order (StaffShown).
    QStringList m_shownStaff;
    // What the rows show of each employee of a staff list: every column but
    // the day's wish, which a reload reads on its own.
    static QStringList StaffShown(const DbDataSet &staff);
    // The last save was refused: its cancel reads the whole view again.
    bool m_saveRefused = false;
    // Made at the first save and kept with the screen: a save of some
    // hundred rows does not compile its statements again.
    std::shared_ptr<DayWriter> m_dayWriter;
    DayWriter &dayWriter();
    void restoreLoadedFilters();
    bool m_confirming = false; // the pending-edit question is being answered

    struct TColorEntry
    {
        int Key = 0;
        TColor Color = 0;
        QString Name;
    };
    // Entries 1..30 and 1..40; entry 0 is unused.
    std::array<TColorEntry, 31> m_workColors {};
    std::array<TColorEntry, 41> m_belongColors {};

    // The monthly view (the monthly units).
    void installMonthHandlers();
    struct MonthCopyFields;
    MonthCopyFields storedCopyFields() const;
    MonthCopyFields cardCopyFields() const;
    void fillMonthCellFromStored(TObjSpecMonth &cell, const MonthCopyFields &fields);
    void fillMonthCellFromCard(TObjSpecMonth &cell, const MonthCopyFields &fields);
    void rebuildCalcCache();
    struct HoursOfCells;
    // A row's planned hours, work days, holiday work days and days off in
    // StrGridEx5.
    void UpdateMonthRowTotals(int row, HoursOfCells &hoursOf);
    // The rows of mCachedCalc as written, by (date, code): what the counts
    // are made from, without reading the table back.
    struct CalcCacheRow
    {
        QString shift; // NULL in the table when empty
        QString employ;
        double hours = 0;
    };
    QHash<QPair<QDate, QString>, CalcCacheRow> m_calcRows;
    // The counts over those rows, of one employee (code) and one day (date)
    // when they are given, of all otherwise.
    struct CalcCounts;
    CalcCounts countCalcRows(const QString *code, const QDate *day) const;
    // A lock click on names, headers or the corner: every cell of the
    // rectangle locked (left) or unlocked (right), or selected.
    void lockOrSelect(int left, int top, int right, int bottom, Qt::MouseButton button);
    // Whether a pattern picked in the month view's list is stored now; if
    // not, says so and reads the patterns again.
    bool monthPatternStored(const QString &name);
    void setMonthCellLock(int col, int row, bool locked);
    bool monthRowHasName(int row) const;
    // False for a day after the row's employee left (his 退職日): the month
    // view offers it for no plan.
    bool monthDayOffered(int col, int row) const;
    // Who is employed on the days of the month shown, read with it.
    TEmployedDays m_monthEmployed;
    int m_monthCellRows = 0; // rows of MonthGrid that may hold cell objects
    // Per day column: the header text last read and its date. Loads, totals
    // and painting ask for the same column dates again and again; reading
    // a date from its text is slow, so it is read again only when the text
    // has changed.
    mutable std::vector<std::pair<QString, QDate>> m_columnDates;
    // (date, code) -> record number in tbSpecMonth / tbSpecMonthTime.
    QHash<QPair<QDate, QString>, int> m_storedIndex;
    QHash<QPair<QDate, QString>, int> m_cardIndex;
    // The (date, code) of each record, in record order.
    std::vector<QPair<QDate, QString>> m_storedKeys;
    std::vector<QPair<QDate, QString>> m_cardKeys;
    // keys, when given: the same of each record, in record order.
    void indexMonthCopy(
        DbQuery &query, QHash<QPair<QDate, QString>, int> &index, std::vector<QPair<QDate, QString>> *keys);
    bool locateStored(
        DbQuery &query, const QHash<QPair<QDate, QString>, int> &index, const QDate &date, const QString &code);
    DbQuery *m_monthRates = nullptr; // pay rates valid on a day
    int m_lockDragColumn = -1; // the header column a selection drag began on
};
