// processBlock with nothing auditioned against the same analyser copies done bare.
#include "benchmarks/BenchmarkMain.h"
#include "benchmarks/BenchmarkSignals.h"
#include "core/LumentropePluginInstance.h"
#include <benchmark/benchmark.h>

namespace
{
    constexpr int blockSize = 512;

    juce::AudioBuffer<float> makeNoise()   { return lmt::bench::makeNoise (blockSize); }

    void BM_ProcessBlock (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        LumentropePluginInstance instance;
        instance.prepareToPlay (48000.0, blockSize);
        auto buffer = makeNoise();
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            instance.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        instance.releaseResources();
    }

    void BM_BareCopies (benchmark::State& state)
    {
        auto buffer = makeNoise();
        std::vector<juce::AudioBuffer<float>> copies (2);
        for (auto& c : copies)
            c.setSize (2, blockSize);

        for (auto _ : state)
        {
            for (auto& copy : copies)
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::copy (copy.getWritePointer (c), buffer.getReadPointer (c), blockSize);
            benchmark::DoNotOptimize (copies[1].getReadPointer (0));
        }
    }
}

BENCHMARK (BM_BareCopies);
BENCHMARK (BM_ProcessBlock);
LMT_BENCHMARK_MAIN();
