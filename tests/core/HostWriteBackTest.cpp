// A value of the plug-in's own goes to the host, the host writes another, then writes the
// first one back: the host, the parameter, the store and the unit end on the host's last write,
// whether the host passes the plug-in's values back or never does, whether the processor runs,
// is prepared and never called, stopped before the change or deactivated, for a continuous, an
// on/off and a choice parameter, and however soon or late the write back comes.

#include "support/HardwareLinkRig.h"
#include "core/KvDawParameter.h"

#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

using namespace lmt::test;

namespace
{
    enum class Processing { running, preparedNeverCalled, stoppedBeforeTheChange, deactivated };

    struct WriteBackCase
    {
        bool hostPassesValuesBack;
        Processing processing;
        int index;
        float unitValue, hostValue;     // plain values: the unit's change, the host's other write
        int writeBackAfterMs;
    };

    void PrintTo (const WriteBackCase& c, std::ostream* os)
    {
        static const char* const processingNames[] = { "processing", "prepared and never called", "stopped before the change", "deactivated" };
        *os << automatableParamName (c.index) << ", a host that " << (c.hostPassesValuesBack ? "passes values back" : "never passes them back")
            << ", " << processingNames[(int) c.processing] << ", written back " << c.writeBackAfterMs << " ms after";
    }

    std::vector<WriteBackCase> makeWriteBackCases()
    {
        struct Parameter { int index; float unitValue, hostValue; };
        const Parameter parameters[] = { { EQ1_L_GAIN, 2.0f, -3.0f }, { EQ2_L_BYPASS, 0.0f, 1.0f }, { EQ_MODE, 1.0f, 2.0f } };

        std::vector<WriteBackCase> cases;

        for (const auto& p : parameters)
            for (auto passesBack : { false, true })
                for (auto processing : { Processing::running, Processing::preparedNeverCalled, Processing::stoppedBeforeTheChange, Processing::deactivated })
                    for (auto after : { 0, 50, 1000, 10000 })
                        cases.push_back ({ passesBack, processing, p.index, p.unitValue, p.hostValue, after });

        return cases;
    }

    // Set while the wrapper passes a value from the host on to the plug-in: what the plug-in
    // hears then is the host's own value (JUCE's wrapper tells nobody of it).
    thread_local bool passingHostValueOn = false;

    /**
        One parameter as a host and JUCE's VST3 wrapper around the plug-in see it, the transport
        standing still. The wrapper's controller keeps its own copy of the value and passes a
        value on to the plug-in only when it differs from that copy and then only when it
        differs from the plug-in's; the processor's input changes are passed on likewise. What
        the plug-in announces off the message thread waits for the end of the next process
        call, which hands it to the host: a host that passes it back gives it to the controller
        on its UI thread at its next tick (as JUCE's hosting does, keeping its own value), one
        that does not takes it as its value (as Ardour does).
    */
    class HostAround  : private juce::AudioProcessorParameter::Listener
    {
    public:
        HostAround (LumentropePluginInstance& p, int index, bool passesBack)
            : processor (p), parameter (*p.getParameters()[index]), passesValuesBack (passesBack)
        {
            shown = controller = parameter.getValue();
            parameter.addListener (this);

            if (passesValuesBack)
                uiTicks = std::thread ([this] { tick(); });
        }

        ~HostAround() override
        {
            stopProcessing();
            ticking = false;

            if (uiTicks.joinable())
                uiTicks.join();

            parameter.removeListener (this);
        }

        /** The host writes the parameter on a thread of its UI: the controller, then the
            processor with its next call while that runs. */
        void writes (float v)
        {
            std::thread ([this, v]
            {
                {
                    const std::lock_guard<std::mutex> sl (lock);
                    shown = v;

                    if (processing.load())
                        input = v;
                }

                toController (v);
            }).join();
        }

        void startProcessing()
        {
            processing = true;
            processThread = std::thread ([this]
            {
                juce::AudioBuffer<float> buffer (2, 64);
                juce::MidiBuffer midi;

                while (processing.load())
                {
                    process (buffer, midi);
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

        float hostShows()           { const std::lock_guard<std::mutex> sl (lock); return shown; }
        bool hasReceived (float v)  { const std::lock_guard<std::mutex> sl (lock); return received == v; }
        bool wrapperHolds (float v) { const std::lock_guard<std::mutex> sl (lock); return output == v; }

    private:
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

        void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
        {
            std::optional<float> in, out;

            {
                const std::lock_guard<std::mutex> sl (lock);
                in.swap (input);
            }

            if (in.has_value())
                toPlugin (*in);

            buffer.clear();
            processor.processBlock (buffer, midi);

            {
                const std::lock_guard<std::mutex> sl (lock);
                out.swap (output);

                if (! out.has_value())
                    return;

                received = *out;

                if (passesValuesBack)
                    dispatched = *out;
                else
                    shown = *out;
            }
        }

        // The host's UI thread, as JUCE's hosting hands the output changes to the controller.
        void tick()
        {
            while (ticking.load())
            {
                std::optional<float> back;

                {
                    const std::lock_guard<std::mutex> sl (lock);
                    back.swap (dispatched);
                }

                if (back.has_value())
                    toController (*back);

                std::this_thread::sleep_for (std::chrono::milliseconds (16));
            }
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

        LumentropePluginInstance& processor;
        juce::AudioProcessorParameter& parameter;
        const bool passesValuesBack;
        std::mutex lock;
        float shown = 0.0f, controller = 0.0f;
        std::optional<float> input, output, dispatched, received;
        std::atomic<bool> processing { false }, ticking { true };
        std::thread processThread, uiTicks;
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

    host = std::make_unique<HostAround> (*instance, c.index, c.hostPassesValuesBack);
    instance->prepareToPlay (48000.0, 64);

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

    // The unit's change reaches the store and is handed over for the host; while the processor
    // runs, a process call takes it to the host.
    setOnTheUnit (*unit, c.index, c.unitValue);
    ASSERT_TRUE (pumpUntil ([&] { return store.getAutomatableParam (c.index) == c.unitValue && parameter->getValue() == unitValue; }, 60000));

    // Prepared, the wrapper holds it for the next process call; deactivated, it waits in the
    // plug-in.
    if (c.processing == Processing::running)
        ASSERT_TRUE (pumpUntil ([&] { return host->hasReceived (unitValue); }, 60000));
    else if (c.processing != Processing::deactivated)
        ASSERT_TRUE (pumpUntil ([&] { return host->wrapperHolds (unitValue); }, 60000));
    else
        pumpMessages (50);

    host->writes (hostValue);
    pumpMessages (c.writeBackAfterMs);
    host->writes (unitValue);

    auto allOnTheHostsWrite = [&]
    {
        return host->hostShows() == unitValue && parameter->getValue() == unitValue
            && store.getAutomatableParam (c.index) == c.unitValue
            && stepOnTheUnit (*unit, c.index) == automatableStep (c.index, c.unitValue);
    };

    auto describe = [&]
    {
        return "the host shows " + juce::String (host->hostShows()) + ", the parameter " + juce::String (parameter->getValue())
             + ", the store " + juce::String (store.getAutomatableParam (c.index)) + ", the unit's step "
             + juce::String (stepOnTheUnit (*unit, c.index)) + "; the host's last write " + juce::String (unitValue)
             + " (" + juce::String (c.unitValue) + ", step " + juce::String (automatableStep (c.index, c.unitValue)) + ")";
    };

    EXPECT_TRUE (pumpUntil (allOnTheHostsWrite, 60000)) << describe();

    // And stays there: nothing of the plug-in's older value arrives later.
    pumpMessages (ParameterTraffic::returnWindowMs + 300);
    EXPECT_TRUE (allOnTheHostsWrite()) << describe();

    // Taken as the host's own, it went to the unit as a change of its own would.
    EXPECT_TRUE (differencesBetween (*unit, store).isEmpty()) << differencesBetween (*unit, store);
}

INSTANTIATE_TEST_SUITE_P (Cases, HostWriteBack, ::testing::ValuesIn (makeWriteBackCases()));
