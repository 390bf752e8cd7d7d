// The main() of every test program: a real application object on Qt's
// offscreen platform (unless the environment names another), with the
// program's locale conventions in force.
#include "platform/Locale.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("berotrim4-tests"));
    installLocaleConventions();
    return RUN_ALL_TESTS();
}
