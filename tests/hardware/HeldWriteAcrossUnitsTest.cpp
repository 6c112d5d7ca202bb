// A write held for a memory of one unit belongs to that unit: whatever other units are chosen
// in the device selector, plugged in or unplugged meanwhile, that memory of its own unit takes
// it once it plays there again, and no memory of another unit ever does.

#include "support/HardwareLinkRig.h"
#include "core/KvDawParameter.h"

#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // EQ2 R frequency: a byte of the memory report that the host writes.
    constexpr int frequencyByte = 13 + 28;

    int frequencyRawOf (float value)    { return automatableStep (EQ2_R_FREQUENCY, value); }
    float frequencyOf (int raw)         { return LumentropeHidBridge::makeAutomatableFromHardware (EQ2_R_FREQUENCY) (raw); }
    int frequencyIn (const SimulatedUnit& unit, int memory)     { return unit.getMemoryReport (memory)[frequencyByte]; }

    constexpr int writtenRaw = 40;      // the host's write, held for the memory that does not play
    constexpr int playingOwnRaw = 200;  // what the memory playing holds, on both units
    constexpr int otherOwnRaw = 150;    // what the other unit holds in the memory the write is for

    juce::String memoryName (int memory)    { return memory == 0 ? "A" : "B"; }

    /** What happens while the unit the write was held for is let go, and how it comes back. */
    enum class Interlude
    {
        connectOtherWhileAttached,      // CONNECT to the other unit, then back to this one the same way
        disconnectThenConnect,          // DISCONNECT, CONNECT the other unit; DISCONNECT, CONNECT this one
        otherPluggedInAndOutWhileAway,  // this one unplugged, the other plugged in and out, this one back
        unpluggedWhileOtherPlays,       // CONNECT the other; this one unplugged and plugged in meanwhile
        otherUnpluggedThenConnect       // CONNECT the other, which is unplugged; CONNECT this one
    };

    struct UnitsCase
    {
        int heldFor;            // the memory the write is made for (0 A, 1 B)
        Interlude interlude;
    };

    void PrintTo (const UnitsCase& c, std::ostream* os)
    {
        static const char* const names[] = { "CONNECT to another unit while attached", "DISCONNECT then CONNECT",
                                             "another unit plugged in and out while away", "unplugged while another unit plays",
                                             "another unit chosen and unplugged, then CONNECT" };
        *os << "held for " << memoryName (c.heldFor) << ", " << names[(int) c.interlude];
    }

    class HeldWriteAcrossUnits  : public ::testing::TestWithParam<UnitsCase>
    {
    protected:
        void TearDown() override
        {
            instance.reset();
            pumpMessages (20);
        }

        /** The unit whose serial number the device manager lends to this instance's bridge. */
        juce::int64 unitAttached() const
        {
            if (auto* manager = LumentropeHidManager::getExistingInstance())
                for (const auto& unit : manager->getConnectionList())
                    if (unit.listener != nullptr && unit.listener == instance->getHidBridge())
                        return unit.serialNumber;

            return -1;
        }

        /** As the device selector's CONNECT: once the manager has read the unit's serial number
            and it is free. */
        bool connect (const SimulatedUnit& unit)
        {
            return pumpUntil ([&] { return instance->connectToDevice (unit.getSerialNumber()); }, 60000);
        }

        /** As the device selector's DISCONNECT. */
        void disconnect()
        {
            instance->getParams().setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, false);
            instance->disconnectHardware();
            pumpMessages (300);
        }

        /** Attached to that unit and running, the unit and the store agreeing on everything. */
        bool runsOn (const SimulatedUnit& unit)
        {
            auto& store = instance->getParams();

            return waitUntilRunning (*instance)
                && pumpUntil ([&] { return unitAttached() == unit.getSerialNumber()
                                        && (int) store.getNonAutomatableParam (HARDWARE_AB) == unit.getActiveMemory()
                                        && instance->getHidBridge()->isSettledIn (unit.getActiveMemory())
                                        && differencesBetween (unit, store).isEmpty(); });
        }

        /** The other unit plays the memory the write was held for, then the one before again:
            that memory shows and keeps its own value. */
        void visitHeldMemoryOn (SimulatedUnit& other, int heldFor)
        {
            auto& store = instance->getParams();
            ASSERT_TRUE (runsOn (other)) << differencesBetween (other, store);
            const auto playing = other.getActiveMemory();

            other.setActiveMemory (heldFor);
            EXPECT_TRUE (pumpUntil ([&] { return (int) store.getNonAutomatableParam (HARDWARE_AB) == heldFor
                                                  && store.getAutomatableParam (EQ2_R_FREQUENCY) == frequencyOf (otherOwnRaw); }))
                << "the plug-in shows " << store.getAutomatableParam (EQ2_R_FREQUENCY) << " of the other unit's memory " << memoryName (heldFor);
            pumpMessages (1200);   // past the resend time

            EXPECT_EQ (frequencyIn (other, heldFor), otherOwnRaw)
                << "the other unit's memory " << memoryName (heldFor) << " took the write held for the first unit's";
            EXPECT_EQ (store.getAutomatableParam (EQ2_R_FREQUENCY), frequencyOf (otherOwnRaw));

            other.setActiveMemory (playing);
            EXPECT_TRUE (pumpUntil ([&] { return (int) store.getNonAutomatableParam (HARDWARE_AB) == playing
                                                  && differencesBetween (other, store).isEmpty(); }))
                << differencesBetween (other, store);
        }

        SimulatedHidSession session;
        std::unique_ptr<LumentropePluginInstance> instance;
    };
}

TEST_P (HeldWriteAcrossUnits, LandsInItsOwnUnitsMemoryAndNeverInAnotherUnits)
{
    const auto& c = GetParam();
    const auto playing = 1 - c.heldFor;
    const auto written = frequencyOf (writtenRaw);
    ASSERT_EQ (frequencyRawOf (written), writtenRaw);

    auto unit = session->addUnit (4150);
    auto other = session->addUnit (4151, false);

    // The other unit holds a value of its own in the memory the write is for, and the one both
    // play in the other memory.
    other->setMemoryByte (c.heldFor, frequencyByte, (juce::uint8) otherOwnRaw);
    other->setMemoryByte (playing, frequencyByte, (juce::uint8) playingOwnRaw);
    other->setActiveMemory (playing);

    // Attached to the only unit, on the memory the write is for.
    instance = makeInstance();
    auto& store = instance->getParams();
    ASSERT_TRUE (waitUntilRunning (*instance));
    ASSERT_TRUE (pumpUntil ([&] { return instance->getHidBridge()->isSettled(); }));
    unit->setActiveMemory (c.heldFor);
    ASSERT_TRUE (runsOn (*unit)) << differencesBetween (*unit, store);
    unit->setMemoryByte (playing, frequencyByte, (juce::uint8) playingOwnRaw);
    ASSERT_NE (frequencyIn (*unit, c.heldFor), writtenRaw);

    // The host writes; the unit loses the answers carrying it, then plays the other memory: the
    // write is held for the memory it was made for.
    unit->setTakesAnswers (false);
    unit->clearAnswers();
    auto* parameter = dynamic_cast<KvDawParameter*> (store.getHostParameter (EQ2_R_FREQUENCY));
    parameter->setValueNotifyingHost (parameter->normalisedPositionOf (written));
    ASSERT_TRUE (pumpUntil ([&] { return ! unit->getAnswers().empty(); }, 60000)) << "the write never went out";
    unit->setActiveMemory (playing);
    ASSERT_TRUE (pumpUntil ([&] { return (int) store.getNonAutomatableParam (HARDWARE_AB) == playing
                                          && store.getAutomatableParam (EQ2_R_FREQUENCY) == frequencyOf (playingOwnRaw); }));
    unit->setTakesAnswers (true);
    ASSERT_TRUE (runsOn (*unit)) << differencesBetween (*unit, store);

    switch (c.interlude)
    {
        case Interlude::connectOtherWhileAttached:
            session->plug (other);
            ASSERT_TRUE (connect (*other));
            visitHeldMemoryOn (*other, c.heldFor);
            ASSERT_TRUE (connect (*unit));
            break;

        case Interlude::disconnectThenConnect:
            session->plug (other);
            disconnect();
            ASSERT_TRUE (connect (*other));
            visitHeldMemoryOn (*other, c.heldFor);
            disconnect();
            ASSERT_TRUE (connect (*unit));
            break;

        case Interlude::otherPluggedInAndOutWhileAway:
            session->unplug (unit);
            session->plug (other);
            pumpMessages (2500);   // two reconnect ticks: the instance waits for its own unit
            EXPECT_NE (unitAttached(), other->getSerialNumber()) << "the instance took a unit it was not told to";
            session->unplug (other);
            session->plug (unit);
            break;

        case Interlude::unpluggedWhileOtherPlays:
            session->plug (other);
            ASSERT_TRUE (connect (*other));
            session->unplug (unit);
            visitHeldMemoryOn (*other, c.heldFor);
            session->plug (unit);
            ASSERT_TRUE (connect (*unit));
            break;

        case Interlude::otherUnpluggedThenConnect:
            session->plug (other);
            ASSERT_TRUE (connect (*other));
            visitHeldMemoryOn (*other, c.heldFor);
            session->unplug (other);
            ASSERT_TRUE (pumpUntil ([&] { return ! isConnected (*instance); }));
            pumpMessages (1200);   // a reconnect tick waiting for the unit that went
            ASSERT_TRUE (connect (*unit));
            break;
    }

    // Back on the unit the write was held for, playing the other memory: that one keeps what
    // it holds, the held memory has not taken anything yet.
    ASSERT_TRUE (runsOn (*unit)) << differencesBetween (*unit, store);
    pumpMessages (1200);   // past the resend time
    EXPECT_EQ (frequencyIn (*unit, playing), playingOwnRaw) << "memory " << memoryName (playing) << " took what was held for " << memoryName (c.heldFor);
    EXPECT_NE (frequencyIn (*unit, c.heldFor), writtenRaw);
    const auto playingAfterAttaching = unit->getMemoryReport (playing);

    // The memory it was made for plays again: it takes the write, and the plug-in and the host
    // show it.
    unit->setActiveMemory (c.heldFor);
    EXPECT_TRUE (pumpUntil ([&] { return frequencyIn (*unit, c.heldFor) == writtenRaw
                                          && store.getAutomatableParam (EQ2_R_FREQUENCY) == written
                                          && instance->getHidBridge()->isSettled(); }))
        << "memory " << memoryName (c.heldFor) << " holds " << frequencyIn (*unit, c.heldFor)
        << ", the plug-in shows " << store.getAutomatableParam (EQ2_R_FREQUENCY) << ", the write was " << writtenRaw;
    EXPECT_FLOAT_EQ (parameter->getPlainValue(), written);
    EXPECT_EQ (unit->getMemoryReport (playing), playingAfterAttaching);
    EXPECT_TRUE (differencesBetween (*unit, store).isEmpty()) << differencesBetween (*unit, store);

    // The other unit never took it.
    EXPECT_EQ (frequencyIn (*other, c.heldFor), otherOwnRaw);
}

INSTANTIATE_TEST_SUITE_P (Cases, HeldWriteAcrossUnits, ::testing::ValuesIn ([]
{
    std::vector<UnitsCase> cases;

    for (auto interlude : { Interlude::connectOtherWhileAttached, Interlude::disconnectThenConnect, Interlude::otherPluggedInAndOutWhileAway,
                            Interlude::unpluggedWhileOtherPlays, Interlude::otherUnpluggedThenConnect })
        for (auto heldFor : { 0, 1 })
            cases.push_back ({ heldFor, interlude });

    return cases;
}()));
