// The unit's two memories and writes under way when the active one changes: a write that one
// memory took stays there, a switch never carries it into the other memory, and afterwards the
// plug-in shows the new memory and writes into it. Over the simulated unit at its own pace,
// switched on its front panel or from the plug-in, a few milliseconds after the write went out.

#include "support/HardwareLinkRig.h"
#include "core/KvDawParameter.h"

#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    /** One control of a memory report that a host or the editor writes. */
    struct MemoryControl
    {
        const char* name;
        int byte;
        juce::uint8 mask;       // the field's bits in that byte
        int (*rawOf) (float value);
        float (*valueOf) (int raw);
        float (*storeValue) (const LumentropeParamsManager&);
        void (*write) (LumentropeParamsManager&, float value);
        int raws[4];            // the other memory's own, the write, the write after the switch, the lost one
    };

    constexpr int eq2RightFrequencyByte = 13 + 28;

    const MemoryControl eq2RightFrequency
    {
        "EQ2 R frequency", eq2RightFrequencyByte, 0xff,
        [] (float v)    { return automatableStep (EQ2_R_FREQUENCY, v); },
        [] (int raw)    { return LumentropeHidBridge::makeAutomatableFromHardware (EQ2_R_FREQUENCY) (raw); },
        [] (const LumentropeParamsManager& s) { return s.getAutomatableParam (EQ2_R_FREQUENCY); },
        [] (LumentropeParamsManager& s, float v)
        {
            // As the host writes: through its parameter, normalised.
            auto* parameter = dynamic_cast<KvDawParameter*> (s.getHostParameter (EQ2_R_FREQUENCY));
            parameter->setValueNotifyingHost (parameter->normalisedPositionOf (v));
        },
        { 200, 40, 90, 150 }
    };

    // The channel the unit's front panel shows: a setting of each memory, not of the unit.
    const MemoryControl selectedChannel
    {
        "SELECTED CHANNEL", 1, 0x04,
        [] (float v)    { return settingStep (SELECTED_CHANNEL, v); },
        [] (int raw)    { return (float) (double) LumentropeHidBridge::makeNonAutomatableFromHardware (SELECTED_CHANNEL) (raw); },
        [] (const LumentropeParamsManager& s) { return (float) (double) s.getNonAutomatableParam (SELECTED_CHANNEL); },
        [] (LumentropeParamsManager& s, float v) { s.setNonAutomatableParam (nullptr, SELECTED_CHANNEL, (int) v); },
        { 0, 4, 4, 0 }
    };

    struct SwitchCase
    {
        const MemoryControl* control;
        int from;               // the memory active when the write goes out
        bool onTheUnit;         // the unit's front panel, or HARDWARE AB in the plug-in
        int delayMs;            // from the unit taking the write to the switch
    };

    void PrintTo (const SwitchCase& c, std::ostream* os)
    {
        *os << c.control->name << ", " << (c.from == 0 ? "A to B" : "B to A") << " " << (c.onTheUnit ? "on the unit" : "in the plug-in")
            << ", " << c.delayMs << " ms after the write";
    }

    std::vector<SwitchCase> makeSwitchCases()
    {
        std::vector<SwitchCase> cases;

        for (auto delay : { 0, 2, 5, 10, 20, 30 })
            for (auto from : { 0, 1 })
                for (auto onTheUnit : { true, false })
                    cases.push_back ({ &eq2RightFrequency, from, onTheUnit, delay });

        for (auto delay : { 0, 5 })
            for (auto from : { 0, 1 })
                for (auto onTheUnit : { true, false })
                    cases.push_back ({ &selectedChannel, from, onTheUnit, delay });

        return cases;
    }

    int fieldOf (const HidReport& memory, const MemoryControl& control)
    {
        return memory[control.byte] & control.mask;
    }

    juce::String memoryName (int memory)        { return memory == 0 ? "A" : "B"; }

    class MemorySwitchTest  : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            instance.reset();
            pumpMessages (20);
        }

        /** Attached, with the unit and the plug-in both on that memory and nothing under way. */
        LumentropeParamsManager& attachOn (SimulatedUnit& unit, int memory)
        {
            instance = makeInstance();
            auto& store = instance->getParams();
            EXPECT_TRUE (waitUntilRunning (*instance));

            // Until the unit has echoed the first push (HARDWARE AB included), what it shows
            // is taken for its old values still on their way.
            EXPECT_TRUE (pumpUntil ([&] { return instance->getHidBridge()->isSettled(); }));

            if (memory != 0)
                unit.setActiveMemory (memory);

            EXPECT_TRUE (pumpUntil ([&] { return (int) store.getNonAutomatableParam (HARDWARE_AB) == memory
                                                  && differencesBetween (unit, store).isEmpty()
                                                  && instance->getHidBridge()->isSettled(); }))
                << differencesBetween (unit, store);
            return store;
        }

        /** The message loop runs in short slices, so the moment the condition holds is met
            within about a millisecond. */
        static bool pumpUntilPromptly (const std::function<bool()>& condition, int timeoutMs)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            while (! condition())
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return condition();

                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            }

            return true;
        }

        SimulatedHidSession session;
        std::unique_ptr<LumentropePluginInstance> instance;
    };

    class MemorySwitch  : public MemorySwitchTest,
                          public ::testing::WithParamInterface<SwitchCase> {};
}

TEST_P (MemorySwitch, AWriteStaysInTheMemoryThatTookItAndTheNewMemoryIsShownAndWritten)
{
    const auto& c = GetParam();
    const auto& control = *c.control;
    const auto to = 1 - c.from;

    auto unit = session->addUnit (4100);
    auto& store = attachOn (*unit, c.from);

    const auto ownValue = control.valueOf (control.raws[0]), written = control.valueOf (control.raws[1]);
    const auto writtenAfter = control.valueOf (control.raws[2]), lost = control.valueOf (control.raws[3]);

    for (auto raw : control.raws)
        ASSERT_EQ (control.rawOf (control.valueOf (raw)), raw) << "not one of the field's own steps";

    ASSERT_NE (fieldOf (unit->getMemoryReport (c.from), control), control.rawOf (written));

    // The memory switched to holds a value of its own.
    unit->setMemoryByte (to, control.byte, (juce::uint8) ((unit->getMemoryReport (to)[control.byte] & ~control.mask) | control.rawOf (ownValue)));
    const auto toBefore = unit->getMemoryReport (to);

    // The write goes out in the next answer and the unit takes it; a few milliseconds later,
    // before or after its echo has come back, the active memory changes.
    control.write (store, written);
    ASSERT_TRUE (pumpUntilPromptly ([&] { return fieldOf (unit->getMemoryReport (c.from), control) == control.rawOf (written); }, 2000));

    if (c.delayMs > 0)
        pumpMessages (c.delayMs);

    if (c.onTheUnit)
        unit->setActiveMemory (to);
    else
        store.setNonAutomatableParam (nullptr, HARDWARE_AB, to);

    ASSERT_TRUE (pumpUntil ([&] { return unit->getActiveMemory() == to && (int) store.getNonAutomatableParam (HARDWARE_AB) == to; }));

    // The plug-in shows the new memory's value; the write is not resent into it.
    EXPECT_TRUE (pumpUntil ([&] { return control.storeValue (store) == ownValue; }, 3000))
        << "the plug-in shows " << control.storeValue (store) << ", memory " << memoryName (to) << " holds " << ownValue;
    pumpMessages (1500);      // beyond the confirmation time, when an unconfirmed write is resent

    EXPECT_EQ (unit->getMemoryReport (to), toBefore) << "memory " << memoryName (to) << " lost its own bytes";
    EXPECT_EQ (fieldOf (unit->getMemoryReport (c.from), control), control.rawOf (written)) << "memory " << memoryName (c.from) << " lost the write it took";
    EXPECT_EQ (control.storeValue (store), ownValue);
    EXPECT_TRUE (instance->getHidBridge()->isSettled());
    EXPECT_TRUE (differencesBetween (*unit, store).isEmpty()) << differencesBetween (*unit, store);

    if (&control == &eq2RightFrequency)
    {
        EXPECT_FLOAT_EQ (dynamic_cast<KvDawParameter*> (store.getHostParameter (EQ2_R_FREQUENCY))->getPlainValue(), ownValue)
            << "the host does not show memory " << memoryName (to) << "'s value";
    }

    // A write made after the switch goes into the new memory, and only there.
    const auto fromAfterSwitch = unit->getMemoryReport (c.from);
    control.write (store, writtenAfter);
    EXPECT_TRUE (pumpUntil ([&] { return fieldOf (unit->getMemoryReport (to), control) == control.rawOf (writtenAfter); }, 3000))
        << "the write after the switch did not reach memory " << memoryName (to);
    EXPECT_TRUE (pumpUntil ([&] { return instance->getHidBridge()->isSettled(); }, 3000));

    // A write whose answer the unit loses, with no switch, is still written again and taken.
    unit->setTakesAnswers (false);
    unit->clearAnswers();
    control.write (store, lost);
    ASSERT_TRUE (pumpUntil ([&] { return ! unit->getAnswers().empty(); }, 2000));
    unit->setTakesAnswers (true);
    EXPECT_TRUE (pumpUntil ([&] { return fieldOf (unit->getMemoryReport (to), control) == control.rawOf (lost); }, 3000))
        << "the lost write was not written again";
    EXPECT_TRUE (pumpUntil ([&] { return instance->getHidBridge()->isSettled() && differencesBetween (*unit, store).isEmpty(); }, 3000))
        << differencesBetween (*unit, store);
    EXPECT_EQ (unit->getMemoryReport (c.from), fromAfterSwitch) << "memory " << memoryName (c.from) << " changed after the switch";
}

INSTANTIATE_TEST_SUITE_P (Cases, MemorySwitch, ::testing::ValuesIn (makeSwitchCases()));

//==============================================================================
// The status settings are the unit's, not a memory's: written together with a memory value
// right before a switch, they land once and stay, whichever side switches and which way.
TEST_F (MemorySwitchTest, StatusSettingsWrittenAroundASwitchLandOnTheUnitAndStay)
{
    auto unit = session->addUnit (4101);
    auto& store = attachOn (*unit, 0);

    struct Step { bool onTheUnit; int to; int meterType; int graphScale; };
    const Step steps[] = { { true, 1, 1, 1 }, { false, 0, 0, 0 }, { false, 1, 1, 0 }, { true, 0, 0, 1 } };

    for (int i = 0; i < (int) std::size (steps); ++i)
    {
        const auto& s = steps[i];
        const auto from = 1 - s.to;
        const auto toBefore = unit->getMemoryReport (s.to);
        const auto frequency = LumentropeHidBridge::makeAutomatableFromHardware (EQ2_R_FREQUENCY) (60 + 10 * i);

        store.setNonAutomatableParam (nullptr, LEVEL_METER_TYPE, s.meterType);
        store.setNonAutomatableParam (nullptr, GRAPH_SCALE, s.graphScale);
        store.setAutomatableParam (nullptr, EQ2_R_FREQUENCY, frequency);
        ASSERT_TRUE (pumpUntilPromptly ([&] { return unit->getMemoryReport (from)[eq2RightFrequencyByte] == automatableStep (EQ2_R_FREQUENCY, frequency); }, 2000));

        if (s.onTheUnit)
            unit->setActiveMemory (s.to);
        else
            store.setNonAutomatableParam (nullptr, HARDWARE_AB, s.to);

        EXPECT_TRUE (pumpUntil ([&] { return unit->getActiveMemory() == s.to && (int) store.getNonAutomatableParam (HARDWARE_AB) == s.to; }));
        pumpMessages (1500);

        const auto status = unit->getStatusReport();
        EXPECT_EQ (status[56], s.meterType);
        EXPECT_EQ ((status[63] & 2) != 0, s.graphScale != 0);
        EXPECT_EQ ((int) store.getNonAutomatableParam (LEVEL_METER_TYPE), s.meterType);
        EXPECT_EQ ((int) store.getNonAutomatableParam (GRAPH_SCALE), s.graphScale);
        EXPECT_EQ (unit->getMemoryReport (s.to), toBefore) << "memory " << memoryName (s.to) << " lost its own bytes";
        EXPECT_EQ (unit->getMemoryReport (from)[eq2RightFrequencyByte], automatableStep (EQ2_R_FREQUENCY, frequency));
        EXPECT_TRUE (instance->getHidBridge()->isSettled());
        EXPECT_TRUE (differencesBetween (*unit, store).isEmpty()) << differencesBetween (*unit, store);
    }
}
