// Backup and restore of a shop with a year of planned shifts (300 employees x
// 365 days by default), against a plain copy of the same database folder
// (every file read and written, then flushed to the disk). Progress
// callbacks only count. Each figure is the median of five runs.
//
// Prints "backup level 0:", "backup level 9:" and "restore:" lines, each
// ending "ratio X.XXx" (its time over the plain copy's). Targets: level 0
// within 6x, restore within 25x; the exit code is 1 when one is missed.
//
// Usage: bench_backup [employees]   (default 300)

#include "BenchShop.h"
#include "BenchTarget.h"
#include "platform/FolderSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <tuple>
#include <unistd.h>

namespace {

constexpr int runs = 5;

qint64 median(QList<qint64> times)
{
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// A year of planned rows, each with its slot row and times.
void fillPlannedYear(DbDatabase &db, int employees)
{
    DbTransaction transaction(db);
    DbQuery emp(&db), spec(&db);
    emp.setSqlText(QStringLiteral("INSERT INTO Employee1 (Code, Name, RetiCls) VALUES (?, ?, '在職')"));
    spec.setSqlText(
        QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, BreakTime, TotalTime, "
                       "Jikyu, Pay, Wages, worksch) VALUES (?, ?, '早番', 9, 18, 1, 8, 1000, 8000, 8000, ?)"));
    const QByteArray planned = benchPlannedSlots();
    for (int e = 0; e < employees; ++e) {
        const QString code = QStringLiteral("E%1").arg(e, 4, 10, QLatin1Char('0'));
        emp.params(0).setValue(code);
        emp.params(1).setValue(QStringLiteral("社員%1").arg(e));
        emp.execSql();
        for (QDate d(2024, 1, 1); d.year() == 2024 && d < QDate(2024, 12, 31); d = d.addDays(1)) {
            spec.params(0).setValue(d);
            spec.params(1).setValue(code);
            spec.params(2).setValue(planned);
            spec.execSql();
        }
    }
    transaction.commit();
}

// Every file of the folder read and written into another, then flushed.
void plainCopy(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (const QFileInfo &file : QDir(from).entryInfoList(QDir::Files | QDir::Hidden)) {
        const int in = ::open(QFile::encodeName(file.absoluteFilePath()).constData(), O_RDONLY);
        const int out = ::open(
            QFile::encodeName(QDir(to).filePath(file.fileName())).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (ssize_t n; (n = ::read(in, buffer.data(), size_t(buffer.size()))) > 0;)
            if (::write(out, buffer.constData(), size_t(n)) != n)
                break;
        ::fsync(out);
        ::close(out);
        ::close(in);
    }
    syncFolder(to);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int employees = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    QTemporaryDir home;
    std::unique_ptr<TMemIniFile> ini;
    std::unique_ptr<Tdm1> module;
    if (!openBenchShop(home, ini, module))
        return BenchExit::CannotRun;
    DbDatabase &db = *dm1->dbDatabase1;
    fillPlannedYear(db, employees);
    const QString shop = home.filePath(QStringLiteral("shop"));
    const QStringList tables = db.tableNames();
    std::printf("%d employees, %lld planned rows, database %.1f MB\n", employees,
        static_cast<long long>(employees) * 365, QFileInfo(shop + QStringLiteral("/zavurad.db")).size() / 1048576.0);

    QElapsedTimer timer;
    QList<qint64> copyTimes;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        plainCopy(shop, home.filePath(QStringLiteral("copy%1").arg(i)));
        copyTimes << timer.elapsed();
    }
    const qint64 copy = median(copyTimes);
    std::printf("plain copy: %lld ms\n", static_cast<long long>(copy));

    long long callbacks = 0;
    const DbProgress count = [&callbacks](int) { ++callbacks; };
    // Each figure's name, ratio and goal (0: none).
    QList<std::tuple<const char *, double, double>> ratios;
    auto report = [copy, &ratios](const char *what, qint64 ms, double goal) {
        const double ratio = benchRatio(double(ms), double(copy), what);
        std::printf("%s: %lld ms, ratio %.2fx\n", what, static_cast<long long>(ms), ratio);
        ratios.append({what, ratio, goal});
    };
    bool failed = false;
    try {
        for (int level : {0, 9}) {
            QList<qint64> times;
            for (int i = 0; i < runs; ++i) {
                timer.start();
                db.backup(home.filePath(QStringLiteral("level%1.bkp").arg(level)), QStringLiteral("bench"), tables,
                    level, count);
                times << timer.elapsed();
            }
            std::printf("  file %.1f MB\n",
                QFileInfo(home.filePath(QStringLiteral("level%1.bkp").arg(level))).size() / 1048576.0);
            report(level == 0 ? "backup level 0" : "backup level 9", median(times), level == 0 ? 6.0 : 0.0);
        }
        QList<qint64> times;
        db.closeDataSets();
        for (int i = 0; i < runs; ++i) {
            timer.start();
            db.restore(home.filePath(QStringLiteral("level0.bkp")), tables, count);
            times << timer.elapsed();
        }
        report("restore", median(times), 25.0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        failed = true;
    }
    std::printf("(%lld progress callbacks)\n", callbacks);
    dm1->dbDatabase1->close();
    dm1 = nullptr;
    IniSettings = nullptr;
    if (failed)
        return BenchExit::CannotRun;
    BenchTargets targets;
    for (const auto &[what, ratio, goal] : std::as_const(ratios))
        if (goal > 0)
            targets.check(ratio <= goal, "%s within %.0fx of the plain copy", what, goal);
    return targets.exitCode();
}
