// Where the host hears of the plug-in's own changes: at once outside a VST3 wrapper and on
// the host's UI thread; from any other thread, with no run loop offered, only the value,
// handed over off the message thread (so that the wrapper passes it on with the processing).
#include "core/KvDawParameter.h"
#include "core/LumentropePluginInstance.h"
#include "core/host/ComponentStateGuard.h"
#include "core/ParameterTables.h"
#include "support/HostStream.h"
#include "support/MessageLoop.h"
#include "support/WrapperComponent.h"
#include "support/WrapperProcessCalls.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

using lmt::test::HostStream;
using lmt::test::WrapperComponent;
using lmt::test::WrapperProcessCalls;
using lmt::test::pumpMessages;
using lmt::test::pumpUntil;

namespace
{
    struct ThreadRecorder  : public juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override
        {
            const std::lock_guard<std::mutex> sl (lock);
            values.push_back (v);
            valuesOnMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 1 : 0;
        }

        void parameterGestureChanged (int, bool) override
        {
            const std::lock_guard<std::mutex> sl (lock);
            ++gestures;
        }

        size_t numValues()  { const std::lock_guard<std::mutex> sl (lock); return values.size(); }

        std::mutex lock;
        std::vector<float> values;
        int valuesOnMessageThread = 0, gestures = 0;
    };

    constexpr int eq1GainL = (int) AutomatableParamId::EQ1_L_GAIN;

    // A turn as the unit's mirror makes it: a gesture around two values.
    void turn (LumentropeParamsManager& store, void* source)
    {
        store.beginAutomatableGesture (source, eq1GainL);
        store.setAutomatableParam (source, eq1GainL, 1.0f);
        store.setAutomatableParam (source, eq1GainL, 2.0f);
        store.endAutomatableGesture (source, eq1GainL);
    }

    int source = 0;
}

TEST (HostCallRouter, OutsideAVst3WrapperEveryCallIsMadeAtOnce)
{
    LumentropePluginInstance instance;
    ThreadRecorder host;
    instance.getParameters()[eq1GainL]->addListener (&host);

    EXPECT_EQ (instance.getHostCallRouter().currentRoute(), HostCallRouter::Route::direct);
    turn (instance.getParams(), &source);

    EXPECT_EQ (host.gestures, 2);
    EXPECT_EQ (host.values.size(), 2u);
    EXPECT_EQ (host.valuesOnMessageThread, 2);
    instance.getParameters()[eq1GainL]->removeListener (&host);
}

TEST (HostCallRouter, OnTheHostsUiThreadEveryCallIsMadeAtOnce)
{
    LumentropePluginInstance instance;
    ThreadRecorder host;
    instance.getParameters()[eq1GainL]->addListener (&host);

    // The wrapper hands the context over on the host's UI thread: here, this one.
    instance.setIHostApplication (nullptr);
    EXPECT_EQ (instance.getHostCallRouter().currentRoute(), HostCallRouter::Route::direct);
    turn (instance.getParams(), &source);

    EXPECT_EQ (host.gestures, 2);
    EXPECT_EQ (host.valuesOnMessageThread, 2);
    instance.getParameters()[eq1GainL]->removeListener (&host);
}

TEST (HostCallRouter, AwayFromTheHostsUiThreadWithNoRunLoopOnlyTheLatestValuesGoOffTheMessageThreadWhileProcessing)
{
    LumentropePluginInstance instance;
    ThreadRecorder host;
    auto* parameter = instance.getParameters()[eq1GainL];
    parameter->addListener (&host);

    // The host's UI thread is another one, and its context offers no run loop.
    std::thread hostUi ([&] { instance.setIHostApplication (nullptr); });
    hostUi.join();

    EXPECT_EQ (instance.getHostCallRouter().currentRoute(), HostCallRouter::Route::valuesOnly);

    // Values travel with the processing: while the processor is not running they wait.
    turn (instance.getParams(), &source);
    pumpMessages (100);
    EXPECT_EQ (host.numValues(), 0u);

    instance.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (pumpUntil ([&] { return host.numValues() == 1; }, 60000));
    pumpMessages (50);

    EXPECT_EQ (host.numValues(), 1u);
    EXPECT_FLOAT_EQ (host.values.back(), parameter->getValue());
    EXPECT_EQ (host.valuesOnMessageThread, 0);
    EXPECT_EQ (host.gestures, 0);

    instance.releaseResources();
    parameter->removeListener (&host);
}

// An instance whose host calls from a thread of its own and offers no run loop, so that the
// plug-in's values are handed over to go out with the processing; prepared, with the host
// listening to EQ1 L gain.
class HostCallRouterValuesOnly  : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (parameter, nullptr);
        parameter->addListener (&host);
        std::thread ([&] { instance.setIHostApplication (nullptr); }).join();
        ASSERT_EQ (instance.getHostCallRouter().currentRoute(), HostCallRouter::Route::valuesOnly);
        instance.prepareToPlay (48000.0, 256);
    }

    void TearDown() override
    {
        instance.releaseResources();

        if (parameter != nullptr)
            parameter->removeListener (&host);
    }

    // Blocks processed on the host's audio thread, through the wrapper.
    void hostProcesses (int blocks = 1)
    {
        std::thread ([&]
        {
            juce::AudioBuffer<float> buffer (2, 256);

            for (int i = 0; i < blocks; ++i)
                calls.call (buffer);
        }).join();
    }

    LumentropePluginInstance instance;
    WrapperProcessCalls calls { instance };
    ThreadRecorder host;
    KvDawParameter* const parameter = dynamic_cast<KvDawParameter*> (instance.getParameters()[eq1GainL]);
    LumentropeParamsManager& store = instance.getParams();
};

// A value handed over goes out with the processing, and the host passes it back to the
// controller, and from there to the plug-in, on its UI thread whenever that runs: JUCE's
// hosting does so in place of a host write made meanwhile. Taken for a host write, the old
// value replaced the newer one, in the store and on the unit, and the host's write was lost.
// The host's own writes come through the processor, and are taken whatever their value.
TEST_F (HostCallRouterValuesOnly, AHandedOverValueThatTheHostPassesBackAfterItsOwnNewerWriteDoesNotReplaceIt)
{
    // A value the host passes to the processor on its audio thread: the wrapper sets it inside
    // the process call.
    auto hostProcessorWrites = [&] (float normalised)
    {
        std::thread ([&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            calls.call (buffer, [&] { parameter->setValue (normalised); });
        }).join();
    };

    const struct
    {
        float unitValue, hostValue;
    } cases[] = { { 2.0f, -3.0f }, { -6.0f, 4.0f }, { 0.5f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.unitValue) + " dB from the unit, then " + juce::String (c.hostValue) + " dB from the host");

        // The unit's knob: the value is handed over to go out with the processing.
        const auto valuesBefore = host.numValues();
        store.setAutomatableParam (&source, eq1GainL, c.unitValue);
        ASSERT_TRUE (pumpUntil ([&] { return host.numValues() == valuesBefore + 1; }, 60000));
        const auto handedOver = parameter->normalisedPositionOf (c.unitValue);
        ASSERT_FLOAT_EQ (host.values.back(), handedOver);

        // The host writes a newer value before it passes the handed-over one back.
        hostProcessorWrites (parameter->normalisedPositionOf (c.hostValue));
        parameter->setValue (handedOver);

        ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (eq1GainL) == c.hostValue; }, 60000));
        pumpMessages (100);
        EXPECT_EQ (store.getAutomatableParam (eq1GainL), c.hostValue);
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->normalisedPositionOf (c.hostValue));

        // It is recognised once: once the host has gone on processing, so that nothing handed
        // over can still be on its way, the same value set again from the host's UI thread is
        // taken, and so is the host writing it through the processor.
        hostProcesses (2);
        parameter->setValue (handedOver);
        ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (eq1GainL) == c.unitValue; }, 60000));

        hostProcessorWrites (parameter->normalisedPositionOf (c.hostValue));
        ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (eq1GainL) == c.hostValue; }, 60000));
        hostProcessorWrites (handedOver);
        EXPECT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (eq1GainL) == c.unitValue; }, 60000));
    }
}

// The unit's knob turned twice: the first value goes out with one process call, the second is
// handed over before the host passes the first back. That copy is older than what the plug-in
// shows and must not replace it, in the store or on the unit; the second comes back too and
// changes nothing.
TEST_F (HostCallRouterValuesOnly, AnOlderValueOfThePluginsOwnPassedBackAfterANewerOneWasHandedOverIsNotTaken)
{
    // The host's UI thread passes a value back to the controller, and so to the parameter.
    auto passedBack = [&] (float normalised) { std::thread ([&] { parameter->setValue (normalised); }).join(); };

    store.setAutomatableParam (&source, eq1GainL, 1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return host.numValues() == 1; }, 60000));
    hostProcesses();

    store.setAutomatableParam (&source, eq1GainL, 2.0f);
    ASSERT_TRUE (pumpUntil ([&] { return host.numValues() == 2; }, 60000));

    passedBack (parameter->normalisedPositionOf (1.0f));
    pumpMessages (100);
    EXPECT_EQ (store.getAutomatableParam (eq1GainL), 2.0f);
    EXPECT_FLOAT_EQ (parameter->getValue(), parameter->normalisedPositionOf (2.0f));

    hostProcesses();
    passedBack (parameter->normalisedPositionOf (2.0f));
    pumpMessages (100);
    EXPECT_EQ (store.getAutomatableParam (eq1GainL), 2.0f);
}

// JUCE's VST3 wrapper passes no gesture to the host while it hands the plug-in a state, but
// passes the end of one on once it is done: a session reopened in Ardour heard an end on
// SNAPSHOT it never saw begin. A gesture begun during the load is left out whole; one begun
// afterwards reaches the host as before.
TEST (HostCallRouter, AStateFromTheHostOpensNoGestureTheHostWouldHearClosedAlone)
{
    struct GestureRecorder  : public juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override     { events.add (starting ? "begin" : "end"); }

        juce::StringArray events;
    };

    constexpr int snapshot = (int) AutomatableParamId::SNAPSHOT;
    LumentropePluginInstance instance;
    instance.getParams().setAutomatableParam (nullptr, snapshot, 3.0f);
    pumpMessages (50);

    juce::MemoryBlock state;
    instance.getStateInformation (state);
    instance.getParams().setAutomatableParam (nullptr, snapshot, 0.0f);
    pumpMessages (50);

    GestureRecorder host;
    instance.getParameters()[snapshot]->addListener (&host);

    instance.setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (100);
    EXPECT_EQ (instance.getParams().getAutomatableParam (snapshot), 3.0f);
    EXPECT_EQ (host.events.joinIntoString (", "), "");

    // The user's next snapshot selection is one gesture, begun and ended.
    instance.getParams().setAutomatableParam (nullptr, snapshot, 5.0f);
    pumpMessages (100);
    EXPECT_EQ (host.events.joinIntoString (", "), "begin, end");

    instance.getParameters()[snapshot]->removeListener (&host);
}

// JUCE's VST3 wrapper drops what the plug-in tells the host for as long as the host's state
// call lasts, which is after the plug-in's part of it has returned; a value handed over before
// goes out with the processing afterwards: the host passes it to the controller, and from there
// back to the plug-in, after the state. The state's value must follow it, however long the
// host's thread is held up between the plug-in's return and the wrapper's, or the older value
// comes back and stays. The call goes through the guard in front of the wrapper's component,
// as a host's does.
TEST (HostCallRouter, AValueHandedOverBeforeAStateIsFollowedByTheStatesValueHoweverLongTheHostsCallTakes)
{
    struct WrapperStandIn  : public juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override
        {
            if (insideHostState.load())
                return;

            const std::lock_guard<std::mutex> sl (lock);
            values.push_back (v);
        }

        void parameterGestureChanged (int, bool) override {}

        float last()        { const std::lock_guard<std::mutex> sl (lock); return values.empty() ? -1.0f : values.back(); }

        std::atomic<bool> insideHostState { false };
        std::mutex lock;
        std::vector<float> values;
    };

    juce::MemoryBlock state;
    float stateValue = 0.0f, ownValue = 0.0f;

    {
        LumentropePluginInstance other;
        other.getParams().setAutomatableParam (nullptr, eq1GainL, 4.0f);
        pumpMessages (50);
        other.getStateInformation (state);
        stateValue = other.getParameters()[eq1GainL]->getValue();
        other.getParams().setAutomatableParam (nullptr, eq1GainL, -6.0f);
        ownValue = other.getParameters()[eq1GainL]->getValue();
    }

    for (const auto holdMs : { 0, 5, 30, 60, 500 })
    {
        for (const auto stateFirst : { false, true })
        {
            SCOPED_TRACE (juce::String (holdMs) + " ms held up, " + (stateFirst ? "state given before" : "first state"));
            LumentropePluginInstance instance;
            WrapperStandIn wrapper;
            auto* parameter = instance.getParameters()[eq1GainL];
            parameter->addListener (&wrapper);

            std::thread ([&] { instance.setIHostApplication (nullptr); }).join();
            ASSERT_EQ (instance.getHostCallRouter().currentRoute(), HostCallRouter::Route::valuesOnly);
            instance.prepareToPlay (48000.0, 256);

            // The wrapper's component behind the guard: inside its call it hands the bytes to
            // the plug-in, and the host's thread is then held up (a busy machine) before the
            // call returns. What is announced until then, from any thread, is dropped.
            WrapperComponent component;
            component.onState = [&] (const juce::MemoryBlock& bytes)
            {
                wrapper.insideHostState = true;
                instance.setStateInformation (bytes.getData(), (int) bytes.getSize());
                std::this_thread::sleep_for (std::chrono::milliseconds (holdMs));
                wrapper.insideHostState = false;
            };

            void* obj = nullptr;
            ASSERT_EQ (ComponentStateGuard::queryComponent (&component, Steinberg::Vst::IComponent_iid, &obj,
                                                            &StateFormat::isReadable, &instance.getHostCallRouter()), Steinberg::kResultOk);
            auto* guard = static_cast<Steinberg::Vst::IComponent*> (obj);

            auto giveState = [&]
            {
                HostStream stream (state);
                return guard->setState (&stream);
            };

            // The state once already (its value then is the one the load shows again), or not.
            if (stateFirst)
            {
                ASSERT_EQ (giveState(), Steinberg::kResultOk);
                pumpMessages (100);
            }

            // A change of the plug-in's own is handed over.
            instance.getParams().setAutomatableParam (nullptr, eq1GainL, -6.0f);
            ASSERT_TRUE (pumpUntil ([&] { return wrapper.last() == ownValue; }, 60000));

            // The host's UI thread sets the state while the message loop runs here.
            std::atomic<bool> loaded { false };
            std::thread hostUi ([&]
            {
                EXPECT_EQ (giveState(), Steinberg::kResultOk);
                loaded = true;
            });

            pumpUntil ([&] { return loaded.load(); }, 60000);
            hostUi.join();

            EXPECT_TRUE (pumpUntil ([&] { return wrapper.last() == stateValue; }, 60000));
            pumpMessages (100);
            EXPECT_FLOAT_EQ (wrapper.last(), stateValue);
            EXPECT_FLOAT_EQ (parameter->getValue(), stateValue);
            EXPECT_FLOAT_EQ (instance.getParams().getAutomatableParam (eq1GainL), 4.0f);

            guard->release();
            instance.releaseResources();
            parameter->removeListener (&wrapper);
        }
    }
}

namespace
{
    // Set while the wrapper passes a value from the host on to the plug-in: it tells the host
    // nothing back from that thread meanwhile.
    thread_local bool passingHostValueOn = false;

    // One parameter as a host and JUCE's VST3 wrapper around the plug-in see it. The
    // controller's value is what the host shows and reads back. What the plug-in announces is
    // dropped inside the host's state call (and on a thread passing the host's own value on);
    // otherwise the latest value waits for the next process call, whose output changes the
    // host takes and hands back to the controller, and from there to the plug-in. The host's
    // own writes go to the controller, on to the plug-in at once (the transport stands still)
    // and again with the next process call's input changes.
    struct HostAndWrapper  : public juce::AudioProcessorParameter::Listener
    {
        explicit HostAndWrapper (juce::AudioProcessorParameter& p) : parameter (p)
        {
            controller = parameter.getValue();
            parameter.addListener (this);
        }

        ~HostAndWrapper() override
        {
            stopProcessing();
            parameter.removeListener (this);
        }

        void parameterValueChanged (int, float v) override
        {
            if (passingHostValueOn || insideHostState.load())
                return;

            const std::lock_guard<std::mutex> sl (lock);
            output = v;
        }

        void parameterGestureChanged (int, bool) override {}

        // The host's thread: the wrapper's component state call is under way.
        void stateCallStarts()      { insideHostState = true; }
        void stateCallEnds()        { insideHostState = false; }

        // The host's thread, after the state call: the controller reads every value back.
        void readBack()
        {
            const std::lock_guard<std::mutex> sl (lock);
            controller = parameter.getValue();
        }

        void hostWrites (float v)
        {
            {
                const std::lock_guard<std::mutex> sl (lock);

                if (controller == v)
                    return;

                controller = v;
                input = v;
            }

            passOn (v);
        }

        float shown()               { const std::lock_guard<std::mutex> sl (lock); return controller; }
        bool outputWaits()          { const std::lock_guard<std::mutex> sl (lock); return output.has_value(); }

        void startProcessing (WrapperProcessCalls& calls)
        {
            processing = true;
            processThread = std::thread ([this, &calls]
            {
                juce::AudioBuffer<float> buffer (2, 64);

                while (processing.load())
                {
                    process (calls, buffer);
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });
        }

        void stopProcessing()
        {
            processing = false;

            if (processThread.joinable())
                processThread.join();
        }

    private:
        void process (WrapperProcessCalls& calls, juce::AudioBuffer<float>& buffer)
        {
            std::optional<float> in, out;

            {
                const std::lock_guard<std::mutex> sl (lock);
                in.swap (input);
            }

            buffer.clear();
            calls.call (buffer, [&]
            {
                if (in.has_value())
                    passOn (*in);
            });

            {
                const std::lock_guard<std::mutex> sl (lock);
                out.swap (output);

                if (! out.has_value() || controller == *out)
                    return;

                controller = *out;
            }

            passOn (*out);
        }

        void passOn (float v)
        {
            if (parameter.getValue() == v)
                return;

            passingHostValueOn = true;
            parameter.setValueNotifyingHost (v);
            passingHostValueOn = false;
        }

        juce::AudioProcessorParameter& parameter;
        std::mutex lock;
        float controller = 0.0f;
        std::optional<float> output, input;
        std::atomic<bool> insideHostState { false }, processing { false };
        std::thread processThread;
    };
}

// A host that writes a parameter itself right after it gave the plug-in a state ends on its own
// value, and so does the plug-in: a value the state handed over for the host, waiting for the
// processing or already on its way with it, never reaches the host after the host's own write,
// nor comes back from it to the plug-in. However long the host's thread is held inside its
// state call, however soon it writes after it, with the processor running, not yet running,
// or started while the host's thread is held.
TEST (HostCallRouter, AHostsOwnWriteAfterAStateIsWhatTheHostAndThePluginEndOn)
{
    enum class Processing { running, notYetRunning, startedDuringTheCall };

    juce::MemoryBlock state;
    float hostValue = 0.0f;
    constexpr float statePlain = 4.0f, hostPlain = -3.0f, ownPlain = -6.0f;

    {
        LumentropePluginInstance other;
        other.getParams().setAutomatableParam (nullptr, eq1GainL, statePlain);
        pumpMessages (50);
        other.getStateInformation (state);
        auto* daw = dynamic_cast<KvDawParameter*> (other.getParameters()[eq1GainL]);
        ASSERT_NE (daw, nullptr);
        hostValue = daw->normalisedPositionOf (hostPlain);
    }

    struct Case
    {
        Case (int hold, int writeAfter, Processing p) : holdMs (hold), writeAfterMs (writeAfter), processing (p) {}

        int holdMs, writeAfterMs;
        Processing processing;
        LumentropePluginInstance instance;
        WrapperProcessCalls calls { instance };
        std::unique_ptr<HostAndWrapper> host;
        WrapperComponent component;
        Steinberg::Vst::IComponent* guard = nullptr;
        std::thread hostThread;
        std::atomic<bool> written { false };
        Steinberg::tresult result = Steinberg::kResultFalse;

        juce::String name() const
        {
            static const char* processingNames[] = { "running", "not yet running", "started during the call" };
            return juce::String (holdMs) + " ms held, written " + juce::String (writeAfterMs) + " ms after, processor "
                   + processingNames[(int) processing];
        }
    };

    // The cases of one hold run side by side, each with its own instance and host threads.
    for (const auto holdMs : { 0, 5, 30, 60, 500 })
    {
        std::vector<std::unique_ptr<Case>> cases;

        for (const auto writeAfterMs : { 0, 2, 20 })
            for (const auto processing : { Processing::running, Processing::notYetRunning, Processing::startedDuringTheCall })
                cases.push_back (std::make_unique<Case> (holdMs, writeAfterMs, processing));

        for (auto& c : cases)
        {
            SCOPED_TRACE (c->name());
            auto& instance = c->instance;
            auto* parameter = instance.getParameters()[eq1GainL];
            c->host = std::make_unique<HostAndWrapper> (*parameter);

            std::thread ([&] { instance.setIHostApplication (nullptr); }).join();
            ASSERT_EQ (instance.getHostCallRouter().currentRoute(), HostCallRouter::Route::valuesOnly);

            if (c->processing == Processing::running)
            {
                instance.prepareToPlay (48000.0, 64);
                c->host->startProcessing (c->calls);
            }

            c->component.onState = [&instance, &calls = c->calls, host = c->host.get(), processing = c->processing, holdMs] (const juce::MemoryBlock& bytes)
            {
                host->stateCallStarts();
                instance.setStateInformation (bytes.getData(), (int) bytes.getSize());

                if (processing == Processing::startedDuringTheCall)
                {
                    instance.prepareToPlay (48000.0, 64);
                    host->startProcessing (calls);
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (holdMs));
                host->stateCallEnds();
            };

            void* obj = nullptr;
            ASSERT_EQ (ComponentStateGuard::queryComponent (&c->component, Steinberg::Vst::IComponent_iid, &obj,
                                                            &StateFormat::isReadable, &instance.getHostCallRouter()), Steinberg::kResultOk);
            c->guard = static_cast<Steinberg::Vst::IComponent*> (obj);

            // A change of the plug-in's own is handed over before the state.
            instance.getParams().setAutomatableParam (nullptr, eq1GainL, ownPlain);
        }

        pumpMessages (20);

        for (auto& c : cases)
        {
            c->hostThread = std::thread ([&c = *c, &state, hostValue]
            {
                HostStream stream (state);
                c.result = c.guard->setState (&stream);
                c.host->readBack();
                std::this_thread::sleep_for (std::chrono::milliseconds (c.writeAfterMs));
                c.host->hostWrites (hostValue);
                c.written = true;
            });
        }

        // A hang check: the host threads queue on the states, as many instances restored at once do.
        const auto allWritten = pumpUntil ([&] { return std::all_of (cases.begin(), cases.end(), [] (auto& c) { return c->written.load(); }); }, 120000);

        for (auto& c : cases)
        {
            EXPECT_TRUE (allWritten || c->written.load()) << c->name() << ": the host's thread is still inside its state call";
            c->hostThread.join();
        }

        if (! allWritten)
            return;

        auto endsOnTheHostsValue = [&] (Case& c)
        {
            return c.host->shown() == hostValue && ! c.host->outputWaits()
                && c.instance.getParameters()[eq1GainL]->getValue() == hostValue
                && c.instance.getParams().getAutomatableParam (eq1GainL) == hostPlain;
        };

        auto expectTheHostsValue = [&] (const char* when)
        {
            EXPECT_TRUE (pumpUntil ([&] { return std::all_of (cases.begin(), cases.end(), [&] (auto& c) { return endsOnTheHostsValue (*c); }); }, 60000)) << when;
            pumpMessages (150);

            for (auto& c : cases)
            {
                SCOPED_TRACE (c->name() + ", " + when);
                EXPECT_EQ (c->result, Steinberg::kResultOk);
                EXPECT_FLOAT_EQ (c->host->shown(), hostValue);
                EXPECT_FLOAT_EQ (c->instance.getParameters()[eq1GainL]->getValue(), hostValue);
                EXPECT_FLOAT_EQ (c->instance.getParams().getAutomatableParam (eq1GainL), hostPlain);
            }
        };

        expectTheHostsValue ("after the host's write");

        // What waited for the processing goes out once it starts: none of it older than the write.
        for (auto& c : cases)
        {
            if (c->processing == Processing::notYetRunning)
            {
                c->instance.prepareToPlay (48000.0, 64);
                c->host->startProcessing (c->calls);
            }
        }

        expectTheHostsValue ("once the processor runs");

        for (auto& c : cases)
        {
            c->host->stopProcessing();
            c->instance.releaseResources();
            c->guard->release();
            c->host.reset();
        }
    }
}
