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

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Employees = 300;

double runOnce(const QString &program, const QProcessEnvironment &env, bool &ok, QByteArray &frameHash)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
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
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("WAYLAND_DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // The times of count runs, quickest first; empty when a run showed no
    // frame. frameHash: the frame's digest, "differs" when runs differed.
    auto timedRuns = [&](int count, QByteArray &frameHash) {
        std::vector<double> runs;
        for (int i = 0; i < count; ++i) {
            bool ok = false;
            QByteArray hash;
            runs.push_back(runOnce(program, env, ok, hash));
            if (!ok) {
                std::fprintf(stderr, "the program showed no frame\n");
                return std::vector<double>();
            }
            if (i > 0 && hash != frameHash)
                hash = "differs";
            frameHash = hash;
        }
        std::sort(runs.begin(), runs.end());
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
    const std::vector<double> runs = timedRuns(10, shopHash);
    if (runs.empty())
        return BenchExit::CannotRun;
    std::printf("start-up to first frame, first run (builds the sample database): %.1f ms\n", first);
    std::printf("start-up to first frame, sample shop: median %.1f ms (%zu runs), frame %s\n",
        sample[sample.size() / 2], sample.size(), sampleHash.constData());
    std::printf("start-up to first frame, shop of %d staff with %d planned rows: median %.1f ms, best %.1f ms, "
                "worst %.1f ms (%zu runs), frame %s\n",
        Employees, planned, runs[runs.size() / 2], runs.front(), runs.back(), runs.size(), shopHash.constData());
    BenchTargets targets;
    targets.check(runs[runs.size() / 2] < 100.0, "under 100 ms");
    return targets.exitCode();
}
