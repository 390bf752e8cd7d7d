#pragma once

#include "controls/StrGridEx.h"
#include "core/ListStamps.h"
#include "core/services/MasterServices.h"

#include <QList>
#include <QVariantList>
#include <QWidget>

#include <array>

class DbQuery;
class QAction;
class QComboBox;
class QMenu;

// The standard-staffing master "標準人員配置": people wanted per hour and a
// budget for a section, an affiliation and a day type, edited per
// section/affiliation pair over the nine day types (曜日別) or per section and
// day type over the affiliations (所属別). Hosted in the main window's work
// area, created once and kept.
class TfmMtNumArnge : public QWidget, public TfmMtNumArngeService
{
    Q_OBJECT

public:
    static constexpr int HourCols = 30;
    enum Mode { ByWeekday = 0, ByBelong = 1 };

    explicit TfmMtNumArnge(QWidget *owner = nullptr);
    ~TfmMtNumArnge() override;

    // --- Called by the main window.
    QWidget *form() override { return this; }
    bool SaveStaffingTargets() override;
    void CancelEdits() override;
    void ChangeCellWidth(int step) override;

    // --- Components.
    QComboBox *cbEditHowto;
    QComboBox *cbWeekDays;
    QComboBox *SectionItem;
    QComboBox *BelongItem;
    QComboBox *cbWorks;
    TStrGridEx *StrGridEx1;
    TStrGridEx *StrGridEx2;
    DbQuery *tbNumArnge;
    QMenu *PopupMenu1;
    QAction *eRowUndo, *eRowCut, *eRowCopy, *eRowPaste;

    // --- Operations.
    bool PrepareScreen();
    bool ReloadStaffing();
    void LoadStaffing();
    bool OpenStaffingQuery();
    void BuildStaffingGrids();
    void RecalcStaffingTotals();
    // Fills the section, belong and work boxes from the stored lists; with
    // keepChoice a box keeps the item chosen (under its new name when it was
    // renamed), else it chooses as the screen opens.
    void FillFilterCombos(bool keepChoice = false);
    void SetFilterCombosEnabled();
    bool LockMasterTable();
    // Whether the loaded configuration can be edited.
    bool gridEditable() const { return m_loaded.editable; }

    // Row commands on StrGridEx2's current row.
    void eRowUndoClick();
    void eRowCutClick();
    void eRowCopyClick();
    void eRowPasteClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What the grids were loaded for; a save writes under exactly this.
    struct Loaded
    {
        int mode = ByWeekday;
        QString section;
        QString belong;
        int weekId = 1;
        bool editable = false;
        bool noBelongs = true;
        int comboIndexes[4] = {0, 0, 0, 0};
    };

    void SetUpStaffingScreen();
    void FillWeekdayCombo();
    void FillWorkCombo();
    void comboSelected(QComboBox *combo);
    bool settlePendingEdits();
    void restoreCombos();
    void writeStaffing();
    QString belongCondition() const;
    void fillRowFromQuery(int row);
    void setHourCells(int row, const std::array<QString, HourCols> &texts);
    void drawLabel(QPainter &p, int col, int row, const QRect &rect);
    void watchEdits(TStrGridEx *grid);
    int firstDataRow() const { return StrGridEx1->FixedRows(); }

    Loaded m_loaded;
    // The stamps of the lists of the boxes, as last read.
    TListStamps m_listStamps {
        {QStringLiteral("clsSection"), QStringLiteral("clsBelong"), QStringLiteral("clsWorkplace")}};
    // The rows of the last query, kept for 元に戻す and for rebuilding the
    // grids after a refused lock.
    QList<QVariantList> m_queryRows;
    std::array<long double, HourCols> m_rowBuffer {};
    bool m_syncing = false;
    struct EditWatch
    {
        int col = -1;
        int row = -1;
        QString text;
    };
    EditWatch m_hoursWatch;
    EditWatch m_budgetWatch;
};

// The day types of the staffing targets; WeekID = position + 1.
extern const std::array<const char *, 9> StaffingDayNames;
