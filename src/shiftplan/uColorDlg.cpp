/*
 * Shows a short list of colours and turns a click, an activation or a key move in it into an
 * accepted choice. The constructor puts a custom entry in row 0 and the named colours after it,
 * with the colour number of a row stored under Qt::UserRole. The list's signals and the key filter
 * all end in ColorListBox1Click, which puts the colour in m_selected and closes the dialog with
 * accept. setSelected gives the starting colour and moves the list to the matching row.
 */
#include "shiftplan/uColorDlg.h"

#include "controls/ColorBox.h"
#include "platform/DialogService.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

TfmColorDlg *fmColorDlg = nullptr;

namespace {

constexpr NamedColor extendedColors[] = {
    {clMoneyGreen, "Money Green"},
    {clSkyBlue, "Sky Blue"},
    {clCream, "Cream"},
    {clMedGray, "Medium Gray"},
};

QIcon swatch(TColor color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(toQColor(color));
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, so 16 by 12 is cut
    // to 15 by 11. Without that the right and bottom edges would fall outside the pixmap.
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

// Esc cancels the list; a key that moves the selection picks the entry it
// moved to, as a click does.
class KeyFilter : public QObject
{
public:
    explicit KeyFilter(TfmColorDlg *dialog) : QObject(dialog), m_dialog(dialog) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            m_dialog->reject();
            return true;
        }
        QListWidget *list = m_dialog->ColorListBox1;
        if (watched != list || m_inside)
            return false;
        const int before = list->currentRow();
        // The list handles the key inside the filter, so that its row can be compared before and
        // after. While m_inside is set, a nested key press other than Esc goes to the list
        // unfiltered.
        m_inside = true;
        const bool handled = static_cast<QObject *>(list)->event(event);
        m_inside = false;
        // A key that leaves the row where it was, such as Up on the top row, confirms nothing and
        // the dialog stays open.
        if (list->currentRow() != before && list->currentRow() >= 0)
            m_dialog->ColorListBox1Click(list->currentRow());
        return handled;
    }

private:
    TfmColorDlg *m_dialog;
    bool m_inside = false;
};

} // namespace

TfmColorDlg::TfmColorDlg(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("fmColorDlg"));
    setWindowTitle(QStringLiteral("カラー"));
    resize(122, 354);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ColorListBox1 = new QListWidget(this);
    ColorListBox1->setObjectName(QStringLiteral("ColorListBox1"));
    ColorListBox1->setIconSize(QSize(16, 12));
    auto add = [this](TColor color, const QString &name) {
        auto *item = new QListWidgetItem(swatch(color), name, ColorListBox1);
        item->setData(Qt::UserRole, int(color));
        item->setSizeHint(QSize(0, 16));
    };
    add(clBlack, QStringLiteral("Custom..."));
    for (const NamedColor &c : StandardNamedColors())
        add(c.color, QString::fromLatin1(c.name));
    for (const NamedColor &c : extendedColors)
        add(c.color, QString::fromLatin1(c.name));
    layout->addWidget(ColorListBox1);
    ColorListBox1->installEventFilter(new KeyFilter(this));
    connect(ColorListBox1, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *item) { ColorListBox1Click(ColorListBox1->row(item)); });
    connect(ColorListBox1, &QListWidget::itemActivated, this,
        [this](QListWidgetItem *item) { ColorListBox1Click(ColorListBox1->row(item)); });
}

TfmColorDlg::~TfmColorDlg()
{
    // The global is cleared only when it points at this instance, so destroying another one leaves
    // it alone.
    if (fmColorDlg == this)
        fmColorDlg = nullptr;
}

void TfmColorDlg::setSelected(TColor color)
{
    m_selected = color;
    // The search starts at 1 because row 0 holds a changing colour: a named colour must land on
    // its name even when the custom entry carries the same number.
    for (int i = 1; i < ColorListBox1->count(); ++i)
        if (ColorListBox1->item(i)->data(Qt::UserRole).toInt() == int(color)) {
            ColorListBox1->setCurrentRow(i);
            return;
        }
    // Any other colour is the custom entry's.
    ColorListBox1->item(0)->setIcon(swatch(color));
    ColorListBox1->item(0)->setData(Qt::UserRole, int(color));
    ColorListBox1->setCurrentRow(0);
}

void TfmColorDlg::ColorListBox1Click(int index)
{
    if (index < 0 || index >= ColorListBox1->count())
        return;
    if (index == 0) {
        QColor color = toQColor(m_selected);
        // A cancelled colour dialog leaves the list's "none" colour, black.
        m_selected = Dialogs::chooseColor(color) ? fromQColor(color) : clBlack;
        ColorListBox1->item(0)->setIcon(swatch(m_selected));
        ColorListBox1->item(0)->setData(Qt::UserRole, int(m_selected));
    } else {
        m_selected = ColorListBox1->item(index)->data(Qt::UserRole).toInt();
    }
    accept();
}
