// Times the CP932 byte arithmetic on report-sized text: lengths, cuts and
// conversions of a few hundred thousand staff-name-sized strings.
#include "platform/Codec.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

int main()
{
    QStringList texts;
    // Kanji and ① take two bytes in CP932, half-width katakana and digits one, so each text is 15
    // to 17 bytes long and exceeds both the cut at 9 and the pad width of 12.
    for (int i = 0; i < 1000; ++i)
        texts.append(QStringLiteral("山田ﾀﾛｳ%1 早番①").arg(i));
    constexpr int rounds = 300;
    QElapsedTimer timer;
    timer.start();
    // Summing every result, and testing the sum at the end, keeps the timed calls from being
    // optimised away.
    long long total = 0;
    for (int r = 0; r < rounds; ++r) {
        for (const QString &t : texts)
            total += Codec::cp932Length(t) + Codec::cutCp932(t, 9).size() + Codec::padRightCp932(t, 12).size();
    }
    const double lengthMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    // A tenth of the rounds: 30 x 1000 texts, hence the rounds * 100 below.
    for (int r = 0; r < rounds / 10; ++r) {
        for (const QString &t : texts)
            total += Codec::toCp932(t).size();
    }
    const double convertMs = timer.nsecsElapsed() / 1e6;
    // The time per text covers all three calls together: 30 ms over 300000 texts would print 100
    // ns.
    std::printf("length+cut+pad: %d texts in %.1f ms (%.0f ns each)\n", rounds * 1000, lengthMs,
        lengthMs * 1e6 / (rounds * 1000.0));
    std::printf(
        "toCp932: %d texts in %.1f ms (%.0f ns each)\n", rounds * 100, convertMs, convertMs * 1e6 / (rounds * 100.0));
    return total > 0 ? 0 : 1;
}
