/*
 * Pins the mapping from section masks to bypass parameters, band colours and passive channels, and
 * the array message that carries a handle drag. The tests walk tables of masks with literal
 * results, so a renumbered parameter or altered colour fails here, and a failing row prints its
 * mask. The last test also builds drag messages and checks which band accepts them.
 */
#include "chart/BandIdentities.h"
#include "core/ParameterTables.h"
#include <gtest/gtest.h>

TEST (BandIdentities, BypassSwitchOfEverySectionMask)
{
    // A left bit and its right partner, 1024 times larger, may be joined and still give the left
    // switch: 1025 = 1 + 1024 gives 5, as 1 does. Bits of different sections give -1, as 1026 = 2
    // + 1024 shows. The passive bits are the exception, since several of them share one switch.
    const struct { std::vector<int> masks; int bypass; } cases[] {
        { { 1, 1025 }, 5 },
        { { 2, 2050 }, 11 },
        { { 4, 4100 }, 15 },
        { { 8, 8200 }, 23 },
        { { 16, 16400 }, 31 },
        { { 32, 32800 }, 39 },
        { { 64, 128, 192, 256, 512, 960, 65600, 131200, 196800, 262400, 524800, 984000, 320 }, 47 },
        { { 1024 }, 6 },
        { { 2048 }, 12 },
        { { 4096 }, 16 },
        { { 8192 }, 24 },
        { { 16384 }, 32 },
        { { 32768 }, 40 },
        { { 65536, 131072, 196608, 262144, 524288, 983040 }, 48 },
        { { 4194304 }, 86 },   // one past the last index: the store ignores it
        { { 0, -1, 3, 5, 1026, 2049, 65, 64 + 131072, 1 << 20, 4194305, 1048576 }, -1 },
    };

    for (const auto& c : cases)
        for (int mask : c.masks)
            EXPECT_EQ (bypassParameterForSection (mask), c.bypass) << mask;
}

TEST (BandIdentities, ColoursAndPassiveChannels)
{
    // Colour needs a single band, while the passive channel also accepts a low pair: 192 = 64 +
    // 128 gives channel 1 but colour 0.
    const struct { int mask; juce::uint32 colour; int passiveChannel; } cases[] {
        { 1, 0xffff0005, 0 },      { 1024, 0xffff0005, 0 },
        { 2, 0xff4ebeff, 0 },      { 2048, 0xff4ebeff, 0 },
        { 4, 0xffd56f0b, 0 },      { 4096, 0xffd56f0b, 0 },
        { 8, 0xffdee00c, 0 },      { 8192, 0xffdee00c, 0 },
        { 16, 0xff51ff47, 0 },     { 16384, 0xff51ff47, 0 },
        { 32, 0xff24f6b1, 0 },     { 32768, 0xff24f6b1, 0 },
        { 64, 0xffaa65f5, 1 },     { 65536, 0xffaa65f5, 2 },
        { 128, 0xffaa65f5, 1 },    { 131072, 0xffaa65f5, 2 },
        { 256, 0xffaa65f5, 1 },    { 262144, 0xffaa65f5, 2 },
        { 512, 0xffaa65f5, 1 },    { 524288, 0xffaa65f5, 2 },
        { 192, 0, 1 },             { 196608, 0, 2 },   // the shared lo frequency has no colour
        { 960, 0, 0 },             { 983040, 0, 0 },
        { 1025, 0, 0 },            { 4194304, 0, 0 },  { 0, 0, 0 },  { -1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (bandColourFor (c.mask).getARGB(), c.colour) << c.mask;
        EXPECT_EQ (passiveChannelForSection (c.mask), c.passiveChannel) << c.mask;
    }
}

TEST (BandIdentities, DragMessageLayoutPerBand)
{
    // The size counts the mask itself, so 4 means the mask and three values. Size 0 marks a mask
    // that has no drag message.
    const struct { int mask; int size; } layouts[] {
        { 4, 4 }, { 8, 4 }, { 16, 4 }, { 32, 4 }, { 32768, 4 }, { 256, 4 }, { 262144, 4 },
        { 1, 3 }, { 1024, 3 }, { 64, 3 }, { 128, 3 }, { 512, 3 }, { 524288, 3 },
        { 2, 2 }, { 2048, 2 },
        { 192, 0 }, { 960, 0 }, { 1025, 0 }, { 4194304, 0 }, { 0, 0 },
    };

    for (auto l : layouts)
        EXPECT_EQ (handleDragMessageSizeFor (l.mask), l.size) << l.mask;

    const auto eq = makeHandleDragMessage (8, 1000.0f, -3.5f, 0.7f);
    ASSERT_TRUE (eq.isArray());
    ASSERT_EQ (eq.size(), 4);
    EXPECT_TRUE (eq[0].isInt());
    EXPECT_TRUE (eq[1].isDouble() && eq[2].isDouble() && eq[3].isDouble());
    EXPECT_EQ ((double) eq[3], (double) 0.7f);   // the float widened, not re-rounded
    EXPECT_EQ (makeHandleDragMessage (64, 60.0f, 5.0f).size(), 3);
    EXPECT_EQ (makeHandleDragMessage (2, 12000.0f).size(), 2);

    // Receivers act only on a message of their band and its size.
    EXPECT_TRUE (isHandleDragMessageFor (eq, 8));
    EXPECT_FALSE (isHandleDragMessageFor (eq, 16));
    EXPECT_FALSE (isHandleDragMessageFor (eq, 8192));
    // Three elements are one too few for band 8, and below, four are one too many for band 1.
    EXPECT_FALSE (isHandleDragMessageFor (makeHandleDragMessage (8, 1000.0f, 3.0f), 8));
    EXPECT_FALSE (isHandleDragMessageFor (makeHandleDragMessage (1, 100.0f, 0.0f, 1.0f), 1));
    EXPECT_TRUE (isHandleDragMessageFor (makeHandleDragMessage (1, 100.0f, 0.0f), 1));
    EXPECT_FALSE (isHandleDragMessageFor (juce::var (8), 8));
    // The text "8" is refused although it would convert to the number 8.
    EXPECT_FALSE (isHandleDragMessageFor (juce::Array<juce::var> { "8", 1.0, 2.0, 3.0 }, 8));
}
