#pragma once

#include <juce_core/juce_core.h>
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include <pthread.h>
#include <time.h>

namespace lmt::bench
{
    /** Percent of a 60 Hz display frame that one iteration took, from the loop's wall time
        since startMs (juce::Time::getMillisecondCounterHiRes).
    */
    inline void reportFrameShare (benchmark::State& state, double startMs)
    {
        const auto perIterationMs = (juce::Time::getMillisecondCounterHiRes() - startMs)
                                  / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
        state.counters["pct_of_16.7ms"] = 100.0 * perIterationMs / (1000.0 / 60.0);
    }

    /** Percent of a 60 Hz display frame that one iteration took, from the time the loop
        summed itself (`totalMs`, when parts of an iteration are not timed).
    */
    inline void reportFrameShareOfTotal (benchmark::State& state, double totalMs)
    {
        state.counters["pct_of_16.7ms"] = 100.0 * totalMs / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations())
                                        / (1000.0 / 60.0);
    }

    /** The CPU time a running thread has used so far, in seconds (0 when it can't be read). */
    inline double threadCpuSeconds (const juce::Thread& thread)
    {
        clockid_t clock;
        timespec time {};

        if (pthread_getcpuclockid ((pthread_t) thread.getThreadId(), &clock) != 0 || clock_gettime (clock, &time) != 0)
            return 0.0;

        return (double) time.tv_sec + (double) time.tv_nsec * 1.0e-9;
    }

    /** The console report, keeping each benchmark's real time per iteration by its name for
        what a reporter prints after the table.
    */
    class TimeKeepingReporter  : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns (const std::vector<Run>& reports) override
        {
            for (const auto& run : reports)
                if (run.run_type == Run::RT_Iteration && ! run.error_occurred)
                    times[run.benchmark_name()] = run.GetAdjustedRealTime();

            ConsoleReporter::ReportRuns (reports);
        }

    protected:
        std::map<std::string, double> times;
    };
}
