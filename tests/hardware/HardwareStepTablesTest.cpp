/*
 * Checks the step tables of the hardware and the lookup that snaps a value to the nearest step.
 * One list gathers the tables with their counted size, declared size and end values. The size,
 * order and lookup tests loop over that list, while others check single entries or the rule that
 * generates a table. The tables are constant and the tests share no changing state, so they can
 * run in any order. The nearest-step cases rely on ascending tables, which a test here checks.
 */
#include <gtest/gtest.h>

#include "hardware/steps/HardwareStepTables.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace
{
    // One table as a plain pointer with two independent sizes: size is counted from the array
    // itself, declaredSize is the constant that callers pass along with the pointer. A
    // disagreement between them would make a lookup miss entries or read past the end.
    struct TableCase
    {
        const char* name;
        const int* data;
        int size;
        int declaredSize;
        int first;
        int last;
    };

    // Takes the table's name once and derives the label, the pointer and the name of its Size
    // constant from it, so a row cannot pair one table with another's size. std::size needs the
    // real array here, because its length is lost once it is stored as a pointer.
    #define LMT_TABLE(t, first, last) TableCase { #t, t, (int) std::size (t), t##Size, first, last }

    const TableCase tables[] =
    {
        LMT_TABLE (hpfFrequencySteps,            10,   240),
        LMT_TABLE (lpfFrequencyStepsKHz,         2,    38),
        LMT_TABLE (eq1FrequencySteps,            22,   475),
        LMT_TABLE (eq2FrequencySteps,            90,   2000),
        LMT_TABLE (eq3FrequencySteps,            460,  10584),
        LMT_TABLE (eq4FrequencySteps,            960,  23064),
        LMT_TABLE (eqGainStepsTenthDb,           -150, 150),
        LMT_TABLE (eqQStepsTenths,               1,    100),
        LMT_TABLE (hiBoostBandwidthStepsTenths,  0,    100),
        LMT_TABLE (passiveAmountStepsTenths,     0,    100),
        LMT_TABLE (loFrequencySteps,             20,   100),
        LMT_TABLE (hiBoostFrequencySteps,        3000, 28000),
        LMT_TABLE (hiCutFrequencySteps,          5000, 20000),
        LMT_TABLE (hiCutAmountStepsTenths,       0,    100),
        LMT_TABLE (outputLevelStepsTenthDb,      -100, 100),
    };

    #undef LMT_TABLE

    struct Expected { const char* name; int size; };

    // Literal sizes, kept apart from the header so that a table and its Size constant changing
    // together still fail. Rows are matched to the table list by index, so both lists must stay in
    // the same order.
    const Expected expectedSizes[] =
    {
        { "hpfFrequencySteps", 39 }, { "lpfFrequencyStepsKHz", 31 },
        { "eq1FrequencySteps", 256 }, { "eq2FrequencySteps", 256 },
        { "eq3FrequencySteps", 256 }, { "eq4FrequencySteps", 256 },
        { "eqGainStepsTenthDb", 251 }, { "eqQStepsTenths", 31 },
        { "hiBoostBandwidthStepsTenths", 101 }, { "passiveAmountStepsTenths", 101 },
        { "loFrequencySteps", 4 }, { "hiBoostFrequencySteps", 10 },
        { "hiCutFrequencySteps", 3 }, { "hiCutAmountStepsTenths", 28 },
        { "outputLevelStepsTenthDb", 159 },
    };
}

TEST (HardwareStepTables, EveryTableHasTheUnitsNumberOfStepsAndItsEnds)
{
    // Has to stop the test on a mismatch, since the loop below indexes both lists with one
    // counter.
    ASSERT_EQ (std::size (tables), std::size (expectedSizes));

    for (size_t i = 0; i < std::size (tables); ++i)
    {
        const auto& t = tables[i];
        SCOPED_TRACE (t.name);
        EXPECT_STREQ (t.name, expectedSizes[i].name);
        EXPECT_EQ (t.size, expectedSizes[i].size);
        EXPECT_EQ (t.declaredSize, t.size);
        EXPECT_EQ (t.data[0], t.first);
        EXPECT_EQ (t.data[t.size - 1], t.last);
    }
}

TEST (HardwareStepTables, EveryTableIsAscending)
{
    for (const auto& t : tables)
    {
        SCOPED_TRACE (t.name);
        // is_sorted accepts equal neighbours, so the search for repeats below is what proves the
        // steps distinct.
        EXPECT_TRUE (std::is_sorted (t.data, t.data + t.size));

        // Only the top of the EQ4 table repeats a value; everywhere else each step is distinct.
        const auto repeats = std::adjacent_find (t.data, t.data + t.size);
        // adjacent_find gives the first index of an equal pair. With 256 entries, 254 means that
        // the last two are equal and no earlier pair is.
        if (t.data == eq4FrequencySteps)
            EXPECT_EQ (repeats - t.data, 254);
        else
            EXPECT_EQ (repeats, t.data + t.size);
    }
}

TEST (HardwareStepTables, NamedEntriesHoldTheirValues)
{
    struct Entry { const int* table; int index; int value; };

    // Several rows sit on both sides of a change in step width: gain entries 24 and 25 go from
    // -102 to -100, 225 and 226 from 100 to 102, and output entries 47 and 48 from -12 to -10.
    const Entry entries[] =
    {
        { eqGainStepsTenthDb, 125, 0 },       { eqGainStepsTenthDb, 24, -102 },
        { eqGainStepsTenthDb, 25, -100 },     { eqGainStepsTenthDb, 225, 100 },
        { eqGainStepsTenthDb, 226, 102 },     { outputLevelStepsTenthDb, 58, 0 },
        { outputLevelStepsTenthDb, 47, -12 }, { outputLevelStepsTenthDb, 48, -10 },
        { outputLevelStepsTenthDb, 79, 21 },  { eqQStepsTenths, 25, 26 },
        { eqQStepsTenths, 26, 28 },           { eqQStepsTenths, 29, 70 },
        { eq1FrequencySteps, 100, 132 },      { eq2FrequencySteps, 100, 537 },
        { eq3FrequencySteps, 61, 2018 },      { eq4FrequencySteps, 133, 7026 },
        { eq4FrequencySteps, 254, 23064 },    { eq2FrequencySteps, 250, 1886 },
        { lpfFrequencyStepsKHz, 20, 23 },     { hiCutAmountStepsTenths, 14, 51 },
    };

    for (const auto& e : entries)
        EXPECT_EQ (e.table[e.index], e.value) << "entry " << e.index;
}

TEST (HardwareStepTables, GainStepsAreTwoTenthsAtTheEdgesAndOneTenthInTheMiddle)
{
    for (int i = 1; i < eqGainStepsTenthDbSize; ++i)
    {
        const auto step = eqGainStepsTenthDb[i] - eqGainStepsTenthDb[i - 1];
        // The 25 double steps lead from -150 to -100 at entry 25, 200 single steps lead to 100 at
        // entry 225, and 25 double steps end at 150 at entry 250.
        EXPECT_EQ (step, (i <= 25 || i > 225) ? 2 : 1) << "entry " << i;
    }
}

TEST (HardwareStepTables, HiCutAmountIsTheTruncatedShareOf27Positions)
{
    // The product comes before the integer division, which drops the remainder: position 14 gives
    // 1400 / 27 = 51, and position 27 gives exactly 100.
    for (int k = 0; k < hiCutAmountStepsTenthsSize; ++k)
        EXPECT_EQ (hiCutAmountStepsTenths[k], 100 * k / 27) << "position " << k;
}

TEST (HardwareStepTables, PassiveAmountsAndHiBoostBandwidthAreTenthsFrom0To100)
{
    for (int i = 0; i <= 100; ++i)
    {
        EXPECT_EQ (passiveAmountStepsTenths[i], i);
        EXPECT_EQ (hiBoostBandwidthStepsTenths[i], i);
    }
}

TEST (HardwareStepTables, OutputLevelRunsInSingleTenthsFromMinusOneDb)
{
    // Entry 48 holds 48 - 58 = -10 and the last one, 158, holds 100. The formula does not reach
    // lower: entry 47 holds -12, not -11.
    for (int i = 48; i < outputLevelStepsTenthDbSize; ++i)
        EXPECT_EQ (outputLevelStepsTenthDb[i], i - 58);
}

TEST (NearestStepIndex, SnapsLikeTheUnit)
{
    struct Case { const int* table; juce::int64 count; int value; juce::int64 expected; };

    // Values beyond either end give the first or last index, a tie goes to the higher step, and a
    // null table or a count of zero or less gives -1. The smallest int is a case of its own
    // because its distance to the first step, 10, no longer fits in an int.
    const Case cases[] =
    {
        { hpfFrequencySteps, hpfFrequencyStepsSize, 11, 1 },       // halfway between 10 and 12: up
        { hpfFrequencySteps, hpfFrequencyStepsSize, 5, 0 },
        { hpfFrequencySteps, hpfFrequencyStepsSize, 300, 38 },
        { hpfFrequencySteps, hpfFrequencyStepsSize, 10, 0 },
        { hpfFrequencySteps, hpfFrequencyStepsSize, 240, 38 },
        { hpfFrequencySteps, hpfFrequencyStepsSize, 13, 1 },
        { hpfFrequencySteps, hpfFrequencyStepsSize, 14, 2 },
        { hpfFrequencySteps, hpfFrequencyStepsSize, 125, 27 },     // halfway between 120 and 130: up
        { eq4FrequencySteps, eq4FrequencyStepsSize, 23064, 254 },  // the first of the two equal entries
        { eq4FrequencySteps, eq4FrequencyStepsSize, 23065, 255 },
        { eq4FrequencySteps, eq4FrequencyStepsSize, 30000, 255 },
        { eq4FrequencySteps, eq4FrequencyStepsSize, 22901, 254 },  // 164 above 22737, 163 below 23064
        { eq4FrequencySteps, eq4FrequencyStepsSize, 22900, 253 },  // 163 above 22737, 164 below 23064
        { eqGainStepsTenthDb, eqGainStepsTenthDbSize, 0, 125 },
        { eqGainStepsTenthDb, eqGainStepsTenthDbSize, -101, 25 },  // halfway between -102 and -100: up
        { eqGainStepsTenthDb, eqGainStepsTenthDbSize, 151, 250 },
        { hiCutAmountStepsTenths, hiCutAmountStepsTenthsSize, 50, 14 },
        { loFrequencySteps, loFrequencyStepsSize, 25, 1 },
        { loFrequencySteps, loFrequencyStepsSize, 80, 3 },
        { loFrequencySteps, loFrequencyStepsSize, 79, 2 },
        { hpfFrequencySteps, hpfFrequencyStepsSize, std::numeric_limits<int>::min(), 0 },
        { hpfFrequencySteps, hpfFrequencyStepsSize, std::numeric_limits<int>::max(), 38 },
        { hpfFrequencySteps, 0, 11, -1 },
        { nullptr, 0, 11, -1 },
        { nullptr, 5, 11, -1 },
        { hpfFrequencySteps, -3, 11, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nearestStepIndex (c.table, c.count, c.value), c.expected)
            << "value " << c.value << ", count " << c.count;
}

TEST (NearestStepIndex, FindsEveryEntryOfEveryTable)
{
    for (const auto& t : tables)
    {
        SCOPED_TRACE (t.name);

        for (int i = 0; i < t.size; ++i)
        {
            const auto found = nearestStepIndex (t.data, t.size, t.data[i]);
            // Compares values rather than indices, because the last EQ4 entry, 255, is found as
            // 254, which holds the same frequency.
            EXPECT_EQ (t.data[found], t.data[i]);

            // The first of equal entries answers, so a step found decodes back to itself.
            EXPECT_EQ (found, std::lower_bound (t.data, t.data + t.size, t.data[i]) - t.data);
        }
    }
}
