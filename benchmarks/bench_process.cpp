// processBlock with nothing auditioned against the same analyser copies done bare, and against a
// bare JUCE pass-through processor; and the same calls as JUCE's VST3 wrapper makes them (the
// host's process call, the plug-in's guard in front of the wrapper when it has one), against
// the bare pass-through called the same way.
#include "benchmarks/BenchmarkMain.h"
#include "benchmarks/BenchmarkSignals.h"
#include "benchmarks/BenchmarkTiming.h"
#include "core/LumentropePluginInstance.h"
#include "support/WrapperComponent.h"
#include <benchmark/benchmark.h>

#include <iostream>

namespace
{
    // Shared by the noise buffer, the bare copies and every prepareToPlay call, so the cases
    // handle equal amounts of audio and their times can be divided by one another. At the 48 kHz
    // used here, 512 samples last about 10.7 ms.
    constexpr int blockSize = 512;

    // The callers need at least two channels from this, since the bare copies read channels 0 and
    // 1.
    juce::AudioBuffer<float> makeNoise()   { return lmt::bench::makeNoise (blockSize); }

    /** A processor that passes its audio through and does nothing else. */
    struct BarePassThrough  : public juce::AudioProcessor
    {
        BarePassThrough()
            : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        {
        }

        const juce::String getName() const override                     { return "bare"; }
        void prepareToPlay (double, int) override                       {}
        void releaseResources() override                                {}
        // An empty body is a pass-through because JUCE hands over one buffer that holds the input
        // on entry and is taken as the output on return.
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override                    { return 0.0; }
        bool acceptsMidi() const override                               { return false; }
        bool producesMidi() const override                              { return false; }
        juce::AudioProcessorEditor* createEditor() override             { return nullptr; }
        bool hasEditor() const override                                 { return false; }
        int getNumPrograms() override                                   { return 1; }
        int getCurrentProgram() override                                { return 0; }
        void setCurrentProgram (int) override                           {}
        const juce::String getProgramName (int) override                { return {}; }
        void changeProgramName (int, const juce::String&) override      {}
        void getStateInformation (juce::MemoryBlock&) override          {}
        void setStateInformation (const void*, int) override            {}
    };

    // The floor for processBlock: two stereo copies of one block, so 2 x 2 x 512 = 2048 floats are
    // moved in each iteration.
    void BM_BareCopies (benchmark::State& state)
    {
        // The buffers are allocated and sized ahead of the loop, so the timing covers the copying
        // alone.
        auto buffer = makeNoise();
        std::vector<juce::AudioBuffer<float>> copies (2);
        for (auto& c : copies)
            c.setSize (2, blockSize);

        for (auto _ : state)
        {
            for (auto& copy : copies)
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::copy (copy.getWritePointer (c), buffer.getReadPointer (c), blockSize);
            // Handing the pointer to the library makes the result count as used; otherwise the
            // compiler could drop copies that nobody reads.
            benchmark::DoNotOptimize (copies[1].getReadPointer (0));
        }
    }

    void BM_BarePassThrough (benchmark::State& state)
    {
        BarePassThrough bare;
        // The call goes through a base pointer that DoNotOptimize makes opaque in every iteration.
        // If the compiler could see the concrete type, it could inline the empty processBlock and
        // the baseline would measure nothing.
        juce::AudioProcessor* processor = &bare;
        auto buffer = makeNoise();
        juce::MidiBuffer midi;
        processor->prepareToPlay (48000.0, blockSize);

        for (auto _ : state)
        {
            // Called as a host calls it, through the base class.
            benchmark::DoNotOptimize (processor);
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    // Calls the plug-in directly, without a wrapper. No editor is created and no parameter is
    // changed, so the instance runs in the state its constructor leaves it in.
    void BM_ProcessBlock (benchmark::State& state)
    {
        LumentropePluginInstance instance;
        // Preparation must come before the first processBlock, and it stays outside the loop so
        // that its cost is not counted.
        instance.prepareToPlay (48000.0, blockSize);
        // The same buffer goes through every iteration without being refilled, so what one call
        // leaves in it is the input of the next.
        auto buffer = makeNoise();
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            instance.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        instance.releaseResources();
    }

    /** The host's process call into a stand-in of JUCE's wrapper, which calls processBlock; for
        the plug-in, through what its component answers for IAudioProcessor when guarded. */
    void throughTheWrapper (benchmark::State& state, juce::AudioProcessor& processor, bool askForTheGuard)
    {
        lmt::test::WrapperComponent wrapper;
        auto buffer = makeNoise();
        juce::MidiBuffer midi;
        // The ProcessData argument is ignored: the audio comes from the local buffer. Everything
        // is captured by reference, so the callback is only valid while this function runs.
        wrapper.onProcess = [&] (Steinberg::Vst::ProcessData&) { processor.processBlock (buffer, midi); };
        // The processor keeps a pointer to this local object, which is why it is cleared again
        // before the function returns.
        processor.setPlayHead (&wrapper);
        processor.prepareToPlay (48000.0, blockSize);

        // The default is to call the wrapper directly; the query below replaces it only when it
        // succeeds and yields an object.
        Steinberg::Vst::IAudioProcessor* target = &wrapper;
        void* obj = nullptr;

        // The cast gives null for a processor without VST3 extensions, such as BarePassThrough,
        // and the target then stays the wrapper.
        if (auto* extensions = dynamic_cast<juce::VST3ClientExtensions*> (&processor); askForTheGuard && extensions != nullptr)
            if (extensions->queryIAudioProcessor (Steinberg::Vst::IAudioProcessor_iid, &obj) == Steinberg::kResultOk && obj != nullptr)
                target = static_cast<Steinberg::Vst::IAudioProcessor*> (obj);

        // Shows which path was really measured: 1 when a guard answered, 0 when the call fell back
        // to the wrapper. With 0, the guarded and unguarded cases time the same path and their
        // ratio should be near 1.
        if (askForTheGuard)
            state.counters["guarded"] = target != &wrapper ? 1.0 : 0.0;

        // Describes a block of 512 samples with one bus each way. It is filled once and reused, as
        // the callback takes nothing from it.
        Steinberg::Vst::ProcessData data;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;

        for (auto _ : state)
        {
            target->process (data);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        // By the COM convention of VST3, a successful query returns an object with a reference
        // that the caller must give back. No reference was taken on the wrapper, which lives on
        // the stack, so it must not be released here.
        if (target != &wrapper)
            target->release();

        processor.releaseResources();
        // The processor belongs to the caller and outlives the wrapper; without this it would be
        // left with a pointer to a destroyed play head.
        processor.setPlayHead (nullptr);
    }

    void BM_BarePassThroughThroughWrapper (benchmark::State& state)
    {
        BarePassThrough processor;
        throughTheWrapper (state, processor, false);
    }

    void BM_ProcessThroughWrapper (benchmark::State& state)
    {
        LumentropePluginInstance instance;
        throughTheWrapper (state, instance, true);
    }

    // Differs from BM_ProcessThroughWrapper only in not asking for the guard, so the ratio of the
    // two isolates what the guard costs.
    void BM_ProcessThroughWrapperUnguarded (benchmark::State& state)
    {
        LumentropePluginInstance instance;
        throughTheWrapper (state, instance, false);
    }

    /** The console report followed by the ratios processBlock is judged by. */
    class RatioReporter  : public lmt::bench::TimeKeepingReporter
    {
    public:
        void Finalize() override
        {
            ConsoleReporter::Finalize();

            // Prints a's time over b's: 6 against 2 prints 3. The count checks come first because
            // operator[] would insert a zero entry for a missing name. A case left out by a filter
            // therefore just loses its line, and a zero time is never divided by.
            auto ratio = [this] (const char* a, const char* b, const char* what)
            {
                if (times.count (a) != 0 && times.count (b) != 0 && times[b] > 0.0)
                    std::cout << what << ": " << times[a] / times[b] << "\n";
            };

            // These strings must match the registered function names; after a rename the lookup
            // finds nothing and the line is silently omitted.
            ratio ("BM_ProcessBlock", "BM_BareCopies", "processBlock / the same copies bare");
            ratio ("BM_ProcessThroughWrapper", "BM_ProcessThroughWrapperUnguarded", "through the wrapper, guarded / not guarded");
            ratio ("BM_ProcessThroughWrapper", "BM_BarePassThroughThroughWrapper", "through the wrapper / a bare pass-through through it");
            ratio ("BM_ProcessBlock", "BM_BarePassThrough", "processBlock / a bare pass-through's");
        }
    };
}

// Registered without arguments, so no "/512"-like suffix is added to the names that the reporter
// looks up.
BENCHMARK (BM_BareCopies);
BENCHMARK (BM_BarePassThrough);
BENCHMARK (BM_ProcessBlock);
BENCHMARK (BM_BarePassThroughThroughWrapper);
BENCHMARK (BM_ProcessThroughWrapperUnguarded);
BENCHMARK (BM_ProcessThroughWrapper);

// Written out because the run needs its own reporter. The JUCE initialiser is created before the
// benchmarks construct any processor and, like the reporter, lives until they have finished.
int main (int argc, char** argv)
{
    lmt::bench::stayHeadlessWithoutDisplay();
    juce::ScopedJuceInitialiser_GUI juce;
    RatioReporter reporter;
    return lmt::bench::runBenchmarks (argc, argv, &reporter);
}
