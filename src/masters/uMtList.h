#pragma once

#include "controls/StrGridEx.h"
#include "core/services/MasterServices.h"
#include "platform/db/DbTable.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;

// How one list master differs from the others.
struct TListMasterTraits
{
    enum class Drawing { Section, Belong, WorkPost, Note, None };
    enum class Orphans { None, BySection, ByBelong };

    ListMasterKind kind;
    const char *formName; // "fmMtSection"
    const char *caption; // "部門"
    const char *gridName; // "SecGrid"
    const char *tableName; // "clsSection"
    const char *nameCaption;
    int dataRows;
    int gridRows; // rows of the grid, the header included
    int nameWidth; // > 0 fixed; <= 0: the grid's client width plus this
    int nameBytes; // CP932 bytes of the name column
    bool hasColor1; // "文字"
    bool hasColor2; // "背景"
    bool hasTagNo; // hidden column 4
    bool namesTyped; // names typed in place
    bool rowCommands; // 行挿入 / 行削除 / 行クリア
    bool rowMoving;
    bool duplicateCheck;
    bool saveAllRows;
    TColor color1Empty; // stored for an empty text-colour cell
    TColor color2Empty; // stored for an empty background cell
    bool whiteBackgroundAsZero;
    Orphans orphans;
    bool closesAfterSave;
    Drawing drawing;
};

const TListMasterTraits &listMasterTraits(ListMasterKind kind);

// The six list masters "部門", "所属", "作業", "社員区分", "備考" and "その他色設定":
// one modal dialog per use, a grid with one row per item (row r holds the item
// whose ID is r), saved whole under the table's edit lock.
class TfmMtList : public QDialog
{
    Q_OBJECT

public:
    explicit TfmMtList(ListMasterKind kind, QWidget *parent = nullptr);
    ~TfmMtList() override;

    const TListMasterTraits &traits() const { return m_traits; }
    TStrGridEx *grid() const { return m_grid; }
    QStatusBar *StatusBar1() const { return m_statusBar; }
    QPushButton *BitBtn1() const { return m_postButton; }
    QPushButton *BitBtn2() const { return m_cancelButton; }

    // 登録: false when nothing was saved (duplicate names or a failed save).
    bool ePostExecute();
    // ｷｬﾝｾﾙ: drops a held lock and reloads.
    void eCancelExecute();
    // The row commands on the grid's current row.
    void N1Click();
    void N2Click();
    void N3Click();
    // Colour picking on a cell (column 2 or 3).
    void pickColor(int col, int row);

    bool LockMasterTable();
    bool ReloadItems();
    void LoadItems();
    bool HasDuplicateNames() const;
    bool SaveItems();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Closing while locked asks whether to register first; Cancel stays.
    void reject() override;

private:
    void buildGrid();
    void fillColorCodeRows();
    void applyNameWidth();
    void dsTablesStateChange();
    void drawCell(QPainter &painter, int col, int row, const QRect &rect);
    void clearRow(int row);
    bool rowNamed(int row) const { return !m_grid->Cells(1, row).isEmpty(); }
    int lastRow() const { return m_traits.dataRows; }
    bool rowSelectable(int row) const;
    void onEditorFocusIn();
    void onEditorFocusOut();
    void writeRows();
    void renameHeldNames();
    void lockForSave(const std::function<void()> &takeLocks);

    const TListMasterTraits &m_traits;
    // The locks of the other tables a save rewrites, held until its commit.
    std::vector<std::unique_ptr<DbTable>> m_saveLocks;
    TStrGridEx *m_grid = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_panel2 = nullptr;
    QPushButton *m_postButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QAction *m_ePost = nullptr;
    QAction *m_eCancel = nullptr;
    QMenu *m_popup = nullptr;
    bool m_twoShift = false;
    bool m_shown = false;
    // The cell whose in-place editor last got the focus, and its text then.
    int m_editCol = -1;
    int m_editRow = -1;
    QString m_editText;
};
