/*
 * Lets the user pick the columns to export and their order by moving items between an available
 * and a selected list. setLists fills both, and the getters read them back in row order, each item
 * carrying its column number with it. The single-step buttons and the drops share
 * MoveSelectedItems, the two "all" buttons share moveAll, and every one of these moves ends in
 * SelectItemAt, which refreshes the buttons. The lists themselves move nothing on a drop: they
 * emit `dropped` and leave the work to the dialog.
 */
#include "maintenance/uExpFldsDlg.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// The dialog doesn't set this itself; the factory in MaintenanceScreens.cpp assigns it and resets
// it when the dialog is destroyed.
TfmExpFldsDlg *fmExpFldsDlg = nullptr;

namespace {

// Only the presence of this format counts. Its data stays empty, as the drop reads the items from
// the source list.
const char *const DragFormat = "application/x-berotrim-export-columns";

} // namespace

void TExpFldsList::startDrag(Qt::DropActions)
{
    if (selectedItems().isEmpty())
        return;
    // Qt disposes of the drag object after the drop, and the drag owns its mime data, so neither
    // is deleted here.
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(DragFormat), QByteArray());
    drag->setMimeData(data);
    // A copy for Qt: the dialog moves the items itself, so the view must not
    // remove anything once the drop is done.
    drag->exec(Qt::CopyAction);
}

void TExpFldsList::dragEnterEvent(QDragEnterEvent *event)
{
    // The source is null for a drag from another program, so the cast turns such drags away even
    // if the format matches.
    if (event->mimeData()->hasFormat(QString::fromLatin1(DragFormat)) && qobject_cast<TExpFldsList *>(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TExpFldsList::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(DragFormat)) && qobject_cast<TExpFldsList *>(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The base class is not called, so Qt inserts no items of its own; the lists change only through
// whoever handles `dropped`.
void TExpFldsList::dropEvent(QDropEvent *event)
{
    auto *source = qobject_cast<TExpFldsList *>(event->source());
    if (!source) {
        event->ignore();
        return;
    }
    // No row lies under the pointer below the last item; that is passed on as -1, which means
    // append.
    const QModelIndex at = indexAt(event->position().toPoint());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit dropped(source, at.isValid() ? at.row() : -1);
}

TfmExpFldsDlg::TfmExpFldsDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmExpFldsDlg"));
    setWindowTitle(QStringLiteral("出力項目の選択"));

    auto makeList = [this](const char *name) {
        auto *list = new TExpFldsList(this);
        list->setObjectName(QString::fromLatin1(name));
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setDragEnabled(true);
        list->setAcceptDrops(true);
        list->setDropIndicatorShown(true);
        list->setDragDropMode(QAbstractItemView::DragDrop);
        return list;
    };
    auto makeButton = [this](const char *name, const QString &caption) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        // Otherwise an arrow button with the focus would become the default, and Enter would press
        // it instead of OK.
        button->setAutoDefault(false);
        return button;
    };

    GroupBox1 = new QGroupBox(QStringLiteral("出力可能項目"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    AvailableListBox = makeList("AvailableListBox");
    (new QVBoxLayout(GroupBox1))->addWidget(AvailableListBox);
    GroupBox2 = new QGroupBox(QStringLiteral("出力選択項目"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    SelectedListBox = makeList("SelectedListBox");
    (new QVBoxLayout(GroupBox2))->addWidget(SelectedListBox);

    IncludeBtn = makeButton("IncludeBtn", QStringLiteral(">"));
    ExcludeBtn = makeButton("ExcludeBtn", QStringLiteral("<"));
    IncAllBtn = makeButton("IncAllBtn", QStringLiteral(">>"));
    ExAllBtn = makeButton("ExAllBtn", QStringLiteral("<<"));
    Button1 = makeButton("Button1", QStringLiteral("OK"));
    Button1->setDefault(true);
    Button2 = makeButton("Button2", QStringLiteral("キャンセル"));

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton *b : {IncludeBtn, ExcludeBtn, IncAllBtn, ExAllBtn})
        middle->addWidget(b);
    middle->addStretch();
    auto *lists = new QHBoxLayout;
    lists->addWidget(GroupBox1, 1);
    lists->addLayout(middle);
    lists->addWidget(GroupBox2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(440, 360);

    connect(IncludeBtn, &QPushButton::clicked, this, &TfmExpFldsDlg::IncludeBtnClick);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TfmExpFldsDlg::ExcludeBtnClick);
    connect(IncAllBtn, &QPushButton::clicked, this, &TfmExpFldsDlg::IncAllBtnClick);
    connect(ExAllBtn, &QPushButton::clicked, this, &TfmExpFldsDlg::ExAllBtnClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // Cancelling doesn't undo moves: the getters still return the lists as they stand, so the
    // dialog's result tells whether the choice counts.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(SelectedListBox, &TExpFldsList::dropped, this, &TfmExpFldsDlg::SelectedListBoxDragDrop);
    // A drop on the available list has no action.
    connect(AvailableListBox, &QListWidget::itemSelectionChanged, this, &TfmExpFldsDlg::UpdateButtons);
    connect(SelectedListBox, &QListWidget::itemSelectionChanged, this, &TfmExpFldsDlg::UpdateButtons);
}

void TfmExpFldsDlg::fillList(QListWidget *list, const TExportColumns &columns)
{
    list->clear();
    for (const TExportColumn &c : columns) {
        // Giving the list as parent both appends the item and hands over its ownership.
        auto *item = new QListWidgetItem(c.heading, list);
        // The column number is what identifies an item; the heading is only its text. It stays
        // with the item through all moves and is read back by listColumns.
        item->setData(Qt::UserRole, c.column);
    }
}

TExportColumns TfmExpFldsDlg::listColumns(const QListWidget *list)
{
    TExportColumns columns;
    for (int i = 0; i < list->count(); ++i)
        columns.append({list->item(i)->text(), list->item(i)->data(Qt::UserRole).toInt()});
    return columns;
}

void TfmExpFldsDlg::setLists(const TExportColumns &selected, const TExportColumns &available)
{
    fillList(SelectedListBox, selected);
    fillList(AvailableListBox, available);
    // Needed here because the buttons depend on the counts, and filling a list without a selection
    // raises no selection signal.
    UpdateButtons();
}

TExportColumns TfmExpFldsDlg::selectedColumns() const
{
    return listColumns(SelectedListBox);
}

TExportColumns TfmExpFldsDlg::availableColumns() const
{
    return listColumns(AvailableListBox);
}

// Runs at every show, so a dialog opened again starts at the first rows, while the contents of the
// lists stay.
void TfmExpFldsDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfmExpFldsDlg::FormShow()
{
    for (QListWidget *list : {static_cast<QListWidget *>(AvailableListBox), static_cast<QListWidget *>(SelectedListBox)})
        if (list->count() > 0)
            list->setCurrentRow(0);
    UpdateButtons();
    AvailableListBox->setFocus();
}

int TfmExpFldsDlg::FirstSelectedIndex(QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            return i;
    return -1;
}

// Works in three passes: note the selected items in row order, take them out, insert them as a
// block. Source and target may be the same list, which is how the selected columns are reordered.
// In A B C D, dropping A on C (position 2) leaves B C D and inserts at 2, giving B C A D; dropping
// C on A gives C A B D.
void TfmExpFldsDlg::MoveSelectedItems(QListWidget *source, QListWidget *target, int position)
{
    // The position stays the one taken before the items left the source, so
    // items dropped on the last item of their own list go to its end.
    QList<QListWidgetItem *> moving;
    for (int i = 0; i < source->count(); ++i)
        if (source->item(i)->isSelected())
            moving.append(source->item(i));
    // Backwards, so that a removal doesn't shift rows still to be checked. takeItem gives up
    // ownership, so until the insertion below `moving` alone holds these items.
    for (int i = source->count() - 1; i >= 0; --i)
        if (source->item(i)->isSelected())
            source->takeItem(i);
    // Clamped after the removal, when the target may have become shorter: A and B dropped on D
    // (position 3) leave two rows, so they go in at 2, giving C D A B.
    int at = position < 0 ? target->count() : qMin(position, target->count());
    for (QListWidgetItem *item : moving) {
        item->setSelected(false);
        target->insertItem(at++, item);
    }
}

// Leaves exactly one row selected, with the index forced into range: -1 becomes the first row, and
// an index past the end the last. An empty list gets the focus and the button update only.
void TfmExpFldsDlg::SelectItemAt(QListWidget *list, int index)
{
    if (list->isEnabled() && list->isVisible())
        list->setFocus();
    if (list->count() > 0) {
        if (index < 0)
            index = 0;
        if (index > list->count() - 1)
            index = list->count() - 1;
        list->clearSelection();
        list->setCurrentRow(index);
        list->item(index)->setSelected(true);
    }
    UpdateButtons();
}

void TfmExpFldsDlg::UpdateButtons()
{
    // Counts decide, not the selection, so a button can be pressed with nothing selected; the move
    // then does nothing.
    const bool available = AvailableListBox->count() > 0;
    const bool selected = SelectedListBox->count() > 0;
    IncludeBtn->setEnabled(available);
    IncAllBtn->setEnabled(available);
    ExcludeBtn->setEnabled(selected);
    ExAllBtn->setEnabled(selected);
}

void TfmExpFldsDlg::IncludeBtnClick()
{
    // Taken before the move, since afterwards the selected rows are gone. If rows 1 and 2 of five
    // leave, index 1 is the old row 3, so repeated clicks work down the list.
    const int index = FirstSelectedIndex(AvailableListBox);
    MoveSelectedItems(AvailableListBox, SelectedListBox, -1);
    SelectItemAt(AvailableListBox, index);
}

void TfmExpFldsDlg::ExcludeBtnClick()
{
    const int index = FirstSelectedIndex(SelectedListBox);
    MoveSelectedItems(SelectedListBox, AvailableListBox, -1);
    SelectItemAt(SelectedListBox, index);
}

void TfmExpFldsDlg::moveAll(QListWidget *source, QListWidget *target)
{
    // Taking row 0 each time keeps the order, and the items go after those already in the target.
    while (source->count() > 0) {
        QListWidgetItem *item = source->takeItem(0);
        item->setSelected(false);
        target->addItem(item);
    }
    // The source is empty by now, so this only moves the focus and updates the buttons.
    SelectItemAt(source, 0);
}

void TfmExpFldsDlg::IncAllBtnClick()
{
    moveAll(AvailableListBox, SelectedListBox);
}

void TfmExpFldsDlg::ExAllBtnClick()
{
    moveAll(SelectedListBox, AvailableListBox);
}

void TfmExpFldsDlg::SelectedListBoxDragDrop(QListWidget *source, int position)
{
    // The drag checks accept any TExpFldsList in the program; a list that isn't one of this
    // dialog's two is turned away here.
    if (source != AvailableListBox && source != SelectedListBox)
        return;
    MoveSelectedItems(source, SelectedListBox, position);
    SelectItemAt(source, position);
}
