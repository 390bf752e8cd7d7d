// Time from process start to the main window's first shown frame on a shop of
// 300 staff with a year of plans: the program is started with
// BEROTRIM_EXIT_AFTER_FIRST_FRAME set, which makes it print "first-frame" and
// end right after that frame. The first run builds the sample database; the
// benchmark then adds the 300 staff (sections, places, pay rates) and their
// planned shifts from six months back to six months ahead, and times the
// runs that follow on that shop. After the frame the program prints a digest
// of the frame's pixels; every run of a shop must show the same frame, and a
// faster build the same frame as the one before it (the calendar shows today,
// so digests compare within one day; the shop's folder has a fixed path, which
// the status bar shows).
//
// Every run is made on a display of the benchmark's own, an Xvfb with a
// window manager (openbox), as a user sees the program. On the large shop
// each run of the program is followed by one of a bare Qt window of the same
// size (bench_bare_window, Qt alone), and the benchmark prints the ratio of
// the two on a line that names the bare window. Targets: the program under
// 100 ms and within 1.5x of the bare window (medians of ten runs each).
#include "BenchShop.h"
#include "BenchTarget.h"

#include "platform/xwinapi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Employees = 300;

// A display of the benchmark's own: an Xvfb on a free display number with
// openbox managing its windows, both stopped when it goes.
class OwnDisplay
{
public:
    OwnDisplay() = default;
    OwnDisplay(const OwnDisplay &) = delete;
    OwnDisplay &operator=(const OwnDisplay &) = delete;
    ~OwnDisplay()
    {
        for (QProcess *p : {&m_manager, &m_server}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
    }

    // Starts both; the display's name (":N"), empty after saying why when
    // either did not start.
    QString start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || openbox.isEmpty()) {
            std::fprintf(stderr, "Xvfb and openbox are needed for a display of the benchmark's own\n");
            return QString();
        }
        // Xvfb picks a free number and writes it to the pipe.
        int fds[2];
        if (::pipe(fds) != 0)
            return QString();
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        // Both go with the benchmark also when it ends early (std::exit).
        for (QProcess *p : {&m_server, &m_manager})
            p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.start(xvfb,
            {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ::close(fds[1]);
        QByteArray number;
        char c = 0;
        while (m_server.waitForStarted(10000) && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.isEmpty()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return QString();
        }
        const QString display = QStringLiteral(":") + QString::fromLatin1(number);
        // The window manager says when it manages the display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        m_manager.setProcessEnvironment(env);
        m_manager.start(openbox, {QStringLiteral("--startup"), QStringLiteral("echo window-manager-ready")});
        QByteArray said;
        while (!said.contains("window-manager-ready") && m_manager.waitForReadyRead(10000))
            said += m_manager.readAllStandardOutput();
        if (!said.contains("window-manager-ready")) {
            std::fprintf(stderr, "openbox did not start on %s\n", qPrintable(display));
            return QString();
        }
        return display;
    }

private:
    QProcess m_server;
    QProcess m_manager;
};

double runOnce(const QString &program, const QProcessEnvironment &env, bool &ok, QByteArray &frameHash,
    const QStringList &arguments = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    ok = process.waitForStarted(10000);
    QByteArray output;
    while (ok && !output.contains("first-frame")) {
        if (!process.waitForReadyRead(30000)) {
            ok = false;
            break;
        }
        output += process.readAllStandardOutput();
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    process.waitForFinished(10000);
    output += process.readAllStandardOutput();
    const qsizetype at = output.indexOf("frame-hash ");
    frameHash = at < 0 ? QByteArray("none") : output.mid(at + 11, output.indexOf('\n', at) - at - 11).trimmed();
    return ms;
}

// The text values of one column of a table, in key order.
QStringList columnTexts(DbDatabase &db, const QString &sql)
{
    QStringList out;
    DbQuery q(&db);
    q.setSqlText(sql);
    q.open();
    for (q.first(); !q.eof(); q.next())
        out << q.field(0)->asString();
    return out;
}

// Adds the staff and their year of plans to the sample shop the program
// built, through the data module as the program writes them. Returns the
// number of planned rows written; 0 after saying why.
int growSampleShop(const QDir &home)
{
    std::unique_ptr<TMemIniFile> ini = std::make_unique<TMemIniFile>(home.filePath(QStringLiteral("bench.ini")));
    IniSettings = ini.get();
    auto module = std::make_unique<Tdm1>();
    dm1 = module.get();
    TSessionInfo info;
    LoadSessionInfo(info);
    info.LocalDatabase = GetSampleDatabaseDir();
    ConfigureSession(info);
    dm1->dbSession1->open();
    if (!EstablishConnection(info)) {
        std::fprintf(stderr, "cannot open the sample shop\n");
        return 0;
    }
    DbDatabase &db = *dm1->dbDatabase1;
    const QStringList sections = columnTexts(db, QStringLiteral("SELECT Name FROM clsSection ORDER BY ID"));
    const QStringList belongs = columnTexts(db, QStringLiteral("SELECT Name FROM clsBelong ORDER BY ID"));
    const QStringList classes = columnTexts(db, QStringLiteral("SELECT Name FROM clsWorker ORDER BY ID"));
    const QStringList posts = columnTexts(db, QStringLiteral("SELECT Name FROM clsWorkplace ORDER BY ID"));
    QStringList patterns;
    QList<QByteArray> patternSlots;
    {
        DbQuery q(&db);
        q.setSqlText(QStringLiteral("SELECT Name, worksch FROM clsPattern WHERE worksch IS NOT NULL ORDER BY ID"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            patterns << q.field(0)->asString();
            patternSlots << q.field(1)->asBytes();
        }
    }
    if (sections.isEmpty() || belongs.isEmpty() || classes.isEmpty() || posts.isEmpty() || patterns.isEmpty()) {
        std::fprintf(stderr, "the sample shop has no masters to use\n");
        return 0;
    }

    const QDate today = QDate::currentDate();
    const QDate first = today.addMonths(-6);
    const QDate last = first.addYears(1).addDays(-1);
    int planned = 0;
    {
        DbTransaction transaction(db);
        DbQuery emp(&db), wage(&db), spec(&db);
        emp.setSqlText(QStringLiteral("INSERT INTO Employee1 (Code, Name, Furigana, Sex, SecName, AffName, WorkName, "
                                      "Employ, RetiCls) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '在職')"));
        wage.setSqlText(QStringLiteral("INSERT INTO Employee2 (Code, Payday, Hourpay1, ComExp) VALUES (?, ?, ?, 300)"));
        spec.setSqlText(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, TotalTime, worksch) "
                                       "VALUES (?, ?, ?, 8, ?)"));
        for (int e = 0; e < Employees; ++e) {
            const QString code = QStringLiteral("E%1").arg(e, 4, 10, QLatin1Char('0'));
            emp.params(0).setValue(code);
            emp.params(1).setValue(QStringLiteral("社員%1").arg(e));
            emp.params(2).setValue(QStringLiteral("ｼｬｲﾝ%1").arg(e));
            emp.params(3).setValue(e % 2 ? QStringLiteral("女") : QStringLiteral("男"));
            emp.params(4).setValue(sections.at(e % sections.size()));
            emp.params(5).setValue(belongs.at(e % belongs.size()));
            emp.params(6).setValue(posts.at(e % posts.size()));
            emp.params(7).setValue(classes.at(e % classes.size()));
            emp.execSql();
            wage.params(0).setValue(code);
            wage.params(1).setValue(first);
            wage.params(2).setValue(1000.0 + e);
            wage.execSql();
            for (QDate d = first; d <= last; d = d.addDays(1)) {
                // Two days off a week, the rest on the shifts in turn.
                if ((e + d.dayOfWeek()) % 7 < 2)
                    continue;
                const int p = (e + d.day()) % int(patterns.size());
                spec.params(0).setValue(d);
                spec.params(1).setValue(code);
                spec.params(2).setValue(patterns.at(p));
                spec.params(3).setValue(patternSlots.at(p));
                spec.execSql();
                ++planned;
            }
        }
        transaction.commit();
    }
    closeBenchShop(module);
    return planned;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../app/berotrim4"));
    if (argc > 1)
        program = QString::fromLocal8Bit(argv[1]);
    if (!QFileInfo(program).isExecutable()) {
        return benchCannotRun("program not found: %s", qPrintable(program));
    }
    const QString bare = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_bare_window"));
    if (!QFileInfo(bare).isExecutable()) {
        return benchCannotRun("the bare window not found: %s", qPrintable(bare));
    }
    OwnDisplay ownDisplay;
    const QString display = ownDisplay.start();
    if (display.isEmpty())
        return benchCannotRun("no display of its own");
    // The shop lives in a folder of a fixed name: the status bar of the frame
    // shows its path, and the frames of two builds compare only on one path.
    QDir home(QDir::temp().filePath(QStringLiteral("bench_startup-shop")));
    home.removeRecursively();
    if (!home.mkpath(QStringLiteral("."))) {
        return benchCannotRun("cannot make %s", qPrintable(home.path()));
    }
    // BENCH_KEEP_SHOP keeps the shop for profiling the program on it.
    const bool keep = qEnvironmentVariableIsSet("BENCH_KEEP_SHOP");
    if (keep)
        std::printf("shop kept in %s\n", qPrintable(home.path()));
    const auto cleanUp = qScopeGuard([&home, keep] {
        if (!keep)
            QDir(home.path()).removeRecursively();
    });
    const QString share = home.filePath(QStringLiteral("share"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), share);
    env.insert(QStringLiteral("BEROTRIM_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("DISPLAY"), display);
    for (const char *other : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(other));

    // The times of count runs, quickest first; empty when a run showed no
    // frame. frameHash: the frame's digest ("WIDTHxHEIGHT digest"), or the
    // distinct ones the runs showed, each once (the window manager may give
    // the window its focus before or after the first frame). bareRuns, when
    // given: after each run of the program one of the bare window of the
    // frame's size, timed there, and pairRatios the program's time over the
    // bare window's of each pair, smallest first.
    auto timedRuns = [&](int count, QByteArray &frameHash, std::vector<double> *bareRuns = nullptr,
                         std::vector<double> *pairRatios = nullptr) {
        QList<QByteArray> frames;
        std::vector<double> runs;
        for (int i = 0; i < count; ++i) {
            bool ok = false;
            QByteArray hash;
            runs.push_back(runOnce(program, env, ok, hash));
            if (!ok) {
                std::fprintf(stderr, "the program showed no frame\n");
                return std::vector<double>();
            }
            if (bareRuns) {
                const QList<QByteArray> size = hash.split(' ').value(0).split('x');
                QByteArray unused;
                bareRuns->push_back(runOnce(
                    bare, env, ok, unused, {QString::fromLatin1(size.value(0)), QString::fromLatin1(size.value(1))}));
                if (!ok) {
                    std::fprintf(stderr, "the bare window showed no frame\n");
                    return std::vector<double>();
                }
                pairRatios->push_back(benchRatio(runs.back(), bareRuns->back(), "the bare window"));
            }
            if (!frames.contains(hash))
                frames << hash;
        }
        std::sort(frames.begin(), frames.end());
        frameHash = frames.join(", ");
        std::sort(runs.begin(), runs.end());
        if (bareRuns) {
            std::sort(bareRuns->begin(), bareRuns->end());
            std::sort(pairRatios->begin(), pairRatios->end());
        }
        return runs;
    };
    QByteArray firstHash, sampleHash, shopHash;
    const std::vector<double> firstRun = timedRuns(1, firstHash);
    const std::vector<double> sample = timedRuns(5, sampleHash);
    if (firstRun.empty() || sample.empty())
        return BenchExit::CannotRun;
    const double first = firstRun.front();

    qputenv("XDG_DATA_HOME", share.toUtf8());
    const int planned = growSampleShop(home);
    if (planned <= 0)
        return BenchExit::CannotRun;
    std::vector<double> bareRuns, pairRatios;
    const std::vector<double> runs = timedRuns(10, shopHash, &bareRuns, &pairRatios);
    if (runs.empty())
        return BenchExit::CannotRun;
    std::printf("start-up to first frame, first run (builds the sample database): %.1f ms\n", first);
    std::printf("start-up to first frame, sample shop: median %.1f ms (%zu runs), frame %s\n",
        sample[sample.size() / 2], sample.size(), sampleHash.constData());
    std::printf("start-up to first frame, shop of %d staff with %d planned rows: median %.1f ms, best %.1f ms, "
                "worst %.1f ms (%zu runs), frame %s\n",
        Employees, planned, runs[runs.size() / 2], runs.front(), runs.back(), runs.size(), shopHash.constData());
    const double median = runs[runs.size() / 2];
    const double bareMedian = bareRuns[bareRuns.size() / 2];
    const double ratio = benchRatio(median, bareMedian, "the bare window");
    std::printf("bare Qt window of the same size (%s), each run after one of the program's: median %.1f ms, best "
                "%.1f ms, worst %.1f ms; the program's ratio to the bare window %.2fx (medians), run by run "
                "%.2f/%.2f/%.2fx (min/median/max)\n",
        shopHash.split(' ').value(0).constData(), bareMedian, bareRuns.front(), bareRuns.back(), ratio,
        pairRatios.front(), pairRatios[pairRatios.size() / 2], pairRatios.back());
    const auto within = std::count_if(pairRatios.begin(), pairRatios.end(), [](double r) { return r <= 1.5; });
    std::printf("runs within 1.5x of the bare window run after them: %td of %zu\n", within, pairRatios.size());
    BenchTargets targets;
    targets.check(median < 100.0, "under 100 ms");
    targets.check(ratio <= 1.5, "within 1.5x of a bare Qt window");
    return targets.exitCode();
}
