// Seeded sequences of what the unit, a host and its processing do, in the orders three kinds of
// host make them, against the real parameter, host-call router, store, bridge and the simulated
// unit: at rest the parameter, the store and the unit (and the host, where it can know) agree on
// the last action, as the plug-in met it.
//
// The hosts, with JUCE's VST3 wrapper around the plug-in (its controller keeps a copy of each
// value and passes a value on only when it differs from that copy and from the plug-in's; the
// process calls' input changes are passed on inside the call when they differ from the plug-in's;
// what the plug-in hands the wrapper off its message thread leaves with the next call's output
// changes, a call that passes values only included):
// - JUCE's VST3 hosting: a write goes to the host's own value, to the next call's input and to the
//   controller, at once from its UI thread or, from another thread, through the one slot per
//   parameter that its UI thread hands to the controller at each tick; the plug-in's output
//   values go to that slot only, never to the host's own value; its UI thread stalls now and then
//   (up to 3 s of ticks).
// - a host that takes the plug-in's output values as its own and never passes them back, and
//   writes with the process calls (Ardour 7.3, measured: its writes come with the calls only,
//   and it says nothing when its engine stops);
// - a host whose writes come through the controller only once it has stopped the processing or
//   deactivated the plug-in (and with both while it runs).
// Actions: the unit's knob, its A/B switch, host writes (single, bursts, automation ramps), process
// calls of 16-4096 samples and calls that only pass values, the processing stopped and started
// (said, or for the second host also not said), the plug-in deactivated and activated, and a run
// of calls past 2^16. Every call is made on the test's thread, which is the plug-in's message
// thread, so a host that processes on its UI thread is in every sequence.
//
// The last action is the last of the unit's changes (as the plug-in applied it) and the host's
// writes (as the first copy of each reached the plug-in). Where the plug-in truly cannot know
// which value is the host's, the sequence is checked for the parameter, the store and the unit
// agreeing with each other only: a copy of an older value (the plug-in's own passed back, or the
// second copy of a write) that comes through the controller when no process call follows to tell
// it from a write (the processing stopped, said or not, before two calls after it had ended), and
// a write through the controller while the host has stopped calling without saying so (it waits
// for the next call).
//
// One thread, no clock: the plug-in's own threads (the hand-over to the wrapper, the unit's link)
// are waited for until they have done what is theirs to do, with hang bounds of a minute.
//
// LMT_HOST_ORDERINGS_SEED (or --seed N on lmt_tests' command line) replays the sequence of that
// seed alone; LMT_HOST_ORDERINGS_SEQUENCES (or --sequences N) sets how many run from the
// shard's first seed (the CI runs a few thousand across its shards; a soak runs 100,000 by hand,
// e.g. --sequences 100000 --gtest_filter='*HostOrderings*').

#include "support/HardwareLinkRig.h"
#include "support/WrapperComponent.h"
#include "core/KvDawParameter.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace juce
{
    // The message loop's one step, without waiting for anything to come (juce_events).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace lmt::test;

namespace
{
    constexpr int serialNumber = 4711;
    constexpr int hangBoundMs = 60000;

    // Runs what the message loop holds now, and what that posts in turn, without waiting.
    void drainMessages()
    {
        for (int i = 0; i < 100000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

    // Drains the message loop until the condition holds, waiting between tries only when
    // nothing is left to run; false after the hang bound.
    bool drainUntil (const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) hangBoundMs;

        for (;;)
        {
            drainMessages();

            if (condition())
                return true;

            if (juce::Time::getMillisecondCounter() > end)
                return false;

            std::this_thread::yield();
        }
    }

    enum class HostKind { juceHosting, takesValuesAsItsOwn, controllerOnly };

    const char* nameOf (HostKind kind)
    {
        switch (kind)
        {
            case HostKind::juceHosting:         return "JUCE's VST3 hosting";
            case HostKind::takesValuesAsItsOwn: return "a host that takes output values as its own";
            case HostKind::controllerOnly:      return "a host writing through the controller once stopped";
        }

        return "";
    }

    // Set while the wrapper passes a value from the host on to the plug-in: the wrapper tells
    // nobody of it then.
    thread_local bool passingHostValueOn = false;

    /**
        The host and JUCE's wrapper around one parameter of an instance, as the header says; the
        instance's play head is the wrapper's component, and the host asks the component for its
        IAudioProcessor, as hosts do.
    */
    class ModelHost  : private juce::AudioProcessorParameter::Listener
    {
    public:
        ModelHost (LumentropePluginInstance& p, KvDawParameter& param, HostKind k)
            : kind (k), instance (p), parameter (param)
        {
            instance.setPlayHead (&component);
            void* obj = nullptr;

            if (instance.queryIAudioProcessor (Steinberg::Vst::IAudioProcessor_iid, &obj) == Steinberg::kResultOk)
                processor = static_cast<Steinberg::Vst::IAudioProcessor*> (obj);

            component.onProcess = [this] (Steinberg::Vst::ProcessData& data) { insideCall (data); };
            hostValue = controllerValue = parameter.getValue();
            parameter.addListener (this);
        }

        ~ModelHost() override
        {
            parameter.removeListener (this);

            if (processor != nullptr)
                processor->release();

            instance.setPlayHead (nullptr);
        }

        bool isGuarded() const noexcept         { return processor != nullptr; }

        //==============================================================================
        // The host's side.

        /** A write of the host's; true when its first copy reached the plug-in now. */
        bool write (float v, bool fromUiThread)
        {
            hostValue = v;
            firstCopyPending = v;
            const auto serial = ++writes;
            writing = serial;

            switch (kind)
            {
                case HostKind::juceHosting:
                    input = Input { v, serial };

                    if (fromUiThread)
                        toController (v, false);
                    else
                        slot = SlotValue { v, false, serial };

                    break;

                case HostKind::takesValuesAsItsOwn:
                    input = Input { v, serial };
                    break;

                case HostKind::controllerOnly:
                    // Once stopped, its writes leave no input for a later call either.
                    if (isRunning())
                        input = Input { v, serial };
                    else
                        input.reset();

                    toController (v, false);
                    break;
            }

            return ! firstCopyPending.has_value();
        }

        /** One process call of the host's; a call that only passes values has no samples. */
        void process (int numSamples)
        {
            jassert (isRunning() && processor != nullptr);
            blockSamples = numSamples;
            Steinberg::Vst::ProcessData data;
            data.numSamples = numSamples;
            data.numInputs = data.numOutputs = numSamples > 0 ? 1 : 0;
            processor->process (data);
            ++callsMade;

            // The output changes the call wrote.
            std::optional<float> out;

            {
                const std::lock_guard<std::mutex> sl (outputLock);
                out.swap (output);
            }

            if (! out.has_value())
                return;

            deliveries << "out " << juce::String (*out) << " ";

            if (kind == HostKind::juceHosting)
            {
                slot = SlotValue { *out, true, 0 };
            }
            else
            {
                hostValue = *out;
                outputTakenAfterLastAction = true;
            }
        }

        /** A tick of JUCE's hosting on its UI thread: the slot goes to the controller. True when
            what went is a copy (the plug-in's value passed back, or a write whose first copy
            came already). */
        std::optional<bool> tick()
        {
            if (stalledTicks > 0)
            {
                --stalledTicks;
                return std::nullopt;
            }

            if (! slot.has_value())
                return std::nullopt;

            const auto s = *slot;
            slot.reset();
            writing = s.serial;
            const auto isCopy = s.fromPlugin || ! (firstCopyPending.has_value() && *firstCopyPending == s.value && hostValue == s.value);

            // A write of the host's off its UI thread that the plug-in never received (a newer
            // one took its place in the next call's input, or the wrapper kept it from the
            // plug-in): nothing tells its copy from a write.
            if (isCopy && ! s.fromPlugin && received.count (s.serial) == 0)
                unknownCopy = true;

            toController (s.value, isCopy);
            return isCopy;
        }

        void stallUi (int ticks)        { stalledTicks = ticks; }
        bool hasSlotWaiting() const     { return slot.has_value(); }
        bool isStalled() const          { return stalledTicks > 0; }
        void endStall()                 { stalledTicks = 0; }

        /** The host's setProcessing, through the wrapper. */
        void setProcessing (bool shouldProcess)
        {
            hostProcessing = shouldProcess;

            if (processor != nullptr)
                processor->setProcessing (shouldProcess ? 1 : 0);
        }

        /** The wrapper's setActive: the plug-in prepared or released. */
        void setActive (bool shouldBeActive)
        {
            active = shouldBeActive;

            if (shouldBeActive)
            {
                hostProcessing = true;
                instance.prepareToPlay (48000.0, 4096);
            }
            else
            {
                instance.releaseResources();
            }
        }

        bool isRunning() const          { return active && hostProcessing; }
        bool hasInputWaiting() const    { return input.has_value(); }
        bool hasOutputWaiting()         { const std::lock_guard<std::mutex> sl (outputLock); return output.has_value(); }

        HostKind kind;
        float hostValue = 0.0f;
        bool outputTakenAfterLastAction = false;
        std::int64_t callsMade = 0;

        // A value reached the plug-in through the controller since the last look, whether the
        // model knows one of them to be a copy, and one to be a copy the plug-in cannot know of.
        bool cameThroughController = false, copyCameThroughController = false, unknownCopy = false;

        // A process call brought the first copy of a write that the plug-in cannot tell from
        // the second copy of an older one of the same value.
        bool pairedWithOlderWrite = false;

    private:
        struct SlotValue
        {
            float value;
            bool fromPlugin;
            std::int64_t serial;
        };

        struct Input
        {
            float value;
            std::int64_t serial;
        };

        struct Delivery
        {
            float value;
            std::int64_t serial, calls;
        };

        std::vector<Delivery> throughController;        // not closed by a process call's copy yet
        std::set<std::int64_t> received, unheard;
        std::int64_t writing = 0;

        // The wrapper: the controller's setParamNormalized.
        void toController (float v, bool isCopy)
        {
            if (controllerValue == v)
                return;

            controllerValue = v;

            if (toPlugin (v, isCopy ? "copy C " : "C "))
            {
                cameThroughController = true;
                copyCameThroughController = copyCameThroughController || isCopy;
                throughController.push_back (Delivery { v, writing, callsMade });
            }
        }

        // The wrapper's setValueAndNotifyIfChanged; true when the plug-in was given the value.
        bool toPlugin (float v, const char* way)
        {
            const auto first = firstCopyPending == v;

            if (first)
                firstCopyPending.reset();

            if (parameter.getValue() == v)
            {
                // The plug-in shows it already and never hears of this write.
                if (first)
                    unheard.insert (writing);

                return false;
            }

            deliveries << way << juce::String (v) << " ";
            passingHostValueOn = true;
            parameter.setValueNotifyingHost (v);
            passingHostValueOn = false;
            return true;
        }

        // The wrapper's process(): input changes first, then processBlock unless the call
        // carries no samples.
        void insideCall (Steinberg::Vst::ProcessData& data)
        {
            if (input.has_value())
            {
                const auto in = *input;
                input.reset();

                writing = in.serial;

                if (toPlugin (in.value, "P "))
                {
                    received.insert (in.serial);

                    // The copy of a write (its first, or its second after the wrapper kept the
                    // first from the plug-in, which showed the value then) of the same value as
                    // another write that came through the controller within the two calls
                    // before: the plug-in takes it for that write's second copy. And the second
                    // copy of a write whose first the wrapper kept from the plug-in: to the
                    // plug-in, a write of the host's.
                    for (const auto& d : throughController)
                        if (d.value == in.value && d.serial != in.serial && callsMade < d.calls + 2)
                            pairedWithOlderWrite = true;

                    if (unheard.count (in.serial) != 0)
                        pairedWithOlderWrite = true;

                    throughController.erase (std::remove_if (throughController.begin(), throughController.end(),
                                                             [this] (const Delivery& d) { return d.calls < callsMade + 1; }),
                                             throughController.end());
                }
            }

            if (data.numSamples > 0)
            {
                buffer.setSize (2, data.numSamples, false, false, true);
                buffer.clear();
                instance.processBlock (buffer, midi);
            }
        }

        // The wrapper's paramChanged: off its message thread, the value waits for the next call.
        void parameterValueChanged (int, float v) override
        {
            if (passingHostValueOn)
                return;

            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            {
                // performEdit: the host takes it at once (no route in this model makes it).
                controllerValue = hostValue = v;
                return;
            }

            const std::lock_guard<std::mutex> sl (outputLock);
            output = v;
        }

        void parameterGestureChanged (int, bool) override {}

    public:
        std::optional<float> firstCopyPending;
        juce::String deliveries;   // what reached the plug-in since the last look

    private:
        LumentropePluginInstance& instance;
        KvDawParameter& parameter;
        WrapperComponent component;
        Steinberg::Vst::IAudioProcessor* processor = nullptr;
        juce::AudioBuffer<float> buffer { 2, 4096 };
        juce::MidiBuffer midi;
        int blockSamples = 0;

        float controllerValue = 0.0f;
        std::optional<Input> input;
        std::optional<SlotValue> slot;
        std::int64_t writes = 0;
        int stalledTicks = 0;
        bool active = false, hostProcessing = false;

        std::mutex outputLock;
        std::optional<float> output;
    };

    //==============================================================================
    /** One seeded sequence on a fresh instance and the shared unit. */
    class Sequence
    {
    public:
        Sequence (std::uint64_t s, SimulatedUnit& u, const HidReport& memoryB)
            : seed (s), random ((juce::int64) s), unit (u)
        {
            kind = (HostKind) random.nextInt (3);
            index = random.nextBool() ? EQ1_L_GAIN : EQ2_L_BYPASS;

            // The unit starts from the same memory B whatever ran before.
            for (int byte = 1; byte < HidReport::size; ++byte)
                unit.setMemoryByte (1, byte, memoryB[byte]);

            unit.setActiveMemory (0);
        }

        juce::String run()
        {
            if (auto failure = setUp(); failure.isNotEmpty())
                return failure;

            const auto actions = 8 + random.nextInt (24);

            for (int i = 0; i < actions; ++i)
            {
                if (auto failure = act(); failure.isNotEmpty())
                    return failure;

                if (log.isEmpty())
                    log.add ("?");

                log.getReference (log.size() - 1) << " [" << std::exchange (host->deliveries, {}) << "-> " << juce::String (parameter->getValue()) << "]";
            }

            const auto rest = toRest();
            log.getReference (log.size() - 1) << " [" << std::exchange (host->deliveries, {}) << "-> " << juce::String (parameter->getValue()) << "]";

            if (rest.isNotEmpty())
                return rest;

            return check();
        }

        juce::String describe() const
        {
            return "seed " + juce::String ((juce::int64) seed) + ", " + nameOf (kind) + ", " + automatableParamName (index)
                   + "; actions: " + log.joinIntoString (", ");
        }

        ~Sequence()
        {
            host.reset();
            instance.reset();
            drainMessages();
        }

    private:
        //==============================================================================
        juce::String setUp()
        {
            instance = makeInstance();
            auto& store = instance->getParams();
            parameter = dynamic_cast<KvDawParameter*> (store.getHostParameter (index));

            // A host that offers no run loop: the plug-in's own values go out with the processing.
            std::thread ([this] { instance->setIHostApplication (nullptr); }).join();

            if (instance->getHostCallRouter().currentRoute() != HostCallRouter::Route::valuesOnly)
                return "the plug-in's values do not go out with the processing";

            host = std::make_unique<ModelHost> (*instance, *parameter, kind);

            if (! host->isGuarded())
                return "the component answers no guard in front of the wrapper's processor";

            host->setActive (true);

            // The unit the last instance let go is free once its device has closed (unless the
            // instance's own reconnect timer has taken it meanwhile, on a busy machine).
            auto isAttached = [&]
            {
                auto* manager = LumentropeHidManager::getExistingInstance();
                auto* bridge = instance->getHidBridge();

                if (manager == nullptr || bridge == nullptr)
                    return false;

                const auto units = manager->getConnectionList();
                return std::any_of (units.begin(), units.end(), [bridge] (const auto& u)
                {
                    return u.serialNumber == serialNumber && u.listener == static_cast<HidDevice::Listener*> (bridge);
                });
            };

            if (! drainUntil ([&] { return isAttached() || instance->connectToDevice (serialNumber); }))
            {
                juce::String units;

                if (auto* manager = LumentropeHidManager::getInstance())
                    for (const auto& u : manager->getConnectionList())
                        units << " [serial " << u.serialNumber << ", status " << u.status << (u.listener != nullptr ? ", lent" : "") << "]";

                return "the unit is not free to attach:" + units;
            }

            if (! roundsUntil ([&] { return waitUntilRunningNow() && isLinkSettled(); }))
                return "the link did not settle after attaching";

            // Some values out already: the processing has run a while.
            for (int i = 0; i < 4; ++i)
                host->process (64);

            return settle();
        }

        bool waitUntilRunningNow() const
        {
            auto* bridge = instance->getHidBridge();
            return isConnected (*instance) && bridge != nullptr && bridge->getLinkState() == LumentropeHidBridge::running;
        }

        bool isLinkSettled() const
        {
            auto* bridge = instance->getHidBridge();
            return bridge != nullptr && bridge->isSettled() && differencesBetween (unit, instance->getParams()).isEmpty();
        }

        // Report rounds of the unit (status, then the active memory), each handled before the
        // next, until the condition holds.
        bool roundsUntil (const std::function<bool()>& condition)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) hangBoundMs;

            for (;;)
            {
                drainMessages();

                if (condition())
                    return true;

                if (juce::Time::getMillisecondCounter() > end)
                    return false;

                unit.sendReport (HidReportKind::status);
                unit.sendReport (unit.getActiveMemory() == 0 ? HidReportKind::memoryA : HidReportKind::memoryB);

                if (! unit.waitUntilReportsTaken (hangBoundMs))
                    return false;
            }
        }

        // The plug-in's own threads have done what is theirs: what it handed over is in the
        // wrapper, and the unit holds what the store holds.
        juce::String settle()
        {
            if (! drainUntil ([&] { return ! instance->getHostCallRouter().isHandingOver(); }))
                return "a value stayed waiting to be handed over";

            if (! roundsUntil ([&] { return isLinkSettled() && ! instance->getHostCallRouter().isHandingOver(); }))
                return "the link did not settle: " + differencesBetween (unit, instance->getParams());

            return {};
        }

        //==============================================================================
        bool calls() const          { return host->isRunning() && calling; }
        std::int64_t callsNow() const   { return host->callsMade; }

        float randomValue()
        {
            if (index == EQ2_L_BYPASS)
                return parameter->normalisedPositionOf ((float) random.nextInt (2));

            static const float gains[] = { -6.0f, -3.0f, 0.0f, 1.0f, 2.0f, 4.0f };
            return parameter->normalisedPositionOf (gains[random.nextInt (6)]);
        }

        void actionWas (const juce::String& what, std::optional<float> value)
        {
            log.add (what);

            if (value.has_value())
            {
                lastAction = *value;
                lastActionAt = log.size();
                lastActionByHost = what.startsWith ("host");
                host->outputTakenAfterLastAction = false;
            }
        }

        // A change the unit made, as the plug-in applied it; one that leaves the plug-in's value
        // as it was is nothing the plug-in hears of.
        void unitChanged (const juce::String& what, float before)
        {
            const auto now = parameter->getValue();
            actionWas (what, now == before ? std::nullopt : std::optional<float> (now));
        }

        // A value came through the controller: while the host calls, only the calls that follow
        // tell a copy from a write (a stop before two of them have ended leaves it undecided);
        // otherwise a copy cannot be told from a write, and a write to a host that stopped
        // calling without saying so waits for its next call.
        void watchController()
        {
            const auto came = std::exchange (host->cameThroughController, false);
            const auto copy = std::exchange (host->copyCameThroughController, false);
            const auto unknown = std::exchange (host->unknownCopy, false);

            if (! came)
                return;

            if (unknown && copy)
                ambiguousAt = log.size();

            if (calls())
                copyWatchFrom = callsNow();
            else if (copy || host->isRunning())
                ambiguousAt = log.size();
        }

        // The processing stops: a copy (or a silently stopped host's write) that no two calls
        // have followed yet stays undecided.
        void stopping()
        {
            if (copyWatchFrom.has_value() && callsNow() < *copyWatchFrom + 2)
                ambiguousAt = log.size();

            copyWatchFrom.reset();
        }

        void callsMadeNow()
        {
            if (copyWatchFrom.has_value() && callsNow() >= *copyWatchFrom + 2)
                copyWatchFrom.reset();
        }

        void hostWrites (float v, const juce::String& what)
        {
            const auto fromUi = kind != HostKind::juceHosting || random.nextInt (3) != 0;
            const auto throughController = kind == HostKind::controllerOnly || (kind == HostKind::juceHosting && fromUi);
            const auto reached = host->write (v, fromUi);

            // Its first copy reaches the plug-in now, or with a later call or tick.
            actionWas (what + " " + juce::String (v) + (fromUi ? "" : " off the UI thread") + (reached ? "" : " (on its way)"),
                       reached ? std::optional<float> (v) : std::nullopt);

            if (throughController)
                watchController();

            if (reached)
                pendingWrite.reset();
            else
                pendingWrite = v;
        }

        // The first copy of a write on its way reached the plug-in: that is when it counts.
        void firstCopyArrived()
        {
            if (pendingWrite.has_value() && ! host->firstCopyPending.has_value())
            {
                lastAction = *pendingWrite;
                lastActionAt = log.size();
                lastActionByHost = true;
                host->outputTakenAfterLastAction = false;
                pendingWrite.reset();
            }
        }

        void processCalls (int count, int samples)
        {
            for (int i = 0; i < count; ++i)
            {
                const auto outputBefore = std::exchange (host->outputTakenAfterLastAction, false);
                host->process (samples);
                const auto outputInThisCall = host->outputTakenAfterLastAction;
                host->outputTakenAfterLastAction = outputBefore;

                if (std::exchange (host->pairedWithOlderWrite, false))
                    ambiguousAt = log.size() + 1;

                // The call's input changes come at its start, its output changes at its end.
                firstCopyArrived();

                if (outputInThisCall)
                    host->outputTakenAfterLastAction = true;

                callsMadeNow();

                // The message loop turns with the calls, if less often than a long run of them.
                if (count < 100 || i % 1000 == 0)
                    drainMessages();
            }

            drainMessages();
        }

        juce::String act()
        {
            const auto choice = random.nextInt (100);

            if (choice < 14)
            {
                // The unit's knob.
                const auto before = parameter->getValue();
                const auto v = randomValue();
                const auto plain = parameter->getRange().convertFrom0to1 (v);
                setOnTheUnit ((float) plain);
                actionWas ("knob " + juce::String (plain), std::nullopt);

                if (! roundsUntil ([&] { return std::abs (instance->getParams().getAutomatableParam (index) - (float) plain) < 1.0e-4f && isLinkSettled(); }))
                    return "the knob's value did not reach the store";

                unitChanged ("(applied)", before);
                return settle();
            }

            if (choice < 20)
            {
                // The A/B switch.
                const auto before = parameter->getValue();
                const auto to = 1 - unit.getActiveMemory();
                unit.setActiveMemory (to);

                if (! roundsUntil ([&] { return (int) instance->getParams().getNonAutomatableParam (HARDWARE_AB) == to && isLinkSettled(); }))
                    return "the switch to memory " + juce::String (to) + " did not reach the store";

                unitChanged ("A/B to " + juce::String (to == 0 ? "A" : "B"), before);
                return settle();
            }

            if (choice < 40)
            {
                hostWrites (randomValue(), "host writes");
                drainMessages();
                return settle();
            }

            if (choice < 46)
            {
                // A burst: several writes with nothing between.
                const auto n = 2 + random.nextInt (4);

                for (int i = 0; i < n; ++i)
                    hostWrites (randomValue(), "host burst");

                drainMessages();
                return settle();
            }

            if (choice < 52 && calls())
            {
                // An automation ramp: a write with each call.
                const auto n = 2 + random.nextInt (6);

                for (int i = 0; i < n; ++i)
                {
                    hostWrites (randomValue(), "host ramp");
                    processCalls (1, 16 << random.nextInt (9));
                }

                return settle();
            }

            if (choice < 72)
            {
                if (! calls())
                {
                    log.add ("(no calls)");
                    return {};
                }

                const auto n = 1 + random.nextInt (6);
                const auto samples = random.nextInt (5) == 0 ? 0 : 16 << random.nextInt (9);
                log.add (juce::String (n) + " calls of " + juce::String (samples));
                processCalls (n, samples);
                return settle();
            }

            if (choice < 80)
            {
                if (kind == HostKind::juceHosting)
                {
                    const auto n = 1 + random.nextInt (4);
                    log.add (juce::String (n) + " ticks");

                    for (int i = 0; i < n; ++i)
                    {
                        host->tick();
                        firstCopyArrived();
                        watchController();
                        drainMessages();
                    }

                    return settle();
                }

                log.add ("(no ticks)");
                return {};
            }

            if (choice < 84)
            {
                if (kind == HostKind::juceHosting)
                {
                    const auto ticks = random.nextInt (181);
                    host->stallUi (ticks);
                    log.add ("UI stalls " + juce::String (ticks) + " ticks");
                }
                else
                {
                    log.add ("(no stall)");
                }

                return {};
            }

            if (choice < 88)
            {
                // Processing stopped, said or (the host that writes with its calls) not said;
                // or started again.
                if (host->isRunning() && calling)
                {
                    stopping();

                    if (kind == HostKind::takesValuesAsItsOwn && random.nextBool())
                    {
                        calling = false;
                        log.add ("engine stops");
                    }
                    else
                    {
                        host->setProcessing (false);
                        log.add ("setProcessing (false)");
                    }
                }
                else if (! calling)
                {
                    calling = true;
                    log.add ("engine starts");
                }
                else
                {
                    host->setProcessing (true);
                    log.add ("setProcessing (true)");
                }

                drainMessages();
                return settle();
            }

            if (choice < 92)
            {
                if (host->isRunning() || ! calling)
                {
                    stopping();
                    host->setActive (false);
                    calling = true;
                    log.add ("deactivated");
                }
                else
                {
                    host->setActive (true);
                    log.add ("activated");
                }

                drainMessages();
                return settle();
            }

            if (choice < 94 && calls())
            {
                // Past 2^16 calls (and any smaller count's wrap), as fast as they come.
                log.add ("70000 calls that pass values only");
                processCalls (70000, 0);
                return settle();
            }

            log.add ("(nothing)");
            return {};
        }

        // The unit's front panel sets the field of the index to the plain value.
        void setOnTheUnit (float value)
        {
            const auto field = HidReportLayout::automatableField (index);
            const auto raw = automatableStep (index, value);
            const auto old = unit.getActiveMemoryReport()[field.byte];
            unit.turnKnob (field.byte, field.isBitField() ? (juce::uint8) ((old & ~field.mask) | (raw & field.mask)) : (juce::uint8) raw);
        }

        int stepOnTheUnit() const
        {
            return unitStep (index, HidReportLayout::readField (unit.getActiveMemoryReport().data(), HidReportLayout::automatableField (index)));
        }

        //==============================================================================
        // The host's UI recovers and passes on what waits; a host that calls makes calls until
        // its input and the plug-in's output have gone and two more calls have ended.
        juce::String toRest()
        {
            host->endStall();
            log.add ("at rest");

            for (int round = 0; round < 8; ++round)
            {
                if (kind == HostKind::juceHosting)
                {
                    host->tick();
                    firstCopyArrived();
                    watchController();
                }

                if (calls())
                    processCalls (3, 256);

                if (auto failure = settle(); failure.isNotEmpty())
                    return failure;

                if (! host->hasSlotWaiting() && ! (calls() && (host->hasInputWaiting() || host->hasOutputWaiting())))
                    break;
            }

            if (calls())
                processCalls (3, 256);

            return settle();
        }

        juce::String check()
        {
            auto& store = instance->getParams();
            const auto shown = parameter->getValue();
            const auto stored = store.getAutomatableParam (index);
            const auto plain = parameter->snapPlainValue (parameter->getPlainValue());

            const auto state = "the parameter " + juce::String (shown) + " (" + juce::String (plain) + "), the store " + juce::String (stored)
                             + ", the unit's step " + juce::String (stepOnTheUnit()) + ", the host " + juce::String (host->hostValue)
                             + "; the last action " + (lastAction.has_value() ? juce::String (*lastAction) : juce::String ("none"))
                             + (lastActionByHost ? " (the host's)" : " (the unit's)");

            // Always: the plug-in's three agree with each other.
            if (std::abs (plain - stored) > 1.0e-4f || stepOnTheUnit() != automatableStep (index, stored))
                return "the parameter, the store and the unit disagree: " + state;

            const auto knowable = ambiguousAt < lastActionAt;

            if (! knowable || ! lastAction.has_value())
                return {};

            if (! (shown == *lastAction))
                return "not on the last action: " + state;

            // The host where it can know: its own write (when nothing newer of its own is on its
            // way, and, for a host that takes the plug-in's values, when calls went on for the
            // plug-in's repeat of it to reach it after an older value of its own); or the
            // plug-in's value it took after it.
            const auto hostKnows = ! pendingWrite.has_value()
                                && (lastActionByHost ? kind == HostKind::juceHosting || ! host->outputTakenAfterLastAction || calls()
                                                     : kind != HostKind::juceHosting && host->outputTakenAfterLastAction);

            if (hostKnows && ! (host->hostValue == *lastAction))
                return "the host is not on the last action: " + state;

            return {};
        }

        //==============================================================================
        const std::uint64_t seed;
        juce::Random random;
        SimulatedUnit& unit;
        HostKind kind = HostKind::juceHosting;
        int index = EQ1_L_GAIN;

        std::unique_ptr<LumentropePluginInstance> instance;
        KvDawParameter* parameter = nullptr;
        std::unique_ptr<ModelHost> host;
        bool calling = true;

        juce::StringArray log;
        std::optional<float> lastAction, pendingWrite;
        bool lastActionByHost = false;
        int lastActionAt = 0, ambiguousAt = -1;
        std::optional<std::int64_t> copyWatchFrom;
    };

    std::uint64_t environmentNumber (const char* name, std::uint64_t fallback)
    {
        const auto text = juce::SystemStats::getEnvironmentVariable (name, {});
        return text.isEmpty() ? fallback : (std::uint64_t) text.getLargeIntValue();
    }
}

// The sequences of one shard: shard k of the CI's runs seeds from its own first seed.
class HostOrderings  : public ::testing::TestWithParam<int>
{
protected:
    void runSequences (std::uint64_t firstSeed, std::uint64_t count)
    {
        SimulatedHidSession session;
        auto unit = session->addUnit (serialNumber);

        // The device manager stays, so the unit is known when each instance attaches.
        auto* manager = LumentropeHidManager::getInstance();
        ASSERT_NE (manager, nullptr);
        manager->retain();
        const ScopeGuardRelease release { manager };

        ASSERT_TRUE (drainUntil ([&]
        {
            const auto units = manager->getConnectionList();
            return std::any_of (units.begin(), units.end(), [] (const auto& u)
            {
                return u.serialNumber == serialNumber && u.status == LumentropeHidManager::available;
            });
        })) << "the unit was never listed";

        const auto memoryB = unit->getMemoryReport (1);
        unit->setReportIntervalMs (0);

        std::cout << "[ seeds    ] " << firstSeed << " to " << firstSeed + count - 1 << std::endl;
        int failures = 0;

        for (std::uint64_t seed = firstSeed; seed < firstSeed + count && failures < 3; ++seed)
        {
            Sequence sequence (seed, *unit, memoryB);
            const auto failure = sequence.run();

            if (failure.isNotEmpty())
            {
                ++failures;
                ADD_FAILURE() << failure << "\n  " << sequence.describe()
                              << "\n  replay: LMT_HOST_ORDERINGS_SEED=" << seed << " build/tests/lmt_tests --gtest_filter='*HostOrderings*'";
            }
        }
    }

    struct ScopeGuardRelease
    {
        LumentropeHidManager* manager;
        ~ScopeGuardRelease()    { manager->release(); }
    };
};

TEST_P (HostOrderings, EveryValueEndsOnTheLastActionOrTheThreeAgree)
{
    const auto replay = environmentNumber ("LMT_HOST_ORDERINGS_SEED", 0);

    if (replay != 0)
    {
        if (GetParam() == 0)
            runSequences (replay, 1);

        return;
    }

    constexpr int shards = 8;
    const auto perShard = environmentNumber ("LMT_HOST_ORDERINGS_SEQUENCES", 2400) / shards;
    runSequences (1 + (std::uint64_t) GetParam() * 1000003u, juce::jmax<std::uint64_t> (1, perShard));
}

INSTANTIATE_TEST_SUITE_P (Shards, HostOrderings, ::testing::Range (0, 8));

// Sequences that once ended with the host apart from the plug-in, each of a kind the shards'
// first seeds may not reach, replayed in every run.
class HostOrderingsOnceApart  : public HostOrderings {};

TEST_F (HostOrderingsOnceApart, EndOnTheLastActionOrTheThreeAgree)
{
    // A host that takes the plug-in's values as its own writes through the controller while
    // the unit's knob turn still waits in the wrapper for the host.
    for (const std::uint64_t seed : { 5000479u })
        runSequences (seed, 1);
}
