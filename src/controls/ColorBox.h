#pragma once

#include "core/WinColors.h"

#include <QComboBox>

#include <span>

// A colour with its readable (English) name, as the colour lists show it.
struct NamedColor
{
    TColor color;
    const char *name;
};

// The sixteen standard colours, black first.
std::span<const NamedColor> StandardNamedColors();

// A drop-down list of the standard colours with readable names and, first, a
// custom entry that opens the colour dialog (the class library's colour box
// with standard colours, a custom colour and pretty names). Colours are
// Windows colour values.
class TColorBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TColorBox(QWidget *parent = nullptr);

    TColor Selected() const;
    // A colour that is not one of the standard colours becomes the custom entry's.
    void SetSelected(TColor color);

private:
    void pick(int index);
    void setSwatch(int index, TColor color);

    int m_previous = 1;
};
