#pragma once

#include <QFont>
#include <QWidget>

// The font the screens are laid out in: "Meiryo UI" (the platform's stand-in
// family where it is missing) at 12 pixels.
inline QFont ScreenFormFont()
{
    QFont f(QStringLiteral("Meiryo UI"));
    f.setPixelSize(12);
    return f;
}

// Gives a screen form the screens' font and a background of its own.
inline void SetUpScreenForm(QWidget *form)
{
    form->setFont(ScreenFormFont());
    form->setAutoFillBackground(true);
}
