/*
 * Pins how values of the old format, normalised floats, become today's plain values such as dB, Hz
 * or a choice number. One table drives a parameterised test of the scales and their edges, a
 * second test compares two default tables through the conversion, and a third covers NaN, infinity
 * and huge values.
 */
#include "core/StateFormat.h"
#include "core/ParameterTables.h"
#include <gtest/gtest.h>
#include <limits>

namespace
{
    struct LegacyCase
    {
        const char* what;
        int index;
        float normalised;
        float plain;
    };

    // Steps come from the value times 255. HPF resonance rounds: 0.62 × 255 = 158.1 gives r = 158,
    // and 127.5 gives 128. Gain truncates instead: 127.5 becomes 127, and -0.1 gives -25.5, so -25
    // and (2 × -25 - 150) / 10 = -20 dB. EQ MODE results are positions in the choice texts, where
    // MS MODE is 1 and DUAL MONO 2, so the middle half of the old range gives 2 and the top
    // quarter gives 1.
    const LegacyCase legacyCases[] =
    {
        { "EQ MODE below a quarter is STEREO",                0,  0.1f,      0.0f },
        { "EQ MODE at a quarter is DUAL MONO",                0,  0.25f,     2.0f },
        { "EQ MODE 0.6 is DUAL MONO",                         0,  0.6f,      2.0f },
        { "EQ MODE at three quarters is MS MODE",             0,  0.75f,     1.0f },
        { "EQ MODE 0.9 is MS MODE",                           0,  0.9f,      1.0f },
        { "a switch below a half is off",                     1,  0.4f,      0.0f },
        { "a switch above a half is on",                      2,  0.6f,      1.0f },
        { "a switch at a half rounds to even",               84,  0.5f,      0.0f },
        { "AUTO Q fully on",                                 70,  1.0f,      1.0f },
        { "OUT LEVEL at 0 is the table's first step",         3,  0.0f,    -10.0f },
        { "OUT LEVEL at 1 is clamped to the last step",       4,  1.0f,     10.0f },
        { "HPF frequency at 0",                               7,  0.0f,     10.0f },
        { "HPF frequency beyond the table",                   8,  1.0f,    240.0f },
        { "HPF resonance 0.5 gives r = 128, 0 %",             9,  0.5f,      0.0f },
        { "HPF resonance 0.62 gives r = 158, 3 %",           10,  0.62f,     3.0f },
        { "HPF resonance 1.0 gives 100 %",                    9,  1.0f,    100.0f },
        { "LPF frequency at 0 is 2 kHz",                     13,  0.0f,   2000.0f },
        { "LPF frequency at 1 is 38 kHz",                    14,  1.0f,  38000.0f },
        { "EQ1 frequency at 0",                              17,  0.0f,     22.0f },
        { "EQ2 frequency at 0",                              26,  0.0f,     90.0f },
        { "EQ3 frequency at 0",                              33,  0.0f,    460.0f },
        { "EQ4 frequency at 0",                              42,  0.0f,    960.0f },
        { "gain 0.5 is truncated to step 127, +0.2 dB",      19,  0.5f,      0.2f },
        { "gain 0 is -15 dB",                                20,  0.0f,    -15.0f },
        { "gain 1 is limited to step 250, +15 dB",           27,  1.0f,     15.0f },
        { "a negative gain step continues the scale",        28, -0.1f,    -20.0f },
        { "bandwidth 0 is Q 0.1",                            21,  0.0f,      0.1f },
        { "bandwidth 0.06 is Q 1.6",                         29,  0.06f,     1.6f },
        { "bandwidth 1 is Q 10",                             46,  1.0f,     10.0f },
        { "lo boost 0.2 is 5.1",                             49,  0.2f,      5.1f },
        { "hi boost 1 is 10",                                56,  1.0f,     10.0f },
        { "lo cut below 0 is 0",                             51, -0.5f,      0.0f },
        { "hi boost bandwidth 0.2 is 5.1",                   57,  0.2f,      5.1f },
        { "lo frequency at 0",                               53,  0.0f,     20.0f },
        { "lo frequency beyond the table",                   54,  1.0f,    100.0f },
        { "hi boost frequency at 0",                         59,  0.0f,   3000.0f },
        { "hi boost frequency beyond the table",             60,  1.0f,  28000.0f },
        { "hi cut 1.0 is the last step",                     61,  1.0f,     10.0f },
        { "hi cut below step 228 is 0",                      62,  0.5f,      0.0f },
        { "hi cut frequency at 0",                           63,  0.0f,   5000.0f },
        { "hi cut frequency beyond the table",               64,  1.0f,  20000.0f },
        { "SNAPSHOT is taken unconverted",                   85,  0.4f,      0.4f },
        { "SNAPSHOT above 1 too",                            85,  7.0f,      7.0f },
        { "indices beyond the tables are unchanged",         90,  3.3f,      3.3f },
    };

    class LegacyValueConversion  : public ::testing::TestWithParam<LegacyCase> {};
}

TEST_P (LegacyValueConversion, GivesThePlainValueOfTheOldScale)
{
    // The description is printed on failure, as the index alone says little about which scale
    // broke.
    const auto& c = GetParam();
    EXPECT_FLOAT_EQ (convertLegacyValue (c.index, c.normalised), c.plain) << c.what;
}

INSTANTIATE_TEST_SUITE_P (Cases, LegacyValueConversion, ::testing::ValuesIn (legacyCases));

TEST (LegacyValueConversion, TheLegacyDefaultsOfTheFiltersAreTheirDefaults)
{
    // Ties the tables together: the old normalised default must convert to the plain default. For
    // index 3, 0.22745098 is step 58 of 255 and has to come out as 0 dB. Changing one of the two
    // defaults alone breaks this.
    for (int i : { 3, 4, 7, 8, 9, 10, 13, 14, 17, 18, 19, 20, 21, 22, 61, 62 })
        EXPECT_FLOAT_EQ (convertLegacyValue (i, defaultNormalisedValueFor (i)), defaultValueFor (i))
            << automatableParamName (i);
}

TEST (LegacyValueConversion, ValuesThatAreNoNumbersCountAsZero)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    EXPECT_FLOAT_EQ (convertLegacyValue (19, nan), -15.0f);
    // Infinity counts as 0 and gives STEREO; taken as a large number it would land in the top
    // quarter and give 1.
    EXPECT_FLOAT_EQ (convertLegacyValue (0, inf), 0.0f);
    EXPECT_FLOAT_EQ (convertLegacyValue (85, nan), 0.0f);
    EXPECT_FLOAT_EQ (convertLegacyValue (20, 1.0e30f), 15.0f);
    // Huge finite values are limited, not zeroed. The expected step -4080 is -16 × 255, which
    // keeps the result finite at -831 dB.
    EXPECT_FLOAT_EQ (convertLegacyValue (20, -1.0e30f), (2.0f * -4080.0f - 150.0f) / 10.0f);
}
