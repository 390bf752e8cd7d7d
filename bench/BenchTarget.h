#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// What a benchmark's exit code says: every target met, a target missed, or
// the case could not be run at all (its set-up failed, the program refused
// or asked something, its results could not be read, its baseline or its
// capture came back empty), so that nothing was measured. A run that
// measured nothing never reads as a missed target.
namespace BenchExit {
constexpr int AllMet = 0;
constexpr int TargetMissed = 1;
constexpr int CannotRun = 2;
constexpr int NotMeasured = CannotRun;
} // namespace BenchExit

inline int benchSayCannotRun(const char *why, std::va_list args)
{
    std::fprintf(stderr, "cannot run: ");
    std::vfprintf(stderr, why, args);
    std::fprintf(stderr, "\n");
    return BenchExit::CannotRun;
}

// Says on stderr why the case cannot be run ("cannot run: ..."); what main
// returns then.
inline int benchCannotRun(const char *why, ...) __attribute__((format(printf, 1, 2)));
inline int benchCannotRun(const char *why, ...)
{
    std::va_list args;
    va_start(args, why);
    benchSayCannotRun(why, args);
    va_end(args);
    return BenchExit::CannotRun;
}

// The same from inside a helper: ends the benchmark there.
[[noreturn]] inline void benchEndCannotRun(const char *why, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] inline void benchEndCannotRun(const char *why, ...)
{
    std::va_list args;
    va_start(args, why);
    benchSayCannotRun(why, args);
    va_end(args);
    std::fflush(stdout);
    std::exit(BenchExit::CannotRun);
}

// Ends the benchmark when one side of a comparison measured nothing (no
// time passed, no statements or rows were captured): it says so on stdout
// and stderr ("measured nothing: ...") and prints no ratio, since a ratio to
// nothing would read as a figure.
inline void benchRequireMeasured(bool measured, const char *what, ...) __attribute__((format(printf, 2, 3)));
inline void benchRequireMeasured(bool measured, const char *what, ...)
{
    if (measured)
        return;
    std::va_list args;
    va_start(args, what);
    char line[512];
    std::vsnprintf(line, sizeof line, what, args);
    va_end(args);
    std::printf("measured nothing: %s; no ratio\n", line);
    std::fflush(stdout);
    std::fprintf(stderr, "measured nothing: %s\n", line);
    std::exit(BenchExit::NotMeasured);
}

// A time over its baseline's, both of which must have measured something
// (what names the baseline in the message when it did not).
inline double benchRatio(double measured, double baseline, const char *what)
{
    benchRequireMeasured(measured > 0 && baseline > 0, "%s: %g against its baseline's %g", what, measured, baseline);
    return measured / baseline;
}

// The targets a benchmark measures itself against. Each is printed as a line
// "target: <what> -> met" (or "-> NOT met"), and the program's exit code
// says whether all of them were met, so that whoever runs the benchmarks
// sees a missed target as a failure without reading the lines.
class BenchTargets
{
public:
    // what is a printf format with its arguments; returns met.
    bool check(bool met, const char *what, ...) __attribute__((format(printf, 3, 4)))
    {
        std::va_list args;
        va_start(args, what);
        std::printf("target: ");
        std::vprintf(what, args);
        va_end(args);
        std::printf(" -> %s\n", met ? "met" : "NOT met");
        m_allMet = m_allMet && met;
        return met;
    }

    // What main returns: BenchExit::AllMet when every target checked was
    // met, BenchExit::TargetMissed otherwise.
    int exitCode() const { return m_allMet ? BenchExit::AllMet : BenchExit::TargetMissed; }

private:
    bool m_allMet = true;
};
