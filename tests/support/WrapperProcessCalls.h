#pragma once

#include "core/LumentropePluginInstance.h"
#include "support/WrapperComponent.h"

#include <functional>

namespace lmt::test
{
    /**
        The host's process calls as they reach the plug-in inside JUCE's VST3 wrapper: through
        what the wrapper's component answers when the host asks it for IAudioProcessor (the
        plug-in's guard in front of the wrapper), to a stand-in of the wrapper's process(), which
        applies the host's input changes as the test gives them, then calls processBlock unless
        the call carries no samples (a call that only passes values), as the wrapper does. The
        stand-in is the instance's play head, as the wrapper's component is. Where the instance
        puts nothing in front of the wrapper, the stand-in is called directly.

        Threads: call on the host's processing thread (one at a time); setProcessing on any.
    */
    class WrapperProcessCalls
    {
    public:
        explicit WrapperProcessCalls (LumentropePluginInstance& p) : processor (p)
        {
            processor.setPlayHead (&component);

            void* obj = nullptr;

            if (processor.queryIAudioProcessor (Steinberg::Vst::IAudioProcessor_iid, &obj) == Steinberg::kResultOk && obj != nullptr)
                guard = static_cast<Steinberg::Vst::IAudioProcessor*> (obj);

            component.onProcess = [this] (Steinberg::Vst::ProcessData& data)
            {
                if (inputChanges != nullptr)
                    (*inputChanges)();

                if (data.numSamples > 0 && buffer != nullptr)
                    processor.processBlock (*buffer, midi);
            };
        }

        ~WrapperProcessCalls()
        {
            if (guard != nullptr)
                guard->release();

            processor.setPlayHead (nullptr);
        }

        /** One process call of the host's: the input changes (what the wrapper sets on the
            parameters inside the call), then the block, or no block at all. */
        void call (juce::AudioBuffer<float>& block, const std::function<void()>& changes = {}, bool withSamples = true)
        {
            Steinberg::Vst::ProcessData data;
            data.numSamples = withSamples ? block.getNumSamples() : 0;
            data.numInputs = data.numOutputs = withSamples ? 1 : 0;

            buffer = &block;
            inputChanges = changes != nullptr ? &changes : nullptr;
            target().process (data);
            inputChanges = nullptr;
            buffer = nullptr;
        }

        /** The host's setProcessing. */
        void setProcessing (bool isProcessing)
        {
            target().setProcessing (isProcessing ? 1 : 0);
        }

        /** Whether the instance put a guard of its own in front of the wrapper. */
        bool isGuarded() const noexcept     { return guard != nullptr; }

    private:
        Steinberg::Vst::IAudioProcessor& target()
        {
            return guard != nullptr ? *guard : static_cast<Steinberg::Vst::IAudioProcessor&> (component);
        }

        LumentropePluginInstance& processor;
        WrapperComponent component;
        Steinberg::Vst::IAudioProcessor* guard = nullptr;
        juce::MidiBuffer midi;
        juce::AudioBuffer<float>* buffer = nullptr;
        const std::function<void()>* inputChanges = nullptr;

        JUCE_DECLARE_NON_COPYABLE (WrapperProcessCalls)
    };
}
