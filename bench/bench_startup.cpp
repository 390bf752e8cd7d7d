// Time from process start to the main window's first shown frame on the
// sample database: the program is started with BEROTRIM_EXIT_AFTER_FIRST_FRAME
// set, which makes it print "first-frame" and end right after that frame.
// The first run also builds the sample database; later runs find it.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double runOnce(const QString &program, const QProcessEnvironment &env, bool &ok)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    ok = process.waitForStarted(10000);
    while (ok && !process.readAllStandardOutput().contains("first-frame")) {
        if (!process.waitForReadyRead(30000)) {
            ok = false;
            break;
        }
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    process.waitForFinished(10000);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../app/berotrim4"));
    if (argc > 1)
        program = QString::fromLocal8Bit(argv[1]);
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "program not found: %s\n", qPrintable(program));
        return 1;
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
    env.insert(QStringLiteral("BEROTRIM_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("WAYLAND_DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    bool ok = false;
    const double first = runOnce(program, env, ok);
    if (!ok) {
        std::fprintf(stderr, "the program showed no frame\n");
        return 1;
    }
    std::vector<double> runs;
    for (int i = 0; i < 10; ++i) {
        const double ms = runOnce(program, env, ok);
        if (!ok) {
            std::fprintf(stderr, "the program showed no frame\n");
            return 1;
        }
        runs.push_back(ms);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("start-up to first frame, first run (builds the sample database): %.1f ms\n", first);
    std::printf(
        "start-up to first frame, sample database present: median %.1f ms, best %.1f ms, worst %.1f ms (%zu runs)\n",
        runs[runs.size() / 2], runs.front(), runs.back(), runs.size());
    std::printf("target: under 1000 ms -> %s\n", runs[runs.size() / 2] < 1000.0 ? "met" : "NOT met");
    return 0;
}
