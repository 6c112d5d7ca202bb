// Thousands of exchanges with a unit that is changed on both sides at random, loses and
// delays reports and is unplugged once: in the end the unit and the store hold the same
// settings and nothing waits to be written or confirmed.

#include "support/HardwareLinkRig.h"

#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    /** A control of the unit's memory: its field and the raw steps a hand can set on it. */
    struct Control
    {
        int index;
        HidReportField field;
        std::vector<int> steps;
    };

    std::vector<Control> makeControls()
    {
        std::vector<Control> controls;

        // The channel mode is left alone: changing it copies whole channels in the store,
        // which the other tests cover.
        for (int index = EQ_MODE + 1; index < SNAPSHOT; ++index)
        {
            Control c { index, HidReportLayout::automatableField (index), {} };

            if (c.field.isBitField())
                c.steps = { 0, (int) c.field.mask };
            else
                for (int raw = 0; raw < 256; ++raw)
                    if (unitStep (index, raw) == raw)
                        c.steps.push_back (raw);

            if (! c.steps.empty())
                controls.push_back (std::move (c));
        }

        return controls;
    }

    struct StatusSetting
    {
        int naIndex;
        int byte;
    };

    constexpr StatusSetting statusSettings[] = { { LEVEL_METER_TYPE, 56 }, { LEVEL_METER_PH_TIME, 57 }, { CHANNEL_FOCUS, 61 } };

    template <typename Item>
    const Item& pick (juce::Random& random, const std::vector<Item>& items)
    {
        return items[(size_t) random.nextInt ((int) items.size())];
    }
}

TEST (HardwareLinkSoak, ThousandsOfExchangesEndWithTheUnitAndTheStoreInStep)
{
    SimulatedHidSession session;
    auto unit = session->addUnit (4242);
    unit->setReportIntervalMs (2);

    auto instance = makeInstance();
    auto& store = instance->getParams();
    store.getHostParameter (EQ_MODE)->setValueNotifyingHost (1.0f);   // DUAL: no channel linking
    ASSERT_TRUE (waitUntilRunning (*instance));

    const auto controls = makeControls();
    // A fixed seed, so a failure can be replayed; LMT_SOAK_SEED tries others.
    const auto seedText = juce::SystemStats::getEnvironmentVariable ("LMT_SOAK_SEED", "24301");
    juce::Random random (seedText.getLargeIntValue());
    SCOPED_TRACE ("seed " + seedText.toStdString());
    const auto reportsAtStart = unit->getNumReportsSent();
    const auto answersAtStart = unit->getNumAnswers();

    constexpr int numRounds = 4000;
    constexpr juce::uint32 timeLimitMs = 30000;
    const auto start = juce::Time::getMillisecondCounter();
    auto unplugged = false;
    int round = 0;

    for (; round < numRounds && juce::Time::getMillisecondCounter() - start < timeLimitMs; ++round)
    {
        const auto action = random.nextInt (100);

        if (action < 35)
        {
            // The user or the host moves a control in the plug-in.
            const auto& c = pick (random, controls);
            const auto value = LumentropeHidBridge::makeAutomatableFromHardware (c.index) (pick (random, c.steps));
            store.beginAutomatableGesture (nullptr, c.index);
            store.setAutomatableParam (nullptr, c.index, value);
            store.endAutomatableGesture (nullptr, c.index);
        }
        else if (action < 70)
        {
            // A hand on the unit.
            const auto& c = pick (random, controls);
            const auto raw = pick (random, c.steps);

            if (c.field.isBitField())
                unit->setSwitch (c.field.byte, c.field.mask, raw != 0);
            else
                unit->turnKnob (c.field.byte, (juce::uint8) raw);
        }
        else if (action < 78)
        {
            const auto& s = statusSettings[random.nextInt ((int) std::size (statusSettings))];
            const auto on = random.nextBool();

            if (random.nextBool())
                store.setNonAutomatableParam (nullptr, s.naIndex, on ? 1 : 0);
            else
                unit->setStatusByte (s.byte, (juce::uint8) (on ? 1 : 0));
        }
        else if (action < 88)
        {
            unit->dropNextReports (1 + random.nextInt (4));
        }
        else if (action < 96)
        {
            unit->delayNextRound (5 + random.nextInt (50));
        }
        else if (action < 98)
        {
            store.setNonAutomatableParam (nullptr, GRAPH_SCALE, random.nextInt (2));
        }
        else if (random.nextBool())
        {
            store.setNonAutomatableParam (nullptr, HARDWARE_AB, random.nextInt (2));
        }
        else
        {
            unit->setActiveMemory (random.nextInt (2));
        }

        pumpMessages (1 + random.nextInt (6));

        if (! unplugged && round == numRounds / 2)
        {
            unplugged = true;
            session->unplug (unit);
            ASSERT_TRUE (pumpUntil ([&] { return ! isConnected (*instance); }));

            for (int i = 0; i < 20; ++i)
            {
                const auto& c = pick (random, controls);
                store.setAutomatableParam (nullptr, c.index, LumentropeHidBridge::makeAutomatableFromHardware (c.index) (pick (random, c.steps)));
                unit->turnKnob (pick (random, controls).field.byte, 0);
            }

            session->plug (unit);
        }
    }

    // Quiet: everything written must be confirmed and both sides must agree. A write held for
    // the memory not playing lands once that memory plays: each is played in turn, the one
    // playing last.
    auto settledIn = [&] (int memory)
    {
        return pumpUntil ([&]
        {
            auto* bridge = instance->getHidBridge();
            return isConnected (*instance) && bridge != nullptr && bridge->getLinkState() == LumentropeHidBridge::running
                && (int) store.getNonAutomatableParam (HARDWARE_AB) == memory && bridge->isSettledIn (memory)
                && differencesBetween (*unit, store).isEmpty();
        });
    };

    const auto lastPlaying = unit->getActiveMemory();
    auto settled = settledIn (lastPlaying);

    for (auto memory : { 1 - lastPlaying, lastPlaying })
    {
        unit->setActiveMemory (memory);
        settled = settledIn (memory) && settled;
    }

    settled = settled && instance->getHidBridge()->isSettled();

    auto* bridge = instance->getHidBridge();

    if (! settled && bridge != nullptr)
    {
        for (int index = 0; index < SNAPSHOT; ++index)
        {
            const auto& raw = bridge->getAutomatableMirror (index)->getRawState();
            const auto field = HidReportLayout::automatableField (index);
            const auto onUnit = HidReportLayout::readField (unit->getActiveMemoryReport().data(), field);

            if (unitStep (index, onUnit) != automatableStep (index, store.getAutomatableParam (index)))
                ADD_FAILURE() << automatableParamName (index) << ": mirror current " << raw.getCurrent() << " pending " << raw.getPending()
                              << " sent " << raw.getSent() << " received " << raw.getReceived() << " last value "
                              << bridge->getAutomatableMirror (index)->getValue() << ", other memory "
                              << HidReportLayout::readField (unit->getMemoryReport (1 - unit->getActiveMemory()).data(), field);
        }
    }

    EXPECT_TRUE (settled) << differencesBetween (*unit, store) << "\nlink state "
                          << (bridge != nullptr ? (int) bridge->getLinkState() : -1)
                          << ", settled " << (bridge != nullptr && bridge->isSettled())
                          << ", unit memory " << unit->getActiveMemory()
                          << ", store memory " << store.getNonAutomatableParam (HARDWARE_AB).toString();
    EXPECT_TRUE (unplugged);
    EXPECT_GT (round, 1000);
    EXPECT_GT (unit->getNumReportsSent() - reportsAtStart, 3000);
    EXPECT_GT (unit->getNumAnswers() - answersAtStart, 250);   // changes coalesce: one answer carries many
    RecordProperty ("reports", unit->getNumReportsSent() - reportsAtStart);
    RecordProperty ("answers", unit->getNumAnswers() - answersAtStart);
    RecordProperty ("rounds", round);
    EXPECT_EQ (unit->getNumMalformedWrites(), 0);

    instance.reset();
    pumpMessages (10);
}
