// A value of the plug-in's own goes to the host, the host writes another, then (or not) writes
// the first one back, or a third: the host, the parameter, the store and the unit end on the
// host's last write, whether the host passes the plug-in's values back or never does, whether
// the processor runs, is prepared and never called, stopped or deactivated before or after the
// change, or ran on the host's UI thread first, with blocks 1 ms apart or far apart, calls that
// only pass values between them, or as fast as the host can, for a continuous, an on/off and a
// choice parameter, however soon or late the next write comes and however long the host's UI
// thread stalls.

#include "support/HardwareLinkRig.h"
#include "support/WrapperProcessCalls.h"
#include "core/KvDawParameter.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace lmt::test;
using juce::ScopeGuard;

namespace
{
    enum class Processing
    {
        running,
        preparedNeverCalled,
        stoppedBeforeTheChange,
        deactivated,
        stoppedAfterTheChange,          // the host says so (setProcessing) once the value has reached it
        deactivatedAfterTheChange,
        renderedOnTheUiThreadFirst      // an offline render on the host's UI thread, then the audio thread
    };

    enum class Calls
    {
        blocksOf64At48k,                // 1 ms apart
        blocksOf2048At44k1,             // 46 ms apart
        blocksOf4096At44k1,             // 93 ms apart
        valuesOnlyBetweenBlocks,        // a call that only passes values every ms, a block of 4096 every 93 ms
        asFastAsItCan                   // a host rendering faster than real time
    };

    struct WriteBackCase
    {
        bool hostPassesValuesBack;
        Processing processing;
        Calls calls;
        int index;
        float unitValue, hostValue;     // plain values: the unit's change, the host's other write
        int writeBackAfterMs;           // then the host's last write, this long after the other one
        int firstWriteAfterKnobMs = -1; // the other write this long after the knob; -1: once the knob's value reached the host
        int uiStallMs = 0;              // the host's UI thread stalls right after the other write
        std::optional<float> lastWrite = std::nullopt;  // what the host writes last: the unit's value when empty; none when NaN
        bool writeOnReceipt = false;    // the other write comes from the UI thread as soon as the knob's value reached the host

        bool writesLast() const         { return ! (lastWrite.has_value() && std::isnan (*lastWrite)); }
        float lastValue() const         { return ! writesLast() ? hostValue : lastWrite.value_or (unitValue); }
    };

    void PrintTo (const WriteBackCase& c, std::ostream* os)
    {
        static const char* const processingNames[] = { "processing", "prepared and never called", "stopped before the change", "deactivated",
                                                       "stopped after the change", "deactivated after the change", "rendered on the UI thread first" };
        static const char* const callNames[] = { "blocks of 64 at 48 kHz", "blocks of 2048 at 44.1 kHz", "blocks of 4096 at 44.1 kHz",
                                                 "value-only calls between blocks", "calls as fast as the host can" };

        *os << automatableParamName (c.index) << ", a host that " << (c.hostPassesValuesBack ? "passes values back" : "never passes them back")
            << ", " << processingNames[(int) c.processing] << ", " << callNames[(int) c.calls];

        if (c.firstWriteAfterKnobMs >= 0)
            *os << ", written " << c.firstWriteAfterKnobMs << " ms after the knob";

        if (c.writeOnReceipt)
            *os << ", written as the knob's value reaches it";

        if (c.uiStallMs > 0)
            *os << ", its UI stalled " << c.uiStallMs << " ms";

        if (! c.writesLast())
            *os << ", no write after";
        else
            *os << ", " << (c.lastWrite.has_value() ? "a third value" : "written back") << " " << c.writeBackAfterMs << " ms after";
    }

    std::vector<WriteBackCase> makeWriteBackCases()
    {
        struct Parameter { int index; float unitValue, hostValue; };
        const Parameter parameters[] = { { EQ1_L_GAIN, 2.0f, -3.0f }, { EQ2_L_BYPASS, 0.0f, 1.0f }, { EQ_MODE, 1.0f, 2.0f } };
        const auto none = std::optional<float> (std::nanf (""));

        std::vector<WriteBackCase> cases;

        for (const auto& p : parameters)
            for (auto calls : { Calls::blocksOf64At48k, Calls::blocksOf4096At44k1 })
                for (auto passesBack : { false, true })
                    for (auto processing : { Processing::running, Processing::preparedNeverCalled, Processing::stoppedBeforeTheChange, Processing::deactivated })
                        for (auto after : { 0, 50, 1000, 10000 })
                            cases.push_back ({ passesBack, processing, calls, p.index, p.unitValue, p.hostValue, after });

        const auto& gain = parameters[0];

        // A host whose UI thread stalls after its write passes the plug-in's older value back
        // after it: that copy is not the host's.
        for (auto calls : { Calls::blocksOf64At48k, Calls::blocksOf4096At44k1 })
            for (auto stall : { 300, 700, 2000 })
                cases.push_back ({ true, Processing::running, calls, gain.index, gain.unitValue, gain.hostValue, 0, -1, stall, none, true });

        // The plug-in's value leaves with a call that passes values only.
        cases.push_back ({ true, Processing::running, Calls::valuesOnlyBetweenBlocks, gain.index, gain.unitValue, gain.hostValue, 0, -1, 0, none, true });

        for (auto after : { 0, 50 })
            cases.push_back ({ true, Processing::running, Calls::valuesOnlyBetweenBlocks, gain.index, gain.unitValue, gain.hostValue, after, -1, 0, std::nullopt, true });

        // The processing stops, or the plug-in is deactivated, after the value left: the host's
        // writes then come only through the controller, and every one is its own.
        for (auto passesBack : { false, true })
            for (auto processing : { Processing::stoppedAfterTheChange, Processing::deactivatedAfterTheChange })
            {
                cases.push_back ({ passesBack, processing, Calls::blocksOf64At48k, gain.index, gain.unitValue, gain.hostValue, 200 });
                cases.push_back ({ passesBack, processing, Calls::blocksOf64At48k, gain.index, gain.unitValue, gain.hostValue, 0, -1, 0, none });
            }

        // The host rendered on its UI thread before: what comes on that thread since is no
        // process call's.
        cases.push_back ({ true, Processing::renderedOnTheUiThreadFirst, Calls::blocksOf64At48k, gain.index, gain.unitValue, gain.hostValue, 50, -1, 0, std::nullopt, true });
        cases.push_back ({ true, Processing::renderedOnTheUiThreadFirst, Calls::blocksOf64At48k, gain.index, gain.unitValue, gain.hostValue, 0, -1, 0, none, true });

        // A host rendering faster than real time: thousands of calls (past any small count)
        // between the writes.
        for (auto passesBack : { false, true })
            for (auto after : { 50, 1000 })
                cases.push_back ({ passesBack, Processing::running, Calls::asFastAsItCan, gain.index, gain.unitValue, gain.hostValue, after });

        // Two writes of the host's soon after the knob, blocks 46 ms apart: both reach the
        // unit, and the second is where everything ends.
        for (auto passesBack : { false, true })
            for (auto soon : { 10, 50, 100 })
                cases.push_back ({ passesBack, Processing::running, Calls::blocksOf2048At44k1, gain.index, gain.unitValue, gain.hostValue, 150, soon, 0, -6.0f });

        return cases;
    }

    // Set while the wrapper passes a value from the host on to the plug-in: what the plug-in
    // hears then is the host's own value (JUCE's wrapper tells nobody of it).
    thread_local bool passingHostValueOn = false;

    /**
        One parameter as a host and JUCE's VST3 wrapper around the plug-in see it, the transport
        standing still. The host has a UI thread of its own, on which it writes and ticks, and
        processes on an audio thread (or on its UI thread, rendering). The wrapper's controller
        keeps its own copy of the value and passes a value on to the plug-in only when it
        differs from that copy and then only when it differs from the plug-in's; the process
        calls' input changes are passed on likewise, inside the call. What the plug-in
        announces off the message thread waits for the end of the next process call, a call
        that only passes values included, which hands it to the host: a host that passes it
        back gives it to the controller on its UI thread at its next tick (as JUCE's hosting
        does, keeping its own value), one that does not takes it as its value (as Ardour does).
    */
    class HostAround  : private juce::AudioProcessorParameter::Listener
    {
    public:
        HostAround (LumentropePluginInstance& p, int index, bool passesBack, Calls c)
            : calls (p), parameter (*p.getParameters()[index]), passesValuesBack (passesBack), pace (c)
        {
            shown = controller = parameter.getValue();
            parameter.addListener (this);
            ui = std::thread ([this] { runUi(); });
        }

        ~HostAround() override
        {
            stopProcessing();

            {
                const std::lock_guard<std::mutex> sl (lock);
                uiRunning = false;
            }

            uiWake.notify_all();
            ui.join();
            parameter.removeListener (this);
        }

        /** The host writes the parameter on its UI thread: its own value, the controller, and
            the next process call's input changes. */
        void writes (float v)
        {
            onUi ([this, v] { write (v); });
        }

        /** The host's UI thread is held up for a while from now. */
        void stallsUi (int milliseconds)
        {
            postToUi ([milliseconds] { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); });
        }

        /** Once a process call has handed the host that value and a few more calls have been
            made, its UI thread writes another before it passes the value back, and then stalls
            for a while. */
        void writesOnReceiptOf (float handedOut, float v, int stallMs)
        {
            const std::lock_guard<std::mutex> sl (lock);
            receiptOf = handedOut;
            writeOnReceipt = v;
            stallOnReceiptMs = stallMs;
        }

        bool hasWrittenOnReceipt() const    { return writtenOnReceipt.load(); }

        /** An offline render of a number of blocks on the host's UI thread. */
        void rendersOnUi (int blocks)
        {
            onUi ([this, blocks]
            {
                juce::AudioBuffer<float> buffer (2, 64);

                for (int i = 0; i < blocks; ++i)
                    process (buffer, true);
            });
        }

        void startProcessing()
        {
            processing = true;
            processThread = std::thread ([this]
            {
                const auto blockSize = pace == Calls::blocksOf64At48k || pace == Calls::asFastAsItCan ? 64
                                     : pace == Calls::blocksOf2048At44k1 ? 2048 : 4096;
                juce::AudioBuffer<float> buffer (2, blockSize);

                for (int n = 0; processing.load(); ++n)
                {
                    switch (pace)
                    {
                        case Calls::blocksOf64At48k:        process (buffer, true); sleepMs (1); break;
                        case Calls::blocksOf2048At44k1:     process (buffer, true); sleepMs (46); break;
                        case Calls::blocksOf4096At44k1:     process (buffer, true); sleepMs (93); break;
                        case Calls::valuesOnlyBetweenBlocks: process (buffer, n % 93 == 0); sleepMs (1); break;
                        case Calls::asFastAsItCan:          process (buffer, true); break;
                    }
                }
            });
        }

        /** The host stops calling; it says so, or not. */
        void stopProcessing (bool saysSo = false)
        {
            processing = false;

            if (processThread.joinable())
                processThread.join();

            if (saysSo)
                calls.setProcessing (false);
        }

        float hostShows()           { const std::lock_guard<std::mutex> sl (lock); return shown; }
        bool hasReceived (float v)  { const std::lock_guard<std::mutex> sl (lock); return received == v; }
        bool wrapperHolds (float v) { const std::lock_guard<std::mutex> sl (lock); return output == v; }
        bool hasPassedBack()        { const std::lock_guard<std::mutex> sl (lock); return ! dispatched.has_value() && ! passedBackAfterWrite.has_value() && uiTasks.empty(); }
        int callsMade() const       { return numCalls.load(); }
        bool isProcessing() const   { return processing.load(); }
        bool isGuarded() const      { return calls.isGuarded(); }

    private:
        static void sleepMs (int ms)    { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }

        // The host's UI thread.
        void write (float v)
        {
            {
                const std::lock_guard<std::mutex> sl (lock);
                shown = v;
                input = v;
            }

            toController (v);
        }

        void parameterValueChanged (int, float v) override
        {
            if (passingHostValueOn)
                return;

            const std::lock_guard<std::mutex> sl (lock);

            // On the message thread the wrapper calls performEdit at once; elsewhere the value
            // waits for the processing.
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                shown = controller = v;
            else
                output = v;
        }

        void parameterGestureChanged (int, bool) override {}

        // One call of the host's: what it wrote since the last one goes in, what the plug-in
        // handed the wrapper comes out.
        void process (juce::AudioBuffer<float>& buffer, bool withSamples)
        {
            std::optional<float> in, out;
            const auto writtenBefore = writtenOnReceipt.load();

            {
                const std::lock_guard<std::mutex> sl (lock);
                in.swap (input);
            }

            buffer.clear();
            calls.call (buffer, [&]
            {
                if (in.has_value())
                    toPlugin (*in);
            }, withSamples);

            ++numCalls;

            const std::lock_guard<std::mutex> sl (lock);
            out.swap (output);
            const ScopeGuard receipt { [&] { writeOnReceiptIfDue (out, writtenBefore); } };

            if (! out.has_value())
                return;

            received = *out;

            if (passesValuesBack)
                dispatched = *out;
            else
                shown = *out;
        }

        // The UI thread's write on receipt, a few calls after the value came: the value it
        // passes back waits until after the write and after the call that took the write in.
        void writeOnReceiptIfDue (std::optional<float> out, bool writtenBeforeTheCall)
        {
            constexpr int callsAfterReceipt = 3;

            if (writtenBeforeTheCall && passedBackAfterWrite.has_value())
            {
                dispatched = passedBackAfterWrite;
                passedBackAfterWrite.reset();
                uiWake.notify_all();
            }

            if (! receiptOf.has_value())
                return;

            if (out.has_value() && *out == *receiptOf && callsUntilWrite < 0)
            {
                callsUntilWrite = callsAfterReceipt;
                passedBackAfterWrite.swap (dispatched);
            }

            if (callsUntilWrite < 0 || callsUntilWrite-- > 0)
                return;

            uiTasks.push_back ([this, v = *writeOnReceipt] { write (v); writtenOnReceipt = true; });

            if (stallOnReceiptMs > 0)
                uiTasks.push_back ([ms = stallOnReceiptMs] { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); });

            receiptOf.reset();
            uiWake.notify_all();
        }

        // The host's UI thread: its tasks as they come, and a tick every 16 ms that hands the
        // output changes to the controller.
        void runUi()
        {
            std::unique_lock<std::mutex> sl (lock);

            while (uiRunning)
            {
                if (! uiTasks.empty())
                {
                    auto task = std::move (uiTasks.front());
                    sl.unlock();
                    task();
                    sl.lock();
                    uiTasks.pop_front();
                    uiWake.notify_all();
                    continue;
                }

                std::optional<float> back;
                back.swap (dispatched);

                if (back.has_value())
                {
                    sl.unlock();
                    toController (*back);
                    sl.lock();
                }

                uiWake.wait_for (sl, std::chrono::milliseconds (16));
            }
        }

        void postToUi (std::function<void()> task)
        {
            {
                const std::lock_guard<std::mutex> sl (lock);
                uiTasks.push_back (std::move (task));
            }

            uiWake.notify_all();
        }

        // Runs a task on the UI thread and returns once it has run, however long the thread
        // was held up before it.
        void onUi (std::function<void()> task)
        {
            std::atomic<bool> done { false };
            postToUi ([&] { task(); done = true; });

            std::unique_lock<std::mutex> sl (lock);
            uiWake.wait (sl, [&] { return done.load(); });
        }

        void toController (float v)
        {
            {
                const std::lock_guard<std::mutex> sl (lock);

                if (controller == v)
                    return;

                controller = v;
            }

            toPlugin (v);
        }

        void toPlugin (float v)
        {
            if (parameter.getValue() == v)
                return;

            passingHostValueOn = true;
            parameter.setValueNotifyingHost (v);
            passingHostValueOn = false;
        }

        WrapperProcessCalls calls;
        juce::AudioProcessorParameter& parameter;
        const bool passesValuesBack;
        const Calls pace;
        std::mutex lock;
        std::condition_variable uiWake;
        std::deque<std::function<void()>> uiTasks;
        bool uiRunning = true;
        float shown = 0.0f, controller = 0.0f;
        std::optional<float> input, output, dispatched, received;
        std::optional<float> receiptOf, writeOnReceipt, passedBackAfterWrite;
        int stallOnReceiptMs = 0, callsUntilWrite = -1;
        std::atomic<bool> processing { false }, writtenOnReceipt { false };
        std::atomic<int> numCalls { 0 };
        std::thread processThread, ui;
    };

    class HostWriteBack  : public ::testing::TestWithParam<WriteBackCase>
    {
    protected:
        void TearDown() override
        {
            host.reset();
            instance.reset();
            pumpMessages (20);
        }

        SimulatedHidSession session;
        std::unique_ptr<LumentropePluginInstance> instance;
        std::unique_ptr<HostAround> host;
    };

    // The unit's front panel sets the field of the index to the value.
    void setOnTheUnit (SimulatedUnit& unit, int index, float value)
    {
        const auto field = HidReportLayout::automatableField (index);
        const auto raw = automatableStep (index, value);
        const auto old = unit.getActiveMemoryReport()[field.byte];
        unit.turnKnob (field.byte, field.isBitField() ? (juce::uint8) ((old & ~field.mask) | (raw & field.mask)) : (juce::uint8) raw);
    }

    int stepOnTheUnit (const SimulatedUnit& unit, int index)
    {
        return unitStep (index, HidReportLayout::readField (unit.getActiveMemoryReport().data(), HidReportLayout::automatableField (index)));
    }
}

TEST_P (HostWriteBack, TheHostThePluginAndTheUnitEndOnTheHostsLastWrite)
{
    const auto& c = GetParam();
    auto unit = session->addUnit (4660);

    instance = makeInstance();
    auto& store = instance->getParams();
    auto* parameter = dynamic_cast<KvDawParameter*> (store.getHostParameter (c.index));
    ASSERT_NE (parameter, nullptr);

    // A host that offers no run loop: the plug-in's own values go out with the processing.
    std::thread ([&] { instance->setIHostApplication (nullptr); }).join();
    ASSERT_EQ (instance->getHostCallRouter().currentRoute(), HostCallRouter::Route::valuesOnly);

    host = std::make_unique<HostAround> (*instance, c.index, c.hostPassesValuesBack, c.calls);
    instance->prepareToPlay (c.calls == Calls::blocksOf64At48k || c.calls == Calls::asFastAsItCan ? 48000.0 : 44100.0, 4096);

    if (c.processing == Processing::renderedOnTheUiThreadFirst)
        host->rendersOnUi (200);

    if (c.processing != Processing::preparedNeverCalled)
        host->startProcessing();

    ASSERT_TRUE (waitUntilRunning (*instance, 60000));
    ASSERT_TRUE (pumpUntil ([&] { return instance->getHidBridge()->isSettled() && differencesBetween (*unit, store).isEmpty(); }, 60000))
        << differencesBetween (*unit, store);

    if (c.processing == Processing::stoppedBeforeTheChange || c.processing == Processing::deactivated)
        host->stopProcessing();

    if (c.processing == Processing::deactivated)
        instance->releaseResources();

    const auto unitValue = parameter->normalisedPositionOf (c.unitValue);
    const auto hostValue = parameter->normalisedPositionOf (c.hostValue);
    const auto lastValue = parameter->normalisedPositionOf (c.lastValue());

    if (c.writeOnReceipt)
        host->writesOnReceiptOf (unitValue, hostValue, c.uiStallMs);

    // The unit's change reaches the store and is handed over for the host; while the processor
    // runs, a process call takes it to the host.
    setOnTheUnit (*unit, c.index, c.unitValue);
    ASSERT_TRUE (pumpUntil ([&] { return (store.getAutomatableParam (c.index) == c.unitValue && parameter->getValue() == unitValue)
                                         || host->hasWrittenOnReceipt(); }, 60000));

    if (c.writeOnReceipt)
    {
        ASSERT_TRUE (pumpUntil ([&] { return host->hasWrittenOnReceipt(); }, 60000));
    }
    else if (c.firstWriteAfterKnobMs >= 0)
    {
        pumpMessages (c.firstWriteAfterKnobMs);
    }
    else
    {
        // Prepared, the wrapper holds it for the next process call; deactivated, it waits in
        // the plug-in.
        if (host->isProcessing())
            ASSERT_TRUE (pumpUntil ([&] { return host->hasReceived (unitValue); }, 60000));
        else if (c.processing != Processing::deactivated)
            ASSERT_TRUE (pumpUntil ([&] { return host->wrapperHolds (unitValue); }, 60000));
        else
            pumpMessages (50);

        // Stopped once the host has it back, if it passes it back: from here on the host
        // writes through the controller only.
        if (c.processing == Processing::stoppedAfterTheChange || c.processing == Processing::deactivatedAfterTheChange)
        {
            ASSERT_TRUE (pumpUntil ([&] { return host->hasPassedBack(); }, 60000));
            host->stopProcessing (c.processing == Processing::stoppedAfterTheChange);

            if (c.processing == Processing::deactivatedAfterTheChange)
                instance->releaseResources();
        }
    }

    if (! c.writeOnReceipt)
    {
        host->writes (hostValue);

        if (c.uiStallMs > 0)
            host->stallsUi (c.uiStallMs);
    }

    if (c.writesLast())
    {
        pumpMessages (c.writeBackAfterMs);
        host->writes (lastValue);
    }

    auto allOnTheHostsWrite = [&]
    {
        return host->hostShows() == lastValue && parameter->getValue() == lastValue
            && store.getAutomatableParam (c.index) == c.lastValue()
            && stepOnTheUnit (*unit, c.index) == automatableStep (c.index, c.lastValue());
    };

    auto describe = [&]
    {
        return "the host shows " + juce::String (host->hostShows()) + ", the parameter " + juce::String (parameter->getValue())
             + ", the store " + juce::String (store.getAutomatableParam (c.index)) + ", the unit's step "
             + juce::String (stepOnTheUnit (*unit, c.index)) + "; the host's last write " + juce::String (lastValue)
             + " (" + juce::String (c.lastValue()) + ", step " + juce::String (automatableStep (c.index, c.lastValue())) + ")"
             + (host->isGuarded() ? "" : "; no guard in front of the wrapper");
    };

    EXPECT_TRUE (pumpUntil (allOnTheHostsWrite, 60000)) << describe();

    // And stays there: nothing the host still passes back, and no process call that follows,
    // brings anything older.
    ASSERT_TRUE (pumpUntil ([&] { return host->hasPassedBack(); }, 60000));
    const auto callsBefore = host->callsMade();
    ASSERT_TRUE (pumpUntil ([&] { return ! host->isProcessing() || host->callsMade() >= callsBefore + 3; }, 60000));
    pumpMessages (100);
    EXPECT_TRUE (allOnTheHostsWrite()) << describe();

    // Taken as the host's own, it went to the unit as a change of its own would.
    EXPECT_TRUE (pumpUntil ([&] { return differencesBetween (*unit, store).isEmpty(); }, 60000)) << differencesBetween (*unit, store);
}

INSTANTIATE_TEST_SUITE_P (Cases, HostWriteBack, ::testing::ValuesIn (makeWriteBackCases()));
