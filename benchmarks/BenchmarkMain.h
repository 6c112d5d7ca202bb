#pragma once

#include "tests/support/HeadlessWithoutDisplay.h"
#include <benchmark/benchmark.h>

/*
    Every benchmark's main. Started without a display, a benchmark runs headless as the tests
    do: JUCE would otherwise connect to ":0.0", whatever X server runs there (another user's,
    on a shared machine), and Xlib ends the process when that server goes away.
*/
namespace lmt::bench
{
    /** First thing in a benchmark's own main. */
    inline void stayHeadlessWithoutDisplay()      { lmt::test::stayHeadlessWithoutDisplay(); }

    /** Runs the benchmarks the command line selects, through reporter when one is given (the
        console's otherwise); 1 for arguments it does not know.
    */
    inline int runBenchmarks (int& argc, char** argv, ::benchmark::BenchmarkReporter* reporter = nullptr)
    {
        ::benchmark::Initialize (&argc, argv);

        if (::benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;

        ::benchmark::RunSpecifiedBenchmarks (reporter);
        ::benchmark::Shutdown();
        return 0;
    }
}

/** In place of BENCHMARK_MAIN(): the same, headless first. */
#define LMT_BENCHMARK_MAIN()                                                \
    int main (int argc, char** argv)                                        \
    {                                                                       \
        lmt::bench::stayHeadlessWithoutDisplay();                           \
        return lmt::bench::runBenchmarks (argc, argv);                      \
    }                                                                       \
    static_assert (true, "takes the semicolon after the macro")
