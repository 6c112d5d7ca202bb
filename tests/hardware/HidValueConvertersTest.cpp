#include "hardware/HidValueConverters.h"
#include "hardware/HidReport.h"
#include "hardware/HidReportLayout.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    int toHardware (int index, float value)     { return HidValueConverters::makeAutomatableToHardware (index) (value); }
    float fromHardware (int index, int raw)     { return HidValueConverters::makeAutomatableFromHardware (index) (raw); }

    struct EncodeCase { int index; float value; int raw; };
    struct DecodeCase { int index; int raw; float value; };
}

TEST (HidValueConverters, ValuesSnapToTheNearestStepOnTheWayOut)
{
    const EncodeCase cases[] =
    {
        { EQ1_L_GAIN,         0.0f,    125 },
        { EQ1_L_GAIN,         10.1f,   226 },  // between the 0.2 dB steps +10.0 and +10.2: the higher one
        { PUL_L_HI_CUT,       0.3f,    229 },
        { PUL_L_HI_CUT,       0.4f,    229 },
        { PUL_L_LO_BOOST,     10.0f,   100 },
        { PUL_L_LO_BOOST,     12.0f,   100 },
        { HPF_L_RESONANCE,    100.0f,  255 },
        { EQ_MODE,            1.0f,    2 },
        { EQ_MODE,            2.0f,    1 },
        { EQ_MODE,            0.0f,    0 },
        { EQ_MODE,            7.0f,    1 },    // kept to the modes' range: DUAL
        { EQ_MODE,            -3.0f,   0 },
        { HPF_L_FREQUENCY,    11.0f,   1 },    // halfway between 10 and 12: up
        { EQ4_R_FREQUENCY,    23064.0f, 254 },
        { EQ4_R_FREQUENCY,    30000.0f, 255 },
        { LPF_R_FREQUENCY,    22000.0f, 20 },  // 22 kHz lies between 21 and 23: up
        { OUT_LEVEL_L,        -10.0f,  0 },
        { OUT_LEVEL_R,        0.05f,   58 },
        { PUL_R_HI_CUT,       -1.0f,   228 },
        { PUL_R_HI_CUT,       11.0f,   255 },
        { ENGAGE_R,           0.4f,    0 },
        { ENGAGE_R,           0.6f,    0x10 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (toHardware (c.index, c.value), c.raw) << automatableParamName (c.index) << " " << c.value;
}

TEST (HidValueConverters, StepsComeBackAsPlainValues)
{
    const DecodeCase cases[] =
    {
        { PUL_L_HI_CUT,       229, 0.4f },
        { PUL_L_HI_CUT,       255, 10.0f },
        { PUL_L_HI_CUT,       200, 0.0f },
        { HPF_R_RESONANCE,    155, 0.0f },
        { EQ_MODE,            2,   1.0f },
        { EQ_MODE,            1,   2.0f },
        { OUT_LEVEL_L,        58,  0.0f },
        { OUT_LEVEL_L,        0,   -10.0f },
        { OUT_LEVEL_L,        158, 10.0f },
        { OUT_LEVEL_R,        300, 10.0f },
        { OUT_LEVEL_R,        -5,  -10.0f },
        { EQ4_L_FREQUENCY,    255, 23064.0f },
        { PUL_L_LO_BOOST,     120, 10.0f },
        { PUL_L_LO_BOOST,     -3,  0.0f },
        { LPF_L_FREQUENCY,    19,  21000.0f },
        { LPF_L_FREQUENCY,    20,  23000.0f },
        { SNAPSHOT,           7,   -1.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (fromHardware (c.index, c.raw), c.value) << automatableParamName (c.index) << " " << c.raw;
}

TEST (HidValueConverters, TheSnapshotHasNoField)
{
    EXPECT_EQ (toHardware (SNAPSHOT, 5.0f), -1);

    HidReport report;
    report.bytes.fill (0xa5);
    const auto before = report;
    HidValueConverters::makeAutomatableWriter (SNAPSHOT) (report.data(), 3);
    EXPECT_EQ (report, before);
}

TEST (HidValueConverters, ALevelWordBecomesADoubleInDecibels)
{
    const auto value = HidValueConverters::makeNonAutomatableFromHardware (IN_LVL_RMS_L) (0xff9c);
    EXPECT_TRUE (value.isDouble());
    EXPECT_EQ ((double) value, -10.0);
}

TEST (HidValueConverters, UnitSettingsFollowTheFrameworksVarConversions)
{
    auto to = [] (int index, const juce::var& v) { return HidValueConverters::makeNonAutomatableToHardware (index) (v); };

    EXPECT_EQ (to (CHANNEL_FOCUS, juce::var (1.9)), 1);      // truncated
    EXPECT_EQ (to (GRAPH_SCALE, juce::var (0.5)), 0);
    EXPECT_EQ (to (HARDWARE_AB, juce::var (0.5)), 1);        // a non-zero double is true
    EXPECT_EQ (to (SELECTED_CHANNEL, juce::var (false)), 0);
    EXPECT_EQ (to (LINKED_ENGAGE, juce::var (true)), 4);
    EXPECT_EQ (to (SCALE_FACTOR, juce::var (1.0)), -1);       // not a unit setting

    EXPECT_TRUE (HidValueConverters::makeNonAutomatableFromHardware (SCALE_FACTOR) (3).equalsWithSameType (juce::var (-1)));

    // CHANNEL FOCUS goes out as 1 when positive, else 0.
    HidReport status;
    HidValueConverters::makeNonAutomatableWriter (CHANNEL_FOCUS) (status.data(), -4);
    EXPECT_EQ (status[61], 0);
    HidValueConverters::makeNonAutomatableWriter (CHANNEL_FOCUS) (status.data(), 7);
    EXPECT_EQ (status[61], 1);
}

TEST (HidValueConverters, OutOfRangeInputNeverReachesBeyondItsField)
{
    // A resonance above 100 % stays at the field's top instead of wrapping to a low byte.
    EXPECT_EQ (toHardware (HPF_L_RESONANCE, 150.0f), 255);
    EXPECT_EQ (toHardware (HPF_L_RESONANCE, -20.0f), 155);

    // An odd mode step fills only the two mode bits.
    HidReport memory;
    memory[1] = 0x80;
    HidValueConverters::makeAutomatableWriter (EQ_MODE) (memory.data(), 7);
    EXPECT_EQ (memory[1], 0x83);

    // A stray step handed to a one-bit writer touches only its bit.
    memory[3] = 0x00;
    HidValueConverters::makeAutomatableWriter (ENGAGE_L) (memory.data(), 0xff);
    EXPECT_EQ (memory[3], 0x10);

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (int index = 0; index < numAutomatableParams; ++index)
    {
        for (auto value : { nan, inf, -inf, 1.0e30f, -1.0e30f })
        {
            const auto raw = toHardware (index, value);
            const auto field = HidReportLayout::automatableField (index);

            if (! field.exists())
                EXPECT_EQ (raw, -1);
            else if (field.isBitField())
                EXPECT_EQ (raw & ~field.mask, 0) << index;
            else
                EXPECT_TRUE (juce::isPositiveAndBelow (raw, 256)) << index << " " << raw;
        }

        // Writers given no report do nothing.
        HidValueConverters::makeAutomatableWriter (index) (nullptr, 1);
    }
}

TEST (HidValueConverters, EveryStepOfEveryByteFieldRoundTrips)
{
    // Whatever the unit reports, the value it stands for goes back out as the same step,
    // except where two steps stand for one value (the last two EQ4 frequencies, hi cut).
    for (int index = 0; index < numAutomatableParams; ++index)
    {
        const auto field = HidReportLayout::automatableField (index);
        if (! field.exists() || field.isBitField())
            continue;

        const auto from = HidValueConverters::makeAutomatableFromHardware (index);
        const auto to = HidValueConverters::makeAutomatableToHardware (index);
        const auto range = parameterRangeFor (index, false);

        for (int raw = 0; raw < 256; ++raw)
        {
            // Bytes the unit never sends for this control stand for no value of its range.
            if (from (raw) < range.start || from (raw) > range.end)
                continue;

            const auto back = to (from (raw));
            EXPECT_FLOAT_EQ (from (back), from (raw)) << automatableParamName (index) << " raw " << raw;
        }
    }
}
