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
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <thread>

using lmt::test::HostStream;
using lmt::test::WrapperComponent;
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
    ASSERT_TRUE (pumpUntil ([&] { return host.numValues() == 1; }, 2000));
    pumpMessages (50);

    EXPECT_EQ (host.numValues(), 1u);
    EXPECT_FLOAT_EQ (host.values.back(), parameter->getValue());
    EXPECT_EQ (host.valuesOnMessageThread, 0);
    EXPECT_EQ (host.gestures, 0);

    instance.releaseResources();
    parameter->removeListener (&host);
}

// A value handed over goes out with the processing, and the host passes it back to the
// controller, and from there to the plug-in, on its UI thread whenever that runs: JUCE's
// hosting does so in place of a host write made meanwhile. Taken for a host write, the old
// value replaced the newer one, in the store and on the unit, and the host's write was lost.
// The host's own writes come through the processor, and are taken whatever their value.
TEST (HostCallRouter, AHandedOverValueThatTheHostPassesBackAfterItsOwnNewerWriteDoesNotReplaceIt)
{
    LumentropePluginInstance instance;
    ThreadRecorder host;
    auto* parameter = dynamic_cast<KvDawParameter*> (instance.getParameters()[eq1GainL]);
    ASSERT_NE (parameter, nullptr);
    parameter->addListener (&host);
    auto& store = instance.getParams();

    std::thread ([&] { instance.setIHostApplication (nullptr); }).join();
    ASSERT_EQ (instance.getHostCallRouter().currentRoute(), HostCallRouter::Route::valuesOnly);
    instance.prepareToPlay (48000.0, 256);

    // What the host does on its audio thread: a block, and a value it passes to the processor.
    auto hostProcessorWrites = [&] (float normalised)
    {
        std::thread ([&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            instance.processBlock (buffer, midi);
            parameter->setValue (normalised);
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
        ASSERT_TRUE (pumpUntil ([&] { return host.numValues() == valuesBefore + 1; }, 5000));
        const auto handedOver = parameter->normalisedPositionOf (c.unitValue);
        ASSERT_FLOAT_EQ (host.values.back(), handedOver);

        // The host writes a newer value before it passes the handed-over one back.
        hostProcessorWrites (parameter->normalisedPositionOf (c.hostValue));
        ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (eq1GainL) == c.hostValue; }, 5000));

        parameter->setValue (handedOver);
        pumpMessages (100);
        EXPECT_EQ (store.getAutomatableParam (eq1GainL), c.hostValue);
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->normalisedPositionOf (c.hostValue));

        // It is recognised once: the same value set again from the host's UI thread is taken,
        // and so is the host writing it through the processor.
        parameter->setValue (handedOver);
        ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (eq1GainL) == c.unitValue; }, 5000));

        hostProcessorWrites (parameter->normalisedPositionOf (c.hostValue));
        ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (eq1GainL) == c.hostValue; }, 5000));
        hostProcessorWrites (handedOver);
        EXPECT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (eq1GainL) == c.unitValue; }, 5000));
    }

    instance.releaseResources();
    parameter->removeListener (&host);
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
            ASSERT_TRUE (pumpUntil ([&] { return wrapper.last() == ownValue; }, 2000));

            // The host's UI thread sets the state while the message loop runs here.
            std::atomic<bool> loaded { false };
            std::thread hostUi ([&]
            {
                EXPECT_EQ (giveState(), Steinberg::kResultOk);
                loaded = true;
            });

            pumpUntil ([&] { return loaded.load(); }, 5000);
            hostUi.join();

            EXPECT_TRUE (pumpUntil ([&] { return wrapper.last() == stateValue; }, 2000));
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
