// What bridges that lost their unit held is kept per unit: a bridge lent a unit is handed what
// was held for that unit and nothing of another's, a set is dropped once a bridge of its unit
// is attached with it, and each unit has one set at most, the newest.

#include "support/HardwareLinkRig.h"
#include "hardware/HeldWritesByUnit.h"

#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    constexpr juce::int64 unitX = 4160, unitY = 4161;
    constexpr int field = EQ2_R_FREQUENCY;

    class HeldWritesByUnitTest  : public ::testing::Test
    {
    protected:
        /** A bridge lent that unit (0: none), not attached. */
        std::unique_ptr<LumentropeHidBridge> bridgeFor (juce::int64 serialNumber)
        {
            auto bridge = std::make_unique<LumentropeHidBridge> (*instance, instance->getParams());
            bridge->setUnitSerialNumber (serialNumber);
            return bridge;
        }

        /** A bridge of that unit that holds raw for that memory, and shows the other's own value. */
        std::unique_ptr<LumentropeHidBridge> holding (juce::int64 serialNumber, int memory, int raw)
        {
            auto bridge = bridgeFor (serialNumber);
            auto writes = bridge->getHeldWrites();
            writes.automatable[(size_t) field][(size_t) memory] = { raw, false };
            writes.automatableShown[(size_t) field] = 1 - memory;
            bridge->holdWrites (writes);
            return bridge;
        }

        /** What a new bridge of that unit is handed, its push going into pushedInto. */
        LumentropeHidBridge::HeldWrites handedTo (juce::int64 serialNumber, int pushedInto)
        {
            auto bridge = bridgeFor (serialNumber);
            kept.handTo (*bridge, pushedInto);
            return bridge->getHeldWrites();
        }

        static int heldRaw (const LumentropeHidBridge::HeldWrites& writes, int memory)
        {
            return writes.automatable[(size_t) field][(size_t) memory].raw;
        }

        SimulatedHidSession session;
        std::unique_ptr<LumentropePluginInstance> instance = makeInstance();
        HeldWritesByUnit kept;
    };
}

TEST_F (HeldWritesByUnitTest, ABridgeIsHandedWhatWasHeldForItsOwnUnitOnly)
{
    kept.keepFrom (*holding (unitX, 0, 40));
    kept.keepFrom (*holding (unitY, 1, 90));

    struct Case { juce::int64 unit; int pushedInto; int heldForA, heldForB; };

    for (const auto& c : { Case { unitX, 1, 40, -1 }, Case { unitY, 0, -1, 90 },
                           Case { unitX, 0, -1, -1 },           // its push goes into A, with what the store shows
                           Case { 4162, 1, -1, -1 }, Case { 0, 1, -1, -1 } })
    {
        const auto handed = handedTo (c.unit, c.pushedInto);
        EXPECT_EQ (heldRaw (handed, 0), c.heldForA) << "unit " << c.unit;
        EXPECT_EQ (heldRaw (handed, 1), c.heldForB) << "unit " << c.unit;
    }

    EXPECT_EQ (kept.getNumUnits(), 2);
}

TEST_F (HeldWritesByUnitTest, ASetIsDroppedOnceABridgeOfItsUnitIsAttachedWithIt)
{
    kept.keepFrom (*holding (unitX, 0, 40));
    auto next = bridgeFor (unitX);
    kept.handTo (*next, 1);

    EXPECT_TRUE (kept.holdsFor (unitX)) << "dropped before the bridge was attached";
    kept.attached (*next);
    EXPECT_FALSE (kept.holdsFor (unitX));
    EXPECT_EQ (heldRaw (handedTo (unitX, 1), 0), -1);

    // The bridge lost its unit before any report came: it gives back what it was handed.
    kept.keepFrom (*next);
    EXPECT_EQ (heldRaw (handedTo (unitX, 1), 0), 40);
}

TEST_F (HeldWritesByUnitTest, EachUnitKeepsOneSetTheNewestAndNoneWhenItsBridgeHeldNothing)
{
    kept.keepFrom (*holding (unitX, 0, 40));
    kept.keepFrom (*holding (unitX, 1, 90));
    EXPECT_EQ (kept.getNumUnits(), 1);
    EXPECT_EQ (heldRaw (handedTo (unitX, 0), 0), -1);
    EXPECT_EQ (heldRaw (handedTo (unitX, 0), 1), 90);

    kept.keepFrom (*bridgeFor (unitX));
    EXPECT_FALSE (kept.holdsFor (unitX));

    // A bridge lent no unit leaves nothing.
    kept.keepFrom (*holding (0, 0, 40));
    EXPECT_EQ (kept.getNumUnits(), 0);
}

TEST_F (HeldWritesByUnitTest, WhichMemoryTheStoreShowsIsForgottenOnceAnotherUnitIsAttached)
{
    kept.keepFrom (*holding (unitX, 0, 40));
    EXPECT_EQ (handedTo (unitX, 1).automatableShown[(size_t) field], 1);

    kept.attached (*bridgeFor (unitY));
    const auto handed = handedTo (unitX, 1);
    EXPECT_EQ (handed.automatableShown[(size_t) field], HidMirrorState::anyMemory);
    EXPECT_EQ (heldRaw (handed, 0), 40) << "the write itself is still the unit's";
}
