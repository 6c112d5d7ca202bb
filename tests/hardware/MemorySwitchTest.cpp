// The unit's two memories and writes under way when the active one changes: a write that one
// memory took stays there, a switch never carries it into the other memory, and afterwards the
// plug-in shows the new memory and writes into it. Over the simulated unit at its own pace,
// switched on its front panel or from the plug-in, a few milliseconds after the write went out.

#include "support/HardwareLinkRig.h"
#include "core/KvDawParameter.h"
#include "core/constants/CommandIds.h"
#include "support/StateBlocks.h"
#include "support/WrapperProcessCalls.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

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
            within about a millisecond; false when it never did within a hang bound of a
            minute. */
        static bool pumpUntilPromptly (const std::function<bool()>& condition, int timeoutMs = 60000)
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
    ASSERT_TRUE (pumpUntilPromptly ([&] { return fieldOf (unit->getMemoryReport (c.from), control) == control.rawOf (written); }));

    if (c.delayMs > 0)
        pumpMessages (c.delayMs);

    if (c.onTheUnit)
        unit->setActiveMemory (to);
    else
        store.setNonAutomatableParam (nullptr, HARDWARE_AB, to);

    ASSERT_TRUE (pumpUntil ([&] { return unit->getActiveMemory() == to && (int) store.getNonAutomatableParam (HARDWARE_AB) == to; }));

    // The plug-in shows the new memory's value; the write is not resent into it.
    EXPECT_TRUE (pumpUntil ([&] { return control.storeValue (store) == ownValue; }, 60000))
        << "the plug-in shows " << control.storeValue (store) << ", memory " << memoryName (to) << " holds " << ownValue;
    pumpMessages (1500);      // beyond the confirmation time, when an unconfirmed write is resent

    EXPECT_EQ (unit->getMemoryReport (to), toBefore) << "memory " << memoryName (to) << " lost its own bytes";
    EXPECT_EQ (fieldOf (unit->getMemoryReport (c.from), control), control.rawOf (written)) << "memory " << memoryName (c.from) << " lost the write it took";
    EXPECT_EQ (control.storeValue (store), ownValue);
    EXPECT_TRUE (instance->getHidBridge()->isSettledIn (to));
    EXPECT_TRUE (differencesBetween (*unit, store).isEmpty()) << differencesBetween (*unit, store);

    if (&control == &eq2RightFrequency)
    {
        EXPECT_FLOAT_EQ (dynamic_cast<KvDawParameter*> (store.getHostParameter (EQ2_R_FREQUENCY))->getPlainValue(), ownValue)
            << "the host does not show memory " << memoryName (to) << "'s value";
    }

    // A write made after the switch goes into the new memory, and only there.
    const auto fromAfterSwitch = unit->getMemoryReport (c.from);
    control.write (store, writtenAfter);
    EXPECT_TRUE (pumpUntil ([&] { return fieldOf (unit->getMemoryReport (to), control) == control.rawOf (writtenAfter); }, 60000))
        << "the write after the switch did not reach memory " << memoryName (to);
    EXPECT_TRUE (pumpUntil ([&] { return instance->getHidBridge()->isSettledIn (to); }, 60000));

    // A write whose answer the unit loses, with no switch, is still written again and taken.
    unit->setTakesAnswers (false);
    unit->clearAnswers();
    control.write (store, lost);
    ASSERT_TRUE (pumpUntil ([&] { return ! unit->getAnswers().empty(); }, 60000));
    unit->setTakesAnswers (true);
    EXPECT_TRUE (pumpUntil ([&] { return fieldOf (unit->getMemoryReport (to), control) == control.rawOf (lost); }, 60000))
        << "the lost write was not written again";
    EXPECT_TRUE (pumpUntil ([&] { return instance->getHidBridge()->isSettledIn (to) && differencesBetween (*unit, store).isEmpty(); }, 60000))
        << differencesBetween (*unit, store);
    EXPECT_EQ (unit->getMemoryReport (c.from), fromAfterSwitch) << "memory " << memoryName (c.from) << " changed after the switch";

    // Back in the first memory: it shows the write it took, and nothing waits any more.
    const auto toAtEnd = unit->getMemoryReport (to);

    if (c.onTheUnit)
        unit->setActiveMemory (c.from);
    else
        store.setNonAutomatableParam (nullptr, HARDWARE_AB, c.from);

    EXPECT_TRUE (pumpUntil ([&] { return unit->getActiveMemory() == c.from && (int) store.getNonAutomatableParam (HARDWARE_AB) == c.from
                                          && control.storeValue (store) == written && instance->getHidBridge()->isSettled()
                                          && differencesBetween (*unit, store).isEmpty(); }))
        << "the plug-in shows " << control.storeValue (store) << ", memory " << memoryName (c.from) << " took " << written
        << "\n" << differencesBetween (*unit, store);
    EXPECT_EQ (fieldOf (unit->getMemoryReport (c.from), control), control.rawOf (written));
    EXPECT_EQ (unit->getMemoryReport (to), toAtEnd) << "memory " << memoryName (to) << " changed after it was left";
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

    // The frequency last written for each memory: the left channel's repeat of it may not
    // have gone out before the switch, and then lands once that memory is back.
    int frequencyFor[2] { -1, -1 };
    constexpr int eq2LeftFrequencyByte = 13;

    for (int i = 0; i < (int) std::size (steps); ++i)
    {
        const auto& s = steps[i];
        SCOPED_TRACE ("step " + std::to_string (i));
        const auto from = 1 - s.to;
        auto toBefore = unit->getMemoryReport (s.to);
        const auto frequency = LumentropeHidBridge::makeAutomatableFromHardware (EQ2_R_FREQUENCY) (60 + 10 * i);
        frequencyFor[from] = 60 + 10 * i;

        if (frequencyFor[s.to] >= 0)
        {
            toBefore[eq2LeftFrequencyByte] = (juce::uint8) frequencyFor[s.to];
            toBefore[eq2RightFrequencyByte] = (juce::uint8) frequencyFor[s.to];
        }

        store.setNonAutomatableParam (nullptr, LEVEL_METER_TYPE, s.meterType);
        store.setNonAutomatableParam (nullptr, GRAPH_SCALE, s.graphScale);
        store.setAutomatableParam (nullptr, EQ2_R_FREQUENCY, frequency);

        // The left channel's repeat is a change of its own, carried out when its message
        // arrives: made after the switch, it would be one for the new memory.
        ASSERT_TRUE (pumpUntilPromptly ([&] { return unit->getMemoryReport (from)[eq2RightFrequencyByte] == automatableStep (EQ2_R_FREQUENCY, frequency)
                                                  && unit->getMemoryReport (from)[eq2LeftFrequencyByte] == automatableStep (EQ2_R_FREQUENCY, frequency); }));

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
        EXPECT_EQ (unit->getMemoryReport (s.to), toBefore) << "memory " << memoryName (s.to) << " lost its own bytes, or lacks the frequency written for it";
        EXPECT_EQ (unit->getMemoryReport (from)[eq2RightFrequencyByte], automatableStep (EQ2_R_FREQUENCY, frequency));
        EXPECT_TRUE (instance->getHidBridge()->isSettledIn (s.to));
        EXPECT_TRUE (differencesBetween (*unit, store).isEmpty()) << differencesBetween (*unit, store);
    }
}

//==============================================================================
// A host write that one memory has not taken yet when the active memory changes: it waits for
// the memory it was made for, however long the other one plays, and lands there once that
// memory is back; the other memory never receives it. Here the unit sends a report only when
// the test says so, so that which reports come between the write and the switch, and which
// answers it loses, is the same on any machine; the resend second is the plug-in's own clock.
namespace
{
    struct HeldCase
    {
        const MemoryControl* control;
        int from;               // the memory the plug-in knows active when the host writes
        bool onTheUnit;         // switched on the unit's front panel, or HARDWARE AB in the plug-in
        bool switchFirst;       // the unit switched before the host wrote (the plug-in has not applied it)
        int gapMs;              // between the write (or the lost answers) and the switch
        int lostAnswers;        // answers carrying the write that the unit loses first; -1: it ignores them all for a while
        bool backWithinSecond;  // back in the first memory inside the resend second, else after B played over a second
    };

    void PrintTo (const HeldCase& c, std::ostream* os)
    {
        *os << c.control->name << ", " << (c.from == 0 ? "A to B" : "B to A") << " " << (c.onTheUnit ? "on the unit" : "in the plug-in")
            << (c.switchFirst ? ", switched " : ", written ") << c.gapMs << " ms before the "
            << (c.switchFirst ? "write" : "switch") << ", "
            << (c.lostAnswers < 0 ? juce::String ("answers ignored") : juce::String (c.lostAnswers) + " answers lost")
            << (c.backWithinSecond ? ", back within the second" : ", back after a second");
    }

    std::vector<HeldCase> makeHeldCases()
    {
        std::vector<HeldCase> cases;

        for (auto gap : { 0, 2, 5, 10, 15, 20 })
            for (auto from : { 0, 1 })
                for (auto onTheUnit : { true, false })
                    cases.push_back ({ &eq2RightFrequency, from, onTheUnit, false, gap, 0, gap % 2 == 0 });

        for (auto gap : { 0, 2, 5, 10, 15, 20 })
            for (auto from : { 0, 1 })
                cases.push_back ({ &eq2RightFrequency, from, true, true, gap, 0, gap >= 10 });

        for (auto lost : { 1, 3, -1 })
            for (auto gap : { 0, 200, 800 })
                for (auto back : { false, true })
                    cases.push_back ({ &eq2RightFrequency, 0, true, false, gap, lost, back });

        cases.push_back ({ &eq2RightFrequency, 1, false, false, 0, 1, true });
        cases.push_back ({ &eq2RightFrequency, 1, true, false, 400, -1, false });

        for (auto from : { 0, 1 })
        {
            cases.push_back ({ &selectedChannel, from, true, false, 5, 0, false });
            cases.push_back ({ &selectedChannel, from, true, true, 5, 0, true });
            cases.push_back ({ &selectedChannel, from, false, false, 0, 1, true });
        }

        return cases;
    }

    class ReportsWhenAskedTest  : public MemorySwitchTest
    {
    protected:
        /** From now on the unit reports only when asked to. */
        void reportOnlyWhenAsked (SimulatedUnit& unit)
        {
            unit.setReportIntervalMs (0);
            exchange (unit, {});
        }

        /** Sends the reports, and a status report behind them: once that one has been read,
            the plug-in has handled the others and written its answers to them. */
        static void exchange (SimulatedUnit& unit, std::initializer_list<HidReportKind> kinds)
        {
            const auto before = unit.getNumReportsSent();

            for (auto kind : kinds)
                unit.sendReport (kind);

            unit.sendReport (HidReportKind::status);
            ASSERT_TRUE (pumpUntil ([&] { return unit.getNumReportsSent() >= before + (int) kinds.size() + 1; }, 60000));
        }

        /** A round of the unit's own reports: status and its active memory. */
        static void round (SimulatedUnit& unit)
        {
            exchange (unit, { HidReportKind::status, unit.getActiveMemory() == 0 ? HidReportKind::memoryA : HidReportKind::memoryB });
            pumpMessages (2);
        }

        /** Rounds until the condition holds; false when it never did within a hang bound of a
            minute. */
        static bool roundsUntil (SimulatedUnit& unit, const std::function<bool()>& condition, int timeoutMs = 60000)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            for (;;)
            {
                round (unit);

                if (condition())
                    return true;

                if (juce::Time::getMillisecondCounter() > end)
                    return false;

                pumpMessages (10);
            }
        }

        /** Answers of that memory that carried the raw value in the control's field. */
        static int answersCarrying (const SimulatedUnit& unit, int memory, const MemoryControl& control, int raw)
        {
            int n = 0;

            for (const auto& answer : unit.getAnswers (memory == 0 ? HidReportKind::memoryA : HidReportKind::memoryB))
                n += fieldOf (answer, control) == raw ? 1 : 0;

            return n;
        }
    };

    class HeldWrite  : public ReportsWhenAskedTest,
                       public ::testing::WithParamInterface<HeldCase> {};
}

TEST_P (HeldWrite, LandsInTheMemoryItWasMadeForOnceThatMemoryIsBackAndNeverInTheOther)
{
    const auto& c = GetParam();
    const auto& control = *c.control;
    const auto to = 1 - c.from;

    auto unit = session->addUnit (4102);
    auto& store = attachOn (*unit, c.from);
    ASSERT_NO_FATAL_FAILURE (reportOnlyWhenAsked (*unit));

    const auto ownValue = control.valueOf (control.raws[0]), written = control.valueOf (control.raws[1]);
    const auto writtenRaw = control.rawOf (written);
    ASSERT_NE (fieldOf (unit->getMemoryReport (c.from), control), writtenRaw);

    // The other memory holds a value of its own; a status setting is written with the value.
    unit->setMemoryByte (to, control.byte, (juce::uint8) ((unit->getMemoryReport (to)[control.byte] & ~control.mask) | control.rawOf (ownValue)));
    const auto toBefore = unit->getMemoryReport (to);
    const auto graphScale = 1 - (int) store.getNonAutomatableParam (GRAPH_SCALE);
    unit->clearAnswers();

    auto switchTo = [&] (int memory)
    {
        if (c.onTheUnit)
            unit->setActiveMemory (memory);
        else
            store.setNonAutomatableParam (nullptr, HARDWARE_AB, memory);
    };

    auto plays = [&] (int memory)
    {
        return roundsUntil (*unit, [&] { return unit->getActiveMemory() == memory && (int) store.getNonAutomatableParam (HARDWARE_AB) == memory; });
    };

    auto writeNow = [&]
    {
        control.write (store, written);
        store.setNonAutomatableParam (nullptr, GRAPH_SCALE, graphScale);
    };

    if (c.switchFirst)
    {
        // The host writes after the unit switched, before any report has told the plug-in.
        switchTo (to);
        pumpMessages (c.gapMs);
        writeNow();
    }
    else
    {
        writeNow();

        if (c.lostAnswers != 0)
        {
            // A's reports come and are answered with the write, but the unit does not take it.
            unit->setTakesAnswers (false);
            const auto answersLost = c.lostAnswers > 0 ? c.lostAnswers : 1;
            ASSERT_TRUE (roundsUntil (*unit, [&] { return answersCarrying (*unit, c.from, control, writtenRaw) >= answersLost; }))
                << "the write was not sent " << answersLost << " times";

            if (c.lostAnswers > 0)
                unit->setTakesAnswers (true);

            ASSERT_NE (fieldOf (unit->getMemoryReport (c.from), control), writtenRaw);
        }

        pumpMessages (c.gapMs);
        switchTo (to);
    }

    // The other memory plays: the plug-in and the host show its own value.
    ASSERT_TRUE (plays (to));
    EXPECT_TRUE (roundsUntil (*unit, [&] { return control.storeValue (store) == ownValue; }))
        << "the plug-in shows " << control.storeValue (store) << ", memory " << memoryName (to) << " holds " << ownValue;

    if (&control == &eq2RightFrequency)
    {
        EXPECT_FLOAT_EQ (dynamic_cast<KvDawParameter*> (store.getHostParameter (EQ2_R_FREQUENCY))->getPlainValue(), ownValue)
            << "the host does not show memory " << memoryName (to) << "'s value";
    }

    if (! c.backWithinSecond)
    {
        // Past the resend time, with the other memory's reports coming all the while.
        const auto until = juce::Time::getMillisecondCounter() + 1300;
        while (juce::Time::getMillisecondCounter() < until)
            round (*unit);

        EXPECT_EQ (control.storeValue (store), ownValue);
    }

    EXPECT_EQ (unit->getMemoryReport (to), toBefore) << "memory " << memoryName (to) << " lost its own bytes";
    EXPECT_EQ (answersCarrying (*unit, to, control, writtenRaw), 0) << "memory " << memoryName (to) << " was sent the write";

    // The first memory is back: its own value shows, the write goes out to it and, once it has
    // taken it, shows. A unit that ignored the answers still gets the write again each second.
    const auto answersBefore = answersCarrying (*unit, c.from, control, writtenRaw);
    switchTo (c.from);
    ASSERT_TRUE (plays (c.from));

    if (c.lostAnswers < 0)
    {
        EXPECT_TRUE (roundsUntil (*unit, [&] { return answersCarrying (*unit, c.from, control, writtenRaw) >= answersBefore + 2; }))
            << "the write was not sent again each second while memory " << memoryName (c.from) << " played";
        EXPECT_NE (fieldOf (unit->getMemoryReport (c.from), control), writtenRaw);
        unit->setTakesAnswers (true);
    }

    EXPECT_TRUE (roundsUntil (*unit, [&] { return fieldOf (unit->getMemoryReport (c.from), control) == writtenRaw
                                               && control.storeValue (store) == written; }))
        << "memory " << memoryName (c.from) << " holds " << fieldOf (unit->getMemoryReport (c.from), control)
        << ", the plug-in shows " << control.storeValue (store) << ", the write was " << writtenRaw;
    EXPECT_TRUE (roundsUntil (*unit, [&] { return instance->getHidBridge()->isSettled() && differencesBetween (*unit, store).isEmpty(); }))
        << differencesBetween (*unit, store);

    if (&control == &eq2RightFrequency)
    {
        EXPECT_FLOAT_EQ (dynamic_cast<KvDawParameter*> (store.getHostParameter (EQ2_R_FREQUENCY))->getPlainValue(), written)
            << "the host does not show the write memory " << memoryName (c.from) << " took";
    }

    EXPECT_EQ (unit->getMemoryReport (to), toBefore) << "memory " << memoryName (to) << " lost its own bytes";
    EXPECT_EQ (answersCarrying (*unit, to, control, writtenRaw), 0) << "memory " << memoryName (to) << " was sent the write";
    EXPECT_EQ ((unit->getStatusReport()[63] & 2) != 0, graphScale != 0) << "the status setting written with the value did not land";
    EXPECT_EQ ((int) store.getNonAutomatableParam (GRAPH_SCALE), graphScale);
}

INSTANTIATE_TEST_SUITE_P (Cases, HeldWrite, ::testing::ValuesIn (makeHeldCases()));

//==============================================================================
// A write that went out in an answer, and whose echo has not come yet, when the unit switches
// memories or goes away: the unit took it or lost it. Switched, the second's resend waits for
// the memory it was written for, however long the other plays, and never goes into the
// other; back there, the echo confirms it or the lost write goes out again. Away and back,
// the push carries it into its memory. The unit reports only when asked, so the switch or the
// cable always comes between the answer and the next report of its memory.
namespace
{
    struct BeforeTheEchoCase
    {
        int from;               // the memory the write is made for
        bool unitTookIt;        // the answer reached the unit, or was lost on the way
        bool replug;            // the cable is pulled, instead of the memory switched
    };

    void PrintTo (const BeforeTheEchoCase& c, std::ostream* os)
    {
        *os << "written for " << memoryName (c.from) << ", " << (c.unitTookIt ? "taken" : "lost") << ", then "
            << (c.replug ? "unplugged and plugged in again" : "switched for two seconds");
    }

    class BeforeTheEcho  : public ReportsWhenAskedTest,
                           public ::testing::WithParamInterface<BeforeTheEchoCase> {};
}

TEST_P (BeforeTheEcho, TheWriteGoesOnlyIntoItsOwnMemoryAndLandsThere)
{
    const auto& c = GetParam();
    const auto& control = eq2RightFrequency;
    const auto to = 1 - c.from;

    auto unit = session->addUnit (4150);
    auto& store = attachOn (*unit, c.from);
    ASSERT_NO_FATAL_FAILURE (reportOnlyWhenAsked (*unit));

    const auto ownValue = control.valueOf (control.raws[0]), written = control.valueOf (control.raws[1]);
    const auto writtenRaw = control.rawOf (written);
    const auto fromBefore = fieldOf (unit->getMemoryReport (c.from), control);
    ASSERT_NE (fromBefore, writtenRaw);
    unit->setMemoryByte (to, control.byte, (juce::uint8) control.raws[0]);
    const auto toBefore = unit->getMemoryReport (to);

    // The host writes; the next report of its memory is answered with it, and no report of that
    // memory follows.
    control.write (store, written);
    ASSERT_TRUE (pumpUntil ([&] { return control.storeValue (store) == written; }));
    unit->clearAnswers();
    unit->setTakesAnswers (c.unitTookIt);
    ASSERT_NO_FATAL_FAILURE (exchange (*unit, { c.from == 0 ? HidReportKind::memoryA : HidReportKind::memoryB }));
    ASSERT_EQ (answersCarrying (*unit, c.from, control, writtenRaw), 1) << "the write did not go out once";
    unit->setTakesAnswers (true);
    ASSERT_EQ (fieldOf (unit->getMemoryReport (c.from), control), c.unitTookIt ? writtenRaw : fromBefore);

    if (c.replug)
    {
        session->unplug (unit);
        pumpMessages (300);
        unit->setReportIntervalMs (SimulatedUnit::defaultReportIntervalMs);
        session->plug (unit);
        ASSERT_TRUE (waitUntilRunning (*instance));
    }
    else
    {
        unit->setActiveMemory (to);
        ASSERT_TRUE (roundsUntil (*unit, [&] { return (int) store.getNonAutomatableParam (HARDWARE_AB) == to
                                                   && control.storeValue (store) == ownValue; }))
            << "the plug-in shows " << control.storeValue (store) << ", memory " << memoryName (to) << " holds " << ownValue;

        // Two resend seconds with the other memory's reports coming all the while.
        const auto until = juce::Time::getMillisecondCounter() + 2300;
        while (juce::Time::getMillisecondCounter() < until)
            round (*unit);

        EXPECT_EQ (control.storeValue (store), ownValue);
        EXPECT_EQ (answersCarrying (*unit, to, control, writtenRaw), 0) << "memory " << memoryName (to) << " was sent the write";
        EXPECT_EQ (unit->getMemoryReport (to), toBefore) << "memory " << memoryName (to) << " lost its own bytes";

        unit->setActiveMemory (c.from);
    }

    // Its memory plays: it holds the write, and the plug-in and the host show it.
    EXPECT_TRUE (roundsUntil (*unit, [&] { return unit->getActiveMemory() == c.from
                                               && (int) store.getNonAutomatableParam (HARDWARE_AB) == c.from
                                               && fieldOf (unit->getMemoryReport (c.from), control) == writtenRaw
                                               && control.storeValue (store) == written
                                               && instance->getHidBridge()->isSettled()
                                               && differencesBetween (*unit, store).isEmpty(); }))
        << "memory " << memoryName (c.from) << " holds " << fieldOf (unit->getMemoryReport (c.from), control)
        << ", the plug-in shows " << control.storeValue (store) << ", the write was " << writtenRaw << "\n" << differencesBetween (*unit, store);
    EXPECT_FLOAT_EQ (dynamic_cast<KvDawParameter*> (store.getHostParameter (EQ2_R_FREQUENCY))->getPlainValue(), written);
    EXPECT_EQ (answersCarrying (*unit, to, control, writtenRaw), 0) << "memory " << memoryName (to) << " was sent the write";
    EXPECT_EQ (unit->getMemoryReport (to), toBefore) << "memory " << memoryName (to) << " lost its own bytes";
}

INSTANTIATE_TEST_SUITE_P (Cases, BeforeTheEcho, ::testing::Values (BeforeTheEchoCase { 0, true, false }, BeforeTheEchoCase { 0, false, false },
                                                                   BeforeTheEchoCase { 1, true, false }, BeforeTheEchoCase { 1, false, false },
                                                                   BeforeTheEchoCase { 0, true, true }, BeforeTheEchoCase { 0, false, true },
                                                                   BeforeTheEchoCase { 1, false, true }));

//==============================================================================
// The host writes once the plug-in has taken the unit's switch, while the new memory's first
// report, read already, has not been applied yet: the write is for the new memory, and wins
// over that memory's older value as a write made after the switch does. It lands there, and
// the plug-in and the host show it.
TEST_F (ReportsWhenAskedTest, AHostWriteAfterTheSwitchIsNotUndoneByTheNewMemorysFirstReport)
{
    const auto& control = eq2RightFrequency;
    auto unit = session->addUnit (4170);
    auto& store = attachOn (*unit, 0);
    ASSERT_NO_FATAL_FAILURE (reportOnlyWhenAsked (*unit));

    const auto written = control.valueOf (control.raws[2]);
    const auto writtenRaw = control.rawOf (written);
    unit->setMemoryByte (1, control.byte, (juce::uint8) control.raws[0]);
    const auto memoryA = unit->getMemoryReport (0);
    auto& parameter = *dynamic_cast<KvDawParameter*> (store.getHostParameter (EQ2_R_FREQUENCY));

    // The plug-in takes the switch from a status report.
    unit->setActiveMemory (1);
    ASSERT_NO_FATAL_FAILURE (exchange (*unit, {}));
    ASSERT_TRUE (pumpUntil ([&] { return (int) store.getNonAutomatableParam (HARDWARE_AB) == 1; }));

    // B's first report is read while the message loop does not run; the host writes before
    // the loop gets to it.
    const auto before = unit->getNumReportsSent();
    unit->sendReport (HidReportKind::memoryB);
    unit->sendReport (HidReportKind::status);

    for (int i = 0; i < 6000 && unit->getNumReportsSent() < before + 2; ++i)
        juce::Thread::sleep (10);

    ASSERT_GE (unit->getNumReportsSent(), before + 2);
    parameter.setValueNotifyingHost (parameter.normalisedPositionOf (written));

    EXPECT_TRUE (roundsUntil (*unit, [&] { return fieldOf (unit->getMemoryReport (1), control) == writtenRaw
                                               && control.storeValue (store) == written
                                               && instance->getHidBridge()->isSettled(); }))
        << "memory B holds " << fieldOf (unit->getMemoryReport (1), control) << ", the plug-in shows " << control.storeValue (store)
        << ", the host wrote " << writtenRaw;
    EXPECT_FLOAT_EQ (parameter.getPlainValue(), written);
    EXPECT_EQ (unit->getMemoryReport (0), memoryA) << "memory A changed";
}

//==============================================================================
// A host's write reaches a VST3 plug-in twice: through its controller (on the host's UI thread,
// or from JUCE's hosting at its next flush) and through the next process call's parameter
// changes. On a busy machine the second copy can come long after the first: after the unit
// switched memories and the plug-in showed the other memory's value. It is the same write, made
// for the memory it reached first: the other memory never takes it, and the plug-in and the
// host go on showing the memory that plays.
namespace
{
    struct SecondCopyCase
    {
        int from;               // the memory the write is made for
        bool processCallFirst;  // the process call brings it first, the controller after the switch
    };

    void PrintTo (const SecondCopyCase& c, std::ostream* os)
    {
        *os << "written for " << memoryName (c.from) << ", first through " << (c.processCallFirst ? "a process call" : "the controller")
            << ", again through " << (c.processCallFirst ? "the controller" : "a process call") << " after the switch";
    }

    class SecondCopyOfAHostWrite  : public ReportsWhenAskedTest,
                                    public ::testing::WithParamInterface<SecondCopyCase>
    {
    protected:
        /** Hands the host's value in as JUCE's VST3 wrapper does, on the message thread (the
            controller) or with a process call on an audio thread of its own. */
        void hostValue (KvDawParameter& parameter, float normalised, bool withProcessCall)
        {
            const auto deliver = [&parameter, normalised]
            {
                if (parameter.getValue() != normalised)
                    parameter.setValueNotifyingHost (normalised);
            };

            if (! withProcessCall)
            {
                deliver();
                return;
            }

            WrapperProcessCalls calls (*instance);

            std::thread audio ([&]
            {
                juce::AudioBuffer<float> buffer (2, 256);
                buffer.clear();
                calls.call (buffer);

                // The call's parameter changes come before its audio.
                buffer.clear();
                calls.call (buffer, deliver);
            });

            audio.join();
        }
    };
}

TEST_P (SecondCopyOfAHostWrite, ComingAfterASwitchStaysInTheMemoryTheWriteWasMadeFor)
{
    const auto& c = GetParam();
    const auto& control = eq2RightFrequency;
    const auto to = 1 - c.from;

    auto unit = session->addUnit (4160);
    auto& store = attachOn (*unit, c.from);
    instance->prepareToPlay (48000.0, 256);
    ASSERT_NO_FATAL_FAILURE (reportOnlyWhenAsked (*unit));

    const auto ownValue = control.valueOf (control.raws[0]), written = control.valueOf (control.raws[1]);
    const auto writtenRaw = control.rawOf (written);
    ASSERT_NE (fieldOf (unit->getMemoryReport (c.from), control), writtenRaw);
    unit->setMemoryByte (to, control.byte, (juce::uint8) control.raws[0]);
    const auto toBefore = unit->getMemoryReport (to);
    auto& parameter = *dynamic_cast<KvDawParameter*> (store.getHostParameter (EQ2_R_FREQUENCY));
    const auto normalised = parameter.normalisedPositionOf (written);

    // The first copy: the write lands in its memory.
    hostValue (parameter, normalised, c.processCallFirst);
    ASSERT_TRUE (roundsUntil (*unit, [&] { return fieldOf (unit->getMemoryReport (c.from), control) == writtenRaw
                                                && control.storeValue (store) == written; }));

    // The unit switches; the plug-in shows the other memory's own value.
    unit->clearAnswers();
    unit->setActiveMemory (to);
    ASSERT_TRUE (roundsUntil (*unit, [&] { return (int) store.getNonAutomatableParam (HARDWARE_AB) == to
                                               && control.storeValue (store) == ownValue; }))
        << "the plug-in shows " << control.storeValue (store) << ", memory " << memoryName (to) << " holds " << ownValue;

    // The second copy, then past the resend time with the memory's reports coming.
    hostValue (parameter, normalised, ! c.processCallFirst);
    const auto until = juce::Time::getMillisecondCounter() + 1300;
    while (juce::Time::getMillisecondCounter() < until)
        round (*unit);

    EXPECT_EQ (answersCarrying (*unit, to, control, writtenRaw), 0) << "memory " << memoryName (to) << " was sent the write";
    EXPECT_EQ (unit->getMemoryReport (to), toBefore) << "memory " << memoryName (to) << " lost its own bytes";
    EXPECT_EQ (control.storeValue (store), ownValue);
    EXPECT_FLOAT_EQ (parameter.getPlainValue(), ownValue) << "the host does not show memory " << memoryName (to) << "'s value";
    EXPECT_EQ (fieldOf (unit->getMemoryReport (c.from), control), writtenRaw) << "memory " << memoryName (c.from) << " lost the write";
    EXPECT_TRUE (differencesBetween (*unit, store).isEmpty()) << differencesBetween (*unit, store);

    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Cases, SecondCopyOfAHostWrite, ::testing::Values (SecondCopyCase { 0, false }, SecondCopyCase { 1, false },
                                                                            SecondCopyCase { 0, true }, SecondCopyCase { 1, true }));

//==============================================================================
// Every value of a memory written by the host right before the unit switches: all of them
// land in that memory once it is back, none in the other. (The channel mode, the locks and
// AUTO Q and the two ENGAGE switches, which LINKED ENGAGE ties, stay as they are: changing
// them makes the plug-in change other values itself.)
TEST_F (ReportsWhenAskedTest, EveryMemoryValueWrittenRightBeforeASwitchLandsInItsMemoryOnly)
{
    auto unit = session->addUnit (4103);
    auto& store = attachOn (*unit, 0);
    store.setAutomatableParam (nullptr, EQ_MODE, 1.0f);      // DUAL: no channel linking
    ASSERT_TRUE (pumpUntil ([&] { return instance->getHidBridge()->isSettled() && differencesBetween (*unit, store).isEmpty(); }));
    ASSERT_NO_FATAL_FAILURE (reportOnlyWhenAsked (*unit));

    const auto memoryA = unit->getMemoryReport (0), memoryB = unit->getMemoryReport (1);
    const std::set<int> leftAlone { EQ_MODE, ENGAGE_L, ENGAGE_R, EQ1_LOCK, EQ2_LOCK, EQ3_LOCK, EQ4_LOCK, EQ1_L_AUTOQ, EQ1_R_AUTOQ, EQ2_L_AUTOQ,
                                    EQ2_R_AUTOQ, EQ3_L_AUTOQ, EQ3_R_AUTOQ, EQ4_L_AUTOQ, EQ4_R_AUTOQ };
    std::map<int, int> written;

    for (int index = 0; index < SNAPSHOT; ++index)
    {
        if (leftAlone.count (index) != 0)
            continue;

        const auto field = HidReportLayout::automatableField (index);
        const auto inA = HidReportLayout::readField (memoryA.data(), field), inB = HidReportLayout::readField (memoryB.data(), field);
        auto* parameter = dynamic_cast<KvDawParameter*> (store.getHostParameter (index));

        // The nearest step to A's that neither memory holds and the host can set.
        std::vector<int> candidates;

        if (field.isBitField())
            candidates.push_back (inA != 0 ? 0 : (int) field.mask);
        else
            for (int distance = 1; distance < 256; ++distance)
                for (auto candidate : { inA + distance, inA - distance })
                    if (juce::isPositiveAndBelow (candidate, 256) && unitStep (index, candidate) == candidate
                         && unitStep (index, candidate) != unitStep (index, inA) && unitStep (index, candidate) != unitStep (index, inB))
                        candidates.push_back (candidate);

        auto raw = -1;

        for (auto candidate : candidates)
        {
            parameter->setValueNotifyingHost (parameter->normalisedPositionOf (LumentropeHidBridge::makeAutomatableFromHardware (index) (candidate)));

            if (pumpUntil ([&] { return automatableStep (index, store.getAutomatableParam (index)) == candidate; }, 300))
            {
                raw = candidate;
                break;
            }
        }

        ASSERT_GE (raw, 0) << automatableParamName (index);
        written[index] = raw;
    }

    ASSERT_EQ ((int) written.size(), SNAPSHOT - 15);

    // The unit switches before any report of A has been answered.
    unit->setActiveMemory (1);
    EXPECT_TRUE (roundsUntil (*unit, [&] { return (int) store.getNonAutomatableParam (HARDWARE_AB) == 1 && differencesBetween (*unit, store).isEmpty(); }))
        << "the plug-in does not show memory B\n" << differencesBetween (*unit, store);

    const auto until = juce::Time::getMillisecondCounter() + 1300;
    while (juce::Time::getMillisecondCounter() < until)
        round (*unit);

    EXPECT_EQ (unit->getMemoryReport (1), memoryB) << "memory B lost its own bytes";
    EXPECT_EQ (unit->getMemoryReport (0), memoryA) << "memory A changed while B played";
    EXPECT_TRUE (differencesBetween (*unit, store).isEmpty()) << differencesBetween (*unit, store);

    auto missingInA = [&]
    {
        juce::StringArray missing;
        const auto a = unit->getMemoryReport (0);

        for (const auto& [index, raw] : written)
            if (HidReportLayout::readField (a.data(), HidReportLayout::automatableField (index)) != raw)
                missing.add (automatableParamName (index));

        return missing.joinIntoString (", ");
    };

    unit->setActiveMemory (0);
    EXPECT_TRUE (roundsUntil (*unit, [&] { return (int) store.getNonAutomatableParam (HARDWARE_AB) == 0 && missingInA().isEmpty()
                                               && instance->getHidBridge()->isSettled() && differencesBetween (*unit, store).isEmpty(); }))
        << "memory A lacks " << missingInA() << "\n" << differencesBetween (*unit, store);
    EXPECT_EQ (unit->getMemoryReport (1), memoryB) << "memory B lost its own bytes";

    for (const auto& [index, raw] : written)
        EXPECT_EQ (automatableStep (index, store.getAutomatableParam (index)), raw) << automatableParamName (index);
}

//==============================================================================
// In STEREO a change made in the plug-in is repeated on the other channel by a message of its
// own. When the active memory changes before that message arrives (the unit's switch already
// read but not yet applied, or HARDWARE AB set in the same turn), the repeat still goes into
// the memory the change was made for.
TEST_F (ReportsWhenAskedTest, AChannelRepeatGoesIntoTheMemoryItsChangeWasMadeFor)
{
    for (auto onTheUnit : { true, false })
    {
        SCOPED_TRACE (onTheUnit ? "switched on the unit" : "switched in the plug-in");
        auto unit = session->addUnit (onTheUnit ? 4104 : 4105);
        auto& store = attachOn (*unit, 0);
        ASSERT_NO_FATAL_FAILURE (reportOnlyWhenAsked (*unit));

        constexpr int eq2LeftFrequencyByte = 13;
        const auto written = eq2RightFrequency.valueOf (eq2RightFrequency.raws[1]);
        const auto writtenRaw = eq2RightFrequency.rawOf (written);
        const auto memoryB = unit->getMemoryReport (1);
        ASSERT_NE (unit->getMemoryReport (0)[eq2LeftFrequencyByte], writtenRaw);

        if (onTheUnit)
        {
            // The status report that says B has been handled; the message thread has not run.
            unit->setActiveMemory (1);
            const auto before = unit->getNumReportsSent();
            unit->sendReport (HidReportKind::status);
            unit->sendReport (HidReportKind::status);
            const auto end = juce::Time::getMillisecondCounter() + 5000;

            while (unit->getNumReportsSent() < before + 2 && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (1);

            ASSERT_EQ ((int) store.getNonAutomatableParam (HARDWARE_AB), 0) << "the plug-in applied the switch already";
            store.setAutomatableParam (nullptr, EQ2_R_FREQUENCY, written);
        }
        else
        {
            store.setAutomatableParam (nullptr, EQ2_R_FREQUENCY, written);
            store.setNonAutomatableParam (nullptr, HARDWARE_AB, 1);
        }

        EXPECT_TRUE (roundsUntil (*unit, [&] { return unit->getActiveMemory() == 1 && (int) store.getNonAutomatableParam (HARDWARE_AB) == 1
                                                   && differencesBetween (*unit, store).isEmpty(); }))
            << differencesBetween (*unit, store);
        EXPECT_EQ (unit->getMemoryReport (1), memoryB) << "memory B lost its own bytes";

        if (onTheUnit)
            unit->setActiveMemory (0);
        else
            store.setNonAutomatableParam (nullptr, HARDWARE_AB, 0);

        EXPECT_TRUE (roundsUntil (*unit, [&] { const auto a = unit->getMemoryReport (0);
                                               return a[eq2LeftFrequencyByte] == writtenRaw && a[eq2RightFrequencyByte] == writtenRaw
                                                   && instance->getHidBridge()->isSettled() && differencesBetween (*unit, store).isEmpty(); }))
            << "memory A holds " << (int) unit->getMemoryReport (0)[eq2LeftFrequencyByte] << " and " << (int) unit->getMemoryReport (0)[eq2RightFrequencyByte]
            << "\n" << differencesBetween (*unit, store);
        EXPECT_EQ (unit->getMemoryReport (1), memoryB) << "memory B lost its own bytes";

        // The next instance attaches to the next unit, the only one left.
        instance.reset();
        session->unplug (unit);
        pumpMessages (20);
    }
}

//==============================================================================
// A host value that has not gone out gives way to a knob turned on the unit in the memory it
// waits for, which the host had not heard of when it sent it; a host write held for the other
// memory is none of that turn's business and still lands there once that memory is back.
TEST_F (ReportsWhenAskedTest, AKnobTurnedInOneMemoryWinsOverTheHostsValueForItAndLeavesTheOthersHeldWrite)
{
    struct Case { int from; bool hostValueFirst; };

    const Case cases[] =
    {
        { 0, true }, { 0, false }, { 1, true }, { 1, false }
    };

    const auto& control = eq2RightFrequency;
    auto serial = 4110;

    for (const auto& c : cases)
    {
        const auto to = 1 - c.from;
        SCOPED_TRACE (juce::String ("held for ") + memoryName (c.from) + ", knob turned in " + memoryName (to)
                      + (c.hostValueFirst ? ", the host's value reaches the store before the turn is read"
                                          : ", the turn is read while the host's value is on its way to the store"));

        auto unit = session->addUnit (serial++);
        auto& store = attachOn (*unit, c.from);
        ASSERT_NO_FATAL_FAILURE (reportOnlyWhenAsked (*unit));
        auto* hostParameter = dynamic_cast<KvDawParameter*> (store.getHostParameter (EQ2_R_FREQUENCY));
        ASSERT_NE (hostParameter, nullptr);

        const auto ownRaw = control.raws[0], heldRaw = control.raws[1], hostRaw = control.raws[2], turnedRaw = control.raws[3];
        const auto held = control.valueOf (heldRaw), hostValue = control.valueOf (hostRaw), turned = control.valueOf (turnedRaw);
        ASSERT_NE (fieldOf (unit->getMemoryReport (c.from), control), heldRaw);
        unit->setMemoryByte (to, control.byte, (juce::uint8) ownRaw);
        unit->clearAnswers();

        auto hostWrites = [&] (float value)
        {
            hostParameter->setValueNotifyingHost (hostParameter->normalisedPositionOf (value));
        };

        auto plays = [&] (int memory)
        {
            return roundsUntil (*unit, [&] { return unit->getActiveMemory() == memory && (int) store.getNonAutomatableParam (HARDWARE_AB) == memory; });
        };

        // The host writes for the memory playing; the unit switches before any of its reports
        // has been answered, and the other memory plays with its own value.
        hostWrites (held);
        ASSERT_TRUE (pumpUntil ([&] { return control.storeValue (store) == held; }));
        unit->setActiveMemory (to);
        ASSERT_TRUE (plays (to));
        ASSERT_TRUE (roundsUntil (*unit, [&] { return control.storeValue (store) == control.valueOf (ownRaw); }))
            << "the plug-in shows " << control.storeValue (store);

        // The host sends a value for this memory; the unit's knob is turned meanwhile.
        hostWrites (hostValue);

        if (c.hostValueFirst)
        {
            ASSERT_TRUE (pumpUntil ([&] { return control.storeValue (store) == hostValue; }));
            unit->turnKnob (control.byte, (juce::uint8) turnedRaw);
            ASSERT_NO_FATAL_FAILURE (exchange (*unit, { to == 0 ? HidReportKind::memoryA : HidReportKind::memoryB }));
        }
        else
        {
            // The HID thread reads and answers the turn before the message loop runs again.
            unit->turnKnob (control.byte, (juce::uint8) turnedRaw);
            const auto before = unit->getNumReportsSent();
            unit->sendReport (to == 0 ? HidReportKind::memoryA : HidReportKind::memoryB);
            unit->sendReport (HidReportKind::status);
            const auto end = juce::Time::getMillisecondCounter() + 5000;

            while (unit->getNumReportsSent() < before + 2 && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (1);

            ASSERT_GE (unit->getNumReportsSent(), before + 2);
        }

        // The turn reaches the store and the host; the host's value never goes to the unit.
        EXPECT_TRUE (roundsUntil (*unit, [&] { return control.storeValue (store) == turned && hostParameter->getPlainValue() == turned; }))
            << "the plug-in shows " << control.storeValue (store) << ", the host " << hostParameter->getPlainValue();

        const auto until = juce::Time::getMillisecondCounter() + 1300;
        while (juce::Time::getMillisecondCounter() < until)
            round (*unit);

        EXPECT_EQ (fieldOf (unit->getMemoryReport (to), control), turnedRaw) << "memory " << memoryName (to) << " lost the turn";
        EXPECT_EQ (answersCarrying (*unit, to, control, hostRaw), 0) << "the host's value was written over the turn";
        EXPECT_EQ (answersCarrying (*unit, to, control, heldRaw), 0) << "memory " << memoryName (to) << " was sent the other's write";
        EXPECT_EQ (control.storeValue (store), turned);

        // The first memory is back: the write held for it lands there.
        unit->setActiveMemory (c.from);
        ASSERT_TRUE (plays (c.from));
        EXPECT_TRUE (roundsUntil (*unit, [&] { return fieldOf (unit->getMemoryReport (c.from), control) == heldRaw
                                                   && control.storeValue (store) == held && hostParameter->getPlainValue() == held
                                                   && instance->getHidBridge()->isSettled() && differencesBetween (*unit, store).isEmpty(); }))
            << "memory " << memoryName (c.from) << " holds " << fieldOf (unit->getMemoryReport (c.from), control)
            << ", the plug-in shows " << control.storeValue (store) << ", the held write was " << heldRaw << "\n"
            << differencesBetween (*unit, store);
        EXPECT_EQ (fieldOf (unit->getMemoryReport (to), control), turnedRaw) << "memory " << memoryName (to) << " lost the turn";

        // The next instance attaches to the next unit, the only one left.
        instance.reset();
        session->unplug (unit);
        pumpMessages (20);
    }
}

//==============================================================================
// A whole state, however it reaches the plug-in, selects the memory it names before any of its
// values goes out: they land in that memory, the other memory keeps its bytes, and the store
// and the host show the state's values. With the unit playing A or B, and the state naming A
// or B.
namespace
{
    struct StateEntry
    {
        const char* name;
        bool namesMemory;       // false: the values go into the memory that plays (a preset, the reset command)
        bool beforeAttaching;   // given to a fresh instance before it attaches (the Standalone's start)
        void (*give) (LumentropePluginInstance&, const juce::MemoryBlock& state);
    };

    juce::File writeStateFile (const juce::MemoryBlock& state, const char* extension)
    {
        auto file = juce::File::createTempFile (extension);
        file.replaceWithData (state.getData(), state.getSize());
        return file;
    }

    void settleWholeState (LumentropePluginInstance& instance)
    {
        auto& store = instance.getParams();
        pumpUntil ([&] { return ! store.isLoadPending() && ! store.hasPendingStateLoads() && ! store.isUpdatePending(); });
    }

    const StateEntry stateEntries[] =
    {
        { "the host's state call", true, false, [] (LumentropePluginInstance& instance, const juce::MemoryBlock& state)
        {
            instance.setStateInformation (state.getData(), (int) state.getSize());
        } },
        { "the host's state call on another thread", true, false, [] (LumentropePluginInstance& instance, const juce::MemoryBlock& state)
        {
            std::thread host ([&] { instance.setStateInformation (state.getData(), (int) state.getSize()); });
            host.join();
        } },
        { "a preset file", false, false, [] (LumentropePluginInstance& instance, const juce::MemoryBlock& state)
        {
            const auto file = writeStateFile (state, ".kvrp");
            EXPECT_TRUE (instance.getParams().openPresetFile (file, false).wasOk());
            file.deleteFile();
        } },
        { "Load a saved state", true, false, [] (LumentropePluginInstance& instance, const juce::MemoryBlock& state)
        {
            const auto file = writeStateFile (state, ".state");
            EXPECT_TRUE (instance.loadStateFile (file).wasOk());
            file.deleteFile();
        } },
        { "Reset to default state", true, false, [] (LumentropePluginInstance& instance, const juce::MemoryBlock&)
        {
            // As the Standalone's Options menu does it.
            juce::MemoryBlock defaults;
            instance.getDefaultStateInformation (defaults);
            instance.setStateInformation (defaults.getData(), (int) defaults.getSize());
        } },
        { "the reset command", false, false, [] (LumentropePluginInstance& instance, const juce::MemoryBlock&)
        {
            instance.postCommand (makeCommand (CommandIds::resetPreset));
        } },
        { "undo and redo across the state", true, false, [] (LumentropePluginInstance& instance, const juce::MemoryBlock& state)
        {
            auto& store = instance.getParams();
            const auto before = store.getAutomatableParam (EQ2_R_FREQUENCY);

            // Each gesture event a second after the one before: the state is a step of its own
            // however soon after the unit's last change it comes.
            juce::uint32 clock = 1000000;
            store.getUndoManager().setClock ([&clock] { return clock += 1000; });
            instance.setStateInformation (state.getData(), (int) state.getSize());
            settleWholeState (instance);
            pumpMessages (300);

            store.commandReceived (KvCommand (CommandIds::undo));
            settleWholeState (instance);
            EXPECT_EQ (store.getAutomatableParam (EQ2_R_FREQUENCY), before) << "the undo did not go back";
            pumpMessages (300);

            store.commandReceived (KvCommand (CommandIds::redo));
            settleWholeState (instance);
            store.getUndoManager().setClock ({});
        } },
        { "the Standalone's start", true, true, [] (LumentropePluginInstance& instance, const juce::MemoryBlock& state)
        {
            instance.setStateInformation (state.getData(), (int) state.getSize());
        } },
    };

    struct WholeStateCase
    {
        const StateEntry* entry;
        int playing;
        int named;
    };

    void PrintTo (const WholeStateCase& c, std::ostream* os)
    {
        *os << c.entry->name << ", " << (c.playing == 0 ? "A" : "B") << " playing";

        if (c.entry->namesMemory)
            *os << ", the state names " << (c.named == 0 ? "A" : "B");
    }

    std::vector<WholeStateCase> makeWholeStateCases()
    {
        std::vector<WholeStateCase> cases;

        for (const auto& entry : stateEntries)
            for (auto playing : { 0, 1 })
                for (auto named : { 0, 1 })
                    if (entry.namesMemory ? (std::string (entry.name) != "Reset to default state" || named == 0) : named == playing)
                        cases.push_back ({ &entry, playing, named });

        return cases;
    }

    class WholeStateIntoMemory  : public MemorySwitchTest,
                                  public ::testing::WithParamInterface<WholeStateCase> {};
}

TEST_P (WholeStateIntoMemory, GoesIntoTheMemoryItNamesAndLeavesTheOtherAlone)
{
    const auto& c = GetParam();
    const auto& entry = *c.entry;
    const auto target = c.named, other = 1 - c.named;
    const auto isDefault = std::string (entry.name).find ("eset") != std::string::npos;

    // The state: EQ2 R frequency at a step of its own, naming its memory.
    const auto stateValue = isDefault ? defaultValueFor (EQ2_R_FREQUENCY) : eq2RightFrequency.valueOf (40);
    juce::MemoryBlock state;
    {
        LumentropePluginInstance source;
        source.getParams().setAutomatableParam (nullptr, EQ2_R_FREQUENCY, stateValue);
        source.getParams().setNonAutomatableParam (nullptr, HARDWARE_AB, target);
        state = stateOf (source);
    }

    auto unit = session->addUnit (4110);

    // Each memory holds a value of its own, neither the state's.
    const int ownRaw[2] = { 200, 150 };
    ASSERT_NE (eq2RightFrequency.rawOf (stateValue), ownRaw[0]);
    ASSERT_NE (eq2RightFrequency.rawOf (stateValue), ownRaw[1]);

    if (entry.beforeAttaching)
    {
        for (auto memory : { 0, 1 })
            unit->setMemoryByte (memory, eq2RightFrequencyByte, (juce::uint8) ownRaw[memory]);

        unit->setActiveMemory (c.playing);
    }
    else
    {
        attachOn (*unit, c.playing);

        for (auto memory : { 0, 1 })
            unit->setMemoryByte (memory, eq2RightFrequencyByte, (juce::uint8) ownRaw[memory]);

        ASSERT_TRUE (pumpUntil ([&] { return instance->getParams().getAutomatableParam (EQ2_R_FREQUENCY) == eq2RightFrequency.valueOf (ownRaw[c.playing])
                                              && instance->getHidBridge()->isSettled(); }));
    }

    const auto otherBefore = unit->getMemoryReport (other);

    if (entry.beforeAttaching)
    {
        instance = makeInstance();
        entry.give (*instance, state);
        ASSERT_TRUE (waitUntilRunning (*instance));
    }
    else
    {
        entry.give (*instance, state);
    }

    auto& store = instance->getParams();
    settleWholeState (*instance);

    EXPECT_TRUE (pumpUntil ([&] { return unit->getActiveMemory() == target && (int) store.getNonAutomatableParam (HARDWARE_AB) == target
                                          && (unit->getMemoryReport (target)[eq2RightFrequencyByte] == eq2RightFrequency.rawOf (stateValue))
                                          && instance->getHidBridge()->isSettled(); }))
        << "memory " << memoryName (unit->getActiveMemory()) << " plays, the plug-in says " << store.getNonAutomatableParam (HARDWARE_AB).toString()
        << "; memory " << memoryName (target) << " holds " << (int) unit->getMemoryReport (target)[eq2RightFrequencyByte]
        << ", the state " << eq2RightFrequency.rawOf (stateValue);

    pumpMessages (1200);   // past the resend time
    EXPECT_EQ (unit->getMemoryReport (other), otherBefore) << "memory " << memoryName (other) << " lost its own bytes";
    EXPECT_EQ (unit->getMemoryReport (target)[eq2RightFrequencyByte], eq2RightFrequency.rawOf (stateValue));
    EXPECT_EQ (store.getAutomatableParam (EQ2_R_FREQUENCY), stateValue);
    EXPECT_FLOAT_EQ (dynamic_cast<KvDawParameter*> (store.getHostParameter (EQ2_R_FREQUENCY))->getPlainValue(), stateValue)
        << "the host does not show the state's value";
    EXPECT_TRUE (differencesBetween (*unit, store).isEmpty()) << differencesBetween (*unit, store);

    // The other memory, played again, shows its own value.
    if (other != c.playing || target != c.playing)
    {
        unit->setActiveMemory (other);
        EXPECT_TRUE (pumpUntil ([&] { return (int) store.getNonAutomatableParam (HARDWARE_AB) == other
                                              && store.getAutomatableParam (EQ2_R_FREQUENCY) == eq2RightFrequency.valueOf (otherBefore[eq2RightFrequencyByte]); }))
            << "memory " << memoryName (other) << " shows " << store.getAutomatableParam (EQ2_R_FREQUENCY);
        EXPECT_EQ (unit->getMemoryReport (other), otherBefore);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, WholeStateIntoMemory, ::testing::ValuesIn (makeWholeStateCases()));

//==============================================================================
// A write held for the memory that does not play survives the unit going away and coming back
// (the cable pulled and plugged in again, or DISCONNECT and CONNECT in the device selector):
// once attached again, the memory it was made for takes it when it plays, and the other never.
namespace
{
    struct ReattachCase
    {
        int from;           // the memory the write is made for
        int awayMs;         // how long the cable stays out; -1: DISCONNECT and CONNECT instead
    };

    void PrintTo (const ReattachCase& c, std::ostream* os)
    {
        *os << "held for " << (c.from == 0 ? "A" : "B") << ", "
            << (c.awayMs < 0 ? juce::String ("disconnected and connected again") : "unplugged for " + juce::String (c.awayMs) + " ms");
    }

    class HeldWriteAcrossReattach  : public MemorySwitchTest,
                                     public ::testing::WithParamInterface<ReattachCase> {};
}

TEST_P (HeldWriteAcrossReattach, LandsInItsMemoryOnceThatMemoryPlaysAgain)
{
    const auto& c = GetParam();
    const auto& control = eq2RightFrequency;
    const auto to = 1 - c.from;

    auto unit = session->addUnit (4120);
    auto& store = attachOn (*unit, c.from);

    const auto written = control.valueOf (control.raws[1]);
    const auto writtenRaw = control.rawOf (written);
    unit->setMemoryByte (to, control.byte, (juce::uint8) control.raws[0]);
    ASSERT_NE (fieldOf (unit->getMemoryReport (c.from), control), writtenRaw);

    // The host writes; the unit loses the answers carrying it, then plays the other memory.
    unit->setTakesAnswers (false);
    unit->clearAnswers();
    control.write (store, written);
    ASSERT_TRUE (pumpUntil ([&] { return ! unit->getAnswers().empty(); }, 60000)) << "the write never went out";
    unit->setActiveMemory (to);
    ASSERT_TRUE (pumpUntil ([&] { return (int) store.getNonAutomatableParam (HARDWARE_AB) == to
                                          && control.storeValue (store) == control.valueOf (control.raws[0]); }));
    unit->setTakesAnswers (true);
    ASSERT_TRUE (pumpUntil ([&] { return instance->getHidBridge()->isSettledIn (to); }, 60000));
    const auto toBefore = unit->getMemoryReport (to);

    // Away and back, the other memory still playing.
    if (c.awayMs < 0)
    {
        // As the device selector does it.
        store.setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, false);
        instance->disconnectHardware();
        pumpMessages (300);
        EXPECT_TRUE (pumpUntil ([&] { return instance->connectToDevice (unit->getSerialNumber()); }, 60000));
    }
    else
    {
        session->unplug (unit);
        pumpMessages (c.awayMs);
        session->plug (unit);
    }

    ASSERT_TRUE (waitUntilRunning (*instance));
    EXPECT_TRUE (pumpUntil ([&] { return instance->getHidBridge()->isSettledIn (to) && differencesBetween (*unit, store).isEmpty(); }, 60000))
        << differencesBetween (*unit, store);
    pumpMessages (1200);   // past the resend time
    EXPECT_EQ (fieldOf (unit->getMemoryReport (to), control), fieldOf (toBefore, control))
        << "memory " << memoryName (to) << " took what was held for " << memoryName (c.from);
    EXPECT_NE (fieldOf (unit->getMemoryReport (c.from), control), writtenRaw);
    const auto toAfterAttaching = unit->getMemoryReport (to);

    // The memory it was made for plays again: it takes the write, and the plug-in and the host
    // show it.
    unit->setActiveMemory (c.from);
    EXPECT_TRUE (pumpUntil ([&] { return fieldOf (unit->getMemoryReport (c.from), control) == writtenRaw
                                          && control.storeValue (store) == written
                                          && instance->getHidBridge()->isSettled(); }))
        << "memory " << memoryName (c.from) << " holds " << fieldOf (unit->getMemoryReport (c.from), control)
        << ", the plug-in shows " << control.storeValue (store) << ", the write was " << writtenRaw;
    EXPECT_FLOAT_EQ (dynamic_cast<KvDawParameter*> (store.getHostParameter (EQ2_R_FREQUENCY))->getPlainValue(), written);
    EXPECT_EQ (unit->getMemoryReport (to), toAfterAttaching);
    EXPECT_TRUE (differencesBetween (*unit, store).isEmpty()) << differencesBetween (*unit, store);
}

INSTANTIATE_TEST_SUITE_P (Cases, HeldWriteAcrossReattach, ::testing::Values (ReattachCase { 0, 300 }, ReattachCase { 1, 300 },
                                                                             ReattachCase { 0, 2000 }, ReattachCase { 1, 2000 },
                                                                             ReattachCase { 0, -1 }, ReattachCase { 1, -1 }));

//==============================================================================
// The unit was switched and the plug-in has applied the switch but not yet the new memory's
// values when the unit goes away: attached again, the plug-in never pushes the values it
// still shows, the old memory's, into the new one. That memory keeps its own, and the
// plug-in shows them; a value the host wrote after the switch is for the new memory, and
// goes into it.
TEST_F (ReportsWhenAskedTest, AMemorySwitchedToJustBeforeTheUnitWentAwayKeepsItsOwnValues)
{
    for (const auto hostWrites : { false, true })
    {
        SCOPED_TRACE (hostWrites ? "the host wrote after the switch" : "nothing written");
        auto unit = session->addUnit (hostWrites ? 4131 : 4130);
        auto& store = attachOn (*unit, 0);
        const auto& control = eq2RightFrequency;
        unit->setMemoryByte (1, control.byte, (juce::uint8) control.raws[0]);
        ASSERT_NO_FATAL_FAILURE (reportOnlyWhenAsked (*unit));
        const auto memoryA = unit->getMemoryReport (0);
        const auto shownOfA = control.storeValue (store);
        ASSERT_NE (fieldOf (memoryA, control), control.raws[0]);

        // The status report that says B is taken; no report of B has come yet.
        unit->setActiveMemory (1);
        ASSERT_NO_FATAL_FAILURE (exchange (*unit, {}));
        ASSERT_TRUE (pumpUntil ([&] { return (int) store.getNonAutomatableParam (HARDWARE_AB) == 1; }));
        ASSERT_EQ (control.storeValue (store), shownOfA);

        const auto expected = hostWrites ? control.valueOf (control.raws[2]) : control.valueOf (control.raws[0]);

        if (hostWrites)
        {
            control.write (store, expected);
            ASSERT_TRUE (pumpUntil ([&] { return control.storeValue (store) == expected; }));
        }

        session->unplug (unit);
        pumpMessages (300);
        unit->setReportIntervalMs (SimulatedUnit::defaultReportIntervalMs);
        session->plug (unit);

        EXPECT_TRUE (pumpUntil ([&] { return instance->getHidBridge() != nullptr
                                              && instance->getHidBridge()->getLinkState() == LumentropeHidBridge::running
                                              && control.storeValue (store) == expected
                                              && fieldOf (unit->getMemoryReport (1), control) == control.rawOf (expected)
                                              && instance->getHidBridge()->isSettled()
                                              && differencesBetween (*unit, store).isEmpty(); }))
            << "the plug-in shows " << control.storeValue (store) << ", memory B holds " << fieldOf (unit->getMemoryReport (1), control)
            << ", expected " << control.rawOf (expected) << "\n" << differencesBetween (*unit, store);
        EXPECT_EQ (unit->getMemoryReport (0), memoryA) << "memory A changed";

        // The next instance attaches to the next unit, the only one left.
        instance.reset();
        session->unplug (unit);
        pumpMessages (20);
    }
}
