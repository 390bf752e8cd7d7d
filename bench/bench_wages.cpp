// Actual times and wage of one million varied punched days: plain and
// four-punch days, every rounding unit and direction, with and without the
// fixed-wage split. Prints days per second, the sum of wages and work totals,
// and a hash of every bit of every result, so a faster build can be shown to
// compute exactly what the slower one did.

#include "ResultHash.h"

#include "core/ActualTimes.h"
#include "core/BasicInfRecord.h"
#include "core/CalcTypes.h"
#include "core/DayWage.h"
#include "core/SlotList.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A small deterministic generator, so every run measures the same days.
struct Lcg
{
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    uint32_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

QString timeText(int minutesFromMidnight)
{
    const bool nextDay = minutesFromMidnight >= 24 * 60;
    const int m = minutesFromMidnight % (24 * 60);
    QString text = QStringLiteral("%1:%2").arg(m / 60).arg(m % 60, 2, 10, QLatin1Char('0'));
    return nextDay ? QStringLiteral("*") + text : text;
}

// The hash over every computed value of a day.
struct DayResultHash : ResultHash
{
    using ResultHash::add;
    void add(const TActualTimes &t)
    {
        for (long double x : {t.Start, t.End, t.Break1, t.Break2, t.Break3, t.BreakTotal, t.WorkTotal, t.Late,
                 t.EarlyLeave, t.EarlyArrival, t.Overtime, t.Class1, t.Class2, t.Class3, t.Class4, t.AutoBreak})
            add(x);
    }
    void add(const TDayWage &w)
    {
        for (double x : {w.Jikyu, w.Nikyu, w.Pay, w.ComExp, w.Adjust, w.Wages})
            add(x);
    }
};

struct Day
{
    int settings;
    int plan;
    TPunches punches;
    bool holiday;
};

} // namespace

int main()
{
    const int units[] = {1, 5, 6, 10, 15, 30, 60};
    std::vector<TBasicInf> settings;
    TSlotCodes grid {};
    for (int i = 0; i < SlotCount; ++i)
        grid[i] = i < 56 ? 1 : 3; // day work up to 22:00, night after
    const QString gridText = slotCodesToSlotList(grid);
    for (int unit : units) {
        for (int type = 0; type <= 2; ++type) {
            for (int mode = 0; mode < 4; ++mode) {
                TBasicInf b;
                b.InTime = unit;
                b.OutTime = unit;
                b.Kyukei = unit == 60 ? 15 : unit;
                b.KRound1 = type;
                b.KRound2 = (type + 1) % 3;
                b.KRound3 = type;
                b.yondakoku = mode & 1;
                b.Fixwage = mode & 2;
                b.AutoBTime = b.Fixwage;
                b.Hayade = (mode == 3) ? 30 : 1;
                b.worksch = gridText;
                settings.push_back(b);
            }
        }
    }

    // Planned rows: 9-18 with a lunch gap, 13-24, and no plan at all.
    std::vector<QString> plans;
    std::vector<std::pair<double, double>> planSpans;
    {
        TSlotCodes p {};
        for (int i = 4; i < 40; ++i)
            p[i] = (i >= 16 && i < 20) ? 0 : 1;
        plans.push_back(slotCodesToSlotList(p));
        planSpans.push_back({9, 18});
        TSlotCodes q {};
        for (int i = 20; i < 64; ++i)
            q[i] = 2;
        plans.push_back(slotCodesToSlotList(q));
        planSpans.push_back({13, 24});
        plans.push_back(QString());
        planSpans.push_back({0, 0});
    }

    // A pool of punched days, drawn once; the measured loop walks through it.
    Lcg rng;
    const int poolSize = 1 << 14;
    std::vector<Day> pool;
    pool.reserve(poolSize);
    for (int i = 0; i < poolSize; ++i) {
        Day d;
        d.settings = rng.below(static_cast<int>(settings.size()));
        d.plan = rng.below(static_cast<int>(plans.size()));
        const int in = 8 * 60 + rng.below(6 * 60);
        const int out = in + 4 * 60 + rng.below(8 * 60);
        d.punches.InPunch = timeText(in);
        d.punches.OutPunch = timeText(out);
        if (rng.below(2)) {
            const int b1 = in + 120 + rng.below(60);
            d.punches.Break1Out = timeText(b1);
            d.punches.Break1Back = timeText(b1 + 15 + rng.below(60));
        }
        if (rng.below(4) == 0) {
            const int b2 = out - 90 - rng.below(30);
            d.punches.Break2Out = timeText(b2);
            d.punches.Break2Back = timeText(b2 + 10 + rng.below(20));
        }
        if (rng.below(32) == 0)
            d.punches.OutPunch.clear(); // forgot to clock out
        d.holiday = rng.below(7) == 0;
        pool.push_back(d);
    }

    TPayRates rates;
    rates.H1 = 1050;
    rates.H2 = 1200;
    rates.H3 = 1300;
    rates.H4 = 1500;
    rates.T = 480;
    rates.A = 100;
    rates.G1 = 1400;

    const int days = 1000000;
    long double checksum = 0;
    int worked = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < days; ++i) {
        const Day &d = pool[i & (poolSize - 1)];
        const TBasicInf &b = settings[d.settings];
        const auto &span = planSpans[d.plan];
        TActualTimes t;
        if (!CalcActualWorkTimes(b, plans[d.plan], span.first, span.second, d.punches, t))
            continue;
        if (t.WorkTotal > 0) {
            TDayWage w;
            CalcDayWage(b, d.holiday, t.Class1, t.Class2, t.Class3, t.Class4, rates, w);
            checksum += w.Wages + t.WorkTotal;
            ++worked;
        }
    }
    const qint64 ns = timer.nsecsElapsed();

    // The measured loop walks the pool over and over; one more walk through
    // it, outside the clock, hashes every result of every distinct day.
    DayResultHash hash;
    for (const Day &d : pool) {
        const TBasicInf &b = settings[d.settings];
        const auto &span = planSpans[d.plan];
        TActualTimes t;
        const bool computed = CalcActualWorkTimes(b, plans[d.plan], span.first, span.second, d.punches, t);
        hash.add(static_cast<uint64_t>(computed));
        hash.add(t);
        TDayWage w;
        const bool paid = CalcDayWage(b, d.holiday, t.Class1, t.Class2, t.Class3, t.Class4, rates, w);
        hash.add(static_cast<uint64_t>(paid));
        hash.add(w);
    }
    const double seconds = static_cast<double>(ns) / 1e9;
    std::printf("bench_wages: %d punched days (%d worked) in %.3f s: %.0f days per second (checksum %.2f, results "
                "hash %016llx)\n",
        days, worked, seconds, days / seconds, static_cast<double>(checksum),
        static_cast<unsigned long long>(hash.value));
    return 0;
}
