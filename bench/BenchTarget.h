#pragma once

#include <cstdarg>
#include <cstdio>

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

    // What main returns: 0 when every target checked was met, 1 otherwise.
    int exitCode() const { return m_allMet ? 0 : 1; }

private:
    bool m_allMet = true;
};
