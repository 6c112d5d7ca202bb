// processBlock while a band is auditioned against a bare cascade of the same JUCE stages,
// and silence against noise once filter states have had time to decay.
#include "benchmarks/BenchmarkMain.h"
#include "benchmarks/BenchmarkTiming.h"
#include "benchmarks/BenchmarkSignals.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "dsp/audition/AuditionBand.h"
#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>
#include <iostream>
#include <map>

namespace
{
    constexpr double sampleRate = 48000.0;
    // One block lasts 512 / 48000 s, about 10.67 ms, so a measured time per block can be read
    // against that real-time budget.
    constexpr int blockSize = 512;
    // 100 ms is 4800 samples, or 9.375 blocks, rounded up to whole blocks. Ten blocks last about
    // 106.7 ms, so one fade is over before the next begins.
    constexpr int blocksPerFade = 10;       // a 100 ms fade spans ten 512-sample blocks at 48 kHz

    juce::AudioBuffer<float> makeNoise()   { return lmt::bench::makeNoise (blockSize); }

    juce::AudioBuffer<float> makeSilence()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        // The sized AudioBuffer constructor leaves its samples uninitialised, so the silence has
        // to be written explicitly.
        buffer.clear();
        return buffer;
    }

    /** An instance holding EQ2's bell on both channels, its fades over. */
    struct AuditionedInstance
    {
        AuditionedInstance()
        {
            // prepareToPlay doesn't store the rate and block size in the AudioProcessor base
            // class; this call does, as a host would beforehand.
            instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
            instance.prepareToPlay (sampleRate, blockSize);
            auto& store = instance.getParams();
            store.setNonAutomatableParam (nullptr, NonAutomatableParamId::AUDITING_OPTION, true);
            store.setNonAutomatableParam (nullptr, NonAutomatableParamId::FILTER_AUDITION_LEFT, (int) AuditionBand::eq2Bell);
            store.setNonAutomatableParam (nullptr, NonAutomatableParamId::FILTER_AUDITION_RIGHT, (int) AuditionBand::eq2Bell);
            // 50 blocks are about 533 ms, over five times the fade. They also leave noise in the
            // filter states, which a silent source then has to let decay.
            run (makeNoise(), 50);
        }

        void run (const juce::AudioBuffer<float>& source, int blocks)
        {
            for (int b = 0; b < blocks; ++b)
            {
                // processBlock overwrites the buffer, so each block needs a fresh copy of the
                // source. Passing true keeps the existing allocation when it is large enough.
                buffer.makeCopyOf (source, true);
                instance.processBlock (buffer, midi);
            }
        }

        // Sets both channels to the same code with no block processed in between. Zero releases
        // the audition.
        void setCode (int code)
        {
            instance.getParams().setNonAutomatableParam (nullptr, NonAutomatableParamId::FILTER_AUDITION_LEFT, code);
            instance.getParams().setNonAutomatableParam (nullptr, NonAutomatableParamId::FILTER_AUDITION_RIGHT, code);
        }

        LumentropePluginInstance instance;
        juce::AudioBuffer<float> buffer { 2, blockSize };
        juce::MidiBuffer midi;
    };

    void processAuditioned (benchmark::State& state, const juce::AudioBuffer<float>& source)
    {
        AuditionedInstance rig;
        rig.run (source, 2000);    // about 21 s: long enough for every state to decay on silence

        for (auto _ : state)
        {
            // The copy is timed too. The bare cascade also copies its source inside the timed
            // loop, so both sides of the ratio carry that cost.
            rig.buffer.makeCopyOf (source, true);
            rig.instance.processBlock (rig.buffer, rig.midi);
            benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
        }
    }

    void BM_AuditionedNoise (benchmark::State& state)      { processAuditioned (state, makeNoise()); }
    void BM_AuditionedSilence (benchmark::State& state)    { processAuditioned (state, makeSilence()); }

    // A fade starts every 100 ms, so that the per-sample ramping path runs all the time.
    void BM_AuditionedFading (benchmark::State& state)
    {
        AuditionedInstance rig;
        const auto noise = makeNoise();
        int block = 0;

        for (auto _ : state)
        {
            // The rig starts on eq2Bell, so the first switch must go elsewhere to cause a fade:
            // block 10 gives 10 / 10 = 1, odd, hence eq3Bell; block 20 gives 2, even, hence
            // eq2Bell again.
            if (++block % blocksPerFade == 0)
                rig.setCode ((block / blocksPerFade) % 2 == 0 ? AuditionBand::eq2Bell : AuditionBand::eq3Bell);

            rig.buffer.makeCopyOf (noise, true);
            rig.instance.processBlock (rig.buffer, rig.midi);
            benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
        }
    }

    // Silence after the audition has been released and its fade has run.
    void BM_ReleasedSilence (benchmark::State& state)
    {
        AuditionedInstance rig;
        rig.setCode (0);
        // 20 blocks are about 213 ms, twice the fade, so the release finishes on noise before the
        // silence starts.
        rig.run (makeNoise(), 20);
        const auto silence = makeSilence();
        rig.run (silence, 2000);

        for (auto _ : state)
        {
            rig.buffer.makeCopyOf (silence, true);
            rig.instance.processBlock (rig.buffer, rig.midi);
            benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
        }
    }

    /** The same four stages per channel, run bare, plus the two analyser copies. */
    void bareCascade (benchmark::State& state, const juce::AudioBuffer<float>& source)
    {
        using Stage = juce::dsp::StateVariableTPTFilter<double>;
        // Indexed by channel, then by stage. Filter state is held in double, but the stages
        // exchange float samples through the shared block.
        Stage stages[2][4];
        const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 1 };

        for (auto& channel : stages)
            for (int s = 0; s < 4; ++s)
            {
                channel[s].prepare (spec);
                channel[s].setType (s < 2 ? juce::dsp::StateVariableTPTFilterType::highpass : juce::dsp::StateVariableTPTFilterType::lowpass);
                // A resonance of 1/√2 makes each stage a Butterworth section. Two in series give a
                // 24 dB per octave slope that is 6 dB down at the cutoff, here on both sides of a
                // 185 to 1554 Hz band.
                channel[s].setResonance (1.0 / std::sqrt (2.0));
                channel[s].setCutoffFrequency (s < 2 ? 185.0 : 1554.0);
            }

        juce::AudioBuffer<float> buffer (2, blockSize);
        std::vector<juce::AudioBuffer<float>> copies (2, juce::AudioBuffer<float> (2, blockSize));

        auto processOnce = [&]
        {
            buffer.makeCopyOf (source, true);

            // Taken before the filters run in place, since the unfiltered input is gone
            // afterwards.
            for (int c = 0; c < 2; ++c)
                copies[0].copyFrom (c, 0, buffer, c, 0, blockSize);

            for (int c = 0; c < 2; ++c)
            {
                // AudioBlock only refers to these samples, so each stage replaces them and the
                // next one reads its result.
                float* channel[] = { buffer.getWritePointer (c) };
                juce::dsp::AudioBlock<float> block (channel, 1, (size_t) blockSize);

                for (auto& stage : stages[c])
                    stage.process (juce::dsp::ProcessContextReplacing<float> (block));
            }

            for (int c = 0; c < 2; ++c)
                copies[1].copyFrom (c, 0, buffer, c, 0, blockSize);
        };

        // 2050 matches the auditioned runs' warm-up: 50 blocks in the rig's constructor plus 2000
        // of the source.
        for (int b = 0; b < 2050; ++b)
            processOnce();

        for (auto _ : state)
        {
            processOnce();
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::DoNotOptimize (copies[1].getReadPointer (0));
        }
    }

    void BM_BareCascadeNoise (benchmark::State& state)     { bareCascade (state, makeNoise()); }
    void BM_BareCascadeSilence (benchmark::State& state)   { bareCascade (state, makeSilence()); }

    /** The console report followed by the ratios the audition is judged by. */
    class RatioReporter  : public lmt::bench::TimeKeepingReporter
    {
    public:
        // Ratios need the times of several benchmarks, so they are printed here, once the whole
        // run has ended.
        void Finalize() override
        {
            ConsoleReporter::Finalize();

            auto ratio = [this] (const char* a, const char* b, const char* what)
            {
                // A benchmark left out by a filter has no entry, and its ratio is skipped.
                // Checking count first keeps operator[] from inserting a zero. Times of 3.0 and
                // 2.0 print 1.5.
                if (times.count (a) != 0 && times.count (b) != 0 && times[b] > 0.0)
                    std::cout << what << ": " << times[a] / times[b] << "\n";
            };

            // These strings must equal the registered function names below; after a rename the
            // line silently disappears from the report. The goals are only printed, not enforced.
            ratio ("BM_AuditionedNoise", "BM_BareCascadeNoise", "auditioned / bare cascade (goal <= 2)");
            ratio ("BM_AuditionedFading", "BM_BareCascadeNoise", "auditioned while fading / bare cascade");
            ratio ("BM_AuditionedSilence", "BM_AuditionedNoise", "auditioned silence / noise (goal <= 1)");
            ratio ("BM_ReleasedSilence", "BM_AuditionedNoise", "released silence / auditioned noise");
            ratio ("BM_BareCascadeSilence", "BM_BareCascadeNoise", "bare silence / noise");
        }
    };
}

BENCHMARK (BM_BareCascadeNoise);
BENCHMARK (BM_BareCascadeSilence);
BENCHMARK (BM_AuditionedNoise);
BENCHMARK (BM_AuditionedSilence);
BENCHMARK (BM_AuditionedFading);
BENCHMARK (BM_ReleasedSilence);

int main (int argc, char** argv)
{
    lmt::bench::stayHeadlessWithoutDisplay();
    // Lives until main returns, so JUCE stays initialised for every plug-in instance the
    // benchmarks create; the rigs hold no initialiser of their own.
    juce::ScopedJuceInitialiser_GUI juce;
    RatioReporter reporter;
    return lmt::bench::runBenchmarks (argc, argv, &reporter);
}
