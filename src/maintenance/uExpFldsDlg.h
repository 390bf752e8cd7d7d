#pragma once

#include <QDialog>
#include <QList>
#include <QListWidget>
#include <QString>

class QGroupBox;
class QPushButton;

// One column of the export: the heading it is written under and the column
// of the export query it reads. Equal headings stay apart by their column.
struct TExportColumn
{
    QString heading;
    int column = -1;

    bool operator==(const TExportColumn &other) const = default;
};
using TExportColumns = QList<TExportColumn>;

// A list of the chooser: starts drags of its selected items and hands drops
// to the dialog, which moves the items itself.
class TExpFldsList : public QListWidget
{
    Q_OBJECT

public:
    using QListWidget::QListWidget;

signals:
    void dropped(QListWidget *source, int position);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// "出力項目の選択": which columns the CSV export writes, and in which order.
// Made once at start-up and kept; the export fills both lists before showing
// it and reads them back after OK.
class TfmExpFldsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TfmExpFldsDlg(QWidget *parent = nullptr);

    QGroupBox *GroupBox1; // "出力可能項目"
    QGroupBox *GroupBox2; // "出力選択項目"
    TExpFldsList *AvailableListBox;
    TExpFldsList *SelectedListBox;
    QPushButton *IncludeBtn; // ">"
    QPushButton *ExcludeBtn; // "<"
    QPushButton *IncAllBtn;  // ">>"
    QPushButton *ExAllBtn;   // "<<"
    QPushButton *Button1;    // "OK"
    QPushButton *Button2;    // "キャンセル"

    void setLists(const TExportColumns &selected, const TExportColumns &available);
    TExportColumns selectedColumns() const;
    TExportColumns availableColumns() const;

    void FormShow();
    void IncludeBtnClick();
    void ExcludeBtnClick();
    void IncAllBtnClick();
    void ExAllBtnClick();
    // A drop on the selected list at position (-1: below the last item).
    void SelectedListBoxDragDrop(QListWidget *source, int position);

    static int FirstSelectedIndex(QListWidget *list);
    // Moves the selected items of source into target at position (-1 or past
    // the end: appended), in their order.
    static void MoveSelectedItems(QListWidget *source, QListWidget *target, int position);
    void SelectItemAt(QListWidget *list, int index);
    void UpdateButtons();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static void fillList(QListWidget *list, const TExportColumns &columns);
    static TExportColumns listColumns(const QListWidget *list);
    void moveAll(QListWidget *source, QListWidget *target);
};

extern TfmExpFldsDlg *fmExpFldsDlg;
