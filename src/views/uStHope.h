#pragma once

#include "core/CalcTypes.h"
#include "core/StaffQueries.h"
#include "core/WinColors.h"
#include "shell/HostedScreens.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class DbQuery;
class QAction;
class QLabel;
class QListWidget;
class QMenu;
class TDispanel;
class TPeriodPicker;
class TStrGridEx;

// The wished-shift editor "希望シフト": one employee's wishes for one closing
// month, a row per day with the day's shift pattern and its 120 slots painted
// with wish codes. The first change takes the scheHope edit lock; the main
// window's register and cancel actions save or drop the month.
class TfmStHope : public QWidget, public TfmStHopeService
{
    Q_OBJECT

public:
    static constexpr int SlotCols = 120;
    static constexpr int HourCols = 30;
    // Columns of EditGrid1 (4-6 hidden).
    enum { DateCol = 0, HolidayCol = 1, ShiftCol = 2, MarkCol = 4, FontCol = 5, BrushCol = 6 };
    // Columns of EditGrid3 (3 hidden).
    enum { StartCol = 0, EndCol = 1, HoursCol = 2, FilledCol = 3 };

    explicit TfmStHope(QWidget *owner = nullptr);
    ~TfmStHope() override;

    // --- Called by the main window.
    QWidget *form() override { return this; }
    bool SaveHopeMonth() override;
    void CancelEdits() override;
    void ChangeCellWidth(int step) override;
    // The two reports: filled with the shown wishes, or blank.
    bool PrintHopeTable(bool filled);

    // --- Components.
    QWidget *BaseTPanel;
    QWidget *BaseLPanel;
    QWidget *CPanel;
    // The footers under the day, slot and time columns, holding the totals.
    QWidget *Panel8, *BPanel, *Panel7;
    // The caption over the wish codes.
    TDispanel *Dispanel1;
    // The separator lines between the screen's parts, Shape1..Shape9.
    std::array<QWidget *, 9> Shapes {};
    TPeriodPicker *DspHopeMonth; // " 日付" (Label2), the date box, UpDown10 and "今日"
    QLabel *Label1; // the loaded employee's name
    TDispanel *Dispanel2; // "社員": opens the employee search
    QListWidget *EmpItem;
    TStrGridEx *WorkBtnGrid;
    TStrGridEx *TitleGrid1, *EditGrid1, *totalGrid1;
    TStrGridEx *TitleGrid2, *TimebarGrid2, *EditGrid2, *totalGrid2;
    TStrGridEx *TitleGrid3, *EditGrid3, *totalGrid3;
    QMenu *PopupMenu2;
    QAction *eRowUndo, *eRowCut, *eRowCopy, *eRowPaste, *eRowPattern;

    // --- Set-up and loading.
    bool BuildScreen();
    bool ReloadMonth();
    // The month read again as stored after another PC's save or a cancel,
    // the employee list with it: the employees retired or added meanwhile.
    void ReadMonthAgain();
    bool LoadHopeMonth();
    void ClearGrids();
    void FillHolidayMarks();
    // counted, when given, receives the quarter-hour counts of the rows
    // written, as CalcTotals counts them.
    void FillFromStoredRows(std::array<int, HourCols> *counted = nullptr);
    void LoadTimeBar();
    void FillWishButtons();
    void ApplyColorTheme();
    void ArrangeLayout();
    void BuildSlotColorTable();
    TColor SlotColor(int code) const;

    // --- Day arithmetic.
    void RecalcHopeDay(int row);
    void RecalcRow(int row);
    void CalcTotals();
    void showTotals(const std::array<int, HourCols> &cells);

    // --- Editing.
    bool LockHopeTable();
    void ChoosePatternForRow();
    void ApplyPatternToRow(int row, const QString &patternName);
    void UndoRow();
    void ClearRow();
    void CopyRows();
    void PasteRows();

    // The loaded employee and period; empty and invalid when none.
    QString shownCode() const { return m_code; }
    QString shownName() const { return m_name; }
    const TPeriod &shownPeriod() const { return m_period; }
    QString EmployeeStatusText;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    TStrGridEx *dayGrid(QWidget *parent, const char *name, int cols);
    QWidget *footerPanel(QWidget *parent, const char *name, TStrGridEx *totals);
    void showStatusTexts();
    bool confirmNavigation();
    // Whether the screen may leave the employee and period it shows; when
    // not, the list and the picker go back to them.
    bool mayLeaveShown();
    void PeriodChanged();
    // The employee list of the period: whoever works on a day of it or
    // later; the employee shown stays chosen while he is listed.
    void ListStaffOfPeriod(const TPeriod &period);
    void EmpItemClick();
    void Dispanel2Click();
    bool warnWithoutEmployee();
    // Whether the employee shown is employed on the day of a row: a day
    // after his 退職日 is shown apart and offered to no wish, as the
    // database refuses one there.
    bool offersRow(int row) const;
    // A change of a row's day not offered is refused with a message naming
    // the employee, his 退職日 and the day: true then.
    bool refusedRow(int row);
    void writeSlots(int row, const QByteArray &bytes);
    void countSlots(std::array<int, HourCols> &cells, const QByteArray &bytes) const;
    bool countsAsWork(int code) const;
    void clearDay(int row);
    void setPatternColors(int row, const QVariant &font, const QVariant &brush);
    void setPatternColors(int row, std::optional<qint64> font, std::optional<qint64> brush);
    const QString &figureText(double figure);
    QByteArray slotBytes(int row) const;
    QString wishCode() const;
    void repaintDays();
    void syncTopRow(TStrGridEx *source);
    void slotMouseDown(Qt::MouseButton button, int x, int y);
    void slotMouseMove(Qt::MouseButtons buttons, int x, int y);
    void slotMouseUp();
    void dayMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
    void writeHopeRows();
    void filterStoredRows();
    void clearBesideStoredRows();
    void writeDates(int days);
    void markHoliday(const QDate &day, bool holiday);
    DbQuery &readQuery(DbQuery *&query, const QString &sql);
    void drawDay(QPainter &p, int col, int row, const QRect &rect);
    void drawSlot(QPainter &p, int col, int row, const QRect &rect);
    void drawTimes(QPainter &p, int col, int row, const QRect &rect);
    void drawTotal(QPainter &p, int col, int row, const QRect &rect);
    void drawTimeBar(QPainter &p, int col, int row, const QRect &rect);
    void drawWishButton(QPainter &p, int col, int row, const QRect &rect);

    bool Dragging = false;
    int DragRow = -1;
    int DragCol = -1; // the column the drag painted last
    // (code, colour) pairs: the work posts, then the fixed colour codes.
    struct SlotColorEntry
    {
        int code = 0;
        TColor color = 0;
    };
    std::array<SlotColorEntry, 31> SlotColorTable {};
    int m_slotColorCount = 0;

    TPeriod m_period;
    QString m_code; // the employee the grids show
    QString m_name;
    // The days of the period shown he is employed on, read with his rows.
    TEmployedPeriod m_employed;
    int m_shownItem = -1;
    bool m_syncing = false;
    // The month's reads, prepared once and run again with each load's values.
    DbQuery *m_hopeRows = nullptr;
    DbQuery *m_calendarRows = nullptr;
    // Texts of the figures and pattern colours loaded, by value (a load
    // writes the same few texts again).
    QHash<quint64, QString> m_figureTexts;
    QHash<quint64, QString> m_colorTexts;
    // The days the date column was last written for.
    QDate m_datesStart;
    int m_datesCount = 0;
    QString m_datesFormat;
    // The period's text in the status bar, made again when the period or the
    // date format changes.
    QDate m_periodTextStart, m_periodTextEnd;
    QString m_periodTextFormat, m_periodText;
};
