#pragma once

#include "controls/StrGridEx.h"
#include "core/services/MasterServices.h"

#include <QWidget>

class QMenu;

// The shift-pattern master "勤務パターン": up to 100 named patterns, each a
// 120-slot day painted with the mouse from a palette of slot codes, with its
// colours, note and the times the slots give. Hosted in the main window's
// work area, created once and kept.
class TfmMtPattern : public QWidget, public TfmMtPatternService
{
    Q_OBJECT

public:
    static constexpr int PatternRows = 100;
    static constexpr int SlotCols = 120;
    // Columns of EditGrid3.
    enum { StartCol = 0, EndCol = 1, HoursCol = 2, FontCol = 3, BrushCol = 4, NoteCol = 5, FilledCol = 6 };

    explicit TfmMtPattern(QWidget *owner = nullptr);
    ~TfmMtPattern() override;

    // --- Called by the main window.
    QWidget *form() override { return this; }
    bool SavePatterns() override;
    void CancelEdits() override;
    void ChangeCellWidth(int step) override;

    // --- Components.
    TStrGridEx *WorkBtnGrid;
    TStrGridEx *TitleGrid1;
    TStrGridEx *EditGrid1;
    TStrGridEx *TitleGrid2;
    TStrGridEx *EditGrid2;
    TStrGridEx *ScrollGrid;
    TStrGridEx *TitleGrid3;
    TStrGridEx *EditGrid3;
    QMenu *PopupMenu1;

    // --- Operations.
    bool PrepareScreen();
    bool ReloadPatterns();
    void LoadPatterns();
    void RecalcPatternTimes();
    bool HasDuplicatePatternNames() const;
    bool HasUnnamedPattern() const;
    void LayoutPatternGrids();
    void BuildPatternPalette();
    TColor PaletteColorOfCode(int code) const;
    bool LockMasterTable();
    // Row commands on EditGrid1's current row (行挿入, 行削除, 行クリア).
    void N1Click();
    void N2Click();
    void N3Click();
    // Colour picking on EditGrid3 (column 3 or 4).
    void pickColor(int col, int row);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void SetUpPatternGrids();
    void ApplyPatternColors();
    void ReadPatterns();
    void writePatterns();
    void clearPatternRow(int row);
    void copyPatternRow(int toRow, int fromRow);
    void syncTopRow(TStrGridEx *source);
    void drawSlot(QPainter &p, int col, int row, const QRect &rect);
    void drawName(QPainter &p, int col, int row, const QRect &rect);
    void drawDetail(QPainter &p, int col, int row, const QRect &rect);
    void drawPalette(QPainter &p, int col, int row, const QRect &rect);
    void slotMouseDown(Qt::MouseButton button, int x, int y);
    void slotMouseMove(int x, int y);
    void slotMouseUp();
    QString paletteCode() const;
    void watchEdits(TStrGridEx *grid, int col);

    bool m_dragging = false;
    int m_dragRow = -1;
    int m_dragCol = -1; // the column the drag painted last
    Qt::MouseButton m_dragButton = Qt::NoButton;
    bool m_syncing = false;
    int m_detailWidth = 186; // the detail columns before the note
    QWidget *m_right = nullptr;
    struct EditWatch
    {
        int col = -1;
        int row = -1;
        QString text;
    };
    EditWatch m_nameWatch;
    EditWatch m_noteWatch;
};
