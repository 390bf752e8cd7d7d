// A bare Qt window, the yardstick of bench_startup: Qt alone, started the way
// the program is, showing an empty window of the size given ("bench_bare_window
// WIDTH HEIGHT") and, like the program with BEROTRIM_EXIT_AFTER_FIRST_FRAME,
// printing "first-frame" and ending right after its first frame.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class BareWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        if (m_painted)
            return;
        m_painted = true;
        // The frame is complete once this paint returns.
        QTimer::singleShot(0, this, [] {
            std::printf("first-frame\n");
            std::fflush(stdout);
            QApplication::exit(0);
        });
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.resize(argc > 2 ? std::atoi(argv[1]) : 960, argc > 2 ? std::atoi(argv[2]) : 600);
    window.show();
    return app.exec();
}
