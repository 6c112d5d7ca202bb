/*
 * Stands in for a VST3 wrapper's component so that a test can drive state and process calls
 * without a real plug-in behind them. Two calls do real work: setState copies the whole stream
 * into a block and hands it to a callback, and process passes the host's data to another. The
 * remaining host calls return fixed answers. A test sets the callbacks before making the calls,
 * then reads the counters and the block directly, since all members are public and unsynchronised.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <functional>

// Silences these warnings for the SDK headers only; the matching END comes before the struct, so
// the code below is still checked.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field-in-constructor", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wextra-semi", "-Wshadow", "-Wdeprecated-declarations", "-Wunused-parameter",
                                     "-Wsign-conversion", "-Wconversion", "-Wfloat-equal", "-Woverloaded-virtual")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace lmt::test
{
    // The wrapper's component as the guards see it: an IComponent and IAudioProcessor that is
    // also the processor's play head, recording what setState reads, doing what a test gives it
    // to do inside a process call, and counting its references.
    struct WrapperComponent  : public Steinberg::Vst::IComponent,
                               public Steinberg::Vst::IAudioProcessor,
                               public juce::AudioPlayHead
    {
        using tresult = Steinberg::tresult;
        using int32 = Steinberg::int32;
        using uint32 = Steinberg::uint32;
        using TBool = Steinberg::TBool;
        using MediaType = Steinberg::Vst::MediaType;
        using BusDirection = Steinberg::Vst::BusDirection;
        using Arrangement = Steinberg::Vst::SpeakerArrangement;

        // The SDK interfaces have no virtual destructor, so the object must not be deleted through
        // an IComponent or IAudioProcessor pointer.
        virtual ~WrapperComponent() = default;

        tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** obj) override
        {
            using Steinberg::FUnknownPrivate::iidEqual;

            // Both interfaces derive from FUnknown, so the object holds two FUnknown bases at
            // different addresses. Each cast picks the matching one, and FUnknown itself is
            // answered through IComponent, which keeps the object's identity pointer the same on
            // every query. Other ids, IPluginBase included, get a null pointer and no new
            // reference.
            if (iidEqual (queried, Steinberg::Vst::IAudioProcessor_iid))
                *obj = static_cast<Steinberg::Vst::IAudioProcessor*> (this);
            else if (iidEqual (queried, Steinberg::Vst::IComponent_iid) || iidEqual (queried, Steinberg::FUnknown_iid))
                *obj = static_cast<Steinberg::Vst::IComponent*> (this);
            else
                return (*obj = nullptr, Steinberg::kNoInterface);

            // A successful query hands out a reference that the caller has to release: from a
            // count of 1, query gives 2 and release returns to 1.
            addRef();
            return Steinberg::kResultOk;
        }

        uint32 PLUGIN_API addRef() override     { return (uint32) ++references; }
        // Reaching zero deletes nothing; whoever created the object ends its life, so a test can
        // still read the count afterwards.
        uint32 PLUGIN_API release() override    { return (uint32) --references; }

        tresult PLUGIN_API setState (Steinberg::IBStream* state) override
        {
            // Counted before anything is read, so calls that end in kResultFalse are included.
            ++setStateCalls;
            received.reset();
            Steinberg::int64 size = 0;
            // Seeking to the end yields the size; without the seek back to the start, the read
            // would begin at the end and deliver nothing.
            state->seek (0, Steinberg::IBStream::kIBSeekEnd, &size);
            state->seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
            received.setSize ((size_t) size);
            int32 read = 0;
            state->read (received.getData(), (int32) size, &read);

            // A short read stops here: with 300 bytes announced and 200 delivered, onState is not
            // called, though received keeps its size of 300.
            if (read != (int32) size)
                return Steinberg::kResultFalse;

            if (onState != nullptr)
                onState (received);

            return Steinberg::kResultOk;
        }

        // Reports success but writes nothing to the stream.
        tresult PLUGIN_API getState (Steinberg::IBStream*) override                             { return Steinberg::kResultOk; }
        tresult PLUGIN_API initialize (Steinberg::FUnknown*) override                           { return Steinberg::kResultOk; }
        tresult PLUGIN_API terminate() override                                                 { return Steinberg::kResultOk; }
        tresult PLUGIN_API getControllerClassId (Steinberg::TUID) override                      { return Steinberg::kResultOk; }
        tresult PLUGIN_API setIoMode (Steinberg::Vst::IoMode) override                          { return Steinberg::kResultOk; }
        int32 PLUGIN_API getBusCount (MediaType, BusDirection) override                         { return 1; }
        tresult PLUGIN_API getBusInfo (MediaType, BusDirection, int32, Steinberg::Vst::BusInfo&) override { return Steinberg::kResultOk; }
        tresult PLUGIN_API getRoutingInfo (Steinberg::Vst::RoutingInfo&, Steinberg::Vst::RoutingInfo&) override { return Steinberg::kResultOk; }
        tresult PLUGIN_API activateBus (MediaType, BusDirection, int32, TBool) override         { return Steinberg::kResultOk; }
        tresult PLUGIN_API setActive (TBool) override                                           { return Steinberg::kResultOk; }

        tresult PLUGIN_API setBusArrangements (Arrangement*, int32, Arrangement*, int32) override { return Steinberg::kResultOk; }
        tresult PLUGIN_API getBusArrangement (BusDirection, int32, Arrangement&) override       { return Steinberg::kResultOk; }
        tresult PLUGIN_API canProcessSampleSize (int32) override                                { return Steinberg::kResultOk; }
        uint32 PLUGIN_API getLatencySamples() override                                          { return 0; }
        tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup&) override             { return Steinberg::kResultOk; }
        tresult PLUGIN_API setProcessing (TBool) override                                       { return Steinberg::kResultOk; }

        tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) override
        {
            // Calling an empty std::function would throw, hence the check here and in setState.
            if (onProcess != nullptr)
                onProcess (data);

            return Steinberg::kResultOk;
        }

        uint32 PLUGIN_API getTailSamples() override                                             { return 0; }

        // An empty position: the play head exists, but has no transport information to give.
        juce::Optional<PositionInfo> getPosition() const override                               { return {}; }

        // Starts at 1 for the creator's own reference, so balanced addRef and release calls bring
        // it back to 1.
        int references = 1;
        int setStateCalls = 0;
        // Holds the bytes of the latest setState only, as each call resets it first.
        juce::MemoryBlock received;

        // What the wrapper does with the bytes it read, inside its call (hands them to the
        // plug-in, say); nothing when empty.
        std::function<void (const juce::MemoryBlock&)> onState;

        // What the wrapper does inside a process call (applies the host's input changes,
        // calls processBlock, collects its output changes); nothing when empty.
        std::function<void (Steinberg::Vst::ProcessData&)> onProcess;
    };
}
