// A host restoring a session: one state per instance, handed over on several threads at once.
// Each thread reads states as the plug-in reads them ("StateRead"), and, for the baseline in
// the same run, as the framework's own tree reader does ("FrameworkRead"), which takes its
// process-wide string pool's lock for every node and property name. "x_framework" is the
// plug-in's time per state over the framework's at the same number of threads.
#include "benchmarks/BenchmarkMain.h"
#include "core/LumentropePluginInstance.h"
#include "core/StateFormat.h"
#include "tests/support/StateBlocks.h"
#include <benchmark/benchmark.h>
#include <map>
#include <thread>

namespace
{
    constexpr int statesPerThread = 40;

    juce::MemoryBlock sessionState()
    {
        LumentropePluginInstance source;

        for (int i = 0; i < 80; ++i)
            source.getParams().setAutomatableParam (nullptr, i, source.getParams().getAutomatableParam (i) + 1.0f);

        return lmt::test::stateOf (source);
    }

    const juce::MemoryBlock& sessionBlock()
    {
        static const auto block = sessionState();
        return block;
    }

    std::map<int, double> frameworkMsPerState;

    // Runs read statesPerThread times on each of the threads at once; the time per state.
    template <typename Read>
    double msPerState (int threads, Read&& read)
    {
        std::vector<std::thread> workers;
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([&read]
            {
                for (int i = 0; i < statesPerThread; ++i)
                    benchmark::DoNotOptimize (read());
            });

        for (auto& worker : workers)
            worker.join();

        return (juce::Time::getMillisecondCounterHiRes() - start) / (double) (threads * statesPerThread);
    }

    void BM_FrameworkRead (benchmark::State& state)
    {
        const auto threads = (int) state.range (0);
        double ms = 0.0;

        for (auto _ : state)
        {
            ms = msPerState (threads, []
            {
                return juce::ValueTree::readFromData (sessionBlock().getData(), sessionBlock().getSize()).getNumChildren();
            });
            state.SetIterationTime (ms / 1000.0);
        }

        frameworkMsPerState[threads] = ms;
        state.counters["ms_per_state"] = ms;
    }

    void BM_StateRead (benchmark::State& state)
    {
        const auto threads = (int) state.range (0);
        double ms = 0.0;

        for (auto _ : state)
        {
            ms = msPerState (threads, []
            {
                return StateFormat::decode (sessionBlock().getData(), sessionBlock().getSize(), false)->selectsBank;
            });
            state.SetIterationTime (ms / 1000.0);
        }

        state.counters["ms_per_state"] = ms;

        if (const auto baseline = frameworkMsPerState.find (threads); baseline != frameworkMsPerState.end() && baseline->second > 0.0)
            state.counters["x_framework"] = ms / baseline->second;
    }
}

BENCHMARK (BM_FrameworkRead)->Arg (1)->Arg (4)->Arg (9)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StateRead)->Arg (1)->Arg (4)->Arg (9)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
LMT_BENCHMARK_MAIN();
