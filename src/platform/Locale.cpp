#include "platform/Locale.h"

#include <QLocale>

void installLocaleConventions()
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}
