// The handler in front of the host's for the VST3 wrapper's edit controller: a host that holds
// a lock across setComponentState and takes it again in restartComponent (as Ardour 7.3 does
// when it loads one of its presets) returns from its call with the state's values to read, and
// hears that every value changed once the call has returned, when a value changed since it
// could read them. Every other call reaches the host as it comes.
#include "core/host/ComponentHandlerGuard.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "support/MessageLoop.h"
#include "support/StateBlocks.h"
#include "support/WrapperType.h"
#include <gtest/gtest.h>
#include <cmath>
#include <mutex>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field-in-constructor", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wextra-semi", "-Wshadow", "-Wdeprecated-declarations", "-Wunused-parameter",
                                     "-Wsign-conversion", "-Wconversion", "-Wfloat-equal", "-Woverloaded-virtual",
                                     "-Wold-style-cast", "-Wcast-qual", "-Wuseless-cast", "-Wextra")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>
#include <public.sdk/source/vst/vsteditcontroller.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

using namespace lmt::test;
using namespace Steinberg;

namespace
{
    bool sameIid (const TUID a, const TUID b)   { return std::memcmp (a, b, sizeof (TUID)) == 0; }

    // The wrapper's component as the guard sees it: a connection point that is also the
    // processor's play head.
    struct WrapperComponent  : public Vst::IConnectionPoint,
                               public juce::AudioPlayHead
    {
        virtual ~WrapperComponent() = default;

        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
        {
            if (sameIid (queried, Vst::IConnectionPoint_iid) || sameIid (queried, FUnknown_iid))
            {
                addRef();
                *obj = static_cast<Vst::IConnectionPoint*> (this);
                return kResultOk;
            }

            return (*obj = nullptr, kNoInterface);
        }

        uint32 PLUGIN_API addRef() override     { return (uint32) ++references; }
        uint32 PLUGIN_API release() override    { return (uint32) --references; }

        tresult PLUGIN_API connect (Vst::IConnectionPoint* other) override      { peer = other; return kResultOk; }
        tresult PLUGIN_API disconnect (Vst::IConnectionPoint*) override         { peer = nullptr; return kResultOk; }
        tresult PLUGIN_API notify (Vst::IMessage*) override                     { return kResultOk; }

        juce::Optional<PositionInfo> getPosition() const override               { return {}; }

        std::atomic<int> references { 1 };
        Vst::IConnectionPoint* peer = nullptr;
    };

    // The wrapper's edit controller, as JUCE 7.0.5 makes it: it asks the host to read every
    // value again inside the host's setComponentState.
    struct WrapperController  : public Vst::EditController
    {
        tresult PLUGIN_API setComponentState (IBStream*) override
        {
            if (auto* handler = getComponentHandler())
                handler->restartComponent (Vst::kParamValuesChanged);

            return kResultOk;
        }
    };

    // A host that holds its lock across the state calls and takes it in restartComponent.
    // Where a real host would wait for itself for good, this one counts the request.
    struct LockingHost  : public Vst::IComponentHandler
    {
        virtual ~LockingHost() = default;

        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
        {
            if (sameIid (queried, Vst::IComponentHandler_iid) || sameIid (queried, FUnknown_iid))
            {
                *obj = static_cast<Vst::IComponentHandler*> (this);
                return kResultOk;
            }

            return (*obj = nullptr, kNoInterface);
        }

        uint32 PLUGIN_API addRef() override     { return 100; }
        uint32 PLUGIN_API release() override    { return 100; }

        tresult PLUGIN_API beginEdit (Vst::ParamID) override                    { ++edits; return kResultOk; }
        tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { ++edits; return kResultOk; }
        tresult PLUGIN_API endEdit (Vst::ParamID) override                      { ++edits; return kResultOk; }

        tresult PLUGIN_API restartComponent (int32 flags) override
        {
            if (holder.load() == std::this_thread::get_id())
            {
                ++insideItsOwnCall;
                return kResultOk;
            }

            const std::lock_guard<std::mutex> sl (lock);
            requests.push_back (flags);
            requestsOnMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 1 : 0;
            return kResultOk;
        }

        /** Loads a state as the host's preset menu does: the component's state, then the
            controller's, under the host's lock. */
        void loadState (LumentropePluginInstance& instance, Vst::IEditController& controller, const juce::MemoryBlock& state)
        {
            const std::lock_guard<std::mutex> sl (lock);
            holder = std::this_thread::get_id();
            instance.setStateInformation (state.getData(), (int) state.getSize());     // the component's setState
            controller.setComponentState (nullptr);
            holder = std::thread::id();
        }

        int count (int32 flag)
        {
            const std::lock_guard<std::mutex> sl (lock);
            return (int) std::count_if (requests.begin(), requests.end(), [flag] (int32 f) { return (f & flag) != 0; });
        }

        std::mutex lock;
        std::atomic<std::thread::id> holder {};
        std::vector<int32> requests;
        std::atomic<int> insideItsOwnCall { 0 }, edits { 0 };
        int requestsOnMessageThread = 0;
    };

    // One plug-in as the host puts it together: the component, connected to the controller,
    // and the host's handler given to the controller before or after the connection.
    struct Plugin
    {
        explicit Plugin (LockingHost& host, bool handlerBeforeConnecting, bool throughStandIns = false)
        {
            instance->setPlayHead (&component);

            if (handlerBeforeConnecting)
                controller->setComponentHandler (&host);

            void* obj = nullptr;
            EXPECT_EQ (instance->queryIAudioProcessor (Vst::IConnectionPoint_iid, &obj), kResultOk);
            connection = static_cast<Vst::IConnectionPoint*> (obj);
            if (throughStandIns)
            {
                // The host connects stand-ins of its own; JUCE's controller then sends the
                // component its address.
                connection->connect (&standIn);
                auto* message = new Vst::HostMessage();
                message->setMessageID ("JuceVST3EditController");
                message->getAttributes()->setInt ("JuceVST3EditController", (int64) (juce::pointer_sized_int) controller);
                connection->notify (message);
                message->release();
            }
            else
            {
                connection->connect (static_cast<Vst::IConnectionPoint*> (controller));
                EXPECT_EQ (component.peer, static_cast<Vst::IConnectionPoint*> (controller));
            }

            // The wrapper passes the controller's handler on when the two are connected.
            instance->setIComponentHandler (controller->getComponentHandler());

            if (! handlerBeforeConnecting)
                controller->setComponentHandler (&host);
        }

        // The instance goes without the host disconnecting first (the guard in front of the
        // connection point would keep it alive in the wrapper).
        void dropInstance()
        {
            connection->release();
            connection = nullptr;
            instance.reset();
        }

        ~Plugin()
        {
            if (connection != nullptr)
            {
                connection->disconnect (static_cast<Vst::IConnectionPoint*> (controller));
                connection->release();
            }

            instance.reset();
            controller->setComponentHandler (nullptr);
            controller->release();
        }

        WrapperComponent component, standIn;
        std::unique_ptr<LumentropePluginInstance> instance = std::make_unique<LumentropePluginInstance>();
        WrapperController* controller = new WrapperController();
        Vst::IConnectionPoint* connection = nullptr;
    };

    juce::MemoryBlock stateWithGain (float gain)
    {
        LumentropePluginInstance other;
        other.getParams().setAutomatableParam (nullptr, (int) AutomatableParamId::EQ1_L_GAIN, gain);
        return stateOf (other);
    }

    // What the host reads for EQ1 L gain (the wrapper's controller copies it at the end of
    // setComponentState), and what it would read for that gain.
    float shownGain (LumentropePluginInstance& instance)
    {
        return instance.getParameters()[(int) AutomatableParamId::EQ1_L_GAIN]->getValue();
    }

    float shownFor (float gain)
    {
        LumentropePluginInstance other;
        other.getParams().setAutomatableParam (nullptr, (int) AutomatableParamId::EQ1_L_GAIN, gain);
        return shownGain (other);
    }
}

//==============================================================================
TEST (ComponentHandlerGuard, AHostHoldingItsLockAcrossTheStateHearsEveryValueChangedOnceItsCallHasReturned)
{
    struct Case
    {
        bool handlerBeforeConnecting, fromAnotherThread, throughStandIns, valueChangesMeanwhile;
        const char* name;
    };

    const Case cases[] {
        { true, false, false, false, "handler given before connecting, state on the UI thread" },
        { false, false, false, false, "handler given after connecting, state on the UI thread" },
        { true, true, false, false, "state from another thread" },
        { true, false, true, false, "connected through the host's stand-ins" },
        { true, false, false, true, "a value changes before the request goes out" },
        { false, false, false, true, "handler given after connecting, a value changes before the request goes out" },
        { true, false, true, true, "through the host's stand-ins, a value changes before the request goes out" },
    };

    for (const auto& c : cases)
    {
        LockingHost host;
        Plugin plugin (host, c.handlerBeforeConnecting, c.throughStandIns);
        const auto state = stateWithGain (4.0f);

        if (c.fromAnotherThread)
            std::thread ([&] { host.loadState (*plugin.instance, *plugin.controller, state); }).join();
        else
            host.loadState (*plugin.instance, *plugin.controller, state);

        EXPECT_EQ (host.insideItsOwnCall.load(), 0) << c.name;
        EXPECT_TRUE (plugin.instance->getComponentHandlerGuard().isGuarding()) << c.name;

        // When its call returns the host reads the preset's values back.
        EXPECT_FLOAT_EQ (shownGain (*plugin.instance), shownFor (4.0f)) << c.name;

        if (c.valueChangesMeanwhile)
        {
            // Changed after the host read it, before the request went out: the host hears
            // that every value changed, once.
            plugin.instance->getParams().setAutomatableParam (nullptr, (int) AutomatableParamId::EQ1_L_GAIN, 1.0f);
            ASSERT_TRUE (pumpUntil ([&] { return host.count (Vst::kParamValuesChanged) > 0; }, 60000)) << c.name;
            pumpMessages (50);
            EXPECT_EQ (host.count (Vst::kParamValuesChanged), 1) << c.name;
            EXPECT_EQ (host.requestsOnMessageThread, 1) << c.name;
        }
        else
        {
            // The values are still the ones the host read: nothing to read again, and no
            // request that a host could count as a change made after its preset.
            pumpMessages (300);
            EXPECT_FLOAT_EQ (plugin.instance->getParams().getAutomatableParam ((int) AutomatableParamId::EQ1_L_GAIN), 4.0f) << c.name;
            EXPECT_FLOAT_EQ (shownGain (*plugin.instance), shownFor (4.0f)) << c.name;
            EXPECT_EQ (host.count (Vst::kParamValuesChanged), 0) << c.name;
        }
    }
}

TEST (ComponentHandlerGuard, EveryOtherCallReachesTheHostAsItComesAndRequestsWaitingAreOne)
{
    LockingHost host;
    Plugin plugin (host, true);
    auto* handler = plugin.controller->getComponentHandler();
    ASSERT_NE (handler, nullptr);
    ASSERT_NE (handler, &host);

    handler->beginEdit (1);
    handler->performEdit (1, 0.5);
    handler->endEdit (1);
    EXPECT_EQ (host.edits.load(), 3);

    // Another flag goes at once; "every value changed" waits, and two of those are one (a
    // value changed after they were made, so the host has something to read again).
    handler->restartComponent (Vst::kLatencyChanged | Vst::kParamValuesChanged);
    handler->restartComponent (Vst::kParamValuesChanged);
    EXPECT_EQ (host.count (Vst::kLatencyChanged), 1);
    EXPECT_EQ (host.count (Vst::kParamValuesChanged), 0);
    plugin.instance->getParams().setAutomatableParam (nullptr, (int) AutomatableParamId::EQ1_L_GAIN, 1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return host.count (Vst::kParamValuesChanged) > 0; }, 60000));
    pumpMessages (50);
    EXPECT_EQ (host.count (Vst::kParamValuesChanged), 1);

    // The host's other interfaces and its handler itself are the host's own.
    EXPECT_EQ (ComponentHandlerGuard::hostHandlerOf (handler), static_cast<FUnknown*> (&host));
    void* obj = nullptr;
    EXPECT_EQ (handler->queryInterface (FUnknown_iid, &obj), kResultOk);
    EXPECT_EQ (obj, static_cast<Vst::IComponentHandler*> (&host));

    // A handler the host hands the controller later is guarded at the next state.
    LockingHost other;
    plugin.controller->setComponentHandler (&other);
    other.loadState (*plugin.instance, *plugin.controller, stateWithGain (2.0f));
    EXPECT_EQ (other.insideItsOwnCall.load(), 0);
    EXPECT_EQ (ComponentHandlerGuard::hostHandlerOf (plugin.controller->getComponentHandler()), static_cast<FUnknown*> (&other));
    plugin.instance->getParams().setAutomatableParam (nullptr, (int) AutomatableParamId::EQ1_L_GAIN, -1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return other.count (Vst::kParamValuesChanged) > 0; }, 60000));

    // Once the instance has gone the controller's requests go on to the host as they come.
    plugin.dropInstance();
    pumpMessages (20);
    plugin.controller->getComponentHandler()->restartComponent (Vst::kParamValuesChanged);
    EXPECT_EQ (other.count (Vst::kParamValuesChanged), 2);
}

TEST (ComponentHandlerGuard, AHostWriteIsNoReasonToReadEveryValueAgain)
{
    LockingHost host;
    Plugin plugin (host, true);
    auto* handler = plugin.controller->getComponentHandler();
    ASSERT_NE (handler, nullptr);

    // A write of the host's own arrives after the request (automation, or a value the plug-in
    // sent out earlier that the host passes back through the controller only now): the host
    // has that value, and the controller it would read may still hold older ones.
    for (const auto gain : { -2.0f, 3.5f })
    {
        handler->restartComponent (Vst::kParamValuesChanged);
        plugin.instance->getParameters()[(int) AutomatableParamId::EQ1_L_GAIN]->setValue (shownFor (gain));
        ASSERT_TRUE (pumpUntil ([&] { return std::abs (plugin.instance->getParams().getAutomatableParam ((int) AutomatableParamId::EQ1_L_GAIN) - gain) < 0.01f; }, 60000));
        pumpMessages (300);
        EXPECT_FLOAT_EQ (shownGain (*plugin.instance), shownFor (gain));
        EXPECT_EQ (host.count (Vst::kParamValuesChanged), 0);
    }

    // A value the plug-in changes itself still has the host read every value again.
    handler->restartComponent (Vst::kParamValuesChanged);
    plugin.instance->getParams().setAutomatableParam (nullptr, (int) AutomatableParamId::EQ1_L_GAIN, 1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return host.count (Vst::kParamValuesChanged) > 0; }, 60000));
    pumpMessages (50);
    EXPECT_EQ (host.count (Vst::kParamValuesChanged), 1);
}

TEST (ComponentHandlerGuard, WhereNoThreadOfTheHostCanBeReachedTheRequestComesFromAThreadOfThePlugInsOwn)
{
    // As in the VST3 wrapper, for a host that offers no run loop (Ardour's Lua session tool).
    const ScopedWrapperType vst3 (juce::AudioProcessor::wrapperType_VST3);
    LockingHost host;
    Plugin plugin (host, true);

    // The host's UI thread is another one, and it offers no run loop: the message loop runs
    // on the plug-in's own thread, which must never wait for the host.
    std::thread ([&] { plugin.instance->setIHostApplication (nullptr); }).join();
    ASSERT_EQ (plugin.instance->getHostCallRouter().currentRoute(), HostCallRouter::Route::valuesOnly);

    host.loadState (*plugin.instance, *plugin.controller, stateWithGain (-3.0f));
    EXPECT_EQ (host.insideItsOwnCall.load(), 0);
    EXPECT_FLOAT_EQ (shownGain (*plugin.instance), shownFor (-3.0f));
    plugin.instance->getParams().setAutomatableParam (nullptr, (int) AutomatableParamId::EQ1_L_GAIN, 1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return host.count (Vst::kParamValuesChanged) > 0; }, 60000));
    EXPECT_EQ (host.requestsOnMessageThread, 0);
}

TEST (ComponentHandlerGuard, APeerThatIsNotTheWrappersControllerChangesNothing)
{
    LockingHost host;
    LumentropePluginInstance instance;
    WrapperComponent component;
    instance.setPlayHead (&component);

    void* obj = nullptr;
    ASSERT_EQ (instance.queryIAudioProcessor (Vst::IConnectionPoint_iid, &obj), kResultOk);
    auto* connection = static_cast<Vst::IConnectionPoint*> (obj);

    // A host's stand-in for the controller's connection point.
    WrapperComponent standIn;
    connection->connect (&standIn);
    EXPECT_FALSE (instance.getComponentHandlerGuard().isGuarding());
    EXPECT_EQ (component.peer, &standIn);
    connection->disconnect (&standIn);
    connection->release();
    EXPECT_EQ (component.references.load(), 1);

    // Nothing for other interfaces, nor where the play head is no VST3 component.
    EXPECT_EQ (instance.queryIAudioProcessor (Vst::IEditController_iid, &obj), kNoInterface);
    instance.setPlayHead (nullptr);
    EXPECT_EQ (instance.queryIAudioProcessor (Vst::IConnectionPoint_iid, &obj), kNoInterface);
}
