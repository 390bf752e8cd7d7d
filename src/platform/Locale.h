#pragma once

#include <QLocale>
#include <QString>

// Pins the conventions the program's texts rely on, whatever the system's
// locale: decimal point ".", short date "yyyy/MM/dd", Japanese day names,
// and the Windows font names of screens and reports mapped to installed
// fonts. Called once at start-up, after the application object exists.
void installLocaleConventions();

// The locale in force after installLocaleConventions(): Japanese, with "."
// as decimal point and "," for thousands.
QLocale programLocale();

// The short date format fixed for the whole run.
inline QString shortDateFormat()
{
    return QStringLiteral("yyyy/MM/dd");
}

// The installed family that stands in for a Windows font name ("ＭＳ ゴシック",
// "MS PGothic", "@ＭＳ ゴシック", ...); the name itself when it is not one we map.
QString substituteFontFamily(const QString &windowsFamily);
