// The analysis module's meters and loudness calculator, per second of stereo 48 kHz audio
// fed in 480-sample blocks, against a bare copy of the same audio. The goal is well under
// 1 % of one core (10 ms per second of audio) for each.
#include "benchmarks/BenchmarkMain.h"
#include "benchmarks/BenchmarkSignals.h"
#include "benchmarks/BenchmarkTiming.h"
#include "dsp/analysis/KV_KMeterProcessor.h"
#include "dsp/analysis/KV_MeterProcessors.h"
#include "dsp/analysis/KV_PeakProcessorStereo.h"
#include "dsp/analysis/KWeightingFilter.h"
#include "dsp/analysis/ZT4_LufsCalculator.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    constexpr int blocksPerSecond = 100;

    const juce::AudioBuffer<float>& noiseBlock()
    {
        static const auto block = lmt::bench::makeNoise (blockSize);
        return block;
    }

    void reportPerSecond (benchmark::State& state)
    {
        // One iteration is one second of audio: 100 x seconds per iteration is the share of
        // one core in percent.
        state.counters["core_percent"] = benchmark::Counter (0.01, benchmark::Counter::kIsIterationInvariantRate
                                                                   | benchmark::Counter::kInvert);
    }

    void BM_BareCopy (benchmark::State& state)
    {
        juce::AudioBuffer<float> target (2, blockSize);
        for (auto _ : state)
            for (int b = 0; b < blocksPerSecond; ++b)
            {
                target.makeCopyOf (noiseBlock(), true);
                benchmark::DoNotOptimize (target.getReadPointer (0));
            }
        reportPerSecond (state);
    }

    template <class Processor>
    void BM_Meter (benchmark::State& state)
    {
        Processor p;
        p.prepare (rate, blockSize, 2);
        if constexpr (std::is_same_v<Processor, KV_KMeterProcessor>)
            p.setKWeighting (state.range (0) != 0);

        for (auto _ : state)
            for (int b = 0; b < blocksPerSecond; ++b)
            {
                p.push (noiseBlock());
                while (p.process()) {}
                benchmark::DoNotOptimize (p.getOutput().getReadPointer (0));
            }
        reportPerSecond (state);
    }

    void BM_KWeightingFilter (benchmark::State& state)
    {
        std::array<KWeightingFilter, 2> filters;
        for (auto& f : filters)
            f.prepare (rate);
        auto block = noiseBlock();

        for (auto _ : state)
            for (int b = 0; b < blocksPerSecond; ++b)
                for (int c = 0; c < 2; ++c)
                    filters[(size_t) c].process (block.getWritePointer (c), blockSize);
        reportPerSecond (state);
    }

    // The calculator works on its own thread: each iteration pushes one second and waits for
    // it to be measured; the time counted is the pushing thread's plus the calculator's CPU.
    void BM_LoudnessCalculator (benchmark::State& state)
    {
        ZT4_LufsCalculator calculator (rate, 2);
        calculator.start();
        int expected = 0;

        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            const auto cpuBefore = lmt::bench::threadCpuSeconds (calculator);

            for (int b = 0; b < blocksPerSecond; ++b)
                calculator.push (noiseBlock());
            const auto pushSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

            expected += 10;
            while (calculator.getBlocksProcessed() < expected)
                std::this_thread::yield();

            state.SetIterationTime (pushSeconds + lmt::bench::threadCpuSeconds (calculator) - cpuBefore);
        }
        reportPerSecond (state);
    }
}

BENCHMARK (BM_BareCopy);
BENCHMARK (BM_Meter<KV_VScopeProcessor>);
BENCHMARK (BM_Meter<KV_RmsProcessor>);
BENCHMARK (BM_Meter<KV_KMeterProcessor>)->Arg (0)->Arg (1);
BENCHMARK (BM_Meter<KV_PeakProcessorStereo>);
BENCHMARK (BM_Meter<KV_GainReductionProcessor>);
BENCHMARK (BM_KWeightingFilter);
BENCHMARK (BM_LoudnessCalculator)->UseManualTime();

LMT_BENCHMARK_MAIN();
