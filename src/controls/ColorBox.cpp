/*
 * Fills a combo box with the standard colours behind a custom entry at index 0 and keeps each
 * entry's colour in its item data, from which Selected reads. Setting a colour searches the
 * standard entries first and falls back to the custom one. A user's pick of the custom entry opens
 * the colour dialog, and m_previous remembers where to return if it is cancelled.
 */
#include "controls/ColorBox.h"

#include "platform/DialogService.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr NamedColor standardColors[] = {
    {clBlack, "Black"},
    {clMaroon, "Maroon"},
    {clGreen, "Green"},
    {clOlive, "Olive"},
    {clNavy, "Navy"},
    {clPurple, "Purple"},
    {clTeal, "Teal"},
    {clGray, "Gray"},
    {clSilver, "Silver"},
    {clRed, "Red"},
    {clLime, "Lime"},
    {clYellow, "Yellow"},
    {clBlue, "Blue"},
    {clFuchsia, "Fuchsia"},
    {clAqua, "Aqua"},
    {clWhite, "White"},
};

} // namespace

std::span<const NamedColor> StandardNamedColors()
{
    return standardColors;
}

TColorBox::TColorBox(QWidget *parent) : QComboBox(parent)
{
    setIconSize(QSize(16, 12));
    addItem(QStringLiteral("Custom..."), int(clBlack));
    setSwatch(0, clBlack);
    for (const NamedColor &c : standardColors) {
        addItem(QString::fromLatin1(c.name), int(c.color));
        setSwatch(count() - 1, c.color);
    }
    // Index 1 is Black, the same entry m_previous starts at.
    setCurrentIndex(1);
    connect(this, &QComboBox::activated, this, &TColorBox::pick);
}

void TColorBox::setSwatch(int index, TColor color)
{
    // The screens hold some twenty boxes of the same colours: each swatch is
    // painted once (GUI thread only).
    static QHash<std::pair<TColor, std::pair<int, int>>, QIcon> painted;
    const QSize size = iconSize();
    // A missing key inserts a null icon, which marks the swatch as still to be painted.
    QIcon &icon = painted[{color, {size.width(), size.height()}}];
    if (icon.isNull()) {
        QPixmap swatch(size);
        swatch.fill(toQColor(color));
        QPainter p(&swatch);
        p.setPen(Qt::black);
        p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
        p.end();
        icon = QIcon(swatch);
    }
    setItemIcon(index, icon);
    setItemData(index, int(color));
}

TColor TColorBox::Selected() const
{
    return TColor(currentData().toInt());
}

void TColorBox::SetSelected(TColor color)
{
    // Starts behind the custom entry, so a standard colour is found under its name even if the
    // custom entry holds it too.
    for (int i = 1; i < count(); ++i) {
        if (itemData(i).toInt() == int(color)) {
            setCurrentIndex(i);
            m_previous = i;
            return;
        }
    }
    setSwatch(0, color);
    setCurrentIndex(0);
    m_previous = 0;
}

void TColorBox::pick(int index)
{
    if (index != 0) {
        m_previous = index;
        return;
    }
    QColor color = toQColor(TColor(itemData(0).toInt()));
    if (Dialogs::chooseColor(color)) {
        setSwatch(0, fromQColor(color));
        m_previous = 0;
    } else {
        // The box already shows the custom entry when activated arrives, so cancelling has to move
        // it back.
        setCurrentIndex(m_previous);
    }
}
