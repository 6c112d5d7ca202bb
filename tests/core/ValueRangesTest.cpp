/*
 * Pins down how automatable parameter indices convert between 0..1 positions, plain values and
 * display texts, and which section bits each index maps to. Most range tests are driven by the one
 * shared list, tableRanges: they ask parameterRangeFor for a stepped or a continuous range and
 * compare its conversions with the raw table entries times the row's scale. Stepped ranges must
 * land on table entries, while continuous ones interpolate between neighbours. The text tests
 * start from plain values, except the host ones, which start from a position and so run through
 * the stepped range first. Expected results are written out by hand, and sets of visited indices
 * prove that no parameter was left out.
 */
#include <gtest/gtest.h>

#include "core/KvParamsManager.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "hardware/steps/HardwareStepTables.h"

#include <cmath>
#include <set>
#include <vector>

namespace
{
    // Every automatable index that steps through one of the unit's tables.
    struct TableRangeCase
    {
        // The indices in one row share a table, so tests that examine only the table's shape use
        // the first of them.
        std::vector<int> indices;
        const int* table;
        int size;
        // Plain value per raw table unit: an entry of 21 tenths times 0.1 is 2.1 dB, and an entry
        // of 38 kHz times 1000 is 38000 Hz.
        double scale;
        // Both ends are in plain units, after scaling, not in raw table units.
        double start, end;
    };

    // The size must equal the entry count of the table, because the tests index the raw pointer up
    // to size - 1 and derive positions as i / (size - 1). A wrong size would read past the table
    // or shift the expected positions.
    const std::vector<TableRangeCase> tableRanges =
    {
        { { 3, 4 },                             outputLevelStepsTenthDb,     159, 0.1,    -10.0, 10.0 },
        { { 7, 8 },                             hpfFrequencySteps,           39,  1.0,    10.0, 240.0 },
        { { 13, 14 },                           lpfFrequencyStepsKHz,        31,  1000.0, 2000.0, 38000.0 },
        { { 17, 18 },                           eq1FrequencySteps,           256, 1.0,    22.0, 475.0 },
        { { 25, 26 },                           eq2FrequencySteps,           256, 1.0,    90.0, 2000.0 },
        { { 33, 34 },                           eq3FrequencySteps,           256, 1.0,    460.0, 10584.0 },
        { { 41, 42 },                           eq4FrequencySteps,           256, 1.0,    960.0, 23064.0 },
        { { 19, 20, 27, 28, 35, 36, 43, 44 },   eqGainStepsTenthDb,          251, 0.1,    -15.0, 15.0 },
        { { 21, 22, 29, 30, 37, 38, 45, 46 },   eqQStepsTenths,              31,  0.1,    0.1, 10.0 },
        { { 49, 50, 51, 52, 55, 56 },           passiveAmountStepsTenths,    101, 0.1,    0.0, 10.0 },
        { { 57, 58 },                           hiBoostBandwidthStepsTenths, 101, 0.1,    0.0, 10.0 },
        { { 53, 54 },                           loFrequencySteps,            4,   1.0,    20.0, 100.0 },
        { { 59, 60 },                           hiBoostFrequencySteps,       10,  1.0,    3000.0, 28000.0 },
        { { 61, 62 },                           hiCutAmountStepsTenths,      28,  0.1,    0.0, 10.0 },
        { { 63, 64 },                           hiCutFrequencySteps,         3,   1.0,    5000.0, 20000.0 },
    };

    // The first entry holding the same value: where a value converts back to.
    int firstEqualEntry (const int* table, int i)
    {
        // Relies on equal entries being neighbours. The last two entries of the EQ4 table are both
        // 23064, so entry 255 gives 254; an entry without an equal predecessor gives itself.
        while (i > 0 && table[i - 1] == table[i])
            --i;
        return i;
    }
}

TEST (ValueRanges, EveryIndexHasItsPlainRange)
{
    // Filled by the first loop, then used by the second to skip these indices and by the last
    // check to count them.
    std::set<int> tableBacked;

    for (const auto& c : tableRanges)
    {
        for (auto index : c.indices)
        {
            SCOPED_TRACE (automatableParamName (index));
            tableBacked.insert (index);

            for (auto continuous : { false, true })
            {
                const auto range = parameterRangeFor (index, continuous);
                // The ends are compared with a tolerance because a raw entry times 0.1 need not
                // equal the decimal literal in the row exactly.
                EXPECT_NEAR (range.start, c.start, 1.0e-9);
                EXPECT_NEAR (range.end, c.end, 1.0e-9);
                // The interval stays 0 for stepped ranges too: their steps are uneven, so the
                // snapping comes from the range's own conversions and not from a fixed interval.
                EXPECT_EQ (range.interval, 0.0);
            }
        }
    }

    // Exceptions among the ranges without a table: index 0 takes the whole numbers 0 to 2, and 9
    // and 10 take whole numbers up to 100. The rest are expected to be 0..1 with no interval.
    struct PlainCase { int index; double end, interval; };
    const PlainCase plain[] = { { 0, 2.0, 1.0 }, { 9, 100.0, 1.0 }, { 10, 100.0, 1.0 } };

    // Starts at -1 and ends at numAutomatableParams itself, so one invalid index on either side is
    // checked to get the plain 0..1 range.
    for (int index = -1; index <= numAutomatableParams; ++index)
    {
        if (tableBacked.count (index) != 0)
            continue;

        auto end = 1.0, interval = 0.0;

        for (const auto& p : plain)
            if (p.index == index)
                end = p.end, interval = p.interval;

        for (auto continuous : { false, true })
        {
            const auto range = parameterRangeFor (index, continuous);
            EXPECT_EQ (range.start, 0.0) << index;
            EXPECT_EQ (range.end, end) << index;
            EXPECT_EQ (range.interval, interval) << index;
            EXPECT_EQ (range.skew, 1.0) << index;
        }
    }

    // An index missing from the list, or entered twice in place of another, makes this count fall
    // short.
    EXPECT_EQ (tableBacked.size(), 46u);
}

TEST (ValueRanges, SteppedRangesRoundTripEveryEntry)
{
    for (const auto& c : tableRanges)
    {
        for (auto index : c.indices)
        {
            SCOPED_TRACE (automatableParamName (index));
            const auto range = parameterRangeFor (index, false);
            // The entries divide 0..1 into size - 1 equal steps: 159 output levels make 158 steps,
            // so entry 79 sits at 0.5.
            const auto last = c.size - 1;

            for (int i = 0; i < c.size; ++i)
            {
                const auto position = (double) i / last;
                const auto value = range.convertFrom0to1 (position);

                // Exact equality is intended: a stepped range has to return the very double that
                // the entry times the scale gives, so that snapping it again changes nothing.
                ASSERT_EQ (value, c.table[i] * c.scale) << "entry " << i;
                ASSERT_EQ (range.snapToLegalValue (value), value) << "entry " << i;
                // Where entries repeat, converting back gives the position of the first of them,
                // so the position may differ from the one the loop started with while the value
                // stays the same.
                ASSERT_EQ (range.convertTo0to1 (value), (double) firstEqualEntry (c.table, i) / last) << "entry " << i;

                // The unit's converter multiplies the position back up in single precision.
                ASSERT_EQ (juce::roundToInt ((float) range.convertTo0to1 (value) * (float) last), firstEqualEntry (c.table, i));
            }
        }
    }
}

TEST (ValueRanges, SteppedRangesSnapBetweenEntriesToTheNearest)
{
    for (const auto& c : tableRanges)
    {
        const auto range = parameterRangeFor (c.indices.front(), false);

        for (int i = 0; i + 1 < c.size; ++i)
        {
            const auto lo = c.table[i] * c.scale, hi = c.table[i + 1] * c.scale;
            // Fractions of 0.3 and 0.7 keep clear of the midpoint, where the result would depend
            // on how ties are broken.
            const auto nearLo = lo + (hi - lo) * 0.3, nearHi = lo + (hi - lo) * 0.7;

            // Values that fall between two raw units snap by their nearest raw unit.
            if (c.table[i + 1] - c.table[i] >= 4)
            {
                // A gap of 4 raw units is wide enough for the rounding not to matter: 1.2 units
                // above the lower entry rounds to 1, still nearer to it, and 2.8 rounds to 3,
                // nearer to the upper one. With a gap of 2, 0.6 would round to 1 and become a tie.
                EXPECT_EQ (range.snapToLegalValue (nearLo), lo) << c.indices.front() << " entry " << i;
                EXPECT_EQ (range.snapToLegalValue (nearHi), hi) << c.indices.front() << " entry " << i;
            }

            // Positions between two steps land on the nearer one.
            const auto last = c.size - 1;
            // Positions are rounded to the nearest entry number, whatever the gap between the
            // values, so this holds for narrow gaps as well.
            EXPECT_EQ (range.convertFrom0to1 ((i + 0.3) / last), lo);
            EXPECT_EQ (range.convertFrom0to1 ((i + 0.7) / last), hi);
        }

        // Values far outside the table must clamp to its first and last entries.
        EXPECT_EQ (range.snapToLegalValue (c.start - 1000.0), c.table[0] * c.scale);
        EXPECT_EQ (range.snapToLegalValue (c.end + 1000.0), c.table[c.size - 1] * c.scale);
        EXPECT_EQ (range.convertTo0to1 (c.start - 1000.0), 0.0);
        // Clamping at the top still follows the rule of the first equal entry, so a table that
        // ends in a repeated value gives a position just below 1: 254 / 255 for EQ4.
        EXPECT_EQ (range.convertTo0to1 (c.end + 1000.0), firstEqualEntry (c.table, c.size - 1) / (double) (c.size - 1));
    }
}

TEST (ValueRanges, SteppedEdgeCases)
{
    const auto outLevel = parameterRangeFor (OUT_LEVEL_L, false);
    EXPECT_DOUBLE_EQ (outLevel.convertFrom0to1 (0.5), 2.1);        // entry 79
    // 0 dB is entry 58 of 158 steps, about 0.367, although the range is symmetrical around it: the
    // table's steps are uneven.
    EXPECT_EQ (outLevel.convertTo0to1 (0.0), 58.0 / 158.0);

    const auto gain = makeEqGainRange (0.1, false);
    // 0.26 dB is 2.6 tenths, which rounds to 3 tenths, an entry of the table.
    EXPECT_DOUBLE_EQ (gain.snapToLegalValue (0.26), 0.3);
    EXPECT_DOUBLE_EQ (gain.snapToLegalValue (20.0), 15.0);
    EXPECT_DOUBLE_EQ (gain.convertFrom0to1 (1.0), 15.0);
    // The table has no -101, and -102 and -100 are equally far away.
    EXPECT_DOUBLE_EQ (gain.snapToLegalValue (-10.1), -10.0);        // -101 tenths: a tie, which goes up
    EXPECT_DOUBLE_EQ (gain.snapToLegalValue (0.25), 0.2);           // 2.5 tenths: the even neighbour

    // 5.0 is not an entry of this table either; 51 tenths is the nearest.
    EXPECT_DOUBLE_EQ (parameterRangeFor (PUL_L_HI_CUT, false).snapToLegalValue (5.0), 5.1);   // entry 14

    // The framework clamps positions; the tables are never read outside.
    EXPECT_EQ (gain.convertFrom0to1 (-3.0), -15.0);
    EXPECT_EQ (gain.convertFrom0to1 (7.0), 15.0);
}

TEST (ValueRanges, NaNNeverReachesATable)
{
    // NaN compares false with every number, so a clamp built from comparisons can let it through,
    // and no table index can be made from it. The checks only demand a result that is a number,
    // not a particular one.
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    for (const auto& c : tableRanges)
    {
        for (auto continuous : { false, true })
        {
            const auto range = parameterRangeFor (c.indices.front(), continuous);
            EXPECT_FALSE (std::isnan (range.snapToLegalValue (nan)));
            EXPECT_FALSE (std::isnan (range.convertTo0to1 (nan)));
            EXPECT_FALSE (std::isnan (range.convertFrom0to1 (nan)));
            // 1.0e300 is finite as a double but beyond the range of a float, so arithmetic in
            // single precision could turn it into infinity and then into NaN.
            EXPECT_FALSE (std::isnan (range.convertTo0to1 (1.0e300)));
        }
    }
}

TEST (ValueRanges, ContinuousEdgeCases)
{
    const auto gain = makeEqGainRange (0.1, true);
    // Position 0.5 is entry 125 of 250 steps, which holds 0 dB.
    EXPECT_EQ (gain.convertFrom0to1 (0.5), 0.0);
    // 0.25 dB lies halfway between entries 127 and 128, hence 127.5. The comparison is made as
    // float, allowing a few units in the last place.
    EXPECT_FLOAT_EQ ((float) gain.convertTo0to1 (0.25), 127.5f / 250.0f);
    // A continuous range leaves a value within its ends as it is, where the stepped one would move
    // 0.26 to 0.3; it still clamps at the ends.
    EXPECT_EQ (gain.snapToLegalValue (0.26), 0.26);
    EXPECT_EQ (gain.snapToLegalValue (20.0), 15.0);

    // Halfway between entries 127 (0.2 dB) and 128 (0.3 dB).
    EXPECT_NEAR (gain.convertFrom0to1 (127.5 / 250.0), 0.25, 1.0e-6);
}

TEST (ValueRanges, ContinuousRangesPassThroughEveryEntry)
{
    for (const auto& c : tableRanges)
    {
        const auto range = parameterRangeFor (c.indices.front(), true);
        const auto last = c.size - 1;

        for (int i = 0; i < c.size; ++i)
        {
            const auto value = range.convertFrom0to1 ((double) i / last);
            // The expected entry is narrowed to float and widened again, because the continuous
            // range gives entries in single precision. Comparing with the unrounded double would
            // miss by more than the tolerance for many tenths.
            const auto entry = (double) (float) (c.table[i] * c.scale);
            // The relative part of the tolerance suits large frequencies; the small absolute part
            // keeps it above zero for entries that are 0.
            EXPECT_NEAR (value, entry, std::abs (entry) * 1.0e-9 + 1.0e-12) << c.indices.front() << " entry " << i;

            const auto position = range.convertTo0to1 (value);
            // The values are compared, not the positions: where two entries are equal, a whole
            // stretch of positions gives one value, and any of them is a valid way back.
            EXPECT_NEAR (range.convertFrom0to1 (position), value, std::abs (value) * 1.0e-6 + 1.0e-6);
        }
    }
}

TEST (ValueRanges, ContinuousRangesAreMonotonicAndFinite)
{
    // With 255 steps in the largest tables, this gives about 78 samples between two neighbouring
    // entries, so the stretches between entries are tested and not just the entries.
    constexpr int steps = 20000;

    for (const auto& c : tableRanges)
    {
        SCOPED_TRACE (automatableParamName (c.indices.front()));
        const auto range = parameterRangeFor (c.indices.front(), true);
        // Minus infinity lets the first sample pass the comparison whatever the range's start is.
        auto previousValue = -std::numeric_limits<double>::infinity();
        auto previousPosition = 0.0;

        for (int s = 0; s <= steps; ++s)
        {
            const auto p = (double) s / steps;
            const auto value = range.convertFrom0to1 (p);

            ASSERT_TRUE (std::isfinite (value)) << p;
            // Equal neighbours are allowed, since repeated entries make flat stretches.
            ASSERT_GE (value, previousValue) << p;
            ASSERT_GE (value, (float) c.start - 1.0e-3);
            ASSERT_LE (value, (float) c.end + 1.0e-3);
            previousValue = value;

            // Along the values the positions grow too, and convert back to the same value.
            const auto position = range.convertTo0to1 (value);
            ASSERT_TRUE (std::isfinite (position)) << p;
            ASSERT_GE (position, 0.0);
            ASSERT_LE (position, 1.0);
            // The small allowance absorbs single precision rounding in the way back; a real step
            // backwards would exceed it.
            ASSERT_GE (position, previousPosition - 1.0e-6) << p;
            ASSERT_NEAR (range.convertFrom0to1 (position), value, std::abs (value) * 2.0e-6 + 1.0e-5) << p;
            previousPosition = position;
        }
    }
}

TEST (ValueRanges, TheTopOfTheEq4TableConvertsBackToItself)
{
    for (auto continuous : { false, true })
    {
        const auto range = parameterRangeFor (EQ4_L_FREQUENCY, continuous);
        // The last two entries are both 23064, so the final stretch has no height. Interpolating
        // backwards across it would divide zero by zero, which is why the position is first
        // checked to be finite.
        const auto position = range.convertTo0to1 (23064.0);

        ASSERT_TRUE (std::isfinite (position));
        // Any position from entry 254 to entry 255 stands for the same value, so the test accepts
        // the whole stretch instead of one point.
        EXPECT_GE (position, 254.0 / 255.0);
        EXPECT_LE (position, 1.0);
        EXPECT_EQ (range.convertFrom0to1 (position), 23064.0);
        EXPECT_EQ (range.convertFrom0to1 (1.0), 23064.0);
        EXPECT_EQ (range.convertFrom0to1 ((254.0 + 0.5) / 255.0), 23064.0);
    }
}

TEST (ValueRanges, NarrowedRangesClampToTheirNewEnds)
{
    // The gain lock narrows a range's start and end; conversions respect them.
    for (auto continuous : { false, true })
    {
        // The ends are changed after the range has been built, so the conversions have to use the
        // ends of the range they are called on and not those of the table.
        auto range = makeEqGainRange (0.1, continuous);
        range.start = -5.0;
        range.end = 12.0;

        EXPECT_EQ (range.snapToLegalValue (-9.0), -5.0);
        EXPECT_EQ (range.snapToLegalValue (14.0), 12.0);
        // Narrowing limits the values but does not stretch the positions: 14 dB clamps to 12 dB,
        // and 12 dB keeps the position it has in the full range, below 1.
        EXPECT_NEAR (range.convertTo0to1 (14.0), makeEqGainRange (0.1, continuous).convertTo0to1 (12.0), 1.0e-7);
    }
}

TEST (ValueRanges, GivenTableFactoriesUseTheTableAndScale)
{
    const auto q = makeStepTable31Range (eqQStepsTenths, 0.1, false);
    EXPECT_DOUBLE_EQ (q.start, 0.1);
    EXPECT_DOUBLE_EQ (q.end, 10.0);
    // 3.0 is 30 tenths, which the table does not hold; 28 is the nearest entry.
    EXPECT_DOUBLE_EQ (q.snapToLegalValue (3.0), 2.8);

    const auto lpf = makeStepTable31Range (lpfFrequencyStepsKHz, 1000.0, false);
    // The scale works in both directions: 22400 Hz is divided down to kHz to find the entry, and
    // 23 is multiplied back up to 23000 Hz.
    EXPECT_EQ (lpf.snapToLegalValue (22400.0), 23000.0);
    EXPECT_EQ (lpf.convertFrom0to1 (1.0), 38000.0);

    const auto eq2 = makeStepTable256Range (eq2FrequencySteps, 1.0, true);
    EXPECT_EQ (eq2.convertFrom0to1 (0.0), 90.0);
    EXPECT_EQ (eq2.convertFrom0to1 (1.0), 2000.0);

    const auto amount = makeStepTable101Range (passiveAmountStepsTenths, 0.1, false);
    // 4.44 is 44.4 tenths, which rounds to entry 44.
    EXPECT_DOUBLE_EQ (amount.snapToLegalValue (4.44), 4.4);

    // No table: a plain 0..1 range rather than a read through a null pointer.
    const auto none = makeStepTable256Range (nullptr, 1.0, false);
    EXPECT_EQ (none.start, 0.0);
    EXPECT_EQ (none.end, 1.0);
    EXPECT_EQ (none.convertFrom0to1 (0.5), 0.5);
}

//==============================================================================
TEST (ValueTexts, EveryRowOfTheDisplayTable)
{
    struct Example { float value; const char* text; };
    struct Row { std::vector<int> indices; std::vector<Example> examples; };

    // The examples sit where formatting rules change. Halves round to the even neighbour: 12.5
    // shows 12 and 13.5 shows 14, and mode 0.5 is STEREO while 1.5 is DUAL MONO. Switches count as
    // on only above 0.5. Texts with two decimals of kHz are cut off, not rounded, so 2018 Hz shows
    // 2.01. Negative zero shows no sign. Q becomes SHARP above 8.5, whereas the bandwidth row runs
    // the other way, from SHARP at 0 to BROAD at 10. Modes outside 0..2 fall back to STEREO, and
    // invalid indices to a plain number with two decimals.
    const std::vector<Row> rows =
    {
        { { 0 }, { { 0.0f, "STEREO" }, { 1.0f, "MS MODE" }, { 2.0f, "DUAL MONO" }, { 0.5f, "STEREO" },
                   { 1.5f, "DUAL MONO" }, { 0.6f, "MS MODE" }, { 3.0f, "STEREO" }, { -1.0f, "STEREO" } } },
        { { 1, 2 }, { { 1.0f, "ENGAGED" }, { 0.0f, "OFF" }, { 0.5f, "OFF" }, { 0.51f, "ENGAGED" } } },
        { { 3, 4, 19, 20, 27, 28, 35, 36, 43, 44 },
                 { { 0.0f, "0.0 dB" }, { -0.0f, "0.0 dB" }, { 2.1f, "+2.1 dB" }, { -10.0f, "-10.0 dB" },
                   { 15.0f, "+15.0 dB" }, { -0.3f, "-0.3 dB" } } },
        { { 7, 8, 17, 18, 25, 26, 53, 54 }, { { 10.0f, "10 Hz" }, { 132.0f, "132 Hz" }, { 12.5f, "12 Hz" }, { 13.5f, "14 Hz" } } },
        { { 9, 10 }, { { 0.0f, "0 %" }, { 50.0f, "50 %" }, { 100.0f, "100 %" } } },
        { { 13, 14 }, { { 38000.0f, "38 kHz" }, { 2000.0f, "2 kHz" }, { 2500.0f, "2 kHz" }, { 3500.0f, "4 kHz" } } },
        { { 33, 34, 41, 42 }, { { 2018.0f, "2.01 kHz" }, { 10584.0f, "10.58 kHz" }, { 460.0f, "0.46 kHz" },
                                { 23064.0f, "23.06 kHz" }, { 7026.0f, "7.02 kHz" } } },
        { { 59, 60, 63, 64 }, { { 3000.0f, "3 kHz" }, { 28000.0f, "28 kHz" }, { 12000.0f, "12 kHz" }, { 3400.0f, "3 kHz" } } },
        { { 21, 22, 29, 30, 37, 38, 45, 46 }, { { 0.1f, "WIDE" }, { 10.0f, "SHARP" }, { 1.6f, "Q = 1.6" },
                                               { 8.5f, "Q = 8.5" }, { 0.2f, "Q = 0.2" }, { 8.6f, "SHARP" } } },
        { { 49, 50, 51, 52, 55, 56, 61, 62 }, { { 0.0f, "0.0" }, { 5.1f, "5.1" }, { 10.0f, "10.0" } } },
        { { 57, 58 }, { { 0.0f, "SHARP" }, { 10.0f, "BROAD" }, { 5.0f, "5.0" }, { 0.1f, "0.1" }, { 9.9f, "9.9" } } },
        { { 65, 66 }, { { 1.0f, "24db/oct" }, { 0.0f, "12db/oct" } } },
        { { 67, 68 }, { { 1.0f, "RESONANT" }, { 0.0f, "NORMAL" } } },
        { { 69, 74, 77, 80 }, { { 1.0f, "LOCKED" }, { 0.0f, "UNLOCKED" } } },
        { { 70, 71, 75, 76, 78, 79, 81, 82 }, { { 1.0f, "ON" }, { 0.0f, "OFF" } } },
        { { 72, 73, 83, 84 }, { { 1.0f, "SHELF" }, { 0.0f, "PEAK" } } },
        { { 5, 6, 11, 12, 15, 16, 23, 24, 31, 32, 39, 40, 47, 48 }, { { 1.0f, "BYPASSED" }, { 0.0f, "ON" }, { 0.7f, "BYPASSED" } } },
        { { 85, 86, 200, -1 }, { { 3.0f, "3.00" }, { 1.5f, "1.50" }, { 0.125f, "0.12" } } },
    };

    std::set<int> covered;

    for (const auto& row : rows)
    {
        for (auto index : row.indices)
        {
            covered.insert (index);
            const auto text = parameterTextFunctionFor (index);
            // Stops the test here, since the loop below calls the function. Invalid indices must
            // get a usable function too.
            ASSERT_TRUE (text != nullptr);

            for (const auto& e : row.examples)
                EXPECT_EQ (text (e.value), e.text) << "index " << index << ", value " << e.value;
        }
    }

    // Ties the rows to the parameter list: a parameter added without a row here fails the test.
    for (int index = 0; index < numAutomatableParams; ++index)
        EXPECT_EQ (covered.count (index), 1u) << index;
}

TEST (ValueTexts, FineUnitTextsOfThePassiveFrequencies)
{
    for (int index : { 53, 54 })
    {
        const auto text = parameterUnitTextFunctionFor (index);
        ASSERT_TRUE (text != nullptr);
        // The second argument asks for the fine text, with one decimal. Without it the text
        // matches the coarse one, so 3400 Hz reads 3.4 kHz or 3 kHz.
        EXPECT_EQ (text (30.0f, true), "30.0 Hz");
        EXPECT_EQ (text (30.0f, false), "30 Hz");
    }

    for (int index : { 59, 60, 63, 64 })
    {
        const auto text = parameterUnitTextFunctionFor (index);
        ASSERT_TRUE (text != nullptr);
        EXPECT_EQ (text (3000.0f, true), "3.0 kHz");
        EXPECT_EQ (text (16000.0f, true), "16.0 kHz");
        EXPECT_EQ (text (3400.0f, true), "3.4 kHz");
        EXPECT_EQ (text (3400.0f, false), "3 kHz");
    }

    for (int index = -1; index <= numAutomatableParams; ++index)
    {
        if (! juce::Array<int> { 53, 54, 59, 60, 63, 64 }.contains (index))
        {
            // Null tells the caller that the index has no fine text; the loop includes one invalid
            // index at either end.
            EXPECT_TRUE (parameterUnitTextFunctionFor (index) == nullptr) << index;
        }
    }
}

TEST (ValueTexts, HostTextsGoThroughTheSteppedRange)
{
    KvParamsManager store (nullptr);

    // The argument is a position, not a plain value: 0 becomes the first table entry, 22, before
    // it is formatted.
    EXPECT_EQ (hostParameterTextFunctionFor (store, EQ1_L_FREQUENCY) (0.0f), "22 Hz");
    EXPECT_EQ (hostParameterTextFunctionFor (store, EQ3_L_FREQUENCY) (1.0f), "10.58 kHz");
    EXPECT_EQ (hostParameterTextFunctionFor (store, OUT_LEVEL_R) (0.5f), "+2.1 dB");
    // The position of entry 58 loses precision as a float, yet it must still round to that entry
    // and show exactly 0 dB.
    EXPECT_EQ (hostParameterTextFunctionFor (store, OUT_LEVEL_R) ((float) (58.0 / 158.0)), "0.0 dB");
    EXPECT_EQ (hostParameterTextFunctionFor (store, EQ2_R_GAIN) (0.5f), "0.0 dB");
    EXPECT_EQ (hostParameterTextFunctionFor (store, EQ2_R_GAIN) (1.0f), "+15.0 dB");
    EXPECT_EQ (hostParameterTextFunctionFor (store, EQ2_R_GAIN) (0.0f), "-15.0 dB");
    EXPECT_EQ (hostParameterTextFunctionFor (store, HPF_L_RESONANCE) (0.51f), "51 %");
    // Entry 14 of 27 steps holds 51 tenths, so the text is 5.1.
    EXPECT_EQ (hostParameterTextFunctionFor (store, PUL_L_HI_CUT) (14.0f / 27.0f), "5.1");
    EXPECT_EQ (hostParameterTextFunctionFor (store, PUL_R_HI_BOOST_BANDWIDTH) (1.0f), "BROAD");
    EXPECT_EQ (hostParameterTextFunctionFor (store, LPF_L_FREQUENCY) (1.0f), "38 kHz");
    EXPECT_EQ (hostParameterTextFunctionFor (store, EQ1_L_BANDWIDTH) (0.0f), "WIDE");

    // Values a host may send outside 0..1 are clamped.
    EXPECT_EQ (hostParameterTextFunctionFor (store, EQ1_L_FREQUENCY) (-2.0f), "22 Hz");
    // NaN is shown like position 0, the start of the range.
    EXPECT_EQ (hostParameterTextFunctionFor (store, EQ1_L_FREQUENCY) (std::numeric_limits<float>::quiet_NaN()), "22 Hz");
}

//==============================================================================
TEST (SectionMasks, ConstantsNameOneBitPerSectionAndChannel)
{
    // The order matters: the place in this array is the expected bit number, from hpf at bit 0 to
    // hiCut at bit 9.
    const int firstChannel[] = { SectionMask::hpf, SectionMask::lpf, SectionMask::eq1, SectionMask::eq2, SectionMask::eq3,
                                 SectionMask::eq4, SectionMask::loBoost, SectionMask::loCut, SectionMask::hiBoost, SectionMask::hiCut };

    for (int bit = 0; bit < 10; ++bit)
    {
        EXPECT_EQ (firstChannel[bit], 1 << bit);
        // The second channel repeats the ten sections ten bits higher: hpf moves from 1 to 1024.
        EXPECT_EQ (SectionMask::secondChannel (firstChannel[bit]), 1 << (bit + 10));
    }

    EXPECT_EQ (SectionMask::secondChannel (SectionMask::hpf), 1024);
    EXPECT_EQ (SectionMask::secondChannel (SectionMask::hiCut), 524288);
    // none is bit 22, above the twenty section bits, and not zero. It therefore shares no bit with
    // a section, but testing a mask against zero does not detect it.
    EXPECT_EQ (SectionMask::none, 4194304);
    // Bits 6 to 9 together: 64 + 128 + 256 + 512. The low boost and low cut bits alone make the
    // 192 below.
    EXPECT_EQ (SectionMask::passive, 960);
    EXPECT_EQ (SectionMask::loFrequency, 192);
    // -1 has every bit set, including the one of none.
    EXPECT_EQ (SectionMask::all, -1);
}

TEST (SectionMasks, EveryIndexNamesItsSection)
{
    struct Row { std::vector<int> indices; int mask; };

    // The right column is mostly the left one's mask times 1024, for the second channel. Some
    // indices act on several sections: 47 covers the four passive ones, and 53 both low ones,
    // since they share a frequency. Indices 69, 74, 77 and 80 name all sections, while 0 to 4, 85
    // and invalid indices name none.
    const std::vector<Row> rows =
    {
        { { 5, 7, 9, 65, 67 }, 1 },               { { 6, 8, 10, 66, 68 }, 1024 },
        { { 11, 13 }, 2 },                        { { 12, 14 }, 2048 },
        { { 15, 17, 19, 21, 70, 72 }, 4 },        { { 16, 18, 20, 22, 71, 73 }, 4096 },
        { { 23, 25, 27, 29, 75 }, 8 },            { { 24, 26, 28, 30, 76 }, 8192 },
        { { 31, 33, 35, 37, 78 }, 16 },           { { 32, 34, 36, 38, 79 }, 16384 },
        { { 39, 41, 43, 45, 81, 83 }, 32 },       { { 40, 42, 44, 46, 82, 84 }, 32768 },
        { { 47 }, 960 },                          { { 48 }, 983040 },
        { { 49 }, 64 },                           { { 50 }, 65536 },
        { { 51 }, 128 },                          { { 52 }, 131072 },
        { { 53 }, 192 },                          { { 54 }, 196608 },
        { { 55, 57, 59 }, 256 },                  { { 56, 58, 60 }, 262144 },
        { { 61, 63 }, 512 },                      { { 62, 64 }, 524288 },
        { { 69, 74, 77, 80 }, -1 },               { { 0, 1, 2, 3, 4, 85 }, 4194304 },
        { { -1, 86, 1000 }, 4194304 },
    };

    std::set<int> covered;

    for (const auto& row : rows)
    {
        for (auto index : row.indices)
        {
            covered.insert (index);
            EXPECT_EQ (parameterSectionMaskFor (index), row.mask) << index;
        }
    }

    // Fails for any valid index that no row mentions, so a new parameter needs its section stated
    // here.
    for (int index = 0; index < numAutomatableParams; ++index)
        EXPECT_EQ (covered.count (index), 1u) << index;
}
