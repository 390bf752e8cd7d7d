// The main() of every test program: a real application object on Qt's
// offscreen platform (unless the environment names another), with the
// program's locale conventions in force. The tests expect a shop in Japan:
// Japan's clock and a UTF-8 locale unless the environment names others.
#include "platform/Locale.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) {
        qputenv("TZ", "Asia/Tokyo");
        tzset();
    }
    if (qEnvironmentVariableIsEmpty("LANG") && qEnvironmentVariableIsEmpty("LC_ALL"))
        qputenv("LANG", "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("berotrim4-tests"));
    installLocaleConventions();
    return RUN_ALL_TESTS();
}
