// The thread that hands the plug-in's values (and its calls into the host) to a host that
// offers no run loop ends with the instance, joined, never killed. JUCE 7.0.5 ends a thread
// that outlives stopThread's timeout by force ("!! killing thread by force !!"), and a thread
// killed inside C++ code takes the process with it ("FATAL: exception not rethrown"): a host
// unloading the plug-in on a busy machine, or while a call of the plug-in's into it is under
// way, would abort. Each case runs in a process of its own, so that an abort there fails only
// that case, and passes when that process ends normally, every value delivered and every call
// into the host returned.
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "support/BusyCores.h"
#include "support/MessageLoop.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

using lmt::test::BusyCores;
using lmt::test::pumpUntil;

namespace
{
    constexpr int eq1GainL = (int) AutomatableParamId::EQ1_L_GAIN;

    // What the host hears of the parameter: the values the wrapper passes on.
    struct ValueRecorder  : public juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override    { values.fetch_add (1); }
        void parameterGestureChanged (int, bool) override   {}

        std::atomic<int> values { 0 };
    };

    // Tells every thread JUCE announces it kills, whichever thread it is.
    struct KillRecorder  : public juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            if (message.contains ("killing thread by force"))
                kills.fetch_add (1);
        }

        std::atomic<int> kills { 0 };
    };

    struct Case
    {
        const char* what;
        int instances;
        int busyThreadsPerCore;
        int hostCallMs;     // 0: no call into the host under way at the release
    };

    // Made, fed, released: the instances of one case, one after another. Ends the process: 0
    // when every instance delivered its values, every call into the host returned before its
    // instance was gone and no thread was killed; 1 (with what went wrong) otherwise.
    [[noreturn]] void releaseInstances (const Case& c)
    {
        KillRecorder logger;
        juce::Logger::setCurrentLogger (&logger);
        juce::String failures;

        {
            const BusyCores busy (c.busyThreadsPerCore);

            for (int i = 0; i < c.instances; ++i)
            {
                auto instance = std::make_unique<LumentropePluginInstance>();
                auto* parameter = instance->getParameters()[eq1GainL];
                ValueRecorder host;
                parameter->addListener (&host);

                // The host's UI thread is another one and offers no run loop: the plug-in's
                // values go out with the processing, handed over by the plug-in's own thread.
                std::thread ([&] { instance->setIHostApplication (nullptr); }).join();
                instance->prepareToPlay (48000.0, 256);

                auto& store = instance->getParams();
                store.beginAutomatableGesture (&host, eq1GainL);
                store.setAutomatableParam (&host, eq1GainL, i % 2 == 0 ? 1.0f : -1.0f);
                store.endAutomatableGesture (&host, eq1GainL);

                if (! pumpUntil ([&] { return host.values.load() > 0; }, 60000))
                    failures << c.what << ", instance " << i << ": its value never reached the host\n";

                std::atomic<bool> entered { false }, released { false }, returned { false };

                if (c.hostCallMs > 0)
                {
                    // A call into the host that the plug-in's thread makes, and that returns only
                    // once the host has begun releasing the instance, and a while after: a host
                    // whose handler waits for a lock another of its threads keeps meanwhile.
                    instance->getHostCallRouter().callHostLater ([&, ms = c.hostCallMs]
                    {
                        entered = true;

                        for (int waited = 0; ! released.load() && waited < 60000; ++waited)
                            std::this_thread::sleep_for (std::chrono::milliseconds (1));

                        std::this_thread::sleep_for (std::chrono::milliseconds (ms));
                        returned = true;
                    });

                    if (! pumpUntil ([&] { return entered.load(); }, 60000))
                        failures << c.what << ", instance " << i << ": the call never reached the host\n";
                }

                instance->releaseResources();
                parameter->removeListener (&host);
                released = true;
                instance.reset();

                if (entered.load() && ! returned.load())
                    failures << c.what << ", instance " << i << ": gone before its call into the host returned\n";
            }
        }

        juce::Logger::setCurrentLogger (nullptr);

        if (logger.kills.load() > 0)
            failures << c.what << ": " << logger.kills.load() << " threads killed by force\n";

        std::cerr << (failures.isEmpty() ? juce::String ("released cleanly\n") : failures) << std::flush;
        ::_exit (failures.isEmpty() ? 0 : 1);
    }
}

TEST (HandOverThreadEnd, AnInstanceReleasedWhileItsThreadWorksWaitsForItAndKillsNoThread)
{
    const Case cases[] {
        { "released while its thread is inside a call into the host that returns 2.5 s later", 1, 0, 2500 },
        { "50 released one after another right after handing a value to the host, every core busy twice over", 50, 2, 0 },
    };

    // The process of each case starts afresh: JUCE's threads of this one are not forked along.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (const auto& c : cases)
        EXPECT_EXIT (releaseInstances (c), ::testing::ExitedWithCode (0), "released cleanly") << c.what;
}
