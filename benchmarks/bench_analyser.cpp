// The analyser's costs, each against a bare baseline measured in the same run:
//  - processBlock with the analyser on, against the two analyser copies and the FIFO
//    writes done bare;
//  - the worker's CPU time per second of stereo audio on two routes at 48 kHz, with the
//    display taking 60 spectra a second (ANALYSER RESOLUTION 10 and 12);
//  - the FFT as the engine runs it (juce::dsp::FFT, whichever engine JUCE was built
//    with) against FFTW called directly the way JUCE's FFTW engine calls it;
//  - the chart builder's frame for a 1250-column chart;
//  - the resident memory an instance adds with the analyser running.
#include "benchmarks/BenchmarkMain.h"
#include "benchmarks/BenchmarkSignals.h"
#include "benchmarks/BenchmarkTiming.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "dsp/analyser/AnalyserLockstep.h"
#include "dsp/analyser/LMT_FilterSpectralPlot.h"

#include <benchmark/benchmark.h>

#if LMT_BENCH_HAVE_FFTW
 #include <fftw3.h>
#endif

#include <chrono>
#include <fstream>
#include <malloc.h>
#include <thread>

namespace
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    const char* juceFftEngine()
    {
       #if JUCE_DSP_USE_STATIC_FFTW
        return "FFTW";
       #else
        return "JUCE's own";
       #endif
    }

    /** A real instance with its analyser on, the view's builder attached, the response
        plot on the input route and the worker running.
    */
    struct RunningAnalyser
    {
        explicit RunningAnalyser (int resolution)
            : engine (instance.getFftProcessor())
        {
            instance.getParams().setNonAutomatableParam (nullptr, ANALYSER_RESOLUTION, resolution);
            AnalyserLockstep::applyResolution (engine, resolution);
            engine.setEnabled (true);
            builder = AnalyserLockstep::makeViewBuilder (engine, 1250, 400);
            instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
            instance.prepareToPlay (sampleRate, blockSize);
            AnalyserLockstep::settle (engine, [this] { process (silence()); });
            engine.setFilterPlot (std::make_unique<LMT_FilterSpectralPlot> (instance.getParams()), 0);
        }

        ~RunningAnalyser()
        {
            builder.reset();
            instance.releaseResources();
        }

        juce::AudioBuffer<float>& silence()
        {
            quiet.setSize (2, blockSize);
            quiet.clear();
            return quiet;
        }

        void process (juce::AudioBuffer<float>& block)   { instance.processBlock (block, midi); }

        LumentropePluginInstance instance;
        KvFftProcessor& engine;
        std::unique_ptr<KvFftChartBuilder> builder;
        juce::AudioBuffer<float> quiet;
        juce::MidiBuffer midi;
    };

    // In real time the reader has long gone back to sleep when the next block comes; a
    // block pushed the moment it finished would time its wind-down too.
    void settleLikeBetweenBlocks()
    {
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    double seconds (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    //==============================================================================
    // processBlock: each block is timed alone, after the worker has read the one before,
    // so that every block is written whole (a full FIFO would drop it and cost less).

    void BM_ProcessBlockAnalyserOn (benchmark::State& state)
    {
        RunningAnalyser analyser ((int) state.range (0));
        auto block = lmt::bench::makeNoise (blockSize);

        for (auto _ : state)
        {
            AnalyserLockstep::waitUntilConsumed (analyser.engine);
            settleLikeBetweenBlocks();
            const auto start = std::chrono::steady_clock::now();
            analyser.process (block);
            state.SetIterationTime (seconds (start));
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }
    }

    // The same copies into rings that another thread reads a hop at a time, woken and
    // waited for between blocks as the engine's worker is: the cache lines it read have
    // to come back to the audio thread's core in both measurements.
    void BM_BareCopiesAndFifoWrites (benchmark::State& state)
    {
        const auto hop = (int) state.range (0);
        auto block = lmt::bench::makeNoise (blockSize);
        std::vector<juce::AudioBuffer<float>> copies (2, juce::AudioBuffer<float> (2, blockSize));
        const auto fifoSize = 2 * juce::jmax (hop, blockSize);
        std::vector<juce::AudioBuffer<float>> rings (2, juce::AudioBuffer<float> (2, fifoSize));
        std::vector<juce::AudioBuffer<float>> history (2, juce::AudioBuffer<float> (2, hop));
        juce::AbstractFifo fifo (fifoSize);
        juce::WaitableEvent wake;
        std::atomic<bool> stop { false };

        std::thread reader ([&]
        {
            while (! stop.load())
            {
                wake.wait (10);

                while (fifo.getNumReady() >= hop)
                {
                    int s1, n1, s2, n2;
                    fifo.prepareToRead (hop, s1, n1, s2, n2);

                    for (size_t r = 0; r < 2; ++r)
                        for (int c = 0; c < 2; ++c)
                        {
                            history[r].copyFrom (c, 0, rings[r], c, s1, n1);
                            history[r].copyFrom (c, n1, rings[r], c, s2, n2);
                        }

                    fifo.finishedRead (n1 + n2);
                }
            }
        });

        for (auto _ : state)
        {
            while (fifo.getNumReady() >= hop)
            {
                wake.signal();
                std::this_thread::yield();
            }

            settleLikeBetweenBlocks();

            const auto start = std::chrono::steady_clock::now();

            for (auto& copy : copies)
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::copy (copy.getWritePointer (c), block.getReadPointer (c), blockSize);

            int start1, size1, start2, size2;
            fifo.prepareToWrite (blockSize, start1, size1, start2, size2);

            for (size_t r = 0; r < 2; ++r)
                for (int c = 0; c < 2; ++c)
                {
                    rings[r].copyFrom (c, start1, copies[r], c, 0, size1);
                    rings[r].copyFrom (c, start2, copies[r], c, size1, size2);
                }

            fifo.finishedWrite (size1 + size2);
            state.SetIterationTime (seconds (start));
            benchmark::DoNotOptimize (rings[1].getReadPointer (0));
        }

        stop = true;
        wake.signal();
        reader.join();
    }

    //==============================================================================
    // The worker's CPU time for one second of audio, the display asking 60 times.

    void BM_WorkerCpuPerSecondOfAudio (benchmark::State& state)
    {
        RunningAnalyser analyser ((int) state.range (0));
        auto noise = lmt::bench::makeNoise (48000);
        juce::AudioBuffer<float> block (2, blockSize);
        const auto samplesPerFrame = (int) (sampleRate / 60.0);
        auto cpu = 0.0;
        auto audioSeconds = 0.0;

        for (auto _ : state)
        {
            const auto before = lmt::bench::threadCpuSeconds (analyser.engine);
            auto sinceFrame = 0;

            for (int start = 0; start + blockSize <= noise.getNumSamples(); start += blockSize)
            {
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, noise, c, start, blockSize);

                analyser.process (block);
                AnalyserLockstep::waitUntilConsumed (analyser.engine);
                sinceFrame += blockSize;

                if (sinceFrame >= samplesPerFrame)
                {
                    analyser.engine.deliverSpectrum();
                    sinceFrame -= samplesPerFrame;
                }
            }

            cpu += lmt::bench::threadCpuSeconds (analyser.engine) - before;
            audioSeconds += (double) noise.getNumSamples() / sampleRate;
        }

        state.counters["worker_cpu_percent"] = 100.0 * cpu / audioSeconds;
        state.counters["spectra"] = (double) analyser.engine.getNumSpectraPublished();
    }

    //==============================================================================
    // The transform: as the engine runs it, and FFTW directly.

    void BM_FftThroughJuce (benchmark::State& state)
    {
        const auto order = (int) state.range (0);
        const auto n = 1 << order;
        juce::dsp::FFT fft (order);
        auto input = lmt::bench::makeNoise (n);
        std::vector<float> data ((size_t) (2 * n));

        for (auto _ : state)
        {
            std::copy (input.getReadPointer (0), input.getReadPointer (0) + n, data.begin());
            fft.performFrequencyOnlyForwardTransform (data.data(), true);
            benchmark::DoNotOptimize (data.data());
        }

        state.SetLabel (juceFftEngine());
    }

    // One channel's whole chain (scale, window, transform, dB, curve, rows), as the worker
    // runs it four times per spectrum for two stereo routes.
    void BM_SpectrumChainOneChannel (benchmark::State& state)
    {
        const auto order = (int) state.range (0);
        const auto n = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<float> window ((size_t) n), curve ((size_t) n, -1.0f), data ((size_t) (2 * n));
        juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) n,
                                                                  juce::dsp::WindowingFunction<float>::blackmanHarris, true);
        auto input = lmt::bench::makeNoise (n);

        AnalyserSpectrumChain::Context context;
        context.fftSize = n;
        context.fft = &fft;
        context.window = window.data();
        context.windowLength = n;
        context.rows = { -90.0f, 0.0f, 379.0f, 0.0f, 403.2f };

        for (auto _ : state)
        {
            AnalyserSpectrumChain::loadScaled (data.data(), input.getReadPointer (0), 2.0f / (float) n, context);
            AnalyserSpectrumChain::computeLevels (data.data(), context, curve.data(), n);
            AnalyserSpectrumChain::mapLevelsToRows (data.data(), context);
            benchmark::DoNotOptimize (data.data());
        }

        state.SetLabel (juceFftEngine());
    }

   #if LMT_BENCH_HAVE_FFTW
    void BM_FftwDirect (benchmark::State& state)
    {
        const auto n = 1 << (int) state.range (0);
        auto input = lmt::bench::makeNoise (n);
        std::vector<float> data ((size_t) (2 * n));
        auto* out = reinterpret_cast<fftwf_complex*> (data.data());
        // The flags JUCE's FFTW engine plans with.
        auto plan = fftwf_plan_dft_r2c_1d (n, data.data(), out, FFTW_ESTIMATE | FFTW_UNALIGNED);

        for (auto _ : state)
        {
            std::copy (input.getReadPointer (0), input.getReadPointer (0) + n, data.begin());
            fftwf_execute_dft_r2c (plan, data.data(), out);

            for (int i = 0; i <= n / 2; ++i)
                data[(size_t) i] = std::hypot (out[i][0], out[i][1]);

            benchmark::DoNotOptimize (data.data());
        }

        fftwf_destroy_plan (plan);
    }
   #endif

    //==============================================================================
    // One display frame of the chart builder, 1250 columns, both routes visible.

    void BM_BuildLines1250Columns (benchmark::State& state)
    {
        KvFftProcessor engine;
        auto builder = AnalyserLockstep::makeViewBuilder (engine, 1250, 400);
        const auto n = 1 << (int) state.range (0);
        builder->prepare ((int) sampleRate, n, 2);
        builder->setRouteVisible (0, true);
        builder->setRouteVisible (1, true);

        KvFftProcessor::SpectrumSet spectra (2, juce::AudioBuffer<float> (1, 2 * n));
        juce::Random random (5);

        for (auto& s : spectra)
            for (int i = 0; i < n / 2; ++i)
                s.setSample (0, i, 150.0f + 100.0f * random.nextFloat());

        for (auto _ : state)
        {
            builder->build (spectra);
            benchmark::DoNotOptimize (&builder->getPath (1));
        }

        state.counters["percent_of_frame"] = benchmark::Counter (16.7e-3 / 100.0, benchmark::Counter::kIsIterationInvariantRate
                                                                                   | benchmark::Counter::kInvert);
    }

    void BM_BareColumnMinimum (benchmark::State& state)
    {
        const auto n = 1 << (int) state.range (0);
        KvFftProcessor::SpectrumSet spectra (2, juce::AudioBuffer<float> (1, 2 * n));

        for (auto _ : state)
        {
            auto total = 0.0f;
            for (auto& s : spectra)
                for (int i = 0; i < n / 2; i += 4)
                    total += juce::FloatVectorOperations::findMinimum (s.getReadPointer (0) + i, 4);
            benchmark::DoNotOptimize (total);
        }
    }

    //==============================================================================
    // Memory an instance takes with its analyser running at a resolution: resident set
    // and live heap before and after (run one resolution per process for clean numbers:
    // --benchmark_filter=ResidentMemory.*/12).

    long residentKiB()
    {
        std::ifstream status ("/proc/self/status");
        std::string key;

        while (status >> key)
        {
            if (key == "VmRSS:")
            {
                long kib = 0;
                status >> kib;
                return kib;
            }

            status.ignore (1024, '\n');
        }

        return 0;
    }

    double liveHeapMiB()
    {
        const auto info = mallinfo2();
        return (double) (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    }

    void BM_ResidentMemoryOfAnInstance (benchmark::State& state)
    {
        long residentAdded = 0;
        double heapAdded = 0.0;

        for (auto _ : state)
        {
            const auto residentBefore = residentKiB();
            const auto heapBefore = liveHeapMiB();
            RunningAnalyser analyser ((int) state.range (0));
            auto block = lmt::bench::makeNoise (blockSize);

            for (int i = 0; i < 200; ++i)
            {
                analyser.process (block);
                AnalyserLockstep::waitUntilConsumed (analyser.engine);
                analyser.engine.deliverSpectrum();
            }

            residentAdded = residentKiB() - residentBefore;
            heapAdded = liveHeapMiB() - heapBefore;
        }

        state.counters["resident_MiB"] = (double) residentAdded / 1024.0;
        state.counters["heap_MiB"] = heapAdded;
    }
}

// Each timed block waits for the reader and a short settle first, so the iteration count
// is fixed: left to the library, a microsecond of timed work would ask for a million blocks.
constexpr int timedBlocks = 20000;
BENCHMARK (BM_BareCopiesAndFifoWrites)->Arg (4096)->Arg (128)->UseManualTime()->Iterations (timedBlocks);
BENCHMARK (BM_ProcessBlockAnalyserOn)->Arg (10)->Arg (12)->UseManualTime()->Iterations (timedBlocks);
BENCHMARK (BM_WorkerCpuPerSecondOfAudio)->Arg (10)->Arg (12)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_FftThroughJuce)->Arg (13)->Arg (15)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SpectrumChainOneChannel)->Arg (13)->Arg (15)->Unit (benchmark::kMicrosecond);
#if LMT_BENCH_HAVE_FFTW
BENCHMARK (BM_FftwDirect)->Arg (13)->Arg (15)->Unit (benchmark::kMicrosecond);
#endif
BENCHMARK (BM_BareColumnMinimum)->Arg (13)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_BuildLines1250Columns)->Arg (13)->Arg (15)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ResidentMemoryOfAnInstance)->Arg (10)->Arg (12)->Iterations (1)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    lmt::bench::stayHeadlessWithoutDisplay();
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
