#include "platform/Locale.h"
#include "platform/Version.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral(BEROTRIM_PROGRAM_FILE));
    QApplication::setApplicationDisplayName(QStringLiteral("ベロトリム4"));
    installLocaleConventions();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ベロトリム4"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
