/*
 * Puts an IAudioProcessor of its own between the host and JUCE's VST3 wrapper. A query for that
 * interface finds the wrapper behind the play head pointer and answers with a new Guard, and the
 * host's calls then pass through it to the wrapper. Two of them do more than forward: process is
 * bracketed by a counted call, and setProcessing also tells the router.
 */
#include "core/host/ProcessCallGuard.h"
#include "core/host/HostCallRouter.h"
#include "core/host/HostObjectReferences.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field-in-constructor", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wextra-semi", "-Wshadow", "-Wdeprecated-declarations", "-Wunused-parameter",
                                     "-Wsign-conversion", "-Wconversion", "-Wfloat-equal", "-Woverloaded-virtual")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

using namespace Steinberg;

namespace
{
    class Guard  : public Vst::IAudioProcessor
    {
    public:
        Guard (Vst::IAudioProcessor& wrapperProcessor, FUnknown& wrapperObject, HostCallRouter& hostCalls)
            : processor (wrapperProcessor), owner (wrapperObject), router (hostCalls)
        {
            // This reference, given back in the destructor, keeps the wrapper's object alive for
            // as long as the guard exists. processor needs none of its own, because both
            // references are made from the same play head object.
            owner.addRef();
        }

        virtual ~Guard()                        { owner.release(); }

        // Only IAudioProcessor is the guard's; the object's identity and every other interface
        // stay the wrapper's.
        tresult PLUGIN_API queryInterface (const TUID queriedIid, void** obj) override
        {
            // IAudioProcessor must not be passed on to the owner, or the host would get the
            // wrapper's own and go round the guard.
            if (! FUnknownPrivate::iidEqual (queriedIid, Vst::IAudioProcessor_iid))
                return owner.queryInterface (queriedIid, obj);

            // The pointer handed out carries a reference for the caller to release, counted on the
            // guard and not on the wrapper.
            addRef();
            *obj = static_cast<Vst::IAudioProcessor*> (this);
            return kResultOk;
        }

        uint32 PLUGIN_API addRef() override     { return references.add(); }
        uint32 PLUGIN_API release() override    { return references.release (this); }

        tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                               Vst::SpeakerArrangement* outputs, int32 numOuts) override
        {
            return processor.setBusArrangements (inputs, numIns, outputs, numOuts);
        }

        tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr) override
        {
            return processor.getBusArrangement (dir, index, arr);
        }

        tresult PLUGIN_API canProcessSampleSize (int32 size) override       { return processor.canProcessSampleSize (size); }
        uint32 PLUGIN_API getLatencySamples() override                      { return processor.getLatencySamples(); }
        tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override { return processor.setupProcessing (setup); }
        uint32 PLUGIN_API getTailSamples() override                         { return processor.getTailSamples(); }

        tresult PLUGIN_API setProcessing (TBool state) override
        {
            // The wrapper handles the change first; the router then hears what the host asked for,
            // whatever result the wrapper gave.
            const auto result = processor.setProcessing (state);
            router.setHostProcessing (state != 0);
            return result;
        }

        tresult PLUGIN_API process (Vst::ProcessData& data) override
        {
            // Lives until the wrapper's process has returned, so the end is counted only after the
            // output changes are written.
            const ProcessCalls::Call call (router.getProcessCalls());
            return processor.process (data);
        }

    private:
        Vst::IAudioProcessor& processor;
        FUnknown& owner;
        HostCallRouter& router;
        HostObjectReferences references;
    };
}

int32_t ProcessCallGuard::queryAudioProcessor (juce::AudioPlayHead* wrapperPlayHead, const char* interfaceId, void** obj,
                                               HostCallRouter& router)
{
    *obj = nullptr;

    // A null id is turned away before the comparison would read it.
    if (interfaceId == nullptr || ! FUnknownPrivate::iidEqual (interfaceId, Vst::IAudioProcessor_iid))
        return kNoInterface;

    // The play head type is unrelated to the VST3 interfaces, so only a run-time cast can cross
    // over to them. A null play head gives null here too.
    auto* processor = dynamic_cast<Vst::IAudioProcessor*> (wrapperPlayHead);
    auto* component = dynamic_cast<Vst::IComponent*> (wrapperPlayHead);

    // Both are needed: one to forward to, the other to hold the reference on. *obj is still null
    // on this way out.
    if (processor == nullptr || component == nullptr)
        return kNoInterface;

    *obj = static_cast<Vst::IAudioProcessor*> (new Guard (*processor, *component, router));
    return kResultOk;
}
